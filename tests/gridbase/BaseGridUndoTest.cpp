// The undo/redo history of a grid's cell texts: single changes, sequences,
// the size limit, the mended registration after an Undo and the markers
// that are never written to a cell.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

#include "HangGuard.h"
#include "gridbase/BaseGrid.h"
#include "platform/gui/Forms.h"

using namespace gridbase;

namespace {

struct UndoFixture : testing::Test {
    gui::TForm Form{nullptr};
    TBaseGrid* G;
    ZAdiZaviDuraRavi* U;
    int Invalidations = 0;
    UndoFixture()
    {
        G = new TBaseGrid(&Form);
        G->SetColCount(5);
        G->SetRowCount(5);
        U = new ZAdiZaviDuraRavi(&Form);
        G->SetUndoRedo(U);
    }
    // A user's edit: the grid writes the cell and registers the change.
    void Edit(int c, int r, const std::string& text)
    {
        U->RegisterChange(c, r, G->GetCellText(c, r), text);
        G->SetCellText(c, r, text);
    }
    std::string Cell(int c, int r) { return G->GetCellText(c, r); }
};

} // namespace

TEST_F(UndoFixture, SingleChangesBackAndForth)
{
    EXPECT_EQ(U->Grid(), G);
    Edit(1, 1, "A");
    Edit(2, 2, "B");
    EXPECT_EQ(U->Level(), 2);
    U->Undo();
    EXPECT_EQ(Cell(2, 2), "");
    EXPECT_EQ(U->Level(), 1);
    EXPECT_EQ(G->Col(), 2);
    EXPECT_EQ(G->Row(), 2);
    U->Undo();
    EXPECT_EQ(Cell(1, 1), "");
    EXPECT_EQ(U->Level(), 0);
    EXPECT_FALSE(U->CanUndo());
    U->Undo();  // nothing left
    EXPECT_EQ(U->Level(), 0);
    U->Redo();
    EXPECT_EQ(Cell(1, 1), "A");
    EXPECT_EQ(U->Level(), 1);
    EXPECT_TRUE(U->CanRedo());
}

// Rows and columns that move under the history take its changes along: an
// Undo or Redo writes into the cell the change was made in, and a change of
// a deleted row is stepped over.
TEST_F(UndoFixture, ChangesFollowTheirCellsWhenRowsAndColumnsMove)
{
    for (int r = 0; r < 5; ++r) G->SetCellText(0, r, "row" + std::to_string(r));
    Edit(1, 1, "A");
    Edit(2, 3, "B");
    G->MoveRow(1, 4);     // row1 last
    G->MoveColumn(2, 0);  // column 2 first
    U->Undo();
    EXPECT_EQ(Cell(1, 2), "row3");
    EXPECT_EQ(Cell(0, 2), "");  // B taken back in its own cell
    EXPECT_EQ(G->Row(), 2);
    U->Undo();
    EXPECT_EQ(Cell(1, 4), "row1");
    EXPECT_EQ(Cell(2, 4), "");
    U->Redo();
    U->Redo();
    EXPECT_EQ(Cell(2, 4), "A");
    EXPECT_EQ(Cell(0, 2), "B");
    for (int r : {0, 1, 3}) EXPECT_EQ(Cell(2, r) + Cell(0, r), "") << r;

    G->MoveRow(2, 4);  // the row of B last, then gone
    G->SetRowCount(4);
    U->Undo();  // B's row went: A is taken back instead
    EXPECT_EQ(Cell(2, 3), "");
    EXPECT_EQ(U->Level(), 0);
    for (int r = 0; r < 4; ++r) EXPECT_EQ(Cell(0, r), "") << r;
}

