// A handler may assign its own event while it runs; the libraries call a
// copy of every event, never the slot itself.  The check finds a call from
// the slot, plain, behind a condition or through another object, and leaves
// calls from a copy alone.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/SourceCheck.h"

TEST(HandlerCopyCheck, EveryHandlerOfTheLibrariesIsCalledFromACopy)
{
    const tectest::TSourceCheckRun run = tectest::RunSourceCheck("handler-copy-guards.py", TEC_SOURCE_DIR);
    EXPECT_EQ(run.Status, 0) << run.Output;
}

// The slots are the headers' members of a handler type (std::function or an
// alias of it, aliases of aliases too); every call of one is found, whatever
// the layout around it.
TEST(HandlerCopyCheck, TheCheckFindsCallsFromTheSlotAndLeavesCopiesAlone)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("handler-copy-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "grid");
    std::ofstream(root / "grid" / "Sample.h") << R"(
using TNotifyEvent = std::function<void(TObject*)>;
using TDoneEvent = TNotifyEvent;
class TSample {
public:
    TNotifyEvent OnChange;
    TNotifyEvent OnClick;
    TDoneEvent OnDone;
    std::function<bool(int done)> Progress;
    std::function<void()> FDraw;
    void Fire(std::function<void()> undo = nullptr,
              int n = 0);
};
)";
    std::ofstream(root / "grid" / "Sample.cpp") << R"(
void TSample::Plain() { if (OnChange) OnChange(this); }
void TSample::Behind() { if (FReady && OnChange) OnChange(this); }
void TSample::Through() { if (item->OnClick) item->OnClick(item); }
void TSample::Dotted() { if (g.OnClick) g.OnClick(&g); }
void TSample::Below() {
    if (!OnDone) return;
    OnDone(this);
}
bool TSample::Returned() { return Progress && Progress(1); }
void TSample::Copied() { if (const auto handler = OnChange) handler(this); }
TSample::TSample(TNotifyEvent c) : OnChange(std::move(c)), OnClick(nullptr) {}
void TSample::Own() { FDraw(); undo(); }
)";
    const tectest::TSourceCheckRun run = tectest::RunSourceCheck("handler-copy-guards.py", root.string());
    std::filesystem::remove_all(root);
    EXPECT_EQ(run.Status, 1) << run.Output;
    for (const char* line : {"Sample.cpp:2:", "Sample.cpp:3:", "Sample.cpp:4:", "Sample.cpp:5:", "Sample.cpp:8:",
                             "Sample.cpp:10:"})
        EXPECT_NE(run.Output.find(line), std::string::npos) << line << "\n" << run.Output;
    for (const char* line : {"Sample.cpp:7:", "Sample.cpp:11:", "Sample.cpp:12:", "Sample.cpp:13:", "Sample.h:"})
        EXPECT_EQ(run.Output.find(line), std::string::npos) << line << "\n" << run.Output;
}

// A slot that shares its name with a function of the libraries (a control's
// WindowProc, a hook class's own WindowProc) is found in every file that
// cannot see the function, and left alone where the function is declared,
// defined or included, directly or through another header.
TEST(HandlerCopyCheck, ASlotNamedLikeAFunctionIsFoundWhereTheFunctionIsOutOfSight)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("handler-copy-shared-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "grid");
    std::ofstream(root / "grid" / "Control.h") << R"(
class TControl {
public:
    std::function<void(TMessage&)> WindowProc;
    LRESULT Perform(uint32_t msg);
};
)";
    std::ofstream(root / "grid" / "Hook.h") << R"(
class THook {
public:
    void WindowProc(TMessage& msg);
};
)";
    std::ofstream(root / "grid" / "Uses.h") << R"(#include "grid/Hook.h"
)";
    std::ofstream(root / "grid" / "Control.cpp") << R"(#include "grid/Control.h"
LRESULT TControl::Perform(uint32_t msg) { TMessage m{msg}; WindowProc(m); return m.Result; }
void Deliver(TControl* c, TMessage& m) { c->WindowProc(m); }
void Copied(TControl* c, TMessage& m) { if (const auto proc = c->WindowProc) proc(m); }
)";
    std::ofstream(root / "grid" / "Hook.cpp") << R"(#include "Hook.h"
void THook::WindowProc(TMessage& msg) { Next(msg); }
void Run(THook* h, TMessage& m) { h->WindowProc(m); }
)";
    std::ofstream(root / "grid" / "Uses.cpp") << R"(#include "grid/Uses.h"
void Through(THook* h, TMessage& m) { h->WindowProc(m); }
)";
    const tectest::TSourceCheckRun run = tectest::RunSourceCheck("handler-copy-guards.py", root.string());
    std::filesystem::remove_all(root);
    EXPECT_EQ(run.Status, 1) << run.Output;
    for (const char* line : {"Control.cpp:2:", "Control.cpp:3:"})
        EXPECT_NE(run.Output.find(line), std::string::npos) << line << "\n" << run.Output;
    for (const char* line : {"Control.cpp:4:", "Hook.cpp:", "Uses.cpp:", ".h:"})
        EXPECT_EQ(run.Output.find(line), std::string::npos) << line << "\n" << run.Output;
}

