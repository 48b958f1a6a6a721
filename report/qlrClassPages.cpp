// Report pages (paper, orientation turning the margins, columns, the back
// picture; the dialog page and its form; the data page) and bands (roles,
// names and numbers, the child link, dot-matrix snapping, data band
// columns and the virtual data set).

#include <algorithm>
#include <cmath>
#include <optional>

#include "platform/gui/Forms.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/gui/FormsTypInfo.h"
#include "platform/gui/Monitors.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Strings.h"
#include "report/qlrClass.h"
#include "report/qlrClassProps.h"
#include "report/qlrDMPClass.h"
#include "report/qlrOutputServices.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "report/qlrXML.h"

namespace qlr {

using namespace props;

namespace {

long double Round(long double x)
{
    // std::nearbyint rounds in the current floating-point rounding mode without raising the
    // inexact flag; under the default to-nearest mode a half goes to the even neighbour, so 12.5
    // gives 12 and 13.5 gives 14.
    return std::nearbyint(x);
}

// A stored place or size of a dialog page as pixels of its form.  A value
// beyond any screen (a damaged template: 1e308, infinity) is brought to a
// million, which the show step brings onto the screen; NaN gives nothing,
// and the form keeps what it has.
std::optional<int> FormPixels(long double v)
{
    if (std::isnan(v)) return std::nullopt;
    // The clamp comes before the cast so that the int conversion always gets a value in range:
    // 1e308 and +infinity become 1000000, -infinity becomes -1000000, and 37.4 becomes 37.
    return static_cast<int>(Round(std::clamp<long double>(v, -1e6L, 1e6L)));
}

// A size as FormPixels, where no size below one pixel is taken: the form
// keeps the size it has rather than open with nothing to see.
std::optional<int> FormSize(long double v)
{
    const auto px = FormPixels(v);
    // A stored 0.4 rounds to 0 and a negative size stays below one, so both give nullopt, as a NaN
    // does through FormPixels.
    if (!px || *px < 1) return std::nullopt;
    return px;
}

} // namespace

// --- published properties ----------------------------------------------------------

RTL_PUBLISHED(TqlrPage)
{
    FontProps(c);
    // The getter and setter go through Visible() and SetVisible() rather than a field, so any work
    // the setter does also runs when the value is read from a stream.
    c.Property("Visible", [](TqlrPage& o) { return o.Visible(); }, [](TqlrPage& o, bool v) { o.SetVisible(v); })
        .Default(true);
}

RTL_PUBLISHED(TqlrReportPage)
{
    using P = TqlrReportPage;
    // Orientation is listed before the paper and margin properties; SetPaperSize reads
    // FOrientation to decide whether the looked-up width and height are swapped.
    c.Property("Orientation", &P::Orientation, &P::SetOrientation).Default(TPrinterOrientation::poPortrait);
    c.Property("PaperWidth", &P::PaperWidth, [](P& p, long double v) { p.SetPaperWidth(v); });
    c.Property("PaperHeight", &P::PaperHeight, [](P& p, long double v) { p.SetPaperHeight(v); });
    c.Property("PaperSize", &P::PaperSize, [](P& p, int v) { p.SetPaperSize(v); });
    c.Property("LeftMargin", &P::LeftMargin, &P::SetLeftMargin);
    c.Property("RightMargin", &P::RightMargin, &P::SetRightMargin);
    c.Property("TopMargin", &P::TopMargin, &P::SetTopMargin);
    c.Property("BottomMargin", &P::BottomMargin, &P::SetBottomMargin);
    c.Property("MirrorMargins", &P::MirrorMargins, &P::SetMirrorMargins).Default(false);
    c.Property("Columns", &P::Columns, &P::SetColumns).Default(0);
    c.Property("ColumnWidth", &P::ColumnWidth, &P::SetColumnWidth);
    c.Property("ColumnPositions", &P::ColumnPositions, &P::SetColumnPositions);
    c.Property("Bin", &P::Bin, &P::SetBin).Default(7);
    c.Property("BinOtherPages", &P::BinOtherPages, &P::SetBinOtherPages).Default(7);
    c.Property("BackPictureVisible", &P::BackPictureVisible, &P::SetBackPictureVisible).Default(true);
    c.Property("BackPicturePrintable", &P::BackPicturePrintable, &P::SetBackPicturePrintable).Default(true);
    c.Property("PageCount", &P::PageCount, &P::SetPageCount).Default(1);
    c.Property("Color", &P::Color, &P::SetColor).Default(gui::clNone);
    // The name is kept beside the reference, as on views.
    c.Property("DataSet", &P::DataSet, &P::SetDataSet);
    // The name is written only when DataSetFoundByReference reports that the DataSet reference
    // does not find the data set in the report; otherwise the reference alone is stored.
    c.Property("DataSetName", &P::DataSetName, &P::SetDataSetName)
        .Stored([](P& p) { return !DataSetFoundByReference(p.DataSet(), p.Report()); });
    c.Property("Duplex", &P::Duplex, &P::SetDuplex).Default(TqlrDuplexMode::dmNone);
    c.Property("Frame", &P::Frame, &P::SetFrame);
    QLR_FIELD(P, EndlessHeight).Default(false);
    QLR_FIELD(P, EndlessWidth).Default(false);
    QLR_FIELD(P, LargeDesignHeight).Default(false);
    QLR_FIELD(P, OutlineText);
    QLR_FIELD(P, PrintIfEmpty).Default(true);
    QLR_FIELD(P, PrintOnPreviousPage).Default(false);
    QLR_FIELD(P, ResetPageNumbers).Default(false);
    QLR_FIELD(P, TitleBeforeHeader).Default(true);
    c.Property("HGuides", &P::HGuides, &P::SetHGuides);
    c.Property("VGuides", &P::VGuides, &P::SetVGuides);
    QLR_FIELD(P, OnAfterPrint);
    QLR_FIELD(P, OnBeforePrint);
    QLR_FIELD(P, OnManualBuild);
}

RTL_PUBLISHED(TqlrDialogPage)
{
    using P = TqlrDialogPage;
    c.Property("BorderStyle", &P::BorderStyle, &P::SetBorderStyle).Default(gui::TBorderStyle::bsSizeable);
    c.Property("Caption", [](P& p) { return p.Caption(); }, &P::SetCaption);
    c.Property("Color", &P::Color, &P::SetColor);
    c.Property("Height", [](P& o) { return o.Height(); }, [](P& o, long double v) { o.SetHeight(v); });
    c.Property("ClientHeight", &P::ClientHeight, &P::SetClientHeight);
    c.Property("Left", [](P& o) { return o.Left(); }, [](P& o, long double v) { o.SetLeft(v); });
    c.Property("Position", &P::Position, &P::SetPosition).Default(gui::TPosition::poScreenCenter);
    c.Property("Top", [](P& o) { return o.Top(); }, [](P& o, long double v) { o.SetTop(v); });
    c.Property("Width", [](P& o) { return o.Width(); }, [](P& o, long double v) { o.SetWidth(v); });
    c.Property("ClientWidth", &P::ClientWidth, &P::SetClientWidth);
    c.Property("WindowState", &P::WindowState, &P::SetWindowState).Default(gui::TWindowState::wsNormal);
    // Each name is mapped to its string member by the conditional chain below; any name not
    // matched falls through to OnCloseQuery, so a new event name needs its own branch as well as
    // its place in this list.
    for (const char* e : {"OnActivate", "OnClick", "OnDeactivate", "OnHide", "OnKeyDown", "OnKeyPress", "OnKeyUp",
                          "OnResize", "OnShow", "OnCloseQuery"}) {
        std::string name = e;
        std::string P::*member = name == "OnActivate" ? &P::OnActivate : name == "OnClick" ? &P::OnClick
                               : name == "OnDeactivate" ? &P::OnDeactivate : name == "OnHide" ? &P::OnHide
                               : name == "OnKeyDown" ? &P::OnKeyDown : name == "OnKeyPress" ? &P::OnKeyPress
                               : name == "OnKeyUp" ? &P::OnKeyUp : name == "OnResize" ? &P::OnResize
                               : name == "OnShow" ? &P::OnShow : &P::OnCloseQuery;
        // The member pointer is captured by value, so each registered property reads and writes
        // its own event string after the loop variable has moved on.
        c.Property(e, [member](P& p) { return p.*member; }, [member](P& p, std::string v) { p.*member = v; });
    }
}

RTL_PUBLISHED(TqlrDataPage) { Bounds(c); }

RTL_PUBLISHED(TqlrBand)
{
    using B = TqlrBand;
    FontProps(c);
    Bounds(c);
    c.Property("Restrictions", [](B& o) { return o.Restrictions(); },
               [](B& o, TqlrRestrictions v) { o.SetRestrictions(v); })
        .Default(TqlrRestrictions());
    QLR_FIELD(B, Vertical).Default(false);
    c.Property("Visible", [](B& o) { return o.Visible(); }, [](B& o, bool v) { o.SetVisible(v); }).Default(true);
    QLR_FIELD(B, OnAfterCalcHeight);
    QLR_FIELD(B, AllowSplit).Default(false);
    c.Property("Child", &B::Child, &B::SetChild);
    QLR_FIELD(B, KeepChild).Default(false);
    QLR_FIELD(B, OutlineText);
    QLR_FIELD(B, PrintChildIfInvisible).Default(false);
    QLR_FIELD(B, StartNewPage).Default(false);
    QLR_FIELD(B, Stretched).Default(false);
}

RTL_PUBLISHED(TqlrDataBand)
{
    using D = TqlrDataBand;
    c.Property("Columns", &D::Columns, &D::SetColumns).Default(0);
    c.Property("ColumnWidth", &D::ColumnWidth, &D::SetColumnWidth);
    c.Property("ColumnGap", &D::ColumnGap, &D::SetColumnGap);
    // The name is kept beside the reference, as on views.
    c.Property("DataSet", &D::DataSet, &D::SetDataSet);
    c.Property("DataSetName", &D::DataSetName, &D::SetDataSetName)
        .Stored([](D& b) { return !DataSetFoundByReference(b.DataSet(), b.Report()); });
    QLR_FIELD(D, FooterAfterEach).Default(false);
    QLR_FIELD(D, KeepFooter).Default(false);
    QLR_FIELD(D, KeepHeader).Default(false);
    QLR_FIELD(D, KeepTogether).Default(false);
    QLR_FIELD(D, PrintIfDetailEmpty).Default(false);
    c.Property("RowCount", &D::RowCount, &D::SetRowCount).Default(0);
    QLR_FIELD(D, OnMasterDetail);
}

RTL_PUBLISHED(TqlrPageHeader) { QLR_FIELD(TqlrPageHeader, PrintOnFirstPage).Default(true); }
RTL_PUBLISHED(TqlrPageFooter)
{
    QLR_FIELD(TqlrPageFooter, PrintOnFirstPage).Default(true);
    QLR_FIELD(TqlrPageFooter, PrintOnLastPage).Default(true);
}
RTL_PUBLISHED(TqlrGroupHeader)
{
    using G = TqlrGroupHeader;
    QLR_FIELD(G, Condition);
    QLR_FIELD(G, DrillDown).Default(false);
    QLR_FIELD(G, ExpandDrillDown).Default(false);
    QLR_FIELD(G, KeepTogether).Default(false);
    QLR_FIELD(G, ReprintOnNewPage).Default(false);
    QLR_FIELD(G, ResetPageNumbers).Default(false);
    QLR_FIELD(G, ShowFooterIfDrillDown).Default(false);
    QLR_FIELD(G, ShowChildIfDrillDown).Default(false);
    QLR_FIELD(G, DrillName);
}

RTL_PUBLISHED(TqlrHeader) { QLR_FIELD(TqlrHeader, ReprintOnNewPage).Default(false); }
RTL_PUBLISHED(TqlrOverlay) { QLR_FIELD(TqlrOverlay, PrintOnTop).Default(false); }
RTL_PUBLISHED(TqlrGroupFooter) { QLR_FIELD(TqlrGroupFooter, HideIfSingleDataRecord).Default(false); }

// An empty RTL_PUBLISHED body, for band classes that publish nothing of their own here.
#define QLR_NO_PROPS(Class) RTL_PUBLISHED(Class) {}
QLR_NO_PROPS(TqlrReportTitle)
QLR_NO_PROPS(TqlrReportSummary)
QLR_NO_PROPS(TqlrFooter)
QLR_NO_PROPS(TqlrMasterData)
QLR_NO_PROPS(TqlrDetailData)
QLR_NO_PROPS(TqlrSubdetailData)
QLR_NO_PROPS(TqlrDataBand4)
QLR_NO_PROPS(TqlrDataBand5)
QLR_NO_PROPS(TqlrDataBand6)
QLR_NO_PROPS(TqlrChild)
QLR_NO_PROPS(TqlrColumnHeader)
QLR_NO_PROPS(TqlrColumnFooter)
QLR_NO_PROPS(TqlrNullBand)
#undef QLR_NO_PROPS

// --- pages ------------------------------------------------------------------------------

TqlrPage::TqlrPage(rtl::TComponent* owner) : TqlrComponent(owner)
{
    FBaseName = "Page";
}

TqlrReportPage::TqlrReportPage(rtl::TComponent* owner)
    : TqlrPage(owner), FBackPicture(std::make_unique<TqlrPictureView>(nullptr)),
      FColumnPositions(std::make_unique<rtl::TStringList>()), FHGuides(std::make_unique<rtl::TStringList>()),
      FVGuides(std::make_unique<rtl::TStringList>())
{
    // Draw sizes this picture to the area inside the margins each time, so it fills that area
    // whatever its own shape.
    FBackPicture->SetColor(gui::clNone);
    FBackPicture->SetKeepAspectRatio(false);
    // Gives the page its Width and Height from the paper fields held at construction.
    UpdateDimensions();
}

TqlrReportPage::~TqlrReportPage()
{
    // Drops the free notifications in both directions: neither the data set nor the subreport
    // keeps pointing at a page that is going away.
    if (FDataSet) FDataSet->RemoveFreeNotification(this);
    if (FSubReport) FSubReport->SetPage(nullptr);
}

std::string TqlrReportPage::GetDescription() const
{
    return GetResources().Get("obRepPage");
}

void TqlrReportPage::UpdateDimensions()
{
    // Width and Height are the paper size times fr01cm, rounded with Round above; every setter of
    // paper size or orientation ends here.
    SetWidth(Round(FPaperWidth * fr01cm));
    SetHeight(Round(FPaperHeight * fr01cm));
}

void TqlrReportPage::SetPaperWidth(long double v)
{
    FPaperWidth = RoundTo8Decimals(v);
    // A width set by hand marks the size as 256, which SetPaperSize never looks up, so the typed
    // width and height stay as given.
    FPaperSize = 256;
    UpdateDimensions();
}

void TqlrReportPage::SetPaperHeight(long double v)
{
    FPaperHeight = RoundTo8Decimals(v);
    FPaperSize = 256;
    UpdateDimensions();
}

void TqlrReportPage::SetPaperSize(int v)
{
    FPaperSize = v;
    // Only sizes below 256 are looked up; when the lookup fails, width and height keep the values
    // they had and only FPaperSize changes.
    if (v < 256) {
        long double w = 0, h = 0;
        if (OutputServices().LookupPaperSize(v, w, h)) {
            // On a landscape page the looked-up pair is swapped, matching the swap SetOrientation
            // does when the orientation turns.
            if (FOrientation == TPrinterOrientation::poLandscape) std::swap(w, h);
            FPaperWidth = w;
            FPaperHeight = h;
        }
    }
    UpdateDimensions();
}

// Sets all three values together without a lookup, so a size below 256 can keep dimensions that
// differ from the looked-up ones.
void TqlrReportPage::SetSizeAndDimensions(int aSize, long double aWidth, long double aHeight)
{
    FPaperSize = aSize;
    FPaperWidth = RoundTo8Decimals(aWidth);
    FPaperHeight = RoundTo8Decimals(aHeight);
    UpdateDimensions();
}

void TqlrReportPage::SetOrientation(TPrinterOrientation v)
{
    if (v != FOrientation) {
        // Turning the page swaps width and height and rotates the margins. Example: portrait left
        // 10, right 20, top 5, bottom 15 becomes landscape left 5, right 15, top 20, bottom 10;
        // turning back gives 10, 20, 5, 15 again.
        std::swap(FPaperWidth, FPaperHeight);
        long double l = FLeftMargin, r = FRightMargin, t = FTopMargin, b = FBottomMargin;
        if (v == TPrinterOrientation::poLandscape) {
            FLeftMargin = t;
            FRightMargin = b;
            FTopMargin = r;
            FBottomMargin = l;
        } else {
            FLeftMargin = b;
            FRightMargin = t;
            FTopMargin = l;
            FBottomMargin = r;
        }
        FOrientation = v;
        UpdateDimensions();
    }
    FOrientation = v;
}

void TqlrReportPage::SetDefaults()
{
    // The four margins are all 10, so setting FOrientation directly below needs no rotation of the
    // margins.
    FLeftMargin = FRightMargin = FTopMargin = FBottomMargin = 10;
    TqlrPrinterDefaults d = OutputServices().CurrentPrinterDefaults();
    FPaperSize = d.DefPaper;
    FPaperWidth = d.DefPaperWidth;
    FPaperHeight = d.DefPaperHeight;
    // FOrientation is assigned directly rather than through SetOrientation, so the printer's width
    // and height are taken as they are, with no swap.
    FOrientation = d.DefLandscape ? TPrinterOrientation::poLandscape : TPrinterOrientation::poPortrait;
    UpdateDimensions();
}

void TqlrReportPage::SetColumns(int v)
{
    // Only the upper bound is checked. Zero or a negative count clears the positions and leaves
    // FColumnWidth as it was.
    if (v > kMaxPageColumns)
        throw rtl::ERangeError("A page has at most " + std::to_string(kMaxPageColumns) + " columns, not " +
                               std::to_string(v));
    FColumns = v;
    FColumnPositions->Clear();
    if (v > 0) {
        // The width inside the margins is shared evenly. Example: paper 210, margins 10 and 10,
        // three columns gives 63.33 each, with positions 0, 63.33 and 126.67 stored as strings.
        FColumnWidth = (FPaperWidth - FLeftMargin - FRightMargin) / v;
        for (int i = 0; i < v; ++i) FColumnPositions->Add(qlrFloatToStr(i * FColumnWidth));
    }
}

void TqlrReportPage::ClearGuides()
{
    FHGuides->Clear();
    FVGuides->Clear();
}

gui::TColor TqlrReportPage::Color() const
{
    // The page's colour and frame live on the back picture, so Draw paints them with it.
    return FBackPicture->Color();
}

void TqlrReportPage::SetColor(gui::TColor v)
{
    FBackPicture->SetColor(v);
}

TqlrFrame* TqlrReportPage::Frame() const
{
    return FBackPicture->Frame();
}

void TqlrReportPage::SetFrame(TqlrFrame* v)
{
    FBackPicture->SetFrame(v);
}

void TqlrReportPage::SetDataSet(TqlrDataSet* v)
{
    // Setting the data set already linked returns early, so its stored name is left as it is.
    if (FDataSet == v) return;
    LinkDataSet(FDataSet, v);
    // The name is copied at link time, so DataSetName still has a value after the data set is
    // removed and Notification clears the pointer.
    FDataSetName = v ? v->UserName() : std::string();
}

std::string TqlrReportPage::DataSetName() const
{
    // While linked, this is the data set's current name; otherwise it is the stored name, which
    // keeps a name read before the data set exists.
    return FDataSet ? FDataSet->UserName() : FDataSetName;
}

void TqlrReportPage::SetDataSetName(const std::string& v)
{
    // The name is kept even when FindDataSet finds no data set, so a later lookup by the same name
    // can still link it.
    FDataSetName = v;
    LinkDataSet(FDataSet, FindDataSet(FDataSet, v));
}

void TqlrReportPage::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TqlrPage::Notification(component, operation);
    // Clears the pointer when the linked data set is freed, so nothing later dereferences a freed
    // object.
    if (operation == rtl::TOperation::opRemove && component == FDataSet) FDataSet = nullptr;
}

