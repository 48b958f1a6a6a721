// ExGridSteps: the small types the string grid's behaviour passes between
// its steps (grid/ExGrid.h declares the steps): the update lock of a bulk
// step, the outcome of one Tab run, what an advance appended, a run of equal
// values found by grouping, and the kinds of sort one sort frame runs.
#pragma once

#include <exception>
#include <string>
#include <utility>
#include <vector>

#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace grid {

class TExStringGrid;

// The end of a grid's update (EndUpdate), run by the scope guard below;
// nothing once a caller's handler freed the grid inside the scope.
struct TGridEndUpdate {
    TExStringGrid* G;               // null: the scope did not lock
    const rtl::TFreeWatch* Alive;  // the scope's watch on G
    void operator()() const;
};

// The watch an update scope holds on its grid, made before the scope's
// guard (a base listed first is destroyed last, after the guard ran).
struct TGridUpdateWatch {
    explicit TGridUpdateWatch(TExStringGrid& grid);
    rtl::TFreeWatch Alive;
};

// BeginUpdate now (when lock), EndUpdate when the scope ends, also when an
// event handler raises half-way: a bulk step never leaves the grid locked
// (it would paint no more).  EndUpdate may call out (a floating footer is
// recounted through OnFooterCalc), so the guard is one that may raise: its
// raise reaches the caller, and while another raise leaves the scope the
// grid is unlocked all the same.
class TGridUpdateScope : private TGridUpdateWatch, public rtl::TCallOutOnExit<TGridEndUpdate> {
public:
    explicit TGridUpdateScope(TExStringGrid& grid, bool lock = true)
        : TGridUpdateWatch(grid), rtl::TCallOutOnExit<TGridEndUpdate>(Begin(grid, lock, Alive))
    {
    }
    // Whether a caller's handler freed the grid inside the scope.
    bool GridGone() const { return Alive.Gone(); }

private:
    static TGridEndUpdate Begin(TExStringGrid& grid, bool lock, const rtl::TFreeWatch& alive);
};

// Runs the steps of one whole change (ending every mode of a table, say) in
// order, each also when a caller's handler raised in an earlier one, so the
// grid never stays half-changed; Finish() then passes the first raise on.
// Steps stop once a handler freed the grid.
//
//   TUpdateScope lock(*this);
//   TEveryStep steps(lock);
//   steps.Run([&] { RemoveHiddenRows(); });
//   steps.Run([&] { RemoveHiddenColumns(); });
//   steps.Finish();
class TEveryStep {
public:
    explicit TEveryStep(const TGridUpdateScope& scope) : FScope(scope) {}
    template <class F>
    void Run(F step)
    {
        if (FScope.GridGone()) return;
        try {
            step();
        } catch (...) {
            if (!FFirstRaise) FFirstRaise = std::current_exception();
        }
    }
    void Finish()
    {
        if (FFirstRaise) std::rethrow_exception(std::exchange(FFirstRaise, nullptr));
    }

private:
    const TGridUpdateScope& FScope;
    std::exception_ptr FFirstRaise;
};

// How one run of a Tab step ended: done, to run again from the cell it
// landed on, stopped by OnKeyDown, unable to move, or the grid freed by a
// caller's handler told of the move (nothing of it may be touched).
enum class TTabRun { trDone, trAgain, trStopped, trStuck, trGone };

// What an advance appended at the end (a row or a column), so that a
// refused advance takes it away again; one append per advance.
enum class TAdvanceAppend { aaNone, aaRow, aaCol };

// A run of equal values in a grouped column: its first display row, its
// length, the value, the node it lies in (-1: none).
struct TGroupRun {
    int First = 0;
    int Count = 0;
    std::string Value;
    int Parent = -1;
};

// The rows an insertion put in, named (their undo names) before any handler
// heard of them, and the structure's stamp then: a caller whose handlers
// may move, insert, remove or hide rows finds them again by their names
// once the stamp moved on.
struct TNamedRows {
    std::vector<unsigned> Names;
    unsigned Stamp = 0;
};

// The display rows as a call that goes on over them last found them: their
// keys in order and the structure's stamp then.  Once the stamp moved on
// the rows are checked by their keys (TGridGroupSteps::RowsStand).
struct TRowsLedger {
    std::vector<unsigned> Keys;
    unsigned Stamp = 0;
};

// What one sort frame sorts: by a column, by the sort indexes, or within
// the groups.
enum class TSortKind { skColumn, skIndexed, skGroups };

} // namespace grid
