// Filtering: conditions and their joins, prefix and suffix, whole-row
// conditions, the custom hook, levels that stack and come back (with the
// rows hidden directly left alone), narrowing, the drop-down list under a
// header cell, and a filter on a column right of a hidden one.
#include <gtest/gtest.h>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/PopupWindow.h"

using namespace grid;

namespace {

// Each test gets a new form and grid: four columns, a header row 0, and data rows 1 to 6 that hold
// Names in order, so real row r shows Names[r-1].
struct FilterFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    // Column 1: ids, column 2: names, column 3: amounts.
    const std::vector<std::string> Names{"Anna", "Bert", "Alice", "carl", "Axel", "Dora"};
    FilterFixture()
    {
        Form.SetBounds(0, 0, 600, 400);
        Fill(G);
    }
    // Fill takes the grid as a parameter so the pick test can build extra grids with the same
    // contents. Amounts are 50 times the one-based row: row 3 (Alice) gets "$150 USD" and row 6
    // (Dora) gets "$300 USD".
    void Fill(TExStringGrid* g)
    {
        g->SetParent(&Form);
        g->SetBounds(0, 0, 500, 300);
        g->SetColCount(4);
        // One header row plus six data rows makes 7, the row count the level tests expect once
        // every row is back.
        g->SetRowCount(1 + static_cast<int>(Names.size()));
        g->SetCells(1, 0, "Id");
        g->SetCells(2, 0, "Name");
        g->SetCells(3, 0, "Amount");
        for (int i = 0; i < static_cast<int>(Names.size()); ++i) {
            g->SetCells(1, i + 1, std::to_string(i + 1));
            g->SetCells(2, i + 1, Names[static_cast<std::size_t>(i)]);
            g->SetCells(3, i + 1, "$" + std::to_string(50 * (i + 1)) + " USD");
        }
    }
    // Reads column c from the first non-fixed row to the current row count, so after a filter it
    // lists only the rows still in the grid. The default, column 2, gives the names.
    std::vector<std::string> Shown(int c = 2)
    {
        std::vector<std::string> v;
        // Starting at FixedRows() rather than 1 leaves the header out, whatever the fixed row
        // count is.
        for (int r = G->FixedRows(); r < G->RowCount(); ++r) v.push_back(G->Cells(c, r));
        return v;
    }
    // Each call appends a new item to the grid's filter list. The join test relies on the items
    // keeping the order in which they were added.
    TFilterData* AddFilter(int col, const std::string& cond)
    {
        TFilterData* f = G->Filter()->Add();
        f->SetColumn(static_cast<int16_t>(col));
        f->SetCondition(cond);
        return f;
    }
};

} // namespace

// An empty list still counts as one applied level: all seven rows stay and FilterLevel becomes 1.
// RemoveLastFilter returns false both when it takes that level off and when nothing is left to
// take off.
TEST_F(FilterFixture, EmptyFilterPassesAllButAddsALevel)
{
    G->ApplyFilter();
    EXPECT_EQ(G->RowCount(), 7);
    EXPECT_EQ(G->FilterLevel(), 1);
    EXPECT_FALSE(G->RemoveLastFilter());  // no level above the one removed
    EXPECT_EQ(G->FilterLevel(), 0);
    EXPECT_FALSE(G->RemoveLastFilter());
}

TEST_F(FilterFixture, ConditionOnAColumnHidesFailingRowsAndComesBackWhole)
{
    // The colour and height set on Bert's row must survive his being filtered out and must be back
    // at real row 2 afterwards.
    G->GetCellProperties(2, 2)->SetBrushColor(gui::clRed);  // Bert's record travels with him
    G->SetRowHeights(2, 40);
    // "A*" lets only names starting with A pass, so Bert, carl and Dora leave and ids 1, 3 and 5
    // remain.
    AddFilter(2, "A*");
    // Switching FilterActive on applies the list. Switching it off brings every row back in its
    // first order.
    G->SetFilterActive(true);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Anna", "Alice", "Axel"}));
    EXPECT_EQ(Shown(1), (std::vector<std::string>{"1", "3", "5"}));
    G->SetFilterActive(false);
    EXPECT_EQ(Shown(), Names);
    EXPECT_EQ(G->FindCellProperties(2, 2)->BrushColor(), gui::clRed);
    EXPECT_EQ(G->RowHeights(2), 40);
    EXPECT_EQ(G->NumHiddenRows(), 0);
}