TqlrBand* TqlrReportPage::FindBand(const rtl::TClassInfo& bandClass) const
{
    // IsInstance also accepts subclasses; the first match in Objects() order is returned, and
    // nullptr when none matches.
    for (TqlrComponent* c : Objects())
        if (bandClass.IsInstance(c)) return dynamic_cast<TqlrBand*>(c);
    return nullptr;
}

void TqlrReportPage::DefineProperties(rtl::TFiler& filer)
{
    TqlrPage::DefineProperties(filer);
    const auto* ancestor = dynamic_cast<const TqlrReportPage*>(filer.Ancestor());
    // The picture data is written when this page has a picture, or when the ancestor's has one, so
    // that a page which cleared an inherited picture still writes that state.
    filer.DefineBinaryProperty(
        "BackPictureData",
        [this](rtl::TStream& s) {
            // The incoming data is copied into a memory stream and rewound, so the picture loader
            // reads it from its start.
            rtl::TMemoryStream ms;
            ms.CopyFrom(s, 0);
            ms.SetPosition(0);
            FBackPicture->LoadPictureFromStream(ms, true);
        },
        [this](rtl::TStream& s) { FBackPicture->SavePictureData(s); },
        FBackPicture->HasPicture() || (ancestor && ancestor->BackPicture()->HasPicture()));
}

