// GridClipboard: pasting text and cell blocks at a cell.
#include <algorithm>
#include <cstring>
#include <deque>
#include <functional>
#include <limits>
#include <memory>
#include <optional>
#include <unordered_set>
#include <utility>
#include <vector>
#include <cstdint>

#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridColumnStates.h"
#include "gridio/GridFiles.h"
#include "gridio/GridPasteSteps.h"
#include "platform/gui/Clipbrd.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "grid/ExGridRunScopes.h"

namespace gridio {

using grid::TExStringGrid;
using grid::TGridImportState;

namespace {

// A field in quotes as the copy writes one: every quote inside it doubled.
bool QuotedField(std::string_view f)
{
    if (f.size() < 2 || f.front() != '"' || f.back() != '"') return false;
    const std::string_view inner = f.substr(1, f.size() - 2);
    for (size_t i = 0; i < inner.size(); ++i)
        if (inner[i] == '"' && (i + 1 >= inner.size() || inner[++i] != '"')) return false;
    return true;
}

// The TAB that ends the field of line starting at from, or npos.  A field
// that opens with a quote runs to its closing quote (doubled quotes inside
// it are one): the TABs it holds are its text.  Without a closing quote
// the first TAB ends it.
size_t FieldEnd(std::string_view line, size_t from)
{
    size_t after = from;
    if (from < line.size() && line[from] == '"') {
        for (size_t i = from + 1; i < line.size(); ++i) {
            if (line[i] != '"') continue;
            if (i + 1 < line.size() && line[i + 1] == '"') {
                ++i;
                continue;
            }
            after = i + 1;
            break;
        }
    }
    return line.find('\t', after);
}

// The field unquoted as a pasted field holding a line feed, or quoted as
// the copy quotes one.
std::string UnquoteField(std::string f)
{
    // Its doubled quotes are single.
    if (QuotedField(f)) {
        f = rtl::StringReplace(f.substr(1, f.size() - 2), "\"\"", "\"");
        gridbase::VTToCRLF(f);
        // The copy breaks a quoted field's lines at LF; the grid at CR LF.
        return gridbase::BreaksToCRLF(f);
    }
    if (!f.empty() && f.front() == '"') f.erase(0, 1);
    if (!f.empty() && f.back() == '"' && f.find('"') == f.size() - 1) f.pop_back();
    gridbase::VTToCRLF(f);
    return f;
}

// Bytes read where they lie: a clipboard block of tens of megabytes is
// not copied into a stream of its own.
class TReadOnlyStream : public rtl::TStream {
public:
    explicit TReadOnlyStream(std::string_view bytes) : FBytes(bytes) {}
    int64_t Read(void* buffer, int64_t count) override
    {
        const int64_t n = std::clamp<int64_t>(Size() - FPosition, 0, std::max<int64_t>(count, 0));
        if (n > 0) std::memcpy(buffer, FBytes.data() + FPosition, static_cast<size_t>(n));
        FPosition += n;
        return n;
    }
    int64_t Write(const void*, int64_t) override { return 0; }
    int64_t Seek(int64_t offset, rtl::TSeekOrigin origin) override
    {
        const int64_t base = origin == rtl::TSeekOrigin::soBeginning ? 0
                             : origin == rtl::TSeekOrigin::soCurrent ? FPosition
                                                                    : Size();
        if (base + offset < 0) return -1;
        FPosition = base + offset;
        return FPosition;
    }
    int64_t Size() override { return static_cast<int64_t>(FBytes.size()); }

private:
    std::string_view FBytes;
    int64_t FPosition = 0;
};

// A break inside a quoted field (CR LF, CR or LF) as LF alone: lines are
// split at CR, and a cell of several lines copied by another program stays
// one field.  A quote opened and never closed quotes nothing.
std::string QuotedBreaksAsLF(const std::string& text)
{
    if (text.find('"') == std::string::npos || text.find('\r') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size());
    bool quotedField = false, inQuotes = false, fieldStart = true;
    std::size_t openedIn = 0, openedOut = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char ch = text[i];
        if (fieldStart) quotedField = ch == '"';
        if (ch == '"' && quotedField) {
            inQuotes = !inQuotes;
            if (inQuotes) openedIn = i, openedOut = out.size();
        }
        fieldStart = !inQuotes && (ch == '\t' || ch == '\n' || ch == '\r');
        if (ch != '\r' || !inQuotes) out += ch;
        else if (i + 1 >= text.size() || text[i + 1] != '\n') out += '\n';
    }
    if (inQuotes) out.replace(openedOut, std::string::npos, text, openedIn, std::string::npos);
    return out;
}

// Text from programs that end their lines with LF alone, the rule on this
// platform, gets the CR LF line ends a pasted block is split at; a break
// inside a quoted field (a cell of several lines) stays in that field, as
// LF.  Text holding a CR outside quotes already has its line ends.
std::string WithCRLFLineEnds(const std::string& raw)
{
    std::string text = QuotedBreaksAsLF(raw);
    if (text.find('\r') != std::string::npos || text.find('\n') == std::string::npos) return text;
    std::string out;
    out.reserve(text.size() + text.size() / 8);
    bool quotedField = false, inQuotes = false, fieldStart = true;
    for (char ch : text) {
        if (fieldStart) quotedField = ch == '"';
        if (ch == '"' && quotedField) inQuotes = !inQuotes;
        if (ch == '\n' && !inQuotes) out += '\r';
        out += ch;
        fieldStart = !inQuotes && (ch == '\t' || ch == '\n');
    }
    return out;
}

// The extent of a pasted text as the paste walks it: its lines (split at
// CR, an LF after it skipped), those it writes (every line but the empty
// rest after a final line break) and the most fields of one.
struct TPasteExtent {
    int64_t Lines = 0, Written = 0, Fields = 0;
};

TPasteExtent MeasurePaste(std::string_view text)
{
    TPasteExtent e;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\r', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        int64_t fields = 1;
        for (size_t t = FieldEnd(line, 0); t != std::string::npos; t = FieldEnd(line, t + 1)) ++fields;
        ++e.Lines;
        e.Written += !line.empty() || end < text.size();
        // An empty last field at the very end of the text (a copied row's
        // final TAB) is not pasted, so it takes no column.
        if (end == text.size() && end > 0 && text[end - 1] == '\t') --fields;
        e.Fields = std::max(e.Fields, fields);
        start = end + 1;
        if (start < text.size() && text[start] == '\n') ++start;
    }
    return e;
}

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
    TPasteRows(TExStringGrid& g, TGrowthNotices& growth)
        : FGrid(g), FGrowth(growth), FAllAtOnce(!CellHandlersMayReshape(g) && g.GroupColumn() <= 0)
    {
        g.WatchStructure(this);
    }
    TPasteRows(const TPasteRows&) = delete;
    TPasteRows& operator=(const TPasteRows&) = delete;
    ~TPasteRows()
    {
        if (!FAlive.Gone()) FGrid.UnWatchStructure(this);
    }
    // The row a line counted at r is written to, the rows of the lines
    // from it on inserted first when none is left for it.  The empty rest
    // after a final line break (written false) takes none.
    int LineRow(int r, bool written, const std::string& text, std::size_t lineStart)
    {
        r = Follow(r, true);
        if (written && FAhead == 0) InsertLines(r, text, lineStart);
        if (written) --FAhead;
        r = Follow(r, true);
        FLineHasRow = true;
        if (written && !FAheadNames.empty()) return NamedLineRow(r);
        FLineName = Name(r);
        return r;
    }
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
    int Written(int& r, unsigned name)
    {
        r = Follow(r, false);
        if (name == 0) return r;
        const int at = Base().UndoRowOf(name);
        if (at >= 0) r = at;
        // The line's later values have no row either (its place now holds
        // a row the grid held).
        if (at == -1) FLineHasRow = false;
        return at;
    }
    // Row r after the changes others made since: those at or above it move
    // it; the others wait for the next line (lineStart: they are dropped).
    int Follow(int r, bool lineStart)
    {
        Settle();
        std::vector<TChange> later;
        for (const TChange& c : FChanges) {
            if (c.First <= r) r += c.Rows;
            else if (!lineStart || FWhole) later.push_back(c);
        }
        FChanges = std::move(later);
        return r;
    }

