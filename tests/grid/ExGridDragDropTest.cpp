// Drag and drop on the in-process drag loop: text blocks dropped into rows,
// refused drops, files, columns over the header only, the fixed row that
// stays, a column between two grids, text out to an edit, and the
// drag-scroll timer.
#include <gtest/gtest.h>

#include <deque>
#include <filesystem>
#include <functional>

#include "grid/ExGrid.h"
#include "grid/ExGridDragDrop.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/PngImage.h"
#include "platform/gui/PopupWindows.h"
#include "platform/gui/StdCtrls.h"

using namespace grid;
using gridbase::TArrowDirection;

namespace {

// The drag loop's input, step by step; a step may run something first.
struct Script : gridbase::TDragInput {
    // One answer to the drag loop's poll: where the pointer is on screen, whether the left button
    // is held, and an optional callback run just before that answer is given. The callback lets a
    // test act in the middle of a drag.
    struct Step {
        gui::TPoint At;
        bool Down;
        std::function<void()> Before;
    };
    // Consumed from the front. Each Poll takes exactly one step, so the number of steps added sets
    // how many polls report the pointer before the release.
    std::deque<Step> Steps;
    void Add(gui::TPoint at, bool down, std::function<void()> before = {}) { Steps.push_back({at, down, before}); }
    // Before runs before the state is filled, so whatever it changes is already in place when the
    // loop handles this step. With the queue empty, a default state is returned, which stands for
    // the button released.
    gridbase::TDragInputState Poll() override
    {
        gridbase::TDragInputState s;
        if (Steps.empty()) return s;  // released
        Step st = Steps.front();
        Steps.pop_front();
        if (st.Before) st.Before();
        s.ScreenPos = st.At;
        s.LeftDown = st.Down;
        return s;
    }
};

// Records the file loads a drop asks the data-exchange hooks for.
struct LoadHooks : TGridIOHooks {
    std::vector<std::string> Calls;
    void CopySelectionToClipboard(TExStringGrid&) override {}
    void CutSelectionToClipboard(TExStringGrid&) override {}
    void PasteSelectionFromClipboard(TExStringGrid&) override {}
    void SaveColSizes(TExStringGrid&) override {}
    void LoadColSizes(TExStringGrid&) override {}
    void AssignCells(TExStringGrid&, const TExStringGrid&) override {}
    std::unique_ptr<TPrintSettings> CreatePrintSettings(TExStringGrid& g) override
    {
        return std::make_unique<TPrintSettings>(&g);
    }
    // col is recorded exactly as passed. The file test expects -1 for a CSV dropped on a cell.
    void LoadFromCSV(TExStringGrid&, const std::string& f, int col) override
    {
        Calls.push_back("csv:" + f + ":" + std::to_string(col));
    }
    void LoadFromXLS(TExStringGrid&, const std::string& f) override { Calls.push_back("xls:" + f); }
};

// A plain edit that takes dropped text.
struct EditTarget : gridbase::TGRDDropTarget {
    gui::TEdit* Edit;
    explicit EditTarget(gui::TEdit* e) : Edit(e) {}
    // Replaces the edit's whole text with the dropped string and reports the drop as taken.
    bool DropText(gui::TPoint, const std::string& s) override
    {
        Edit->SetText(s);
        return true;
    }
};

// A form holding two 5x10 grids side by side: G at left 0 and Other at left 440, each 420 wide so
// they never overlap. Only G is made a drop target here. Tests that drag out of Other turn on its
// source setting themselves.
struct DropFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G;
    TExStringGrid* Other;
    DropFixture()
    {
        Form.SetBounds(80, 80, 900, 420);
        G = MakeGrid(0);
        Other = MakeGrid(440);
        Form.Show();
        G->DragDropSettings()->SetOleDropTarget(true);
    }
    // Clears the global hooks pointer, since a test may have set it to a hooks object local to
    // that test.
    ~DropFixture() override { SetGridIOHooks(nullptr); }
    TExStringGrid* MakeGrid(int left)
    {
        auto* g = new TExStringGrid(&Form);
        g->SetParent(&Form);
        g->SetBounds(left, 0, 420, 300);
        g->SetColCount(5);
        g->SetRowCount(10);
        g->SetDefaultColWidth(64);
        // Each cell holds "col,row". For example, cell (2,5) holds "2,5", so after a drop every
        // value shows where it came from.
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 5; ++c) g->SetCells(c, r, std::to_string(c) + "," + std::to_string(r));
        return g;
    }
    // The cell's centre in screen coordinates, which is what Script steps need. Centre below gives
    // G's client coordinates, for calling G's drop target directly.
    gui::TPoint ScreenCentre(TExStringGrid* g, int c, int r) const
    {
        const gui::TRect rc = g->gui::TCustomGrid::CellRect(c, r);
        return g->ClientToScreen({(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2});
    }
    gui::TPoint Centre(int c, int r) const
    {
        const gui::TRect rc = G->gui::TCustomGrid::CellRect(c, r);
        return {(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
    }
    // A text dragged from the other grid onto G's cell.
    int DragText(const std::string& text, int c, int r, std::function<void()> midway = {})
    {
        // The pointer is pressed over Other's cell (1,1), then reports G's cell twice and is
        // released there. midway runs just before the release. The text is passed in, not read
        // from Other.
        Script s;
        s.Add(ScreenCentre(Other, 1, 1), true);
        s.Add(ScreenCentre(G, c, r), true);
        s.Add(ScreenCentre(G, c, r), true);
        s.Add(ScreenCentre(G, c, r), false, midway);
        gridbase::TGRDDropSource src;
        int effect = 0;
        gridbase::RunTextDragDrop(&src, text, "", gui::DROPEFFECT_COPY, effect, &s);
        return effect;
    }
    // One drag-over of G's cell with a single format, column or text. It returns whether the
    // target left allow set. Column acceptance is switched on every time, so a column refusal
    // comes from the position.
    bool AllowedAt(int c, int r, bool column)
    {
        gridbase::TGRDDropTarget* t = G->GridDropTarget();
        // Starts true, so a false result means the target cleared it.
        bool allow = true;
        gridbase::TDropFormats f;
        f.Include(column ? gridbase::TDropFormat::dfCol : gridbase::TDropFormat::dfText);
        t->SetAcceptCols(true);
        t->DragMouseMove(Centre(c, r), allow, f);
        return allow;
    }
};

} // namespace

// size.X is the widest line's field count and size.Y the last row index. "one" gives (1,0); three
// CRLF lines give (2,2) with or without a final CRLF. Empty text gives (0,-1). A blank middle line
// still counts as a row, and a newline inside quotes does not split the row.
TEST(PasteMeasure, BlockOfTabbedLines)
{
    struct Case {
        std::string text;
        int x, y;
    };
    for (const Case& c : {Case{"a\tb\r\nc\td\r\ne\tf\r\n", 2, 2}, Case{"a\tb\r\nc\td\r\ne\tf", 2, 2},
                          Case{"one", 1, 0}, Case{"a\r\nb\tc\td\r\n", 3, 1}, Case{"", 0, -1},
                          Case{"a\r\n\r\nb", 1, 2}, Case{"\"x\ny\"\tz", 2, 0}}) {
        gui::TPoint size;
        MeasureTextBlock(c.text, size);
        EXPECT_EQ(size, (gui::TPoint{c.x, c.y})) << c.text;
    }
}

TEST_F(DropFixture, ThreeLinesInsertThreeRowsAndSelectTheBlock)
{
    // With row insertion, the three dropped lines get new rows at row 5 instead of writing over
    // rows 5 to 7.
    G->DragDropSettings()->SetOleInsertRows(true);
    gui::TGridRect dropped{};
    int droppedEvents = 0;
    G->OnOleDropped = [&](rtl::TObject*, const gui::TGridRect& r) {
        dropped = r;
        ++droppedEvents;
    };
    bool arrowSeen = false;
    // Runs while the pointer hovers before the release. It records whether the left arrow is
    // shown, pumps messages so the form repaints, and saves a screenshot of the form's area.
    const int effect = DragText("A1\tB1\r\nA2\tB2\r\nA3\tB3\r\n", 2, 5, [&] {
        arrowSeen = G->MoveArrow(TArrowDirection::arrLeft)->Visible();
        gui::Application->ProcessMessages();
        const gui::TPoint o = Form.ClientToScreen({0, 0});
        auto shot = gui::GrabScreen(gui::TRect(o.X, o.Y, o.X + 880, o.Y + 310));
        const auto dir = std::filesystem::path(TEC_RUNTIME_DIR).parent_path() / "tests" / "screenshots";
        std::filesystem::create_directories(dir);
        gui::TPngImage png;
        png.Assign(shot.get());
        png.SaveToFile((dir / "grid-drop-in-progress.png").string());
    });
    EXPECT_EQ(effect, gui::DROPEFFECT_COPY);
    EXPECT_TRUE(arrowSeen);
    // 10 rows plus the 3 inserted.
    EXPECT_EQ(G->RowCount(), 13);
    EXPECT_EQ(G->Cells(2, 5), "A1");
    EXPECT_EQ(G->Cells(3, 7), "B3");
    EXPECT_EQ(G->Cells(2, 8), "2,5");  // the old row 5 moved below the block
    EXPECT_EQ(droppedEvents, 1);
    // The block is two fields wide from drop column 2 and three lines tall from drop row 5, giving
    // columns 2 to 3 and rows 5 to 7.
    EXPECT_EQ(dropped, (gui::TGridRect{2, 5, 3, 7}));
    EXPECT_EQ(G->Selection(), dropped);
    EXPECT_FALSE(G->MoveArrow(TArrowDirection::arrLeft)->Visible());
}

TEST_F(DropFixture, RefusedDropChangesNothingYetReportsDropped)
{
    int droppedEvents = 0;
    // The handler is given the row first (4), then the column (1), the reverse of Cells' argument
    // order.
    G->OnOleDrop = [](rtl::TObject*, int r, int c, const std::string& s, bool& allow) {
        EXPECT_EQ(r, 4);
        EXPECT_EQ(c, 1);
        EXPECT_EQ(s, "x\ty");
        allow = false;
    };
    G->OnOleDropped = [&](rtl::TObject*, const gui::TGridRect&) { ++droppedEvents; };
    // Refused in OnOleDrop: no cell or row count changes, yet OnOleDropped still fires once.
    DragText("x\ty", 1, 4);
    EXPECT_EQ(G->Cells(1, 4), "1,4");
    EXPECT_EQ(G->Cells(2, 4), "2,4");
    EXPECT_EQ(G->RowCount(), 10);
    EXPECT_EQ(droppedEvents, 1);
}

TEST_F(DropFixture, FilesOnlyOneAndOnlySheetsOrCsv)
{
    LoadHooks hooks;
    SetGridIOHooks(&hooks);
    std::vector<std::string> asked;
    G->OnOleDrop = [&](rtl::TObject*, int r, int c, const std::string& s, bool&) {
        asked.push_back(std::to_string(r) + "," + std::to_string(c) + ":" + s);
    };
    rtl::TStringList two;
    two.Add("/tmp/a.xls");
    two.Add("/tmp/b.csv");
    // Two files at once: OnOleDrop is never asked and nothing is loaded.
    G->GridDropTarget()->DropFiles(Centre(1, 1), &two);
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(hooks.Calls.empty());

    rtl::TStringList one;
    one.Add("/tmp/eclipses.xls");
    G->GridDropTarget()->DropFiles(Centre(1, 1), &one);
    // A single sheet file is passed to OnOleDrop with row and column -1, then loaded through
    // LoadFromXLS.
    EXPECT_EQ(asked, (std::vector<std::string>{"-1,-1:/tmp/eclipses.xls"}));
    EXPECT_EQ(hooks.Calls, (std::vector<std::string>{"xls:/tmp/eclipses.xls"}));

    // OnOleDropFile may refuse a CSV; other files are only asked about.
    G->OnOleDropFile = [](rtl::TObject*, int, int, const std::string& f, bool& allow) { allow = f != "/tmp/no.csv"; };
    hooks.Calls.clear();
    // no.csv is refused by the handler and yes.CSV is loaded with column -1 despite its upper-case
    // extension. notes.txt is only asked about, never loaded.
    for (const char* f : {"/tmp/no.csv", "/tmp/yes.CSV", "/tmp/notes.txt"}) {
        rtl::TStringList l;
        l.Add(f);
        G->GridDropTarget()->DropFiles(Centre(1, 1), &l);
    }
    EXPECT_EQ(hooks.Calls, (std::vector<std::string>{"csv:/tmp/yes.CSV:-1"}));
}

TEST_F(DropFixture, ColumnsLandOnlyOnNormalHeaders)
{
    // With column 0 fixed, a column is accepted only on row 0 of a non-fixed column.
    G->SetFixedCols(1);
    EXPECT_FALSE(AllowedAt(2, 3, true));   // a normal row
    EXPECT_FALSE(AllowedAt(0, 0, true));   // the header of a fixed column
    EXPECT_TRUE(AllowedAt(2, 0, true));
    // An accepted column shows both the down and the up arrows.
    EXPECT_TRUE(G->MoveArrow(TArrowDirection::arrDown)->Visible());
    EXPECT_TRUE(G->MoveArrow(TArrowDirection::arrUp)->Visible());
    // Text: not on the fixed row, anywhere else.
    EXPECT_FALSE(AllowedAt(2, 0, false));
    EXPECT_FALSE(G->MoveArrow(TArrowDirection::arrDown)->Visible());
    EXPECT_TRUE(AllowedAt(2, 3, false));
    EXPECT_TRUE(G->MoveArrow(TArrowDirection::arrLeft)->Visible());
    // A veto from OnOleDragOver refuses the drop and also hides the left arrow that text otherwise
    // shows.
    G->OnOleDragOver = [](rtl::TObject*, int r, int, bool& allow) { allow = r != 4; };
    EXPECT_FALSE(AllowedAt(2, 4, false));
    EXPECT_FALSE(G->MoveArrow(TArrowDirection::arrLeft)->Visible());
    // Leaving the grid hides the arrows.
    G->GridDropTarget()->DragMouseLeave();
    EXPECT_FALSE(G->MoveArrow(TArrowDirection::arrDown)->Visible());
}

TEST_F(DropFixture, TextOnTheOnlyFixedRowLandsInRowOne)
{
    // With the fixed row kept and the row count set to 1, only the fixed row is left. Text aimed
    // at it is still accepted and goes into a new row 1, and the header row keeps "1,0".
    G->SetFixedRowAlways(true);
    G->SetRowCount(1);
    ASSERT_EQ(G->RowCount(), 1);
    G->DragDropSettings()->SetOleInsertRows(true);
    EXPECT_TRUE(AllowedAt(1, 0, false));
    G->GridDropTarget()->DropText(Centre(1, 0), "new\tline");
    ASSERT_EQ(G->RowCount(), 2);
    EXPECT_EQ(G->Cells(1, 1), "new");
    EXPECT_EQ(G->Cells(2, 1), "line");
    EXPECT_EQ(G->Cells(1, 0), "1,0");
}

TEST_F(DropFixture, ColumnDraggedBetweenTwoGrids)
{
    // Other drives the drag of its column 2 with OleDragColumn. G only reports the drop, with row
    // 0, column 3 and the source column 2, and its cells stay as they were.
    G->DragDropSettings()->SetOleColumnDragDrop(true);
    int from = -1, atRow = -1, atCol = -1;
    G->OnOleDropCol = [&](rtl::TObject*, int r, int c, int col) {
        atRow = r;
        atCol = c;
        from = col;
    };
    Script s;
    s.Add(ScreenCentre(Other, 2, 0), true);
    s.Add(ScreenCentre(G, 3, 0), true);
    s.Add(ScreenCentre(G, 3, 0), true);
    s.Add(ScreenCentre(G, 3, 0), false);
    const int effect = Other->OleDragColumn(2, &s);
    EXPECT_NE(effect, gui::DROPEFFECT_NONE);
    EXPECT_EQ(from, 2);
    EXPECT_EQ(atRow, 0);
    EXPECT_EQ(atCol, 3);
    EXPECT_EQ(G->Cells(3, 0), "3,0");  // the grid itself moves nothing
}

TEST_F(DropFixture, SelectedTextDraggedOutToAnEdit)
{
    auto* edit = new gui::TEdit(&Form);
    edit->SetParent(&Form);
    edit->SetBounds(440, 320, 200, 24);
    EditTarget target(edit);
    // Makes the edit a target the drag loop can find under the pointer. It is revoked at the end
    // so the target does not stay registered past this test.
    gridbase::RegisterGridDropTarget(edit, &target);
    // Range selection lets the 2x2 block from (1,2) to (2,3) be selected.
    Other->SetOptions(Other->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
    Other->SetSelection({1, 2, 2, 3});
    Script s;
    s.Add(ScreenCentre(Other, 1, 2), true);
    s.Add(edit->ClientToScreen({20, 10}), true);
    s.Add(edit->ClientToScreen({20, 10}), false);
    // Dropping on the edit gives a move effect. DropSelection then holds the dragged rectangle,
    // and the edit gets SelectedText, whose cells in a row are tab-separated.
    EXPECT_EQ(Other->OleDragSelection(&s), gui::DROPEFFECT_MOVE);
    EXPECT_EQ(Other->DropSelection(), (gui::TGridRect{1, 2, 2, 3}));
    EXPECT_EQ(edit->Text(), Other->SelectedText());
    EXPECT_NE(edit->Text().find("1,2\t2,2"), std::string::npos);
    gridbase::RevokeGridDropTarget(edit);
}

TEST_F(DropFixture, DragScrollTimerStopsWhenThePointerLeaves)
{
    // With the manual clock, timers fire only on AdvanceClock, so the scroll steps can be counted.
    gui::TTimer::UseManualClock(true);
    G->DragScrollOptions()->SetActive(true);
    G->DragScrollOptions()->Delays()->SetInitialDelay(300);
    G->DragScrollOptions()->Delays()->SetRepeatDelay(100);
    G->SetRowCount(40);
    G->SetTopRow(3);
    gridbase::TGRDDropTarget* t = G->GridDropTarget();
    bool allow = true;
    gridbase::TDropFormats f;
    f.Include(gridbase::TDropFormat::dfText);
    // 10 pixels above the bottom of the client area starts the scroll timer.
    t->DragMouseMove({100, G->ClientHeight() - 10}, allow, f);  // inside the bottom margin
    gui::TTimer* timer = G->DragScroll().Timer();
    EXPECT_TRUE(timer->Enabled());
    const int top = G->TopRow();
    // The first scroll comes after the 300 initial delay, and each later one after 100 more. So
    // 300 gives one row and 400 in total gives two.
    gui::TTimer::AdvanceClock(300);
    EXPECT_EQ(G->TopRow(), top + 1);
    gui::TTimer::AdvanceClock(100);
    EXPECT_EQ(G->TopRow(), top + 2);
    t->DragMouseLeave();
    EXPECT_FALSE(timer->Enabled());
    // Once the pointer has left, even 1000 more scrolls nothing.
    gui::TTimer::AdvanceClock(1000);
    EXPECT_EQ(G->TopRow(), top + 2);
    // Back in the middle: no scrolling either.
    t->DragMouseMove({100, 120}, allow, f);
    EXPECT_FALSE(timer->Enabled());
    gui::TTimer::UseManualClock(false);
}

TEST_F(DropFixture, MouseDragStartsOnlyPastThreePixels)
{
    // Other is the source, G the target.
    Other->DragDropSettings()->SetOleDropSource(true);
    Other->SetOptions(Other->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
    Other->SetSelection({1, 2, 2, 3});
    std::vector<std::string> events;
    Other->OnOleDragStart = [&](rtl::TObject*, int r, int c) { events.push_back("start " + std::to_string(c) + "," + std::to_string(r)); };
    Other->OnOleDragStop = [&](rtl::TObject*, int e) { events.push_back("stop " + std::to_string(e)); };
    Script s;
    s.Add(ScreenCentre(G, 2, 6), true);
    s.Add(ScreenCentre(G, 2, 6), true);
    s.Add(ScreenCentre(G, 2, 6), false);
    Other->SetOleDragInput(&s);
    const gui::TRect rc = Other->gui::TCustomGrid::CellRect(1, 2);
    const int x = (rc.Left + rc.Right) / 2, y = (rc.Top + rc.Bottom) / 2;
    // Pressing inside the selection keeps the block selected, so it can be dragged.
    gui::sim::MouseDown(Other, gui::TMouseButton::mbLeft, x, y);
    EXPECT_TRUE(Other->SelectionClick());
    EXPECT_EQ(Other->Selection(), (gui::TGridRect{1, 2, 2, 3}));  // the press keeps the selection
    // A move of 3 pixels on each axis starts no drag. A move of 4 on one axis does, and the whole
    // scripted drag runs inside that call.
    gui::sim::MouseMove(Other, x + 3, y - 3, {gui::TShiftStateItem::ssLeft});
    EXPECT_TRUE(events.empty());
    gui::sim::MouseMove(Other, x + 4, y, {gui::TShiftStateItem::ssLeft});
    EXPECT_EQ(events, (std::vector<std::string>{"start 1,2", "stop 2"}));
    // Moved: the block landed in G and left the source.
    EXPECT_EQ(G->Cells(2, 6), "1,2");
    EXPECT_EQ(G->Cells(3, 7), "2,3");
    EXPECT_EQ(Other->Cells(1, 2), "");
    EXPECT_EQ(Other->Cells(2, 3), "");
    EXPECT_EQ(Other->Cells(3, 3), "3,3");
    gui::sim::MouseUp(Other, gui::TMouseButton::mbLeft, x + 4, y);

    // A press and release without moving selects the cell.
    Other->SetSelection({1, 4, 2, 5});
    const gui::TRect r2 = Other->gui::TCustomGrid::CellRect(2, 5);
    gui::sim::MouseDown(Other, gui::TMouseButton::mbLeft, r2.Left + 10, r2.Top + 5);
    gui::sim::MouseMove(Other, r2.Left + 12, r2.Top + 6, {gui::TShiftStateItem::ssLeft});
    gui::sim::MouseUp(Other, gui::TMouseButton::mbLeft, r2.Left + 12, r2.Top + 6);
    EXPECT_EQ(Other->Selection(), (gui::TGridRect{2, 5, 2, 5}));
    EXPECT_FALSE(Other->SelectionClick());
    Other->SetOleDragInput(nullptr);
}

// Rows dragged and dropped higher up in their own grid (row select, the
// rows removed after a move): the dragged rows are the ones removed,
// whether the drop inserted rows for them or wrote over rows.
TEST_F(DropFixture, RowsMovedUpInTheirOwnGridLeaveFromWhereTheyWere)
{
    // Both passes use the same grid, so the cells and row count are restored first.
    for (bool insert : {false, true}) {
        SCOPED_TRACE(insert ? "inserting" : "writing over");
        for (int r = 0; r < 10; ++r)
            for (int c = 0; c < 5; ++c) G->SetCells(c, r, std::to_string(c) + "," + std::to_string(r));
        G->SetRowCount(10);
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRowSelect});
        TDragDropSettings* dd = G->DragDropSettings();
        dd->SetOleDropSource(true);
        dd->SetOleRemoveRows(true);
        dd->SetOleInsertRows(insert);
        // With row selection, rows 5 and 6 are dragged and dropped on row 2.
        G->SetSelection({1, 5, 4, 6});
        Script s;
        s.Add(ScreenCentre(G, 2, 2), true);
        s.Add(ScreenCentre(G, 2, 2), true);
        s.Add(ScreenCentre(G, 2, 2), false);
        G->SetOleDragInput(&s);
        const gui::TPoint p = Centre(2, 5);
        gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, p.X, p.Y);
        // A 6-pixel move is past the threshold, so the drag starts here.
        gui::sim::MouseMove(G, p.X + 6, p.Y, {gui::TShiftStateItem::ssLeft});
        gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, p.X + 6, p.Y);
        G->SetOleDragInput(nullptr);
        std::vector<std::string> col0, col1;
        for (int r = 0; r < G->RowCount(); ++r) {
            col0.push_back(G->Cells(0, r));
            col1.push_back(G->Cells(1, r));
        }
        if (insert) {
            // Inserting: rows 5 and 6 go in before row 2, then their old copies, now at 7 and 8,
            // are removed. The result is ten rows ordered 0,1,5,6,2,3,4,7,8,9.
            EXPECT_EQ(col1, (std::vector<std::string>{"1,0", "1,1", "1,5", "1,6", "1,2", "1,3", "1,4", "1,7", "1,8",
                                                      "1,9"}));
        } else {
            // Writing over: rows 5 and 6 replace rows 2 and 3, then rows 5 and 6 are removed,
            // leaving eight rows. Column 0 is not written by the drop, so rows 2 and 3 there keep
            // "0,2" and "0,3".
            EXPECT_EQ(col0, (std::vector<std::string>{"0,0", "0,1", "0,2", "0,3", "0,4", "0,7", "0,8", "0,9"}));
            EXPECT_EQ(col1, (std::vector<std::string>{"1,0", "1,1", "1,5", "1,6", "1,4", "1,7", "1,8", "1,9"}));
        }
    }
}

