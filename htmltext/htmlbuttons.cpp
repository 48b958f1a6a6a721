// The markup check box and radio button: box looks, caption, anchors,
// mouse, keyboard and focus handling.

#include "htmltext/htmlbuttons.h"

#include <algorithm>
#include <map>
#include <utility>

#include "htmltext/BtnXPVS.h"
#include "platform/sys/SystemInfo.h"
#include "platform/gui/Forms.h"
#include "platform/gui/ImgList.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"
#include "platform/rtl/Strings.h"
#include "platform/sys/Processes.h"

namespace htmltext {

using gui::TColor;
using gui::TRect;

// ------------------------------------------------------------------ services

namespace {

// The handler is a function-local static created on first use; by default it hands the address to
// xdg-open as a detached process.
TOpenAddressHandler& OpenHandler()
{
    static TOpenAddressHandler handler = [](const std::string& address) {
        sys::TProcessLauncher::StartDetached("/usr/bin/xdg-open", {address});
    };
    return handler;
}

// The box bitmaps, loaded once from the program's resources and drawn with
// their bottom-left pixel transparent.
const gui::TBitmap* BoxBitmap(const std::string& name)
{
    // One bitmap per resource name, kept for the program's life; a name is loaded only on its
    // first request.
    static std::map<std::string, std::unique_ptr<gui::TBitmap>> cache;
    auto it = cache.find(name);
    if (it != cache.end()) return it->second.get();
    auto bmp = std::make_unique<gui::TBitmap>();
    bmp->LoadFromResourceName(name);
    bmp->SetTransparent(true);
    return cache.emplace(name, std::move(bmp)).first->second.get();
}

} // namespace

// Replaces the default opener; an empty handler makes OpenAddress do nothing.
void SetOpenAddressHandler(TOpenAddressHandler handler) { OpenHandler() = std::move(handler); }

void OpenAddress(const std::string& address)
{
    if (OpenHandler()) OpenHandler()(address);
}

bool IsUrlOrMail(const std::string& anchor)
{
    // Matches "://" or "mailto:" anywhere in the anchor, not only as a prefix.
    return anchor.find("://") != std::string::npos || anchor.find("mailto:") != std::string::npos;
}

bool ThemedButtonsAvailable() { return sys::SystemInfo().IsXPOrLater() && BtnXPVS::IsThemeActive(); }

// Always -1, whatever the name.
int FileVersionNumber(const std::string&) { return -1; }

// ------------------------------------------------------------------ shared button

TCustomHTMLButton::TCustomHTMLButton(rtl::TComponent* owner)
    : gui::TCustomControl(owner), FImageCache(std::make_unique<THTMLPictureCache>()),
      FBkgBmp(std::make_unique<gui::TBitmap>())
{
    // Default size 98 by 20 pixels, reachable by Tab.
    SetBounds(Left(), Top(), 98, 20);
    SetTabStop(true);
    // Read once here; Themed and ShowsThemeStates use this cached value, while theme activity is
    // checked on each call.
    FIsWinXP = sys::SystemInfo().IsXPOrLater();
}

bool TCustomHTMLButton::Themed() const { return FIsWinXP && BtnXPVS::IsThemeActive(); }

bool TCustomHTMLButton::ShowsThemeStates() const
{
    // True for the looks that change with hover and press; hover and press repaint only then.
    return FIsWinXP && (FButtonType == TButtonType::btWinXP || FButtonType == TButtonType::btTheme);
}

void TCustomHTMLButton::DrawThemePart(gui::TCanvas& c, int partId, int base, int x0, int y0, int size)
{
    // Disabled wins over pressed, pressed over hot.
    const int offset = !Enabled() ? 3 : FDown ? 2 : FHot ? 1 : 0;
    // The state drawn is base plus offset: for a checked box (base 5) that is 5 normal, 6 hot, 7
    // pressed, 8 disabled. Theme data is opened and closed on every draw, holding nothing between
    // paints.
    const gui::HTHEME t = BtnXPVS::OpenThemeData(this, "button");
    BtnXPVS::DrawThemeBackground(t, c, partId, base + offset, TRect(x0, y0, x0 + size, y0 + size));
    BtnXPVS::CloseThemeData(t);
}

TCustomHTMLButton::~TCustomHTMLButton() = default;

void TCustomHTMLButton::SetCaption(const std::string& value)
{
    SetText(value);
    Invalidate();
}

void TCustomHTMLButton::SetAlignment(gui::TAlignment v) { if (v != FAlignment) { FAlignment = v; Invalidate(); } }
void TCustomHTMLButton::SetButtonType(TButtonType v) { FButtonType = v; Invalidate(); }
void TCustomHTMLButton::SetButtonVertAlign(TTextLayout v) { if (v != FBtnVAlign) { FBtnVAlign = v; Invalidate(); } }
void TCustomHTMLButton::SetCheckColor(TColor v) { FCheckColor = v; Invalidate(); }
void TCustomHTMLButton::SetEllipsis(bool v) { if (v != FEllipsis) { FEllipsis = v; Invalidate(); } }
void TCustomHTMLButton::SetShadowColor(TColor v) { if (v != FShadowColor) { FShadowColor = v; Invalidate(); } }
void TCustomHTMLButton::SetShadowOffset(int v) { if (v != FShadowOffset) { FShadowOffset = v; Invalidate(); } }
void TCustomHTMLButton::SetURLColor(TColor v) { FURLColor = v; Invalidate(); }

void TCustomHTMLButton::SetImages(gui::TImageList* v)
{
    FImages = v;
    if (v) v->FreeNotification(this);
    Invalidate();
}

void TCustomHTMLButton::SetPictureContainer(TPictureContainer* v)
{
    FContainer = v;
    if (v) v->FreeNotification(this);
    Invalidate();
}

void TCustomHTMLButton::SetTransparent(bool v)
{
    // Changing transparency drops the cached parent image; a repaint follows even when the value
    // is unchanged.
    if (v != FTransparent) {
        FTransparent = v;
        FBkgCache = false;
    }
    Repaint();
}

void TCustomHTMLButton::SetBounds(int left, int top, int width, int height)
{
    gui::TCustomControl::SetBounds(left, top, width, height);
    // The cached parent image depends on the control's place and size, so any move or resize while
    // transparent discards it.
    if (FTransparent) {
        FBkgCache = false;
        Repaint();
    }
}

void TCustomHTMLButton::Loaded()
{
    gui::TCustomControl::Loaded();
    // The cursor set before loading ended, restored by MouseMove when the pointer leaves an
    // anchor.
    FOldCursor = Cursor();
}

void TCustomHTMLButton::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    gui::TCustomControl::Notification(component, operation);
    // Clears the image list or picture container being removed, so later paints do not reach a
    // freed component.
    if (operation != rtl::TOperation::opRemove) return;
    if (component == FImages) FImages = nullptr;
    if (component == FContainer) FContainer = nullptr;
}

