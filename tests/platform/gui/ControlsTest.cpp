// The control tree, messages, forms and the message loop, driven headless
// through synthetic Qt input.
#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <unistd.h>

#include <QtGlobal>

#include "platform/gui/ComCtrls.h"
#include "platform/gui/Controls.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/WindowPixels.h"
#include "platform/rtl/ScopeGuard.h"

#include "HangWatch.h"

using namespace gui;

namespace {

// A windowed control that records what reaches it.
class TProbe : public TCustomControl {
public:
    using TCustomControl::TCustomControl;
    std::vector<std::string> Log;
    TColor Fill = clRed;

    void Dispatch(TMessage& m) override
    {
        if (m.Msg == WM_LBUTTONDOWN) Log.push_back("WM_LBUTTONDOWN");
        if (m.Msg == WM_USER + 7) { m.Result = 42; return; }
        TCustomControl::Dispatch(m);
    }
    void MouseDown(TMouseButton b, TShiftState s, int x, int y) override
    {
        Log.push_back("MouseDown " + std::to_string(x) + "," + std::to_string(y));
        TCustomControl::MouseDown(b, s, x, y);
    }
    void Click() override
    {
        Log.push_back("Click");
        TCustomControl::Click();
    }
    void KeyDown(uint16_t& key, TShiftState shift) override
    {
        Log.push_back("KeyDown " + std::to_string(key));
        TCustomControl::KeyDown(key, shift);
    }
    void KeyPress(char16_t& key) override
    {
        Log.push_back("KeyPress " + std::to_string(static_cast<int>(key)));
        TCustomControl::KeyPress(key);
    }

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(Fill);
        Canvas()->FillRect(ClientRect());
    }
};

// A windowless control painted by its parent.
class TSpot : public TGraphicControl {
public:
    using TGraphicControl::TGraphicControl;
    int Clicks = 0;
    void Click() override { ++Clicks; TGraphicControl::Click(); }

protected:
    void Paint() override
    {
        Canvas()->Brush()->SetColor(clBlue);
        Canvas()->FillRect(Rect(0, 0, Width(), Height()));
    }
};

// The form the focus-change tables walk: e1, then a panel holding e2, then
// e3, in tab order; shown with e1 focused.
struct FocusRoad {
    FocusRoad()
    {
        form.SetBounds(0, 0, 300, 200);
        e1 = Edit(&form, 10, 0);
        pn = new TPanel(&form);
        pn->SetParent(&form);
        pn->SetBounds(10, 50, 200, 60);
        pn->SetTabOrder(1);
        e2 = Edit(pn, 10, -1);
        e3 = Edit(&form, 130, 2);
        form.Show();
        e1->SetFocus();
    }
    TEdit* Edit(TWinControl* parent, int top, int tabOrder)
    {
        auto* e = new TEdit(&form);
        e->SetParent(parent);
        e->SetBounds(10, top, 100, 24);
        if (tabOrder >= 0) e->SetTabOrder(tabOrder);
        return e;
    }
    TForm form{nullptr};
    TEdit* e1 = nullptr;
    TPanel* pn = nullptr;
    TEdit* e2 = nullptr;
    TEdit* e3 = nullptr;
};

} // namespace

TEST(Controls, MessagesReachHandlersAndVirtualMethods)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 150);
    auto* p = new TProbe(&form);
    p->SetParent(&form);
    p->SetBounds(10, 10, 50, 40);
    form.Show();

    EXPECT_EQ(p->Perform(WM_USER + 7), 42);
    sim::Click(p, 5, 6);
    ASSERT_GE(p->Log.size(), 3u);
    EXPECT_EQ(p->Log[0], "WM_LBUTTONDOWN");
    EXPECT_EQ(p->Log[1], "MouseDown 5,6");
    EXPECT_EQ(p->Log.back(), "Click");

    // A release outside the control is no click.
    p->Log.clear();
    sim::MouseDown(p, TMouseButton::mbLeft, 5, 5);
    sim::MouseUp(p, TMouseButton::mbLeft, 80, 80);
    EXPECT_TRUE(std::find(p->Log.begin(), p->Log.end(), "Click") == p->Log.end());
    form.Hide();
}

TEST(Controls, GraphicChildPaintedByParentAndGetsItsMouse)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 120, 100);
    form.SetColor(clWhite);
    auto* spot = new TSpot(&form);
    spot->SetParent(&form);
    spot->SetBounds(20, 30, 10, 10);
    form.Show();
    auto img = form.GetFormImage();
    EXPECT_EQ(img->Canvas()->Pixels(25, 35), clBlue);
    EXPECT_EQ(img->Canvas()->Pixels(5, 5), clWhite);
    EXPECT_EQ(img->Canvas()->Pixels(30, 40), clWhite);   // right and bottom edges excluded
    sim::Click(&form, 22, 32);
    EXPECT_EQ(spot->Clicks, 1);
    sim::Click(&form, 60, 60);
    EXPECT_EQ(spot->Clicks, 1);
    form.Hide();
}

