// TWinControl and TCustomControl: the window, children, alignment, focus
// and tab order, key messages, painting of the window and of its graphic
// children; message targets and the thread-safe message queue.
#include <QAbstractScrollArea>
#include <QApplication>
#include <QCoreApplication>
#include <QPainter>
#include <QPointer>
#include <QStyle>
#include <QThread>
#include <QWidget>

#include <algorithm>
#include <map>
#include <mutex>

#include "platform/gui/ControlsQt.h"
#include "platform/gui/Forms.h"
#include "platform/gui/QtBridge.h"
#include "platform/gui/WindowPixels.h"
#include "platform/sys/SystemInfo.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace gui {

// --------------------------------------------------- handles and the queue

namespace {

struct Target {
    TWinControl* control = nullptr;
    std::function<void(TMessage&)> proc;
};

std::map<HWND, Target>& Targets()
{
    static std::map<HWND, Target> targets;
    return targets;
}
HWND gNextHandle = 0x100;

constexpr QEvent::Type kPostedMessage = static_cast<QEvent::Type>(QEvent::User + 0x2B1);
// Posted WM_ENABLE messages have a type of their own, so that they can be
// delivered ahead of the rest (DispatchPostedEnableMessages).
constexpr QEvent::Type kPostedEnable = static_cast<QEvent::Type>(QEvent::User + 0x2B2);

class PostedMessageEvent : public QEvent {
public:
    PostedMessageEvent(HWND h, uint32_t msg, WPARAM w, LPARAM l)
        : QEvent(msg == WM_ENABLE ? kPostedEnable : kPostedMessage), handle(h), message{msg, w, l, 0} {}
    HWND handle;
    TMessage message;
};

// Lives in the GUI thread; receives posted messages and queued calls.
class Dispatcher : public QObject {
public:
    // Calls no handler from a widget's handling: a posted message comes from the loop, on no widget's event.
    bool event(QEvent* e) override
    {
        if (e->type() == kPostedMessage || e->type() == kPostedEnable) {
            auto* pm = static_cast<PostedMessageEvent*>(e);
            try {
                if (pm->message.Msg == WM_QUIT) {
                    // Terminate has already been noted; the event only wakes the loop.
                } else if (!Application || e->type() != kPostedMessage ||
                           !Application->MessageHandledBeforeDispatch(pm->message)) {
                    SendMessage(pm->handle, pm->message.Msg, pm->message.WParam, pm->message.LParam);
                }
            } catch (...) {
                Application->HandleException(nullptr);
            }
            return true;
        }
        return QObject::event(e);
    }
};

Dispatcher* gDispatcher = nullptr;
std::mutex gDispatcherMutex;

Dispatcher* GetDispatcher()
{
    std::lock_guard<std::mutex> lock(gDispatcherMutex);
    return gDispatcher;
}

} // namespace

