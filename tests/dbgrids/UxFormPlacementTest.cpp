// Form placement on a form that is never shown: the stored values, the
// screen-specific keys, pixels per inch and version checks, the state,
// the links, and the size limits.
#include <gtest/gtest.h>

#include <memory>

#include "dbgrids/UxFormPlacement.h"
#include "dbgrids/UxMemAppStorage.h"
#include "dbgrids/UxTranslateString.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/Monitors.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/WindowMenu.h"
#include "platform/gui/WindowPlacement.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"
#include "tests/common/TwoScreens.h"

using namespace dbgrids;
using namespace gui;

namespace {

struct PlacementFixture : ::testing::Test {
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TUxMemAppStorage Storage{nullptr};
    TUxFormPlacement* Placement = nullptr;

    void SetUp() override
    {
        Form->SetName("MainDlg");
        Form->SetPosition(TPosition::poDesigned);
        Form->SetBounds(10, 20, 300, 200);
        Placement = new TUxFormPlacement(Form.get());
        Placement->SetAppStorage(&Storage);
        Placement->SetAppStoragePath("%FORM_NAME%");
    }
    TRect Bounds() const { return Form->BoundsRect(); }
};

} // namespace

TEST_F(PlacementFixture, SavesStateBoundsAndVersion)
{
    EXPECT_EQ(Placement->AppStoragePath(), "MainDlg\\");
    Placement->SetAppStoragePath("Settings");
    EXPECT_EQ(Placement->AppStoragePath(), "Settings\\");
    Placement->SaveFormPlacement();
    EXPECT_TRUE(Placement->Saved());
    EXPECT_EQ(Storage.ReadInteger("Settings\\FormVersion", -1), 0);
    EXPECT_EQ(Storage.ReadInteger("Settings\\ShowCmd", -1), 1);
    EXPECT_EQ(Storage.ReadInteger("Settings\\PixelsPerInch", -1), Screen->PixelsPerInch());
    EXPECT_EQ(Storage.ReadString("Settings\\NormPos"), "10,20,310,220");
    EXPECT_EQ(Storage.ReadString("Settings\\NormPos" + ScreenSizeSuffix()), "10,20,310,220");
    // Typed values below the path; no storage: defaults.
    Placement->WriteInteger("Extra", 7);
    EXPECT_EQ(Storage.ReadInteger("Settings\\Extra", 0), 7);
    Placement->WriteDateTime("When", 45390.75);
    EXPECT_DOUBLE_EQ(Storage.ReadDateTime("Settings\\When", 0), 45390.75);
    EXPECT_DOUBLE_EQ(Placement->ReadDateTime("When", 1), 45390.75);
    Placement->SetAppStorage(nullptr);
    EXPECT_EQ(Placement->ReadInteger("Extra", 3), 3);
}

// A caller's handler called while the placement is restored (its own
// events, the form's OnResize as the form is placed) may free the form and
// the placement with it: the restore stops there and touches nothing freed
// (the sanitized build shows a touch).
TEST_F(PlacementFixture, AHandlerThatFreesTheFormEndsTheRestore)
{
    enum class Where { Before, Resize, Restore, After };
    for (const Where where : {Where::Before, Where::Resize, Where::Restore, Where::After}) {
        SCOPED_TRACE(static_cast<int>(where));
        Form = std::make_unique<TForm>(nullptr);
        SetUp();
        Placement->SaveFormPlacement();
        Form->SetBounds(40, 50, 200, 100);
        auto freeForm = [this](rtl::TObject*) { Form.reset(); };
        switch (where) {
        case Where::Before: Placement->BeforeRestorePlacement = freeForm; break;
        case Where::Resize: Form->OnResize = freeForm; break;
        case Where::Restore: Placement->OnRestorePlacement = freeForm; break;
        case Where::After: Placement->AfterRestorePlacement = freeForm; break;
        }
        Placement->RestoreFormPlacement();
        EXPECT_EQ(Form, nullptr);
    }
}

// The save's handlers (its own events, a link's) may free the form and the
// placement with it: the save stops there (the sanitized build shows a touch
// of the freed placement).
TEST_F(PlacementFixture, AHandlerThatFreesTheFormEndsTheSave)
{
    enum class Where { Before, Save, Link, After };
    for (const Where where : {Where::Before, Where::Save, Where::Link, Where::After}) {
        SCOPED_TRACE(static_cast<int>(where));
        Form = std::make_unique<TForm>(nullptr);
        SetUp();
        TUxIniLink link;
        link.SetStorage(Placement);
        auto freeForm = [this](rtl::TObject*) { Form.reset(); };
        switch (where) {
        case Where::Before: Placement->BeforeSavePlacement = freeForm; break;
        case Where::Save: Placement->OnSavePlacement = freeForm; break;
        case Where::Link: link.OnSave = freeForm; break;
        case Where::After: Placement->AfterSavePlacement = freeForm; break;
        }
        Placement->SaveFormPlacement();
        EXPECT_EQ(Form, nullptr);
        EXPECT_EQ(link.Storage(), nullptr);
    }
}

