// Dropped text that inserts rows for itself.
#include <algorithm>

#include "gridio/GridClipboard.h"
#include "gridio/GridPasteSteps.h"

namespace gridio {

// The rows' change notice is held until the text is in: a handler hearing
// of them earlier could move the cells the text is aimed at.  A raise
// anywhere, that notice's handler included, gives the grid back without
// the inserted rows.
int TGridClipboard::DropTextAtCell(int aCol, int aRow, int newRows, int& lines, int& fields, const std::string& text,
                                   grid::TTextCells* written)
{
    const rtl::TRestoreOnExit<grid::TTextCells*> naming(FWritten, written);
    return QuietWhenGone([&] { return DropTextRun(aCol, aRow, newRows, lines, fields, text); });
}

int TGridClipboard::DropTextRun(int aCol, int aRow, int newRows, int& lines, int& fields, const std::string& text)
{
    if (aCol < 0 || aRow < 0)
        throw grid::ZEziDoroZezuz("Drop refused: there is no cell at column " + std::to_string(aCol) + ", row " +
                                  std::to_string(aRow));
    if (newRows <= 0) return PasteTextAtCell(aCol, aRow, lines, fields, text);
    aRow = InsertRowPlace(aRow);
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
    // The text goes into the rows inserted for it, not into more of them.
    const rtl::TRestoreOnExit<bool> inserted(FDropInserted, true);
    const int count = PasteTextAtCell(aCol, aRow, lines, fields, text);
    StopIfGone();
    growth.Tell();
    takeBack.Keep();
    return count;
}

} // namespace gridio
