// Handlers that change the rows an operation goes on to use: an edit's
// validation and change handlers sorting or removing rows, a filter's
// progress handler sorting the rows or asking for the filter again.  The
// value typed lands in the record edited; the rows shown are exactly the
// ones the filter passes.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <set>
#include <stdexcept>
#include <string>
#include <utility>

#include "grid/ExGrid.h"
#include "grid/ExGridFilter.h"
#include "grid/ExInplaceEdit.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/ScopeGuard.h"

using namespace grid;

namespace ExGridHandlerReshapeTest {

// Names in column 1, amounts in column 2; editing on.
struct TRecords {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    TRecords()
    {
        Form.SetBounds(0, 0, 600, 400);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 300);
        G->SetColCount(3);
        G->SetRowCount(5);
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        const char* names[] = {"Dora", "Anna", "Carl", "Bert"};
        for (int r = 1; r <= 4; ++r) {
            G->SetCells(1, r, names[r - 1]);
            G->SetCells(2, r, std::to_string(r * 10));
        }
        Form.Show();
        G->SetFocus();
    }
    // name=amount of every record, in the order shown.
    std::string Rows() const
    {
        std::string s;
        for (int r = 1; r < G->RowCount(); ++r) s += G->Cells(1, r) + "=" + G->Cells(2, r) + " ";
        return s;
    }
    void SortByName()
    {
        G->SortSettings()->SetColumn(1);
        G->QSort();
    }
    void RemoveEmptyRecords()
    {
        for (int r = G->RowCount() - 1; r >= 1; --r)
            if (G->Cells(1, r).empty() && G->Cells(2, r).empty()) G->RemoveRows(r, 1);
    }
    void EditAmountOf(int row, const std::string& text)
    {
        G->MoveColRow(2, row, true, false);
        G->ShowEditor();
        auto* ed = G->InplaceEditor();
        ASSERT_TRUE(ed && ed->Visible());
        gui::sim::KeyPress(gui::VK_END, {}, ed);
        for (int i = 0; i < 5; ++i) gui::sim::KeyPress(gui::VK_BACK, {}, ed);
        gui::sim::TypeText(text, ed);
        gui::sim::KeyPress(gui::VK_RETURN, {}, ed);
    }
};

} // namespace ExGridHandlerReshapeTest

using ExGridHandlerReshapeTest::TRecords;

TEST(ExGridHandlerReshape, AnEditedValueLandsInTheEditedRecordWhateverTheHandlersMove)
{
    struct TCase {
        const char* Name;
        std::function<void(TRecords&)> Arrange;
        int EditRow;
        const char* Expected;
    };
    const TCase cases[] = {
        {"a change handler keeping the rows sorted by name",
         [](TRecords& t) { t.G->OnCellsChanged = [&t](rtl::TObject*, const gui::TRect&) { t.SortByName(); }; }, 1,
         "Anna=20 Bert=40 Carl=30 Dora=999 "},
        {"a validation handler sorting the rows",
         [](TRecords& t) {
             t.G->OnCellValidate = [&t](rtl::TObject*, int, int, std::string&, bool&) { t.SortByName(); };
         },
         1, "Anna=20 Bert=40 Carl=30 Dora=999 "},
        {"a validation handler removing an empty record above",
         [](TRecords& t) {
             t.G->SetCells(1, 1, "");
             t.G->SetCells(2, 1, "");
             t.G->OnCellValidate = [&t](rtl::TObject*, int, int, std::string&, bool&) { t.RemoveEmptyRecords(); };
         },
         3, "Anna=20 Carl=999 Bert=40 "},
        {"a change handler removing the edited record itself",
         [](TRecords& t) {
             // Its state outside it: each call runs on a copy of the handler.
             auto once = std::make_shared<bool>(true);
             t.G->OnCellsChanged = [&t, once](rtl::TObject*, const gui::TRect&) {
                 if (std::exchange(*once, false)) t.G->RemoveRows(1, 1);
             };
         },
         1, "Anna=20 Carl=30 Bert=40 "},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        TRecords t;
        c.Arrange(t);
        t.EditAmountOf(c.EditRow, "999");
        EXPECT_EQ(t.Rows(), c.Expected);
        EXPECT_LT(t.G->Row(), t.G->RowCount());
    }
}

