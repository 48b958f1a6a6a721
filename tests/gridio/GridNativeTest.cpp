// The native text file and stream, AssignCells through the hooks, the ASCII
// table, CellToReal and the progress rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <fstream>
#include <functional>
#include <vector>

#include "HangWatch.h"
#include "TestPaths.h"
#include "gridio/GridBinary.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "gridio/XmlDomServer.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/TextFiles.h"

namespace grid_native_test {

using namespace grid;
using gridio::TGridFiles;

namespace {

struct NativeFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    TExStringGrid* H = new TExStringGrid(&Form);
    std::filesystem::path Dir = tectest::ScratchDir("gridio-native");
    NativeFixture()
    {
        Form.SetBounds(0, 0, 600, 500);
        for (TExStringGrid* g : {G, H}) {
            g->SetParent(&Form);
            g->SetColCount(5);
            g->SetRowCount(6);
            g->SetMultilinecells(true);
            g->SetSaveFixedCells(false);
        }
    }
    std::string File(const std::string& n) { return (Dir / n).string(); }
};

// Texts that stress the cell line encoding.
const std::vector<std::string> kTricky = {
    "plain", "a\r\nb", "tab\tand\r\ncr", std::string("nul\0x\r\ny", 9), "|\\0041", std::string(300, 'w'),
    "comma,in,it",
    // umlaut and euro sign, Greek, Cyrillic, Chinese
    "\xC3\xA4\xE2\x82\xAC \xCE\xB1\xCE\xB2 \xD0\x96\xD0\xB8 \xE5\x8C\x97\xE4\xBA\xAC",
};

} // namespace

TEST_F(NativeFixture, FileRoundTripKeepsTrickyCellsAndUntouchedOnes)
{
    for (bool unicode : {false, true}) {
        SCOPED_TRACE(unicode);
        for (size_t i = 0; i < kTricky.size(); ++i) G->SetCells(1 + int(i % 4), 1 + int(i / 4), kTricky[i]);
        G->SetColWidths(2, 91);
        H->SetCells(4, 5, "kept");
        H->SetCells(1, 1, "replaced");
        TGridFiles(*G).SaveToFile(File("a.txt"), unicode);
        TGridFiles(*H).LoadFromFile(File("a.txt"));
        for (size_t i = 0; i < kTricky.size(); ++i)
            EXPECT_EQ(H->Cells(1 + int(i % 4), 1 + int(i / 4)), kTricky[i]) << i;
        // A cell the file leaves empty is empty, whatever it held.
        EXPECT_EQ(H->Cells(4, 5), "");
        EXPECT_EQ(H->ColWidths(2), 91);
    }
}

// What the file and the stream write of a cell, they read back whole,
// Multilinecells on or off: every kind of line break, with a tab, a
// control character or a quote beside it.
TEST_F(NativeFixture, EveryLineOfACellComesBackMultilinecellsOnOrOff)
{
    const std::string texts[] = {"a\r\nb", "a\rb", "a\nb", "a\tb\r\nc", "a\x08" "b\r\nc", "a\x0B" "b", "\r\n", "a\r\n",
                                 "\"q\"\r\nx", "x\x01y\r\nz", "~\r\nx", "one line"};
    struct Pair {
        const char* name;
        std::function<void(TExStringGrid&, TExStringGrid&)> copy;
    };
    rtl::TMemoryStream stream;
    const Pair pairs[] = {
        {"file", [&](TExStringGrid& a, TExStringGrid& b) { TGridFiles(a).SaveToFile(File("lines.txt"), true); TGridFiles(b).LoadFromFile(File("lines.txt")); }},
        {"8-bit file", [&](TExStringGrid& a, TExStringGrid& b) { TGridFiles(a).SaveToFile(File("lines8.txt"), false); TGridFiles(b).LoadFromFile(File("lines8.txt")); }},
        {"stream", [&](TExStringGrid& a, TExStringGrid& b) { stream.Clear(); TGridFiles(a).SaveToStream(stream); stream.SetPosition(0); TGridFiles(b).LoadFromStream(stream); }},
    };
    for (bool multi : {false, true})
        for (const Pair& p : pairs) {
            SCOPED_TRACE(std::string(p.name) + (multi ? " multi" : " single"));
            for (TExStringGrid* g : {G, H}) {
                g->SetMultilinecells(multi);
                g->SetRowCount(static_cast<int>(std::size(texts)) + 1);
            }
            for (size_t i = 0; i < std::size(texts); ++i) {
                G->SetCells(1, static_cast<int>(i) + 1, texts[i]);
                G->SetCells(2, static_cast<int>(i) + 1, "k" + std::to_string(i));
            }
            p.copy(*G, *H);
            for (size_t i = 0; i < std::size(texts); ++i) {
                EXPECT_EQ(H->GetRawCellText(1, static_cast<int>(i) + 1), texts[i]) << testing::PrintToString(texts[i]);
                EXPECT_EQ(H->GetRawCellText(2, static_cast<int>(i) + 1), "k" + std::to_string(i));
            }
        }
}

TEST_F(NativeFixture, FileLayoutAndEncodings)
{
    G->SetCells(1, 1, "x\r\ny");
    G->SetCells(2, 3, "\xE2\x82\xAC");  // euro, written in the system page (UTF-8)
    TGridFiles(*G).SaveToFile(File("a.txt"), false);
    const std::string ansi = tectest::ReadText(File("a.txt"));
    // Fixed row and column left out: 4 columns, 5 rows, widths of 1..4.
    EXPECT_EQ(ansi.substr(0, 5 + 2), "4,5\r\ncw");
    EXPECT_NE(ansi.find("1,1,x\t\by\r\n"), std::string::npos);
    EXPECT_NE(ansi.find("2,3,\xE2\x82\xAC\r\n"), std::string::npos);
    EXPECT_EQ(ansi.find("cw 0,"), std::string::npos);
    TGridFiles(*G).SaveToFile(File("u.txt"), true);
    const std::string wide = tectest::ReadText(File("u.txt"));
    EXPECT_EQ(wide.substr(0, 4), std::string("\xFF\xFE" "4\0", 4));
}

