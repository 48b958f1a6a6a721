// Qt events of the controls' widgets turned into messages: paint, mouse,
// wheel, keys and characters, focus, context menu, hints; the widgets of
// the native window kinds; key code mapping.
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QGroupBox>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QListWidget>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPlainTextEdit>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QToolTip>
#include <QWheelEvent>
#include <QWindow>

#include <algorithm>
#include <iterator>
#include <memory>
#include <vector>

#include "platform/gui/Clipbrd.h"
#include "platform/gui/ControlsQt.h"
#include "platform/gui/Forms.h"
#include "platform/gui/GraphicsQt.h"
#include "platform/gui/QtBridge.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace gui {

namespace qtw {
void SetMouseControl(TControl* c);
void NoteKey(uint16_t vk, bool down);

namespace {
thread_local NativeContext* gCurrent = nullptr;
}

NativeContext* CurrentNative() { return gCurrent; }
NativeScope::NativeScope(NativeContext& c) : prev(gCurrent) { gCurrent = &c; }
NativeScope::~NativeScope() { gCurrent = prev; }

LRESULT Deliver(TControl* control, TMessage& m)
{
    if (const auto proc = control->WindowProc) proc(m);   // a hook may take itself off
    return m.Result;
}

TShiftState ShiftFromQt(int modifiers, int buttons)
{
    TShiftState s;
    if (modifiers & Qt::ShiftModifier) s.Include(TShiftStateItem::ssShift);
    if (modifiers & Qt::ControlModifier) s.Include(TShiftStateItem::ssCtrl);
    if (modifiers & Qt::AltModifier) s.Include(TShiftStateItem::ssAlt);
    if (buttons & Qt::LeftButton) s.Include(TShiftStateItem::ssLeft);
    if (buttons & Qt::RightButton) s.Include(TShiftStateItem::ssRight);
    if (buttons & Qt::MiddleButton) s.Include(TShiftStateItem::ssMiddle);
    return s;
}

namespace {

struct KeyPair {
    int qt;
    uint16_t vk;
};
constexpr KeyPair kKeys[] = {
    {Qt::Key_Backspace, VK_BACK}, {Qt::Key_Tab, VK_TAB}, {Qt::Key_Backtab, VK_TAB},
    {Qt::Key_Clear, VK_CLEAR}, {Qt::Key_Return, VK_RETURN}, {Qt::Key_Enter, VK_RETURN},
    {Qt::Key_Shift, VK_SHIFT}, {Qt::Key_Control, VK_CONTROL}, {Qt::Key_Alt, VK_MENU},
    {Qt::Key_Pause, VK_PAUSE}, {Qt::Key_CapsLock, VK_CAPITAL}, {Qt::Key_Escape, VK_ESCAPE},
    {Qt::Key_Space, VK_SPACE}, {Qt::Key_PageUp, VK_PRIOR}, {Qt::Key_PageDown, VK_NEXT},
    {Qt::Key_End, VK_END}, {Qt::Key_Home, VK_HOME}, {Qt::Key_Left, VK_LEFT},
    {Qt::Key_Up, VK_UP}, {Qt::Key_Right, VK_RIGHT}, {Qt::Key_Down, VK_DOWN},
    {Qt::Key_Select, VK_SELECT}, {Qt::Key_Print, VK_SNAPSHOT}, {Qt::Key_Execute, VK_EXECUTE},
    {Qt::Key_Insert, VK_INSERT}, {Qt::Key_Delete, VK_DELETE}, {Qt::Key_Help, VK_HELP},
    {Qt::Key_Meta, VK_LWIN}, {Qt::Key_Menu, VK_APPS}, {Qt::Key_NumLock, VK_NUMLOCK},
    {Qt::Key_ScrollLock, VK_SCROLL}, {Qt::Key_Semicolon, VK_OEM_1}, {Qt::Key_Plus, VK_OEM_PLUS},
    {Qt::Key_Equal, VK_OEM_PLUS}, {Qt::Key_Comma, VK_OEM_COMMA}, {Qt::Key_Minus, VK_OEM_MINUS},
    {Qt::Key_Period, VK_OEM_PERIOD}, {Qt::Key_Slash, VK_OEM_2}, {Qt::Key_QuoteLeft, VK_OEM_3},
    {Qt::Key_BracketLeft, VK_OEM_4}, {Qt::Key_Backslash, VK_OEM_5},
    {Qt::Key_BracketRight, VK_OEM_6}, {Qt::Key_Apostrophe, VK_OEM_7},
};

} // namespace

uint16_t VirtualKeyOf(int key, bool keypad)
{
    if (keypad) {
        if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>(VK_NUMPAD0 + (key - Qt::Key_0));
        switch (key) {
        case Qt::Key_Asterisk: return VK_MULTIPLY;
        case Qt::Key_Plus: return VK_ADD;
        case Qt::Key_Minus: return VK_SUBTRACT;
        case Qt::Key_Period: case Qt::Key_Comma: return VK_DECIMAL;
        case Qt::Key_Slash: return VK_DIVIDE;
        default: break;
        }
    }
    if (key >= Qt::Key_0 && key <= Qt::Key_9) return static_cast<uint16_t>('0' + (key - Qt::Key_0));
    if (key >= Qt::Key_A && key <= Qt::Key_Z) return static_cast<uint16_t>('A' + (key - Qt::Key_A));
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return static_cast<uint16_t>(VK_F1 + (key - Qt::Key_F1));
    for (const KeyPair& k : kKeys)
        if (k.qt == key) return k.vk;
    return 0;
}

int QtKeyOf(uint16_t vk)
{
    if (vk >= '0' && vk <= '9') return Qt::Key_0 + (vk - '0');
    if (vk >= 'A' && vk <= 'Z') return Qt::Key_A + (vk - 'A');
    if (vk >= VK_F1 && vk <= VK_F24) return Qt::Key_F1 + (vk - VK_F1);
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return Qt::Key_0 + (vk - VK_NUMPAD0);
    switch (vk) {
    case VK_MULTIPLY: return Qt::Key_Asterisk;
    case VK_ADD: return Qt::Key_Plus;
    case VK_SUBTRACT: return Qt::Key_Minus;
    case VK_DECIMAL: return Qt::Key_Period;
    case VK_DIVIDE: return Qt::Key_Slash;
    default: break;
    }
    for (const KeyPair& k : kKeys)
        if (k.vk == vk) return k.qt;
    return 0;
}

namespace {

uint32_t MouseKeys(Qt::MouseButtons buttons, Qt::KeyboardModifiers mods)
{
    uint32_t k = 0;
    if (buttons & Qt::LeftButton) k |= MK_LBUTTON;
    if (buttons & Qt::RightButton) k |= MK_RBUTTON;
    if (buttons & Qt::MiddleButton) k |= MK_MBUTTON;
    if (mods & Qt::ShiftModifier) k |= MK_SHIFT;
    if (mods & Qt::ControlModifier) k |= MK_CONTROL;
    return k;
}

std::string HintOf(TControl* c)
{
    for (; c; c = c->Parent())
        if (!c->Hint().empty()) return c->Hint();
    return {};
}

// The innermost control under a client point of the window control.
TControl* ControlUnder(TWinControl* c, TPoint p)
{
    TControl* g = c->ControlAtPos(p, true, false);
    return g ? g : c;
}

// The mouse moved from one control to another: the one left hears of it
// first.  Either handler may free either control (or the form of both):
// one freed hears nothing more.
void TrackMouseControl(TControl* now)
{
    TControl* old = MouseControl();
    if (old == now) return;
    SetMouseControl(now);
    const rtl::TFreeWatch nowHere(now);
    if (old) old->Perform(CM_MOUSELEAVE, 0, reinterpret_cast<LPARAM>(old));
    if (!now || nowHere.Gone() || MouseControl() != now) return;
    now->Perform(CM_MOUSEENTER, 0, reinterpret_cast<LPARAM>(now));
    if (!nowHere.Gone()) Application->SetHint(GetLongHint(HintOf(now)));
}

// Delivers the message for a Qt event with the event's native handling in
// reach of the default handler; `deferNative` holds that handling back
// (keys, pastes).  The context tells whether the message reached the
// default handler.
NativeContext DeliverNative(TWinControl* c, IBridge* b, QEvent* e, TMessage& m, bool deferNative,
                            bool noClickFocus = false)
{
    NativeContext ctx;
    ctx.control = c;
    ctx.msg = m.Msg;
    ctx.event = e;
    ctx.bridge = b;
    ctx.deferNative = deferNative;
    ctx.noClickFocus = noClickFocus;
    {
        NativeScope scope(ctx);
        Deliver(c, m);
    }
    return ctx;
}

// Runs one message for a Qt event; true when the event is done with (the
// default handler ran the native handling, or the message was handled).
bool RunMessage(TWinControl* c, IBridge* b, QEvent* e, TMessage& m, bool noClickFocus = false)
{
    const NativeContext ctx = DeliverNative(c, b, e, m, false, noClickFocus);
    // In filter mode the native handling is the inner widget's own: let the
    // event continue when the message reached the default handler.
    if (!b) return !ctx.reachedDefault;
    return true;
}

// The text window whose native handling would paste the window system's
// selection on a middle click (X11): the line edit or memo the event went
// to (a memo's events go to its viewport); nullptr for any other.
QWidget* SelectionPasteWidget(QWidget* w)
{
    if (!w || !QApplication::clipboard()->supportsSelection()) return nullptr;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w)) return w;
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w->parentWidget()); pe && pe->viewport() == w) return pe;
    return nullptr;
}

