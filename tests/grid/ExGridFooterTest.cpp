// The floating footer (calculation types, hidden rows, templates, the
// fixed-footer bookkeeping, painting), the search footer driven by
// synthetic keys, the benchmarks (printed, never failing) and the
// screenshots of a grid with a filter drop-down and both footers.
#include <functional>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <filesystem>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/PngImage.h"
#include "platform/gui/PopupWindow.h"
#include "tests/common/TestPaths.h"

using namespace grid;
using gridbase::TColumnCalcType;

namespace {

struct FooterFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    int Foot() const { return G->RowCount() - 1; }
    FooterFixture()
    {
        Form.SetBounds(0, 0, 600, 400);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 330);
        G->SetColCount(4);
        G->SetRowCount(12);  // a header, 10 data rows, the footer row
        G->FloatingFooter()->SetVisible(true);
        for (int r = 1; r <= 10; ++r) {
            G->SetCells(1, r, std::to_string(r));
            G->SetCells(2, r, "Item " + std::to_string(r));
        }
    }
    void Calc(TColumnCalcType t, int col = 1)
    {
        G->GetCellProperties(col, Foot())->SetCalcType(t);
        G->CalcFooter(-1);
    }
};

} // namespace

// Each case writes "kept" into the footer cell first, so acNONE and acSPREAD, which the
// expectations show leave the cell alone, can be told apart from acCUSTOM, which with no handler
// set empties it. The numbers come from column 1 holding 1 to 10: the sum is 55, the average 55 /
// 10 = 5.5, the count 10, the minimum 1 and the maximum 10. Each numeric result except the count
// carries two decimals.
TEST_F(FooterFixture, CalculationTypes)
{
    struct Case {
        TColumnCalcType type;
        const char* expected;
    };
    const Case cases[] = {{TColumnCalcType::acSUM, "55.00"},  {TColumnCalcType::acAVG, "5.50"},
                          {TColumnCalcType::acCOUNT, "10"},   {TColumnCalcType::acMIN, "1.00"},
                          {TColumnCalcType::acMAX, "10.00"},  {TColumnCalcType::acCUSTOM, ""},
                          {TColumnCalcType::acNONE, "kept"},  {TColumnCalcType::acSPREAD, "kept"}};
    // The type is streamed as an int so that a failing case names its calculation in the message.
    for (const Case& c : cases) {
        G->SetCells(1, Foot(), "kept");
        Calc(c.type);
        EXPECT_EQ(G->Cells(1, Foot()), c.expected) << static_cast<int>(c.type);
    }
    // A footer cell without a record is left alone.
    G->SetCells(3, Foot(), "own");
    // Column 3 of the footer row never received a calculation type, so recalculating must not
    // overwrite the text placed there.
    G->CalcFooter(-1);
    EXPECT_EQ(G->Cells(3, Foot()), "own");
    // The grid's event first, then the footer's.
    int row = -1;
    // With only the footer's own handler set, an acCUSTOM cell takes its value from that handler.
    G->FloatingFooter()->OnCalcFooter = [](rtl::TObject*, int, int, std::string& v) { v = "footer's"; };
    Calc(TColumnCalcType::acCUSTOM);
    EXPECT_EQ(G->Cells(1, Foot()), "footer's");
    // Once the grid's handler is also set, its value wins over the footer's. It is handed the
    // column and the footer row, which is 11 in a grid of 12 rows.
    G->OnFooterCalc = [&](rtl::TObject*, int c, int r, std::string& v) {
        row = r;
        v = "grid's " + std::to_string(c);
    };
    Calc(TColumnCalcType::acCUSTOM);
    EXPECT_EQ(G->Cells(1, Foot()), "grid's 1");
    EXPECT_EQ(row, 11);
}

// Column 2 counts cells and column 1 sums them. Rows 2 to 4 are hidden before the recalculation,
// which removes 2 + 3 + 4 = 9 from the sum and 3 from the count once hidden rows are excluded.
TEST_F(FooterFixture, HiddenRowsCountWithCalculateHiddenRows)
{
    G->GetCellProperties(2, Foot())->SetCalcType(TColumnCalcType::acCOUNT);
    G->HideRows(2, 4);
    // While CalculateHiddenRows is still on, the hidden rows count too: the count stays 10 and the
    // sum 55.
    Calc(TColumnCalcType::acSUM);
    EXPECT_EQ(G->Cells(2, Foot()), "10");
    EXPECT_EQ(G->Cells(1, Foot()), "55.00");  // read by real row
    // With hidden rows left out, the count drops to 10 - 3 = 7 and the sum to 55 - 9 = 46.
    G->FloatingFooter()->SetCalculateHiddenRows(false);
    G->CalcFooter(-1);
    EXPECT_EQ(G->Cells(2, Foot()), "7");
    EXPECT_EQ(G->Cells(1, Foot()), "46.00");
    // Nothing changes without calculation or in a preview style.
    G->SetCells(1, 5, "100");
    G->FloatingFooter()->SetEnableCalculation(false);
    G->CalcFooter(-1);
    EXPECT_EQ(G->Cells(1, Foot()), "46.00");
    G->FloatingFooter()->SetEnableCalculation(true);
    G->FloatingFooter()->SetFooterStyle(TFooterStyle::fsColumnPreview);
    G->CalcFooter(-1);
    EXPECT_EQ(G->Cells(1, Foot()), "46.00");
}

TEST_F(FooterFixture, FilterChangesRecalculateTheFooter)
{
    // The sum is set before the filter is added, so the footer must follow the filter's row
    // changes without another explicit call.
    Calc(TColumnCalcType::acSUM);
    G->FloatingFooter()->SetCalculateHiddenRows(false);
    TFilterData* f = G->Filter()->Add();
    f->SetColumn(1);
    f->SetCondition(">5");
    G->SetFilterActive(true);
    // The condition ">5" keeps rows 6 to 10, giving 6 + 7 + 8 + 9 + 10 = 40. Seven rows remain:
    // the header, five data rows and the footer.
    EXPECT_EQ(G->RowCount(), 7);  // header, 6..10, footer
    EXPECT_EQ(G->Cells(1, Foot()), "40.00");
    G->SetFilterActive(false);
    // Switching the filter off brings back all ten rows and the sum of 55. The row just above the
    // footer holds the tenth item again, which shows the footer was put back last.
    EXPECT_EQ(G->Cells(1, Foot()), "55.00");
    EXPECT_EQ(G->Cells(2, Foot() - 1), "Item 10");
}

