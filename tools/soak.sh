#!/bin/sh
# The soak: `vek --attract` (title, demo, title, ...) under the dummy drivers for SECONDS, with a home
# of its own. Fails when the game exits before the time is up, when a sanitizer reports, or when its
# resident memory grows by more than GROWTH_MB past what it held after its first minute (the
# loading of the title, the first demo and the sanitizer's own tables are behind it by then).
# Prints the resident memory at the end of the first minute and at the end.
# Usage: tools/soak.sh VEK SECONDS [GROWTH_MB]
set -u
vek="${1:-}"
seconds="${2:-}"
growth_mb="${3:-48}"
[ -n "$vek" ] && [ -n "$seconds" ] || { echo "usage: $0 VEK SECONDS [GROWTH_MB]" >&2; exit 2; }
[ -x "$vek" ] || { echo "soak: no program $vek" >&2; exit 2; }
[ "$seconds" -gt 60 ] || { echo "soak: SECONDS must be past the first minute" >&2; exit 2; }

work="$(mktemp -d /tmp/vek-soak-XXXXXX)"
log="$work/vek.log"
mkdir -p "$work/home"
pid=""
finish() {
    [ -n "$pid" ] && kill "$pid" 2>/dev/null && wait "$pid" 2>/dev/null
    rm -rf "$work"
}
trap finish EXIT
trap 'exit 1' INT TERM

# The sanitizer's quarantine of freed blocks is kept small, so that its filling up is not taken for
# growth of the game's own memory; leaks at the end are the sanitizer test run's business.
HOME="$work/home" XDG_DATA_HOME="$work/home/.local/share" XDG_CONFIG_HOME="$work/home/.config" \
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
    ASAN_OPTIONS="detect_leaks=0:abort_on_error=1:quarantine_size_mb=16" \
    UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    "$vek" --attract >"$log" 2>&1 &
pid=$!

mb() { awk "BEGIN { printf \"%.1f\", $1 / 1024 }"; }
rss_kb() { sed -n 's/^VmRSS:[[:space:]]*\([0-9]*\) kB/\1/p' "/proc/$pid/status" 2>/dev/null; }
reported() { grep -qE 'ERROR: AddressSanitizer|runtime error:|SUMMARY: UndefinedBehaviorSanitizer' "$log"; }
fail() {
    echo "soak: FAILED after ${elapsed} s: $1" >&2
    tail -40 "$log" >&2
    exit 1
}

started="$(date +%s)"
elapsed=0
start_kb=""
peak_kb=0
step=5
while [ "$elapsed" -lt "$seconds" ]; do
    sleep "$step"
    elapsed=$(($(date +%s) - started))
    if ! kill -0 "$pid" 2>/dev/null; then
        wait "$pid"
        status=$?
        pid=""
        fail "the game exited (status $status)"
    fi
    reported && fail "a sanitizer reported"
    kb="$(rss_kb)"
    [ -n "$kb" ] || continue
    if [ -z "$start_kb" ]; then
        [ "$elapsed" -ge 60 ] || continue
        start_kb="$kb"
        echo "soak: resident memory after the first minute: $(mb "$start_kb") MB"
        continue
    fi
    [ "$kb" -gt "$peak_kb" ] && peak_kb="$kb"
    if [ "$kb" -gt $((start_kb + growth_mb * 1024)) ]; then
        fail "resident memory grew from $(mb "$start_kb") MB to $(mb "$kb") MB (bound: $growth_mb MB)"
    fi
done
end_kb="$(rss_kb)"
kill "$pid" 2>/dev/null
wait "$pid" 2>/dev/null
pid=""
reported && fail "a sanitizer reported"
echo "soak: ok, ${elapsed} s; resident memory $(mb "$start_kb") MB after the first minute, $(mb "$end_kb") MB at the end (peak $(mb "$peak_kb") MB, bound +$growth_mb MB)"
