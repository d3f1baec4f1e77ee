// The shipped items: every animation the items look up in "graphics/objects" exists with real images,
// the ones an item's init starts while the level loads begin silent, the audio-mode clues sit where
// the player needs them, the one-shots last as long as their items show them; and the shipped levels:
// each one ends with a goal and can open door 8 with its stars, and the fun fair holds every item
// and trigger, each door after its switch.
#include <gtest/gtest.h>

#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "vektest.h"
#include "tests/data/anim_pass.h"

namespace {

// The animations of the items and triggers, and the four power icons over the player.
const char *const ITEM_ANIMS[] = {
    "spring_idle",    "spring_work",     "superspring_idle", "superspring_work", "heart_idle",
    "heart_taken",    "invincibility",   "checkpoint_off",   "checkpoint_on",    "goal_off",
    "goal_on",        "blue_star",       "shield",           "shield_cga",       "shield_item",
    "wings",          "wings_powerup",   "spider",           "spider_powerup",   "hammer",
    "hammer_powerup", "parasol",         "parasol_powerup",  "switch_off",       "switch_on",
    "dancer_waiting", "dancer_dancing",
};

class ShippedItems : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        set = spriteset_load("graphics/objects");
    }
    static void TearDownTestSuite() {
        spriteset_free(set);
        set = nullptr;
        vfs_deinit();
    }
    // One pass through an animation: from its first frame to the last before it loops, or to its
    // forever frame.
    static std::vector<const AnimFrame *> frames_of(const char *name) {
        return datatest::anim_pass(spriteset_find_anim(set, name));
    }
    static SpriteSet *set;
};
SpriteSet *ShippedItems::set = nullptr;

TEST_F(ShippedItems, EveryAnimationHasRealImages) {
    std::set<std::string> names(std::begin(object_anim_names), std::end(object_anim_names));
    for (const char *name : ITEM_ANIMS) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(names.count(name) || std::string(name) == "shield_cga") << "a name the objects look up";
        const std::vector<const AnimFrame *> frames = frames_of(name);
        ASSERT_FALSE(frames.empty());
        for (const AnimFrame *f : frames) {
            ASSERT_NE(f->image, nullptr);
            EXPECT_GT(f->image->width, 0) << "the image file exists";
            EXPECT_NE(f->duration, 0);
        }
    }
}

// Sounds started while the loading thread builds the level are dropped: an init's animation keeps
// its sound off the first frame.
TEST_F(ShippedItems, InitAnimationsStartSilent) {
    for (const char *name : {"invincibility", "checkpoint_off", "goal_off", "blue_star", "shield_item",
                             "wings_powerup", "spider_powerup", "hammer_powerup", "parasol_powerup", "switch_off"}) {
        SCOPED_TRACE(name);
        const std::vector<const AnimFrame *> frames = frames_of(name);
        ASSERT_FALSE(frames.empty());
        EXPECT_EQ(frames[0]->sound, -1);
    }
}

TEST_F(ShippedItems, AudioModeClues) {
    const struct {
        const char *anim;
        const char *clue;
    } clues[] = {
        {"spring_idle", "clue_spring"},         {"superspring_idle", "clue_spring"},
        {"heart_idle", "clue_heart"},           {"shield_item", "clue_shield"},
        {"invincibility", "clue_invincibility"}, {"wings_powerup", "clue_powerup"},
        {"spider_powerup", "clue_powerup"},     {"hammer_powerup", "clue_powerup"},
        {"parasol_powerup", "clue_powerup"},    {"checkpoint_off", "clue_checkpoint"},
        {"goal_off", "clue_goal"},              {"blue_star", "clue_blue_star"},
        {"switch_off", "clue_switch"},
    };
    for (const auto &c : clues) {
        SCOPED_TRACE(c.anim);
        bool found = false;
        // The clue repeats, so it sits on a frame that the loop comes back to.
        const AnimFrame *first = spriteset_find_anim(set, c.anim);
        ASSERT_NE(first, nullptr);
        std::set<const AnimFrame *> seen;
        for (const AnimFrame *f = first; f && !seen.count(f); f = f->next) {
            seen.insert(f);
            if (f->sound == sound_id(c.clue) && (f->sound_flags & ANIM_SOUND_CLUE)) found = true;
        }
        EXPECT_TRUE(found);
    }
}

