// GridIOHooks: gridio/'s answer to the string grid's hook interface.
#include "gridio/GridIOHooks.h"

#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "grid/ExGrid.h"
#include "grid/ExGridSteps.h"
#include "gridbase/ExObj.h"
#include "platform/gui/IconImage.h"
#include "gridio/GridCellsRestore.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridColumnStates.h"
#include "gridio/GridFiles.h"
#include "gridio/GridOffice.h"
#include "gridio/GridPrintSettings.h"
#include "gridio/OfficeServers.h"
#include "gridio/XmlDomServer.h"
#include "platform/rtl/ScopeGuard.h"

namespace gridio {

namespace {

// Whether the graphic owns the object in its CellBitmap / CellIcon (it
// frees it with itself).
bool OwnsBitmap(const grid::TCellGraphic& from)
{
    switch (from.CellType()) {
    case grid::TCellType::ctImages: case grid::TCellType::ctBalloon: return true;
    case grid::TCellType::ctBitmap: case grid::TCellType::ctRadio: case grid::TCellType::ctPicture:
    case grid::TCellType::ctFilePicture: case grid::TCellType::ctBitButton: return from.CellCreated();
    default: return false;
    }
}

// A copy of an owned object of a cell graphic; nullptr for a kind the
// graphics do not own.
rtl::TObject* CopyOwnedObject(grid::TExStringGrid& g, const rtl::TObject* from)
{
    if (const auto* b = dynamic_cast<const gui::TBitmap*>(from)) {
        auto* copy = new gui::TBitmap;
        copy->Assign(b);
        return copy;
    }
    if (const auto* l = dynamic_cast<const rtl::TStringList*>(from)) {
        auto* copy = new rtl::TStringList;
        copy->Assign(l);
        return copy;
    }
    if (const auto* l = dynamic_cast<const gridbase::TIntList*>(from)) {
        auto* copy = new gridbase::TIntList(l->Col(), l->Row());
        for (int i = 0; i < l->Count(); ++i) copy->Add(l->Items(i));
        // A change of the index list repaints its cell, as in the grid's own.
        copy->OnChange = [&g](rtl::TObject*, int aCol, int aRow) { g.RepaintCell(g.RealToDisplayCol(aCol), aRow); };
        return copy;
    }
    if (const auto* p = dynamic_cast<const gui::TPicture*>(from)) {
        auto* copy = new gui::TPicture;
        copy->Assign(p);
        return copy;
    }
    if (const auto* p = dynamic_cast<const gridbase::TFilePicture*>(from)) {
        auto* copy = new gridbase::TFilePicture;
        copy->Assign(p);
        return copy;
    }
    if (const auto* i = dynamic_cast<const gui::TIcon*>(from)) {
        auto* copy = new gui::TIcon;
        copy->Assign(i);
        return copy;
    }
    return nullptr;
}

// The cell graphic from into a new graphic of g's cell: kind and
// parameters, the caller's objects it only refers to referred to again, and
// the object it owns copied, or lent (the very object, held by both
// records).  Graphics shared between cells (row and virtual check boxes)
// come from the grid's own settings and are not copied.
// Both grids of a copy of cells: a handler of either may free either.
struct TCopyWatch {
    rtl::TFreeWatch Grid, Source;
    bool Gone() const { return Grid.Gone() || Source.Gone(); }
};

void CopyGraphic(grid::TExStringGrid& g, int aCol, int aRow, grid::TCellGraphic& from, TCellObjects how,
                 const TCopyWatch& alive)
{
    if (from.CellType() == grid::TCellType::ctVirtCheckBox || from.CellType() == grid::TCellType::ctRowCheckBox) return;
    grid::TCellGraphic* to = g.CreateCellGraphic(aCol, aRow);
    if (!to || alive.Gone()) return;  // a handler told of the cell freed either grid
    to->Assign(&from);
    to->SetCellVar(from.CellVar());
    if (how == TCellObjects::Lent) {
        from.SetObjectHeld(true);
        to->SetObjectHeld(true);
        to->SetCellBitmap(from.CellBitmap());
        to->SetCellIcon(from.CellIcon());
        return;
    }
    const bool ownsIcon = from.CellType() == grid::TCellType::ctIcon && from.CellCreated();
    to->SetCellBitmap(OwnsBitmap(from) ? CopyOwnedObject(g, from.CellBitmap()) : from.CellBitmap());
    to->SetCellIcon(ownsIcon ? CopyOwnedObject(g, from.CellIcon()) : from.CellIcon());
}

// The properties of a source cell into g's cell (aCol, aRow): look, merge,
// editor, calculation and graphic.  The caller's cell object stays with the
// source when copied, and is referred to by both when lent.  A handler told
// of the new cell may free either grid: the copy stops there.
void CopyProperties(grid::TExStringGrid& g, int aCol, int aRow, grid::TExStringGrid& src,
                    const gridbase::TCellProperties& from, TCellObjects how, const TCopyWatch& alive)
{
    gridbase::TCellProperties* to = g.GetCellProperties(aCol, aRow);
    if (!to || alive.Gone()) return;
    to->Assign(&from);
    to->SetOwnerCol(aCol);
    to->SetOwnerRow(aRow);
    to->SetBrushColorTo(from.BrushColorTo());
    to->SetGradientDirection(from.GradientDirection());
    to->SetCalcType(from.CalcType());
    if (how == TCellObjects::Lent) to->SetCellObject(from.CellObject());
    if (auto* graphic = dynamic_cast<grid::TCellGraphic*>(src.GetPropertiesGraphic(&from)))
        CopyGraphic(g, aCol, aRow, *graphic, how, alive);
}

// One real row of the source into the same row of g: every cell's stored
// text and properties as the source holds them (a hidden row in its store),
// the row's height (a hidden row's from hiddenHeights, by real row).
// Returns whether the row is hidden.  A handler of a new cell's look may
// free either grid: the row stops there.
bool CopyRow(grid::TExStringGrid& g, const TCopyWatch& alive, grid::TExStringGrid& src, int r,
             const std::unordered_map<int, const grid::TGridItem*>& hiddenItems, TCellObjects how)
{
    const int cols = src.AllColCount();
    if (const rtl::TStringList* kept = src.GetHiddenRowItems(r)) {
        // The height the row has again when it is shown.
        if (const auto h = hiddenItems.find(r); h != hiddenItems.end()) g.SetRowHeights(r, h->second->Height());
        for (int c = 0; c < cols && c < kept->Count(); ++c) {
            if (const auto* p = dynamic_cast<const gridbase::TCellProperties*>(kept->Objects(c)))
                CopyProperties(g, c, r, src, *p, how, alive);
            if (alive.Gone()) return true;
            g.SetRawCellText(c, r, kept->Strings(c));
        }
        return true;
    }
    const int d = src.RealToDisplayRow(r);
    g.SetRowHeights(r, src.RowHeights(d));
    for (int c = 0; c < cols; ++c) {
        if (const gridbase::TCellProperties* p = src.FindCellProperties(c, d)) CopyProperties(g, c, r, src, *p, how, alive);
        if (alive.Gone()) return false;
        g.SetRawCellText(c, r, src.GetRawCellText(c, d));
    }
    return false;
}

// The node count follows the node cells g holds.
void CountNodes(grid::TExStringGrid& g)
{
    int nodes = 0;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r)
        if (g.GetCellType(0, r) == grid::TCellType::ctNode) ++nodes;
    g.SetNumNodes(nodes);
}

} // namespace