TEST_F(NativeFixture, FileEdgeCases)
{
    // A line without a comma goes whole into (0, 0); a lone LF splits a
    // line; out-of-range lines are skipped; numbers are read leniently.
    rtl::WriteTextFileLines(File("e.txt"), {"3,4", "cw 1,$20", "cw 99,5", "whole line", "2,2,a", "$2,1,b", "x9,1,hex",
                                            "9,9,far", "-1,1,neg", "1,3,Name\tAlias", "1,4,a\t\bb"},
                            rtl::TTextFileEncoding::tfeAnsi);
    H->SetCells(3, 3, "kept");
    TGridFiles(*H).LoadFromFile(File("e.txt"));
    EXPECT_EQ(H->ColCount(), 4);
    EXPECT_EQ(H->RowCount(), 5);
    EXPECT_EQ(H->ColWidths(1), 32);
    EXPECT_EQ(H->Cells(0, 0), "whole line");
    EXPECT_EQ(H->Cells(2, 2), "a");
    EXPECT_EQ(H->Cells(2, 1), "b");
    EXPECT_EQ(H->Cells(3, 3), "");  // not in the file: empty
    // A tab without U+0008 is a tab of the text; with it, an encoded line break.
    EXPECT_EQ(H->Cells(1, 3), "Name\tAlias");
    EXPECT_EQ(H->Cells(1, 4), "a\r\nb");
}

TEST_F(NativeFixture, FileWithHiddenColumns)
{
    G->SetCells(2, 1, "hidden");
    G->SetCells(3, 1, "shown");
    G->HideColumn(2);
    TGridFiles(*G).SaveToFile(File("h0.txt"), false);
    EXPECT_EQ(rtl::ReadTextFileLines(File("h0.txt"))[0], "3,5");
    TGridFiles(*H).LoadFromFile(File("h0.txt"));
    EXPECT_EQ(H->Cells(2, 1), "shown");
    G->SetSaveHiddenCells(true);
    TGridFiles(*G).SaveToFile(File("h1.txt"), false);
    EXPECT_EQ(rtl::ReadTextFileLines(File("h1.txt"))[0], "4,5");
    TGridFiles(*H).LoadFromFile(File("h1.txt"));
    EXPECT_EQ(H->Cells(2, 1), "hidden");
    EXPECT_EQ(H->Cells(3, 1), "shown");
}

TEST_F(NativeFixture, StreamRoundTripAndTrailingData)
{
    G->SetFixedRightCols(1);
    G->SetFixedFooters(1);
    for (size_t i = 0; i < kTricky.size(); ++i) G->SetCells(1 + int(i % 3), 1 + int(i / 3), kTricky[i]);
    G->SetCells(2, 2, "lone\nLF");
    G->SetCells(4, 1, "right");
    G->SetCells(1, 5, "footer");
    rtl::TMemoryStream s;
    TGridFiles(*G).SaveToStream(s);
    const int64_t end = s.Position();
    // A line without comma behind the grid, then bytes the grid's reader
    // leaves to whoever reads on (half a code unit among them).
    s.WriteString(std::string("n\0o\0\r\0\n\0z", 9));
    s.SetPosition(0);
    H->SetFixedRightCols(1);
    H->SetFixedFooters(1);
    H->SetCells(3, 3, "kept");
    TGridFiles(*H).LoadFromStream(s);
    EXPECT_EQ(s.Position(), end);
    for (size_t i = 0; i < kTricky.size(); ++i)
        if (i != 4) { EXPECT_EQ(H->Cells(1 + int(i % 3), 1 + int(i / 3)), kTricky[i]); }
    EXPECT_EQ(H->Cells(2, 2), "lone\nLF");
    EXPECT_EQ(H->Cells(4, 1), "");       // fixed right column not saved
    EXPECT_EQ(H->Cells(1, 5), "");       // nor the footer
    EXPECT_EQ(H->Cells(3, 3), "");       // not in the stream: empty
}

// A malformed header refuses the stream (the lines behind the header that
// are not the writer's are data behind the grid, left unread).
TEST_F(NativeFixture, StreamMalformedHeaderRaisesAndChangesNothing)
{
    for (const char* bad : {"4;5", "9,9x"}) {
        SCOPED_TRACE(bad);
        rtl::TMemoryStream s;
        auto put = [&](const std::string& line) {
            for (char16_t u : rtl::UTF8ToUTF16(line + "\r\n")) s.WriteBuffer(&u, 2);
        };
        s.WriteBuffer("pre", 3);
        put(bad);
        put("0,0,first");
        s.SetPosition(3);
        H->SetCells(1, 1, "before");
        EXPECT_THROW(TGridFiles(*H).LoadFromStream(s), rtl::EConvertError);
        EXPECT_EQ(H->Cells(1, 1), "before");
        EXPECT_EQ(H->ColCount(), 5);
        EXPECT_EQ(H->RowCount(), 6);
        EXPECT_EQ(s.Position(), 3);
    }
}

// The native file and stream readers refuse the same headers with the same
// message, the grid left as it was: a negative count (the file reader
// loaded "-1,3" as one column) and a width over the limit (the file reader
// dropped it without a word).
TEST_F(NativeFixture, BothReadersRefuseNegativeCountsAndWidthsOverTheLimit)
{
    const struct {
        const char* text;
        const char* message;
        bool stream = true;  // false: the stream leaves the last line unread
    } cases[] = {
        {"-1,3\r\n", "Invalid grid file: a grid of -1 x 3 cells"},
        {"3,-2\r\n", "Invalid grid file: a grid of 3 x -2 cells"},
        {"3,3\r\ncw 1,5000000\r\n", "Invalid grid file: a column width or row height of 5000000 pixels, more than 1048576"},
    };
    const auto refusal = [](const std::function<void()>& load) {
        try {
            load();
        } catch (const grid::ZEziDoroZezuz& e) {
            return e.Message();
        }
        return std::string("loaded");
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        H->SetCells(1, 1, "before");
        const std::string file = File("header.grd");
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        EXPECT_EQ(refusal([&] { TGridFiles(*H).LoadFromFile(file); }), c.message);
        std::string wide;
        for (const char ch : std::string(c.text)) wide += std::string{ch, '\0'};
        rtl::TMemoryStream s;
        s.WriteString(wide);
        s.SetPosition(0);
        if (c.stream) {
            EXPECT_EQ(refusal([&] { TGridFiles(*H).LoadFromStream(s); }), c.message);
        }
        EXPECT_EQ(H->Cells(1, 1), "before");
        EXPECT_EQ(H->ColCount(), 5);
        EXPECT_EQ(H->RowCount(), 6);
    }
}

