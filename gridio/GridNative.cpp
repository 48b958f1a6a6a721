// GridFiles: the native text file and stream, the ASCII table and
// CellToReal.
#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <tuple>

#include <unordered_set>

#include "gridio/GridFiles.h"
#include "gridio/GridTextAppend.h"
#include "gridio/TextChars.h"
#include "grid/ExGridRunScopes.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFiles.h"

namespace gridio {

// ------------------------------------------------------------- progress

int TProgressReporter::Percent(int64_t r, int64_t d)
{
    if (d <= 0) d = 1;
    const bool neg = r < 0;
    const int64_t n = 100 * (neg ? -r : r);
    int64_t q = n / d;
    const int64_t rem2 = 2 * (n % d);
    if (rem2 > d || (rem2 == d && (q & 1))) ++q;
    return static_cast<int>(neg ? -q : q);
}

void TProgressReporter::Report(int64_t r, int64_t d)
{
    if (!FEvent) return;
    const int p = Percent(r, d);
    if (p == FLast) return;
    FLast = p;
    const TFileProgressEvent handler = FEvent;  // the slot goes with a grid the handler frees
    handler(FSender, static_cast<int16_t>(p));
}

namespace {

// Leading blanks, a sign, then decimal digits or hexadecimal ones after
// "$", "x" or "0x"; reading stops at the first character that does not fit
// (end tells where).  A number beyond the int range reads as its limit.
int LenientNumber(std::string_view s, size_t& end)
{
    size_t i = 0;
    while (i < s.size() && s[i] == ' ') ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '-' || s[i] == '+')) neg = s[i++] == '-';
    int base = 10;
    if (i < s.size() && (s[i] == '$' || s[i] == 'x' || s[i] == 'X')) {
        base = 16;
        ++i;
    } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
        base = 16;
        i += 2;
    }
    int64_t v = 0;
    bool stopped = false;
    for (; i < s.size(); ++i) {
        const char c = s[i];
        int d;
        if (c >= '0' && c <= '9') d = c - '0';
        else if (base == 16 && c >= 'a' && c <= 'f') d = c - 'a' + 10;
        else if (base == 16 && c >= 'A' && c <= 'F') d = c - 'A' + 10;
        else {
            stopped = true;
            break;
        }
        v = std::min<int64_t>(v * base + d, INT32_MAX);
    }
    end = i;
    // A number cut short keeps its digits but not its sign.
    return static_cast<int>(neg && !stopped ? -v : v);
}

int LenientNumber(std::string_view s)
{
    size_t end = 0;
    return LenientNumber(s, end);
}

// Lines as UTF-16 LE code units, each followed by 13 10, gathered whole
// before they go to the stream: a writer that refuses a cell leaves the
// stream untouched.
class TWideLineWriter {
public:
    explicit TWideLineWriter(rtl::TStream& stream) : FStream(stream) {}
    void Line(std::string_view line)
    {
        const bool ascii = std::all_of(line.begin(), line.end(), [](char c) { return static_cast<unsigned char>(c) < 0x80; });
        if (ascii) {
            for (char c : line) Unit(static_cast<char16_t>(c));
        } else {
            for (char16_t u : rtl::UTF8ToUTF16(line)) Unit(u);
        }
        Unit(13);
        Unit(10);
    }
    void Flush()
    {
        FStream.WriteBuffer(FBytes.data(), static_cast<int64_t>(FBytes.size()));
        FBytes.clear();
    }

private:
    void Unit(char16_t u)
    {
        FBytes.push_back(static_cast<char>(u & 0xFF));
        FBytes.push_back(static_cast<char>(u >> 8));
    }
    rtl::TStream& FStream;
    std::string FBytes;
};

// Reads a number as the writer spells one from at: "0", or a digit 1-9
// and more digits, with a "-" before it only where low is negative; false
// unless it is one within [low, high] (at is then anywhere).
bool TakeWrittenInt(std::string_view line, size_t& at, int64_t low, int64_t high, int* value = nullptr)
{
    const bool neg = low < 0 && at < line.size() && line[at] == '-';
    if (neg) ++at;
    const size_t first = at;
    while (at < line.size() && line[at] >= '0' && line[at] <= '9') ++at;
    const std::string_view digits = line.substr(first, at - first);
    if (digits.empty() || digits.size() > 10 || (digits[0] == '0' && (digits.size() > 1 || neg))) return false;
    int64_t v = 0;
    for (const char d : digits) v = v * 10 + (d - '0');
    if (neg) v = -v;
    if (v < low || v > high) return false;
    if (value) *value = static_cast<int>(v);
    return true;
}

bool TakeChar(std::string_view line, size_t& at, char c)
{
    if (at >= line.size() || line[at] != c) return false;
    ++at;
    return true;
}

// The ranges of the numbers the stream writer writes: a width line's
// column and width (one beyond kMaxGridFileExtent is the grid's, and
// refused as the file reader refuses it), a cell line's column and row
// (from the save start).
constexpr int64_t kWrittenWidthCol[] = {0, INT32_MAX};
constexpr int64_t kWrittenWidth[] = {INT32_MIN, INT32_MAX};
constexpr int64_t kWrittenCellCol[] = {0, kMaxGridFileCols - 1};
constexpr int64_t kWrittenCellRow[] = {0, kMaxGridFileRows - 1};

// A native stream line after the header as the writer writes it: a width
// line "cw <column>,<width>" or a cell line "<column>,<row>,<text>" (Text:
// where the text starts).
struct TWrittenLine {
    bool Width = false;
    int A = 0, B = 0;
    size_t Text = 0;
};

// The line as a grid line, or none: only a whole line in the writer's form
// with its numbers spelled as the writer spells them belongs to the grid.
// Any other line ("cwd=/tmp", "01,02,x", "cw 3,40px") is data behind it.
std::optional<TWrittenLine> WrittenGridLine(std::string_view line)
{
    TWrittenLine w;
    size_t at = 0;
    const auto number = [&](const int64_t (&range)[2], int& v) { return TakeWrittenInt(line, at, range[0], range[1], &v); };
    if (line.starts_with("cw ")) {
        at = 3;
        w.Width = true;
        if (number(kWrittenWidthCol, w.A) && TakeChar(line, at, ',') && number(kWrittenWidth, w.B) && at == line.size())
            return w;
        return std::nullopt;
    }
    if (number(kWrittenCellCol, w.A) && TakeChar(line, at, ',') && number(kWrittenCellRow, w.B) && TakeChar(line, at, ',')) {
        w.Text = at;
        return w;
    }
    return std::nullopt;
}