TEST(ExGridHandlerReshape, ARefusedValueReopensTheEditorOnTheEditedRecordAfterASort)
{
    TRecords t;
    t.G->OnCellValidate = [&t](rtl::TObject*, int, int, std::string&, bool& valid) {
        t.SortByName();
        valid = false;
    };
    t.EditAmountOf(1, "999");  // Dora, row 4 once sorted
    EXPECT_EQ(t.Rows(), "Anna=20 Bert=40 Carl=30 Dora=10 ");
    EXPECT_EQ(t.G->Row(), 4);
    EXPECT_TRUE(t.G->EditorMode());
}

namespace ExGridHandlerReshapeTest {

// 20 rows of kind odd/even, filtered to the even ones.
struct TKinds {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    TKinds()
    {
        Form.SetBounds(0, 0, 600, 400);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 300);
        G->SetColCount(3);
        G->SetRowCount(21);
        G->SetCells(1, 0, "Kind");
        for (int r = 1; r <= 20; ++r) {
            G->SetCells(1, r, r % 2 ? "odd" : "even");
            G->SetCells(2, r, std::to_string(r));
        }
        TFilterData* f = G->Filter()->Add();
        f->SetColumn(1);
        f->SetCondition("even");
    }
    int Shown(const std::string& kind) const
    {
        int n = 0;
        for (int r = G->FixedRows(); r < G->RowCount(); ++r) n += G->Cells(1, r) == kind;
        return n;
    }
};

} // namespace ExGridHandlerReshapeTest

TEST(ExGridHandlerReshape, TheFilterShowsExactlyThePassingRowsWhateverItsProgressHandlerDoes)
{
    using ExGridHandlerReshapeTest::TKinds;
    struct TCase {
        const char* Name;
        std::function<void(TKinds&)> Act;
        bool ActiveAfter;
    };
    const TCase cases[] = {
        {"turning the filter on again", [](TKinds& k) { k.G->SetFilterActive(true); }, true},
        {"sorting the rows",
         [](TKinds& k) {
             k.G->SortSettings()->SetColumn(1);
             k.G->QSort();
         },
         true},
        {"removing a row", [](TKinds& k) { k.G->RemoveRows(1, 1); }, true},
        {"inserting a row", [](TKinds& k) { k.G->InsertRows(2, 1); }, true},
        {"applying the filter", [](TKinds& k) { k.G->ApplyFilter(); }, true},
        {"turning the filter off", [](TKinds& k) { k.G->SetFilterActive(false); }, false},
    };
    for (const TCase& c : cases) {
        for (int at : {1, 3, 20}) {
            SCOPED_TRACE(std::string(c.Name) + " at progress call " + std::to_string(at));
            TKinds k;
            int calls = 0;
            k.G->OnFilterProgress = [&](rtl::TObject*, int16_t) {
                if (++calls == at) c.Act(k);
            };
            k.G->SetFilterActive(true);
            EXPECT_EQ(k.G->FilterActive(), c.ActiveAfter);
            if (c.ActiveAfter) {
                EXPECT_EQ(k.Shown("odd"), 0);
                EXPECT_EQ(k.Shown(""), 0);  // an inserted empty row fails too
                EXPECT_EQ(k.Shown("even"), 10);
            }
            k.G->OnFilterProgress = nullptr;
            k.G->SetFilterActive(false);
            EXPECT_EQ(k.G->RowCount() + k.G->NumHiddenRows(), k.G->RowCount());
            EXPECT_GE(k.G->RowCount(), 20);
        }
    }
}

