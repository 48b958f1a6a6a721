// A long operation that lets window messages through must stop once a
// handler there freed what it works on: every pump of the libraries is
// followed by a test of a free watch (or says why its owner cannot go).  The
// check finds an unguarded pump, and a caller of a wrapper of one, in a
// small source tree and leaves the guarded forms alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/SourceCheck.h"

namespace pump_guard_check_test {

bool Reports(const std::string& output, const std::string& function) {
  return output.find(": TSample::" + function + ":") != std::string::npos;
}

} // namespace pump_guard_check_test

TEST(PumpGuardCheck, EveryPumpOfTheLibrariesIsFollowedByAFreeWatchTest) {
  const tectest::TSourceCheckRun run = tectest::RunSourceCheck("pump-guards.py", TEC_SOURCE_DIR);
  EXPECT_EQ(run.Status, 0) << run.Output;
}

TEST(PumpGuardCheck, TheCheckFindsUnguardedPumpsAndLeavesGuardedOnesAlone) {
  using pump_guard_check_test::Reports;
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("pump-guards-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "report");
  std::ofstream(root / "report" / "Sample.cpp") << R"(
void TSample::Unguarded()
{
    Application->ProcessMessages();
    FRows->Next();
}
void TSample::PumpRows()
{
    gui::Application->HandleMessage();
}
void TSample::CallsTheWrapper()
{
    PumpRows();
    FRows->Next();
}
void TSample::Watched()
{
    const rtl::TFreeWatch self(this);
    Application->ProcessMessages();
    if (self.Gone()) return;
    FRows->Next();
}
void TSample::Held()
{
    rtl::TOwnerHold hold(this);
    Application->ProcessMessages();
    if (hold.OwnerGone()) SetTerminated(true);
}
void TSample::Said()
{
    // pump: the last step; nothing of the sample is touched after it
    Application->ProcessMessages();
}
)";
  const tectest::TSourceCheckRun run = tectest::RunSourceCheck("pump-guards.py", root.string());
  std::filesystem::remove_all(root);
  EXPECT_EQ(run.Status, 1) << run.Output;
  for (const char* f : {"Unguarded", "PumpRows", "CallsTheWrapper"})
    EXPECT_TRUE(Reports(run.Output, f)) << f << "\n" << run.Output;
  for (const char* f : {"Watched", "Held", "Said"})
    EXPECT_FALSE(Reports(run.Output, f)) << f << "\n" << run.Output;
}
