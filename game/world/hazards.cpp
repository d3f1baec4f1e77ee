// The dangers of a level: spikes on the four sides of a cell, the crusher, the liquid hazard, the
// bouncing hazard, fire, the falling stalactite, the floor and ceiling coils and the three buzzsaws.
// The cycling ones take their phase from the step counter plus the object's own offset, so every
// hazard of one kind moves in step across the level and one that comes back into view is where its
// kind is; the level flag puts one half a cycle behind.
#include <cstdlib>

#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/sound.h"
#include "game/flow/game.h"
#include "game/world/behaviours.h"
#include "game/world/hazards.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"
#include "game/world/player.h"
#include "game/world/player_links.h"

namespace {

constexpr uint8_t STALACTITE_FALLING = 0x04;
constexpr int STALACTITE_REACH_X = 32;
constexpr int STALACTITE_REACH_Y = 112;
constexpr int STALACTITE_WEIGHT = 48;
constexpr int BOUNCER_SPEED = 384;
constexpr int BOUNCER_JUMP = -1024;
constexpr int BOUNCER_WEIGHT = 64;
constexpr int CRUSHER_WARNING_BELOW = 128;
constexpr int HALF_CYCLE = 64;
constexpr int HALF_TURN = 128;
constexpr int LIQUID_CLUE_PERIOD = 32;

struct Box {
    int x1, x2, y1, y2;
};

// The spikes' strip: two pixels thick on the named edge, one outside the cell and one inside.
struct SpikesKind {
    uint32_t type;
    Box box;
    int anim;
};
constexpr SpikesKind SPIKES[] = {
    {OBJ_SPIKES_UP, {-16, 15, -17, -16}, ANIM_SPIKES_UP},
    {OBJ_SPIKES_DOWN, {-16, 15, 15, 16}, ANIM_SPIKES_DOWN},
    {OBJ_SPIKES_LEFT, {-17, -16, -16, 15}, ANIM_SPIKES_LEFT},
    {OBJ_SPIKES_RIGHT, {15, 16, -16, 15}, ANIM_SPIKES_RIGHT},
};

struct CoilKind {
    uint32_t type;
    Box box;
    int idle, ready, active;
};
constexpr CoilKind COILS[] = {
    {OBJ_FLOOR_COIL, {-48, 47, -16, 0}, ANIM_FLOOR_COIL_IDLE, ANIM_FLOOR_COIL_READY, ANIM_FLOOR_COIL_ACTIVE},
    {OBJ_CEILING_COIL, {-48, 47, 0, 16}, ANIM_CEILING_COIL_IDLE, ANIM_CEILING_COIL_READY,
     ANIM_CEILING_COIL_ACTIVE},
};
constexpr int COIL_READY_END = 32;
// The step after the active window, by difficulty.
constexpr int COIL_ACTIVE_END[3] = {64, 80, 96};

constexpr Box BUZZSAW_BOX = {-24, 23, -24, 23};

struct HazardState {
    HazardEnemyFn destroy_enemy;  // null: enemy_destroy
};
HazardState hazards;

void set_box(Object *obj, const Box &b) { object_set_hitbox(obj, b.x1, b.x2, b.y1, b.y2); }

// The half-cycle flag of the level: cleared, and the object runs `delay` steps behind its kind.
void take_level_flag(Object *obj, uint16_t delay) {
    if (!(obj->state_flags & OBJECT_FACING_LEFT)) return;
    obj->state_flags &= uint8_t(~OBJECT_FACING_LEFT);
    obj->timer = delay;
}

unsigned phase(const Object *obj, unsigned cycle) { return (obj->timer + game_frame_counter) % cycle; }

// Hurts each player whose box meets the hazard's; the knock-back points away from source_x, or
// nowhere in particular when the hazard passes the player's own x.
void hurt_players(const Object *obj, bool from_own_x) {
    for (Object *p = object_list_head(LIST_PLAYER); p; p = p->next)
        if (object_overlap(obj, p)) player_hurt_by(p, from_own_x ? p->x : obj->x);
}

const SpikesKind *spikes_of(const Object *obj) {
    for (const SpikesKind &k : SPIKES)
        if (k.type == obj->type) return &k;
    return nullptr;
}

const CoilKind &coil_of(const Object *obj) { return obj->type == OBJ_CEILING_COIL ? COILS[1] : COILS[0]; }

int difficulty_index() {
    const int d = game_difficulty();
    return d < 0 ? 0 : d > 2 ? 2 : d;
}

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

}  // namespace

