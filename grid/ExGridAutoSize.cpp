// Auto sizing of columns and rows to their contents, stretching the columns
// to the control's width, numbering a column or row, and exchanging two
// columns or rows of TExStringGrid.
#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdint>
#include <exception>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridRunScopes.h"
#include "grid/ExGridMergeKeep.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/ScopeGuard.h"

namespace grid {

namespace {

// Within lo..hi (no upper limit when hi is 0) and within int: sizes and
// paddings (any int a caller passes) are added in 64 bits.
int Clamp(int64_t v, int lo, int hi)
{
    if (hi > 0) v = std::min<int64_t>(v, hi);
    return static_cast<int>(std::clamp<int64_t>(v, lo, std::max(lo, INT_MAX)));
}

// The column widths and row heights an auto-size starts from, put back
// when a handler it asks raises: sizes are all new or all as before.
//
//   TSizesTakenBackOnRaise sizes(*this);
//   ... size the columns and rows ...
class TSizesTakenBackOnRaise {
public:
    explicit TSizesTakenBackOnRaise(TExStringGrid& grid) : FGrid(grid)
    {
        for (int c = 0; c < grid.ColCount(); ++c) FWidths.push_back(grid.ColWidths(c));
        for (int r = 0; r < grid.RowCount(); ++r) FHeights.push_back(grid.RowHeights(r));
    }
    ~TSizesTakenBackOnRaise() noexcept(false)
    {
        if (std::uncaught_exceptions() == FUnwinding || FAlive.Gone()) return;
        FGate.Run([this] { PutBack(); });
    }
    TSizesTakenBackOnRaise(const TSizesTakenBackOnRaise&) = delete;
    TSizesTakenBackOnRaise& operator=(const TSizesTakenBackOnRaise&) = delete;

private:
    void PutBack()
    {
        const int cols = std::min(FGrid.ColCount(), static_cast<int>(FWidths.size()));
        for (int c = 0; c < cols; ++c)
            if (FGrid.ColWidths(c) != FWidths[static_cast<std::size_t>(c)])
                FGrid.SetColWidths(c, FWidths[static_cast<std::size_t>(c)]);
        const int rows = std::min(FGrid.RowCount(), static_cast<int>(FHeights.size()));
        for (int r = 0; r < rows; ++r)
            if (FGrid.RowHeights(r) != FHeights[static_cast<std::size_t>(r)])
                FGrid.SetRowHeights(r, FHeights[static_cast<std::size_t>(r)]);
    }

    TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    std::vector<int> FWidths, FHeights;
    int FUnwinding = std::uncaught_exceptions();
    rtl::TCallOutGate FGate;
};

} // namespace

void TExStringGrid::UpdateAutoColumnSize(int aCol, int& width)
{
    if (const auto handler = OnUpdateColumnSize) handler(this, aCol, width);
}

void TExStringGrid::AutoSizeColumnWidth(int aCol, bool growOnly)
{
    const int rc = RealColIndex(aCol);
    int m = 0;
    // The cells' texts come through the display hooks, which may free the
    // grid or change its rows and columns: a column whose cells changed
    // meanwhile is not sized.
    const TCallOutWalk walk(*this);
    for (int r = 0; !walk.Ended() && r < RowCount(); ++r) m = std::max(m, CellContentWidth(aCol, rc, r));
    if (walk.Ended()) return;
    int target = 2 * GridLineWidth() + m + FXYOffset.X + 2;
    if (!growOnly || ColWidths(aCol) < target) {
        UpdateAutoColumnSize(aCol, target);
        if (!walk.Ended()) SetColWidths(aCol, Clamp(target, FMinColWidth, FMaxColWidth));
    }
}

// The width of a cell's content (display column aCol, real column rc):
// graphic and the text's measure with its margins (so that a text sized to
// its column still measures one line when word wrap measures it; without
// them every row of a wrapping grid sized its column and then its rows
// came out two lines high); 0 for a cell merged over columns.  A cell
// without properties has no merge, so its store entry is looked up once.
int TExStringGrid::CellContentWidth(int aCol, int rc, int r)
{
    const bool hasProps = FindCellProperties(rc, r) != nullptr;
    if (hasProps && IsXMergedCell(rc, r)) return 0;
    // The text comes through the display hooks: one that freed the grid or
    // changed its rows and columns leaves nothing to measure (the caller's
    // walk ends on it).
    const TCallOutWalk walk(*this);
    int tw = 0;
    if (!GetShownCellText(rc, r).empty() && !walk.Ended()) {
        gui::TPoint ts;
        GetCellTextSize(aCol, r, ts, false, false);
        tw = std::max(0, ts.X);
    }
    if (walk.Ended()) return 0;
    const TCellGraphic* g = GetCellGraphic(rc, r);
    const int gw = g ? GetCellGraphicSize(rc, r).X : 0;
    if (walk.Ended()) return 0;
    int w = gw + tw;
    if (FControlLook->DropDownAlwaysVisible() && HasCombo(rc, r)) w += 16;
    if (g && g->CellHAlign() == TCellHAlign::haFull) w = gw - 2 * GridLineWidth() - FXYOffset.X - 2;
    return w;
}

void TExStringGrid::AutoSizeCol(int aCol)
{
    if (aCol < 0 || aCol >= ColCount()) return;
    AutoSizeColumnWidth(aCol, SizeGrowOnly());
}

void TExStringGrid::AutoSizeColumns(bool doFixedCols, int padding)
{
    const int from = doFixedCols ? 0 : FixedCols();
    // A display hook asked for a cell's text may add or remove columns: the
    // last column is read again after each one sized.
    auto last = [this, doFixedCols] { return doFixedCols ? ColCount() - 1 : ColCount() - FFixedRightCols - 1; };
    TBulkSizing bulk(*this);
    TSizesTakenBackOnRaise sizes(*this);
    const rtl::TFreeWatch self(this);
    for (int c = from; !self.Gone() && c <= last(); ++c) {
        AutoSizeCol(c);
        if (self.Gone()) return;
        if (padding != 0 && c < ColCount())
            SetColWidths(c, Clamp(int64_t{ColWidths(c)} + padding, FMinColWidth, FMaxColWidth));
    }
}

void TExStringGrid::AutoSizeRowHeight(int aRow, bool growOnly)
{
    if (aRow < 0 || aRow >= RowCount()) return;
    int m = 0;
    // The display hooks asked for the texts may free the grid or change
    // its rows and columns: a row whose cells changed meanwhile is not sized.
    const TCallOutWalk walk(*this);
    for (int i = 0; !walk.Ended() && i < ColCount(); ++i) m = std::max(m, CellContentHeight(i, aRow));
    if (walk.Ended()) return;
    const int target = 2 * GridLineWidth() + m + FXYOffset.Y;
    // Typing that grows the row until the grid scrolls moves the rows under
    // the editor: it goes back over its cell, the caret after the last
    // character.
    const bool typing = VisibleRowCount() == RowCount() && FEditing && FSizeWhileTyping->Height();
    if (!growOnly || RowHeights(aRow) < target) SetRowHeights(aRow, Clamp(target, FMinRowHeight, FMaxRowHeight));
    if (typing && VisibleRowCount() != RowCount()) {
        if (gui::TInplaceEdit* ed = InplaceEditor(); ed && ed->Visible()) {
            ed->Move(gui::TCustomGrid::CellRect(Col(), Row()));
            ed->Deselect();
        }
    }
}

// The height a cell (display column i) asks of its row: text and graphic;
// 0 for a cell merged over rows or in an ignored column.  The cell's store
// entries are looked up once: a cell without properties has no merge.
int TExStringGrid::CellContentHeight(int i, int aRow)
{
    const int rc = RealColIndex(i);
    const bool hasProps = FindCellProperties(rc, aRow) != nullptr;
    // A cell merged over rows spreads its text over them: it sizes none.
    if (hasProps && IsYMergedCell(rc, aRow)) return 0;
    if (IsIgnoredColumn(rc)) return 0;
    const TCallOutWalk walk(*this);  // as CellContentWidth's
    int th = 0;
    if (!GetShownCellText(rc, aRow).empty() && !walk.Ended()) {
        gui::TPoint ts;
        GetCellTextSize(i, aRow, ts, false, WordWrap());
        if (walk.Ended()) return 0;
        th = std::max(0, ts.Y - 2 * FXYOffset.Y);
    }
    if (walk.Ended()) return 0;
    const TCellGraphic* g = GetCellGraphic(rc, aRow);
    if (!g) return hasProps && IsMergedNonBaseCell(rc, aRow) ? 0 : th;
    int gh = GetCellGraphicSize(rc, aRow).Y;
    if (walk.Ended()) return 0;
    const TCellType t = g->CellType();
    if (g->CellVAlign() == TCellVAlign::vaFull) gh = th > 0 ? 0 : DefaultRowHeight();
    if ((t == TCellType::ctDataCheckBox || t == TCellType::ctVirtCheckBox) && gh > 0) th = 0;
    int h = th + gh;
    if (hasProps && IsMergedNonBaseCell(rc, aRow)) h = 0;
    if (t == TCellType::ctCheckBox || t == TCellType::ctDataCheckBox || t == TCellType::ctVirtCheckBox ||
        t == TCellType::ctRadioButton)
        h = DefaultRowHeight();
    return h;
}

void TExStringGrid::AutoSizeRow(int aRow, int padding)
{
    if (aRow < 0 || aRow >= RowCount()) return;
    const TCallOutWalk walk(*this);
    AutoSizeRowHeight(aRow, SizeGrowOnly());
    if (padding != 0 && !walk.Ended()) SetRowHeights(aRow, Clamp(int64_t{RowHeights(aRow)} + padding, FMinRowHeight, FMaxRowHeight));
}

void TExStringGrid::SizeRowToLines(int aRow, int lines, int extra)
{
    gui::TCanvas* cv = Canvas();
    // The row's font, not whatever the canvas last measured with.
    cv->Font()->Assign(aRow < FixedRows() ? FFixedFont.get() : Font());
    GetCellColor(FixedCols(), aRow, TGridDrawState{}, cv->Brush(), cv->Font());
    const int lh = cv->TextHeight("gh");
    SetRowHeights(aRow, Clamp(int64_t{extra} + int64_t{lines} * (lh + lh / 8), FMinRowHeight, FMaxRowHeight));
}

void TExStringGrid::AutoSizeRows(bool doFixedRows, int padding)
{
    if (RowCount() == 0) return;
    // Each row calls out (the notice slot, the display hooks), and so does
    // the run's start: a handler that frees the grid or changes its rows
    // and columns ends the sizing there.
    const TCallOutWalk walk(*this);
    TExportRun run(*this);
    if (walk.Ended()) return;
    TBulkSizing bulk(*this);
    TSizesTakenBackOnRaise sizes(*this);
    for (int r = doFixedRows ? 0 : FixedRows(); r < RowCount(); ++r) {
        ExportNotification(TGridExportState::esExportNewRow, r);
        if (walk.Ended()) break;
        if (WordWrap()) {
            AutoSizeRow(r, 0);
            if (walk.Ended()) break;
            if (padding != 0) SetRowHeights(r, Clamp(int64_t{RowHeights(r)} + padding, FMinRowHeight, FMaxRowHeight));
        } else {
            // Lines count only where cells show several (Multilinecells).
            int lines = 1;
            if (FMultilinecells)
                for (int c = 0; !walk.Ended() && c < ColCount(); ++c)
                    lines = std::max(lines, gridbase::CountTextLines(GetShownCellText(RealColIndex(c), r), true));
            if (walk.Ended()) break;
            SizeRowToLines(r, lines, padding);
        }
    }
    if (walk.GridGone()) return;
    UpdateAlwaysScrollBars(true);
    run.Finish();
}

void TExStringGrid::AutoSizeCells(bool doFixedCells, int paddingX, int paddingY)
{
    TUpdateScope lock(*this);
    TBulkSizing bulk(*this);
    TSizesTakenBackOnRaise sizes(*this);
    const int c0 = doFixedCells ? 0 : FixedCols(), r0 = doFixedCells ? 0 : FixedRows();
    // Each cell's text comes through the display hooks: one that frees the
    // grid or changes its rows and columns ends the sizing at that cell.
    const TCallOutWalk walk(*this);
    for (int i = c0; i < ColCount(); ++i) {
        const int rc = RealColIndex(i);
        int w = SizeGrowOnly() ? ColWidths(i) : 0;
        for (int j = r0; j < RowCount(); ++j) {
            const int h = RowHeights(j);
            gui::TPoint ts;
            GetCellTextSize(i, j, ts, false, false);
            if (walk.Ended()) return;
            const gui::TPoint gs = GetCellGraphicSize(rc, j);
            const int64_t tw = int64_t{ts.X} + gs.X + paddingX + FXYOffset.X;
            const int64_t th = int64_t{ts.Y} + gs.Y + paddingY + FXYOffset.Y;
            if (!IsXMergedCell(rc, j) && tw > w) {
                const int nw = Clamp(tw, FMinColWidth, FMaxColWidth);
                if (nw > w) {
                    SetColWidths(i, nw);
                    w = nw;
                }
            }
            if (!IsYMergedCell(rc, j) && th > h) {
                const int nh = Clamp(th, FMinRowHeight, FMaxRowHeight);
                if (nh > h) SetRowHeights(j, nh);
            }
        }
    }
}

void TExStringGrid::AutoFitColumns(bool doFixedCells)
{
    const bool vertBar = ScrollBarAlways() == TScrollBarAlways::saVert ||
                         (ScrollBars() != gui::TScrollStyle::ssNone && VisibleRowCount() + FixedRows() < RowCount());
    const int sb = vertBar ? gui::GetSystemMetrics(gui::SM_CXVSCROLL) : 0;
    const int border = BorderStyle() == gui::TBorderStyle::bsSingle ? (Ctl3D() ? 4 : 2) : 0;
    int left = 0, right = ColCount() - 1, avail = Width();
    if (!doFixedCells) {
        left = FixedCols();
        right = ColCount() - FFixedRightCols - 1;
        for (int c = 0; c < left; ++c) avail -= ColWidths(c);
        for (int c = right + 1; c < ColCount(); ++c) avail -= ColWidths(c);
    }
    int lw = 0;
    if (Options().Contains(gui::TGridOption::goVertLine))
        lw = GridLineWidth() * (ColCount() - FixedCols() - FFixedRightCols);
    if (Options().Contains(gui::TGridOption::goFixedVertLine) && doFixedCells) lw += FixedCols() + FFixedRightCols;
    if (ColCount() < 2) {
        SetColWidths(0, Width() - sb - 5);
        return;
    }
    if (right < left) return;
    int s = 0;
    for (int c = left; c <= right; ++c) s += ColWidths(c);
    if (s <= 0) return;
    const double f = static_cast<double>(avail - sb - border - lw) / s;
    double t = 0;
    for (int c = left; c <= right; ++c) t += std::nearbyint(ColWidths(c) * f);
    // Each width set tells the column's handlers: one that frees the grid or
    // changes its columns ends the fitting there.
    const TCallOutWalk walk(*this);
    for (int c = left; c <= right && !walk.Ended(); ++c)
        SetColWidths(c, static_cast<int>(std::nearbyint(ColWidths(c) * t / s)));
    if (walk.Ended()) return;
    int sum = 0;
    for (int c = left; c <= right; ++c) sum += ColWidths(c);
    int rest = avail - (sum + sb + border);
    const int n = right - left + 1;
    if (n >= 2 && n < rest) {
        for (int c = left; c <= right && !walk.Ended(); ++c) SetColWidths(c, ColWidths(c) + rest / n);
        if (walk.Ended()) return;
        rest %= n;
    }
    int widest = left;
    for (int c = left; c <= right; ++c)
        if (ColWidths(c) > ColWidths(widest)) widest = c;
    SetColWidths(widest, ColWidths(widest) + rest);
}

// Numbers only the data rows (columns): a start below 0 counts as 0 and
// one beyond them numbers nothing (such starts wrote outside the grid and
// raised); numbers are counted wide, so no offset wraps them.
void TExStringGrid::AutoNumberCol(int aCol)
{
    if (RowCount() == 0 || !CloseOpenEditors()) return;
    THeaderTextsKept headers(*this);
    // The caption row stays also while every row is hidden (its fixed state
    // lowered until rows come back).
    const int fixed = std::max(FixedRows(), FFixedRowsLowered);
    const int last = RowCount() - FFixedFooters - 1;
    // Each number written tells the cell's handlers: one that frees the
    // grid or changes its rows and columns ends the numbering there.
    const TCallOutWalk walk(*this);
    for (long long r = fixed + std::max<long long>(FAutoNumberStart, 0); r <= last && !walk.Ended(); ++r) {
        const long long n = r - fixed + 1 + static_cast<long long>(FAutoNumberOffset);
        const long long target = FAutoNumberDirection == TSortDirection::sdAscending ? r : fixed + last - r;
        SetCells(aCol, static_cast<int>(target), std::to_string(n));
    }
}

void TExStringGrid::AutoNumberRow(int aRow)
{
    if (ColCount() == 0) return;
    THeaderTextsKept headers(*this);
    const int fixed = FixedCols();
    const int last = ColCount() - FFixedRightCols - 1;
    const TCallOutWalk walk(*this);  // as AutoNumberCol's
    for (long long c = fixed + std::max<long long>(FAutoNumberStart, 0); c <= last && !walk.Ended(); ++c) {
        const long long n = c - fixed + 1 + static_cast<long long>(FAutoNumberOffset);
        const long long target = FAutoNumberDirection == TSortDirection::sdAscending ? c : fixed + last - c;
        SetCells(static_cast<int>(target), aRow, std::to_string(n));
    }
}

void TExStringGrid::SwapColumns(int aCol1, int aCol2)
{
    if (aCol1 == aCol2 || aCol1 < 0 || aCol2 < 0 || aCol1 >= AllColCount() || aCol2 >= AllColCount() ||
        RefusesNodeColumnCall(aCol1 == 0 || aCol2 == 0))
        return;
    StructureChanging(0, false);
    TellColumnsMoving(std::min(aCol1, aCol2));
    THeaderTextsKept headers(*this);
    TMergeKeep keep(*this, TMergeKeep::TAxis::Cols, TMergeKeep::SwapMap(AllColCount(), aCol1, aCol2));
    TUpdateScope lock(*this);
    ColumnsReordered();
    for (int r = 0; r < RowCount(); ++r) {
        const std::string t = GetRawCellText(aCol1, r);
        rtl::TObject* o1 = GetRawObject(aCol1, r);
        rtl::TObject* o2 = GetRawObject(aCol2, r);
        SetRawCellText(aCol1, r, GetRawCellText(aCol2, r));
        SetRawCellText(aCol2, r, t);
        SetRawObject(aCol1, r, o2);
        SetRawObject(aCol2, r, o1);
        if (auto* p = dynamic_cast<TCellProperties*>(o2)) p->SetOwnerCol(aCol1);
        if (auto* p = dynamic_cast<TCellProperties*>(o1)) p->SetOwnerCol(aCol2);
    }
    // Hidden rows keep their cells by column too.
    for (int i = 0; i < NumHiddenRows(); ++i) {
        rtl::TStringList* cells = FGridItems->Items(i)->Items();
        while (cells->Count() <= std::max(aCol1, aCol2)) cells->Add("");
        cells->Exchange(aCol1, aCol2);
        if (auto* p = dynamic_cast<TCellProperties*>(cells->Objects(aCol1))) p->SetOwnerCol(aCol1);
        if (auto* p = dynamic_cast<TCellProperties*>(cells->Objects(aCol2))) p->SetOwnerCol(aCol2);
    }
    // The widths go with the cells: a column's place on screen, or its
    // stored width while hidden.
    const int w1 = RealColWidth(aCol1);
    SetRealColWidth(aCol1, RealColWidth(aCol2));
    SetRealColWidth(aCol2, w1);
    NoteColumns(TColumnChange::Exchanged, aCol1, aCol2);
    if (gridbase::ZAdiZaviDuraRavi* undo = UndoRedo()) undo->ColumnsExchanged(aCol1, aCol2);
    // The recorded column order follows the cells, as a move's does
    // (columns added since it was recorded stand in their own places).
    if (!FColumnOrder.empty()) {
        for (int c = static_cast<int>(FColumnOrder.size()); c < AllColCount(); ++c) FColumnOrder.push_back(c);
        std::swap(FColumnOrder[static_cast<std::size_t>(aCol1)], FColumnOrder[static_cast<std::size_t>(aCol2)]);
    }
    if (FSortSettings->Column() == aCol1) FSortSettings->SetColumn(aCol2);
    else if (FSortSettings->Column() == aCol2) FSortSettings->SetColumn(aCol1);
    SubGroupColumnsFollow([=](int c) { return c == aCol1 ? aCol2 : c == aCol2 ? aCol1 : c; });
    for (TGridControlItem& ci : FControlItems) {
        if (ci.X == aCol1) ci.X = aCol2;
        else if (ci.X == aCol2) ci.X = aCol1;
    }
    // The columns' disjunct selection flags (by real column) change places too.
    const std::size_t c1 = static_cast<std::size_t>(aCol1), c2 = static_cast<std::size_t>(aCol2);
    if (c1 < FColSelect.size() || c2 < FColSelect.size()) {
        FColSelect.resize(std::max(FColSelect.size(), std::max(c1, c2) + 1), 0);
        std::swap(FColSelect[c1], FColSelect[c2]);
    }
    CellControlsUpdate();  // the controls go to their new cells
    Invalidate();
}

int TExStringGrid::RealColWidth(int realCol) const
{
    return IsHiddenColumn(realCol) ? FHiddenCols.Width(realCol) : ColWidths(RealToDisplayCol(realCol));
}

void TExStringGrid::SetRealColWidth(int realCol, int width)
{
    if (IsHiddenColumn(realCol)) FHiddenCols.SetWidth(realCol, width);
    else SetColWidths(RealToDisplayCol(realCol), width);
}

void TExStringGrid::SwapRows(int aRow1, int aRow2)
{
    if (aRow1 == aRow2 || aRow1 < 0 || aRow2 < 0 || aRow1 >= RowCount() || aRow2 >= RowCount()) return;
    if (IsFooterRow(aRow1) || IsFooterRow(aRow2)) return;  // the footer row stays last
    if (RefusesGroupedRowMove(aRow1, aRow2, true)) return;
    CloseEditorsBeforeMove();
    ExpandNodesBeforeRowMoves({&aRow1, &aRow2});
    // Told before the blocks across the rows are split, so that a watcher
    // copying the grid keeps them.
    StructureChanging(std::min(aRow1, aRow2));
    TMergeKeep keep(*this, TMergeKeep::TAxis::Rows, TMergeKeep::SwapMap(RowCount(), aRow1, aRow2));
    ExchangeJoiningGroups(aRow1, aRow2);
    for (int c = 0; c < StoreColCount(); ++c) {
        if (auto* p = dynamic_cast<TCellProperties*>(GetRawObject(c, aRow1))) p->SetOwnerRow(aRow1);
        if (auto* p = dynamic_cast<TCellProperties*>(GetRawObject(c, aRow2))) p->SetOwnerRow(aRow2);
    }
    const int h1 = RowHeights(aRow1);
    SetRowHeights(aRow1, RowHeights(aRow2));
    SetRowHeights(aRow2, h1);
    const int r1 = DisplayToRealRow(aRow1), r2 = DisplayToRealRow(aRow2);
    for (TGridControlItem& ci : FControlItems) {
        if (ci.Y == r1) ci.Y = r2;
        else if (ci.Y == r2) ci.Y = r1;
    }
    CellControlsUpdate();
    Invalidate();
}

} // namespace grid
