// The player character on small maps, driven tick by tick by scripted actions: running, jumping from
// the tuning values, the four powers, stomping, hits, death and restart, the level sides, one-switch
// and mouse-switch control (and that a replay ignores both), and a golden trace of a whole run.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "game/flow/game.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"
#include "game/world/player.h"
#include "test_map.h"
#include "vektest.h"

namespace {

// Each init hook only gives the spawned object a hitbox centred on its position, here 16 by 16
// pixels. SetUp leaves the tick hooks of these types null, so the objects stay where they are
// spawned and the player's contact checks are the only thing acting on them.
void enemy_init(Object *o) { object_set_hitbox(o, -8, 8, -8, 8); }
// The boss starts with 3 hit points. ProjectilesAndBossesHurt overwrites them after spawning to
// tell a live boss from a beaten one.
void boss_init(Object *o) {
    object_set_hitbox(o, -16, 16, -16, 16);
    o->health = 3;
}
void shot_init(Object *o) { object_set_hitbox(o, -2, 2, -2, 2); }

// The type table installed by SetUp and rebuilt before every test. CrushedByASolidObjectFromAbove
// edits an entry after SetUp has run.
ObjectType table[OBJ_TYPE_COUNT];

// The five directional and jump actions one tick holds. tick maps them in this order onto the
// first five input actions and never holds the sixth.
struct Act {
    bool left = false, right = false, down = false, up = false, jump = false;
};
// Named combinations so scripted runs read as sequences of held buttons.
constexpr Act NONE{};
constexpr Act RIGHT{.right = true};
constexpr Act LEFT{.left = true};
constexpr Act JUMP{.jump = true};
constexpr Act RIGHT_JUMP{.right = true, .jump = true};

// 40 x 12 cells, the floor in row 11, the player starting in column 3 of row 10.
const std::vector<std::string> FIELD = [] {
    // 11 empty rows of 40 cells, followed by one solid row, give the 12-row field.
    std::vector<std::string> rows(11, std::string(40, '.'));
    rows.push_back(std::string(40, '#'));
    return rows;
}();
// The player's y while resting on FIELD's floor: row 10 starts at 320, plus 16, which puts y 16
// pixels above the floor's top at 352.
constexpr int FIELD_STAND_Y = 10 * 32 + 16;

class Player : public ::testing::Test {
protected:
    // Every type starts as an inert item with no hooks, so any type a test spawns without setting
    // it up does nothing on its own.
    void SetUp() override {
        for (ObjectType &row : table) row = {.list = LIST_ITEM, .init = nullptr, .tick = nullptr};
        // The loop covers every type from OBJ_PLAYER to OBJ_PLAYER_PARASOL, so all of them share
        // the player's init and tick.
        for (unsigned t = OBJ_PLAYER; t <= OBJ_PLAYER_PARASOL; ++t)
            table[t] = {.list = LIST_PLAYER, .init = player_init, .tick = player_tick};
        // The companions and probes get lists of their own so the tests can find them through
        // object_list_head.
        table[OBJ_SHIELD].list = LIST_SHIELD;
        table[OBJ_POWER_DISPLAY].list = LIST_POWER_DISPLAY;
        table[OBJ_LEDGE_PROBE].list = LIST_PROBE;
        table[OBJ_PLATFORM_RADAR].list = LIST_PROBE;
        table[OBJ_ROLLER] = {.list = LIST_ENEMY, .init = enemy_init, .tick = nullptr};
        table[OBJ_MORTAR] = {.list = LIST_PROJECTILE, .init = shot_init, .tick = nullptr};
        table[OBJ_BULLDOZER] = {.list = LIST_BOSS, .init = boss_init, .tick = nullptr};
        // The table is installed and the lists emptied before anything is built, so no object from
        // the previous test survives into this one.
        object_set_type_table(table);
        object_clear_lists();
        // After the defaults, every mode, cheat, flag and switch setting is zeroed, so each test
        // starts from plain play and turns on only what it checks.
        settings_defaults();
        settings.mode = 0;
        settings.cheats = 0;
        settings.flags = 0;
        settings.extra_modes = 0;
        settings.one_switch_flags = 0;
        settings.mouse_switch_flags = 0;
        input_state = InputState{};
        fade_reset();
        // A title screen as the previous state makes start count as a fresh start, which keeps
        // player_death_streak at 0; DeathStreakMakesTheIdleAngry relies on this.
        state_previous = STATE_TITLE;
        player_death_streak = 0;
        // The frame counter picks each step's dither in world_step, so it is reset to make every
        // run repeat exactly.
        game_frame_counter = 0;
        // With nothing recorded as held, the first tick's actions all count as presses.
        previous = NONE;
    }
    void TearDown() override {
        // The level is freed before the objects are deleted. The table pointer is then cleared,
        // because the namespace array is rebuilt by the next SetUp.
        level_free();
        object_delete_all();
        object_set_type_table(nullptr);
        input_state = InputState{};
        fade_reset();
    }

