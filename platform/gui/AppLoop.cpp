// The application object and its message loop (idle handling, re-entrant
// ProcessMessages, exception display, hints), the application events
// components and the screen.
#include <QAbstractEventDispatcher>
#include <QApplication>
#include <QCursor>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QPixmap>
#include <QScreen>
#include <QSessionManager>
#include <QToolTip>

#include <algorithm>
#include <limits>
#include <map>

#include "platform/gui/ActnList.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ControlsQt.h"
#include "platform/gui/Dialogs.h"
#include "platform/gui/Forms.h"
#include "platform/gui/HintWindow.h"
#include "platform/gui/QtBridge.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/Files.h"
#include "platform/rtl/Strings.h"

namespace gui {

namespace qtw {
void PostWake();
}

TApplication* Application = new TApplication();
TScreen* Screen = new TScreen();

namespace {

std::vector<TApplicationEvents*>& EventComponents()
{
    static std::vector<TApplicationEvents*> list;
    return list;
}

// Whether an events component taken for a round of handlers is still there
// (an earlier handler of the round may have freed it).
bool StillListed(TApplicationEvents* e)
{
    const auto& all = EventComponents();
    return std::find(all.begin(), all.end(), e) != all.end();
}

// Counts the events the GUI thread delivers, so that the loop can tell a
// pass that handled something from one that found the queue empty.
class EventCounter : public QObject {
public:
    uint64_t count = 0;
    // Calls no handler: only counts the events.
    bool eventFilter(QObject*, QEvent*) override
    {
        ++count;
        return false;
    }
};

} // namespace

struct TApplication::Impl {
    EventCounter* counter = nullptr;
    int idleDepth = 0;
};

TApplication::TApplication() : rtl::TComponent(nullptr), FImpl(std::make_unique<Impl>())
{
    // A raise from a component's destruction (a re-aligned sibling's
    // OnResize, a form's OnDestroy) is reported as one from a message is.
    rtl::SetDestructionErrorHandler([](rtl::TObject* sender) {
        if (Application) Application->HandleException(sender);
    });
}

TApplication::~TApplication() = default;

void TApplication::Initialize()
{
    EnsureQtApp();
    if (!FImpl->counter) {
        FImpl->counter = new EventCounter();
        QCoreApplication::instance()->installEventFilter(FImpl->counter);
#if QT_CONFIG(sessionmanager)
        // Logging out asks the main form as closing it does; a refusal
        // cancels the logout.  Without leave to interact nothing is asked.
        QObject::connect(qApp, &QGuiApplication::commitDataRequest, qApp,
                         qtw::Guarded<QSessionManager&>([this](QSessionManager& manager) {
                             if (!manager.allowsInteraction()) return;
                             const bool mayEnd = QueryEndSession();
                             manager.release();
                             if (!mayEnd) manager.cancel();
                         }),
                         Qt::DirectConnection);
#endif
    }
}

bool TApplication::QueryEndSession()
{
    if (!FMainForm) return true;
    TMessage m;
    m.Msg = WM_QUERYENDSESSION;
    try {
        FMainForm->Dispatch(m);
    } catch (...) {
        HandleException(FMainForm);
        return true;
    }
    return m.Result != 0;
}

void TApplication::SetTitle(const std::string& title)
{
    // Only the program's own: the toolkit's display name would be appended
    // to every window title by the desktop (" — <title>"), cutting dialog
    // titles short and doubling the main window's.
    FTitle = title;
    EnsureQtApp();
}

std::string TApplication::ExeName() const
{
    EnsureQtApp();
    return QCoreApplication::applicationFilePath().toStdString();
}

uint64_t TApplication::MessagesHandled() const { return FImpl->counter ? FImpl->counter->count : 0; }

bool TApplication::ProcessMessage()
{
    Initialize();
    const uint64_t before = FImpl->counter->count;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    return FImpl->counter->count != before;
}

namespace {
// Marks how far a pump has come through the queue: a mark posted behind
// everything queued is handled once all that was; a second one, posted then,
// once what those messages posted was too.
class PumpMark : public QObject {
public:
    PumpMark() { Post(); }
    bool Passed() const { return FHandled >= 2; }

protected:
    // Calls no handler: only marks the pump's pass.
    bool event(QEvent* e) override
    {
        if (e->type() != Type()) return QObject::event(e);
        if (++FHandled < 2) Post();
        return true;
    }

private:
    int FHandled = 0;
    static QEvent::Type Type()
    {
        static const auto type = static_cast<QEvent::Type>(QEvent::registerEventType());
        return type;
    }
    void Post() { QCoreApplication::postEvent(this, new QEvent(Type()), std::numeric_limits<int>::min()); }
};
} // namespace

void TApplication::ProcessMessages()
{
    // What was queued when the pump began, and what that posts, is handled;
    // a message that posts itself again and again is left for later rather
    // than holding the pump for ever.
    Initialize();
    PumpMark mark;
    while (ProcessMessage() && !mark.Passed()) {
    }
}

void TApplication::HandleMessage()
{
    if (!ProcessMessage()) Idle();
}

void TApplication::WaitMessage()
{
    if (FTerminated) return;
    QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents | QEventLoop::AllEvents);
}

