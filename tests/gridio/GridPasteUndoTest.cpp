// Undo and Redo of a paste of the grid's private cell format: one Undo
// gives back every cell the block was written over as it was (text, look,
// merges, check box, picture), one Redo writes the block again.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ClipFixture.h"
#include "gridbase/BaseGrid.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "platform/gui/Clipbrd.h"
#include "platform/rtl/Streams.h"

namespace grid_clipboard_test {

namespace {

// Every cell of g as a reader sees it, then the whole grid as its cell
// stream (every property, graphic and merge, byte for byte).
std::string Shot(TExStringGrid& g)
{
    std::string d;
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c) {
            bool state = false;
            const bool box = g.GetCheckBoxState(c, r, state);
            const gridbase::TCellProperties* p = g.FindCellProperties(c, r);
            d += g.GetRawCellText(c, r);
            if (g.IsMergedCell(c, r)) {
                const gui::TPoint b = g.BaseCell(c, r);
                d += "@" + std::to_string(b.X) + "," + std::to_string(b.Y);
            }
            if (box) d += state ? "[x]" : "[ ]";
            if (p)
                d += "{" + std::to_string(p->BrushColor()) + "/" + std::to_string(p->FontColor()) + "/" +
                     std::to_string(static_cast<int>(p->Alignment())) + "/" +
                     std::to_string(static_cast<int>(g.GetCellType(c, r))) + "}";
            d += c + 1 < g.ColCount() ? "|" : "\n";
        }
    rtl::TMemoryStream s;
    gridio::SaveToBinStream(g, s);
    return d + std::string(s.View());
}

// A 5x5 source grid on the fixture's form, its cells "s<col><row>", the
// fixture's grid's "g<col><row>".
TExStringGrid* SourceBeside(ClipFixture& f)
{
    auto* src = new TExStringGrid(&f.Form);
    src->SetParent(&f.Form);
    src->SetColCount(5);
    src->SetRowCount(5);
    for (int r = 0; r < 5; ++r)
        for (int c = 0; c < 5; ++c) {
            src->SetCells(c, r, "s" + std::to_string(c) + std::to_string(r));
            f.G->SetCells(c, r, "g" + std::to_string(c) + std::to_string(r));
        }
    return src;
}

void Picture(TExStringGrid& g, int c, int r, gui::TColor color)
{
    gui::TBitmap b;
    b.SetSize(4, 3);
    b.Canvas()->Brush()->SetColor(color);
    b.Canvas()->FillRect(gui::TRect{0, 0, 4, 3});
    g.CreatePicture(c, r, false, grid::TStretchMode::noStretch, 0, grid::TCellHAlign::haLeft,
                    grid::TCellVAlign::vaTop)
        ->Assign(&b);
}

// A block copied from source's cells in the cell format, pasted at a
// target cell already holding what the kind puts there.
struct PasteKind {
    const char* Name;
    std::function<void(TExStringGrid&)> Source;
    gui::TRect Copied;
    std::function<void(TExStringGrid&)> Target;
    gui::TPoint At;
};

const std::vector<PasteKind> kKinds = {
    {"looks over looks",
     [](TExStringGrid& s) {
         s.GetCellProperties(1, 1)->SetBrushColor(0x00112233);
         s.GetCellProperties(2, 1)->SetAlignment(gui::TAlignment::taRightJustify);
     },
     {1, 1, 2, 1},
     [](TExStringGrid& g) {
         g.GetCellProperties(2, 2)->SetBrushColor(0x00445566);
         g.GetCellProperties(2, 2)->SetFontColor(0x00778899);
     },
     {2, 2}},
    {"a merge the paste splits", [](TExStringGrid&) {}, {1, 1, 1, 1},
     [](TExStringGrid& g) {
         g.MergeCells(1, 1, 2, 2);
         g.GetCellProperties(1, 1)->SetBrushColor(0x00445566);
     },
     {2, 2}},
    {"a merge the paste brings",
     [](TExStringGrid& s) {
         s.MergeCells(1, 1, 2, 2);
         s.GetCellProperties(1, 1)->SetBrushColor(0x00112233);
     },
     {1, 1, 2, 2}, [](TExStringGrid& g) { g.GetCellProperties(3, 3)->SetFontColor(0x00778899); }, {2, 2}},
    {"check boxes", [](TExStringGrid& s) { s.AddCheckBox(2, 1, false, false); }, {1, 1, 2, 1},
     [](TExStringGrid& g) {
         g.AddCheckBox(2, 2, true, false);
         g.AddCheckBox(3, 2, true, false);
     },
     {2, 2}},
    {"pictures", [](TExStringGrid& s) { Picture(s, 1, 1, 0x0000FF); }, {1, 1, 2, 1},
     [](TExStringGrid& g) {
         Picture(g, 3, 2, 0x00FF00);
         g.GetCellProperties(2, 2)->SetBrushColor(0x00445566);
     },
     {2, 2}},
    {"plain cells", [](TExStringGrid&) {}, {1, 1, 2, 2}, [](TExStringGrid&) {}, {2, 2}},
};

} // namespace

