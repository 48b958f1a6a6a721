// The cross-tab in the designer: the design view's sample matrix and
// dragging, and the editor's structure lists, styles and menus.

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fstream>
#include <map>
#include <cstdlib>
#include <random>

#include "platform/gui/Dialogs.h"
#include "platform/gui/Graphics.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/PngImage.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "tests/common/TestEnv.h"
#include "tests/common/TestPaths.h"
#include "report/qlrDMPClass.h"
#include "report/qlrRes.h"
#include "report/qlrUtils.h"
#include "report/qlrVariables.h"
#include "reportout/qlrCross.h"
#include "reportout/qlrCrossEditor.h"
// The engine fixture reads golden files from here; these tests use none.
#define TEST_DATA_DIR ""
#include "tests/report/EngineFixture.h"
#undef TEST_DATA_DIR
#include "CrossRigs.h"

namespace cross_editor_test {

using namespace qlr;
using namespace crosstest;
using rtl::Variant;

// ------------------------------------------------------------- design view

TEST(CrossDesign, SampleMatrixCaptionsAndTemplatesDrawn)
{
    // Made with no owner or band; DrawCross runs here with a null canvas, and it still builds both
    // headers and returns the sample's size, which must be positive both ways.
    TqlrCrossView v(nullptr);
    v.SetName("Cross1");
    v.SetBounds(10, 10, 100, 100);
    // Memo sizes are measured through the rig's FakeMeasure hook rather than left to the view.
    v.OnMeasureMemo = FakeMeasure;
    const TqlrCrossSize s = v.DrawCross(nullptr, 1, 1, 30, 30);
    EXPECT_GT(s.X, 0);
    EXPECT_GT(s.Y, 0);
    std::vector<std::string> rows, cols;
    // Terminal items are the header's leaves. With totals on, each header holds the sample caption
    // and then "Grand Total", so there are two leaves on each side.
    for (TqlrCrossHeader* n : v.RowHeader()->TerminalItems()) rows.push_back(rtl::VarToStr(n->FValue));
    for (TqlrCrossHeader* n : v.ColumnHeader()->TerminalItems()) cols.push_back(rtl::VarToStr(n->FValue));
    EXPECT_EQ(rows, (std::vector<std::string>{"[Row]", "Grand Total"}));
    EXPECT_EQ(cols, (std::vector<std::string>{"[Column]", "Grand Total"}));
    // The sample matrix holds no data, so the value at row 0, column 0, cell 0 reads back as 0.
    EXPECT_EQ(v.GetValue(0, 0, 0).AsInteger(), 0);
    // Four cells, two row and three column captions (title included), the corner and a row caption.
    EXPECT_EQ(v.ContainerObjects().size(), 4u + 2u + 3u + 2u);
    // The cells of one column share their right edge.
    bool shared = false;
    // A grid line with three or more objects shows that the cells of one column were put on a
    // single right edge rather than on one line each.
    for (int i = 0; i < v.GridX().Count(); ++i) shared |= v.GridX().Items(i).Objects.size() >= 3;
    EXPECT_TRUE(shared);

    // Both totals are switched off and the view is laid out again, so the row header drops from
    // two leaves ("[Row]" and "Grand Total") to one.
    v.ShowRowTotal = v.ShowColumnTotal = false;
    v.DrawCross(nullptr, 1, 1, 30, 30);
    EXPECT_EQ(v.RowHeader()->TerminalItems().size(), 1u);

    // A white background makes every non-white pixel in the sampled area count as ink drawn by the
    // view.
    gui::TBitmap bmp(400, 200);
    bmp.Canvas()->Brush()->SetColor(gui::clWhite);
    bmp.Canvas()->FillRect(gui::TRect(0, 0, 400, 200));
    // The totals are switched back on so that the painted sample is the full one from the first
    // layout.
    v.ShowRowTotal = v.ShowColumnTotal = true;
    v.Draw(bmp.Canvas(), 1, 1, 0, 0);
    int ink = 0;
    // The area scanned runs over rows 30 to 119 and columns 30 to 199, which is 90 × 170 = 15300
    // pixels; more than 200 of them must be ink.
    for (int y = 30; y < 120; ++y)
        for (int x = 30; x < 200; ++x) ink += bmp.Canvas()->Pixels(x, y) != gui::clWhite;
    EXPECT_GT(ink, 200);
    // A picture is written only when CROSS_TEST_PICTURES names a folder, so a normal run writes
    // nothing.
    if (const char* dir = std::getenv("CROSS_TEST_PICTURES")) {
        gui::TPngImage png;
        png.Assign(&bmp);
        rtl::TFileStream f(std::string(dir) + "/cross_design.png", rtl::fmCreate);
        png.SaveToStream(f);
    }
}

// Painted into a bitmap: the view grows to the sample plus 20 units a side,
// each template shows its look where it lies, and a template with a
// before-print script carries the red mark at its top-left corner.
TEST(CrossDesign, TemplatesPaintedWhereTheyLieWithTheScriptMark)
{
    TqlrCrossView v(nullptr);
    v.SetName("Cross1");
    v.SetBounds(10, 10, 100, 100);
    v.OnMeasureMemo = FakeMeasure;
    // The cell and row templates get colours unlike the view's white, so each one can be found by
    // its pixels.
    v.CellMemos(0)->SetColor(gui::clYellow);
    v.RowMemos(0)->SetColor(gui::clAqua);
    // Only the row template gets a before-print script name, so only it should carry the mark.
    v.RowMemos(0)->OnBeforePrint = "Cross1Row0OnBeforePrint";
    gui::TBitmap bmp(400, 200);
    // A gray fill sets the view's own white background apart from the untouched bitmap around it.
    bmp.Canvas()->Brush()->SetColor(gui::clGray);
    bmp.Canvas()->FillRect(gui::TRect(0, 0, 400, 200));
    v.Draw(bmp.Canvas(), 1, 1, 0, 0);
    // DrawCross is called after Draw only to read the sample size. The view must be that size plus
    // 20 units on each side, e.g. a width of s.X + 40.
    const TqlrCrossSize s = v.DrawCross(nullptr, 1, 1, 30, 30);
    EXPECT_EQ(v.Width(), s.X + 40);
    EXPECT_EQ(v.Height(), s.Y + 40);
    // Coordinates are long double, and the pixel read truncates them to int.
    auto at = [&](long double x, long double y) { return bmp.Canvas()->Pixels(static_cast<int>(x), static_cast<int>(y)); };
    // The view's own white background around the sample.
    EXPECT_EQ(at(15, 15), gui::clWhite);
    TqlrCustomMemoView* cell = v.CellMemos(0);
    TqlrCustomMemoView* row = v.RowMemos(0);
    // The cell colour is sampled 3 units inside its left edge, at half its height.
    EXPECT_EQ(at(cell->Left() + 3, cell->Top() + cell->Height() / 2), gui::clYellow);
    // The row colour is sampled 3 units inside the right edge, away from where the mark is drawn
    // at the left.
    EXPECT_EQ(at(row->Left() + row->Width() - 3, row->Top() + row->Height() / 2), gui::clAqua);
    // The mark: strokes 7, 5, 3 and 1 pixels long from one below the top.
    for (int i = 0; i < 4; ++i) {
        // Stroke i sits in column Left + 2 + i and ends at Top + lengths[i]. For example, i = 0
        // gives column Left + 2, red down to Top + 7 and no red at Top + 9.
        const int lengths[] = {7, 5, 3, 1};
        EXPECT_EQ(at(row->Left() + 2 + i, row->Top() + lengths[i]), gui::clRed) << i;
        // Two pixels below the end of each stroke must not be red, which bounds the length of each
        // stroke from below as well.
        EXPECT_NE(at(row->Left() + 2 + i, row->Top() + lengths[i] + 2), gui::clRed) << i;
    }
    // The cell template has no script: no mark.
    EXPECT_NE(at(cell->Left() + 2, cell->Top() + 3), gui::clRed);
}

TEST(CrossDesign, GridLinesDropsAndEdgeDragging)
{
    // Lines closer than some tolerance merge. 100 and 100.6 are 0.6 apart and share a line, while
    // 102 is 1.4 from 100.6 and starts a second one.
    TqlrGridLines lines;
    TqlrMemoView a(nullptr), b(nullptr), c(nullptr);
    lines.Add(&a, 100);
    lines.Add(&b, 100.6L);
    lines.Add(&c, 102);
    ASSERT_EQ(lines.Count(), 2);
    EXPECT_EQ(lines.Items(0).Objects.size(), 2u);
    // The merged line keeps 100.6, the coordinate of the object added later, not the 100 of the
    // first.
    EXPECT_EQ(lines.Items(0).Coord, 100.6L);

    enginetest::Rig r;
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 200);
    // This cross view sits on a band of a report rig, so objects dropped on it come from that
    // band.
    auto* v = new TqlrCrossView(band);
    v->SetName("Cross1");
    v->SetBounds(0, 0, 100, 100);
    v->OnMeasureMemo = FakeMeasure;
    // The drop tests need cells with positions, so the sample is laid out first.
    v->DrawCross(nullptr, 1, 1, 20, 20);
    TqlrComponent* cell = v->CellMemos(0);
    // The drop point lies 2 units right of and 2 units below the first cell's top-left corner.
    const long double cx = cell->Left() + 2, cy = cell->Top() + 2;
    auto* outside = new TqlrMemoView(band);
    // At 500,150 the object is over no cell, so ContainerAdd refuses it and returns false.
    outside->SetBounds(500, 150, 10, 10);
    EXPECT_FALSE(v->ContainerAdd(outside));
    auto* first = new TqlrMemoView(band);
    // The band's top is subtracted from the top position here, while the second object at 407 uses
    // cy unchanged.
    first->SetBounds(cx, cy - band->Top(), 5, 5);
    ASSERT_TRUE(v->ContainerAdd(first));
    // An accepted object is moved into the cell, numbered by its tag, named after the view and its
    // number, and placed relative to the cell. The left of 2 matches cx, which is the cell's left
    // plus 2.
    EXPECT_EQ(first->Parent(), cell);
    EXPECT_EQ(first->Tag(), 1);
    EXPECT_EQ(first->Name(), "Cross1Object1");
    EXPECT_EQ(first->Left(), 2);
    auto* second = new TqlrMemoView(band);
    second->SetBounds(cx, cy, 5, 5);
    ASSERT_TRUE(v->ContainerAdd(second));
    // Tags count up with each accepted object: the first got 1 and this one gets 2.
    EXPECT_EQ(second->Tag(), 2);
    // A cross view dropped on a cross view is refused.
    EXPECT_FALSE(v->ContainerAdd(new TqlrCrossView(band)));

