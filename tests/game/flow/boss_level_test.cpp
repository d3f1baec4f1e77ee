// Each shipped boss level through the real in-game state: loaded from its scene on the loading thread
// and fought to the level's end by a script. The script walks the player in to wake the boss, then
// drops it onto the boss from just above whenever the boss can be hit, so every hit goes through the
// player's own contact rule (the final boss is led onto the main generator instead). A golden trace
// hashes the bosses and the player every tick; beside it the run is checked against the numbers the
// bosses are built from: hit points, the steps from trigger to active boss and from the beat to the
// level's end, one driver, one savegame step.
#include <gtest/gtest.h>

#include <cstdio>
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
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "game/flow/tally.h"
#include "game/world/bosses.h"
#include "game/world/enemies.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"
#include "game/world/player.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

int one_frame() { return 1; }

// The real links, counted on the way.
struct Counted {
    int next_scene = 0, level_complete = 0;
    uint32_t completed_at = 0;
};
Counted counted;
void counted_next_scene() {
    ++counted.next_scene;
    save_next_scene();
}
void counted_complete() {
    ++counted.level_complete;
    counted.completed_at = game_frame_counter;
    game_level_complete();
}
const BossLinks COUNTED_LINKS = {level_test_play_level, counted_next_scene, counted_complete, tally_add_enemy,
                                 game_change_music};

struct Fight {
    const char *level;
    uint32_t boss;        // the active type that is fought (0: the final boss)
    uint32_t hit_points;  // on normal
    // The oil truck's tunnel has fires: the tanker may blow up under the truck before every hit point
    // is stomped away, and then the dying starts from the blast.
    bool fires = false;
};
constexpr Fight FIGHTS[] = {
    {"desert_dozer", OBJ_BULLDOZER, 10}, {"park_truck", OBJ_TRUCK, 10},   {"harbor_ship", OBJ_HELICOPTER, 8},
    {"sewer_tanker", OBJ_OIL_TRUCK, 10, true}, {"cave_driller", OBJ_DRILLER, 10}, {"virtual_final", 0, 0},
};

class BossLevel : public ::testing::Test {
protected:
    void SetUp() override {
        app_note_main_thread();
        settings_defaults();
        settings.overrides |= OPT_NO_SOUND;
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        video_set_logical_size(384, 240, 1);
        loading_set_frame_fn(one_frame);
        boss_set_links(&COUNTED_LINKS);
        counted = {};
    }
    void TearDown() override {
        boss_set_links(nullptr);
        loading_set_frame_fn(nullptr);
        fade_reset();
        (void)scene_start(0);
        fade_reset();
        state_next = STATE_NONE;
        settings_defaults();
    }
    vektest::DataTree home;
    vektest::ExitThrows guard;
};

