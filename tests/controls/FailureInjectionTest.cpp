// Every event of the styled controls raising on its 1st, 2nd, ... call
// during the operations that fire it: the fault reaches the caller (or the
// application's error path, for an operation that is a window message), the
// control is as before or as after the operation, works again, paints and is
// destroyed cleanly.  The events come from the table beside this file,
// checked against the headers.

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "ControlsFixture.h"
#include "FailureInjectionEvents.h"
#include "TestPaths.h"
#include "PageControlFixture.h"
#include "controls/ExEdBtn.h"
#include "controls/ExEdit.h"
#include "controls/ExPanel.h"
#include "controls/ExScrollBox.h"
#include "controls/ExToolBtn.h"
#include "platform/gui/Buttons.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StdCtrls.h"
#include "platform/gui/StepPause.h"
#include "platform/gui/TreeView.h"
#include "platform/rtl/Destruction.h"
#include "tests/common/FailureInjection.h"

namespace failure_injection_test {

using namespace controls;
using namespace gui;
using tectest::RunInjection;
using tectest::TFaultPlan;
using tectest::TInjectionCase;

namespace {

struct NoDelay {
    NoDelay() { SetAnimationSleepHandler([](int) {}); }
    ~NoDelay() { SetAnimationSleepHandler(nullptr); }
};

// Faults of window messages reach the application's error path.
struct AppErrors {
    bool any = false;
    AppErrors()
    {
        Application->OnException = [this](rtl::TObject*, const std::exception& e) {
            any = any || std::string(e.what()).rfind("injected fault", 0) == 0;
        };
    }
    ~AppErrors() { Application->OnException = nullptr; }
    bool Take() { return std::exchange(any, false); }
};

std::string Num(int v) { return std::to_string(v); }

// A click as the window system sends it: no release reaches a control that
// a handler freed at the press.
void Click(TWinControl* c, int x, int y)
{
    const HWND h = c->Handle();
    sim::MouseMove(c, x, y);
    sim::MouseDown(c, TMouseButton::mbLeft, x, y);
    if (FindControl(h) == c) sim::MouseUp(c, TMouseButton::mbLeft, x, y);
}

void ClickTab(controls_test::PageHost& host, int page)
{
    const TPoint p = host.TabCentre(page);
    Click(host.pc, p.X, p.Y);
}

// -- panels and the group

class HookPanel : public TExPanel {
public:
    using TExPanel::TExPanel;
    TFaultPlan* collapsChanged = nullptr;
    void CollapsChanged() override
    {
        if (collapsChanged) collapsChanged->Hit();
    }
};

struct PanelRig {
    NoDelay noDelay;
    controls_test::Host host{400, 500};
    AppErrors errors;
    HookPanel* panel;
    explicit PanelRig(bool collapsed = false)
    {
        panel = new HookPanel(&host.form);
        panel->SetParent(&host.form);
        panel->SetBounds(10, 10, 200, 120);
        panel->Caption()->SetVisible(true);
        panel->SetCollapsSteps(4);
        if (collapsed) panel->SetCollaps(true);
    }
    std::string State()
    {
        return "collaps=" + Num(panel->Collaps()) + " collapsing=" + Num(panel->Collapsing()) +
               " h=" + Num(panel->Height()) + " w=" + Num(panel->Width());
    }
    void Paint() { ASSERT_NE(host.Image(), nullptr); }
};

struct GroupRig {
    NoDelay noDelay;
    controls_test::Host host{400, 500};
    AppErrors errors;
    TExPanelGroup* group;
    std::vector<TCustomExPanel*> panels;
    GroupRig()
    {
        group = new TExPanelGroup(&host.form);
        group->SetParent(&host.form);
        group->SetBevelOuter(TBevelCut::bvNone);
        group->SetBounds(0, 0, 300, 400);
        group->SetScrollSmooth(true);
        for (int h : {50, 60, 70}) {
            group->DefaultPanel()->SetHeight(h);
            panels.push_back(group->AddPanel());
            panels.back()->Caption()->SetVisible(true);
            panels.back()->SetCollapsSteps(2);
        }
    }
    std::string State()
    {
        std::string s = "w=" + Num(group->Width());
        for (auto* p : panels)
            s += " [" + Num(p->Visible()) + Num(p->Collaps()) + " " + Num(p->Left()) + "," + Num(p->Top()) + " " + Num(p->Width()) + "x" +
                 Num(p->Height()) + "]";
        return s;
    }
    void Paint() { ASSERT_NE(host.Image(), nullptr); }
};

// -- page control

struct PageRig {
    controls_test::PageHost host{3};
    AppErrors errors;
    PageRig()
    {
        host.pc->SetMultiLine(true);
        host.Show();
    }
    std::string State()
    {
        std::string pages;
        for (auto* sheet : host.sheets) pages += sheet->ExPageControl() ? "+" : "-";
        return "active=" + Num(host.pc->ActivePageIndex()) + " updates=" + Num(host.pc->UpdateCount()) + " pages=" + pages;
    }
    void Paint() { ASSERT_NE(host.Image(), nullptr); }
};

// -- edit

struct EditRig {
    controls_test::Host host;
    AppErrors errors;
    TExEdit* edit;
    EditRig()
    {
        edit = new TExEdit(&host.form);
        edit->SetParent(&host.form);
        edit->SetBounds(100, 50, 80, 19);
        edit->SetShowError(true);
        edit->SetText("abc");
        Clipboard()->SetAsText("zz");
        host.Show();
    }
    std::string State()
    {
        return "text=" + edit->Text() + " error=" + Num(edit->IsError()) + " clipboard=" + Clipboard()->AsText();
    }
    void Reset()
    {
        edit->SetText("abc");
        Clipboard()->SetAsText("zz");
    }
    void Paint() { ASSERT_NE(host.Image(), nullptr); }
};

template <class Rig>
TInjectionCase<Rig> Case(std::string cls, std::string event, std::string operation)
{
    TInjectionCase<Rig> c;
    c.Class = std::move(cls);
    c.Event = std::move(event);
    c.Operation = std::move(operation);
    c.State = [](Rig& r) { return r.State(); };
    c.Paint = [](Rig& r) { r.Paint(); };
    return c;
}

std::vector<TInjectionCase<PanelRig>> PanelCases()
{
    std::vector<TInjectionCase<PanelRig>> list;
    auto collapse = [](PanelRig& r) { r.panel->SetCollaps(true); };
    auto expand = [](PanelRig& r) { r.panel->SetCollaps(false); };
    auto fresh = [] { return std::make_unique<PanelRig>(); };
    auto folded = [] { return std::make_unique<PanelRig>(true); };
    {
        auto c = Case<PanelRig>("TCustomExPanel", "OnMinimize", "collapse");
        c.Make = fresh;
        c.Arm = [](PanelRig& r, TFaultPlan& p) { r.panel->OnMinimize = p.Handler(); };
        c.Run = collapse;
        c.Undo = expand;
        list.push_back(c);
    }
    {
        auto c = Case<PanelRig>("TCustomExPanel", "OnMaximize", "expand");
        c.Make = folded;
        c.Arm = [](PanelRig& r, TFaultPlan& p) { r.panel->OnMaximize = p.Handler(); };
        c.Run = expand;
        c.Undo = collapse;
        list.push_back(c);
    }
    for (bool folding : {true, false}) {
        auto c = Case<PanelRig>("TCustomExPanel", "OnEndCollapsExpand", folding ? "collapse" : "expand");
        c.Make = folding ? fresh : folded;
        c.Arm = [](PanelRig& r, TFaultPlan& p) { r.panel->OnEndCollapsExpand = p.Handler(); };
        c.Run = folding ? collapse : expand;
        c.Undo = folding ? expand : collapse;
        list.push_back(c);
    }
    {
        auto c = Case<PanelRig>("TCustomExPanel", "CollapsChanged", "collapse");
        c.Make = fresh;
        c.Arm = [](PanelRig& r, TFaultPlan& p) { r.panel->collapsChanged = &p; };
        c.Run = collapse;
        c.Undo = expand;
        list.push_back(c);
    }
    for (bool folding : {true, false}) {
        auto c = Case<PanelRig>("TCustomExPanel", "OnResize", folding ? "collapse" : "expand");
        c.Make = folding ? fresh : folded;
        c.Arm = [](PanelRig& r, TFaultPlan& p) { r.panel->OnResize = p.Handler(); };
        c.Run = folding ? collapse : expand;
        c.Undo = folding ? expand : collapse;
        list.push_back(c);
    }
    {
        auto c = Case<PanelRig>("TCustomExPanel", "OnPaint", "paint");
        c.Make = fresh;
        c.Arm = [](PanelRig& r, TFaultPlan& p) {
            r.panel->OnPaint = [&p](rtl::TObject*, TCanvas*, const TRect&) { p.Hit(); };
        };
        c.Run = [](PanelRig& r) { r.host.Image(); };
        c.ErrorPath = [](PanelRig& r) { return r.errors.Take(); };
        list.push_back(c);
    }
    return list;
}

std::vector<TInjectionCase<GroupRig>> GroupCases()
{
    std::vector<TInjectionCase<GroupRig>> list;
    auto make = [] { return std::make_unique<GroupRig>(); };
    {
        auto c = Case<GroupRig>("TExPanelGroup", "OnResize", "arrange (group resized)");
        c.Make = make;
        c.Arm = [](GroupRig& r, TFaultPlan& p) {
            for (auto* q : r.panels) q->OnResize = p.Handler();
        };
        c.Run = [](GroupRig& r) { r.group->SetWidth(260); };
        c.Undo = [](GroupRig& r) { r.group->SetWidth(300); };
        list.push_back(c);
    }
    {
        auto c = Case<GroupRig>("TExPanelGroup", "OnResize", "collapse a child");
        c.Make = make;
        c.Arm = [](GroupRig& r, TFaultPlan& p) {
            for (auto* q : r.panels) q->OnResize = p.Handler();
        };
        c.Run = [](GroupRig& r) { r.panels[0]->SetCollaps(true); };
        c.Undo = [](GroupRig& r) { r.panels[0]->SetCollaps(false); };
        list.push_back(c);
    }
    {
        auto c = Case<GroupRig>("TExPanelGroup", "OnMinimize", "close all panels");
        c.Make = make;
        c.Arm = [](GroupRig& r, TFaultPlan& p) {
            for (auto* q : r.panels) q->OnMinimize = p.Handler();
        };
        c.Run = [](GroupRig& r) { r.group->CloseAllPanels(); };
        c.Undo = [](GroupRig& r) { r.group->OpenAllPanels(); };
        list.push_back(c);
    }
    {
        // The panel is hidden before OnClose: the group closes the gap
        // however the handler ends.
        auto c = Case<GroupRig>("TCustomExPanel", "OnClose", "close a grouped panel by its button");
        c.Make = [] {
            auto r = std::make_unique<GroupRig>();
            r->host.Show();
            r->panels[1]->Caption()->SetCloseButton(true);
            return r;
        };
        c.Arm = [](GroupRig& r, TFaultPlan& p) { r.panels[1]->OnClose = p.Handler(); };
        c.Run = [](GroupRig& r) {
            TCustomExPanel* mid = r.panels[1];
            Click(mid, mid->Width() - 2 - 6, 2 + 6);
            Application->ProcessMessages();
        };
        c.Undo = [](GroupRig& r) {
            r.panels[1]->SetVisible(true);
            r.panels[1]->Synchronize();
        };
        c.ErrorPath = [](GroupRig& r) { return r.errors.Take(); };
        list.push_back(c);
    }
    return list;
}

std::vector<TInjectionCase<PageRig>> PageCases()
{
    std::vector<TInjectionCase<PageRig>> list;
    auto make = [] { return std::make_unique<PageRig>(); };
    auto click = [](PageRig& r) { ClickTab(r.host, 1); };
    auto back = [](PageRig& r) { ClickTab(r.host, 0); };
    auto errorPath = [](PageRig& r) { return r.errors.Take(); };
    auto add = [&](const char* cls, const char* event, std::function<void(PageRig&, TFaultPlan&)> arm) {
        auto c = Case<PageRig>(cls, event, "click a tab");
        c.Make = make;
        c.Arm = std::move(arm);
        c.Run = click;
        c.Undo = back;
        c.ErrorPath = errorPath;
        list.push_back(c);
    };
    add("TExPageControl", "OnCanChange", [](PageRig& r, TFaultPlan& p) { r.host.pc->OnCanChange = p.Handler(); });
    add("TExPageControl", "OnChange", [](PageRig& r, TFaultPlan& p) { r.host.pc->OnChange = p.Handler(); });
    add("TExTabSheet", "OnShow", [](PageRig& r, TFaultPlan& p) {
        for (auto* s : r.host.sheets) s->OnShow = p.Handler();
    });
    add("TExTabSheet", "OnHide", [](PageRig& r, TFaultPlan& p) {
        for (auto* s : r.host.sheets) s->OnHide = p.Handler();
    });
    // The same events, the page changed by Ctrl+Tab (no tab message comes).
    for (std::size_t i = list.size() - 4, end = list.size(); i < end; ++i) {
        auto c = list[i];
        c.Operation = "Ctrl+Tab";
        c.Run = [](PageRig& r) {
            r.host.pc->SetFocus();
            // The key's release only while the control is there (the
            // freeing mode frees it at the press).
            const rtl::TFreeWatch pc(r.host.pc);
            sim::KeyDown(VK_TAB, {TShiftStateItem::ssCtrl}, r.host.pc);
            if (!pc.Gone()) sim::KeyUp(VK_TAB, {TShiftStateItem::ssCtrl}, r.host.pc);
            Application->ProcessMessages();
        };
        list.push_back(c);
    }
    // Closing the first tab by its glyph: told closed (OnClose), the sheet
    // is gone, also when the change to the next page raises.
    auto closeFirst = [&](const char* cls, const char* event, std::function<void(PageRig&, TFaultPlan&)> arm) {
        auto c = Case<PageRig>(cls, event, "close a tab by its glyph");
        c.Make = [] {
            auto r = std::make_unique<PageRig>();
            r->host.sheets[0]->SetShowClose(true);
            Application->ProcessMessages();
            return r;
        };
        c.Arm = std::move(arm);
        c.Run = [](PageRig& r) {
            const TRect tab = r.host.pc->PageTabRect(0);
            Click(r.host.pc, tab.Left + 6, tab.Top + 7);
            Application->ProcessMessages();
        };
        c.Undo = [](PageRig& r) {
            r.host.pc->OpenClosedTab("Sheet1");
            r.host.sheets[0]->SetPageIndex(0);
            r.host.pc->SetActivePageIndex(0);
        };
        c.ErrorPath = errorPath;
        list.push_back(c);
    };
    closeFirst("TExPageControl", "OnChange", [](PageRig& r, TFaultPlan& p) { r.host.pc->OnChange = p.Handler(); });
    closeFirst("TExTabSheet", "OnClose", [](PageRig& r, TFaultPlan& p) { r.host.sheets[0]->OnClose = p.Handler(); });
    closeFirst("TExTabSheet", "OnCanClose",
               [](PageRig& r, TFaultPlan& p) { r.host.sheets[0]->OnCanClose = p.Handler(); });
    {
        auto c = Case<PageRig>("TExPageControl", "OnDrawTab", "paint");
        c.Make = make;
        c.Arm = [](PageRig& r, TFaultPlan& p) { r.host.pc->OnDrawTab = p.Handler(); };
        c.Run = [](PageRig& r) { r.host.Image(); };
        c.ErrorPath = errorPath;
        list.push_back(c);
    }
    return list;
}

std::vector<TInjectionCase<EditRig>> EditCases()
{
    std::vector<TInjectionCase<EditRig>> list;
    auto make = [] { return std::make_unique<EditRig>(); };
    auto errorPath = [](EditRig& r) { return r.errors.Take(); };
    {
        auto c = Case<EditRig>("TExEdit", "OnValueValidate", "set a rejected text");
        c.Make = make;
        c.Arm = [](EditRig& r, TFaultPlan& p) {
            r.edit->OnValueValidate = [&p](rtl::TObject*, const std::string& v, bool& ok) {
                p.Hit();
                ok = v != "13";
            };
        };
        c.Run = [](EditRig& r) { r.edit->SetText("13"); };
        c.Undo = [](EditRig& r) { r.edit->SetText(""); };
        c.ErrorPath = errorPath;
        list.push_back(c);
    }
    {
        // A validator that raises counts as a rejection: the value shows in
        // error (checked for an accepted value in RaisingHandlersTest).
        auto c = Case<EditRig>("TExEdit", "DoValueValidate", "set a rejected text");
        c.Make = make;
        c.Arm = [](EditRig& r, TFaultPlan& p) {
            r.edit->OnValueValidate = [&p](rtl::TObject*, const std::string&, bool& ok) {
                p.Hit();
                ok = false;
            };
        };
        c.Run = [](EditRig& r) { r.edit->SetText("12"); };
        c.Undo = [](EditRig& r) { r.edit->SetText(""); };
        c.ErrorPath = errorPath;
        list.push_back(c);
    }
    using TClip = std::function<void(EditRig&, TFaultPlan&)>;
    using TOp = std::function<void(TExEdit*)>;
    auto clip = [&](const char* event, const char* operation, TClip arm, TOp op) {
        auto c = Case<EditRig>("TExEdit", event, operation);
        c.Make = make;
        c.Arm = std::move(arm);
        c.Run = [op](EditRig& r) {
            r.edit->SelectAll();
            op(r.edit);
        };
        c.Undo = [](EditRig& r) { r.Reset(); };
        c.ErrorPath = errorPath;
        list.push_back(c);
    };
    clip("OnClipboardCopy", "copy", [](EditRig& r, TFaultPlan& p) { r.edit->OnClipboardCopy = p.Handler(); },
         [](TExEdit* e) { e->CopyToClipboard(); });
    clip("OnClipboardCut", "cut", [](EditRig& r, TFaultPlan& p) { r.edit->OnClipboardCut = p.Handler(); },
         [](TExEdit* e) { e->CutToClipboard(); });
    clip("OnClipboardCopy", "cut then copy",
         [](EditRig& r, TFaultPlan& p) {
             r.edit->OnClipboardCut = p.Handler();
             r.edit->OnClipboardCopy = p.Handler();
         },
         [](TExEdit* e) {
             e->CutToClipboard();
             e->SetText("abc");
             e->SelectAll();
             e->CopyToClipboard();
         });
    // The attached caption label, clicked and double-clicked.
    auto label = [](EditRig& r) -> TControl* {
        for (int i = 0; i < r.host.form.ControlCount(); ++i)
            if (dynamic_cast<TLabel*>(r.host.form.Controls(i))) return r.host.form.Controls(i);
        return nullptr;
    };
    auto labelled = [] {
        auto r = std::make_unique<EditRig>();
        r->edit->SetLabelCaption("Name");
        Application->ProcessMessages();
        return r;
    };
    {
        auto c = Case<EditRig>("TExEdit", "OnLabelClick", "click the label");
        c.Make = labelled;
        c.Arm = [](EditRig& r, TFaultPlan& p) { r.edit->OnLabelClick = p.Handler(); };
        c.Run = [label](EditRig& r) { sim::Click(label(r), 3, 3); };
        c.ErrorPath = errorPath;
        list.push_back(c);
    }
    {
        auto c = Case<EditRig>("TExEdit", "OnLabelDblClick", "double-click the label");
        c.Make = labelled;
        c.Arm = [](EditRig& r, TFaultPlan& p) { r.edit->OnLabelDblClick = p.Handler(); };
        c.Run = [label](EditRig& r) { sim::DblClick(label(r), 3, 3); };
        c.ErrorPath = errorPath;
        list.push_back(c);
    }
    clip("OnClipboardPaste", "paste", [](EditRig& r, TFaultPlan& p) { r.edit->OnClipboardPaste = p.Handler(); },
         [](TExEdit* e) { e->PasteFromClipboard(); });
    return list;
}

// -- clicks and scrolls: a caption click, an edit's button, a scroll box

// The caption's height band, where a click toggles nothing (no min-max
// button, no toggle on click) and fires the caption events.
void ClickCaption(PanelRig& r) { Click(r.panel, 60, 6); }

std::vector<TInjectionCase<PanelRig>> CaptionClickCases()
{
    std::vector<TInjectionCase<PanelRig>> list;
    auto errorPath = [](PanelRig& r) { return r.errors.Take(); };
    {
        auto c = Case<PanelRig>("TCustomExPanel", "OnCaptionClick", "click the caption");
        c.Make = [] {
            auto r = std::make_unique<PanelRig>();
            r->host.Show();
            return r;
        };
        c.Arm = [](PanelRig& r, TFaultPlan& p) { r.panel->OnCaptionClick = p.Handler(); };
        c.Run = ClickCaption;
        c.ErrorPath = errorPath;
        list.push_back(c);
    }
    {
        auto c = Case<PanelRig>("TCustomExPanel", "OnCaptionDBlClick", "double-click the caption");
        c.Make = [] {
            auto r = std::make_unique<PanelRig>();
            r->host.Show();
            return r;
        };
        c.Arm = [](PanelRig& r, TFaultPlan& p) { r.panel->OnCaptionDBlClick = p.Handler(); };
        c.Run = [](PanelRig& r) { sim::DblClick(r.panel, 60, 6); };
        c.ErrorPath = errorPath;
        list.push_back(c);
    }
    return list;
}

// An edit with a button, whose button click a derived edit may take over
// (FireButtonClick), and a stand-alone edit button.
class HookEditBtn : public TExEditBtn {
public:
    using TExEditBtn::TExEditBtn;
    TFaultPlan* fire = nullptr;
    void FireButtonClick(rtl::TObject* sender) override
    {
        if (fire) {
            const rtl::TFreeWatch self(this);   // the freeing mode frees the edit here
            fire->Hit();
            if (self.Gone()) return;
        }
        TExEditBtn::FireButtonClick(sender);
    }
};

struct ButtonRig {
    controls_test::Host host;
    AppErrors errors;
    HookEditBtn* edit;
    TEditButton* button;
    int clicks = 0;   // what the click did, as the caller's own handler would
    ButtonRig()
    {
        edit = new HookEditBtn(&host.form);
        edit->SetParent(&host.form);
        edit->SetBounds(20, 20, 120, 21);
        button = new TEditButton(&host.form);
        button->SetParent(&host.form);
        button->SetBounds(20, 60, 40, 21);
        host.Show();
    }
    std::string State() { return "text=" + edit->Text() + " focused=" + Num(edit->Focused()); }
    void Paint() { ASSERT_NE(host.Image(), nullptr); }
};

std::vector<TInjectionCase<ButtonRig>> ButtonCases()
{
    std::vector<TInjectionCase<ButtonRig>> list;
    auto make = [] { return std::make_unique<ButtonRig>(); };
    auto errorPath = [](ButtonRig& r) { return r.errors.Take(); };
    auto clickEditButton = [](ButtonRig& r) {
        sim::Click(r.edit->ButtonContainer()->Button(), 4, 4);
        Application->ProcessMessages();
    };
    {
        auto c = Case<ButtonRig>("TExEditBtn", "OnClickBtn", "click the button");
        c.Make = make;
        c.Arm = [](ButtonRig& r, TFaultPlan& p) { r.edit->OnClickBtn = p.Handler(); };
        c.Run = clickEditButton;
        c.ErrorPath = errorPath;
        list.push_back(c);
    }
    {
        auto c = Case<ButtonRig>("TExEditBtn", "OnClickBtn", "F4");
        c.Make = make;
        c.Arm = [](ButtonRig& r, TFaultPlan& p) { r.edit->OnClickBtn = p.Handler(); };
        c.Run = [](ButtonRig& r) {
            r.edit->SetFocus();
            sim::KeyDown(VK_F4, {}, r.edit);
            if (r.edit) sim::KeyUp(VK_F4, {}, r.edit);
        };
        c.ErrorPath = errorPath;
        list.push_back(c);
    }
    {
        auto c = Case<ButtonRig>("TExEditBtn", "FireButtonClick", "click the button");
        c.Make = make;
        c.Arm = [](ButtonRig& r, TFaultPlan& p) { r.edit->fire = &p; };
        c.Run = clickEditButton;
        c.ErrorPath = errorPath;
        list.push_back(c);
    }
    {
        auto c = Case<ButtonRig>("TEditButton", "OnClick", "click the button");
        c.Make = make;
        c.Arm = [](ButtonRig& r, TFaultPlan& p) { r.button->OnClick = p.Handler(); };
        c.Run = [](ButtonRig& r) {
            sim::Click(r.button->Button(), 4, 4);
            Application->ProcessMessages();
        };
        c.ErrorPath = errorPath;
        list.push_back(c);
    }
    return list;
}

struct ScrollRig {
    controls_test::Host host;
    AppErrors errors;
    TExScrollBox* box;
    ScrollRig()
    {
        box = new TExScrollBox(&host.form);
        box->SetParent(&host.form);
        box->SetBounds(10, 10, 150, 150);
        auto* big = new TPanel(&host.form);
        big->SetParent(box);
        big->SetBounds(0, 0, 900, 900);
        host.Show();
    }
    std::string State()
    {
        return "h=" + Num(box->HorzScrollBar()->Position()) + " v=" + Num(box->VertScrollBar()->Position());
    }
    void Paint() { ASSERT_NE(host.Image(), nullptr); }
};

// A line down (or right) and the end of the scroll, as the scroll bar sends
// them; the box is scrolled back to the top for a run again.
std::vector<TInjectionCase<ScrollRig>> ScrollCases()
{
    std::vector<TInjectionCase<ScrollRig>> list;
    struct TScrollEvent {
        const char* Name;
        unsigned Msg;
        rtl::TNotifyEvent TExScrollBox::*Event;
    };
    const TScrollEvent events[] = {{"OnVScroll", WM_VSCROLL, &TExScrollBox::OnVScroll},
                                   {"OnVScrollEnd", WM_VSCROLL, &TExScrollBox::OnVScrollEnd},
                                   {"OnHScroll", WM_HSCROLL, &TExScrollBox::OnHScroll},
                                   {"OnHScrollEnd", WM_HSCROLL, &TExScrollBox::OnHScrollEnd}};
    for (const auto& e : events) {
        auto c = Case<ScrollRig>("TExScrollBox", e.Name, "scroll a line and end");
        c.Make = [] { return std::make_unique<ScrollRig>(); };
        c.Arm = [event = e.Event](ScrollRig& r, TFaultPlan& p) { r.box->*event = p.Handler(); };
        c.Run = [msg = e.Msg](ScrollRig& r) {
            r.box->Perform(msg, SB_LINEDOWN, 0);
            r.box->Perform(msg, SB_ENDSCROLL, 0);
        };
        c.Undo = [](ScrollRig& r) {
            r.box->HorzScrollBar()->SetPosition(0);
            r.box->VertScrollBar()->SetPosition(0);
        };
        list.push_back(c);
    }
    return list;
}

template <class Rig>
void RunAll(const std::vector<TInjectionCase<Rig>>& cases)
{
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Class + "." + c.Event + " / " + c.Operation);
        const auto result = RunInjection(c);
        for (const auto& p : result.Problems) ADD_FAILURE() << p;
    }
}

