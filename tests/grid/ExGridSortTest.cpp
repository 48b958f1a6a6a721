// The collation of platform/rtl, the grid's row comparison by sort style,
// sorting (what travels with a row, what stays, the unsorted order, the
// text form, indexed sorting) and sorting by header clicks.
#include <gtest/gtest.h>

#include <algorithm>
#include <clocale>
#include <functional>
#include <map>
#include <utility>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/Collation.h"
#include "platform/rtl/DateTime.h"

namespace ex_grid_sort_test {

using namespace grid;

namespace {

// Puts the process-wide format settings back after a test changed them.
struct FormatGuard {
    // The settings are copied at construction, before the test changes anything.
    rtl::TFormatSettings Saved = rtl::FormatSettings();
    ~FormatGuard() { rtl::FormatSettings() = Saved; }
};

// The grid is created with Form as its owner, and the fixture never deletes it; it starts with 4
// columns and 3 rows, which gives a fixed row 0 and data rows 1 and 2.
struct SortFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    SortFixture()
    {
        Form.SetBounds(0, 0, 700, 500);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 400);
        G->SetColCount(4);
        G->SetRowCount(3);
    }
    // Fill writes from row 1 on and only ever grows the grid, so rows past the values keep their
    // old texts.
    void Fill(int col, const std::vector<std::string>& values)
    {
        if (G->RowCount() < static_cast<int>(values.size()) + 1) G->SetRowCount(static_cast<int>(values.size()) + 1);
        for (std::size_t i = 0; i < values.size(); ++i) G->SetCells(col, static_cast<int>(i) + 1, values[i]);
    }
    // Reads rows from..to inclusive; a negative to means the last row.
    std::vector<std::string> Column(int c, int from = 1, int to = -1)
    {
        if (to < 0) to = G->RowCount() - 1;
        std::vector<std::string> v;
        for (int r = from; r <= to; ++r) v.push_back(G->Cells(c, r));
        return v;
    }
    // The qualified call uses the base class's CellRect; the centre rounds down, so a rect from 10
    // to 75 gives 42.
    gui::TPoint Centre(int c, int r)
    {
        const gui::TRect rc = G->gui::TCustomGrid::CellRect(c, r);
        return {(rc.Left + rc.Right) / 2, (rc.Top + rc.Bottom) / 2};
    }
};

using V = std::vector<std::string>;

} // namespace

// --- collation -------------------------------------------------------------------

TEST(Collation, FoldsCaseByUnicodeSimpleFoldingWhateverTheLocale)
{
    // Under the C locale the C library cannot fold any letter past ASCII, so equal results below
    // must come from the collation itself; the locale is set to C.UTF-8 again at the end.
    std::setlocale(LC_ALL, "C");  // the C library knows no letters beyond ASCII now
    EXPECT_EQ(rtl::CollateCompareText("apple", "APPLE"), 0);
    EXPECT_EQ(rtl::CollateCompareText("\xC3\x84rger", "\xC3\xA4RGER"), 0);      // Ärger, äRGER
    EXPECT_EQ(rtl::CollateCompareText("\xCE\xA3\xCE\x9F\xCE\xA3", "\xCF\x83\xCE\xBF\xCF\x82"), 0);  // ΣΟΣ, σος
    EXPECT_EQ(rtl::CollateCompareText("\xE2\x84\xAA", "k"), 0);                 // the Kelvin sign
    EXPECT_EQ(rtl::CollateCompareText("Stra\xC3\x9F" "e", "STRASSE"), 1);        // ß folds to itself
    EXPECT_EQ(rtl::CollateCompareText("apple", "Banana"), -1);
    // After case folding, the shorter text that is a prefix of the other comes first, so "ab"
    // follows "A".
    EXPECT_EQ(rtl::CollateCompareText("ab", "A"), 1);
    std::setlocale(LC_ALL, "C.UTF-8");
}

TEST(Collation, CaseSensitiveOrderPutsTheLowerCaseFirstAmongEquals)
{
    V words = {"Banana", "apricot", "Apple", "banana", "apple"};
    std::sort(words.begin(), words.end(), [](const std::string& a, const std::string& b) {
        return rtl::CollateCompareStr(a, b) < 0;
    });
    // Among words equal but for case, the lower-case form comes first.
    EXPECT_EQ(words, (V{"apple", "Apple", "apricot", "banana", "Banana"}));
    EXPECT_EQ(rtl::CollateCompareStr("b", "b"), 0);
    EXPECT_EQ(rtl::CollateCompareStr("\xC3\xA4", "\xC3\x84"), -1);  // ä before Ä
}

// --- row comparison -----------------------------------------------------------------