    // keep_objects is true so the player spawned by the level loader survives the build. The
    // default spawn is column 3 of row 10, just above FIELD's floor.
    static Object *start(const std::vector<std::string> &rows = FIELD, int column = 3, int row = 10) {
        worldtest::build_map(rows, column, row, true);
        return object_list_head(LIST_PLAYER);
    }
    // One tick with these actions held; a press is an action that was not held the tick before.
    void tick(Act a) {
        // The sixth action is never held or pressed by these scripts.
        const bool held[ACTION_COUNT] = {a.left, a.right, a.down, a.up, a.jump, false};
        const bool was[ACTION_COUNT] = {previous.left, previous.right, previous.down, previous.up,
                                        previous.jump, false};
        for (int i = 0; i < ACTION_COUNT; ++i) {
            input_state.held[i] = held[i] ? 1 : 0;
            // An action counts as pressed only on the first tick of a hold. For example,
            // tick(JUMP) twice gives pressed 1, then 0, and the second tick is a held jump.
            input_state.pressed[i] = held[i] && !was[i] ? 1 : 0;
        }
        // The current actions are recorded only after this tick's presses have been worked out
        // from the previous ones.
        previous = a;
        worldtest::world_step();
    }
    void ticks(Act a, int n) {
        for (int i = 0; i < n; ++i) tick(a);
    }
    // Up in the air in a jump of its own: jump, let go, and `rise` more ticks.
    void airborne(int rise = 3) {
        // Releasing after the first tick means the caller's next tick(JUMP) is a fresh press in
        // mid-air, which is how the powers are triggered.
        tick(JUMP);
        ticks(NONE, rise);
    }
    // These read single bits of the player's state and contact flags.
    static bool has(const Object *p, uint8_t bit) { return (p->state_flags & bit) != 0; }
    static bool grounded(const Object *p) { return (p->contact_flags & CONTACT_GROUND) != 0; }