TEST(Controls, TabMovesFocusInTabOrderSkippingWhatCannotTakeIt)
{
    TForm form(nullptr);
    std::vector<TProbe*> p;
    for (int i = 0; i < 4; ++i) {
        auto* c = new TProbe(&form);
        c->SetParent(&form);
        c->SetBounds(10, 10 + i * 30, 50, 20);
        c->SetTabStop(true);
        p.push_back(c);
    }
    p[3]->SetTabOrder(0);         // tab order: 3, 0, 1, 2
    p[1]->SetEnabled(false);      // skipped
    std::vector<std::string> enters;
    for (int i = 0; i < 4; ++i)
        p[i]->OnEnter = [&enters, i](rtl::TObject*) { enters.push_back("enter" + std::to_string(i)); };
    p[0]->OnExit = [&enters](rtl::TObject*) { enters.push_back("exit0"); };
    form.Show();
    EXPECT_EQ(form.ActiveControl(), p[3]);   // the first in tab order
    EXPECT_TRUE(p[3]->Focused());
    sim::KeyPress(VK_TAB);
    EXPECT_TRUE(p[0]->Focused());
    sim::KeyPress(VK_TAB);
    EXPECT_TRUE(p[2]->Focused());
    EXPECT_EQ(Screen->ActiveControl(), p[2]);
    sim::KeyPress(VK_TAB, {TShiftStateItem::ssShift});
    EXPECT_TRUE(p[0]->Focused());
    sim::KeyPress(VK_TAB);
    sim::KeyPress(VK_TAB);
    EXPECT_TRUE(p[3]->Focused());             // wraps round
    EXPECT_EQ(enters, (std::vector<std::string>{"enter3", "enter0", "exit0", "enter2", "enter0", "exit0", "enter2", "enter3"}));
    // Tab is a dialog key: the focused control sees no key message for it.
    EXPECT_TRUE(std::none_of(p[0]->Log.begin(), p[0]->Log.end(), [](const std::string& s) { return s == "KeyDown 9"; }));
    // Other keys reach the focused control as key-down and character messages.
    sim::KeyPress('A');
    EXPECT_EQ(p[3]->Log.back(), "KeyPress 97");
    EXPECT_EQ(p[3]->Log[p[3]->Log.size() - 2], "KeyDown 65");

    EXPECT_THROW(p[1]->SetFocus(), rtl::EInvalidOperation);
    form.Hide();
}

// A handler that moves the focus during a focus change (an exit that keeps
// the focus on a field not valid, an enter that sends it elsewhere) ends that
// change: what was left is entered again, what was never entered is never
// left, and the focus, the form's and the screen's, is where the handler put
// it. Each way the focus moves: Tab, a click, SetFocus.
TEST(Controls, AHandlerMovingTheFocusEndsTheFocusChangeWithPairedEvents)
{
    struct Case {
        const char* name;
        // Puts the handler that logs its event and moves the focus.
        std::function<void(std::string&, TEdit*, TPanel*, TEdit*)> redirect;  // (log, e1, panel, e3)
        const char* log;
        int focusedIndex;  // 0: e1, 2: e2, 3: e3
    };
    const std::vector<Case> cases{
        {"exit keeps the focus",
         [](std::string& log, TEdit* e1, TPanel*, TEdit*) {
             e1->OnExit = [&log, e1](rtl::TObject*) { log += "e1.exit "; e1->SetFocus(); };
         },
         "e1.exit e1.enter ", 0},
        {"exit sends it elsewhere",
         [](std::string& log, TEdit* e1, TPanel*, TEdit* e3) {
             e1->OnExit = [&log, e3](rtl::TObject*) { log += "e1.exit "; e3->SetFocus(); };
         },
         "e1.exit e3.enter ", 3},
        {"the panel's enter sends it back",
         [](std::string& log, TEdit* e1, TPanel* pn, TEdit*) {
             pn->OnEnter = [&log, e1](rtl::TObject*) { log += "panel.enter "; e1->SetFocus(); };
         },
         "e1.exit panel.enter panel.exit e1.enter ", 0},
        {"no handler moves it", [](std::string&, TEdit*, TPanel*, TEdit*) {}, "e1.exit panel.enter e2.enter ", 2},
    };
    const std::vector<std::pair<const char*, std::function<void(TEdit*)>>> roads{
        {"Tab", [](TEdit*) { sim::KeyPress(VK_TAB); }},
        {"click", [](TEdit* e2) { sim::Click(e2, 5, 5); }},
        {"SetFocus", [](TEdit* e2) { e2->SetFocus(); }},
    };
    for (const auto& c : cases)
        for (const auto& [road, move] : roads) {
            SCOPED_TRACE(std::string(c.name) + " by " + road);
            FocusRoad rig;
            TForm& form = rig.form;
            TEdit* e1 = rig.e1;
            TPanel* pn = rig.pn;
            TEdit* e2 = rig.e2;
            TEdit* e3 = rig.e3;
            std::string log;
            const auto note = [&log](const char* what) { return [&log, what](rtl::TObject*) { log += what; }; };
            e1->OnEnter = note("e1.enter ");
            e2->OnEnter = note("e2.enter ");
            e3->OnEnter = note("e3.enter ");
            pn->OnEnter = note("panel.enter ");
            e2->OnExit = note("e2.exit ");
            e3->OnExit = note("e3.exit ");
            pn->OnExit = note("panel.exit ");
            e1->OnExit = note("e1.exit ");
            c.redirect(log, e1, pn, e3);
            move(e2);
            Application->ProcessMessages();
            EXPECT_EQ(log, c.log);
            TEdit* const edits[] = {e1, nullptr, e2, e3};
            TEdit* const expected = edits[c.focusedIndex];
            EXPECT_EQ(form.ActiveControl(), expected);
            EXPECT_EQ(form.FocusedControl(), expected);
            EXPECT_EQ(Screen->ActiveControl(), expected);
            EXPECT_TRUE(expected->Focused());
            form.Hide();
        }
}

