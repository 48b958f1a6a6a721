// CSV and fixed-width files: round trips under every option, delimiter
// detection, partial and inserting reads, and fixed-width fields.
#include <climits>
#include <cstring>
#include <functional>
#include <random>

#include <gtest/gtest.h>

#include "GrowthFactor.h"
#include "TestPaths.h"
#include "gridbase/ExUtil.h"
#include "gridio/GridFiles.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"
#include "platform/rtl/TextFiles.h"

using namespace grid;
using gridio::TGridFiles;

namespace {

struct CSVFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    TExStringGrid* H = new TExStringGrid(&Form);
    std::filesystem::path Dir = tectest::ScratchDir("gridio-csv");
    CSVFixture()
    {
        Form.SetBounds(0, 0, 600, 500);
        for (TExStringGrid* g : {G, H}) {
            g->SetParent(&Form);
            g->SetColCount(4);
            g->SetRowCount(4);
            g->SetSaveFixedCells(false);
        }
    }
    std::string File(const std::string& n) { return (Dir / n).string(); }
    std::vector<std::string> Lines(const std::string& n) { return rtl::ReadTextFileLines(File(n)); }
};

const std::vector<std::string> kCells = {
    "plain", "", "with,comma", "say \"hi\"", "a,\"b\"", "two\r\nlines", "q\"\r\nline", "tilde~caret^",
    "\xC3\xA4 \xC3\xA9",  // characters both ANSI and OEM pages hold
};

// A cell of kCells as written: in the Java form without "~", its line
// break, which the writer refuses in a cell.
std::string CellText(size_t i, bool java) { return java ? rtl::StringReplace(kCells[i], "~", "") : kCells[i]; }

void Fill(TExStringGrid* g, bool java = false)
{
    g->SetRowCount(1 + 3);
    for (size_t i = 0; i < kCells.size(); ++i) g->SetCells(1 + int(i % 3), 1 + int(i / 3), CellText(i, java));
}

std::string Repeat(const std::string& s, size_t n)
{
    std::string r;
    r.reserve(s.size() * n);
    for (size_t i = 0; i < n; ++i) r += s;
    return r;
}

const std::string kAUml = "\xC3\xA4";        // "ä": 2 bytes, 0x84 in page 437, "„" (3 bytes) in Windows-1252
const std::string kBoxLine = "\xE2\x94\x80";  // U+2500: 3 bytes, 0xC4 in page 437, "Ä" (2 bytes) in Windows-1252
const std::string kNbsp = "\xC2\xA0", kSquare = "\xE2\x96\xA0";  // 0xFF and 0xFE in page 437

// First cells whose file bytes differ from their text: OEM bytes that open
// like a byte-order mark, and sizes about the cell limit, measured in UTF-8
// or in the OEM bytes read back (each counted as its Windows-1252 character).
const std::vector<std::string> kFirstCells = {
    "\xE2\x88\xA9\xE2\x95\x97\xE2\x94\x90" "rest",  // EF BB BF in page 437
    kNbsp + kSquare + "rest",                            // FF FE
    kSquare + kNbsp + "rest",                            // FE FF
    "\xEF\xBB\xBF" "x",
    Repeat(kAUml, 400000),                               // 800,000 bytes; 1,200,000 as OEM
    Repeat(kAUml, gridio::kMaxGridTextLineBytes / 3),    // within the limit either way
    Repeat(kAUml, gridio::kMaxGridTextLineBytes / 2),    // at the limit; beyond it as OEM
    Repeat(kBoxLine, 400000),                            // 1,200,000 bytes; 800,000 as OEM
};

} // namespace

TEST_F(CSVFixture, RoundTripUnderEveryOptionCombination)
{
    for (int mask = 0; mask < 64; ++mask) {
        const bool java = mask & 1, quoteEmpty = mask & 2, always = mask & 4, oem = mask & 8, unicode = mask & 16;
        const char delim = (mask & 32) ? ';' : '\0';
        SCOPED_TRACE(mask);
        for (TExStringGrid* g : {G, H}) {
            g->SetOemConvert(oem);
            g->SetJavaCSV(java);
            g->SetQuoteEmptyCells(quoteEmpty);
            g->SetAlwaysQuotes(always);
            g->SetMultilinecells(true);
            g->SetDelimiter(delim);
        }
        Fill(G, java);
        H->SetColCount(2);
        H->SetRowCount(2);
        TGridFiles out(*G), in(*H);
        out.SaveToCSV(File("r.csv"), unicode);
        in.LoadFromCSV(File("r.csv"), -1);
        ASSERT_EQ(H->RowCount(), 4);
        ASSERT_GE(H->ColCount(), 4);
        for (size_t i = 0; i < kCells.size(); ++i)
            EXPECT_EQ(H->Cells(1 + int(i % 3), 1 + int(i / 3)), CellText(i, java)) << i;

        // A first cell drawn from those whose bytes differ from their text:
        // the save refuses it, the file kept, or the file reads back whole.
        const std::string first = kFirstCells[size_t(mask) % kFirstCells.size()];
        SCOPED_TRACE(first.substr(0, 12) + " x" + std::to_string(first.size()));
        G->SetCells(1, 1, first);
        const std::string saved = tectest::ReadText(File("r.csv"));
        try {
            out.SaveToCSV(File("r.csv"), unicode);
        } catch (const std::exception& e) {
            EXPECT_EQ(tectest::ReadText(File("r.csv")), saved) << e.what();
            continue;
        }
        ASSERT_NO_THROW(in.LoadFromCSV(File("r.csv"), -1));
        EXPECT_EQ(H->Cells(1, 1), first);
        for (size_t i = 1; i < kCells.size(); ++i)
            EXPECT_EQ(H->Cells(1 + int(i % 3), 1 + int(i / 3)), CellText(i, java)) << i;
    }
}

TEST_F(CSVFixture, WrittenForms)
{
    G->SetMultilinecells(true);
    G->SetRowCount(2);
    G->SetCells(1, 1, "");
    G->SetCells(2, 1, "a,\"b\"");
    G->SetCells(3, 1, "two\r\nlines");
    TGridFiles(*G).SaveToCSV(File("w.csv"), false);
    EXPECT_EQ(Lines("w.csv")[0], "\"\",\"a,\"\"b\"\"\",\"two\vlines\"");
    G->SetJavaCSV(true);
    TGridFiles(*G).SaveToCSV(File("w.csv"), false);
    EXPECT_EQ(Lines("w.csv")[0], "^,\"a,\"\"b\"\"\",two~lines");
    G->SetJavaCSV(false);
    TGridFiles(*G).SaveToCSV(File("w.csv"), false);
    G->SetQuoteEmptyCells(false);
    TGridFiles(*G).AppendToCSV(File("w.csv"), false);
    EXPECT_EQ(Lines("w.csv").size(), 2u);
    EXPECT_EQ(Lines("w.csv")[1].substr(0, 2), ",\"");
    EXPECT_THROW(TGridFiles(*G).AppendToCSV(File("missing.csv"), false), rtl::EFOpenError);
}

