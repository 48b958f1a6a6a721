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
ctest --test-dir "$build" --output-on-failure -j "$(nproc)" --timeout 600