    // Dragging the right edge of the first data column widens its objects.
    v->DrawCross(nullptr, 1, 1, 20, 20);
    // The drag grips the right edge of the first column caption, at half its height, in absolute
    // coordinates.
    TqlrComponent* column = v->ColumnMemos(0);
    const long double width = column->Width(), cellWidth = cell->Width();
    const int ex = static_cast<int>(column->AbsLeft() + column->Width()), ey = static_cast<int>(column->AbsTop() + column->Height() / 2);
    // The scripted dialog service records each message instead of showing it; the previous service
    // is kept so it can be put back at 430.
    auto dialogs = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* seen = dialogs.get();
    auto previous = gui::SetDialogService(std::move(dialogs));
    gui::TBitmap bmp(300, 300);
    v->Draw(bmp.Canvas(), 1, 1, 0, 0);
    // The press on the edge must be taken by the view, or the moves below would not resize
    // anything.
    ASSERT_TRUE(v->ContainerMouseDown(nullptr, ex, ey));
    v->ContainerMouseMove(nullptr, ex + 4, ey);
    v->ContainerMouseMove(nullptr, ex + 10, ey);
    // The width follows the mouse position and not the sum of the moves: after moves to +4 and
    // then +10 it has grown by 10, not by 14.
    EXPECT_EQ(column->Width(), width + 10);
    // The cells under the column widen with it by the same 10.
    EXPECT_EQ(cell->Width(), cellWidth + 10);
    v->ContainerMouseUp(nullptr, ex + 10, ey);
    // Releasing the mouse shows exactly one message, and its text mentions AutoSize.
    ASSERT_EQ(seen->Calls.size(), 1u);
    EXPECT_NE(seen->Calls[0].Text.find("AutoSize"), std::string::npos);
    gui::SetDialogService(std::move(previous));
}

// ------------------------------------------------------------------ editor

