// The grid's look (visual properties file) and column states read while a
// handler of any event raises or reshapes the grid at its 1st, 2nd, ...
// call: the grid ends as before the read or as the read's source says,
// never a mix of both.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "GridEventArms.h"
#include "GridFreeAtCall.h"
#include "StoppedFixture.h"
#include "gridio/GridColumnStates.h"
#include "gridio/GridVisualProps.h"

namespace GridLayoutHandlersTest {

using namespace GridStoppedLoadTest;

// Every event's handler runs step; the calls of all of them are counted
// together.
void ArmAll(TExStringGrid& g, const std::function<void()>& step)
{
    for (const TArmRow& row : EveryGridEvent())
        row.Arm(g, step);
}

struct LayoutFixture : StoppedFixture {
    // The look as the file holds it, and what setting Look changes beside it.
    std::string Look(TExStringGrid& g)
    {
        const std::string f = File("seen.txt");
        gridio::SaveVisualProps(g, f);
        std::ifstream in(f, std::ios::binary);
        std::string s((std::istreambuf_iterator<char>(in)), {});
        s += "fixed " + std::to_string(g.FixedColor()) + " selection " +
             std::to_string(static_cast<int>(g.SelectionStyle())) + " gradient " + std::to_string(g.KVRGradientFrom()) +
             "," + std::to_string(g.KVRGradientHoverFrom()) + "," +
             std::to_string(g.ControlLook()->FixedGradientHoverFrom());
        return s;
    }
    // A states text that moves, hides and sizes columns of an 8-column grid.
    const std::string kStates = "8#40,41,42,43,44,45,46,47#1,0,3,2,7,4,5,6#1,1,1,0,1,1,0,1";
    void StorePositionsIn(TExStringGrid& g)
    {
        g.ColumnSize()->SetLocation(grid::TColumnSizeLocation::clIniFile);
        g.ColumnSize()->SetKey(File("positions.ini"));
        g.ColumnSize()->SetSection("Layout");
    }
    using Read = std::function<void(TExStringGrid&)>;
    // The states text, and the positions of its order stored for a grid
    // that StorePositionsIn.
    std::vector<std::pair<const char*, Read>> LayoutReads()
    {
        TExStringGrid* src = NewGrid(8, 4);
        StorePositionsIn(*src);
        gridio::StringToColumnStates(*src, kStates);
        gridio::SaveColPositions(*src);
        delete src;
        return {
            {"states text", [this](TExStringGrid& g) { gridio::StringToColumnStates(g, kStates); }},
            {"stored positions", [](TExStringGrid& g) { gridio::LoadColPositions(g); }},
        };
    }
    // Every column by its texts, shown or hidden, its width, and the order
    // record.
    static std::string Layout(TExStringGrid& g)
    {
        std::string s = std::to_string(g.ColCount()) + " shown:";
        for (int c = 0; c < g.ColCount(); ++c)
            s += " " + g.Cells(c, 1) + "/" + std::to_string(g.ColWidths(c));
        s += "; all:";
        for (int c = 0; c < g.AllColCount(); ++c)
            s += " " + g.GetRawCellText(c, 1) + (g.IsHiddenColumn(c) ? "(hidden)" : "");
        s += "; order";
        for (int p : g.ColumnOrderList())
            s += " " + std::to_string(p);
        return s;
    }
};

// A file whose every kind of value differs from a fresh grid's, Look too:
// a load taking back only the file's lines would miss what Look sets.
TEST_F(LayoutFixture, ALookLoadStoppedByAnyHandlerGivesTheLookBackWhole)
{
    const std::string file = File("look.txt");
    {
        TExStringGrid* src = NewGrid(5, 8);
        src->SetLook(grid::TGridLook::glXP);
        src->SetColor(gui::clRed);
        src->SetGridLineColor(gui::clGreen);
        src->SetSearchFooterColor(gui::clYellow);
        src->FloatingFooter()->SetColor(gui::clAqua);
        src->Font()->SetSize(13);
        src->Bands()->SetActive(true);
        src->Balloon()->SetTransparency(100);
        src->Grouping()->SetHeaderColor(gui::clMaroon);
        src->BackGround()->SetColor(gui::clNavy);
        gridio::SaveVisualProps(*src, file);
        delete src;
    }
    std::string loaded;
    {
        TExStringGrid* g = NewGrid(5, 8);
        gridio::LoadVisualProps(*g, file);
        loaded = Look(*g);
        delete g;
    }
    int raised = 0;
    for (const TArmRow& arm : EveryGridEvent())
        for (int at = 1;; ++at) {
            SCOPED_TRACE(std::string(arm.Name) + " raising at call " + std::to_string(at));
            TExStringGrid* g = NewGrid(5, 8);
            const std::string before = Look(*g);
            ASSERT_NE(before, loaded);
            int calls = 0;
            arm.Arm(*g, [&] {
                if (++calls == at) throw std::runtime_error("raise");
            });
            bool stopped = false;
            try {
                gridio::LoadVisualProps(*g, file);
            } catch (const std::runtime_error&) {
                stopped = true;
            }
            arm.Arm(*g, [] {});
            EXPECT_EQ(Look(*g), stopped ? before : loaded);
            raised += stopped;
            // The grid reads the file whole afterwards.
            gridio::LoadVisualProps(*g, file);
            EXPECT_EQ(Look(*g), loaded);
            delete g;
            if (calls < at) break;
        }
    EXPECT_GE(raised, 2) << "both footers' making handlers were reached";
}

// A states text moving, hiding and sizing columns, and the stored positions
// of its order, read into a fresh grid and into one with a layout of its
// own, while a handler of every event raises or reshapes the grid at one call.
TEST_F(LayoutFixture, ALayoutReadUnderReshapingHandlersEndsAsBeforeOrAsItsSource)
{
    const auto reads = LayoutReads();
    struct Start {
        const char* Name;
        int Cols;
        std::function<void(TExStringGrid&)> Shape;
    };
    // Stored positions name every column of the grid they are read into:
    // they are read into grids of the source's 8 columns only.
    const Start starts[] = {
        {"fresh grid", 8, [](TExStringGrid&) {}},
        {"fresh grid of 10 columns", 10, [](TExStringGrid&) {}},
        {"grid with moved, hidden and sized columns", 8,
         [](TExStringGrid& g) {
             g.MoveColumn(2, 6);
             g.HideColumn(5);
             g.SetColWidths(1, 77);
         }},
    };
    struct Reshape {
        const char* Name;
        std::function<void(TExStringGrid&)> Do;
    };
    const Reshape reshapes[] = {
        {"raises", [](TExStringGrid&) { throw std::runtime_error("raise"); }},
        {"hides column 2",
         [](TExStringGrid& g) {
             if (g.ColCount() > 2) g.HideColumn(2);
         }},
        {"moves column 1 to 5",
         [](TExStringGrid& g) {
             if (g.ColCount() > 5) g.MoveColumn(1, 5);
         }},
        {"inserts a column at 1", [](TExStringGrid& g) { g.InsertCols(1, 1); }},
        {"removes column 1",
         [](TExStringGrid& g) {
             if (g.ColCount() > 2) g.RemoveCols(1, 1);
         }},
        {"shows every column", [](TExStringGrid& g) { g.UnHideColumnsAll(); }},
    };
    for (const auto& [readName, readLayout] : reads)
        for (const Start& start : starts) {
            if (start.Cols != 8 && std::string(readName) == "stored positions") continue;
            const auto held = [&] {
                TExStringGrid* g = NewGrid(start.Cols, 4);
                StorePositionsIn(*g);
                start.Shape(*g);
                return g;
            };
            std::string read;
            {
                TExStringGrid* g = held();
                readLayout(*g);
                read = Layout(*g);
                delete g;
            }
            for (const Reshape& re : reshapes)
                for (int at = 1;; ++at) {
                    SCOPED_TRACE(std::string(readName) + " into a " + start.Name + ", a handler that " + re.Name +
                                 " at call " + std::to_string(at));
                    TExStringGrid* g = held();
                    const std::string before = Layout(*g);
                    int calls = 0;
                    ArmAll(*g, [&calls, at, g, &re] {
                        if (++calls == at) re.Do(*g);
                    });
                    std::string error;
                    try {
                        readLayout(*g);
                    } catch (const std::exception& e) {
                        error = e.what();
                    }
                    ArmAll(*g, [] {});
                    const std::string now = Layout(*g);
                    if (error.empty())
                        EXPECT_EQ(now, read);
                    else
                        EXPECT_EQ(now, before) << error;
                    // The grid reads its source whole afterwards.
                    readLayout(*g);
                    EXPECT_EQ(Layout(*g), read);
                    delete g;
                    if (calls < at) break;
                }
        }
}

// A handler freeing the grid at any call of a layout read ends the read
// there, touching nothing of the grid (checked under the sanitizers).
TEST_F(LayoutFixture, ALayoutReadWhoseHandlerFreesTheGridStopsThere)
{
    for (const auto& [readName, readLayout] : LayoutReads())
        for (int at = 1;; ++at) {
            SCOPED_TRACE(std::string(readName) + ", the grid freed at call " + std::to_string(at));
            TExStringGrid* g = NewGrid(8, 4);
            StorePositionsIn(*g);
            g->MoveColumn(2, 6);
            g->HideColumn(5);
            TFreeAtCall counter{0, at, g};
            ArmAll(*g, [&counter] { counter.Hit(); });
            EXPECT_NO_THROW(readLayout(*g));
            if (counter.Grid) {
                ArmAll(*counter.Grid, [] {});
                delete counter.Grid;
            }
            if (counter.Calls < at) break;
        }
}

} // namespace GridLayoutHandlersTest
