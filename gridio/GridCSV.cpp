// GridFiles: CSV and fixed-width files.
#include <algorithm>
#include <string_view>

#include "gridio/GridFiles.h"
#include "gridio/TextChars.h"
#include "grid/ExGridRunScopes.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Exceptions.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFiles.h"

namespace gridio {

namespace {

constexpr char kCandidates[] = {',', ';', '#', '\t', '|', '@', '*', '-', '+', '&'};

bool Has(const std::string& s, char c) { return s.find(c) != std::string::npos; }

// Byte offset of character index i (0-based) in UTF-8 text.
size_t CharOffset(std::string_view s, int i)
{
    size_t at = 0;
    while (at < s.size() && i > 0) {
        ++at;
        while (at < s.size() && (static_cast<uint8_t>(s[at]) & 0xC0) == 0x80) ++at;
        --i;
    }
    return at;
}

std::string CharSub(std::string_view s, int from, int count)
{
    const size_t a = CharOffset(s, from);
    const size_t b = a + CharOffset(s.substr(a), count);
    return std::string(s.substr(a, b - a));
}

// The widths of the fields written, before any line is built: one below 1
// would leave its column's texts out, and a line at least as long as their
// sum beyond what the reader takes is refused with the reader's message.
void CheckFixedWidths(const std::vector<int>& widths, int fields)
{
    int64_t total = 0;
    for (int k = 0; k < fields; ++k) {
        const int w = widths[static_cast<size_t>(k)];
        if (w < 1)
            throw grid::ZEziDoroZezuz("Invalid field width " + std::to_string(w) + " for field " + std::to_string(k + 1));
        total += w;
    }
    CheckGridLineLimit(static_cast<size_t>(total), 1);
}

// Byte offsets of character indexes in one UTF-8 line, asked for in rising
// order: the fields of a line are found in one walk of it, not a walk from
// its start per field.  An index below the last one asked for starts over.
class TCharCursor {
public:
    explicit TCharCursor(std::string_view s) : S(s) {}
    size_t Offset(int64_t i)
    {
        if (i < FChar) FChar = 0, FAt = 0;
        while (FAt < S.size() && FChar < i) {
            ++FAt;
            while (FAt < S.size() && (static_cast<uint8_t>(S[FAt]) & 0xC0) == 0x80) ++FAt;
            ++FChar;
        }
        return FAt;
    }
    // The count characters from character from (a negative from counts
    // from the line's start, the count kept).
    std::string_view Sub(int64_t from, int64_t count)
    {
        const size_t a = Offset(std::max<int64_t>(from, 0));
        const size_t b = Offset(std::max<int64_t>(from, 0) + count);
        return S.substr(a, b - a);
    }

private:
    std::string_view S;
    int64_t FChar = 0;
    size_t FAt = 0;
};

// Whether a line ends inside a quoted field.  A field is quoted only when
// its first character is a double quote; a quote elsewhere is a stray one,
// dropped on reading.  open says the line goes on a quoted field of the
// line before it.
bool EndsInsideQuotes(std::string_view l, char d, bool open)
{
    bool atStart = !open, inQuotes = open;
    for (size_t i = 0; i < l.size(); ++i) {
        const char ch = l[i];
        if (inQuotes) {
            if (ch != '"') continue;
            if (i + 1 < l.size() && l[i + 1] == '"') ++i;
            else inQuotes = false;
        } else if (d && ch == d) {
            atStart = true;
        } else {
            inQuotes = atStart && ch == '"';
            atStart = false;
        }
    }
    return inQuotes;
}

// Whether a line that goes on a quoted field holds the field's closing
// quote: a double quote that is not one of a doubled pair.
bool HoldsClosingQuote(std::string_view l)
{
    for (size_t i = l.find('"'); i != std::string_view::npos; i = l.find('"', i)) {
        if (i + 1 < l.size() && l[i + 1] == '"') i += 2;
        else return true;
    }
    return false;
}

// For each line index i, the first line from i on that holds a closing
// quote (npos when none does); one entry more for the end of the text.
std::vector<size_t> NextClosingLines(const std::vector<std::string>& lines)
{
    std::vector<size_t> next(lines.size() + 1, std::string::npos);
    for (size_t i = lines.size(); i-- > 0;) next[i] = HoldsClosingQuote(lines[i]) ? i : next[i + 1];
    return next;
}

// The records of a CSV text.  A quoted field may hold line breaks, as other
// programs write them: a line that ends inside a quoted field goes on in the
// next line, the break joining the two as the cell's own line break.  That
// holds only when a later line closes the field; an unterminated quote
// otherwise would swallow the rest of the file, so its line is then read on
// its own (the open field reads as empty).  The grid's own files keep their
// breaks as character 11 inside a line and are not touched.
std::vector<std::string> JoinQuotedLineBreaks(const std::vector<std::string>& lines, char d)
{
    const std::vector<size_t> closing = NextClosingLines(lines);
    std::vector<std::string> records;
    records.reserve(lines.size());
    bool open = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& l = lines[i];
        if (open) {
            records.back() += "\r\n";
            records.back() += l;
        } else {
            records.push_back(l);
        }
        open = EndsInsideQuotes(l, d, open) && closing[i + 1] != std::string::npos;
    }
    return records;
}

// The raw fields of one record, each before unescaping.  A field that
// begins with a double quote runs to its closing quote (FindClosingQuote);
// without one it is empty and the text up to the next delimiter is lost.
// After a quoted field the text up to the next delimiter is dropped, and
// with no delimiter left the rest of the line goes with it.  The line is
// walked once from front to back.
std::vector<std::string_view> SplitCSVFields(std::string_view line, char d)
{
    std::vector<std::string_view> fields;
    size_t k;
    while (d && (k = line.find(d)) != std::string_view::npos) {
        std::string_view field;
        if (line.front() == '"') {
            line.remove_prefix(1);
            const int q = gridbase::FindClosingQuote('"', line);
            if (q > 0) {
                field = line.substr(0, static_cast<size_t>(q - 1));
                line.remove_prefix(static_cast<size_t>(q));
            }
            k = line.find(d);
            if (k == std::string_view::npos) {
                fields.push_back(field);
                return fields;
            }
        } else {
            field = line.substr(0, k);
        }
        fields.push_back(field);
        line.remove_prefix(k + 1);
    }
    if (!line.empty()) {
        if (line.front() == '"') line.remove_prefix(1);
        if (!line.empty() && line.back() == '"') line.remove_suffix(1);
        fields.push_back(line);
    }
    return fields;
}

// A CSV file's bytes, their size checked against the limit first.
std::string ReadCSVBytes(const std::string& fileName) { return ReadGridFileBytes(fileName); }

// A CSV file's text, and whether it is 8-bit text (no byte-order mark):
// OEM conversion belongs to 8-bit text only, a Unicode file holds its
// characters themselves.  With oem, 8-bit bytes are taken as characters of
// the ANSI page, each carrying the OEM byte that ConvertFromOem turns back.
struct TCSVText {
    std::string Text;
    bool EightBit = true;
};

TCSVText DecodeCSVBytes(const std::string& bytes, bool oem)
{
    rtl::TTextFileEncoding found{};
    TCSVText t{rtl::DecodeTextFileBytes(bytes, &found), found == rtl::TTextFileEncoding::tfeAnsi};
    if (oem && t.EightBit) t.Text = rtl::CodePageToUTF8(bytes, rtl::AnsiCodePage());
    return t;
}

bool HoldsHighBytes(const std::string& t)
{
    return std::any_of(t.begin(), t.end(), [](char ch) { return static_cast<unsigned char>(ch) >= 0x80; });
}

// An unmarked 8-bit file beyond ASCII that is not UTF-8 may hold OEM text
// or ANSI text, and nothing in its bytes tells which.  A grid with
// OemConvert takes it as OEM text, as its reader does (AppendCSVLines does
// not ask); one without would add lines beyond ASCII that read back in one
// of the two only, so such an append is refused.
void CheckAppendEightBitText(const std::string& fileName, const std::string& earlierBytes,
                             const std::vector<std::string>& added)
{
    if (!HoldsHighBytes(earlierBytes) || FindNotUTF8(earlierBytes) == std::string::npos) return;
    if (std::none_of(added.begin(), added.end(), HoldsHighBytes)) return;
    throw grid::ZEziDoroZezuz("Cannot append to " + fileName +
                              ": its 8-bit text may be OEM text or not, and nothing tells which, so rows beyond ASCII "
                              "would not read back with the file's own");
}

// OEM text goes to disk as the OEM page's bytes.  In memory those bytes are
// carried as characters of the ANSI page (ConvertToOem), which a file
// without a mark holds byte for byte.
void WriteOemLines(const std::string& fileName, const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& l : lines) text += l + "\r\n";
    WriteGridFile(fileName, rtl::UTF8ToCodePage(text, rtl::AnsiCodePage()));
}

