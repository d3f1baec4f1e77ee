// The player character: its sprite set, its init, and the tick that reads the effective inputs, runs,
// jumps, uses the power, meets projectiles, enemies and bosses, moves through the physics and picks
// the animation; and the hurt, kill and hammer-landing routines that other behaviours call too.
#include "game/world/player.h"

#include <algorithm>
#include <cstdlib>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "game/flow/game.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"
#include "game/world/player_links.h"

// These names fill `player.anims` by index, and choose_anim's PANIM values index that array, so
// this order must follow the PANIM numbering.
const char *const player_anim_names[PLAYER_ANIM_COUNT] = {
    "idle_ingame", "angry_ingame", "run",        "run_fast",  "skid",       "jump",       "fall",
    "crouch",      "look_up",      "balance",    "balance2",  "hurt",       "dead",       "climb_idle",
    "climb_up",    "climb_down",   "fly",        "hammer",    "parasol",    "pinball",
};

// Consecutive restarts from in-game play, capped at 3; choose_anim shows the angry idle once the
// streak passes 2.
uint32_t player_death_streak = 0;

namespace {

// The player's own sounds (jump, skid, fly, hammer, hurt) are heard centred and without the echo's
// copies, as the menus' are: they are the player's, not the world's. Placing the first four in the
// world gave each jump under a ceiling its echo in audio mode.
constexpr int SOUND_JUMP = 0;
constexpr int SOUND_SKID = 2;
constexpr int SOUND_HURT = 3;
constexpr int SOUND_FLY = 4;
constexpr int SOUND_HAMMER = 5;
constexpr int SOUND_CRUSH = 24;
constexpr int SOUND_BREAK = 25;

constexpr int DEATH_STREAK_MAX = 3;
// Speeds in 1/256 pixel per step, negative upward: the death pop, the knockback, the hammer dive
// and its bounce, and the caps on wing rise and parasol fall.
constexpr int DYING_VY = -1280;
constexpr int KNOCKBACK_VY = -1024;
constexpr int KNOCKBACK_VX = 640;
constexpr int HAMMER_VY = 3072;
constexpr int HAMMER_BOUNCE_VY = -1536;
constexpr int WINGS_MAX_RISE = -512;
constexpr int PARASOL_MAX_FALL = 128;
// Added each step to an upward speed while jump is released, so letting go early shortens the
// jump.
constexpr int JUMP_CUT = 40;
constexpr int WALL_HOP_VY = -832;
// Turning round on the ground plays the skid sound when faster than this or at the fast-run speed.
constexpr int SKID_SPEED = 511;
constexpr int LEVEL_SIDE_MARGIN = 8;
// How far below the camera's y a dead, falling player must drop before the level restarts.
constexpr int RESTART_DEPTH = 256;
constexpr uint8_t SWITCH_PLAYER_BIT7 = 0x80;

// `set` owns the loaded sprite set, `anims` point into it, and `last_anim` is the index chosen on
// the last tick.
struct PlayerState {
    SpriteSet *set;
    const AnimFrame *anims[PLAYER_ANIM_COUNT];
    int last_anim;
};
PlayerState player;

struct Inputs {
    bool up, down, left, right, jump_held, jump_pressed;
};

bool fly_mode() { return (settings.mode & MODE_FLY) != 0; }
bool on_ground(const Object *obj) { return (obj->contact_flags & CONTACT_GROUND) != 0; }
bool has(const Object *obj, uint8_t bit) { return (obj->state_flags & bit) != 0; }
void set(Object *obj, uint8_t bit) { obj->state_flags |= bit; }
void clear(Object *obj, uint8_t bit) { obj->state_flags &= uint8_t(~bit); }
bool facing_left(const Object *obj) { return has(obj, PF_FACING_LEFT); }
// An active spider power means the player is clinging to a wall.
bool on_wall(const Object *obj) { return obj->type == POWER_SPIDER && has(obj, PF_POWER); }

int run_counter() { return (input_state.switch_bits & SWITCH_RUN_MASK) >> SWITCH_RUN_SHIFT; }
// The run counter is two bits of switch_bits; masking with 3 makes a tap from 3 wrap to 0.
void set_run_counter(int n) {
    input_state.switch_bits =
        uint8_t((input_state.switch_bits & ~SWITCH_RUN_MASK) | ((n & 3) << SWITCH_RUN_SHIFT));
}

// The mouse-switch zones stand in for the actions.
void zones_to_actions(const Object *obj) {
    // Writing the zones into the held and pressed arrays lets read_inputs see them like keys. On a
    // wall, the top and bottom zones climb and either side jumps; otherwise the sides run, the
    // bottom crouches and the top jumps.
    const uint8_t z = input_state.zone_bits;
    uint8_t *held = input_state.held;
    uint8_t *pressed = input_state.pressed;
    if (on_wall(obj)) {
        held[ACTION_UP] = (z & ZONE_TOP) ? 1 : 0;
        held[ACTION_DOWN] = (z & ZONE_BOTTOM) ? 1 : 0;
        held[ACTION_JUMP] = (z & (ZONE_LEFT | ZONE_RIGHT)) ? 1 : 0;
        pressed[ACTION_JUMP] = (z & (ZONE_LEFT_ENTERED | ZONE_RIGHT_ENTERED)) ? 1 : 0;
    } else {
        held[ACTION_UP] = 0;
        held[ACTION_LEFT] = (z & ZONE_LEFT) ? 1 : 0;
        held[ACTION_RIGHT] = (z & ZONE_RIGHT) ? 1 : 0;
        held[ACTION_DOWN] = (z & ZONE_BOTTOM) ? 1 : 0;
        held[ACTION_JUMP] = (z & ZONE_TOP) ? 1 : 0;
        pressed[ACTION_JUMP] = (z & ZONE_TOP_ENTERED) ? 1 : 0;
    }
}

// One switch: taps step the run counter, holding jumps; wings and parasol latch the hold.
Inputs switch_inputs(const Object *obj) {
    // Each tap steps the run counter 0, 1, 2, 3, 0: 1 runs right (climbs up on a wall), 3 runs
    // left (climbs down), and 0 and 2 stand still.
    Inputs in{};
    uint8_t &bits = input_state.switch_bits;
    // While the hammer dive lasts the counter is held at 0, so no run input carries into the dive.
    if (obj->type == POWER_HAMMER && has(obj, PF_POWER)) set_run_counter(0);
    if (bits & SWITCH_TAP) {
        set_run_counter(run_counter() + 1);
        bits &= uint8_t(~SWITCH_PLAYER_BIT7);
    }
    in.jump_pressed = (bits & SWITCH_HOLD_START) != 0;
    in.jump_held = (bits & SWITCH_HOLDING) != 0;
    // While jumping or using the wings or parasol, each new hold toggles a latch that keeps jump
    // held after release; in any other state the latch is dropped.
    if ((obj->type == POWER_WINGS || obj->type == POWER_PARASOL) && has(obj, PF_JUMPING | PF_POWER)) {
        if (bits & SWITCH_HOLD_START) bits ^= SWITCH_PLAYER_LATCH;
        in.jump_held = in.jump_held || (bits & SWITCH_PLAYER_LATCH) != 0;
    } else {
        bits &= uint8_t(~SWITCH_PLAYER_LATCH);
    }
    const int counter = run_counter();
    if (on_wall(obj)) {
        in.up = counter == 1;
        in.down = counter == 3;
    } else {
        in.right = counter == 1;
        in.left = counter == 3;
    }
    return in;
}

Inputs read_inputs(const Object *obj) {
    // A replay drives the player by the recorded actions alone: the live switch inputs would
    // otherwise override them and the demo would go its own way.
    const bool replaying = (settings.mode & MODE_REPLAY) != 0;
    // With one-switch also enabled its inputs are returned at once, so the zones written here go
    // unread.
    if (!replaying && (settings.mouse_switch_flags & MOUSE_SWITCH_ENABLED)) zones_to_actions(obj);
    if (!replaying && (settings.one_switch_flags & ONE_SWITCH_ENABLED)) return switch_inputs(obj);
    Inputs in{};
    in.up = input_state.held[ACTION_UP] != 0;
    in.down = input_state.held[ACTION_DOWN] != 0;
    in.left = input_state.held[ACTION_LEFT] != 0;
    in.right = input_state.held[ACTION_RIGHT] != 0;
    in.jump_held = input_state.held[ACTION_JUMP] != 0;
    in.jump_pressed = input_state.pressed[ACTION_JUMP] != 0;
    // Opposite directions held together cancel out.
    if (in.up && in.down) in.up = in.down = false;
    if (in.left && in.right) in.left = in.right = false;
    return in;
}

void die(Object *obj) {
    // Clearing ground and the hitbox lets the body fall through the level without touching
    // objects.
    obj->contact_flags &= uint8_t(~(CONTACT_GROUND | CONTACT_HITBOX));
    obj->vx = 0;
    obj->vy = DYING_VY;
    obj->power_timer = 0;
    obj->hurt_timer = 0;
    obj->health = 0;
    // Only facing, crouch, hurt and spin survive beside PF_DEAD; power, shield and jumping are
    // dropped, so choose_anim reaches the dead animation.
    obj->state_flags = uint8_t(PF_DEAD | (obj->state_flags & (PF_FACING_LEFT | PF_CROUCH | PF_HURT | PF_SPIN)));
    sound_play_ui(SOUND_HURT);
}

void knock_back(Object *obj, int source_x) {
    // The player turns to face the source, keeping the facing at equal x, and is thrown the other
    // way: a source to the right clears facing left and gives vx -640.
    if (obj->x < source_x) clear(obj, PF_FACING_LEFT);
    else if (source_x < obj->x) set(obj, PF_FACING_LEFT);
    obj->vy = KNOCKBACK_VY;
    obj->contact_flags &= uint8_t(~CONTACT_GROUND);
    obj->vx = facing_left(obj) ? KNOCKBACK_VX : -KNOCKBACK_VX;
    // PF_HURT stops running and contact checks until ground_and_air sees the landing.
    clear(obj, PF_JUMPING | PF_POWER);
    set(obj, PF_HURT);
    sound_play_ui(SOUND_HURT);
}

void run(Object *obj, const Inputs &in) {
    if (on_wall(obj)) {
        const int climb = settings.player_climb_speed;
        obj->vx = 0;
        // Climbing up stops where the next step would take y to 0 or above.
        if (in.up && obj->y - game_step_frac(climb) > 0) obj->vy = -climb;
        else if (in.down) obj->vy = climb;
        else obj->vy = 0;
        return;
    }
    int accel = settings.player_accel;
    int friction = settings.player_friction;
    // In the air, acceleration and friction are halved.
    if (!on_ground(obj)) {
        accel >>= 1;
        friction >>= 1;
    }
    const int fast = settings.player_fast;
    if (in.right) {
        if (facing_left(obj) && on_ground(obj) && (obj->vx < -SKID_SPEED || obj->vx <= -fast))
            sound_play_ui(SOUND_SKID);
        clear(obj, PF_FACING_LEFT);
        // Pressing against the motion brakes at the friction rate: moving left and pressing right
        // uses friction until vx reaches 0, then normal acceleration.
        object_accelerate(obj, obj->vx < 0 ? friction : accel, settings.player_speed);
    } else if (in.left) {
        if (!facing_left(obj) && on_ground(obj) && (obj->vx > SKID_SPEED || obj->vx >= fast))
            sound_play_ui(SOUND_SKID);
        set(obj, PF_FACING_LEFT);
        object_accelerate(obj, obj->vx > 0 ? -friction : -accel, settings.player_speed);
    } else {
        // With the no-friction cheat the player keeps sliding while still or moving the way they
        // face; moving backwards is still slowed.
        const bool glides = (settings.cheats & CHEAT_NO_FRICTION) &&
                            (obj->vx == 0 || (obj->vx > 0) != facing_left(obj));
        if (!glides) object_friction(obj, friction);
    }
}

void jump_checks(Object *obj, const Inputs &in) {
    // Power activation and the jump cut need PF_JUMPING, which each power clears, so a power fires
    // once per jump unless a hammer landing sets the flag again.
    if (!has(obj, PF_JUMPING)) return;
    if (obj->vy < 0 && !in.jump_held) obj->vy += JUMP_CUT;
    if (!in.jump_pressed) return;
    switch (obj->type) {
    case POWER_SPIDER:
        // The spider grabs only beside a climbable wall; otherwise the jump goes on and a later
        // press can try again.
        if (object_wall_climbable(obj)) {
            set_run_counter(0);
            clear(obj, PF_JUMPING);
            set(obj, PF_POWER);
        }
        break;
    case POWER_HAMMER:
        clear(obj, PF_JUMPING);
        set(obj, PF_POWER);
        obj->vx = 0;
        obj->vy = HAMMER_VY;
        input_state.switch_bits &= uint8_t(~(0x20 | SWITCH_PLAYER_BIT7));
        sound_play_ui(SOUND_HAMMER);
        break;
    case POWER_WINGS:
        clear(obj, PF_JUMPING);
        set(obj, PF_POWER);
        // The wings last at most PLAYER_WINGS_TICKS steps, counted down in ground_and_air.
        obj->timer = PLAYER_WINGS_TICKS;
        sound_play_ui(SOUND_FLY);
        break;
    case POWER_PARASOL:
        clear(obj, PF_JUMPING);
        set(obj, PF_POWER);
        break;
    default: break;
    }
}

void ground_and_air(Object *obj, const Inputs &in) {
    const int weight = settings.player_weight;
    // Landing ends the spider, wings and parasol powers and any knockback, which starts the blink
    // timer; a hammer dive lands through player_hammer_land; otherwise a fresh press jumps.
    if (on_ground(obj)) {
        if ((obj->type == POWER_SPIDER || obj->type == POWER_WINGS) && has(obj, PF_POWER)) {
            clear(obj, PF_POWER);
            if (obj->type == POWER_SPIDER) set_run_counter(0);
        }
        if (obj->type == POWER_PARASOL) clear(obj, PF_POWER);
        if (has(obj, PF_HURT)) {
            obj->vx = 0;
            obj->hurt_timer = PLAYER_HURT_BLINK_TICKS;
            clear(obj, PF_HURT);
        }
        if (obj->type == POWER_HAMMER && has(obj, PF_POWER)) {
            player_hammer_land(obj);
        } else if (in.jump_pressed) {
            obj->contact_flags &= uint8_t(~CONTACT_GROUND);
            obj->vy = -settings.player_jump;
            set(obj, PF_JUMPING);
            if (settings.tweak_flags & TWEAK_SPINJUMP) set(obj, PF_SPIN);
            else clear(obj, PF_SPIN);
            sound_play_ui(SOUND_JUMP);
        } else {
            clear(obj, PF_JUMPING);
        }
        return;
    }
    // Without a power, gravity adds the player's weight each step.
    if (!has(obj, PF_POWER)) {
        obj->vy += weight;
        jump_checks(obj, in);
        return;
    }
    switch (obj->type) {
    case POWER_SPIDER:
        if (in.jump_pressed) {
            // A wall jump turns the player away from the wall at full running speed with half a
            // normal jump.
            obj->state_flags ^= PF_FACING_LEFT;
            obj->vx = facing_left(obj) ? -settings.player_speed : settings.player_speed;
            set(obj, PF_JUMPING);
            obj->vy = -(settings.player_jump / 2);
            sound_play_ui(SOUND_JUMP);
            clear(obj, PF_POWER);
            set_run_counter(0);
        }
        // Leaving the climbable surface drops the power; climbing off the top gives a small hop of
        // -832, otherwise vertical speed stops.
        if (!object_wall_climbable(obj)) {
            clear(obj, PF_POWER);
            obj->vy = obj->vy < 0 ? WALL_HOP_VY : 0;
        }
        break;
    case POWER_HAMMER:
        obj->vx = 0;
        obj->vy = HAMMER_VY;
        break;
    case POWER_WINGS:
        // Wings lift by the weight each step up to a rise of 512, ending when the timer runs out
        // or jump is released.
        obj->vy = std::max(obj->vy - weight, WINGS_MAX_RISE);
        --obj->timer;
        if (obj->timer == 0 || !in.jump_held) clear(obj, PF_POWER);
        break;
    case POWER_PARASOL:
        // The parasol lets the fall speed grow by the weight but never past 128, half a pixel per
        // step.
        obj->vy = std::min(obj->vy + weight, PARASOL_MAX_FALL);
        if (!in.jump_held) clear(obj, PF_POWER);
        jump_checks(obj, in);
        break;
    default: break;
    }
}

void hitbox(Object *obj) {
    if (has(obj, PF_DEAD)) {
        obj->contact_flags &= uint8_t(~CONTACT_HITBOX);
        return;
    }
    // The box is 15 pixels wide with its bottom 15 below the centre. Its top comes from
    // player_height when standing; an open parasol gives a 32-pixel box, a spin 28, a crouch
    // player_crouch.
    int top = 16 - settings.player_height;
    if (obj->type == POWER_PARASOL && has(obj, PF_POWER)) top = -16;
    else if (has(obj, PF_SPIN)) top = -12;
    else if (has(obj, PF_CROUCH)) top = 16 - settings.player_crouch;
    object_set_hitbox(obj, -7, 7, top, 15);
}

// A stomp is falling, off the ground, onto something whose centre is lower, or any contact while
// invincible or spinning.
bool stomps(const Object *obj, const Object *other) {
    return (!on_ground(obj) && obj->vy > 0 && obj->y < other->y) || obj->power_timer != 0 ||
           has(obj, PF_SPIN);
}

void stomp_bounce(Object *obj) {
    // A diving hammer breaks and bounces as on landing; anything else turns its vertical speed
    // upward.
    if (obj->type == POWER_HAMMER && has(obj, PF_POWER)) player_hammer_land(obj);
    else obj->vy = -std::abs(obj->vy);
}

void contacts(Object *obj) {
    // Hurt or dead players touch nothing; each list handles at most its first overlapping object
    // per step.
    if (has(obj, PF_HURT | PF_DEAD)) return;
    for (Object *p = object_list_head(LIST_PROJECTILE); p; p = p->next) {
        if (!object_overlap(obj, p)) continue;
        // In fly mode the projectile is still marked but deals no damage.
        if (!fly_mode()) player_hurt(obj, p->x);
        p->state_flags |= 0x10;
        break;
    }
    for (Object *e = object_list_head(LIST_ENEMY); e; e = e->next) {
        if (!object_overlap(obj, e)) continue;
        if (stomps(obj, e)) {
            stomp_bounce(obj);
            enemy_destroy(e);
        } else if (!fly_mode()) {
            player_hurt(obj, e->x);
        }
        break;
    }
    for (Object *b = object_list_head(LIST_BOSS); b; b = b->next) {
        // Dead bosses and those still blinking from a hit are skipped, so one overlap does not
        // land a hit every step.
        if (b->health == 0 || b->hurt_timer != 0 || !object_overlap(obj, b)) continue;
        if (stomps(obj, b)) {
            stomp_bounce(obj);
            boss_take_hit(b);
        } else if (!fly_mode()) {
            player_hurt(obj, b->x);
        }
        break;
    }
}

void level_sides(Object *obj) {
    // This runs after object_move, so the camera limits override the move; only speed toward the
    // edge is cancelled, and the contact is reported as a wall.
    if (obj->x <= game_camera.min_x + LEVEL_SIDE_MARGIN) {
        obj->x = game_camera.min_x + LEVEL_SIDE_MARGIN;
        if (obj->vx < 0) obj->vx = 0;
        obj->contact_flags |= CONTACT_WALL;
    }
    if (obj->x >= game_camera.max_x - LEVEL_SIDE_MARGIN) {
        obj->x = game_camera.max_x - LEVEL_SIDE_MARGIN;
        if (obj->vx > 0) obj->vx = 0;
        obj->contact_flags |= CONTACT_WALL;
    }
}

int choose_anim(const Object *obj, const Inputs &in) {
    // Power animations come first; die clears PF_POWER, so a dead player reaches PANIM_DEAD below.
    const int idle = player_death_streak > 2 ? PANIM_ANGRY : PANIM_IDLE;
    const bool left = facing_left(obj);
    if (has(obj, PF_POWER)) {
        switch (obj->type) {
        case POWER_HAMMER: return PANIM_HAMMER;
        case POWER_SPIDER:
            return obj->vy > 0 ? PANIM_CLIMB_DOWN : obj->vy == 0 ? PANIM_CLIMB_IDLE : PANIM_CLIMB_UP;
        case POWER_WINGS: return PANIM_FLY;
        case POWER_PARASOL: return PANIM_PARASOL;
        default: return idle;
        }
    }
    if (has(obj, PF_DEAD)) return PANIM_DEAD;
    if (has(obj, PF_HURT)) return PANIM_HURT;
    if (has(obj, PF_SPIN)) return PANIM_PINBALL;
    if (!on_ground(obj)) return obj->vy < 0 ? PANIM_JUMP : PANIM_FALL;
    const int fast = settings.player_fast;
    // Sliding one way while facing the other shows the skid, e.g. vx at or above the fast speed
    // while facing left. 64, a quarter pixel per step, is the least speed that counts as running.
    if (obj->vx >= fast) return left ? PANIM_SKID : PANIM_RUN_FAST;
    if (obj->vx <= -fast) return left ? PANIM_RUN_FAST : PANIM_SKID;
    if (obj->vx >= 64) return left ? PANIM_SKID : PANIM_RUN;
    if (obj->vx <= -64) return left ? PANIM_RUN : PANIM_SKID;
    if (has(obj, PF_CROUCH)) return PANIM_CROUCH;
    if (in.up) return PANIM_LOOK_UP;
    // With no floor on one side, the balance pose is picked by which side that is and the facing.
    if (obj->contact_flags & CONTACT_NO_FLOOR_LEFT) return left ? PANIM_BALANCE : PANIM_BALANCE2;
    if (obj->contact_flags & CONTACT_NO_FLOOR_RIGHT) return left ? PANIM_BALANCE2 : PANIM_BALANCE;
    return idle;
}

void invincibility(Object *obj) {
    if (obj->power_timer == 0) return;
    // Every fourth step a sparkle spawns; bits 2 and 3 of the timer move its base among four
    // points around the player, and random offsets scatter it.
    if ((obj->power_timer & 3) == 0) {
        const int base_y = (obj->power_timer & 8) ? obj->y - 6 : obj->y - 24;
        const int base_x = (obj->power_timer & 4) ? obj->x : obj->x - 14;
        const int ry = int(game_random(19));
        const int rx = int(game_random(12));
        object_spawn(OBJ_SPARKLE_TRAIL, base_x + rx, base_y + ry, 0);
    }
    // game_change_music(0) runs on the step invincibility ends.
    if (--obj->power_timer == 0) game_change_music(0);
}

int power_icon(uint32_t type) {
    switch (type) {
    case POWER_SPIDER: return ANIM_SPIDER;
    case POWER_HAMMER: return ANIM_HAMMER;
    case POWER_WINGS: return ANIM_WINGS;
    case POWER_PARASOL: return ANIM_PARASOL;
    default: return -1;
    }
}

void power_display(const Object *obj) {
    Object *d = obj->link;
    if (!d) return;
    const int icon = power_icon(obj->type);
    // The icon hides while spinning, while a power is in use, or when there is no power.
    if (has(obj, PF_SPIN | PF_POWER) || icon < 0) object_set_anim(d, nullptr);
    else object_set_anim(d, object_anim(icon));
    d->hurt_timer = obj->hurt_timer;
    d->x = obj->x;
    d->y = obj->y;
    d->state_flags = uint8_t((d->state_flags & ~OBJECT_FACING_LEFT) | (obj->state_flags & PF_FACING_LEFT));
    // With a frame, the display sits at its attach point, mirrored by facing, and a flipped frame
    // flips the display too.
    if (const AnimFrame *f = obj->frame) {
        if (f->flip & 1) d->state_flags ^= OBJECT_FACING_LEFT;
        d->x = (d->state_flags & OBJECT_FACING_LEFT) ? obj->x - f->attach_x : obj->x + f->attach_x;
        d->y = obj->y + f->attach_y;
    }
}

}  // namespace

