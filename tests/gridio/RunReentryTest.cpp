// A grid's long operation started again while it runs: a grid printer's
// print or preview from one of its handlers or from a timer in the print's
// message pump.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "gridio/GridFiles.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridPrint.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Printers.h"
#include "tests/common/PumpTimer.h"
#include "TestPaths.h"

namespace gridrunreentry {

// 400 rows of 5 columns, every 7th with a long last cell, on a shown form.
struct PrintRig {
    // The grid's print settings come with the hooks.
    bool hooks = (gridio::InstallGridIOHooks(), true);
    gui::TForm form{nullptr};
    grid::TExStringGrid* grid = new grid::TExStringGrid(&form);
    std::filesystem::path dir = tectest::ScratchDir("gridio-print-reentry");
    gridio::TGridPrinter printer{*grid};
    gui::TBitmap pane{400, 560};
    std::vector<std::string> pages;   // per page: the page, the next row, the last y

    PrintRig()
    {
        form.SetBounds(0, 0, 600, 400);
        grid->SetParent(&form);
        grid->SetBounds(0, 0, 560, 360);
        grid->SetColCount(5);
        grid->SetRowCount(400);
        for (int r = 1; r < 400; ++r)
            for (int c = 0; c < 5; ++c)
                grid->SetCells(c, r, c == 4 && r % 7 == 0 ? "a much longer text in the last column of row " + std::to_string(r)
                                                          : "r" + std::to_string(r) + "c" + std::to_string(c));
        grid->SetSelection(gui::TGridRect{0, 10, 4, 120});
        form.Show();
    }
    void Print(bool selection)
    {
        gui::TPrinter device;
        device.SetOutputFileName((dir / "grid.pdf").string());
        if (selection) printer.PrintSelection(device);
        else printer.Print(device);
    }
};

enum class TInner { Preview, Print };

} // namespace gridrunreentry

using namespace gridrunreentry;

// The run keeps its range and measures: the pages it prints are the pages
// it prints alone.  A print asked for inside it raises (refused); a preview
// painted inside it draws nothing.
TEST(GridPrintReentry, APreviewOrPrintInsideAPrintLeavesThePrintAsItWas)
{
    for (const bool selection : {false, true}) {
        std::vector<std::string> alone;
        {
            PrintRig r;
            r.printer.OnPrintPageDone = [&r](rtl::TObject*, gui::TCanvas*, int row, int y, int page, int, int) {
                r.pages.push_back(std::to_string(page) + ":" + std::to_string(row) + "@" + std::to_string(y));
            };
            r.Print(selection);
            alone = r.pages;
        }
        ASSERT_GT(alone.size(), 1u);
        for (const TInner inner : {TInner::Preview, TInner::Print})
            for (const bool fromTimer : {false, true}) {
                SCOPED_TRACE(std::string(selection ? "selection" : "whole grid") + ", " +
                             (inner == TInner::Print ? "print" : "preview") + " from " +
                             (fromTimer ? "a timer in the pump" : "OnPrintPageDone"));
                PrintRig r;
                tectest::TPumpTimer timer;
                int innerCalls = 0;
                bool refused = false;
                auto again = [&] {
                    ++innerCalls;
                    if (inner == TInner::Preview) {
                        r.printer.PrintPreview(r.pane.Canvas(), gui::TRect{0, 0, 400, 560});
                        return;
                    }
                    try {
                        r.Print(false);
                    } catch (const grid::ZEziDoroZezuz&) {
                        refused = true;
                    }
                };
                r.printer.OnPrintPageDone = [&](rtl::TObject*, gui::TCanvas*, int row, int y, int page, int, int) {
                    r.pages.push_back(std::to_string(page) + ":" + std::to_string(row) + "@" + std::to_string(y));
                    if (page != 1) return;
                    if (fromTimer) timer.Arm(again);
                    else again();
                };
                EXPECT_NO_THROW(r.Print(selection));
                timer.Disarm();
                EXPECT_EQ(innerCalls, 1);
                EXPECT_EQ(r.pages, alone);
                EXPECT_EQ(refused, inner == TInner::Print);
                // Not refused for good.
                r.printer.OnPrintPageDone = nullptr;
                EXPECT_NO_THROW(r.Print(selection));
                EXPECT_GT(r.printer.PrintNrOfPages(), 0);
            }
    }
}
