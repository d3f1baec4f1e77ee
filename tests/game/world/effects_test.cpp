// Projectiles, explosions and particles on small maps with the real object table: how long each
// timed type lives, debris falling through the map and leaving out of view, the mortar shell
// bursting on its first contact without entering a solid cell, and the map damage of explosions
// (bridges broken and joined again exactly as a fresh load of the changed map would join them).
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "game/world/effects.h"
#include "game/world/physics.h"
#include "platform_world.h"

namespace {

using worldtest::centre;

const std::vector<std::string> ROOM = [] {
    std::vector<std::string> rows(11, std::string(24, '.'));
    rows.push_back(std::string(24, '#'));
    return rows;
}();

class Effects : public worldtest::PlatformWorld {
protected:
    // The eight pieces of every cell, row by row.
    static std::vector<uint8_t> pieces() {
        uint16_t w = 0, h = 0;
        level_get_map_size(&w, &h);
        std::vector<uint8_t> out;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c) {
                const MapCell *cell = level_cell_at_tile(c, r);
                out.insert(out.end(), cell->front, cell->front + 4);
                out.insert(out.end(), cell->base, cell->base + 4);
            }
        return out;
    }
    static bool alive(const Object *obj) {
        for (int list = 0; list < LIST_COUNT; ++list)
            for (Object *o = object_list_head(list); o; o = o->next)
                if (o == obj) return true;
        return false;
    }
};

// Steps from the spawn until the object is gone. Gas and fireballs that touched a player keep going.
TEST_F(Effects, LifetimesOfTimedTypes) {
    struct Case {
        unsigned type;
        int steps;
        bool touched;
    };
    const Case cases[] = {
        {OBJ_TOXIC_GAS, 28, false}, {OBJ_TOXIC_GAS, 28, true}, {OBJ_FIREBALL, 28, false},
        {OBJ_FIREBALL, 28, true},   {OBJ_EXPLOSION, 24, false}, {OBJ_BIG_EXPLOSION, 32, false},
        {OBJ_SMOKE, 24, false},     {OBJ_EXPLOSION_FX, 24, false}, {OBJ_SPARKLE_TRAIL, 20, false},
    };
    build(ROOM, {}, 6, 6);
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.touched ? " touched" : ""));
        Object *o = object_spawn(c.type, centre(6), centre(5), 0);
        o->vx = 256;
        if (c.touched) o->state_flags |= PROJECTILE_TOUCHED_PLAYER;
        int steps = 0;
        while (alive(o) && steps < 100) {
            worldtest::world_step();
            ++steps;
        }
        EXPECT_EQ(steps, c.steps);
    }
    EXPECT_EQ(object_list_head(LIST_PROJECTILE), nullptr);
}

// Debris and falling sparkles ignore the map: they drop through the floor and are removed in the
// first step they lie more than 256 pixels below the view.
TEST_F(Effects, BallisticObjectsFallThroughAndLeaveWhenFar) {
    std::vector<std::string> rows(40, std::string(24, '#'));
    for (int r = 0; r < 6; ++r) rows[r] = std::string(24, '.');
    build(rows, {}, 6, 3);
    game_camera.x = 0;
    game_camera.y = 0;
    const int limit = screen_height + 256;
    for (unsigned type : {unsigned(OBJ_SCRAP_GEAR), unsigned(OBJ_SCRAP_SPRING), unsigned(OBJ_SPARKLE),
                          unsigned(OBJ_PLATFORM_PIECE), unsigned(OBJ_OBSTRUCTION_PIECE)}) {
        SCOPED_TRACE(type);
        Object *o = object_spawn(type, centre(6), centre(3), 0);
        o->vx = 100;
        o->vy = -512;
        int last_y = o->y, last_vy = o->vy, steps = 0;
        bool inside_solid = false;
        while (alive(o) && steps < 200) {
            last_y = o->y;
            last_vy = o->vy;
            worldtest::world_step();
            ++steps;
            if (alive(o)) inside_solid |= level_collision_at(o->x, o->y) == TILE_SOLID;
        }
        EXPECT_LT(steps, 200);
        EXPECT_TRUE(inside_solid) << "no collision: it falls through the ground";
        EXPECT_LE(last_y, limit) << "not removed while near";
        EXPECT_GT(last_y + (last_vy >> 8) + 1, limit) << "removed as soon as it is far";
    }
}