// A history given to another grid names rows by their places from then on:
// the first grid's names of rows mean nothing to the second.
TEST_F(UndoFixture, AHistoryMovedToAnotherGridKeepsItsRowsPlaces)
{
    Edit(1, 1, "A");
    G->MoveRow(1, 3);  // A's row is row 3 now
    auto* other = new TBaseGrid(&Form);
    other->SetColCount(5);
    other->SetRowCount(5);
    other->MoveRow(0, 4);  // its slots elsewhere
    for (int r = 0; r < 5; ++r) other->SetCellText(1, r, "o" + std::to_string(r));
    other->SetUndoRedo(U);
    U->Undo();
    for (int r = 0; r < 5; ++r) EXPECT_EQ(other->GetCellText(1, r), r == 3 ? "" : "o" + std::to_string(r)) << r;
    U->Redo();
    EXPECT_EQ(other->GetCellText(1, 3), "A");
    EXPECT_EQ(Cell(1, 3), "A");  // the first grid is left alone
}

// An OnUndo handler that frees the grid half-way through a sequence: the
// rest of the sequence is not written anywhere, and the history stays usable.
TEST_F(UndoFixture, AGridFreedByTheHandlerEndsTheSequence)
{
    U->StartSequence();
    Edit(1, 1, "A");
    Edit(2, 2, "B");
    Edit(3, 3, "C");
    U->StopSequence();
    int calls = 0;
    U->OnUndo = [&](rtl::TObject*, TBaseGrid* grid, int, int, const std::string&, const std::string&) {
        if (++calls == 2) delete grid;
    };
    U->Undo();
    EXPECT_EQ(U->Grid(), nullptr);
    EXPECT_EQ(calls, 2);
    EXPECT_EQ(U->Level(), 0);
    U->Redo();  // no grid: nothing
    EXPECT_EQ(U->Level(), 0);
}

TEST_F(UndoFixture, SequenceUndoneAndRedoneInOrder)
{
    Edit(0, 0, "before");
    std::vector<std::string> undone, redone;
    U->OnUndo = [&](rtl::TObject* s, TBaseGrid* g, int c, int r, const std::string& orig, const std::string& now) {
        EXPECT_EQ(s, U);
        EXPECT_EQ(g, G);
        undone.push_back(std::to_string(c) + ":" + orig + ">" + now);
    };
    U->OnRedo = [&](rtl::TObject*, TBaseGrid*, int c, int, const std::string& orig, const std::string& now) {
        redone.push_back(std::to_string(c) + ":" + orig + ">" + now);
    };
    U->StartSequence();
    Edit(1, 0, "x");
    Edit(2, 0, "y");
    Edit(3, 0, "z");
    U->StopSequence();
    EXPECT_EQ(U->Level(), 6);

    U->Undo();
    EXPECT_EQ(undone, (std::vector<std::string>{"3:z>", "2:y>", "1:x>"}));  // last to first
    EXPECT_EQ(U->Level(), 1);
    EXPECT_EQ(Cell(0, 0), "before");
    EXPECT_EQ(Cell(2, 0), "");

    U->Redo();
    EXPECT_EQ(redone, (std::vector<std::string>{"1:>x", "2:>y", "3:>z"}));  // registered order
    EXPECT_EQ(U->Level(), 6);  // behind the stop marker
    EXPECT_EQ(Cell(3, 0), "z");
    EXPECT_FALSE(U->CanRedo());
}

TEST_F(UndoFixture, SequenceMovesTheCurrentCellOnce)
{
    G->SetRowCount(60);
    U->StartSequence();
    for (int r = 1; r < 60; ++r) Edit(1 + r % 4, r, "v" + std::to_string(r));
    U->StopSequence();
    G->SetCol(0);
    G->SetRow(0);
    int moves = 0;
    G->OnSelectCell = [&](rtl::TObject*, int, int, bool&) { ++moves; };
    U->Undo();
    EXPECT_LE(moves, 2);  // one column and one row step, not one per item
    EXPECT_EQ(Cell(2, 1), "");
    EXPECT_EQ(G->Col(), 2);  // on the last item taken back: the first of the sequence
    EXPECT_EQ(G->Row(), 1);
    moves = 0;
    U->Redo();
    EXPECT_LE(moves, 2);
    EXPECT_EQ(Cell(4, 59), "v59");
    EXPECT_EQ(G->Col(), 4);  // on the last item applied
    EXPECT_EQ(G->Row(), 59);
}

