// The shipped effects of graphics/objects: every animation the effects and the generators look up
// exists with real images, the one-shots last exactly as long as their objects, the generators'
// pictures cover the box they collide with, the animations set while a level loads start silent, and
// the enemy shots carry their audio-mode cue.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "game/world/effects.h"
#include "game/world/object.h"
#include "tests/data/anim_pass.h"

namespace {

// The animations of graphics/objects that the effects, the generators and the warning sign set.
constexpr int EFFECT_ANIMS[] = {
    ANIM_SCRAP_GEAR, ANIM_SCRAP_SPRING, ANIM_MORTAR, ANIM_TOXIC_GAS, ANIM_FIREBALL, ANIM_EXPLOSION,
    ANIM_BIG_EXPLOSION, ANIM_SMOKE, ANIM_SPARKLE, ANIM_GENERATOR, ANIM_MAIN_GENERATOR, ANIM_WARNING,
};

class ShippedEffects : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        object_load_sprites();
    }
    static void TearDownTestSuite() {
        object_free_sprites();
        vfs_deinit();
    }
    // One pass through an animation: its first frame up to the last before it loops.
    static std::vector<const AnimFrame *> pass(const AnimFrame *first) {
        return datatest::anim_pass(first);
    }
};

TEST_F(ShippedEffects, EveryAnimationWithRealImages) {
    for (int anim : EFFECT_ANIMS) {
        SCOPED_TRACE(object_anim_names[anim]);
        const AnimFrame *first = object_anim(anim);
        ASSERT_NE(first, nullptr);
        for (const AnimFrame *f : pass(first)) {
            ASSERT_NE(f->image, nullptr);
            EXPECT_NE(f->image, &sprite_placeholder) << "the image file exists";
            EXPECT_GT(f->image->width, 0);
            EXPECT_NE(f->duration, 0);
        }
    }
}

// An explosion that started over before its object ends, or ended early on a blank, would flicker.
TEST_F(ShippedEffects, OneShotsLastTheirObjectsLife) {
    struct Shot {
        int anim, steps;
    };
    const Shot shots[] = {{ANIM_EXPLOSION, EXPLOSION_LIFE},
                          {ANIM_BIG_EXPLOSION, BIG_EXPLOSION_LIFE},
                          {ANIM_SMOKE, SMOKE_LIFE},
                          {ANIM_SPARKLE, SPARKLE_LIFE}};
    for (const Shot &s : shots) {
        SCOPED_TRACE(object_anim_names[s.anim]);
        int total = 0;
        for (const AnimFrame *f : pass(object_anim(s.anim))) total += f->duration;
        EXPECT_EQ(total, s.steps);
    }
}

// The generators collide as the 96 x 64 box above their cell's bottom edge; their picture fills it.
TEST_F(ShippedEffects, GeneratorsCoverTheirBox) {
    for (int anim : {ANIM_GENERATOR, ANIM_MAIN_GENERATOR}) {
        SCOPED_TRACE(object_anim_names[anim]);
        for (const AnimFrame *f : pass(object_anim(anim))) {
            EXPECT_EQ(-f->x_offset, -48);
            EXPECT_EQ(f->image->width - 1 - f->x_offset, 47);
            EXPECT_EQ(-f->y_offset, -48);
            EXPECT_EQ(f->image->height - 1 - f->y_offset, 15);
        }
    }
}

// Sounds of a first frame play when the animation is set, so those set during the level load stay
// silent there; the enemy shots repeat the projectile cue in audio mode.
TEST_F(ShippedEffects, SoundsAndCues) {
    for (int anim : {ANIM_GENERATOR, ANIM_MAIN_GENERATOR, ANIM_WARNING}) {
        SCOPED_TRACE(object_anim_names[anim]);
        EXPECT_EQ(object_anim(anim)->sound, -1);
    }
    for (int anim : {ANIM_MORTAR, ANIM_TOXIC_GAS, ANIM_FIREBALL}) {
        SCOPED_TRACE(object_anim_names[anim]);
        const std::vector<const AnimFrame *> frames = pass(object_anim(anim));
        ASSERT_GT(frames.back()->duration, 0) << "loops";
        int cues = 0;
        for (const AnimFrame *f : pass(frames.back()->next))
            cues += f->sound == SND_CLUE_PROJECTILE && (f->sound_flags & ANIM_SOUND_CLUE);
        EXPECT_GE(cues, 1);
    }
}

}  // namespace
