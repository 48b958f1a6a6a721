// GridClipboard: pasting cells and the smart fill of a larger selection.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <deque>
#include <limits>
#include <memory>
#include <optional>
#include <vector>
#include <cstdint>

#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridColumnStates.h"
#include "gridio/GridFiles.h"
#include "platform/gui/Clipbrd.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"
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

// The whole text (spaces around it aside) is an integer: "A1" or "12 kg"
// is no number of a series.
bool WholeNumber(const std::string& t, int64_t& v)
{
    const std::string n = rtl::Trim(t);
    if (n.empty()) return false;
    // A plus sign is followed by a digit ("+-5" is no number).
    if (n[0] == '+' && (n.size() < 2 || n[1] < '0' || n[1] > '9')) return false;
    const char* first = n.data() + (n[0] == '+' ? 1 : 0);
    const auto res = std::from_chars(first, n.data() + n.size(), v);
    return res.ec == std::errc() && res.ptr == n.data() + n.size();
}

// The width of a zero-padded series ("001", "002"; "-01", "-02"): the
// digits of both copied numbers, after any sign, written with leading
// zeros to one width; 0 when they are not.
std::size_t ZeroPaddedWidth(const std::string& t1, const std::string& t2)
{
    auto digits = [](std::string t) {
        t = rtl::Trim(t);
        if (!t.empty() && (t[0] == '-' || t[0] == '+')) t.erase(0, 1);
        return t;
    };
    const std::string a = digits(t1), b = digits(t2);
    const bool padded = a.size() > 1 && a[0] == '0' && b.size() > 1 && b[0] == '0';
    return padded && a.size() == b.size() ? a.size() : 0;
}

