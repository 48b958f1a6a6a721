// Blocks and rows dragged by the mouse as a move, inside one grid and to
// another, and drops of each kind through the platform's entry: a drop that
// writes nothing answers "no effect" and the source keeps its cells; a move
// takes out exactly the dragged rows, wherever the handlers put them; a drop
// of rich text or a URL lands in the cell it was asked about; a URL goes to
// OnOleDropURL alone; a block moved onto cells it overlaps keeps the dropped
// text.
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "GridCellsShot.h"
#include "GridDragScript.h"
#include "StoppedFixture.h"
#include "gridbase/BaseGrid.h"
#include "gridbase/grddd.h"
#include "gridio/GridClipboard.h"
#include "platform/gui/InputSim.h"

namespace GridDragMoveTest {

using GridStoppedLoadTest::StoppedFixture;
using grid::TExStringGrid;

using GridDragScript::Centre;
using GridDragScript::MouseDrag;

// A grid blocks are dragged out of (not editable: a drag starts only so)
// and dropped on; editable says whether dropped text is written.
void DragGrid(TExStringGrid& g, gui::TRect bounds, bool editable)
{
    g.SetBounds(bounds.Left, bounds.Top, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top);
    grid::TDragDropSettings* dd = g.DragDropSettings();
    dd->SetOleDropTarget(true);
    dd->SetOleDropSource(true);
    dd->SetShowCells(false);
    g.SetOptions(g.Options() - gui::TGridOptions{gui::TGridOption::goEditing});
    g.Navigation()->SetAllowClipboardAlways(editable);
}

void RowMoves(TExStringGrid& g)
{
    g.SetOptions(g.Options() + gui::TGridOptions{gui::TGridOption::goRowSelect});
    g.DragDropSettings()->SetOleRemoveRows(true);
    g.DragDropSettings()->SetOleInsertRows(true);
}

// Column c's texts, row by row.
std::vector<std::string> Column(TExStringGrid& g, int c)
{
    std::vector<std::string> v;
    for (int r = 0; r < g.RowCount(); ++r) v.push_back(g.Cells(c, r));
    return v;
}

const gui::TRect kLeft{0, 0, 290, 300}, kRight{300, 0, 590, 300};

// A move that writes nothing, inside one grid or to another: refused by
// OnOleDrop, or onto a grid that takes no dropped text.
TEST_F(StoppedFixture, AMoveThatWroteNothingKeepsTheDraggedCells)
{
    Form.Show();
    struct TCase {
        const char* Name;
        bool toOther, refused, editable;
    };
    const TCase cases[] = {
        {"refused inside one grid", false, true, true},
        {"refused by another grid", true, true, true},
        {"inside a grid that takes no text", false, false, false},
        {"onto a grid that takes no text", true, false, false},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        TExStringGrid* g = NewGrid(5, 8);
        DragGrid(*g, kLeft, k.editable);
        TExStringGrid* h = g;
        if (k.toOther) {
            h = NewGrid(5, 8);
            DragGrid(*h, kRight, k.editable);
        }
        int dropped = 0;
        h->OnOleDrop = [&](rtl::TObject*, int, int, const std::string&, bool& allow) { allow = !k.refused; };
        h->OnOleDropped = [&](rtl::TObject*, const gui::TGridRect&) { ++dropped; };
        int stopEffect = -1;
        g->OnOleDragStop = [&](rtl::TObject*, int effect) { stopEffect = effect; };
        g->SetSelection({1, 1, 2, 2});
        const std::string sourceBefore = State(*g), targetBefore = State(*h);
        MouseDrag(*g, *h, 1, 1, 3, 5);
        EXPECT_EQ(dropped, 1);
        EXPECT_EQ(stopEffect, gui::DROPEFFECT_NONE);
        EXPECT_EQ(State(*g), sourceBefore);
        EXPECT_EQ(State(*h), targetBefore);
        if (h != g) delete h;
        delete g;
    }
}

// The move that did write: the source block is cleared, the target holds it.
TEST_F(StoppedFixture, AMoveToAGridThatTakesTheTextClearsTheSource)
{
    Form.Show();
    TExStringGrid* g = NewGrid(5, 8);
    DragGrid(*g, kLeft, false);
    TExStringGrid* h = NewGrid(5, 8);
    DragGrid(*h, kRight, true);
    g->SetSelection({1, 1, 1, 1});
    MouseDrag(*g, *h, 1, 1, 3, 5);
    EXPECT_EQ(h->Cells(3, 5), "t1.1");
    EXPECT_EQ(g->Cells(1, 1), "");
}

// Each kind of drop through the platform's entry: "move" when it took the
// data, "no effect" when its handler refused it or nothing was there to
// take it.
TEST_F(StoppedFixture, EveryDropKindAnswersNoEffectWhenItTookNothing)
{
    Form.Show();
    gui::TDataObject text = gridbase::TSourceDataObject("A\tB", "", -1).ToDataObject();
    gui::TDataObject rich = gridbase::TSourceDataObject("R", "{\\rtf1 R}", -1).ToDataObject();
    gui::TDataObject url;
    url.SetText("http://example.org/a");
    url.SetData(gridbase::CF_URL(), {0});
    gui::TDataObject csv;
    csv.SetFiles({File("dropped.csv")});
    {
        std::ofstream(File("dropped.csv")) << "x,y\n";
    }
    gui::TDataObject column = gridbase::TSourceDataObject("", "", 1).ToDataObject();
    using G = TExStringGrid;
    const auto refuse = [](rtl::TObject*, int, int, const std::string&, bool& allow) { allow = false; };
    struct TCase {
        const char* Name;
        const gui::TDataObject* Data;
        std::function<void(G&)> Setup;
        int Want;
    };
    const int move = gui::DROPEFFECT_MOVE, none = gui::DROPEFFECT_NONE;
    const std::vector<TCase> cases = {
        {"text", &text, [](G&) {}, move},
        {"text refused", &text, [&](G& g) { g.OnOleDrop = refuse; }, none},
        {"text on a grid that takes none", &text,
         [](G& g) { g.SetOptions(g.Options() - gui::TGridOptions{gui::TGridOption::goEditing}); }, none},
        {"rich text", &rich, [](G&) { gridbase::SetRTFDragDrop(true); }, move},
        {"rich text refused", &rich,
         [&](G& g) {
             gridbase::SetRTFDragDrop(true);
             g.OnOleDrop = refuse;
         },
         none},
        {"URL", &url, [](G&) {}, move},
        {"URL refused", &url, [&](G& g) { g.OnOleDropURL = refuse; }, none},
        {"file", &csv, [](G&) {}, move},
        {"file refused", &csv, [&](G& g) { g.OnOleDropFile = refuse; }, none},
        {"column with its handler", &column, [](G& g) { g.OnOleDropCol = [](rtl::TObject*, int, int, int) {}; }, move},
        {"column without a handler", &column, [](G&) {}, none},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        G* g = NewGrid(5, 8);
        g->SetBounds(0, 0, 560, 300);
        g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        grid::TDragDropSettings* dd = g->DragDropSettings();
        dd->SetOleDropTarget(true);
        dd->SetOleAcceptFiles(true);
        dd->SetOleAcceptURLs(true);
        dd->SetOleColumnDragDrop(true);
        k.Setup(*g);
        const int ok = gui::DROPEFFECT_COPY | gui::DROPEFFECT_MOVE;
        const gui::TPoint pt = Centre(*g, 2, k.Data == &column ? 0 : 3);
        gridbase::TGRDDropTarget* t = g->GridDropTarget();
        t->DragEnter(*k.Data, {}, pt, ok);
        t->DragOver({}, pt, ok);
        const std::string before = State(*g);
        EXPECT_EQ(t->Drop(*k.Data, {}, pt, ok), k.Want);
        if (k.Want == none) {
            EXPECT_EQ(State(*g), before);
        }
        gridbase::SetRTFDragDrop(false);
        delete g;
    }
}

// A URL refused in OnOleDropURL is not dropped as text first: OnOleDrop is
// not asked and no row is inserted.
TEST_F(StoppedFixture, ARefusedUrlChangesNothing)
{
    Form.Show();
    TExStringGrid* g = NewGrid(5, 8);
    g->SetBounds(0, 0, 560, 300);
    grid::TDragDropSettings* dd = g->DragDropSettings();
    dd->SetOleDropTarget(true);
    dd->SetOleAcceptURLs(true);
    dd->SetOleInsertRows(true);
    int textAsked = 0;
    g->OnOleDrop = [&](rtl::TObject*, int, int, const std::string&, bool&) { ++textAsked; };
    g->OnOleDropURL = [](rtl::TObject*, int, int, const std::string&, bool& allow) { allow = false; };
    gui::TDataObject url;
    url.SetText("http://example.org/a");
    url.SetData(gridbase::CF_URL(), {0});
    const std::string before = State(*g);
    const int ok = gui::DROPEFFECT_COPY | gui::DROPEFFECT_MOVE;
    const gui::TPoint pt = Centre(*g, 2, 3);
    gridbase::TGRDDropTarget* t = g->GridDropTarget();
    t->DragEnter(url, {}, pt, ok);
    t->DragOver({}, pt, ok);
    EXPECT_EQ(t->Drop(url, {}, pt, ok), gui::DROPEFFECT_NONE);
    EXPECT_EQ(textAsked, 0);
    EXPECT_EQ(State(*g), before);
}

// A move inside one grid whose handlers reshape it: exactly the dragged rows
// (or cells) are taken out, wherever they are now; none other.
TEST_F(StoppedFixture, AMoveTakesOutTheDraggedRowsAfterAHandlerReshapedTheGrid)
{
    Form.Show();
    struct TCase {
        const char* Name;
        bool rows;
        bool inDropped;  // the reshape in OnOleDropped, else in OnOleDrop
    };
    const TCase cases[] = {
        {"rows, a row inserted by OnOleDropped", true, true},
        {"rows, a row inserted by OnOleDrop", true, false},
        {"a block, a row inserted by OnOleDropped", false, true},
        {"a block, a row inserted by OnOleDrop", false, false},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        TExStringGrid* g = NewGrid(4, 10);
        DragGrid(*g, kLeft, true);
        if (k.rows) RowMoves(*g);
        const auto insertAtTop = [g] {
            g->InsertRows(1, 1);
            g->SetCells(1, 1, "NEW");
        };
        if (k.inDropped) g->OnOleDropped = [=](rtl::TObject*, const gui::TGridRect&) { insertAtTop(); };
        else g->OnOleDrop = [=](rtl::TObject*, int, int, const std::string&, bool&) { insertAtTop(); };
        g->SetSelection(k.rows ? gui::TGridRect{1, 5, 3, 5} : gui::TGridRect{1, 5, 1, 5});
        MouseDrag(*g, *g, 1, 5, 1, 2);
        std::vector<std::string> want;
        if (k.rows) {
            // Row 5 went to row 2, the new row above it: every other row stays.
            want = {"t1.0", "NEW", "t1.1", "t1.5", "t1.2", "t1.3", "t1.4", "t1.6", "t1.7", "t1.8", "t1.9"};
        } else {
            // (1,5) written over (1,2), then cleared where it stands now (row 6).
            want = {"t1.0", "NEW", "t1.1", "t1.5", "t1.3", "t1.4", "", "t1.6", "t1.7", "t1.8", "t1.9"};
        }
        EXPECT_EQ(Column(*g, 1), want);
        delete g;
    }
}

// A handler that takes a dragged row away leaves nothing the move can
// follow: no other row is removed.
TEST_F(StoppedFixture, AMoveWhoseDraggedRowAHandlerRemovedRemovesNoOtherRow)
{
    Form.Show();
    TExStringGrid* g = NewGrid(4, 10);
    DragGrid(*g, kLeft, true);
    RowMoves(*g);
    g->OnOleDropped = [g](rtl::TObject*, const gui::TGridRect&) {
        // The dragged rows 5 and 6 are rows 6 and 7 after the drop's own row.
        for (int r = 0; r < g->RowCount(); ++r)
            if (g->Cells(1, r) == "t1.6" && r > 3) {
                g->RemoveRows(r, 1);
                break;
            }
    };
    g->SetSelection({1, 5, 3, 6});
    MouseDrag(*g, *g, 1, 5, 1, 2);
    const std::vector<std::string> want = {"t1.0", "t1.1", "t1.5", "t1.6", "t1.2", "t1.3",
                                           "t1.4", "t1.5", "t1.7", "t1.8", "t1.9"};
    EXPECT_EQ(Column(*g, 1), want);
}

// Rich text or a URL whose handler inserts a row above the asked cell: the
// drop lands in the asked cell where it is now, the cell moved into its
// place keeps its text.
TEST_F(StoppedFixture, RichTextAndUrlDropsLandInTheAskedCellAfterTheHandlerMovedIt)
{
    Form.Show();
    using Drop = void (*)(gridbase::TGRDDropTarget&, gui::TPoint);
    struct TCase {
        const char* Name;
        bool url;
        Drop Run;
        std::string Written;
    };
    const TCase cases[] = {
        {"rich text", false, [](gridbase::TGRDDropTarget& t, gui::TPoint p) { t.DropRTF(p, "{\\rtf1 R}"); }, "{\\rtf1 R}"},
        {"URL", true, [](gridbase::TGRDDropTarget& t, gui::TPoint p) { t.DropURL(p, "http://example.org/x"); },
         "http://example.org/x"},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        TExStringGrid* g = NewGrid(6, 8);
        g->SetBounds(0, 0, 560, 300);
        g->DragDropSettings()->SetOleDropTarget(true);
        std::string asked;
        const auto insertAbove = [&asked, g](rtl::TObject*, int r, int c, const std::string&, bool&) {
            asked = g->Cells(c, r);
            g->InsertRows(1, 1);
        };
        if (k.url) g->OnOleDropURL = insertAbove;
        else g->OnOleDrop = insertAbove;
        k.Run(*g->GridDropTarget(), Centre(*g, 2, 3));
        EXPECT_EQ(asked, "t2.3");
        EXPECT_EQ(g->Cells(2, 3), "t2.2");
        EXPECT_EQ(g->Cells(2, 4), k.Written);
        delete g;
    }
}

// A block moved inside one grid onto cells that overlap it: the move clears
// what is left of the source, not the cells the drop just wrote.
TEST_F(StoppedFixture, AMoveOntoCellsOverlappingItKeepsTheDroppedText)
{
    Form.Show();
    TExStringGrid* g = NewGrid(8, 8);
    DragGrid(*g, {0, 0, 560, 300}, true);
    g->SetSelection({1, 1, 2, 2});
    MouseDrag(*g, *g, 1, 1, 2, 2);
    const std::vector<std::string> col2 = {"t2.0", "", "t1.1", "t1.2", "t2.4", "t2.5", "t2.6", "t2.7"};
    EXPECT_EQ(Column(*g, 1), (std::vector<std::string>{"t1.0", "", "", "t1.3", "t1.4", "t1.5", "t1.6", "t1.7"}));
    EXPECT_EQ(Column(*g, 2), col2);
    EXPECT_EQ(g->Cells(3, 2), "t2.1");
    EXPECT_EQ(g->Cells(3, 3), "t2.2");
}


// A block holding part of a merge is widened to the whole merge, as a copy
// takes it: the base cell outside the selection moves with the block, and
// no cell outside the widened block changes.
TEST_F(StoppedFixture, AMoveOfPartOfAMergeTakesTheWholeMerge)
{
    Form.Show();
    TExStringGrid* g = NewGrid(5, 9);
    DragGrid(*g, {0, 0, 290, 400}, true);
    TExStringGrid* h = NewGrid(5, 9);
    DragGrid(*h, {300, 0, 590, 400}, true);
    g->MergeCells(1, 1, 2, 2);  // columns 1..2, rows 1..2, base (1, 1)
    g->SetSelection({2, 2, 3, 3});
    MouseDrag(*g, *h, 3, 3, 1, 5);
    EXPECT_EQ(h->Cells(1, 5), "t1.1");
    EXPECT_EQ(h->Cells(3, 5), "t3.1");
    EXPECT_EQ(h->Cells(3, 7), "t3.3");
    EXPECT_EQ(g->Cells(1, 1), "");
    EXPECT_EQ(g->Cells(3, 1), "");
    EXPECT_EQ(g->Cells(3, 3), "");
    for (auto [c, r] : {std::pair{4, 1}, {4, 3}, {1, 4}, {3, 4}, {0, 2}})
        EXPECT_EQ(g->Cells(c, r), "t" + std::to_string(c) + "." + std::to_string(r)) << c << "," << r;
    delete h;
    delete g;
}

// A copy, a cut and a drag take the same cells: each widens the selection
// to the smallest rectangle holding it and every merge it touches, again
// until nothing changes; hidden rows and columns inside it belong to it.
TEST_F(StoppedFixture, ACopyACutAndADragWidenASelectionToTheSameMerges)
{
    Form.Show();
    struct TShape {
        const char* Name;
        std::function<void(TExStringGrid&)> Apply;
        gui::TPoint Press;      // a plain selected cell the drag starts on
        gui::TGridRect Widened;  // shown columns
    };
    const TShape shapes[] = {
        {"cuts in from the bottom right", [](TExStringGrid& g) {
             g.MergeCells(1, 1, 2, 2);
             g.SetSelection({2, 2, 3, 3});
         }, {3, 3}, {1, 1, 3, 3}},
        {"cuts in from the top left", [](TExStringGrid& g) {
             g.MergeCells(3, 3, 2, 2);
             g.SetSelection({1, 1, 3, 3});
         }, {1, 1}, {1, 1, 4, 4}},
        {"cuts in from the left", [](TExStringGrid& g) {
             g.MergeCells(3, 2, 2, 1);
             g.SetSelection({1, 2, 3, 3});
         }, {1, 2}, {1, 2, 4, 3}},
        {"cuts in from above", [](TExStringGrid& g) {
             g.MergeCells(2, 3, 1, 3);
             g.SetSelection({1, 1, 2, 3});
         }, {1, 1}, {1, 1, 2, 5}},
        {"a merge over a hidden column", [](TExStringGrid& g) {
             g.MergeCells(2, 2, 3, 2);  // real columns 2..4
             g.HideColumn(3);
             g.SetSelection({1, 2, 2, 2});
         }, {1, 2}, {1, 2, 3, 3}},
        {"a merge whose first column is hidden", [](TExStringGrid& g) {
             g.MergeCells(2, 2, 3, 1);  // real columns 2..4, shown as 2..3
             g.HideColumn(2);
             g.SetSelection({3, 2, 4, 3});
         }, {3, 3}, {2, 2, 4, 3}},
        {"a merge whose last column is hidden", [](TExStringGrid& g) {
             g.MergeCells(2, 2, 3, 1);  // real columns 2..4, shown as 2..3
             g.HideColumn(4);
             g.SetSelection({1, 2, 2, 3});
         }, {1, 3}, {1, 2, 3, 3}},
        {"a merge over a hidden row", [](TExStringGrid& g) {
             g.MergeCells(2, 2, 2, 3);  // rows 2..4, shown as 2..3
             g.HideRow(3);
             g.SetSelection({3, 3, 4, 4});
         }, {3, 4}, {2, 2, 4, 4}},
        // A selection holds no fixed cell: a merge there widens nothing.
        {"a merge reaching into the fixed cells", [](TExStringGrid& g) {
             g.MergeCells(0, 0, 2, 2);
             g.SetSelection({1, 1, 2, 2});
         }, {2, 2}, {1, 1, 2, 2}},
        {"a merge into the fixed column beside a fixed merge", [](TExStringGrid& g) {
             g.MergeCells(0, 1, 2, 1);
             g.MergeCells(0, 2, 1, 4);  // fixed cells only
             g.SetSelection({1, 1, 1, 2});
         }, {1, 2}, {1, 1, 1, 2}},
        {"two merges chained", [](TExStringGrid& g) {
             g.MergeCells(1, 1, 3, 1);  // reaches column 3 of the next one
             g.MergeCells(3, 2, 2, 2);
             g.SetSelection({1, 1, 1, 2});
         }, {1, 2}, {1, 1, 4, 3}},
        {"rows apart", [](TExStringGrid& g) {
             g.MergeCells(2, 3, 2, 2);
             g.MouseActions()->SetDisjunctRowSelect(true);
             g.SetSelection({1, 4, 2, 4});
             g.SetRowSelect(1, true);
             g.SetRowSelect(4, true);
         }, {1, 4}, {1, 3, 3, 4}},
    };
    for (const TShape& k : shapes) {
        SCOPED_TRACE(k.Name);
        auto widened = [&](const std::function<void(TExStringGrid&)>& take) {
            TExStringGrid* g = NewGrid(7, 9);
            DragGrid(*g, kLeft, true);
            k.Apply(*g);
            take(*g);
            const gui::TGridRect s = g->Selection();
            delete g;
            return s;
        };
        EXPECT_EQ(widened([](TExStringGrid& g) { gridio::TGridClipboard(g).CopySelectionToClipboard(); }), k.Widened)
            << "copy";
        EXPECT_EQ(widened([](TExStringGrid& g) { gridio::TGridClipboard(g).CutSelectionToClipboard(); }), k.Widened)
            << "cut";
        EXPECT_EQ(widened([&](TExStringGrid& g) {
                      // Refused by the target: the drag changes no cell.
                      TExStringGrid* h = NewGrid(7, 9);
                      DragGrid(*h, kRight, true);
                      h->OnOleDrop = [](rtl::TObject*, int, int, const std::string&, bool& allow) { allow = false; };
                      MouseDrag(g, *h, k.Press.X, k.Press.Y, 1, 1);
                      delete h;
                  }),
                  k.Widened)
            << "drag";
    }
}

// A drag handler that raises: a move whose text is in (OnOleDropped raising)
// takes its cells out before the raise goes on; every exit leaves no arrow
// and no drag picture showing.
TEST_F(StoppedFixture, ARaisingDragHandlerLeavesAWholeMoveOrNoneAndNothingShowing)
{
    Form.Show();
    struct TRaise {
        const char* Name;
        std::function<void(TExStringGrid&, std::function<void()>)> Arm;
        bool Moved;
        int At;  // the call that raises
    };
    const TRaise raises[] = {
        {"OnOleDragOver", [](TExStringGrid& h, std::function<void()> boom) {
             h.OnOleDragOver = [boom](rtl::TObject*, int, int, bool&) { boom(); };
         }, false, 1},
        {"OnOleDrop", [](TExStringGrid& h, std::function<void()> boom) {
             h.OnOleDrop = [boom](rtl::TObject*, int, int, const std::string&, bool&) { boom(); };
         }, false, 1},
        {"OnOleDropped", [](TExStringGrid& h, std::function<void()> boom) {
             h.OnOleDropped = [boom](rtl::TObject*, const gui::TGridRect&) { boom(); };
         }, true, 1},
    };
    const auto saved = gui::Application->OnException;
    for (const TRaise& k : raises) {
        SCOPED_TRACE(k.Name);
        TExStringGrid* g = NewGrid(4, 9);
        DragGrid(*g, {0, 0, 290, 400}, true);
        g->DragDropSettings()->SetShowCells(true);
        TExStringGrid* h = NewGrid(4, 9);
        DragGrid(*h, {300, 0, 590, 400}, true);
        int calls = 0;
        k.Arm(*h, [&] {
            if (++calls == k.At) throw std::runtime_error("boom");
        });
        bool raised = false;
        gui::Application->OnException = [&](rtl::TObject*, const std::exception&) { raised = true; };
        g->SetSelection({1, 1, 2, 2});
        try {
            MouseDrag(*g, *h, 1, 1, 1, 5);
        } catch (const std::runtime_error&) {
            raised = true;
        }
        g->SetOleDragInput(nullptr);
        EXPECT_TRUE(raised);
        EXPECT_EQ(h->Cells(1, 5), k.Moved ? "t1.1" : "t1.5");
        EXPECT_EQ(h->Cells(2, 6), k.Moved ? "t2.2" : "t2.6");
        EXPECT_EQ(g->Cells(1, 1), k.Moved ? "" : "t1.1");
        EXPECT_EQ(g->Cells(2, 2), k.Moved ? "" : "t2.2");
        EXPECT_EQ(g->MoveForm(), nullptr);
        EXPECT_FALSE(h->MoveArrow(gridbase::TArrowDirection::arrLeft)->Visible());
        EXPECT_FALSE(h->MoveArrow(gridbase::TArrowDirection::arrDown)->Visible());
        delete h;
        delete g;
    }
    gui::Application->OnException = saved;
}

// Every text of both grids (hidden rows shown) with how often it stands.
std::map<std::string, int> Texts(TExStringGrid& g, std::map<std::string, int> into = {})
{
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.AllColCount(); ++c)
            if (const std::string t = g.GetRawCellText(c, r); !t.empty()) ++into[t];
    return into;
}