// The text as OEM bytes (ConvertToOem); a text the OEM page cannot hold
// (it would read back with "?" or another character) is refused, naming
// its cell, before anything is written.
void ToOemOrRefuse(std::string& t, int aCol, int aRow)
{
    const bool ascii = std::all_of(t.begin(), t.end(), [](char ch) { return static_cast<unsigned char>(ch) < 0x80; });
    if (ascii) return;
    const std::string text = t;
    gridbase::ConvertToOem(t);
    std::string back = t;
    gridbase::ConvertFromOem(back);
    if (back != text)
        throw grid::ZEziDoroZezuz("Cell [" + std::to_string(aCol) + ", " + std::to_string(aRow) +
                                  "] holds characters the OEM code page cannot hold");
}

// The size of a cell's text as the reader gives it back: each line break
// (CR LF, a lone CR or LF) returns as CR LF, so a lone one grows by a byte.
// The writer bounds this size, so a cell it takes reads back within the
// limit every reader and writer holds a cell to.
size_t CSVReadBackSize(const std::string& t)
{
    size_t lone = 0;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
        else if (t[i] == '\r' || t[i] == '\n') ++lone;
    }
    return t.size() + lone;
}

// Raises for a cell that would read back beyond the cell limit, naming its
// own size and, where it differs, the size it reads back as.
void CheckCSVCellSize(const std::string& t)
{
    const size_t back = CSVReadBackSize(t);
    if (back > kMaxGridTextLineBytes && back != t.size())
        throw grid::ZEziDoroZezuz("Invalid grid file: a cell text of " + std::to_string(t.size()) + " bytes (" +
                                  std::to_string(back) + " as the file gives it back, each line break as CR LF), more than " +
                                  std::to_string(kMaxGridTextLineBytes));
    CheckGridCellText(back);
}