// One Undo gives the grid back as it was before the paste, one Redo as
// the paste left it, for each kind of cell the block meets or brings.
TEST_F(ClipFixture, OneUndoOfACellFormatPasteGivesBackEveryCellAndRedoPastesAgain)
{
    struct Fresh : ClipFixture {
        void TestBody() override {}
    };
    for (const PasteKind& k : kKinds) {
        SCOPED_TRACE(k.Name);
        Fresh f;
        TExStringGrid* src = SourceBeside(f);
        k.Source(*src);
        k.Target(*f.G);
        src->Navigation()->SetAllowFmtClipboard(true);
        src->SetSelection({k.Copied.Left, k.Copied.Top, k.Copied.Right, k.Copied.Bottom});
        src->CopySelectionToClipboard();
        ASSERT_TRUE(gui::Clipboard()->HasFormat(GridCellClipboardFormat()));

        f.G->Navigation()->SetAllowFmtClipboard(true);
        auto* undo = new gridbase::ZAdiZaviDuraRavi(&f.Form);
        f.G->SetUndoRedo(undo);
        const std::string before = Shot(*f.G);
        f.G->SetSelection({k.At.X, k.At.Y, k.At.X, k.At.Y});
        f.G->PasteSelectionFromClipboard();
        const std::string pasted = Shot(*f.G);
        ASSERT_NE(pasted, before);
        for (int round = 0; round < 2; ++round) {
            undo->Undo();
            EXPECT_EQ(Shot(*f.G), before) << "Undo " << round;
            EXPECT_FALSE(undo->CanUndo());
            undo->Redo();
            EXPECT_EQ(Shot(*f.G), pasted) << "Redo " << round;
        }
        f.G->SetUndoRedo(nullptr);
    }
}

// A before-paste handler acting at the second cell of a block written over
// looks and a merge: a refused cell stays out of the step; a paste the
// handler stops (reshaping the grid or raising) is taken back with the
// history as it was, the step before it next to Undo; a freed grid leaves
// an undo component that still Undoes and Redoes safely.
TEST_F(ClipFixture, ACellFormatPasteAHandlerStopsLeavesTheHistoryAsItsCells)
{
    struct Fresh : ClipFixture {
        void TestBody() override {}
    };
    enum class Act { Refuse, Reshape, Raise, Free };
    for (const Act act : {Act::Refuse, Act::Reshape, Act::Raise, Act::Free}) {
        SCOPED_TRACE(static_cast<int>(act));
        Fresh f;
        TExStringGrid* src = SourceBeside(f);
        src->GetCellProperties(1, 1)->SetBrushColor(0x00112233);
        src->GetCellProperties(2, 2)->SetFontColor(0x00112233);
        src->Navigation()->SetAllowFmtClipboard(true);
        src->SetSelection({1, 1, 2, 2});
        src->CopySelectionToClipboard();
        f.G->MergeCells(1, 1, 2, 2);
        f.G->GetCellProperties(3, 3)->SetBrushColor(0x00445566);
        f.G->Navigation()->SetAllowFmtClipboard(true);
        auto* undo = new gridbase::ZAdiZaviDuraRavi(&f.Form);
        f.G->SetUndoRedo(undo);
        const std::string earlier = Shot(*f.G);
        undo->RegisterChange(4, 4, "g44", "e");
        f.G->SetCells(4, 4, "e");
        const std::string before = Shot(*f.G);
        int asked = 0;
        PasteGrid* g = f.G;
        g->OnClipboardBeforePasteCell = [&](rtl::TObject*, int, int, std::string&, bool& allow) {
            if (++asked != 2) return;
            switch (act) {
                case Act::Refuse: allow = false; break;
                case Act::Reshape: g->InsertRows(1, 1); break;
                case Act::Raise: throw rtl::Exception("stop");
                case Act::Free: delete g; break;
            }
        };
        g->SetSelection({2, 2, 2, 2});
        try {
            g->PasteSelectionFromClipboard();
        } catch (const std::exception&) {
        }
        if (act == Act::Free) {
            undo->Undo();
            undo->Redo();
            EXPECT_EQ(undo->Grid(), nullptr);
            continue;
        }
        g->OnClipboardBeforePasteCell = nullptr;
        if (act == Act::Refuse) {
            const std::string pasted = Shot(*g);
            EXPECT_EQ(g->Cells(3, 2), "g32") << "the refused cell was written";
            undo->Undo();
            EXPECT_EQ(Shot(*g), before);
            undo->Redo();
            EXPECT_EQ(Shot(*g), pasted);
            undo->Undo();
        } else {
            EXPECT_EQ(Shot(*g), before) << "the stopped paste was not taken back";
        }
        undo->Undo();
        EXPECT_EQ(Shot(*g), earlier) << "the step before the paste is not next to Undo";
        EXPECT_FALSE(undo->CanUndo());
        g->SetUndoRedo(nullptr);
    }
}