// Every call that changes which rows are shown, or how many there are,
// leaves the footer counting the rows it then has.
TEST_F(FooterFixture, FootersFollowEveryRowCall)
{
    struct Case {
        const char* name;
        std::function<void(TExStringGrid&)> call;
        const char* sum;
    };
    // The expected sums follow from rows 1 to 10 holding their own number. Hiding row 5 gives 55 -
    // 5 = 50, and hiding rows 2 to 4 gives 46. An unhide after an explicit recalculation must
    // restore 55. The filter ">5" gives 40. NarrowDown on "1" keeps rows 1 and 10, for 11. The two
    // rows inserted at the end are empty except the one set to 7, so 55 + 7 = 62.
    const Case cases[] = {
        {"HideRow", [](TExStringGrid& g) { g.HideRow(5); }, "50.00"},
        {"HideRows", [](TExStringGrid& g) { g.HideRows(2, 4); }, "46.00"},
        {"UnHideRow",
         [](TExStringGrid& g) {
             // The recalculation while row 5 is hidden makes the footer read 50 first. UnHideRow
             // alone must then bring it back to 55.
             g.HideRow(5);
             g.CalcFooter(-1);
             g.UnHideRow(5);
         },
         "55.00"},
        {"UnHideRowsAll",
         [](TExStringGrid& g) {
             g.HideRows(2, 3);
             g.HideRow(7);
             g.CalcFooter(-1);
             g.UnHideRowsAll();
         },
         "55.00"},
        {"NarrowDown", [](TExStringGrid& g) { g.NarrowDown("1", 1); }, "11.00"},  // 1 and 10
        {"ApplyFilter",
         [](TExStringGrid& g) {
             g.Filter()->Add()->SetColumn(1);
             g.Filter()->GetItem(0)->SetCondition(">5");
             g.ApplyFilter();
         },
         "40.00"},
        {"InsertRows at the end",
         [](TExStringGrid& g) {
             // The insertion position equals the current row count, yet the footer stays last.
             // RowCount() - 2 is therefore one of the two new data rows, just above the footer.
             g.InsertRows(g.RowCount(), 2);
             g.SetCells(1, g.RowCount() - 2, "7");
             g.CalcFooter(-1);
         },
         "62.00"},
    };
    // Each case starts from the fixture's state again: 12 rows, column 1 refilled, hidden rows
    // excluded, and a SUM on the footer. The assertion checks that starting point before the call
    // under test runs.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G->SetRowCount(12);
        for (int r = 1; r <= 10; ++r) G->SetCells(1, r, std::to_string(r));
        G->FloatingFooter()->SetCalculateHiddenRows(false);
        Calc(TColumnCalcType::acSUM);
        ASSERT_EQ(G->Cells(1, Foot()), "55.00");
        c.call(*G);
        EXPECT_EQ(G->Cells(1, Foot()), c.sum);
        // The footer cell keeps its calculation.
        ASSERT_NE(G->GetCellProperties(1, Foot()), nullptr);
        EXPECT_EQ(G->GetCellProperties(1, Foot())->CalcType(), TColumnCalcType::acSUM);
        // The filters are cleared and every row is unhidden so that the next case starts with all
        // ten rows.
        G->RemoveAllFilters();
        G->UnHideRowsAll();
        G->Filter()->Clear();
    }
}

// The footer row stays the last row, under the floating footer and as a
// fixed footer: a swap or move naming it does nothing, and a removal or
// hide reaching it (a selection rectangle down to it, a count past the
// data) takes the data rows only.
TEST_F(FooterFixture, CallsNamingTheFooterRowLeaveItLast)
{
    struct Case {
        const char* name;
        std::function<void(TExStringGrid&, int)> call;  // (grid, footer row)
        int rows;                                        // data rows left
        const char* sum;                                 // under the floating footer
        bool floatingOnly = false;
    };
    // The expected sums use the same numbers, 1 to 10 in column 1. Cutting the data at row 9
    // leaves rows 1 to 8, so 1 + … + 8 = 36. SetRowCount(14) adds empty rows and keeps 55.
    // SetRowCount(9) leaves 7 data rows, so 1 + … + 7 = 28. In every case the expected row count
    // is the data rows plus the header and the footer.
    const Case cases[] = {
        {"SwapRows(row, footer)", [](TExStringGrid& g, int f) { g.SwapRows(2, f); }, 10, "55.00"},
        {"SwapRows(footer, row)", [](TExStringGrid& g, int f) { g.SwapRows(f, 3); }, 10, "55.00"},
        {"MoveRow(footer, row)", [](TExStringGrid& g, int f) { g.MoveRow(f, 1); }, 10, "55.00"},
        {"MoveRow(row, footer)", [](TExStringGrid& g, int f) { g.MoveRow(1, f); }, 10, "55.00"},
        {"RemoveSelectedRows down to the footer",
         [](TExStringGrid& g, int f) {
             // The selection rectangle runs from row 9 down to the footer row. Only rows 9 and 10
             // go, leaving 8 data rows.
             g.SetSelection({1, 9, 2, f});
             g.RemoveSelectedRows();
         },
         8, "36.00"},
        {"RemoveRows past the data", [](TExStringGrid& g, int) { g.RemoveRows(9, 5); }, 8, "36.00"},
        {"HideRows past the data", [](TExStringGrid& g, int f) { g.HideRows(9, f + 20); }, 8, "36.00"},
        // A new count keeps the floating footer's row, with its
        // calculation, last (fixed footer rows alone go with the count).
        {"SetRowCount larger", [](TExStringGrid& g, int) { g.SetRowCount(14); }, 12, "55.00", true},
        {"SetRowCount smaller", [](TExStringGrid& g, int) { g.SetRowCount(9); }, 7, "28.00", true},
    };
    // Every case runs twice, once with the floating footer and once with a fixed footer, except
    // the row-count cases, which the floating footer alone keeps last.
    for (bool floating : {true, false}) {
        for (const Case& c : cases) {
            if (c.floatingOnly && !floating) continue;
            SCOPED_TRACE(std::string(c.name) + (floating ? " (floating footer)" : " (fixed footer)"));
            G->UnHideRowsAll();
            G->SetRowCount(12);
            for (int r = 1; r <= 10; ++r) G->SetCells(1, r, std::to_string(r));
            // The "Total" marker in column 2 identifies the footer row wherever it might end up.
            // The loop below asserts that no data row carries it.
            G->SetCells(2, Foot(), "Total");
            G->FloatingFooter()->SetCalculateHiddenRows(false);
            G->FloatingFooter()->SetVisible(true);
            Calc(TColumnCalcType::acSUM);
            // In the fixed-footer pass the footer is hidden only after the sum has been
            // calculated. The footer cell therefore keeps its 55.00 whatever the call then does.
            if (!floating) {
                G->FloatingFooter()->SetVisible(false);
                G->SetFixedFooters(1);
            }
            c.call(*G, Foot());
            EXPECT_EQ(G->RowCount(), c.rows + 2);
            EXPECT_EQ(G->Cells(2, Foot()), "Total");
            // Only the floating footer recalculates after the call. A fixed footer's cell must
            // still read the 55.00 written before.
            EXPECT_EQ(G->Cells(1, Foot()), floating ? c.sum : "55.00");
            for (int r = 1; r < Foot(); ++r) EXPECT_NE(G->Cells(2, r), "Total") << "row " << r;
            const TCellProperties* calc = G->FindCellProperties(1, Foot());
            EXPECT_TRUE(calc && calc->CalcType() == TColumnCalcType::acSUM) << "the footer's calculation";
            // The fixed footer is cleared so that the next case can choose its mode afresh.
            G->SetFixedFooters(0);
        }
    }
}

