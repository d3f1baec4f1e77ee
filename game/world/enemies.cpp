// The eight small enemies. Every one keeps its whole behaviour in the shared Object record: `timer`
// is the phase of its attack cycle, `home_x`/`home_y` the spawn point that hovering enemies patrol
// around, and state bits 1 and 2 hold the roller's hop and the grabber's drop and rise. The tuning
// file's [enemies] keys make six of them pacifist, normal or aggressive; difficulty picks their
// constants from three-entry tables. The projectiles they fire, the debris and the smoke are other
// types; this module only spawns them and sets their speeds.
#include "game/world/enemies.h"

#include <cstdlib>

#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "game/flow/game.h"
#include "game/flow/tally.h"
#include "game/world/behaviours.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"

// Looked up by name into enemies.anims in this order, so each entry must sit at the index set_anim
// is given for it; the spider's tick also relies on every "down" name lying as far after its "up"
// name as spider_idle_down does after spider_idle_up (four entries here).
const char *const enemy_anim_names[ENEMY_ANIM_COUNT] = {
    "flamer_move_dim", "flamer_move_lit", "flamer_trigger", "sprayer_dim", "sprayer_lit",
    "turret_lit", "turret_shoot", "roller_idle", "roller_slow", "roller_medium", "roller_fast",
    "grabber_dim", "grabber_lit", "grabber_grab", "spider_idle_up", "spider_slow_up",
    "spider_medium_up", "spider_fast_up", "spider_idle_down", "spider_slow_down",
    "spider_medium_down", "spider_fast_down", "heater_idle", "heater_lit", "heater_fire",
    "bomb_walk", "bomb_lit",
};