namespace {

// A private configuration folder for the style file.
struct StyleFolder {
    // dir is set before the constructor body runs, so XDG_CONFIG_HOME points at a folder of its
    // own in each test that makes a StyleFolder.
    std::string dir = tectest::ScratchDir("cross-styles").string();
    tectest::ScopedEnv env;
    StyleFolder() { env.Set("XDG_CONFIG_HOME", dir); }
};

std::vector<std::string> StyleMenu(TqlrCrossEditorForm& form)
{
    // Only the style captions are collected, which are the items before the first "-" separator. A
    // style named "-" would end this list early, so 662 checks IsLine instead.
    std::vector<std::string> names;
    for (int i = 0; i < form.StylePopup->Items()->Count(); ++i) {
        const std::string c = form.StylePopup->Items()->Items(i)->Caption();
        if (c == "-") break;
        names.push_back(c);
    }
    return names;
}

// Every field of a style item: its name, colour, whole font and frame.
std::string StyleItemText(TqlrStyleItem* item)
{
    const gui::TFont* f = item->Font();
    const TqlrFrame* fr = item->Frame();
    // Every field goes into one string, so comparing strings catches a loss in any single font or
    // frame field.
    return item->Name() + " colour " + std::to_string(item->Color()) + " font '" + f->Name() + "' " +
           std::to_string(f->Size()) + "pt height " + std::to_string(f->Height()) + " style " +
           std::to_string(f->Style().ToMask()) + " colour " + std::to_string(f->Color()) + " charset " +
           std::to_string(f->Charset()) + " pitch " + std::to_string(static_cast<int>(f->Pitch())) + " frame " +
           std::to_string(fr->Typ().ToMask()) + "/" + std::to_string(fr->Color()) + "/" +
           std::to_string(static_cast<double>(fr->Width()));
}

std::vector<std::string> SheetText(const TqlrStyleSheet& sheet)
{
    std::vector<std::string> text;
    // Each line is prefixed by its style's name and ": ", which lets 526 pick out the lines of one
    // style.
    for (int s = 0; s < sheet.Count(); ++s)
        for (int i = 0; i < sheet.Items(s)->Count(); ++i)
            text.push_back(sheet.Items(s)->Name() + ": " + StyleItemText(sheet.Items(s)->Item(i)));
    return text;
}

} // namespace

// Every built-in style item, and items whose fonts differ from the default
// in each field, come back equal from a style sheet file and from a style
// file: nothing of the font is lost on the way.
TEST(CrossEditor, StylesComeBackWholeFromTheirFiles)
{
    TqlrStyleSheet sheet;
    // The built-in styles are loaded, and one extra style is then added whose items each change a
    // different font field.
    TqlrCrossEditorForm::BuiltInStyles(sheet);
    TqlrStyles* odd = sheet.Add();
    odd->SetName("Odd fonts");
    const struct {
        const char* Name;
        // Each entry changes one font field from the default, except "everything", which changes
        // them all at once.
        std::function<void(gui::TFont&)> Change;
    } fonts[] = {
        {"name", [](gui::TFont& f) { f.SetName("Courier New"); }},
        {"size", [](gui::TFont& f) { f.SetSize(23); }},
        {"style", [](gui::TFont& f) { f.SetStyle({gui::TFontStyle::fsItalic, gui::TFontStyle::fsUnderline, gui::TFontStyle::fsStrikeOut}); }},
        {"colour", [](gui::TFont& f) { f.SetColor(gui::clRed); }},
        {"charset", [](gui::TFont& f) { f.SetCharset(204); }},
        {"everything", [](gui::TFont& f) {
             f.SetName("DejaVu Serif");
             f.SetSize(7);
             f.SetStyle({gui::TFontStyle::fsBold});
             f.SetColor(gui::clWindowText);
             f.SetCharset(0);
         }},
    };
    for (const auto& font : fonts) {
        TqlrStyleItem* item = odd->Add();
        item->SetName(font.Name);
        // The font is changed in place through the item's own pointer.
        font.Change(*item->Font());
    }
    const std::vector<std::string> before = SheetText(sheet);
    // 96 lines means 90 from the built-in styles plus the six items of "Odd fonts".
    ASSERT_EQ(before.size(), 96u);

    const std::string folder = tectest::ScratchDir("cross-style-round-trip").string() + "/";
    sheet.SaveToFile(folder + "sheet.xml");
    TqlrStyleSheet back;
    // The whole sheet must come back line for line from its own file.
    back.LoadFromFile(folder + "sheet.xml");
    EXPECT_EQ(SheetText(back), before);

    for (int s = 0; s < sheet.Count(); ++s) {
        SCOPED_TRACE(sheet.Items(s)->Name());
        // Each style is also saved on its own, to a file that is overwritten on every pass.
        sheet.Items(s)->SaveToFile(folder + "style.xml");
        TqlrStyleSheet one;
        // The file is loaded into a new style of an empty sheet, so the style's name has to come
        // back from the file too for the lines to match.
        one.Add()->LoadFromFile(folder + "style.xml");
        std::vector<std::string> expected;
        for (const std::string& line : before)
            if (line.rfind(sheet.Items(s)->Name() + ": ", 0) == 0) expected.push_back(line);
        EXPECT_EQ(SheetText(one), expected);
    }
}


// The view editor's four switches: ticked as the view stands, and each tag
// sets its switch unless the view may not be modified.
TEST(CrossEditor, ViewEditorMenuTicksAndSwitches)
{
    TqlrCrossView v(nullptr);
    // The view's settings are chosen so each of the four ticks has a known state: the shift mode
    // makes tag 51 ticked, and not printable leaves tag 53 unticked.
    v.SetShiftMode(TqlrShiftMode::smWhenOverlapped);
    v.SetPrintable(false);
    gui::TPopupMenu menu(nullptr);
    // The editor fills the given popup menu with its items when GetMenuItems is called.
    std::unique_ptr<TqlrComponentEditor> editor = GetComponentEditorCollection().GetComponentEditor(&v, nullptr, &menu);
    ASSERT_NE(editor, nullptr);
    editor->GetMenuItems();
    ASSERT_EQ(menu.Items()->Count(), 4);
    std::vector<std::pair<int, bool>> items;
    for (int i = 0; i < 4; ++i) items.emplace_back(menu.Items()->Items(i)->Tag(), menu.Items()->Items(i)->Checked());
    // Tags 50 to 53 are, in order, shift always, shift when overlapped, visible and printable.
    EXPECT_EQ(items, (std::vector<std::pair<int, bool>>{{50, false}, {51, true}, {52, true}, {53, false}}));

    EXPECT_TRUE(editor->Execute(50, true));
    EXPECT_EQ(v.ShiftMode(), TqlrShiftMode::smAlways);
    // Unticking tag 51 sets the shift mode to "don't shift", not back to "always".
    EXPECT_TRUE(editor->Execute(51, false));
    EXPECT_EQ(v.ShiftMode(), TqlrShiftMode::smDontShift);
    EXPECT_TRUE(editor->Execute(52, false));
    EXPECT_FALSE(v.Visible());
    EXPECT_TRUE(editor->Execute(53, true));
    EXPECT_TRUE(v.Printable());
    // A tag outside 50 to 53 is not handled, so Execute returns false.
    EXPECT_FALSE(editor->Execute(54, true));
    // With rfDontModify set, Execute refuses the change and the view stays hidden.
    v.SetRestrictions(TqlrRestrictions{TqlrRestriction::rfDontModify});
    EXPECT_FALSE(editor->Execute(52, true));
    EXPECT_FALSE(v.Visible());
}

