// The data-aware grid's finer rules: the grid's own DefaultDrawing and its
// focus rectangles, the read-only cell colour, the fields that get no
// editor, Boolean texts in wide-string fields, the owner's OnKeyPress
// before a Boolean key, Tab appending at the end, the editor shown on
// entering a column, title tracking ended by scrolling and cancel mode,
// cell hints of memo and Boolean fields, and an embedded control that
// outlives its grid.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GridOnForm.h"
#include "dbgrids/UxDBSortGrid.h"
#include "platform/db/DataSet.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/Themes.h"
#include "platform/rtl/Strings.h"

namespace ux_dbgrid_details_test {

using namespace dbgrids;
using namespace gui;
using namespace dbgrids_test;
using O = TDBGridOption;
using FT = db::TFieldType;

namespace {

class TDetailGrid : public TUxDBSortGrid {
public:
    using TUxDBSortGrid::TUxDBSortGrid;
    using TUxDBSortGrid::CanEditShow;
};

struct DetailFixture : GridOnForm<TDetailGrid> {
    void SetUp() override
    {
        Data->AddFieldDef("CatNo", FT::ftInteger);
        Data->AddFieldDef("Name", FT::ftString, 20);
        Data->AddFieldDef("Notes", FT::ftMemo);
        Data->AddFieldDef("Done", FT::ftBoolean);
        for (int i = 1; i <= 8; ++i)
            Data->AppendRecord({int64_t(i), std::string("row") + std::to_string(i),
                                std::string("a memo text much too long for its narrow column"), int64_t(i % 2)});
        LinkGrid(460, 300);
        Grid->SetUseXPThemes(false);
    }
    TColor Pixel(int x, int y) { return Grid->GetImage()->Canvas()->Pixels(x, y); }
    // Dark pixels (text, glyphs) inside r.
    int DarkPixels(const TRect& r)
    {
        auto img = Grid->GetImage();
        int n = 0;
        for (int y = r.Top + 2; y < r.Bottom - 2; ++y)
            for (int x = r.Left + 2; x < r.Right - 2; ++x) {
                const TColor c = img->Canvas()->Pixels(x, y);
                if ((c & 0xFF) < 100 && ((c >> 8) & 0xFF) < 100 && ((c >> 16) & 0xFF) < 100) ++n;
            }
        return n;
    }
};

} // namespace

// DefaultDrawing on: the grid draws the cell's text.  Off: it only sets the
// brush (here the alternate row colour) for the owner's OnDrawColumnCell.
TEST_F(DetailFixture, DefaultDrawingOffLeavesTheCellToTheOwner)
{
    EXPECT_TRUE(Grid->DefaultDrawing());
    Grid->SetAlternateRowColor(0xE1E1E1);
    Form->Show();
    const TRect name = Grid->CellRect(2, 2);
    EXPECT_GT(DarkPixels(name), 0);
    std::vector<TColor> brushes;
    Grid->OnDrawColumnCell = [&](rtl::TObject*, const TRect& r, int, TColumn* column, TGridDrawState) {
        if (column->FieldName() != "Name") return;
        brushes.push_back(Grid->Canvas()->Brush()->Color());
        Grid->Canvas()->FillRect(r);
    };
    Grid->SetDefaultDrawing(false);
    EXPECT_EQ(DarkPixels(name), 0);
    EXPECT_EQ(Pixel((name.Left + name.Right) / 2, (name.Top + name.Bottom) / 2), 0xE1E1E1u);
    ASSERT_GE(brushes.size(), 2u);
    EXPECT_NE(std::find(brushes.begin(), brushes.end(), TColor(0xE1E1E1)), brushes.end());
}

// The focused cell of the form's active grid gets a focus rectangle (every
// other border pixel inverted); with dgRowSelect the whole current row does.
TEST_F(DetailFixture, FocusRectangleAroundTheCellOrTheRow)
{
    Grid->SetOptions(Grid->Options() + TDBGridOptions{O::dgAlwaysShowSelection});
    Form->Show();
    Grid->SetFocus();
    ASSERT_TRUE(Grid->Focused());
    ASSERT_EQ(Form->ActiveControl(), Grid);
    Grid->SetSelectedIndex(1);
    Data->SetRecNo(3);
    const TRect cell = Grid->CellRect(Grid->Col(), Grid->Row());
    // A pixel of the top edge that the rectangle inverts.
    const int x = cell.Left + ((cell.Left + cell.Top) % 2 == 0 ? 4 : 5);
    const TColor focused = Pixel(x, cell.Top);
    // The owner draws the cell: the same highlight, no rectangle.
    Grid->SetDefaultDrawing(false);
    Grid->OnDrawColumnCell = [&](rtl::TObject*, const TRect& r, int, TColumn*, TGridDrawState) {
        Grid->Canvas()->FillRect(r);
    };
    const TColor highlight = Pixel(x, cell.Top);
    EXPECT_EQ(highlight, ColorToRGB(clHighlight));
    EXPECT_NE(focused, highlight);
    Grid->OnDrawColumnCell = nullptr;
    Grid->SetDefaultDrawing(true);
    // Not the form's active control: highlighted without the rectangle.
    Form->SetActiveControl(nullptr);
    Form->SetFocus();
    ASSERT_FALSE(Grid->Focused());
    EXPECT_EQ(Pixel(x, cell.Top), highlight);

    // With dgRowSelect the rectangle runs along the whole current row.
    Grid->SetOptions(Grid->Options() + TDBGridOptions{O::dgRowSelect});
    const TRect last = Grid->CellRect(Grid->ColCount() - 1, Grid->Row());
    const int lx = last.Right - 1 - ((last.Right - 1 + last.Top) % 2 == 0 ? 0 : 1);
    const TColor rowPlain = Pixel(lx, last.Top);
    Grid->SetFocus();
    ASSERT_TRUE(Grid->Focused());
    EXPECT_NE(Pixel(lx, last.Top), rowPlain);
}

// A cell that cannot be edited takes ReadOnlyCellColor: a read-only field,
// a data set that cannot be modified, or a cell refused by OnCanEditCell.
// A read-only grid alone does not, and a lookup cell whose key field can
// be written keeps its background.
TEST_F(DetailFixture, ReadOnlyCellColourFollowsTheField)
{
    auto codes = std::make_unique<db::TMemDataSet>();
    codes->AddFieldDef("Code", FT::ftInteger);
    codes->AddFieldDef("Text", FT::ftString, 10);
    for (int i = 1; i <= 8; ++i) codes->AppendRecord({int64_t(i), std::string("code") + std::to_string(i)});
    codes->Open();
    Data->Close();
    Data->AddLookupField("CodeText", FT::ftString, 10, "CatNo", codes.get(), "Code", "Text");
    Data->Open();
    Grid->SetReadOnlyCellColor(clYellow);
    Form->Show();
    auto colourOf = [&](const char* field) {
        int col = -1;
        for (int i = 0; i < Grid->Columns()->Count(); ++i)
            if (Grid->Columns()->Items(i)->FieldName() == field) col = i;
        const TRect r = Grid->CellRect(Grid->DataToRawColumn(col), 3);
        return Pixel(r.Right - 3, r.Bottom - 3);
    };
    const TColor yellow = ColorToRGB(clYellow), window = ColorToRGB(Grid->Color());
    EXPECT_EQ(colourOf("Name"), window);
    EXPECT_EQ(colourOf("CodeText"), window);
    Grid->SetReadOnly(true);
    EXPECT_EQ(colourOf("Name"), window);
    Grid->SetReadOnly(false);
    F("Name")->SetReadOnly(true);
    Grid->Invalidate();
    EXPECT_EQ(colourOf("Name"), yellow);
    EXPECT_EQ(colourOf("CatNo"), window);
    F("Name")->SetReadOnly(false);
    Grid->OnCanEditCell = [](TUxDBGrid*, db::TField* f, bool& allow) { allow = f->FieldName() != "CatNo"; };
    Grid->Invalidate();
    EXPECT_EQ(colourOf("CatNo"), yellow);
    EXPECT_EQ(colourOf("Name"), window);
    Grid->OnCanEditCell = nullptr;
    F("CatNo")->SetReadOnly(true);  // the lookup's key field
    Grid->Invalidate();
    EXPECT_EQ(colourOf("CodeText"), yellow);
    F("CatNo")->SetReadOnly(false);
    Data->SetReadOnly(true);
    Grid->Invalidate();
    EXPECT_EQ(colourOf("Name"), yellow);
    EXPECT_EQ(colourOf("CodeText"), yellow);
    Data->Close();
}

// Binary, memo, counter and structured fields get no editor at all; the
// others get the in-place editor.
TEST(UxDBGridEditors, FieldTypesWithoutAnEditor)
{
    struct Case {
        FT type;
        bool editor;
    } cases[] = {{FT::ftString, true},      {FT::ftInteger, true},     {FT::ftFloat, true},
                 {FT::ftDateTime, true},    {FT::ftWideString, true},  {FT::ftUnknown, false},
                 {FT::ftBytes, false},      {FT::ftVarBytes, false},   {FT::ftAutoInc, false},
                 {FT::ftBlob, false},       {FT::ftMemo, false},       {FT::ftGraphic, false},
                 {FT::ftFmtMemo, false},    {FT::ftParadoxOle, false}, {FT::ftDBaseOle, false},
                 {FT::ftTypedBinary, false}, {FT::ftCursor, false},    {FT::ftADT, false},
                 {FT::ftReference, false},  {FT::ftDataSet, false},    {FT::ftOraBlob, false},
                 {FT::ftOraClob, false},    {FT::ftWideMemo, false}};
    TForm form(nullptr);
    auto* data = new db::TMemDataSet(&form);
    for (size_t i = 0; i < std::size(cases); ++i) data->AddFieldDef("F" + std::to_string(i), cases[i].type, 10);
    data->AppendRecord(std::vector<db::TFieldValue>(std::size(cases)));
    data->Open();
    auto* source = new db::TDataSource(&form);
    source->SetDataSet(data);
    auto* grid = new TDetailGrid(&form);
    grid->SetParent(&form);
    grid->SetDataSource(source);
    for (size_t i = 0; i < std::size(cases); ++i) {
        grid->SetSelectedIndex(static_cast<int>(i));
        ASSERT_EQ(grid->SelectedField(), data->Fields(static_cast<int>(i)));
        EXPECT_EQ(grid->CanEditShow(), cases[i].editor) << "field type " << static_cast<int>(cases[i].type);
    }
}

// Wide-string fields keep a Boolean as the owner's texts, like strings.
TEST_F(DetailFixture, WideStringBooleansUseTheOwnersTexts)
{
    Data->Close();
    auto* data = new db::TMemDataSet(Form.get());
    data->AddFieldDef("YN", FT::ftWideString, 1);
    data->AppendRecord({std::string("y")});
    data->AppendRecord({db::TFieldValue{}});
    data->Open();
    Source->SetDataSet(data);
    Grid->OnCheckIfBooleanField = [](TUxDBGrid*, db::TField*, std::string& t, std::string& f) {
        t = "Y";
        f = "N";
        return true;
    };
    Grid->SetSelectedIndex(0);
    char16_t blank = u' ';
    Grid->KeyPress(blank);
    EXPECT_EQ(data->FieldByName("YN")->AsString(), "N");
    data->Post();
    data->Next();
    char16_t plus = u'+';
    Grid->KeyPress(plus);
    EXPECT_EQ(data->FieldByName("YN")->AsString(), "Y");
    data->Post();
}

// The owner's OnKeyPress sees a Boolean cell's key first and may consume it.
TEST_F(DetailFixture, OnKeyPressComesBeforeABooleanKey)
{
    Grid->SetSelectedIndex(3);
    const bool before = F("Done")->AsBoolean();
    std::vector<char16_t> seen;
    Grid->OnKeyPress = [&](rtl::TObject*, char16_t& key) {
        seen.push_back(key);
        if (key == u'1') key = 0;
    };
    char16_t one = u'1';
    Grid->KeyPress(one);
    EXPECT_EQ(F("Done")->AsBoolean(), before);
    char16_t blank = u' ';
    Grid->KeyPress(blank);
    EXPECT_NE(F("Done")->AsBoolean(), before);
    EXPECT_EQ(seen, (std::vector<char16_t>{u'1', u' '}));
    Data->Cancel();
}

// Tab past the last column of the last record appends a record as Down
// does, and only where Down would.
TEST_F(DetailFixture, TabAtTheEndAppendsLikeDown)
{
    Data->Last();
    Grid->SetSelectedIndex(Grid->Columns()->Count() - 1);
    Grid->SetReadOnly(true);
    uint16_t tab = VK_TAB;
    Grid->KeyDown(tab, {});
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(Data->RecordCount(), 8);
    Grid->SetReadOnly(false);
    Grid->SetSelectedIndex(Grid->Columns()->Count() - 1);
    tab = VK_TAB;
    Grid->KeyDown(tab, {});
    EXPECT_EQ(Data->State(), db::TDataSetState::dsInsert);
    EXPECT_EQ(Grid->SelectedIndex(), 0);
    Data->Cancel();
}

// With dgAlwaysShowEditor, entering another column shows the editor there.
TEST_F(DetailFixture, EnteringAColumnShowsTheEditorWhenAlwaysShown)
{
    Form->Show();
    Grid->SetFocus();
    Grid->SetSelectedIndex(0);
    sim::KeyPress(VK_RIGHT, {}, Grid);
    EXPECT_FALSE(Grid->EditorMode());
    Grid->SetOptions(Grid->Options() + TDBGridOptions{O::dgAlwaysShowEditor});
    sim::KeyPress(VK_LEFT, {}, Grid);
    EXPECT_EQ(Grid->SelectedIndex(), 0);
    EXPECT_TRUE(Grid->EditorMode());
    ASSERT_TRUE(Grid->InplaceEditor());
    EXPECT_TRUE(Grid->InplaceEditor()->Visible());
    // A press on another record in the same column keeps an editor up.
    const TRect below = Grid->CellRect(Grid->Col(), Grid->Row() + 2);
    Grid->HideEditor();
    sim::Click(Grid, (below.Left + below.Right) / 2, (below.Top + below.Bottom) / 2);
    EXPECT_EQ(Data->RecNo(), 3);
    EXPECT_EQ(Grid->SelectedIndex(), 0);
    ASSERT_TRUE(Grid->InplaceEditor());
    EXPECT_TRUE(Grid->InplaceEditor()->Visible());
}

// A pressed title button is let go when the grid scrolls sideways or gets
// a cancel-mode message; its release then sorts nothing.
TEST_F(DetailFixture, ScrollingOrCancelModeEndsTitleTracking)
{
    Form->Show();
    Grid->SetTitleButtons(true);
    Grid->SetSortWith(TSortWith::swFields);
    for (int i = 0; i < Grid->Columns()->Count(); ++i) Grid->Columns()->Items(i)->SetWidth(200);
    const TRect title = Grid->CellRect(1, 0);
    const TPoint mid{(title.Left + title.Right) / 2, (title.Top + title.Bottom) / 2};
    Grid->MouseDown(TMouseButton::mbLeft, {}, mid.X, mid.Y);
    ASSERT_TRUE(Grid->TitlePressed());
    Grid->SetLeftCol(Grid->LeftCol() + 1);
    EXPECT_FALSE(Grid->TitlePressed());
    Grid->MouseUp(TMouseButton::mbLeft, {}, mid.X, mid.Y);
    EXPECT_TRUE(Grid->SortedFields().empty());

    Grid->SetLeftCol(1);
    Grid->MouseDown(TMouseButton::mbLeft, {}, mid.X, mid.Y);
    ASSERT_TRUE(Grid->TitlePressed());
    Grid->Perform(WM_CANCELMODE);
    EXPECT_FALSE(Grid->TitlePressed());
    Grid->MouseUp(TMouseButton::mbLeft, {}, mid.X, mid.Y);
    EXPECT_TRUE(Grid->SortedFields().empty());
}

// Cell hints: a memo shows its text, a Boolean cell none; with WordWrap a
// text that wraps within a tall row fits and needs no hint.
TEST_F(DetailFixture, CellHintsOfMemoBooleanAndWrappedText)
{
    Grid->SetShowCellHint(true);
    Grid->SetAutoSizeRows(false);
    Form->Show();
    Grid->Columns()->Items(2)->SetWidth(60);
    Grid->Columns()->Items(3)->SetWidth(4);
    auto hint = [&](int col, int row) { return CellHint(col, row).HintStr; };
    const std::string memo = "a memo text much too long for its narrow column";
    EXPECT_EQ(hint(3, 1), memo);
    EXPECT_EQ(hint(4, 1), "");  // a Boolean cell: a glyph, no text
    // Wrapped into a row tall enough for every line, the memo fits.
    Grid->Columns()->Items(2)->SetWidth(200);
    Grid->SetRowsHeight(120);
    EXPECT_EQ(hint(3, 1), memo);
    Grid->SetWordWrap(true);
    EXPECT_EQ(hint(3, 1), "");
}

// A memo far longer than a hint shows: the hint is cut (lines and
// characters) before it is measured, and its hide time-out follows what is
// shown instead of overflowing with the whole text's length.
TEST_F(DetailFixture, CellHintOfAHugeMemoIsCut)
{
    Grid->SetShowCellHint(true);
    Form->Show();
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"one line of 9M characters", std::string(9'000'000, 'x')},
        {"200,000 short lines", [] {
             std::string t;
             for (int i = 0; i < 200'000; ++i) t += "line\n";
             return t;
         }()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Data->First();
        Data->Edit();
        F("Notes")->SetAsString(c.text);
        Data->Post();
        const THintInfo hi = CellHint(3, 1);
        EXPECT_LE(rtl::UTF8Length(hi.HintStr), kMaxHintChars + 1);
        EXPECT_LE(std::count(hi.HintStr.begin(), hi.HintStr.end(), '\n'), kMaxHintLines - 1);
        EXPECT_EQ(hi.HintStr.substr(hi.HintStr.size() - 3), "\xE2\x80\xA6");
        EXPECT_EQ(c.text.compare(0, 64, hi.HintStr, 0, 64), 0);
        EXPECT_EQ(hi.HideTimeout, 250 * rtl::UTF8Length(hi.HintStr));
    }
}

// A grid freed while its embedded control is shown hands the control its
// own window procedure back: the control keeps working.
TEST_F(DetailFixture, EmbeddedControlOutlivesItsGrid)
{
    auto [edit, item] = EmbedNameEdit();
    Form->Show();
    Grid->SetSelectedIndex(1);
    EXPECT_FALSE(Grid->CanEditShow());
    ASSERT_EQ(Grid->CurrentControl(), edit);
    delete Grid;
    Grid = nullptr;
    EXPECT_FALSE(edit->Visible());
    edit->SetVisible(true);
    edit->SetText("after");
    edit->Perform(WM_KEYDOWN, VK_UP);
    edit->Perform(WM_CHAR, u'x');
    EXPECT_EQ(edit->Text().substr(0, 5), "after");
}

// An embedded control over Name, then the selected column changed from
// code or the columns reordered under it: the control closes rather than
// stand over another field; what was typed stays in the record until
// Escape in the grid cancels it, and no other field changes.
TEST_F(DetailFixture, EmbeddedControlClosesWhenItsColumnIsLeftFromCode)
{
    auto [edit, item] = EmbedNameEdit();
    Form->Show();
    const std::pair<const char*, std::function<void()>> changes[] = {
        {"selected column changed", [&] { Grid->SetSelectedIndex(2); }},
        {"columns reordered", [&] { Grid->Columns()->Items(1)->SetIndex(0); }},
    };
    for (const auto& [name, change] : changes) {
        SCOPED_TRACE(name);
        Grid->SetSelectedIndex(1);
        Data->SetRecNo(2);
        Grid->CanEditShow();
        ASSERT_EQ(Grid->CurrentControl(), edit);
        Data->Edit();
        F("Name")->SetAsString("typed");
        change();
        EXPECT_NE(Grid->SelectedField(), F("Name"));
        EXPECT_EQ(Grid->CurrentControl(), nullptr);
        EXPECT_FALSE(edit->Visible());
        EXPECT_EQ(F("Name")->AsString(), "typed");
        sim::KeyPress(VK_ESCAPE, {}, Grid);
        EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
        EXPECT_EQ(F("Name")->AsString(), "row2");
        EXPECT_EQ(F("CatNo")->AsInteger(), 2);
    }
}

// Switching MultiColSort off while sorted re-sorts by the first field.
TEST_F(DetailFixture, MultiColSortOffSortsAgainByTheFirstField)
{
    Grid->SetSortWith(TSortWith::swFields);
    int sorts = 0;
    Grid->OnAfterSort = [&](rtl::TObject*) { ++sorts; };
    Grid->Sort({{"Name", false}});
    ASSERT_EQ(sorts, 1);
    Grid->SetMultiColSort(false);
    EXPECT_EQ(sorts, 2);
    EXPECT_EQ(Data->IndexFieldNames(), "[Name] DESC");
}

// A read-only column's editor shows the text but takes no typing; a wheel
// turn over the editor drops the record's pending edit.
TEST_F(DetailFixture, ReadOnlyColumnEditorAndTheWheel)
{
    Form->Show();
    Grid->SetFocus();
    Grid->Columns()->Items(1)->SetReadOnly(true);
    Grid->SetSelectedIndex(1);
    Grid->ShowEditor();
    TInplaceEdit* editor = Grid->InplaceEditor();
    ASSERT_TRUE(editor && editor->Visible());
    sim::TypeText("zz", editor);
    sim::KeyPress(VK_DELETE, {}, editor);
    EXPECT_EQ(editor->EditText(), "row1");
    EXPECT_EQ(F("Name")->AsString(), "row1");
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);

