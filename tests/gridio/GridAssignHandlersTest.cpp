// Assign copies every cell whole, and the source's OnSaveCell and the
// target's OnLoadCell still see the cells a copy through the cell stream
// would show them; a handler that raises, reshapes or frees a grid stops
// the Assign with the target as it was.
#include <gtest/gtest.h>

#include <set>

#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Forms.h"

namespace GridAssignHandlersTest {

using grid::TExStringGrid;

struct AssignHandlersFixture : testing::Test {
    gui::TForm Form{nullptr};
    AssignHandlersFixture() { gridio::InstallGridIOHooks(); }
    ~AssignHandlersFixture() override { grid::SetGridIOHooks(nullptr); }
    TExStringGrid* NewGrid(int cols, int rows, const std::string& tag)
    {
        auto* g = new TExStringGrid(&Form);
        g->SetParent(&Form);
        g->SetColCount(cols);
        g->SetRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) g->SetCells(c, r, tag + std::to_string(c) + "." + std::to_string(r));
        return g;
    }
    // Every cell, hidden rows and columns shown first.
    static std::string State(TExStringGrid& g)
    {
        std::string s = std::to_string(g.ColCount()) + "x" + std::to_string(g.RowCount()) + ":";
        for (int r = 0; r < g.RowCount(); ++r)
            for (int c = 0; c < g.ColCount(); ++c) s += " " + g.Cells(c, r);
        return s;
    }
    static std::string WholeState(TExStringGrid& g)
    {
        g.UnHideRowsAll();
        g.UnHideColumnsAll();
        return State(g);
    }
};

// A source with a hidden row and column: the save handler sees every shown
// cell once (real column, shown row), the load handler each non-empty
// value; what they give is stored, the hidden cells come over as stored.
TEST_F(AssignHandlersFixture, HandlersSeeEveryShownCellAndTheirValuesAreStored)
{
    std::unique_ptr<TExStringGrid> src(NewGrid(4, 5, "s"));
    src->SetCells(2, 2, "two\r\nlines");
    src->SetCells(3, 3, "");
    src->HideRow(1);
    src->HideColumn(1);
    // Real cells (2, 2), (3, 0) and (0, 0) of the copy, and its loads.
    struct Case {
        const char* name;
        bool save, load;
        std::string cell22, cell30, cell00;
        int loads;
    };
    const std::vector<Case> cases = {
        {"save only", true, false, "<two\r\nlines>", "<s3.0>", "", 0},
        // 4 shown rows by 3 shown columns, one of them empty.
        {"load only", false, true, "[two\r\nlines]", "[s3.0]", "[s0.0]", 11},
        {"save and load", true, true, "[<two\r\nlines>]", "[<s3.0>]", "", 10},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        std::unique_ptr<TExStringGrid> g(NewGrid(2, 2, "g"));
        std::set<std::pair<int, int>> saved;
        int loads = 0;
        src->OnSaveCell = nullptr;
        if (k.save)
            src->OnSaveCell = [&](rtl::TObject* sender, int c, int r, std::string& v) {
                EXPECT_EQ(sender, src.get());
                EXPECT_TRUE(saved.insert({c, r}).second) << c << "," << r;
                // A value made empty leaves the copy's cell empty.
                v = (v.empty() || (c == 0 && r == 0)) ? std::string() : "<" + v + ">";
            };
        if (k.load)
            g->OnLoadCell = [&](rtl::TObject* sender, int, int, std::string& v) {
                EXPECT_EQ(sender, g.get());
                EXPECT_FALSE(v.empty());
                ++loads;
                v = "[" + v + "]";
            };
        g->Assign(src.get());
        g->OnLoadCell = nullptr;
        if (k.save) {
            std::set<std::pair<int, int>> expected;
            for (int r = 0; r < 4; ++r)
                for (int c : {0, 2, 3}) expected.insert({c, r});
            EXPECT_EQ(saved, expected);
        }
        EXPECT_EQ(loads, k.loads);
        g->UnHideRowsAll();
        g->UnHideColumnsAll();
        EXPECT_EQ(g->Cells(2, 2), k.cell22);
        EXPECT_EQ(g->Cells(3, 0), k.cell30);
        EXPECT_EQ(g->Cells(0, 0), k.cell00);
        EXPECT_EQ(g->Cells(3, 3), "");
        // The hidden row and column come over as the source holds them.
        EXPECT_EQ(g->Cells(1, 1), "s1.1");
        EXPECT_EQ(g->Cells(1, 3), "s1.3");
        EXPECT_EQ(g->Cells(3, 1), "s3.1");
    }
    // With SaveHiddenCells the source's writer saves its hidden column too
    // (by storage index): the handlers see it; the hidden row stays as stored.
    src->OnSaveCell = nullptr;
    src->SetSaveHiddenCells(true);
    std::unique_ptr<TExStringGrid> g(NewGrid(2, 2, "g"));
    g->OnLoadCell = [](rtl::TObject*, int, int, std::string& v) { v = "[" + v + "]"; };
    g->Assign(src.get());
    g->OnLoadCell = nullptr;
    g->UnHideRowsAll();
    g->UnHideColumnsAll();
    EXPECT_EQ(g->Cells(1, 0), "[s1.0]");
    EXPECT_EQ(g->Cells(1, 4), "[s1.4]");
    EXPECT_EQ(g->Cells(2, 1), "s2.1");
}