void TApplication::Idle()
{
    bool done = true;
    DoIdle(done);
    if (done) WaitMessage();
}

namespace {

// Watches over a list of components taken before handlers run, each of which
// may free any of them.
std::vector<std::unique_ptr<rtl::TFreeWatch>> WatchAll(const std::vector<rtl::TComponent*>& list)
{
    std::vector<std::unique_ptr<rtl::TFreeWatch>> watches;
    watches.reserve(list.size());
    for (rtl::TComponent* c : list) watches.push_back(std::make_unique<rtl::TFreeWatch>(c));
    return watches;
}

// The action lists of a form update their actions (OnUpdate).  A handler may
// free an action list, another one's form or the form itself.
void UpdateActionsOf(TCustomForm* form)
{
    std::vector<rtl::TComponent*> lists;
    for (int k = 0; k < form->ComponentCount(); ++k)
        if (auto* al = dynamic_cast<TCustomActionList*>(form->Components(k))) lists.push_back(al);
    for (const auto& watch : WatchAll(lists))
        if (!watch->Gone()) static_cast<TCustomActionList*>(watch->Watched())->UpdateActions();
}

// Actions of the visible forms update their state, form by form, each form
// taken when its turn comes, so that one freed or hidden on the way is passed.
void UpdateFormActions()
{
    std::vector<rtl::TComponent*> forms;
    for (int i = 0; i < Screen->FormCount(); ++i) forms.push_back(Screen->Forms(i));
    for (const auto& watch : WatchAll(forms)) {
        if (watch->Gone()) continue;
        auto* form = static_cast<TCustomForm*>(watch->Watched());
        if (form->Visible() && form->Enabled()) UpdateActionsOf(form);
    }
}

} // namespace

void TApplication::DoIdle(bool& done)
{
    if (FImpl->idleDepth > 0) return;   // an idle handler running a modal loop
    ++FImpl->idleDepth;
    try {
        if (const auto handler = OnIdle) handler(this, done);
        std::vector<TApplicationEvents*> list = EventComponents();
        for (TApplicationEvents* e : list) {
            if (!StillListed(e)) continue;
            if (const auto handler = e->OnIdle) handler(e, done);
        }
        UpdateFormActions();
    } catch (...) {
        --FImpl->idleDepth;
        HandleException(this);
        return;
    }
    --FImpl->idleDepth;
}

void TApplication::Run()
{
    Initialize();
    FTerminated = false;
    if (FMainForm && FShowMainForm) FMainForm->Show();
    while (!FTerminated) {
        try {
            HandleMessage();
        } catch (...) {
            HandleException(this);
        }
    }
    FreeQueuedFrees();
    // A later loop (tests run several) starts afresh.
    FTerminated = false;
}

void TApplication::Terminate()
{
    FTerminated = true;
    qtw::PostWake();
}

void TApplication::HandleException(rtl::TObject* sender)
{
    std::exception_ptr p = std::current_exception();
    if (!p) return;
    try {
        std::rethrow_exception(p);
    } catch (const rtl::EAbort&) {
        // The silent exception.
    } catch (const std::exception& e) {
        if (const auto handler = OnException) {
            handler(sender, e);
            return;
        }
        bool any = false;
        for (TApplicationEvents* ev : std::vector<TApplicationEvents*>(EventComponents())) {
            if (!StillListed(ev)) continue;  // freed by an earlier handler
            if (const auto handler = ev->OnException) {
                any = true;
                handler(sender, e);
            }
        }
        if (!any) ShowException(e);
    } catch (...) {
        ShowException(rtl::Exception("Unknown error"));
    }
}

