// Each test starts the program anew in this process: what a test or a
// program start it made left behind in the process is taken back when that
// test ends, as a new process would start without it.
//  - A Terminate that an earlier test's main window left behind (closed
//    outside a running loop): every later modal dialog would end at once
//    with Cancel.
//  - The notice, paths-question and sibling-launch handlers, which a
//    program start points at message boxes and a test at its own locals:
//    a later test's notice would open a dialog it does not expect, or
//    write into a test's freed vector.
//  - The string grids' data-exchange hooks a program start installs: a
//    later test's grid would copy, paste and print through them or not
//    depending on the tests run before it.
#include <gtest/gtest.h>

#include "app/AppMessages.h"
#include "app/SEPaths.h"
#include "grid/ExGridTypes.h"
#include "gridio/GridIOHooks.h"
#include "platform/gui/Forms.h"

namespace {

class TProgramPerTest : public ::testing::EmptyTestEventListener {
    void OnTestEnd(const ::testing::TestInfo&) override
    {
        if (gui::Application && gui::Application->Terminated()) gui::Application->CancelTerminate();
        app::ResetNoticeHandler();
        app::ResetPathsHandlers();
        grid::SetGridIOHooks(nullptr);
    }
};

const bool programPerTest = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TProgramPerTest);
    return true;
}();

// The first test leaves what a program start leaves; the second, run after
// it in the same process, finds none of it.
bool leftNoticeSeen = false;

TEST(ProgramPerTest, AProgramStartLeavesItsHandlersAndHooks)
{
    gridio::InstallGridIOHooks();
    app::AppNotice = [](const std::string&) { leftNoticeSeen = true; };
    app::PathsQuestion = [](const std::string&, const std::string&) { return true; };
    EXPECT_NE(grid::GridIOHooks(), nullptr);
}

TEST(ProgramPerTest, TheNextTestStartsWithoutThem)
{
    EXPECT_EQ(grid::GridIOHooks(), nullptr);
    app::ShowNotice("a notice");
    EXPECT_FALSE(leftNoticeSeen);
    EXPECT_FALSE(app::PathsQuestion("start it?", "title"));
}

} // namespace
