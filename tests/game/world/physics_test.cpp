// Object physics on small maps drawn in the test: falling, slopes, belts, walls, ceilings, one-way
// floors, solid objects that carry, push and crush, the pinball bounce and the spider's wall test.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "game/flow/game.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"
#include "game/world/player.h"
#include "test_map.h"

namespace {

// Each id indexes the fixture's type table, where SetUp pairs it with a list and one of the tick
// functions below; speeds are in 256ths of a pixel per step, so 256 is one pixel.
enum TestType : unsigned {
    T_BODY = 1,    // list 12: falls under gravity 48 and keeps its vx
    T_FLOATER,     // list 12: no gravity
    T_ENEMY_BODY,  // list 8: falls
    T_ITEM_BODY,   // list 5: falls
    T_SOLID,       // list 3: moves by its speed without collision
};

// Gravity is added before the move, so a body at rest gains 48 each step and its vy is 48n after n
// steps of free fall, unless a landing clears it.
void tick_body(Object *obj) {
    obj->vy += 48;
    object_move(obj);
}
// Without gravity a set speed stays as it is unless a collision changes it, so the tests can aim
// this body at a ceiling, a box or a wall.
void tick_floater(Object *obj) { object_move(obj); }
// Position advances by game_step_frac of each speed with no collision test, so these objects pass
// through tiles and bodies; they are the carriers, pushers and crushers the tests place.
void tick_solid(Object *obj) {
    obj->x += game_step_frac(obj->vx);
    obj->y += game_step_frac(obj->vy);
}

// Kept at namespace scope so it outlives each test while installed; TearDown uninstalls it again.
ObjectType table[OBJ_TYPE_COUNT];

class Physics : public ::testing::Test {
protected:
    void SetUp() override {
        // Every row is reset first because a test may edit a row, as the breakable platform test
        // does; any type not set below becomes an item with no tick.
        for (ObjectType &row : table) row = {.list = LIST_ITEM, .init = nullptr, .tick = nullptr};
        table[OBJ_PLAYER].list = LIST_PLAYER;
        table[T_BODY] = {.list = LIST_PLAYER, .init = nullptr, .tick = tick_body};
        table[T_FLOATER] = {.list = LIST_PLAYER, .init = nullptr, .tick = tick_floater};
        table[T_ENEMY_BODY] = {.list = LIST_ENEMY, .init = nullptr, .tick = tick_body};
        table[T_ITEM_BODY] = {.list = LIST_ITEM, .init = nullptr, .tick = tick_body};
        table[T_SOLID] = {.list = LIST_SOLID, .init = nullptr, .tick = tick_solid};
        table[OBJ_PUSHABLE] = {.list = LIST_SOLID, .init = nullptr, .tick = tick_solid};
        // The table must be installed before any object_spawn, since spawning looks up the type's
        // list and tick.
        object_set_type_table(table);
        object_clear_lists();
        settings_defaults();
        // Cheats are cleared so the pinball bounce stays off except where PinballBounces turns it
        // on.
        settings.cheats = 0;
        settings.mode = 0;
        settings.extra_modes = 0;
        level_clear_checkpoint();
        // A fixed frame counter keeps steps that depend on it the same from run to run.
        game_frame_counter = 0;
    }
    void TearDown() override {
        // The map and every object are freed, then the table pointer is cleared so no later test
        // ticks through this fixture's rows.
        level_free();
        object_delete_all();
        object_set_type_table(nullptr);
    }

