// Object physics. A move turns the speeds into this step's whole pixels (dithered) and walks them one
// pixel at a time, a vertical pixel and then a horizontal one per pass, so that objects stop exactly
// at the surfaces of the 32-pixel cells and follow slope halves. Before the walk, the solid objects
// of list 3 are met once: landing on them, bumping into them, being carried or crushed by them.
#include "game/world/physics.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/settings.h"
#include "engine/media/sound.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/player.h"
#include "game/world/player_links.h"

namespace {

constexpr int SOUND_PINBALL = 10;

// Any collision value at or beyond TILE_TYPE_COUNT behaves as an empty cell.
int tile_at(int x, int y) {
    const int t = level_collision_at(x, y);
    return t < TILE_TYPE_COUNT ? t : int(TILE_EMPTY);
}

bool is_full(int t) { return t == TILE_SOLID || t == TILE_BELT_LEFT || t == TILE_BELT_RIGHT; }
bool is_falling(int t) {
    return t == TILE_NWSE_1 || t == TILE_NWSE_2 || t == TILE_NWSE_1_BG || t == TILE_NWSE_2_BG;
}
bool is_rising(int t) {
    return t == TILE_NESW_1 || t == TILE_NESW_2 || t == TILE_NESW_1_BG || t == TILE_NESW_2_BG;
}
bool is_slope(int t) { return is_falling(t) || is_rising(t); }
bool is_one_way(int t) { return t == TILE_FLOOR_BG || t == TILE_BRIDGE; }

// The floor table for a cell type and a pixel's place inside its cell.
bool floor_of(int t, int px, int r) {
    switch (t) {
    case TILE_SOLID:
    case TILE_BELT_LEFT:
    case TILE_BELT_RIGHT: return true;
    case TILE_NWSE_1:
    case TILE_NWSE_1_BG: return r >= px / 2;
    case TILE_NWSE_2:
    case TILE_NWSE_2_BG: return r - 15 > px / 2;
    case TILE_NESW_1:
    case TILE_NESW_1_BG: return r >= (31 - px) / 2;
    case TILE_NESW_2:
    case TILE_NESW_2_BG: return r - 15 > (31 - px) / 2;
    case TILE_FLOOR_BG:
    case TILE_BRIDGE: return r == 0;
    default: return false;
    }
}

// Walks an edge from the anchor coordinate a to the edge coordinate e: one point per cell row or
// column that the edge crosses, the anchor's own one excluded, e itself last. `test` answers -1 to go
// on, or the result. -1 when nothing decided.
template <class Test>
int scan_edge(int a, int e, Test test) {
    // Both ends in the same 32-pixel band means the edge crosses no cell boundary, so nothing is
    // tested. For example, a = 40 and e = 100 test 72 and then 100.
    if ((a & ~31) == (e & ~31)) return -1;
    if (e > a) {
        for (int p = a + 32; p < e; p += 32)
            if (int r = test(p); r >= 0) return r;
    } else {
        for (int p = a - 32; p > e; p -= 32)
            if (int r = test(p); r >= 0) return r;
    }
    return test(e);
}

template <class Pred>
bool any_along(int a, int e, Pred pred) {
    return scan_edge(a, e, [&](int p) { return pred(p) ? 1 : -1; }) == 1;
}

bool pinball() { return (settings.cheats & CHEAT_PINBALL) != 0; }

void pinball_sound(const Object *obj) {
    if (obj->list == LIST_ENEMY || obj->list == LIST_PLAYER) sound_play_ui(SOUND_PINBALL);
}

// Landing on a floor or a solid object; `dy` is what was left of this step's fall.
void land(Object *obj, int dy) {
    // In pinball mode the landing reflects: vy 1024 becomes -768. The bounce flag and sound need
    // more than one pixel of fall left.
    if (pinball()) {
        const bool bounced = dy > 1;
        if (bounced) pinball_sound(obj);
        obj->state_flags = uint8_t(bounced ? obj->state_flags | OBJECT_BOUNCED
                                           : obj->state_flags & ~OBJECT_BOUNCED);
        obj->vy = 256 - obj->vy;
    } else {
        obj->vy = 0;
        obj->state_flags &= uint8_t(~OBJECT_BOUNCED);
    }
    obj->contact_flags |= CONTACT_ANY | CONTACT_GROUND;
}

// Keeps the largest move in the solid's direction of travel. A solid with vx 0 carries nothing.
void carry_with(int *carry, const Object *s, int sdx) {
    if (s->vx < 0) *carry = std::min(*carry, sdx);
    if (s->vx > 0) *carry = std::max(*carry, sdx);
}

// Tests the row just above the box at the anchor column and at one point per cell column toward
// each box edge.
bool ceiling_blocks(const Object *obj) {
    const int h = obj->y + obj->box_y1 - 1;
    auto test = [h](int p) { return physics_ceiling(p, h) != 0; };
    return test(obj->x) || any_along(obj->x, obj->x + obj->box_x1, test) ||
           any_along(obj->x, obj->x + obj->box_x2, test);
}

void ledge_bits(Object *obj) {
    const int b = obj->y + obj->box_y2;
    const int p = b + 1;
    int left = obj->x + obj->box_x1;
    int right = obj->x + obj->box_x2;
    // On a slope under the anchor, or a slope under a side, that side is measured at the anchor
    // column instead of the box edge.
    if (is_slope(tile_at(obj->x, b))) left = right = obj->x;
    if (is_slope(tile_at(left, p))) left = obj->x;
    if (is_slope(tile_at(right, p))) right = obj->x;
    // Solid floor under a side clears its bit as a platform under it does: an object standing on
    // the ground beside a one-way platform whose edge its box reaches is not at a ledge.
    const auto side = [obj, p](int column, uint8_t bit) {
        if (physics_is_floor(column, p)) {
            obj->contact_flags &= uint8_t(~bit);
        } else {
            obj->contact_flags |= bit;
        }
    };
    side(left, CONTACT_NO_FLOOR_LEFT);
    side(right, CONTACT_NO_FLOOR_RIGHT);
    // A missing floor under either side marks the object as standing at a ledge.
    if (obj->contact_flags & (CONTACT_NO_FLOOR_LEFT | CONTACT_NO_FLOOR_RIGHT))
        obj->contact_flags |= CONTACT_LEDGE;
}

// The solid objects of list 3, met once before the pixel walk. Returns false when obj was crushed
// (the move ends at once).
bool meet_solids(Object *obj, int *dx, int *dy, int *carry, bool was_on_ground) {
    // The box before this step's move, since obj has not moved yet.
    const int left = obj->x + obj->box_x1;
    const int right = obj->x + obj->box_x2;
    const int feet = obj->y + obj->box_y2 + 1;
    for (Object *s = object_list_head(LIST_SOLID); s; s = s->next) {
        if (s == obj || !(s->contact_flags & CONTACT_HITBOX)) continue;
        // The solid's own move this step, taken from the same dither, so it matches the pixels the
        // solid itself will walk.
        const int sdx = game_step_frac(s->vx);
        const int sdy = game_step_frac(s->vy);
        // A box of zero height is a one-way platform: it is only ever landed on, never bumped.
        if (s->box_y1 == s->box_y2) {
            // A one-way platform: its top before its own move lies within this step's fall.
            const int top = s->abs_y1 - sdy;
            // For example, with feet at 100 and dy 6, a platform now at 103 that moved down 3 had
            // its top at 100. That is within the fall, so dy becomes 3 and the object ends on the
            // platform's new top. The horizontal test also uses the platform's old span.
            if (*dy >= 0 && left <= s->abs_x2 - sdx && right >= s->abs_x1 - sdx && feet <= top &&
                top <= feet + *dy) {
                *dy = s->abs_y1 - feet;
                land(obj, *dy);
                // A box lying inside the platform's edges has floor under that side.
                if (obj->abs_x1 >= s->abs_x1) obj->contact_flags &= uint8_t(~CONTACT_NO_FLOOR_LEFT);
                if (obj->abs_x2 <= s->abs_x2) obj->contact_flags &= uint8_t(~CONTACT_NO_FLOOR_RIGHT);
                carry_with(carry, s, sdx);
                // Touching an idle breakable platform starts its timer. Probes test without
                // triggering it.
                if (s->type == OBJ_PLATFORM_BREAKABLE && s->timer == 0 && obj->list != LIST_PROBE)
                    s->timer = 1;
            }
            continue;
        }
        // The solid's top reaches upward by its downward step plus one. For example, sdy 4 gives
        // ext 5, so a falling solid still meets an object that is up to 5 pixels above it.
        const int ext = sdy <= 0 ? 1 : sdy + 1;
        if (!(obj->abs_x1 <= s->abs_x2 && obj->abs_x2 >= s->abs_x1 && obj->abs_y1 <= s->abs_y2 &&
              s->abs_y1 - ext <= obj->abs_y2))
            continue;
        // The object's bottom lies above the solid's reach, so it lands: y is set so that the
        // bottom row sits just above the solid's top.
        if (*dy >= 0 && obj->abs_y2 < s->abs_y1 + ext + *dy) {
            land(obj, *dy);
            obj->y = s->abs_y1 - obj->box_y2 - 1;
            if (obj->abs_x1 >= s->abs_x1) obj->contact_flags &= uint8_t(~CONTACT_NO_FLOOR_LEFT);
            if (s->abs_x2 >= obj->abs_x2) obj->contact_flags &= uint8_t(~CONTACT_NO_FLOOR_RIGHT);
            carry_with(carry, s, sdx);
            *dy = 0;
        } else if (*dy < 0 && (s->abs_y1 > obj->y || obj->abs_y2 < s->abs_y1 + ext + *dy)) {
            // Rising past its top edge: nothing.
        } else if (obj->x < s->abs_x1) {
            obj->contact_flags |= CONTACT_ANY | CONTACT_WALL;
            *dx = s->abs_x1 - obj->box_x2 - 1 - obj->x;
            obj->vx = 0;
            // Pushing a crate sets the crate to 1 pixel per step and slows the pusher to a quarter
            // pixel.
            if (s->type == OBJ_PUSHABLE && obj->list != LIST_PROBE) {
                s->vx = 256;
                obj->vx = 64;
            }
        } else if (obj->x > s->abs_x2) {
            obj->contact_flags |= CONTACT_ANY | CONTACT_WALL;
            *dx = s->abs_x2 - obj->box_x1 + 1 - obj->x;
            obj->vx = 0;
            if (s->type == OBJ_PUSHABLE && obj->list != LIST_PROBE) {
                s->vx = -256;
                obj->vx = -64;
            }
        } else if (obj->y >= s->abs_y2) {
            // A solid coming down on an object that stands on ground crushes it. The player dies,
            // an enemy is destroyed, and the move stops without walking.
            if (was_on_ground || (obj->contact_flags & CONTACT_GROUND)) {
                if (obj->list == LIST_PLAYER) player_kill(obj);
                if (obj->list == LIST_ENEMY) enemy_destroy(obj);
                return false;
            }
            // The head meets a solid that moves down at least as fast as the object falls. The
            // object stops against its underside.
            if (sdy >= *dy) {
                obj->contact_flags |= CONTACT_ANY | CONTACT_CEILING;
                obj->vy = 0;
                *dy = 0;
                obj->y = s->abs_y2 - obj->box_y1 + 1;
            }
        }
    }
    return true;
}

// Enemies stop at crates instead of walking into them.
void stop_at_crates(Object *obj, int *dx) {
    for (Object *k = object_list_head(LIST_SOLID); k; k = k->next) {
        if (k->type != OBJ_PUSHABLE || !object_overlap(obj, k)) continue;
        // For example, with the crate's box starting at 200 and the enemy's right edge at 190, dx
        // is capped at 9, so the enemy stops at 199.
        if (obj->x + *dx < k->x) {
            if (*dx > k->abs_x1 - obj->abs_x2 - 1) {
                if (*dx > 0) obj->contact_flags |= CONTACT_WALL;
                obj->vx = 0;
                *dx = k->abs_x1 - obj->abs_x2 - 1;
            }
        } else if (*dx < k->abs_x2 - obj->abs_x1 + 1) {
            if (*dx < 0) obj->contact_flags |= CONTACT_WALL;
            obj->vx = 0;
            *dx = k->abs_x2 - obj->abs_x1 + 1;
        }
    }
}

// Each pass moves at most one vertical and then one horizontal pixel, so a diagonal move checks
// every pixel it passes. A blocked axis drops its remaining pixels while the other axis goes on.
void pixel_walk(Object *obj, int dx, int dy) {
    while (dx != 0 || dy != 0) {
        if (dy > 0) {
            if (object_on_floor(obj)) {
                land(obj, dy);
                dy = 0;
            } else {
                ++obj->y;
                --dy;
            }
        } else if (dy < 0) {
            if (ceiling_blocks(obj)) {
                // A pinball ceiling hit reflects vy around 256: -768 becomes 1024.
                if (pinball()) {
                    pinball_sound(obj);
                    obj->state_flags |= OBJECT_BOUNCED;
                    obj->vy = 256 - obj->vy;
                } else {
                    obj->vy = 0;
                }
                obj->contact_flags |= CONTACT_ANY | CONTACT_CEILING;
                dy = 0;
            } else {
                --obj->y;
                ++dy;
            }
        }
        if (dx > 0) {
            if (object_probe_right(obj)) {
                if (obj->vx > 0) {
                    // A pinball wall hit reflects vx and adds an upward kick of one pixel per
                    // step. For example, vx 512 becomes -768.
                    if (pinball()) {
                        pinball_sound(obj);
                        obj->vy -= 256;
                        obj->state_flags |= OBJECT_BOUNCED;
                        obj->vx = -256 - obj->vx;
                    } else {
                        obj->vx = 0;
                    }
                }
                obj->contact_flags |= CONTACT_ANY | CONTACT_WALL;
                dx = 0;
            } else {
                ++obj->x;
                --dx;
            }
        } else if (dx < 0) {
            if (object_probe_left(obj)) {
                if (obj->vx < 0) {
                    if (pinball()) {
                        pinball_sound(obj);
                        obj->vy -= 256;
                        obj->state_flags |= OBJECT_BOUNCED;
                        obj->vx = 256 - obj->vx;
                    } else {
                        obj->vx = 0;
                    }
                }
                obj->contact_flags |= CONTACT_ANY | CONTACT_WALL;
                dx = 0;
            } else {
                --obj->x;
                ++dx;
            }
        }
    }
}

// One pixel sideways: the wall test of the leading side, then slopes under the feet. `dir` is +1
// (right) or -1 (left).
int probe_side(Object *obj, int dir) {
    const bool right = dir > 0;
    const int wall_x = right ? obj->x + obj->box_x2 + 1 : obj->x + obj->box_x1 - 1;
    auto wall = [&](int y) { return right ? physics_right_wall(wall_x, y) != 0 : physics_left_wall(wall_x, y) != 0; };
    // The leading wall is tested at the anchor row and at each cell row up to the box top. The
    // rows below the anchor are tested further on, at the end of the flat-ground path.
    if (wall(obj->y) || any_along(obj->y, obj->y + obj->box_y1, wall)) return 1;

    auto uphill = [right](int t) { return right ? is_rising(t) : is_falling(t); };
    auto downhill = [right](int t) { return right ? is_falling(t) : is_rising(t); };
    const int b = obj->y + obj->box_y2;
    // On an uphill slope whose surface the feet have entered, the object rises one pixel so it
    // keeps walking up. A ceiling above the head blocks it instead.
    if (uphill(tile_at(obj->x, b))) {
        if (!physics_is_floor(obj->x, b)) return 0;
        // The feet are inside the surface: climb one pixel unless the head would enter a ceiling.
        if (physics_ceiling(obj->x, obj->y + obj->box_y1 - 1)) return 1;
        --obj->y;
        return 0;
    }
    // The ground ahead does not fall away, so only the lower part of the leading edge remains to
    // be tested for walls.
    if (!downhill(tile_at(obj->x, b + 1))) return any_along(obj->y, b, wall) ? 1 : 0;
    if (!physics_is_floor(obj->x, b + 1)) return 0;
    const int next_x = obj->x + dir;
    const int t2 = tile_at(next_x, b + 1);
    if (is_full(t2)) return 0;
    // Going downhill, the object drops one pixel unless the next column already has floor at that
    // row, which happens at the top row of a one-way cell or on a shallower slope. A full cell
    // ahead needs no drop.
    if (is_slope(t2) || is_one_way(t2)) {
        if (!physics_is_floor(next_x, b + 1)) ++obj->y;
    } else {
        ++obj->y;
    }
    return 0;
}

}  // namespace

