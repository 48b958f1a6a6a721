// GridClipboard's paste: the grid's growth for a paste, the shape a paste
// holds between its own structural steps, and the give-back of a growth
// that took no value.
#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "gridio/GridColumnStates.h"
#include "gridio/GridPastePlaces.h"
#include "gridio/GridPasteSteps.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace gridio {

using grid::TExStringGrid;

namespace {

// Whether a cell's store holds what a handler put there besides a text:
// a graphic (check box, picture, comment, node), a merge, an object or a
// control of its own.
bool HoldsCellObject(const rtl::TObject* obj)
{
    const auto* p = dynamic_cast<const gridbase::TCellProperties*>(obj);
    if (!p) return obj != nullptr;
    return p->GraphicObject() || p->CellObject() || p->Control() || !p->IsBaseCell() || p->CellSpanX() >= 1 ||
           p->CellSpanY() >= 1;
}

bool ControlPlaced(TExStringGrid& g, const std::function<bool(const TExStringGrid::TGridControlItem&)>& at)
{
    const auto& items = g.ControlItems();
    return std::any_of(items.begin(), items.end(), [&](const auto& ci) { return ci.Control && at(ci); });
}

// Whether a grown column (real index) or a grown row holds nothing: a
// paste that wrote nothing gives back only those, keeping the texts, check
// boxes, pictures, merges and controls its handlers put into the others.
bool ColumnHoldsNothing(TExStringGrid& g, int realCol)
{
    for (int r = 0; r < g.RowCount(); ++r)
        if (!g.GetRawCellText(realCol, r).empty() || HoldsCellObject(g.GetRawObject(realCol, r))) return false;
    for (int i = 0; i < g.NumHiddenRows(); ++i) {
        const rtl::TStringList* items = g.GridItems()->Items(i)->Items();
        if (realCol < items->Count() && (!items->Strings(realCol).empty() || HoldsCellObject(items->Objects(realCol))))
            return false;
    }
    return !ControlPlaced(g, [realCol](const auto& ci) { return ci.X == realCol; });
}

bool RowHoldsNothing(TExStringGrid& g, int row)
{
    for (int c = g.FixedCols(); c < g.AllColCount(); ++c)
        if (!g.GetRawCellText(c, row).empty() || HoldsCellObject(g.GetRawObject(c, row))) return false;
    const int real = g.DisplayToRealRow(row);
    return !ControlPlaced(g, [real](const auto& ci) { return ci.Y == real; });
}

// The lowest row a change of the grid's structure reached while it is
// watched (the columns' changes reach row 0).
class TRowsTold : private grid::TGridStructureWatch {
public:
    explicit TRowsTold(TExStringGrid& g) : FGrid(g) { g.WatchStructure(this); }
    TRowsTold(const TRowsTold&) = delete;
    TRowsTold& operator=(const TRowsTold&) = delete;
    ~TRowsTold()
    {
        if (!FAlive.Gone()) FGrid.UnWatchStructure(this);
    }
    int Lowest() const { return FLowest; }

private:
    void StructureChanging(int firstRow) override { FLowest = std::min(FLowest, firstRow); }
    TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    int FLowest = std::numeric_limits<int>::max();
};

// The displayed rows from first on by their names, which travel with a row
// through every move, sort and hide and are never given to another row.
std::vector<unsigned> RowNamesFrom(TExStringGrid& g, int first)
{
    gridbase::TBaseGrid& base = g;
    std::vector<unsigned> names;
    for (int r = first; r < g.RowCount(); ++r) names.push_back(base.UndoRowName(r));
    return names;
}

// Whether the displayed rows from first on are the rows before held, in
// their order, around the rows own added at own.At (or took from there).
bool RowsKeptAround(TExStringGrid& g, int first, const std::vector<unsigned>& before, const TOwnStep& own)
{
    const std::vector<unsigned> now = RowNamesFrom(g, first);
    for (int r = first; r < g.RowCount(); ++r) {
        if (r >= own.At && r < own.At + own.Rows) continue;  // a row of the step's own
        const int was = (r < own.At ? r : r - own.Rows) - first;
        if (was < 0 || was >= static_cast<int>(before.size()) ||
            now[static_cast<std::size_t>(r - first)] != before[static_cast<std::size_t>(was)])
            return false;
    }
    return true;
}

} // namespace