    // Each character is one 32-pixel cell, so row r spans y 32r to 32r + 31; in FLAT the floor row
    // 7 starts at y 224.
    static void map(const std::vector<std::string> &rows) { worldtest::build_map(rows); }
    // A body with the player's box (15 wide, 38 high, feet at y + 15).
    static Object *body(unsigned type, int x, int y, int vx = 0, int vy = 0) {
        // The hitbox is set after spawning, so it replaces whatever box the spawn gave, and it
        // turns the box on.
        Object *obj = object_spawn(type, x, y, 0);
        object_set_hitbox(obj, -7, 7, -22, 15);
        obj->vx = vx;
        obj->vy = vy;
        return obj;
    }
    // The box edges are relative to (x, y); when y1 equals y2 the box is one row high and serves
    // as a one-way platform.
    static Object *solid(int x, int y, int x1, int x2, int y1, int y2, int vx = 0, int vy = 0,
                         unsigned type = T_SOLID) {
        Object *obj = object_spawn(type, x, y, 0);
        object_set_hitbox(obj, x1, x2, y1, y2);
        obj->vx = vx;
        obj->vy = vy;
        return obj;
    }
    static void step(int n = 1) {
        for (int i = 0; i < n; ++i) worldtest::world_step();
    }
    // The body stands on the surface under its anchor: the pixel under the feet is floor, and the
    // feet are at most one pixel inside it (going downhill the last probe of a step already follows
    // the slope for the next pixel).
    static bool stands_on_surface(const Object *obj) {
        // Example on FLAT: at y 208, y + 16 is 224, the floor's top row, and y + 14 is 222, still
        // air.
        return physics_is_floor(obj->x, obj->y + 16) && !physics_is_floor(obj->x, obj->y + 14);
    }
};

const std::vector<std::string> FLAT = {
    "............",
    "............",
    "............",
    "............",
    "............",
    "............",
    "............",
    "############",
};

TEST_F(Physics, FallsOntoFlatGroundAndStandsOnItsTopRow) {
    map(FLAT);
    Object *b = body(T_BODY, 100, 40);
    step(60);
    // The floor's top pixel is 224 and the feet are at y + 15, so y 208 puts them on 223, the last
    // air pixel, which abs_y2 confirms.
    EXPECT_EQ(b->y, 7 * 32 - 16);
    EXPECT_EQ(b->vy, 0);
    EXPECT_TRUE(b->contact_flags & CONTACT_GROUND);
    EXPECT_TRUE(b->contact_flags & CONTACT_ANY);
    EXPECT_FALSE(b->contact_flags & CONTACT_LEDGE);
    EXPECT_EQ(b->abs_y2, 7 * 32 - 1);
    const int y = b->y;
    step(30);
    EXPECT_EQ(b->y, y) << "standing still is stable";
}

TEST_F(Physics, InactiveHitboxMovesThroughWallsAndKeepsItsLedgeBits) {
    map(FLAT);
    Object *b = body(T_FLOATER, 100, 7 * 32 + 2, 512, 256);
    // These flags lack CONTACT_HITBOX, so the box is inactive and the move ignores the floor row
    // the body starts inside.
    b->contact_flags = CONTACT_NO_FLOOR_LEFT | CONTACT_LEDGE | CONTACT_GROUND | CONTACT_WALL;
    // With no dither the fractions round the same each time: vx 512 moves exactly 2 pixels and vy
    // 256 exactly 1.
    game_dither = 0;
    object_move(b);
    EXPECT_EQ(b->x, 102);
    EXPECT_EQ(b->y, 7 * 32 + 3);
    // Ground and wall are cleared by the move while the two ledge bits come through unchanged.
    EXPECT_EQ(b->contact_flags, CONTACT_NO_FLOOR_LEFT | CONTACT_LEDGE);
}

// Walking across each slope, the feet follow its surface on every step and the walk ends on the
// flat ground at the other side.
TEST_F(Physics, WalksUpAndDownEverySlopeType) {
    struct Case {
        const char *name;
        std::vector<std::string> rows;
        int start_x, start_row;  // the row whose floor the body starts on
        int vx;
        int end_row;
    };
    // The slope cells sit in columns 6 and 7 of row 6 (x 192 to 255); the upper-case maps repeat
    // the same shapes with background.
    const std::vector<std::string> rising = {
        "..............", "..............", "..............", "..............",
        "..............", "..............", "......dc######", "##############"};
    const std::vector<std::string> rising_bg = {
        "..............", "..............", "..............", "..............",
        "..............", "..............", "......DC######", "##############"};
    const std::vector<std::string> falling = {
        "..............", "..............", "..............", "..............",
        "..............", "..............", "######ab......", "##############"};
    const std::vector<std::string> falling_bg = {
        "..............", "..............", "..............", "..............",
        "..............", "..............", "######AB......", "##############"};
    // x 100 is column 3 and x 330 column 10; at 256 per step the body walks one pixel a step, so
    // 230 steps cross both slope cells and reach the flat side.
    const Case cases[] = {
        {"up a rising slope, walking right", rising, 100, 7, 256, 6},
        {"up a rising slope with background, walking right", rising_bg, 100, 7, 256, 6},
        {"down a rising slope, walking left", rising, 330, 6, -256, 7},
        {"down a falling slope, walking right", falling, 100, 6, 256, 7},
        {"down a falling slope with background, walking right", falling_bg, 100, 6, 256, 7},
        {"up a falling slope, walking left", falling, 330, 7, -256, 6},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        map(c.rows);
        // start_row * 32 - 16 puts the feet on the top pixel of that row, as on FLAT.
        Object *b = body(T_BODY, c.start_x, c.start_row * 32 - 16);
        // Two steps let the body settle so it has ground contact before it is given any speed.
        step(2);
        ASSERT_TRUE(b->contact_flags & CONTACT_GROUND);
        b->vx = c.vx;
        // lowest keeps the largest y and highest the smallest, so their difference is the total
        // climb or drop.
        int lowest = b->y, highest = b->y;
        for (int i = 0; i < 230; ++i) {
            step();
            ASSERT_TRUE(b->contact_flags & CONTACT_GROUND) << "step " << i << " x " << b->x;
            ASSERT_TRUE(stands_on_surface(b)) << "step " << i << " x " << b->x << " y " << b->y;
            lowest = std::max(lowest, b->y);
            highest = std::min(highest, b->y);
        }
        EXPECT_EQ(b->y, c.end_row * 32 - 16);
        EXPECT_EQ(lowest - highest, 32) << "one cell of height over the two slope halves";
        // Objects are cleared so the next case starts with only its own body; map() replaces the
        // level.
        object_delete_all();
    }
}

// The ceiling row 4 ends at y 159, so the head can rise no higher than 160; with a 38-pixel box
// the feet are then at 197, partway up the slope in row 6.
TEST_F(Physics, CeilingOverARisingSlopeBlocksTheClimb) {
    // Types 5 and 4 under a solid row 4: the head meets it before the feet reach the top.
    map({"..............", "..............", "..............", "..............",
         "##############", "..............", "......dc######", "##############"});
    Object *b = body(T_BODY, 100, 7 * 32 - 16);
    step(2);
    b->vx = 256;
    step(200);
    EXPECT_LT(b->x, 8 * 32) << "stopped on the slope";
    EXPECT_GT(b->x, 6 * 32);
    EXPECT_EQ(b->abs_y1, 5 * 32) << "the head stays out of the ceiling row";
    EXPECT_EQ(b->vx, 0) << "blocked";
}

// 384 per step over 256 steps is 384 pixels, so each step moves 1 or 2 pixels, 1.5 on average.
TEST_F(Physics, BeltsCarryAtOneAndAHalfPixelsPerStep) {
    struct Case {
        const char *name;
        std::string floor;
        int x;
        int moved;  // after 256 steps
    };
    // In the third case x 256 puts the box (249 to 263) half over the '<' cell in column 7 and
    // half over the '>' cell in column 8, so the pulls cancel and the per-step check is skipped.
    const Case cases[] = {
        {"right belt", ">>>>>>>>>>>>>>>>>>>>>>>>", 40, 384},
        {"left belt", "<<<<<<<<<<<<<<<<<<<<<<<<", 700, -384},
        {"one edge on each kind", "#######<>###############", 7 * 32 + 32, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Seven rows of air of the floor's width go above the belt row, so the floor is again row
        // 7.
        std::vector<std::string> rows(7, std::string(c.floor.size(), '.'));
        rows.push_back(c.floor);
        map(rows);
        Object *b = body(T_BODY, c.x, 7 * 32 - 16);
        step(1);
        ASSERT_TRUE(b->contact_flags & CONTACT_GROUND);
        const int x0 = b->x;
        for (int i = 0; i < 256; ++i) {
            const int before = b->x;
            step();
            const int d = std::abs(b->x - before);
            if (c.moved != 0) {
                ASSERT_TRUE(d == 1 || d == 2) << "step " << i;
            }
        }
        EXPECT_EQ(b->x - x0, c.moved);
        object_delete_all();
    }
}

TEST_F(Physics, BeltStopsAtAWall) {
    // The belt runs over columns 0 to 7 and the wall cell in column 8 of row 6 begins at x 256, so
    // the right edge x + 7 stops at 255, giving x 248.
    map({"............", "............", "............", "............", "............",
         "............", "........#...", ">>>>>>>>####"});
    Object *b = body(T_BODY, 40, 7 * 32 - 16);
    step(300);
    EXPECT_EQ(b->x, 8 * 32 - 8);
    EXPECT_TRUE(b->contact_flags & CONTACT_WALL);
}

// Column 8 spans x 256 to 287: walking right stops at x 248 (edge 255), walking left at x 295
// (left edge 288); the ceiling's bottom is 95, so the head stops at 96 and y is 96 + 22.
TEST_F(Physics, WallsAndCeilingsStopAtTheirSurface) {
    struct Case {
        const char *name;
        int x, y, vx, vy;
        unsigned type;
        int end_x, end_y;
        uint8_t contact;
        bool vx_zero, vy_zero;
    };
    // A wall in column 8 (x 256), a ceiling at row 2 (its bottom row y 95) over columns 1 to 5.
    const Case cases[] = {
        {"walking right into a wall", 200, 7 * 32 - 16, 640, 0, T_BODY, 256 - 8, 7 * 32 - 16,
         CONTACT_WALL, true, false},
        {"walking left into a wall", 330, 7 * 32 - 16, -640, 0, T_BODY, 288 + 7, 7 * 32 - 16,
         CONTACT_WALL, true, false},
        {"rising into a ceiling", 100, 180, 0, -1600, T_FLOATER, 100, 96 + 22, CONTACT_CEILING, false,
         true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        map({"............", "............", ".#####..#...", "........#...", "........#...",
             "........#...", "........#...", "############"});
        Object *b = body(c.type, c.x, c.y, c.vx, c.vy);
        bool seen = false;
        // The loop stops on the first step that reports the contact, so the end positions checked
        // are those of that step.
        for (int i = 0; i < 60 && !seen; ++i) {
            step();
            seen = (b->contact_flags & c.contact) != 0;
        }
        EXPECT_TRUE(seen);
        EXPECT_EQ(b->x, c.end_x);
        EXPECT_EQ(b->y, c.end_y);
        if (c.vx_zero) {
            EXPECT_EQ(b->vx, 0);
        }
        if (c.vy_zero) {
            EXPECT_EQ(b->vy, 0);
        }
        object_delete_all();
    }
}

TEST_F(Physics, OneWayFloorsCarryFromAboveOnly) {
    // Both one-way tile kinds must behave the same; the platform row 3 has its top at y 96, so a
    // landed body has y 80.
    for (char kind : {'=', '-'}) {
        SCOPED_TRACE(std::string(1, kind));
        map({"............", "............", "............", std::string(12, kind), "............",
             "............", "............", "############"});
        // Falling onto it: lands on its top row.
        Object *b = body(T_BODY, 100, 30);
        step(60);
        EXPECT_EQ(b->y, 3 * 32 - 16);
        EXPECT_TRUE(b->contact_flags & CONTACT_GROUND);
        object_delete_all();
        // Rising through it from below and walking inside it: never blocked.
        Object *r = body(T_FLOATER, 100, 5 * 32, 256, -1024);
        step(40);
        EXPECT_LT(r->y, 2 * 32);
        EXPECT_FALSE(r->contact_flags & (CONTACT_CEILING | CONTACT_WALL));
        object_delete_all();
    }
}

TEST_F(Physics, LedgeBitsAtTheEdgeOfAFloor) {
    map({"............", "............", "............", "............", "............",
         "............", "............", "#####......."});
    // The floor ends at x 159; at x 158 the box spans 151 to 165, so its left edge is over floor
    // and its right edge over the empty column 5.
    Object *b = body(T_BODY, 5 * 32 - 2, 7 * 32 - 16);
    step(2);
    EXPECT_TRUE(b->contact_flags & CONTACT_GROUND);
    EXPECT_FALSE(b->contact_flags & CONTACT_NO_FLOOR_LEFT);
    EXPECT_TRUE(b->contact_flags & CONTACT_NO_FLOOR_RIGHT);
    EXPECT_TRUE(b->contact_flags & CONTACT_LEDGE);
}

// A body on solid floor whose box also reaches onto a one-way platform lying level with the floor:
// the side over the platform and the side over the floor both have floor, so neither ledge bit is
// set, for the player and for an enemy alike. Over a real pit the bit still comes.
TEST_F(Physics, SolidFloorBesideAOneWayPlatformIsNoLedge) {
    struct Case {
        const char *name;
        unsigned type;
        std::vector<std::string> rows;
        int body_x;
        int platform_x, platform_x1, platform_x2;
        bool no_floor_left, no_floor_right;
    };
    // The floor covers columns 0 to 4 (x 0 to 159) and the rest of row 7 is a pit.
    const std::vector<std::string> floor_then_pit = {"............", "............", "............",
                                                     "............", "............", "............",
                                                     "............", "#####......."};
    // Example, first case: the body's box is x 193 to 207 and the platform spans 204 to 260 at y
    // 224; in the last, the box 158 to 172 has its left edge over floor and platform (120 to 160)
    // and its right edge over the pit.
    const Case cases[] = {
        {"platform under the right edge", T_BODY, FLAT, 200, 232, -28, 28, false, false},
        {"platform under the left edge", T_BODY, FLAT, 200, 168, -28, 28, false, false},
        {"an enemy beside it", T_ENEMY_BODY, FLAT, 200, 232, -28, 28, false, false},
        {"platform on the floor side, the pit beyond", T_BODY, floor_then_pit, 165, 140, -20, 20, false, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        map(c.rows);
        // The platform has no speed, so tick_solid leaves it in place.
        solid(c.platform_x, 7 * 32, c.platform_x1, c.platform_x2, 0, 0);
        Object *b = body(c.type, c.body_x, 7 * 32 - 16);
        step(3);
        ASSERT_TRUE(b->contact_flags & CONTACT_GROUND);
        ASSERT_EQ(b->abs_y2 + 1, 7 * 32) << "standing level with the floor";
        EXPECT_EQ((b->contact_flags & CONTACT_NO_FLOOR_LEFT) != 0, c.no_floor_left);
        EXPECT_EQ((b->contact_flags & CONTACT_NO_FLOOR_RIGHT) != 0, c.no_floor_right);
        EXPECT_EQ((b->contact_flags & CONTACT_LEDGE) != 0, c.no_floor_left || c.no_floor_right);
        object_delete_all();
    }
}

TEST_F(Physics, StandsOnASolidObjectAndRidesAMovingOne) {
    struct Case {
        const char *name;
        int vx, vy;
        bool one_way;
    };
    const Case cases[] = {
        {"still box", 0, 0, false},
        {"box moving right", 384, 0, false},
        {"box moving left", -256, 0, false},
        {"box moving up", 0, -128, false},
        {"box moving down", 0, 128, false},
        {"platform moving right", 384, 0, true},
        {"platform moving down", 0, 192, true},
        {"platform moving up", 0, -128, true},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        map(FLAT);
        // The platform's top row and the box's top row are both y 120; the box is solid down to
        // 135.
        Object *s = c.one_way ? solid(200, 120, -32, 31, 0, 0, c.vx, c.vy)
                              : solid(200, 120, -32, 31, 0, 15, c.vx, c.vy);
        Object *b = body(T_BODY, 200, 60);
        // Forty steps of free fall from y 60 are enough for the body to land on the object's top.
        for (int i = 0; i < 40; ++i) step();
        ASSERT_TRUE(b->contact_flags & CONTACT_GROUND);
        const int dx = b->x - s->x;
        for (int i = 0; i < 40; ++i) {
            step();
            ASSERT_TRUE(b->contact_flags & CONTACT_GROUND) << "step " << i;
            // The feet stay on the pixel just above the object's top in every step, moving up or
            // down with it.
            ASSERT_EQ(b->abs_y2 + 1, s->abs_y1) << "step " << i;
            ASSERT_EQ(b->x - s->x, dx) << "carried by the object's own pixel step, step " << i;
        }
        object_delete_all();
    }
}

TEST_F(Physics, LargestCarryOfSeveralPlatformsMovingOneWay) {
    map(FLAT);
    // The slow platform spans x 180 to 200 and the fast one 201 to 220, so the body's box (193 to
    // 207) rests on both.
    Object *slow = solid(200, 120, -20, 0, 0, 0, 256, 0);
    Object *fast = solid(200, 120, 1, 20, 0, 0, 768, 0);
    Object *b = body(T_BODY, 200, 120 - 16);
    // Ground contact is set by hand because only object_move runs here, not a world step.
    b->contact_flags |= CONTACT_GROUND;
    game_dither = 0;
    // Moving the platforms by 1 and 3 pixels matches their speeds of 256 and 768;
    // object_update_box refreshes their absolute boxes after x is changed.
    slow->x += 1;
    fast->x += 3;
    object_update_box(slow);
    object_update_box(fast);
    object_move(b);
    // The body is carried by the larger of the two moves, 3 pixels, from 200 to 203.
    EXPECT_EQ(b->x, 203);
}

TEST_F(Physics, BreakablePlatformStartsBreakingUnderABodyOnly) {
    map(FLAT);
    // With no tick the platform never advances its own timer, so a timer of 1 can only come from
    // the physics when the body lands on it.
    table[OBJ_PLATFORM_BREAKABLE] = {.list = LIST_SOLID, .init = nullptr, .tick = nullptr};
    Object *p = solid(200, 120, -32, 31, 0, 0, 0, 0, OBJ_PLATFORM_BREAKABLE);
    Object *b = body(T_BODY, 200, 80);
    step(20);
    EXPECT_TRUE(b->contact_flags & CONTACT_GROUND);
    EXPECT_EQ(p->timer, 1);
}

TEST_F(Physics, BumpsIntoTheSidesAndTheBottomOfABox) {
    map(FLAT);
    solid(200, 200, -16, 15, -16, 15);  // x 184 to 215, y 184 to 215, floating over the floor
    solid(100, 60, -16, 15, -16, 15);   // x 84 to 115, y 44 to 75
    // Steps up to 60 times and reports whether the contact bit showed up.
    auto until = [](Object *o, uint8_t bit) {
        for (int i = 0; i < 60; ++i) {
            step();
            if (o->contact_flags & bit) return true;
        }
        return false;
    };
    Object *r = body(T_BODY, 150, 7 * 32 - 16, 256, 0);
    EXPECT_TRUE(until(r, CONTACT_WALL));
    // The body's box rows 186 to 223 overlap the floating box's rows 184 to 215, so its side
    // blocks the walk.
    EXPECT_EQ(r->abs_x2, 183) << "the step ends touching the box";
    EXPECT_EQ(r->vx, 0);
    object_delete(r);
    Object *l = body(T_BODY, 260, 7 * 32 - 16, -256, 0);
    EXPECT_TRUE(until(l, CONTACT_WALL));
    EXPECT_EQ(l->abs_x1, 216);
    EXPECT_EQ(l->vx, 0);
    object_delete(l);
    // The floater starts with its head at 118, under the box at x 84 to 115, and rises 3 pixels a
    // step.
    Object *u = body(T_FLOATER, 100, 140, 0, -768);
    EXPECT_TRUE(until(u, CONTACT_CEILING));
    EXPECT_EQ(u->abs_y1, 76) << "stopped under the box";
    EXPECT_EQ(u->vy, 0);
}

TEST_F(Physics, PushingTheCrate) {
    map(FLAT);
    // The crate spans x 184 to 215 and sits on the floor with its bottom at 223.
    Object *crate = solid(200, 7 * 32 - 16, -16, 15, -16, 15, 0, 0, OBJ_PUSHABLE);
    Object *b = body(T_BODY, 150, 7 * 32 - 16, 512, 0);
    // Stepping stops in the first step the crate gets a speed, so the values below are those of
    // the push step.
    for (int i = 0; i < 40 && crate->vx == 0; ++i) step();
    EXPECT_EQ(crate->vx, 256);
    EXPECT_EQ(b->vx, 64);
    EXPECT_EQ(b->abs_x2 + 1, crate->abs_x1) << "this step ends touching the crate";
}

// A solid object coming down on something standing on the ground.
TEST_F(Physics, CrushedUnderADescendingSolidObject) {
    struct Case {
        const char *name;
        unsigned type;
        bool dies;
    };
    const Case cases[] = {
        {"the player dies", T_BODY, true},
        {"another object only stops for the step", T_ITEM_BODY, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        map(FLAT);
        Object *b = body(c.type, 200, 7 * 32 - 16);
        step(2);
        ASSERT_TRUE(b->contact_flags & CONTACT_GROUND);
        // The crusher spans x 176 to 223 and comes down 2 pixels a step; the loop stops once its
        // bottom reaches the body's top at 186.
        const Object *crusher = solid(200, 100, -24, 23, -16, 16, 0, 512);
        for (int i = 0; i < 60 && crusher->abs_y2 < b->abs_y1; ++i) step();
        ASSERT_GE(crusher->abs_y2, b->abs_y1);
        const bool dead = (b->state_flags & PF_DEAD) != 0;
        EXPECT_EQ(dead, c.dies);
        if (c.dies) {
            // A dead body loses its active box and is thrown upward at 1280.
            EXPECT_FALSE(b->contact_flags & CONTACT_HITBOX);
            EXPECT_EQ(b->vy, -1280);
        } else {
            EXPECT_EQ(b->y, 7 * 32 - 16) << "it did not move in the step the box came down";
        }
        object_delete_all();
    }
}

TEST_F(Physics, PinballBounces) {
    map({"............", "............", "............", "........#...", "........#...",
         "........#...", "........#...", "############"});
    settings.cheats = CHEAT_PINBALL;
    // One pixel above standing height with vy 1024, the move would put the feet 3 pixels into the
    // floor.
    Object *f = body(T_FLOATER, 100, 7 * 32 - 16 - 1, 0, 1024);
    game_dither = 0;
    object_move(f);
    // The fall speed is reversed and reduced by 256: 1024 becomes -768.
    EXPECT_EQ(f->vy, 256 - 1024);
    EXPECT_TRUE(f->state_flags & OBJECT_BOUNCED);
    EXPECT_TRUE(f->contact_flags & CONTACT_GROUND);
    object_delete(f);

    // The right edge starts at 254, and the move of 2 pixels at vx 512 reaches the wall at x 256
    // in rows 3 to 6; game_dither is still 0.
    Object *w = body(T_FLOATER, 256 - 9, 7 * 32 - 16, 512, 0);
    object_move(w);
    // The horizontal speed is reversed and raised in size by 256, and the bounce adds an upward
    // 256.
    EXPECT_EQ(w->vx, -768);
    EXPECT_EQ(w->vy, -256);
    EXPECT_TRUE(w->state_flags & OBJECT_BOUNCED);
}

TEST_F(Physics, SpiderWallTest) {
    struct Case {
        char tile;
        bool facing_left;
        bool lower;
        int expected;
    };
    const Case cases[] = {
        {'#', false, false, 1}, {'#', true, false, 1}, {'>', true, false, 1}, {'<', false, false, 1},
        {'a', false, false, 1}, {'A', false, false, 1}, {'c', true, false, 1}, {'C', true, false, 1},
        {'b', false, false, 0}, {'b', false, true, 1}, {'c', false, false, 0}, {'c', false, true, 1},
        {'a', true, false, 0},  {'a', true, true, 1},  {'d', true, false, 0},  {'d', true, true, 1},
        {'d', false, true, 0},  {'b', true, true, 0},  {'.', false, true, 0},  {'=', true, true, 0},
    };
    for (const Case &c : cases) {
        // The wall cell sits at column 4 (facing right) or column 2 (facing left), row 3.
        std::vector<std::string> rows(8, std::string(12, '.'));
        // The test cell sits beside column 3, on the side the object faces.
        rows[3][c.facing_left ? 2 : 4] = c.tile;
        map(rows);
        // x 112 is column 3's centre; y 104 or 116 picks the upper or lower half of row 3.
        Object *o = body(T_FLOATER, 3 * 32 + 16, 3 * 32 + (c.lower ? 20 : 8));
        // The box is widened to the whole column (x 96 to 127), so its facing edge is flush with
        // the test cell; object_update_box refreshes the absolute box.
        o->box_x1 = -16;
        o->box_x2 = 15;
        object_update_box(o);
        if (c.facing_left) o->state_flags |= OBJECT_FACING_LEFT;
        EXPECT_EQ(object_wall_climbable(o), c.expected)
            << "tile " << c.tile << (c.facing_left ? " facing left" : " facing right")
            << (c.lower ? " lower half" : " upper half");
        // With y -4 the test point lies above the map, which always gives 0.
        o->y = -4;
        EXPECT_EQ(object_wall_climbable(o), 0) << "above the map";
        object_delete_all();
    }
}

// Objects are built on the stack here, with no map and no type table, so only the pure helpers are
// tested.
TEST(PhysicsSpeed, AccelerateFrictionAndOverlap) {
    struct Case {
        int vx, accel, max, expected;
    };
    // Acceleration stops at max; a speed already past max in the same direction is left as it is
    // (700 stays 700), while pushing against it is allowed (-700 becomes -668).
    const Case accel[] = {
        {0, 32, 640, 32}, {630, 32, 640, 640}, {700, 32, 640, 700}, {-700, 32, 640, -668},
        {0, -32, 640, -32}, {-630, -32, 640, -640}, {-700, -32, 640, -700}, {100, 0, 640, 100},
    };
    for (const Case &c : accel) {
        Object o{};
        o.vx = c.vx;
        object_accelerate(&o, c.accel, c.max);
        EXPECT_EQ(o.vx, c.expected) << c.vx << " by " << c.accel;
    }
    // Friction takes the amount off the speed's size and stops at zero instead of crossing it (20
    // becomes 0, not -12).
    const int friction[][3] = {{100, 32, 68}, {20, 32, 0}, {-20, 32, 0}, {-100, 32, -68}, {0, 32, 0}};
    for (const auto &f : friction) {
        Object o{};
        o.vx = f[0];
        object_friction(&o, f[1]);
        EXPECT_EQ(o.vx, f[2]) << f[0];
    }
    Object a{}, b{};
    object_set_hitbox(&a, -7, 7, -22, 15);
    // b's zero-size box is the single point (14, 37), right of a's box, which spans x -7 to 7 and
    // y -22 to 15.
    b.x = 14;
    b.y = 37;
    object_set_hitbox(&b, 0, 0, 0, 0);
    EXPECT_EQ(object_overlap(&a, &b), 0);
    // At (7, 15) the point lies on a's bottom-right corner, so edges count as overlapping.
    b.x = 7;
    b.y = 15;
    object_update_box(&b);
    EXPECT_EQ(object_overlap(&a, &b), 1) << "edges touch";
    // object_set_hitbox turned b's box on, so clearing contact_flags is what makes it inactive.
    b.contact_flags = 0;
    EXPECT_EQ(object_overlap(&a, &b), 0) << "inactive box";
}

}  // namespace