// Whether a line (or the first part of a long one) belongs to the grid.
bool IsGridLine(std::string_view line) { return WrittenGridLine(line).has_value(); }

// Whether the piece a stream ends in could be a line the writer writes,
// cut before its line end: a prefix of "cw <column>,<width>" or of
// "<column>,<row>," with its numbers spelled as the writer spells them (a
// longer one holds its two fields and is a grid line).
bool CouldBeCutGridLine(std::string_view piece)
{
    if (piece.empty()) return false;  // the writer writes no empty line
    size_t at = 0;
    const auto take = [&](std::string_view what) {
        const size_t n = std::min(what.size(), piece.size() - at);
        if (piece.substr(at, n) != what.substr(0, n)) return false;
        at += n;
        return n == what.size();
    };
    // The first part of a written number: none yet, a sign alone, or a
    // whole one (every part of one with digits is one itself).
    const auto number = [&](const int64_t (&range)[2]) {
        if (at == piece.size() || (range[0] < 0 && piece.substr(at) == "-")) {
            at = piece.size();
            return true;
        }
        return TakeWrittenInt(piece, at, range[0], range[1]);
    };
    const bool width = piece.starts_with("c");
    if (width && !take("cw ")) return at == piece.size();
    if (!number(width ? kWrittenWidthCol : kWrittenCellCol)) return false;
    if (at < piece.size() && !take(",")) return false;
    return number(width ? kWrittenWidth : kWrittenCellRow) && at == piece.size();
}

// Reads lines of UTF-16 LE code units from the stream's position in blocks:
// code units up to the first 13, the 13 and the unit after it dropped.
// Position() is where the next line starts; Sync() sets the stream there.
class TWideLineReader {
public:
    explicit TWideLineReader(rtl::TStream& stream) : FStream(stream), FStart(stream.Position()) {}
    int64_t Position() const { return FStart + static_cast<int64_t>(FAt); }
    void Sync() { FStream.SetPosition(Position()); }
    // False at the end of the stream.
    bool ReadLine(std::string& line)
    {
        line.clear();
        std::u16string wide;  // used once a unit above 127 comes
        bool any = false;
        char16_t u;
        size_t units = 0;
        ++FLine;
        FEnded = false;
        while (Next(u)) {
            any = true;
            // A grid line beyond the limit is refused before more of it is
            // held; data behind the grid is left unread from here on.  Each
            // unit read is at least one byte of the line's UTF-8 text.
            if (++units > kMaxGridTextLineBytes + kMaxGridLineOverhead) {
                if (FLine > 1 && !IsGridLine(line)) break;
                CheckGridLineLimit(units, FLine);
            }
            if (u == 13) {
                FEnded = Next(u) && u == 10;
                break;
            }
            if (u < 0x80 && wide.empty()) {
                line.push_back(static_cast<char>(u));
            } else {
                if (wide.empty()) wide.assign(line.begin(), line.end());
                wide.push_back(u);
            }
        }
        if (!wide.empty()) line = rtl::UTF16ToUTF8(wide);
        return any;
    }
    // Whether the last line read came with its line end (13 10): every line
    // the writer writes does, so one without it was cut short.
    bool Ended() const { return FEnded; }
    // Whether the stream holds no further whole code unit.
    bool Exhausted() const { return FEnd && FAt + 2 > FBuf.size(); }
    // Whether the stream ends in half a code unit (once Exhausted).
    bool HalfUnitLeft() const { return FEnd && FBuf.size() - FAt == 1; }
    // That half code unit's byte, as text.
    std::string HalfUnit() const { return FBuf.substr(FAt, 1); }
    size_t LineNumber() const { return FLine; }

private:
    bool Next(char16_t& u)
    {
        if (FAt + 2 > FBuf.size() && !Refill()) return false;
        u = static_cast<char16_t>(static_cast<uint8_t>(FBuf[FAt]) | static_cast<uint8_t>(FBuf[FAt + 1]) << 8);
        FAt += 2;
        return true;
    }
    bool Refill()
    {
        if (FEnd) return false;
        FStart += static_cast<int64_t>(FAt);
        FBuf.erase(0, FAt);
        FAt = 0;
        const size_t have = FBuf.size();
        FBuf.resize(have + 65536);
        FStream.SetPosition(FStart + static_cast<int64_t>(have));
        // A stream may give fewer bytes than asked before its end (a pipe):
        // only a read that gives nothing ends it; a failed one raises.
        const int64_t got = FStream.ReadUpTo(FBuf.data() + have, 65536);
        FBuf.resize(have + static_cast<size_t>(got));
        if (got < 65536) FEnd = true;
        return FAt + 2 <= FBuf.size();
    }
    rtl::TStream& FStream;
    int64_t FStart;  // the stream position of FBuf[0]
    std::string FBuf;
    size_t FAt = 0;
    bool FEnd = false;
    bool FEnded = false;
    size_t FLine = 0;  // lines read
};

// A cell's line; a text the readers would refuse is refused here first.
std::string CellLine(int c, int r, const std::string& text)
{
    std::string encoded = gridbase::EncodeCellLineBreaks(text);
    // The file holds the encoded text (a line break takes two bytes); the
    // message names the cell's own size, and the stored one where it differs.
    if (encoded.size() > kMaxGridTextLineBytes && encoded.size() != text.size())
        throw grid::ZEziDoroZezuz("Invalid grid file: a cell text of " + std::to_string(text.size()) + " bytes (" +
                                  std::to_string(encoded.size()) + " as the file stores it), more than " +
                                  std::to_string(kMaxGridTextLineBytes));
    CheckGridCellText(encoded.size());
    return std::to_string(c) + "," + std::to_string(r) + "," + encoded;
}

std::vector<std::string> CellLines(const std::string& text, bool multiLine)
{
    const std::vector<std::string_view> views = CellTextLines(text, multiLine);
    return {views.begin(), views.end()};
}

