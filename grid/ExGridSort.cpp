// Sorting of TExStringGrid: the row exchange, the sort keys read once
// before a sort, the quicksorts by one column, by the sort index list and
// inside groups, and the frame that brackets them (TGridSortSteps: what
// every sort keeps is stated in grid/ExGridSortSteps.h).  The comparison
// is in ExGridSortCompare.cpp, the restore of the unsorted order in
// ExGridUnSort.cpp, header clicks in ExGridSortHeader.cpp.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <string_view>
#include <typeinfo>
#include <unordered_map>
#include <unordered_set>

#include "grid/ExGrid.h"
#include "grid/ExGridHiddenRows.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"
#include "grid/ExGridSortJournal.h"
#include "grid/ExGridSortSteps.h"
#include "grid/ExGridSortText.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/rtl/Collation.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Strings.h"

namespace grid {

using namespace sorttext;

// --- the row exchange ---------------------------------------------------------------

void TExStringGrid::InitSortXRef()
{
    FSortRowXRef.resize(static_cast<std::size_t>(RowCount()));
    for (int i = 0; i < RowCount(); ++i) FSortRowXRef[static_cast<std::size_t>(i)] = i;
    FSortRowPosStale = true;
}

bool TExStringGrid::SortRefusesExchange(int aRow1, int aRow2)
{
    if (!GroupedForCalls()) return false;
    KeepSortGroupDepths();
    FUseSortDepths = true;
    auto walk = rtl::OnScopeExit([this] { FUseSortDepths = false; });
    return RefusesGroupedRowMove(aRow1, aRow2, true);
}

void TExStringGrid::SortSwapRows(int aRow1, int aRow2)
{
    TGridSortSteps(*this).SwapRows(aRow1, aRow2);
}

namespace {
// A cell's property record learns the row it stands on now.
void SortedCellLearnsRow(rtl::TObject* object, int row)
{
    if (auto* p = dynamic_cast<TCellProperties*>(object)) p->SetOwnerRow(row);
}
} // namespace

void TGridSortSteps::SwapRows(int aRow1, int aRow2)
{
    ++G.FSwaps;
    // Rows outside the grid are none to exchange (a row moved there would be lost).
    if (aRow1 == aRow2 || !G.ValidSortRow(aRow1) || !G.ValidSortRow(aRow2)) return;
    if (G.SortRefusesExchange(aRow1, aRow2)) return;
    SwapXRefEntries(aRow1, aRow2);
    if (G.FSortSettings->SingleColumn()) SwapSortedColumnCells(aRow1, aRow2);
    else if (!SwapWholeRows(aRow1, aRow2)) return;
    SortRowFollows(aRow1, aRow2);
    if (G.FSortJournal) G.FSortJournal->emplace_back(aRow1, aRow2);
}

void TGridSortSteps::SwapXRefEntries(int aRow1, int aRow2)
{
    std::vector<int>& xref = G.FSortRowXRef;
    const int n = static_cast<int>(xref.size());
    if (aRow1 < 0 || aRow2 < 0 || aRow1 >= n || aRow2 >= n) return;
    std::swap(xref[static_cast<std::size_t>(aRow1)], xref[static_cast<std::size_t>(aRow2)]);
    G.FSortRowPosStale = true;
}

// [Riders] with SingleColumn: the sorted column's texts and objects only.
void TGridSortSteps::SwapSortedColumnCells(int aRow1, int aRow2)
{
    const int c = G.RealColIndex(G.FSortSettings->Column());
    const std::string s1 = G.GetRawCellText(c, aRow1);
    rtl::TObject* o1 = G.GetRawObject(c, aRow1);
    rtl::TObject* o2 = G.GetRawObject(c, aRow2);
    G.SetRawCellText(c, aRow1, G.GetRawCellText(c, aRow2));
    G.SetRawCellText(c, aRow2, s1);
    G.SetRawObject(c, aRow1, o2);
    G.SetRawObject(c, aRow2, o1);
    SortedCellLearnsRow(o2, aRow1);
    SortedCellLearnsRow(o1, aRow2);
}

// [Riders]: texts, objects and the rows' state change places at once, then
// the property records learn their new row and the heights follow.
bool TGridSortSteps::SwapWholeRows(int aRow1, int aRow2)
{
    if (!ExchangeStoreSlotsTelling(aRow1, aRow2)) return false;
    PropertiesLearnRows(aRow1, aRow2);
    SwapRowHeights(aRow1, aRow2);
    return true;
}

// The exchange tells the rows' watchers [Handlers]: false when one freed
// the grid.  Only the exchange's own step of the stamp is the sort's: a
// handler that changed the rows on the way stays seen.
bool TGridSortSteps::ExchangeStoreSlotsTelling(int aRow1, int aRow2)
{
    const bool depthsKept = G.FSortDepthsStamp == G.FStructureStamp;
    const bool sortKept = !G.SortReshaped();
    const unsigned before = G.FStructureStamp;
    const rtl::TFreeWatch self(&G);
    {
        const rtl::TRestoreWhileThere exchanging(self, G.FSortExchanging, true);
        G.ExchangeStoreSlots(aRow1, aRow2);
    }
    if (self.Gone()) return false;
    const bool ownStepOnly = G.FStructureStamp == before + 1;
    // The exchange moved no header or summary row: the depths still hold.
    if (depthsKept && ownStepOnly) G.FSortDepthsStamp = G.FStructureStamp;
    // Nor is the sort's own exchange a handler's change of its rows.
    if (sortKept && ownStepOnly) G.FSortStamp = G.FStructureStamp;
    // A handler's reshape while the unsort order was kept: it no longer holds.
    if (!ownStepOnly) G.ForgetUnSortOrder();
    return true;
}

void TGridSortSteps::PropertiesLearnRows(int aRow1, int aRow2)
{
    if (!G.HasCellProps()) return;
    const int cols = G.StoreColCount();
    for (int c = 0; c < cols; ++c) {
        SortedCellLearnsRow(G.GetRawObject(c, aRow1), aRow1);
        SortedCellLearnsRow(G.GetRawObject(c, aRow2), aRow2);
    }
}

void TGridSortSteps::SwapRowHeights(int aRow1, int aRow2)
{
    const int h1 = G.RowHeights(aRow1), h2 = G.RowHeights(aRow2);
    if (h1 == h2) return;
    G.SetRowHeights(aRow1, h2);
    G.SetRowHeights(aRow2, h1);
}

// The row the sort keeps current moves with its record.
void TGridSortSteps::SortRowFollows(int aRow1, int aRow2)
{
    if (G.FSortRow == aRow1) G.FSortRow = aRow2;
    else if (G.FSortRow == aRow2) G.FSortRow = aRow1;
}


// --- controls placed in cells --------------------------------------------------------

std::vector<int> TGridSortSteps::ControlRowSlots(bool keepColumn0) const
{
    // [Riders]: with SingleColumn the controls stay.
    std::vector<int> slots(G.FControlItems.size(), -1);
    if (G.FSortSettings->SingleColumn()) return slots;
    for (std::size_t i = 0; i < G.FControlItems.size(); ++i) {
        const TExGridState::TGridControlItem& ci = G.FControlItems[i];
        if ((keepColumn0 && ci.X == 0) || G.IsHiddenRow(ci.Y)) continue;
        const int d = G.RealToDisplayRow(ci.Y);
        if (d >= 0 && d < G.RowCount()) slots[i] = G.RowSlot(d);
    }
    return slots;
}

void TGridSortSteps::ControlsFollowRowSlots(const std::vector<int>& slots)
{
    if (std::all_of(slots.begin(), slots.end(), [](int s) { return s < 0; })) return;
    std::unordered_map<int, int> rowOfSlot;
    rowOfSlot.reserve(static_cast<std::size_t>(G.RowCount()));
    for (int d = 0; d < G.RowCount(); ++d) rowOfSlot.emplace(G.RowSlot(d), d);
    for (std::size_t i = 0; i < slots.size() && i < G.FControlItems.size(); ++i) {
        if (slots[i] < 0) continue;
        const auto at = rowOfSlot.find(slots[i]);
        if (at != rowOfSlot.end()) G.FControlItems[i].Y = G.DisplayToRealRow(at->second);
    }
    G.CellControlsUpdate();
}

bool TExStringGrid::SortsByStoredText(int aCol)
{
    (void)aCol;
    return typeid(*this) == typeid(TExStringGrid);
}

// --- sort keys [Keys] ----------------------------------------------------------------

namespace {

// What CompareCells reads of one cell.
struct TSortKey {
    std::string Text;
    std::string Upper;   // AnsiUpperCase(Text), when case is ignored
    TRankedText Ranked;  // the automatic style's rank and value
    bool Slow = false;   // a cell with properties: CompareCells decides
};

// Keys of the rows left..right and of the pivot row only, so that sorting
// many small ranges (inside groups) costs their size, not the grid's.
struct TSortKeys {
    bool Automatic = false;
    bool IgnoreCase = false;
    std::vector<std::vector<TSortKey>> Columns;
    int Left = 0;    // the row of slot 0
    int Pivot = -1;  // the row of the last slot

