// TControl and TGraphicControl: bounds, state, inheritance of font and
// colour, the base message handlers and the virtual mouse handlers.
#include "platform/gui/Controls.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCursor>
#include <QWidget>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/ActnList.h"
#include "platform/gui/ControlsQt.h"
#include "platform/gui/GraphicsQt.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"
#include "platform/gui/QtBridge.h"
#include "platform/gui/TabCtrls.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace gui {

namespace {
// The control holding the mouse capture, or nullptr. A control's destructor clears it when it is
// that control, and SetMouseCapture and the cancel-mode messages release it through
// SetCaptureControl.
TControl* gCapture = nullptr;
// The control last recorded under the mouse by qtw::SetMouseControl; MouseInClient compares
// against it, and a control's destructor clears it when it is that control.
TControl* gMouseControl = nullptr;
} // namespace

TControl* GetCaptureControl() { return gCapture; }
// Setting the control that already holds capture sends nothing. Otherwise the new holder is stored
// before the old one gets WM_CAPTURECHANGED, so a handler that asks for the capture control during
// that message already sees the new one.
void SetCaptureControl(TControl* control)
{
    if (gCapture == control) return;
    TControl* old = gCapture;
    gCapture = control;
    if (old) old->Perform(WM_CAPTURECHANGED, 0, 0);
}
TControl* MouseControl() { return gMouseControl; }

namespace qtw {
// Only records the pointer; no enter or leave messages are sent from here.
void SetMouseControl(TControl* c) { gMouseControl = c; }
} // namespace qtw

// Only the four limits are copied, and only from another TSizeConstraints; any other source goes
// to TPersistent::Assign.
void TSizeConstraints::Assign(const rtl::TPersistent* source)
{
    if (auto s = dynamic_cast<const TSizeConstraints*>(source)) {
        MinWidth = s->MinWidth; MinHeight = s->MinHeight;
        MaxWidth = s->MaxWidth; MaxHeight = s->MaxHeight;
        return;
    }
    rtl::TPersistent::Assign(source);
}

// ----------------------------------------------------------------- TControl

TControl::TControl(rtl::TComponent* owner)
    : rtl::TComponent(owner), FFont(std::make_unique<TFont>())
{
    // WMMouse reads csCaptureMouse to take capture on a left press and csClickEvents to produce
    // Click and DblClick, so these defaults give every control captured left clicks.
    FControlStyle = {TControlStyleItem::csCaptureMouse, TControlStyleItem::csClickEvents,
                     TControlStyleItem::csSetCaption, TControlStyleItem::csDoubleClicks};
    // Every change to the font object goes through FontChanged, which turns ParentFont off unless
    // the change is CMParentFontChanged copying the parent's font.
    FFont->OnChange = [this](rtl::TObject* s) { FontChanged(s); };
    // Perform calls through WindowProc rather than WndProc directly, so code that replaces
    // WindowProc sees every message before Dispatch.
    WindowProc = [this](TMessage& m) { WndProc(m); };
}

TControl::~TControl()
{
    // Destroying runs first; the global capture and mouse pointers, any drag state and the action
    // link are then dropped before the control leaves its parent's list.
    Destroying();
    if (gCapture == this) gCapture = nullptr;
    if (gMouseControl == this) gMouseControl = nullptr;
    qtw::DragControlGone(this);
    FActionLink.reset();
    // The parent is captured into the closure before the call, and its child list is updated last,
    // through rtl::CallOutWhileDestroying.
    if (TWinControl* parent = FParent) rtl::CallOutWhileDestroying(this, [this, parent] { parent->RemoveControl(this); });
}

// SetPopupMenu and SetAction register the control for free notification, so when the menu or the
// linked action is freed the pointer to it is dropped here.
void TControl::Notification(rtl::TComponent* component, rtl::TOperation operation)
{
    rtl::TComponent::Notification(component, operation);
    if (operation == rtl::TOperation::opRemove) {
        if (component == FPopupMenu) FPopupMenu = nullptr;
        if (FActionLink && component == FActionLink->Action()) FActionLink.reset();
    }
}

// The new parent is checked before the old one is left, so a parent that CheckNewParent rejects by
// throwing leaves the control where it was. After insertion the control pulls whichever of font,
// colour and ShowHint it inherits from the new parent.
void TControl::SetParent(TWinControl* parent)
{
    if (FParent == parent) return;
    CheckNewParent(parent);
    if (FParent) FParent->RemoveControl(this);
    if (parent) {
        parent->InsertControl(this);
        if (FParentFont) Perform(CM_PARENTFONTCHANGED, 0, 0);
        if (FParentColor) Perform(CM_PARENTCOLORCHANGED, 0, 0);
        if (FParentShowHint) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
    }
}

// A parent among the control's own children would make a ring the window
// system walks for ever; a chain past MaxNesting, one it walks ever slower.
void TControl::CheckNewParent(const TWinControl* parent) const
{
    // Counts the new parent and each of its ancestors. Example: a parent panel on a form with no
    // parent gives 2; a control holding children two levels deep adds LevelsBelow() = 2, so 2 + 1
    // + 2 = 5 is compared with MaxNesting.
    int levels = 0;
    for (const TControl* p = parent; p; p = p->Parent()) {
        if (p == this) throw rtl::EInvalidOperation("A control cannot have itself or one of its children as its parent");
        ++levels;
    }
    // A null parent (detaching) skips the depth check.
    if (parent && levels + 1 + LevelsBelow() > MaxNesting)
        throw rtl::EInvalidOperation("Controls cannot nest more than " + std::to_string(MaxNesting) + " deep");
}