// -- the freeing mode: the handler frees instead of raising

template <class Rig>
using TFree = std::pair<std::string, std::function<void(Rig&)>>;

// The events a caller answers by freeing what they are about: a close, a
// click, a change of page, an end of collapse.  Not: a paint, a resize or a
// layout hook (the control is being laid out; a caller frees it from there
// through a queued release, as a form's Release does), a validation or a
// clipboard notice (asked in the middle of an edit).
const std::set<std::string> kFreeingEvents = {"OnClose", "OnCanClose", "OnChange", "OnCanChange", "OnShow", "OnHide",
                                              "OnMinimize", "OnMaximize", "OnEndCollapsExpand"};
// Every click (a caption's, a label's, a button's) is one too; not a double
// click: the second click of the simulated pair would go to the freed control.
bool FreeingEvent(const std::string& event)
{
    std::string lower = event;
    for (char& ch : lower) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    if (lower.find("dblclick") != std::string::npos) return false;
    return kFreeingEvents.count(event) || lower.find("click") != std::string::npos;
}
// A panel's resize while its group places it is answered by freeing too: a
// handler there may remove a panel of the group, or the group.
const std::set<std::pair<std::string, std::string>> kFreeingResizes = {{"TExPanelGroup", "OnResize"}};

// Freeing runs found to corrupt memory and not mended yet (event, what is
// freed), skipped (a run would crash the suite) and printed as left: none.
const std::set<std::pair<std::string, std::string>> kFreeingLeft = {};

