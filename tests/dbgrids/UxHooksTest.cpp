// Window-procedure hook chains on a headless control, and the helpers.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include <string>
#include <vector>

#include "dbgrids/UxHooks.h"
#include "dbgrids/UxUtils.h"
#include "platform/gui/ExtCtrls.h"
#include "platform/gui/Forms.h"
#include "platform/gui/StdCtrls.h"
#include "platform/rtl/ComponentStream.h"
#include "platform/rtl/Streams.h"

using namespace dbgrids;
using gui::TMessage;

namespace {

constexpr uint32_t kProbe = gui::WM_USER + 77;

// A party with named hooks that records the calls.
struct TParty {
    std::string Name;
    std::vector<std::string>* Log;
    bool Handle = false;
    std::function<void()> During{};
    bool Hook(TMessage& m)
    {
        if (m.Msg != kProbe) return false;
        Log->push_back(Name);
        if (During) During();
        return Handle;
    }
    TUxControlHook AsHook() { return MakeUxHook<&TParty::Hook>(this); }
};

struct HooksFixture : ::testing::Test {
    std::unique_ptr<gui::TForm> Form = std::make_unique<gui::TForm>(nullptr);
    gui::TPanel* Panel = nullptr;
    std::vector<std::string> Log;
    TUxWndProcHook Registry;
    void SetUp() override
    {
        Panel = new gui::TPanel(Form.get());
        Panel->SetParent(Form.get());
        auto own = Panel->WindowProc;
        Panel->WindowProc = [this, own](TMessage& m) {
            if (m.Msg == kProbe) Log.push_back("own");
            own(m);
        };
    }
};

} // namespace

TEST_F(HooksFixture, BeforeOwnAfterAndHandledStops)
{
    TParty a{"A", &Log}, b{"B", &Log}, c{"C", &Log};
    EXPECT_TRUE(Registry.RegisterWndProc(Panel, a.AsHook(), TUxHookOrder::hoBeforeMsg));
    Registry.RegisterWndProc(Panel, b.AsHook(), TUxHookOrder::hoBeforeMsg);
    Registry.RegisterWndProc(Panel, c.AsHook(), TUxHookOrder::hoAfterMsg);
    Panel->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"A", "B", "own", "C"}));
    Log.clear();
    a.Handle = true;
    Panel->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"A"}));
    EXPECT_FALSE(Registry.RegisterWndProc(nullptr, a.AsHook(), TUxHookOrder::hoBeforeMsg));
    EXPECT_FALSE(Registry.RegisterWndProc(Panel, TUxControlHook{}, TUxHookOrder::hoBeforeMsg));
}

TEST_F(HooksFixture, ChangesDuringADispatch)
{
    TParty a{"A", &Log}, b{"B", &Log}, late{"late", &Log};
    a.During = [&] {
        Registry.RegisterWndProc(Panel, late.AsHook(), TUxHookOrder::hoBeforeMsg);
        Registry.UnRegisterWndProc(Panel, b.AsHook(), TUxHookOrder::hoBeforeMsg);
    };
    Registry.RegisterWndProc(Panel, a.AsHook(), TUxHookOrder::hoBeforeMsg);
    Registry.RegisterWndProc(Panel, b.AsHook(), TUxHookOrder::hoBeforeMsg);
    Panel->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"A", "late", "own"}));  // B removed, late added: both in this dispatch
}

TEST_F(HooksFixture, RemovingTheLastHookRestoresTheProcedure)
{
    TParty a{"A", &Log}, b{"B", &Log};
    Registry.RegisterWndProc(Panel, a.AsHook(), TUxHookOrder::hoBeforeMsg);
    Registry.RegisterWndProc(Panel, b.AsHook(), TUxHookOrder::hoAfterMsg);
    Registry.UnRegisterWndProc(Panel, a.AsHook(), TUxHookOrder::hoBeforeMsg);
    Registry.UnRegisterWndProc(Panel, b.AsHook(), TUxHookOrder::hoAfterMsg);
    Panel->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"own"}));
    EXPECT_EQ(Registry.HookInfoCount(), 1);  // unhooked but still listed
}