TEST_F(FilterFixture, PrefixAndSuffixAreTakenOffBeforeTheCondition)
{
    // With "$" and " USD" stripped, the condition sees 50 to 300. So 50 and 100 fail, and rows 3
    // to 6 remain.
    TFilterData* f = AddFilter(3, ">100");
    f->SetPrefix("$");
    f->SetSuffix(" USD");
    G->ApplyFilter();
    EXPECT_EQ(Shown(3), (std::vector<std::string>{"$150 USD", "$200 USD", "$250 USD", "$300 USD"}));
}

// Each case rebuilds the list on column 2 and checks RowMatchesFilter for row 1, which is Anna. m1
// and m2 choose between a pattern that matches her and "Z*", which matches no name.
TEST_F(FilterFixture, JoinsAsFirstAndSecondItem)
{
    // Row 1: Anna.  "A*" matches it, "Z*" does not.
    struct Case {
        TFilterOperation op1;
        bool m1;
        TFilterOperation op2;  // foSHORT with no second item: only the first
        bool m2;
        // When false, only the first item is added, and op2 and m2 are ignored.
        bool second;
        bool expected;
    };
    using O = TFilterOperation;
    // Worked example: as the first item, foXOR combines the starting true with the match. A
    // matching Anna therefore fails and a missing one passes, while foOR with a miss still yields
    // true.
    const Case cases[] = {
        // As the first item: the running result starts true.
        {O::foSHORT, true, O::foSHORT, false, false, true},
        {O::foSHORT, false, O::foSHORT, false, false, false},
        {O::foNONE, false, O::foSHORT, false, false, false},
        {O::foAND, true, O::foSHORT, false, false, true},
        {O::foAND, false, O::foSHORT, false, false, false},
        {O::foXOR, true, O::foSHORT, false, false, false},
        {O::foXOR, false, O::foSHORT, false, false, true},
        {O::foOR, false, O::foSHORT, false, false, true},
        // As the second item, after a first that matched or not.
        {O::foSHORT, false, O::foOR, true, true, false},  // a failed short item stops
        {O::foNONE, false, O::foOR, true, true, true},
        {O::foNONE, true, O::foAND, false, true, false},
        {O::foNONE, true, O::foXOR, true, true, false},
        {O::foNONE, false, O::foXOR, true, true, true},
        {O::foNONE, false, O::foNONE, true, true, true},
        {O::foNONE, true, O::foSHORT, false, true, false},
    };
    // Clearing first keeps one case's items out of the next.
    for (const Case& c : cases) {
        G->Filter()->Clear();
        AddFilter(2, c.m1 ? "A*" : "Z*")->SetOperation(c.op1);
        if (c.second) AddFilter(2, c.m2 ? "An*" : "Z*")->SetOperation(c.op2);
        // The message prints both operations and both matches, so a failing case can be told
        // apart.
        EXPECT_EQ(G->RowMatchesFilter(1), c.expected)
            << static_cast<int>(c.op1) << c.m1 << " " << static_cast<int>(c.op2) << c.m2;
    }
}

TEST_F(FilterFixture, WholeRowConditionIgnoresCaseAndWildcards)
{
    // Column 0 with fcRow tests the whole row. "250 u" matches only Axel, whose amount is "$250
    // USD", so the match ignores case and needs no wildcard for a part of the text.
    TFilterData* f = AddFilter(0, "250 u");
    f->SetData(TFilterCells::fcRow);
    G->ApplyFilter();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Axel"}));
    // The level is taken off before re-applying, so the second condition starts from all rows.
    G->RemoveLastFilter();
    f->SetCondition("A*");  // no wildcard: no row holds "A*"
    G->ApplyFilter();
    // A row count of 1 means only the header is left.
    EXPECT_EQ(G->RowCount(), 1);
}

