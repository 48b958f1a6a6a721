// A grid's long operation started again while it runs: a grid printer's
// print or preview from one of its handlers or from a timer in the print's
// message pump, and a data grid's walk through its records (a sum) from a
// cell handler of a save or from the data set's AfterScroll during a sum.

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "DBExGridTestFixture.h"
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

namespace gridrunreentry {

// A data grid over 40 records (Id 1..40), the user on record 5.
struct NestRig : dbexgrid_test::DBExFixture {
    bool Unnumbered;
    explicit NestRig(bool unnumbered) : Unnumbered(unnumbered)
    {
        SetUp();
        for (int i = 6; i <= 40; ++i)
            Data->AppendRecord({int64_t(i), "Rec" + std::to_string(i), int64_t(0), std::string("N")});
        Data->First();
        Data->MoveBy(4);
        Form->Show();
        gui::Application->ProcessMessages();
    }
    db::TMemDataSet* MakeData() override
    {
        return Unnumbered ? new dbexgrid_test::TUnnumberedData(Form.get()) : new db::TMemDataSet(Form.get());
    }
    void TestBody() override {}
    double Sum() { return Grid->ColumnSum(1, 1, Grid->RowCount() - 1); }
};

} // namespace gridrunreentry

// Runs nest: the inner sum is right, the outer run (a save, a sum) gives
// what it gives alone, and the outermost end gives back the data set's
// controls, the grid's updates and the record the user was on.
TEST(DataGridNestedRun, ASumInsideASaveOrASumNestsAndTheOuterRunEndsWhole)
{
    const std::string file = tectest::ScratchDir("gridio-nested-run").string() + "/grid.csv";
    for (const bool unnumbered : {false, true})
        for (const bool inSave : {true, false}) {
            SCOPED_TRACE(std::string(unnumbered ? "unnumbered" : "numbered") + " records, sum inside a " +
                         (inSave ? "save" : "sum"));
            std::string savedAlone;
            if (inSave) {
                NestRig alone(unnumbered);
                gridio::TGridFiles(*alone.Grid).SaveToCSV(file, false);
                savedAlone = tectest::ReadText(file);
            }
            NestRig r(unnumbered);
            const int before = r.Data->RecNo();
            int calls = 0;
            double inner = -1, outer = -1;
            if (inSave) {
                r.Grid->OnSaveCell = [&](rtl::TObject*, int, int, std::string&) {
                    if (++calls == 20) inner = r.Sum();
                };
                EXPECT_NO_THROW(gridio::TGridFiles(*r.Grid).SaveToCSV(file, false));
                r.Grid->OnSaveCell = nullptr;
                EXPECT_EQ(tectest::ReadText(file), savedAlone);
            } else {
                r.Data->AfterScroll = [&](rtl::TObject*) {
                    if (++calls == 10) inner = r.Sum();
                };
                EXPECT_NO_THROW(outer = r.Sum());
                r.Data->AfterScroll = nullptr;
                EXPECT_EQ(outer, 820);
            }
            EXPECT_EQ(inner, 820);
            EXPECT_FALSE(r.Data->ControlsDisabled());
            EXPECT_EQ(r.Grid->UpdateCount(), 0);
            EXPECT_EQ(r.Data->RecNo(), before);
            // The grid follows the data set again.
            r.Data->Last();
            gui::Application->ProcessMessages();
            EXPECT_EQ(r.Grid->GetCellText(1, r.Grid->Row()), "40");
        }
}