    bool Has(std::size_t slot) const { return slot < Columns.size(); }
    std::size_t Index(int row) const
    {
        return row == Pivot && !Columns.empty() ? Columns[0].size() - 1 : static_cast<std::size_t>(row - Left);
    }
    const TSortKey& At(std::size_t slot, int row) const { return Columns[slot][Index(row)]; }

    void Read(TExStringGrid& g, const std::vector<int>& cols, int left, int right, int pivot)
    {
        const TSortSettings& ss = *g.SortSettings();
        Automatic = ss.AutoFormat();
        IgnoreCase = ss.IgnoreCase();
        Left = left;
        Pivot = pivot;
        Columns.assign(cols.size(), std::vector<TSortKey>(static_cast<std::size_t>(std::max(0, right - left + 1)) + 1));
        for (std::size_t k = 0; k < cols.size(); ++k) {
            for (int row = left; row <= right; ++row) Columns[k][Index(row)] = ReadKey(g, cols[k], row);
            Columns[k].back().Slow = true;  // the pivot row's, until a row is copied there
        }
    }
    // The plain branch of SortCellData, and what the comparison derives.
    TSortKey ReadKey(TExStringGrid& g, int col, int row) const
    {
        TSortKey key;
        rtl::TObject* object = nullptr;
        const bool inside = col >= 0 && row >= 0 && col < g.StoreColCount() && row < g.RowCount();
        const std::string* stored = inside ? g.FindCellData(col, row, object) : nullptr;
        if (object && dynamic_cast<TCellProperties*>(object)) {
            key.Slow = true;
            return key;
        }
        if (stored) key.Text = *stored;
        if (IgnoreCase) key.Upper = rtl::AnsiUpperCase(key.Text);
        if (Automatic) key.Ranked = RankAutomatic(key.Text, std::string(), std::string());
        return key;
    }
    void Swap(int a, int b)
    {
        for (auto& column : Columns) std::swap(column[Index(a)], column[Index(b)]);
    }
    void Copy(int from, int to)
    {
        for (auto& column : Columns) column[Index(to)] = column[Index(from)];
    }
};

// [Keys]: whether CompareCells on this column depends only on the stored
// texts: no handler or descendant supplies texts or formats, and rows swap
// the column's cells.
bool SortKeysUsable(TExStringGrid& g, int col)
{
    if (!g.SortsByStoredText(col)) return false;
    if (g.OnGetFormat || g.OnGetDisplText || g.OnGetDisplWideText || g.VirtualCells()) return false;
    if (col < 0 || col >= g.StoreColCount()) return false;
    if (col == 0 && g.MouseActions()->HotmailRowSelect()) return false;
    if (col == 1 && g.Grouping()->ShowGroupCount() && g.NumNodes() > 0) return false;
    const TSortSettings& ss = *g.SortSettings();
    if (ss.SingleColumn() && g.RealColIndex(ss.Column()) != col) return false;
    return true;
}

// CompareCells(col, a, b, direction) from the keys, into r; false (and
// nothing counted) for cells the keys cannot decide.
bool CompareKeyed(const TExStringGrid& g, const TSortKeys& keys, std::size_t slot, int a, int b,
                  TSortDirection direction, int& r)
{
    const TSortKey& k1 = keys.At(slot, a);
    const TSortKey& k2 = keys.At(slot, b);
    const TSortSettings& ss = *g.SortSettings();
    if (k1.Slow || k2.Slow || ss.AutoFormat() != keys.Automatic || ss.IgnoreCase() != keys.IgnoreCase) return false;
    auto alphabetic = [&] {
        const int byUpper = keys.IgnoreCase ? Sign(k1.Upper.compare(k2.Upper)) : 0;
        return byUpper != 0 ? byUpper : Sign(k1.Text.compare(k2.Text));
    };
    if (keys.Automatic) {
        r = CompareRanked(k1.Ranked, k2.Ranked);
        if (r == 0 && k1.Ranked.Rank == TTextRank::Word) r = alphabetic();
    } else {
        r = alphabetic();
    }
    if (ss.IgnoreBlanks()) {
        const bool last = ss.BlankPos() == TSortBlankPosition::blLast;
        const int s = direction == TSortDirection::sdAscending ? 1 : -1;
        if (k1.Text.empty() && !k2.Text.empty()) r = (last ? 1 : -1) * s;
        else if (k2.Text.empty() && !k1.Text.empty()) r = (last ? -1 : 1) * s;
    }
    return true;
}

// The moves of a sort with keys: the keys follow the row swaps, and the
// pivot row's cells are copied only when a comparison needs them (keys
// decide most without).  Until then the partition's swaps are followed,
// so that the copy takes the row that was chosen.  Without keys, or when a
// swap moves only the sorted column, the copy is made at once.
struct TKeyedMoves {
    TSortKeys& Keys;
    const std::function<void(int)> CopyRow;  // CopyToPivotRow
    const int Row;                           // the pivot row
    const bool Lazy;
    // Whether a row compares equal in every column to an exact copy of
    // itself: no cell properties, no handlers and no row check boxes.
    const bool CopyEqual;
    int Source = -1;
    bool Pending = false;