// A handler that raises during a focus change has the change rolled back,
// whichever way the focus moved: the old control keeps the focus (the form's,
// the screen's and the keyboard's), every exit and enter told pairs up, the
// raise reaches the caller (or, from input, the application's handler), and
// the next change leaves the old control once.
TEST(Controls, AHandlerRaisingInAFocusChangeLeavesTheFocusWhereItWas)
{
    struct Case {
        const char* raiser;  // the handler that raises, as logged
        const char* log;
    };
    const std::vector<Case> cases{
        {"e1.exit", "e1.exit e1.enter "},
        {"panel.enter", "e1.exit panel.enter panel.exit e1.enter "},
        {"e2.enter", "e1.exit panel.enter e2.enter e2.exit panel.exit e1.enter "},
    };
    const std::vector<std::pair<const char*, std::function<void(TForm&, TEdit*)>>> roads{
        {"SetFocus", [](TForm&, TEdit* e2) { e2->SetFocus(); }},
        {"FocusControl", [](TForm& form, TEdit* e2) { form.FocusControl(e2); }},
        {"SetActiveControl", [](TForm& form, TEdit* e2) { form.SetActiveControl(e2); }},
        {"Tab", [](TForm&, TEdit*) { sim::KeyPress(VK_TAB); }},
        {"click", [](TForm&, TEdit* e2) { sim::Click(e2, 5, 5); }},
    };
    std::string raised;
    const auto keptHandler = Application->OnException;
    const auto restore = rtl::OnScopeExit([keptHandler] { Application->OnException = keptHandler; });
    Application->OnException = [&raised](rtl::TObject*, const std::exception& e) { raised = e.what(); };
    for (const Case& c : cases)
        for (const auto& [road, move] : roads) {
            SCOPED_TRACE(std::string(c.raiser) + " raises, by " + road);
            FocusRoad rig;
            TForm& form = rig.form;
            TEdit* e1 = rig.e1;
            TPanel* pn = rig.pn;
            TEdit* e2 = rig.e2;
            TEdit* e3 = rig.e3;
            std::string log;
            bool armed = true;
            const auto note = [&](const std::string& what) {
                return [&log, &armed, what, raiser = std::string(c.raiser)](rtl::TObject*) {
                    log += what + " ";
                    if (what == raiser && std::exchange(armed, false)) throw std::runtime_error("refused");
                };
            };
            e1->OnEnter = note("e1.enter");
            e1->OnExit = note("e1.exit");
            pn->OnEnter = note("panel.enter");
            pn->OnExit = note("panel.exit");
            e2->OnEnter = note("e2.enter");
            e2->OnExit = note("e2.exit");
            e3->OnEnter = note("e3.enter");
            e3->OnExit = note("e3.exit");
            raised.clear();
            try {
                move(form, e2);
                Application->ProcessMessages();
            } catch (const std::exception& e) {
                raised = e.what();
            }
            EXPECT_EQ(raised, "refused");
            EXPECT_EQ(log, c.log);
            EXPECT_EQ(form.ActiveControl(), e1);
            EXPECT_EQ(form.FocusedControl(), e1);
            EXPECT_EQ(Screen->ActiveControl(), e1);
            sim::KeyPress('Q');
            EXPECT_EQ(e1->Text(), "q") << "the keyboard stays with the old control";
            EXPECT_EQ(e2->Text(), "");
            log.clear();
            e3->SetFocus();
            EXPECT_EQ(log, "e1.exit e3.enter ");
            EXPECT_EQ(form.FocusedControl(), e3);
            EXPECT_EQ(Screen->ActiveControl(), e3);
            form.Hide();
        }
}

