// The shipped level that shows the solid furniture: loaded from the scene list like any campaign
// level, it holds every kind of platform, the crate, an obstruction, the eight doors with their
// switches and both generators, whose cells collide as solid; and it plays headless with drawing.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "engine/core/app.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/scenes.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

int one_frame() { return 1; }

class WorksLevel : public ::testing::Test {
protected:
    // Loads the shipped data from the build's output directory with sound off. The one-frame
    // function is handed to the loading screen for the whole test and removed in TearDown.
    void SetUp() override {
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        settings.overrides |= OPT_NO_SOUND;
        video_set_logical_size(384, 240, 1);
        loading_set_frame_fn(one_frame);
    }
    void TearDown() override {
        loading_set_frame_fn(nullptr);
        settings_defaults();
    }
    vektest::DataTree home;
    // With this guard an exit from the game throws AppExit, which the test catches to report the
    // fatal message.
    vektest::ExitThrows guard;
};

TEST_F(WorksLevel, HoldsAllFurnitureAndPlays) {
    try {
        // Starting at scene_count means "not found" until a name matches; if the name appeared
        // twice, the later index would win.
        unsigned index = scene_count();
        for (unsigned i = 0; i < scene_count(); ++i)
            if (scene_name_at(i) && std::string(scene_name_at(i)) == "factory_works") index = i;
        ASSERT_LT(index, scene_count()) << "in the scene list";
        ASSERT_EQ(scene_start(index), 1);
        game_init();
        std::map<unsigned, int> types;
        for (int list = 0; list < LIST_COUNT; ++list)
            for (const Object *o = object_list_head(list); o; o = o->next) ++types[o->type];
        for (unsigned t : {OBJ_PUSHABLE, OBJ_PLATFORM_IDLE, OBJ_PLATFORM_HORIZONTAL, OBJ_PLATFORM_VERTICAL,
                           OBJ_PLATFORM_BREAKABLE, OBJ_OBSTRUCTION, OBJ_GENERATOR, OBJ_MAIN_GENERATOR})
            EXPECT_GE(types[t], 1) << "type " << t;
        // Each of the eight doors and each of the eight switches must appear exactly once.
        for (unsigned n = 0; n < 8; ++n) {
            EXPECT_EQ(types[OBJ_DOOR_1 + n], 1) << "door " << n + 1;
            EXPECT_EQ(types[OBJ_SWITCH_1 + n], 1) << "switch " << n + 1;
        }
        // Around each generator's position, six cells at 32-pixel steps (three across, two up)
        // must collide as solid.
        for (const Object *o = object_list_head(LIST_DECOR); o; o = o->next) {
            if (o->type != OBJ_GENERATOR && o->type != OBJ_MAIN_GENERATOR) continue;
            for (int dx : {-32, 0, 32})
                for (int dy : {-32, 0}) EXPECT_EQ(level_collision_at(o->x + dx, o->y + dy), TILE_SOLID);
            EXPECT_NE(o->frame, nullptr) << "drawn";
        }
        // For 900 ticks the player holds right and holds jump for 25 of every 40 ticks, pressing
        // it on the first. Drawing every fifth tick also runs the draw code under play.
        for (int t = 0; t < 900; ++t) {
            input_state = {};
            input_state.held[ACTION_RIGHT] = 1;
            input_state.held[ACTION_JUMP] = (t % 40) < 25;
            input_state.pressed[ACTION_JUMP] = (t % 40) == 0;
            game_tick();
            if (t % 5 == 0) game_draw();
        }
        // At least 800 of the 900 ticks must have advanced the frame counter.
        EXPECT_GE(game_frame_counter, 800u);
        game_deinit();
    } catch (const vektest::AppExit &) {
        ADD_FAILURE() << app_fatal_message();
    }
}

}  // namespace