TEST(CrossEditor, RegisteredAndCancelRestoresEverything)
{
    StyleFolder folder;
    OutputRig r;
    TqlrCrossView* cross = r.cross;
    // The collection finds the editor for the view's class; no popup menu is passed, since this
    // test uses only the editor's dialog.
    auto editor = GetComponentEditorCollection().GetComponentEditor(cross, nullptr, nullptr);
    ASSERT_NE(editor, nullptr);
    EXPECT_TRUE(editor->HasEditor());
    EXPECT_NE(dynamic_cast<TqlrCrossEditor*>(editor.get()), nullptr);

    // These values are set before the form opens, so Cancel has to bring them back.
    cross->CellMemos(0)->SetColor(gui::clAqua);
    cross->SetRowLevels(2);
    {
        TqlrCrossEditorForm form(nullptr, cross);
        form.Show();
        EXPECT_TRUE(form.DimensionsL->Visible());
        EXPECT_FALSE(form.DatasetL->Visible());
        EXPECT_EQ(form.RowsLB->Count(), 2);
        form.TitleCB->SetChecked(false);
        form.JoinCB->SetChecked(true);
        // Typing into the rows field changes the view at once, so the form edits the view itself
        // and Cancel must undo it.
        form.RowsE->SetText("3");
        EXPECT_EQ(cross->RowLevels(), 3);
        EXPECT_EQ(form.RowsLB->Count(), 3);
        form.ToggleSubtotal(form.RowsLB, 0);
        EXPECT_FALSE(cross->RowTotalMemos(1)->Visible());
        form.ToggleSubtotal(form.RowsLB, 0);
        EXPECT_TRUE(cross->RowTotalMemos(1)->Visible());
        // The third toggle hides the first row's subtotal again, which leaves it changed when
        // Cancel is pressed.
        form.ToggleSubtotal(form.RowsLB, 0);
        form.SetCellFunction(0, TqlrCrossFunction::cfMax);
        // Index 3 is "Green" in the built-in order listed at 638.
        form.ChooseStyle(3);  // "Green"
        EXPECT_NE(cross->CellMemos(0)->Color(), gui::clAqua);
        EXPECT_FALSE(cross->ShowTitle);
        // Values at their defaults changed behind the form.
        cross->CellMemos(0)->SetGapX(7);
        cross->CellMemos(0)->SetLineSpacing(9);
        cross->CellMemos(0)->SetExpressionDelimiters("<,>");
        cross->Frame()->SetWidth(4);
        form.SetModalResult(gui::mrCancel);
        form.Hide();
    }
    EXPECT_TRUE(cross->ShowTitle);
    EXPECT_FALSE(cross->JoinEqualCells);
    EXPECT_EQ(cross->RowLevels(), 2);
    EXPECT_TRUE(cross->RowTotalMemos(1)->Visible());
    // The cell function set to max at 590 is back to sum.
    EXPECT_EQ(cross->CellFunctions(0), TqlrCrossFunction::cfSum);
    EXPECT_EQ(cross->CellMemos(0)->Color(), gui::clAqua);
    EXPECT_EQ(cross->CellMemos(0)->GapX(), 2);
    EXPECT_EQ(cross->CellMemos(0)->LineSpacing(), 2);
    EXPECT_EQ(cross->CellMemos(0)->ExpressionDelimiters(), "[,]");
    EXPECT_EQ(cross->Frame()->Width(), 1);

    // OK keeps the changes.
    TqlrCrossEditorForm form(nullptr, cross);
    form.Show();
    form.TitleCB->SetChecked(false);
    form.SetModalResult(gui::mrOk);
    form.Hide();
    EXPECT_FALSE(cross->ShowTitle);
}

