// An heir template is written as its differences from its parent: its root
// names the parent once, whatever the working folder holds, and an heir is
// saved and read back in time that grows with its objects, not faster.

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "platform/rtl/Files.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "report/qlrClassPages.h"
#include "tests/common/GrowthFactor.h"
#include "tests/common/HangGuard.h"
#include "tests/common/TestPaths.h"

using namespace qlr;

namespace heir_write_growth {

std::unique_ptr<TqlrReport> QuietReport()
{
    auto report = std::make_unique<TqlrReport>(nullptr);
    report->EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    return report;
}

// Page1 > B > M0 .. M<n-1>, each memo with a text of its own.
void WriteParent(const std::string& file, int n)
{
    TqlrReport parent(nullptr);
    auto* page = new TqlrReportPage(&parent);
    page->SetName("Page1");
    auto* band = new TqlrMasterData(page);
    band->SetName("B");
    for (int i = 0; i < n; ++i) {
        auto* memo = new TqlrMemoView(band);
        memo->SetName("M" + std::to_string(i));
        memo->SetBounds(i % 700, 0, 5, 5);
        memo->SetText("t" + std::to_string(i));
    }
    parent.SaveToFile(file);
}

// An heir of file with every tenth memo's text changed.
std::unique_ptr<TqlrReport> HeirOf(const std::string& file, int n)
{
    auto heir = QuietReport();
    heir->SetParentReport(file);
    for (int i = 0; i < n; i += 10) dynamic_cast<TqlrMemoView*>(heir->FindObject("M" + std::to_string(i)))->SetText("heir");
    return heir;
}

// Runs work with the working folder set to folder.
template <class Work>
void InFolder(const std::filesystem::path& folder, Work work)
{
    const std::filesystem::path was = std::filesystem::current_path();
    auto back = rtl::OnScopeExit([&] { std::filesystem::current_path(was); });
    std::filesystem::current_path(folder);
    work();
}

// Page1 > A, B of no name; A holds n memos of no name.
void WriteParentOfNameless(const std::string& file, int n)
{
    TqlrReport parent(nullptr);
    auto* page = new TqlrReportPage(&parent);
    page->SetName("Page1");
    auto* a = new TqlrMasterData(page);
    (new TqlrMasterData(page))->SetTop(100);
    for (int i = 0; i < n; ++i) {
        auto* memo = new TqlrMemoView(a);
        memo->SetBounds(i % 700, 0, 5, 5);
        memo->SetText("t" + std::to_string(i));
    }
    parent.SaveToFile(file);
}

// An heir of file with every memo moved from the first band to the second:
// each is written and read by its whole place in the parent.
std::unique_ptr<TqlrReport> HeirMovingAll(const std::string& file)
{
    auto heir = QuietReport();
    heir->SetParentReport(file);
    TqlrComponent* page = heir->Objects()[1];
    TqlrComponent* from = page->Objects()[0];
    TqlrComponent* to = page->Objects()[1];
    while (!from->Objects().empty()) from->Objects().back()->SetParent(to);
    return heir;
}

} // namespace heir_write_growth

using namespace heir_write_growth;

