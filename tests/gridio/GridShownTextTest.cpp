// A shown text (OnGetDisplText) other than the stored one never ends up
// stored: every grid operation that reads cell texts and writes them back
// is run with a display handler on, and the stored texts afterwards are
// those before, or changed only as the operation says.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <map>
#include <set>

#include "TestPaths.h"
#include "gridbase/BaseGrid.h"
#include "gridbase/ExObj.h"
#include "gridbase/grdcheck.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "grid/ExGridFooter.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/DateTime.h"
#include "platform/rtl/Streams.h"
#include "platform/rtl/Strings.h"

using namespace grid;

namespace gridshowntext {

using Cells = std::map<std::pair<int, int>, std::string>;  // (column, row) -> stored text

// Entities, markup, a "<" and ">" that are text, numbers and words.
const char* const kTexts[6][4] = {
    {"0.5", "x &lt; y", "A", "zeta"},
    {"0.25", "<b>b</b> 3>2", "B", "12"},
    {"a<b", "Tom &amp; Jerry &gt; Spike", "A", ""},
    {"0.75", "plain", "B", "zeta 2"},
    {"1.5", "&amp;", "A", "x"},
    {"", "y", "B", "0.5"},
};

// Builds a 5×7 grid: row 0 holds column names, rows 1 to 6 of columns 1 to 4 hold kTexts, and
// column 0 below the header stays empty. A display handler makes every non-empty text below row 0
// look different from what is stored, so any shown text that ends up stored is visible in the raw
// texts.
struct ShownTextFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = nullptr;
    // Scratch folder for the files the save-and-load cases write and read back.
    std::filesystem::path Dir = tectest::ScratchDir("gridio-shown-text");
    ShownTextFixture()
    {
        gridio::InstallGridIOHooks();
        // Resets the shared format settings to their defaults, so that earlier changes to them do
        // not alter how texts such as "0.5" or "1.5" are written and read back.
        rtl::FormatSettings() = rtl::TFormatSettings{};
        Form.SetBounds(0, 0, 700, 500);
        G = new TExStringGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 680, 480);
        G->SetColCount(5);
        G->SetRowCount(7);
        // Editing and range selection are added to the options already set; the cases select and
        // paste blocks such as {1, 1, 4, 6}.
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing, gui::TGridOption::goRangeSelect});
        G->SetSaveVirtCells(false);
        const char* head[] = {"#", "N", "T", "G", "Z"};
        // Row 0 gets headers; the handler skips row 0, so these are shown as stored.
        for (int c = 0; c < 5; ++c) G->SetCells(c, 0, head[c]);
        for (int r = 1; r <= 6; ++r)
            for (int c = 1; c <= 4; ++c) G->SetCells(c, r, kTexts[r - 1][c - 1]);
        // "0.5" is shown as "#0.5 %", while an empty text stays empty. A stored text that starts
        // with "#" or ends with " %" therefore came from the handler.
        G->OnGetDisplText = [](rtl::TObject*, int, int aRow, std::string& value) {
            if (aRow > 0 && !value.empty()) value = "#" + value + " %";
        };
    }
    // Raw texts keyed by (column, row) over the current ColCount × RowCount, so the handler never
    // applies. A grid left with more or fewer cells gives a map with different keys, and the
    // comparison fails.
    Cells Stored() const
    {
        Cells m;
        for (int r = 0; r < G->RowCount(); ++r)
            for (int c = 0; c < G->ColCount(); ++c) m[{c, r}] = G->GetRawCellText(c, r);
        return m;
    }
    // The rows as joined stored texts, in order: for operations that may
    // reorder them.
    std::multiset<std::string> Rows() const
    {
        std::multiset<std::string> rows;
        // Starts at row 1, so the header row is left out. A "|" follows every cell, which keeps
        // ("0.5", "x") apart from ("0.5x", ""). The multiset ignores order but counts duplicate
        // rows.
        for (int r = 1; r < G->RowCount(); ++r) {
            std::string s;
            for (int c = 0; c < G->ColCount(); ++c) s += G->GetRawCellText(c, r) + "|";
            rows.insert(s);
        }
        return rows;
    }
    std::string File(const char* name) const { return (Dir / name).string(); }
    // Sets the selection first; the paste writes onto whatever is selected.
    void Paste(const gui::TGridRect& at)
    {
        G->SetSelection(at);
        G->PasteSelectionFromClipboard();
    }
};

