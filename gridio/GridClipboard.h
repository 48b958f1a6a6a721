// GridClipboard: the string grid's clipboard exchange, a companion acting on
// one TExStringGrid.  Copies put a rectangle of cells on the clipboard as
// TAB and CR LF separated text (plus rich text and the private cell format
// "TExStringGrid Cells" when the grid's Navigation allows them); cuts then
// empty the editable cells inside one undo sequence.  Pastes read the
// private format, rich text or text, grow the grid when allowed and, with
// Navigation.AllowSmartClipboard, fill a larger selection with the value, a
// repeated pattern or a number or date series.
//
// The rule a caller must know: a copy that cannot open the clipboard (held
// by another program) raises gui::EClipboardException and leaves the
// clipboard as it was.
//
//   gridio::TGridClipboard clip(*grid);
//   clip.CopySelectionToClipboard();
//   grid->SetSelection({1, 1, 1, 5});
//   clip.PasteSelectionFromClipboard();     // 1, 2 copied: 1, 2, 3, 4, 5
#pragma once

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "grid/ExGrid.h"
#include "gridio/GridFiles.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace gridio {

// Holds a grid's repaints back while a copy, cut or paste writes many
// cells: the grid paints once at the end instead of laying out every cell.
class TGridUpdate {
public:
    explicit TGridUpdate(grid::TExStringGrid& grid) : FGrid(grid) { FGrid.BeginUpdate(); }
    // The end recounts footers through the caller's handler: its raise
    // reaches the caller (dropped only while another one is on its way).
    // A grid a handler freed meanwhile has nothing to end.
    ~TGridUpdate() noexcept(false)
    {
        if (!FAlive.Gone()) FGate.Run([this] { FGrid.EndUpdate(); });
    }
    TGridUpdate(const TGridUpdate&) = delete;
    TGridUpdate& operator=(const TGridUpdate&) = delete;

private:
    grid::TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    rtl::TCallOutGate FGate;
};

// Whether an operation that asks a handler about each cell it writes or
// empties (before-paste, can-edit, is-fixed) may see the grid's rows and
// columns moved by that handler between two cells.
bool CellHandlersMayReshape(const grid::TExStringGrid& g);

// The grid's shape a paste or fill holds: Now, as its own structural steps
// and the per-cell handlers whose changes it follows by name left it; Own,
// as its own steps alone left it (a fill that plans its cells after the
// paste finds them by place where only its own steps moved them).
struct TPasteShape {
    explicit TPasteShape(const grid::TExStringGrid& g)
        : Now(g, TGridSaveShape::TCovers::CountsOnly), Own(g, TGridSaveShape::TCovers::CountsOnly)
    {
    }
    TGridSaveShape Now, Own;
    // False once a followed handler's change came before an own step: Own
    // is then known no more.
    bool OwnKnown = true;
};

// What a run's own structural step did: the rows and columns it added
// (fewer than 0: took away), and the displayed row its rows went in at or
// were taken from (-1: in more than one place; the rows' order is then
// held by their counts alone).
struct TOwnStep {
    int Rows = 0, Cols = 0;
    int At = -1;
};

// The run's own structural step (its growth, its inserted rows, its
// give-back), the only way a run takes its held shape again: the grid is
// checked against the shape held first (a handler's change since stops
// the run, "The grid changed while it was pasted"), then step runs and
// tells what it did.  The grid must then hold the shape held before
// advanced by just that, its rows above firstRow left as they stood and
// the rows from there on the same rows in the same order around the
// step's own (where it tells their place): a
// change of a handler the step ran (a footer computed again, a notice of
// the rows added) stops the run too.  The shape it leaves is held from
// then on.
void StepHeld(std::optional<TPasteShape>& shape, grid::TExStringGrid& g, int firstRow,
              const std::function<TOwnStep()>& step);

// Adds n data rows above the footer rows (a step for StepHeld).
TOwnStep AddedDataRows(grid::TExStringGrid& g, int n);