// Each case of those events again for every thing its handler may free,
// with the cases' events printed as the freeing table.
template <class Rig>
void RunFreeingAll(const std::vector<TInjectionCase<Rig>>& cases, const std::vector<TFree<Rig>>& frees)
{
    for (auto c : cases) {
        if (!FreeingEvent(c.Event) && !kFreeingResizes.count({c.Class, c.Event})) continue;
        for (const auto& [what, free] : frees) {
            c.Free = free;
            if (kFreeingLeft.count({c.Event, what})) {
                std::cout << "freeing: " << c.Class << " | " << c.Event << " | " << c.Operation << " | " << what
                          << " | left" << std::endl;
                continue;
            }
            SCOPED_TRACE(c.Class + "." + c.Event + " / " + c.Operation + " / frees " + what);
            const auto result = tectest::RunFreeing(c);
            std::cout << "freeing: " << c.Class << " | " << c.Event << " | " << c.Operation << " | " << what << " | "
                      << result.Calls << " calls" << std::endl;
            for (const auto& p : result.Problems) ADD_FAILURE() << p;
        }
    }
}

void RemoveGroupPanel(GroupRig& r, TCustomExPanel* p)
{
    for (int i = 0; i < r.group->PanelCount(); ++i)
        if (r.group->Panels(i) == p) {
            r.group->RemovePanel(i);
            return;
        }
}

} // namespace