// How many levels of children the control holds (0 for none).  On a heap
// stack: the walk meets chains as deep as the nesting allows.
int TControl::LevelsBelow() const
{
    // An explicit stack of (control, level) pairs walks depth first; only a TWinControl
    // contributes children. Example: a control with a child panel that holds a button gives 2.
    int deepest = 0;
    std::vector<std::pair<const TControl*, int>> open{{this, 0}};
    while (!open.empty()) {
        const auto [control, level] = open.back();
        open.pop_back();
        deepest = std::max(deepest, level);
        if (const auto* win = dynamic_cast<const TWinControl*>(control))
            for (int i = 0; i < win->ControlCount(); ++i) open.emplace_back(win->Controls(i), level + 1);
    }
    return deepest;
}

// Negative sizes become 0, then each constraint that is greater than 0 applies (0 means no limit).
// Example: MinWidth 100, MaxWidth 0, width 40 gives width 100.
void TControl::SetBounds(int left, int top, int width, int height)
{
    if (width < 0) width = 0;
    if (height < 0) height = 0;
    if (FConstraints.MinWidth > 0) width = std::max(width, FConstraints.MinWidth);
    if (FConstraints.MaxWidth > 0) width = std::min(width, FConstraints.MaxWidth);
    if (FConstraints.MinHeight > 0) height = std::max(height, FConstraints.MinHeight);
    if (FConstraints.MaxHeight > 0) height = std::min(height, FConstraints.MaxHeight);
    const bool sized = width != FWidth || height != FHeight;
    // A refusal restores only the size; the new left and top still apply. A CanResize handler may
    // also change the size through its reference parameters, and those values are not clamped
    // again.
    if (sized && !CanResize(width, height)) { width = FWidth; height = FHeight; }
    // When nothing changed, nothing is repainted and no alignment is requested.
    if (left == FLeft && top == FTop && width == FWidth && height == FHeight) return;
    const TRect old = BoundsRect();
    FLeft = left; FTop = top;
    // Compared before the fields are overwritten; it decides whether a graphic control gets Resize
    // below.
    const bool sizeChanged = width != FWidth || height != FHeight;
    FWidth = width; FHeight = height;
    // Anchors measure from the bounds given by code, not from alignment.
    if (FParent && !FParent->FAligning) {
        const TRect pc = FParent->ClientRect();
        FAnchorOrigW = pc.Width();
        FAnchorOrigH = pc.Height();
        FAnchorRect = BoundsRect();
    }
    // The resize events may free this control (a caller's handler): then
    // nothing of it is touched afterwards.
    const rtl::TFreeWatch self(this);
    // A windowed control passes the new geometry on through BoundsChanged. A graphic control has
    // no window, so both the vacated and the new rectangle of the parent's client widget are
    // repainted.
    if (IsWindowed()) {
        BoundsChanged();
    } else if (FParent) {
        QWidget* w = ControlAccess::ClientWidget(FParent);
        if (w) {
            w->update(QRect(old.Left, old.Top, old.Width(), old.Height()));
            w->update(QRect(FLeft, FTop, FWidth, FHeight));
        }
        // A graphic control's OnResize fires here, only when the size changed.
        if (sizeChanged) Resize();
    }
    if (self.Gone()) return;
    // Skipped when a handler freed the control; otherwise the parent realigns with this control as
    // the one that moved.
    if (FParent) RequestAlign();
}

// Writes the four fields directly, skipping the constraints, CanResize, repaints, anchor reference
// and alignment that SetBounds performs.
void ControlAccess::SetBoundsFromWindow(TControl* c, int l, int t, int w, int h)
{
    c->FLeft = l; c->FTop = t; c->FWidth = w; c->FHeight = h;
}

// Without a handler the answer is true. A handler may change newWidth and newHeight through the
// references as well as refuse.
bool TControl::CanResize(int& newWidth, int& newHeight)
{
    bool resize = true;
    if (const auto handler = OnCanResize) handler(this, newWidth, newHeight, resize);
    return resize;
}

void TControl::Resize()
{
    if (const auto handler = OnResize) handler(this);
}

// The client area here is the whole control with its origin at 0,0.
TRect TControl::ClientRect() const { return Rect(0, 0, FWidth, FHeight); }

void TControl::SetClientWidth(int v) { SetClientSize(v, ClientHeight()); }
void TControl::SetClientHeight(int v) { SetClientSize(ClientWidth(), v); }
// The outer size changes by the difference between the wanted and the current client size, so any
// frame is kept. Example: width 120 with client width 100, asking for 200, sets width 220.
void TControl::SetClientSize(int w, int h)
{
    const TRect cr = ClientRect();
    SetBounds(FLeft, FTop, FWidth + (w - cr.Width()), FHeight + (h - cr.Height()));
}

// Adds each control's Left/Top to its parent's client origin; a control without a parent takes its
// own Left/Top as its screen position. Example: parent origin (100,50) and a control at (10,5)
// give (110,55).
TPoint TControl::ClientOrigin() const
{
    if (!FParent) return {FLeft, FTop};
    const TPoint p = FParent->ClientOrigin();
    return {p.X + FLeft, p.Y + FTop};
}

TPoint TControl::ClientToScreen(TPoint p) const
{
    const TPoint o = ClientOrigin();
    return {p.X + o.X, p.Y + o.Y};
}

TPoint TControl::ScreenToClient(TPoint p) const
{
    const TPoint o = ClientOrigin();
    return {p.X - o.X, p.Y - o.Y};
}

// Goes through screen coordinates, so the ancestor may sit at any level. Null means the direct
// parent, and with no parent the point comes back unchanged.
TPoint TControl::ClientToParent(TPoint p, TWinControl* ancestor) const
{
    if (!ancestor) ancestor = FParent;
    if (!ancestor) return p;
    const TPoint s = ClientToScreen(p);
    return ancestor->ScreenToClient(s);
}

