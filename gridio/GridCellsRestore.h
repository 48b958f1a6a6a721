// GridCellsRestore: the cells' looks, graphics and merges an operation of
// the cell format changes (a cut frees them, a paste writes its own over
// them), kept for its undo step.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "grid/ExGrid.h"

namespace gridio {

// The cells of a rectangle of shown columns and rows as they stood, and
// their own texts, kept in the grid's cell format.  Undo, run after the
// step's texts came back, gives them back.  Redo frees them again, as a
// cut does; for an operation that writes cells of its own (a paste,
// writes), the item KeepAfter answers puts them as it left them instead.
// They are kept by real column and by the rows' undo names, and follow
// their cells wherever hidden, inserted, removed or moved columns and rows
// take them, as long as the columns stand side by side and the rows
// together, each in the same order; otherwise each kept cell still there
// takes back its own text where it stands, and no look.  The kept columns
// are the real ones from the rectangle's first to its last, with those
// hidden between them and those hidden beside them that a merge of the
// rectangle reaches: the operation may merge or split over them.  While
// the cells are written, the kept columns show as they did when kept (a
// kept row or column hidden meanwhile is shown, one shown meanwhile is
// hidden, then each goes back): the looks go back into the columns shown
// then, and the hidden ones take their texts and merges back, and lose the
// looks a merge gave a cell that had none.  A handler that moves the kept
// cells while they are written has them written again where they stand
// then.  A rectangle of more rows or columns than a cell stream holds keeps
// its texts, merges and check boxes only: the looks stay as they stand.
// Only the kept cells are ever freed or written; a cut's Redo frees only
// those of the columns it took.
class TKeptCells : public gridbase::TUndoRestore, public std::enable_shared_from_this<TKeptCells> {
public:
    TKeptCells(grid::TExStringGrid& g, const gui::TRect& cells, bool writes);
    // The cells as the operation left them: the item answered goes last in
    // its step, so that Redo puts them once the step's texts are written
    // again (a merged block the operation brought would take its covered
    // cells' texts at its base).  None once the grid changed shape, or a
    // handler the save called freed it.
    std::shared_ptr<gridbase::TUndoRestore> KeepAfter(grid::TExStringGrid& g);
    void Undo(gridbase::TBaseGrid& base) override;
    void Redo(gridbase::TBaseGrid& base) override;

private:
    // A merge a kept cell belongs to, by its base's real column and its
    // real spans, and the base's own text: the block holds shown spans
    // only, which leave out the hidden columns a merge covers, and no base
    // in a hidden column.  Its rows go by their undo names, its first and
    // its last: it may reach past the kept rows, into rows hidden then
    // (SpanY counts them, but not the rows hidden between the kept ones).
    struct TMerge {
        int Col;
        unsigned Row, LastRow;
        int SpanX, SpanY;
        std::string Text;
        // The base's looks, in a state kept without a cell stream (none
        // otherwise: the stream holds them).
        std::shared_ptr<const gridbase::TCellProperties> Looks;
    };
    // A kept cell's check box (its kind, state and placement), in a state
    // kept without a cell stream: Cell counts as OwnTexts does.  A data
    // check box's state is its text, which OwnTexts holds.
    struct TBox {
        size_t Cell;
        std::shared_ptr<const grid::TCellGraphic> Box;
    };
    struct TState {
        std::vector<std::string> OwnTexts;
        // By cell, as OwnTexts: a cell of a column hidden when kept that
        // held no properties.
        std::vector<bool> Bare;
        std::string Block;
        std::vector<TMerge> Merges;
        bool TextsOnly = false;  // no block: too large for a cell stream
        // With TextsOnly, by cell: those of the kept cells that hold a check box.
        std::vector<TBox> Boxes;
        // Per row hidden between the kept rows (by its distance below the
        // first kept row): the merges its hide cut, which showing it makes
        // again.  A write that hides the row again gives it them back.
        std::vector<std::pair<int, std::vector<grid::TGridItem::TCutBlock>>> GapBlocks;
    };
    class TRedoLast;
    // Where the kept cells stand now: their real columns and rows (-1 or
    // less: gone or hidden), and the shown column and row the block starts
    // at (-1: its cells are not side by side or not together).
    struct TPlace {
        std::vector<int> Cols, Rows;
        int Left = -1, Top = -1;
        bool operator==(const TPlace&) const = default;
    };
    class TShownWhileWritten;
    // Raised where a handler moved a kept cell from the place it is being
    // written at: Put writes the cells again where they stand then.
    struct TPlaceMoved {};
    // The kept real columns (FRealCols) and which of them the block holds.
    void KeepColumns(grid::TExStringGrid& g);
    // Of cols (the kept ones, by their place in FRealCols), those the block holds.
    std::vector<int> BlockCols(const std::vector<int>& cols) const;
    // Whether the kept cells stand as when kept, the same columns shown.
    bool StandsAsKept(grid::TExStringGrid& g) const;
    TState Take(grid::TExStringGrid& g) const;
    // The merge based at shown cell b (properties p), whole.
    TMerge KeptMerge(grid::TExStringGrid& g, const gui::TPoint& b, const gridbase::TCellProperties& p,
                     bool withLooks) const;
    TMerge WholeMerge(grid::TExStringGrid& g, int col, int spanX, int top, int bottom,
                      std::shared_ptr<const gridbase::TCellProperties> looks) const;
    // Into state.Merges: the merge a hide cut to the single cell at real
    // column col, shown row row, if any.
    void TakeCutCellMerge(grid::TExStringGrid& g, int col, int row, TState& state) const;
    // state.GapBlocks as the grid holds them now.
    void TakeGapBlocks(grid::TExStringGrid& g, TState& state) const;
    TPlace Place(gridbase::TBaseGrid& g) const;
    // Raises TPlaceMoved unless the kept cells still stand at at.
    void CheckPlace(gridbase::TBaseGrid& g, const TPlace& at) const;
    void Put(gridbase::TBaseGrid& base, const TState& state) const;
    // One try of Put at the place the cells stand at now.
    void PutAtPlace(grid::TExStringGrid& g, const TState& state) const;
    // The kept cells' properties freed, then state placed at its place.
    void Replace(gridbase::TBaseGrid& base, const TState& state, const TPlace& at) const;
    void PutOwnTexts(gridbase::TBaseGrid& base, const TState& state, const TPlace& at) const;
    void PutTextsAndMerges(gridbase::TBaseGrid& base, const TState& state, const TPlace& at) const;
    void FreeKept(gridbase::TBaseGrid& g, const TPlace& at) const;
    // The properties a merge gave the cells of state.Bare freed.
    void FreeBare(grid::TExStringGrid& g, const TState& state, const TPlace& at) const;
    // The merged blocks the kept cells are in, where they stand, split.
    void SplitKept(gridbase::TBaseGrid& base) const;
    void MergeAsKept(grid::TExStringGrid& g, const TState& state) const;
    // The looks a texts-only state kept put back on the bases of its merges.
    void PutMergeLooks(grid::TExStringGrid& g, const TState& state) const;
    // Each kept cell of a texts-only state given the check box it held, and
    // one that held none its check box taken.
    void PutBoxes(grid::TExStringGrid& g, const TState& state, const TPlace& at) const;
    // The merges before the operation that lie beside the block (a hidden
    // column's crossing its rows), merged again where they were split.
    void MergeBesideBlock(grid::TExStringGrid& g, const TPlace& at) const;
    // Where merge m's base stands now (false: its cells are no longer side
    // by side).
    bool Locate(grid::TExStringGrid& g, const TMerge& m, gui::TPoint& base) const;
    // The kept real columns where they stand now (-1: gone).
    std::vector<int> RealCols(gridbase::TBaseGrid& g) const;
    std::vector<int> Rows(gridbase::TBaseGrid& g) const;
    // The row the kept rows (where they stand now) start at, or -1.
    static int ShownTop(const std::vector<int>& rows);
    // The shown column the kept cells (their real columns now: cols) start
    // at, or -1 when they are not shown side by side.
    int ShownLeft(gridbase::TBaseGrid& g, const std::vector<int>& cols) const;

    const gui::TRect FCells;
    const bool FWrites;
    const uint64_t FColumnNotes;
    std::vector<int> FRealCols;
    // Per kept column: shown when kept, its cells' looks in the block.
    std::vector<bool> FInBlock;
    // The places in FRealCols of the block's columns, in order.
    std::vector<size_t> FBlockIdx;
    std::vector<unsigned> FRowNames;
    // Per kept row: how far below the first kept row it stood among every
    // row, hidden ones too, when kept.
    std::vector<int> FRowSteps;
    TState FBefore;
    std::optional<TState> FAfter;
};

// The kept cells for an undo step; none where the grid has no undo
// history, or a handler the save called freed the grid (the operation
// then stops where it stands).
std::shared_ptr<TKeptCells> KeptCells(grid::TExStringGrid& g, const gui::TRect& cells, bool writes);

// The kept cells of an operation that writes them (writes), registered in
// the undo step being recorded; the function answered registers them as the
// operation left them, last in the step (call it while the grid is alive).
// None where the grid has no undo history or a handler freed it.
std::function<void()> KeepCellsInStep(grid::TExStringGrid& g, const gui::TRect& cells);

} // namespace gridio
