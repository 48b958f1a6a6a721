// Stretched memos split over pages by the band engine: a part given less
// room than its gaps take, and random texts in narrow memos whose parts
// must give every character once.

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "EngineFixture.h"
#include "TextSplitCheck.h"

using namespace qlr;
using namespace enginetest;

namespace enginesplittest {

std::vector<std::string> PartsOf(const RecordingPages& pages, const std::string& memo)
{
    std::vector<std::string> parts;
    for (const auto& [name, text] : pages.Texts)
        if (name == memo) parts.push_back(text);
    return parts;
}

} // namespace enginesplittest

using namespace enginesplittest;

// A filler band leaves a few units at the page end for a padded memo of 40
// lines: the memo starts on the next page when no line fits, and each line
// comes out once.
TEST(EngineMemoSplit, APaddedMemoWithLittleRoomLeftGivesEachLineOnce)
{
    std::string text;
    for (int i = 1; i <= 40; ++i) text += (i > 1 ? "\r\n" : "") + std::string("line ") + std::to_string(i);
    for (long double filler : {370.0L, 375.5L, 376.0L, 377.0L}) {
        SCOPED_TRACE(static_cast<double>(filler));
        Rig r;
        r.Band<TqlrMasterData>("MasterData1", 0, filler)->SetRowCount(1);
        auto* band = r.Band<TqlrMasterData>("MasterData2", filler + 20, 40);
        band->SetRowCount(1);
        band->AllowSplit = true;
        band->Stretched = true;
        auto* memo = r.Memo(band, "Long", text, 0, 40);
        memo->SetStretchMode(TqlrStretchMode::smActualHeight);
        memo->SetGapY(10);
        ASSERT_TRUE(r.Run()) << r.Errors();
        EXPECT_EQ(textsplit::Mismatch(text, PartsOf(*r.pages, "Long"), false), "");
    }
}

// A page header or the memo's own gaps leave no page room for one line: the
// run fails and says which object could not be placed; it never reports
// success with the text dropped.
TEST(EngineMemoSplit, AMemoWithNoRoomForALineOnAnyPageFailsTheRun)
{
    std::string text;
    for (int i = 1; i <= 10; ++i) text += (i > 1 ? "\r\n" : "") + std::string("line ") + std::to_string(i);
    struct Case {
        long double header, gapY;
    };
    for (const Case& c : {Case{345, 10}, Case{366, 0}, Case{0, 185}, Case{0, 400}}) {
        SCOPED_TRACE("header " + std::to_string(static_cast<double>(c.header)) + " gap " +
                     std::to_string(static_cast<double>(c.gapY)));
        Rig r;
        if (c.header > 0) r.Band<TqlrPageHeader>("PageHeader1", 0, c.header);
        auto* band = r.Band<TqlrMasterData>("MasterData1", c.header + 10, 40);
        band->SetRowCount(1);
        band->AllowSplit = true;
        band->Stretched = true;
        auto* memo = r.Memo(band, "Long", text, 0, 40);
        memo->SetStretchMode(TqlrStretchMode::smActualHeight);
        memo->SetGapY(c.gapY);
        EXPECT_FALSE(r.Run());
        EXPECT_NE(r.Errors().find("Long"), std::string::npos) << r.Errors();
    }
}

// Random texts in narrow stretched memos through the engine: the parts on
// the pages give every character once.
TEST(EngineMemoSplit, EveryCharacterOnceOverRandomTexts)
{
    int failures = 0;
    for (unsigned seed = 1; seed <= 25 && failures < 3; ++seed) {
        std::mt19937 rng(seed);
        textsplit::Setup setup = textsplit::RandomSetup(rng);
        const std::string text = textsplit::RandomText(rng, setup.tags, 100 + rng() % 300);
        Rig r;
        auto* band = r.Band<TqlrMasterData>("MasterData1", 0, 40);
        band->SetRowCount(1);
        band->AllowSplit = true;
        band->Stretched = true;
        auto* memo = r.Memo(band, "Long", text, 0, 40);
        setup.height = 40;
        setup.Apply(*memo);
        memo->SetStretchMode(TqlrStretchMode::smActualHeight);
        ASSERT_TRUE(r.Run()) << r.Errors();
        const std::string mismatch = textsplit::Mismatch(text, PartsOf(*r.pages, "Long"), setup.tags);
        if (!mismatch.empty()) {
            ++failures;
            ADD_FAILURE() << "seed " << seed << " " << setup.Describe() << "\n" << mismatch;
        }
    }
}