// Lets the program handle its pending window messages during a load: after
// the first line, then at most every 100 ms (handling them after every line
// would cost more than the load).  A handler may free the grid: the load
// then stops.
class TLoadMessagePump : public rtl::TComponent {
public:
    explicit TLoadMessagePump(grid::TExStringGrid& grid) : rtl::TComponent(nullptr), FGrid(&grid)
    {
        grid.FreeNotification(this);
    }
    // False once the grid is gone.
    bool Pump()
    {
        const auto now = std::chrono::steady_clock::now();
        if (gui::Application && now - FLast >= std::chrono::milliseconds(100)) {
            FLast = now;
            gui::Application->ProcessMessages();
        }
        return FGrid != nullptr;
    }

protected:
    void Notification(rtl::TComponent* component, rtl::TOperation operation) override
    {
        rtl::TComponent::Notification(component, operation);
        if (component == FGrid && operation == rtl::TOperation::opRemove) FGrid = nullptr;
    }

private:
    grid::TExStringGrid* FGrid;
    std::chrono::steady_clock::time_point FLast{};
};

} // namespace

namespace {

std::unordered_set<const grid::TExStringGrid*>& GridsLoading()
{
    static std::unordered_set<const grid::TExStringGrid*> grids;
    return grids;
}

} // namespace

TRunningLoad::TRunningLoad(const grid::TExStringGrid& grid) : FGrid(&grid)
{
    if (!GridsLoading().insert(FGrid).second)
        throw grid::ZEziDoroZezuz("A load into this grid is already running: a load or paste cannot start from inside it");
}

TRunningLoad::~TRunningLoad() { GridsLoading().erase(FGrid); }

bool LoadRunning(const grid::TExStringGrid& grid) { return GridsLoading().count(&grid) != 0; }

namespace {

// The cells a file of the grid's save range covers, once the old table's
// hidden rows and columns are gone or shown: their texts are emptied (a
// cell the file leaves empty reads empty afterwards, not as the old table
// had it), and the old table's blocks and cell graphics (check boxes,
// pictures, bitmaps) over them go, since a block gives its covered cells its
// base's text and a check box its state, in the grid and in its next save.
// The cells' looks (colours, fonts, alignment), their callers' objects and
// the fixed cells outside the save range stay.
void ClearFileRange(grid::TExStringGrid& g, bool headingRowsStay)
{
    const int c0 = g.SaveStartCol(), c1 = std::min(g.SaveEndCol(), g.AllColCount() - 1);
    const int r0 = std::max(headingRowsStay ? g.FixedRows() : g.SaveStartRow(), 0);
    const int r1 = std::min(g.SaveEndRow(), g.RowCount() - 1);
    for (int r = r0; r <= r1; ++r)
        for (int c = c0; c <= c1; ++c) {
            g.SetRawCellText(c, r, "");
            if (!g.FindCellProperties(c, r)) continue;
            if (g.IsMergedCell(c, r) || !g.IsBaseCell(c, r)) g.SplitCells(c, r);
            g.RemoveCellGraphic(c, r);
        }
}

// The old table's modes end; its hidden columns go, unless the file holds
// them (SaveHiddenCells): then they are the file's columns by storage index
// and are shown as ordinary ones, since the file does not say which of its
// columns were hidden.
void EndOldTable(grid::TExStringGrid& g, TLoadKind kind)
{
    if (kind == TLoadKind::ReplacesTableWithHiddenColumns) g.UnHideColumnsAll();
    g.EndTableModes();
}

} // namespace

namespace {

// Rows first to last widened to the blocks that reach into them: a change of
// a covered cell is a change of its block's base, which may stand above.
void WidenOverBlocks(grid::TExStringGrid& g, int& first, int& last)
{
    const int top = first, bottom = last;
    for (int r = top; r <= bottom; ++r)
        for (int c = 0; c < g.StoreColCount(); ++c)
            if (g.FindCellProperties(c, r) && (g.IsMergedCell(c, r) || !g.IsBaseCell(c, r))) {
                const gui::TRect block = g.FullCell(c, r);
                first = std::min(first, block.Top);
                last = std::min(std::max(last, block.Bottom), g.RowCount() - 1);
            }
}

// The band an adding run names, inside the grid and widened over the blocks
// reaching into it (Last -1, to the end, stays so).
TRowBand BandOverBlocks(grid::TExStringGrid& g, TRowBand band)
{
    const int rows = g.RowCount();
    int first = std::clamp(band.First, 0, rows);
    int last = band.Last < 0 ? rows - 1 : std::min(band.Last, rows - 1);
    WidenOverBlocks(g, first, last);
    return TRowBand{first, band.Last < 0 ? -1 : last};
}

// Whether rows first to last lie inside band.
bool InsideBand(const TRowBand& band, int first, int last)
{
    return first >= band.First && (band.Last < 0 || last <= band.Last);
}

} // namespace

// The grid is recorded whole by the delegated constructor: once it returns,
// the take-back is armed, and a handler raising while the old table's modes
// end (its change notice) runs the destructor, which gives the grid back.
TLoadTakeBack::TLoadTakeBack(grid::TExStringGrid& grid, TLoadKind kind, bool headingRowsStay)
    : TLoadTakeBack(grid)
{
    if (kind == TLoadKind::AddsToTable) return;
    FReplaces = true;
    EndOldTable(grid, kind);
    if (FAlive.Gone()) return;
    ClearFileRange(grid, headingRowsStay);
}

TLoadTakeBack::TLoadTakeBack(grid::TExStringGrid& grid)
    : FGrid(grid), FRunning(grid), FCopy(std::make_unique<grid::TExStringGrid>(nullptr)), FModes(grid.Modes()),
      FFixedCols(grid.TBaseGrid::FixedCols()), FFixedRows(grid.TBaseGrid::FixedRows())
{
    MarkHistory();
    MarkFooters();
    // No fixed cells in the copy: a grid of one row or column keeps it.
    FCopy->SetFixedCols(0);
    FCopy->SetFixedRows(0);
    CopyAllCells(*FCopy, grid, TCellObjects::Lent);
}

TLoadTakeBack::TLoadTakeBack(grid::TExStringGrid& grid, TRowBand band)
    : FGrid(grid), FRunning(grid), FCopy(std::make_unique<grid::TExStringGrid>(nullptr)), FModes(grid.Modes()),
      FFixedCols(grid.TBaseGrid::FixedCols()), FFixedRows(grid.TBaseGrid::FixedRows())
{
    MarkHistory();
    MarkFooters();
    FCopy->SetFixedCols(0);
    FCopy->SetFixedRows(0);
    // Hidden rows and columns keep cells apart from the shown ones: such a
    // grid is copied whole.
    if (grid.NumHiddenRows() > 0 || grid.NumHiddenColumns() > 0) {
        CopyAllCells(*FCopy, grid, TCellObjects::Lent);
        FRunRows = BandOverBlocks(grid, band);
        grid.WatchStructure(this);
        FWatching = true;
        return;
    }
    FRowCount = grid.RowCount();
    FColCount = grid.ColCount();
    for (int c = 0; c < FColCount; ++c) FWidths.push_back(grid.ColWidths(c));
    FBand = BandOverBlocks(grid, band);
    const int first = FBand->First, last = FBand->Last < 0 ? FRowCount - 1 : FBand->Last;
    const int count = std::max(last - first + 1, 0);
    FCopy->SetColCount(FColCount);
    FCopy->SetRowCount(std::max(count, 1));
    CopyRowBand(*FCopy, 0, grid, first, count, TCellObjects::Lent);
    grid.WatchStructure(this);
    FWatching = true;
}