// The reader's marks have no escape, so the writer refuses a cell holding
// one: character 11, the plain form's line break, and in the Java form
// "~", its line break, and a lone "^", its empty field.
void CheckNoCSVMarks(const std::string& t, bool java, int aCol, int aRow)
{
    const auto refuse = [&](const std::string& why) {
        throw grid::ZEziDoroZezuz("Cell [" + std::to_string(aCol) + ", " + std::to_string(aRow) + "] holds " + why);
    };
    if (!java && Has(t, '\v')) refuse("character 11, which the file reads back as a line break");
    if (java && Has(t, '~')) refuse("\"~\", which the file reads back as a line break");
    if (java && t == "^") refuse("\"^\", which the file reads back as an empty cell");
}

// Whether bytes open like a byte-order mark (UTF-8 or UTF-16, either order),
// which the reader takes as the file's encoding.
bool OpensLikeAByteOrderMark(std::string_view bytes)
{
    return bytes.starts_with("\xEF\xBB\xBF") || bytes.starts_with("\xFF\xFE") || bytes.starts_with("\xFE\xFF");
}

// Whether a file's first field, as written, would read as a byte-order mark
// and the file with it as another encoding: U+FEFF in UTF-8, and with oem
// the OEM bytes that match a mark ("\u2229\u2557\u2510" is EF BB BF in page
// 437).  Quoted, the file opens with the quote instead.  Only its first
// characters are converted: a mark is at most three bytes.
bool FieldOpensLikeAByteOrderMark(const std::string& t, bool oem)
{
    if (!oem) return OpensLikeAByteOrderMark(t);
    return OpensLikeAByteOrderMark(rtl::UTF8ToCodePage(CharSub(t, 0, 3), rtl::AnsiCodePage()));
}

// A field's line breaks so that the field stays on its line: each (CR LF,
// a lone CR or a lone LF) as character 11, the field quoted; with JavaCSV
// as "~".  Both read back as CR LF, the grid's own line break.  Returns
// whether the field must be quoted.
bool EncodeCSVBreaks(std::string& t, bool java)
{
    const char mark = java ? '~' : '\v';
    t = rtl::StringReplace(t, "\r\n", std::string(1, mark));
    for (char& ch : t)
        if (ch == '\r' || ch == '\n') ch = mark;
    return !java;
}

// How a CSV file's fields are written.
struct TCSVFieldForm {
    char Delimiter;  // the one written
    bool Guessed;    // no delimiter set: the reader guesses one
    bool Java, Oem, AlwaysQuotes, QuoteEmptyCells;

    // Without a delimiter set the reader guesses one: a field holding any
    // character it may guess goes quoted, so that only the delimiters
    // between fields are left for the guess.
    bool HoldsDelimiter(const std::string& t) const
    {
        if (!Guessed) return Has(t, Delimiter);
        return t.find_first_of(std::string_view(kCandidates, std::size(kCandidates))) != std::string::npos;
    }
};

// A cell's text as its field.  Every check of what the reader will see is
// made on the text as written: with Oem that is the OEM bytes (carried as
// ANSI-page characters, as the reader decodes them), whose size and marks
// may differ from the cell's own text.  opensFile: the field is the file's
// first, whose bytes must not look like a byte-order mark.
std::string CSVField(const std::string& text, const TCSVFieldForm& form, bool opensFile, int aCol, int aRow)
{
    CheckTextCell(text, aCol, aRow);
    std::string t = text;
    // The field goes out as OEM bytes, which the reader converts back.
    if (form.Oem) ToOemOrRefuse(t, aCol, aRow);
    CheckCSVCellSize(t);
    CheckNoCSVMarks(t, form.Java, aCol, aRow);
    t = gridbase::DoubleQuoteMarks(t);
    bool quoted = false;
    if (form.AlwaysQuotes || (!form.HoldsDelimiter(t) && Has(t, '"')) ||
        (opensFile && FieldOpensLikeAByteOrderMark(t, form.Oem))) {
        t = '"' + t + '"';
        quoted = true;
    }
    if (t.empty()) {
        if (form.Java) t = "^";
        else if (form.QuoteEmptyCells) t = "\"\"";
    }
    // Any line break is encoded, Multilinecells or not: a raw one would end
    // the record and move every later row.
    if (form.HoldsDelimiter(t) || t.find_first_of("\r\n") != std::string::npos) {
        const bool quote = EncodeCSVBreaks(t, form.Java) || form.HoldsDelimiter(t);
        if (quote && !quoted) t = '"' + t + '"';
    }
    return t;
}

} // namespace

