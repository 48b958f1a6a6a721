#!/usr/bin/env bash
# A fuzzing campaign: builds the fuzz targets with clang, libFuzzer,
# AddressSanitizer and UndefinedBehaviorSanitizer into ./build-fuzz and fuzzes
# each one from its seeds (the kept corpus, real files of its format and the
# target's structure-aware seeds).  One input running over the time limit (a
# seed over 1 MB: ten times that limit) is a finding (a freeze), as is one
# using more than 2 GB (an exhaustion).
#
#   scripts/fuzz-campaign.sh [--minutes M] [--timeout S] [--jobs J] [--keep] [target...]
#
# M minutes of fuzzing per target (default 10), S seconds per input (default:
# the target's own -timeout, else 10), J targets side by side (default 2).
# With no target named, every one runs.  The summary (inputs run, corpus
# growth, findings) is written to build-fuzz/campaign/summary.txt; each
# finding is left in build-fuzz/campaign/<target>/artifacts.  A finding joins
# the target's seeds under tests/data/ with its mend.  --keep merges what the
# campaign grew into the target's kept corpus, tests/data/fuzz/<target>.tar.gz
# (only inputs that add coverage are kept), which the suite replays.
set -uo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
minutes=10
timeout=""
jobs=2
keep=0
targets=()
while [ $# -gt 0 ]; do
    case "$1" in
    --minutes) minutes="${2:?}"; shift ;;
    --timeout) timeout="${2:?}"; shift ;;
    --jobs) jobs="${2:?}"; shift ;;
    --keep) keep=1 ;;
    -*) echo "fuzz-campaign.sh: unknown option $1" >&2; exit 2 ;;
    *) targets+=("$1") ;;
    esac
    shift
done

bash "$root/scripts/deps.sh"
export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$root}"
export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
# The ordinary build writes the targets' structure-aware seeds.
bash "$root/scripts/build.sh" "${targets[@]}" >/dev/null || exit 1
plain="${TEC_BUILD_DIR:-$root/build}/tests/fuzz"
build="$root/build-fuzz"
flags="-g -O1 -fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-sanitize=vptr"
if [ ! -f "$build/build.ninja" ]; then
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
        -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTEC_LIBFUZZER=ON \
        -DCMAKE_C_FLAGS="$flags" -DCMAKE_CXX_FLAGS="$flags" \
        -DCMAKE_EXE_LINKER_FLAGS="-fsanitize=address,undefined" || exit 1