// The & 31 keeps the in-cell position between 0 and 31, even for negative coordinates.
int physics_is_floor(int x, int y) { return floor_of(tile_at(x, y), x & 31, y & 31) ? 1 : 0; }

// Slopes act as walls only on their leftmost column, for rows below the surface there. NWSE_1
// blocks from row 1 and NWSE_2 from row 17.
int physics_right_wall(int x, int y) {
    const int t = tile_at(x, y);
    if (is_full(t)) return 1;
    const int r = y & 31;
    if ((x & 31) != 0) return 0;
    if ((t == TILE_NWSE_2 || t == TILE_NWSE_2_BG) && r > 16) return 1;
    if ((t == TILE_NWSE_1 || t == TILE_NWSE_1_BG) && r > 0) return 1;
    return 0;
}

// The mirror of the right wall: slopes block only on column 31 of their cell.
int physics_left_wall(int x, int y) {
    const int t = tile_at(x, y);
    if (is_full(t)) return 1;
    const int r = y & 31;
    if ((x & 31) != 31) return 0;
    if ((t == TILE_NESW_2 || t == TILE_NESW_2_BG) && r > 16) return 1;
    if ((t == TILE_NESW_1 || t == TILE_NESW_1_BG) && r > 0) return 1;
    return 0;
}