    Grid->Columns()->Items(1)->SetReadOnly(false);
    editor->SelectAll();
    sim::TypeText("q", editor);
    EXPECT_EQ(Data->State(), db::TDataSetState::dsEdit);
    EXPECT_EQ(F("Name")->AsString(), "q");
    editor->DoMouseWheelDown({}, {0, 0});
    EXPECT_EQ(Data->State(), db::TDataSetState::dsBrowse);
    EXPECT_EQ(F("Name")->AsString(), "row1");
}

// With themes, a title that sorts on a click (AutoSort or OnTitleBtnClick)
// looks pressed while the button is held, also without title buttons.
TEST_F(DetailFixture, ThemedTitleLooksPressedWhileHeld)
{
    ResetThemeService();
    Grid->SetUseXPThemes(true);
    Form->Show();
    ASSERT_TRUE(Grid->ThemesInUse());
    const TRect title = Grid->CellRect(2, 0);
    auto pixels = [&] {
        auto img = Grid->GetImage();
        std::vector<TColor> px;
        for (int y = title.Top + 1; y < title.Bottom - 1; ++y)
            for (int x = title.Left + 1; x < title.Right - 1; ++x) px.push_back(img->Canvas()->Pixels(x, y));
        return px;
    };
    const auto released = pixels();
    Grid->MouseDown(TMouseButton::mbLeft, {}, title.Left + 5, title.Top + 3);
    EXPECT_NE(pixels(), released);
    Grid->MouseUp(TMouseButton::mbLeft, {}, title.Left + 5, title.Top + 3);
    EXPECT_EQ(pixels(), released);
    // A click that sorts nothing gets no pressed look.
    Grid->SetAutoSort(false);
    Grid->MouseDown(TMouseButton::mbLeft, {}, title.Left + 5, title.Top + 3);
    EXPECT_EQ(pixels(), released);
    Grid->MouseUp(TMouseButton::mbLeft, {}, title.Left + 5, title.Top + 3);
    ResetThemeService();
}