// The source's cells-changed handler reshaping the grid or raising at its
// 1st or 2nd call while a move takes its cells out (rows apart: several
// bands; inside one grid onto cells the block overlaps).  The move is
// whole: each dragged text stands once, every other text as often as
// before; the drag's stop is told, and a raise reaches the caller after it.
TEST_F(StoppedFixture, ASourceHandlerReshapingOrRaisingInTheTakeOutFindsTheMoveWhole)
{
    Form.Show();
    struct TShape {
        const char* Name;
        bool ToOther, RowSelect, Apart;
        gui::TGridRect Sel;
        int DropCol, DropRow;
        std::vector<int> Calls;  // the handler's calls that act (inside one grid the drop's notice is the 1st)
    };
    const TShape shapes[] = {
        {"block cells of rows apart, to another grid", true, false, true, {1, 1, 2, 1}, 1, 6, {1, 2}},
        {"rows apart, cleared, to another grid", true, true, true, {1, 1, 4, 1}, 1, 6, {1, 2}},
        {"block onto cells it overlaps", false, false, false, {1, 1, 2, 2}, 2, 2, {2, 3}},
        {"block onto cells it overlaps, up and left", false, false, false, {2, 2, 3, 3}, 1, 1, {2, 3}},
    };
    using TAct = std::function<void(TExStringGrid&)>;
    const std::pair<const char*, TAct> acts[] = {
        {"raise", [](TExStringGrid&) { throw std::runtime_error("boom"); }},
        {"insert a row", [](TExStringGrid& g) { g.InsertRows(1, 1); }},
        {"sort", [](TExStringGrid& g) { g.SortByColumn(4); }},
    };
    const auto saved = gui::Application->OnException;
    for (const TShape& k : shapes)
        for (const auto& [actName, act] : acts)
            for (int at : k.Calls) {
                SCOPED_TRACE(std::string(k.Name) + ", " + actName + " at call " + std::to_string(at));
                TExStringGrid* g = NewGrid(5, 9);
                DragGrid(*g, kLeft, true);
                TExStringGrid* h = g;
                if (k.ToOther) {
                    h = NewGrid(5, 9);
                    DragGrid(*h, kRight, true);
                    for (int r = 0; r < 9; ++r)
                        for (int c = 0; c < 5; ++c) h->SetCells(c, r, "u" + std::to_string(c) + "." + std::to_string(r));
                }
                if (k.RowSelect) g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goRowSelect});
                std::set<std::string> dragged;
                if (k.Apart) {
                    g->MouseActions()->SetDisjunctRowSelect(true);
                    g->SetSelection(k.Sel);
                    for (int r : {1, 3, 5}) {
                        g->SetRowSelect(r, true);
                        for (int c = k.Sel.Left; c <= k.Sel.Right; ++c) dragged.insert(g->Cells(c, r));
                    }
                } else {
                    g->SetSelection(k.Sel);
                    for (int r = k.Sel.Top; r <= k.Sel.Bottom; ++r)
                        for (int c = k.Sel.Left; c <= k.Sel.Right; ++c) dragged.insert(g->Cells(c, r));
                }
                // The cells the drop writes over, named by their texts.
                std::set<std::string> reach;
                const int lines = k.Apart ? 3 : k.Sel.Bottom - k.Sel.Top + 1;
                for (int r = k.DropRow; r < k.DropRow + lines; ++r)
                    for (int c = k.DropCol; c <= k.DropCol + k.Sel.Right - k.Sel.Left; ++c)
                        reach.insert(h->Cells(c, r));
                const std::map<std::string, int> before = k.ToOther ? Texts(*h, Texts(*g)) : Texts(*g);
                bool armed = false, raised = false;
                int calls = 0, stopEffect = -1;
                g->OnOleDragStart = [&](rtl::TObject*, int, int) { armed = true; };
                g->OnCellsChanged = [&, g](rtl::TObject*, const gui::TRect&) {
                    if (armed && ++calls == at) act(*g);
                };
                g->OnOleDragStop = [&](rtl::TObject*, int effect) { stopEffect = effect; };
                gui::Application->OnException = [&](rtl::TObject*, const std::exception&) { raised = true; };
                try {
                    MouseDrag(*g, *h, k.Sel.Left, k.Sel.Top, k.DropCol, k.DropRow);
                } catch (const std::runtime_error&) {
                    raised = true;
                }
                g->SetOleDragInput(nullptr);
                EXPECT_EQ(stopEffect, gui::DROPEFFECT_MOVE);
                EXPECT_EQ(raised, at <= calls && std::string(actName) == "raise");
                const std::map<std::string, int> after = k.ToOther ? Texts(*h, Texts(*g)) : Texts(*g);
                for (const auto& [text, n] : before) {
                    const auto it = after.find(text);
                    const int now = it == after.end() ? 0 : it->second;
                    if (dragged.count(text)) EXPECT_EQ(now, 1) << "dragged " << text;
                    else if (reach.count(text)) EXPECT_LE(now, n) << text;
                    else EXPECT_EQ(now, n) << text;
                }
                if (h != g) delete h;
                delete g;
            }
    gui::Application->OnException = saved;
}

