// The can-edit handler may free the grid it is asked about: every ask of it
// in the grid libraries is followed by a test of a free watch taken before
// the ask.  The check finds an unwatched ask, a watch made after the ask and
// a caller of an ask's wrapper, and the asks hidden in a move or the
// editor's opening in a small source tree, and leaves the
// watched, passed-on and explained forms alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/SourceCheck.h"

namespace can_edit_guard_check_test {

bool Reports(const std::string& output, const std::string& function) {
  return output.find(": TSample::" + function + ":") != std::string::npos;
}

} // namespace can_edit_guard_check_test

TEST(CanEditGuardCheck, EveryCanEditAskOfTheGridsIsFollowedByAFreeWatchTest) {
  const tectest::TSourceCheckRun run = tectest::RunSourceCheck("can-edit-guards.py", TEC_SOURCE_DIR);
  EXPECT_EQ(run.Status, 0) << run.Output;
}

TEST(CanEditGuardCheck, TheCheckFindsUnwatchedAsksAndLeavesWatchedOnesAlone) {
  using can_edit_guard_check_test::Reports;
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("can-edit-guards-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "grid");
  std::ofstream(root / "grid" / "Sample.cpp") << R"(
void TSample::Unwatched()
{
    bool can = true;
    CanEditBaseCell(1, 2, can);
    if (can) SetCellText(1, 2, "x");
}
void TSample::WatchMadeAfter()
{
    bool can = true;
    CanEditBaseCell(1, 2, can);
    const rtl::TFreeWatch self(this);
    if (self.Gone() || !can) return;
    Repaint();
}
void TSample::WalkEditable(int step)
{
    if (IsEditable(step, 2)) MoveColRow(step, 2);
}
void TSample::CallsTheWrapper()
{
    WalkEditable(1);
    Repaint();
}
void TSample::MovesOn()
{
    MoveColRow(1, 2, true, true);
    ShowEditor();
}
void TSample::OpensThenReads()
{
    G.ShowInplaceEdit();
    Repaint();
}
void TSample::GoesOnAfterTrue()
{
    if (IsEditable(1, 2)) return;
    Repaint();
}
void TSample::Watched()
{
    const rtl::TFreeWatch self(this);
    bool can = true;
    CanEditBaseCell(1, 2, can);
    if (self.Gone()) return;
    Repaint();
}
void TSample::MemberWatch()
{
    const bool editable = G.IsEditable(1, 2);
    if (Alive.Gone()) return;
    Repaint();
}
void TSample::RefusalReturns()
{
    if (Busy() && !IsEditable(1, 2)) return;
    Repaint();
}
bool TSample::CanEditHere()
{
    return IsEditable(1, 2);
}
void TSample::LastStep()
{
    Repaint();
    WalkEditable(1);
}
void TSample::LoopWatched()
{
    const rtl::TFreeWatch self(this);
    for (int c = 0; !self.Gone() && c < ColCount(); ++c)
        if (IsEditable(c, 2)) Mark(c);
}
void TSample::Said()
{
    bool can = true;
    // can-edit: the sample's own grid, held by the caller
    CanEditCell(1, 2, can);
    Repaint();
}
)";
  const tectest::TSourceCheckRun run = tectest::RunSourceCheck("can-edit-guards.py", root.string());
  std::filesystem::remove_all(root);
  EXPECT_EQ(run.Status, 1) << run.Output;
  // A wrapper named as an ask (WalkEditable) holds the ask for its callers;
  // one that only returns the answer (CanEditHere) passes it on.
  for (const char* f : {"Unwatched", "WatchMadeAfter", "WalkEditable", "CallsTheWrapper", "GoesOnAfterTrue", "MovesOn",
                        "OpensThenReads"})
    EXPECT_TRUE(Reports(run.Output, f)) << f << "\n" << run.Output;
  for (const char* f : {"Watched", "MemberWatch", "RefusalReturns", "CanEditHere", "LastStep", "LoopWatched", "Said"})
    EXPECT_FALSE(Reports(run.Output, f)) << f << "\n" << run.Output;
}