int physics_ceiling(int x, int y) {
    const int t = tile_at(x, y);
    if (is_full(t)) return 1;
    // Slope cells stop a rising head only on their bottom row.
    return is_slope(t) && (y & 31) == 31 ? 1 : 0;
}

int object_on_floor(Object *obj) {
    const int p = obj->y + obj->box_y2 + 1;
    if (physics_is_floor(obj->x, p)) return 1;
    // On and just above slopes only the anchor counts.
    if (is_slope(tile_at(obj->x, obj->y + obj->box_y2 + 2))) return 0;
    auto test = [p](int x) {
        const int t = tile_at(x, p);
        if (is_slope(t)) return 0;
        if (is_full(t)) return 1;
        // A slope along an edge answers no and ends the scan. A full cell answers yes. A one-way
        // cell counts only on its top row, and anything else lets the scan continue.
        if (is_one_way(t) && (p & 31) == 0) return 1;
        return -1;
    };
    int r = scan_edge(obj->x, obj->x + obj->box_x1, test);
    if (r < 0) r = scan_edge(obj->x, obj->x + obj->box_x2, test);
    return r > 0 ? 1 : 0;
}

int object_probe_right(Object *obj) { return probe_side(obj, 1); }

int object_probe_left(Object *obj) { return probe_side(obj, -1); }

