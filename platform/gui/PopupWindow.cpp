/*
 * Turns a custom control into a borderless, always-on-top window that shows without taking focus
 * and hides itself when a press or the focus lands elsewhere. The constructor lifts the control's
 * widget out to top level and binds a Watch to it. SetVisible starts the Watch after showing,
 * stops it before hiding, then fires OnHide. Paint draws a one-pixel black frame, and the client
 * area is inset by that pixel.
 */
#include "platform/gui/PopupWindow.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPointer>
#include <QWidget>

#include "platform/gui/ControlsQt.h"

namespace gui {

// Watches the whole program while the popup shows: a press outside it or
// the focus going elsewhere hides it.  The press is seen before its widget
// gets it: OnHide may free that widget's form, so the hide runs in a
// native-handling scope and the widget is held until the press is done.
struct TPopupWindow::Watch : QObject {
    TPopupWindow* popup;
    // Held through QPointer, so it reads null once the widget is destroyed; each check below tests
    // it before use.
    QPointer<QWidget> widget;
    QMetaObject::Connection focus;
    explicit Watch(TPopupWindow* p, QWidget* w) : popup(p), widget(w) {}

    // False when w is null or the popup's widget is gone.
    bool Inside(QWidget* w) const { return w && widget && (w == widget || widget->isAncestorOf(w)); }

    bool eventFilter(QObject* o, QEvent* e) override
    {
        if (e->type() == QEvent::MouseButtonPress && widget && widget->isVisible()) {
            auto* me = static_cast<QMouseEvent*>(e);
            const QPoint g = me->globalPosition().toPoint();
            // A press hides the popup only when its global point misses the popup's frame and its
            // target is not nested in the popup.
            if (!widget->frameGeometry().contains(g) && !Inside(qobject_cast<QWidget*>(o))) {
                const TNativeHandlingScope native;
                popup->Hide();
            }
        }
        // Always false, so the press still reaches its own widget.
        return false;
    }
    void Start()
    {
        qApp->installEventFilter(this);
        focus = QObject::connect(qApp, &QApplication::focusChanged, this,
                                 qtw::Guarded<QWidget*, QWidget*>([this](QWidget*, QWidget* now) {
                                     // Focus cleared to no widget at all is ignored; only focus
                                     // landing on an outside widget hides the popup.
                                     if (now && !Inside(now) && widget && widget->isVisible()) popup->Hide();
                                 }));
    }
    void Stop()
    {
        qApp->removeEventFilter(this);
        QObject::disconnect(focus);
    }
};

TPopupWindow::TPopupWindow(rtl::TComponent* owner) : TCustomControl(owner)
{
    QWidget* w = ControlAccess::Widget(this);
    w->setParent(nullptr);
    // A frameless tool-tip window that stays on top and never takes focus, so showing it leaves
    // keyboard focus where it was.
    w->setWindowFlags(Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint | Qt::WindowDoesNotAcceptFocus);
    w->setAttribute(Qt::WA_ShowWithoutActivating);
    w->hide();
    // Kept in step with the hidden widget, so the first SetVisible(true) is not skipped by the
    // equal-state check.
    FVisible = false;
    FColor = clWindow;
    FWatch = std::make_unique<Watch>(this, w);
}

TPopupWindow::~TPopupWindow()
{
    if (FWatch) FWatch->Stop();
}

void TPopupWindow::SetVisible(bool visible)
{
    // This check keeps Start from installing the filter and connection twice.
    if (FVisible == visible) return;
    TControl::SetVisible(visible);
    QWidget* w = ControlAccess::Widget(this);
    if (visible) {
        w->setGeometry(FLeft, FTop, FWidth, FHeight);
        w->show();
        w->raise();
        FWatch->Start();
    } else {
        // The Watch stops before the hide, and OnHide runs after it; the handler is copied first,
        // so it may reassign OnHide.
        FWatch->Stop();
        w->hide();
        if (const auto handler = OnHide) handler(this);
    }
}

TPoint TPopupWindow::ClientOrigin() const { return {FLeft + 1, FTop + 1}; }

void TPopupWindow::AdjustClientRect(TRect& rect)
{
    TCustomControl::AdjustClientRect(rect);
    InflateRect(rect, -1, -1);
}

void TPopupWindow::Paint()
{
    TCanvas* c = Canvas();
    c->Brush()->SetColor(Color());
    c->FillRect(Rect(0, 0, Width(), Height()));
    c->Brush()->SetColor(clBlack);
    c->FrameRect(Rect(0, 0, Width(), Height()));
}

} // namespace gui