TEST(Controls, OwnedControlsAreFreedWithTheirForm)
{
    auto* form = new TForm(nullptr);
    auto* panel = new TProbe(form);
    panel->SetParent(form);
    auto* inner = new TSpot(form);
    inner->SetParent(panel);
    auto* loose = new TProbe(form);          // owned, never parented
    bool freed[3] = {};
    struct Watch : rtl::TComponent {
        bool* flag;
        Watch(rtl::TComponent* o, bool* f) : rtl::TComponent(o), flag(f) {}
        ~Watch() override { *flag = true; }
    };
    new Watch(panel, &freed[0]);
    new Watch(inner, &freed[1]);
    new Watch(loose, &freed[2]);
    const HWND h = panel->Handle();
    EXPECT_EQ(FindControl(h), panel);
    form->Show();
    delete form;
    EXPECT_TRUE(freed[0] && freed[1] && freed[2]);
    EXPECT_EQ(FindControl(h), nullptr);
    EXPECT_EQ(SendMessage(h, WM_USER + 7), 0);   // a stale handle reaches nobody
}

// A parent that is the control itself or one of its children, or one that
// would nest it (with its children) past the limit, is refused with the
// tree as it was: a ring made the window system loop for ever, a chain of
// thousands made each change slower than the last.
TEST(Controls, AParentAmongItsChildrenOrPastTheNestingLimitIsRefused)
{
    TForm form(nullptr);
    auto* a = new TProbe(&form);
    a->SetParent(&form);
    auto* b = new TProbe(&form);
    b->SetParent(a);
    auto* c = new TProbe(&form);
    c->SetParent(b);
    for (TWinControl* ring : {static_cast<TWinControl*>(a), static_cast<TWinControl*>(b),
                              static_cast<TWinControl*>(c)})
        EXPECT_THROW(a->SetParent(ring), rtl::EInvalidOperation);
    EXPECT_EQ(a->Parent(), &form);
    EXPECT_EQ(b->Parent(), a);
    EXPECT_EQ(c->Parent(), b);
    EXPECT_EQ(form.ControlCount(), 1);

    // A chain down to the last level allowed (the form is the first).
    TWinControl* deepest = c;
    for (int level = 5; level <= TControl::MaxNesting; ++level) {
        auto* next = new TProbe(&form);
        next->SetParent(deepest);
        deepest = next;
    }
    auto* leaf = new TProbe(&form);
    EXPECT_THROW(leaf->SetParent(deepest), rtl::EInvalidOperation);
    EXPECT_EQ(leaf->Parent(), nullptr);
    EXPECT_EQ(deepest->ControlCount(), 0);
    leaf->SetParent(deepest->Parent());   // a level up it fits
    EXPECT_EQ(leaf->Parent(), deepest->Parent());
    // A control with children counts them: b's two levels do not fit under
    // the chain's last but one, and b stays where it was.
    EXPECT_THROW(b->SetParent(deepest->Parent()), rtl::EInvalidOperation);
    EXPECT_EQ(b->Parent(), a);

    // A tab sheet refused stays a page of its page control.
    auto* pages = new TPageControl(&form);
    pages->SetParent(&form);
    auto* sheet = new TTabSheet(&form);
    sheet->SetPageControl(pages);
    auto* onSheet = new TProbe(&form);
    onSheet->SetParent(sheet);
    EXPECT_THROW(sheet->SetParent(onSheet), rtl::EInvalidOperation);
    EXPECT_EQ(sheet->Parent(), pages);
    EXPECT_EQ(pages->PageCount(), 1);
}

TEST(Controls, AlignAndAnchorsFollowTheParent)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 300, 200);
    auto* top = new TProbe(&form);
    top->SetParent(&form);
    top->SetHeight(30);
    top->SetAlign(TAlign::alTop);
    auto* client = new TProbe(&form);
    client->SetParent(&form);
    client->SetAlign(TAlign::alClient);
    auto* corner = new TProbe(&form);
    corner->SetParent(&form);
    corner->SetBounds(250, 150, 40, 40);
    corner->SetAnchors({TAnchorKind::akRight, TAnchorKind::akBottom});
    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 300, 30));
    EXPECT_EQ(client->BoundsRect(), Rect(0, 30, 300, 200));
    form.SetBounds(0, 0, 400, 260);
    EXPECT_EQ(top->BoundsRect(), Rect(0, 0, 400, 30));
    EXPECT_EQ(client->BoundsRect(), Rect(0, 30, 400, 260));
    EXPECT_EQ(corner->BoundsRect(), Rect(350, 210, 390, 250));
}