// Both native readers read a header alike: a malformed number or one
// beyond the limits is refused with the same message and the grid left as
// it was (the file reader took "abc" as a 1 x 1 grid, "3" as 3 x 1).  A
// malformed width line refuses the file too (it took "cw 1" as width 0 and
// "cw 1,5x" as width 5); in a stream it is data behind the grid.
TEST_F(NativeFixture, BothReadersRefuseMalformedHeadersAndWidthsAlike)
{
    const struct {
        const char* text;
        const char* message;
        bool stream;  // false: the last line is no grid line in a stream, but data behind it
    } cases[] = {
        {"abc\r\n", "'abc' is not a valid integer value", true},
        {"3\r\n", "'' is not a valid integer value", true},
        {"3,3x\r\n", "'3x' is not a valid integer value", true},
        {"-5,99999999999\r\n", "Invalid grid file: a grid of -5 x 99999999999 cells", true},
        {"2147483648,1\r\n", "Invalid grid file: a grid of 2147483648 x 1 cells", true},
        {"1,99999999999999999999\r\n", "Invalid grid file: a grid of 1 x 99999999999999999999 cells", true},
        {"3,3\r\ncw 1,5x\r\n", "'5x' is not a valid integer value", false},
        {"3,3\r\ncw 1,\r\n", "'' is not a valid integer value", false},
        {"3,3\r\ncw 1,99999999999\r\n",
         "Invalid grid file: a column width or row height of 99999999999 pixels, more than 1048576", false},
        {"3,3\r\ncw 99999999999,5\r\n", "'99999999999' is not a valid integer value", false},
        {"3,3\r\ncw 1\r\n", "'' is not a valid integer value", false},
    };
    const auto outcome = [](const std::function<void()>& load) {
        try {
            load();
        } catch (const rtl::Exception& e) {
            return e.Message();
        }
        return std::string("loaded");
    };
    const std::string file = File("malformed.grd");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        H->SetCells(1, 1, "before");
        H->SetColWidths(1, 33);
        std::ofstream(file, std::ios::binary | std::ios::trunc) << c.text;
        EXPECT_EQ(outcome([&] { TGridFiles(*H).LoadFromFile(file); }), c.message);
        if (c.stream) {
            rtl::TMemoryStream s;
            for (const char ch : std::string(c.text)) s.WriteString(std::string{ch, '\0'});
            s.SetPosition(0);
            EXPECT_EQ(outcome([&] { TGridFiles(*H).LoadFromStream(s); }), c.message);
            EXPECT_EQ(s.Position(), 0);
        }
        EXPECT_EQ(H->Cells(1, 1), "before");
        EXPECT_EQ(H->ColCount(), 5);
        EXPECT_EQ(H->RowCount(), 6);
        EXPECT_EQ(H->ColWidths(1), 33);
    }
}

// A whole line behind the grid that is not in the writer's form, with its
// numbers spelled as the writer spells them ("0" or no leading zero, a
// sign only on a width, within int and the limits), is other data: the
// grid loads whole and the stream is left at that line.  (A line starting
// with "cw" or with a non-numeric field refused the whole grid; one with
// leading zeros or a sign was taken as a grid line: "01,02,x" filled a
// cell, "cw 01,50" set a width, "1,-1,x" was used up.)
TEST_F(NativeFixture, WholeLinesOfOtherDataBehindTheGridAreLeftUnread)
{
    G->SetCells(1, 1, "first");
    G->SetCells(3, 4, "last cell");
    G->SetCells(2, 3, "two\r\nlines, \"quoted\"");
    G->SetColWidths(2, 0);
    G->SetColWidths(3, 1 << 20);  // the largest width a file holds
    rtl::TMemoryStream saved;
    TGridFiles(*G).SaveToStream(saved);
    const std::string grid(saved.View());
    for (const char* line : {"cwd=/tmp", "cw settings follow", "cw", "cw1,5", "cw 1", "cw -,5", "name,value,x",
                             "1x,0,note", "1,x,note", "-,1,note", "12,34",
                             // numbers the writer never spells so
                             "01,02,x", "1,-1,x", "-1,1,x", "00,1,x", "1,00,x", "-0,1,x", "+1,2,x", " 1,2,x",
                             "cw 01,50", "cw -1,50", "cw 1,-0", "cw 1,050", "cw 3,abc", "cw 3,40px", "cw 1,5x",
                             "cw 2,wide", "cw 1,", "cw 1,5,6", "cw 1,5 ",
                             // beyond int or the limits
                             "99999999999,1,x", "1,99999999999,x", "2147483648,0,x", "16777216,0,x", "0,16777216,x",
                             "cw 99999999999,5", "cw 1,2147483648", "cw 1,-2147483649"}) {
        SCOPED_TRACE(line);
        std::string behind;
        for (const char ch : std::string(line) + "\r\n") behind += std::string{ch, '\0'};
        rtl::TMemoryStream s;
        s.WriteString(grid + behind);
        s.SetPosition(0);
        H->Clear();
        TGridFiles(*H).LoadFromStream(s);
        EXPECT_EQ(s.Position(), static_cast<int64_t>(grid.size()));
        EXPECT_EQ(std::string(s.View()).substr(grid.size()), behind);
        ASSERT_EQ(H->ColCount(), G->ColCount());
        ASSERT_EQ(H->RowCount(), G->RowCount());
        for (int c = 0; c < G->ColCount(); ++c) {
            EXPECT_EQ(H->ColWidths(c), G->ColWidths(c)) << c;
            for (int r = 0; r < G->RowCount(); ++r) EXPECT_EQ(H->Cells(c, r), G->Cells(c, r)) << c << "," << r;
        }
    }
}

