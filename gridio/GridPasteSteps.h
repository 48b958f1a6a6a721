// What the clipboard's paste (GridPaste*.cpp, GridTextPaste.cpp) and its smart fill
// (GridFill.cpp) share: the take-back of a paste a handler stops, the
// signal of a grid a handler freed, and the end every paste runs.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>

#include "grid/ExGrid.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace gridio {

// Raised once a before-paste handler freed the grid: the paste stops, and
// nothing of the grid is touched on the way out.
struct TPasteGridGone {};

inline void TGridClipboard::StopIfGone() const
{
    if (!GridAlive()) throw TPasteGridGone{};
}

// A paste a handler stops half-way is taken back as a stopped load is: the
// grid as it was before the paste began to change it.  Only the outermost
// paste of a clipboard object takes the grid's copy, of the rows it may
// change: lines rows from aRow, or every row from aRow for a paste that
// inserts rows or reaches the footer rows (a grown row count moves them).
class TPasteTakeBack {
public:
    TPasteTakeBack(grid::TExStringGrid& g, bool& held, int aRow, int64_t lines, bool insert)
    {
        if (held) return;
        const int64_t last = aRow + std::max<int64_t>(lines, 1) - 1;
        const bool toEnd = insert || last >= g.RowCount() - std::max(1, g.FixedFooters());
        FTakeBack.emplace(g, TRowBand{aRow, toEnd ? -1 : static_cast<int>(last)});
        FHeld.emplace(held, true);
    }
    void Keep()
    {
        if (FTakeBack) FTakeBack->Keep();
    }

private:
    std::optional<TLoadTakeBack> FTakeBack;
    std::optional<rtl::TRestoreOnExit<bool>> FHeld;
};

// Every paste ends with the import's end notice and the footers computed
// again, also when it fails half-way (a damaged block): what was pasted
// before stays and the failure passes on.
template <typename F>
inline void TGridClipboard::EndPasteAfter(F&& paste)
{
    const rtl::TRestoreOnExit<int> depth(FPasteDepth, FPasteDepth + 1);
    const rtl::TFreeWatch alive(&FGrid);
    auto end = [&] {
        FFullPaste = false;
        if (alive.Gone()) return;
        FGrid.ImportNotification(grid::TGridImportState::isImportDone, -1);
        if (!alive.Gone()) FGrid.CalcFooter(-1);
    };
    try {
        paste();
    } catch (const TPasteGridGone&) {
        FFullPaste = false;
        return;
    } catch (...) {
        end();
        throw;
    }
    end();
}

template <typename F>
inline int TGridClipboard::QuietWhenGone(F&& paste)
{
    const rtl::TRestoreOnExit<int> depth(FPasteDepth, FPasteDepth + 1);
    try {
        const int n = paste();
        // Inside another paste, that one stops too.
        if (FPasteDepth > 1) StopIfGone();
        return n;
    } catch (const TPasteGridGone&) {
        if (FPasteDepth > 1) throw;
        return 0;
    }
}

} // namespace gridio
