// The whole-grid row operations that take many rows at once: hiding and
// removing by selection, check box or duplicate value give exactly what
// taking the rows one by one gives (rows, order, heights, hidden rows,
// flags, marks, controls, notices, footer); the clearing calls notify and
// recount the footer; a removed row's cell controls go; disjunct cells and
// row flags keep their order and count.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/Strings.h"

using namespace grid;

namespace {

const char* const Values[] = {"pear", "Apple", "plum", "apple", "fig", "PEAR"};

// A header row, 24 data rows (column 0 "r<n>", column 1 the number n,
// column 2 a repeating value in mixed case, column 4 a check box on every
// third row), a SUM footer over column 1, rows of differing heights,
// modified marks, hidden rows and three controls placed in cells.
struct Bulk {
    TExStringGrid* G;
    std::vector<gui::TPanel*> Panels;
    std::vector<std::string> Notices;

    Bulk(gui::TForm& form, bool disjunct, bool persistent)
    {
        G = new TExStringGrid(&form);
        G->SetParent(&form);
        G->SetBounds(0, 0, 500, 400);
        G->SetColCount(5);
        G->SetRowCount(26);
        for (int r = 1; r <= 24; ++r) {
            G->SetCells(0, r, "r" + std::to_string(r));
            G->SetCells(1, r, std::to_string(r));
            G->SetCells(2, r, Values[r % 6]);
            G->AddCheckBox(4, r, r % 3 == 0, false);
            G->SetRowHeights(r, 18 + r % 5);
            G->SetRowModified(r, r % 4 == 0);
        }
        G->FloatingFooter()->SetVisible(true);
        G->GetCellProperties(1, G->RowCount() - 1)->SetCalcType(gridbase::TColumnCalcType::acSUM);
        G->CalcFooter(-1);
        G->HideRows(5, 6);
        G->HideRow(12);
        for (gui::TPoint at : {gui::TPoint{2, 8}, gui::TPoint{3, 15}, gui::TPoint{2, 20}}) {
            auto* p = new gui::TPanel(&form);
            p->SetParent(G);
            G->ControlItems().push_back({at.X, at.Y, p});
            Panels.push_back(p);
        }
        G->MouseActions()->SetDisjunctRowSelect(disjunct);
        G->MouseActions()->SetRowSelectPersistent(persistent);
        G->OnCellsChanged = [this](rtl::TObject*, const gui::TRect& r) {
            Notices.push_back(std::to_string(r.Left) + "," + std::to_string(r.Top) + "," + std::to_string(r.Right) +
                              "," + std::to_string(r.Bottom));
        };
    }

    bool Selected(int d) const
    {
        return G->GetRowSelect(G->MouseActions()->RowSelectPersistent() ? G->DisplayToRealRow(d) : d);
    }

    // Everything the operations keep in step.
    std::string State() const
    {
        std::ostringstream s;
        s << "rows " << G->RowCount() << " row " << G->Row() << " top " << G->TopRow() << "\n";
        for (int r = 0; r < G->RowCount(); ++r) {
            s << r << ":";
            for (int c = 0; c < G->ColCount(); ++c) s << G->Cells(c, r) << "|";
            s << " h" << G->RowHeights(r) << " m" << G->GetRowModified(r) << " c" << G->IsChecked(4, r) << "\n";
        }
        for (int i = 0; i < G->NumHiddenRows(); ++i) {
            TGridItem* it = G->GridItems()->Items(i);
            s << "hidden " << it->Idx() << " level " << it->Level() << " h" << it->Height() << " "
              << it->Items()->Strings(0) << "\n";
        }
        if (G->MouseActions()->DisjunctRowSelect()) {
            s << "flags";
            for (int r = 0; r < G->RowCount() + G->NumHiddenRows(); ++r) s << (G->GetRowSelect(r) ? '1' : '0');
            s << " order";
            for (int i = 0; i < G->CountSelectedRows(); ++i) s << " " << G->NthSelectedRow(i);
            s << "\n";
        }
        for (const auto& ci : G->ControlItems()) s << "control " << ci.X << "," << ci.Y << "\n";
        for (gui::TPanel* p : Panels) s << "panel " << p->Visible() << "\n";
        for (const std::string& n : Notices) s << "notice " << n << "\n";
        return s.str();
    }
};

std::vector<int> RowsWhere(const Bulk& b, const std::function<bool(int)>& pick, int last)
{
    std::vector<int> rows;
    for (int r = b.G->FixedRows(); r <= last; ++r)
        if (pick(r)) rows.push_back(r);
    return rows;
}

int LastNormal(const Bulk& b) { return b.G->RowCount() - b.G->FixedFooters() - 1; }

struct BulkFixture : testing::Test {
    gui::TForm Form{nullptr};
    BulkFixture() { Form.SetBounds(0, 0, 600, 500); }
};

} // namespace