// A checker that finds nothing to correct.
struct TAcceptingChecker : gridbase::TExStringGridCheck {
    using TExStringGridCheck::TExStringGridCheck;
    // Returns each text unchanged. With correction on, any stored change would come from the check
    // itself.
    std::string Correct(int, int, const std::string& s) override { return s; }
};

} // namespace gridshowntext

using gridshowntext::Cells;
using gridshowntext::ShownTextFixture;

// Operations that give every stored text back in place.
TEST_F(ShownTextFixture, OperationsThatKeepEveryStoredText)
{
    using TOp = std::function<void(ShownTextFixture&)>;
    // Shared by the two stream cases; the loop clears it before each case.
    rtl::TMemoryStream stream;
    // Left empty here; the fixed-width case reads it after SaveToFixed to work out the column
    // positions for the reload.
    std::vector<int> widths;
    const struct {
        const char* Name;
        TOp Run;
    } cases[] = {
        {"replace without a match", [](auto& f) { EXPECT_EQ(f.G->Replace("qqq", "z", {}), 0); }},
        {"replace a text by itself", [](auto& f) { EXPECT_EQ(f.G->Replace("5", "5", {}), 0); }},
        {"highlight, then unhighlight",
         [](auto& f) {
             // Two highlights are applied, then one unhighlight must remove both. The entity text
             // "x &lt; y" must come back exactly, not with its entity decoded.
             f.G->HilightInGrid(false, false, "5");
             f.G->HilightInGrid(false, false, "y");
             f.G->UnHilightInGrid(false);
         }},
        {"mark, then unmark",
         [](auto& f) {
             f.G->MarkInGrid(false, false, "a");
             f.G->UnMarkInGrid(false);
         }},
        {"typing into the search footer",
         [](auto& f) {
             f.G->SearchFooter()->SetVisible(true);
             f.G->SearchPanel()->HiliteButton()->SetDown(true);
             // The hilite button is down, so each text typed highlights its matches; the last
             // text, "", clears the search.
             for (const char* t : {"q", "5", "y", ""}) {
                 f.G->SearchPanel()->Edit()->SetText(t);
                 f.G->SearchEditChange();
             }
         }},
        {"a check that corrects nothing",
         [](auto& f) {
             // The form owns the checker. The grid is detached from it again so that later cases
             // run without a check.
             auto* checker = new gridshowntext::TAcceptingChecker(&f.Form);
             checker->SetUseCorrect(true);
             f.G->SetCellChecker(checker);
             EXPECT_TRUE(f.G->CheckGrid(false));
             f.G->SetCellChecker(nullptr);
         }},
        {"cells merged and split",
         [](auto& f) {
             f.G->MergeCells(1, 1, 2, 2);
             f.G->SplitCells(1, 1);
         }},
        {"rows inserted and removed",
         [](auto& f) {
             // The same two rows are inserted and then removed, so the texts below row 2 shift
             // down and then back.
             f.G->InsertRows(2, 2);
             f.G->RemoveRows(2, 2);
         }},
        {"columns inserted and removed",
         [](auto& f) {
             f.G->InsertCols(2, 1);
             f.G->RemoveCols(2, 1);
         }},
        {"a row moved there and back",
         [](auto& f) {
             f.G->MoveRow(1, 4);
             f.G->MoveRow(4, 1);
         }},
        {"a column moved there and back",
         [](auto& f) {
             f.G->MoveColumn(1, 3);
             f.G->MoveColumn(3, 1);
         }},
        {"copied and pasted onto itself as text",
         [](auto& f) {
             // The block covers every data cell (columns 1 to 4, rows 1 to 6) and is pasted back
             // onto the same block.
             f.G->SetSelection({1, 1, 4, 6});
             f.G->CopySelectionToClipboard();
             f.Paste({1, 1, 4, 6});
         }},
        {"copied and pasted onto itself in the cell format",
         [](auto& f) {
             f.G->Navigation()->SetAllowFmtClipboard(true);
             f.G->SetSelection({1, 1, 4, 6});
             f.G->CopySelectionToClipboard();
             f.Paste({1, 1, 4, 6});
         }},
        {"cut and pasted back as text",
         [](auto& f) {
             f.G->SetSelection({1, 1, 4, 6});
             f.G->CutSelectionToClipboard();
             f.Paste({1, 1, 4, 6});
         }},
        {"cut and pasted back in the cell format",
         [](auto& f) {
             f.G->Navigation()->SetAllowFmtClipboard(true);
             f.G->SetSelection({1, 1, 4, 6});
             f.G->CutSelectionToClipboard();
             f.Paste({1, 1, 4, 6});
         }},
        {"cut, then undone",
         [](auto& f) {
             // The form owns the undo object. The loop sets it back to nullptr afterwards.
             f.G->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&f.Form));
             f.G->SetSelection({1, 1, 4, 6});
             f.G->CutSelectionToClipboard();
             f.G->UndoRedo()->Undo();
         }},
        {"pasted over, then undone",
         [](auto& f) {
             f.G->SetUndoRedo(new gridbase::ZAdiZaviDuraRavi(&f.Form));
             // Two rows of two tab-separated cells, pasted onto the 2×2 block at (1, 1) and then
             // undone.
             gui::Clipboard()->SetAsText("new\tnew\r\nnew\tnew\r\n");
             f.Paste({1, 1, 2, 2});
             f.G->UndoRedo()->Undo();
         }},
        {"native stream",
         [&](auto& f) {
             gridio::TGridFiles(*f.G).SaveToStream(stream);
             // Rewinds the stream so that the load reads what was just written.
             stream.SetPosition(0);
             gridio::TGridFiles(*f.G).LoadFromStream(stream);
         }},
        {"native file",
         [](auto& f) {
             gridio::TGridFiles(*f.G).SaveToFile(f.File("t.txt"), true);
             gridio::TGridFiles(*f.G).LoadFromFile(f.File("t.txt"));
         }},
        {"CSV",
         [](auto& f) {
             gridio::TGridFiles(*f.G).SaveToCSV(f.File("t.csv"), true);
             gridio::TGridFiles(*f.G).LoadFromCSV(f.File("t.csv"), -1);
         }},
        {"fixed width",
         [&](auto& f) {
             gridio::TGridFiles(*f.G).SaveToFixed(f.File("t.fix"), widths);
             // Positions start at 1, and each one is the previous position plus a width; widths
             // {3, 5} give {1, 4, 9}.
             std::vector<int> p{1};
             for (int w : widths) p.push_back(p.back() + w);
             gridio::TGridFiles(*f.G).LoadFromFixed(f.File("t.fix"), p, true, -1);
         }},
        {"XML",
         [](auto& f) {
             gridio::TGridFiles(*f.G).SaveToXML(f.File("t.xml"), "L", "R", nullptr, true);
             gridio::TGridFiles(*f.G).LoadFromXML(f.File("t.xml"), false);
         }},
        {"cell stream",
         [&](auto& f) {
             gridio::SaveToBinStream(*f.G, stream);
             stream.SetPosition(0);
             gridio::LoadFromBinStream(*f.G, stream);
         }},
        {"cell file",
         [](auto& f) {
             gridio::SaveToBinFile(*f.G, f.File("t.bin"));
             gridio::LoadFromBinFile(*f.G, f.File("t.bin"));
         }},
        {"assigned to a grid and back",
         [](auto& f) {
             // A grid without an owner, on the stack, that only holds the copied cells.
             TExStringGrid other(nullptr);
             other.AssignCells(f.G);
             f.G->AssignCells(&other);
         }},
    };
    // Taken once; each case is compared with this snapshot and then restored to it.
    const Cells before = Stored();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        stream.Clear();
        c.Run(*this);
        EXPECT_EQ(Stored(), before);
        // The next case starts from the same texts.
        for (const auto& [at, text] : before) G->SetRawCellText(at.first, at.second, text);
        // Clears the clipboard format, footer and undo that some cases turn on, so they do not
        // carry over to the next case.
        G->Navigation()->SetAllowFmtClipboard(false);
        G->SearchFooter()->SetVisible(false);
        G->SetUndoRedo(nullptr);
    }
}