    Act previous{};
};

TEST_F(Player, StandsOnTheFloorWithTheTunedHitbox) {
    Object *p = start();
    // One step lets the player settle onto the floor before its position and contacts are checked.
    tick(NONE);
    EXPECT_EQ(p->y, FIELD_STAND_Y);
    EXPECT_TRUE(grounded(p));
    // The hitbox top is written as 16 - 38, which is -22 above y.
    EXPECT_EQ(p->box_y1, 16 - 38);
    EXPECT_EQ(p->health, 3u);
    EXPECT_NE(object_list_head(LIST_SHIELD), nullptr) << "the shield companion";
    // The shield companion points back at the player; the player's own link points to the power
    // display.
    EXPECT_EQ(object_list_head(LIST_SHIELD)->link, p);
    EXPECT_NE(p->link, nullptr) << "showpower is on by default";
    EXPECT_EQ(player_last_anim(), PANIM_IDLE);
}

TEST_F(Player, StartingHeartsAndCompanions) {
    struct Case {
        const char *name;
        uint8_t tweaks, cheats, flags;
        uint16_t ai;
        uint32_t health;
        bool display, probes;
    };
    const Case cases[] = {
        {"defaults", TWEAK_POWERSHIELD, 0, 0, AI_SHOWPOWER, 3, true, false},
        {"extra health", 0, CHEAT_EXTRA_HEALTH, 0, 0, 5, false, false},
        {"collecthealth starts empty", TWEAK_COLLECTHEALTH, CHEAT_EXTRA_HEALTH, 0, 0, 0, false, false},
        {"audio mode brings the probes", 0, 0, FLAG_AUDIO_MODE, 0, 3, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.tweak_flags = c.tweaks;
        settings.cheats = c.cheats;
        settings.flags = c.flags;
        settings.ai_flags = c.ai;
        // Every bit is set before start, so the check afterwards shows that the player's init
        // clears only the high four bits.
        input_state.switch_bits = 0xFF;
        const Object *p = start();
        EXPECT_EQ(p->health, c.health);
        EXPECT_EQ(p->link != nullptr, c.display);
        EXPECT_EQ(object_list_head(LIST_POWER_DISPLAY) != nullptr, c.display);
        int probes = 0;
        for (const Object *o = object_list_head(LIST_PROBE); o; o = o->next) ++probes;
        // The probe list holds both the ledge probe and the platform radar, so audio mode is
        // expected to bring exactly two objects.
        EXPECT_EQ(probes, c.probes ? 2 : 0);
        EXPECT_EQ(input_state.switch_bits, 0x0F) << "the player's one-switch bits start cleared";
        // The objects are deleted between cases so the next start spawns a new player with the new
        // settings.
        object_delete_all();
    }
}

TEST_F(Player, JumpHeightFollowsTheTuning) {
    struct Case {
        int jump, weight;
    };
    const Case cases[] = {{1600, 48}, {1200, 48}, {1600, 64}, {2400, 96}};
    for (const Case &c : cases) {
        SCOPED_TRACE(std::to_string(c.jump) + " / " + std::to_string(c.weight));
        settings.player_jump = c.jump;
        settings.player_weight = c.weight;
        Object *p = start();
        // One settling tick grounds the player, so the following tick(JUMP) is a press while
        // standing.
        tick(NONE);
        tick(JUMP);
        EXPECT_EQ(p->vy, -c.jump);
        tick(JUMP);
        // On the next held tick, one step of weight has already been added to vy.
        EXPECT_EQ(p->vy, -c.jump + c.weight) << "gravity while jump is held";
        int top = p->y;
        // The loop ends on the first grounded tick after the third one, so ticks spent near the
        // floor at take-off do not stop it; it is capped at 200 ticks.
        for (int i = 0; i < 200 && !(grounded(p) && i > 2); ++i) {
            tick(JUMP);
            top = std::min(top, p->y);
        }
        double expected = 0;
        // Velocities are in 1/256 pixel per tick, and the rise adds up each tick's speed until it
        // runs out. For 1600/48 that is 34 terms, 54400 - 48*561 = 27472, giving about 107.3
        // pixels.
        for (int v = c.jump; v > 0; v -= c.weight) expected += v / 256.0;
        // The 3-pixel tolerance covers sub-pixel rounding in the position updates.
        EXPECT_NEAR(FIELD_STAND_Y - top, expected, 3.0);
        EXPECT_EQ(p->y, FIELD_STAND_Y) << "lands where it started";
        object_delete_all();
    }
}

TEST_F(Player, ReleasingJumpCutsTheRiseShort) {
    Object *p = start();
    tick(NONE);
    tick(JUMP);
    // Three more held ticks keep the player rising, so the next two ticks compare holding against
    // letting go mid-rise.
    ticks(JUMP, 3);
    int vy = p->vy;
    tick(JUMP);
    EXPECT_EQ(p->vy - vy, 48);
    vy = p->vy;
    tick(NONE);
    // Letting go adds an extra 40 on top of the usual 48, which cuts the rise short.
    EXPECT_EQ(p->vy - vy, 48 + 40);
}

TEST_F(Player, RunningJumpDistanceFollowsSpeedAndAirTime) {
    Object *p = start();
    // At 32 per tick the speed caps at 640 after 20 ticks; 30 ticks make sure the cap is reached.
    ticks(RIGHT, 30);
    ASSERT_EQ(p->vx, 640) << "top running speed";
    const int x0 = p->x;
    tick(RIGHT_JUMP);
    int air = 1;
    while (!grounded(p) && air < 200) {
        tick(RIGHT_JUMP);
        ++air;
    }
    // 640/256 is 2.5 pixels per tick, and the air time is about twice 1600/48, or 66.7 ticks. That
    // gives an expected distance of about 167 pixels.
    const double expected = 640 / 256.0 * 2.0 * 1600 / 48;
    EXPECT_NEAR(p->x - x0, expected, 8.0);
    EXPECT_NEAR(air, 2.0 * 1600 / 48, 3.0);
}

TEST_F(Player, OpposedDirectionsCancel) {
    Object *p = start();
    tick(NONE);
    // Holding both sides for 10 ticks leaves vx at 0.
    ticks(Act{.left = true, .right = true}, 10);
    EXPECT_EQ(p->vx, 0);
    ticks(Act{.down = true, .up = true}, 2);
    EXPECT_EQ(player_last_anim(), PANIM_IDLE) << "neither crouch nor look up";
    ticks(Act{.down = true}, 2);
    EXPECT_EQ(player_last_anim(), PANIM_CROUCH);
    EXPECT_TRUE(has(p, PF_CROUCH));
    // Crouching lowers the hitbox top from 16 - 38 to 16 - 22; looking up restores it.
    EXPECT_EQ(p->box_y1, 16 - 22);
    ticks(Act{.up = true}, 2);
    EXPECT_EQ(player_last_anim(), PANIM_LOOK_UP);
    EXPECT_EQ(p->box_y1, 16 - 38);
}

TEST_F(Player, RunSkidAndFriction) {
    Object *p = start();
    ticks(RIGHT, 10);
    // 10 ticks at 32 each give 320.
    EXPECT_EQ(p->vx, 320) << "accel 32 per tick";
    EXPECT_EQ(player_last_anim(), PANIM_RUN);
    ticks(RIGHT, 20);
    tick(LEFT);
    // One tick against the motion takes 640 down by one step of 32 and turns the facing at once.
    EXPECT_EQ(p->vx, 640 - 32) << "turning brakes by the friction";
    EXPECT_TRUE(has(p, PF_FACING_LEFT));
    EXPECT_EQ(player_last_anim(), PANIM_SKID);
    ticks(NONE, 30);
    // Friction removes 608 in 19 ticks, well within the 30 given.
    EXPECT_EQ(p->vx, 0);
    // Without friction the player keeps sliding the way it faces, but still brakes when turned.
    settings.cheats = CHEAT_NO_FRICTION;
    ticks(LEFT, 10);
    ticks(NONE, 30);
    // Ten ticks of LEFT from rest reach -320, and without friction that speed holds through the 30
    // idle ticks.
    EXPECT_EQ(p->vx, -320);
}

TEST_F(Player, LevelSidesStopThePlayer) {
    Object *p = start(FIELD, 0, 10);
    ticks(LEFT, 20);
    // At the left side the centre stops 8 pixels in.
    EXPECT_EQ(p->x, 8);
    EXPECT_EQ(p->vx, 0);
    EXPECT_TRUE(p->contact_flags & CONTACT_WALL);
    object_delete_all();
    Object *q = start(FIELD, 39, 10);
    ticks(RIGHT, 20);
    // On the right side the limit is the last pixel, 40*32-1 = 1279, minus the same 8, which is
    // 1271.
    EXPECT_EQ(q->x, 40 * 32 - 1 - 8);
    EXPECT_TRUE(q->contact_flags & CONTACT_WALL);
}

// A wall in column 8 from row 2 to the floor.
std::vector<std::string> wall_field() {
    std::vector<std::string> rows = FIELD;
    // Column 8 is solid from row 2 down to row 10, so the wall stands on the floor and leaves the
    // rows above open.
    for (int r = 2; r <= 10; ++r) rows[size_t(r)][8] = '#';
    return rows;
}

TEST_F(Player, SpiderClimbsAndWallJumps) {
    Object *p = start(wall_field(), 7, 10);
    p->type = POWER_SPIDER;
    ticks(RIGHT, 20);
    // Column 8 starts at x 256, so a box edge at 255 means the player is touching the wall.
    ASSERT_EQ(p->abs_x2, 255) << "against the wall";
    airborne(2);
    // After airborne the jump is a fresh press in mid-air next to the wall, which fires the spider
    // power.
    tick(JUMP);
    ASSERT_TRUE(has(p, PF_POWER)) << "grabbed the wall";
    const int y0 = p->y;
    ticks(Act{.up = true}, 20);
    // -256 is one pixel per tick, so 20 ticks raise y by exactly 20.
    EXPECT_EQ(p->vy, -256);
    EXPECT_EQ(p->y, y0 - 20) << "one pixel per tick at the climbing speed";
    EXPECT_EQ(player_last_anim(), PANIM_CLIMB_UP);
    tick(NONE);
    EXPECT_EQ(p->vy, 0);
    EXPECT_EQ(p->y, y0 - 20) << "hangs on";
    EXPECT_EQ(player_last_anim(), PANIM_CLIMB_IDLE);
    ticks(Act{.down = true}, 5);
    // Five ticks of climbing down take back 5 of the 20 pixels.
    EXPECT_EQ(p->y, y0 - 15);
    EXPECT_EQ(player_last_anim(), PANIM_CLIMB_DOWN);
    // The wall jump, in the literal order: the new facing finds no wall, so the hop's -832 wins.
    tick(JUMP);
    EXPECT_TRUE(has(p, PF_FACING_LEFT));
    EXPECT_EQ(p->vx, -640);
    EXPECT_EQ(p->vy, -832);
    EXPECT_TRUE(has(p, PF_JUMPING));
    EXPECT_FALSE(has(p, PF_POWER));
}

TEST_F(Player, SpiderFindsNoWallInOpenAir) {
    Object *p = start();
    // The power is chosen by setting the player's type directly after start.
    p->type = POWER_SPIDER;
    tick(NONE);
    airborne();
    tick(JUMP);
    // In open air the second press finds no wall, so no power starts and the player simply keeps
    // jumping.
    EXPECT_FALSE(has(p, PF_POWER));
    EXPECT_TRUE(has(p, PF_JUMPING));
}

TEST_F(Player, HammerPoundsAndBouncesUp) {
    Object *p = start();
    p->type = POWER_HAMMER;
    tick(NONE);
    // The player runs first so the check that vx drops to 0 shows the pound stops sideways motion.
    ticks(RIGHT, 5);
    airborne(6);
    tick(JUMP);
    EXPECT_TRUE(has(p, PF_POWER));
    EXPECT_EQ(p->vx, 0);
    // 3072 is a dive of 12 pixels per tick.
    EXPECT_EQ(p->vy, 3072);
    EXPECT_EQ(player_last_anim(), PANIM_HAMMER);
    bool bounced = false;
    for (int i = 0; i < 40 && !bounced; ++i) {
        tick(NONE);
        // The bounce is detected by the exact upward speed -1536, half the dive speed.
        bounced = p->vy == -1536;
    }
    EXPECT_TRUE(bounced);
    EXPECT_FALSE(has(p, PF_POWER));
    EXPECT_TRUE(has(p, PF_JUMPING));
}

TEST_F(Player, WingsFlyForSixtyTicksWhileJumpIsHeld) {
    Object *p = start();
    p->type = POWER_WINGS;
    tick(NONE);
    airborne();
    tick(JUMP);
    ASSERT_TRUE(has(p, PF_POWER));
    // The flight timer starts at 60, and the count that follows shows how many ticks the power
    // stays on while jump is held.
    EXPECT_EQ(p->timer, 60);
    int flying = 1, fastest = 0;
    while (has(p, PF_POWER) && flying < 100) {
        tick(JUMP);
        fastest = std::min(fastest, p->vy);
        if (has(p, PF_POWER)) ++flying;
    }
    EXPECT_EQ(flying, 60);
    // -512 is 2 pixels per tick upward.
    EXPECT_EQ(fastest, -512) << "rises at most 2 pixels per tick";
    // Letting go ends the flight at once.
    object_delete_all();
    Object *q = start();
    q->type = POWER_WINGS;
    tick(NONE);
    airborne();
    tick(JUMP);
    ASSERT_TRUE(has(q, PF_POWER));
    // Let go on the first tick after the flight starts, the power is gone.
    tick(NONE);
    EXPECT_FALSE(has(q, PF_POWER));
}

TEST_F(Player, ParasolFallsSlowly) {
    Object *p = start();
    p->type = POWER_PARASOL;
    tick(NONE);
    // Ten ticks of rise put the player past the top of its jump, so the parasol opens on the way
    // down.
    airborne(10);
    tick(JUMP);
    ASSERT_TRUE(has(p, PF_POWER));
    // The open parasol moves the hitbox top to -16.
    EXPECT_EQ(p->box_y1, -16);
    int slowest_fall = 0;
    for (int i = 0; i < 30; ++i) {
        tick(JUMP);
        slowest_fall = std::max(slowest_fall, p->vy);
    }
    // The fall is capped at 128, half a pixel per tick.
    EXPECT_EQ(slowest_fall, 128);
    EXPECT_EQ(player_last_anim(), PANIM_PARASOL);
    tick(NONE);
    EXPECT_FALSE(has(p, PF_POWER)) << "closed when jump is let go";
    tick(NONE);
    // Once the parasol closes, one tick adds the plain gravity of 48 to the capped 128.
    EXPECT_EQ(p->vy, 128 + 48) << "falls under plain gravity again";
}

TEST_F(Player, StompsAnEnemyFromAbove) {
    Object *p = start();
    tick(NONE);
    // With the hitbox -8 to 8, a centre at 11*32-9 = 343 puts the roller's bottom at 351, resting
    // on the floor. Lifting the player 80 pixels makes it fall onto the roller.
    object_spawn(OBJ_ROLLER, p->x, 11 * 32 - 9, 0);
    p->y -= 80;
    bool stomped = false;
    for (int i = 0; i < 60 && !stomped; ++i) {
        const int before = p->vy;
        tick(NONE);
        if (p->vy < 0) {
            stomped = true;
            // On the landing tick gravity has already added 48 to the previous speed, and that
            // speed is reflected upward.
            EXPECT_EQ(p->vy, -(before + 48)) << "bounces up at the falling speed";
        }
    }
    ASSERT_TRUE(stomped);
    EXPECT_EQ(object_list_head(LIST_ENEMY), nullptr) << "the stomp beat it";
    EXPECT_EQ(p->health, 3u);
    EXPECT_FALSE(has(p, PF_HURT));
}

TEST_F(Player, TouchingAnEnemyHurtsThenTheBlinkProtects) {
    Object *p = start();
    tick(NONE);
    // The roller sits 40 pixels ahead, level with the player, so running right reaches it from the
    // side rather than from above.
    object_spawn(OBJ_ROLLER, p->x + 40, 11 * 32 - 9, 0);
    bool hurt = false;
    for (int i = 0; i < 60 && !hurt; ++i) {
        tick(RIGHT);
        hurt = has(p, PF_HURT);
    }
    ASSERT_TRUE(hurt);
    EXPECT_EQ(p->health, 2u);
    // The enemy is to the right, so the knockback is leftward.
    EXPECT_EQ(p->vx, -640) << "knocked back away from the enemy";
    EXPECT_EQ(player_last_anim(), PANIM_HURT);
    for (int i = 0; i < 80 && has(p, PF_HURT); ++i) tick(RIGHT);
    EXPECT_FALSE(has(p, PF_HURT));
    // Once the hurt state ends, hurt_timer is still above 100, and the 40 further ticks running
    // into the roller fall inside that time.
    EXPECT_GT(p->hurt_timer, 100);
    ticks(RIGHT, 40);
    EXPECT_EQ(p->health, 2u) << "no damage while blinking";
}

TEST_F(Player, InvincibleOrSpinningTouchStomps) {
    for (bool spin : {false, true}) {
        SCOPED_TRACE(spin ? "spin jump" : "invincible");
        Object *p = start();
        // A spin jump needs both the tweak and a jump into the roller; otherwise a power_timer of
        // 100 makes the player invincible.
        if (spin) settings.tweak_flags |= TWEAK_SPINJUMP;
        else p->power_timer = 100;
        tick(NONE);
        object_spawn(OBJ_ROLLER, p->x + 20, 11 * 32 - 9, 0);
        if (spin) tick(JUMP);
        ticks(RIGHT, 20);
        EXPECT_EQ(p->health, 3u);
        EXPECT_FALSE(has(p, PF_HURT));
        object_delete_all();
        // The tweak is cleared again so the invincible case that follows runs without it.
        settings.tweak_flags &= uint8_t(~TWEAK_SPINJUMP);
    }
}

TEST_F(Player, ProjectilesAndBossesHurt) {
    struct Case {
        const char *name;
        unsigned type;
        int boss_health;
        bool hurts;
    };
    const Case cases[] = {
        {"projectile", OBJ_MORTAR, 0, true},
        {"boss with hit points", OBJ_BULLDOZER, 3, true},
        {"beaten boss", OBJ_BULLDOZER, 0, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        Object *p = start();
        tick(NONE);
        // The object is spawned 4 pixels from the player's centre, so its hitbox overlaps on the
        // very next step.
        Object *o = object_spawn(c.type, p->x + 4, p->y, 0);
        // Spawning runs boss_init, which sets 3 hit points; the case's value overwrites that
        // afterwards.
        if (c.type == OBJ_BULLDOZER) o->health = uint32_t(c.boss_health);
        tick(NONE);
        EXPECT_EQ(has(p, PF_HURT), c.hurts);
        if (c.type == OBJ_MORTAR) {
            EXPECT_TRUE(o->state_flags & 0x10) << "the projectile knows it hit";
        }
        object_delete_all();
    }
}

TEST_F(Player, WhatAHitCosts) {
    struct Case {
        const char *name;
        uint32_t type;
        bool shield;
        uint8_t tweaks;
        uint8_t cheats;
        uint32_t health;
        uint32_t health_after;
        uint32_t type_after;
        bool dies;
    };
    // Short names keep the case table on one line per case.
    const uint8_t PS = TWEAK_POWERSHIELD, CH = TWEAK_COLLECTHEALTH;
    const Case cases[] = {
        {"no power", POWER_NONE, false, PS, 0, 3, 2, POWER_NONE, false},
        {"last heart", POWER_NONE, false, PS, 0, 1, 0, POWER_NONE, true},
        {"wings with powershield", POWER_WINGS, false, PS, 0, 3, 3, POWER_NONE, false},
        {"wings without powershield", POWER_WINGS, false, 0, 0, 3, 2, POWER_NONE, false},
        {"shield", POWER_WINGS, true, PS, 0, 3, 3, POWER_WINGS, false},
        {"collecthealth without hearts", POWER_NONE, false, CH, 0, 0, 0, POWER_NONE, true},
        {"collecthealth with hearts", POWER_NONE, false, CH, 0, 2, 0, POWER_NONE, false},
        {"no damage", POWER_HAMMER, false, PS, CHEAT_NO_DAMAGE, 3, 3, POWER_HAMMER, false},
        {"no health", POWER_NONE, false, PS, CHEAT_NO_HEALTH, 3, 0, POWER_NONE, true},
        {"no hearts left at all", POWER_NONE, false, 0, 0, 0, 0, POWER_NONE, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.tweak_flags = c.tweaks;
        settings.cheats = c.cheats;
        Object *p = start();
        tick(NONE);
        // Type, health and shield are set after the settling tick, so they bypass what start gave
        // the player.
        p->type = c.type;
        p->health = c.health;
        if (c.shield) p->state_flags |= PF_SHIELD;
        // The hit comes from 10 pixels to the right, so a survivor is knocked left at -640.
        player_hurt(p, p->x + 10);
        EXPECT_EQ(p->health, c.health_after);
        EXPECT_EQ(p->type, c.type_after);
        EXPECT_EQ(has(p, PF_DEAD), c.dies);
        EXPECT_EQ(has(p, PF_HURT), !c.dies);
        // Every case, whether the player dies or not, ends with the shield cleared.
        EXPECT_FALSE(has(p, PF_SHIELD));
        if (c.dies) {
            EXPECT_EQ(p->vy, -1280);
            // A dying player loses its hitbox contact, so it falls through the floor.
            EXPECT_FALSE(p->contact_flags & CONTACT_HITBOX);
        } else {
            EXPECT_EQ(p->vy, -1024);
            EXPECT_EQ(p->vx, -640);
        }
        object_delete_all();
    }
}

TEST_F(Player, ForcedPowerComesBackAfterAHit) {
    settings.forcepower = FORCE_WINGS;
    Object *p = start();
    tick(NONE);
    EXPECT_EQ(p->type, uint32_t(POWER_WINGS));
    // The hit comes from the left this time, so the knockback is +640.
    player_hurt(p, p->x - 10);
    EXPECT_EQ(p->health, 2u) << "a forced power does not pay for the hit";
    EXPECT_EQ(p->type, uint32_t(POWER_NONE));
    EXPECT_EQ(p->vx, 640);
    tick(NONE);
    // The forced power is restored on the next step after the hit removed it.
    EXPECT_EQ(p->type, uint32_t(POWER_WINGS));
}

TEST_F(Player, NothingHurtsDuringBlinkInvincibilityOrFlyMode) {
    Object *p = start();
    tick(NONE);
    // A running hurt_timer, the blink, makes a hit do nothing.
    p->hurt_timer = 10;
    player_hurt(p, 0);
    EXPECT_EQ(p->health, 3u);
    p->hurt_timer = 0;
    // A running power_timer, invincibility, has the same effect.
    p->power_timer = 10;
    player_hurt(p, 0);
    EXPECT_EQ(p->health, 3u);
    p->power_timer = 0;
    settings.mode = MODE_FLY;
    // In fly mode neither kind of hit nor a kill has any effect.
    player_hurt_by(p, 0);
    player_kill(p);
    EXPECT_EQ(p->health, 3u);
    EXPECT_FALSE(has(p, PF_DEAD));
}

TEST_F(Player, DyingFallsOutOfViewAndRestartsTheLevel) {
    struct Case {
        const char *name;
        uint8_t mode;
        int next_state;
    };
    const Case cases[] = {
        {"play restarts the level", 0, STATE_INGAME},
        {"a demo ends in the title", MODE_REPLAY, STATE_TITLE},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The fade is reset for each case so the first FADE_OUT seen belongs to this death.
        fade_reset();
        settings.mode = c.mode;
        Object *p = start();
        tick(NONE);
        player_kill(p);
        EXPECT_TRUE(has(p, PF_DEAD));
        tick(NONE);
        EXPECT_EQ(player_last_anim(), PANIM_DEAD);
        int restart_tick = -1;
        for (int i = 0; i < 300 && restart_tick < 0; ++i) {
            tick(NONE);
            // The loop records the step on which the fade out starts, which is where the restart
            // is requested.
            if (fade_mode == FADE_OUT) restart_tick = i;
        }
        ASSERT_GE(restart_tick, 0);
        // The camera y plus 256 is taken as the bottom of the view.
        EXPECT_GT(p->y, game_camera.y + 256) << "fell through the floor without a hitbox";
        EXPECT_EQ(fade_pending_state, c.next_state);
        object_delete_all();
    }
}

TEST_F(Player, FallingIntoAPitKills) {
    std::vector<std::string> rows = FIELD;
    // Columns 6 to 8 of the floor row are cleared, making a pit 3 cells wide three cells ahead of
    // the spawn.
    rows[11].replace(6, 3, "...");
    Object *p = start(rows);
    bool dead = false;
    for (int i = 0; i < 200 && !dead; ++i) {
        tick(RIGHT);
        dead = has(p, PF_DEAD);
    }
    EXPECT_TRUE(dead);
    // Death comes once the player's y minus 16 is past 32 pixels above the camera's lowest
    // position.
    EXPECT_GT(p->y - 16, game_camera.max_y - 32);
}

TEST_F(Player, CrushedByASolidObjectFromAbove) {
    // The crusher type is added after SetUp and before start, as a solid with no hooks.
    table[OBJ_CRUSHER] = {.list = LIST_SOLID, .init = nullptr, .tick = nullptr};
    Object *p = start();
    tick(NONE);
    Object *c = object_spawn(OBJ_CRUSHER, p->x, p->y - 60, 0);
    // The 32-pixel box starts 60 pixels above the player's centre.
    object_set_hitbox(c, -16, 15, -16, 15);
    for (int i = 0; i < 40 && !has(p, PF_DEAD); ++i) {
        // The test moves the crusher itself by 2 pixels a step, refreshing its box before each
        // step so the player sees where it now is.
        c->y += 2;
        object_update_box(c);
        tick(NONE);
    }
    EXPECT_TRUE(has(p, PF_DEAD));
}

TEST_F(Player, DeathStreakMakesTheIdleAngry) {
    Object *p = start();
    EXPECT_EQ(player_death_streak, 0u);
    // With the previous state in-game, each new start counts as a restart after a death.
    state_previous = STATE_INGAME;
    for (uint32_t n = 1; n <= 4; ++n) {
        object_delete_all();
        p = start();
        // The streak goes 1, 2, 3, 3: it stops growing at 3.
        EXPECT_EQ(player_death_streak, std::min(n, 3u));
    }
    tick(NONE);
    EXPECT_EQ(player_last_anim(), PANIM_ANGRY);
    player_reset_death_streak();
    tick(NONE);
    // Resetting the streak brings the plain idle back on the next step.
    EXPECT_EQ(player_last_anim(), PANIM_IDLE);
    state_previous = STATE_TITLE;
    object_delete_all();
    // Coming from the title resets even a streak of 3 to zero.
    player_death_streak = 3;
    start();
    EXPECT_EQ(player_death_streak, 0u) << "a fresh start";
    (void)p;
}

// Sets the switch bits of the input update for this tick, keeping the player's own bits.
void switch_input(uint8_t low) { input_state.switch_bits = uint8_t((input_state.switch_bits & 0xF0) | low); }

TEST_F(Player, OneSwitchTapsStepThroughRunAndStop) {
    settings.one_switch_flags = ONE_SWITCH_ENABLED;
    Object *p = start();
    tick(NONE);
    const struct {
        const char *name;
        int sign;
    } steps[] = {{"first tap runs right", 1}, {"second stops", 0}, {"third runs left", -1}, {"fourth stops", 0}};
    for (const auto &s : steps) {
        SCOPED_TRACE(s.name);
        switch_input(SWITCH_TAP);
        tick(NONE);
        switch_input(0);
        // 40 idle ticks after each tap let the speed settle before only its sign is checked.
        ticks(NONE, 40);
        EXPECT_EQ((p->vx > 0) - (p->vx < 0), s.sign);
    }
    // The start of a hold makes the player jump from the ground, the same as a jump press.
    switch_input(SWITCH_HOLD_START | SWITCH_HOLDING);
    tick(NONE);
    EXPECT_EQ(p->vy, -1600) << "holding the switch jumps";
    switch_input(SWITCH_HOLDING);
    tick(NONE);
    // A continued hold counts as a held jump, so only the held gravity of 48 is added.
    EXPECT_EQ(p->vy, -1600 + 48);
}

TEST_F(Player, OneSwitchWingsLatchTheHold) {
    settings.one_switch_flags = ONE_SWITCH_ENABLED;
    Object *p = start();
    p->type = POWER_WINGS;
    tick(NONE);
    switch_input(SWITCH_HOLD_START | SWITCH_HOLDING);
    // The first hold jumps from the ground; four idle ticks later the player is airborne.
    tick(NONE);
    switch_input(0);
    ticks(NONE, 4);
    ASSERT_TRUE(has(p, PF_JUMPING));
    switch_input(SWITCH_HOLD_START | SWITCH_HOLDING);
    tick(NONE);
    switch_input(0);
    ASSERT_TRUE(has(p, PF_POWER)) << "the second hold flies";
    ticks(NONE, 10);
    // Ten ticks with the switch off keep the flight going.
    EXPECT_TRUE(has(p, PF_POWER)) << "the latch keeps the flight going without the switch";
    switch_input(SWITCH_HOLD_START | SWITCH_HOLDING);
    tick(NONE);
    // A third hold ends the flight, which shows on the next step.
    switch_input(0);
    tick(NONE);
    EXPECT_FALSE(has(p, PF_POWER)) << "the next hold lets go";
}

TEST_F(Player, MouseSwitchSpiderOnAWall) {
    settings.mouse_switch_flags = MOUSE_SWITCH_ENABLED;
    Object *p = start(wall_field(), 7, 10);
    p->type = POWER_SPIDER;
    input_state.zone_bits = ZONE_RIGHT;
    // These steps call world_step directly, so the test writes no actions; the player takes them
    // from the pointer zones alone.
    for (int i = 0; i < 20; ++i) worldtest::world_step();
    // Entering the top zone works like a jump press. The first entry jumps, and the second, three
    // steps later in mid-air, grabs the wall.
    input_state.zone_bits = ZONE_TOP | ZONE_TOP_ENTERED;
    worldtest::world_step();
    input_state.zone_bits = 0;
    for (int i = 0; i < 3; ++i) worldtest::world_step();
    input_state.zone_bits = ZONE_TOP | ZONE_TOP_ENTERED;
    worldtest::world_step();
    ASSERT_TRUE(has(p, PF_POWER)) << "on the wall";
    const int y0 = p->y;
    input_state.zone_bits = ZONE_TOP;
    for (int i = 0; i < 10; ++i) worldtest::world_step();
    // Staying in the top zone climbs 1 pixel per step.
    EXPECT_EQ(p->y, y0 - 10) << "the top zone climbs";
    input_state.zone_bits = ZONE_LEFT | ZONE_LEFT_ENTERED;
    worldtest::world_step();
    EXPECT_FALSE(has(p, PF_POWER)) << "a side zone jumps off";
    EXPECT_TRUE(has(p, PF_FACING_LEFT));
}

TEST_F(Player, MouseSwitchZonesDriveThePlayer) {
    settings.mouse_switch_flags = MOUSE_SWITCH_ENABLED;
    Object *p = start();
    tick(NONE);
    input_state.zone_bits = ZONE_LEFT;
    worldtest::world_step();
    EXPECT_TRUE(has(p, PF_FACING_LEFT));
    EXPECT_LT(p->vx, 0);
    // The zone is turned into the held left action in the input state.
    EXPECT_EQ(input_state.held[ACTION_LEFT], 1);
    input_state.zone_bits = ZONE_TOP | ZONE_TOP_ENTERED;
    worldtest::world_step();
    EXPECT_EQ(p->vy, -1600);
}

// A replay drives the player with the recorded actions only: the live zones and the switch must
// not override them.
TEST_F(Player, ReplayIgnoresLiveSwitchInputs) {
    struct Case {
        const char *name;
        uint8_t one_switch, mouse_switch;
    };
    const Case cases[] = {
        {"mouse-switch pointer in the left zone", 0, MOUSE_SWITCH_ENABLED},
        {"one-switch taps", ONE_SWITCH_ENABLED, 0},
        {"both", ONE_SWITCH_ENABLED, MOUSE_SWITCH_ENABLED},
    };
    // Each run restarts the frame counter and builds a new map, so runs with the same inputs give
    // the same trace.
    auto run = [this](uint8_t one, uint8_t mouse, uint8_t mode) {
        settings.one_switch_flags = one;
        settings.mouse_switch_flags = mouse;
        settings.mode = mode;
        game_frame_counter = 0;
        Object *p = start();
        std::string trace;
        for (int t = 0; t < 60; ++t) {
            // The pointer sits in the left zone throughout and enters it at step 5. The switch is
            // tapped on every seventh step, while the recorded actions run right for 30 steps and
            // then hold jump too.
            input_state.zone_bits = t == 5 ? ZONE_LEFT | ZONE_LEFT_ENTERED : ZONE_LEFT;
            switch_input(t % 7 == 0 ? SWITCH_TAP : 0);
            tick(t < 30 ? RIGHT : RIGHT_JUMP);
            trace += std::to_string(p->x) + "," + std::to_string(p->y) + " ";
        }
        object_delete_all();
        // Input and the held-action memory are cleared so the next run starts from the same point
        // as this one.
        input_state = InputState{};
        previous = NONE;
        return trace;
    };
    // A replay with neither switch mode enabled gives the reference trace.
    const std::string plain = run(0, 0, MODE_REPLAY);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(run(c.one_switch, c.mouse_switch, MODE_REPLAY), plain);
        // The same inputs in live play must change the path, which shows the replay check is not
        // passing by accident.
        EXPECT_NE(run(c.one_switch, c.mouse_switch, 0), plain) << "live play does use them";
    }
}

// A whole scripted run: any change of behaviour shows as a diff against the checked-in trace.
// VEK_UPDATE_GOLDEN=1 rewrites it.
TEST_F(Player, GoldenTrace) {
    std::vector<std::string> rows(12, std::string(40, '.'));
    rows[11] = std::string(40, '#');
    // Row 10 has slope halves around a solid block at columns 10 to 16 and a one-way floor at
    // columns 30 and 31. Row 7 holds a solid ledge at columns 22 to 25.
    rows[10] = "..........dc###ab.............==........";
    rows[7] = "......................####..............";
    Object *p = start(rows, 3, 10);
    struct Span {
        int until;
        Act act;
    };
    // Each span runs until its tick, exclusive, starting where the previous span stopped. So NONE
    // covers ticks 0 to 9 and RIGHT covers 10 to 69, for 440 traced ticks in all.
    const Span script[] = {
        {10, NONE},  {70, RIGHT}, {80, LEFT},         {85, RIGHT},        {100, RIGHT_JUMP},
        {130, RIGHT}, {140, Act{.down = true}}, {150, Act{.up = true}}, {160, LEFT},
        {165, Act{.left = true, .jump = true}}, {200, LEFT}, {230, RIGHT_JUMP}, {330, RIGHT}, {345, RIGHT_JUMP}, {420, RIGHT},
        {440, NONE},
    };
    std::string trace = "# tick x y vx vy state contact anim\n";
    int t = 0;
    for (const Span &s : script) {
        for (; t < s.until; ++t) {
            tick(s.act);
            char line[96];
            // State and contact flags are printed as two hex digits each, so any change in a
            // single bit shows up in the diff.
            std::snprintf(line, sizeof line, "%d %d %d %d %d %02x %02x %d\n", t, p->x, p->y, p->vx, p->vy,
                          p->state_flags, p->contact_flags, player_last_anim());
            trace += line;
        }
    }
    // The trace is kept in the source tree, next to this test.
    const std::string path = std::string(VEK_SOURCE_DIR) + "/tests/game/world/player_trace.txt";
    const char *update = std::getenv("VEK_UPDATE_GOLDEN");
    // The file is rewritten only when the variable is exactly "1"; the comparison that follows in
    // that run then checks the file against itself.
    if (update && std::string(update) == "1") vektest::write_file(path, trace);
    // Without a trace file the test stops here.
    ASSERT_TRUE(vektest::file_exists(path)) << "run once with VEK_UPDATE_GOLDEN=1";
    EXPECT_EQ(vektest::read_file(path), trace);
}

}  // namespace