TEST_F(HooksFixture, DestroyingTheControlInsideAHook)
{
    TParty a{"A", &Log}, b{"B", &Log}, after{"after", &Log};
    a.During = [&] {
        delete Panel;
        Panel = nullptr;
    };
    Registry.RegisterWndProc(Panel, a.AsHook(), TUxHookOrder::hoBeforeMsg);
    Registry.RegisterWndProc(Panel, b.AsHook(), TUxHookOrder::hoBeforeMsg);
    Registry.RegisterWndProc(Panel, after.AsHook(), TUxHookOrder::hoAfterMsg);
    gui::TPanel* p = Panel;
    p->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"A"}));
    EXPECT_EQ(Registry.HookInfoCount(), 0);
    EXPECT_EQ(TUxReleaser::Instance().WaitingCount(), 1);
    gui::Application->ProcessMessages();
    EXPECT_EQ(TUxReleaser::Instance().WaitingCount(), 0);  // freed from the message loop
}

// Handle hooks subclass a window through its handle: a window that is not
// a control as well as a control's.  WM_DESTROY makes the hook object let
// go: the window gets its own procedure back, and the object leaves the
// registry and is freed by the releaser.
TEST_F(HooksFixture, HandleHooksAndWmDestroy)
{
    const gui::HWND window = gui::AllocateHWnd([this](TMessage& m) {
        if (m.Msg == kProbe) Log.push_back("own"), m.Result = 42;
        if (m.Msg == gui::WM_DESTROY) Log.push_back("destroy");
    });
    TParty a{"A", &Log}, b{"B", &Log};
    EXPECT_TRUE(Registry.RegisterWndProc(window, a.AsHook(), TUxHookOrder::hoBeforeMsg));
    EXPECT_TRUE(Registry.RegisterWndProc(window, b.AsHook(), TUxHookOrder::hoAfterMsg));
    EXPECT_FALSE(Registry.RegisterWndProc(gui::HWND(0), a.AsHook(), TUxHookOrder::hoBeforeMsg));
    EXPECT_EQ(gui::SendMessage(window, kProbe), 42);  // the window's own result
    EXPECT_EQ(Log, (std::vector<std::string>{"A", "own", "B"}));
    EXPECT_EQ(Registry.HookInfoCount(), 1);

    Log.clear();
    EXPECT_TRUE(Registry.UnRegisterWndProc(window, b.AsHook(), TUxHookOrder::hoAfterMsg));
    EXPECT_FALSE(Registry.UnRegisterWndProc(Panel->Handle(), b.AsHook(), TUxHookOrder::hoAfterMsg));
    gui::SendMessage(window, gui::WM_DESTROY);
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy"}));  // A saw no probe
    EXPECT_EQ(Registry.HookInfoCount(), 0);
    EXPECT_EQ(TUxReleaser::Instance().WaitingCount(), 1);
    Log.clear();
    gui::SendMessage(window, kProbe);  // still there: its own procedure, no hook
    EXPECT_EQ(Log, (std::vector<std::string>{"own"}));
    gui::Application->ProcessMessages();
    EXPECT_EQ(TUxReleaser::Instance().WaitingCount(), 0);

    // Deallocating tells the window, and its hooks let go.
    Log.clear();
    Registry.RegisterWndProc(window, a.AsHook(), TUxHookOrder::hoBeforeMsg);
    gui::DeallocateHWnd(window);
    EXPECT_EQ(Log, (std::vector<std::string>{"destroy"}));
    EXPECT_EQ(Registry.HookInfoCount(), 0);
    gui::Application->ProcessMessages();
    EXPECT_EQ(TUxReleaser::Instance().WaitingCount(), 0);

    // A control's handle: its WindowProc, hooked apart from control hooks.
    Log.clear();
    TParty c{"C", &Log};
    Registry.RegisterWndProc(Panel->Handle(), a.AsHook(), TUxHookOrder::hoBeforeMsg);
    Registry.RegisterWndProc(Panel, c.AsHook(), TUxHookOrder::hoBeforeMsg);
    EXPECT_EQ(Registry.HookInfoCount(), 2);
    Panel->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"C", "A", "own"}));
    Registry.UnRegisterWndProc(Panel, c.AsHook(), TUxHookOrder::hoBeforeMsg);
    Registry.UnRegisterWndProc(Panel->Handle(), a.AsHook(), TUxHookOrder::hoBeforeMsg);
}

