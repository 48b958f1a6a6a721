// A handler reached from a window system event (resize, activation, focus,
// the mouse entering, leaving, pressing, releasing and moving, the wheel,
// keys, the close button, a list's clicks, a page control's tab bar, a popup
// menu's context key) that frees its control, the control's parent or its
// form, directly or from a posted call a message pump in the handler lets
// through: nothing the event does afterwards touches what was freed (the
// sanitized build tells), the freed window leaves the screen at once, its
// widgets go once the message loop takes over, and what stands goes on.
// The events are sent as the window system sends them.
#include <gtest/gtest.h>

#include <QApplication>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QListWidget>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QTabBar>
#include <QWheelEvent>
#include <QWidget>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/gui/ActnList.h"
#include "platform/gui/CheckLst.h"
#include "platform/gui/ComCtrls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/Grids.h"
#include "platform/gui/Menus.h"
#include "platform/gui/PopupWindow.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/TabCtrls.h"
#include "platform/rtl/Destruction.h"
#include "platform/rtl/ScopeGuard.h"

namespace gui {
QWidget* WidgetOf(const TControl* control);  // of the toolkit layer
bool PaintUnderWay();
void QueueInMainThread(std::function<void()> fn);
}

namespace native_event_free {

using namespace gui;

void Pump(int n = 4)
{
    for (int i = 0; i < n; ++i) Application->ProcessMessages();
}

// A form with a panel (the parent) holding a panel and an edit (the
// controls whose handlers fire), an edit beside the panel, and a second
// form to take the activation.
struct Scene {
    TForm* Form = new TForm(nullptr);
    TForm* Other = new TForm(nullptr);
    TPanel* Parent = nullptr;
    TPanel* Box = nullptr;
    TEdit* Edit = nullptr;
    TEdit* Beside = nullptr;
    TWinControl* Extra = nullptr;   // a case's own control in Parent, made before the event
    TPopupMenu* Menu = nullptr;

