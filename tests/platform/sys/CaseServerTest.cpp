// The launcher that has a suite's case server fork each test case
// (tests/common/CaseClient.cpp, CaseServer.cpp): a case run through it must
// be indistinguishable from the executable run directly — its output, its
// exit code or signal, its folder and environment — and a launcher stopped
// by CTest's time limit must take its case with it.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <functional>
#include <poll.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;

struct Outcome {
    int status = -1;
    std::string out;
    std::string err;
};

// Reads both pipes to their end without letting either fill up; false
// when the hang guard (in seconds, 0 for none) passes first.
bool Drain(int outFd, int errFd, Outcome& outcome, int guardSeconds = 0)
{
    pollfd fds[2] = {{outFd, POLLIN, 0}, {errFd, POLLIN, 0}};
    std::string* into[2] = {&outcome.out, &outcome.err};
    int open = 2;
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(guardSeconds);
    while (open > 0) {
        const int left = static_cast<int>(
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count());
        if (guardSeconds > 0 && left <= 0) {
            for (pollfd& fd : fds)
                if (fd.fd >= 0) close(fd.fd);
            return false;
        }
        if (poll(fds, 2, guardSeconds > 0 ? left : -1) < 0 && errno != EINTR) break;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || fds[i].revents == 0) continue;
            char buffer[4096];
            const ssize_t got = read(fds[i].fd, buffer, sizeof buffer);
            if (got > 0) {
                into[i]->append(buffer, static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    return true;
}

// What a test does to the started process before it runs the command.
using Prepare = std::function<void()>;

// Starts `command` in `folder` with `extra` added to the environment; its
// standard streams are pipes to this process.
pid_t Start(const std::vector<std::string>& command, const fs::path& folder,
            const std::vector<std::string>& extra, int& outFd, int& errFd, const Prepare& prepare = {})
{
    int out[2], err[2];
    if (pipe2(out, O_CLOEXEC) != 0 || pipe2(err, O_CLOEXEC) != 0) return -1;
    const pid_t child = fork();
    if (child == 0) {
        dup2(out[1], 1);
        dup2(err[1], 2);
        if (chdir(folder.c_str()) != 0) _exit(126);
        unsetenv("TEC_CASE_SERVER"); // the cases choose it themselves
        for (const std::string& entry : extra)
            putenv(strdup(entry.c_str()));
        if (prepare) prepare();
        std::vector<char*> argv;
        for (const std::string& part : command)
            argv.push_back(const_cast<char*>(part.c_str()));
        argv.push_back(nullptr);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(out[1]);
    close(err[1]);
    outFd = out[0];
    errFd = err[0];
    return child;
}

// The command's outcome; a status of -2 when the hang guard passed (the
// command is then killed).
Outcome RunToItsEnd(const std::vector<std::string>& command, const fs::path& folder,
                    const std::vector<std::string>& extra, const Prepare& prepare = {}, int guardSeconds = 0)
{
    Outcome outcome;
    int outFd = -1, errFd = -1;
    const pid_t child = Start(command, folder, extra, outFd, errFd, prepare);
    if (child < 0) return outcome;
    if (!Drain(outFd, errFd, outcome, guardSeconds)) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        outcome.status = -2;
        return outcome;
    }
    waitpid(child, &outcome.status, 0);
    return outcome;
}

std::vector<std::string> Probe(const std::string& name, bool throughTheLauncher)
{
    std::vector<std::string> command;
    if (throughTheLauncher) command.push_back(TEC_CASE_CLIENT);
    command.push_back(TEC_CASE_PROBE);
    command.push_back("--gtest_filter=Probe." + name);
    return command;
}

std::string Line(const std::string& text, const std::string& key)
{
    const std::size_t at = text.find(key + "=");
    if (at == std::string::npos) return {};
    const std::size_t end = text.find('\n', at);
    return text.substr(at + key.size() + 1, end - at - key.size() - 1);
}

// The process id a probe wrote to `file` once it started (0 when none came
// within the hang guard).
pid_t WaitForPidFile(const fs::path& file)
{
    pid_t pid = 0;
    for (int waited = 0; pid == 0 && waited < 120'000; waited += 20) {
        std::ifstream(file) >> pid;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return pid;
}

// The parent of a process, from /proc (0 when it has gone).
pid_t ParentOf(pid_t pid)
{
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    std::getline(stat, line);
    const std::size_t afterName = line.rfind(')');
    if (afterName == std::string::npos) return 0;
    char state = 0;
    pid_t parent = 0;
    std::istringstream(line.substr(afterName + 1)) >> state >> parent;
    return parent;
}

// The case server of a case (0 when there is none): the eldest of its
// ancestors that runs as one (the leader of its group, forked from the
// server, has the server's command line too).
pid_t ServerOf(pid_t casePid)
{
    pid_t server = 0;
    for (pid_t p = ParentOf(casePid); p > 1; p = ParentOf(p)) {
        std::ifstream command("/proc/" + std::to_string(p) + "/cmdline");
        const std::string text{std::istreambuf_iterator<char>(command), {}};
        if (text.find("--tec-case-server=") != std::string::npos) server = p;
    }
    return server;
}

class CaseServer : public ::testing::Test {
protected:
    fs::path folder_ = fs::temp_directory_path() / ("case-server-" + std::to_string(getpid()));
    void SetUp() override { fs::create_directories(folder_); }
    void TearDown() override { fs::remove_all(folder_); }

    // A socket folder of the test's own, and the variable that names it:
    // its launchers start servers of their own there.
    std::string OwnSockets(const fs::path& sockets)
    {
        fs::create_directories(sockets);
        fs::permissions(sockets, fs::perms::owner_all, fs::perm_options::replace);
        return "TEC_CASE_FOLDER=" + sockets.string();
    }
};

TEST_F(CaseServer, ACaseEndsThroughTheLauncherAsItEndsDirectly)
{
    const struct {
        const char* name;
        const char* environment;
    } cases[] = {
        {"Echo", "TEC_PROBE_VALUE=x"}, {"Exit", "TEC_PROBE_EXIT=3"}, {"Exit", "TEC_PROBE_EXIT=0"},
        {"Abort", "TEC_PROBE_VALUE=x"}, {"Fail", "TEC_PROBE_VALUE=x"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.name) + " " + c.environment);
        const Outcome direct = RunToItsEnd(Probe(c.name, false), folder_, {c.environment});
        const Outcome launched = RunToItsEnd(Probe(c.name, true), folder_, {c.environment});
        EXPECT_EQ(launched.status, direct.status);
        for (const char* marker : {"[  PASSED  ]", "[  FAILED  ]", "the probe fails as asked", "value=x"})
            EXPECT_EQ(launched.out.find(marker) != std::string::npos, direct.out.find(marker) != std::string::npos)
                << marker << "\n--- launched:\n" << launched.out << "\n--- direct:\n" << direct.out;
        EXPECT_EQ(launched.err.find("to the error stream") != std::string::npos,
                  direct.err.find("to the error stream") != std::string::npos);
    }
}

TEST_F(CaseServer, TheCaseSeesTheLaunchersFolderAndEnvironmentAndIsForkedByOneServer)
{
    const Outcome first = RunToItsEnd(Probe("Echo", true), folder_, {"TEC_PROBE_VALUE=first value"});
    const Outcome again = RunToItsEnd(Probe("Echo", true), folder_, {"TEC_PROBE_VALUE=first value"});
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(fs::path(Line(first.out, "folder")), fs::canonical(folder_));
    EXPECT_EQ(Line(first.out, "value"), "first value");
    // Launchers with the same environment (CTest's cases of a suite) share
    // a server: both cases are forked by it, not run by their launchers.
    EXPECT_EQ(Line(first.out, "session"), Line(again.out, "session"));
    EXPECT_NE(Line(first.out, "pid"), Line(again.out, "pid"));

    const Outcome direct = RunToItsEnd(Probe("Echo", true), folder_, {"TEC_CASE_SERVER=0"});
    EXPECT_NE(Line(direct.out, "session"), Line(first.out, "session")) << "TEC_CASE_SERVER=0 runs the case directly";
}

// The executable's static initializers run once, in the server: a value
// they read must be the launcher's, as it is when the case runs directly,
// not that of the launcher that started the server.
TEST_F(CaseServer, WhatTheExecutableReadsAsItStartsIsTheLaunchersOwn)
{
    const Outcome first = RunToItsEnd(Probe("Echo", true), folder_, {"TEC_PROBE_VALUE=first"});
    const Outcome second = RunToItsEnd(Probe("Echo", true), folder_, {"TEC_PROBE_VALUE=second"});
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    EXPECT_EQ(Line(first.out, "static"), "first");
    EXPECT_EQ(Line(second.out, "static"), "second");
    EXPECT_EQ(Line(second.out, "value"), "second");
    // An entry holding a line break is not two entries: the environments
    // differ, and so do their servers.
    const Outcome joined = RunToItsEnd(Probe("Echo", true), folder_, {"TEC_PROBE_VALUE=a\nZ=1"});
    const Outcome apart = RunToItsEnd(Probe("Echo", true), folder_, {"TEC_PROBE_VALUE=a", "Z=1"});
    ASSERT_EQ(apart.status, 0) << apart.out << apart.err;
    EXPECT_NE(Line(joined.out, "session"), Line(apart.out, "session"));
}

// Run directly, a test is a member of CTest's process group, not its
// leader: it can start a session of its own.  Through the server it must
// be the same (the server stops a case's group, leader included, at the
// time limit).
TEST_F(CaseServer, ACaseIsAMemberOfItsProcessGroupNotItsLeader)
{
    const Outcome direct = RunToItsEnd(Probe("Group", false), folder_, {});
    const Outcome launched = RunToItsEnd(Probe("Group", true), folder_, {});
    ASSERT_EQ(direct.status, 0) << direct.out << direct.err;
    EXPECT_EQ(launched.status, 0) << launched.out << launched.err;
    EXPECT_EQ(Line(direct.out, "leader"), "0");
    EXPECT_EQ(Line(launched.out, "leader"), Line(direct.out, "leader"));
    EXPECT_EQ(Line(launched.out, "setsid"), Line(direct.out, "setsid"));
}

// An empty argument is an argument like any other: it neither ends the list
// nor moves the arguments after it into the environment.
TEST_F(CaseServer, EveryArgumentReachesTheCaseAnEmptyOneIncluded)
{
    const auto arguments = [](const std::string& out) {
        std::vector<std::string> seen;
        for (std::size_t at = out.find("argument=["); at != std::string::npos; at = out.find("argument=[", at + 1))
            seen.push_back(out.substr(at + 10, out.find("]\n", at) - at - 10));
        return seen;
    };
    for (const std::vector<std::string>& extra : {std::vector<std::string>{"", "after an empty one", ""},
                                                  std::vector<std::string>{"x", "", "", "y"}}) {
        std::vector<std::string> direct = Probe("Arguments", false), launched = Probe("Arguments", true);
        direct.insert(direct.end(), extra.begin(), extra.end());
        launched.insert(launched.end(), extra.begin(), extra.end());
        const Outcome a = RunToItsEnd(direct, folder_, {}), b = RunToItsEnd(launched, folder_, {});
        ASSERT_EQ(a.status, 0) << a.out << a.err;
        EXPECT_EQ(b.status, 0) << b.out << b.err;
        EXPECT_EQ(arguments(b.out), arguments(a.out)) << b.out;
        EXPECT_EQ(arguments(a.out).size(), 2 + extra.size());
    }
}

// The loader, the allocator and the sanitizers read their variables as a
// process starts: a case forked by a server started with other values ran
// without the launcher's (a leak check asked for was not made).
TEST_F(CaseServer, ACaseStartsWithItsLaunchersStartUpVariables)
{
    const Outcome seven = RunToItsEnd(Probe("Echo", true), folder_, {"MALLOC_PERTURB_=7"});
    const Outcome nine = RunToItsEnd(Probe("Echo", true), folder_, {"MALLOC_PERTURB_=9"});
    const Outcome sevenAgain = RunToItsEnd(Probe("Echo", true), folder_, {"MALLOC_PERTURB_=7"});
    ASSERT_EQ(seven.status, 0) << seven.out << seven.err;
    EXPECT_EQ(Line(seven.out, "started"), "7");
    EXPECT_EQ(Line(nine.out, "started"), "9");
    EXPECT_EQ(Line(sevenAgain.out, "session"), Line(seven.out, "session")) << "the same values share a server";
    EXPECT_NE(Line(nine.out, "session"), Line(seven.out, "session"));

    // The test framework reads its own variables as the suite starts too:
    // a repeat count given to a later launcher is the case's.
    const Outcome once = RunToItsEnd(Probe("Echo", true), folder_, {"TEC_PROBE_VALUE=x"});
    const Outcome twice = RunToItsEnd(Probe("Echo", true), folder_, {"GTEST_REPEAT=2"});
    const auto runs = [](const std::string& out) {
        std::size_t n = 0;
        for (std::size_t at = out.find("[ RUN      ]"); at != std::string::npos; at = out.find("[ RUN      ]", at + 1)) ++n;
        return n;
    };
    EXPECT_EQ(runs(once.out), 1u);
    EXPECT_EQ(runs(twice.out), 2u) << twice.out;
}

// A process inherits more than its environment: a case forked by a server
// had the file mask, limits, processors, niceness, ignored signals and
// signal mask of the launcher that started the server, and a launcher
// started with its input closed gave the case its socket as input.
TEST_F(CaseServer, ACaseHasItsLaunchersInheritedAttributesNotTheServers)
{
    const Prepare odd = [] {
        umask(027);
        rlimit files{};
        getrlimit(RLIMIT_NOFILE, &files);
        files.rlim_cur = 512; // a soft limit: a hard one lowered cannot be raised again unprivileged
        setrlimit(RLIMIT_NOFILE, &files);
        rlimit stack{};
        getrlimit(RLIMIT_STACK, &stack);
        stack.rlim_cur = 4 << 20; // also the threads' stack size, set as a process starts
        setrlimit(RLIMIT_STACK, &stack);
        std::signal(SIGPIPE, SIG_IGN);
        sigset_t usr1;
        sigemptyset(&usr1);
        sigaddset(&usr1, SIGUSR1);
        sigprocmask(SIG_BLOCK, &usr1, nullptr);
        cpu_set_t one;
        CPU_ZERO(&one);
        sched_getaffinity(0, sizeof one, &one);
        for (int cpu = 0, kept = 0; cpu < CPU_SETSIZE; ++cpu)
            if (CPU_ISSET(cpu, &one) && kept++ > 0) CPU_CLR(cpu, &one);
        sched_setaffinity(0, sizeof one, &one);
        close(0);
    };
    const Prepare plain = [] {
        umask(022);
        std::signal(SIGPIPE, SIG_DFL);
    };
    const Prepare nicer = [&plain] {
        plain();
        setpriority(PRIO_PROCESS, 0, getpriority(PRIO_PROCESS, 0) + 3);
    };
    // A server of its own, started by the odd launcher.
    const std::vector<std::string> key{"GTEST_TEC_SERVER_KEY=attributes-" + std::to_string(getpid())};
    const struct {
        const char* name;
        const Prepare& prepare;
    } runs[] = {{"odd first", odd}, {"plain", plain}, {"nicer", nicer}, {"odd again", odd}};
    std::string server;
    for (const auto& run : runs) {
        SCOPED_TRACE(run.name);
        const Outcome direct = RunToItsEnd(Probe("Attributes", false), folder_, key, run.prepare);
        const Outcome launched = RunToItsEnd(Probe("Attributes", true), folder_, key, run.prepare);
        ASSERT_EQ(direct.status, 0) << direct.out << direct.err;
        EXPECT_EQ(launched.status, 0) << launched.out << launched.err;
        for (const char* line : {"mask", "nice", "cpus", "files", "pipe-ignored", "usr1-blocked", "chld-blocked",
                                 "stdin-closed", "thread-stack"})
            EXPECT_EQ(Line(launched.out, line), Line(direct.out, line)) << line;
    }
    const Outcome odd1 = RunToItsEnd(Probe("Attributes", true), folder_, key, odd);
    const Outcome plain1 = RunToItsEnd(Probe("Attributes", true), folder_, key, plain);
    EXPECT_NE(Line(odd1.out, "mask"), Line(plain1.out, "mask")) << "the two launchers differ";
    EXPECT_EQ(Line(odd1.out, "stdin-closed"), "1");
}

// A program that is no test suite never listens: the launcher runs it
// directly as soon as the server it started has ended, not after the
// 120 s a suite may take to start.
TEST_F(CaseServer, AProgramThatCannotServeRunsDirectlyOnceItsServerEnded)
{
    const auto start = std::chrono::steady_clock::now();
    const Outcome echoed = RunToItsEnd({TEC_CASE_CLIENT, "/bin/echo", "said once"}, folder_, {});
    EXPECT_EQ(echoed.status, 0);
    EXPECT_EQ(echoed.out, "said once\n");
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(60)) << "waited for a server that ended";
}

// A server started by a launcher that ignores SIGCHLD must still wait for
// its cases: the system would reap them unseen, and every case of the
// suite would wait for a status that never came.
TEST_F(CaseServer, AServerStartedWithChildSignalsIgnoredStillReportsItsCases)
{
    const std::vector<std::string> key{"GTEST_TEC_SERVER_KEY=child-signal-" + std::to_string(getpid()),
                                       "TEC_PROBE_EXIT=3"};
    const Prepare ignoring = [] { std::signal(SIGCHLD, SIG_IGN); };
    const Outcome first = RunToItsEnd(Probe("Exit", true), folder_, key, ignoring, 120);
    const Outcome next = RunToItsEnd(Probe("Exit", true), folder_, key, {}, 120);
    ASSERT_NE(first.status, -2) << "the case's status never came";
    EXPECT_TRUE(WIFEXITED(first.status) && WEXITSTATUS(first.status) == 3) << first.status;
    ASSERT_NE(next.status, -2) << "the next case's status never came";
    EXPECT_TRUE(WIFEXITED(next.status) && WEXITSTATUS(next.status) == 3) << next.status;
}

// Peers that connect and say nothing, or drip their request a byte at a
// time, hold up no other case: requests are read side by side.
TEST_F(CaseServer, SilentAndSlowPeersHoldUpNoOtherCase)
{
    const fs::path sockets = folder_ / "sockets";
    const std::vector<std::string> environment{OwnSockets(sockets)};
    const Outcome first = RunToItsEnd(Probe("Echo", true), folder_, environment, {}, 120);
    ASSERT_EQ(first.status, 0) << first.out << first.err;
    fs::path socket;
    for (const auto& entry : fs::directory_iterator(sockets))
        if (entry.is_socket()) socket = entry.path();
    ASSERT_FALSE(socket.empty());

    std::vector<int> peers;
    const auto connectPeer = [&] {
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::strncpy(address.sun_path, socket.c_str(), sizeof address.sun_path - 1);
        EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        peers.push_back(fd);
        return fd;
    };
    for (int i = 0; i < 3; ++i)
        connectPeer();
    // A header's first bytes, then nothing more.
    const char dripped[4] = {'3', 'C', 'E', 'T'};
    EXPECT_EQ(send(connectPeer(), dripped, 2, MSG_NOSIGNAL), 2);

    // Well inside the 30 s a silent request may take before it is dropped.
    const auto start = std::chrono::steady_clock::now();
    const Outcome held = RunToItsEnd(Probe("Echo", true), folder_, environment, {}, 120);
    const auto took = std::chrono::steady_clock::now() - start;
    EXPECT_EQ(held.status, 0) << held.out << held.err;
    EXPECT_EQ(Line(held.out, "session"), Line(first.out, "session")) << "the same server ran it";
    EXPECT_LT(took, std::chrono::seconds(20)) << "a silent peer held the server";
    for (const int fd : peers)
        close(fd);
}

TEST_F(CaseServer, ALauncherStoppedByTheTimeLimitTakesItsCaseWithIt)
{
    const fs::path pidFile = folder_ / "case.pid";
    int outFd = -1, errFd = -1;
    const pid_t launcher =
        Start(Probe("Wait", true), folder_, {"TEC_PROBE_PID_FILE=" + pidFile.string()}, outFd, errFd);
    ASSERT_GT(launcher, 0);
    const pid_t casePid = WaitForPidFile(pidFile);
    ASSERT_GT(casePid, 0) << "the case never started";
    kill(launcher, SIGKILL);
    waitpid(launcher, nullptr, 0);
    // The case's end closes its copies of the pipes: both reach their end.
    Outcome rest;
    Drain(outFd, errFd, rest);
    while (kill(casePid, 0) == 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(errno, ESRCH);
}

// A server that dies under a case (killed, or chosen by the out-of-memory
// killer) must not leave the case running: nothing would stop it at the
// time limit, and it holds the launcher's streams, CTest's pipes, open.
TEST_F(CaseServer, ALauncherWhoseServerDiedStopsItsCase)
{
    const fs::path pidFile = folder_ / "case.pid";
    int outFd = -1, errFd = -1;
    const pid_t launcher = Start(Probe("Wait", true), folder_,
                                 {OwnSockets(folder_ / "sockets"), "TEC_PROBE_PID_FILE=" + pidFile.string()},
                                 outFd, errFd);
    ASSERT_GT(launcher, 0);
    const pid_t casePid = WaitForPidFile(pidFile);
    ASSERT_GT(casePid, 0) << "the case never started";
    const pid_t server = ServerOf(casePid);
    ASSERT_GT(server, 1);
    kill(server, SIGKILL);

    Outcome rest;
    const bool drained = Drain(outFd, errFd, rest, 120);
    EXPECT_TRUE(drained) << "the case still holds the launcher's streams";
    if (!drained) kill(launcher, SIGKILL);
    int status = 0;
    waitpid(launcher, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
    EXPECT_NE(rest.err.find("ended before the case"), std::string::npos) << rest.err;
    kill(casePid, SIGKILL); // when the launcher left it running
}

// A server that cannot listen (here its socket's path is longer than the
// system allows) ends at once, and its launcher must run the case directly
// at once: also when nobody reaps the ended server yet (a subreaper that
// waits for no child, here the launcher itself).
TEST_F(CaseServer, ALauncherWhoseServerCannotListenRunsTheCaseDirectlyAtOnce)
{
    const fs::path longFolder = folder_ / std::string(120, 's');
    const Prepare reapingNothing = [] { prctl(PR_SET_CHILD_SUBREAPER, 1); };
    const auto start = std::chrono::steady_clock::now();
    const Outcome launched =
        RunToItsEnd(Probe("Echo", true), folder_, {OwnSockets(longFolder)}, reapingNothing, 60);
    EXPECT_EQ(launched.status, 0) << launched.out << launched.err;
    EXPECT_NE(launched.out.find("[  PASSED  ]"), std::string::npos) << launched.out;
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(30)) << "waited for a server that ended";
}

// Launchers that find no server start one between them, and leave no lock
// file behind: the folder would fill with one per rebuild.  A lock file
// left by a launcher that was killed while it held it goes too.
TEST_F(CaseServer, ColdLaunchersStartOneServerAndLeaveNoLockFile)
{
    const fs::path sockets = folder_ / "sockets";
    const std::string folderVariable = OwnSockets(sockets);
    std::ofstream(sockets / "0123456789abcdef.lock").put('\n');
    struct Launched {
        pid_t pid;
        int outFd, errFd;
    };
    std::vector<Launched> launched(6);
    for (Launched& l : launched)
        l.pid = Start(Probe("Echo", true), folder_, {folderVariable}, l.outFd, l.errFd);
    std::vector<std::string> sessions;
    for (Launched& l : launched) {
        ASSERT_GT(l.pid, 0);
        Outcome outcome;
        EXPECT_TRUE(Drain(l.outFd, l.errFd, outcome, 120));
        waitpid(l.pid, &outcome.status, 0);
        EXPECT_EQ(outcome.status, 0) << outcome.out << outcome.err;
        sessions.push_back(Line(outcome.out, "session"));
    }
    for (const std::string& session : sessions)
        EXPECT_EQ(session, sessions.front()) << "a server of its own";
    for (const auto& entry : fs::directory_iterator(sockets))
        EXPECT_NE(entry.path().extension(), ".lock") << entry.path();
}

} // namespace