// The cells' stores are replaced as the grid's own structural work does:
// a group's header node, or any node, is a cell's contents here, not a
// node to end (its rows shown) or a row the grouping keeps.
void CopyRowBand(grid::TExStringGrid& g, int gFirst, grid::TExStringGrid& src, int srcFirst, int count, TCellObjects how)
{
    const int cols = std::min(g.ColCount(), src.ColCount());
    grid::TExStringGrid::TUpdateScope lock(g);
    const TCopyWatch alive{rtl::TFreeWatch(&g), rtl::TFreeWatch(&src)};
    for (int k = 0; k < count; ++k) {
        const int gr = gFirst + k, sr = srcFirst + k;
        g.SetRowHeights(gr, src.RowHeights(sr));
        for (int c = 0; c < cols; ++c) {
            g.DropCellStore(c, gr);
            if (const gridbase::TCellProperties* p = src.FindCellProperties(c, sr)) CopyProperties(g, c, gr, src, *p, how, alive);
            if (alive.Gone()) return;  // a handler of a new cell's look freed either grid
            g.SetRawCellText(c, gr, src.GetRawCellText(c, sr));
        }
    }
    CountNodes(g);
}

// Every cell of the source into g at its real row and column, fixed ones
// and hidden ones included, whatever either grid's save settings: what the
// source holds, not what its files would (rich text and HTML as stored,
// check boxes, merges, pictures; every text whole, Multilinecells or not).  The source's hidden columns and rows
// are hidden in g too, a contracted node's rows as its own.
void CopyAllCells(grid::TExStringGrid& g, grid::TExStringGrid& src, TCellObjects how)
{
    // A handler of either grid may free either: the copy stops there.
    const TCopyWatch alive{rtl::TFreeWatch(&g), rtl::TFreeWatch(&src)};
    const std::function<void()> clear[] = {[&] { g.UnHideRowsAll(); }, [&] { g.UnHideColumnsAll(); },
                                           [&] { g.ClearAllCells(); }};
    for (const std::function<void()>& step : clear) {
        step();
        if (alive.Gone()) return;
    }
    const int cols = src.AllColCount(), rows = src.AllRowCount();
    g.SetColCount(cols);
    if (alive.Gone()) return;
    g.SetRowCount(rows);
    for (int c = 0; c < cols && !alive.Gone(); ++c) g.SetColWidths(c, src.GetAllColWidths(c));
    if (alive.Gone()) return;
    std::unordered_map<int, const grid::TGridItem*> hiddenItems;
    for (int i = 0; i < src.NumHiddenRows(); ++i) {
        const grid::TGridItem* item = src.GridItems()->Items(i);
        hiddenItems.emplace(item->Idx(), item);
    }
    std::vector<int> hiddenRows;
    {
        grid::TExStringGrid::TUpdateScope lock(g);
        for (int r = 0; r < rows && !alive.Gone(); ++r)
            if (CopyRow(g, alive, src, r, hiddenItems, how)) hiddenRows.push_back(r);
    }
    if (alive.Gone()) return;
    // In one pass (one by one, each row would move the hidden-row index);
    // rows among or behind the footers too (hidden before the footers were).
    g.HideRowSetAsHeld(hiddenRows);
    if (alive.Gone()) return;
    // The level says whose the hidden row is (a contracted node's, which
    // expanding it shows again) and its tree level; the grouped column's
    // cell it kept aside goes with it, for UnGroup or showing it again.
    for (int r : hiddenRows)
        if (grid::TGridItem* item = g.GridItems()->ItemOfRow(r)) {
            const grid::TGridItem& from = *hiddenItems.at(r);
            item->SetLevel(from.Level());
            if (from.HasGroupValue()) item->SetGroupValue(from.GroupValue());
            else item->ForgetGroupValue();
        }
    for (int c = cols - 1; c >= 0 && !alive.Gone(); --c)
        if (src.IsHiddenColumn(c)) g.HideColumn(c);
    if (alive.Gone()) return;
    CountNodes(g);
    g.Invalidate();
}