TPoint TControl::ParentToClient(TPoint p, TWinControl* ancestor) const
{
    if (!ancestor) ancestor = FParent;
    if (!ancestor) return p;
    return ScreenToClient(ancestor->ClientToScreen(p));
}

// Returning to alNone takes the bounds the alignment left behind as the new anchor reference.
void TControl::SetAlign(TAlign align)
{
    if (FAlign == align) return;
    FAlign = align;
    if (FParent && FAlign == TAlign::alNone) {
        const TRect pc = FParent->ClientRect();
        FAnchorOrigW = pc.Width(); FAnchorOrigH = pc.Height(); FAnchorRect = BoundsRect();
    }
    RequestAlign();
}

// Always retakes the anchor reference from the current bounds when there is a parent, even for
// unchanged anchors; it does not realign.
void TControl::SetAnchors(const TAnchors& anchors)
{
    FAnchors = anchors;
    if (FParent) {
        const TRect pc = FParent->ClientRect();
        FAnchorOrigW = pc.Width(); FAnchorOrigH = pc.Height(); FAnchorRect = BoundsRect();
    }
}

// Without a parent nothing happens; otherwise the parent's DoAlign runs with this control as the
// one that changed.
void TControl::RequestAlign()
{
    if (FParent) FParent->DoAlign(this);
}

void qtw::NotifyDockHost(TControl* control, uint32_t msg, WPARAM w, LPARAM l)
{
    if (TDockSite* site = TDockSite::HostDockSite(control)) site->NotifyDocked(control, msg, w, l);
}

// VisibleChanging runs while the old value is still set; alignment and the dock host are told only
// if the control survives CM_VISIBLECHANGED.
void TControl::SetVisible(bool visible)
{
    if (FVisible == visible) return;
    VisibleChanging();
    FVisible = visible;
    // A handler told of the change (a sheet's OnHide, an edit reported done
    // as its editor hides) may free the control.
    rtl::TFreeWatch self(this);
    Perform(CM_VISIBLECHANGED, visible ? 1 : 0, 0);
    if (self.Gone()) return;
    RequestAlign();
    qtw::NotifyDockHost(this, CM_VISIBLECHANGED, visible ? 1 : 0, 0);
}


// Requires the whole parent chain to be visible; by this rule a control with no parent returns
// false.
bool TControl::Showing() const { return FVisible && FParent && FParent->Showing(); }

void TControl::SetEnabled(bool enabled)
{
    if (FEnabled == enabled) return;
    FEnabled = enabled;
    Perform(CM_ENABLEDCHANGED, 0, 0);
}

void TControl::SetParentFont(bool value)
{
    if (FParentFont == value) return;
    FParentFont = value;
    if (value && FParent) Perform(CM_PARENTFONTCHANGED, 0, 0);
}

// Any font change that does not come from CMParentFontChanged stops inheriting, so a later parent
// font change will not overwrite a font set explicitly.
void TControl::FontChanged(rtl::TObject*)
{
    if (!FUpdatingFont) FParentFont = false;
    Perform(CM_FONTCHANGED, 0, 0);
}

// ParentColor is cleared even when the colour is unchanged, so setting the same colour still stops
// inheriting.
void TControl::SetColor(TColor color)
{
    if (FColor != color) {
        FColor = color;
        Perform(CM_COLORCHANGED, 0, 0);
    }
    FParentColor = false;
}

void TControl::SetParentColor(bool value)
{
    if (FParentColor == value) return;
    FParentColor = value;
    if (value && FParent) Perform(CM_PARENTCOLORCHANGED, 0, 0);
}

// Equal text sends nothing. The text is read back after CM_TEXTCHANGED, since SetTextBuf is
// virtual and a handler may change it; the pointer passed to the dock host lives only for that
// call.
void TControl::SetText(const std::string& s)
{
    if (GetText() == s) return;
    // A caller's handler told of the change may free the control.
    rtl::TFreeWatch self(this);
    SetTextBuf(s);
    if (self.Gone()) return;
    Perform(CM_TEXTCHANGED, 0, 0);
    if (self.Gone()) return;
    // A docked control's site shows its text (a page control on its tab).
    const std::string text = GetText();
    qtw::NotifyDockHost(this, WM_SETTEXT, 0, reinterpret_cast<LPARAM>(text.c_str()));
}

void TControl::SetTextBuf(const std::string& s) { FText = s; }

// A windowed control forgets any cursor shown by ShowWindowCursor and applies the new one to its
// widget at once.
void TControl::SetCursor(TCursor cursor)
{
    if (FCursor == cursor) return;
    FCursor = cursor;
    if (IsWindowed()) {
        static_cast<TWinControl*>(this)->Data().shownSet = false;
        ApplyCursor(ControlAccess::Widget(static_cast<TWinControl*>(this)), cursor);
    }
    Perform(CM_CURSORCHANGED, 0, 0);
}

// Always sends CM_SHOWHINTCHANGED, even for an unchanged value, and stops inheriting from the
// parent.
void TControl::SetShowHint(bool value)
{
    FShowHint = value;
    FParentShowHint = false;
    Perform(CM_SHOWHINTCHANGED, 0, 0);
}

void TControl::SetParentShowHint(bool value)
{
    if (FParentShowHint == value) return;
    FParentShowHint = value;
    if (value && FParent) Perform(CM_PARENTSHOWHINTCHANGED, 0, 0);
}

// Unregisters from the old menu and registers with the new one, so Notification can clear
// FPopupMenu when that menu is freed; setting the same menu removes and re-adds it.
void TControl::SetPopupMenu(TPopupMenu* menu)
{
    if (FPopupMenu) FPopupMenu->RemoveFreeNotification(this);
    FPopupMenu = menu;
    if (menu) menu->FreeNotification(this);
}