void TqlrReportPage::Draw(gui::TCanvas* canvas, long double scaleX, long double scaleY, long double offsetX,
                          long double offsetY)
{
    FBackPicture->SetWidth((FPaperWidth - FLeftMargin - FRightMargin) * fr01cm);
    FBackPicture->SetHeight((FPaperHeight - FTopMargin - FBottomMargin) * fr01cm);
    // On screen the picture shows whenever BackPictureVisible is set; while printing it also needs
    // BackPicturePrintable. It is placed at the margins, scaled like the page.
    if (FBackPictureVisible && (!IsPrinting() || FBackPicturePrintable))
        FBackPicture->Draw(canvas, scaleX, scaleY, offsetX + FLeftMargin * fr01cm * scaleX,
                           offsetY + FTopMargin * fr01cm * scaleY);
}

void TqlrReportPage::AlignChildren()
{
    const long double width = (FPaperWidth - FLeftMargin - FRightMargin) * fr01cm;
    const long double height = (FPaperHeight - FTopMargin - FBottomMargin) * fr01cm;
    // The page briefly takes the size of the area inside the margins so that its children align
    // against that area; UpdateDimensions at the end gives it the full paper size again.
    SetWidth(width);
    SetHeight(height);
    TqlrPage::AlignChildren();
    for (TqlrComponent* c : Objects()) {
        auto* band = dynamic_cast<TqlrBand*>(c);
        if (!band) continue;
        if (band->Vertical) {
            // A vertical band reaches from its top to the bottom of the printable area.
            band->SetHeight(height - band->Top());
        } else if (FColumns < 2 || dynamic_cast<TqlrNullBand*>(band) || dynamic_cast<TqlrReportSummary*>(band) ||
                   dynamic_cast<TqlrPageHeader*>(band) || dynamic_cast<TqlrPageFooter*>(band) ||
                   dynamic_cast<TqlrReportTitle*>(band)) {
            // Single-column pages, and bands that span the page (null, summary, page header, page
            // footer, title), take the full width from their left edge to the right margin.
            band->SetWidth(width - band->Left());
        } else {
            // Other bands on a page of two or more columns take one column's width; with
            // FColumnWidth 63.33 a data band becomes 63.33 times fr01cm wide.
            band->SetWidth(FColumnWidth * fr01cm);
        }
        band->AlignChildren();
    }
    UpdateDimensions();
}

