// The smart fill of a selection larger than the pasted block: one value,
// number, date and padded series, tiles cut at the selection's edges,
// inserted rows, the fill handle and the selection-resize drag.
#include <gtest/gtest.h>

#include "ClipFixture.h"
#include "gridbase/BaseGrid.h"
#include "gridbase/ExObj.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/DateTime.h"

namespace grid_clipboard_test {

TEST_F(ClipFixture, SmartFill)
{
    G->Navigation()->SetAllowSmartClipboard(true);
    G->SetFloatFormat("%.1f");
    rtl::FormatSettings().DateSeparator = '-';
    rtl::FormatSettings().ShortDateFormat = "yyyy-mm-dd";
    struct Case {
        const char* name;
        const char* clip;
        gui::TGridRect sel;
        int to;                // the last row checked
        const char* expected;  // column 1, rows 1 .. to
    };
    const Case cases[] = {
        {"integer series", "1\r\n2\r\n", {1, 1, 1, 5}, 6, "1|2|3|4|5|o|"},
        {"falling series", "10\r\n7\r\n", {1, 1, 1, 4}, 4, "10|7|4|1|"},
        {"single value", "x", {1, 1, 1, 4}, 5, "x|x|x|x|o|"},
        {"single copied cell", "x\t", {1, 1, 1, 4}, 5, "x|x|x|x|o|"},
        {"single copied number", "0.5\t", {1, 1, 1, 4}, 5, "0.5|0.5|0.5|0.5|o|"},
        {"exact block, no fill", "1\r\n2\r\n", {1, 1, 1, 2}, 4, "1|2|o|o|"},
        {"weekly dates", "2024-12-18\r\n2024-12-25\r\n", {1, 1, 1, 4}, 4,
         "2024-12-18|2024-12-25|2025-01-01|2025-01-08|"},
        {"monthly dates", "2024-10-15\r\n2024-11-15\r\n", {1, 1, 1, 5}, 5,
         "2024-10-15|2024-11-15|2024-12-15|2025-01-15|2025-02-15|"},
        {"floats", "1.5\r\n2.0\r\n", {1, 1, 1, 4}, 4, "1.5|2.0|2.5|3.0|"},
        // The copied cells stay exactly as pasted; the series continues them
        // (the fill wrote them again, rounded or without their time).
        {"copied floats kept", "0.125\r\n0.25\r\n", {1, 1, 1, 4}, 4, "0.125|0.25|0.375|0.500|"},
        // A series is written with as many decimals as its copied cells
        // have (the float format's one decimal wrote 0.0 and 0.01 as 0.0).
        {"thousandths", "0.001\r\n0.002\r\n", {1, 1, 1, 6}, 6, "0.001|0.002|0.003|0.004|0.005|0.006|"},
        {"decimals of the longer", "2\r\n2.75\r\n", {1, 1, 1, 4}, 4, "2|2.75|3.50|4.25|"},
        {"copied date-times kept", "2024-12-18 10:30\r\n2024-12-19 10:30\r\n", {1, 1, 1, 4}, 4,
         "2024-12-18 10:30|2024-12-19 10:30|2024-12-20 10:30|2024-12-21 10:30|"},
        // Date series run backwards by their signed calendar difference and
        // stop at the ends of the calendar.
        {"one day back", "2024-03-15\r\n2024-03-14\r\n", {1, 1, 1, 4}, 4, "2024-03-15|2024-03-14|2024-03-13|2024-03-12|"},
        {"one month back", "2024-03-15\r\n2024-02-15\r\n", {1, 1, 1, 4}, 4, "2024-03-15|2024-02-15|2024-01-15|2023-12-15|"},
        {"one year back", "2024-03-15\r\n2023-03-15\r\n", {1, 1, 1, 3}, 3, "2024-03-15|2023-03-15|2022-03-15|"},
        {"back past the first day", "0001-01-02\r\n0001-01-01\r\n", {1, 1, 1, 4}, 4, "0001-01-02|0001-01-01|o|o|"},
        {"on past the last day", "9999-12-30\r\n9999-12-31\r\n", {1, 1, 1, 4}, 4, "9999-12-30|9999-12-31|o|o|"},
        // Date-times step by their real difference, written with their time.
        {"hourly date-times", "2024-12-18 10:30\r\n2024-12-18 11:30\r\n", {1, 1, 1, 4}, 4,
         "2024-12-18 10:30|2024-12-18 11:30|2024-12-18 12:30|2024-12-18 13:30|"},
        {"two hours over midnight", "2024-12-18 23:00\r\n2024-12-19 01:00\r\n", {1, 1, 1, 4}, 4,
         "2024-12-18 23:00|2024-12-19 01:00|2024-12-19 03:00|2024-12-19 05:00|"},
        {"times back past midnight", "01:00\r\n00:30\r\n", {1, 1, 1, 4}, 4, "01:00|00:30|00:00|23:30|"},
        {"times with seconds", "23:59:30\r\n23:59:45\r\n", {1, 1, 1, 4}, 4, "23:59:30|23:59:45|00:00:00|00:00:15|"},
        // Numbers stop before they leave the doubles; "+-5" is no number.
        {"floats past the largest", "1.0e308\r\n1.7e308\r\n", {1, 1, 1, 4}, 4, "1.0e308|1.7e308|o|o|"},
        {"a float and nan", "1.5\r\nnan\r\n", {1, 1, 1, 4}, 4, "1.5|nan|1.5|nan|"},
        {"a float and a word", "0.5\r\nx\r\n", {1, 1, 1, 4}, 4, "0.5|x|0.5|x|"},
        {"signs doubled", "+-5\r\n+-6\r\n", {1, 1, 1, 4}, 4, "+-5|+-6|+-5|+-6|"},
        {"text pattern", "a\r\nb\r\n", {1, 1, 1, 6}, 6, "a|b|a|b|a|b|"},
        // Digits in a text make no number: the copied cells repeat, unchanged.
        {"texts with digits", "A1\r\nA2\r\n", {1, 1, 1, 5}, 5, "A1|A2|A1|A2|A1|"},
        {"numbers with a unit", "12 kg\r\n15 kg\r\n", {1, 1, 1, 4}, 4, "12 kg|15 kg|12 kg|15 kg|"},
        // A zero-padded series keeps its width until it outgrows it.
        {"zero-padded", "001\r\n002\r\n", {1, 1, 1, 5}, 5, "001|002|003|004|005|"},
        {"zero-padded outgrown", "098\r\n099\r\n", {1, 1, 1, 4}, 4, "098|099|100|101|"},
        {"zero-padded negatives", "-01\r\n-02\r\n", {1, 1, 1, 4}, 4, "-01|-02|-03|-04|"},
        {"zero-padded through zero", "-02\r\n-01\r\n", {1, 1, 1, 5}, 5, "-02|-01|00|01|02|"},
        // More than two copied values: the series goes on from the last one.
        {"three values", "1\r\n2\r\n4\r\n", {1, 1, 1, 6}, 6, "1|2|4|5|6|7|"},
        {"three floats", "0.5\r\n1.0\r\n3.0\r\n", {1, 1, 1, 5}, 5, "0.5|1.0|3.0|3.5|4.0|"},
        {"three dates", "2024-01-01\r\n2024-01-02\r\n2024-01-05\r\n", {1, 1, 1, 5}, 5,
         "2024-01-01|2024-01-02|2024-01-05|2024-01-06|2024-01-07|"},
        {"three words", "a\r\nb\r\nc", {1, 1, 1, 7}, 7, "a|b|c|a|b|c|a|"},
        // The series stops at the end of the integer range.
        {"series at the limit", "9223372036854775806\r\n9223372036854775807\r\n", {1, 1, 1, 4}, 4,
         "9223372036854775806|9223372036854775807|o|o|"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        G->Clear();
        for (int r = 1; r < 10; ++r) G->SetCells(1, r, "o");
        gui::Clipboard()->SetAsText(c.clip);
        G->SetSelection(c.sel);
        G->PasteSelectionFromClipboard();
        EXPECT_EQ(Column(1, 1, c.to), c.expected);
    }
    // A merged block takes one value of a series (it took two, its covered
    // cell's value written over the block's).
    G->Clear();
    G->MergeCells(1, 3, 1, 2);  // rows 3..4 of column 1
    gui::Clipboard()->SetAsText("1\r\n2\r\n");
    G->SetSelection({1, 1, 1, 6});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(Column(1, 1, 6), "1|2|3||4|5|");  // row 4 is the block's covered cell
    G->SplitCells(1, 3);
    // A row pattern: a TAB b copied from one row fills a, b, a, b, a, b.
    G->Clear();
    G->SetColCount(7);
    gui::Clipboard()->SetAsText("a\tb\t");
    G->SetSelection({1, 2, 6, 2});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(Row(2, 1, 6), "a|b|a|b|a|b|");
    // Read-only cells are skipped by the fill.
    G->Clear();
    G->OnCanEditCell = [](rtl::TObject*, int aRow, int, bool& canEdit) { canEdit = aRow != 3; };
    gui::Clipboard()->SetAsText("v");
    G->SetSelection({1, 1, 1, 4});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(Column(1, 1, 4), "v|v||v|");
    G->OnCanEditCell = nullptr;

    // A one-column block over a wider selection is pasted again over its
    // rest, the cell of each copy made current first.
    G->Clear();
    std::vector<int> rows;
    G->OnRowChanged = [&](rtl::TObject*, int, int newRow) { rows.push_back(newRow); };
    gui::Clipboard()->SetAsText("p\r\nq");
    G->SetSelection({1, 1, 2, 3});
    rows.clear();
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(Column(1, 1, 4), "p|q|p||");
    EXPECT_EQ(Column(2, 1, 4), "p|q|p||");
    EXPECT_EQ(rows, (std::vector<int>{1, 3}));  // the tiles at rows 1 and 3
    EXPECT_EQ(G->Row(), 3);
}

// A row fill whose before-paste handler hides a column left of the
// selection, so that the block's fields land one column further left than
// they were aimed, goes on from the block as copied: a series, a pattern.
TEST_F(ClipFixture, ARowFillWhoseHandlerHidesAColumnLeftOfItGoesOnFromTheBlock)
{
    G->Navigation()->SetAllowSmartClipboard(true);
    G->SetColCount(7);
    struct Case {
        const char* clip;
        const char* expected;  // row 1, columns 2 .. 6
    };
    for (const Case& c : {Case{"1\t2", "1|2|3|4|5|"}, Case{"a1\ta2", "a1|a2|a1|a2|a1|"}})
        for (const int at : {1, 2}) {
            SCOPED_TRACE(std::string(c.clip) + ", column 1 hidden at the handler's call " + std::to_string(at));
            G->UnHideColumnsAll();
            G->Clear();
            int calls = 0;
            G->OnClipboardBeforePasteCell = [&](rtl::TObject*, int, int, std::string&, bool&) {
                if (++calls == at) G->HideColumn(1);
            };
            gui::Clipboard()->SetAsText(c.clip);
            G->SetSelection({2, 1, 6, 1});
            G->PasteSelectionFromClipboard();
            G->OnClipboardBeforePasteCell = nullptr;
            G->UnHideColumnsAll();
            EXPECT_EQ(Row(1, 2, 6), c.expected);
        }
}

// A tile or pattern fill followed by name (a can-edit handler is
// assigned) whose before-paste handler hides a column of a later tile (and
// shows another) or a row of the pattern, at any of its calls: the fill
// either writes every cell of the selection or stops and gives every one
// back; no value is dropped while the others are written.
TEST_F(ClipFixture, AFillWhoseHandlerHidesAColumnOrRowOfItWritesEveryCellOrStops)
{
    G->Navigation()->SetAllowSmartClipboard(true);
    G->SetColCount(8);
    struct Case {
        const char* name;
        const char* clip;
        gui::TGridRect sel;
        void (*hide)(TExStringGrid&);
    };
    const Case cases[] = {
        {"tile fill, column 3 hidden, column 7 shown", "A\tB\r\nC\tD", {2, 2, 5, 5},
         [](TExStringGrid& g) {
             g.HideColumn(3);
             g.UnHideColumn(7);
         }},
        {"pattern fill, row 4 hidden", "a1\r\na2", {2, 2, 2, 6}, [](TExStringGrid& g) { g.HideRow(4); }},
    };
    for (const Case& c : cases)
        for (const bool always : {false, true})
        // The handler's calls counted by a run that hides nothing (at 0).
        for (int at = 0, calls = 0; at <= calls; ++at) {
            SCOPED_TRACE(std::string(c.name) + (always ? ", pasted into any cell," : "") + " at the handler's call " +
                         std::to_string(at));
            G->Navigation()->SetAllowClipboardAlways(always);
            G->UnHideColumnsAll();
            G->UnHideRowsAll();
            for (int col = 1; col < 8; ++col)
                for (int r = 1; r < 8; ++r) G->SetCells(col, r, "K" + std::to_string(col) + std::to_string(r));
            G->HideColumn(7);
            G->OnCanEditCell = [](rtl::TObject*, int, int, bool&) {};
            int n = 0;
            G->OnClipboardBeforePasteCell = [&](rtl::TObject*, int, int, std::string&, bool&) {
                if (++n == at) c.hide(*G);
            };
            gui::Clipboard()->SetAsText(c.clip);
            G->SetSelection(c.sel);
            bool stopped = false;
            try {
                G->PasteSelectionFromClipboard();
            } catch (const std::exception&) {
                stopped = true;
            }
            G->OnClipboardBeforePasteCell = nullptr;
            G->OnCanEditCell = nullptr;
            calls = std::max(calls, n);
            G->UnHideColumnsAll();
            G->UnHideRowsAll();
            for (int col = c.sel.Left; col <= c.sel.Right; ++col)
                for (int r = c.sel.Top; r <= c.sel.Bottom; ++r) {
                    const bool old = G->Cells(col, r) == "K" + std::to_string(col) + std::to_string(r);
                    EXPECT_EQ(old, stopped) << "cell " << col << "," << r << ": " << G->Cells(col, r);
                }
        }
}

// A block copied from the grid and pasted into a larger selection is tiled
// over it, as text and in the private format: every cell of the selection
// holds the block's cell at its place in the tile, and no cell outside the
// selection changes (the block was pasted again whole at every further
// row or column, past the selection's edges, or not at all).
TEST_F(ClipFixture, ABlockIsTiledOverTheSelectionAndNothingElse)
{
    G->Navigation()->SetAllowSmartClipboard(true);
    G->SetColCount(12);
    G->SetRowCount(14);
    struct Shape {
        int rows, cols;
    };
    const Shape blocks[] = {{1, 1}, {1, 3}, {3, 1}, {2, 2}, {3, 2}};
    // The selection's rows and columns from the block's: the same, larger
    // by rows, by columns, by both, and by no multiple.
    const std::pair<const char*, std::function<Shape(Shape)>> selections[] = {
        {"same", [](Shape b) { return b; }},
        {"by rows", [](Shape b) { return Shape{2 * b.rows, b.cols}; }},
        {"by columns", [](Shape b) { return Shape{b.rows, 2 * b.cols}; }},
        {"by both", [](Shape b) { return Shape{2 * b.rows, 2 * b.cols}; }},
        {"no multiple", [](Shape b) { return Shape{2 * b.rows + 1, 2 * b.cols + 1}; }},
    };
    // Words, so that no series begins; the block sits at (1, 1).
    auto blockText = [](int r, int c) { return std::string{char('a' + r), char('p' + c)}; };
    auto original = [](int c, int r) { return "o" + std::to_string(c) + "_" + std::to_string(r); };
    const int left = 5, top = 4;
    for (bool privateFormat : {false, true})
        for (const Shape& b : blocks)
            for (const auto& [name, grow] : selections) {
                const Shape sel = grow(b);
                SCOPED_TRACE(std::string(privateFormat ? "private format, " : "text, ") + std::to_string(b.rows) + "x" +
                             std::to_string(b.cols) + " block, selection " + name);
                G->Navigation()->SetAllowFmtClipboard(privateFormat);
                for (int r = 0; r < G->RowCount(); ++r)
                    for (int c = 0; c < G->ColCount(); ++c) G->SetCells(c, r, original(c, r));
                for (int r = 0; r < b.rows; ++r)
                    for (int c = 0; c < b.cols; ++c) G->SetCells(1 + c, 1 + r, blockText(r, c));
                G->SetSelection({1, 1, b.cols, b.rows});
                Clip().CopySelectionToClipboard();
                G->SetSelection({left, top, left + sel.cols - 1, top + sel.rows - 1});
                G->PasteSelectionFromClipboard();
                ASSERT_EQ(G->ColCount(), 12);
                ASSERT_EQ(G->RowCount(), 14);
                for (int r = 0; r < G->RowCount(); ++r)
                    for (int c = 0; c < G->ColCount(); ++c) {
                        const bool inSource = c >= 1 && c <= b.cols && r >= 1 && r <= b.rows;
                        const bool inside = c >= left && c < left + sel.cols && r >= top && r < top + sel.rows;
                        const std::string want = inside     ? blockText((r - top) % b.rows, (c - left) % b.cols)
                                                 : inSource ? blockText(r - 1, c - 1)
                                                            : original(c, r);
                        ASSERT_EQ(G->Cells(c, r), want) << "cell " << c << "," << r;
                    }
            }
}

// With paInsert a fill inserts the rows the selection holds, no more, and
// fills them; the grid's rows move down whole.  A text without a final
// line break tiles by its own lines.
TEST_F(ClipFixture, AFillWithInsertInsertsTheSelectionsRowsOnly)
{
    G->Navigation()->SetAllowSmartClipboard(true);
    G->Navigation()->SetClipboardPasteAction(TClipboardPasteAction::paInsert);
    for (int r = 1; r < 10; ++r) G->SetCells(1, r, "o" + std::to_string(r));
    gui::Clipboard()->SetAsText("1\t10\r\n2\t20");
    G->SetSelection({1, 1, 2, 5});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(G->RowCount(), 15);
    EXPECT_EQ(Column(1, 1, 14), "1|2|1|2|1|o1|o2|o3|o4|o5|o6|o7|o8|o9|");
    EXPECT_EQ(Column(2, 1, 6), "10|20|10|20|10||");
    // One value into three rows: three new rows.
    gui::Clipboard()->SetAsText("x");
    G->SetSelection({1, 6, 1, 8});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(G->RowCount(), 18);
    EXPECT_EQ(Column(1, 5, 10), "1|x|x|x|o1|o2|");
}

// The change handler hears of a smart fill's paste and of the fill only
// once the fill has written every cell, replacing or inserting: what it
// sees at its first notice is the fill's end (a handler that sorted there
// would move no cell the fill has yet to write).
TEST_F(ClipFixture, AFillsChangeHandlerIsToldOnlyOnceEveryCellIsWritten)
{
    G->Navigation()->SetAllowSmartClipboard(true);
    const struct {
        const char* Name;
        const char* Clip;
        gui::TGridRect Sel;
    } fills[] = {
        {"one value", "x", {1, 1, 1, 4}},
        {"series", "1\r\n2\r\n", {1, 1, 1, 5}},
        {"tiles", "1\t10\r\n2\t20", {1, 1, 2, 5}},
    };
    for (const auto action : {TClipboardPasteAction::paReplace, TClipboardPasteAction::paInsert})
        for (const auto& f : fills) {
            SCOPED_TRACE(std::string(f.Name) + (action == TClipboardPasteAction::paInsert ? ", inserting" : ""));
            G->Navigation()->SetClipboardPasteAction(action);
            G->SetRowCount(10);
            for (int r = 1; r < 10; ++r) {
                G->SetCells(1, r, "o");
                G->SetCells(2, r, "o");
            }
            gui::Clipboard()->SetAsText(f.Clip);
            G->SetSelection(f.Sel);
            std::vector<std::string> heard;
            G->OnCellsChanged = [&](rtl::TObject*, const gui::TRect&) {
                heard.push_back(Column(1, 1, 7) + Column(2, 1, 7));
            };
            G->PasteSelectionFromClipboard();
            G->OnCellsChanged = nullptr;
            ASSERT_FALSE(heard.empty());
            EXPECT_EQ(heard.front(), Column(1, 1, 7) + Column(2, 1, 7));
        }
}

// The fill handle of a two-column block dragged down tiles the block over
// the stretched selection and leaves the block and the rows below as they
// were.
TEST_F(ClipFixture, TheFillHandleOfATwoColumnBlockTilesIt)
{
    Form.Show();
    G->SetFocus();
    G->Navigation()->SetAllowSmartClipboard(true);
    for (int r = 1; r < 10; ++r) Fill(1, r, {"o"});
    for (int r = 1; r < 10; ++r) G->SetCells(2, r, "o");
    Fill(1, 1, {"1", "2"});
    Fill(2, 1, {"10", "20"});
    G->SetSelectionResizer(true);
    G->SetSelectionRectangle(true);
    G->SetSelection({1, 1, 2, 2});
    const gui::TRect c22 = G->gui::TCustomGrid::CellRect(2, 2);
    const gui::TRect c25 = G->gui::TCustomGrid::CellRect(2, 5);
    ASSERT_TRUE(G->OnSelectionHandle(c22.Right - 2, c22.Bottom - 2));
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, c22.Right - 2, c22.Bottom - 2);
    gui::sim::MouseMove(G, (c25.Left + c25.Right) / 2, (c25.Top + c25.Bottom) / 2, {TShiftStateItem::ssLeft});
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, (c25.Left + c25.Right) / 2, (c25.Top + c25.Bottom) / 2);
    EXPECT_EQ(Column(1, 1, 7), "1|2|1|2|1|o|o|");
    EXPECT_EQ(Column(2, 1, 7), "10|20|10|20|10|o|o|");
}

