// Pastes whose cells' handlers hide rows, refuse values or raise, and the
// give-back of what a paste grew: the grid ends as it was or holds the paste whole.
#include <stdexcept>
#include <gtest/gtest.h>

#include <functional>
#include <utility>

#include <algorithm>
#include <climits>

#include "ClipFixture.h"
#include "GridCellText.h"
#include "HangWatch.h"

#include "gridbase/ExObj.h"
#include "gridbase/grddd.h"
#include "grid/ExGridFilter.h"
#include "grid/ExGridRunScopes.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/DateTime.h"

namespace grid_clipboard_test {

using namespace grid;
using gui::TShiftStateItem;

// Values whose rows or columns a handler of the paste or fill took out of
// view (a hide, a filter) have no cell a handler can be asked about: where
// one would be (the before-paste handler, or the editability of cells not
// always editable) the run stops with the grid as it was, though it
// refused every value or made every cell read-only.  Where none would be,
// the values wait in the hidden rows: shown again, the rows hold them,
// check box and all, and one Undo takes the whole paste back, also while
// the rows are hidden.
TEST_F(ClipFixture, ValuesWhoseRowsAHandlerHidStopTheRunOrWaitInThemAndUndoWhole)
{
    auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
    G->SetUndoRedo(undo);
    Fill(1, 1, {"o1", "o2", "o3", "o4"});
    Fill(2, 1, {"p1", "p2", "p3", "p4"});
    Fill(3, 1, {"in", "out", "out", "in"});
    G->AddCheckBox(2, 2, false, false);
    const auto texts = [this] { return Column(1, 1, 4) + Column(2, 1, 4); };
    const auto checked = [this] {
        bool state = false;
        return G->GetCheckBoxState(2, 2, state) && state;
    };
    const std::string before = texts();
    const std::string block = "a\tb\r\nc\t" + G->CheckTrue() + "\r\ne\tf";
    const struct {
        const char* Name;
        std::function<void()> Hide, Show;
    } outOfView[] = {
        {"rows hidden", [this] { G->HideRows(2, 3); }, [this] { G->UnHideRowsAll(); }},
        {"rows filtered out",
         [this] {
             grid::TFilterData* f = G->Filter()->Add();
             f->SetColumn(3);
             f->SetCondition("!out");
             G->SetFilterActive(true);
         },
         [this] {
             G->SetFilterActive(false);
             G->Filter()->Clear();
         }},
        {"column hidden", [this] { G->HideColumn(2); }, [this] { G->UnHideColumnsAll(); }},
    };
    // The block pasted at (1, 1), or "X" filled over its cells.
    for (const bool fill : {false, true})
        for (const auto& v : outOfView)
            for (const bool readOnly : {false, true}) {
                SCOPED_TRACE(std::string(fill ? "fill, " : "paste, ") + v.Name +
                             (readOnly ? ", every cell read-only" : ", every value refused"));
                bool hid = false;
                const auto hideOnce = [&] {
                    if (!std::exchange(hid, true)) v.Hide();
                };
                if (readOnly)
                    G->OnCanEditCell = [&](rtl::TObject*, int, int, bool& can) {
                        can = false;
                        hideOnce();
                    };
                else
                    G->OnClipboardBeforePasteCell = [&](rtl::TObject*, int, int, std::string&, bool& allow) {
                        allow = false;
                        hideOnce();
                    };
                G->Navigation()->SetAllowSmartClipboard(fill);
                gui::Clipboard()->SetAsText(fill ? "X" : block);
                G->SetSelection(fill ? gui::TGridRect{1, 1, 2, 3} : gui::TGridRect{1, 1, 1, 1});
                std::string error;
                try {
                    G->PasteSelectionFromClipboard();
                } catch (const grid::ZEziDoroZezuz& e) {
                    error = e.what();
                }
                G->OnCanEditCell = nullptr;
                G->OnClipboardBeforePasteCell = nullptr;
                v.Show();
                EXPECT_EQ(error, "The grid changed while it was pasted");
                EXPECT_EQ(texts(), before);
                EXPECT_FALSE(checked());
            }
    G->Navigation()->SetAllowSmartClipboard(false);
    // Every cell editable, a handler that asks nothing of the values: the
    // import notice of the block's first line takes the next two out of view.
    G->Navigation()->SetAllowClipboardAlways(true);
    G->OnCanEditCell = [](rtl::TObject*, int, int, bool&) {};  // the paste follows its rows by name
    for (const auto& v : outOfView) {
        if (std::string(v.Name) == "column hidden") continue;
        SCOPED_TRACE(v.Name);
        G->OnImport = [&](TGridImportState s, int row) {
            if (s != TGridImportState::isImportStart && row == 1) v.Hide();
        };
        gui::Clipboard()->SetAsText(block);
        G->SetSelection({1, 1, 1, 1});
        G->PasteSelectionFromClipboard();
        G->OnImport = nullptr;
        ASSERT_EQ(G->NumHiddenRows(), 2);
        EXPECT_EQ(Column(1, 1, 2) + Column(2, 1, 2), "a|o4|b|p4|");
        undo->Undo();
        v.Show();
        EXPECT_EQ(texts(), before);
        EXPECT_FALSE(checked());
        undo->Redo();
        EXPECT_EQ(texts(), "a|c|e|o4|b|p2|f|p4|");
        EXPECT_TRUE(checked());
        undo->Undo();
        EXPECT_EQ(texts(), before);
        EXPECT_FALSE(checked());
    }
    G->OnCanEditCell = nullptr;
    G->SetUndoRedo(nullptr);
}

// A paste whose every value its handler refuses leaves the grid as it was,
// replacing or inserting, alone or with the smart clipboard: nothing grown
// or inserted for a block that wrote nothing.  One value let through keeps
// the growth its block needs.
TEST_F(ClipFixture, APasteWhoseEveryValueIsRefusedLeavesTheGridAsItWas)
{
    const char* block = "a\tb\tc\td\r\ne\tf\tg\th\r\ni\tj\tk\tl\r\nm\tn\to\tp";
    G->Navigation()->SetAllowClipboardRowGrow(true);
    G->Navigation()->SetAllowClipboardColGrow(true);
    const auto paste = [&](std::function<bool(const std::string&)> allow) {
        G->OnClipboardBeforePasteCell = [allow](rtl::TObject*, int, int, std::string& v, bool& ok) { ok = allow(v); };
        G->SetColCount(3);
        G->SetRowCount(4);
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 3; ++c) G->SetCells(c, r, "o" + std::to_string(c));
        gui::Clipboard()->SetAsText(block);
        G->SetSelection({2, 3, 2, 3});
        G->PasteSelectionFromClipboard();
    };
    for (const auto action : {TClipboardPasteAction::paReplace, TClipboardPasteAction::paInsert})
        for (const bool smart : {false, true}) {
            SCOPED_TRACE(std::string(action == TClipboardPasteAction::paInsert ? "inserting" : "replacing") +
                         (smart ? ", smart" : ""));
            G->Navigation()->SetClipboardPasteAction(action);
            G->Navigation()->SetAllowSmartClipboard(smart);
            paste([](const std::string&) { return false; });
            EXPECT_EQ(G->ColCount(), 3);
            EXPECT_EQ(G->RowCount(), 4);
            EXPECT_EQ(Column(0, 0, 3) + Column(1, 0, 3) + Column(2, 0, 3), "o0|o0|o0|o0|o1|o1|o1|o1|o2|o2|o2|o2|");
        }
    G->Navigation()->SetClipboardPasteAction(TClipboardPasteAction::paReplace);
    G->Navigation()->SetAllowSmartClipboard(false);
    // A grown column or row the handler wrote a text into stays, its text
    // with it; the others go.
    for (const bool intoRow : {false, true}) {
        SCOPED_TRACE(intoRow ? "the handler writes into a grown row" : "the handler writes into a grown column");
        int calls = 0;
        paste([&](const std::string&) {
            if (++calls == 2) G->SetCells(intoRow ? 1 : 3, intoRow ? 5 : 1, "H");
            return false;
        });
        EXPECT_EQ(G->ColCount(), intoRow ? 3 : 4);
        EXPECT_EQ(G->RowCount(), intoRow ? 5 : 4);
        EXPECT_EQ(intoRow ? G->Cells(1, 4) : G->Cells(3, 1), "H");
    }
    paste([](const std::string& v) { return v == "p"; });
    EXPECT_EQ(G->ColCount(), 6);
    EXPECT_EQ(G->RowCount(), 7);
    EXPECT_EQ(G->Cells(5, 6), "p");
    EXPECT_EQ(G->Cells(2, 3), "o2");
}

