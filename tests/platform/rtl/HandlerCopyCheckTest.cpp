// A handler may assign its own event while it runs; the libraries call a
// copy of every event, never the slot itself.  The check finds a call from
// the slot, plain, behind a condition or through another object, and leaves
// calls from a copy alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/SourceCheck.h"

TEST(HandlerCopyCheck, EveryHandlerOfTheLibrariesIsCalledFromACopy)
{
    const tectest::TSourceCheckRun run = tectest::RunSourceCheck("handler-copy-guards.py", TEC_SOURCE_DIR);
    EXPECT_EQ(run.Status, 0) << run.Output;
}

TEST(HandlerCopyCheck, TheCheckFindsCallsFromTheSlotAndLeavesCopiesAlone)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("handler-copy-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "grid");
    std::ofstream(root / "grid" / "Sample.cpp") << R"(
void TSample::Plain() { if (OnChange) OnChange(this); }
void TSample::Behind() { if (FReady && OnChange) OnChange(this); }
void TSample::Through() { if (item->OnClick) item->OnClick(item); }
void TSample::Copied() { if (const auto handler = OnChange) handler(this); }
void TSample::CopiedBehind()
{
    if (FReady) {
        if (const auto handler = OnChange) handler(this);
    }
}
)";
    const tectest::TSourceCheckRun run = tectest::RunSourceCheck("handler-copy-guards.py", root.string());
    std::filesystem::remove_all(root);
    EXPECT_EQ(run.Status, 1) << run.Output;
    for (const char* line : {"Sample.cpp:2:", "Sample.cpp:3:", "Sample.cpp:4:"})
        EXPECT_NE(run.Output.find(line), std::string::npos) << line << "\n" << run.Output;
    for (const char* line : {"Sample.cpp:5:", "Sample.cpp:8:"})
        EXPECT_EQ(run.Output.find(line), std::string::npos) << line << "\n" << run.Output;
}
