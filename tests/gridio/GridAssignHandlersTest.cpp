// Assign copies every cell whole, and the source's OnSaveCell and the
// target's OnLoadCell still see the cells a copy through the cell stream
// would show them; a handler that raises, reshapes or frees a grid stops
// the Assign with the target as it was.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Forms.h"

namespace GridAssignHandlersTest {

using grid::TExStringGrid;

struct AssignHandlersFixture : testing::Test {
    gui::TForm Form{nullptr};
    // Installs the grid IO hooks for each test; the destructor clears them with nullptr, so no
    // test's hooks are left set for the next one.
    AssignHandlersFixture() { gridio::InstallGridIOHooks(); }
    ~AssignHandlersFixture() override { grid::SetGridIOHooks(nullptr); }
    // Callers take ownership of the returned grid and free it themselves, by unique_ptr or delete.
    // Each cell holds the tag, its column, a dot and its row, so NewGrid(4, 5, "s") puts "s3.0" at
    // column 3, row 0 and every copied value shows where it came from.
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
        // Starts with the counts, then adds each cell after a space, row by row: a 2 by 1 grid
        // tagged "g" gives "2x1: g0.0 g1.0". Grids are compared as these strings, so a failed
        // check prints both tables.
        std::string s = std::to_string(g.ColCount()) + "x" + std::to_string(g.RowCount()) + ":";
        for (int r = 0; r < g.RowCount(); ++r)
            for (int c = 0; c < g.ColCount(); ++c) s += " " + g.Cells(c, r);
        return s;
    }
    // Unhides every row and column of g before reading it, so it changes the grid; it is used only
    // where the hidden state no longer matters.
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
    // Its cells are "sC.R", so the expectations below name the source cell each copied value came
    // from.
    std::unique_ptr<TExStringGrid> src(NewGrid(4, 5, "s"));
    // A value with a line break checks that the handlers and the copy carry it whole.
    src->SetCells(2, 2, "two\r\nlines");
    // The empty (3, 3) shows how empty values are handled: the save handler keeps them empty, and
    // the load handler must never receive one.
    src->SetCells(3, 3, "");
    // With row 1 and column 1 hidden, 4 rows by 3 columns are shown, which is 12 cells.
    src->HideRow(1);
    src->HideColumn(1);
    // Real cells (2, 2), (3, 0) and (0, 0) of the copy, and its loads.
    struct Case {
        const char* name;
        bool save, load;
        // Expected text of these real cells in the copy, read after unhiding it.
        std::string cell22, cell30, cell00;
        // Expected number of load handler calls.
        int loads;
    };
    // Load only sees 12 shown cells minus the empty (3, 3), which gives 11. With save as well, the
    // save handler also empties (0, 0), so 10 values remain and cell00 is "".
    const std::vector<Case> cases = {
        {"save only", true, false, "<two\r\nlines>", "<s3.0>", "", 0},
        // 4 shown rows by 3 shown columns, one of them empty.
        {"load only", false, true, "[two\r\nlines]", "[s3.0]", "[s0.0]", 11},
        {"save and load", true, true, "[<two\r\nlines>]", "[<s3.0>]", "", 10},
    };
    // The source is shared by all cases, but each case gets a fresh target and sets its own
    // handlers.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The target starts as 2 by 2, so Assign has to grow it to the source's 4 by 5.
        std::unique_ptr<TExStringGrid> g(NewGrid(2, 2, "g"));
        std::set<std::pair<int, int>> saved;
        int loads = 0;
        // Clears the save handler left by the previous case, because the source outlives each
        // iteration.
        src->OnSaveCell = nullptr;
        if (k.save)
            src->OnSaveCell = [&](rtl::TObject* sender, int c, int r, std::string& v) {
                EXPECT_EQ(sender, src.get());
                // A false second member means this cell was saved twice; the message prints its
                // position.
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
        // Drops the handler, which captures this iteration's locals, before g is used again.
        g->OnLoadCell = nullptr;
        if (k.save) {
            std::set<std::pair<int, int>> expected;
            // Expects 4 shown rows times the real columns 0, 2 and 3, which is 12 pairs, and
            // together with the insert check each pair exactly once.
            for (int r = 0; r < 4; ++r)
                for (int c : {0, 2, 3}) expected.insert({c, r});
            EXPECT_EQ(saved, expected);
        }
        EXPECT_EQ(loads, k.loads);
        // Unhides the copy so that the checks below address cells by the source's real indices.
        g->UnHideRowsAll();
        g->UnHideColumnsAll();
        EXPECT_EQ(g->Cells(2, 2), k.cell22);
        EXPECT_EQ(g->Cells(3, 0), k.cell30);
        EXPECT_EQ(g->Cells(0, 0), k.cell00);
        // Stays empty in every case: the save handler keeps it empty, and the load handler is
        // never called for it.
        EXPECT_EQ(g->Cells(3, 3), "");
        // The hidden row and column come over as the source holds them.
        EXPECT_EQ(g->Cells(1, 1), "s1.1");
        // Is in the hidden column, so it comes over without going through either handler.
        EXPECT_EQ(g->Cells(1, 3), "s1.3");
        // Is in the hidden row, so it also comes over unwrapped.
        EXPECT_EQ(g->Cells(3, 1), "s3.1");
    }
    // With SaveHiddenCells the source's writer saves its hidden column too
    // (by storage index): the handlers see it; the hidden row stays as stored.
    src->OnSaveCell = nullptr;
    // From here the hidden column goes through the handlers, while the hidden row still does not.
    src->SetSaveHiddenCells(true);
    std::unique_ptr<TExStringGrid> g(NewGrid(2, 2, "g"));
    // Only a load handler is set, so a "[...]" value proves that the cell reached the cell stream.
    g->OnLoadCell = [](rtl::TObject*, int, int, std::string& v) { v = "[" + v + "]"; };
    g->Assign(src.get());
    g->OnLoadCell = nullptr;
    g->UnHideRowsAll();
    g->UnHideColumnsAll();
    // (1, 0) and (1, 4) lie in the hidden column and come back wrapped; (2, 1) lies in the hidden
    // row and comes back as stored.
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
    // Each of the six acts is run once from each handler, which makes 12 runs.
    enum class Act { Raise1, Raise5, HideSourceRow, HideTargetRow, FreeSource, FreeTarget };
    const std::vector<std::pair<const char*, Act>> acts = {
        {"raise at call 1", Act::Raise1},        {"raise at call 5", Act::Raise5},
        {"hide a source row", Act::HideSourceRow}, {"hide a target row", Act::HideTargetRow},
        {"free the source", Act::FreeSource},    {"free the target", Act::FreeTarget},
    };
    for (bool onSave : {true, false})
        for (const auto& [name, act] : acts) {
            SCOPED_TRACE(std::string(onSave ? "OnSaveCell: " : "OnLoadCell: ") + name);
            // Both grids are raw pointers because the handler may delete either one; the flags
            // below stop a second free.
            TExStringGrid* src = NewGrid(4, 5, "s");
            TExStringGrid* g = NewGrid(3, 6, "g");
            // The target hides a column and a row of its own, so a restore must also give back
            // cells it does not show.
            g->HideColumn(1);
            g->HideRow(2);
            const std::string srcBefore = State(*src);
            std::string gBefore;
            {
                // An unhidden twin of the target gives the full 3 by 6 table for gBefore, to be
                // compared with WholeState after the failed Assign.
                std::unique_ptr<TExStringGrid> copy(NewGrid(3, 6, "g"));
                gBefore = State(*copy);
            }
            bool srcGone = false, gGone = false;
            int calls = 0;
            // The same handler serves either role. It appends "!" so that a stored handled value
            // can be recognised, as "s3.4!" below shows.
            const auto handler = [&](rtl::TObject*, int, int, std::string& v) {
                ++calls;
                v += "!";
                switch (act) {
                case Act::Raise1: if (calls == 1) throw std::runtime_error("stop"); break;
                case Act::Raise5: if (calls == 5) throw std::runtime_error("stop"); break;
                // Acts at the third call, after some cells have already been handled.
                case Act::HideSourceRow: if (calls == 3) src->HideRow(3); break;
                case Act::HideTargetRow: if (calls == 3) g->HideRow(3); break;
                case Act::FreeSource: if (calls == 3) { delete src; srcGone = true; } break;
                case Act::FreeTarget: if (calls == 3) { delete g; gGone = true; } break;
                }
            };
            if (onSave) src->OnSaveCell = handler;
            else g->OnLoadCell = handler;
            // Hiding a source row from the load handler does not stop the Assign, because the
            // source is no longer read then. The copy keeps all 5 rows, and the last cell carries
            // the load handler's "!".
            if (act == Act::HideSourceRow && !onSave) {
                g->Assign(src);
                EXPECT_EQ(g->RowCount(), 5);
                EXPECT_EQ(g->Cells(3, 4), "s3.4!");
                delete src;
                continue;
            }
            // Every other combination has to make Assign raise.
            EXPECT_ANY_THROW(g->Assign(src));
            // The source is compared only if it still exists and was not reshaped on purpose.
            if (!srcGone && act != Act::HideSourceRow) {
                EXPECT_EQ(State(*src), srcBefore);
            }
            // Replaces a freed source with an identical one, so the follow-up Assign still has
            // something to copy.
            if (srcGone) src = NewGrid(4, 5, "s");
            if (!gGone) {
                // Removes the handler so that neither the check nor the follow-up Assign runs it
                // again.
                g->OnLoadCell = nullptr;
                // After the failed Assign the target, unhidden, has to equal its twin cell for
                // cell.
                EXPECT_EQ(WholeState(*g), gBefore);
                // The Assign runs whole once the handlers let it.
                src->OnSaveCell = nullptr;
                // Undoes any row the handler hid in the source, so the full copy below can be
                // compared with State(*src).
                src->UnHideRowsAll();
                g->Assign(src);
                EXPECT_EQ(State(*g), State(*src));
                delete g;
            }
            delete src;
        }
}