TButtonType TCustomHTMLButton::EffectiveLook() const
{
    // btTheme falls back to classic frame controls when themes are not available.
    if (FButtonType == TButtonType::btTheme)
        return ThemedButtonsAvailable() ? TButtonType::btWinXP : TButtonType::btClassic;
    return FButtonType;
}

TRect TCustomHTMLButton::CaptionRect()
{
    // DrawBox with draw false only measures: it returns the box's offset, from which the caption's
    // gap is derived.
    int offset = DrawBox(*Canvas(), false);
    const int gap = CaptionLeftGap(offset);
    const int w = ClientWidth(), h = ClientHeight();
    // With the box on the right the caption starts at the left edge and stops gap pixels short of
    // the right; otherwise it starts gap pixels in. It always starts 4 pixels down.
    if (FAlignment == gui::TAlignment::taRightJustify) return TRect(0, 4, w - gap, h);
    return TRect(gap, 4, w, h);
}

void TCustomHTMLButton::DrawCaption(gui::TCanvas& c, const TRect& r, int& w, int& h)
{
    TMarkupOptions o;
    o.Images = FImages;
    // Point 0,0 with no hot-spot check: this call only draws and measures.
    o.PointX = 0;
    o.PointY = 0;
    o.ShadowOffset = FShadowOffset;
    o.WordWrap = !FEllipsis;
    o.ShadowColor = FShadowColor;
    o.PictureCache = FImageCache.get();
    o.PictureContainer = FContainer;
    TMarkupResult res;
    // Disabled captions are drawn twice, white one pixel down and right, then gray on top; w and h
    // come from the last draw.
    if (Enabled()) {
        o.LinkColor = FURLColor;
        DrawMarkupText(TMarkupDialect::mdPanel, c, Caption(), r, o, res);
    } else {
        c.Font()->SetColor(gui::clWhite);
        o.LinkColor = gui::clWhite;
        TRect shifted = r;
        gui::OffsetRect(shifted, 1, 1);
        DrawMarkupText(TMarkupDialect::mdPanel, c, Caption(), shifted, o, res);
        c.Font()->SetColor(gui::clGray);
        o.LinkColor = gui::clGray;
        DrawMarkupText(TMarkupDialect::mdPanel, c, Caption(), r, o, res);
    }
    w = res.XSize;
    h = res.YSize;
}