private:
    struct TChange {
        int First, Rows;
    };
    // The row inserted for the line that begins, found by its name where a
    // handler may have moved the rows (a sort by the pasted column or a
    // grouping takes them apart: the row below the last line's is then
    // another, one the grid held).
    int NamedLineRow(int r)
    {
        FLineName = FAheadNames.front();
        FAheadNames.pop_front();
        const int at = Base().UndoRowOf(FLineName);
        FLineHasRow = at != -1;
        return at >= 0 ? at : r;
    }
    // The rows of the lines from the one starting at from on, at once:
    // others' changes anywhere below then wait for the line they reach
    // where no handler is told of each cell.
    void InsertLines(int r, const std::string& text, const std::size_t from)
    {
        const int rows = static_cast<int>(MeasurePaste(std::string_view(text).substr(from)).Written);
        FOwnRow = r;
        FWhole = FAllAtOnce;
        FGrowth.Hold(r, [&] {
            FGrid.InsertRows(r, rows, true);
            return TOwnStep{rows, 0};
        });
        FOwnRow = -1;
        FAhead = rows;
        FAheadNames.clear();
        if (!FAllAtOnce)
            for (int i = 0; i < FAhead; ++i) FAheadNames.push_back(Base().UndoRowName(r + i));
        FInserted.insert(FInserted.end(), FAheadNames.begin(), FAheadNames.end());
    }
    void Settle()
    {
        if (FPending && !FAlive.Gone()) FChanges.push_back({FPendingRow, FGrid.RowCountBeyondSort() - FPendingCount});
        FPending = false;
    }
    // Others' changes between two looks are taken as one, from the first
    // row any of them reaches (a call may tell more than one: a removal
    // then the count cut).  A sort tells its moves with its scratch rows
    // added below, and their cut: those rows are not counted.
    void StructureChanging(int firstRow) override
    {
        if (firstRow == FOwnRow) return;  // the paste's own insertion
        if (!FPending) FPendingCount = FGrid.RowCountBeyondSort();
        FPendingRow = FPending ? std::min(FPendingRow, firstRow) : firstRow;
        FPending = true;
    }
    // The undo history's row names, which travel with a row.
    gridbase::TBaseGrid& Base() { return FGrid; }
    TExStringGrid& FGrid;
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
    TPasteTargets(TExStringGrid& g, std::vector<int> rows, int rowLimit)
        : FGrid(g), FRows(std::move(rows)), FLimit(rowLimit)
    {
        if (!CellHandlersMayReshape(g)) return;
        FNames.reserve(FRows.size());
        for (int r : FRows) FNames.push_back(r < FLimit ? Base().UndoRowName(r) : 0);
    }
    // The rows of a tile, named by the fill before its first handler ran
    // (aRow, the tile's top row now, stands for them in the notices).
    TPasteTargets(TExStringGrid& g, const std::vector<unsigned>& names, int aRow)
        : FGrid(g), FRows(names.size(), aRow), FLimit(std::numeric_limits<int>::max()), FNames(names)
    {
    }
    // The row line was aimed at as the paste began.
    int Planned(std::size_t line) const { return FRows[std::min(line, FRows.size() - 1)]; }
    // That row now: its display row, kUndoRowHidden while it is out of
    // view, -1 when it is gone or was past the grid's rows.
    int Row(std::size_t line)
    {
        const int r = Planned(line);
        if (r >= FLimit) return -1;
        return FNames.empty() ? r : Base().UndoRowOf(FNames[std::min(line, FNames.size() - 1)]);
    }
    // The name that finds it (0: taken by place).
    unsigned Name(std::size_t line) const { return FNames.empty() ? 0 : FNames[std::min(line, FNames.size() - 1)]; }

private:
    gridbase::TBaseGrid& Base() { return FGrid; }
    TExStringGrid& FGrid;
    const std::vector<int> FRows;
    const int FLimit;
    std::vector<unsigned> FNames;
};

// A shown column's place among every column, the grouped one included
// (the grouping sets that one aside and shifts the real indices past it).
int FullColumnOf(TExStringGrid& g, int shown)
{
    const int group = g.GroupColumn(), real = g.DisplayToRealCol(shown);
    return group >= 0 && real >= group ? real + 1 : real;
}

// The shown column of a column's place among every column; -1 while it is
// hidden or set aside by a grouping.
int ShownColumnOfFull(TExStringGrid& g, int full)
{
    const int group = g.GroupColumn();
    if (full == group) return -1;
    const int real = group >= 0 && full > group ? full - 1 : full;
    const int shown = g.RealToDisplayCol(real);
    return g.DisplayToRealCol(shown) == real ? shown : -1;
}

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
    TPasteColumns(TExStringGrid& g, int aCol, int last)
        : FGrid(g), FFirst(aCol), FLast(last), FTracked(CellHandlersMayReshape(g))
    {
        if (!FTracked) return;
        FHeld.emplace(g, "while it was pasted");
        Name(g.ColCount() - g.FixedRightCols() - 1);
    }
    // Whether field column c was named (a column of the grid as the paste
    // began, or grown for it since).
    bool Named(int c) const { return FTracked && c - FFirst < static_cast<int>(FFull.size()); }
    // The shown column field column c goes to now; -1 for none.
    int Shown(int c)
    {
        if (!FTracked) return c;
        FHeld->Check();
        Name(c);
        return ShownColumnOfFull(FGrid, FFull[static_cast<std::size_t>(c - FFirst)]);
    }
    // Whether field column c's column is there but hidden.
    bool OutOfView(int c) const
    {
        if (!FTracked || c - FFirst >= static_cast<int>(FFull.size())) return false;
        const int full = FFull[static_cast<std::size_t>(c - FFirst)], group = FGrid.GroupColumn();
        const int real = group >= 0 && full > group ? full - 1 : full;
        return full != group && real < FGrid.AllColCount() && FGrid.IsHiddenColumn(real);
    }
    // The columns a paste grows for field column c: past the last one named
    // where they are followed (a column a handler shows moves no field onto
    // another), else past the shown columns (limit, the first not written).
    int ToGrow(int c, int limit) const
    {
        return c + 1 - (FTracked ? FFirst + static_cast<int>(FFull.size()) : limit);
    }
    // The next field columns go to the columns grown, count of them from
    // real column first.
    void NameGrown(int first, int count)
    {
        if (!FTracked) return;
        const int group = FGrid.GroupColumn();
        for (int real = first; real < first + count; ++real) {
            FFull.push_back(group >= 0 && real >= group ? real + 1 : real);
            if (FFirst + static_cast<int>(FFull.size()) - 1 <= FLast) FHeld->Reach(FFull.back());
        }
    }

private:
    // Shown columns up to c not named yet are named as they stand (those
    // the paste grew too, once they are there).
    void Name(int c)
    {
        for (int at = FFirst + static_cast<int>(FFull.size()); at <= c; ++at) {
            FFull.push_back(FullColumnOf(FGrid, at));
            if (at <= FLast) FHeld->Reach(FFull.back());
        }
    }
    TExStringGrid& FGrid;
    const int FFirst, FLast;
    const bool FTracked;
    std::vector<int> FFull;  // by field column from FFirst: its place among all columns
    std::optional<TColumnsHeld> FHeld;
};

// The first rows lines of a pasted text, each cut after its first cols
// fields (a quoted field's TABs are its text), every line ended by CR LF
// so that an empty last field is written as in the whole block.
std::string ClippedBlock(const std::string& text, int cols, int rows)
{
    std::string out;
    for (std::size_t pos = 0; rows > 0 && pos < text.size(); --rows) {
        std::size_t end = text.find('\r', pos);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + pos, end - pos);
        std::size_t cut = line.size();
        for (std::size_t from = 0, f = 1; f <= static_cast<std::size_t>(cols); ++f) {
            const std::size_t tab = FieldEnd(line, from);
            if (tab == std::string::npos) break;
            if (f == static_cast<std::size_t>(cols)) cut = tab;
            from = tab + 1;
        }
        out.append(line.substr(0, cut));
        out += "\r\n";
        pos = end + 1;
        if (end < text.size() && pos < text.size() && text[pos] == '\n') ++pos;
    }
    return out;
}

