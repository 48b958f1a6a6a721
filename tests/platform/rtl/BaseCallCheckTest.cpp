// A base class's event method fires the caller's handler, which may free the
// control: every such call the libraries go on after is followed by a test
// of a free watch taken before it.  The check finds the unwatched call, a
// watch made after the call and a watch never tested after it, in a small
// source tree (of the event methods and of the message methods, whose base
// turns a message into an event), and leaves the watched, last-step,
// explained and press-helper forms alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/SourceCheck.h"

namespace base_call_check_test {

// Matches a finding by the sample method's qualified name with its colons on both sides, so
// "MouseDown" does not also match the finding for "DoMouseWheelDown".
bool Reports(const std::string& output, const std::string& function)
{
    return output.find(": TSample::" + function + ":") != std::string::npos;
}

}  // namespace base_call_check_test

// Runs the check over the whole source tree; status 0 means it found nothing, and the output is
// printed to show any findings.
TEST(BaseCallCheck, EveryBaseEventCallOfTheLibrariesIsFollowedByAFreeWatchTest)
{
    const tectest::TSourceCheckRun run = tectest::RunSourceCheck("base-call-guards.py", TEC_SOURCE_DIR);
    EXPECT_EQ(run.Status, 0) << run.Output;
}

TEST(BaseCallCheck, TheCheckFindsUnwatchedBaseCallsAndLeavesWatchedOnesAlone)
{
    using base_call_check_test::Reports;
    // The process id in the folder name keeps two test processes running at once from writing into
    // the same tree.
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("base-call-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "controls");
    // Each sample method stands for one form: a base call the method goes on after with no watch,
    // a watch taken after the call, a watch never tested, a base call inside a condition, a
    // helper's qualified base call, and message methods, against the same calls watched, made
    // last, explained by a "base-call:" comment or wrapped in the press helper.
    std::ofstream(root / "controls" / "Sample.cpp") << R"(
void TSample::KeyPress(char16_t& key)
{
    TCustomControl::KeyPress(key);
    if (key == 0) return;
    FText += key;
}
void TSample::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    gui::TCustomControl::MouseDown(button, shift, x, y);
    const rtl::TFreeWatch self(this);
    if (self.Gone()) return;
    FDown = true;
}
void TSample::KeyUp(uint16_t& key, TShiftState shift)
{
    const rtl::TFreeWatch self(this);
    TCustomControl::KeyUp(key, shift);
    FUp = true;
}
bool TSample::DoMouseWheelDown(TShiftState shift, TPoint at)
{
    if (TCustomControl::DoMouseWheelDown(shift, at)) return true;
    return Scroll(1);
}
void TSample::MoveFromHelper() { G.TBaseGrid::MouseMove(shift, x, y); G.Hover(); }
void TSample::Watched(uint16_t& key, TShiftState shift)
{
    const rtl::TFreeWatch self(this);
    TCustomControl::KeyDown(key, shift);
    if (self.Gone() || key == 0) return;
    FKeys++;
}
bool TSample::DoMouseWheelUp(TShiftState shift, TPoint at)
{
    const rtl::TFreeWatch self(this);
    if (TCustomControl::DoMouseWheelUp(shift, at) || self.Gone()) return true;
    return Scroll(-1);
}
void TSample::Click() { FClicked = true; TCustomControl::Click(); }
void TSample::Resize()
{
    if (FBusy) {
        TCustomControl::Resize();
        return;
    }
    // base-call: no handler, the base only lays the children out
    TWinControl::Resize();
    Layout();
}
void TSample::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (!gui::EndPressAround(*this, FDragging, FDown, FState, [&] { TGraphicControl::MouseUp(button, shift, x, y); }))
        return;
    Clicked();
}
void TSample::Dispatch(TMessage& m)
{
    switch (m.Msg) {
    case CM_MOUSELEAVE:
        TCustomEdit::Dispatch(m);
        FHot = false;
        return;
    default: break;
    }
    TCustomEdit::Dispatch(m);
}
void TSample::CMExit(TMessage& m) { TWinControl::CMExit(m); FHasFocus = false; }
void TSample::WMSize(TMessage& m) { gui::TWinControl::WMSize(m); Layout(); }
void TSample::WndProc(TMessage& m)
{
    const rtl::TFreeWatch self(this);
    TCustomPanel::WndProc(m);
    if (self.Freed()) return;
    if (m.Msg == WM_DESTROY) SavePosition();
}
void TSample::CNCommand(TMessage& m) { Refresh(); TCustomListBox::CNCommand(m); }
void TSample::Hooked()
{
    FChild->OnKeyDown = [this](rtl::TObject*, uint16_t& key, TShiftState shift) {
        TWinControl::KeyDown(key, shift);
    };
}
)";
    const tectest::TSourceCheckRun run = tectest::RunSourceCheck("base-call-guards.py", root.string());
    // The tree is removed right after the run, since everything tested afterwards is in the
    // captured output.
    std::filesystem::remove_all(root);
    // Status 1 means the check found at least one unwatched call.
    EXPECT_EQ(run.Status, 1) << run.Output;
    // KeyPress reads the key after the base call; MouseDown's watch comes after it; KeyUp never
    // tests its watch; DoMouseWheelDown goes on when the condition is false; MoveFromHelper goes
    // on to Hover; Dispatch, CMExit and WMSize go on after a message method's base.
    for (const char* f : {"KeyPress", "MouseDown", "KeyUp", "DoMouseWheelDown", "MoveFromHelper", "Dispatch", "CMExit",
                          "WMSize"})
        EXPECT_TRUE(Reports(run.Output, f)) << f << "\n" << run.Output;
    // Watched and WndProc test their watch, and DoMouseWheelUp tests it in the same condition.
    // Click, CNCommand, the lambda in Hooked and the busy branch of Resize make the base call
    // last. The other branch of Resize is explained by its comment, and MouseUp passes the call to
    // EndPressAround.
    for (const char* f : {"Watched", "DoMouseWheelUp", "Click", "Resize", "MouseUp", "Hooked", "WndProc", "CNCommand"})
        EXPECT_FALSE(Reports(run.Output, f)) << f << "\n" << run.Output;
}