void TApplication::ShowException(const std::exception& e)
{
    std::string msg;
    if (auto* re = dynamic_cast<const rtl::Exception*>(&e)) msg = re->Message();
    else msg = e.what();
    if (!msg.empty() && static_cast<unsigned char>(msg.back()) > '.') msg += '.';
    MessageBox(msg, FTitle, MB_OK | MB_ICONSTOP);
}

int TApplication::MessageBox(const std::string& text, const std::string& caption, uint32_t flags)
{
    return GetDialogService().MessageBox(BoundedMessageText(text), caption.empty() ? FTitle : caption, flags);
}

bool TApplication::Active() const
{
    return Screen->ActiveForm() != nullptr;
}

void TApplication::BringToFront()
{
    if (Screen->ActiveForm()) Screen->ActiveForm()->BringToFront();
    else if (FMainForm) FMainForm->BringToFront();
}

void TApplication::Minimize()
{
    if (FMainForm) FMainForm->SetWindowState(TWindowState::wsMinimized);
}

void TApplication::Restore()
{
    if (FMainForm) FMainForm->SetWindowState(TWindowState::wsNormal);
}

void TApplication::Activated()
{
    if (const auto handler = OnActivate) handler(this);
    for (TApplicationEvents* e : std::vector<TApplicationEvents*>(EventComponents()))
        if (StillListed(e))
            if (const auto handler = e->OnActivate) handler(this);
}

void TApplication::Deactivated()
{
    if (const auto handler = OnDeactivate) handler(this);
    for (TApplicationEvents* e : std::vector<TApplicationEvents*>(EventComponents()))
        if (StillListed(e))
            if (const auto handler = e->OnDeactivate) handler(this);
}

bool TApplication::MessageHandledBeforeDispatch(TMessage& msg)
{
    bool handled = false;
    if (const auto handler = OnMessage) handler(msg, handled);
    if (handled) return true;
    for (TApplicationEvents* e : std::vector<TApplicationEvents*>(EventComponents())) {
        if (!StillListed(e)) continue;  // freed by an earlier handler
        if (const auto handler = e->OnMessage) {
            handler(msg, handled);
            if (handled) return true;
        }
    }
    return false;
}

bool TApplication::IsShortCut(TMessage& keyMsg)
{
    bool handled = false;
    if (const auto handler = OnShortCut) handler(keyMsg, handled);
    if (handled) return true;
    for (TApplicationEvents* e : std::vector<TApplicationEvents*>(EventComponents())) {
        if (!StillListed(e)) continue;  // freed by an earlier handler
        if (const auto handler = e->OnShortCut) {
            handler(keyMsg, handled);
            if (handled) return true;
        }
    }
    return false;
}

bool TApplication::HelpShowTableOfContents()
{
    if (FHelpFile.empty() || !rtl::FileExists(FHelpFile)) return false;
    return ShellOpen(FHelpFile);
}

// -- hints

std::string GetShortHint(const std::string& hint)
{
    const auto p = hint.find('|');
    return p == std::string::npos ? hint : hint.substr(0, p);
}

std::string GetLongHint(const std::string& hint)
{
    const auto p = hint.find('|');
    return p == std::string::npos ? hint : hint.substr(p + 1);
}

std::string CapHintText(const std::string& text)
{
    // Characters as the time-out counts them (rtl::NextUTF8: a byte that
    // starts no valid sequence is one character).
    int chars = 0, lines = 1;
    for (std::size_t i = 0; i < text.size();) {
        if (chars == kMaxHintChars || lines > kMaxHintLines) {
            // Cut before this character; a line end just before the cut goes too.
            std::size_t end = i;
            if (end > 0 && text[end - 1] == '\n') --end;
            if (end > 0 && text[end - 1] == '\r') --end;
            return text.substr(0, end) + "\xE2\x80\xA6";  // "…"
        }
        const char c = text[i];
        rtl::NextUTF8(text, i);
        ++chars;
        if (c == '\n' || (c == '\r' && (i == text.size() || text[i] != '\n'))) ++lines;
    }
    return text;
}

int HintHideTimeout(int current, const std::string& text, int msPerChar)
{
    const long long grown = static_cast<long long>(msPerChar) * rtl::UTF8Length(text);
    return static_cast<int>(std::max<long long>(current, std::min<long long>(grown, std::numeric_limits<int>::max())));
}