// A paste grows the grid no further than the grid's own stores hold it:
// columns as its column layout and the sheet formats (kMaxLayoutColumns),
// rows and cells as its files.  Refused before anything changes.
// e: the block's lines (Lines, the ones inserted: Filled) and fields.
void CheckPasteGrowth(const grid::TExStringGrid& g, int aCol, int aRow, const TPasteExtent& e, int rowLimit,
                      bool insert)
{
    const grid::TNavigation* nav = g.Navigation();
    if (!nav->AllowClipboardColGrow() && !nav->AllowClipboardRowGrow() && !insert) return;
    const int64_t cols =
        nav->AllowClipboardColGrow() ? std::max<int64_t>(g.ColCount(), int64_t{aCol} + e.Fields + g.FixedRightCols()) : g.ColCount();
    int64_t rows = g.RowCount() + (insert ? e.Written : 0);
    // Inserted rows make room for every line: an inserting paste grows none.
    if (nav->AllowClipboardRowGrow() && !insert) rows += std::max<int64_t>(0, aRow + e.Lines - rowLimit);
    auto refuse = [&](const std::string& what) {
        throw grid::ZEziDoroZezuz("Paste refused: the text would grow the grid to " + what);
    };
    if (cols > g.ColCount() && cols > kMaxLayoutColumns)
        refuse(std::to_string(cols) + " columns, more than " + std::to_string(kMaxLayoutColumns));
    if (rows > g.RowCount() && rows > kMaxGridFileRows)
        refuse(std::to_string(rows) + " rows, more than " + std::to_string(kMaxGridFileRows));
    if ((cols > g.ColCount() || rows > g.RowCount()) && cols * rows > kMaxGridFileCells)
        refuse(std::to_string(cols) + " x " + std::to_string(rows) + " cells, more than " +
               std::to_string(kMaxGridFileCells));
}

// Whether a cell's store holds what a handler put there besides a text:
// a graphic (check box, picture, comment, node), a merge, an object or a
// control of its own.
bool HoldsCellObject(const rtl::TObject* obj)
{
    const auto* p = dynamic_cast<const gridbase::TCellProperties*>(obj);
    if (!p) return obj != nullptr;
    return p->GraphicObject() || p->CellObject() || p->Control() || !p->IsBaseCell() || p->CellSpanX() >= 1 ||
           p->CellSpanY() >= 1;
}

bool ControlPlaced(TExStringGrid& g, const std::function<bool(const TExStringGrid::TGridControlItem&)>& at)
{
    const auto& items = g.ControlItems();
    return std::any_of(items.begin(), items.end(), [&](const auto& ci) { return ci.Control && at(ci); });
}

// Whether a grown column (real index) or a grown row holds nothing: a
// paste that wrote nothing gives back only those, keeping the texts, check
// boxes, pictures, merges and controls its handlers put into the others.
bool ColumnHoldsNothing(TExStringGrid& g, int realCol)
{
    for (int r = 0; r < g.RowCount(); ++r)
        if (!g.GetRawCellText(realCol, r).empty() || HoldsCellObject(g.GetRawObject(realCol, r))) return false;
    for (int i = 0; i < g.NumHiddenRows(); ++i) {
        const rtl::TStringList* items = g.GridItems()->Items(i)->Items();
        if (realCol < items->Count() && (!items->Strings(realCol).empty() || HoldsCellObject(items->Objects(realCol))))
            return false;
    }
    return !ControlPlaced(g, [realCol](const auto& ci) { return ci.X == realCol; });
}

bool RowHoldsNothing(TExStringGrid& g, int row)
{
    for (int c = g.FixedCols(); c < g.AllColCount(); ++c)
        if (!g.GetRawCellText(c, row).empty() || HoldsCellObject(g.GetRawObject(c, row))) return false;
    const int real = g.DisplayToRealRow(row);
    return !ControlPlaced(g, [real](const auto& ci) { return ci.Y == real; });
}

// The lowest row a change of the grid's structure reached while it is
// watched (the columns' changes reach row 0).
class TRowsTold : private grid::TGridStructureWatch {
public:
    explicit TRowsTold(TExStringGrid& g) : FGrid(g) { g.WatchStructure(this); }
    TRowsTold(const TRowsTold&) = delete;
    TRowsTold& operator=(const TRowsTold&) = delete;
    ~TRowsTold()
    {
        if (!FAlive.Gone()) FGrid.UnWatchStructure(this);
    }
    int Lowest() const { return FLowest; }

private:
    void StructureChanging(int firstRow) override { FLowest = std::min(FLowest, firstRow); }
    TExStringGrid& FGrid;
    rtl::TFreeWatch FAlive{&FGrid};
    int FLowest = std::numeric_limits<int>::max();
};

} // namespace

bool CellHandlersMayReshape(const TExStringGrid& g)
{
    return g.OnClipboardBeforePasteCell || g.OnClipboardBeforePasteWideCell || g.OnCanEditCell || g.OnIsFixedCell;
}

void TGrowthNotices::Hold(int firstRow, const std::function<TOwnStep()>& grow)
{
    const rtl::TFreeWatch alive(&FGrid);
    const bool held = std::exchange(FGrid.CellChangeNoticesHeld(), true);
    auto restore = rtl::OnScopeExit([&] {
        if (!alive.Gone()) FGrid.CellChangeNoticesHeld() = held;
    });
    StepHeld(FShape, FGrid, firstRow, grow);
    // A caller that held them already tells of them itself.
    if (held) return;
    FFirst = FOwed ? std::min(FFirst, firstRow) : firstRow;
    FOwed = true;
}

void TGridClipboard::Grow(int firstRow, const std::function<TOwnStep()>& grow)
{
    if (FGrowth) FGrowth->Hold(firstRow, grow);
    else StepHeld(FShape, FGrid, firstRow, grow);
}

void TGrowthNotices::Changed(const gui::TRect& r)
{
    if (FOuter) FOuter->FHanded.push_back(r);
    else FGrid.CellsChanged(r);
}

void TGrowthNotices::Tell()
{
    if (FAlive.Gone()) return;
    std::vector<gui::TRect> notices = std::exchange(FHanded, {});
    if (std::exchange(FOwed, false))
        notices.emplace_back(0, FFirst, FGrid.ColCount() - 1, FGrid.RowCount() - 1);
    // A handler may free the grid: nothing more is told of it then.
    for (const gui::TRect& r : notices) {
        if (FAlive.Gone()) return;
        Changed(r);
    }
}

TColumnsHeld::TColumnsHeld(TExStringGrid& g, const char* what) : FGrid(g), FWhat(what)
{
    g.WatchStructure(this);
}

TColumnsHeld::~TColumnsHeld()
{
    if (!FAlive.Gone()) FGrid.UnWatchStructure(this);
}

void TColumnsHeld::Check() const
{
    if (FMoved) throw grid::ZEziDoroZezuz(std::string("The grid changed ") + FWhat);
}

TGrownColumns::TGrownColumns(TExStringGrid& g) : FGrid(g)
{
    g.WatchStructure(this);
}

TGrownColumns::~TGrownColumns()
{
    if (!FAlive.Gone()) FGrid.UnWatchStructure(this);
}

void TGrownColumns::Grew(int first, int count)
{
    if (count <= 0) return;
    const int group = FGrid.GroupColumn();
    if (FCount == 0) FFull = group >= 0 && first >= group ? first + 1 : first;
    FCount += count;
}

// The paste's own next growth comes right after them, and moves none.
void TGrownColumns::ColumnsMoving(int firstCol)
{
    FMoved = FMoved || (FCount > 0 && firstCol < RealOfFull() + FCount);
}

int TGrownColumns::RealOfFull() const
{
    const int group = FGrid.GroupColumn();
    return group >= 0 && FFull > group ? FFull - 1 : FFull;
}

int TGrownColumns::FirstReal() const
{
    const int real = RealOfFull();
    if (FMoved || real + FCount > FGrid.AllColCount() - FGrid.FixedRightCols())
        throw grid::ZEziDoroZezuz("The grid changed while it was pasted");
    return real;
}

TCellTargets::TCellTargets(TExStringGrid& g, const gui::TRect& cells, const char* what) : FGrid(g), FCells(cells)
{
    if (!CellHandlersMayReshape(g)) return;
    gridbase::TBaseGrid& base = g;
    FHeld.emplace(g, what);
    for (int r = cells.Top; r <= cells.Bottom; ++r) FRowNames.push_back(base.UndoRowName(r));
    for (int c = cells.Left; c <= cells.Right; ++c) {
        FFullCols.push_back(FullColumnOf(g, c));
        FHeld->Reach(FFullCols.back());
    }
}

int TCellTargets::Row(int r)
{
    if (FRowNames.empty()) return r;
    if (r < FCells.Top || r > FCells.Bottom) return -1;  // no cell of the rectangle
    gridbase::TBaseGrid& base = FGrid;
    return base.UndoRowOf(RowName(r));
}