// An append is refused, with the file kept, only where the appending
// grid's own reader would not read the earlier rows back either.  Without
// a Delimiter the reader guesses one: rows that another candidate could
// separate as well (two as likely) are refused.  With a Delimiter set the
// reader takes the rows with it, whatever other candidates they hold (a
// ";" file of decimal commas).  Rows with a bare empty field were written
// without JavaCSV: a JavaCSV grid refuses them when they hold what it
// reads otherwise (character 11, "~", a field "^" alone).  Rows without a
// bare empty field may be a JavaCSV grid's own, and a plain grid reads
// every row as it stands.  An accepted append reads back whole with the
// appending grid's settings.
TEST_F(CSVFixture, AppendsInAnotherFormThanTheFilesAreRefused)
{
    struct Case {
        const char* name;
        std::vector<std::string> earlier;
        char delimiter;
        bool java, refused;
        const char* why = "";  // in the refusal
    };
    const std::vector<Case> cases = {
        {"\",\" file, \";\" set", {"a1,a2,", "a3,a4,"}, ';', false, false},
        {"\";\" file, \",\" set", {"a1;a2;", "a3;a4;"}, ',', false, false},
        {"TAB file, \",\" set, one line", {"a1\ta2\t"}, ',', false, false},
        {"\";\" file, guessed", {"a1;a2;", "a3;a4;"}, '\0', false, false},
        {"plain breaks with an empty cell, JavaCSV append", {"a,\"x\vy\",", "b,,c"}, ',', true, true, "character 11"},
        {"a JavaCSV cell holding character 11, JavaCSV append", {"a\vb,c", "d,e"}, ',', true, false},
        {"Java empty cells, plain append", {"a,^,^", "b,c,^"}, ',', false, false},
        {"plain \"^\" text, JavaCSV append", {"^,a", "b,c"}, ',', true, false},
        {"plain \"^\" text with an empty cell, JavaCSV append", {"^,a", "b,,c"}, ',', true, true, "without JavaCSV"},
        {"plain \"^\" text with an empty cell, plain append", {"^,a", "b,,c"}, ',', false, false},
        {"plain empty cells alone, JavaCSV append", {"a,,b", ",c,d"}, ',', true, false},
        {"\";\" file of decimal commas, \";\" set", {"Apfel;1,25", "Birne;0,99"}, ';', false, false},
        {"\";\" file of decimal commas, \",\" set", {"1,5;2,5", "3,5;4,5"}, ',', false, false},
        {"\";\" file of decimal commas, guessed", {"1,5;2,5", "3,5;4,5"}, '\0', false, true, "only delimiter"},
        {"one \";\" row of decimal commas, guessed", {"1,5;2,5"}, '\0', false, true, "only delimiter"},
        {"\",\" file holding \";\", \";\" set", {"a;1,b;2", "c;3,d;4"}, ';', false, false},
        {"TAB file holding \",\", TAB set", {"a,b\tc", "d,e\tf"}, '\t', false, false},
        {"commas and semicolons as often in each row, guessed", {"a,b;c", "d,e;f"}, '\0', false, true, "only delimiter"},
        {"Java break, plain append", {"m~n,p", "q,r"}, ',', false, false},
        {"plain \"~\" text, JavaCSV append", {"a~1,p", "q,r"}, ',', true, false},
        {"plain \"~\" text with an empty cell, JavaCSV append", {"a~1,,p", "q,r,s"}, ',', true, true, "\"~\""},
        {"\";\" file holding commas in one row, \";\" append", {"a,b;c", "d;e"}, ';', false, false},
        {"plain \"~\" text with an empty cell, plain append", {"a~1,,p", "q,r,s"}, ',', false, false},
        {"one column, \";\" append", {"a", "b"}, ';', false, false},
        // A Java file's marks are a plain file's texts too: a JavaCSV grid takes them as its own.
        {"Java file, Java append", {"a,x~y,^", "b,c,^"}, ',', true, false},
        {"Java file without marks, Java append", {"a,x,y", "b,c,d"}, ',', true, false},
        {"plain file with \"^\" and a break, plain append", {"^,\"x\vy\","}, ',', false, false},
    };
    G->SetRowCount(3);
    G->SetColCount(3);
    G->SetCells(1, 1, "n1");
    G->SetCells(2, 1, "n2");
    G->SetCells(1, 2, "n,3");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        rtl::WriteTextFileLines(File("a.csv"), c.earlier, rtl::TTextFileEncoding::tfeAnsi);
        const std::string before = rtl::ReadFileBytes(File("a.csv"));
        G->SetDelimiter(c.delimiter);
        G->SetJavaCSV(c.java);
        try {
            TGridFiles(*G).AppendToCSV(File("a.csv"), false);
            EXPECT_FALSE(c.refused) << "not refused";
        } catch (const ZEziDoroZezuz& e) {
            EXPECT_TRUE(c.refused) << e.Message();
            EXPECT_TRUE(e.Message().starts_with("Cannot append to " + File("a.csv") + ": ")) << e.Message();
            EXPECT_NE(e.Message().find(c.why), std::string::npos) << e.Message();
            EXPECT_EQ(rtl::ReadFileBytes(File("a.csv")), before);
            continue;
        }
        H->SetDelimiter(c.delimiter);
        H->SetJavaCSV(c.java);
        TGridFiles(*H).LoadFromCSV(File("a.csv"), -1);
        const int first = static_cast<int>(c.earlier.size());
        EXPECT_EQ(H->Cells(1, first + 1), "n1");
        EXPECT_EQ(H->Cells(2, first + 1), "n2");
        EXPECT_EQ(H->Cells(1, first + 2), "n,3");
    }
}

// A grid appends to a file it saved and the file read back with the same
// settings gives every row: a JavaCSV grid takes the earlier rows' "^" and
// "~" as its own marks and a quoted empty field ("", written with
// AlwaysQuotes) as an empty cell, an OemConvert grid the earlier 8-bit text
// as OEM text, in either OEM page.  An append onto rows that show they
// would read otherwise with its settings (a bare empty cell beside a "^"
// under JavaCSV, OEM text without OEM, UTF-8 text under OEM) is refused
// with the file kept.
TEST_F(CSVFixture, AppendsToTheGridsOwnFile)
{
    const std::string ue = "\xC3\xBC", ae = "\xC3\xA4";  // ü, ä
    struct TSettings {
        bool Java, Oem, AlwaysQuotes = false, QuoteEmptyCells = true;
    };
    const TSettings plain{false, false}, java{true, false}, oem{false, true}, javaOem{true, true},
        javaQuoted{true, false, true}, plainBare{false, false, false, false};
    const struct {
        const char* Name;
        uint32_t Page;
        TSettings Saver, Appender;
        std::vector<std::string> Saved, Appended;  // row 1's cells
        bool Refused;
    } cases[] = {
        {"JavaCSV, an empty cell", 437, java, java, {"x", "a", ""}, {"y", "b", "c"}, false},
        {"JavaCSV, a two-line cell", 437, java, java, {"x", "a\r\nb", "c"}, {"y", "d\r\ne", ""}, false},
        {"OemConvert, umlauts, page 437", 437, oem, oem, {"x", "M" + ue + "ller", "a"}, {"y", "J" + ae + "ger", "b"}, false},
        {"OemConvert, umlauts, page 850", 850, oem, oem, {"x", "M" + ue + "ller", "a"}, {"y", "J" + ae + "ger", "b"}, false},
        {"JavaCSV, AlwaysQuotes, an empty cell", 437, javaQuoted, javaQuoted, {"x", "a", ""}, {"", "b\r\nc", "d"}, false},
        {"both, page 850", 850, javaOem, javaOem, {"x", ue + "\r\n" + ae, ""}, {"", ae, "b"}, false},
        // A plain grid's own "~" and "^" are its texts, a JavaCSV grid's own character 11 its text.
        {"plain, \"~\" and \"^\" cells", 437, plain, plain, {"x~y", "^", "a"}, {"^", "b~c", ""}, false},
        {"JavaCSV, a cell holding character 11", 437, java, java, {"x", "a\vb", "c"}, {"\v", "d", ""}, false},
        // "" is an empty cell in either form; an empty field written bare only in the plain one.
        {"plain file with a quoted empty cell, JavaCSV append", 437, plain, java, {"x", "", "a"}, {"y", "", "c"}, false},
        {"plain file with a bare empty cell, JavaCSV append", 437, plainBare, java, {"x", "", "a"}, {"y", "b", "c"}, false},
        {"plain file with a bare empty cell and \"^\", JavaCSV append", 437, plainBare, java, {"^", "", "a"}, {"y", "b", "c"}, true},
        {"OEM file, plain append beyond ASCII", 437, oem, plain, {"x", ue, "a"}, {"y", ae, "b"}, true},
        {"UTF-8 file, OemConvert append", 850, plain, oem, {"x", ue, "a"}, {"y", ae, "b"}, true},
    };
    struct TPageKept {
        uint32_t Page = rtl::OemCodePage();
        ~TPageKept() { rtl::SetOemCodePage(Page); }
    } kept;
    const auto set = [](TExStringGrid* g, TSettings s) {
        g->SetJavaCSV(s.Java);
        g->SetMultilinecells(s.Java);
        g->SetOemConvert(s.Oem);
        g->SetAlwaysQuotes(s.AlwaysQuotes);
        g->SetQuoteEmptyCells(s.QuoteEmptyCells);
    };
    const auto fill = [](TExStringGrid* g, const std::vector<std::string>& cells) {
        for (int c = 1; c <= 3; ++c) g->SetCells(c, 1, cells[size_t(c - 1)]);
    };
    G->SetRowCount(2);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        rtl::SetOemCodePage(c.Page);
        const std::string f = File("own.csv");
        set(G, c.Saver);
        fill(G, c.Saved);
        TGridFiles(*G).SaveToCSV(f, false);
        const std::string before = rtl::ReadFileBytes(f);
        set(G, c.Appender);
        fill(G, c.Appended);
        try {
            TGridFiles(*G).AppendToCSV(f, false);
            EXPECT_FALSE(c.Refused) << "not refused";
        } catch (const ZEziDoroZezuz& e) {
            EXPECT_TRUE(c.Refused) << e.Message();
            EXPECT_TRUE(e.Message().starts_with("Cannot append to " + f + ": ")) << e.Message();
            EXPECT_EQ(rtl::ReadFileBytes(f), before);
            continue;
        }
        set(H, c.Appender);
        TGridFiles(*H).LoadFromCSV(f, -1);
        ASSERT_EQ(H->RowCount(), 3);
        for (int col = 1; col <= 3; ++col) {
            EXPECT_EQ(H->Cells(col, 1), c.Saved[size_t(col - 1)]) << "column " << col;
            EXPECT_EQ(H->Cells(col, 2), c.Appended[size_t(col - 1)]) << "column " << col;
        }
    }
}