    TKeyedMoves(const TExStringGrid& g, TSortKeys& keys, std::function<void(int)> copyRow)
        : Keys(keys), CopyRow(std::move(copyRow)), Row(g.RowCount() - 2),
          Lazy(keys.Has(0) && !g.SortSettings()->SingleColumn()),
          CopyEqual(Lazy && !g.HasCellProps() && !g.MouseActions()->HotmailRowSelect())
    {
    }
    void ChoosePivot(int source)
    {
        Pending = Lazy;
        Source = source;
        if (!Lazy) CopyRow(source);
        Keys.Copy(source, Row);
    }
    // After the grid swapped rows i and j.
    void Swapped(int i, int j)
    {
        Keys.Swap(i, j);
        if (!Pending) return;
        if (Source == i) Source = j;
        else if (Source == j) Source = i;
    }
    // Rows a and b are the pivot and the row it copies, in either order.
    bool Copies(int a, int b) const
    {
        return CopyEqual && Pending && ((a == Row && b == Source) || (b == Row && a == Source));
    }
    // Before a comparison that reads cells of rows a and b.
    void Need(int a, int b)
    {
        if (Pending && (a == Row || b == Row)) {
            Pending = false;
            CopyRow(Source);
        }
    }
    // One column's comparison of rows a and b: from the keys in slot (-1:
    // none) when they decide it, counted in compares; else cells(), the
    // cells' comparison, once the pivot row holds its cells.
    template <typename Cells>
    int Column(const TExStringGrid& g, int slot, int a, int b, TSortDirection direction, int& compares,
               const Cells& cells)
    {
        int r = 0;
        if (slot >= 0 && CompareKeyed(g, Keys, static_cast<std::size_t>(slot), a, b, direction, r)) {
            ++compares;
            return r;
        }
        Need(a, b);
        return cells();
    }
};

} // namespace

// Whether fewer than half of the sorted column's texts in left..right are
// distinct.
static bool ManyTies(const TSortKeys& keys, int left, int right)
{
    std::unordered_set<std::string_view> distinct;
    const int n = right - left + 1;
    for (int row = left; row <= right; ++row) distinct.insert(keys.At(0, row).Text);
    return static_cast<int>(distinct.size()) * 2 < n;
}

// --- quicksort ------------------------------------------------------------------------

// The pivot row is the second of the three scratch rows below the normal rows.
void TGridSortSteps::CopyToPivotRow(int aRow)
{
    const int pivot = G.RowCount() - 2;
    const int cols = G.StoreColCount();
    const bool display = (G.OnGetDisplText || G.VirtualCells()) && G.FSortSettings->SortOnVirtualCells();
    // [Handlers]: the copy ends at a freed grid or a reshape (the sort then
    // ends too); a handler's row move keeps the counts but may have put a
    // data row where the pivot row was.
    const int rows = G.RowCount();
    const rtl::TFreeWatch self(&G);
    if (G.SortReshaped()) return;
    for (int c = 0; c < cols; ++c) {
        std::string text = display ? G.GetCellText(c, aRow) : G.GetRawCellText(c, aRow);
        if (self.Gone() || G.RowCount() != rows || G.StoreColCount() != cols || G.SortReshaped()) return;
        G.SetRawCellText(c, pivot, text);
        G.SetRawObject(c, pivot, G.GetRawObject(c, aRow));
    }
}

// What one quicksort run asks of the sort it runs for: the comparisons
// against the pivot row, the equality that spares an exchange, the pivot
// copy and the row exchange.
struct TQuickSortSteps {
    bool SkipEqual = false;                     // rows that compare equal stay
    std::function<bool(int, int)> PivotAfter;   // (pivot, i): the pivot row sorts after row i
    std::function<bool(int, int)> AfterPivot;   // (j, pivot): row j sorts after the pivot row
    std::function<bool(int, int)> EqualRows;    // (i, j), asked only with SkipEqual
    std::function<void(int)> CopyPivot;         // the row copied into the pivot row
    std::function<void(int, int)> SwapRows;     // rows i and j change places
};

// One quicksort of the rows left..right: Hoare partitioning around the
// middle row, copied into the pivot row; the smaller part nests and the
// larger one loops, so that the nesting stays below log2 of the rows.
// Each comparison and the pivot copy may call out [Handlers]: the run
// stops at the first check after one, and a row moves only right after
// that check (Exchange).
class TQuickSortRun {
public:
    TQuickSortRun(TExStringGrid& g, const TQuickSortSteps& steps)
        : G(g), Steps(steps), Self(&g), Rows(g.RowCount()), Cols(g.ColCount())
    {
    }
    void Sort(int left, int right)
    {
        while (left < right && !Stopped()) {
            int i = left, j = right;
            if (!Partition(left, right, i, j)) return;
            if (j - left < right - i) {
                Sort(left, j);
                left = i;
            } else {
                Sort(i, right);
                right = j;
            }
        }
    }

private:
    // Whether a handler freed the grid or reshaped its rows or columns.
    bool Stopped() const
    {
        return Self.Gone() || G.RowCount() != Rows || G.ColCount() != Cols || G.SortReshaped();
    }
    // Rows left..j end up sorting no later than the middle row's copy,
    // rows i..right no earlier; false when the run stopped.
    bool Partition(int left, int right, int& i, int& j)
    {
        const int pivot = G.RowCount() - 2;
        Steps.CopyPivot((left + right) / 2);
        do {
            while (!Stopped() && Steps.PivotAfter(pivot, i) && i < right) ++i;
            while (!Stopped() && Steps.AfterPivot(j, pivot) && left < j) --j;
            if (Stopped()) return false;
            if (i <= j) {
                if (i != j && !(Steps.SkipEqual && Steps.EqualRows(i, j))) Exchange(i, j);
                ++i;
                --j;
            }
        } while (i <= j);
        return !Stopped();
    }
    // Rows i and j change places, unless the comparison that chose them
    // (or the exchange before) reached a handler that reshaped the rows.
    void Exchange(int i, int j)
    {
        if (!Stopped()) Steps.SwapRows(i, j);
    }