namespace {

// The loaded sprite set and one resolved animation per name; before enemy_load_sprites, and after
// enemy_free_sprites, every pointer is null.
struct EnemyState {
    SpriteSet *set;
    const AnimFrame *anims[ENEMY_ANIM_COUNT];
};

// Module-wide and shared by every enemy of every type; set_anim reads from it on each tick.
EnemyState enemies;

// ROLLER_HOPPING and GRABBER_RISING share bit 0x04, which works only because each bit is read by a
// single enemy type.
constexpr uint8_t ROLLER_HOPPING = 0x04;
constexpr uint8_t GRABBER_DROPPING = 0x02;
constexpr uint8_t GRABBER_RISING = 0x04;
// The spider reuses the facing bit as its climbing direction, so turn() and face_left() would flip
// its climb.
constexpr uint8_t SPIDER_DOWN = OBJECT_FACING_LEFT;

// Added to vy every step; speeds are in 1/256 pixel per step, so 64 is a quarter pixel per step
// per step.
constexpr int GRAVITY = 64;
constexpr int BOMB_GRAVITY = 32;
constexpr int WALK_SPEED = 256;
// The resting value of the 0 to 127 attack cycle: a timer at 127 waits for a player, or wraps to 0
// when aggressive.
constexpr uint16_t CYCLE_IDLE = 127;
// A timer at or above 256 means the grabber has warned and is waiting to drop.
constexpr uint16_t GRABBER_WARNING = 256;
constexpr uint16_t GRABBER_DROP_AFTER = 8191;
constexpr uint16_t BOMB_LIT = 256;
// A lit bomb counts from 256 up to 288, so it bursts 32 steps after lighting; an unlit bomb's
// timer stays in 0 to 47.
constexpr uint16_t BOMB_EXPLODES = 288;

struct Debris {
    unsigned type;
    int vx, vy;
};
// The six pieces flung by enemy_destroy, in mirrored pairs; a piece with negative vx is spawned
// facing left.
constexpr Debris DEBRIS[6] = {
    {OBJ_SCRAP_GEAR, -240, -960}, {OBJ_SCRAP_SPRING, 240, -960}, {OBJ_SCRAP_SPRING, -576, -544},
    {OBJ_SCRAP_GEAR, 576, -544},  {OBJ_SCRAP_GEAR, -240, -64},   {OBJ_SCRAP_SPRING, 240, -64},
};

// Indexed by type - OBJ_FLAMER, so it holds only while the types run contiguously from OBJ_FLAMER
// to OBJ_BOMB in the order commented; fields are x1, x2, y1, y2 as init_with passes them.
constexpr EnemyHitbox HITBOXES[OBJ_BOMB - OBJ_FLAMER + 1] = {
    {-13, 13, -13, 15},  // flamer
    {-13, 13, -13, 13},  // sprayer
    {-18, 18, -12, 15},  // turret
    {-12, 12, -12, 15},  // roller
    {-13, 13, -13, 13},  // grabber
    {-11, 11, -13, 13},  // spider
    {-12, 12, -15, 15},  // heater
    {-11, 11, -11, 15},  // bomb
};

// One constant per difficulty: easy, normal, hard.
struct PerDifficulty {
    int value[3];
    int operator()() const {
        const int d = game_difficulty();
        // An out-of-range difficulty is clamped, so -1 reads value[0] and 5 reads value[2].
        return value[d < 0 ? 0 : d > 2 ? 2 : d];
    }
};

// Two bits of settings.ai_flags per enemy kind, giving a mode of 0 to 3 that the ticks compare
// with AI_PACIFIST, AI_NORMAL and AI_AGGRESSIVE.
int ai_mode(int kind) { return (settings.ai_flags >> ai_shift(kind)) & 3; }

bool facing_left(const Object *o) { return (o->state_flags & OBJECT_FACING_LEFT) != 0; }
void turn(Object *o) { o->state_flags ^= OBJECT_FACING_LEFT; }
int by_facing(const Object *o, int speed) { return facing_left(o) ? -speed : speed; }
void face_right(Object *o) { o->state_flags &= static_cast<uint8_t>(~OBJECT_FACING_LEFT); }
void face_left(Object *o) { o->state_flags |= OBJECT_FACING_LEFT; }

void set_anim(Object *o, int index) { object_set_anim(o, enemies.anims[index]); }

void init_with(Object *o, unsigned type, uint16_t timer) {
    const EnemyHitbox &b = HITBOXES[type - OBJ_FLAMER];
    object_set_hitbox(o, b.x1, b.x2, b.y1, b.y2);
    o->timer = timer;
}

// The first player whose offset (dx, dy) from the enemy passes `in_zone`, or null.
template <typename Zone>
Object *player_in_zone(const Object *e, Zone in_zone) {
    for (Object *p = object_list_head(LIST_PLAYER); p; p = p->next)
        if (in_zone(p->x - e->x, p->y - e->y)) return p;
    return nullptr;
}

// A player straight above or below (dx of 0) counts as in front for either facing.
bool in_front(const Object *e, int dx) { return facing_left(e) ? dx <= 0 : dx >= 0; }

// Advancing the sine index by 4 each frame repeats the bob every 64 frames; scale_shift shrinks
// the amplitude.
int bob(int scale_shift) { return sin_table[(4 * game_frame_counter) & 255] >> scale_shift; }

// The sprayer's and the heater's cycle: count to the idle value, or round and round when aggressive.
void cycle_timer(Object *o, int kind) {
    // A non-aggressive timer climbs to 127 and stays there (126 becomes 127, 127 is kept); an
    // aggressive one wraps, 127 giving 0, so its attack repeats without waiting.
    if (ai_mode(kind) == AI_AGGRESSIVE || o->timer <= CYCLE_IDLE - 1)
        o->timer = static_cast<uint16_t>((o->timer + 1) % 128);
}

// The sprayer's and the grabber's patrol around their spawn column; a floor beneath lifts the hover.
void patrol(Object *o) {
    if (o->contact_flags & CONTACT_WALL) turn(o);
    // The two bounds keep the hover within 63 pixels of the spawn column whatever a wall did.
    if (o->x < o->home_x - 63) face_right(o);
    if (o->x > o->home_x + 63) face_left(o);
    // Landing on a floor moves home_y up by this step's descent, so the hover target rises to
    // clear it.
    if (o->contact_flags & CONTACT_GROUND) o->home_y -= game_step_frac(o->vy);
}

// Speeds are set after the spawn returns; the debris of enemy_destroy goes through here too.
Object *spawn_shot(unsigned type, int x, int y, unsigned facing, int vx, int vy) {
    Object *shot = object_spawn(type, x, y, facing);
    shot->vx = vx;
    shot->vy = vy;
    return shot;
}

// A bomb leaves the level by exploding, or far away while lit, never through enemy_destroy; it counts
// down here so that "clearenemies" can end a level that holds bombs.
void count_down_enemy() {
    // Never counts below zero; reaching zero ends the level only when the clearenemies tweak is
    // on.
    if (level_enemy_count == 0) return;
    --level_enemy_count;
    if (level_enemy_count == 0 && (settings.tweak_flags & TWEAK_CLEARENEMIES)) game_level_complete();
}

void bomb_explode(Object *o) {
    struct Pair {
        int vx, vy;
    };
    const int d = game_difficulty();
    auto pair = [o](Pair p) {
        spawn_shot(OBJ_MORTAR, o->x, o->y, 1, -p.vx, p.vy);
        spawn_shot(OBJ_MORTAR, o->x, o->y, 0, p.vx, p.vy);
    };
    // Easy fires one mirrored pair of mortar shells, normal two and hard three; each pair is a
    // left shell (facing 1, negated vx) and a right one.
    if (d != DIFFICULTY_EASY) pair({144, -960});
    pair({384, -768});
    if (d == DIFFICULTY_HARD) pair({576, -512});
    // The position is read before object_delete, and the count drops after it, once per bomb.
    object_spawn(OBJ_BIG_EXPLOSION, o->x, o->y, 0);
    object_delete(o);
    count_down_enemy();
}

}  // namespace