TEST(CrossEditor, StructureListsAndStyles)
{
    StyleFolder folder;
    OutputRig r;
    TqlrCrossView* cross = r.cross;
    TqlrCrossEditorForm form(nullptr, cross);
    form.Show();
    // Dragging the only row name back to the field list leaves no row levels.
    form.MoveItem(form.RowsLB, 0, form.FieldsLB, -1);
    EXPECT_EQ(cross->RowLevels(), 0);
    EXPECT_EQ(form.RowsLB->Count(), 0);
    EXPECT_EQ(form.FieldsLB->Count(), 0);
    // A column name moved to the rows list becomes a row level, and the column levels drop to 0.
    form.MoveItem(form.ColumnsLB, 0, form.RowsLB, -1);
    EXPECT_EQ(cross->RowLevels(), 1);
    EXPECT_EQ(cross->ColumnLevels(), 0);

    const std::vector<std::string> builtIn{"White", "Gray", "Orange", "Green", "Green and Orange", "Blue",
                                           "Blue and White", "Gray and Orange", "Blue and Orange", "Orange and White"};
    EXPECT_EQ(StyleMenu(form), builtIn);
    // No style file exists until the first style is saved.
    EXPECT_FALSE(rtl::FileExists(folder.dir + "/crossstyles.xml"));
    cross->CellMemos(0)->SetColor(gui::clLime);
    ASSERT_TRUE(form.SaveStyle("Mine"));
    // An empty name is refused and nothing is added.
    EXPECT_FALSE(form.SaveStyle(""));
    std::vector<std::string> withMine = builtIn;
    withMine.push_back("Mine");
    EXPECT_EQ(StyleMenu(form), withMine);
    TqlrStyleSheet saved;
    saved.LoadFromFile(folder.dir + "/crossstyles.xml");
    // The file holds the 10 built-in styles followed by "Mine" at index 10.
    ASSERT_EQ(saved.Count(), 11);
    EXPECT_EQ(saved.Items(10)->Find("cell")->Color(), gui::clLime);
    EXPECT_EQ(saved.Items(1)->Find("cell")->Color(), static_cast<gui::TColor>(15790320));
    // A new editor reads the saved file.
    TqlrCrossEditorForm again(nullptr, cross);
    // A second form reads the file when it is made, so its menu already lists "Mine".
    EXPECT_EQ(StyleMenu(again), withMine);
    // A style named "-" is one more style, not the menu's line, and each
    // save rebuilds the style items whole.
    ASSERT_TRUE(form.SaveStyle("-"));
    ASSERT_TRUE(form.SaveStyle("B"));
    gui::TMenuItem* items = form.StylePopup->Items();
    // The sheet now holds 13 styles: 10 built-in, "Mine", "-" and "B". Two more items follow: the
    // separator at index 13 and the last item, which 873 shows has image 0.
    ASSERT_EQ(items->Count(), 13 + 2);
    // Only index 13 is a separator; the style named "-" at index 11 is an ordinary item.
    for (int i = 0; i < items->Count(); ++i) EXPECT_EQ(items->Items(i)->IsLine(), i == 13) << i;
    EXPECT_EQ(items->Items(12)->Caption(), "B");

    // The preview of a styled two-level cross-tab.
    form.RowsE->SetText("2");
    // Index 5 is "Blue" in the built-in order.
    form.ChooseStyle(5);  // "Blue"
    gui::TBitmap bmp(form.PaintBox->Width(), form.PaintBox->Height());
    form.PaintPreview(bmp.Canvas());
    int ink = 0;
    for (int y = 0; y < bmp.Height(); ++y)
        for (int x = 0; x < bmp.Width(); x += 2) ink += bmp.Canvas()->Pixels(x, y) != bmp.Canvas()->Pixels(bmp.Width() - 1, bmp.Height() - 1);
    EXPECT_GT(ink, 500);
    if (const char* dir = std::getenv("CROSS_TEST_PICTURES")) {
        gui::TPngImage png;
        png.Assign(&bmp);
        rtl::TFileStream f(std::string(dir) + "/cross_editor_preview.png", rtl::fmCreate);
        png.SaveToStream(f);
        // A picture of the whole form is saved as well, but only when the picture folder is set.
        gui::TBitmap whole(form.Width(), form.Height());
        form.PaintTo(whole.Canvas(), 0, 0);
        gui::TPngImage png2;
        png2.Assign(&whole);
        rtl::TFileStream f2(std::string(dir) + "/cross_editor.png", rtl::fmCreate);
        png2.SaveToStream(f2);
    }
    form.SetModalResult(gui::mrOk);
    form.Hide();
}

// A style that cannot be saved (a file stands where the configuration
// folder should be) is not taken: the sheet, the menu and the file stay as
// they were, a set saved before keeps what it held, and the next save
// writes only what was asked for.
TEST(CrossEditor, AStyleThatCannotBeSavedIsNotTaken)
{
    StyleFolder folder;
    OutputRig r;
    TqlrCrossEditorForm form(nullptr, r.cross);
    r.cross->CellMemos(0)->SetColor(gui::clLime);
    // A style is saved first, so there is both a saved set and a file to keep unchanged.
    ASSERT_TRUE(form.SaveStyle("Mine"));
    const std::vector<std::string> menu = StyleMenu(form);
    const int sets = form.StyleSheet()->Count();
    { std::ofstream(folder.dir + "/blocker") << "a file"; }
    // A regular file now stands where the configuration folder would have to be created, so
    // writing the style file fails.
    folder.env.Set("XDG_CONFIG_HOME", folder.dir + "/blocker/config");
    // The colour is changed before the failing saves. If a failed save still replaced "Mine", that
    // style would turn red.
    r.cross->CellMemos(0)->SetColor(gui::clRed);
    for (const char* name : {"New", "Mine"}) {
        SCOPED_TRACE(name);
        // The failure shows up as an exception. Both a new name and the existing "Mine" must leave
        // the style count, the menu and Mine's colour as they were.
        EXPECT_ANY_THROW(form.SaveStyle(name));
        EXPECT_EQ(form.StyleSheet()->Count(), sets);
        EXPECT_EQ(StyleMenu(form), menu);
        EXPECT_EQ(form.StyleSheet()->Find("Mine")->Find("cell")->Color(), gui::clLime);
    }
    folder.env.Set("XDG_CONFIG_HOME", folder.dir);
    // Once the folder works again, the next save writes the earlier set plus "Other" only.
    ASSERT_TRUE(form.SaveStyle("Other"));
    TqlrStyleSheet saved;
    saved.LoadFromFile(folder.dir + "/crossstyles.xml");
    EXPECT_EQ(saved.Count(), sets + 1);
    // "New" failed to save, so it must be neither in the sheet nor in the file written now.
    EXPECT_EQ(saved.Find("New"), nullptr);
    ASSERT_NE(saved.Find("Mine"), nullptr);
    // "Mine" keeps the lime it was saved with, not the red set at 705.
    EXPECT_EQ(saved.Find("Mine")->Find("cell")->Color(), gui::clLime);
}

