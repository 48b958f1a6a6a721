// The libraries call no pair (BeginUpdate and EndUpdate, DisableControls and
// EnableControls, BeginDoc and EndDoc, a progress start and stop, ...) around
// a call with the second call written by hand: a handler raising between the
// two would leave the first undone for good.  The check finds such a pair in
// a small source tree and leaves the guarded forms alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/SourceCheck.h"

namespace call_pair_check_test {

bool Reports(const std::string& output, const std::string& function) {
  return output.find(": TSample::" + function + ":") != std::string::npos;
}

} // namespace call_pair_check_test

TEST(CallPairCheck, NoLibraryUndoesACallPairByHandAroundACall) {
  const tectest::TSourceCheckRun run = tectest::RunSourceCheck("call-pair-guards.py", TEC_SOURCE_DIR);
  EXPECT_EQ(run.Status, 0) << run.Output;
}

TEST(CallPairCheck, TheCheckFindsHandPairsAndLeavesGuardedOnesAlone) {
  using call_pair_check_test::Reports;
  const std::filesystem::path root =
      std::filesystem::temp_directory_path() / ("call-pairs-" + std::to_string(::getpid()));
  std::filesystem::create_directories(root / "platform");
  std::filesystem::create_directories(root / "gridio");
  // The pairs come from the declarations, not from a list in the check.
  std::ofstream(root / "platform" / "Sample.h") << R"(
class TSample {
public:
    void BeginUpdate();
    void EndUpdate();
    void DisableControls();
    void EnableControls();
    void BeginDoc();
    void EndDoc();
    void Abort();
    void InternalOnProgressStart(int type);
    void InternalOnProgressStop(int type);
};
)";
  std::ofstream(root / "gridio" / "Sample.cpp") << R"(
void TSample::ControlsByHand()
{
    ds->DisableControls();
    for (ds->First(); !ds->Eof(); ds->Next()) Walk();
    ds->EnableControls();
}
void TSample::UpdateByHand()
{
    BeginUpdate();
    if (OnChange) OnChange(this);
    EndUpdate();
}
void TSample::ProgressByHand()
{
    Report->InternalOnProgressStart(2);
    PrintPages();
    Report->InternalOnProgressStop(2);
}
void TSample::Guarded()
{
    ds->DisableControls();
    auto enable = rtl::OnScopeExitCallingOut([this] { ds->EnableControls(); });
    Walk();
}
void TSample::Caught()
{
    printer->BeginDoc();
    try {
        PrintPages();
    } catch (...) {
        printer->Abort();
        throw;
    }
    printer->EndDoc();
}
void TSample::OtherReceivers()
{
    a->BeginUpdate();
    Fill();
    b->EndUpdate();
}
void TSample::Branches(bool on)
{
    if (on) BeginUpdate();
    else EndUpdate();
}
void TSample::NothingBetween()
{
    BeginUpdate();
    EndUpdate();
}
)";
  const tectest::TSourceCheckRun run = tectest::RunSourceCheck("call-pair-guards.py", root.string());
  std::filesystem::remove_all(root);
  EXPECT_EQ(run.Status, 1) << run.Output;
  for (const char* f : {"ControlsByHand", "UpdateByHand", "ProgressByHand"})
    EXPECT_TRUE(Reports(run.Output, f)) << f << "\n" << run.Output;
  for (const char* f : {"Guarded", "Caught", "OtherReceivers", "Branches", "NothingBetween"})
    EXPECT_FALSE(Reports(run.Output, f)) << f << "\n" << run.Output;
}
