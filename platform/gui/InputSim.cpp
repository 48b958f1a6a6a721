// Synthetic Qt input events.
#include "platform/gui/InputSim.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>
#include <QWheelEvent>

#include <algorithm>

#include "platform/gui/ControlsQt.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Menus.h"

namespace gui::sim {

namespace {

// Only Shift, Ctrl and Alt are mapped; other items of the shift state are dropped.
Qt::KeyboardModifiers Mods(TShiftState s)
{
    Qt::KeyboardModifiers m;
    if (s.Contains(TShiftStateItem::ssShift)) m |= Qt::ShiftModifier;
    if (s.Contains(TShiftStateItem::ssCtrl)) m |= Qt::ControlModifier;
    if (s.Contains(TShiftStateItem::ssAlt)) m |= Qt::AltModifier;
    return m;
}

Qt::MouseButton QtButton(TMouseButton b)
{
    // Right and middle are mapped; any other value, left included, becomes the left button.
    switch (b) {
    case TMouseButton::mbRight: return Qt::RightButton;
    case TMouseButton::mbMiddle: return Qt::MiddleButton;
    default: return Qt::LeftButton;
    }
}

// The widget and point a client point of the control lands on.
QWidget* Target(TControl* c, int& x, int& y)
{
    // A graphic control has no widget of its own. The point is moved into its parent's client
    // space by Left and Top: a control at (10,20) clicked at (3,4) gives (13,24). x and y are
    // changed in place, and callers send the event with them. A parent-less graphic control gives
    // nullptr.
    if (!c->IsWindowed()) {
        x += c->Left();
        y += c->Top();
        return c->Parent() ? ControlAccess::ClientWidget(c->Parent()) : nullptr;
    }
    return ControlAccess::ClientWidget(static_cast<TWinControl*>(c));
}

// Buttons currently down across all simulated mouse events. Press and double click add a button,
// release removes it. Each mouse event reports this set, and the capture redirect applies only
// while it is not empty.
Qt::MouseButtons gHeld;

// Screen point of the last event sent through SendToWidget; MoveTo starts its path here.
QPoint gLastGlobal;

void SendToWidget(QWidget* w, QEvent::Type type, Qt::MouseButton button, int x, int y, TShiftState shift);

void SendMouse(TControl* c, QEvent::Type type, Qt::MouseButton button, int x, int y, TShiftState shift)
{
    QWidget* w = Target(c, x, y);
    if (!w) return;
    SendToWidget(w, type, button, x, y, shift);
}

void SendToWidget(QWidget* w, QEvent::Type type, Qt::MouseButton button, int x, int y, TShiftState shift)
{
    // The innermost widget there gets it (a list's viewport, a combo's text field).
    if (QWidget* inner = w->childAt(x, y)) {
        // The point is remapped into the inner widget's coordinates, so the event arrives as if
        // sent to that widget directly.
        const QPoint p = inner->mapFrom(w, QPoint(x, y));
        x = p.x();
        y = p.y();
        w = inner;
    }
    // While a button is held and a window has taken the mouse, moves and the
    // release go to that window, as the window system's grab sends them.
    // A graphic control's capture is held by its parent's window.
    TControl* capture = GetCaptureControl();
    if (capture && !capture->IsWindowed()) capture = capture->Parent();
    // The redirect applies only to moves and releases, and only when the widget hit belongs to
    // another control. The point is carried across through screen coordinates.
    if (capture && gHeld != Qt::NoButton &&
        (type == QEvent::MouseMove || type == QEvent::MouseButtonRelease) && ControlOfWidget(w) != capture) {
        if (QWidget* grab = ControlAccess::ClientWidget(static_cast<TWinControl*>(capture))) {
            const QPoint p = grab->mapFromGlobal(w->mapToGlobal(QPoint(x, y)));
            x = p.x();
            y = p.y();
            w = grab;
        }
    }
    const QPointF local(x, y);
    const QPointF global = w->mapToGlobal(QPoint(x, y));
    gLastGlobal = global.toPoint();
    // gHeld is updated before the event is built, so a press reports its own button as down and a
    // release reports it as up.
    if (type == QEvent::MouseButtonPress || type == QEvent::MouseButtonDblClick) gHeld |= button;
    if (type == QEvent::MouseButtonRelease) gHeld &= ~Qt::MouseButtons(button);
    QMouseEvent e(type, local, local, global, button, gHeld, Mods(shift));
    QCoreApplication::sendEvent(w, &e);
}

// Letters with Ctrl give the control character vk-'A'+1 (Ctrl+C gives 3). Without Ctrl, Shift
// keeps the capital and otherwise 32 is added ('A' 65 becomes 'a' 97). Ctrl with any other key
// gives no text, digits ignore Shift, and unmapped keys give empty text.
std::u16string KeyText(uint16_t vk, TShiftState shift)
{
    const bool ctrl = shift.Contains(TShiftStateItem::ssCtrl);
    const bool sh = shift.Contains(TShiftStateItem::ssShift);
    if (vk >= 'A' && vk <= 'Z') {
        if (ctrl) return std::u16string(1, static_cast<char16_t>(vk - 'A' + 1));
        return std::u16string(1, static_cast<char16_t>(sh ? vk : vk + 32));
    }
    if (ctrl) return {};
    if (vk >= '0' && vk <= '9') return std::u16string(1, static_cast<char16_t>(vk));
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return std::u16string(1, static_cast<char16_t>('0' + vk - VK_NUMPAD0));
    switch (vk) {
    case VK_RETURN: return u"\r";
    // Shift+Tab types nothing; SendKey turns it into Backtab.
    case VK_TAB: return sh ? u"" : u"\t";
    case VK_ESCAPE: return u"\x1b";
    case VK_BACK: return u"\b";
    case VK_SPACE: return u" ";
    case VK_DECIMAL: case VK_OEM_PERIOD: return u".";
    case VK_OEM_COMMA: return u",";
    case VK_OEM_MINUS: case VK_SUBTRACT: return u"-";
    case VK_ADD: return u"+";
    default: return {};
    }
}

// The desktop's own modal dialog (file, print, message box) running its
// loop, or nullptr while one of the program's forms is in front.
QWidget* DesktopModalDialog()
{
    QWidget* modal = QApplication::activeModalWidget();
    if (!modal) return nullptr;
    // A modal widget that is the top window of one of the program's forms is not a desktop dialog,
    // so key routing falls through to the normal focus rules.
    for (int i = 0; i < Screen->FormCount(); ++i)
        if (Screen->Forms(i)->Data().top == modal) return nullptr;
    return modal;
}

QWidget* KeyTarget(TWinControl* target)
{
    // Order: an explicit target; the desktop dialog's focus widget, or the dialog itself; the
    // active form's focused control; the form's client widget. With no active form, Qt's focus
    // widget is used, which may be null, and then SendKey drops the event.
    if (target) return ControlAccess::Widget(target);
    if (QWidget* dialog = DesktopModalDialog()) return dialog->focusWidget() ? dialog->focusWidget() : dialog;
    TCustomForm* f = Screen->ActiveForm();
    if (!f) return QApplication::focusWidget();
    if (TWinControl* c = f->FocusedControl()) return ControlAccess::Widget(c);
    return ControlAccess::ClientWidget(f);
}

void SendKey(QEvent::Type type, uint16_t vk, TShiftState shift, TWinControl* target, const std::u16string& text)
{
    QWidget* w = KeyTarget(target);
    if (!w) return;
    int qk = qtw::QtKeyOf(vk);
    Qt::KeyboardModifiers m = Mods(shift);
    // Codes in the numeric pad block, digits and operators alike, carry the keypad modifier.
    if ((vk >= VK_NUMPAD0 && vk <= VK_DIVIDE)) m |= Qt::KeypadModifier;
    if (vk == VK_TAB && shift.Contains(TShiftStateItem::ssShift)) qk = Qt::Key_Backtab;
    QKeyEvent e(type, qk, m, QString::fromStdU16String(text));
    QCoreApplication::sendEvent(w, &e);
}

} // namespace

void MouseMove(TControl* c, int x, int y, TShiftState shift) { SendMouse(c, QEvent::MouseMove, Qt::NoButton, x, y, shift); }
void MouseDown(TControl* c, TMouseButton b, int x, int y, TShiftState shift)
{
    SendMouse(c, QEvent::MouseButtonPress, QtButton(b), x, y, shift);
}
void MouseUp(TControl* c, TMouseButton b, int x, int y, TShiftState shift)
{
    SendMouse(c, QEvent::MouseButtonRelease, QtButton(b), x, y, shift);
}

void Click(TControl* c, int x, int y, TMouseButton b)
{
    // Moving first lets the control see the pointer arrive before the press.
    MouseMove(c, x, y);
    MouseDown(c, b, x, y);
    MouseUp(c, b, x, y);
}

void DblClick(TControl* c, int x, int y)
{
    // This gives Qt's own order: press, release, double click, release. x and y are still client
    // coordinates here, because Click took copies, so Target can adjust them again.
    Click(c, x, y);
    const QPointer<QWidget> w = Target(c, x, y);
    if (!w) return;
    SendToWidget(w, QEvent::MouseButtonDblClick, Qt::LeftButton, x, y, {});
    // The double click's handler may have freed the control: the release goes
    // to its window while that stands, and the button is up either way.
    if (w) SendToWidget(w, QEvent::MouseButtonRelease, Qt::LeftButton, x, y, {});
    else gHeld &= ~Qt::MouseButtons(Qt::LeftButton);
}

void MoveTo(TControl* c, int x, int y, int steps, TShiftState shift)
{
    QWidget* dest = Target(c, x, y);
    if (!dest) return;
    // Before any simulated mouse event this is the default point (0,0).
    const QPoint from = gLastGlobal;
    const QPoint to = dest->mapToGlobal(QPoint(x, y));
    steps = std::max(1, steps);
    for (int i = 1; i <= steps; ++i) {
        // Linear steps: from (0,0) to (100,40) in 4 steps gives (25,10), (50,20), (75,30),
        // (100,40).
        const QPoint g = from + (to - from) * i / steps;
        // The window under each point gets the move (the capture's when held).
        QWidget* w = i == steps ? dest : QApplication::widgetAt(g);
        if (!w) w = dest;
        const QPoint local = w->mapFromGlobal(g);
        SendToWidget(w, QEvent::MouseMove, Qt::NoButton, local.x(), local.y(), shift);
    }
}

void Wheel(TControl* c, int delta, int x, int y, TShiftState shift)
{
    QWidget* w = Target(c, x, y);
    if (!w) return;
    const QPointF local(x, y);
    const QPointF global = w->mapToGlobal(QPoint(x, y));
    // The delta is a vertical angle delta. The event goes straight to the widget: no inner child
    // lookup, no capture redirect, and gLastGlobal is left unchanged.
    QWheelEvent e(local, global, QPoint(), QPoint(0, delta), gHeld, Mods(shift), Qt::NoScrollPhase, false);
    QCoreApplication::sendEvent(w, &e);
}

void KeyDown(uint16_t vk, TShiftState shift, TWinControl* target)
{
    SendKey(QEvent::KeyPress, vk, shift, target, KeyText(vk, shift));
}

void KeyUp(uint16_t vk, TShiftState shift, TWinControl* target)
{
    SendKey(QEvent::KeyRelease, vk, shift, target, KeyText(vk, shift));
}

void KeyPress(uint16_t vk, TShiftState shift, TWinControl* target)
{
    KeyDown(vk, shift, target);
    KeyUp(vk, shift, target);
}

void TypeText(const std::string& text, TWinControl* target)
{
    const QString s = QString::fromStdString(text);
    // Each UTF-16 unit is sent as its own press and release, so a character outside the basic
    // plane arrives as two events.
    for (QChar ch : s) {
        QWidget* w = KeyTarget(target);
        if (!w) return;
        int qk = 0;
        const char16_t u = ch.unicode();
        // Letters, digits and space get their Qt key codes, other ASCII uses the character code
        // itself, and anything else is Key_unknown with the character only in the text. Capitals
        // carry Shift.
        if (u >= 'a' && u <= 'z') qk = Qt::Key_A + (u - 'a');
        else if (u >= 'A' && u <= 'Z') qk = Qt::Key_A + (u - 'A');
        else if (u >= '0' && u <= '9') qk = Qt::Key_0 + (u - '0');
        else if (u == ' ') qk = Qt::Key_Space;
        else qk = u < 0x80 ? int(u) : int(Qt::Key_unknown);
        const Qt::KeyboardModifiers m = (u >= 'A' && u <= 'Z') ? Qt::ShiftModifier : Qt::NoModifier;
        QKeyEvent down(QEvent::KeyPress, qk, m, QString(ch));
        QCoreApplication::sendEvent(w, &down);
        QKeyEvent up(QEvent::KeyRelease, qk, m, QString(ch));
        // The target is looked up again for the release, since a press handler may have moved the
        // focus.
        QCoreApplication::sendEvent(KeyTarget(target), &up);
    }
}

void PostClick(TControl* c, int x, int y)
{
    // Control pointers may die before delivery: go by handle.
    TWinControl* wc = c->IsWindowed() ? static_cast<TWinControl*>(c) : c->Parent();
    if (!c->IsWindowed()) { x += c->Left(); y += c->Top(); }
    const HWND h = wc->Handle();
    QueueInMainThread([h, x, y] {
        if (TWinControl* t = FindControl(h)) Click(t, x, y);
    });
}

void PostKeyPress(uint16_t vk, TShiftState shift)
{
    // The shift state travels as its mask and is rebuilt inside the lambda. No target is given, so
    // the focus at delivery time decides where the key goes.
    const auto mask = shift.ToMask();
    QueueInMainThread([vk, mask] { KeyPress(vk, TShiftState::FromMask(mask)); });
}

bool HoverMenuItem(TMenuItem* item)
{
    // Searches the visible top-level menus for an action whose "tecItem" property holds the item
    // pointer. The move goes to the centre of the first match only.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        auto* menu = qobject_cast<QMenu*>(w);
        if (!menu || !menu->isVisible()) continue;
        for (QAction* a : menu->actions()) {
            if (reinterpret_cast<TMenuItem*>(a->property("tecItem").value<quintptr>()) != item) continue;
            const QPoint p = menu->actionGeometry(a).center();
            QMouseEvent e(QEvent::MouseMove, QPointF(p), QPointF(p), QPointF(menu->mapToGlobal(p)), Qt::NoButton,
                          gHeld, Qt::NoModifier);
            QCoreApplication::sendEvent(menu, &e);
            return true;
        }
    }
    return false;
}

