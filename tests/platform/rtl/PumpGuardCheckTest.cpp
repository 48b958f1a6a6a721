// A long operation that lets window messages through (a modal form or a
// message box among them) must stop once a handler there freed what it works on: every pump of the libraries is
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
void TSample::Modal()
{
    TSettingsForm form(nullptr);
    if (form.ShowModal() == mrOk) FRows->Next();
}
void TSample::Asked()
{
    if (MessageDlg("Delete?", mtConfirmation, {mbYes, mbNo}) == mrYes) FRows->Delete();
}
void TSample::Chosen()
{
    TOpenDialog dialog(nullptr);
    if (dialog.Execute()) FRows->Load(dialog.FileName);
}
void TSample::ModalWatched()
{
    const rtl::TFreeWatch self(this);
    TSettingsForm form(nullptr);
    if (form.ShowModal() != mrOk || self.Gone()) return;
    FRows->Next();
}
void TSample::ShowMessage(const std::string& text)
{
    FPanel->SetCaption(text);
}
void TSample::Notice()
{
    ShowMessage("saving");
    FRows->Save();
}
void TSample::ConfirmClear()
{
    // pump: the box is all of it; its callers hold the pump
    MessageBox("Clear?", "", MB_OKCANCEL);
}
void TSample::Clear()
{
    ConfirmClear();
    FRows->Clear();
}
void TSample::Run()
{
    FRunner->Execute();
    FRows->Next();
}
)";
  const tectest::TSourceCheckRun run = tectest::RunSourceCheck("pump-guards.py", root.string());
  std::filesystem::remove_all(root);
  EXPECT_EQ(run.Status, 1) << run.Output;
  // Modal forms, message boxes and dialogs run nested pumps too; so do the
  // libraries' wrappers of them, named as such, also where the wrapper says
  // why it needs no watch itself.  An Execute that is no dialog's, and a
  // class's own method that shares a platform pump's name, are none.
  for (const char* f : {"Unguarded", "PumpRows", "CallsTheWrapper", "Modal", "Asked", "Chosen", "Clear"})
    EXPECT_TRUE(Reports(run.Output, f)) << f << "\n" << run.Output;
  for (const char* f : {"Watched", "Held", "Said", "ModalWatched", "Notice", "ConfirmClear", "Run"})
    EXPECT_FALSE(Reports(run.Output, f)) << f << "\n" << run.Output;
}
