// Automatic column sizing in each of its modes, with and without the
// indicator and column lines, hidden columns, and a grid collapsed to
// nothing and opened again.
#include <gtest/gtest.h>

#include <vector>

#include "GridOnForm.h"

namespace ux_dbgrid_column_widths_test {

using namespace dbgrids;
using namespace gui;
using namespace dbgrids_test;
using O = TDBGridOption;

namespace {

class TWidthGrid : public TUxDBGrid {
public:
    using TUxDBGrid::TUxDBGrid;
    using TUxDBGrid::DefaultColumnWidth;
};

struct WidthsFixture : GridOnForm<TWidthGrid> {
    void SetUp() override
    {
        Data->AddFieldDef("CatNo", db::TFieldType::ftInteger);
        Data->AddFieldDef("Saros", db::TFieldType::ftInteger);
        Data->AddFieldDef("Name", db::TFieldType::ftString, 20);
        Data->AppendRecord({int64_t(1), int64_t(120), std::string("one")});
        LinkGrid(400, 200);
        Grid->SetBorderStyle(TBorderStyle::bsNone);
        Grid->SetScrollBars(TScrollStyle::ssNone);
    }
    std::vector<int> Widths()
    {
        std::vector<int> w;
        for (int i = 0; i < Grid->Columns()->Count(); ++i) w.push_back(Grid->Columns()->Items(i)->Width());
        return w;
    }
    void SetWidths(const std::vector<int>& w)
    {
        for (int i = 0; i < 3; ++i) Grid->Columns()->Items(i)->SetWidth(w[static_cast<size_t>(i)]);
    }
};

} // namespace

TEST_F(WidthsFixture, EachModeGivesTheRestToItsColumns)
{
    struct Case {
        const char* what;
        int index;
        bool indicatorAndLines;
        int clientWidth;
        std::vector<int> before, after;
        int hidden = -1;
    } cases[] = {
        {"all share", -1, false, 400, {50, 50, 100}, {100, 100, 200}},
        {"all share, halves to even", -1, false, 396, {1, 3, 4}, {50, 148, 198}},
        // 400 - (1 + 11) for the indicator, 1 for each column's line.
        {"all share beside the indicator", -1, true, 400, {50, 50, 100}, {96, 96, 193}},
        {"already filling", -1, false, 400, {100, 100, 200}, {100, 100, 200}},
        {"a hidden column keeps its width", -1, false, 400, {50, 77, 100}, {133, 77, 267}, 1},
        {"the last takes the rest", -2, true, 400, {50, 50, 100}, {50, 50, 285}},
        {"the others too wide", -2, false, 400, {300, 200, 100}, {300, 200, 100}},
        {"column 1 takes the rest", 1, false, 400, {50, 50, 100}, {50, 250, 100}},
        {"no such column", 5, false, 400, {50, 50, 100}, {50, 50, 100}},
    };
    for (const Case& c : cases) {
        Grid->SetAutoSizeColumns(false);
        TDBGridOptions o = Grid->Options() - TDBGridOptions{O::dgIndicator, O::dgColLines};
        if (c.indicatorAndLines) o += TDBGridOptions{O::dgIndicator, O::dgColLines};
        Grid->SetOptions(o);
        Grid->SetBounds(0, 0, c.clientWidth, 200);
        ASSERT_EQ(Grid->ClientWidth(), c.clientWidth) << c.what;
        if (c.indicatorAndLines) { ASSERT_EQ(Grid->GridLineWidth(), 1) << c.what; }
        for (int i = 0; i < 3; ++i) Grid->Columns()->Items(i)->SetVisible(i != c.hidden);
        SetWidths(c.before);
        Grid->SetAutoSizeColumnIndex(c.index);
        Grid->SetAutoSizeColumns(true);
        EXPECT_EQ(Widths(), c.after) << c.what;
    }
}

// A grid collapsed to a few pixels keeps its widths, so that opening it
// again gives the columns their old proportions.
TEST_F(WidthsFixture, ACollapsedGridKeepsTheProportions)
{
    SetWidths({50, 50, 100});
    Grid->SetOptions(Grid->Options() - TDBGridOptions{O::dgIndicator, O::dgColLines});
    Grid->SetAutoSizeColumns(true);
    ASSERT_EQ(Widths(), (std::vector<int>{100, 100, 200}));
    Grid->SetBounds(0, 0, 2, 200);
    EXPECT_EQ(Widths(), (std::vector<int>{100, 100, 200}));
    Grid->SetBounds(0, 0, 800, 200);
    EXPECT_EQ(Widths(), (std::vector<int>{200, 200, 400}));
}

// Widths from an array: a title wider than its value widens the column
// (measured in the title font), 0 takes the default width, fixed limits
// bound the rest, and the array's last value repeats.
TEST_F(WidthsFixture, InitialWidthsFollowTitlesAndLimits)
{
    for (const char* name : {"CatNo", "Saros", "Name"}) Grid->Columns()->Add()->SetFieldName(name);
    Grid->Columns()->Items(0)->Title()->SetCaption("№");
    Grid->Columns()->Items(1)->Title()->SetCaption("Сарос-цикл затмения");
    Grid->Columns()->Items(2)->Title()->SetCaption("Я");
    Grid->Columns()->Items(1)->Title()->Font()->SetSize(14);
    TBitmap scratch(1, 1);
    scratch.Canvas()->SetFont(Grid->Columns()->Items(1)->Title()->Font());
    const int titleWidth = scratch.Canvas()->TextWidth("Сарос-цикл затмения") + 4;
    ASSERT_GT(titleWidth, 60);
    const int defaultName = Grid->DefaultColumnWidth(F("Name"));

    Grid->InitializeColumnsWidth(0, 0, {30, 40, 0}, true);
    EXPECT_EQ(Widths(), (std::vector<int>{30, titleWidth, defaultName}));
    Grid->InitializeColumnsWidth(0, 0, {30, 40, 0}, false);
    EXPECT_EQ(Widths(), (std::vector<int>{30, 40, defaultName}));
    Grid->InitializeColumnsWidth(35, 60, {30, 40}, true);  // 40 repeats
    EXPECT_EQ(Widths(), (std::vector<int>{35, 60, 40}));
    EXPECT_EQ(Grid->MinColumnWidth(), 35);
    EXPECT_EQ(Grid->MaxColumnWidth(), 60);
}

} // namespace ux_dbgrid_column_widths_test
