// ExGridSortJournal: the journal of the rows a sort exchanges (see
// TExStringGrid::FSortJournal), shared by sorting and grouping.
#pragma once

#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridMergeKeep.h"
#include "grid/ExGridSortSteps.h"
#include "platform/rtl/Destruction.h"

namespace grid {

// Keeps the journal of the sort that runs in the scope: a sort that does
// not finish (a compare or display-text handler raised) exchanges its rows
// back in reverse order, so that the rows stand as before it, never half
// sorted.  Finish() keeps the order reached and hands the exchanges on to
// the journal around it (a grouping that sorts first).
//
// A sort's journal (keepBlocks) also keeps the merged blocks: they are split
// before the first exchange, and at the end a block whose rows stayed side
// by side in order comes back where its rows went; one whose rows were
// taken apart, or that lost a row, stays split.  The rows are followed by
// their storage slots, which the exchanges carry: a handler that inserted,
// removed, moved or hid a row on the way (the sort stopped) leaves each
// block on its record, never on the row now at its old place.  A
// single-column sort moves one column's cells: a block holding that column
// comes back only where its rows all stayed, and stays split once a
// handler reshaped the rows.  While the rows change places a block merged
// or split by a handler reshapes them too (the sort stops); a kept block a
// handler splits (its cells are split already) stays split.
//
// A step's journal (a grouping that sorts first, !keepBlocks) keeps the
// blocks standing before the step: its sort leaves a block it parted split,
// and the step taken back brings the block's rows side by side again.  Once
// the rows stand on the places they held before the step, each such block
// is merged again (MergeBlocksBefore).
//
// Taking back: the rows stand while each storage slot is where the
// exchanges put it.  A handler that moved, swapped, inserted, removed or
// hid a row (and then raised) left them otherwise: the exchanges would mix
// its rows up, and they stay as it left them.
class TExStringGrid::TSortJournal {
public:
    explicit TSortJournal(TExStringGrid& g, bool keepBlocks = false)
        : G(g), Outer(g.FSortJournal), StartRows(g.RowCount())
    {
        if (keepBlocks) {
            SingleColumn = G.FSortSettings->SingleColumn();
            Rows = G.RowCount();
            // The structure's watchers (a stopped load's take-back) copy the
            // blocks before they are split, not at the first exchange.
            Blocks.emplace(G, TMergeKeep::TEveryBlock{SingleColumn ? G.RealColIndex(G.FSortSettings->Column()) : -1,
                                                      [&g](int firstRow) { g.TellStructureWatchers(firstRow); }});
            // No merged block: the blocks' rows need not be worked out.
            if (!Blocks->HoldsBlocks()) Blocks.reset();
            Slots = ShownRowSlots();
            Moving.emplace(Alive, G.FSortRowsMoving, this);
        } else {
            BlocksBefore = TMergeKeep::BlocksNow(G);
            if (!BlocksBefore.empty()) SlotsBefore = ShownRowSlots();
        }
        G.FSortJournal = &Swaps;
    }
    TSortJournal(const TSortJournal&) = delete;
    TSortJournal& operator=(const TSortJournal&) = delete;
    ~TSortJournal()
    {
        // A handler that freed the grid took the rows and their blocks along.
        if (Alive.Gone()) return;
        G.FSortJournal = nullptr;
        if (!Finished) {
            if (RowsStand()) TakeSwapsBack();
            try {
                Moving.reset();
                if (Blocks) Blocks->SetMap(BlockMap(false), false);
                Blocks.reset();
                MergeBlocksBefore();
            } catch (...) {
            }
        }
        G.FSortJournal = Outer;
    }
    void Finish()
    {
        Finished = true;
        if (Alive.Gone()) return;
        Moving.reset();  // merging the blocks again is the sort's own
        if (Outer) Outer->insert(Outer->end(), Swaps.begin(), Swaps.end());
        if (!Blocks) return;
        Blocks->SetMap(BlockMap(true), SingleColumn);
        Blocks.reset();
    }

    // A handler splits the cell c, r (a store column, a shown row) while the
    // rows change places: when the cell lies in a block kept split, the
    // block is the handler's to split and stays so.  Whether it did.
    bool ForgetKeptBlock(int c, int r)
    {
        if (!Blocks || r < 0 || r >= G.RowCount()) return false;
        const auto& before = RowOfSlotBefore();
        const auto at = before.find(G.RowSlot(r));
        return at != before.end() && Blocks->Forget(c, at->second);
    }

private:
    // The exchanges undone in reverse order (each is its own inverse).  A
    // block merged since the blocks were kept (by a handler, or over rows
    // an inner sort handed on) follows its rows back, or stays split where
    // they part: the exchanges never take its cells apart.  An override or
    // handler that raises here cannot stop the exception already on its way.
    void TakeSwapsBack()
    {
        if (Swaps.empty()) return;
        rtl::TRestoreOnExit swapCount(G.FSwaps);
        const int col = SingleColumn || G.FSortSettings->SingleColumn() ? G.RealColIndex(G.FSortSettings->Column()) : -1;
        std::optional<TMergeKeep> merged;
        try {
            merged.emplace(G, TMergeKeep::TEveryBlock{col, {}});
            if (!merged->HoldsBlocks()) merged.reset();
        } catch (...) {
        }
        for (auto it = Swaps.rbegin(); it != Swaps.rend(); ++it) try {
                G.SortSwapRows(it->first, it->second);
            } catch (...) {
            }
        try {
            if (merged && !Alive.Gone()) merged->SetMap(TMergeKeep::OrderMap(G.RowCount(), UndoneOrder()), col >= 0);
            merged.reset();
        } catch (...) {
        }
    }

