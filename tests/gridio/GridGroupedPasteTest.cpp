// A paste and a smart fill on a grouped grid: lines and values land on the
// data rows only, group header and summary rows are passed over as hidden
// rows are, and UnGroup gives every row back with its group.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "grid/ExGrid.h"
#include "gridbase/BaseGrid.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"

namespace {

using grid::TExStringGrid;

// Seven rows: col 1 "key r", col 2 the group (A for odd r, B for even),
// col 3 r, col 4 "w r"; grouped on col 2 (with summary rows when asked).
// Shown: 1 header A, 2-5 the A rows, (6 summary), header B, the B rows.
struct TGroupedGrid {
    gui::TForm Form{nullptr};
    TExStringGrid* G;
    gridbase::ZAdiZaviDuraRavi* History;
    explicit TGroupedGrid(bool summary)
    {
        gridio::InstallGridIOHooks();
        Form.SetBounds(0, 0, 700, 500);
        G = new TExStringGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 680, 480);
        G->SetColCount(5);
        G->SetRowCount(8);
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
        for (int r = 1; r < 8; ++r) {
            G->SetCells(1, r, "key" + std::to_string(r));
            G->SetCells(2, r, r % 2 ? "A" : "B");
            G->SetCells(3, r, std::to_string(r));
            G->SetCells(4, r, "w" + std::to_string(r));
        }
        History = new gridbase::ZAdiZaviDuraRavi(&Form);
        G->SetUndoRedo(History);
        Form.Show();
        G->Grouping()->SetSummary(summary);
        G->Group(2);
        if (summary) G->GroupSum(2);
    }
    ~TGroupedGrid() { G->SetUndoRedo(nullptr); }
    std::vector<int> DataRows() const
    {
        std::vector<int> rows;
        for (int r = 1; r < G->RowCount(); ++r)
            if (!G->IsNode(r) && !G->IsSummary(r)) rows.push_back(r);
        return rows;
    }
    // Every grouping row's text, to see that no paste wrote into one.
    std::string GroupingRows() const
    {
        std::string s;
        for (int r = 1; r < G->RowCount(); ++r)
            if (G->IsNode(r) || G->IsSummary(r)) s += Row(r);
        return s;
    }
    std::string Cells() const
    {
        std::string s;
        for (int r = 0; r < G->RowCount(); ++r) s += Row(r);
        return s;
    }
    std::string Row(int r) const
    {
        std::string s;
        for (int c = 0; c < G->ColCount(); ++c) s += G->Cells(c, r) + "|";
        return s + "\n";
    }
    int LastDataRow() const { return DataRows().back(); }
    // After UnGroup: the group and col 1 of each row, "A:P1".
    std::vector<std::string> Ungrouped()
    {
        G->UnGroup();
        std::vector<std::string> rows;
        for (int r = 1; r < G->RowCount(); ++r) rows.push_back(G->Cells(2, r) + ":" + G->Cells(1, r));
        std::sort(rows.begin(), rows.end());
        return rows;
    }
};

TEST(GroupedPaste, ABlockLandsLineByLineOnTheDataRows)
{
    for (bool summary : {false, true})
        for (bool insert : {false, true}) {
            SCOPED_TRACE(std::string(summary ? "summary rows" : "no summary rows") + (insert ? ", inserting" : ""));
            TGroupedGrid g(summary);
            if (insert) g.G->Navigation()->SetClipboardPasteAction(grid::TClipboardPasteAction::paInsert);
            const std::string before = g.GroupingRows();
            int lines = 0, fields = 0;
            gridio::TGridClipboard(*g.G).PasteTextAtCell(
                1, 2, lines, fields, "P1\tQ1\r\nP2\tQ2\r\nP3\tQ3\r\nP4\tQ4\r\nP5\tQ5\r\nP6\tQ6\r\nP7\tQ7");
            EXPECT_EQ(g.GroupingRows(), before);
            // Each line's two fields on one data row, in order.
            std::vector<std::string> got;
            for (int r : g.DataRows())
                if (g.G->Cells(1, r)[0] == 'P') got.push_back(g.G->Cells(1, r) + g.G->Cells(2, r));
            EXPECT_EQ(got, (std::vector<std::string>{"P1Q1", "P2Q2", "P3Q3", "P4Q4", "P5Q5", "P6Q6", "P7Q7"}));
            if (!insert) {
                // Four lines fill group A, the other three group B.
                EXPECT_EQ(g.Ungrouped(),
                          (std::vector<std::string>{"A:P1", "A:P2", "A:P3", "A:P4", "B:P5", "B:P6", "B:P7"}));
            }
        }
}

TEST(GroupedPaste, OneUndoTakesTheBlockBack)
{
    TGroupedGrid g(true);
    const std::vector<std::string> before = [&] {
        std::vector<std::string> v;
        for (int r : g.DataRows()) v.push_back(g.G->Cells(1, r) + g.G->Cells(2, r));
        return v;
    }();
    int lines = 0, fields = 0;
    gridio::TGridClipboard(*g.G).PasteTextAtCell(1, 2, lines, fields, "P1\tQ1\r\nP2\tQ2\r\nP3\tQ3\r\nP4\tQ4\r\nP5\tQ5");
    g.History->Undo();
    std::vector<std::string> after;
    for (int r : g.DataRows()) after.push_back(g.G->Cells(1, r) + g.G->Cells(2, r));
    EXPECT_EQ(after, before);
}

