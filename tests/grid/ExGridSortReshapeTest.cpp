// Handlers that reshape the rows while a sort runs: at their k-th call
// (k = 1 up to the last call the sort makes) they remove, insert or hide a
// data row, make one more row fixed or footer, merge a block or contract
// every group.  Whatever
// the grid, the sort entry point and the handler, the fixed row and the
// footer row stay where they are, a row made fixed or footer keeps its
// record, every record is there once and whole, a merged block stays on
// its record, column 0 kept by NormalCellsOnly holds each cell once, a
// grouping that stands has each value in one group, and the grid sorts
// normally afterwards.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "grid/ExGrid.h"
#include "platform/gui/Forms.h"

using namespace grid;

namespace ExGridSortReshapeTest {

constexpr int cData = 12;  // data rows 1..12; row 0 fixed, row 13 the footer

// A grid of keyed records: column 1 the key, column 2 "v" + key (travels
// with it), column 3 a group value, column 4 a number.
struct TSortGrid {
    gui::TForm Form{nullptr};
    TExStringGrid* G = new TExStringGrid(&Form);
    std::vector<std::string> Keys;
    TSortGrid()
    {
        Form.SetBounds(0, 0, 600, 400);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 300);
        G->SetColCount(5);
        G->SetRowCount(cData + 2);
        G->SetCells(0, 0, "h0");
        G->SetCells(1, 0, "H");
        for (int r = 1; r <= cData; ++r) {
            const std::string key = "k" + std::to_string((r * 7) % cData + 100);
            G->SetCells(1, r, key);
            G->SetCells(2, r, "v" + key);
            G->SetCells(3, r, r % 4 ? "a" : "b");
            G->SetCells(4, r, std::to_string((r * 5) % 7));
            Keys.push_back(key);
        }
        G->SetFixedFooters(1);
        G->SetCells(0, cData + 1, "f0");
        G->SetCells(1, cData + 1, "F");
        G->SetCells(3, cData + 1, "foot3");
    }
    // The fixed row first, the footer last, each record once and whole
    // (but the one removed); a row a handler inserted is blank; every
    // merged cell lies in a whole block.
    void ExpectInPlace(const std::string& removed) const
    {
        G->UnGroup();
        G->UnHideRowsAll();
        ExpectBlocksWhole();
        ASSERT_GE(G->RowCount(), 2);
        EXPECT_EQ(G->Cells(1, 0), "H") << "the fixed row moved";
        EXPECT_EQ(G->Cells(1, G->RowCount() - 1), "F") << "the footer row moved";
        EXPECT_EQ(G->Cells(0, 0), "h0");
        EXPECT_EQ(G->Cells(0, G->RowCount() - 1), "f0");
        std::vector<std::string> seen;
        for (int r = 1; r < G->RowCount() - 1; ++r) {
            const std::string key = G->Cells(1, r);
            if (key.empty()) continue;
            EXPECT_EQ(G->Cells(2, r), "v" + key) << "row " << r << " torn";
            seen.push_back(key);
        }
        std::vector<std::string> want;
        for (const std::string& k : Keys)
            if (k != removed) want.push_back(k);
        std::sort(seen.begin(), seen.end());
        std::sort(want.begin(), want.end());
        EXPECT_EQ(seen, want);
    }
    void ExpectBlocksWhole() const
    {
        for (int r = 0; r < G->RowCount(); ++r)
            for (int c = 0; c < G->ColCount(); ++c) {
                if (!G->IsMergedCell(c, r)) continue;
                const gui::TRect block = G->FullCell(c, r);
                ASSERT_TRUE(c >= block.Left && c <= block.Right && r >= block.Top && r <= block.Bottom)
                    << "cell " << c << "," << r << " outside its block";
                EXPECT_TRUE(G->IsBaseCell(block.Left, block.Top)) << "block at " << c << "," << r << " has no base";
                EXPECT_EQ(G->IsBaseCell(c, r), c == block.Left && r == block.Top) << "cell " << c << "," << r;
            }
    }
};