void EnsureQtApp()
{
    if (gDispatcher) return;
    qt::EnsureApplication();
    std::lock_guard<std::mutex> lock(gDispatcherMutex);
    if (!gDispatcher) {
        gDispatcher = new Dispatcher();
        gDispatcher->moveToThread(QCoreApplication::instance()->thread());
        // The program's activation reaches the application object.
        if (auto* app = qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
            QObject::connect(app, &QGuiApplication::applicationStateChanged, gDispatcher,
                             qtw::Guarded<Qt::ApplicationState>([](Qt::ApplicationState state) {
                                 if (!Application) return;
                                 if (state == Qt::ApplicationActive) Application->Activated();
                                 else if (state == Qt::ApplicationInactive) Application->Deactivated();
                             }));
    }
}

namespace qtw {
HWND RegisterTarget(TWinControl* control, std::function<void(TMessage&)> proc)
{
    const HWND h = gNextHandle++;
    Targets()[h] = Target{control, std::move(proc)};
    return h;
}
void UnregisterTarget(HWND h) { Targets().erase(h); }
} // namespace qtw

TWinControl* FindControl(HWND handle)
{
    auto it = Targets().find(handle);
    return it == Targets().end() ? nullptr : it->second.control;
}

HWND AllocateHWnd(std::function<void(TMessage&)> wndProc)
{
    EnsureQtApp();
    return qtw::RegisterTarget(nullptr, std::move(wndProc));
}

void DeallocateHWnd(HWND handle)
{
    auto it = Targets().find(handle);
    if (it == Targets().end() || it->second.control) return;
    // The window is told while it is still there (its hooks let go then).
    SendMessage(handle, WM_DESTROY);
    Targets().erase(handle);
}

std::function<void(TMessage&)> GetWindowProc(HWND handle)
{
    auto it = Targets().find(handle);
    if (it == Targets().end()) return nullptr;
    return it->second.control ? it->second.control->WindowProc : it->second.proc;
}

bool SetWindowProc(HWND handle, std::function<void(TMessage&)> proc)
{
    auto it = Targets().find(handle);
    if (it == Targets().end()) return false;
    if (it->second.control) it->second.control->WindowProc = std::move(proc);
    else it->second.proc = std::move(proc);
    return true;
}

LRESULT SendMessage(HWND handle, uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    auto it = Targets().find(handle);
    if (it == Targets().end()) return 0;
    TMessage m{msg, wParam, lParam, 0};
    if (it->second.control) {
        if (const auto proc = it->second.control->WindowProc) proc(m);
    } else {
        auto proc = it->second.proc;   // the procedure may free its window
        if (proc) proc(m);
    }
    return m.Result;
}

void SendMessageToAllWindows(uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    std::vector<HWND> handles;
    for (const auto& [h, target] : Targets()) handles.push_back(h);
    // A window freed by an earlier one's handler is skipped.
    for (HWND h : handles) SendMessage(h, msg, wParam, lParam);
}

bool PostMessage(HWND handle, uint32_t msg, WPARAM wParam, LPARAM lParam)
{
    Dispatcher* d = GetDispatcher();
    if (!d) return false;
    QCoreApplication::postEvent(d, new PostedMessageEvent(handle, msg, wParam, lParam));
    return true;
}

void DispatchPostedEnableMessages()
{
    if (Dispatcher* d = GetDispatcher()) QCoreApplication::sendPostedEvents(d, kPostedEnable);
}

namespace qtw {
// Wakes the message loop (Terminate uses it).
void PostWake()
{
    if (Dispatcher* d = GetDispatcher())
        QCoreApplication::postEvent(d, new PostedMessageEvent(0, WM_QUIT, 0, 0));
}
} // namespace qtw

bool IsMainThread()
{
    QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

void QueueInMainThread(std::function<void()> fn)
{
    EnsureQtApp();
    QMetaObject::invokeMethod(GetDispatcher(), [fn = std::move(fn)] {
        try {
            fn();
        } catch (...) {
            Application->HandleException(nullptr);
        }
    }, Qt::QueuedConnection);
}

void SynchronizeWithMainThread(const std::function<void()>& fn)
{
    if (IsMainThread()) { fn(); return; }
    EnsureQtApp();
    std::exception_ptr error;
    QMetaObject::invokeMethod(GetDispatcher(), [&] {
        try { fn(); } catch (...) { error = std::current_exception(); }
    }, Qt::BlockingQueuedConnection);
    if (error) std::rethrow_exception(error);
}

bool IsChild(HWND parent, HWND child)
{
    TWinControl* c = FindControl(child);
    for (TWinControl* p = c ? c->Parent() : nullptr; p; p = p->Parent())
        if (p->Handle() == parent) return true;
    return false;
}

bool IsWindow(HWND handle) { return Targets().count(handle) != 0; }

bool IsWindowVisible(HWND handle)
{
    TWinControl* c = FindControl(handle);
    return c && c->Showing();
}

bool IsWindowEnabled(HWND handle)
{
    TWinControl* c = FindControl(handle);
    return c && c->Enabled();
}

// ---------------------------------------------------------------- TWinControl

namespace {
// A window freed from a paint (a handler of this window or of another, or a
// timer or posted call its pump let through) is still under the painter of
// the paint on the stack: the widget, cut off from its control, goes only
// once the outermost paint has ended.  A deferred delete of the toolkit
// would not wait: one asked for inside a pump runs at that pump's next turn.
// Freed from a native handler (or from a timer or posted call a pump in it
// let through), the widget is held until the outermost native handling has
// ended, then goes when the event loop takes over again.  Until then it is hidden, unless its window is the one being
// painted (a window hidden under its own painter): a modal loop run from a
// handler would otherwise keep a freed window on screen.
// The focus leaves first: a focused widget hidden would hand it to the next
// one of a window that may be going too.
void HideFreedWidget(QWidget* widget)
{
    QWidget* focused = QApplication::focusWidget();
    if (focused && (focused == widget || widget->isAncestorOf(focused))) focused->clearFocus();
    widget->hide();
}

void FreeWidgetWhenSafe(QPointer<QWidget> widget)
{
    if (!widget) return;
    const bool deferred = PaintUnderWay() || NativeHandlingUnderWay();
    if (deferred && !WindowBeingPainted(widget->window())) HideFreedWidget(widget);
    if (!widget) return;
    if (PaintUnderWay()) {
        HoldUntilPaintsEnd([widget] { FreeWidgetWhenSafe(widget); });
        return;
    }
    if (NativeHandlingUnderWay()) HoldUntilNativeHandlingEnds(widget);
    else delete widget.data();
}
} // namespace

TWinControl::TWinControl(rtl::TComponent* owner) : TWinControl(owner, TWindowKind::wkPlain) {}

TWinControl::TWinControl(rtl::TComponent* owner, TWindowKind kind)
    : TControl(owner), FBrush(std::make_unique<TBrush>()), FImpl(std::make_unique<Impl>())
{
    EnsureQtApp();
    FImpl->kind = kind;
    FImpl->customPaint = kind == TWindowKind::wkPlain || kind == TWindowKind::wkForm ||
                         kind == TWindowKind::wkScrollBox;
    FImpl->paintCanvas = std::make_unique<TCanvas>();
    qtw::IBridge* bridge = nullptr;
    QWidget* w = CreateWindowWidget(this, static_cast<int>(kind), bridge);
    FImpl->widget = w;
    FImpl->bridge = bridge;
    FImpl->client = w;
    if (kind != TWindowKind::wkPlain && kind != TWindowKind::wkForm) FImpl->native = w;
    FHandle = qtw::RegisterTarget(this, nullptr);
    FBrush->SetColor(FColor);
    if (bridge) bridge->Control = this;
}

TWinControl::~TWinControl()
{
    Destroying();
    // Every form that names this control (or one inside it) as focused or
    // active lets it go, not only the form found up the parents: the chain
    // may be cut already, or the form past its own destructor.
    for (int i = 0; Screen && i < Screen->FormCount(); ++i)
        if (TCustomForm* f = Screen->Forms(i); f != this)
            rtl::CallOutWhileDestroying(this, [this, f] { f->DefocusControl(this, true); });
    while (!FControls.empty()) {
        TControl* c = FControls.back();
        rtl::CallOutWhileDestroying(this, [this, c] { RemoveControl(c); });
        delete c;
    }
    FImpl->widgetGoing = true;
    if (TWinControl* parent = FParent) rtl::CallOutWhileDestroying(this, [this, parent] { parent->RemoveControl(this); });
    qtw::UnregisterTarget(FHandle);
    FHandle = 0;
    if (FImpl->bridge) FImpl->bridge->Control = nullptr;
    if (FImpl->filter) FImpl->filter->FControl = nullptr;
    QWidget* top = FImpl->top ? FImpl->top : FImpl->widget;
    FImpl->widget = nullptr;
    FImpl->client = nullptr;
    FreeWidgetWhenSafe(top);
}

void TWinControl::RecreateWnd() { Invalidate(); }

void TWinControl::SetPaintOverNative(bool value)
{
    if (FImpl->paintOverNative == value) return;
    FImpl->paintOverNative = value;
    Invalidate();
}

void TWinControl::SetCtl3D(bool v)
{
    if (FCtl3D == v) return;
    FCtl3D = v;
    Perform(CM_CTL3DCHANGED, 0, 0);
}

void TWinControl::SetNonClientPaint(bool value)
{
    if (FImpl->ncPaint == value) return;
    FImpl->ncPaint = value;
    Invalidate();
}

int GetSystemMetrics(int index)
{
    EnsureQtApp();
    QStyle* style = QApplication::style();
    const sys::TSystemInfo& info = sys::SystemInfo();
    const int extent = info.ScrollBarExtent > 0 ? info.ScrollBarExtent : style->pixelMetric(QStyle::PM_ScrollBarExtent);
    switch (index) {
    case SM_CXVSCROLL:
    case SM_CYHSCROLL: return extent;
    case SM_CXHSCROLL:
    case SM_CYVSCROLL: return info.ScrollArrowExtent > 0 ? info.ScrollArrowExtent : extent;
    case SM_CXBORDER:
    case SM_CYBORDER: return 1;
    case SM_CXEDGE:
    case SM_CYEDGE: return 2;
    case 7:   // SM_CXDLGFRAME, SM_CYDLGFRAME: a dialog's frame
    case 8: return 3;
    case SM_CXFRAME:
    case SM_CYFRAME: return 4;
    default: return 0;
    }
}

bool TWinControl::Showing() const
{
    if (!FVisible) return false;
    return FParent && FParent->Showing();
}

void TWinControl::SetVisible(bool visible)
{
    if (FVisible == visible) return;
    rtl::TFreeWatch self(this);  // a handler told of the change may free the control
    TControl::SetVisible(visible);
    if (self.Gone()) return;
    if (FParent && FImpl->widget) FImpl->widget->setVisible(visible);
    if (!visible) {
        if (TCustomForm* f = GetParentForm())
            if (f != this) f->DefocusControl(this, false);
    }
}

void TWinControl::SetEnabled(bool enabled)
{
    if (FEnabled == enabled) return;
    if (FImpl->widget) FImpl->widget->setEnabled(enabled);
    TControl::SetEnabled(enabled);
    if (!enabled) {
        if (TCustomForm* f = GetParentForm())
            if (f != this) f->DefocusControl(this, false);
    }
}

TPoint TWinControl::ClientOrigin() const
{
    if (!FImpl->client) return TControl::ClientOrigin();
    const QPoint p = FImpl->client->mapToGlobal(QPoint(0, 0));
    return {p.x(), p.y()};
}

void TWinControl::BoundsChanged()
{
    if (FImpl->widget && !FImpl->top) FImpl->widget->setGeometry(FLeft, FTop, FWidth, FHeight);
    Perform(WM_SIZE, SIZE_RESTORED, MAKELPARAM(ClientWidth(), ClientHeight()));
}

void TWinControl::SetTextBuf(const std::string& s) { TControl::SetTextBuf(s); }
std::string TWinControl::GetText() const { return TControl::GetText(); }

void TWinControl::Invalidate()
{
    ClearOverlay(this);
    if (FImpl->widget) FImpl->widget->update();
    if (FImpl->client && FImpl->client != FImpl->widget) FImpl->client->update();
    // A list's or a memo's items are painted on its viewport, which an update
    // of the frame around it leaves as it was.
    if (auto* area = qobject_cast<QAbstractScrollArea*>(FImpl->widget)) area->viewport()->update();
}

void TWinControl::Update()
{
    // Only the invalid areas are painted (of the whole window, as one
    // paint pass); Repaint invalidates everything first.
    if (!Showing() || !FImpl->client) return;
    PaintPending(this);
}

void TWinControl::ScrollBy(int dx, int dy)
{
    for (TControl* c : FControls) {
        rtl::TRestoreOnExit aligning(FAligning, true);
        c->SetBounds(c->Left() + dx, c->Top() + dy, c->Width(), c->Height());
    }
    Invalidate();
}

// -- children

void TWinControl::InsertControl(TControl* control)
{
    // The child list is about to change.
    Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 1);
    control->FParent = this;
    FControls.push_back(control);
    if (control->IsWindowed()) {
        auto* wc = static_cast<TWinControl*>(control);
        FTabList.push_back(wc);
        QWidget* w = wc->FImpl->widget;
        w->setParent(FImpl->client);
        w->setGeometry(control->Left(), control->Top(), control->Width(), control->Height());
        w->setVisible(control->Visible());
    } else if (FImpl->client) {
        FImpl->client->update(QRect(control->Left(), control->Top(), control->Width(), control->Height()));
    }
    const TRect pc = ClientRect();
    control->FAnchorOrigW = pc.Width();
    control->FAnchorOrigH = pc.Height();
    control->FAnchorRect = control->BoundsRect();
    Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 1);
    if (control->Align() != TAlign::alNone) DoAlign(control);
}

