// Counts, fixed areas, default sizes, headers and the formatting of cells
// and rows: FixedRowAlways, the footer row that stays last, hidden columns
// in AllColCount, row colours and font colours taken away, header lists
// with escaped line breaks, the vertical alignment flag and the veto on
// sizing a column.
#include <gtest/gtest.h>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"

namespace ex_grid_dims_test {

using namespace grid;

namespace {

// A grid with hidden columns set up directly (the hiding operations come
// with their own issue).
struct DimGrid : TExStringGrid {
    using TExStringGrid::TExStringGrid;
    void HideColumnsForTest(int count)
    {
        FNumHidden = count;
        for (int i = 0; i < count; ++i) FHiddenCols.Hide(ColCount() + i, 0);
    }
};

struct DimFixture : testing::Test {
    gui::TForm Form{nullptr};
    DimGrid* G = new DimGrid(&Form);
    DimFixture()
    {
        Form.SetBounds(0, 0, 600, 400);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 300);
    }
};

} // namespace

TEST_F(DimFixture, FixedRowAlwaysKeepsTheHeaderRow)
{
    G->SetFixedRowAlways(true);
    G->SetRowCount(1);
    EXPECT_EQ(G->TBaseGrid::FixedRows(), 0);
    EXPECT_EQ(G->FixedRows(), 1);
    G->SetRowCount(5);
    EXPECT_EQ(G->FixedRows(), 1);
    EXPECT_EQ(G->TBaseGrid::FixedRows(), 1);
    // A request at or above the row count leaves one normal row but is remembered.
    G->SetFixedRows(5);
    EXPECT_EQ(G->TBaseGrid::FixedRows(), 4);
    G->SetRowCount(8);
    EXPECT_EQ(G->TBaseGrid::FixedRows(), 5);
}

TEST_F(DimFixture, FooterRowStaysLastWhenRowsAreAdded)
{
    G->FloatingFooter()->SetVisible(true);
    G->SetRowCount(10);
    G->SetCells(1, 9, "Sum");
    G->SetCells(2, 9, "42");
    G->SetRowCount(12);
    EXPECT_EQ(G->Cells(1, 11), "Sum");
    EXPECT_EQ(G->Cells(2, 11), "42");
    EXPECT_EQ(G->Cells(1, 9), "");
    EXPECT_EQ(G->Cells(2, 9), "");
}

TEST_F(DimFixture, HiddenColumnsCountInAllColCount)
{
    G->SetColCount(3);
    G->HideColumnsForTest(2);
    EXPECT_EQ(G->ColCount(), 3);
    EXPECT_EQ(G->AllColCount(), 5);
    EXPECT_EQ(G->MaxColCountEver(), 5);
}

TEST_F(DimFixture, RowColorNoneFreesRecordsRowFontColorNoneKeepsColouredCells)
{
    G->SetColCount(5);
    G->SetRowColor(2, 0x00FF00);
    G->SetCellFontColor(3, 2, 0x0000FF);
    G->GetCellProperties(4, 2)->SetReadOnly(true);
    G->SetRowColor(2, gui::clNone);
    for (int c = 1; c < 5; ++c) EXPECT_FALSE(G->HasCellProperties(c, 2)) << c;

    G->SetCellColor(2, 3, 0x00FF00);
    G->SetRowFontColor(3, 0x0000FF);
    G->GetCellProperties(3, 3)->SetBrushColor(gui::clNone);
    G->SetRowFontColor(3, gui::clNone);
    ASSERT_TRUE(G->HasCellProperties(2, 3));  // has a background colour
    EXPECT_EQ(G->FindCellProperties(2, 3)->FontColor(), 0x0000FFu);
    EXPECT_FALSE(G->HasCellProperties(3, 3));
    // A record made by the font colour starts with the grid's colour as its
    // background, so it counts as coloured and stays.
    EXPECT_TRUE(G->HasCellProperties(4, 3));
    EXPECT_FALSE(G->HasCellProperties(0, 3));  // fixed column untouched
}