// The heir's text, from a working folder that holds the parent by the name
// the heir writes and from one that does not: the same text, the parent
// named once.  A text naming it again (as files written before did) reads
// back whole.
TEST(HeirWrite, TheRootNamesItsParentOnceWhereverTheWorkingFolderIs)
{
    const std::filesystem::path dir = tectest::ScratchDir("heir-write-root");
    const std::filesystem::path elsewhere = tectest::ScratchDir("heir-write-elsewhere");
    const std::string parentFile = (dir / "parent.qlr").string(), heirFile = (dir / "heir.qlr").string();
    WriteParent(parentFile, 12);
    std::string expected =
        "<?xml version=\"1.0\" encoding=\"utf-8\" standalone=\"no\"?>\r\n"
        "<TqlrReport ParentReport=\"parent.qlr\" EngineOptions.NewSilentMode=\"simSilent\">\r\n"
        "  <inherited Name=\"Data\"/>\r\n"
        "  <inherited Name=\"Page1\">\r\n"
        "    <inherited Name=\"B\">\r\n";
    for (int i = 0; i < 12; ++i)
        expected += "      <inherited Name=\"M" + std::to_string(i) + (i % 10 ? "\"/>\r\n" : "\" Text=\"heir\"/>\r\n");
    expected += "    </inherited>\r\n  </inherited>\r\n</TqlrReport>\r\n";
    for (const auto& folder : {dir, elsewhere}) {
        SCOPED_TRACE(folder.string());
        std::string text;
        InFolder(folder, [&] {
            HeirOf(parentFile, 12)->SaveToFile(heirFile);
            text = rtl::ReadFileBytes(heirFile);
        });
        EXPECT_EQ(text, expected);
    }

    // The parent named four times over, as earlier writers put it.
    std::string text = rtl::ReadFileBytes(heirFile);
    const std::string once = "ParentReport=\"parent.qlr\"";
    text.insert(text.find(once) + once.size(), " " + once + " " + once + " " + once);
    std::filesystem::path repeated = dir / "repeated.qlr";
    rtl::WriteFileAtomic(repeated.string(), [&](rtl::TStream& out) { out.WriteBuffer(text.data(), static_cast<int64_t>(text.size())); });
    auto back = QuietReport();
    ASSERT_TRUE(back->LoadFromFile(repeated.string()));
    EXPECT_EQ(back->Errors()->Count(), 0) << back->Errors()->Text();
    EXPECT_EQ(dynamic_cast<TqlrMemoView*>(back->FindObject("M10"))->Text(), "heir");
    EXPECT_EQ(dynamic_cast<TqlrMemoView*>(back->FindObject("M11"))->Text(), "t11");
    EXPECT_EQ(back->AllObjects().size(), 15u);
}

// Saving an heir and reading it back, the working folder holding its
// parent: each grows about tenfold with ten times the objects.
TEST(HeirWrite, SavingAndReadingAnHeirGrowLinearly)
{
    if (tectest::kSanitizedBuild) GTEST_SKIP() << "growth is measured on the ordinary build";
    constexpr double kLinearGrowthBound = 50;
    const std::filesystem::path dir = tectest::ScratchDir("heir-write-growth");
    tectest::TKeepLargeBlocks keepBlocks;
    InFolder(dir, [&] {
        const auto file = [&](const char* what, int n) { return (dir / (what + std::to_string(n) + ".qlr")).string(); };
        EXPECT_TRUE(tectest::GrowthUnder(
            [&](int n) {
                WriteParent(file("parent", n), n);
                auto heir = HeirOf(file("parent", n), n);
                return tectest::CpuSeconds([&] { heir->SaveToFile(file("heir", n)); });
            },
            1000, kLinearGrowthBound, 3)) << "save";
        EXPECT_TRUE(tectest::GrowthUnder(
            [&](int n) {
                auto back = QuietReport();
                const double seconds = tectest::CpuSeconds([&] { back->LoadFromFile(file("heir", n)); });
                EXPECT_EQ(back->AllObjects().size(), static_cast<std::size_t>(n) + 3);
                return seconds;
            },
            1000, kLinearGrowthBound, 3)) << "load";
    });
}

// The same for an heir that moved every inherited memo of no name to another
// band: each moved memo is found by its place once, not by a walk over all.
TEST(HeirWrite, AnHeirThatMovedObjectsOfNoNameSavesAndReadsLinearly)
{
    if (tectest::kSanitizedBuild) GTEST_SKIP() << "growth is measured on the ordinary build";
    constexpr double kLinearGrowthBound = 50;
    const std::filesystem::path dir = tectest::ScratchDir("heir-moved-growth");
    tectest::TKeepLargeBlocks keepBlocks;
    const auto file = [&](const char* what, int n) { return (dir / (what + std::to_string(n) + ".qlr")).string(); };
    EXPECT_TRUE(tectest::GrowthUnder(
        [&](int n) {
            WriteParentOfNameless(file("parent", n), n);
            auto heir = HeirMovingAll(file("parent", n));
            return tectest::CpuSeconds([&] { heir->SaveToFile(file("heir", n)); });
        },
        3000, kLinearGrowthBound, 3)) << "save";
    EXPECT_TRUE(tectest::GrowthUnder(
        [&](int n) {
            auto back = QuietReport();
            const double seconds = tectest::CpuSeconds([&] { back->LoadFromFile(file("heir", n)); });
            EXPECT_EQ(back->Errors()->Count(), 0) << back->Errors()->Text();
            EXPECT_EQ(back->Objects()[1]->Objects()[1]->Objects().size(), static_cast<std::size_t>(n));
            return seconds;
        },
        3000, kLinearGrowthBound, 3)) << "load";
    std::filesystem::remove_all(dir);
}