// A give-back keeps a grown row or column a handler put anything into,
// not a text only: a check box, a comment, a merge or a cell object stays
// with its row or column; the other grown row or column goes.
TEST_F(ClipFixture, AGiveBackKeepsWhatAHandlerPutIntoAGrownRowOrColumn)
{
    static rtl::TObject tag;
    // What a handler puts at (c, r), in a grown row (along it) or column.
    struct Kind {
        const char* Name;
        std::function<void(TExStringGrid&, int, int, bool)> Put;
        std::function<bool(TExStringGrid&, int, int, bool)> Holds;
    };
    const std::vector<Kind> kinds = {
        {"check box", [](TExStringGrid& g, int c, int r, bool) { g.AddCheckBox(c, r, true, false); },
         [](TExStringGrid& g, int c, int r, bool) { return g.HasCheckBox(c, r); }},
        {"comment", [](TExStringGrid& g, int c, int r, bool) { g.AddComment(c, r, "note"); },
         [](TExStringGrid& g, int c, int r, bool) {
             std::string note;
             return g.IsComment(c, r, note) && note == "note";
         }},
        {"merge", [](TExStringGrid& g, int c, int r, bool row) { g.MergeCells(c, r, row ? 2 : 1, row ? 1 : 2); },
         [](TExStringGrid& g, int c, int r, bool row) {
             return g.CellSpan(c, r) == gui::TPoint(row ? 1 : 0, row ? 0 : 1);
         }},
        {"cell object", [](TExStringGrid& g, int c, int r, bool) { g.SetCellObject(c, r, &tag); },
         [](TExStringGrid& g, int c, int r, bool) { return g.GetCellObject(c, r) == &tag; }},
    };
    G->Navigation()->SetAllowClipboardRowGrow(true);
    G->Navigation()->SetAllowClipboardColGrow(true);
    for (const Kind& k : kinds)
        for (const bool intoRow : {false, true}) {
            SCOPED_TRACE(std::string(k.Name) + (intoRow ? " in a grown row" : " in a grown column"));
            G->SetColCount(6);
            G->SetRowCount(6);
            for (int r = 0; r < 6; ++r)
                for (int c = 0; c < 6; ++c) G->SetCells(c, r, "o");
            const int col = intoRow ? 1 : 6, row = intoRow ? 6 : 1;
            int calls = 0;
            G->OnClipboardBeforePasteCell = [&](rtl::TObject*, int, int, std::string&, bool& ok) {
                if (++calls == 2) k.Put(*G, col, row, intoRow);
                ok = false;
            };
            int lines = 0, fields = 0;
            Clip().PasteTextAtCell(intoRow ? 1 : 5, intoRow ? 5 : 1, lines, fields,
                                   intoRow ? "P1\r\nP2\r\nP3" : "P1\tP2\tP3");
            G->OnClipboardBeforePasteCell = nullptr;
            EXPECT_EQ(G->ColCount(), intoRow ? 6 : 7);
            EXPECT_EQ(G->RowCount(), intoRow ? 7 : 6);
            EXPECT_TRUE(k.Holds(*G, col, row, intoRow));
            G->SplitAllCells();
        }
}