void TWinControl::RemoveControl(TControl* control)
{
    if (std::find(FControls.begin(), FControls.end(), control) == FControls.end()) return;
    {
        // Out of the list however the focus move ends: a control being freed
        // cannot stay behind.
        auto detach = rtl::OnScopeExitCallingOut([this, control] {
            auto it = std::find(FControls.begin(), FControls.end(), control);
            if (it != FControls.end()) FControls.erase(it);
            control->FParent = nullptr;
            if (control->IsWindowed()) {
                auto* wc = static_cast<TWinControl*>(control);
                FTabList.erase(std::remove(FTabList.begin(), FTabList.end(), wc), FTabList.end());
                // A window whose widget its destructor deletes right after is
                // left where it is: the deletion takes it out of its parent.
                // Moving it out of the window first would walk the window's
                // whole focus chain once per child, which made removing many
                // children quadratic.  (A window merely on its way out is
                // still moved: its parent may go first and would take the
                // widget with it.)
                if (wc->FImpl->widget && !IsDestroying() && !wc->FImpl->widgetGoing) {
                    wc->FImpl->widget->hide();
                    wc->FImpl->widget->setParent(nullptr);
                }
            } else if (FImpl->client && !IsDestroying()) {
                FImpl->client->update(QRect(control->Left(), control->Top(), control->Width(), control->Height()));
            }
        });
        if (TCustomForm* f = GetParentForm())
            if (control->IsWindowed()) f->DefocusControl(static_cast<TWinControl*>(control), true);
    }
    if (!IsDestroying()) {
        Perform(CM_CONTROLCHANGE, reinterpret_cast<WPARAM>(control), 0);
        if (control->Align() != TAlign::alNone) DoAlign(nullptr);
        // The child list has changed.
        Perform(CM_CONTROLLISTCHANGE, reinterpret_cast<WPARAM>(control), 0);
    }
}