void player_load_sprites() {
    // The previous set is freed first, so reloading replaces it.
    spriteset_free(player.set);
    player.set = spriteset_load("graphics/vek");
    for (int i = 0; i < PLAYER_ANIM_COUNT; ++i) player.anims[i] = spriteset_find_anim(player.set, player_anim_names[i]);
}

void player_free_sprites() {
    spriteset_free(player.set);
    // Resetting the state also drops the anim pointers into the freed set.
    player = {};
}

const AnimFrame *player_anim(int index) {
    // Out-of-range indices give nullptr.
    return index >= 0 && index < PLAYER_ANIM_COUNT ? player.anims[index] : nullptr;
}

int player_last_anim() { return player.last_anim; }

void player_reset_death_streak() { player_death_streak = 0; }

void player_init(Object *obj) {
    // Spawning straight after in-game play counts as a restart; any other previous state resets
    // the streak.
    if (state_previous != STATE_INGAME) player_death_streak = 0;
    else if (player_death_streak < DEATH_STREAK_MAX) ++player_death_streak;
    object_set_hitbox(obj, -7, 7, 16 - settings.player_height, 15);
    // The collect-health tweak starts with no hearts; otherwise 3, or 5 with the cheat.
    if (settings.tweak_flags & TWEAK_COLLECTHEALTH) obj->health = 0;
    else obj->health = (settings.cheats & CHEAT_EXTRA_HEALTH) ? 5 : 3;
    Object *shield = object_spawn(OBJ_SHIELD, obj->x, obj->y, 0);
    // The shield follows the player through its link.
    shield->link = obj;
    if (settings.ai_flags & AI_SHOWPOWER) obj->link = object_spawn(OBJ_POWER_DISPLAY, obj->x, obj->y, 0);
    input_state.switch_bits &= 0x0F;
    if (settings.flags & FLAG_AUDIO_MODE) {
        object_spawn(OBJ_LEDGE_PROBE, obj->x, obj->y, 0);
        object_spawn(OBJ_PLATFORM_RADAR, obj->x, obj->y, 0);
    }
}