namespace {

// The line with the contents of its quoted fields left out (their quotes
// kept): a delimiter inside a quoted field does not count for the guess.
// A quote never closed quotes nothing: the rest of the line counts.
std::string OutsideQuotes(const std::string& line)
{
    std::string out;
    bool quoted = false;
    size_t opened = 0;  // where the open quoted field's text starts
    for (size_t i = 0; i < line.size(); ++i) {
        const char ch = line[i];
        if (ch == '"') {
            if (quoted && i + 1 < line.size() && line[i + 1] == '"') ++i;  // an escaped quote
            else {
                quoted = !quoted;
                opened = i + 1;
                out += ch;
            }
        } else if (!quoted) out += ch;
    }
    if (quoted) out += line.substr(opened);
    return out;
}

} // namespace

char TGridFiles::DetectDelimiter(const std::string& line1, const std::string& line2)
{
    const std::string l1 = OutsideQuotes(line1), l2 = OutsideQuotes(line2);
    char found = '\0';
    int best = 0;
    for (char d : kCandidates) {
        const int k1 = gridbase::CountClosingQuotes(d, l1), k2 = gridbase::CountClosingQuotes(d, l2);
        if (k1 == k2 && k1 > best) {
            found = d;
            best = k1;
        }
    }
    if (found) return found;
    for (char d : kCandidates) {
        const int k1 = gridbase::CountCharOccurrences(d, l1), k2 = gridbase::CountCharOccurrences(d, l2);
        if (k1 == k2 && k1 > best) {
            found = d;
            best = k1;
        }
    }
    if (found) return found;
    for (char d : kCandidates) {
        const int k1 = gridbase::CountCharOccurrences(d, l1), k2 = gridbase::CountCharOccurrences(d, l2);
        if (k1 > best || k2 > best) {
            found = d;
            best = std::max(k1, k2);
        }
    }
    return found;
}

// --------------------------------------------------------------- writing

namespace {

// A delimiter the reader cannot split a line at: a quote opens quoted
// fields, a line break ends the record, and a byte of a multi-byte
// character would cut characters apart.
void CheckCSVDelimiter(char d)
{
    const auto b = static_cast<unsigned char>(d);
    if (d == '"' || d == '\r' || d == '\n' || b >= 0x80)
        throw grid::ZEziDoroZezuz("Invalid CSV delimiter: character " + std::to_string(b) +
                                  " cannot separate fields (a quote, a line break or a byte of a multi-byte character)");
}

rtl::TTextFileEncoding CSVEncoding(bool unicode)
{
    return unicode ? rtl::TTextFileEncoding::tfeUTF16LE : rtl::TTextFileEncoding::tfeAnsi;
}

// An append keeps the earlier bytes whole, OEM text or not: the added lines
// follow in the file's own encoding (or the append is refused).  With oem
// the earlier 8-bit text is OEM text, the form the added lines take.
void AppendCSVLines(const std::string& fileName, const std::string& earlierBytes, const TCSVText& earlier,
                    const std::vector<std::string>& added, bool unicode, bool oem)
{
    if (earlier.EightBit && !earlier.Text.empty() && !oem) CheckAppendEightBitText(fileName, earlierBytes, added);
    WriteGridFile(fileName, AppendedTextFileBytes(fileName, earlierBytes, added, CSVEncoding(unicode), oem));
}

} // namespace