// The form's events the placement hooks go on only with what still stands:
// a restore or save handler that frees the form ends them; one that frees the
// placement alone leaves the form's own OnShow to run.
TEST_F(PlacementFixture, HookedFormEventsOutliveAHandlerThatFreesTheFormOrThePlacement)
{
    enum class Where { ShowFreesForm, ShowFreesPlacement, CloseFreesForm, CloseFreesPlacement, OwnCloseQueryFreesForm };
    for (const Where where : {Where::ShowFreesForm, Where::ShowFreesPlacement, Where::CloseFreesForm,
                              Where::CloseFreesPlacement, Where::OwnCloseQueryFreesForm}) {
        SCOPED_TRACE(static_cast<int>(where));
        Form = std::make_unique<TForm>(nullptr);
        SetUp();
        int ownShows = 0;
        Form->OnShow = [&](rtl::TObject*) { ++ownShows; };
        if (where == Where::OwnCloseQueryFreesForm)
            Form->OnCloseQuery = [this](rtl::TObject*, bool&) { Form.reset(); };
        Placement->HookFormEvents();
        auto freeForm = [this](rtl::TObject*) { Form.reset(); };
        auto freePlacement = [this](rtl::TObject*) { delete Placement; };
        switch (where) {
        case Where::ShowFreesForm: Placement->OnRestorePlacement = freeForm; break;
        case Where::ShowFreesPlacement: Placement->OnRestorePlacement = freePlacement; break;
        case Where::CloseFreesForm: Placement->AfterSavePlacement = freeForm; break;
        case Where::CloseFreesPlacement: Placement->OnSavePlacement = freePlacement; break;
        case Where::OwnCloseQueryFreesForm: break;
        }
        if (where == Where::ShowFreesForm || where == Where::ShowFreesPlacement) {
            Form->Show();
            EXPECT_EQ(ownShows, where == Where::ShowFreesPlacement ? 1 : 0);
        } else {
            Form->HandleNeeded();
            Form->Close();
        }
        const bool formFreed = where != Where::ShowFreesPlacement && where != Where::CloseFreesPlacement;
        EXPECT_EQ(Form == nullptr, formFreed);
        if (Form) {
            // The form's own handler is back in its place, and it is freed cleanly.
            Form->OnShow(Form.get());
            Form.reset();
        }
    }
}

// A link's handler may free another link: the placement does not call the
// freed one, and calls the rest.
TEST_F(PlacementFixture, ALinkFreedByAnotherLinksHandlerIsNotCalled)
{
    for (const bool saving : {true, false}) {
        SCOPED_TRACE(saving);
        std::vector<std::string> log;
        auto a = std::make_unique<TUxIniLink>();
        auto b = std::make_unique<TUxIniLink>();
        TUxIniLink c;
        for (TUxIniLink* link : {a.get(), b.get(), &c}) link->SetStorage(Placement);
        a->OnSave = a->OnLoad = [&](rtl::TObject*) { log.push_back("a"); b.reset(); };
        b->OnSave = b->OnLoad = [&](rtl::TObject*) { log.push_back("b"); };
        c.OnSave = c.OnLoad = [&](rtl::TObject*) { log.push_back("c"); };
        if (saving) Placement->SaveFormPlacement();
        else Placement->RestoreFormPlacement();
        EXPECT_EQ(log, (std::vector<std::string>{"a", "c"}));
    }
}

TEST_F(PlacementFixture, ScreenSpecificValuesWinOnTheirScreenOnly)
{
    const std::string other = ScreenSizeSuffix() == "(1920x1080)" ? "(1280x1024)" : "(1920x1080)";
    Storage.WriteInteger("MainDlg\\PixelsPerInch", Screen->PixelsPerInch());
    Storage.WriteString("MainDlg\\NormPos", "50,60,450,360");
    Storage.WriteString("MainDlg\\NormPos" + other, "1,1,2,2");
    Placement->RestoreFormPlacement();
    EXPECT_EQ(Bounds(), Rect(50, 60, 450, 360));
    Storage.WriteString("MainDlg\\NormPos" + ScreenSizeSuffix(), "70,80,370,280");
    Placement->RestoreFormPlacement();
    EXPECT_EQ(Bounds(), Rect(70, 80, 370, 280));
    // Location only: the size stays.
    Placement->SetOptions({TPlacementOption::fpLocation});
    Storage.WriteString("MainDlg\\NormPos" + ScreenSizeSuffix(), "5,6,9,9");
    Placement->RestoreFormPlacement();
    EXPECT_EQ(Bounds(), Rect(5, 6, 305, 206));
}

TEST_F(PlacementFixture, OtherPixelsPerInchRestoresTheStateOnly)
{
    Storage.WriteInteger("MainDlg\\PixelsPerInch", Screen->PixelsPerInch() + 24);
    Storage.WriteString("MainDlg\\NormPos", "50,60,450,360");
    Storage.WriteInteger("MainDlg\\ShowCmd", 3);
    Placement->RestoreFormPlacement();
    EXPECT_EQ(Bounds(), Rect(10, 20, 310, 220));
    EXPECT_EQ(Form->WindowState(), TWindowState::wsMaximized);
}