namespace {

// Pieces of hostile cells: every candidate delimiter, quotes, each kind of
// line break, the marks of either form, decimal commas, characters beyond
// ASCII (some no OEM page holds) and empty text.
const char* const kAtoms[] = {",", ";", "#", "\t", "|", "@", "*", "-", "+", "&", "\"", "\"\"", "\r\n", "\r", "\n",
                              "\v", "~", "^", "1,25", "x", " ", "\xC3\xA4", "\xC3\x9F", "\xC3\xA9", "\xD0\x96",
                              "\xE4\xB8\xAD", "\xF0\x9F\x98\x80", "007", ""};

// A cell's text as the file gives it back: each line break as CR LF.
std::string AsReadBack(const std::string& t)
{
    std::string out;
    for (size_t i = 0; i < t.size(); ++i) {
        if (t[i] == '\r' || t[i] == '\n') {
            out += "\r\n";
            if (t[i] == '\r' && i + 1 < t.size() && t[i + 1] == '\n') ++i;
        } else {
            out += t[i];
        }
    }
    return out;
}

std::string Visible(const std::string& bytes)
{
    std::string out;
    for (unsigned char ch : bytes) {
        if (ch >= 32 && ch < 127) out += char(ch);
        else out += "\\x" + std::string(1, "0123456789ABCDEF"[ch >> 4]) + "0123456789ABCDEF"[ch & 15];
    }
    return out;
}

} // namespace

// A grid appends to the file it saved, whatever its cells and settings:
// random grids of hostile cells, Delimiter #0 or each candidate, JavaCSV,
// OemConvert, the quoting options, Multilinecells and Unicode, one block
// saved and another appended.  Cells the writer refuses (a mark of the
// form, a character the OEM page lacks) are drawn again.  The file read
// back with the same settings gives both blocks; a refusal of the append is
// a fault, but for the one decided: OEM lines onto unmarked bytes that are
// UTF-8 beyond ASCII.
TEST_F(CSVFixture, AGridAppendsToItsOwnFileUnderRandomCellsAndSettings)
{
    std::mt19937 rnd(160);
    const auto pick = [&rnd](size_t n) { return static_cast<size_t>(rnd() % n); };
    const char delimiters[] = {'\0', ',', ';', '#', '\t', '|', '@', '*', '-', '+', '&'};
    std::vector<std::string> faults;
    int checked = 0;  // rounds whose file was read back
    for (int round = 0; round < 400 && faults.size() < 5; ++round) {
        const char d = delimiters[pick(std::size(delimiters))];
        const bool java = pick(2), oem = pick(3) == 0, unicode = pick(3) == 0, appendUnicode = pick(3) == 0;
        const bool always = pick(2), quoteEmpty = pick(2), multiLine = pick(2);
        const int cols = 1 + int(pick(4)), rows = 1 + int(pick(3));
        for (TExStringGrid* g : {G, H}) {
            g->SetDelimiter(d);
            g->SetJavaCSV(java);
            g->SetOemConvert(oem);
            g->SetAlwaysQuotes(always);
            g->SetQuoteEmptyCells(quoteEmpty);
            g->SetMultilinecells(multiLine);
        }
        G->SetColCount(1 + cols);
        G->SetRowCount(1 + rows);
        // A block of cells the writer takes (it refuses some, naming the cell).
        const auto block = [&] {
            for (int tries = 0; tries < 50; ++tries) {
                std::vector<std::string> cells;
                for (int i = 0; i < cols * rows; ++i) {
                    std::string t;
                    for (size_t k = pick(4); k > 0; --k) t += kAtoms[pick(std::size(kAtoms))];
                    cells.push_back(t);
                    G->SetCells(1 + i % cols, 1 + i / cols, t);
                }
                try {
                    TGridFiles(*G).SaveToCSV(File("probe.csv"), false);
                    return cells;
                } catch (const ZEziDoroZezuz& e) {
                    if (!e.Message().starts_with("Cell [")) throw;
                }
            }
            return std::vector<std::string>();
        };
        const std::vector<std::string> first = block();
        if (first.empty()) continue;
        const std::string f = File("own.csv");
        TGridFiles(*G).SaveToCSV(f, unicode);
        const std::vector<std::string> second = block();
        if (second.empty()) continue;
        const std::string trace = "round " + std::to_string(round) + ", delimiter " + std::to_string(int(d)) +
                            (java ? ", JavaCSV" : "") + (oem ? ", OEM" : "") + (always ? ", AlwaysQuotes" : "") +
                            (quoteEmpty ? ", QuoteEmptyCells" : "") + (multiLine ? ", Multilinecells" : "") +
                            (unicode ? ", Unicode" : "") + (appendUnicode ? ", Unicode append" : "");
        try {
            TGridFiles(*G).AppendToCSV(f, appendUnicode);
        } catch (const ZEziDoroZezuz& e) {
            if (oem && e.Message().find("UTF-8 text without a byte-order mark") != std::string::npos) continue;
            faults.push_back(trace + ": " + e.Message() + "\n  file: " + Visible(rtl::ReadFileBytes(f)));
            continue;
        }
        H->SetColCount(2);
        H->SetRowCount(2);
        TGridFiles(*H).LoadFromCSV(f, -1);
        ++checked;
        bool same = H->RowCount() == 1 + 2 * rows;
        for (int i = 0; same && i < cols * rows; ++i) {
            same = H->Cells(1 + i % cols, 1 + i / cols) == AsReadBack(first[size_t(i)]) &&
                   H->Cells(1 + i % cols, 1 + rows + i / cols) == AsReadBack(second[size_t(i)]);
        }
        if (!same) faults.push_back(trace + ": read back otherwise\n  file: " + Visible(rtl::ReadFileBytes(f)));
    }
    for (const std::string& fault : faults) ADD_FAILURE() << fault;
    if (faults.empty()) {  // the draws reach the reader
        EXPECT_GT(checked, 300);
    }
}

