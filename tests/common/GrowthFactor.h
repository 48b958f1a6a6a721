// How a cost grows with the size of its input, measured so that a test
// can tell linear work from quadratic work on any machine: the CPU time at
// ten times the size over the CPU time at the size, each the least of a
// few runs.  Linear work gives about 10 (up to about 30 where the larger
// size leaves the processor caches), quadratic work about 100; a test asks
// for under 50.  A busy machine slows the work it shares the processor
// with (caches, memory bandwidth), so one reading can come out over the
// bound with nothing wrong; it does so in some rounds, never in all, while
// quadratic work reads about 100 in every round.  Every growth test
// therefore goes through GrowthUnder or GrowthPerCallUnder, which measure
// again and fail only when every round reads over the bound.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include "HangGuard.h"

namespace tectest {

// run(n) does the work for size n (set-up outside the part it times is
// the caller's: it returns the seconds of the part that counts).
template <class Run>
double LeastSeconds(Run run, int n, int tries)
{
    double least = 1e300;
    for (int t = 0; t < tries; ++t) least = std::min(least, run(n));
    return least;
}

// One reading: the least time at factor * n over the least at n, the two
// sizes timed one right after the other (the larger last, so that a run
// may check what it left behind at the larger size).
template <class Run>
double GrowthOver(Run run, int n, int factor, int tries)
{
    const double small = std::max(LeastSeconds(run, n, tries), 1e-6);
    return LeastSeconds(run, n * factor, std::max(tries - 1, 1)) / small;
}

// One reading at ten times n: a test checks growth with GrowthUnder.
template <class Run>
double GrowthOverTenfold(Run run, int n, int tries = 3)
{
    return GrowthOver(run, n, 10, tries);
}

// How many readings a growth check takes before it fails.
constexpr int kGrowthRounds = 4;

// With TEC_GROWTH_LOG set, every check's readings go to the error stream,
// the test named, to compare machines and loads.
inline void LogGrowthReadings(const std::string& readings)
{
    if (!std::getenv("TEC_GROWTH_LOG")) return;
    const auto* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::cerr << "[growth] " << (test ? std::string(test->test_suite_name()) + "." + test->name() : std::string("?"))
              << ": " << readings << std::endl;
}

// Passes at the first reading under bound; fails only when all
// kGrowthRounds readings are over it, giving every reading.
inline ::testing::AssertionResult SomeReadingUnder(const std::function<double()>& reading, double bound)
{
    std::ostringstream read;
    for (int round = 0; round < kGrowthRounds; ++round) {
        const double ratio = reading();
        read << (round ? ", " : "") << ratio;
        if (ratio < bound) {
            read << " (under " << bound << ")";
            LogGrowthReadings(read.str());
            return ::testing::AssertionSuccess() << "growth " << read.str();
        }
    }
    read << ": over " << bound << " in every one of " << kGrowthRounds << " rounds";
    LogGrowthReadings(read.str());
    return ::testing::AssertionFailure() << "growth " << read.str();
}

// The growth check for run(n), which returns the seconds of the part that
// counts: at factor times n the time must grow less than bound times.
template <class Run>
::testing::AssertionResult GrowthUnder(Run run, int n, double bound, int tries = 3, int factor = 10)
{
    return SomeReadingUnder([&] { return GrowthOver(run, n, factor, tries); }, bound);
}

// The CPU seconds work() takes.
template <class Work>
double CpuSeconds(Work work)
{
    const auto start = CpuClock::now();
    work();
    return std::chrono::duration<double>(CpuClock::now() - start).count();
}

// The CPU seconds of one call of run, the call repeated until 50 ms have
// passed, the least of three such rounds: for work too short to time once.
inline double CpuSecondsPerCall(const std::function<void()>& run)
{
    double least = 1e300;
    for (int round = 0; round < 3; ++round) {
        const auto start = CpuClock::now();
        int calls = 0;
        double spent = 0;
        do {
            run();
            ++calls;
            spent = std::chrono::duration<double>(CpuClock::now() - start).count();
        } while (spent < 0.05);
        least = std::min(least, spent / calls);
    }
    return least;
}

// Keeps large blocks with the allocator while it lives.  Given back to the
// system at every call, a block over the mapping threshold costs a page
// fault per page, in the larger input only, and a growth ratio would
// measure that rather than the work.
class TKeepLargeBlocks {
public:
    TKeepLargeBlocks()
    {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 256 << 20);
        mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
    }
    ~TKeepLargeBlocks()
    {
#ifdef __GLIBC__
        mallopt(M_MMAP_THRESHOLD, 128 << 10);
        mallopt(M_TRIM_THRESHOLD, 128 << 10);
#endif
    }
    TKeepLargeBlocks(const TKeepLargeBlocks&) = delete;
    TKeepLargeBlocks& operator=(const TKeepLargeBlocks&) = delete;
};

// How much longer run(n) takes at ten times n, for short work: each side
// timed per call (CpuSecondsPerCall), large blocks kept by the allocator.
inline double TenfoldGrowthPerCall(std::size_t n, const std::function<void(std::size_t)>& run)
{
    const TKeepLargeBlocks keep;
    const double shorter = CpuSecondsPerCall([&] { run(n); });
    const double longer = CpuSecondsPerCall([&] { run(10 * n); });
    return longer / std::max(shorter, 1e-9);
}

// The growth check for short work (TenfoldGrowthPerCall).
inline ::testing::AssertionResult GrowthPerCallUnder(std::size_t n, const std::function<void(std::size_t)>& run, double bound)
{
    return SomeReadingUnder([&] { return TenfoldGrowthPerCall(n, run); }, bound);
}

} // namespace tectest
