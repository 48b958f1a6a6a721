// A report of some rows on a shown window that owns it, for the tests of a
// window released while its report prepares or prints.
#pragma once

#include <memory>
#include <string>

#include "platform/gui/Forms.h"
#include "report/qlrClass.h"
#include "report/qlrEngine.h"

namespace ownedreport {

// Gives report an engine, a silent error display, no print dialog and one
// small page (100 x 60 mm) named "Page1" whose data band "Rows" walks ds, a
// data set "Data" of `rows` records, with a memo "Row" showing text.
inline qlr::TqlrReportPage* BuildRowsReport(qlr::TqlrReport& report, qlr::TqlrUserDataSet& ds, int rows,
                                            const std::string& text)
{
    using namespace qlr;
    report.SetEngine(std::make_unique<TqlrEngine>(&report));
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    report.PrintOptions()->ShowDialog = false;
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    page->SetPaperSize(256);
    page->SetPaperWidth(100);
    page->SetPaperHeight(60);
    ds.SetName("Data");
    ds.SetRangeEnd(TqlrRangeEnd::reCount);
    ds.SetRangeEndCount(rows);
    auto* band = new TqlrMasterData(page);
    band->SetName("Rows");
    band->SetBounds(0, 30, 300, 18);
    band->SetDataSet(&ds);
    auto* m = new TqlrMemoView(band);
    m->SetName("Row");
    m->SetBounds(0, 0, 200, 18);
    m->SetText(text);
    return page;
}

struct OwnedReport {
    gui::TForm* form = new gui::TForm(nullptr);
    qlr::TqlrReport* report = new qlr::TqlrReport(form);
    std::unique_ptr<qlr::TqlrUserDataSet> ds = std::make_unique<qlr::TqlrUserDataSet>(nullptr);
    qlr::TqlrReportPage* page = BuildRowsReport(*report, *ds, 0, "row");

    explicit OwnedReport(int rows) { ds->SetRangeEndCount(rows); }
};

} // namespace ownedreport
