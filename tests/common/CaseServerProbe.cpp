// The cases the case-server test runs through the launcher, each doing what
// its TEC_PROBE variable asks: print what the process sees, end with a
// code or a signal, fail, or wait to be stopped.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <thread>

#include <fcntl.h>
#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

const char* Probe(const char* name)
{
    const char* value = std::getenv(name);
    return value ? value : "";
}

// The value of name in the environment the process was started with.
std::string StartedWith(const std::string& name)
{
    std::ifstream in("/proc/self/environ", std::ios::binary);
    std::string entry;
    while (std::getline(in, entry, '\0'))
        if (entry.rfind(name + "=", 0) == 0) return entry.substr(name.size() + 1);
    return {};
}

// Read as the executable starts, before main.
const std::string gStaticValue = Probe("TEC_PROBE_VALUE");

// The session tells which server forked the case (each server leads one of
// its own); a case run directly is in its caller's.
TEST(Probe, Echo)
{
    char folder[4096] = {};
    ASSERT_NE(getcwd(folder, sizeof folder), nullptr);
    std::printf("folder=%s\nvalue=%s\nstatic=%s\npid=%d\nsession=%d\nstarted=%s\n", folder,
                Probe("TEC_PROBE_VALUE"), gStaticValue.c_str(), static_cast<int>(getpid()),
                static_cast<int>(getsid(0)), StartedWith("MALLOC_PERTURB_").c_str());
    std::fprintf(stderr, "to the error stream\n");
}

// Whether the process leads its process group, and whether it can start a
// session of its own (a daemon's first step).
TEST(Probe, Group)
{
    std::printf("leader=%d\n", getpgrp() == getpid() ? 1 : 0);
    std::printf("setsid=%s\n", setsid() == -1 ? std::strerror(errno) : "started");
}

// Each argument the process was given, one a line between brackets.
TEST(Probe, Arguments)
{
    for (const std::string& argument : ::testing::internal::GetArgvs())
        std::printf("argument=[%s]\n", argument.c_str());
}

// What the process inherited besides its environment: file mask, niceness,
// processors, a limit, a signal ignored and one blocked, closed streams.
TEST(Probe, Attributes)
{
    const mode_t mask = umask(0);
    umask(mask);
    errno = 0;
    const int niceness = getpriority(PRIO_PROCESS, 0);
    cpu_set_t cpus;
    sched_getaffinity(0, sizeof cpus, &cpus);
    rlimit files{};
    getrlimit(RLIMIT_NOFILE, &files);
    struct sigaction pipe{};
    sigaction(SIGPIPE, nullptr, &pipe);
    sigset_t blocked;
    sigprocmask(SIG_BLOCK, nullptr, &blocked);
    const bool inClosed = fcntl(0, F_GETFD) == -1 && errno == EBADF;
    // Set from the stack limit as the process starts.
    pthread_attr_t threads;
    std::size_t threadStack = 0;
    if (pthread_getattr_default_np(&threads) == 0) pthread_attr_getstacksize(&threads, &threadStack);
    std::printf("mask=%o\nnice=%d\ncpus=%d\nfiles=%llu/%llu\npipe-ignored=%d\nusr1-blocked=%d\nchld-blocked=%d\n"
                "stdin-closed=%d\nthread-stack=%zu\n",
                static_cast<unsigned>(mask), niceness, CPU_COUNT(&cpus), static_cast<unsigned long long>(files.rlim_cur),
                static_cast<unsigned long long>(files.rlim_max), pipe.sa_handler == SIG_IGN ? 1 : 0,
                sigismember(&blocked, SIGUSR1), sigismember(&blocked, SIGCHLD), inClosed ? 1 : 0, threadStack);
}

TEST(Probe, Exit)
{
    std::fflush(nullptr);
    std::_Exit(std::atoi(Probe("TEC_PROBE_EXIT")));
}

TEST(Probe, Abort)
{
    std::abort();
}

TEST(Probe, Fail)
{
    ADD_FAILURE() << "the probe fails as asked";
}

TEST(Probe, Wait)
{
    std::ofstream(Probe("TEC_PROBE_PID_FILE")) << getpid() << '\n';
    std::this_thread::sleep_for(std::chrono::minutes(10));
}

} // namespace
