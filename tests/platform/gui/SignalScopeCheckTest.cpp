// A toolkit signal comes from inside a widget's own handling of an event:
// every connection of the libraries runs its slot in a native-handling scope
// (through qtw::Guarded), or says that it calls no handler; so does every
// event filter and event override.  The check finds the others, and a
// Guarded that opens no scope.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "tests/common/SourceCheck.h"

TEST(SignalScopeCheck, EveryConnectionOfTheLibrariesRunsInAScope)
{
    const tectest::TSourceCheckRun run = tectest::RunSourceCheck("signal-scope-guards.py", TEC_SOURCE_DIR);
    EXPECT_EQ(run.Status, 0) << run.Output;
}

TEST(SignalScopeCheck, TheCheckFindsBareConnectionsAndScopelessGuards)
{
    const std::filesystem::path root =
        std::filesystem::temp_directory_path() / ("signal-scope-" + std::to_string(::getpid()));
    std::filesystem::create_directories(root / "platform");
    std::ofstream(root / "platform" / "Sample.cpp") << R"(
void A() { QObject::connect(w, &QListWidget::itemChanged, w, [this] { Fire(); }); }
void B() { connect(w, &QMenu::aboutToShow, this, [this] {
    Fire();
}); }
void C() { QObject::connect(w, &QTabBar::currentChanged, w, qtw::Guarded<int>([this](int) { Fire(); })); }
void D() { QObject::connect(t, &QTimer::timeout, t,
                            qtw::Guarded([this] { Fire(); })); }
// Calls no handler: only forgets the receiver.
void E() { QObject::connect(r, &QObject::destroyed, [] { gone = true; }); }
void F() { ::connect(fd, address, size); disconnect(w); }
template <typename... A, typename F>
auto Guarded(F f)
{
    return [f = std::move(f)](A... a) { f(a...); };
}
struct W : QObject { bool eventFilter(QObject* o, QEvent* e) override { popup->Hide(); return false; } };
// Calls no handler: only counts the events.
struct Y : QObject { bool eventFilter(QObject*, QEvent*) override { ++n; return false; } };
bool Z::event(QEvent* e) { Fire(); return true; }
bool B::event(QEvent* e) override { return Control ? HandleEvent(this, e) : W::event(e); }
struct X : QObject {
    bool eventFilter(QObject*, QEvent* e) override
    {
        const TNativeHandlingScope native;
        popup->Hide();
        return false;
    }
};
)";
    const tectest::TSourceCheckRun run = tectest::RunSourceCheck("signal-scope-guards.py", root.string());
    std::filesystem::remove_all(root);
    EXPECT_EQ(run.Status, 1) << run.Output;
    for (const char* line : {"Sample.cpp:2:", "Sample.cpp:3:", "Sample.cpp:13: Guarded opens",
                             "Sample.cpp:17: eventFilter outside", "Sample.cpp:20: event outside"})
        EXPECT_NE(run.Output.find(line), std::string::npos) << line << "\n" << run.Output;
    for (const char* line : {"Sample.cpp:6:", "Sample.cpp:7:", "Sample.cpp:10:", "Sample.cpp:11:", "Sample.cpp:19:",
                             "Sample.cpp:21:", "Sample.cpp:23:"})
        EXPECT_EQ(run.Output.find(line), std::string::npos) << line << "\n" << run.Output;
}
