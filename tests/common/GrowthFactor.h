// How a cost grows with the size of its input, measured so that a test
// can tell linear work from quadratic work on any machine: the CPU time at
// ten times the size over the CPU time at the size, each the least of a
// few runs (a busy machine only ever adds time).  Linear work gives about
// 10 (up to about 30 where the larger size leaves the processor caches),
// quadratic work about 100; a test asks for under 50.
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>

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

template <class Run>
double GrowthOverTenfold(Run run, int n, int tries = 3)
{
    const double small = std::max(LeastSeconds(run, n, tries), 1e-6);
    return LeastSeconds(run, n * 10, std::max(tries - 1, 1)) / small;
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

} // namespace tectest
