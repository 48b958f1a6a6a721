// Cuts of the string grid: read-only cells kept, one undo step that
// follows its rows, a cut stopped by a raising handler or a reshaping copy
// taken back whole, the cut's save range, the private format's looks.
// The other clipboard exchanges are in GridClipboardTest.cpp.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ClipFixture.h"
#include "GridCellText.h"
#include "HangWatch.h"

#include "gridbase/ExObj.h"
#include "gridbase/grddd.h"
#include "grid/ExGridFilter.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/rtl/ComponentStream.h"

namespace grid_clipboard_test {

TEST_F(ClipFixture, CutKeepsReadOnlyCellsAndUndoesAtOnce)
{
    Fill(1, 1, {"a", "b", "c"});
    Fill(2, 1, {"d", "e", "f"});
    G->OnCanEditCell = [](rtl::TObject*, int aRow, int aCol, bool& canEdit) { canEdit = !(aCol == 2 && aRow == 2); };
    auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
    G->SetUndoRedo(undo);
    G->SetSelection({1, 1, 2, 3});
    Clip().CutSelectionToClipboard();
    EXPECT_EQ(gui::Clipboard()->AsText(), "a\td\r\nb\te\r\nc\tf\r\n");
    EXPECT_EQ(Column(1, 1, 3) + Column(2, 1, 3), "||||e||");
    EXPECT_EQ(G->ClipLastOp(), TExStringGrid::TClipOperation::coCut);
    undo->Undo();
    EXPECT_EQ(Column(1, 1, 3) + Column(2, 1, 3), "a|b|c|d|e|f|");
    G->SetSelection({1, 1, 2, 3});

    G->Navigation()->SetAllowClipboardAlways(true);
    EXPECT_EQ(G->Selection(), (gui::TGridRect{1, 1, 2, 3}));
    Clip().CutSelectionToClipboard();
    EXPECT_EQ(Column(2, 1, 3), "|||");
    G->SetUndoRedo(nullptr);
}

// Every kind of cut is one undo step that brings every emptied cell back in
// its own row, also after the rows changed places; Redo empties them again.
TEST_F(ClipFixture, EveryCutIsOneUndoStepThatFollowsItsRows)
{
    struct CutCase {
        const char* Name;
        std::function<void(ClipFixture&)> Cut;
    };
    const CutCase cases[] = {
        {"the save range",
         [](ClipFixture& f) {
             f.G->SetSelection({1, 2, 2, 3});
             f.Clip().CutToClipboard();
         }},
        {"a rectangle",
         [](ClipFixture& f) {
             f.G->SetSelection({1, 2, 2, 3});
             f.Clip().CutSelectionToClipboard();
         }},
        {"disjunct rows",
         [](ClipFixture& f) {
             f.G->MouseActions()->SetDisjunctRowSelect(true);
             f.G->SetRowSelect(2, true);
             f.G->SetRowSelect(3, true);
             f.Clip().CutSelectionToClipboard();
         }},
        {"disjunct columns",
         [](ClipFixture& f) {
             f.G->MouseActions()->SetDisjunctColSelect(true);
             f.G->SetColSelect(1, true);
             f.G->SetColSelect(2, true);
             f.Clip().CutSelectionToClipboard();
         }},
    };
    struct Fresh : ClipFixture {
        void TestBody() override {}
    };
    for (const CutCase& c : cases) {
        SCOPED_TRACE(c.Name);
        Fresh f;
        f.G->SetColCount(4);
        f.G->SetRowCount(5);
        for (int r = 1; r <= 4; ++r) {
            f.G->SetCells(1, r, "a" + std::to_string(r));
            f.G->SetCells(2, r, "b" + std::to_string(r));
        }
        auto* undo = new gridbase::ZAdiZaviDuraRavi(&f.Form);
        f.G->SetUndoRedo(undo);
        c.Cut(f);
        const std::string cut = f.Column(1, 1, 4) + f.Column(2, 1, 4);
        ASSERT_NE(cut, "a1|a2|a3|a4|b1|b2|b3|b4|");
        auto upsideDown = [&] {
            f.G->SwapRows(1, 4);
            f.G->SwapRows(2, 3);
        };
        upsideDown();
        undo->Undo();
        EXPECT_EQ(f.Column(1, 1, 4) + f.Column(2, 1, 4), "a4|a3|a2|a1|b4|b3|b2|b1|");
        undo->Redo();
        upsideDown();
        EXPECT_EQ(f.Column(1, 1, 4) + f.Column(2, 1, 4), cut);
        f.G->SetUndoRedo(nullptr);
    }
}

// A change handler raising on its 1st or 2nd call while a cut empties the
// cells: the raise reaches the caller, and one Undo brings back every cell
// the cut emptied (each is in the history before it goes, and the undo
// sequence is closed), after which the grid cuts and undoes again.
TEST_F(ClipFixture, ACutStoppedByARaisingChangeHandlerIsTakenBackByOneUndo)
{
    struct CutCase {
        const char* Name;
        std::function<void(ClipFixture&)> Select;
    };
    const CutCase cases[] = {
        {"disjunct rows",
         [](ClipFixture& f) {
             f.G->MouseActions()->SetDisjunctRowSelect(true);
             f.G->SetRowSelect(2, true);
             f.G->SetRowSelect(4, true);
         }},
        {"disjunct columns",
         [](ClipFixture& f) {
             f.G->MouseActions()->SetDisjunctColSelect(true);
             f.G->SetColSelect(1, true);
             f.G->SetColSelect(2, true);
         }},
    };
    struct Fresh : ClipFixture {
        void TestBody() override {}
    };
    for (const CutCase& c : cases)
        for (int at : {1, 2}) {
            SCOPED_TRACE(std::string(c.Name) + ", raising at call " + std::to_string(at));
            Fresh f;
            f.G->SetColCount(4);
            f.G->SetRowCount(5);
            for (int r = 1; r <= 4; ++r) {
                f.G->SetCells(1, r, "a" + std::to_string(r));
                f.G->SetCells(2, r, "b" + std::to_string(r));
            }
            const std::string whole = f.Column(1, 1, 4) + f.Column(2, 1, 4);
            auto* undo = new gridbase::ZAdiZaviDuraRavi(&f.Form);
            f.G->SetUndoRedo(undo);
            c.Select(f);
            int calls = 0;
            f.G->OnCellsChanged = [&calls, at](rtl::TObject*, const gui::TRect&) {
                if (++calls == at) throw std::runtime_error("raised");
            };
            try {
                f.Clip().CutSelectionToClipboard();
            } catch (const std::runtime_error&) {
            }
            f.G->OnCellsChanged = nullptr;
            ASSERT_GE(calls, 1) << "the cut fires no change";
            if (calls < at) continue;  // the cut ended before that call: nothing to take back
            undo->Undo();
            EXPECT_EQ(f.Column(1, 1, 4) + f.Column(2, 1, 4), whole) << "one Undo left the cut half taken back";
            f.Clip().CutSelectionToClipboard();
            EXPECT_NE(f.Column(1, 1, 4) + f.Column(2, 1, 4), whole);
            undo->Undo();
            EXPECT_EQ(f.Column(1, 1, 4) + f.Column(2, 1, 4), whole) << "the next cut is no longer one Undo step";
            f.G->SetUndoRedo(nullptr);
        }
}

// A change handler freeing the grid at any of its calls while a cut of
// rows or columns apart empties them run by run (a merged cell by its
// text) ends the cut there, with no use of the freed grid.
TEST_F(ClipFixture, ACutOfLinesApartEndsWhenAChangeHandlerFreesTheGrid)
{
    struct CutCase {
        const char* Name;
        bool Merge;
        std::function<void(ClipFixture&)> Select;
    };
    const auto rows = [](ClipFixture& f) {
        f.G->MouseActions()->SetDisjunctRowSelect(true);
        f.G->SetRowSelect(2, true);
        f.G->SetRowSelect(4, true);
    };
    const CutCase cases[] = {
        {"disjunct rows", false, rows},
        {"disjunct rows with a merge", true, rows},
        {"disjunct columns", false,
         [](ClipFixture& f) {
             f.G->MouseActions()->SetDisjunctColSelect(true);
             f.G->SetColSelect(1, true);
             f.G->SetColSelect(3, true);
         }},
    };
    struct Fresh : ClipFixture {
        void TestBody() override {}
    };
    for (const CutCase& c : cases)
        for (int at = 1;; ++at) {
            SCOPED_TRACE(std::string(c.Name) + ", freeing at call " + std::to_string(at));
            Fresh f;
            f.G->SetColCount(4);
            f.G->SetRowCount(5);
            for (int r = 1; r <= 4; ++r)
                for (int col = 1; col <= 3; ++col) f.G->SetCells(col, r, std::to_string(col) + std::to_string(r));
            if (c.Merge) f.G->MergeCells(1, 2, 2, 1);
            f.G->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&f.Form));
            c.Select(f);
            int calls = 0;
            f.G->OnCellsChanged = [&f, &calls, at](rtl::TObject*, const gui::TRect&) {
                if (++calls != at) return;
                PasteGrid* g = f.G;
                f.G = nullptr;
                delete g;
            };
            f.Clip().CutSelectionToClipboard();
            if (f.G) {
                f.G->OnCellsChanged = nullptr;
                EXPECT_EQ(f.G->Cells(3, 4), "") << "the cut did not end";
                break;  // the cut fires fewer than at changes
            }
            f.G = new PasteGrid(&f.Form);  // the fixture's grid went
        }
}