// Setting a visible data row moves the data set there; any other row
// beeps and changes nothing.
TEST_F(DetailFixture, SettingTheRowMovesTheDataSetOrBeeps)
{
    Form->Show();
    int beeps = 0;
    SetMessageBeepHandler([&](uint32_t) { ++beeps; });
    Data->First();
    Grid->SetRow(Grid->Row() + 3);
    EXPECT_EQ(Data->RecNo(), 4);
    Grid->SetRow(Grid->TopRow() + Grid->VisibleRowCount());
    Grid->SetRow(0);  // the title row
    EXPECT_EQ(Data->RecNo(), 4);
    EXPECT_EQ(beeps, 2);
    Grid->SetBeepOnError(false);
    Grid->SetRow(0);
    EXPECT_EQ(beeps, 2);
    SetMessageBeepHandler(nullptr);
}

// The square where the two scroll bars meet is filled in the grid's colour.
TEST_F(DetailFixture, ScrollBarCornerInTheGridColour)
{
    Grid->SetColor(0xCCEEFF);
    Grid->SetBounds(0, 0, 200, 100);
    Form->Show();
    ASSERT_TRUE(Grid->ScrollBarVisible(SB_VERT));
    ASSERT_TRUE(Grid->ScrollBarVisible(SB_HORZ));
    EXPECT_EQ(Pixel(Grid->ClientWidth() + 2, Grid->ClientHeight() + 2), 0xCCEEFFu);
}

