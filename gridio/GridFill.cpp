// GridClipboard: the smart fill of a selection larger than the pasted
// block (one value, a series, tiles) and the selection paste that runs it.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "gridio/GridClipboard.h"
#include "gridio/GridPasteSteps.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Format.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/Variant.h"
#include "grid/ExGridRunScopes.h"

namespace gridio {

using grid::TExStringGrid;
using grid::TGridImportState;

namespace {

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

// Each handler asked may move the cell: it is found again after each.  One
// whose row is out of view takes the value where no handler is left to ask
// (as a paste's); a handler that would be asked, or a column out of view,
// stops the fill rather than write or drop the value unasked.
bool TGridClipboard::FillCell(TCellTargets& cells, int c, int r, std::string value, bool exemptTopLeft,
                              const gui::TGridRect& s, gui::TRect* written)
{
    int col = -1, row = -1;
    auto aimed = [&] {
        col = cells.Col(c);
        row = cells.Row(r);
        if (col < 0 && cells.HiddenRealCol(c) >= 0) throw grid::ZEziDoroZezuz("The grid changed while it was pasted");
        return col >= 0 && row != -1;
    };
    auto shown = [&] { return row != gridbase::TBaseGrid::kUndoRowHidden; };
    bool edit = true, fire = !(exemptTopLeft && c == s.Left && r == s.Top);
    CheckPlaces();
    if (!aimed()) return false;
    if (shown()) {
        edit = false;
        if (!Editable(col, row) || !aimed()) return false;
    }
    if (shown() && fire) {
        fire = false;
        if (!Fires(col, row, value) || !aimed()) return false;
    }
    CheckPlaces();
    if (!shown()) StopIfOutOfViewAsks(value, edit, fire);
    if (shown()) FGrid.PasteCellText(col, row, value);
    else FGrid.PasteHiddenCellText(col, cells.RowName(r), value);
    StopIfGone();  // a change handler freed the grid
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
    CheckPlaces();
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
    bool Source(int c, int r, std::string& text);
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

// The text of the pattern's cell at (c, r) for a later one; false where
// it is gone.  One a handler took out of view stops the fill, as its
// value would: the cell it feeds has a handler to ask.
bool TGridClipboard::TSeriesFill::Source(int c, int r, std::string& text)
{
    if (FClip.FillSourceText(FCells, c, r, text)) return true;
    if (FCells.HiddenRealCol(c) >= 0 || FCells.Row(r) == gridbase::TBaseGrid::kUndoRowHidden)
        throw grid::ZEziDoroZezuz("The grid changed while it was pasted");
    return false;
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
            if (Source(FSel.Left, rows[i - static_cast<std::size_t>(n)], t))
                FClip.FillCell(FCells, FSel.Left, rows[i], t, false, FSel);
    } else {
        for (int c = FSel.Left + n; c <= FSel.Right; ++c)
            if (Source(c - n, FSel.Top, t)) FClip.FillCell(FCells, c, FSel.Top, t, false, FSel);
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
        StopIfGone();
        // The pasted value, where the paste's handler may have moved its cell.
        const int c0 = cells.Col(s.Left), r0 = cells.Row(s.Top);
        std::string v;
        const bool pasted = PastedText(cells, s.Left, s.Top, 0, 0, v);
        StopIfGone();
        if (!pasted) {
            FGrid.AfterPaste();
            return;
        }
        bool state = false;
        // GetCheckBoxState takes a real row.
        const bool box = c0 >= 0 && r0 >= 0 &&
                         FGrid.GetCheckBoxState(FGrid.DisplayToRealCol(c0), FGrid.DisplayToRealRow(r0), state);
        StopIfGone();
        if (box) v = state ? FGrid.CheckTrue() : FGrid.CheckFalse();
        // The top-left cell is where the value came from: written again, it
        // would make a step of a fill whose every other cell is refused.
        for (int c = s.Left; c <= s.Right; ++c)
            for (int r = s.Top; r <= s.Bottom; ++r) {
                if (c == s.Left && r == s.Top) continue;
                gui::TRect written{0, 0, -1, -1};
                if (FillCell(cells, c, r, v, true, s, &written) && written.Left >= 0)
                    FGrid.PastedCellsChanged(FGrid.ClipTopLeft(), written, TExStringGrid::TClipOperation::coCopy);
                StopIfGone();
            }
    } catch (const TPasteGridGone&) {
        throw;
    } catch (...) {
        if (GridAlive()) FGrid.AfterPaste();
        throw;
    }
    FGrid.AfterPaste();
}

void TGridClipboard::SmartFill(const gui::TGridRect& s, int n, int lines)
{
    // The paste's handlers ran since it began: a fill whose cells are
    // planned only now stops where any but its own steps reshaped the
    // grid, one whose cells are taken by place where a handler it does not
    // follow did.
    if (!FFillCells) CheckOwnShape();
    else if (!FFillCells->Tracked()) CheckShape();
    TGridUpdate update(FGrid);
    TGrowthNotices growth(FGrid, FShape, FGrowth);
    const rtl::TRestoreOnExit<TGrowthNotices*> growing(FGrowth, &growth);
    const gui::TPoint block = FBlock;
    // An inserting fill writes the rows it inserts: they are planned once there.
    if (InsertTheSelectionsRows(s, block) || !FFillCells) PlanFill(s);
    TCellTargets& targets = *FFillCells;
    const int cells = (s.Right - s.Left + 1) * (s.Bottom - s.Top + 1);
    // One copied cell comes as its text and a tab: one value, however the
    // empty field after the tab is counted.  Told by the block's texts, not
    // by the cells they landed on (a handler may have hidden a column
    // between them).
    const std::optional<std::string>& second = FPastedTexts[0][1];
    const bool oneCell = FPastedTexts[0][0] && (!second || second->empty());
    if (n == 2 && lines == 1 && oneCell) n = 1;
    if (n == 1 && cells > 1) FillWithOneValue(s, targets);
    else if (s.Left == s.Right || s.Top == s.Bottom) {
        if (n >= 2) SeriesFill(s, block, targets);
    } else {
        TileBlock(s, block, targets);
    }
    StopIfGone();
    growth.Tell();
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
    Grow(s.Top + block.Y, [&] {
        FGrid.InsertRows(s.Top + block.Y, height - block.Y, true);
        return TOwnStep{height - block.Y, 0, s.Top + block.Y};
    });
    return true;
}

void TGridClipboard::PlanFill(const gui::TGridRect& s)
{
    FFillRows = FillRows(s.Top, s.Bottom);
    FFillCells.emplace(FGrid, gui::TRect{s.Left, s.Top, s.Right, s.Bottom}, "while it was pasted");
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
            CheckPlaces();
            const int tileRows = static_cast<int>(std::min(height, rows.size() - i));
            // The tile goes to the rows and column it was aimed at, wherever
            // a handler of an earlier tile took them.
            std::vector<unsigned> names;
            int r = -1;
            for (std::size_t k = i; k < i + static_cast<std::size_t>(tileRows); ++k) {
                if (cells.RowName(rows[k]) != 0) names.push_back(cells.RowName(rows[k]));
                if (r < 0) r = cells.Row(rows[k]);
            }
            const int c = TileColumn(cells, static_cast<int>(left), std::min<long long>(block.X, s.Right - left + 1));
            if (c < 0) continue;
            // The tile's fields go to the columns after c by place: no
            // handler since the last one the fill follows (the closing
            // notice of the tile before) reshaped the grid, nor do the
            // handlers of its cell becoming current.
            CheckShape();
            if (r >= 0) FGrid.SetRow(r);
            else r = FGrid.FixedRows();  // every row of the tile out of view: it stands for them
            StopIfGone();                 // a row-change handler freed the grid
            FGrid.SetCol(c);
            CheckShape();
            const gui::TRect clip{c, r, c + s.Right - static_cast<int>(left), r + tileRows - 1};
            rtl::TRestoreOnExit<const std::vector<unsigned>*> tileNames(FTileRowNames, names.empty() ? nullptr : &names);
            int lines = 0, fields = 0;
            PasteClipboardInto(c, r, lines, fields, &clip);
        }
}

// The shown column a tile of width columns planned from left goes to; -1
// for a tile whose columns are gone.  Its fields go to the columns after it
// by place: a column of it a handler hid, or one moved apart from the
// others, stops the fill rather than drop or misplace a value.
int TGridClipboard::TileColumn(TCellTargets& cells, int left, int width) const
{
    const int c = cells.Col(left);
    for (int k = 0; k < width; ++k) {
        const int col = cells.Col(left + k);
        if (cells.HiddenRealCol(left + k) >= 0 || (c >= 0 && col != c + k))
            throw grid::ZEziDoroZezuz("The grid changed while it was pasted");
    }
    return c;
}

// A cell block goes into the rows one below the other from its first: its
// tile stops where a handler of an earlier tile took the rows the tile
// names apart or out of view (a text tile finds each row by its name).
void TGridClipboard::CheckTileRows(int aRow) const
{
    if (!FTileRowNames) return;
    gridbase::TBaseGrid& base = FGrid;
    for (std::size_t k = 0; k < FTileRowNames->size(); ++k)
        if (base.UndoRowOf((*FTileRowNames)[k]) != aRow + static_cast<int>(k))
            throw grid::ZEziDoroZezuz("The grid changed while it was pasted");
}

void TGridClipboard::PasteSelectionFromClipboard()
{
    if (!FGrid.CloseOpenEditors()) return;
    FGrid.ImportNotification(TGridImportState::isImportStart, -1);
    if (!GridAlive()) return;
    FFullPaste = false;
    EndPasteAfter([&] {
        FGrid.WidenSelectionToMerges();
        const gui::TGridRect s = FGrid.Selection();
        int lines = 0, fields = 0;
        const bool rowSelect = FGrid.Options().Contains(gui::TGridOption::goRowSelect);
        const int cells = (s.Right - s.Left + 1) * (s.Bottom - s.Top + 1);
        const TPasteShapeHold shape(FShape, FGrid);
        // A fill stopped half-way takes the paste before it back too: the
        // rows of the selection and those the block pasted first reaches
        // (every row from the selection's top where rows are inserted).
        std::optional<TPasteTakeBack> takeBack;
        // The change notices of the paste and of the fill are told once the
        // fill has written, inside its take-back: no handler reshapes the
        // grid between the paste and the fill's writes.
        std::optional<TGrowthNotices> notices;
        const rtl::TRestoreOnExit<TGrowthNotices*> held(FGrowth);
        if (FGrid.Navigation()->AllowSmartClipboard() && cells > 1) {
            FGrowth = &notices.emplace(FGrid, FShape, FGrowth);
            const int64_t block = ClipboardBlockLines();
            const bool insert = block < 0 || FGrid.Navigation()->ClipboardPasteAction() == grid::TClipboardPasteAction::paInsert;
            takeBack.emplace(FGrid, FTakeBackHeld, s.Top, std::max<int64_t>(s.Bottom - s.Top + 1, block), insert);
            // The fill's cells are named before the paste's first handler.
            if (!insert) PlanFill(s);
        }
        auto planEnds = rtl::OnScopeExit([this] { FFillCells.reset(); });
        // The paste and its fill are one undo step, made at the first
        // change: a fill that changes nothing leaves the undone steps.
        auto sequenceEnds = grid::UndoSequence(FGrid.UndoRedo());
        const int n = PasteClipboardAtCell(rowSelect ? FGrid.FixedCols() : s.Left, s.Top, lines, fields);
        if (FGrid.Navigation()->AllowSmartClipboard() && n - 1 != cells) SmartFill(s, n, lines);
        sequenceEnds.Run();
        if (notices) notices->Tell();
        if (takeBack) takeBack->Keep();
    });
}

} // namespace gridio
