// Dropped text that inserts rows for itself.
#include <algorithm>

#include "gridio/GridClipboard.h"
#include "gridio/GridPasteSteps.h"

namespace gridio {

// The rows' change notice is held until the text is in: a handler hearing
// of them earlier could move the cells the text is aimed at.  A raise
// anywhere, that notice's handler included, gives the grid back without
// the inserted rows.
int TGridClipboard::DropTextAtCell(int aCol, int aRow, int newRows, int& lines, int& fields, const std::string& text)
{
    return QuietWhenGone([&] { return DropTextRun(aCol, aRow, newRows, lines, fields, text); });
}

int TGridClipboard::DropTextRun(int aCol, int aRow, int newRows, int& lines, int& fields, const std::string& text)
{
    if (newRows <= 0) return PasteTextAtCell(aCol, aRow, lines, fields, text);
    // Rows dropped at a footer row or below it go in above the footers.
    aRow = std::min(aRow, PasteRowLimit());
    TPasteTakeBack takeBack(FGrid, FTakeBackHeld, aRow, newRows, true);
    // The paste runs inside the drop: it holds the drop's shape and hands
    // its notices to the drop's, told once the text is in.
    const TPasteShapeHold shape(FShape, FGrid);
    TGrowthNotices growth(FGrid, FShape, FGrowth);
    const rtl::TRestoreOnExit<TGrowthNotices*> growing(FGrowth, &growth);
    growth.Hold(aRow, [&] {
        FGrid.InsertRows(aRow, newRows);
        return TOwnStep{newRows, 0};
    });
    const int count = PasteTextAtCell(aCol, aRow, lines, fields, text);
    StopIfGone();
    growth.Tell();
    takeBack.Keep();
    return count;
}

} // namespace gridio
