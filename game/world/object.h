// The object system: every moving or interactive thing of a level is an Object linked into one of 17
// lists. The type table gives each type its list, an init run at spawn and a tick run once per logic
// step. This module owns the record, the lists, spawning, the per-step update with animation stepping
// and deferred freeing, animation switching, the off-view test, the three draw layers, the shared
// animations of "graphics/objects", and the gameplay random numbers and pixel steps.
#pragma once

#include <cstdint>

struct AnimFrame;

enum ObjectList : int {
    LIST_FINAL_BOSS = 0,
    LIST_MISSILE = 1,
    LIST_DECOR = 2,
    LIST_SOLID = 3,
    LIST_HAZARD = 4,
    LIST_ITEM = 5,
    LIST_PROJECTILE = 6,
    LIST_BOSS = 7,
    LIST_ENEMY = 8,
    LIST_PARTICLE = 9,
    LIST_POWER_DISPLAY = 10,
    LIST_PROBE = 11,
    LIST_PLAYER = 12,
    LIST_SHIELD = 13,
    LIST_EFFECT = 14,
    LIST_LIQUID = 15,
    LIST_FRONT = 16,
    LIST_COUNT = 17,
};

enum ObjectTypeId : uint32_t {
    OBJ_DISABLED = 0,
    OBJ_PLAYER = 1,
    OBJ_PLAYER_SPIDER = 2,
    OBJ_PLAYER_HAMMER = 3,
    OBJ_PLAYER_WINGS = 4,
    OBJ_PLAYER_PARASOL = 5,
    OBJ_POWER_DISPLAY = 6,
    OBJ_FLAMER = 7,
    OBJ_SPRAYER = 8,
    OBJ_TURRET = 9,
    OBJ_ROLLER = 10,
    OBJ_GRABBER = 11,
    OBJ_SPIDER = 12,
    OBJ_HEATER = 13,
    OBJ_BOMB = 14,
    OBJ_BULLDOZER = 15,
    OBJ_TRUCK = 16,
    OBJ_HELICOPTER = 17,
    OBJ_OIL_TRUCK = 18,
    OBJ_DRILLER = 19,
    OBJ_MREVIL = 20,
    OBJ_BOSS_SPAWN_1 = 21,
    OBJ_BOSS_SPAWN_2 = 22,
    OBJ_BOSS_HELICOPTER = 23,
    OBJ_BOSS_SPAWN_4 = 24,
    OBJ_BOSS_SPAWN_5 = 25,
    OBJ_BOSS_SPAWN_6 = 26,
    OBJ_DRIVER = 27,
    OBJ_SHIP = 28,
    OBJ_SHIP_CABIN = 29,
    OBJ_SHIP_HULL = 30,
    OBJ_GRENADE = 31,
    OBJ_OIL_TRAILER = 32,
    OBJ_MREVIL_BASE = 33,
    OBJ_MREVIL_FLAME = 34,
    OBJ_MREVIL_LAUNCHER = 35,
    OBJ_MREVIL_HAND = 36,
    OBJ_MREVIL_PILOT = 37,
    OBJ_MISSILE = 38,
    OBJ_MISSILE_OUT = 39,
    OBJ_MORTAR = 40,
    OBJ_TOXIC_GAS = 41,
    OBJ_FIREBALL = 42,
    OBJ_EXPLOSION = 43,
    OBJ_BIG_EXPLOSION = 44,
    OBJ_SCRAP_GEAR = 45,
    OBJ_SCRAP_SPRING = 46,
    OBJ_SMOKE = 47,
    OBJ_EXPLOSION_FX = 48,
    OBJ_SPRING = 49,
    OBJ_SUPERSPRING = 50,
    OBJ_BALLOON = 51,
    OBJ_PUSHABLE = 52,
    OBJ_PLATFORM_IDLE = 53,
    OBJ_PLATFORM_HORIZONTAL = 54,
    OBJ_PLATFORM_VERTICAL = 55,
    OBJ_PLATFORM_BREAKABLE = 56,
    OBJ_PLATFORM_PIECE = 57,
    OBJ_OBSTRUCTION = 58,
    OBJ_OBSTRUCTION_PIECE = 59,
    OBJ_DOOR_1 = 60,
    OBJ_DOOR_2 = 61,
    OBJ_DOOR_3 = 62,
    OBJ_DOOR_4 = 63,
    OBJ_DOOR_5 = 64,
    OBJ_DOOR_6 = 65,
    OBJ_DOOR_7 = 66,
    OBJ_DOOR_8 = 67,
    OBJ_GENERATOR = 68,
    OBJ_MAIN_GENERATOR = 69,
    OBJ_HEART = 70,
    OBJ_INVINCIBILITY = 71,
    OBJ_SPARKLE_TRAIL = 72,
    OBJ_SPARKLE = 73,
    OBJ_CHECKPOINT = 74,
    OBJ_GOAL = 75,
    OBJ_BLUE_STAR = 76,
    OBJ_SHIELD = 77,
    OBJ_SHIELD_ITEM = 78,
    OBJ_WINGS_POWERUP = 79,
    OBJ_SPIDER_POWERUP = 80,
    OBJ_HAMMER_POWERUP = 81,
    OBJ_PARASOL_POWERUP = 82,
    OBJ_SWITCH_1 = 83,
    OBJ_SWITCH_2 = 84,
    OBJ_SWITCH_3 = 85,
    OBJ_SWITCH_4 = 86,
    OBJ_SWITCH_5 = 87,
    OBJ_SWITCH_6 = 88,
    OBJ_SWITCH_7 = 89,
    OBJ_SWITCH_8 = 90,
    OBJ_SPIKES_UP = 91,
    OBJ_SPIKES_DOWN = 92,
    OBJ_SPIKES_LEFT = 93,
    OBJ_SPIKES_RIGHT = 94,
    OBJ_CRUSHER = 95,
    OBJ_LIQUID_HAZARD = 96,
    OBJ_BOUNCING_HAZARD = 97,
    OBJ_FIRE = 98,
    OBJ_STALACTITE = 99,
    OBJ_FLOOR_COIL = 100,
    OBJ_CEILING_COIL = 101,
    OBJ_BUZZSAW = 102,
    OBJ_CEILING_BUZZSAW = 103,
    OBJ_FLOOR_BUZZSAW = 104,
    OBJ_SCENERY_SMALL = 105,
    OBJ_SCENERY_BIG = 106,
    OBJ_DANCER = 107,
    OBJ_WARNING = 108,
    OBJ_LEDGE_PROBE = 109,
    OBJ_PLATFORM_RADAR = 110,
    OBJ_TYPE_COUNT = 111,
};