void player_tick(Object *obj) {
    // A forced power overrides the type every step.
    if (settings.forcepower != FORCE_NONE) obj->type = uint32_t(settings.forcepower) + 1;
    // Fly mode moves freely 2 pixels a step (4 with jump held), with the hitbox off and no
    // physics.
    if (fly_mode()) {
        obj->contact_flags &= uint8_t(~CONTACT_HITBOX);
        const int step = input_state.held[ACTION_JUMP] ? 4 : 2;
        if (input_state.held[ACTION_UP]) obj->y -= step;
        if (input_state.held[ACTION_DOWN]) obj->y += step;
        if (input_state.held[ACTION_LEFT]) obj->x -= step;
        if (input_state.held[ACTION_RIGHT]) obj->x += step;
        return;
    }
    // Values from before this tick, kept for the audio cues.
    const int old_vx = obj->vx;
    const int old_vy = obj->vy;
    const int old_on_ground = on_ground(obj) ? 1 : 0;
    const Inputs in = read_inputs(obj);

    // Only the first object in the player list restarts the level, once it is dead, falling and
    // 256 pixels below the camera.
    if (has(obj, PF_DEAD) && old_vy > 0 && obj->y > game_camera.y + RESTART_DEPTH &&
        object_list_head(LIST_PLAYER) == obj) {
        // A demo whose player dies ends: restarting would go on as live play.
        fade_to_state((settings.mode & MODE_REPLAY) ? STATE_TITLE : STATE_INGAME);
    }
    // Hurt or dead players keep their momentum instead of running.
    if (!has(obj, PF_HURT | PF_DEAD)) run(obj, in);
    ground_and_air(obj, in);
    if (in.down && on_ground(obj) && obj->vx == 0) set(obj, PF_CROUCH);
    else clear(obj, PF_CROUCH);
    // The box is set before contacts so overlaps use this step's pose; contacts and the fall-out
    // check come before the move.
    hitbox(obj);
    contacts(obj);
    // Falling below the camera's lower limit kills the player and drops the power.
    if (obj->y > game_camera.max_y && !fly_mode() && !has(obj, PF_DEAD)) {
        die(obj);
        obj->type = POWER_NONE;
    }
    object_move(obj);
    level_sides(obj);

    const int anim = choose_anim(obj, in);
    player.last_anim = anim;
    object_set_anim(obj, player.anims[anim]);
    if (settings.flags & FLAG_AUDIO_MODE) player_audio_cues(obj, old_vx, old_vy, old_on_ground, anim);
    invincibility(obj);
    // The power display runs last so it reads the frame just set.
    power_display(obj);
}

