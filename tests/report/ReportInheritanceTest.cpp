// Template inheritance: what an heir saves of its parent, how the parent is
// found again after saves, moves, links and changes of the working folder,
// and what a report whose parent is missing, unreadable or refused offers.
#include <gtest/gtest.h>

#include <filesystem>

#include <fstream>
#include <iterator>

#include <algorithm>
#include <cstring>
#include <cmath>
#include <cstdlib>
#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "platform/gui/PngImage.h"
#include "platform/gui/Graphics.h"
#include "platform/rtl/CodePages.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Resources.h"
#include "platform/sys/RegistryIni.h"
#include "platform/gui/GraphicsIdents.h"
#include "platform/rtl/DateTime.h"
#include "report/qlrCustomDesigner.h"
#include "report/qlrOutputServices.h"
#include "report/qlrPropEditors.h"
#include "report/qlrVariables.h"
#include "report/qlrPreviewPages.h"
#include "report/qlrClass.h"
#include "report/qlrClassDataSets.h"
#include "report/qlrUtils.h"
#include "report/qlrXMLSerializer.h"

#include "TemplateFixture.h"

using namespace qlr;
using namespace templatefixture;
using gui::clWhite;

namespace {

// A base template: Page1 with a title band holding Memo1 "base".
void WriteBase(const std::string& file)
{
    TqlrReport base(nullptr);
    auto* page = new TqlrReportPage(&base);
    page->SetName("Page1");
    auto* title = new TqlrReportTitle(page);
    title->SetName("ReportTitle1");
    AddMemo(title, "Memo1", "base");
    base.ScriptText()->Clear();
    base.ScriptText()->Add("// base script");
    base.SaveToFile(file);
}



struct ScriptedServices : IqlrOutputServices {
    int answer = 1, asked = 0;
    bool InputPassword(std::string&) override { return false; }
    bool LookupPaperSize(int code, long double& w, long double& h) override
    {
        if (code != 9) return false;
        w = 210, h = 297;
        return true;
    }
    TqlrPrinterDefaults CurrentPrinterDefaults() override { return {}; }
    int AskInheritDuplicates() override
    {
        ++asked;
        return answer;
    }
};

} // namespace

TEST(ReportInheritance, DuplicatesDeletedOrRenamedAndOnlyDifferencesSaved)
{
    TempFolder dir;
    WriteBase(dir.Path + "base.xml");

    {   // Delete duplicates: the template's Memo1 wins.
        TqlrReport r(nullptr);
        BuildOwn(r);
        ASSERT_TRUE(r.InheritFromTemplate(dir.Path + "base.xml", TqlrInheriteMode::imDelete));
        EXPECT_EQ(r.ParentReport(), dir.Path + "base.xml");   // no file of its own: kept as given
        EXPECT_EQ(TextOf(r, "Memo1"), "base");
        EXPECT_EQ(TextOf(r, "Memo9"), "mine");
        EXPECT_TRUE(r.FindObject("Memo1")->IsAncestor());
        EXPECT_FALSE(r.FindObject("Memo9")->IsAncestor());
        EXPECT_NE(r.FindObject("MasterData1"), nullptr);
        EXPECT_NE(r.ScriptText()->IndexOf("**********Script from parent report**********"), -1);
        EXPECT_NE(r.ScriptText()->IndexOf("// base script"), -1);
        EXPECT_EQ(r.ScriptText()->Strings(r.ScriptText()->Count() - 1), "}");

        // Saved as differences: inherited elements, the base memo's text
        // not repeated; read back over the ancestor.
        r.SaveToFile(dir.Path + "child.xml");
        const std::string xml = rtl::ReadFileBytes(dir.Path + "child.xml");
        EXPECT_NE(xml.find("<inherited Name=\"Memo1\""), std::string::npos) << xml;
        EXPECT_EQ(xml.find("Text=\"base\""), std::string::npos) << xml;
        // The parent is named relative to the file's folder, so the pair
        // moves together; the report in memory keeps the name it was given.
        EXPECT_NE(xml.find("ParentReport=\"base.xml\""), std::string::npos) << xml;
        EXPECT_EQ(r.ParentReport(), dir.Path + "base.xml");
        TqlrReport back(nullptr);
        back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(back.LoadFromFile(dir.Path + "child.xml"));
        EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
        EXPECT_EQ(TextOf(back, "Memo1"), "base");
        EXPECT_EQ(TextOf(back, "Memo9"), "mine");
        EXPECT_NE(back.ParentReportObject(), nullptr);
        EXPECT_TRUE(back.FindObject("ReportTitle1")->IsAncestor());
        // A change of the inherited memo is what the child keeps.
        dynamic_cast<TqlrMemoView*>(back.FindObject("Memo1"))->SetText("changed");
        back.SaveToFile(dir.Path + "child.xml");
        TqlrReport again(nullptr);
        again.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        again.LoadFromFile(dir.Path + "child.xml");
        EXPECT_EQ(TextOf(again, "Memo1"), "changed");
        // Forgetting the parent clears the marks.
        again.SetParentReport("");
        EXPECT_FALSE(again.FindObject("Memo1")->IsAncestor());
        EXPECT_EQ(again.ParentReportObject(), nullptr);
    }
    {   // Rename duplicates: both memos stay.
        TqlrReport r(nullptr);
        BuildOwn(r);
        ASSERT_TRUE(r.InheritFromTemplate(dir.Path + "base.xml", TqlrInheriteMode::imRename));
        EXPECT_EQ(TextOf(r, "Memo1"), "base");
        int own = 0;
        for (TqlrComponent* c : r.AllObjects())
            if (auto* m = dynamic_cast<TqlrMemoView*>(c); m && m->Text() == "own") {
                ++own;
                EXPECT_NE(m->Name(), "Memo1");
            }
        EXPECT_EQ(own, 1);
    }
}

// A report and its parent moved together to another folder: the parent is
// found beside the report, also one that lay in a sibling folder.
TEST(ReportInheritance, ParentFollowsTheMovedFolder)
{
    TempFolder dir;
    rtl::ForceDirectories(dir.Path + "reports/base");
    WriteBase(dir.Path + "reports/base.xml");
    WriteBase(dir.Path + "reports/base/sibling.xml");
    rtl::ForceDirectories(dir.Path + "reports/own");
    for (const std::string parent : {"base.xml", "base/sibling.xml", "../base.xml"}) {
        SCOPED_TRACE(parent);
        const std::string folder = parent == "../base.xml" ? "reports/own/" : "reports/";
        TqlrReport r(nullptr);
        BuildOwn(r);
        ASSERT_TRUE(r.InheritFromTemplate(dir.Path + "reports/" + parent.substr(parent.rfind("../") == 0 ? 3 : 0),
                                          TqlrInheriteMode::imDelete));
        r.SaveToFile(dir.Path + folder + "child.xml");

        std::filesystem::remove_all(dir.Path + "moved");
        std::filesystem::copy(dir.Path + "reports", dir.Path + "moved", std::filesystem::copy_options::recursive);
        std::filesystem::remove_all(dir.Path + "reports-gone");
        std::filesystem::rename(dir.Path + "reports", dir.Path + "reports-gone");
        TqlrReport moved(nullptr);
        moved.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(moved.LoadFromFile(dir.Path + "moved/" + folder.substr(8) + "child.xml"));
        std::filesystem::rename(dir.Path + "reports-gone", dir.Path + "reports");
        EXPECT_EQ(moved.Errors()->Count(), 0) << moved.Errors()->Text();
        EXPECT_NE(moved.ParentReportObject(), nullptr);
        EXPECT_EQ(TextOf(moved, "Memo1"), "base");
        EXPECT_EQ(TextOf(moved, "Memo9"), "mine");
    }
}

// A report without a file of its own finds a relative parent in the working
// folder; saved into another folder, it names that parent so that the file
// opens again from anywhere.
TEST(ReportInheritance, AParentFoundInTheWorkingFolderIsSavedAsTheReaderFindsIt)
{
    TempFolder dir;
    rtl::ForceDirectories(dir.Path + "work");
    rtl::ForceDirectories(dir.Path + "out");
    WriteBase(dir.Path + "work/base.xml");
    const std::filesystem::path was = std::filesystem::current_path();
    auto back = rtl::OnScopeExit([&] { std::filesystem::current_path(was); });
    std::filesystem::current_path(dir.Path + "work");
    {
        TqlrReport r(nullptr);
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        r.SetParentReport("base.xml");
        ASSERT_NE(r.FindObject("Memo1"), nullptr) << r.Errors()->Text();
        r.SaveToFile(dir.Path + "out/child.xml");
    }
    std::filesystem::current_path(was);
    const std::string xml = rtl::ReadFileBytes(dir.Path + "out/child.xml");
    EXPECT_NE(xml.find("ParentReport=\"../work/base.xml\""), std::string::npos) << xml;
    TqlrReport reopened(nullptr);
    reopened.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    ASSERT_TRUE(reopened.LoadFromFile(dir.Path + "out/child.xml"));
    EXPECT_EQ(reopened.Errors()->Count(), 0) << reopened.Errors()->Text();
    EXPECT_EQ(TextOf(reopened, "Memo1"), "base");
}