TEST(MessageLoop, IdleRunsWhenTheQueueIsEmptyAndNotWhileMessagesWait)
{
    std::vector<std::string> log;
    HWND h = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == WM_USER + 1) log.push_back("msg" + std::to_string(m.WParam));
    });
    for (int i = 1; i <= 3; ++i) PostMessage(h, WM_USER + 1, static_cast<WPARAM>(i), 0);
    int idles = 0;
    Application->OnIdle = [&](rtl::TObject*, bool& done) {
        log.push_back("idle");
        if (++idles == 1) PostMessage(h, WM_USER + 1, 4, 0);   // more work arrives
        else Application->Terminate();
        done = true;
    };
    Application->Run();
    Application->OnIdle = nullptr;
    DeallocateHWnd(h);
    EXPECT_EQ(log, (std::vector<std::string>{"msg1", "msg2", "msg3", "idle", "msg4", "idle"}));
}

TEST(MessageLoop, ProcessMessagesInsideALongLoopLetsACancelClickThrough)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 100);
    auto* cancel = new TProbe(&form);
    cancel->SetParent(&form);
    cancel->SetBounds(10, 10, 60, 25);
    bool cancelled = false;
    cancel->OnClick = [&](rtl::TObject*) { cancelled = true; };
    form.Show();
    Application->ProcessMessages();

    sim::PostClick(cancel, 5, 5);   // waits in the queue like a real click
    int steps = 0;
    while (!cancelled && steps < 100000) {
        ++steps;                    // a slice of long work
        if (steps % 100 == 0) Application->ProcessMessages();
    }
    EXPECT_TRUE(cancelled);
    EXPECT_EQ(steps, 100);
    form.Hide();
}

TEST(MessageLoop, MessagePostedFromAWorkerThreadArrivesInTheGuiThread)
{
    const std::thread::id gui = std::this_thread::get_id();
    std::thread::id seenIn;
    LPARAM seenParam = 0;
    HWND h = AllocateHWnd([&](TMessage& m) {
        if (m.Msg == WM_USER + 105) {
            seenIn = std::this_thread::get_id();
            seenParam = m.LParam;
            Application->Terminate();
        }
    });
    std::thread worker([h] {
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
        PostMessage(h, WM_USER + 105, 0, 4096);
    });
    Application->Run();   // sleeps in the loop until the message wakes it
    worker.join();
    DeallocateHWnd(h);
    EXPECT_EQ(seenIn, gui);
    EXPECT_EQ(seenParam, 4096);

    // A synchronised call runs in the GUI thread while the worker waits.
    std::atomic<bool> ran{false};
    std::thread::id ranIn;
    std::thread w2([&] {
        SynchronizeWithMainThread([&] { ranIn = std::this_thread::get_id(); });
        ran = true;
    });
    while (!ran) Application->ProcessMessages();
    w2.join();
    EXPECT_EQ(ranIn, gui);
}

TEST(Controls, DrawingOnAControlOutsidePaintingShowsUntilItIsInvalidated)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 120, 100);
    form.SetColor(clWhite);
    auto* spot = new TSpot(&form);
    spot->SetParent(&form);
    spot->SetBounds(20, 30, 40, 40);
    form.Show();
    Application->ProcessMessages();
    // A chart drawn straight on the canvas in a mouse handler.
    spot->Canvas()->Brush()->SetColor(clYellow);
    spot->Canvas()->FillRect(Rect(5, 5, 15, 15));
    spot->Canvas()->FillRect(Rect(30, 30, 80, 80));   // clipped to the control
    Application->ProcessMessages();
    auto img = form.GetFormImage();
    EXPECT_EQ(img->Canvas()->Pixels(20 + 10, 30 + 10), clYellow);
    EXPECT_EQ(img->Canvas()->Pixels(20 + 2, 30 + 2), clBlue);
    EXPECT_EQ(img->Canvas()->Pixels(20 + 45, 30 + 45), clWhite);
    spot->Invalidate();
    Application->ProcessMessages();
    img = form.GetFormImage();
    EXPECT_EQ(img->Canvas()->Pixels(20 + 10, 30 + 10), clBlue);
    form.Hide();
}