// --- dialog and data pages ------------------------------------------------------------------

TqlrDialogPage::TqlrDialogPage(rtl::TComponent* owner)
    : TqlrPage(owner), FBorderStyle(gui::TBorderStyle::bsSizeable), FColor(gui::clBtnFace),
      FPosition(gui::TPosition::poScreenCenter), FWindowState(gui::TWindowState::wsNormal),
      FForm(CreateForm())
{
    // The page's font is set after the form exists; FontChanged copies it to the form.
    Font()->SetName("Tahoma");
    Font()->SetSize(8);
    FForm->SetColor(FColor);
    // KeyPreview lets the form's own key handlers, and so the page's key events, see keys before
    // the focused control does.
    FForm->SetKeyPreview(true);
    FForm->SetShowHint(true);
}

// The form reads the page's tag while it is made: 318 tells it that the
// report runs thread-safe, so that it leaves its stored layout unread.
std::unique_ptr<gui::TForm> TqlrDialogPage::CreateForm()
{
    // The tag is put back on both paths, after success and before a rethrow, so the page never
    // keeps 318 or 0 in place of its own tag.
    const long long savedTag = Tag();
    TqlrReport* report = Report();
    SetTag(report && report->EngineOptions()->EnableThreadSafe ? 318 : 0);
    std::unique_ptr<gui::TForm> form;
    try {
        // The callback lets the form copy its bounds into the page.
        form = OutputServices().CreateDialogForm(this, [this] { TakeFormBounds(); });
    } catch (...) {
        SetTag(savedTag);
        throw;
    }
    SetTag(savedTag);
    return form;
}