void TGridFiles::WriteCSV(const std::string& fileName, bool unicode, bool append)
{
    const TFreedSaveTold told(*this);
    CheckCSVDelimiter(FGrid.Delimiter());
    // Appending needs the file: a missing one fails here, before anything is written.
    const std::string earlierBytes = append ? ReadCSVBytes(fileName) : std::string();
    CheckAppendWholeUnits(fileName, earlierBytes);
    const TCSVText earlier = DecodeCSVBytes(earlierBytes, FGrid.OemConvert());
    std::vector<std::string> lines = rtl::SplitTextLines(earlier.Text);
    // A file with content keeps its own encoding: fields are OEM converted
    // only where the file is 8-bit text, a Unicode file holds them as they are.
    const bool unicodeOut = earlier.Text.empty() ? unicode : !earlier.EightBit;
    const bool oem = FGrid.OemConvert() && !unicodeOut;
    // The earlier lines are kept as their bytes, the new ones follow in their encoding.
    const size_t earlierLines = lines.size();
    const int h = Hidden();
    // The grid the reader would make of the file, checked as it checks it.
    const int64_t rows = int64_t{FGrid.SaveRowCount()} + (FGrid.SaveFixedCells() ? 0 : FGrid.FixedRows()) +
                         FootersBeyondFile();
    if (rows > kMaxGridFileRows) CheckGridFileLimits(1, rows);
    CheckGridFileLimits(int64_t{FGrid.SaveColCount()} + h + (FGrid.SaveFixedCells() ? 0 : FGrid.FixedCols()), rows);
    // An append writes with the delimiter the reader takes for the file;
    // a new file, or one where the reader finds none, with ",".
    const char d = ReadDelimiter(lines) ? ReadDelimiter(lines) : ',';
    const TCSVFieldForm form{d, FGrid.Delimiter() == '\0', FGrid.JavaCSV(), oem, FGrid.AlwaysQuotes(),
                             FGrid.QuoteEmptyCells()};
    TProgressReporter progress(Progress(), &FGrid);
    grid::TExportRun run(FGrid);
    if (!GridAlive()) return;  // its start notice freed the grid
    // Taken once the run started: ending a pending edit there is the grid's own change.
    const TShapeHold shape = HoldShape();
    const TSaveRange range = SaveRange();
    for (int r = range.Row0; r <= range.Row1; ++r) {
        Export(grid::TGridExportState::esExportNewRow, r);
        if (!GridAlive()) return;
        std::string line;
        for (int c = range.Col0; c <= range.Col1; ++c) {
            if (c > range.Col0) line += d;
            const std::string text = SaveText(h > 0 ? c : FGrid.DisplayToRealCol(c), r);
            if (!GridAlive()) return;
            line += CSVField(text, form, lines.empty() && line.empty(), c, r);
        }
        lines.push_back(std::move(line));
        progress.Report(r, std::max(1, FGrid.RowCount() - 1));
        if (!GridAlive()) return;
        CheckShape();
    }
    run.Finish();
    if (!GridAlive()) return;  // its end notice freed the grid: no file
    // A file without lines is one its reader refuses: refused here first,
    // with the reader's message, and nothing written.
    if (lines.empty()) throw rtl::Exception("File is empty");
    // The earlier lines and the new ones make one file: it is checked whole,
    // as its reader will check it (the grid alone may be within the limits).
    if (append) {
        CheckAppendForm(fileName, {lines.begin(), lines.begin() + static_cast<std::ptrdiff_t>(earlierLines)}, d);
        CheckAppendDelimiter(fileName, lines, d);
        CheckCSVFile(lines);
    }
    const auto added = lines.begin() + static_cast<std::ptrdiff_t>(earlierLines);
    if (append) AppendCSVLines(fileName, earlierBytes, earlier, {added, lines.end()}, unicode, oem);
    else if (oem) WriteOemLines(fileName, lines);
    else WriteGridTextLines(fileName, lines, CSVEncoding(unicode));
}

// --------------------------------------------------------------- reading

// The records to be read, their fields and the grid they make, against the
// limits of a grid file, before the grid changes.
void TGridFiles::CheckCSVLimits(const std::vector<std::string>& records, char d, int maxRows, bool insert)
{
    const size_t first = FGrid.LoadFirstRow() ? 0 : 1;
    size_t count = records.size() > first ? records.size() - first : 0;
    if (maxRows > 0) count = std::min(count, static_cast<size_t>(maxRows));
    const int64_t rows = static_cast<int64_t>(count) + (insert ? FGrid.RowCount() + FGrid.FixedFooters()
                                                               : (FGrid.SaveFixedCells() ? 0 : FGrid.FixedRows()) + FootersBeyondFile());
    if (rows > kMaxGridFileRows) CheckGridFileLimits(1, rows);
    size_t fields = 0;
    for (size_t i = first; i < first + count; ++i) {
        const std::vector<std::string_view> split = SplitCSVFields(records[i], d);
        // The memory a field takes is bounded by the file's size; the cell
        // text it gives is bounded as the writer bounds it.
        for (std::string_view field : split) CheckGridCellText(CSVFieldUnquoted(field).size());
        fields = std::max(fields, split.size());
    }
    CheckGridFileLimits(static_cast<int64_t>(fields) + FGrid.FixedCols(), std::max<int64_t>(rows, FGrid.RowCount()));
}

char TGridFiles::ReadDelimiter(const std::vector<std::string>& lines) const
{
    if (FGrid.Delimiter() || lines.empty()) return FGrid.Delimiter();
    return DetectDelimiter(lines[0], lines.size() > 1 ? lines[1] : std::string());
}

void TGridFiles::CheckAppendDelimiter(const std::string& fileName, const std::vector<std::string>& lines, char d) const
{
    const bool oneField = FGrid.SaveEndCol() + Hidden() <= FGrid.SaveStartCol();
    if (oneField || ReadDelimiter(lines) == d) return;
    throw grid::ZEziDoroZezuz("Cannot append to " + fileName + ": the reader would not take \"" + std::string(1, d) +
                              "\" as the delimiter of its first two lines, so the appended rows would not read "
                              "back in their columns (set the grid's Delimiter to the file's own)");
}

