// The real player against every enemy kind: a stomp from above, a touch while invincible and a
// hammer pound each beat the enemy (debris, smoke, the destroy sound, the counter) and bounce the
// player; a bomb explodes instead, on its next step, without the destroy sound. Then the
// "clearenemies" ending, and an enemy crushed by a solid object.
#include <cstdlib>

#include "enemy_support.h"
#include "game/world/physics.h"
#include "game/world/player.h"

namespace {

using enemytest::EnemyTest;
using enemytest::spawns;
using enemytest::step;

// Eleven empty rows of 40 cells over one solid row, so row 11 is the floor and every enemy here
// stands on open ground.
const std::vector<std::string> FIELD = [] {
    std::vector<std::string> rows(11, std::string(40, '.'));
    rows.push_back(std::string(40, '#'));
    return rows;
}();
// The centre height of a cell in row 10, just above the floor row: 10 * 32 + 16 = 336.
constexpr int GROUND_Y = 10 * 32 + 16;

class EnemyContact : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        // Quiet enemies: contact is what is under test here, not their attacks.
        for (int kind = 0; kind < AI_KIND_COUNT; ++kind) enemytest::set_ai(kind, AI_PACIFIST);
    }
    // The map with the real player at column 3, and the view on the map's top-left corner.
    static Object *start() {
        // keep_objects is true, so the player made by the build stays. Zeroing the counter and
        // both logs afterwards means each case sees only the enemies, spawns and sounds it makes
        // itself.
        enemytest::build(FIELD, 3, 10, true);
        game_camera.x = 0;
        game_camera.y = 0;
        level_enemy_count = 0;
        spawns.clear();
        enemytest::played.clear();
        return object_list_head(LIST_PLAYER);
    }
    // Only the invincible case holds right, to walk into an enemy 48 pixels ahead. Each case
    // releases it after its loop, so the next case starts with no input.
    static void hold(bool right) {
        input_state.held[ACTION_RIGHT] = right ? 1 : 0;
    }
    // Records stay in the log after their objects are removed at the end of their step, so this
    // counts everything since the last clear.
    static int count(unsigned type) {
        int n = 0;
        for (const auto &s : spawns) n += s.type == type;
        return n;
    }
};

// The values double as indexes into attack_names for the trace message.
enum Attack { STOMP, INVINCIBLE, HAMMER };

TEST_F(EnemyContact, StompAndPowersBeatEveryKind) {
    const char *const attack_names[] = {"stomp", "invincible touch", "hammer pound"};
    // Covers each type from OBJ_FLAMER to OBJ_BOMB in enum order, three attacks each, and rebuilds
    // map and player per pair so no case inherits debris, counters or player state.
    for (unsigned type = OBJ_FLAMER; type <= OBJ_BOMB; ++type) {
        for (Attack attack : {STOMP, INVINCIBLE, HAMMER}) {
            SCOPED_TRACE(std::to_string(type) + " " + attack_names[attack]);
            object_delete_all();
            Object *p = start();
            step();
            // Stomp and hammer put the enemy straight below the player; the invincible touch puts
            // it 48 pixels ahead on the same row.
            const int ex = attack == INVINCIBLE ? p->x + 48 : p->x;
            Object *e = object_spawn(type, ex, GROUND_Y, 1);
            ASSERT_EQ(level_enemy_count, 1u);
            // 200 power steps outlast the 80-step loop. The other attacks lift the player 64
            // pixels and clear its ground contact, so its next ticks fall onto the enemy.
            if (attack == INVINCIBLE) {
                p->power_timer = 200;
            } else {
                p->y -= 64;
                p->contact_flags &= uint8_t(~CONTACT_GROUND);
            }
            if (attack == HAMMER) {
                // Power flag plus POWER_HAMMER as the player's type turns the fall into a hammer
                // pound instead of a plain stomp.
                p->type = POWER_HAMMER;
                p->state_flags |= PF_POWER;
            }
            hold(attack == INVINCIBLE);
            bool met = false;
            // Holds the vertical speed from before the step that ends the loop, so the bounce can
            // be compared with the fall that caused it.
            int before_vy = 0;
            // Stops when the enemy list empties, or, for the bomb, when its timer holds 287, the
            // value enemy_destroy leaves on it (see ClearEnemiesCountsAnExplodedBomb), because a
            // hit bomb stays listed until its next step.
            for (int i = 0; i < 80 && !met; ++i) {
                before_vy = p->vy;
                step();
                met = object_list_head(LIST_ENEMY) == nullptr || (type == OBJ_BOMB && e->timer == 287);
            }
            hold(false);
            ASSERT_TRUE(met) << "the player reached the enemy";
            // No hurt flag and health still 3: the contact beat the enemy without harming the
            // player.
            EXPECT_FALSE(p->state_flags & PF_HURT);
            EXPECT_EQ(p->health, 3u);
            if (attack == STOMP) {
                EXPECT_LT(p->vy, 0) << "bounced";
                // The bounce mirrors the fall: with before_vy 480 the expected vy is -(480 + 48) =
                // -528.
                EXPECT_EQ(p->vy, -(before_vy + 48)) << "at its falling speed";
            }
            if (attack == HAMMER) {
                EXPECT_EQ(p->vy, -1536) << "the hammer lands and springs up";
            }
            // A beaten non-bomb leaves three gears, three springs and one smoke, plays one destroy
            // sound and brings the counter from 1 back to 0.
            if (type != OBJ_BOMB) {
                EXPECT_EQ(count(OBJ_SCRAP_GEAR), 3);
                EXPECT_EQ(count(OBJ_SCRAP_SPRING), 3);
                EXPECT_EQ(count(OBJ_SMOKE), 1);
                EXPECT_EQ(sound_steps(SND_DESTROY).size(), 1u);
                EXPECT_EQ(level_enemy_count, 0u);
            } else {
                // In the contact step the bomb is only lit, so nothing is recorded yet. The next
                // step bursts it into the four shells and one big explosion of the "bomb normal"
                // timeline, with no scrap and no destroy sound.
                EXPECT_TRUE(spawns.empty()) << "not yet";
                step();
                EXPECT_EQ(object_list_head(LIST_ENEMY), nullptr) << "exploded on its next step";
                EXPECT_EQ(count(OBJ_MORTAR), 4);
                EXPECT_EQ(count(OBJ_BIG_EXPLOSION), 1);
                EXPECT_EQ(count(OBJ_SCRAP_GEAR), 0) << "no debris";
                EXPECT_TRUE(sound_steps(SND_DESTROY).empty()) << "no destroy sound";
                EXPECT_EQ(level_enemy_count, 0u);
            }
        }
    }
}