void enemy_load_sprites() {
    // Frees any set from an earlier load first, so loading twice does not keep two sets.
    spriteset_free(enemies.set);
    enemies = {};
    enemies.set = spriteset_load("graphics/enemies");
    for (int i = 0; i < ENEMY_ANIM_COUNT; ++i) enemies.anims[i] = spriteset_find_anim(enemies.set, enemy_anim_names[i]);
}

void enemy_free_sprites() {
    if (enemies.set) spriteset_free(enemies.set);
    enemies = {};
}

const AnimFrame *enemy_anim(int index) {
    return index >= 0 && index < ENEMY_ANIM_COUNT ? enemies.anims[index] : nullptr;
}

// Returns false for non-enemy types; out may be null to only test the type.
bool enemy_hitbox_of(unsigned type, EnemyHitbox *out) {
    if (type < OBJ_FLAMER || type > OBJ_BOMB) return false;
    if (out) *out = HITBOXES[type - OBJ_FLAMER];
    return true;
}

// ---- Inits --------------------------------------------------------------------------------------

void enemy_flamer_init(Object *o) { init_with(o, OBJ_FLAMER, CYCLE_IDLE); }
// Also the grabber's init: the two share the hitbox and the idle timer.
void enemy_sprayer_init(Object *o) { init_with(o, OBJ_SPRAYER, CYCLE_IDLE); }
// Zero starts the turret's cycle at once; the normal flow later parks it at the period value.
void enemy_turret_init(Object *o) { init_with(o, OBJ_TURRET, 0); }
void enemy_roller_init(Object *o) { init_with(o, OBJ_ROLLER, 0); }
// A timer of 0 lets the spider climb on its first tick; 1 makes it start with a pause.
void enemy_spider_init(Object *o) { init_with(o, OBJ_SPIDER, ai_mode(AI_SPIDER) == AI_AGGRESSIVE ? 0 : 1); }
void enemy_heater_init(Object *o) { init_with(o, OBJ_HEATER, CYCLE_IDLE); }
void enemy_bomb_init(Object *o) { init_with(o, OBJ_BOMB, 0); }

// ---- Flamer: walks, stops before a player, triggers and spits eight fireballs -------------------