// A stream load that OnLoadCell stops, by raising or by freeing the grid,
// leaves the stream where the load began, as a refused stream does (it was
// left behind the grid, so a caller that tried again read from there).
TEST_F(NativeFixture, AStreamLoadAHandlerStopsLeavesTheStreamAtItsStart)
{
    for (int r = 1; r < 4; ++r) G->SetCells(1, r, "cell " + std::to_string(r));
    rtl::TMemoryStream s;
    s.WriteString("pre");
    TGridFiles(*G).SaveToStream(s);
    s.WriteString(std::string("d\0\r\0\n\0", 6));
    for (const int stopAt : {1, 2, 3}) {
        for (const bool free : {false, true}) {
            SCOPED_TRACE(std::to_string(stopAt) + (free ? " frees" : " raises"));
            TExStringGrid* h = new TExStringGrid(&Form);
            h->SetColCount(5);
            h->SetRowCount(6);
            h->SetCells(1, 1, "before");
            int calls = 0;
            h->OnLoadCell = [&](rtl::TObject*, int, int, std::string&) {
                if (++calls < stopAt) return;
                if (free) {
                    delete h;
                    h = nullptr;
                    return;
                }
                throw rtl::Exception("stopped");
            };
            s.SetPosition(3);
            if (free) {
                TGridFiles(*h).LoadFromStream(s);
                EXPECT_EQ(h, nullptr);
            } else {
                EXPECT_THROW(TGridFiles(*h).LoadFromStream(s), rtl::Exception);
                EXPECT_EQ(h->Cells(1, 1), "before");
                EXPECT_EQ(h->Cells(1, 2), "");
            }
            EXPECT_EQ(s.Position(), 3);
            delete h;
        }
    }
}