// An append to CSV or ASCII keeps the earlier bytes as they were and adds
// its lines in the file's encoding (its mark, UTF-8, Windows-1252) and
// with its line ends, whichever encoding the call names; text the file's
// 8-bit encoding cannot hold is refused with the file kept.  With OEM
// conversion on, the CSV lines of an 8-bit file are OEM text (an unmarked
// file is read as 8-bit bytes: one holding UTF-8 beyond ASCII is refused);
// a Unicode file, or one an append makes Unicode, holds the characters
// themselves.  Unmarked 8-bit text beyond ASCII may be OEM text or not: an
// OEM CSV append takes it as OEM text, a CSV append beyond ASCII without OEM
// is refused.  A CSV append writes with the delimiter the reader takes for
// the file, and is refused when the reader would find none.  The file read
// back gives the earlier row and the appended cells.
TEST_F(CSVFixture, AppendsKeepTheEarlierBytes)
{
    const std::string ae = "\xC3\xA4", ee = "\xC3\xA9";  // ä, é
    enum TRefused { rNone, rOem, rPlainCSV, rCSV, rAll };  // which appends refuse: OEM CSV, CSV without OEM, every CSV, every one
    const struct {
        const char* Name;
        std::string Earlier, Cell;
        TRefused Refused;
    } cases[] = {
        {"UTF-16 LE", rtl::EncodeTextFileBytes("x," + ae + "\r\n", rtl::TTextFileEncoding::tfeUTF16LE), ee, rNone},
        {"UTF-16 LE, Chinese and Greek", rtl::EncodeTextFileBytes("\xE4\xB8\xAD,\xCE\xB1\r\n", rtl::TTextFileEncoding::tfeUTF16LE), ee, rNone},
        {"UTF-16 BE", std::string("\xFE\xFF\0x\0,\0\xE4\0\r\0\n", 12), ee, rNone},
        {"UTF-8 with its mark, LF ends", "\xEF\xBB\xBFx," + ae + "\n", ee, rNone},
        {"UTF-8, no final break", "x," + ae, ee, rOem},
        {"ASCII, no mark", "x,a\r\n", ee, rNone},
        {"Windows-1252, LF ends", "x,\xE4\n", "e", rNone},
        {"8-bit text beyond ASCII, OEM or not", "x,\xE4\n", ee, rPlainCSV},
        {"Windows-1252, a character it lacks", "x,\xE4\n", "\xE6\x97\xA5", rAll},
        {"semicolons, Windows-1252", "x;\xE4\r\n", "e", rNone},
        {"semicolons, UTF-16 LE", rtl::EncodeTextFileBytes("x;" + ae + "\r\n", rtl::TTextFileEncoding::tfeUTF16LE), ee, rNone},
        {"one column of two lines, no delimiter to find", "x\r\ny\r\n", ee, rCSV},
        {"empty", "", ee, rNone},
    };
    const struct {
        const char* Name;
        bool CSV, Oem;
        std::function<void(const std::string&)> Append;
    } appends[] = {
        {"CSV", true, false, [this](const std::string& f) { TGridFiles(*G).AppendToCSV(f, false); }},
        {"CSV, UTF-16 asked", true, false, [this](const std::string& f) { TGridFiles(*G).AppendToCSV(f, true); }},
        {"CSV, OEM", true, true, [this](const std::string& f) { TGridFiles(*G).AppendToCSV(f, false); }},
        {"CSV, OEM, UTF-16 asked", true, true, [this](const std::string& f) { TGridFiles(*G).AppendToCSV(f, true); }},
        {"ASCII", false, false, [this](const std::string& f) { TGridFiles(*G).AppendToASCII(f, true); }},
        {"ASCII, OEM", false, true, [this](const std::string& f) { TGridFiles(*G).AppendToASCII(f, false); }},
    };
    G->SetRowCount(2);
    for (const auto& c : cases)
        for (const auto& a : appends) {
            SCOPED_TRACE(std::string(c.Name) + ", " + a.Name);
            // Only the CSV writer converts to OEM; it writes two fields, the ASCII one one.
            const bool oem = a.Oem && a.CSV;
            G->SetColCount(a.CSV ? 3 : 2);
            G->SetOemConvert(a.Oem);
            G->SetCells(1, 1, c.Cell);
            if (a.CSV) G->SetCells(2, 1, "z");
            const std::string f = File("append.txt");
            rtl::WriteFileAtomic(f, c.Earlier);
            if (c.Refused == rAll || (a.CSV && c.Refused == rCSV) || (oem && c.Refused == rOem) ||
                (a.CSV && !a.Oem && c.Refused == rPlainCSV)) {
                EXPECT_ANY_THROW(a.Append(f));
                EXPECT_EQ(rtl::TFileStream(f, rtl::fmOpenRead).ReadAll(), c.Earlier);
                continue;
            }
            a.Append(f);
            const std::string bytes = rtl::TFileStream(f, rtl::fmOpenRead).ReadAll();
            EXPECT_EQ(bytes.substr(0, c.Earlier.size()), c.Earlier);
            rtl::TTextFileEncoding found{};
            const std::string text = rtl::DecodeTextFileBytes(bytes, &found);
            const bool oemText = oem && found == rtl::TTextFileEncoding::tfeAnsi;
            const std::vector<std::string> earlier = rtl::SplitTextLines(rtl::DecodeTextFileBytes(c.Earlier));
            const std::vector<std::string> lines = rtl::SplitTextLines(text);
            ASSERT_EQ(lines.size(), earlier.size() + 1) << text;
            if (!earlier.empty()) {
                EXPECT_EQ(lines[0], earlier[0]);
                const std::string was = rtl::DecodeTextFileBytes(c.Earlier);
                EXPECT_EQ(text.find('\r') != std::string::npos, was.find('\r') != std::string::npos || was.back() != '\n');
            }
            if (!a.CSV) {
                std::string added = rtl::Trim(lines.back());
                EXPECT_EQ(added, c.Cell);
                continue;
            }
            // The first field as stored: OEM text in an 8-bit file, the
            // characters themselves in a Unicode one.
            std::string stored = lines.back().substr(0, lines.back().find_first_of(",;"));
            if (oemText) gridbase::ConvertFromOem(stored);
            EXPECT_EQ(stored, c.Cell);
            H->SetOemConvert(a.Oem);
            TGridFiles(*H).LoadFromCSV(f, -1);
            const int row = 1 + static_cast<int>(earlier.size());
            ASSERT_EQ(H->RowCount(), row + 1);
            EXPECT_EQ(H->Cells(1, row), c.Cell);
            EXPECT_EQ(H->Cells(2, row), "z");
            if (earlier.empty()) continue;
            const size_t cut = earlier[0].find_first_of(",;");
            EXPECT_EQ(H->Cells(1, 1), earlier[0].substr(0, cut));
            // 8-bit text read as OEM text gives other characters beyond ASCII.
            if (!oemText) {
                EXPECT_EQ(H->Cells(2, 1), earlier[0].substr(cut + 1));
            }
        }
    G->SetOemConvert(false);
}

