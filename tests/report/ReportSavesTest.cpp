// Every file the report library saves, cut off part-way by a failing
// write: the file saved before keeps its bytes and nothing is left beside it.

#include <filesystem>
#include <memory>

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
    // The page and each memo are created with their parent passed to the constructor, and nothing
    // here deletes them; later code reaches them only through that parent, by FindObject, Objects
    // or AllObjects.
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    for (int i = 0; i < 5; ++i) {
        auto* memo = new TqlrMemoView(page);
        // With i from 0 to 4, the names run Memo1 to Memo5, while the texts run "memo text 0" to
        // "memo text 4".
        memo->SetName("Memo" + std::to_string(i + 1));
        memo->SetText("memo text " + std::to_string(i));
    }
    return page;
}

} // namespace

TEST(ReportSaves, AFailedSaveKeepsTheEarlierFile)
{
    // Each entry pairs a label with a lambda that builds its own fresh object and saves it to the
    // path it is given, so no case shares state with another.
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
             // The prepared pages are filled in this order: Initialize, the source page, a new
             // page, the template's objects into that page, then Finish before the save.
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
             // Five variables, named Variable0 to Variable4.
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
             // Twenty identical lines, enough bytes for a write to be cut off part-way.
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

namespace report_saves {

// Builds one string that captures the whole tree: each object's name, "^" when IsAncestor holds,
// "=" and the text for memos, and ";" after each. A memo Memo1 holding "hi" that is not inherited
// gives "Memo1=hi;".
std::string ObjectsState(TqlrComponent& root)
{
    std::string s;
    for (TqlrComponent* c : root.AllObjects()) {
        s += c->Name() + (c->IsAncestor() ? "^" : "");
        if (auto* m = dynamic_cast<TqlrMemoView*>(c)) s += "=" + m->Text();
        s += ";";
    }
    return s;
}

// Six prepared pages of long memos, every page swapped out to the cache file.
tectest::TSourceUnderSave SwappedPages()
{
    // The report is held by a shared pointer that is returned as the third part, so it outlives
    // this function while the two lambdas keep only the raw pages pointer.
    auto report = std::make_shared<TqlrReport>(nullptr);
    report->EngineOptions()->UseFileCache = true;
    report->EngineOptions()->MaxMemSize = 0;
    TqlrReportPage* page = BuildReport(*report);
    auto* pages = dynamic_cast<TqlrPreviewPages*>(report->PreviewPages());
    pages->Initialize();
    pages->AddSourcePage(page);
    for (int i = 0; i < 6; ++i) {
        pages->AddPage(page);
        for (TqlrComponent* c : page->Objects()) {
            // The template memo's text is set before AddObject, so each page gets its own text:
            // page 2 gets "page 2" followed by 3000 'x', 3006 characters in all.
            dynamic_cast<TqlrMemoView*>(c)->SetText("page " + std::to_string(i) + std::string(3000, 'x'));
            pages->AddObject(c);
        }
    }
    pages->Finish();
    return {[pages](const std::string& f) { pages->SaveToFile(f); },
            [pages] {
                std::string s;
                for (int i = 0; i < pages->GetCount(); ++i) {
                    TqlrReportPage* p = pages->GetPage(i);
                    // A page that GetPage returns as null is written as "(none)", so a lost page
                    // still changes the string instead of being skipped.
                    s += "|" + (p ? ObjectsState(*p) : std::string("(none)"));
                }
                return s;
            },
            report};
}

// A report inheriting from a parent in a sibling folder: its save writes the
// parent's name relative to the file for the time of the save.
tectest::TSourceUnderSave ReportWithParent()
{
    const auto dir = tectest::ScratchDir("source-kept-parent");
    // The parent sits in a "base" subfolder beside the file being saved, so its name relative to
    // that file differs from the absolute path.
    std::filesystem::create_directories(dir / "base");
    {
        // The parent report lives only inside this block; once it is saved, only its file is left
        // for SetParentReport.
        TqlrReport parent(nullptr);
        BuildReport(parent);
        parent.SaveToFile((dir / "base" / "parent.xml").string());
    }
    auto report = std::make_shared<TqlrReport>(nullptr);
    report->EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    report->SetParentReport((dir / "base" / "parent.xml").string());
    // "Page1" is the page inherited from the parent's BuildReport; the new memo is the heir's only
    // object of its own.
    auto* memo = new TqlrMemoView(report->FindObject("Page1"));
    memo->SetName("Own1");
    memo->SetText("the heir's own");
    TqlrReport* r = report.get();
    return {[r](const std::string& f) { r->SaveToFile(f); },
            [r] { return r->ParentReport() + "|" + ObjectsState(*r); }, report};
}

} // namespace report_saves

TEST(ReportSaves, AFailedSaveLeavesItsSourceAsItWas)
{
    tectest::ExpectFailedSavesKeepTheSource({
        {"TqlrPreviewPages::SaveToFile, pages in the cache file", report_saves::SwappedPages, ".qlp"},
        {"TqlrReport::SaveToFile with a parent report", report_saves::ReportWithParent, ".xml"},
    });
}