    TExStringGrid& G;
    const TQuickSortSteps& Steps;
    const rtl::TFreeWatch Self;
    const int Rows, Cols;
};

namespace {

// The keys of one column's sort: the sorted column's, and when ties go on
// to the columns after it (Full) and most values repeat, those too, since
// comparing the next columns of equal rows then costs most of the sort.
struct TColumnKeys {
    TSortKeys Keys;
    int Column = 0;
    std::vector<int> Slot;  // the key slot of Column + i (-1: none)

    void Read(TExStringGrid& g, int col, int left, int right)
    {
        Column = col;
        if (!SortKeysUsable(g, col)) return;
        std::vector<int> keyed{col};
        Slot.push_back(0);
        Keys.Read(g, keyed, left, right, g.RowCount() - 2);
        if (!g.SortSettings()->Full() || right <= left || !ManyTies(Keys, left, right)) return;
        for (int next = col + 1; next < g.ColCount(); ++next) {
            const bool usable = SortKeysUsable(g, next);
            Slot.push_back(usable ? static_cast<int>(keyed.size()) : -1);
            if (usable) keyed.push_back(next);
        }
        if (keyed.size() > 1) Keys.Read(g, keyed, left, right, g.RowCount() - 2);
    }
    int SlotOf(int col) const
    {
        const int i = col - Column;
        return i >= 0 && i < static_cast<int>(Slot.size()) ? Slot[static_cast<std::size_t>(i)] : -1;
    }
};

// The steps of a keyed quicksort: the comparison given, the pivot chosen
// and the rows exchanged through the keyed moves.
TQuickSortSteps KeyedSteps(TKeyedMoves& moves, const std::function<void(int, int)>& swapRows)
{
    TQuickSortSteps steps;
    steps.CopyPivot = [&moves](int r) { moves.ChoosePivot(r); };
    steps.SwapRows = [&moves, swapRows](int i, int j) {
        swapRows(i, j);
        moves.Swapped(i, j);
    };
    return steps;
}

} // namespace

// Equal in every column from the first (the pivot row against the row it
// copies): only the comparisons CompareRows would make are counted.
void TGridSortSteps::CountEqualRowCompares(int aCol)
{
    for (int col = aCol;; ++col) {
        if (!G.IsIgnoredColumn(col)) ++G.FCompares;
        if (!G.FSortSettings->Full() || col > G.ColCount() - 2) return;
    }
}

void TGridSortSteps::QuickSortRange(int aCol, int left, int right)
{
    G.FSortDir = G.FSortSettings->Direction() == TSortDirection::sdDescending ? -1 : 1;
    const int dir = G.FSortDir;
    TColumnKeys keyed;
    keyed.Read(G, aCol, left, right);
    TKeyedMoves moves(G, keyed.Keys, [this](int r) { CopyToPivotRow(r); });
    // [Order]: for grouping, texts the compare holds equal ("1", "01") are
    // ordered by text (the pivot row then holds the stored texts, not
    // shown ones).
    const bool tiesByText =
        G.FSortTiesByText && !((G.OnGetDisplText || G.VirtualCells()) && G.FSortSettings->SortOnVirtualCells());
    // CompareRows, the columns' cells read from the keys where they have
    // them; a freed grid or a reshape ends the comparing [Handlers].
    const int rows = G.RowCount();
    const rtl::TFreeWatch self(&G);
    auto byTextOnTie = [&](int col, int a, int b) {
        moves.Need(a, b);
        if (self.Gone() || G.SortReshaped()) return 0;
        return Sign(G.GetRawCellText(col, a).compare(G.GetRawCellText(col, b)));
    };
    auto compare = [&](int a, int b) {
        if (moves.Copies(a, b)) {
            CountEqualRowCompares(aCol);
            return 0;
        }
        for (int col = aCol;; ++col) {
            int r = 0;
            if (!G.IsIgnoredColumn(col)) {
                const TSortDirection direction = G.FSortSettings->Direction();
                r = moves.Column(G, keyed.SlotOf(col), a, b, direction, G.FCompares,
                                 [&] { return self.Gone() ? 0 : G.CompareCells(col, a, b, direction); });
                if (self.Gone()) return 0;
            }
            if (r == 0 && col == aCol && tiesByText) r = byTextOnTie(col, a, b);
            if (r != 0 || !G.FSortSettings->Full() || col > G.ColCount() - 2 || G.RowCount() != rows ||
                G.SortReshaped())
                return r;
        }
    };
    TQuickSortSteps steps = KeyedSteps(moves, [this](int i, int j) { G.SortSwapRows(i, j); });
    steps.SkipEqual = true;
    steps.PivotAfter = [&compare, dir](int p, int i) { return compare(p, i) == dir; };
    steps.AfterPivot = [&compare, dir](int j, int p) { return compare(j, p) == dir; };
    steps.EqualRows = [&compare](int i, int j) { return compare(i, j) == 0; };
    TQuickSortRun(G, steps).Sort(left, right);
}

void TGridSortSteps::QuickSortIndexedRange(int left, int right)
{
    G.FSortDir = G.FSortSettings->Direction() == TSortDirection::sdDescending ? -1 : 1;
    // The index entries' columns and directions; keys for the columns
    // that allow them.
    std::vector<int> cols;
    std::vector<bool> descending;
    for (int depth = 0; depth < G.FSortIndexes->Count(); ++depth) {
        const uint32_t entry = static_cast<uint32_t>(G.FSortIndexes->Items(depth));
        cols.push_back(static_cast<int>(entry & gridbase::TSortIndexList::cColumnMask));
        descending.push_back((entry & gridbase::TSortIndexList::cDescendingBit) != 0);
    }
    std::vector<int> keyed;
    for (int col : cols)
        if (SortKeysUsable(G, col) && std::find(keyed.begin(), keyed.end(), col) == keyed.end())
            keyed.push_back(col);
    TSortKeys keys;
    if (!keyed.empty()) keys.Read(G, keyed, left, right, G.RowCount() - 2);
    std::vector<int> slot(cols.size(), -1);
    for (std::size_t d = 0; d < cols.size(); ++d)
        for (std::size_t k = 0; k < keyed.size(); ++k)
            if (keyed[k] == cols[d]) slot[d] = static_cast<int>(k);
    TKeyedMoves moves(G, keys, [this](int r) { CopyToPivotRow(r); });
    const int rows = G.RowCount();
    const rtl::TFreeWatch self(&G);
    // CompareRowsIndexed(0, a, b) == 1, with the keys.
    auto after = [&](int a, int b) {
        if (moves.Copies(a, b)) {
            // Equal in every column: only the comparisons are counted.
            for (int col : cols) {
                if (!G.IsIgnoredColumn(col)) ++G.FCompares;
                if (!G.FSortSettings->Full()) return false;
            }
            return false;
        }
        for (std::size_t depth = 0; depth < cols.size(); ++depth) {
            const int col = cols[depth];
            const bool desc = descending[depth];
            const TSortDirection direction = desc ? TSortDirection::sdDescending : TSortDirection::sdAscending;
            int r = 0;
            if (!G.IsIgnoredColumn(col))
                r = moves.Column(G, slot[depth], a, b, direction, G.FCompares,
                                 [&] { return self.Gone() ? 0 : G.CompareCells(col, a, b, direction); });
            if (self.Gone()) return false;
            if (r != 0 || !G.FSortSettings->Full() || G.RowCount() != rows || G.SortReshaped())
                return (desc ? -r : r) == 1;
        }
        return false;
    };
    TQuickSortSteps steps = KeyedSteps(moves, [this](int i, int j) { G.SortSwapRows(i, j); });
    steps.PivotAfter = after;
    steps.AfterPivot = after;
    TQuickSortRun(G, steps).Sort(left, right);
}

// Three scratch rows below the rows (the pivot row among them), taken away
// again however the sort ends.  A compare handler may change the rows in the
// middle: the scratch rows are then found by their storage slots, which
// travel with them, and only they are taken away (the handler's rows stay).
// Only the scratch rows' own coming and going keeps the unsort order: a
// handler's reshape between forgets it, as it does outside a sort.
class TGridSortSteps::TScratchRows {
public:
    explicit TScratchRows(TExStringGrid& g)
        : G(g), Rows(g.RowCount()), Counted(Alive, g.FScratchRowCount, 3)
    {
        {
            const rtl::TRestoreWhileThere xrefKept(Alive, G.FSortExchanging, true);  // no sorted row moves
            G.gui::TCustomGrid::SetRowCount(Rows + 3);
            for (int r = Rows; r < Rows + 3; ++r) {
                Empty(r);
                Slots.push_back(G.RowSlot(r));
            }
        }
        G.FSortStamp = G.FStructureStamp;
        G.FSortFormats.clear();
    }
    TScratchRows(const TScratchRows&) = delete;
    TScratchRows& operator=(const TScratchRows&) = delete;
    ~TScratchRows() noexcept(false)
    {
        if (Alive.Gone()) return;  // a handler of the sort freed the grid
        G.FSortFormats.clear();
        Gate.Run([this] {
            // Taking the scratch rows away moves no sorted row: the unsort
            // order stands (a handler's reshape on the way forgot it).
            const rtl::TRestoreWhileThere xrefKept(Alive, G.FSortExchanging, true);
            const std::vector<int> scratch = ScratchRowsLeft();
            for (int r : scratch) Empty(r);
            // Each to the end (from the last one up, so that the others keep
            // their index), then cut off.
            const int count = G.RowCount();
            for (std::size_t k = scratch.size(); k-- > 0;) {
                const int to = count - 1 - static_cast<int>(scratch.size() - 1 - k);
                if (scratch[k] != to) G.MoveOwnRowBlock(scratch[k], 1, to);
            }
            const int rows = std::max(count - static_cast<int>(scratch.size()), 1);
            G.gui::TCustomGrid::SetRowCount(rows);
            G.SetNormalRowCount(rows);
        });
    }
    // Whether the rows are still those the sort started on (and the grid there).
    bool RowsKept() const { return !Alive.Gone() && G.RowCount() == Rows + 3 && !G.SortReshaped(); }

private:
    // The display rows that still hold a scratch row, ascending.
    std::vector<int> ScratchRowsLeft() const
    {
        std::vector<int> rows;
        if (!Alive.Gone() && G.RowCount() == Rows + 3 && G.RowSlot(Rows) == Slots[0] && G.RowSlot(Rows + 1) == Slots[1] &&
            G.RowSlot(Rows + 2) == Slots[2])
            return {Rows, Rows + 1, Rows + 2};
        for (int r = 0; r < G.RowCount(); ++r)
            if (std::find(Slots.begin(), Slots.end(), G.RowSlot(r)) != Slots.end()) rows.push_back(r);
        return rows;
    }
    // Objects there are only copies (or leftovers of removed rows): the
    // slots are emptied without freeing them.
    void Empty(int r)
    {
        for (int c = 0; c < G.StoreColCount(); ++c) {
            G.SetRawObject(c, r, nullptr);
            G.SetRawCellText(c, r, "");
        }
    }