void TApplication::SetHint(const std::string& hint)
{
    if (FHint == hint) return;
    FHint = hint;
    // Status bars with AutoHint show it (the first panel, or the simple text).
    for (int i = 0; i < Screen->FormCount(); ++i) {
        TCustomForm* f = Screen->Forms(i);
        for (int k = 0; k < f->ComponentCount(); ++k)
            if (auto* sb = dynamic_cast<TStatusBar*>(f->Components(k)))
                if (sb->AutoHint()) {
                    if (sb->SimplePanel() || sb->PanelCount() == 0) sb->SetSimpleText(hint);
                    else sb->Panels(0)->SetText(hint);
                }
    }
    if (const auto handler = OnHint) handler(this);
    std::vector<TApplicationEvents*> list = EventComponents();
    for (TApplicationEvents* e : list)
        if (const auto handler = e->OnHint) handler(this);
}

void TApplication::CancelHint()
{
    if (QCoreApplication::instance()) QToolTip::hideText();
    HideHintWindow();
    FShownHint.clear();
}

void TApplication::ActivateHint(TPoint cursorPos)
{
    TControl* c = FindDragTarget(cursorPos, true);
    if (c) ShowControlHint(c, c->ScreenToClient(cursorPos));
}

bool TApplication::ShowControlHint(TControl* control, TPoint clientPos)
{
    if (!FShowHint || !control) return false;
    TControl* hc = control;
    while (hc && hc->Hint().empty()) hc = hc->Parent();
    if (!hc || !hc->ShowHint()) return false;
    THintInfo info;
    info.HintControl = hc;
    info.CursorPos = clientPos;
    info.CursorRect = hc->ClientRect();
    info.HintColor = FHintColor;
    info.HintPos = control->ClientToScreen({clientPos.X, clientPos.Y + 20});
    info.HideTimeout = FHintHidePause;
    info.HintStr = GetShortHint(hc->Hint());
    info.HintWindowClass = HintWindowClass();
    bool canShow = true;
    if (const auto handler = OnShowHint) handler(info.HintStr, canShow, info);
    for (TApplicationEvents* e : std::vector<TApplicationEvents*>(EventComponents()))
        if (const auto handler = e->OnShowHint) handler(info.HintStr, canShow, info);
    if (canShow && hc->Perform(CM_HINTSHOW, 0, reinterpret_cast<LPARAM>(&info)) != 0) canShow = false;
    if (!canShow || info.HintStr.empty()) {
        CancelHint();
        return false;
    }
    info.HintStr = CapHintText(info.HintStr);
    FShownHint = info.HintStr;
    // A control that chose its own hint window class is shown in it; one
    // that chose its own hint colour is shown in the plain hint window,
    // which paints that colour (the system tooltip would not).
    if (!info.HintWindowClass && info.HintColor != FHintColor) info.HintWindowClass = &THintWindow::StaticClassInfo();
    if (ShowHintInWindow(info)) return true;
    QToolTip::showText(QPoint(info.HintPos.X, info.HintPos.Y), QString::fromStdString(info.HintStr),
                       WidgetOf(hc), QRect(), info.HideTimeout);
    return true;
}

// ----------------------------------------------------- application events

TApplicationEvents::TApplicationEvents(rtl::TComponent* owner) : rtl::TComponent(owner)
{
    EventComponents().push_back(this);
}

TApplicationEvents::~TApplicationEvents()
{
    auto& l = EventComponents();
    l.erase(std::remove(l.begin(), l.end(), this), l.end());
}

// ------------------------------------------------------------------ screen

struct TScreen::Impl {
    std::map<TCursor, QCursor> cursors;
    bool overrideSet = false;
};

namespace {
TScreen::Impl* gScreenImpl = nullptr;
}

bool LookupScreenCursor(TCursor index, QCursor& out)
{
    if (!gScreenImpl) return false;
    auto it = gScreenImpl->cursors.find(index);
    if (it == gScreenImpl->cursors.end()) return false;
    out = it->second;
    return true;
}

TScreen::TScreen()
    : rtl::TComponent(nullptr), FHintFont(std::make_unique<TFont>()), FMenuFont(std::make_unique<TFont>()),
      FImpl(std::make_unique<Impl>())
{
    gScreenImpl = FImpl.get();
}

TScreen::~TScreen() { gScreenImpl = nullptr; }

void TScreen::SetCursor(TCursor cursor)
{
    FCursor = cursor;
    if (!QCoreApplication::instance()) return;
    if (FImpl->overrideSet) {
        QApplication::restoreOverrideCursor();
        FImpl->overrideSet = false;
    }
    if (cursor == crDefault) return;
    QWidget probe;
    ApplyCursor(&probe, cursor);
    QApplication::setOverrideCursor(probe.cursor());
    FImpl->overrideSet = true;
}