// Whoever reshapes the grid during the run (a handler of any event it
// fires): a change the band puts back itself is one reaching only rows of
// a band that runs to the end (its copy holds every row from its first).
void TLoadTakeBack::StructureChanging(int firstRow)
{
    if (!FBand) {
        if (FRunRows && !(FRunRows->Last < 0 && firstRow >= FRunRows->First)) FRunRows.reset();
        return;
    }
    if (FBand->Last < 0 && firstRow >= FBand->First) return;
    CopyWholeGrid();
}

// A block inside the band comes back with it; one reaching across its
// edge would come back in part, and a run's write into one of its covered
// cells lands on its base, outside the band.
void TLoadTakeBack::BlocksChanging(int firstRow, int lastRow)
{
    if (FBand) {
        if (!InsideBand(*FBand, firstRow, lastRow)) CopyWholeGrid();
    } else if (FRunRows && !FOutsideTexts && !InsideBand(*FRunRows, firstRow, lastRow)) {
        FOutsideTexts = TextsOutsideRunRows();
    }
}

void TLoadTakeBack::CopyWholeGrid()
{
    if (FWhole) return;
    auto whole = std::make_unique<grid::TExStringGrid>(nullptr);
    whole->SetFixedCols(0);
    whole->SetFixedRows(0);
    CopyAllCells(*whole, FGrid, TCellObjects::Lent);
    FWhole = std::move(whole);
}

void TLoadTakeBack::Keep()
{
    FKept = true;
    ReleaseHistory();
    // A handler may have freed the grid as the load ended: nothing to reset.
    if (FReplaces && !FAlive.Gone())
        if (gridbase::ZAdiZaviDuraRavi* undo = FGrid.UndoRedo()) undo->Reset();
}

TLoadTakeBack::~TLoadTakeBack()
{
    // Whatever happens here, the lent objects end up owned once.
    const bool gone = FAlive.Gone();
    // The restore below reshapes the grid itself.
    if (FWatching && !gone) FGrid.UnWatchStructure(this);
    auto settle = rtl::OnScopeExit([this, gone] {
        ReleaseHistory();
        grid::TExStringGrid* g = gone ? nullptr : &FGrid;
        if (FWhole) SettleLentObjects(g, {FCopy.get(), FWhole.get()});
        else if (FBand) SettleLentObjects(g, *FCopy, FBand->First, FBand->Last);
        else SettleLentObjects(g, *FCopy);
    });
    if (FKept || gone) return;
    try {
        // A change handler that raises is not told of the restore's steps:
        // they run whole.
        rtl::TRestoreOnExit quiet(FGrid.CellChangeNoticesHeld(), true);
        // The footer rows first: the row count comes back with them where
        // they stand (a floating footer's row stays last).
        RestoreFooters();
        // The grid as its structure's first change found it, then the band
        // over it as the run found it.
        if (FWhole) RestoreAll(*FWhole);
        if (FBand) RestoreBand();
        else RestoreAllButHandlersTexts();
        if (FGrid.TBaseGrid::FixedCols() != FFixedCols) FGrid.SetFixedCols(FFixedCols);
        if (FGrid.TBaseGrid::FixedRows() != FFixedRows) FGrid.SetFixedRows(FFixedRows);
        FGrid.RestoreModes(FModes);
        // A grouping the handler made refused the footer count until now.
        RestoreFooters();
        RestoreHistory();
        FGrid.Invalidate();
    } catch (...) {
        // The handler's exception is on its way; a second one is not told.
    }
}

void TLoadTakeBack::MarkFooters()
{
    FFixedFooters = FGrid.FixedFooters();
    FFloatingVisible = FGrid.FloatingFooter()->Visible();
    FFooterStyle = FGrid.FloatingFooter()->FooterStyle();
    FHideLastRow = FGrid.HideLastRow();
}

// The floating footer sets FixedFooters and the hidden last row as it
// shows: they are set after it.
void TLoadTakeBack::RestoreFooters()
{
    grid::TFloatingFooter* footer = FGrid.FloatingFooter();
    if (footer->FooterStyle() != FFooterStyle) footer->SetFooterStyle(FFooterStyle);
    if (footer->Visible() != FFloatingVisible) footer->SetVisible(FFloatingVisible);
    if (FGrid.FixedFooters() != FFixedFooters) FGrid.SetFixedFooters(FFixedFooters);
    if (FGrid.HideLastRow() != FHideLastRow) FGrid.SetHideLastRow(FHideLastRow);
}

void TLoadTakeBack::MarkHistory()
{
    FUndo = FGrid.UndoRedo();
    if (!FUndo) return;
    FUndoAlive = std::make_unique<rtl::TFreeWatch>(FUndo);
    FUndo->MarkHistory(FHistory);
}

// After the cells: the items name the rows standing at their places again.
void TLoadTakeBack::RestoreHistory()
{
    if (FUndo && !FUndoAlive->Gone()) FUndo->RestoreHistory(FHistory);
}

void TLoadTakeBack::ReleaseHistory()
{
    if (FUndo && !FUndoAlive->Gone()) FUndo->ReleaseHistory(FHistory);
}

void TLoadTakeBack::RestoreAll(grid::TExStringGrid& copy)
{
    // A load may have left fewer rows or columns than the hidden ones
    // stand at: room for them first, so that they can be shown.
    FGrid.SetRowCount(std::max(FGrid.RowCount(), copy.AllRowCount()));
    FGrid.SetColCount(std::max(FGrid.ColCount(), copy.AllColCount()));
    CopyAllCells(FGrid, copy, TCellObjects::Lent);
}