TEST_F(FilterFixture, CustomFilterOverridesBothWays)
{
    AddFilter(2, "A*");
    // The hook gets the verdict reached by the conditions and may flip it either way. It touches
    // only Bert and Alice, which leaves Anna, Bert and Axel.
    G->OnCustomFilter = [this](rtl::TObject*, int row, bool& accept) {
        const std::string name = G->Cells(2, row);
        if (name == "Bert") accept = true;    // failed the condition
        if (name == "Alice") accept = false;  // passed it
    };
    G->ApplyFilter();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Anna", "Bert", "Axel"}));
}

TEST_F(FilterFixture, NarrowDownAddsAndRemovesOneLevelPerCharacter)
{
    // A longer text than the previous call adds a level, a shorter one takes one off, and an empty
    // one returns to level 0. Of the names only "carl" holds "ar"; "Dora" holds "ra".
    G->NarrowDown("a", 2);  // contains a, any case
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Anna", "Alice", "carl", "Axel", "Dora"}));
    G->NarrowDown("ar", 2);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"carl"}));
    EXPECT_EQ(G->FilterLevel(), 2);
    G->NarrowDown("a", 2);
    EXPECT_EQ(G->FilterLevel(), 1);
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Anna", "Alice", "carl", "Axel", "Dora"}));
    G->NarrowDown("", 2);
    EXPECT_EQ(G->FilterLevel(), 0);
    EXPECT_EQ(Shown(), Names);
}

TEST_F(FilterFixture, LevelsLeaveRowsHiddenDirectlyAlone)
{
    // Real row 4 is carl. Taking a filter level off must not unhide a row hidden this way.
    G->HideRow(4);  // carl, hidden by hand
    AddFilter(2, "A*");
    G->ApplyFilter();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Anna", "Alice", "Axel"}));
    // With every level removed, all rows return except the one hidden by hand, which is still
    // reported hidden.
    G->RemoveAllFilters();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Anna", "Bert", "Alice", "Axel", "Dora"}));
    EXPECT_TRUE(G->IsHiddenRow(4));
    G->UnHideRow(4);
    EXPECT_EQ(Shown(), Names);
}

TEST_F(FilterFixture, RemovingALevelRestoresTheFixedRowsOfItsApplication)
{
    // With FixedRowAlways the header stays a fixed row even when no data row passes.
    G->SetFixedRowAlways(true);
    AddFilter(2, "Z*");  // nothing passes: only the fixed row stays
    G->ApplyFilter();
    EXPECT_EQ(G->RowCount(), 1);
    EXPECT_EQ(G->FixedRows(), 1);
    G->RemoveLastFilter();
    EXPECT_EQ(G->RowCount(), 7);
    // The qualified call reads TBaseGrid's own FixedRows rather than any override. Removing the
    // level must put it back to the value it had when the level was applied.
    EXPECT_EQ(G->TBaseGrid::FixedRows(), 1);
    EXPECT_EQ(Shown(), Names);
}

TEST_F(FilterFixture, ProgressEndsAtHundred)
{
    std::vector<int> seen;
    // Collects each progress value as the filter runs. The values must never go down, and the last
    // one must be 100.
    G->OnFilterProgress = [&](rtl::TObject*, int16_t p) { seen.push_back(p); };
    AddFilter(2, "A*");
    G->ApplyFilter();
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen.back(), 100);
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
}

TEST_F(FilterFixture, FilterOnAColumnRightOfAHiddenColumn)
{
    // Once column 1 is hidden, filter column 1 means the displayed column, which is real column 2,
    // the names.
    G->HideColumn(1);  // the ids go; "Name" is now displayed column 1
    AddFilter(1, "A*");
    G->ApplyFilter();
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Anna", "Alice", "Axel"}));
}

