// The bosses: the dormant triggers that wake a vehicle boss when a player enters their column, the
// five vehicle bosses (bulldozer, truck, helicopter, oil truck with its trailer, driller), the ship
// that carries the player to the helicopter, the helicopter's grenades, the driver thrown out of a
// beaten vehicle, the shared hit and death handling, and the final boss (its machine, parts and
// missiles, in boss_final.cpp). Their init and tick callbacks are declared with the rest of the type
// table's in behaviours.h; this header holds what the player, the in-game state and the tests call.
#pragma once

#include <cstdint>

struct AnimFrame;
struct EditorLevel;
struct Object;

constexpr int BOSS_ANIM_COUNT = 41;
enum BossAnim : int {
    BANIM_BULLDOZER_IDLE = 0, BANIM_BULLDOZER_DRIVE, BANIM_BULLDOZER_DEAD, BANIM_TRUCK_IDLE,
    BANIM_TRUCK_DRIVE, BANIM_TRUCK_SHOOT, BANIM_TRUCK_DEAD, BANIM_HELICOPTER_BACK,
    BANIM_HELICOPTER_CENTER, BANIM_HELICOPTER_FRONT, BANIM_HELICOPTER_DEAD, BANIM_GRENADE_DROP,
    BANIM_GRENADE_IDLE, BANIM_SHIP_SIDE, BANIM_SHIP_BODY, BANIM_SHIP_WINDOW, BANIM_CABIN_SIDE,
    BANIM_CABIN_BODY, BANIM_OIL_TRUCK_IDLE, BANIM_OIL_TRUCK_DRIVE, BANIM_OIL_TRUCK_DEAD,
    BANIM_OIL_TRAILER_IDLE, BANIM_OIL_TRAILER_DRIVE, BANIM_DRILLER_IDLE, BANIM_DRILLER_DRILL,
    BANIM_DRILLER_JUMP, BANIM_DRILLER_DEAD, BANIM_MREVIL_BASE, BANIM_MREVIL_FLAME,
    BANIM_MREVIL_LAUNCHER_IDLE, BANIM_MREVIL_LAUNCHER_SHOOT, BANIM_MREVIL_HAND_IDLE,
    BANIM_MREVIL_HAND_PUNCH_1, BANIM_MREVIL_HAND_PUNCH_2, BANIM_MREVIL_HAND_PUNCH_3,
    BANIM_MREVIL_EVIL_IDLE, BANIM_MREVIL_EVIL_SHOOT, BANIM_MREVIL_EVIL_PANIC, BANIM_MISSILE_IN,
    BANIM_MISSILE_OUT, BANIM_DRIVER,
};
static_assert(BANIM_DRIVER + 1 == BOSS_ANIM_COUNT);

// The animation names looked up in "graphics/bosses", by index.
extern const char *const boss_anim_names[BOSS_ANIM_COUNT];

// state_flags of the bosses.
constexpr uint8_t BOSS_RETREATING = 0x02;  // helicopter
constexpr uint8_t BOSS_BOUNCING = 0x04;    // bulldozer bouncing off a wall, driller jumping
constexpr uint8_t BOSS_SAILING = 0x08;     // ship
constexpr uint8_t BOSS_DYING = 0x20;
// A dormant boss has measured its zone against the finished map.
constexpr uint8_t BOSS_ZONE_MEASURED = 0x40;
// state_flags of the final boss's machine.
constexpr uint8_t FINAL_RISING = 0x04;
constexpr uint8_t FINAL_ATTACKING = 0x08;

// The dormant boss's phases by its timer, and the length of a beaten boss's explosions.
constexpr int BOSS_DRIVE_IN_END = 128;   // timer 1 to 128: driving in; hit points at 128
constexpr int BOSS_WAITING_END = 191;    // 129 to 191 waiting, 192 to 255 revving
constexpr int BOSS_ACTIVE_AT = 256;      // the active type from here
constexpr int BOSS_DRIVE_DISTANCE = 256;
constexpr int BOSS_DYING_STEPS = 240;
constexpr int BOSS_HURT_STEPS = 60;
constexpr unsigned BOSS_POINTS = 1000;
constexpr unsigned FINAL_POINTS = 10000;
// Hit points when the drive-in ends, by difficulty; the helicopter has 2 fewer.
constexpr uint32_t BOSS_HIT_POINTS[3] = {8, 10, 12};
constexpr uint32_t HELICOPTER_HIT_POINT_LOSS = 2;

// The final boss's timeline: 36 steps of rising, 287 of chasing, then 64 of attack with the lunge
// from 32 to 43 and the impact at 44; a beaten machine dies for 181 steps.
constexpr int FINAL_RISE_STEPS = 36;
constexpr int FINAL_CHASE_STEPS = 287;
constexpr int FINAL_ATTACK_STEPS = 64;
constexpr int FINAL_LUNGE_FROM = 32;
constexpr int FINAL_IMPACT_AT = 44;
constexpr int FINAL_DYING_STEPS = 180;
constexpr int MISSILE_FLIGHT_STEPS = 40;
constexpr int MISSILE_OUT_STEPS = 32;

// The ship drops a liquid hazard at the level's right edge every 32 pixels it sails, lasting 3600.
constexpr int SHIP_LIQUID_SPACING = 32;
constexpr uint16_t SHIP_LIQUID_TIMER = 3600;

// Loads "graphics/bosses" and looks up the 41 animations (a missing name stays null: not drawn);
// called by the in-game loading job, freed by its deinit.
void boss_load_sprites();
void boss_free_sprites();
// Entry 0 to 40 of the boss animations; null outside that range or when missing.
[[nodiscard]] const AnimFrame *boss_anim(int index);

// One hit from the player's stomp (the player's tick calls it only for a boss with hit points and no
// running hurt timer).
void boss_take_hit(Object *boss);
// The dying sequence of a beaten boss; returns true when the sequence ended and deleted the boss in
// this step (the hurt timer itself is counted down by the object update).
bool boss_update_common(Object *boss);

// What the bosses call outside the world: the test play, the savegame's advance, the level's end, the
// score and the music. The game uses the real modules; a test may put its own table in their place.
struct BossLinks {
    EditorLevel *(*editor_level)();  // non-null during a test play
    void (*next_scene)();
    void (*level_complete)();
    void (*add_enemy)(unsigned points);
    void (*change_music)(int music);
};
// Test seam: the bosses call through `links` (every member set); null restores the real ones.
void boss_set_links(const BossLinks *links);
// The links in use, for the final boss's module.
const BossLinks &boss_links();
