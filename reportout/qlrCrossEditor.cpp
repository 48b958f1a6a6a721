// The cross-tab's component editors and the cross-tab editor dialog.
#include "reportout/qlrCrossEditor.h"

#include <cstdlib>

#include "platform/gui/Dialogs.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/sys/XdgFolders.h"
#include "report/qlrRes.h"
#include "reportout/qlrFormParts.h"
#include "platform/rtl/Destruction.h"

namespace qlr {

namespace {

// Both tables are indexed by the enum's value: the popup items cast their index to the enum, and
// DrawItem indexes by the cast enum. Their order must therefore follow TqlrCrossFunction and
// TqlrCrossSortOrder.
const char* const kFuncNames[] = {"None", "Sum", "Min", "Max", "Avg", "Count"};
const char* const kSortNames[] = {"Asc", "Desc", "None", "Group"};
// Appended both to the configuration folder and to the program's folder.
const char* const kStyleFile = "crossstyles.xml";

// Images of the designer's button list: "Save style...", data sets, fields.
constexpr int kSaveStyleImage = 2, kDataSetImage = 53, kFieldImage = 54;
constexpr gui::TColor kSwatchFrame = 12632256;  // light grey

// Draws an image of the designer's button list at (x, y); a program that
// carries no designer images gets a drawn stand-in of the same size.
void DrawDesignerImage(gui::TCanvas* c, int x, int y, int index)
{
    try {
        gui::TImageList& images = GetResources().GetMainButtonImages();
        if (index < images.Count()) {
            images.Draw(c, x, y, index);
            return;
        }
    } catch (const rtl::Exception&) {
        // no designer images in this program
    }
    c->Pen()->SetColor(gui::clGray);
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    c->Brush()->SetColor(gui::clWhite);
    // The field image is a framed bar with a navy mark. Any other index is a framed box with a
    // band across its top, navy with two lines below it for a data set, grey otherwise.
    if (index == kFieldImage) {
        c->Rectangle(x + 2, y + 5, x + 14, y + 11);
        c->Brush()->SetColor(gui::clNavy);
        c->FillRect(gui::TRect(x + 4, y + 7, x + 9, y + 9));
        return;
    }
    c->Rectangle(x + 2, y + 2, x + 14, y + 14);
    c->Brush()->SetColor(index == kDataSetImage ? gui::clNavy : gui::clGray);
    c->FillRect(gui::TRect(x + 3, y + 3, x + 13, y + 6));
    if (index == kDataSetImage)
        for (int row = 8; row < 14; row += 3) {
            c->MoveTo(x + 3, y + row);
            c->LineTo(x + 13, y + row);
        }
}

// The swatch of a style: the "column" colour above, the "cell" colour below.
void DrawSwatch(gui::TCanvas* c, TqlrStyles* style)
{
    // A style with no item of that kind, or an item with no colour, shows the window colour.
    auto colour = [style](const char* kind) {
        TqlrStyleItem* item = style->Find(kind);
        return item && item->Color() != gui::clNone ? item->Color() : gui::clWindow;
    };
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    c->Brush()->SetColor(colour("column"));
    c->FillRect(gui::TRect(0, 0, 16, 8));
    c->Brush()->SetColor(colour("cell"));
    c->FillRect(gui::TRect(0, 8, 16, 16));
    c->Brush()->SetStyle(gui::TBrushStyle::bsClear);
    c->Pen()->SetColor(kSwatchFrame);
    c->Rectangle(0, 0, 16, 16);
}

// Uses the fallback when the lookup gives an empty string or returns the key itself.
std::string ResOr(const char* name, const char* fallback)
{
    const std::string s = GetResources().Get(name);
    return s.empty() || s == name ? fallback : s;
}

} // namespace

// ------------------------------------------------------------------- editors

void TqlrViewEditor::GetMenuItems()
{
    // Four check items whose tags (50 to 53) are the cases handled by Execute.
    auto* view = dynamic_cast<TqlrView*>(FComponent);
    if (!view || !FMenu) return;
    AddMenuItem(ResOr("mvShift", "Shift"), 50, view->ShiftMode() == TqlrShiftMode::smAlways);
    AddMenuItem(ResOr("mvShiftOver", "Shift when overlapped"), 51, view->ShiftMode() == TqlrShiftMode::smWhenOverlapped);
    AddMenuItem(ResOr("mvVisible", "Visible"), 52, view->Visible());
    AddMenuItem(ResOr("mvPrintable", "Printable"), 53, view->Printable());
}

// Refuses everything on a view restricted from modification. Unchecking either shift item sets
// smDontShift. The result tells the caller whether the tag was handled.
bool TqlrViewEditor::Execute(int tag, bool checked)
{
    auto* view = dynamic_cast<TqlrView*>(FComponent);
    if (!view || view->Restrictions().Contains(TqlrRestriction::rfDontModify)) return false;
    switch (tag) {
    case 50: view->SetShiftMode(checked ? TqlrShiftMode::smAlways : TqlrShiftMode::smDontShift); return true;
    case 51: view->SetShiftMode(checked ? TqlrShiftMode::smWhenOverlapped : TqlrShiftMode::smDontShift); return true;
    case 52: view->SetVisible(checked); return true;
    case 53: view->SetPrintable(checked); return true;
    default: return false;
    }
}

// The form edits the cross-tab directly and, when it closes with anything but OK, puts back the
// copy it took on showing. The result is true only for OK.
bool TqlrCrossEditor::Edit()
{
    auto* cross = dynamic_cast<TqlrCustomCrossView*>(FComponent);
    if (!cross) return false;
    TqlrCrossEditorForm form(nullptr, cross);
    // pump: the answer is the last step; the form is this call's own
    return form.ShowModal() == gui::mrOk;
}

void RegisterCrossEditor()
{
    // One factory serves both cross-tab classes.
    auto create = [](rtl::TComponent* c, void* d, gui::TMenu* m) -> std::unique_ptr<TqlrComponentEditor> {
        return std::make_unique<TqlrCrossEditor>(c, d, m);
    };
    GetComponentEditorCollection().Register(&TqlrCrossView::StaticClassInfo(), "TqlrCrossEditor", create);
    GetComponentEditorCollection().Register(&TqlrDBCrossView::StaticClassInfo(), "TqlrCrossEditor", create);
}

// -------------------------------------------------------------------- styles

void TqlrCrossEditorForm::BuiltInStyles(TqlrStyleSheet& sheet)
{
    // Each row gives a style's header, cell and header-font colours, plus frame colours that are
    // applied only when frameStored is set.
    struct Row {
        const char* name;
        gui::TColor header, cell, headerFont;
        bool frameStored;
        gui::TColor frame, cellFrame;
    };
    const gui::TColor none = static_cast<gui::TColor>(536870911);
    const Row rows[] = {
        {"White", 16777215, 16777215, 0, false, 0, 0},
        {"Gray", 14211288, 15790320, 0, true, 16777215, 16777215},
        {"Orange", 4643583, 10218495, 0, true, 16777215, 16777215},
        {"Green", 42107, 53918, 0, true, 16777215, 16777215},
        {"Green and Orange", 52376, 52479, 0, true, 16777215, 16777215},
        {"Blue", 16629143, 16700346, 0, true, 16777215, 16777215},
        {"Blue and White", 16629143, none, 0, true, 16777215, 14211288},
        {"Gray and Orange", 8421504, 52479, 16777215, true, 16777215, 16777215},
        {"Blue and Orange", 16629143, 7000063, 0, true, 16777215, 16777215},
        {"Orange and White", 7000063, none, 0, true, 16777215, 14211288},
    };
    for (const Row& r : rows) {
        TqlrStyles* styles = sheet.Add();
        styles->SetName(r.name);
        // This style adds its grand-total and subtotal items in swapped order.
        const bool swapTotals = std::string(r.name) == "Gray and Orange";
        std::vector<const char*> kinds = {"cellheader", "cell", "column", "colgrand", "coltotal",
                                          "row", "rowgrand", "rowtotal", "corner"};
        if (swapTotals) {
            std::swap(kinds[3], kinds[4]);
            std::swap(kinds[6], kinds[7]);
        }
        // The cell kind takes the cell colour and a zero font colour. Every other kind takes the
        // header colours. The four total kinds are bold, and every item gets a frame on all four
        // sides.
        for (const char* kind : kinds) {
            const std::string k = kind;
            const bool cell = k == "cell";
            const bool total = k == "colgrand" || k == "coltotal" || k == "rowgrand" || k == "rowtotal";
            TqlrStyleItem* item = styles->Add();
            item->SetName(k);
            item->SetColor(cell ? r.cell : r.header);
            item->Font()->SetColor(cell ? 0 : r.headerFont);
            item->Font()->SetStyle(total ? gui::TFontStyles{gui::TFontStyle::fsBold} : gui::TFontStyles());
            item->Frame()->SetTyp(TqlrFrameTypes{TqlrFrameType::ftLeft, TqlrFrameType::ftRight, TqlrFrameType::ftTop,
                                                 TqlrFrameType::ftBottom});
            if (r.frameStored) item->Frame()->SetColor(cell ? r.cellFrame : r.frame);
        }
    }
}

// The user's saved styles live in the configuration folder ($XDG_CONFIG_HOME,
// else ~/.config), where both reading and "Save style..." look; the
// program folder's file is the sheet shipped with the program.
std::string TqlrCrossEditorForm::StyleFileToRead()
{
    // Uses the user's file only when it exists; otherwise it uses the sheet next to the program.
    const std::string own = StyleFileToWrite();
    if (!own.empty() && rtl::FileExists(own)) return own;
    const std::string exe = gui::Application ? gui::Application->ExeName() : std::string();
    return rtl::ExtractFilePath(exe) + kStyleFile;
}

std::string TqlrCrossEditorForm::StyleFileToWrite()
{
    // An empty configuration folder gives an empty path, which StyleFileToRead then passes over.
    const std::string dir = sys::TXdgFolders::ConfigHome();
    return dir.empty() ? std::string() : dir + kStyleFile;
}

// The styles of the style file, or the built-in ones.  A file that cannot
// be read is never lost to the next "Save style...": the user's own file is
// renamed aside, and the user is told where it went.  A file read with a
// change (a style renamed) is told too.
void TqlrCrossEditorForm::LoadStyles()
{
    // A failed read clears any half-loaded sheet. An empty sheet, whether from no file, a failed
    // read or a file with no styles, gets the built-in styles. Notes are told only for a file that
    // was actually read.
    const std::string file = StyleFileToRead();
    bool read = false;
    try {
        if (rtl::FileExists(file)) {
            FStyleSheet->LoadFromFile(file);
            read = true;
        }
    } catch (const rtl::Exception& e) {
        FStyleSheet->Clear();
        TellUnreadableStyleFile(file, e.what());
    }
    if (FStyleSheet->Count() == 0) BuiltInStyles(*FStyleSheet);
    if (read) TellStyleFileNotes(file);
}

void TqlrCrossEditorForm::TellStyleFileNotes(const std::string& file)
{
    // Each note from the loader goes on its own line; with no notes nothing is shown.
    const std::vector<std::string>& notes = FStyleSheet->LoadNotes();
    if (notes.empty()) return;
    std::string text = "The cross-tab styles in \"" + file + "\" were read with a change:";
    for (const std::string& note : notes) text += "\n" + note;
    // pump: the last step; the form telling it is its caller's own (Edit)
    gui::MessageDlg(text, gui::TMsgDlgType::mtInformation, {gui::TMsgDlgBtn::mbOK});
}

// Returns the file itself for the program's sheet. Otherwise it renames the user's file to the
// first free name among file.damaged, file.damaged2, file.damaged3 and so on, and returns that
// name. It returns an empty string when the rename fails.
std::string TqlrCrossEditorForm::KeepStyleFileAside(const std::string& file)
{
    if (file != StyleFileToWrite()) return file;   // the program's own file is never written
    std::string aside = file + ".damaged";
    for (int n = 2; rtl::FileExists(aside) || rtl::DirectoryExists(aside); ++n)
        aside = file + ".damaged" + std::to_string(n);
    return rtl::RenameFile(file, aside) ? aside : std::string();
}

void TqlrCrossEditorForm::TellUnreadableStyleFile(const std::string& file, const std::string& reason)
{
    // Each of KeepStyleFileAside's three answers gives its own closing sentence.
    const std::string aside = KeepStyleFileAside(file);
    std::string text = "The cross-tab styles in \"" + file + "\" cannot be read: " + reason + "\n";
    if (aside.empty())
        text += "The file could not be moved aside; saving a style will replace it.";
    else if (aside == file)
        text += "The built-in styles are shown.";
    else
        text += "The file is kept as \"" + aside + "\"; the built-in styles are shown.";
    // pump: the last step; the form telling it is its caller's own (Edit)
    gui::MessageDlg(text, gui::TMsgDlgType::mtWarning, {gui::TMsgDlgBtn::mbOK});
}

// ---------------------------------------------------------------------- form

TqlrCrossEditorForm::TqlrCrossEditorForm(rtl::TComponent* owner, TqlrCustomCrossView* cross)
    : gui::TForm(owner), FCross(cross), FStyleSheet(std::make_unique<TqlrStyleSheet>())
{
    SetBorderStyle(gui::TBorderStyle::bsDialog);
    gui::TForm::SetPosition(gui::TPosition::poScreenCenter);
    SetKeyPreview(true);
    SetCaption("Cross-tab Editor");
    SetClientSize(680, 520);

    // The sheet is loaded before BuildStyleMenu runs, which needs it.
    LoadStyles();
    // Created from the edited cross-tab's own class, so Fill can copy every property into it and
    // DoHide can copy them back.
    FTempCross.reset(static_cast<TqlrCustomCrossView*>(cross->ClassType()->Create(nullptr)));

    // The dataset box and the dimensions box share the same place; Fill shows exactly one of them.
    DatasetL = MakeControl<gui::TGroupBox>(this, this, 8, 8, 180, 250);
    DatasetL->SetCaption("Dataset");
    DatasetL->SetVisible(false);
    DatasetCB = MakeControl<gui::TComboBox>(this, DatasetL, 8, 20, 164, 22);
    // Reloads the fields of the chosen data set and empties the structure lists. The combo as
    // sender matches no list, so ApplyStructure only stores the data set and the level counts and
    // then repaints.
    DatasetCB->OnChange = [this](rtl::TObject*) {
        if (FUpdating) return;
        FieldsLB->Clear();
        if (TqlrReport* report = FCross->Report()) {
            TqlrDataSet* ds = report->GetDataset(DatasetCB->Text());
            rtl::TStringList fields;
            if (ds) ds->GetFieldList(fields);
            FieldsLB->Items()->Assign(&fields);
        }
        RowsLB->Clear();
        ColumnsLB->Clear();
        CellsLB->Clear();
        ApplyStructure(DatasetCB, true);
    };
    DatasetCB->SetStyle(gui::TComboBoxStyle::csOwnerDrawFixed);
    DatasetCB->OnDrawItem = [this](gui::TWinControl*, int i, const gui::TRect& r, gui::TOwnerDrawState state) {
        DrawDataSetItem(i, r, state);
    };
    FieldsLB = MakeControl<gui::TListBox>(this, DatasetL, 8, 48, 164, 190);

    DimensionsL = MakeControl<gui::TGroupBox>(this, this, 8, 8, 180, 250);
    DimensionsL->SetCaption("Dimensions");
    DimensionsL->SetVisible(false);
    // Builds one labelled level editor. Rows and columns may go down to 0 and cells to 1; all may
    // go up to kCrossMaxLevels.
    auto dimension = [this](gui::TLabel*& label, gui::TEdit*& edit, gui::TUpDown*& ud, const char* caption, int top,
                            int tag, int minimum) {
        label = MakeControl<gui::TLabel>(this, DimensionsL, 8, top + 3, 80, 16);
        label->SetCaption(caption);
        edit = MakeControl<gui::TEdit>(this, DimensionsL, 96, top, 60, 21);
        edit->SetTag(tag);
        ud = MakeControl<gui::TUpDown>(this, DimensionsL, 156, top, 16, 21);
        ud->SetMin(minimum);
        ud->SetMax(kCrossMaxLevels);
        ud->SetAssociate(edit);
        gui::TEdit* e = edit;
        // Copies the pointer so the handler does not depend on the reference parameter.
        edit->OnChange = [this, e](rtl::TObject*) { DimensionChanged(e); };
    };
    dimension(RowsL, RowsE, RowsUD, "Rows", 24, 0, 0);
    dimension(ColumnsL, ColumnsE, ColumnsUD, "Columns", 56, 1, 0);
    dimension(CellsL, CellsE, CellsUD, "Cells", 88, 2, 1);

    StructureL = MakeControl<gui::TGroupBox>(this, this, 196, 8, 476, 250);
    StructureL->SetCaption("Cross-tab structure");
    ColumnsLB = MakeControl<gui::TListBox>(this, StructureL, 240, 20, 228, 100);
    RowsLB = MakeControl<gui::TListBox>(this, StructureL, 8, 128, 228, 114);
    CellsLB = MakeControl<gui::TListBox>(this, StructureL, 240, 128, 228, 114);
    SwapB = MakeControl<gui::TSpeedButton>(this, StructureL, 8, 20, 24, 24);
    SwapB->OnClick = [this](rtl::TObject*) { Swap(); };
    // All four lists are owner-drawn with 16-pixel rows.
    for (gui::TListBox* lb : {FieldsLB, ColumnsLB, RowsLB, CellsLB}) {
        lb->SetStyle(gui::TListBoxStyle::lbOwnerDrawFixed);
        lb->SetItemHeight(16);
        lb->SetDragMode(gui::TDragMode::dmAutomatic);
        lb->OnDrawItem = [this, lb](gui::TWinControl*, int i, const gui::TRect& r, gui::TOwnerDrawState s) {
            DrawItem(lb, i, r, s);
        };
        // Accepts a drag from any non-empty list box.
        lb->OnDragOver = [](rtl::TObject*, rtl::TObject* source, int, int, gui::TDragState, bool& accept) {
            auto* from = dynamic_cast<gui::TListBox*>(source);
            accept = from && from->Count() > 0;
        };
        lb->OnDragDrop = [this, lb](rtl::TObject*, rtl::TObject* source, int x, int y) {
            ListDragDrop(lb, source, x, y);
        };
        // Clicking one list clears the selection in the others. A drop reads the dragged item from
        // the source's selection.
        lb->OnClick = [this, lb](rtl::TObject*) {
            for (gui::TListBox* other : {FieldsLB, ColumnsLB, RowsLB, CellsLB})
                if (other != lb) other->SetItemIndex(-1);
        };
        lb->OnMouseDown = [this, lb](rtl::TObject*, gui::TMouseButton, gui::TShiftState, int x, int y) {
            ListMouseDown(lb, x, y);
        };
        lb->OnMouseUp = [this, lb](rtl::TObject*, gui::TMouseButton, gui::TShiftState, int x, int y) {
            ListMouseUp(lb, x, y);
        };
    }

    OptionsL = MakeControl<gui::TGroupBox>(this, this, 8, 264, 664, 216);
    OptionsL->SetCaption("Options");
    struct Box {
        gui::TCheckBox** box;
        const char* caption;
    } boxes[] = {{&TitleCB, "Show title"},           {&CornerCB, "Show corner"},
                 {&ColumnHeaderCB, "Column header"}, {&RowHeaderCB, "Row header"},
                 {&ColumnTotalCB, "Column grand total"}, {&RowTotalCB, "Row grand total"},
                 {&AutoSizeCB, "Auto size"},         {&BorderCB, "Border around cells"},
                 {&DownAcrossCB, "Print down then across"}, {&RepeatCB, "Repeat headers"},
                 {&PlainCB, "Side-by-side cells"},   {&JoinCB, "Join equal cells"}};
    int i = 0;
    // Stacked 16 pixels apart from 20, so the twelfth box ends at 213, inside the 216-pixel group.
    for (Box& b : boxes) {
        *b.box = MakeControl<gui::TCheckBox>(this, OptionsL, 8, 20 + 16 * i, 170, 17);
        (*b.box)->SetCaption(b.caption);
        gui::TCheckBox* cb = *b.box;
        cb->OnClick = [this, cb](rtl::TObject*) { CheckClicked(cb); };
        ++i;
    }
    StyleB = MakeControl<gui::TButton>(this, OptionsL, 188, 16, 80, 22);
    StyleB->SetCaption("Style");
    PaintBox = MakeControl<gui::TPaintBox>(this, OptionsL, 188, 42, 468, 166);
    PaintBox->OnPaint = [this](rtl::TObject*) { PaintPreview(PaintBox->Canvas()); };

    FuncPopup = new gui::TPopupMenu(this);
    // A chosen function applies to the cell item remembered by ListMouseUp.
    for (int f = 0; f < 6; ++f) {
        auto* item = new gui::TMenuItem(FuncPopup);
        item->SetCaption(kFuncNames[f]);
        item->SetTag(f);
        item->SetRadioItem(true);
        item->OnClick = [this, f](rtl::TObject*) { SetCellFunction(FCurIndex, static_cast<TqlrCrossFunction>(f)); };
        FuncPopup->Items()->Add(item);
    }
    SortPopup = new gui::TPopupMenu(this);
    for (int s = 0; s < 4; ++s) {
        auto* item = new gui::TMenuItem(SortPopup);
        item->SetCaption(kSortNames[s]);
        item->SetTag(s);
        item->SetRadioItem(true);
        // A chosen order applies to the list and item remembered by ListMouseDown.
        item->OnClick = [this, s](rtl::TObject*) {
            SetSortOrder(FCurList, FCurIndex, static_cast<TqlrCrossSortOrder>(s));
        };
        SortPopup->Items()->Add(item);
    }
    StylePopup = new gui::TPopupMenu(this);
    FImages = std::make_unique<gui::TImageList>();
    StylePopup->SetImages(FImages.get());
    // The separator and "Save style..." are the menu's own two items. They always stay at the end,
    // after the styles.
    auto* separator = new gui::TMenuItem(StylePopup);
    separator->SetCaption("-");
    StylePopup->Items()->Add(separator);
    auto* save = new gui::TMenuItem(StylePopup);
    save->SetCaption("Save style...");
    // Image 0 is the save image that BuildStyleMenu draws first.
    save->SetImageIndex(0);
    save->OnClick = [this](rtl::TObject*) {
        std::string name;
        // The input dialog runs its own message loop. The style is saved only when the name was
        // confirmed and this form still exists.
        const rtl::TFreeWatch self(this);
        if (gui::InputQuery("Save style...", ResOr("crStName", "Style name:"), name) && !self.Gone()) SaveStyle(name);
    };
    StylePopup->Items()->Add(save);
    StyleB->OnClick = [this](rtl::TObject*) {
        // Pops up under the button's bottom-left corner, in screen coordinates.
        const gui::TPoint p = StyleB->ClientToScreen(gui::TPoint{0, StyleB->Height()});
        StylePopup->Popup(p.X, p.Y);
    };
    BuildStyleMenu();

    OkB = MakeControl<gui::TButton>(this, this, 512, 488, 75, 25);
    OkB->SetCaption("OK");
    OkB->SetModalResult(gui::mrOk);
    CancelB = MakeControl<gui::TButton>(this, this, 596, 488, 75, 25);
    CancelB->SetCaption("Cancel");
    CancelB->SetModalResult(gui::mrCancel);
}

// FImages, a member, is destroyed before the form's base part, so the popup's link to it is
// cleared first.
TqlrCrossEditorForm::~TqlrCrossEditorForm() { StylePopup->SetImages(nullptr); }

namespace {
constexpr int kOwnStyleMenuItems = 2;
}

void TqlrCrossEditorForm::BuildStyleMenu()
{
    // Image 0 is the save image and style s gets swatch image s + 1. The same bitmap is redrawn
    // each time, and each swatch covers all 16 by 16 pixels.
    FImages->Clear();
    gui::TBitmap image(16, 16);
    image.Canvas()->Brush()->SetColor(gui::clWhite);
    image.Canvas()->FillRect(gui::TRect(0, 0, 16, 16));
    DrawDesignerImage(image.Canvas(), 0, 0, kSaveStyleImage);
    FImages->Add(&image);
    for (int s = 0; s < FStyleSheet->Count(); ++s) {
        DrawSwatch(image.Canvas(), FStyleSheet->Items(s));
        FImages->Add(&image);
    }
    gui::TMenuItem* items = StylePopup->Items();
    // The styles stand before the menu's own two items (the line and "Save
    // style..."); a style's name never marks where they end.
    while (items->Count() > kOwnStyleMenuItems) items->Delete(0);
    for (int s = 0; s < FStyleSheet->Count(); ++s) {
        auto* item = new gui::TMenuItem(StylePopup);
        // A bare "-" caption is the menu's line: such a style shows its name
        // through an accelerator mark instead.
        const std::string& name = FStyleSheet->Items(s)->Name();
        item->SetCaption(name == "-" ? "&-" : name);
        item->SetImageIndex(s + 1);
        item->OnClick = [this, s](rtl::TObject*) { ChooseStyle(s); };
        // Inserting at s keeps the sheet's order ahead of the separator.
        items->Insert(s, item);
    }
}

void TqlrCrossEditorForm::ChooseStyle(int index)
{
    // An index outside the sheet is ignored.
    if (index < 0 || index >= FStyleSheet->Count()) return;
    FCross->ApplyStyle(FStyleSheet->Items(index));
    Repaint();
}

// The sheet takes the style (a new set, or the set of that name anew) only
// once the file holds it: a save that fails leaves the sheet, the menu and
// the file as they were, and no later save writes the style unasked.
bool TqlrCrossEditorForm::SaveStyle(const std::string& name)
{
    // An empty name saves nothing. An existing name keeps a copy of its set to restore if the save
    // fails.
    if (name.empty()) return false;
    TqlrStyles* styles = FStyleSheet->Find(name);
    const bool added = !styles;
    TqlrStyles before;
    if (added) {
        styles = FStyleSheet->Add();
        styles->SetName(name);
    } else {
        before.Assign(styles);
    }
    try {
        FCross->GetStyle(styles);
        const std::string file = StyleFileToWrite();
        rtl::ForceDirectories(rtl::ExtractFilePath(file));
        FStyleSheet->SaveToFile(file);
    } catch (...) {
        // The new set is the one added last, so it is removed; the exception still reaches the
        // caller, and the menu is not rebuilt.
        if (added) FStyleSheet->Delete(FStyleSheet->Count() - 1);
        else styles->Assign(&before);
        throw;
    }
    BuildStyleMenu();
    return true;
}

// ---------------------------------------------------------- filling, applying

void TqlrCrossEditorForm::FillLists()
{
    // Copies the cross-tab's field lists into the three structure lists.
    RowsLB->Items()->Assign(FCross->RowFields());
    ColumnsLB->Items()->Assign(FCross->ColumnFields());
    CellsLB->Items()->Assign(FCross->CellFields());
}

void TqlrCrossEditorForm::Fill()
{
    // FUpdating stays set until Fill returns, so change and click handlers ignore the controls
    // being filled. The backup copy is retaken at every show.
    rtl::TRestoreOnExit updating(FUpdating, true);
    FTempCross->Assign(FCross);
    // A plain cross-tab gets level editors and fixed structure lists; others get a data set,
    // draggable lists and the swap button.
    const bool plain = dynamic_cast<TqlrCrossView*>(FCross) != nullptr;
    DatasetCB->Clear();
    if (TqlrReport* report = FCross->Report()) {
        rtl::TStringList sets;
        report->GetDataSetList(sets);
        DatasetCB->Items()->Assign(&sets);
        const std::string current = report->GetAlias(FCross->DataSet());
        const int at = sets.IndexOf(current);
        // Selects the cross-tab's current data set, else the first one, else nothing.
        DatasetCB->SetItemIndex(at >= 0 ? at : (sets.Count() > 0 ? 0 : -1));
        if (TqlrDataSet* ds = report->GetDataset(DatasetCB->Text())) {
            rtl::TStringList fields;
            ds->GetFieldList(fields);
            FieldsLB->Items()->Assign(&fields);
        }
    }
    FillLists();
    for (gui::TListBox* lb : {ColumnsLB, RowsLB, CellsLB})
        lb->SetDragMode(plain ? gui::TDragMode::dmManual : gui::TDragMode::dmAutomatic);
    SwapB->SetVisible(!plain);
    DimensionsL->SetVisible(plain);
    DatasetL->SetVisible(!plain);
    RowsE->SetText(std::to_string(FCross->RowLevels()));
    ColumnsE->SetText(std::to_string(FCross->ColumnLevels()));
    CellsE->SetText(std::to_string(FCross->CellLevels()));
    TitleCB->SetChecked(FCross->ShowTitle);
    CornerCB->SetChecked(FCross->ShowCorner);
    ColumnHeaderCB->SetChecked(FCross->ShowColumnHeader);
    RowHeaderCB->SetChecked(FCross->ShowRowHeader);
    ColumnTotalCB->SetChecked(FCross->ShowColumnTotal);
    RowTotalCB->SetChecked(FCross->ShowRowTotal);
    AutoSizeCB->SetChecked(FCross->AutoSize);
    BorderCB->SetChecked(FCross->Border);
    DownAcrossCB->SetChecked(FCross->DownThenAcross);
    RepeatCB->SetChecked(FCross->RepeatHeaders);
    PlainCB->SetChecked(FCross->PlainCells);
    JoinCB->SetChecked(FCross->JoinEqualCells);
    // Styles are offered only for cross-tabs that are not dot-matrix.
    StyleB->SetVisible(!FCross->DotMatrix);
}

void TqlrCrossEditorForm::DoShow()
{
    gui::TForm::DoShow();
    Fill();
}

void TqlrCrossEditorForm::DoHide()
{
    // Every change is made live on the cross-tab, so any close other than OK restores the backup
    // copy.
    if (ModalResult() != gui::mrOk) FCross->Assign(FTempCross.get());
    gui::TForm::DoHide();
}

// Stores the data set and the list contents in the cross-tab, then rewrites the header and corner
// texts that depend on the control that changed. A null sender rewrites them all.
void TqlrCrossEditorForm::ApplyStructure(rtl::TObject* sender, bool rewrite)
{
    TqlrReport* report = FCross->Report();
    if (report && DatasetL->Visible()) FCross->SetDataSet(report->GetDataset(DatasetCB->Text()));
    // A plain cross-tab keeps its own field lists; the list boxes were filled from them.
    if (!dynamic_cast<TqlrCrossView*>(FCross)) {
        FCross->RowFields()->Assign(RowsLB->Items());
        FCross->ColumnFields()->Assign(ColumnsLB->Items());
        FCross->CellFields()->Assign(CellsLB->Items());
    }
    // The levels are read back from the cross-tab below, so what it keeps may differ from these
    // counts.
    FCross->SetRowLevels(RowsLB->Count());
    FCross->SetColumnLevels(ColumnsLB->Count());
    FCross->SetCellLevels(CellsLB->Count());
    const bool rows = sender == RowsLB || sender == RowsE, columns = sender == ColumnsLB || sender == ColumnsE,
               cells = sender == CellsLB || sender == CellsE, all = sender == nullptr;
    // Cell header i takes cell name i modulo the number of cells: six headers and cells A, B read
    // A, B, A, B, A, B.
    auto cellHeaders = [&] {
        for (int i = 0; i < FCross->CellHeaderMemoCount(); ++i)
            if (CellsLB->Count() > 0) FCross->CellHeaderMemos(i)->SetText((*CellsLB->Items())[i % CellsLB->Count()]);
    };
    if ((rows && rewrite) || all) {
        cellHeaders();
        for (int i = 0; i < RowsLB->Count(); ++i)
            if (TqlrCustomMemoView* m = FCross->CornerMemos(3 + i)) m->SetText((*RowsLB->Items())[i]);
    }
    if (columns || all) {
        std::string title;
        // Joins the column names: "Year" and "Month" give "Year, Month".
        for (int i = 0; i < ColumnsLB->Count(); ++i) title += (i ? ", " : "") + (*ColumnsLB->Items())[i];
        FCross->CornerMemos(1)->SetText(title);
    }
    if (cells || all) {
        // With one cell level, corner 0 names the cell when rewriting. Otherwise it is cleared and
        // corner 2 reads "Data".
        if (FCross->CellLevels() == 1) {
            if (rewrite || all) {
                FCross->CornerMemos(0)->SetText((*CellsLB->Items())[0]);
            } else {
                FCross->CornerMemos(0)->SetText("");
                FCross->CornerMemos(2)->SetText("Data");
            }
        } else if (rewrite || all) {
            cellHeaders();
        }
    }
    Repaint();
}

void TqlrCrossEditorForm::Repaint()
{
    // Only marks the preview for repainting; PaintPreview draws it later.
    if (PaintBox && PaintBox->Visible()) PaintBox->Invalidate();
}

void TqlrCrossEditorForm::PaintPreview(gui::TCanvas* canvas)
{
    if (!canvas) return;
    canvas->Brush()->SetColor(gui::clWindow);
    canvas->FillRect(gui::TRect(0, 0, PaintBox->Width(), PaintBox->Height()));
    // Draws the whole sample at scale 1 from the box's origin; this also rebuilds the cross-tab's
    // grids.
    FCross->DrawCross(canvas, 1, 1, 0, 0);
}

// ------------------------------------------------------------------- editing

void TqlrCrossEditorForm::MoveItem(gui::TListBox* source, int index, gui::TListBox* target, int targetIndex)
{
    // Moves a list item. FieldsLB as the source copies rather than removes, and as the target only
    // removes. A target index out of range appends.
    if (!source || !target || index < 0 || index >= source->Count()) return;
    const std::string text = (*source->Items())[index];
    // Within one list the index is taken after the deletion: moving item 0 of A, B, C to 2 gives
    // B, C, A.
    if (source == target) {
        source->Items()->Delete(index);
        if (targetIndex < 0 || targetIndex > source->Count()) targetIndex = source->Count();
        source->Items()->Insert(targetIndex, text);
    } else {
        if (source != FieldsLB) source->Items()->Delete(index);
        if (target != FieldsLB) {
            if (targetIndex < 0 || targetIndex > target->Count()) targetIndex = target->Count();
            target->Items()->Insert(targetIndex, text);
        }
    }
    ApplyStructure(source, true);
    if (target != source) ApplyStructure(target, true);
}

void TqlrCrossEditorForm::ToggleSubtotal(gui::TListBox* list, int index)
{
    // The last item has no subtotal; item i's subtotal is total template i + 1.
    if (!list || index < 0 || index + 1 >= list->Count()) return;
    TqlrCustomMemoView* m =
        list == RowsLB ? FCross->RowTotalMemos(index + 1) : FCross->ColumnTotalMemos(index + 1);
    if (m) m->SetVisible(!m->Visible());
    list->Invalidate();
    ApplyStructure(list, false);
}

void TqlrCrossEditorForm::SetSortOrder(gui::TListBox* list, int index, TqlrCrossSortOrder order)
{
    // Lists other than rows and columns change nothing but are still repainted.
    if (list == RowsLB)
        FCross->SetRowSort(index, order);
    else if (list == ColumnsLB)
        FCross->SetColumnSort(index, order);
    if (list) list->Invalidate();
    Repaint();
}

void TqlrCrossEditorForm::SetCellFunction(int index, TqlrCrossFunction function)
{
    FCross->SetCellFunctions(index, function);
    CellsLB->Invalidate();
    Repaint();
}

void TqlrCrossEditorForm::Swap()
{
    // Swaps through a temporary list, then rewrites all texts.
    rtl::TStringList rows;
    rows.Assign(RowsLB->Items());
    RowsLB->Items()->Assign(ColumnsLB->Items());
    ColumnsLB->Items()->Assign(&rows);
    ApplyStructure(nullptr, true);
}

void TqlrCrossEditorForm::CheckClicked(gui::TCheckBox* box)
{
    // Ignored while Fill sets the boxes; otherwise each box sets its own flag on the cross-tab.
    if (FUpdating) return;
    const bool on = box->Checked();
    if (box == TitleCB) FCross->ShowTitle = on;
    else if (box == CornerCB) FCross->ShowCorner = on;
    else if (box == ColumnHeaderCB) FCross->ShowColumnHeader = on;
    else if (box == RowHeaderCB) FCross->ShowRowHeader = on;
    else if (box == ColumnTotalCB) FCross->ShowColumnTotal = on;
    else if (box == RowTotalCB) FCross->ShowRowTotal = on;
    else if (box == AutoSizeCB) FCross->AutoSize = on;
    else if (box == BorderCB) FCross->Border = on;
    else if (box == DownAcrossCB) FCross->DownThenAcross = on;
    else if (box == RepeatCB) FCross->RepeatHeaders = on;
    else if (box == PlainCB) FCross->PlainCells = on;
    else if (box == JoinCB) FCross->JoinEqualCells = on;
    ApplyStructure(box, false);
}

void TqlrCrossEditorForm::DimensionChanged(gui::TEdit* edit)
{
    if (FUpdating) return;
    // Text that std::stoi cannot read is ignored; leading digits count, so "3x" gives 3. Cells
    // never go below 1.
    int n = 0;
    try {
        n = std::stoi(edit->Text());
    } catch (const std::exception&) {
        return;
    }
    if (edit == RowsE) FCross->SetRowLevels(n);
    else if (edit == ColumnsE) FCross->SetColumnLevels(n);
    else if (edit == CellsE) FCross->SetCellLevels(std::max(n, 1));
    // New level counts change the cross-tab's field lists, so the list boxes are refilled before
    // applying.
    FillLists();
    ApplyStructure(edit, true);
}

void TqlrCrossEditorForm::ListMouseDown(gui::TListBox* list, int x, int y)
{
    // Remembers the list and item for the popups. On row and column lists, the zones 119–132 and
    // 184–197 match the subtotal box and the sort button drawn by DrawItem.
    const int index = list->ItemAtPos(gui::TPoint{x, y}, true);
    if (index < 0) return;
    FCurList = list;
    FCurIndex = index;
    if (list == RowsLB || list == ColumnsLB) {
        if (x >= 119 && x <= 132) {
            ToggleSubtotal(list, index);
        } else if (x >= 184 && x <= 197) {
            const int order = static_cast<int>(list == RowsLB ? FCross->RowSort(index) : FCross->ColumnSort(index));
            // The current sort order is shown checked.
            for (int i = 0; i < SortPopup->Items()->Count(); ++i) SortPopup->Items()->Items(i)->SetChecked(i == order);
            const gui::TPoint p = list->ClientToScreen(gui::TPoint{x, y});
            SortPopup->Popup(p.X, p.Y);
        }
    }
}

void TqlrCrossEditorForm::ListMouseUp(gui::TListBox* list, int x, int y)
{
    // A release that ends a drag never gets here: the drag takes it.
    if (list != CellsLB || x < 184 || x > 197) return;
    const int index = list->ItemAtPos(gui::TPoint{x, y}, true);
    // Opens only for the item already selected, so the press that selects an item does not open
    // the menu.
    if (index < 0 || index != list->ItemIndex()) return;
    FCurList = list;
    FCurIndex = index;
    const int f = static_cast<int>(FCross->CellFunctions(index));
    for (int i = 0; i < FuncPopup->Items()->Count(); ++i) FuncPopup->Items()->Items(i)->SetChecked(i == f);
    const gui::TPoint screen = list->ClientToScreen(gui::TPoint{x, y});
    FuncPopup->Popup(screen.X, screen.Y);
}

void TqlrCrossEditorForm::ListDragDrop(gui::TListBox* target, rtl::TObject* source, int x, int y)
{
    auto* from = dynamic_cast<gui::TListBox*>(source);
    // The source's selection is the dragged item. A drop below the items gives -1, which MoveItem
    // treats as an append.
    if (!from || from->ItemIndex() < 0) return;
    const int index = from->ItemIndex();
    const int at = target->ItemAtPos(gui::TPoint{x, y}, true);
    if (from == target && at == index) return;   // dropped on itself
    MoveItem(from, index, target, at);
}

void TqlrCrossEditorForm::KeyDown(uint16_t& key, gui::TShiftState shift)
{
    // F1 is consumed and opens help instead of reaching the form.
    if (key == gui::VK_F1) {
        key = 0;
        GetResources().Help(this);
        return;
    }
    gui::TForm::KeyDown(key, shift);
}

void TqlrCrossEditorForm::DrawDataSetItem(int index, const gui::TRect& r, gui::TOwnerDrawState state)
{
    gui::TCanvas* c = DatasetCB->GetCanvas();
    if (!c || index < 0 || index >= DatasetCB->Items()->Count()) return;
    const bool selected = state.Contains(gui::TOwnerDrawStateItem::odSelected);
    const gui::TColor back = selected ? gui::clHighlight : gui::clWindow;
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    c->Brush()->SetColor(back);
    c->FillRect(r);
    // The image changes the brush, so it is reset before the text.
    DrawDesignerImage(c, r.Left, r.Top, kDataSetImage);
    c->Brush()->SetColor(back);
    c->Font()->SetColor(selected ? gui::clHighlightText : gui::clWindowText);
    c->TextOut(r.Left + 20, r.Top + 1, (*DatasetCB->Items())[index]);
}

void TqlrCrossEditorForm::DrawItem(gui::TListBox* list, int index, const gui::TRect& r, gui::TOwnerDrawState state)
{
    // Draws a structure row: the name at 2 and, on row and column lists, the subtotal box with a
    // tick when its total template is visible. It then draws the sort or function name at 200 and
    // a small button with a down arrow at 185–197. Field rows show an image and a name only.
    gui::TCanvas* c = list->GetCanvas();
    if (!c || index < 0 || index >= list->Count()) return;
    const bool selected = state.Contains(gui::TOwnerDrawStateItem::odSelected);
    // Every text of the row is drawn on the row's own background.
    const gui::TColor back = selected ? gui::clHighlight : gui::clWindow;
    c->Brush()->SetStyle(gui::TBrushStyle::bsSolid);
    c->Brush()->SetColor(back);
    c->Font()->SetColor(selected ? gui::clHighlightText : gui::clWindowText);
    c->FillRect(r);
    const std::string text = (*list->Items())[index];
    if (list == FieldsLB) {
        DrawDesignerImage(c, r.Left, r.Top, kFieldImage);
        c->Brush()->SetColor(back);
        c->TextOut(r.Left + 20, r.Top + 1, text);
        return;
    }
    c->TextOut(r.Left + 2, r.Top + 1, text);
    std::string right;
    if (list == CellsLB) {
        right = kFuncNames[static_cast<int>(FCross->CellFunctions(index))];
    } else {
        right = kSortNames[static_cast<int>(list == RowsLB ? FCross->RowSort(index) : FCross->ColumnSort(index))];
        // Only items that are not last get a subtotal box, matching ToggleSubtotal.
        if (index + 1 < list->Count()) {
            c->TextOut(r.Left + 135, r.Top + 1, ResOr("crSubtotal", "Subtotal"));
            c->Brush()->SetColor(gui::clWindow);
            c->Pen()->SetColor(gui::clBlack);
            c->Rectangle(r.Left + 120, r.Top + 3, r.Left + 132, r.Top + 15);
            TqlrCustomMemoView* m =
                list == RowsLB ? FCross->RowTotalMemos(index + 1) : FCross->ColumnTotalMemos(index + 1);
            if (m && m->Visible()) {
                c->MoveTo(r.Left + 122, r.Top + 9);
                c->LineTo(r.Left + 125, r.Top + 12);
                c->LineTo(r.Left + 130, r.Top + 5);
            }
        }
    }
    // Restores the row background after the white box.
    c->Brush()->SetColor(back);
    c->TextOut(r.Left + 200, r.Top + 1, right);
    c->Brush()->SetColor(gui::clBtnFace);
    c->Pen()->SetColor(gui::clGray);
    c->Rectangle(r.Left + 185, r.Top + 3, r.Left + 197, r.Top + 15);
    // Three shrinking strokes form the button's arrow.
    c->MoveTo(r.Left + 188, r.Top + 7);
    c->LineTo(r.Left + 194, r.Top + 7);
    c->MoveTo(r.Left + 189, r.Top + 8);
    c->LineTo(r.Left + 193, r.Top + 8);
    c->MoveTo(r.Left + 190, r.Top + 9);
    c->LineTo(r.Left + 192, r.Top + 9);
}

} // namespace qlr