TEST_F(FilterFixture, DropDownEntryPicksTheConditionBehindItsName)
{
    // Each entry is "friendly name=condition". The list shows the part before '=' and a pick
    // applies the part after it: "Over 3" sets ">3" on the ids, so ids 4 to 6 (carl, Axel, Dora)
    // remain.
    G->OnGetColumnFilter = [](rtl::TObject*, int, rtl::TStringList* list) {
        list->Add("Over 3=>3");
        list->Add("Under 3=<3");
    };
    std::string friendly;
    // Starts at -2 so the check shows the select handler ran and set it.
    int column = -2;
    G->OnFilterSelect = [&](rtl::TObject*, int col, int, const std::string& name, std::string&) {
        column = col;
        friendly = name;
    };
    int done = 0;
    G->OnFilterDone = [&](rtl::TObject*) { ++done; };
    Form.Show();
    ASSERT_TRUE(G->ShowFilterDropDown(1));
    TDropList* list = G->DropList();
    EXPECT_TRUE(list->Dropped());
    EXPECT_EQ(list->Items()->Strings(0), "Over 3");
    // Below the header cell's button, on the screen; the first entry chosen.
    const gui::TRect cell = G->CellRect(1, 0);
    // The popup's top-left corner is the point 16 pixels left of the header cell's right edge and
    // 16 below its top, in screen coordinates.
    EXPECT_EQ(list->Popup()->Left(), G->ClientToScreen({cell.Right - 16, cell.Top + 16}).X);
    EXPECT_EQ(list->Popup()->Top(), G->ClientToScreen({cell.Right - 16, cell.Top + 16}).Y);
    EXPECT_EQ(list->ItemIndex(), 0);
    // Return picks the highlighted first entry. The list closes, the handlers run, FilterColumn
    // goes back to -1 and the filter becomes active.
    gui::sim::KeyPress(gui::VK_RETURN, {}, list);
    EXPECT_FALSE(list->Dropped());
    EXPECT_EQ(friendly, "Over 3");
    EXPECT_EQ(column, 1);
    EXPECT_EQ(G->Filter()->FindOrAddColumn(1)->Condition(), ">3");
    EXPECT_EQ(done, 1);
    EXPECT_EQ(G->FilterColumn(), -1);
    EXPECT_TRUE(G->FilterActive());
    EXPECT_EQ(Shown(), (std::vector<std::string>{"carl", "Axel", "Dora"}));

    // A click on the second entry replaces the condition; Esc picks nothing.
    ASSERT_TRUE(G->ShowFilterDropDown(1));
    // A click just inside entry 1's rectangle picks "Under 3", which keeps ids 1 and 2, Anna and
    // Bert.
    const gui::TRect item = list->ItemRect(1);
    gui::sim::Click(list, item.Left + 5, item.Top + 2);
    EXPECT_FALSE(list->Dropped());
    EXPECT_EQ(G->Filter()->FindOrAddColumn(1)->Condition(), "<3");
    EXPECT_EQ(Shown(), (std::vector<std::string>{"Anna", "Bert"}));
    ASSERT_TRUE(G->ShowFilterDropDown(1));
    gui::sim::KeyPress(gui::VK_ESCAPE, {}, list);
    EXPECT_FALSE(list->Dropped());
    EXPECT_EQ(done, 2);
    // A count of 1 shows that the second pick replaced column 1's condition instead of adding an
    // item.
    EXPECT_EQ(G->Filter()->Count(), 1);
}