void object_accelerate(Object *obj, int accel, int max) {
    if (accel > 0) {
        // Speeds already beyond max are kept, not cut. For example, vx 300 with max 256 and accel
        // 16 stays 300.
        if (obj->vx < max) obj->vx = std::min(obj->vx + accel, max);
    } else if (accel < 0) {
        if (obj->vx > -max) obj->vx = std::max(obj->vx + accel, -max);
    }
}

void object_friction(Object *obj, int friction) {
    // Moves toward 0 and stops there without changing sign.
    if (obj->vx > 0) obj->vx = std::max(obj->vx - friction, 0);
    else if (obj->vx < 0) obj->vx = std::min(obj->vx + friction, 0);
}

void object_set_hitbox(Object *obj, int x1, int x2, int y1, int y2) {
    obj->box_x1 = x1;
    obj->box_x2 = x2;
    obj->box_y1 = y1;
    obj->box_y2 = y2;
    // The flag makes the object take part in overlaps, solid meetings, the pixel walk and the
    // audio marks.
    obj->contact_flags |= CONTACT_HITBOX;
    object_update_box(obj);
}

void object_update_box(Object *obj) {
    obj->abs_x1 = obj->x + obj->box_x1;
    obj->abs_x2 = obj->x + obj->box_x2;
    obj->abs_y1 = obj->y + obj->box_y1;
    obj->abs_y2 = obj->y + obj->box_y2;
}

