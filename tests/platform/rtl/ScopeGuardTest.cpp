// The scope guards put state back on every way out of a scope.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>

#include "platform/rtl/ScopeGuard.h"
#include "tests/common/SourceCheck.h"

namespace {

void RaiseInside(bool& flag, int& count, int& exits) {
  rtl::TRestoreOnExit busy(flag, true);
  rtl::TCountOnExit nested(count);
  auto leave = rtl::OnScopeExit([&] { ++exits; });
  EXPECT_TRUE(flag);
  EXPECT_EQ(count, 1);
  throw std::runtime_error("handler failed");
}

} // namespace

TEST(ScopeGuard, StateIsBackAfterAnExceptionAndAfterAReturn) {
  bool flag = false;
  int count = 0;
  int exits = 0;
  EXPECT_THROW(RaiseInside(flag, count, exits), std::runtime_error);
  EXPECT_FALSE(flag);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(exits, 1);
  {
    rtl::TRestoreOnExit busy(flag, true);
    auto leave = rtl::OnScopeExit([&] { ++exits; });
    leave.Dismiss();
  }
  EXPECT_FALSE(flag);
  EXPECT_EQ(exits, 1);
}

TEST(ScopeGuard, RestoreKeepsTheValueOfTheScopesStart) {
  int level = 3;
  {
    rtl::TRestoreOnExit keep(level);
    level = 7;
    level = 9;
  }
  EXPECT_EQ(level, 3);
}

// An action that calls out may raise: left normally, its exception reaches
// the caller; left by another exception, it still runs and the first
// exception is the one the caller sees (no second one ends the program).
TEST(ScopeGuard, AnActionThatCallsOutRaisesOnlyWhenNothingElseIsInFlight) {
  struct TFirst : std::runtime_error {
    TFirst() : std::runtime_error("first") {}
  };
  int runs = 0;
  auto leaveNormally = [&] {
    auto end = rtl::OnScopeExitCallingOut([&] {
      ++runs;
      throw std::logic_error("from the action");
    });
  };
  EXPECT_THROW(leaveNormally(), std::logic_error);
  EXPECT_EQ(runs, 1);
  auto leaveByRaise = [&] {
    auto end = rtl::OnScopeExitCallingOut([&] {
      ++runs;
      throw std::logic_error("from the action");
    });
    throw TFirst();
  };
  EXPECT_THROW(leaveByRaise(), TFirst);
  EXPECT_EQ(runs, 2);
  {
    auto once = rtl::OnScopeExitCallingOut([&] { ++runs; });
    once.Run();
    auto never = rtl::OnScopeExitCallingOut([&] { ++runs; });
    never.Dismiss();
  }
  EXPECT_EQ(runs, 3);
}

// The libraries' sources hold no "set a flag or counter, call out, clear
// it" written by hand; the check finds such a pair in a small source tree
// and leaves the guarded forms alone.
namespace scope_guard_test {

tectest::TSourceCheckRun RunCheck(const std::string& root) {
  return tectest::RunSourceCheck("hand-flag-guards.py", root);
}

} // namespace scope_guard_test

TEST(ScopeGuard, NoLibraryClearsAFlagByHandAroundACall) {
  const tectest::TSourceCheckRun run = scope_guard_test::RunCheck(TEC_SOURCE_DIR);
  EXPECT_EQ(run.Status, 0) << run.Output;
}

TEST(ScopeGuard, TheCheckFindsAHandClearedFlagAndCounter) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("hand-flags-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "grid");
  std::ofstream(root / "grid" / "Sample.cpp") << R"(
void TGrid::ByHand()
{
    FBusy = true;
    if (OnChange) OnChange(this);
    FBusy = false;
}
void TGrid::CountedByHand()
{
    ++FLock;
    Arrange();
    --FLock;
}
void TGrid::Guarded()
{
    rtl::TRestoreOnExit busy(FQuiet, true);
    if (OnChange) OnChange(this);
}
void TGrid::Branches(int msg)
{
    if (msg == 1) {
        FInside = true;
        Repaint();
    } else {
        FInside = false;
        Repaint();
    }
}
void TGrid::TakenBack()
{
    FSorting = true;
    auto done = rtl::OnScopeExit([this] { FSorting = false; });
    Sort();
}
)";
  const tectest::TSourceCheckRun run = scope_guard_test::RunCheck(root.string());
  std::filesystem::remove_all(root);
  EXPECT_EQ(run.Status, 1) << run.Output;
  EXPECT_NE(run.Output.find("ByHand: FBusy"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("CountedByHand: FLock"), std::string::npos) << run.Output;
  for (const char* quiet : {"FQuiet", "FInside", "FSorting"})
    EXPECT_EQ(run.Output.find(quiet), std::string::npos) << quiet << " reported:\n" << run.Output;
}