void enemy_flamer_tick(Object *o) {
    // Far enemies are frozen, not deleted, and pick up where they were when the view returns.
    if (object_is_far(o)) return;
    // How long the flamer stands after a reset before walking again: 96, 64 or 32 steps.
    const int t = PerDifficulty{{96, 64, 32}}();
    const int mode = ai_mode(AI_FLAMER);
    // A timer that has reached 127 stays there unless aggressive, in which case it restarts at 0.
    if (o->timer <= CYCLE_IDLE - 1) ++o->timer;
    else if (o->timer == CYCLE_IDLE && mode == AI_AGGRESSIVE) o->timer = 0;

    if (o->timer == CYCLE_IDLE) {
        const bool seen = mode == AI_NORMAL && player_in_zone(o, [o](int dx, int dy) {
                              return in_front(o, dx) && std::abs(dx) <= 63 && std::abs(dy) <= 47;
                          });
        if (seen) {
            o->timer = 0;
            o->vx = 0;
        } else {
            o->vx = by_facing(o, WALK_SPEED);
        }
    } else {
        // On easy, t is 96, so the flamer stands through all eight fireballs; on hard it walks
        // from step 32 and adds its own vx to each shot.
        o->vx = o->timer < t ? 0 : by_facing(o, WALK_SPEED);
    }
    o->vy += GRAVITY;
    object_move(o);
    // Turning at walls and ledges is held back while it stands, so a standing flamer keeps facing
    // the player it saw.
    if (o->timer >= t && (o->contact_flags & (CONTACT_WALL | CONTACT_LEDGE))) turn(o);
    // Timers 32, 40, ..., 88 each spit a fireball 24 pixels ahead: eight shots per cycle.
    if (o->timer >= 32 && o->timer <= 95 && o->timer % 8 == 0)
        spawn_shot(OBJ_FIREBALL, o->x + by_facing(o, 24), o->y, 0, by_facing(o, 384) + o->vx, 0);
    set_anim(o, o->timer <= 31 ? EANIM_FLAMER_TRIGGER : o->timer <= 95 ? EANIM_FLAMER_MOVE_LIT : EANIM_FLAMER_MOVE_DIM);
}

// ---- Sprayer: hovers to and fro and drops gas on a player below ---------------------------------

void enemy_sprayer_tick(Object *o) {
    if (object_is_far(o)) return;
    // Gas falls on timers 32, 40, ... below last: 4 shots on easy (up to 56), 8 on normal, 12 on
    // hard.
    const int last = PerDifficulty{{63, 95, 127}}();
    // A velocity that would close the whole gap to home_y plus the bob in one step at 256 per
    // pixel, so the sprayer holds its hover height.
    o->vy = (bob(6) + o->home_y - o->y) * 256;
    o->vx = by_facing(o, WALK_SPEED);
    object_move(o);
    patrol(o);
    if (o->timer == CYCLE_IDLE && ai_mode(AI_SPRAYER) == AI_NORMAL &&
        player_in_zone(o, [](int dx, int dy) { return std::abs(dx) <= 39 && dy >= 0 && dy <= 79; }))
        o->timer = 0;
    if (o->timer <= 31) {
        set_anim(o, EANIM_SPRAYER_LIT);
    } else {
        if (o->timer < last && o->timer % 8 == 0) spawn_shot(OBJ_TOXIC_GAS, o->x, o->y + 16, 0, 0, 512);
        set_anim(o, EANIM_SPRAYER_DIM);
    }
    cycle_timer(o, AI_SPRAYER);
}

// ---- Turret: stands and lobs a mortar shell 32 steps into each cycle ----------------------------

void enemy_turret_tick(Object *o) {
    if (object_is_far(o)) return;
    const int period = PerDifficulty{{128, 96, 64}}();
    const int mode = ai_mode(AI_TURRET);
    if (mode == AI_PACIFIST) {
        // A pacifist timer is pinned one below the period, which never equals 32 for these
        // periods, so it never fires.
        o->timer = static_cast<uint16_t>(period - 1);
    } else {
        if (o->timer < period) ++o->timer;
        // Tested every step, not only on arrival, so a waiting turret re-arms when a player comes.
        if (o->timer == period) {
            if (mode == AI_AGGRESSIVE ||
                player_in_zone(o, [o](int dx, int dy) {
                    return in_front(o, dx) && std::abs(dx) <= 111 && std::abs(dy) <= 111;
                }))
                o->timer = 0;
        }
    }
    if (o->timer == 32) {
        Object *shell = object_spawn(OBJ_MORTAR, o->x, o->y - 8, o->state_flags & OBJECT_FACING_LEFT);
        // The shell is spawned 8 pixels up, then moved 8 pixels ahead on its facing side.
        shell->x = o->x + by_facing(o, 8);
        shell->vx = by_facing(o, 640);
        shell->vy = -896;
        sound_play_at(SND_SHOOT, o->x, o->y);
    }
    o->vy += GRAVITY;
    object_move(o);
    set_anim(o, o->timer < 32 ? EANIM_TURRET_LIT : EANIM_TURRET_SHOOT);
}

// ---- Roller: speeds up along the ground, hops back from walls, leaves a trail of gas -----------