int TqlrDialogPage::ModalResult() const { return FForm->ModalResult(); }
void TqlrDialogPage::SetModalResult(int v) { FForm->SetModalResult(v); }

void TqlrDialogPage::TakeFormBounds()
{
    // These go through the page's setters, which also write the same pixel values back to the
    // form.
    SetLeft(FForm->Left());
    SetTop(FForm->Top());
    SetWidth(FForm->Width());
    SetHeight(FForm->Height());
}

void TqlrDialogPage::Initialize()
{
    TqlrReport* report = Report();
    // FRunAlways is set when there is no report or the report's engine keeps its forms
    // (DestroyForms false).
    FRunAlways = !(report && report->EngineOptions()->DestroyForms);
    // The form is hidden before it is moved, so it is not seen jumping to its new bounds.
    if (FForm->Visible()) FForm->Hide();
    // A position stored on another or a larger screen opens in sight.
    FForm->SetBoundsRect(gui::OntoNearestWorkArea(FForm->BoundsRect()));
    // Position and window state are applied after the bounds; a centring position or a maximised
    // state can then replace where the bounds put the form.
    FForm->SetPosition(FPosition);
    FForm->SetWindowState(FWindowState);
    // Handlers are connected again on each call, so they hold the report that owns the page at the
    // time of showing.
    ConnectFormEvents(report);
}

