// Every public call of the grid's files, clipboard, cell stream and
// printing that takes a cell, a column or row range, a rectangle, a count
// or a page, at 0, -1, -2^31, 2^31 - 1 and far beyond the grid (reversed
// ranges among them): each ends at once with a result or the project's own
// error with a message, never a freeze, an allocation failure or a length
// error, and the grid paints after it.
#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <string>
#include <vector>

#include "HangWatch.h"
#include "TestPaths.h"
#include "gridio/GridBinary.h"
#include "gridio/GridClipboard.h"
#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridPrint.h"
#include "gridio/GridShownBlock.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/Streams.h"

namespace grid_hostile_parameters_test {

using grid::TExStringGrid;
using gridio::TGridClipboard;
using gridio::TGridFiles;

namespace {

constexpr int kBeyond = 1000000;
// A value far past the 5 columns and 6 rows that Fresh builds, but not one of the int limits, so
// out-of-range handling is tried apart from overflow.
const int Values[] = {0, -1, INT_MIN, INT_MAX, kBeyond};

// Shared by every Call: the form that hosts the grid, the grid that Fresh rebuilds, a scratch
// directory for files, and a bitmap whose canvas the printing cases draw on.
struct HostileFixture : testing::Test {
    gui::TForm Form{nullptr};
    TExStringGrid* G = nullptr;
    // g.fix, g.csv, w.fix and p.pdf are all placed here through File.
    std::filesystem::path Dir = tectest::ScratchDir("gridhostile");
    gui::TBitmap Page;
    HostileFixture()
    {
        gridio::InstallGridIOHooks();
        Form.SetBounds(0, 0, 600, 400);
        // The same 794 x 1123 size is passed as the page rectangle in the preview and draw cases,
        // so only the grid argument is out of range there.
        Page.SetSize(794, 1123);
    }
    // A 5 x 6 grid with a text in every cell; the CSV and fixed-width files
    // its loads read.
    void Fresh()
    {
        // On the first call G is still nullptr, and deleting it does nothing.
        delete G;
        G = new TExStringGrid(&Form);
        G->SetParent(&Form);
        G->SetBounds(0, 0, 500, 300);
        G->SetColCount(5);
        G->SetRowCount(6);
        // Editing is added to the options already set rather than replacing them.
        G->SetOptions(G->Options() + gui::TGridOptions{gui::TGridOption::goEditing});
        // Rows a paste or a cut touches are marked: the marking walks the
        // rectangle each call reports.
        G->ShowModified()->SetEnabled(true);
        // Each cell holds "column.row"; for example cell (2, 4) holds "2.4".
        for (int r = 0; r < 6; ++r)
            for (int c = 0; c < 5; ++c) G->SetCells(c, r, std::to_string(c) + "." + std::to_string(r));
        // An empty widths vector is passed, so the widths written are whatever SaveToFixed settles
        // on for it.
        std::vector<int> widths;
        TGridFiles(*G).SaveToFixed(File("g.fix"), widths);
        // The LoadFromCSV and InsertFromCSV cases read this file back.
        TGridFiles(*G).SaveToCSV(File("g.csv"), false);
        // Two lines, the first with two tab-separated fields, the same text PasteText passes, so
        // the clipboard pastes start from the same shape.
        gui::Clipboard()->SetAsText("x\ty\r\nz");
    }
    std::string File(const std::string& name) const { return (Dir / name).string(); }
};

// One named case, given the fixture (for file paths and the page), the grid built for this run,
// and the value under test.
struct Call {
    const char* name;
    std::function<void(HostileFixture&, TExStringGrid&, int)> run;
};

// The arguments go in the order left, top, right, bottom.
gui::TRect Rect(int l, int t, int r, int b) { return gui::TRect{l, t, r, b}; }

void PasteText(TExStringGrid& g, int v)
{
    // The line and field counts are out values filled by the call and not checked.
    int lines = 0, fields = 0;
    // The value is both the column and the row of the target cell.
    TGridClipboard(g).PasteTextAtCell(v, v, lines, fields, "x\ty\r\nz");
}

void PasteClipboard(TExStringGrid& g, int v)
{
    int lines = 0, fields = 0;
    TGridClipboard(g).PasteClipboardAtCell(v, v, lines, fields);
}

// Saves a valid 2 x 2 block (columns and rows 1 to 2) and then loads it, so only the point or the
// clip carries the value.
void LoadAtPoint(TExStringGrid& g, gui::TPoint at, const gui::TRect* clip)
{
    rtl::TMemoryStream s;
    gridio::SaveRectToBinStream(g, Rect(1, 1, 2, 2), s, true);
    // Rewinds the stream so the load reads from the start of what was just written, not from its
    // end.
    s.SetPosition(0);
    gridio::LoadAtPointFromBinStream(g, at, s, {}, clip);
}

void Preview(HostileFixture& f, TExStringGrid& g, const gui::TGridRect& r)
{
    gridio::TGridPrinter(g).PrintPreviewRect(f.Page.Canvas(), gui::TRect{0, 0, 794, 1123}, r);
}

// Each entry puts the value into one argument while the others stay valid, so a failure traced by
// name points at that argument.
const Call Calls[] = {
    // --- clipboard -----------------------------------------------------------
    {"CopyRectToClipboard to", [](auto&, auto& g, int v) { TGridClipboard(g).CopyRectToClipboard(Rect(1, 1, v, v), false); }},
    {"CopyRectToClipboard from", [](auto&, auto& g, int v) { TGridClipboard(g).CopyRectToClipboard(Rect(v, v, 3, 3), false); }},
    {"CopyRectToClipboard one corner", [](auto&, auto& g, int v) { TGridClipboard(g).CopyRectToClipboard(Rect(v, v, v, v), false); }},
    {"CopyRectToClipboard disjunct rows", [](auto&, auto& g, int v) {
         // With disjunct row selection on and row 2 selected, the copy with true as its flag meets
         // a selection while its bottom is the value.
         g.MouseActions()->SetDisjunctRowSelect(true);
         g.SelectRows(2, 2);
         TGridClipboard(g).CopyRectToClipboard(Rect(1, 1, 3, v), true);
     }},
    {"CopyCellsToClipboard to", [](auto&, auto& g, int v) { TGridClipboard(g).CopyCellsToClipboard(Rect(1, 1, v, v)); }},
    {"CopyCellsToClipboard from", [](auto&, auto& g, int v) { TGridClipboard(g).CopyCellsToClipboard(Rect(v, v, 3, 3)); }},
    {"CopyRichTextToClipboard", [](auto&, auto& g, int v) { TGridClipboard(g).CopyRichTextToClipboard(v, v); }},
    {"ClipboardCellText", [](auto&, auto& g, int v) { TGridClipboard(g).ClipboardCellText(v, v); }},
    {"PasteTextAtCell", [](auto&, auto& g, int v) { PasteText(g, v); }},
    {"PasteTextAtCell growing", [](auto&, auto& g, int v) {
         // The same paste as "PasteTextAtCell", but with both clipboard grow flags turned on.
         g.Navigation()->SetAllowClipboardColGrow(true);
         g.Navigation()->SetAllowClipboardRowGrow(true);
         PasteText(g, v);
     }},
    {"PasteClipboardAtCell text", [](auto&, auto& g, int v) { PasteClipboard(g, v); }},
    {"PasteClipboardAtCell text, row only, over a footer", [](auto&, auto& g, int v) {
         // A fixed footer is added first, and the paste targets column 1 with only the row taken
         // from the value.
         g.SetFixedFooters(1);
         int lines = 0, fields = 0;
         TGridClipboard(g).PasteClipboardAtCell(1, v, lines, fields);
     }},
    {"PasteTextAtCell, column only", [](auto&, auto& g, int v) {
         int lines = 0, fields = 0;
         TGridClipboard(g).PasteTextAtCell(v, 1, lines, fields, "x\ty\r\nz");
     }},
    {"PasteClipboardAtCell cells", [](auto&, auto& g, int v) {
         // Formatted clipboard is turned on, and a 2 x 2 copy replaces Fresh's text, so this case
         // pastes what CopyRectToClipboard put there.
         g.Navigation()->SetAllowFmtClipboard(true);
         TGridClipboard(g).CopyRectToClipboard(Rect(1, 1, 2, 2), false);
         PasteClipboard(g, v);
     }},
    {"ChangeScale multiplier", [](auto&, auto& g, int v) { gridio::ChangeScale(g, v, 1); }},
    {"ChangeScale divisor", [](auto&, auto& g, int v) { gridio::ChangeScale(g, 1, v); }},
    // --- cell stream -----------------------------------------------------------
    {"SaveRectToBinStream to", [](auto&, auto& g, int v) {
         rtl::TMemoryStream s;
         gridio::SaveRectToBinStream(g, Rect(1, 1, v, v), s);
     }},
    {"SaveRectToBinStream from", [](auto&, auto& g, int v) {
         rtl::TMemoryStream s;
         gridio::SaveRectToBinStream(g, Rect(v, v, 3, 3), s);
     }},
    {"LoadAtPointFromBinStream point", [](auto&, auto& g, int v) { LoadAtPoint(g, {v, v}, nullptr); }},
    {"LoadAtPointFromBinStream clip", [](auto&, auto& g, int v) {
         // The load point stays at (1, 1), and the clip's right and bottom carry the value.
         const gui::TRect clip = Rect(1, 1, v, v);
         LoadAtPoint(g, {1, 1}, &clip);
     }},
    // --- files -----------------------------------------------------------------
    {"CellToReal", [](auto&, auto& g, int v) { TGridFiles(g).CellToReal(v, v); }},
    {"ColumnTextWidths to", [](auto&, auto& g, int v) { TGridFiles(g).ColumnTextWidths(1, v, false); }},
    {"ColumnTextWidths from", [](auto&, auto& g, int v) { TGridFiles(g).ColumnTextWidths(v, 2, false); }},
    {"ColumnTextWidths stored columns", [](auto&, auto& g, int v) {
         // Column 2 is hidden before widths are asked for with true as the flag.
         g.HideColumn(2);
         TGridFiles(g).ColumnTextWidths(v, v, true);
     }},
    {"LoadFromCSV maxRows", [](auto& f, auto& g, int v) { TGridFiles(g).LoadFromCSV(f.File("g.csv"), v); }},
    {"InsertFromCSV maxRows", [](auto& f, auto& g, int v) { TGridFiles(g).InsertFromCSV(f.File("g.csv"), v); }},
    {"LoadFromFixed positions", [](auto& f, auto& g, int v) { TGridFiles(g).LoadFromFixed(f.File("g.fix"), {1, v, 9}, true, -1); }},
    {"LoadFromFixed first position", [](auto& f, auto& g, int v) { TGridFiles(g).LoadFromFixed(f.File("g.fix"), {v, 3}, false, -1); }},
    {"LoadFromFixed maxRows", [](auto& f, auto& g, int v) { TGridFiles(g).LoadFromFixed(f.File("g.fix"), {1, 5, 9}, true, v); }},
    {"SaveToFixed widths", [](auto& f, auto& g, int v) {
         // All five widths, one per column, are the value.
         std::vector<int> widths(5, v);
         TGridFiles(g).SaveToFixed(f.File("w.fix"), widths);
     }},
    // --- printing and layout -------------------------------------------------
    {"MaxRowLineCount", [](auto&, auto& g, int v) { gridio::MaxRowLineCount(g, v); }},
    {"ShownBlock", [](auto&, auto& g, int v) { gridio::ShownBlock(g, v, v); }},
    {"PrintPreviewRect to", [](auto& f, auto& g, int v) { Preview(f, g, gui::TGridRect{1, 1, v, v}); }},
    {"PrintPreviewRect from", [](auto& f, auto& g, int v) { Preview(f, g, gui::TGridRect{v, v, 3, 3}); }},
    {"PrintDrawRect", [](auto& f, auto& g, int v) {
         // Left, top and bottom carry the value while right stays at 3.
         gridio::TGridPrinter(g).PrintDrawRect(f.Page.Canvas(), gui::TRect{0, 0, 794, 1123}, gui::TGridRect{v, v, 3, v});
     }},
    {"SetPreviewPage", [](auto& f, auto& g, int v) {
         // A named printer is kept so that the page set here is the one PrintPreview on the next
         // line uses.
         gridio::TGridPrinter pr(g);
         pr.SetPreviewPage(v);
         pr.PrintPreview(f.Page.Canvas(), gui::TRect{0, 0, 794, 1123});
     }},
    {"PrintPreview page rectangle", [](auto& f, auto& g, int v) {
         // Here the page rectangle itself is hostile; for v = -1 it runs from (0, 0) to (-1, -1).
         gridio::TGridPrinter(g).PrintPreview(f.Page.Canvas(), gui::TRect{0, 0, v, v});
     }},
    {"BuildPrintPages pageTotal", [](auto& f, auto& g, int v) {
         // The value goes in as the last argument, the page total.
         gridio::TGridPrinter(g).BuildPrintPages(f.Page.Canvas(), gridio::TPrintRunMode::prmCountPreview, false, v);
     }},
    {"PrintRect", [](auto& f, auto& g, int v) {
         gui::TPrinter printer;
         // Printer output is named into the scratch directory.
         printer.SetOutputFileName(f.File("p.pdf"));
         gridio::TGridPrinter(g).PrintRect(printer, gui::TGridRect{1, 1, v, v});
     }},
};

} // namespace

// Runs every case against every value, giving each pair a fresh grid, a name for traces, and a
// check that the grid paints afterwards.
TEST_F(HostileFixture, EveryCallEndsAtOnceWithAResultOrAClearError)
{
    for (const Call& c : Calls)
        for (int v : Values) {
            // For example "ShownBlock at -1".
            const std::string name = std::string(c.name) + " at " + std::to_string(v);
            SCOPED_TRACE(name);
            // The grid is rebuilt for each pair so that no change from an earlier call carries
            // into the next one.
            Fresh();
            {
                // The braces limit this watch to the call alone; a second watch covers the paint.
                tectest::THangWatch watch(name, 10);
                try {
                    c.run(*this, *G, v);
                } catch (const rtl::Exception& e) {
                    // The project's own error passes only when its message is not empty.
                    EXPECT_FALSE(e.Message().empty());
                } catch (const std::exception& e) {
                    // Caught after rtl::Exception, so any other standard exception, such as a
                    // length error or an allocation failure, counts as a failure.
                    ADD_FAILURE() << "raised " << e.what();
                }
            }
            tectest::THangWatch watch(name + ", then a paint", 10);
            // The paint runs after every call, including calls that threw.
            EXPECT_NO_THROW(G->GetImage());
        }
}

} // namespace grid_hostile_parameters_test
