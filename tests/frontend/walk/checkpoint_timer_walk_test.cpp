// A savegame whose checkpoint lies outside the first level's map (a file from before a level
// changed, or edited by hand), through the real state table: the checkpoint is ignored, the level
// starts at its spawn and its time runs, on the first start and again on the restart after a death.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "game/flow/tally.h"
#include "game/world/level.h"
#include "game/world/player.h"
#include "tests/frontend/access_run.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"

namespace {
using accesstest::player;

constexpr int RUN_FRAMES = 60;  // frames of play watched after each start's title card

struct Start {
    uint32_t level_time = 0;
    bool inside_map = false;
    bool at_spawn = false;
};

struct Script {
    int spawn_x = 0, spawn_y = 0;  // the first level's spawn cell's centre
    int frame = 0;
    int starts = 0;       // level starts seen
    int playing = 0;      // frames of play since the current start
    uint32_t last_counter = 0;
    Start seen[2];
} script;

int scripted_frame() {
    ++script.frame;
    if (state_current == STATE_INGAME) {
        // A new start puts the step counter back to 0.
        if (script.starts == 0 || game_frame_counter < script.last_counter) {
            if (script.starts < 2) script.playing = 0;
            ++script.starts;
        }
        script.last_counter = game_frame_counter;
        const Object *p = player();
        if (p && fade_mode == FADE_IDLE && game_get_intro_timer() == 0 && script.starts <= 2 &&
            ++script.playing == RUN_FRAMES) {
            uint16_t w = 0, h = 0;
            level_get_map_size(&w, &h);
            int rx = 0, ry = 0;
            level_get_respawn(&rx, &ry);
            Start &s = script.seen[script.starts - 1];
            s.level_time = tally_view().level_time;
            s.inside_map = p->x >= 0 && p->x < int(w) * 32 && p->y >= 0 && p->y < int(h) * 32;
            s.at_spawn = rx == script.spawn_x && ry == script.spawn_y;
            if (script.starts == 1) {
                player_kill(player());
            } else {
                app_quit_requested = 1;
            }
        }
    }
    if (script.frame > 3000) app_quit_requested = 1;  // a run that never gets there ends
    app_pump_events();
    return 1;
}

TEST(CheckpointTimerWalk, ACheckpointOutsideTheMapLeavesTheLevelTimed) {
    launchertest::ShippedHome home;
    ASSERT_TRUE(walktest::open_shipped_game(0));
    save_load();
    unsigned first = 0;
    while (first < scene_count() && scene_kind_at(first) != SCENE_LEVEL) ++first;
    Progress saved{uint8_t(first), uint8_t(first), 500, 500};
    save_write(&saved);
    ASSERT_TRUE(walktest::start_first_level());
    LevelData data;
    const std::string path = std::string("levels/") + scene_name() + ".vek";
    ASSERT_EQ(level_read_game_file(path.c_str(), &data), LEVEL_OK);
    script.spawn_x = data.spawn_x * 32 + 16;
    script.spawn_y = data.spawn_y * 32 + 16;

    const int status = walktest::run_states(STATE_INGAME, scripted_frame, walktest::loading_frame);

    EXPECT_EQ(status, 0);
    ASSERT_EQ(script.starts, 2) << "the death restarts the level once";
    for (const Start &s : script.seen) {
        EXPECT_TRUE(s.at_spawn);
        EXPECT_TRUE(s.inside_map);
        EXPECT_NE(s.level_time, TALLY_NO_TIME) << "the level time runs";
        EXPECT_GE(s.level_time, uint32_t(RUN_FRAMES));
    }
    Progress after{};
    save_get_progress(&after);
    EXPECT_EQ(after.checkpoint_x, 500) << "the file keeps what it held: the checkpoint is only not used";
}

}  // namespace