// Without the data-exchange hooks a drop writes no fixed cell: a block
// moved onto the fixed column leaves the cells that would have gone there
// in the source.
TEST_F(DropFixture, AMoveWithoutHooksTakesOutOnlyTheCellsTheDropWrote)
{
    Other->DragDropSettings()->SetOleDropSource(true);
    Other->SetOptions(Other->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
    Other->SetSelection({2, 2, 3, 3});
    Script s;
    // Every step holds the pointer over G's fixed column 0, at row 5.
    s.Add(ScreenCentre(G, 0, 5), true);
    s.Add(ScreenCentre(G, 0, 5), true);
    s.Add(ScreenCentre(G, 0, 5), false);
    Other->SetOleDragInput(&s);
    const gui::TRect rc = Other->gui::TCustomGrid::CellRect(2, 2);
    const gui::TPoint p{(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
    gui::sim::MouseDown(Other, gui::TMouseButton::mbLeft, p.X, p.Y);
    gui::sim::MouseMove(Other, p.X + 6, p.Y, {gui::TShiftStateItem::ssLeft});
    gui::sim::MouseUp(Other, gui::TMouseButton::mbLeft, p.X + 6, p.Y);
    Other->SetOleDragInput(nullptr);
    // The block's first column would have gone to fixed column 0, which stays "0,5". Its second
    // column fills G's column 1 as "3,2" and "3,3". So the source clears only column 3 and keeps
    // column 2.
    EXPECT_EQ(G->Cells(0, 5), "0,5");
    EXPECT_EQ(G->Cells(1, 5), "3,2");
    EXPECT_EQ(G->Cells(1, 6), "3,3");
    EXPECT_EQ(Other->Cells(2, 2), "2,2");
    EXPECT_EQ(Other->Cells(2, 3), "2,3");
    EXPECT_EQ(Other->Cells(3, 2), "");
    EXPECT_EQ(Other->Cells(3, 3), "");
}

// The drag loop lets the message loop run, where a window may close: the
// grid the drag started from and the one under the pointer freed on the
// way.  The drag ends (or goes on without that target) touching nothing of
// what was freed (the sanitizers see it).
TEST(GridDragFreed, AWindowFreedDuringTheDragEndsItCleanly)
{
    // In the first pass only the target grid is freed mid-drag. In the second the whole form goes,
    // with both grids.
    for (bool sourceToo : {false, true}) {
        SCOPED_TRACE(sourceToo);
        auto* form = new gui::TForm(nullptr);
        form->SetBounds(80, 80, 900, 420);
        auto grid = [form](int left) {
            auto* g = new TExStringGrid(form);
            g->SetParent(form);
            g->SetBounds(left, 0, 420, 300);
            g->SetColCount(5);
            g->SetRowCount(10);
            for (int r = 0; r < 10; ++r)
                for (int c = 0; c < 5; ++c) g->SetCells(c, r, std::to_string(c) + "," + std::to_string(r));
            return g;
        };
        TExStringGrid* source = grid(0);
        TExStringGrid* target = grid(440);
        form->Show();
        target->DragDropSettings()->SetOleDropTarget(true);
        source->DragDropSettings()->SetOleDropSource(true);
        source->SetOptions(source->Options() + gui::TGridOptions{gui::TGridOption::goRangeSelect});
        source->SetSelection({1, 2, 2, 3});
        const gui::TRect tc = target->gui::TCustomGrid::CellRect(2, 6);
        const gui::TPoint over = target->ClientToScreen({(tc.Left + tc.Right) / 2, (tc.Top + tc.Bottom) / 2});
        Script s;
        s.Add(over, true);
        // Runs on the second poll, so the loop still has one hover step and the release to handle
        // after the free.
        s.Add(over, true, [&] {
            if (sourceToo) {
                delete form;
                form = nullptr;
            } else {
                delete target;
            }
        });
        s.Add(over, true);
        s.Add(over, false);
        source->SetOleDragInput(&s);
        const gui::TRect rc = source->gui::TCustomGrid::CellRect(1, 2);
        const int x = (rc.Left + rc.Right) / 2, y = (rc.Top + rc.Bottom) / 2;
        // The handle is taken before the drag, so afterwards the test can check whether the source
        // still exists without touching it.
        const gui::HWND h = source->Handle();
        gui::sim::MouseDown(source, gui::TMouseButton::mbLeft, x, y);
        gui::sim::MouseMove(source, x + 6, y, {gui::TShiftStateItem::ssLeft});
        gui::Application->ProcessMessages();
        // The source's handle resolves to no control only in the pass that freed the form.
        EXPECT_EQ(gui::FindControl(h) == nullptr, sourceToo);
        // form is set to null only in the pass that freed it, so the checks and cleanup below run
        // only while the source lives.
        if (form) {
            // The target was freed before the release, so nothing was taken out of the source.
            EXPECT_EQ(source->Cells(1, 2), "1,2") << "the block left the source for a freed target";
            gui::sim::MouseUp(source, gui::TMouseButton::mbLeft, x + 6, y);
            source->SetOleDragInput(nullptr);
            delete form;
        }
    }
}