// A parent's name relative to the heir's folder is written so that the
// reader looks for it beside the heir, whatever it holds: names the reader
// would take as absolute (a colon second, two backslashes first) or look
// for in the working folder (one character) included.
TEST(ReportInheritance, ParentNamesRelativeToTheHeirReadBackFromAnotherWorkingFolder)
{
    const char* names[] = {"p", "c:", "a:b/base.xml", "\\\\srv/base.xml", "..p.xml", ".p", "../up/p",
                           "../x:y/base.xml", "sub dir/ba se.xml", "q\"u&o=te/base.xml",
                           "\xD0\x96\xE4\xB8\xAD/\xF0\x9F\x98\x80.xml"};
    const std::filesystem::path was = std::filesystem::current_path();
    auto back = rtl::OnScopeExit([&] { std::filesystem::current_path(was); });
    for (const char* name : names)
        for (bool inherited : {false, true}) {
            SCOPED_TRACE(std::string(name) + (inherited ? " by InheritFromTemplate" : " by SetParentReport"));
            TempFolder dir;
            const std::string heir = dir.Path + "heirs/heir.xml";
            const std::string parent = dir.Path + "heirs/" + name;
            rtl::ForceDirectories(dir.Path + "heirs");
            rtl::ForceDirectories(dir.Path + "elsewhere");
            std::filesystem::create_directories(std::filesystem::path(parent).parent_path());
            WriteBase(parent);
            std::filesystem::current_path(dir.Path + "elsewhere");
            {
                TqlrReport r(nullptr);
                r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
                if (inherited) {
                    BuildOwn(r);
                    r.SaveToFile(heir);
                    ASSERT_TRUE(r.InheritFromTemplate(parent, TqlrInheriteMode::imDelete)) << r.Errors()->Text();
                } else {
                    r.SetParentReport(parent);
                    AddMemo(r.FindObject("ReportTitle1"), "Memo9", "mine");
                }
                ASSERT_EQ(TextOf(r, "Memo1"), "base") << r.Errors()->Text();
                r.SaveToFile(heir);
            }
            TqlrReport reopened(nullptr);
            reopened.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            EXPECT_TRUE(reopened.LoadFromFile(heir));
            EXPECT_EQ(reopened.Errors()->Count(), 0) << reopened.Errors()->Text() << rtl::ReadFileBytes(heir).substr(0, 300);
            EXPECT_EQ(TextOf(reopened, "Memo1"), "base");
            EXPECT_EQ(TextOf(reopened, "Memo9"), "mine");
            std::filesystem::current_path(was);
        }
}

// Every way of naming a parent, saved every way, with the working folder
// changed between naming the parent and saving: the folder holding the
// reports and the parent moved as a whole, the saved report opens from
// another working folder with its parent's objects inherited.
TEST(ReportInheritance, ParentPathsReopenAfterEverySaveAndMove)
{
    enum class TNamed { Absolute, FromWorkingFolder, ReadFromAFile, Inherited };
    enum class TSaved { Absolute, AbsoluteSameFolder, BareName, RelativeName };
    const struct {
        TNamed Named;
        const char* Name;
    } namings[] = {{TNamed::Absolute, "absolute"}, {TNamed::FromWorkingFolder, "relative to the working folder"},
                   {TNamed::ReadFromAFile, "read from a report's file"}, {TNamed::Inherited, "InheritFromTemplate"}};
    const struct {
        TSaved Saved;
        const char* Name;
    } saves[] = {{TSaved::Absolute, "absolute, working folder elsewhere"},
                 {TSaved::AbsoluteSameFolder, "absolute, same working folder"},
                 {TSaved::BareName, "bare name in the working folder"},
                 {TSaved::RelativeName, "name relative to the working folder"}};
    const std::filesystem::path was = std::filesystem::current_path();
    auto back = rtl::OnScopeExit([&] { std::filesystem::current_path(was); });
    for (const auto& naming : namings)
        for (const auto& save : saves) {
            SCOPED_TRACE(std::string(naming.Name) + " / " + save.Name);
            TempFolder dir;
            const std::string tree = dir.Path + "tree/";
            // The working folder and the earlier report's folder lie deeper than
            // the one saved into: a name kept relative to either names no file
            // from there.
            for (const char* sub : {"base", "work/deep", "old/deep", "reports"}) rtl::ForceDirectories(tree + sub);
            rtl::ForceDirectories(dir.Path + "elsewhere");
            WriteBase(tree + "base/base.xml");
            if (naming.Named == TNamed::ReadFromAFile) {
                TqlrReport old(nullptr);
                old.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
                old.SetParentReport(tree + "base/base.xml");
                AddMemo(old.FindObject("ReportTitle1"), "Memo9", "mine");
                old.SaveToFile(tree + "old/deep/child.xml");
            }
            std::filesystem::current_path(tree + "work/deep");
            {
                TqlrReport r(nullptr);
                r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
                if (naming.Named == TNamed::Inherited) BuildOwn(r);
                switch (naming.Named) {
                case TNamed::Absolute: r.SetParentReport(tree + "base/base.xml"); break;
                case TNamed::FromWorkingFolder: r.SetParentReport("../../base/base.xml"); break;
                case TNamed::ReadFromAFile:
                    std::filesystem::current_path(dir.Path + "elsewhere");
                    ASSERT_TRUE(r.LoadFromFile("../tree/old/deep/child.xml"));
                    break;
                case TNamed::Inherited:
                    ASSERT_TRUE(r.InheritFromTemplate("../../base/base.xml", TqlrInheriteMode::imDelete));
                    break;
                }
                ASSERT_EQ(TextOf(r, "Memo1"), "base") << r.Errors()->Text();
                // An object of the report's own beside the inherited ones.
                if (!r.FindObject("Memo9")) AddMemo(r.FindObject("ReportTitle1"), "Memo9", "mine");
                switch (save.Saved) {
                case TSaved::Absolute:
                    std::filesystem::current_path(dir.Path + "elsewhere");
                    r.SaveToFile(tree + "reports/child.xml");
                    break;
                case TSaved::AbsoluteSameFolder: r.SaveToFile(tree + "reports/child.xml"); break;
                case TSaved::BareName:
                    std::filesystem::current_path(tree + "reports");
                    r.SaveToFile("child.xml");
                    break;
                case TSaved::RelativeName:
                    std::filesystem::current_path(tree);
                    r.SaveToFile("reports/child.xml");
                    break;
                }
            }
            std::filesystem::current_path(dir.Path + "elsewhere");
            std::filesystem::rename(dir.Path + "tree", dir.Path + "moved");
            TqlrReport reopened(nullptr);
            reopened.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            EXPECT_TRUE(reopened.LoadFromFile(dir.Path + "moved/reports/child.xml"));
            EXPECT_EQ(reopened.Errors()->Count(), 0) << reopened.Errors()->Text();
            EXPECT_EQ(TextOf(reopened, "Memo1"), "base");
            EXPECT_EQ(TextOf(reopened, "Memo9"), "mine");
            const TqlrComponent* inherited = reopened.FindObject("Memo1");
            EXPECT_TRUE(inherited && inherited->IsAncestor());
            EXPECT_NE(reopened.ParentReportObject(), nullptr);
            std::filesystem::current_path(was);
        }
}

// "Save as" into another folder writes the parent relative to the new file;
// a parent that cannot be found is named in the errors.
TEST(ReportInheritance, SaveAsElsewhereKeepsTheParentAndAMissingOneIsAnError)
{
    TempFolder dir;
    rtl::ForceDirectories(dir.Path + "a");
    rtl::ForceDirectories(dir.Path + "b/deeper");
    WriteBase(dir.Path + "a/base.xml");
    {
        TqlrReport r(nullptr);
        BuildOwn(r);
        ASSERT_TRUE(r.InheritFromTemplate(dir.Path + "a/base.xml", TqlrInheriteMode::imDelete));
        r.SaveToFile(dir.Path + "a/child.xml");
    }
    for (const std::string target : {"b/child.xml", "b/deeper/child.xml", "a/again.xml"}) {
        SCOPED_TRACE(target);
        TqlrReport loaded(nullptr);
        loaded.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(loaded.LoadFromFile(dir.Path + "a/child.xml"));
        loaded.SaveToFile(dir.Path + target);
        TqlrReport again(nullptr);
        again.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(again.LoadFromFile(dir.Path + target));
        EXPECT_EQ(again.Errors()->Count(), 0) << again.Errors()->Text();
        EXPECT_EQ(TextOf(again, "Memo1"), "base");
        EXPECT_EQ(TextOf(again, "Memo9"), "mine");
    }

    std::filesystem::remove(dir.Path + "a/base.xml");
    TqlrReport orphan(nullptr);
    orphan.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    orphan.LoadFromFile(dir.Path + "b/child.xml");
    EXPECT_GE(orphan.Errors()->IndexOf("Parent report not found: ../a/base.xml"), 0) << orphan.Errors()->Text();
}