void TLoadTakeBack::RestoreAllButHandlersTexts()
{
    const auto kept = FRunRows && FOutsideTexts ? *FOutsideTexts : TextsOutsideRunRows();
    RestoreAll(*FCopy);
    for (const auto& [r, texts] : kept)
        for (int c = 0; c < static_cast<int>(texts.size()) && r < FGrid.RowCount() && c < FGrid.StoreColCount(); ++c)
            if (FGrid.GetRawCellText(c, r) != texts[static_cast<size_t>(c)])
                FGrid.SetRawCellText(c, r, texts[static_cast<size_t>(c)]);
}

// The texts of the shown rows above the run's rows and, for a run that
// ends, below them; none once the structure moved them.
std::vector<std::pair<int, std::vector<std::string>>> TLoadTakeBack::TextsOutsideRunRows() const
{
    std::vector<std::pair<int, std::vector<std::string>>> rows;
    if (!FRunRows) return rows;
    auto keep = [&](int r) {
        std::vector<std::string> texts;
        for (int c = 0; c < FGrid.StoreColCount(); ++c) texts.push_back(FGrid.GetRawCellText(c, r));
        rows.emplace_back(r, std::move(texts));
    };
    for (int r = 0; r < std::min(FRunRows->First, FGrid.RowCount()); ++r) keep(r);
    if (FRunRows->Last >= 0)
        for (int r = FRunRows->Last + 1; r < FGrid.RowCount(); ++r) keep(r);
    return rows;
}

// The rows and columns the load added go (inserted rows with them: the
// band then reaches the end, and its copy puts the moved rows back).
void TLoadTakeBack::RestoreBand()
{
    FGrid.UnHideRowsAll();
    FGrid.UnHideColumnsAll();
    FGrid.SetRowCount(FRowCount);
    FGrid.SetColCount(FColCount);
    for (int c = 0; c < FColCount; ++c) FGrid.SetColWidths(c, FWidths[c]);
    const int last = FBand->Last < 0 ? FRowCount - 1 : FBand->Last;
    CopyRowBand(FGrid, FBand->First, *FCopy, 0, std::max(last - FBand->First + 1, 0), TCellObjects::Lent);
}

bool LoadCellWatched(grid::TExStringGrid& grid, const rtl::TFreeWatch& alive, int aCol, int aRow, std::string text)
{
    if (grid.OnLoadCell) {
        const grid::TCellValueEvent handler = grid.OnLoadCell;  // the slot goes with a grid the handler frees
        // The reader sized the grid and walks it: a handler that resizes,
        // sorts or moves its rows or columns stops the load.
        const TGridSaveShape shape(grid, TGridSaveShape::TCovers::CountsOnly);
        handler(&grid, aCol, aRow, text);
        if (alive.Gone()) return false;
        shape.Check(grid, TGridSaveShape::kLoading);
    }
    // The handler was told: the grid stores the text without telling it again.
    rtl::TRestoreOnExit told(grid.OnLoadCell, grid::TCellValueEvent{});
    grid.LoadCellText(aCol, aRow, text);
    return true;
}

bool TGridFiles::LoadCell(int aCol, int aRow, std::string text)
{
    return LoadCellWatched(FGrid, FAlive, aCol, aRow, std::move(text));
}

void TGridFiles::FinishLoad()
{
    FGrid.CellsChanged(gui::TRect{0, 0, FGrid.ColCount(), FGrid.RowCount()});
    if (GridAlive()) FGrid.CalcFooter(-1);  // OnCellsChanged may free the grid
}

// --------------------------------------------------------- the shape a save holds

TGridSaveShape::TGridSaveShape(const grid::TExStringGrid& grid, TCovers covers)
    : FCols(grid.ColCount()),
      FRows(grid.RowCount()),
      FAllCols(grid.AllColCount()),
      FAllRows(grid.AllRowCount()),
      FRowOrder(grid.RowOrderStamp()),
      FColOrder(grid.ColOrderStamp()),
      FShownCols(grid.ShownColsStamp()),
      FCovers(covers)
{
    if (covers == TCovers::CountsOnly) return;
    FFixedCols = grid.FixedCols();
    FFixedRows = grid.FixedRows();
    FStoredFixedCols = grid.TBaseGrid::FixedCols();
    FStoredFixedRows = grid.TBaseGrid::FixedRows();
    FFixedFooters = grid.FixedFooters();
    FFixedRightCols = grid.FixedRightCols();
    FSaveFixedCells = grid.SaveFixedCells();
    FSaveHiddenCells = grid.SaveHiddenCells();
}

void TGridSaveShape::Check(const grid::TExStringGrid& grid, std::string_view during) const
{
    if (!(TGridSaveShape(grid, FCovers) == *this))
        throw grid::ZEziDoroZezuz("The grid changed " + std::string(during));
}

bool TGridSaveShape::AdvancedFrom(const TGridSaveShape& before, int rows, int cols) const
{
    const bool counts =
        FRows == before.FRows + rows && FAllRows == before.FAllRows + rows && FCols == before.FCols + cols &&
        FAllCols == before.FAllCols + cols;
    // Rows added leave the columns' order and which show alone, and columns
    // added the rows' order.
    const bool columns = cols != 0 || (FShownCols == before.FShownCols && FColOrder == before.FColOrder);
    return counts && columns && (rows != 0 || FRowOrder == before.FRowOrder);
}

// --------------------------------------------------------- native text file

void TGridFiles::SaveToFile(const std::string& fileName, bool unicode)
{
    const TFreedSaveTold told(*this);
    const int h = Hidden();
    CheckGridFileLimits(FGrid.SaveColCount() + h, FGrid.SaveRowCount());
    std::vector<std::string> lines;
    lines.push_back(std::to_string(FGrid.SaveColCount() + h) + "," + std::to_string(FGrid.SaveRowCount()));
    const TSaveRange range = SaveRange();
    const int c0 = range.Col0, c1 = range.Col1;
    for (int i = c0; i <= c1; ++i) {
        const int w = i < FGrid.ColCount() ? FGrid.ColWidths(i) : FGrid.DefaultColWidth();
        CheckGridExtent(w);
        lines.push_back("cw " + std::to_string(i) + "," + std::to_string(w));
    }
    TProgressReporter progress(Progress(), &FGrid);
    const int r0 = range.Row0, r1 = range.Row1;
    grid::TExportRun run(FGrid);
    if (!GridAlive()) return;  // its start notice freed the grid
    // Taken once the run started: ending a pending edit there is the grid's own change.
    const TShapeHold shape = HoldShape();
    for (int r = r0; r <= r1; ++r) {
        Export(grid::TGridExportState::esExportNewRow, r);
        if (!GridAlive()) return;
        for (int c = c0; c <= c1; ++c) {
            // With hidden cells saved every stored column goes out by its
            // storage index; otherwise the shown columns in shown order.
            const std::string t = SaveText(h > 0 ? c : FGrid.DisplayToRealCol(c), r);
            if (!GridAlive()) return;
            CheckTextCell(t, c, r);
            if (!t.empty()) lines.push_back(CellLine(c, r, t));
        }
        progress.Report(r, std::max(1, FGrid.SaveRowCount() - 1));
        if (!GridAlive()) return;
        CheckShape();
    }
    run.Finish();
    if (!GridAlive()) return;  // its end notice freed the grid: no file
    WriteGridTextLines(fileName, lines, unicode ? rtl::TTextFileEncoding::tfeUTF16LE : rtl::TTextFileEncoding::tfeAnsi);
}