namespace {

// Whether candidate c stands outside quotes, at least once and equally
// often, in every one of the rows: it could be their delimiter.
bool CouldSeparate(const std::vector<std::string>& rows, char c)
{
    const int k = gridbase::CountCharOccurrences(c, OutsideQuotes(rows[0]));
    return k > 0 && std::all_of(rows.begin(), rows.end(), [&](const std::string& l) {
        return gridbase::CountCharOccurrences(c, OutsideQuotes(l)) == k;
    });
}

// Whether the earlier rows show d as their delimiter, for a grid without a
// Delimiter, whose reader guesses one: the reader's guess for them is d,
// and no other candidate could separate them as well (a ";" file of
// decimal commas reads one way with ",", another with ";", and nothing
// tells which was written).  Rows that hold no candidate at all (a single
// column) cannot tell and take any.
bool RowsShowDelimiter(const std::vector<std::string>& earlier, char d)
{
    const char guess = TGridFiles::DetectDelimiter(earlier[0], earlier.size() > 1 ? earlier[1] : std::string());
    if (!guess) return true;
    if (guess != d) return false;
    return std::none_of(std::begin(kCandidates), std::end(kCandidates),
                        [&](char c) { return c != d && CouldSeparate(earlier, c); });
}

// Whether a field of line is empty and was written bare, nothing between
// its delimiters.  A quoted empty field ("", the view starting after its
// opening quote) is written by both forms and read as empty by both.
bool BareEmptyField(std::string_view field, std::string_view line)
{
    return field.empty() && field.data() != nullptr && (field.data() == line.data() || field.data()[-1] != '"');
}

// What rows written without JavaCSV hold that a JavaCSV reader reads
// otherwise, or nullptr.  Only the plain writer leaves a field bare and
// empty, so such rows are plain ones; their character 11 is a line break,
// their "~" and lone "^" are text, and JavaCSV would read each otherwise.
// Rows without a bare empty field may be a JavaCSV grid's own: it writes
// character 11 as text, and its "~" and "^" are its marks.  The plain
// reader takes every row as it stands: nothing is refused for it.
const char* PlainRowsJavaMisreads(const std::vector<std::string>& earlier, char d)
{
    bool plain = false;
    const char* misread = nullptr;
    for (const std::string& l : earlier) {
        if (!misread && Has(l, '\v')) misread = "character 11, a line break without JavaCSV and text with it";
        if (!misread && Has(l, '~')) misread = "\"~\", text without JavaCSV and a line break with it";
        const std::vector<std::string_view> fields = SplitCSVFields(l, d);
        for (std::string_view field : fields) {
            plain = plain || (fields.size() > 1 && BareEmptyField(field, l));
            if (!misread && field == "^") misread = "a field \"^\" alone, text without JavaCSV and an empty cell with it";
        }
    }
    return plain ? misread : nullptr;
}

} // namespace

// The earlier rows must read back with the grid's own settings, as its
// reader reads the whole file.  With a Delimiter set the reader never
// guesses, and takes the rows with it whatever else they hold.
void TGridFiles::CheckAppendForm(const std::string& fileName, const std::vector<std::string>& earlier, char d) const
{
    if (earlier.empty()) return;
    const auto refuse = [&](const std::string& why) {
        throw grid::ZEziDoroZezuz("Cannot append to " + fileName + ": " + why);
    };
    if (!FGrid.Delimiter() && !RowsShowDelimiter(earlier, d))
        refuse("its rows do not show \"" + std::string(1, d) +
               "\" as their only delimiter, so the appended rows might not read back in their columns (set the "
               "grid's Delimiter to the file's own)");
    if (!FGrid.JavaCSV()) return;
    if (const char* misread = PlainRowsJavaMisreads(earlier, d))
        refuse(std::string("its rows were written without JavaCSV and hold ") + misread +
               ", which JavaCSV would not read back (set JavaCSV off)");
}

void TGridFiles::CheckCSVFile(const std::vector<std::string>& lines)
{
    if (lines.empty()) return;
    const char d = ReadDelimiter(lines);
    CheckCSVLimits(JoinQuotedLineBreaks(lines, d), d, -1, false);
}

std::string TGridFiles::CSVFieldUnquoted(std::string_view raw)
{
    std::string field(raw);
    if (Has(field, '"')) field = gridbase::UnescapeQuoteChar('"', field);
    return field;
}

std::string TGridFiles::CSVFieldText(std::string_view raw, bool java)
{
    std::string field = CSVFieldUnquoted(raw);
    if (java) gridbase::TildeToCRLF(field);
    else gridbase::VTToCRLF(field);
    return field;
}

