// The band engine printing the bands a cross-tab makes while the report
// runs: the report's before-print event reaches each object once for every
// printing of its band.
#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>

#include "platform/gui/Graphics.h"
#include "platform/rtl/Streams.h"
#include "report/qlrPreviewPages.h"
#include "report/qlrClass.h"
#include "report/qlrVariables.h"
#include "report/qlrXMLSerializer.h"
#include "reportout/qlrCross.h"
#include "tests/report/EngineFixture.h"

using namespace qlr;
using rtl::Variant;

namespace {

// Measures a text as 10 units a character (at least one) by 20 units.
TqlrCrossSize FakeMeasure(TqlrCustomMemoView* m)
{
    const std::size_t n = std::max<std::size_t>(m->Text().size(), 1);
    return {static_cast<long double>(n * 10), 20};
}

} // namespace

TEST(EngineCrossTab, BeforePrintOncePerPrintingOfItsBand)
{
    // The program fills its cross-tab from the before-print event; the
    // cross-tab runs the event for its cells and headers with their row,
    // column and value set, and the engine must not run it again.  Every
    // object's events therefore alternate: before, after, before, after.
    struct Case {
        const char* what;
        int rows, columns;
        int pages;
    } cases[] = {
        {"one page", 3, 2, 1},
        {"rows over three pages, headers repeated", 40, 1, 3},
        {"columns over three pages", 2, 6, 3},
    };
    for (const Case& c : cases) {
        enginetest::Rig r;
        auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 20);
        band->SetRowCount(1);
        auto* cross = new TqlrCrossView(band);
        cross->SetName("Cross1");
        cross->SetBounds(0, 0, 100, 20);
        cross->OnMeasureMemo = FakeMeasure;
        int fills = 0;
        std::map<TqlrReportComponent*, std::string> events;
        std::vector<std::string> cellsSeen;
        r.report.OnBeforePrint = [&](TqlrReportComponent* obj) {
            events[obj] += "B";
            if (obj == cross) {
                ++fills;
                for (int row = 1; row <= c.rows; ++row)
                    for (int col = 1; col <= c.columns; ++col)
                        cross->AddValue({Variant(row)}, {Variant("column" + std::to_string(col))},
                                        {Variant(row * 100 + col)});
            }
            if (obj->Name() == "Cross1Cell0")
                cellsSeen.push_back(rtl::VarToStr(GlobalVariables().GetVariable("RowIndex")) + "," +
                                    rtl::VarToStr(GlobalVariables().GetVariable("ColumnIndex")) + "=" +
                                    rtl::VarToStr(r.report.CurValue));
        };
        r.report.OnAfterPrint = [&](TqlrReportComponent* obj) { events[obj] += "A"; };
        ASSERT_TRUE(r.Run()) << c.what << ": " << r.Errors();
        EXPECT_EQ(static_cast<int>(r.pages->Pages.size()), c.pages) << c.what;
        EXPECT_EQ(fills, 1) << c.what;
        for (const auto& [obj, seq] : events) {
            std::string alternating;
            for (std::size_t i = 0; i < seq.size() / 2; ++i) alternating += "BA";
            EXPECT_EQ(seq, alternating) << c.what;
        }
        // One event per cell (the totals have templates of their own), the
        // cell's own place and value at hand.
        ASSERT_FALSE(cellsSeen.empty()) << c.what;
        EXPECT_EQ(cellsSeen.front(), "0,0=101") << c.what;
        EXPECT_EQ(static_cast<int>(cellsSeen.size()), c.rows * c.columns) << c.what;
    }
}

// The program's location table printed for 10,000 locations: every page is
// prepared and rebuilt whole, drawn, and read back from a prepared-report
// file.  A page of endless height holds 12,000 objects and reads back whole
// too.
TEST(EngineCrossTab, LargeLocationTablesPrepareAndPrintWhole)
{
    const char* headers[] = {"Location", "Longitude", "Latitude", "Altitude", "Eclipse", "Contact 1",
                             "Contact 2", "Maximum", "Contact 3", "Contact 4", "Magnitude", "Duration"};
    struct Case {
        int rows;
        bool endless;
    };
    for (const Case& c : {Case{10000, false}, Case{1000, true}}) {
        SCOPED_TRACE(c.endless ? "endless" : "paged");
        TqlrReport report(nullptr);
        report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        {
            rtl::TFileStream in(TEC_SOURCE_DIR "/app/reports/LocationTable.xml", rtl::fmOpenRead);
            report.LoadFromStream(in);
        }
        ASSERT_EQ(report.Errors()->Count(), 0) << report.Errors()->Text();
        dynamic_cast<TqlrReportPage*>(report.FindObject("Page1"))->EndlessHeight = c.endless;
        report.Variables()->Clear();
        for (const char* name : {"Title", "Saros", "Lunation", "DeltaT", "DeltaTDetermination", "TimeShift",
                                 "Gamma", "Magnitude", "Notice"})
            report.Variables()->SetVariable(name, Variant(std::string("'") + name + "';"));
        report.OnBeforePrint = [&](TqlrReportComponent* obj) {
            auto* cross = dynamic_cast<TqlrCustomCrossView*>(obj);
            if (!cross) return;
            for (const char* h : headers)
                for (int r = 1; r <= c.rows; ++r)
                    cross->AddValue({Variant(r)}, {Variant(std::string(h))},
                                    {Variant(std::string(h) + " " + std::to_string(r))});
        };
        ASSERT_TRUE(report.PrepareReport()) << report.Errors()->Text();
        TqlrCustomPreviewPages* pages = report.PreviewPages();
        const int count = pages->GetCount();
        ASSERT_GT(count, 0);
        auto cellsOf = [](TqlrCustomPreviewPages* p, int from, int to) {
            std::set<std::string> texts;
            for (int i = from; i < to; ++i)
                if (TqlrReportPage* page = p->GetPage(i))
                    for (TqlrComponent* obj : page->AllObjects())
                        if (auto* m = dynamic_cast<TqlrCustomMemoView*>(obj)) texts.insert(m->Text());
            // The page number is filled in as a file is written.
            std::erase_if(texts, [](const std::string& t) { return t.find(" / ") != std::string::npos; });
            return texts;
        };
        // Every cell of the table is on a rebuilt page, the last row's included.
        const std::set<std::string> all = cellsOf(pages, 0, count);
        for (const char* h : headers)
            for (int r : {1, c.rows / 2, c.rows}) EXPECT_EQ(all.count(std::string(h) + " " + std::to_string(r)), 1u) << h << r;
        gui::TBitmap bmp(794, 1123);
        for (int i : {0, count - 1}) pages->DrawPage(i, bmp.Canvas(), 1, 1, 0, 0);

        rtl::TMemoryStream file;
        pages->SaveToStream(file);
        file.SetPosition(0);
        TqlrReport reader(nullptr);
        reader.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        reader.PreviewPages()->LoadFromStream(file, false);
        ASSERT_EQ(reader.PreviewPages()->GetCount(), count);
        EXPECT_EQ(cellsOf(reader.PreviewPages(), count - 1, count), cellsOf(pages, count - 1, count));
    }
}