// The change notices of an operation's own row insertions, held while it
// makes them and told once as it ends: no handler runs between its growth
// and the naming of the cells it writes, whose places it would change.
// A handler raising at that notice meets the operation's take-back.
// An operation inside another (the paste a smart fill makes, a tile) hands
// its notices, its closing one included, to the outer one's, told at the
// outer operation's end: no handler reshapes the grid between the paste
// and the fill's writes.
// Usage: TGrowthNotices held(g, shape, outer); held.Hold(row, [&] { g.InsertRows(row, n, true); });
// ... held.Tell(); held.Changed(pasted) before the take-back is kept.
class TGrowthNotices {
public:
    // shape: the shape the operation holds, taken again after each growth.
    // outer: the notices of the operation this one runs inside, or none.
    TGrowthNotices(grid::TExStringGrid& g, std::optional<TPasteShape>& shape, TGrowthNotices* outer)
        : FGrid(g), FShape(shape), FOuter(outer)
    {
    }
    // Runs grow with the notices held; the rows from firstRow down changed.
    void Hold(int firstRow, const std::function<TOwnStep()>& grow);
    // The cells r changed: told now, or handed to the outer operation.
    void Changed(const gui::TRect& r);
    // The notices of the inner operations, then the one of the rows the
    // holds changed, when any is owed.
    void Tell();

private:
    grid::TExStringGrid& FGrid;
    std::optional<TPasteShape>& FShape;
    TGrowthNotices* const FOuter;
    // A handler of a step before Tell may have freed the grid: nothing is told then.
    rtl::TFreeWatch FAlive{&FGrid};
    // The notices inner operations handed over, in the order they came.
    std::vector<gui::TRect> FHanded;
    bool FOwed = false;
    int FFirst = 0;
};

// The grid's shape a paste or fill holds, from the outermost run's start to
// its end: a run inside another (the paste a fill makes, a tile) holds the
// outer one's.
// Usage: TPasteShapeHold held(FShape, FGrid);
class TPasteShapeHold {
public:
    TPasteShapeHold(std::optional<TPasteShape>& shape, const grid::TExStringGrid& g) : FShape(shape), FOwn(!shape)
    {
        if (FOwn) shape.emplace(g);
    }
    TPasteShapeHold(const TPasteShapeHold&) = delete;
    TPasteShapeHold& operator=(const TPasteShapeHold&) = delete;
    ~TPasteShapeHold()
    {
        if (FOwn) FShape.reset();
    }

private:
    std::optional<TPasteShape>& FShape;
    const bool FOwn;
};

// The columns an operation aims at, named by their places among every
// column: a handler's column inserted, removed, moved or exchanged at or
// before the last of them would send its later values to another column.
// Such a change stops the operation: Check, as each value finds its
// column again, raises ZEziDoroZezuz "The grid changed while ..." (what),
// and the operation's take-back gives the grid back.  Changes past them,
// hidden or shown columns and a grouping pass.
// Usage: TColumnsHeld held(g, "while it was pasted"); held.Reach(place);
// held.Check() before a column is taken.
class TColumnsHeld : private grid::TGridStructureWatch {
public:
    TColumnsHeld(grid::TExStringGrid& g, const char* what);
    TColumnsHeld(const TColumnsHeld&) = delete;
    TColumnsHeld& operator=(const TColumnsHeld&) = delete;
    ~TColumnsHeld();
    // The operation aims at the column at place full too.
    void Reach(int full) { FReach = std::max(FReach, full); }
    void Check() const;

private:
    void StructureChanging(int) override {}
    void ColumnsMoving(int firstCol) override { FMoved = FMoved || firstCol <= FReach; }
    grid::TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    const char* FWhat;
    int FReach = -1;
    bool FMoved = false;
};

// The columns a paste grew the grid by: a run of them, added just before
// the fixed right columns, named by their places among every column.  A
// handler's column inserted, removed or moved at or before them, or a cut
// of the column count through them, leaves them where they cannot be told
// from its own: FirstReal then raises ZEziDoroZezuz "The grid changed while
// it was pasted" (the paste's take-back gives the grid back).
// Usage: grown.Grew(real, n) after each growth; RemoveCols(grown.FirstReal(), grown.Count()).
class TGrownColumns : private grid::TGridStructureWatch {
public:
    explicit TGrownColumns(grid::TExStringGrid& g);
    TGrownColumns(const TGrownColumns&) = delete;
    TGrownColumns& operator=(const TGrownColumns&) = delete;
    ~TGrownColumns();
    // The grid grew by count columns from real column first on.
    void Grew(int first, int count);
    int Count() const { return FCount; }
    // The real index of the first grown column now.
    int FirstReal() const;

private:
    void StructureChanging(int) override {}
    void ColumnsMoving(int firstCol) override;
    int RealOfFull() const;
    grid::TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    int FFull = -1, FCount = 0;
    bool FMoved = false;
};