TEST_F(FooterFixture, ExpandTemplate)
{
    // Row 3 is made the current row, with column 2 set to "17" and column 1 holding "3". A tag
    // <#n> expands to column n of that row. An unknown tag or a column out of range expands to
    // nothing, and a tag with no closing '>' stays as literal text.
    G->SetCells(2, 3, "17");
    G->MoveColRow(1, 3, true, false);
    struct Case {
        const char* templ;
        const char* expected;
    };
    const Case cases[] = {{"Total: <#2> items", "Total: 17 items"},
                          {"no tags", "no tags"},
                          {"<#x>gone", "gone"},
                          {"<#1>/<#2>", "3/17"},
                          {"<#99>", ""},
                          {"open <#2", "open <#2"},          // unterminated: kept as text
                          {"<#2> and <#1", "17 and <#1"}};
    for (const Case& c : cases) EXPECT_EQ(G->FooterPanel()->ExpandTemplate(c.templ), c.expected) << c.templ;
}

TEST_F(FooterFixture, FixedFootersFollowVisibleAndStyle)
{
    // With the floating footer visible in its default style, the fixture's last row counts as one
    // fixed footer and is hidden. The panel is one pixel shorter than the footer's height.
    EXPECT_EQ(G->FixedFooters(), 1);
    EXPECT_TRUE(G->HideLastRow());
    EXPECT_EQ(G->FooterPanel()->Height(), G->FloatingFooter()->Height() - 1);
    // A preview style stops hiding the last row at once, but the fixed-footer count only changes
    // when Visible is set again.
    G->FloatingFooter()->SetFooterStyle(TFooterStyle::fsCustomPreview);
    EXPECT_EQ(G->FixedFooters(), 1);  // until Visible is set again
    EXPECT_FALSE(G->HideLastRow());
    G->FloatingFooter()->SetVisible(true);
    EXPECT_EQ(G->FixedFooters(), 0);
    // Hiding the footer in fsFixedLastRow style leaves no fixed footers and no hidden last row.
    // The panel is invisible with a height of zero.
    G->FloatingFooter()->SetFooterStyle(TFooterStyle::fsFixedLastRow);
    G->FloatingFooter()->SetVisible(false);
    EXPECT_EQ(G->FixedFooters(), 0);
    EXPECT_FALSE(G->HideLastRow());
    EXPECT_FALSE(G->FooterPanel()->Visible());
    EXPECT_EQ(G->FooterPanel()->Height(), 0);
}

TEST_F(FooterFixture, HintsAndClicksNameTheFooterColumn)
{
    G->OnGridHint = [](rtl::TObject*, int row, int col, std::string& hint) {
        hint = "row " + std::to_string(row) + " col " + std::to_string(col);
    };
    gui::THintInfo info;
    // The cursor lies 3 pixels into column 2, so the grid's hint handler is asked about row 11,
    // the footer row, and column 2.
    info.CursorPos = {G->ColWidths(0) + G->ColWidths(1) + 3, 5};
    // While the footer's ShowHint is off, the message returns 1 and no column is recorded, even
    // though the hint text is already filled in.
    EXPECT_EQ(G->FooterPanel()->Perform(gui::CM_HINTSHOW, 0, reinterpret_cast<gui::LPARAM>(&info)), 1);
    EXPECT_EQ(info.HintStr, "row 11 col 2");
    EXPECT_EQ(G->FooterPanel()->LastHintColumn(), -1);  // ShowHint off: suppressed
    G->FloatingFooter()->SetShowHint(true);
    // With ShowHint on, the same message returns 0 and records column 2 as the hint's column.
    EXPECT_EQ(G->FooterPanel()->Perform(gui::CM_HINTSHOW, 0, reinterpret_cast<gui::LPARAM>(&info)), 0);
    EXPECT_EQ(G->FooterPanel()->LastHintColumn(), 2);

    int clicks = 0, row = -1, col = -1;
    G->OnClick = [&](rtl::TObject*) { ++clicks; };
    G->OnClickCell = [&](rtl::TObject*, int r, int c) {
        row = r;
        col = c;
    };
    Form.Show();
    // The click lands 5 pixels into column 1 of the footer panel. It must raise the grid's OnClick
    // once and report row 11, column 1 through OnClickCell.
    gui::sim::Click(G->FooterPanel(), G->ColWidths(0) + 5, 5);
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(row, 11);
    EXPECT_EQ(col, 1);
}

TEST_F(FooterFixture, PreviewStylesDrawTheCurrentRow)
{
    // Row 3 becomes the current row, the one the preview styles draw. A selection text colour is
    // set so the test can check it is restored after drawing.
    G->MoveColRow(1, 3, true, false);
    G->SetSelectionTextColor(0x0000FF);
    Form.Show();
    // The lambda counts dark pixels, those whose three colour bytes add up to less than 200. It
    // scans the first 200 columns of the panel and stays 2 pixels clear of the top and bottom
    // edges.
    auto ink = [&] {
        auto img = G->FooterPanel()->GetImage();
        int n = 0;
        for (int x = 2; x < 200; ++x)
            for (int y = 2; y < G->FooterPanel()->Height() - 2; ++y)
                if (const TColor p = img->Canvas()->Pixels(x, y); (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF) < 200)
                    ++n;
        return n;
    };
    // Column preview shows column 2 of the current row, "Item 3", so some ink must appear.
    G->FloatingFooter()->SetFooterStyle(TFooterStyle::fsColumnPreview);
    G->FloatingFooter()->SetColumn(2);
    const int preview = ink();
    EXPECT_GT(preview, 5);  // "Item 3"
    EXPECT_EQ(G->SelectionTextColor(), 0x0000FFu);  // put back after drawing
    G->FloatingFooter()->SetFooterStyle(TFooterStyle::fsCustomPreview);
    // The custom template expands to "Row 3: Item 3" in bold, which is longer than the column
    // preview and so leaves more ink. An empty template leaves none.
    G->FloatingFooter()->SetCustomTemplate("<b>Row <#1>: <#2></b>");
    EXPECT_GT(ink(), preview);  // the longer text
    G->FloatingFooter()->SetCustomTemplate("");
    EXPECT_EQ(ink(), 0);
}

