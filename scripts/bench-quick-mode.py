#!/usr/bin/env python3
"""Lists the benchmark sources that ignore the quick mode.

CI runs every benchmark with TEC_BENCH_QUICK=1 (scripts/test.sh) only to
show that it runs: each must then run its smallest size or first step, and
it learns the mode through tests/common/BenchMode.h (QuickBench, BenchSizes,
BenchSteps, BenchSize, BenchArgs, BenchOnce or TEC_BENCHMARK).  A benchmark
that reads none of them runs every size in CI.

The benchmark sources: the .cpp files under tests/ named *Bench* or
*_bench*, and those of a folder named bench.  Comments do not count as a use.

Usage: bench-quick-mode.py <source root>   exit 1 naming each source that
ignores the quick mode, 2 when no benchmark source is found.
"""
import os
import re
import sys

USES = re.compile(r"\btectest::(QuickBench|BenchSizes|BenchSteps|BenchSize|BenchArgs|BenchOnce)\s*[<(]"
                  r"|\bTEC_BENCHMARK\s*\(")
COMMENTS = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)
STRINGS = re.compile(r'"(?:\\.|[^"\\\n])*"')


def is_benchmark(relative):
    folder, name = os.path.split(relative)
    if not name.endswith(".cpp"):
        return False
    return "Bench" in name or "_bench" in name or "bench" in folder.split(os.sep)


def benchmark_sources(root):
    tests = os.path.join(root, "tests")
    for folder, dirs, files in os.walk(tests):
        dirs.sort()
        for name in sorted(files):
            relative = os.path.relpath(os.path.join(folder, name), root)
            if is_benchmark(relative):
                yield relative


def uses_quick_mode(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        text = f.read()
    code = COMMENTS.sub(" ", STRINGS.sub('""', text))
    return USES.search(code) is not None


def main(argv):
    root = argv[1] if len(argv) > 1 else os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
    sources = list(benchmark_sources(root))
    if not sources:
        print(f"no benchmark source under {os.path.join(root, 'tests')}")
        return 2
    ignoring = [s for s in sources if not uses_quick_mode(os.path.join(root, s))]
    for source in ignoring:
        print(f"{source}: runs every size under TEC_BENCH_QUICK; use tests/common/BenchMode.h")
    print(f"{len(sources)} benchmark sources, {len(ignoring)} ignoring the quick mode")
    return 1 if ignoring else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
