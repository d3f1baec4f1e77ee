// A child of alloc_bench, built twice from this one source: once on the C library's allocator alone
// and once with the game's own allocator in front of it (engine/platform/allocation_interpose.cpp), so
// the two run the same work and differ only in what counts the blocks. Run as
//   vek_alloc_plain|vek_alloc_counted churn|sounds|level ROUNDS
// it does the work ROUNDS times after one round to warm up and prints the median nanoseconds of one
// round on standard output.
//   churn   6 threads, each 2,000,000 rounds of malloc, realloc and free of small blocks
//   sounds  start-up's sound table: the 72 shipped sounds decoded on every processor
//   level   the first level of the scene list loaded through the in-game state and closed again
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <thread>
#include <vector>

#include "bench/timing.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/sound.h"
#include "engine/media/video.h"
#include "game/flow/ingame.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"

namespace {

constexpr int CHURN_THREADS = 6;
constexpr int CHURN_ROUNDS = 2000000;

// The sizes vary with the round so the allocator cannot hand the same block back every time.
void churn_thread(unsigned seed) {
    void *keep[16] = {};
    for (int i = 0; i < CHURN_ROUNDS; ++i) {
        const unsigned slot = (seed + static_cast<unsigned>(i)) & 15;
        const size_t size = 16 + ((static_cast<unsigned>(i) * 2654435761u + seed) >> 24);
        void *p = std::malloc(size);
        if (!p) std::abort();
        void *grown = std::realloc(p, size * 2);
        if (!grown) std::abort();
        std::free(keep[slot]);
        keep[slot] = grown;
    }
    for (void *p : keep) std::free(p);
}

void churn() {
    std::vector<std::thread> threads;
    for (int t = 0; t < CHURN_THREADS; ++t) threads.emplace_back(churn_thread, static_cast<unsigned>(t) * 7919u);
    for (std::thread &t : threads) t.join();
}

void sounds() {
    sound_load_all(0);
    for (int i = 0; i < SND_COUNT; ++i) sound_free(sound_record(i));
}

int one_frame() { return 1; }

unsigned first_level = 0;

void level() {
    fade_reset();
    if (scene_start(first_level) != 1) std::abort();
    fade_reset();
    game_init();
    game_deinit();
}

void prepare(bool with_levels) {
    char home[] = "/tmp/vek_alloc_XXXXXX";
    if (!mkdtemp(home)) std::abort();
    setenv("HOME", home, 1);
    setenv("XDG_DATA_HOME", home, 1);
    app_note_main_thread();
    settings_defaults();
    settings.extra_modes = 0;
    settings.overrides |= OPT_NO_SOUND;
    vfs_set_base_dir(VEK_OUTPUT_DIR);
    vfs_init("vek");
    if (!with_levels) return;
    video_set_logical_size(384, 240, 1);
    loading_set_frame_fn(one_frame);
    save_set_name("bench");
    if (scene_count() == 0) scene_list_load();
    while (first_level < scene_count() && scene_kind_at(first_level) != SCENE_LEVEL) ++first_level;
    if (first_level == scene_count()) std::abort();
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) return 2;
    std::function<void()> work;
    if (std::strcmp(argv[1], "churn") == 0) {
        work = churn;
    } else if (std::strcmp(argv[1], "sounds") == 0) {
        prepare(false);
        work = sounds;
    } else if (std::strcmp(argv[1], "level") == 0) {
        prepare(true);
        work = level;
    } else {
        return 2;
    }
    const int rounds = std::max(1, std::atoi(argv[2]));
    work();
    std::vector<int64_t> ns;
    for (int r = 0; r < rounds; ++r) {
        const int64_t start = bench_monotonic_ns();
        work();
        ns.push_back(bench_monotonic_ns() - start);
    }
    std::printf("%lld\n", static_cast<long long>(bench_median(ns)));
    std::fflush(stdout);
    // The game's own ending is not this program's business: nothing more to free or save.
    std::_Exit(0);
}
