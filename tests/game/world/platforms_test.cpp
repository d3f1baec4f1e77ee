// Platforms, blocks, doors and generators on small maps with the real object table: the moving
// platforms' phases from the sine table, the breakable platform's life step by step, the crate, the
// eight doors and their switches, obstructions broken by the player's hammer, and the generators'
// solid cells and explosion schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <iterator>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "engine/media/draw.h"
#include "engine/media/input.h"
#include "game/flow/ingame.h"
#include "game/world/platforms.h"
#include "game/world/player.h"
#include "platform_world.h"

namespace {

using worldtest::centre;
using worldtest::Placed;

// 24 x 12 cells of air over a floor in row 11.
const std::vector<std::string> ROOM = [] {
    std::vector<std::string> rows(11, std::string(24, '.'));
    rows.push_back(std::string(24, '#'));
    return rows;
}();

class Platforms : public worldtest::PlatformWorld {};

// Where the sliding platforms stand, relative to home, after the step run at each frame counter:
// the quarter points of the 256-step cycle and two points between (the arithmetic shift rounds
// -181 / 4 down to -46). The level flag starts the cycle 128 steps later.
TEST_F(Platforms, PhaseTableFromTheSineTable) {
    struct Point {
        uint32_t frame;
        int offset, flagged_offset;
    };
    const Point points[] = {
        {0, 0, 0}, {32, 45, -46}, {64, 64, -64}, {128, 0, 0}, {192, -64, 64}, {224, -46, 45}, {256, 0, 0},
    };
    build(ROOM, {{3, 3, "platform_horizontal"}, {8, 3, "platform_horizontal", 1},
                 {13, 5, "platform_vertical"}, {18, 5, "platform_vertical", 1}});
    std::vector<Object *> p;
    for (Object *o = object_list_head(LIST_SOLID); o; o = o->next) p.push_back(o);
    ASSERT_EQ(p.size(), 4u);
    EXPECT_EQ(p[0]->timer, 0);
    EXPECT_EQ(p[1]->timer, 128) << "the flag becomes half a cycle";
    EXPECT_EQ(p[1]->state_flags & OBJECT_FACING_LEFT, 0);
    for (Object *o : p) {
        EXPECT_EQ(o->box_y1, -16);
        EXPECT_EQ(o->box_y2, -16) << "one-way: top and bottom equal";
    }
    uint32_t done = 0;
    for (const Point &pt : points) {
        SCOPED_TRACE(pt.frame);
        // Step up to the point, checking that each step's speed is its move.
        while (done <= pt.frame) {
            const int x0 = p[0]->x, y2 = p[2]->y;
            worldtest::world_step();
            ++done;
            EXPECT_EQ(p[0]->vx, (p[0]->x - x0) * 256);
            EXPECT_EQ(p[2]->vy, (p[2]->y - y2) * 256);
        }
        EXPECT_EQ(p[0]->x - centre(3), pt.offset);
        EXPECT_EQ(p[1]->x - centre(8), pt.flagged_offset);
        EXPECT_EQ(p[2]->y - centre(5), pt.offset);
        EXPECT_EQ(p[3]->y - centre(5), pt.flagged_offset);
        EXPECT_EQ(p[0]->y, centre(3)) << "a horizontal platform keeps its height";
        EXPECT_EQ(p[2]->x, centre(13));
    }
    EXPECT_EQ(sin_table[64], 256) << "the path's amplitude is a quarter of the table's 1.0";
}

// A player standing on a sliding platform rides along: the platform's speed is the step's move, so
// the physics carries the rider by exactly as much.
TEST_F(Platforms, SlidingPlatformsCarryTheirRider) {
    for (const char *kind : {"platform_horizontal", "platform_vertical"}) {
        SCOPED_TRACE(kind);
        object_delete_all();
        build(ROOM, {{8, 6, kind}}, 8, 4, true);
        Object *plat = object_list_head(LIST_SOLID);
        Object *p = object_list_head(LIST_PLAYER);
        ASSERT_NE(plat, nullptr);
        ASSERT_NE(p, nullptr);
        int landed = -1;
        for (int i = 0; i < 60 && landed < 0; ++i) {
            worldtest::world_step();
            if (p->contact_flags & CONTACT_GROUND) landed = i;
        }
        ASSERT_GE(landed, 0);
        const int dx = p->x - plat->x, feet = p->abs_y2 - plat->abs_y1;
        for (int i = 0; i < 256; ++i) {
            worldtest::world_step();
            ASSERT_EQ(p->x - plat->x, dx) << "step " << i;
            ASSERT_EQ(p->abs_y2 - plat->abs_y1, feet) << "step " << i;
        }
        level_free();
    }
}

// The player lands on a breakable platform: it shakes, breaks into seven pieces 89 steps later,
// is gone while the player drops to the floor, and is back 210 steps after breaking.
TEST_F(Platforms, BreakablePlatformLife) {
    const int px = centre(6), py = centre(6);
    build(ROOM, {{6, 6, "platform_breakable"}}, 6, 3, true);
    Object *plat = first(OBJ_PLATFORM_BREAKABLE);
    ASSERT_NE(plat, nullptr);
    int stood = 0;
    for (int i = 1; i <= 120 && !stood; ++i) {
        worldtest::world_step();
        if (plat->timer == 1) stood = i;
    }
    ASSERT_GT(stood, 0) << "the player's landing starts the clock";
    EXPECT_TRUE(box_on(plat));
    for (int k = 1; k <= 300; ++k) {
        SCOPED_TRACE(k);
        worldtest::world_step();
        if (k < 89) {
            EXPECT_EQ(plat->timer, k + 1);
            EXPECT_TRUE(box_on(plat)) << "still carries while it shakes";
            EXPECT_EQ(count(OBJ_PLATFORM_PIECE), 0);
        } else if (k == 89) {
            EXPECT_EQ(plat->timer, 90);
            EXPECT_TRUE(box_on(plat)) << "the breaking step still carries";
            ASSERT_EQ(count(OBJ_PLATFORM_PIECE), 7);
            const int dx[7] = {-24, -8, 8, 24, -16, 0, 16};
            const int dy[7] = {-8, -8, -8, -8, 0, 0, 0};
            int i = 0;
            for (Object *o = object_list_head(LIST_PARTICLE); o; o = o->next, ++i) {
                EXPECT_EQ(o->x, px + dx[i]);
                EXPECT_GE(o->y, py + dy[i]);
                EXPECT_LE(o->y, py + dy[i] + 1) << "one step of fall";
                EXPECT_GE(o->vy, 32);
                EXPECT_LE(o->vy, 255 + 32);
            }
        } else if (k < 299) {
            EXPECT_EQ(plat->timer, k + 1);
            EXPECT_FALSE(box_on(plat)) << "gone";
            EXPECT_EQ(plat->frame, nullptr);
        } else if (k == 299) {
            EXPECT_EQ(plat->timer, 0) << "back 210 steps after breaking";
        } else {
            EXPECT_TRUE(box_on(plat));
            EXPECT_EQ(plat->timer, 0) << "nothing stands on it now";
        }
    }
    Object *player = object_list_head(LIST_PLAYER);
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->y, centre(10)) << "the player fell through to the floor";
}