// A one-shot ends on a frame that stays, or lasts at least as long as its item shows it.
TEST_F(ShippedItems, OneShotsFitTheirItems) {
    const struct {
        const char *anim;
        int life;
    } shots[] = {{"spring_work", 16}, {"superspring_work", 24}, {"heart_taken", 60}};
    for (const auto &s : shots) {
        SCOPED_TRACE(s.anim);
        const std::vector<const AnimFrame *> frames = frames_of(s.anim);
        ASSERT_FALSE(frames.empty());
        int total = 0;
        for (const AnimFrame *f : frames) total += f->duration > 0 ? f->duration : 0;
        EXPECT_TRUE(frames.back()->duration <= 0 || total >= s.life) << total;
        EXPECT_LE(total, s.life) << "the last picture shows before the item changes back";
    }
}

struct ShippedLevel {
    std::string name;
    LevelData data;
};

// The levels the shipped scene list names.
std::vector<ShippedLevel> campaign_levels() {
    std::vector<ShippedLevel> out;
    std::istringstream scenes(vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/system/scenes"));
    std::string line;
    while (std::getline(scenes, line)) {
        std::istringstream words(line);
        std::string kind, name;
        words >> kind >> name;
        if (kind != "level" && kind != "bonus") continue;
        ShippedLevel level{name, {}};
        const std::string path = "levels/" + name + ".vek";
        EXPECT_EQ(level_read_game_file(path.c_str(), &level.data), LEVEL_OK) << path;
        out.push_back(level);
    }
    return out;
}

int count_code(const LevelData &d, int type) {
    int n = 0;
    for (const LevelCell &c : d.cells) n += c.object && level_object_type(c.object) == type;
    return n;
}

TEST_F(ShippedItems, EveryLevelEndsAtAGoalAndItsStarsCanOpenDoor8) {
    const std::vector<ShippedLevel> levels = campaign_levels();
    EXPECT_GE(levels.size(), 4u);
    for (const ShippedLevel &level : levels) {
        SCOPED_TRACE(level.name);
        // Boss levels end when their boss is beaten instead.
        int bosses = count_code(level.data, OBJ_SHIP);
        for (unsigned t = OBJ_BOSS_SPAWN_1; t <= OBJ_BOSS_SPAWN_6; ++t) bosses += count_code(level.data, int(t));
        EXPECT_EQ(count_code(level.data, OBJ_GOAL), bosses == 0 ? 1 : 0);
        // The star count wraps at the tuned limit: a level holding that many could never open door 8.
        EXPECT_LT(count_code(level.data, OBJ_BLUE_STAR), settings.bluelimit);
    }
}

TEST_F(ShippedItems, TheFunFairHoldsEveryItem) {
    LevelData d;
    ASSERT_EQ(level_read_game_file("levels/carnival_fair.vek", &d), LEVEL_OK);
    for (unsigned type : {OBJ_SPRING, OBJ_SUPERSPRING, OBJ_BALLOON, OBJ_HEART, OBJ_INVINCIBILITY, OBJ_CHECKPOINT,
                          OBJ_GOAL, OBJ_BLUE_STAR, OBJ_SHIELD_ITEM, OBJ_WINGS_POWERUP, OBJ_SPIDER_POWERUP,
                          OBJ_HAMMER_POWERUP, OBJ_PARASOL_POWERUP, OBJ_DANCER, OBJ_SCENERY_SMALL, OBJ_SCENERY_BIG})
        EXPECT_GE(count_code(d, int(type)), 1) << type;
    // A door stands on the way: its switch comes first, so the way is always open.
    const auto first_column = [&d](int type) {
        for (int c = 0; c < d.width; ++c)
            for (int r = 0; r < d.height; ++r) {
                const LevelCell &cell = d.cells[size_t(c) + size_t(d.width) * size_t(r)];
                if (cell.object && level_object_type(cell.object) == type) return c;
            }
        return -1;
    };
    for (int n = 0; n < 8; ++n) {
        SCOPED_TRACE(n + 1);
        const int sw = first_column(OBJ_SWITCH_1 + n);
        const int door = first_column(OBJ_DOOR_1 + n);
        ASSERT_GE(sw, 0);
        ASSERT_GE(door, 0);
        EXPECT_LT(sw, door);
    }
    EXPECT_LT(first_column(OBJ_DOOR_8), first_column(OBJ_GOAL));
}

}  // namespace
