// The level timer and the score tally: the logic steps of a level shown as minutes, seconds and
// hundredths, and the points collected in it, counted up on an end-of-level screen before the next
// scene when the tuning's `scoretally` is on.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr uint32_t TALLY_NO_TIME = 0xFFFFFFFF;
constexpr unsigned TALLY_ENEMY_FACTOR = 10;
constexpr unsigned TALLY_ITEM_FACTOR = 100;
constexpr unsigned TALLY_SPECIAL_FACTOR = 250;
constexpr uint32_t TALLY_WAIT_TICKS = 120;
constexpr uint32_t TALLY_FINAL_TICKS = 180;
constexpr int TALLY_ROWS = 6;  // title, enemy, items, special, total, time

enum TallyCategory : int { TALLY_ENEMY, TALLY_ITEM, TALLY_SPECIAL, TALLY_CATEGORY_COUNT };

// Clears the points, the counts, the level time and the tally screen (every level start).
void tally_reset();
// No level time for this level (it resumed at a checkpoint).
void tally_timer_disable();
// Once per logic step: the level time counts unless the tally runs or the time is disabled.
void tally_timer_tick();
// The level time at the bottom-right corner (the debug timer overlay).
void tally_timer_draw();

// Points scored in the level: beaten enemies and bosses, collected items and blue stars, the dancer.
void tally_add_enemy(unsigned points);
void tally_add_item(unsigned points);
void tally_add_special();

// Begins the tally screen (the level is complete).
void tally_start();
// Once per tick of the in-game state that is neither paused nor frozen by the intro.
void tally_tick();
// The tally screen while it runs.
void tally_draw();

// "%u:%02u.%02u" of a level time, or "-:--.--" when there is none; `out` holds at least 16 bytes.
void tally_time_text(uint32_t steps, char *out, size_t size);

// What the tests read of the tally.
struct TallyView {
    uint32_t level_time;
    uint64_t points[TALLY_CATEGORY_COUNT];
    uint32_t counts[TALLY_CATEGORY_COUNT];
    uint64_t total;
    int active;
    uint32_t wait;
    uint32_t final;
    int32_t offsets[TALLY_ROWS];
};
TallyView tally_view();
