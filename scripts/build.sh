#!/usr/bin/env bash
# Installs what is missing, then configures (once) and builds incrementally
# into ./build.  Extra arguments go to the build tool (e.g. a target name).
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/deps.sh"
build="${TEC_BUILD_DIR:-$root/build}"
# Compiler results are cached by path relative to the checkout, so that
# another clone of the project (a CI run) reuses them.
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# The compiler and the linker run with the allocator's huge pages: a file
# compiles in 5-13 % less CPU time, to the same object.
export GLIBC_TUNABLES="${GLIBC_TUNABLES:+$GLIBC_TUNABLES:}glibc.malloc.hugetlb=1"
if [[ ! -f "$build/build.ninja" ]]; then
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo
fi
cmake --build "$build" -- "$@"
# Files compiled in one batch must not share a file-local name: a clash of
# two functions with different parameters compiles, the one overloading the
# other.  The check reads the batches the build just used.
if grep -q '^TEC_UNITY_BUILD:BOOL=ON' "$build/CMakeCache.txt"; then
  python3 "$root/scripts/unity-clashes.py" "$build" "$root" ||
    { echo "Files of one batch share a file-local name: list one of them in cmake/UnityAlone.cmake, or rename" >&2; exit 1; }
fi