// A paste grows the grid no further than the grid's own stores hold it:
// columns as its column layout and the sheet formats (kMaxLayoutColumns),
// rows and cells as its files.  Refused before anything changes.
// e: the block's lines (Lines, the ones inserted: Filled) and fields.
void CheckPasteGrowth(const grid::TExStringGrid& g, int aCol, int aRow, const TPasteExtent& e, int rowLimit,
                      bool insert)
{
    const grid::TNavigation* nav = g.Navigation();
    if (!nav->AllowClipboardColGrow() && !nav->AllowClipboardRowGrow() && !insert) return;
    const int64_t cols =
        nav->AllowClipboardColGrow() ? std::max<int64_t>(g.ColCount(), int64_t{aCol} + e.Fields + g.FixedRightCols()) : g.ColCount();
    int64_t rows = g.RowCount() + (insert ? e.Written : 0);
    // Inserted rows make room for every line: an inserting paste grows none.
    if (nav->AllowClipboardRowGrow() && !insert) rows += std::max<int64_t>(0, aRow + e.Lines - rowLimit);
    auto refuse = [&](const std::string& what) {
        throw grid::ZEziDoroZezuz("Paste refused: the text would grow the grid to " + what);
    };
    if (cols > g.ColCount() && cols > kMaxLayoutColumns)
        refuse(std::to_string(cols) + " columns, more than " + std::to_string(kMaxLayoutColumns));
    if (rows > g.RowCount() && rows > kMaxGridFileRows)
        refuse(std::to_string(rows) + " rows, more than " + std::to_string(kMaxGridFileRows));
    if ((cols > g.ColCount() || rows > g.RowCount()) && cols * rows > kMaxGridFileCells)
        refuse(std::to_string(cols) + " x " + std::to_string(rows) + " cells, more than " +
               std::to_string(kMaxGridFileCells));
}

void TGrowthNotices::Hold(int firstRow, const std::function<TOwnStep()>& grow)
{
    const rtl::TFreeWatch alive(&FGrid);
    const bool held = std::exchange(FGrid.CellChangeNoticesHeld(), true);
    auto restore = rtl::OnScopeExit([&] {
        if (!alive.Gone()) FGrid.CellChangeNoticesHeld() = held;
    });
    StepHeld(FShape, FGrid, firstRow, grow);
    // A caller that held them already tells of them itself.
    if (held) return;
    FFirst = FOwed ? std::min(FFirst, firstRow) : firstRow;
    FOwed = true;
}

void TGridClipboard::Grow(int firstRow, const std::function<TOwnStep()>& grow)
{
    if (FGrowth) FGrowth->Hold(firstRow, grow);
    else StepHeld(FShape, FGrid, firstRow, grow);
}

void TGrowthNotices::Changed(const gui::TRect& r)
{
    if (FOuter) FOuter->FHanded.push_back(r);
    else FGrid.CellsChanged(r);
}

void TGrowthNotices::Tell()
{
    if (FAlive.Gone()) return;
    std::vector<gui::TRect> notices = std::exchange(FHanded, {});
    if (std::exchange(FOwed, false))
        notices.emplace_back(0, FFirst, FGrid.ColCount() - 1, FGrid.RowCount() - 1);
    // A handler may free the grid: nothing more is told of it then.
    for (const gui::TRect& r : notices) {
        if (FAlive.Gone()) return;
        Changed(r);
    }
}

TGrownColumns::TGrownColumns(TExStringGrid& g) : FGrid(g)
{
    g.WatchStructure(this);
}

TGrownColumns::~TGrownColumns()
{
    if (!FAlive.Gone()) FGrid.UnWatchStructure(this);
}

void TGrownColumns::Grew(int first, int count)
{
    if (count <= 0) return;
    const int group = FGrid.GroupColumn();
    if (FCount == 0) FFull = group >= 0 && first >= group ? first + 1 : first;
    FCount += count;
}

// The paste's own next growth comes right after them, and moves none.
void TGrownColumns::ColumnsMoving(int firstCol)
{
    FMoved = FMoved || (FCount > 0 && firstCol < RealOfFull() + FCount);
}

int TGrownColumns::RealOfFull() const
{
    const int group = FGrid.GroupColumn();
    return group >= 0 && FFull > group ? FFull - 1 : FFull;
}

int TGrownColumns::FirstReal() const
{
    const int real = RealOfFull();
    if (FMoved || real + FCount > FGrid.AllColCount() - FGrid.FixedRightCols())
        throw grid::ZEziDoroZezuz("The grid changed while it was pasted");
    return real;
}

void TGridClipboard::CheckShape() const
{
    StopIfGone();
    if (FShape) FShape->Now.Check(FGrid, "while it was pasted");
}

void TGridClipboard::CheckOwnShape() const
{
    if (!FShape) return;
    if (!FShape->OwnKnown) throw grid::ZEziDoroZezuz("The grid changed while it was pasted");
    FShape->Own.Check(FGrid, "while it was pasted");
}