TEST_F(EnemyContact, DebrisFliesOutAsTheTableSays) {
    start();
    Object *e = object_spawn(OBJ_TURRET, 20 * 32 + 16, GROUND_Y, 0);
    const int x = e->x, y = e->y;
    // Called directly, so the recorder logs all seven pieces at once, before any step runs.
    enemy_destroy(e);
    ASSERT_EQ(spawns.size(), 7u);
    struct Piece {
        unsigned type;
        int vx, vy;
        unsigned facing;
        bool operator==(const Piece &) const = default;
    };
    std::vector<Piece> pieces;
    // The first step settles all seven records, copying each object's position, speed and facing
    // bit before removing it. Every piece starts at the turret's own position.
    for (const auto &s : spawns) {
        step();
        EXPECT_EQ(s.x, x);
        EXPECT_EQ(s.y, y);
        pieces.push_back({s.type, s.vx, s.vy, s.facing});
    }
    // Three mirrored pairs, each left piece first with facing 1 and negated vx, then the smoke
    // with no speed.
    EXPECT_EQ(pieces, (std::vector<Piece>{{OBJ_SCRAP_GEAR, -240, -960, 1}, {OBJ_SCRAP_SPRING, 240, -960, 0},
                                          {OBJ_SCRAP_SPRING, -576, -544, 1}, {OBJ_SCRAP_GEAR, 576, -544, 0},
                                          {OBJ_SCRAP_GEAR, -240, -64, 1}, {OBJ_SCRAP_SPRING, 240, -64, 0},
                                          {OBJ_SMOKE, 0, 0, 0}}));
}

