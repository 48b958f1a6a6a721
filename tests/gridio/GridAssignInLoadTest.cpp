// Assign into a grid from inside that grid's own load (a load handler
// calling it) is refused before it changes anything, as a second load is:
// never half applied under a load that then goes on or is taken back.
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "gridio/GridBinary.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Forms.h"

namespace GridAssignInLoadTest {

struct AssignInLoadFixture : testing::Test {
    gui::TForm Form{nullptr};
    std::filesystem::path Dir = tectest::ScratchDir("assign-in-load");
    AssignInLoadFixture() { gridio::InstallGridIOHooks(); }
    std::unique_ptr<grid::TExStringGrid> NewGrid(int cols, int rows, const std::string& tag)
    {
        auto g = std::make_unique<grid::TExStringGrid>(&Form);
        g->SetParent(&Form);
        g->SetColCount(cols);
        g->SetRowCount(rows);
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) g->SetCells(c, r, tag + std::to_string(c) + "." + std::to_string(r));
        return g;
    }
    static std::string State(grid::TExStringGrid& g)
    {
        std::string s = std::to_string(g.ColCount()) + "x" + std::to_string(g.RowCount()) + " w" + std::to_string(g.ColWidths(1)) + ":";
        for (int r = 0; r < g.RowCount(); ++r)
            for (int c = 0; c < g.ColCount(); ++c) s += " " + g.Cells(c, r);
        return s;
    }
};

TEST_F(AssignInLoadFixture, AssignFromInsideTheGridsOwnLoadIsRefused)
{
    const std::string csv = (Dir / "outer.csv").string();
    gridio::TGridFiles(*NewGrid(4, 30, "f")).SaveToCSV(csv, false);
    auto source = NewGrid(9, 2, "s");
    source->SetColWidths(1, 123);
    auto loaded = NewGrid(5, 5, "g");
    gridio::TGridFiles(*loaded).LoadFromCSV(csv, -1);
    const std::string whole = State(*loaded);

    for (bool assignCells : {false, true})
        for (bool swallow : {false, true}) {
            SCOPED_TRACE(std::string(assignCells ? "AssignCells" : "Assign") + (swallow ? ", refusal swallowed" : ""));
            auto g = NewGrid(5, 5, "g");
            const std::string before = State(*g);
            int calls = 0;
            std::string refusal;
            g->OnLoadCell = [&](rtl::TObject*, int, int, std::string&) {
                if (++calls != 7) return;
                try {
                    if (assignCells) g->AssignCells(source.get());
                    else g->Assign(source.get());
                } catch (const grid::ZEziDoroZezuz& e) {
                    refusal = e.Message();
                    if (!swallow) throw;
                }
            };
            if (swallow) {
                gridio::TGridFiles(*g).LoadFromCSV(csv, -1);
                EXPECT_EQ(State(*g), whole);
            } else {
                EXPECT_THROW(gridio::TGridFiles(*g).LoadFromCSV(csv, -1), grid::ZEziDoroZezuz);
                EXPECT_EQ(State(*g), before);
            }
            EXPECT_EQ(refusal, "A load into this grid is already running: Assign cannot run from inside it");
            // Once the load is over, Assign runs.
            g->OnLoadCell = nullptr;
            g->Assign(source.get());
            EXPECT_EQ(State(*g), State(*source));
        }
}

// A handler copying cells into the target while an Assign runs (from the
// target's load or the source's save handler; from another grid or from the
// target itself) is refused as a nested Assign is: the target is given back,
// never left emptied or half copied under an Assign that reports success.
TEST_F(AssignInLoadFixture, CellCopyIntoTheTargetFromInsideItsAssignIsRefused)
{
    auto source = NewGrid(4, 4, "s");
    auto other = NewGrid(4, 4, "o");
    const struct {
        const char* name;
        bool fromSave;
        bool self;
        int call;
    } cases[] = {
        {"OnLoadCell, AssignCells(target)", false, true, 2},
        {"OnLoadCell, AssignCells(other)", false, false, 1},
        {"OnLoadCell, AssignCells(other) later", false, false, 3},
        {"OnSaveCell, AssignCells(target)", true, true, 2},
        {"OnSaveCell, AssignCells(other)", true, false, 1},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto g = NewGrid(4, 4, "g");
        const std::string before = State(*g);
        int calls = 0;
        std::string refusal;
        const auto copy = [&] {
            if (++calls != k.call) return;
            try {
                g->AssignCells(k.self ? g.get() : other.get());
            } catch (const grid::ZEziDoroZezuz& e) {
                refusal = e.Message();
                throw;
            }
        };
        g->OnLoadCell = [&](rtl::TObject*, int, int, std::string&) { if (!k.fromSave) copy(); };
        source->OnSaveCell = [&](rtl::TObject*, int, int, std::string&) { if (k.fromSave) copy(); };
        EXPECT_THROW(g->Assign(source.get()), grid::ZEziDoroZezuz);
        EXPECT_EQ(refusal, "A load into this grid is already running: Assign cannot run from inside it");
        EXPECT_EQ(State(*g), before);
        // Once the Assign is over, both copies run.
        g->OnLoadCell = nullptr;
        source->OnSaveCell = nullptr;
        g->Assign(source.get());
        EXPECT_EQ(State(*g), State(*source));
        g->AssignCells(other.get());
        EXPECT_EQ(State(*g), State(*other));
    }
}

// A cell stream loaded at a point is a load as the others: from a handler
// inside an Assign into the same grid it is refused, the grid given back.
TEST_F(AssignInLoadFixture, CellStreamLoadIntoTheTargetFromInsideItsAssignIsRefused)
{
    auto source = NewGrid(4, 4, "s");
    auto block = NewGrid(2, 2, "b");
    for (const bool fromSave : {false, true}) {
        SCOPED_TRACE(fromSave ? "OnSaveCell" : "OnLoadCell");
        auto g = NewGrid(4, 4, "g");
        const std::string before = State(*g);
        int calls = 0;
        std::string refusal;
        const auto load = [&] {
            if (++calls != 2) return;
            rtl::TMemoryStream s;
            gridio::SaveRectToBinStream(*block, gui::TRect{0, 0, 1, 1}, s);
            s.SetPosition(0);
            try {
                gridio::LoadAtPointFromBinStream(*g, gui::TPoint{1, 1}, s);
            } catch (const grid::ZEziDoroZezuz& e) {
                refusal = e.Message();
                throw;
            }
        };
        g->OnLoadCell = [&](rtl::TObject*, int, int, std::string&) { if (!fromSave) load(); };
        source->OnSaveCell = [&](rtl::TObject*, int, int, std::string&) { if (fromSave) load(); };
        EXPECT_THROW(g->Assign(source.get()), grid::ZEziDoroZezuz);
        EXPECT_EQ(refusal, "A load into this grid is already running: a load or paste cannot start from inside it");
        EXPECT_EQ(State(*g), before);
        source->OnSaveCell = nullptr;
    }
}

} // namespace GridAssignInLoadTest