TEST_F(DimFixture, FormattingACellWithoutRecordStartsFromTheDefaults)
{
    G->SetColor(0xF0F0F0);
    G->SetCellFontColor(2, 3, 0x0000FF);
    TCellProperties* p = G->FindCellProperties(2, 3);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->FontColor(), 0x0000FFu);
    EXPECT_EQ(p->BrushColor(), 0xF0F0F0u);
    EXPECT_EQ(G->GetCellBrushColor(2, 3), 0xF0F0F0u);
    // A fixed cell's record never freezes the fixed background.
    G->SetCellFontColor(0, 3, 0x0000FF);
    EXPECT_EQ(G->GetCellBrushColor(0, 3), gui::clNone);
    EXPECT_EQ(G->GetCellBrushColor(4, 4), gui::clNone);
    EXPECT_FALSE(G->HasCellProperties(4, 4));  // reading creates nothing

    G->SetCellAlignment(2, 3, TAlignment::taRightJustify);
    G->SetCellFontStyle(2, 3, {gui::TFontStyle::fsBold});
    EXPECT_EQ(p->Alignment(), TAlignment::taRightJustify);
    EXPECT_TRUE(p->FontStyle().Contains(gui::TFontStyle::fsBold));
}

TEST_F(DimFixture, HeaderLists)
{
    G->SetColCount(5);
    G->SetCells(3, 0, "old");
    rtl::TStringList heads{"Name", "Lat\\nitude", "Long"};
    G->SetColumnHeaders(&heads);
    EXPECT_EQ(G->Cells(0, 0), "Name");
    EXPECT_EQ(G->Cells(1, 0), "Lat\ritude");  // shown on two lines
    EXPECT_EQ(G->Cells(2, 0), "Long");
    EXPECT_EQ(G->Cells(3, 0), "");            // cleared first
    EXPECT_EQ(G->Cells(4, 0), "");
    G->ColumnHeaders()->SetStrings(2, "Lon");  // the list's change shows at once
    EXPECT_EQ(G->Cells(2, 0), "Lon");

    G->SetRowCount(5);
    rtl::TStringList rows{"", "a", "b", "c", "d"};
    G->SetRowHeaders(&rows);
    rtl::TStringList shorter{"", "x"};
    G->SetRowHeaders(&shorter);  // at run time the other texts stay
    EXPECT_EQ(G->Cells(0, 1), "x");
    EXPECT_EQ(G->Cells(0, 2), "b");
}

TEST_F(DimFixture, VerticalAlignmentFlagsAndDefaultSizes)
{
    struct Case {
        TVAlignment va;
        uint32_t flag;
    } cases[] = {{TVAlignment::vtaTop, 0}, {TVAlignment::vtaCenter, 4}, {TVAlignment::vtaBottom, 8}};
    for (const Case& c : cases) {
        G->SetVAlignment(c.va);
        EXPECT_EQ(G->VAlign(), c.flag);
    }

    G->SetDefaultColWidth(64);
    G->SetColWidths(0, 90);
    G->SetFixedColWidth(64);  // equal to the default: nothing changes
    EXPECT_EQ(G->ColWidths(0), 90);
    G->SetFixedColWidth(70);
    EXPECT_EQ(G->ColWidths(0), 70);

    G->SetRowHeights(4, 40);
    G->SetFixedRowHeight(30);
    EXPECT_EQ(G->RowHeights(0), 30);
    EXPECT_EQ(G->RowHeights(4), 40);
    G->SetFixedRowHeight(G->DefaultRowHeight());  // every row back to the default
    EXPECT_EQ(G->RowHeights(0), 22);
    EXPECT_EQ(G->RowHeights(4), 22);
}