void enemy_roller_tick(Object *o) {
    if (object_is_far(o)) return;
    if ((o->contact_flags & CONTACT_WALL) && !(o->state_flags & ROLLER_HOPPING)) {
        // Clearing ground contact keeps the acceleration below from acting on the step the hop
        // starts.
        o->contact_flags &= static_cast<uint8_t>(~CONTACT_GROUND);
        o->state_flags |= ROLLER_HOPPING;
        o->vx = 0;
        o->vy = -896;
        sound_play_at(SND_CRASH, o->x, o->y);
    } else if ((o->state_flags & ROLLER_HOPPING) && (o->contact_flags & CONTACT_GROUND)) {
        o->state_flags &= static_cast<uint8_t>(~ROLLER_HOPPING);
        turn(o);
    }
    // There is no speed cap in this tick: on the ground it gains 12, 16 or 24 per step until it
    // hits a wall.
    if (o->contact_flags & CONTACT_GROUND) o->vx += by_facing(o, PerDifficulty{{12, 16, 24}}());
    o->vy += GRAVITY;
    object_move(o);
    ++o->timer;
    if (!(o->state_flags & ROLLER_HOPPING) && o->timer % 8 == 0) {
        spawn_shot(OBJ_TOXIC_GAS, o->x, o->y + 8, 0, 0, -128);
        sound_play_at(SND_ROBOT_ROLL, o->x, o->y);
    }
    const int speed = std::abs(o->vx);
    // For example vx of -400 has speed 400, over 383 and not over 767, giving the medium roll.
    set_anim(o, speed == 0     ? EANIM_ROLLER_IDLE
                : speed <= 383 ? EANIM_ROLLER_SLOW
                : speed <= 767 ? EANIM_ROLLER_MEDIUM
                               : EANIM_ROLLER_FAST);
}

// ---- Grabber: hovers, warns when a player is below, drops 31 steps later and rises again --------

void enemy_grabber_tick(Object *o) {
    if (object_is_far(o)) return;
    const int mode = ai_mode(AI_GRABBER);
    auto warn = [o]() {
        o->vx = 0;
        o->vy = 0;
        o->timer = GRABBER_WARNING;
        sound_play_at(SND_WARNING, o->x, o->y);
    };
    if (o->state_flags & GRABBER_RISING) {
        if (o->y > o->home_y) {
            // Rises at 384, 576 or 768 per step until back at home_y, then a new cycle starts from
            // timer 0.
            o->vy = PerDifficulty{{-384, -576, -768}}();
        } else {
            o->state_flags &= static_cast<uint8_t>(~GRABBER_RISING);
            o->vy = 0;
            o->timer = 0;
        }
    } else if (o->state_flags & GRABBER_DROPPING) {
        // The drop ends on the floor or 63 pixels below home, whichever comes first.
        if ((o->contact_flags & CONTACT_GROUND) || o->y > o->home_y + 63) {
            o->vy = 0;
            o->state_flags &= static_cast<uint8_t>(~GRABBER_DROPPING);
            o->state_flags |= GRABBER_RISING;
        } else {
            o->vy = PerDifficulty{{512, 768, 1024}}();
        }
    } else {
        // The low byte still counts up while warned, so after warn() sets 256 each warned step
        // adds 257: 256 + 31 × 257 = 8223 is the first value over 8191, so the grabber drops 31
        // steps after the warning.
        if ((o->timer & 0xFF) <= CYCLE_IDLE - 1) ++o->timer;
        // The bob is subtracted here, so the grabber moves in the opposite phase to a sprayer.
        o->vy = (o->home_y - bob(6) - o->y) * 256;
        if (o->timer < GRABBER_WARNING) {
            o->vx = by_facing(o, WALK_SPEED);
            if (mode == AI_NORMAL) {
                for (Object *p = object_list_head(LIST_PLAYER); p; p = p->next) {
                    const int dx = p->x - o->x, dy = p->y - o->y;
                    // The zone is a column 15 pixels to either side reaching 112 pixels below.
                    if (dy >= 0 && dy <= 112 && std::abs(dx) <= 15) warn();
                }
            } else if (mode == AI_AGGRESSIVE && o->timer == CYCLE_IDLE) {
                warn();
            }
        } else {
            o->timer = static_cast<uint16_t>(o->timer + 256);
            if (o->timer > GRABBER_DROP_AFTER) o->state_flags |= GRABBER_DROPPING;
        }
    }
    object_move(o);
    // Patrolling is skipped from the warning on, so a warned grabber holds its column.
    if (o->timer < GRABBER_WARNING) patrol(o);
    const uint8_t s = o->state_flags;
    set_anim(o, (s & GRABBER_RISING)            ? EANIM_GRABBER_DIM
                : (s & GRABBER_DROPPING)        ? EANIM_GRABBER_GRAB
                : o->timer >= GRABBER_WARNING   ? EANIM_GRABBER_LIT
                                                : EANIM_GRABBER_DIM);
}