void hazard_set_enemy_destroy(HazardEnemyFn fn) { hazards.destroy_enemy = fn; }

// ---- Spikes ---------------------------------------------------------------------------------------

void hazard_spikes_init(Object *obj) {
    const SpikesKind *k = spikes_of(obj);
    if (!k) return;
    set_box(obj, k->box);
    object_set_anim(obj, object_anim(k->anim));
    // Spikes stand on their own cell: it is solid ground whatever the tile there.
    level_cell_at(obj->x, obj->y)->flags |= CELL_SOLID;
}

void hazard_spikes_tick(Object *obj) {
    if (object_is_far(obj)) return;
    hurt_players(obj, true);
}

// ---- Crusher --------------------------------------------------------------------------------------

void hazard_crusher_init(Object *obj) {
    if (settings.video_flags & VIDEO_ZOOM) object_spawn(OBJ_WARNING, obj->x, obj->y + CRUSHER_WARNING_BELOW, 0);
    object_set_hitbox(obj, -32, 31, -48, 47);
    take_level_flag(obj, HALF_CYCLE);
}

void hazard_crusher_tick(Object *obj) {
    if (object_is_far(obj)) return;
    const int e = int(phase(obj, 128));
    const int old_y = obj->y;
    if (e < 16) {
        obj->y = obj->home_y + 6 * e;
    } else if (e < 24) {
        obj->y = obj->home_y + 96;
        if (e == 16) sound_play_at(SND_CRUSH, obj->x, obj->y + 32);
    } else if (e < 120) {
        obj->y = obj->home_y + 120 - e;
    } else {
        obj->y = obj->home_y;
        if (e == 120) sound_play_at(SND_WARNING_ALT, obj->x, obj->y + CRUSHER_WARNING_BELOW);
    }
    object_update_box(obj);
    // Riders are carried by the speed of this step's move.
    obj->vy = (obj->y - old_y) * 256;
    object_set_anim(obj, level_theme_sprite(THEME_ANIM_CRUSHER));
}

// ---- Liquid ---------------------------------------------------------------------------------------

void hazard_liquid_init(Object *obj) { object_set_hitbox(obj, -16, 15, -8, 15); }

void hazard_liquid_tick(Object *obj) {
    hurt_players(obj, true);
    // A lifetime runs out; placed liquid has none and lasts.
    if (obj->timer != 0 && --obj->timer == 0) {
        object_delete(obj);
        return;
    }
    // Every liquid cell shows the level's one liquid clock, so they ripple together.
    obj->frame = level_get_anim_frame();
    obj->frame_ticks = 65535;
    if ((settings.flags & FLAG_AUDIO_MODE) &&
        (game_frame_counter + 8u * unsigned(floor_div(obj->x, LEVEL_CELL_PIXELS))) % LIQUID_CLUE_PERIOD == 0)
        sound_play_at(SND_CLUE_LIQUID, obj->x, obj->y - 48);
}

// ---- Bouncing hazard ------------------------------------------------------------------------------

void hazard_bouncer_init(Object *obj) {
    object_set_hitbox(obj, -12, 11, -12, 11);
    obj->vx = (obj->state_flags & OBJECT_FACING_LEFT) ? -BOUNCER_SPEED : BOUNCER_SPEED;
}

