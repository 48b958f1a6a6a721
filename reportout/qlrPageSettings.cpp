// The page settings dialog.

#include "reportout/qlrPageSettings.h"

#include <array>
#include <cmath>
#include <utility>

#include "platform/rtl/IniFiles.h"
#include "platform/rtl/ScopeGuard.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "reportout/qlrFormParts.h"
#include "reportout/qlrPrinter.h"

namespace qlr {

namespace {

std::string R(const std::string& name) { return GetResources().Get(name); }

} // namespace

TqlrPageSettingsForm::TqlrPageSettingsForm(rtl::TComponent* owner) : gui::TForm(owner)
{
    SetBorderStyle(gui::TBorderStyle::bsDialog);
    gui::TForm::SetPosition(gui::TPosition::poScreenCenter);
    SetCaption(R("400"));
    HelpOnF1(this);
    SetClientSize(400, 300);

    SizeGB = MakeControl<gui::TGroupBox>(this, this, 8, 4, 384, 84);
    SizeGB->SetCaption(R("403"));
    SizeCB = MakeControl<gui::TComboBox>(this, SizeGB, 12, 20, 360, 21);
    SizeCB->SetStyle(gui::TComboBoxStyle::csDropDownList);
    SizeCB->OnSelect = [this](rtl::TObject*) { PaperPicked(); };
    WidthL = MakeControl<gui::TLabel>(this, SizeGB, 12, 54, 50, 16);
    WidthL->SetCaption(R("401"));
    WidthE = MakeControl<gui::TEdit>(this, SizeGB, 64, 50, 60, 21);
    UnitL1 = MakeControl<gui::TLabel>(this, SizeGB, 128, 54, 30, 16);
    HeightL = MakeControl<gui::TLabel>(this, SizeGB, 200, 54, 50, 16);
    HeightL->SetCaption(R("402"));
    HeightE = MakeControl<gui::TEdit>(this, SizeGB, 252, 50, 60, 21);
    UnitL2 = MakeControl<gui::TLabel>(this, SizeGB, 316, 54, 30, 16);
    auto typed = [this](rtl::TObject*) { SizeTyped(); };
    WidthE->OnChange = typed;
    HeightE->OnChange = typed;

    OrientationGB = MakeControl<gui::TGroupBox>(this, this, 8, 92, 144, 100);
    OrientationGB->SetCaption(R("404"));
    PortraitRB = MakeControl<gui::TRadioButton>(this, OrientationGB, 10, 24, 82, 17);
    PortraitRB->SetCaption(R("410"));
    LandscapeRB = MakeControl<gui::TRadioButton>(this, OrientationGB, 10, 48, 82, 17);
    LandscapeRB->SetCaption(R("411"));
    OrientationPB = MakeControl<gui::TPaintBox>(this, OrientationGB, 94, 22, 44, 44);
    OrientationPB->OnPaint = [this](rtl::TObject*) { PaintOrientation(); };
    auto turned = [this](rtl::TObject*) {
        OrientationPB->Invalidate();
        PaperChanged();
    };
    PortraitRB->OnClick = turned;
    LandscapeRB->OnClick = turned;

    MarginsGB = MakeControl<gui::TGroupBox>(this, this, 156, 92, 236, 100);
    MarginsGB->SetCaption(R("409"));
    auto margin = [this](const char* res, int l, int t, gui::TLabel*& label, gui::TEdit*& edit, gui::TLabel*& unit) {
        label = MakeControl<gui::TLabel>(this, MarginsGB, l, t + 4, 46, 16);
        label->SetCaption(R(res));
        edit = MakeControl<gui::TEdit>(this, MarginsGB, l + 48, t, 40, 21);
        unit = MakeControl<gui::TLabel>(this, MarginsGB, l + 90, t + 4, 18, 16);
    };
    margin("405", 8, 24, LeftL, MarginLeftE, UnitL3);
    margin("406", 8, 56, TopL, MarginTopE, UnitL4);
    margin("407", 120, 24, RightL, MarginRightE, UnitL5);
    margin("408", 120, 56, BottomL, MarginBottomE, UnitL6);

    OtherGB = MakeControl<gui::TGroupBox>(this, this, 8, 196, 384, 64);
    OtherGB->SetCaption(R("412"));
    ApplyToCurRB = MakeControl<gui::TRadioButton>(this, OtherGB, 12, 18, 300, 17);
    ApplyToCurRB->SetCaption(R("413"));
    ApplyToCurRB->SetChecked(true);
    ApplyToAllRB = MakeControl<gui::TRadioButton>(this, OtherGB, 12, 38, 300, 17);
    ApplyToAllRB->SetCaption(R("414"));

    OKB = MakeControl<gui::TButton>(this, this, 236, 268, 75, 25);
    OKB->SetCaption(R("1"));
    OKB->SetDefault(true);
    OKB->SetModalResult(gui::mrOk);
    CancelB = MakeControl<gui::TButton>(this, this, 317, 268, 75, 25);
    CancelB->SetCaption(R("2"));
    CancelB->SetCancel(true);
    CancelB->SetModalResult(gui::mrCancel);
}

void TqlrPageSettingsForm::SetPage(TqlrReportPage* page)
{
    FPage = page;
    FPageWatch = std::make_unique<rtl::TFreeWatch>(page);
    FUnits = 0;
    if (TqlrReport* report = page ? page->Report() : nullptr)
        FUnits = report->GetIniFile()->ReadInteger("Form.TqlrDesignerForm", "Units", 0);
}

// Inches for unit 1; centimetres for the others, including a stored value
// outside the known units.
std::string TqlrPageSettingsForm::ToUnits(long double mm) const
{
    return FloatToDisplayText(Inches() ? mm / 25.4L : mm / 10);
}

long double TqlrPageSettingsForm::FromUnits(const std::string& text) const
{
    const long double v = StrToFloatLenient(text);
    return Inches() ? v * 25.4L : v * 10;
}

void TqlrPageSettingsForm::DoShow()
{
    ShowPageValues();
    gui::TForm::DoShow();
}

// The page's size, orientation and margins into the fields, with the
// fields' change handlers quiet.
void TqlrPageSettingsForm::ShowPageValues()
{
    rtl::TRestoreOnExit updating(FUpdating, true);
    const std::string unit = Inches() ? R("uInch") : R("uCm");
    for (gui::TLabel* l : {UnitL1, UnitL2, UnitL3, UnitL4, UnitL5, UnitL6}) l->SetCaption(unit);
    SizeCB->Items()->Clear();
    TqlrCustomPrinter* p = GlobalPrinters().Printer();
    if (p)
        for (const auto& paper : p->FPapers) SizeCB->Items()->Add(paper.first);
    TqlrReportPage* page = Page();
    if (page && p) {
        int i = p->PaperIndex(page->PaperSize());
        if (i < 0) i = p->PaperIndex(256);
        SizeCB->SetItemIndex(i);
        FShownPaperText = SizeCB->Text();
        FShownPaper = page->PaperSize();
        FTypedFromText.clear();
        FBoxSheet = {page->PaperWidth(), page->PaperHeight(),
                     page->Orientation() == gui::TPrinterOrientation::poLandscape};
        ShowValue(WidthE, page->PaperWidth());
        ShowValue(HeightE, page->PaperHeight());
        const bool landscape = page->Orientation() == gui::TPrinterOrientation::poLandscape;
        LandscapeRB->SetChecked(landscape);
        PortraitRB->SetChecked(!landscape);
        ShowValue(MarginLeftE, page->LeftMargin());
        ShowValue(MarginTopE, page->TopMargin());
        ShowValue(MarginRightE, page->RightMargin());
        ShowValue(MarginBottomE, page->BottomMargin());
    }
    OrientationPB->Invalidate();
}

void TqlrPageSettingsForm::ShowValue(gui::TEdit* edit, long double mm)
{
    edit->SetText(ToUnits(mm));
    FShown[edit] = {edit->Text(), mm};
}

// The millimetres of an edit: the page's value while the text is as shown,
// else the text read in the unit.
long double TqlrPageSettingsForm::EditedValue(gui::TEdit* edit) const
{
    if (!Edited(edit)) return FShown.at(edit).Mm;
    return FromUnits(edit->Text());
}

bool TqlrPageSettingsForm::Edited(const gui::TEdit* edit) const
{
    const auto shown = FShown.find(edit);
    return shown == FShown.end() || shown->second.Text != edit->Text();
}

// Typing a size selects the custom size; the paper the box held is kept
// aside, for the sheet may still measure it at OK.
void TqlrPageSettingsForm::SizeTyped()
{
    if (FUpdating || SizeCB->Items()->Count() == 0) return;
    if (FTypedFromText.empty() && SizeCB->ItemIndex() > 0) FTypedFromText = SizeCB->Text();
    SizeCB->SetItemIndex(0);
}

// A paper the user picked in the box, the custom size too, stands as picked.
void TqlrPageSettingsForm::PaperPicked()
{
    FTypedFromText.clear();
    PaperChanged();
}

// Whether the sizes measure the box's sheet, turned when the orientation
// was turned since.  A size read back from its text may differ from the
// sheet's in the last bits only.
bool TqlrPageSettingsForm::FitsBoxSheet(long double width, long double height) const
{
    long double w = FBoxSheet.Width, h = FBoxSheet.Height;
    if (FBoxSheet.Landscape != LandscapeRB->Checked()) std::swap(w, h);
    constexpr long double kSame = 1e-6L;
    return std::fabs(width - w) < kSame && std::fabs(height - h) < kSame;
}

// The paper for the sizes at OK: while they measure the box's sheet, the
// paper the box held before typing moved it to the custom size, and the
// page's own while that is the paper shown; otherwise the paper the box
// names.
int TqlrPageSettingsForm::ChosenPaper(long double width, long double height) const
{
    TqlrCustomPrinter* p = GlobalPrinters().Printer();
    if (!p) return 256;
    if (!FitsBoxSheet(width, height)) return p->PaperNameToNumber(SizeCB->Text());
    const bool typedOver = !FTypedFromText.empty() && SizeCB->ItemIndex() == 0;
    const std::string& paper = typedOver ? FTypedFromText : SizeCB->Text();
    return paper == FShownPaperText ? FShownPaper : p->PaperNameToNumber(paper);
}

void TqlrPageSettingsForm::PaperChanged()
{
    if (FUpdating) return;
    TqlrCustomPrinter* p = GlobalPrinters().Printer();
    if (!p) return;
    rtl::TRestoreOnExit updating(FUpdating, true);
    const int paper = p->PaperNameToNumber(SizeCB->Text());
    const long double w = FromUnits(WidthE->Text()), h = FromUnits(HeightE->Text());
    const bool landscape = LandscapeRB->Checked();
    const auto orientation = landscape ? gui::TPrinterOrientation::poLandscape : gui::TPrinterOrientation::poPortrait;
    // The custom size's fields are handed over crossed, so that turning
    // the sheet exchanges them.
    if (paper == 256)
        p->SetViewParams(paper, h, w, orientation);
    else
        p->SetViewParams(paper, w, h, orientation);
    WidthE->SetText(ToUnits(p->FPaperWidth));
    HeightE->SetText(ToUnits(p->FPaperHeight));
    if (paper != 256) {
        FTypedFromText.clear();
        FBoxSheet = {p->FPaperWidth, p->FPaperHeight, landscape};
    }
}

namespace {

// A sheet from 1 mm to 10 m a side: beyond, its pixels wrap or vanish and
// the fitted zooms turn absurd.
constexpr long double kMinSheetSide = 1, kMaxSheetSide = 10000;

} // namespace

// Raises EConvertError, naming the field and its range in the dialog's
// unit, for a value outside [low, high].
void TqlrPageSettingsForm::CheckRange(long double mm, long double low, long double high, const char* what) const
{
    if (mm >= low && mm <= high) return;
    const char* unit = Inches() ? " in" : " cm";
    throw rtl::EConvertError(std::string("The ") + what + " must be from " + ToUnits(low) + unit + " to " +
                             ToUnits(high) + unit + ".");
}

// The sheet's sides and each margin in range.  Margins wider than the
// sheet are left to the page's layout, as before.
void TqlrPageSettingsForm::CheckPageValues(long double width, long double height,
                                           const std::array<long double, 4>& margins) const
{
    CheckRange(width, kMinSheetSide, kMaxSheetSide, "paper width");
    CheckRange(height, kMinSheetSide, kMaxSheetSide, "paper height");
    for (const long double m : margins) CheckRange(m, 0, kMaxSheetSide, "margin");
}

bool TqlrPageSettingsForm::CloseQuery()
{
    if (!gui::TForm::CloseQuery()) return false;
    TqlrReportPage* page = Page();
    if (ModalResult() != gui::mrOk || !page) return true;
    // Read everything first: a bad number leaves the page untouched.
    const long double w = EditedValue(WidthE), h = EditedValue(HeightE);
    const long double l = EditedValue(MarginLeftE), r = EditedValue(MarginRightE);
    const long double t = EditedValue(MarginTopE), b = EditedValue(MarginBottomE);
    CheckPageValues(w, h, {l, r, t, b});
    page->SetOrientation(LandscapeRB->Checked() ? gui::TPrinterOrientation::poLandscape
                                                 : gui::TPrinterOrientation::poPortrait);
    page->SetPaperWidth(w);
    page->SetPaperHeight(h);
    page->SetPaperSize(ChosenPaper(w, h));
    page->SetLeftMargin(l);
    page->SetRightMargin(r);
    page->SetTopMargin(t);
    page->SetBottomMargin(b);
    page->AlignChildren();
    return true;
}

void TqlrPageSettingsForm::PaintOrientation()
{
    gui::TCanvas* c = OrientationPB->Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(gui::TRect(0, 0, 44, 44));
    const bool landscape = LandscapeRB->Checked();
    const gui::TRect sheet = landscape ? gui::TRect(4, 10, 40, 36) : gui::TRect(9, 4, 35, 40);
    c->Pen()->SetColor(gui::clBlack);
    c->Brush()->SetColor(gui::clWhite);
    c->Rectangle(sheet);
    c->Font()->SetSize(14);
    c->Brush()->SetStyle(gui::TBrushStyle::bsClear);
    c->TextOut(sheet.Left + (sheet.Right - sheet.Left) / 2 - 5, sheet.Top + (sheet.Bottom - sheet.Top) / 2 - 10, "A");
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
}

} // namespace qlr