// A middle click's paste: the button-up goes to the control with the native
// handling held back; when the control leaves it to the default handling,
// the caret goes to the click point and the control gets WM_PASTE read from
// the selection, so its gate and its paste filter decide, as for a key.
bool MiddleButtonPaste(TWinControl* c, IBridge* b, QMouseEvent* me, TMessage& m, QWidget* text)
{
    QPointer<QWidget> guard(text);
    const NativeContext ctx = DeliverNative(c, b, me, m, true);
    me->accept();
    if (!guard || !ctx.reachedDefault) return true;
    const QPoint at = me->position().toPoint();  // in the line edit, or in the memo's viewport
    if (auto* le = qobject_cast<QLineEdit*>(text)) le->setCursorPosition(le->cursorPositionAt(at));
    else if (auto* pe = qobject_cast<QPlainTextEdit*>(text)) pe->setTextCursor(pe->cursorForPosition(at));
    TSelectionPasteScope selection;
    c->Perform(WM_PASTE, 0, 0);
    return true;
}

bool HandleMouse(TWinControl* c, IBridge* b, QMouseEvent* me, QPoint local, QWidget* w)
{
    NoteModifiers(me->modifiers(), me->buttons());
    NoteMousePos(me->globalPosition().toPoint().x(), me->globalPosition().toPoint().y());
    const TPoint p{local.x(), local.y()};
    uint32_t msg = 0;
    const Qt::MouseButton btn = me->button();
    switch (me->type()) {
    case QEvent::MouseMove: msg = WM_MOUSEMOVE; break;
    case QEvent::MouseButtonPress:
        msg = btn == Qt::RightButton ? WM_RBUTTONDOWN : btn == Qt::MiddleButton ? WM_MBUTTONDOWN : WM_LBUTTONDOWN;
        break;
    case QEvent::MouseButtonDblClick:
        msg = btn == Qt::RightButton ? WM_RBUTTONDBLCLK : btn == Qt::MiddleButton ? WM_MBUTTONDBLCLK : WM_LBUTTONDBLCLK;
        if (!c->ControlStyle().Contains(TControlStyleItem::csDoubleClicks) && !c->ControlAtPos(p, false))
            msg -= 1;   // a second button-down for windows without double clicks
        break;
    case QEvent::MouseButtonRelease:
        msg = btn == Qt::RightButton ? WM_RBUTTONUP : btn == Qt::MiddleButton ? WM_MBUTTONUP : WM_LBUTTONUP;
        break;
    default: return false;
    }
    // The mouse's entering and leaving, and the activation of the form, call
    // out: a handler there may free the control, and the event then ends.
    const rtl::TFreeWatch alive(c);
    if (msg == WM_MOUSEMOVE) TrackMouseControl(ControlUnder(c, p));
    if (alive.Gone()) return true;
    // A press first asks an inactive form whether it becomes active, and
    // whether the press goes on (the ...ANDEAT answers swallow it).
    LRESULT activation = MA_ACTIVATE;
    if (me->type() == QEvent::MouseButtonPress || me->type() == QEvent::MouseButtonDblClick) {
        activation = MouseActivate(c, msg);
        if (alive.Gone() || activation == MA_ACTIVATEANDEAT || activation == MA_NOACTIVATEANDEAT) {
            me->accept();
            return true;
        }
    }
    if (SizeMoveMouse(c, me, local)) return true;
    const uint32_t keys = MouseKeys(me->buttons(), me->modifiers());
    TMessage m{msg, keys, MAKELPARAM(p.X, p.Y), 0};
    if (msg == WM_MBUTTONUP)
        if (QWidget* text = SelectionPasteWidget(b ? b->Widget() : w)) return MiddleButtonPaste(c, b, me, m, text);
    const HWND handle = c->Handle();
    const bool done = RunMessage(c, b, me, m, activation == MA_NOACTIVATE);
    // Mouse input a control's window took is not handed on to its parent
    // (the parent would take the mouse over and tell this control it was
    // left, or see the press a second time).
    if (b) me->accept();
    // A caller's handler told of the release may have freed the control.
    if (FindControl(handle) != c) return done;
    if (msg == WM_LBUTTONUP || msg == WM_RBUTTONUP || msg == WM_MBUTTONUP) {
        // A right click asks for the context menu, as the window system does.
        if (msg == WM_RBUTTONUP) {
            const QPoint g = me->globalPosition().toPoint();
            TMessage cm{WM_CONTEXTMENU, c->Handle(), MAKELPARAM(g.x(), g.y()), 0};
            Deliver(c, cm);
        }
    }
    return done;
}

