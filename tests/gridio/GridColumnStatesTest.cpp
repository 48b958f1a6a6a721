// Column states text, column sizes and positions in an INI file or the
// registry stand-in.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <random>
#include <stdexcept>
#include <utility>

#include "AppErrorTrap.h"
#include "FailingSaves.h"
#include "TestPaths.h"
#include "gridio/GridColumnStates.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "gridio/ZipArchive.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/IniFiles.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/TextFiles.h"
#include "platform/sys/DebugLog.h"
#include "platform/sys/RegistryIni.h"

using namespace gridio;

namespace {

struct ColumnFixture : testing::Test {
    gui::TForm Form{nullptr};
    grid::TExStringGrid* G;
    std::filesystem::path Dir = tectest::ScratchDir("columns");
    ColumnFixture()
    {
        InstallGridIOHooks();
        G = Make();
    }
    grid::TExStringGrid* Make()
    {
        auto* g = new grid::TExStringGrid(&Form);
        g->SetParent(&Form);
        g->SetColCount(5);
        g->SetRowCount(3);
        for (int c = 0; c < 5; ++c) {
            g->SetCells(c, 0, std::string(1, static_cast<char>('A' + c)));
            g->SetColWidths(c, 40 + 10 * c);
        }
        return g;
    }
    static std::string Heads(grid::TExStringGrid* g)
    {
        std::string s;
        for (int c = 0; c < g->ColCount(); ++c) s += g->Cells(g->DisplayToRealCol(c), 0);
        return s;
    }
    std::string Ini(const std::string& body)
    {
        const std::string f = (Dir / "cols.ini").string();
        std::ofstream(f) << body;
        return f;
    }
};

// Moves, hides and sizes columns of g at random, steps times; gives the steps.
std::string Scramble(grid::TExStringGrid* g, std::mt19937& rnd, int steps)
{
    std::string ops;
    for (int s = steps; s > 0; --s) {
        const int a = static_cast<int>(rnd() % g->ColCount()), b = static_cast<int>(rnd() % g->ColCount());
        switch (rnd() % 3) {
        case 0: g->MoveColumn(a, b); ops += " move " + std::to_string(a) + ">" + std::to_string(b); break;
        case 1:
            if (g->ColCount() > 1) g->HideColumn(g->DisplayToRealCol(a));
            ops += " hide " + std::to_string(a);
            break;
        // Widths past 32767 too, which a hidden column keeps whole.
        default: g->SetColWidths(a, (b % 2 ? 20 : 40000) + b); ops += " width " + std::to_string(a); break;
        }
    }
    return ops;
}

} // namespace

TEST_F(ColumnFixture, StatesTextRoundTrip)
{
    EXPECT_EQ(ColumnStatesToString(*G), "5#40,50,60,70,80#0,1,2,3,4#1,1,1,1,1");
    G->MoveColumn(4, 1);  // E moves to position 1
    G->HideColumn(2);
    const std::string s = ColumnStatesToString(*G);
    EXPECT_EQ(Heads(G), "AECD");
    EXPECT_EQ(s.substr(0, 2), "5#");
    EXPECT_NE(s.find("#0,4,1,2,3#"), std::string::npos) << s;

    grid::TExStringGrid* h = Make();
    StringToColumnStates(*h, s);
    EXPECT_EQ(Heads(h), Heads(G));
    EXPECT_EQ(h->NumHiddenColumns(), 1);
    EXPECT_EQ(ColumnStatesToString(*h), s);
    // The hidden column (B) keeps its own width, shown again too.
    EXPECT_EQ(s.substr(0, 17), "5#40,80,60,70,50#") << s;
    h->UnHideColumnsAll();
    EXPECT_EQ(h->ColWidths(h->RealToDisplayCol(2)), 50);

    // A text written with the default width after the shown columns' gives
    // the hidden column that width.
    grid::TExStringGrid* old = Make();
    StringToColumnStates(*old, "5#40,60,70,80,64#0,1,2,3,4#1,0,1,1,1");
    EXPECT_EQ(Heads(old), "ACDE");
    EXPECT_EQ(old->ColWidths(3), 80);
    EXPECT_EQ(old->GetAllColWidths(1), 64);
    // A hidden column's width past 32767 is kept and written whole.
    grid::TExStringGrid* wide = Make();
    wide->SetColWidths(1, 40000);
    wide->HideColumn(1);
    EXPECT_EQ(ColumnStatesToString(*wide), "5#40,60,70,80,40000#0,1,2,3,4#1,0,1,1,1");

    // No "#": only the order list is emptied.  An empty order field keeps positions.
    grid::TExStringGrid* k = Make();
    StringToColumnStates(*k, "5#11,12,13,14,15##1,0,1,1,1");
    EXPECT_EQ(Heads(k), "ACDE");
    EXPECT_EQ(k->ColWidths(1), 12);
    EXPECT_TRUE(k->ColumnOrderList().empty());
}