TEST(Controls, UpdatePaintsOnlyThePendingAreasAndAtOnce)
{
    // A probe that counts its paints.
    class TCounting : public TProbe {
    public:
        using TProbe::TProbe;
        int Paints = 0;

    protected:
        void Paint() override
        {
            ++Paints;
            TProbe::Paint();
        }
    };
    TForm form(nullptr);
    form.SetBounds(0, 0, 200, 150);
    auto* c = new TCounting(&form);
    c->SetParent(&form);
    c->SetBounds(10, 10, 80, 60);
    form.Show();
    Application->ProcessMessages();
    PaintPending(&form);
    auto pixel = [c](int x, int y) { return GrabShownImage(c)->Canvas()->Pixels(x, y); };
    ASSERT_NE(GrabShownImage(c), nullptr);
    EXPECT_EQ(pixel(40, 30), clRed);

    // Only the invalid square takes the new colour, and before Update returns.
    c->Fill = clLime;
    c->InvalidateRect(Rect(20, 20, 30, 30));
    const int before = c->Paints;
    c->Update();
    EXPECT_EQ(c->Paints, before + 1);
    EXPECT_EQ(pixel(25, 25), clLime);
    EXPECT_EQ(pixel(5, 5), clRed);
    EXPECT_EQ(pixel(60, 40), clRed);
    // Nothing pending: nothing painted.
    c->Update();
    EXPECT_EQ(c->Paints, before + 1);
    // Repaint invalidates everything first.
    c->Repaint();
    EXPECT_EQ(c->Paints, before + 2);
    EXPECT_EQ(pixel(5, 5), clLime);
    EXPECT_EQ(pixel(60, 40), clLime);
    form.Hide();
}

namespace {
// The toolkit's warnings while it lives (a painter left active on a window).
class TWarningsSeen {
public:
    TWarningsSeen() { Previous = qInstallMessageHandler(&Record); }
    ~TWarningsSeen() { qInstallMessageHandler(Previous); }
    static std::vector<std::string>& List()
    {
        static std::vector<std::string> list;
        return list;
    }

private:
    static void Record(QtMsgType, const QMessageLogContext&, const QString& text) { List().push_back(text.toStdString()); }
    QtMessageHandler Previous = nullptr;
};
} // namespace