TBasicAction* TControl::Action() const { return FActionLink ? FActionLink->Action() : nullptr; }

// nullptr drops the link. The link is created once through the virtual CreateActionLink and then
// retargeted, and ActionChange copies the action's properties at once.
void TControl::SetAction(TBasicAction* action)
{
    if (!action) { FActionLink.reset(); return; }
    if (!FActionLink) FActionLink = CreateActionLink();
    FActionLink->SetAction(action);
    action->FreeNotification(this);
    ActionChange(action, false);
}

std::unique_ptr<TControlActionLink> TControl::CreateActionLink()
{
    return std::make_unique<TControlActionLink>(this);
}

// Only a TCustomAction is applied: caption, enabled, hint and visible, in that order;
// checkDefaults plays no part here.
void TControl::ActionChange(TBasicAction* sender, bool checkDefaults)
{
    auto* a = dynamic_cast<TCustomAction*>(sender);
    if (!a) return;
    (void)checkDefaults;
    SetCaption(a->Caption());
    SetEnabled(a->Enabled());
    SetHint(a->Hint());
    SetVisible(a->Visible());
}

// The LParam carries the control itself.
void TControl::Changed() { Perform(CM_CHANGED, 0, reinterpret_cast<LPARAM>(this)); }

// -- painting

void TControl::Invalidate()
{
    // Nothing to repaint without a parent or while hidden. The parent's overlay is dropped first,
    // so canvas drawing made outside painting vanishes with the repaint.
    if (!FParent || !FVisible) return;
    ClearOverlay(FParent);
    if (QWidget* w = ControlAccess::ClientWidget(FParent)) w->update(QRect(FLeft, FTop, FWidth, FHeight));
}

// r is in the control's client coordinates. A windowed control repaints its own widget; a graphic
// control offsets r by its Left/Top into the parent's widget. Example: a graphic control at
// (10,20) with r (0,0,5,5) repaints (10,20,5,5).
void TControl::InvalidateRect(const TRect& r)
{
    if (IsWindowed()) {
        const QRect part(r.Left, r.Top, r.Width(), r.Height());
        QWidget* w = ControlAccess::ClientWidget(static_cast<TWinControl*>(this));
        if (w) w->update(part);
        // A list's or a memo's items are painted on its viewport.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(w))
            area->viewport()->update(part.translated(-area->viewport()->pos()));
    } else if (FParent) {
        if (QWidget* w = ControlAccess::ClientWidget(FParent))
            w->update(QRect(FLeft + r.Left, FTop + r.Top, r.Width(), r.Height()));
    }
}

// A control without a window of its own has its parent process the update.
void TControl::Update()
{
    if (FParent) FParent->Update();
}

void TControl::Repaint()
{
    Invalidate();
    Update();
}

// The end of the parent's child list is the front; a windowed control's widget is raised to match.
void TControl::BringToFront()
{
    if (!FParent) return;
    auto& list = ControlAccess::Children(FParent);
    list.erase(std::find(list.begin(), list.end(), this));
    list.push_back(this);
    if (IsWindowed()) ControlAccess::Widget(static_cast<TWinControl*>(this))->raise();
    Invalidate();
}

void TControl::SendToBack()
{
    if (!FParent) return;
    auto& list = ControlAccess::Children(FParent);
    list.erase(std::find(list.begin(), list.end(), this));
    list.insert(list.begin(), this);
    if (IsWindowed()) ControlAccess::Widget(static_cast<TWinControl*>(this))->lower();
    Invalidate();
}

// -- messages

LRESULT TControl::Perform(uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    // Result starts at 0, so a message no handler answers returns 0.
    TMessage m{msg, wParam, lParam, 0};
    // A subclassing hook may put the previous procedure back while it runs.
    if (const auto proc = WindowProc) proc(m);
    return m.Result;
}

void TControl::WndProc(TMessage& m) { Dispatch(m); }

// Where a message ends when no handler takes it.
void TControl::DefaultHandler(TMessage& m)
{
    switch (m.Msg) {
    case WM_CONTEXTMENU:
        // A window passes an unanswered request on to its parent; a graphic
        // control was asked by its parent, which goes on by itself.
        if (m.Result == 0 && FParent && IsWindowed()) m.Result = FParent->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
        break;
    case CM_HITTEST:
    case WM_NCHITTEST:
        // The base control answers both hit tests with HTCLIENT, so its whole bounds count as
        // client area.
        m.Result = HTCLIENT;
        break;
    default:
        break;
    }
}