bool ReadOnlyText(QWidget* w)
{
    if (auto* le = qobject_cast<QLineEdit*>(w)) return le->isReadOnly();
    if (auto* pe = qobject_cast<QPlainTextEdit*>(w)) return pe->isReadOnly();
    return false;
}

// Text an input method commits is typed text: each character goes to the
// control as WM_CHAR with the native handling held back, and only those
// that reach the default handling are committed to the native window (an
// edit that takes no typing, or filters a character, or writes it itself,
// keeps that from the native window).
bool HandleInputMethod(TWinControl* c, IBridge* b, QInputMethodEvent* ie)
{
    if (!b || ie->commitString().isEmpty()) return b ? b->NativeEvent(ie) : false;
    // A read-only edit takes no text from an input method, as it takes no
    // typing (its WM_CHAR handling may write a character itself).
    if (ReadOnlyText(b->Widget())) return true;
    QPointer<QWidget> guard(b->Widget());
    QString passed;
    for (const QChar ch : ie->commitString()) {
        TMessage m{WM_CHAR, ch.unicode(), 0, 0};
        const NativeContext ctx = DeliverNative(c, b, ie, m, true);
        if (!guard) return true;
        if (ctx.reachedDefault) passed += ch;
    }
    if (passed == ie->commitString()) return b->NativeEvent(ie);
    QInputMethodEvent kept(ie->preeditString(), ie->attributes());
    kept.setCommitString(passed, ie->replacementStart(), ie->replacementLength());
    return b->NativeEvent(&kept);
}