namespace {

// Whether a field is a number as StrToInt spells one, whatever its size.
bool IsNumeral(std::string_view field)
{
    const rtl::TIntegerPrefix prefix = rtl::ReadIntegerPrefix(field);
    const std::string_view digits = field.substr(prefix.digits);
    return !digits.empty() &&
           std::all_of(digits.begin(), digits.end(), [&](char c) { return rtl::IntegerDigit(c, prefix.base) >= 0; });
}

// A number of a header or width line, both native readers alike: an int as
// StrToInt reads it, or none for a number beyond the int range (too large
// for any grid); any other text raises EConvertError.
std::optional<int> NativeNumber(std::string_view field)
{
    int32_t v = 0;
    if (rtl::TryStrToInt(field, v)) return v;
    if (!IsNumeral(field)) rtl::StrToInt(field);  // raises its EConvertError
    return std::nullopt;
}

// A number as a refusal quotes it: its value, or the line's own spelling
// where it is beyond the int range.
std::string Quoted(std::string_view field, std::optional<int> v)
{
    return v ? std::to_string(*v) : std::string(field.substr(field.find_first_not_of(' ')));
}

// The header's column and row counts; a negative count or a grid beyond
// the limits is refused quoting the counts.
std::pair<int, int> NativeHeader(std::string_view line)
{
    const size_t comma = line.find(',');
    const std::string_view cf = line.substr(0, comma);
    const std::string_view rf = comma == std::string_view::npos ? std::string_view() : line.substr(comma + 1);
    const std::optional<int> nc = NativeNumber(cf), nr = NativeNumber(rf);
    if (!nc || !nr || *nc < 0 || *nr < 0)
        throw grid::ZEziDoroZezuz("Invalid grid file: a grid of " + Quoted(cf, nc) + " x " + Quoted(rf, nr) + " cells");
    CheckGridFileLimits(*nc, *nr);
    return {*nc, *nr};
}

// A width line's column and width; a width beyond the limit is refused.
std::pair<int, int> NativeWidth(std::string_view line)
{
    const std::string_view rest = line.substr(std::min<size_t>(3, line.size()));
    const size_t comma = rest.find(',');
    const int i = rtl::StrToInt(rest.substr(0, comma));
    const std::string_view wf = comma == std::string_view::npos ? std::string_view() : rest.substr(comma + 1);
    const std::optional<int> w = NativeNumber(wf);
    if (!w && Quoted(wf, w).starts_with('-')) rtl::StrToInt(wf);  // no width: raises its EConvertError
    if (!w)
        throw grid::ZEziDoroZezuz("Invalid grid file: a column width or row height of " + Quoted(wf, w) +
                                  " pixels, more than " + std::to_string(kMaxGridFileExtent));
    CheckGridExtent(*w);
    return {i, *w};
}

} // namespace

namespace {

// The header, every width and every cell line against the limits, before
// the grid changes: a malformed header or width line, or a cell the writer
// would have refused, refuses the file (it is never dropped without a word).
void CheckNativeFileLimits(const std::vector<std::string>& lines)
{
    if (!lines.empty() && !lines[0].empty()) NativeHeader(lines[0]);
    for (size_t k = 1; k < lines.size(); ++k) {
        const std::string& line = lines[k];
        if (line.starts_with("cw")) NativeWidth(line);
        if (line.size() <= kMaxGridTextLineBytes) continue;
        if (line.rfind("cw", 0) != 0) {
            const size_t a = line.find(',');
            const size_t b = a == std::string::npos ? std::string::npos : line.find(',', a + 1);
            CheckGridCellText(b == std::string::npos ? line.size() : line.size() - b - 1);
        }
        if (line.size() > kMaxGridTextLineBytes + kMaxGridLineOverhead) CheckGridLineLimit(line.size(), k + 1);
    }
}

} // namespace

void TGridFiles::LoadFromFile(const std::string& fileName)
{
    const std::vector<std::string> lines = ReadGridTextLines(fileName);
    CheckNativeFileLimits(lines);
    // Without hidden cells saved, a file's columns are the shown ones in
    // shown order; with them, every stored column by its storage index.
    TLoadTakeBack takeBack(FGrid, ReplacingRead());
    if (takeBack.GridGone()) return;
    const int h = Hidden();
    TProgressReporter progress(Progress(), &FGrid);
    TLoadMessagePump messages(FGrid);
    for (size_t k = 0; k < lines.size(); ++k) {
        std::string line = lines[k];
        if (k == 0) {
            if (line.empty()) continue;
            const int f = FGrid.SaveFixedCells() ? 0 : FGrid.FixedCols();
            const int g = FGrid.SaveFixedCells() ? 0 : FGrid.FixedRows();
            const auto [nc, nr] = NativeHeader(line);
            SizeColsToFile(std::max(f + nc - h, f + 1) + RightColsBeyondFile());
            // A file of no row (a grid of heading and footer rows only)
            // gives those back; a grid without footer rows keeps one below
            // its heading rows.
            if (GridAlive()) SizeRowsToFile(std::max(g + nr + FootersBeyondFile(), g + 1));
            if (!GridAlive()) return;  // the sizing's handler freed the grid
            continue;
        }
        if (line.rfind("cw", 0) == 0) {
            const auto [i, w] = NativeWidth(line);
            if (i >= 0 && i < FGrid.ColCount()) FGrid.SetColWidths(i, w);
            if (!GridAlive()) return;
            continue;
        }
        const int c = LenientNumber(gridbase::CutLeadingField(line, ","));
        const int r = LenientNumber(gridbase::CutLeadingField(line, ","));
        if (const int rc = FileToRealCol(c, h); rc >= 0 && r >= 0 && r < FGrid.RowCount())
            if (!LoadCell(rc, r, gridbase::DecodeCellLineBreaks(line, true))) return;
        LoadCallOut([&] { progress.Report(r, std::max(1, FGrid.RowCount() - 1)); });
        if (!GridAlive() || !LoadCallOut([&] { return messages.Pump(); })) return;
    }
    takeBack.Keep();
    FinishLoad();
}