// A pick whose handler frees the grid, empties the filter list or raises
// (after emptying it, or over a condition the column had): the pick stops
// where the grid went, and a raise leaves the column's filter as it was.
TEST_F(FilterFixture, APickWhoseHandlerFreesTheGridOrEmptiesTheFilterListEndsWhole)
{
    // Each handler action runs with and without an existing "<5" condition on column 1, eight
    // cases in all.
    enum class Act { FreeGrid, EmptyFilters, EmptyThenRaise, Raise };
    Form.Show();
    for (Act act : {Act::FreeGrid, Act::EmptyFilters, Act::EmptyThenRaise, Act::Raise}) {
        for (bool hadCondition : {false, true}) {
            SCOPED_TRACE(testing::Message() << "act " << static_cast<int>(act) << " had " << hadCondition);
            // A separate grid per case, because the FreeGrid action deletes it inside the handler.
            auto* g = new TExStringGrid(&Form);
            Fill(g);
            g->OnGetColumnFilter = [](rtl::TObject*, int, rtl::TStringList* list) { list->Add("Over 3=>3"); };
            if (hadCondition) g->Filter()->FindOrAddColumn(1)->SetCondition("<5");
            // The watch reports whether g was freed, so the FreeGrid case can check without
            // touching g.
            const rtl::TFreeWatch alive(g);
            g->OnFilterSelect = [&](rtl::TObject*, int, int, const std::string&, std::string& condition) {
                // The handler proposes ">4" before it acts. The checks below show the condition
                // holds only when the pick ends without a raise.
                condition = ">4";
                if (act == Act::FreeGrid) delete g;
                if (act == Act::EmptyFilters || act == Act::EmptyThenRaise) g->Filter()->Clear();
                if (act == Act::EmptyThenRaise || act == Act::Raise) throw std::runtime_error("refused");
            };
            ASSERT_TRUE(g->ShowFilterDropDown(1));
            const bool raises = act == Act::EmptyThenRaise || act == Act::Raise;
            // FilterDropListSelect(0) picks entry 0 directly, and the handler's exception must
            // reach the caller.
            if (raises) EXPECT_THROW(g->FilterDropListSelect(0), std::runtime_error);
            else g->FilterDropListSelect(0);
            if (act == Act::FreeGrid) {
                EXPECT_TRUE(alive.Gone());
                // g is gone, so the rest of the case, including its delete, is skipped.
                continue;
            }
            EXPECT_EQ(g->FilterColumn(), -1);
            if (raises) {
                // A plain raise keeps the earlier "<5" item, while a raise after emptying the list
                // leaves no item.
                EXPECT_EQ(g->Filter()->Count(), hadCondition && act == Act::Raise ? 1 : 0);
                if (g->Filter()->Count()) {
                    EXPECT_EQ(g->Filter()->GetItem(0)->Condition(), "<5");
                }
            } else {
                // Without a raise the list ends with exactly one item holding ">4", even after the
                // handler emptied it.
                ASSERT_EQ(g->Filter()->Count(), 1);
                EXPECT_EQ(g->Filter()->GetItem(0)->Condition(), ">4");
            }
            delete g;
        }
    }
}

TEST_F(FilterFixture, DropDownOffersTheColumnsValuesWithoutAHandler)
{
    // Row 3 now repeats "Anna", so the column holds five distinct names.
    G->SetCells(2, 3, "Anna");
    Form.Show();
    ASSERT_TRUE(G->ShowFilterDropDown(2));
    // Each value once, sorted.
    EXPECT_EQ(G->DropList()->Items()->Count(), 5);
    EXPECT_EQ(G->DropList()->Items()->Strings(0), "Anna");
    G->DropList()->CloseUp();
    // Column 9 lies outside the four columns, so no list drops and false is returned.
    EXPECT_FALSE(G->ShowFilterDropDown(9));
}

TEST_F(FilterFixture, DropDownRowSettingsAndCopying)
{
    // Only rows 0 and 1 are fixed. Row 2 and -1 are refused, so the drop-down row stays 1.
    G->SetFixedRows(2);
    G->SetFilterDropDownRow(1);
    EXPECT_EQ(G->FilterDropDownRow(), 1);
    G->SetFilterDropDownRow(2);  // not a fixed row: ignored
    G->SetFilterDropDownRow(-1);
    EXPECT_EQ(G->FilterDropDownRow(), 1);

    AddFilter(2, "A*")->SetPrefix("$");
    G->FilterDropDown()->SetWidth(220);
    G->SearchFooter()->SetFindNextCaption("Next");
    gui::TForm other{nullptr};
    auto* copy = new TExStringGrid(&other);
    // Assign copies the filter items with their prefix and the drop-down width. The footer caption
    // set on G shows on the copy's search panel forward button.
    copy->Assign(G);
    ASSERT_EQ(copy->Filter()->Count(), 1);
    EXPECT_EQ(copy->Filter()->GetItem(0)->Condition(), "A*");
    EXPECT_EQ(copy->Filter()->GetItem(0)->Prefix(), "$");
    EXPECT_EQ(copy->FilterDropDown()->Width(), 220);
    EXPECT_EQ(copy->SearchPanel()->ForwardButton()->Caption(), "Next");
}