bool HandleWheel(TWinControl* c, IBridge* b, QWheelEvent* we)
{
    NoteModifiers(we->modifiers(), we->buttons());
    const int delta = we->angleDelta().y() != 0 ? we->angleDelta().y() : we->angleDelta().x();
    const QPoint g = we->globalPosition().toPoint();
    TMessage m{WM_MOUSEWHEEL, MAKEWPARAM(static_cast<int>(MouseKeys(we->buttons(), we->modifiers())), delta),
               MAKELPARAM(g.x(), g.y()), 0};
    return RunMessage(c, b, we, m);
}

bool IsPrintable(const std::u16string& text)
{
    for (char16_t ch : text)
        if (ch < 0x20 || ch == 0x7F) return false;
    return !text.empty();
}

// WM_PASTE, WM_CUT or WM_COPY for a key of a text widget that its native
// handling would take as paste, cut or copy; 0 for any other key or widget.
uint32_t ClipboardKeyMessage(QKeyEvent* ke, QWidget* w)
{
    if (ke->type() != QEvent::KeyPress) return 0;
    if (!qobject_cast<QLineEdit*>(w) && !qobject_cast<QPlainTextEdit*>(w)) return 0;
    if (ke->matches(QKeySequence::Paste)) return WM_PASTE;
    if (ke->matches(QKeySequence::Cut)) return WM_CUT;
    if (ke->matches(QKeySequence::Copy)) return WM_COPY;
    return 0;
}

bool HandleKey(TWinControl* c, IBridge* b, QKeyEvent* ke, QWidget* guardWidget)
{
    const bool press = ke->type() == QEvent::KeyPress;
    const bool keypad = ke->modifiers() & Qt::KeypadModifier;
    const uint16_t vk = VirtualKeyOf(ke->key(), keypad);
    NoteModifiers(ke->modifiers(), QGuiApplication::mouseButtons());
    NoteKey(vk, press);
    const bool alt = (ke->modifiers() & Qt::AltModifier) && !(ke->modifiers() & Qt::ControlModifier);
    LPARAM kd = 1;
    if (keypad && vk == VK_DECIMAL) kd |= LPARAM(0x53) << 16;
    if (ke->modifiers() & Qt::AltModifier) kd |= KF_ALTDOWN_BIT;
    if (ke->isAutoRepeat()) kd |= LPARAM(1) << 30;
    if (!press) kd |= KF_UP_BIT | (LPARAM(1) << 30);
    QPointer<QWidget> guard(guardWidget);
    // A caller's key handler may free the control (its window may outlive it
    // for a moment): each step asks both.
    rtl::TFreeWatch alive(c);

    if (!press) {
        if (!vk) return b ? b->NativeEvent(ke) : false;
        TMessage m{alt ? static_cast<uint32_t>(WM_SYSKEYUP) : static_cast<uint32_t>(WM_KEYUP), vk, kd, 0};
        return RunMessage(c, b, ke, m);
    }

    // A key or character goes first to the control as its notification
    // (CN_*: shortcuts and dialog keys may take it), then as the window
    // message with the native handling held back; reachedDefault tells
    // whether the message got through to the default handler.
    enum class Step { Gone, Taken, Handled, Reached };
    auto deliverKey = [&](uint32_t cnMsg, uint32_t wmMsg, WPARAM w, TMessage& m) {
        TMessage cn{cnMsg, w, kd, 0};
        Deliver(c, cn);
        if (!guard || alive.Gone()) return Step::Gone;
        if (cn.Result != 0) return Step::Taken;
        m = TMessage{wmMsg, w, kd, 0};
        const NativeContext ctx = DeliverNative(c, b, ke, m, true);
        if (!guard || alive.Gone()) return Step::Gone;
        return ctx.reachedDefault ? Step::Reached : Step::Handled;
    };

    bool downReached = true;
    if (vk) {
        TMessage m;
        const Step step = alt ? deliverKey(CN_SYSKEYDOWN, WM_SYSKEYDOWN, vk, m) : deliverKey(CN_KEYDOWN, WM_KEYDOWN, vk, m);
        if (step == Step::Gone || step == Step::Taken) return true;
        downReached = step == Step::Reached;
    }
    const std::u16string text = ke->text().toStdU16String();
    std::u16string newText;
    bool charsReached = true;
    bool changed = false;
    for (char16_t ch : text) {
        TMessage m;
        const Step step = alt ? deliverKey(CN_SYSCHAR, WM_SYSCHAR, ch, m) : deliverKey(CN_CHAR, WM_CHAR, ch, m);
        if (step == Step::Gone) return true;
        if (step != Step::Reached) { charsReached = false; changed = true; continue; }
        if (static_cast<char16_t>(m.WParam) != ch) changed = true;
        newText += static_cast<char16_t>(m.WParam);
    }
    // A printable character typed with Alt is the letter of a menu or
    // control; one that nothing took is dropped, never typed into the focused
    // control.  Control characters (Alt+Backspace) keep their native meaning.
    if (alt && IsPrintable(text)) return true;
    const bool wantNative = text.empty() ? downReached : (charsReached || !newText.empty()) && (downReached || IsPrintable(newText));
    if (!wantNative) return true;
    // Windows drawn by the program have no native key handling (Qt's own
    // would move the focus on Tab).
    if (!c->Data().native && b) return true;
    // The clipboard keys of a text window (Ctrl+V, Shift+Insert, the Paste
    // key, and their cut and copy twins) become the window's clipboard
    // messages, so that what a control does with WM_PASTE (a gate, a filter)
    // holds for every key, not only for the one it knows.
    if (const uint32_t clip = ClipboardKeyMessage(ke, b ? b->Widget() : guardWidget)) {
        c->Perform(clip, 0, 0);
        return true;
    }
    if (changed) {
        if (newText.empty()) return true;
        QKeyEvent ne(ke->type(), ke->key(), ke->modifiers(), QString::fromStdU16String(newText),
                     ke->isAutoRepeat(), static_cast<ushort>(ke->count()));
        if (b) { b->NativeEvent(&ne); return true; }
        if (guardWidget) {
            // An inner widget: hand it the changed key while the filter lets it through.
            auto* f = c->Data().filter.get();
            guardWidget->removeEventFilter(f);
            {
                TNativeHandlingScope native;
                QCoreApplication::sendEvent(guardWidget, &ne);
            }
            if (guard && !alive.Gone()) guardWidget->installEventFilter(f);
        }
        return true;
    }
    if (b) { b->NativeEvent(ke); return true; }
    return false;
}