unsigned TCellTargets::RowName(int r) const
{
    if (FRowNames.empty() || r < FCells.Top || r > FCells.Bottom) return 0;
    return FRowNames[static_cast<std::size_t>(r - FCells.Top)];
}

int TCellTargets::Col(int c) const
{
    if (FFullCols.empty()) return c;
    FHeld->Check();
    if (c < FCells.Left || c > FCells.Right) return -1;
    return ShownColumnOfFull(FGrid, FFullCols[static_cast<std::size_t>(c - FCells.Left)]);
}

int TCellTargets::HiddenRealCol(int c) const
{
    if (FFullCols.empty() || c < FCells.Left || c > FCells.Right || Col(c) >= 0) return -1;
    const int full = FFullCols[static_cast<std::size_t>(c - FCells.Left)], group = FGrid.GroupColumn();
    if (full == group) return -1;
    const int real = group >= 0 && full > group ? full - 1 : full;
    return FGrid.IsHiddenColumn(real) ? real : -1;
}

bool TGridClipboard::Editable(int aCol, int aRow)
{
    if (GroupingRow(aRow)) return false;
    if (FGrid.Navigation()->AllowClipboardAlways()) return true;
    const bool editable = FGrid.IsEditable(FGrid.DisplayToRealCol(aCol), aRow);
    StopIfGone();
    if (CellHandlersMayReshape(FGrid)) RetakeShape();
    return editable;
}

void TGridClipboard::CheckShape() const
{
    StopIfGone();
    if (FShape) FShape->Now.Check(FGrid, "while it was pasted");
}

void TGridClipboard::CheckOwnShape() const
{
    if (!FShape) return;
    if (!FShape->OwnKnown) throw grid::ZEziDoroZezuz("The grid changed while it was pasted");
    FShape->Own.Check(FGrid, "while it was pasted");
}

namespace {

// The displayed rows from first on by their names, which travel with a row
// through every move, sort and hide and are never given to another row.
std::vector<unsigned> RowNamesFrom(TExStringGrid& g, int first)
{
    gridbase::TBaseGrid& base = g;
    std::vector<unsigned> names;
    for (int r = first; r < g.RowCount(); ++r) names.push_back(base.UndoRowName(r));
    return names;
}

// Whether the displayed rows from first on are the rows before held, in
// their order, around the rows own added at own.At (or took from there).
bool RowsKeptAround(TExStringGrid& g, int first, const std::vector<unsigned>& before, const TOwnStep& own)
{
    const std::vector<unsigned> now = RowNamesFrom(g, first);
    for (int r = first; r < g.RowCount(); ++r) {
        if (r >= own.At && r < own.At + own.Rows) continue;  // a row of the step's own
        const int was = (r < own.At ? r : r - own.Rows) - first;
        if (was < 0 || was >= static_cast<int>(before.size()) ||
            now[static_cast<std::size_t>(r - first)] != before[static_cast<std::size_t>(was)])
            return false;
    }
    return true;
}

} // namespace

// n data rows added above the footer rows, as a held step tells it.
TOwnStep AddedDataRows(TExStringGrid& g, int n)
{
    const int at = g.RowCount() - g.FooterRowCount();
    g.AddDataRows(n);
    return TOwnStep{n, 0, at};
}

void StepHeld(std::optional<TPasteShape>& shape, TExStringGrid& g, int firstRow, const std::function<TOwnStep()>& step)
{
    bool ownKnown = true;
    // Rows above firstRow are held by what the grid tells (below), the
    // rest by their names: the step's own rows may move the footer rows.
    const int named = std::max(0, std::min(firstRow, g.RowCount() - g.FooterRowCount()));
    std::vector<unsigned> names;
    if (shape) {
        shape->Now.Check(g, "while it was pasted");
        ownKnown = shape->OwnKnown && shape->Own == TGridSaveShape(g, TGridSaveShape::TCovers::CountsOnly);
        names = RowNamesFrom(g, named);
    }
    const rtl::TFreeWatch alive(&g);
    const TRowsTold told(g);
    const TOwnStep own = step();
    if (alive.Gone()) throw TPasteGridGone{};  // a handler the step ran freed the grid
    if (!shape) return;
    const TGridSaveShape now(g, TGridSaveShape::TCovers::CountsOnly);
    const bool rowsAboveKept = own.Cols != 0 || told.Lowest() >= firstRow;
    const bool rowsKept = own.Rows == 0 || own.At < 0 || RowsKeptAround(g, named, names, own);
    if (!now.AdvancedFrom(shape->Now, own.Rows, own.Cols) || !rowsAboveKept || !rowsKept)
        throw grid::ZEziDoroZezuz("The grid changed while it was pasted");
    shape.emplace(g);
    shape->OwnKnown = ownKnown;
}

void TGridClipboard::CheckPlaces() const
{
    StopIfGone();
    if (!CellHandlersMayReshape(FGrid)) CheckShape();
}

// After the run's own structural step, or a per-cell handler whose changes
// the run follows by name (where one is assigned).
void TGridClipboard::RetakeShape()
{
    if (FShape) FShape->Now = TGridSaveShape(FGrid, TGridSaveShape::TCovers::CountsOnly);
}

// A pasted value in a header would rename its whole group, and one in a
// summary row would be lost at UnGroup: pasted lines and filled values go
// to the data rows only.
bool TGridClipboard::GroupingRow(int aRow) const
{
    return GroupedGrid() && (FGrid.IsNode(aRow) || FGrid.IsSummary(aRow));
}

bool TGridClipboard::GroupedGrid() const { return FGrid.GroupColumn() > 0 && !FGrid.IsGrouping(); }

// Lines inserted where no data row is left (the paste began on or passed the
// last summary rows) go right above those summary rows, into the last
// group: after them they would stand in none.
int TGridClipboard::InsertRowPastData(int aRow, int rowLimit) const
{
    if (!GroupedGrid() || aRow != rowLimit) return aRow;
    while (aRow - 1 >= FGrid.FixedRows() && FGrid.IsSummary(aRow - 1)) --aRow;
    return aRow;
}

// The row for the next line once the grid's rows ran out below written:
// on a grouped grid the rows of all lines left (text from pos on) go in at
// once right after it, in its group; else one more row at the end.  The
// names of the rows grown go to grown.
int TGridClipboard::GrownLineRow(int written, int rowLimit, const std::string& text, std::size_t pos,
                                 std::vector<unsigned>& grown)
{
    gridbase::TBaseGrid& base = FGrid;
    if (!GroupedGrid()) {
        Grow(rowLimit, [this] { return AddedDataRows(FGrid, 1); });
        grown.push_back(base.UndoRowName(rowLimit));
        return rowLimit;
    }
    // The empty rest after a final line break takes no row.
    const bool endsWithBreak = text.back() == '\r' || text.back() == '\n';
    const int64_t left = MeasurePaste(text.substr(pos)).Lines - (endsWithBreak ? 1 : 0);
    const int n = static_cast<int>(std::max<int64_t>(left, 1));
    Grow(written + 1, [&] {
        FGrid.InsertRowsInGroupAfter(written, n);
        return TOwnStep{n, 0, written + 1};
    });
    for (int i = 1; i <= n; ++i) grown.push_back(base.UndoRowName(written + i));
    return written + 1;
}

int TGridClipboard::LineRowFrom(int aRow, int rowLimit) const
{
    while (aRow < rowLimit && GroupingRow(aRow)) ++aRow;
    return aRow;
}

std::vector<int> TGridClipboard::FillRows(int top, int bottom) const
{
    std::vector<int> rows;
    for (int r = top; r <= bottom; ++r)
        if (!GroupingRow(r)) rows.push_back(r);
    return rows;
}


// Fires the before-paste event for one value; false when it is refused.
bool TGridClipboard::Fires(int aCol, int aRow, std::string& value)
{
    const rtl::TFreeWatch alive(&FGrid);
    auto gone = rtl::OnScopeExitCallingOut([&alive] {
        if (alive.Gone()) throw TPasteGridGone{};
    });
    bool allow = true;
    if (value.rfind("|\\", 0) == 0) {
        if (FGrid.OnClipboardBeforePasteWideCell) {
            std::u16string wide = rtl::UTF8ToUTF16(gridbase::DecodePrefixedWideText(value));
            FGrid.OnClipboardBeforePasteWideCell(&FGrid, aCol, aRow, wide, allow);
            value = gridbase::EncodePrefixedWideText(rtl::UTF16ToUTF8(wide));
        }
    } else if (FGrid.OnClipboardBeforePasteCell) {
        FGrid.OnClipboardBeforePasteCell(&FGrid, aCol, aRow, value, allow);
    }
    if (!alive.Gone() && CellHandlersMayReshape(FGrid)) RetakeShape();
    return allow;
}

