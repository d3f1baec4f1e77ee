// The eight enemies on small maps: one table of timelines (enemy, difficulty, AI mode, where a player
// stands) giving the steps at which shots are spawned and sounds played; what each spawner sets on
// its shots; the grabber's drop, the spider's climbs and the roller's hop; freezing far from the
// view; stomping and powers against every kind; and the "clearenemies" ending.
#include <algorithm>
#include <cstdlib>

#include "enemy_support.h"
#include "game/world/physics.h"
#include "game/world/player.h"

namespace {

using enemytest::EnemyTest;
using enemytest::Played;
using enemytest::Spawn;
using enemytest::spawns;
using enemytest::played;
using enemytest::step;

// 40 x 12 cells, the floor in row 11.
const std::vector<std::string> FIELD = [] {
    std::vector<std::string> rows(11, std::string(40, '.'));
    rows.push_back(std::string(40, '#'));
    return rows;
}();

// Centre of column 8, where each timeline enemy is placed; the WALL map puts its climbing cells in
// this same column.
constexpr int COLUMN_X = 8 * 32 + 16;
constexpr int GROUND_Y = 10 * 32 + 16;  // a cell centre standing on the floor
// Centre of row 7, three rows above GROUND_Y, for the kinds that hovers names.
constexpr int HOVER_Y = 7 * 32 + 16;

// Gives the AI kind that set_ai takes. Roller and bomb return -1, so the ai field of their rows is
// never applied and they run with the AI_NORMAL every case sets first.
int ai_kind(unsigned type) {
    switch (type) {
    case OBJ_FLAMER: return AI_FLAMER;
    case OBJ_SPRAYER: return AI_SPRAYER;
    case OBJ_TURRET: return AI_TURRET;
    case OBJ_GRABBER: return AI_GRABBER;
    case OBJ_SPIDER: return AI_SPIDER;
    case OBJ_HEATER: return AI_HEATER;
    default: return -1;
    }
}

// Sprayer and grabber start in the air at HOVER_Y; the other kinds start on the ground.
bool hovers(unsigned type) { return type == OBJ_SPRAYER || type == OBJ_GRABBER; }

struct Event {
    int what;  // an object type for spawns, a sound id for sounds
    uint32_t step;
    // The defaulted equality lets whole timelines, order included, be compared in one EXPECT_EQ.
    bool operator==(const Event &) const = default;
};

// Steps from first to last inclusive at the stride: every(X, 32, 88) gives 32, 40, ..., 88, eight
// events.
std::vector<Event> every(int what, uint32_t first, uint32_t last, uint32_t stride = 8) {
    std::vector<Event> out;
    for (uint32_t s = first; s <= last; s += stride) out.push_back({what, s});
    return out;
}
// Keeps repeats, so several spawns in one step can be listed, as with the bomb's shells at step
// 32.
std::vector<Event> at(int what, std::initializer_list<uint32_t> steps) {
    std::vector<Event> out;
    for (uint32_t s : steps) out.push_back({what, s});
    return out;
}
// Concatenates in order. The comparison is by position, so parts must be joined in the order the
// events happen, such as the bomb's shells before its big explosion.
std::vector<Event> join(std::initializer_list<std::vector<Event>> parts) {
    std::vector<Event> out;
    for (const auto &p : parts) out.insert(out.end(), p.begin(), p.end());
    return out;
}

// Renders a timeline as "what@step " pairs for the failure message.
std::string show(const std::vector<Event> &events) {
    std::string s;
    for (const Event &e : events) s += std::to_string(e.what) + "@" + std::to_string(e.step) + " ";
    return s;
}

class EnemyTimeline : public EnemyTest {
protected:
    void SetUp() override {
        EnemyTest::SetUp();
        // A player that only stands where the row puts it: enemies read nothing but its position.
        enemytest::table[OBJ_PLAYER] = {.list = LIST_PLAYER, .init = nullptr, .tick = nullptr};
        // Builds FIELD once; tests that need another map call map again before spawning.
        map(FIELD);
    }
    // The map, then the view at its top-left corner (the level build centres it on the spawn).
    static void map(const std::vector<std::string> &rows) {
        // keep_objects is false, so the player made by the build is removed and each case spawns
        // its own or none. The counter is zeroed so only the tests' own enemies are counted.
        enemytest::build(rows, 0, 0, false);
        game_camera.x = 0;
        game_camera.y = 0;
        level_enemy_count = 0;
    }
};

// A player_dx meaning that no player is spawned, far beyond any offset in the tables.
constexpr int NO_PLAYER = 9999;

// One AI mode for every kind. Used to undo modes left by a previous case or test.
void set_ai_all(int mode) {
    for (int kind = 0; kind < AI_KIND_COUNT; ++kind) enemytest::set_ai(kind, mode);
}


TEST_F(EnemyTimeline, ShotsAndSoundsByDifficultyModeAndPlayer) {
    struct Case {
        const char *name;
        unsigned type;
        int difficulty;
        int ai;
        int player_dx, player_dy;  // from the enemy's spawn point; NO_PLAYER for none
        int steps;
        std::vector<Event> shots;
        std::vector<Event> sounds;
    };
    // Short names for the difficulty column of the table.
    const int N = DIFFICULTY_NORMAL, E = DIFFICULTY_EASY, H = DIFFICULTY_HARD;
    // Steps are the frame counter of the step that logged them. The first step after the reset is
    // 0, so an event 32 steps after the start is logged at 31.
    const Case cases[] = {
        // Flamer: triggered at once by a player in front, eight fireballs at 32..88 of its cycle.
        {"flamer sees a player in front", OBJ_FLAMER, N, AI_NORMAL, 40, 0, 128, every(OBJ_FIREBALL, 32, 88), {}},
        {"flamer on hard", OBJ_FLAMER, H, AI_NORMAL, 40, 0, 128, every(OBJ_FIREBALL, 32, 88), {}},
        {"flamer with the player behind", OBJ_FLAMER, N, AI_NORMAL, -40, 0, 200, {}, {}},
        {"pacifist flamer", OBJ_FLAMER, N, AI_PACIFIST, 40, 0, 300, {}, {}},
        {"aggressive flamer, cycle of 128", OBJ_FLAMER, N, AI_AGGRESSIVE, NO_PLAYER, 0, 256,
         join({every(OBJ_FIREBALL, 32, 88), every(OBJ_FIREBALL, 160, 216)}), {}},
        // Sprayer: 4, 8 or 12 clouds a cycle.
        {"sprayer easy", OBJ_SPRAYER, E, AI_NORMAL, 0, 40, 127, every(OBJ_TOXIC_GAS, 32, 56), {}},
        {"sprayer normal", OBJ_SPRAYER, N, AI_NORMAL, 0, 40, 127, every(OBJ_TOXIC_GAS, 32, 88), {}},
        {"sprayer hard", OBJ_SPRAYER, H, AI_NORMAL, 0, 40, 127, every(OBJ_TOXIC_GAS, 32, 120), {}},
        {"sprayer with the player above", OBJ_SPRAYER, N, AI_NORMAL, 0, -40, 200, {}, {}},
        {"pacifist sprayer", OBJ_SPRAYER, N, AI_PACIFIST, 0, 40, 200, {}, {}},
        // Aggressive: the idle 127 wraps to 0 after the first step, so the cycle runs one step late.
        {"aggressive sprayer", OBJ_SPRAYER, N, AI_AGGRESSIVE, NO_PLAYER, 0, 128, every(OBJ_TOXIC_GAS, 33, 89), {}},
        // Turret: the first shell 32 steps after the start, then one every P steps while a player is
        // in front (P = 128, 96, 64).
        {"turret alone", OBJ_TURRET, N, AI_NORMAL, NO_PLAYER, 0, 300, at(OBJ_MORTAR, {31}), at(SND_SHOOT, {31})},
        {"turret easy, player in front", OBJ_TURRET, E, AI_NORMAL, 60, 0, 300, at(OBJ_MORTAR, {31, 159, 287}),
         at(SND_SHOOT, {31, 159, 287})},
        {"turret normal, player in front", OBJ_TURRET, N, AI_NORMAL, 60, 0, 300, at(OBJ_MORTAR, {31, 127, 223}),
         at(SND_SHOOT, {31, 127, 223})},
        {"turret hard, player in front", OBJ_TURRET, H, AI_NORMAL, 60, 0, 300,
         at(OBJ_MORTAR, {31, 95, 159, 223, 287}), at(SND_SHOOT, {31, 95, 159, 223, 287})},
        {"turret, player behind", OBJ_TURRET, N, AI_NORMAL, -60, 0, 300, at(OBJ_MORTAR, {31}), at(SND_SHOOT, {31})},
        {"turret, player out of range", OBJ_TURRET, N, AI_NORMAL, 112, 0, 300, at(OBJ_MORTAR, {31}), at(SND_SHOOT, {31})},
        {"pacifist turret", OBJ_TURRET, N, AI_PACIFIST, 60, 0, 300, {}, {}},
        {"aggressive turret", OBJ_TURRET, N, AI_AGGRESSIVE, NO_PLAYER, 0, 300, at(OBJ_MORTAR, {31, 127, 223}),
         at(SND_SHOOT, {31, 127, 223})},
        // Roller: a cloud and the rolling sound every 8 steps.
        {"roller", OBJ_ROLLER, N, AI_NORMAL, NO_PLAYER, 0, 64, every(OBJ_TOXIC_GAS, 7, 63), every(SND_ROBOT_ROLL, 7, 63)},
        // Grabber: warns when a player is below it.
        {"grabber over a player", OBJ_GRABBER, N, AI_NORMAL, 0, 60, 40, {}, at(SND_WARNING, {0})},
        {"grabber, player beside", OBJ_GRABBER, N, AI_NORMAL, -16, 60, 40, {}, {}},
        {"grabber, player too far below", OBJ_GRABBER, N, AI_NORMAL, 0, 113, 40, {}, {}},
        {"pacifist grabber", OBJ_GRABBER, N, AI_PACIFIST, 0, 60, 200, {}, {}},
        {"aggressive grabber", OBJ_GRABBER, N, AI_AGGRESSIVE, NO_PLAYER, 0, 40, {}, at(SND_WARNING, {0})},
        // Heater: 2, 4 or 6 fireballs a cycle, each with the fire sound.
        {"heater easy", OBJ_HEATER, E, AI_NORMAL, 0, -40, 127, every(OBJ_FIREBALL, 32, 40), every(SND_FIRE, 32, 40)},
        {"heater normal", OBJ_HEATER, N, AI_NORMAL, 0, -40, 127, every(OBJ_FIREBALL, 32, 56), every(SND_FIRE, 32, 56)},
        {"heater hard", OBJ_HEATER, H, AI_NORMAL, 0, -40, 127, every(OBJ_FIREBALL, 32, 72), every(SND_FIRE, 32, 72)},
        {"heater, player beside", OBJ_HEATER, N, AI_NORMAL, 40, -40, 200, {}, {}},
        {"pacifist heater", OBJ_HEATER, N, AI_PACIFIST, 0, -40, 200, {}, {}},
        {"aggressive heater", OBJ_HEATER, N, AI_AGGRESSIVE, NO_PLAYER, 0, 127, every(OBJ_FIREBALL, 33, 57),
         every(SND_FIRE, 33, 57)},
        // Bomb: lit by a player within 63 pixels, bursts 32 steps later into 2, 4 or 6 shells.
        {"bomb easy", OBJ_BOMB, E, AI_NORMAL, 40, 0, 60,
         join({at(OBJ_MORTAR, {32, 32}), at(OBJ_BIG_EXPLOSION, {32})}), at(SND_WARNING, {0})},
        {"bomb normal", OBJ_BOMB, N, AI_NORMAL, 40, 0, 60,
         join({at(OBJ_MORTAR, {32, 32, 32, 32}), at(OBJ_BIG_EXPLOSION, {32})}), at(SND_WARNING, {0})},
        {"bomb hard", OBJ_BOMB, H, AI_NORMAL, -40, 0, 60,
         join({at(OBJ_MORTAR, {32, 32, 32, 32, 32, 32}), at(OBJ_BIG_EXPLOSION, {32})}), at(SND_WARNING, {0})},
        {"bomb alone", OBJ_BOMB, N, AI_NORMAL, NO_PLAYER, 0, 300, {}, {}},
        {"bomb, player 64 away", OBJ_BOMB, N, AI_NORMAL, -70, 0, 60, {}, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Each case clears objects, both logs and the frame counter, so its timeline starts at
        // step 0 on the same map.
        object_delete_all();
        spawns.clear();
        played.clear();
        game_frame_counter = 0;
        settings.difficulty = c.difficulty;
        // All kinds go to AI_NORMAL first so a mode from an earlier case does not carry over; then
        // only the case's own kind gets its mode.
        set_ai_all(AI_NORMAL);
        if (ai_kind(c.type) >= 0) enemytest::set_ai(ai_kind(c.type), c.ai);
        const int y = hovers(c.type) ? HOVER_Y : GROUND_Y;
        Object *e = object_spawn(c.type, COLUMN_X, y, 0);
        // Placed relative to the enemy's position after its spawn: a turret row with player_dx 60
        // sees a player 60 pixels to its right.
        if (c.player_dx != NO_PLAYER) object_spawn(OBJ_PLAYER, e->x + c.player_dx, e->y + c.player_dy, 0);
        // Spawned objects are removed at the end of their step, so shots never hit or block
        // anything during the run.
        steps(c.steps);

        std::vector<Event> shots, sounds;
        // Both logs are compared whole, so an extra, missing, reordered or late event fails the
        // case, and show prints what happened.
        for (const Spawn &s : spawns) shots.push_back({int(s.type), s.step});
        for (const Played &p : played) sounds.push_back({p.id, p.step});
        EXPECT_EQ(shots, c.shots) << show(shots);
        EXPECT_EQ(sounds, c.sounds) << show(sounds);
    }
}

// What each spawner sets, measured from the spawner's position in the step it fired.
TEST_F(EnemyTimeline, WhatTheSpawnerSets) {
    // dx and dy are the shot's offset from the spawner at the moment it fired, vx and vy its
    // speed, and shot_facing its facing bit.
    struct Case {
        const char *name;
        unsigned type;
        int difficulty;
        unsigned facing;
        int player_dx, player_dy;
        int steps;
        unsigned shot;
        int dx, dy, vx, vy;
        unsigned shot_facing;
    };
    const Case cases[] = {
        {"flamer right, standing", OBJ_FLAMER, DIFFICULTY_NORMAL, 0, 40, 0, 40, OBJ_FIREBALL, 24, 0, 384, 0, 0},
        {"flamer left, standing", OBJ_FLAMER, DIFFICULTY_NORMAL, 1, -40, 0, 40, OBJ_FIREBALL, -24, 0, -384, 0, 0},
        // On hard the flamer walks again from step 32, and its own speed adds to the shot's.
        {"flamer right, walking", OBJ_FLAMER, DIFFICULTY_HARD, 0, 40, 0, 40, OBJ_FIREBALL, 24, 0, 640, 0, 0},
        {"sprayer", OBJ_SPRAYER, DIFFICULTY_NORMAL, 0, 0, 40, 40, OBJ_TOXIC_GAS, 0, 16, 0, 512, 0},
        {"turret right", OBJ_TURRET, DIFFICULTY_NORMAL, 0, 60, 0, 40, OBJ_MORTAR, 8, -8, 640, -896, 0},
        {"turret left", OBJ_TURRET, DIFFICULTY_NORMAL, 1, -60, 0, 40, OBJ_MORTAR, -8, -8, -640, -896, 1},
        {"roller", OBJ_ROLLER, DIFFICULTY_NORMAL, 0, NO_PLAYER, 0, 10, OBJ_TOXIC_GAS, 0, 8, 0, -128, 0},
        {"heater", OBJ_HEATER, DIFFICULTY_NORMAL, 1, 0, -40, 40, OBJ_FIREBALL, 0, -16, 0, -512, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        object_delete_all();
        spawns.clear();
        game_frame_counter = 0;
        settings.difficulty = c.difficulty;
        // The last argument is the facing: 0 for the right-facing rows, 1 for the left.
        Object *e = object_spawn(c.type, COLUMN_X, hovers(c.type) ? HOVER_Y : GROUND_Y, c.facing);
        if (c.player_dx != NO_PLAYER) object_spawn(OBJ_PLAYER, e->x + c.player_dx, e->y + c.player_dy, 0);
        steps(c.steps);
        ASSERT_FALSE(spawns.empty());
        // Only the first recorded shot is checked, after enough steps for it to appear.
        const Spawn &s = spawns.front();
        EXPECT_EQ(s.type, c.shot);
        // by_enemy is set only when an enemy was mid-tick at the spawn, so the shot must come from
        // the enemy's own tick.
        EXPECT_TRUE(s.by_enemy);
        // The offsets use ex and ey taken at the spawn, so the flamer's own walking on hard does
        // not shift the expected 24 pixels.
        EXPECT_EQ(s.x - s.ex, c.dx);
        EXPECT_EQ(s.y - s.ey, c.dy);
        EXPECT_EQ(s.vx, c.vx);
        EXPECT_EQ(s.vy, c.vy);
        EXPECT_EQ(s.facing, c.shot_facing);
    }
}

TEST_F(EnemyTimeline, HeaterFansItsFireballsOut) {
    // On hard the heater fires six fireballs, at steps 32 to 72 in the timeline table. Their vx
    // runs 0, 64, 0, -64 and repeats, fanning to both sides of straight up.
    settings.difficulty = DIFFICULTY_HARD;
    Object *e = object_spawn(OBJ_HEATER, COLUMN_X, GROUND_Y, 0);
    object_spawn(OBJ_PLAYER, e->x, e->y - 40, 0);
    steps(127);
    std::vector<int> fan;
    for (const Spawn &s : spawns) fan.push_back(s.vx);
    EXPECT_EQ(fan, (std::vector<int>{0, 64, 0, -64, 0, 64}));
}

TEST_F(EnemyTimeline, BombShrapnelPairsAndTheBigExplosion) {
    // A hard bomb lit by a player 40 pixels to its right; 40 steps cover its burst at step 32.
    settings.difficulty = DIFFICULTY_HARD;
    Object *e = object_spawn(OBJ_BOMB, COLUMN_X, GROUND_Y, 0);
    object_spawn(OBJ_PLAYER, e->x + 40, e->y, 0);
    // Set to one so the burst can be seen bringing the counter back to zero.
    level_enemy_count = 1;
    steps(40);
    ASSERT_EQ(spawns.size(), 7u);
    struct Shell {
        int vx, vy;
        unsigned facing;
        bool operator==(const Shell &) const = default;
    };
    std::vector<Shell> shells;
    // The six shells come first in the log and the big explosion last, at index 6; each shell
    // shares the explosion's x.
    for (size_t i = 0; i < 6; ++i) {
        EXPECT_EQ(spawns[i].type, unsigned(OBJ_MORTAR));
        EXPECT_EQ(spawns[i].x, spawns[6].x) << "all at the bomb";
        shells.push_back({spawns[i].vx, spawns[i].vy, spawns[i].facing});
    }
    // Three mirrored pairs from steep to flat, each left shell first with facing 1: (144, -960),
    // (384, -768), (576, -512).
    EXPECT_EQ(shells, (std::vector<Shell>{{-144, -960, 1}, {144, -960, 0}, {-384, -768, 1}, {384, -768, 0},
                                          {-576, -512, 1}, {576, -512, 0}}));
    EXPECT_EQ(spawns[6].type, unsigned(OBJ_BIG_EXPLOSION));
    EXPECT_EQ(spawns[6].facing, 0u);
    EXPECT_EQ(object_list_head(LIST_ENEMY), nullptr) << "the bomb is gone";
    EXPECT_EQ(level_enemy_count, 0u) << "an exploded bomb counts down";
}

TEST_F(EnemyTimeline, GrabberDrops31StepsAfterItsWarningAndRisesBack) {
    // Per difficulty, a grabber hovers 60 pixels over a player. Bit 2 of state_flags marks the
    // drop and bit 4 the rise; the loop notes the first step of each, the downward speed while
    // dropping, the lowest y and the step the rise ends.
    for (int d : {DIFFICULTY_EASY, DIFFICULTY_NORMAL, DIFFICULTY_HARD}) {
        SCOPED_TRACE(d);
        object_delete_all();
        played.clear();
        game_frame_counter = 0;
        settings.difficulty = d;
        Object *g = object_spawn(OBJ_GRABBER, COLUMN_X, HOVER_Y, 0);
        Object *p = object_spawn(OBJ_PLAYER, g->x, g->y + 60, 0);
        const int home = g->home_y;
        int drop_step = -1, lowest = g->y, rise_step = -1, back_step = -1, drop_speed = 0;
        // The loop index equals the frame counter of the step just run, since the counter starts
        // at 0 and step increments it after logging.
        for (int i = 0; i < 200 && back_step < 0; ++i) {
            step();
            if (drop_step < 0 && (g->state_flags & 2)) drop_step = i;
            if ((g->state_flags & 2) && g->vy > 0) drop_speed = g->vy;
            if (rise_step < 0 && (g->state_flags & 4)) rise_step = i;
            lowest = std::max(lowest, g->y);
            if (rise_step >= 0 && !(g->state_flags & 4)) back_step = i;
            if (i < 31) {
                EXPECT_EQ(g->x, COLUMN_X) << "it waits in place while it warns";
            }
        }
        EXPECT_EQ(drop_step, 31);
        // Indexing by d needs DIFFICULTY_EASY, NORMAL and HARD to be 0, 1 and 2: 512, 768 and
        // 1024.
        EXPECT_EQ(drop_speed, (std::vector<int>{512, 768, 1024})[d]);
        // With home_y at H the lowest y must lie in H + 64 to H + 67.
        EXPECT_GT(lowest, home + 63) << "it drops a little more than 63 pixels";
        EXPECT_LE(lowest, home + 63 + 4);
        ASSERT_GT(back_step, rise_step);
        // At or above home with its timer cleared, it is hovering again.
        EXPECT_LE(g->y, home);
        EXPECT_EQ(g->timer, 0) << "back to hovering";
        // Back over the player, it warns again at once.
        step();
        // The extra step runs with counter back_step + 1, and the player still below sets off the
        // second warning there; the first came at step 0.
        EXPECT_EQ(sound_steps(SND_WARNING), (std::vector<uint32_t>{0, uint32_t(back_step + 1)}));
        object_delete(p);
    }
}

TEST_F(EnemyTimeline, GrabberStopsOnTheFloor) {
    settings.difficulty = DIFFICULTY_HARD;
    // 40 pixels above the ground-row centre with the player 20 below it, so the floor cuts its
    // drop short of 63 pixels.
    Object *g = object_spawn(OBJ_GRABBER, COLUMN_X, GROUND_Y - 40, 0);
    object_spawn(OBJ_PLAYER, g->x, g->y + 20, 0);
    // At most 100 steps to see the rise flag.
    for (int i = 0; i < 100 && !(g->state_flags & 4); ++i) step();
    ASSERT_TRUE(g->state_flags & 4) << "rising";
    // 11 * 32 - 1 = 351 is the last pixel row above the floor row, so the box bottom rests on the
    // floor.
    EXPECT_EQ(g->abs_y2, 11 * 32 - 1) << "it met the floor";
    EXPECT_LT(g->y, g->home_y + 63);
}

// A climbing wall of background cells in column 8, rows 4 to 10.
const std::vector<std::string> WALL = [] {
    std::vector<std::string> rows(11, std::string(40, '.'));
    // Column 8 is COLUMN_X's column, so a spider at row 7 has three wall cells above it and three
    // below.
    for (int r = 4; r <= 10; ++r) rows[r][8] = '|';
    rows.push_back(std::string(40, '#'));
    return rows;
}();

TEST_F(EnemyTimeline, SpiderClimbsByMode) {
    struct Case {
        const char *name;
        int ai;
        bool player;
        bool climbs;
    };
    const Case cases[] = {
        {"normal, player near", AI_NORMAL, true, true},
        {"normal, nobody", AI_NORMAL, false, false},
        {"pacifist, player near", AI_PACIFIST, true, false},
        {"aggressive, nobody", AI_AGGRESSIVE, false, true},
    };
    // Replaces the FIELD map built by SetUp, once for all cases.
    map(WALL);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        object_delete_all();
        game_frame_counter = 0;
        enemytest::set_ai(AI_SPIDER, c.ai);
        Object *s = object_spawn(OBJ_SPIDER, COLUMN_X, 7 * 32 + 16, 0);
        // Right after spawning, an aggressive spider's timer is 0 and any other's is 1.
        EXPECT_EQ(s->timer, c.ai == AI_AGGRESSIVE ? 0 : 1);
        // A player 40 pixels to the right, which counts as near.
        if (c.player) object_spawn(OBJ_PLAYER, s->x + 40, s->y, 0);
        int top = s->y, bottom = s->y;
        for (int i = 0; i < 400; ++i) {
            step();
            top = std::min(top, s->y);
            bottom = std::max(bottom, s->y);
        }
        // It climbed if its y ever left the start, 7 * 32 + 16 = 240, within 400 steps.
        EXPECT_EQ(top < 7 * 32 + 16 || bottom > 7 * 32 + 16, c.climbs);
        if (c.climbs) {
            // With slack of 4 above and 8 below, y stays in 240 - 68 = 172 to 240 + 72 = 312.
            EXPECT_GE(top, 7 * 32 + 16 - 64 - 4) << "no more than 64 above its home";
            EXPECT_LE(bottom, 7 * 32 + 16 + 64 + 8);
        }
        EXPECT_EQ(s->x, COLUMN_X);
    }
}

TEST_F(EnemyTimeline, SpiderClimbSpeedAndPauseByDifficulty) {
    map(WALL);
    for (int d : {DIFFICULTY_EASY, DIFFICULTY_NORMAL, DIFFICULTY_HARD}) {
        SCOPED_TRACE(d);
        object_delete_all();
        game_frame_counter = 0;
        settings.difficulty = d;
        // Aggressive so it climbs at once; the first step sets vy 256, 384 or 512 upward by
        // difficulty.
        enemytest::set_ai(AI_SPIDER, AI_AGGRESSIVE);
        Object *s = object_spawn(OBJ_SPIDER, COLUMN_X, 7 * 32 + 16, 0);
        step();
        EXPECT_EQ(s->vy, -(std::vector<int>{256, 384, 512})[d]) << "climbs up first";
        int paused = 0;
        // Steps while the timer stays 0 (the climb), then counts steps while it is nonzero (the
        // pause). Both are capped at 400 so a stuck spider cannot hang the test.
        while (s->timer == 0 && paused < 400) {
            step();
            ++paused;
        }
        int pause = 0;
        while (s->timer != 0 && pause < 400) {
            step();
            ++pause;
        }
        // 63, 47 or 31 steps, one short of 64, 48 and 32. Afterwards bit 1 of state_flags shows it
        // heading down.
        EXPECT_EQ(pause, (std::vector<int>{64, 48, 32})[d] - 1) << "the pause before it turns";
        EXPECT_TRUE(s->state_flags & 1) << "now going down";
    }
}

TEST_F(EnemyTimeline, SpiderOffItsWallFalls) {
    // The map is FIELD, with no background wall, so a spider in row 5 facing 1 has nothing to
    // climb. All kinds are pacifist, so only falling is seen.
    set_ai_all(AI_PACIFIST);
    Object *s = object_spawn(OBJ_SPIDER, COLUMN_X, 5 * 32 + 16, 1);
    for (int i = 0; i < 60; ++i) step();
    EXPECT_TRUE(s->contact_flags & CONTACT_GROUND);
    EXPECT_EQ(s->abs_y2, 11 * 32 - 1) << "on the floor";
    EXPECT_FALSE(s->state_flags & 1) << "set to climb up";
    // After landing, home_y is y + 64.
    EXPECT_EQ(s->home_y, s->y + 64);
}

TEST_F(EnemyTimeline, RollerAcceleratesUntilAWallThenHopsBack) {
    std::vector<std::string> rows = FIELD;
    // A wall three cells tall in column 20, rows 8 to 10, in the path of a roller starting in
    // column 2.
    for (int r = 8; r <= 10; ++r) rows[r][20] = '#';
    map(rows);
    for (int d : {DIFFICULTY_EASY, DIFFICULTY_NORMAL, DIFFICULTY_HARD}) {
        SCOPED_TRACE(d);
        object_delete_all();
        played.clear();
        spawns.clear();
        game_frame_counter = 0;
        settings.difficulty = d;
        Object *r = object_spawn(OBJ_ROLLER, 2 * 32 + 16, GROUND_Y, 0);
        // Speed gained per step by difficulty; the first step gives exactly this much.
        const int accel = (std::vector<int>{12, 16, 24})[d];
        step();
        EXPECT_EQ(r->vx, accel);
        int fastest = 0, i = 1;
        // fastest is read before each step, so it ends as the speed before the step that set the
        // hop flag, bit 4.
        for (; i < 400 && !(r->state_flags & 4); ++i) {
            fastest = std::max(fastest, r->vx);
            step();
        }
        ASSERT_TRUE(r->state_flags & 4) << "hopping";
        // Step i - 2 met the wall (the move stops it), step i - 1 hopped: it gained speed every step before.
        EXPECT_EQ(fastest, accel * (i - 2)) << "no top speed";
        // The crash sound and the stopped vx both come with the hop step, i - 1, since the loop
        // leaves with i one past it.
        EXPECT_EQ(sound_steps(SND_CRASH), (std::vector<uint32_t>{uint32_t(i - 1)}));
        EXPECT_EQ(r->vx, 0);
        // Clouds logged so far; the hop may add at most one more.
        const size_t clouds = spawns.size();
        int air = 0;
        // Counts steps until bit 4 clears, capped at 100; more than 8 shows a real hop.
        while ((r->state_flags & 4) && air < 100) {
            step();
            ++air;
        }
        EXPECT_GT(air, 8);
        EXPECT_LE(spawns.size(), clouds + 1) << "no trail while hopping";
        // Bit 1, the facing bit, is set on landing, and four steps later it rolls left.
        EXPECT_TRUE(r->state_flags & 1) << "turned on landing";
        steps(4);
        EXPECT_LT(r->vx, 0);
    }
}

// Every kind, aggressive, high in the air and far from the view: nothing moves, falls or fires.
TEST_F(EnemyTimeline, FarFromTheViewEveryKindFreezes) {
    // Aggressive mode lets every kind act with no player, so a still timer and empty logs show the
    // freeze and not a quiet AI.
    set_ai_all(AI_AGGRESSIVE);
    // The view 30 cells right; the enemies sit at x = 80 + 6 * type in row 3, high above the
    // floor.
    game_camera.x = 30 * 32;
    std::vector<Object *> all;
    for (unsigned t = OBJ_FLAMER; t <= OBJ_BOMB; ++t) all.push_back(object_spawn(t, 2 * 32 + 16 + int(t) * 6, 3 * 32 + 16, 0));
    // Each must count as far before stepping, or the checks below would prove nothing.
    for (Object *o : all) ASSERT_TRUE(object_is_far(o));
    steps(300);
    for (Object *o : all) {
        SCOPED_TRACE(o->type);
        EXPECT_EQ(o->y, 3 * 32 + 16) << "no gravity out there";
        EXPECT_EQ(o->vy, 0);
        // The timers expected after 300 frozen steps: 0 for spider, turret, roller and bomb, 127
        // for the rest.
        EXPECT_EQ(o->timer, o->type == OBJ_SPIDER || o->type == OBJ_TURRET || o->type == OBJ_ROLLER || o->type == OBJ_BOMB ? 0 : 127);
    }
    EXPECT_TRUE(spawns.empty());
    EXPECT_TRUE(played.empty());
    // Brought into view they wake.
    game_camera.x = 0;
    // With the view back at 0 they are near again, and within 40 steps at least one shot is
    // logged.
    steps(40);
    EXPECT_FALSE(spawns.empty());
}

TEST_F(EnemyTimeline, ALitBombFarAwayIsRemovedWithoutExploding) {
    Object *b = object_spawn(OBJ_BOMB, COLUMN_X, GROUND_Y, 0);
    // A player 30 pixels away lights the bomb in one step (timer 256 or more). The player is then
    // removed and the view moved 40 cells right, so on the next step the bomb is far.
    Object *p = object_spawn(OBJ_PLAYER, b->x + 30, b->y, 0);
    step();
    ASSERT_GE(b->timer, 256);
    object_delete(p);
    game_camera.x = 40 * 32;
    step();
    // Far, it leaves the enemy list without bursting, yet the counter still drops from the one
    // spawn to 0.
    EXPECT_EQ(object_list_head(LIST_ENEMY), nullptr);
    EXPECT_TRUE(spawns.empty()) << "no shrapnel, no explosion";
    EXPECT_EQ(level_enemy_count, 0u) << "it counts down as it leaves";
}

}  // namespace