TEST_F(Platforms, CrateFallsAndStopsOnTheFloor) {
    build(ROOM, {{4, 2, "pushable"}});
    Object *crate = first(OBJ_PUSHABLE);
    ASSERT_NE(crate, nullptr);
    EXPECT_EQ(crate->box_x1, -16);
    EXPECT_EQ(crate->box_y2, 15);
    worldtest::world_step();
    EXPECT_EQ(crate->vy, 80);
    worldtest::world_step();
    EXPECT_EQ(crate->vy, 160);
    steps(60);
    EXPECT_EQ(crate->y, centre(10)) << "resting on the floor";
    EXPECT_EQ(crate->vx, 0);
    EXPECT_TRUE(crate->contact_flags & CONTACT_GROUND);
}

// Each door in turn: the doors stay shut until their switch is on, then slide 2 pixels a step for 32
// steps (up, or down with the level flag) and stay open; the next door does not move meanwhile.
TEST_F(Platforms, DoorsOpenByTheirSwitchesOnly) {
    std::vector<Placed> placed;
    for (int n = 1; n <= 8; ++n) {
        static const char *const names[8] = {"door_1", "door_2", "door_3", "door_4",
                                             "door_5", "door_6", "door_7", "door_8"};
        placed.push_back({2 * n, 10, names[n - 1], unsigned(n % 2 == 0)});
    }
    build(ROOM, placed);
    ASSERT_EQ(game_get_switch_bits(), 0) << "only this test turns switches on";
    std::vector<Object *> doors;
    for (Object *o = object_list_head(LIST_SOLID); o; o = o->next) doors.push_back(o);
    ASSERT_EQ(doors.size(), 8u);
    for (int n = 1; n <= 8; ++n) {
        Object *d = doors[n - 1];
        EXPECT_EQ(d->type, OBJ_DOOR_1 + unsigned(n - 1));
        EXPECT_EQ(d->box_y1, -48);
        EXPECT_EQ(d->box_y2, 15) << "the bottom on the cell's bottom edge";
        EXPECT_EQ((d->state_flags & DOOR_OPENS_DOWN) != 0, n % 2 == 0);
        EXPECT_EQ(d->state_flags & OBJECT_FACING_LEFT, 0);
    }
    steps(5);
    for (Object *d : doors) EXPECT_EQ(d->y, centre(10)) << "shut while no switch is on";
    for (int n = 1; n <= 8; ++n) {
        SCOPED_TRACE(n);
        Object *door = doors[n - 1];
        game_set_switch(unsigned(n - 1));
        const int sign = n % 2 == 0 ? 1 : -1;
        for (int s = 1; s <= 40; ++s) {
            worldtest::world_step();
            const int moved = std::min(s, 32) * 2;
            ASSERT_EQ(door->y, centre(10) + sign * moved) << "step " << s;
            EXPECT_EQ(door->vy, s <= 32 ? sign * 512 : 0);
            EXPECT_EQ(door->abs_y1, door->y - 48);
            if (n < 8) {
                EXPECT_EQ(doors[n]->y, centre(10)) << "the next door stays shut";
            }
        }
    }
}

