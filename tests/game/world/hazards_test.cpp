// The hazards on small maps: the phase tables of the crusher, the coils (per difficulty) and the
// buzzsaws with their flagged twins, the spikes' strips and solid cells, the stalactite's trigger box,
// the bouncing hazard's one enemy per step, a liquid's lifetime and clue, and which kinds still run
// far from the view.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/draw.h"
#include "engine/media/sound.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/world/behaviours.h"
#include "game/world/hazards.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"
#include "game/world/player.h"
#include "sound_log.h"
#include "test_map.h"

namespace {

using worldtest::sound_log;
using worldtest::steps_of;

ObjectType table[OBJ_TYPE_COUNT];
std::vector<Object *> destroyed;
void record_destroy(Object *e) { destroyed.push_back(e); }

// 40 x 12 cells, the floor in row 11.
const std::vector<std::string> FIELD = [] {
    std::vector<std::string> rows(11, std::string(40, '.'));
    rows.push_back(std::string(40, '#'));
    return rows;
}();

int cell_centre(int cell) { return cell * 32 + 16; }

class Hazards : public ::testing::Test {
protected:
    void SetUp() override {
        for (ObjectType &row : table) row = {.list = LIST_ITEM, .init = nullptr, .tick = nullptr};
        for (unsigned t = OBJ_SPIKES_UP; t <= OBJ_FLOOR_BUZZSAW; ++t) table[t] = object_type_table[t];
        table[OBJ_PLAYER] = {.list = LIST_PLAYER, .init = nullptr, .tick = nullptr};
        table[OBJ_ROLLER] = {.list = LIST_ENEMY, .init = nullptr, .tick = nullptr};
        object_set_type_table(table);
        object_clear_lists();
        settings_defaults();
        settings.flags = 0;
        settings.cheats = 0;
        settings.mode = 0;
        settings.difficulty = 1;
        video_set_logical_size(384, 240, 1);
        worldtest::build_map(FIELD);
        game_camera.x = 0;
        game_camera.y = 0;
        game_frame_counter = 0;
        destroyed.clear();
        hazard_set_enemy_destroy(record_destroy);
        worldtest::sound_log_start();
    }
    void TearDown() override {
        worldtest::sound_log_stop();
        hazard_set_enemy_destroy(nullptr);
        level_free();
        object_delete_all();
        object_set_type_table(nullptr);
        settings_defaults();
    }
    // A stand-in player with the real player's box around (x, y), three hearts and no hurt yet.
    static Object *player_at(int x, int y) {
        Object *p = object_spawn(OBJ_PLAYER, x, y, 0);
        object_set_hitbox(p, -7, 7, 16 - 38, 15);
        p->health = 3;
        return p;
    }
    static void heal(Object *p) {
        p->state_flags = 0;
        p->hurt_timer = 0;
        p->health = 3;
    }
    static bool hurt(const Object *p) { return (p->state_flags & PF_HURT) || p->health < 3; }
    // One tick of the hazard's own callback at step `step`.
    static void tick_at(Object *h, uint32_t step) {
        game_frame_counter = step;
        object_type_table[h->type].tick(h);
    }
};

// The crusher falls 6 pixels a step for 16 steps, rests 8, rises one pixel a step, waits 8 at the
// top; riders learn the move through vy. The flagged one is half a cycle (64 steps) behind.
TEST_F(Hazards, CrusherCycle) {
    struct Row {
        int e, dy, vy;
        int sound;
    };
    const Row rows[] = {
        {0, 0, 0, -1},   {1, 6, 6 * 256, -1},    {15, 90, 6 * 256, -1}, {16, 96, 6 * 256, SND_CRUSH},
        {17, 96, 0, -1}, {23, 96, 0, -1},        {24, 96, 0, -1},       {25, 95, -256, -1},
        {119, 1, -256, -1}, {120, 0, -256, SND_WARNING_ALT}, {121, 0, 0, -1}, {127, 0, 0, -1},
    };
    Object *c = object_spawn(OBJ_CRUSHER, cell_centre(5), cell_centre(3), 0);
    Object *late = object_spawn(OBJ_CRUSHER, cell_centre(8), cell_centre(3), 1);
    EXPECT_EQ(late->state_flags & OBJECT_FACING_LEFT, 0) << "the level flag is taken";
    EXPECT_EQ(late->timer, 64);
    std::vector<int> y(256), late_y(256);
    std::vector<int> vy(128);
    size_t crushes = 0;
    for (uint32_t step = 0; step < 256; ++step) {
        crushes += steps_of(SND_CRUSH).size();
        sound_log.clear();
        tick_at(c, step);
        tick_at(late, step);
        y[step] = c->y - c->home_y;
        late_y[step] = late->y - late->home_y;
        if (step >= 128) continue;
        vy[step] = c->vy;
        for (const Row &r : rows)
            if (r.e == int(step)) {
                SCOPED_TRACE(r.e);
                EXPECT_EQ(c->y - c->home_y, r.dy);
                EXPECT_EQ(c->vy, r.vy);
                EXPECT_EQ(c->abs_y2, c->y + 47) << "the box follows";
                bool heard = false;
                for (const auto &s : sound_log) heard |= s.id == r.sound;
                if (r.sound >= 0) {
                    EXPECT_TRUE(heard);
                }
            }
    }
    for (uint32_t step = 0; step < 192; ++step) EXPECT_EQ(late_y[step], y[step + 64]) << step;
    EXPECT_EQ(crushes, 4u);  // each crusher once a cycle: steps 16, 80, 144 and 208
}

TEST_F(Hazards, CrusherWarningSignOnlyWhenZoomed) {
    table[OBJ_WARNING] = {.list = LIST_DECOR, .init = nullptr, .tick = nullptr};
    settings.video_flags &= uint8_t(~VIDEO_ZOOM);
    object_spawn(OBJ_CRUSHER, cell_centre(5), cell_centre(3), 0);
    EXPECT_EQ(object_list_head(LIST_DECOR), nullptr);
    settings.video_flags |= VIDEO_ZOOM;
    object_spawn(OBJ_CRUSHER, cell_centre(5), cell_centre(3), 0);
    const Object *sign = object_list_head(LIST_DECOR);
    ASSERT_NE(sign, nullptr);
    EXPECT_EQ(sign->type, OBJ_WARNING);
    EXPECT_EQ(sign->x, cell_centre(5));
    EXPECT_EQ(sign->y, cell_centre(3) + 128);
}

// Ready for 32 steps, then active (hurting, with one shock) until 64, 80 or 96 by difficulty, then
// idle; the flagged coil lags half a cycle.
TEST_F(Hazards, CoilPhasesByDifficulty) {
    enum { READY, ACTIVE, IDLE };
    // The shipped animations, so the test sees which of the three is set.
    vfs_set_base_dir(VEK_OUTPUT_DIR);
    vfs_init("vek");
    object_load_sprites();
    for (int a = ANIM_FLOOR_COIL_IDLE; a <= ANIM_CEILING_COIL_ACTIVE; ++a) ASSERT_NE(object_anim(a), nullptr);
    for (int difficulty : {0, 1, 2}) {
        settings.difficulty = difficulty;
        const int active_end = 64 + 16 * difficulty;
        for (unsigned type : {unsigned(OBJ_FLOOR_COIL), unsigned(OBJ_CEILING_COIL)}) {
            SCOPED_TRACE(testing::Message() << "difficulty " << difficulty << " type " << type);
            const bool floor = type == OBJ_FLOOR_COIL;
            const int anims[3] = {floor ? ANIM_FLOOR_COIL_READY : ANIM_CEILING_COIL_READY,
                                  floor ? ANIM_FLOOR_COIL_ACTIVE : ANIM_CEILING_COIL_ACTIVE,
                                  floor ? ANIM_FLOOR_COIL_IDLE : ANIM_CEILING_COIL_IDLE};
            Object *coil = object_spawn(type, cell_centre(5), cell_centre(5), 0);
            Object *late = object_spawn(type, cell_centre(14), cell_centre(5), 1);
            EXPECT_EQ(coil->abs_y1, floor ? coil->y - 16 : coil->y);
            EXPECT_EQ(coil->abs_y2, floor ? coil->y : coil->y + 16);
            EXPECT_EQ(coil->abs_x2 - coil->abs_x1, 95);
            Object *p = player_at(coil->x + 40, floor ? coil->y - 1 : coil->y + 1 - 15 + 22);
            Object *q = player_at(late->x, late->y);
            for (int e = 0; e < 128 + 64; ++e) {
                heal(p);
                heal(q);
                sound_log.clear();
                coil->anim = coil->frame = late->anim = late->frame = nullptr;
                tick_at(coil, uint32_t(e));
                tick_at(late, uint32_t(e));
                const int m = e % 128;
                const int state = m < 32 ? READY : m < active_end ? ACTIVE : IDLE;
                SCOPED_TRACE(e);
                EXPECT_EQ(coil->anim, object_anim(anims[state]));
                EXPECT_EQ(hurt(p), state == ACTIVE);
                EXPECT_EQ(steps_of(SND_SHOCK).size(), size_t(m == 32) + size_t((e + 64) % 128 == 32));
                const int lm = (e + 64) % 128;
                EXPECT_EQ(hurt(q), lm >= 32 && lm < active_end);
            }
            object_delete_all();
        }
    }
    object_free_sprites();
    vfs_deinit();
    vfs_set_base_dir(nullptr);
}

// The ceiling saw swings by the sine, the floor saw by the mirrored index, the plain one stays; the
// flagged ones run half a turn (128 steps) behind.
TEST_F(Hazards, BuzzsawSwings) {
    struct Case {
        unsigned type;
        int anim;
        int (*dy)(int e);
    };
    const Case cases[] = {
        {OBJ_BUZZSAW, ANIM_BUZZSAW, [](int) { return 0; }},
        {OBJ_CEILING_BUZZSAW, ANIM_CEILING_BUZZSAW, [](int e) { return sin_table[e] / 8; }},
        {OBJ_FLOOR_BUZZSAW, ANIM_FLOOR_BUZZSAW, [](int e) { return sin_table[255 - e] / 8; }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        Object *saw = object_spawn(c.type, cell_centre(5), cell_centre(5), 0);
        Object *late = object_spawn(c.type, cell_centre(8), cell_centre(5), 1);
        EXPECT_EQ(late->timer, 128);
        EXPECT_EQ(saw->anim, object_anim(c.anim));
        int low = 0, high = 0;
        for (int e = 0; e < 256; ++e) {
            tick_at(saw, uint32_t(e));
            tick_at(late, uint32_t(e));
            EXPECT_EQ(saw->y - saw->home_y, c.dy(e)) << e;
            EXPECT_EQ(late->y - late->home_y, c.dy((e + 128) % 256)) << e;
            EXPECT_EQ(saw->abs_y1, saw->y - 24);
            low = std::min(low, saw->y - saw->home_y);
            high = std::max(high, saw->y - saw->home_y);
        }
        if (c.type != OBJ_BUZZSAW) {
            EXPECT_EQ(low, -32);
            EXPECT_EQ(high, 32);
        }
        Object *p = player_at(saw->x + 23 + 7, saw->y);
        tick_at(saw, 0);
        EXPECT_TRUE(hurt(p)) << "touching edges hurt";
        object_delete_all();
    }
}

// A strip two pixels thick on its side of the cell, one pixel outside it: touching it hurts, one
// pixel further does not; the cell turns solid although its tile is empty. The knock-back takes the
// player's own x, so it keeps the way the player faces.
TEST_F(Hazards, SpikesStripAndSolidCell) {
    struct Case {
        unsigned type;
        int x1, x2, y1, y2;  // the strip relative to the cell centre
        int px, py;          // a player position touching it from outside
        int away_x, away_y;  // one pixel further out
    };
    // Player box: x -7..7, y -22..15.
    const Case cases[] = {
        {OBJ_SPIKES_UP, -16, 15, -17, -16, 0, -17 - 15, 0, -1},
        {OBJ_SPIKES_DOWN, -16, 15, 15, 16, 0, 16 + 22, 0, 1},
        {OBJ_SPIKES_LEFT, -17, -16, -16, 15, -17 - 7, 0, -1, 0},
        {OBJ_SPIKES_RIGHT, 15, 16, -16, 15, 16 + 7, 0, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const int cx = cell_centre(10), cy = cell_centre(5);
        EXPECT_EQ(level_collision_at(cx, cy), TILE_EMPTY);
        Object *s = object_spawn(c.type, cx, cy, 0);
        EXPECT_EQ(level_collision_at(cx, cy), 1) << "solid";
        EXPECT_EQ(level_cell_at(cx, cy)->type, TILE_EMPTY) << "the tile itself stays";
        EXPECT_EQ(s->abs_x1 - cx, c.x1);
        EXPECT_EQ(s->abs_x2 - cx, c.x2);
        EXPECT_EQ(s->abs_y1 - cy, c.y1);
        EXPECT_EQ(s->abs_y2 - cy, c.y2);
        Object *p = player_at(cx + c.px, cy + c.py);
        tick_at(s, 0);
        EXPECT_TRUE(hurt(p));
        EXPECT_EQ(p->state_flags & PF_FACING_LEFT, 0);
        heal(p);
        p->x += c.away_x;
        p->y += c.away_y;
        object_update_box(p);
        tick_at(s, 1);
        EXPECT_FALSE(hurt(p));
        level_cell_at(cx, cy)->flags = 0;
        object_delete_all();
    }
}

// Falls for a player below it within 32 pixels either way and 112 down (edges included); never for
// one level with it or above it. Once falling it drops faster each step and leaves when far.
TEST_F(Hazards, StalactiteTriggerBox) {
    struct Case {
        int dx, dy;
        bool falls;
    };
    const Case cases[] = {
        {0, 1, true},    {0, 112, true},  {32, 112, true}, {-32, 112, true}, {32, 1, true},
        {33, 50, false}, {-33, 50, false}, {0, 113, false}, {0, 0, false},    {0, -1, false},
        {0, -100, false}, {20, -40, false},
    };
    const int sx = cell_centre(10), sy = cell_centre(3);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        Object *s = object_spawn(OBJ_STALACTITE, sx, sy, 0);
        player_at(sx + c.dx, sy + c.dy);
        tick_at(s, 0);
        EXPECT_EQ((s->state_flags & 0x04) != 0, c.falls);
        EXPECT_EQ(steps_of(SND_DROP).size(), c.falls ? 1u : 0u);
        sound_log.clear();
        object_delete_all();
    }
    Object *s = object_spawn(OBJ_STALACTITE, sx, sy, 0);
    player_at(sx, sy + 100);
    tick_at(s, 0);
    game_dither = 0;
    int previous = s->y;
    for (int step = 1; step <= 5; ++step) {
        tick_at(s, uint32_t(step));
        EXPECT_EQ(s->vy, 48 * (step + 1));
        EXPECT_GE(s->y, previous);
        previous = s->y;
    }
    EXPECT_EQ(steps_of(SND_DROP).size(), 1u) << "it starts falling once";
    // It passes through the floor and is gone once far below the view.
    for (int step = 0; step < 400 && object_list_head(LIST_HAZARD); ++step) worldtest::world_step();
    EXPECT_EQ(object_list_head(LIST_HAZARD), nullptr);
}

// Two enemies inside the bouncer: one is destroyed per step, the first in list order.
TEST_F(Hazards, BouncerDestroysOneEnemyPerStep) {
    Object *b = object_spawn(OBJ_BOUNCING_HAZARD, cell_centre(10), cell_centre(10), 0);
    EXPECT_EQ(b->vx, 384);
    EXPECT_EQ(object_spawn(OBJ_BOUNCING_HAZARD, cell_centre(20), cell_centre(10), 1)->vx, -384);
    Object *e1 = object_spawn(OBJ_ROLLER, b->x, b->y, 0);
    Object *e2 = object_spawn(OBJ_ROLLER, b->x + 2, b->y, 0);
    object_set_hitbox(e1, -8, 8, -8, 8);
    object_set_hitbox(e2, -8, 8, -8, 8);
    tick_at(b, 0);
    ASSERT_EQ(destroyed.size(), 1u);
    EXPECT_EQ(destroyed[0], e1);
}

// On the floor it bounces up with a crash; at a wall it turns round with a crash.
TEST_F(Hazards, BouncerBouncesAndTurns) {
    std::vector<std::string> rows = FIELD;
    rows[10][14] = '#';
    rows[9][14] = '#';
    worldtest::build_map(rows);
    Object *b = object_spawn(OBJ_BOUNCING_HAZARD, cell_centre(12), cell_centre(10) + 4, 0);
    bool bounced = false, turned = false;
    for (int step = 0; step < 120; ++step) {
        const int vy = b->vy;
        worldtest::world_step();
        if (b->vy == -1024) {
            bounced = true;
        } else if (!bounced) {
            EXPECT_EQ(b->vy, vy + 64);
        }
        if (b->vx < 0) {
            turned = true;
            EXPECT_NE(b->state_flags & OBJECT_FACING_LEFT, 0);
            break;
        }
    }
    EXPECT_TRUE(bounced);
    EXPECT_TRUE(turned);
    EXPECT_EQ(b->vx, -384);
    EXPECT_GE(steps_of(SND_CRASH).size(), 2u);
}

// A liquid spawned with a lifetime of n steps is gone after exactly n; placed liquid stays. In audio
// mode each cell sounds its clue every 32 steps, columns 8 steps apart.
TEST_F(Hazards, LiquidLifetimeAndClue) {
    for (int n : {1, 5, 40}) {
        Object *l = object_spawn(OBJ_LIQUID_HAZARD, cell_centre(3), cell_centre(10), 0);
        l->timer = uint16_t(n);
        for (int step = 1; step <= n; ++step) {
            worldtest::world_step();
            EXPECT_EQ(object_list_head(LIST_LIQUID) != nullptr, step < n) << n << " after " << step;
        }
    }
    settings.flags |= FLAG_AUDIO_MODE;
    game_frame_counter = 0;
    Object *l = object_spawn(OBJ_LIQUID_HAZARD, cell_centre(3), cell_centre(10), 0);
    Object *p = player_at(l->x, l->y - 8 - 15);
    for (int step = 0; step < 300; ++step) worldtest::world_step();
    EXPECT_EQ(object_list_head(LIST_LIQUID), l);
    EXPECT_EQ(l->frame, level_get_anim_frame());
    EXPECT_EQ(l->frame_ticks, 65535) << "held: the level's clock moves it";
    EXPECT_TRUE(hurt(p)) << "touching the surface hurts";
    const std::vector<uint32_t> clues = steps_of(SND_CLUE_LIQUID);
    ASSERT_FALSE(clues.empty());
    for (uint32_t s : clues) EXPECT_EQ((s + 24) % 32, 0u) << s;
    EXPECT_EQ(clues.size(), 10u);  // steps 8, 40, ... 296
    settings.flags = 0;
    sound_log.clear();
    for (int step = 0; step < 64; ++step) worldtest::world_step();
    EXPECT_TRUE(steps_of(SND_CLUE_LIQUID).empty());
}

// Far from the view only fire, liquid and the stalactite still run.
TEST_F(Hazards, FarHazardsRest) {
    struct Case {
        unsigned type;
        bool runs_far;
    };
    const Case cases[] = {
        {OBJ_SPIKES_UP, false}, {OBJ_CRUSHER, false}, {OBJ_BOUNCING_HAZARD, false},
        {OBJ_FLOOR_COIL, false}, {OBJ_BUZZSAW, false}, {OBJ_FIRE, true},
        {OBJ_LIQUID_HAZARD, true}, {OBJ_STALACTITE, true},
    };
    game_camera.x = 3000;
    for (const Case &c : cases) {
        SCOPED_TRACE(c.type);
        const int x = cell_centre(5), y = cell_centre(6);
        Object *h = object_spawn(c.type, x, y, 0);
        Object *p = player_at(x, y + 10);
        tick_at(h, 40);  // a coil's active phase
        EXPECT_EQ(hurt(p), c.runs_far);
        object_delete_all();
        level_cell_at(x, y)->flags = 0;
    }
}

}  // namespace