// Each bulk call against the same rows taken one at a time, as the grid
// took them before: bottom-up for selection and check box, top-down for
// duplicates, run by run for showing every hidden row.
TEST_F(BulkFixture, BulkRowCallsEqualTakingTheRowsOneByOne)
{
    using Op = std::function<void(Bulk&)>;
    struct Case {
        const char* name;
        bool disjunct, persistent, rectangle;
        Op bulk, oneByOne;
    };
    auto eachFromBottom = [](const std::vector<int>& rows, const std::function<void(int)>& f) {
        for (auto it = rows.rbegin(); it != rows.rend(); ++it) f(*it);
    };
    auto hideBySelection = [eachFromBottom](Bulk& b, bool selected) {
        b.G->BeginUpdate();
        std::vector<int> real;
        for (int r : RowsWhere(b, [&](int d) { return b.Selected(d) == selected; }, LastNormal(b)))
            real.push_back(b.G->DisplayToRealRow(r));
        eachFromBottom(real, [&](int r) { b.G->HideRows(r, r); });
        b.G->EndUpdate();
    };
    auto removeBySelection = [eachFromBottom](Bulk& b, bool selected) {
        b.G->BeginUpdate();
        eachFromBottom(RowsWhere(b, [&](int d) { return b.Selected(d) == selected; }, LastNormal(b)),
                       [&](int r) { b.G->RemoveRowBlock(r, 1); });
        if (selected && b.G->MouseActions()->DisjunctRowSelect()) b.G->ClearRowSelect();
        b.G->EndUpdate();
    };
    const Case cases[] = {
        {"HideSelectedRows", true, false, false, [](Bulk& b) { b.G->HideSelectedRows(); },
         [&](Bulk& b) { hideBySelection(b, true); }},
        {"HideUnSelectedRows persistent", true, true, false, [](Bulk& b) { b.G->HideUnSelectedRows(); },
         [&](Bulk& b) { hideBySelection(b, false); }},
        {"HideSelectedRows rectangle", false, false, true, [](Bulk& b) { b.G->HideSelectedRows(); },
         [&](Bulk& b) { hideBySelection(b, true); }},
        {"RemoveSelectedRows", true, false, false, [](Bulk& b) { b.G->RemoveSelectedRows(); },
         [&](Bulk& b) { removeBySelection(b, true); }},
        {"RemoveSelectedRows persistent", true, true, false, [](Bulk& b) { b.G->RemoveSelectedRows(); },
         [&](Bulk& b) { removeBySelection(b, true); }},
        {"RemoveSelectedRows rectangle", false, false, true, [](Bulk& b) { b.G->RemoveSelectedRows(); },
         [&](Bulk& b) { removeBySelection(b, true); }},
        {"RemoveUnSelectedRows", true, false, false, [](Bulk& b) { b.G->RemoveUnSelectedRows(); },
         [&](Bulk& b) { removeBySelection(b, false); }},
        {"RemoveCheckedRows", true, false, false, [](Bulk& b) { b.G->RemoveCheckedRows(4, true); },
         [&](Bulk& b) {
             b.G->BeginUpdate();
             // With hidden rows a check box is read by real row.
             eachFromBottom(RowsWhere(b, [&](int r) { return b.G->IsChecked(4, b.G->DisplayToRealRow(r)); },
                                      b.G->RowCount() - 1),
                            [&](int r) { b.G->RemoveRows(r, 1); });
             b.G->EndUpdate();
         }},
        {"UnHideRowsAll", true, false, false, [](Bulk& b) { b.G->UnHideRowsAll(); },
         [](Bulk& b) {
             while (b.G->NumHiddenRows() > 0) {
                 std::vector<int> idx;
                 for (int i = 0; i < b.G->NumHiddenRows(); ++i) idx.push_back(b.G->GridItems()->Items(i)->Idx());
                 std::sort(idx.begin(), idx.end());
                 std::size_t last = 0;
                 while (last + 1 < idx.size() && idx[last + 1] == idx[last] + 1) ++last;
                 b.G->UnHideRows(idx[0], idx[last]);
             }
         }},
        {"RemoveDuplicates", false, false, false, [](Bulk& b) { b.G->RemoveDuplicates(2, false); },
         [](Bulk& b) {
             b.G->BeginUpdate();
             std::vector<std::string> seen;
             int r = b.G->FixedRows();
             while (r < b.G->RowCount() - b.G->FixedFooters()) {
                 const std::string key = rtl::AnsiUpperCase(b.G->Cells(2, r));
                 if (std::find(seen.begin(), seen.end(), key) != seen.end()) {
                     b.G->RemoveRowBlock(r, 1);
                 } else {
                     seen.push_back(key);
                     ++r;
                 }
             }
             b.G->EndUpdate();
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bulk one(Form, c.disjunct, c.persistent), ref(Form, c.disjunct, c.persistent);
        for (Bulk* b : {&one, &ref}) {
            if (c.rectangle) {
                b->G->SetSelection({1, 4, 3, 9});
            } else {
                for (int d : {2, 3, 7, 8, 9, 14, 18, 19}) b->G->SetRowSelect(c.persistent ? b->G->DisplayToRealRow(d) : d, true);
                b->G->SetRowSelect(c.persistent ? b->G->DisplayToRealRow(5) : 5, true);
            }
            b->G->SetRow(10);
            b->Notices.clear();
        }
        const std::string before = one.State();
        c.bulk(one);
        c.oneByOne(ref);
        EXPECT_NE(one.State(), before);
        EXPECT_EQ(one.State(), ref.State());
    }
}

// The footer counts the rows that are left; a removed row's controls go.
TEST_F(BulkFixture, RemovalBySelectionRecountsTheFooterAndDropsTheRowsControls)
{
    Bulk b(Form, true, false);
    const int panelRow = b.G->RealToDisplayRow(15);  // the panel of (3, 15)
    for (int d : {1, 2, panelRow}) b.G->SetRowSelect(d, true);
    const int sum = std::stoi(b.G->Cells(1, b.G->RowCount() - 1));
    const int gone = std::stoi(b.G->Cells(1, 1)) + std::stoi(b.G->Cells(1, 2)) + 15;
    b.G->RemoveSelectedRows();
    EXPECT_EQ(std::stoi(b.G->Cells(1, b.G->RowCount() - 1)), sum - gone);
    EXPECT_FALSE(b.Panels[1]->Visible());
    for (const auto& ci : b.G->ControlItems()) EXPECT_NE(ci.Control, b.Panels[1]);
    // The control of (2, 20) is three rows higher now.
    bool moved = false;
    for (const auto& ci : b.G->ControlItems()) moved |= ci.Control == b.Panels[2] && ci.Y == 17;
    EXPECT_TRUE(moved);
}

// RemoveRowBlock and RemoveRows hide and drop the controls placed in their
// rows' cells (kept, such a control would stand on the row that moves in).
TEST_F(BulkFixture, RemoveRowBlockDropsTheControlsOfItsRows)
{
    Form.Show();
    Bulk b(Form, false, false);
    b.G->UnHideRowsAll();
    b.G->CellControlsUpdate();
    ASSERT_TRUE(b.Panels[0]->Visible());
    b.G->RemoveRowBlock(7, 2);  // rows 7 and 8: the panel of (2, 8)
    EXPECT_FALSE(b.Panels[0]->Visible());
    ASSERT_EQ(b.G->ControlItems().size(), 2u);
    EXPECT_EQ(b.G->ControlItems()[0].Y, 13);
    EXPECT_EQ(b.G->Cells(0, 7), "r9");
    b.G->RemoveRows(13, 1);  // the panel of (3, 13) goes too
    EXPECT_EQ(b.G->ControlItems().size(), 1u);
    for (const auto& ci : b.G->ControlItems()) EXPECT_NE(ci.Y, 13);
}

// Every clearing call ends with one cells-changed notice over what it
// cleared, and the footer counts the emptied cells.
TEST_F(BulkFixture, ClearingCallsNotifyOnceAndRecountTheFooter)
{
    struct Case {
        const char* name;
        std::function<void(TExStringGrid&)> clear;
        std::string rect, footer;
    };
    // Rows 1..24 hold 1..24 in column 1 (sum 300), all shown; one fixed
    // column, and the footer's row counts as a fixed footer.  ClearCols
    // takes the footer's own cell too, and its calculation with it.
    const Case cases[] = {
        {"ClearRows", [](TExStringGrid& g) { g.ClearRows(1, 3); }, "0,1,4,3", "294.00"},
        {"ClearCols", [](TExStringGrid& g) { g.ClearCols(1, 1); }, "1,0,1,25", ""},
        {"ClearNormalRows", [](TExStringGrid& g) { g.ClearNormalRows(2, 2); }, "1,2,4,3", "295.00"},
        {"ClearNormalCols", [](TExStringGrid& g) { g.ClearNormalCols(1, 2); }, "1,1,2,24", "0.00"},
        {"ClearNormalCells", [](TExStringGrid& g) { g.ClearNormalCells(); }, "1,1,4,24", "0.00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bulk b(Form, false, false);
        b.G->UnHideRowsAll();
        b.G->CalcFooter(-1);
        ASSERT_EQ(b.G->Cells(1, b.G->RowCount() - 1), "300.00");
        b.Notices.clear();
        c.clear(*b.G);
        EXPECT_EQ(b.Notices, std::vector<std::string>{c.rect});
        EXPECT_EQ(b.G->Cells(1, b.G->RowCount() - 1), c.footer);
    }
}

// The selected-cells list keeps its order and holds each cell once, also
// across counts and Shift ranges over thousands of cells.
TEST_F(BulkFixture, DisjunctCellsHoldEachCellOnceInOrder)
{
    auto* g = new TExStringGrid(&Form);
    g->SetParent(&Form);
    g->SetColCount(5);
    g->SetRowCount(3001);
    g->MouseActions()->SetDisjunctCellSelect(true);
    g->SetSelection({1, 1, 2, 3000});
    EXPECT_EQ(g->SelectedCellsCount(), 6000);
    g->SetSelection({2, 2000, 4, 3000});  // overlaps the first in column 2
    EXPECT_EQ(g->SelectedCellsCount(), 6000 + 2 * 1001);
    EXPECT_EQ(g->SelectedCell(0), gui::TPoint(1, 1));
    EXPECT_EQ(g->SelectedCell(3000), gui::TPoint(2, 1));
    EXPECT_EQ(g->SelectedCell(6000), gui::TPoint(3, 2000));
    EXPECT_TRUE(g->IsCellInSelectedList(2, 2500));
    EXPECT_FALSE(g->IsCellInSelectedList(3, 1999));
    g->ClearSelectedCells();
    EXPECT_FALSE(g->IsCellInSelectedList(2, 2500));
}

// Row flags: a row selected again keeps its place in the selection order;
// unselected it leaves, selected anew it goes to the end.
TEST_F(BulkFixture, RowFlagsKeepTheSelectionOrder)
{
    auto* g = new TExStringGrid(&Form);
    g->SetParent(&Form);
    g->SetRowCount(20);
    g->MouseActions()->SetDisjunctRowSelect(true);
    for (int r : {5, 2, 9, 5, 2}) g->SetRowSelect(r, true);
    g->SetRowSelect(2, false);
    g->SetRowSelect(3, false);  // not selected: no change
    g->SetRowSelect(2, true);
    std::vector<int> order;
    for (int i = 0; i < g->CountSelectedRows(); ++i) order.push_back(g->NthSelectedRow(i));
    EXPECT_EQ(order, (std::vector<int>{5, 9, 2}));
    g->RemoveRows(1, 1);  // the flags move up and the list is rebuilt ascending
    order.clear();
    for (int i = 0; i < g->CountSelectedRows(); ++i) order.push_back(g->NthSelectedRow(i));
    EXPECT_EQ(order, (std::vector<int>{1, 4, 8}));
    g->SetRowSelect(8, true);  // already listed
    EXPECT_EQ(g->CountSelectedRows(), 3);
}

// A wrapped cell measures as the canvas wraps it, whether it stays one line
// (measured once) or wraps.
TEST_F(BulkFixture, WrappedCellSizeIsTheCanvasWrappedSize)
{
    auto* g = new TExStringGrid(&Form);
    g->SetParent(&Form);
    g->SetColCount(3);
    g->SetRowCount(3);
    g->SetColWidths(1, 70);
    const std::string texts[] = {"abc", "abc   ", "   ", "Wide words wrap in a narrow cell", "Unbreakablewordlongerthanthecell",
                                 "two\nlines"};
    for (const std::string& t : texts) {
        SCOPED_TRACE(t);
        g->SetCells(1, 1, t);
        gui::TPoint size;
        g->GetCellTextSize(1, 1, size, false, true);
        gui::TCanvas* cv = g->Canvas();
        cv->Font()->Assign(g->Font());
        const gui::TPoint off = g->XYOffset();
        gui::TRect m(0, 0, g->ColWidths(1) - 2 * off.X - 4, g->RowHeights(1) - 2 * off.Y - 4);
        const int th = cv->DrawText(t, m, gui::DT_EDITCONTROL | gui::DT_NOPREFIX | gui::DT_CALCRECT | gui::DT_WORDBREAK);
        EXPECT_EQ(size, gui::TPoint(m.Width() + 2 * off.X, th + 2 * off.Y));
    }
}