void TGridFiles::ReadCSV(const std::string& fileName, int maxRows, bool insert)
{
    CheckCSVDelimiter(FGrid.Delimiter());
    const TCSVText file = DecodeCSVBytes(ReadCSVBytes(fileName), FGrid.OemConvert());
    const bool oem = FGrid.OemConvert() && file.EightBit;
    const std::vector<std::string> raw = rtl::SplitTextLines(file.Text);
    if (raw.empty()) throw rtl::Exception("File is empty");
    // The detected delimiter is used for this read only.
    const char d = ReadDelimiter(raw);
    const std::vector<std::string> lines = JoinQuotedLineBreaks(raw, d);
    CheckCSVLimits(lines, d, maxRows, insert);
    // An insert changes the rows from the last data row (a floating footer's
    // row is emptied) to the end.
    std::optional<TLoadTakeBack> takeBack;
    if (insert) takeBack.emplace(FGrid, TRowBand{std::max(FGrid.RowCount() - FGrid.FooterRowCount() - 1, 0), -1});
    else takeBack.emplace(FGrid, ReplacingRead());
    if (takeBack->GridGone()) return;
    // Counted once a replacing read has ended the grid's modes (a filter
    // may have taken the fixed rows; hidden columns the file does not hold
    // went with the old table).
    const int f = FGrid.SaveFixedCells() ? 0 : FGrid.FixedCols();
    const int g = FGrid.SaveFixedCells() ? 0 : FGrid.FixedRows();
    const int h = Hidden();
    const bool java = FGrid.JavaCSV();

    // Inserted records go after the data rows, in rows added for all of
    // them at once: the footer rows (texts, heights and calculations) stay
    // last.  A load sizes the grid once to the records and the footer rows
    // the file leaves out: a floating footer's row moves at every new
    // count, and would take a record's place if the grid grew as the
    // records are read.
    int p = insert ? FGrid.RowCount() - FGrid.FooterRowCount() : g;
    const size_t first = FGrid.LoadFirstRow() ? 0 : 1;
    const int j = static_cast<int>(lines.size() - first);
    const int records = maxRows > 0 ? std::min(j, maxRows) : j;
    if (!insert) SizeRowsToFile(std::max(g + records + FootersBeyondFile(), 1));
    else FGrid.AddDataRows(records);
    if (!GridAlive()) return;  // the sizing's handler freed the grid
    TProgressReporter progress(Progress(), &FGrid);
    int read = 0;
    for (size_t li = first; li < lines.size(); ++li) {
        if (maxRows > 0 && read >= maxRows) break;
        std::string line = lines[li];
        if (oem) gridbase::ConvertFromOem(line);
        const std::vector<std::string_view> fields = SplitCSVFields(line, d);
        // The grid widens once for the whole line, not once per field.
        // The right columns the file leaves out stay beyond its fields.  An
        // insert keeps them last also where the file holds them: the rows
        // above keep theirs there, the file's last fields going below them.
        const int last = f + static_cast<int>(fields.size()) - 1, right = RightColsBeyondFile();
        if (last >= FGrid.ColCount() + h - right) {
            if (insert) FGrid.SetColCountKeepingRightCols(last + 1 - h + right);
            else SizeColsToFile(last + 1 - h + right);
            if (!GridAlive()) return;
        }
        int c = f;
        for (std::string_view field : fields) {
            if (const int rc = FileToRealCol(c, h); rc >= 0 && p < FGrid.RowCount())
                if (!LoadCell(rc, p, CSVFieldText(field, java))) return;
            ++c;
        }
        ++p;
        ++read;
        if (Progress() && j >= 1) LoadCallOut([&] { progress.Report(read, j); });
        if (!GridAlive()) return;
    }
    takeBack->Keep();
    FinishLoad();
}

// ----------------------------------------------------------- fixed width

namespace {

// A cell's text as a fixed-width field holds it: the format has no line
// breaks (one would start a line of its own and move every later row), a
// blank stands for each (CR LF, CR or LF).
std::string FixedFieldText(std::string text)
{
    text = rtl::StringReplace(text, "\r\n", " ");
    std::replace_if(text.begin(), text.end(), [](char ch) { return ch == '\r' || ch == '\n'; }, ' ');
    return text;
}

} // namespace

void TGridFiles::MeasureFixedWidths(std::vector<int>& widths, int c0, int c1)
{
    const int h = Hidden();
    for (int c = c0 + static_cast<int>(widths.size()); c <= c1; ++c) {
        int w = 0;
        // Measured as written (breaks as blanks): a width taken from the
        // longest line would cut the field the lines joined make.
        for (int r = 0; r < FGrid.RowCount(); ++r) {
            const std::string t = SaveText(h > 0 ? c : FGrid.DisplayToRealCol(c), r);
            if (!GridAlive()) return;
            w = std::max(w, rtl::UTF8Length(FixedFieldText(t)));
        }
        widths.push_back(w + 1);
    }
}