// Data of any kind may follow the grid in a stream, with or without a line
// end: the grid loads whole and the stream is left where that data starts,
// for the next reader (data without a line end refused the whole grid as
// a stream cut short).
TEST_F(NativeFixture, DataBehindTheGridIsLeftForTheNextReader)
{
    G->SetCells(1, 1, "first");
    G->SetCells(3, 4, "last cell");
    const auto bytesOf = [](const std::function<void(rtl::TStream&)>& save) {
        rtl::TMemoryStream s;
        save(s);
        return std::string(s.View());
    };
    const std::string grid = bytesOf([&](rtl::TStream& s) { TGridFiles(*G).SaveToStream(s); });
    TExStringGrid* other = new TExStringGrid(&Form);
    other->SetColCount(3);
    other->SetRowCount(3);
    other->SetCells(2, 2, "behind");
    TExStringGrid* next = new TExStringGrid(&Form);
    const struct {
        const char* name;
        std::string behind;
        std::function<void(rtl::TStream&)> readNext;  // reads it back into next
    } cases[] = {
        {"a binary cell stream", bytesOf([&](rtl::TStream& s) { gridio::SaveToBinStream(*other, s); }),
         [&](rtl::TStream& s) { gridio::LoadFromBinStream(*next, s); }},
        {"another native grid", bytesOf([&](rtl::TStream& s) { TGridFiles(*other).SaveToStream(s); }),
         [&](rtl::TStream& s) { TGridFiles(*next).LoadFromStream(s); }},
        {"raw bytes", std::string("\x01\x02\xFE\xFF", 4), nullptr},
        {"UTF-16 text without a line end", std::string("X\0Y\0", 4), nullptr},
        {"one odd byte", "x", nullptr},
        // Not the first part of a line the writer writes: numbers it never
        // spells so (they were refused as a stream cut short).
        {"a number with a leading zero without a line end", std::string("0\0" "1\0", 4), nullptr},
        {"a negative row without a line end", std::string("1\0,\0-\0" "1\0", 8), nullptr},
        {"nothing", "", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        rtl::TMemoryStream s;
        s.WriteString("pre" + grid + c.behind);
        s.SetPosition(3);
        H->Clear();
        TGridFiles(*H).LoadFromStream(s);
        EXPECT_EQ(H->Cells(1, 1), "first");
        EXPECT_EQ(H->Cells(3, 4), "last cell");
        ASSERT_EQ(s.Position(), static_cast<int64_t>(3 + grid.size()));
        if (c.readNext) {
            c.readNext(s);
            EXPECT_EQ(next->Cells(2, 2), "behind");
        }
        EXPECT_EQ(std::string(s.View()).substr(3 + grid.size()), c.behind);
    }
}

// A stream cut short is refused with the grid and the stream's position as
// they were: an empty one (it emptied the grid), and one cut inside its
// header, a width line or a cell line, or inside a code unit (they loaded
// the cells before the cut as a success).
TEST_F(NativeFixture, AStreamCutShortIsRefusedAndChangesNothing)
{
    G->SetCells(1, 1, "first");
    G->SetCells(3, 4, "last cell");
    rtl::TMemoryStream whole;
    TGridFiles(*G).SaveToStream(whole);
    const std::string bytes(whole.View());
    const size_t lastLine = bytes.rfind(std::string("\n\0", 2), bytes.size() - 3) + 2;
    const size_t firstWidth = bytes.find(std::string("c\0w\0", 4));
    // The stream's bytes with one more behind them: the cuts are its starts.
    // Half a code unit that could begin a grid line (a digit's) counts as
    // cut; other data behind the grid need not end in a whole unit.
    const std::string longer = bytes + "1";
    struct Cut {
        const char* where;
        size_t size;
    };
    const Cut cuts[] = {{"nothing", 0},
                        {"inside the header", 4},
                        {"inside the first width line", firstWidth + 6},
                        {"after the first width line's c", firstWidth + 2},
                        {"inside the last cell line", lastLine + 10},
                        {"inside the last line's column", lastLine + 2},
                        {"after the last line's column", lastLine + 4},
                        {"inside the last line's row", lastLine + 6},
                        {"inside the last line's first code unit", lastLine + 1},
                        {"before the last line end", bytes.size() - 4},
                        {"inside the last code unit", bytes.size() - 1},
                        {"half a digit's code unit behind the grid", bytes.size() + 1}};
    for (const Cut& c : cuts) {
        SCOPED_TRACE(c.where);
        rtl::TMemoryStream s;
        s.WriteBuffer("pre", 3);
        s.WriteBuffer(longer.data(), static_cast<int64_t>(c.size));
        s.SetPosition(3);
        H->SetCells(1, 1, "before");
        H->HideRow(2);
        try {
            TGridFiles(*H).LoadFromStream(s);
            ADD_FAILURE() << "loaded";
        } catch (const grid::ZEziDoroZezuz& e) {
            EXPECT_EQ(e.Message().rfind("Invalid grid stream: ", 0), 0u) << e.Message();
        }
        EXPECT_EQ(H->Cells(1, 1), "before");
        EXPECT_EQ(H->ColCount(), 5);
        EXPECT_EQ(H->RowCount(), 5);
        EXPECT_EQ(H->NumHiddenRows(), 1);
        EXPECT_EQ(s.Position(), 3);
        H->UnHideRowsAll();
    }
}

// The widths of columns outside the grid are refused with a message at
// once (a range from -2^31 froze, one to 2^31 - 1 ran out of memory after
// a minute); the grid's own columns and the empty range are measured.
TEST_F(NativeFixture, ColumnTextWidthsOfColumnsOutsideTheGridAreRefused)
{
    G->SetCells(1, 1, "abc");
    G->SetCells(3, 2, "a\r\nwidest");
    G->HideColumn(4);  // 4 shown columns, 5 stored
    struct Range {
        int from, to;
        bool real;
    };
    for (const Range& r : {Range{INT_MIN, 2, false}, Range{1, INT_MAX, false}, Range{-1, 2, true}, Range{1, 4, false},
                           Range{1, 5, true}, Range{3, 1, false}, Range{INT_MAX, INT_MAX, true}}) {
        SCOPED_TRACE(std::to_string(r.from) + ".." + std::to_string(r.to));
        tectest::THangWatch watch("ColumnTextWidths", 10);
        try {
            TGridFiles(*G).ColumnTextWidths(r.from, r.to, r.real);
            ADD_FAILURE() << "measured";
        } catch (const grid::ZEziDoroZezuz& e) {
            EXPECT_NE(e.Message().find("not within the grid's " + std::string(r.real ? "5" : "4") + " columns"),
                      std::string::npos)
                << e.Message();
        }
    }
    EXPECT_EQ(TGridFiles(*G).ColumnTextWidths(1, 3, false), (std::vector<int>{3, 0, 6}));
    EXPECT_EQ(TGridFiles(*G).ColumnTextWidths(4, 4, true), (std::vector<int>{0}));
    EXPECT_TRUE(TGridFiles(*G).ColumnTextWidths(2, 1, false).empty());
}

TEST_F(NativeFixture, AssignCellsGoesThroughTheHooks)
{
    gridio::InstallGridIOHooks();
    G->SetCells(1, 1, "a\r\nb");
    G->SetCells(4, 5, "z");
    G->SetColWidths(3, 77);
    H->AssignCells(G);
    EXPECT_EQ(H->Cells(1, 1), "a\r\nb");
    EXPECT_EQ(H->Cells(4, 5), "z");
    EXPECT_EQ(H->ColWidths(3), 77);
    grid::SetGridIOHooks(nullptr);
}

TEST_F(NativeFixture, AsciiAlignmentAndContinuationLines)
{
    G->SetSaveFixedCells(false);
    G->SetColCount(4);
    G->SetRowCount(3);
    G->SetCells(1, 1, "12345");  // widths 5 in each column
    G->SetCells(2, 1, "abcde");
    G->SetCells(3, 1, "vwxyz");
    G->SetCells(1, 2, "42");
    G->SetCells(2, 2, "ab");
    G->SetCells(3, 2, "ab\r\nsecond\r\nthird");
    G->SetCellAlignment(1, 2, gui::TAlignment::taRightJustify);
    G->SetCellAlignment(2, 2, gui::TAlignment::taCenter);
    G->SetCellAlignment(3, 2, gui::TAlignment::taLeftJustify);
    TGridFiles(*G).SaveToASCII(File("t.txt"), false);
    const auto lines = rtl::ReadTextFileLines(File("t.txt"));
    ASSERT_EQ(lines.size(), 4u);
    // Widths 5, 5 and 6 (the longest line of the multi-line cell).
    EXPECT_EQ(lines[0], "12345 abcde vwxyz  ");
    EXPECT_EQ(lines[1], "   42   ab  ab     ");
    EXPECT_EQ(lines[2], std::string(12, ' ') + "second");
    EXPECT_EQ(lines[3], std::string(12, ' ') + "third");
    TGridFiles(*G).AppendToASCII(File("t.txt"), false);
    EXPECT_EQ(rtl::ReadTextFileLines(File("t.txt")).size(), 8u);
}

// An append reads its earlier file in pieces of a megabyte: a character, a
// CR LF or a UTF-16 unit cut by a piece's end still tells the file's form
// and line end, and the table follows in them behind the earlier bytes.
TEST_F(NativeFixture, AsciiAppendReadsTheEarlierFileAcrossItsPieces)
{
    const size_t piece = size_t{1} << 20;
    const std::string a(piece - 1, 'a');
    auto wide = [](const std::string& text) { return rtl::EncodeTextFileBytes(text, rtl::TTextFileEncoding::tfeUTF16LE); };
    const struct {
        const char* name;
        std::string earlier, added;  // added: the bytes the table's line comes to
    } cases[] = {
        // An ä across the pieces: UTF-8, not Windows-1252.
        {"UTF-8", a + "\xC3\xA4\nb\n", "\xC3\xB6\n"},
        // The CR ends the first piece: CR LF, not CR.
        {"CR LF", a + "\r\nb", "\r\n\xC3\xB6\r\n"},
        {"UTF-16", wide(std::string(piece / 2 - 2, 'a') + "\r\nb\r\n"), wide("\xC3\xB6\r\n").substr(2)},
        {"Windows-1252", a + "\xE4\n", "\xF6\n"},
    };
    G->SetColCount(2);
    G->SetRowCount(2);
    G->SetCells(1, 1, "\xC3\xB6");  // ö
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string f = File("pieces.txt");
        rtl::WriteFileAtomic(f, c.earlier);
        TGridFiles(*G).AppendToASCII(f, false);
        const std::string bytes = rtl::TFileStream(f, rtl::fmOpenRead).ReadAll();
        ASSERT_GE(bytes.size(), c.earlier.size());
        EXPECT_EQ(bytes.substr(0, c.earlier.size()), c.earlier);
        std::string added = bytes.substr(c.earlier.size());
        // The table's one column is padded by a blank.
        const std::string blank = c.name == std::string("UTF-16") ? std::string(" \0", 2) : " ";
        const size_t at = added.rfind(blank);
        ASSERT_NE(at, std::string::npos);
        added.erase(at, blank.size());
        EXPECT_EQ(added, c.added);
    }
}