// The grid the sort meets, made before the entry's own preparation.
struct TVariant {
    const char* Name;
    std::function<void(TSortGrid&)> Prepare;
    // After the run (rows shown, ungrouped); touched: the record a handler
    // hid or removed.
    std::function<void(const TSortGrid&, const std::string& touched)> Check;
};

constexpr int cBlockCol = 5;  // the block of the variant: columns 5..6 of one record

// Column 0 a fixed column that stays where it is, its cells with properties
// (a removed row's go with it).
void KeepColumn0(TExStringGrid& g)
{
    g.SetFixedCols(1);
    g.SortSettings()->SetNormalCellsOnly(true);
    for (int r = 0; r < g.RowCount(); ++r) g.SetCellColor(0, r, static_cast<TColor>(0x102030 + r));
}

const std::vector<TVariant>& Variants()
{
    static const std::vector<TVariant> variants = {
        {"plain", {}, {}},
        {"merged block on a record",
         [](TSortGrid& grid) {
             TExStringGrid& g = *grid.G;
             g.SetColCount(cBlockCol + 2);
             g.SetCells(cBlockCol, 5, "block of " + g.Cells(1, 5));
             g.MergeCells(cBlockCol, 5, 2, 1);
         },
         [](const TSortGrid& grid, const std::string& touched) {
             const TExStringGrid& g = *grid.G;
             const std::string owner = grid.Keys[4];  // the record of row 5
             for (int r = 0; r < g.RowCount(); ++r) {
                 const bool merged = g.IsMergedCell(cBlockCol, r) || g.IsMergedCell(cBlockCol + 1, r);
                 if (g.Cells(1, r) != owner) {
                     EXPECT_FALSE(merged) << "the block landed on row " << r << " [" << g.Cells(1, r) << "]";
                     continue;
                 }
                 EXPECT_EQ(g.Cells(cBlockCol, r), "block of " + owner);
                 // A record a handler hid had its block split on the way.
                 if (touched != owner && touched.find(" " + owner + " ") == std::string::npos) {
                     EXPECT_TRUE(merged && g.IsBaseCell(cBlockCol, r)) << "the block left its record";
                 }
             }
         }},
        {"column 0 kept", [](TSortGrid& grid) { KeepColumn0(*grid.G); },
         [](const TSortGrid& grid, const std::string&) {
             const TExStringGrid& g = *grid.G;
             std::vector<const rtl::TObject*> objects;
             for (int r = 0; r < g.RowCount(); ++r)
                 if (const rtl::TObject* o = g.GetRawObject(0, r)) objects.push_back(o);
             std::sort(objects.begin(), objects.end());
             EXPECT_EQ(std::adjacent_find(objects.begin(), objects.end()), objects.end()) << "a cell of column 0 twice";
         }},
    };
    return variants;
}

// The sort entry points, each on a fresh grid.
struct TEntry {
    const char* Name;
    // A grouping stopped half-way is taken back whole: the rows lose the
    // order its sort gave them, a row made fixed or footer on the way too.
    bool TakesBack;
    std::function<void(TExStringGrid&)> Prepare;  // before the handler is set
    std::function<void(TExStringGrid&)> Sort;
};

const std::vector<TEntry>& Entries()
{
    static const std::vector<TEntry> entries = {
        {"by column", false, {}, [](TExStringGrid& g) { g.SortByColumn(3); }},
        {"descending", false, {}, [](TExStringGrid& g) { g.Sort(4, TSortDirection::sdDescending); }},
        {"by column, full", false, [](TExStringGrid& g) { g.SortSettings()->SetFull(true); },
         [](TExStringGrid& g) { g.SortByColumn(3); }},
        {"multi-column", false,
         [](TExStringGrid& g) {
             g.SortIndexes()->Clear();
             g.SortIndexes()->AddIndex(3, true);
             g.SortIndexes()->AddIndex(4, false);
         },
         [](TExStringGrid& g) { g.QSortIndexed(); }},
        {"range past the grid", false, {}, [](TExStringGrid& g) { g.QuickSort(3, 0, g.RowCount() + 5); }},
        {"indexed range past the grid", false,
         [](TExStringGrid& g) {
             g.SortIndexes()->Clear();
             g.SortIndexes()->AddIndex(4, true);
         },
         [](TExStringGrid& g) { g.QuickSortIndexed(0, g.RowCount() + 5); }},
        {"group", true, {}, [](TExStringGrid& g) { g.Group(3); }},
        {"within groups", false, [](TExStringGrid& g) { g.Group(3); }, [](TExStringGrid& g) { g.SortByColumn(3); }},
        {"within groups, indexed", false,
         [](TExStringGrid& g) {
             g.Group(3);
             g.SortIndexes()->Clear();
             g.SortIndexes()->AddIndex(2, false);
         },
         [](TExStringGrid& g) { g.QSortGroupIndexed(); }},
        {"line", false, {}, [](TExStringGrid& g) { g.SortLine(4, 2, cData); }},
    };
    return entries;
}

