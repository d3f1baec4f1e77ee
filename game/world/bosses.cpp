// The vehicle bosses and what they share. A boss waits as a dormant trigger (types 21 to 25) with no
// hit points until a player enters the open column around it; it then drives in for 128 steps, gets
// its hit points, waits and revs, and at step 256 changes its `type` in place to the active vehicle,
// keeping the hitbox of the trigger. Beating it records the next scene at once and ends the level 240
// steps later, after the explosions. The order of the game_random calls below is part of the
// behaviour: replays depend on it.
#include "game/world/bosses.h"

#include "engine/media/draw.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/savegame.h"
#include "game/flow/tally.h"
#include "game/world/behaviours.h"
#include "game/world/effects.h"
#include "game/world/enemies.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"
#include "game/world/player.h"

const char *const boss_anim_names[BOSS_ANIM_COUNT] = {
    "bulldozer_idle", "bulldozer_drive", "bulldozer_dead", "truck_idle", "truck_drive", "truck_shoot",
    "truck_dead", "helicopter_back", "helicopter_center", "helicopter_front", "helicopter_dead",
    "grenade_drop", "grenade_idle", "ship_side", "ship_body", "ship_window", "cabin_side", "cabin_body",
    "oil_truck_idle", "oil_truck_drive", "oil_truck_dead", "oil_trailer_idle", "oil_trailer_drive",
    "driller_idle", "driller_drill", "driller_jump", "driller_dead", "mrevil_base", "mrevil_flame",
    "mrevil_launcher_idle", "mrevil_launcher_shoot", "mrevil_hand_idle", "mrevil_hand_punch_1",
    "mrevil_hand_punch_2", "mrevil_hand_punch_3", "mrevil_evil_idle", "mrevil_evil_shoot",
    "mrevil_evil_panic", "missile_in", "missile_out", "driver",
};

namespace {

constexpr int MUSIC_BOSS = 8;
constexpr int MUSIC_FINAL_BOSS = 9;
constexpr int GRAVITY = 64;
constexpr int TRIGGER_RISE = 24;
constexpr int DRIVE_STEP = 2;
constexpr int TRAILER_GAP = 64;
constexpr int DRIVER_GAP = 28;
constexpr int FINAL_BOSS_DEPTH = 256;

const BossLinks REAL_LINKS = {
    .editor_level = level_test_play_level,
    .next_scene = save_next_scene,
    .level_complete = game_level_complete,
    .add_enemy = tally_add_enemy,
    .change_music = game_change_music,
};

struct BossState {
    SpriteSet *set;
    const AnimFrame *anims[BOSS_ANIM_COUNT];
    const BossLinks *links;  // null: REAL_LINKS
};
BossState bosses;

// One constant per difficulty: easy, normal, hard.
int per_difficulty(int easy, int normal, int hard) {
    const int d = game_difficulty();
    return d <= 0 ? easy : d == 1 ? normal : hard;
}

bool has(const Object *o, uint8_t bit) { return (o->state_flags & bit) != 0; }
bool facing_left(const Object *o) { return has(o, OBJECT_FACING_LEFT); }
int toward_facing(const Object *o, int v) { return facing_left(o) ? -v : v; }
void turn(Object *o) { o->state_flags ^= OBJECT_FACING_LEFT; }
void set_anim(Object *o, int index) { object_set_anim(o, boss_anim(index)); }
bool on_ground(const Object *o) { return (o->contact_flags & CONTACT_GROUND) != 0; }

// Per dormant type 21 to 25: the active type and the animations of the drive-in, waiting and revving.
struct DormantRow {
    uint32_t active;
    int drive_in, waiting, revving;
};
constexpr DormantRow DORMANT[5] = {
    {OBJ_BULLDOZER, BANIM_BULLDOZER_DRIVE, BANIM_BULLDOZER_IDLE, BANIM_BULLDOZER_DRIVE},
    {OBJ_TRUCK, BANIM_TRUCK_DRIVE, BANIM_TRUCK_IDLE, BANIM_TRUCK_DRIVE},
    {OBJ_HELICOPTER, BANIM_HELICOPTER_FRONT, BANIM_HELICOPTER_CENTER, BANIM_HELICOPTER_CENTER},
    {OBJ_OIL_TRUCK, BANIM_OIL_TRUCK_DRIVE, BANIM_OIL_TRUCK_IDLE, BANIM_OIL_TRUCK_DRIVE},
    {OBJ_DRILLER, BANIM_DRILLER_DRILL, BANIM_DRILLER_IDLE, BANIM_DRILLER_DRILL},
};

bool open_cell(int column, int row) {
    const uint8_t t = level_cell_at_tile(column, row)->type;
    return t == TILE_EMPTY || t == TILE_EMPTY_BG;
}

int floor_div(int v, int d) { return v >= 0 ? v / d : -((-v + d - 1) / d); }

// The trigger zone: the open cells of the boss's column between the closed cells above and below.
void measure_zone(Object *o) {
    uint16_t width = 0, height = 0;
    level_get_map_size(&width, &height);
    const int col = floor_div(o->x, LEVEL_CELL_PIXELS);
    const int row0 = floor_div(o->y, LEVEL_CELL_PIXELS);
    int top = row0;
    while (top > 0 && open_cell(col, top)) --top;
    int bottom = row0;
    while (bottom < int(height) - 1 && open_cell(col, bottom)) ++bottom;
    object_set_hitbox(o, -40, 39, top * LEVEL_CELL_PIXELS - o->y,
                      bottom * LEVEL_CELL_PIXELS + LEVEL_CELL_PIXELS - 1 - o->y);
    o->state_flags |= BOSS_ZONE_MEASURED;
}

void place_trailer(Object *truck) {
    Object *t = truck->link;
    if (!t) return;
    t->x = truck->x + (facing_left(truck) ? TRAILER_GAP : -TRAILER_GAP);
    t->y = truck->y;
    object_update_box(t);
}

// What the last hit does, and the trailer's fire: the boss starts dying and throws its driver out.
void beat(Object *b) {
    b->health = 0;
    b->hurt_timer = 0;
    b->timer = 0;
    b->state_flags |= BOSS_DYING;
    object_spawn(OBJ_DRIVER, b->x + (facing_left(b) ? -DRIVER_GAP : DRIVER_GAP), b->y, b->state_flags & 1);
    boss_links().add_enemy(BOSS_POINTS);
    player_reset_death_streak();
    if (!boss_links().editor_level()) boss_links().next_scene();
}

}  // namespace