namespace {

// The parent's page "Page1" and its memo "Memo1", which a test then sets.
TqlrMemoView* ParentMemo(TqlrReport& parent)
{
    auto* page = new TqlrReportPage(&parent);
    page->SetName("Page1");
    return AddMemo(page, "Memo1", "parent text");
}

} // namespace

// Values the heir empties (texts, a data field, a hint, a tag, its script)
// are written empty and read back empty, not as the parent's.
TEST(ReportInheritance, ValuesEmptiedInTheHeirReadBackEmpty)
{
    TempFolder dir;
    {
        TqlrReport parent(nullptr);
        TqlrMemoView* memo = ParentMemo(parent);
        memo->SetTagStr("parent tag");
        memo->SetHint("parent hint");
        memo->SetDataField("ParentField");
        parent.ScriptText()->SetText("begin\n  ShowMessage(1);\nend.");
        parent.SaveToFile(dir.Path + "parent.xml");
    }
    {
        TqlrReport child(nullptr);
        child.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        child.SetParentReport(dir.Path + "parent.xml");
        auto* memo = dynamic_cast<TqlrMemoView*>(child.FindObject("Memo1"));
        ASSERT_NE(memo, nullptr);
        memo->SetText("");
        memo->SetTagStr("");
        memo->SetHint("");
        memo->SetDataField("");
        child.ScriptText()->Clear();
        child.SaveToFile(dir.Path + "child.xml");
    }
    TqlrReport back(nullptr);
    back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    ASSERT_TRUE(back.LoadFromFile(dir.Path + "child.xml"));
    EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
    auto* memo = dynamic_cast<TqlrMemoView*>(back.FindObject("Memo1"));
    ASSERT_NE(memo, nullptr);
    EXPECT_EQ(memo->Text(), "");
    EXPECT_EQ(memo->TagStr(), "");
    EXPECT_EQ(memo->Hint(), "");
    EXPECT_EQ(memo->DataField(), "");
    EXPECT_EQ(back.ScriptText()->Text(), "");
    // A value the heir leaves as the parent's is still not repeated.
    back.SaveToFile(dir.Path + "again.xml");
    const std::string xml = rtl::ReadFileBytes(dir.Path + "again.xml");
    EXPECT_EQ(xml.find("parent hint"), std::string::npos) << xml;
}

// An heir's number that differs from the parent's by any amount (one step
// of the double, -0 for 0, a NaN, an infinity) is saved and read back.
TEST(ReportInheritance, SmallChangesOfANumberInTheHeirReadBack)
{
    TempFolder dir;
    {
        TqlrReport parent(nullptr);
        ParentMemo(parent)->SetLeft(0);
        parent.SaveToFile(dir.Path + "parent.xml");
    }
    const long double values[] = {std::nextafter(0.0, 1.0), -0.0L, 1e-7L, std::numeric_limits<long double>::quiet_NaN(),
                                  -std::numeric_limits<long double>::infinity()};
    for (const long double v : values) {
        SCOPED_TRACE(std::to_string(static_cast<double>(v)));
        {
            TqlrReport child(nullptr);
            child.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            child.SetParentReport(dir.Path + "parent.xml");
            dynamic_cast<TqlrMemoView*>(child.FindObject("Memo1"))->SetLeft(v);
            child.SaveToFile(dir.Path + "child.xml");
        }
        TqlrReport back(nullptr);
        back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(back.LoadFromFile(dir.Path + "child.xml"));
        EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
        const double left = static_cast<double>(dynamic_cast<TqlrMemoView*>(back.FindObject("Memo1"))->Left());
        if (std::isnan(static_cast<double>(v))) {
            EXPECT_TRUE(std::isnan(left));
        } else {
            EXPECT_EQ(left, static_cast<double>(v));
            EXPECT_EQ(std::signbit(left), std::signbit(v));
        }
    }
}

namespace {

// A report that asks nothing (a missing parent, duplicates) while a test runs.
TqlrReport& Silenced(TqlrReport& report)
{
    report.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    return report;
}

} // namespace

// Lists and pictures the heir empties (variables, styles and their name, a picture, the
// page's background) are written empty over the parent's and read back empty.
TEST(ReportInheritance, ListsAndPicturesEmptiedInTheHeirReadBackEmpty)
{
    TempFolder dir;
    {
        TqlrReport parent(nullptr);
        auto* page = new TqlrReportPage(&parent);
        page->SetName("Page1");
        gui::TBitmap dot(4, 4);
        page->BackPicture()->Picture()->Assign(&dot);
        auto* view = new TqlrPictureView(page);
        view->SetName("Picture1");
        view->Picture()->Assign(&dot);
        parent.Variables()->SetVariable("A", rtl::Variant(std::string("'pa'")));
        parent.Variables()->SetVariable("B", rtl::Variant(std::string("'pb'")));
        parent.Styles()->Add()->SetName("ParentStyle");
        parent.Styles()->SetName("ParentLook");
        parent.SaveToFile(dir.Path + "parent.xml");
    }
    {
        TqlrReport child(nullptr);
        Silenced(child).SetParentReport(dir.Path + "parent.xml");
        ASSERT_EQ(child.Variables()->Count(), 2);
        ASSERT_TRUE(dynamic_cast<TqlrPictureView*>(child.FindObject("Picture1"))->HasPicture());
        child.Variables()->Clear();
        ASSERT_EQ(child.Styles()->Name(), "ParentLook");
        child.Styles()->Clear();
        child.Styles()->SetName("");
        dynamic_cast<TqlrPictureView*>(child.FindObject("Picture1"))->Picture()->SetGraphic(nullptr);
        dynamic_cast<TqlrReportPage*>(child.FindObject("Page1"))->BackPicture()->Picture()->SetGraphic(nullptr);
        child.SaveToFile(dir.Path + "child.xml");
    }
    TqlrReport back(nullptr);
    ASSERT_TRUE(Silenced(back).LoadFromFile(dir.Path + "child.xml"));
    EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
    EXPECT_EQ(back.Variables()->Count(), 0);
    EXPECT_EQ(back.Styles()->Count(), 0);
    EXPECT_EQ(back.Styles()->Name(), "");
    EXPECT_FALSE(dynamic_cast<TqlrPictureView*>(back.FindObject("Picture1"))->HasPicture());
    EXPECT_FALSE(dynamic_cast<TqlrReportPage*>(back.FindObject("Page1"))->BackPicture()->HasPicture());
    // Lists the heir leaves as the parent's are still not repeated.
    TqlrReport same(nullptr);
    Silenced(same).SetParentReport(dir.Path + "parent.xml");
    same.SaveToFile(dir.Path + "same.xml");
    const std::string xml = rtl::ReadFileBytes(dir.Path + "same.xml");
    EXPECT_EQ(xml.find("PropData"), std::string::npos) << xml;
}

namespace {

// The heir's form data read into a new report and into the heir itself;
// check sees each report read.
void ReadHeirsFormData(TqlrReport& heir, const std::function<void(TqlrReport&)>& check)
{
    rtl::TMemoryStream ms;
    rtl::WriteComponentToStream(ms, &heir);
    TqlrReport fresh(nullptr);
    for (TqlrReport* into : {&fresh, &heir}) {
        SCOPED_TRACE(into == &fresh ? "form data, new report" : "form data, the heir itself");
        ms.SetPosition(0);
        rtl::ReadComponentFromStream(ms, &Silenced(*into));
        check(*into);
    }
}

} // namespace