// One two-row case per sort style: the style, the texts of rows 1 and 2 in
// column 1, and the answer of CompareCells.
TEST_F(SortFixture, EverySortStyleByATwoRowCase)
{
    // The date settings changed below are restored when fg goes out of scope.
    FormatGuard fg;
    rtl::FormatSettings().DateSeparator = '/';
    // With a day-first format, "12/05/2010" is read as 12 May 2010.
    rtl::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
    struct Case {
        TSortStyle Style;
        std::string A, B;
        int Expected;
    };
    const Case cases[] = {
        {TSortStyle::ssAutomatic, "10", "9", 1},            // numbers
        {TSortStyle::ssAlphabetic, "10", "9", -1},          // characters
        {TSortStyle::ssNumeric, "10", "9", 1},
        {TSortStyle::ssNumeric, "abc", "xyz", 0},           // two non-numbers are equal
        {TSortStyle::ssNumeric, "", "-1", 1},               // empty is 0
        {TSortStyle::ssDate, "12/05/2010", "01/01/2011", -1},
        {TSortStyle::ssAlphaNoCase, "a", "B", -1},
        {TSortStyle::ssAlphaNoCase, "apple", "APPLE", 1},   // equal but for case: case decides
        {TSortStyle::ssAlphaCase, "a", "B", 1},
        {TSortStyle::ssShortDateEU, "02/01/2010", "01/02/2010", -1},  // 2 Jan before 1 Feb
        {TSortStyle::ssShortDateUS, "02/01/2010", "01/02/2010", 1},   // 1 Feb after 2 Jan
        {TSortStyle::ssFinancial, "1,000.50", "999", 1},
        {TSortStyle::ssNumeric, "1,000.50", "999", -1},     // no number without the thousands
        {TSortStyle::ssAnsiAlphaCase, "b", "B", -1},
        {TSortStyle::ssAnsiAlphaCase, "B", "a", 1},
        {TSortStyle::ssAnsiAlphaNoCase, "\xC3\x84", "\xC3\xA4", 0},
        {TSortStyle::ssHTML, "<b>b</b>", "a", 1},
        {TSortStyle::ssAlphabetic, "<b>b</b>", "a", -1},
        {TSortStyle::ssDateTime, "01/01/2011 10:00", "01/01/2011 9:30", 1},
        {TSortStyle::ssTime, "10:00", "9:30", 1},
        {TSortStyle::ssAlphaNumeric, "10", "9", 1},
        {TSortStyle::ssAlphaNumeric, "B", "a", -1},
        {TSortStyle::ssAlphaNumericNoCase, "B", "a", 1},
    };
    // Each case writes its two texts into rows 1 and 2; the handler captures c by reference, so it
    // always answers with the current case's style.
    for (const Case& c : cases) {
        G->OnGetFormat = [&](rtl::TObject*, int, TSortStyle& style, std::string&, std::string&) { style = c.Style; };
        Fill(1, {c.A, c.B});
        EXPECT_EQ(G->CompareCells(1, 1, 2, TSortDirection::sdAscending), c.Expected)
            << static_cast<int>(c.Style) << " " << c.A << " / " << c.B;
    }

    // The styles that ask events, images and check boxes.
    G->OnGetFormat = [](rtl::TObject*, int, TSortStyle& style, std::string&, std::string&) {
        style = TSortStyle::ssCustom;
    };
    G->OnCustomCompare = [](rtl::TObject*, const std::string& a, const std::string& b, int& res) {
        // Compares by length only: "zz" (2) against "aaa" (3) gives -1; a true comparison converts
        // to 1 and a false one to 0.
        res = a.size() < b.size() ? -1 : a.size() > b.size();
    };
    Fill(1, {"zz", "aaa"});
    EXPECT_EQ(G->CompareCells(1, 1, 2, TSortDirection::sdAscending), -1);
    G->OnGetFormat = [](rtl::TObject*, int, TSortStyle& style, std::string&, std::string&) { style = TSortStyle::ssRaw; };
    // The raw handler gets row numbers, not texts: r1 = 1 and r2 = 2 give 1.
    G->OnRawCompare = [](rtl::TObject*, int, int r1, int r2, int& res) { res = r1 < r2 ? 1 : -1; };
    EXPECT_EQ(G->CompareCells(1, 1, 2, TSortDirection::sdAscending), 1);
    G->OnGetFormat = [](rtl::TObject*, int, TSortStyle& style, std::string&, std::string&) { style = TSortStyle::ssImages; };
    G->SetGridImages(new gui::TImageList(&Form));
    G->AddImageIdx(1, 1, 3, TCellHAlign::haLeft, TCellVAlign::vaTop);
    G->AddImageIdx(1, 2, 1, TCellHAlign::haLeft, TCellVAlign::vaTop);
    // Row 1 holds image index 3 and row 2 index 1, so row 1 comes after row 2.
    EXPECT_EQ(G->CompareCells(1, 1, 2, TSortDirection::sdAscending), 1);
    // The format handler is removed, so the check-box column is sorted by the grid's own
    // detection.
    G->OnGetFormat = nullptr;
    G->AddCheckBox(2, 1, true, false);
    G->AddCheckBox(2, 2, false, false);
    EXPECT_EQ(G->CompareCells(2, 1, 2, TSortDirection::sdAscending), 1);  // detected: checked after unchecked
    EXPECT_EQ(G->CompareCells(2, 2, 1, TSortDirection::sdAscending), -1);
}

TEST_F(SortFixture, AutomaticDetectionOfDatesAndTheDecimalComma)
{
    FormatGuard fg;
    rtl::FormatSettings().DateSeparator = '/';
    rtl::FormatSettings().ShortDateFormat = "dd/mm/yyyy";
    Fill(1, {"12/05/2010", "01/01/2011"});
    EXPECT_EQ(G->CompareCells(1, 1, 2, TSortDirection::sdAscending), -1);  // as dates
    Fill(1, {"12-05-2010", "01-01-2011"});
    // With '-' in place of the date separator the texts are not read as dates, and "12-..." comes
    // after "01-..." as characters.
    EXPECT_EQ(G->CompareCells(1, 1, 2, TSortDirection::sdAscending), 1);   // as text

    // The decimal and thousands separators are swapped for the rest of this test.
    rtl::FormatSettings().DecimalSeparator = ',';
    rtl::FormatSettings().ThousandSeparator = '.';
    G->OnGetFormat = [](rtl::TObject*, int, TSortStyle& style, std::string&, std::string&) {
        style = TSortStyle::ssNumeric;
    };
    Fill(1, {"1.5", "1,5"});
    EXPECT_EQ(G->CompareCells(1, 1, 2, TSortDirection::sdAscending), 0);   // both 1.5
    Fill(1, {"1,5", "1,4"});
    EXPECT_EQ(G->CompareCells(1, 1, 2, TSortDirection::sdAscending), 1);
}

TEST_F(SortFixture, BlanksStayAtTheirEndInBothDirections)
{
    // With IgnoreBlanks on, BlankPos alone decides where an empty cell goes.
    G->SortSettings()->SetIgnoreBlanks(true);
    Fill(1, {"", "a"});
    struct Case {
        TSortBlankPosition Pos;
        TSortDirection Dir;
        int Expected;
    };
    // The direction is folded into the result: with blLast an empty cell compares as 1 ascending
    // and -1 descending, so a sort that reverses descending results still puts it last.
    for (const Case& c : {Case{TSortBlankPosition::blLast, TSortDirection::sdAscending, 1},
                          Case{TSortBlankPosition::blLast, TSortDirection::sdDescending, -1},
                          Case{TSortBlankPosition::blFirst, TSortDirection::sdAscending, -1},
                          Case{TSortBlankPosition::blFirst, TSortDirection::sdDescending, 1}}) {
        G->SortSettings()->SetBlankPos(c.Pos);
        EXPECT_EQ(G->CompareCells(1, 1, 2, c.Dir), c.Expected);
        // Swapping the rows must negate each answer.
        EXPECT_EQ(G->CompareCells(1, 2, 1, c.Dir), -c.Expected);
    }
    // Whole sorts: the blanks end last either way.
    G->SortSettings()->SetBlankPos(TSortBlankPosition::blLast);
    // Five values grow the grid to six rows; the earlier texts are overwritten.
    Fill(1, {"b", "", "c", "", "a"});
    G->Sort(1, TSortDirection::sdAscending);
    EXPECT_EQ(Column(1), (V{"a", "b", "c", "", ""}));
    G->Sort(1, TSortDirection::sdDescending);
    EXPECT_EQ(Column(1), (V{"c", "b", "a", "", ""}));
}