// Characters the reader gives another meaning are refused naming the
// cell, the file saved before kept: character 11 (the plain form's line
// break), and in the Java form "~" (its break) and a lone "^" (its empty
// field); each form keeps the other's marks.  A first cell opening with
// U+FEFF reads back whole, not as the file's byte-order mark, from CSV and
// fixed-width files.
TEST_F(CSVFixture, CharactersTheReaderReadsOtherwise)
{
    G->SetRowCount(2);
    G->SetCells(1, 1, "first");
    TGridFiles(*G).SaveToCSV(File("v.csv"), false);
    const std::string saved = tectest::ReadText(File("v.csv"));
    // The refused cases come first: the file they leave is the one saved.
    const struct {
        bool java;
        const char* text;
        const char* why;  // the refusal's reason; none: read back
    } cases[] = {
        {false, "vt\vx", "character 11, which the file reads back as a line break"},
        {true, "a~b", "\"~\", which the file reads back as a line break"},
        {true, "^", "\"^\", which the file reads back as an empty cell"},
        {true, "vt\vx", nullptr},
        {true, "^^ a^", nullptr},
        {false, "~ ^", nullptr},
        {false, "^", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.text) + (c.java ? " java" : ""));
        G->SetJavaCSV(c.java);
        H->SetJavaCSV(c.java);
        G->SetCells(2, 1, c.text);
        if (c.why) {
            try {
                TGridFiles(*G).SaveToCSV(File("v.csv"), false);
                ADD_FAILURE() << "saved";
            } catch (const ZEziDoroZezuz& e) {
                EXPECT_EQ(e.Message(), std::string("Cell [2, 1] holds ") + c.why);
            }
            EXPECT_EQ(tectest::ReadText(File("v.csv")), saved);
            continue;
        }
        TGridFiles(*G).SaveToCSV(File("v.csv"), false);
        TGridFiles(*H).LoadFromCSV(File("v.csv"), -1);
        EXPECT_EQ(H->Cells(2, 1), c.text);
    }

    G->SetJavaCSV(false);
    H->SetJavaCSV(false);
    G->SetCells(2, 1, "");
    for (const bool unicode : {false, true})
        for (const char* first : {"\xEF\xBB\xBF" "x", "\xEF\xBB\xBF", "\xEF\xBB\xBF\xEF\xBB\xBF" "y"}) {
            SCOPED_TRACE(std::string(first) + (unicode ? " unicode" : " ansi"));
            G->SetCells(1, 1, first);
            TGridFiles(*G).SaveToCSV(File("b.csv"), unicode);
            TGridFiles(*H).LoadFromCSV(File("b.csv"), -1);
            EXPECT_EQ(H->Cells(1, 1), first);
        }
    // Fixed-width fields have no quotes: the file is marked instead.
    for (const char* first : {"\xEF\xBB\xBF" "x", "\xEF\xBB\xBF\xEF\xBB\xBF" "y"}) {
        SCOPED_TRACE(std::string(first) + " fixed width");
        G->SetCells(1, 1, first);
        G->SetCells(2, 1, "second");
        std::vector<int> widths;
        TGridFiles(*G).SaveToFixed(File("b.txt"), widths);
        std::vector<int> positions{1};
        for (int w : widths) positions.push_back(positions.back() + w);
        TGridFiles(*H).LoadFromFixed(File("b.txt"), positions, true, -1);
        EXPECT_EQ(H->Cells(1, 1), first);
        EXPECT_EQ(H->Cells(2, 1), "second");
    }
}

// A delimiter the reader cannot split at (a quote, CR, LF, a byte of a
// multi-byte character) is refused by the writer, the appender and the
// reader alike, with the file and the grid as they were.
TEST_F(CSVFixture, DelimitersTheReaderCannotSplitAtAreRefused)
{
    Fill(G);
    rtl::WriteTextFileLines(File("old.csv"), {"a,b"}, rtl::TTextFileEncoding::tfeAnsi);
    const std::vector<std::string> old = Lines("old.csv");
    H->SetCells(1, 1, "kept");
    for (char d : {'"', '\r', '\n', '\xC3', '\x80'}) {
        SCOPED_TRACE(static_cast<int>(static_cast<unsigned char>(d)));
        G->SetDelimiter(d);
        H->SetDelimiter(d);
        std::filesystem::remove(File("new.csv"));
        const std::string want = "Invalid CSV delimiter: character " + std::to_string(static_cast<unsigned char>(d));
        for (const auto& call : std::vector<std::function<void()>>{
                 [&] { TGridFiles(*G).SaveToCSV(File("new.csv"), false); },
                 [&] { TGridFiles(*G).AppendToCSV(File("old.csv"), false); },
                 [&] { TGridFiles(*H).LoadFromCSV(File("old.csv"), -1); },
                 [&] { TGridFiles(*H).InsertFromCSV(File("old.csv"), -1); }}) {
            try {
                call();
                ADD_FAILURE() << "not refused";
            } catch (const rtl::Exception& e) {
                EXPECT_TRUE(e.Message().starts_with(want)) << e.Message();
            }
        }
        EXPECT_FALSE(std::filesystem::exists(File("new.csv")));
        EXPECT_EQ(Lines("old.csv"), old);
        EXPECT_EQ(H->Cells(1, 1), "kept");
        EXPECT_EQ(H->RowCount(), 4);
    }
}

TEST(CSVDelimiter, DetectionTable)
{
    struct Case { const char *l1, *l2; char d; };
    for (const Case& k : {
             Case{"a;b;c;d,e", "f;g;h;i", ';'},       // balanced semicolons win over the lone comma
             Case{"a,b,c", "d,e,f", ','},
             Case{"a\tb|c", "d\te|f|g", '\t'},        // first balanced candidate in order
             Case{"x@y@z", "", '@'},                  // single line: the most frequent
             Case{"a-b-c+d", "", '-'},
             Case{"a,b", "c,d,e,f", ','},             // no balance, counts compared
             Case{"plain", "text", '\0'},
             Case{"1&2&3", "4&5&6", '&'},
         })
        EXPECT_EQ(TGridFiles::DetectDelimiter(k.l1, k.l2), k.d) << k.l1 << " / " << k.l2;
}

TEST_F(CSVFixture, ReadingOptions)
{
    rtl::WriteTextFileLines(File("h.csv"), {"head1,head2", "a,b", "c,d", "e,f"}, rtl::TTextFileEncoding::tfeAnsi);
    H->SetLoadFirstRow(false);
    TGridFiles(*H).LoadFromCSV(File("h.csv"), 2);
    EXPECT_EQ(H->RowCount(), 3);
    EXPECT_EQ(H->Cells(1, 1), "a");
    EXPECT_EQ(H->Cells(2, 2), "d");
    EXPECT_EQ(H->Delimiter(), '\0');  // detection is for one read only

    // A long line widens the grid; a short one leaves the other cells empty.
    rtl::WriteTextFileLines(File("w.csv"), {"1,2,3,4,5", "x"}, rtl::TTextFileEncoding::tfeAnsi);
    H->SetLoadFirstRow(true);
    H->SetRowCount(4);
    H->SetCells(2, 2, "old");
    TGridFiles(*H).LoadFromCSV(File("w.csv"), 0);
    EXPECT_EQ(H->ColCount(), 6);
    EXPECT_EQ(H->Cells(5, 1), "5");
    EXPECT_EQ(H->Cells(1, 2), "x");
    EXPECT_EQ(H->Cells(2, 2), "");

    rtl::WriteTextFileLines(File("e.csv"), {}, rtl::TTextFileEncoding::tfeAnsi);
    try {
        TGridFiles(*H).LoadFromCSV(File("e.csv"), -1);
        FAIL();
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "File is empty");
    }
    // Malformed text never raises: an unterminated quote gives an empty field.
    rtl::WriteTextFileLines(File("m.csv"), {"\"open,b,c"}, rtl::TTextFileEncoding::tfeAnsi);
    EXPECT_NO_THROW(TGridFiles(*H).LoadFromCSV(File("m.csv"), -1));
    EXPECT_EQ(H->Cells(1, 1), "");
    EXPECT_EQ(H->Cells(2, 1), "b");
}