void TCustomHTMLButton::PaintParentImage(gui::TCanvas& c)
{
    // What the parent paints under the control: its erase and paint run on
    // this canvas with the origin moved to the control's place, clipped to
    // the parent's client area.
    gui::TWinControl* parent = Parent();
    if (!parent) return;
    // The device context is restored on both the normal and the raising path, so the moved origin
    // and clip never carry into the control's own painting.
    const int saved = c.SaveDC();
    try {
        c.MoveWindowOrg(-Left(), -Top());
        c.IntersectClipRect(parent->ClientRect());
        parent->Perform(gui::WM_ERASEBKGND, reinterpret_cast<gui::WPARAM>(&c), 0);
        parent->Perform(gui::WM_PAINT, reinterpret_cast<gui::WPARAM>(&c), 0);
    } catch (...) {
        c.RestoreDC(saved);
        throw;
    }
    c.RestoreDC(saved);
}

void TCustomHTMLButton::Paint()
{
    gui::TCanvas& c = *Canvas();
    c.SetFont(Font());
    if (FTransparent) {
        // With caching on, the parent's image is taken once into FBkgBmp and reused until
        // SetTransparent or SetBounds clears FBkgCache.
        if (FTransparentCaching) {
            if (!FBkgCache) {
                FBkgBmp->SetSize(Width(), Height());
                PaintParentImage(*FBkgBmp->Canvas());
                FBkgCache = true;
            }
            c.Draw(0, 0, FBkgBmp.get());
        } else {
            PaintParentImage(c);
        }
    } else {
        c.Brush()->SetColor(Color());
        c.FillRect(ClientRect());
    }
    DrawBox(c, true);
    TRect r = CaptionRect();
    int w = 0, h = 0;
    c.SetFont(Font());
    // A clear brush lets the background painted above show between the caption's letters.
    c.Brush()->SetStyle(gui::TBrushStyle::bsClear);
    DrawCaption(c, r, w, h);
    // The focus rectangle follows the measured caption: a 60 by 13 caption gives a 63 by 14
    // rectangle at r's top-left.
    if (FFocused) c.DrawFocusRect(gui::Bounds(r.Left, r.Top, w + 3, h + 1));
}

std::string TCustomHTMLButton::AnchorAtPoint(int x, int y)
{
    gui::TCanvas& c = *Canvas();
    c.SetFont(Font());
    TMarkupOptions o;
    o.Images = FImages;
    o.PointX = x;
    o.PointY = y;
    // Same options and rectangle as painting, plus a hot-spot check at x, y, so hit areas match
    // what is drawn; DrawMarkupText returns true when the point is on an anchor and puts it in
    // AnchorValue.
    o.HotSpotCheck = true;
    o.ShadowOffset = FShadowOffset;
    o.WordWrap = !FEllipsis;
    o.LinkColor = FURLColor;
    o.ShadowColor = FShadowColor;
    o.PictureCache = FImageCache.get();
    o.PictureContainer = FContainer;
    TMarkupResult res;
    if (DrawMarkupText(TMarkupDialect::mdPanel, c, Caption(), CaptionRect(), o, res)) return res.AnchorValue;
    return {};
}

bool TCustomHTMLButton::PressAt(gui::TMouseButton button, gui::TShiftState shift, int x, int y)
{
    // Marks a press as begun on this control; MouseUp acts only on a press it sees here.
    FMouseDown = true;
    const rtl::TFreeWatch self(this);   // each step below may fire a handler that frees the control
    std::string a;
    // Only a click on an already focused control follows an anchor; the first click only takes the
    // focus.
    if (Focused()) a = ClickAnchorAt(x, y);
    else if (CanFocus()) SetFocus();
    // False means the control was freed; callers must return without touching it.
    if (self.Gone()) return false;
    // A click on an anchor is not a press: no base MouseDown, no capture, no pressed look.
    if (!a.empty()) return true;
    gui::TCustomControl::MouseDown(button, shift, x, y);
    if (self.Gone()) return false;
    SetMouseCapture(true);
    SetDown(true);
    return true;
}

