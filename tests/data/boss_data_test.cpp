// The shipped boss sprite set and boss levels: every animation the bosses look up exists with real
// images, the vehicles stand on the bottom of their hitbox, the ship's parts (set while the level
// loads) start silent, the sounds and music the bosses play exist, and each boss level holds what
// its fight needs.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "game/world/bosses.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "vektest.h"
#include "tests/data/anim_pass.h"

namespace {

class ShippedBossSet : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        boss_load_sprites();
    }
    static void TearDownTestSuite() {
        boss_free_sprites();
        vfs_deinit();
    }
};

TEST_F(ShippedBossSet, EveryAnimationHasItsImages) {
    for (int i = 0; i < BOSS_ANIM_COUNT; ++i) {
        SCOPED_TRACE(boss_anim_names[i]);
        const AnimFrame *first = boss_anim(i);
        ASSERT_NE(first, nullptr);
        for (const AnimFrame *f : datatest::anim_frames(first)) {
            ASSERT_NE(f->image, nullptr);
            EXPECT_GT(f->image->width, 0) << "the image file exists";
            EXPECT_NE(f->duration, 0);
        }
    }
}

TEST_F(ShippedBossSet, VehiclesStandOnTheirHitboxBottom) {
    // The vehicles' hitbox is -40..39 by -16..39 (the trigger's), the trailer's -64..63 by -24..31.
    for (int i : {BANIM_BULLDOZER_IDLE, BANIM_BULLDOZER_DRIVE, BANIM_BULLDOZER_DEAD, BANIM_TRUCK_IDLE,
                  BANIM_TRUCK_DRIVE, BANIM_TRUCK_SHOOT, BANIM_TRUCK_DEAD, BANIM_OIL_TRUCK_IDLE, BANIM_OIL_TRUCK_DRIVE,
                  BANIM_OIL_TRUCK_DEAD, BANIM_DRILLER_IDLE, BANIM_DRILLER_DRILL, BANIM_DRILLER_JUMP,
                  BANIM_DRILLER_DEAD, BANIM_OIL_TRAILER_IDLE, BANIM_OIL_TRAILER_DRIVE}) {
        SCOPED_TRACE(boss_anim_names[i]);
        const bool trailer = i == BANIM_OIL_TRAILER_IDLE || i == BANIM_OIL_TRAILER_DRIVE;
        const AnimFrame *f = boss_anim(i);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->image->height - 1 - f->y_offset, trailer ? 31 : 39);
        EXPECT_EQ(-f->x_offset, trailer ? -64 : -40);
        EXPECT_EQ(f->image->width - 1 - f->x_offset, trailer ? 63 : 39);
    }
}

TEST_F(ShippedBossSet, TheShipsPartsStartSilent) {
    for (int i : {BANIM_SHIP_SIDE, BANIM_SHIP_BODY, BANIM_SHIP_WINDOW, BANIM_CABIN_SIDE, BANIM_CABIN_BODY}) {
        SCOPED_TRACE(boss_anim_names[i]);
        ASSERT_NE(boss_anim(i), nullptr);
        EXPECT_EQ(boss_anim(i)->sound, SND_NONE);
    }
}

TEST(ShippedBossData, SoundsAndMusicTheBossesPlay) {
    for (int id : {SND_BREAK, SND_EXPLOSION, SND_BIG_EXPLOSION, SND_CRASH, SND_SHOOT, SND_DROP, SND_MISSILE}) {
        SCOPED_TRACE(sound_names[id]);
        EXPECT_TRUE(vektest::file_exists(std::string(VEK_OUTPUT_DIR) + "/sounds/" + sound_names[id] + ".ogg"));
    }
    for (const char *track : {"boss", "final_boss"}) {
        SCOPED_TRACE(track);
        EXPECT_TRUE(vektest::file_exists(std::string(VEK_OUTPUT_DIR) + "/music/" + track + ".ogg"));
    }
}

struct BossLevel {
    const char *name;
    unsigned boss;  // the object type its fight needs
};
constexpr BossLevel BOSS_LEVELS[] = {
    {"desert_dozer", OBJ_BOSS_SPAWN_1}, {"park_truck", OBJ_BOSS_SPAWN_2}, {"harbor_ship", OBJ_SHIP},
    {"sewer_tanker", OBJ_BOSS_SPAWN_4}, {"cave_driller", OBJ_BOSS_SPAWN_5}, {"virtual_final", OBJ_BOSS_SPAWN_6},
};

TEST(ShippedBossData, EveryBossHasItsLevelInTheCampaign) {
    settings_defaults();
    vfs_set_base_dir(VEK_OUTPUT_DIR);
    vfs_init("vek");
    const std::string scenes = vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/system/scenes");
    for (const BossLevel &level : BOSS_LEVELS) {
        SCOPED_TRACE(level.name);
        EXPECT_NE(scenes.find(std::string("level ") + level.name + " "), std::string::npos);
        LevelData d;
        ASSERT_EQ(level_read_game_file((std::string("levels/") + level.name + ".vek").c_str(), &d), LEVEL_OK);
        int bosses = 0, mains = 0;
        for (const LevelCell &c : d.cells) {
            bosses += c.object && level_object_type(c.object) == int(level.boss);
            mains += c.object && level_object_type(c.object) == OBJ_MAIN_GENERATOR;
        }
        EXPECT_EQ(bosses, 1);
        if (level.boss == OBJ_BOSS_SPAWN_6) {
            EXPECT_GE(mains, 1) << "the final fight is won on a main generator";
        }
        // The last column repeats beyond the map when the ship sails: it must stay open above the floor.
        for (int r = 0; level.boss == OBJ_SHIP && r + 1 < d.height; ++r) {
            EXPECT_EQ(d.cells[size_t(d.width - 1) + size_t(d.width) * size_t(r)].tile, TILE_EMPTY) << r;
        }
    }
    vfs_deinit();
}

}  // namespace
