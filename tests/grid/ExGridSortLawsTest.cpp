// The grid's row comparison is an order over mixed cell texts (numbers,
// words, "nan", "inf", " 5", dates, times, empty, equal values written
// differently) in every sort style that reads texts: antisymmetric,
// transitive and consistent with equality; and every sort (keyed, by
// cells, indexed) leaves its rows ordered by it.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "platform/rtl/Strings.h"

namespace ex_grid_sort_laws_test {

using namespace grid;

namespace {

// Sets fixed separators and a day-first date format for the whole test, so texts such as
// "12/03/2024", "10:30" and "1,234.5" parse the same way on every machine; Saved is initialized
// before the constructor body runs, so it holds the settings from before the test, and the
// destructor puts them back.
struct FormatGuard {
    rtl::TFormatSettings Saved = rtl::FormatSettings();
    FormatGuard()
    {
        rtl::TFormatSettings& fs = rtl::FormatSettings();
        fs.DateSeparator = '/';
        fs.TimeSeparator = ':';
        fs.DecimalSeparator = '.';
        fs.ThousandSeparator = ',';
        fs.ShortDateFormat = "dd/mm/yyyy";
    }
    ~FormatGuard() { rtl::FormatSettings() = Saved; }
};

// One in four cells holds something other than a plain number.
std::string MixedText(std::mt19937& rng)
{
    // Empty text is listed twice, so it is drawn twice as often as any other odd text; the list
    // holds numbers written differently ("5", "5.0", "05", "5e0"), signs alone, a number past the
    // range of double, an impossible date and texts with spaces.
    static const char* const Odd[] = {"nan", "NaN", "inf", "-inf", " 5", "5 ", "abc", "Abc", "zeta", "",
                                      "",    "5",   "5.0", "05",   "5e0", "1e999", "-0", "0",  "12/03/2024",
                                      "01/01/1999", "10:30", "9:05", "31/02/2024", "1,234.5", "x1", "-", "$5"};
    // pick yields 0..3, so a draw of 0 has a one in four chance.
    std::uniform_int_distribution<int> pick(0, 3);
    // The index is drawn uniformly over every entry of Odd.
    if (pick(rng) == 0) return Odd[std::uniform_int_distribution<std::size_t>(0, std::size(Odd) - 1)(rng)];
    std::uniform_int_distribution<int> n(-500, 500);
    const int v = n(rng);
    // A second draw decides the form: one plain number in four gets ".25", so v = -3 can give
    // "-3.25" or "-3".
    return pick(rng) == 0 ? std::to_string(v) + ".25" : std::to_string(v);
}

// Use reads style only when explicitStyle is set; the other entries are driven by the automatic
// and ignoreCase settings alone.
struct Style {
    const char* name;
    bool automatic, ignoreCase;
    bool explicitStyle;
    TSortStyle style;
};

// The last entry forces ssAutomatic through the format event instead of through SetAutoFormat, so
// both ways of asking for automatic detection are checked.
const Style Styles[] = {
    {"automatic", true, false, false, TSortStyle::ssAutomatic},
    {"automatic, no case", true, true, false, TSortStyle::ssAutomatic},
    {"alphabetic", false, false, false, TSortStyle::ssAlphabetic},
    {"alphabetic, no case", false, true, false, TSortStyle::ssAlphaNoCase},
    {"numeric", false, false, true, TSortStyle::ssNumeric},
    {"financial", false, false, true, TSortStyle::ssFinancial},
    {"alphanumeric", false, false, true, TSortStyle::ssAlphaNumeric},
    {"alphanumeric, no case", false, false, true, TSortStyle::ssAlphaNumericNoCase},
    {"date", false, false, true, TSortStyle::ssDate},
    {"time", false, false, true, TSortStyle::ssTime},
    {"automatic through the format event", false, false, true, TSortStyle::ssAutomatic},
};

// Format is declared before G, so the settings are in place before the grid is built and are
// restored only after it is destroyed.
struct LawsFixture : testing::Test {
    FormatGuard Format;
    TExStringGrid G{nullptr};
    // OnGetFormat is cleared before each style, so an explicit style left over from the previous
    // entry cannot leak into an automatic one.
    void Use(const Style& s, bool ignoreBlanks)
    {
        G.SortSettings()->SetAutoFormat(s.automatic);
        G.SortSettings()->SetIgnoreCase(s.ignoreCase);
        G.SortSettings()->SetIgnoreBlanks(ignoreBlanks);
        G.OnGetFormat = nullptr;
        if (s.explicitStyle) {
            const TSortStyle style = s.style;
            // The style is captured by value, so the handler does not depend on the Style it came
            // from.
            G.OnGetFormat = [style](rtl::TObject*, int, TSortStyle& st, std::string&, std::string&) { st = style; };
        }
    }
    // Column 0 keeps each row's starting number, which lets a test find where a text came from
    // after a sort; row 0 stays the fixed header.
    void Fill(int rows, std::mt19937& rng)
    {
        G.SetColCount(2);
        G.SetRowCount(rows + 1);
        for (int r = 1; r <= rows; ++r) {
            G.SetCells(1, r, MixedText(rng));
            G.SetCells(0, r, std::to_string(r));
        }
    }
    // Cmp always compares column 1 in ascending direction.
    int Cmp(int a, int b) { return G.CompareCells(1, a, b, TSortDirection::sdAscending); }
    std::string Where(int a, int b) { return "\"" + G.Cells(1, a) + "\" vs \"" + G.Cells(1, b) + "\""; }
};

} // namespace

// Every pair and triple of 50 mixed texts, 8 seeds, each style, with and
// without blanks placed apart.
TEST_F(LawsFixture, TheCellCompareIsAnOrderOverMixedTexts)
{
    const int n = 50;
    for (const Style& s : Styles)
        for (bool blanks : {false, true})
            for (unsigned seed = 1; seed <= 8; ++seed) {
                SCOPED_TRACE(std::string(s.name) + (blanks ? ", blanks apart" : "") + ", seed " + std::to_string(seed));
                std::mt19937 rng(seed);
                Fill(n, rng);
                Use(s, blanks);
                std::vector<std::vector<int>> c(n + 1, std::vector<int>(n + 1));
                // faults counts every broken law, but the short-circuit && reports only the first
                // three of them.
                int faults = 0;
                for (int a = 1; a <= n; ++a)
                    for (int b = 1; b <= n; ++b) {
                        c[a][b] = Cmp(a, b);
                        if (G.Cells(1, a) == G.Cells(1, b) && c[a][b] != 0 && faults++ < 3)
                            ADD_FAILURE() << "equal texts compare unequal: " << Where(a, b);
                    }
                // Antisymmetry is checked as exact negation, so a result of 1 one way must be -1
                // the other way, not any negative number.
                for (int a = 1; a <= n; ++a)
                    for (int b = 1; b <= n; ++b)
                        if (c[a][b] != -c[b][a] && faults++ < 3)
                            ADD_FAILURE() << "not antisymmetric: " << Where(a, b);
                // Transitivity: whenever a <= b and b <= k, a must not come after k; pairs with a
                // > b are skipped.
                for (int a = 1; a <= n; ++a)
                    for (int b = 1; b <= n; ++b) {
                        if (c[a][b] > 0) continue;
                        for (int k = 1; k <= n; ++k)
                            if (c[b][k] <= 0 && c[a][k] > 0 && faults++ < 3)
                                ADD_FAILURE() << "not transitive: " << Where(a, b) << " <= , \"" << G.Cells(1, k)
                                              << "\" after both";
                    }
                EXPECT_EQ(faults, 0);
            }
}

// 400 rows, one cell in four not a plain number: the sort (keyed where
// the style allows, by cells where a format event decides, by the index
// list) leaves every row ordered, and each row's other cells with it.
TEST_F(LawsFixture, EverySortLeavesItsRowsOrdered)
{
    const int n = 400;
    for (const Style& s : Styles)
        for (bool indexed : {false, true})
            for (unsigned seed = 1; seed <= 5; ++seed) {
                SCOPED_TRACE(std::string(s.name) + (indexed ? ", indexed" : "") + ", seed " + std::to_string(seed));
                // Multiplying the seed gives different texts from those of the compare test.
                std::mt19937 rng(seed * 7919);
                Fill(n, rng);
                std::vector<std::string> rowOf(n + 1);
                // rowOf maps each row's number in column 0 to its text in column 1, so after the
                // sort any row whose column 0 and column 1 were parted can be found.
                for (int r = 1; r <= n; ++r) rowOf[std::stoul(G.Cells(0, r))] = G.Cells(1, r);
                Use(s, false);
                if (indexed) {
                    G.SortIndexes()->Clear();
                    // One key, column 1, ascending; the indexed path must give the same order as
                    // the plain sort.
                    G.SortIndexes()->AddIndex(1, true);
                    G.QSortIndexed();
                } else {
                    G.Sort(1, TSortDirection::sdAscending);
                }
                int out = 0;
                // Only neighbouring rows are checked; together with the transitivity shown by the
                // first test this is enough for the whole column to be ordered.
                for (int r = 1; r < n; ++r)
                    if (Cmp(r, r + 1) > 0 && out++ < 3) ADD_FAILURE() << "out of order: " << Where(r, r + 1);
                EXPECT_EQ(out, 0);
                // ASSERT stops the case at the first torn row.
                for (int r = 1; r <= n; ++r) ASSERT_EQ(rowOf[std::stoul(G.Cells(0, r))], G.Cells(1, r));
            }
}

} // namespace ex_grid_sort_laws_test