TEST(ControlsFailureInjection, CaptionPanel) { RunAll(PanelCases()); }
TEST(ControlsFailureInjection, PanelGroup) { RunAll(GroupCases()); }
TEST(ControlsFailureInjection, PageControlAndSheets) { RunAll(PageCases()); }
TEST(ControlsFailureInjection, Edit) { RunAll(EditCases()); }
TEST(ControlsFailureInjection, CaptionClicks) { RunAll(CaptionClickCases()); }
TEST(ControlsFailureInjection, EditButtons) { RunAll(ButtonCases()); }
TEST(ControlsFailureInjection, ScrollBox) { RunAll(ScrollCases()); }

// A handler frees the control it is called from, or the panel or sheet its
// event is about, as a caller removing a closed panel or sheet does: the
// control touches nothing freed afterwards (run under the sanitizers), no
// exception comes out, and the form paints and goes cleanly.
TEST(ControlsFailureInjection, AHandlerFreeingItsControlLeavesNothingDangling)
{
    RunFreeingAll(PanelCases(), {{"the panel", [](PanelRig& r) { delete r.panel; }}});
    RunFreeingAll(GroupCases(), {{"a grouped panel", [](GroupRig& r) { RemoveGroupPanel(r, r.panels[1]); }},
                                 {"the group", [](GroupRig& r) { delete r.group; }}});
    RunFreeingAll(PageCases(), {{"the first sheet", [](PageRig& r) { delete r.host.sheets[0]; }},
                                {"the page control", [](PageRig& r) { delete r.host.pc; }}});
    RunFreeingAll(CaptionClickCases(), {{"the panel", [](PanelRig& r) { delete r.panel; }}});
    RunFreeingAll(EditCases(), {{"the edit", [](EditRig& r) { delete r.edit; }}});
    RunFreeingAll(ButtonCases(), {{"the edit", [](ButtonRig& r) { delete std::exchange(r.edit, nullptr); }},
                                  {"the button", [](ButtonRig& r) { delete std::exchange(r.button, nullptr); }}});
}