// With an undo history, a move inside one grid is one step: Undo gives both
// its places back, Redo the move.  Between grids each history holds its
// own part: the source's Undo gives its cells back, the target's takes the
// text out.
TEST_F(StoppedFixture, AMoveIsUndoneWholeAndRedone)
{
    Form.Show();
    struct TCase {
        const char* Name;
        bool ToOther, RowSelect;
        gui::TGridRect Sel;
        int DropCol, DropRow;
        bool Merge = false;  // the block is one merge
    };
    const TCase cases[] = {
        {"column block inside one grid", false, false, {1, 7, 3, 7}, 1, 5},
        {"block onto cells it overlaps", false, false, {1, 1, 2, 2}, 2, 2},
        {"rows cleared, inside one grid", false, true, {1, 2, 3, 3}, 1, 6},
        {"merge inside one grid", false, false, {1, 1, 2, 2}, 1, 5, true},
        {"block to another grid", true, false, {1, 1, 2, 3}, 2, 4},
        {"rows cleared, to another grid", true, true, {1, 2, 3, 3}, 1, 6},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(k.Name);
        TExStringGrid* g = NewGrid(4, 9);
        DragGrid(*g, kLeft, true);
        g->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&Form));
        TExStringGrid* h = g;
        if (k.ToOther) {
            h = NewGrid(4, 9);
            DragGrid(*h, kRight, true);
            h->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&Form));
        }
        if (k.RowSelect) g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goRowSelect});
        if (k.Merge) g->MergeCells(k.Sel.Left, k.Sel.Top, k.Sel.Right - k.Sel.Left + 1, k.Sel.Bottom - k.Sel.Top + 1);
        g->SetSelection(k.Sel);
        const std::string sourceBefore = State(*g), targetBefore = State(*h);
        MouseDrag(*g, *h, k.Sel.Left, k.Sel.Top, k.DropCol, k.DropRow);
        const std::string sourceMoved = State(*g), targetMoved = State(*h);
        ASSERT_NE(sourceMoved, sourceBefore);
        g->UndoRedo()->Undo();
        EXPECT_EQ(State(*g), sourceBefore);
        EXPECT_FALSE(g->UndoRedo()->CanUndo());
        if (k.ToOther) {
            EXPECT_EQ(State(*h), targetMoved);
            h->UndoRedo()->Undo();
            EXPECT_EQ(State(*h), targetBefore);
            h->UndoRedo()->Redo();
            EXPECT_EQ(State(*h), targetMoved);
        }
        g->UndoRedo()->Redo();
        EXPECT_EQ(State(*g), sourceMoved);
        if (h != g) delete h;
        delete g;
    }
}

} // namespace GridDragMoveTest

