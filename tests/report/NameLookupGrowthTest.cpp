// A report finds an object by its name, and makes a free name, in time that
// does not grow with the objects it holds: a load calls SetName for every
// object it reads, and a template taken in renames each duplicate.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/rtl/Streams.h"
#include "report/qlrClass.h"
#include "report/qlrClassPages.h"
#include "tests/common/GrowthFactor.h"
#include "tests/common/HangGuard.h"
#include "tests/common/TestPaths.h"

using namespace qlr;

namespace {

constexpr double kLinearNameGrowthBound = 50;

std::unique_ptr<TqlrReport> QuietReport()
{
    auto report = std::make_unique<TqlrReport>(nullptr);
    report->EngineOptions()->NewSilentMode = TqlrSilentMode::simSilent;
    return report;
}

// Page1 > B1 > M0 .. M<n-1>, or the memos named by CreateUniqueName.
void FillWithMemos(TqlrReport& report, std::size_t n, bool defaultNames)
{
    auto* page = new TqlrReportPage(&report);
    page->SetName("Page1");
    auto* band = new TqlrMasterData(page);
    band->SetName("B1");
    band->SetBounds(0, 10, 500, 60);
    for (std::size_t i = 0; i < n; ++i) {
        auto* memo = new TqlrMemoView(band);
        if (defaultNames) memo->CreateUniqueName();
        else memo->SetName("M" + std::to_string(i));
        memo->SetBounds(0, 0, 5, 5);
    }
}

// A band of another report put on report's page and taken back.
void ForeignBandCameAndWent(TqlrReport& report, TqlrReport& other)
{
    auto* otherPage = new TqlrReportPage(&other);
    otherPage->SetName("OP");
    auto* band = new TqlrMasterData(otherPage);
    band->SetName("OB");
    auto* page = new TqlrReportPage(&report);
    page->SetName("AP");
    band->SetParent(page);
    band->SetParent(otherPage);
}

std::string MemoNames(TqlrComponent* parent)
{
    std::string out;
    for (TqlrComponent* c : parent->Objects()) out += c->Name() + " ";
    return out;
}

} // namespace

// Once the brought-in object has gone, a load reads every object's name
// through the report's own index again, whether the report was cleared or
// the load cleared it.
TEST(NameLookupGrowth, ALoadAfterAForeignObjectLeftGrowsLinearly)
{
    if (tectest::kSanitizedBuild) GTEST_SKIP() << "growth is measured on the ordinary build";
    for (const bool clearFirst : {true, false}) {
        SCOPED_TRACE(clearFirst ? "cleared, then loaded" : "loaded");
        auto report = QuietReport(), other = QuietReport();
        ForeignBandCameAndWent(*report, *other);
        if (clearFirst) report->Clear();
        tectest::TKeepLargeBlocks keepBlocks;
        EXPECT_TRUE(tectest::GrowthUnder(
            [&](int n) {
                auto source = QuietReport();
                FillWithMemos(*source, n, false);
                rtl::TMemoryStream ms;
                source->SaveToStream(ms);
                return tectest::CpuSeconds([&] {
                    ms.SetPosition(0);
                    report->LoadFromStream(ms);
                });
            },
            1000, kLinearNameGrowthBound, 5));
        EXPECT_NE(report->FindObject("M9999"), nullptr);
    }
}

// Every object of the report is a duplicate of the template's: each gets
// the next free name.
TEST(NameLookupGrowth, TakingInATemplateThatRenamesEveryObjectGrowsLinearly)
{
    if (tectest::kSanitizedBuild) GTEST_SKIP() << "growth is measured on the ordinary build";
    const std::string file = (tectest::ScratchDir("name-lookup-growth") / "base.qlr").string();
    EXPECT_TRUE(tectest::GrowthUnder(
        [&](int n) {
            {
                auto parent = QuietReport();
                FillWithMemos(*parent, n, true);
                parent->SaveToFile(file);
            }
            auto report = QuietReport();
            FillWithMemos(*report, n, true);
            double seconds = tectest::CpuSeconds(
                [&] { EXPECT_TRUE(report->InheritFromTemplate(file, TqlrInheriteMode::imRename)); });
            EXPECT_NE(report->FindObject("Memo" + std::to_string(2 * n)), nullptr) << "every object kept";
            return seconds;
        },
        400, kLinearNameGrowthBound, 2));
}

// A made name takes the smallest free number of its base, case ignored,
// whichever way a name was freed: renamed, or deleted with what holds it.
TEST(NameLookupGrowth, AMadeNameTakesTheSmallestFreeNumber)
{
    struct Case {
        const char* what;
        void (*free)(TqlrReport& report);
        const char* made;  // the names of three memos made after
    } cases[] = {
        {"nothing freed", [](TqlrReport&) {}, "Memo4 Memo5 Memo6"},
        {"Memo2 renamed", [](TqlrReport& r) { r.FindObject("Memo2")->SetName("X"); }, "Memo2 Memo4 Memo5"},
        {"Memo2 deleted, Memo1 renamed",
         [](TqlrReport& r) {
             delete r.FindObject("Memo2");
             r.FindObject("Memo1")->SetName("X");
         },
         "Memo1 Memo2 Memo4"},
        {"Memo3 renamed in other case, then a memo named MEMO4",
         [](TqlrReport& r) {
             r.FindObject("Memo3")->SetName("memo3x");
             auto* m = new TqlrMemoView(r.FindObject("B1"));
             m->SetName("MEMO4");
         },
         "Memo3 Memo5 Memo6"},
        {"the band holding Memo1..3 deleted",
         [](TqlrReport& r) {
             delete r.FindObject("B1");
             auto* band = new TqlrMasterData(r.FindObject("Page1"));
             band->SetName("B1");
         },
         "Memo1 Memo2 Memo3"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto report = QuietReport();
        FillWithMemos(*report, 3, true);
        ASSERT_EQ(MemoNames(report->FindObject("B1")), "Memo1 Memo2 Memo3 ");
        c.free(*report);
        TqlrComponent* band = report->FindObject("B1");
        std::string made;
        for (int i = 0; i < 3; ++i) {
            auto* memo = new TqlrMemoView(band);
            memo->CreateUniqueName();
            made += (made.empty() ? "" : " ") + memo->Name();
        }
        EXPECT_EQ(made, c.made);
    }
}