void TGridClipboard::StopIfOutOfViewAsks(const std::string& value, bool edit, bool fire) const
{
    const bool wide = value.rfind("|\\", 0) == 0;
    const bool fires = wide ? bool(FGrid.OnClipboardBeforePasteWideCell) : bool(FGrid.OnClipboardBeforePasteCell);
    if ((edit && !FGrid.Navigation()->AllowClipboardAlways()) || (fire && fires))
        throw grid::ZEziDoroZezuz("The grid changed while it was pasted");
}

// The footer rows (fixed footers, the floating footer's row) keep their
// calculations: a paste stops above them.
int TGridClipboard::PasteRowLimit() const { return FGrid.RowCount() - FGrid.FooterRowCount(); }

// A header row would move into the data, a footer row out of its place.
int TGridClipboard::InsertRowPlace(int aRow) const
{
    return std::max(std::min(aRow, PasteRowLimit()), FGrid.FixedRows());
}

// The fixed right columns stay last: a paste that grows the grid adds its
// columns before them.
int TGridClipboard::PasteColLimit() const { return FGrid.ColCount() - FGrid.FixedRightCols(); }

// The row of each line of a replacing paste from row r on, as its walk
// takes them: past grouping rows, the grid grown for the lines below its
// last row where that is allowed (the names of the grown rows go to grown).
std::vector<int> TGridClipboard::LineRows(int r, const std::string& text, std::vector<unsigned>& grown)
{
    const bool grow = FGrid.Navigation()->AllowClipboardRowGrow() && !FTiling;
    std::vector<int> rows{r};
    for (std::size_t pos = text.find('\r'); pos != std::string::npos; pos = text.find('\r', pos)) {
        ++pos;
        if (pos < text.size() && text[pos] == '\n') ++pos;
        if (pos >= text.size()) break;
        const int written = r;
        r = LineRowFrom(r + 1, PasteRowLimit());
        if (r == PasteRowLimit() && grow) r = GrownLineRow(written, PasteRowLimit(), text, pos, grown);
        rows.push_back(r);
    }
    return rows;
}

// A paste that wrote nothing (every value refused, or no cell editable)
// gives back the rows and columns it grew the grid by, and the rows it
// inserted, wherever a handler moved those rows; one a handler wrote a
// text into stays.
void TGridClipboard::GiveGrowthBack(const std::vector<unsigned>& grown, const TGrownColumns* grownCols)
{
    // Found before any row goes: a paste whose columns cannot be told from
    // a handler's stops there, and its take-back gives the grid back.
    const int firstCol = grownCols ? grownCols->FirstReal() : -1;
    const std::vector<int> rows = GrownRowsNow(grown);
    // Each run of rows at once, from the last, their change notices held as
    // the growth's were; the rows are found again after each run (making a
    // row current there calls handlers), and only the columns grown go.
    Grow(rows.empty() ? FGrid.RowCount() : rows.front(), [&] {
        TOwnStep own;
        for (std::vector<int> left = rows; !left.empty();) {
            std::size_t first = left.size() - 1;
            while (first > 0 && left[first - 1] == left[first] - 1) --first;
            FGrid.RemoveRows(left[first], static_cast<int>(left.size() - first));
            own.Rows -= static_cast<int>(left.size() - first);
            // A row the grid keeps (grouped, a footer) would be tried for
            // ever: the paste stops, and its take-back gives the grid back.
            std::vector<int> now = GrownRowsNow(grown);
            if (now.size() >= left.size())
                throw grid::ZEziDoroZezuz("The paste could not give back the rows it added");
            left = std::move(now);
        }
        for (int c = firstCol + (grownCols ? grownCols->Count() : 0) - 1; grownCols && c >= firstCol; --c)
            if (ColumnHoldsNothing(FGrid, c)) {
                FGrid.RemoveCols(c, 1);
                --own.Cols;
            }
        return own;
    });
}

std::vector<int> TGridClipboard::GrownRowsNow(const std::vector<unsigned>& grown)
{
    gridbase::TBaseGrid& base = FGrid;
    std::vector<int> rows;
    for (unsigned name : grown)
        if (const int at = base.UndoRowOf(name); at >= 0 && RowHoldsNothing(FGrid, at)) rows.push_back(at);
    std::sort(rows.begin(), rows.end());
    return rows;
}

// One paste of text at a cell: its lines go to the rows it inserts (an
// inserting paste) or to the rows it planned before the first handler ran
// (a replacing one), its fields to the columns counted from the start
// column.  The caller holds the take-back, the update and the undo
// sequence around it; lines and fields are the caller's, counted as the
// paste goes.
//   TTextPaste paste(*this, nav, aCol, aRow, lines, fields, text, insert, grouped);
//   paste.Run();
//   paste.GiveGrowthBackUnlessStored();
class TGridClipboard::TTextPaste {
public:
    TTextPaste(TGridClipboard& clip, const grid::TNavigation* nav, int aCol, int aRow, int& lines, int& fields,
               const std::string& text, bool insert, bool grouped);
    void Run()
    {
        for (bool more = !FText.empty(); more;) more = PasteLine();
    }
    // A paste that wrote nothing gives back what it grew the grid by.
    void GiveGrowthBackUnlessStored();
    // Keeps the block's cells and extent for a fill, and tells of them.
    // Its closing notice goes with its growth notices.
    void Notify(TGrowthNotices& notices);
    // The fields visited (the empty rest after a final line break counted);
    // a drop's paste names those it wrote (TGridClipboard::FWritten).
    int Count() const { return FCount; }

private:
    TGridClipboard& FClip;
    TExStringGrid& FGrid;
    const grid::TNavigation* FNav;
    const int FCol, FRow;
    int& FLines;
    int& FFields;
    const std::string& FText;
    const bool FGrouped;
    std::optional<TGrownColumns> FGrownCols;  // the columns the paste grew the grid by
    std::vector<unsigned> FGrown;
    // The field's block column and the line's row; the cell written last.
    int FC, FR = 0, FCount = 0, FLastCol, FLastRow;
    // The block's extent: the most fields written on one line, and its
    // lines (the empty rest after a final line break is none).
    int FBlockCols = 0, FBlockRows = 0;
    bool FStored = false;
    // An inserting paste follows the rows it inserts, a replacing one the
    // rows it was aimed at (see each).
    std::optional<TPasteRows> FRows;
    std::optional<TPasteTargets> FTargets;
    std::size_t FLine = 0;
    std::optional<TPasteColumns> FColumns;
    unsigned FLineName = 0;  // the name of the line's row (0: taken by place)
    std::size_t FPos = 0;    // where the next line starts in the text
    // The merges a field went to, by their base's row name and real column.
    std::unordered_set<std::uint64_t> FMergesWritten;

    int RowLimit() const { return FClip.PasteRowLimit(); }
    void PlanRows();
    bool PasteLine();
    void AimLine(std::size_t start, bool written);
    void StoreFields(const std::string& lineText, bool endOfText);
    void StoreField(std::string value);
    void WriteWhereAimed(std::string& value);
    void WriteOutOfView(int col, int at, std::string& value, bool editableAsked);
    void StopIfColumnOutOfView();
    bool Aimed(int& col, int& at);
    int RowNow();
    void Write(int col, int at, std::string& value);
    void KeepPastedText(const std::string& value);
    // cell: where the field went (none for a field taken without a write);
    // was: what that cell held before.
    void NoteWritten(grid::TNamedCell cell = {0, -1}, std::string was = {});
    grid::TNamedCell Named(int col, int at);
    std::string HeldBefore(grid::TNamedCell cell, int at);
    bool MergeTaken(int col, int at);
    void NoteMergeWritten(int col, int at);
    void AfterLine(bool follows);
};

