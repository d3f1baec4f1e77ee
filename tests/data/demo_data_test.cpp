// The shipped demos: each loads through the title's loader in turn, names a level entry of the
// shipped scene list, and plays its whole length to the same end state at the three logical sizes;
// the level asks to end at the step and in the state that demorec noted for its recording.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/replay.h"
#include "game/flow/scenes.h"
#include "game/world/object.h"
#include "tests/engine/core/data_tree.h"
#include "tools/demo_end.h"
#include "vektest.h"

namespace {

// Handed to loading_set_frame_fn for the whole test and taken away again with nullptr at the end,
// so every loading call in between runs this function, which returns 1.
int one_frame() { return 1; }

// After this many demos the next load wraps back to demo 1, which the check after the loop relies
// on.
constexpr unsigned SHIPPED_DEMOS = 3;

TEST(DemoData, EveryShippedDemoLoadsAndReplaysAlikeAtEverySize) {
    vektest::DataTree home;
    vektest::ExitThrows guard;
    app_note_main_thread();
    settings_defaults();
    vfs_set_base_dir(VEK_OUTPUT_DIR);
    vfs_init("vek");
    loading_set_frame_fn(one_frame);
    replay_reset();
    // Each replay_load_next_demo call moves on by one demo, so demo numbers must come out as 1, 2,
    // 3 in turn.
    for (unsigned n = 1; n <= SHIPPED_DEMOS; ++n) {
        replay_load_next_demo();
        ASSERT_TRUE(replay_demo_loaded()) << "demo " << n;
        ASSERT_EQ(replay_demo_number(), n);
        const unsigned scene = replay_demo_scene();
        EXPECT_EQ(scene_kind_at(scene), unsigned(SCENE_LEVEL)) << "demo " << n;
        int recorded_end = 0;
        uint64_t recorded_hash = 0;
        // For n = 2 this reads VEK_OUTPUT_DIR + "/demodata/demo2.end", holding the step and hash
        // at which that recording's fade-out began.
        const std::string note = std::string(VEK_OUTPUT_DIR) + "/demodata/demo" + std::to_string(n) + ".end";
        ASSERT_EQ(demo_end_read(note.c_str(), &recorded_end, &recorded_hash), 0) << note;
        // The first entry, 384 x 240, gives the reference end hash that the other two sizes must
        // match; the size is restored to it after the loop.
        const struct {
            int w, h;
        } sizes[] = {{384, 240}, {384, 216}, {320, 240}};
        uint64_t first = 0;
        for (const auto &size : sizes) {
            video_set_logical_size(size.w, size.h, 1);
            fade_reset();
            replay_start_demo();
            ASSERT_TRUE(settings.mode & MODE_REPLAY);
            // Reset again after starting the demo, so the FADE_OUT check in the tick loop only
            // sees a fade begun during play.
            fade_reset();
            game_init();
            // Cleared so that only the replay's recorded input drives the player.
            input_state = {};
            const Object *p = object_list_head(LIST_PLAYER);
            // With no player object the start is 0 and furthest stays there, which then fails the
            // distance check.
            const int32_t start_x = p ? p->x : 0;
            int32_t furthest = start_x;
            int end_step = 0;
            uint64_t end_hash = 0;
            for (int t = 0; t < REPLAY_LENGTH; ++t) {
                game_tick();
                fade_step();
                p = object_list_head(LIST_PLAYER);
                if (p && p->x > furthest) furthest = p->x;
                // The end_step == 0 guard keeps only the first step at which the fade-out shows;
                // if none ever shows, both stay 0 and differ from the note.
                if (fade_mode == FADE_OUT && end_step == 0) {
                    end_step = replay_position();
                    end_hash = demo_end_hash();
                }
            }
            EXPECT_EQ(end_step, recorded_end) << "demo " << n << " at " << size.w << " x " << size.h;
            EXPECT_EQ(end_hash, recorded_hash) << "demo " << n << " at " << size.w << " x " << size.h;
            // Taken after the full REPLAY_LENGTH steps, not at the fade, so the comparison covers
            // the state the whole run ends in.
            const uint64_t end = demo_end_hash();
            // Comparing addresses marks the first size, whose hash becomes the reference for the
            // later ones.
            if (&size == &sizes[0]) first = end;
            EXPECT_EQ(end, first) << "demo " << n << " at " << size.w << " x " << size.h;
            // Real play: the player gets well into the level.
            EXPECT_GT(furthest - start_x, 384) << "demo " << n;
            EXPECT_EQ(replay_position(), REPLAY_LENGTH) << "demo " << n;
            game_deinit();
            fade_reset();
        }
    }
    // One load past the last shipped demo must wrap to the first.
    replay_load_next_demo();
    EXPECT_EQ(replay_demo_number(), 1u) << "no demo after the shipped ones: back to the first";
    // Restores the shared state the test changed: no loading frame function, scene 0, the 384 x
    // 240 size and default settings.
    loading_set_frame_fn(nullptr);
    (void)scene_start(0);
    fade_reset();
    video_set_logical_size(384, 240, 1);
    settings_defaults();
}

}  // namespace