// Hands a painter begun on the widget to a canvas and delivers the messages
// with that canvas in WParam; the canvas is given back also on failure.
// False once a paint handler has freed the control (and the canvas with it):
// the paint then stops.
bool DeliverWithCanvas(TWinControl* c, QPainter& p, QWidget* w, TCanvas* cv, std::initializer_list<uint32_t> msgs,
                       const QRegion* clip = nullptr)
{
    const rtl::TFreeWatch alive(c);
    qt::AttachPainter(*cv, &p, w->width(), w->height());
    cv->SetWindowOrg(0, 0);
    cv->SetViewportOrg(0, 0);
    cv->SelectClipRgn(nullptr);
    // The canvas clips to what the paint event asks for, so that ClipRect
    // tells a partial repaint what it may skip.
    if (clip && !clip->isEmpty()) cv->Data().clip = *clip;
    try {
        for (uint32_t msg : msgs) {
            TMessage m{msg, reinterpret_cast<WPARAM>(cv), 0, 0};
            Deliver(c, m);
            if (alive.Freed()) return false;
        }
    } catch (...) {
        if (!alive.Freed()) qt::DetachPainter(*cv);
        throw;
    }
    qt::DetachPainter(*cv);
    return true;
}

// The window's border band: WM_NCPAINT with a canvas over the whole window,
// after everything inside has painted.
void PaintNonClient(TWinControl* c, QWidget* w)
{
    TWinControl::Impl& d = c->Data();
    if (!d.ncPaint) return;
    if (!d.windowCanvas) d.windowCanvas = std::make_unique<TCanvas>();
    QPainter p(w);
    (void)DeliverWithCanvas(c, p, w, d.windowCanvas.get(), {WM_NCPAINT});
}

void HandlePaint(TWinControl* c, IBridge* b, QEvent* e)
{
    TWinControl::Impl& d = c->Data();
    QWidget* w = b->Widget();
    // A paint handler may free the control; its widget may outlive it until
    // the event is done.
    const rtl::TFreeWatch alive(c);
    QPointer<QWidget> guard(w);
    auto here = [&] { return guard && !alive.Freed(); };
    if (d.customPaint) {
        {
            QPainter p(w);
            const QRegion* region = e && e->type() == QEvent::Paint ? &static_cast<QPaintEvent*>(e)->region() : nullptr;
            if (!DeliverWithCanvas(c, p, w, d.paintCanvas.get(), {WM_ERASEBKGND, WM_PAINT}, region)) return;
            PaintOverlay(c, p);
        }
        if (here()) PaintNonClient(c, w);
        return;
    }
    TMessage paint{WM_PAINT, 0, 0, 0};
    RunMessage(c, b, e, paint);
    if (!here()) return;
    if (d.paintOverNative) {
        // The control paints over what the native window drew: WM_PAINT once
        // more, now with a canvas (its graphic children come with it).
        {
            QPainter p(w);
            if (!DeliverWithCanvas(c, p, w, d.paintCanvas.get(), {WM_PAINT})) return;
            if (here()) PaintOverlay(c, p);
        }
        if (here()) PaintNonClient(c, w);
        return;
    }
    bool graphic = false;
    for (int i = 0; i < c->ControlCount(); ++i)
        if (!c->Controls(i)->IsWindowed() && c->Controls(i)->Visible()) graphic = true;
    if (graphic || c->Data().overlay) {
        QPainter p(w);
        ControlAccess::PaintGraphicChildren(c, &p, w->width(), w->height());
        if (here()) PaintOverlay(c, p);
    }
    if (here()) PaintNonClient(c, w);
}

