// How a cost grows with the size of its input, measured so that a test
// can tell linear work from quadratic work on any machine: the CPU time at
// ten times the size over the CPU time at the size, each the least of a
// few runs (a busy machine only ever adds time).  Linear work gives about
// 10 (up to about 30 where the larger size leaves the processor caches),
// quadratic work about 100; a test asks for under 50.
#pragma once

#include <algorithm>
#include <chrono>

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

} // namespace tectest