// ------------------------------------------------------- native text stream

void TGridFiles::SaveToStream(rtl::TStream& stream)
{
    const TFreedSaveTold told(*this);
    CheckGridFileLimits(FGrid.SaveColCount(), FGrid.SaveRowCount());
    for (int i = 0; i < FGrid.ColCount(); ++i) CheckGridExtent(FGrid.ColWidths(i));
    TWideLineWriter out(stream);
    out.Line(std::to_string(FGrid.SaveColCount()) + "," + std::to_string(FGrid.SaveRowCount()));
    for (int i = 0; i < FGrid.ColCount(); ++i)
        out.Line("cw " + std::to_string(i) + "," + std::to_string(FGrid.ColWidths(i)));
    // The stream holds the shown columns only (no hidden ones): its range
    // is taken with the header it writes.
    const int c0 = FGrid.SaveStartCol(), c1 = FGrid.SaveEndCol();
    const int r0 = FGrid.SaveStartRow(), r1 = FGrid.SaveEndRow();
    grid::TExportRun run(FGrid);
    if (!GridAlive()) return;  // its start notice freed the grid
    // Taken once the run started: ending a pending edit there is the grid's own change.
    const TShapeHold shape = HoldShape();
    for (int r = r0; r <= r1; ++r) {
        Export(grid::TGridExportState::esExportNewRow, r);
        if (!GridAlive()) return;
        for (int c = c0; c <= c1; ++c) {
            const std::string t = SaveText(FGrid.DisplayToRealCol(c), r);
            if (!GridAlive()) return;  // nothing reaches the stream
            CheckTextCell(t, c, r);
            if (!t.empty()) out.Line(CellLine(c - c0, r - r0, t));
        }
    }
    run.Finish();
    if (GridAlive()) out.Flush();  // an end notice that freed the grid leaves the stream alone
}

namespace {

// What a native text stream holds for the grid, read to its end before the
// grid changes.
struct TStreamContent {
    bool HasHeader = false;
    int Cols = 0, Rows = 0;
    std::vector<std::pair<int, int>> Widths;  // column, width
    struct TCell {
        int Col, Row;
        std::string Text;
    };
    std::vector<TCell> Cells;  // relative to the save start
};

// Reads the grid's lines; stops in front of the first line that is not a
// grid line (WrittenGridLine), which may be data of any kind behind the
// grid.  A malformed header raises EConvertError, a stream cut short
// ZEziDoroZezuz.
TStreamContent ReadStreamContent(rtl::TStream& stream)
{
    TStreamContent content;
    TWideLineReader in(stream);
    std::string line;
    // A stream cut short is refused, not loaded as the cells before the
    // cut: one at its end holds no header (the writer always writes one),
    // and a grid line the stream ends in without its line end was cut
    // inside (the writer ends every line).  Data behind the grid may end
    // without a line end: only a last piece that could begin a grid line,
    // or half a code unit that could, counts as cut.  A cut right after a
    // line end leaves nothing the format could tell.
    auto cutShort = [&in] {
        throw grid::ZEziDoroZezuz("Invalid grid stream: the stream ends inside line " +
                                  std::to_string(in.LineNumber()));
    };
    if (!in.ReadLine(line))
        throw grid::ZEziDoroZezuz("Invalid grid stream: the stream holds no grid");
    if (!in.Ended()) cutShort();
    if (!line.empty()) {
        content.HasHeader = true;
        std::tie(content.Cols, content.Rows) = NativeHeader(line);
    }
    for (;;) {
        const int64_t pos = in.Position();
        if (!in.ReadLine(line)) {
            if (in.HalfUnitLeft() && CouldBeCutGridLine(in.HalfUnit())) cutShort();
            in.Sync();
            break;
        }
        const std::optional<TWrittenLine> written = WrittenGridLine(line);
        if (!written) {
            if (!in.Ended() && in.Exhausted() && CouldBeCutGridLine(line)) cutShort();
            stream.SetPosition(pos);
            break;
        }
        if (written->Width) {
            if (!in.Ended()) cutShort();
            CheckGridExtent(written->B);
            content.Widths.emplace_back(written->A, written->B);
            continue;
        }
        CheckGridCellText(line.size() - written->Text);
        if (!in.Ended()) cutShort();
        content.Cells.push_back({written->A, written->B, line.substr(written->Text)});
    }
    return content;
}

} // namespace

void TGridFiles::LoadFromStream(rtl::TStream& stream, bool /*wholeTexts*/)
{
    // A load that does not complete (a malformed header, a stream cut
    // short, a handler that raises or frees the grid) puts the stream back
    // where it was; the take-back gives the grid its cells and size again.
    const int64_t start = stream.Position();
    auto rewind = rtl::OnScopeExit([&stream, start] { stream.SetPosition(start); });
    const TStreamContent content = ReadStreamContent(stream);
    TLoadTakeBack takeBack(FGrid, TLoadKind::ReplacesTable);
    if (takeBack.GridGone()) return;
    const int c0 = FGrid.SaveStartCol(), r0 = FGrid.SaveStartRow();
    if (content.HasHeader) {
        SizeColsToFile(std::max(1, content.Cols + c0) + RightColsBeyondFile());
        if (GridAlive()) SizeRowsToFile(std::max(1, content.Rows + r0) + FootersBeyondFile());
    }
    for (const auto& [i, w] : content.Widths)
        if (GridAlive() && i >= 0 && i < FGrid.ColCount()) FGrid.SetColWidths(i, w);
    if (!GridAlive()) return;  // a sizing handler freed the grid
    const int sc = FGrid.SaveStartCol(), sr = FGrid.SaveStartRow();
    for (const TStreamContent::TCell& cell : content.Cells) {
        // The stream holds the shown columns in shown order.
        const int tc = ShownToRealCol(sc + cell.Col), tr = sr + cell.Row;
        if (tc >= 0 && tr >= 0 && tr < FGrid.RowCount() &&
            !LoadCell(tc, tr, gridbase::DecodeCellLineBreaks(cell.Text, true)))
            return;
    }
    takeBack.Keep();
    rewind.Dismiss();
    FinishLoad();
}

// ------------------------------------------------------------ ASCII table