// What the handler does at its k-th call.
enum class TReshape { Remove, Insert, Hide, FixedRow, Footer, Merge, ContractAll };

// What it did: the record it removed or hid, the record it made the last
// fixed row or the first footer row.
struct TReshaped {
    std::string Removed;
    std::string Hidden;
    std::string Fixed;
    std::string Footer;
};

TReshaped Reshape(TExStringGrid& g, TReshape how)
{
    TReshaped done;
    switch (how) {
    case TReshape::Remove:
        done.Removed = g.Cells(1, 2);
        g.RemoveRows(2, 1);
        break;
    case TReshape::Insert: g.InsertRows(2, 1); break;
    case TReshape::Hide:
        done.Hidden = g.Cells(1, 2);
        g.HideRow(2);
        break;
    case TReshape::FixedRow: {
        const int fixed = g.FixedRows();
        const std::string key = g.Cells(1, fixed);
        g.SetFixedRows(fixed + 1);
        if (g.FixedRows() == fixed + 1) done.Fixed = key;
        break;
    }
    case TReshape::Footer: {
        const int footers = g.FixedFooters();
        const std::string key = g.Cells(1, g.RowCountBeyondSort() - 1 - footers);
        g.SetFixedFooters(footers + 1);
        if (g.FixedFooters() == footers + 1) done.Footer = key;
        break;
    }
    case TReshape::Merge: g.MergeCells(2, 3, 2, 2); break;
    case TReshape::ContractAll: {
        // The records it hides (their blocks may be split on the way).
        // (The sort's scratch rows after the grid's own hold copies.)
        std::vector<std::string> shown;
        for (int r = 0; r < g.RowCountBeyondSort(); ++r) shown.push_back(g.Cells(1, r));
        g.ContractAll();
        for (const std::string& key : shown) {
            bool still = false;
            for (int r = 0; r < g.RowCountBeyondSort() && !still; ++r) still = g.Cells(1, r) == key;
            if (!still) done.Hidden += " " + key + " ";
        }
        break;
    }
    }
    return done;
}

// Which handler reshapes; each is set to answer as the sort needs.
using THook = std::function<void()>;
struct THandler {
    const char* Name;
    std::function<void(TExStringGrid&, const THook&)> Set;
};

const std::vector<THandler>& Handlers()
{
    static const std::vector<THandler> handlers = {
        {"display text",
         [](TExStringGrid& g, const THook& hook) {
             g.OnGetDisplText = [hook](rtl::TObject*, int, int, std::string&) { hook(); };
         }},
        {"custom compare",
         [](TExStringGrid& g, const THook& hook) {
             g.OnGetFormat = [](rtl::TObject*, int, TSortStyle& style, std::string&, std::string&) {
                 style = TSortStyle::ssCustom;
             };
             g.OnCustomCompare = [hook](rtl::TObject*, const std::string& a, const std::string& b, int& r) {
                 hook();
                 r = a < b ? -1 : (a == b ? 0 : 1);
             };
         }},
        {"format",
         [](TExStringGrid& g, const THook& hook) {
             g.OnGetFormat = [hook](rtl::TObject*, int, TSortStyle&, std::string&, std::string&) { hook(); };
         }},
        {"cells changed",
         [](TExStringGrid& g, const THook& hook) {
             g.OnCellsChanged = [hook](rtl::TObject*, const gui::TRect&) { hook(); };
         }},
        // Told by the sort's own setting of the row at its end.
        {"row changed",
         [](TExStringGrid& g, const THook& hook) { g.OnRowChanged = [hook](rtl::TObject*, int, int) { hook(); }; }},
    };
    return handlers;
}