// state_flags: bit 0 for every type; the other bits are the behaviours' own.
constexpr uint8_t OBJECT_FACING_LEFT = 0x01;
constexpr uint8_t OBJECT_DYING = 0x20;  // the player's death bit
constexpr uint8_t OBJECT_BOUNCED = 0x80;

// contact_flags, written by the movement; bit 7 by object_set_hitbox.
constexpr uint8_t CONTACT_ANY = 0x01;
constexpr uint8_t CONTACT_GROUND = 0x02;
constexpr uint8_t CONTACT_LEDGE = 0x04;
constexpr uint8_t CONTACT_NO_FLOOR_LEFT = 0x08;
constexpr uint8_t CONTACT_NO_FLOOR_RIGHT = 0x10;
constexpr uint8_t CONTACT_WALL = 0x20;
constexpr uint8_t CONTACT_CEILING = 0x40;
constexpr uint8_t CONTACT_HITBOX = 0x80;

// tick_flags: set while the object's own update runs; clearing it asks for freeing after the tick.
constexpr uint8_t TICK_UPDATING = 0x01;

struct Object;

// A partner pointer (`link`) that cannot outlive its target: each target keeps the links that point
// at it in a list of its own, so freeing an object clears exactly those links, in time proportional
// to their number, instead of searching every object. Behaviours use it as a plain `Object *`.
class ObjectLink {
public:
    ObjectLink() = default;
    ObjectLink(const ObjectLink &other) { set(other.target_); }
    ObjectLink &operator=(const ObjectLink &other) {
        set(other.target_);
        return *this;
    }
    ObjectLink &operator=(Object *target) {
        set(target);
        return *this;
    }
    ~ObjectLink() { set(nullptr); }
    operator Object *() const { return target_; }
    Object *operator->() const { return target_; }
    void set(Object *target);

private:
    friend class ObjectReferrers;
    Object *target_ = nullptr;
    ObjectLink *next_ = nullptr;  // the other links to the same target
    ObjectLink *prev_ = nullptr;
};