TEST_F(SortFixture, AnIgnoredColumnFallsThroughToTheNext)
{
    Fill(1, {"b", "a"});
    Fill(2, {"1", "2"});
    // Column 1 decides: "b" after "a" gives 1.
    EXPECT_EQ(G->CompareRows(1, 1, 2), 1);
    G->IgnoreColumns()->Add(1);
    EXPECT_EQ(G->CompareRows(1, 1, 2), -1);  // column 2 decides
    G->SortSettings()->SetFull(false);
    // With Full off only the sort column is compared, so an ignored sort column leaves the rows
    // equal.
    EXPECT_EQ(G->CompareRows(1, 1, 2), 0);
}

// --- sorting ------------------------------------------------------------------------------

TEST_F(SortFixture, WholeRowsTravelAndFixedRowsStay)
{
    // Six rows: fixed row 0, data rows 1..4 and the footer row 5.
    G->SetRowCount(6);
    G->SetFixedFooters(1);
    Fill(1, {"c", "a", "d", "b", "footer"});
    Fill(3, {"3", "1", "4", "2", "f3"});
    G->SetCells(1, 0, "head");
    // The hidden column must still travel with its rows; it is read back below with GetAllCells.
    G->HideColumn(3);
    // The object is set on row 1 ("c"), the height on row 2 ("a") and the check box on row 3
    // ("d"); after the sort these rows stand at 3, 1 and 4.
    auto* marker = new rtl::TObject;
    G->SetCellObject(2, 1, marker);  // with row "c"
    G->SetRowHeights(2, 40);         // row "a"
    G->AddCheckBox(2, 3, true, false);  // row "d"
    G->Sort(1, TSortDirection::sdAscending);
    EXPECT_EQ(Column(1), (V{"a", "b", "c", "d", "footer"}));
    EXPECT_EQ(G->Cells(1, 0), "head");
    V hidden;
    for (int r = 1; r < 6; ++r) {
        std::string t;
        G->GetAllCells(3, r, t);
        hidden.push_back(t);
    }
    EXPECT_EQ(hidden, (V{"1", "2", "3", "4", "f3"}));
    EXPECT_EQ(G->GetCellObject(2, 3), marker);
    EXPECT_EQ(G->RowHeights(1), 40);
    EXPECT_TRUE(G->HasCheckBox(2, 4));
    EXPECT_FALSE(G->HasCheckBox(2, 3));
    // The cell's object is cleared before marker is deleted, so the grid no longer holds its
    // address.
    G->SetCellObject(2, 3, nullptr);
    delete marker;
}

TEST_F(SortFixture, NormalCellsOnlyKeepsColumnZero)
{
    // With one fixed column and NormalCellsOnly, column 0 keeps its order while the other cells
    // are sorted.
    G->SetFixedCols(1);
    Fill(0, {"1", "2", "3"});
    Fill(1, {"z", "y", "x"});
    G->SortSettings()->SetNormalCellsOnly(true);
    G->Sort(1, TSortDirection::sdAscending);
    EXPECT_EQ(Column(1), (V{"x", "y", "z"}));
    EXPECT_EQ(Column(0), (V{"1", "2", "3"}));
}

TEST_F(SortFixture, UnsortRestoresTheOrderBeforeTheFirstSort)
{
    const V original{"d", "b", "e", "a", "c"};
    Fill(1, original);
    G->Sort(1, TSortDirection::sdAscending);
    G->Sort(1, TSortDirection::sdDescending);
    EXPECT_EQ(Column(1), (V{"e", "d", "c", "b", "a"}));
    // QUnSort goes back past both sorts to the order before the first one, not just to the
    // ascending order.
    G->QUnSort();
    EXPECT_EQ(Column(1), original);

    // A row added between two sorts starts a new cross reference.
    G->Sort(1, TSortDirection::sdAscending);
    G->AddRow();
    G->SetCells(1, G->RowCount() - 1, "0");
    // Since the row was added after the first sort, the unsorted order becomes the order at the
    // start of the next sort, this ascending order with "0" at the end.
    const V before = Column(1);
    G->Sort(1, TSortDirection::sdDescending);
    G->QUnSort();
    EXPECT_EQ(Column(1), before);
}

// Columns inserted, removed, moved, hidden, shown, merged or sized move no
// row, nor does a row hidden and shown again: QUnSort after them still
// gives back the order before the sort.
TEST_F(SortFixture, CallsMovingNoRowBetweenSortAndUnsortKeepTheUnsortedOrder)
{
    struct Case {
        const char* Name;
        void (*Run)(TExStringGrid&);
    } cases[] = {
        {"HideColumn", [](TExStringGrid& g) { g.HideColumn(3); }},
        {"HideColumn then UnHideColumn", [](TExStringGrid& g) { g.HideColumn(3); g.UnHideColumn(3); }},
        {"InsertCols", [](TExStringGrid& g) { g.InsertCols(3, 2); }},
        {"RemoveCols", [](TExStringGrid& g) { g.RemoveCols(3, 1); }},
        {"MoveColumn", [](TExStringGrid& g) { g.MoveColumn(3, 2); }},
        {"SwapColumns", [](TExStringGrid& g) { g.SwapColumns(2, 3); }},
        {"SetColCount narrower", [](TExStringGrid& g) { g.SetColCount(3); }},
        {"SetColCount wider", [](TExStringGrid& g) { g.SetColCount(7); }},
        {"MergeCells then SplitCells", [](TExStringGrid& g) { g.MergeCells(2, 2, 2, 3); g.SplitCells(2, 2); }},
        {"SetColWidths", [](TExStringGrid& g) { g.SetColWidths(3, 91); }},
        {"HideRow then UnHideRow", [](TExStringGrid& g) { g.HideRow(4); g.UnHideRow(4); }},
    };
    V names;
    // Zero-padded names ("n01" .. "n12") make text order equal to row order.
    for (int r = 1; r <= 12; ++r) names.push_back((r < 10 ? "n0" : "n") + std::to_string(r));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        G->SetColCount(4);
        Fill(1, names);
        // (37 * r) % 23 scrambles column 2: row 1 gets 14, row 2 gets 5.
        for (int r = 1; r <= 12; ++r) G->SetCells(2, r, std::to_string((37 * r) % 23));
        // Two sorts, so the unsort must reach back past both of them.
        G->Sort(2, TSortDirection::sdDescending);
        G->Sort(1, TSortDirection::sdDescending);
        c.Run(*G);
        // The case has to leave the rows out of their first order, or restoring them would prove
        // nothing.
        ASSERT_NE(Column(1), names);
        G->QUnSort();
        EXPECT_EQ(Column(1), names);
        // Column changes are undone here and by SetColCount(4) at the top of the next case.
        G->UnHideColumnsAll();
    }
}