TEST_F(HooksFixture, WindowHookComponent)
{
    TUxWindowHook hook(Form.get());
    hook.SetBeforeMessage([&](rtl::TObject*, TMessage& m, bool& handled) {
        if (m.Msg == kProbe) Log.push_back("before");
        handled = false;
    });
    EXPECT_TRUE(hook.Active());
    Panel->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"own"}));  // no control: nothing registered
    Log.clear();
    hook.SetControl(Panel);
    Panel->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"before", "own"}));
    Log.clear();
    hook.UnHookControl();
    Panel->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"own"}));
}

// A hooked control that leaves the hook's owner is dropped through the
// setter: the hook's handlers leave the control, so freeing the hook later
// leaves nothing of it in the control's chain.
TEST_F(HooksFixture, WindowHookLetsGoOfAControlThatChangesOwner)
{
    auto* hook = new TUxWindowHook(Form.get());
    hook->SetBeforeMessage([&](rtl::TObject*, TMessage& m, bool&) {
        if (m.Msg == kProbe) Log.push_back("before");
    });
    hook->SetControl(Panel);
    rtl::TComponent other(nullptr);
    other.InsertComponent(Panel);
    EXPECT_EQ(hook->Control(), nullptr);
    EXPECT_TRUE(hook->Active());
    Panel->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"own"}));
    delete hook;
    Log.clear();
    Panel->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"own"}));
}

// A hooked control destroyed while the hook watches it: the hook hears of
// it before the registry does (the registry asked first) and lets go
// without touching the half-destroyed control.
TEST_F(HooksFixture, WindowHookOnADestroyedControl)
{
    TParty first{"first", &Log};
    GlobalWndProcHook().RegisterWndProc(Panel, first.AsHook(), TUxHookOrder::hoBeforeMsg);
    GlobalWndProcHook().UnRegisterWndProc(Panel, first.AsHook(), TUxHookOrder::hoBeforeMsg);
    rtl::TComponent other(nullptr);
    TUxWindowHook hook(&other);
    hook.SetBeforeMessage([&](rtl::TObject*, TMessage& m, bool&) {
        if (m.Msg == kProbe) Log.push_back("before");
    });
    hook.SetControl(Panel);
    Panel->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"before", "own"}));
    delete Panel;
    Panel = nullptr;
    EXPECT_EQ(hook.Control(), nullptr);
    gui::Application->ProcessMessages();  // the registry's hook object is freed
}

// The hook's events are published, and assigning them through the type
// information goes through the setters: a handler assigned there is
// registered (behind the hooks already there), a cleared one unregistered.
TEST_F(HooksFixture, WindowHookEventsArePublishedAndWiredThroughTheSetters)
{
    const rtl::TClassInfo& cls = TUxWindowHook::StaticClassInfo();
    for (const char* name : {"BeforeMessage", "AfterMessage"}) {
        const rtl::TPropInfo* prop = rtl::GetPropInfo(cls, name);
        ASSERT_NE(prop, nullptr) << name;
        EXPECT_EQ(prop->Kind(), rtl::TTypeKind::tkMethod) << name;
        EXPECT_EQ(prop->PropType()->Name(), "TUxHookMessageEvent") << name;
    }
    ASSERT_NE(rtl::GetPropInfo(cls, "Active"), nullptr);
    EXPECT_TRUE(rtl::GetPropInfo(cls, "Active")->PropType()->IsBoolean());
    ASSERT_NE(rtl::GetPropInfo(cls, "Control"), nullptr);
    EXPECT_EQ(rtl::GetPropInfo(cls, "Control")->Kind(), rtl::TTypeKind::tkClass);

    TUxWindowHook hook(Form.get());
    hook.SetControl(Panel);
    const rtl::TPropInfo* before = rtl::GetPropInfo(&hook, "BeforeMessage");
    const rtl::TPropInfo* after = rtl::GetPropInfo(&hook, "AfterMessage");
    auto logAs = [&](std::string name) {
        return TUxHookMessageEvent([this, name](rtl::TObject*, TMessage& m, bool&) {
            if (m.Msg == kProbe) Log.push_back(name);
        });
    };
    EXPECT_TRUE(before->SetEvent(&hook, logAs("hook")));
    EXPECT_TRUE(after->SetEvent(&hook, logAs("hook after")));
    EXPECT_FALSE(before->SetEvent(&hook, rtl::TNotifyEvent{}));  // not its type
    EXPECT_TRUE(before->IsEventAssigned(&hook));
    TParty other{"other", &Log};
    GlobalWndProcHook().RegisterWndProc(Panel, other.AsHook(), TUxHookOrder::hoBeforeMsg);
    Panel->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"hook", "other", "own", "hook after"}));

    Log.clear();
    before->ClearEvent(&hook);
    after->ClearEvent(&hook);
    EXPECT_FALSE(hook.BeforeMessage());
    Panel->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"other", "own"}));
    Log.clear();
    before->SetEvent(&hook, logAs("hook"));
    Panel->Perform(kProbe);
    EXPECT_EQ(Log, (std::vector<std::string>{"other", "hook", "own"}));  // registered anew, at the end
    GlobalWndProcHook().UnRegisterWndProc(Panel, other.AsHook(), TUxHookOrder::hoBeforeMsg);
}