TEST_F(FooterFixture, PanelPainting)
{
    // The grid is coloured pure green so that the panel area past the last column can be
    // recognised as the grid's colour.
    G->SetColor(0x00FF00);
    G->FloatingFooter()->SetHeight(30);
    Calc(TColumnCalcType::acSUM);
    Form.Show();
    auto shot = [&] { return G->FooterPanel()->GetImage(); };
    // Four columns of the default width end before the panel does, so x = w + 5 lies past every
    // column. The assertion guarantees those probes stay inside the panel.
    const int w = 4 * G->DefaultColWidth();  // the columns end before the panel does
    ASSERT_LT(w + 10, G->FooterPanel()->Width());
    auto img = shot();
    ASSERT_TRUE(img);
    // Before a border colour is set, the top edge over the columns must not be red.
    EXPECT_NE(img->Canvas()->Pixels(5, 0), gui::ColorToRGB(gui::clRed));
    EXPECT_EQ(img->Canvas()->Pixels(w + 5, 10), 0x00FF00u);  // beyond the columns: the grid's colour
    // The sum is drawn in column 1.
    int ink = 0;
    // This counts dark pixels inside column 1, where the sum is drawn, between y = 3 and y = 25 of
    // the 30-pixel-high panel.
    for (int x = G->ColWidths(0); x < G->ColWidths(0) + G->ColWidths(1); ++x)
        for (int y = 3; y < 25; ++y)
            if (const TColor p = img->Canvas()->Pixels(x, y); (p & 0xFF) + (p >> 8 & 0xFF) + (p >> 16 & 0xFF) < 200)
                ++ink;
    EXPECT_GT(ink, 5);
    // After a red border colour is set, the top edge turns red over the columns but not past them.
    G->FloatingFooter()->SetBorderColor(gui::clRed);
    img = shot();
    EXPECT_EQ(img->Canvas()->Pixels(5, 0), gui::ColorToRGB(gui::clRed));
    EXPECT_NE(img->Canvas()->Pixels(w + 5, 0), gui::ColorToRGB(gui::clRed));
}

// ------------------------------------------------------------ search footer

namespace {

// The fixture holds a grid with five names in column 1 and "plan 1" to "plan 5" in column 3, with
// the search footer shown. Every OnSearchFooterAction call is recorded in Actions, so tests can
// read the last reported text, cell and action.
struct SearchFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    // Edit is filled in only after the form is shown, from the search panel's edit box.
    TRetEdit* Edit = nullptr;
    struct Action {
        std::string value;
        int col, row;
        TSearchAction action;
    };
    std::vector<Action> Actions;
    SearchFixture()
    {
        Form.SetBounds(0, 0, 640, 400);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 600, 360);
        G->SetColCount(4);
        G->SetRowCount(6);
        const char* names[] = {"Ant", "Plant", "bee", "Giant", "Ant"};
        for (int r = 1; r <= 5; ++r) {
            G->SetCells(1, r, names[r - 1]);
            G->SetCells(3, r, "plan " + std::to_string(r));
        }
        G->SearchFooter()->SetVisible(true);
        Form.Show();
        Edit = G->SearchPanel()->Edit();
        G->OnSearchFooterAction = [this](rtl::TObject*, const std::string& v, int c, int r, TSearchAction a) {
            Actions.push_back({v, c, r, a});
        };
    }
    // Type sends the keys to the edit box, as the user would. Clear presses Backspace until the
    // box is empty.
    void Type(const std::string& s) { gui::sim::TypeText(s, Edit); }
    void Clear()
    {
        while (!Edit->Text().empty()) gui::sim::KeyPress(gui::VK_BACK, {}, Edit);
    }
    void Enter(gui::TShiftState shift = {}) { gui::sim::KeyPress(gui::VK_RETURN, shift, Edit); }
};

} // namespace

// The panel is 32 pixels high. The forward button stays disabled until the edit box holds text.
TEST_F(SearchFixture, EmptyNotFoundAndFoundStates)
{
    TSearchPanel* p = G->SearchPanel();
    EXPECT_TRUE(p->Visible());
    EXPECT_EQ(p->Height(), 32);
    EXPECT_FALSE(p->ForwardButton()->Enabled());
    // The current cell is placed at row 2 so the test can see that a failed search leaves it
    // there.
    G->MoveColRow(2, 2, true, false);
    // "zz" matches nothing. The box turns red and the first-search action reports the cell as -1,
    // -1, yet the forward button is enabled because the box is no longer empty.
    Type("zz");
    EXPECT_EQ(Edit->Color(), gui::clRed);
    EXPECT_EQ(G->Row(), 2);  // the current cell stays
    ASSERT_FALSE(Actions.empty());
    EXPECT_EQ(Actions.back().col, -1);
    EXPECT_EQ(Actions.back().row, -1);
    EXPECT_EQ(Actions.back().action, TSearchAction::saFindFirst);
    EXPECT_TRUE(p->ForwardButton()->Enabled());
    // Emptying the box brings back the window colour and disables both the forward and the
    // highlight buttons.
    Clear();
    EXPECT_EQ(Edit->Color(), gui::clWindow);
    EXPECT_FALSE(p->ForwardButton()->Enabled());
    EXPECT_FALSE(p->HiliteButton()->Enabled());
    // "gi" finds "Giant" at row 4, column 1, although it was typed in lower case. The action
    // carries the typed text.
    Type("gi");
    EXPECT_EQ(Edit->Color(), gui::clWindow);
    EXPECT_EQ(G->Row(), 4);
    EXPECT_EQ(G->Col(), 1);
    EXPECT_EQ(Actions.back().value, "gi");
}

TEST_F(SearchFixture, FindNextPastTheLastMatchReportsNoneOnceThenStartsOver)
{
    // The search ignores case and matches anywhere in the cell. Column 3's "plan n" never contains
    // "ant".
    Type("ant");  // Ant (1), Plant (2), Giant (4), Ant (5)
    EXPECT_EQ(G->Row(), 1);
    std::vector<int> rows;
    for (int i = 0; i < 5; ++i) {
        Enter();
        rows.push_back(Actions.back().row);
        EXPECT_EQ(Actions.back().action, TSearchAction::saFindNext);
    }
    // After the last match at row 5, one find-next reports -1, and the next one starts over from
    // row 1.
    EXPECT_EQ(rows, (std::vector<int>{2, 4, 5, -1, 1}));
    // Ctrl+Enter from row 1 finds nothing before it and reports -1 once. The following
    // find-previous then starts again from the end, at row 5.
    Enter({gui::TShiftStateItem::ssCtrl});  // Ctrl+Enter: previous
    EXPECT_EQ(Actions.back().action, TSearchAction::saFindPrevious);
    EXPECT_EQ(Actions.back().row, -1);
    G->SearchFindPrevious();
    EXPECT_EQ(Actions.back().row, 5);  // from the end again
}

TEST_F(SearchFixture, WithoutAutoSearchTypingDoesNothing)
{
    // Without AutoSearch, typing raises no action at all. Only an explicit find-next searches.
    G->SearchFooter()->AutoSearch = false;
    Type("pl");
    EXPECT_TRUE(Actions.empty());
    // The first "pl" is "Plant" at row 2 of column 1. The next match is "plan 1" in column 3,
    // which shows that the stepping goes down one column before moving to the next.
    G->SearchFindNext();
    EXPECT_EQ(Actions.back().row, 2);
    G->SearchFindNext();  // column 3 holds "plan 1" ...
    EXPECT_EQ(Actions.back().col, 3);
    Clear();
    // After the text changes to "b", the next find starts over at the top and reaches "bee" at row
    // 3. LastSearch records the new text.
    Type("b");
    G->SearchFindNext();  // a changed text starts at the top
    EXPECT_EQ(Actions.back().row, 3);
    EXPECT_EQ(G->SearchFooter()->LastSearch, "b");
}