TEST_F(UndoFixture, MaxLevelKeepsTheNewestChanges)
{
    U->SetMaxLevel(3);
    Edit(0, 0, "1");
    Edit(0, 0, "2");
    Edit(0, 0, "3");
    Edit(0, 0, "4");
    EXPECT_EQ(U->Items()->Count(), 3);
    EXPECT_EQ(U->Level(), 3);
    EXPECT_EQ(U->Items()->Items(0)->Value(), "2");
    U->Undo();
    U->Undo();
    U->Undo();
    EXPECT_EQ(Cell(0, 0), "1");
    U->Undo();
    EXPECT_EQ(Cell(0, 0), "1");
}

// The mend: a change after an Undo replaces what was undone.
TEST_F(UndoFixture, ChangeAfterUndoDropsTheUndoneItems)
{
    Edit(1, 1, "A");
    Edit(1, 1, "B");
    U->Undo();
    EXPECT_EQ(Cell(1, 1), "A");
    Edit(1, 1, "C");
    EXPECT_EQ(U->Items()->Count(), 2);
    EXPECT_FALSE(U->CanRedo());
    U->Redo();  // nothing: B is gone
    EXPECT_EQ(Cell(1, 1), "C");
    U->Undo();  // the new change first
    EXPECT_EQ(Cell(1, 1), "A");
    U->Undo();
    EXPECT_EQ(Cell(1, 1), "");
    U->Redo();
    U->Redo();
    EXPECT_EQ(Cell(1, 1), "C");
}

// The mend: markers are never written to cell (-1, -1), and Level stays >= 0.
TEST_F(UndoFixture, MarkersAreSkipped)
{
    std::vector<int> cols;
    U->OnUndo = [&](rtl::TObject*, TBaseGrid*, int c, int, const std::string&, const std::string&) { cols.push_back(c); };
    U->OnRedo = U->OnUndo;
    Edit(1, 1, "A");
    U->StartSequence();
    U->Undo();  // right after StartSequence: the empty opening
    EXPECT_EQ(U->Level(), 1);
    EXPECT_TRUE(cols.empty());
    EXPECT_EQ(Cell(1, 1), "A");

    // A stop marker whose start was trimmed away.
    U->Reset();
    U->SetMaxLevel(2);
    U->StartSequence();
    Edit(2, 2, "x");
    Edit(3, 3, "y");  // the start marker goes
    U->StopSequence();
    ASSERT_FALSE(U->Items()->Items(0)->SequenceStart());
    U->Undo();
    EXPECT_EQ(U->Level(), 0);
    EXPECT_EQ(Cell(3, 3), "");
    U->Redo();  // onto a lone change, then a lone stop marker
    U->Redo();
    U->Redo();
    EXPECT_EQ(U->Level(), U->Items()->Count());
    for (int c : cols) EXPECT_GE(c, 0);
}

TEST_F(UndoFixture, ResetKeepsTheLevel)
{
    Edit(1, 1, "A");
    Edit(1, 1, "B");
    U->Reset();
    EXPECT_EQ(U->Items()->Count(), 0);
    EXPECT_EQ(U->Level(), 2);
    EXPECT_TRUE(U->CanUndo());
    U->Undo();
    U->Redo();
    EXPECT_EQ(Cell(1, 1), "B");
    Edit(2, 2, "C");
    EXPECT_EQ(U->Level(), 1);
}

TEST_F(UndoFixture, ChangesOfMergedCellsLandInTheBaseCell)
{
    G->MergeCells(1, 1, 2, 2);
    Edit(2, 2, "M");
    EXPECT_EQ(G->GetRawCellText(1, 1), "M");
    U->Undo();
    EXPECT_EQ(G->GetRawCellText(1, 1), "");
}