void player_hurt(Object *obj, int source_x) {
    // Nothing happens while hurt, dead, blinking or invincible; the shield and the no-damage cheat
    // turn the hit into a knockback only.
    if (has(obj, PF_HURT | PF_DEAD) || obj->hurt_timer != 0 || obj->power_timer != 0) return;
    if (has(obj, PF_SHIELD)) {
        clear(obj, PF_SHIELD);
        knock_back(obj, source_x);
        return;
    }
    if (settings.cheats & CHEAT_NO_DAMAGE) {
        knock_back(obj, source_x);
        return;
    }
    bool dies = false;
    if (settings.cheats & CHEAT_NO_HEALTH) {
        obj->health = 0;
        dies = true;
    } else if (obj->type == POWER_NONE || !(settings.tweak_flags & TWEAK_POWERSHIELD) ||
               settings.forcepower != FORCE_NONE) {
        // With collect-health, a hit with hearts empties them and a hit at zero kills; otherwise
        // one heart goes, e.g. 1 to 0, and reaching zero kills.
        if (settings.tweak_flags & TWEAK_COLLECTHEALTH) {
            dies = obj->health == 0;
            obj->health = 0;
        } else {
            // A record that already holds no hearts must not wrap to four billion.
            if (obj->health > 0) --obj->health;
            dies = obj->health == 0;
        }
    }
    // Every hit past the shield and no-damage checks removes the power.
    obj->type = POWER_NONE;
    if (dies) die(obj);
    else knock_back(obj, source_x);
}