TEST_F(EnemyContact, ClearEnemiesEndsTheLevelOnTheLastCountedEnemy) {
    struct Case {
        const char *name;
        bool clear;
        int enemies;
        int beaten;
        bool complete;
    };
    const Case cases[] = {
        {"the last of three", true, 3, 3, true},
        {"two of three", true, 3, 2, false},
        {"rule off", false, 2, 2, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        object_delete_all();
        // Clears a title fade left pending by an earlier case, which the checks below would
        // otherwise read.
        fade_reset();
        start();
        settings.tweak_flags = c.clear ? TWEAK_CLEARENEMIES : 0;
        std::vector<Object *> all;
        // Rollers three cells apart from column 10, at x = 336, 432, 528 for three of them.
        for (int i = 0; i < c.enemies; ++i) all.push_back(object_spawn(OBJ_ROLLER, (10 + 3 * i) * 32 + 16, GROUND_Y, 0));
        ASSERT_EQ(level_enemy_count, uint32_t(c.enemies));
        for (int i = 0; i < c.beaten; ++i) {
            // Checked before each destroy, so an ending started one enemy early fails here.
            EXPECT_EQ(fade_pending_state, STATE_NONE) << "not before the last";
            enemy_destroy(all[size_t(i)]);
        }
        EXPECT_EQ(level_enemy_count, uint32_t(c.enemies - c.beaten));
        // Without a scene list the level's end leads to the title screen.
        EXPECT_EQ(fade_pending_state, c.complete ? STATE_TITLE : STATE_NONE);
    }
}

// With the counter forced to zero before the destroy, it stays at zero and does not wrap, and no
// ending starts.
TEST_F(EnemyContact, ClearEnemiesWithTheCounterAlreadyAtZero) {
    start();
    settings.tweak_flags = TWEAK_CLEARENEMIES;
    Object *e = object_spawn(OBJ_ROLLER, 10 * 32 + 16, GROUND_Y, 0);
    level_enemy_count = 0;
    enemy_destroy(e);
    EXPECT_EQ(level_enemy_count, 0u);
    EXPECT_EQ(fade_pending_state, STATE_NONE);
}

TEST_F(EnemyContact, ClearEnemiesCountsAnExplodedBomb) {
    start();
    settings.tweak_flags = TWEAK_CLEARENEMIES;
    Object *r = object_spawn(OBJ_ROLLER, 20 * 32 + 16, GROUND_Y, 0);
    Object *b = object_spawn(OBJ_BOMB, 12 * 32 + 16, GROUND_Y, 0);
    // The roller is counted off first. The bomb is then only lit (timer 287, still listed), and
    // the count reaches zero and the level ends on the following step when it bursts.
    enemy_destroy(r);
    EXPECT_EQ(fade_pending_state, STATE_NONE);
    enemy_destroy(b);
    EXPECT_EQ(b->timer, 287);
    step();
    EXPECT_EQ(level_enemy_count, 0u);
    EXPECT_EQ(fade_pending_state, STATE_TITLE);
}

// Through the whole shipped path: the real stomp inside the player's tick, then the rule.
TEST_F(EnemyContact, ClearEnemiesThroughAStomp) {
    Object *p = start();
    settings.tweak_flags = TWEAK_CLEARENEMIES;
    // As in the stomp case: a heater right below, the player lifted 64 pixels and marked airborne,
    // and up to 60 steps for the enemy list to empty.
    step();
    object_spawn(OBJ_HEATER, p->x, GROUND_Y, 0);
    p->y -= 64;
    p->contact_flags &= uint8_t(~CONTACT_GROUND);
    for (int i = 0; i < 60 && object_list_head(LIST_ENEMY); ++i) step();
    EXPECT_EQ(object_list_head(LIST_ENEMY), nullptr);
    EXPECT_EQ(fade_pending_state, STATE_TITLE);
}

// A crate or platform coming down on an enemy standing on the floor crushes it like a stomp would.
void press_init(Object *o) { object_set_hitbox(o, -16, 15, -16, 15); }
// Sinks 2 pixels a step. Updating the box moves the collision box with it, so the crush check sees
// the new position.
void press_tick(Object *o) {
    o->y += 2;
    object_update_box(o);
}

TEST_F(EnemyContact, ASolidObjectCrushesAnEnemy) {
    // Turns the vertical platform into a solid that only sinks. The next SetUp copies
    // object_type_table again, so the change ends with this test.
    enemytest::table[OBJ_PLATFORM_VERTICAL] = {.list = LIST_SOLID, .init = press_init, .tick = press_tick};
    start();
    Object *e = object_spawn(OBJ_FLAMER, 12 * 32 + 16, GROUND_Y, 0);
    // Starts 48 pixels above the enemy's centre with a 32-pixel box and closes the gap at 2 pixels
    // a step.
    object_spawn(OBJ_PLATFORM_VERTICAL, e->x, GROUND_Y - 48, 0);
    for (int i = 0; i < 60 && object_list_head(LIST_ENEMY); ++i) step();
    EXPECT_EQ(object_list_head(LIST_ENEMY), nullptr);
    // A single destroy sound: the crush beats the enemy once, as a stomp does.
    EXPECT_EQ(sound_steps(SND_DESTROY).size(), 1u);
}

}  // namespace
