// The mixer's longest callback while the loading thread reads from the same archive: the game's
// callback, which decodes the playing track from its bytes in memory, against the way it was
// before, a callback that decoded the track from its open file in the shipped data (a read through
// the file layer, so the archive's lock, for every 4 KiB, and the file rewound at each loop), taking
// turns callback by callback under the same reader.
#include <benchmark/benchmark.h>

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"
#include "shipped_data.h"
#include "summary.h"
#include "timing.h"

namespace {

constexpr int CALLBACKS_PER_ITERATION = 64;

// The stream as the mixer ran it before: vorbisfile reading the open file from inside the callback.
struct FileStream {
    FileHandle *file = nullptr;
    OggVorbis_File vf{};
    bool open = false;
    char chunk[4096];
    long frames = 0;
    long at = 0;
};

size_t file_stream_read(void *buffer, size_t size, size_t count, void *source) {
    return file_read(static_cast<FileHandle *>(source), buffer, size * count);
}

bool file_stream_open(FileStream &s) {
    if (s.open) ov_clear(&s.vf);
    s.open = file_rewind(s.file) == 0 &&
             ov_open_callbacks(s.file, &s.vf, nullptr, 0, ov_callbacks{file_stream_read, nullptr, nullptr, nullptr}) == 0;
    s.frames = s.at = 0;
    return s.open;
}

// One device buffer of the stereo track as unsigned 16-bit output, looping at its end.
void file_stream_callback(FileStream &s, uint8_t *out, int frames) {
    for (int f = 0; f < frames; ++f) {
        while (s.at >= s.frames) {
            int section = 0;
            const long n = s.open ? ov_read(&s.vf, s.chunk, sizeof s.chunk, 1, 2, 0, &section) : -1;
            if (n <= 0 || section != 0) {
                if (!file_stream_open(s)) return;
                continue;
            }
            s.frames = n / 4;
            s.at = 0;
        }
        const char *p = s.chunk + 4 * s.at++;
        out[4 * f] = static_cast<uint8_t>(p[1]);
        out[4 * f + 1] = static_cast<uint8_t>(p[0]);
        out[4 * f + 2] = static_cast<uint8_t>(p[3]);
        out[4 * f + 3] = static_cast<uint8_t>(p[2]);
    }
}

// The loading thread: reads the largest track of the archive whole, again and again, inflating it
// under the archive's lock as a level's load does its files.
void keep_reading(const std::atomic<bool> &stop) {
    std::vector<char> buffer(1 << 20);
    while (!stop.load(std::memory_order_relaxed)) {
        FileHandle *h = file_open_game("music/ending.ogg", FILE_READ);
        if (!h) return;
        benchmark::DoNotOptimize(file_read(h, buffer.data(), buffer.size()));
        (void)file_close(h);
    }
}

void BM_MusicCallbackLongest(benchmark::State &state) {
    bench_mount_shipped_data();
    settings_defaults();
    settings.overrides = 0;
    settings.extra_modes = 0;
    settings.bgm_volume = 100;
    settings.sound_flags = SOUND_STEREO;
    music_load(BGM_MENU);
    music_play(BGM_MENU);
    FileStream before;
    before.file = file_open_game_within("music/menu.ogg", MUSIC_FILE_SIZE_MAX);
    if (!music_is_loaded(BGM_MENU) || !before.file || !file_stream_open(before)) {
        state.SkipWithError("the shipped menu track did not open");
        return;
    }

    std::atomic<bool> stop{false};
    std::thread loading(keep_reading, std::cref(stop));
    std::vector<uint8_t> buffer(AUDIO_BUFFER_FRAMES * 4);
    std::vector<double> ours_ms, before_ms;
    using Clock = std::chrono::steady_clock;
    for (auto _ : state) {
        double ours = 0, old = 0;
        for (int i = 0; i < CALLBACKS_PER_ITERATION; ++i) {
            const auto t0 = Clock::now();
            audio_callback(nullptr, buffer.data(), static_cast<int>(buffer.size()));
            const auto t1 = Clock::now();
            file_stream_callback(before, buffer.data(), AUDIO_BUFFER_FRAMES);
            const auto t2 = Clock::now();
            ours = std::max(ours, std::chrono::duration<double, std::milli>(t1 - t0).count());
            old = std::max(old, std::chrono::duration<double, std::milli>(t2 - t1).count());
        }
        benchmark::DoNotOptimize(buffer.data());
        state.SetIterationTime(ours / 1e3);
        ours_ms.push_back(ours);
        before_ms.push_back(old);
    }
    stop = true;
    loading.join();
    state.counters["ours_longest_ms"] = bench_median(ours_ms);
    state.counters["before_longest_ms"] = bench_median(before_ms);
    bench_note_pair("music callback, longest (memory)", "the track's file in the callback", bench_median(ours_ms) * 1e6,
                    bench_median(before_ms) * 1e6);
    if (before.open) ov_clear(&before.vf);
    (void)file_close(before.file);
    music_unload_all();
}
BENCHMARK(BM_MusicCallbackLongest)->Iterations(40)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
