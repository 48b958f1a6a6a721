// Every event of the styled controls raising on its 1st, 2nd, ... call
// during the operations that fire it: the fault reaches the caller (or the
// application's error path, for an operation that is a window message), the
// control is as before or as after the operation, works again, paints and is
// destroyed cleanly.  The events come from the table beside this file,
// checked against the headers.

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <utility>

#include "ControlsFixture.h"
#include "PageControlFixture.h"
#include "controls/ExEdit.h"
#include "controls/ExPanel.h"
#include "platform/gui/Clipbrd.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StepPause.h"
#include "tests/common/FailureInjection.h"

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
            s += " [" + Num(p->Collaps()) + " " + Num(p->Left()) + "," + Num(p->Top()) + " " + Num(p->Width()) + "x" +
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
        return "active=" + Num(host.pc->ActivePageIndex()) + " updates=" + Num(host.pc->UpdateCount());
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
    return list;
}

std::vector<TInjectionCase<PageRig>> PageCases()
{
    std::vector<TInjectionCase<PageRig>> list;
    auto make = [] { return std::make_unique<PageRig>(); };
    auto click = [](PageRig& r) { r.host.ClickTab(1); };
    auto back = [](PageRig& r) { r.host.ClickTab(0); };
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
    clip("OnClipboardPaste", "paste", [](EditRig& r, TFaultPlan& p) { r.edit->OnClipboardPaste = p.Handler(); },
         [](TExEdit* e) { e->PasteFromClipboard(); });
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

} // namespace

TEST(ControlsFailureInjection, CaptionPanel) { RunAll(PanelCases()); }
TEST(ControlsFailureInjection, PanelGroup) { RunAll(GroupCases()); }
TEST(ControlsFailureInjection, PageControlAndSheets) { RunAll(PageCases()); }
TEST(ControlsFailureInjection, Edit) { RunAll(EditCases()); }

// Every event declared in the headers is in the table, driven by a case
// above or marked with the reason it is not.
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
    const auto problems = tectest::CheckEventTable(std::string(TEC_SOURCE_DIR) + "/controls",
                                                   std::string(TEC_SOURCE_DIR) + "/tests/controls/failure_events.txt",
                                                   driven);
    for (const auto& p : problems) ADD_FAILURE() << p;
}
