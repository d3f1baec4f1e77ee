// The shipped enemies' level through the real in-game state: loaded from its scene on the loading
// thread and played under scripted input. A golden trace hashes the enemies and the player every
// tick, so any change of their behaviour or of the order of game_random calls shows; beside it the
// same run is checked against the numbers the enemies are built from (what each spawner sets, one
// sound per shot, one destroy sound per beaten enemy). Shots, debris and smoke are counted and
// removed after their step, so the run does not depend on how they fly.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "engine/core/loading.h"
#include "engine/core/vfs.h"
#include "game/flow/ingame.h"
#include "game/flow/scenes.h"
#include "tests/engine/core/data_tree.h"
#include "tests/game/world/enemy_support.h"
#include "vektest.h"

namespace {

using enemytest::Played;
using enemytest::Spawn;
using enemytest::played;
using enemytest::spawns;

int one_frame() { return 1; }

constexpr const char *LEVEL = "robot_works";

class EnemyLevel : public ::testing::Test {
protected:
    void SetUp() override {
        app_note_main_thread();
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        video_set_logical_size(384, 240, 1);
        loading_set_frame_fn(one_frame);
        enemytest::install_recorder();
        enemytest::sounds_on();
        spawns.clear();
        played.clear();
    }
    void TearDown() override {
        enemytest::sounds_off();
        object_set_type_table(nullptr);
        loading_set_frame_fn(nullptr);
        // Later tests start the campaign's first scene.
        fade_reset();
        (void)scene_start(0);
        fade_reset();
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
                          int64_t(o->timer), int64_t(o->state_flags), int64_t(o->contact_flags), int64_t(o->health),
                          int64_t(o->home_y)})
            h = fnv(h, v);
    return h;
}

int count_sound(int id) {
    int n = 0;
    for (const Played &p : played) n += p.id == id;
    return n;
}

