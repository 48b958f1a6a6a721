// Runs over a grid that must end however they end.
//
// One export run (a save, a copy, a print, a search, an autosize, a sum)
// announced to the grid: esExportStart when it is made, esExportDone when
// its scope ends however it ends.  A data-aware grid walks its records in
// between with the data set's controls disabled and its updates held: a
// handler raising on the way must still give them back, and the record.
// A handler that freed the grid ends the run with it: nothing is told.
#pragma once

#include <memory>

#include "grid/ExGrid.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace grid {

class TExportRun {
public:
    explicit TExportRun(TExStringGrid& grid) : FGrid(grid)
    {
        FGrid.ExportNotification(TGridExportState::esExportStart, -1);
    }
    TExportRun(const TExportRun&) = delete;
    TExportRun& operator=(const TExportRun&) = delete;
    // The end of the run tells the data set's controls, which may raise:
    // on its way to the caller unless another exception already is.
    ~TExportRun() noexcept(false)
    {
        if (!FEnded) FGate.Run([this] { Finish(TGridExportState::esExportDone); });
    }
    // Ends the run now: done, or esExportFail for a search that found (the
    // data-aware grid keeps the record found).
    void Finish(TGridExportState state = TGridExportState::esExportDone)
    {
        if (FEnded) return;
        FEnded = true;
        if (!FAlive.Gone()) FGrid.ExportNotification(state, -1);
    }

private:
    TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    rtl::TCallOutGate FGate;
    bool FEnded = false;
};

// A walk over rows or cells that calls out at each step (display hooks,
// notice slots): a handler may free the grid, or add, remove, hide or show
// rows and columns.  Ended() says the walk stops here: the grid is gone, or
// its rows and columns are no longer those whose bounds and lists the walk
// read.  Once ended it stays so: a result it cut short is no count of the
// grid as it is.
class TCallOutWalk {
public:
    explicit TCallOutWalk(TExStringGrid& grid) : FGrid(grid), FStamp(grid.StructureStamp()) {}
    bool Ended() const
    {
        if (!FEnded) FEnded = FAlive.Gone() || FGrid.StructureStamp() != FStamp;
        return FEnded;
    }
    bool GridGone() const { return FAlive.Gone(); }

private:
    TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    unsigned FStamp;
    mutable bool FEnded = false;
};

// Opens an undo sequence (changes undone together) and closes it when the
// scope ends: a handler raising on the way must not leave it open, or every
// later change would join it.
// The undo component may go with the grid's window while a handler runs:
// a freed one is left alone, and History() then names none.
// A sequence opened inside another joins it (a move's drop and take-out
// are one step).
class TUndoSequence {
public:
    explicit TUndoSequence(gridbase::ZAdiZaviDuraRavi* undo) : FUndo(undo), FAlive(undo)
    {
        if (FUndo) FUndo->OpenSequence();
    }
    TUndoSequence(const TUndoSequence&) = delete;
    TUndoSequence& operator=(const TUndoSequence&) = delete;
    ~TUndoSequence() { Run(); }
    // Closes the sequence now (and not again at the scope's end).
    void Run()
    {
        if (FUndo && !FAlive.Gone()) FUndo->CloseSequence();
        FUndo = nullptr;
    }
    // The history the sequence is open in: none once closed, or once the
    // component is gone.
    gridbase::ZAdiZaviDuraRavi* History() const { return FAlive.Gone() ? nullptr : FUndo; }

private:
    gridbase::ZAdiZaviDuraRavi* FUndo;
    rtl::TFreeWatch FAlive;
};

[[nodiscard]] inline TUndoSequence UndoSequence(gridbase::ZAdiZaviDuraRavi* undo) { return TUndoSequence(undo); }

// A column call or a writer over whole columns while grouped: what it
// leaves in a header's text column (numbers, joined texts, other columns'
// cells) is no rename of the group, and a rename made before it stays the
// group's value wherever the text column goes.
class THeaderTextsKept {
public:
    // A scope inside another (MergeCols removes a column) leaves the work
    // to the outer one, whose writes are no renames either.
    explicit THeaderTextsKept(TExStringGrid& grid)
        : FGrid(grid), FKept(!grid.FKeepingHeaderTexts && grid.CommitHeaderRenames()),
          FOuter(FAlive, grid.FKeepingHeaderTexts, true)
    {
    }
    // A writer over display rows fromRow..toRow only: without a header among
    // them there is no rename it could make, and nothing to keep.
    // The headers among them are the only ones read.
    THeaderTextsKept(TExStringGrid& grid, int fromRow, int toRow)
        : FGrid(grid),
          FFrom(fromRow),
          FTo(toRow),
          FKept(!grid.FKeepingHeaderTexts && grid.HasHeaderInRows(fromRow, toRow) &&
                grid.CommitHeaderRenames(fromRow, toRow)),
          FOuter(FAlive, grid.FKeepingHeaderTexts, true)
    {
    }
    THeaderTextsKept(const THeaderTextsKept&) = delete;
    THeaderTextsKept& operator=(const THeaderTextsKept&) = delete;
    // Reading the headers may reach a descendant's handler (a data-aware
    // grid's graphics): its raise goes on unless another is on its way.
    ~THeaderTextsKept() noexcept(false)
    {
        if (FKept && !FAlive.Gone()) FGate.Run([this] { FGrid.NoteHeaderTexts(FFrom, FTo); });
    }

private:
    TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    rtl::TCallOutGate FGate;
    int FFrom = -1, FTo = -1;  // the display rows written (-1: every row)
    bool FKept;
    rtl::TRestoreWhileThere<bool, rtl::TFreeWatch> FOuter;
};

} // namespace grid