TEST_F(ColumnFixture, BadStatesTextChangesNothing)
{
    G->HideColumn(1);
    const std::string before = ColumnStatesToString(*G);
    for (const char* bad : {"5#40,x,60,70,80#0,1,2,3,4#1,1,1,1,1", "5#40,50#0,1,2,3,4#1,1,1,1,1",
                            "5#40,50,60,70,80#0,1,2#1,1,1,1,1", "5#40,50,60,70,80#0,1,2,3,4#1,1", "q#1#0#1"}) {
        EXPECT_THROW(StringToColumnStates(*G, bad), rtl::Exception) << bad;
        EXPECT_EQ(ColumnStatesToString(*G), before) << bad;
    }
}

// A text hiding every column is none the writer makes (the grid shows one
// column at least): refused before the grid changes, with its own message.
TEST_F(ColumnFixture, StatesTextHidingEveryColumnIsRefused)
{
    G->MoveColumn(4, 0);
    const std::string before = ColumnStatesToString(*G);
    for (const char* text : {"3#10,20,30,40,50#0,1,2#0,0,0", "5#1,2,3,4,5#0,1,2,3,4#0,0,0,0,0"}) {
        SCOPED_TRACE(text);
        try {
            StringToColumnStates(*G, text);
            ADD_FAILURE() << "read";
        } catch (const rtl::EConvertError& e) {
            EXPECT_EQ(e.Message(), "Invalid column states: every column is hidden");
        }
        EXPECT_EQ(ColumnStatesToString(*G), before);
    }
}