namespace {

// Every cell graphic g holds in real rows first to last (-1: to the end), in
// shown and hidden rows and columns.
template <class F>
void ForEachCellGraphic(grid::TExStringGrid& g, F f, int first = 0, int last = -1)
{
    const int cols = g.AllColCount();
    const auto visit = [&](const gridbase::TCellProperties* p) {
        if (auto* graphic = dynamic_cast<grid::TCellGraphic*>(g.GetPropertiesGraphic(p))) f(*graphic);
    };
    const int end = last < 0 ? g.AllRowCount() : std::min(last + 1, g.AllRowCount());
    for (int r = std::max(first, 0); r < end; ++r) {
        if (const rtl::TStringList* kept = g.GetHiddenRowItems(r)) {
            for (int c = 0; c < cols && c < kept->Count(); ++c)
                visit(dynamic_cast<const gridbase::TCellProperties*>(kept->Objects(c)));
            continue;
        }
        const int d = g.RealToDisplayRow(r);
        for (int c = 0; c < cols; ++c)
            if (const gridbase::TCellProperties* p = g.FindCellProperties(c, d)) visit(p);
    }
}

} // namespace

void SettleLentObjects(grid::TExStringGrid* g, grid::TExStringGrid& lender, int first, int last)
{
    SettleLentObjects(g, std::vector<grid::TExStringGrid*>{&lender}, first, last);
}