// Files as other programs write them: quotes only where needed, quotes
// doubled, line breaks inside quoted fields (LF or CR LF), CR LF between
// records, UTF-8 with a byte-order mark or UTF-16 with one.
TEST_F(CSVFixture, FilesWrittenByOtherPrograms)
{
    struct Case {
        const char* name;
        char d;
        rtl::TTextFileEncoding encoding;
    } cases[] = {
        {"utf8.csv", ',', rtl::TTextFileEncoding::tfeUTF8},
        {"utf8-semicolon.csv", ';', rtl::TTextFileEncoding::tfeUTF8},
        {"utf16.txt", '\t', rtl::TTextFileEncoding::tfeUTF16LE},
    };
    const std::vector<std::vector<std::string>> expected = {
        {"name", "note", "empty", "last"},
        {"Smith, J.", "said \"hi\"", "", "x"},
        {"multi\r\nline", "a\r\nb", "", "x, y;z"},
        {"caf\xC3\xA9", "plain", "", "end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string d(1, c.d);
        const std::string text = "name" + d + "note" + d + "empty" + d + "last\r\n"
                                 "\"Smith, J.\"" + d + "\"said \"\"hi\"\"\"" + d + d + "x\r\n"
                                 "\"multi\nline\"" + d + "\"a\r\nb\"" + d + d + "\"x, y;z\"\r\n"
                                 "caf\xC3\xA9" + d + "plain" + d + "\"\"" + d + "end\r\n";
        {
            const std::string bytes = rtl::EncodeTextFileBytes(text, c.encoding);
            rtl::TFileStream out(File(c.name), rtl::fmCreate);
            out.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
        }
        H->SetRowCount(2);
        TGridFiles(*H).LoadFromCSV(File(c.name), -1);
        ASSERT_EQ(H->RowCount(), 1 + 4);
        for (size_t r = 0; r < expected.size(); ++r)
            for (size_t k = 0; k < expected[r].size(); ++k)
                EXPECT_EQ(H->Cells(1 + int(k), 1 + int(r)), expected[r][k]) << "row " << r << ", field " << k;
    }
}

// One row per line: only a field that opens with a quote and is still open
// at the end of its line goes on in the next line; stray quotes are dropped.
TEST_F(CSVFixture, StrayQuotesKeepOneRowPerLine)
{
    struct Case {
        const char* text;
        std::vector<std::vector<std::string>> rows;
    } cases[] = {
        {"a,b\"c,d\r\ne,f,g\r\nh,i,j\r\n", {{"a", "bc", "d"}, {"e", "f", "g"}, {"h", "i", "j"}}},
        {"1,12\" pipe,x\r\n2,3,4\r\n", {{"1", "12 pipe", "x"}, {"2", "3", "4"}}},
        {"a,\"open\r\nstill\",b\r\nc,d,e\r\n", {{"a", "open\r\nstill", "b"}, {"c", "d", "e"}}},
        {"\"x\"\"y\",z\"w,v\r\nq,r,s\r\n", {{"x\"y", "zw", "v"}, {"q", "r", "s"}}},
        // A quoted field open over two line breaks, closed by a later line.
        {"a,\"x\r\ny\r\nz\",b\r\nc,d,e\r\n", {{"a", "x\r\ny\r\nz", "b"}, {"c", "d", "e"}}},
        // An unterminated quote that nothing closes is read on its line
        // alone: the open field is empty and loses its text up to the next
        // delimiter; the lines after it are rows of their own.
        {"n,w,t\r\n\"12 inch,30,x\r\n1,2,3\r\n4,5,6\r\n", {{"n", "w", "t"}, {"", "30", "x"}, {"1", "2", "3"}, {"4", "5", "6"}}},
        // (The last field of a line drops one leading and one trailing quote.)
        {"a,b\r\nc,\"open\r\n", {{"a", "b"}, {"c", "open"}}},
        // A doubled quote in a later line does not close the field.
        {"a,\"\"\"x\r\n\"\"y,b\r\n", {{"a", "\"x"}, {"", "b"}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        {
            rtl::TFileStream out(File("stray.csv"), rtl::fmCreate);
            out.WriteBuffer(c.text, static_cast<int64_t>(std::strlen(c.text)));
        }
        H->SetColCount(2);
        H->SetRowCount(2);
        TGridFiles(*H).LoadFromCSV(File("stray.csv"), -1);
        ASSERT_EQ(H->RowCount(), 1 + int(c.rows.size()));
        for (size_t r = 0; r < c.rows.size(); ++r)
            for (size_t k = 0; k < c.rows[r].size(); ++k)
                EXPECT_EQ(H->Cells(1 + int(k), 1 + int(r)), c.rows[r][k]) << "row " << r << ", field " << k;
    }
}

TEST_F(CSVFixture, InsertAboveFloatingFooter)
{
    H->SetRowCount(3);
    H->SetCells(1, 1, "data");
    H->SetCells(1, 2, "total");
    H->SetFixedFooters(1);
    H->FloatingFooter()->SetVisible(true);
    rtl::WriteTextFileLines(File("i.csv"), {"n1", "n2"}, rtl::TTextFileEncoding::tfeAnsi);
    TGridFiles(*H).InsertFromCSV(File("i.csv"), -1);
    EXPECT_EQ(H->RowCount(), 5);
    EXPECT_EQ(H->Cells(1, 1), "data");
    EXPECT_EQ(H->Cells(1, 2), "n1");
    EXPECT_EQ(H->Cells(1, 3), "n2");
    EXPECT_EQ(H->Cells(1, 4), "total");

    // The footer row keeps its calculation below the inserted rows.
    H->SetCells(2, 1, "1");
    H->GetCellProperties(2, 4)->SetCalcType(gridbase::TColumnCalcType::acCOUNT);
    H->CalcFooter(-1);
    EXPECT_EQ(H->Cells(2, 4), "3");
    TGridFiles(*H).InsertFromCSV(File("i.csv"), -1);
    ASSERT_EQ(H->RowCount(), 7);
    EXPECT_EQ(H->Cells(1, 6), "total");
    ASSERT_NE(H->FindCellProperties(2, 6), nullptr);
    EXPECT_EQ(H->FindCellProperties(2, 6)->CalcType(), gridbase::TColumnCalcType::acCOUNT);
    EXPECT_EQ(H->Cells(2, 6), "5");
}

TEST_F(CSVFixture, ProgressWhileReading)
{
    std::vector<std::string> lines;
    for (int i = 0; i < 8; ++i) lines.push_back(std::to_string(i));
    rtl::WriteTextFileLines(File("p.csv"), lines, rtl::TTextFileEncoding::tfeAnsi);
    std::vector<int> fired;
    H->OnFileProgress = [&](rtl::TObject*, int16_t p) { fired.push_back(p); };
    TGridFiles(*H).LoadFromCSV(File("p.csv"), -1);
    // 1/8 .. 8/8: 12.5 rounds to 12, 37.5 to 38, 62.5 to 62, 87.5 to 88.
    EXPECT_EQ(fired, (std::vector<int>{12, 25, 38, 50, 62, 75, 88, 100}));
    EXPECT_EQ(H->RowCount(), 9);
}

TEST_F(CSVFixture, FixedWidthSaveAndLoad)
{
    G->SetRowCount(3);
    G->SetCells(1, 1, "abc");
    G->SetCells(2, 1, "toolongtext");
    G->SetCells(3, 1, "z");
    G->SetCells(1, 2, "d");
    std::vector<int> widths = {4, 5};
    TGridFiles(*G).SaveToFixed(File("f.txt"), widths);
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(widths[2], 2);  // longest text of the last column + 1
    EXPECT_EQ(Lines("f.txt")[0], "abc tooloz ");
    EXPECT_EQ(Lines("f.txt")[1], "d" + std::string(10, ' '));

    rtl::WriteTextFileLines(File("p.txt"), {"abcdefghijXX", "  12  34  ", "last"}, rtl::TTextFileEncoding::tfeAnsi);
    TGridFiles(*H).LoadFromFixed(File("p.txt"), {11, 1, 6}, true, -1);
    EXPECT_EQ(H->ColCount(), 3);
    EXPECT_EQ(H->Cells(1, 1), "abcde");
    EXPECT_EQ(H->Cells(2, 1), "fghij");
    EXPECT_EQ(H->Cells(1, 2), "12");
    EXPECT_EQ(H->Cells(2, 2), "34");
    EXPECT_EQ(H->Cells(1, 3), "last");
    H->SetCells(1, 2, "old");
    TGridFiles(*H).LoadFromFixed(File("p.txt"), {1, 6, 11}, false, 0);
    EXPECT_EQ(H->Cells(1, 2), "");  // MaxRows 0 reads one line: the grid holds it alone
    try {
        TGridFiles(*H).LoadFromFixed(File("none.txt"), {1, 6}, false, -1);
        FAIL();
    } catch (const ZEziDoroZezuz& e) {
        EXPECT_EQ(e.Message(), "File " + File("none.txt") + " not found");
    }
    EXPECT_THROW(TGridFiles(*G).SaveToFixed((Dir / "no" / "dir.txt").string(), widths), ZEziDoroZezuz);
}

// A cell of several lines goes into one field with a blank for each break
// (CR LF, CR or LF), Multilinecells on or off: the width the writer
// measures holds the whole field, so no line is cut off.
TEST_F(CSVFixture, FixedWidthKeepsEveryLineOfAMultiLineCell)
{
    const struct {
        const char* Text;
        const char* Read;
    } cases[] = {{"ab\r\ncd", "ab cd"}, {"ab\rcd", "ab cd"}, {"ab\ncd", "ab cd"}, {"a\r\n\r\nlonger\rz", "a  longer z"}};
    for (const bool multi : {false, true})
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::PrintToString(c.Text) + (multi ? " multi-line" : ""));
            G->SetMultilinecells(multi);
            G->SetRowCount(3);
            G->SetCells(1, 1, c.Text);
            G->SetCells(2, 1, "x");
            G->SetCells(1, 2, "e");
            std::vector<int> widths;
            TGridFiles(*G).SaveToFixed(File("m.txt"), widths);
            std::vector<int> positions{1};
            for (int w : widths) positions.push_back(positions.back() + w);
            TGridFiles(*H).LoadFromFixed(File("m.txt"), positions, true, -1);
            EXPECT_EQ(H->Cells(1, 1), c.Read);
            EXPECT_EQ(H->Cells(2, 1), "x");
            EXPECT_EQ(H->Cells(1, 2), "e");
        }
}

// A grid with no data row to write (only its footer rows, which a save
// without SaveFixedCells leaves out) would make a file its reader refuses:
// the writer refuses first, with the reader's message, and the earlier
// file stays.  One empty data row is a line, and reads back.
TEST_F(CSVFixture, AGridWithNoRowToWriteIsRefusedAsItsReaderRefusesIt)
{
    rtl::WriteTextFileLines(File("e.csv"), {"earlier"}, rtl::TTextFileEncoding::tfeAnsi);
    G->SetColCount(3);
    G->SetRowCount(3);
    G->SetFixedFooters(2);
    for (const bool unicode : {false, true}) {
        try {
            TGridFiles(*G).SaveToCSV(File("e.csv"), unicode);
            ADD_FAILURE() << "written";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), "File is empty");
        }
        EXPECT_EQ(Lines("e.csv"), std::vector<std::string>{"earlier"});
    }
    G->SetFixedFooters(0);
    G->SetRowCount(2);
    TGridFiles(*G).SaveToCSV(File("e.csv"), false);
    EXPECT_NO_THROW(TGridFiles(*H).LoadFromCSV(File("e.csv"), -1));
}