// A multi-line control holds its drawing back while a page changes: every
// way of changing the page, a key's included, resumes it at the end.
TEST(ControlsFailureInjection, EveryPageChangeResumesTheDrawing)
{
    for (const auto& c : PageCases()) {
        SCOPED_TRACE(c.Class + "." + c.Event + " / " + c.Operation);
        TFaultPlan plan;
        auto r = c.Make();
        c.Arm(*r, plan);
        c.Run(*r);
        EXPECT_EQ(r->host.pc->UpdateCount(), 0);
        r->Paint();
    }
}

namespace {

// -- the reshaping mode: the handler changes what the operation works on

// Exactly one sheet shows, the active one, and its tab is the selected tab.
std::string OneActiveSheetShown(PageRig& r)
{
    TExTabSheet* active = r.host.pc->ActivePage();
    int shown = 0;
    for (auto* sheet : r.host.sheets) shown += sheet->ExPageControl() && sheet->Visible();
    if (!active) return "no active page";
    if (shown != 1 || !active->Visible()) return Num(shown) + " sheets shown; the active one " + (active->Visible() ? "too" : "not");
    if (r.host.pc->TabIndex() != active->TabIndex())
        return "tab " + Num(r.host.pc->TabIndex()) + " selected, the active page's is " + Num(active->TabIndex());
    return "";
}

// The panel ends in the state its handler asked for last (the operation's
// own request came first), not moving, at the height of that state.
std::string PanelInTheStateAskedLast(PanelRig& r, int asked)
{
    TCustomExPanel* p = r.panel;
    std::string wrong;
    if (asked >= 0 && p->Collaps() != (asked != 0)) wrong += "collaps " + Num(p->Collaps()) + ", asked " + Num(asked) + "; ";
    if (p->Collapsing()) wrong += "still collapsing; ";
    if (p->Collaps() ? p->Height() >= 120 : p->Height() != 120) wrong += "height " + Num(p->Height()) + "; ";
    return wrong;
}

// The group's layout is the one a fresh arrangement of the same states gives.
std::string GroupAsArrangedAfresh(GroupRig& r)
{
    const std::string now = r.State();
    const int w = r.group->Width();
    r.group->SetWidth(w - 1);
    r.group->SetWidth(w);
    const std::string fresh = r.State();
    return now == fresh ? "" : "layout " + now + "\n  fresh  " + fresh;
}

template <class Rig>
void RunReshapingAll(const std::vector<TInjectionCase<Rig>>& cases, const char* what,
                     const std::function<void(Rig&)>& reshape, const std::function<std::string(Rig&)>& whole)
{
    for (const auto& c : cases) {
        if (c.Operation == "paint") continue;  // a paint changes nothing the handler could move
        SCOPED_TRACE(c.Class + "." + c.Event + " / " + c.Operation + " / handler " + what);
        const auto result = tectest::RunReshaping(c, reshape, whole);
        std::cout << "reshaping: " << c.Class << " | " << c.Event << " | " << c.Operation << " | " << what << " | "
                  << result.Calls << " calls" << std::endl;
        for (const auto& p : result.Problems) ADD_FAILURE() << p;
    }
}

} // namespace

