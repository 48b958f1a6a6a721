// ExGrid: what the grid timer does besides counting its ticks: with
// Hovering the cell under a still pointer becomes current, with
// EnableBlink the blink phase flips and the cells showing "<BLINK>" text
// are repainted.
#include <algorithm>
#include <cctype>

#include "grid/ExGrid.h"

namespace grid {

namespace {
bool HasBlinkTag(const std::string& text)
{
    std::string upper = text;
    for (char& ch : upper) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return upper.find("<BLI") != std::string::npos;
}
} // namespace

void TExStringGrid::HoverTick()
{
    const gui::TPoint screen = gui::GetCursorPos();
    if (gui::FindDragTarget(screen, true) != this) return;
    const gui::TPoint p = ScreenToClient(screen);
    const gui::TRect client = ClientRect();
    if (p.X < client.Left || p.Y < client.Top || p.X >= client.Right || p.Y >= client.Bottom) return;
    int c = -1, r = -1;
    MouseToCell(p.X, p.Y, c, r);
    if (c < TBaseGrid::FixedCols() || r < TBaseGrid::FixedRows() || c >= ColCount() || r >= RowCount()) return;
    if (!Focused() && CanFocus()) SetFocus();
    if (Row() != r) SetRow(r);
    if (Col() != c) SetCol(c);
}

void TExStringGrid::BlinkTick()
{
    FGridBlink = !FGridBlink;
    // The visible cells, then the fixed rows over the visible columns, then
    // the fixed columns over the visible rows.
    const int lastRow = std::min(RowCount() - 1, TopRow() + VisibleRowCount());
    const int lastCol = std::min(ColCount() - 1, LeftCol() + VisibleColCount());
    const auto repaintBlinking = [this](int c, int r) {
        if (HasBlinkTag(GetShownCellText(RealColIndex(c), r))) RepaintCell(c, r);
    };
    for (int r = TopRow(); r <= lastRow; ++r)
        for (int c = LeftCol(); c <= lastCol; ++c) repaintBlinking(c, r);
    for (int r = 0; r < TBaseGrid::FixedRows(); ++r)
        for (int c = LeftCol(); c <= lastCol; ++c) repaintBlinking(c, r);
    for (int c = 0; c < TBaseGrid::FixedCols(); ++c)
        for (int r = TopRow(); r <= lastRow; ++r) repaintBlinking(c, r);
}

} // namespace grid