TEST_F(UndoFixture, FreeingEitherSideClearsTheLink)
{
    delete U;
    EXPECT_EQ(G->UndoRedo(), nullptr);
    auto* u2 = new ZAdiZaviDuraRavi(&Form);
    G->SetUndoRedo(u2);
    delete G;
    EXPECT_EQ(u2->Grid(), nullptr);
    u2->Undo();
}

// Every call on a history of 100,000 items: a trimmed history (each change
// past MaxLevel drops the oldest), single steps all the way down and up,
// a change over 100,000 undone items, a whole sequence and Reset.  The time
// limits are hang guards (each stage needs well under a second): a step that
// shifts the whole history per change takes minutes here.
TEST_F(UndoFixture, LongHistoriesStayLinear)
{
    constexpr int kItems = 100000;
    constexpr double kGuardMs = 10000 * tectest::kHangGuardFactor;
    auto start = std::chrono::steady_clock::now();
    const auto ms = [&] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    G->SetRowCount(10);
    U->SetMaxLevel(kItems);
    for (int k = 0; k < 10 * kItems; ++k) U->RegisterChange(1, k % 10, std::to_string(k), std::to_string(k + 1));
    EXPECT_LT(ms(), kGuardMs) << "trimming";
    ASSERT_EQ(U->Items()->Count(), kItems);
    EXPECT_EQ(U->Items()->Items(0)->OrigValue(), std::to_string(9 * kItems));  // the newest kept
    EXPECT_EQ(U->Level(), kItems);

    start = std::chrono::steady_clock::now();
    for (int k = 0; k < kItems; ++k) U->Undo();
    EXPECT_EQ(U->Level(), 0);
    EXPECT_EQ(Cell(1, 0), std::to_string(9 * kItems));  // the oldest kept change taken back
    for (int k = 0; k < kItems / 2; ++k) U->Redo();
    EXPECT_EQ(U->Level(), kItems / 2);
    for (int k = 0; k < kItems / 2; ++k) U->Undo();
    U->RegisterChange(2, 2, "", "x");  // drops the 100,000 undone items
    EXPECT_EQ(U->Items()->Count(), 1);
    EXPECT_FALSE(U->CanRedo());

    U->SetMaxLevel(0);
    U->StartSequence();
    for (int k = 0; k < kItems; ++k) U->RegisterChange(3, k % 10, "a", "b");
    U->StopSequence();
    U->Undo();
    EXPECT_EQ(U->Level(), 1);
    U->Redo();
    EXPECT_EQ(U->Level(), kItems + 3);
    U->Reset();
    EXPECT_EQ(U->Items()->Count(), 0);
    EXPECT_LT(ms(), kGuardMs) << "steps, sequence and reset";
}

// A grid and its history each let go of the other when either link is
// changed, so neither keeps the other past its end (a freed grid read by the
// history's destructor, or a freed history given changes by the grid).
TEST_F(UndoFixture, LinksAreLetGoOfOnBothSides)
{
    // An edit as the string grid makes it: registered with the grid's history.
    auto gridEdit = [this](int c, int r, const std::string& text) {
        if (ZAdiZaviDuraRavi* u = G->UndoRedo()) u->RegisterChange(c, r, G->GetCellText(c, r), text);
        G->SetCellText(c, r, text);
    };
    G->SetUndoRedo(nullptr);
    EXPECT_EQ(U->Grid(), nullptr) << "the grid unlinked the history";

    G->SetUndoRedo(U);
    auto* other = new TBaseGrid(&Form);
    other->SetUndoRedo(U);  // the history moves to another grid
    EXPECT_EQ(U->Grid(), other);
    EXPECT_EQ(G->UndoRedo(), nullptr) << "the first grid no longer names it";
    gridEdit(1, 1, "a");  // the first grid registers nothing
    EXPECT_EQ(U->Items()->Count(), 0);

    delete other;
    EXPECT_EQ(U->Grid(), nullptr) << "the freed grid is forgotten";
    G->SetUndoRedo(U);
    delete U;
    U = nullptr;
    EXPECT_EQ(G->UndoRedo(), nullptr) << "the freed history is forgotten";
    gridEdit(1, 2, "b");  // reaches no freed history
    EXPECT_EQ(Cell(1, 2), "b");
}