void boss_set_links(const BossLinks *links) { bosses.links = links; }

const BossLinks &boss_links() { return bosses.links ? *bosses.links : REAL_LINKS; }

void boss_load_sprites() {
    spriteset_free(bosses.set);
    const BossLinks *links = bosses.links;
    bosses = {};
    bosses.links = links;
    bosses.set = spriteset_load("graphics/bosses");
    for (int i = 0; i < BOSS_ANIM_COUNT; ++i) bosses.anims[i] = spriteset_find_anim(bosses.set, boss_anim_names[i]);
}

void boss_free_sprites() {
    if (bosses.set) spriteset_free(bosses.set);
    bosses.set = nullptr;
    for (const AnimFrame *&a : bosses.anims) a = nullptr;
}

const AnimFrame *boss_anim(int index) {
    if (index < 0 || index >= BOSS_ANIM_COUNT) return nullptr;
    return bosses.anims[index];
}

// ---- Shared hit and death handling ------------------------------------------------------------

void boss_take_hit(Object *boss) {
    if (!boss || boss->health == 0) return;
    // A stomped driver only gives its points: going through the death branch would throw another
    // driver and advance the savegame a second time.
    if (boss->type == OBJ_DRIVER) {
        boss->health = 0;
        boss_links().add_enemy(BOSS_POINTS);
        return;
    }
    boss->health -= 1;
    if (boss->health != 0) {
        sound_play_ui(SND_BREAK);
        boss->hurt_timer = BOSS_HURT_STEPS;
        return;
    }
    beat(boss);
}

// The hurt timer is left to the object update, which counts it down every step: counting it here too
// would halve the 60 steps of invulnerability that a hit gives.
bool boss_update_common(Object *b) {
    if (!has(b, BOSS_DYING)) return false;
    if (b->timer % 4 == 0) {
        const unsigned r1 = game_random(uint16_t(b->abs_y2 - b->abs_y1));
        const unsigned r2 = game_random(uint16_t(b->abs_x2 - b->abs_x1));
        Object *s = object_spawn(OBJ_SMOKE, b->abs_x1 + int(r2), b->abs_y1 + int(r1), 0);
        object_set_anim(s, object_anim(ANIM_EXPLOSION));
    }
    if (b->timer % 8 == 0) sound_play_at(SND_EXPLOSION, b->x, b->y);
    if (++b->timer != BOSS_DYING_STEPS) return false;
    sound_play_at(SND_BIG_EXPLOSION, b->x, b->y);
    const int cx = (b->abs_x1 + b->abs_x2) >> 1;
    const int cy = (b->abs_y1 + b->abs_y2) >> 1;
    object_set_anim(object_spawn(OBJ_SMOKE, cx, cy, 0), object_anim(ANIM_BIG_EXPLOSION));
    for (int i = 0; i < 32; ++i) {
        const int a = int(game_random(1536));
        const int bb = int(game_random(1536));
        const int c = int(game_random(1));
        Object *d = object_spawn(OBJ_SCRAP_GEAR + unsigned(c), cx, cy, a < 768 ? 1 : 0);
        d->vx = a - 768;
        d->vy = bb - 1536;
    }
    game_shake(32);
    boss_links().level_complete();
    object_delete(b);
    return true;
}