// n data rows added above the footer rows, as a held step tells it.
TOwnStep AddedDataRows(TExStringGrid& g, int n)
{
    const int at = g.RowCount() - g.FooterRowCount();
    g.AddDataRows(n);
    return TOwnStep{n, 0, at};
}

void StepHeld(std::optional<TPasteShape>& shape, TExStringGrid& g, int firstRow, const std::function<TOwnStep()>& step)
{
    bool ownKnown = true;
    // Rows above firstRow are held by what the grid tells (below), the
    // rest by their names: the step's own rows may move the footer rows.
    const int named = std::max(0, std::min(firstRow, g.RowCount() - g.FooterRowCount()));
    std::vector<unsigned> names;
    if (shape) {
        shape->Now.Check(g, "while it was pasted");
        ownKnown = shape->OwnKnown && shape->Own == TGridSaveShape(g, TGridSaveShape::TCovers::CountsOnly);
        names = RowNamesFrom(g, named);
    }
    const rtl::TFreeWatch alive(&g);
    const TRowsTold told(g);
    const TOwnStep own = step();
    if (alive.Gone()) throw TPasteGridGone{};  // a handler the step ran freed the grid
    if (!shape) return;
    const TGridSaveShape now(g, TGridSaveShape::TCovers::CountsOnly);
    const bool rowsAboveKept = own.Cols != 0 || told.Lowest() >= firstRow;
    const bool rowsKept = own.Rows == 0 || own.At < 0 || RowsKeptAround(g, named, names, own);
    if (!now.AdvancedFrom(shape->Now, own.Rows, own.Cols) || !rowsAboveKept || !rowsKept)
        throw grid::ZEziDoroZezuz("The grid changed while it was pasted");
    shape.emplace(g);
    shape->OwnKnown = ownKnown;
}

void TGridClipboard::CheckPlaces() const
{
    StopIfGone();
    if (!CellHandlersMayReshape(FGrid)) CheckShape();
}

// After the run's own structural step, or a per-cell handler whose changes
// the run follows by name (where one is assigned).
void TGridClipboard::RetakeShape()
{
    if (FShape) FShape->Now = TGridSaveShape(FGrid, TGridSaveShape::TCovers::CountsOnly);
}


// A paste that wrote nothing (every value refused, or no cell editable)
// gives back the rows and columns it grew the grid by, and the rows it
// inserted, wherever a handler moved those rows; one a handler wrote a
// text into stays.
void TGridClipboard::GiveGrowthBack(const std::vector<unsigned>& grown, const TGrownColumns* grownCols)
{
    // Found before any row goes: a paste whose columns cannot be told from
    // a handler's stops there, and its take-back gives the grid back.
    const int firstCol = grownCols ? grownCols->FirstReal() : -1;
    const std::vector<int> rows = GrownRowsNow(grown);
    // Each run of rows at once, from the last, their change notices held as
    // the growth's were; the rows are found again after each run (making a
    // row current there calls handlers), and only the columns grown go.
    Grow(rows.empty() ? FGrid.RowCount() : rows.front(), [&] {
        TOwnStep own;
        for (std::vector<int> left = rows; !left.empty();) {
            std::size_t first = left.size() - 1;
            while (first > 0 && left[first - 1] == left[first] - 1) --first;
            FGrid.RemoveRows(left[first], static_cast<int>(left.size() - first));
            own.Rows -= static_cast<int>(left.size() - first);
            // A row the grid keeps (grouped, a footer) would be tried for
            // ever: the paste stops, and its take-back gives the grid back.
            std::vector<int> now = GrownRowsNow(grown);
            if (now.size() >= left.size())
                throw grid::ZEziDoroZezuz("The paste could not give back the rows it added");
            left = std::move(now);
        }
        for (int c = firstCol + (grownCols ? grownCols->Count() : 0) - 1; grownCols && c >= firstCol; --c)
            if (ColumnHoldsNothing(FGrid, c)) {
                FGrid.RemoveCols(c, 1);
                --own.Cols;
            }
        return own;
    });
}

std::vector<int> TGridClipboard::GrownRowsNow(const std::vector<unsigned>& grown)
{
    gridbase::TBaseGrid& base = FGrid;
    std::vector<int> rows;
    for (unsigned name : grown)
        if (const int at = base.UndoRowOf(name); at >= 0 && RowHoldsNothing(FGrid, at)) rows.push_back(at);
    std::sort(rows.begin(), rows.end());
    return rows;
}

} // namespace gridio