fi
if [ ${#targets[@]} -eq 0 ]; then
    for f in "$build"/tests/fuzz/*.fuzz; do targets+=("$(basename "$f" .fuzz)"); done
fi
cmake --build "$build" --target "${targets[@]}" || exit 1

export QT_QPA_PLATFORM=offscreen
export ASAN_OPTIONS="detect_leaks=0:abort_on_error=0"
export UBSAN_OPTIONS="print_stacktrace=1"
campaign="$build/campaign"
mkdir -p "$campaign"

# Fills <dir>/corpus with the target's seeds; seeds over 1 MB go to <dir>/big,
# run once each as they are (mutation works on small inputs).
gather_seeds() {
    local target="$1" dir="$2" line
    rm -rf "$dir/corpus" "$dir/big" "$dir/written"
    mkdir -p "$dir/corpus" "$dir/big"
    tail -n +2 "$build/tests/fuzz/$target.fuzz" | while IFS= read -r line; do
        [ -z "$line" ] && continue
        case "$line" in
        *.tar.gz) tar -xzf "$line" -C "$dir/corpus" --strip-components=1 ;;
        *) if [ -d "$line" ]; then cp "$line"/* "$dir/corpus"/ 2>/dev/null; else cp "$line" "$dir/corpus"/; fi ;;
        esac
    done
    "$plain/$target" --write-seeds "$dir/written" >/dev/null || return 1
    find "$dir/written" -type f -size +1M -exec mv {} "$dir/big"/ \;
    find "$dir/written" -type f -exec mv {} "$dir/corpus"/ \;
}

run_target() {
    local target="$1" dir="$campaign/$1"
    local options limit
    options="$(head -1 "$build/tests/fuzz/$target.fuzz" | sed 's/^options=//')"
    limit="$timeout"
    if [ -z "$limit" ]; then
        limit="$(sed -n 's/.*-timeout=\([0-9]*\).*/\1/p' <<<"$options")"
        limit="${limit:-10}"
    fi
    options="$(sed 's/-timeout=[0-9]*//' <<<"$options")"
    mkdir -p "$dir/artifacts"
    rm -f "$dir/artifacts"/*
    gather_seeds "$target" "$dir" || { echo "$target | cannot write seeds" >"$dir/summary"; return; }
    local seeds big
    seeds=$(find "$dir/corpus" -type f | wc -l)
    big=$(find "$dir/big" -type f | wc -l)
    local common=(-timeout="$limit" -rss_limit_mb=2048 -artifact_prefix="$dir/artifacts/")
    {
        # libFuzzer does not time the inputs it runs by name, so each large
        # seed runs under a wall-clock limit of its own: ten times the
        # per-input limit (they are large, and sanitized), beyond which it
        # is a freeze and joins the findings.
        local seed rc
        for seed in "$dir"/big/*; do
            [ -e "$seed" ] || continue
            timeout "$((limit * 10))" "$build/tests/fuzz/$target" "${common[@]}" -malloc_limit_mb=2048 "$seed" 2>&1
            rc=$?
            if [ "$rc" -eq 124 ]; then
                echo "large seed $(basename "$seed") ran over $((limit * 10)) s: a freeze"
                cp "$seed" "$dir/artifacts/timeout-$(basename "$seed")"
            fi
        done
        # shellcheck disable=SC2086
        "$build/tests/fuzz/$target" "$dir/corpus" "${common[@]}" $options -max_total_time=$((minutes * 60)) \
            -print_final_stats=1 2>&1
    } >"$dir/log" 2>&1
    local runs after findings
    runs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$dir/log" | tail -1)"
    after=$(find "$dir/corpus" -type f | wc -l)
    findings=$(find "$dir/artifacts" -type f | wc -l)
    echo "$target | ${minutes} min | ${runs:-?} inputs | seeds $seeds + $big large, corpus now $after | findings $findings" \
        >"$dir/summary"
}

# Merges the kept corpus and the campaign's grown inputs (libFuzzer names
# those by their hash; the real files and written seeds are replayed from
# their own places) into the kept archive, keeping inputs that add coverage.
keep_corpus() {
    local target="$1" dir="$campaign/$1" kept="$root/tests/data/fuzz/$1.tar.gz"
    rm -rf "$dir/kept" "$dir/grown" "$dir/merged"
    mkdir -p "$dir/kept" "$dir/grown" "$dir/merged/corpus"
    [ -f "$kept" ] && tar -xzf "$kept" -C "$dir/kept" --strip-components=1
    find "$dir/corpus" -type f -regextype posix-extended -regex '.*/[0-9a-f]{40}' -exec cp {} "$dir/grown"/ \;
    "$build/tests/fuzz/$target" -merge=1 -timeout=60 -rss_limit_mb=2048 \
        "$dir/merged/corpus" "$dir/kept" "$dir/grown" >"$dir/merge.log" 2>&1 || return 1
    tar --sort=name --mtime=@0 --owner=0 --group=0 --numeric-owner -C "$dir/merged" -cf - corpus \
        | gzip -n -9 >"$kept"
    echo "$target: kept corpus $(find "$dir/merged/corpus" -type f | wc -l) inputs ($kept)"
}

export -f run_target gather_seeds keep_corpus
export build campaign plain minutes timeout root
printf '%s\n' "${targets[@]}" | xargs -P "$jobs" -I{} bash -c 'run_target "$@"' _ {}
{
    echo "target | time | inputs | corpus | findings"
    for t in "${targets[@]}"; do cat "$campaign/$t/summary" 2>/dev/null || echo "$t | did not run"; done
} | tee "$campaign/summary.txt"
if [ "$keep" = 1 ]; then
    for t in "${targets[@]}"; do keep_corpus "$t" || echo "$t: corpus not kept (see $campaign/$t/merge.log)"; done
fi
! grep -q "findings [1-9]" "$campaign/summary.txt"