void player_hurt_by(Object *obj, int source_x) {
    // Fly-mode guard for callers outside the player's own contact checks.
    if (fly_mode()) return;
    player_hurt(obj, source_x);
}

void player_kill(Object *obj) {
    // Fly mode is immune, and a dead player is not killed again.
    if (fly_mode() || has(obj, PF_DEAD)) return;
    die(obj);
    obj->type = POWER_NONE;
}

void player_hammer_land(Object *obj) {
    // The row one pixel under the hitbox's bottom edge at 15.
    const int below = obj->y + 16;
    bool broke = false;
    // The cell under the centre is tried first; only if it holds no obstruction are both box edges
    // tried, which can break up to two cells.
    if (MapCell *cell = level_cell_at(obj->x, below); cell->flags & CELL_OBSTRUCTION) {
        platform_obstruction_break(cell, obj->x, below);
        broke = true;
    } else {
        for (int x : {obj->abs_x1, obj->abs_x2}) {
            MapCell *c = level_cell_at(x, below);
            if (c->flags & CELL_OBSTRUCTION) {
                platform_obstruction_break(c, x, below);
                broke = true;
            }
        }
    }
    sound_play_ui(broke ? SOUND_BREAK : SOUND_CRUSH);
    // The bounce sets PF_JUMPING, so a jump press in the air can start another dive.
    obj->vy = HAMMER_BOUNCE_VY;
    clear(obj, PF_POWER);
    set(obj, PF_JUMPING);
}