// The platform grid's one-step rearrangement that hiding a level uses.
TEST(PermuteRows, RowsTheirHeightsAndTheCurrentCellMoveTogether)
{
    // A plain platform string grid, without the extended grid's filtering.
    gui::TForm form{nullptr};
    auto* g = new gui::TStringGrid(&form);
    g->SetParent(&form);
    g->SetRowCount(5);
    for (int r = 0; r < 5; ++r) {
        g->SetCells(1, r, "row" + std::to_string(r));
        // Heights 20 to 24 let each row's height tell which first row it was.
        g->SetRowHeights(r, 20 + r);
    }
    // Puts the current cell in column 1, row 3 before the rearrangement.
    g->MoveColRow(1, 3, true, false);
    // Entry i names the old row that ends up at position i. New row 1 takes old row 3, so the
    // current row follows it to 1.
    g->PermuteRows({0, 3, 1, 4, 2});
    const char* expect[] = {"row0", "row3", "row1", "row4", "row2"};
    for (int r = 0; r < 5; ++r) {
        EXPECT_EQ(g->Cells(1, r), expect[r]);
        // The digit at index 3 of "rowN" is the old row number N, and the height 20 + N must have
        // moved with it.
        EXPECT_EQ(g->RowHeights(r), 20 + (expect[r][3] - '0'));
    }
    EXPECT_EQ(g->Row(), 1);
    // A repeated index, or a list longer than the row count, is refused with
    // EInvalidGridOperation.
    EXPECT_THROW(g->PermuteRows({0, 0, 1}), gui::EInvalidGridOperation);
    EXPECT_THROW(g->PermuteRows({0, 1, 2, 3, 4, 5}), gui::EInvalidGridOperation);
    EXPECT_EQ(g->Cells(1, 1), "row3");  // a refused order changes nothing
}

TEST_F(FilterFixture, FilterButtonOpensAndClosesTheList)
{
    G->OnGetColumnFilter = [](rtl::TObject*, int col, rtl::TStringList* list) {
        if (col == 1) list->Add("Over 3=>3");
    };
    // AutoSize fits the popup's height to its single entry.
    G->FilterDropDown()->SetAutoSize(true);
    Form.Show();
    const gui::TRect cell = G->CellRect(1, 0), plain = G->CellRect(2, 0);
    // The button is drawn in column 1's header only.
    auto img = G->GetImage();
    auto marks = [&](const gui::TRect& c) {
        int n = 0;
        for (int y = c.Top + 1; y < c.Top + 16; ++y) {
            const TColor back = img->Canvas()->Pixels(c.Right - 20, y);
            for (int x = c.Right - 16; x < c.Right - 1; ++x)
                if (img->Canvas()->Pixels(x, y) != back) ++n;
        }
        return n;
    };
    EXPECT_GT(marks(cell), 10);
    EXPECT_EQ(marks(plain), 0);

    // A click 8 pixels from the right edge and 5 below the top lands on column 1's button.
    gui::sim::Click(G, cell.Right - 8, cell.Top + 5);
    ASSERT_TRUE(G->DropList()->Dropped());
    EXPECT_EQ(G->FilterColumn(), 1);
    EXPECT_EQ(G->DropList()->Popup()->Height(), G->DropList()->ItemHeight() + 4);  // sized to its entry
    gui::sim::Click(G, cell.Right - 8, cell.Top + 5);  // the same button again closes it
    EXPECT_FALSE(G->DropList()->Dropped());
    EXPECT_EQ(G->FilterColumn(), -1);
    gui::sim::Click(G, plain.Right - 8, plain.Top + 5);  // no entries, no list
    EXPECT_FALSE(G->DropList()->Dropped());
}

TEST_F(FilterFixture, EncodedWideTextIsTestedAsItsText)
{
    // The condition is tested against the cell's text rather than its encoded form. So this cell
    // matches "Zo*" and is the only data row left.
    G->SetCells(2, 2, gridbase::EncodePrefixedWideText("Zo\xC3\xAB"));
    AddFilter(2, "Zo*");
    G->ApplyFilter();
    ASSERT_EQ(G->RowCount(), 2);
    EXPECT_EQ(gridbase::DecodePrefixedWideText(G->Cells(2, 1)), "Zo\xC3\xAB");
}
