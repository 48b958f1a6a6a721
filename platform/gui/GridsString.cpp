// TCustomDrawGrid (the owner draws and edits through events) and
// TStringGrid (a store of texts and objects by row that outlives the counts).
#include "platform/gui/Grids.h"

#include <algorithm>
#include <new>

#include "platform/rtl/LargeText.h"

namespace gui {

// --------------------------------------------------------- TCustomDrawGrid

TRect TCustomDrawGrid::CellRectAny(int aCol, int aRow) const
{
    auto place = [](int index, int fixed, int first, int lw, auto extent) {
        int pos = 0;
        if (index < fixed || index < first) {
            for (int k = 0; k < index; ++k) pos += extent(k) < 0 ? 0 : extent(k) + lw;
            if (index >= fixed)   // scrolled out to the left: before the fixed boundary
                for (int k = fixed; k < first; ++k) pos -= extent(k) < 0 ? 0 : extent(k) + lw;
            return pos;
        }
        for (int k = 0; k < fixed; ++k) pos += extent(k) < 0 ? 0 : extent(k) + lw;
        for (int k = first; k < index; ++k) pos += extent(k) < 0 ? 0 : extent(k) + lw;
        return pos;
    };
    // One line width serves fixed and data cells; it counts when either vertical line option is
    // set.
    const int lwh = FOptions.Contains(TGridOption::goVertLine) ||
                            FOptions.Contains(TGridOption::goFixedVertLine)
                        ? FGridLineWidth : 0;
    const int lwv = FOptions.Contains(TGridOption::goHorzLine) ||
                            FOptions.Contains(TGridOption::goFixedHorzLine)
                        ? FGridLineWidth : 0;
    int x = place(aCol, FFixedCols, FTopLeft.X, lwh, [this](int i) { return ColWidths(i); });
    int y = place(aRow, FFixedRows, FTopLeft.Y, lwv, [this](int i) { return RowHeights(i); });
    // A hidden column or row gives a zero-size rectangle.
    return {x, y, x + std::max(0, ColWidths(aCol)), y + std::max(0, RowHeights(aRow))};
}

void TCustomDrawGrid::DrawCell(int aCol, int aRow, const TRect& rect, TGridDrawState state)
{
    // Run from a copy: a handler freeing the grid frees its own closure.
    if (auto handler = OnDrawCell) handler(this, aCol, aRow, rect, state);
}

bool TCustomDrawGrid::SelectCell(int aCol, int aRow)
{
    bool can = true;
    // Cells are selectable unless the handler clears the flag.
    if (const auto handler = OnSelectCell) handler(this, aCol, aRow, can);
    return can;
}

std::string TCustomDrawGrid::GetEditText(int aCol, int aRow)
{
    // Without a handler the edit text is empty.
    std::string value;
    if (const auto handler = OnGetEditText) handler(this, aCol, aRow, value);
    return value;
}

void TCustomDrawGrid::SetEditText(int aCol, int aRow, const std::string& value)
{
    // Without a handler the value is dropped.
    if (const auto handler = OnSetEditText) handler(this, aCol, aRow, value);
}

// ------------------------------------------------------------- TStringGrid

namespace {

// The memory behind the grids' cell pools: blocks of a few megabytes and
// more are aligned to large pages and asked to be backed by them.
class TLargePageBlocks : public std::pmr::memory_resource {
    // Blocks of 4 MiB or more get at least 2 MiB alignment. A 6 MiB request at alignment 16 is
    // aligned to 2 MiB; smaller blocks keep the requested alignment.
    static constexpr std::size_t kLarge = std::size_t(4) << 20, kLargeAlign = std::size_t(2) << 20;
    static std::size_t Align(std::size_t bytes, std::size_t alignment)
    {
        return bytes >= kLarge ? std::max(alignment, kLargeAlign) : alignment;
    }
    void* do_allocate(std::size_t bytes, std::size_t alignment) override
    {
        void* p = ::operator new(bytes, std::align_val_t(Align(bytes, alignment)));
        // Only the large blocks get the large-page advice.
        if (bytes >= kLarge) rtl::AdviseLargePages(p, bytes);
        return p;
    }
    // The alignment is recomputed from the size, so delete always matches the aligned new that
    // made the block.
    void do_deallocate(void* p, std::size_t bytes, std::size_t alignment) override
    {
        ::operator delete(p, std::align_val_t(Align(bytes, alignment)));
    }
    // Each resource compares equal only to itself.
    bool do_is_equal(const std::pmr::memory_resource& other) const noexcept override { return this == &other; }
};

std::pmr::memory_resource* LargePageBlocks()
{
    // One instance serves all grids; it is built on the first call.
    static TLargePageBlocks blocks;
    return &blocks;
}

// Rows of up to about a hundred cells come from the pool; its blocks grow
// up to 65,536 rows' worth.
constexpr std::pmr::pool_options kCellPoolOptions{std::size_t(1) << 16, std::size_t(1) << 12};

} // namespace

// Each grid has its own pool, all drawing from the shared large-page resource.
TStringGrid::TStringGrid(rtl::TComponent* owner) : TDrawGrid(owner), FCellPool(kCellPoolOptions, LargePageBlocks()) {}

// Looks up by stored coordinates and never creates a cell. Dense cells sit in per-row vectors and
// the others in the FFarCells map; null means no cell.
const TStringGrid::TCell* TStringGrid::FindStored(int c, int r) const
{
    if (Dense(c, r)) {
        if (static_cast<std::size_t>(r) >= FRows.size()) return nullptr;
        const auto& row = FRows[static_cast<std::size_t>(r)];
        return static_cast<std::size_t>(c) < row.size() ? &row[static_cast<std::size_t>(c)] : nullptr;
    }
    // A grid with no far cells skips the map lookup.
    if (FFarCells.empty()) return nullptr;
    auto it = FFarCells.find(Key(c, r));
    return it == FFarCells.end() ? nullptr : &it->second;
}

TStringGrid::TCell& TStringGrid::StoredCell(int c, int r)
{
    // The map's subscript inserts an empty cell when it is missing.
    if (!Dense(c, r)) return FFarCells[Key(c, r)];
    if (static_cast<std::size_t>(r) >= FRows.size()) FRows.resize(static_cast<std::size_t>(r) + 1);
    auto& row = FRows[static_cast<std::size_t>(r)];
    if (static_cast<std::size_t>(c) >= row.size()) {
        // A new row makes room for the grid's columns at once.
        if (row.empty()) row.reserve(static_cast<std::size_t>(std::max(c + 1, std::min(FColCount, DenseCols))));
        row.resize(static_cast<std::size_t>(c) + 1);
    }
    return row[static_cast<std::size_t>(c)];
}

void TStringGrid::DropIfEmpty(int c, int r)
{
    // Only map entries are removed, and only when both the text and the object are empty.
    if (Dense(c, r)) return;  // an empty slot in a row reads as an empty cell
    auto it = FFarCells.find(Key(c, r));
    if (it != FFarCells.end() && it->second.Text.empty() && !it->second.Object) FFarCells.erase(it);
}

std::string TStringGrid::Cells(int aCol, int aRow) const
{
    const TCell* cell = FindCell(aCol, aRow);
    return cell ? cell->Text : std::string();
}

void TStringGrid::SetCells(int aCol, int aRow, const std::string& value)
{
    // Negative indices throw. View coordinates are mapped to stored ones before any lookup.
    if (aCol < 0 || aRow < 0) throw EInvalidGridOperation("Grid index out of range");
    const int c = StoredCol(aCol), r = StoredRow(aRow);
    const TCell* found = FindStored(c, r);
    // Skips unchanged text, and an empty text for a cell not stored, so clearing never creates
    // storage.
    if (found ? found->Text == value : value.empty()) return;
    StoredCell(c, r).Text = value;
    // Clearing a far cell that holds no object removes its map entry.
    if (value.empty()) DropIfEmpty(c, r);
    InvalidateCell(aCol, aRow);
    // An open editor on this cell shows the new text.
    if (FInplaceEdit && FInplaceEdit->Visible() && FInplaceCell == TGridCoord{aCol, aRow} &&
        FInplaceEdit->EditText() != value && !FInplaceEdit->Modified())
        FInplaceEdit->UpdateContents();
}

rtl::TObject* TStringGrid::Objects(int aCol, int aRow) const
{
    const TCell* cell = FindCell(aCol, aRow);
    return cell ? cell->Object : nullptr;
}

void TStringGrid::SetObjects(int aCol, int aRow, rtl::TObject* value)
{
    if (aCol < 0 || aRow < 0) throw EInvalidGridOperation("Grid index out of range");
    const int c = StoredCol(aCol), r = StoredRow(aRow);
    const TCell* found = FindStored(c, r);
    // Clearing the object of an absent cell creates nothing. Unlike SetCells, no repaint is asked
    // for.
    if (!found && !value) return;
    ++FSlotStamp;
    StoredCell(c, r).Object = value;
    if (!value) DropIfEmpty(c, r);
}

std::vector<std::string> TStringGrid::Rows(int aRow) const
{
    std::vector<std::string> v;
    // One text per column, from 0 to FColCount - 1.
    for (int c = 0; c < FColCount; ++c) v.push_back(Cells(c, aRow));
    return v;
}

void TStringGrid::SetRows(int aRow, const std::vector<std::string>& values)
{
    // Only as many columns as there are values are written; later cells keep their text.
    for (int c = 0; c < static_cast<int>(values.size()); ++c) SetCells(c, aRow, values[c]);
}

std::vector<std::string> TStringGrid::Cols(int aCol) const
{
    std::vector<std::string> v;
    for (int r = 0; r < FRowCount; ++r) v.push_back(Cells(aCol, r));
    return v;
}

void TStringGrid::SetCols(int aCol, const std::vector<std::string>& values)
{
    for (int r = 0; r < static_cast<int>(values.size()); ++r) SetCells(aCol, r, values[r]);
}

void TStringGrid::ClearCells()
{
    {
        // The empty vector uses the same pool, which the swap needs. The old rows are destroyed at
        // the end of this block, before the pool is released.
        decltype(FRows) none(&FCellPool);
        FRows.swap(none);  // the rows go back to the pool here
    }
    // The order lists restart empty and every stamp moves on, so anything keyed to them sees a
    // change.
    FCellPool.release();  // nothing else draws from it: its memory goes back
    FFarCells.clear();
    FColIds.clear();
    FRowIds.clear();
    ++FRowOrderStamp;
    ++FColOrderStamp;
    ++FSlotStamp;
    Invalidate();
}

void TStringGrid::Remap(bool cols, int fromIndex, int toIndex)
{
    // Moves one entry of the order list, first filling in missing positions with themselves.
    // Moving 1 to 3 on an empty list gives [0,1,2,3], then [0,2,3], then [0,2,3,1].
    if (fromIndex == toIndex || fromIndex < 0 || toIndex < 0) return;
    std::vector<int>& ids = cols ? FColIds : FRowIds;
    ++(cols ? FColOrderStamp : FRowOrderStamp);
    ++FSlotStamp;
    // Positions up to the larger index get their own entries (a list that
    // holds each of 0 .. size - 1 once stays such a list).
    const std::size_t need = static_cast<std::size_t>(std::max(fromIndex, toIndex)) + 1;
    for (std::size_t i = ids.size(); i < need; ++i) ids.push_back(static_cast<int>(i));
    const int id = ids[static_cast<std::size_t>(fromIndex)];
    ids.erase(ids.begin() + fromIndex);
    ids.insert(ids.begin() + toIndex, id);
}

void TStringGrid::RowBlockMovedData(int fromIndex, int count, int toIndex)
{
    if (count <= 0 || fromIndex == toIndex || fromIndex < 0 || toIndex < 0) return;
    ++FRowOrderStamp;
    ++FSlotStamp;
    // Moves a block by rotation. From 1, count 2, to 4 gives [0,3,4,5,1,2]; from 4, count 2, to 1
    // gives [0,4,5,1,2,3].
    const std::size_t need = static_cast<std::size_t>(std::max(fromIndex, toIndex) + count);
    for (std::size_t i = FRowIds.size(); i < need; ++i) FRowIds.push_back(static_cast<int>(i));
    auto first = FRowIds.begin();
    if (toIndex < fromIndex) std::rotate(first + toIndex, first + fromIndex, first + fromIndex + count);
    else std::rotate(first + fromIndex, first + fromIndex + count, first + toIndex + count);
}

const std::string* TStringGrid::FindCellData(int aCol, int aRow, rtl::TObject*& object) const
{
    const TCell* cell = FindCell(aCol, aRow);
    // Blank and absent cells both give null and a null object. Otherwise the pointer refers into
    // the storage.
    if (!cell || (cell->Text.empty() && !cell->Object)) {
        object = nullptr;
        return nullptr;
    }
    object = cell->Object;
    return &cell->Text;
}

void TStringGrid::ExchangeRowData(int aRow1, int aRow2)
{
    if (aRow1 == aRow2 || aRow1 < 0 || aRow2 < 0) return;
    ++FRowOrderStamp;
    ++FSlotStamp;
    const std::size_t need = static_cast<std::size_t>(std::max(aRow1, aRow2)) + 1;
    for (std::size_t i = FRowIds.size(); i < need; ++i) FRowIds.push_back(static_cast<int>(i));
    // Swapping the two order entries exchanges the rows without moving any cell data.
    std::swap(FRowIds[static_cast<std::size_t>(aRow1)], FRowIds[static_cast<std::size_t>(aRow2)]);
}

void TStringGrid::RowsPermutedData(const std::vector<int>& order)
{
    ++FRowOrderStamp;
    ++FSlotStamp;
    for (std::size_t i = FRowIds.size(); i < order.size(); ++i) FRowIds.push_back(static_cast<int>(i));
    std::vector<int> ids(FRowIds.begin(), FRowIds.begin() + static_cast<std::ptrdiff_t>(order.size()));
    // order[i] is the old position of the row that moves to i; the entries must lie within
    // order.size(). Ids [0,1,2] with order [2,0,1] become [2,0,1].
    for (std::size_t i = 0; i < order.size(); ++i) FRowIds[i] = ids[static_cast<std::size_t>(order[i])];
}

void TStringGrid::ColumnMovedData(int fromIndex, int toIndex) { Remap(true, fromIndex, toIndex); }
void TStringGrid::RowMovedData(int fromIndex, int toIndex) { Remap(false, fromIndex, toIndex); }

void TStringGrid::DrawCell(int aCol, int aRow, const TRect& rect, TGridDrawState state)
{
    if (FDefaultDrawing) {
        TCanvas* c = Canvas();
        const std::string text = Cells(aCol, aRow);
        if (!text.empty()) {
            int th = c->TextHeight(text);
            // The text is indented 4 pixels and centred vertically: a rect 24 high with text 16
            // high starts 4 down. The base call comes after, so OnDrawCell can draw over it.
            c->TextRect(rect, rect.Left + 4, rect.Top + std::max(0, (rect.Height() - th) / 2), text);
        }
    }
    TDrawGrid::DrawCell(aCol, aRow, rect, state);
}

std::string TStringGrid::GetEditText(int aCol, int aRow)
{
    // An OnGetEditText handler takes precedence over the stored text.
    if (OnGetEditText) return TDrawGrid::GetEditText(aCol, aRow);
    return Cells(aCol, aRow);
}

void TStringGrid::SetEditText(int aCol, int aRow, const std::string& value)
{
    // The text is stored first, then the handler is told.
    SetCells(aCol, aRow, value);
    TDrawGrid::SetEditText(aCol, aRow, value);
}

} // namespace gui