// A handler changing the filter's own conditions while the rows are tested
// (clearing them, adding one, changing one): the rows shown are those the
// conditions pass once it returned, none kept with the old verdict.
TEST(ExGridHandlerReshape, TheFilterShowsWhatItsConditionsPassAfterAHandlerChangedThem)
{
    using ExGridHandlerReshapeTest::TKinds;
    struct TCase {
        const char* Name;
        std::function<void(TKinds&)> Act;
        int Odd, Even;
    };
    const TCase cases[] = {
        {"clearing the conditions", [](TKinds& k) { k.G->Filter()->Clear(); }, 10, 10},
        {"adding the condition odd",
         [](TKinds& k) {
             TFilterData* f = k.G->Filter()->Add();
             f->SetColumn(1);
             f->SetCondition("odd");
         },
         0, 0},
        {"changing the condition to odd", [](TKinds& k) { k.G->Filter()->Items(0)->SetCondition("odd"); }, 10, 0},
    };
    for (const TCase& c : cases)
        for (bool custom : {false, true})
            for (int at : {1, 3, 20}) {
                SCOPED_TRACE(std::string(c.Name) + (custom ? " from OnCustomFilter" : " from OnFilterProgress") +
                             " at call " + std::to_string(at));
                TKinds k;
                int calls = 0;
                auto act = [&] {
                    if (++calls == at) c.Act(k);
                };
                if (custom) k.G->OnCustomFilter = [&](rtl::TObject*, int, bool&) { act(); };
                else k.G->OnFilterProgress = [&](rtl::TObject*, int16_t) { act(); };
                k.G->SetFilterActive(true);
                EXPECT_EQ(k.Shown("odd"), c.Odd);
                EXPECT_EQ(k.Shown("even"), c.Even);
            }
}

// A footer handler adding, inserting or removing rows while the footer is
// calculated: each value goes to the footer row as it is after the
// handler, and no data cell is overwritten.
TEST(ExGridHandlerReshape, AFooterHandlerChangingTheRowsWritesOnlyTheFooterRow)
{
    struct TCase {
        const char* Name;
        std::function<void(TExStringGrid&)> Act;
    };
    const TCase cases[] = {
        {"adds 3 rows", [](TExStringGrid& g) { g.SetRowCount(g.RowCount() + 3); }},
        {"cuts to 4 rows", [](TExStringGrid& g) { g.SetRowCount(4); }},
        {"inserts 2 rows at 3", [](TExStringGrid& g) { g.InsertRows(3, 2); }},
        {"removes row 2", [](TExStringGrid& g) { g.RemoveRows(2, 1); }},
    };
    for (const TCase& c : cases) {
        SCOPED_TRACE(c.Name);
        gui::TForm form(nullptr);
        form.SetBounds(0, 0, 600, 400);
        auto* g = new TExStringGrid(&form);
        g->SetParent(&form);
        g->SetBounds(0, 0, 500, 330);
        g->SetColCount(4);
        g->SetRowCount(12);
        g->FloatingFooter()->SetVisible(true);
        for (int r = 1; r <= 10; ++r) {
            g->SetCells(1, r, std::to_string(r));
            g->SetCells(2, r, "Item " + std::to_string(r));
        }
        g->GetCellProperties(1, 11)->SetCalcType(gridbase::TColumnCalcType::acCUSTOM);
        g->GetCellProperties(2, 11)->SetCalcType(gridbase::TColumnCalcType::acCUSTOM);
        int calls = 0;
        g->OnFooterCalc = [&](rtl::TObject*, int col, int, std::string& value) {
            value = "TOTAL" + std::to_string(col);
            if (++calls == 1) c.Act(*g);
        };
        g->CalcFooter(-1);
        g->OnFooterCalc = nullptr;
        const int footer = g->RowCount() - 1;
        EXPECT_EQ(g->Cells(1, footer), "TOTAL1");
        EXPECT_EQ(g->Cells(2, footer), "TOTAL2");
        // Every data row holds its own number and item, or nothing (a new row).
        for (int r = 1; r < footer; ++r) {
            const std::string n = g->Cells(1, r);
            EXPECT_TRUE(n.empty() ? g->Cells(2, r).empty() : g->Cells(2, r) == "Item " + n)
                << "row " << r << ": '" << n << "' '" << g->Cells(2, r) << "'";
        }
    }
}