// An integer of a series, its digits zero-padded to width (after the sign).
std::string PaddedInteger(int64_t v, std::size_t width)
{
    std::string out = std::to_string(v);
    const std::size_t sign = v < 0 ? 1 : 0;
    if (out.size() - sign < width) out.insert(sign, width - (out.size() - sign), '0');
    return out;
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
// CR, an LF after it skipped), those not empty, and the most fields of one.
struct TPasteExtent {
    int64_t Lines = 0, Filled = 0, Fields = 0;
};

TPasteExtent MeasurePaste(const std::string& text)
{
    TPasteExtent e;
    for (std::size_t start = 0; start <= text.size();) {
        std::size_t end = text.find('\r', start);
        if (end == std::string::npos) end = text.size();
        const std::string_view line(text.data() + start, end - start);
        int64_t fields = 1;
        for (size_t t = FieldEnd(line, 0); t != std::string::npos; t = FieldEnd(line, t + 1)) ++fields;
        ++e.Lines;
        e.Filled += !line.empty();
        // An empty last field at the very end of the text (a copied row's
        // final TAB) is not pasted, so it takes no column.
        if (end == text.size() && end > 0 && text[end - 1] == '\t') --fields;
        e.Fields = std::max(e.Fields, fields);
        start = end + 1;
        if (start < text.size() && text[start] == '\n') ++start;
    }
    return e;
}

// How many lines from the one starting at pos on are not empty, up to the
// first empty one (an empty line inserts no row: the old row stays there).
int FilledLinesFrom(const std::string& text, std::size_t pos)
{
    int n = 0;
    while (pos < text.size()) {
        const std::size_t end = text.find('\r', pos);
        if (end == pos) break;
        ++n;
        if (end == std::string::npos) break;
        pos = end + 1;
        if (pos < text.size() && text[pos] == '\n') ++pos;
    }
    return n;
}

// The rows an inserting paste adds: those of a run of non-empty lines at
// once, as the run's first line begins (a row per line made a long paste
// quadratic).  A handler the paste calls may insert or remove rows: the
// row being written moves with a change at or above it, and the next
// line's row with one at or above its place (the handler's rows then
// follow the pasted lines, as below a row inserted for that line).  A row
// the handler's hide or filter took out of view still takes its line: the
// row is there, and nothing pasted is lost.
// Usage: r = rows.LineRow(r, ...) as a line begins, r = rows.Follow(r)
// after a handler ran.
class TPasteRows : private grid::TGridStructureWatch {
public:
    explicit TPasteRows(TExStringGrid& g)
        : FGrid(g), FAllAtOnce(!CellHandlersMayReshape(g) && g.GroupColumn() <= 0)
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
    // from it on inserted first when none is left for it.
    int LineRow(int r, bool empty, const std::string& text, std::size_t lineStart, int rowLimit)
    {
        r = Follow(r, true);
        if (!empty && FAhead == 0) InsertLines(r, text, lineStart, rowLimit);
        if (!empty) --FAhead;
        r = Follow(r, true);
        FLineHasRow = true;
        if (!empty && !FAheadNames.empty()) return NamedLineRow(r);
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
    // Every line's row at once, each before the old row its line finds
    // (an empty line keeps that row at its place): a run per line made a
    // paste with empty lines between its lines quadratic.  Others' changes
    // anywhere below then wait for the line they reach.  Only the run of
    // lines up to the first empty one goes in where a before-paste handler
    // may reshape the grid between the lines (it finds the rows of the
    // lines after the run not yet there), where the empty lines pass the
    // rows above the footers, and on a grouped grid (each row joins its
    // group on its own).
    void InsertLines(int r, const std::string& text, const std::size_t from, int rowLimit)
    {
        std::vector<int> at;
        std::size_t pos = from;
        int kept = 0;
        while (pos < text.size()) {
            const std::size_t end = text.find('\r', pos);
            if (end == pos) ++kept;
            else at.push_back(r + kept);
            if (end == std::string::npos) break;
            pos = end + 1;
            if (pos < text.size() && text[pos] == '\n') ++pos;
        }
        FOwnRow = r;
        FWhole = FAllAtOnce && r + kept <= rowLimit;
        if (!FWhole) {
            at.resize(static_cast<std::size_t>(FilledLinesFrom(text, from)));
            FGrid.InsertRows(r, static_cast<int>(at.size()), true);
        } else {
            FGrid.InsertRowsBefore(at);
        }
        FOwnRow = -1;
        FAhead = static_cast<int>(at.size());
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
// Usage: TPasteColumns cols(g, aCol); cols.Shown(c) as field column c goes.
class TPasteColumns {
public:
    TPasteColumns(TExStringGrid& g, int aCol) : FGrid(g), FFirst(aCol), FTracked(CellHandlersMayReshape(g))
    {
        if (FTracked) Name(g.ColCount() - 1);
    }
    // Whether field column c was named (a column of the grid as the paste
    // began, or grown for it since).
    bool Named(int c) const { return FTracked && c - FFirst < static_cast<int>(FFull.size()); }
    // The shown column field column c goes to now; -1 for none.
    int Shown(int c)
    {
        if (!FTracked) return c;
        Name(c);
        return ShownColumnOfFull(FGrid, FFull[static_cast<std::size_t>(c - FFirst)]);
    }

private:
    // Shown columns up to c not named yet are named as they stand.
    void Name(int c)
    {
        for (int at = FFirst + static_cast<int>(FFull.size()); at <= c; ++at) FFull.push_back(FullColumnOf(FGrid, at));
    }
    TExStringGrid& FGrid;
    const int FFirst;
    const bool FTracked;
    std::vector<int> FFull;  // by field column from FFirst: its place among all columns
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
void CheckPasteGrowth(const grid::TExStringGrid& g, int aCol, int aRow, const std::string& text, int rowLimit,
                      bool insert)
{
    const grid::TNavigation* nav = g.Navigation();
    if (!nav->AllowClipboardColGrow() && !nav->AllowClipboardRowGrow() && !insert) return;
    const TPasteExtent e = MeasurePaste(text);
    const int64_t cols = nav->AllowClipboardColGrow() ? std::max<int64_t>(g.ColCount(), aCol + e.Fields) : g.ColCount();
    int64_t rows = g.RowCount() + (insert ? e.Filled : 0);
    if (nav->AllowClipboardRowGrow()) rows += std::max<int64_t>(0, aRow + e.Lines - rowLimit);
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

// A paste a handler stops half-way is taken back as a stopped load is: the
// grid as it was before the paste began to change it.  Only the outermost
// paste of a clipboard object takes the grid's copy, of the rows it may
// change: lines rows from aRow, or every row from aRow for a paste that
// inserts rows or reaches the footer rows (a grown row count moves them).
class TPasteTakeBack {
public:
    TPasteTakeBack(TExStringGrid& g, bool& held, int aRow, int64_t lines, bool insert)
    {
        if (held) return;
        const int64_t last = aRow + std::max<int64_t>(lines, 1) - 1;
        const bool toEnd = insert || last >= g.RowCount() - std::max(1, g.FixedFooters());
        FTakeBack.emplace(g, TRowBand{aRow, toEnd ? -1 : static_cast<int>(last)});
        FHeld.emplace(held, true);
    }
    void Keep()
    {
        if (FTakeBack) FTakeBack->Keep();
    }

private:
    std::optional<TLoadTakeBack> FTakeBack;
    std::optional<rtl::TRestoreOnExit<bool>> FHeld;
};

bool DateLike(const std::string& t)
{
    return gridbase::HasTwoDateSeparators(t) || t.find(rtl::FormatSettings().TimeSeparator) != std::string::npos;
}

// A series of dates, times or date-times continuing two pasted values.
// Dates alone step by their calendar difference (years, months or days,
// each signed); a value with a time of day steps by the real difference.
// Values are written as the first one is: date, time or both, the time
// with seconds when it was written with them.
class TDateSeries {
public:
    TDateSeries(const std::string& t1, const std::string& t2, double d1, double d2) : FFirst(d1), FStep(d2 - d1)
    {
        const rtl::TFormatSettings& fs = rtl::FormatSettings();
        const bool hasDate = t1.find(fs.DateSeparator) != std::string::npos;
        const bool hasTime = t1.find(fs.TimeSeparator) != std::string::npos ||
                             t2.find(fs.TimeSeparator) != std::string::npos;
        FClock = !hasDate;
        FCalendar = hasDate && !hasTime;
        const std::string time =
            std::count(t1.begin(), t1.end(), fs.TimeSeparator) >= 2 ? fs.LongTimeFormat : fs.ShortTimeFormat;
        FFormat = !hasDate ? time : hasTime ? fs.ShortDateFormat + " " + time : fs.ShortDateFormat;
        if (FCalendar) {
            int y1, m1, dd1, y2, m2, dd2;
            rtl::DecodeDate(d1, y1, m1, dd1);
            rtl::DecodeDate(d2, y2, m2, dd2);
            FYears = y2 - y1;
            FMonths = m2 - m1;
            FDays = dd2 - dd1;
        }
    }
    // The value k steps after the first, from the value before it; false
    // when the series cannot go on (no such date, or past the calendar).
    bool Next(int k, double& v) const
    {
        try {
            v = FCalendar ? gridbase::AddDateStep(FYears, FMonths, FDays, v, FStep)
                          : RoundedToMs(FFirst + (k - FFirstStep) * FStep);
        } catch (const rtl::Exception&) {
            return false;
        }
        if (FClock) v -= std::floor(v);  // times of day go round the clock
        return std::isfinite(v) && v >= kFirstDay && v < kPastLastDay;
    }
    std::string Text(double v) const { return rtl::FormatDateTime(FFormat, v); }
    // The series goes on from value v at step k (a copied value).
    void Anchor(double v, int k)
    {
        FFirst = v;
        FFirstStep = k;
    }

private:
    static double RoundedToMs(double v) { return std::round(v * 86400000.0) / 86400000.0; }
    // 0001-01-01 and the day after 9999-12-31 as day counts.
    static constexpr double kFirstDay = -693593.0, kPastLastDay = 2958466.0;
    double FFirst, FStep;
    int FFirstStep = 0;
    bool FClock = false, FCalendar = false;
    int FYears = 0, FMonths = 0, FDays = 0;
    std::string FFormat;
};

} // namespace

bool CellHandlersMayReshape(const TExStringGrid& g)
{
    return g.OnClipboardBeforePasteCell || g.OnClipboardBeforePasteWideCell || g.OnCanEditCell || g.OnIsFixedCell;
}

TCellTargets::TCellTargets(TExStringGrid& g, const gui::TRect& cells) : FGrid(g), FCells(cells)
{
    if (!CellHandlersMayReshape(g)) return;
    gridbase::TBaseGrid& base = g;
    for (int r = cells.Top; r <= cells.Bottom; ++r) FRowNames.push_back(base.UndoRowName(r));
    for (int c = cells.Left; c <= cells.Right; ++c) FFullCols.push_back(FullColumnOf(g, c));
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
    if (c < FCells.Left || c > FCells.Right) return -1;
    return ShownColumnOfFull(FGrid, FFullCols[static_cast<std::size_t>(c - FCells.Left)]);
}

bool TGridClipboard::Editable(int aCol, int aRow)
{
    if (GroupingRow(aRow)) return false;
    return FGrid.Navigation()->AllowClipboardAlways() || FGrid.IsEditable(FGrid.DisplayToRealCol(aCol), aRow);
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
        FGrid.AddDataRows(1);
        grown.push_back(base.UndoRowName(rowLimit));
        return rowLimit;
    }
    // The empty rest after a final line break takes no row.
    const bool endsWithBreak = text.back() == '\r' || text.back() == '\n';
    const int64_t left = MeasurePaste(text.substr(pos)).Lines - (endsWithBreak ? 1 : 0);
    const int n = static_cast<int>(std::max<int64_t>(left, 1));
    FGrid.InsertRowsInGroupAfter(written, n);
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

namespace {
// Raised once a before-paste handler freed the grid: the paste stops, and
// nothing of the grid is touched on the way out.
struct TPasteGridGone {};
} // namespace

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
    return allow;
}

// The footer rows (fixed footers, the floating footer's row) keep their
// calculations: a paste stops above them.
int TGridClipboard::PasteRowLimit() const { return FGrid.RowCount() - FGrid.FooterRowCount(); }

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
// inserted, wherever a handler moved those rows.
void TGridClipboard::GiveGrowthBack(const std::vector<unsigned>& grown, int cols)
{
    gridbase::TBaseGrid& base = FGrid;
    std::vector<int> rows;
    for (unsigned name : grown)
        if (const int at = base.UndoRowOf(name); at >= 0) rows.push_back(at);
    std::sort(rows.begin(), rows.end());
    // Each run of rows at once, from the last.
    for (std::size_t end = rows.size(); end > 0;) {
        std::size_t first = end - 1;
        while (first > 0 && rows[first - 1] == rows[first] - 1) --first;
        FGrid.RemoveRows(rows[first], static_cast<int>(end - first));
        end = first;
    }
    if (FGrid.ColCount() > cols) FGrid.SetColCount(cols);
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
    void Notify();
    // The fields visited (the empty rest after a final line break counted).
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
    int FCols = 0;  // the column count before the paste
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

    int RowLimit() const { return FClip.PasteRowLimit(); }
    void PlanRows();
    bool PasteLine();
    void AimLine(std::size_t start, bool empty);
    void StoreFields(const std::string& lineText, bool endOfText);
    void StoreField(std::string value);
    void WriteWhereAimed(std::string& value);
    bool Aimed(int& col, int& at);
    int RowNow();
    void Write(int col, int at, std::string& value);
    void KeepPastedText(const std::string& value);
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
    FCols = FGrid.ColCount();
    FR = FClip.LineRowFrom(aRow, RowLimit());
    if (insert) FR = FClip.InsertRowPastData(FR, RowLimit());
    if (insert) FRows.emplace(FGrid);
    else PlanRows();
    FColumns.emplace(FGrid, aCol);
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
    AimLine(start, lineText.empty());
    StoreFields(lineText, !follows && !hasBreak);
    ++FCount;
    FC = FCol;
    AfterLine(follows);
    // After a final line break the empty rest is visited once more.
    return hasBreak;
}

// The line's row, told to the import handler before its fields are written.
void TGridClipboard::TTextPaste::AimLine(std::size_t start, bool empty)
{
    if (FTargets) FR = FTargets->Row(FLine) >= 0 ? FTargets->Row(FLine) : FTargets->Planned(FLine);
    FGrid.ImportNotification(FClip.FFullPaste ? TGridImportState::isImportNewRow : TGridImportState::isImportSelRow,
                             FR);
    if (FRows) {
        FR = FRows->LineRow(FR, empty, FText, start, RowLimit());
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
    if (!FColumns->Named(FC) && FC >= FGrid.ColCount() && FNav->AllowClipboardColGrow() && !FClip.FTiling)
        FGrid.SetColCount(FC + 1);
    if (FRows && !FRows->LineHasRow()) return;
    if (FTargets) FLineName = FTargets->Name(FLine);
    WriteWhereAimed(value);
}

void TGridClipboard::TTextPaste::WriteWhereAimed(std::string& value)
{
    int col = FColumns->Shown(FC), at = RowNow();
    if (col < 0 || col >= FGrid.ColCount()) return;
    if (at == gridbase::TBaseGrid::kUndoRowHidden) {
        if (col >= FGrid.FixedCols() || FNav->AllowClipboardAlways()) Write(col, at, value);
        return;
    }
    if (at < 0 || at >= RowLimit() || !FClip.Editable(col, at)) return;
    // The can-edit handler may have moved the cell: the before-paste one
    // is told where it stands now, the value goes where it stands after
    // that one ran.
    if (!Aimed(col, at)) return;
    if (at == gridbase::TBaseGrid::kUndoRowHidden) return Write(col, at, value);
    if (FClip.Fires(col, at, value) && Aimed(col, at)) Write(col, at, value);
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
    if (at == gridbase::TBaseGrid::kUndoRowHidden) {
        FGrid.PasteHiddenCellText(col, FLineName, value);
    } else {
        FGrid.PasteCellText(col, at, value);
        FLastRow = std::max(FLastRow, at);
    }
    FStored = true;
    FLastCol = std::max(FLastCol, col);
    KeepPastedText(value);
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
}

void TGridClipboard::TTextPaste::GiveGrowthBackUnlessStored()
{
    if (!FStored && FRows) FGrown.insert(FGrown.end(), FRows->Inserted().begin(), FRows->Inserted().end());
    if (!FStored) FClip.GiveGrowthBack(FGrown, FCols);
}

void TGridClipboard::TTextPaste::Notify()
{
    const gui::TRect pasted{FCol, FRow, FLastCol, FLastRow};
    FClip.FPasted = FStored ? pasted : gui::TRect{0, 0, -1, -1};
    FClip.FBlock = {FBlockCols, FBlockRows};
    // A handler of the closing notices that raises takes the paste back as
    // one of its cells' handlers does.
    FGrid.PastedCellsChanged(FGrid.ClipTopLeft(), pasted, FGrid.ClipLastOp());
    FGrid.CellsChanged(
        gui::TRect{FGrid.DisplayToRealCol(FCol), FRow, FGrid.DisplayToRealCol(FLastCol), FLastRow});
}

int TGridClipboard::PasteTextAtCell(int aCol, int aRow, int& lines, int& fields, const std::string& pastedText)
{
    const grid::TNavigation* nav = FGrid.Navigation();
    if (aCol < 0 || aRow < 0 || !FGrid.CloseOpenEditors()) return 0;
    if (!FGrid.Options().Contains(gui::TGridOption::goEditing) && !nav->AllowClipboardAlways() &&
        !FGrid.MouseActions()->RangeSelectAndEdit())
        return 0;
    const std::string text = QuotedBreaksAsLF(pastedText);
    const bool insert = !FTiling && nav->ClipboardPasteAction() == grid::TClipboardPasteAction::paInsert;
    CheckPasteGrowth(FGrid, aCol, aRow, text, PasteRowLimit(), insert);
    // Lines passing over a grouped grid's header and summary rows land
    // further down than their count: the take-back keeps every row below.
    const bool grouped = GroupedGrid();
    TPasteTakeBack takeBack(FGrid, FTakeBackHeld, aRow, MeasurePaste(text).Lines, insert || grouped);
    gridbase::ZAdiZaviDuraRavi* undo = FGrid.UndoRedo();
    TGridUpdate update(FGrid);
    auto sequenceEnds = grid::UndoSequence(undo);
    TTextPaste paste(*this, nav, aCol, aRow, lines, fields, text, insert, grouped);
    paste.Run();
    paste.GiveGrowthBackUnlessStored();
    sequenceEnds.Run();
    paste.Notify();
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
    bool begun = false;
    // Taken back from where the sound block begins to change the grid.
    std::optional<TPasteTakeBack> takeBack;
    auto growAndInsert = [&] {
        takeBack.emplace(FGrid, FTakeBackHeld, aRow, head->RowCount, insert);
        FGrid.BeforePaste();
        begun = true;
        if (FTiling || (!nav->AllowClipboardRowGrow() && !nav->AllowClipboardColGrow() && !insert)) return;
        if (aCol + head->ColCount >= FGrid.ColCount() && nav->AllowClipboardColGrow())
            FGrid.SetColCount(aCol + head->ColCount);
        if (nav->AllowClipboardRowGrow()) FGrid.AddDataRows(aRow + head->RowCount - PasteRowLimit());
        fields = head->ColCount;
        lines = head->RowCount;
        if (insert) FGrid.InsertRows(aRow, head->RowCount, true);
    };
    TGridUpdate update(FGrid);
    try {
        LoadAtPointFromBinStream(FGrid, gui::TPoint{aCol, aRow}, stream, growAndInsert, clip);
        takeBack->Keep();
    } catch (...) {
        takeBack.reset();
        if (begun) FGrid.AfterPaste();
        throw;
    }
    takeBack.reset();
    gui::TRect pasted{aCol, aRow, aCol + head->ColCount - 1, aRow + head->RowCount - 1};
    if (clip) pasted = {aCol, aRow, std::min(pasted.Right, clip->Right), std::min(pasted.Bottom, clip->Bottom)};
    const bool same = head->ID == static_cast<int32_t>(FGrid.Handle());
    FGrid.PastedCellsChanged(same ? FGrid.ClipTopLeft() : gui::TPoint{-1, -1}, pasted, FGrid.ClipLastOp());
    FGrid.AfterPaste();
    // The change handler hears of the block as of a text paste.
    FGrid.CellsChanged(gui::TRect{FGrid.DisplayToRealCol(aCol), aRow,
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
    return PasteClipboardInto(aCol, aRow, lines, fields, nullptr);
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
        TCellTargets cell(FGrid, gui::TRect{aCol, aRow, aCol, aRow});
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
    FFullPaste = true;
    EndPasteAfter([&] {
        int lines = 0, fields = 0;
        PasteClipboardAtCell(FGrid.SaveStartCol(), FGrid.SaveStartRow(), lines, fields);
    });
}

// Every paste ends with the import's end notice and the footers computed
// again, also when it fails half-way (a damaged block): what was pasted
// before stays and the failure passes on.
template <typename F>
void TGridClipboard::EndPasteAfter(F&& paste)
{
    const rtl::TFreeWatch alive(&FGrid);
    auto end = [&] {
        FFullPaste = false;
        if (alive.Gone()) return;
        FGrid.ImportNotification(TGridImportState::isImportDone, -1);
        FGrid.CalcFooter(-1);
    };
    try {
        paste();
    } catch (const TPasteGridGone&) {
        FFullPaste = false;
        return;
    } catch (...) {
        end();
        throw;
    }
    end();
}

// Each handler asked may move the cell: it is found again after each, and
// one out of view takes the value with no handler to ask (as a paste's).
bool TGridClipboard::FillCell(TCellTargets& cells, int c, int r, std::string value, bool exemptTopLeft,
                              const gui::TGridRect& s, gui::TRect* written)
{
    int col = -1, row = -1;
    auto aimed = [&] {
        col = cells.Col(c);
        row = cells.Row(r);
        return col >= 0 && row != -1;
    };
    auto shown = [&] { return row != gridbase::TBaseGrid::kUndoRowHidden; };
    if (!aimed()) return false;
    if (shown() && (!Editable(col, row) || !aimed())) return false;
    if (shown() && !(exemptTopLeft && c == s.Left && r == s.Top) && (!Fires(col, row, value) || !aimed())) return false;
    if (shown()) FGrid.PasteCellText(col, row, value);
    else FGrid.PasteHiddenCellText(col, cells.RowName(r), value);
    if (written) *written = shown() ? gui::TRect{col, row, col, row} : gui::TRect{0, 0, -1, -1};
    return true;
}

bool TGridClipboard::PastedText(TCellTargets& cells, int c, int r, int field, int line, std::string& text)
{
    if (FillSourceText(cells, c + field, r + line, text)) return true;
    const std::optional<std::string>& pasted = FPastedTexts[line][field];
    if (pasted) text = *pasted;
    return pasted.has_value();
}

bool TGridClipboard::FillSourceText(TCellTargets& cells, int c, int r, std::string& text)
{
    const int col = cells.Col(c), row = cells.Row(r);
    if (col < 0 || row < 0) return false;
    text = FGrid.StoredCellText(FGrid.DisplayToRealCol(col), row);
    return true;
}

namespace {

// The digits after the decimal separator of a number as written; -1 for a
// number with an exponent (its decimals say nothing of its precision).
int DecimalPlaces(const std::string& t, char dec)
{
    if (t.find_first_of("eE") != std::string::npos) return -1;
    const std::size_t at = t.find(dec);
    if (at == std::string::npos) return 0;
    std::size_t n = 0;
    while (at + 1 + n < t.size() && std::isdigit(static_cast<unsigned char>(t[at + 1 + n]))) ++n;
    return static_cast<int>(std::min<std::size_t>(n, 30));
}

std::string FixedDecimals(double v, int places, char dec)
{
    char buf[384];
    std::snprintf(buf, sizeof buf, "%.*f", places, v);
    std::string out = buf;
    if (dec != '.') std::replace(out.begin(), out.end(), '.', dec);
    return out;
}

} // namespace

// The series fill of a single column or row s after the paste of block:
// the first two pasted texts make a series of whole numbers, of numbers or
// of dates, and anything else repeats the block.  Holds the fill's cells
// (planned by name) for one SeriesFill.
//   return TSeriesFill(*this, s, block, cells).Run();
class TGridClipboard::TSeriesFill {
public:
    TSeriesFill(TGridClipboard& clip, const gui::TGridRect& s, gui::TPoint block, TCellTargets& cells);
    // True when a number or date series was written (no further paste
    // follows it).
    bool Run();

private:
    TGridClipboard& FClip;
    const gui::TGridRect& FSel;
    const gui::TPoint FBlock;
    TCellTargets& FCells;
    const bool FColumn;
    std::string FT1, FT2;
    char FDec = '.';
    // The cells just pasted: they keep their text as it was pasted.
    gui::TRect FBlockCells;

    bool Pasted(int c, int r) const
    {
        return c >= FBlockCells.Left && c <= FBlockCells.Right && r >= FBlockCells.Top && r <= FBlockCells.Bottom;
    }
    template <typename F>
    void VisitAll(F&& valueAt);
    bool RepeatPattern();
    bool WholeNumberSeries();
    bool NumberSeries();
    bool DateSeries();
};

TGridClipboard::TSeriesFill::TSeriesFill(TGridClipboard& clip, const gui::TGridRect& s, gui::TPoint block,
                                         TCellTargets& cells)
    : FClip(clip), FSel(s), FBlock(block), FCells(cells), FColumn(s.Left == s.Right)
{
    clip.PastedText(cells, s.Left, s.Top, 0, 0, FT1);
    clip.PastedText(cells, s.Left, s.Top, FColumn ? 0 : 1, FColumn ? 1 : 0, FT2);
    FDec = rtl::FormatSettings().DecimalSeparator;
    // Planned by name, the block's cells are the first of the fill's rows
    // and columns, wherever the paste's handlers moved them.
    const std::vector<int>& fillRows = clip.FFillRows;
    const std::size_t blockRows = static_cast<std::size_t>(std::max(block.Y, 0));
    const int lastBlockRow = fillRows.empty() ? -1 : fillRows[std::min(blockRows, fillRows.size()) - 1];
    FBlockCells = cells.Tracked() ? gui::TRect{s.Left, s.Top, s.Left + block.X - 1, blockRows ? lastBlockRow : -1}
                                  : clip.FPasted;
}

bool TGridClipboard::TSeriesFill::Run()
{
    if (DateLike(FT1) && DateLike(FT2)) return DateSeries();
    if (FT1.find(FDec) == std::string::npos && FT2.find(FDec) == std::string::npos) return WholeNumberSeries();
    return NumberSeries();
}

// Every shown cell of the selection takes the next value of the series;
// the cells just pasted keep their text as it was pasted (written again
// they lost digits to the float format, or their time of day), and the
// series goes on from each of them (1, 2, 4 goes on with 5, 6, not with a
// second 4).  valueAt gets the text of a pasted cell, else null; false
// from it ends the fill.
template <typename F>
void TGridClipboard::TSeriesFill::VisitAll(F&& valueAt)
{
    // A merged block is one cell of the series, at its base; a grouping
    // row is none.  The cells are planned before the first handler may
    // reshape the grid.
    TExStringGrid& grid = FClip.FGrid;
    std::vector<gui::TPoint> planned;
    for (int c = FSel.Left; c <= FSel.Right; ++c)
        for (int r : FClip.FFillRows)
            if (!grid.IsMergedNonBaseCell(grid.DisplayToRealCol(c), r)) planned.push_back({c, r});
    for (const gui::TPoint& p : planned) {
        std::string text;
        const bool kept = Pasted(p.X, p.Y);
        const bool read = kept && FClip.FillSourceText(FCells, p.X, p.Y, text);
        std::string v;
        if (!valueAt(v, read ? &text : nullptr)) return;
        if (!kept) FClip.FillCell(FCells, p.X, p.Y, v, true, FSel);
    }
}

// The pasted block repeated, one copy after the other; cells filled
// earlier feed later ones.
bool TGridClipboard::TSeriesFill::RepeatPattern()
{
    const int n = std::max(1, FColumn ? FBlock.Y : FBlock.X);
    std::string t;
    if (FColumn) {
        const std::vector<int>& rows = FClip.FFillRows;
        for (std::size_t i = static_cast<std::size_t>(n); i < rows.size(); ++i)
            if (FClip.FillSourceText(FCells, FSel.Left, rows[i - static_cast<std::size_t>(n)], t))
                FClip.FillCell(FCells, FSel.Left, rows[i], t, false, FSel);
    } else {
        for (int c = FSel.Left + n; c <= FSel.Right; ++c)
            if (FClip.FillSourceText(FCells, c - n, FSel.Top, t)) FClip.FillCell(FCells, c, FSel.Top, t, false, FSel);
    }
    return false;
}

bool TGridClipboard::TSeriesFill::WholeNumberSeries()
{
    int64_t a = 0, b = 0;
    if (!WholeNumber(FT1, a) || !WholeNumber(FT2, b)) return RepeatPattern();
    int64_t v = a, step = 0;
    if (__builtin_sub_overflow(b, a, &step)) return true;
    // The series stops before it would pass the integer range.  A
    // zero-padded one keeps its width.
    const std::size_t width = ZeroPaddedWidth(FT1, FT2);
    bool inRange = true;
    VisitAll([&](std::string& out, const std::string* copied) {
        if (!inRange) return false;
        if (int64_t at = 0; copied && WholeNumber(*copied, at)) v = at;
        out = PaddedInteger(v, width);
        inRange = !__builtin_add_overflow(v, step, &v);
        return true;
    });
    return true;
}

// Two finite numbers make a series; a text beside a number repeats.
bool TGridClipboard::TSeriesFill::NumberSeries()
{
    double a = 0, b = 0;
    if (!rtl::TryStrToFloat(FT1, a) || !rtl::TryStrToFloat(FT2, b) || !std::isfinite(a) || !std::isfinite(b))
        return RepeatPattern();
    // The series stops before a value past the range of doubles.  Its
    // values have as many decimals as the copied cells (the float format
    // would round a series of small steps to one value).
    const int places = std::max(DecimalPlaces(FT1, FDec), DecimalPlaces(FT2, FDec));
    const double step = b - a;
    double base = a;
    int k = 0;
    VisitAll([&](std::string& out, const std::string* copied) {
        if (double at = 0; copied && rtl::TryStrToFloat(*copied, at) && std::isfinite(at)) {
            base = at;
            k = 0;
        }
        const double v = base + step * k++;
        if (!std::isfinite(v) || !std::isfinite(step)) return false;
        out = places >= 0 ? FixedDecimals(v, places, FDec) : rtl::Format(FClip.FGrid.FloatFormat(), v);
        return true;
    });
    return true;
}

bool TGridClipboard::TSeriesFill::DateSeries()
{
    double d1 = 0, d2 = 0;
    try {
        d1 = rtl::Variant(FT1).AsDate();
        d2 = rtl::Variant(FT2).AsDate();
    } catch (const rtl::Exception&) {
        return true;
    }
    TDateSeries series(FT1, FT2, d1, d2);
    double v = d1;
    int k = 0;
    bool more = true;
    VisitAll([&](std::string& out, const std::string* copied) {
        if (!more) return false;
        if (copied && DateLike(*copied)) {
            try {
                v = rtl::Variant(*copied).AsDate();
                series.Anchor(v, k);
            } catch (const rtl::Exception&) {
            }
        }
        out = series.Text(v);
        more = series.Next(++k, v);
        return true;
    });
    return true;
}

bool TGridClipboard::SeriesFill(const gui::TGridRect& s, gui::TPoint block, TCellTargets& cells)
{
    return TSeriesFill(*this, s, block, cells).Run();
}

// The pasted value in every cell of the selection; the after-paste hook
// runs also when a handler stops the fill.
void TGridClipboard::FillWithOneValue(const gui::TGridRect& s, TCellTargets& cells)
{
    FGrid.BeforePaste();
    try {
        // The pasted value, where the paste's handler may have moved its cell.
        const int c0 = cells.Col(s.Left), r0 = cells.Row(s.Top);
        std::string v;
        if (!PastedText(cells, s.Left, s.Top, 0, 0, v)) {
            FGrid.AfterPaste();
            return;
        }
        bool state = false;
        // GetCheckBoxState takes a real row.
        if (c0 >= 0 && r0 >= 0 && FGrid.GetCheckBoxState(FGrid.DisplayToRealCol(c0), FGrid.DisplayToRealRow(r0), state))
            v = state ? FGrid.CheckTrue() : FGrid.CheckFalse();
        for (int c = s.Left; c <= s.Right; ++c)
            for (int r = s.Top; r <= s.Bottom; ++r) {
                gui::TRect written{0, 0, -1, -1};
                if (FillCell(cells, c, r, v, true, s, &written) && written.Left >= 0)
                    FGrid.PastedCellsChanged(FGrid.ClipTopLeft(), written, TExStringGrid::TClipOperation::coCopy);
            }
    } catch (const TPasteGridGone&) {
        throw;
    } catch (...) {
        FGrid.AfterPaste();
        throw;
    }
    FGrid.AfterPaste();
}

void TGridClipboard::SmartFill(const gui::TGridRect& s, int n, int lines)
{
    TGridUpdate update(FGrid);
    const gui::TPoint block = FBlock;
    // An inserting fill writes the rows it inserts: they are planned once there.
    if (InsertTheSelectionsRows(s, block) || !FFillCells) PlanFill(s);
    TCellTargets& targets = *FFillCells;
    const int cells = (s.Right - s.Left + 1) * (s.Bottom - s.Top + 1);
    // One copied cell comes as its text and a tab: one value, however the
    // empty field after the tab is counted.
    const bool oneCell = FPasted.Left == FPasted.Right && FPasted.Top == FPasted.Bottom;
    if (n == 2 && lines == 1 && oneCell) n = 1;
    if (n == 1 && cells > 1) FillWithOneValue(s, targets);
    else if (s.Left == s.Right || s.Top == s.Bottom) {
        if (n >= 2) SeriesFill(s, block, targets);
    } else {
        TileBlock(s, block, targets);
    }
}

// With paInsert the paste inserted the block's rows; the rows of the
// selection below the block are inserted too, so that the fill writes new
// rows only, as many as the selection holds, and no row of the grid is
// written over.
bool TGridClipboard::InsertTheSelectionsRows(const gui::TGridRect& s, gui::TPoint block)
{
    if (FGrid.Navigation()->ClipboardPasteAction() != grid::TClipboardPasteAction::paInsert) return false;
    const int height = s.Bottom - s.Top + 1;
    if (block.Y < 1 || block.Y >= height) return false;
    FGrid.InsertRows(s.Top + block.Y, height - block.Y, true);
    return true;
}

void TGridClipboard::PlanFill(const gui::TGridRect& s)
{
    FFillRows = FillRows(s.Top, s.Bottom);
    FFillCells.emplace(FGrid, gui::TRect{s.Left, s.Top, s.Right, s.Bottom});
}

// The block pasted at the selection's top-left cell is pasted again over
// the rest of the selection, tile by tile, each tile cut at the selection's
// edges: nothing outside the selection is written, however the block's
// size divides it.  Each tile's cell is made current before the paste
// into it, so that row-change handlers follow the fill.
void TGridClipboard::TileBlock(const gui::TGridRect& s, gui::TPoint block, TCellTargets& cells)
{
    if (block.X < 1 || block.Y < 1) return;
    rtl::TRestoreOnExit tiling(FTiling, true);
    // The tiles stack over the rows a fill writes: a grouped grid's header
    // and summary rows take no line of a tile, and a tile is cut to the
    // rows left for it.
    const std::vector<int>& rows = FFillRows;
    const auto height = static_cast<std::size_t>(block.Y);
    for (std::size_t i = 0; i < rows.size(); i += height)
        for (long long left = s.Left; left <= s.Right; left += block.X) {
            if (i == 0 && left == s.Left) continue;
            const int tileRows = static_cast<int>(std::min(height, rows.size() - i));
            // The tile goes to the rows and column it was aimed at, wherever
            // a handler of an earlier tile took them.
            std::vector<unsigned> names;
            int r = -1;
            for (std::size_t k = i; k < i + static_cast<std::size_t>(tileRows); ++k) {
                if (cells.RowName(rows[k]) != 0) names.push_back(cells.RowName(rows[k]));
                if (r < 0) r = cells.Row(rows[k]);
            }
            const int c = cells.Col(static_cast<int>(left));
            if (c < 0) continue;
            if (r >= 0) FGrid.SetRow(r);
            else r = FGrid.FixedRows();  // every row of the tile out of view: it stands for them
            FGrid.SetCol(c);
            const gui::TRect clip{c, r, c + s.Right - static_cast<int>(left), r + tileRows - 1};
            rtl::TRestoreOnExit<const std::vector<unsigned>*> tileNames(FTileRowNames, names.empty() ? nullptr : &names);
            int lines = 0, fields = 0;
            PasteClipboardInto(c, r, lines, fields, &clip);
        }
}

void TGridClipboard::PasteSelectionFromClipboard()
{
    if (!FGrid.CloseOpenEditors()) return;
    FGrid.ImportNotification(TGridImportState::isImportStart, -1);
    FFullPaste = false;
    EndPasteAfter([&] {
        ExpandSelectionToMergedCells();
        const gui::TGridRect s = FGrid.Selection();
        int lines = 0, fields = 0;
        const bool rowSelect = FGrid.Options().Contains(gui::TGridOption::goRowSelect);
        const int cells = (s.Right - s.Left + 1) * (s.Bottom - s.Top + 1);
        // A fill stopped half-way takes the paste before it back too: the
        // rows of the selection and those the block pasted first reaches
        // (every row from the selection's top where rows are inserted).
        std::optional<TPasteTakeBack> takeBack;
        if (FGrid.Navigation()->AllowSmartClipboard() && cells > 1) {
            const int64_t block = ClipboardBlockLines();
            const bool insert = block < 0 || FGrid.Navigation()->ClipboardPasteAction() == grid::TClipboardPasteAction::paInsert;
            takeBack.emplace(FGrid, FTakeBackHeld, s.Top, std::max<int64_t>(s.Bottom - s.Top + 1, block), insert);
            // The fill's cells are named before the paste's first handler.
            if (!insert) PlanFill(s);
        }
        auto planEnds = rtl::OnScopeExit([this] { FFillCells.reset(); });
        const int n = PasteClipboardAtCell(rowSelect ? FGrid.FixedCols() : s.Left, s.Top, lines, fields);
        if (FGrid.Navigation()->AllowSmartClipboard() && n - 1 != cells) SmartFill(s, n, lines);
        if (takeBack) takeBack->Keep();
    });
}

} // namespace gridio
