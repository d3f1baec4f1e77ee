// The final boss: a flying machine with a pilot, two missile launchers, two punching hands, a base and
// a flame. It rises into view, chases the player while the launchers fire missiles that fly in from
// the background, and every 287 steps lunges and punches. The player cannot hurt it: a punch that
// lands on the main generator beats it. Every part's `link` is the machine; the parts are spawned
// after it in the same list, so they tick after it and follow its position of the same step.
#include <algorithm>

#include "engine/media/draw.h"
#include "engine/media/sound.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/world/behaviours.h"
#include "game/world/bosses.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"
#include "game/world/platforms.h"
#include "game/world/player.h"

namespace {

// These are pixel offsets of the parts from the machine. The launcher and hand offsets are
// mirrored by each part's OBJECT_FACING_LEFT bit.
constexpr int FLAME_BELOW = 56;
constexpr int PILOT_ABOVE = 8;
constexpr int LAUNCHER_SIDE = 56;
constexpr int LAUNCHER_ABOVE = 16;
constexpr int HAND_SIDE = 80;
constexpr int HAND_BELOW = 16;
// On each axis, velocity changes by 16 per step toward the first player and is clamped to ±512.
constexpr int CHASE_ACCEL = 16;
constexpr int CHASE_MAX = 512;
// Each launcher fires once per 64 steps: the left one at timer % 64 == 0, the right one 32 steps
// later.
constexpr int MISSILE_PERIOD = 64;
constexpr int LUNGE_STEPS = 12;
constexpr int AIM_ABOVE = 24;

bool has(const Object *o, uint8_t bit) { return (o->state_flags & bit) != 0; }
void set_anim(Object *o, int index) { object_set_anim(o, boss_anim(index)); }
// Always gives a non-negative remainder, so mod(-5, 64) is 59. This matters because the right
// launcher's shifted timer starts negative.
int mod(int v, int m) { return ((v % m) + m) % m; }
int clamp(int v, int lo, int hi) { return v < lo ? lo : v > hi ? hi : v; }
int toward(int from, int to, int step) { return from < to ? step : from > to ? -step : 0; }

// Only the first player is chased and aimed at, but a punch hurts every player it overlaps.
Object *first_player() { return object_list_head(LIST_PLAYER); }

// The impact of a punch: players are hurt, generators destroyed, and the first main generator under
// the fist beats the machine.
void impact(Object *m) {
    object_update_box(m);
    for (Object *p = object_list_head(LIST_PLAYER); p; p = p->next)
        if (object_overlap(m, p)) player_hurt_by(p, m->x);
    bool beaten = false;
    for (Object *d = object_list_head(LIST_DECOR); d; d = d->next) {
        if (!object_overlap(m, d)) continue;
        if (d->type == OBJ_GENERATOR) d->state_flags |= GENERATOR_DESTROYED;
        // Every overlapping plain generator is destroyed. The `beaten` flag limits the
        // main-generator branch to the first overlap, so points and next_scene are given at most
        // once per punch.
        if (d->type != OBJ_MAIN_GENERATOR || beaten) continue;
        d->state_flags |= GENERATOR_DESTROYED;
        beaten = true;
    }
    if (!beaten) return;
    m->state_flags |= BOSS_DYING;
    m->timer = FINAL_DYING_STEPS;
    boss_links().add_enemy(FINAL_POINTS);
    // The next scene is recorded at once unless this is an editor level. The level itself
    // completes only when `dying` runs out.
    if (!boss_links().editor_level()) boss_links().next_scene();
}

void dying(Object *m) {
    game_shake(32);
    const Object *p = first_player();
    if (!p) p = m;
    // Each step spawns an explosion at a random spot about 192 pixels either side and 120 above or
    // below the first player, or the machine if there is none.
    const int r1 = int(game_random(240));
    const int r2 = int(game_random(384));
    object_spawn(OBJ_EXPLOSION_FX, p->x - 192 + r2, p->y - 120 + r1, 0);
    // The sound plays when the timer is a multiple of 16, which is tested before the decrement.
    if (m->timer % 16 == 0) sound_play_ui(SND_EXPLOSION);
    if (--m->timer == 0) boss_links().level_complete();
}

void chase(Object *m) {
    if (const Object *p = first_player()) {
        m->vx = clamp(m->vx + toward(m->x, p->x, CHASE_ACCEL), -CHASE_MAX, CHASE_MAX);
        m->vy = clamp(m->vy + toward(m->y, p->y, CHASE_ACCEL), -CHASE_MAX, CHASE_MAX);
        m->x += game_step_frac(m->vx);
        m->y += game_step_frac(m->vy);
    }
    // The timer advances even when there is no player, so missiles keep firing and the attack
    // still comes.
    ++m->timer;
    if (m->timer % MISSILE_PERIOD == 0) object_spawn(OBJ_MISSILE, m->x - LAUNCHER_SIDE, m->y - LAUNCHER_ABOVE, 0);
    else if (m->timer % MISSILE_PERIOD == MISSILE_PERIOD / 2)
        object_spawn(OBJ_MISSILE, m->x + LAUNCHER_SIDE, m->y - LAUNCHER_ABOVE, 0);
    // After FINAL_CHASE_STEPS of chasing, the machine switches to attacking and the timer restarts
    // at 0.
    if (m->timer == FINAL_CHASE_STEPS) {
        m->state_flags |= FINAL_ATTACKING;
        m->timer = 0;
    }
}

void attack(Object *m) {
    const int t = m->timer;
    if (t == 0) {
        m->vx = m->vy = 0;
        const Object *p = first_player();
        if (p && !has(p, OBJECT_DYING)) {
            // The velocity is picked so that LUNGE_STEPS of movement reach AIM_ABOVE pixels above
            // the player. For a player 120 pixels right, vx = 120*256/12 = 2560. With no player,
            // or a dying one, the machine stays still.
            m->vx = ((p->x - m->x) * 256) / LUNGE_STEPS;
            m->vy = ((p->y - AIM_ABOVE - m->y) * 256) / LUNGE_STEPS;
        }
    } else if (t >= FINAL_LUNGE_FROM && t < FINAL_LUNGE_FROM + LUNGE_STEPS) {
        m->x += game_step_frac(m->vx);
        m->y += game_step_frac(m->vy);
    } else if (t == FINAL_IMPACT_AT) {
        impact(m);
    }
    if (++m->timer == FINAL_ATTACK_STEPS) {
        m->timer = 0;
        m->state_flags &= uint8_t(~FINAL_ATTACKING);
        // Flipping the facing bit after each attack alternates which hand punches, because a hand
        // punches only when its facing bit matches the machine's.
        m->state_flags ^= OBJECT_FACING_LEFT;
    }
}

Object *spawn_part(Object *m, unsigned type, int x, int y, unsigned facing) {
    Object *part = object_spawn(type, x, y, facing);
    part->link = m;
    return part;
}

}  // namespace