namespace {

// Texts and check boxes of every cell (merges left out: hiding or moving a
// merge's base row splits it).
std::string TextsAndBoxes(TExStringGrid& g)
{
    std::string d;
    for (int r = 0; r < g.RowCount(); ++r)
        for (int c = 0; c < g.ColCount(); ++c) {
            bool state = false;
            d += g.GetRawCellText(c, r);
            if (g.GetCheckBoxState(c, r, state)) d += state ? "[x]" : "[ ]";
            d += c + 1 < g.ColCount() ? "|" : "\n";
        }
    return d;
}

} // namespace

// A text paste, a smart pattern fill and a text drop whose fields land on
// the covered cells (2,5) and (3,5) of the merge based at (2,4): the value
// goes to the base, and so must Undo and Redo, also after the base's row
// was hidden or moved (which splits the merge) and with a box in the base.
TEST_F(ClipFixture, UndoAndRedoOfAPasteThroughACoveredCellWriteTheMergesBase)
{
    struct Fresh : ClipFixture {
        void TestBody() override {}
    };
    using GridAct = std::function<void(TExStringGrid&)>;
    const GridAct none = [](TExStringGrid&) {};
    const struct {
        const char* Name;
        GridAct Step, Restore;
        bool Splits;
    } steps[] = {
        {"nothing", none, none, false},
        {"base row hidden", [](TExStringGrid& g) { g.HideRow(4); }, [](TExStringGrid& g) { g.UnHideRowsAll(); },
         true},
        {"base row moved", [](TExStringGrid& g) { g.MoveRow(4, 8); }, [](TExStringGrid& g) { g.MoveRow(8, 4); },
         true},
    };
    const struct {
        const char* Name;
        GridAct Paste;
    } pastes[] = {
        {"text",
         [](TExStringGrid& g) {
             gui::Clipboard()->SetAsText("P\tQ\r\n");
             g.SetSelection({1, 5, 1, 5});
             g.PasteSelectionFromClipboard();
         }},
        {"smart pattern",
         [](TExStringGrid& g) {
             g.Navigation()->SetAllowSmartClipboard(true);
             gui::Clipboard()->SetAsText("1\t2\t");
             g.SetSelection({1, 5, 5, 5});
             g.PasteSelectionFromClipboard();
         }},
        {"drop",
         [](TExStringGrid& g) {
             int lines = 0, fields = 0;
             gridio::TGridClipboard(g).DropTextAtCell(1, 5, 0, lines, fields, "P\tQ\r\n");
         }},
    };
    for (const auto& step : steps)
        for (const auto& paste : pastes)
            for (const bool box : {false, true}) {
                SCOPED_TRACE(std::string(step.Name) + ", " + paste.Name + (box ? ", box in the base" : ""));
                Fresh f;
                PasteGrid& g = *f.G;
                for (int r = 0; r < g.RowCount(); ++r)
                    for (int c = 0; c < g.ColCount(); ++c) g.SetCells(c, r, "g" + std::to_string(c) + std::to_string(r));
                g.MergeCells(2, 4, 2, 2);
                if (box) g.AddCheckBox(2, 4, true, false);
                auto* undo = new gridbase::ZAdiZaviDuraRavi(&f.Form);
                g.SetUndoRedo(undo);
                const auto shot = [&] { return step.Splits ? TextsAndBoxes(g) : Shot(g); };
                const std::string before = shot();
                paste.Paste(g);
                const std::string pasted = shot();
                ASSERT_NE(pasted, before);
                // Each call of the history runs with the step in force.
                const auto afterStep = [&](void (gridbase::ZAdiZaviDuraRavi::*call)()) {
                    step.Step(g);
                    (undo->*call)();
                    step.Restore(g);
                    return shot();
                };
                EXPECT_EQ(afterStep(&gridbase::ZAdiZaviDuraRavi::Undo), before) << "Undo";
                EXPECT_EQ(afterStep(&gridbase::ZAdiZaviDuraRavi::Redo), pasted) << "Redo";
                EXPECT_EQ(afterStep(&gridbase::ZAdiZaviDuraRavi::Undo), before) << "Undo again";
                g.SetUndoRedo(nullptr);
            }
}

} // namespace grid_clipboard_test