// Rows moved, inserted, exchanged or removed since the last sort no longer
// stand where the sort left them: QUnSort then leaves the rows as they are
// (never a mix of the two orders), and the next sort starts afresh.
TEST_F(SortFixture, RowsReshapedSinceTheSortLeaveUnsortNothingToRestore)
{
    struct Case {
        const char* Name;
        void (*Run)(TExStringGrid&);
    } cases[] = {
        {"MoveRow", [](TExStringGrid& g) { g.MoveRow(2, 9); }},
        {"InsertRows then RemoveRows", [](TExStringGrid& g) { g.InsertRows(2, 1); g.RemoveRows(10, 1); }},
        {"SwapRows", [](TExStringGrid& g) { g.SwapRows(2, 9); }},
        {"ExchangeRowData", [](TExStringGrid& g) { g.ExchangeRowData(3, 7); }},
        {"InsertRows", [](TExStringGrid& g) { g.InsertRows(4, 1); }},
        {"RemoveRows", [](TExStringGrid& g) { g.RemoveRows(4, 2); }},
        {"AddRow", [](TExStringGrid& g) { g.AddRow(); }},
        {"SetRowCount shorter", [](TExStringGrid& g) { g.SetRowCount(10); }},
        {"SetRowCount longer", [](TExStringGrid& g) { g.SetRowCount(15); }},
        {"HideRow", [](TExStringGrid& g) { g.HideRow(4); }},
        {"a column call, then MoveRow", [](TExStringGrid& g) { g.HideColumn(3); g.MoveRow(9, 2); }},
    };
    V names;
    for (int r = 1; r <= 12; ++r) names.push_back((r < 10 ? "n0" : "n") + std::to_string(r));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.Name);
        // Each case starts from the same 13 shown rows and all columns shown.
        G->UnHideRowsAll();
        G->UnHideColumnsAll();
        G->SetRowCount(13);
        Fill(1, names);
        for (int r = 1; r <= 12; ++r) G->SetCells(2, r, std::to_string((37 * r) % 23));
        G->Sort(2, TSortDirection::sdDescending);
        c.Run(*G);
        // The order taken just after the reshaping call is what the unsort must leave standing.
        const V reshaped = Column(1);
        G->QUnSort();
        EXPECT_EQ(Column(1), reshaped);
        // A new sort and its undo work on the reshaped order.
        G->Sort(1, TSortDirection::sdAscending);
        G->QUnSort();
        EXPECT_EQ(Column(1), reshaped);
    }
}

// An exchange with a row past the grid (or before it) is refused: no row
// is emptied, none comes back empty when the grid grows, and the store does
// not grow to the far index.
TEST_F(SortFixture, ExchangeRowDataRefusesRowsOutsideTheGrid)
{
    const V original{"k1", "k2", "k3", "k4"};
    // The pairs hold rows just past the grid, far past it, a negative row and the largest int on
    // either side.
    const std::pair<int, int> cases[] = {{1, 5}, {1, 100}, {-1, 2}, {2147483647, 1}, {1, 2147483647}};
    for (const auto& [a, b] : cases) {
        SCOPED_TRACE(std::to_string(a) + "," + std::to_string(b));
        G->SetRowCount(5);
        Fill(1, original);
        G->ExchangeRowData(a, b);
        EXPECT_EQ(Column(1), original);
        // Growing the grid must show rows 1..4 unchanged and a blank new row 5.
        G->SetRowCount(6);
        EXPECT_EQ(Column(1, 1, 4), original);
        EXPECT_EQ(G->Cells(1, 5), "");
    }
    G->SetRowCount(5);
    // Inside the grid the exchange does take place: rows 1 and 4 swap.
    G->ExchangeRowData(1, 4);
    EXPECT_EQ(Column(1), (V{"k4", "k2", "k3", "k1"}));
}

TEST_F(SortFixture, TheCurrentRowWithAndWithoutMoveRowOnSort)
{
    Fill(1, {"c", "a", "b"});
    G->SetRow(1);  // "c"
    G->Sort(1, TSortDirection::sdAscending);
    // Without MoveRowOnSort the selection stays on row 1, which now holds "a".
    EXPECT_EQ(G->Row(), 1);
    G->Navigation()->SetMoveRowOnSort(true);
    G->SetRow(1);  // "a"
    G->Sort(1, TSortDirection::sdDescending);
    EXPECT_EQ(G->Cells(1, G->Row()), "a");
    // With MoveRowOnSort the selection follows its record: "a" goes from row 1 to row 3 in the
    // descending order c, b, a.
    EXPECT_EQ(G->Row(), 3);
}

TEST_F(SortFixture, TheTextFormOfTheSortSettings)
{
    Fill(2, {"b", "c", "a"});
    G->Sort(3, TSortDirection::sdDescending);
    // The text form is the direction letter ("d" descending, "u" ascending) followed by the column
    // number.
    EXPECT_EQ(G->SortSettings()->SaveToString(), "d3");
    G->Sort(0, TSortDirection::sdAscending);
    EXPECT_EQ(G->SortSettings()->SaveToString(), "u0");
    // Loading "u2" turns the sort marker on and sorts column 2 ascending.
    G->SortSettings()->LoadFromString("u2");
    EXPECT_TRUE(G->SortSettings()->Show());
    EXPECT_EQ(G->SortSettings()->Column(), 2);
    EXPECT_EQ(Column(2), (V{"a", "b", "c"}));
    EXPECT_THROW(G->SortSettings()->LoadFromString("d"), rtl::Exception);
    // A direction with no number is not an error, but it sorts nothing.
    G->SortSettings()->LoadFromString("dx");  // no number: nothing sorted
    EXPECT_EQ(Column(2), (V{"a", "b", "c"}));
    for (const char* past : {"u99999999999", "d2147483648", "u-99999999999"}) {
        G->SortSettings()->LoadFromString(past);  // a number past int: no column
        EXPECT_EQ(G->SortSettings()->Column(), 2) << past;
    }
    EXPECT_THROW(G->SortSettings()->SetRow(2), rtl::Exception);
    // A row past the fixed rows is refused with an exception, while a row equal to FixedRows is
    // accepted.
    G->SortSettings()->SetRow(1);  // equal to FixedRows is accepted
    EXPECT_EQ(G->SortSettings()->Row(), 1);
}