void boss_final_init(Object *m) {
    m->state_flags |= FINAL_RISING;
    m->timer = FINAL_RISE_STEPS;
    // Rising moves y directly and ignores vy. Chase later starts from this -512, so the machine
    // first drifts upward.
    m->vy = -512;
    // Facing 0 is the left launcher and facing 1 is the right one. The same holds for the hands.
    for (unsigned facing : {0u, 1u}) boss_final_launcher_tick(spawn_part(m, OBJ_MREVIL_LAUNCHER, m->x, m->y, facing));
    spawn_part(m, OBJ_MREVIL_FLAME, m->x, m->y + FLAME_BELOW, 0);
    spawn_part(m, OBJ_MREVIL_BASE, m->x, m->y, 0);
    boss_final_pilot_tick(spawn_part(m, OBJ_MREVIL_PILOT, m->x, m->y - PILOT_ABOVE, 0));
    for (unsigned facing : {0u, 1u}) boss_final_hand_tick(spawn_part(m, OBJ_MREVIL_HAND, m->x, m->y, facing));
    object_set_hitbox(m, -48, 47, -32, 31);
}

void boss_final_tick(Object *m) {
    if (has(m, BOSS_DYING)) {
        dying(m);
    } else if (has(m, FINAL_RISING)) {
        m->y -= 8;
        // home_y is moved along with y, 8 pixels per step, for FINAL_RISE_STEPS steps.
        m->home_y -= 8;
        if (--m->timer == 0) m->state_flags &= uint8_t(~FINAL_RISING);
    } else if (has(m, FINAL_ATTACKING)) {
        attack(m);
    } else {
        chase(m);
    }
}

void boss_final_base_init(Object *o) { set_anim(o, BANIM_MREVIL_BASE); }

void boss_final_flame_init(Object *o) { set_anim(o, BANIM_MREVIL_FLAME); }

void boss_final_part_follow(Object *o) {
    if (!o->link) return;
    o->x = o->link->x;
    o->y = o->link->y;
}

void boss_final_flame_follow(Object *o) {
    if (!o->link) return;
    o->x = o->link->x;
    o->y = o->link->y + FLAME_BELOW;
}

void boss_final_launcher_tick(Object *o) {
    const Object *m = o->link;
    if (!m) return;
    const bool right = has(o, OBJECT_FACING_LEFT);
    o->x = m->x + (right ? LAUNCHER_SIDE : -LAUNCHER_SIDE);
    o->y = m->y - LAUNCHER_ABOVE;
    // Shifting the right launcher by 32 aligns its cycle with its own shot. The shoot animation
    // then shows for the 48 steps starting at each shot, and throughout an attack.
    const int t = int(m->timer) - (right ? MISSILE_PERIOD / 2 : 0);
    const bool shooting = has(m, FINAL_ATTACKING) || mod(t, MISSILE_PERIOD) < 48;
    set_anim(o, shooting ? BANIM_MREVIL_LAUNCHER_SHOOT : BANIM_MREVIL_LAUNCHER_IDLE);
}