uint64_t fnv(uint64_t h, int64_t v) {
    for (int i = 0; i < 8; ++i) {
        h ^= uint64_t(v >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
    }
    return h;
}

uint64_t hash_list(uint64_t h, int list) {
    for (const Object *o = object_list_head(list); o; o = o->next)
        for (int64_t v : {int64_t(o->type), int64_t(o->x), int64_t(o->y), int64_t(o->vx), int64_t(o->vy),
                          int64_t(o->timer), int64_t(o->state_flags), int64_t(o->health), int64_t(o->hurt_timer)})
            h = fnv(h, v);
    return h;
}

Object *find(int list, uint32_t type) {
    for (Object *o = object_list_head(list); o; o = o->next)
        if (o->type == type) return o;
    return nullptr;
}

// The boss being fought: a dormant one, the active vehicle, or the final machine.
Object *current_boss() {
    for (Object *o = object_list_head(LIST_BOSS); o; o = o->next)
        if (o->type != OBJ_DRIVER) return o;
    return object_list_head(LIST_FINAL_BOSS);
}

int count_type(uint32_t type) {
    int n = 0;
    for (int list = 0; list < LIST_COUNT; ++list)
        for (const Object *o = object_list_head(list); o; o = o->next) n += o->type == type;
    return n;
}

// Drops the player onto the front half of the boss from just above (the oil truck's trailer covers
// the back half); its own tick then lands the stomp.
void drop_on(Object *p, const Object *boss) {
    p->x = boss->x + ((boss->state_flags & OBJECT_FACING_LEFT) ? -20 : 20) + boss->vx / 256;
    p->y = boss->abs_y1 - 12;
    p->vx = 0;
    p->vy = 256;
    p->contact_flags = uint8_t(p->contact_flags & ~CONTACT_GROUND);
    p->state_flags = uint8_t(p->state_flags & ~PF_HURT);
    object_update_box(p);
}

TEST_F(BossLevel, GoldenTracesOfAScriptedFightAgainstEachBoss) {
    std::string trace = "# level tick boss_type health timer boss_x boss_y player_x player_y hash\n";
    for (const Fight &fight : FIGHTS) {
        SCOPED_TRACE(fight.level);
        counted = {};
        unsigned scene = 0;
        while (scene < scene_count() && !(scene_name_at(scene) && std::string(scene_name_at(scene)) == fight.level))
            ++scene;
        ASSERT_LT(scene, scene_count()) << "the level is in the scene list";
        try {
            fade_reset();
            ASSERT_EQ(scene_start(scene), 1);
            fade_reset();
            settings.cheats |= CHEAT_NO_DAMAGE;
            game_init();
            // Without the main loop the fade-in never ends; the level's end must be able to fade.
            fade_reset();
            const bool final_fight = fight.boss == 0;
            int woke_at = -1, active_at = -1, beaten_at = -1, ended_at = -1, hits = 0, drivers = 0;
            uint32_t last_health = 0, last_type = 0;
            for (int t = 0; t < 6000 && ended_at < 0; ++t) {
                input_state = {};
                Object *p = object_list_head(LIST_PLAYER);
                Object *boss = current_boss();
                if (p && woke_at < 0) {
                    // Walk right into the trigger, hopping onto the ship's deck on the way.
                    input_state.held[ACTION_RIGHT] = 1;
                    input_state.held[ACTION_JUMP] = (t % 40) < 20;
                    input_state.pressed[ACTION_JUMP] = (t % 40) == 0;
                }
                if (p && boss && boss->type == fight.boss && boss->health > 0 && boss->hurt_timer == 0 &&
                    !(boss->state_flags & BOSS_DYING) && boss->timer % 2 == 0)
                    drop_on(p, boss);
                if (p && final_fight && woke_at >= 0 && beaten_at < 0) {
                    // Beside the main generator, where the punch lands on it.
                    const Object *g = find(LIST_DECOR, OBJ_MAIN_GENERATOR);
                    if (g) {
                        p->x = g->x - 64;
                        p->vx = 0;
                    }
                }
                game_tick();
                boss = current_boss();
                p = object_list_head(LIST_PLAYER);
                if (woke_at < 0 && boss && (boss->timer != 0 || boss->type == OBJ_MREVIL) &&
                    boss->type != OBJ_BOSS_SPAWN_6)
                    woke_at = int(game_frame_counter);
                if (boss && fight.boss && active_at < 0 && boss->type == fight.boss) active_at = int(game_frame_counter);
                if (boss && boss->type == fight.boss && last_type == fight.boss && boss->health < last_health) ++hits;
                if (boss) last_health = boss->health, last_type = boss->type;
                if (beaten_at < 0 && boss && (boss->state_flags & BOSS_DYING) &&
                    (boss->type == fight.boss || (final_fight && boss->type == OBJ_MREVIL)))
                    beaten_at = int(game_frame_counter);
                drivers = std::max(drivers, count_type(OBJ_DRIVER));
                if (fade_pending_state != STATE_NONE) ended_at = int(game_frame_counter);
                const uint64_t h =
                    hash_list(hash_list(hash_list(1469598103934665603ull, LIST_FINAL_BOSS), LIST_BOSS), LIST_PLAYER);
                char line[160];
                std::snprintf(line, sizeof line, "%s %d %u %u %u %d %d %d %d %016llx\n", fight.level, t,
                              boss ? boss->type : 0u, boss ? boss->health : 0u, boss ? unsigned(boss->timer) : 0u,
                              boss ? boss->x : 0, boss ? boss->y : 0, p ? p->x : -1, p ? p->y : -1,
                              static_cast<unsigned long long>(h));
                trace += line;
            }
            game_deinit();
            EXPECT_GE(woke_at, 0) << "the script woke the boss";
            EXPECT_GE(beaten_at, 0) << "the boss was beaten";
            EXPECT_GE(ended_at, 0) << "the level ended; completions " << counted.level_complete << ", next " << counted.next_scene;
            if (ended_at < 0) continue;
            EXPECT_EQ(counted.next_scene, 1) << "one savegame step";
            EXPECT_EQ(counted.level_complete, 1) << "the level ends once";
            if (final_fight) {
                EXPECT_EQ(drivers, 0);
                EXPECT_EQ(int(counted.completed_at) - beaten_at, FINAL_DYING_STEPS) << "181 steps of dying";
            } else {
                EXPECT_EQ(drivers, 1) << "one driver";
                EXPECT_EQ(active_at - woke_at, BOSS_ACTIVE_AT - 1) << "active 256 steps after the trigger";
                if (fight.fires) {
                    EXPECT_GE(hits, 1) << fight.level;
                    EXPECT_LE(hits, int(fight.hit_points)) << fight.level;
                    EXPECT_NEAR(int(counted.completed_at) - beaten_at, BOSS_DYING_STEPS - 1, 1) << fight.level;
                } else {
                    EXPECT_EQ(hits, int(fight.hit_points)) << "every hit point took one stomp";
                    EXPECT_EQ(int(counted.completed_at) - beaten_at, BOSS_DYING_STEPS - 1) << "240 steps of dying";
                }
            }
        } catch (const vektest::AppExit &) {
            ADD_FAILURE() << app_fatal_message();
        }
    }
    const std::string path = std::string(VEK_SOURCE_DIR) + "/tests/game/flow/boss_level_trace.txt";
    const char *update = std::getenv("VEK_UPDATE_GOLDEN");
    if (update && std::string(update) == "1") vektest::write_file(path, trace);
    ASSERT_TRUE(vektest::file_exists(path)) << "run once with VEK_UPDATE_GOLDEN=1";
    EXPECT_EQ(vektest::read_file(path), trace);
}

}  // namespace