// A mortar shell flies with gravity until its first contact, never entering a solid cell, and bursts
// into an explosion where it stopped; one far from the view is removed without a blast.
TEST_F(Effects, MortarBurstsOnFirstContact) {
    struct Case {
        const char *name;
        int x, y, vx, vy;
        bool crate, touched, far;
    };
    const Case cases[] = {
        {"wall", centre(3), centre(6), 2048, -256, false, false, false},
        {"floor", centre(10), centre(2), 0, 1024, false, false, false},
        {"ceiling", centre(12), centre(3), 128, -3000, false, false, false},
        {"crate", centre(10), centre(8), 1536, 0, true, false, false},
        {"player", centre(6), centre(4), 0, 0, false, true, false},
        {"far", centre(6) + 2000, centre(4), 0, 0, false, false, true},
    };
    std::vector<std::string> rows = ROOM;
    rows[0] = std::string(24, '#');
    for (int r = 0; r < 12; ++r) rows[r][20] = '#';
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        build(rows, c.crate ? std::vector<worldtest::Placed>{{14, 8, "pushable"}} : std::vector<worldtest::Placed>{}, 6, 6);
        game_camera.x = 0;
        game_camera.y = 0;
        if (c.crate) steps(40);
        Object *shell = object_spawn(OBJ_MORTAR, c.x, c.y, 0);
        shell->vx = c.vx;
        shell->vy = c.vy;
        if (c.touched) shell->state_flags |= PROJECTILE_TOUCHED_PLAYER;
        int last_x = shell->x, last_y = shell->y, steps_taken = 0;
        while (alive(shell) && steps_taken < 300) {
            worldtest::world_step();
            ++steps_taken;
            if (!alive(shell)) break;
            last_x = shell->x;
            last_y = shell->y;
            for (int x : {shell->abs_x1, shell->abs_x2})
                for (int y : {shell->abs_y1, shell->abs_y2})
                    ASSERT_NE(level_collision_at(x, y), TILE_SOLID) << "inside the map at step " << steps_taken;
        }
        ASSERT_FALSE(alive(shell));
        Object *blast = first(OBJ_EXPLOSION);
        if (c.far) {
            EXPECT_EQ(blast, nullptr);
            EXPECT_EQ(steps_taken, 1);
        } else {
            ASSERT_NE(blast, nullptr);
            EXPECT_EQ(count(OBJ_EXPLOSION), 1);
            if (!c.touched) {
                EXPECT_GT(steps_taken, 1);
            }
            // The blast appears where the last step left the shell (its position in the bursting step).
            EXPECT_LE(std::abs(blast->x - last_x), std::abs(c.vx >> 8) + 1);
            EXPECT_LE(std::abs(blast->y - last_y), 24);
        }
        level_free();
        object_delete_all();
    }
}

// An explosion breaks the bridge cells under its corners; the map's pieces then equal those of the
// changed map joined from scratch by the loader.
TEST_F(Effects, BridgeBrokenByAnExplosionJoinsLikeAFreshLoad) {
    std::vector<std::string> rows = ROOM;
    rows[7] = "......#--------#........";
    rows[8] = "......##......##........";
    for (unsigned type : {unsigned(OBJ_EXPLOSION), unsigned(OBJ_EXPLOSION_FX)}) {
        SCOPED_TRACE(type);
        build(rows);
        object_spawn(type, centre(9), centre(7), 0);
        const std::vector<uint8_t> after = pieces();
        std::vector<std::string> changed = rows;
        changed[7] = "......#--..----#........";
        EXPECT_EQ(level_cell_at_tile(9, 7)->type, TILE_EMPTY);
        EXPECT_EQ(level_cell_at_tile(10, 7)->type, TILE_EMPTY);
        EXPECT_EQ(level_cell_at_tile(8, 7)->type, TILE_BRIDGE) << "the left corners lie in the same cell";
        object_delete_all();
        build(changed);
        EXPECT_EQ(after, pieces());
        object_delete_all();
    }
}