// A display hook adding or removing columns while the columns are sized to
// their texts: the sizing ends without an error over the columns there are.
TEST(ExGridHandlerReshape, AutoSizingColumnsGoesOverTheColumnsAHandlerLeft)
{
    const std::pair<const char*, std::function<void(TExStringGrid&)>> cases[] = {
        {"cuts to 2 columns", [](TExStringGrid& g) { g.SetColCount(2); }},
        {"adds 3 columns", [](TExStringGrid& g) { g.SetColCount(g.ColCount() + 3); }},
    };
    for (const auto& [name, act] : cases)
        for (int at : {1, 7}) {
            SCOPED_TRACE(std::string(name) + " at call " + std::to_string(at));
            TRecords k;
            int calls = 0;
            k.G->OnGetDisplText = [&, act = act](rtl::TObject*, int, int, std::string&) {
                if (++calls == at) act(*k.G);
            };
            EXPECT_NO_THROW(k.G->AutoSizeColumns(true, 4));
            k.G->OnGetDisplText = nullptr;
            EXPECT_NO_THROW(k.G->AutoSizeColumns(true, 4));
            EXPECT_GT(k.G->ColWidths(1), k.G->ColWidths(0)) << "the names' column was not sized";
        }
}

// Grouping by column 2 (two values, two groups; amounts in column 3): a
// handler told of a cell change, at its 1st, 2nd, ... call of the grouping,
// ungrouping or sub-grouping, reshapes the rows or regroups.  A regrouping
// is refused with the call under way going on whole; a reshape stops the
// grouping with every record kept once, whole, and no row of the grouping
// left behind (hidden or not).
TEST(ExGridHandlerReshape, AGroupingsHandlerCannotRegroupItAndItsReshapeKeepsEveryRecord)
{
    using TStep = std::function<void(TExStringGrid&)>;
    struct TCase {
        const char* Name;
        bool Grouped;  // the call starts on the grid grouped
        TStep Run;
        TStep Act;
        const char* Refusal;  // nullptr: a reshape, no refusal
        int Added = 0;         // rows the handler puts in
    };
    const TStep group = [](TExStringGrid& g) { g.Group(2); };
    const TStep ungroup = [](TExStringGrid& g) { g.UnGroup(); };
    const TStep subGroup = [](TExStringGrid& g) { g.SubGroup(1); };
    const TCase cases[] = {
        {"ungrouping inside the grouping", false, group, ungroup,
         "The grid cannot be ungrouped while it is being grouped"},
        {"sub-grouping inside the grouping", false, group, subGroup,
         "The grid cannot be sub-grouped while it is being grouped"},
        {"ungrouping inside the ungrouping", true, ungroup, ungroup,
         "The grid cannot be ungrouped while it is being grouped"},
        {"sub-ungrouping inside the sub-grouping", true, subGroup, [](TExStringGrid& g) { g.SubUnGroup(1); },
         "The grid cannot be sub-ungrouped while it is being grouped"},
        {"a row inserted under the grouping", false, group, [](TExStringGrid& g) { g.InsertRows(1, 1); }, nullptr, 1},
        {"a row hidden under the grouping", false, group, [](TExStringGrid& g) { g.HideRow(2); }, nullptr},
        {"the first row hidden under the grouping", false, group, [](TExStringGrid& g) { g.HideRow(1); }, nullptr},
        {"a row moved under the grouping", false, group, [](TExStringGrid& g) { g.MoveRow(1, g.RowCount() - 2); },
         nullptr},
    };
    for (const TCase& c : cases)
        for (int k = 1; k <= 40; ++k) {
            SCOPED_TRACE(std::string(c.Name) + " at call " + std::to_string(k));
            TRecords rec;
            TExStringGrid& g = *rec.G;
            g.SetColCount(4);
            for (int r = 1; r <= 4; ++r) {
                g.SetCells(2, r, r % 2 ? "x" : "y");
                g.SetCells(3, r, std::to_string(r * 10));
            }
            if (c.Grouped) g.Group(2);
            std::string refused;
            int calls = 0;
            g.OnCellsChanged = [&](rtl::TObject*, const gui::TRect&) {
                if (++calls != k) return;
                try {
                    c.Act(g);
                } catch (const ZEziDoroZezuz& e) {
                    refused = e.what();
                }
            };
            c.Run(g);
            g.OnCellsChanged = nullptr;
            if (calls < k) break;
            if (c.Refusal) {
                EXPECT_EQ(refused, c.Refusal);
            }
            // Every record once, whole, its group's value back.
            g.UnGroup();
            g.UnHideRowsAll();
            std::multiset<std::string> records;
            for (int r = 1; r < g.RowCount(); ++r)
                if (!g.Cells(1, r).empty()) records.insert(g.Cells(1, r) + "=" + g.Cells(2, r) + "=" + g.Cells(3, r));
            EXPECT_EQ(records, (std::multiset<std::string>{"Anna=y=20", "Bert=y=40", "Carl=x=30", "Dora=x=10"}));
            EXPECT_EQ(g.RowCount(), 5 + c.Added) << "a row left over or lost";
        }
}