TEST_F(PlacementFixture, DefaultStateWithoutAStoredShowCmd)
{
    // Maximized: a normal form placed by default, or the main MDI parent.
    struct Case {
        TFormStyle style;
        TPosition position;
        TWindowState state;
    } cases[] = {
        {TFormStyle::fsNormal, TPosition::poDefault, TWindowState::wsMaximized},
        {TFormStyle::fsNormal, TPosition::poDesigned, TWindowState::wsNormal},
        {TFormStyle::fsMDIForm, TPosition::poDesigned, TWindowState::wsMaximized},
        {TFormStyle::fsStayOnTop, TPosition::poDefault, TWindowState::wsNormal},
    };
    Placement->SetOptions({TPlacementOption::fpState});
    TCustomForm* main = Application->MainForm();
    Application->SetMainForm(Form.get());
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style) * 10 + static_cast<int>(c.position));
        Form->SetWindowState(TWindowState::wsNormal);
        Form->SetFormStyle(c.style);
        Form->SetPosition(c.position);
        Placement->RestoreFormPlacement();
        EXPECT_EQ(Form->WindowState(), c.state);
    }
    Form->SetWindowState(TWindowState::wsNormal);
    Form->SetFormStyle(TFormStyle::fsNormal);
    Application->SetMainForm(main);
}

TEST_F(PlacementFixture, VersionChecks)
{
    int restored = 0;
    Placement->OnRestorePlacement = [&](rtl::TObject*) { ++restored; };
    Storage.WriteInteger("MainDlg\\FormVersion", 2);
    Storage.WriteString("MainDlg\\NormPos", "50,60,450,360");
    Storage.WriteInteger("MainDlg\\PixelsPerInch", Screen->PixelsPerInch());
    struct Case {
        TUxFormPlacementVersionCheck check;
        int version;
        bool restores;
    } cases[] = {
        {TUxFormPlacementVersionCheck::fpvcCheckGreaterEqual, 3, false},
        {TUxFormPlacementVersionCheck::fpvcCheckGreaterEqual, 2, true},
        {TUxFormPlacementVersionCheck::fpvcCheckEqual, 1, false},
        {TUxFormPlacementVersionCheck::fpvcNocheck, 9, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        Form->SetBounds(10, 20, 300, 200);
        restored = 0;
        Placement->SetVersionCheck(c.check);
        Placement->SetVersion(c.version);
        Placement->RestoreFormPlacement();
        EXPECT_EQ(restored, c.restores ? 1 : 0);
        EXPECT_EQ(Bounds() == Rect(50, 60, 450, 360), c.restores);
        EXPECT_TRUE(Placement->Restored());
    }
}

TEST_F(PlacementFixture, MinimizedMainFormMinimizesTheApplication)
{
    Storage.WriteInteger("MainDlg\\ShowCmd", 2);
    TCustomForm* main = Application->MainForm();
    TForm other(nullptr);
    Application->SetMainForm(&other);
    Placement->RestoreFormPlacement();
    EXPECT_EQ(Form->WindowState(), TWindowState::wsMinimized);  // not the main form: itself
    EXPECT_EQ(other.WindowState(), TWindowState::wsNormal);
    Form->SetWindowState(TWindowState::wsNormal);
    // The main form: the application is minimized (which here minimizes
    // its main form).
    Application->SetMainForm(Form.get());
    Placement->RestoreFormPlacement();
    EXPECT_EQ(Form->WindowState(), TWindowState::wsMinimized);
    Form->SetWindowState(TWindowState::wsNormal);
    Application->SetMainForm(main);
}

// A damaged stored number raises before the form changes at all.
TEST_F(PlacementFixture, DamagedStoredNumbersLeaveTheFormAlone)
{
    for (const char* damaged : {"ShowCmd", "PixelsPerInch", "Flags"}) {
        SCOPED_TRACE(damaged);
        Storage.WriteInteger("MainDlg\\PixelsPerInch", Screen->PixelsPerInch());
        Storage.WriteInteger("MainDlg\\ShowCmd", SW_SHOWNORMAL);
        Storage.WriteInteger("MainDlg\\Flags", 0);
        Storage.WriteString("MainDlg\\NormPos", "50,60,450,360");
        Storage.WriteString(std::string("MainDlg\\") + damaged, "3x");
        EXPECT_THROW(LoadWindowPlacement(Form.get(), &Storage, "MainDlg", Placement->Options()), rtl::EConvertError);
        EXPECT_EQ(Bounds(), Rect(10, 20, 310, 220));
        Storage.DeleteSubTree("MainDlg");
    }
}

// Coordinates beyond any screen are damaged words: each keeps the form's
// own value, and no sum of them overflows.
TEST_F(PlacementFixture, CoordinatesBeyondAnyScreenKeepTheFormsOwn)
{
    Storage.WriteInteger("MainDlg\\PixelsPerInch", Screen->PixelsPerInch());
    Storage.WriteInteger("MainDlg\\ShowCmd", SW_SHOWNORMAL);
    Storage.WriteString("MainDlg\\NormPos", "-2147483648,60,2147483647,360");
    LoadWindowPlacement(Form.get(), &Storage, "MainDlg", Placement->Options());
    // Right: word 3 (bad: the form's width, 300) + Left - word 1 (bad: the
    // form's Left).
    EXPECT_EQ(Bounds(), Rect(10, 60, 300, 360));
}

// Bounds stored on another (larger) screen come back wholly on the work
// area of the nearest screen, no larger than it.
TEST_F(PlacementFixture, RestoredBoundsLieOnTheNearestWorkArea)
{
    Storage.WriteInteger("MainDlg\\PixelsPerInch", Screen->PixelsPerInch());
    Storage.WriteInteger("MainDlg\\ShowCmd", SW_SHOWNORMAL);
    const TRect area = MonitorFromPoint({0, 0}).WorkareaRect;
    const int areaW = area.Right - area.Left, areaH = area.Bottom - area.Top;
    struct Case {
        const char* normPos;
        int width, height;  // expected; -1: the work area's
    } cases[] = {
        {"5000,4000,5300,4200", 300, 200},           // far right and below
        {"-5000,-4000,-4700,-3800", 300, 200},       // far left and above
        {"-1048576,-1048576,1048576,1048576", -1, -1},  // the largest stored words
        {"50,60,350,260", 300, 200},                 // on the screen: kept as stored
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.normPos);
        Storage.WriteString("MainDlg\\NormPos", c.normPos);
        LoadWindowPlacement(Form.get(), &Storage, "MainDlg", Placement->Options());
        const TRect b = Bounds();
        EXPECT_EQ(b.Right - b.Left, c.width < 0 ? areaW : c.width);
        EXPECT_EQ(b.Bottom - b.Top, c.height < 0 ? areaH : c.height);
        EXPECT_GE(b.Left, area.Left);
        EXPECT_GE(b.Top, area.Top);
        EXPECT_LE(b.Right, area.Right);
        EXPECT_LE(b.Bottom, area.Bottom);
    }
    EXPECT_EQ(Bounds(), Rect(50, 60, 350, 260));
}