TEST(SortSettings, AssignCopiesAllButTheTwoComparisonOptions)
{
    TSortSettings a, b;
    a.SetFull(false);
    a.SetBlankPos(TSortBlankPosition::blLast);
    a.SetUndoSort(true);
    a.SetIgnoreCase(true);
    a.SetSortOnVirtualCells(false);
    gui::TBitmap up(7, 5);
    a.SetUpGlyph(&up);
    // Assign leaves b's own IgnoreCase and SortOnVirtualCells; the glyph is copied into a bitmap
    // of its own, so its pointer differs from a's but its width is the same.
    b.Assign(&a);
    EXPECT_FALSE(b.Full());
    EXPECT_EQ(b.BlankPos(), TSortBlankPosition::blLast);
    EXPECT_TRUE(b.UndoSort());
    EXPECT_FALSE(b.IgnoreCase());
    EXPECT_TRUE(b.SortOnVirtualCells());
    EXPECT_EQ(b.UpGlyph()->Width(), 7);
    EXPECT_NE(b.UpGlyph(), a.UpGlyph());
}

// An adversary that answers each comparison so that every partition comes
// out as lopsided as it can (values are fixed only when they must be).  A
// quicksort that nests into both parts nests about as deep as there are
// rows; nesting only into the smaller part keeps it below log2 of them.  The
// depth is read from the stack addresses the comparison event sees.
TEST_F(SortFixture, AnAdversarialOrderDoesNotNestTheSortDeeply)
{
    const int n = 1200;
    G->SetRowCount(n + 1);
    // With Full off only the raw compare of the sort column is made, so no other column adds
    // comparisons or breaks ties.
    G->SortSettings()->SetFull(false);
    G->OnGetFormat = [](rtl::TObject*, int, TSortStyle& style, std::string&, std::string&) { style = TSortStyle::ssRaw; };
    for (TSortDirection dir : {TSortDirection::sdAscending, TSortDirection::sdDescending}) {
        // Column 2 gives each row an identity 0..n-1 that travels with it, so the handler can read
        // which records it compares.
        for (int r = 1; r <= n; ++r) G->SetCells(2, r, std::to_string(r - 1));
        // val holds each record's value; n marks a record not yet fixed, and fixed values count up
        // from 0, so every fixed value is below every unfixed one.
        std::vector<int> val(static_cast<std::size_t>(n), n);  // n: not fixed yet
        int solid = 0, candidate = -1;
        uintptr_t lo = UINTPTR_MAX, hi = 0;
        G->OnRawCompare = [&](rtl::TObject*, int, int r1, int r2, int& res) {
            // The address of a local in the handler shows how deep in the stack this call runs;
            // the span between lowest and highest gives the nesting.
            const int here = 0;
            lo = std::min(lo, reinterpret_cast<uintptr_t>(&here));
            hi = std::max(hi, reinterpret_cast<uintptr_t>(&here));
            const int x = std::stoi(G->Cells(2, r1)), y = std::stoi(G->Cells(2, r2));
            int& vx = val[static_cast<std::size_t>(x)];
            int& vy = val[static_cast<std::size_t>(y)];
            // When two unfixed records meet, the last candidate (or else the second record) is
            // fixed to the next value, and the one left unfixed becomes the new candidate.
            if (vx == n && vy == n) (x == candidate ? vx : vy) = solid++;
            if (vx == n) candidate = x;
            else if (vy == n) candidate = y;
            // Unfixed records compare equal to each other and above all fixed ones.
            res = vx < vy ? -1 : (vx > vy ? 1 : 0);
        };
        const int before = G->Compares();
        G->Sort(1, dir);
        // Over 100 * n, that is 120000 comparisons for 1200 rows, shows the partitions really came
        // out lopsided.
        EXPECT_GT(G->Compares() - before, 100 * n);  // the adversary made the parts lopsided
        // Nesting into both parts took over 100 KB of stack here.
        EXPECT_LT(hi - lo, 16u * 1024u) << "stack span of the comparisons";
        // The order is checked by the values the adversary fixed, since they decided every
        // comparison.
        bool ordered = true;
        for (int r = 2; r <= n; ++r) {
            const int a = val[std::stoul(G->Cells(2, r - 1))], b = val[std::stoul(G->Cells(2, r))];
            ordered = ordered && (dir == TSortDirection::sdAscending ? a <= b : a >= b);
        }
        EXPECT_TRUE(ordered);
    }
}

TEST_F(SortFixture, NothingToSort)
{
    Fill(1, {"b", "a"});
    // A sort column of -1 makes QSort leave the rows alone.
    G->SortSettings()->SetColumn(-1);
    G->QSort();
    EXPECT_EQ(Column(1), (V{"b", "a"}));
    G->SetRowCount(1);
    G->SortByColumn(1);
    EXPECT_EQ(G->RowCount(), 1);
    // No index was added on this fixture, so the indexed sort has no key and throws.
    EXPECT_THROW(G->QSortIndexed(), ZEziDoroZezuz);
}

// One exchange step with a row outside the grid exchanges nothing: no row
// leaves the grid, whatever the bounds.
TEST_F(SortFixture, ExchangesWithRowsOutsideTheGridKeepEveryRow)
{
    Fill(1, {"b", "a", "c"});
    G->SortSettings()->SetDirection(TSortDirection::sdDescending);
    // The smallest int is written as -2147483647 - 1 because the literal 2147483648 does not fit
    // in an int.
    for (int outside : {-1, 4, 99, -2147483647 - 1, 2147483647}) {
        SCOPED_TRACE(outside);
        EXPECT_FALSE(G->SortLine(1, 1, outside));
        EXPECT_FALSE(G->SortLine(1, outside, 2));
        G->SortSwapRows(2, outside);
        EXPECT_EQ(Column(1), (V{"b", "a", "c"}));
    }
    // Inside the grid the step still exchanges (by the direction of the last sort).
    G->Sort(1, TSortDirection::sdDescending);
    G->SetCells(1, 1, "a");
    G->SetCells(1, 3, "c");
    // The step compares rows 1 and 3 in the descending direction of that sort and swaps them,
    // giving c, b, a.
    EXPECT_TRUE(G->SortLine(1, 1, 3));
    EXPECT_EQ(Column(1), (V{"c", "b", "a"}));
}