void hazard_bouncer_tick(Object *obj) {
    if (object_is_far(obj)) return;
    object_set_hitbox(obj, -12, 11, -12, 11);
    object_set_anim(obj, level_theme_sprite(THEME_ANIM_BOUNCING_HAZARD));
    hurt_players(obj, false);
    for (Object *e = object_list_head(LIST_ENEMY); e; e = e->next)
        if (object_overlap(obj, e)) {
            (hazards.destroy_enemy ? hazards.destroy_enemy : enemy_destroy)(e);
            break;
        }
    const int old_vx = obj->vx;
    object_move(obj);
    if (obj->contact_flags & CONTACT_GROUND) {
        obj->vy = BOUNCER_JUMP;
        sound_play_at(SND_CRASH, obj->x, obj->y);
    } else {
        obj->vy += BOUNCER_WEIGHT;
    }
    if (obj->contact_flags & CONTACT_WALL) {
        obj->vx = -old_vx;
        obj->state_flags ^= OBJECT_FACING_LEFT;
        sound_play_at(SND_CRASH, obj->x, obj->y);
    }
}

// ---- Fire -----------------------------------------------------------------------------------------

void hazard_fire_init(Object *obj) { object_set_hitbox(obj, -8, 7, -12, 11); }

void hazard_fire_tick(Object *obj) {
    object_set_anim(obj, level_theme_sprite(THEME_ANIM_FIRE));
    hurt_players(obj, false);
}

// ---- Stalactite -----------------------------------------------------------------------------------

void hazard_stalactite_init(Object *obj) { object_set_hitbox(obj, -4, 3, -16, 7); }

void hazard_stalactite_tick(Object *obj) {
    object_set_anim(obj, level_theme_sprite(THEME_ANIM_STALACTITE));
    for (Object *p = object_list_head(LIST_PLAYER); p; p = p->next) {
        const int dx = p->x - obj->x;
        const int dy = p->y - obj->y;
        if (!(obj->state_flags & STALACTITE_FALLING) && std::abs(dx) <= STALACTITE_REACH_X && dy > 0 &&
            dy <= STALACTITE_REACH_Y) {
            obj->state_flags |= STALACTITE_FALLING;
            sound_play_at(SND_DROP, obj->x, obj->y);
        }
        if (object_overlap(obj, p)) player_hurt_by(p, obj->x);
    }
    if (!(obj->state_flags & STALACTITE_FALLING)) return;
    // No collision with the map: it drops through the floor and on out of view.
    obj->y += game_step_frac(obj->vy);
    obj->vy += STALACTITE_WEIGHT;
    object_update_box(obj);
    if (object_is_far(obj)) object_delete(obj);
}

// ---- Coils ----------------------------------------------------------------------------------------

void hazard_coil_init(Object *obj) {
    set_box(obj, coil_of(obj).box);
    take_level_flag(obj, HALF_CYCLE);
}

void hazard_coil_tick(Object *obj) {
    if (object_is_far(obj)) return;
    const CoilKind &k = coil_of(obj);
    const int e = int(phase(obj, 128));
    if (e < COIL_READY_END) {
        object_set_anim(obj, object_anim(k.ready));
        return;
    }
    if (e >= COIL_ACTIVE_END[difficulty_index()]) {
        object_set_anim(obj, object_anim(k.idle));
        return;
    }
    if (e == COIL_READY_END) sound_play_at(SND_SHOCK, obj->x, obj->y);
    object_set_anim(obj, object_anim(k.active));
    hurt_players(obj, false);
}

// ---- Buzzsaws -------------------------------------------------------------------------------------

void hazard_buzzsaw_init(Object *obj) {
    set_box(obj, BUZZSAW_BOX);
    const int anim = obj->type == OBJ_CEILING_BUZZSAW ? ANIM_CEILING_BUZZSAW
                     : obj->type == OBJ_FLOOR_BUZZSAW ? ANIM_FLOOR_BUZZSAW
                                                      : ANIM_BUZZSAW;
    object_set_anim(obj, object_anim(anim));
    take_level_flag(obj, HALF_TURN);
}

void hazard_buzzsaw_tick(Object *obj) {
    if (object_is_far(obj)) return;
    const unsigned turn = phase(obj, 256);
    // The sine is 1.0 = 256, so an eighth swings the saw 32 pixels either way.
    if (obj->type == OBJ_CEILING_BUZZSAW) obj->y = obj->home_y + sin_table[turn] / 8;
    else if (obj->type == OBJ_FLOOR_BUZZSAW) obj->y = obj->home_y + sin_table[255 - turn] / 8;
    object_update_box(obj);
    hurt_players(obj, false);
}