TEST_F(PlacementFixture, LinksSaveAndLoadWithThePlacement)
{
    std::vector<std::string> log;
    {
        TUxIniLink link;
        link.OnSave = [&](rtl::TObject*) { log.push_back("save"); };
        link.OnLoad = [&](rtl::TObject*) { log.push_back("load"); };
        link.SetStorage(Placement);
        Placement->SaveFormPlacement();
        Placement->RestoreFormPlacement();
    }
    Placement->SaveFormPlacement();  // the link is gone
    EXPECT_EQ(log, (std::vector<std::string>{"save", "load"}));
}

TEST_F(PlacementFixture, SizeLimitsAndPreventResize)
{
    // The limits reach the form through its window procedure: its answer
    // to WM_GETMINMAXINFO, which keeps SetBounds within them.  The form's
    // own Constraints stay as they were.
    Form->Constraints()->MaxWidth = 900;
    Placement->MinMaxInfo()->SetValue(7, 350);  // MinTrackWidth
    Placement->MinMaxInfo()->SetValue(4, 180);  // MaxTrackHeight
    EXPECT_FALSE(Placement->MinMaxInfo()->DefaultMinMaxInfo());
    EXPECT_EQ(Placement->WinHook()->Control(), Form.get());
    TMinMaxInfo info = GetMinMaxInfo(Form.get());
    EXPECT_EQ(info.ptMinTrackSize.X, 350);
    EXPECT_EQ(info.ptMaxTrackSize.Y, 180);
    EXPECT_EQ(info.ptMaxTrackSize.X, 900);  // the form's Constraints
    EXPECT_EQ(Bounds(), Rect(10, 20, 360, 200));  // applied at once
    Form->SetBounds(10, 20, 100, 400);
    EXPECT_EQ(Bounds(), Rect(10, 20, 360, 200));
    TUxWinMinMaxInfo none(nullptr);
    Placement->SetMinMaxInfo(&none);
    EXPECT_EQ(Placement->WinHook()->Control(), nullptr);
    EXPECT_EQ(GetMinMaxInfo(Form.get()).ptMinTrackSize.X, 0);
    EXPECT_EQ(Form->Constraints()->MaxWidth, 900);
    Form->Constraints()->MaxWidth = 0;

    // PreventResize: the size the form is shown with, nothing else.
    Form->SetBounds(10, 20, 300, 200);
    Form->Show();
    Placement->SetPreventResize(true);
    EXPECT_FALSE(Form->BorderIcons().Contains(TBorderIcon::biMaximize));
    info = GetMinMaxInfo(Form.get());
    EXPECT_EQ(info.ptMinTrackSize, TPoint(300, 200));
    EXPECT_EQ(info.ptMaxTrackSize, TPoint(300, 200));
    Form->SetBounds(10, 20, 500, 100);
    EXPECT_EQ(Form->Width(), 300);
    EXPECT_EQ(Form->Height(), 200);
    Placement->SetPreventResize(false);
    EXPECT_TRUE(Form->BorderIcons().Contains(TBorderIcon::biMaximize));
    Form->SetBounds(10, 20, 500, 100);
    EXPECT_EQ(Form->Width(), 500);
    Form->Hide();
}