// A UTF-16 file of odd length ends in half a code unit (a copy cut short),
// one ending in a lone high surrogate in half a character: rows appended
// behind it would start at an odd byte and read back as one cell of other
// characters, or start with a broken character, so both text appends
// refuse it, naming the file, and leave it byte for byte as it was.
TEST_F(NativeFixture, AppendsOntoAUTF16FileEndingInHalfACodeUnitAreRefused)
{
    const std::string le = rtl::EncodeTextFileBytes("a,b\r\nc,d\r\n", rtl::TTextFileEncoding::tfeUTF16LE);
    std::string be = le;
    for (size_t i = 0; i + 1 < be.size(); i += 2) std::swap(be[i], be[i + 1]);
    const struct {
        const char* name;
        std::string earlier;
    } files[] = {
        {"UTF-16 LE cut by a byte", le.substr(0, le.size() - 1)},
        {"UTF-16 BE cut by a byte", be.substr(0, be.size() - 1)},
        {"UTF-16 LE without its last line end's last byte", le.substr(0, le.size() - 3)},
        {"a UTF-16 mark and one byte", std::string("\xFF\xFE" "a", 3)},
        {"UTF-16 LE ending in a lone high surrogate", le + std::string("c\0\x3D\xD8", 4)},
        {"UTF-16 BE ending in a lone high surrogate", be + std::string("\0c\xDB\xFF", 4)},
        {"UTF-16 LE whose last character lost its low surrogate", std::string("\xFF\xFE" "a\0\x00\xD8", 6)},
    };
    using TAppend = std::function<void(const std::string&, bool)>;
    const struct {
        const char* name;
        TAppend append;
    } appends[] = {
        {"CSV", [&](const std::string& f, bool unicode) { TGridFiles(*G).AppendToCSV(f, unicode); }},
        {"ASCII", [&](const std::string& f, bool unicode) { TGridFiles(*G).AppendToASCII(f, unicode); }},
    };
    G->SetCells(1, 1, "new");
    const std::string f = File("odd.txt");
    for (const auto& file : files)
        for (const auto& a : appends)
            for (bool unicode : {false, true}) {
                SCOPED_TRACE(std::string(file.name) + ", " + a.name + (unicode ? ", Unicode" : ""));
                rtl::WriteFileAtomic(f, file.earlier);
                try {
                    a.append(f, unicode);
                    ADD_FAILURE() << "appended";
                } catch (const grid::ZEziDoroZezuz& e) {
                    EXPECT_EQ(e.Message(), "Cannot append to " + f +
                                               ": its UTF-16 text ends in half a character (the file is cut short)");
                }
                EXPECT_EQ(rtl::TFileStream(f, rtl::fmOpenRead).ReadAll(), file.earlier);
            }
}

// The hourglass shows while the table is built; the cursor before it comes
// back, also when writing fails.
TEST_F(NativeFixture, AsciiShowsTheHourglassAndRestoresTheCursor)
{
    G->SetCells(1, 1, "x");
    std::vector<gui::TCursor> during;
    G->OnSaveCell = [&](rtl::TObject*, int, int, std::string&) { during.push_back(gui::Screen->Cursor()); };
    gui::Screen->SetCursor(gui::crCross);
    TGridFiles(*G).SaveToASCII(File("c.txt"), false);
    ASSERT_FALSE(during.empty());
    EXPECT_EQ(during.front(), gui::crHourGlass);
    EXPECT_EQ(gui::Screen->Cursor(), gui::crCross);
    EXPECT_THROW(TGridFiles(*G).SaveToASCII((Dir / "no" / "c.txt").string(), false), rtl::Exception);
    EXPECT_EQ(gui::Screen->Cursor(), gui::crCross);
    gui::Screen->SetCursor(gui::crDefault);
}

TEST_F(NativeFixture, AsciiKeepsAlignmentPast255Characters)
{
    G->SetCells(1, 1, std::string(300, 'a'));
    G->SetCells(2, 1, "b");
    G->SetCells(1, 2, "c");
    G->SetCells(2, 2, "d");
    TGridFiles(*G).SaveToASCII(File("w.txt"), false);
    const auto lines = rtl::ReadTextFileLines(File("w.txt"));
    ASSERT_GE(lines.size(), 2u);
    EXPECT_EQ(lines[0].find('b'), 301u);
    EXPECT_EQ(lines[1].find('d'), 301u);
}

TEST_F(NativeFixture, CellToRealTable)
{
    struct Case { const char* text; double value; };
    for (const Case& k : {Case{"(1,234.5)", -1234.5}, Case{"", 0.0}, Case{"-12", -12.0}, Case{"3.25", 3.25},
                          Case{"1e3", 1000.0}}) {
        G->SetCells(1, 1, k.text);
        EXPECT_DOUBLE_EQ(TGridFiles(*G).CellToReal(1, 1), k.value) << k.text;
    }
    G->SetCells(2, 5, "1.2.3");
    try {
        TGridFiles(*G).CellToReal(2, 5);
        FAIL();
    } catch (const ZEziDoroZezuz& e) {
        EXPECT_EQ(e.Message(), "Error at position: 4 in Cell [2, 5].");
    }
}

TEST(GridProgress, PercentRoundsHalvesToEvenAndFiresOnChange)
{
    struct Case { int r, d, p; };
    for (const Case& k : {Case{1, 200, 0}, Case{3, 200, 2}, Case{5, 200, 2}, Case{7, 200, 4}, Case{1, 8, 12},
                          Case{3, 8, 38}, Case{0, 0, 0}, Case{5, 5, 100}})
        EXPECT_EQ(gridio::TProgressReporter::Percent(k.r, k.d), k.p) << k.r << "/" << k.d;
    std::vector<int> fired;
    gridio::TFileProgressEvent ev = [&](rtl::TObject*, int16_t p) { fired.push_back(p); };
    gridio::TProgressReporter rep(ev, nullptr);
    for (int r = 0; r <= 400; ++r) rep.Report(r, 400);
    ASSERT_EQ(fired.size(), 101u);
    EXPECT_EQ(fired.front(), 0);
    EXPECT_EQ(fired.back(), 100);
}