TEST_F(SortFixture, IndexedSortOnTwoKeys)
{
    Fill(1, {"x", "y", "x", "y", "x"});
    Fill(2, {"1", "5", "3", "2", "2"});
    G->SortIndexes()->AddIndex(1, true);
    G->SortIndexes()->AddIndex(2, false);
    // Column 1 ascending, then column 2 descending: the x rows 1, 3, 2 become 3, 2, 1 and the y
    // rows 5, 2 stay.
    G->QSortIndexed();
    EXPECT_EQ(Column(1), (V{"x", "x", "x", "y", "y"}));
    EXPECT_EQ(Column(2), (V{"3", "2", "1", "5", "2"}));
    G->SortSettings()->SetIndexShow(true);
    EXPECT_EQ(G->SortSettings()->SaveToString(), "i;u1;d2");
    // A depth past the keys compares equal; a negative one is the grid's
    // index error.
    EXPECT_NE(G->CompareRowsIndexed(1, 1, 3), 0);
    EXPECT_EQ(G->CompareRowsIndexed(2, 1, 3), 0);
    EXPECT_THROW(G->CompareRowsIndexed(-1, 1, 3), gui::EInvalidGridOperation);
}

// --- header clicks ----------------------------------------------------------------------------

TEST_F(SortFixture, ThreeClicksSortUpDownAndBack)
{
    Form.Show();
    G->SortSettings()->SetShow(true);
    G->SortSettings()->SetUndoSort(true);
    const V original{"b", "c", "a"};
    Fill(1, original);
    // -2 is a value the handler never reports, so the checks below prove it was called; the third
    // click reports -1.
    int clicked = -2;
    G->OnClickSort = [&](rtl::TObject*, int c) { clicked = c; };
    const gui::TPoint p = Centre(1, 0);
    gui::sim::Click(G, p.X, p.Y);
    EXPECT_EQ(Column(1), (V{"a", "b", "c"}));
    EXPECT_EQ(clicked, 1);
    gui::sim::Click(G, p.X + 1, p.Y);
    EXPECT_EQ(Column(1), (V{"c", "b", "a"}));
    gui::sim::Click(G, p.X, p.Y);
    EXPECT_EQ(Column(1), original);
    // The third click undoes the sort, clears the sort column and reports -1 to the handler.
    EXPECT_EQ(G->SortSettings()->Column(), -1);
    EXPECT_EQ(clicked, -1);
}

// A column hidden between the second click and the third leaves the third
// click's undo the order before the first click.
TEST_F(SortFixture, TheUndoClickAfterAHiddenColumnRestoresTheUnsortedOrder)
{
    Form.Show();
    G->SortSettings()->SetShow(true);
    G->SortSettings()->SetUndoSort(true);
    const V original{"d", "b", "g", "a", "f", "c", "e"};
    Fill(1, original);
    const gui::TPoint p = Centre(1, 0);
    gui::sim::Click(G, p.X, p.Y);
    gui::sim::Click(G, p.X + 1, p.Y);
    ASSERT_EQ(Column(1), (V{"g", "f", "e", "d", "c", "b", "a"}));
    // Hiding a column moves no row, so the undo below must still reach the order before the first
    // click.
    G->HideColumn(3);
    gui::sim::Click(G, p.X, p.Y);
    EXPECT_EQ(Column(1), original);
    EXPECT_EQ(G->SortSettings()->Column(), -1);
}

TEST_F(SortFixture, TheReleaseOfADoubleClickDoesNotSortAgain)
{
    Form.Show();
    G->SortSettings()->SetShow(true);
    Fill(1, {"b", "c", "a"});
    const gui::TPoint p = Centre(1, 0);
    gui::sim::DblClick(G, p.X, p.Y);
    EXPECT_EQ(Column(1), (V{"a", "b", "c"}));  // the first click's sort only
    // Only the first click of the double click sorted; the direction is still ascending.
    EXPECT_EQ(G->SortSettings()->Direction(), TSortDirection::sdAscending);
    gui::sim::Click(G, p.X + 2, p.Y);  // a later click sorts again
    EXPECT_EQ(Column(1), (V{"c", "b", "a"}));
}

TEST_F(SortFixture, ATwoRowGridNeverSortsAndAColumnDragDoesNot)
{
    Form.Show();
    G->SortSettings()->SetShow(true);
    // A grid of header plus one data row: a click on the header must not start a sort.
    G->SetRowCount(2);
    G->SetCells(1, 1, "x");
    const gui::TPoint p = Centre(1, 0);
    gui::sim::Click(G, p.X, p.Y);
    EXPECT_EQ(G->SortSettings()->Column(), -1);

    Fill(1, {"b", "c", "a"});
    Fill(2, {"2", "3", "1"});
    // With goColMoving on, the drag below moves column 1 past column 2 instead of sorting.
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goColMoving});
    const gui::TPoint q = Centre(2, 0);
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, p.X, p.Y);
    gui::sim::MouseMove(G, p.X + 20, p.Y, {gui::TShiftStateItem::ssLeft});
    gui::sim::MouseMove(G, q.X + 10, q.Y, {gui::TShiftStateItem::ssLeft});
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, q.X + 10, q.Y);
    EXPECT_EQ(G->SortSettings()->Column(), -1);
    // After the move, column 1 holds the former column 2 in the rows' unchanged order.
    EXPECT_EQ(Column(1), (V{"2", "3", "1"}));  // the columns moved, the rows did not
}

TEST_F(SortFixture, ShiftClickAddsASecondKey)
{
    Form.Show();
    G->SortSettings()->SetShow(true);
    G->SortSettings()->SetIndexShow(true);
    Fill(1, {"x", "y", "x"});
    Fill(2, {"2", "1", "1"});
    const gui::TPoint a = Centre(1, 0), b = Centre(2, 0);
    gui::sim::Click(G, a.X, a.Y);
    // A plain click starts the index list with column 1 ascending.
    EXPECT_EQ(G->SortIndexes()->SaveToString(), "u1");
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, b.X, b.Y, {gui::TShiftStateItem::ssShift});
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, b.X, b.Y, {gui::TShiftStateItem::ssShift});
    EXPECT_EQ(G->SortIndexes()->SaveToString(), "u1;u2");
    // Keys u1;u2 order x/1, x/2, y/1 from x/2, y/1, x/1.
    EXPECT_EQ(Column(2), (V{"1", "2", "1"}));
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, b.X, b.Y, {gui::TShiftStateItem::ssShift});
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, b.X, b.Y, {gui::TShiftStateItem::ssShift});
    // A second shift-click on the same column flips that key to descending: x/2, x/1, y/1.
    EXPECT_EQ(G->SortIndexes()->SaveToString(), "u1;d2");
    EXPECT_EQ(Column(2), (V{"2", "1", "1"}));
    gui::sim::Click(G, b.X, b.Y);  // a plain click replaces the list
    EXPECT_EQ(G->SortIndexes()->SaveToString(), "u2");
    EXPECT_EQ(G->SortSettings()->Column(), 2);
}

// --- sorting with keys read once ------------------------------------------------------------