bool TWinControl::ContainsControl(const TControl* control) const
{
    for (const TControl* c = control; c; c = c->Parent())
        if (c == this) return true;
    return false;
}

TControl* TWinControl::ControlAtPos(TPoint pos, bool allowDisabled, bool allowWinControls) const
{
    for (auto it = FControls.rbegin(); it != FControls.rend(); ++it) {
        TControl* c = *it;
        if (!c->Visible() || (!c->Enabled() && !allowDisabled)) continue;
        if (c->IsWindowed() && !allowWinControls) continue;
        if (!c->BoundsRect().Contains(pos)) continue;
        TPoint local{pos.X - c->Left(), pos.Y - c->Top()};
        if (c->Perform(CM_HITTEST, 0, MAKELPARAM(local.X, local.Y)) != 0) return c;
    }
    return nullptr;
}

void TWinControl::Broadcast(TMessage& m)
{
    std::vector<TControl*> list = FControls;
    for (TControl* c : list) {
        if (std::find(FControls.begin(), FControls.end(), c) == FControls.end()) continue;
        if (const auto proc = c->WindowProc) proc(m);
        if (m.Result != 0) return;
    }
}

void TWinControl::NotifyControls(uint32_t msg)
{
    TMessage m{msg, 0, 0, 0};
    Broadcast(m);
}

// -- alignment

void TWinControl::DisableAlign() { ++FAlignLevel; }
void TWinControl::EnableAlign()
{
    if (--FAlignLevel == 0) DoAlign(nullptr);
}
void TWinControl::Realign() { DoAlign(nullptr); }

void TWinControl::AdjustClientRect(TRect& rect) { InflateRect(rect, -FBorderWidth, -FBorderWidth); }

void TWinControl::SetBorderWidth(int w)
{
    FBorderWidth = w;
    Realign();
    Invalidate();
}

void TWinControl::DoAlign(TControl* changed)
{
    if (FAlignLevel > 0 || FAligning || IsDestroying()) return;
    TRect r = ClientRect();
    AdjustClientRect(r);
    // A child's resize handler may free this control while it aligns.
    const rtl::TFreeWatch self(this);
    FAligning = true;
    try {
        AlignControls(changed, r);
    } catch (...) {
        if (!self.Gone()) FAligning = false;
        throw;
    }
    if (!self.Gone()) FAligning = false;
}