TEST(CrossEditor, SavedStyleIsFoundAgainWhereverTheConfigurationFolderComesFrom)
{
    // $XDG_CONFIG_HOME when it is an absolute path, else ~/.config: the
    // editor reads the file from the folder "Save style..." wrote it to.
    struct Case {
        const char* name;
        bool xdgSet, xdgRelative;
    } cases[] = {{"XDG_CONFIG_HOME set", true, false},
                 {"XDG_CONFIG_HOME unset", false, false},
                 {"XDG_CONFIG_HOME relative", true, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own scratch folder, named by its flags, so a file left by one case
        // cannot satisfy the next.
        const std::string home = tectest::ScratchDir(std::string("cross-home-") + (c.xdgSet ? "x" : "h") + (c.xdgRelative ? "r" : "")).string();
        const std::string config = home + "/config";
        tectest::ScopedEnv env;
        env.Set("HOME", home);
        // An empty optional unsets XDG_CONFIG_HOME rather than setting it to an empty value.
        env.Set("XDG_CONFIG_HOME", c.xdgSet ? std::optional<std::string>(c.xdgRelative ? "relative/config" : config) : std::nullopt);
        // Only an absolute XDG_CONFIG_HOME is used. Unset or relative, the file goes to
        // HOME/.config; for example, "relative/config" leads to home + "/.config/crossstyles.xml".
        const std::string expected = c.xdgSet && !c.xdgRelative ? config + "/crossstyles.xml" : home + "/.config/crossstyles.xml";
        OutputRig r;
        {
            // The form is made and destroyed inside the block. It is cancelled after the save, and
            // the saved file must still be there.
            TqlrCrossEditorForm form(nullptr, r.cross);
            ASSERT_TRUE(form.SaveStyle("Mine"));
            form.SetModalResult(gui::mrCancel);
        }
        EXPECT_TRUE(rtl::FileExists(expected));
        TqlrCrossEditorForm again(nullptr, r.cross);
        // The new form has to find the file at that same path, so "Mine" comes last in its menu.
        const std::vector<std::string> menu = StyleMenu(again);
        ASSERT_FALSE(menu.empty());
        EXPECT_EQ(menu.back(), "Mine");
    }
}

// A style file that cannot be read is kept aside and the user told; the
// next saved style starts a new file and the damaged one stays as it was.
TEST(CrossEditor, UnreadableStyleFileIsKeptAsideAndTold)
{
    StyleFolder folder;
    OutputRig r;
    const std::string file = folder.dir + "/crossstyles.xml";
    // The text stops partway through an element, so the file cannot be read.
    const std::string damaged = "<?xml version=\"1.0\"?><stylesheet><style Name=\"Mine\"><item Name=\"cell\"";
    // The first pass finds no .damaged file and sets the file aside under that name. The second
    // pass finds that name taken by the first pass's copy, so it uses .damaged2.
    for (const std::string& taken : {std::string(), file + ".damaged"}) {
        SCOPED_TRACE(taken.empty() ? "first" : "name taken");
        // The damaged text is written again on each pass; the first pass's save has already
        // replaced the file.
        std::ofstream(file, std::ios::binary) << damaged;
        auto dialogs = std::make_unique<gui::TScriptedDialogService>();
        gui::TScriptedDialogService* seen = dialogs.get();
        auto previous = gui::SetDialogService(std::move(dialogs));
        // The dialog service is put back on every exit from the pass, including when an ASSERT
        // leaves early.
        auto restore = rtl::OnScopeExit([&] { gui::SetDialogService(std::move(previous)); });
        TqlrCrossEditorForm form(nullptr, r.cross);
        const std::string aside = taken.empty() ? file + ".damaged" : file + ".damaged2";
        // Making the form tells the user exactly once, and the message names both the damaged file
        // and the path it was moved to.
        ASSERT_EQ(seen->Calls.size(), 1u);
        EXPECT_NE(seen->Calls[0].Text.find(file), std::string::npos) << seen->Calls[0].Text;
        EXPECT_NE(seen->Calls[0].Text.find(aside), std::string::npos) << seen->Calls[0].Text;
        EXPECT_EQ(tectest::ReadText(aside), damaged);
        // Nothing was read from the damaged file, so only the 10 built-in styles are listed.
        EXPECT_EQ(StyleMenu(form).size(), 10u);   // the built-in styles
        ASSERT_TRUE(form.SaveStyle("Mine"));
        // The save starts a new file and leaves the set-aside copy untouched.
        EXPECT_EQ(tectest::ReadText(aside), damaged);
        TqlrCrossEditorForm again(nullptr, r.cross);
        // The new file reads without trouble, so opening another form adds no message.
        EXPECT_EQ(seen->Calls.size(), 1u);
        EXPECT_EQ(StyleMenu(again).back(), "Mine");
    }
}

// A style file holding two styles of one name (as the writer once wrote)
// is read whole, the later one renamed, and the user told; the file is not
// set aside.
TEST(CrossEditor, StyleFileOfTwoStylesOfOneNameIsReadAndTold)
{
    StyleFolder folder;
    OutputRig r;
    const std::string file = folder.dir + "/crossstyles.xml";
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?><stylesheet>"
                             "<style Name=\"Mine\"/><style Name=\"Other\"/><style Name=\"MINE\"/></stylesheet>";
    std::ofstream(file, std::ios::binary) << text;
    auto dialogs = std::make_unique<gui::TScriptedDialogService>();
    gui::TScriptedDialogService* seen = dialogs.get();
    auto previous = gui::SetDialogService(std::move(dialogs));
    auto restore = rtl::OnScopeExit([&] { gui::SetDialogService(std::move(previous)); });
    TqlrCrossEditorForm form(nullptr, r.cross);
    // "MINE" differs from "Mine" only in case and is still taken as the same name. The later one
    // is renamed "MINE (2)", and the styles keep their order.
    EXPECT_EQ(StyleMenu(form), (std::vector<std::string>{"Mine", "Other", "MINE (2)"}));
    ASSERT_EQ(seen->Calls.size(), 1u);
    EXPECT_NE(seen->Calls[0].Text.find("\"MINE (2)\""), std::string::npos) << seen->Calls[0].Text;
    // The file is only read: its bytes stay as written, and no .damaged copy is made.
    EXPECT_EQ(tectest::ReadText(file), text);
    EXPECT_FALSE(rtl::FileExists(file + ".damaged"));
}

// A selected structure item draws its whole row, sort text included, in
// highlight text on the highlight colour; an unselected one in window text
// on the window colour.
TEST(CrossEditor, SelectedItemShowsItsSortTextOnTheHighlight)
{
    StyleFolder folder;
    OutputRig r;
    r.cross->SetRowLevels(2);
    TqlrCrossEditorForm form(nullptr, r.cross);
    form.Show();
    gui::TListBox* rows = form.RowsLB;
    ASSERT_EQ(rows->Count(), 2);
    rows->SetItemIndex(0);
    // Pending messages are processed so the list is painted with its selection before the image is
    // taken.
    gui::Application->ProcessMessages();
    auto shot = rows->GetImage();
    // Background and ink pixels in the sort text's part of a row.
    struct Counts {
        int back = 0, ink = 0;
    };
    auto count = [&](int index, gui::TColor back) {
        const gui::TRect item = rows->ItemRect(index);
        Counts n;
        // The first and last pixel rows of each item are skipped, and a strip at most 26 pixels
        // wide is read, starting 200 pixels in, where the sort text is drawn.
        for (int y = item.Top + 1; y < item.Bottom - 1; ++y)
            for (int x = item.Left + 200; x < std::min(item.Right, item.Left + 226); ++x) {
                const gui::TColor p = shot->Canvas()->Pixels(x, y);
                // A pixel counts as background only on an exact match with the expected colour;
                // every other pixel counts as ink.
                if (p == back) ++n.back;
                else ++n.ink;
            }
        return n;
    };
    const Counts selected = count(0, gui::ColorToRGB(gui::clHighlight));
    // The sort text must stand on the highlight colour yet still be drawn, with more than 5 ink
    // pixels.
    EXPECT_GT(selected.back, selected.ink) << "the sort text stands on the highlight";
    EXPECT_GT(selected.ink, 5) << "the sort text shows";
    const Counts plain = count(1, gui::ColorToRGB(gui::clWindow));
    EXPECT_GT(plain.back, plain.ink);
    EXPECT_GT(plain.ink, 5);
    const auto dir = tectest::SnapshotDir();
    gui::TPngImage png;
    png.Assign(shot.get());
    // This picture is always written to the snapshot folder, unlike the pictures gated by
    // CROSS_TEST_PICTURES.
    png.SaveToFile((dir / "cross-editor-selected-row.png").string());
    form.SetModalResult(gui::mrOk);
    form.Hide();
}

TEST(CrossEditor, StyleMenuSwatchesHelpKeyAndItemIcons)
{
    StyleFolder folder;
    enginetest::Rig r;
    // The data set is registered with the report so the editor can list it with its one field.
    TqlrUserDataSet* ds = r.Data("Places", 2);
    ds->SetUserName("Places");
    ds->Fields()->Add("Place");
    r.report.DataSets()->Add(ds);
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 20);
    auto* cross = new TqlrDBCrossView(band);
    cross->SetName("DBCross1");
    cross->SetDataSet(ds);
    TqlrCrossEditorForm form(nullptr, cross);
    form.Show();
    gui::Application->ProcessMessages();

    // "Save style..." has image 0; style i has a swatch at i + 1: its
    // "column" colour above, its "cell" colour below, a light grey frame.
    ASSERT_EQ(form.StylePopup->Images(), form.StyleImages());
    // There is one image per style plus image 0 for "Save style...".
    ASSERT_EQ(form.StyleImages()->Count(), form.StyleSheet()->Count() + 1);
    gui::TMenuItem* items = form.StylePopup->Items();
    EXPECT_EQ(items->Items(items->Count() - 1)->ImageIndex(), 0);
    EXPECT_EQ(items->Items(1)->Caption(), "Gray");
    // "Gray" is style 1, so its swatch is image 2, which is its index plus 1.
    EXPECT_EQ(items->Items(1)->ImageIndex(), 2);
    gui::TBitmap swatch(16, 16);
    ASSERT_TRUE(form.StyleImages()->GetBitmap(2, &swatch));
    // The pixel in the upper half shows the style's "column" colour and the one in the lower half
    // its "cell" colour. The latter is the same value that 652 reads as Gray's cell colour.
    EXPECT_EQ(swatch.Canvas()->Pixels(8, 3), static_cast<gui::TColor>(14211288));
    EXPECT_EQ(swatch.Canvas()->Pixels(8, 12), static_cast<gui::TColor>(15790320));
    // A corner and a pixel on the right edge both show the frame colour.
    EXPECT_EQ(swatch.Canvas()->Pixels(0, 0), static_cast<gui::TColor>(12632256));
    EXPECT_EQ(swatch.Canvas()->Pixels(15, 9), static_cast<gui::TColor>(12632256));

    // F1 opens the help.
    std::vector<std::string> opened;
    auto viewer = GetResources().HelpViewer;
    // The help viewer is swapped for a recorder so that F1 opens nothing. It is put back at 888
    // before the check.
    GetResources().HelpViewer = [&](const std::string& topic) { opened.push_back(topic); };
    gui::sim::KeyDown(gui::VK_F1, {}, &form);
    GetResources().HelpViewer = viewer;
    EXPECT_EQ(opened.size(), 1u);

    // Data-set and field items carry an icon left of their text.
    auto inkLeftOfText = [](gui::TBitmap* shot, const gui::TRect& item) {
        int ink = 0;
        // The background is sampled just right of the 16-pixel icon area. Any pixel in the 16 × 16
        // square at the item's left that differs from it counts as icon ink.
        const gui::TColor back = shot->Canvas()->Pixels(item.Left + 17, item.Top + 1);
        for (int y = item.Top; y < item.Top + 16 && y < item.Bottom; ++y)
            for (int x = item.Left; x < item.Left + 16; ++x) ink += shot->Canvas()->Pixels(x, y) != back;
        return ink;
    };
    ASSERT_GE(form.FieldsLB->Count(), 1);
    auto fields = form.FieldsLB->GetImage();
    EXPECT_GT(inkLeftOfText(fields.get(), form.FieldsLB->ItemRect(0)), 10);
    gui::TBitmap box(200, 20);
    box.Canvas()->Brush()->SetColor(gui::clWindow);
    box.Canvas()->FillRect(gui::TRect(0, 0, 200, 20));
    // The closed combo box is painted onto a bitmap filled with the window colour.
    form.DatasetCB->PaintTo(box.Canvas(), 0, 0);
    if (const char* dir = std::getenv("CROSS_TEST_PICTURES")) {
        gui::TPngImage png;
        png.Assign(&box);
        rtl::TFileStream f(std::string(dir) + "/cross_editor_dataset.png", rtl::fmCreate);
        png.SaveToStream(f);
    }
    // The closed box shows the selected data set on the highlight, its
    // icon (white inside) left of the text.
    int white = 0;
    // The area read is 12 × 10 = 120 pixels; more than 20 white ones show the icon's white inside
    // standing out from the highlight.
    for (int y = 5; y < 15; ++y)
        for (int x = 4; x < 16; ++x) white += box.Canvas()->Pixels(x, y) == gui::clWhite;
    EXPECT_GT(white, 20);
}