TGridClipboard::TTextPaste::TTextPaste(TGridClipboard& clip, const grid::TNavigation* nav, int aCol, int aRow,
                                       int& lines, int& fields, const std::string& text, bool insert,
                                       bool grouped)
    : FClip(clip), FGrid(clip.FGrid), FNav(nav), FCol(aCol), FRow(aRow), FLines(lines), FFields(fields),
      FText(text), FGrouped(grouped), FC(aCol), FLastCol(aCol), FLastRow(aRow)
{
    FLines = 0;
    FFields = 0;
    FR = FClip.LineRowFrom(aRow, RowLimit());
    if (insert) FR = FClip.InsertRowPastData(FR, RowLimit());
    if (insert) FRows.emplace(FGrid, *FClip.FGrowth);
    else PlanRows();
    // The block's last column, where a handler may move the columns.
    const int64_t last = CellHandlersMayReshape(FGrid) ? aCol + MeasurePaste(text).Fields - 1 : aCol;
    FColumns.emplace(FGrid, aCol, static_cast<int>(std::min<int64_t>(last, std::numeric_limits<int>::max())));
}

// A tile goes to the rows the fill named; any other replacing paste to the
// rows below the start that its lines take, the grid grown first.
void TGridClipboard::TTextPaste::PlanRows()
{
    if (FClip.FTileRowNames && !FClip.FTileRowNames->empty()) {
        FTargets.emplace(FGrid, *FClip.FTileRowNames, FR);
    } else {
        std::vector<int> planned = FClip.LineRows(FR, FText, FGrown);
        FTargets.emplace(FGrid, std::move(planned), RowLimit());
    }
}

// Pastes the line starting at FPos; false after the last one.
bool TGridClipboard::TTextPaste::PasteLine()
{
    const std::size_t start = FPos;
    std::size_t e = FText.find('\r', FPos);
    const bool hasBreak = e != std::string::npos;
    if (!hasBreak) e = FText.size();
    const std::string lineText = FText.substr(FPos, e - FPos);
    FPos = hasBreak ? e + 1 : FText.size();
    if (hasBreak && FPos < FText.size() && FText[FPos] == '\n') ++FPos;
    const bool follows = FPos < FText.size();
    ++FLines;
    if (!lineText.empty() || hasBreak) ++FBlockRows;
    AimLine(start, !lineText.empty() || hasBreak);
    StoreFields(lineText, !follows && !hasBreak);
    ++FCount;
    FC = FCol;
    AfterLine(follows);
    // After a final line break the empty rest is visited once more.
    return hasBreak;
}

// The line's row, told to the import handler before its fields are written.
void TGridClipboard::TTextPaste::AimLine(std::size_t start, bool written)
{
    if (FTargets) FR = FTargets->Row(FLine) >= 0 ? FTargets->Row(FLine) : FTargets->Planned(FLine);
    FGrid.ImportNotification(FClip.FFullPaste ? TGridImportState::isImportNewRow : TGridImportState::isImportSelRow,
                             FR);
    // Taken by place: the line's row stops being it once the notice's
    // handler reshaped the grid.
    FClip.CheckPlaces();
    if (FRows) {
        FR = FRows->LineRow(FR, written, FText, start);
        FLineName = FRows->LineName();
    }
}

// The line's fields, TAB by TAB; the empty rest at the end of a text
// without a final line break is no field.
void TGridClipboard::TTextPaste::StoreFields(const std::string& lineText, bool endOfText)
{
    FFields = 1;
    std::size_t f = 0;
    for (std::size_t tab = FieldEnd(lineText, 0); tab != std::string::npos; tab = FieldEnd(lineText, f)) {
        ++FFields;
        StoreField(lineText.substr(f, tab - f));
        ++FCount;
        ++FC;
        f = tab + 1;
    }
    const std::string rest = lineText.substr(f);
    if (!(rest.empty() && endOfText)) {
        StoreField(rest);
        ++FC;
    }
}

void TGridClipboard::TTextPaste::StoreField(std::string value)
{
    if (value.find('\n') != std::string::npos || QuotedField(value)) value = UnquoteField(value);
    // A series goes on from the block's values also where a handler
    // removed the row one was aimed at.
    KeepPastedText(value);
    FBlockCols = std::max(FBlockCols, FC - FCol + 1);
    FClip.StopIfGone();
    const int toGrow = FColumns->ToGrow(FC, FClip.PasteColLimit());
    if (!FColumns->Named(FC) && toGrow > 0 && FNav->AllowClipboardColGrow() && !FClip.FTiling) {
        const int before = FGrid.ColCount(), first = FGrid.AllColCount() - FGrid.FixedRightCols();
        if (!FGrownCols) FGrownCols.emplace(FGrid);
        StepHeld(FClip.FShape, FGrid, 0, [&] {
            FGrid.AddDataCols(toGrow);
            return TOwnStep{0, toGrow};
        });
        FGrownCols->Grew(first, FGrid.ColCount() - before);
        FColumns->NameGrown(first, FGrid.ColCount() - before);
    }
    if (FRows && !FRows->LineHasRow()) return;
    if (FTargets) FLineName = FTargets->Name(FLine);
    WriteWhereAimed(value);
}

void TGridClipboard::TTextPaste::WriteWhereAimed(std::string& value)
{
    constexpr int hidden = gridbase::TBaseGrid::kUndoRowHidden;
    int col = FColumns->Shown(FC), at = RowNow();
    if (col < 0) return StopIfColumnOutOfView();
    if (col >= FGrid.ColCount()) return;
    if (at == hidden) return WriteOutOfView(col, at, value, false);
    if (at < 0 || at >= RowLimit() || !FClip.Editable(col, at)) return;
    // The can-edit handler may have moved the cell: the before-paste one
    // is told where it stands now, the value goes where it stands after
    // that one ran.
    if (!Aimed(col, at)) return StopIfColumnOutOfView();
    if (at == hidden) return WriteOutOfView(col, at, value, true);
    // An empty field onto a covered cell leaves its merge's base alone: a
    // copy gives a merge's text once, at its base, and its other cells
    // empty.  The field is taken as it is meant.
    int baseCol = 0, baseRow = 0;
    if (value.empty() && !FGrid.ResolveBaseCell(FGrid.DisplayToRealCol(col), at, baseCol, baseRow))
        return NoteWritten();
    if (MergeTaken(col, at)) return;
    if (!FClip.Fires(col, at, value)) return;
    if (Aimed(col, at)) Write(col, at, value);
    else StopIfColumnOutOfView();
}

// A merge takes the first field of the paste that reaches it (its base's,
// when the block covers the base): a later field aimed at any of its cells
// is not written, and a drop's source keeps it.
bool TGridClipboard::TTextPaste::MergeTaken(int col, int at)
{
    if (at < 0) return false;
    const int rc = FGrid.DisplayToRealCol(col);
    if (rc < 0 || !FGrid.IsMergedCell(rc, at)) return false;
    int baseCol = rc, baseRow = at;
    FGrid.ResolveBaseCell(rc, at, baseCol, baseRow);
    const std::uint64_t base = (std::uint64_t{static_cast<gridbase::TBaseGrid&>(FGrid).UndoRowName(baseRow)} << 32) |
                               static_cast<std::uint32_t>(baseCol);
    return FMergesWritten.count(base) > 0;
}

void TGridClipboard::TTextPaste::NoteMergeWritten(int col, int at)
{
    if (at < 0) return;
    const int rc = FGrid.DisplayToRealCol(col);
    if (rc < 0 || !FGrid.IsMergedCell(rc, at)) return;
    int baseCol = rc, baseRow = at;
    FGrid.ResolveBaseCell(rc, at, baseCol, baseRow);
    FMergesWritten.insert((std::uint64_t{static_cast<gridbase::TBaseGrid&>(FGrid).UndoRowName(baseRow)} << 32) |
                          static_cast<std::uint32_t>(baseCol));
}

// A value whose row a handler took out of view waits in that row, unless
// a handler would have been asked about it.
void TGridClipboard::TTextPaste::WriteOutOfView(int col, int at, std::string& value, bool editableAsked)
{
    FClip.StopIfOutOfViewAsks(value, !editableAsked, true);
    Write(col, at, value);
}

// A value whose column a handler hid has no cell to ask about: the paste
// stops rather than drop it.
void TGridClipboard::TTextPaste::StopIfColumnOutOfView()
{
    if (FColumns->OutOfView(FC)) throw grid::ZEziDoroZezuz("The grid changed while it was pasted");
}

// Where the field's cell stands now; false when it is gone.
bool TGridClipboard::TTextPaste::Aimed(int& col, int& at)
{
    at = FRows ? FRows->Written(FR, FLineName) : RowNow();
    col = FColumns->Shown(FC);
    return at != -1 && col >= 0;
}