// The cells of a generator collide as solid after the load, from a file as from the editor; once
// destroyed it explodes on the schedule, 16 pixels above its spawn, and its cells are cleared.
TEST_F(Platforms, GeneratorCellsAndExplosionSchedule) {
    struct Blast {
        int step;
        std::vector<std::pair<int, int>> at;  // relative to (x, y - 16)
    };
    const Blast schedule[] = {
        {1, {{0, 0}}},
        {17, {{-16, -16}, {16, -16}, {-16, 16}, {16, 16}}},
        {33, {{-32, 0}, {32, 0}}},
        {49, {{-48, -16}, {48, -16}, {-48, 16}, {48, 16}}},
    };
    for (const char *name : {"generator", "main_generator"})
        for (int source : {LEVEL_FROM_FILE, LEVEL_FROM_EDITOR}) {
            SCOPED_TRACE(std::string(name) + (source == LEVEL_FROM_FILE ? " file" : " editor"));
            object_delete_all();
            LevelData d{};
            d.width = 24;
            d.height = 12;
            for (int r = 0; r < 12; ++r)
                for (int c = 0; c < 24; ++c) d.cells.push_back({uint8_t(r == 11 ? TILE_SOLID : TILE_EMPTY), 0, 0});
            d.cells[8 + 24 * 10].object = uint8_t(worldtest::code_of(name));
            level_build(d, source, "levels/test.vek");
            Object *g = first(name == std::string("generator") ? OBJ_GENERATOR : OBJ_MAIN_GENERATOR);
            ASSERT_NE(g, nullptr);
            EXPECT_EQ(g->list, unsigned(LIST_DECOR));
            for (int c = 7; c <= 9; ++c)
                for (int r = 9; r <= 10; ++r) EXPECT_EQ(level_collision_at(centre(c), centre(r)), TILE_SOLID) << c << "," << r;
            EXPECT_EQ(level_collision_at(centre(10), centre(10)), TILE_EMPTY);
            EXPECT_EQ(level_collision_at(centre(8), centre(8)), TILE_EMPTY);
            steps(20);
            EXPECT_EQ(count(OBJ_BIG_EXPLOSION), 0) << "nothing happens until it is destroyed";

            const int x = centre(8), y = centre(10) - 16;
            g->state_flags |= GENERATOR_DESTROYED;
            size_t next = 0;
            for (int s = 1; s <= 60; ++s) {
                game_camera.shake = 0;
                worldtest::world_step();
                std::set<std::pair<int, int>> fresh;
                for (Object *o = object_list_head(LIST_PROJECTILE); o; o = o->next)
                    if (o->type == OBJ_BIG_EXPLOSION && o->timer == 31) fresh.insert({o->x - x, o->y - y});
                if (next < std::size(schedule) && schedule[next].step == s) {
                    SCOPED_TRACE(s);
                    const std::set<std::pair<int, int>> expected(schedule[next].at.begin(), schedule[next].at.end());
                    EXPECT_EQ(fresh, expected);
                    EXPECT_EQ(game_camera.shake, 32);
                    ++next;
                } else {
                    EXPECT_TRUE(fresh.empty()) << "step " << s;
                    EXPECT_EQ(game_camera.shake, 0) << "step " << s;
                }
                if (s == 1) {
                    EXPECT_EQ(g->frame, nullptr);
                    for (int c = 7; c <= 9; ++c)
                        for (int r = 9; r <= 10; ++r) EXPECT_EQ(level_collision_at(centre(c), centre(r)), TILE_EMPTY);
                }
                if (s == 48) {
                    ASSERT_EQ(first(g->type), g);
                }
            }
            EXPECT_EQ(next, std::size(schedule));
            EXPECT_EQ(count(OBJ_GENERATOR) + count(OBJ_MAIN_GENERATOR), 0) << "deleted after 49 steps";
            level_free();
        }
}