void boss_final_pilot_tick(Object *o) {
    const Object *m = o->link;
    if (!m) return;
    o->x = m->x;
    o->y = m->y - PILOT_ABOVE;
    if (has(m, BOSS_DYING)) set_anim(o, BANIM_MREVIL_EVIL_PANIC);
    else if (has(m, FINAL_RISING | FINAL_ATTACKING)) set_anim(o, BANIM_MREVIL_EVIL_IDLE);
    else set_anim(o, BANIM_MREVIL_EVIL_SHOOT);
}

void boss_final_hand_tick(Object *o) {
    const Object *m = o->link;
    // While the machine dies, the hands stay where they last were.
    if (!m || has(m, BOSS_DYING)) return;
    const bool right = has(o, OBJECT_FACING_LEFT);
    const int base_x = m->x + (right ? HAND_SIDE : -HAND_SIDE);
    const int base_y = m->y + HAND_BELOW;
    o->x = base_x;
    o->y = base_y;
    if (!has(m, FINAL_ATTACKING)) {
        const int h = o->timer;
        // The idle sway uses the hand's own timer, with sine at 4x and cosine at 2x speed. The
        // right hand's vertical sway is mirrored.
        const int sway = sin_table[(4 * h) & 255] >> 6;
        o->x = base_x + (cos_table[(2 * h) & 255] >> 6);
        o->y = right ? base_y - sway : base_y + sway;
        ++o->timer;
        set_anim(o, BANIM_MREVIL_HAND_IDLE);
        return;
    }
    // The hand facing the other way stays at its base during the attack.
    if ((o->state_flags & OBJECT_FACING_LEFT) != (m->state_flags & OBJECT_FACING_LEFT)) return;
    const int t = m->timer;
    // Wind-up moves the hand outward 1 pixel per 4 steps, up to 7 pixels by t=31.
    if (t < 32) {
        o->x = right ? base_x + t / 4 : base_x - t / 4;
        set_anim(o, BANIM_MREVIL_HAND_PUNCH_1);
    } else if (t < 48) {
        const int s = right ? base_x + 8 : base_x - 8;
        // The hand swings from 8 pixels out to the machine's x over 12 steps. At t=38 it is
        // halfway.
        o->x = s + ((m->x - s) * std::min(t - 32, LUNGE_STEPS)) / LUNGE_STEPS;
        set_anim(o, BANIM_MREVIL_HAND_PUNCH_2);
    } else {
        // The hand returns from the machine's x toward its base in sixteenths: 15/16 of the way
        // out at t=48, at the base from t=63 on.
        o->x = base_x + ((m->x - base_x) * (15 - std::min(t - 48, 16))) / 16;
        set_anim(o, BANIM_MREVIL_HAND_PUNCH_3);
    }
}

void boss_missile_in_init(Object *o) {
    object_set_hitbox(o, -16, 15, -16, 15);
    set_anim(o, BANIM_MISSILE_IN);
    const Object *p = first_player();
    if (!p) return;
    o->vx = ((p->x - o->x) * 256) / MISSILE_FLIGHT_STEPS;
    o->vy = ((p->y - o->y) * 256) / MISSILE_FLIGHT_STEPS;
    sound_play_at(SND_MISSILE, o->x, o->y);
}

void boss_missile_in_tick(Object *o) {
    o->x += game_step_frac(o->vx);
    o->y += game_step_frac(o->vy);
    // Hits are checked only on the last flight step. A player overlap gives an explosion; a
    // non-empty tile adds a shake; otherwise the missile flies on as an outgoing one with the same
    // velocity.
    if (++o->timer != MISSILE_FLIGHT_STEPS) return;
    object_update_box(o);
    bool touches = false;
    for (const Object *p = object_list_head(LIST_PLAYER); p; p = p->next) touches = touches || object_overlap(o, p);
    if (touches) {
        object_spawn(OBJ_EXPLOSION, o->x, o->y, 0);
    } else if (level_cell_at(o->x, o->y)->type != TILE_EMPTY) {
        object_spawn(OBJ_EXPLOSION, o->x, o->y, 0);
        game_shake(16);
    } else {
        Object *out = object_spawn(OBJ_MISSILE_OUT, o->x, o->y, 0);
        out->vx = o->vx;
        out->vy = o->vy;
    }
    object_delete(o);
}

void boss_missile_out_init(Object *o) { set_anim(o, BANIM_MISSILE_OUT); }

void boss_missile_out_tick(Object *o) {
    // Each step adds 1/32 of the velocity, for example 256 becomes 264. The missile is deleted
    // after MISSILE_OUT_STEPS.
    o->vx += o->vx >> 5;
    o->vy += o->vy >> 5;
    o->x += game_step_frac(o->vx);
    o->y += game_step_frac(o->vy);
    if (++o->timer == MISSILE_OUT_STEPS) object_delete(o);
}