// A handler raising at its 1st or 5th call, one that hides a row of either
// grid, and one that frees either grid: Assign raises and the target is as
// before (or gone), the source as it was.  The source is no longer read once
// its save handler has none: a load handler may change it.
TEST_F(AssignHandlersFixture, AStoppedOrReshapedOrFreedRunLeavesTheTargetAsBefore)
{
    enum class Act { Raise1, Raise5, HideSourceRow, HideTargetRow, FreeSource, FreeTarget };
    const std::vector<std::pair<const char*, Act>> acts = {
        {"raise at call 1", Act::Raise1},        {"raise at call 5", Act::Raise5},
        {"hide a source row", Act::HideSourceRow}, {"hide a target row", Act::HideTargetRow},
        {"free the source", Act::FreeSource},    {"free the target", Act::FreeTarget},
    };
    for (bool onSave : {true, false})
        for (const auto& [name, act] : acts) {
            SCOPED_TRACE(std::string(onSave ? "OnSaveCell: " : "OnLoadCell: ") + name);
            TExStringGrid* src = NewGrid(4, 5, "s");
            TExStringGrid* g = NewGrid(3, 6, "g");
            g->HideColumn(1);
            g->HideRow(2);
            const std::string srcBefore = State(*src);
            std::string gBefore;
            {
                std::unique_ptr<TExStringGrid> copy(NewGrid(3, 6, "g"));
                gBefore = State(*copy);
            }
            bool srcGone = false, gGone = false;
            int calls = 0;
            const auto handler = [&](rtl::TObject*, int, int, std::string& v) {
                ++calls;
                v += "!";
                switch (act) {
                case Act::Raise1: if (calls == 1) throw std::runtime_error("stop"); break;
                case Act::Raise5: if (calls == 5) throw std::runtime_error("stop"); break;
                case Act::HideSourceRow: if (calls == 3) src->HideRow(3); break;
                case Act::HideTargetRow: if (calls == 3) g->HideRow(3); break;
                case Act::FreeSource: if (calls == 3) { delete src; srcGone = true; } break;
                case Act::FreeTarget: if (calls == 3) { delete g; gGone = true; } break;
                }
            };
            if (onSave) src->OnSaveCell = handler;
            else g->OnLoadCell = handler;
            if (act == Act::HideSourceRow && !onSave) {
                g->Assign(src);
                EXPECT_EQ(g->RowCount(), 5);
                EXPECT_EQ(g->Cells(3, 4), "s3.4!");
                delete src;
                continue;
            }
            EXPECT_ANY_THROW(g->Assign(src));
            if (!srcGone && act != Act::HideSourceRow) {
                EXPECT_EQ(State(*src), srcBefore);
            }
            if (srcGone) src = NewGrid(4, 5, "s");
            if (!gGone) {
                g->OnLoadCell = nullptr;
                EXPECT_EQ(WholeState(*g), gBefore);
                // The Assign runs whole once the handlers let it.
                src->OnSaveCell = nullptr;
                src->UnHideRowsAll();
                g->Assign(src);
                EXPECT_EQ(State(*g), State(*src));
                delete g;
            }
            delete src;
        }
}

} // namespace GridAssignHandlersTest