TEST_F(SearchFixture, HighlightButtonAndSearchColumn)
{
    TSearchPanel* p = G->SearchPanel();
    Type("ant");
    // With the highlight button down, HighlightClick wraps each match in <hi> tags. With the
    // button up, it removes them again.
    p->HiliteButton()->SetDown(true);
    p->HighlightClick();
    EXPECT_EQ(G->Cells(1, 4), "Gi<hi>ant</hi>");
    p->HiliteButton()->SetDown(false);
    p->HighlightClick();
    EXPECT_EQ(G->Cells(1, 4), "Giant");

    Clear();
    // Limiting the search to column 3 makes "plan" match there, not in column 1's "Plant".
    G->SearchFooter()->SearchColumn = 3;
    Type("plan");
    EXPECT_EQ(Actions.back().col, 3);
    Clear();
    // A search column past the last column searches everywhere, so the first "plan" is the one in
    // "Plant" at column 1, row 2.
    G->SearchFooter()->SearchColumn = 9;  // out of range: every column
    Type("plan");
    EXPECT_EQ(Actions.back().col, 1);
    EXPECT_EQ(Actions.back().row, 2);
}

TEST_F(SearchFixture, FixedCellsAndDirectionChangeOnlyTheTypingSearch)
{
    // Column 2 of the header row holds "Plan". With fixed cells searched and a left-to-right
    // direction, typing reaches the header before any data row.
    G->SetCells(2, 0, "Plan");
    G->SearchFooter()->SearchFixedCells = true;
    G->SearchFooter()->SearchDirection = TSearchDirection::sdLeftRight;
    Type("plan");
    EXPECT_EQ(Actions.back().row, 0);  // the header, row by row
    EXPECT_EQ(Actions.back().col, 2);
    // Resetting the search cell to -1, -1 makes the next find start from the beginning. Find-next
    // skips fixed cells and goes column by column, so it lands on "Plant" at column 1, row 2.
    G->SearchCell = {-1, -1};
    G->SearchFindNext();  // stepping: normal cells, column by column
    EXPECT_EQ(Actions.back().col, 1);
    EXPECT_EQ(Actions.back().row, 2);
}

TEST_F(SearchFixture, ButtonsFollowTheControlStyleAndTheShowSwitches)
{
    TSearchPanel* p = G->SearchPanel();
    // The default control style gives flat buttons, and classic gives raised ones. With automatic
    // theme adaptation on, they are flat again even though the style is still classic.
    EXPECT_TRUE(p->ForwardButton()->Flat());  // csWinXP
    G->ControlLook()->SetControlStyle(TControlStyle::csClassic);
    G->UpdateSearchPanel();
    EXPECT_FALSE(p->ForwardButton()->Flat());
    G->SetAutoThemeAdapt(true);
    G->UpdateSearchPanel();
    EXPECT_TRUE(p->ForwardButton()->Flat());

    // A hidden highlight button gives up its place: the match-case box moves to its left edge.
    G->SearchFooter()->SetShowHighLight(false);
    EXPECT_FALSE(p->HiliteButton()->Visible());
    EXPECT_EQ(p->MatchCase()->Left(), p->HiliteButton()->Left());  // takes the highlight button's place
    // Switching the find-previous button off leaves it with zero height rather than only hiding
    // it.
    G->SearchFooter()->SetShowFindPrev(false);
    EXPECT_EQ(p->BackwardButton()->Height(), 0);
    G->SearchFooter()->SetFindNextCaption("&Onward");
    EXPECT_EQ(p->ForwardButton()->Caption(), "&Onward");
}

// Every caption of the search footer shows whole: a button is as wide as
// its glyph and caption need (at least 90 pixels), and the items after it
// move along.
TEST_F(SearchFixture, CaptionsShowWholeAtTheDefaultWidth)
{
    TSearchPanel* p = G->SearchPanel();
    // The buttons are enabled by typing first, so each caption is drawn once, in the font colour,
    // where the ink scan can measure it.
    Type("ant");  // enabled buttons draw their caption once, in the font's colour
    // Here a pixel counts as dark when its colour bytes sum to less than 240.
    auto dark = [](gui::TColor c) { return (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF) < 240; };
    // The columns of a button's rectangle in the panel's picture that hold ink.
    auto inkColumns = [&](const std::unique_ptr<gui::TBitmap>& img, gui::TControl* b) {
        std::vector<int> xs;
        for (int x = b->Left(); x < b->Left() + b->Width(); ++x)
            for (int y = b->Top() + 2; y < b->Top() + b->Height() - 2; ++y)
                if (dark(img->Canvas()->Pixels(x, y))) {
                    xs.push_back(x);
                    break;
                }
        return xs;
    };
    // The check processes pending messages first, so the layout is up to date before the panel's
    // picture is taken.
    auto check = [&](const char* what) {
        gui::Application->ProcessMessages();
        auto img = p->GetImage();
        for (gridbase::TExGridButton* b : {p->ForwardButton(), p->BackwardButton(), p->HiliteButton()}) {
            // The caption alone, drawn in the button's font.
            gui::TBitmap alone(400, 30);
            alone.Canvas()->SetFont(b->Font());
            gui::TRect r{0, 0, 400, 30};
            alone.Canvas()->DrawText(b->Caption(), r, gui::DT_SINGLELINE);
            int textWidth = 0;
            for (int x = 0; x < 400; ++x)
                for (int y = 0; y < 30; ++y)
                    if (dark(alone.Canvas()->Pixels(x, y))) textWidth = x + 1;
            const std::vector<int> xs = inkColumns(img, b);
            ASSERT_FALSE(xs.empty()) << what << " " << b->Caption();
            // Glyph and caption keep clear of both edges, and the caption is all there.
            EXPECT_GE(xs.front(), b->Left() + 2) << what << " " << b->Caption();
            EXPECT_LE(xs.back(), b->Left() + b->Width() - 3) << what << " " << b->Caption();
            // The ink must span at least the caption's width plus 16 pixels, so the glyph and the
            // whole caption are both drawn.
            EXPECT_GE(xs.back() - xs.front() + 1, textWidth + 16) << what << " " << b->Caption();
        }
        // Nothing overlaps: each item starts after the one before it.
        EXPECT_GE(p->BackwardButton()->Left(), p->ForwardButton()->Left() + p->ForwardButton()->Width());
        EXPECT_GE(p->HiliteButton()->Left(), p->BackwardButton()->Left() + p->BackwardButton()->Width());
        EXPECT_GE(p->MatchCase()->Left(), p->HiliteButton()->Left() + p->HiliteButton()->Width());
        // Each picture is saved to the snapshot directory under the name passed in, for
        // inspection. It does not affect the result.
        const auto dir = tectest::SnapshotDir();
        gui::TPngImage png;
        png.Assign(img.get());
        png.SaveToFile((dir / (std::string("search-footer-") + what + ".png")).string());
    };
    check("default");
    // A long caption in a panel with room for the row.
    G->SetWidth(760);
    G->SearchFooter()->SetFindPrevCaption("Find the &previous occurrence");
    check("long-caption");
}

