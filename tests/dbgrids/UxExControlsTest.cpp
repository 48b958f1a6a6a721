// The control message extensions, driven with messages on a headless
// control; painting checked on the control's image.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "dbgrids/UxExControls.h"
#include "dbgrids/ucl/UclFileUtils.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/HintWindow.h"

using namespace dbgrids;
using namespace gui;

namespace {

// Records every operation and every message that reaches the platform.
class TRecControl : public TUxExCustomControl {
public:
    using TUxExCustomControl::TUxExCustomControl;
    // Each overridden operation appends its own name here, and Dispatch appends "platform:" plus
    // the message number, so a test can read the order in which an operation and the platform saw
    // one message.
    std::vector<std::string> Log;
    // AdjustDialogCodes merges Add into the codes and then takes Remove out, so a flag named in
    // both ends up removed.
    TDialogCodeFlags Add, Remove;
    // When set, DoPaintBackground raises after it has turned the brush red, which lets a test
    // check that the caller restores the brush on an exception too.
    bool RaiseInBackground = false;
    bool SawMouseOver = false;

    // Dispatch is where a message reaches the platform handling. It logs before forwarding, so an
    // operation logged ahead of this entry ran before the message got here, and one logged after
    // ran once Dispatch was reached.
    void Dispatch(TMessage& m) override
    {
        Log.push_back("platform:" + std::to_string(m.Msg));
        TUxExCustomControl::Dispatch(m);
    }

protected:
// Each REC override logs the operation's name and then calls the base version, so the base
// behaviour stays in force while the call order is recorded.
#define REC(Name, Call)          \
    void Name() override         \
    {                            \
        Log.push_back(#Name);    \
        TUxExCustomControl::Call; \
    }
    REC(DoTextChange, DoTextChange())
    REC(DoVisibleChange, DoVisibleChange())
    REC(DoEnabledChange, DoEnabledChange())
    REC(DoColorChange, DoColorChange())
    REC(DoFontChange, DoFontChange())
    REC(DoParentFontChange, DoParentFontChange())
    REC(DoParentColorChange, DoParentColorChange())
    REC(DoParentShowHintChange, DoParentShowHintChange())
    REC(DoCursorChange, DoCursorChange())
    REC(DoShowingChange, DoShowingChange())
    REC(DoShowHintChange, DoShowHintChange())
#undef REC
    void DoFocusChange(TControl* c) override
    {
        Log.push_back("DoFocusChange");
        TUxExCustomControl::DoFocusChange(c);
    }
    void DoChildListChanging(TControl* c, bool ins) override
    {
        // "1" marks a child being inserted and "0" one being removed; the changed override below
        // uses the same marks.
        Log.push_back(std::string("changing:") + (ins ? "1" : "0"));
        TUxExCustomControl::DoChildListChanging(c, ins);
    }
    void DoChildListChanged(TControl* c, bool ins) override
    {
        Log.push_back(std::string("changed:") + (ins ? "1" : "0"));
        TUxExCustomControl::DoChildListChanged(c, ins);
    }
    void AdjustDialogCodes(TDialogCodeFlags& codes) override
    {
        codes += Add;
        codes -= Remove;
    }
    // The brush is changed before the possible raise, so the test sees whether the brush colour is
    // put back whichever way this returns.
    bool DoPaintBackground(TCanvas* canvas, LPARAM param) override
    {
        Log.push_back("DoPaintBackground");
        canvas->Brush()->SetColor(clRed);
        if (RaiseInBackground) throw EUXLException("paint failed");
        return TUxExCustomControl::DoPaintBackground(canvas, param);
    }
};

// The form owns the 60x40 control at (10,10), so it is freed with the form. The log is cleared
// after parenting so that each test starts with an empty log.
struct ExFixture : ::testing::Test {
    std::unique_ptr<TForm> Form = std::make_unique<TForm>(nullptr);
    TRecControl* C = nullptr;
    void SetUp() override
    {
        Form->SetBounds(0, 0, 200, 150);
        C = new TRecControl(Form.get());
        C->SetBounds(10, 10, 60, 40);
        C->SetParent(Form.get());
        C->Log.clear();
    }
};

} // namespace

TEST_F(ExFixture, NotificationsReachTheirOperationAndThenThePlatform)
{
    struct Row {
        uint32_t Msg;
        const char* Op;
    } rows[] = {
        {CM_TEXTCHANGED, "DoTextChange"},           {CM_VISIBLECHANGED, "DoVisibleChange"},
        {CM_ENABLEDCHANGED, "DoEnabledChange"},     {CM_COLORCHANGED, "DoColorChange"},
        {CM_FONTCHANGED, "DoFontChange"},           {CM_PARENTFONTCHANGED, "DoParentFontChange"},
        {CM_PARENTCOLORCHANGED, "DoParentColorChange"}, {CM_PARENTSHOWHINTCHANGED, "DoParentShowHintChange"},
        {CM_CURSORCHANGED, "DoCursorChange"},       {CM_SHOWINGCHANGED, "DoShowingChange"},
        {CM_SHOWHINTCHANGED, "DoShowHintChange"},   {CM_FOCUSCHANGED, "DoFocusChange"},
    };
    // For every notification the control's own operation must be the first entry and the
    // platform's the second; later entries are not checked.
    for (const Row& r : rows) {
        C->Log.clear();
        C->Perform(r.Msg, 0, 0);
        ASSERT_GE(C->Log.size(), 2u) << r.Op;
        EXPECT_EQ(C->Log[0], r.Op);
        EXPECT_EQ(C->Log[1], "platform:" + std::to_string(r.Msg)) << r.Op;
    }
    // The control answers CM_DENYSUBCLASSING with 0.
    EXPECT_EQ(C->Perform(CM_DENYSUBCLASSING), 0);
}

TEST_F(ExFixture, EraseBackground)
{
    // With no canvas in WPARAM, DoPaintBackground is not called and only the platform entry
    // appears.
    C->Perform(WM_ERASEBKGND, 0, 0);
    EXPECT_EQ(C->Log, (std::vector<std::string>{"platform:" + std::to_string(WM_ERASEBKGND)}));
    TBitmap bmp(20, 20, TPixelFormat::pf32bit);
    TCanvas* canvas = bmp.Canvas();
    canvas->Brush()->SetColor(clBlue);
    C->Log.clear();
    // The canvas travels in WPARAM; the override turns its brush red, and the blue checked after
    // the call shows the brush was restored.
    C->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas), 0);
    EXPECT_EQ(C->Log.front(), "DoPaintBackground");
    EXPECT_EQ(canvas->Brush()->Color(), clBlue);  // restored
    C->RaiseInBackground = true;
    EXPECT_THROW(C->Perform(WM_ERASEBKGND, reinterpret_cast<WPARAM>(canvas), 0), EUXLException);
    EXPECT_EQ(canvas->Brush()->Color(), clBlue);  // restored also when the override raised
}