TEST_F(ClipFixture, SelectionDragFillsTheStretchedSelection)
{
    Form.Show();
    G->SetFocus();
    G->Navigation()->SetAllowSmartClipboard(true);
    G->SetCells(1, 1, "w");
    G->SetSelectionResizer(true);
    G->SetSelectionRectangle(true);
    G->SetSelection({1, 1, 1, 1});
    const gui::TRect c11 = G->gui::TCustomGrid::CellRect(1, 1);
    const gui::TRect c14 = G->gui::TCustomGrid::CellRect(1, 4);
    ASSERT_TRUE(G->OnSelectionHandle(c11.Right - 2, c11.Bottom - 2));
    gui::sim::MouseDown(G, gui::TMouseButton::mbLeft, c11.Right - 2, c11.Bottom - 2);
    gui::sim::MouseMove(G, (c14.Left + c14.Right) / 2, (c14.Top + c14.Bottom) / 2, {TShiftStateItem::ssLeft});
    gui::sim::MouseUp(G, gui::TMouseButton::mbLeft, (c14.Left + c14.Right) / 2, (c14.Top + c14.Bottom) / 2);
    EXPECT_EQ(G->Selection(), (gui::TGridRect{1, 1, 1, 4}));
    EXPECT_EQ(gui::Clipboard()->AsText(), "w\t");
    EXPECT_EQ(Column(1, 1, 5), "w|w|w|w||");
    EXPECT_TRUE(G->Options().Contains(gui::TGridOption::goEditing));  // editing back on
}

