// The edits on an X display, where the window system keeps a selection that
// a middle click pastes.  Run through tests/app/run_on_x_display.sh, which
// starts the display and names it in TEC_X_DISPLAY; skipped without it.
#include <gtest/gtest.h>

#include <cstdlib>

#include "controls/ExEdBtn.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StdCtrls.h"

using namespace controls;
using namespace gui;

// A middle click pastes through the edit's WM_PASTE: the editor gate, the
// typed edit's paste filter and a read-only edit refuse it as they refuse
// Ctrl+V; a plain edit and a memo take it.
TEST(ControlsOnXDisplay, MiddleClickPasteMeetsTheGateAndTheFilter)
{
    const char* display = std::getenv("TEC_X_DISPLAY");
    if (!display || !*display) GTEST_SKIP() << "no X display (run through run_on_x_display.sh)";
    // Before the application object exists: it connects to the display.
    setenv("DISPLAY", display, 1);
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    TForm form(nullptr);
    form.SetBounds(40, 40, 320, 260);
    auto edit = [&form]<class T>(T* e, int y) {
        e->SetParent(&form);
        e->SetBounds(20, y, 200, 21);
        return e;
    };
    auto* gated = edit(new TExEditBtn(&form), 10);
    gated->SetEditorEnabled(false);
    auto* numeric = edit(new TExEditBtn(&form), 40);
    numeric->SetEditType(TExEditType::etNumeric);
    auto* plain = edit(new TEdit(&form), 70);
    auto* readOnly = edit(new TEdit(&form), 100);
    readOnly->SetReadOnly(true);
    auto* memo = new TMemo(&form);
    memo->SetParent(&form);
    memo->SetBounds(20, 130, 200, 80);
    form.Show();
    Application->ProcessMessages();
    ASSERT_TRUE(sim::SetSelectionText("x")) << "the display keeps no selection";
    struct Case {
        TWinControl* edit;
        const char* before;
        const char* selection;
        const char* after;
    } const cases[] = {
        {gated, "abc", "42", "abc"},
        {numeric, "", "4a", ""},
        {numeric, "", "42", "42"},
        {plain, "", "xy", "xy"},
        {readOnly, "ab", "xy", "ab"},
        {memo, "", "line", "line"},
    };
    for (const Case& c : cases) {
        c.edit->SetText(c.before);
        ASSERT_TRUE(sim::SetSelectionText(c.selection));
        sim::Click(c.edit, 6, 6, TMouseButton::mbMiddle);
        Application->ProcessMessages();
        EXPECT_EQ(c.edit->Text(), c.after) << c.edit->Name() << " selection " << c.selection;
    }
    form.Hide();
}