std::string TCustomHTMLButton::ClickAnchorAt(int x, int y)
{
    std::string a = AnchorAtPoint(x, y);
    // Web and mail addresses go to the opener; any other non-empty anchor goes to OnAnchorClick,
    // the handler copied before the call.
    if (IsUrlOrMail(a)) OpenAddress(a);
    else if (!a.empty()) {
        if (const auto handler = OnAnchorClick) handler(this, a);
    }
    return a;
}

void TCustomHTMLButton::MouseMove(gui::TShiftState shift, int x, int y)
{
    // While the mouse is captured the pressed look follows the pointer in and out of the client
    // area.
    if (MouseCapture()) SetDown(InClient(x, y));
    std::string a = AnchorAtPoint(x, y);
    // OnAnchorEnter fires when the pointer reaches an anchor from the plain cursor or moves
    // straight to a different anchor; OnAnchorExit fires once when it leaves anchors while the
    // hand cursor shows.
    if (!a.empty() && (Cursor() == gui::crDefault || a != FAnchor)) {
        FAnchor = a;
        SetCursor(gui::crHandPoint);
        const rtl::TFreeWatch self(this);   // the anchor's handler may free the control
        if (const auto handler = OnAnchorEnter) handler(this, a);
        if (self.Gone()) return;
    } else if (a.empty() && Cursor() == gui::crHandPoint) {
        SetCursor(FOldCursor);
        const rtl::TFreeWatch self(this);
        if (const auto handler = OnAnchorExit) handler(this, std::string());
        if (self.Gone()) return;
    }
    gui::TCustomControl::MouseMove(shift, x, y);
}

void TCustomHTMLButton::KeyDown(uint16_t& key, gui::TShiftState shift)
{
    if (key == gui::VK_RETURN && FReturnIsTab) {
        // Return acts as Tab: the focus moves on once this key is handled.
        key = gui::VK_TAB;
        // The focus move is queued with the window handle, not this pointer, and the handle is
        // looked up again when it runs, so a control freed meanwhile is skipped.
        const gui::HWND self = Handle();
        gui::QueueInMainThread([self] {
            gui::TWinControl* c = gui::FindControl(self);   // still there?
            if (gui::TCustomForm* f = c ? c->GetParentForm() : nullptr) f->SelectNext(c, true, true);
        });
    }
    if (key == gui::VK_SPACE) {
        // Space shows the press on key down; KeyUp ends it and performs the action.
        SetDown(true);
        if (ShowsThemeStates()) Invalidate();   // the pressed look, as for the mouse
    }
    gui::TCustomControl::KeyDown(key, shift);
}

void TCustomHTMLButton::KeyUp(uint16_t& key, gui::TShiftState)
{
    // Only Space is handled; releases are not passed on.  The pressed look
    // ends however the press's step ends: a derived step or a click handler
    // may raise, or free the button.
    if (key != gui::VK_SPACE) return;
    rtl::TFreeWatch self(this);
    auto release = rtl::OnScopeExit([this, &self] {
        if (!self.Gone() && FDown) SetDown(false);
    });
    PressedByKey();
}

void TCustomHTMLButton::DoEnter()
{
    FFocused = true;
    Repaint();
    gui::TCustomControl::DoEnter();
}

void TCustomHTMLButton::DoExit()
{
    FFocused = false;
    Repaint();
    gui::TCustomControl::DoExit();
}

