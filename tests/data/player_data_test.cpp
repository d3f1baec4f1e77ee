// The shipped player sprite set: every animation the player looks up exists, each of its frames
// shows a real image standing on the hitbox bottom, and carries the power icon's attach point.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/sprite.h"
#include "game/world/player.h"
#include "tests/data/anim_pass.h"

namespace {

class ShippedPlayerSet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        player_load_sprites();
    }
    static void TearDownTestSuite() {
        player_free_sprites();
        vfs_deinit();
    }
};

TEST_F(ShippedPlayerSet, EveryAnimationAndFrame) {
    for (int i = 0; i < PLAYER_ANIM_COUNT; ++i) {
        SCOPED_TRACE(player_anim_names[i]);
        const AnimFrame *first = player_anim(i);
        ASSERT_NE(first, nullptr);
        for (const AnimFrame *f : datatest::anim_frames(first)) {
            ASSERT_NE(f->image, nullptr);
            EXPECT_GT(f->image->width, 0) << "the image file exists";
            // The feet stand on the bottom row of the player's hitbox (15 below its position).
            EXPECT_EQ(f->image->height - 1 - f->y_offset, 15);
            EXPECT_TRUE(f->attach_x != 0 || f->attach_y != 0) << "attach point";
            EXPECT_NE(f->duration, 0);
        }
    }
}

}  // namespace