bool HandleHint(TWinControl* c, QHelpEvent* he)
{
    const TPoint p{he->pos().x(), he->pos().y()};
    TControl* target = ControlUnder(c, p);
    TPoint local = p;
    if (target != c) local = {p.X - target->Left(), p.Y - target->Top()};
    if (!Application->ShowControlHint(target, local)) QToolTip::hideText();
    return true;
}

bool Dispatch(TWinControl* c, IBridge* b, QEvent* e, QWidget* w)
{
    switch (e->type()) {
    case QEvent::Paint: {
        if (!b) return false;
        QWidget* window = b->Widget()->window();
        BeginPaintUnderWay(window);
        auto painted = rtl::OnScopeExitCallingOut([window] { EndPaintUnderWay(window); });
        HandlePaint(c, b, e);
        return true;
    }
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove: {
        auto* me = static_cast<QMouseEvent*>(e);
        QPoint local = me->position().toPoint();
        if (!b) local = w->mapTo(c->Data().widget, local);
        return HandleMouse(c, b, me, local, w);
    }
    case QEvent::Wheel:
        return HandleWheel(c, b, static_cast<QWheelEvent*>(e));
    case QEvent::InputMethod:
        return HandleInputMethod(c, b, static_cast<QInputMethodEvent*>(e));
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
        return HandleKey(c, b, static_cast<QKeyEvent*>(e), w);
    case QEvent::FocusIn: {
        // OnExit of the control left and OnEnter of this one may free it.
        const rtl::TFreeWatch alive(c);
        if (TCustomForm* f = GetParentForm(c))
            if (f != c && f->FocusedControl() != c && c->CanFocus()) f->SetFocusedControl(c);
        if (alive.Gone()) return true;
        return b ? b->NativeEvent(e) : false;
    }
    case QEvent::Leave: {
        // OnMouseLeave may free the control.
        const rtl::TFreeWatch alive(c);
        TControl* mc = MouseControl();
        if (mc && (mc == c || (!mc->IsWindowed() && mc->Parent() == c))) TrackMouseControl(nullptr);
        if (alive.Gone()) return true;
        return b ? b->NativeEvent(e) : false;
    }
    case QEvent::ContextMenu: {
        auto* ce = static_cast<QContextMenuEvent*>(e);
        if (ce->reason() == QContextMenuEvent::Mouse) return true;   // sent on the button release
        const QPoint g = ce->globalPos();
        TMessage m{WM_CONTEXTMENU, c->Handle(), MAKELPARAM(g.x(), g.y()), 0};
        Deliver(c, m);
        return true;
    }
    case QEvent::ToolTip:
        return HandleHint(c, static_cast<QHelpEvent*>(e));
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::DragLeave:
    case QEvent::Drop:
        if (HandleDropEvent(c, e)) return true;
        return b ? b->NativeEvent(e) : false;
    default:
        return b ? b->NativeEvent(e) : false;
    }
}

} // namespace

void PaintBorderBand(TWinControl* c, QWidget* on)
{
    QWidget* window = on->window();
    BeginPaintUnderWay(window);
    auto painted = rtl::OnScopeExitCallingOut([window] { EndPaintUnderWay(window); });
    PaintNonClient(c, on);
}

// Every Qt event a control's widget (or an inner widget of it) gets runs
// within a native-handling scope: a handler it reaches may free the control,
// its parent or its form, and the widgets, still on the stack, then go only
// once the event loop takes over again.  Each step after a call out asks
// whether the control still stands.
bool HandleEvent(IBridge* bridge, QEvent* e)
{
    const TNativeHandlingScope native;
    TWinControl* c = bridge->Control;
    try {
        return Dispatch(c, bridge, e, bridge->Widget());
    } catch (...) {
        Application->HandleException(c);
        return true;
    }
}

bool ChildInputFilter::eventFilter(QObject* watched, QEvent* e)
{
    if (!FControl || !watched->isWidgetType()) return false;
    switch (e->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::MouseMove:
    case QEvent::Wheel:
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::FocusIn:
    case QEvent::ContextMenu:
        break;
    default:
        return false;
    }
    const TNativeHandlingScope native;
    try {
        return Dispatch(FControl, nullptr, e, static_cast<QWidget*>(watched));
    } catch (...) {
        Application->HandleException(FControl);
        return true;
    }
}

} // namespace qtw

// -- paints under way