// Every value Assign copies, set otherwise on the source than on the
// target; a raise in the source's save handler, the target's load handler
// its change or its resize handler stops the Assign, and the target has each of its
// own values again, settings as well as table (a read-only target stays
// read-only).  Once the handlers let it, the Assign copies them all.
TEST_F(AssignHandlersFixture, AStoppedAssignGivesEverySettingBack)
{
    using gui::TGridOption;
    // One copied setting: a setter that makes the source differ from a fresh grid, and a reader
    // that turns the value into a string for comparison.
    struct Value {
        const char* name;
        std::function<void(TExStringGrid&)> setOnSource;
        std::function<std::string(const TExStringGrid&)> read;
    };
    // Converts bools, enums, colors and sizes alike to a long long string, so every reader returns
    // text that can be compared.
    const auto num = [](auto v) { return std::to_string(static_cast<long long>(v)); };
    const std::vector<Value> values = {
        {"Font", [](auto& g) { g.Font()->SetSize(21); }, [&](auto& g) { return num(g.Font()->Size()); }},
        {"ActiveCellColor", [](auto& g) { g.SetActiveCellColor(0x123456); },
         [&](auto& g) { return num(g.ActiveCellColor()); }},
        {"ActiveCellColorTo", [](auto& g) { g.SetActiveCellColorTo(0x654321); },
         [&](auto& g) { return num(g.ActiveCellColorTo()); }},
        {"ActiveCellFont", [](auto& g) { g.ActiveCellFont()->SetSize(19); },
         [&](auto& g) { return num(g.ActiveCellFont()->Size()); }},
        {"ActiveCellShow", [](auto& g) { g.SetActiveCellShow(!g.ActiveCellShow()); },
         [&](auto& g) { return num(g.ActiveCellShow()); }},
        {"ActiveRowShow", [](auto& g) { g.SetActiveRowShow(!g.ActiveRowShow()); },
         [&](auto& g) { return num(g.ActiveRowShow()); }},
        {"Align", [](auto& g) { g.SetAlign(gui::TAlign::alTop); }, [&](auto& g) { return num(g.Align()); }},
        {"AnchorHint", [](auto& g) { g.SetAnchorHint(!g.AnchorHint()); }, [&](auto& g) { return num(g.AnchorHint()); }},
        {"AutoNumAlign", [](auto& g) { g.SetAutoNumAlign(!g.AutoNumAlign()); },
         [&](auto& g) { return num(g.AutoNumAlign()); }},
        {"AutoSize", [](auto& g) { g.SetAutoSize(!g.AutoSize()); }, [&](auto& g) { return num(g.AutoSize()); }},
        {"AutoThemeAdapt", [](auto& g) { g.SetAutoThemeAdapt(!g.AutoThemeAdapt()); },
         [&](auto& g) { return num(g.AutoThemeAdapt()); }},
        {"AutoFilterUpdate", [](auto& g) { g.SetAutoFilterUpdate(!g.AutoFilterUpdate()); },
         [&](auto& g) { return num(g.AutoFilterUpdate()); }},
        {"MouseActions", [](auto& g) { g.MouseActions()->SetAllSelect(!g.MouseActions()->AllSelect()); },
         [&](auto& g) { return num(g.MouseActions()->AllSelect()); }},
        {"Navigation", [](auto& g) { g.Navigation()->SetAllowClipboardColGrow(!g.Navigation()->AllowClipboardColGrow()); },
         [&](auto& g) { return num(g.Navigation()->AllowClipboardColGrow()); }},
        {"Grouping", [](auto& g) { g.Grouping()->SetHeaderColor(0x010203); },
         [&](auto& g) { return num(g.Grouping()->HeaderColor()); }},
        {"SearchFooter", [](auto& g) { g.SearchFooter()->SetColor(0x020304); },
         [&](auto& g) { return num(g.SearchFooter()->Color()); }},
        {"PrintSettings", [](auto& g) { g.PrintSettings()->SetUseDisplayFont(!g.PrintSettings()->UseDisplayFont()); },
         [&](auto& g) { return num(g.PrintSettings()->UseDisplayFont()); }},
        {"Filter", [](auto& g) { g.Filter()->Add()->SetCondition("x*"); },
         [&](auto& g) { return num(g.Filter()->Count()); }},
        {"FilterDropDown", [](auto& g) { g.FilterDropDown()->SetHeight(333); },
         [&](auto& g) { return num(g.FilterDropDown()->Height()); }},
        {"HTMLSettings", [](auto& g) { g.HTMLSettings()->SetSaveColor(!g.HTMLSettings()->SaveColor()); },
         [&](auto& g) { return num(g.HTMLSettings()->SaveColor()); }},
        {"Bands", [](auto& g) { g.Bands()->SetPrimaryColor(0x030405); },
         [&](auto& g) { return num(g.Bands()->PrimaryColor()); }},
        {"CellNode", [](auto& g) { g.CellNode()->SetNodeIndent(17); },
         [&](auto& g) { return num(g.CellNode()->NodeIndent()); }},
        {"SortSettings", [](auto& g) { g.SortSettings()->SetColumn(2); },
         [&](auto& g) { return num(g.SortSettings()->Column()); }},
        {"DragScrollOptions", [](auto& g) { g.DragScrollOptions()->SetActive(!g.DragScrollOptions()->Active()); },
         [&](auto& g) { return num(g.DragScrollOptions()->Active()); }},
        {"DragDropSettings", [](auto& g) { g.DragDropSettings()->SetOleDropTarget(!g.DragDropSettings()->OleDropTarget()); },
         [&](auto& g) { return num(g.DragDropSettings()->OleDropTarget()); }},
        {"ProgressAppearance", [](auto& g) { g.ProgressAppearance()->SetCompleteColor(0x040506); },
         [&](auto& g) { return num(g.ProgressAppearance()->CompleteColor()); }},
        {"ColumnSize", [](auto& g) { g.ColumnSize()->SetKey("srcKey"); },
         [](auto& g) { return g.ColumnSize()->Key(); }},
        {"OfficeHint", [](auto& g) { g.OfficeHint()->SetTitle("srcHint"); },
         [](auto& g) { return g.OfficeHint()->Title(); }},
        {"FixedRowAlways", [](auto& g) { g.SetFixedRowAlways(!g.FixedRowAlways()); },
         [&](auto& g) { return num(g.FixedRowAlways()); }},
        {"DefaultColWidth", [](auto& g) { g.SetDefaultColWidth(91); }, [&](auto& g) { return num(g.DefaultColWidth()); }},
        {"DefaultRowHeight", [](auto& g) { g.SetDefaultRowHeight(27); },
         [&](auto& g) { return num(g.DefaultRowHeight()); }},
        {"FixedRowHeight", [](auto& g) { g.SetFixedRowHeight(33); }, [&](auto& g) { return num(g.FixedRowHeight()); }},
        {"InvalidEntryTitle", [](auto& g) { g.SetInvalidEntryTitle("SRC"); },
         [](auto& g) { return g.InvalidEntryTitle(); }},
        {"InvalidEntryIcon", [](auto& g) { g.SetInvalidEntryIcon(grid::TInvalidEntryIcon::ieError); },
         [&](auto& g) { return num(g.InvalidEntryIcon()); }},
        {"InvalidEntryText", [](auto& g) { g.SetInvalidEntryText("src text"); },
         [](auto& g) { return g.InvalidEntryText(); }},
        {"Options", [](auto& g) { g.SetOptions(g.Options() + gui::TGridOptions{TGridOption::goEditing}); },
         [&](auto& g) { return num(g.Options().Contains(TGridOption::goEditing)); }},
        {"ColumnHeaders", [](auto& g) { g.ColumnHeaders()->Add("HDR"); },
         [&](auto& g) { return num(g.ColumnHeaders()->Count()); }},
        {"ScrollProportional", [](auto& g) { g.SetScrollProportional(!g.ScrollProportional()); },
         [&](auto& g) { return num(g.ScrollProportional()); }},
        {"ScrollSynch", [](auto& g) { g.SetScrollSynch(!g.ScrollSynch()); }, [&](auto& g) { return num(g.ScrollSynch()); }},
        {"ScrollHints", [](auto& g) { g.SetScrollHints(grid::TScrollHintType::shBoth); },
         [&](auto& g) { return num(g.ScrollHints()); }},
        {"ScrollBarAlways", [](auto& g) { g.SetScrollBarAlways(grid::TScrollBarAlways::saBoth); },
         [&](auto& g) { return num(g.ScrollBarAlways()); }},
        {"ScrollBars", [](auto& g) { g.SetScrollBars(gui::TScrollStyle::ssVertical); },
         [&](auto& g) { return num(g.ScrollBars()); }},
        {"ScrollColor", [](auto& g) { g.SetScrollColor(0x050607); }, [&](auto& g) { return num(g.ScrollColor()); }},
        {"ScrollType", [](auto& g) { g.SetScrollType(grid::TScrollType::ssFlat); },
         [&](auto& g) { return num(g.ScrollType()); }},
        {"ScrollWidth", [](auto& g) { g.SetScrollWidth(23); }, [&](auto& g) { return num(g.ScrollWidth()); }},
        // The table: counts, fixed rows and columns, widths and heights.
        {"FixedRows", [](auto& g) { g.SetFixedRows(2); }, [&](auto& g) { return num(g.FixedRows()); }},
        {"FixedCols", [](auto& g) { g.SetFixedCols(0); }, [&](auto& g) { return num(g.FixedCols()); }},
        {"ColWidths", [](auto& g) { g.SetColWidths(2, 55); },
         [&](auto& g) {
             // Joins every column's width, so a different column count shows up as well as a
             // changed width.
             std::string s;
             for (int c = 0; c < g.ColCount(); ++c) s += num(g.ColWidths(c)) + " ";
             return s;
         }},
        {"RowHeights", [](auto& g) { g.SetRowHeights(3, 44); },
         [&](auto& g) {
             // Joins every row's height in the same way.
             std::string s;
             for (int r = 0; r < g.RowCount(); ++r) s += num(g.RowHeights(r)) + " ";
             return s;
         }},
    };
    // The target's own resize raises at the Align step, before the table.
    enum class Where { SaveCall1, LoadCall3, CellsChangedCall1, ResizeCall1 };
    // The four places where a raise can stop the Assign, each tried with a fresh pair of grids.
    const std::vector<std::pair<const char*, Where>> raises = {
        {"OnSaveCell call 1", Where::SaveCall1},
        {"OnLoadCell call 3", Where::LoadCall3},
        {"OnCellsChanged call 1", Where::CellsChangedCall1},
        {"OnResize call 1", Where::ResizeCall1},
    };
    for (const auto& [where, at] : raises) {
        SCOPED_TRACE(where);
        std::unique_ptr<TExStringGrid> src(NewGrid(4, 5, "s"));
        std::unique_ptr<TExStringGrid> g(NewGrid(3, 6, "g"));
        // The target is read-only and has widths and heights of its own.
        g->SetOptions(g->Options() - gui::TGridOptions{TGridOption::goEditing});
        // Gives the target widths and heights of its own, so a restore of the table is checked
        // against values that are not defaults.
        g->SetColWidths(1, 71);
        g->SetRowHeights(2, 31);
        // Changes every listed value on the source only.
        for (const Value& v : values) v.setOnSource(*src);
        std::vector<std::string> own;
        for (const Value& v : values) {
            own.push_back(v.read(*g));
            // Each value has to differ, or the later check could not tell a restored value from a
            // copied one.
            EXPECT_NE(own.back(), v.read(*src)) << v.name << ": the source does not differ";
        }
        const std::string gCells = State(*g);
        int calls = 0;
        // Counts every call of whichever handler is set and throws only on the call given by the
        // argument.
        const auto stop = [&calls](int at) {
            if (++calls == at) throw std::runtime_error("stop");
        };
        switch (at) {
        case Where::SaveCall1: src->OnSaveCell = [&](rtl::TObject*, int, int, std::string&) { stop(1); }; break;
        case Where::LoadCall3: g->OnLoadCell = [&](rtl::TObject*, int, int, std::string&) { stop(3); }; break;
        case Where::CellsChangedCall1: g->OnCellsChanged = [&](rtl::TObject*, gui::TRect) { stop(1); }; break;
        case Where::ResizeCall1: g->OnResize = [&](rtl::TObject*) { stop(1); }; break;
        }
        EXPECT_ANY_THROW(g->Assign(src.get()));
        // Shows that the chosen handler was reached at least once before the Assign raised.
        EXPECT_GT(calls, 0);
        // Each setting of the target has to read back as its own value from before the Assign.
        for (size_t i = 0; i < values.size(); ++i) EXPECT_EQ(values[i].read(*g), own[i]) << values[i].name;
        EXPECT_EQ(State(*g), gCells);
        // Clears all four handlers, so the second Assign runs to the end.
        src->OnSaveCell = nullptr;
        g->OnLoadCell = nullptr;
        g->OnCellsChanged = nullptr;
        g->OnResize = nullptr;
        g->Assign(src.get());
        // Once nothing stops it, every listed setting and the whole table match the source.
        for (const Value& v : values) EXPECT_EQ(v.read(*g), v.read(*src)) << v.name;
        EXPECT_EQ(State(*g), State(*src));
    }
}

} // namespace GridAssignHandlersTest
