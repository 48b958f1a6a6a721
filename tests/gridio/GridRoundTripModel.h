// GridRoundTripModel: random string grid states and what each of the grid's
// file and clipboard formats gives back of a cell, for the round-trip test.
//
// A state is built into a grid (texts, merges, check boxes, a picture,
// hidden columns and rows, Multilinecells and SaveHiddenCells); the save
// text of every shown cell is taken from that grid (it is what every
// writer writes), and Expected() says per format what a reader gives back
// of it.  What a format cannot carry by its nature is said here, per
// format, and nowhere else.
#pragma once

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <iterator>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "gridio/GridFiles.h"
#include "platform/rtl/Strings.h"

namespace roundtrip {

enum class TFormat {
    NativeFile,    // SaveToFile (UTF-16) / LoadFromFile
    NativeStream,  // SaveToStream / LoadFromStream
    CSV,           // SaveToCSV (UTF-16, delimiter "," or guessed) / LoadFromCSV
    Fixed,         // SaveToFixed / LoadFromFixed with trimming
    XML,           // SaveToXML with empty cells / LoadFromXML
    Binary,        // SaveToBinFile / LoadFromBinFile
    Workbook,      // SaveToXLS / LoadFromXLS
    Assign,        // Assign to a fresh grid (the native stream, whole texts)
    TextClip,      // the clipboard's text: copy a rectangle, paste it
    CellClip,      // the private cell format: copy a rectangle, paste it
};

inline const char* Name(TFormat f)
{
    static const char* names[] = {"native file", "native stream", "CSV", "fixed width", "XML",
                                  "binary cells", "workbook", "assign", "text clipboard", "cell clipboard"};
    return names[static_cast<int>(f)];
}

// Hidden columns are written (by storage index) only by these, and only
// with SaveHiddenCells.
inline bool WritesHiddenColumns(TFormat f) { return f == TFormat::NativeFile || f == TFormat::CSV || f == TFormat::Fixed; }
// Whether the format writes the cell's save text (OnSaveCell, check-box
// texts, markup made plain) or its stored text.
inline bool WritesSaveText(TFormat f)
{
    return f != TFormat::Binary && f != TFormat::CellClip && f != TFormat::Assign;
}
// Whether the format writes the fixed right columns and fixed footer rows
// without SaveFixedCells (with it every format writes them).
inline bool WritesFixedEnds(TFormat f) { return f == TFormat::Binary || f == TFormat::Workbook || f == TFormat::Assign; }
// Whether the format carries the column widths (native text file and
// stream, cell stream) and the row heights (cell stream).
inline bool CarriesWidths(TFormat f)
{
    return f == TFormat::NativeFile || f == TFormat::NativeStream || f == TFormat::Binary;
}

struct TState {
    int Cols = 0, Rows = 0;  // fixed column 0 and row 0 included
    // The fixed columns at the right and fixed rows at the bottom (the last
    // RightCols columns and Footers rows); FloatFooter shows the last row
    // as the floating footer (which makes it a fixed footer row).
    int RightCols = 0, Footers = 0;
    bool FloatFooter = false;
    int DataCols() const { return Cols - RightCols; }
    int DataRows() const { return Rows - Footers; }
    // A column width and a row height set (index, pixels; -1: none), at
    // times beyond what the readers take.
    std::pair<int, int> Width{-1, 0}, Height{-1, 0};
    std::vector<std::vector<std::string>> Text;  // [row][real column]
    std::set<int> HiddenCols, HiddenRows;  // real indexes
    struct TMerge {
        int Col, Row, SpanX, SpanY;
    };
    std::vector<TMerge> Merges;
    std::vector<std::pair<gui::TPoint, bool>> Checks;  // empty cells with a check box
    gui::TPoint Picture{-1, -1};  // an empty cell with a bitmap
    gui::TPoint Markup{-1, -1};   // a cell of rich text or HTML
    bool MarkupRich = false;      // rich text, else HTML
    std::string MarkupPlain;      // its text without the markup
    bool CopyHTMLTags = true;     // CopyHTMLTagsToClipboard: else the clipboard takes HTML cells stripped
    bool SaveRTF = false;         // SaveWithRTF: the writers take rich text as it is, else its plain text
    bool Multi = false, SaveHidden = false;
    bool SaveVirt = true;  // SaveVirtCells: the writers take the shown text, else the stored one
    // Display handlers that change nothing, set on the writing grid once its
    // texts are read for the model: 1 OnGetDisplText, 2 OnGetDisplWideText,
    // 3 both.  Every format must read back as without them.
    int IdentityHooks = 0;
    bool SaveFixed = false;       // SaveFixedCells: the fixed row and column are written too
    bool GuessDelimiter = false;  // Delimiter 0: the CSV reader guesses it
    bool QuoteEmpty = true;       // QuoteEmptyCells
    // The XML export's ExportEmptyCells and its field names (empty: FIELDn;
    // fewer names than columns: FIELDn for the rest).
    bool XMLEmptyCells = true;
    std::vector<std::string> XMLNames;
    int Node = -1, NodeSpan = 0;  // a contracted node: its rows after the first are hidden
    bool HiddenRow(int r) const { return HiddenRows.count(r) || (Node > 0 && r > Node && r < Node + NodeSpan); }
};

// Pieces of cell texts: line breaks of each kind, tabs and quotes, the
// delimiters, non-Latin text and emoji, the escapes of the formats.
inline std::string RandomText(std::mt19937& rnd)
{
    static const char* pieces[] = {"a", "Zb", "0", "12.5", " ", "\t", "\"", "\"\"", ",", ";", "\r\n", "\n", "\r",
                                   "\xC3\xA4", "\xC3\xA9", "\xE4\xB8\xAD\xE6\x96\x87", "\xCE\xA9\xCE\xBB",
                                   "\xF0\x9F\x98\x80", "\xF0\x9F\x8E\x89", "&", "<", ">", "$", "'", "|", "#", "x y",
                                   "3.141592653589793", "-", "1e5", "0.1", "+", "@", "*"};
    if (rnd() % 10 < 4) return {};
    std::string t;
    for (int n = 1 + static_cast<int>(rnd() % 6); n > 0; --n) t += pieces[rnd() % std::size(pieces)];
    return t;
}

// What the grid may hold that no UTF-8 or UTF-16 text carries: a surrogate
// half in its three-byte form (the workbook reader gives one), then bytes
// that are not UTF-8.  No piece of RandomText holds either.
constexpr const char* kNotText[] = {"\xED\xA0\x80", "\xED\xBF\xBF", "\xE9", "\xFF"};

inline TState RandomState(std::mt19937& rnd)
{
    TState s;
    s.RightCols = rnd() % 4 == 0 ? 1 : 0;
    s.FloatFooter = rnd() % 6 == 0;
    s.Footers = s.FloatFooter || rnd() % 4 == 0 ? 1 : 0;
    s.Cols = 3 + static_cast<int>(rnd() % 5) + s.RightCols;
    s.Rows = 3 + static_cast<int>(rnd() % 7) + s.Footers;
    // Everything but texts stays within the data cells: the fixed right
    // columns and footer rows hold texts only.
    const int dataCols = s.DataCols(), dataRows = s.DataRows();
    s.Text.assign(static_cast<size_t>(s.Rows), std::vector<std::string>(static_cast<size_t>(s.Cols)));
    for (int r = 1; r < s.Rows; ++r)
        for (int c = 1; c < s.Cols; ++c) s.Text[r][c] = RandomText(rnd);
    // Now and then one cell of text a UTF-8 or UTF-16 text cannot carry
    // (see RefusedByTheWriter).
    if (rnd() % 8 == 0)
        s.Text[1 + rnd() % (s.Rows - 1)][1 + rnd() % (s.Cols - 1)] =
            RandomText(rnd) + kNotText[rnd() % std::size(kNotText)] + RandomText(rnd);
    // One cell at the cell-text limit now and then.
    if (rnd() % 25 == 0) s.Text[1 + rnd() % (s.Rows - 1)][1 + rnd() % (s.Cols - 1)] =
        std::string(gridio::kMaxGridTextLineBytes, 'x');
    // A wide column or a tall row now and then, at times beyond the limit
    // the readers hold for them.
    const int extents[] = {12, 150, 8193, gridio::kMaxGridFileExtent, gridio::kMaxGridFileExtent + 1};
    if (rnd() % 4 == 0) s.Width = {static_cast<int>(rnd() % s.Cols), extents[rnd() % std::size(extents)]};
    if (rnd() % 4 == 0) s.Height = {static_cast<int>(rnd() % s.Rows), extents[rnd() % std::size(extents)]};
    // One full of line breaks now and then: stored one byte a break by
    // some formats, two by others.
    if (rnd() % 25 == 0) {
        std::string breaks;
        const bool lone = rnd() % 2;
        const size_t size = lone ? gridio::kMaxGridTextLineBytes - 10 : gridio::kMaxGridTextLineBytes * 2 / 3;
        while (breaks.size() + 2 <= size) breaks += lone ? "\r" : "a\n";
        s.Text[1 + rnd() % (s.Rows - 1)][1 + rnd() % (s.Cols - 1)] = breaks;
    }
    s.Multi = rnd() % 2;
    s.SaveHidden = rnd() % 2;
    s.SaveFixed = rnd() % 3 == 0;
    s.GuessDelimiter = rnd() % 3 == 0;
    // Hidden columns (never the last one, never all non-fixed ones) and rows.
    for (int n = static_cast<int>(rnd() % 3); n > 0; --n) {
        const int c = 1 + static_cast<int>(rnd() % (dataCols - 2));
        if (static_cast<int>(s.HiddenCols.size()) + 2 < dataCols) s.HiddenCols.insert(c);
    }
    for (int n = static_cast<int>(rnd() % 3); n > 0; --n) {
        const int r = 1 + static_cast<int>(rnd() % (dataRows - 1));
        if (static_cast<int>(s.HiddenRows.size()) + 2 < dataRows) s.HiddenRows.insert(r);
    }
    // A vertical merge in a shown column.
    if (rnd() % 3 == 0) {
        const int c = 1 + static_cast<int>(rnd() % (dataCols - 1)), r = 1 + static_cast<int>(rnd() % (dataRows - 2));
        if (!s.HiddenCols.count(c) && !s.HiddenRows.count(r) && !s.HiddenRows.count(r + 1)) {
            s.Merges.push_back({c, r, 1, 2});
            s.Text[r + 1][c].clear();
        }
    }
    // A block across columns, at times beside or over the hidden ones (its
    // base column, a column inside, its last column, or one next to it),
    // which hide after it is made: writers write it over its shown columns.
    if (rnd() % 2 == 0 && dataCols >= 4) {
        const int w = 2 + static_cast<int>(rnd() % 2), h = 1 + static_cast<int>(rnd() % 2);
        int c = 1 + static_cast<int>(rnd() % (dataCols - w));
        if (!s.HiddenCols.empty() && rnd() % 3 != 0) {
            // Near a hidden column: from two before it to on it.
            const int hidden = *std::next(s.HiddenCols.begin(), static_cast<long>(rnd() % s.HiddenCols.size()));
            c = std::clamp(hidden - static_cast<int>(rnd() % static_cast<unsigned>(w + 1)), 1, dataCols - w);
        }
        const int r = 1 + static_cast<int>(rnd() % (dataRows - h));
        bool free = true;
        for (int k = r; k < r + h; ++k) free &= !s.HiddenRows.count(k);
        for (const auto& m : s.Merges)
            free &= c + w <= m.Col || m.Col + m.SpanX <= c || r + h <= m.Row || m.Row + m.SpanY <= r;
        // At least one of its columns stays shown.
        int shown = 0;
        for (int k = c; k < c + w; ++k) shown += s.HiddenCols.count(k) ? 0 : 1;
        if (free && shown > 0) {
            s.Merges.push_back({c, r, w, h});
            for (int j = r; j < r + h; ++j)
                for (int k = c; k < c + w; ++k)
                    if (j != r || k != c) s.Text[j][k].clear();
        }
    }
    auto emptyCell = [&]() -> gui::TPoint {
        for (int tries = 0; tries < 20; ++tries) {
            const int c = 1 + static_cast<int>(rnd() % (dataCols - 1)), r = 1 + static_cast<int>(rnd() % (dataRows - 1));
            bool merged = false;
            for (const auto& m : s.Merges)
                merged |= c >= m.Col && c < m.Col + m.SpanX && r >= m.Row && r < m.Row + m.SpanY;
            bool used = s.Picture.X == c && s.Picture.Y == r;
            for (const auto& ch : s.Checks) used |= ch.first.X == c && ch.first.Y == r;
            if (s.Text[r][c].empty() && !merged && !used) return {c, r};
        }
        return {-1, -1};
    };
    for (int n = static_cast<int>(rnd() % 3); n > 0; --n)
        if (const gui::TPoint p = emptyCell(); p.X > 0) s.Checks.push_back({p, rnd() % 2 == 1});
    if (rnd() % 4 == 0) s.Picture = emptyCell();
    // Rich text or HTML, which every file takes as plain text.
    if (rnd() % 4 == 0) {
        s.Markup = emptyCell();
        const bool rich = rnd() % 2;
        if (s.Markup.X > 0) {
            s.MarkupRich = rich;
            s.Text[s.Markup.Y][s.Markup.X] =
                rich ? "{\\rtf1\\ansi plain \\b bold\\b0\\par end\\tab last}" : "<b>bold</b> and\n<i>slanted</i>\tend";
            s.MarkupPlain = rich ? "plain bold\nend\tlast" : "bold and\nslanted\tend";
        }
    }
    // A contracted node over rows no other hidden row, merge or graphic
    // touches.
    if (rnd() % 5 == 0 && dataRows >= 5) {
        const int r = 1 + static_cast<int>(rnd() % (dataRows - 3));
        bool free = true;
        for (int k = r; k <= r + 2; ++k) {
            free &= !s.HiddenRows.count(k) && s.Picture.Y != k;
            for (const auto& m : s.Merges) free &= k < m.Row || k > m.Row + m.SpanY - 1;
            for (const auto& ch : s.Checks) free &= ch.first.Y != k;
        }
        if (free) {
            s.Node = r;
            s.NodeSpan = 3;
        }
    }
    s.QuoteEmpty = rnd() % 3 != 0;
    s.XMLEmptyCells = rnd() % 2;
    // Element names of letters beyond ASCII, marks and digits, one name
    // twice, at times fewer than the columns.
    static const char* names[] = {"First_name", "Gr\xC3\xB6\xC3\x9F" "e", "x.y", "_a-1", "same", "same", "\xC3\xA9t\xC3\xA9"};
    if (rnd() % 2)
        for (int n = static_cast<int>(rnd() % static_cast<unsigned>(s.Cols + 1)); n > 0; --n)
            s.XMLNames.push_back(names[rnd() % std::size(names)]);
    s.CopyHTMLTags = rnd() % 2;
    s.SaveRTF = rnd() % 2;
    return s;
}

// The state made a table of its heading row and one footer row only: no
// row between them to save (but with SaveFixedCells), nothing of what
// stands in data rows left.
inline void MakeRowless(TState& s)
{
    s.Footers = 1;
    s.Rows = 2;
    s.Text.resize(2);
    s.HiddenRows.clear();
    s.Merges.clear();
    s.Checks.clear();
    s.Picture = s.Markup = {-1, -1};
    s.Node = -1;
    s.NodeSpan = 0;
    if (s.Height.first >= s.Rows) s.Height = {-1, 0};
}

// A number text as sign, significant digits and the place of the decimal
// point among them ("-0012.50e1" as "-125" with the point after 3 digits).
inline std::string ScientificOf(const std::string& t)
{
    const std::size_t e = t.find_first_of("eE");
    std::string mantissa = t.substr(0, e);
    const long power = e == std::string::npos ? 0 : std::strtol(t.c_str() + e + 1, nullptr, 10);
    const bool negative = !mantissa.empty() && mantissa[0] == '-';
    if (negative) mantissa.erase(0, 1);
    const std::size_t dot = mantissa.find('.');
    long point = static_cast<long>(dot == std::string::npos ? mantissa.size() : dot) + power;
    if (dot != std::string::npos) mantissa.erase(dot, 1);
    while (!mantissa.empty() && mantissa[0] == '0') mantissa.erase(0, 1), --point;
    while (!mantissa.empty() && mantissa.back() == '0') mantissa.pop_back();
    if (mantissa.empty()) return "0";
    return (negative ? "-" : "") + mantissa + "@" + std::to_string(point);
}

// A spreadsheet takes a text that reads whole as a finite number as that
// number when the number is the text's own value: it comes back as the
// shortest text of the same double ("12.50" as "12.5", "1e5" as "1e+05";
// every one of 17 digits kept).  A text no double holds (20 digits of an
// identifier) stays the text.
inline std::string AsWorkbookNumber(const std::string& t)
{
    double d = 0;
    const auto res = std::from_chars(t.data(), t.data() + t.size(), d);
    if (t.empty() || res.ec != std::errc() || res.ptr != t.data() + t.size() || !std::isfinite(d)) return t;
    char buf[64];
    const std::string shortest(buf, std::to_chars(buf, buf + sizeof buf, d).ptr);
    return ScientificOf(shortest) == ScientificOf(t) ? shortest : t;
}

// Every line break of a text as one LF.
inline std::string BreaksAsLF(std::string t)
{
    t = rtl::StringReplace(t, "\r\n", "\n");
    std::replace(t.begin(), t.end(), '\r', '\n');
    return t;
}

// Every line break of a text as CR LF, the grid's own.
inline std::string BreaksAsCRLF(const std::string& t) { return rtl::StringReplace(BreaksAsLF(t), "\n", "\r\n"); }

// What a reader gives back of a cell whose writer took text t.  Per format:
// - native file and stream: the text, Multilinecells on or off;
// - binary cells, cell clipboard, assign: the text as it was;
// - CSV, workbook and text clipboard: the text, each line break (CR LF,
//   CR or LF) as CR LF, the grid's own line break (the file has one mark
//   for a break; the workbook and the clipboard write it as LF);
// - fixed width: the format has no line breaks (a blank stands for each
//   of CR LF, CR and LF); its fields are trimmed on reading, never cut;
// - XML: the text (with QuoteEmptyCells, a cell of just two double quotes,
//   the export's mark of an empty cell, is refused by the writer: see
//   RefusedByTheWriter);
// - workbook: the reader takes the sheet's used range: leading empty rows
//   and columns are not carried, see the driver.
// - text clipboard: a rich text cell, and an HTML one without
//   CopyHTMLTags, as its plain text (the driver passes it).
// Hidden rows are written by no format; hidden columns only as
// WritesHiddenColumns says; a merge's text goes into every cell it covers
// (only the cell stream keeps the merge itself); check boxes and pictures
// only in the cell stream and cell clipboard.
// Whether a writer refuses a cell's text t, naming the cell, as one its
// reader would give back changed: with QuoteEmptyCells, XML's "" is the
// mark of an empty cell; a piece of kNotText goes through the workbook and
// Assign, every text writer refuses it (the cell clipboard too, which puts
// the text beside its cells); the cell stream keeps a half but refuses a
// byte that is not UTF-8.
inline bool RefusedByTheWriter(TFormat f, const std::string& t, bool quoteEmpty)
{
    const auto holds = [&](size_t from, size_t to) {
        return std::any_of(std::begin(kNotText) + from, std::begin(kNotText) + to,
                           [&](const char* p) { return t.find(p) != std::string::npos; });
    };
    if (f == TFormat::Workbook || f == TFormat::Assign) return false;
    if (f == TFormat::Binary) return holds(2, std::size(kNotText));
    return (f == TFormat::XML && quoteEmpty && t == "\"\"") || holds(0, std::size(kNotText));
}

inline std::string Expected(TFormat f, const std::string& t, bool /*multiLineCells*/)
{
    switch (f) {
    case TFormat::NativeFile:
    case TFormat::NativeStream: return t;
    case TFormat::Fixed: {
        // Nothing cut: the writer measures each column by its fields as
        // written.
        std::string b = rtl::StringReplace(t, "\r\n", " ");
        std::replace_if(b.begin(), b.end(), [](char ch) { return ch == '\r' || ch == '\n'; }, ' ');
        return rtl::Trim(b);
    }
    case TFormat::CSV:
    case TFormat::TextClip: return BreaksAsCRLF(t);
    case TFormat::Workbook: return AsWorkbookNumber(BreaksAsCRLF(t));
    default: return t;
    }
}

} // namespace roundtrip