namespace {
// Enter comes first and drop follows only if enter was accepted, both as a copy with the left
// button. The result is whether the drop was accepted.
bool Drop(TWinControl* target, const QMimeData& mime, int x, int y)
{
    QWidget* w = ControlAccess::ClientWidget(target);
    if (!w || !w->acceptDrops()) return false;
    QDragEnterEvent enter(QPoint(x, y), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &enter);
    if (!enter.isAccepted()) return false;
    QDropEvent drop(QPointF(x, y), Qt::CopyAction, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(w, &drop);
    return drop.isAccepted();
}
} // namespace

bool DropFiles(TWinControl* target, const std::vector<std::string>& files, int x, int y)
{
    QMimeData mime;
    QList<QUrl> urls;
    for (const std::string& f : files) urls << QUrl::fromLocalFile(QString::fromStdString(f));
    mime.setUrls(urls);
    return Drop(target, mime, x, y);
}

void CommitText(TWinControl* target, const std::string& text)
{
    // The control's own widget is used, not its client widget. The event has a commit string and
    // no composition text.
    QWidget* w = ControlAccess::Widget(target);
    if (!w) return;
    QInputMethodEvent e;
    e.setCommitString(QString::fromStdString(text));
    QCoreApplication::sendEvent(w, &e);
}

bool SetSelectionText(const std::string& text)
{
    QClipboard* c = QGuiApplication::clipboard();
    // Returns false without touching the clipboard.
    if (!c->supportsSelection()) return false;
    c->setText(QString::fromStdString(text), QClipboard::Selection);
    return true;
}

bool DropText(TWinControl* target, const std::string& text, int x, int y)
{
    QMimeData mime;
    mime.setText(QString::fromStdString(text));
    return Drop(target, mime, x, y);
}

struct TNativeWindowWatch::TImpl {
    // QPointer turns null when the QWidget is destroyed; Alive reads that.
    QPointer<QWidget> window;
};

// The widget is taken once, at construction. A window the control gets later is not watched.
TNativeWindowWatch::TNativeWindowWatch(const TControl* control) : FImpl(new TImpl{WidgetOf(control)}) {}

TNativeWindowWatch::~TNativeWindowWatch() = default;

bool TNativeWindowWatch::Alive() const { return !FImpl->window.isNull(); }

} // namespace gui::sim
