// GridCellsRestore: the cells' looks, graphics and merges an operation of
// the cell format changes (a cut frees them, a paste writes its own over
// them), kept for its undo step.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "grid/ExGrid.h"

namespace gridio {

// The cells of a rectangle of shown columns and rows as they stood, and
// their own texts, kept in the grid's cell format.  Undo, run after the
// step's texts came back, gives them back.  Redo frees them again, as a
// cut does; for an operation that writes cells of its own (a paste,
// writes), the item KeepAfter answers puts them as it left them instead.
// They are kept by place: once a row of the rectangle went elsewhere or
// the columns changed, neither does anything.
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
    struct TState {
        std::vector<std::string> OwnTexts;
        std::string Block;
    };
    class TRedoLast;
    TState Take(grid::TExStringGrid& g) const;
    // The rectangle's properties freed, then state placed.
    void Replace(gridbase::TBaseGrid& base, const TState& state) const;
    bool InPlace(gridbase::TBaseGrid& g) const;

    const gui::TRect FCells;
    const int FCols;
    const bool FWrites;
    std::vector<unsigned> FRowNames;
    TState FBefore;
    std::optional<TState> FAfter;
};

// The kept cells for an undo step; none where the grid has no undo
// history, or a handler the save called freed the grid (the operation
// then stops where it stands).
std::shared_ptr<TKeptCells> KeptCells(grid::TExStringGrid& g, const gui::TRect& cells, bool writes);

} // namespace gridio