// A table of a heading row and a footer row only: the text formats whose
// readers cannot give it back (CSV, fixed width: an empty file; XML: no
// record to learn the columns from) refuse it and leave the earlier file;
// the native file gives it back, rows and columns as they were.  An empty
// fixed-width file is refused by its reader, the grid as it was.
TEST_F(CSVFixture, ATableWithoutARowToSaveIsRefusedOrReadBackAsItWas)
{
    G->SetColCount(3);
    G->SetRowCount(2);
    G->SetFixedRows(1);
    G->SetFixedFooters(1);
    G->SetCells(1, 0, "H1");
    G->SetCells(1, 1, "foot");
    const struct {
        const char* Name;
        std::function<void()> Write;
        const char* Refusal;
    } writers[] = {
        {"CSV", [this] { TGridFiles(*G).SaveToCSV(File("t.out"), false); }, "File is empty"},
        {"fixed width", [this] { std::vector<int> w; TGridFiles(*G).SaveToFixed(File("t.out"), w); }, "File is empty"},
        {"XML", [this] { TGridFiles(*G).SaveToXML(File("t.out"), "L", "R", nullptr, true); },
         "Nothing to save: the grid has no row below its heading rows"},
    };
    for (const auto& w : writers) {
        SCOPED_TRACE(w.Name);
        rtl::WriteTextFileLines(File("t.out"), {"earlier"}, rtl::TTextFileEncoding::tfeAnsi);
        try {
            w.Write();
            ADD_FAILURE() << "written";
        } catch (const rtl::Exception& e) {
            EXPECT_EQ(e.Message(), w.Refusal);
        }
        EXPECT_EQ(Lines("t.out"), std::vector<std::string>{"earlier"});
    }
    TGridFiles(*G).SaveToFile(File("t.native"), false);
    H->SetFixedRows(1);
    H->SetFixedFooters(1);
    TGridFiles(*H).LoadFromFile(File("t.native"));
    EXPECT_EQ(H->RowCount(), 2);
    EXPECT_EQ(H->ColCount(), 3);

    rtl::WriteFileAtomic(File("empty.txt"), std::string_view());
    Fill(H);
    const std::vector<std::string> before = H->Rows(1);
    try {
        TGridFiles(*H).LoadFromFixed(File("empty.txt"), {1, 4, 8}, true, -1);
        ADD_FAILURE() << "read";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "File is empty");
    }
    EXPECT_EQ(H->Rows(1), before);
}

// A field width below 1 would leave its column out of the file: refused
// before anything is written, as are widths whose line the reader would
// refuse (with the reader's message, before a line of that size is built).
TEST_F(CSVFixture, FixedWidthsTheFileCannotCarryAreRefused)
{
    G->SetCells(1, 1, "abc");
    G->SetCells(2, 1, "defg");
    rtl::WriteTextFileLines(File("w.txt"), {"earlier"}, rtl::TTextFileEncoding::tfeAnsi);
    const struct {
        std::vector<int> Widths;
        std::string Message;
    } cases[] = {
        {{4, 0}, "Invalid field width 0 for field 2"},
        {{-1, 4}, "Invalid field width -1 for field 1"},
        {{INT_MIN, 4}, "Invalid field width " + std::to_string(INT_MIN) + " for field 1"},
        {{1 << 28, 1}, "more than " + std::to_string(gridio::kMaxGridTextLineBytes)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Message);
        std::vector<int> widths = c.Widths;
        try {
            TGridFiles(*G).SaveToFixed(File("w.txt"), widths);
            ADD_FAILURE() << "written";
        } catch (const ZEziDoroZezuz& e) {
            EXPECT_NE(e.Message().find(c.Message), std::string::npos) << e.Message();
        }
        EXPECT_EQ(Lines("w.txt"), std::vector<std::string>{"earlier"});
    }
}

