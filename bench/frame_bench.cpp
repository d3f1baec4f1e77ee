// The frame of the busiest shipped level (the most objects; ties go to the most background layers),
// through the real in-game state: one tick, the draw, and each screen filter and contrast level over
// the drawn frame. The floor beside them is the cost of copying one frame; the summary that main.cpp
// prints gives each figure's ratio to the floor and its share of the 16.7 ms frame.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/background.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "shipped_data.h"

namespace {

constexpr int WIDTH = 384, HEIGHT = 240;

int one_frame() { return 1; }

int count_objects() {
    int n = 0;
    for (int list = 0; list < LIST_COUNT; ++list)
        for (const Object *o = object_list_head(list); o; o = o->next) ++n;
    return n;
}

struct Busiest {
    bool ready = false;
    std::string name;
    int objects = 0;
    int layers = 0;
};
Busiest busiest;

// Starts the level once for the whole program: its own home folder, no sound, the shipped data.
void start_busiest_level() {
    if (busiest.ready) return;
    busiest.ready = true;
    settings_defaults();
    settings.overrides |= OPT_NO_SOUND;
    bench_mount_shipped_data();
    video_set_logical_size(WIDTH, HEIGHT, 1);
    loading_set_frame_fn(one_frame);
    save_set_name("bench");
    if (scene_count() == 0) scene_list_load();

    unsigned best = 0;
    int best_objects = -1;
    for (unsigned i = 0; i < scene_count(); ++i) {
        if (scene_kind_at(i) != SCENE_LEVEL || !scene_name_at(i)) continue;
        LevelData data;
        const std::string path = std::string("levels/") + scene_name_at(i) + ".vek";
        if (level_read_game_file(path.c_str(), &data) != LEVEL_OK) continue;
        int n = 0;
        for (const LevelCell &c : data.cells) n += c.object != 0;
        if (n > best_objects) best_objects = n, best = i;
    }
    // Among the levels with that many objects, the one with the most layers.
    int best_layers = -1;
    for (unsigned i = 0; i < scene_count(); ++i) {
        if (scene_kind_at(i) != SCENE_LEVEL || !scene_name_at(i)) continue;
        LevelData data;
        const std::string path = std::string("levels/") + scene_name_at(i) + ".vek";
        if (level_read_game_file(path.c_str(), &data) != LEVEL_OK) continue;
        int n = 0;
        for (const LevelCell &c : data.cells) n += c.object != 0;
        if (n != best_objects) continue;
        fade_reset();
        if (scene_start(i) != 1) continue;
        fade_reset();
        game_init();
        if (bg_layer_count() > best_layers) best_layers = bg_layer_count(), best = i;
        game_deinit();
    }
    fade_reset();
    if (scene_start(best) != 1) std::abort();
    fade_reset();
    settings.cheats |= CHEAT_NO_DAMAGE;  // the player survives however long the benchmark runs
    game_init();
    fade_reset();
    // Walk in for a while so that enemies, hazards and particles are awake around the camera.
    for (int t = 0; t < 240; ++t) {
        input_state = {};
        input_state.held[ACTION_RIGHT] = 1;
        input_state.held[ACTION_JUMP] = (t % 40) < 20;
        input_state.pressed[ACTION_JUMP] = (t % 40) == 0;
        game_tick();
    }
    input_state = {};
    busiest.name = scene_name_at(best);
    busiest.objects = count_objects();
    busiest.layers = bg_layer_count();
    const Object *p = object_list_head(LIST_PLAYER);
    std::fprintf(stderr, "frame_bench: busiest level %s, %d objects, %d layers, player at %d,%d\n",
                 busiest.name.c_str(), busiest.objects, busiest.layers, p ? p->x : -1, p ? p->y : -1);
}

void report(benchmark::State &state) {
    state.counters["objects"] = busiest.objects;
    state.counters["layers"] = busiest.layers;
}

// The floor: one frame's pixels copied once.
void BM_FrameCopy(benchmark::State &state) {
    start_busiest_level();
    static std::vector<uint32_t> copy(size_t(WIDTH) * HEIGHT);
    for (auto _ : state) {
        std::memcpy(copy.data(), screen_framebuffer, copy.size() * sizeof(uint32_t));
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_FrameCopy);

// One logic step of the whole level, the player walking on (the world is left where it was).
void BM_FrameTick(benchmark::State &state) {
    start_busiest_level();
    int t = 0;
    for (auto _ : state) {
        input_state = {};
        input_state.held[(t / 600) % 2 ? ACTION_LEFT : ACTION_RIGHT] = 1;
        input_state.pressed[ACTION_JUMP] = (t % 40) == 0;
        input_state.held[ACTION_JUMP] = (t % 40) < 20;
        game_tick();
        ++t;
        benchmark::ClobberMemory();
    }
    input_state = {};
    report(state);
}
BENCHMARK(BM_FrameTick);

void BM_FrameDraw(benchmark::State &state) {
    start_busiest_level();
    for (auto _ : state) {
        game_draw();
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_FrameDraw);

// Each filter over a freshly drawn frame; the frame is restored outside the timing, so every run
// filters the same picture.
void time_pass_over_drawn_frame(benchmark::State &state, void (*pass)(int), int value) {
    start_busiest_level();
    game_draw();
    static std::vector<uint32_t> drawn(size_t(WIDTH) * HEIGHT);
    std::memcpy(drawn.data(), screen_framebuffer, drawn.size() * sizeof(uint32_t));
    for (auto _ : state) {
        pass(value);
        benchmark::ClobberMemory();
        state.PauseTiming();
        std::memcpy(screen_framebuffer, drawn.data(), drawn.size() * sizeof(uint32_t));
        state.ResumeTiming();
    }
    report(state);
}

void BM_FrameFilter(benchmark::State &state) {
    time_pass_over_drawn_frame(state, video_apply_filter, int(state.range(0)));
}
BENCHMARK(BM_FrameFilter)->DenseRange(FILTER_NONE + 1, FILTER_COUNT - 1)->ArgName("filter");

void BM_FrameContrast(benchmark::State &state) {
    time_pass_over_drawn_frame(state, video_apply_contrast, int(state.range(0)));
}
BENCHMARK(BM_FrameContrast)->DenseRange(CONTRAST_LOW, CONTRAST_COUNT - 1)->ArgName("contrast");

// The whole frame as the main loop runs it: tick, draw, and the present's filter and contrast steps
// at the settings' defaults.
void BM_FrameWhole(benchmark::State &state) {
    start_busiest_level();
    for (auto _ : state) {
        game_tick();
        game_draw();
        video_apply_filter(settings.color_filter);
        video_apply_contrast(settings.contrast);
        benchmark::ClobberMemory();
    }
    report(state);
}
BENCHMARK(BM_FrameWhole);

}  // namespace