// The links that point at one object; clearing it (or destroying the object) nulls them all. A copy
// of an object starts with none: the links point at the original.
class ObjectReferrers {
public:
    ObjectReferrers() = default;
    ObjectReferrers(const ObjectReferrers &) {}
    ObjectReferrers &operator=(const ObjectReferrers &) { return *this; }
    ~ObjectReferrers() { clear(); }
    void clear();
    [[nodiscard]] int count() const;

private:
    friend class ObjectLink;
    ObjectLink *head_ = nullptr;
};

struct Object {
    uint32_t type;
    uint32_t list;
    Object *next;
    Object *prev;
    ObjectLink link;
    ObjectReferrers referrers;  // the links whose target this is
    int32_t x;
    int32_t y;
    int32_t vx;  // 1/256 pixel per logic step
    int32_t vy;  // positive is downward
    int32_t home_x;
    int32_t home_y;
    uint16_t timer;
    uint16_t power_timer;
    uint16_t hurt_timer;  // while bit 2 is set the object is not drawn
    uint32_t health;
    uint8_t state_flags;
    uint8_t contact_flags;
    uint8_t tick_flags;
    const AnimFrame *frame;  // null: nothing drawn
    int32_t frame_ticks;
    const AnimFrame *anim;   // first frame of the animation last requested
    int32_t box_x1, box_x2, box_y1, box_y2;  // inclusive, relative to (x, y)
    int32_t abs_x1, abs_x2, abs_y1, abs_y2;  // the same box in world pixels
};

using ObjectFn = void (*)(Object *obj);

struct ObjectType {
    uint32_t list;
    ObjectFn init;  // may be null
    ObjectFn tick;  // may be null
};

extern const ObjectType object_type_table[OBJ_TYPE_COUNT];

// The audio-mode marker of each list, 0 for none; a marker value m is drawn in AUDIO_MARK_COLORS[m].
extern const uint8_t object_list_markers[LIST_COUNT];

// The mark colours 1 to 7 of the audio mode: distinct and opaque, so the marks show on black.
constexpr uint32_t AUDIO_MARK_COLORS[8] = {
    0x00000000, 0xFFFFFFFF, 0xFF40E040, 0xFF4080FF, 0xFFFFE040, 0xFFFF40FF, 0xFF40E0E0, 0xFFFF4040,
};