// The fields of a line are found in one walk of it: ten times the fields
// per line cost about ten times the work, not a hundred (a walk from the
// line's start per field).  A growth check on the CPU time of the read;
// fields of characters of one and two bytes, and a first position before
// the line's start.
TEST_F(CSVFixture, FixedWidthReadGrowsWithTheLineNotItsSquare)
{
    const auto read = [&](int fields) {
        std::string line;
        for (int k = 0; k < fields; ++k) line += (k % 2 ? "\xC3\xA4" "bcde" : "abcde");
        rtl::WriteTextFileLines(File("wide.txt"), std::vector<std::string>(10, line), rtl::TTextFileEncoding::tfeAnsi);
        std::vector<int> positions{-3};
        for (int k = 1; k <= fields; ++k) positions.push_back(1 + 5 * k);
        TExStringGrid* g = new TExStringGrid(&Form);
        g->SetSaveFixedCells(false);
        const double seconds = tectest::CpuSeconds([&] { TGridFiles(*g).LoadFromFixed(File("wide.txt"), positions, false, -1); });
        EXPECT_EQ(g->Cells(1, 1), "abcde\xC3\xA4" "bcd");  // from before the start: 6 - (-3) characters
        EXPECT_EQ(g->Cells(2, 10), "\xC3\xA4" "bcde");
        EXPECT_EQ(g->Cells(fields, 10), (fields - 1) % 2 ? "\xC3\xA4" "bcde" : "abcde");
        delete g;
        return seconds;
    };
    EXPECT_TRUE(tectest::GrowthUnder(read, 1000, 35)) << "fields a line: 1,000 against 10,000";
}

// Greek, Cyrillic and Chinese cells survive CSV without UTF-16 and
// fixed-width files: plain files are written in the system page (UTF-8).
// A file in the Windows ANSI page still reads, and OEM files keep the
// OEM page's bytes.
TEST_F(CSVFixture, NonLatinTextInPlainFiles)
{
    const std::vector<std::string> texts = {
        "\xCE\x91\xCE\xB8\xCE\xAE\xCE\xBD\xCE\xB1",  // Greek
        "\xD0\x9C\xD0\xBE\xD1\x81\xD0\xBA\xD0\xB2\xD0\xB0",  // Cyrillic
        "\xE5\x8C\x97\xE4\xBA\xAC",  // Chinese
    };
    G->SetRowCount(2);
    for (size_t i = 0; i < texts.size(); ++i) G->SetCells(1 + int(i), 1, texts[i]);
    TGridFiles(*G).SaveToCSV(File("n.csv"), false);
    EXPECT_EQ(tectest::ReadText(File("n.csv")).find('?'), std::string::npos);
    TGridFiles(*H).LoadFromCSV(File("n.csv"), -1);
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(H->Cells(1 + int(i), 1), texts[i]) << i;

    std::vector<int> widths;
    TGridFiles(*G).SaveToFixed(File("n.txt"), widths);
    ASSERT_EQ(widths.size(), 3u);
    EXPECT_EQ(widths[2], 3);  // characters, not bytes
    TGridFiles(*H).LoadFromFixed(File("n.txt"), {1, 7, 14, 17}, true, -1);
    for (size_t i = 0; i < texts.size(); ++i) EXPECT_EQ(H->Cells(1 + int(i), 1), texts[i]) << i;

    // A Windows-1252 file from an older version: "café;naïve".
    {
        rtl::TFileStream out(File("w.csv"), rtl::fmCreate);
        out.WriteBuffer("caf\xE9;na\xEFve\r\n", 12);
    }
    TGridFiles(*H).LoadFromCSV(File("w.csv"), -1);
    EXPECT_EQ(H->Cells(1, 1), "caf\xC3\xA9");
    EXPECT_EQ(H->Cells(2, 1), "na\xC3\xAFve");

    // OEM files hold the OEM page's bytes: "Ä" is 0x8E in page 437.
    G->SetCells(1, 1, "\xC3\x84");
    G->SetCells(2, 1, "");
    G->SetCells(3, 1, "");
    G->SetOemConvert(true);
    H->SetOemConvert(true);
    TGridFiles(*G).SaveToCSV(File("o.csv"), false);
    EXPECT_EQ(tectest::ReadText(File("o.csv")).substr(0, 1), "\x8E");
    TGridFiles(*H).LoadFromCSV(File("o.csv"), -1);
    EXPECT_EQ(H->Cells(1, 1), "\xC3\x84");

    // A text the OEM page cannot hold is refused, naming its cell, and the
    // file saved before stays: the euro sign, CJK, U+2028, U+0085, a
    // leading byte-order mark.
    const std::string saved = tectest::ReadText(File("o.csv"));
    for (const char* text : {"5 \xE2\x82\xAC", "\xE6\x97\xA5\xE6\x9C\xAC", "a\xE2\x80\xA8" "b", "a\xC2\x85" "b", "\xEF\xBB\xBFx"}) {
        SCOPED_TRACE(text);
        G->SetCells(2, 1, text);
        try {
            TGridFiles(*G).SaveToCSV(File("o.csv"), false);
            ADD_FAILURE() << "saved";
        } catch (const ZEziDoroZezuz& e) {
            EXPECT_EQ(std::string(e.what()), "Cell [2, 1] holds characters the OEM code page cannot hold");
        }
        EXPECT_EQ(tectest::ReadText(File("o.csv")), saved);
    }
}

// With OemConvert the file holds OEM bytes, which the reader measures and
// looks at as such: a cell beyond the limit only as those bytes is refused
// by the save and the append with the reader's message, the file kept; one
// beyond it only as UTF-8 is written and reads back.  A first cell whose
// OEM bytes open like a byte-order mark reads back whole, saved or appended
// to an empty file, quoted or not.
TEST_F(CSVFixture, OemFilesAreCheckedAsTheBytesWritten)
{
    G->SetOemConvert(true);
    H->SetOemConvert(true);
    G->SetRowCount(2);
    H->SetRowCount(2);
    const struct {
        std::string text;
        const char* refusal;
    } sizes[] = {
        {Repeat(kAUml, 400000), "Invalid grid file: a cell text of 1200000 bytes, more than 1048576"},
        {Repeat(kAUml, gridio::kMaxGridTextLineBytes / 3), nullptr},
        {Repeat(kBoxLine, 400000), nullptr},
    };
    for (const auto& c : sizes) {
        SCOPED_TRACE(c.text.size());
        G->SetCells(1, 1, "a");
        G->SetCells(2, 1, "b");
        TGridFiles(*G).SaveToCSV(File("s.csv"), false);
        const std::string saved = tectest::ReadText(File("s.csv"));
        G->SetCells(2, 1, c.text);
        for (const bool append : {false, true}) {
            SCOPED_TRACE(append ? "append" : "save");
            try {
                if (append) TGridFiles(*G).AppendToCSV(File("s.csv"), false);
                else TGridFiles(*G).SaveToCSV(File("s.csv"), false);
                EXPECT_FALSE(c.refusal) << "saved";
            } catch (const ZEziDoroZezuz& e) {
                EXPECT_EQ(std::string(e.what()), c.refusal ? c.refusal : "");
            }
            if (c.refusal) {
                EXPECT_EQ(tectest::ReadText(File("s.csv")), saved);
                continue;
            }
            ASSERT_NO_THROW(TGridFiles(*H).LoadFromCSV(File("s.csv"), -1));
            EXPECT_EQ(H->Cells(2, append ? 2 : 1), c.text);
            rtl::WriteFileAtomic(File("s.csv"), saved);
        }
    }

    G->SetCells(2, 1, kAUml + "x");
    for (size_t i = 0; i < 3; ++i)
        for (const bool always : {false, true})
            for (const bool append : {false, true}) {
                SCOPED_TRACE(std::to_string(i) + (always ? " always" : "") + (append ? " append" : ""));
                G->SetAlwaysQuotes(always);
                G->SetCells(1, 1, kFirstCells[i]);
                if (append) {
                    rtl::WriteFileAtomic(File("m.csv"), "");
                    TGridFiles(*G).AppendToCSV(File("m.csv"), false);
                } else {
                    TGridFiles(*G).SaveToCSV(File("m.csv"), false);
                }
                TGridFiles(*H).LoadFromCSV(File("m.csv"), -1);
                EXPECT_EQ(H->Cells(1, 1), kFirstCells[i]);
                EXPECT_EQ(H->Cells(2, 1), kAUml + "x");
            }
}