int TGridClipboard::TTextPaste::RowNow()
{
    if (FTargets) return FTargets->Row(FLine);
    return FLineName ? static_cast<gridbase::TBaseGrid&>(FGrid).UndoRowOf(FLineName) : FR;
}

// A value whose row a handler took out of view waits in that row (not in
// a fixed column): it has no shown row to ask a handler about.
void TGridClipboard::TTextPaste::Write(int col, int at, std::string& value)
{
    FClip.CheckPlaces();
    if (MergeTaken(col, at)) return;
    // The cell is named, and what it holds kept, before its change handler
    // may move it.
    const grid::TNamedCell cell = FClip.FWritten ? Named(col, at) : grid::TNamedCell{0, -1};
    std::string was = FClip.FWritten ? HeldBefore(cell, at) : std::string();
    NoteMergeWritten(col, at);
    if (at == gridbase::TBaseGrid::kUndoRowHidden) {
        FGrid.PasteHiddenCellText(col, FLineName, value);
    } else {
        FGrid.PasteCellText(col, at, value);
        FLastRow = std::max(FLastRow, at);
    }
    FClip.StopIfGone();  // a change handler freed the grid
    NoteWritten(cell, std::move(was));
    FStored = true;
    FLastCol = std::max(FLastCol, col);
    KeepPastedText(value);
}

// A drop's paste names the field it wrote (or took), by the text's line,
// and the cell it went to.
void TGridClipboard::TTextPaste::NoteWritten(grid::TNamedCell cell, std::string was)
{
    if (FClip.FWritten) FClip.FWritten->Add(FLine, FC - FCol, cell, std::move(was));
}

// The cell at display column col of row at (kUndoRowHidden: the line's
// hidden row), by its row's name and its real column; a merged cell by its
// merge's base, which takes the text.
grid::TNamedCell TGridClipboard::TTextPaste::Named(int col, int at)
{
    gridbase::TBaseGrid& base = FGrid;
    const int rc = FGrid.DisplayToRealCol(col);
    if (at == gridbase::TBaseGrid::kUndoRowHidden) return {FLineName, rc};
    int baseCol = rc, baseRow = at;
    if (rc >= 0) FGrid.ResolveBaseCell(rc, at, baseCol, baseRow);
    return {base.UndoRowName(baseRow), baseCol};
}

// What the named cell of a shown row holds before the paste writes it, as
// the paste would write it back: a check box's state as its check text.
std::string TGridClipboard::TTextPaste::HeldBefore(grid::TNamedCell cell, int at)
{
    if (at < 0 || cell.RealCol < 0) return {};
    const int row = static_cast<gridbase::TBaseGrid&>(FGrid).UndoRowOf(cell.Row);
    if (row < 0) return {};
    if (FGrid.HasCheckBox(cell.RealCol, row))
        if (const grid::TCellGraphic* box = FGrid.GetCellGraphic(cell.RealCol, row))
            return box->CellBoolean() ? FGrid.CheckTrue() : FGrid.CheckFalse();
    return FGrid.StoredCellText(cell.RealCol, row);
}

// The first two lines' first two fields, for a fill that follows.
void TGridClipboard::TTextPaste::KeepPastedText(const std::string& value)
{
    if (!FClip.FTiling && FLine < 2 && FC - FCol < 2) FClip.FPastedTexts[FLine][FC - FCol] = value;
}

// The next line's row: below this one, past grouping rows, on a row the
// grid grows by where none is left.
void TGridClipboard::TTextPaste::AfterLine(bool follows)
{
    if (follows) ++FLine;
    if (!follows || !FRows) return;
    const int written = FR;
    FR = FClip.LineRowFrom(FR + 1, RowLimit());
    if (FGrouped) FR = FClip.InsertRowPastData(FR, RowLimit());
    else if (FR == RowLimit() && FNav->AllowClipboardRowGrow() && !FRows->RowsAhead())
        FR = FClip.GrownLineRow(written, RowLimit(), FText, FPos, FGrown);
    FClip.StopIfGone();
}

void TGridClipboard::TTextPaste::GiveGrowthBackUnlessStored()
{
    if (!FStored && FRows) FGrown.insert(FGrown.end(), FRows->Inserted().begin(), FRows->Inserted().end());
    // A handler's own columns stay: only those the paste grew go.
    if (!FStored) FClip.GiveGrowthBack(FGrown, FGrownCols && FGrownCols->Count() > 0 ? &*FGrownCols : nullptr);
}

void TGridClipboard::TTextPaste::Notify(TGrowthNotices& notices)
{
    const gui::TRect pasted{FCol, FRow, FLastCol, FLastRow};
    FClip.FPasted = FStored ? pasted : gui::TRect{0, 0, -1, -1};
    FClip.FBlock = {FBlockCols, FBlockRows};
    // A handler of the closing notices that raises takes the paste back as
    // one of its cells' handlers does.
    FGrid.PastedCellsChanged(FGrid.ClipTopLeft(), pasted, FGrid.ClipLastOp());
    FClip.StopIfGone();
    notices.Changed(gui::TRect{FGrid.DisplayToRealCol(FCol), FRow, FGrid.DisplayToRealCol(FLastCol), FLastRow});
}

void MeasurePastedText(const std::string& text, gui::TPoint& size)
{
    const TPasteExtent e = MeasurePaste(QuotedBreaksAsLF(text));
    const int64_t most = std::numeric_limits<int>::max();
    size = {e.Written > 0 ? static_cast<int>(std::min(e.Fields, most)) : 0,
            static_cast<int>(std::min(e.Written, most)) - 1};
}

int TGridClipboard::PasteTextAtCell(int aCol, int aRow, int& lines, int& fields, const std::string& pastedText)
{
    return QuietWhenGone([&] { return PasteTextRun(aCol, aRow, lines, fields, pastedText); });
}

int TGridClipboard::PasteTextRun(int aCol, int aRow, int& lines, int& fields, const std::string& pastedText)
{
    const grid::TNavigation* nav = FGrid.Navigation();
    if (aCol < 0 || aRow < 0 || !FGrid.CloseOpenEditors()) return 0;
    if (!FGrid.Options().Contains(gui::TGridOption::goEditing) && !nav->AllowClipboardAlways() &&
        !FGrid.MouseActions()->RangeSelectAndEdit())
        return 0;
    const std::string text = QuotedBreaksAsLF(pastedText);
    const bool insert =
        !FTiling && !FDropInserted && nav->ClipboardPasteAction() == grid::TClipboardPasteAction::paInsert;
    if (insert) aRow = InsertRowPlace(aRow);
    CheckPasteGrowth(FGrid, aCol, aRow, MeasurePaste(text), PasteRowLimit(), insert);
    // Lines passing over a grouped grid's header and summary rows land
    // further down than their count: the take-back keeps every row below.
    const bool grouped = GroupedGrid();
    TPasteTakeBack takeBack(FGrid, FTakeBackHeld, aRow, MeasurePaste(text).Lines, insert || grouped);
    gridbase::ZAdiZaviDuraRavi* undo = FGrid.UndoRedo();
    TGridUpdate update(FGrid);
    auto sequenceEnds = grid::UndoSequence(undo);
    const TPasteShapeHold shape(FShape, FGrid);
    TGrowthNotices growth(FGrid, FShape, FGrowth);
    const rtl::TRestoreOnExit<TGrowthNotices*> growing(FGrowth, &growth);
    TTextPaste paste(*this, nav, aCol, aRow, lines, fields, text, insert, grouped);
    paste.Run();
    paste.GiveGrowthBackUnlessStored();
    sequenceEnds.Run();
    growth.Tell();
    StopIfGone();
    paste.Notify(growth);
    takeBack.Keep();
    return paste.Count();
}