// A paint handler that lets other paints run before it ends (a long draw
// lets the message loop run; a handler asks for a window's pending paint):
// the paint it is in keeps drawing on its window, and the window's other
// paints wait until it is done, then come.
TEST(Controls, PaintsAskedForWithinAPaintComeAfterIt)
{
    // Fills its left half, lets `within` run once, then fills its right half.
    class TLettingOthersPaint : public TProbe {
    public:
        using TProbe::TProbe;
        std::function<void()> Within;

    protected:
        void Paint() override
        {
            Canvas()->Brush()->SetColor(clRed);
            Canvas()->FillRect(Rect(0, 0, Width() / 2, Height()));
            if (auto within = std::move(Within)) within();
            Canvas()->Brush()->SetColor(clBlue);
            Canvas()->FillRect(Rect(Width() / 2, 0, Width(), Height()));
        }
    };
    class TCounting : public TProbe {
    public:
        using TProbe::TProbe;
        int Paints = 0;

    protected:
        void Paint() override
        {
            ++Paints;
            TProbe::Paint();
        }
    };
    struct Case {
        const char* Name;
        std::function<void(TWinControl& other)> LetOthersPaint;
    };
    const Case cases[] = {
        {"message loop", [](TWinControl&) { Application->ProcessMessages(); }},
        {"update of another window", [](TWinControl& other) { other.Update(); }},
        {"repaint of another window", [](TWinControl& other) { other.Repaint(); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.Name);
        TForm form(nullptr);
        form.SetBounds(0, 0, 240, 120);
        auto* painter = new TLettingOthersPaint(&form);
        painter->SetParent(&form);
        painter->SetBounds(10, 10, 100, 80);
        auto* other = new TCounting(&form);
        other->SetParent(&form);
        other->SetBounds(120, 10, 100, 80);
        form.Show();
        Application->ProcessMessages();

        TWarningsSeen warnings;
        TWarningsSeen::List().clear();
        int otherPaintsWithin = -1;
        painter->Within = [&] {
            other->Fill = clLime;
            other->Invalidate();
            const int before = other->Paints;
            k.LetOthersPaint(*other);
            otherPaintsWithin = other->Paints - before;
        };
        painter->Invalidate();
        painter->Update();
        ASSERT_EQ(otherPaintsWithin, 0);
        Application->ProcessMessages();

        EXPECT_EQ(TWarningsSeen::List(), std::vector<std::string>{});
        EXPECT_EQ(GrabShownImage(painter)->Canvas()->Pixels(20, 40), clRed);
        EXPECT_EQ(GrabShownImage(painter)->Canvas()->Pixels(80, 40), clBlue);
        EXPECT_EQ(GrabShownImage(other)->Canvas()->Pixels(50, 40), clLime);
        form.Hide();
    }
}

// A repaint asked for from within a paint (of the control, of its band, of a
// graphic control on it; by Invalidate, InvalidateRect, Repaint or Update),
// whether or not the paint then lets the message loop run: the paint comes
// back, nothing paints the control again within it, and the repaint comes
// once after it, in the colour asked for.
TEST(Controls, RepaintAskedForWithinAPaintComesOnceAfterIt)
{
    class TAsking : public TCustomControl {
    public:
        explicit TAsking(rtl::TComponent* owner) : TCustomControl(owner) { SetNonClientPaint(true); }
        std::function<void()> AskInPaint, AskInBand;
        // What the paint does after it asked: nothing, pump the messages, or
        // handle them until the program is idle (as a modal loop does).
        enum class TPump { None, Messages, UntilIdle } Pump = TPump::None;
        TColor Fill = clRed;
        int Paints = 0;
        bool Nested = false;

        void Dispatch(TMessage& m) override
        {
            if (m.Msg == WM_NCPAINT && m.WParam) Ask(AskInBand);
            TCustomControl::Dispatch(m);
        }

    protected:
        void Paint() override
        {
            Nested = Nested || FPainting;
            rtl::TRestoreOnExit painting(FPainting, true);
            ++Paints;
            Canvas()->Brush()->SetColor(Fill);
            Canvas()->FillRect(ClientRect());
            Ask(AskInPaint);
        }

    private:
        bool FPainting = false;
        static void UntilIdle()
        {
            bool idle = false;
            rtl::TRestoreOnExit<TIdleEvent> onIdle(Application->OnIdle, [&idle](rtl::TObject*, bool& done) {
                idle = true;
                done = false;   // no wait for a next message
            });
            while (!idle) Application->HandleMessage();
        }
        void Ask(std::function<void()>& ask)
        {
            if (auto once = std::move(ask)) {
                once();
                if (Pump == TPump::Messages) Application->ProcessMessages();
                if (Pump == TPump::UntilIdle) UntilIdle();
            }
        }
    };
    struct Way {
        const char* Name;
        // Where the ask is made, once: `ask` is run there.
        std::function<void(TAsking& c, TPaintBox& box, const std::function<void()>& ask)> Arm;
        std::function<void(TAsking& c, TPaintBox& box)> Repaint;
    };
    using F = std::function<void()>;
    const auto inPaint = [](TAsking& c, TPaintBox&, const F& ask) { c.AskInPaint = ask; };
    const Way ways[] = {
        {"Invalidate", inPaint, [](TAsking& c, TPaintBox&) { c.Invalidate(); }},
        {"Invalidate twice", inPaint, [](TAsking& c, TPaintBox&) { c.Invalidate(); c.Invalidate(); }},
        {"InvalidateRect", inPaint,
         [](TAsking& c, TPaintBox&) { c.InvalidateRect(Rect(0, 0, c.Width(), c.Height())); }},
        {"Repaint", inPaint, [](TAsking& c, TPaintBox&) { c.Repaint(); }},
        {"Invalidate and Update", inPaint, [](TAsking& c, TPaintBox&) { c.Invalidate(); c.Update(); }},
        {"from the band's paint", [](TAsking& c, TPaintBox&, const F& ask) { c.AskInBand = ask; },
         [](TAsking& c, TPaintBox&) { c.Invalidate(); }},
        {"graphic control's Invalidate",
         [](TAsking&, TPaintBox& box, const F& ask) {
             box.OnPaint = [&box, ask](rtl::TObject*) {
                 const F once = ask;
                 box.OnPaint = nullptr;   // frees this handler
                 once();
             };
         },
         [](TAsking&, TPaintBox& box) { box.Invalidate(); }},
    };
    for (const Way& way : ways) {
        using P = TAsking::TPump;
        const std::pair<P, const char*> pumps[] = {{P::None, ""}, {P::Messages, ", pumping"}, {P::UntilIdle, ", until idle"}};
        for (const auto& [pump, pumping] : pumps) {
            SCOPED_TRACE(std::string(way.Name) + pumping);
            TForm form(nullptr);
            form.SetBounds(0, 0, 240, 120);
            auto* c = new TAsking(&form);
            c->SetParent(&form);
            c->SetBounds(10, 10, 100, 80);
            auto* box = new TPaintBox(&form);
            box->SetParent(c);
            box->SetBounds(60, 50, 20, 20);
            form.Show();
            Application->ProcessMessages();

            c->Pump = pump;
            c->Paints = 0;
            way.Arm(*c, *box, [&way, c, box] {
                c->Fill = clLime;
                way.Repaint(*c, *box);
            });
            {
                tectest::THangWatch watch(std::string("a repaint asked for within a paint: ") + way.Name, 30);
                c->Invalidate();
                c->Update();
                for (int i = 0; i < 3; ++i) Application->ProcessMessages();
            }
            EXPECT_FALSE(c->Nested);
            EXPECT_EQ(c->Paints, 2);
            // Inside the paint box: in the part every way asks for.
            EXPECT_EQ(GrabShownImage(c)->Canvas()->Pixels(70, 60), clLime);
            form.Hide();
        }
    }
}


namespace {

// The screen's picture of a control shows what lies over it: a sibling on
// top covers it there, until the control comes to the front.
TEST(Controls, ScreenImageShowsWhatLiesOverAControl)
{
    TForm form(nullptr);
    form.SetBounds(0, 0, 240, 160);
    auto* below = new TProbe(&form);
    below->SetParent(&form);
    below->SetBounds(10, 10, 100, 80);
    auto* above = new TProbe(&form);
    above->SetParent(&form);
    above->Fill = clBlue;
    above->SetBounds(60, 40, 100, 80);
    form.Show();
    Application->ProcessMessages();
    auto seen = GrabScreenImage(below);
    ASSERT_NE(seen, nullptr);
    EXPECT_EQ(seen->Width(), 100);
    EXPECT_EQ(seen->Canvas()->Pixels(20, 20), clRed);
    EXPECT_EQ(seen->Canvas()->Pixels(80, 60), clBlue);   // covered by the sibling
    EXPECT_EQ(below->GetImage()->Canvas()->Pixels(80, 60), clRed);   // its own picture
    below->BringToFront();
    Application->ProcessMessages();
    EXPECT_EQ(GrabScreenImage(below)->Canvas()->Pixels(80, 60), clRed);
    EXPECT_EQ(GrabScreenImage(&form)->Canvas()->Pixels(130, 100), clBlue);
    form.Hide();
    EXPECT_EQ(GrabScreenImage(below), nullptr);
}

// A screen-memory file as an X server keeps it: a 100-byte header of
// big-endian fields, one colour-table entry, then rows of pixels padded to
// BytesPerLine, with the given byte order and channel masks.
std::string ScreenFileBytes(int width, int height, bool littleEndian, int bytesPerPixel,
                            uint32_t (*pixel)(int x, int y))
{
    const uint32_t perLine = uint32_t(width * bytesPerPixel + 3) / 4 * 4;
    uint32_t header[25] = {};
    header[0] = 100, header[4] = uint32_t(width), header[5] = uint32_t(height), header[7] = littleEndian ? 0 : 1;
    header[11] = uint32_t(bytesPerPixel * 8), header[12] = perLine;
    header[14] = 0xff0000, header[15] = 0x00ff00, header[16] = 0x0000ff, header[19] = 1;
    std::string out;
    for (uint32_t v : header)
        for (int k = 3; k >= 0; --k) out += char((v >> (8 * k)) & 0xff);
    out += std::string(12, '\0');
    for (int y = 0; y < height; ++y) {
        std::string line(perLine, '\0');
        for (int x = 0; x < width; ++x)
            for (int k = 0; k < bytesPerPixel; ++k) {
                const int shift = 8 * (littleEndian ? k : bytesPerPixel - 1 - k);
                line[size_t(x * bytesPerPixel + k)] = char((pixel(x, y) >> shift) & 0xff);
            }
        out += line;
    }
    return out;
}

// The screen as the file holds it, in either byte order and pixel size;
// black outside the screen; nothing for a short or inconsistent file.
TEST(ScreenFileArea, ReadsThePixelsTheFileHoldsAndRefusesADamagedFile)
{
    const auto path = std::filesystem::temp_directory_path() / ("screen-" + std::to_string(::getpid()) + ".xwd");
    auto write = [&](const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; };
    auto pattern = [](int x, int y) -> uint32_t { return uint32_t(x * 40) << 16 | uint32_t(y * 50) << 8 | 0x17; };
    for (bool little : {true, false})
        for (int bytes : {3, 4}) {
            SCOPED_TRACE(std::to_string(bytes) + (little ? " little" : " big"));
            write(ScreenFileBytes(5, 4, little, bytes, pattern));
            auto area = ReadScreenFileArea(path.string(), {3, 2, 7, 5});   // reaches past the right edge
            ASSERT_NE(area, nullptr);
            ASSERT_EQ(area->Width(), 4);
            ASSERT_EQ(area->Height(), 3);
            EXPECT_EQ(area->Canvas()->Pixels(0, 0), RGB(120, 100, 0x17));   // screen (3, 2)
            EXPECT_EQ(area->Canvas()->Pixels(1, 1), RGB(160, 150, 0x17));   // screen (4, 3)
            EXPECT_EQ(area->Canvas()->Pixels(2, 0), clBlack);               // beyond the screen
            EXPECT_EQ(area->Canvas()->Pixels(0, 2), clBlack);
        }
    std::string whole = ScreenFileBytes(5, 4, true, 4, pattern);
    for (const std::string& damaged : {whole.substr(0, whole.size() - 1), whole.substr(0, 60), std::string()}) {
        write(damaged);
        EXPECT_EQ(ReadScreenFileArea(path.string(), {0, 0, 2, 2}), nullptr) << damaged.size() << " bytes";
    }
    EXPECT_EQ(ReadScreenFileArea((path.string() + ".none"), {0, 0, 2, 2}), nullptr);
    std::filesystem::remove(path);
}

} // namespace