TEST(CrossEditor, DataBoundFieldsDraggedWithTheMouse)
{
    StyleFolder folder;
    enginetest::Rig r;
    TqlrUserDataSet* ds = r.Data("Places", 2);
    ds->SetUserName("Places");
    ds->Fields()->Add("Place");
    ds->Fields()->Add("Time");
    r.report.DataSets()->Add(ds);
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 20);
    auto* cross = new TqlrDBCrossView(band);
    cross->SetName("DBCross1");
    cross->SetRowLevels(0);
    cross->SetColumnLevels(0);
    cross->SetDataSet(ds);
    TqlrCrossEditorForm form(nullptr, cross);
    form.Show();
    EXPECT_TRUE(form.DatasetL->Visible());
    ASSERT_GE(form.FieldsLB->Count(), 2);
    const std::string field = (*form.FieldsLB->Items())[1];
    // Press on the second field, release over the rows list.
    const int itemY = form.FieldsLB->ItemHeight() + 4;
    gui::sim::MouseDown(form.FieldsLB, gui::TMouseButton::mbLeft, 10, itemY);
    // The release goes to the list where the press began, so the point in the rows list is
    // converted to that list's coordinates.
    const gui::TPoint over = form.FieldsLB->ScreenToClient(form.RowsLB->ClientToScreen(gui::TPoint{10, 10}));
    gui::sim::MouseUp(form.FieldsLB, gui::TMouseButton::mbLeft, over.X, over.Y);
    ASSERT_EQ(form.RowsLB->Count(), 1);
    EXPECT_EQ((*form.RowsLB->Items())[0], field);
    EXPECT_EQ(cross->RowLevels(), 1);
    EXPECT_EQ((*cross->RowFields())[0], field);
    // Dragging a field copies it into the rows; the field list still holds both fields.
    EXPECT_EQ(form.FieldsLB->Count(), 2);  // the field list keeps its fields
    // And back onto the field list: no row levels.
    gui::sim::MouseDown(form.RowsLB, gui::TMouseButton::mbLeft, 10, 4);
    // The drop point is converted the other way: it lies over the field list, in the rows list's
    // coordinates.
    const gui::TPoint back = form.RowsLB->ScreenToClient(form.FieldsLB->ClientToScreen(gui::TPoint{10, 10}));
    gui::sim::MouseUp(form.RowsLB, gui::TMouseButton::mbLeft, back.X, back.Y);
    EXPECT_EQ(form.RowsLB->Count(), 0);
    EXPECT_EQ(cross->RowLevels(), 0);
    form.SetModalResult(gui::mrOk);
    form.Hide();
}