// Every routine that reports progress fires the grid's own event, which
// the grid's file drops reach too.
TEST_F(NativeFixture, FileProgressThroughTheGridsEvent)
{
    for (int r = 1; r <= 5; ++r) G->SetCells(1, r, "r" + std::to_string(r));
    std::vector<int> fired;
    G->OnFileProgress = H->OnFileProgress = [&](rtl::TObject* sender, int16_t p) {
        EXPECT_TRUE(sender == G || sender == H);
        fired.push_back(p);
    };
    const std::vector<int> quarters = {25, 50, 75, 100, 125};  // rows 1..5 over D = 4
    struct Case {
        const char* name;
        std::function<void()> run;
        std::vector<int> want;
    } cases[] = {
        {"SaveToFile", [&] { TGridFiles(*G).SaveToFile(File("p.txt"), false); }, quarters},
        // Cell lines of rows 1..5 over RowCount - 1 = 5.
        {"LoadFromFile", [&] { TGridFiles(*H).LoadFromFile(File("p.txt")); }, {20, 40, 60, 80, 100}},
        {"SaveToBinStream", [&] { rtl::TMemoryStream s; gridio::SaveToBinStream(*G, s); }, quarters},
        {"SaveToXML", [&] { TGridFiles(*G).SaveToXML(File("p.xml"), "L", "R", nullptr, false); }, quarters},
        {"SaveToCSV", [&] { TGridFiles(*G).SaveToCSV(File("p.csv"), false); }, {20, 40, 60, 80, 100}},
        {"dropped CSV", [&] { gridio::InstallGridIOHooks(); grid::GridIOHooks()->LoadFromCSV(*H, File("p.csv"), -1); },
         {20, 40, 60, 80, 100}},
        {"SaveToStream (none)", [&] { rtl::TMemoryStream s; TGridFiles(*G).SaveToStream(s); }, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fired.clear();
        c.run();
        EXPECT_EQ(fired, c.want);
    }
    grid::SetGridIOHooks(nullptr);
}

// A long load lets the program handle its messages; a handler that frees
// the grid ends the load.
TEST_F(NativeFixture, FileLoadHandlesPendingMessages)
{
    rtl::WriteTextFileLines(File("m.txt"), {"4,5", "1,1,a", "1,2,b", "1,3,c"}, rtl::TTextFileEncoding::tfeAnsi);
    int stored = 0, storedWhenHandled = -1;
    H->OnLoadCell = [&](rtl::TObject*, int, int, std::string&) { ++stored; };
    gui::QueueInMainThread([&] { storedWhenHandled = stored; });
    TGridFiles(*H).LoadFromFile(File("m.txt"));
    EXPECT_EQ(storedWhenHandled, 1);
    EXPECT_EQ(stored, 3);

    gui::QueueInMainThread([&] { delete H; H = nullptr; });
    EXPECT_NO_THROW(TGridFiles(*H).LoadFromFile(File("m.txt")));
    EXPECT_EQ(H, nullptr);
}

namespace {

// Records what the writers announce.
class TRecordingGrid : public TExStringGrid {
public:
    using TExStringGrid::TExStringGrid;
    std::vector<std::pair<TGridExportState, int>> Calls;
    void ExportNotification(TGridExportState s, int aRow) override { Calls.emplace_back(s, aRow); }
};

} // namespace

TEST(GridExport, EveryWriterAnnouncesStartRowsAndDone)
{
    gui::TForm form{nullptr};
    auto* g = new TRecordingGrid(&form);
    g->SetParent(&form);
    g->SetColCount(3);
    g->SetRowCount(4);
    g->SetSaveFixedCells(false);
    g->SetCells(1, 1, "x");
    const auto dir = tectest::ScratchDir("gridio-export");
    using S = TGridExportState;
    const std::vector<std::pair<S, int>> rows123 = {
        {S::esExportStart, -1}, {S::esExportNewRow, 1}, {S::esExportNewRow, 2}, {S::esExportNewRow, 3},
        {S::esExportDone, -1}};
    const std::vector<std::pair<const char*, std::function<void(TGridFiles&)>>> writers = {
        {"file", [&](TGridFiles& f) { f.SaveToFile((dir / "a.txt").string(), false); }},
        {"stream", [&](TGridFiles& f) { rtl::TMemoryStream s; f.SaveToStream(s); }},
        {"ascii", [&](TGridFiles& f) { f.SaveToASCII((dir / "a.asc").string(), false); }},
        {"csv", [&](TGridFiles& f) { f.SaveToCSV((dir / "a.csv").string(), false); }},
        {"fixed", [&](TGridFiles& f) { std::vector<int> w; f.SaveToFixed((dir / "a.fix").string(), w); }},
        {"html", [&](TGridFiles& f) { f.SaveToHTMLString(""); }},
        {"xml", [&](TGridFiles& f) { f.SaveToXML((dir / "a.xml").string(), "L", "R", nullptr, false); }},
    };
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        g->Calls.clear();
        TGridFiles f(*g);
        write(f);
        EXPECT_EQ(g->Calls, rows123);
    }
    // The ASCII export announces the end also when writing fails.
    g->Calls.clear();
    EXPECT_THROW(TGridFiles(*g).SaveToASCII((dir / "no" / "a.asc").string(), false), rtl::Exception);
    ASSERT_FALSE(g->Calls.empty());
    EXPECT_EQ(g->Calls.back().first, S::esExportDone);
}