// Every event of the form goes to the report's script-event hooks under the
// name the page keeps for it; activation first takes the form's bounds.
// The hooks run no script here, so the key, character and can-close values
// a script could change are handed over as they are and never come back.
void TqlrDialogPage::ConnectFormEvents(TqlrReport* report)
{
    // The event string is read through the member pointer when the event fires, so a script name
    // changed after connecting is still used.
    auto notify = [this, report](std::string TqlrDialogPage::*event) {
        return [this, report, event](rtl::TObject*) {
            if (report) report->DoNotifyEvent(this, this->*event);
        };
    };
    FForm->OnActivate = [this, report](rtl::TObject*) {
        // The page takes the form's bounds before the activation hook runs, so a handler sees the
        // form's current place and size.
        TakeFormBounds();
        if (report) report->DoNotifyEvent(this, OnActivate);
    };
    FForm->OnDeactivate = notify(&TqlrDialogPage::OnDeactivate);
    FForm->OnHide = notify(&TqlrDialogPage::OnHide);
    FForm->OnShow = notify(&TqlrDialogPage::OnShow);
    FForm->OnClick = notify(&TqlrDialogPage::OnClick);
    FForm->OnResize = notify(&TqlrDialogPage::OnResize);
    FForm->OnCloseQuery = [this, report](rtl::TObject*, bool&) {
        // The can-close flag is not touched, so the form's own close decision stands.
        if (report) report->DoParamEvent(this, OnCloseQuery);
    };
    auto key = [this, report](std::string TqlrDialogPage::*event) {
        // The key code and shift state are not passed on; only the page and the event's name reach
        // the report.
        return [this, report, event](rtl::TObject*, uint16_t&, gui::TShiftState) {
            if (report) report->DoParamEvent(this, this->*event);
        };
    };
    FForm->OnKeyDown = key(&TqlrDialogPage::OnKeyDown);
    FForm->OnKeyUp = key(&TqlrDialogPage::OnKeyUp);
    FForm->OnKeyPress = [this, report](rtl::TObject*, char16_t&) {
        if (report) report->DoParamEvent(this, OnKeyPress);
    };
    // A hint shown for a control goes once the pointer moves over the form.
    FForm->OnMouseMove = [report](rtl::TObject*, gui::TShiftState, int, int) {
        if (report) report->SetProgressMessage("", true);
    };
}

int TqlrDialogPage::ShowModal()
{
    // Initialize runs on every show, so a position or state changed since the last show is
    // applied.
    Initialize();
    FForm->SetBorderStyle(FBorderStyle);
    // The form is normal while it is modal and turns stay-on-top again when this scope ends.
    FForm->SetFormStyle(gui::TFormStyle::fsNormal);
    // A call in the form's loop may free this page or its report (and the
    // form with them): the form's loop then ends as cancelled, and nothing
    // of the page is touched.
    TqlrReport* const owner = Report();
    const rtl::TFreeWatch self(this), report(owner);
    // The guard checks self.Gone() first, so it never touches a form that was freed with the page.
    auto stayOnTop = rtl::OnScopeExitCallingOut([this, &self] {
        if (!self.Gone()) FForm->SetFormStyle(gui::TFormStyle::fsStayOnTop);
    });
    const int result = FForm->ShowModal();
    // With no owning report only the page is watched; if the page or an owning report was freed
    // during the loop, the form's result is replaced by mrCancel.
    return self.Gone() || (owner && report.Gone()) ? gui::mrCancel : result;
}