// A fill over a selection spanning the groups writes the data rows as if
// the grouping rows were not there.
TEST(GroupedPaste, SmartFillsPassOverGroupingRows)
{
    struct TCase {
        const char* Name;
        const char* Clip;
        int Right;  // the selection is (2, 2)-(Right, last row)
        std::function<std::string(int i, int c)> Want;  // data row i (from 0), column c
    };
    const TCase cases[] = {
        {"number series", "1\r\n2", 2, [](int i, int) { return std::to_string(i + 1); }},
        {"repeated texts", "x\r\ny", 2, [](int i, int) { return i % 2 ? "y" : "x"; }},
        {"one value", "v\t", 3, [](int, int) { return "v"; }},
        {"tiled block", "a\tb\r\nc\td", 3,
         [](int i, int c) { return std::string(1, static_cast<char>((i % 2 ? 'c' : 'a') + (c - 2))); }},
    };
    for (bool summary : {false, true})
        for (const TCase& t : cases) {
            SCOPED_TRACE(std::string(t.Name) + (summary ? ", summary rows" : ""));
            TGroupedGrid g(summary);
            g.G->Navigation()->SetAllowSmartClipboard(true);
            const std::string before = g.GroupingRows();
            gui::Clipboard()->SetAsText(t.Clip);
            g.G->SetSelection(gui::TGridRect{2, 2, t.Right, g.G->RowCount() - 1});
            gridio::TGridClipboard(*g.G).PasteSelectionFromClipboard();
            EXPECT_EQ(g.GroupingRows(), before);
            const std::vector<int> rows = g.DataRows();
            for (std::size_t i = 0; i < rows.size(); ++i)
                for (int c = 2; c <= t.Right; ++c)
                    EXPECT_EQ(g.G->Cells(c, rows[i]), t.Want(static_cast<int>(i), c)) << "data row " << i << " col " << c;
        }
}

// The cell format's rows go one to one, its merged blocks spanning them: on
// a grouped grid it would write into a header or summary row, so it is
// refused before any cell changes.
TEST(GroupedPaste, TheCellFormatIsRefusedWithTheGridUnchanged)
{
    const std::pair<const char*, std::function<void(TExStringGrid&)>> pastes[] = {
        {"at the last row of group A",
         [](TExStringGrid& g) {
             g.SelectRange(1, 1, 5, 5);
             g.MoveColRow(1, 5, true, false);
             gridio::TGridClipboard(g).PasteSelectionFromClipboard();
         }},
        {"whole clipboard", [](TExStringGrid& g) { gridio::TGridClipboard(g).PasteFromClipboard(); }},
    };
    for (bool summary : {false, true})
        for (const auto& [name, paste] : pastes) {
            SCOPED_TRACE(std::string(name) + (summary ? ", summary rows" : ""));
            TGroupedGrid g(summary);
            g.G->Navigation()->SetAllowFmtClipboard(true);
            g.G->SelectRange(1, 2, 2, 3);
            gridio::TGridClipboard(*g.G).CopySelectionToClipboard();
            const std::string before = g.Cells();
            EXPECT_THROW(paste(*g.G), grid::ZEziDoroZezuz);
            EXPECT_EQ(g.Cells(), before);
        }
}

// Lines past the last data row get rows in the last group (B), above its
// summary row: ContractAll hides them and UnGroup gives them group B.
TEST(GroupedPaste, RowsAPasteAddsJoinTheLastGroup)
{
    const std::vector<std::string> a = {"A:key1", "A:key3", "A:key5", "A:key7"};
    auto with = [&a](std::vector<std::string> b) {
        std::vector<std::string> all = a;
        all.insert(all.end(), b.begin(), b.end());
        std::sort(all.begin(), all.end());
        return all;
    };
    for (bool summary : {false, true})
        for (bool insert : {false, true}) {
            SCOPED_TRACE(std::string(summary ? "summary rows" : "no summary rows") + (insert ? ", inserting" : ""));
            TGroupedGrid g(summary);
            // An inserting paste from the very last row: the last summary
            // row, or without one the last data row (the lines go before it).
            const int start = insert ? g.G->RowCount() - 1 : g.LastDataRow();
            if (insert) g.G->Navigation()->SetClipboardPasteAction(grid::TClipboardPasteAction::paInsert);
            int lines = 0, fields = 0;
            gridio::TGridClipboard(*g.G).PasteTextAtCell(1, start, lines, fields, "N1\tx\r\nN2\tx\r\nN3\tx\r\n");
            g.G->ContractAll();
            for (int r = 1; r < g.G->RowCount(); ++r) EXPECT_NE(g.G->Cells(1, r)[0], 'N') << "shown at row " << r;
            g.G->ExpandAll();
            const std::vector<std::string> b = insert ? std::vector<std::string>{"B:N1", "B:N2", "B:N3", "B:key2", "B:key4", "B:key6"}
                                                      : std::vector<std::string>{"B:N1", "B:N2", "B:N3", "B:key2", "B:key4"};
            EXPECT_EQ(g.Ungrouped(), with(b));
        }
}

} // namespace