// What StringToColumnStates refuses, ColumnStatesToString refuses first with
// the same message: a width beyond the limit, more columns than a states
// text names (the text was made, then refused when read back).
TEST_F(ColumnFixture, StatesTextWriterRefusesWhatItsReaderRefuses)
{
    const struct {
        const char* name;
        std::function<void(grid::TExStringGrid&)> make;
    } cases[] = {
        {"width", [](auto& g) { g.SetColWidths(2, gridio::kMaxGridFileExtent + 1); }},
        {"columns", [](auto& g) { g.SetColCount(kMaxLayoutColumns + 1); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        grid::TExStringGrid* g = Make();
        std::string text = ColumnStatesToString(*g);
        EXPECT_NO_THROW(StringToColumnStates(*Make(), text));
        c.make(*g);
        std::string written, read;
        try {
            text = ColumnStatesToString(*g);
        } catch (const rtl::Exception& e) {
            written = e.Message();
        }
        // The text such a grid gives, as a damaged store would hold it.
        grid::TExStringGrid* h = Make();
        const std::string bad = std::string(c.name) == "width"
                                    ? "5#40,50," + std::to_string(gridio::kMaxGridFileExtent + 1) + ",70,80#0,1,2,3,4#1,1,1,1,1"
                                    : std::to_string(kMaxLayoutColumns + 1) + "#40#0#1";
        try {
            StringToColumnStates(*h, bad);
        } catch (const rtl::Exception& e) {
            read = e.Message();
        }
        EXPECT_NE(read, "");
        EXPECT_EQ(written, read);
    }
}

TEST_F(ColumnFixture, SizesAndPositionsInIniAndRegistry)
{
    G->ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
    G->ColumnSize()->SetKey(Ini("[S]\nCol0=21\nCol1=22\nCol2=23\n"));
    G->ColumnSize()->SetSection("S");
    LoadColSizes(*G);
    EXPECT_EQ(G->ColWidths(2), 23);
    EXPECT_EQ(G->ColWidths(3), 70);  // no "Col3": kept

    // Positions without "Pos0" change nothing; a set that misses a column raises and changes nothing.
    G->ColumnSize()->SetKey(Ini("[S]\nPos1=0\nPos2=1\n"));
    LoadColPositions(*G);
    EXPECT_EQ(Heads(G), "ABCDE");
    G->ColumnSize()->SetKey(Ini("[S]\nPos0=4\nPos1=0\nPos2=1\n"));
    EXPECT_THROW(LoadColPositions(*G), rtl::EListError);
    EXPECT_EQ(Heads(G), "ABCDE");
    G->ColumnSize()->SetKey(Ini("[S]\nPos0=0\nPos1=4\nPos2=1\nPos3=2\nPos4=3\n"));
    LoadColPositions(*G);
    EXPECT_EQ(Heads(G), "AEBCD");

    // The registry stand-in keeps them under the key and section.
    sys::TRegistryIniFile::SetStoreFileName((Dir / "registry.ini").string());
    G->ColumnSize()->SetLocation(grid::TColumnSizeLocation::clRegistry);
    G->ColumnSize()->SetKey("Software\\Tolmira\\Grid");
    SaveColSizes(*G);
    SaveColPositions(*G);
    grid::TExStringGrid* h = Make();
    h->ColumnSize()->SetKey("Software\\Tolmira\\Grid");
    h->ColumnSize()->SetSection("S");
    LoadColSizes(*h);
    LoadColPositions(*h);
    EXPECT_EQ(h->ColWidths(0), 21);
    EXPECT_EQ(Heads(h), "AEBCD");
    sys::TRegistryIniFile::SetStoreFileName("");
}

// A save of sizes or positions to the registry stand-in is one rewrite of
// its file, whole or not at all: a disk that fails mid-save leaves every
// width of the earlier save and no position (a part of them is refused
// when read).
TEST_F(ColumnFixture, RegistrySavesAreWholeOrNotAtAll)
{
    const std::string store = (Dir / "whole-registry.ini").string();
    std::filesystem::remove(store);
    sys::TRegistryIniFile::SetStoreFileName(store);
    auto restore = rtl::OnScopeExit([] { sys::TRegistryIniFile::SetStoreFileName(""); });
    auto make = [this] {
        grid::TExStringGrid* g = Make();
        g->SetColCount(60);
        for (int c = 0; c < 60; ++c) g->SetCells(c, 0, std::to_string(c));
        g->ColumnSize()->SetKey("Software\\Tolmira\\Whole");
        g->ColumnSize()->SetSection("S");
        return g;
    };
    grid::TExStringGrid* g = make();
    for (int c = 0; c < 60; ++c) g->SetColWidths(c, 50);
    SaveColSizes(*g);
    const std::string before = ReadWholeFile(store);
    for (int c = 0; c < 60; ++c) g->SetColWidths(c, 150);
    for (int k = 0; k < 10; ++k) g->MoveColumn(59, 0);
    {
        // Room for a few more bytes than the file holds: one value rewritten at a time would fit.
        tectest::TFileSizeLimit limit(before.size() + 6);
        EXPECT_ANY_THROW(SaveColSizes(*g));
        EXPECT_ANY_THROW(SaveColPositions(*g));
    }
    EXPECT_TRUE(ReadWholeFile(store) == before);
    grid::TExStringGrid* h = make();
    LoadColSizes(*h);
    LoadColPositions(*h);
    EXPECT_EQ(h->ColWidths(59), 50);
    EXPECT_NO_THROW(LoadColPositions(*h));
    EXPECT_EQ(h->Cells(0, 0), "0");
    // With room, both saves go whole.
    SaveColSizes(*g);
    SaveColPositions(*g);
    LoadColSizes(*h);
    LoadColPositions(*h);
    EXPECT_EQ(h->ColWidths(0), 150);
    EXPECT_EQ(h->Cells(0, 0), "50");
}

// The size limit of a layout INI file is the readers': its bytes in its own
// encoding.  A UTF-16 file close to it refuses a save that would pass it,
// with the readers' message, and keeps what it held.
TEST_F(ColumnFixture, LayoutSaveMeasuresTheFileInItsOwnEncoding)
{
    const std::string f = (Dir / "utf16.ini").string();
    const std::size_t fill = (kMaxLayoutFileBytes - 8000) / 2;
    const std::string text = ";" + std::string(fill, 'x') + "\r\n[S]\r\n";
    const std::string bytes = rtl::EncodeTextFileBytes(text, rtl::TTextFileEncoding::tfeUTF16LE);
    ASSERT_LT(bytes.size(), kMaxLayoutFileBytes);
    std::ofstream(f, std::ios::binary) << bytes;
    grid::TExStringGrid* g = Make();
    g->SetColCount(400);
    g->ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
    g->ColumnSize()->SetKey(f);
    g->ColumnSize()->SetSection("S");
    try {
        SaveColSizes(*g);
        ADD_FAILURE() << "a file beyond " << kMaxLayoutFileBytes << " bytes was written";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid settings file: " + f + " holds more than " +
                                   std::to_string(kMaxLayoutFileBytes) + " bytes");
    }
    EXPECT_TRUE(ReadWholeFile(f) == bytes);
    // A save that fits is written in the file's encoding.
    g->SetColCount(5);
    g->SetColWidths(4, 77);
    SaveColSizes(*g);
    EXPECT_EQ(rtl::TMemIniFile(f).ReadInteger("S", "Col4", 0), 77);
    EXPECT_EQ(ReadWholeFile(f).substr(0, 2), "\xFF\xFE");
}

TEST_F(ColumnFixture, TheGridSavesItsSizesWhenDestroyed)
{
    const std::string f = (Dir / "destroy.ini").string();
    for (const char* section : {"", "Widths"}) {
        auto* g = Make();
        g->ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
        g->ColumnSize()->SetKey(f);
        g->ColumnSize()->SetSection(section);
        g->ColumnSize()->SetSave(true);
        delete g;
        EXPECT_EQ(std::filesystem::exists(f), *section != 0) << section;
    }
    EXPECT_EQ(rtl::TMemIniFile(f).ReadInteger("Widths", "Col4", 0), 80);
}

// An INI file is written only within the size its readers take: a save
// that would make it larger raises before writing, and the file keeps what
// the earlier save wrote, which still reads back.  A grid being freed saves
// into a store too large without an error box: the failure is logged.
TEST_F(ColumnFixture, IniSavesStayWithinTheSizeTheirReadersTake)
{
    const std::string f = (Dir / "wide.ini").string();
    std::filesystem::remove(f);
    const int cols = 200000;  // sizes alone fit, sizes with positions do not
    auto* wide = new grid::TExStringGrid(&Form);
    wide->SetColCount(cols);
    wide->ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
    wide->ColumnSize()->SetKey(f);
    wide->ColumnSize()->SetSection("S");
    wide->SetColWidths(cols - 1, 33);
    SaveColSizes(*wide);
    const std::string before = ReadWholeFile(f);
    try {
        SaveColPositions(*wide);
        ADD_FAILURE() << "a file beyond " << kMaxLayoutFileBytes << " bytes was written";
    } catch (const rtl::Exception& e) {
        EXPECT_EQ(e.Message(), "Invalid settings file: " + f + " holds more than " +
                                   std::to_string(kMaxLayoutFileBytes) + " bytes");
    }
    EXPECT_TRUE(ReadWholeFile(f) == before);
    wide->SetColWidths(cols - 1, 64);
    LoadColSizes(*wide);
    EXPECT_EQ(wide->ColWidths(cols - 1), 33);
    delete wide;

    Ini(std::string(kMaxLayoutFileBytes + 1, ';'));
    tectest::TAppErrorTrap trap;
    std::vector<std::string> logged;
    sys::SetDebugLogHandler([&](const std::string& line) { logged.push_back(line); });
    auto* g = Make();
    g->ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
    g->ColumnSize()->SetKey((Dir / "cols.ini").string());
    g->ColumnSize()->SetSection("S");
    g->ColumnSize()->SetSave(true);
    delete g;
    sys::SetDebugLogHandler(nullptr);
    EXPECT_EQ(trap.Others, 0);
    ASSERT_EQ(logged.size(), 1u);
    EXPECT_EQ(logged[0].rfind("Column sizes not saved: Invalid settings file", 0), 0u) << logged[0];
}

// Random layouts (columns moved, hidden, sized in any order): the states text
// and the stored positions read back into a fresh grid, and the text into
// the grid that wrote it, show the same columns in the same places with the
// same widths.
TEST_F(ColumnFixture, RandomLayoutsReadBack)
{
    const auto shown = [](grid::TExStringGrid* g) {
        std::string s = Heads(g) + " hidden " + std::to_string(g->NumHiddenColumns()) + ":";
        for (int c = 0; c < g->ColCount(); ++c) s += " " + std::to_string(g->ColWidths(c));
        for (int c = 0; c < g->AllColCount(); ++c)
            if (g->IsHiddenColumn(c)) s += " hidden " + std::to_string(c) + " w" + std::to_string(g->GetAllColWidths(c));
        return s;
    };
    // The shown columns in order, then the hidden ones by name.
    const auto heads = [](grid::TExStringGrid* g) {
        std::string s = Heads(g) + " hidden";
        for (int c = 0; c < g->AllColCount(); ++c)
            if (g->IsHiddenColumn(c)) s += " " + g->GetRawCellText(c, 0);
        return s;
    };
    const auto make = [this](int n) {
        grid::TExStringGrid* g = Make();
        g->SetColCount(n);
        for (int c = 0; c < n; ++c) g->SetCells(c, 0, std::string(1, static_cast<char>('A' + c)));
        return g;
    };
    sys::TRegistryIniFile::SetStoreFileName((Dir / "random-registry.ini").string());
    for (unsigned seed = 1; seed <= 300; ++seed) {
        std::mt19937 rnd(seed);
        const int n = 2 + static_cast<int>(rnd() % 10);
        grid::TExStringGrid* g = make(n);
        const std::string ops = Scramble(g, rnd, static_cast<int>(rnd() % 7));
        SCOPED_TRACE("seed " + std::to_string(seed) + ops);
        const std::string text = ColumnStatesToString(*g);
        grid::TExStringGrid* h = make(n);
        ASSERT_NO_THROW(StringToColumnStates(*h, text)) << text;
        EXPECT_EQ(shown(h), shown(g)) << text;
        EXPECT_EQ(ColumnStatesToString(*h), text);
        delete h;
        // The grid that wrote it, its columns moved since their order was
        // recorded, takes the text back as the layout it shows.
        const std::string before = shown(g);
        ASSERT_NO_THROW(StringToColumnStates(*g, text)) << text;
        EXPECT_EQ(shown(g), before) << "into the same grid: " << text;
        // Positions saved and loaded back into the grid that saved them
        // change nothing, nor which columns are hidden; a fresh grid hiding
        // the same columns takes the same layout.
        g->ColumnSize()->SetLocation(grid::TColumnSizeLocation::clRegistry);
        g->ColumnSize()->SetKey("Software\\Tolmira\\Random");
        g->ColumnSize()->SetSection("S");
        SaveColPositions(*g);
        ASSERT_NO_THROW(LoadColPositions(*g));
        EXPECT_EQ(shown(g), before) << "positions into the same grid";
        grid::TExStringGrid* k = make(n);
        for (int c = g->AllColCount() - 1; c >= 0; --c)
            if (g->IsHiddenColumn(c)) k->HideColumn(g->GetRawCellText(c, 0)[0] - 'A');
        k->ColumnSize()->SetKey("Software\\Tolmira\\Random");
        k->ColumnSize()->SetSection("S");
        ASSERT_NO_THROW(LoadColPositions(*k));
        EXPECT_EQ(heads(k), heads(g)) << "positions into a fresh grid";
        delete g;
        delete k;
    }
    sys::TRegistryIniFile::SetStoreFileName("");
}

// Column widths and positions saved to an INI file over random layouts
// (columns moved, hidden, sized), read back in either order: by a fresh
// grid as it starts (its window loads the sizes, then the positions are
// read), by a fresh grid reading the positions first, and by the grid that
// saved them, changed since, in both orders.  Every column, a hidden one
// too, gets its own width back.
TEST_F(ColumnFixture, IniWidthsLandOnTheirColumnsWhateverTheReadOrder)
{
    const std::string f = (Dir / "layout.ini").string();
    const auto store = [&f](grid::TExStringGrid* g, bool save) {
        g->ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
        g->ColumnSize()->SetKey(f);
        g->ColumnSize()->SetSection("S");
        g->ColumnSize()->SetSave(save);
        return g;
    };
    const auto heads = [](grid::TExStringGrid* g, int n) {
        g->SetColCount(n);
        g->SetRowCount(2);
        for (int c = 0; c < n; ++c) g->SetCells(c, 0, std::string(1, static_cast<char>('A' + c)));
        return g;
    };
    // The window of a grid with ColumnSize.Save on loads the sizes as it is made.
    const auto starting = [&](int n) {
        grid::TExStringGrid* g = heads(store(new grid::TExStringGrid(&Form), true), n);
        g->SetParent(&Form);
        return g;
    };
    const auto widths = [](grid::TExStringGrid* g) {
        std::string s;
        for (int c = 0; c < g->AllColCount(); ++c)
            s += g->GetRawCellText(c, 0) + std::to_string(g->GetAllColWidths(c)) + (g->IsHiddenColumn(c) ? "h " : " ");
        return s;
    };
    // The same widths on the same columns, whichever are hidden.
    const auto byHead = [&widths](grid::TExStringGrid* g) {
        std::map<std::string, int> w;
        for (int c = 0; c < g->AllColCount(); ++c) w[g->GetRawCellText(c, 0)] = g->GetAllColWidths(c);
        std::string s;
        for (const auto& [head, width] : w) s += head + std::to_string(width) + " ";
        return s;
    };
    for (unsigned seed = 1; seed <= 200; ++seed) {
        std::mt19937 rnd(seed);
        const int n = 2 + static_cast<int>(rnd() % 8);
        std::filesystem::remove(f);
        grid::TExStringGrid* g = store(heads(Make(), n), false);
        std::string ops = Scramble(g, rnd, 1 + static_cast<int>(rnd() % 6));
        SCOPED_TRACE("seed " + std::to_string(seed) + ops + " saved: " + widths(g));
        const std::string want = byHead(g);
        SaveColSizes(*g);
        SaveColPositions(*g);

        grid::TExStringGrid* k = starting(n);
        LoadColPositions(*k);
        EXPECT_EQ(byHead(k), want) << "fresh grid as it starts: " << widths(k);
        k->ColumnSize()->SetSave(false);
        delete k;
        k = store(heads(Make(), n), false);
        LoadColPositions(*k);
        LoadColSizes(*k);
        EXPECT_EQ(byHead(k), want) << "fresh grid, positions first: " << widths(k);
        delete k;

        ops = Scramble(g, rnd, 1 + static_cast<int>(rnd() % 6));
        LoadColSizes(*g);
        LoadColPositions(*g);
        EXPECT_EQ(byHead(g), want) << "same grid, sizes first, after" << ops << ": " << widths(g);
        ops = Scramble(g, rnd, 1 + static_cast<int>(rnd() % 6));
        LoadColPositions(*g);
        LoadColSizes(*g);
        EXPECT_EQ(byHead(g), want) << "same grid, positions first, after" << ops << ": " << widths(g);
        delete g;
    }
}

// A width LoadColSizes would drop (beyond kMaxGridFileExtent), on a shown
// or a hidden column, is refused by SaveColSizes with the states text
// writer's message, and the file keeps what it held; the largest width
// taken reads back.
TEST_F(ColumnFixture, IniSizesWriterRefusesAWidthItsReaderDrops)
{
    for (const bool hidden : {false, true}) {
        SCOPED_TRACE(hidden ? "hidden" : "shown");
        const std::string f = Ini("[S]\nCol2=33\n");
        grid::TExStringGrid* g = Make();
        g->ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
        g->ColumnSize()->SetKey(f);
        g->ColumnSize()->SetSection("S");
        g->SetColWidths(2, kMaxGridFileExtent + 1);
        if (hidden) g->HideColumn(2);
        std::string statesMessage, iniMessage;
        try {
            ColumnStatesToString(*g);
        } catch (const rtl::Exception& e) {
            statesMessage = e.Message();
        }
        try {
            SaveColSizes(*g);
        } catch (const rtl::Exception& e) {
            iniMessage = e.Message();
        }
        EXPECT_NE(statesMessage, "");
        EXPECT_EQ(iniMessage, statesMessage);
        EXPECT_EQ(ReadWholeFile(f), "[S]\nCol2=33\n");

        g->UnHideColumn(2);
        g->SetColWidths(2, kMaxGridFileExtent);
        if (hidden) g->HideColumn(2);
        SaveColSizes(*g);
        grid::TExStringGrid* h = Make();
        h->ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
        h->ColumnSize()->SetKey(f);
        h->ColumnSize()->SetSection("S");
        LoadColSizes(*h);
        EXPECT_EQ(h->ColWidths(2), kMaxGridFileExtent);
        delete g;
        delete h;
    }
}

// A states text or stored positions that name a column twice, an order
// entry outside the columns or of another length, a negative width:
// refused with a message naming the fault before anything changes (a
// layout taken as it stands would lose or double columns, and a negative
// width would be written back).
TEST_F(ColumnFixture, DamagedOrderPositionsAndWidthsAreRefusedBeforeAnythingChanges)
{
    G->MoveColumn(4, 1);
    G->HideColumn(2);
    const std::string before = ColumnStatesToString(*G);
    const struct {
        const char* text;
        const char* message;
    } states[] = {
        {"5#40,50,60,70,80#0,1,1,3,4#1,1,1,1,1", "Invalid column order: column 1 is named twice"},
        {"5#40,50,60,70,80#3,3,3,3,3#1,1,1,1,1", "Invalid column order: column 3 is named twice"},
        {"5#40,50,60,70,80#0,2,9,1,3#1,1,1,1,1", "Invalid column order: no column 9"},
        {"5#40,50,60,70,80#0,-2,1,2,3#1,1,1,1,1", "Invalid column order: no column -2"},
        // -1 entries leave columns without a place (the writer never writes one).
        {"5#40,50,60,70,80#0,-1,1,2,3#1,1,1,1,1", "Invalid column order: no column -1"},
        {"5#40,60,70,80#4,-1,0,-1,2#1,0,1,1,1", "Invalid column order: no column -1"},
        {"5#-5,50,60,70,80#0,1,2,3,4#1,1,1,1,1", "Invalid column width -5"},
        // An order of another length names no order of the columns (a short
        // one gave "List index out of bounds", a long one was applied with its
        // extra entries dropped).
        {"5#40,50,60,70,80#0,1#1,1,1,1,1", "Invalid column order: 2 entries for 5 columns"},
        {"5#40,50,60,70,80#0,1,2,3,4,5,6#1,1,1,1,1", "Invalid column order: 7 entries for 5 columns"},
        {"3#40,50,60#2,1,0,2#1,1,1", "Invalid column order: 4 entries for 3 columns"},
    };
    for (const auto& c : states) {
        std::string message = "applied";
        try {
            StringToColumnStates(*G, c.text);
        } catch (const rtl::Exception& e) {
            message = e.Message();
        }
        EXPECT_EQ(message, c.message) << c.text;
        EXPECT_EQ(ColumnStatesToString(*G), before) << c.text;
    }
    G->ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
    G->ColumnSize()->SetSection("S");
    for (const auto& [ini, message] : {std::pair{"[S]\nPos0=0\nPos1=1\nPos2=1\nPos3=3\nPos4=4\n", "column 1 is named twice"},
                                       std::pair{"[S]\nPos0=3\nPos1=3\nPos2=3\nPos3=3\nPos4=3\n", "column 3 is named twice"}}) {
        G->ColumnSize()->SetKey(Ini(ini));
        try {
            LoadColPositions(*G);
            ADD_FAILURE() << ini << " taken";
        } catch (const rtl::EConvertError& e) {
            EXPECT_EQ(e.Message(), std::string("Invalid column positions: ") + message);
        }
        EXPECT_EQ(ColumnStatesToString(*G), before) << ini;
    }
    // A negative stored width is kept as a missing one.  "Col1" is column
    // B's, hidden at index 2.
    G->ColumnSize()->SetKey(Ini("[S]\nCol0=-5\nCol1=33\n"));
    LoadColSizes(*G);
    EXPECT_EQ(G->ColWidths(0), 40);
    EXPECT_EQ(G->GetAllColWidths(2), 33);
}

// A layout read (states text, stored positions) whose handler of a column
// move, size or change notice raises at its 1st or 2nd call: the columns,
// their cells, widths, hidden columns and recorded order are as before or
// as after the read, never half moved.
TEST_F(ColumnFixture, ALayoutReadStoppedByAHandlerGivesTheLayoutBackWhole)
{
    const auto layout = [](grid::TExStringGrid& g) {
        std::string s;
        for (int c = 0; c < g.AllColCount(); ++c)
            s += g.GetRawCellText(c, 0) + g.GetRawCellText(c, 1) + (g.IsHiddenColumn(c) ? " hidden w" : " w") +
                 std::to_string(g.GetAllColWidths(c)) + "; ";
        s += "order";
        for (int p : g.ColumnOrderList()) s += " " + std::to_string(p);
        return s;
    };
    const auto held = [&] {
        grid::TExStringGrid* g = Make();
        for (int c = 0; c < 5; ++c) g->SetCells(c, 1, std::to_string(c));
        g->MoveColumn(1, 4);
        g->HideColumn(2);
        g->ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
        g->ColumnSize()->SetSection("S");
        g->ColumnSize()->SetKey((Dir / "stopped.ini").string());
        return g;
    };
    std::string states;
    {
        grid::TExStringGrid* src = held();
        src->MoveColumn(3, 0);
        src->UnHideColumnsAll();
        src->HideColumn(4);
        src->SetColWidths(1, 77);
        states = ColumnStatesToString(*src);
        SaveColPositions(*src);
        delete src;
    }
    using Read = std::function<void(grid::TExStringGrid&)>;
    const std::pair<const char*, Read> reads[] = {
        {"states text", [&](grid::TExStringGrid& g) { StringToColumnStates(g, states); }},
        {"positions", [](grid::TExStringGrid& g) { LoadColPositions(g); }},
    };
    using Arm = std::function<void(grid::TExStringGrid&, std::function<void()>)>;
    const std::pair<const char*, Arm> events[] = {
        {"OnColumnMoved", [](auto& g, auto step) { g.OnColumnMoved = [step](rtl::TObject*, int, int) { step(); }; }},
        {"OnColumnSize", [](auto& g, auto step) { g.OnColumnSize = [step](rtl::TObject*, int, bool&) { step(); }; }},
        {"OnCellsChanged", [](auto& g, auto step) { g.OnCellsChanged = [step](rtl::TObject*, const gui::TRect&) { step(); }; }},
    };
    int stopped = 0;
    for (const auto& [readName, read] : reads) {
        grid::TExStringGrid* whole = held();
        read(*whole);
        const std::string after = layout(*whole);
        delete whole;
        for (const auto& [eventName, arm] : events)
            for (int raiseAt : {1, 2}) {
                SCOPED_TRACE(std::string(readName) + ", " + eventName + " raising at call " + std::to_string(raiseAt));
                grid::TExStringGrid* g = held();
                const std::string before = layout(*g);
                int calls = 0;
                arm(*g, [&] {
                    if (++calls == raiseAt) throw std::runtime_error("stop");
                });
                try {
                    read(*g);
                } catch (const std::runtime_error&) {
                    ++stopped;
                }
                arm(*g, [] {});
                const std::string now = layout(*g);
                EXPECT_TRUE(now == before || now == after) << now << "\nbefore: " << before << "\nafter:  " << after;
                delete g;
            }
    }
    EXPECT_GE(stopped, 4) << "the moves of both reads were stopped";
}
