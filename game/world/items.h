// Items and triggers: the springs and the balloon that throw the player up, the heart, invincibility,
// the shield (the item and the display that follows the player), the four power-ups, checkpoints, the
// goal that ends the level, blue stars, the eight switches and the dancer.
// Each is an init and a tick of the type table (declared in behaviours.h); this header holds what the
// behaviours share with their callers and the tests.
#pragma once

#include <cstdint>

struct EditorLevel;
struct Progress;

// state_flags of the items.
constexpr uint8_t ITEM_ON = 0x08;     // the current checkpoint, a goal that was reached, a dancing dancer
constexpr uint8_t ITEM_TAKEN = 0x20;  // a heart flying away

constexpr int SPRING_VY = -1984;
constexpr int SUPERSPRING_VY = -2560;
constexpr uint16_t SPRING_WORK_STEPS = 16;
constexpr uint16_t SUPERSPRING_WORK_STEPS = 24;
constexpr int BALLOON_VY = -1408;
constexpr uint16_t BALLOON_POPPED_STEPS = 120;
constexpr int HEART_TAKEN_VY = -480;
constexpr uint16_t HEART_FLIGHT_STEPS = 60;
// The goal spirals away for this many steps; the level completes on the step after the last.
constexpr uint16_t GOAL_SPIRAL_STEPS = 300;
// The switch bit that the last blue star of a level sets (switch 8, which opens door 8).
constexpr unsigned ITEM_STAR_SWITCH = 7;

// What the items call outside the world: the test play, the savegame, the level's end, the score
// tally, the switch bits, the music and the pause. The game uses the real modules; a test may put
// its own table in their place.
struct ItemLinks {
    EditorLevel *(*editor_level)();  // non-null during a test play
    Progress *(*get_progress)(Progress *out);
    void (*write_progress)(const Progress *progress);
    void (*next_scene)();
    void (*level_complete)();
    void (*add_item)(unsigned points);
    void (*add_special)();
    void (*set_switch)(unsigned n);
    int (*switch_is_set)(unsigned n);
    void (*change_music)(int music);
    void (*toggle_pause)();
};

// Test seam: the items call through `links` (every member set) instead of the real modules; null
// restores the real ones.
void item_set_links(const ItemLinks *links);
// The links in use: a copy of the real ones is where a watcher that changes one or two starts.
const ItemLinks &item_links();