TEST(CrossEditor, StructureItemsReorderedByDraggingAndRefusedElsewhere)
{
    StyleFolder folder;
    enginetest::Rig r;
    TqlrUserDataSet* ds = r.Data("Places", 2);
    ds->SetUserName("Places");
    for (const char* f : {"Place", "Time", "Kind"}) ds->Fields()->Add(f);
    r.report.DataSets()->Add(ds);
    auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 20);
    auto* cross = new TqlrDBCrossView(band);
    cross->SetName("DBCross1");
    cross->SetRowLevels(0);
    cross->SetColumnLevels(0);
    cross->SetDataSet(ds);
    TqlrCrossEditorForm form(nullptr, cross);
    form.Show();
    // The field list's item height is also used to find items in the rows list.
    const int h = form.FieldsLB->ItemHeight();
    // Drag with held moves: press on an item, move over the target, release.
    auto drag = [&](gui::TListBox* from, int index, gui::TControl* to, int x, int y) {
        // The drag simulates the whole sequence: hover, press, held moves to the target and
        // release there.
        gui::sim::MouseMove(from, 10, index * h + 4);
        gui::sim::MouseDown(from, gui::TMouseButton::mbLeft, 10, index * h + 4);
        gui::sim::MoveTo(to, x, y);
        gui::sim::MouseUp(to, gui::TMouseButton::mbLeft, x, y);
    };
    drag(form.FieldsLB, 0, form.RowsLB, 10, 10);
    // Dropped at y 60, below the row item already there, "Time" is appended after "Place".
    drag(form.FieldsLB, 1, form.RowsLB, 10, 60);
    ASSERT_EQ(cross->RowLevels(), 2);
    EXPECT_EQ((*cross->RowFields())[0], "Place");
    EXPECT_EQ((*cross->RowFields())[1], "Time");
    // The second row item dropped on the first moves before it.
    drag(form.RowsLB, 1, form.RowsLB, 10, 4);
    ASSERT_EQ(form.RowsLB->Count(), 2);
    EXPECT_EQ((*form.RowsLB->Items())[0], "Time");
    EXPECT_EQ((*cross->RowFields())[0], "Time");
    EXPECT_EQ((*cross->RowFields())[1], "Place");
    // Over the options nothing takes it: the cursor says so and the lists stay.
    const int cells = form.CellsLB->Count();
    gui::sim::MouseMove(form.RowsLB, 10, 4);
    gui::sim::MouseDown(form.RowsLB, gui::TMouseButton::mbLeft, 10, 4);
    // While the drag is over the options label, the cursor shows that nothing there accepts the
    // drop.
    gui::sim::MoveTo(form.OptionsL, 300, 100);
    EXPECT_EQ(gui::Screen->Cursor(), gui::crNoDrop);
    gui::sim::MouseUp(form.OptionsL, gui::TMouseButton::mbLeft, 300, 100);
    // Releasing there ends the drag: the cursor returns to the default, and no list or row level
    // has changed.
    EXPECT_EQ(gui::Screen->Cursor(), gui::crDefault);
    EXPECT_EQ(cross->RowLevels(), 2);
    EXPECT_EQ(form.CellsLB->Count(), cells);
    EXPECT_EQ(form.RowsLB->Count(), 2);
    if (const char* dir = std::getenv("CROSS_TEST_PICTURES")) {
        gui::TBitmap whole(form.Width(), form.Height());
        form.PaintTo(whole.Canvas(), 0, 0);
        gui::TPngImage png;
        png.Assign(&whole);
        rtl::TFileStream f(std::string(dir) + "/cross_editor_dragged.png", rtl::fmCreate);
        png.SaveToStream(f);
    }
    form.SetModalResult(gui::mrOk);
    form.Hide();
}

} // namespace cross_editor_test