    TExStringGrid& G;
    rtl::TFreeWatch Alive{&G};
    const int Rows;
    rtl::TRestoreWhileThere<int, rtl::TFreeWatch> Counted;  // the rows past the display-text events' count
    std::vector<int> Slots;
    rtl::TCallOutGate Gate;  // emptying the rows may reach the editor's look
};

// The sort under way holds its scratch rows (the pivot copy among them)
// after the data rows: a second sort would take them for data rows and
// the first would go on over rows the second moved.  A grouping or
// ungrouping under way has header rows among the data rows that a sort
// would mix in (its own sort comes before them).
void TGridSortSteps::RefuseSortInsideSort() const
{
    if (G.FScratchRowCount > 0) throw ZEziDoroZezuz("The grid cannot be sorted while it is being sorted");
    if (G.FIsGrouping && !G.FSortingForGrouping)
        throw ZEziDoroZezuz("The grid cannot be sorted while it is being grouped");
}

// The public quicksorts keep to the data rows [Sorted rows].
bool TExStringGrid::ClampToDataRows(int& left, int& right) const
{
    left = std::max(left, FixedRows());
    right = std::min(right, RowCount() - FFixedFooters - 1);
    return left < right;
}

namespace {
// The contracted nodes that a sort expands before it moves rows, contracted
// again when a raise stops the sort before its rows moved [Riders].  Done()
// marks the rows moved.
//
//   TNodesContractedBeforeSort contracted(*this);
//   ExpandNodesBeforeRowMoves({});
//   ... sort, journal.Finish() ...
//   contracted.Done();
class TNodesContractedBeforeSort {
public:
    explicit TNodesContractedBeforeSort(TExStringGrid& grid) : FGrid(grid), FSelf(&grid)
    {
        // Bottom up: contracting a node keeps the rows above it in place.
        for (int d = grid.RowCount() - 1; d >= 0; --d)
            if (grid.IsNode(d) && grid.GetNodeState(d)) FReals.push_back(grid.DisplayToRealRow(d));
    }
    ~TNodesContractedBeforeSort() noexcept(false)
    {
        if (std::uncaught_exceptions() == FUnwinding || FSelf.Gone()) return;
        FGate.Run([this] {
            for (int real : FReals) FGrid.ContractNode(FGrid.RealToDisplayRow(real));
        });
    }
    TNodesContractedBeforeSort(const TNodesContractedBeforeSort&) = delete;
    TNodesContractedBeforeSort& operator=(const TNodesContractedBeforeSort&) = delete;
    void Done() { FReals.clear(); }

private:
    TExStringGrid& FGrid;
    rtl::TFreeWatch FSelf;
    std::vector<int> FReals;
    int FUnwinding = std::uncaught_exceptions();
    rtl::TCallOutGate FGate;
};
} // namespace

// --- the grid's sorting calls ---------------------------------------------------------

void TExStringGrid::QuickSort(int aCol, int left, int right)
{
    TGridSortSteps(*this).QuickSort(aCol, left, right);
}

void TExStringGrid::QuickSortIndexed(int left, int right)
{
    TGridSortSteps(*this).QuickSortIndexed(left, right);
}

void TExStringGrid::QSort()
{
    if (FSortSettings->Column() < 0) return;
    TGridSortSteps steps(*this);
    steps.Frame(steps.SortsWithinGroups() ? TSortKind::skGroups : TSortKind::skColumn, false);
}

void TExStringGrid::QSortIndexed()
{
    if (static_cast<int>(FSortRowXRef.size()) != RowCount()) InitSortXRef();
    if (FSortIndexes->Count() == 0) throw ZEziDoroZezuz("No indexes specified for indexed sort");
    TGridSortSteps steps(*this);
    if (steps.SortsWithinGroups()) steps.Frame(TSortKind::skGroups, true);
    else steps.Frame(TSortKind::skIndexed, false);
}

void TExStringGrid::SortWithinGroups(bool indexed)
{
    if (indexed && FSortIndexes->Count() == 0) throw ZEziDoroZezuz("No indexes specified for indexed sort");
    if (!indexed && FSortSettings->Column() < 0) return;
    TGridSortSteps(*this).Frame(TSortKind::skGroups, indexed);
}

// --- the sort of all data rows ------------------------------------------------------

void TGridSortSteps::Frame(TSortKind kind, bool indexedGroups)
{
    RefuseSortInsideSort();
    G.CloseEditorsBeforeMove();
    // A sort inside the groups leaves the contracted ones as they are.
    TNodesContractedBeforeSort contracted(G);
    if (kind != TSortKind::skGroups) G.ExpandNodesBeforeRowMoves({});
    else contracted.Done();
    if (static_cast<int>(G.FSortRowXRef.size()) != G.RowCount()) G.InitSortXRef();
    if (kind == TSortKind::skColumn) G.FSortIndexes->Clear();
    const int rows = G.RowCount();
    const bool keep0 = KeepsColumn0();
    const std::vector<int> slots0 = keep0 ? ShownRowSlots() : std::vector<int>();
    const int top = G.TopRow();
    const int oldRow = G.Row();
    const std::vector<int> controls = ControlRowSlots(keep0);
    // A handler told of the row (OnRowChanged) may free the grid: then
    // nothing of it is touched.
    rtl::TFreeWatch self(&G);
    G.BeginUpdate();
    // Both run however the sort ends; their calls out may raise (to the
    // caller, unless a raise is on its way already).
    auto ended = rtl::OnScopeExitCallingOut([this, &self] {
        if (!self.Gone()) G.EndUpdate();
    });
    // Whether the rows were those the sort started on when it ended (also
    // by a raise), seen before the scratch rows go.
    bool rowsKept = false;
    auto restore = rtl::OnScopeExitCallingOut([this, &self, &slots0, top, &rowsKept] {
        if (self.Gone()) return;
        if (!slots0.empty() && rowsKept) PutColumn0Back(slots0);
        if (G.Navigation()->KeepScrollOnSort()) G.SetTopRow(std::min(top, std::max(0, G.RowCount() - 1)));
    });
    G.FSortRow = oldRow;
    SortDataRows(kind, indexedGroups, G.FixedRows(), rows - G.FFixedFooters - 1, self, rowsKept);
    if (self.Gone()) return;  // a compare or display handler freed the grid
    G.FSortRowsKept = rowsKept;
    contracted.Done();
    ControlsFollowRowSlots(controls);
    G.FSortEndStamp = G.FStructureStamp;
    RowBackAfterSort(kind, oldRow, self);
}

void TGridSortSteps::SortDataRows(TSortKind kind, bool indexedGroups, int first, int last,
                                  const rtl::TFreeWatch& self, bool& rowsKept)
{
    const int oldRow = G.FSortRow;
    TScratchRows scratch(G);
    if (G.FNavigation->MoveRowOnSort()) G.FSortRow = oldRow;
    // The rows' moves tell nobody; the clears after the sort do again,
    // also when a compare handler raised half-way.
    rtl::TRestoreWhileThere blockCellChange(self, G.FBlockCellChange,
                                            kind == TSortKind::skColumn || G.FBlockCellChange);
    TExStringGrid::TSortJournal journal(G, true);
    {
        const auto seen = rtl::OnScopeExit([&rowsKept, &scratch] { rowsKept = scratch.RowsKept(); });
        if (kind == TSortKind::skGroups) SortGroupRuns(first, last, indexedGroups, scratch);
        else if (first < last && kind == TSortKind::skColumn) QuickSortRange(G.FSortSettings->Column(), first, last);
        else if (first < last) QuickSortIndexedRange(first, last);
    }
    journal.Finish();
}

// Setting the row would add it to a disjunct row selection: no sort (by
// column, by index list or inside groups) changes what is selected.
void TGridSortSteps::RowBackAfterSort(TSortKind kind, int oldRow, const rtl::TFreeWatch& self)
{
    if (!G.FMouseActions->DisjunctRowSelect()) {
        rtl::TRestoreWhileThere entered(self, G.FEntered, false);
        if (G.FNavigation->MoveRowOnSort()) {
            if (G.FSortRow >= 0 && G.FSortRow < G.RowCount()) G.SetRow(G.FSortRow);
            if (!self.Gone()) G.FOldRowSel = -1;
        } else if (oldRow >= 0 && oldRow < G.RowCount()) {
            G.SetRow(oldRow);
        }
    }
    if (self.Gone()) return;
    if (kind == TSortKind::skColumn && G.OnRowChanged && !G.FNavigation->MoveRowOnSort())
        if (const auto handler = G.OnRowChanged) handler(&G, oldRow, G.Row());
}

// --- the sort of a range, and inside the groups ---------------------------------------

// On a grouped grid the range is sorted inside each group it reaches
// [Sorted rows].
void TGridSortSteps::QuickSort(int aCol, int left, int right)
{
    RefuseSortInsideSort();
    G.RefuseSortColumn(aCol, G.ColCount());
    SortRange(left, right, [this, aCol](int from, int to) { QuickSortRange(aCol, from, to); });
}

void TGridSortSteps::QuickSortIndexed(int left, int right)
{
    RefuseSortInsideSort();
    SortRange(left, right, [this](int from, int to) { QuickSortIndexedRange(from, to); });
}

void TGridSortSteps::SortRange(int left, int right, const std::function<void(int, int)>& sortRange)
{
    if (!G.ClampToDataRows(left, right)) return;
    G.CloseEditorsBeforeMove();
    TNodesContractedBeforeSort contracted(G);
    G.ExpandNodesBeforeRowMoves({&left}, &right);
    const std::vector<int> controls = ControlRowSlots(false);
    const rtl::TFreeWatch self(&G);
    {
        TScratchRows scratch(G);
        TExStringGrid::TSortJournal journal(G, true);
        if (!SortsWithinGroups()) sortRange(left, right);
        else ForEachGroupRun(left, right, [&scratch] { return scratch.RowsKept(); }, sortRange);
        journal.Finish();
    }
    if (self.Gone()) return;  // a compare or display handler freed the grid
    contracted.Done();
    ControlsFollowRowSlots(controls);
}

// The sort inside the groups: each contracted-or-not group of the deepest
// level is sorted run by run between its header and summary rows, while
// the rows are those the sort started on.
void TGridSortSteps::SortGroupRuns(int first, int last, bool indexed, const TScratchRows& scratch)
{
    const int rows = last + G.FFixedFooters + 1;
    int deepest = 0;
    for (int r = first; r < rows; ++r)
        if (G.IsNode(r)) deepest = std::max(deepest, G.GetNodeLevel(r));
    for (int r = first; r < rows && scratch.RowsKept(); ++r) {
        if (!G.IsNode(r) || G.GetNodeLevel(r) != deepest || G.GetNodeState(r)) continue;
        const int span = G.GetNodeSpan(r);
        if (span < 3) continue;
        // The group's data rows: its span, up to the next node or summary
        // row (a span may reach past rows removed from it); a header or
        // summary row hidden among them (a filter's) still parts the rows
        // of its group from those around it.
        int to = std::min(SpanEnd(r, span - 1), last);
        for (int x = r + 1; x <= to; ++x)
            if (G.IsNode(x) || G.IsSummary(x)) to = x - 1;
        ForEachGroupRun(r + 1, to, [&scratch] { return scratch.RowsKept(); },
                        [this, indexed](int from, int to) {
                            if (indexed) QuickSortIndexedRange(from, to);
                            else QuickSortRange(G.FSortSettings->Column(), from, to);
                        });
    }
}

void TGridSortSteps::ForEachGroupRun(int left, int right, const std::function<bool()>& rowsKept,
                                     const std::function<void(int, int)>& sortRun)
{
    const std::vector<int> hiddenHeaders = HiddenHeaderRows();
    auto parts = [this](int r) { return G.IsNode(r) || G.IsSummary(r); };
    for (int from = left; from <= right && rowsKept();) {
        if (parts(from)) {
            ++from;
            continue;
        }
        int to = from;
        while (to < right && !parts(to + 1) && !HiddenHeaderBetween(hiddenHeaders, to, to + 1)) ++to;
        if (to > from) sortRun(from, to);
        from = to + 1;
    }
}

// The real rows of the hidden header and summary rows, in order.
std::vector<int> TGridSortSteps::HiddenHeaderRows()
{
    std::vector<int> rows;
    for (int i = 0; i < G.NumHiddenRows(); ++i) {
        TGridItem* item = G.FGridItems->Items(i);
        const rtl::TStringList* cells = item->Items();
        const auto* props = cells->Count() > 0 ? dynamic_cast<TCellProperties*>(cells->Objects(0)) : nullptr;
        const auto* g = props ? dynamic_cast<TCellGraphic*>(props->GraphicObject()) : nullptr;
        if (g && (g->CellType() == TCellType::ctNode || g->CellType() == TCellType::ctSummary)) rows.push_back(item->Idx());
    }
    std::sort(rows.begin(), rows.end());
    return rows;
}

// Whether one of those lies between display rows above and below.
bool TGridSortSteps::HiddenHeaderBetween(const std::vector<int>& hidden, int above, int below)
{
    if (hidden.empty()) return false;
    const auto next = std::upper_bound(hidden.begin(), hidden.end(), G.DisplayToRealRow(above));
    return next != hidden.end() && *next < G.DisplayToRealRow(below);
}

// A sort over all rows would mix the header and summary rows in among the
// data rows.  (Group's own sort runs before the groups are made.)
bool TGridSortSteps::SortsWithinGroups() const
{
    return G.FGroupColumn > 0 && !G.FIsGrouping && G.FNumNodes > 0;
}

// --- column 0 kept in place -----------------------------------------------------------

bool TGridSortSteps::KeepsColumn0() const
{
    return G.FSortSettings->NormalCellsOnly() && G.FixedCols() > 0;
}

std::vector<int> TGridSortSteps::ShownRowSlots() const
{
    std::vector<int> slots(static_cast<std::size_t>(G.RowCount()));
    for (int r = 0; r < G.RowCount(); ++r) slots[static_cast<std::size_t>(r)] = G.RowSlot(r);
    return slots;
}

// [Riders]: column 0's cells back at the places the sort found them, named
// by their storage slots (slots[r] the row at r before).  The cells are
// read where they stand now, never kept across the sort's calls out (a
// handler may have freed one).  Only while the rows are those the sort
// started on: after a handler's reshape column 0 stays with the rows.
void TGridSortSteps::PutColumn0Back(const std::vector<int>& slots)
{
    const int rows = static_cast<int>(slots.size());
    if (G.RowCount() != rows) return;
    std::unordered_map<int, int> rowOfSlot;
    rowOfSlot.reserve(slots.size());
    for (int r = 0; r < rows; ++r) rowOfSlot.emplace(G.RowSlot(r), r);
    std::vector<std::string> texts(slots.size());
    std::vector<rtl::TObject*> objects(slots.size());
    for (int r = 0; r < rows; ++r) {
        const auto at = rowOfSlot.find(slots[static_cast<std::size_t>(r)]);
        if (at == rowOfSlot.end()) return;
        texts[static_cast<std::size_t>(r)] = G.GetRawCellText(0, at->second);
        objects[static_cast<std::size_t>(r)] = G.GetRawObject(0, at->second);
    }
    for (int r = 0; r < rows; ++r) G.SetRawObject(0, r, nullptr);
    for (int r = 0; r < rows; ++r) {
        rtl::TObject* object = objects[static_cast<std::size_t>(r)];
        G.SetRawCellText(0, r, texts[static_cast<std::size_t>(r)]);
        G.SetRawObject(0, r, object);
        SortedCellLearnsRow(object, r);
    }
}

void TExStringGrid::Sort(int aCol, TSortDirection direction)
{
    FSortSettings->SetColumn(aCol);
    FSortSettings->SetDirection(direction);
    QSort();
}

void TExStringGrid::SortByColumn(int aCol)
{
    if (RowCount() <= 1) return;
    FSortSettings->SetColumn(aCol);
    QSort();
}

bool TExStringGrid::SortLine(int aCol, int aRow1, int aRow2)
{
    // Its walk over the ties goes on into the hidden columns.
    RefuseSortColumn(aCol, ColCount() + NumHiddenColumns());
    if (!ValidSortRow(aRow1) || !ValidSortRow(aRow2)) return false;
    // A compare handler may free the grid, or reshape its rows: the two
    // row numbers may then name others (a fixed or footer row): no exchange.
    const rtl::TFreeWatch self(this);
    const unsigned stamp = FStructureStamp;
    const int rows = RowCount();
    for (;;) {
        const int r = CompareCells(aCol, aRow1, aRow2, FSortSettings->Direction());
        if (self.Gone() || FStructureStamp != stamp || RowCount() != rows) return false;
        if (r == FSortDir) {
            // The journal keeps the merged blocks [Riders].
            TSortJournal journal(*this, true);
            SortSwapRows(aRow1, aRow2);
            journal.Finish();
            return true;
        }
        if (r != 0) return false;
        if (aCol >= ColCount() + NumHiddenColumns() - 1) return false;
        ++aCol;
    }
}

} // namespace grid
