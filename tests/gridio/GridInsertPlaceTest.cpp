// Pastes and drops that insert rows for their block: the rows go in between
// the header and the footer rows, one for every line the block writes (an
// empty line too, a line broken inside a quoted field once), and every
// cell the grid held stays, moved down below the block.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "grid/ExGrid.h"
#include "gridbase/grddd.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Forms.h"

using namespace grid;

namespace {

using TRows = std::vector<std::vector<std::string>>;

constexpr int kCols = 3, kRows = 7;  // header row 0, data rows 1..5, footer row 6

// The four ways to insert. Text calls PasteTextAtCell directly. CellFormat copies the values from
// a second grid and pastes them in the cell format. Drop drops the text with row insertion on.
// DropWithInsertingPaste drops the same way but also sets the inserting paste action.
enum class TInsertBy { Text, CellFormat, Drop, DropWithInsertingPaste };

struct InsertPlaceFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G;
    InsertPlaceFixture()
    {
        // The hooks are installed before the first grid is made; the destructor clears them again
        // with a null hook set.
        gridio::InstallGridIOHooks();
        Form.SetBounds(0, 0, 600, 400);
        NewGrid();
    }
    // A fresh grid for each case: a fault of one leaves nothing to the next.
    void NewGrid()
    {
        G = new TExStringGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 580, 380);
        G->SetColCount(kCols);
        G->SetRowCount(kRows);
        G->SetDefaultRowHeight(20);
        G->SetFixedFooters(1);
        // Every cell gets a distinct text: "H", "K" or "F" for header, data or footer, then the
        // column and row digits. For example, (1,3) is "K13" and (2,6) is "F26", so any row that
        // moved shows up in the comparison.
        for (int r = 0; r < kRows; ++r)
            for (int c = 0; c < kCols; ++c) G->SetCells(c, r, (r == 0 ? "H" : r == 6 ? "F" : "K") + Name(c, r));
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        // Row growth must be allowed, or the block's lines would have no rows to go into.
        G->Navigation()->SetAllowClipboardRowGrow(true);
        G->DragDropSettings()->SetOleDropTarget(true);
    }
    ~InsertPlaceFixture() override { SetGridIOHooks(nullptr); }
    static std::string Name(int c, int r) { return std::to_string(c) + std::to_string(r); }
    TRows Cells() const
    {
        // The grid's current RowCount is used, so rows added by an insert are part of the
        // snapshot.
        TRows rows(G->RowCount(), std::vector<std::string>(kCols));
        for (int r = 0; r < G->RowCount(); ++r)
            for (int c = 0; c < kCols; ++c) rows[r][c] = G->Cells(c, r);
        return rows;
    }
    // values in column 1 of a second grid, copied in the grid's cell format.
    void CopyCells(const std::vector<std::string>& values)
    {
        auto* src = new TExStringGrid(&Form);
        src->SetColCount(kCols);
        src->SetRowCount(static_cast<int>(values.size()) + 1);
        for (std::size_t i = 0; i < values.size(); ++i) src->SetCells(1, static_cast<int>(i) + 1, values[i]);
        src->Navigation()->SetAllowFmtClipboard(true);
        src->SetSelection({1, 1, 1, static_cast<int>(values.size())});
        src->CopySelectionToClipboard();
    }
    void Drop(int c, int r, const std::string& text)
    {
        // A point 3 pixels inside the cell's top left corner, so the drop lands on that cell and
        // not on its border.
        const gui::TRect rc = G->gui::TCustomGrid::CellRect(c, r);
        G->GridDropTarget()->DropText({rc.Left + 3, rc.Top + 3}, text);
    }
    void InsertAt(TInsertBy by, int row, const std::string& text, const std::vector<std::string>& cells)
    {
        const bool drop = by == TInsertBy::Drop || by == TInsertBy::DropWithInsertingPaste;
        // Only the plain drop leaves the paste action as it is, so a drop is checked both with and
        // without the inserting paste.
        if (by != TInsertBy::Drop) G->Navigation()->SetClipboardPasteAction(TClipboardPasteAction::paInsert);
        G->DragDropSettings()->SetOleInsertRows(drop);
        // The line and field counts are filled in by the calls but never checked.
        int lines = 0, fields = 0;
        if (by == TInsertBy::Text) G->PasteTextAtCell(1, row, lines, fields, text);
        if (drop) Drop(1, row, text);
        // Text pastes and drops are finished here; only the cell-format way goes on.
        if (by != TInsertBy::CellFormat) return;
        G->Navigation()->SetAllowFmtClipboard(true);
        CopyCells(cells);
        // The paste goes to column 1 of the chosen row, the column CopyCells filled in the second
        // grid.
        gridio::TGridClipboard(*G).PasteClipboardAtCell(1, row, lines, fields);
    }
};

} // namespace

