// The shipped hazard data: every animation the hazards look up in "graphics/objects" exists with real
// images, the ones set while the level loads start silent, the coils and saws carry their audio-mode
// clues, and the hazard works level is in the campaign with every hazard in it.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "game/flow/scenes.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "tests/data/anim_pass.h"

namespace {

class ShippedHazards : public ::testing::Test {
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
    static std::vector<const AnimFrame *> frames_of(const AnimFrame *first) {
        return datatest::anim_pass(first);
    }
};

constexpr int HAZARD_ANIMS[] = {
    ANIM_SPIKES_UP,         ANIM_SPIKES_DOWN,        ANIM_SPIKES_LEFT,         ANIM_SPIKES_RIGHT,
    ANIM_FLOOR_COIL_IDLE,   ANIM_FLOOR_COIL_READY,   ANIM_FLOOR_COIL_ACTIVE,   ANIM_CEILING_COIL_IDLE,
    ANIM_CEILING_COIL_READY, ANIM_CEILING_COIL_ACTIVE, ANIM_BUZZSAW,           ANIM_CEILING_BUZZSAW,
    ANIM_FLOOR_BUZZSAW,
};

TEST_F(ShippedHazards, EveryAnimationWithRealImages) {
    for (int a : HAZARD_ANIMS) {
        SCOPED_TRACE(object_anim_names[a]);
        const AnimFrame *first = object_anim(a);
        ASSERT_NE(first, nullptr);
        for (const AnimFrame *f : frames_of(first)) {
            ASSERT_NE(f->image, nullptr);
            EXPECT_NE(f->image, &sprite_placeholder) << "the image file exists";
            EXPECT_NE(f->duration, 0);
        }
    }
}

// Each picture covers the box its hazard hurts with (the cell for spikes, the coil's three cells,
// the saw's disc), centred on the object's position.
TEST_F(ShippedHazards, PicturesCoverTheirBoxes) {
    struct Case {
        int anim;
        int x1, x2, y1, y2;
    };
    const Case cases[] = {
        {ANIM_SPIKES_UP, -16, 15, -16, 15},       {ANIM_SPIKES_DOWN, -16, 15, -16, 15},
        {ANIM_SPIKES_LEFT, -16, 15, -16, 15},     {ANIM_SPIKES_RIGHT, -16, 15, -16, 15},
        {ANIM_FLOOR_COIL_ACTIVE, -48, 47, -16, 0}, {ANIM_CEILING_COIL_ACTIVE, -48, 47, 0, 16},
        {ANIM_BUZZSAW, -24, 23, -24, 23},         {ANIM_CEILING_BUZZSAW, -24, 23, -24, 23},
        {ANIM_FLOOR_BUZZSAW, -24, 23, -24, 23},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(object_anim_names[c.anim]);
        for (const AnimFrame *f : frames_of(object_anim(c.anim))) {
            const bool vflip = (f->flip & 2) != 0;
            const int left = -f->x_offset;
            const int top = vflip ? f->y_offset - f->image->height + 1 : -f->y_offset;
            EXPECT_LE(left, c.x1);
            EXPECT_GE(left + f->image->width - 1, c.x2);
            EXPECT_LE(top, c.y1);
            EXPECT_GE(top + f->image->height - 1, c.y2);
        }
    }
}

// Set by an init while the level loads (off the main thread): the first frame must be silent.
TEST_F(ShippedHazards, LoadTimeAnimationsStartSilent) {
    for (int a : {ANIM_SPIKES_UP, ANIM_SPIKES_DOWN, ANIM_SPIKES_LEFT, ANIM_SPIKES_RIGHT, ANIM_BUZZSAW,
                  ANIM_CEILING_BUZZSAW, ANIM_FLOOR_BUZZSAW}) {
        ASSERT_NE(object_anim(a), nullptr);
        EXPECT_EQ(object_anim(a)->sound, SND_NONE) << object_anim_names[a];
    }
}

// The coils' ready phase and the saws give their clue in audio mode only, and nothing else sounds.
TEST_F(ShippedHazards, AudioModeClues) {
    struct Case {
        int anim;
        int clue;  // SND_NONE: silent
    };
    const Case cases[] = {
        {ANIM_FLOOR_COIL_READY, SND_CLUE_COIL},  {ANIM_CEILING_COIL_READY, SND_CLUE_COIL},
        {ANIM_BUZZSAW, SND_CLUE_BUZZSAW},        {ANIM_CEILING_BUZZSAW, SND_CLUE_BUZZSAW},
        {ANIM_FLOOR_BUZZSAW, SND_CLUE_BUZZSAW},  {ANIM_FLOOR_COIL_IDLE, SND_NONE},
        {ANIM_FLOOR_COIL_ACTIVE, SND_NONE},      {ANIM_CEILING_COIL_IDLE, SND_NONE},
        {ANIM_CEILING_COIL_ACTIVE, SND_NONE},    {ANIM_SPIKES_UP, SND_NONE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(object_anim_names[c.anim]);
        int clues = 0;
        for (const AnimFrame *f : frames_of(object_anim(c.anim))) {
            if (f->sound == SND_NONE) continue;
            EXPECT_EQ(f->sound, c.clue);
            EXPECT_TRUE(f->sound_flags & ANIM_SOUND_CLUE);
            ++clues;
        }
        EXPECT_EQ(clues, c.clue == SND_NONE ? 0 : 1);
    }
}

// The hazard works is a level of the campaign and holds every hazard, the cycling ones also flagged.
TEST_F(ShippedHazards, HazardLevelInTheCampaign) {
    scene_list_load();
    bool listed = false;
    for (unsigned i = 0; i < scene_count(); ++i)
        listed |= scene_kind_at(i) == SCENE_LEVEL && std::string(scene_name_at(i)) == "hazard_works";
    EXPECT_TRUE(listed);
    scene_list_free();
    LevelData level;
    ASSERT_EQ(level_read_game_file("levels/hazard_works.vek", &level), LEVEL_OK);
    std::set<int> types, flagged;
    for (const LevelCell &cell : level.cells) {
        const int type = level_object_type(cell.object);
        if (type < 0) continue;
        types.insert(type);
        if (cell.flag) flagged.insert(type);
    }
    for (int t = OBJ_SPIKES_UP; t <= int(OBJ_FLOOR_BUZZSAW); ++t) EXPECT_TRUE(types.count(t)) << t;
    for (int t : {int(OBJ_CRUSHER), int(OBJ_FLOOR_COIL), int(OBJ_BUZZSAW)}) EXPECT_TRUE(flagged.count(t)) << t;
    EXPECT_TRUE(types.count(int(OBJ_GOAL)));
}

}  // namespace
