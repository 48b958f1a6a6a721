// ExGrid: look presets, link display settings and the view services
// (repainting parts of the grid, swapping cells, scrolling a cell into
// view, moving columns and rows with the controls placed in cells).
#include <algorithm>
#include <utility>
#include <vector>

#include "grid/ExGrid.h"
#include "grid/ExGridRunScopes.h"
#include "grid/ExGridMergeKeep.h"

namespace grid {

namespace {

const char* const kLookNames[] = {"glStandard", "glSoft", "glClassic", "glKVR", "glXP",
                                  "glListView", "glVista", "glWin7", "glOffice2007"};
const char* const kLookCaptions[] = {"Standard", "Soft", "Classic", "KVR", "Windows XP",
                                     "ListView", "Windows Vista", "Windows 7", "Office2007"};

} // namespace

void TExStringGrid::LookToString(TGridLook look, std::string& s)
{
    if (look != TGridLook::glCustom) s = kLookNames[static_cast<int>(look)];
}

void TExStringGrid::LookToCaption(TGridLook look, std::string& s)
{
    if (look != TGridLook::glCustom) s = kLookCaptions[static_cast<int>(look)];
}

void TExGridDims::SetLook(TGridLook v)
{
    if (v == FLook) return;
    FLook = v;
    if (v != TGridLook::glCustom) {
        TControlLook* cl = ControlLook();
        cl->SetFixedGradientMirrorFrom(gui::clNone);
        cl->SetFixedGradientMirrorTo(gui::clNone);
        cl->SetFixedGradientFrom(gui::clNone);
        cl->SetFixedGradientTo(gui::clNone);
        FKVRGradFrom = FKVRGradTo = FKVRGradMirrorFrom = FKVRGradMirrorTo = gui::clNone;
        switch (v) {
        case TGridLook::glVista:
        case TGridLook::glWin7:
        case TGridLook::glOffice2007:
            Self().SetStyle(v == TGridLook::glVista  ? TKVRStyle::tsWindowsVista
                            : v == TGridLook::glWin7 ? TKVRStyle::tsWindows7
                                              : TKVRStyle::tsOffice2007Luna);
            break;
        default: {
            SetSelectionStyle(gridbase::TGridSelectionStyle::ssDefault);
            const bool plain = v == TGridLook::glStandard || v == TGridLook::glSoft || v == TGridLook::glClassic;
            const bool kvrOrXP = v == TGridLook::glKVR || v == TGridLook::glXP;
            // The fixed-cell gradient (which the grid's look colours follow).
            if (plain) {
                if (!Self().Loading()) SetFixedColor(gui::clBtnFace);
                cl->SetFixedGradientFrom(gui::clBtnFace);
                cl->SetFixedGradientTo(gui::clNone);
            } else {
                cl->SetFixedGradientFrom(0xFFFFFF);
                cl->SetFixedGradientTo(gui::clBtnFace);
            }
            SetGridFixedLineColor(0x808080);
            cl->SetFixedGradientMirrorFrom(gui::clNone);
            cl->SetFixedGradientMirrorTo(gui::clNone);
            FKVRGradMirrorFrom = FKVRGradMirrorTo = gui::clNone;
            SetGridLineColor(0xC0C0C0);
            if (kvrOrXP) {
                FActiveCellColor = 0xEACAB6;
                FActiveCellColorTo = gui::clNone;
                FSelectionColor = 0xEACAB6;
                FSelectionColorTo = gui::clNone;
                FSelectionTextColor = 0;
                SetSearchFooterColor(FKVRGradFrom);
                SetSearchFooterColorTo(FKVRGradTo);
                cl->SetFixedGradientFrom(0xFFFFFF);
                cl->SetFixedGradientTo(v == TGridLook::glXP ? gui::clBtnFace : TColor{0xC0C0C0});
                // Hovered and pressed fixed cells.
                cl->SetFixedGradientHoverFrom(0xCFD0D1);
                cl->SetFixedGradientHoverTo(0xBEC6C8);
                cl->SetFixedGradientHoverMirrorFrom(0xBEC6C8);
                cl->SetFixedGradientHoverMirrorTo(0xABBCBF);
                cl->SetFixedGradientDownFrom(0x868788);
                cl->SetFixedGradientDownTo(0x737C7E);
                cl->SetFixedGradientDownMirrorFrom(0x737C7E);
                cl->SetFixedGradientDownMirrorTo(0x627376);
            } else {
                FActiveCellColor = 0x808080;
                FActiveCellColorTo = gui::clNone;
                FSelectionColor = gui::clHighlight;
                FSelectionTextColor = gui::clHighlightText;
                SetSearchFooterColor(gui::clBtnFace);
                SetSearchFooterColorTo(gui::clBtnFace);
            }
            break;
        }
        }
    }
    Invalidate();
    if (!Self().Loading()) Self().InvalidateFooterPanel();
}

void TExStringGrid::SetURLShow(bool v)
{
    FURLShow = v;
    Invalidate();
}

void TExStringGrid::SetURLColor(TColor v)
{
    FURLColor = v;
    if (FURLShow) Invalidate();
}

void TExStringGrid::SetURLFull(bool v)
{
    FURLFull = v;
    if (FURLShow) Invalidate();
}

void TExStringGrid::RepaintCol(int aCol)
{
    if (aCol < 0 || aCol >= ColCount() || FUpdateCount > 0) return;
    InvalidateCol(aCol);
}

void TExStringGrid::RepaintRect(const gui::TRect& r)
{
    if (r.Left < 0 || r.Top < 0 || r.Right < 0 || r.Bottom < 0) return;
    const gui::TRect a = gui::TCustomGrid::CellRect(r.Left, r.Top);
    const gui::TRect b = gui::TCustomGrid::CellRect(r.Right, r.Bottom);
    if (a.Width() <= 0 || a.Height() <= 0 || b.Width() <= 0 || b.Height() <= 0) {
        Invalidate();
        return;
    }
    InvalidateRect({std::min(a.Left, b.Left), std::min(a.Top, b.Top), std::max(a.Right, b.Right),
                    std::max(a.Bottom, b.Bottom)});
}

void TExStringGrid::SwapCells(gui::TGridCoord from, gui::TGridCoord to)
{
    // A changed editor stores its text first: the swap then carries it.
    if (!CloseOpenEditors()) return;
    if (!ReleaseSwappedSlots(from, to)) return;
    const std::string t = GetRawCellText(from.X, from.Y);
    rtl::TObject* o = GetRawObject(from.X, from.Y);
    SetRawCellText(from.X, from.Y, GetRawCellText(to.X, to.Y));
    SetRawObject(from.X, from.Y, GetRawObject(to.X, to.Y));
    SetRawCellText(to.X, to.Y, t);
    SetRawObject(to.X, to.Y, o);
}

// A cell outside the store has no slot: its read answers empty and its
// write is dropped, so a swap with it would empty the inside cell; it is
// refused.  Column 0's slots go through the guard as every slot write does:
// a group's own rows refuse, a plain node ends (its rows shown, so the rows
// are followed by their real index).
bool TExStringGrid::ReleaseSwappedSlots(gui::TGridCoord& from, gui::TGridCoord& to)
{
    const auto inStore = [this](gui::TGridCoord p) {
        return p.X >= 0 && p.Y >= 0 && p.X < StoreColCount() && p.Y < RowCount();
    };
    if (!inStore(from) || !inStore(to)) return false;
    if ((from.X == 0 && GroupOwnsRow(from.Y)) || (to.X == 0 && GroupOwnsRow(to.Y))) return false;
    const int realFrom = DisplayToRealRow(from.Y), realTo = DisplayToRealRow(to.Y);
    if (from.X == 0) ReleaseSlotGraphic(0, from.Y);
    if (to.X == 0) ReleaseSlotGraphic(0, RealToDisplayRow(realTo));
    from.Y = RealToDisplayRow(realFrom);
    to.Y = RealToDisplayRow(realTo);
    return true;
}

void TExStringGrid::ScrollInView(int colIndex, int rowIndex)
{
    if (colIndex >= ColCount() || rowIndex >= RowCount()) return;
    const int fixedCols = TBaseGrid::FixedCols(), fixedRows = TBaseGrid::FixedRows();
    int l = LeftCol(), t = TopRow();
    const int vc = VisibleColCount(), vr = VisibleRowCount();
    if (colIndex < LeftCol() || colIndex >= LeftCol() + vc) {
        SetCol(colIndex);
        l = std::max(fixedCols, colIndex - vc / 2);
    }
    if (rowIndex < TopRow() || rowIndex >= TopRow() + vr) {
        SetRow(rowIndex);
        t = std::max(fixedRows, rowIndex - vr / 2);
    }
    l = std::min(l, ColCount() - vc + 1);
    if (ColCount() > fixedCols + vc && l != LeftCol()) SetLeftCol(std::max(fixedCols, l));
    t = std::min(t, RowCount() - vr + 1);
    if (RowCount() > fixedRows + vr && t != TopRow()) SetTopRow(std::max(fixedRows, t));
}

namespace {
// Where an index lands when the item at from moves to to.
int Moved(int x, int from, int to)
{
    if (x == from) return to;
    if (to < from && x >= to && x < from) return x + 1;
    if (to >= from && x > from && x <= to) return x - 1;
    return x;
}
} // namespace

// The store column of shown column aCol; an index outside the shown
// columns is passed on as it is (the move does nothing with it).
int TExStringGrid::StoreColOfShown(int aCol) const
{
    return aCol >= 0 && aCol < ColCount() ? RealColIndex(aCol) : aCol;
}

void TExStringGrid::MoveColumn(int fromIndex, int toIndex)
{
    if (RefusesNodeColumnCall(RealColIndex(fromIndex) == 0 || RealColIndex(toIndex) == 0)) return;
    if (fromIndex != toIndex) StructureChanging(0, false);
    THeaderTextsKept headers(*this);
    if (FColumnOrder.empty()) SetColumnOrder();
    // ColumnMoved makes the recorded order follow.
    // As for rows: the indexes are displayed columns, a control's column is
    // a real one; hidden columns stay.  The displayed places are taken before
    // the move, which changes the map of shown columns.
    std::vector<int> shown(FControlItems.size(), -1);
    for (std::size_t i = 0; i < FControlItems.size(); ++i)
        if (!IsHiddenColumn(FControlItems[i].X)) shown[i] = RealToDisplayCol(FControlItems[i].X);
    rtl::TFreeWatch self(this);
    {
        // The store's columns move at the real indexes of the shown ones.
        TMergeKeep keep(*this, TMergeKeep::TAxis::Cols,
                        TMergeKeep::MoveMap(StoreColCount(), StoreColOfShown(fromIndex), StoreColOfShown(toIndex)));
        gui::TCustomGrid::MoveColumn(fromIndex, toIndex);
    }
    if (self.Gone()) return;   // a caller's handler told of the move freed the grid
    for (std::size_t i = 0; i < FControlItems.size(); ++i)
        if (shown[i] >= 0) FControlItems[i].X = DisplayToRealCol(Moved(shown[i], fromIndex, toIndex));
}

void TExStringGrid::MoveRow(int fromIndex, int toIndex)
{
    // The footer row stays last: it is neither moved nor moved over.
    if (IsFooterRow(fromIndex) || IsFooterRow(toIndex)) return;
    if (RefusesGroupedRowMove(fromIndex, toIndex, false)) return;
    if (fromIndex != toIndex) StructureChanging(std::min(fromIndex, toIndex));
    ExpandNodesBeforeRowMoves({&fromIndex, &toIndex});
    const bool joins = GroupedForCalls() && fromIndex != toIndex && MovedRowDepth(fromIndex, toIndex) > 0;
    const std::pair<int, int> carried = HiddenRowsCarried(fromIndex, toIndex);
    rtl::TFreeWatch self(this);
    {
        TMergeKeep keep(*this, TMergeKeep::TAxis::Rows, TMergeKeep::MoveMap(RowCount(), fromIndex, toIndex));
        FHiddenRowMove = carried;  // taken by RowMoved
        auto done = rtl::OnScopeExit([this, &self] {
            if (!self.Gone()) FHiddenRowMove = {-1, -1};
        });
        gui::TCustomGrid::MoveRow(fromIndex, toIndex);
    }
    if (self.Gone()) return;   // a caller's handler told of the move freed the grid
    if (joins) JoinGroup(toIndex);
    MoveControlsWithRow(fromIndex, toIndex, carried);
}

// While grouped a hidden row belongs to the group of the rows around it: a
// row move carries it along, the real rows moving as one from .first to
// .second ({-1, -1}: hidden rows stay where they are).
std::pair<int, int> TExStringGrid::HiddenRowsCarried(int fromIndex, int toIndex)
{
    if (!GroupedForCalls() || NumHiddenRows() == 0 || fromIndex == toIndex || std::min(fromIndex, toIndex) < 0 ||
        std::max(fromIndex, toIndex) >= RowCount())
        return {-1, -1};
    return {DisplayToRealRow(fromIndex), DisplayToRealRow(toIndex)};
}

// The indexes are displayed rows, a control's row is a real one: a control
// on a shown row goes where its row went; on a hidden row it stays, or
// moves with the real rows where they were carried.
void TExStringGrid::MoveControlsWithRow(int fromIndex, int toIndex, std::pair<int, int> carried)
{
    for (TGridControlItem& it : FControlItems) {
        if (carried.first >= 0) it.Y = Moved(it.Y, carried.first, carried.second);
        else if (!IsHiddenRow(it.Y)) it.Y = DisplayToRealRow(Moved(RealToDisplayRow(it.Y), fromIndex, toIndex));
    }
}

} // namespace grid