// Every button message goes to WMMouse with its button; a double-click also counts as a press.
void TControl::Dispatch(TMessage& m)
{
    switch (m.Msg) {
    case WM_LBUTTONDOWN: WMMouse(m, TMouseButton::mbLeft, true, false); return;
    case WM_RBUTTONDOWN: WMMouse(m, TMouseButton::mbRight, true, false); return;
    case WM_MBUTTONDOWN: WMMouse(m, TMouseButton::mbMiddle, true, false); return;
    case WM_LBUTTONUP: WMMouse(m, TMouseButton::mbLeft, false, false); return;
    case WM_RBUTTONUP: WMMouse(m, TMouseButton::mbRight, false, false); return;
    case WM_MBUTTONUP: WMMouse(m, TMouseButton::mbMiddle, false, false); return;
    case WM_LBUTTONDBLCLK: WMMouse(m, TMouseButton::mbLeft, true, true); return;
    case WM_RBUTTONDBLCLK: WMMouse(m, TMouseButton::mbRight, true, true); return;
    case WM_MBUTTONDBLCLK: WMMouse(m, TMouseButton::mbMiddle, true, true); return;
    case WM_MOUSEMOVE: WMMouseMove(m); return;
    // Re-sent as CM_MOUSEWHEEL through Perform so WindowProc hooks see it; an unanswered result of
    // 0 falls to DefaultHandler.
    case WM_MOUSEWHEEL:
        m.Result = Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
        if (m.Result == 0) DefaultHandler(m);
        return;
    case CM_MOUSEWHEEL: WMMouseWheel(m); return;
    case WM_CONTEXTMENU: WMContextMenu(m); return;
    // Either cancel message releases the capture if this control holds it.
    case WM_CANCELMODE:
    case CM_CANCELMODE:
        if (gCapture == this) SetCaptureControl(nullptr);
        DefaultHandler(m);
        return;
    case CM_ENABLEDCHANGED: CMEnabledChanged(m); return;
    case CM_FONTCHANGED: CMFontChanged(m); return;
    case CM_COLORCHANGED: CMColorChanged(m); return;
    case CM_PARENTFONTCHANGED: CMParentFontChanged(m); return;
    case CM_PARENTCOLORCHANGED: CMParentColorChanged(m); return;
    case CM_VISIBLECHANGED: CMVisibleChanged(m); return;
    case CM_TEXTCHANGED: CMTextChanged(m); return;
    case CM_MOUSEENTER: CMMouseEnter(m); return;
    case CM_MOUSELEAVE: CMMouseLeave(m); return;
    case CM_HINTSHOW: CMHintShow(m); return;
    case CM_PARENTSHOWHINTCHANGED: CMParentShowHintChanged(m); return;
    case CM_DRAG: CMDrag(m); return;
    default: DefaultHandler(m); return;
    }
}

// The form's active control, unless it is the sender, gets CM_CANCELMODE with the sender in
// LParam, which releases any capture it holds.
void TControl::SendCancelMode(TControl* sender)
{
    if (TCustomForm* f = GetParentForm())
        if (f->ActiveControl() && f->ActiveControl() != sender)
            f->ActiveControl()->Perform(CM_CANCELMODE, 0, reinterpret_cast<LPARAM>(sender));
}

// x and y come from LParam in client coordinates. A press runs: cancel mode elsewhere, default
// handling, capture, DblClick or the click mark, MouseDown, then auto drag. A release runs:
// default handling, capture release, Click, then MouseUp.
void TControl::WMMouse(TMessage& m, TMouseButton button, bool down, bool dbl)
{
    const int x = GET_X_LPARAM(m.LParam), y = GET_Y_LPARAM(m.LParam);
    TShiftState shift = KeysToShiftState(static_cast<uint32_t>(m.WParam));
    // A caller's click, double-click or mouse handler may free the control
    // (a "close" button, a panel removed from its group): nothing more is
    // done with it then.
    rtl::TFreeWatch self(this);
    if (down) {
        SendCancelMode(this);
        DefaultHandler(m);
        if (self.Gone()) return;
        if (button == TMouseButton::mbLeft) {
            if (FControlStyle.Contains(TControlStyleItem::csCaptureMouse)) SetMouseCapture(true);
            if (dbl) {
                if (FControlStyle.Contains(TControlStyleItem::csClickEvents)) DblClick();
                if (self.Gone()) return;
            } else if (FControlStyle.Contains(TControlStyleItem::csClickEvents)) {
                // Only a single press sets csClicked; a double-click press does not, so the
                // release that follows it produces no second Click.
                FControlState.Include(TControlStateItem::csClicked);
            }
        }
        // ssDouble is added after the click handling and reaches MouseDown only.
        if (dbl) shift.Include(TShiftStateItem::ssDouble);
        if (!FControlStyle.Contains(TControlStyleItem::csNoStdEvents)) MouseDown(button, shift, x, y);
        if (self.Gone()) return;
        // Automatic dragging starts only from a single left press when no drag is already running.
        if (button == TMouseButton::mbLeft && !dbl && FDragMode == TDragMode::dmAutomatic && !Dragging())
            qtw::BeginAutoDrag(this, ClientToScreen({x, y}));
    } else {
        DefaultHandler(m);
        if (self.Gone()) return;
        if (button == TMouseButton::mbLeft) {
            if (FControlStyle.Contains(TControlStyleItem::csCaptureMouse)) SetMouseCapture(false);
            if (FControlState.Contains(TControlStateItem::csClicked)) {
                FControlState.Exclude(TControlStateItem::csClicked);
                // A release outside the client rect clears the mark without a Click, so pressing
                // and then moving off cancels the click.
                if (ClientRect().Contains({x, y})) Click();
                if (self.Gone()) return;
            }
        }
        if (!FControlStyle.Contains(TControlStyleItem::csNoStdEvents)) MouseUp(button, shift, x, y);
    }
}

void TControl::WMMouseMove(TMessage& m)
{
    DefaultHandler(m);
    if (!FControlStyle.Contains(TControlStyleItem::csNoStdEvents))
        MouseMove(KeysToShiftState(static_cast<uint32_t>(m.WParam)), GET_X_LPARAM(m.LParam),
                  GET_Y_LPARAM(m.LParam));
}

