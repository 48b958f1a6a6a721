// OfficeSheet: the cells of a worksheet of the spreadsheet stand-in and
// their part of a workbook file (internal to gridio/).  Cells are kept row
// by row: the rows that hold a value in ascending order, each with its
// cells in ascending column order in one list, so that a whole sheet is
// written, read or handed over in one pass and an empty sheet region costs
// nothing.  A sheet filled in one go (a whole array assigned to an empty
// sheet, or a part whose cells lie inside its stated dimension) keeps that
// array instead, and falls back to rows when it is changed otherwise.
//
// The rule a caller must know: only cells holding a value are kept (an
// Empty value removes the cell; a formatted empty cell read from a file
// counts in the used range only); ReadSheetCells raises "Incorrect XLS
// file" for a damaged part and then leaves the cells as they were.
//
//   gridio::TSheetCells cells;
//   cells.Assign({1, 1, 3, 2}, [](int r, int c) { return rtl::Variant(r * c); });
//   gridio::WriteSheetPart(cells, [&](std::string_view piece) { out += piece; });
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/gui/Types.h"
#include "platform/rtl/Variant.h"

namespace gridio {

struct TSheetCell {
    int Col;
    rtl::Variant Value;
};

// A row that holds cells: Count cells from index First of the store's cell
// list, in ascending columns, none Empty.
struct TSheetRow {
    int Row;
    size_t First, Count;
};

class TSheetCells {
public:
    // The smallest rectangle (Left/Top the first column and row) holding
    // every cell; false for an empty sheet.
    bool Bounds(gui::TRect& r) const;
    // Calls f(row, col, value) for the cells inside r, row by row.
    template <class F>
    void ForEachIn(const gui::TRect& r, F f) const;
    // Sets every cell of r to valueAt(row, col), an Empty value clearing it.
    template <class F>
    void Assign(const gui::TRect& r, F valueAt);
    // Sets the cells of r from an array as a caller hands it over: cell
    // (row, col) takes the element (low bound + row - r.Top, low bound +
    // col - r.Left), Empty beyond the array's ends; texts that read as
    // numbers become numbers and empty texts clear the cell.
    void AssignArray(const gui::TRect& r, const rtl::Variant& array);
    // The cells of r as a 1-based array when the sheet holds exactly that
    // array already; nullptr otherwise.
    const rtl::Variant* WholeArray(const gui::TRect& r) const;

    // Loading in file order: cells inside the rectangle given to
    // BeginDense go into an array of it; cells that come out of order, or
    // twice, are put in place by Finish (the last of a duplicate wins).
    void BeginDense(const gui::TRect& r);
    void Reserve(size_t cells) { FCells.reserve(cells); }
    void Append(int row, int col, rtl::Variant value);
    // A cell read with a format and no value: it holds nothing, but the
    // used range (Bounds) takes it in, as the sheet's own program does.
    void MarkFormatted(int row, int col);
    void Finish();

private:
    // An array that holds the sheet's cells (the rows are empty then).
    struct TBlock {
        gui::TRect R;
        rtl::Variant Array;
        bool FromCaller;  // values as assigned: converted when read
        int LowRow, LowCol, HighRow, HighCol;
        bool TwoDims;
    };
    static TBlock MakeBlock(const gui::TRect& r, const rtl::Variant& array, bool fromCaller);
    static rtl::Variant BlockValue(const TBlock& b, int row, int col);
    // The same without a copy: the element itself, or scratch holding the
    // number a caller's text reads as; nullptr for an empty cell.
    static const rtl::Variant* BlockValueRef(const TBlock& b, int row, int col, rtl::Variant& scratch);
    // Moves the block's cells into the rows.
    void Unblock();
    std::vector<TSheetRow>::const_iterator FirstRowFrom(int row) const;
    bool ValueBounds(gui::TRect& r) const;