// With PreventResize the window menu offers neither Size nor Maximize, and
// the window manager is told so: a fixed size and no maximise button.  A
// form with a main menu is no different (the main menu adds nothing to the
// window menu); a popup of the form's own (high word of LParam 0) is left
// alone.
TEST_F(PlacementFixture, PreventResizeGraysSizeAndMaximizeInTheWindowMenu)
{
    auto* mainMenu = new TMainMenu(Form.get());
    auto* file = new TMenuItem(Form.get());
    file->SetCaption("&File");
    mainMenu->Items()->Add(file);
    Form->SetMenu(mainMenu);
    auto grayed = [&](uint32_t command) {
        return (GetMenuState(GetSystemMenu(Form.get()), command, MF_BYCOMMAND) & MF_GRAYED) != 0;
    };
    for (bool shown : {false, true}) {
        if (shown) Form->Show();
        Placement->SetPreventResize(true);
        EXPECT_TRUE(grayed(SC_SIZE)) << shown;
        EXPECT_TRUE(grayed(SC_MAXIMIZE)) << shown;
        EXPECT_FALSE(grayed(SC_MINIMIZE)) << shown;
        TWindowFrameHints hints = GetWindowFrameHints(Form.get());
        EXPECT_TRUE(hints.FixedSize()) << shown;
        EXPECT_EQ(hints.MinSize, TPoint(300, 200)) << shown;
        EXPECT_FALSE(hints.MaximizeButton) << shown;
        EXPECT_TRUE(hints.MinimizeButton) << shown;

        Placement->SetPreventResize(false);
        EXPECT_FALSE(grayed(SC_SIZE)) << shown;
        EXPECT_FALSE(grayed(SC_MAXIMIZE)) << shown;
        hints = GetWindowFrameHints(Form.get());
        EXPECT_FALSE(hints.FixedSize()) << shown;
        EXPECT_TRUE(hints.MaximizeButton) << shown;
    }
    // The message itself, for the window menu and for another popup.
    Placement->SetPreventResize(true);
    for (int windowMenu : {1, 0}) {
        TWindowMenu menu;
        const LRESULT result = Form->Perform(WM_INITMENUPOPUP, reinterpret_cast<WPARAM>(&menu), MAKELPARAM(0, windowMenu));
        EXPECT_EQ(result, windowMenu) << windowMenu;
        EXPECT_EQ(menu.Grayed(SC_SIZE), windowMenu == 1) << windowMenu;
        EXPECT_EQ(menu.Grayed(SC_MAXIMIZE), windowMenu == 1) << windowMenu;
        EXPECT_FALSE(menu.Grayed(SC_MINIMIZE)) << windowMenu;
    }
    Form->Hide();
}

namespace {
// A form whose frame answers the hit-test code the caller puts in WParam.
class TFramedForm : public TForm {
public:
    using TForm::TForm;
    void WndProc(TMessage& m) override
    {
        TForm::WndProc(m);
        if (m.Msg == WM_NCHITTEST) m.Result = static_cast<int>(m.WParam);
    }
};
} // namespace

TEST(UxFormPlacementHitTest, PreventResizeTurnsSizingBordersIntoNowhere)
{
    TFramedForm form(nullptr);
    auto* placement = new TUxFormPlacement(&form);
    auto hit = [&](int code) { return static_cast<int>(form.Perform(WM_NCHITTEST, code, 0)); };
    EXPECT_EQ(hit(HTBOTTOMRIGHT), HTBOTTOMRIGHT);  // not hooked yet
    placement->SetPreventResize(true);
    for (int code = HTLEFT; code <= HTBOTTOMRIGHT; ++code) EXPECT_EQ(hit(code), HTNOWHERE) << code;
    EXPECT_EQ(hit(HTCAPTION), HTCAPTION);
    EXPECT_EQ(hit(HTCLIENT), HTCLIENT);
    EXPECT_EQ(hit(HTBOTTOMRIGHT + 1), HTBOTTOMRIGHT + 1);
    placement->SetPreventResize(false);
    EXPECT_EQ(hit(HTLEFT), HTLEFT);
}

TEST_F(PlacementFixture, MaximisedSizeAndPositionTakeEffect)
{
    const TRect area = Screen->WorkAreaRect();
    Form->Show();
    Placement->MinMaxInfo()->SetMaxSizeWidth(500);
    Placement->MinMaxInfo()->SetMaxSizeHeight(400);
    Placement->MinMaxInfo()->SetMaxPosLeft(30);
    Placement->MinMaxInfo()->SetMaxPosTop(40);
    Form->SetWindowState(TWindowState::wsMaximized);
    EXPECT_EQ(Form->WindowState(), TWindowState::wsMaximized);
    EXPECT_EQ(Bounds(), gui::Bounds(area.Left + 30, area.Top + 40, 500, 400));
    // The placement keeps the normal bounds; restoring returns to them.
    EXPECT_EQ(GetWindowPlacement(Form.get()).NormalPosition, Rect(10, 20, 310, 220));
    Form->SetWindowState(TWindowState::wsNormal);
    EXPECT_EQ(Bounds(), Rect(10, 20, 310, 220));

    // A maximised form follows a changed size at once.
    Form->SetWindowState(TWindowState::wsMaximized);
    Placement->MinMaxInfo()->SetMaxSizeWidth(450);
    EXPECT_EQ(Bounds(), gui::Bounds(area.Left + 30, area.Top + 40, 450, 400));
    // Without values: the whole work area, as the window system maximises.
    Form->SetWindowState(TWindowState::wsNormal);
    TUxWinMinMaxInfo none(nullptr);
    Placement->SetMinMaxInfo(&none);
    Form->SetWindowState(TWindowState::wsMaximized);
    EXPECT_EQ(Form->WindowState(), TWindowState::wsMaximized);
    EXPECT_EQ(GetWindowPlacement(Form.get()).NormalPosition, Rect(10, 20, 310, 220));
    Form->SetWindowState(TWindowState::wsNormal);
    Form->Hide();
}