// The cells of a rectangle named as an operation begins, before the first
// handler it calls: each row by the name that travels with it
// (UndoRowName), each column by its place among every column, the grouped
// one included.  Where a handler may reshape the grid (see above), each
// step finds the cell it aimed at again wherever that handler's sort,
// hide, filter or grouping took it, and skips it once it is gone; never
// another cell.  A handler's change of the columns' places stops the
// operation (TColumnsHeld; what says which one it was).  Without such a
// handler cells go by place.
// Usage: TCellTargets t(g, rect, "while it was pasted"); row = t.Row(r);
// col = t.Col(c) as the cell planned at (c, r) is written.
class TCellTargets {
public:
    TCellTargets(grid::TExStringGrid& g, const gui::TRect& cells, const char* what);
    // Planned display row r now: its display row, TBaseGrid::kUndoRowHidden
    // while it is out of view, -1 once it is gone.
    int Row(int r);
    // The name of planned row r (0: taken by place).
    unsigned RowName(int r) const;
    // Planned shown column c now; -1 while it is out of view.  Where cells go
    // by name, a row or column outside the rectangle is none (-1).
    int Col(int c) const;
    // The real column of planned column c where a hide took it out of view;
    // -1 while it is shown, set aside by a grouping, or cells go by place.
    int HiddenRealCol(int c) const;
    // Whether cells go by name (a handler may reshape the grid).
    bool Tracked() const { return !FRowNames.empty(); }

private:
    grid::TExStringGrid& FGrid;
    gui::TRect FCells;
    std::vector<unsigned> FRowNames;  // by row from FCells.Top; empty: by place
    std::vector<int> FFullCols;       // by column from FCells.Left; empty: by place
    std::optional<TColumnsHeld> FHeld;
};

class TGridClipboard {
public:
    explicit TGridClipboard(grid::TExStringGrid& grid) : FGrid(grid) {}

    // --- copy and cut (GridClipboard.cpp) ------------------------------------
    void CopySelectionToClipboard();
    void CopyToClipBoard();
    void CutToClipboard();
    void CutSelectionToClipboard();
    void CopyToClipBoardAsHTML();
    // rect: displayed columns Left..Right, rows Top..Bottom.  A rectangle
    // outside the grid (CheckRectWithinGrid), or one of more columns, rows
    // or cells than a growing paste takes, raises ZEziDoroZezuz before the
    // clipboard or the grid changes.
    void CopyRectToClipboard(const gui::TRect& rect, bool disjunct);
    void CopyRichTextToClipboard(int aCol, int aRow);
    void CopyCellsToClipboard(const gui::TRect& rect);
    // The text one cell contributes to the clipboard text.
    std::string ClipboardCellText(int aCol, int aRow);

    // --- paste (GridPaste.cpp, GridTextPaste.cpp) -------------------------------
    void PasteSelectionFromClipboard();
    void PasteFromClipboard();
    int PasteClipboardAtCell(int aCol, int aRow, int& lines, int& fields);
    // Returns the number of fields visited (the empty rest after a final
    // line break counted); lines and fields of the last line as reported.
    int PasteTextAtCell(int aCol, int aRow, int& lines, int& fields, const std::string& text);
    // Dropped text: newRows rows inserted at aRow for it, then pasted there,
    // as one step (GridDrop.cpp).  written (when given) gets the cells the
    // paste wrote, by line and field of the text (see TTextPaste).
    int DropTextAtCell(int aCol, int aRow, int newRows, int& lines, int& fields, const std::string& text,
                       grid::TTextCells* written = nullptr);
    // The text a drag of the given rows (ascending) over the shown columns
    // left..right carries: the fields a copy of those cells gives, a
    // merge's text once at its first dragged cell (its other cells empty,
    // named in elsewhere); fields apart by TAB, lines by CR LF.
    std::string DragText(const std::vector<int>& rows, int left, int right, grid::TTextCells& elsewhere);

private:
    // One paste of text at a cell, line by line (GridTextPaste.cpp).
    class TTextPaste;
    // One paste of the private cell format at a cell (GridPaste.cpp).
    class TBlockPaste;
    // The series fill of one column or row (GridFill.cpp).
    class TSeriesFill;