    std::vector<TSheetCell> FCells;  // all cells, row after row
    std::vector<TSheetRow> FRows;    // ascending rows
    bool FOrdered = true;
    std::optional<TBlock> FBlock;
    // The block's bounds: not known yet, known empty, or FBlockBounds.
    mutable enum { bkUnknown, bkEmpty, bkKnown } FBlockState = bkUnknown;
    mutable gui::TRect FBlockBounds;
    std::optional<gui::TRect> FFormatted;  // the cells MarkFormatted named
};

// The worksheet part of a workbook file for the cells: its dimension and
// its rows, with texts inline and dates in style 1.  The part is handed to
// sink in pieces of some hundred kilobytes.
void WriteSheetPart(const TSheetCells& cells, const std::function<void(std::string_view)>& sink);
// The texts of a shared-strings part ("si" items; phonetic runs left out),
// read from its pieces.
std::vector<rtl::Variant> ReadSharedStrings(const std::function<std::string_view()>& part);
// Reads a worksheet part of size bytes from its pieces into cells.
// dateStyle tells for each cell style index whether its numbers are dates.
void ReadSheetCells(const std::function<std::string_view()>& part, size_t size, const std::vector<rtl::Variant>& shared,
                    const std::vector<bool>& dateStyle, TSheetCells& cells);

template <class F>
void TSheetCells::ForEachIn(const gui::TRect& r, F f) const
{
    if (FBlock) {
        const gui::TRect& b = FBlock->R;
        rtl::Variant scratch;
        for (int row = std::max(r.Top, b.Top); row <= std::min(r.Bottom, b.Bottom); ++row)
            for (int col = std::max(r.Left, b.Left); col <= std::min(r.Right, b.Right); ++col)
                if (const rtl::Variant* v = BlockValueRef(*FBlock, row, col, scratch)) f(row, col, *v);
        return;
    }
    for (auto row = FirstRowFrom(r.Top); row != FRows.end() && row->Row <= r.Bottom; ++row) {
        for (size_t i = row->First; i < row->First + row->Count; ++i) {
            const TSheetCell& c = FCells[i];
            if (c.Col > r.Right) break;
            if (c.Col >= r.Left) f(row->Row, c.Col, c.Value);
        }
    }
}

template <class F>
void TSheetCells::Assign(const gui::TRect& r, F valueAt)
{
    if (r.Right < r.Left || r.Bottom < r.Top) return;
    if (FBlock) Unblock();
    // One pass over the rows into new lists: rows before and after the
    // rectangle move over as they are, those inside it are merged with the
    // new values.
    std::vector<TSheetCell> cells;
    std::vector<TSheetRow> rows;
    const size_t width = static_cast<size_t>(r.Right - r.Left + 1), height = static_cast<size_t>(r.Bottom - r.Top + 1);
    cells.reserve(FCells.size() + width * height);
    rows.reserve(FRows.size() + height);
    auto moveRow = [&](const TSheetRow& row) {
        rows.push_back({row.Row, cells.size(), row.Count});
        for (size_t i = row.First; i < row.First + row.Count; ++i) cells.push_back(std::move(FCells[i]));
    };
    auto old = FRows.begin();
    for (; old != FRows.end() && old->Row < r.Top; ++old) moveRow(*old);
    for (int n = r.Top; n <= r.Bottom; ++n) {
        const size_t first = cells.size();
        const bool had = old != FRows.end() && old->Row == n;
        // A row's cells left of the rectangle first, those right of it after the new ones.
        if (had)
            for (size_t i = old->First; i < old->First + old->Count && FCells[i].Col < r.Left; ++i)
                cells.push_back(std::move(FCells[i]));
        for (int c = r.Left; c <= r.Right; ++c) {
            rtl::Variant v = valueAt(n, c);
            if (!v.IsEmpty()) cells.push_back({c, std::move(v)});
        }
        if (had) {
            for (size_t i = old->First; i < old->First + old->Count; ++i)
                if (FCells[i].Col > r.Right) cells.push_back(std::move(FCells[i]));
            ++old;
        }
        if (cells.size() > first) rows.push_back({n, first, cells.size() - first});
    }
    for (; old != FRows.end(); ++old) moveRow(*old);
    FCells = std::move(cells);
    FRows = std::move(rows);
}

} // namespace gridio