void TWinControl::AlignControls(TControl* changed, TRect& rect)
{
    const TRect pc = ClientRect();
    // Each child's SetBounds fires its resize handler, which may free a
    // child or this control: the walk goes over a copy, skips children gone
    // meanwhile and stops once this control is gone.
    const rtl::TFreeWatch self(this);
    auto stillHere = [&](TControl* c) {
        return !self.Gone() && std::find(FControls.begin(), FControls.end(), c) != FControls.end();
    };
    // Anchored controls follow the parent's size.
    const std::vector<TControl*> children = FControls;
    for (TControl* c : children) {
        if (!stillHere(c)) {
            if (self.Gone()) return;
            continue;
        }
        if (c->Align() != TAlign::alNone || c->FAnchorOrigW < 0) continue;
        const TAnchors& a = c->Anchors();
        if (a == DefaultAnchors()) continue;
        const int dw = pc.Width() - c->FAnchorOrigW, dh = pc.Height() - c->FAnchorOrigH;
        TRect b = c->FAnchorRect;
        if (a.Contains(TAnchorKind::akRight)) {
            if (a.Contains(TAnchorKind::akLeft)) b.Right += dw;
            else OffsetRect(b, dw, 0);
        } else if (!a.Contains(TAnchorKind::akLeft)) {
            OffsetRect(b, dw / 2, 0);
        }
        if (a.Contains(TAnchorKind::akBottom)) {
            if (a.Contains(TAnchorKind::akTop)) b.Bottom += dh;
            else OffsetRect(b, 0, dh);
        } else if (!a.Contains(TAnchorKind::akTop)) {
            OffsetRect(b, 0, dh / 2);
        }
        c->SetBounds(b.Left, b.Top, b.Width(), b.Height());
    }
    auto place = [&](TAlign align) {
        std::vector<TControl*> list;
        for (TControl* c : FControls)
            if (c->Align() == align && c->Visible()) list.push_back(c);
        auto key = [&](TControl* c) {
            switch (align) {
            case TAlign::alTop: return c->Top();
            case TAlign::alBottom: return -(c->Top() + c->Height());
            case TAlign::alLeft: return c->Left();
            case TAlign::alRight: return -(c->Left() + c->Width());
            default: return 0;
            }
        };
        std::stable_sort(list.begin(), list.end(), [&](TControl* a, TControl* b) {
            const int ka = key(a), kb = key(b);
            if (ka != kb) return ka < kb;
            return a == changed && b != changed;
        });
        for (TControl* c : list) {
            if (!stillHere(c)) continue;
            const int w = c->Width(), h = c->Height();
            TRect b = rect;
            switch (align) {
            case TAlign::alTop: b.Bottom = rect.Top + h; break;
            case TAlign::alBottom: b.Top = rect.Bottom - h; break;
            case TAlign::alLeft: b.Right = rect.Left + w; break;
            case TAlign::alRight: b.Left = rect.Right - w; break;
            default: break;
            }
            if (align == TAlign::alClient) c->SetBounds(b.Left, b.Top, std::max(0, b.Width()), std::max(0, b.Height()));
            else c->SetBounds(b.Left, b.Top, b.Width(), b.Height());
            if (!stillHere(c)) continue;
            switch (align) {
            case TAlign::alTop: rect.Top += c->Height(); break;
            case TAlign::alBottom: rect.Bottom -= c->Height(); break;
            case TAlign::alLeft: rect.Left += c->Width(); break;
            case TAlign::alRight: rect.Right -= c->Width(); break;
            default: break;
            }
        }
    };
    for (TAlign align : {TAlign::alTop, TAlign::alBottom, TAlign::alLeft, TAlign::alRight, TAlign::alClient}) {
        if (self.Gone()) return;
        place(align);
    }
}

// -- focus and tab order

bool TWinControl::CanFocus() const
{
    TCustomForm* form = GetParentForm();
    if (!form) return FVisible && FEnabled;
    for (const TWinControl* c = this; c && c != form; c = c->Parent())
        if (!c->Visible() || !c->Enabled()) return false;
    return form->Enabled();
}

bool TWinControl::Focused() const
{
    TCustomForm* form = gui::GetParentForm(this);
    if (!form) return false;
    if (form == this) return Screen->ActiveForm() == form && !form->FocusedControl();
    return form->FocusedControl() == this;
}

void TWinControl::SetFocus()
{
    if (TCustomForm* form = GetParentForm()) {
        if (form == this) {
            form->SetFocusedControl(form);
            return;
        }
        form->FocusControl(this);
    } else if (FImpl->widget) {
        FImpl->widget->setFocus();
    }
}

void TWinControl::SetTabStop(bool value)
{
    if (FTabStop == value) return;
    FTabStop = value;
    Perform(CM_TABSTOPCHANGED, 0, 0);
}

int TWinControl::TabOrder() const
{
    if (!FParent) return -1;
    auto& l = FParent->FTabList;
    auto it = std::find(l.begin(), l.end(), this);
    return it == l.end() ? -1 : static_cast<int>(it - l.begin());
}

void TWinControl::SetTabOrder(int order)
{
    if (!FParent) return;
    auto& l = FParent->FTabList;
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
    order = std::clamp(order, 0, static_cast<int>(l.size()));
    l.insert(l.begin() + order, this);
}

void TWinControl::GetTabOrderList(std::vector<TWinControl*>& list) const
{
    for (TWinControl* c : FTabList) {
        list.push_back(c);
        c->GetTabOrderList(list);
    }
}

TWinControl* TWinControl::FindNextControl(TWinControl* current, bool goForward, bool checkTabStop,
                                          bool checkParent) const
{
    std::vector<TWinControl*> list;
    GetTabOrderList(list);
    if (list.empty()) return nullptr;
    const int n = static_cast<int>(list.size());
    auto it = std::find(list.begin(), list.end(), current);
    int start = it == list.end() ? (goForward ? n - 1 : 0) : static_cast<int>(it - list.begin());
    int i = start;
    do {
        if (goForward) { if (++i == n) i = 0; }
        else { if (i == 0) i = n; --i; }
        TWinControl* c = list[static_cast<std::size_t>(i)];
        if (c->CanFocus() && (!checkTabStop || c->TabStop()) && (!checkParent || c->Parent() == this))
            return c;
    } while (i != start);
    return nullptr;
}