// A smart fill is one undo step with the paste it follows, as a cut is:
// one Undo gives the whole selection back, one Redo fills it again, in
// both clipboard formats.
TEST_F(ClipFixture, ASmartFillIsUndoneAndRedoneInOneStep)
{
    const auto texts = [this] {
        std::string s;
        for (int c = 0; c < G->ColCount(); ++c) s += Column(c, 0, G->RowCount() - 1) + "\n";
        return s;
    };
    const struct {
        const char* Name;
        gui::TGridRect Copied, Selected;
    } cases[] = {
        {"a repeated pattern", {4, 7, 4, 8}, {3, 1, 3, 4}},
        {"a tiled block", {2, 2, 3, 3}, {1, 1, 6, 8}},
        {"one value into a larger selection", {7, 9, 7, 9}, {1, 2, 4, 5}},
    };
    for (const bool format : {false, true})
        for (const auto& k : cases) {
            SCOPED_TRACE(std::string(k.Name) + (format ? ", cell format" : ", text"));
            FreshGrid(10, 12);
            for (int r = 0; r < 12; ++r)
                for (int c = 0; c < 10; ++c) G->SetCells(c, r, std::to_string(c) + "_" + std::to_string(r) + "x");
            G->Navigation()->SetAllowFmtClipboard(format);
            G->Navigation()->SetAllowSmartClipboard(true);
            auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
            G->SetUndoRedo(undo);
            G->SetSelection(k.Copied);
            Clip().CopySelectionToClipboard();
            const std::string before = texts();
            G->SetSelection(k.Selected);
            Clip().PasteSelectionFromClipboard();
            const std::string filled = texts();
            ASSERT_NE(filled, before);
            undo->Undo();
            EXPECT_EQ(texts(), before);
            EXPECT_FALSE(undo->CanUndo());
            undo->Redo();
            EXPECT_EQ(texts(), filled);
            G->SetUndoRedo(nullptr);
        }
}

} // namespace grid_clipboard_test
