// GridColumnStates: the grid's column layout outside its cells: the
// column states text ("n#widths#order#visibility"), and the column widths
// ("Col<k>", the width of the column whose own index is k, hidden columns
// included) and positions ("Pos<i>") in the INI file or registry key that
// the grid's ColumnSize names.  Widths and positions read back in either
// order give each column its width.
//
// The rule a caller must know: StringToColumnStates and LoadColPositions
// check the whole text or stored set first; a bad one raises the
// conversion or list-index error and changes nothing (an order or positions
// naming a column twice, or an order entry outside the columns, is
// refused as damaged: "Invalid column order: column 1 is named twice").  A
// handler raising while the columns move gives the layout back as it was,
// and so does one that moves, inserts, removes, hides or shows a column
// meanwhile: the read then raises rtl::Exception "Column layout not read:
// an event handler changed the columns while they were set".
// Their limits: a states text holds at most kMaxLayoutTextBytes and names at
// most kMaxLayoutColumns columns (the columns are put in their order one
// move at a time), a width is 0 to kMaxGridFileExtent (GridFiles.h), and an INI
// file of column sizes and positions holds at most kMaxLayoutFileBytes
// (LoadColPositions raises rtl::Exception "Invalid settings file: ...";
// LoadColSizes, which the grid calls as its window is made, keeps the
// widths of a store beyond a limit as of a missing entry, and SaveColSizes
// refuses a width beyond it first).
//
//   std::string s = gridio::ColumnStatesToString(*grid);
//   gridio::StringToColumnStates(*other, s);   // same widths, order, hidden columns
#pragma once

#include <cstdint>
#include <string>

#include "grid/ExGrid.h"

namespace gridio {

constexpr int kMaxLayoutColumns = 16384;
constexpr size_t kMaxLayoutTextBytes = size_t{1} << 20;
constexpr std::uintmax_t kMaxLayoutFileBytes = std::uintmax_t{4} << 20;

std::string ColumnStatesToString(grid::TExStringGrid& grid);
void StringToColumnStates(grid::TExStringGrid& grid, const std::string& value);

// Nothing happens while ColumnSize.Key or Section is empty, or at design time.
void SaveColSizes(grid::TExStringGrid& grid);
void LoadColSizes(grid::TExStringGrid& grid);
void SaveColPositions(grid::TExStringGrid& grid);
void LoadColPositions(grid::TExStringGrid& grid);

} // namespace gridio