// A column's own font colours its data cells, its title's font its title;
// the other columns keep the grid's fonts.
TEST_F(DetailFixture, ColumnAndTitleFonts)
{
    Form->Show();
    auto count = [&](const TRect& r, TColor colour) {
        auto img = Grid->GetImage();
        int n = 0;
        for (int y = r.Top; y < r.Bottom; ++y)
            for (int x = r.Left; x < r.Right; ++x)
                if (img->Canvas()->Pixels(x, y) == colour) ++n;
        return n;
    };
    const TRect name = Grid->CellRect(2, 2), catNo = Grid->CellRect(1, 2), title = Grid->CellRect(2, 0);
    TFont red;
    red.Assign(Grid->Font());
    red.SetColor(clRed);
    Grid->Columns()->Items(1)->SetFont(&red);
    TFont blue;
    blue.Assign(Grid->TitleFont());
    blue.SetColor(clBlue);
    Grid->Columns()->Items(1)->Title()->SetFont(&blue);
    EXPECT_GT(count(name, ColorToRGB(clRed)), 0);
    EXPECT_EQ(count(catNo, ColorToRGB(clRed)), 0);
    EXPECT_GT(count(title, ColorToRGB(clBlue)), 0);
    EXPECT_EQ(count(name, ColorToRGB(clBlue)), 0);
    // The editor of the cell takes the column's font.
    Grid->SetSelectedIndex(1);
    Grid->ShowEditor();
    ASSERT_TRUE(Grid->InplaceEditor());
    EXPECT_EQ(Grid->InplaceEditor()->Font()->Color(), clRed);
    EXPECT_EQ(Grid->Columns()->Items(0)->Font(), Grid->Font());
    EXPECT_EQ(Grid->Columns()->Items(0)->Title()->Font(), Grid->TitleFont());
}