namespace GridDragMoveTest {

// A move inside one grid of a block holding a merge (a covered cell with a
// text of its own), a check box and a coloured cell, onto cells apart from
// it (a merge with a covered text, a colour and a check box there) or
// overlapping it: Undo gives back exactly the grid before, Redo the grid
// after, the cells' looks included.
TEST_F(StoppedFixture, AMoveIsUndoneAndRedoneWithItsCellsLooksMergesAndCheckBoxes)
{
    Form.Show();
    struct TCase {
        const char* Name;
        int DropCol, DropRow;
    };
    for (const TCase k : {TCase{"apart", 1, 6}, TCase{"overlapping", 2, 2}}) {
        SCOPED_TRACE(k.Name);
        TExStringGrid* g = NewGrid(6, 10);
        DragGrid(*g, {0, 0, 560, 400}, true);
        g->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&Form));
        g->SetRawCellText(2, 2, "covered own");
        g->MergeCells(1, 1, 2, 2);
        g->AddCheckBox(3, 2, true, false);
        g->SetCellColor(1, 3, 0x00112233);
        g->SetRawCellText(3, 8, "covered target");
        g->MergeCells(2, 8, 2, 1);
        g->SetCellColor(2, 7, 0x00445566);
        g->AddCheckBox(3, 7, false, false);
        g->SetSelection({1, 1, 3, 3});
        const std::string before = RealColumnsShot(*g);
        MouseDrag(*g, *g, 1, 1, k.DropCol, k.DropRow);
        const std::string moved = RealColumnsShot(*g);
        ASSERT_NE(before, moved);
        g->UndoRedo()->Undo();
        EXPECT_EQ(before, RealColumnsShot(*g)) << "Undo";
        g->UndoRedo()->Redo();
        EXPECT_EQ(moved, RealColumnsShot(*g)) << "Redo";
        g->UndoRedo()->Undo();
        EXPECT_EQ(before, RealColumnsShot(*g)) << "Undo again";
        delete g;
    }
}

} // namespace GridDragMoveTest