void TCustomHTMLButton::Dispatch(gui::TMessage& m)
{
    const rtl::TFreeWatch self(this);   // the base may fire a handler that frees the control
    switch (m.Msg) {
    case gui::CM_DIALOGCHAR: {
        // "&x" in the caption (not "&&") makes x the accelerator.
        const std::string cap = Caption();
        // Only the low byte of WParam is compared with the caption.
        const char ch = static_cast<char>(m.WParam & 0xFF);
        bool accel = false;
        // Only the first single '&' counts and the match ignores case; a "&&" pair is a literal
        // ampersand and is skipped, so in "Save && &Quit" the accelerator is Q.
        for (std::size_t i = 0; i + 1 < cap.size(); ++i) {
            if (cap[i] != '&') continue;
            if (cap[i + 1] == '&') { ++i; continue; }
            accel = std::toupper(static_cast<unsigned char>(cap[i + 1])) == std::toupper(static_cast<unsigned char>(ch));
            break;
        }
        if (accel && CanFocus()) {
            AcceleratorHit();
            if (TabStop()) SetFocus();
            // Result 1 tells the sender the character was consumed, and the base class does not
            // see the message.
            m.Result = 1;
            return;
        }
        break;
    }
    case gui::CM_MOUSEENTER:
    case gui::CM_MOUSELEAVE:
        // Hover state read by DrawThemePart for the hot look.
        FHot = m.Msg == gui::CM_MOUSEENTER;
        if (ShowsThemeStates()) Invalidate();
        break;
    case gui::CM_ENABLEDCHANGED:
        // The base runs first, then the control repaints with the new enabled state or caption,
        // unless the base's handlers freed it.
        gui::TCustomControl::Dispatch(m);
        if (self.Freed()) return;
        Invalidate();
        return;
    case gui::CM_TEXTCHANGED:
        gui::TCustomControl::Dispatch(m);
        if (self.Freed()) return;
        Invalidate();
        return;
    default:
        break;
    }
    gui::TCustomControl::Dispatch(m);
}

// ------------------------------------------------------------------ check box

TCustomHTMLCheckBox::TCustomHTMLCheckBox(rtl::TComponent* owner) : TCustomHTMLButton(owner)
{
    // The check box fires OnClick itself, from MouseUp and PressedByKey, after toggling.
    ControlStyleRef().Exclude(gui::TControlStyleItem::csClickEvents);
    SetText("THTMLCheckBox");
}

void TCustomHTMLCheckBox::SetState(TCheckBoxState value)
{
    if (value == FState) return;
    FState = value;
    const int w = ClientWidth();
    // Only the 20-pixel strip holding the box is repainted: at the right edge for right-justified
    // boxes, the left edge otherwise.
    if (FAlignment == gui::TAlignment::taRightJustify) InvalidateRect(TRect(w - 20, 0, w, ClientHeight()));
    else InvalidateRect(TRect(0, 0, 20, ClientHeight()));
}

void TCustomHTMLCheckBox::SetCheckedState(bool value)
{
    SetState(value ? TCheckBoxState::cbChecked : TCheckBoxState::cbUnchecked);
    // Also repaints the whole control, which SetState alone does not.
    Invalidate();
}

void THTMLCheckBox::SetChecked(bool value) { SetCheckedState(value); }

void TCustomHTMLCheckBox::Toggle()
{
    // Read-only boxes ignore toggles from mouse and keyboard.
    if (!FReadOnly) SetCheckedState(!IsChecked());
}

void TCustomHTMLCheckBox::PressedByKey()
{
    SetDown(false);
    // ChangeAllowed can veto the toggle, and OnClick then does not fire either.
    if (!ChangeAllowed()) return;
    Toggle();
    if (const auto handler = OnClick) handler(this);
}

void TCustomHTMLCheckBox::MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y)
{
    if (!PressAt(button, shift, x, y)) return;
    // The whole control, not only the box's corner square: the box may sit
    // on the right.
    if (ShowsThemeStates()) Invalidate();
}

void TCustomHTMLCheckBox::MouseUp(gui::TMouseButton button, gui::TShiftState shift, int x, int y)
{
    SetMouseCapture(false);
    SetDown(false);
    // The press ends here also when OnClick raises: a later release with
    // no press on the box toggles nothing.
    const bool pressed = std::exchange(FMouseDown, false);
    // Toggles only for a release inside the control, on a focused box, ending a press that began
    // here, when the change is allowed.
    if (InClient(x, y) && Focused() && pressed && ChangeAllowed()) {
        Toggle();
        // The click's handler may free the box ("do not show again").
        rtl::TFreeWatch self(this);
        if (const auto handler = OnClick) handler(this);
        if (self.Gone()) return;
    }
    const rtl::TFreeWatch self(this);   // OnMouseUp may free the control
    gui::TCustomControl::MouseUp(button, shift, x, y);
    if (self.Gone()) return;
    if (ShowsThemeStates()) Invalidate();
}