void Unhook(TExStringGrid& g)
{
    g.OnGetDisplText = nullptr;
    g.OnGetFormat = nullptr;
    g.OnCustomCompare = nullptr;
    g.OnCellsChanged = nullptr;
    g.OnRowChanged = nullptr;
}

// One run: the handler reshapes at its k-th call (0: never); the number of
// calls the sort made.
int RunOnce(const TVariant& variant, const TEntry& entry, const THandler& handler, TReshape how, int k)
{
    TSortGrid grid;
    TExStringGrid& g = *grid.G;
    if (variant.Prepare) variant.Prepare(grid);
    if (entry.Prepare) entry.Prepare(g);
    int calls = 0;
    bool inside = false;
    TReshaped done;
    handler.Set(g, [&] {
        if (++calls != k || inside) return;
        inside = true;
        done = Reshape(g, how);
        inside = false;
    });
    try {
        entry.Sort(g);
    } catch (const ZEziDoroZezuz&) {
        // A reshaped grid may refuse the sort's next step; the rows still hold.
    }
    Unhook(g);
    // A grouping that stands has each value in one group: none made over
    // rows a stopped sort left half sorted.
    std::vector<std::string> headers;
    for (int r = 0; r < g.RowCount(); ++r)
        if (g.IsNode(r)) headers.push_back(g.Cells(1, r));
    std::sort(headers.begin(), headers.end());
    EXPECT_EQ(std::adjacent_find(headers.begin(), headers.end()), headers.end()) << "a value in two groups";
    // A row made fixed or footer kept the record it held then.
    if (!done.Fixed.empty() && !entry.TakesBack) {
        EXPECT_EQ(g.Cells(1, g.FixedRows() - 1), done.Fixed) << "the row made fixed moved";
    }
    if (!done.Footer.empty() && !entry.TakesBack) {
        EXPECT_EQ(g.Cells(1, g.RowCount() - g.FixedFooters()), done.Footer) << "the row made footer moved";
    }
    grid.ExpectInPlace(done.Removed);
    if (variant.Check) variant.Check(grid, done.Removed + done.Hidden);
    // And the grid sorts as before.
    g.Sort(1, TSortDirection::sdAscending);
    for (int r = g.FixedRows() + 1; r < g.RowCount() - g.FixedFooters(); ++r)
        if (!g.Cells(1, r - 1).empty()) {
            EXPECT_LE(g.Cells(1, r - 1), g.Cells(1, r)) << "row " << r;
        }
    EXPECT_EQ(g.Cells(1, g.RowCount() - 1), "F");
    grid.ExpectBlocksWhole();
    return calls;
}

TEST(ExGridSortReshape, NoSortMovesTheFixedOrFooterRowWhenAHandlerReshapesTheRows)
{
    const struct {
        TReshape How;
        const char* Name;
    } reshapes[] = {{TReshape::Remove, "remove"},
                    {TReshape::Insert, "insert"},
                    {TReshape::Hide, "hide"},
                    {TReshape::FixedRow, "one more fixed row"},
                    {TReshape::Footer, "one more footer"},
                    {TReshape::Merge, "merge 2x2"},
                    {TReshape::ContractAll, "contract all"}};
    for (const TVariant& variant : Variants())
        for (const TEntry& entry : Entries())
            for (const THandler& handler : Handlers())
                for (const auto& reshape : reshapes) {
                    // The calls the sort makes when the handler does nothing.
                    const int total = RunOnce(variant, entry, handler, reshape.How, 0);
                    for (int k = 1; k <= total && !::testing::Test::HasFailure(); ++k) {
                        SCOPED_TRACE(std::string(variant.Name) + ", " + entry.Name + ", " + handler.Name + ", " +
                                     reshape.Name + " at call " + std::to_string(k));
                        RunOnce(variant, entry, handler, reshape.How, k);
                    }
                }
}