// ---- Dormant bosses ---------------------------------------------------------------------------

void boss_dormant_init(Object *o) {
    o->y -= TRIGGER_RISE;
    // The rows below are not read yet while the level loads; the first tick measures again.
    measure_zone(o);
    o->state_flags &= uint8_t(~BOSS_ZONE_MEASURED);
    o->health = 0;
}

void boss_dormant_tick(Object *o) {
    if (!has(o, BOSS_ZONE_MEASURED) && o->timer == 0) measure_zone(o);
    const bool oil = o->type == OBJ_BOSS_SPAWN_4;
    // A boss beaten while it drives in (the trailer's fire) only dies; waking again would re-arm it.
    if (has(o, BOSS_DYING)) {
        if (oil) place_trailer(o);
        Object *trailer = o->link;
        if (boss_update_common(o) && oil && trailer) object_delete(trailer);
        return;
    }
    if (o->timer == 0) {
        // The first player in the zone wakes it; a second one must not move it another 256 pixels.
        bool woke = false;
        for (Object *p = object_list_head(LIST_PLAYER); p; p = p->next) {
            if (!object_overlap(o, p)) continue;
            if (o->type == OBJ_BOSS_SPAWN_6) {
                object_spawn(OBJ_MREVIL, o->x, o->y + FINAL_BOSS_DEPTH, o->state_flags & 1);
                boss_links().change_music(MUSIC_FINAL_BOSS);
                object_delete(o);
                return;
            }
            o->timer = 1;
            o->x += facing_left(o) ? BOSS_DRIVE_DISTANCE : -BOSS_DRIVE_DISTANCE;
            object_set_hitbox(o, -40, 39, -16, 39);
            if (o->type != OBJ_BOSS_HELICOPTER) boss_links().change_music(MUSIC_BOSS);
            woke = true;
            break;
        }
        if (woke && oil) {
            Object *t = object_spawn(OBJ_OIL_TRAILER, o->x + (facing_left(o) ? TRAILER_GAP : -TRAILER_GAP), o->y,
                                     o->state_flags & 1);
            o->link = t;
            t->link = o;
        }
        return;
    }
    if (o->type < OBJ_BOSS_SPAWN_1 || o->type > OBJ_BOSS_SPAWN_5) return;
    const DormantRow &row = DORMANT[o->type - OBJ_BOSS_SPAWN_1];
    if (o->timer <= BOSS_DRIVE_IN_END) {
        set_anim(o, row.drive_in);
        o->x += toward_facing(o, DRIVE_STEP);
    } else {
        if (boss_update_common(o)) return;
        set_anim(o, o->timer <= BOSS_WAITING_END ? row.waiting : row.revving);
        if (o->type != OBJ_BOSS_HELICOPTER) o->vy += GRAVITY;
        object_move(o);
    }
    ++o->timer;
    if (o->timer == BOSS_DRIVE_IN_END) {
        o->health = BOSS_HIT_POINTS[per_difficulty(0, 1, 2)];
    } else if (o->timer == BOSS_ACTIVE_AT) {
        o->type = row.active;
        o->timer = 0;
        if (o->type == OBJ_HELICOPTER) o->health -= HELICOPTER_HIT_POINT_LOSS;
    }
    if (oil) place_trailer(o);
}

// ---- Bulldozer: charges from wall to wall, faster as it is hurt -------------------------------

void boss_bulldozer_tick(Object *o) {
    if (boss_update_common(o)) return;
    if (has(o, BOSS_DYING)) {
        set_anim(o, BANIM_BULLDOZER_DEAD);
        return;
    }
    const int h = int(o->health);
    const bool bouncing = has(o, BOSS_BOUNCING);
    o->vx = bouncing ? 0 : toward_facing(o, per_difficulty(1280 - 64 * h, 1536 - 96 * h, 1792 - 128 * h));
    o->vy += GRAVITY;
    object_move(o);
    if (!bouncing && (o->contact_flags & CONTACT_WALL)) {
        o->state_flags |= BOSS_BOUNCING;
        o->contact_flags &= uint8_t(~CONTACT_GROUND);
        o->vy = -768;
        sound_play_at(SND_CRASH, o->x, o->y);
        game_shake(16);
    } else if (bouncing && on_ground(o)) {
        o->state_flags &= uint8_t(~BOSS_BOUNCING);
        turn(o);
    }
    set_anim(o, has(o, BOSS_BOUNCING) ? BANIM_BULLDOZER_IDLE : BANIM_BULLDOZER_DRIVE);
}

