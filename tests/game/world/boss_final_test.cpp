// The final boss in a small hall with the real object table: its timeline from the trigger to the
// level's end, what its missiles do at the end of their flight, and the punch that only a generator
// feels.
#include <cstdlib>

#include "boss_support.h"
#include "game/world/platforms.h"

namespace {

using bosstest::BossWorld;
using bosstest::calls;
using worldtest::centre;

// The trigger's column; the first test expects the machine to appear centred on this same column,
// so the spawn position is checked against where the trigger was placed.
constexpr int TRIGGER_COLUMN = 10;

class FinalBoss : public BossWorld {
protected:
    // The hall with the trigger and a generator; the player stands beside the generator.
    static Object *start(const char *generator) {
        // The trigger goes at column 10 and the generator at column 20 on row 10; which generator
        // type is passed decides whether the punch ends the level or only breaks the generator.
        build(bosstest::arena(), {{TRIGGER_COLUMN, 10, "boss_spawn_6", 0}, {20, 10, generator, 0}}, 3, 10, true);
        game_camera.x = 200;
        game_camera.y = 100;
        Object *p = player();
        // One step with the player in the trigger's column fires the trigger. The player is then
        // moved to column 18, two cells left of the generator, so that the punch aimed at the
        // player lands there.
        p->x = centre(TRIGGER_COLUMN);
        object_update_box(p);
        steps(1);
        p->x = centre(18);
        object_update_box(p);
        // The player stands where it was put: the missiles' explosions would knock it about.
        for (unsigned t = 0; t < OBJ_TYPE_COUNT; ++t) still[t] = object_type_table[t];
        still[OBJ_PLAYER].tick = nullptr;
        object_set_type_table(still);
        // After that one step the trigger has been replaced by the machine; this is null if it did
        // not spawn, which the timeline test asserts.
        return first(OBJ_MREVIL);
    }
    void TearDown() override {
        // The real table is restored before the base teardown, so that no later test runs with a
        // frozen player.
        object_set_type_table(nullptr);
        BossWorld::TearDown();
    }
    static inline ObjectType still[OBJ_TYPE_COUNT];
    static int missiles() { return count(OBJ_MISSILE); }
};

TEST_F(FinalBoss, TimelineFromTheTriggerToTheLevelsEnd) {
    Object *m = start("main_generator");
    ASSERT_NE(m, nullptr) << "the trigger spawned the machine";
    EXPECT_EQ(count(OBJ_BOSS_SPAWN_6), 0);
    EXPECT_EQ(calls.music, std::vector<int>{9});
    EXPECT_EQ(m->x, centre(TRIGGER_COLUMN));
    // The machine appears 256 pixels below the trigger's resting height (24 above the centre of
    // row 10). The 288-pixel rise then leaves it at centre(10) - 56, which is 32 pixels above that
    // height.
    const int spawn_y = centre(10) - 24 + 256;
    EXPECT_EQ(m->y, spawn_y);
    for (unsigned t : {OBJ_MREVIL_BASE, OBJ_MREVIL_FLAME, OBJ_MREVIL_PILOT}) EXPECT_EQ(count(t), 1) << t;
    EXPECT_EQ(count(OBJ_MREVIL_LAUNCHER), 2);
    EXPECT_EQ(count(OBJ_MREVIL_HAND), 2);
    // Rising: 288 pixels in 36 steps.
    steps(FINAL_RISE_STEPS - 1);
    EXPECT_TRUE(m->state_flags & FINAL_RISING);
    steps(1);
    EXPECT_FALSE(m->state_flags & FINAL_RISING);
    EXPECT_EQ(m->y, spawn_y - 288);
    // Chasing: the first missile from the right launcher at 32, the next from the left at 64.
    struct Shot {
        int step;
        int dx;
    };
    std::vector<Shot> shots;
    // On each chase step a growing missile count marks a shot. The last object in the missile list
    // is taken as the newest one, and its home_x minus the machine's x shows which launcher fired
    // it.
    for (int t = 1; t <= FINAL_CHASE_STEPS; ++t) {
        const int before = missiles();
        steps(1);
        if (missiles() > before) {
            const Object *last = object_list_head(LIST_MISSILE);
            while (last->next) last = last->next;
            shots.push_back({t, last->home_x - m->x});
        }
        if (t < FINAL_CHASE_STEPS) {
            ASSERT_FALSE(m->state_flags & FINAL_ATTACKING) << t;
        }
    }
    ASSERT_GE(shots.size(), 8u);
    EXPECT_EQ(shots[0].step, 32);
    EXPECT_GT(shots[0].dx, 40) << "right launcher first";
    EXPECT_EQ(shots[1].step, 64);
    EXPECT_LT(shots[1].dx, -40);
    // One shot every 32 steps; if the chase lasts 287 steps, as the message below says, that is
    // 287 / 32 = 8 shots, which matches the lower bound above.
    EXPECT_EQ(shots.size(), size_t(FINAL_CHASE_STEPS / 32));
    EXPECT_TRUE(m->state_flags & FINAL_ATTACKING) << "attacks at 287";
    // Entering the attack resets the timer to 0.
    EXPECT_EQ(m->timer, 0);
    // The attack: aimed at step 0, still until 32, the lunge to 43, the impact at 44.
    steps(1);
    const int aim_x = m->x, aim_y = m->y;
    const int target_x = player()->x, target_y = player()->y - 24;
    steps(31);
    EXPECT_EQ(m->x, aim_x);
    EXPECT_EQ(m->y, aim_y);
    // Steps 33 to 44 are the lunge. The end point is allowed 1 pixel of rounding.
    steps(12);
    EXPECT_LE(std::abs(m->x - target_x), 1) << "12 steps reach the aimed point";
    EXPECT_LE(std::abs(m->y - target_y), 1);
    EXPECT_FALSE(m->state_flags & BOSS_DYING);
    steps(1);
    ASSERT_TRUE(m->state_flags & BOSS_DYING) << "the punch smashed the main generator";
    EXPECT_TRUE(first(OBJ_MAIN_GENERATOR)->state_flags & GENERATOR_DESTROYED);
    EXPECT_EQ(calls.next_scene, 1);
    EXPECT_EQ(calls.points, FINAL_POINTS);
    // The timer counts the dying time down from FINAL_DYING_STEPS + 1, so the completion comes on
    // the step after FINAL_DYING_STEPS more steps, stamped with beaten_at + FINAL_DYING_STEPS.
    EXPECT_EQ(m->timer, FINAL_DYING_STEPS + 1);
    const uint32_t beaten_at = game_frame_counter;
    steps(FINAL_DYING_STEPS);
    EXPECT_EQ(calls.level_complete, 0);
    steps(1);
    EXPECT_EQ(calls.level_complete, 1) << "181 steps after the beat";
    EXPECT_EQ(calls.completed_at, beaten_at + FINAL_DYING_STEPS);
    // Completing the level does not advance the savegame a second time.
    EXPECT_EQ(calls.next_scene, 1);
}

TEST_F(FinalBoss, AnOrdinaryGeneratorOnlyCostsItTime) {
    Object *m = start("generator");
    // These steps reach one step past the impact: the ordinary generator is broken or removed, but
    // the machine does not die.
    steps(FINAL_RISE_STEPS + FINAL_CHASE_STEPS + FINAL_IMPACT_AT + 1);
    EXPECT_TRUE(first(OBJ_GENERATOR) == nullptr || (first(OBJ_GENERATOR)->state_flags & GENERATOR_DESTROYED));
    EXPECT_FALSE(m->state_flags & BOSS_DYING);
    // The rest of the attack brings it back to chasing, and the next punch comes from the other
    // side.
    steps(FINAL_ATTACK_STEPS - FINAL_IMPACT_AT - 1);
    EXPECT_FALSE(m->state_flags & FINAL_ATTACKING) << "back to chasing";
    EXPECT_TRUE(m->state_flags & OBJECT_FACING_LEFT) << "the other hand next";
    EXPECT_EQ(calls.next_scene, 0);
}

TEST_F(FinalBoss, WhatAMissileDoesAtTheEndOfItsFlight) {
    struct Row {
        const char *name;
        int target_column, target_row;  // where the player is when it fires
        bool player_stays;
        unsigned spawns;  // what the missile leaves
        bool shakes;
    };
    // Row 10 is the floor the player stands on and row 11 is the arena's solid bottom wall, so the
    // target on row 11 is a solid cell and the one on row 6 is open air.
    constexpr Row ROWS[] = {
        {"hits the player", 12, 10, true, OBJ_EXPLOSION, false},
        {"a solid cell", 12, 11, false, OBJ_EXPLOSION, true},
        {"an empty cell", 12, 6, false, OBJ_MISSILE_OUT, false},
    };
    for (const Row &row : ROWS) {
        SCOPED_TRACE(row.name);
        // Each row builds a fresh world; the end of the loop frees it again.
        build(bosstest::arena(), {}, 3, 10, true);
        game_camera = Camera{};
        Object *p = player();
        p->x = centre(row.target_column);
        p->y = centre(row.target_row);
        object_update_box(p);
        Object *missile = object_spawn(OBJ_MISSILE, centre(5), centre(3), 0);
        // The velocity is fixed at spawn in 1/256 pixels per step. For example, 7 cells of 32
        // pixels to the target give 224 * 256 / MISSILE_FLIGHT_STEPS, which is 1433 for a 40-step
        // flight.
        EXPECT_EQ(missile->vx, (p->x - missile->x) * 256 / MISSILE_FLIGHT_STEPS);
        // Moving the player after the spawn keeps the aim but leaves nothing to hit at the target.
        if (!row.player_stays) {
            p->x = centre(30);
            p->y = centre(10);
            object_update_box(p);
        }
        // Only the ticks of the flight: the player stands still.
        static ObjectType table[OBJ_TYPE_COUNT];
        for (unsigned t = 0; t < OBJ_TYPE_COUNT; ++t) table[t] = object_type_table[t];
        table[OBJ_PLAYER].tick = nullptr;
        // With the explosion's tick null it stays where it appeared and can be counted.
        table[OBJ_EXPLOSION].tick = nullptr;
        object_set_type_table(table);
        steps(MISSILE_FLIGHT_STEPS - 1);
        EXPECT_EQ(count(OBJ_MISSILE), 1) << "still flying at 39";
        EXPECT_EQ(count(row.spawns), 0);
        steps(1);
        EXPECT_EQ(count(OBJ_MISSILE), 0);
        ASSERT_EQ(count(row.spawns), 1);
        const Object *left = first(row.spawns);
        // The missile out has already flown its first step (its list ticks after the missile's).
        EXPECT_LE(std::abs(left->home_x - centre(row.target_column)), 1);
        EXPECT_LE(std::abs(left->home_y - centre(row.target_row)), 1);
        // A shake of at least 15 comes only from the hit on a solid cell.
        EXPECT_EQ(game_camera.shake >= 15, row.shakes);
        if (row.spawns == OBJ_MISSILE_OUT) {
            EXPECT_GT(left->vx, 0) << "it keeps the missile's course";
            // Counting its first step, the missile out has lived 1 + 30 = 31 steps here, so the
            // next step removes it at 32.
            steps(MISSILE_OUT_STEPS - 2);
            EXPECT_EQ(count(OBJ_MISSILE_OUT), 1);
            steps(1);
            EXPECT_EQ(count(OBJ_MISSILE_OUT), 0) << "gone 32 steps later";
        }
        // The real table is restored before the world is freed, so that the next row's build runs
        // with the real ticks.
        object_set_type_table(nullptr);
        level_free();
        object_delete_all();
    }
}

TEST_F(FinalBoss, WithoutAPlayerItHoversAndItsMissilesStayPut) {
    // This world is built without a player, and the machine is spawned directly rather than by a
    // trigger.
    build(bosstest::arena(), {}, 3, 10, false);
    Object *m = object_spawn(OBJ_MREVIL, centre(10), centre(8), 0);
    steps(FINAL_RISE_STEPS);
    const int x = m->x, y = m->y;
    // 64 steps are enough for at least one launch at the 32-step rate. Without a target the
    // machine keeps its place, and its missile gets zero velocity.
    steps(64);
    EXPECT_EQ(m->x, x);
    EXPECT_EQ(m->y, y);
    const Object *missile = object_list_head(LIST_MISSILE);
    ASSERT_NE(missile, nullptr);
    EXPECT_EQ(missile->vx, 0);
    EXPECT_EQ(missile->vy, 0);
}

}  // namespace
