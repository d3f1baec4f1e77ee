// Start-up as a whole: the built `vek -w` and a bare SDL program started as child processes, each
// timed from its start to its first present, interleaved, with a fresh home for every game start.
// Then start-up's biggest part, decoding the 72 shipped sounds: one after another as start-up did
// before, beside sound_load_all decoding them on every processor, and beside what start-up waits for
// now (the files opened and the decoding started), in the same run over the same files.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"
#include "shipped_data.h"
#include "summary.h"
#include "timing.h"

extern char **environ;

namespace {

constexpr int START_PAIRS_PER_ITERATION = 10;
constexpr int START_TIMEOUT_MS = 20000;

// The child's environment: ours without the variables that would change what it loads or where it
// keeps its files, then the dummy drivers, the preloaded probe and a home of its own.
std::vector<std::string> child_environment(const std::string &home, int fd) {
    std::vector<std::string> env;
    for (char **e = environ; *e; e++) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        if (name == "HOME" || name.rfind("XDG_", 0) == 0 || name.rfind("SDL_", 0) == 0 || name == "LD_PRELOAD" ||
            name == "DISPLAY" || name == "WAYLAND_DISPLAY" || name == "VEK_PRESENT_FD") {
            continue;
        }
        env.push_back(entry);
    }
    env.push_back("HOME=" + home);
    env.push_back("SDL_VIDEODRIVER=dummy");
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back(std::string("LD_PRELOAD=") + VEK_PRESENT_PROBE);
    env.push_back("VEK_PRESENT_FD=" + std::to_string(fd));
    return env;
}

// Starts `argv` and returns the milliseconds from just before its start to the end of its first
// present, or a negative value when it ended (or hung) without presenting.
double time_to_first_present(const std::vector<std::string> &argv) {
    char home_template[] = "/tmp/vek_start_XXXXXX";
    if (!mkdtemp(home_template)) return -1;
    const std::string home = home_template;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return -1;
    const int child_fd = fcntl(fds[1], F_DUPFD, 10);  // without close-on-exec: the child writes to it
    close(fds[1]);
    std::vector<std::string> env = child_environment(home, child_fd);
    std::vector<char *> cargv, cenv;
    for (const std::string &a : argv) cargv.push_back(const_cast<char *>(a.c_str()));
    cargv.push_back(nullptr);
    for (std::string &e : env) cenv.push_back(e.data());
    cenv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);

    pid_t pid = -1;
    const int64_t start = bench_monotonic_ns();
    const int rc = posix_spawn(&pid, cargv[0], &actions, nullptr, cargv.data(), cenv.data());
    posix_spawn_file_actions_destroy(&actions);
    close(child_fd);
    int64_t presented = -1;
    if (rc == 0) {
        pollfd p = {fds[0], POLLIN, 0};
        if (poll(&p, 1, START_TIMEOUT_MS) == 1 && read(fds[0], &presented, sizeof presented) != sizeof presented) {
            presented = -1;
        }
        if (presented < 0) kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    close(fds[0]);
    std::error_code ignored;
    std::filesystem::remove_all(home, ignored);
    return presented < 0 ? -1 : static_cast<double>(presented - start) / 1e6;
}

// Every run of the process so far, so repetitions add to one pair of medians.
struct StartSamples {
    std::vector<double> vek_ms, bare_ms;
};
StartSamples start_samples;

// `vek -w` beside the bare program, alternating which goes first so neither always meets a cache the
// other warmed.
void BM_StartupFirstPresent(benchmark::State &state) {
    const std::vector<std::string> vek = {VEK_BINARY_PATH, "-w"};
    const std::vector<std::string> bare = {VEK_BARE_SDL};
    for (auto _ : state) {
        std::vector<double> vek_ms, bare_ms;
        for (int i = 0; i < START_PAIRS_PER_ITERATION; i++) {
            const bool vek_first = i % 2 == 0;
            const double a = time_to_first_present(vek_first ? vek : bare);
            const double b = time_to_first_present(vek_first ? bare : vek);
            const double v = vek_first ? a : b, s = vek_first ? b : a;
            if (v < 0 || s < 0) {
                state.SkipWithError(v < 0 ? "vek -w ended without presenting a frame"
                                          : "the bare SDL program ended without presenting");
                return;
            }
            vek_ms.push_back(v);
            bare_ms.push_back(s);
        }
        start_samples.vek_ms.insert(start_samples.vek_ms.end(), vek_ms.begin(), vek_ms.end());
        start_samples.bare_ms.insert(start_samples.bare_ms.end(), bare_ms.begin(), bare_ms.end());
        const double vek_median = bench_median(vek_ms), bare_median = bench_median(bare_ms);
        state.SetIterationTime(vek_median / 1e3);
        state.counters["vek_ms"] = vek_median;
        state.counters["bare_ms"] = bare_median;
        state.counters["ratio"] = vek_median / bare_median;
    }
    bench_note_pair("vek -w to first present", "bare SDL to first present", bench_median(start_samples.vek_ms) * 1e6,
                    bench_median(start_samples.bare_ms) * 1e6);
}
BENCHMARK(BM_StartupFirstPresent)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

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

// What start-up itself now waits for: the files opened and the decoding threads started. The decoding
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