int object_overlap(const Object *a, const Object *b) {
    if (!(a->contact_flags & CONTACT_HITBOX) || !(b->contact_flags & CONTACT_HITBOX)) return 0;
    // Inclusive boxes taken from abs_ values, which refresh only at object_update_box or at the
    // end of an update.
    return b->abs_x2 >= a->abs_x1 && a->abs_x2 >= b->abs_x1 && b->abs_y2 >= a->abs_y1 &&
                   a->abs_y2 >= b->abs_y1
               ? 1
               : 0;
}

int object_wall_climbable(const Object *obj) {
    if (obj->y < 0) return 0;
    // In the lower half of a cell, the steeper slope tiles can be climbed as well as solid ones.
    const bool lower = (obj->y & 31) > 15;
    if (!(obj->state_flags & OBJECT_FACING_LEFT)) {
        const int t = tile_at(obj->abs_x2 + 1, obj->y);
        if (t == TILE_SOLID || t == TILE_NWSE_1 || t == TILE_NWSE_1_BG || is_full(t)) return 1;
        return lower && (t == TILE_NWSE_2 || t == TILE_NESW_1 || t == TILE_NWSE_2_BG || t == TILE_NESW_1_BG);
    }
    const int t = tile_at(obj->abs_x1 - 1, obj->y);
    if (t == TILE_SOLID || t == TILE_NESW_1 || t == TILE_NESW_1_BG || is_full(t)) return 1;
    return lower && (t == TILE_NWSE_1 || t == TILE_NESW_2 || t == TILE_NWSE_1_BG || t == TILE_NESW_2_BG);
}

