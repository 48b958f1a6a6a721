// The look file with numbers at their extremes: each is either refused
// (the grid's look unchanged) or read so that the grid writes back what it
// read.
#include <gtest/gtest.h>

#include "TestPaths.h"
#include "gridio/GridIOHooks.h"
#include "gridio/GridVisualProps.h"
#include "platform/gui/Forms.h"
#include "platform/rtl/TextFiles.h"

namespace GridLookExtremesTest {

struct LookExtremesFixture : testing::Test {
    gui::TForm Form{nullptr};
    grid::TExStringGrid* G = new grid::TExStringGrid(&Form);
    std::filesystem::path Dir = tectest::ScratchDir("look-extremes");
    LookExtremesFixture() { G->SetParent(&Form); }
    std::string File(const std::string& name) { return (Dir / name).string(); }
    // The value the grid writes for name.
    std::string Written(const std::string& name)
    {
        const std::string f = File("written.txt");
        gridio::SaveVisualProps(*G, f);
        for (const std::string& l : rtl::ReadTextFileLines(f))
            if (l.rfind(name + "=", 0) == 0) return l.substr(name.size() + 1);
        return "(missing)";
    }
};

TEST_F(LookExtremesFixture, ANumberIsRefusedOrWrittenBackAsRead)
{
    const char* names[] = {"Font.Size", "FixedFont.Size", "ActiveCellFont.Size", "ControlLook.CheckSize",
                           "ControlLook.RadioSize", "Grouping.HeaderLineWidth", "Grouping.SummaryLineWidth",
                           "BackGround.Top", "BackGround.Left"};
    for (const std::string name : names)
        for (const std::string v : {"2147483647", "-2147483648", "1000000", "-1000000", "0", "-1", "12"}) {
            SCOPED_TRACE(name + "=" + v);
            const std::string before = Written(name);
            const std::string f = File("look.txt");
            gridio::SaveVisualProps(*G, f);
            std::vector<std::string> lines = rtl::ReadTextFileLines(f);
            for (std::string& l : lines)
                if (l.rfind(name + "=", 0) == 0) l = name + "=" + v;
            rtl::WriteTextFileLines(f, lines, rtl::TTextFileEncoding::tfeAnsi);
            try {
                gridio::LoadVisualProps(*G, f);
            } catch (const rtl::EConvertError&) {
                EXPECT_EQ(Written(name), before) << "a refused file changes nothing";
                continue;
            }
            EXPECT_EQ(Written(name), v);
        }
}

// A size the reader refuses is refused by the writer first, with the same
// message, and the earlier file stays.
TEST_F(LookExtremesFixture, TheWriterRefusesWhatTheReaderWouldRefuse)
{
    const std::string f = File("kept.txt");
    gridio::SaveVisualProps(*G, f);
    const std::vector<std::string> kept = rtl::ReadTextFileLines(f);
    G->FixedFont()->SetSize(40000);
    try {
        gridio::SaveVisualProps(*G, f);
        ADD_FAILURE() << "saved";
    } catch (const rtl::EConvertError& e) {
        EXPECT_EQ(e.Message(), "'40000' is not a valid font size");
    }
    EXPECT_EQ(rtl::ReadTextFileLines(f), kept);
}

} // namespace GridLookExtremesTest