void TGridFiles::SaveToFixed(const std::string& fileName, std::vector<int>& widths)
{
    const TFreedSaveTold told(*this);
    const int h = Hidden();
    auto real = [&](int c) { return h > 0 ? c : FGrid.DisplayToRealCol(c); };
    std::vector<std::string> lines;
    grid::TExportRun run(FGrid);
    if (!GridAlive()) return;  // its start notice freed the grid
    // Taken once the run started: ending a pending edit there is the grid's
    // own change.  The widths are measured under it too, so that a handler
    // reshaping the grid while they are is refused as during the writing.
    const TShapeHold shape = HoldShape();
    const TSaveRange range = SaveRange();
    const int c0 = range.Col0, c1 = range.Col1;
    const TTextsAskedOnce once(*this);
    MeasureFixedWidths(widths, c0, c1);
    if (!GridAlive()) return;
    CheckFixedWidths(widths, c1 - c0 + 1);
    for (int r = range.Row0; r <= range.Row1; ++r) {
        Export(grid::TGridExportState::esExportNewRow, r);
        if (!GridAlive()) return;
        std::string line;
        for (int c = c0; c <= c1; ++c) {
            const int w = widths[static_cast<size_t>(c - c0)];
            std::string t = SaveText(real(c), r);
            if (!GridAlive()) return;
            CheckTextCell(t, c, r);
            t = FixedFieldText(std::move(t));
            const int len = rtl::UTF8Length(t);
            if (len > w) t = CharSub(t, 0, w);
            else t.append(static_cast<size_t>(w - len), ' ');
            line += t;
        }
        CheckGridLineLimit(line.size(), lines.size() + 1);
        lines.push_back(std::move(line));
    }
    run.Finish();
    if (!GridAlive()) return;  // its end notice freed the grid: no file
    // A file without lines is one its reader refuses: refused here first,
    // with the reader's message, and nothing written.
    if (lines.empty()) throw rtl::Exception("File is empty");
    // A first line opening with U+FEFF would read as a byte-order mark and
    // lose it (fixed fields have no quotes): such a file is written marked
    // as UTF-8, so that its reader takes the mark and keeps the character.
    const auto encoding = OpensLikeAByteOrderMark(lines.front()) ? rtl::TTextFileEncoding::tfeUTF8
                                                                 : rtl::TTextFileEncoding::tfeAnsi;
    try {
        WriteGridTextLines(fileName, lines, encoding);
    } catch (const rtl::EStreamError&) {
        throw grid::ZEziDoroZezuz("Cannot Create file " + fileName);
    }
}

void TGridFiles::LoadFromFixed(const std::string& fileName, std::vector<int> positions, bool doTrim, int maxRows)
{
    std::vector<std::string> lines;
    try {
        lines = ReadGridTextLines(fileName);
    } catch (const rtl::EStreamError&) {
        throw grid::ZEziDoroZezuz("File " + fileName + " not found");
    }
    // A file without lines holds no grid: refused, the grid as it was (as
    // the CSV reader refuses one).
    if (lines.empty()) throw rtl::Exception("File is empty");
    if (positions.size() < 2) return;
    CheckGridLineLimits(lines);
    CheckGridFileLimits(FGrid.FixedCols() + static_cast<int64_t>(positions.size()) - 1,
                        FGrid.SaveStartRow() + static_cast<int64_t>(lines.size()));
    std::sort(positions.begin(), positions.end());
    const int fields = static_cast<int>(positions.size()) - 1;
    TLoadTakeBack takeBack(FGrid, ReplacingRead());
    if (takeBack.GridGone()) return;
    // With hidden cells saved, the last fields go to the hidden columns.
    // The fields go to the columns from the save start (the first fixed one
    // with SaveFixedCells), taken once: OnLoadCell may change the fixed
    // columns, SaveFixedCells or SaveHiddenCells.
    const int c0 = FGrid.SaveStartCol(), h = Hidden();
    SizeColsToFile(std::max(c0 + fields - h, FGrid.FixedCols() + 1) + RightColsBeyondFile());
    if (!GridAlive()) return;  // the sizing's handler freed the grid
    // The lines read (maxRows and one more), sized for at once with the
    // footer rows the file leaves out: a floating footer's row moves at
    // every new count, and would take a line's place if the grid grew as
    // the lines are read.  The grid never shrinks.
    const size_t count = maxRows == -1 ? lines.size() : std::min(lines.size(), static_cast<size_t>(std::max(0, maxRows)) + 1);
    const int64_t needed = FGrid.SaveStartRow() + static_cast<int64_t>(count) + FootersBeyondFile();
    if (needed > FGrid.RowCount()) SizeRowsToFile(static_cast<int>(needed));
    if (!GridAlive()) return;
    int a = FGrid.SaveStartRow();
    for (size_t li = 0; li < count; ++li, ++a) {
        TCharCursor line(lines[li]);
        for (int k = 0; k < fields; ++k) {
            std::string field(line.Sub(int64_t{positions[k]} - 1, int64_t{positions[k + 1]} - positions[k]));
            if (doTrim) field = rtl::Trim(field);
            if (const int c = FileToRealCol(c0 + k, h); c >= 0 && !LoadCell(c, a, field)) return;
        }
    }
    takeBack.Keep();
    FinishLoad();
}

} // namespace gridio
