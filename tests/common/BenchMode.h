// How much of a benchmark to run.  A developer's run times every size; CI
// only needs each benchmark to run through (benchmarks never fail), so
// scripts/test.sh sets TEC_BENCH_QUICK=1 and each benchmark then runs its
// smallest size, or its first step, only.  Every benchmark source uses one
// of these (scripts/bench-quick-mode.py checks it):
//
//   for (int rows : tectest::BenchSizes({10000, 100000, 1000000})) Run(rows);
//   const int keys = tectest::BenchSteps(1000);          // 1 in the quick mode
//   tectest::BenchArgs(BENCHMARK(BM_Parse), {64, 4096}); // benchmark library
#pragma once

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <vector>

namespace tectest {

inline bool QuickBench()
{
    const char* value = std::getenv("TEC_BENCH_QUICK");
    return value && *value && std::strcmp(value, "0") != 0;
}

// How many of a benchmark's sizes, smallest first, to run: all of them, or
// the first alone in the quick mode.
inline int BenchSizes(int all) { return QuickBench() ? 1 : all; }

// A benchmark's sizes, smallest first: all of them, or the first alone in
// the quick mode.
template <class T>
std::vector<T> BenchSizes(std::vector<T> all)
{
    if (QuickBench() && all.size() > 1) all.resize(1);
    return all;
}

template <class T>
std::vector<T> BenchSizes(std::initializer_list<T> all)
{
    return BenchSizes(std::vector<T>(all));
}

// How many times to repeat a timed step: all of them, or once in the quick
// mode.
inline int BenchSteps(int all) { return QuickBench() && all > 1 ? 1 : all; }

// A size that the quick mode replaces with a smaller one: the benchmark
// runs through on it, its figures mean nothing.
template <class T>
T BenchSize(T full, T quick)
{
    return QuickBench() ? quick : full;
}

// Registers the arguments of a benchmark of the benchmark library, smallest
// first (all of them, or the first alone in the quick mode); in the quick
// mode the benchmark also runs one iteration only.
template <class Benchmark>
Benchmark* BenchArgs(Benchmark* benchmark, std::initializer_list<std::int64_t> args)
{
    for (std::int64_t arg : BenchSizes(std::vector<std::int64_t>(args))) benchmark->Arg(arg);
    if (QuickBench()) benchmark->Iterations(1);
    return benchmark;
}

// A benchmark of the benchmark library without arguments: one iteration in
// the quick mode.
template <class Benchmark>
Benchmark* BenchOnce(Benchmark* benchmark)
{
    if (QuickBench()) benchmark->Iterations(1);
    return benchmark;
}

} // namespace tectest

// Registers a benchmark of the benchmark library, as its BENCHMARK does,
// with the arguments given (smallest first) through BenchArgs:
//   TEC_BENCHMARK(BM_Parse, 64, 4096)->Unit(benchmark::kMillisecond);
#define TEC_BENCHMARK(fn, ...)                               \
    [[maybe_unused]] static auto* const tecbenchmark_##fn = \
        ::tectest::BenchArgs(::benchmark::RegisterBenchmark(#fn, fn), {__VA_ARGS__})