    void CheckCopyExtent(const gui::TRect& rect, bool disjunct);
    void PutRectOnClipboard(const gui::TRect& rect, bool disjunct);
    int PasteCellStream(int aCol, int aRow, int& lines, int& fields, std::string_view block,
                        const gui::TRect* clip = nullptr);
    int PasteClipboardInto(int aCol, int aRow, int& lines, int& fields, const gui::TRect* clip);
    // The rows the clipboard's block takes as PasteClipboardInto would
    // paste it; -1 where that is not known before the paste (a cell block).
    int64_t ClipboardBlockLines() const;
    template <typename F>
    void EndPasteAfter(F&& paste);
    // A public paste call: one whose handler freed the grid returns 0, as
    // PasteSelectionFromClipboard returns; inside another paste the signal
    // goes on to that one.
    template <typename F>
    int QuietWhenGone(F&& paste);
    int PasteTextRun(int aCol, int aRow, int& lines, int& fields, const std::string& text);
    int DropTextRun(int aCol, int aRow, int newRows, int& lines, int& fields, const std::string& text);
    bool Editable(int aCol, int aRow);
    // On a grouped grid, whether display row aRow is a group's header or
    // summary row: a paste passes over it as over a hidden row.
    bool GroupingRow(int aRow) const;
    bool GroupedGrid() const;
    // An inserting paste's row for a line counted at aRow: past the data
    // rows of a grouped grid, above its trailing summary rows.
    int InsertRowPastData(int aRow, int rowLimit) const;
    // The row a grown grid gives the line after display row written.
    int GrownLineRow(int written, int rowLimit, const std::string& text, std::size_t pos,
                     std::vector<unsigned>& grown);
    // The first row below the rows a paste writes (the footer rows').
    int PasteRowLimit() const;
    // Where rows inserted at aRow go in: between the fixed rows and the
    // footer rows, which keep their places.
    int InsertRowPlace(int aRow) const;
    // The first column right of the columns a paste writes (the fixed right
    // columns').
    int PasteColLimit() const;
    // The shown cells a paste may write, grown or not (GridPastePlaces.cpp).
    gui::TRect PasteArea() const;
    std::vector<int> LineRows(int r, const std::string& text, std::vector<unsigned>& grown);
    // Removes the rows named grown and the columns grownCols names.
    void GiveGrowthBack(const std::vector<unsigned>& grown, const TGrownColumns* grownCols);
    // The display rows of those named grown still shown and holding no
    // text, in order.
    std::vector<int> GrownRowsNow(const std::vector<unsigned>& grown);
    void RefuseCellBlockWhileGrouped() const;
    // The first row from aRow on that a pasted line lands on (below aRow
    // when grouping rows stand there; rowLimit when none is left).
    int LineRowFrom(int aRow, int rowLimit) const;
    // The rows top..bottom a fill writes: every one but grouping rows.
    std::vector<int> FillRows(int top, int bottom) const;
    bool Fires(int aCol, int aRow, std::string& value);
    // The before-paste event alone: the shape held is left as it was.
    // Raises the paste's signal of a freed grid where its handler freed it.
    bool AsksBeforePaste(int aCol, int aRow, std::string& value);
    // A value whose row or column a handler took out of view has no cell a
    // handler can be asked about: raises "The grid changed while it was
    // pasted" where one would be (the editability of cells not always
    // editable, when edit; the before-paste handler of its kind, when fire).
    void StopIfOutOfViewAsks(const std::string& value, bool edit, bool fire) const;
    // Raises "The grid changed while it was pasted" once the grid's shape
    // is not the one held; CheckPlaces only where the cells are taken by
    // place (no per-cell handler makes the run follow them by name).
    void CheckShape() const;
    void CheckPlaces() const;
    void CheckOwnShape() const;
    // After a per-cell handler whose changes the run follows by name.
    void RetakeShape();
    void PlanFill(const gui::TGridRect& s);
    void SmartFill(const gui::TGridRect& s, int n, int lines);
    void FillWithOneValue(const gui::TGridRect& s, TCellTargets& cells);
    // Whether rows were inserted.
    bool InsertTheSelectionsRows(const gui::TGridRect& s, gui::TPoint block);
    // Runs the operation's own growth, its notices held for the end of the
    // operation under way (FGrowth), else told as it goes.
    void Grow(int firstRow, const std::function<TOwnStep()>& grow);
    void TileBlock(const gui::TGridRect& s, gui::TPoint block, TCellTargets& cells);
    int TileColumn(TCellTargets& cells, int left, int width) const;
    // Raises "The grid changed while it was pasted" unless the rows a tile
    // names stand one below the other from aRow, where a cell block goes.
    void CheckTileRows(int aRow) const;
    bool SeriesFill(const gui::TGridRect& s, gui::TPoint block, TCellTargets& cells);
    // Writes value into the cell planned at (c, r) wherever the handlers
    // asked moved it; false when it is gone, refused or not editable.
    // written: the shown cell written (empty for one out of view).
    bool FillCell(TCellTargets& cells, int c, int r, std::string value, bool exemptTopLeft,
                  const gui::TGridRect& s, gui::TRect* written = nullptr);
    // The stored text of the cell planned at (c, r); false once it is not shown.
    bool FillSourceText(TCellTargets& cells, int c, int r, std::string& text);
    // The text pasted at field, line of the block whose top-left cell the
    // fill planned at (c, r): read in its cell, else as the paste wrote it.
    bool PastedText(TCellTargets& cells, int c, int r, int field, int line, std::string& text);
    // Empties the cells of a cut, each found by its name (CutToClipboard,
    // CutSelectionToClipboard): a raise gives the grid back whole.
    // byColumns: column by column (the selection's cut), else row by row.
    // freeProperties: the cells' looks, graphics and merges go too; freed,
    // where the grid has an undo history, is what brings them back.
    void EmptyCutCells(const gui::TRect& cells, bool byColumns, bool freeProperties,
                       std::shared_ptr<gridbase::TUndoRestore> freed = nullptr);
    void EmptyInHiddenColumn(TCellTargets& targets, int c, int r, gridbase::ZAdiZaviDuraRavi* undo, bool asked);
    // A cut's two steps as one: copy, then empty.  The copy's notices may
    // reshape the grid (a data-aware grid goes back to its record there):
    // the cells emptied must be those copied, else the cut stops and the
    // grid is given back.
    // False when a handler freed the grid (the clipboard left as it was).
    template <typename Copy, typename Empty>
    bool CutAsOneStep(const gui::TRect& rows, Copy&& copy, Empty&& empty);