TEST_F(ExFixture, DialogCodes)
{
    // A control with empty Add and Remove gives the platform's own dialog codes, which serve as
    // the reference below.
    TRecControl plain(nullptr);
    LRESULT platform = plain.Perform(WM_GETDLGCODE);
    C->Add = {TDialogCodeFlag::dcfWantArrows};
    C->Remove = {TDialogCodeFlag::dcfNative};
    // With dcfNative removed, the answer is built from the flags: the platform code is converted
    // to flags and back, and DLGC_WANTARROWS is added.
    EXPECT_EQ(C->Perform(WM_GETDLGCODE), static_cast<LRESULT>(DialogCodesToDlgc(DialogCodesFromDlgc(static_cast<uint32_t>(platform)))) | DLGC_WANTARROWS);
    C->Remove = {TDialogCodeFlag::dcfWantAllKeys};
    C->Add = {TDialogCodeFlag::dcfButton};
    // While dcfNative stays in the set, the adjusted flags are ignored and the platform's code
    // comes back unchanged, even with dcfButton added and dcfWantAllKeys removed.
    EXPECT_EQ(C->Perform(WM_GETDLGCODE), platform);  // dcfNative kept: the platform's answer
    // Converting these codes to flags and back must give each one back unchanged.
    for (uint32_t code : {0u, 1u, 2u, 4u, 8u, 0x80u, 0x2000u, 0x208Fu})
        EXPECT_EQ(DialogCodesToDlgc(DialogCodesFromDlgc(code)), code);
    EXPECT_EQ(DialogCodesFromDlgc(DLGC_WANTTAB | DLGC_HASSETSEL),
              (TDialogCodeFlags{TDialogCodeFlag::dcfWantTab, TDialogCodeFlag::dcfHasSetSel}));
}