TEST_F(EnemyLevel, GoldenTraceOfTheRobotWorks) {
    unsigned scene = 0;
    while (scene < scene_count() && !(scene_name_at(scene) && std::string(scene_name_at(scene)) == LEVEL)) ++scene;
    ASSERT_LT(scene, scene_count()) << "the level is in the scene list";
    try {
        ASSERT_EQ(scene_start(scene), 1);
        fade_reset();
        // Hits still knock the player back, but it lives to meet every kind.
        settings.cheats |= CHEAT_NO_DAMAGE;
        game_init();
        // Every kind is in the level, once, and counted.
        int kinds[OBJ_TYPE_COUNT] = {};
        for (const Object *o = object_list_head(LIST_ENEMY); o; o = o->next) ++kinds[o->type];
        for (unsigned t = OBJ_FLAMER; t <= OBJ_BOMB; ++t) EXPECT_EQ(kinds[t], 1) << t;
        EXPECT_EQ(level_enemy_count, 8u);

        std::string trace = "# tick enemies player_x player_y hash of the enemy and player lists\n";
        bool met[OBJ_TYPE_COUNT] = {};
        // It stops short of the goal, so the run pins the enemies and not what the goal does.
        for (int t = 0; t < 1800; ++t) {
            input_state = {};
            input_state.held[ACTION_RIGHT] = (t % 300) < 270;
            input_state.held[ACTION_LEFT] = (t % 300) >= 285;
            input_state.held[ACTION_JUMP] = (t % 53) < 26;
            input_state.pressed[ACTION_JUMP] = (t % 53) == 0;
            game_tick();
            enemytest::settle_spawns();
            const Object *p = object_list_head(LIST_PLAYER);
            int enemies = 0;
            for (const Object *e = object_list_head(LIST_ENEMY); e; e = e->next) {
                ++enemies;
                if (p && std::abs(e->x - p->x) < 160) met[e->type] = true;
            }
            const uint64_t h = hash_list(hash_list(1469598103934665603ull, LIST_ENEMY), LIST_PLAYER);
            char line[96];
            std::snprintf(line, sizeof line, "%d %d %d %d %016llx\n", t, enemies, p ? p->x : -1, p ? p->y : -1,
                          static_cast<unsigned long long>(h));
            trace += line;
        }
        game_deinit();

        const std::string path = std::string(VEK_SOURCE_DIR) + "/tests/game/flow/enemy_level_trace.txt";
        const char *update = std::getenv("VEK_UPDATE_GOLDEN");
        if (update && std::string(update) == "1") vektest::write_file(path, trace);
        ASSERT_TRUE(vektest::file_exists(path)) << "run once with VEK_UPDATE_GOLDEN=1";
        EXPECT_EQ(vektest::read_file(path), trace);

        // The run is worth pinning: the player got near every kind, and things happened.
        for (unsigned t = OBJ_FLAMER; t <= OBJ_BOMB; ++t) EXPECT_TRUE(met[t]) << "met kind " << t;

        // What every spawner set, checked against the rules the enemies are built from.
        int by[OBJ_TYPE_COUNT] = {};
        int pieces = 0, smoke = 0;
        for (const Spawn &s : spawns) {
            if (!s.by_enemy) {
                pieces += s.type == OBJ_SCRAP_GEAR || s.type == OBJ_SCRAP_SPRING;
                smoke += s.type == OBJ_SMOKE;
                continue;
            }
            SCOPED_TRACE(std::to_string(s.etype) + " at step " + std::to_string(s.step));
            ++by[s.etype];
            const int dx = s.x - s.ex, dy = s.y - s.ey;
            switch (s.etype) {
            case OBJ_FLAMER:
                EXPECT_EQ(s.type, unsigned(OBJ_FIREBALL));
                EXPECT_EQ(std::abs(dx), 24);
                EXPECT_EQ(dy, 0);
                EXPECT_TRUE(s.vx == dx / 24 * 384 || s.vx == dx / 24 * 640) << s.vx;
                break;
            case OBJ_SPRAYER:
                EXPECT_EQ(s.type, unsigned(OBJ_TOXIC_GAS));
                EXPECT_EQ(dx, 0);
                EXPECT_EQ(dy, 16);
                EXPECT_EQ(s.vy, 512);
                break;
            case OBJ_TURRET:
                EXPECT_EQ(s.type, unsigned(OBJ_MORTAR));
                EXPECT_EQ(std::abs(dx), 8);
                EXPECT_EQ(dy, -8);
                EXPECT_EQ(s.vx, dx / 8 * 640);
                EXPECT_EQ(s.vy, -896);
                break;
            case OBJ_ROLLER:
                EXPECT_EQ(s.type, unsigned(OBJ_TOXIC_GAS));
                EXPECT_EQ(dy, 8);
                EXPECT_EQ(s.vy, -128);
                break;
            case OBJ_HEATER:
                EXPECT_EQ(s.type, unsigned(OBJ_FIREBALL));
                EXPECT_EQ(dy, -16);
                EXPECT_EQ(s.vy, -512);
                EXPECT_TRUE(s.vx == 0 || s.vx == 64 || s.vx == -64) << s.vx;
                break;
            case OBJ_BOMB:
                EXPECT_TRUE(s.type == OBJ_MORTAR || s.type == OBJ_BIG_EXPLOSION);
                EXPECT_EQ(dx, 0);
                break;
            default: ADD_FAILURE() << "an enemy that spawns nothing spawned " << s.type;
            }
        }
        EXPECT_EQ(count_sound(SND_SHOOT), by[OBJ_TURRET]) << "one shot sound per shell";
        EXPECT_EQ(count_sound(SND_FIRE), by[OBJ_HEATER]) << "one fire sound per heater fireball";
        EXPECT_EQ(count_sound(SND_ROBOT_ROLL), by[OBJ_ROLLER]);
        EXPECT_EQ(pieces, 6 * count_sound(SND_DESTROY)) << "six pieces of debris per beaten enemy";
        EXPECT_EQ(smoke, count_sound(SND_DESTROY));
        EXPECT_TRUE(by[OBJ_BOMB] == 0 || by[OBJ_BOMB] == 5) << "four shells and the big explosion on normal";
        for (unsigned t : {OBJ_FLAMER, OBJ_SPRAYER, OBJ_TURRET, OBJ_ROLLER, OBJ_HEATER, OBJ_BOMB}) EXPECT_GT(by[t], 0) << t;
        EXPECT_GT(count_sound(SND_DESTROY), 0) << "some were stomped";
        EXPECT_EQ(count_sound(SND_WARNING) > 0, true) << "the grabber or the bomb warned";
    } catch (const vektest::AppExit &) {
        ADD_FAILURE() << app_fatal_message();
    }
}

}  // namespace
