// Time limits in tests are hang guards, never speed checks.  They count the
// process's CPU time (CpuClock), not the wall clock: a test that shares a
// busy machine with others waits for the processor without costing more,
// so a guard on the wall clock would fail there with nothing wrong.  A test
// that hangs without computing (waiting on itself) is ended by the test
// runner's own time limit.  A build with the address and undefined-behaviour
// sanitizers runs several times slower, so its guards stretch by the same
// kind of factor.
#pragma once

#include <chrono>
#include <ctime>

namespace tectest {

// The CPU time of the whole process, all threads, as a std::chrono clock.
struct CpuClock {
    using duration = std::chrono::nanoseconds;
    using rep = duration::rep;
    using period = duration::period;
    using time_point = std::chrono::time_point<CpuClock>;
    static constexpr bool is_steady = true;

    static time_point now() noexcept
    {
        timespec t{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
        return time_point(std::chrono::seconds(t.tv_sec) + std::chrono::nanoseconds(t.tv_nsec));
    }
};

#if defined(__SANITIZE_ADDRESS__)
constexpr double kHangGuardFactor = 10.0;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kHangGuardFactor = 10.0;
#else
constexpr double kHangGuardFactor = 1.0;
#endif
#else
constexpr double kHangGuardFactor = 1.0;
#endif

// The sanitizers also make every native stack frame several times larger, so
// recursion that fits the stack of an ordinary build may not fit there.
constexpr bool kSanitizedBuild = kHangGuardFactor > 1.0;

// A limit of `seconds` on an ordinary build, stretched on a slow one.
constexpr double HangGuardSeconds(double seconds) { return seconds * kHangGuardFactor; }

} // namespace tectest