// A grown row the grid will not remove (the refusing handler made the grown
// rows its footers) stops the give-back with an error; the grid's rows and
// texts are as they were.
TEST_F(ClipFixture, AGiveBackThatCannotRemoveARowStops)
{
    G->Navigation()->SetAllowClipboardRowGrow(true);
    G->SetColCount(4);
    G->SetRowCount(6);
    for (int r = 1; r < 6; ++r) G->SetCells(1, r, "o" + std::to_string(r));
    G->OnClipboardBeforePasteCell = [&](rtl::TObject*, int, int, std::string&, bool& ok) {
        G->SetFixedFooters(G->RowCount() - 6);
        ok = false;
    };
    int lines = 0, fields = 0;
    std::string error;
    {
        tectest::THangWatch watch("a give-back of rows the grid keeps", 30);
        try {
            Clip().PasteTextAtCell(1, 5, lines, fields, "P1\r\nP2\r\nP3");
        } catch (const grid::ZEziDoroZezuz& e) {
            error = e.what();
        }
    }
    G->OnClipboardBeforePasteCell = nullptr;
    EXPECT_EQ(error, "The paste could not give back the rows it added");
    EXPECT_EQ(G->RowCount(), 6);
    EXPECT_EQ(Column(1, 1, 5), "o1|o2|o3|o4|o5|");
}