constexpr int OBJECT_ANIM_COUNT = 51;
enum ObjectAnim : int {
    ANIM_SCRAP_GEAR = 0, ANIM_SCRAP_SPRING, ANIM_MORTAR, ANIM_TOXIC_GAS, ANIM_FIREBALL, ANIM_EXPLOSION,
    ANIM_BIG_EXPLOSION, ANIM_SMOKE, ANIM_SPRING_IDLE, ANIM_SPRING_WORK, ANIM_SUPERSPRING_IDLE,
    ANIM_SUPERSPRING_WORK, ANIM_HEART_IDLE, ANIM_HEART_TAKEN, ANIM_INVINCIBILITY, ANIM_SPARKLE,
    ANIM_CHECKPOINT_OFF, ANIM_CHECKPOINT_ON, ANIM_GOAL_OFF, ANIM_GOAL_ON, ANIM_BLUE_STAR, ANIM_SHIELD,
    ANIM_SHIELD_ITEM, ANIM_WINGS, ANIM_WINGS_POWERUP, ANIM_SPIDER, ANIM_SPIDER_POWERUP, ANIM_HAMMER,
    ANIM_HAMMER_POWERUP, ANIM_PARASOL, ANIM_PARASOL_POWERUP, ANIM_SWITCH_OFF, ANIM_SWITCH_ON,
    ANIM_GENERATOR, ANIM_MAIN_GENERATOR, ANIM_SPIKES_UP, ANIM_SPIKES_DOWN, ANIM_SPIKES_LEFT,
    ANIM_SPIKES_RIGHT, ANIM_FLOOR_COIL_IDLE, ANIM_FLOOR_COIL_READY, ANIM_FLOOR_COIL_ACTIVE,
    ANIM_CEILING_COIL_IDLE, ANIM_CEILING_COIL_READY, ANIM_CEILING_COIL_ACTIVE, ANIM_BUZZSAW,
    ANIM_CEILING_BUZZSAW, ANIM_FLOOR_BUZZSAW, ANIM_DANCER_WAITING, ANIM_DANCER_DANCING, ANIM_WARNING,
};
static_assert(ANIM_WARNING + 1 == OBJECT_ANIM_COUNT);

// The animation names looked up in "graphics/objects", by index.
extern const char *const object_anim_names[OBJECT_ANIM_COUNT];

// Empties the 17 lists without freeing anything (the previous level's objects are already gone).
void object_clear_lists();
// Loads "graphics/objects" and looks up the shared animations; a missing name stays null.
void object_load_sprites();
void object_free_sprites();
// Entry 0 to 50 of the shared animations (null outside that range or when missing).
const AnimFrame *object_anim(int index);

// Creates an object of `type` at (x, y), appends it to its type's list and runs the type's init.
// Only bit 0 of `facing` is used. Allocation failure is fatal error 1.
Object *object_spawn(unsigned type, int x, int y, unsigned facing);
// The first object of a list, or null (also for a list outside 0 to 16).
Object *object_list_head(int list);
// One logic step of every object, list 0 to 16, each from head to tail.
void object_update_all();
// Frees the object now, or after its tick when it is the object being updated. Null does nothing.
void object_delete(Object *obj);
void object_delete_all();
// Starts an animation (null stops drawing); a running animation is not restarted.
void object_set_anim(Object *obj, const AnimFrame *anim);
// 1 when the object lies more than 256 pixels outside the view.
[[nodiscard]] int object_is_far(const Object *obj);

// The three object layers: lists 0-1, lists 2-15, then the dying player and list 16.
void object_draw_back();
void object_draw_middle();
void object_draw_front();

// The tick of switched-off objects: deletes the object at once.
void object_tick_delete(Object *obj);

// Test seam: the update and spawn run from `table` (111 rows) instead of object_type_table; null
// restores the real table.
void object_set_type_table(const ObjectType *table);

// Gameplay randomness: one 64-bit xorshift generator, seeded at every start of the in-game state.
constexpr uint32_t GAME_RNG_SEED = 0x5aa5a55a;
extern uint64_t game_rng_state;
// The bit-reversed low byte of game_frame_counter, taken once per tick before its steps.
extern uint8_t game_dither;

// Both halves of the generator's state := GAME_RNG_SEED.
void game_random_seed();
// 0 to n inclusive (n below 65536); advances the generator.
unsigned game_random(unsigned n);
// This step's whole-pixel move of a speed in 1/256 pixel: (value + game_dither) >> 8, arithmetic.
[[nodiscard]] int game_step_frac(int value);
// The bit-reversed low byte of a step count, the dither of that step.
[[nodiscard]] uint8_t game_dither_of(uint32_t frame_counter);
