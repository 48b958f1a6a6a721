// A caller's handler that raises in the middle of an operation: the
// exception reaches the caller and the control keeps working afterwards
// (collapse, group arrangement, page change, validation).

#include <gtest/gtest.h>

#include <stdexcept>

#include "ControlsFixture.h"
#include "PageControlFixture.h"
#include "controls/ExEdit.h"
#include "controls/ExPanel.h"
#include "platform/gui/InputSim.h"
#include "platform/gui/StepPause.h"

namespace raising_handlers_test {

using namespace controls;
using namespace gui;
using controls_test::Host;

namespace {

struct Raised : std::runtime_error {
    Raised() : std::runtime_error("raised by the handler") {}
};

struct NoDelay {
    NoDelay() { SetAnimationSleepHandler([](int) {}); }
    ~NoDelay() { SetAnimationSleepHandler(nullptr); }
};

// A handler that raises on its n-th call and counts every call.
struct RaiseOn {
    int n;
    int calls = 0;
    void operator()()
    {
        if (++calls == n) throw Raised();
    }
};

// Faults raised while a window message is handled go to the application's
// error path; this records them instead of showing a message box.
struct AppErrors {
    std::string last;
    AppErrors()
    {
        Application->OnException = [this](rtl::TObject*, const std::exception& e) { last = e.what(); };
    }
    ~AppErrors() { Application->OnException = nullptr; }
};

} // namespace

// A handler raising during the animation leaves the panel collapsed to its
// final height, a later expand works and fires its events, and the panel is
// freed cleanly (no write through a guard left on a dead stack).
TEST(RaisingHandlers, CollapseInterruptedByAHandlerEndsWhole)
{
    NoDelay nd;
    for (const char* where : {"OnResize", "OnEndCollapsExpand"}) {
        SCOPED_TRACE(where);
        Host h(300, 300);
        auto* p = new TExPanel(&h.form);
        p->SetParent(&h.form);
        p->SetBounds(10, 10, 200, 120);
        p->Caption()->SetVisible(true);
        p->SetCollapsSteps(5);
        const int collapsed = p->Caption()->Height() - 2;
        RaiseOn raise{std::string(where) == "OnResize" ? 2 : 1};
        int ends = 0;
        if (std::string(where) == "OnResize") p->OnResize = [&](rtl::TObject*) { raise(); };
        p->OnEndCollapsExpand = [&](rtl::TObject*) {
            ++ends;
            if (std::string(where) == "OnEndCollapsExpand") raise();
        };
        EXPECT_THROW(p->SetCollaps(true), Raised);
        EXPECT_TRUE(p->Collaps());
        EXPECT_FALSE(p->Collapsing());
        EXPECT_EQ(p->Height(), collapsed);

        p->OnResize = nullptr;
        raise.n = 0;
        ends = 0;
        p->SetCollaps(false);
        EXPECT_FALSE(p->Collaps());
        EXPECT_EQ(p->Height(), 120);
        EXPECT_EQ(ends, 1);
        p->SetCollaps(true);
        EXPECT_EQ(p->Height(), collapsed);
        EXPECT_EQ(ends, 2);
        EXPECT_NE(h.Image(), nullptr);
        delete p;
    }
}

// A child's handler raising during the arrangement: the group places every
// panel all the same and keeps arranging the panels added later.
TEST(RaisingHandlers, GroupArrangementInterruptedByAChildEndsWhole)
{
    Host h(400, 500);
    auto* g = new TExPanelGroup(&h.form);
    g->SetParent(&h.form);
    g->SetBevelOuter(TBevelCut::bvNone);
    g->SetBounds(0, 0, 300, 400);
    g->SetScrollSmooth(true);
    g->DefaultPanel()->SetHeight(50);
    TCustomExPanel* first = g->AddPanel();
    g->DefaultPanel()->SetHeight(60);
    TCustomExPanel* second = g->AddPanel();
    RaiseOn raise{1};
    first->OnResize = [&](rtl::TObject*) { raise(); };
    EXPECT_THROW(g->SetWidth(280), Raised);
    EXPECT_EQ(first->Width(), 280 - 16);
    EXPECT_EQ(second->Width(), 280 - 16);
    EXPECT_EQ(second->Top(), 8 + 50 + 8);

    first->OnResize = nullptr;
    g->DefaultPanel()->SetHeight(70);
    TCustomExPanel* third = g->AddPanel();
    EXPECT_EQ(third->Width(), 280 - 16);
    EXPECT_EQ(third->Top(), 134);
    g->SetWidth(300);
    EXPECT_EQ(third->Width(), 300 - 16);
}

// A raising OnCanChange or OnChange of a multi-line page control: the tab
// control's drawing is not left suspended and the next click changes page.
TEST(RaisingHandlers, PageChangeInterruptedByAHandlerKeepsTheControlLive)
{
    for (const char* where : {"OnCanChange", "OnChange"}) {
        SCOPED_TRACE(where);
        controls_test::PageHost h(3);
        h.pc->SetMultiLine(true);
        h.Show();
        RaiseOn raise{1};
        int changes = 0;
        if (std::string(where) == "OnCanChange")
            h.pc->OnCanChange = [&](rtl::TObject*, int, int, bool&) { raise(); };
        h.pc->OnChange = [&](rtl::TObject*) {
            ++changes;
            if (std::string(where) == "OnChange") raise();
        };
        // A click is a window message: the fault goes to the application's
        // error path.
        AppErrors errors;
        h.ClickTab(1);
        EXPECT_EQ(errors.last, Raised().what());
        EXPECT_EQ(h.pc->UpdateCount(), 0);
        const int after = h.pc->ActivePageIndex();
        EXPECT_TRUE(after == 0 || after == 1);

        raise.n = 0;
        changes = 0;
        h.ClickTab(2);
        EXPECT_EQ(h.pc->ActivePageIndex(), 2);
        EXPECT_EQ(changes, 1);
        EXPECT_EQ(h.pc->UpdateCount(), 0);
    }
}

// A raising OnValueValidate reaches the caller once; validation stays on:
// a value the handler rejects still shows the error afterwards.
TEST(RaisingHandlers, ValidationSurvivesARaisingHandler)
{
    Host h;
    auto* e = new TExEdit(&h.form);
    e->SetParent(&h.form);
    e->SetBounds(100, 50, 80, 19);
    e->SetShowError(true);
    RaiseOn raise{1};
    e->OnValueValidate = [&](rtl::TObject*, const std::string& v, bool& ok) {
        raise();
        ok = v != "13";
    };
    AppErrors errors;
    e->SetText("1");
    EXPECT_EQ(errors.last, Raised().what());
    // Not validated: shown in error until the next change validates it.
    EXPECT_TRUE(e->IsError());
    e->SetText("13");
    EXPECT_TRUE(e->IsError());
    e->SetText("12");
    EXPECT_FALSE(e->IsError());
    e->SetText("13");
    EXPECT_TRUE(e->IsError());
}

// The focus look (the wider edit, the focus alignment) goes with the focus
// whatever raises on the way: a validator raising as the focus leaves, or a
// descendant's URL test raising as it comes.  The width is taken back by
// what was added, no more.
struct UrlTestRaises : TExEdit {
    using TExEdit::TExEdit;
    mutable RaiseOn raise{0};
    bool IsURL() const override
    {
        raise();
        return TExEdit::IsURL();
    }
};

TEST(RaisingHandlers, TheFocusLookGoesWithTheFocusWhateverRaises)
{
    struct Case {
        const char* what;
        bool validatorRaises;  // else the URL test raises as the focus comes
    };
    for (const Case c : {Case{"validator", true}, Case{"URL test", false}}) {
        Host h;
        auto* e = new UrlTestRaises(&h.form);
        e->SetParent(&h.form);
        e->SetBounds(100, 20, 80, 19);
        e->SetFocusWidthInc(20);
        e->SetFocusAlign(TEditAlign::eaRight);
        auto* other = new TExEdit(&h.form);
        other->SetParent(&h.form);
        other->SetBounds(100, 100, 80, 19);
        h.Show();
        other->SetFocus();
        Application->ProcessMessages();
        RaiseOn validate{0};
        e->OnValueValidate = [&](rtl::TObject*, const std::string&, bool& ok) {
            ok = true;
            validate();
        };
        AppErrors errors;
        for (int round = 1; round <= 3; ++round) {
            const bool raises = round <= 2;
            if (c.validatorRaises) validate = RaiseOn{raises ? validate.calls + 1 : 0, validate.calls};
            else e->raise = RaiseOn{raises ? e->raise.calls + 1 : 0, e->raise.calls};
            try {
                e->SetFocus();
                Application->ProcessMessages();
            } catch (const Raised&) {
            }
            // A focus entry stopped before the widening leaves the width.
            const bool widened = c.validatorRaises || !raises;
            EXPECT_EQ(e->Width(), widened ? 100 : 80) << c.what << " round " << round;
            try {
                other->SetFocus();
                Application->ProcessMessages();
            } catch (const Raised&) {
            }
            // A validator raising as the focus leaves refuses the change: the
            // focus stays, and its look with it.
            const bool stays = c.validatorRaises && raises;
            EXPECT_EQ(e->Focused(), stays) << c.what << " round " << round;
            EXPECT_EQ(e->Width(), stays ? 100 : 80) << c.what << " round " << round;
            EXPECT_EQ(e->EditAlign(), stays ? TEditAlign::eaRight : TEditAlign::eaLeft) << c.what << " round " << round;
        }
    }
}

} // namespace raising_handlers_test