// A raise that stops a range sort over contracted groups leaves them
// contracted, as it found them.
TEST(ExGridSortReshape, RaiseInRangeSortsLeavesContractedGroupsContracted)
{
    const struct {
        const char* Name;
        std::function<void(TExStringGrid&)> Sort;
    } sorts[] = {{"range", [](TExStringGrid& g) { g.QuickSort(2, 0, g.RowCount() - 1); }},
                 {"indexed range", [](TExStringGrid& g) { g.QuickSortIndexed(0, g.RowCount() - 1); }}};
    for (const auto& sort : sorts) {
        SCOPED_TRACE(sort.Name);
        TSortGrid grid;
        TExStringGrid& g = *grid.G;
        g.Group(3);  // column 3 goes: columns 0..3 stay
        g.SortIndexes()->Clear();
        g.SortIndexes()->AddIndex(2, false);
        g.ContractAll();
        auto states = [&g] {
            std::vector<std::pair<std::string, bool>> nodes;
            for (int r = 0; r < g.RowCount(); ++r)
                if (g.IsNode(r)) nodes.emplace_back(g.Cells(1, r), g.GetNodeState(r));
            return nodes;
        };
        const auto before = states();
        ASSERT_FALSE(before.empty());
        g.OnGetDisplText = [](rtl::TObject*, int, int, std::string&) { throw std::runtime_error("stop"); };
        EXPECT_THROW(sort.Sort(g), std::runtime_error);
        g.OnGetDisplText = nullptr;
        EXPECT_EQ(states(), before);
    }
}

// The whole grid as a text: its counts, and every row's cells, a merged
// cell with its block, a node with its span and state.
std::string Snapshot(TExStringGrid& g)
{
    std::string s = std::to_string(g.RowCount()) + "x" + std::to_string(g.ColCount()) + " grouped on " +
                    std::to_string(g.GroupColumn()) + "\n";
    for (int r = 0; r < g.RowCount(); ++r) {
        if (g.IsNode(r))
            s += "<node " + std::to_string(g.GetNodeSpan(r)) + (g.GetNodeState(r) ? " contracted> " : "> ");
        for (int c = 0; c < g.ColCount(); ++c) {
            s += g.Cells(c, r);
            if (g.IsMergedCell(c, r)) {
                const gui::TRect b = g.FullCell(c, r);
                s += "[" + std::to_string(b.Left) + "," + std::to_string(b.Top) + "-" + std::to_string(b.Right) + "," +
                     std::to_string(b.Bottom) + "]";
            }
            s += "|";
        }
        s += "\n";
    }
    return s;
}

// A 2x2 block over the last two columns of the first two data rows side by
// side from row 4 on: on the plain grid, records whose group values differ
// (every sort and the grouping part them).
void MergeTwoByTwo(TExStringGrid& g)
{
    const int col = g.ColCount() - 2;
    int r = 4;
    while (r + 1 < g.RowCount() - g.FixedFooters() && (g.IsNode(r) || g.IsNode(r + 1) || g.IsSummary(r) ||
                                                        g.IsSummary(r + 1)))
        ++r;
    for (int y = r; y <= r + 1; ++y)
        for (int x = col; x <= col + 1; ++x) g.SetCells(x, y, "m" + g.Cells(1, y) + "." + std::to_string(x - col));
    g.MergeCells(col, r, 2, 2);
}

// One run: the handler raises at its k-th call (0: never); the grid before
// the step and after it, and the calls made.
struct TRaised {
    std::string Before, After;
    int Calls = 0;
};

// The grid a step meets, set before the entry's own preparation.
using TSetup = std::function<void(TExStringGrid&)>;

