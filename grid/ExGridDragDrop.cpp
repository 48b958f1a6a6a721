// TExStringGrid: drops on the grid and drags out of it.
#include "grid/ExGridDragDrop.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>
#include <functional>
#include <memory>
#include <optional>
#include <unordered_map>
#include <unordered_set>

#include "grid/ExGrid.h"
#include "grid/ExGridRunScopes.h"
#include "gridbase/ExObj.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"

namespace grid {

using gridbase::TArrowDirection;

namespace {
std::string Upper(std::string s)
{
    for (char& ch : s) ch = static_cast<char>(std::toupper(static_cast<unsigned char>(ch)));
    return s;
}

// The cell a drop aims at, named before OnOleDrop runs: its row by the name
// that travels with it, its column by its real place.  That handler may
// reshape the grid; the text then goes to the same cell wherever it stands
// now.  A cell out of view, or a column whose place a column inserted,
// removed or moved before it changed, stops the drop: its text would land
// on other cells.
class TDropCell : private TGridStructureWatch {
public:
    // byColumn: false for a column the drop sets itself (a row selection's).
    TDropCell(TExStringGrid& g, int aCol, int aRow, bool byColumn)
        : FGrid(g), FRow(static_cast<gridbase::TBaseGrid&>(g).UndoRowName(aRow)),
          FRealCol(byColumn ? g.RealColIndex(aCol) : -1)
    {
        g.WatchStructure(this);
    }
    TDropCell(const TDropCell&) = delete;
    TDropCell& operator=(const TDropCell&) = delete;
    ~TDropCell()
    {
        if (!FAlive.Gone()) FGrid.UnWatchStructure(this);
    }
    bool GridGone() const { return FAlive.Gone(); }
    void Find(int& aCol, int& aRow) const
    {
        aRow = static_cast<gridbase::TBaseGrid&>(FGrid).UndoRowOf(FRow);
        if (FRealCol >= 0 && !FMoved) aCol = FGrid.IsHiddenColumn(FRealCol) ? -1 : FGrid.DisplColIndex(FRealCol);
        if (aRow < 0 || aCol < 0 || FMoved) throw ZEziDoroZezuz("The grid changed while the text was dropped");
    }

private:
    void StructureChanging(int) override {}
    void ColumnsMoving(int firstCol) override { FMoved = FMoved || firstCol <= FRealCol; }

    TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    unsigned FRow;
    int FRealCol;
    bool FMoved = false;
};

} // namespace

// What a grid's drop took of the text a grid of this program drags: the
// cells (line, field of the text) its paste wrote, with the grid cell each
// went to, and the grid it went into; Taken false when no grid of this
// program took it (another program or control took the whole text).  A
// raise of the target's OnOleDropped waits here until the move has taken
// out what landed.
struct TDropReceipt {
    bool Taken = false;
    const TExStringGrid* Into = nullptr;
    TTextCells Written;
    std::exception_ptr DroppedRaise;
    bool Landed(std::size_t line, int field) const { return !Taken || Written.Has(line, field); }
};

namespace {
TDropReceipt* gDragReceipt = nullptr;  // the running grid drag's, while it runs

// The dragged block's cells (its looks, merges and check boxes with their
// texts) kept in the move's undo step as a cut keeps them: clearing frees
// their looks, which the texts the history records do not bring back.
// The function answered keeps them as the take-out left them, for Redo.
std::function<void()> KeepDraggedCells(TExStringGrid& g, const gui::TGridRect& block)
{
    TGridIOHooks* hooks = GridIOHooks();
    if (!hooks || !g.UndoRedo()) return nullptr;
    return hooks->KeepCellsForUndo(g, {block.Left, block.Top, block.Right, block.Bottom});
}
} // namespace

// The dragged rows' display rows now, in the text's line order, and their
// real columns (ascending) with the field each is in the text's lines.
struct TDraggedBlockPlace {
    std::vector<int> Rows;
    std::vector<unsigned> Names;  // the rows' names, in the same order
    std::vector<int> RealCols;
    std::vector<int> Fields;
    bool Disjunct;
};

// The cells a drag takes, named before the drag: its rows by the names that
// travel with them (the selection's rows, or every flagged row under
// disjunct row selection), its columns as the real columns shown in the
// selection (a hidden column inside it was never dragged).  The drop and
// every handler may reshape the grid; a move then takes the cells out where
// they stand now (rows the drop inserted among them included).  Rows gone
// or hidden, or a column whose place changed at or before the block's last
// column, cannot be followed: the move then takes nothing out (never
// another row).  textLeft: the display column of the text's first field.
class TDraggedBlock : private TGridStructureWatch {
public:
    TDraggedBlock(TExStringGrid& g, const gui::TGridRect& r, int textLeft)
        : FGrid(g), FDisjunct(g.MouseActions()->DisjunctRowSelect())
    {
        for (int c = std::min(r.Left, r.Right); c <= std::max(r.Left, r.Right); ++c)
            if (c >= 0 && c < g.ColCount()) {
                FRealCols.push_back(g.RealColIndex(c));
                FFields.push_back(c - textLeft);
            }
        for (int row : g.SelectedTextRows()) FRows.push_back(static_cast<gridbase::TBaseGrid&>(g).UndoRowName(row));
        g.WatchStructure(this);
    }
    TDraggedBlock(const TDraggedBlock&) = delete;
    TDraggedBlock& operator=(const TDraggedBlock&) = delete;
    ~TDraggedBlock()
    {
        if (!FAlive.Gone()) FGrid.UnWatchStructure(this);
    }
    using TPlace = TDraggedBlockPlace;
    std::optional<TPlace> Find() const
    {
        if (FMoved || FRows.empty() || FRealCols.empty()) return std::nullopt;
        gridbase::TBaseGrid& base = FGrid;
        TPlace p{{}, FRows, FRealCols, FFields, FDisjunct};
        for (unsigned name : FRows) {
            const int row = base.UndoRowOf(name);
            if (row < 0) return std::nullopt;
            p.Rows.push_back(row);
        }
        return p;
    }

private:
    void StructureChanging(int) override {}
    void ColumnsMoving(int firstCol) override { FMoved = FMoved || (!FRealCols.empty() && firstCol <= FRealCols.back()); }

    TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    bool FDisjunct;
    std::vector<unsigned> FRows;
    std::vector<int> FRealCols;  // ascending, as the shown columns are
    std::vector<int> FFields;
    bool FMoved = false;
};

int TGridIOHooks::DropTextAtCell(TExStringGrid& grid, int aCol, int aRow, int newRows, int& lines, int& fields,
                                 const std::string& text, TTextCells&)
{
    if (newRows > 0) grid.InsertRows(aRow, newRows);
    return grid.PasteTextAtCell(aCol, aRow, lines, fields, text);
}

// ---------------------------------------------------------------- target

TGridDropTarget::TGridDropTarget(TExStringGrid* grid) : FGrid(grid) {}

int TGridDropTarget::DragEnter(const gui::TDataObject& data, gui::TShiftState shift, gui::TPoint pt, int allowed)
{
    const TDragDropSettings* dd = FGrid->DragDropSettings();
    SetAcceptText(dd->OleAcceptText());
    SetAcceptFiles(dd->OleAcceptFiles());
    SetAcceptURLs(dd->OleAcceptURLs());
    SetAcceptCols(dd->OleColumnDragDrop());
    return gridbase::TGRDDropTarget::DragEnter(data, shift, pt, allowed);
}

void TGridDropTarget::DragMouseMove(gui::TPoint pt, bool& allow, gridbase::TDropFormats dropFormats)
{
    TExStringGrid& g = *FGrid;
    int aCol = -1, aRow = -1;
    g.MouseToCell(pt.X, pt.Y, aCol, aRow);
    allow = aCol >= 0 && aRow >= 0;
    const bool colDrag = dropFormats.Contains(gridbase::TDropFormat::dfCol) && AcceptCols();
    const int fixedRows = g.FixedRows(), fixedCols = g.FixedCols();
    // A scroll's or the drag-over handler may free the grid: the drag then
    // goes on without it.
    const rtl::TFreeWatch alive(&g);
    if (allow && !colDrag && !ScrollTowardsDrag(aCol, aRow, pt)) {
        allow = false;
        return;
    }
    if (colDrag) {
        if (!(aRow < fixedRows && aCol >= fixedCols)) allow = false;
    } else if (aRow < fixedRows && !(g.RowCount() == 1 && g.FixedRowAlways())) {
        allow = false;
    }
    if (g.OnOleDragOver) {
        // A raising handler ends the drag: no arrow stays showing.
        auto arrows = rtl::OnScopeExit([&] {
            if (!alive.Gone()) HideArrows();
        });
        if (const auto handler = g.OnOleDragOver) handler(&g, aRow, aCol, allow);
        arrows.Dismiss();
        if (alive.Gone()) {
            allow = false;
            return;
        }
    }
    if (aCol < 0 || aRow < 0) allow = false;
    DragScroll(pt);

    gridbase::TArrowWindow* left = g.MoveArrow(TArrowDirection::arrLeft);
    gridbase::TArrowWindow* down = g.MoveArrow(TArrowDirection::arrDown);
    gridbase::TArrowWindow* up = g.MoveArrow(TArrowDirection::arrUp);
    if (!allow) {
        left->Hide();
        down->Hide();
        up->Hide();
        return;
    }
    if (colDrag) {
        const gui::TRect r = g.gui::TCustomGrid::CellRect(aCol, aRow);
        const gui::TPoint top = g.ClientToScreen({r.Left - 5, r.Top - 8});
        const gui::TPoint bottom = g.ClientToScreen({r.Left - 5, r.Bottom});
        down->SetBounds(top.X, top.Y, 11, 11);
        up->SetBounds(bottom.X, bottom.Y, 11, 11);
        down->Show();
        up->Show();
        return;
    }
    int r = aRow, c = aCol;
    if (aRow == 0 && g.FixedRowAlways()) r = 1;
    if (g.DragDropSettings()->OleEntireRows()) c = fixedCols;
    const gui::TRect cr = g.gui::TCustomGrid::CellRect(c, r);
    const gui::TPoint at = g.ClientToScreen({cr.Left - 10, cr.Top - 5});
    left->SetBounds(at.X, at.Y, 11, 11);
    left->Show();
}

bool TGridDropTarget::ScrollTowardsDrag(int aCol, int aRow, gui::TPoint pt)
{
    TExStringGrid& g = *FGrid;
    const rtl::TFreeWatch alive(&g);
    const int fixedRows = g.FixedRows(), fixedCols = g.FixedCols();
    if (aRow == 0 && g.TopRow() > fixedRows) g.SetTopRow(g.TopRow() - 1);
    else if (pt.Y < 8 && fixedRows == 0 && g.TopRow() > 0) g.SetTopRow(g.TopRow() - 1);
    else if (aRow == g.TopRow() + g.VisibleRowCount() && aRow < g.RowCount()) g.SetTopRow(g.TopRow() + 1);
    if (alive.Gone()) return false;
    if (g.FTimerTicks % 2 == 0) {
        ++g.FTimerTicks;
        if (aCol == 0 && g.LeftCol() > fixedCols) g.SetLeftCol(g.LeftCol() - 1);
        else if (aCol == g.LeftCol() + g.VisibleColCount() && aCol < g.ColCount()) g.SetLeftCol(g.LeftCol() + 1);
    }
    return !alive.Gone();
}

void TGridDropTarget::DragScroll(gui::TPoint pt) { FGrid->DragScroll().Update(pt.X, pt.Y, gui::TDragState::dsDragMove); }

void TGridDropTarget::DragMouseLeave()
{
    FGrid->MoveArrow(TArrowDirection::arrDown)->Hide();
    FGrid->MoveArrow(TArrowDirection::arrUp)->Hide();
    FGrid->MoveArrow(TArrowDirection::arrLeft)->Hide();
    FGrid->DragScroll().Update(0, 0, gui::TDragState::dsDragLeave);
}

bool TGridDropTarget::DropText(gui::TPoint pt, const std::string& s)
{
    TExStringGrid& g = *FGrid;
    g.DragScroll().Stop();
    int aCol = -1, aRow = -1;
    g.MouseToCell(pt.X, pt.Y, aCol, aRow);
    bool allow = true;
    gui::TPoint size;
    g.MeasurePasteText(s, size);
    // y + 1 rows: one for every line the paste writes, none for an empty text.
    const int x = size.X, y = size.Y;
    const bool rowSelect = g.Options().Contains(gui::TGridOption::goRowSelect);
    const TDragDropSettings* dd = g.DragDropSettings();
    if (rowSelect) aCol = dd->OleEntireRows() ? 0 : g.FixedCols();
    // Every handler the drop calls may free the grid: the drop stops there.
    const rtl::TFreeWatch alive(&g);
    // A raising handler leaves no arrow showing.
    const auto arrows = rtl::OnScopeExit([&] {
        if (!alive.Gone()) HideArrows();
    });
    if (g.OnOleDrop)
        AskAndFind(aCol, aRow, !rowSelect, allow, [&](int r, int c, bool& a) { if (const auto handler = g.OnOleDrop) handler(&g, r, c, s, a); });
    if (alive.Gone()) return false;
    gui::TGridRect dropped = g.Selection();
    // The cells the paste wrote: a move takes out of its source those and
    // no others.
    TTextCells written;
    if (allow && aRow >= 0 && aCol >= 0) {
        // Inserted rows go in below the fixed rows: a drop on a header
        // cell puts its block at the first data row.
        const int newRows = dd->OleInsertRows() && y >= 0 ? y + 1 : 0;
        if (newRows > 0) aRow = std::max(aRow, g.FixedRows());
        // The dragged rows move down by the rows inserted above them, so that
        // a move removes them where they are now.  Without inserted rows
        // they stay where they were (moving the record then made a move
        // remove other rows than the dragged ones).
        gui::TGridRect r = g.FDropSelection;
        if (r.Top >= aRow && dd->OleRemoveRows() && dd->OleInsertRows() && y >= 0) {
            r.Top += y + 1;
            r.Bottom += y + 1;
        }
        g.FDropSelection = r;
        if (aRow == 0 && g.FixedRowAlways() && g.RowCount() == 1) aRow = 1;
        int t = g.TopRow();
        if (g.TopRow() > g.FixedRows()) ++t;
        // The inserted rows and the text as one step.
        int lines = 0, fields = 0;
        if (TGridIOHooks* hooks = GridIOHooks()) hooks->DropTextAtCell(g, aCol, aRow, newRows, lines, fields, s, written);
        else InsertRowsAndPaste(aCol, aRow, newRows, lines, fields, s, written);
        if (alive.Gone()) return false;
        if (dd->OleInsertRows() && t > 0) g.SetTopRow(std::min(t, g.RowCount() - 1));
        if (alive.Gone()) return false;
        aCol = std::max(aCol, g.FixedCols());
        const int right = rowSelect ? aCol + x - g.FixedCols() : aCol + x - 1;
        dropped = {aCol, aRow, std::min(std::max(aCol, right), g.ColCount() - 1),
                   std::min(aRow + std::max(0, y), g.RowCount() - 1)};
        if (aRow < g.RowCount()) g.SetSelection(dropped);
        if (alive.Gone()) return false;
    }
    const bool wrote = !written.Empty();
    NoteLanded(std::move(written));
    HideArrows();
    if (g.FMoveButton) g.FMoveButton->Hide();
    FireDropped(dropped);
    return wrote && !alive.Gone();
}

// The drop's rows and text without the data-exchange hooks.
void TGridDropTarget::InsertRowsAndPaste(int aCol, int aRow, int newRows, int& lines, int& fields,
                                         const std::string& text, TTextCells& written)
{
    if (newRows > 0) FGrid->InsertRows(aRow, newRows);
    FGrid->PasteTextWithoutHooks(aCol, aRow, lines, fields, text, &written);
}

void TGridDropTarget::NoteLanded(TTextCells written)
{
    if (!gDragReceipt) return;
    gDragReceipt->Taken = true;
    gDragReceipt->Into = FGrid;
    gDragReceipt->Written = std::move(written);
}

void TGridDropTarget::FireDropped(const gui::TGridRect& dropped)
{
    TExStringGrid& g = *FGrid;
    if (!g.OnOleDropped) return;
    if (!gDragReceipt || !gDragReceipt->Taken) return std::function(g.OnOleDropped)(&g, dropped);
    try {
        if (const auto handler = g.OnOleDropped) handler(&g, dropped);
    } catch (...) {
        gDragReceipt->DroppedRaise = std::current_exception();
    }
}

// The handler may reshape the grid: the drop then aims at the cell it found
// before, wherever that cell is now.  A handler that freed the grid leaves
// nothing to find (the caller stops).
template <class Ask>
void TGridDropTarget::AskAndFind(int& aCol, int& aRow, bool byColumn, bool& allow, Ask ask)
{
    TExStringGrid& g = *FGrid;
    const bool named = aRow >= 0 && aCol >= 0;
    std::optional<TDropCell> cell;
    if (named) cell.emplace(g, aCol, aRow, byColumn);
    ask(aRow, aCol, allow);
    if (named && allow && !cell->GridGone()) cell->Find(aCol, aRow);
}

template <class Ask>
bool TGridDropTarget::DropIntoCell(gui::TPoint pt, const std::string& s, Ask ask)
{
    TExStringGrid& g = *FGrid;
    int aCol = -1, aRow = -1;
    g.MouseToCell(pt.X, pt.Y, aCol, aRow);
    bool allow = true;
    // The handlers may free the grid: the drop stops there.
    const rtl::TFreeWatch alive(&g);
    AskAndFind(aCol, aRow, true, allow, ask);
    if (alive.Gone()) return false;
    // An open editor ends first, as for a text drop: left open, its value
    // would later be written over the dropped one.
    const bool write = allow && aCol >= 0 && aRow >= 0 && g.CloseOpenEditors() && !alive.Gone();
    if (write) g.SetCellText(g.RealColIndex(aCol), aRow, s);
    if (alive.Gone()) return false;
    HideArrows();
    return write;
}

bool TGridDropTarget::DropRTF(gui::TPoint pt, const std::string& s)
{
    TExStringGrid& g = *FGrid;
    return DropIntoCell(pt, s, [&](int r, int c, bool& allow) {
        if (const auto handler = g.OnOleDrop) handler(&g, r, c, s, allow);
    });
}

bool TGridDropTarget::DropURL(gui::TPoint pt, const std::string& s)
{
    TExStringGrid& g = *FGrid;
    return DropIntoCell(pt, s, [&](int r, int c, bool& allow) {
        if (const auto handler = g.OnOleDropURL) handler(&g, r, c, s, allow);
    });
}

// The grid moves no column itself: the drop is taken when OnOleDropCol
// is there to move or copy it.
bool TGridDropTarget::DropCol(gui::TPoint pt, int col)
{
    TExStringGrid& g = *FGrid;
    int aCol = -1, aRow = -1;
    g.MouseToCell(pt.X, pt.Y, aCol, aRow);
    if (DropFormats().Contains(gridbase::TDropFormat::dfCol)) {
        g.MoveArrow(TArrowDirection::arrDown)->Hide();
        g.MoveArrow(TArrowDirection::arrUp)->Hide();
        if (g.FMoveButton) g.FMoveButton->Hide();
    }
    if (!g.OnOleDropCol) return false;
    if (const auto handler = g.OnOleDropCol) handler(&g, aRow, aCol, col);
    return true;
}

bool TGridDropTarget::DropFiles(gui::TPoint pt, rtl::TStringList* files)
{
    // The handlers and the load may free the grid: the drop stops there.
    const rtl::TFreeWatch alive(FGrid);
    const bool loaded = files && files->Count() == 1 && LoadDroppedFile(pt, files->Strings(0));
    if (alive.Gone()) return false;
    HideArrows();
    return loaded;
}

bool TGridDropTarget::LoadDroppedFile(gui::TPoint pt, const std::string& name)
{
    TExStringGrid& g = *FGrid;
    const rtl::TFreeWatch alive(&g);
    bool allow = true;
    if (g.OnOleDropFile) {
        int aCol = -1, aRow = -1;
        g.MouseToCell(pt.X, pt.Y, aCol, aRow);
        if (const auto handler = g.OnOleDropFile) handler(&g, aRow, aCol, name, allow);
        if (alive.Gone()) return false;
    }
    const std::string up = Upper(name);
    TGridIOHooks* hooks = GridIOHooks();
    bool loaded = false;
    if (allow && up.find(".CSV") != std::string::npos) {
        if (const auto handler = g.OnOleDrop) handler(&g, -1, -1, name, allow);
        if (alive.Gone()) return false;
        if (allow && hooks) {
            hooks->LoadFromCSV(g, name, -1);
            loaded = true;
        }
        if (alive.Gone()) return false;
    }
    if (up.find(".XLS") != std::string::npos) {
        if (const auto handler = g.OnOleDrop) handler(&g, -1, -1, name, allow);
        if (alive.Gone()) return false;
        if (allow && hooks) {
            hooks->LoadFromXLS(g, name);
            loaded = true;
        }
    }
    return loaded && !alive.Gone();
}

void TGridDropTarget::HideArrows()
{
    FGrid->MoveArrow(TArrowDirection::arrLeft)->Hide();
    FGrid->MoveArrow(TArrowDirection::arrDown)->Hide();
}

// ---------------------------------------------------------------- source

void TGridDropSource::DragEnded()
{
    gridbase::TGRDDropSource::DragEnded();
    if (FGrid->DragDropSettings()->ShowCells()) FGrid->FreeMoveForm();
}

void TGridDropSource::CurrentEffect(int effect)
{
    if (effect == gui::DROPEFFECT_MOVE || effect == gui::DROPEFFECT_COPY) FLastEffect = effect;
}

void TGridDropSource::QueryDrag()
{
    if (FGrid->DragDropSettings()->ShowCells() && FGrid->FMoveForm) {
        const gui::TPoint p = gui::GetCursorPos();
        FGrid->FMoveForm->SetBounds(p.X + 4, p.Y + 4, FGrid->FMoveForm->Width(), FGrid->FMoveForm->Height());
        return;
    }
    gridbase::TPopupButton* b = FGrid->FMoveButton;
    if (!b || !b->Visible()) return;
    const gui::TPoint p = gui::GetCursorPos();
    b->SetBounds(p.X, p.Y - b->Height(), b->Width(), b->Height());
}

rtl::TComponent* TGridDropSource::SourceControl() const { return FGrid; }

// ---------------------------------------------------------------- grid side

gridbase::TGRDDropTarget* TExStringGrid::GridDropTarget() const
{
    return dynamic_cast<gridbase::TGRDDropTarget*>(FDropTarget.get());
}

void TExStringGrid::DragOver(rtl::TObject* source, int x, int y, gui::TDragState state, bool& accept)
{
    FDragScroll.Update(x, y, state);
    TBaseGrid::DragOver(source, x, y, state, accept);
}

int TExStringGrid::OleDragSelection(gridbase::TDragInput* input)
{
    TTextCells mergeElsewhere;
    return OleDragSelection(input, mergeElsewhere);
}

int TExStringGrid::OleDragSelection(gridbase::TDragInput* input, TTextCells& mergeElsewhere)
{
    FDropSelection = Selection();
    TGridDropSource source(this);
    // The texts' handlers may free the grid: nothing is dragged then.
    const rtl::TFreeWatch self(this);
    const std::string text = DragText(mergeElsewhere);
    if (self.Gone()) return gui::DROPEFFECT_NONE;
    const int ok = FDragDropSettings->OleCopyAlways() ? gui::DROPEFFECT_COPY
                                                      : gui::DROPEFFECT_COPY | gui::DROPEFFECT_MOVE;
    int effect = gui::DROPEFFECT_NONE;
    gridbase::RunTextDragDrop(&source, text, "", ok, effect, input);
    return effect;
}

int TExStringGrid::OleDragColumn(int aCol, gridbase::TDragInput* input)
{
    TGridDropSource source(this);
    const int ok = FDragDropSettings->OleCopyAlways() ? gui::DROPEFFECT_COPY
                                                      : gui::DROPEFFECT_COPY | gui::DROPEFFECT_MOVE;
    int effect = gui::DROPEFFECT_NONE;
    gridbase::RunColumnDragDrop(&source, aCol, ok, effect, input);
    return effect;
}

// ------------------------------------------------------------ drag start

bool TExStringGrid::OleDragSourcePress(int aCol, int aRow, int x, int y)
{
    if (!FDragDropSettings->OleDropSource() || aCol < 0 || aRow < 0) return false;
    const bool fixedRow = aRow < TBaseGrid::FixedRows();
    if (!(IsSelected(aCol, aRow) || (fixedRow && !EnhRowColMove()))) return false;
    const int rc = RealColIndex(aCol);
    if (Options().Contains(gui::TGridOption::goEditing) || HasButton(rc, aRow) || HasCheckBox(rc, aRow)) return false;
    if (aCol < TBaseGrid::FixedCols()) return false;
    const gui::TRect r = gui::TCustomGrid::CellRect(aCol, aRow);
    if (Options().Contains(gui::TGridOption::goColSizing) && (x < r.Left + 4 || x > r.Right - 4)) return false;
    // The handlers may free the grid: the press is taken, nothing more done.
    const rtl::TFreeWatch alive(this);
    if (CanFocus() && !Focused()) SetFocus();
    if (alive.Gone()) return true;
    if (const auto handler = OnMouseDown) handler(this, gui::TMouseButton::mbLeft, {gui::TShiftStateItem::ssLeft}, x, y);
    if (alive.Gone()) return true;
    FSelectionClick = true;
    if (const auto handler = OnClickCell) handler(this, aRow, aCol);
    return true;
}

bool TExStringGrid::OleDragStartMove(int x, int y)
{
    if (!FSelectionClick) return false;
    int c = -1, r = -1;
    MouseToCell(x, y, c, r);
    // The drag begins once the pointer leaves 3 pixels around the press.
    if (c < 0 || r < 0 || (std::abs(x - FPressPoint.X) <= 3 && std::abs(y - FPressPoint.Y) <= 3)) return true;
    if (!FDragDropSettings->OleDropSource() || GridState() == gui::TGridState::gsColSizing || OnSelectionHandle(x, y))
        return true;
    FSelectionClick = false;
    // The handlers, and the drag loop that lets messages run, may free the
    // grid (its window closed): the drag ends there.
    const rtl::TFreeWatch self(this);
    bool allow = true;
    if (OnOleDrag) {
        const int rc = RealColIndex(c);
        const std::string text = GetCellText(rc, r);
        if (self.Gone()) return true;
        if (const auto handler = OnOleDrag) handler(this, r, rc, text, allow);
        if (self.Gone()) return true;
    }
    if (!allow) {
        if (GridState() == gui::TGridState::gsNormal) FGridState = gui::TGridState::gsSelecting;
        return true;
    }
    if (const auto handler = OnOleDragStart) handler(this, r, c);
    if (self.Gone()) return true;
    const int pressCol = FPressCell.X, pressRow = FPressCell.Y;
    const bool header = pressRow >= 0 && pressRow < TBaseGrid::FixedRows() && FDragDropSettings->OleColumnDragDrop();
    // The drag stops however it ended: a raise on the way goes on after.
    std::exception_ptr raised;
    const std::optional<int> effect = header ? OleDragHeader(pressCol, x, y) : OleDragBlock(x, y, raised);
    if (effect) {
        if (const auto handler = OnOleDragStop) handler(this, *effect);
    }
    if (raised) std::rethrow_exception(raised);
    return true;
}

// A header drags its column, shown by the floating header.
std::optional<int> TExStringGrid::OleDragHeader(int aCol, int x, int y)
{
    const rtl::TFreeWatch self(this);
    std::string header;
    GetAllCells(RealColIndex(aCol), 0, header);
    if (self.Gone()) return std::nullopt;
    gridbase::TPopupButton* b = MoveButton();
    b->SetCaption(header);
    const bool gradient = FLook == TGridLook::glKVR || FLook == TGridLook::glXP || FLook == TGridLook::glVista;
    b->SetGradFrom(gradient ? FKVRGradFrom : gui::clNone);
    b->SetGradTo(gradient ? FKVRGradTo : gui::clNone);
    b->SetGradMirrorFrom(FLook == TGridLook::glVista ? FKVRGradMirrorFrom : gui::clNone);
    b->SetGradMirrorTo(FLook == TGridLook::glVista ? FKVRGradMirrorTo : gui::clNone);
    const gui::TPoint at = ClientToScreen({x, y});
    b->SetBounds(at.X, at.Y - RowHeights(0), ColWidths(aCol), RowHeights(0));
    b->Show();
    const int effect = OleDragColumn(aCol, FOleDragInput);
    if (self.Gone()) return std::nullopt;
    b->Hide();
    return effect;
}

// The selected block dragged; a move takes it out of the grid (its rows
// with OleRemoveRows on a row selection).  A move inside the grid is one
// undo step (the drop and the take-out); to another grid the take-out is
// the source's own step.  A raise on the way (the target's OnOleDropped,
// the take-out's notice) is handed back in raised, to go on once the drag
// has ended.
std::optional<int> TExStringGrid::OleDragBlock(int x, int y, std::exception_ptr& raised)
{
    const rtl::TFreeWatch self(this);
    WidenSelectionToMerges();
    if (self.Gone()) return std::nullopt;
    // The picture goes however the drag ends (a handler's raise included).
    const auto picture = rtl::OnScopeExit([&] {
        if (!self.Gone()) FreeMoveForm();
    });
    if (FDragDropSettings->ShowCells()) {
        // The visible part of the selection follows the pointer.
        const gui::TGridRect sel = Selection();
        const gui::TGridRect vis{std::max(sel.Left, LeftCol()), std::max(sel.Top, TopRow()),
                                 std::min(sel.Right, LeftCol() + VisibleColCount() - 1),
                                 std::min(sel.Bottom, TopRow() + VisibleRowCount() - 1)};
        FreeMoveForm();
        // Painting the cells calls the paint handlers.
        std::unique_ptr<gui::TWinControl> form(SelectionToForm(vis));
        if (self.Gone()) return std::nullopt;
        FMoveForm = form.release();
        const gui::TPoint at = ClientToScreen({x, y});
        FMoveForm->SetBounds(at.X, at.Y, FMoveForm->Width(), FMoveForm->Height());
        FMoveForm->Show();
    }
    const TDraggedBlock block(*this, Selection(), TextLeftColumn());
    TDropReceipt receipt;
    TTextCells mergeElsewhere;
    auto oneStep = UndoSequence(UndoRedo());
    const int effect = DragBlockText(receipt, mergeElsewhere, raised);
    // A move whose target's OnOleDropped raised is done (the text is in,
    // the drop answered its effect): its cells are taken out before the
    // raise goes on.
    if (!self.Gone() && effect == gui::DROPEFFECT_MOVE) {
        try {
            TakeOutDraggedBlock(block, receipt, mergeElsewhere);
        } catch (...) {
            if (!raised) raised = std::current_exception();
        }
    }
    if (self.Gone()) return std::nullopt;
    oneStep.Run();
    return effect;
}

// The drag of the block's text and its drop: the effect the drop answered,
// none when a handler raised before the drop took anything (a drop taken
// back whole on a raise takes nothing).
int TExStringGrid::DragBlockText(TDropReceipt& receipt, TTextCells& mergeElsewhere, std::exception_ptr& raised)
{
    int effect = gui::DROPEFFECT_NONE;
    try {
        const rtl::TRestoreOnExit<TDropReceipt*> receiving(gDragReceipt, &receipt);
        effect = OleDragSelection(FOleDragInput, mergeElsewhere);
    } catch (...) {
        raised = std::current_exception();
        return gui::DROPEFFECT_NONE;
    }
    raised = receipt.DroppedRaise;
    return effect;
}

// A move takes out, where they stand now, the dragged cells that landed
// (all, when no grid of this program took the text).  Inside one grid the
// cells the drop wrote over first get back texts that did not land.  Every
// cell goes before any handler hears of it: the clearings' notices are held,
// and one notice of the whole take-out is told at the end (its handler may
// reshape the grid or raise: the move is whole by then).  The cleared texts
// go to the undo history.  False when a handler freed the grid.
bool TExStringGrid::TakeOutDraggedBlock(const TDraggedBlock& block, TDropReceipt& receipt,
                                        const TTextCells& mergeElsewhere)
{
    const rtl::TFreeWatch self(this);
    const std::optional<TDraggedBlock::TPlace> d = block.Find();
    const bool removeRows = FDragDropSettings->OleRemoveRows() && Options().Contains(gui::TGridOption::goRowSelect);
    if (!d || (!removeRows && FDragDropSettings->OleCopyAlways())) return true;
    if (receipt.Into == this) GiveBackOverwrittenCells(*d, receipt.Written);
    if (self.Gone()) return false;
    const auto [top, bottom] = std::minmax_element(d->Rows.begin(), d->Rows.end());
    FDropSelection = {DisplColIndex(d->RealCols.front()), *top, DisplColIndex(d->RealCols.back()), *bottom};
    const bool tell = !FBlockCellChange;
    gui::TRect changed{0, 0, -1, -1};
    {
        const rtl::TRestoreWhileThere quiet(self, FBlockCellChange, true);
        const std::function<void()> keepLeft = removeRows ? nullptr : KeepDraggedCells(*this, FDropSelection);
        if (self.Gone()) return false;
        const std::vector<std::size_t> whole = ClearAroundDroppedCells(block, *d, receipt, mergeElsewhere, removeRows, changed);
        if (self.Gone()) return false;
        const bool removed = !whole.empty() && RemoveDraggedRows(block, whole);
        if (self.Gone()) return false;
        if (removed) changed = ChangedFromRow(changed, *top);
        if (keepLeft) keepLeft();
        if (self.Gone()) return false;
    }
    Invalidate();
    if (tell && changed.Right >= changed.Left) CellsChanged(changed);
    return !self.Gone();
}

// The area a notice names once rows from row on went: every column from
// that row (or the area's first row above it) to the grid's end.
gui::TRect TExStringGrid::ChangedFromRow(const gui::TRect& area, int row) const
{
    const int top = area.Right >= area.Left ? std::min(area.Top, row) : row;
    return {0, top, std::max(ColCount() - 1, 0), std::max(RowCount() - 1, top)};
}

namespace {
std::uint64_t FieldKey(std::size_t line, int field)
{
    return (std::uint64_t{line} << 32) | static_cast<std::uint32_t>(field);
}
std::uint64_t CellKey(TNamedCell cell)
{
    return (std::uint64_t{cell.Row} << 32) | static_cast<std::uint32_t>(cell.RealCol);
}
} // namespace

// A move inside one grid loses no text: a dragged cell the drop wrote over
// while its own field did not land (refused, or past the grid's end) gets
// back what it held.  The field written there then has not landed, so its
// own dragged cell keeps it; where the drop wrote over that cell too, it is
// given back in turn, until none is left (the chain follows the move's
// shift and ends at the block's edge).  The fields given back are withdrawn
// from written; the history records the give-backs as one step after the
// paste's.
void TExStringGrid::GiveBackOverwrittenCells(const TDraggedBlockPlace& d, TTextCells& written)
{
    std::unordered_map<std::uint64_t, TNamedCell> ownCell;  // (line, field) -> its dragged cell
    std::vector<TNamedCell> pending;
    for (std::size_t i = 0; i < d.Names.size(); ++i)
        for (std::size_t k = 0; k < d.RealCols.size(); ++k) {
            const TNamedCell cell{d.Names[i], d.RealCols[k]};
            ownCell.emplace(FieldKey(i, d.Fields[k]), cell);
            if (written.Wrote(cell) && !written.Has(i, d.Fields[k])) pending.push_back(cell);
        }
    if (pending.empty()) return;
    const rtl::TFreeWatch self(this);
    const auto sequence = UndoSequence(UndoRedo());
    std::unordered_set<std::uint64_t> given;
    while (!pending.empty() && !self.Gone()) {
        const TNamedCell cell = pending.back();
        pending.pop_back();
        const TOverwritten* over = written.At(cell);
        if (!over || !given.insert(CellKey(cell)).second) continue;
        const std::size_t line = over->Line;
        const int field = over->Field;
        GiveBackCell(cell, over->Was);
        written.Withdraw(line, field);
        const auto own = ownCell.find(FieldKey(line, field));
        if (own != ownCell.end() && written.Wrote(own->second)) pending.push_back(own->second);
    }
}

// Writes a cell's earlier value back where the cell stands now, as the
// paste wrote it (history and check boxes alike); a cell in a column a
// handler hid, or in a row gone, is left.
void TExStringGrid::GiveBackCell(TNamedCell cell, const std::string& was)
{
    if (cell.RealCol < 0 || cell.RealCol >= AllColCount() || IsHiddenColumn(cell.RealCol)) return;
    const int col = DisplColIndex(cell.RealCol);
    const int row = UndoRowOf(cell.Row);
    if (row == kUndoRowHidden) PasteHiddenCellText(col, cell.Row, was);
    else if (row >= 0) PasteCellText(col, row, was);
}

// The dragged rows of the given lines go, found again by name: a run of
// adjacent rows as one, others each (disjunct rows' flags cleared
// afterwards, as when the selected rows are removed).  False when their
// rows cannot be followed.
bool TExStringGrid::RemoveDraggedRows(const TDraggedBlock& block, const std::vector<std::size_t>& lines)
{
    const std::optional<TDraggedBlockPlace> d = block.Find();
    if (!d) return false;
    std::vector<int> rows;
    for (std::size_t i : lines) rows.push_back(d->Rows[i]);
    std::sort(rows.begin(), rows.end());
    if (!d->Disjunct && rows.back() - rows.front() + 1 == static_cast<int>(rows.size())) {
        RemoveRows(rows.front(), static_cast<int>(rows.size()));
        return true;
    }
    TUpdateScope lock(*this);
    if (RemoveRowsUnlessGroupsSplit(rows) && d->Disjunct) ClearRowSelect();
    return true;
}

// Clears the dragged cells that landed as a cut of them would, but not
// those the drop wrote (cells moved onto cells they overlap; a cell whose
// field the drop refused keeps no text that landed elsewhere): a
// plain cell emptied, a merge's text emptied through the one field that
// carried it (its covered cells' own texts and the merge kept).  With
// removeRows, a row whose cells all landed and that the drop did not write
// is left whole for removal: its lines are answered.  changed grows by
// the cells cleared.
std::vector<std::size_t> TExStringGrid::ClearAroundDroppedCells(const TDraggedBlock& block, const TDraggedBlockPlace& d,
                                                                const TDropReceipt& receipt,
                                                                const TTextCells& mergeElsewhere, bool removeRows,
                                                                gui::TRect& changed)
{
    const bool intoSelf = receipt.Into == this;
    std::vector<std::size_t> whole;
    std::vector<std::pair<std::size_t, std::vector<int>>> cleared;  // (line, its real columns to clear)
    for (std::size_t i = 0; i < d.Rows.size(); ++i) {
        const unsigned name = d.Names[i];
        const bool m = intoSelf && receipt.Written.WroteRow(name);
        bool all = true;
        std::vector<int> cols;
        for (std::size_t k = 0; k < d.RealCols.size(); ++k) {
            const bool landed = receipt.Landed(i, d.Fields[k]);
            all = all && landed;
            const bool dropWrote = m && receipt.Written.Wrote({name, d.RealCols[k]});
            if (landed && !dropWrote && !mergeElsewhere.Has(i, d.Fields[k])) cols.push_back(d.RealCols[k]);
        }
        if (removeRows && !m && all) whole.push_back(i);
        else if (!cols.empty()) cleared.emplace_back(i, std::move(cols));
    }
    ClearDraggedLines(block, d.Rows, std::move(cleared), changed);
    return whole;
}

// Clears each line's real columns in its row, in bands: rows adjacent and
// cleared alike go as one.  A call out on the way (an open editor closed,
// a merged cell's text measured) that reshapes the grid moves the rows:
// those of the lines left are found again by name, and the take-out stops
// there when they cannot be (the rest keep their texts).
void TExStringGrid::ClearDraggedLines(const TDraggedBlock& block, std::vector<int> rows,
                                      std::vector<std::pair<std::size_t, std::vector<int>>> lines, gui::TRect& changed)
{
    const rtl::TFreeWatch self(this);
    const auto byRow = [&rows](const auto& a, const auto& b) { return rows[a.first] < rows[b.first]; };
    std::sort(lines.begin(), lines.end(), byRow);
    unsigned stamp = StructureStamp();
    for (std::size_t first = 0; first < lines.size() && !self.Gone();) {
        if (StructureStamp() != stamp) {
            const std::optional<TDraggedBlockPlace> again = block.Find();
            if (!again) return;
            rows = again->Rows;
            stamp = StructureStamp();
            std::sort(lines.begin() + static_cast<std::ptrdiff_t>(first), lines.end(), byRow);
        }
        std::size_t last = first;
        while (last + 1 < lines.size() && rows[lines[last + 1].first] == rows[lines[last].first] + 1 &&
               lines[last + 1].second == lines[first].second)
            ++last;
        const std::vector<int>& cols = lines[first].second;
        const int top = rows[lines[first].first], bottom = rows[lines[last].first];
        ClearBand(cols, top, bottom);
        changed = changed.Right >= changed.Left
                      ? gui::TRect{std::min(changed.Left, cols.front()), std::min(changed.Top, top),
                                   std::max(changed.Right, cols.back()), std::max(changed.Bottom, bottom)}
                      : gui::TRect{cols.front(), top, cols.back(), bottom};
        first = last + 1;
    }
}

// Clears the given real columns over rows top..bottom: plain cells run by
// run, a merged cell by its merge's text; each text emptied goes to the
// undo history.
void TExStringGrid::ClearBand(const std::vector<int>& realCols, int top, int bottom)
{
    const rtl::TFreeWatch self(this);
    bool merged = false;
    for (int c : realCols)
        for (int r = top; r <= bottom && !merged; ++r) merged = IsMergedCell(c, r);
    if (!merged) return ClearRealColumns(realCols, top, bottom);
    for (int c : realCols)
        for (int r = top; r <= bottom && !self.Gone();) {
            if (IsMergedCell(c, r)) {
                if (!IsHiddenColumn(c)) EmptyMergeText(c, r);
                ++r;
                continue;
            }
            int last = r;
            while (last < bottom && !IsMergedCell(c, last + 1)) ++last;
            ClearRealColumns({c}, r, last);
            r = last + 1;
        }
}

// A merge's text emptied through its cell (realCol, row), recorded.
void TExStringGrid::EmptyMergeText(int realCol, int row)
{
    const std::string was = StoredCellText(realCol, row);
    if (was.empty()) return;
    if (gridbase::ZAdiZaviDuraRavi* undo = UndoRedo()) undo->RegisterChange(realCol, row, was, "");
    SetCellText(realCol, row, "");
}

// Clears the given real columns (ascending) over rows top..bottom through
// ClearRect, one call per run of adjacent shown columns, each text
// recorded first.  ClearRect takes shown columns with SaveHiddenCells and
// real ones without; a column that a handler hid meanwhile keeps its cells.
void TExStringGrid::ClearRealColumns(const std::vector<int>& realCols, int top, int bottom)
{
    const rtl::TFreeWatch self(this);
    const auto at = [this](int real) { return SaveHiddenCells() ? DisplColIndex(real) : real; };
    for (std::size_t first = 0; first < realCols.size() && !self.Gone();) {
        if (IsHiddenColumn(realCols[first])) {
            ++first;
            continue;
        }
        std::size_t last = first;
        while (last + 1 < realCols.size() && realCols[last + 1] == realCols[last] + 1 &&
               !IsHiddenColumn(realCols[last + 1]))
            ++last;
        RecordClearing(realCols[first], realCols[last], top, bottom);
        ClearRect(at(realCols[first]), top, at(realCols[last]), bottom);
        first = last + 1;
    }
}

// The texts of real columns left..right over rows top..bottom, about to
// be cleared, go to the undo history.
void TExStringGrid::RecordClearing(int left, int right, int top, int bottom)
{
    gridbase::ZAdiZaviDuraRavi* undo = UndoRedo();
    if (!undo) return;
    for (int r = top; r <= bottom; ++r)
        for (int c = left; c <= right; ++c)
            if (std::string was = StoredCellText(c, r); !was.empty()) undo->RegisterChange(c, r, was, "");
}

bool TExStringGrid::OleDragSourceRelease(int x, int y)
{
    if (!FSelectionClick) return false;
    FSelectionClick = false;
    // A press on a selected cell that did not become a drag selects the cell.
    int c = -1, r = -1;
    MouseToCell(x, y, c, r);
    if (c < TBaseGrid::FixedCols() || r < TBaseGrid::FixedRows()) return true;
    if (!Options().Contains(gui::TGridOption::goRowSelect)) {
        MoveColRow(c, r, true, true);
        return true;
    }
    // The move's handlers may free the grid: the release ends there.
    const rtl::TFreeWatch self(this);
    MoveColRow(c, r, true, true);
    if (!self.Gone()) SetSelection({TBaseGrid::FixedCols(), r, ColCount() - 1, r});
    return true;
}

} // namespace grid
