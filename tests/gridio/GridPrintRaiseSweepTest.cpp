// A print of the grid into a file that holds an earlier print, with a
// handler of every grid and printer event raising at its 1st, 2nd, ...
// call (whichever event that is): a job that fails is aborted, so the file
// is either the earlier bytes, byte for byte, or a whole new print, never a
// part of one, and nothing is left beside it.  The raise reaches the caller.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "GridEventArms.h"
#include "StoppedFixture.h"
#include "gridio/GridPrint.h"
#include "gridio/GridPrintSettings.h"
#include "gridio/ZipArchive.h"
#include "platform/gui/Printers.h"
#include "platform/rtl/Exceptions.h"

namespace GridPrintRaiseSweepTest {

using grid::TExStringGrid;
using GridStoppedLoadTest::EveryGridEvent;
using GridStoppedLoadTest::StoppedFixture;
using GridStoppedLoadTest::TArmRow;
using GridStoppedLoadTest::WrapWithStep;

// Counts the handler calls of one run and raises at call RaiseAt.
struct TRaiseAtCall {
    int Calls = 0;
    int RaiseAt = 0;
    void Hit()
    {
        if (++Calls == RaiseAt) throw rtl::Exception("handler failed at call " + std::to_string(Calls));
    }
};

std::string Entries(const std::filesystem::path& dir)
{
    std::string s;
    for (const auto& e : std::filesystem::directory_iterator(dir)) s += e.path().filename().string() + " ";
    return s;
}

bool WholePdf(const std::string& bytes)
{
    return bytes.rfind("%PDF", 0) == 0 && bytes.find("%%EOF", bytes.size() > 16 ? bytes.size() - 16 : 0) != std::string::npos;
}

void ArmPrinter(gridio::TGridPrinter& p, TRaiseAtCall& c)
{
    const auto step = [&c] { c.Hit(); };
    WrapWithStep(p.OnPrintStart, step);
    WrapWithStep(p.OnPrintPage, step);
    WrapWithStep(p.OnPrintNewPage, step);
    WrapWithStep(p.OnPrintPageDone, step);
    WrapWithStep(p.OnPrintCancel, step);
    WrapWithStep(p.OnPrintSetColumnWidth, step);
    WrapWithStep(p.OnPrintSetRowHeight, step);
    WrapWithStep(p.OnFitToPage, step);
}

TEST_F(StoppedFixture, AHandlerRaisingAtAnyCallOfAPrintToAFileKeepsTheEarlierFileOrWritesAWholeOne)
{
    const std::filesystem::path out = Dir / "raise-sweep";
    std::filesystem::remove_all(out);
    std::filesystem::create_directories(out);
    const std::string pdf = (out / "grid.pdf").string();
    const std::string earlier = "%PDF earlier print, not to be replaced by a part of another\n%%EOF\n";
    std::unique_ptr<TExStringGrid> g(NewGrid(3, 9));
    // Tall rows: three pages, so that a raise falls inside and between pages.
    for (int r = 0; r < g->RowCount(); ++r) g->SetRowHeights(r, 140);
    gridio::TPrintSettings* ps = gridio::PrintSettingsOf(*g);
    ps->FitToPage = gridio::TFitToPage::fpCustom;
    constexpr int kCallGuard = 20000;  // far above the calls of this print
    int raised = 0, pages = 0;
    for (int k = 1; k <= kCallGuard; ++k) {
        gridio::WriteWholeFile(pdf, earlier);
        TRaiseAtCall counter;
        counter.RaiseAt = k;
        for (const TArmRow& row : EveryGridEvent()) row.Arm(*g, [c = &counter] { c->Hit(); });
        gridio::TGridPrinter printer(*g);
        ArmPrinter(printer, counter);
        gui::TPrinter device;
        device.SetOutputFileName(pdf);
        bool threw = false;
        try {
            printer.Print(device);
        } catch (const rtl::Exception&) {
            threw = true;
        }
        EXPECT_FALSE(device.Printing()) << "raised at call " << k;
        EXPECT_EQ(Entries(out), "grid.pdf ") << "raised at call " << k << ": a file was left beside";
        const std::string now = gridio::ReadWholeFile(pdf);
        if (threw) {
            ++raised;
            ASSERT_TRUE(now == earlier) << "raised at call " << k << ": the earlier file was replaced by "
                                        << now.size() << " bytes";
            continue;
        }
        if (counter.Calls < k) {
            // The print ended before its k-th call: every call was driven.
            EXPECT_TRUE(WholePdf(now)) << "the unraised print wrote no whole file";
            pages = printer.PrintNrOfPages();
            break;
        }
        // A raise the print handled itself: the print went on to its end.
        EXPECT_TRUE(now == earlier || WholePdf(now)) << "raised at call " << k << ": a partial file";
    }
    EXPECT_GT(raised, 0);
    EXPECT_GE(pages, 2) << "the sweep's print has no second page";
}

} // namespace GridPrintRaiseSweepTest