TEST_F(HooksFixture, WindowHookStoresIsFormInPlaceOfItsOwnerForm)
{
    auto streamed = [](TUxWindowHook& hook) {
        rtl::TMemoryStream s;
        rtl::WriteComponentToStream(s, &hook);
        return std::string(reinterpret_cast<const char*>(s.Memory()), static_cast<size_t>(s.Size()));
    };
    TUxWindowHook onForm(Form.get());
    onForm.SetControl(Form.get());
    std::string bytes = streamed(onForm);
    EXPECT_NE(bytes.find("IsForm"), std::string::npos);
    EXPECT_EQ(bytes.find("Control"), std::string::npos);

    // Read into a hook owned by another form: True hooks that owner.
    gui::TForm other(nullptr);
    TUxWindowHook read(&other);
    rtl::TMemoryStream in;
    in.WriteBuffer(bytes.data(), static_cast<int64_t>(bytes.size()));
    in.SetPosition(0);
    rtl::ReadComponentFromStream(in, &read);
    EXPECT_EQ(read.Control(), &other);

    // A hook on another control writes no IsForm.
    TUxWindowHook onPanel(Form.get());
    onPanel.SetControl(Panel);
    EXPECT_EQ(streamed(onPanel).find("IsForm"), std::string::npos);
}

TEST(UxUtils, NthWordAndStorageNames)
{
    EXPECT_EQ(NthWord(3, "10,20, 30,40", ", "), "30");
    EXPECT_EQ(NthWord(5, "10,20, 30,40", ", "), "");
    EXPECT_EQ(NthWordStart(5, "10,20, 30,40", ", "), 0);
    EXPECT_EQ(NthWordStart(3, "10,20, 30,40", ", "), 8);
    EXPECT_EQ(NthWord(1, ",,a", ", "), "a");
}

namespace {
class TMainForm : public gui::TForm {
public:
    using gui::TForm::TForm;
};
} // namespace

TEST(UxUtils, ComponentStorageName)
{
    TMainForm form(nullptr);
    auto* grid = new gui::TPanel(&form);
    grid->SetName("Grid1");
    grid->SetParent(&form);
    auto* table = new rtl::TComponent(&form);
    table->SetName("Table1");
    std::string cls = form.ClassName();
    EXPECT_EQ(ComponentStorageName(grid), cls + "Grid1");
    EXPECT_EQ(ComponentStorageName(table), cls + ".Table1");
    EXPECT_EQ(ComponentStorageName(&form), cls);
    EXPECT_EQ(ComponentStorageName(nullptr), "");
    EXPECT_EQ(ParentFormOf(grid), &form);
}

// The unit's finalisation at the end of the program frees the objects still
// waiting in the releaser.
TEST(UxHooksDeathTest, WaitingObjectsAreFreedWhenTheProgramEnds)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    struct TMarker : rtl::TObject {
        ~TMarker() override { std::fputs("waiting object freed\n", stderr); }
    };
    EXPECT_EXIT(
        {
            dbgrids::ReleaseLater(new TMarker);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "waiting object freed");
}