TEST_F(ExFixture, MouseEnterAndLeaveOrder)
{
    // The handlers log MouseOver as they run. On enter it is already true and the handler runs
    // before the platform sees the message. On leave the platform comes first and MouseOver is
    // already false.
    C->OnMouseEnter = [&](rtl::TObject*) { C->Log.push_back(C->MouseOver() ? "enter:over" : "enter:out"); };
    C->OnMouseLeave = [&](rtl::TObject*) { C->Log.push_back(C->MouseOver() ? "leave:over" : "leave:out"); };
    C->Perform(CM_MOUSEENTER, 0, 0);
    EXPECT_EQ(C->Log, (std::vector<std::string>{"enter:over", "platform:" + std::to_string(CM_MOUSEENTER)}));
    C->Log.clear();
    C->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(C->Log, (std::vector<std::string>{"platform:" + std::to_string(CM_MOUSELEAVE), "leave:out"}));
}

TEST_F(ExFixture, HintColours)
{
    THintInfo info;
    info.HintColor = clYellow;
    // clNone as the colour argument falls back to the application's hint colour.
    Application->SetHintColor(0x00ABCDEF);
    ResolveHintColor(info, C, clNone);
    EXPECT_EQ(info.HintColor, 0x00ABCDEFu);
    info.HintColor = clYellow;
    // With no control, the record's colour is left as it was.
    ResolveHintColor(info, nullptr, clDefault);
    EXPECT_EQ(info.HintColor, clYellow);  // no control: kept
    // An explicit colour argument replaces the record's colour.
    ResolveHintColor(info, C, clLime);
    EXPECT_EQ(info.HintColor, clLime);
    // clDefault with a parent: the parent's answer (a parent that sets it).
    TRecControl parentAnswer(nullptr);
    parentAnswer.SetHintColor(clAqua);
    TRecControl child(nullptr);
    child.SetParent(&parentAnswer);
    info.HintColor = clYellow;
    ResolveHintColor(info, &child, clDefault);
    EXPECT_EQ(info.HintColor, clAqua);
    // The control's hint window class replaces the record's.
    static const rtl::TClassInfo& cls = rtl::TComponent::StaticClassInfo();
    child.SetHintWindowClass(&cls);
    THintInfo h;
    // CM_HINTSHOW carries a pointer to the hint record in LPARAM, and the control fills in its
    // window class there.
    child.Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&h));
    EXPECT_EQ(h.HintWindowClass, &cls);
    // The child is detached from the stack-allocated parent before both go out of scope.
    child.SetParent(nullptr);
}

// The control's own hint colour shows on the default hint path, without a
// hint window class of its own; the application's colour keeps the
// system's tooltip.
TEST_F(ExFixture, HintColourShowsWithoutAHintWindowClass)
{
    // Showing the form gives the control a window, so a hint can be shown for it.
    Form->Show();
    C->SetHint("tip");
    C->SetShowHint(true);
    C->SetHintColor(clAqua);
    ASSERT_TRUE(Application->ShowControlHint(C, TPoint{5, 5}));
    ASSERT_NE(ActiveHintWindow(), nullptr);
    EXPECT_EQ(ActiveHintWindow()->Color(), clAqua);
    Application->CancelHint();
    C->SetHintColor(clDefault);
    ASSERT_TRUE(Application->ShowControlHint(C, TPoint{5, 5}));
    // With clDefault, no hint window of the control's own is opened, so none is active.
    EXPECT_EQ(ActiveHintWindow(), nullptr);
    Application->CancelHint();
}

// A window of this process answers the program's own version block.
TEST_F(ExFixture, VersionOfTheProgramOwningAWindow)
{
    Form->Show();
    // The handle exists only once the form is shown.
    ASSERT_NE(C->Handle(), 0u);
    auto info = ucl::TUclFileVersionInfo::FromWindow(C->Handle());
    EXPECT_EQ(info->ProductName(), "Tolmira Eclipse Calculator");
    // The block read through the window is the running module's own, so its file version equals
    // the one read from HInstance.
    EXPECT_EQ(info->FileVersion(), ucl::TUclFileVersionInfo::FromModule(ucl::HInstance)->FileVersion());
    try {
        // No window of this process has this handle, so an error is expected, and its message
        // names the handle in decimal.
        ucl::TUclFileVersionInfo::FromWindow(0x7FFF1234);
        ADD_FAILURE() << "no error";
    } catch (const ucl::EUclError& e) {
        EXPECT_EQ(e.Message(), "The window with handle " + std::to_string(0x7FFF1234) + " is not valid");
    }
}

// Published properties can be set by name.
TEST_F(ExFixture, HighlightingIsPublished)
{
    // The property is written and read back through its published name rather than through the
    // accessor.
    rtl::SetPropValue(C, "DotNetHighlighting", rtl::Variant(true));
    EXPECT_TRUE(C->DotNetHighlighting());
    EXPECT_EQ(rtl::GetPropValue(C, "DotNetHighlighting").AsBoolean(), true);
}

