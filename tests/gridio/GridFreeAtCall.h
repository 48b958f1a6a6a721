// A handler step that frees the grid at its FreeAt-th call, and a grid whose
// notice slots count as handlers do: the freed-grid sweeps drive a run with
// them at its 1st, 2nd, ... call.
#pragma once

#include "grid/ExGrid.h"
#include "gridbase/BaseGrid.h"

namespace GridStoppedLoadTest {

using grid::TExStringGrid;

// Counts the handler calls of one run and frees the grid at call FreeAt
// (with Shrink: cuts it to 2 x 2 cells instead, freeing the cells' records).
// Nothing of the handler that called is used once the grid is freed.
struct TFreeAtCall {
    int Calls = 0;
    int FreeAt = 0;
    TExStringGrid* Grid = nullptr;
    bool Shrink = false;
    bool Acted = false;
    void Hit()
    {
        if (++Calls != FreeAt || !Grid) return;
        Acted = true;
        TExStringGrid* g = Grid;
        if (Shrink) {
            g->SetRowCount(2);
            g->SetColCount(2);
            return;
        }
        Grid = nullptr;
        delete g;
    }
};

// A derived grid whose notice slots count as handlers do.
class TSlotGrid : public TExStringGrid {
public:
    using TExStringGrid::TExStringGrid;
    TFreeAtCall* Counter = nullptr;
    void ImportNotification(grid::TGridImportState state, int aRow) override
    {
        TExStringGrid::ImportNotification(state, aRow);
        Hit();
    }
    void ExportNotification(grid::TGridExportState state, int aRow) override
    {
        TExStringGrid::ExportNotification(state, aRow);
        Hit();
    }
    void PastedCellsChanged(gui::TPoint source, const gui::TRect& r, TClipOperation op) override
    {
        TExStringGrid::PastedCellsChanged(source, r, op);
        Hit();
    }
    void CalcFooter(int aCol) override
    {
        TExStringGrid::CalcFooter(aCol);
        Hit();
    }
    void BeforePaste() override { Hit(); }
    void AfterPaste() override { Hit(); }

private:
    void Hit()
    {
        if (TFreeAtCall* c = Counter) c->Hit();
    }
};

} // namespace GridStoppedLoadTest