// Greek, Cyrillic and Chinese cells, one of two lines, copied and pasted
// into another grid arrive as they were (the line break as the clipboard
// carries it); a Chinese pattern repeats in a smart fill.
TEST_F(ClipFixture, NonLatinTextRoundTrips)
{
    const std::string greek = "\xce\x91\xce\xb8\xce\xae\xce\xbd\xce\xb1", cyrillic = "\xd0\x9c\xd0\xbe\xd1\x81",
                      chinese = "\xe5\x8c\x97\xe4\xba\xac", two = "\xce\xb1\r\n\xe4\xb8\xad";
    G->SetCells(1, 1, greek);
    G->SetCells(2, 1, cyrillic);
    G->SetCells(1, 2, chinese);
    G->SetCells(2, 2, two);
    G->SetSelection({1, 1, 2, 2});
    Clip().CopySelectionToClipboard();
    auto* H = new PasteGrid(&Form);
    H->SetParent(&Form);
    H->SetColCount(4);
    H->SetRowCount(4);
    H->SetOptions(H->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
    H->SetSelection({2, 2, 2, 2});
    H->PasteSelectionFromClipboard();
    EXPECT_EQ(RowText(*H, 2, 2, 3), greek + "|" + cyrillic + "|");
    EXPECT_EQ(RowText(*H, 3, 2, 3), chinese + "|" + two + "|");

    H->Navigation()->SetAllowSmartClipboard(true);
    gui::Clipboard()->SetAsText(chinese + "\r\n" + greek + "\r\n");
    H->SetSelection({1, 1, 1, 3});
    H->PasteSelectionFromClipboard();
    EXPECT_EQ(H->Cells(1, 3), chinese);
}

// In row-select mode a paste starts at the first non-fixed column of the
// selection's top row, whatever the selection's own left column.
TEST_F(ClipFixture, RowSelectPastesFromTheFirstColumn)
{
    G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goRowSelect});
    gui::Clipboard()->SetAsText("a\tb\t");
    G->SetSelection({1, 3, 5, 3});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(Row(3, 1, 3), "a|b||");
}

// A footer handler that raises when a paste recounts the footers reaches the
// caller (the program goes on); the grid keeps working and recounts again.
TEST_F(ClipFixture, AFooterHandlerThatRaisesAfterAPasteReachesTheCaller)
{
    G->SetColCount(3);
    G->SetRowCount(5);
    G->FloatingFooter()->SetVisible(true);
    G->GetCellProperties(2, G->RowCount() - 1)->SetCalcType(gridbase::TColumnCalcType::acCUSTOM);
    int calls = 0;
    bool refuse = true;
    G->OnFooterCalc = [&](rtl::TObject*, int, int, std::string& value) {
        ++calls;
        if (refuse) throw std::runtime_error("footer refused");
        value = "recounted";
    };
    calls = 0;
    G->SetCol(1);
    G->SetRow(1);
    gui::Clipboard()->SetAsText("7\n8");
    EXPECT_THROW(Clip().PasteFromClipboard(), std::runtime_error);
    EXPECT_GT(calls, 0);
    // The update ended: the next paste recounts at once.
    refuse = false;
    gui::Clipboard()->SetAsText("9");
    Clip().PasteFromClipboard();
    EXPECT_EQ(G->Cells(2, G->RowCount() - 1), "recounted");
}

} // namespace grid_clipboard_test