namespace {

// A memo value the parent changes and the heir puts back to a new memo's:
// the font by taking its page's again, which holds a new object's.
struct PutBackCase {
    const char* Name;
    std::function<void(TqlrMemoView*)> Change;
    std::function<void(TqlrMemoView* memo, const TqlrMemoView* fresh)> PutBack;
    std::function<std::string(const TqlrMemoView*)> Value;
};

void TakePagesFont(TqlrMemoView* m, const TqlrMemoView*)
{
    m->SetParentFont(true);
}

// A font value and whether the memo takes its parent's font.
std::function<std::string(const TqlrMemoView*)> FontValue(std::function<std::string(const gui::TFont*)> value)
{
    return [value](const TqlrMemoView* m) { return value(m->Font()) + " parent font " + std::to_string(m->ParentFont()); };
}

std::string FrameValue(const TqlrMemoView* m)
{
    const TqlrFrame* f = m->Frame();
    return std::to_string(f->Typ().ToMask()) + " " + std::to_string(static_cast<double>(f->Width()));
}

const std::vector<PutBackCase>& PutBackCases()
{
    static const std::vector<PutBackCase> cases = {
        {"font name", [](TqlrMemoView* m) { m->Font()->SetName("Courier New"); }, TakePagesFont,
         FontValue([](const gui::TFont* f) { return f->Name(); })},
        {"font size", [](TqlrMemoView* m) { m->Font()->SetSize(m->Font()->Size() + 5); }, TakePagesFont,
         FontValue([](const gui::TFont* f) { return std::to_string(f->Size()); })},
        {"font style",
         [](TqlrMemoView* m) {
             gui::TFontStyles bold;
             bold.Include(gui::TFontStyle::fsBold);
             m->Font()->SetStyle(bold);
         },
         TakePagesFont, FontValue([](const gui::TFont* f) { return std::to_string(f->Style().ToMask()); })},
        {"font colour", [](TqlrMemoView* m) { m->Font()->SetColor(gui::clRed); }, TakePagesFont,
         FontValue([](const gui::TFont* f) { return std::to_string(f->Color()); })},
        {"frame",
         [](TqlrMemoView* m) {
             m->Frame()->SetTyp(TqlrFrameTypes::FromMask(15));
             m->Frame()->SetWidth(3);
         },
         [](TqlrMemoView* m, const TqlrMemoView* f) { m->Frame()->Assign(f->Frame()); }, FrameValue},
        {"colour", [](TqlrMemoView* m) { m->SetColor(gui::clYellow); },
         [](TqlrMemoView* m, const TqlrMemoView* f) { m->SetColor(f->Color()); },
         [](const TqlrMemoView* m) { return std::to_string(m->Color()); }},
    };
    return cases;
}

} // namespace

// A value the parent changed and the heir put back to a new object's reads
// back as the heir's, not the parent's, through the heir's template file
// and its form data; a memo the heir added with the parent's values keeps
// them too.
TEST(ReportInheritance, ValuesTheHeirPutsBackToANewObjectsReadBack)
{
    TempFolder dir;
    const std::string parentFile = dir.Path + "parent.xml", heirFile = dir.Path + "heir.xml";
    const TqlrMemoView fresh(nullptr);
    for (const PutBackCase& k : PutBackCases()) {
        SCOPED_TRACE(k.Name);
        {
            TqlrReport parent(nullptr);
            k.Change(ParentMemo(parent));
            parent.SaveToFile(parentFile);
        }
        TqlrReport heir(nullptr);
        Silenced(heir).SetParentReport(parentFile);
        auto* memo = dynamic_cast<TqlrMemoView*>(heir.FindObject("Memo1"));
        ASSERT_NE(memo, nullptr);
        ASSERT_NE(k.Value(memo), k.Value(&fresh)) << "the parent's value is a new memo's";
        k.PutBack(memo, &fresh);
        TqlrMemoView* added = AddMemo(heir.FindObject("Page1"), "Memo2", "parent text");
        k.Change(added);
        const std::string held = k.Value(memo), addedHeld = k.Value(added);
        ASSERT_EQ(held, k.Value(&fresh));
        auto check = [&](TqlrReport& read) {
            EXPECT_EQ(read.Errors()->Text(), "");
            auto* m = dynamic_cast<TqlrMemoView*>(read.FindObject("Memo1"));
            auto* a = dynamic_cast<TqlrMemoView*>(read.FindObject("Memo2"));
            ASSERT_TRUE(m && a);
            EXPECT_EQ(k.Value(m), held);
            EXPECT_EQ(k.Value(a), addedHeld);
        };
        heir.SaveToFile(heirFile);
        {
            SCOPED_TRACE("heir file");
            TqlrReport read(nullptr);
            ASSERT_TRUE(Silenced(read).LoadFromFile(heirFile));
            check(read);
        }
        ReadHeirsFormData(heir, check);
    }
}

// An inherited object the heir moves to another inherited band reads back
// under that band (template file and form data); a damaged heir that names
// a band twice, once inside its own memo, or form data that puts a band
// inside itself, is refused, with no loop in the tree.
TEST(ReportInheritance, AnObjectTheHeirMovesReadsBackMoved)
{
    TempFolder dir;
    {
        TqlrReport parent(nullptr);
        auto* page = new TqlrReportPage(&parent);
        page->SetName("Page1");
        auto* band1 = new TqlrMasterData(page);
        band1->SetName("Band1");
        (new TqlrReportTitle(page))->SetName("Band2");
        AddMemo(band1, "Memo1", "moved");
        parent.SaveToFile(dir.Path + "parent.xml");
    }
    {
        TqlrReport child(nullptr);
        Silenced(child).SetParentReport(dir.Path + "parent.xml");
        child.FindObject("Memo1")->SetParent(child.FindObject("Band2"));
        child.SaveToFile(dir.Path + "child.xml");
        ReadHeirsFormData(child, [](TqlrReport& read) {
            EXPECT_EQ(read.FindObject("Memo1")->Parent()->Name(), "Band2");
            EXPECT_EQ(read.FindObject("Band1")->Objects().size(), 0u);
        });
    }
    TqlrReport back(nullptr);
    ASSERT_TRUE(Silenced(back).LoadFromFile(dir.Path + "child.xml"));
    EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
    EXPECT_EQ(back.FindObject("Memo1")->Parent()->Name(), "Band2");
    EXPECT_EQ(back.FindObject("Band1")->Objects().size(), 0u);

    std::string xml = rtl::ReadFileBytes(dir.Path + "child.xml");
    const std::size_t memo = xml.find("<inherited Name=\"Memo1\"/>");
    ASSERT_NE(memo, std::string::npos) << xml;
    xml.replace(memo, std::strlen("<inherited Name=\"Memo1\"/>"),
                "<inherited Name=\"Memo1\"><inherited Name=\"Band2\"/></inherited>");
    {
        std::ofstream(dir.Path + "cycle.xml", std::ios::binary) << xml;
    }
    // Band2 stands twice in it, under Page1 and inside Memo1: refused whole.
    TqlrReport damaged(nullptr);
    Silenced(damaged).LoadFromFile(dir.Path + "cycle.xml");
    EXPECT_GE(damaged.Errors()->IndexOf(NameHeldTwiceMessage("Band2")), 0) << damaged.Errors()->Text();
    EXPECT_EQ(damaged.FindObject("Memo1"), nullptr);

    // Form data whose Band1 holds a band of the same name: the reader finds
    // Band1 itself.
    TqlrReport looped(nullptr);
    auto* page = new TqlrReportPage(&looped);
    page->SetName("Page1");
    auto* band = new TqlrMasterData(page);
    band->SetName("Band1");
    (new TqlrMasterData(band))->SetName("Band9");
    rtl::TMemoryStream written;
    rtl::WriteComponentToStream(written, &looped);
    std::string bytes(reinterpret_cast<const char*>(written.Memory()), static_cast<std::size_t>(written.Size()));
    for (std::size_t at = bytes.find("Band9"); at != std::string::npos; at = bytes.find("Band9", at)) bytes[at + 4] = '1';
    rtl::TMemoryStream hostile;
    hostile.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    hostile.SetPosition(0);
    TqlrReport into(nullptr);
    EXPECT_THROW(rtl::ReadComponentFromStream(hostile, &Silenced(into)), rtl::EReadError);
    // What the failed read made is dropped with it.
    EXPECT_EQ(into.FindObject("Band1"), nullptr);
    EXPECT_EQ(into.FindObject("Page1"), nullptr);
}

// A damaged heir that places an inherited object where no object of its
// kind stands (a page in a band, a band in a memo, a memo on the report, a
// band or memo on the data page, a data set in a band) is
// refused that place, with a message naming the object: it stays where the
// parent template has it (no second data page is made).
TEST(ReportInheritance, AnInheritedObjectIsNotMovedWhereItsKindCannotStand)
{
    TempFolder dir;
    {
        TqlrReport parent(nullptr);
        for (const char* name : {"1", "2"}) {
            auto* page = new TqlrReportPage(&parent);
            page->SetName(std::string("Page") + name);
            auto* band = new TqlrPageHeader(page);
            band->SetName(std::string("B") + name);
            band->SetBounds(0, 10, 500, 80);
            AddMemo(band, std::string("Memo") + name, name);
        }
        parent.CheckDataPage();
        (new TqlrUserDataSet(parent.FindObject("Data")))->SetName("DS1");
        parent.SaveToFile(dir.Path + "parent.xml");
    }
    const struct {
        const char* body;
        const char* moved;
        const char* stays;
    } cases[] = {
        {"<inherited Name=\"Data\"><inherited Name=\"B2\"/></inherited>", "B2", "Page2"},
        {"<inherited Name=\"Data\"><inherited Name=\"Memo2\"/></inherited>", "Memo2", "B2"},
        {"<inherited Name=\"Page1\"><inherited Name=\"B1\"><inherited Name=\"DS1\"/></inherited></inherited>", "DS1",
         "Data"},
        {"<inherited Name=\"Page1\"><inherited Name=\"B1\"><inherited Name=\"Page2\"/></inherited></inherited>",
         "Page2", ""},
        {"<inherited Name=\"Page1\"><inherited Name=\"B1\"><inherited Name=\"Data\"/></inherited></inherited>",
         "Data", ""},
        {"<inherited Name=\"Page1\"><inherited Name=\"B1\"><inherited Name=\"Memo1\"><inherited Name=\"B2\"/>"
         "</inherited></inherited></inherited>",
         "B2", "Page2"},
        {"<inherited Name=\"B1\"/>", "B1", "Page1"},
        {"<inherited Name=\"Memo2\"/>", "Memo2", "B2"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.body);
        rtl::WriteFileAtomic(dir.Path + "heir.xml", std::string("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
                                                                "<inherited ParentReport=\"parent.xml\">") +
                                                        c.body + "</inherited>");
        TqlrReport heir(nullptr);
        Silenced(heir).LoadFromFile(dir.Path + "heir.xml");
        EXPECT_TRUE(std::string(heir.Errors()->Text()).find(std::string(c.moved) + ": " + kMisplacedMessage) !=
                    std::string::npos)
            << heir.Errors()->Text();
        TqlrComponent* moved = heir.FindObject(c.moved);
        ASSERT_NE(moved, nullptr);
        EXPECT_EQ(moved->Parent() == &heir ? std::string() : moved->Parent()->Name(), c.stays);
        EXPECT_EQ(heir.FindObject("Data1"), nullptr);
    }
}