// Modifier keys are in the low word of WParam and the delta in its high word. An unhandled wheel
// goes to the parent as CM_MOUSEWHEEL, so it climbs until a control sets Result to 1.
void TControl::WMMouseWheel(TMessage& m)
{
    const TShiftState shift = KeysToShiftState(LOWORD(m.WParam));
    const TPoint pos{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
    const rtl::TFreeWatch self(this);  // a wheel handler may free the control
    if (DoMouseWheel(shift, GET_WHEEL_DELTA_WPARAM(m.WParam), pos) || self.Gone()) m.Result = 1;
    else if (FParent) m.Result = FParent->Perform(CM_MOUSEWHEEL, m.WParam, m.LParam);
}

// A nonzero Result means the request was already answered. LParam -1 marks a request from the
// keyboard with no mouse position: handlers get the client point (-1,-1), and the menu opens at
// the control's client origin. OnContextPopup comes first, then an AutoPopup menu, then
// DefaultHandler.
void TControl::WMContextMenu(TMessage& m)
{
    if (m.Result != 0) return;
    TPoint screen{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
    const bool invalid = m.LParam == -1;
    TPoint client = invalid ? TPoint{-1, -1} : ScreenToClient(screen);
    bool handled = false;
    DoContextPopup(client, handled);
    m.Result = handled ? 1 : 0;
    if (handled) return;
    if (FPopupMenu && FPopupMenu->AutoPopup()) {
        if (invalid) screen = ClientToScreen({0, 0});
        FPopupMenu->SetPopupComponent(this);
        FPopupMenu->Popup(screen.X, screen.Y);
        m.Result = 1;
        return;
    }
    DefaultHandler(m);
}

void TControl::CMEnabledChanged(TMessage& m)
{
    Invalidate();
    DefaultHandler(m);
}

void TControl::CMFontChanged(TMessage& m)
{
    Invalidate();
    DefaultHandler(m);
}

void TControl::CMColorChanged(TMessage& m)
{
    Invalidate();
    DefaultHandler(m);
}

// FUpdatingFont is true during the copy, so FontChanged leaves FParentFont alone; TRestoreOnExit
// puts the old value back when the block ends, even if Assign throws.
void TControl::CMParentFontChanged(TMessage&)
{
    if (!FParentFont || !FParent) return;
    {
        rtl::TRestoreOnExit updatingFont(FUpdatingFont, true);
        FFont->Assign(FParent->Font());
    }
    FParentFont = true;
}

// CM_COLORCHANGED is sent only when the parent's colour differs.
void TControl::CMParentColorChanged(TMessage&)
{
    if (!FParentColor || !FParent) return;
    if (FColor != FParent->Color()) {
        FColor = FParent->Color();
        Perform(CM_COLORCHANGED, 0, 0);
    }
    FParentColor = true;
}

// Copies the parent's value without sending CM_SHOWHINTCHANGED.
void TControl::CMParentShowHintChanged(TMessage&)
{
    if (FParentShowHint && FParent) {
        FShowHint = FParent->ShowHint();
        FParentShowHint = true;
    }
}

// The parent's widget is updated directly because Invalidate does nothing once FVisible is false,
// and a control just hidden still needs its area redrawn.
void TControl::CMVisibleChanged(TMessage& m)
{
    if (!IsWindowed() && FParent) {
        if (QWidget* w = ControlAccess::ClientWidget(FParent)) w->update(QRect(FLeft, FTop, FWidth, FHeight));
    }
    DefaultHandler(m);
}

void TControl::CMTextChanged(TMessage& m)
{
    Invalidate();
    DefaultHandler(m);
}

// The handler may free the control: the message then goes no further.
void TControl::CMMouseEnter(TMessage& m)
{
    const rtl::TFreeWatch self(this);
    if (auto handler = OnMouseEnter) handler(this);  // a copy: freeing the control frees its closure
    if (!self.Gone()) DefaultHandler(m);
}

void TControl::CMMouseLeave(TMessage& m)
{
    const rtl::TFreeWatch self(this);
    if (auto handler = OnMouseLeave) handler(this);
    if (!self.Gone()) DefaultHandler(m);
}

void TControl::CMHintShow(TMessage& m) { DefaultHandler(m); }

TCustomForm* TControl::GetParentForm() const { return gui::GetParentForm(this); }

// True only for the control last recorded by qtw::SetMouseControl.
bool TControl::MouseInClient() const { return gMouseControl == this; }
bool TControl::MouseCapture() const { return gCapture == this; }
// Releasing only clears the capture this control holds, never another control's.
void TControl::SetMouseCapture(bool value)
{
    if (value) SetCaptureControl(this);
    else if (gCapture == this) SetCaptureControl(nullptr);
}

// -- virtual handlers

void TControl::Click()
{
    // OnClick takes precedence; the linked action executes only when no OnClick is assigned.
    if (const auto handler = OnClick) handler(this);
    else if (FActionLink && FActionLink->Action()) FActionLink->Execute(this);
}

void TControl::DblClick()
{
    if (const auto handler = OnDblClick) handler(this);
}

void TControl::MouseDown(TMouseButton button, TShiftState shift, int x, int y)
{
    if (const auto handler = OnMouseDown) handler(this, button, shift, x, y);
}

void TControl::MouseMove(TShiftState shift, int x, int y)
{
    if (const auto handler = OnMouseMove) handler(this, shift, x, y);
}

void TControl::MouseUp(TMouseButton button, TShiftState shift, int x, int y)
{
    if (const auto handler = OnMouseUp) handler(this, button, shift, x, y);
}

// Each WHEEL_DELTA in the delta is one step, and any nonzero remainder smaller than that counts as
// one. Example: with WHEEL_DELTA 120, -240 calls DoMouseWheelDown twice and 60 calls
// DoMouseWheelUp once. The step call comes before || handled, so every step runs even after one
// reports handled.
bool TControl::DoMouseWheel(TShiftState shift, int wheelDelta, TPoint mousePos)
{
    bool handled = false;
    // Each handler may free the control: a freed one took the wheel.
    const rtl::TFreeWatch self(this);
    if (auto handler = OnMouseWheel) handler(this, shift, wheelDelta, mousePos, handled);
    if (handled || self.Gone()) return true;
    int steps = std::abs(wheelDelta) / WHEEL_DELTA;
    if (steps == 0 && wheelDelta != 0) steps = 1;
    for (int i = 0; i < steps; ++i) {
        handled = (wheelDelta < 0 ? DoMouseWheelDown(shift, mousePos) : DoMouseWheelUp(shift, mousePos)) || handled;
        if (self.Gone()) return true;
    }
    return handled;
}

bool TControl::DoMouseWheelDown(TShiftState shift, TPoint mousePos)
{
    bool handled = false;
    if (const auto handler = OnMouseWheelDown) handler(this, shift, mousePos, handled);
    return handled;
}

bool TControl::DoMouseWheelUp(TShiftState shift, TPoint mousePos)
{
    bool handled = false;
    if (const auto handler = OnMouseWheelUp) handler(this, shift, mousePos, handled);
    return handled;
}

void TControl::DoContextPopup(TPoint mousePos, bool& handled)
{
    if (const auto handler = OnContextPopup) handler(this, mousePos, handled);
}

void TControl::DragOver(rtl::TObject* source, int x, int y, TDragState state, bool& accept)
{
    // Without an OnDragOver handler the drop is refused; with one, accept starts true.
    accept = static_cast<bool>(OnDragOver);
    if (const auto handler = OnDragOver) handler(this, source, x, y, state, accept);
}

void TControl::DragDrop(rtl::TObject* source, int x, int y)
{
    if (const auto handler = OnDragDrop) handler(this, source, x, y);
}

// ---------------------------------------------------------- TGraphicControl

TGraphicControl::TGraphicControl(rtl::TComponent* owner)
    : TControl(owner), FCanvas(std::make_unique<TControlCanvas>(this))
{
}

TGraphicControl::~TGraphicControl() = default;

void TGraphicControl::Dispatch(TMessage& m)
{
    // Paint runs only when WParam is nonzero; every other message goes to TControl::Dispatch.
    if (m.Msg == WM_PAINT) {
        if (m.WParam) Paint();
        return;
    }
    TControl::Dispatch(m);
}

namespace {
// Canvases drawing on an overlay whose flush is still queued; a function-local static.
std::vector<TControlCanvas*>& PendingCanvases()
{
    static std::vector<TControlCanvas*> list;
    return list;
}
} // namespace

// The canvas leaves the pending list so the queued flush never reaches it after destruction.
TControlCanvas::~TControlCanvas()
{
    auto& l = PendingCanvases();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

void TControlCanvas::CreateHandle()
{
    // Outside painting the control's window gets an overlay picture that
    // the canvas draws on; the message loop shows it soon after.
    if (!FControl->Showing()) return;
    // A graphic control draws on its parent's widget, a windowed one on its own.
    TWinControl* host = FControl->IsWindowed() ? static_cast<TWinControl*>(FControl) : FControl->Parent();
    if (!host) return;
    QWidget* w = ControlAccess::ClientWidget(host);
    auto& d = host->Data();
    // A missing overlay, or one whose size no longer matches the widget, is replaced by a
    // transparent image of at least 1x1, which discards earlier overlay drawing.
    if (!d.overlay || d.overlay->size() != w->size()) {
        d.overlay = std::make_unique<QImage>(w->size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
        d.overlay->fill(Qt::transparent);
    }
    TCanvas::Impl& ci = Data();
    ci.ownPainter = std::make_unique<QPainter>(d.overlay.get());
    ci.painter = ci.ownPainter.get();
    ci.image = d.overlay.get();
    ci.width = d.overlay->width();
    ci.height = d.overlay->height();
    ci.rasterDevice = true;
    ci.painter->setRenderHint(QPainter::Antialiasing, false);
    ci.painter->setRenderHint(QPainter::TextAntialiasing, true);
    // A graphic control's origin moves to its Left/Top and the clip to its bounds, so drawing at
    // 0,0 lands on the control's place in the parent.
    if (!FControl->IsWindowed()) {
        ci.viewportOrg = QPoint(FControl->Left(), FControl->Top());
        ci.windowOrg = QPoint(0, 0);
        ci.clip = QRegion(FControl->Left(), FControl->Top(), FControl->Width(), FControl->Height());
    }
    auto& pending = PendingCanvases();
    // Only the first canvas added to an empty list queues the main-thread flush; later ones join
    // it. The flush walks a copy because FlushDrawing erases entries from the list.
    if (std::find(pending.begin(), pending.end(), this) == pending.end()) {
        if (pending.empty()) QueueInMainThread([] {
            std::vector<TControlCanvas*> list = PendingCanvases();
            for (TControlCanvas* c : list) c->FlushDrawing();
        });
        pending.push_back(this);
    }
}

// Takes the canvas off the pending list, frees its painter, resets a graphic control's origin and
// clip, and repaints the host so PaintOverlay shows the picture. Without its own painter there is
// nothing to flush.
void TControlCanvas::FlushDrawing()
{
    auto& l = PendingCanvases();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    if (!Data().ownPainter) return;
    CanvasAccess::Free(*this);
    if (!FControl->IsWindowed()) {
        Data().viewportOrg = QPoint(0, 0);
        Data().clip.reset();
    }
    TWinControl* host = FControl->IsWindowed() ? static_cast<TWinControl*>(FControl) : FControl->Parent();
    if (host) ControlAccess::ClientWidget(host)->update();
}

void PaintOverlay(TWinControl* control, QPainter& painter)
{
    auto& d = control->Data();
    // Drawn over whatever painted first; the overlay stays until ClearOverlay.
    if (!d.overlay) return;
    // The canvases drawing before may have left an origin and a clip behind.
    painter.resetTransform();
    painter.setClipping(false);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.drawImage(0, 0, *d.overlay);
}

void ClearOverlay(TWinControl* control)
{
    // Canvases whose host is this control are flushed first so no painter still points into the
    // image when it is freed; the list is copied because flushing changes it.
    auto& d = control->Data();
    if (!d.overlay) return;
    // Canvases still drawing on it stop first.
    std::vector<TControlCanvas*> list = PendingCanvases();
    for (TControlCanvas* c : list) {
        TControl* cc = c->Control();
        TWinControl* host = cc->IsWindowed() ? static_cast<TWinControl*>(cc) : cc->Parent();
        if (host == control) c->FlushDrawing();
    }
    d.overlay.reset();
}

// ------------------------------------------------------------ shift states

namespace {
// Recorded by qtw::NoteModifiers from the latest Qt event.
int gModifiers = 0;   // Qt::KeyboardModifiers
int gButtons = 0;     // Qt::MouseButtons
// Key state and press counts indexed by virtual key, filled by qtw::NoteKey.
bool gKeysDown[256] = {};
uint32_t gKeyPresses[256] = {};
} // namespace

namespace qtw {
void NoteModifiers(int modifiers, int buttons)
{
    gModifiers = modifiers;
    gButtons = buttons;
}
void NoteKey(uint16_t vk, bool down)
{
    // Keys outside 0..255 are ignored. A press is counted only on the change from up to down, so a
    // held key's repeats add nothing.
    if (vk >= 256) return;
    if (down && !gKeysDown[vk]) ++gKeyPresses[vk];
    gKeysDown[vk] = down;
}
} // namespace qtw

TShiftState GetShiftState() { return qtw::ShiftFromQt(gModifiers, gButtons); }

// The MK_ flags carry no Alt bit, so Alt comes from the last recorded Qt modifiers.
TShiftState KeysToShiftState(uint32_t keys)
{
    TShiftState s;
    if (keys & MK_SHIFT) s.Include(TShiftStateItem::ssShift);
    if (keys & MK_CONTROL) s.Include(TShiftStateItem::ssCtrl);
    if (keys & MK_LBUTTON) s.Include(TShiftStateItem::ssLeft);
    if (keys & MK_RBUTTON) s.Include(TShiftStateItem::ssRight);
    if (keys & MK_MBUTTON) s.Include(TShiftStateItem::ssMiddle);
    if (gModifiers & Qt::AltModifier) s.Include(TShiftStateItem::ssAlt);
    return s;
}

// Shift and Ctrl come from the recorded Qt modifiers; Alt comes from the key data's bit.
TShiftState KeyDataToShiftState(LPARAM keyData)
{
    TShiftState s;
    if (gModifiers & Qt::ShiftModifier) s.Include(TShiftStateItem::ssShift);
    if (gModifiers & Qt::ControlModifier) s.Include(TShiftStateItem::ssCtrl);
    if (keyData & KF_ALTDOWN_BIT) s.Include(TShiftStateItem::ssAlt);
    return s;
}

// Only the high bit 0x8000 is ever set, and no toggle state is reported. The left and right
// variants of a modifier all read the same Qt modifier; keys other than modifiers and buttons come
// from the NoteKey table, and out of range they read as up.
int16_t GetKeyState(int vk)
{
    bool down = false;
    switch (vk) {
    case VK_SHIFT: case VK_LSHIFT: case VK_RSHIFT: down = gModifiers & Qt::ShiftModifier; break;
    case VK_CONTROL: case VK_LCONTROL: case VK_RCONTROL: down = gModifiers & Qt::ControlModifier; break;
    case VK_MENU: case VK_LMENU: case VK_RMENU: down = gModifiers & Qt::AltModifier; break;
    case VK_LBUTTON: down = gButtons & Qt::LeftButton; break;
    case VK_RBUTTON: down = gButtons & Qt::RightButton; break;
    case VK_MBUTTON: down = gButtons & Qt::MiddleButton; break;
    default: down = vk >= 0 && vk < 256 && gKeysDown[vk]; break;
    }
    return down ? static_cast<int16_t>(0x8000) : 0;
}

// Returns exactly what GetKeyState does.
int16_t GetAsyncKeyState(int vk) { return GetKeyState(vk); }

// Counts up-to-down changes recorded by NoteKey; an out-of-range key gives 0.
uint32_t KeyPressCount(int vk) { return vk >= 0 && vk < 256 ? gKeyPresses[vk] : 0; }

TPoint GetCursorPos()
{
    const QPoint p = QCursor::pos();
    return {p.x(), p.y()};
}

void SetCursorPos(TPoint p) { QCursor::setPos(p.X, p.Y); }

// Shows a cursor other than the control's own without changing its Cursor property; shownSet marks
// that such a cursor is shown. Asking for the own cursor with none shown, or for the cursor
// already shown, does nothing; asking for the own cursor clears the mark.
void ShowWindowCursor(TWinControl* control, TCursor cursor)
{
    if (!control) return;
    TWinControl::Impl& d = control->Data();
    const bool own = cursor == control->Cursor();
    if (own && !d.shownSet) return;
    if (!own && d.shownSet && d.shownCursor == cursor) return;
    d.shownSet = !own;
    d.shownCursor = cursor;
    ApplyCursor(ControlAccess::Widget(control), cursor);
}

// A null control gives crDefault; otherwise the shown cursor while one is marked, else the
// control's own.
TCursor ShownWindowCursor(const TWinControl* control)
{
    if (!control) return crDefault;
    const TWinControl::Impl& d = control->Data();
    return d.shownSet ? d.shownCursor : control->Cursor();
}

} // namespace gui