// Operations that reorder rows or take cells into headers and back: every
// row comes back with its stored texts.
TEST_F(ShownTextFixture, OperationsThatKeepEveryRow)
{
    const struct {
        const char* Name;
        std::function<void(TExStringGrid&)> Run;
    } cases[] = {
        {"sorted", [](auto& g) { g.SortSettings()->SetColumn(1), g.QSort(); }},
        {"sorted on shown texts",
         [](auto& g) {
             // Rows are ordered by shown texts, but each row must still hold its stored texts.
             g.SortSettings()->SetSortOnVirtualCells(true);
             g.SortSettings()->SetColumn(2);
             g.QSort();
         }},
        {"grouped, ungrouped",
         [](auto& g) {
             g.Group(3);
             g.UnGroup();
         }},
        {"grouped with sums, sub-grouped, ungrouped",
         [](auto& g) {
             // Summary rows are turned on before grouping. Any summary or group row left after
             // ungrouping would add an element to the multiset and fail the comparison.
             g.Grouping()->SetSummary(true);
             g.Group(3);
             g.GroupSum(1);
             g.SubGroup(2);
             g.SubUnGroup(2);
             g.UnGroup();
         }},
    };
    // Rows rather than Stored, because sorting is allowed to change the row order.
    const std::multiset<std::string> before = Rows();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TExStringGrid& g = *G;
        c.Run(g);
        EXPECT_EQ(Rows(), before);
    }
}

