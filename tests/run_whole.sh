#!/bin/sh
# Runs every test program of a build once as a whole, its tests shuffled, beside CTest's one process
# per test: a test that leans on what another left behind fails here. The seed defaults to the day of
# the year, so the order changes from day to day and a failure is repeated with the seed it prints.
# Usage: tests/run_whole.sh [build folder] [seed] [programs at a time]
set -u
BUILD="${1:-build}"
SEED="${2:-$(date +%j | sed 's/^0*//')}"
JOBS="${3:-$(nproc)}"
TIMEOUT=1200
cd "$BUILD" || exit 1
LOGS="$(mktemp -d)"
trap 'rm -rf "$LOGS"' EXIT

export SEED LOGS TIMEOUT
echo "Each test program whole, shuffled with seed $SEED"
programs="$(find tests -maxdepth 1 -type f -name 'test_*' -perm -u+x | sort)"
[ -n "$programs" ] || { echo "no test programs under $BUILD/tests"; exit 1; }
# The slowest programs take most of the time: several run at once, each started as one ends.
echo "$programs" | xargs -P "$JOBS" -I{} sh -c '
    name="$(basename "$1")"
    SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy timeout "$TIMEOUT" "$1" --gtest_shuffle \
        --gtest_random_seed="$SEED" >"$LOGS/$name.log" 2>&1
    echo "$?" >"$LOGS/$name.rc"' sh {}

failed=0
for program in $programs; do
    name="$(basename "$program")"
    rc="$(cat "$LOGS/$name.rc")"
    if [ "$rc" = 0 ]; then
        echo "  passed  $name"
    else
        failed=$((failed + 1))
        echo "  FAILED  $name (status $rc); its output:"
        sed 's/^/    /' "$LOGS/$name.log"
    fi
done
if [ "$failed" -gt 0 ]; then
    echo "$failed test program(s) failed run whole with seed $SEED"
    exit 1
fi