int TCustomHTMLCheckBox::DrawBox(gui::TCanvas& c, bool draw)
{
    const int W = ClientWidth(), H = ClientHeight();
    const int half = H / 2;
    const bool right = FAlignment == gui::TAlignment::taRightJustify;
    const TButtonType look = EffectiveLook();
    // Returns the caption offset for CaptionRect: 5 for the themed and frame-control looks, 10 for
    // the bitmap looks.
    if (look == TButtonType::btWinXP && Themed()) {
        const int x0 = right ? W - 15 : 0;
        const int y0 = FBtnVAlign == TTextLayout::tlTop ? 4 : FBtnVAlign == TTextLayout::tlCenter ? half - 6 : H - 14;
        // Theme state bases: checked 5, grayed 9, unchecked 1, to which DrawThemePart adds the
        // hot, pressed or disabled offset.
        const int base = FState == TCheckBoxState::cbChecked ? 5 : FState == TCheckBoxState::cbGrayed ? 9 : 1;
        if (draw) DrawThemePart(c, 3, base, x0, y0, 14);
        return 5;
    }
    if (look == TButtonType::btVantor || look == TButtonType::btWinXP) {
        const bool xp = look == TButtonType::btWinXP;
        const bool on = FState == TCheckBoxState::cbChecked;
        // Bitmap numbers: Vantor 1 to 4, WinXP 5 to 8, grayed drawn as unchecked; an unchecked,
        // disabled WinXP box loads "HTMBCHK08".
        int n = xp ? (on ? (Enabled() ? 5 : 7) : (Enabled() ? 6 : 8)) : (on ? (Enabled() ? 1 : 3) : (Enabled() ? 2 : 4));
        const gui::TBitmap* b = BoxBitmap("HTMBCHK0" + std::to_string(n));
        int bw = b->Width(), bh = b->Height();
        int x0 = right ? W - bw - 1 : 0;
        // Centred on the bitmap's own height: a 13-pixel bitmap in a 20-pixel control sits at y 10
        // - 6 = 4.
        int y0 = FBtnVAlign == TTextLayout::tlTop ? (xp ? 2 : 0) : FBtnVAlign == TTextLayout::tlCenter ? half - bh / 2 : H - bh;
        if (draw) c.Draw(x0, y0, b);
        return 10;
    }
    const bool drawn = look == TButtonType::btDrawn;
    int x0 = right ? W - 13 : (drawn ? 1 : 0);
    int y0 = FBtnVAlign == TTextLayout::tlTop ? 4 : FBtnVAlign == TTextLayout::tlCenter ? half - 6 : H - (drawn ? 16 : 17);
    // Measuring returns before any drawing, so CaptionRect does not touch the canvas.
    if (!draw) return 5;
    if (!drawn) {
        uint32_t state = gui::DFCS_BUTTONCHECK;
        if (FState == TCheckBoxState::cbChecked) state |= gui::DFCS_CHECKED;
        // Grayed boxes and disabled controls both draw inactive.
        if (FState == TCheckBoxState::cbGrayed || !Enabled()) state |= gui::DFCS_INACTIVE;
        if (FButtonType == TButtonType::btFlat) state |= gui::DFCS_FLAT;
        if (FDown) state |= gui::DFCS_PUSHED;
        TRect r = gui::Bounds(x0, y0, 13, 13);
        c.DrawFrameControl(r, gui::DFC_BUTTON, state);
        return 5;
    }
    const int x1 = x0 + 12, y1 = y0 + 12;
    c.Brush()->SetColor(gui::clBtnFace);
    // Raised square with highlight on top and left, shadow on bottom and right; pressed draws a
    // two-pixel black frame one pixel in instead.
    if (!FDown) {
        c.Pen()->SetColor(gui::clBtnFace);
        c.Rectangle(x0, y0, x1, y1);
        c.Pen()->SetColor(gui::clBtnHighlight);
        c.MoveTo(x0, y1);
        c.LineTo(x0, y0);
        c.LineTo(x1, y0);
        c.Pen()->SetColor(gui::clBtnShadow);
        c.MoveTo(x1, y0);
        c.LineTo(x1, y1);
        c.LineTo(x0 - 1, y1);
    } else {
        c.Pen()->SetColor(gui::clBlack);
        c.Pen()->SetWidth(2);
        c.Brush()->SetStyle(gui::TBrushStyle::bsClear);
        c.Rectangle(x0 + 1, y0 + 1, x1 + 1, y1 + 1);
        c.Pen()->SetWidth(1);
    }
    if (FState == TCheckBoxState::cbChecked) {
        c.Pen()->SetColor(Enabled() ? FCheckColor : gui::clGray);
        c.Pen()->SetWidth(1);
        // The tick is two strokes, each two pixels wide: a short one down the left and a long rise
        // to the top-right corner.
        c.MoveTo(x0 + 2, y0 + 6); c.LineTo(x0 + 2, y0 + 10);
        c.MoveTo(x0 + 3, y0 + 5); c.LineTo(x0 + 3, y0 + 9);
        c.MoveTo(x0 + 2, y0 + 10); c.LineTo(x0 + 10, y0 + 2);
        c.MoveTo(x0 + 3, y0 + 10); c.LineTo(x0 + 11, y0 + 2);
    } else if (FState == TCheckBoxState::cbGrayed) {
        if (FDown) {
            c.Brush()->SetColor(gui::clBtnFace);
            c.FillRect(TRect(x0 + 2, y0 + 2, x1 - 1, y1 - 1));
        }
        c.Brush()->SetColor(gui::clBtnShadow);
        // A grayed box is filled with the shadow colour inside a two-pixel margin.
        c.FillRect(TRect(x0 + 2, y0 + 2, x1 - 1, y1 - 1));
    }
    return 5;
}