namespace ExGridHandlerReshapeTest {

// Eight records (name, kind x/y, class p/q, amount) grouped by kind with
// summary rows, merged header and summary rows.
struct TKindsGrouped {
    TRecords Rec;
    TExStringGrid& G = *Rec.G;
    std::multiset<std::string> Records;
    TKindsGrouped()
    {
        G.SetColCount(5);
        G.SetRowCount(9);
        const char* names[] = {"Anna", "Bert", "Carl", "Dora", "Emil", "Finn", "Gust", "Hugo"};
        for (int r = 1; r <= 8; ++r) {
            const std::string row[] = {names[r - 1], r % 2 ? "x" : "y", r % 4 < 2 ? "p" : "q", std::to_string(r * 10)};
            for (int c = 1; c <= 4; ++c) G.SetCells(c, r, row[c - 1]);
            Records.insert(row[0] + "=" + row[1] + "=" + row[2] + "=" + row[3]);
        }
        G.Grouping()->SetSummary(true);
        G.Grouping()->SetMergeHeader(true);
        G.Grouping()->SetMergeSummary(true);
        G.Grouping()->SetHeaderColor(gui::clYellow);
        G.Group(2);  // the class is column 2 now
    }
    // Every record there is, ungrouped; the records a handler removed aside.
    std::multiset<std::string> Ungrouped()
    {
        G.SubUnGroup(2);
        G.UnGroup();
        G.ExpandAll();
        G.UnHideRowsAll();
        std::multiset<std::string> records;
        for (int r = 1; r < G.RowCount(); ++r)
            if (!G.Cells(1, r).empty())
                records.insert(G.Cells(1, r) + "=" + G.Cells(2, r) + "=" + G.Cells(3, r) + "=" + G.Cells(4, r));
        return records;
    }
    // Every look, text and change handler calls act.
    void Arm(const std::function<void()>& act)
    {
        G.OnCellsChanged = [act](rtl::TObject*, const gui::TRect&) { act(); };
        G.OnGetCellColor = [act](rtl::TObject*, int, int, TGridDrawState, gui::TBrush*, gui::TFont*) { act(); };
        G.OnGetAlignment = [act](rtl::TObject*, int, int, TAlignment&, TVAlignment&) { act(); };
        G.OnGetDisplText = [act](rtl::TObject*, int, int, std::string&) { act(); };
    }
    void Disarm() { Arm([] {}); }
};

} // namespace ExGridHandlerReshapeTest

