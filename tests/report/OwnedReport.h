// A report of some rows on a shown window that owns it, for the tests of a
// window released while its report prepares or prints.
#pragma once

#include <memory>

#include "platform/gui/Forms.h"
#include "report/qlrClass.h"
#include "report/qlrEngine.h"

namespace ownedreport {

struct OwnedReport {
    gui::TForm* form = new gui::TForm(nullptr);
    qlr::TqlrReport* report = new qlr::TqlrReport(form);
    std::unique_ptr<qlr::TqlrUserDataSet> ds = std::make_unique<qlr::TqlrUserDataSet>(nullptr);
    qlr::TqlrReportPage* page = new qlr::TqlrReportPage(report);

    explicit OwnedReport(int rows)
    {
        using namespace qlr;
        report->SetEngine(std::make_unique<TqlrEngine>(report));
        report->EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        report->PrintOptions()->ShowDialog = false;
        page->SetName("Page1");
        page->SetPaperSize(256);
        page->SetPaperWidth(100);
        page->SetPaperHeight(60);
        ds->SetName("Data");
        ds->SetRangeEnd(TqlrRangeEnd::reCount);
        ds->SetRangeEndCount(rows);
        auto* band = new TqlrMasterData(page);
        band->SetName("Rows");
        band->SetBounds(0, 30, 300, 18);
        band->SetDataSet(ds.get());
        auto* m = new TqlrMemoView(band);
        m->SetName("Row");
        m->SetBounds(0, 0, 200, 18);
        m->SetText("row");
    }
};

} // namespace ownedreport