// The grid's per-cell hooks whose own body (or the body of a class it is built
// on) fires a handler, directly or through another such hook, count as event
// methods; a hook that fires nothing, a returned base call and a class off the
// grid's line do not.
TEST(BaseCallCheck, TheGridsHooksThatFireAHandlerAreCheckedInTheirOverrides)
{
    using base_call_check_test::Reports;
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("base-call-hooks-" + std::to_string(::getpid()));
    // gridbase holds the base grid, grid holds the grid classes with their hooks, and gridio holds
    // the overrides being checked.
    for (const char* folder : {"grid", "gridbase", "gridio"}) std::filesystem::create_directories(root / folder);
    std::ofstream(root / "gridbase" / "BaseGrid.h") << R"(
class TBaseGrid : public TCustomGrid {
protected:
    virtual std::string GetEditText(int aCol, int aRow);
};
)";
    // Firing OnGetEditText here makes GetEditText an event method for every class built on
    // TBaseGrid.
    std::ofstream(root / "gridbase" / "BaseGrid.cpp") << R"(
std::string TBaseGrid::GetEditText(int aCol, int aRow)
{
    std::string text = Cells(aCol, aRow);
    if (const auto handler = OnGetEditText) handler(this, aCol, aRow, text);
    return text;
}
)";
    // TOtherGrid derives from TCustomGrid, not TBaseGrid, so its hook is off the grid's line.
    std::ofstream(root / "grid" / "ExGrid.h") << R"(
class TExStringGrid : public TBaseGrid {
protected:
    virtual void GetCellColor(int aCol, int aRow, TBrush* brush);
    virtual TCellType GetCellType(int aCol, int aRow);
    virtual int GetSpan(int aCol);
    std::string GetEditText(int aCol, int aRow) override;
};
class TOtherGrid : public TCustomGrid {
    virtual void GetCellLook(int aCol, int aRow);
};
)";
    // GetCellColor fires a handler directly, and GetCellType fires one through GetCellColor.
    // GetEditText counts through the base body it returns. GetSpan fires nothing, and TOtherGrid's
    // firing hook is off the line.
    std::ofstream(root / "grid" / "ExGridHooks.cpp") << R"(
void TExStringGrid::GetCellColor(int aCol, int aRow, TBrush* brush)
{
    if (const auto handler = OnGetCellColor) handler(this, aCol, aRow, brush);
}
TCellType TExStringGrid::GetCellType(int aCol, int aRow) { GetCellColor(aCol, aRow, nullptr); return ctEmpty; }
int TExStringGrid::GetSpan(int aCol) { return FSpans[aCol]; }
std::string TExStringGrid::GetEditText(int aCol, int aRow) { return TBaseGrid::GetEditText(aCol, aRow); }
void TOtherGrid::GetCellLook(int aCol, int aRow)
{
    if (const auto handler = OnGetCellLook) handler(this, aCol, aRow);
}
)";
    // The first three overrides go on after a base hook that fires a handler, with no watch.
    // GetSpan's base fires nothing, GetCellLook's base is off the line, ReturnedText returns the
    // base call, and WatchedColor tests its watch.
    std::ofstream(root / "gridio" / "Sample.cpp") << R"(
void TSample::GetCellColor(int aCol, int aRow, TBrush* brush)
{
    TExStringGrid::GetCellColor(aCol, aRow, brush);
    brush->SetColor(FColumnColor);
}
TCellType TSample::GetCellType(int aCol, int aRow)
{
    const TCellType t = TExStringGrid::GetCellType(aCol, aRow);
    return FPageMode ? ctDataCheckBox : t;
}
std::string TSample::GetEditText(int aCol, int aRow)
{
    std::string text = TExStringGrid::GetEditText(aCol, aRow);
    return FActive ? FieldText(aCol) : text;
}
int TSample::GetSpan(int aCol)
{
    const int n = TExStringGrid::GetSpan(aCol);
    return n + FExtra;
}
void TSample::GetCellLook(int aCol, int aRow)
{
    TOtherGrid::GetCellLook(aCol, aRow);
    FLooked = true;
}
std::string TSample::ReturnedText(int aCol, int aRow)
{
    if (FActive) return TExStringGrid::GetEditText(aCol, aRow);
    return FieldText(aCol);
}
void TSample::WatchedColor(int aCol, int aRow, TBrush* brush)
{
    const rtl::TFreeWatch self(this);
    TExStringGrid::GetCellColor(aCol, aRow, brush);
    if (self.Gone()) return;
    brush->SetColor(FColumnColor);
}
)";
    const tectest::TSourceCheckRun run = tectest::RunSourceCheck("base-call-guards.py", root.string());
    std::filesystem::remove_all(root);
    // Status 1 because at least one override is unwatched.
    EXPECT_EQ(run.Status, 1) << run.Output;
    // These hooks fire a handler directly, through another hook or through the base body.
    for (const char* f : {"GetCellColor", "GetCellType", "GetEditText"})
        EXPECT_TRUE(Reports(run.Output, f)) << f << "\n" << run.Output;
    // These are the forms the check must leave alone: a hook that fires nothing, a class off the
    // line, a returned base call and a watched call.
    for (const char* f : {"GetSpan", "GetCellLook", "ReturnedText", "WatchedColor"})
        EXPECT_FALSE(Reports(run.Output, f)) << f << "\n" << run.Output;
}