TEST_F(DimFixture, CurrentCellAndSortCrossReferences)
{
    G->SetColCount(5);
    G->SetCol(2);
    G->SetRow(3);
    G->SetCurrentCell("here");
    EXPECT_EQ(G->Cells(2, 3), "here");
    EXPECT_EQ(G->CurrentCell(), "here");
    G->MergeCells(1, 3, 2, 1);
    G->SetCells(1, 3, "base");
    EXPECT_EQ(G->CurrentCell(), "base");

    EXPECT_EQ(G->UnSortedRowIndex(4), 4);
    G->SortRowXRef() = {3, 1, 2};
    EXPECT_EQ(G->UnSortedRowIndex(1), 1);
    EXPECT_EQ(G->UnSortedRowIndex(7), 3);  // not listed: the list's count
    EXPECT_EQ(G->SortedRowIndex(0), 3);
    EXPECT_EQ(G->SortedRowIndex(5), 5);
    // The first entry of a row listed twice; the list written again is read anew.
    G->SortRowXRef() = {2, 0, 2, 1};
    EXPECT_EQ(G->UnSortedRowIndex(2), 0);
    EXPECT_EQ(G->UnSortedRowIndex(1), 3);
    EXPECT_EQ(G->UnSortedRowIndex(3), 4);
    // After a sort every row is found where the list holds it.
    for (int r = 1; r < G->RowCount(); ++r) G->SetCells(0, r, std::to_string((r * 7) % 5));
    G->SortRowXRef().clear();
    G->Sort(0, TSortDirection::sdAscending);
    const std::vector<int> list = G->SortRowXRef();
    ASSERT_EQ(static_cast<int>(list.size()), G->RowCount());
    for (int r = 0; r < G->RowCount(); ++r) EXPECT_EQ(list[static_cast<std::size_t>(G->UnSortedRowIndex(r))], r) << r;
}

TEST_F(DimFixture, OnColumnSizeRefusingAColumnPreventsSizingIt)
{
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goColSizing});
    G->SetDefaultColWidth(60);
    G->OnColumnSize = [](rtl::TObject*, int col, bool& allow) { allow = col != 2; };
    Form.Show();
    const gui::TRect c2 = G->gui::TCustomGrid::CellRect(2, 0);
    const gui::TRect c3 = G->gui::TCustomGrid::CellRect(3, 0);
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, c2.Right, c2.Top + 5);
    EXPECT_NE(G->GridState(), gui::TGridState::gsColSizing);
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, c2.Right, c2.Top + 5);
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, c3.Right, c3.Top + 5);
    EXPECT_EQ(G->GridState(), gui::TGridState::gsColSizing);
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, c3.Right, c3.Top + 5);
}

TEST_F(DimFixture, TagsOverARange)
{
    G->SetCells(1, 1, "Berlin");
    G->SetCells(2, 1, "Bern");
    G->InsertTagInRange("Ber", "B", false, 1, 1, 2, 1);
    EXPECT_EQ(G->Cells(1, 1), "<B>Ber</B>lin");
    G->RemoveTagInRange("B", 1, 1, 2, 1);
    EXPECT_EQ(G->Cells(2, 1), "Bern");
    std::string plain;
    G->SetCells(3, 1, "<b>x</b>y");
    G->GetStrippedCellText(3, 1, plain);
    EXPECT_EQ(plain, "xy");
}

// Rows and columns that a smaller count cut come back empty when the count
// grows again: no old text, colour, merge, check box or modified mark (they
// came back with all of them).
TEST_F(DimFixture, RowsAndColumnsCutByACountComeBackEmpty)
{
    G->SetColCount(5);
    G->SetRowCount(6);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c) G->SetCells(c, r, std::to_string(c) + "," + std::to_string(r));
    G->SetCellColor(1, 4, gui::clRed);
    G->MergeCells(1, 4, 2, 2);
    G->AddCheckBox(3, 5, true, false);
    G->SetRowModified(4, true);
    G->SetCellColor(4, 1, gui::clRed);
    G->SetRowCount(3);
    G->SetColCount(3);
    G->SetRowCount(6);
    G->SetColCount(5);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 5; ++c) {
            const bool cut = r >= 3 || c >= 3;
            EXPECT_EQ(G->Cells(c, r), cut ? "" : std::to_string(c) + "," + std::to_string(r)) << c << "," << r;
            if (cut) { EXPECT_FALSE(G->HasCellProperties(c, r)) << c << "," << r; }
        }
    EXPECT_FALSE(G->IsMergedCell(1, 4));
    bool state = false;
    EXPECT_FALSE(G->GetCheckBoxState(3, 5, state));
    EXPECT_FALSE(G->GetRowModified(4));
    EXPECT_EQ(G->ModifiedRowCount(), 0);
}