// A form on the second screen maximises onto that screen: its maximised
// position counts from that screen's work area, and a maximised size left
// unset is that work area's.
TEST(UxFormPlacementTwoScreens, MaximisedPlaceOnTheFormsOwnScreen)
{
    if (!tectest::InAProcessWithTwoScreens("UxFormPlacementTwoScreens.MaximisedPlaceOnTheFormsOwnScreen")) return;
    const TRect b = MonitorFromPoint({1000, 100}).WorkareaRect;
    ASSERT_EQ(b.Left, 800);
    auto form = std::make_unique<TForm>(nullptr);
    form->SetPosition(TPosition::poDesigned);
    form->SetBounds(1000, 100, 300, 200);
    auto* placement = new TUxFormPlacement(form.get());
    form->Show();
    placement->MinMaxInfo()->SetMaxSizeWidth(500);
    placement->MinMaxInfo()->SetMaxSizeHeight(400);
    placement->MinMaxInfo()->SetMaxPosLeft(30);
    placement->MinMaxInfo()->SetMaxPosTop(40);
    form->SetWindowState(TWindowState::wsMaximized);
    EXPECT_EQ(form->BoundsRect(), Bounds(b.Left + 30, b.Top + 40, 500, 400));
    // Set again while maximised: the place stays on the same screen.
    placement->MinMaxInfo()->SetMaxSizeWidth(450);
    EXPECT_EQ(form->BoundsRect(), Bounds(b.Left + 30, b.Top + 40, 450, 400));

    form->SetWindowState(TWindowState::wsNormal);
    EXPECT_EQ(form->BoundsRect(), Bounds(1000, 100, 300, 200));
    TUxWinMinMaxInfo widthOnly(nullptr);
    widthOnly.SetMaxSizeWidth(500);
    placement->SetMinMaxInfo(&widthOnly);
    form->SetWindowState(TWindowState::wsMaximized);
    EXPECT_EQ(form->BoundsRect(), Bounds(b.Left, b.Top, 500, b.Bottom - b.Top));
    form->SetWindowState(TWindowState::wsNormal);
    form->Hide();
}

// The screen size is the primary screen's whatever screens stand beside it
// (here one left of and above it, widening the desktop to 1824x900): the
// placement saved for the 800x600 primary is the one restored, over the
// plain entry saved last on another screen size.
TEST(UxFormPlacementTwoScreens, ScreenSizeIsThePrimaryScreens)
{
    if (!tectest::InAProcessWithTwoScreens("UxFormPlacementTwoScreens.ScreenSizeIsThePrimaryScreens",
                                           tectest::SecondScreen::LeftAbove))
        return;
    ASSERT_EQ(Screen->DesktopRect(), Rect(-1024, -300, 800, 600));
    EXPECT_EQ(ScreenSizeSuffix(), "(800x600)");
    TUxTranslateString translate(nullptr);
    EXPECT_EQ(translate.TranslateString("%SCREENSIZE%"), "800x600");
    EXPECT_EQ(translate.TranslateString("%DESKTOPSIZE%"), "1824x900");
    EXPECT_EQ(MonitorFromPoint({-500, -200}).BoundsRect, Rect(-1024, -300, 0, 600));

    TUxMemAppStorage storage(nullptr);
    storage.WriteInteger("P\\PixelsPerInch", Screen->PixelsPerInch());
    storage.WriteInteger("P\\ShowCmd", 1);
    storage.WriteString("P\\NormPos(800x600)", "50,60,350,260");
    storage.WriteString("P\\NormPos", "100,100,200,200");
    auto form = std::make_unique<TForm>(nullptr);
    form->SetName("DlgP");
    form->SetPosition(TPosition::poDesigned);
    form->SetBounds(10, 10, 100, 100);
    auto* placement = new TUxFormPlacement(form.get());
    placement->SetAppStorage(&storage);
    placement->SetAppStoragePath("P");
    placement->RestoreFormPlacement();
    EXPECT_EQ(form->BoundsRect(), Rect(50, 60, 350, 260));
}

TEST_F(PlacementFixture, ResetMaximizedPositionByBorderStyle)
{
    struct Case {
        TBorderStyle style;
        TPoint position;
    } cases[] = {
        {TBorderStyle::bsSizeable, TPoint(-GetSystemMetrics(SM_CXFRAME), -GetSystemMetrics(SM_CYFRAME))},
        {TBorderStyle::bsSingle, TPoint(-GetSystemMetrics(SM_CXBORDER), -GetSystemMetrics(SM_CYBORDER))},
        {TBorderStyle::bsDialog, TPoint(-GetSystemMetrics(SM_CXDLGFRAME), -GetSystemMetrics(SM_CYDLGFRAME))},
        {TBorderStyle::bsNone, TPoint(0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.style));
        Form->SetBorderStyle(c.style);
        Placement->ResetMaximizedPosition();
        EXPECT_EQ(GetWindowPlacement(Form.get()).MaxPosition, c.position);
        EXPECT_EQ(Bounds(), Rect(10, 20, 310, 220));
    }
    // Restoring ends with it; the stored text carries it.
    Form->SetBorderStyle(TBorderStyle::bsSizeable);
    Storage.WriteString("MainDlg\\MinMaxPos", "1,2,3,4");
    Storage.WriteInteger("MainDlg\\PixelsPerInch", Screen->PixelsPerInch());
    Placement->RestoreFormPlacement();
    EXPECT_EQ(GetWindowPlacement(Form.get()).MaxPosition, cases[0].position);
    Placement->SaveFormPlacement();
    EXPECT_EQ(Storage.ReadString("MainDlg\\MinMaxPos"), "1,2," + std::to_string(cases[0].position.X) + "," +
                                                           std::to_string(cases[0].position.Y));
    // With a MinMaxInfo value or PreventResize it is left alone.
    Form->SetBorderStyle(TBorderStyle::bsNone);
    Placement->MinMaxInfo()->SetValue(6, 100);
    Placement->ResetMaximizedPosition();
    EXPECT_EQ(GetWindowPlacement(Form.get()).MaxPosition, cases[0].position);
}