TEST_F(ExFixture, HighlightFrameOnThePaintedImage)
{
    C->SetColor(clWhite);
    Form->Show();
    // Each call takes a fresh image, so it reflects the latest paint.
    auto pixel = [&](int x, int y) {
        auto img = C->GetImage();
        return img->Canvas()->Pixels(x, y);
    };
    EXPECT_NE(pixel(0, 0), kHighlightColor);  // off: never drawn
    C->SetDotNetHighlighting(true);
    C->SetFocus();
    ASSERT_TRUE(C->Focused());
    // Focused with highlighting on, both outer rings carry the highlight colour, checked at (0,0),
    // (1,1) and the last pixel (59,39) of the 60x40 control.
    EXPECT_EQ(pixel(0, 0), kHighlightColor);
    EXPECT_EQ(pixel(1, 1), kHighlightColor);
    EXPECT_EQ(pixel(59, 39), kHighlightColor);
    auto* other = new TRecControl(Form.get());
    other->SetBounds(100, 10, 30, 30);
    other->SetParent(Form.get());
    other->SetFocus();
    ASSERT_FALSE(C->Focused());
    // Once focus has moved away, a mouse leave repaints the frame: grey on the outer ring, the
    // control's own colour on the inner ring and inside.
    C->Perform(CM_MOUSELEAVE, 0, 0);
    EXPECT_EQ(pixel(0, 0), kHighlightGrey);
    EXPECT_EQ(pixel(1, 1), clWhite);  // the inner ring in the control's colour
    EXPECT_EQ(pixel(30, 20), clWhite);
}

// A mouse leave repaints the whole two-pixel frame (its right column and
// bottom row too) and nothing inside it.
TEST(UxExControls, MouseLeaveRepaintsTheWholeFrame)
{
    for (auto [w, h] : {std::pair{60, 40}, std::pair{5, 5}, std::pair{200, 3}}) {
        // A pixel lies on the ring when it is within two pixels of any edge, and every pixel must
        // be covered by the returned rectangles exactly when it is on the ring. At 5x5 only (2,2)
        // is outside the ring; at 200x3 every pixel is on it.
        auto rects = HighlightRingRects(w, h);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                bool ring = x < 2 || y < 2 || x >= w - 2 || y >= h - 2;
                bool covered = false;
                for (const TRect& r : rects)
                    covered = covered || (x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom);
                EXPECT_EQ(covered, ring) << w << "x" << h << " at " << x << "," << y;
            }
    }
}

TEST_F(ExFixture, ChildListOrder)
{
    // The panel is owned by the form, so it is freed with the form even after it is unparented.
    auto* child = new TPanel(Form.get());
    C->Log.clear();
    child->SetParent(C);
    std::vector<std::string> ops;
    // rfind at position 0 is a prefix test, so only the changing and changed entries are kept and
    // the platform entries are dropped.
    for (auto& s : C->Log)
        if (s.rfind("chang", 0) == 0) ops.push_back(s);
    EXPECT_EQ(ops, (std::vector<std::string>{"changing:1", "changed:1"}));
    C->Log.clear();
    child->SetParent(nullptr);
    ops.clear();
    for (auto& s : C->Log)
        if (s.rfind("chang", 0) == 0) ops.push_back(s);
    EXPECT_EQ(ops, (std::vector<std::string>{"changing:0", "changed:0"}));
}

TEST(UxExControls, KeyFlagsAndThemeFlags)
{
    EXPECT_EQ(ShiftToKeyFlags({TShiftStateItem::ssShift, TShiftStateItem::ssCtrl, TShiftStateItem::ssAlt}), 0x38000000u);
    EXPECT_EQ(ShiftToKeyFlags({}), 0u);
    // A mouse button in the shift state maps to no key flag.
    EXPECT_EQ(ShiftToKeyFlags({TShiftStateItem::ssLeft}), 0u);
    TPanel p(nullptr);
    TControlStyle before = p.ControlStyle();
    // Of the two flags asked for, only csNeedsBorderPaint reaches the style; the expected value is
    // the earlier style plus that one flag.
    AddThemeStyleFlags(&p, {TControlStyleItem::csNeedsBorderPaint, TControlStyleItem::csFramed});
    TControlStyle want = before;
    want.Include(TControlStyleItem::csNeedsBorderPaint);
    EXPECT_EQ(p.ControlStyle(), want);
    // x fills the low 16 bits and y the high 16, so -2 becomes 0xFFFE above 0x0003.
    EXPECT_EQ(SmallPointAsLong({3, -2}), static_cast<int32_t>(0xFFFE0003));
}