void SettleLentObjects(grid::TExStringGrid* g, const std::vector<grid::TExStringGrid*>& lenders, int first, int last)
{
    // The objects g holds, then those a lender frees: each has one owner.
    std::unordered_set<const rtl::TObject*> owned;
    if (g) ForEachCellGraphic(*g, [&](grid::TCellGraphic& graphic) {
        if (!graphic.ObjectHeld()) return;
        graphic.SetObjectHeld(false);
        owned.insert(graphic.CellBitmap());
        owned.insert(graphic.CellIcon());
    }, first, last);
    // What g no longer holds is the first lender's holding it to free.
    for (grid::TExStringGrid* lender : lenders)
        ForEachCellGraphic(*lender, [&](grid::TCellGraphic& graphic) {
            const bool given = (graphic.CellBitmap() && owned.count(graphic.CellBitmap())) ||
                               (graphic.CellIcon() && owned.count(graphic.CellIcon()));
            if (given) return;
            graphic.SetObjectHeld(false);
            owned.insert(graphic.CellBitmap());
            owned.insert(graphic.CellIcon());
        });
}

namespace {

// A handler of either grid freed one of an Assign's grids: what the copy
// read of it is gone.
[[noreturn]] void GridOfAssignFreed()
{
    throw grid::ZEziDoroZezuz("A grid was freed while its cells were assigned");
}

// An Assign copies every cell whole (CopyAllCells); the source's OnSaveCell
// and g's OnLoadCell still see each cell as a copy through the cell stream
// would show it to them: OnSaveCell for every cell of the source's save
// range (real column, shown row), OnLoadCell for each value it leaves
// non-empty, the outcome stored in g.  Hidden rows, and hidden columns
// unless SaveHiddenCells, are kept as stored, as the stream would not carry
// them.  The handler sees the stored text, not the display text a file
// would get: the copy keeps what the source holds.  A handler may raise or
// change either grid's shape (that raises "The grid changed while it was
// saved" / "...loaded"); one that frees either grid stops the Assign with
// an error (the Assign's steps after this one would touch a freed grid).
// The Assign's take-back then gives g back as it was.
class TAssignCellHandlers {
public:
    TAssignCellHandlers(grid::TExStringGrid& g, grid::TExStringGrid& source)
        : FGrid(g), FSource(source), FSourceShape(source),
          FGridShape(g, TGridSaveShape::TCovers::CountsOnly)
    {
    }

    void Run()
    {
        if (!FSource.OnSaveCell && !FGrid.OnLoadCell) return;
        for (const gui::TPoint cell : SavedCells()) PassCell(cell.X, cell.Y);
    }

private:
    // The cells the source's writer would save, named before any handler
    // runs: by real column (storage index with SaveHiddenCells) and row.
    std::vector<gui::TPoint> SavedCells() const
    {
        const int h = FSource.SaveHiddenCells() ? FSource.NumHiddenColumns() : 0;
        const int c0 = FSource.SaveStartCol(), c1 = FSource.SaveEndCol() + h;
        std::vector<gui::TPoint> cells;
        for (int r = FSource.SaveStartRow(); r <= FSource.SaveEndRow(); ++r)
            for (int c = c0; c <= c1; ++c) cells.push_back({h > 0 ? c : FSource.DisplayToRealCol(c), r});
        return cells;
    }