// An object a damaged file makes where no object of its kind stands (a
// page or the data page in a band, a band in a memo, a memo on the data
// page), in an heir's file or a plain template, is not made, with a message
// naming it; the rest is read, and saved reads back without a word.
TEST(ReportInheritance, AnObjectIsNotMadeWhereItsKindCannotStand)
{
    TempFolder dir;
    {
        TqlrReport parent(nullptr);
        auto* page = new TqlrReportPage(&parent);
        page->SetName("Page1");
        auto* band = new TqlrPageHeader(page);
        band->SetName("B1");
        band->SetBounds(0, 10, 500, 80);
        AddMemo(band, "Memo1", "parent");
        parent.SaveToFile(dir.Path + "parent.xml");
    }
    const char* const heirStart = "<inherited ParentReport=\"parent.xml\"><inherited Name=\"Page1\"><inherited Name=\"B1\">";
    const char* const plainStart = "<TqlrReport><TqlrReportPage Name=\"Page1\"><TqlrPageHeader Name=\"B1\" Height=\"40\">"
                                   "<TqlrMemoView Name=\"Memo1\" Text=\"a\" Width=\"50\" Height=\"20\"/>";
    const struct {
        bool heir;
        const char* inside;   // what stands in B1, or in Memo1 when it starts so
        const char* refused;
    } cases[] = {
        {true, "<TqlrReportPage Name=\"PX\"><TqlrPageHeader Name=\"BX\"/></TqlrReportPage>", "PX"},
        {true, "<TqlrDataPage Name=\"DX\"/>", "DX"},
        {true, "<inherited Name=\"Memo1\"><TqlrMasterData Name=\"BY\"/></inherited>", "BY"},
        {false, "<TqlrReportPage Name=\"PX\"/>", "PX"},
        {false, "<TqlrDataPage Name=\"DX\"/>", "DX"},
        {false, "<TqlrMemoView Name=\"MZ\" Width=\"50\" Height=\"20\"><TqlrMasterData Name=\"BY\"/></TqlrMemoView>", "BY"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.inside);
        const std::string end = c.heir ? "</inherited></inherited></inherited>" : "</TqlrPageHeader></TqlrReportPage></TqlrReport>";
        rtl::WriteFileAtomic(dir.Path + "t.xml", "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n" +
                                                     std::string(c.heir ? heirStart : plainStart) + c.inside + end);
        TqlrReport r(nullptr);
        Silenced(r).LoadFromFile(dir.Path + "t.xml");
        EXPECT_NE(std::string(r.Errors()->Text()).find(std::string(c.refused) + ": " + kMisplacedMessage), std::string::npos)
            << r.Errors()->Text();
        EXPECT_EQ(r.FindObject(c.refused), nullptr);
        EXPECT_EQ(r.FindObject("BX"), nullptr);
        EXPECT_EQ(r.FindObject("Memo1")->Parent(), r.FindObject("B1"));
        r.SaveToFile(dir.Path + "again.xml");
        TqlrReport back(nullptr);
        Silenced(back).LoadFromFile(dir.Path + "again.xml");
        EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
    }
    // A memo made on the data page.
    rtl::WriteFileAtomic(dir.Path + "t.xml", std::string("<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\n") +
                                                 "<TqlrReport><TqlrDataPage Name=\"Data\"><TqlrMemoView Name=\"MD\"/></TqlrDataPage>"
                                                 "</TqlrReport>");
    TqlrReport r(nullptr);
    Silenced(r).LoadFromFile(dir.Path + "t.xml");
    EXPECT_NE(std::string(r.Errors()->Text()).find(std::string("MD: ") + kMisplacedMessage), std::string::npos)
        << r.Errors()->Text();
    EXPECT_EQ(r.FindObject("MD"), nullptr);
}

// The heir's own order of pages and of objects within one parent (their
// painting order) reads back, with its own objects where it put them.
TEST(ReportInheritance, TheHeirsOrderOfObjectsReadsBack)
{
    TempFolder dir;
    {
        TqlrReport parent(nullptr);
        for (const char* name : {"Page1", "Page2"}) (new TqlrReportPage(&parent))->SetName(name);
        auto* band = new TqlrMasterData(parent.FindObject("Page1"));
        band->SetName("Band1");
        for (const char* name : {"Back", "Middle", "Front"}) AddMemo(band, name, name);
        parent.SaveToFile(dir.Path + "parent.xml");
    }
    auto names = [](TqlrComponent* parent) {  // the report's data page left out
        std::string s;
        for (TqlrComponent* c : parent->Objects())
            if (!dynamic_cast<TqlrDataPage*>(c)) s += c->Name() + " ";
        return s;
    };
    auto toEnd = [](TqlrComponent* c) {
        TqlrComponent* parent = c->Parent();
        c->SetParent(nullptr);
        c->SetParent(parent);
    };
    TqlrReport child(nullptr);
    Silenced(child).SetParentReport(dir.Path + "parent.xml");
    (new TqlrReportPage(&child))->SetName("Cover");
    auto* mine = new TqlrMemoView(child.FindObject("Band1"));
    mine->SetName("Mine");
    for (const char* name : {"Page1", "Page2", "Back", "Middle", "Front"}) toEnd(child.FindObject(name));
    toEnd(child.FindObject("Middle"));
    ASSERT_EQ(names(&child), "Cover Page1 Page2 ");
    ASSERT_EQ(names(child.FindObject("Band1")), "Mine Back Front Middle ");
    child.SaveToFile(dir.Path + "child.xml");

    TqlrReport back(nullptr);
    ASSERT_TRUE(Silenced(back).LoadFromFile(dir.Path + "child.xml"));
    EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
    EXPECT_EQ(names(&back), "Cover Page1 Page2 ");
    EXPECT_EQ(names(back.FindObject("Band1")), "Mine Back Front Middle ");
    ReadHeirsFormData(child, [&names](TqlrReport& read) {
        EXPECT_EQ(read.Errors()->Count(), 0) << read.Errors()->Text();
        EXPECT_EQ(names(&read), "Cover Page1 Page2 ");
        EXPECT_EQ(names(read.FindObject("Band1")), "Mine Back Front Middle ");
    });
}

// The heir saved into a folder reached through a link, its parent outside
// that folder: the parent named relative to the file is found again.
TEST(ReportInheritance, ParentOutsideAFolderReachedByALink)
{
    TempFolder dir;
    rtl::ForceDirectories(dir.Path + "data/reports");
    std::filesystem::create_directory_symlink(dir.Path + "data/reports", dir.Path + "mine");
    WriteBase(dir.Path + "base.xml");
    for (const std::string target : {"mine/child.xml", "mine/again.xml"}) {
        SCOPED_TRACE(target);
        TqlrReport child(nullptr);
        child.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        if (target == "mine/child.xml") {
            child.SetParentReport(dir.Path + "base.xml");
        } else {  // read through the link and saved again beside itself
            ASSERT_TRUE(child.LoadFromFile(dir.Path + "mine/child.xml"));
        }
        child.SaveToFile(dir.Path + target);
        TqlrReport back(nullptr);
        back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(back.LoadFromFile(dir.Path + target));
        EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
        EXPECT_EQ(TextOf(back, "Memo1"), "base");
    }
}

namespace {

// A heir of base.xml (beside it, or given) saved to file: Memo9 of its own
// on the parent's ReportTitle1.
void WriteHeir(const std::string& parent, const std::string& file)
{
    TqlrReport child(nullptr);
    child.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    child.SetParentReport(parent);
    ASSERT_NE(child.FindObject("ReportTitle1"), nullptr) << child.Errors()->Text();
    AddMemo(child.FindObject("ReportTitle1"), "Memo9", "mine");
    child.SaveToFile(file);
}

} // namespace