// Operations that write texts: they write the stored ones.
TEST_F(ShownTextFixture, OperationsThatWriteStoredTexts)
{
    // Smart clipboard lets one copied value, or a short pattern, fill a larger selection, as the
    // first two blocks expect.
    G->Navigation()->SetAllowSmartClipboard(true);
    const Cells before = Stored();
    // Lays the changed cells over the snapshot, compares the result, then restores every text so
    // the next block starts from the snapshot.
    auto expect = [&](std::map<std::pair<int, int>, std::string> changed) {
        Cells want = before;
        for (const auto& [at, text] : changed) want[at] = text;
        EXPECT_EQ(Stored(), want);
        for (const auto& [at, text] : before) G->SetRawCellText(at.first, at.second, text);
    };
    {
        SCOPED_TRACE("one value filled down");
        // Copies the stored "0.5" from (1, 1) onto rows 1 to 4. Rows 2 to 4 must get "0.5", not
        // the shown "#0.5 %".
        G->SetSelection({1, 1, 1, 1});
        G->CopySelectionToClipboard();
        Paste({1, 1, 1, 4});
        expect({{{1, 2}, "0.5"}, {{1, 3}, "0.5"}, {{1, 4}, "0.5"}});
    }
    {
        SCOPED_TRACE("a pattern filled down");
        // The two-line pattern repeats down six rows: 0.5, x, 0.5, x, 0.5, x.
        gui::Clipboard()->SetAsText("0.5\r\nx\r\n");
        Paste({4, 1, 4, 6});
        expect({{{4, 1}, "0.5"}, {{4, 2}, "x"}, {{4, 3}, "0.5"}, {{4, 4}, "x"}, {{4, 5}, "0.5"}, {{4, 6}, "x"}});
    }
    {
        SCOPED_TRACE("a replace");
        // "zeta" occurs in (4, 1) and (4, 4), so the count is 2 and "zeta 2" becomes "eta 2".
        EXPECT_EQ(G->Replace("zeta", "eta", {}), 2);
        expect({{{4, 1}, "eta"}, {{4, 4}, "eta 2"}});
    }
    {
        SCOPED_TRACE("a highlight");
        // "y" occurs only in column 2, rows 1, 3 and 6. The tags go into the stored text, and
        // entities such as "&lt;" stay as they are.
        G->HilightInGrid(false, false, "y");
        expect({{{2, 1}, "x &lt; <hi>y</hi>"},
                {{2, 3}, "Tom &amp; Jerr<hi>y</hi> &gt; Spike"},
                {{2, 6}, "<hi>y</hi>"}});
    }
    {
        SCOPED_TRACE("a highlight over a merged block");
        // (1, 1) now spans two rows and covers "0.25" in (1, 2), which the highlight leaves
        // unchanged. "5" is marked in (1, 1), (1, 4), (1, 5) and (4, 6).
        G->MergeCells(1, 1, 1, 2);  // "0.5" over "0.25"
        G->HilightInGrid(false, false, "5");
        G->SplitCells(1, 1);
        expect({{{1, 1}, "0.<hi>5</hi>"},
                {{1, 4}, "0.7<hi>5</hi>"},
                {{1, 5}, "1.<hi>5</hi>"},
                {{4, 6}, "0.<hi>5</hi>"}});
    }
    {
        SCOPED_TRACE("two columns merged");
        // Column 3 is joined into column 2 with "/" and then removed, leaving four columns. Row 1
        // becomes "x &lt; y/A" and row 0 becomes "T/G".
        G->MergeCols(2, 3, "/");
        Cells want;
        for (int r = 0; r < 7; ++r)
            for (int c = 0; c < 4; ++c) {
                // Columns 0 to 2 keep their texts, and the new column 3 takes the old column 4.
                const int from = c < 3 ? c : 4;
                want[{c, r}] = before.at({from, r});
            }
        for (int r = 1; r < 7; ++r)
            want[{2, r}] = rtl::Trim(before.at({2, r}) + "/" + before.at({3, r}));
        EXPECT_EQ(Stored(), want);
    }
}