// The private cell format at (aCol, aRow).  The whole block is read once
// before the grid grows, gets rows inserted or takes a cell: a damaged
// block raises with the grid as it was.  The hooks around a block paste
// run only for a sound block.
int TGridClipboard::PasteCellStream(int aCol, int aRow, int& lines, int& fields, std::string_view block,
                                    const gui::TRect* clip)
{
    const grid::TNavigation* nav = FGrid.Navigation();
    // A block goes to a cell of the grid (the growth it asks is then bounded).
    if (aCol < 0 || aRow < 0 || aCol >= FGrid.ColCount() || aRow >= FGrid.RowCount()) return 0;
    TReadOnlyStream stream(block);
    rtl::TComponent owner(nullptr);
    auto* head = new TGridPropIO(&owner);
    ReadBinStreamHeader(stream, head);
    // A block holds at most the cells a stream can address; larger counts
    // come from damaged data and would grow the grid by billions of cells.
    if (head->ColCount < 0 || head->RowCount < 0 || head->ColCount > kMaxCellStreamCoord + 1 ||
        head->RowCount > kMaxCellStreamCoord + 1)
        throw grid::ZEziDoroZezuz("Invalid cell stream: a block of " + std::to_string(head->ColCount) + " x " +
                                  std::to_string(head->RowCount) + " cells");
    stream.SetPosition(0);
    RefuseCellBlockWhileGrouped();
    // A whole grid's stream replaces the table: it is never tiled.
    if (clip && head->FullGrid) return 0;
    FBlock = {head->ColCount, head->RowCount};
    const bool insert = !FTiling && nav->ClipboardPasteAction() == grid::TClipboardPasteAction::paInsert;
    if (insert) aRow = InsertRowPlace(aRow);
    // The block grows the grid no further than the same text would.
    if (!FTiling)
        CheckPasteGrowth(FGrid, aCol, aRow, TPasteExtent{head->RowCount, head->RowCount, head->ColCount},
                         PasteRowLimit(), insert);
    bool begun = false;
    // Taken back from where the sound block begins to change the grid.
    std::optional<TPasteTakeBack> takeBack;
    auto growAndInsert = [&] {
        takeBack.emplace(FGrid, FTakeBackHeld, aRow, head->RowCount, insert);
        FGrid.BeforePaste();
        begun = true;
        // The block goes to its cells by place: the hook reshapes nothing.
        CheckShape();
        if (FTiling) CheckTileRows(aRow);
        if (FTiling || (!nav->AllowClipboardRowGrow() && !nav->AllowClipboardColGrow() && !insert)) return;
        if (nav->AllowClipboardColGrow())
            StepHeld(FShape, FGrid, 0, [&] {
                const int cols = std::max(0, aCol + head->ColCount - PasteColLimit());
                FGrid.AddDataCols(cols);
                return TOwnStep{0, cols};
            });
        // Inserted rows make room for the block: an inserting paste grows none.
        if (nav->AllowClipboardRowGrow() && !insert)
            Grow(aRow, [&] { return AddedDataRows(FGrid, std::max(0, aRow + head->RowCount - PasteRowLimit())); });
        fields = head->ColCount;
        lines = head->RowCount;
        if (insert)
            Grow(aRow, [&] {
                FGrid.InsertRows(aRow, head->RowCount, true);
                return TOwnStep{head->RowCount, 0, aRow};
            });
    };
    TGridUpdate update(FGrid);
    const TPasteShapeHold shape(FShape, FGrid);
    TGrowthNotices growth(FGrid, FShape, FGrowth);
    const rtl::TRestoreOnExit<TGrowthNotices*> growing(FGrowth, &growth);
    try {
        LoadAtPointFromBinStream(FGrid, gui::TPoint{aCol, aRow}, stream, growAndInsert, clip);
        StopIfGone();
        growth.Tell();
        StopIfGone();
        takeBack->Keep();
    } catch (...) {
        takeBack.reset();
        if (begun && GridAlive()) FGrid.AfterPaste();
        throw;
    }
    takeBack.reset();
    gui::TRect pasted{aCol, aRow, aCol + head->ColCount - 1, aRow + head->RowCount - 1};
    if (clip) pasted = {aCol, aRow, std::min(pasted.Right, clip->Right), std::min(pasted.Bottom, clip->Bottom)};
    const bool same = head->ID == static_cast<int32_t>(FGrid.Handle());
    FGrid.PastedCellsChanged(same ? FGrid.ClipTopLeft() : gui::TPoint{-1, -1}, pasted, FGrid.ClipLastOp());
    StopIfGone();
    FGrid.AfterPaste();
    StopIfGone();
    // The change handler hears of the block as of a text paste.
    growth.Changed(gui::TRect{FGrid.DisplayToRealCol(aCol), aRow,
                              FGrid.DisplayToRealCol(std::min(pasted.Right, FGrid.ColCount() - 1)), pasted.Bottom});
    return head->ColCount * head->RowCount;
}

// The block's cells go to their rows one to one and its merged blocks span
// them: passed over a grouped grid's header and summary rows, a block would
// be torn apart; written into them, it renames a group or is lost at UnGroup.
void TGridClipboard::RefuseCellBlockWhileGrouped() const
{
    if (GroupedGrid())
        throw grid::ZEziDoroZezuz("Paste refused: the grid's cell format does not paste into a grouped grid; "
                                  "paste it as text or ungroup the grid first");
}

int TGridClipboard::PasteClipboardAtCell(int aCol, int aRow, int& lines, int& fields)
{
    lines = 0;
    fields = 0;
    if (!FGrid.CloseOpenEditors()) return 0;
    return QuietWhenGone([&] { return PasteClipboardInto(aCol, aRow, lines, fields, nullptr); });
}

// The clipboard pasted at a cell; with clip, only what falls inside it (a
// tile of the smart fill).
int TGridClipboard::PasteClipboardInto(int aCol, int aRow, int& lines, int& fields, const gui::TRect* clip)
{
    FPasted = gui::TRect{0, 0, -1, -1};  // set again by a text paste
    FBlock = {0, 0};
    if (!FTiling)
        for (auto& line : FPastedTexts)
            for (auto& text : line) text.reset();
    gui::TClipboard* clipboard = gui::Clipboard();
    const grid::TNavigation* nav = FGrid.Navigation();
    const gui::TClipboardFormat cells = grid::GridCellClipboardFormat();
    lines = 0;
    fields = 0;
    if (FGrid.AllowFormattedClipboard() && clipboard->HasFormat(cells)) {
        const std::shared_ptr<const std::string> block = clipboard->GetSharedData(cells);
        return PasteCellStream(aCol, aRow, lines, fields, *block, clip);
    }
    const gui::TClipboardFormat rtf = gui::RegisterClipboardFormat("Rich Text Format");
    if (nav->AllowRTFClipboard() && clipboard->HasFormat(rtf)) {
        const std::vector<uint8_t> block = clipboard->GetData(rtf);
        std::string t;
        for (uint8_t b : block) {
            if (b == 0) break;
            t += static_cast<char>(b);
        }
        // The cell is found again where the can-edit handler may have moved it.
        TCellTargets cell(FGrid, gui::TRect{aCol, aRow, aCol, aRow}, "while it was pasted");
        if (!GroupingRow(aRow) && FGrid.IsEditable(FGrid.DisplayToRealCol(aCol), aRow) && cell.Col(aCol) >= 0 &&
            cell.Row(aRow) >= 0)
            FGrid.PasteCellText(cell.Col(aCol), cell.Row(aRow), t);
        lines = 1;
        fields = 1;
        FBlock = {1, 1};
        return 0;
    }
    if (clipboard->HasFormat(gui::CF_TEXT)) {
        std::string t = WithCRLFLineEnds(clipboard->AsText());
        if (clip) t = ClippedBlock(t, clip->Right - aCol + 1, clip->Bottom - aRow + 1);
        if (!t.empty()) return PasteTextAtCell(aCol, aRow, lines, fields, t);
    }
    return 0;
}

int64_t TGridClipboard::ClipboardBlockLines() const
{
    gui::TClipboard* clipboard = gui::Clipboard();
    // A cell block may stand for a whole grid: its rows are not counted here.
    if (FGrid.AllowFormattedClipboard() && clipboard->HasFormat(grid::GridCellClipboardFormat())) return -1;
    if (FGrid.Navigation()->AllowRTFClipboard() && clipboard->HasFormat(gui::RegisterClipboardFormat("Rich Text Format")))
        return 1;
    return clipboard->HasFormat(gui::CF_TEXT) ? MeasurePaste(WithCRLFLineEnds(clipboard->AsText())).Lines : 1;
}

void TGridClipboard::PasteFromClipboard()
{
    if (!FGrid.CloseOpenEditors()) return;
    FGrid.ImportNotification(TGridImportState::isImportStart, -1);
    if (!GridAlive()) return;
    FFullPaste = true;
    EndPasteAfter([&] {
        int lines = 0, fields = 0;
        PasteClipboardAtCell(FGrid.SaveStartCol(), FGrid.SaveStartRow(), lines, fields);
    });
}


} // namespace gridio