std::vector<int> TGridFiles::ColumnTextWidths(int fromCol, int toCol, bool realIndex)
{
    // Columns outside the grid are a caller's slip: refused before a walk
    // that would measure columns the grid does not have.  fromCol = toCol + 1
    // is no column and measures none.
    const int count = realIndex ? FGrid.AllColCount() : FGrid.ColCount();
    if (fromCol < 0 || fromCol > int64_t{toCol} + 1 || toCol >= count)
        throw grid::ZEziDoroZezuz("The columns " + std::to_string(fromCol) + " to " + std::to_string(toCol) +
                                  " are not within the grid's " + std::to_string(count) + " columns");
    const TShapeHold shape = HoldShape();
    std::vector<int> widths;
    for (int c = fromCol; c <= toCol; ++c) {
        const int rc = realIndex ? c : FGrid.DisplayToRealCol(c);
        int w = 0;
        for (int r = 0; r < FGrid.RowCount(); ++r) {
            const std::string t = SaveText(rc, r);
            if (!GridAlive()) return widths;
            for (const std::string& l : CellLines(t, FGrid.Multilinecells())) w = std::max(w, rtl::UTF8Length(l));
        }
        widths.push_back(w);
    }
    return widths;
}

void TGridFiles::WriteASCII(const std::string& fileName, bool unicode, bool append)
{
    const TFreedSaveTold told(*this);
    // The hourglass while the table is built; the cursor before it comes
    // back on every path.
    const gui::TCursor cursor = gui::Screen ? gui::Screen->Cursor() : gui::crDefault;
    if (gui::Screen) gui::Screen->SetCursor(gui::crHourGlass);
    struct TRestoreCursor {
        gui::TCursor Cursor;
        ~TRestoreCursor()
        {
            if (gui::Screen) gui::Screen->SetCursor(Cursor);
        }
    } restore{cursor};
    std::vector<std::string> lines;
    TTextFileBehind file(fileName, append);
    // The export run ends with this block, before the lines are written;
    // a step that fails announces the end too (TExportRun) and keeps the
    // earlier file: a cut-off table would take its place.
    {
        // Hidden columns saved: every stored column by its storage index;
        // otherwise the shown columns in shown order.
        const bool hidden = Hidden() > 0;
        const int c0 = FGrid.SaveFixedCells() ? 0 : FGrid.FixedCols();
        const int c1 = hidden ? FGrid.AllColCount() - 1 : FGrid.ColCount() - 1;
        const int r0 = FGrid.SaveFixedCells() ? 0 : FGrid.FixedRows();
        grid::TExportRun run(FGrid);
        if (!GridAlive()) return;  // its start notice freed the grid
        // Taken once the run started: ending a pending edit there is the grid's own change.
        const TShapeHold shape = HoldShape();
        const TTextsAskedOnce once(*this);
        // One integer per column: long lines and wide grids keep their alignment.
        const std::vector<int> widths = ColumnTextWidths(c0, c1, hidden);
        if (!GridAlive()) return;  // a handler freed the grid: no file
        for (int r = r0; r < FGrid.RowCount(); ++r) {
            Export(grid::TGridExportState::esExportNewRow, r);
            if (!GridAlive()) return;
            std::string main;
            std::vector<std::string> more;
            size_t offset = 0;
            for (int c = c0; c <= c1; ++c) {
                const int rc = hidden ? c : FGrid.DisplayToRealCol(c);
                const int w = widths[c - c0];
                const auto align = static_cast<gui::TAlignment>(FGrid.ResolveCellAlignment(rc, r) & 0xFF);
                if (!GridAlive()) return;  // its alignment handler freed the grid: no file
                auto aligned = [&](std::string t) {
                    int len = rtl::UTF8Length(t);
                    if (align == gui::TAlignment::taRightJustify) {
                        if (len < w) t.insert(0, static_cast<size_t>(w - len), ' ');
                    } else if (align == gui::TAlignment::taCenter) {
                        const int pad = len < w ? (w - len + 1) / 2 : 0;
                        t = std::string(pad, ' ') + t + std::string(pad, ' ');
                    }
                    return t;
                };
                const std::string t = SaveText(rc, r);
                if (!GridAlive()) return;
                CheckTextCell(t, c, r);
                std::vector<std::string> parts =
                    t.find("\r\n") != std::string::npos && FGrid.Multilinecells()
                        ? CellLines(t, true)
                        : std::vector<std::string>{t.substr(0, t.find("\r\n"))};
                for (size_t k = 1; k < parts.size(); ++k) {
                    if (more.size() < k) more.emplace_back();
                    std::string& cl = more[k - 1];
                    const size_t have = static_cast<size_t>(rtl::UTF8Length(cl));
                    if (have < offset) cl.append(offset - have, ' ');
                    cl += aligned(parts[k]);
                }
                std::string a = aligned(parts[0]);
                const int len = rtl::UTF8Length(a);
                if (len <= w) a.append(static_cast<size_t>(w - len + 1), ' ');
                main += a;
                offset += static_cast<size_t>(w) + 1;
            }
            lines.push_back(std::move(main));
            for (std::string& l : more) lines.push_back(std::move(l));
        }
    }
    if (!GridAlive()) return;  // its end notice freed the grid: the earlier file stays
    const auto encoding = unicode ? rtl::TTextFileEncoding::tfeUTF16LE : rtl::TTextFileEncoding::tfeAnsi;
    // The table has no reader: no size limit; the earlier bytes of an
    // append are copied as they are, the table following in their encoding.
    file.Write(lines, encoding);
}

// ----------------------------------------------------------------- numbers

double TGridFiles::CellToReal(int aCol, int aRow)
{
    const std::string text = FGrid.GetShownCellText(aCol, aRow);
    if (text.empty()) return 0.0;
    const std::string num = gridbase::ExtractNumberText(text);
    const char* first = num.data();
    const char* last = num.data() + num.size();
    const bool plus = first != last && *first == '+';
    double value = 0.0;
    const auto res = std::from_chars(first + (plus ? 1 : 0), last, value);
    if (num.empty() || res.ec != std::errc() || res.ptr != last) {
        const size_t at = res.ec == std::errc() ? static_cast<size_t>(res.ptr - first) : (plus ? 1 : 0);
        throw grid::ZEziDoroZezuz("Error at position: " + std::to_string(at + 1) + " in Cell [" +
                                  std::to_string(aCol) + ", " + std::to_string(aRow) + "].");
    }
    return value;
}

} // namespace gridio