// The obstruction marks its cell and leaves; breaking it clears the cell and throws nine pieces from
// the cell's centre with the table's speeds spread by up to 128 either way.
TEST_F(Platforms, ObstructionBreaksIntoNinePieces) {
    build(ROOM, {{5, 10, "obstruction"}});
    MapCell *cell = level_cell_at_tile(5, 10);
    EXPECT_EQ(cell->flags, CELL_SOLID | CELL_OBSTRUCTION);
    EXPECT_EQ(level_collision_at(centre(5), centre(10)), TILE_SOLID);
    worldtest::world_step();
    EXPECT_EQ(count(OBJ_OBSTRUCTION), 0) << "the object lasts one step";
    EXPECT_EQ(cell->flags, CELL_SOLID | CELL_OBSTRUCTION) << "the cell keeps its flags";

    platform_obstruction_break(cell, 5 * 32 + 3, 10 * 32 + 30);
    EXPECT_EQ(cell->flags, 0);
    const int speeds[9][2] = {{128, -768}, {-128, -768}, {256, -896}, {-256, -896}, {384, -512},
                              {-384, -512}, {512, -640}, {-512, -640}, {0, -1024}};
    int i = 0;
    for (Object *o = object_list_head(LIST_PARTICLE); o; o = o->next, ++i) {
        ASSERT_LT(i, 9);
        EXPECT_EQ(o->type, OBJ_OBSTRUCTION_PIECE);
        EXPECT_EQ(o->x, centre(5));
        EXPECT_EQ(o->y, centre(10));
        EXPECT_GE(o->vx, speeds[i][0] - 128);
        EXPECT_LE(o->vx, speeds[i][0] + 128);
        EXPECT_GE(o->vy, speeds[i][1] - 128);
        EXPECT_LE(o->vy, speeds[i][1] + 128);
        EXPECT_EQ((o->state_flags & OBJECT_FACING_LEFT) != 0, o->vx < 0);
    }
    EXPECT_EQ(i, 9);
}

// In play: the hammer-powered player jumps and pounds onto an obstruction in the floor, which
// breaks; the player bounces up, then falls through the hole.
TEST_F(Platforms, HammerBreaksAnObstructionInPlay) {
    std::vector<std::string> rows = ROOM;
    rows.push_back(std::string(24, '#'));
    rows.push_back(std::string(24, '#'));
    rows[11][8] = '.';
    rows[12][8] = '.';
    build(rows, {{8, 11, "obstruction"}}, 6, 10, true);
    Object *p = object_list_head(LIST_PLAYER);
    ASSERT_NE(p, nullptr);
    p->type = POWER_HAMMER;
    MapCell *cell = level_cell_at_tile(8, 11);
    ASSERT_TRUE(cell->flags & CELL_OBSTRUCTION);
    struct Input {
        int ticks;
        bool right, jump;
    };
    // Settle, walk right onto the obstruction, jump, pound at the top of the jump.
    const Input script[] = {{5, false, false}, {30, true, false}, {1, false, true}, {8, false, false},
                            {1, false, true}, {60, false, false}};
    bool was_jump = false;
    int broke_at = -1, t = 0;
    for (const Input &in : script)
        for (int i = 0; i < in.ticks; ++i, ++t) {
            input_state = InputState{};
            input_state.held[ACTION_RIGHT] = in.right;
            input_state.held[ACTION_JUMP] = in.jump;
            input_state.pressed[ACTION_JUMP] = in.jump && !was_jump;
            was_jump = in.jump;
            if (t == 35) {
                ASSERT_EQ(p->x / 32, 8) << "stands over the obstruction";
            }
            worldtest::world_step();
            if (broke_at < 0 && !(cell->flags & CELL_OBSTRUCTION)) {
                broke_at = t;
                EXPECT_EQ(p->vy, -1536) << "bounces off";
                EXPECT_EQ(count(OBJ_OBSTRUCTION_PIECE), 9);
            }
        }
    ASSERT_GE(broke_at, 36) << "broken by the pound, not by walking";
    EXPECT_EQ(cell->flags, 0);
    EXPECT_GT(p->y, 12 * 32) << "fell through the hole";
}

}  // namespace