TEST_F(PlacementFixture, FormEventsRestoreOnShowAndSaveOnClose)
{
    int oldShow = 0;
    Form->OnShow = [&](rtl::TObject*) { ++oldShow; };
    Storage.WriteString("MainDlg\\NormPos", "50,60,450,360");
    Storage.WriteInteger("MainDlg\\PixelsPerInch", Screen->PixelsPerInch());
    Placement->HookFormEvents();
    Form->Show();
    EXPECT_TRUE(Placement->Restored());
    EXPECT_EQ(oldShow, 1);
    EXPECT_EQ(Bounds().Left, 50);
    Form->SetBounds(30, 40, 320, 220);
    TRect r = Form->BoundsRect();  // as the window manager placed it
    Form->Close();
    EXPECT_EQ(Storage.ReadString("MainDlg\\NormPos"), std::to_string(r.Left) + "," + std::to_string(r.Top) + "," +
                                                        std::to_string(r.Right) + "," + std::to_string(r.Bottom));
}

TEST_F(PlacementFixture, ActiveControlIsSavedAndRestoredByName)
{
    auto* first = new TEdit(Form.get());
    first->SetName("FirstEdit");
    first->SetParent(Form.get());
    auto* second = new TEdit(Form.get());
    second->SetName("SecondEdit");
    second->SetParent(Form.get());
    second->SetTop(40);
    Form->Show();
    Form->SetActiveControl(second);
    Placement->SetOptions({TPlacementOption::fpState, TPlacementOption::fpActiveControl});
    Placement->SaveFormPlacement();
    EXPECT_EQ(Storage.ReadString("MainDlg\\ActiveControl"), "SecondEdit");
    Form->SetActiveControl(first);
    Placement->RestoreFormPlacement();
    EXPECT_EQ(Form->ActiveControl(), second);
    // Only the active control: no window placement values, and not the
    // active control either.
    EXPECT_FALSE(Storage.ValueStored("MainDlg\\NormPos"));
    Placement->EraseSections();
    Placement->SetOptions({TPlacementOption::fpActiveControl});
    Placement->SaveFormPlacement();
    EXPECT_FALSE(Storage.ValueStored("MainDlg\\ActiveControl"));
    EXPECT_FALSE(Storage.ValueStored("MainDlg\\ShowCmd"));
}

namespace {
// A placement whose overridable steps log themselves.
class TLoggingPlacement : public TUxFormPlacement {
public:
    TLoggingPlacement(rtl::TComponent* owner, std::vector<std::string>& log) : TUxFormPlacement(owner), Log(log) {}
    std::vector<std::string>& Log;

protected:
    void SaveWindowState() override { Log.push_back("SaveWindowState"); TUxFormPlacement::SaveWindowState(); }
    void RestoreWindowState() override { Log.push_back("RestoreWindowState"); TUxFormPlacement::RestoreWindowState(); }
    void DoSavePlacement() override { Log.push_back("DoSavePlacement"); TUxFormPlacement::DoSavePlacement(); }
    void DoRestorePlacement() override
    {
        Log.push_back(Restored() ? "DoRestorePlacement restored" : "DoRestorePlacement");
        TUxFormPlacement::DoRestorePlacement();
    }
};
} // namespace

// The save and restore steps a descendant can take over, in their order
// among the events.
TEST(UxFormPlacementSteps, DescendantsTakeOverTheStepsInOrder)
{
    TForm form(nullptr);
    form.SetName("StepsDlg");
    TUxMemAppStorage storage(nullptr);
    std::vector<std::string> log;
    auto* placement = new TLoggingPlacement(&form, log);
    placement->SetAppStorage(&storage);
    auto logEvent = [&](const char* name) { return [&log, name](rtl::TObject*) { log.push_back(name); }; };
    placement->BeforeSavePlacement = logEvent("BeforeSave");
    placement->OnSavePlacement = logEvent("OnSave");
    placement->AfterSavePlacement = logEvent("AfterSave");
    placement->BeforeRestorePlacement = logEvent("BeforeRestore");
    placement->OnRestorePlacement = logEvent("OnRestore");
    placement->AfterRestorePlacement = logEvent("AfterRestore");
    placement->SaveFormPlacement();
    placement->RestoreFormPlacement();
    EXPECT_EQ(log, (std::vector<std::string>{"BeforeSave", "DoSavePlacement", "OnSave", "SaveWindowState", "AfterSave",
                                             "BeforeRestore", "RestoreWindowState", "DoRestorePlacement restored",
                                             "OnRestore", "AfterRestore"}));
}

