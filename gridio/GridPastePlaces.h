// GridClipboard's paste: where a pasted text's lines and fields land on the
// grid (the rows an inserting paste adds and follows, the rows a replacing
// one aims at, the columns its fields go to) wherever the handlers the
// paste calls move them, and the growth a paste may ask of the grid.
#pragma once

#include <cstddef>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridPasteFields.h"
#include "platform/rtl/Destruction.h"

namespace gridio {

// The rows an inserting paste adds: one for every line it writes, an
// empty one too (its empty value would otherwise land on a row the grid
// held), all at once as the first line begins (a row per line made a long
// paste quadratic).  A handler the paste calls may insert or remove rows: the
// row being written moves with a change at or above it, and the next
// line's row with one at or above its place (the handler's rows then
// follow the pasted lines, as below a row inserted for that line).  A row
// the handler's hide or filter took out of view still takes its line: the
// row is there, and nothing pasted is lost.
// Usage: r = rows.LineRow(r, ...) as a line begins, r = rows.Follow(r)
// after a handler ran.
class TPasteRows : private grid::TGridStructureWatch {
public:
    TPasteRows(grid::TExStringGrid& g, TGrowthNotices& growth);
    TPasteRows(const TPasteRows&) = delete;
    TPasteRows& operator=(const TPasteRows&) = delete;
    ~TPasteRows();
    // The row a line counted at r is written to, the rows of the lines
    // from it on inserted first when none is left for it.  The empty rest
    // after a final line break (written false) takes none.
    int LineRow(int r, bool written, const std::string& text, std::size_t lineStart);
    // Whether the line begun last still has the row inserted for it (a
    // handler may have removed it: the line is then dropped).
    bool LineHasRow() const { return FLineHasRow; }
    // The name of the line's row (0: taken by place), which finds it also
    // where a hide or a filter took it out of view.
    unsigned LineName() const { return FLineName; }
    // The names of the rows inserted, where a handler may move them.
    const std::vector<unsigned>& Inserted() const { return FInserted; }
    // Whether rows inserted for lines still to come wait below.
    bool RowsAhead() const { return FAhead > 0; }
    // What names row r until a handler the paste calls has run (0: nothing
    // is called, nothing moves the rows).
    unsigned Name(int r) { return FAllAtOnce ? 0 : Base().UndoRowName(r); }
    // The row a value goes to once the handler it was given to ran: the row
    // named before, wherever a sort, a move or rows hidden above took it;
    // kUndoRowHidden while a hide or a filter keeps it out of view (the
    // value waits in it); -1 once it is gone (the rest of the line is
    // dropped).  r, the row the next values count from, follows it (or the
    // others' changes when it is not shown).
    int Written(int& r, unsigned name);
    // Row r after the changes others made since: those at or above it move
    // it; the others wait for the next line (lineStart: they are dropped).
    int Follow(int r, bool lineStart);

private:
    struct TChange {
        int First, Rows;
    };
    int NamedLineRow(int r);
    void InsertLines(int r, const std::string& text, const std::size_t from);
    void Settle();
    void StructureChanging(int firstRow) override;
    // The undo history's row names, which travel with a row.
    gridbase::TBaseGrid& Base() { return FGrid; }
    grid::TExStringGrid& FGrid;
    TGrowthNotices& FGrowth;
    rtl::TFreeWatch FAlive{&FGrid};
    const bool FAllAtOnce;  // whether no handler is told of each pasted cell
    bool FWhole = false;    // whether the rows of all lines went in at once
    int FAhead = 0;     // inserted rows for lines still to come
    std::deque<unsigned> FAheadNames;  // their names, where a handler may move them
    std::vector<unsigned> FInserted;   // the names of every row inserted so far
    bool FLineHasRow = true;           // whether the current line still has its row
    unsigned FLineName = 0;            // the name of that row (0: by place)
    int FOwnRow = -1;   // where the paste inserts, while it does
    // Others' changes; the ones since the last look are pending.
    std::vector<TChange> FChanges;
    bool FPending = false;
    int FPendingRow = 0, FPendingCount = 0;
};

// The row each line of a replacing paste writes, planned as the paste
// begins (the rows it grows included).  Where a before-paste handler may
// sort, hide, filter, group, insert or remove rows, each row is named
// then: a line's values go into the row it was aimed at wherever that row
// went, hidden or filtered out too, and into none once it is gone; never
// into a row that took its place.  Without such a handler nothing moves
// the rows between the cells: they are taken by place.
// Usage: TPasteTargets t(g, rows, rowLimit); t.Row(line) as a value goes.
class TPasteTargets {
public:
    TPasteTargets(grid::TExStringGrid& g, std::vector<int> rows, int rowLimit);
    // The rows of a tile, named by the fill before its first handler ran
    // (aRow, the tile's top row now, stands for them in the notices).
    TPasteTargets(grid::TExStringGrid& g, const std::vector<unsigned>& names, int aRow);
    // The row line was aimed at as the paste began.
    int Planned(std::size_t line) const { return FRows[std::min(line, FRows.size() - 1)]; }
    // That row now: its display row, kUndoRowHidden while it is out of
    // view, -1 when it is gone or was past the grid's rows.
    int Row(std::size_t line);
    // The name that finds it (0: taken by place).
    unsigned Name(std::size_t line) const { return FNames.empty() ? 0 : FNames[std::min(line, FNames.size() - 1)]; }

private:
    gridbase::TBaseGrid& Base() { return FGrid; }
    grid::TExStringGrid& FGrid;
    const std::vector<int> FRows;
    const int FLimit;
    std::vector<unsigned> FNames;
};

// The column each field of a paste was aimed at, named as the paste begins
// by its place among every column, the grouped one included.  Where a
// handler the paste calls may hide, show, group or ungroup columns, a field
// goes to the shown column its column has now: none while that column is
// hidden or set aside by a grouping (the value is dropped), never another.
// A handler that moves the places of the block's columns (aCol to last)
// stops the paste (TColumnsHeld).
// Usage: TPasteColumns cols(g, aCol, last); cols.Shown(c) as field column c goes.
class TPasteColumns {
public:
    TPasteColumns(grid::TExStringGrid& g, int aCol, int last);
    // Whether field column c was named (a column of the grid as the paste
    // began, or grown for it since).
    bool Named(int c) const { return FTracked && c - FFirst < static_cast<int>(FFull.size()); }
    // The shown column field column c goes to now; -1 for none.
    int Shown(int c);
    // Whether field column c's column is there but hidden.
    bool OutOfView(int c) const;
    // The columns a paste grows for field column c: past the last one named
    // where they are followed (a column a handler shows moves no field onto
    // another), else past the shown columns (limit, the first not written).
    int ToGrow(int c, int limit) const
    {
        return c + 1 - (FTracked ? FFirst + static_cast<int>(FFull.size()) : limit);
    }
    // The next field columns go to the columns grown, count of them from
    // real column first.
    void NameGrown(int first, int count);

private:
    void Name(int c);
    grid::TExStringGrid& FGrid;
    const int FFirst, FLast;
    const bool FTracked;
    std::vector<int> FFull;  // by field column from FFirst: its place among all columns
    std::optional<TColumnsHeld> FHeld;
};

// Refuses, before anything changes, a paste that would grow the grid past
// what its own stores hold.
void CheckPasteGrowth(const grid::TExStringGrid& g, int aCol, int aRow, const TPasteExtent& e, int rowLimit,
                      bool insert);

} // namespace gridio