// A change handler that hides the multi-line page control (and may raise
// too): shown again, nothing stays held back and the tab strip paints as on
// a control that was never hidden.
// A handler switching the page, collapsing or expanding the panel again, or
// collapsing another panel of the group, at each call of each event: the
// control ends whole, in the state the handler asked for last.
TEST(ControlsFailureInjection, AHandlerChangingWhatTheOperationWorksOnLeavesItWhole)
{
    RunReshapingAll<PageRig>(PageCases(), "switches to the third page",
                             [](PageRig& r) { r.host.pc->SetActivePage(r.host.sheets[2]); }, OneActiveSheetShown);
    RunReshapingAll<PageRig>(PageCases(), "switches to the first page",
                             [](PageRig& r) { r.host.pc->SetActivePage(r.host.sheets[0]); }, OneActiveSheetShown);
    int asked = -1;
    RunReshapingAll<PanelRig>(
        PanelCases(), "collapses or expands the panel again",
        [&asked](PanelRig& r) {
            asked = !r.panel->Collaps();
            r.panel->SetCollaps(asked != 0);
        },
        [&asked](PanelRig& r) { return PanelInTheStateAskedLast(r, std::exchange(asked, -1)); });
    RunReshapingAll<GroupRig>(GroupCases(), "collapses the last panel",
                              [](GroupRig& r) { r.panels[2]->SetCollaps(!r.panels[2]->Collaps()); },
                              GroupAsArrangedAfresh);
    RunReshapingAll<GroupRig>(GroupCases(), "opens every panel", [](GroupRig& r) { r.group->OpenAllPanels(); },
                              GroupAsArrangedAfresh);
}

// The two ways a sheet's handler turns to a third page while the control
// switches from the first to the second: the third page is active, alone
// shown, its tab selected.
TEST(ControlsFailureInjection, ASheetHandlerTurningToAnotherPageMidSwitchGetsThatPage)
{
    for (bool onShow : {true, false}) {
        SCOPED_TRACE(onShow ? "the new sheet's OnShow" : "the old sheet's OnHide");
        PageRig r;
        r.host.pc->SetActivePage(r.host.sheets[0]);
        bool once = true;
        auto turn = [&r, &once](rtl::TObject*) {
            if (std::exchange(once, false)) r.host.pc->SetActivePage(r.host.sheets[2]);
        };
        if (onShow) r.host.sheets[1]->OnShow = turn;
        else r.host.sheets[0]->OnHide = turn;
        r.host.pc->SetActivePage(r.host.sheets[1]);
        EXPECT_EQ(r.host.pc->ActivePage(), r.host.sheets[2]);
        EXPECT_EQ(OneActiveSheetShown(r), "");
    }
}

// Asked to expand while its collapse animation runs (a click pumped between
// the steps), the panel expands once the animation ends: the OnMaximize
// fired then tells of a change that happens.  OpenAllPanels during a
// collapse opens that panel too.
TEST(ControlsFailureInjection, AnExpandAskedDuringTheCollapseAnimationHappensAfterIt)
{
    {
        PanelRig r;
        std::vector<std::string> heard;
        int resizes = 0;
        r.panel->OnMaximize = [&heard](rtl::TObject*) { heard.push_back("max"); };
        r.panel->OnResize = [&r, &resizes](rtl::TObject*) {
            if (++resizes == 2) r.panel->SetCollaps(false);
        };
        r.panel->SetCollaps(true);
        EXPECT_EQ(heard, std::vector<std::string>{"max"});
        EXPECT_FALSE(r.panel->Collaps());
        EXPECT_EQ(r.panel->Height(), 120);
    }
    {
        GroupRig r;
        int resizes = 0;
        r.panels[0]->OnResize = [&r, &resizes](rtl::TObject*) {
            if (++resizes == 2) r.group->OpenAllPanels();
        };
        r.panels[0]->SetCollaps(true);
        for (auto* p : r.panels) EXPECT_FALSE(p->Collaps());
        EXPECT_EQ(GroupAsArrangedAfresh(r), "");
    }
}