// OnDrawDataCell serves grids on default columns and grids drawn by their
// owner; customized columns drawn by the grid do without it.
TEST_F(DetailFixture, DrawDataCellForDefaultColumnsOrOwnerDrawing)
{
    Form->Show();
    std::vector<std::string> fields;
    Grid->OnDrawDataCell = [&](rtl::TObject*, const TRect&, db::TField* f, TGridDrawState) {
        fields.push_back(f ? f->FieldName() : "");
    };
    ASSERT_EQ(Grid->Columns()->State(), TDBGridColumnsState::csDefault);
    Grid->GetImage();
    EXPECT_NE(std::find(fields.begin(), fields.end(), "Name"), fields.end());
    Grid->Columns()->SetState(TDBGridColumnsState::csCustomized);
    fields.clear();
    Grid->GetImage();
    EXPECT_TRUE(fields.empty());
    Grid->SetDefaultDrawing(false);
    Grid->GetImage();
    EXPECT_NE(std::find(fields.begin(), fields.end(), "CatNo"), fields.end());
}

// With dgRowSelect the view keeps its left column while records scroll.
TEST_F(DetailFixture, RowSelectScrollingKeepsTheLeftColumn)
{
    Grid->SetOptions(Grid->Options() + TDBGridOptions{O::dgRowSelect});
    Grid->SetBounds(0, 0, 200, 90);
    for (int i = 0; i < Grid->Columns()->Count(); ++i) Grid->Columns()->Items(i)->SetWidth(120);
    Form->Show();
    Data->First();
    Grid->SetLeftCol(3);
    ASSERT_EQ(Grid->LeftCol(), 3);
    Data->MoveBy(6);
    EXPECT_EQ(Grid->LeftCol(), 3);
    Data->First();
    EXPECT_EQ(Grid->LeftCol(), 3);
}

// The hint belongs to the cell under the mouse; with title hints only, a
// data row's hint area starts below the title row, and the text stays the
// control's own hint.
TEST_F(DetailFixture, HintAreaOfTitlesAndDataRows)
{
    Grid->SetShowTitleHint(true);
    Grid->SetHint("grid");
    Form->Show();
    auto hint = [&](int col, int row) {
        THintInfo hi;
        hi.HintStr = "grid";
        hi.CursorRect = Grid->ClientRect();
        return CellHint(col, row, hi);
    };
    const THintInfo title = hint(2, 0);
    EXPECT_EQ(title.HintStr, "Name");
    EXPECT_EQ(title.CursorRect, Grid->CellRect(2, 0));
    const THintInfo data = hint(2, 3);
    EXPECT_EQ(data.HintStr, "grid");
    EXPECT_EQ(data.CursorRect.Left, Grid->CellRect(0, 0).Left);
    EXPECT_EQ(data.CursorRect.Top, Grid->CellRect(0, 0).Bottom);
    EXPECT_EQ(data.CursorRect.Bottom, Grid->ClientRect().Bottom);
}

} // namespace ux_dbgrid_details_test