    // False once a handler a copy or cut called (OnSaveCell, a display or
    // check-box hook, an export notice) freed the grid: the copy stops at
    // once, touches nothing of the grid and leaves the clipboard as it was.
    bool GridAlive() const { return !FAlive.Gone(); }
    // Inside a paste: raises the paste's signal of a freed grid, which
    // stops the paste at once without touching the grid.
    void StopIfGone() const;

    grid::TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    bool FFullPaste = false;
    // A paste of this object holds the take-back: the pastes a smart fill
    // makes inside it share that one.
    bool FTakeBackHeld = false;
    // The pastes of this object running one inside another: only the
    // outermost ends quietly on a freed grid.
    int FPasteDepth = 0;
    // The held notices of the operation's own growth (see Grow).
    TGrowthNotices* FGrowth = nullptr;
    // The grid's shape a paste or fill holds from where it names its cells
    // by place: taken again after each of its own structural steps (and
    // after a per-cell handler whose changes its cells follow by name), it
    // stops the run before a write by place once any other handler it
    // called reshaped the grid (TPasteShapeHold, CheckShape, CheckPlaces).
    std::optional<TPasteShape> FShape;
    // The cells the last text paste wrote (displayed columns; empty when
    // none): a series fill continues them and leaves them as pasted.
    gui::TRect FPasted{0, 0, -1, -1};
    // The columns and rows of the block the last paste at a cell placed
    // (X columns, Y rows): the fill of a larger selection tiles it.
    gui::TPoint FBlock{0, 0};
    // Raised while the fill pastes the block again over the selection: a
    // tile neither grows the grid nor inserts rows.
    bool FTiling = false;
    // Raised while a drop pastes into the rows it inserted itself: its
    // paste inserts none again.
    bool FDropInserted = false;
    // While a drop pastes: where its paste names the cells it wrote.
    grid::TTextCells* FWritten = nullptr;
    // A smart fill's cells and the rows it writes (all but grouping rows),
    // planned before the first handler of its paste or of its own runs.
    std::optional<TCellTargets> FFillCells;
    std::vector<int> FFillRows;
    // The texts the last paste at a cell wrote into the first two lines and
    // fields of its block: a fill reads them there where a handler took
    // their cells out of view or away.
    std::optional<std::string> FPastedTexts[2][2];
    // While a tile is pasted: the names of the rows its lines go to.
    const std::vector<unsigned>* FTileRowNames = nullptr;
};

// The block a text pasted at a cell writes, as a drop measures it: X its
// most fields on a line, Y its lines less one (-1: none).  Lines are
// counted as the paste splits them, an empty one too, one broken inside a
// quoted field not.
void MeasurePastedText(const std::string& text, gui::TPoint& size);

// The grid's ChangeScale after a form's scaling by m / d: FixedFont and
// ActiveCellFont sizes scaled and rounded (nothing when m equals d).
void ChangeScale(grid::TExStringGrid& grid, int m, int d);

} // namespace gridio
