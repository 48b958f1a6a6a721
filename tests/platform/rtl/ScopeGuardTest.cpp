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

// A second start inside a running operation is refused, and leaving it (by
// a return or a raise) leaves the first one marked; the first one's end
// clears the mark, also when it ends by a raise.
TEST(ScopeGuard, ASingleRunRefusesASecondStartAndLeavesTheFirstMarked) {
  const char* running = nullptr;
  bool innerEntered = true;
  EXPECT_THROW(
      {
        rtl::TSingleRun<const char*> outer(running, "printing");
        ASSERT_TRUE(outer.Entered());
        try {
          rtl::TSingleRun<const char*> inner(running, "preparing");
          innerEntered = inner.Entered();
          throw std::runtime_error("refused");
        } catch (const std::runtime_error&) {
        }
        EXPECT_STREQ(running, "printing");
        throw std::runtime_error("the handler raised");
      },
      std::runtime_error);
  EXPECT_FALSE(innerEntered);
  EXPECT_EQ(running, nullptr);
  rtl::TSingleRun<const char*> again(running, "preparing");
  EXPECT_TRUE(again.Entered());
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
void TGrid::SavedByHand(int rows)
{
    const bool was = FInternal;
    FInternal = true;
    SetRowCount(rows);
    FInternal = was;
}
void TGrid::CountedAroundAnIfElse(bool nested)
{
    ++FLayoutLock;
    if (nested) {
        MoveBlock();
    } else {
        MoveOne();
    }
    --FLayoutLock;
}
void TGrid::GivenBackAfterAnIfElse(bool moveRow)
{
    const bool entered = FEntered;
    FEntered = false;
    if (moveRow) {
        SetRow(FSortRow);
    } else if (FOldRow >= 0) {
        SetRow(FOldRow);
    }
    FEntered = entered;
}
void TPages::SwitchPage(TSheet* page)
{
    rtl::TFreeWatch self(this);
    {
        rtl::TRestoreOnExit<bool> switching(FSwitching, true);
        ShowSheet(page);
    }
    if (self.Gone()) return;
    auto shown = rtl::OnScopeExit([this] { FShownCount = 0; });
    ShowSheet(page);
}
void TPages::SwitchWatched(TSheet* page)
{
    rtl::TFreeWatch self(this);
    rtl::TRestoreWhileThere switching(self, FWatchedSwitch, true);
    auto shown = rtl::OnScopeExit([&] { if (!self.Gone()) FWatchedCount = 0; });
    ShowSheet(page);
}
void TGrid::CopiedInAndOut(int x)
{
    TRect hover = FHover;
    Measure(x, &hover);
    FHover = hover;
}
)";
  const tectest::TSourceCheckRun run = scope_guard_test::RunCheck(root.string());
  std::filesystem::remove_all(root);
  EXPECT_EQ(run.Status, 1) << run.Output;
  EXPECT_NE(run.Output.find("ByHand: FBusy"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("CountedByHand: FLock"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("SavedByHand: FInternal saved in was"), std::string::npos) << run.Output;
  // A pair around an if/else opened after the set runs in one pass whichever branch is taken.
  EXPECT_NE(run.Output.find("CountedAroundAnIfElse: FLayoutLock"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("GivenBackAfterAnIfElse: FEntered saved in entered"), std::string::npos) << run.Output;
  // A guard writing back into an object its function watches for being freed.
  EXPECT_NE(run.Output.find("SwitchPage: FSwitching put back by TRestoreOnExit"), std::string::npos) << run.Output;
  EXPECT_NE(run.Output.find("SwitchPage: FShownCount written by a scope-exit action"), std::string::npos)
      << run.Output;
  for (const char* quiet : {"FQuiet", "FInside", "FSorting", "FHover", "FWatchedSwitch", "FWatchedCount"})
    EXPECT_EQ(run.Output.find(quiet), std::string::npos) << quiet << " reported:\n" << run.Output;
}

// A guard whose action calls out: left normally, the action's raise reaches
// the caller; left by a raise, the action still runs and that first raise
// is the one the caller gets (no second raise ends the program).
TEST(ScopeGuard, ACallingOutGuardRaisesOnlyWhenNothingElseDoes) {
  int runs = 0;
  auto raising = [&] {
    ++runs;
    throw std::logic_error("from the action");
  };
  try {
    auto end = rtl::OnScopeExitCallingOut(raising);
  } catch (const std::logic_error&) {
    runs += 10;
  }
  EXPECT_EQ(runs, 11);
  try {
    auto end = rtl::OnScopeExitCallingOut(raising);
    throw std::runtime_error("from the scope");
  } catch (const std::runtime_error& e) {
    EXPECT_STREQ(e.what(), "from the scope");
  }
  EXPECT_EQ(runs, 12);
  {
    auto end = rtl::OnScopeExitCallingOut(raising);
    end.Dismiss();
  }
  EXPECT_EQ(runs, 12);
}

// The check also finds actions that may not raise yet reach a caller's
// event (a destructor, an OnScopeExit action, the action of a guard built
// on TScopeExit), and Begin/End pairs that count only under a condition.
TEST(ScopeGuard, TheCheckFindsCallingOutGuardsAndOneSidedCounts) {
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("calling-out-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "grid");
  std::ofstream(root / "grid" / "Sample.h") << R"(
class TGrid : public TBase {
public:
    void EndUpdate();
    void Recount() { if (OnFooterCalc) OnFooterCalc(this); }
    void Quiet() { FCount = 0; }
};
struct TEnd {
    TGrid* G;
    void operator()() const;
};
class TLockScope : public rtl::TScopeExit<TEnd> {
};
class TList {
public:
    void EndChanges() { if (FOnChange) FOnChange(this); }
    std::function<void(TList*)> FOnChange;
};
template <typename L>
struct TListGuard {
    L* List;
    explicit TListGuard(L* l) : List(l) {}
    ~TListGuard() { List->EndChanges(); }
};
)";
  std::ofstream(root / "grid" / "Sample.cpp") << R"(
void TGrid::EndUpdate()
{
    if (FUpdateCount <= 0) return;
    --FUpdateCount;
    Recount();
}
void TEnd::operator()() const
{
    G->EndUpdate();
}
struct TUnlock {
    TGrid& G;
    ~TUnlock() { G.EndUpdate(); }
};
struct TQuietEnd {
    TGrid& G;
    ~TQuietEnd() { G.Quiet(); }
};
TGrid::~TGrid()
{
    Recount();
}
struct THandedOnGrid : public TGrid {
    ~THandedOnGrid() { rtl::CallOutWhileDestroying(this, [this] { Recount(); }); }
};
void TGrid::Arrange()
{
    auto done = rtl::OnScopeExit([this] { Recount(); });
    auto calm = rtl::OnScopeExit([this] { Quiet(); });
    auto fine = rtl::OnScopeExitCallingOut([this] { EndUpdate(); });
}
void TGrid::Import()
{
    struct TUpdate {
        TGrid& G;
        ~TUpdate() { G.EndUpdate(); }
    } update{*this};
    Read();
}
void TGrid::Export()
{
    struct TMayRaise {
        TGrid& G;
        ~TMayRaise() noexcept(false) { G.EndUpdate(); }
    } update{*this};
    Write();
}
void TPages::BeginUpdate()
{
    if (!Visible() || IsLoading()) return;
    ++FUpdateCount;
    Perform(0);
}
void TPages::EndUpdate()
{
    if (!Visible()) return;
    if (FUpdateCount > 0) --FUpdateCount;
}
void TPages::BeginDrawing()
{
    ++FDrawLock;
    if (!Visible()) return;
    Perform(0);
}
void TPages::EndDrawing()
{
    if (FDrawLock <= 0) return;
    --FDrawLock;
}
)";
  const tectest::TSourceCheckRun run = scope_guard_test::RunCheck(root.string());
  std::filesystem::remove_all(root);
  EXPECT_EQ(run.Status, 1) << run.Output;
  // A component's destructor reaching an event is found, unless the step
  // hands its raise on through CallOutWhileDestroying; so are guards of a
  // template's member and guards defined inside a function.
  for (const char* found : {"TEnd::operator", "TUnlock::~TUnlock", "TGrid::~TGrid may not raise, yet calls out: TGrid::Recount",
                            "TGrid::Arrange (OnScopeExit action) may not raise, yet calls out: TGrid::Recount -> OnFooterCalc",
                            "TPages::BeginUpdate/EndUpdate: EndUpdate takes FUpdateCount down only unless !Visible()",
                            "TListGuard::~TListGuard may not raise, yet calls out: TList::EndChanges -> FOnChange",
                            "TGrid::Import (its local ~TUpdate) may not raise, yet calls out: TGrid::EndUpdate"})
    EXPECT_NE(run.Output.find(found), std::string::npos) << found << " not reported:\n" << run.Output;
  for (const char* quiet : {"TQuietEnd", "BeginDrawing", "THandedOnGrid", "TGrid::Export"})
    EXPECT_EQ(run.Output.find(quiet), std::string::npos) << quiet << " reported:\n" << run.Output;
  // The guard that may raise is no finding: two lambdas of Arrange are, one.
  EXPECT_EQ(run.Output.find("TGrid::Arrange (OnScopeExit action) may not raise, yet calls out: TGrid::Quiet"),
            std::string::npos);
}
