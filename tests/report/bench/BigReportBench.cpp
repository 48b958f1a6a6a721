// A report over a 10,000-record data set as a user prepares it: page header
// and footer with page numbers, a group per 25 records with a header and a
// footer summing the group, a running total, a summary with SUM, AVG, MIN,
// MAX and COUNT, and every 500th record a memo of 120 lines that stretches
// its band and is split over pages.  Prints the time and page count of a
// one-pass and a two-pass run; never fails.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>

#include "report/qlrClass.h"
#include "report/qlrClassDataSets.h"
#include "tests/common/BenchMode.h"

namespace big_report_bench {

constexpr int kRecords = 10000;

std::string LongText()
{
    std::string s;
    for (int i = 1; i <= 120; ++i) s += (i > 1 ? "\r\n" : "") + std::string("note line ") + std::to_string(i);
    return s;
}

double Prepare(bool doublePass, int& pages)
{
    static const std::string note = LongText();
    qlr::TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = qlr::TqlrSilentMode::simSilent;
    report.EngineOptions()->DoublePass = doublePass;
    report.CheckDataPage();
    auto* ds = new qlr::TqlrUserDataSet(report.FindObject("Data"));
    ds->SetName("Rows");
    ds->SetUserName("Rows");
    ds->SetRangeEnd(qlr::TqlrRangeEnd::reCount);
    ds->SetRangeEndCount(kRecords);
    ds->OnGetValue = [ds](const std::string& f, rtl::Variant& v) {
        const int n = ds->RecNo();
        if (f == "Group") v = rtl::Variant(n / 25);
        else if (f == "Amount") v = rtl::Variant(n % 97 + 0.5);
        else if (f == "Note") v = rtl::Variant(n % 500 == 0 ? note : std::string("short note"));
        else v = rtl::Variant(n);
    };
    report.DataSets()->Add(ds);

    auto* page = new qlr::TqlrReportPage(&report);
    page->SetName("Page1");
    auto band = [&](auto* b, const char* name, double top, double height) {
        b->SetName(name);
        b->SetBounds(0, top, 718, height);
        return b;
    };
    int memoNo = 0;
    auto memo = [&](qlr::TqlrBand* b, double left, double width, const std::string& text) {
        auto* m = new qlr::TqlrMemoView(b);
        m->SetName("Memo" + std::to_string(++memoNo));
        m->SetBounds(left, 0, width, 18);
        m->SetText(text);
        return m;
    };
    auto* header = band(new qlr::TqlrPageHeader(page), "PageHeader1", 0, 20);
    memo(header, 0, 300, "Amounts, printed [Date]");
    auto* gh = band(new qlr::TqlrGroupHeader(page), "GroupHeader1", 30, 20);
    gh->Condition = "Rows.\"Group\"";
    gh->ReprintOnNewPage = true;
    memo(gh, 0, 300, "Group [Rows.\"Group\"]");
    auto* data = band(new qlr::TqlrMasterData(page), "MasterData1", 60, 20);
    data->SetDataSet(ds);
    data->AllowSplit = true;
    data->Stretched = true;
    memo(data, 0, 60, "[Line#]");
    memo(data, 70, 100, "[Rows.\"Amount\" #n%2.2f]");
    auto* noteMemo = memo(data, 180, 400, "[Rows.\"Note\"]");
    noteMemo->SetStretchMode(qlr::TqlrStretchMode::smActualHeight);
    memo(data, 590, 120, "[IIF(<Rows.\"Amount\"> > 50, 'high', 'low')]");
    auto* gf = band(new qlr::TqlrGroupFooter(page), "GroupFooter1", 90, 20);
    memo(gf, 0, 200, "Sum [SUM(<Rows.\"Amount\">)]");
    memo(gf, 210, 200, "Running [SUM(<Rows.\"Amount\">, MasterData1, 2)]");
    memo(gf, 420, 200, "Rows [COUNT(MasterData1)]");
    auto* summary = band(new qlr::TqlrReportSummary(page), "ReportSummary1", 120, 20);
    memo(summary, 0, 700,
         "[SUM(<Rows.\"Amount\">)] [AVG(<Rows.\"Amount\">)] [MIN(<Rows.\"Amount\">)] [MAX(<Rows.\"Amount\">)] "
         "[COUNT(MasterData1)]");
    auto* footer = band(new qlr::TqlrPageFooter(page), "PageFooter1", 200, 20);
    memo(footer, 300, 150, "[Page#] / [TotalPages#]");

    auto t0 = std::chrono::steady_clock::now();
    bool ok = report.PrepareReport();
    auto t1 = std::chrono::steady_clock::now();
    pages = ok ? report.PreviewPages()->GetCount() : -1;
    if (ok && !doublePass) {
        // The figures the summary and the first page footer print, beside the
        // values worked out here, so that a wrong total shows in the output.
        double sum = 0, min = 1e9, max = -1e9;
        for (int n = 0; n < kRecords; ++n) {
            double a = n % 97 + 0.5;
            sum += a;
            min = std::min(min, a);
            max = std::max(max, a);
        }
        std::printf("expected summary: %g %g %g %g %d\n", sum, sum / kRecords, min, max, kRecords);
        qlr::TqlrReportPage* last = report.PreviewPages()->GetPage(pages - 1);
        for (qlr::TqlrComponent* c : last->AllObjects())
            if (auto* m = dynamic_cast<qlr::TqlrCustomMemoView*>(c); m && m->Text().find(' ') != std::string::npos &&
                                                                     m->Text().find('/') == std::string::npos)
                std::printf("last page: %s\n", m->Text().c_str());
    }
    if (!ok) std::printf("errors: %s\n", report.Errors()->Text().c_str());
    return std::chrono::duration<double>(t1 - t0).count();
}

// One memo of 10,000 lines in a band that may split: it runs over some 170
// pages, each page laying out what is left of the text.
double PrepareOneLongMemo(int& pages)
{
    std::string text;
    const int nLines = getenv("LINES_N") ? atoi(getenv("LINES_N")) : kRecords;
    for (int i = 1; i <= nLines; ++i) text += (i > 1 ? "\r\n" : "") + std::string("line ") + std::to_string(i);
    qlr::TqlrReport report(nullptr);
    report.EngineOptions()->NewSilentMode = qlr::TqlrSilentMode::simSilent;
    auto* page = new qlr::TqlrReportPage(&report);
    page->SetName("Page1");
    auto* band = new qlr::TqlrMasterData(page);
    band->SetName("MasterData1");
    band->SetBounds(0, 0, 718, 20);
    band->SetRowCount(1);
    band->AllowSplit = true;
    band->Stretched = true;
    auto* memo = new qlr::TqlrMemoView(band);
    memo->SetName("Memo1");
    memo->SetBounds(0, 0, 400, 18);
    memo->SetText(text);
    memo->SetStretchMode(qlr::TqlrStretchMode::smActualHeight);
    auto t0 = std::chrono::steady_clock::now();
    bool ok = report.PrepareReport();
    auto t1 = std::chrono::steady_clock::now();
    pages = ok ? report.PreviewPages()->GetCount() : -1;
    return std::chrono::duration<double>(t1 - t0).count();
}

} // namespace big_report_bench

int main(int, char**)
{
    using namespace big_report_bench;
    int pages = 0;
    double one = Prepare(false, pages);
    std::printf("10,000 records, groups, aggregates, split memos, one pass: %.2f s, %d pages\n", one, pages);
    if (tectest::QuickBench()) return 0;
    double two = Prepare(true, pages);
    std::printf("10,000 records, groups, aggregates, split memos, DoublePass: %.2f s, %d pages\n", two, pages);
    double longMemo = PrepareOneLongMemo(pages);
    std::printf("one memo of 10,000 lines split over pages: %.2f s, %d pages\n", longMemo, pages);
    return 0;
}
