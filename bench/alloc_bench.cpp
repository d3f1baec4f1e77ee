// The game's allocator (engine/platform/allocation_interpose.cpp, which counts every block against
// the memory ceiling) beside the C library's alone: the same work run by the two builds of
// alloc/alloc_child.cpp as child processes, taking turns, so both meet the same machine. The work:
// six threads churning small blocks (the count's worst case), start-up's sound table decoded on every
// processor, and a level loaded through the in-game state.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "summary.h"
#include "timing.h"

namespace {

constexpr int PAIRS_PER_ITERATION = 5;

// The median nanoseconds of one round the child reports, or a negative value when it failed.
double run_child(const char *program, const char *work, int rounds) {
    const std::string command = std::string(program) + " " + work + " " + std::to_string(rounds);
    FILE *out = popen(command.c_str(), "r");
    if (!out) return -1;
    long long ns = -1;
    if (std::fscanf(out, "%lld", &ns) != 1) ns = -1;
    return pclose(out) == 0 ? static_cast<double>(ns) : -1;
}

// Every run so far, so repetitions add to one pair of medians per work.
struct Samples {
    std::vector<double> counted, plain;
};

void compare(benchmark::State &state, const char *work, int rounds, Samples &all, const char *ours, const char *peer) {
    for (auto _ : state) {
        std::vector<double> counted, plain;
        for (int i = 0; i < PAIRS_PER_ITERATION; ++i) {
            const bool counted_first = i % 2 == 0;
            const double a = run_child(counted_first ? VEK_ALLOC_COUNTED : VEK_ALLOC_PLAIN, work, rounds);
            const double b = run_child(counted_first ? VEK_ALLOC_PLAIN : VEK_ALLOC_COUNTED, work, rounds);
            if (a < 0 || b < 0) {
                state.SkipWithError("a child ended without its figure");
                return;
            }
            counted.push_back(counted_first ? a : b);
            plain.push_back(counted_first ? b : a);
        }
        all.counted.insert(all.counted.end(), counted.begin(), counted.end());
        all.plain.insert(all.plain.end(), plain.begin(), plain.end());
        const double c = bench_median(counted), p = bench_median(plain);
        state.SetIterationTime(c / 1e9);
        state.counters["counted_ms"] = c / 1e6;
        state.counters["plain_ms"] = p / 1e6;
        state.counters["ratio"] = c / p;
    }
    bench_note_pair(ours, peer, bench_median(all.counted), bench_median(all.plain));
}

Samples churn, sounds, level;

void BM_AllocChurn(benchmark::State &state) {
    compare(state, "churn", 3, churn, "6 threads' churn, game allocator", "6 threads' churn, C library's");
}
BENCHMARK(BM_AllocChurn)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AllocSounds(benchmark::State &state) {
    compare(state, "sounds", 5, sounds, "sound table, game allocator", "sound table, C library's");
}
BENCHMARK(BM_AllocSounds)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

void BM_AllocLevel(benchmark::State &state) {
    compare(state, "level", 5, level, "level load, game allocator", "level load, C library's");
}
BENCHMARK(BM_AllocLevel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