// The form's own handlers keep running around the placement's: OnCloseQuery
// first (a refusal saves nothing), OnShow and OnDestroy after it; errors
// of the automatic restore and save go to the application's handler; the
// placement gone, the form has its own handlers back.
TEST(UxFormPlacementEvents, FormHandlersAreChainedAndErrorsReported)
{
    TUxMemAppStorage storage(nullptr);
    std::vector<std::string> log;
    auto* form = new TForm(nullptr);
    form->SetName("ChainDlg");
    form->OnShow = [&](rtl::TObject*) { log.push_back("own show"); };
    bool mayClose = false;
    form->OnCloseQuery = [&](rtl::TObject*, bool& canClose) {
        log.push_back("own query");
        canClose = mayClose;
    };
    form->OnDestroy = [&](rtl::TObject*) { log.push_back("own destroy"); };
    auto* placement = new TUxFormPlacement(form);
    placement->SetAppStorage(&storage);
    placement->OnSavePlacement = [&](rtl::TObject*) { log.push_back("save"); };
    placement->BeforeRestorePlacement = [&](rtl::TObject*) { throw rtl::Exception("restore failed"); };
    placement->HookFormEvents();
    std::vector<std::string> reported;
    auto oldHandler = Application->OnException;
    Application->OnException = [&](rtl::TObject*, const std::exception& e) { reported.push_back(e.what()); };

    form->Show();  // the failed restore is reported; the form's handler still runs
    EXPECT_EQ(reported, std::vector<std::string>{"restore failed"});
    form->Close();  // refused: nothing saved
    mayClose = true;
    form->Close();
    EXPECT_EQ(log, (std::vector<std::string>{"own show", "own query", "own query", "save"}));
    EXPECT_TRUE(placement->Saved());

    // Destroyed without a save since the last restore: saved first.
    log.clear();
    placement->BeforeRestorePlacement = nullptr;
    placement->RestoreFormPlacement();
    delete form;
    EXPECT_EQ(log, (std::vector<std::string>{"save", "own destroy"}));
    EXPECT_TRUE(storage.ValueStored("ChainDlg\\NormPos"));
    Application->OnException = oldHandler;

    // The placement removed: the form's handlers are its own again.
    TForm other(nullptr);
    int shows = 0;
    other.OnShow = [&](rtl::TObject*) { ++shows; };
    auto* second = new TUxFormPlacement(&other);
    second->HookFormEvents();
    delete second;
    other.OnShow(&other);
    EXPECT_EQ(shows, 1);
}

// A placement written to a form stream reads back by its class name onto
// another form: its values, its storage, its size limits, and the form's
// OnShow taken over by Loaded.
TEST(UxFormPlacementStreaming, ReadsBackAndTakesOverTheFormsEvents)
{
    rtl::TComponent module(nullptr);
    module.SetName("PlacementModule");
    rtl::AddGlobalComponent(&module);
    auto* storage = new TUxMemAppStorage(&module);
    storage->SetName("Storage1");
    rtl::TMemoryStream stream;
    {
        TForm form(nullptr);
        form.SetName("StreamDlg");
        auto* placement = new TUxFormPlacement(&form);
        placement->SetName("Placement1");
        placement->SetAppStorage(storage);
        placement->SetAppStoragePath("Dialogs");
        placement->SetVersion(3);
        placement->SetVersionCheck(TUxFormPlacementVersionCheck::fpvcCheckEqual);
        placement->SetOptions({TPlacementOption::fpSize, TPlacementOption::fpActiveControl});
        placement->SetPreventResize(true);
        placement->MinMaxInfo()->SetMinTrackWidth(350);
        placement->MinMaxInfo()->SetMaxSizeHeight(600);
        rtl::WriteComponentToStream(stream, placement);
    }
    stream.SetPosition(0);

    TForm form(nullptr);
    form.SetName("OtherDlg");
    int shows = 0;
    form.OnShow = [&](rtl::TObject*) { ++shows; };
    auto* read = dynamic_cast<TUxFormPlacement*>(rtl::ReadComponentFromStream(stream, nullptr, &form));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->Owner(), &form);
    EXPECT_EQ(read->Name(), "Placement1");
    EXPECT_TRUE(read->Active());
    EXPECT_EQ(read->AppStorage(), storage);
    EXPECT_EQ(read->AppStoragePath(), "Dialogs\\");
    EXPECT_EQ(read->Version(), 3);
    EXPECT_EQ(read->VersionCheck(), TUxFormPlacementVersionCheck::fpvcCheckEqual);
    EXPECT_EQ(read->Options(), (TPlacementOptions{TPlacementOption::fpSize, TPlacementOption::fpActiveControl}));
    EXPECT_TRUE(read->PreventResize());
    EXPECT_EQ(read->MinMaxInfo()->MinTrackWidth(), 350);
    EXPECT_EQ(read->MinMaxInfo()->MaxSizeHeight(), 600);
    EXPECT_EQ(read->MinMaxInfo()->MaxPosLeft(), 0);
    for (const char* event : {"OnSavePlacement", "OnRestorePlacement", "BeforeSavePlacement", "AfterSavePlacement",
                              "BeforeRestorePlacement", "AfterRestorePlacement"}) {
        const rtl::TPropInfo* prop = rtl::GetPropInfo(read, event);
        ASSERT_NE(prop, nullptr) << event;
        EXPECT_EQ(prop->Kind(), rtl::TTypeKind::tkMethod) << event;
    }
    // Loaded applied the size constraints.
    EXPECT_EQ(read->WinHook()->Control(), &form);
    EXPECT_FALSE(form.BorderIcons().Contains(TBorderIcon::biMaximize));

    storage->WriteInteger("Dialogs\\FormVersion", 3);
    form.Show();
    EXPECT_TRUE(read->Restored());
    EXPECT_EQ(shows, 1);
    form.Hide();
    // The maximize button the form had before loading comes back.
    read->SetPreventResize(false);
    EXPECT_TRUE(form.BorderIcons().Contains(TBorderIcon::biMaximize));
}