    Scene()
    {
        Other->SetBounds(400, 0, 200, 150);
        Form->SetBounds(0, 0, 360, 260);
        Parent = Place<TPanel>(Form, 10, 10, 300, 150);
        Box = Place<TPanel>(Parent, 10, 10, 100, 100);
        Edit = Place<TEdit>(Parent, 150, 10, 100, 24);
        Beside = Place<TEdit>(Form, 10, 200, 100, 24);
        Other->Show();
        Form->Show();
        Pump();
    }
    ~Scene()
    {
        delete Form;
        delete Other;
        Pump(2);
    }
    template <class T>
    static T* Place(TWinControl* parent, int x, int y, int w, int h)
    {
        auto* c = new T(parent);
        c->SetParent(parent);
        c->SetBounds(x, y, w, h);
        return c;
    }
};

void Send(TControl* c, QEvent& e) { QCoreApplication::sendEvent(WidgetOf(c), &e); }

void SendMouse(TControl* c, QEvent::Type type, Qt::MouseButton button = Qt::NoButton)
{
    const QPointF at(20, 20);
    const Qt::MouseButtons held = type == QEvent::MouseButtonPress ? Qt::MouseButtons(button) : Qt::NoButton;
    QMouseEvent e(type, at, at, WidgetOf(c)->mapToGlobal(at), button, held, Qt::NoModifier);
    Send(c, e);
}

// A click (and a double click) as the window system sends it, on an inner
// widget; it stops once the widget is gone.
void Click(QWidget* on, QPoint at, bool twice = false)
{
    QPointer<QWidget> w(on);
    const QPoint g = on->mapToGlobal(at);
    std::vector<QEvent::Type> steps{QEvent::MouseButtonPress, QEvent::MouseButtonRelease};
    if (twice) steps.insert(steps.end(), {QEvent::MouseButtonDblClick, QEvent::MouseButtonRelease});
    for (QEvent::Type type : steps) {
        if (!w) return;
        const Qt::MouseButtons held = type == QEvent::MouseButtonRelease ? Qt::NoButton : Qt::LeftButton;
        QMouseEvent e(type, at, g, Qt::LeftButton, held, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }
}

template <class T>
T* PlaceList(Scene& s)
{
    auto* list = Scene::Place<T>(s.Parent, 150, 40, 140, 100);
    for (int i = 0; i < 6; ++i) list->Items()->Add("item " + std::to_string(i));
    s.Extra = list;
    return list;
}

void ClickRow(Scene& s, int row, bool twice, bool onCheck)
{
    auto* view = static_cast<QListWidget*>(WidgetOf(s.Extra));
    const QRect r = view->visualItemRect(view->item(row));
    Click(view->viewport(), onCheck ? QPoint(r.left() + 8, r.center().y()) : r.center(), twice);
}

TPageControl* PlacePages(Scene& s)
{
    auto* pages = Scene::Place<TPageControl>(s.Parent, 150, 40, 140, 100);
    for (const char* name : {"one", "two", "three"}) {
        auto* sheet = new TTabSheet(pages);
        sheet->SetPageControl(pages);
        sheet->SetCaption(name);
    }
    s.Extra = pages;
    return pages;
}

void ClickTab(Scene& s, int tab)
{
    QTabBar* bar = WidgetOf(s.Extra)->findChild<QTabBar*>();
    Click(bar, bar->tabRect(tab).center());
}

void PlaceMenu(Scene& s)
{
    s.Menu = new TPopupMenu(s.Form);
    auto* item = new TMenuItem(s.Menu);
    item->SetCaption("one");
    s.Menu->Items()->Add(item);
    s.Box->SetPopupMenu(s.Menu);
}

// The context key on Box; the menu shown, if any.
QMenu* PopUp(Scene& s)
{
    QWidget* w = WidgetOf(s.Box);
    QContextMenuEvent e(QContextMenuEvent::Keyboard, QPoint(20, 20), w->mapToGlobal(QPoint(20, 20)));
    QCoreApplication::sendEvent(w, &e);
    for (QWidget* top : QApplication::topLevelWidgets())
        if (auto* menu = qobject_cast<QMenu*>(top); menu && menu->isVisible()) return menu;
    return nullptr;
}

void SendKey(TControl* c, QEvent::Type type)
{
    QKeyEvent e(type, Qt::Key_A, Qt::NoModifier, QStringLiteral("a"));
    Send(c, e);
}

// The one handler a case hooks, on the control it names, calling free.
enum class Fires { Box, Edit, Form, Aligned, Extra };
struct EventCase {
    const char* name;
    Fires on;
    std::function<void(Scene&, std::function<void()> free)> hook;
    std::function<void(Scene&)> before;  // the state the event comes in (focus, mouse)
    std::function<void(Scene&)> drive;   // the window system's event
    bool drivePumps = false;             // the event comes through the message loop
};

std::vector<EventCase> Events()
{
    using F = std::function<void()>;
    auto none = [](Scene&) {};
    return {
        {"mouse enter", Fires::Box, [](Scene& s, F f) { s.Box->OnMouseEnter = [f](rtl::TObject*) { f(); }; },
         none, [](Scene& s) { SendMouse(s.Box, QEvent::MouseMove); }},
        {"mouse leave", Fires::Box, [](Scene& s, F f) { s.Box->OnMouseLeave = [f](rtl::TObject*) { f(); }; },
         [](Scene& s) { SendMouse(s.Box, QEvent::MouseMove); },
         [](Scene& s) {
             QEvent leave(QEvent::Leave);
             Send(s.Box, leave);
         }},
        {"mouse move", Fires::Box,
         [](Scene& s, F f) { s.Box->OnMouseMove = [f](rtl::TObject*, TShiftState, int, int) { f(); }; }, none,
         [](Scene& s) { SendMouse(s.Box, QEvent::MouseMove); }},
        {"mouse down", Fires::Box,
         [](Scene& s, F f) {
             s.Box->OnMouseDown = [f](rtl::TObject*, TMouseButton, TShiftState, int, int) { f(); };
         },
         none, [](Scene& s) { SendMouse(s.Box, QEvent::MouseButtonPress, Qt::LeftButton); }},
        {"mouse up", Fires::Box,
         [](Scene& s, F f) { s.Box->OnMouseUp = [f](rtl::TObject*, TMouseButton, TShiftState, int, int) { f(); }; },
         [](Scene& s) { SendMouse(s.Box, QEvent::MouseButtonPress, Qt::LeftButton); },
         [](Scene& s) { SendMouse(s.Box, QEvent::MouseButtonRelease, Qt::LeftButton); }},
        {"mouse down on an edit", Fires::Edit,
         [](Scene& s, F f) {
             s.Edit->OnMouseDown = [f](rtl::TObject*, TMouseButton, TShiftState, int, int) { f(); };
         },
         none, [](Scene& s) { SendMouse(s.Edit, QEvent::MouseButtonPress, Qt::LeftButton); }},
        {"wheel", Fires::Edit,
         [](Scene& s, F f) {
             s.Edit->OnMouseWheel = [f](rtl::TObject*, TShiftState, int, TPoint, bool&) { f(); };
         },
         none,
         [](Scene& s) {
             const QPointF at(20, 10);
             QWheelEvent e(at, WidgetOf(s.Edit)->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton,
                           Qt::NoModifier, Qt::NoScrollPhase, false);
             Send(s.Edit, e);
         }},
        {"key down", Fires::Edit,
         [](Scene& s, F f) { s.Edit->OnKeyDown = [f](rtl::TObject*, uint16_t&, TShiftState) { f(); }; },
         [](Scene& s) { s.Edit->SetFocus(); }, [](Scene& s) { SendKey(s.Edit, QEvent::KeyPress); }},
        {"key up", Fires::Edit,
         [](Scene& s, F f) { s.Edit->OnKeyUp = [f](rtl::TObject*, uint16_t&, TShiftState) { f(); }; },
         [](Scene& s) { s.Edit->SetFocus(); }, [](Scene& s) { SendKey(s.Edit, QEvent::KeyRelease); }},
        {"enter", Fires::Edit, [](Scene& s, F f) { s.Edit->OnEnter = [f](rtl::TObject*) { f(); }; },
         [](Scene& s) { s.Beside->SetFocus(); },
         [](Scene& s) { WidgetOf(s.Edit)->setFocus(Qt::MouseFocusReason); }},
        {"exit", Fires::Edit, [](Scene& s, F f) { s.Edit->OnExit = [f](rtl::TObject*) { f(); }; },
         [](Scene& s) { s.Edit->SetFocus(); },
         [](Scene& s) { WidgetOf(s.Beside)->setFocus(Qt::MouseFocusReason); }},
        {"resize", Fires::Form, [](Scene& s, F f) { s.Form->OnResize = [f](rtl::TObject*) { f(); }; }, none,
         [](Scene& s) { WidgetOf(s.Form)->window()->resize(500, 400); }},
        {"resize of an aligned child", Fires::Aligned,
         [](Scene& s, F f) { s.Parent->OnResize = [f](rtl::TObject*) { f(); }; },
         [](Scene& s) { s.Parent->SetAlign(TAlign::alClient); },
         [](Scene& s) { WidgetOf(s.Form)->window()->resize(500, 400); }},
        {"activate", Fires::Form, [](Scene& s, F f) { s.Form->OnActivate = [f](rtl::TObject*) { f(); }; },
         [](Scene& s) {
             WidgetOf(s.Other)->window()->activateWindow();
             Pump();
         },
         [](Scene& s) {
             WidgetOf(s.Form)->window()->activateWindow();
             Pump();  // the window system's activation comes through the loop
         }, true},
        {"deactivate", Fires::Form, [](Scene& s, F f) { s.Form->OnDeactivate = [f](rtl::TObject*) { f(); }; },
         [](Scene& s) {
             WidgetOf(s.Form)->window()->activateWindow();
             Pump();
         },
         [](Scene& s) {
             WidgetOf(s.Other)->window()->activateWindow();
             Pump();  // the window system's activation comes through the loop
         }, true},
        {"close query", Fires::Form,
         [](Scene& s, F f) { s.Form->OnCloseQuery = [f](rtl::TObject*, bool& can) { can = false, f(); }; }, none,
         [](Scene& s) { WidgetOf(s.Form)->window()->close(); }},
        // The list's own handling of the click goes on after its signal.
        {"list click", Fires::Extra, [](Scene& s, F f) { s.Extra->OnClick = [f](rtl::TObject*) { f(); }; },
         [](Scene& s) { PlaceList<TListBox>(s); }, [](Scene& s) { ClickRow(s, 2, false, false); }},
        {"list double click", Fires::Extra, [](Scene& s, F f) { s.Extra->OnDblClick = [f](rtl::TObject*) { f(); }; },
         [](Scene& s) { PlaceList<TListBox>(s); }, [](Scene& s) { ClickRow(s, 2, true, false); }},
        {"check list tick", Fires::Extra,
         [](Scene& s, F f) { static_cast<TCheckListBox*>(s.Extra)->OnClickCheck = [f](rtl::TObject*) { f(); }; },
         [](Scene& s) { PlaceList<TCheckListBox>(s); }, [](Scene& s) { ClickRow(s, 2, false, true); }},
        // The tab bar's press goes on after its signal.
        {"tab change", Fires::Extra,
         [](Scene& s, F f) { static_cast<TPageControl*>(s.Extra)->OnChange = [f](rtl::TObject*) { f(); }; },
         [](Scene& s) { PlacePages(s); }, [](Scene& s) { ClickTab(s, 2); }},
        {"tab change refused", Fires::Extra,
         [](Scene& s, F f) {
             static_cast<TPageControl*>(s.Extra)->OnChanging = [f](rtl::TObject*, bool& allow) { allow = false, f(); };
         },
         [](Scene& s) { PlacePages(s); }, [](Scene& s) { ClickTab(s, 2); }},
        // The menu is the form's: freeing the form frees it under its popup.
        {"popup", Fires::Box, [](Scene& s, F f) { s.Menu->OnPopup = [f](rtl::TObject*) { f(); }; }, PlaceMenu,
         [](Scene& s) {
             PopUp(s);
             if (s.Menu && s.Form) s.Menu->CloseMenu();
         }},
        // ... or under its item's click: the menu's widget outlives its release.
        {"popup menu item", Fires::Box,
         [](Scene& s, F f) { s.Menu->Items()->Items(0)->OnClick = [f](rtl::TObject*) { f(); }; }, PlaceMenu,
         [](Scene& s) {
             QPointer<QMenu> menu = PopUp(s);
             ASSERT_TRUE(menu);
             const QRect r = menu->actionGeometry(menu->actions().value(0));
             QMouseEvent move(QEvent::MouseMove, r.center(), menu->mapToGlobal(r.center()), Qt::NoButton,
                              Qt::NoButton, Qt::NoModifier);
             QCoreApplication::sendEvent(menu, &move);
             Click(menu, r.center());
             EXPECT_TRUE(menu) << "the menu deleted under its own release";
             if (s.Menu && s.Form) s.Menu->CloseMenu();
         }},
    };
}

enum class Victim { Control, Parent, Form };
const char* NameOf(Victim v) { return v == Victim::Control ? "the control" : v == Victim::Parent ? "its parent" : "its form"; }

TControl* FiringControl(Scene& s, Fires on)
{
    switch (on) {
    case Fires::Box: return s.Box;
    case Fires::Edit: return s.Edit;
    case Fires::Aligned: return s.Parent;
    case Fires::Extra: return s.Extra;
    case Fires::Form: break;
    }
    return s.Form;
}

TWinControl* VictimOf(Scene& s, const EventCase& c, Victim v)
{
    TControl* fired = FiringControl(s, c.on);
    if (v == Victim::Form || fired == s.Form) return s.Form;
    if (v == Victim::Parent) return fired->Parent();
    return static_cast<TWinControl*>(fired);
}

// How the handler frees: itself, or through a posted call that a message
// pump run in the handler lets through (the free then comes in a nested
// event while the first one is still on the stack).
enum class How { Directly, PostedInAPump };
const char* NameOf(How h) { return h == How::Directly ? "" : " from a posted call in a pump"; }

// One case: the handler of `c` frees `v` (`how`), then the event ends.
void FreeInEvent(const EventCase& c, Victim v, How how)
{
    Scene s;
    c.before(s);
    Pump();
    TWinControl* victim = VictimOf(s, c, v);
    const rtl::TFreeWatch gone(victim);
    QPointer<QWidget> window = WidgetOf(victim)->window() == WidgetOf(victim) || victim == s.Form
                                   ? WidgetOf(victim)->window()
                                   : WidgetOf(victim);
    int calls = 0;
    auto armed = std::make_shared<bool>(true);  // the posted call frees only within its case
    std::function<void()> free = [&] {
        if (victim == s.Form) s.Form = nullptr;
        if (victim == s.Extra) s.Extra = nullptr;
        delete victim;
    };
    c.hook(s, [&] {
        if (calls++ > 0) return;
        if (how == How::Directly) return free();
        QueueInMainThread([armed, &free] {
            if (*armed) free();
        });
        Application->ProcessMessages();
    });
    c.drive(s);
    *armed = false;
    ASSERT_EQ(calls, 1);
    EXPECT_TRUE(gone.Gone());
    // Off the screen at once; its widgets kept while their event runs (a
    // pump inside it included), and gone once the loop takes over.
    EXPECT_TRUE(!window || !window->isVisible());
    if (!c.drivePumps) {
        EXPECT_FALSE(window.isNull()) << "deleted under its own event";
    }
    Pump();
    EXPECT_TRUE(window.isNull());
    EXPECT_FALSE(PaintUnderWay());
    // What stands goes on: the form paints, and its edit beside takes the focus.
    if (s.Form) {
        s.Form->Invalidate();
        s.Beside->SetFocus();
        Pump();
        EXPECT_EQ(s.Form->FocusedControl(), s.Beside);
    }
}

TEST(NativeEventFree, AHandlerFreeingItsControlParentOrFormEndsTheEvent)
{
    for (const EventCase& c : Events()) {
        for (Victim v : {Victim::Control, Victim::Parent, Victim::Form}) {
            if (c.on == Fires::Form && v != Victim::Form) continue;
            for (How how : {How::Directly, How::PostedInAPump}) {
                SCOPED_TRACE(std::string(c.name) + ", freeing " + NameOf(v) + NameOf(how));
                FreeInEvent(c, v, how);
            }
        }
    }
}

// A closure freed with its control: the paint handlers run from a copy, so a
// handler may free its form and read its own captures afterwards.
TEST(NativeEventFree, APaintHandlerFreeingItsFormKeepsItsOwnCaptures)
{
    using Arm = std::function<TControl*(TForm*, std::function<void()>)>;
    struct Case {
        const char* name;
        Arm arm;
    };
    const Case cases[] = {
        {"paint box",
         [](TForm* f, std::function<void()> h) {
             auto* b = Scene::Place<TPaintBox>(f, 0, 0, 100, 100);
             b->OnPaint = [h](rtl::TObject*) { h(); };
             return b;
         }},
        {"form",
         [](TForm* f, std::function<void()> h) {
             f->OnPaint = [h](rtl::TObject*) { h(); };
             return f;
         }},
        {"status bar panel",
         [](TForm* f, std::function<void()> h) {
             auto* b = Scene::Place<TStatusBar>(f, 0, 0, 200, 24);
             b->AddPanel()->SetStyle(TStatusPanelStyle::psOwnerDraw);
             b->OnDrawPanel = [h](TStatusBar*, TStatusPanel*, const TRect&) { h(); };
             return b;
         }},
        {"tab",
         [](TForm* f, std::function<void()> h) {
             auto* t = Scene::Place<TCustomTabControl>(f, 0, 0, 200, 100);
             t->Tabs()->AddObject("one", nullptr);
             t->SetOwnerDraw(true);
             t->OnDrawTab = [h](TCustomTabControl*, int, const TRect&, bool) { h(); };
             return t;
         }},
        {"draw grid cell",
         [](TForm* f, std::function<void()> h) {
             auto* g = Scene::Place<TDrawGrid>(f, 0, 0, 200, 100);
             g->OnDrawCell = [h](rtl::TObject*, int, int, TRect, TGridDrawState) { h(); };
             return g;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* form = new TForm(nullptr);
        form->SetBounds(0, 0, 300, 200);
        std::string read;
        bool freed = false;
        // The text lives in the closure, on the heap: read after the free.
        const std::string text(40, 'x');
        TControl* painted = c.arm(form, [&, text] {
            if (freed) return;
            freed = true;
            delete form;
            form = nullptr;
            read = text;
        });
        (void)painted;
        form->Show();
        Pump(6);
        EXPECT_TRUE(freed);
        EXPECT_EQ(read, text);
        EXPECT_FALSE(PaintUnderWay());
        delete form;
        Pump(2);
    }
}

// A window freed, or closed with caFree, while a modal loop run from a paint
// is up leaves the screen at once (it is freed once the paint has ended).
TEST(NativeEventFree, AFormFreedUnderAModalLoopOfAPaintLeavesTheScreenAtOnce)
{
    for (const bool closeWithFree : {false, true}) {
        SCOPED_TRACE(closeWithFree ? "closed with caFree" : "deleted");
        auto* a = new TForm(nullptr);
        a->SetBounds(0, 0, 300, 200);
        auto* b = new TForm(nullptr);
        b->SetBounds(320, 0, 300, 200);
        b->OnClose = [](rtl::TObject*, TCloseAction& act) { act = TCloseAction::caFree; };
        auto* box = Scene::Place<TPaintBox>(a, 0, 0, 50, 50);
        a->Show();
        b->Show();
        Pump();
        QPointer<QWidget> bWindow = WidgetOf(b)->window();
        const rtl::TFreeWatch bHere(b);
        bool visibleInModal = true, opened = false;
        box->OnPaint = [&](rtl::TObject*) {
            if (opened) return;
            opened = true;
            TForm dialog(nullptr);
            dialog.SetBounds(100, 100, 100, 80);
            TTimer step(&dialog);
            step.SetInterval(10);
            step.OnTimer = [&](rtl::TObject*) {
                step.SetEnabled(false);
                if (closeWithFree) b->Close();
                else delete b;
                visibleInModal = bWindow && bWindow->isVisible();
                dialog.SetModalResult(mrOk);
            };
            step.SetEnabled(true);
            dialog.ShowModal();
        };
        a->Invalidate();
        Pump(8);
        EXPECT_TRUE(opened);
        EXPECT_FALSE(visibleInModal);
        Pump(4);
        EXPECT_TRUE(bHere.Gone());
        EXPECT_TRUE(bWindow.isNull());
        delete a;
        Pump(2);
    }
}

// A close with caFree hides the form at once and frees it once the message
// loop takes over.
TEST(NativeEventFree, ACloseWithFreeHidesTheFormAtOnce)
{
    auto* f = new TForm(nullptr);
    f->SetBounds(0, 0, 200, 150);
    bool hidden = false;
    f->OnHide = [&](rtl::TObject*) { hidden = true; };
    f->OnClose = [](rtl::TObject*, TCloseAction& act) { act = TCloseAction::caFree; };
    f->Show();
    Pump();
    QPointer<QWidget> window = WidgetOf(f)->window();
    const rtl::TFreeWatch here(f);
    f->Close();
    EXPECT_FALSE(here.Gone());
    EXPECT_TRUE(hidden);
    EXPECT_FALSE(window->isVisible());
    Pump();
    EXPECT_TRUE(here.Gone());
    EXPECT_TRUE(window.isNull());
}

// The application's run ends with no free left queued: a panel's press
// deletes one form, releases another and ends the run.
TEST(NativeEventFree, TheRunEndsWithTheQueuedFreesDone)
{
    Scene s;
    TForm* released = s.Other;
    s.Other = nullptr;
    QPointer<QWidget> deletedWindow = WidgetOf(s.Form)->window();
    QPointer<QWidget> releasedWindow = WidgetOf(released)->window();
    const rtl::TFreeWatch releasedHere(released);
    s.Box->OnMouseDown = [&](rtl::TObject*, TMouseButton, TShiftState, int, int) {
        TForm* form = s.Form;
        s.Form = nullptr;
        delete form;
        released->Release();
        Application->Terminate();
    };
    // From a timer: what the press queues comes after the loop's turn that ran it.
    TTimer tick(nullptr);
    tick.SetInterval(1);
    tick.OnTimer = [&](rtl::TObject*) {
        tick.SetEnabled(false);
        SendMouse(s.Box, QEvent::MouseButtonPress, Qt::LeftButton);
    };
    tick.SetEnabled(true);
    Application->Run();
    EXPECT_TRUE(releasedHere.Gone());
    EXPECT_TRUE(releasedWindow.isNull());
    EXPECT_TRUE(deletedWindow.isNull());
}

// A page change a user asks for (a tab picked on the bar, the next page by
// Ctrl+Tab) whose OnChanging frees the control, its form or the target sheet,
// hides the target's tab or raises: nothing freed is touched, and on a control that
// stands the change is refused -- the first page stays shown, the bar shows
// its tab, and the next change works.
TEST(NativeEventFree, APageChangeReshapedByOnChangingEndsOnWhatStands)
{
    enum class Path { Tab, NextPage };
    enum class Does { FreeControl, FreeForm, FreeTarget, HideTarget, Raise };
    const char* names[] = {"frees the control", "frees the form", "frees the target sheet", "hides the target's tab",
                           "raises"};
    for (Path path : {Path::Tab, Path::NextPage}) {
        for (Does does : {Does::FreeControl, Does::FreeForm, Does::FreeTarget, Does::HideTarget, Does::Raise}) {
            SCOPED_TRACE(std::string(path == Path::Tab ? "tab picked, " : "next page, ") +
                         names[static_cast<int>(does)]);
            Scene s;
            TPageControl* pages = PlacePages(s);
            TTabSheet* target = pages->Pages(path == Path::Tab ? 2 : 1);
            int changes = 0;
            pages->OnChange = [&](rtl::TObject*) { ++changes; };
            pages->OnChanging = [&](rtl::TObject*, bool&) {
                switch (does) {
                case Does::FreeControl:
                    s.Extra = nullptr;
                    delete std::exchange(pages, nullptr);
                    break;
                case Does::FreeForm:
                    s.Extra = nullptr;
                    pages = nullptr;
                    delete std::exchange(s.Form, nullptr);
                    break;
                case Does::FreeTarget: delete target; break;
                case Does::HideTarget: target->SetTabVisible(false); break;
                case Does::Raise: throw rtl::EAbort("refused");
                }
            };
            if (path == Path::Tab) ClickTab(s, 2);   // the tab bar's signal shows the raise (silent here)
            else if (does == Does::Raise) EXPECT_THROW(pages->SelectNextPage(true), rtl::EAbort);
            else pages->SelectNextPage(true);
            Pump();
            EXPECT_EQ(changes, 0);
            if (!pages) continue;
            QTabBar* bar = WidgetOf(pages)->findChild<QTabBar*>();
            EXPECT_EQ(pages->ActivePageIndex(), 0);
            EXPECT_EQ(bar->currentIndex(), 0);
            for (int i = 0; i < pages->PageCount(); ++i) EXPECT_EQ(pages->Pages(i)->Visible(), i == 0) << i;
            pages->OnChanging = nullptr;
            ClickTab(s, 1);
            EXPECT_EQ(changes, 1);
            EXPECT_EQ(pages->ActivePage()->Caption(), bar->tabText(1).toStdString());
        }
    }
}

// A key's handlers that run before the focused edit's own (the form's preview
// of the key, the form's and the application's shortcut handlers) freeing the
// edit or its form: the key ends there, the edit's own handler never runs,
// nothing freed is touched, and what stands goes on.
TEST(NativeEventFree, AKeysEarlierHandlerFreeingTheFocusedEditOrFormEndsTheKey)
{
    using F = std::function<void()>;
    enum Stage { Down, Press, Up };   // the edit's own handlers from the key's step the case frees in
    struct Case {
        const char* name;
        QEvent::Type type;
        Stage stage;
        std::function<void(Scene&, F)> hook;
    };
    const Case cases[] = {
        {"preview key down", QEvent::KeyPress, Down,
         [](Scene& s, F f) {
             s.Form->SetKeyPreview(true);
             s.Form->OnKeyDown = [f](rtl::TObject*, uint16_t&, TShiftState) { f(); };
         }},
        {"preview key press", QEvent::KeyPress, Press,
         [](Scene& s, F f) {
             s.Form->SetKeyPreview(true);
             s.Form->OnKeyPress = [f](rtl::TObject*, char16_t&) { f(); };
         }},
        {"preview key up", QEvent::KeyRelease, Up,
         [](Scene& s, F f) {
             s.Form->SetKeyPreview(true);
             s.Form->OnKeyUp = [f](rtl::TObject*, uint16_t&, TShiftState) { f(); };
         }},
        {"form's shortcut", QEvent::KeyPress, Down,
         [](Scene& s, F f) { s.Form->OnShortCut = [f](TMessage&, bool&) { f(); }; }},
        {"application's shortcut", QEvent::KeyPress, Down,
         [](Scene&, F f) { Application->OnShortCut = [f](TMessage&, bool&) { f(); }; }},
    };
    const auto clear = rtl::OnScopeExit([] { Application->OnShortCut = nullptr; });
    for (const Case& c : cases) {
        for (const bool freeForm : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (freeForm ? ", freeing the form" : ", freeing the edit"));
            Scene s;
            s.Edit->SetFocus();
            Pump();
            TEdit* edit = s.Edit;
            const rtl::TFreeWatch gone(freeForm ? static_cast<TWinControl*>(s.Form) : edit);
            int calls = 0, own[3] = {0, 0, 0};
            edit->OnKeyDown = [&](rtl::TObject*, uint16_t&, TShiftState) { ++own[Down]; };
            edit->OnKeyPress = [&](rtl::TObject*, char16_t&) { ++own[Press]; };
            edit->OnKeyUp = [&](rtl::TObject*, uint16_t&, TShiftState) { ++own[Up]; };
            c.hook(s, [&] {
                if (calls++ > 0) return;
                s.Edit = nullptr;
                if (freeForm) delete std::exchange(s.Form, nullptr);
                else delete edit;
            });
            SendKey(edit, c.type);
            Application->OnShortCut = nullptr;
            EXPECT_EQ(calls, 1);
            EXPECT_TRUE(gone.Gone());
            for (int stage = c.stage; stage <= Up; ++stage) EXPECT_EQ(own[stage], 0) << stage;
            Pump();
            if (s.Form) {
                s.Beside->SetFocus();
                Pump();
                EXPECT_EQ(s.Form->FocusedControl(), s.Beside);
            }
        }
    }
}

// The focus moving to a button (by SetFocus, by the window system, by the
// button's Alt+accelerator) while the focused edit's OnExit frees the button
// or the form: the focus change ends there, the button is not clicked,
// nothing freed is touched, and what stands goes on.
TEST(NativeEventFree, AnExitHandlerFreeingTheControlBeingFocusedEndsTheFocusChange)
{
    struct Way {
        const char* name;
        std::function<void(Scene&, TButton*)> move;
    };
    const Way ways[] = {
        {"SetFocus", [](Scene&, TButton* b) { b->SetFocus(); }},
        {"the window system's focus", [](Scene&, TButton* b) { WidgetOf(b)->setFocus(Qt::MouseFocusReason); }},
        {"the accelerator",
         [](Scene& s, TButton*) {
             QKeyEvent e(QEvent::KeyPress, Qt::Key_G, Qt::AltModifier, QStringLiteral("g"));
             Send(s.Edit, e);
         }},
    };
    for (const Way& way : ways) {
        for (const bool freeForm : {false, true}) {
            SCOPED_TRACE(std::string(way.name) + (freeForm ? ", freeing the form" : ", freeing the button"));
            Scene s;
            auto* button = Scene::Place<TButton>(s.Parent, 150, 60, 80, 24);
            button->SetCaption("&Go");
            int clicks = 0, exits = 0;
            button->OnClick = [&](rtl::TObject*) { ++clicks; };
            s.Edit->SetFocus();
            Pump();
            const rtl::TFreeWatch gone(freeForm ? static_cast<TWinControl*>(s.Form) : button);
            s.Edit->OnExit = [&](rtl::TObject*) {
                if (exits++ > 0) return;
                if (freeForm) delete std::exchange(s.Form, nullptr);
                else delete button;
            };
            way.move(s, button);
            EXPECT_EQ(exits, 1);
            EXPECT_TRUE(gone.Gone());
            EXPECT_EQ(clicks, 0);
            Pump();
            if (s.Form) {
                s.Beside->SetFocus();
                Pump();
                EXPECT_EQ(s.Form->FocusedControl(), s.Beside);
            }
        }
    }
}

// The idle pass updates the actions of every visible form: the first action's
// OnUpdate freeing its form (with the list and the second action) ends that
// form's walk, and the other form's actions still update.
TEST(NativeEventFree, AnIdleActionUpdateFreeingItsFormEndsThatFormsWalk)
{
    Scene s;
    auto* list = new TActionList(s.Form);
    int firstUpdates = 0, secondUpdates = 0, otherUpdates = 0;
    for (int i = 0; i < 2; ++i) {
        auto* action = new TAction(s.Form);
        action->SetActionList(list);
        action->OnUpdate = [&, i](rtl::TObject*) {
            if (i == 1) return void(++secondUpdates);
            if (firstUpdates++ == 0) delete std::exchange(s.Form, nullptr);
        };
    }
    auto* otherList = new TActionList(s.Other);
    auto* otherAction = new TAction(s.Other);
    otherAction->SetActionList(otherList);
    otherAction->OnUpdate = [&](rtl::TObject*) { ++otherUpdates; };
    const rtl::TFreeWatch gone(s.Form);
    TTimer stop(nullptr);
    stop.SetInterval(50);
    stop.OnTimer = [&](rtl::TObject*) {
        if (otherUpdates < 2) return;   // the pass ran again after the free
        stop.SetEnabled(false);
        Application->Terminate();
    };
    stop.SetEnabled(true);
    Application->Run();
    EXPECT_EQ(firstUpdates, 1);
    EXPECT_EQ(secondUpdates, 0);
    EXPECT_TRUE(gone.Gone());
    EXPECT_GE(otherUpdates, 2);
}

// A caller's hook on a panel's window procedure that takes itself off while
// it runs (puts the previous procedure back, then hands the message on to
// it), by each way a message reaches the procedure: the hook's captures last
// to its end and the message is handled once.
TEST(NativeEventFree, AWindowProcedureHookTakingItselfOffKeepsItsCaptures)
{
    struct Way {
        const char* name;
        uint32_t msg;
        std::function<void(Scene&)> send;
    };
    const Way ways[] = {
        {"a press from the window system", WM_LBUTTONDOWN,
         [](Scene& s) { SendMouse(s.Box, QEvent::MouseButtonPress, Qt::LeftButton); }},
        {"Perform", CM_MOUSEENTER, [](Scene& s) { s.Box->Perform(CM_MOUSEENTER, 0, 0); }},
        {"SendMessage", CM_MOUSEENTER, [](Scene& s) { SendMessage(s.Box->Handle(), CM_MOUSEENTER); }},
        {"the parent's broadcast", CM_MOUSEENTER, [](Scene& s) { s.Parent->NotifyControls(CM_MOUSEENTER); }},
    };
    for (const Way& way : ways) {
        SCOPED_TRACE(way.name);
        Scene s;
        int handled = 0;
        s.Box->OnMouseDown = [&](rtl::TObject*, TMouseButton, TShiftState, int, int) { ++handled; };
        s.Box->OnMouseEnter = [&](rtl::TObject*) { ++handled; };
        const std::function<void(TMessage&)> old = s.Box->WindowProc;
        const std::string note(60, 'n');   // on the heap, with the hook
        std::string read;
        TPanel* box = s.Box;
        box->WindowProc = [box, old, note, &read, msg = way.msg](TMessage& m) {
            if (m.Msg != msg) return old(m);
            box->WindowProc = old;
            old(m);
            read = note;
        };
        way.send(s);
        EXPECT_EQ(read, note);
        EXPECT_EQ(handled, 1);
        SendMouse(s.Box, QEvent::MouseButtonRelease, Qt::LeftButton);
        Pump();
    }
}

// A popup's filter sees a press outside the popup before the pressed widget
// does: its OnHide freeing the pressed panel's form (the popup's owner or
// another) leaves the panel's widget to take the press, and it goes once the
// loop takes over.
TEST(NativeEventFree, APopupHiddenByAPressMayFreeThePressedForm)
{
    for (const bool ownedByThePanel : {false, true}) {
        SCOPED_TRACE(ownedByThePanel ? "popup of the pressed panel" : "popup of another form");
        Scene s;
        auto* popup = new TPopupWindow(ownedByThePanel ? static_cast<rtl::TComponent*>(s.Box) : s.Other);
        popup->SetBounds(600, 400, 100, 60);
        int hides = 0;
        popup->OnHide = [&](rtl::TObject*) {
            if (hides++ == 0) delete std::exchange(s.Form, nullptr);
        };
        popup->SetVisible(true);
        Pump();
        QPointer<QWidget> pressed = WidgetOf(s.Box);
        SendMouse(s.Box, QEvent::MouseButtonPress, Qt::LeftButton);
        EXPECT_EQ(hides, 1);
        EXPECT_FALSE(pressed.isNull()) << "deleted under the press";
        Pump();
        EXPECT_TRUE(pressed.isNull());
    }
}

// A button's action whose OnExecute frees the form owning the button and the
// action: the click ends without touching them, and the handler keeps its
// captures to its end.
TEST(NativeEventFree, AnActionFreeingItsFormEndsTheButtonsClick)
{
    Scene s;
    auto* list = new TActionList(s.Form);
    auto* action = new TAction(s.Form);
    action->SetActionList(list);
    action->SetCaption("Close");
    auto* button = Scene::Place<TButton>(s.Parent, 150, 40, 100, 30);
    button->SetAction(action);
    const std::string text(40, 'x');
    std::string read;
    action->OnExecute = [&s, &read, text](rtl::TObject*) {
        delete std::exchange(s.Form, nullptr);
        read = text;
    };
    Click(WidgetOf(button), QPoint(20, 10));
    EXPECT_EQ(s.Form, nullptr);
    EXPECT_EQ(read, text);
    Pump();
}

} // namespace native_event_free