TqlrDialogPage::~TqlrDialogPage()
{
    // The form may still report its hiding: nothing reaches the page then.
    FForm->OnActivate = FForm->OnDeactivate = FForm->OnHide = FForm->OnShow = nullptr;
    FForm->OnClick = FForm->OnResize = nullptr;
    FForm->OnCloseQuery = nullptr;
    FForm->OnKeyDown = FForm->OnKeyUp = nullptr;
    FForm->OnKeyPress = nullptr;
    FForm->OnMouseMove = nullptr;
    // The controls leave the form before it goes: a form frees the
    // controls still in it.
    for (TqlrComponent* c : AllObjects())
        if (auto* control = dynamic_cast<TqlrDialogControl*>(c)) control->DetachControl();
    // The form is freed here, after its controls have left it and while the page is still whole.
    FForm.reset();
}

std::string TqlrDialogPage::GetDescription() const
{
    return GetResources().Get("obDlgPage");
}

void TqlrDialogPage::SetCaption(const std::string& v)
{
    FCaption = v;
    // The caption and colour are kept on the page and mirrored to the form at once, so the form
    // always shows them.
    FForm->SetCaption(v);
}

void TqlrDialogPage::SetColor(gui::TColor v)
{
    FColor = v;
    FForm->SetColor(v);
}

void TqlrDialogPage::SetLeft(long double value)
{
    TqlrPage::SetLeft(value);
    // The page keeps the value it is given, even a NaN; the form moves only when FormPixels gives
    // a pixel value.
    if (const auto px = FormPixels(value)) FForm->SetLeft(*px);
}

void TqlrDialogPage::SetTop(long double value)
{
    TqlrPage::SetTop(value);
    if (const auto px = FormPixels(value)) FForm->SetTop(*px);
}

void TqlrDialogPage::SetWidth(long double value)
{
    TqlrPage::SetWidth(value);
    // A stored client size wins over a stored outer size.
    const auto px = FormSize(value);
    // Example: loading Width 400 and ClientWidth 384. If ClientWidth came first, FClientWidth is
    // non-zero and the 400 is skipped; if Width came first, the form is set to 400 and ClientWidth
    // then resizes it, so either way the client area is 384.
    if (px && !(IsLoading() && FClientWidth != 0)) FForm->SetWidth(*px);
}

void TqlrDialogPage::SetHeight(long double value)
{
    TqlrPage::SetHeight(value);
    const auto px = FormSize(value);
    if (px && !(IsLoading() && FClientHeight != 0)) FForm->SetHeight(*px);
}

long double TqlrDialogPage::ClientWidth() const
{
    return FForm->ClientWidth();
}

void TqlrDialogPage::SetClientWidth(long double v)
{
    // FClientWidth records the stored value even when FormSize refuses it, such as 0.
    if (const auto px = FormSize(v)) FForm->SetClientWidth(*px);
    FClientWidth = v;
    // The base setter stores the form's resulting outer width; calling this class's SetWidth
    // instead would push that width back to the form.
    TqlrPage::SetWidth(FForm->Width());
}

long double TqlrDialogPage::ClientHeight() const
{
    // Read from the form, not from FClientHeight, so this is the size the form actually has.
    return FForm->ClientHeight();
}

void TqlrDialogPage::SetClientHeight(long double v)
{
    if (const auto px = FormSize(v)) FForm->SetClientHeight(*px);
    FClientHeight = v;
    TqlrPage::SetHeight(FForm->Height());
}

void TqlrDialogPage::FontChanged()
{
    TqlrPage::FontChanged();
    // The check covers a font change while FForm is still empty; once the form exists its font
    // follows the page's font.
    if (FForm) FForm->Font()->Assign(Font());
}

TqlrDataPage::TqlrDataPage(rtl::TComponent* owner) : TqlrPage(owner)
{
    FBaseName = "Data";
    // A data page starts at 1000 by 1000.
    SetWidth(1000);
    SetHeight(1000);
}

std::string TqlrDataPage::GetDescription() const
{
    return GetResources().Get("obDataPage");
}

// --- bands ----------------------------------------------------------------------------------

TqlrBand::TqlrBand(rtl::TComponent* owner) : TqlrReportComponent(owner) {}

std::string TqlrBand::GetDescription() const
{
    return GetResources().Get("obBand");
}

bool TqlrBand::OnDotMatrixPage() const
{
    // Only a band whose direct parent is a dot-matrix page is snapped to the character grid by the
    // setters below.
    return dynamic_cast<const TqlrDMPPage*>(Parent()) != nullptr;
}

void TqlrBand::SetLeft(long double value)
{
    // Snaps to the nearest character column: a value of 2.6 character widths rounds to 3, giving 3
    // times fr1CharX.
    if (OnDotMatrixPage()) value = Round(value / fr1CharX) * fr1CharX;
    TqlrReportComponent::SetLeft(value);
}

void TqlrBand::SetTop(long double value)
{
    if (OnDotMatrixPage()) value = Round(value / fr1CharY) * fr1CharY;
    TqlrReportComponent::SetTop(value);
}