// ---- Spider: climbs up and down background walls, pausing between climbs ------------------------

void enemy_spider_tick(Object *o) {
    if (object_is_far(o)) return;
    auto on_wall_at = [](int x, int y) { return level_cell_at(x, y)->type == TILE_EMPTY_BG; };
    // A spider whose point at abs_y1 is not on a background wall cell falls, faces up and restarts
    // its climb cycle.
    if (!on_wall_at(o->x, o->abs_y1)) {
        o->vy += GRAVITY;
        object_move(o);
        o->state_flags &= static_cast<uint8_t>(~SPIDER_DOWN);
        o->timer = 0;
        // Tracking home_y 64 below the fall makes the climbing range, home_y ± 64, run from where
        // it stopped falling to about 128 pixels below it.
        o->home_y = o->y + 64;
        set_anim(o, (o->contact_flags & CONTACT_GROUND) ? EANIM_SPIDER_SLOW_UP : EANIM_SPIDER_IDLE_UP);
        return;
    }
    const bool down = (o->state_flags & SPIDER_DOWN) != 0;
    bool climbed = false;
    if (o->timer == 0) {
        // Climbing down is stopped by ground; climbing up by any contact.
        const bool blocked = down ? (o->contact_flags & CONTACT_GROUND) != 0 : (o->contact_flags & CONTACT_ANY) != 0;
        // There must be room inside the range and a background wall cell 16 pixels ahead in the
        // climbing direction.
        const bool room = down ? o->y <= o->home_y + 64 && on_wall_at(o->x, o->y + 16)
                               : o->y >= o->home_y - 64 && on_wall_at(o->x, o->y - 16);
        if (!blocked && room) {
            const int speed = PerDifficulty{{256, 384, 512}}();
            o->timer = 0;
            o->vx = 0;
            o->vy = down ? speed : -speed;
            object_move(o);
            climbed = true;
        }
    }
    // A failed climb also lands here, so it takes timer 0 to 1 and starts a pause.
    if (!climbed) {
        const int pause = PerDifficulty{{64, 48, 32}}();
        const int mode = ai_mode(AI_SPIDER);
        ++o->timer;
        if (o->timer >= pause) {
            // Aggressive spiders reverse after every pause; normal ones wait at the pause value
            // until a player is within 63 by 95 pixels; pacifist ones stay put.
            if (mode == AI_AGGRESSIVE) {
                o->timer = 0;
                o->state_flags ^= SPIDER_DOWN;
            } else {
                o->timer = static_cast<uint16_t>(pause);
                if (mode == AI_NORMAL &&
                    player_in_zone(o, [](int dx, int dy) { return std::abs(dx) <= 63 && std::abs(dy) <= 95; })) {
                    o->timer = 0;
                    o->state_flags ^= SPIDER_DOWN;
                }
            }
        }
        // No move is made this step, so the contact that ended the last climb is cleared instead
        // of blocking the climb in the new direction.
        o->contact_flags &= static_cast<uint8_t>(~CONTACT_ANY);
        o->vx = 0;
        o->vy = 0;
    }
    const bool now_down = (o->state_flags & SPIDER_DOWN) != 0;
    if (o->timer != 0) {
        set_anim(o, now_down ? EANIM_SPIDER_IDLE_DOWN : EANIM_SPIDER_IDLE_UP);
    } else {
        const int d = game_difficulty();
        const int base = d <= DIFFICULTY_EASY ? EANIM_SPIDER_SLOW_UP : d == DIFFICULTY_NORMAL ? EANIM_SPIDER_MEDIUM_UP : EANIM_SPIDER_FAST_UP;
        // The down animation is found by adding the distance between the idle down and idle up
        // entries to the chosen up entry.
        set_anim(o, base + (now_down ? EANIM_SPIDER_IDLE_DOWN - EANIM_SPIDER_IDLE_UP : 0));
    }
}

