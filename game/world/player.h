// The player character: an object of list 12 whose type is its power. Its tick turns the actions (of
// the keyboard and joystick, the one-switch or the mouse-switch zones) into running, jumping,
// crouching and looking up, uses the four powers, stomps enemies and bosses, takes hits, dies and
// restarts the level, picks its animation and keeps its companions attached.
#pragma once

#include <cstdint>

struct AnimFrame;
struct Object;

enum PlayerPower : uint32_t {
    POWER_NONE = 1,
    POWER_SPIDER = 2,
    POWER_HAMMER = 3,
    POWER_WINGS = 4,
    POWER_PARASOL = 5,
};

// state_flags of the player
constexpr uint8_t PF_FACING_LEFT = 0x01;
constexpr uint8_t PF_CROUCH = 0x02;
constexpr uint8_t PF_JUMPING = 0x04;  // in a jump the player started
constexpr uint8_t PF_POWER = 0x08;    // spider on a wall, hammer pounding, wings flying, parasol open
constexpr uint8_t PF_HURT = 0x10;     // knocked back, until landing
constexpr uint8_t PF_DEAD = 0x20;
constexpr uint8_t PF_SHIELD = 0x40;
constexpr uint8_t PF_SPIN = 0x80;     // spin jump, or bounced in the pinball mode

// The player's bits of the one-switch switch_bits: the latch and the run counter.
constexpr uint8_t SWITCH_PLAYER_LATCH = 0x10;
constexpr int SWITCH_RUN_SHIFT = 5;
constexpr uint8_t SWITCH_RUN_MASK = 0x60;

constexpr int PLAYER_HURT_BLINK_TICKS = 120;
constexpr int PLAYER_WINGS_TICKS = 60;

enum PlayerAnim : int {
    PANIM_IDLE = 0, PANIM_ANGRY, PANIM_RUN, PANIM_RUN_FAST, PANIM_SKID, PANIM_JUMP, PANIM_FALL,
    PANIM_CROUCH, PANIM_LOOK_UP, PANIM_BALANCE, PANIM_BALANCE2, PANIM_HURT, PANIM_DEAD,
    PANIM_CLIMB_IDLE, PANIM_CLIMB_UP, PANIM_CLIMB_DOWN, PANIM_FLY, PANIM_HAMMER, PANIM_PARASOL,
    PANIM_PINBALL, PLAYER_ANIM_COUNT,
};
static_assert(PLAYER_ANIM_COUNT == 20);

// The animation names looked up in "graphics/vek", by index.
extern const char *const player_anim_names[PLAYER_ANIM_COUNT];

// Restarts of the level in a row, 0 to 3; three make the idle animation angry.
extern uint32_t player_death_streak;

// Loads "graphics/vek" and its 20 animations (in-game loading job); frees them at the in-game deinit.
void player_load_sprites();
void player_free_sprites();
// The loaded animation of an index (null when missing or not loaded).
const AnimFrame *player_anim(int index);

// The init and tick of the types 1 to 5.
void player_init(Object *obj);
void player_tick(Object *obj);

// A hit from something at source_x: a shield or the hearts pay for it, or the player dies; then the
// knock-back away from the source.
void player_hurt(Object *obj, int source_x);
// The same for hazards, projectiles and bosses; nothing at all in the debug fly mode.
void player_hurt_by(Object *obj, int source_x);
// Instant death (crushing, falling out of the level); nothing in fly mode or while already dying.
void player_kill(Object *obj);
// The end of a ground pound: breaks obstructions under the feet and bounces up.
void player_hammer_land(Object *obj);
void player_reset_death_streak();

// The number of the animation the tick picked last (an index of player_anim_names).
[[nodiscard]] int player_last_anim();