TEST(ControlsFailureInjection, AHandlerHidingThePageControlHoldsNoDrawingBack)
{
    enum class TWhich { Change, CanChange };
    auto tabStrip = [](TWhich which, bool hide, bool raise) {
        PageRig r;
        int calls = 0;
        auto handler = [&r, &calls, hide, raise] {
            if (++calls != 1) return;
            if (hide) r.host.pc->SetVisible(false);
            if (raise) throw tectest::TInjectedFault(1);
        };
        if (which == TWhich::Change) r.host.pc->OnChange = [handler](rtl::TObject*) { handler(); };
        else r.host.pc->OnCanChange = [handler](rtl::TObject*, int, int, bool&) { handler(); };
        r.host.ClickTab(1);
        r.host.pc->SetVisible(true);
        Application->ProcessMessages();
        EXPECT_EQ(r.host.pc->UpdateCount(), 0);
        r.host.ClickTab(2);
        EXPECT_EQ(r.host.pc->ActivePageIndex(), 2);
        EXPECT_EQ(r.host.pc->UpdateCount(), 0);
        r.host.pc->Invalidate();
        auto img = r.host.Image();
        std::vector<TColor> px;
        for (int y = 0; y < 60; ++y)
            for (int x = 0; x < controls_test::kW; ++x) px.push_back(r.host.Px(*img, x, y));
        return px;
    };
    for (TWhich which : {TWhich::Change, TWhich::CanChange})
        for (bool raise : {false, true}) {
            SCOPED_TRACE(std::string(which == TWhich::Change ? "OnChange" : "OnCanChange") + (raise ? " raising" : ""));
            EXPECT_TRUE(tabStrip(which, true, raise) == tabStrip(which, false, false));
        }
}

// Freeing the active sheet while the focus is in it: the focus moves to
// the next page, whose enter handler raises.  A destructor cannot pass the
// raise on: it goes to the application's handler, the sheet is out of the
// control, and the control works on.
TEST(ControlsFailureInjection, FreeingTheActiveSheetWithARaisingHandlerLeavesTheControlWhole)
{
    PageRig r;
    auto* edit = new TEdit(&r.host.form);
    edit->SetParent(r.host.sheets[0]);
    edit->SetBounds(10, 10, 80, 20);
    r.host.pc->SetActivePageIndex(0);
    edit->SetFocus();
    Application->ProcessMessages();
    ASSERT_EQ(r.host.form.ActiveControl(), edit);
    int raised = 0;
    for (auto* s : r.host.sheets)
        s->OnEnter = [&raised](rtl::TObject*) {
            ++raised;
            throw tectest::TInjectedFault(1);
        };
    delete r.host.sheets[0];
    r.host.sheets.erase(r.host.sheets.begin());
    ASSERT_GE(raised, 1) << "freeing the sheet reached no handler";
    EXPECT_TRUE(r.errors.Take());
    EXPECT_EQ(r.host.pc->PageCount(), 2);
    for (auto* s : r.host.sheets) s->OnEnter = nullptr;
    r.host.ClickTab(1);
    EXPECT_EQ(r.host.pc->ActivePageIndex(), 1);
    r.Paint();
}

// Freeing a control re-aligns its siblings from its destructor: a raising
// OnResize there goes to the application's handler (a destructor cannot
// pass it on), the sibling takes the freed space, and every control goes
// on working.  Freed directly, by the form's destruction, and by a
// FreeOnClose panel's close button.
TEST(ControlsFailureInjection, ARaiseWhileAControlIsFreedGoesToTheApplicationsHandler)
{
    enum class TFree { Delete, CloseButton, WholeForm };
    for (TFree how : {TFree::Delete, TFree::CloseButton, TFree::WholeForm}) {
        SCOPED_TRACE(static_cast<int>(how));
        NoDelay noDelay;
        AppErrors errors;
        auto host = std::make_unique<controls_test::Host>(400, 300);
        auto* top = new TExPanel(&host->form);
        top->SetParent(&host->form);
        top->SetAlign(TAlign::alTop);
        top->SetHeight(60);
        top->Caption()->SetVisible(true);
        top->Caption()->SetCloseButton(true);
        top->SetFreeOnClose(true);
        auto* client = new TExPanel(&host->form);
        client->SetParent(&host->form);
        client->SetAlign(TAlign::alClient);
        host->Show();
        int calls = 0;
        client->OnResize = [&calls](rtl::TObject*) {
            ++calls;
            throw tectest::TInjectedFault(calls);
        };
        EXPECT_NO_THROW({
            if (how == TFree::Delete) delete top;
            if (how == TFree::CloseButton) {
                sim::Click(top, top->Width() - 2 - 6, 2 + 6);
                for (int i = 0; i < 3; ++i) Application->ProcessMessages();
            }
            if (how == TFree::WholeForm) host.reset();
        });
        if (how == TFree::WholeForm) continue;   // destroyed cleanly is the check
        EXPECT_GE(calls, 1) << "freeing the panel re-aligned nothing";
        EXPECT_TRUE(errors.Take());
        EXPECT_EQ(host->form.ControlCount(), 1);
        EXPECT_EQ(client->Top(), 0);
        client->OnResize = nullptr;
        host->form.SetHeight(host->form.Height() + 10);
        EXPECT_EQ(client->Top(), 0);
        ASSERT_NE(host->Image(), nullptr);
    }
}

// An edit that keeps its value in a store that cannot be written (a folder
// where the file should be): freeing it tells the application's handler of
// the failed save instead of dropping it.
TEST(ControlsFailureInjection, AnEditsFailedSaveWhileFreedGoesToTheApplicationsHandler)
{
    std::string handled;
    Application->OnException = [&](rtl::TObject*, const std::exception& e) { handled = e.what(); };
    const std::string store = (tectest::ScratchDir("edit-freed-store") / "store.ini").string();
    std::filesystem::create_directories(store);
    controls_test::Host h;
    auto* e = new TExEdit(&h.form);
    e->SetName("Amount");
    e->SetParent(&h.form);
    e->Persistence()->Enable = true;
    e->Persistence()->Key = store;
    e->SetText("42");
    EXPECT_NO_THROW(delete e);
    EXPECT_FALSE(handled.empty()) << "the failed save was dropped";
    Application->OnException = nullptr;
}