// ------------------------------------------------------------------ radio button

THTMLRadioButton::THTMLRadioButton(rtl::TComponent* owner) : TCustomHTMLButton(owner)
{
    SetText("THTMLRadioButton");
    // Not a tab stop until checked; SetChecked keeps TabStop equal to the checked state, so Tab
    // reaches only the checked button of a group.
    SetTabStop(false);
}

void THTMLRadioButton::SetChecked(bool value)
{
    if (value == FChecked) return;
    SetTabStop(value);
    // The state and the rest of the group are settled before OnClick, so the handler sees this
    // button as the group's checked one.
    FChecked = value;
    if (value) {
        UncheckGroup();
        // The click's handler may free the button.
        rtl::TFreeWatch self(this);
        ClickChecked();
        if (self.Gone()) return;
    }
    Invalidate();
}

void THTMLRadioButton::ClickChecked()
{
    if (const auto handler = OnClick) handler(this);
}

void THTMLRadioButton::UncheckGroup()
{
    // The group is the siblings under the same parent with the same FGroupIndex; unchecking them
    // does not recurse, because SetChecked(false) skips UncheckGroup.
    gui::TWinControl* p = Parent();
    if (!p) return;
    for (int i = 0; i < p->ControlCount(); ++i) {
        auto* other = dynamic_cast<THTMLRadioButton*>(p->Controls(i));
        if (other && other != this && other->FGroupIndex == FGroupIndex) other->SetChecked(false);
    }
}

void THTMLRadioButton::PressedByKey()
{
    SetDown(false);
    // Space checks an unchecked button; on a checked one it does nothing.
    if (!FChecked) SetChecked(true);
}

void THTMLRadioButton::DoEnter()
{
    const rtl::TFreeWatch self(this);   // OnEnter may free the control
    TCustomHTMLButton::DoEnter();
    if (self.Gone()) return;
    // Taking the focus checks the button, whether by keyboard or by click.
    SetChecked(true);
}

void THTMLRadioButton::MouseDown(gui::TMouseButton button, gui::TShiftState shift, int x, int y)
{
    // The press gives the focus first, which checks the button.
    rtl::TFreeWatch self(this);
    // Only a left press takes the focus here; that runs DoEnter, which checks the button and fires
    // OnClick before PressAt.
    if (button == gui::TMouseButton::mbLeft && !Focused() && CanFocus()) SetFocus();
    if (self.Gone()) return;  // its click's handler freed it
    if (!PressAt(button, shift, x, y)) return;
    if (FIsWinXP) Invalidate();
}

void THTMLRadioButton::MouseUp(gui::TMouseButton button, gui::TShiftState shift, int x, int y)
{
    SetMouseCapture(false);
    SetDown(false);
    // The press ends here also when OnClick raises: a later release with
    // no press on the button checks nothing.
    const bool pressed = std::exchange(FMouseDown, false);
    // Checks only on a release inside that ends a press begun here, and only when not yet checked.
    if (InClient(x, y) && !FChecked && pressed) {
        rtl::TFreeWatch self(this);
        SetChecked(true);
        if (self.Gone()) return;  // its click's handler freed it
    }
    const rtl::TFreeWatch self(this);   // OnMouseUp may free the control
    gui::TCustomControl::MouseUp(button, shift, x, y);
    if (self.Gone()) return;
    if (ShowsThemeStates()) Invalidate();
}

