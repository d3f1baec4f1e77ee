// The items inside the real in-game state: a switch sets the state's own switch bit, and a player
// standing on the goal ends the level 301 steps later through the state's level completion.
#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/savegame.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "tests/engine/core/data_tree.h"

namespace {

int one_frame() { return 1; }

int code_of(unsigned type) {
    for (int code = 1; code < LEVEL_OBJECT_CODE_COUNT; ++code)
        if (level_object_type(unsigned(code)) == int(type)) return code;
    return 0;
}

// The player starts on the goal, standing on a switch.
void goal_level_job() {
    LevelData data{};
    data.width = 20;
    data.height = 10;
    data.spawn_x = 5;
    data.spawn_y = 7;
    data.theme = THEME_SEWER;
    data.cells.assign(size_t(20) * 10, LevelCell{});
    for (int c = 0; c < 20; ++c) data.cells[size_t(8 * 20 + c)].tile = TILE_SOLID;
    data.cells[size_t(7 * 20 + 5)].object = uint8_t(code_of(OBJ_GOAL));
    level_clear_checkpoint();
    level_build(data, LEVEL_FROM_FILE, "levels/one.vek");
    object_spawn(OBJ_SWITCH_1, 5 * 32 + 16, 7 * 32 + 16, 0);
}

class ItemsInGame : public ::testing::Test {
protected:
    void SetUp() override {
        tree.start();
        save_set_name("test");  // the test tree has no tuning file
        settings.tweak_flags &= static_cast<uint8_t>(~TWEAK_SCORETALLY);  // the level ends at once
        settings.overrides |= OPT_NO_SOUND;
        video_set_logical_size(384, 240, 1);
        loading_set_frame_fn(one_frame);
        game_set_load_job(goal_level_job);
        input_state = {};
    }
    void TearDown() override {
        game_deinit();
        game_set_load_job(nullptr);
        loading_set_frame_fn(nullptr);
        fade_reset();
        state_next = STATE_NONE;
        settings_defaults();
    }
    vektest::DataTree tree;
};

TEST_F(ItemsInGame, SwitchAndGoalReachTheState) {
    game_init();
    // The title card freezes the world for 90 ticks; the first step after it is the contact.
    for (int i = 0; i < 90; ++i) game_tick();
    ASSERT_EQ(game_frame_counter, 0u);
    fade_reset();
    game_tick();
    EXPECT_TRUE(game_switch_is_set(0)) << "switch 1 sets the state's switch bit 0";
    for (int i = 0; i < 300; ++i) {
        game_tick();
        ASSERT_EQ(fade_pending_state, STATE_NONE) << "still spiralling after " << i + 1 << " steps";
    }
    game_tick();
    EXPECT_EQ(fade_pending_state, STATE_TITLE) << "the one-level campaign ends on the title";
}

}  // namespace