void TWinControl::SelectNext(TWinControl* current, bool goForward, bool checkTabStop)
{
    if (TWinControl* c = FindNextControl(current, goForward, checkTabStop, !checkTabStop))
        c->SetFocus();
}

void TWinControl::SelectFirst()
{
    TCustomForm* form = GetParentForm();
    if (!form) return;
    TWinControl* c = FindNextControl(nullptr, true, true, false);
    if (!c) c = FindNextControl(nullptr, true, false, false);
    if (c) form->SetActiveControl(c);
}

// -- messages

void TWinControl::WndProc(TMessage& m)
{
    if (m.Msg == WM_CONTEXTMENU && m.LParam != -1) {
        // A graphic child under the point gets the request first.
        const TPoint p = ScreenToClient({GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)});
        if (TControl* g = ControlAtPos(p, false)) {
            m.Result = g->Perform(WM_CONTEXTMENU, m.WParam, m.LParam);
            if (m.Result != 0) return;
        }
    }
    if (m.Msg >= WM_MOUSEFIRST && m.Msg <= WM_MBUTTONDBLCLK) {
        // Mouse messages over a graphic child (or held by one) are its own.
        TControl* target = nullptr;
        TControl* cap = GetCaptureControl();
        const TPoint p{GET_X_LPARAM(m.LParam), GET_Y_LPARAM(m.LParam)};
        if (cap && cap->Parent() == this && !cap->IsWindowed()) target = cap;
        else if (!cap || cap == this) target = ControlAtPos(p, false);
        if (target && !target->IsWindowed()) {
            uint32_t msg = m.Msg;
            if (!target->ControlStyle().Contains(TControlStyleItem::csDoubleClicks)) {
                if (msg == WM_LBUTTONDBLCLK) msg = WM_LBUTTONDOWN;
                else if (msg == WM_RBUTTONDBLCLK) msg = WM_RBUTTONDOWN;
                else if (msg == WM_MBUTTONDBLCLK) msg = WM_MBUTTONDOWN;
            }
            m.Result = target->Perform(msg, m.WParam, MAKELPARAM(p.X - target->Left(), p.Y - target->Top()));
            return;
        }
    }
    TControl::WndProc(m);
}

void TWinControl::Dispatch(TMessage& m)
{
    switch (m.Msg) {
    case WM_PAINT: PaintHandler(m); return;
    case WM_ERASEBKGND: WMEraseBkgnd(m); return;
    case WM_SIZE: WMSize(m); return;
    case WM_SETFOCUS: WMSetFocus(m); return;
    case WM_KILLFOCUS: WMKillFocus(m); return;
    case CN_KEYDOWN:
    case CN_SYSKEYDOWN: CNKeyDown(m); return;
    case CN_CHAR:
    case CN_SYSCHAR:
        // Accelerators: Alt+key always, a plain key when the control takes no
        // characters; then Alt+key opens the menu of that letter.
        m.Result = 0;
        if (m.Msg == CN_SYSCHAR || !(Perform(WM_GETDLGCODE, 0, 0) & DLGC_WANTCHARS)) {
            if (TCustomForm* f = GetParentForm()) {
                if (f->Perform(CM_DIALOGCHAR, m.WParam, m.LParam) != 0) m.Result = 1;
                else if (m.Msg == CN_SYSCHAR && f->Perform(WM_SYSCOMMAND, SC_KEYMENU, m.WParam) != 0) m.Result = 1;
            }
        }
        return;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (!DoKeyDown(m)) DefaultHandler(m);
        return;
    case WM_CHAR:
    case WM_SYSCHAR:
        if (!DoKeyPress(m)) DefaultHandler(m);
        return;
    case WM_KEYUP:
    case WM_SYSKEYUP:
        if (!DoKeyUp(m)) DefaultHandler(m);
        return;
    case CM_DIALOGKEY: CMDialogKey(m); return;
    case CM_FOCUSCHANGED: Broadcast(m); return;
    case CM_DIALOGCHAR: CMDialogChar(m); return;
    case CM_CHILDKEY: CMChildKey(m); return;
    case CM_ENTER: CMEnter(m); return;
    case CM_EXIT: CMExit(m); return;
    case CM_FONTCHANGED:
        if (FImpl->widget) FImpl->widget->setFont(qt::MakeFont(*FFont));
        NotifyControls(CM_PARENTFONTCHANGED);
        TControl::Dispatch(m);
        return;
    case CM_COLORCHANGED:
        FBrush->SetColor(FColor);
        NotifyControls(CM_PARENTCOLORCHANGED);
        TControl::Dispatch(m);
        return;
    case CM_SHOWHINTCHANGED:
        NotifyControls(CM_PARENTSHOWHINTCHANGED);
        DefaultHandler(m);
        return;
    case CM_ENABLEDCHANGED:
        TControl::Dispatch(m);
        return;
    default:
        TControl::Dispatch(m);
        return;
    }
}

void TWinControl::DefaultHandler(TMessage& m)
{
    qtw::NativeContext* ctx = qtw::CurrentNative();
    if (ctx && ctx->control == this && ctx->msg == m.Msg && !ctx->reachedDefault) {
        ctx->reachedDefault = true;
        // Native windows take the focus when clicked, before anything else.
        // Not in a form that refused to be activated by the press.
        if ((m.Msg == WM_LBUTTONDOWN || m.Msg == WM_RBUTTONDOWN || m.Msg == WM_LBUTTONDBLCLK) && FImpl->native &&
            (FImpl->native->focusPolicy() & Qt::ClickFocus) && !Focused() && CanFocus() && !ctx->noClickFocus) {
            if (TCustomForm* f = GetParentForm())
                if (f->Visible()) f->SetFocusedControl(this);
        }
        if (!ctx->deferNative && ctx->bridge) ctx->nativeResult = ctx->bridge->NativeEvent(ctx->event);
        return;
    }
    if (m.Msg == WM_SETREDRAW) {
        // Painting suspended (0) or resumed; resuming does not repaint by itself.
        if (FImpl->widget) FImpl->widget->setUpdatesEnabled(m.WParam != 0);
        return;
    }
    if (NativeMessage(m)) return;
    TControl::DefaultHandler(m);
}

