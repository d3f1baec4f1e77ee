// The shipped level themes' object animations: every one of the seventeen names the objects look up
// exists in all eight theme sets with real images, solid furniture is drawn exactly over the box it
// collides with, standing things rest on the floor, the audio-mode cues sit where the objects need
// them, and the one-shot animations last as long as their objects show them.
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "game/world/level.h"
#include "tests/data/anim_pass.h"

namespace {

class ShippedThemeSets : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        for (int t = 0; t < THEME_COUNT; ++t) sets[t] = spriteset_load(level_theme_folders[t]);
    }
    static void TearDownTestSuite() {
        for (SpriteSet *&set : sets) {
            spriteset_free(set);
            set = nullptr;
        }
        vfs_deinit();
    }
    // The frames of one pass through an animation, from its first frame to the last before it
    // loops (or to its forever frame).
    static std::vector<const AnimFrame *> frames_of(const AnimFrame *first) {
        return datatest::anim_pass(first);
    }
    // Runs `check` on one pass through the animation `anim` of every theme.
    static void each_theme(int anim, const std::function<void(const std::vector<const AnimFrame *> &)> &check) {
        for (int t = 0; t < THEME_COUNT; ++t) {
            SCOPED_TRACE(std::string(level_theme_folders[t]) + " " + level_theme_anim_names[anim]);
            const AnimFrame *first = spriteset_find_anim(sets[t], level_theme_anim_names[anim]);
            ASSERT_NE(first, nullptr);
            check(frames_of(first));
        }
    }
    static SpriteSet *sets[THEME_COUNT];
};

SpriteSet *ShippedThemeSets::sets[THEME_COUNT] = {};

TEST_F(ShippedThemeSets, EveryAnimationWithRealImages) {
    for (int t = 0; t < THEME_COUNT; ++t) {
        ASSERT_NE(sets[t], nullptr) << level_theme_folders[t];
        for (int a = 0; a < LEVEL_THEME_ANIM_COUNT; ++a) {
            SCOPED_TRACE(std::string(level_theme_folders[t]) + " " + level_theme_anim_names[a]);
            const AnimFrame *first = spriteset_find_anim(sets[t], level_theme_anim_names[a]);
            ASSERT_NE(first, nullptr);
            for (const AnimFrame *f : frames_of(first)) {
                ASSERT_NE(f->image, nullptr);
                EXPECT_NE(f->image, &sprite_placeholder) << "the image file exists";
                EXPECT_GT(f->image->width, 0);
                EXPECT_NE(f->duration, 0);
            }
        }
    }
}

// Solid objects collide as boxes around their position; their pictures must cover the same box, or
// the player seems to stand in the air or sink into them. Platforms show their top edge only.
TEST_F(ShippedThemeSets, SolidFurnitureMatchesItsBox) {
    struct Box {
        int anim, x1, y1, x2, y2;  // y2 < y1: only the top edge is fixed
        int x_slack;               // a shaking frame may sit this far to either side
    };
    const Box boxes[] = {
        {THEME_ANIM_PUSHABLE, -16, -16, 15, 15, 0},
        {THEME_ANIM_PLATFORM_STANDARD, -32, -16, 31, -17, 0},
        {THEME_ANIM_PLATFORM_BREAKABLE, -32, -16, 31, -17, 0},
        {THEME_ANIM_PLATFORM_BREAKING, -32, -16, 31, -17, 1},
        {THEME_ANIM_CRUSHER, -32, -48, 31, 47, 0},
        {THEME_ANIM_DOOR, -8, -48, 7, 15, 0},
    };
    for (const Box &b : boxes)
        each_theme(b.anim, [&](const std::vector<const AnimFrame *> &pass) {
            for (const AnimFrame *f : pass) {
                ASSERT_NE(f->image, nullptr);
                const int left = -f->x_offset, right = f->image->width - 1 - f->x_offset;
                EXPECT_LE(std::abs(left - b.x1), b.x_slack) << "left edge " << left;
                EXPECT_LE(std::abs(right - b.x2), b.x_slack) << "right edge " << right;
                EXPECT_EQ(-f->y_offset, b.y1) << "top edge";
                if (b.y2 >= b.y1) {
                    EXPECT_EQ(f->image->height - 1 - f->y_offset, b.y2) << "bottom edge";
                }
            }
        });
}

// Things that stand in a cell rest on its floor (15 below the centre); the stalactite hangs from its
// ceiling (16 above). Drawn a few pixels off, they float or sink into the tiles.
TEST_F(ShippedThemeSets, StandingThingsRestOnTheFloor) {
    struct Edge {
        int anim;
        bool top;  // the image's top edge, else its bottom edge
        int at;
    };
    const Edge edges[] = {
        {THEME_ANIM_FIRE, false, 15},
        {THEME_ANIM_SCENERY_SMALL, false, 15},
        {THEME_ANIM_SCENERY_BIG, false, 15},
        {THEME_ANIM_STALACTITE, true, -16},
    };
    for (const Edge &e : edges)
        each_theme(e.anim, [&](const std::vector<const AnimFrame *> &pass) {
            for (const AnimFrame *f : pass) {
                ASSERT_NE(f->image, nullptr);
                EXPECT_EQ(e.top ? -f->y_offset : f->image->height - 1 - f->y_offset, e.at);
            }
        });
}

// A hazard's cue must repeat while it waits, and no sound may play the moment the animation is set.
TEST_F(ShippedThemeSets, AudioModeCues) {
    struct Cue {
        int anim, sound;
    };
    const Cue cues[] = {
        {THEME_ANIM_BALLOON_IDLE, SND_CLUE_BALLOON},
        {THEME_ANIM_STALACTITE, SND_CLUE_STALACTITE},
        {THEME_ANIM_BOUNCING_HAZARD, SND_CLUE_BOUNCING},
    };
    for (const Cue &c : cues)
        each_theme(c.anim, [&](const std::vector<const AnimFrame *> &pass) {
            EXPECT_EQ(pass.front()->sound, -1) << "the first frame is silent";
            ASSERT_GT(pass.back()->duration, 0) << "loops";
            // The cue is on a frame of the loop (from the loop point on), so it comes back.
            int clues = 0;
            for (const AnimFrame *f : frames_of(pass.back()->next))
                if (f->sound == c.sound && (f->sound_flags & ANIM_SOUND_CLUE)) ++clues;
            EXPECT_GE(clues, 1);
        });
}

// A breaking platform shows its animation for 89 steps and a used balloon for 120: neither may
// start over within that time.
TEST_F(ShippedThemeSets, OneShotsLastTheirObjectsTime) {
    struct Shot {
        int anim, steps;
    };
    const Shot shots[] = {{THEME_ANIM_PLATFORM_BREAKING, 89}, {THEME_ANIM_BALLOON_POP, 120}};
    for (const Shot &s : shots)
        each_theme(s.anim, [&](const std::vector<const AnimFrame *> &pass) {
            if (pass.back()->duration <= 0) return;  // stops on a forever frame
            int total = 0;
            for (const AnimFrame *f : pass) total += f->duration;
            EXPECT_GE(total, s.steps);
        });
}

}  // namespace