// A plain grid sorts with its key cells read once before the sort; a grid
// with a format handler (one that changes nothing) still compares cell by
// cell.  Both must end in the same order, with the same comparison count,
// whatever the settings and the data (numbers, words in mixed case, blanks,
// dates, times, many ties, cells with properties).
TEST(SortKeys, SameOrderAndComparisonsAsTheCellByCellComparison)
{
    struct TCase {
        const char* name;
        bool autoFormat, ignoreCase, ignoreBlanks, blanksLast, singleColumn, full, props, descending;
        int column;       // -1: the indexed sort on columns 3 (ascending) and 1 (descending)
    };
    const TCase cases[] = {
        {"numbers and words, automatic", true, false, false, false, false, true, false, false, 1},
        {"descending, ignoring case", true, true, false, false, false, true, false, true, 1},
        {"words, many ties", true, false, false, false, false, true, false, false, 3},
        {"no tie-break columns", true, false, false, false, false, false, false, false, 3},
        {"alphabetic, blanks last", false, false, true, true, false, true, false, false, 2},
        {"alphabetic without case, blanks first", false, true, true, false, false, true, false, true, 2},
        {"dates and times", true, false, false, false, false, true, false, false, 4},
        {"cells with properties", true, false, false, false, false, true, true, false, 1},
        {"one column only", true, false, false, false, true, true, false, false, 1},
        {"indexed on two keys", true, false, false, false, false, true, false, false, -1},
        {"indexed, with properties", true, true, false, false, false, true, true, false, -1},
    };
    // The words include an empty text and the same word in different cases, so blanks and case
    // ties occur.
    const char* words[] = {"alpha", "Bravo", "charlie", "ALPHA", "", "delta", "Echo", "bravo"};
    // The separators come from the current settings, so the generated dates and times parse
    // however the process is set.
    const std::string ds(1, rtl::FormatSettings().DateSeparator), ts(1, rtl::FormatSettings().TimeSeparator);
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.name);
        gui::TForm form{nullptr};
        TExStringGrid* grids[2];
        for (TExStringGrid*& g : grids) {
            g = new TExStringGrid(&form);
            g->SetParent(&form);
            g->SetColCount(6);
            g->SetRowCount(401);
            // The seed is reset for each grid, so both grids get the same cells; each draw keeps
            // 16 bits of the state.
            uint32_t seed = 7;
            auto next = [&seed] {
                seed = seed * 1103515245u + 12345u;
                return (seed >> 8) & 0xFFFF;
            };
            for (int r = 1; r <= 400; ++r) {
                const uint32_t v = next();
                g->SetCells(0, r, std::to_string(r));
                // Numbers (some equal, some negative or decimal), now and then a word or a blank.
                g->SetCells(1, r, v % 13 == 0   ? std::string(words[v % 8])
                                  : v % 5 == 0  ? "-" + std::to_string(v % 50)
                                                : std::to_string(v % 90) + (v % 3 ? "" : ".5"));
                g->SetCells(2, r, words[next() % 8] + std::string(next() % 2 ? " x" : ""));
                // Only four words are drawn here, so column 3 has many ties.
                g->SetCells(3, r, words[next() % 4]);
                const uint32_t d = next();
                g->SetCells(4, r, d % 3 == 0   ? std::to_string(1 + d % 28) + ds + std::to_string(1 + d % 12) + ds + "2024"
                                  : d % 3 == 1 ? std::to_string(d % 24) + ts + std::to_string(10 + d % 50)
                                               : std::string(words[d % 8]));
                g->SetCells(5, r, std::to_string(next() % 7));
                // Every 17th row gets properties on the key column (column 3 for the indexed
                // cases), so cells with objects must travel too.
                if (c.props && r % 17 == 0) g->GetCellProperties(c.column < 0 ? 3 : c.column, r)->SetBrushColor(0xFF00);
            }
            TSortSettings* ss = g->SortSettings();
            ss->SetAutoFormat(c.autoFormat);
            ss->SetIgnoreCase(c.ignoreCase);
            ss->SetIgnoreBlanks(c.ignoreBlanks);
            ss->SetBlankPos(c.blanksLast ? TSortBlankPosition::blLast : TSortBlankPosition::blFirst);
            ss->SetSingleColumn(c.singleColumn);
            ss->SetFull(c.full);
        }
        // The handler leaves the style as it is, so its grid must reach the same order by the
        // other path.
        grids[1]->OnGetFormat = [](rtl::TObject*, int, TSortStyle&, std::string&, std::string&) {};
        for (TExStringGrid* g : grids) {
            if (c.column >= 0) {
                g->Sort(c.column, c.descending ? TSortDirection::sdDescending : TSortDirection::sdAscending);
            } else {
                g->SortIndexes()->AddIndex(3, true);
                g->SortIndexes()->AddIndex(1, false);
                g->QSortIndexed();
            }
        }
        // Equal comparison counts show both paths made the same comparisons, not just a similar
        // order.
        EXPECT_EQ(grids[0]->Compares(), grids[1]->Compares());
        for (int col = 0; col < 6; ++col)
            for (int r = 0; r <= 400; ++r)
                ASSERT_EQ(grids[0]->Cells(col, r), grids[1]->Cells(col, r)) << "column " << col << ", row " << r;
        // The rows with properties must land in the same places on both grids.
        if (c.props) {
            for (int r = 1; r <= 400; ++r)
                ASSERT_EQ(grids[0]->Objects(c.column < 0 ? 3 : c.column, r) != nullptr,
                          grids[1]->Objects(c.column < 0 ? 3 : c.column, r) != nullptr)
                    << "row " << r;
        }
    }
}


// --- handlers of a sort that reshape or sort the grid ---------------------------------

namespace {

// 30 rows keyed "<value>_<row>", each with a second cell that must travel
// with it.
std::vector<std::string> FillKeyed(TExStringGrid& g)
{
    // Keys are unique by their row suffix: row 3 gets "10_3", since 111 % 101 = 10, and column 1
    // "v10_3".
    g.SetRowCount(31);
    std::vector<std::string> rows;
    for (int r = 1; r <= 30; ++r) {
        g.SetCells(0, r, std::to_string((r * 37) % 101) + "_" + std::to_string(r));
        g.SetCells(1, r, "v" + g.Cells(0, r));
        rows.push_back(g.Cells(0, r));
    }
    return rows;
}

// keys is taken by value and sorted here; the grid must have exactly one row per key plus the
// fixed row.
void ExpectEachRowOnceAndWhole(TExStringGrid& g, std::vector<std::string> keys)
{
    ASSERT_EQ(g.RowCount(), static_cast<int>(keys.size()) + 1);
    std::vector<std::string> now;
    for (int r = 1; r < g.RowCount(); ++r) {
        now.push_back(g.Cells(0, r));
        EXPECT_EQ(g.Cells(1, r), "v" + g.Cells(0, r)) << "row " << r << " torn";
    }
    std::sort(keys.begin(), keys.end());
    std::sort(now.begin(), now.end());
    EXPECT_EQ(now, keys);
}

} // namespace