bool TWinControl::NativeMessage(TMessage&) { return false; }

void TWinControl::CNKeyDown(TMessage& m)
{
    m.Result = 1;
    // Shortcuts of the form's menu and action lists come first.  Their
    // handlers may free this control: the key is then done.
    const rtl::TFreeWatch self(this);
    if (TCustomForm* form = GetParentForm()) {
        TMessage km{WM_KEYDOWN, m.WParam, m.LParam, 0};
        if (form->IsShortCut(km) || self.Gone()) return;
    }
    if (Application->IsShortCut(m) || self.Gone()) return;
    if (Perform(CM_CHILDKEY, m.WParam, reinterpret_cast<LPARAM>(this)) != 0) return;
    uint32_t mask = 0;
    switch (m.WParam) {
    case VK_TAB: mask = DLGC_WANTTAB; break;
    case VK_LEFT: case VK_RIGHT: case VK_UP: case VK_DOWN: mask = DLGC_WANTARROWS; break;
    case VK_RETURN: case VK_EXECUTE: case VK_ESCAPE: case VK_CANCEL: mask = DLGC_WANTALLKEYS; break;
    default: break;
    }
    if (mask != 0 && Perform(CM_WANTSPECIALKEY, m.WParam, 0) == 0 &&
        (Perform(WM_GETDLGCODE, 0, 0) & mask) == 0) {
        if (TCustomForm* form = GetParentForm())
            if (form->Perform(CM_DIALOGKEY, m.WParam, m.LParam) != 0) return;
    }
    m.Result = 0;
}

bool TWinControl::DoKeyDown(TMessage& m)
{
    // The form's preview handler, then the control's own, may free the
    // control (or the form): the key is then done.
    const rtl::TFreeWatch self(this);
    TCustomForm* form = GetParentForm();
    if (form && form != this && form->KeyPreview() && (form->DoKeyDown(m) || self.Gone())) return true;
    if (!FControlStyle.Contains(TControlStyleItem::csNoStdEvents)) {
        uint16_t key = static_cast<uint16_t>(m.WParam);
        KeyDown(key, KeyDataToShiftState(m.LParam));
        if (self.Gone()) return true;
        m.WParam = key;
        if (key == 0) return true;
    }
    return false;
}

bool TWinControl::DoKeyPress(TMessage& m)
{
    // The form's preview handler, then the control's own, may free the
    // control (or the form): the key is then done.
    const rtl::TFreeWatch self(this);
    TCustomForm* form = GetParentForm();
    if (form && form != this && form->KeyPreview() && (form->DoKeyPress(m) || self.Gone())) return true;
    if (!FControlStyle.Contains(TControlStyleItem::csNoStdEvents)) {
        char16_t key = static_cast<char16_t>(m.WParam);
        KeyPress(key);
        if (self.Gone()) return true;
        m.WParam = key;
        if (key == 0) return true;
    }
    return false;
}

bool TWinControl::DoKeyUp(TMessage& m)
{
    // The form's preview handler, then the control's own, may free the
    // control (or the form): the key is then done.
    const rtl::TFreeWatch self(this);
    TCustomForm* form = GetParentForm();
    if (form && form != this && form->KeyPreview() && (form->DoKeyUp(m) || self.Gone())) return true;
    if (!FControlStyle.Contains(TControlStyleItem::csNoStdEvents)) {
        uint16_t key = static_cast<uint16_t>(m.WParam);
        KeyUp(key, KeyDataToShiftState(m.LParam));
        if (self.Gone()) return true;
        m.WParam = key;
        if (key == 0) return true;
    }
    return false;
}

void TWinControl::KeyDown(uint16_t& key, TShiftState shift)
{
    if (const auto handler = OnKeyDown) handler(this, key, shift);
}
void TWinControl::KeyPress(char16_t& key)
{
    if (const auto handler = OnKeyPress) handler(this, key);
}
void TWinControl::KeyUp(uint16_t& key, TShiftState shift)
{
    if (const auto handler = OnKeyUp) handler(this, key, shift);
}
void TWinControl::DoEnter()
{
    if (const auto handler = OnEnter) handler(this);
}
void TWinControl::DoExit()
{
    if (const auto handler = OnExit) handler(this);
}

void TWinControl::CMDialogKey(TMessage& m) { Broadcast(m); }
void TWinControl::CMDialogChar(TMessage& m) { Broadcast(m); }
void TWinControl::CMChildKey(TMessage& m)
{
    if (FParent) m.Result = FParent->Perform(CM_CHILDKEY, m.WParam, m.LParam);
}
void TWinControl::CMEnter(TMessage&) { DoEnter(); }
void TWinControl::CMExit(TMessage&) { DoExit(); }

void TWinControl::WMSetFocus(TMessage& m) { DefaultHandler(m); }
void TWinControl::WMKillFocus(TMessage& m) { DefaultHandler(m); }

