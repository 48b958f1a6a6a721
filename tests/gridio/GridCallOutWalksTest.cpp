// The grid's walks that call out per row or per cell (footer sums, column
// and row calculations, finds, replaces, filters, sorts, groupings, row
// removals, auto sizes, column merges): a handler that frees the grid, cuts
// it to 2 x 2, moves a row (the counts kept) or sorts the grid, at its 1st,
// 2nd, ... call, stops the walk where the grid went.  Nothing of a freed grid
// is touched (the sanitizers see it), nothing raises, a cut grid stays whole
// for every later call, and a walk that only orders the rows keeps each of
// them once and whole.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "GridEventArms.h"
#include "GridFreeAtCall.h"
#include "StoppedFixture.h"
#include "gridbase/BaseGrid.h"
#include "platform/rtl/Destruction.h"

namespace GridCallOutWalksTest {

using GridStoppedLoadTest::EveryGridEvent;
using GridStoppedLoadTest::StoppedFixture;
using GridStoppedLoadTest::TArmRow;
using GridStoppedLoadTest::TFreeAtCall;
using grid::TExStringGrid;
using FP = grid::TFindParameters;

struct TWalkRun {
    const char* Name;
    std::function<void(TExStringGrid&)> Prepare;  // before the handlers are armed
    std::function<void(TExStringGrid&)> Run;
    // For a walk that only orders the rows (or groups them): what gives the
    // data rows back to compare with those before (nothing: no comparison).
    // The rows compare as records, not in order.
    std::function<void(TExStringGrid&)> Settle = nullptr;
    // The grouped column: a row moved into another group once the grouping
    // ended is the caller's regrouping, the row taking that group's value;
    // after a move the records compare without it.
    int Regrouped = -1;
};

// Column 1 holds a few repeated values to group or merge by.
void Repeats(TExStringGrid& g)
{
    for (int r = 1; r < g.RowCount(); ++r) g.SetCells(1, r, r < 5 ? "a" : (r % 2 ? "b" : "c"));
}

// A floating footer summing, averaging and bounding the columns, a hidden
// row counted by the footer, numbers in the data cells.
void Sums(TExStringGrid& g)
{
    for (int r = 1; r < g.RowCount(); ++r)
        for (int c = 1; c < g.ColCount(); ++c) g.SetCells(c, r, std::to_string(r * 10 + c));
    g.FloatingFooter()->SetVisible(true);
    g.FloatingFooter()->SetCalculateHiddenRows(true);
    const int footer = g.RowCount() - 1;
    const gridbase::TColumnCalcType calcs[] = {gridbase::TColumnCalcType::acSUM, gridbase::TColumnCalcType::acAVG,
                                               gridbase::TColumnCalcType::acMIN, gridbase::TColumnCalcType::acMAX,
                                               gridbase::TColumnCalcType::acCOUNT};
    for (int c = 1; c <= 5; ++c) g.GetCellProperties(c, footer)->SetCalcType(calcs[c - 1]);
    g.HideRow(3);
}

// Column 1's repeats grouped with a summary row after each group, header
// and summary rows coloured (merged with merged), and a merged block in the
// data across two rows of the first group.
void GroupLooks(TExStringGrid& g, bool merged)
{
    Repeats(g);
    grid::TGrouping* gp = g.Grouping();
    gp->SetSummary(true);
    gp->SetMergeHeader(merged);
    gp->SetMergeSummary(merged);
    gp->SetHeaderColor(gui::clYellow);
    gp->SetHeaderColorTo(gui::clAqua);
    gp->SetHeaderTextColor(gui::clBlue);
    gp->SetSummaryColor(gui::clLime);
    gp->SetSummaryColorTo(gui::clFuchsia);
    gp->SetSummaryTextColor(gui::clRed);
    g.MergeCells(2, 2, 2, 2);
}

// Group, UnGroup, Group again after UnGroup and a sub-grouping and its
// undoing, over the looks above with the header and summary rows merged
// or coloured row by row.
std::vector<TWalkRun> GroupLookRuns()
{
    using G = TExStringGrid;
    std::vector<TWalkRun> runs;
    for (const bool merged : {true, false}) {
        const auto looks = [merged](G& g) { GroupLooks(g, merged); };
        const auto grouped = [merged](G& g) {
            GroupLooks(g, merged);
            g.Group(1);
        };
        const auto ungroup = [](G& g) { g.UnGroup(); };
        const char* const names[] = {merged ? "grouping with merged header and summary rows"
                                            : "grouping with coloured header and summary rows",
                                     merged ? "ungrouping of merged header and summary rows"
                                            : "ungrouping of coloured header and summary rows",
                                     merged ? "ungrouping and grouping again of merged rows"
                                            : "ungrouping and grouping again of coloured rows",
                                     merged ? "sub-grouping with merged rows" : "sub-grouping with coloured rows",
                                     merged ? "sub-ungrouping of merged rows" : "sub-ungrouping of coloured rows"};
        runs.push_back({names[0], looks, [](G& g) { g.Group(1); }, ungroup, 1});
        runs.push_back({names[1], grouped, ungroup});
        runs.push_back({names[2], grouped,
                        [](G& g) {
                            const rtl::TFreeWatch alive(&g);
                            g.UnGroup();
                            if (!alive.Gone()) g.Group(1);
                        },
                        nullptr, 1});
        runs.push_back({names[3], grouped, [](G& g) { g.SubGroup(3); }, [](G& g) { g.SubUnGroup(3); }});
        runs.push_back({names[4], [grouped](G& g) {
                            grouped(g);
                            g.SubGroup(3);
                        },
                        [](G& g) { g.SubUnGroup(3); }});
    }
    return runs;
}

std::vector<TWalkRun> WalkRuns()
{
    using G = TExStringGrid;
    const auto none = [](G&) {};
    const auto find = [](const char* text, grid::TFindParams p) { return [=](G& g) { g.FindFirst(text, p); }; };
    return {
        {"footer recalculation", Sums, [](G& g) { g.CalcFooter(-1); }},
        {"footer recalculation of one column", Sums, [](G& g) { g.CalcFooter(4); }},
        {"column sum over hidden rows", Sums, [](G& g) { g.ColumnSum(1, 1, INT_MAX); }},
        {"column average of the shown rows", Sums, [](G& g) { g.ColumnAvg(2, 1, 5); }},
        {"column minimum over hidden rows", Sums, [](G& g) { g.ColumnMin(3, 1, INT_MAX); }},
        {"column maximum", Sums, [](G& g) { g.ColumnMax(4, 1, 6); }},
        {"row sum", Sums, [](G& g) { g.RowSum(2, 0, INT_MAX); }},
        {"row minimum", Sums, [](G& g) { g.RowMin(2, 1, 6); }},
        {"find down the columns", none, find("none", {})},
        {"find along the rows", none, find("none", {FP::fnDirectionLeftRight})},
        {"find backward over hidden rows", Sums, find("none", {FP::fnBackward, FP::fnIncludeHiddenRows})},
        {"find and go to", none, find("t5.6", {FP::fnAutoGoto})},
        {"replace", none, [](G& g) { g.Replace("t", "u", {}); }},
        {"find next", [](G& g) { g.FindFirst("t2", {}); }, [](G& g) { g.FindNext(); }},
        {"search of the key column", none, [](G& g) { g.Search("NONE"); }},
        {"filter",
         [](G& g) {
             grid::TFilterData* f = g.Filter()->Add();
             f->SetColumn(2);
             f->SetCondition("!t2.3");
         },
         [](G& g) { g.ApplyFilter(); }},
        {"sort", none, [](G& g) { g.SortByColumn(2); }, none},
        {"sort by a column of repeats", Repeats, [](G& g) { g.SortByColumn(1); }, none},
        {"grouping", Repeats, [](G& g) { g.Group(1); }, [](G& g) { g.UnGroup(); }, 1},
        {"ungrouping", [](G& g) {
             Repeats(g);
             g.Group(1);
         }, [](G& g) { g.UnGroup(); }},
        {"removal of the rows not selected", none, [](G& g) { g.RemoveUnSelectedRows(); }},
        {"removal of the duplicates", Repeats, [](G& g) { g.RemoveDuplicates(1, false); }},
        {"merge of a column's equal cells", Repeats, [](G& g) { g.MergeColumnCells(1, true); }},
        {"group sums",
         [](G& g) {
             for (int r = 1; r < g.RowCount(); ++r) {
                 g.SetCells(1, r, r < 5 ? "a" : "b");
                 g.SetCells(3, r, std::to_string(r));
             }
             g.Group(1);
         },
         [](G& g) { g.GroupSum(3); }},
        {"auto size of the columns", none, [](G& g) { g.AutoSizeColumns(true, 4); }},
        {"auto size of the rows", none, [](G& g) { g.AutoSizeRows(true, 2); }},
        {"auto size of the cells", none, [](G& g) { g.AutoSizeCells(true, 2, 2); }},
        {"auto size of a column", none, [](G& g) { g.AutoSizeCol(3); }},
        {"merge of two columns", none, [](G& g) { g.MergeCols(2, 3, "-"); }},
    };
}

std::vector<TWalkRun> AllWalkRuns()
{
    std::vector<TWalkRun> runs = WalkRuns();
    for (TWalkRun& run : GroupLookRuns()) runs.push_back(std::move(run));
    return runs;
}

enum class TStep { Free, Cut, Move, Sort };

// The data rows, each as its cells joined (but column without's).
std::multiset<std::string> DataRows(TExStringGrid& g, int without = -1)
{
    std::multiset<std::string> rows;
    for (int r = g.FixedRows(); r < g.RowCount(); ++r) {
        std::string row;
        for (int c = 0; c < g.ColCount(); ++c) row += (c == without ? std::string() : g.Cells(c, r)) + "|";
        rows.insert(row);
    }
    return rows;
}

// A handler's step at its FreeAt-th call: cut the grid to 2 x 2, move a data
// row near the end (where a sort keeps its pivot copy), or sort it.  The
// handler takes a refusal (a move splitting a group, a sort inside a sort)
// as the answer.
void ReshapeOnce(TExStringGrid& g, TStep step)
{
    try {
        switch (step) {
        case TStep::Cut:
            g.SetRowCount(2);
            g.SetColCount(2);
            break;
        case TStep::Move:
            g.MoveRow(g.FixedRows() + 1, g.RowCount() - 2);
            break;
        case TStep::Sort:
            g.SortByColumn(3);
            break;
        case TStep::Free:
            break;
        }
    } catch (const grid::ZEziDoroZezuz&) {
    } catch (const gui::EInvalidGridOperation&) {
    }
}

// A grid whose notice slots count as handlers do (after the grid's own
// work, unless that freed the grid).
class TWalkGrid : public TExStringGrid {
public:
    using TExStringGrid::TExStringGrid;
    std::function<void()> Step;
    void ImportNotification(grid::TGridImportState state, int aRow) override
    {
        After([&] { TExStringGrid::ImportNotification(state, aRow); });
    }
    void ExportNotification(grid::TGridExportState state, int aRow) override
    {
        After([&] { TExStringGrid::ExportNotification(state, aRow); });
    }
    void CalcFooter(int aCol) override
    {
        After([&] { TExStringGrid::CalcFooter(aCol); });
    }

private:
    template <typename Own>
    void After(Own&& own)
    {
        const rtl::TFreeWatch alive(this);
        own();
        if (!alive.Gone() && Step) Step();
    }
};

// Drives run with a handler of every event and slot that frees the grid,
// or cuts it to 2 x 2 once, at its 1st, 2nd, ... call, until the run no
// longer reaches the call.
void SweepWalk(StoppedFixture& fx, const TWalkRun& run, TStep step)
{
    constexpr int kCallGuard = 5000;  // no run here comes near it
    int reached = 0;
    for (int k = 1; k <= kCallGuard; ++k) {
        TFreeAtCall counter;
        auto* g = fx.NewGrid<TWalkGrid>(7, 9);
        run.Prepare(*g);
        counter.Grid = g;
        counter.FreeAt = k;
        bool cut = false;
        const int without = step == TStep::Move ? run.Regrouped : -1;
        const std::multiset<std::string> before = DataRows(*g, without);
        // The event whose handler stepped in, for the failure's message.
        const char* by = "a notice slot";
        const auto hit = [&counter, &cut, step, g] {
            if (step == TStep::Free) return counter.Hit();
            if (++counter.Calls != counter.FreeAt) return;
            cut = true;
            ReshapeOnce(*g, step);
        };
        g->Step = hit;
        for (const TArmRow& row : EveryGridEvent())
            row.Arm(*g, [&hit, &counter, &by, name = row.Name] {
                if (counter.Calls + 1 == counter.FreeAt) by = name;
                hit();
            });
        try {
            run.Run(*g);
        } catch (const std::exception& e) {
            ADD_FAILURE() << "call " << k << " (" << by << "): raised " << e.what();
        }
        const bool stepped = step == TStep::Free ? counter.Grid == nullptr : cut;
        if (!stepped) {
            // The run ended before its k-th call: every call was driven.
            counter.Grid = nullptr;
            g->Step = nullptr;
            delete g;
            break;
        }
        reached = k;
        if (step == TStep::Free) continue;
        // Every later call works on the grid the handler left; a walk that
        // only orders the rows has kept each of them once and whole.
        g->Step = nullptr;
        for (const TArmRow& row : EveryGridEvent()) row.Arm(*g, [] {});
        if (step != TStep::Cut && run.Settle) {
            run.Settle(*g);
            EXPECT_EQ(DataRows(*g, without), before) << "a row lost, torn or doubled; step at call " << k << " (" << by << ")";
        }
        EXPECT_NO_THROW({
            (void)StoppedFixture::State(*g);
            run.Run(*g);
        }) << "step at call " << k << " (" << by << ")";
        delete g;
    }
    EXPECT_GT(reached, 0) << "the run calls no handler";
    EXPECT_LT(reached, kCallGuard);
}

TEST_F(StoppedFixture, AHandlerFreeingTheGridAtAnyCallStopsEveryWalkThatCallsOutPerRowOrCell)
{
    for (const TWalkRun& run : AllWalkRuns()) {
        SCOPED_TRACE(run.Name);
        SweepWalk(*this, run, TStep::Free);
    }
}

TEST_F(StoppedFixture, AHandlerCuttingTheGridAtAnyCallStopsEveryWalkThatCallsOutPerRowOrCellWhereTheGridEnds)
{
    for (const TWalkRun& run : AllWalkRuns()) {
        SCOPED_TRACE(run.Name);
        SweepWalk(*this, run, TStep::Cut);
    }
}

TEST_F(StoppedFixture, AHandlerMovingARowAtAnyCallStopsEveryWalkThatCallsOutWithEachRowKept)
{
    for (const TWalkRun& run : AllWalkRuns()) {
        SCOPED_TRACE(run.Name);
        SweepWalk(*this, run, TStep::Move);
    }
}

TEST_F(StoppedFixture, AHandlerSortingTheGridAtAnyCallOfEveryWalkKeepsEachRowOnce)
{
    for (const TWalkRun& run : AllWalkRuns()) {
        SCOPED_TRACE(run.Name);
        SweepWalk(*this, run, TStep::Sort);
    }
}

} // namespace GridCallOutWalksTest
