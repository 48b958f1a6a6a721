#!/usr/bin/env bash
# Builds everything and runs every test.  Exits non-zero when a test fails.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/build.sh"
build="${TEC_BUILD_DIR:-$root/build}"
export QT_QPA_PLATFORM=offscreen
# The benchmarks only have to run here: each its smallest size (the README
# says how to run them full).
export TEC_BENCH_QUICK=1
# The allocator backs its heaps with huge pages: without them the tests that
# build files and texts of tens of MB spend most of their CPU time in page
# faults and page-table misses (with them, half of it or less).
# What a test checks is the same either way.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1"
# Two tests a core: a case spends part of its time waiting (its launcher,
# the fork of its case server, the toolkit's timers), and a second test
# fills those waits.  Every time limit in the tests is a hang guard, so no
# result depends on how many run at once.
ctest --test-dir "$build" --output-on-failure -j "$((2 * $(nproc)))" --timeout 600