// A long caption in a panel too narrow for the whole row: the long caption
// gives up room (its button no narrower than 90), the other buttons and the
// match-case box with its caption stay whole and inside the panel, also
// after the panel narrows and widens again.
TEST_F(SearchFixture, LongCaptionKeepsTheMatchCaseBoxInsideThePanel)
{
    TSearchPanel* p = G->SearchPanel();
    // This caption is too long for the row at the narrower widths. The loop narrows the grid to
    // 520 and widens it to 760 to cover both directions of change.
    G->SearchFooter()->SetFindPrevCaption("Find the &previous occurrence of the text typed");
    auto dark = [](gui::TColor c) { return (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF) < 240; };
    for (int width : {600, 520, 760}) {
        G->SetWidth(width);
        gui::Application->ProcessMessages();
        SCOPED_TRACE(width);
        gui::TCheckBox* box = p->MatchCase();
        EXPECT_LE(box->Left() + box->Width(), p->Width());
        EXPECT_GE(box->Left(), p->HiliteButton()->Left() + p->HiliteButton()->Width());
        EXPECT_GE(p->HiliteButton()->Left(), p->BackwardButton()->Left() + p->BackwardButton()->Width());
        // Only the find-previous button may grow or shrink, never below 90. The forward and
        // highlight buttons stay at exactly 90.
        EXPECT_GE(p->BackwardButton()->Width(), 90);
        EXPECT_EQ(p->ForwardButton()->Width(), 90);
        EXPECT_EQ(p->HiliteButton()->Width(), 90);
        // The box's caption drawn whole: ink up to where the caption ends.
        gui::TBitmap alone(300, 30);
        alone.Canvas()->SetFont(box->Font());
        gui::TRect r{0, 0, 300, 30};
        alone.Canvas()->DrawText("Match case", r, gui::DT_SINGLELINE);
        int textWidth = 0;
        for (int x = 0; x < 300; ++x)
            for (int y = 0; y < 30; ++y)
                if (dark(alone.Canvas()->Pixels(x, y))) textWidth = x + 1;
        auto img = p->GetImage();
        // A shortened button shows its glyph at its left, not the middle
        // of its caption.
        gridbase::TExGridButton* back = p->BackwardButton();
        // The scan starts just inside the shortened button's left edge. Its first inked column
        // must come before left + 14, where the glyph sits; a first ink later than that means the
        // middle of the caption is showing.
        for (int x = back->Left() + 2; x < back->Left() + 24; ++x) {
            bool ink = false;
            for (int y = back->Top() + 4; y < back->Top() + back->Height() - 4; ++y)
                ink = ink || dark(img->Canvas()->Pixels(x, y));
            if (ink) break;
            EXPECT_LT(x, back->Left() + 14) << "no glyph at the shortened button's left";
        }
        int inkFrom = -1, inkTo = -1;
        // The scan stops at the panel's width, so ink the panel clips off is not counted.
        for (int x = box->Left(); x < std::min(p->Width(), box->Left() + box->Width()); ++x)
            for (int y = box->Top(); y < box->Top() + box->Height(); ++y)
                if (dark(img->Canvas()->Pixels(x, y))) {
                    if (inkFrom < 0) inkFrom = x;
                    inkTo = x;
                    break;
                }
        // The caption's ink after the box's square, whole and inside.
        ASSERT_GE(inkFrom, 0);
        // The caption's ink starts at least 13 pixels into the box, past its square. It must end
        // before the panel's last column and span nearly the caption's full width, allowing 2
        // pixels of slack.
        EXPECT_GE(inkFrom, box->Left() + 13);
        EXPECT_LT(inkTo, p->Width() - 1);
        EXPECT_GE(inkTo - inkFrom + 1, textWidth - 2);
        const auto dir = tectest::SnapshotDir();
        gui::TPngImage png;
        png.Assign(img.get());
        png.SaveToFile((dir / ("search-footer-narrow-" + std::to_string(width) + ".png")).string());
    }
}

TEST_F(SearchFixture, CloseHidesTheFooter)
{
    int closed = 0;
    G->OnSearchFooterClose = [&](rtl::TObject*) { ++closed; };
    // The panel's exit click must raise the close event once and hide the footer, its panel and
    // the grid's record that it is shown.
    G->SearchPanel()->ExitClick();
    EXPECT_EQ(closed, 1);
    EXPECT_FALSE(G->SearchFooter()->Visible());
    EXPECT_FALSE(G->SearchPanel()->Visible());
    EXPECT_FALSE(G->SearchFooterShown());
}

TEST_F(SearchFixture, StyleColoursReachThePanel)
{
    TSearchPanel* p = G->SearchPanel();
    // The Office 2003 blue style gives the footer and its panel the colour 0xFCE1CB with no
    // gradient end. Near the right edge, the middle of the panel shows that colour and its top row
    // shows the grid line colour.
    G->SetStyle(TKVRStyle::tsOffice2003Blue);
    EXPECT_EQ(G->SearchFooter()->Color(), 0xFCE1CBu);
    EXPECT_EQ(G->SearchFooter()->ColorTo(), gui::clNone);
    EXPECT_EQ(p->Color(), 0xFCE1CBu);
    EXPECT_EQ(p->ColorTo(), gui::clNone);
    auto img = p->GetImage();
    const int x = p->Width() - 5;
    EXPECT_EQ(img->Canvas()->Pixels(x, 16), 0xFCE1CBu);
    EXPECT_EQ(img->Canvas()->Pixels(x, 0), gui::ColorToRGB(G->GridLineColor()));  // the line on top
    // A gradient from top to bottom.
    G->SearchFooter()->SetColor(0xFFFFFF);
    G->SearchFooter()->SetColorTo(0x000080);
    img = p->GetImage();
    EXPECT_GT(img->Canvas()->Pixels(x, 2) >> 16 & 0xFF, 0xE0u);  // blue falls from white towards 0
    EXPECT_LT(img->Canvas()->Pixels(x, 30) >> 16 & 0xFF, 0x20u);
}

TEST_F(SearchFixture, AcceleratorsPressTheButtons)
{
    // The message returns 1 when an accelerator presses a button and 0 otherwise. 'n' does nothing
    // while the box is empty and its button is disabled.
    EXPECT_EQ(G->Perform(gui::CM_DIALOGCHAR, 'n', 0), 0);  // disabled while the box is empty
    Type("ant");
    EXPECT_EQ(G->Perform(gui::CM_DIALOGCHAR, 'n', 0), 1);
    EXPECT_EQ(Actions.back().action, TSearchAction::saFindNext);
    // An upper-case 'P' still presses the find-previous button, so accelerators ignore case here.
    EXPECT_EQ(G->Perform(gui::CM_DIALOGCHAR, 'P', 0), 1);
    EXPECT_EQ(Actions.back().action, TSearchAction::saFindPrevious);
    // The highlight caption needs its own '&' before 'h' can press the button. 'x' belongs to no
    // caption and returns 0.
    G->SearchFooter()->SetHighLightCaption("&Highlight");
    EXPECT_EQ(G->Perform(gui::CM_DIALOGCHAR, 'h', 0), 1);
    EXPECT_EQ(G->Cells(1, 4), "Gi<hi>ant</hi>");
    EXPECT_EQ(G->Perform(gui::CM_DIALOGCHAR, 'x', 0), 0);
    // Once the footer is hidden, accelerators stop working and the highlight tags are taken out of
    // the cells.
    G->SearchFooter()->SetVisible(false);
    EXPECT_EQ(G->Perform(gui::CM_DIALOGCHAR, 'n', 0), 0);
    EXPECT_EQ(G->Cells(1, 4), "Giant");  // hiding the footer takes the highlight away
}