namespace {
int gPaints = 0;
std::vector<std::function<void()>>& ActionsAfterPaints()
{
    static std::vector<std::function<void()>> actions;
    return actions;
}

// The top-level widgets being painted, once per paint under way.
std::vector<QPointer<QWidget>>& PaintedWindows()
{
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

// Holds back, while a window is painted, the events that would paint it
// again from within that paint, and hands them back after the last paint.
class PaintHold : public QObject {
public:
    // The application's hold (made with a new application).
    static PaintHold& Get()
    {
        static QPointer<PaintHold> hold;
        if (!hold) {
            hold = new PaintHold(QCoreApplication::instance());
            QCoreApplication::instance()->installEventFilter(hold);
        }
        return *hold;
    }
    // The events held back, to their receivers that are still there, and the
    // updates asked for within the paint, once per widget.
    void GiveBack()
    {
        std::vector<Held> held = std::move(FHeld);
        FHeld.clear();
        std::vector<QPointer<QWidget>> updates = std::move(FUpdatesLater);
        FUpdatesLater.clear();
        for (Held& h : held)
            if (h.Receiver) QCoreApplication::postEvent(h.Receiver, h.Event.release());
        for (const QPointer<QWidget>& w : updates)
            if (w) w->update();
    }

protected:
    // Calls no handler: holds repaints back and hands them on.
    bool eventFilter(QObject* receiver, QEvent* e) override
    {
        if (PaintedWindows().empty()) return false;
        if (IsUpdateLaterWithinPaint(receiver, e->type())) {
            HoldUpdateLater(static_cast<QWidget*>(receiver));
            return true;
        }
        if (!PaintsWindowBeingPainted(receiver, e->type())) return false;
        FHeld.push_back({receiver, std::unique_ptr<QEvent>(e->clone())});
        return true;
    }

private:
    using QObject::QObject;
    struct Held {
        QPointer<QObject> Receiver;
        std::unique_ptr<QEvent> Event;
    };
    std::vector<Held> FHeld;
    // A widget's update asked for within its own paint comes to it as a
    // deferred update, which re-posts itself while the widget paints: with a
    // paint that lets the message loop run, the loop would never empty.  It
    // is held as the widget's whole update (its region is not reachable).
    std::vector<QPointer<QWidget>> FUpdatesLater;

    void HoldUpdateLater(QWidget* widget)
    {
        if (std::find(FUpdatesLater.begin(), FUpdatesLater.end(), widget) == FUpdatesLater.end())
            FUpdatesLater.emplace_back(widget);
    }
    static bool IsUpdateLaterWithinPaint(QObject* receiver, QEvent::Type type)
    {
        return type == QEvent::UpdateLater && receiver->isWidgetType() &&
               BeingPainted(static_cast<QWidget*>(receiver)->window());
    }

    static bool BeingPainted(const QWidget* window)
    {
        const auto& list = PaintedWindows();
        return std::find(list.begin(), list.end(), window) != list.end();
    }
    // A widget's update request paints its window's picture; a native
    // window's expose, paint or update request the picture of the top-level
    // widget it belongs to (a native child's window is a child of that one's).
    static bool PaintsWindowBeingPainted(QObject* receiver, QEvent::Type type)
    {
        if (receiver->isWidgetType())
            return type == QEvent::UpdateRequest && BeingPainted(static_cast<QWidget*>(receiver)->window());
        if (!receiver->isWindowType()) return false;
        if (type != QEvent::Expose && type != QEvent::Paint && type != QEvent::UpdateRequest) return false;
        for (const QWindow* w = static_cast<QWindow*>(receiver); w; w = w->parent())
            for (const QPointer<QWidget>& painted : PaintedWindows())
                if (painted && painted->windowHandle() == w) return true;
        return false;
    }
};
} // namespace

void BeginPaintUnderWay(QWidget* window)
{
    PaintHold::Get();
    ++gPaints;
    PaintedWindows().push_back(window);
}

void EndPaintUnderWay(QWidget* window)
{
    auto& windows = PaintedWindows();
    if (auto it = std::find(windows.rbegin(), windows.rend(), window); it != windows.rend())
        windows.erase(std::next(it).base());
    if (--gPaints > 0) return;
    PaintHold::Get().GiveBack();
    // Queued, not run here: the window that painted is still on the stack.
    std::vector<std::function<void()>> actions = std::move(ActionsAfterPaints());
    ActionsAfterPaints().clear();
    for (auto& action : actions) QueueInMainThread(std::move(action));
}

bool PaintUnderWay() { return gPaints > 0; }

bool WindowBeingPainted(const QWidget* window)
{
    const auto& windows = PaintedWindows();
    return std::any_of(windows.begin(), windows.end(), [window](const QPointer<QWidget>& w) { return w.data() == window; });
}

namespace {
int gNativeHandling = 0;
std::vector<QPointer<QWidget>>& WidgetsAfterNativeHandling()
{
    static std::vector<QPointer<QWidget>> widgets;
    return widgets;
}

// The outermost scope has ended: the held widgets go once the loop takes
// over, since the toolkit's own code of the event that just ended (its
// propagation, the rest of an inner widget's handling) may still use them.
void GiveBackHeldWidgets()
{
    std::vector<QPointer<QWidget>> widgets = std::move(WidgetsAfterNativeHandling());
    WidgetsAfterNativeHandling().clear();
    for (const QPointer<QWidget>& w : widgets)
        if (w) w->deleteLater();
}
} // namespace

TNativeHandlingScope::TNativeHandlingScope() { ++gNativeHandling; }
TNativeHandlingScope::~TNativeHandlingScope()
{
    if (--gNativeHandling == 0) GiveBackHeldWidgets();
}
bool NativeHandlingUnderWay() { return gNativeHandling > 0; }

void HoldUntilNativeHandlingEnds(QWidget* widget) { WidgetsAfterNativeHandling().emplace_back(widget); }

void QueueAfterPaints(std::function<void()> action)
{
    if (gPaints > 0) HoldUntilPaintsEnd(std::move(action));
    else QueueInMainThread(std::move(action));
}

void HoldUntilPaintsEnd(std::function<void()> action) { ActionsAfterPaints().push_back(std::move(action)); }

// ------------------------------------------------------------ window kinds

QWidget* CreateWindowWidget(TWinControl* control, int kind, qtw::IBridge*& bridge)
{
    using K = int;
    QWidget* w = nullptr;
    auto make = [&](auto* widget) {
        bridge = widget;
        w = widget;
    };
    switch (static_cast<K>(kind)) {
    case 2: make(new qtw::Bridge<QLineEdit>()); break;                 // wkEdit
    case 3: {                                                             // wkMemo
        auto* m = new qtw::Bridge<QPlainTextEdit>();
        make(m);
        control->Data().filter = std::make_unique<qtw::ChildInputFilter>(control);
        m->viewport()->installEventFilter(control->Data().filter.get());
        m->viewport()->setMouseTracking(true);
        break;
    }
    case 4: w = CreateComboWidget(control, bridge); break;              // wkComboBox
    case 5: {                                                             // wkListBox
        auto* l = new qtw::Bridge<QListWidget>();
        make(l);
        control->Data().filter = std::make_unique<qtw::ChildInputFilter>(control);
        l->viewport()->installEventFilter(control->Data().filter.get());
        l->viewport()->setMouseTracking(true);
        break;
    }
    case 6: make(new qtw::Bridge<QPushButton>()); break;                // wkButton
    case 7: make(new qtw::Bridge<QCheckBox>()); break;                  // wkCheckBox
    case 8: make(new qtw::Bridge<QRadioButton>()); break;               // wkRadioButton
    case 9: make(new qtw::Bridge<QGroupBox>()); break;                  // wkGroupBox
    case 11: make(new qtw::Bridge<QProgressBar>()); break;              // wkProgressBar
    case 13: make(new qtw::Bridge<QScrollBar>()); break;                // wkScrollBar
    default: {                                                            // drawn by the program
        auto* p = new qtw::Bridge<QWidget>();
        p->setAttribute(Qt::WA_OpaquePaintEvent);
        p->setFocusPolicy(Qt::NoFocus);
        make(p);
        break;
    }
    }
    w->setMouseTracking(true);
    w->setAttribute(Qt::WA_Hover, false);
    w->hide();
    return w;
}

QWidget* WidgetOf(const TControl* control)
{
    if (!control) return nullptr;
    if (control->IsWindowed()) return ControlAccess::Widget(static_cast<const TWinControl*>(control));
    return control->Parent() ? ControlAccess::ClientWidget(control->Parent()) : nullptr;
}

TWinControl* ControlOfWidget(QWidget* w)
{
    for (; w; w = w->parentWidget())
        if (auto* b = dynamic_cast<qtw::IBridge*>(w))
            if (b->Control) return b->Control;
    return nullptr;
}

void ApplyCursor(QWidget* w, TCursor cursor)
{
    if (!w) return;
    Qt::CursorShape shape = Qt::ArrowCursor;
    switch (cursor) {
    case crDefault: w->unsetCursor(); return;
    case crNone: shape = Qt::BlankCursor; break;
    case crCross: shape = Qt::CrossCursor; break;
    case crIBeam: shape = Qt::IBeamCursor; break;
    case crSizeNESW: shape = Qt::SizeBDiagCursor; break;
    case crSizeNS: case crVSplit: shape = Qt::SizeVerCursor; break;
    case crSizeNWSE: shape = Qt::SizeFDiagCursor; break;
    case crSizeWE: case crHSplit: shape = Qt::SizeHorCursor; break;
    case crUpArrow: shape = Qt::UpArrowCursor; break;
    case crHourGlass: case crSQLWait: shape = Qt::WaitCursor; break;
    case crDrag: case crMultiDrag: shape = Qt::DragMoveCursor; break;
    case crNoDrop: case crNo: shape = Qt::ForbiddenCursor; break;
    case crAppStart: shape = Qt::BusyCursor; break;
    case crHelp: shape = Qt::WhatsThisCursor; break;
    case crHandPoint: shape = Qt::PointingHandCursor; break;
    case crSizeAll: shape = Qt::SizeAllCursor; break;
    default: {
        QCursor own;
        if (LookupScreenCursor(cursor, own)) { w->setCursor(own); return; }
        break;
    }
    }
    w->setCursor(QCursor(shape));
}

} // namespace gui
