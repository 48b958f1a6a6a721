// A window's normal bounds across maximising and restoring, as a program
// stores them to give them back at its next start; the window menu.
#include <gtest/gtest.h>

#include <vector>

#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/Messages.h"
#include "platform/gui/Monitors.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/WindowMenu.h"
#include "platform/gui/WindowPlacement.h"
#include "tests/common/TwoScreens.h"
#include "tests/platform/gui/GuiTestUtil.h"

namespace window_state_test {

using namespace gui;

TEST(WindowState, NormalBoundsSurviveMaximisingAndComeBackOnRestore)
{
    TForm form(nullptr);
    form.SetBounds(30, 40, 300, 200);
    EXPECT_EQ(form.NormalBounds(), Rect(30, 40, 330, 240));   // not shown yet
    form.SetWindowState(TWindowState::wsMaximized);          // applies when shown
    form.Show();
    Application->ProcessMessages();
    EXPECT_EQ(form.WindowState(), TWindowState::wsMaximized);
    EXPECT_GT(form.Width(), 300);
    EXPECT_EQ(form.NormalBounds(), Rect(30, 40, 330, 240));
    form.Hide();                                              // closing keeps both
    EXPECT_EQ(form.WindowState(), TWindowState::wsMaximized);
    EXPECT_EQ(form.NormalBounds(), Rect(30, 40, 330, 240));
    form.Show();
    form.SetWindowState(TWindowState::wsNormal);
    Application->ProcessMessages();
    EXPECT_EQ(form.WindowState(), TWindowState::wsNormal);
    EXPECT_EQ(form.Width(), 300);
    EXPECT_EQ(form.Height(), 200);
    form.SetBounds(50, 60, 320, 210);
    EXPECT_EQ(form.NormalBounds(), Rect(50, 60, 370, 270));
    form.Hide();
}

// A shown window reads back the bounds it was given, whatever frame the
// window system draws around it; its client area starts at that corner.
TEST(WindowState, ShownFormReadsBackTheBoundsItWasGiven)
{
    struct Case {
        TBorderStyle style;
        TRect bounds;
    };
    const Case cases[] = {
        {TBorderStyle::bsSizeable, Rect(30, 40, 330, 240)},
        {TBorderStyle::bsDialog, Rect(55, 65, 355, 265)},
        {TBorderStyle::bsToolWindow, Rect(70, 20, 270, 170)},
        {TBorderStyle::bsNone, Rect(10, 10, 210, 110)},
    };
    for (const Case& c : cases) {
        TForm form(nullptr);
        form.SetBorderStyle(c.style);
        form.SetBounds(0, 0, c.bounds.Width(), c.bounds.Height());
        form.Show();
        Application->ProcessMessages();
        // Moved only, then moved and resized.
        for (const TRect& r : {Rect(c.bounds.Left, c.bounds.Top, c.bounds.Left + c.bounds.Width(), c.bounds.Bottom),
                               Rect(c.bounds.Left + 7, c.bounds.Top + 9, c.bounds.Right + 27, c.bounds.Bottom + 19)}) {
            form.SetBounds(r.Left, r.Top, r.Width(), r.Height());
            Application->ProcessMessages();
            EXPECT_EQ(form.BoundsRect(), r) << static_cast<int>(c.style);
            EXPECT_EQ(form.NormalBounds(), r) << static_cast<int>(c.style);
            EXPECT_EQ(form.ClientOrigin(), TPoint(r.Left, r.Top)) << static_cast<int>(c.style);
        }
        form.Hide();
    }
}

namespace {
// A form whose window procedure grays window-menu commands on request.
class TMenuForm : public TForm {
public:
    using TForm::TForm;
    std::vector<uint32_t> GrayOnInit;
    int WindowMenuInits = 0;
    void WndProc(TMessage& m) override
    {
        TForm::WndProc(m);
        if (m.Msg != WM_INITMENUPOPUP || m.LParamHi() == 0) return;
        ++WindowMenuInits;
        for (uint32_t command : GrayOnInit)
            EnableMenuItem(reinterpret_cast<HMENU>(m.WParam), command, MF_BYCOMMAND | MF_GRAYED);
    }
};
bool Grayed(TCustomForm& form, uint32_t command)
{
    return (GetMenuState(GetSystemMenu(&form), command, MF_BYCOMMAND) & MF_GRAYED) != 0;
}
} // namespace

// A form centred on the screen opens on the screen of the active form, and
// one larger than the work area keeps its caption in sight.
TEST(WindowState, ScreenCentredFormOpensInSightOnTheActiveFormsScreen)
{
    const TRect area = Screen->WorkAreaRect();
    TForm big(nullptr);
    big.SetPosition(TPosition::poScreenCenter);
    big.SetBounds(0, 0, area.Width() + 400, area.Height() + 300);
    big.Show();
    EXPECT_GE(big.Top(), area.Top);
    EXPECT_GE(big.Left(), area.Left);
    EXPECT_LE(big.BoundsRect().Bottom, area.Bottom);
}

TEST(WindowState, ScreenCentredFormOpensOnTheSecondScreenOfTheActiveForm)
{
    if (!tectest::InAProcessWithTwoScreens("WindowState.ScreenCentredFormOpensOnTheSecondScreenOfTheActiveForm")) return;
    TForm main(nullptr);
    main.SetBoundsRect(Bounds(1000, 100, 600, 500));
    main.Show();
    main.SetFocus();
    Application->ProcessMessages();
    ASSERT_EQ(Screen->ActiveForm(), &main);
    const TRect b = MonitorFromPoint({1000, 100}).WorkareaRect;
    TForm* dialog = new TForm(&main);
    dialog->SetPosition(TPosition::poScreenCenter);
    dialog->SetBounds(0, 0, 300, 200);
    dialog->Show();
    EXPECT_EQ(dialog->BoundsRect(), Bounds(b.Left + (b.Width() - 300) / 2, b.Top + (b.Height() - 200) / 2, 300, 200));
}

// The window menu starts from what the border allows; what the form's
// window procedure grays reaches the window manager as fixed size and
// missing title-bar buttons.
// A form centred over its owner opens wholly on the screen, also where the
// owner stands at or beyond the screen's edge; one that fits stays centred.
TEST(WindowState, FormCentredOverItsOwnerOpensOnTheScreen)
{
    const TRect area = Screen->WorkAreaRect();
    const struct Case {
        TRect owner;
        TRect expected;
    } cases[] = {
        {Bounds(area.Left + 100, area.Top + 100, 400, 300), Bounds(area.Left + 150, area.Top + 150, 300, 200)},
        {Bounds(area.Right - 150, area.Top + 100, 400, 300), Bounds(area.Right - 300, area.Top + 150, 300, 200)},
        {Bounds(area.Left - 350, area.Bottom - 50, 400, 300), Bounds(area.Left, area.Bottom - 200, 300, 200)},
    };
    for (const Case& c : cases) {
        TForm owner(nullptr);
        owner.SetBoundsRect(c.owner);
        owner.Show();
        TForm* form = new TForm(&owner);
        form->SetPosition(TPosition::poOwnerFormCenter);
        form->SetBounds(0, 0, 300, 200);
        form->Show();
        EXPECT_EQ(form->BoundsRect(), c.expected) << c.owner.Left << "," << c.owner.Top;
    }
}

TEST(WindowMenu, BorderAndWindowProcedureDecideWhatTheWindowManagerOffers)
{
    struct Case {
        TBorderStyle style;
        TBorderIcons icons;
        std::vector<uint32_t> grayOnInit;
        bool size, minimize, maximize;  // offered
    };
    const TBorderIcons all{TBorderIcon::biSystemMenu, TBorderIcon::biMinimize, TBorderIcon::biMaximize};
    const Case cases[] = {
        {TBorderStyle::bsSizeable, all, {}, true, true, true},
        {TBorderStyle::bsSizeable, {TBorderIcon::biSystemMenu}, {}, true, false, false},
        {TBorderStyle::bsSingle, all, {}, false, true, true},
        {TBorderStyle::bsDialog, all, {}, false, false, false},
        {TBorderStyle::bsSizeable, all, {SC_SIZE}, false, true, true},
        {TBorderStyle::bsSizeable, all, {SC_MAXIMIZE, SC_MINIMIZE}, true, false, false},
    };
    for (const Case& c : cases) {
        const int at = static_cast<int>(&c - cases);
        TMenuForm form(nullptr);
        form.GrayOnInit = c.grayOnInit;
        form.SetBorderStyle(c.style);
        form.SetBorderIcons(c.icons);
        form.SetBounds(20, 30, 300, 200);
        form.Show();
        Application->ProcessMessages();
        EXPECT_GT(form.WindowMenuInits, 0) << at;
        EXPECT_EQ(Grayed(form, SC_SIZE), !c.size) << at;
        EXPECT_EQ(Grayed(form, SC_MINIMIZE), !c.minimize) << at;
        EXPECT_EQ(Grayed(form, SC_MAXIMIZE), !c.maximize) << at;
        const TWindowFrameHints hints = GetWindowFrameHints(&form);
        EXPECT_EQ(hints.FixedSize(), !c.size) << at;
        if (!c.size) {
            EXPECT_EQ(hints.MinSize, TPoint(300, 200)) << at;
        }
        EXPECT_EQ(hints.MinimizeButton, c.minimize) << at;
        EXPECT_EQ(hints.MaximizeButton, c.maximize) << at;
        // The program still sizes a window the user cannot.
        form.SetBounds(20, 30, 340, 220);
        EXPECT_EQ(form.BoundsRect(), Rect(20, 30, 360, 250)) << at;
        if (!c.size) {
            EXPECT_EQ(GetWindowFrameHints(&form).MaxSize, TPoint(340, 220)) << at;
        }
        form.Hide();
    }
    EXPECT_EQ(GetMenuState(nullptr, SC_SIZE, MF_BYCOMMAND), kNoMenuItem);
}

// The window menu is asked again when the size limits are: a window
// procedure whose answer changed takes effect through UpdateSizeLimits.
TEST(WindowMenu, UpdateSizeLimitsAsksTheWindowProcedureAgain)
{
    TMenuForm form(nullptr);
    form.SetBounds(20, 30, 300, 200);
    form.Show();
    Application->ProcessMessages();
    EXPECT_FALSE(GetWindowFrameHints(&form).FixedSize());
    form.GrayOnInit = {SC_SIZE, SC_MAXIMIZE};
    UpdateSizeLimits(&form);
    EXPECT_TRUE(Grayed(form, SC_SIZE));
    EXPECT_TRUE(GetWindowFrameHints(&form).FixedSize());
    EXPECT_FALSE(GetWindowFrameHints(&form).MaximizeButton);
    EXPECT_TRUE(form.Visible());
    form.GrayOnInit.clear();
    UpdateSizeLimits(&form);
    EXPECT_FALSE(Grayed(form, SC_MAXIMIZE));
    EXPECT_FALSE(GetWindowFrameHints(&form).FixedSize());
    EXPECT_TRUE(GetWindowFrameHints(&form).MaximizeButton);
    form.Hide();
}

// A press in a form that is not the active one first asks the form
// (WM_MOUSEACTIVATE); its answer decides whether the form becomes active
// and whether the press goes on.  A form refusing activation takes no
// focus: neither from the press nor from the window system.
TEST(MouseActivation, TheFormsAnswerDecidesActivationAndThePress)
{
    struct Case {
        LRESULT answer;  // 0: the form's own handling
        bool activated, pressed;
    };
    const Case cases[] = {
        {0, true, true},
        {MA_ACTIVATE, true, true},
        {MA_ACTIVATEANDEAT, true, false},
        {MA_NOACTIVATE, false, true},
        {MA_NOACTIVATEANDEAT, false, false},
    };
    for (const Case& c : cases) {
        const int at = static_cast<int>(&c - cases);
        TForm main(nullptr);
        main.SetBounds(0, 0, 300, 200);
        auto* edit = new TEdit(&main);
        edit->SetParent(&main);
        main.Show();
        edit->SetFocus();
        TForm other(nullptr);
        other.SetBounds(400, 0, 300, 200);
        auto* field = new TEdit(&other);
        field->SetParent(&other);
        std::vector<LPARAM> asked;
        auto own = other.WindowProc;
        other.WindowProc = [&](TMessage& m) {
            own(m);
            if (m.Msg != WM_MOUSEACTIVATE) return;
            asked.push_back(m.LParam);
            if (c.answer) m.Result = c.answer;
        };
        int presses = 0;
        field->OnMouseDown = [&](rtl::TObject*, TMouseButton, TShiftState, int, int) { ++presses; };
        other.ShowNoActivate();
        EXPECT_EQ(GetWindowFrameHints(&other).TakesFocus, c.activated) << at;
        asked.clear();

        // (The headless window system makes every shown window active once
        // its events run: the click comes first.)
        sim::Click(field, 5, 5);
        EXPECT_EQ(asked, std::vector<LPARAM>{MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN)}) << at;
        EXPECT_EQ(presses, c.pressed ? 1 : 0) << at;
        EXPECT_EQ(Screen->ActiveForm(), c.activated ? &other : &main) << at;
        TWinControl* focus = !c.activated ? static_cast<TWinControl*>(edit) : c.pressed ? static_cast<TWinControl*>(field) : &other;
        EXPECT_EQ(Screen->ActiveControl(), focus) << at;
        Application->ProcessMessages();
        EXPECT_EQ(Screen->ActiveForm(), c.activated ? &other : &main) << at;
        // Only an inactive form is asked.
        sim::Click(field, 5, 5);
        EXPECT_EQ(asked.size(), c.activated ? 1u : 2u) << at;
        other.Hide();
        main.Hide();
    }
}

} // namespace window_state_test