// A report opened while its parent cannot be loaded (one whose parent's
// parent cannot be is not opened at all) lacks what it keeps on the
// parent's objects: a save of it is
// refused with the reason, the file stays as it was, and once the parent is
// back the report opens whole.  A parent set while it cannot be found
// leaves nothing unread: such a report saves as before.
TEST(ReportInheritance, AReportOpenedWithoutItsParentLosesNothingByASave)
{
    const struct {
        const char* Name;
        bool Grandparent;   // the missing template is the parent's parent
    } cases[] = {{"parent missing", false}, {"parent's parent missing", true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder dir;
        rtl::ForceDirectories(dir.Path + "share");
        WriteBase(dir.Path + "share/base.xml");
        if (c.Grandparent) WriteHeir(dir.Path + "share/base.xml", dir.Path + "share/mid.xml");
        const std::string file = dir.Path + "child.xml";
        {
            TqlrReport child(nullptr);
            child.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            child.SetParentReport(dir.Path + (c.Grandparent ? "share/mid.xml" : "share/base.xml"));
            AddMemo(child.FindObject("ReportTitle1"), "Memo7", "on the parent's band");
            child.SaveToFile(file);
        }
        const std::string saved = rtl::ReadFileBytes(file);
        // The grandparent case: only base.xml goes; mid.xml is still found.
        std::filesystem::rename(dir.Path + "share/base.xml", dir.Path + "share/base.off");
        if (!c.Grandparent) std::filesystem::rename(dir.Path + "share", dir.Path + "offline");
        {
            TqlrReport opened(nullptr);
            opened.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            opened.LoadFromFile(file);
            EXPECT_NE(opened.Errors()->Text().find("Parent report not found"), std::string::npos) << opened.Errors()->Text();
            // Its parent read without the parent's own: not opened at all.
            if (c.Grandparent) {
                EXPECT_EQ(opened.FindObject("Memo7"), nullptr);
                EXPECT_EQ(opened.FileName(), "");
            }
            else try {
                opened.SaveToFile(file);
                ADD_FAILURE() << "saved";
            } catch (const rtl::Exception& e) {
                EXPECT_NE(e.Message().find("The report cannot be saved"), std::string::npos) << e.Message();
            }
            EXPECT_EQ(rtl::ReadFileBytes(file), saved);
        }
        if (!c.Grandparent) std::filesystem::rename(dir.Path + "offline", dir.Path + "share");
        std::filesystem::rename(dir.Path + "share/base.off", dir.Path + "share/base.xml");
        TqlrReport back(nullptr);
        back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(back.LoadFromFile(file));
        EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
        EXPECT_EQ(TextOf(back, "Memo7"), "on the parent's band");
        EXPECT_EQ(TextOf(back, "Memo1"), "base");
        // Saved whole again, and read back whole.
        back.SaveToFile(file);
        EXPECT_NE(rtl::ReadFileBytes(file).find("Memo7"), std::string::npos);
    }
    // A parent named while it cannot be found leaves nothing unread: the
    // report's own objects save as before.
    TempFolder dir;
    TqlrReport own(nullptr);
    own.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    auto* page = new TqlrReportPage(&own);
    page->SetName("OwnPage");
    own.SetParentReport(dir.Path + "missing.xml");
    EXPECT_NO_THROW(own.SaveToFile(dir.Path + "own.xml"));
    EXPECT_NE(rtl::ReadFileBytes(dir.Path + "own.xml").find("OwnPage"), std::string::npos);
}

// A report opened by a name relative to the working folder keeps its full
// name: after the working folder changed, a parent named beside it (set or
// inherited from) is the one beside it, not one relative to the new
// working folder.
TEST(ReportInheritance, AReportOpenedByARelativeNameFindsItsParentBesideItAfterTheWorkingFolderChanged)
{
    const std::filesystem::path was = std::filesystem::current_path();
    auto back = rtl::OnScopeExit([&] { std::filesystem::current_path(was); });
    const std::vector<std::pair<const char*, std::function<bool(TqlrReport&)>>> namings = {
        {"SetParentReport", [](TqlrReport& r) { r.SetParentReport("base.xml"); return r.ParentReportObject() != nullptr; }},
        {"InheritFromTemplate", [](TqlrReport& r) { return r.InheritFromTemplate("base.xml", TqlrInheriteMode::imDelete); }},
    };
    for (const auto& [name, setParent] : namings) {
        SCOPED_TRACE(name);
        TempFolder dir;
        for (const char* sub : {"reports", "elsewhere/reports"}) rtl::ForceDirectories(dir.Path + sub);
        WriteBase(dir.Path + "reports/base.xml");
        {
            TqlrReport plain(nullptr);
            auto* page = new TqlrReportPage(&plain);
            page->SetName("OwnPage");
            plain.SaveToFile(dir.Path + "reports/child.xml");
        }
        // A decoy where the name would lead from the next working folder.
        {
            TqlrReport decoy(nullptr);
            AddMemo(new TqlrReportPage(&decoy), "Memo1", "WRONG");
            decoy.SaveToFile(dir.Path + "elsewhere/reports/base.xml");
        }
        std::filesystem::current_path(dir.Path);
        TqlrReport r(nullptr);
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(r.LoadFromFile("reports/child.xml"));
        EXPECT_TRUE(std::filesystem::path(r.FileName()).is_absolute()) << r.FileName();
        EXPECT_TRUE(std::filesystem::equivalent(r.FileName(), dir.Path + "reports/child.xml")) << r.FileName();
        std::filesystem::current_path(dir.Path + "elsewhere");
        EXPECT_TRUE(setParent(r)) << r.Errors()->Text();
        EXPECT_EQ(TextOf(r, "Memo1"), "base") << r.Errors()->Text();
        std::filesystem::current_path(was);
    }
}

// A report file reached through a link to it (at another depth than the
// file): the parent is written and read relative to the folder the file
// really lies in, whichever way it is saved and opened.
TEST(ReportInheritance, AReportReachedThroughALinkToItsFileKeepsItsParent)
{
    const struct {
        const char* Name;
        const char* SaveAs;
        const char* OpenAs;
    } cases[] = {
        {"saved through the link, opened in the real folder", "links/child.xml", "real/deep/child.xml"},
        {"saved in the real folder, opened through the link", "real/deep/child.xml", "links/child.xml"},
        {"saved and opened through a deeper link", "links/a/b/child.xml", "links/a/b/child.xml"},
        {"saved through the deeper link, opened through the other", "links/a/b/child.xml", "links/child.xml"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        TempFolder dir;
        for (const char* sub : {"base", "real/deep", "links/a/b"}) rtl::ForceDirectories(dir.Path + sub);
        WriteBase(dir.Path + "base/base.xml");
        WriteHeir(dir.Path + "base/base.xml", dir.Path + "real/deep/child.xml");
        std::filesystem::create_symlink(dir.Path + "real/deep/child.xml", dir.Path + "links/child.xml");
        std::filesystem::create_symlink("../../../real/deep/child.xml", dir.Path + "links/a/b/child.xml");
        {
            TqlrReport r(nullptr);
            r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            ASSERT_TRUE(r.LoadFromFile(dir.Path + c.SaveAs));
            ASSERT_EQ(r.Errors()->Count(), 0) << r.Errors()->Text();
            ASSERT_EQ(TextOf(r, "Memo9"), "mine");
            r.SaveToFile(dir.Path + c.SaveAs);
        }
        // The links still lead to the one file.
        EXPECT_TRUE(std::filesystem::is_symlink(dir.Path + "links/child.xml"));
        TqlrReport opened(nullptr);
        opened.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(opened.LoadFromFile(dir.Path + c.OpenAs));
        EXPECT_EQ(opened.Errors()->Count(), 0) << opened.Errors()->Text();
        EXPECT_EQ(TextOf(opened, "Memo1"), "base");
        EXPECT_EQ(TextOf(opened, "Memo9"), "mine");
    }
}

// A parent named through a link to a file is kept and saved by the link's
// name: pointed at another version, the link gives the report that one.
TEST(ReportInheritance, AParentNamedThroughALinkStaysTheLink)
{
    TempFolder dir;
    rtl::ForceDirectories(dir.Path + "versions");
    for (const char* v : {"1", "2"}) {
        TqlrReport base(nullptr);
        auto* page = new TqlrReportPage(&base);
        page->SetName("Page1");
        auto* title = new TqlrReportTitle(page);
        title->SetName("ReportTitle1");
        AddMemo(title, "Memo1", std::string("version") + v);
        base.SaveToFile(dir.Path + "versions/v" + v + ".xml");
    }
    std::filesystem::create_symlink("versions/v1.xml", dir.Path + "base.xml");
    WriteHeir(dir.Path + "base.xml", dir.Path + "child.xml");
    EXPECT_NE(rtl::ReadFileBytes(dir.Path + "child.xml").find("ParentReport=\"base.xml\""), std::string::npos)
        << rtl::ReadFileBytes(dir.Path + "child.xml");
    std::filesystem::remove(dir.Path + "base.xml");
    std::filesystem::create_symlink("versions/v2.xml", dir.Path + "base.xml");
    TqlrReport reopened(nullptr);
    reopened.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    ASSERT_TRUE(reopened.LoadFromFile(dir.Path + "child.xml"));
    EXPECT_EQ(TextOf(reopened, "Memo1"), "version2");
    EXPECT_EQ(TextOf(reopened, "Memo9"), "mine");
}

TEST(ReportInheritance, AskingCancelOwnFileAndCycles)
{
    TempFolder dir;
    WriteBase(dir.Path + "base.xml");
    auto* services = new ScriptedServices;
    auto previous = RegisterOutputServices(std::unique_ptr<IqlrOutputServices>(services));

    // imDefault asks; Cancel leaves the report as it was.
    services->answer = 0;
    TqlrReport r(nullptr);
    BuildOwn(r);
    EXPECT_FALSE(r.InheritFromTemplate(dir.Path + "base.xml"));
    EXPECT_EQ(services->asked, 1);
    EXPECT_EQ(TextOf(r, "Memo1"), "own");
    EXPECT_EQ(r.FindObject("ReportTitle1"), nullptr);
    EXPECT_TRUE(r.ParentReport().empty());
    // "Rename duplicates".
    services->answer = 2;
    EXPECT_TRUE(r.InheritFromTemplate(dir.Path + "base.xml"));
    EXPECT_EQ(services->asked, 2);
    EXPECT_EQ(TextOf(r, "Memo1"), "base");

    // Its own file: False, nothing changes.
    TqlrReport own(nullptr);
    BuildOwn(own);
    own.SaveToFile(dir.Path + "own.xml");
    own.LoadFromFile(dir.Path + "own.xml");
    EXPECT_FALSE(own.InheritFromTemplate(dir.Path + "own.xml"));
    EXPECT_TRUE(own.ParentReport().empty());
    EXPECT_EQ(TextOf(own, "Memo1"), "own");

    // Two templates inheriting from each other (a file written elsewhere:
    // the setter and the writer refuse to make one) load once each, no
    // hang; the parent path is relative to the report's own file.
    {
        TqlrReport a(nullptr);
        BuildOwn(a);
        a.SaveToFile(dir.Path + "a.xml");
        TqlrReport b(nullptr);
        b.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        b.SetParentReport(dir.Path + "a.xml");
        b.SaveToFile(dir.Path + "b.xml");
        ASSERT_NE(rtl::ReadFileBytes(dir.Path + "b.xml").find("ParentReport=\"a.xml\""), std::string::npos);
        std::string text = rtl::ReadFileBytes(dir.Path + "a.xml");
        const std::size_t root = text.find("<TqlrReport ");
        ASSERT_NE(root, std::string::npos) << text;
        text.insert(root + std::strlen("<TqlrReport "), "ParentReport=\"b.xml\" ");
        std::ofstream(dir.Path + "a.xml", std::ios::binary) << text;
    }
    TqlrReport cyc(nullptr);
    cyc.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    EXPECT_TRUE(cyc.LoadFromFile(dir.Path + "a.xml"));
    EXPECT_NE(cyc.Errors()->Text().find("Circular inheritance"), std::string::npos) << cyc.Errors()->Text();

    RegisterOutputServices(std::move(previous));
}

namespace {

// Names, inherited marks and memo texts of every object of the report.
std::string InheritState(TqlrReport& r)
{
    std::string s = r.ParentReport() + "|";
    for (TqlrComponent* c : r.AllObjects()) s += c->Name() + (c->IsAncestor() ? "^" : "") + "=" + TextOf(r, c->Name()) + ";";
    return s;
}

} // namespace

// A parent that is missing, no template (a variables file) or cut off is
// refused by every way of naming it, by its full path: the report keeps its
// objects as its own, says why, and a save and a reopening keep them.
TEST(ReportInheritance, AParentThatCannotBeLoadedIsRefused)
{
    TempFolder dir;
    WriteBase(dir.Path + "base.xml");
    {
        std::ofstream(dir.Path + "foreign.xml") << "<?xml version=\"1.0\"?><variables><item Name=\"a\"/></variables>";
        const std::string base = rtl::ReadFileBytes(dir.Path + "base.xml");
        std::ofstream(dir.Path + "cut.xml") << base.substr(0, base.size() / 2);
    }
    for (const std::string name : {"missing.xml", "foreign.xml", "cut.xml"}) {
        SCOPED_TRACE(name);
        const std::string parent = dir.Path + name;
        {   // InheritFromTemplate: false, the report as it was.
            TqlrReport r(nullptr);
            BuildOwn(r);
            r.SaveToFile(dir.Path + "own.xml");
            ASSERT_TRUE(r.LoadFromFile(dir.Path + "own.xml"));
            const std::string before = InheritState(r);
            EXPECT_FALSE(r.InheritFromTemplate(parent, TqlrInheriteMode::imDelete));
            EXPECT_GT(r.Errors()->Count(), 0);
            EXPECT_EQ(InheritState(r), before);
            r.SaveToFile(dir.Path + "own.xml");
            TqlrReport back(nullptr);
            back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            ASSERT_TRUE(back.LoadFromFile(dir.Path + "own.xml"));
            EXPECT_EQ(InheritState(back), before);
        }
        {   // ParentReport set by the caller: refused, the report as it was.
            TqlrReport r(nullptr);
            BuildOwn(r);
            r.SetParentReport(parent);
            EXPECT_EQ(r.ParentReport(), "");
            EXPECT_EQ(r.ParentReportObject(), nullptr);
            EXPECT_GT(r.Errors()->Count(), 0);
            EXPECT_EQ(TextOf(r, "Memo9"), "mine");
            EXPECT_FALSE(r.FindObject("Memo9")->IsAncestor());
            r.SaveToFile(dir.Path + "heir.xml");
        }
        {   // Saved without the refused parent, read back whole.
            TqlrReport back(nullptr);
            back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
            ASSERT_TRUE(back.LoadFromFile(dir.Path + "heir.xml"));
            EXPECT_EQ(back.Errors()->Count(), 0) << back.Errors()->Text();
            EXPECT_EQ(TextOf(back, "Memo9"), "mine");
            EXPECT_EQ(TextOf(back, "Memo1"), "own");
        }
    }
}

namespace {

// A heir of share/base.xml saved as child.xml: Memo7 on the parent's title
// band, and a page of its own whose title band holds Memo8 "own".
struct ChildOfSharedBase {
    TempFolder dir;
    std::string file = dir.Path + "child.xml";
    ChildOfSharedBase()
    {
        rtl::ForceDirectories(dir.Path + "share");
        WriteBase(dir.Path + "share/base.xml");
        TqlrReport child(nullptr);
        child.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        child.SetParentReport(dir.Path + "share/base.xml");
        AddMemo(child.FindObject("ReportTitle1"), "Memo7", "on the parent's band");
        auto* page = new TqlrReportPage(&child);
        page->SetName("OwnPage");
        auto* title = new TqlrReportTitle(page);
        title->SetName("OwnTitle");
        AddMemo(title, "Memo8", "own");
        child.SaveToFile(file);
    }
    void TakeParentAway() { std::filesystem::rename(dir.Path + "share", dir.Path + "offline"); }
    void Open(TqlrReport& r)
    {
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(r.LoadFromFile(file));
    }
};

// The text of the refusal when r cannot be saved as file; empty when saved.
std::string SaveRefusal(TqlrReport& r, const std::string& file)
{
    try {
        r.SaveToFile(file);
    } catch (const rtl::Exception& e) {
        return e.Message();
    }
    return {};
}

} // namespace

// A run works on the report in memory: a report opened without its parent
// is prepared (and stays refused as a save over its file), and a parent
// gone while the report runs leaves the report whole, its ancestor
// included, with the file cache and without.
TEST(ReportInheritance, ARunWorksOnTheReportInMemory)
{
    const struct {
        const char* Name;
        bool ParentGoneAtOpening;
        bool FileCache;
    } cases[] = {{"parent missing at the opening", true, false},
                 {"parent missing at the opening, file cache", true, true},
                 {"parent gone during the run", false, false},
                 {"parent gone during the run, file cache", false, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ChildOfSharedBase fixture;
        if (c.ParentGoneAtOpening) fixture.TakeParentAway();
        TqlrReport r(nullptr);
        fixture.Open(r);
        r.EngineOptions()->UseFileCache = c.FileCache;
        r.EngineOptions()->TempDir = fixture.dir.Path;
        const std::string before = InheritState(r);
        const std::string savedBefore = rtl::ReadFileBytes(fixture.file);
        if (!c.ParentGoneAtOpening) {
            r.SaveToFile(fixture.dir.Path + "before.xml");
            r.OnBeginDoc = [&fixture](TqlrReport*) { fixture.TakeParentAway(); };
        }
        ASSERT_TRUE(r.PrepareReport()) << r.Errors()->Text();
        EXPECT_TRUE(Contains(PreparedTexts(r, r.PreviewPages()->GetCount() - 1), "own"));
        EXPECT_EQ(InheritState(r), before);
        if (c.ParentGoneAtOpening) {
            EXPECT_NE(SaveRefusal(r, fixture.file), "");
            EXPECT_EQ(rtl::ReadFileBytes(fixture.file), savedBefore);
        } else {
            ASSERT_NE(r.ParentReportObject(), nullptr);
            r.SaveToFile(fixture.dir.Path + "after.xml");
            EXPECT_EQ(rtl::ReadFileBytes(fixture.dir.Path + "after.xml"),
                      rtl::ReadFileBytes(fixture.dir.Path + "before.xml"));
        }
        // Nothing of the run is left in the temporary folder.
        EXPECT_EQ(std::distance(std::filesystem::directory_iterator(fixture.dir.Path), {}),
                  c.ParentGoneAtOpening ? 2 : 4);
    }
}

// A report opened without its parent is refused as a save over its file
// (by its name or through a link to it) and under any other name, and the
// user has ways out: break its inheritance, or inherit from another parent;
// the objects it holds are then its own.
TEST(ReportInheritance, AReportOpenedWithoutItsParentHasWaysOut)
{
    {
        ChildOfSharedBase fixture;
        fixture.TakeParentAway();
        std::filesystem::create_symlink(fixture.file, fixture.dir.Path + "link.xml");
        TqlrReport r(nullptr);
        fixture.Open(r);
        const std::string saved = rtl::ReadFileBytes(fixture.file);
        for (const std::string& name : {fixture.file, fixture.dir.Path + "link.xml", fixture.dir.Path + "copy.xml"}) {
            SCOPED_TRACE(name);
            EXPECT_NE(SaveRefusal(r, name).find("The report cannot be saved"), std::string::npos);
            EXPECT_EQ(rtl::ReadFileBytes(fixture.file), saved);
        }
    }
    const struct {
        const char* Name;
        std::function<void(TqlrReport&, ChildOfSharedBase&)> WayOut;
        const char* SavedAs;
        const char* ParentAfter;   // as the file names it; "" for none
        const char* Memo1After;
    } ways[] = {
        {"ParentReport := ''", [](TqlrReport& r, ChildOfSharedBase&) { r.SetParentReport(""); }, "child.xml", "",
         "<none>"},
        {"inherit from another parent",
         [](TqlrReport& r, ChildOfSharedBase& f) {
             WriteBase(f.dir.Path + "other.xml");
             ASSERT_TRUE(r.InheritFromTemplate(f.dir.Path + "other.xml", TqlrInheriteMode::imDelete))
                 << r.Errors()->Text();
         },
         "child.xml", "other.xml", "base"},
    };
    for (const auto& w : ways) {
        SCOPED_TRACE(w.Name);
        ChildOfSharedBase fixture;
        fixture.TakeParentAway();
        const std::string saved = rtl::ReadFileBytes(fixture.file);
        TqlrReport r(nullptr);
        fixture.Open(r);
        w.WayOut(r, fixture);
        const std::string target = fixture.dir.Path + w.SavedAs;
        ASSERT_EQ(SaveRefusal(r, target), "");
        if (target != fixture.file) {
            EXPECT_EQ(rtl::ReadFileBytes(fixture.file), saved);
        }
        TqlrReport back(nullptr);
        back.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        ASSERT_TRUE(back.LoadFromFile(target));
        // A parent found is kept by its full name, a missing one as written.
        const bool found = std::string(w.ParentAfter) == "other.xml";
        EXPECT_EQ(back.ParentReport(), found ? fixture.dir.Path + w.ParentAfter : std::string(w.ParentAfter));
        EXPECT_EQ(back.ParentReportObject() != nullptr, found);
        EXPECT_EQ(TextOf(back, "Memo8"), "own");
        EXPECT_EQ(TextOf(back, "Memo1"), w.Memo1After);
    }
}

// A parent whose read raises (a damaged parent with an error display that
// raises, a handler raising before or after loading it) leaves the report
// as a missing parent does: the objects its own, the parent named, the
// parent's objects unread and a save over its file refused.
TEST(ReportInheritance, AParentWhoseReadRaisesCountsAsMissing)
{
    std::string missing;
    {
        ChildOfSharedBase fixture;
        fixture.TakeParentAway();
        TqlrReport r(nullptr);
        fixture.Open(r);
        missing = InheritState(r);
        ASSERT_EQ(r.ParentReport(), "share/base.xml");
    }
    const struct {
        const char* Name;
        std::function<void(TqlrReport&, ChildOfSharedBase&)> Arm;
    } cases[] = {
        {"damaged parent, errors raised",
         [](TqlrReport& r, ChildOfSharedBase& f) {
             const std::string base = rtl::ReadFileBytes(f.dir.Path + "share/base.xml");
             std::ofstream(f.dir.Path + "share/base.xml", std::ios::binary | std::ios::trunc) << base.substr(0, base.size() / 2);
             r.EngineOptions()->NewSilentMode = TqlrSilentMode::simReThrow;
         }},
        {"handler raising before the parent is read",
         [](TqlrReport& r, ChildOfSharedBase&) {
             r.OnLoadTemplate = [](TqlrReport*, const std::string&) { throw rtl::Exception("no parent today"); };
         }},
        {"handler raising after the parent is read",
         [](TqlrReport& r, ChildOfSharedBase& f) {
             r.OnLoadTemplate = [&f](TqlrReport* report, const std::string& name) {
                 report->LoadFromFile(f.dir.Path + name);
                 throw rtl::Exception("parent read, then a failure");
             };
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Name);
        ChildOfSharedBase fixture;
        const std::string saved = rtl::ReadFileBytes(fixture.file);
        TqlrReport r(nullptr);
        r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
        c.Arm(r, fixture);
        try {
            r.LoadFromFile(fixture.file);
        } catch (const rtl::Exception&) {
            // the error display raising
        }
        EXPECT_EQ(InheritState(r), missing) << r.Errors()->Text();
        EXPECT_EQ(r.ParentReportObject(), nullptr);
        EXPECT_GT(r.Errors()->Count(), 0);
        EXPECT_NE(SaveRefusal(r, fixture.file), "");
        EXPECT_EQ(rtl::ReadFileBytes(fixture.file), saved);
    }
}

// A parent whose password is not given is not loaded: the report is
// opened without it, not with an empty parent, and its file is kept.
TEST(ReportInheritance, AParentRefusedForItsPasswordCountsAsMissing)
{
    auto* services = new ScriptedServices;
    auto previous = RegisterOutputServices(std::unique_ptr<IqlrOutputServices>(services));
    const auto restore = rtl::OnScopeExit([&previous] { RegisterOutputServices(std::move(previous)); });
    ChildOfSharedBase fixture;
    {
        TqlrReport base(nullptr);
        ASSERT_TRUE(base.LoadFromFile(fixture.dir.Path + "share/base.xml"));
        base.ReportOptions()->Password = "secret";
        base.SaveToFile(fixture.dir.Path + "share/base.xml");
        // Another password saved since: the parent's is asked for.
        TqlrReport other(nullptr);
        other.ReportOptions()->Password = "other";
        other.SaveToFile(fixture.dir.Path + "other.xml");
    }
    const std::string saved = rtl::ReadFileBytes(fixture.file);
    TqlrReport r(nullptr);
    fixture.Open(r);
    EXPECT_EQ(r.ParentReportObject(), nullptr);
    EXPECT_NE(r.Errors()->Text().find("Invalid password"), std::string::npos) << r.Errors()->Text();
    EXPECT_EQ(TextOf(r, "Memo8"), "own");
    EXPECT_NE(SaveRefusal(r, fixture.file), "");
    EXPECT_EQ(rtl::ReadFileBytes(fixture.file), saved);
}

// Templates naming one another by full paths, in a chain longer than any
// report would use: the loading stops at a bound with an error.
TEST(ReportInheritance, AChainOfParentsIsBounded)
{
    TempFolder dir;
    const int n = 40;
    {   // The setter refuses a parent past the bound, so the chain is written as text.
        TqlrReport t(nullptr);
        new TqlrReportPage(&t);
        t.SaveToFile(dir.Path + "t" + std::to_string(n - 1) + ".xml");
    }
    for (int i = n - 2; i >= 0; --i)
        std::ofstream(dir.Path + "t" + std::to_string(i) + ".xml", std::ios::binary)
            << "<?xml version=\"1.0\" encoding=\"utf-8\"?><TqlrReport ParentReport=\"" << dir.Path << "t" << i + 1
            << ".xml\"></TqlrReport>";
    TqlrReport r(nullptr);
    r.EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    ASSERT_TRUE(r.LoadFromFile(dir.Path + "t0.xml"));
    EXPECT_NE(r.Errors()->Text().find("Inheritance nested deeper"), std::string::npos) << r.Errors()->Text();
}