TEST_F(SortFixture, AHandlerMovingARowAtTheFirstCompareStopsTheSortWhereItStands)
{
    std::vector<std::string> expected = FillKeyed(*G);
    // MoveRow(1, 5): the first row goes to 5, rows 2..5 move up.
    std::rotate(expected.begin(), expected.begin() + 1, expected.begin() + 5);
    bool moved = false;
    G->OnGetFormat = [&](rtl::TObject*, int, TSortStyle&, std::string&, std::string&) {
        // std::exchange sets moved and returns its old value, so only the first call moves a row.
        if (!std::exchange(moved, true)) G->MoveRow(1, 5);
    };
    G->SortByColumn(0);
    EXPECT_TRUE(moved);
    // The sort stops after the move, so the rows stand exactly as MoveRow left them.
    EXPECT_EQ(Column(0), expected);
}

TEST_F(SortFixture, AHandlerMovingARowOntoThePivotPlaceLosesNoRow)
{
    // The display hook is asked at every compare; the move keeps the counts.
    for (int k : {1, 2, 5, 20, 60}) {
        SCOPED_TRACE(k);
        const std::vector<std::string> keys = FillKeyed(*G);
        int calls = 0;
        G->OnGetDisplText = [&](rtl::TObject*, int, int, std::string&) {
            // The k-th display call moves row 3 to the row before last, inside the range being
            // sorted.
            if (++calls == k) G->MoveRow(3, G->RowCount() - 2);
        };
        G->SortByColumn(0);
        G->OnGetDisplText = nullptr;
        ExpectEachRowOnceAndWhole(*G, keys);
    }
}

TEST_F(SortFixture, ASortStartedInsideASortsHandlerIsRefusedAndEveryRowStays)
{
    struct TCase {
        const char* Name;
        bool HandlerCatches;                           // else the refusal reaches the outer caller
        std::function<void(TExStringGrid&)> Outer;     // the sort whose handler sorts
        std::function<void(TExStringGrid&)> Inner;     // the sort the handler starts
    };
    const std::vector<TCase> cases = {
        {"sort in a sort, refusal taken by the handler", true, [](TExStringGrid& g) { g.SortByColumn(0); },
         [](TExStringGrid& g) { g.SortByColumn(1); }},
        {"sort in a sort, refusal passed on", false, [](TExStringGrid& g) { g.SortByColumn(0); },
         [](TExStringGrid& g) { g.SortByColumn(1); }},
        {"quick sort of a range in a sort", true, [](TExStringGrid& g) { g.SortByColumn(0); },
         [](TExStringGrid& g) { g.QuickSort(1, 1, 20); }},
        {"grouping in a sort", true, [](TExStringGrid& g) { g.SortByColumn(0); },
         [](TExStringGrid& g) { g.Group(2); }},
        {"sort in a grouping's sort", false, [](TExStringGrid& g) { g.Group(2); },
         [](TExStringGrid& g) { g.SortByColumn(1); }},
    };
    for (const TCase& c : cases) {
        for (int k : {1, 2, 5}) {
            SCOPED_TRACE(std::string(c.Name) + ", call " + std::to_string(k));
            const std::vector<std::string> keys = FillKeyed(*G);
            // Column 2 gets "x" or "y" as the value for the grouping cases.
            for (int r = 1; r <= 30; ++r) G->SetCells(2, r, r % 3 ? "x" : "y");
            const std::vector<std::string> before = Column(0);
            int calls = 0;
            bool refused = false;
            G->OnGetDisplText = [&](rtl::TObject*, int, int, std::string&) {
                if (++calls != k) return;
                try {
                    c.Inner(*G);
                } catch (const ZEziDoroZezuz&) {
                    refused = true;
                    // When the case does not catch, the refusal is thrown again and leaves the
                    // outer sort through its handler.
                    if (!c.HandlerCatches) throw;
                }
            };
            if (c.HandlerCatches) {
                EXPECT_NO_THROW(c.Outer(*G));
            } else {
                EXPECT_THROW(c.Outer(*G), ZEziDoroZezuz);
                EXPECT_EQ(Column(0), before) << "a stopped sort leaves the old order";
            }
            G->OnGetDisplText = nullptr;
            EXPECT_TRUE(refused);
            // A grouping case leaves groups; they are removed and the column count set back to
            // four before the next case.
            G->UnGroup();
            ExpectEachRowOnceAndWhole(*G, keys);
            G->SetColCount(4);
        }
    }
}

TEST_F(SortFixture, AFormatHandlerIsAskedOncePerColumnInASort)
{
    // Numbers in column 1 tie often, so a full sort compares column 2 too.
    G->SetRowCount(201);
    for (int r = 1; r <= 200; ++r) {
        // r % 7 gives only 0..6, so column 1 ties often and a full sort also compares column 2 ((r
        // * 13) % 50).
        G->SetCells(1, r, std::to_string(r % 7));
        G->SetCells(2, r, std::to_string((r * 13) % 50));
    }
    G->SortSettings()->SetFull(true);
    std::map<int, int> asked;
    G->OnGetFormat = [&](rtl::TObject*, int col, TSortStyle& style, std::string&, std::string&) {
        ++asked[col];
        style = TSortStyle::ssNumeric;
    };
    G->SortByColumn(1);
    EXPECT_EQ(asked[1], 1);
    EXPECT_EQ(asked[2], 1);
    // No column is asked more than once, including any other column the full sort compares.
    for (const auto& [col, times] : asked) EXPECT_EQ(times, 1) << "column " << col;
    for (int r = 2; r <= 200; ++r) {
        const int a = std::stoi(G->Cells(1, r - 1)), b = std::stoi(G->Cells(1, r));
        ASSERT_LE(a, b) << "row " << r;
        // Within a tie on column 1, column 2 must be ascending too, which shows the tie-break ran.
        if (a == b) {
            ASSERT_LE(std::stoi(G->Cells(2, r - 1)), std::stoi(G->Cells(2, r))) << "row " << r;
        }
    }
    // Every sort asks afresh.
    G->SortByColumn(2);
    // Column 2 is asked again by the new sort; the style is not kept from the sort before.
    EXPECT_EQ(asked[2], 2);
}

} // namespace ex_grid_sort_test