// ---- Heater: a floor vent that fans fireballs upward at a player above --------------------------

void enemy_heater_tick(Object *o) {
    if (object_is_far(o)) return;
    // Fireballs leave on timers 32, 40, ... below last: 2 on easy, 4 on normal, 6 on hard.
    const int last = PerDifficulty{{48, 64, 80}}();
    o->vy += GRAVITY;
    object_move(o);
    if (o->timer == CYCLE_IDLE && ai_mode(AI_HEATER) == AI_NORMAL &&
        player_in_zone(o, [](int dx, int dy) { return std::abs(dx) <= 39 && -dy >= 0 && -dy <= 79; }))
        o->timer = 0;
    if (o->timer <= 31) {
        set_anim(o, EANIM_HEATER_LIT);
    } else if (o->timer >= last) {
        set_anim(o, EANIM_HEATER_IDLE);
    } else if (o->timer % 8 != 0) {
        set_anim(o, EANIM_HEATER_FIRE);
    } else {
        // Each shot steps the sine index by 64 of 256 (timer 32 gives 0, 40 gives 64, 48 gives
        // 128), so the horizontal speeds fan from shot to shot.
        spawn_shot(OBJ_FIREBALL, o->x, o->y - 16, 0, sin_table[(8 * o->timer) & 255] >> 2, -512);
        sound_play_at(SND_FIRE, o->x, o->y);
        set_anim(o, EANIM_HEATER_FIRE);
    }
    cycle_timer(o, AI_HEATER);
}

// ---- Bomb: walks in short steps, lights up near a player and bursts into shrapnel ---------------

void enemy_bomb_tick(Object *o) {
    if (object_is_far(o)) {
        // A lit bomb that leaves the view is removed and counted down; an unlit one just waits.
        if (o->timer >= BOMB_LIT) {
            object_delete(o);
            count_down_enemy();
        }
        return;
    }
    if (o->timer >= BOMB_LIT) {
        ++o->timer;
        if (o->timer >= BOMB_EXPLODES) {
            bomb_explode(o);
            return;
        }
        o->vx = 0;
    } else {
        // An unlit bomb walks for timers 0 to 15 at 128 per step and stands for 16 to 47.
        o->timer = static_cast<uint16_t>((o->timer + 1) % 48);
        o->vx = o->timer <= 15 ? by_facing(o, 128) : 0;
        if (player_in_zone(o, [](int dx, int dy) { return std::abs(dx) <= 63 && std::abs(dy) <= 63; })) {
            o->timer = BOMB_LIT;
            sound_play_at(SND_WARNING, o->x, o->y);
        }
    }
    o->vy += BOMB_GRAVITY;
    object_move(o);
    const uint8_t c = o->contact_flags;
    const bool edge = (c & CONTACT_WALL) || (!facing_left(o) && (c & CONTACT_NO_FLOOR_RIGHT)) ||
                      (facing_left(o) && (c & CONTACT_NO_FLOOR_LEFT));
    // Turning happens only in the walking part of the cycle, so a lit bomb (timer 256 or more)
    // never turns.
    if (edge && o->timer <= 15) turn(o);
    set_anim(o, o->timer < BOMB_LIT ? EANIM_BOMB_WALK : EANIM_BOMB_LIT);
}

// ---- Beaten ------------------------------------------------------------------------------------

void enemy_destroy(Object *enemy) {
    if (!enemy) return;
    if (enemy->type == OBJ_BOMB) {
        // A beaten bomb is only primed: its next tick reaches 288 and bursts through bomb_explode,
        // which counts it down once.
        enemy->timer = BOMB_EXPLODES - 1;
        return;
    }
    for (const Debris &d : DEBRIS) spawn_shot(d.type, enemy->x, enemy->y, d.vx < 0 ? 1 : 0, d.vx, d.vy);
    object_spawn(OBJ_SMOKE, enemy->x, enemy->y, 0);
    tally_add_enemy(1);
    // The position is used for debris and smoke before the object is deleted.
    object_delete(enemy);
    sound_play_ui(SND_DESTROY);
    count_down_enemy();
}