TEST_F(InsertPlaceFixture, RowsGoInBetweenHeaderAndFootersOnePerLine)
{
    struct Block {
        const char* name;
        std::string text;                 // for the text paste and the drop
        std::vector<std::string> values;  // the lines' values in column 1
    };
    const Block blocks[] = {
        {"empty line inside", "A\r\n\r\nB", {"A", "", "B"}},
        {"empty first line", "\r\nA", {"", "A"}},
        {"bare CR before a line end", "A\r\r\nB", {"A", "", "B"}},
        {"final line end", "A\r\nB\r\n", {"A", "B"}},
        {"empty last line", "A\r\n\r\n", {"A", ""}},
        {"line break in a quoted field", "\"x\r\ny\"\r\nB", {"x\r\ny", "B"}},
        {"doubled quote and a break in a field", "\"q\"\"\r\nw\"\r\nB", {"q\"\r\nw", "B"}},
    };
    struct Way {
        const char* name;
        TInsertBy by;
    };
    const Way ways[] = {{"text paste", TInsertBy::Text},
                        {"cell format", TInsertBy::CellFormat},
                        {"drop", TInsertBy::Drop},
                        {"drop, inserting paste on", TInsertBy::DropWithInsertingPaste}};
    // header row, first data row, middle, last data row, the footer row
    for (const Way& way : ways)
        for (const Block& b : blocks)
            for (const int row : {0, 1, 3, 5, 6}) {
                SCOPED_TRACE(std::string(way.name) + ", " + b.name + ", at row " + std::to_string(row));
                // A block whose text holds a quote is checked only by the text paste and the
                // drops.
                if (way.by == TInsertBy::CellFormat && b.text.find('"') != std::string::npos) continue;
                NewGrid();
                const TRows before = Cells();
                InsertAt(way.by, row, b.text, b.values);
                TRows expected = before;
                // The rows go in between header and footer. Row 0 maps to 1, rows 1..5 stay as
                // they are, and row 6 stays 6, just above the footer.
                const int at = std::min(std::max(row, 1), 6);
                // Each line becomes a new row with only column 1 filled. For example, "A\r\n\r\nB"
                // at row 3 gives rows 3..5 of "A", "" and "B". The old data rows 3..5 then stand
                // at 6..8, and the footer moves to row 9.
                for (std::size_t i = 0; i < b.values.size(); ++i)
                    expected.insert(expected.begin() + at + static_cast<long>(i), {"", b.values[i], ""});
                EXPECT_EQ(Cells(), expected);
            }
}

TEST_F(InsertPlaceFixture, DropAtANegativePlaceIsRefusedWithNothingInserted)
{
    // Row insertion is on, so a refusal can only come from the negative place.
    G->DragDropSettings()->SetOleInsertRows(true);
    const TRows before = Cells();
    for (const auto& [c, r] : {std::pair{-2, 3}, std::pair{2, -3}}) {
        SCOPED_TRACE(std::to_string(c) + "," + std::to_string(r));
        int lines = 0, fields = 0;
        grid::TTextCells written;
        try {
            // The hook is called directly with a negative column, then a negative row. It must
            // throw before it writes anything.
            GridIOHooks()->DropTextAtCell(*G, c, r, 2, lines, fields, "A\r\nB", written);
            ADD_FAILURE() << "not refused";
        } catch (const ZEziDoroZezuz& e) {
            EXPECT_NE(e.Message().find("Drop refused: there is no cell"), std::string::npos)
                << e.Message();
        }
        // After the refusal the grid still holds every original cell, with no row added.
        EXPECT_EQ(Cells(), before);
    }
}