TEST_F(SearchFixture, CtrlFTakesTheFocusToTheEditBox)
{
    G->SetFocus();
    // Ctrl+F, sent to the grid, must move the focus into the footer's edit box.
    gui::sim::KeyPress('F', {gui::TShiftStateItem::ssCtrl}, G);
    EXPECT_TRUE(Edit->Focused());
}

TEST_F(SearchFixture, LineDownStopsWhenTheLastRowIsClearOfTheFooter)
{
    // Six rows fit: the last row already lies above the footer.
    const int top = G->TopRow();
    // With all six rows already above the footer, line-down is handled, returning 1, but does not
    // scroll.
    EXPECT_TRUE(G->LastRowClearOfSearchFooter());
    EXPECT_EQ(G->Perform(gui::WM_VSCROLL, gui::SB_LINEDOWN, 0), 1);
    EXPECT_EQ(G->TopRow(), top);
    // With more rows than fit, line-down scrolls as usual.
    G->SetRowCount(40);
    EXPECT_FALSE(G->LastRowClearOfSearchFooter());
    G->Perform(gui::WM_VSCROLL, gui::SB_LINEDOWN, 0);
    EXPECT_EQ(G->TopRow(), top + 1);
}

TEST_F(SearchFixture, RowsCountAsVisibleOnlyAboveTheFooter)
{
    G->SetRowCount(40);
    // The limit lies at the top of the 32-pixel footer, allowing the cell's bottom edge to reach 2
    // pixels under it.
    const int limit = G->ClientRect().Bottom - 32 + 2;
    // VisibleRowCount counts only rows that end above the footer, so the row after them is the
    // first that must be scrolled into view.
    const int below = G->TopRow() + G->VisibleRowCount();  // the first row out of view
    EXPECT_LE(G->CellRect(1, below - 1).Bottom, limit);
    // Moving to that row must scroll until its bottom lies above the limit, which leaves the top
    // row past row 1.
    G->MoveColRow(1, below, true, true);
    EXPECT_EQ(G->Row(), below);
    const gui::TRect r = G->CellRect(1, below);
    ASSERT_GT(r.Bottom, 0);
    EXPECT_LE(r.Bottom, limit);
    EXPECT_GT(G->TopRow(), 1);
}

TEST_F(SearchFixture, TheLastRowOfALongGridComesClearOfTheFooter)
{
    G->SetRowCount(60);
    const int limit = G->ClientRect().Bottom - 32 + 2;
    G->SetFocus();
    // Ctrl+End and the move both target row 59, the last row. It must end up fully above the
    // footer, within the 2-pixel allowance.
    gui::sim::KeyPress(gui::VK_END, {gui::TShiftStateItem::ssCtrl}, G);
    G->MoveColRow(1, 59, true, true);
    EXPECT_EQ(G->Row(), 59);
    const gui::TRect last = G->CellRect(1, 59);
    ASSERT_GT(last.Bottom, 0);
    EXPECT_LE(last.Bottom, limit);
    EXPECT_TRUE(G->LastRowClearOfSearchFooter());
    const int top = G->TopRow();
    // Down at the last row must neither scroll nor move.
    gui::sim::KeyPress(gui::VK_DOWN, {}, G);  // nothing further to scroll
    EXPECT_EQ(G->TopRow(), top);
    EXPECT_EQ(G->Row(), 59);
    // Closing the footer gives the rows their room back.
    G->SearchFooter()->SetVisible(false);
    EXPECT_EQ(G->BottomReserve(), 0);
}

TEST(IncrementalSearch, TypedKeysMoveToTheRowWhoseKeyStartsWithThem)
{
    gui::TForm form{nullptr};
    form.SetBounds(0, 0, 400, 300);
    auto* g = new TExStringGrid(&form);
    g->SetParent(&form);
    g->SetBounds(0, 0, 380, 280);
    g->SetRowCount(5);
    const char* keys[] = {"Ant", "Plant", "Pluto", "Giant"};
    for (int r = 1; r <= 4; ++r) g->SetCells(1, r, keys[r - 1]);
    // With incremental search on, each typed key extends the search text. The current row moves to
    // the first row whose column 1 starts with that text, ignoring case, so "plu" reaches "Pluto"
    // at row 3.
    g->Navigation()->SetAutoGotoWhenSorted(true);
    g->Navigation()->SetAutoGotoIncremental(true);
    form.Show();
    g->SetFocus();
    gui::sim::TypeText("plu", g);
    EXPECT_EQ(g->Row(), 3);
    EXPECT_EQ(g->IncrementalSearchText(), "plu");
    // Backspace shortens the text to "pl", whose first match is "Plant" at row 2.
    gui::sim::KeyPress(gui::VK_BACK, {}, g);
    EXPECT_EQ(g->IncrementalSearchText(), "pl");
    // "plx" fails, so the text is emptied and the row stays at 2.
    gui::sim::TypeText("x", g);  // "plx" matches no row: the text starts over, the row stays
    EXPECT_EQ(g->IncrementalSearchText(), "");
    EXPECT_EQ(g->Row(), 2);
    // Without AutoGotoIncremental each key searches alone.
    g->Navigation()->SetAutoGotoIncremental(false);
    // Without incremental search, 'g' jumps to "Giant" at row 4 and then 'p' alone jumps to
    // "Plant" at row 2. Only the last key remains as the search text.
    gui::sim::TypeText("gp", g);
    EXPECT_EQ(g->Row(), 2);
    EXPECT_EQ(g->IncrementalSearchText(), "p");
    // An editing grid types into its cells instead.
    g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    g->MoveColRow(1, 4, true, false);
    gui::sim::TypeText("a", g);
    EXPECT_EQ(g->Row(), 4);
}

// ------------------------------------------------------------ benchmarks