// ---- Truck: stands and fires bouncing barrels -------------------------------------------------

void boss_truck_tick(Object *o) {
    if (boss_update_common(o)) return;
    if (has(o, BOSS_DYING)) {
        set_anim(o, BANIM_TRUCK_DEAD);
        return;
    }
    if (o->timer == 0) {
        Object *shot = object_spawn(OBJ_BOUNCING_HAZARD, o->x + toward_facing(o, 16), o->y - 16, o->state_flags & 1);
        shot->vx += toward_facing(o, int(game_random(128)) + 128);
        shot->vy = -int(game_random(512));
        sound_play_at(SND_SHOOT, o->x, o->y);
    }
    if (++o->timer == per_difficulty(150, 120, 90)) o->timer = 0;
    o->vy += GRAVITY;
    object_move(o);
    set_anim(o, o->timer < 6 ? BANIM_TRUCK_SHOOT : BANIM_TRUCK_IDLE);
}

// ---- Helicopter: hovers over the player, drops grenades, backs off when hit -------------------

void boss_helicopter_tick(Object *o) {
    if (boss_update_common(o)) return;
    if (has(o, BOSS_DYING)) {
        set_anim(o, BANIM_HELICOPTER_DEAD);
        return;
    }
    const int a = per_difficulty(16, 24, 32);
    const Object *p = object_list_head(LIST_PLAYER);
    if (!p) {
        o->state_flags &= uint8_t(~BOSS_RETREATING);
        o->vx += a;
    } else {
        if (o->hurt_timer != 0) o->state_flags |= BOSS_RETREATING;
        else if (p->y > o->y) o->state_flags &= uint8_t(~BOSS_RETREATING);
        const bool retreat = has(o, BOSS_RETREATING);
        if (has(p, OBJECT_DYING)) o->vx += a;
        else if (o->x > p->x) o->vx += retreat ? a : -a;
        else if (o->x < p->x) o->vx += retreat ? -a : a;
    }
    if (o->vx < -1024) o->vx = -1024;
    if (o->vx > 1024) o->vx = 1024;
    object_move(o);
    if (++o->timer == 60) {
        o->timer = 0;
        sound_play_at(SND_DROP, o->x, o->y);
        object_spawn(OBJ_GRENADE, o->x, o->y + 32, 0);
    }
    const int ahead = facing_left(o) ? -o->vx : o->vx;
    set_anim(o, ahead > 63 ? BANIM_HELICOPTER_FRONT : ahead < -63 ? BANIM_HELICOPTER_BACK : BANIM_HELICOPTER_CENTER);
}

void boss_grenade_init(Object *o) { object_set_hitbox(o, -16, 15, -16, 15); }

void boss_grenade_tick(Object *o) {
    o->vy += 128;
    object_move(o);
    if (!on_ground(o)) {
        set_anim(o, BANIM_GRENADE_DROP);
        return;
    }
    set_anim(o, BANIM_GRENADE_IDLE);
    if (++o->timer != 60) return;
    object_set_hitbox(o, -24, 24, -128, 15);
    for (Object *p = object_list_head(LIST_PLAYER); p; p = p->next) {
        if (has(p, OBJECT_DYING) || !object_overlap(o, p)) continue;
        p->state_flags |= PF_JUMPING;
        p->vy = -2048;
    }
    for (int i = 0; i < 16; ++i) {
        const int vx = int(game_random(256)) - 128;
        const int vy = int(game_random(1024)) - 2048;
        const unsigned type = game_random(1) == 0 ? OBJ_SCRAP_SPRING : OBJ_SCRAP_GEAR;
        Object *d = object_spawn(type, o->x, o->y, vx >= 0 ? 1 : 0);
        d->vx = vx;
        d->vy = vy;
    }
    object_spawn(OBJ_BIG_EXPLOSION, o->x, o->y, 0);
    object_delete(o);
}

// ---- Oil truck and trailer: pushes toward the player, smashes walls, burns ----------------------