// again: the handler raises at its k-th call and at every later one.
TRaised RunRaising(const TEntry& entry, const THandler& handler, int k, const TSetup& setup = {}, bool again = false)
{
    TSortGrid grid;
    TExStringGrid& g = *grid.G;
    g.SetColCount(cBlockCol + 2);
    if (setup) setup(g);
    if (entry.Prepare) entry.Prepare(g);
    MergeTwoByTwo(g);
    TRaised run;
    run.Before = Snapshot(g);
    handler.Set(g, [&] {
        ++run.Calls;
        if (k == 0 || run.Calls < k) return;
        if (run.Calls == k || again) throw std::runtime_error("stop");
    });
    try {
        entry.Sort(g);
    } catch (const std::runtime_error&) {
    }
    Unhook(g);
    g.OnGetCellColor = nullptr;
    run.After = Snapshot(g);
    return run;
}

// A handler raising at its k-th call of any sort or of the grouping (k = 1
// up to the last call), on a grid with a 2x2 block the step's sort parts:
// the grid is then as before the step or as after it -- every text, the
// rows' order and every block -- never in between.  (A grouping taken back
// after its sort stood once lost the block the sort had parted.)
std::vector<THandler> RaisingHandlers()
{
    std::vector<THandler> handlers = Handlers();
    handlers.push_back({"cell color", [](TExStringGrid& g, const THook& hook) {
                            g.OnGetCellColor = [hook](rtl::TObject*, int, int, TGridDrawState, gui::TBrush*,
                                                      gui::TFont*) { hook(); };
                        }});
    return handlers;
}

TEST(ExGridSortReshape, ARaiseAtAnyCallLeavesTheGridAsBeforeOrAfterItsBlocksIncluded)
{
    const std::vector<THandler> handlers = RaisingHandlers();
    for (const TEntry& entry : Entries())
        for (const THandler& handler : handlers) {
            const TRaised whole = RunRaising(entry, handler, 0);
            ASSERT_NE(whole.Before.find("["), std::string::npos) << entry.Name << ": no block to keep";
            for (int k = 1; k <= whole.Calls && !::testing::Test::HasFailure(); ++k) {
                SCOPED_TRACE(std::string(entry.Name) + ", " + handler.Name + " raises at call " + std::to_string(k));
                const TRaised run = RunRaising(entry, handler, k);
                ASSERT_EQ(run.Before, whole.Before);
                if (run.After != whole.After) {
                    EXPECT_EQ(run.After, run.Before) << "neither as before nor as after";
                }
            }
        }
}

// The same for the grouping on the grids its taking back must give back
// whole: a handler raising once or again at every later call (the take-back
// itself calls out), summary rows with merged headers, the grid's own nodes
// (one contracted), and a single-column sort (the exchanges undone are of
// the grouped column, not of the caller's sort column).
TEST(ExGridSortReshape, AGroupingTakenBackGivesTheGridBackWholeWhateverItsHandlersRaise)
{
    const TEntry group = {"group", true, {}, [](TExStringGrid& g) { g.Group(3); }};
    const struct {
        const char* Name;
        TSetup Setup;
    } setups[] = {
        {"plain", {}},
        {"summary rows, merged headers",
         [](TExStringGrid& g) {
             g.Grouping()->SetSummary(true);
             g.Grouping()->SetMergeHeader(true);
             g.Grouping()->SetMergeSummary(true);
             g.SetCells(3, 0, "cap3");
         }},
        {"own nodes, one contracted",
         [](TExStringGrid& g) {
             g.AddNode(7, 2);
             g.AddNode(10, 2);
             g.ContractNode(10);
         }},
        {"single column", [](TExStringGrid& g) { g.SortSettings()->SetSingleColumn(true); }},
    };
    for (const auto& setup : setups)
        for (const THandler& handler : RaisingHandlers())
            for (const bool again : {false, true}) {
                const TRaised whole = RunRaising(group, handler, 0, setup.Setup);
                for (int k = 1; k <= whole.Calls && !::testing::Test::HasFailure(); ++k) {
                    SCOPED_TRACE(std::string(setup.Name) + ", " + handler.Name + " raises at call " + std::to_string(k) +
                                 (again ? " and every later one" : ""));
                    const TRaised run = RunRaising(group, handler, k, setup.Setup, again);
                    ASSERT_EQ(run.Before, whole.Before);
                    if (run.After != whole.After) {
                        EXPECT_EQ(run.After, run.Before) << "neither as before nor as after";
                    }
                }
            }
}

} // namespace ExGridSortReshapeTest
