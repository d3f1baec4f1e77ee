#!/bin/sh
# Runs every fuzz target of BUILD_DIR/fuzz for SECONDS each, JOBS at a time, over a working corpus
# that starts from the seeds in fuzz/corpus (the seeds themselves are never changed). A crash, a
# sanitizer report, a hang past FUZZ_TIMEOUT seconds (5 by default) or memory past 2 GB fails the run; the input that found it is kept
# in BUILD_DIR/fuzz-findings/<target>/. A single allocation past 2 GB is given no memory, as the
# game is given on a machine that cannot hold it, and the reader's own failure path runs: an
# archive that claims a 3 GB header is no fault of ours, and the game ends it with "Could not load mod".
# Usage: fuzz/run.sh BUILD_DIR SECONDS [JOBS] [TARGET...]
set -e
build="$1"
seconds="$2"
jobs="${3:-2}"
timeout="${FUZZ_TIMEOUT:-5}"
[ -n "$build" ] && [ -n "$seconds" ] || { echo "usage: $0 BUILD_DIR SECONDS [JOBS] [TARGET...]" >&2; exit 2; }
shift 2
[ $# -gt 0 ] && shift
root="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$build" && pwd)"
if [ $# -eq 0 ]; then
    set -- $(cd "$build/fuzz" && ls fuzz_* | grep -v '\.' || true)
fi
[ $# -gt 0 ] || { echo "no fuzz targets in $build/fuzz" >&2; exit 2; }

run_one() {
    target="$1"
    name="${target#fuzz_}"
    work="$build/fuzz-corpus/$name"
    findings="$build/fuzz-findings/$name"
    mkdir -p "$work" "$findings"
    log="$build/fuzz-findings/$name.log"
    # Leaks are left to the sanitizer test run: the font and the language keep what they load for the
    # life of the program by design, and a fatal exit thrown through the exit seam drops what the
    # reader held (the real program ends there).
    if ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:allocator_may_return_null=1:max_allocation_size_mb=2048" \
        UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" "$build/fuzz/$target" -max_total_time="$seconds" \
        -timeout="$timeout" -rss_limit_mb=2048 -malloc_limit_mb=4096 -detect_leaks=0 \
        -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/" "$work" "$root/corpus/$name" \
        >"$log" 2>&1; then
        execs="$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")"
        echo "$name: ok, ${seconds} s, ${execs:-?} executions"
    else
        echo "$name: FINDING (log: $log)"
        tail -40 "$log"
        return 1
    fi
}

failed=0
for target in "$@"; do echo "$target"; done | {
    running=0
    pids=""
    while read -r target; do
        run_one "$target" &
        pids="$pids $!"
        running=$((running + 1))
        if [ "$running" -ge "$jobs" ]; then
            for pid in $pids; do wait "$pid" || failed=1; done
            pids=""
            running=0
        fi
    done
    for pid in $pids; do wait "$pid" || failed=1; done
    exit "$failed"
}
