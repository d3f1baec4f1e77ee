// The shipped enemy sprite set: every animation the enemies look up exists, each frame shows a real
// image that stays inside its kind's hitbox with the bottom rows standing on it, and the climbing,
// walking and rolling animations carry the robot sounds that nothing else plays.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "game/world/enemies.h"
#include "game/world/object.h"
#include "tests/data/anim_pass.h"

namespace {

class ShippedEnemySet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        enemy_load_sprites();
    }
    static void TearDownTestSuite() {
        enemy_free_sprites();
        vfs_deinit();
    }
};

// The kind of each animation, by its name's first word.
unsigned kind_of(const std::string &name) {
    static const char *const kinds[] = {"flamer", "sprayer", "turret", "roller", "grabber", "spider", "heater", "bomb"};
    for (unsigned k = 0; k < 8; ++k)
        if (name.rfind(kinds[k], 0) == 0) return OBJ_FLAMER + k;
    return 0;
}

TEST_F(ShippedEnemySet, EveryAnimationFitsItsKindsHitbox) {
    for (int i = 0; i < ENEMY_ANIM_COUNT; ++i) {
        const std::string name = enemy_anim_names[i];
        SCOPED_TRACE(name);
        EnemyHitbox box{};
        ASSERT_TRUE(enemy_hitbox_of(kind_of(name), &box));
        const AnimFrame *first = enemy_anim(i);
        ASSERT_NE(first, nullptr);
        for (const AnimFrame *f : datatest::anim_frames(first)) {
            ASSERT_NE(f->image, nullptr);
            ASSERT_GT(f->image->width, 0) << "the image file exists";
            EXPECT_NE(f->duration, 0);
            const int left = -f->x_offset, right = f->image->width - 1 - f->x_offset;
            const int top = -f->y_offset, bottom = f->image->height - 1 - f->y_offset;
            EXPECT_GE(left, box.x1);
            EXPECT_LE(right, box.x2);
            EXPECT_GE(top, box.y1);
            EXPECT_EQ(bottom, box.y2) << "drawn down to the hitbox bottom";
            // Mirrored (facing left, or the spider climbing down) it must fit the same box.
            EXPECT_EQ(left, -right) << "centred on the position";
        }
    }
}

TEST_F(ShippedEnemySet, RobotSoundsOnTheirFrames) {
    struct Case {
        int anim;
        int sound;
    };
    const Case cases[] = {
        {EANIM_FLAMER_MOVE_DIM, SND_ROBOT_FOOTSTEP}, {EANIM_FLAMER_MOVE_LIT, SND_ROBOT_FOOTSTEP},
        {EANIM_BOMB_WALK, SND_ROBOT_FOOTSTEP},      {EANIM_ROLLER_FAST, SND_ROBOT_DRIVE},
        {EANIM_SPRAYER_LIT, SND_ROBOT_HELI},        {EANIM_SPIDER_SLOW_UP, SND_ROBOT_CLIMB_UP},
        {EANIM_SPIDER_MEDIUM_UP, SND_ROBOT_CLIMB_UP}, {EANIM_SPIDER_FAST_UP, SND_ROBOT_CLIMB_UP},
        {EANIM_SPIDER_SLOW_DOWN, SND_ROBOT_CLIMB_DOWN}, {EANIM_SPIDER_MEDIUM_DOWN, SND_ROBOT_CLIMB_DOWN},
        {EANIM_SPIDER_FAST_DOWN, SND_ROBOT_CLIMB_DOWN},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(enemy_anim_names[c.anim]);
        std::set<const AnimFrame *> seen;
        bool found = false;
        for (const AnimFrame *f = enemy_anim(c.anim); f && !seen.count(f); f = f->next) {
            seen.insert(f);
            found = found || f->sound == c.sound;
        }
        EXPECT_TRUE(found);
    }
    // The idle animations and the ones the code already gives a sound stay silent.
    for (int quiet : {EANIM_ROLLER_IDLE, EANIM_SPIDER_IDLE_UP, EANIM_SPIDER_IDLE_DOWN, EANIM_HEATER_FIRE, EANIM_TURRET_SHOOT}) {
        SCOPED_TRACE(enemy_anim_names[quiet]);
        for (const AnimFrame *f : datatest::anim_frames(enemy_anim(quiet))) {
            EXPECT_EQ(f->sound, SND_NONE);
        }
    }
}

}  // namespace