// Every event declared in the headers is in the table, driven by a case
// above or marked with the reason it is not.
// The end of a scroll-bar drag reaches the caller from the event loop: a
// raising handler goes to the application's handler, not out of whatever
// call pumps the messages next.
TEST(ControlsFailureInjection, ARaisingScrollEndGoesToTheApplicationsHandler)
{
    std::string handled;
    Application->OnException = [&](rtl::TObject*, const std::exception& e) { handled = e.what(); };
    controls_test::Host h;
    auto* box = new TExScrollBox(&h.form);
    box->SetParent(&h.form);
    box->SetBounds(10, 10, 150, 150);
    auto* tall = new TPanel(&h.form);
    tall->SetParent(box);
    tall->SetBounds(0, 0, 120, 900);
    box->OnVScrollEnd = [](rtl::TObject*) { throw std::runtime_error("scroll end raised"); };
    h.Show();
    ASSERT_TRUE(box->VertScrollBar()->IsScrollBarVisible());
    const int x = box->Width() - box->VertScrollBar()->Size() / 2 - 1;
    EXPECT_NO_THROW({
        sim::MouseDown(box, TMouseButton::mbLeft, x, 30);
        for (int y = 34; y <= 60; y += 4) sim::MouseMove(box, x, y, {TShiftStateItem::ssLeft});
        sim::MouseUp(box, TMouseButton::mbLeft, x, 60);
        Application->ProcessMessages();
    });
    EXPECT_EQ(handled, "scroll end raised");
    box->OnVScrollEnd = nullptr;
    Application->OnException = nullptr;
}

// A caller's OnMouseUp that raises on the release ending a press: the press
// ends all the same.  A button is not drawn pressed under a later move with
// no button held, and a later release with no press on it clicks nothing;
// the same release on a tab's close glyph closes nothing.
TEST(ControlsFailureInjection, ARaisingOnMouseUpStillEndsThePress)
{
    AppErrors errors;
    bool armed = true;
    const auto raiseOnce = [&armed](rtl::TObject*, TMouseButton, TShiftState, int, int) {
        if (std::exchange(armed, false)) throw std::runtime_error("injected fault");
    };
    const auto button = [&](const char* name, auto make) {
        SCOPED_TRACE(name);
        controls_test::Host h;
        auto* b = make(&h.form);
        b->SetParent(&h.form);
        h.Show();
        armed = true;
        int clicks = 0;
        b->SetBounds(10, 10, 80, 24);
        b->OnClick = [&clicks](rtl::TObject*) { ++clicks; };
        b->OnMouseUp = raiseOnce;
        sim::MouseDown(b, TMouseButton::mbLeft, 20, 10);
        sim::MouseUp(b, TMouseButton::mbLeft, 20, 10);
        EXPECT_TRUE(errors.Take());
        sim::MouseMove(b, 21, 11);
        EXPECT_NE(b->State(), TButtonState::bsDown) << "drawn pressed with no button held";
        sim::MouseUp(b, TMouseButton::mbLeft, 21, 11);
        EXPECT_EQ(clicks, 0) << "a release with no press clicked it";
        sim::MouseDown(b, TMouseButton::mbLeft, 20, 10);
        sim::MouseUp(b, TMouseButton::mbLeft, 20, 10);
        EXPECT_EQ(clicks, 1) << "the next press and release is a click";
    };
    button("tool button", [](TForm* form) { return new TExToolButton(form); });
    button("speed button", [](TForm* form) { return new TSpeedButton(form); });
    {
        SCOPED_TRACE("close glyph");
        controls_test::PageHost h(1);
        int closes = 0;
        h.sheets[0]->SetShowClose(true);
        h.sheets[0]->OnClose = [&closes](rtl::TObject*) { ++closes; };
        h.Show();
        h.pc->OnMouseUp = raiseOnce;
        armed = true;
        const TRect r = h.pc->PageTabRect(0);
        const int gx = r.Left + 6, gy = r.Top + 7;
        ASSERT_TRUE(h.pc->PtInCloseGlyph(0, gx, gy));
        sim::MouseDown(h.pc, TMouseButton::mbLeft, gx, gy);
        sim::MouseUp(h.pc, TMouseButton::mbLeft, gx, gy);
        EXPECT_TRUE(errors.Take());
        sim::MouseUp(h.pc, TMouseButton::mbLeft, gx, gy);
        EXPECT_EQ(closes, 0) << "a release with no press closed the tab";
    }
    {
        SCOPED_TRACE("splitter");
        controls_test::Host h;
        auto* side = new TPanel(&h.form);
        side->SetParent(&h.form);
        side->SetAlign(TAlign::alLeft);
        side->SetWidth(100);
        auto* splitter = new TSplitter(&h.form);
        splitter->SetParent(&h.form);
        splitter->SetAlign(TAlign::alLeft);
        splitter->SetLeft(100);
        h.Show();
        splitter->OnMouseUp = raiseOnce;
        armed = true;
        sim::MouseDown(splitter, TMouseButton::mbLeft, 1, 10);
        sim::MouseUp(splitter, TMouseButton::mbLeft, 1, 10);
        EXPECT_TRUE(errors.Take());
        sim::MouseMove(splitter, 3, 10);   // within the splitter: its own moves
        EXPECT_EQ(side->Width(), 100) << "a move with no button held sized the panel";
    }
}

TEST(ControlsFailureInjection, EventTableMatchesTheHeaders)
{
    std::set<std::pair<std::string, std::string>> driven;
    auto note = [&](const auto& cases) {
        for (const auto& c : cases) driven.insert({c.Class, c.Event});
    };
    note(PanelCases());
    note(GroupCases());
    note(PageCases());
    note(EditCases());
    note(CaptionClickCases());
    note(ButtonCases());
    note(ScrollCases());
    driven.merge(controls_failure_events::InputDrivenEvents());
    const auto problems = tectest::CheckEventTable(std::string(TEC_SOURCE_DIR) + "/controls",
                                                   std::string(TEC_SOURCE_DIR) + "/tests/controls/failure_events.txt",
                                                   driven);
    for (const auto& p : problems) ADD_FAILURE() << p;
}

} // namespace failure_injection_test
