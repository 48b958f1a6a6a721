// How much of a benchmark to run.  A developer's run times every size; CI
// only needs each benchmark to run through (benchmarks never fail), so
// scripts/test.sh sets TEC_BENCH_QUICK=1 and each benchmark then runs its
// smallest size only.
#pragma once

#include <cstdlib>
#include <cstring>

namespace tectest {

inline bool QuickBench()
{
    const char* value = std::getenv("TEC_BENCH_QUICK");
    return value && *value && std::strcmp(value, "0") != 0;
}

// How many of a benchmark's sizes, smallest first, to run: all of them, or
// the first alone in the quick mode.
inline int BenchSizes(int all) { return QuickBench() ? 1 : all; }

} // namespace tectest