void TqlrBand::SetHeight(long double value)
{
    if (OnDotMatrixPage()) value = Round(value / fr1CharY) * fr1CharY;
    TqlrReportComponent::SetHeight(value);
}

void TqlrBand::SetChild(TqlrChild* value)
{
    // Walks the chain starting at the new child and refuses any chain that reaches this band,
    // before anything changes. Example: if A's child is B, then B.SetChild(A) walks A, finds A's
    // child is B, and throws; SetChild(this) throws at once.
    for (TqlrBand* b = value; b; b = b->Child())
        if (b == this) throw rtl::Exception("Circular child reference is not allowed");
    // Free notifications follow the link, so Notification can clear FChild when the child is
    // freed.
    if (FChild) FChild->RemoveFreeNotification(this);
    FChild = value;
    if (FChild) FChild->FreeNotification(this);
}

void TqlrBand::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TqlrReportComponent::Notification(component, operation);
    if (operation == rtl::TOperation::opRemove && component == FChild) FChild = nullptr;
}

std::string TqlrBand::BandName() const
{
    // Only the first occurrence of each part is removed: "TqlrDataBand4" gives "Data4",
    // "TqlrPageHeader" gives "PageHeader", and "TqlrBand" gives an empty string.
    std::string name = ClassName();
    for (const char* part : {"Tqlr", "Band"}) {
        std::size_t at = name.find(part);
        if (at != std::string::npos) name.erase(at, std::char_traits<char>::length(part));
    }
    return name;
}

int TqlrBand::BandNumber() const
{
    const rtl::TClassInfo* list[] = {
        &TqlrReportTitle::StaticClassInfo(),   &TqlrReportSummary::StaticClassInfo(),
        &TqlrPageHeader::StaticClassInfo(),    &TqlrPageFooter::StaticClassInfo(),
        &TqlrHeader::StaticClassInfo(),        &TqlrFooter::StaticClassInfo(),
        &TqlrMasterData::StaticClassInfo(),    &TqlrDetailData::StaticClassInfo(),
        &TqlrSubdetailData::StaticClassInfo(), &TqlrDataBand4::StaticClassInfo(),
        &TqlrDataBand5::StaticClassInfo(),     &TqlrDataBand6::StaticClassInfo(),
        &TqlrGroupHeader::StaticClassInfo(),   &TqlrGroupFooter::StaticClassInfo(),
        &TqlrChild::StaticClassInfo(),         &TqlrColumnHeader::StaticClassInfo(),
        &TqlrColumnFooter::StaticClassInfo(),  &TqlrOverlay::StaticClassInfo()};
    int result = 0;
    // The 18 here is the length of the list above; adding a class needs both changes.
    for (int i = 0; i < 18; ++i)
        if (list[i]->IsInstance(this)) result = i;
    return result;
}

std::string TqlrGroupHeader::Diff(TqlrComponent* aComponent)
{
    std::string s = BaseDiff(aComponent);
    // DrillName is appended only for a drill-down header.
    if (DrillDown) s += " DrillName=\"" + DrillName + "\"";
    return s;
}

TqlrDataBand::TqlrDataBand(rtl::TComponent* owner)
    : TqlrBand(owner), FVirtualDataSet(std::make_unique<TqlrUserDataSet>(nullptr))
{
    // The virtual data set ends after a count of records, and SetRowCount sets that count:
    // RowCount 5 gives five passes with no real data set.
    FVirtualDataSet->SetRangeEnd(TqlrRangeEnd::reCount);
}

TqlrDataBand::~TqlrDataBand()
{
    if (FDataSet) FDataSet->RemoveFreeNotification(this);
}

std::string TqlrDataBand::GetDescription() const
{
    return GetResources().Get("obDataBand");
}

void TqlrDataBand::SetDataSet(TqlrDataSet* v)
{
    if (FDataSet == v) return;
    LinkDataSet(FDataSet, v);
    FDataSetName = v ? v->UserName() : std::string();
}

std::string TqlrDataBand::DataSetName() const
{
    return FDataSet ? FDataSet->UserName() : FDataSetName;
}

void TqlrDataBand::SetDataSetName(const std::string& v)
{
    FDataSetName = v;
    LinkDataSet(FDataSet, FindDataSet(FDataSet, v));
}

void TqlrDataBand::SetRowCount(int v)
{
    FRowCount = v;
    FVirtualDataSet->SetRangeEndCount(v);
}

void TqlrDataBand::SetCurColumn(int v)
{
    // Columns wrap: with three columns, asking for column 4 gives column 1.
    if (v > FColumns) v = 1;
    FCurColumn = v;
    // Starting again at column 1 resets MaxY.
    if (FCurColumn == 1) MaxY = 0;
    // Straight to the stored value: no snapping, no restrictions.
    SetLeftDirect((FCurColumn - 1) * (FColumnWidth + FColumnGap));
}

void TqlrDataBand::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    TqlrBand::Notification(component, operation);
    // As on the report page, the pointer is cleared when the linked data set is freed, and the
    // stored name is kept.
    if (operation == rtl::TOperation::opRemove && component == FDataSet) FDataSet = nullptr;
}

} // namespace qlr