// An explosion on a bridge cell with spikes on it breaks the cell as it breaks a plain bridge: the
// cell no longer collides, and the player standing on it falls through.
TEST_F(Effects, ABrokenBridgeCellCollidesAsEmptyWithSpikesOnItToo) {
    std::vector<std::string> rows(11, std::string(24, '.'));
    rows.push_back("########-###############");
    rows.push_back("########.###############");
    rows.push_back("########.###############");
    rows.push_back(std::string(24, '#'));
    for (const bool spiked : {false, true}) {
        SCOPED_TRACE(spiked ? "spikes on the bridge" : "a plain bridge");
        std::vector<worldtest::Placed> placed;
        if (spiked) placed.push_back({8, 11, "spikes_left"});
        build(rows, placed, 8, 10, true);
        Object *p = object_list_head(LIST_PLAYER);
        ASSERT_NE(p, nullptr);
        steps(30);
        ASSERT_LT(p->y, 11 * 32) << "stands on the bridge";
        EXPECT_EQ(level_collision_at(centre(8), centre(11)), spiked ? TILE_SOLID : TILE_BRIDGE);
        // The silent explosion hurts nobody, so nothing but the broken cell moves the player.
        object_spawn(OBJ_EXPLOSION_FX, centre(8), centre(11), 0);
        EXPECT_EQ(level_cell_at_tile(8, 11)->type, TILE_EMPTY);
        EXPECT_EQ(level_collision_at(centre(8), centre(11)), TILE_EMPTY);
        EXPECT_EQ(level_collision_at(centre(9), centre(11)), TILE_SOLID) << "the solid cell beside it stays";
        steps(60);
        EXPECT_GT(p->y, 13 * 32) << "fell through the broken cell";
        level_free();
        object_delete_all();
    }
}

// A big explosion breaks every obstruction and bridge in the 3 by 3 cells around it and nothing
// outside; an ordinary explosion at the same place breaks only the cells under its four corners.
TEST_F(Effects, ExplosionsBreakTheirCells) {
    std::vector<std::string> rows(12, std::string(24, '.'));
    std::vector<worldtest::Placed> placed;
    for (int r = 3; r <= 7; ++r)
        for (int c = 8; c <= 12; ++c) {
            if ((r + c) % 2) {
                rows[r][c] = '-';
            } else {
                placed.push_back({c, r, "obstruction"});
            }
        }
    struct Case {
        unsigned type;
        int x, y;
        int c1, r1, c2, r2;  // the broken block
    };
    const Case cases[] = {
        {OBJ_BIG_EXPLOSION, centre(10), centre(5), 9, 4, 11, 6},
        {OBJ_EXPLOSION, centre(10), centre(5), 10, 5, 11, 6},
        {OBJ_EXPLOSION, 10 * 32, 5 * 32, 9, 4, 10, 5},
    };
    for (const Case &k : cases) {
        SCOPED_TRACE(testing::Message() << k.type << " at " << k.x << "," << k.y);
        build(rows, placed);
        object_spawn(k.type, k.x, k.y, 0);
        int pieces_thrown = 0, broken_obstructions = 0;
        for (int r = 3; r <= 7; ++r)
            for (int c = 8; c <= 12; ++c) {
                const bool inside = c >= k.c1 && c <= k.c2 && r >= k.r1 && r <= k.r2;
                const MapCell *cell = level_cell_at_tile(c, r);
                if ((r + c) % 2) {
                    EXPECT_EQ(cell->type, inside ? TILE_EMPTY : TILE_BRIDGE) << c << "," << r;
                } else {
                    EXPECT_EQ(cell->flags, inside ? 0 : CELL_SOLID | CELL_OBSTRUCTION) << c << "," << r;
                    broken_obstructions += inside;
                }
            }
        for (Object *o = object_list_head(LIST_PARTICLE); o; o = o->next) pieces_thrown += o->type == OBJ_OBSTRUCTION_PIECE;
        EXPECT_EQ(pieces_thrown, 9 * broken_obstructions);
        level_free();
        object_delete_all();
    }
}

}  // namespace