namespace {

// The same fight with the bosses' own links: the boss track starts through the in-game state, and the
// dying bulldozer ends the level into the campaign's next scene.
TEST_F(BossLevel, TheRealLinksReachTheInGameState) {
    boss_set_links(nullptr);
    unsigned scene = 0;
    while (scene < scene_count() && std::string(scene_name_at(scene) ? scene_name_at(scene) : "") != "desert_dozer")
        ++scene;
    ASSERT_LT(scene, scene_count());
    try {
        fade_reset();
        ASSERT_EQ(scene_start(scene), 1);
        fade_reset();
        settings.cheats |= CHEAT_NO_DAMAGE;
        game_init();
        fade_reset();
        bool woke = false;
        int t = 0;
        for (; t < 4000 && fade_pending_state == STATE_NONE; ++t) {
            input_state = {};
            Object *p = object_list_head(LIST_PLAYER);
            Object *boss = current_boss();
            if (!woke) input_state.held[ACTION_RIGHT] = 1;
            if (p && boss && boss->type == OBJ_BULLDOZER && boss->health > 0 && boss->hurt_timer == 0 &&
                !(boss->state_flags & BOSS_DYING))
                drop_on(p, boss);
            game_tick();
            boss = current_boss();
            if (!woke && boss && boss->timer != 0) {
                woke = true;
                EXPECT_EQ(game_get_music(), 8) << "the boss track";
            }
        }
        EXPECT_TRUE(woke);
        EXPECT_EQ(fade_pending_state, STATE_INGAME) << "on to the next level";
        EXPECT_EQ(scene_get_current(), scene + 1);
        game_deinit();
    } catch (const vektest::AppExit &) {
        ADD_FAILURE() << app_fatal_message();
    }
}

}  // namespace