void object_move(Object *obj) {
    // A boxless object skips every collision and just adds this step's pixels.
    if (!(obj->contact_flags & CONTACT_HITBOX)) {
        obj->contact_flags &= uint8_t(~(CONTACT_ANY | CONTACT_GROUND | CONTACT_WALL | CONTACT_CEILING));
        obj->x += game_step_frac(obj->vx);
        obj->y += game_step_frac(obj->vy);
        return;
    }
    bool belt_left = false, belt_right = false;
    // Belts move only objects that stood on ground at the end of the previous move.
    if (obj->contact_flags & CONTACT_GROUND) {
        // The cell's own type: a belt marked solid by something else still runs.
        const int a = level_cell_at(obj->abs_x1, obj->abs_y2 + 1)->type;
        const int b = level_cell_at(obj->abs_x2, obj->abs_y2 + 1)->type;
        belt_left = a == TILE_BELT_LEFT || b == TILE_BELT_LEFT;
        belt_right = a == TILE_BELT_RIGHT || b == TILE_BELT_RIGHT;
    }
    const bool was_on_ground = (obj->contact_flags & CONTACT_GROUND) != 0;
    // Every contact bit except CONTACT_HITBOX is rebuilt during this move.
    obj->contact_flags &= CONTACT_HITBOX;

    int dx = game_step_frac(obj->vx);
    int dy = game_step_frac(obj->vy);
    if (belt_left) dx -= game_step_frac(BELT_SPEED);
    if (belt_right) dx += game_step_frac(BELT_SPEED);

    // Both sides start without floor; meet_solids clears a side that stands on a solid.
    obj->contact_flags |= CONTACT_NO_FLOOR_LEFT | CONTACT_NO_FLOOR_RIGHT;
    int carry = 0;
    if (!meet_solids(obj, &dx, &dy, &carry, was_on_ground)) return;

    // When no solid was landed on, the bits are cleared. ledge_bits sets them again later when the
    // object is on tile ground.
    if (!(obj->contact_flags & CONTACT_GROUND))
        obj->contact_flags &= uint8_t(~(CONTACT_NO_FLOOR_LEFT | CONTACT_NO_FLOOR_RIGHT));
    dx += carry;
    // A crate carried by a solid also gains the carry as speed, at 256 per pixel.
    if (obj->type == OBJ_PUSHABLE) obj->vx += carry * 256;
    if (obj->list == LIST_ENEMY) stop_at_crates(obj, &dx);

    pixel_walk(obj, dx, dy);

    // Ground is checked only when the object is not rising, so a jump starting from the floor is
    // not marked grounded.
    if (obj->vy >= 0 && object_on_floor(obj)) {
        obj->contact_flags |= CONTACT_GROUND;
        if (obj->list == LIST_ENEMY || obj->list == LIST_PROBE || obj->list == LIST_PLAYER)
            ledge_bits(obj);
    }
    // A final probe toward the direction of travel. In pinball mode the speed is kept.
    if ((obj->vx > 0 && object_probe_right(obj)) || (obj->vx < 0 && object_probe_left(obj))) {
        obj->contact_flags |= CONTACT_WALL;
        if (!pinball()) obj->vx = 0;
    }
    if (obj->contact_flags & (CONTACT_GROUND | CONTACT_WALL)) obj->contact_flags |= CONTACT_ANY;
    object_update_box(obj);
}