void TWinControl::WMSize(TMessage& m)
{
    // Aligning the children and the resize event call out to handlers,
    // which may free this control.
    const rtl::TFreeWatch self(this);
    Realign();
    if (self.Gone()) return;
    if (!IsLoading()) Resize();
    if (self.Gone()) return;
    DefaultHandler(m);
}

void TWinControl::WMEraseBkgnd(TMessage& m)
{
    auto* canvas = reinterpret_cast<TCanvas*>(m.WParam);
    if (canvas && !FControlStyle.Contains(TControlStyleItem::csOpaque)) {
        canvas->Brush()->SetColor(FColor);
        canvas->Brush()->SetStyle(TBrushStyle::bsSolid);
        canvas->FillRect(ClientRect());
    }
    m.Result = 1;
}

// -- painting

void TWinControl::PaintHandler(TMessage& m)
{
    auto* canvas = reinterpret_cast<TCanvas*>(m.WParam);
    if (canvas) {
        // The paint handler may free this control.
        const rtl::TFreeWatch self(this);
        PaintWindow(canvas);
        if (self.Gone()) return;
        PaintControls(canvas, FImpl->client ? FImpl->client->width() : FWidth,
                      FImpl->client ? FImpl->client->height() : FHeight);
        return;
    }
    DefaultHandler(m);
}

void TWinControl::PaintWindow(TCanvas*) {}

void TWinControl::PaintControls(TCanvas* canvas, int width, int height)
{
    if (QPainter* p = qt::Painter(*canvas)) ControlAccess::PaintGraphicChildren(this, p, width, height);
}

void ControlAccess::PaintGraphicChildren(TWinControl* parent, QPainter* painter, int w, int h)
{
    // A child's paint handler may free the child, a sibling or the parent:
    // children gone are skipped, and the walk stops with the parent.
    const rtl::TFreeWatch parentHere(parent);
    std::vector<TControl*> list = parent->FControls;
    for (TControl* c : list) {
        if (parentHere.Freed()) return;
        if (std::find(parent->FControls.begin(), parent->FControls.end(), c) == parent->FControls.end()) continue;
        if (c->IsWindowed() || !c->Visible()) continue;
        TCanvas* cv = c->GetCanvas();
        if (!cv) continue;
        const TRect clip{0, 0, c->Width(), c->Height()};
        if (c->Left() >= w || c->Top() >= h || c->Left() + c->Width() <= 0 || c->Top() + c->Height() <= 0)
            continue;
        qt::AttachPainter(*cv, painter, w, h);
        cv->SetWindowOrg(0, 0);
        cv->SetViewportOrg(c->Left(), c->Top());
        cv->SelectClipRgn(nullptr);
        cv->IntersectClipRect(clip);
        const rtl::TFreeWatch childHere(c);
        auto giveBack = [&] {
            if (childHere.Freed()) return;
            cv->SelectClipRgn(nullptr);
            cv->SetViewportOrg(0, 0);
            qt::DetachPainter(*cv);
        };
        try {
            c->Perform(WM_PAINT, reinterpret_cast<WPARAM>(cv), 0);
        } catch (...) {
            giveBack();
            throw;
        }
        giveBack();
    }
}

void TWinControl::PaintTo(TCanvas* canvas, int x, int y)
{
    std::unique_ptr<TBitmap> img = GetImage();
    canvas->Draw(x, y, img.get());
}

std::unique_ptr<TBitmap> TWinControl::GetImage() { return RenderWidget(FImpl->top ? FImpl->top : FImpl->widget); }

std::unique_ptr<TBitmap> RenderWidget(QWidget* w)
{
    auto bmp = std::make_unique<TBitmap>(std::max(1, w->width()), std::max(1, w->height()),
                                         TPixelFormat::pf32bit);
    QImage& img = qt::Image(*bmp);
    img.fill(Qt::white);
    {
        QPainter p(&img);
        w->render(&p, QPoint(0, 0), QRegion(), QWidget::DrawChildren);
    }
    return bmp;
}

// ------------------------------------------------------------ TCustomControl

TCustomControl::TCustomControl(rtl::TComponent* owner)
    : TWinControl(owner), FCanvas(std::make_unique<TControlCanvas>(this))
{
}

TCustomControl::~TCustomControl() = default;

void TCustomControl::PaintWindow(TCanvas* canvas)
{
    // The window's own canvas draws with the painter the paint event began.
    if (canvas != FCanvas.get()) {
        QPainter* p = qt::Painter(*canvas);
        qt::AttachPainter(*FCanvas, p, Data().client->width(), Data().client->height());
        // and its origin (a child asking for its parent's painting moves it).
        const TPoint org = canvas->WindowOrg(), was = FCanvas->WindowOrg();
        FCanvas->MoveWindowOrg(was.X - org.X, was.Y - org.Y);
        // Paint sees the clip of the canvas it paints for (a partial repaint
        // skips what lies outside it); the own canvas keeps its clip after.
        TRegion own, given;
        const bool hadOwn = FCanvas->GetClipRgn(own);
        FCanvas->SelectClipRgn(canvas->GetClipRgn(given) ? &given : nullptr);
        // Paint may free this control, and the canvas with it.
        const rtl::TFreeWatch self(this);
        auto restore = [&] {
            if (self.Freed()) return;
            FCanvas->SelectClipRgn(hadOwn ? &own : nullptr);
            qt::DetachPainter(*FCanvas);
        };
        try {
            Paint();
        } catch (...) {
            restore();
            throw;
        }
        restore();
        return;
    }
    Paint();
}

} // namespace gui