// A look, text or change handler of a sub-grouping or an ungrouping that
// removes, inserts or hides a row, contracts the groups, raises or regroups
// at its 1st, 2nd, ... call: afterwards every record is there once and
// whole, and a later UnGroup puts the grouped column back once.
TEST(ExGridHandlerReshape, ASubGroupingOrUngroupingKeepsEveryRecordWholeWhateverItsHandlersDo)
{
    using ExGridHandlerReshapeTest::TKindsGrouped;
    using TStep = std::function<void(TExStringGrid&)>;
    const std::pair<const char*, TStep> runs[] = {
        {"sub-grouping", [](TExStringGrid& g) { g.SubGroup(2); }},
        {"ungrouping", [](TExStringGrid& g) { g.UnGroup(); }},
    };
    const std::pair<const char*, TStep> acts[] = {
        {"removes a row", [](TExStringGrid& g) { g.RemoveRows(2, 1); }},
        {"inserts a row", [](TExStringGrid& g) { g.InsertRows(2, 1); }},
        {"hides a row", [](TExStringGrid& g) { g.HideRow(3); }},
        {"contracts the groups", [](TExStringGrid& g) { g.ContractAll(); }},
        {"raises", [](TExStringGrid&) { throw std::runtime_error("handler raised"); }},
        {"groups", [](TExStringGrid& g) { g.Group(3); }},
    };
    for (const auto& [run, Run] : runs)
        for (const auto& [act, Act] : acts)
            for (int k = 1;; ++k) {
                SCOPED_TRACE(std::string(run) + ": a handler " + act + " at call " + std::to_string(k));
                TKindsGrouped t;
                std::string removed;  // the name of a record the handler removed
                int calls = 0;
                bool inside = false;
                t.Arm([&, Act = Act] {
                    if (++calls != k || std::exchange(inside, true)) return;
                    auto out = rtl::OnScopeExit([&] { inside = false; });
                    const int rows = t.G.RowCount() + t.G.NumHiddenRows();
                    const std::string name = t.G.Cells(1, 2);
                    Act(t.G);
                    if (t.G.RowCount() + t.G.NumHiddenRows() < rows) removed = name;
                });
                try {
                    Run(t.G);
                } catch (const std::exception&) {
                }
                t.Disarm();
                if (calls < k) break;
                std::multiset<std::string> want = t.Records;
                if (const auto it = std::find_if(want.begin(), want.end(),
                                                 [&](const std::string& s) { return s.rfind(removed + "=", 0) == 0; });
                    !removed.empty() && it != want.end())
                    want.erase(it);
                ASSERT_EQ(t.Ungrouped(), want);
                EXPECT_EQ(t.G.ColCount(), 5) << "the grouped column put back twice";
                t.G.Group(2);
                t.G.UnGroup();
                EXPECT_EQ(t.G.ColCount(), 5);
                EXPECT_EQ(t.Ungrouped(), want);
            }
}

// A Group asked for by a handler of an ungrouping is refused as a
// regrouping, before it would be refused as a sort.
TEST(ExGridHandlerReshape, AGroupingFromAnUngroupingsHandlerIsRefusedAsARegrouping)
{
    ExGridHandlerReshapeTest::TKindsGrouped t;
    std::string refused;
    t.G.OnGetCellColor = [&](rtl::TObject*, int, int, TGridDrawState, gui::TBrush*, gui::TFont*) {
        if (!refused.empty()) return;
        try {
            t.G.Group(3);
        } catch (const ZEziDoroZezuz& e) {
            refused = e.what();
        }
    };
    t.G.UnGroup();
    t.G.OnGetCellColor = nullptr;
    EXPECT_EQ(refused, "The grid cannot be grouped while it is being grouped");
    EXPECT_EQ(t.Ungrouped(), t.Records);
}