namespace grid_clipboard_test {

// After an Undo, a paste that writes no cell (every value refused, every
// target read-only, anchored past the last row), alone or inside a grid
// call's undo sequence, a cut of read-only or empty cells, a text paste of
// the values the cells hold or a smart fill whose every cell is refused,
// leaves the undone paste for Redo, in both clipboard formats (a cell-format
// paste writes the block's looks: text only).  A paste that writes drops it.
TEST_F(ClipFixture, AnEmptyPasteAfterAnUndoKeepsRedo)
{
    const auto pasteAt = [this](int c, int r) {
        return [this, c, r] {
            int lines = 0, fields = 0;
            Clip().PasteClipboardAtCell(c, r, lines, fields);
        };
    };
    const auto refuse = [this] {
        G->OnClipboardBeforePasteCell = [](rtl::TObject*, int, int, std::string&, bool& allow) { allow = false; };
    };
    const auto readOnly = [this] { G->OnCanEditCell = [](rtl::TObject*, int, int, bool& can) { can = false; }; };
    const auto noGrowth = [this] { G->Navigation()->SetAllowClipboardRowGrow(false); };
    const struct {
        const char* Name;
        std::function<void()> Setup, Run;
        bool TextOnly = false;
    } empties[] = {
        {"every value refused", refuse, pasteAt(2, 2)},
        {"every cell read-only", readOnly, pasteAt(2, 2)},
        {"anchored past the last row", noGrowth, pasteAt(2, 40)},
        {"an undo sequence of a grid call around a refused paste", refuse,
         [&] {
             auto sequence = grid::UndoSequence(G->UndoRedo());
             pasteAt(2, 2)();
         }},
        {"an undo sequence of a grid call around nothing", [] {},
         [this] { auto sequence = grid::UndoSequence(G->UndoRedo()); }},
        {"a cut where no cell is editable", readOnly, [this] { Clip().CutSelectionToClipboard(); }},
        {"a cut of empty cells", [] {},
         [this] {
             G->SetSelection({4, 1, 5, 3});
             Clip().CutSelectionToClipboard();
             G->SetSelection({1, 1, 2, 2});  // the block the writing paste below takes
             Clip().CopySelectionToClipboard();
         }},
        {"a paste of the values the cells hold", [] {}, pasteAt(1, 1), true},
        {"a smart fill of one value, every cell refused", refuse,
         [this] {
             G->Navigation()->SetAllowSmartClipboard(true);
             gui::Clipboard()->SetAsText("V");
             G->SetSelection({1, 1, 2, 3});
             G->PasteSelectionFromClipboard();
             G->Navigation()->SetAllowSmartClipboard(false);
             G->SetSelection({1, 1, 2, 2});  // the block the writing paste below takes
             Clip().CopySelectionToClipboard();
         }},
    };
    auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
    G->SetUndoRedo(undo);
    for (const bool format : {false, true})
        for (const auto& e : empties) {
            if (format && e.TextOnly) continue;
            SCOPED_TRACE(std::string(e.Name) + (format ? ", cell format" : ", text"));
            G->Navigation()->SetAllowFmtClipboard(format);
            G->Navigation()->SetAllowClipboardRowGrow(true);
            G->SetColCount(6);
            G->SetRowCount(10);
            Fill(1, 1, {"a", "b", "c", "d", "e"});
            Fill(2, 1, {"p", "q", "r", "s", "t"});
            undo->Reset();
            {
                int lines = 0, fields = 0;
                Clip().PasteTextAtCell(1, 5, lines, fields, "Z");
            }
            undo->Undo();
            ASSERT_EQ(G->Cells(1, 5), "e");
            G->SetSelection({1, 1, 2, 2});
            Clip().CopySelectionToClipboard();
            const std::string before = Column(1, 0, 9) + Column(2, 0, 9);
            const int level = undo->Level(), items = undo->Items()->Count();
            e.Setup();
            e.Run();
            G->OnClipboardBeforePasteCell = nullptr;
            G->OnCanEditCell = nullptr;
            EXPECT_EQ(Column(1, 0, 9) + Column(2, 0, 9), before);
            EXPECT_EQ(undo->Level(), level);
            EXPECT_EQ(undo->Items()->Count(), items);
            EXPECT_TRUE(undo->CanRedo());
            undo->Redo();
            EXPECT_EQ(G->Cells(1, 5), "Z");
            undo->Undo();
            // A paste that writes replaces the undone one.
            G->Navigation()->SetAllowClipboardRowGrow(true);
            pasteAt(2, 2)();
            EXPECT_EQ(Column(2, 2, 3), "a|b|");
            EXPECT_FALSE(undo->CanRedo());
            undo->Redo();
            EXPECT_EQ(G->Cells(1, 5), "e");
        }
    G->SetUndoRedo(nullptr);
}

} // namespace grid_clipboard_test
