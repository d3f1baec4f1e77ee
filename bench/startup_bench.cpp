// Start-up's biggest part, decoding the 72 shipped sounds: one after another as start-up did before,
// beside sound_load_all decoding them on every processor, and beside what start-up waits for now
// (the files read and the decoding started), in the same run over the same files.
#include <benchmark/benchmark.h>

#include <cstdio>

#include "engine/core/settings.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"
#include "shipped_data.h"

namespace {

void free_all_sounds() {
    for (int i = 0; i < SND_COUNT; ++i) sound_free(sound_get(i));
}

void prepare() {
    settings_defaults();
    settings.extra_modes = 0;
    bench_mount_shipped_data();
    free_all_sounds();
}

void BM_SoundsDecodeSerial(benchmark::State &state) {
    prepare();
    char path[64];
    for (auto _ : state) {
        for (int i = 0; i < SND_COUNT; ++i) {
            std::snprintf(path, sizeof path, "sounds/%s.ogg", sound_names[i]);
            sound_load(path, sound_get(i));
        }
        benchmark::DoNotOptimize(sound_get(0)->samples);
        state.PauseTiming();
        free_all_sounds();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SoundsDecodeSerial)->Unit(benchmark::kMillisecond);

void BM_SoundsDecodeParallel(benchmark::State &state) {
    prepare();
    for (auto _ : state) {
        sound_load_all(0);
        benchmark::DoNotOptimize(sound_get(0)->samples);
        state.PauseTiming();
        free_all_sounds();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SoundsDecodeParallel)->Unit(benchmark::kMillisecond);

// What start-up itself now waits for: the files read and the decoding threads started. The decoding
// finishes outside the timing, as it does while the game shows its first frames.
void BM_SoundsStartBackground(benchmark::State &state) {
    prepare();
    for (auto _ : state) {
        sound_load_start(0);
        state.PauseTiming();
        sound_load_finish();
        free_all_sounds();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_SoundsStartBackground)->Unit(benchmark::kMillisecond);

}  // namespace