// The copy's closing notice comes between the copy and the emptying: a
// grid (a data-aware one, say) that reshapes there must not have other
// cells emptied than those copied.
// Both cuts, over a grid with a fixed right column and a fixed footer row:
// a reshape at the copy's closing notice stops the cut with the grid given
// back; a cut that ends has emptied exactly what it copied.
TEST_F(ClipFixture, ACutWhoseCopyEndReshapesTheGridEmptiesNothingItDidNotCopy)
{
    struct ReshapingGrid : PasteGrid {
        using PasteGrid::PasteGrid;
        std::function<void(ReshapingGrid&)> AtDone;
        void ExportNotification(TGridExportState s, int aRow) override
        {
            if (s == TGridExportState::esExportDone && AtDone) std::exchange(AtDone, nullptr)(*this);
            PasteGrid::ExportNotification(s, aRow);
        }
    };
    struct Reshape {
        const char* Name;
        std::function<void(ReshapingGrid&)> Change;
        std::function<void(ReshapingGrid&)> Setup = nullptr;  // before the cut, its texts taken
    };
    // Two nodes of two rows, the lower one contracted: a contraction with an
    // expansion of the other keeps the counts, not the rows shown.
    const auto twoNodes = [](ReshapingGrid& g) {
        g.AddNode(1, 2);
        g.AddNode(4, 2);
        g.ContractNode(4);
    };
    // A hide and a show together keep the counts and orders, not the cells shown.
    const Reshape reshapes[] = {
        {"contract the node at row 1", [](ReshapingGrid& g) { g.ContractNode(1); }, twoNodes},
        {"expand the node at row 4", [](ReshapingGrid& g) { g.ExpandNode(4); }, twoNodes},
        {"contract the node at row 1, expand the node at row 4",
         [](ReshapingGrid& g) {
             g.ContractNode(1);
             g.ExpandNode(4);
         },
         twoNodes},
        {"hide column 1, show column 5",
         [](ReshapingGrid& g) {
             g.HideColumn(1);
             g.UnHideColumn(5);
         },
         [](ReshapingGrid& g) { g.HideColumn(5); }},
        {"hide row 1, show row 5",
         [](ReshapingGrid& g) {
             g.HideRow(1);
             g.UnHideRow(5);
         },
         [](ReshapingGrid& g) { g.HideRow(5); }},
        {"insert column 1", [](ReshapingGrid& g) { g.InsertCols(1, 1); }},
        {"remove column 1", [](ReshapingGrid& g) { g.RemoveCols(1, 1); }},
        {"move column 1 to 4", [](ReshapingGrid& g) { g.MoveColumn(1, 4); }},
        {"hide column 1", [](ReshapingGrid& g) { g.HideColumn(1); }},
        {"insert row 1", [](ReshapingGrid& g) { g.InsertRows(1, 1); }},
        {"remove row 1", [](ReshapingGrid& g) { g.RemoveRows(1, 1); }},
        {"hide row 1", [](ReshapingGrid& g) { g.HideRow(1); }},
    };
    struct Cut {
        const char* Name;
        void (gridio::TGridClipboard::*Run)();
    };
    const Cut cuts[] = {
        {"CutSelectionToClipboard", &gridio::TGridClipboard::CutSelectionToClipboard},
        {"CutToClipboard", &gridio::TGridClipboard::CutToClipboard},
    };
    auto texts = [](const ReshapingGrid& g) {
        std::vector<std::string> all;
        for (int c = 0; c < g.ColCount(); ++c)
            for (int r = 0; r < g.RowCount(); ++r) all.push_back(g.Cells(c, r));
        return all;
    };
    for (const Cut& cut : cuts)
        for (const Reshape& change : reshapes) {
            SCOPED_TRACE(std::string(cut.Name) + ": " + change.Name);
            gui::TForm form(nullptr);
            auto* g = new ReshapingGrid(&form);
            g->SetParent(&form);
            g->SetColCount(7);
            g->SetRowCount(7);
            g->SetFixedRightCols(1);
            g->SetFixedFooters(1);
            g->SetOptions(g->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
            g->Navigation()->SetAllowClipboardAlways(true);
            for (int c = 1; c < 7; ++c)
                for (int r = 1; r < 7; ++r) g->SetCells(c, r, "K" + std::to_string(c) + std::to_string(r));
            const std::vector<std::string> before = texts(*g);
            if (change.Setup) change.Setup(*g);
            g->SetSelection(gui::TGridRect{2, 2, 3, 3});
            g->AtDone = change.Change;
            try {
                (gridio::TGridClipboard(*g).*cut.Run)();
            } catch (const grid::ZEziDoroZezuz& e) {
                EXPECT_STREQ(e.what(), "The grid changed while its cells were cut");
                g->UnHideColumnsAll();
                g->UnHideRowsAll();
                EXPECT_EQ(texts(*g), before) << "a refused cut gives the grid back";
                continue;
            }
            // The cut ended: each text is on the clipboard or in the grid, never both.
            const std::string copied = gui::Clipboard()->AsText();
            g->UnHideColumnsAll();
            g->UnHideRowsAll();
            std::string left;
            for (const std::string& t : texts(*g)) left += "|" + t;
            for (const std::string& t : before) {
                if (t.empty()) continue;
                const bool onClipboard = copied.find(t) != std::string::npos, inGrid = left.find(t) != std::string::npos;
                EXPECT_NE(onClipboard, inGrid) << t << (onClipboard ? " was copied but not cut" : " was lost");
            }
        }
}

// Every shape a selection cut takes, in both forms and under the settings
// that narrow a copy: after the cut each cell is either on the clipboard
// (and now empty) or as it was, and the clipboard pasted into a fresh grid
// gives back exactly the cells the cut emptied, each once.
TEST_F(ClipFixture, ACutEmptiesExactlyWhatItsCopyPutOnTheClipboard)
{
    struct Step {
        const char* Name;
        std::function<void(TExStringGrid&)> Apply;
    };
    const Step shapes[] = {
        {"block", [](TExStringGrid& g) { g.SetSelection({2, 2, 3, 4}); }},
        {"block over part of a merge",
         [](TExStringGrid& g) {
             g.MergeCells(1, 1, 2, 2);
             g.SetSelection({2, 2, 3, 3});
         }},
        {"rows apart",
         [](TExStringGrid& g) {
             g.MouseActions()->SetDisjunctRowSelect(true);
             g.SetSelection({1, 2, 3, 2});
             g.SetRowSelect(2, true);
             g.SetRowSelect(5, true);
         }},
        {"rows apart through a merge from below its base row",
         [](TExStringGrid& g) {
             g.MergeCells(1, 1, 2, 3);
             g.MouseActions()->SetDisjunctRowSelect(true);
             g.SetSelection({1, 2, 3, 2});
             g.SetRowSelect(2, true);
             g.SetRowSelect(3, true);
         }},
        {"rows apart through a merge from its base row",
         [](TExStringGrid& g) {
             g.MergeCells(1, 1, 2, 3);
             g.MouseActions()->SetDisjunctRowSelect(true);
             g.SetSelection({1, 1, 3, 1});
             g.SetRowSelect(1, true);
             g.SetRowSelect(3, true);
         }},
        {"columns apart through a merge right of its base column",
         [](TExStringGrid& g) {
             g.MergeCells(1, 2, 3, 2);
             g.MouseActions()->SetDisjunctColSelect(true);
             g.SetSelection({2, 2, 2, 3});
             g.SetColSelect(2, true);
             g.SetColSelect(3, true);
         }},
        {"columns apart",
         [](TExStringGrid& g) {
             g.MouseActions()->SetDisjunctColSelect(true);
             g.SetSelection({1, 2, 1, 3});
             g.SetColSelect(1, true);
             g.SetColSelect(3, true);
         }},
        {"rows and columns apart",
         [](TExStringGrid& g) {
             g.MouseActions()->SetDisjunctRowSelect(true);
             g.MouseActions()->SetDisjunctColSelect(true);
             g.SetSelection({1, 2, 1, 2});
             g.SetRowSelect(2, true);
             g.SetColSelect(3, true);
         }},
    };
    const Step settings[] = {
        {"plain", [](TExStringGrid&) {}},
        {"hidden column 2", [](TExStringGrid& g) { g.HideColumn(2); }},
        {"hidden column 2, hidden cells saved",
         [](TExStringGrid& g) {
             g.HideColumn(2);
             g.SetSaveHiddenCells(true);
         }},
        {"hidden row 3", [](TExStringGrid& g) { g.HideRow(3); }},
        {"fixed cells not saved", [](TExStringGrid& g) { g.SetSaveFixedCells(false); }},
    };
    using Cells = std::vector<std::string>;  // by real column, then row
    auto cells = [](TExStringGrid& g) {
        Cells all;
        for (int c = 0; c < g.AllColCount(); ++c)
            for (int r = 0; r < g.RowCount(); ++r) all.push_back(g.GetRawCellText(c, r));
        return all;
    };
    auto pastedIntoFreshGrid = [&](bool fmt) {
        gui::TForm form(nullptr);
        auto* fresh = new TExStringGrid(&form);
        fresh->SetParent(&form);
        fresh->SetColCount(9);
        fresh->SetRowCount(12);
        fresh->SetFixedCols(0);
        fresh->SetFixedRows(0);
        fresh->Navigation()->SetAllowClipboardAlways(true);
        fresh->Navigation()->SetAllowFmtClipboard(fmt);
        fresh->SetSelection({0, 0, 0, 0});
        fresh->PasteSelectionFromClipboard();
        Cells texts = cells(*fresh);
        std::erase(texts, std::string());
        std::sort(texts.begin(), texts.end());
        return texts;
    };
    for (const bool fmt : {false, true})
        for (const Step& shape : shapes)
            for (const Step& setting : settings) {
                SCOPED_TRACE(std::string(fmt ? "cell format, " : "text, ") + shape.Name + ", " + setting.Name);
                gui::TForm form(nullptr);
                auto* g = new TExStringGrid(&form);
                g->SetParent(&form);
                g->SetColCount(6);
                g->SetRowCount(8);
                g->Navigation()->SetAllowClipboardAlways(true);
                g->Navigation()->SetAllowFmtClipboard(fmt);
                for (int c = 0; c < 6; ++c)
                    for (int r = 0; r < 8; ++r) g->SetCells(c, r, "t" + std::to_string(c) + "." + std::to_string(r));
                const Cells before = cells(*g);
                setting.Apply(*g);
                shape.Apply(*g);
                gui::Clipboard()->SetAsText("");
                gridio::TGridClipboard(*g).CutSelectionToClipboard();
                g->UnHideColumnsAll();
                g->UnHideRowsAll();
                const Cells after = cells(*g);
                ASSERT_EQ(after.size(), before.size());
                Cells emptied;
                for (size_t i = 0; i < before.size(); ++i) {
                    if (after[i] == before[i]) continue;
                    EXPECT_EQ(after[i], "") << before[i] << " changed but was not emptied";
                    emptied.push_back(before[i]);
                }
                std::sort(emptied.begin(), emptied.end());
                EXPECT_EQ(pastedIntoFreshGrid(fmt), emptied) << "the clipboard against what the cut emptied";
            }
}

TEST_F(ClipFixture, CutToClipboardOverTheSaveRange)
{
    G->SetColCount(3);
    G->SetRowCount(3);
    G->SetCells(1, 1, "k");
    G->SetCells(2, 2, "m");
    G->OnCanEditCell = [](rtl::TObject*, int aRow, int, bool& canEdit) { canEdit = aRow != 2; };
    Clip().CutToClipboard();
    EXPECT_EQ(G->Cells(1, 1), "");
    EXPECT_EQ(G->Cells(2, 2), "m");
    G->Navigation()->SetAllowClipboardAlways(true);
    Clip().CutToClipboard();
    EXPECT_EQ(G->Cells(2, 2), "");
}

// A cut with the private format takes the cells' looks along and frees
// them in the grid; pasting the block back brings text and look again.
// With an undo component linked, one undo takes a whole paste back.
TEST_F(ClipFixture, CutAndPasteWithLooksAndOneUndoPerPaste)
{
    G->Navigation()->SetAllowFmtClipboard(true);
    G->SetCells(1, 1, "k");
    G->GetCellProperties(1, 1)->SetBrushColor(0x00445566);
    G->SetSelection({1, 1, 1, 1});
    Clip().CutSelectionToClipboard();
    EXPECT_EQ(G->Cells(1, 1), "");
    EXPECT_EQ(G->FindCellProperties(1, 1), nullptr);
    G->SetSelection({3, 3, 3, 3});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(G->Cells(3, 3), "k");
    ASSERT_NE(G->FindCellProperties(3, 3), nullptr);
    EXPECT_EQ(G->FindCellProperties(3, 3)->BrushColor(), 0x00445566u);

    G->Navigation()->SetAllowFmtClipboard(false);
    auto* undo = new gridbase::ZAdiZaviDuraRavi(&Form);
    G->SetUndoRedo(undo);
    Fill(4, 1, {"a", "b", "c"});
    gui::Clipboard()->SetAsText("x\r\ny\r\nz\r\n");
    G->SetSelection({4, 1, 4, 1});
    G->PasteSelectionFromClipboard();
    EXPECT_EQ(Column(4, 1, 3), "x|y|z|");
    undo->Undo();
    EXPECT_EQ(Column(4, 1, 3), "a|b|c|");
    G->SetUndoRedo(nullptr);
}

// One Undo after a cut brings back every cell it changed, with or without
// the private format (which frees the cells' looks, merges and check
// boxes): texts, a merge's covered cells' own texts, the merge, a check
// box's state and a look.  Redo cuts again; a second Undo restores again.
TEST_F(ClipFixture, OneUndoAfterACutRestoresMergesCheckBoxesAndLooks)
{
    struct Fresh : ClipFixture {
        void TestBody() override {}
    };
    for (const bool cellFormat : {false, true}) {
        SCOPED_TRACE(cellFormat ? "cell format" : "text only");
        Fresh f;
        TExStringGrid* g = f.G;
        for (int r = 0; r < 5; ++r)
            for (int c = 0; c < 5; ++c) g->SetCells(c, r, "v" + std::to_string(c) + std::to_string(r));
        g->MergeCells(2, 1, 2, 2);
        g->AddCheckBox(1, 3, true, false);
        g->GetCellProperties(1, 2)->SetBrushColor(0x00445566);
        g->Navigation()->SetAllowFmtClipboard(cellFormat);
        auto* undo = new gridbase::ZAdiZaviDuraRavi(&f.Form);
        g->SetUndoRedo(undo);
        const auto seen = [g] {
            std::string d;
            for (int r = 0; r < 5; ++r)
                for (int c = 0; c < 5; ++c) {
                    bool state = false;
                    const bool box = g->GetCheckBoxState(c, r, state);
                    const gridbase::TCellProperties* p = g->FindCellProperties(c, r);
                    d += g->GetRawCellText(c, r) + (g->IsMergedCell(c, r) ? "M" : "") +
                         (box ? (state ? "[x]" : "[ ]") : "") +
                         (p && p->BrushColor() == 0x00445566u ? "#" : "") + "|";
                }
            return d;
        };
        const std::string before = seen();
        g->SetSelection({1, 1, 3, 3});
        f.Clip().CutSelectionToClipboard();
        const std::string cut = seen();
        ASSERT_NE(cut, before);
        undo->Undo();
        EXPECT_EQ(seen(), before);
        undo->Redo();
        EXPECT_EQ(seen(), cut);
        undo->Undo();
        EXPECT_EQ(seen(), before);
        EXPECT_FALSE(undo->CanUndo());
        g->SetUndoRedo(nullptr);
    }
}

} // namespace grid_clipboard_test