void TScreen::SetCursorImage(TCursor index, const TBitmap* image, TPoint hotSpot)
{
    EnsureQtApp();
    QImage img = qt::Image(*image).convertToFormat(QImage::Format_ARGB32);
    if (image->Transparent()) {
        const TColor key = ColorToRGB(image->TransparentColor());
        const QRgb k = qRgb(GetRValue(key), GetGValue(key), GetBValue(key));
        for (int y = 0; y < img.height(); ++y) {
            auto* row = reinterpret_cast<QRgb*>(img.scanLine(y));
            for (int x = 0; x < img.width(); ++x)
                if ((row[x] & 0xFFFFFF) == (k & 0xFFFFFF)) row[x] = 0;
        }
    }
    FImpl->cursors[index] = QCursor(QPixmap::fromImage(img), hotSpot.X, hotSpot.Y);
}

void TScreen::SetCursorToStock(TCursor index, TCursor stock)
{
    EnsureQtApp();
    QWidget probe;
    ApplyCursor(&probe, stock);
    FImpl->cursors[index] = probe.cursor();
}

bool TScreen::HasCursor(TCursor index) const { return FImpl->cursors.count(index) != 0; }

namespace {

// A rectangle the primary screen reports (its own, the desktop's or its
// work area); a 1024x768 screen at 0,0 where there is none.
TRect PrimaryScreenRect(QRect (QScreen::*part)() const)
{
    EnsureQtApp();
    QScreen* s = QGuiApplication::primaryScreen();
    if (!s) return Rect(0, 0, 1024, 768);
    const QRect r = (s->*part)();
    return Bounds(r.x(), r.y(), r.width(), r.height());
}

} // namespace

// The size of the primary screen, never of the desktop that a second screen
// widens: the placement's screen-size keys and the hint and print tile
// limits mean the one screen.
int TScreen::Width() const { return PrimaryScreenRect(&QScreen::geometry).Width(); }
int TScreen::Height() const { return PrimaryScreenRect(&QScreen::geometry).Height(); }
TRect TScreen::DesktopRect() const { return PrimaryScreenRect(&QScreen::virtualGeometry); }
TRect TScreen::WorkAreaRect() const { return PrimaryScreenRect(&QScreen::availableGeometry); }

std::vector<std::string> TScreen::Fonts() const
{
    EnsureQtApp();
    std::vector<std::string> out;
    for (const QString& f : QFontDatabase::families()) out.push_back(f.toStdString());
    return out;
}

void TScreen::AddForm(TCustomForm* form) { FForms.push_back(form); }

void TScreen::RemoveForm(TCustomForm* form)
{
    FForms.erase(std::remove(FForms.begin(), FForms.end(), form), FForms.end());
    if (FActiveControl && (FActiveControl == form || form->ContainsControl(FActiveControl))) FActiveControl = nullptr;
    if (FActiveForm == form) FActiveForm = nullptr;
}

void TScreen::SetActiveForm(TCustomForm* form)
{
    if (FActiveForm == form) return;
    TCustomForm* old = FActiveForm;
    FActiveForm = form;
    // Each handler may free either form: one freed is no longer worked on
    // (freeing the active form clears FActiveForm).
    const rtl::TFreeWatch oldHere(old), formHere(form);
    if (old) {
        old->Perform(WM_ACTIVATE, WA_INACTIVE, 0);
        if (!oldHere.Gone()) old->Deactivate();
    }
    if (form && !formHere.Gone()) form->Perform(WM_ACTIVATE, WA_ACTIVE, 0);
    if (form && !formHere.Gone()) form->Activate();
    if (form && !formHere.Gone()) SetActiveControl(form->FocusedControl() ? form->FocusedControl() : form);
    if (const auto handler = OnActiveFormChange) handler(this);
}

void TScreen::SetActiveControl(TWinControl* control)
{
    if (FActiveControl == control) return;
    FActiveControl = control;
    if (const auto handler = OnActiveControlChange) handler(this);
}

TControl* FindDragTarget(TPoint screenPos, bool allowDisabled)
{
    QWidget* w = QApplication::widgetAt(screenPos.X, screenPos.Y);
    TWinControl* c = ControlOfWidget(w);
    if (!c) return nullptr;
    const TPoint p = c->ScreenToClient(screenPos);
    TControl* g = c->ControlAtPos(p, allowDisabled, false);
    return g ? g : c;
}

} // namespace gui