void boss_oil_truck_tick(Object *o) {
    place_trailer(o);
    Object *trailer = o->link;
    if (boss_update_common(o)) {
        if (trailer) object_delete(trailer);
        return;
    }
    if (has(o, BOSS_DYING)) {
        set_anim(o, BANIM_OIL_TRUCK_DEAD);
        return;
    }
    const int a = per_difficulty(8, 12, 16);
    const Object *p = object_list_head(LIST_PLAYER);
    o->vx += (p && p->x < o->x) ? -a : a;
    const int before = o->vx;
    o->vy += GRAVITY;
    object_move(o);
    object_update_box(o);
    if (o->contact_flags & CONTACT_WALL) {
        o->vx = before >> 1;
        if (before != 0) {
            const int x = before > 0 ? o->abs_x2 + 1 : o->abs_x1 - 1;
            for (int dy : {-56, -24, 8}) explosion_break_at(x, o->y + dy);
        }
        sound_play_ui(SND_BREAK);
        game_shake(16);
    }
    if (++o->timer == 4) {
        o->timer = 0;
        object_spawn(OBJ_TOXIC_GAS, o->x, o->y - 24, 0)->vy = -512;
    }
    set_anim(o, BANIM_OIL_TRUCK_DRIVE);
}

void boss_trailer_init(Object *o) { object_set_hitbox(o, -64, 63, -24, 31); }

void boss_trailer_tick(Object *o) {
    for (Object *p = object_list_head(LIST_PLAYER); p; p = p->next)
        if (object_overlap(o, p)) player_hurt_by(p, o->x);
    if (o->timer == 0) {
        for (const Object *h = object_list_head(LIST_HAZARD); h; h = h->next) {
            if (h->type != OBJ_FIRE || !object_overlap(o, h)) continue;
            o->timer = 1;
            object_spawn(OBJ_BIG_EXPLOSION, o->x, o->y + 16, 0);
            break;
        }
    } else {
        if (o->timer % 8 == 0) {
            const int w = o->abs_x2 - o->abs_x1;
            const int h = o->abs_y2 - o->abs_y1;
            const int r1 = int(game_random(unsigned(h >> 1)));
            const int r2 = int(game_random(unsigned(w >> 1)));
            object_spawn(OBJ_BIG_EXPLOSION, o->x - (w >> 2) + r2, o->y - (w >> 2) + r1 + 16, 0);
        }
        Object *truck = o->link;
        if (o->timer == 32 && truck && !has(truck, BOSS_DYING)) beat(truck);
        ++o->timer;
    }
    const Object *truck = o->link;
    set_anim(o, truck && truck->type == OBJ_OIL_TRUCK ? BANIM_OIL_TRAILER_DRIVE : BANIM_OIL_TRAILER_IDLE);
}

// ---- Driller: drills, then jumps at the player and drills through the floor it lands on ---------

void boss_driller_tick(Object *o) {
    if (boss_update_common(o)) return;
    if (has(o, BOSS_DYING)) {
        set_anim(o, BANIM_DRILLER_DEAD);
        return;
    }
    // The speed of the jump, kept to bounce off walls in flight.
    int &remembered = o->home_x;
    const Object *p = object_list_head(LIST_PLAYER);
    if (has(o, BOSS_BOUNCING)) {
        if (on_ground(o)) {
            o->state_flags &= uint8_t(~BOSS_BOUNCING);
            o->timer = 0;
        }
        remembered = o->vx;
    } else {
        o->vx = 0;
        remembered = 0;
        if (++o->timer == 30) {
            for (int dx : {-40, -16, 16, 39}) explosion_break_at(o->x + dx, o->y + 48);
            o->state_flags |= BOSS_BOUNCING;
            o->contact_flags &= uint8_t(~CONTACT_GROUND);
            o->vy = -1792;
            const int d = per_difficulty(0, 1, 2);
            if (d >= 1 && p) {
                if (o->x > p->x) o->state_flags |= OBJECT_FACING_LEFT;
                else o->state_flags &= uint8_t(~OBJECT_FACING_LEFT);
            }
            if (d < 2) o->vx = toward_facing(o, 512);
            else if (p) o->vx = ((p->x - o->x) * 256) / 56;
            remembered = o->vx;
        }
    }
    o->vy += GRAVITY;
    object_move(o);
    if ((o->contact_flags & CONTACT_WALL) && !on_ground(o)) {
        o->vx = -remembered;
        turn(o);
    }
    set_anim(o, BANIM_DRILLER_DRILL);
}

// ---- The driver: thrown out of a beaten vehicle -----------------------------------------------

void boss_driver_init(Object *o) {
    set_anim(o, BANIM_DRIVER);
    o->vy = -768;
    o->vx = toward_facing(o, 384);
}