// A sequence opened and closed with nothing registered in it (a paste that
// wrote no cell) leaves the history as it was: the undone steps stay for
// Redo, the level and a mark too.  The first change registered drops them.
TEST_F(UndoFixture, AnEmptySequenceKeepsWhatWasUndone)
{
    const auto history = [this] {
        std::string s = std::to_string(U->Level()) + ":";
        for (int i = 0; i < U->Items()->Count(); ++i) {
            const TUndoRedoItem& item = *U->Items()->Items(i);
            s += item.SequenceStart() ? "[" : item.SequenceStop() ? "]" : item.Value();
        }
        return s;
    };
    const struct {
        const char* Name;
        std::function<void()> Run;
    } empties[] = {
        {"open, close",
         [this] {
             U->OpenSequence();
             U->CloseSequence();
         }},
        {"nested, none registering",
         [this] {
             U->OpenSequence();
             U->OpenSequence();
             U->CloseSequence();
             U->OpenSequence();
             U->CloseSequence();
             U->CloseSequence();
         }},
        {"a close with none open", [this] { U->CloseSequence(); }},
    };
    for (const bool marked : {false, true})
        for (const auto& e : empties) {
            SCOPED_TRACE(std::string(e.Name) + (marked ? ", a mark set" : ""));
            delete U;  // a new history each time
            U = new ZAdiZaviDuraRavi(&Form);
            G->SetUndoRedo(U);
            for (int c = 1; c < 5; ++c)
                for (int r = 1; r < 5; ++r) G->SetCellText(c, r, "");
            Edit(1, 1, "A");
            U->OpenSequence();
            Edit(2, 2, "B");
            Edit(3, 3, "C");
            U->CloseSequence();
            U->Undo();
            const std::string undone = history();
            ASSERT_EQ(undone, "1:A[BC]");
            ZAdiZaviDuraRavi::THistory mark;
            if (marked) U->MarkHistory(mark);
            e.Run();
            EXPECT_EQ(history(), undone);
            if (marked) {
                EXPECT_EQ(mark.Remaining, 5) << "no marked item set aside";
                EXPECT_EQ(mark.Dropped->Count(), 0);
                U->ReleaseHistory(mark);
            }
            U->Redo();
            EXPECT_EQ(Cell(2, 2) + Cell(3, 3), "BC");
            U->Undo();
            // A sequence that registers drops the undone one as its change
            // goes in, behind its own opening: one Undo takes it back.
            U->OpenSequence();
            U->OpenSequence();
            Edit(4, 4, "D");
            U->CloseSequence();
            Edit(4, 3, "E");
            U->CloseSequence();
            EXPECT_EQ(history(), "5:A[DE]");
            U->Undo();
            EXPECT_EQ(Cell(4, 4) + Cell(4, 3) + Cell(1, 1), "A");
            EXPECT_EQ(U->Level(), 1);
        }
}

// A mark made while a sequence is open and before its first change: taken
// back, the history loses the sequence's opening with the change, and the
// sequence, still open, opens again with its next change.
TEST_F(UndoFixture, ASequenceTakenBackByItsMarkOpensAgain)
{
    Edit(1, 1, "A");
    U->OpenSequence();
    ZAdiZaviDuraRavi::THistory mark;
    U->MarkHistory(mark);
    Edit(2, 2, "B");
    G->SetCellText(2, 2, "");
    U->RestoreHistory(mark);
    Edit(3, 3, "C");
    U->CloseSequence();
    ASSERT_EQ(U->Items()->Count(), 4);
    EXPECT_TRUE(U->Items()->Items(1)->SequenceStart());
    U->Undo();
    EXPECT_EQ(Cell(1, 1) + Cell(3, 3), "A");
    EXPECT_EQ(U->Level(), 1);
}
