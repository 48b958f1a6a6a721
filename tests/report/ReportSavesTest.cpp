// Every file the report library saves, cut off part-way by a failing
// write: the file saved before keeps its bytes and nothing is left beside it.

#include <gtest/gtest.h>

#include "FailingSaves.h"
#include "report/qlrClass.h"
#include "report/qlrClassOptions.h"
#include "report/qlrPreviewPages.h"
#include "report/qlrUnicodeUtils.h"
#include "report/qlrVariables.h"
#include "report/qlrXML.h"

using namespace qlr;

namespace {

// A template of a page with a few memos, big enough to be cut.
TqlrReportPage* BuildReport(TqlrReport& report)
{
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    for (int i = 0; i < 5; ++i) {
        auto* memo = new TqlrMemoView(page);
        memo->SetName("Memo" + std::to_string(i + 1));
        memo->SetText("memo text " + std::to_string(i));
    }
    return page;
}

} // namespace

TEST(ReportSaves, AFailedSaveKeepsTheEarlierFile)
{
    tectest::ExpectSavesNeverDestroy({
        {"TqlrReport::SaveToFile",
         [](const std::string& f) {
             TqlrReport report(nullptr);
             BuildReport(report);
             report.SaveToFile(f);
         }},
        {"TqlrPreviewPages::SaveToFile",
         [](const std::string& f) {
             TqlrReport report(nullptr);
             TqlrReportPage* page = BuildReport(report);
             auto* pages = dynamic_cast<TqlrPreviewPages*>(report.PreviewPages());
             pages->Initialize();
             pages->AddSourcePage(page);
             pages->AddPage(page);
             for (TqlrComponent* c : page->Objects()) pages->AddObject(c);
             pages->Finish();
             pages->SaveToFile(f);
         }},
        {"TqlrVariables::SaveToFile",
         [](const std::string& f) {
             TqlrVariables variables;
             for (int i = 0; i < 5; ++i) variables.Add()->SetName("Variable" + std::to_string(i));
             variables.SaveToFile(f);
         }},
        {"TqlrStyles::SaveToFile",
         [](const std::string& f) {
             TqlrStyles styles;
             styles.SetName("Styles");
             for (int i = 0; i < 3; ++i) styles.Add()->SetName("Style" + std::to_string(i));
             styles.SaveToFile(f);
         }},
        {"TqlrStyleSheet::SaveToFile",
         [](const std::string& f) {
             TqlrStyleSheet sheet;
             for (int i = 0; i < 3; ++i) sheet.Add()->SetName("Sheet" + std::to_string(i));
             sheet.SaveToFile(f);
         }},
        {"TqlrWideStrings::SaveToFile",
         [](const std::string& f) {
             TqlrWideStrings lines;
             for (int i = 0; i < 20; ++i) lines.Add(u"a line of text");
             lines.SaveToFile(f);
         }},
        {"TqlrXMLDocument::SaveToFile",
         [](const std::string& f) {
             TqlrXMLDocument doc;
             doc.Root()->SetName("root");
             for (int i = 0; i < 20; ++i) doc.Root()->Add()->SetName("item" + std::to_string(i));
             doc.SaveToFile(f);
         }},
    });
}
