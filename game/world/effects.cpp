// The short-lived objects other behaviours spawn: enemy shots, explosions and the map damage they do,
// debris, smoke and sparkles, with the three shared ticks (ballistic, drift, countdown); and the
// level decorations (scenery, the crusher's warning sign).
#include "game/world/effects.h"

#include "engine/media/sound.h"
#include "game/world/behaviours.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"
#include "game/world/platforms.h"
#include "game/world/tiles.h"

namespace {

struct Offset {
    int dx, dy;
};

// The corners an explosion breaks, and the points of the 3 by 3 cells around a big explosion.
constexpr Offset EXPLOSION_POINTS[4] = {{-16, -16}, {16, -16}, {-16, 16}, {16, 16}};
constexpr Offset BIG_EXPLOSION_POINTS[9] = {
    {-32, -32}, {0, -32}, {31, -32}, {-32, 0}, {0, 0}, {31, 0}, {-32, 31}, {0, 31}, {31, 31},
};

// A bridge cell and its neighbours, joined again in this order.
constexpr Offset REJOIN_ORDER[9] = {
    {0, 0}, {-1, 0}, {1, 0}, {0, -1}, {0, 1}, {-1, -1}, {1, -1}, {-1, 1}, {1, 1},
};

int floor_cell(int pixels) {
    return pixels >= 0 ? pixels / LEVEL_CELL_PIXELS : -((-pixels + LEVEL_CELL_PIXELS - 1) / LEVEL_CELL_PIXELS);
}

void shot_init(Object *obj, int half, int anim) {
    object_set_hitbox(obj, -half, half, -half, half);
    object_set_anim(obj, object_anim(anim));
}

}  // namespace

void explosion_break_at(int x, int y) {
    MapCell *cell = level_cell_at(x, y);
    if (cell->flags & CELL_OBSTRUCTION) platform_obstruction_break(cell, x, y);
    if (cell->type != TILE_BRIDGE) return;
    // The broken cell is drawn empty, so it collides as empty: spikes on the bridge made it solid,
    // and kept, that would be a wall nobody sees.
    cell->type = TILE_EMPTY;
    cell->flags &= uint8_t(~CELL_SOLID);
    const int column = floor_cell(x), row = floor_cell(y);
    for (const Offset &o : REJOIN_ORDER) level_autojoin(column + o.dx, row + o.dy);
}

void enemy_mortar_init(Object *obj) { shot_init(obj, 6, ANIM_MORTAR); }

void enemy_mortar_tick(Object *obj) {
    if (object_is_far(obj)) {
        object_delete(obj);
        return;
    }
    object_move(obj);
    obj->vy += EFFECT_GRAVITY;
    if ((obj->state_flags & PROJECTILE_TOUCHED_PLAYER) || (obj->contact_flags & CONTACT_ANY)) {
        object_spawn(OBJ_EXPLOSION, obj->x, obj->y, 0);
        object_delete(obj);
    }
}

void enemy_gas_init(Object *obj) { shot_init(obj, 8, ANIM_TOXIC_GAS); }

void enemy_fireball_init(Object *obj) { shot_init(obj, 8, ANIM_FIREBALL); }

void enemy_projectile_tick(Object *obj) {
    object_move(obj);
    if (++obj->timer == PROJECTILE_LIFE) object_delete(obj);
}

void explosion_init(Object *obj) {
    object_set_hitbox(obj, -16, 16, -16, 16);
    object_set_anim(obj, object_anim(ANIM_EXPLOSION));
    obj->timer = EXPLOSION_LIFE;
    for (const Offset &o : EXPLOSION_POINTS) explosion_break_at(obj->x + o.dx, obj->y + o.dy);
    if (obj->type == OBJ_EXPLOSION) sound_play_at(SND_EXPLOSION, obj->x, obj->y);
}

void explosion_big_init(Object *obj) {
    object_set_hitbox(obj, -32, 32, -32, 32);
    object_set_anim(obj, object_anim(ANIM_BIG_EXPLOSION));
    obj->timer = BIG_EXPLOSION_LIFE;
    for (const Offset &o : BIG_EXPLOSION_POINTS) explosion_break_at(obj->x + o.dx, obj->y + o.dy);
    sound_play_at(SND_BIG_EXPLOSION, obj->x, obj->y);
}

void debris_gear_init(Object *obj) { object_set_anim(obj, object_anim(ANIM_SCRAP_GEAR)); }

void debris_spring_init(Object *obj) { object_set_anim(obj, object_anim(ANIM_SCRAP_SPRING)); }

void smoke_init(Object *obj) {
    object_set_anim(obj, object_anim(ANIM_SMOKE));
    obj->timer = SMOKE_LIFE;
}

void sparkle_init(Object *obj) {
    object_set_anim(obj, object_anim(ANIM_SPARKLE));
    obj->timer = SPARKLE_LIFE;
}

void hazard_warning_init(Object *obj) { object_set_anim(obj, object_anim(ANIM_WARNING)); }

void scenery_small_tick(Object *obj) {
    if (!obj->frame) object_set_anim(obj, level_theme_sprite(THEME_ANIM_SCENERY_SMALL));
}

void scenery_big_tick(Object *obj) {
    if (!obj->frame) object_set_anim(obj, level_theme_sprite(THEME_ANIM_SCENERY_BIG));
}

void object_tick_ballistic(Object *obj) {
    obj->x += game_step_frac(obj->vx);
    obj->y += game_step_frac(obj->vy);
    obj->vy += EFFECT_GRAVITY;
    if (object_is_far(obj)) object_delete(obj);
}

void object_tick_drift(Object *obj) {
    obj->x += game_step_frac(obj->vx);
    obj->y += game_step_frac(obj->vy);
    if (--obj->timer == 0) object_delete(obj);
}

void object_tick_countdown(Object *obj) {
    if (--obj->timer == 0) object_delete(obj);
}