TEST(FilterBenchmarks, ReportTimes)
{
    using Clock = std::chrono::steady_clock;
    // The lambda returns the milliseconds elapsed since a, as a double.
    auto ms = [](Clock::time_point a) {
        return std::chrono::duration<double, std::milli>(Clock::now() - a).count();
    };
    gui::TForm form{nullptr};
    auto* g = new TExStringGrid(&form);
    g->SetParent(&form);
    g->SetColCount(8);
    // The TEC_BENCH_ROWS environment variable overrides the default of 100000 data rows. Two more
    // rows hold the header and the footer.
    const int rows = std::getenv("TEC_BENCH_ROWS") ? std::atoi(std::getenv("TEC_BENCH_ROWS")) : 100000;
    g->SetRowCount(rows + 2);
    for (int r = 1; r <= rows; ++r)
        for (int c = 0; c < 8; ++c) g->SetCells(c, r, (r % 3 == 0 ? "A" : "B") + std::to_string(r * 8 + c));
    // The last data row's column 7 holds "needle", the final cell a left-to-right find reaches.
    g->SetCells(7, rows, "needle");

    auto t = Clock::now();
    g->FloatingFooter()->SetVisible(true);
    g->GetCellProperties(2, g->RowCount() - 1)->SetCalcType(TColumnCalcType::acSUM);
    for (int r = 1; r <= rows; ++r) g->SetCells(2, r, std::to_string(r % 100));
    // The clock restarts here, so the footer's setup and the refill of column 2 stay out of the
    // measurement. Only one changed cell and its CellChanged call are timed.
    t = Clock::now();
    g->SetCells(2, 5, "7");
    g->CellChanged(2, 5);
    const double footer = ms(t);

    t = Clock::now();
    // The find starts from -1, -1 and must stop on the last data row.
    const gui::TPoint at = g->Find({-1, -1}, "needle", {TFindParameters::fnDirectionLeftRight});
    const double find = ms(t);
    EXPECT_EQ(at.Y, rows);

    TFilterData* f = g->Filter()->Add();
    f->SetColumn(3);
    f->SetCondition("A*");
    t = Clock::now();
    g->SetFilterActive(true);
    const double filter = ms(t);
    EXPECT_EQ(g->RowCount(), rows / 3 + 2);
    t = Clock::now();
    // Switching the filter off must bring back every row.
    g->SetFilterActive(false);
    const double unfilter = ms(t);
    EXPECT_EQ(g->RowCount(), rows + 2);

    // The times are only printed next to their aims. No expectation depends on them.
    std::printf("[bench] filter \"A*\" on %d rows: %.1f ms (aim 300 ms); filter off: %.1f ms\n", rows, filter,
                unfilter);
    std::printf("[bench] find to the last cell of %d x 8: %.1f ms (aim 300 ms)\n", rows, find);
    std::printf("[bench] footer SUM after one change on %d rows: %.1f ms (aim 30 ms)\n", rows, footer);
}

// ------------------------------------------------------------ screenshots

TEST(FilterScreenshots, DropDownFloatingFooterAndSearchFooter)
{
    gui::TForm form{nullptr};
    form.SetBounds(40, 40, 560, 380);
    auto* g = new TExStringGrid(&form);
    g->SetParent(&form);
    g->SetAlign(gui::TAlign::alClient);
    g->SetColCount(4);
    g->SetRowCount(10);
    g->SetColWidths(1, 110);
    g->SetColWidths(2, 140);
    // The grid holds a header row, eight data rows and the footer row, ten rows in all. The footer
    // averages column 3, whose values 91.5 to 98.5 average to 95.
    const char* heads[] = {"", "Place", "Eclipse", "Magnitude"};
    const char* places[] = {"Lisbon", "Madrid", "Reykjavik", "Oslo", "Athens", "Cairo", "Tunis", "Porto"};
    for (int c = 0; c < 4; ++c) g->SetCells(c, 0, heads[c]);
    for (int r = 1; r <= 8; ++r) {
        g->SetCells(0, r, std::to_string(r));
        g->SetCells(1, r, places[r - 1]);
        g->SetCells(2, r, r % 2 ? "2026 Aug 12" : "2027 Aug 02");
        g->SetCells(3, r, std::to_string(90 + r) + ".5");
    }
    g->FloatingFooter()->SetVisible(true);
    g->GetCellProperties(3, g->RowCount() - 1)->SetCalcType(TColumnCalcType::acAVG);
    g->SetCells(1, g->RowCount() - 1, "Average");
    g->CalcFooter(-1);
    g->SearchFooter()->SetVisible(true);
    // Only column 2 gets a filter list: "All=*" and the two dates its cells hold.
    g->OnGetColumnFilter = [](rtl::TObject*, int col, rtl::TStringList* list) {
        if (col != 2) return;
        list->Add("All=*");
        list->Add("2026 Aug 12");
        list->Add("2027 Aug 02");
    };
    g->FilterDropDown()->SetAutoSize(true);
    form.Show();
    // Typing "o" into the search box gives the footer some text for the screenshot.
    gui::sim::TypeText("o", g->SearchPanel()->Edit());
    const gui::TRect head = g->CellRect(2, 0);
    // The click lands 8 pixels in from the right edge of column 2's header cell, where the filter
    // button is, and the drop-down must open.
    gui::sim::Click(g, head.Right - 8, head.Top + 5);  // the filter button
    ASSERT_TRUE(g->DropList()->Dropped());

    auto img = form.GetImage();
    ASSERT_TRUE(img);
    // The drop-down is a window of its own: put it where the screen shows it.
    gui::TPopupWindow* pop = g->DropList()->Popup();
    auto list = pop->GetImage();
    ASSERT_TRUE(list);
    // The popup's position is in screen coordinates, so the form's client origin is subtracted
    // before the popup's picture is drawn onto the form's.
    const gui::TPoint origin = form.ClientToScreen({0, 0});
    img->Canvas()->Draw(pop->Left() - origin.X, pop->Top() - origin.Y, list.get());

    // Screenshots go to a "tests/screenshots" directory beside the runtime directory's parent,
    // created if absent.
    auto dir = std::filesystem::path(TEC_RUNTIME_DIR).parent_path() / "tests" / "screenshots";
    std::filesystem::create_directories(dir);
    gui::TPngImage png;
    png.Assign(img.get());
    png.SaveToFile((dir / "grid-filter-footers.png").string());

    // The search footer's bar at the bottom, the floating footer above it.
    EXPECT_EQ(g->SearchPanel()->Height(), 32);
    // The floating footer's panel ends exactly where the search panel begins, so the two bars are
    // stacked.
    EXPECT_EQ(g->FooterPanel()->Top() + g->FooterPanel()->Height(), g->SearchPanel()->Top());
    g->DropList()->CloseUp();

    // A long table scrolled to its last data row: it shows above both bars.
    g->SetRowCount(61);
    for (int r = 9; r < 60; ++r) {
        g->SetCells(0, r, std::to_string(r));
        g->SetCells(1, r, "Place " + std::to_string(r));
    }
    g->CalcFooter(-1);
    g->MoveColRow(1, 59, true, true);
    auto end = form.GetImage();
    png.Assign(end.get());
    png.SaveToFile((dir / "grid-filter-footers-end.png").string());
    const gui::TRect last = g->CellRect(1, 59);
    EXPECT_GT(last.Bottom, 0);
    // After scrolling to row 59, the row's bottom may lie at most 4 pixels below the floating
    // footer's top edge.
    EXPECT_LE(last.Bottom, g->FooterPanel()->Top() + 4);  // at most its bottom line under the footer's edge
}