    // The blocks standing before the step, merged again where the rows hold
    // their places of then (a handler that reshaped the rows left them
    // otherwise, and the blocks stay as they are).
    void MergeBlocksBefore()
    {
        if (BlocksBefore.empty() || Alive.Gone() || ShownRowSlots() != SlotsBefore) return;
        TMergeKeep::MergeAgain(G, BlocksBefore);
    }

    // order[row] is the row that stood there before the exchanges were undone.
    std::vector<int> UndoneOrder() const
    {
        std::vector<int> order(static_cast<std::size_t>(G.RowCount()));
        for (int r = 0; r < G.RowCount(); ++r) order[static_cast<std::size_t>(r)] = r;
        for (auto it = Swaps.rbegin(); it != Swaps.rend(); ++it)
            if (it->first >= 0 && it->second >= 0 && it->first < G.RowCount() && it->second < G.RowCount())
                std::swap(order[static_cast<std::size_t>(it->first)], order[static_cast<std::size_t>(it->second)]);
        return order;
    }

    // Whether the rows stand as the exchanges left them (see the class).
    // Without the slots (a grouping's journal, which puts its own rows in
    // and takes them out again) the row count tells.
    bool RowsStand() const
    {
        if (Slots.empty()) return G.RowCount() == StartRows;
        if (SingleColumn) return ShownRowSlots() == Slots;  // one column's cells moved, no slot
        std::vector<int> now = Slots;
        const int n = static_cast<int>(now.size());
        for (const auto& [a, b] : Swaps)
            if (a >= 0 && b >= 0 && a < n && b < n) std::swap(now[static_cast<std::size_t>(a)], now[static_cast<std::size_t>(b)]);
        return ShownRowSlots() == now;
    }

    // The row each storage slot stood on before the sort (made once asked).
    const std::unordered_map<int, int>& RowOfSlotBefore() const
    {
        if (SlotRows.empty()) {
            SlotRows.reserve(Slots.size());
            for (std::size_t r = 0; r < Slots.size(); ++r) SlotRows.emplace(Slots[r], static_cast<int>(r));
        }
        return SlotRows;
    }

    // Where each row before the sort stands now.  sorted: the exchanges
    // stand (else they were taken back).
    TLineMap BlockMap(bool sorted) const
    {
        const bool stand = ShownRowSlots() == Slots;
        if (SingleColumn) {
            // The sorted column's cells moved by the exchanges, the others
            // stayed with the rows: the exchanges name the rows only while
            // no handler moved one.
            if (!stand) return TLineMap(Rows);
            return sorted ? TMergeKeep::OrderMap(Rows, Order()) : TLineMap();
        }
        if (stand) return TLineMap();
        const std::unordered_map<int, int>& before = RowOfSlotBefore();
        // A row a handler inserted is none of the old ones.
        std::vector<int> order(static_cast<std::size_t>(G.RowCount()), -1);
        for (int r = 0; r < G.RowCount(); ++r)
            if (const auto at = before.find(G.RowSlot(r)); at != before.end()) order[static_cast<std::size_t>(r)] = at->second;
        TLineMap map = TMergeKeep::OrderMap(Rows, order);
        map.SplitAtInserted();
        return map;
    }

    // order[row] is the row that stood there before the sort.
    std::vector<int> Order() const
    {
        std::vector<int> order(static_cast<std::size_t>(Rows));
        for (int r = 0; r < Rows; ++r) order[static_cast<std::size_t>(r)] = r;
        for (const auto& [a, b] : Swaps)
            if (a >= 0 && b >= 0 && a < Rows && b < Rows) std::swap(order[static_cast<std::size_t>(a)], order[static_cast<std::size_t>(b)]);
        return order;
    }

    std::vector<int> ShownRowSlots() const { return TGridSortSteps(G).ShownRowSlots(); }

    TExStringGrid& G;
    rtl::TFreeWatch Alive{&G};
    std::vector<std::pair<int, int>>* Outer;
    std::vector<std::pair<int, int>> Swaps;
    const int StartRows;
    bool Finished = false;
    bool SingleColumn = false;
    int Rows = 0;
    std::vector<int> Slots;  // the shown rows' storage slots before the sort
    mutable std::unordered_map<int, int> SlotRows;  // slot -> its row in Slots
    std::optional<TMergeKeep> Blocks;
    std::vector<TMergeKeep::TBlock> BlocksBefore;  // a step's journal: the blocks before the step
    std::vector<int> SlotsBefore;                  // and the shown rows' slots then
    std::optional<rtl::TRestoreWhileThere<TSortJournal*, rtl::TFreeWatch>> Moving;
};

} // namespace grid