int THTMLRadioButton::DrawBox(gui::TCanvas& c, bool draw)
{
    const int W = ClientWidth(), H = ClientHeight();
    const int half = H / 2;
    const bool right = FAlignment == gui::TAlignment::taRightJustify;
    const TButtonType look = EffectiveLook();
    if (look == TButtonType::btWinXP && Themed()) {
        const int x0 = right ? W - 14 : 0;
        const int y0 = FBtnVAlign == TTextLayout::tlTop ? 4 : FBtnVAlign == TTextLayout::tlCenter ? half - 6 : H - 14;
        // Returns 13 for the themed, bitmap and frame-control looks and 12 for the drawn one.
        if (draw) DrawThemePart(c, 2, FChecked ? 5 : 1, x0, y0, 13);
        return 13;
    }
    if (look == TButtonType::btVantor || look == TButtonType::btWinXP) {
        const bool xp = look == TButtonType::btWinXP;
        // Bitmap numbers: checked enabled 1, unchecked enabled 2, checked disabled 3, unchecked
        // disabled 4, plus 4 in the WinXP look, so an unchecked enabled WinXP button loads
        // "HTMBRAD06".
        int n = FChecked ? (Enabled() ? 1 : 3) : (Enabled() ? 2 : 4);
        if (xp) n += 4;
        const gui::TBitmap* b = BoxBitmap("HTMBRAD0" + std::to_string(n));
        int bw = b->Width(), bh = b->Height();
        int x0 = right ? W - bw - 1 : 0;
        int y0 = FBtnVAlign == TTextLayout::tlTop ? 2 : FBtnVAlign == TTextLayout::tlCenter ? half - bh / 2 : H - bh - 2;
        if (draw) c.Draw(x0, y0, b);
        return 13;
    }
    const bool drawn = look == TButtonType::btDrawn;
    int x0 = right ? W - 13 : (drawn ? 1 : 0);
    int y0 = FBtnVAlign == TTextLayout::tlTop ? 4 : FBtnVAlign == TTextLayout::tlCenter ? half - 6 : H - (drawn ? 16 : 17);
    if (!drawn) {
        if (draw) {
            uint32_t state = gui::DFCS_BUTTONRADIO;
            if (FChecked) state |= gui::DFCS_CHECKED;
            if (!Enabled()) state |= gui::DFCS_INACTIVE;
            if (FButtonType == TButtonType::btFlat) state |= gui::DFCS_FLAT;
            if (FDown) state |= gui::DFCS_PUSHED;
            TRect r = gui::Bounds(x0, y0, 13, 13);
            c.DrawFrameControl(r, gui::DFC_BUTTON, state);
        }
        return 13;
    }
    if (!draw) return 12;
    // The drawn look is a diamond through the midpoints of a 12-pixel square.
    const gui::TPoint top(x0 + 6, y0), left(x0, y0 + 6), bottom(x0 + 6, y0 + 12), rightP(x0 + 12, y0 + 6);
    c.Pen()->SetWidth(1);
    // Pressed draws a doubled black outline, the second one pixel inside; otherwise the upper-left
    // and lower-right edges take gray and silver, swapped when checked.
    if (FDown) {
        c.Pen()->SetColor(gui::clBlack);
        c.Polyline({top, left, bottom, rightP, top});
        c.Polyline({{top.X, top.Y + 1}, {left.X + 1, left.Y}, {bottom.X, bottom.Y - 1}, {rightP.X - 1, rightP.Y}, {top.X, top.Y + 1}});
    } else {
        c.Pen()->SetColor(FChecked ? gui::clGray : gui::clSilver);
        c.Polyline({top, left, bottom});
        c.Pen()->SetColor(FChecked ? gui::clSilver : gui::clGray);
        c.Polyline({bottom, rightP, top});
    }
    if (FChecked) {
        c.Pen()->SetColor(Enabled() ? FCheckColor : gui::clGray);
        // The dot is a small cross of lines around the diamond's centre, five pixels across.
        const int cx = x0 + 6, cy = y0 + 6;
        c.MoveTo(cx - 1, cy - 1); c.LineTo(cx + 2, cy - 1);
        c.MoveTo(cx - 1, cy + 1); c.LineTo(cx + 2, cy + 1);
        c.MoveTo(cx - 2, cy); c.LineTo(cx + 3, cy);
        c.MoveTo(cx, cy - 2); c.LineTo(cx, cy + 3);
    }
    return 12;
}

} // namespace htmltext