    // One cell through both handlers.
    void PassCell(int aCol, int aRow)
    {
        const std::string stored = FGrid.GetRawCellText(aCol, aRow);
        std::string text = stored;
        if (FSource.OnSaveCell) {
            const grid::TCellValueEvent handler = FSource.OnSaveCell;
            handler(&FSource, aCol, aRow, text);
            CheckGrids();
        }
        if (text.empty()) {
            if (!stored.empty()) FGrid.SetRawCellText(aCol, aRow, text);
        } else if (text != stored || FGrid.OnLoadCell) {
            LoadCellWatched(FGrid, FGridAlive, aCol, aRow, std::move(text));
            CheckGrids();
        }
    }

    // After a handler: both grids there, in the shapes the pass started
    // with (the source's while its save handler still has cells to see).
    void CheckGrids() const
    {
        if (FGridAlive.Gone() || FSourceAlive.Gone()) GridOfAssignFreed();
        if (FSource.OnSaveCell) FSourceShape.Check(FSource, TGridSaveShape::kSaving);
        FGridShape.Check(FGrid, TGridSaveShape::kLoading);
    }

    grid::TExStringGrid& FGrid;
    grid::TExStringGrid& FSource;
    const rtl::TFreeWatch FGridAlive{&FGrid}, FSourceAlive{&FSource};
    const TGridSaveShape FSourceShape, FGridShape;
};

class TGridIOHooksImpl : public grid::TGridIOHooks {
public:
    void CopySelectionToClipboard(grid::TExStringGrid& g) override { TGridClipboard(g).CopySelectionToClipboard(); }
    void CutSelectionToClipboard(grid::TExStringGrid& g) override { TGridClipboard(g).CutSelectionToClipboard(); }
    void PasteSelectionFromClipboard(grid::TExStringGrid& g) override
    {
        TGridClipboard(g).PasteSelectionFromClipboard();
    }
    // Dropped text is measured as its paste splits it.
    void MeasurePasteText(grid::TExStringGrid&, const std::string& text, gui::TPoint& size) override
    {
        MeasurePastedText(text, size);
    }
    int PasteTextAtCell(grid::TExStringGrid& g, int aCol, int aRow, int& lines, int& fields,
                        const std::string& text) override
    {
        return TGridClipboard(g).PasteTextAtCell(aCol, aRow, lines, fields, text);
    }
    int DropTextAtCell(grid::TExStringGrid& g, int aCol, int aRow, int newRows, int& lines, int& fields,
                       const std::string& text, grid::TTextCells& written) override
    {
        return TGridClipboard(g).DropTextAtCell(aCol, aRow, newRows, lines, fields, text, &written);
    }
    // A drag carries the text a copy of its cells gives.
    std::string DragText(grid::TExStringGrid& g, const std::vector<int>& rows, int left, int right,
                         grid::TTextCells& elsewhere) override
    {
        return TGridClipboard(g).DragText(rows, left, right, elsewhere);
    }
    std::function<void()> KeepCellsForUndo(grid::TExStringGrid& g, const gui::TRect& cells) override
    {
        return KeepCellsInStep(g, cells);
    }
    void LoadFromCSV(grid::TExStringGrid& g, const std::string& fileName, int column) override
    {
        TGridFiles(g).LoadFromCSV(fileName, column);
    }
    void LoadFromXLS(grid::TExStringGrid& g, const std::string& fileName) override
    {
        TGridOffice(g).LoadFromXLS(fileName);
    }
    void SaveColSizes(grid::TExStringGrid& g) override { gridio::SaveColSizes(g); }
    void LoadColSizes(grid::TExStringGrid& g) override { gridio::LoadColSizes(g); }
    void RefuseAssignDuringLoad(const grid::TExStringGrid& g) override
    {
        if (LoadRunning(g)) RefuseNestedAssign();
    }
    // Assign's steps run with the grid recorded before the first of them: a
    // handler raising in any, the old table's modes ending and the closing
    // change notice included, gives the grid back whole.  The cells copied
    // among them (AssignCells) are under this take-back.
    void AssignTable(grid::TExStringGrid& g, const grid::TExStringGrid& source, const std::function<void()>& steps) override
    {
        RefuseAssignDuringLoad(g);
        TLoadTakeBack takeBack(g, TLoadKind::ReplacesTable);
        if (takeBack.GridGone()) return;
        FAssigning.emplace(&g, &source);
        auto done = rtl::OnScopeExit([this, &g] { FAssigning.erase(&g); });
        steps();
        takeBack.Keep();
    }
    // The cells are copied whole (hidden columns and every line of a cell
    // included), not through the native stream, which leaves hidden
    // columns out; then they pass through the cell handlers.
    void AssignCells(grid::TExStringGrid& g, const grid::TExStringGrid& source) override
    {
        if (TakeAssignsOwnCopy(g, source)) {
            // (An Assign never reaches here for a grid assigned to itself.)
            CopyCells(g, source);
            return;
        }
        RefuseAssignDuringLoad(g);
        // A grid already holds its own cells (copying would clear them first).
        if (&g == &source) return;
        // The cells are copied whole before a change handler hears of it.
        // The copy replaces the table: the grid's modes end as at a read.
        const rtl::TFreeWatch alive(&g);
        const rtl::TFreeWatch sourceAlive(const_cast<grid::TExStringGrid*>(&source));
        {
            TLoadTakeBack takeBack(g, TLoadKind::ReplacesTable);
            if (takeBack.GridGone()) return;
            if (sourceAlive.Gone()) GridOfAssignFreed();
            CopyCells(g, source);
            takeBack.Keep();
        }
        if (!alive.Gone()) g.CellsChanged(gui::TRect{0, 0, g.ColCount(), g.RowCount()});
    }
    std::unique_ptr<grid::TPrintSettings> CreatePrintSettings(grid::TExStringGrid& g) override
    {
        return std::make_unique<TPrintSettings>(&g);
    }

private:
    [[noreturn]] static void RefuseNestedAssign()
    {
        throw grid::ZEziDoroZezuz("A load into this grid is already running: Assign cannot run from inside it");
    }