// A narrower count keeps the real columns up to the last shown one kept,
// the hidden ones among them still hidden; a hidden column behind it is cut
// with the others.  Showing everything afterwards gives the kept columns'
// texts in their places, and growing again gives empty columns.
// The data columns grow or shrink before the fixed right columns, which
// stay last with their texts and widths; hidden data columns among or
// right behind the cut ones go with them, as SetColCount takes them.
TEST_F(DimFixture, RightColumnsStayLastAsTheDataColumnsChange)
{
    struct TCase {
        int Hidden;         // a hidden real column of C0..C5, or -1
        int Count;          // the shown count set
        const char* Shown;  // the texts of the shown columns
        int StillHidden;
    };
    const TCase cases[] = {
        {-1, 8, "C0|C1|C2|C3|||C4|C5", 0},
        {2, 7, "C0|C1|C3|||C4|C5", 1},
        {-1, 4, "C0|C1|C4|C5", 0},
        {2, 3, "C0|C4|C5", 0},
        {1, 4, "C0|C2|C4|C5", 1},
        {2, 4, "C0|C1|C4|C5", 0},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "hidden " << k.Hidden << ", count " << k.Count);
        auto* g = new TExStringGrid(&Form);
        g->SetParent(&Form);
        g->SetFixedCols(0);
        g->SetColCount(6);
        g->SetRowCount(2);
        for (int c = 0; c < 6; ++c) g->SetCells(c, 1, "C" + std::to_string(c));
        g->SetFixedRightCols(2);
        g->SetColWidths(4, 90);
        g->SetColWidths(5, 91);
        if (k.Hidden >= 0) g->HideColumn(k.Hidden);
        g->SetColCountKeepingRightCols(k.Count);
        std::string shown;
        for (int d = 0; d < g->ColCount(); ++d) shown += (d ? "|" : "") + g->Cells(g->DisplayToRealCol(d), 1);
        EXPECT_EQ(shown, k.Shown);
        EXPECT_EQ(g->NumHiddenColumns(), k.StillHidden);
        EXPECT_EQ(g->ColWidths(g->ColCount() - 2), 90);
        EXPECT_EQ(g->ColWidths(g->ColCount() - 1), 91);
        delete g;
    }
}

TEST_F(DimFixture, NarrowingWithHiddenColumnsKeepsOneConsistentGrid)
{
    struct TCase {
        std::vector<int> Hidden;  // real columns, of 8
        int Count;                // the shown count set
        std::vector<int> Kept;    // real columns left, in order
        std::vector<int> StillHidden;
    };
    const TCase cases[] = {
        {{5}, 4, {0, 1, 2, 3}, {}},
        {{5}, 5, {0, 1, 2, 3, 4}, {}},
        {{2}, 4, {0, 1, 2, 3, 4}, {2}},
        {{2, 6}, 4, {0, 1, 2, 3, 4}, {2}},
        {{1, 2}, 1, {0}, {}},
        {{1, 3}, 2, {0, 1, 2}, {1}},
    };
    for (const TCase& k : cases) {
        SCOPED_TRACE(testing::Message() << "hidden " << k.Hidden.size() << " first " << k.Hidden[0] << ", count " << k.Count);
        auto* g = new TExStringGrid(&Form);
        g->SetParent(&Form);
        g->SetFixedCols(0);
        g->SetColCount(8);
        g->SetRowCount(2);
        for (int c = 0; c < 8; ++c) g->SetCells(c, 1, "c" + std::to_string(c));
        for (auto it = k.Hidden.rbegin(); it != k.Hidden.rend(); ++it) g->HideColumn(*it);
        g->SetColCount(k.Count);
        EXPECT_EQ(g->ColCount(), k.Count);
        EXPECT_EQ(g->NumHiddenColumns(), static_cast<int>(k.StillHidden.size()));
        for (int c : k.StillHidden) EXPECT_TRUE(g->IsHiddenColumn(c)) << c;
        ASSERT_NO_THROW(g->UnHideColumnsAll());
        EXPECT_EQ(g->NumHiddenColumns(), 0);
        const int kept = static_cast<int>(k.Kept.size());
        EXPECT_EQ(g->ColCount(), kept);
        for (int c = 0; c < kept; ++c) EXPECT_EQ(g->Cells(c, 1), "c" + std::to_string(k.Kept[c])) << c;
        g->SetColCount(8);
        for (int c = std::max(kept, g->FixedCols()); c < 8; ++c) EXPECT_EQ(g->Cells(c, 1), "") << c;
        delete g;
    }
}

} // namespace ex_grid_dims_test