// Every text loader ends with CellsChanged over (0, 0, ColCount, RowCount)
// and a footer recount; the XML import ends with the recount.
TEST_F(NativeFixture, LoadersEndWithCellsChangedAndFooters)
{
    gridio::RegisterXmlDomServer();
    for (int r = 1; r <= 4; ++r) G->SetCells(1, r, std::to_string(r));
    TGridFiles out(*G);
    std::vector<int> widths;
    out.SaveToFile(File("l.txt"), false);
    out.SaveToCSV(File("l.csv"), false);
    out.SaveToFixed(File("l.fix"), widths);
    out.SaveToXML(File("l.xml"), "L", "R", nullptr, false);
    rtl::TMemoryStream stream;
    out.SaveToStream(stream);

    std::vector<std::string> events;
    H->OnCellsChanged = [&](rtl::TObject*, const gui::TRect& r) {
        events.push_back("changed " + std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                         std::to_string(r.Right) + "," + std::to_string(r.Bottom));
    };
    H->OnFooterCalc = [&](rtl::TObject*, int, int, std::string&) { events.push_back("footer"); };
    H->FloatingFooter()->SetVisible(true);
    struct Case {
        const char* name;
        std::function<void()> load;
    } cases[] = {
        {"LoadFromFile", [&] { TGridFiles(*H).LoadFromFile(File("l.txt")); }},
        {"LoadFromStream", [&] { stream.SetPosition(0); TGridFiles(*H).LoadFromStream(stream); }},
        {"LoadFromCSV", [&] { TGridFiles(*H).LoadFromCSV(File("l.csv"), -1); }},
        {"InsertFromCSV", [&] { TGridFiles(*H).InsertFromCSV(File("l.csv"), -1); }},
        {"LoadFromFixed", [&] { TGridFiles(*H).LoadFromFixed(File("l.fix"), {1, 3, 5, 7, 9}, true, -1); }},
        {"LoadFromXML", [&] { TGridFiles(*H).LoadFromXML(File("l.xml"), false); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A custom footer in column 1 of every row the load may end with
        // (cells beyond the row count keep their properties).
        H->SetRowCount(40);
        for (int r = 0; r < 40; ++r) H->GetCellProperties(1, r)->SetCalcType(gridbase::TColumnCalcType::acCUSTOM);
        H->SetRowCount(20);
        events.clear();
        c.load();
        ASSERT_GE(events.size(), 2u);
        EXPECT_EQ(events.back(), "footer");
        // The last change told is the whole grid (its notifiers recount
        // the footers too, before the load's own recount).
        const std::string whole = "changed 0,0," + std::to_string(H->ColCount()) + "," + std::to_string(H->RowCount());
        const auto last = std::find_if(events.rbegin(), events.rend(), [](const std::string& e) { return e != "footer"; });
        ASSERT_NE(last, events.rend());
        EXPECT_EQ(*last, whole);
    }
}

namespace {

// The grid's two stream forms, each a save and a load.
struct TStreamForm {
    const char* Name;
    std::function<void(TExStringGrid&, rtl::TStream&)> Save, Load;
};

std::vector<TStreamForm> StreamForms()
{
    return {{"text", [](TExStringGrid& g, rtl::TStream& s) { TGridFiles(g).SaveToStream(s); },
             [](TExStringGrid& g, rtl::TStream& s) { TGridFiles(g).LoadFromStream(s); }},
            {"binary", [](TExStringGrid& g, rtl::TStream& s) { gridio::SaveToBinStream(g, s); },
             [](TExStringGrid& g, rtl::TStream& s) { gridio::LoadFromBinStream(g, s); }}};
}

} // namespace

// A caller's stream may move fewer bytes than asked on each read and each
// write (a pipe, a socket): the text stream and the binary cell stream
// both save to and load whole from one that moves at most k bytes a call.
TEST_F(NativeFixture, StreamsSaveAndLoadOverAStreamThatMovesShortPieces)
{
    struct TTrickle : rtl::TMemoryStream {
        int64_t Most = 1;
        int64_t Read(void* buffer, int64_t count) override
        {
            return rtl::TMemoryStream::Read(buffer, std::min(count, Most));
        }
        int64_t Write(const void* buffer, int64_t count) override
        {
            return rtl::TMemoryStream::Write(buffer, std::min(count, Most));
        }
    };
    for (size_t i = 0; i < kTricky.size(); ++i) G->SetCells(1 + int(i % 3), 1 + int(i / 3), kTricky[i]);
    const std::string longCell(10000, 'w');  // more than one piece of the largest k
    const int longRow = 2 + int(kTricky.size() / 3);
    G->SetRowCount(longRow + 1);
    G->SetCells(2, longRow, longCell);
    const std::vector<TStreamForm> forms = StreamForms();
    for (const auto& f : forms) {
        for (int64_t most : {1, 3, 7, 4096}) {
            SCOPED_TRACE(std::string(f.Name) + ", at most " + std::to_string(most) + " bytes a call");
            TTrickle s;
            s.Most = most;
            f.Save(*G, s);
            s.SetPosition(0);
            H->Clear();
            f.Load(*H, s);
            EXPECT_EQ(s.Position(), s.Size());
            for (size_t i = 0; i < kTricky.size(); ++i) EXPECT_EQ(H->Cells(1 + int(i % 3), 1 + int(i / 3)), kTricky[i]) << i;
            EXPECT_EQ(H->Cells(2, longRow), longCell);
        }
    }
}

// A read that fails (-1, as a file stream's on an I/O error) is no end of
// the data, wherever it falls: the load raises and the grid keeps what it
// held.
TEST_F(NativeFixture, StreamLoadsRaiseOnAFailedRead)
{
    struct TFailing : rtl::TMemoryStream {
        int64_t FailAt = 0;
        int64_t Read(void* buffer, int64_t count) override
        {
            if (Position() >= FailAt) return -1;
            return rtl::TMemoryStream::Read(buffer, std::min(count, FailAt - Position()));
        }
    };
    G->SetRowCount(4000);
    for (int r = 1; r < G->RowCount(); ++r) G->SetCells(1, r, "r" + std::to_string(r));
    const std::vector<TStreamForm> forms = StreamForms();
    for (const auto& f : forms) {
        TFailing s;
        f.Save(*G, s);
        const std::string bytes(s.View());
        // Just behind a line (the text reader's pieces end there too), and
        // in the middle of one.
        const size_t lineEnd = bytes.find(std::string("\r\0\n\0", 4), 65536 + 1000);
        for (int64_t at : {int64_t(lineEnd == std::string::npos ? bytes.size() / 2 : lineEnd + 4), int64_t(bytes.size() / 2) + 1}) {
            SCOPED_TRACE(std::string(f.Name) + ", failing at byte " + std::to_string(at) + " of " + std::to_string(bytes.size()));
            s.FailAt = at;
            s.SetPosition(0);
            H->SetColCount(2);
            H->SetRowCount(2);
            H->SetCells(1, 1, "held");
            EXPECT_THROW(f.Load(*H, s), rtl::EReadError);
            EXPECT_EQ(H->RowCount(), 2);
            EXPECT_EQ(H->Cells(1, 1), "held");
        }
    }
}

} // namespace grid_native_test