    // An Assign copies its source's cells once, as one of its own steps;
    // any other copy into the grid while it runs (a handler's, of any
    // grid, itself included) is refused as a nested Assign is.
    bool TakeAssignsOwnCopy(const grid::TExStringGrid& g, const grid::TExStringGrid& source)
    {
        const auto it = FAssigning.find(&g);
        if (it == FAssigning.end()) return false;
        if (it->second != &source) RefuseNestedAssign();
        it->second = nullptr;
        return true;
    }

    // The copy, its cells' change notices held (the caller tells once);
    // a handler may free g.
    static void CopyCells(grid::TExStringGrid& g, const grid::TExStringGrid& source)
    {
        auto& src = const_cast<grid::TExStringGrid&>(source);
        const rtl::TFreeWatch alive(&g), sourceAlive(&src);
        const bool held = std::exchange(g.CellChangeNoticesHeld(), true);
        auto restore = rtl::OnScopeExit([&] {
            if (!alive.Gone()) g.CellChangeNoticesHeld() = held;
        });
        CopyAllCells(g, src, TCellObjects::Copied);
        if (alive.Gone()) return;
        if (sourceAlive.Gone()) GridOfAssignFreed();
        TAssignCellHandlers(g, src).Run();
    }
    // The grids whose Assign runs its table steps (AssignTable).
    // Each grid an Assign runs into, with the source whose cells it has
    // yet to copy (none once copied).
    std::unordered_map<const grid::TExStringGrid*, const grid::TExStringGrid*> FAssigning;
};

} // namespace

void InstallGridIOHooks()
{
    static TGridIOHooksImpl hooks;
    grid::SetGridIOHooks(&hooks);
    RegisterXmlDomServer();
    RegisterOfficeServers();
}

} // namespace gridio
