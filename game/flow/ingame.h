// The in-game state (state 0): loading a level behind the progress screen, pacing the logic steps by
// the game speed, the pause and its three-item menu, the camera, and the small services that the
// object behaviours call (screen shake, level switches, level completion, music changes, the pause
// toggle, the restart after a death). The camera block, the step counter and the difficulty are in
// game.h, the gameplay random numbers and the dithered pixel step in game/world/object.h.
#pragma once

#include <cstdint>

constexpr int GAME_INTRO_TICKS = 180;
constexpr int GAME_INTRO_FROZEN_UNTIL = 89;  // the intro freezes the world while the timer is above this
constexpr int GAME_SWITCH_COUNT = 8;
constexpr int GAME_PAUSE_ITEMS = 3;
constexpr int GAME_LOAD_STEPS = 8;
constexpr int GAME_HUD_IMAGE_COUNT = 6;

// Logic steps per tick in 1/256, by the game-speed setting 0 to 8 (25% to 200%).
constexpr uint16_t GAME_SPEED_STEPS[9] = {64, 96, 128, 192, 256, 320, 384, 448, 512};

// Bits of game_pending_switch_bits: the one-switch edges kept for the next tick that runs a step.
constexpr uint8_t GAME_PENDING_SWITCH_MASK = 0x03;

struct Sprite;
struct SpriteSet;

// The state's row of the state table.
void game_init();
void game_tick();
void game_draw();
void game_deinit();

// The loading job: sprite sets, the level, the HUD, music and the title card (progress 1 to 8 of 8).
void game_load_job();

// The pause menu: layout (re-run after a window change) and the activate callbacks of items 0 to 2.
void game_pause_layout();
void game_pause_continue();
void game_pause_restart();
void game_pause_quit();

// Services for the behaviours.
void game_shake(unsigned ticks);
void game_set_switch(unsigned n);
[[nodiscard]] int game_switch_is_set(unsigned n);
void game_level_complete();
void game_change_music(int music_id);
void game_toggle_pause();
// The player has died and fallen out of view: the level restarts at the respawn point; a demo or a
// replay ends on the title screen instead, so it never turns into live play.
void game_restart_after_death();

// The step pacing of one tick: adds `step` (1/256 steps) to `*accum` and returns the whole steps;
// `*accum` keeps the fraction.
[[nodiscard]] int game_speed_steps(uint16_t *accum, uint16_t step);
// The step per tick of a game-speed setting; any value outside 0 to 8 counts as 100%.
[[nodiscard]] uint16_t game_speed_step_of(int setting);
// One camera update (the per-step part of the tick), exposed for the tests.
void game_camera_update();

// What the state holds, for the drawing, the HUD and the tests.
[[nodiscard]] int game_is_paused();
[[nodiscard]] uint32_t game_get_intro_timer();
[[nodiscard]] int game_get_music();
[[nodiscard]] uint8_t game_get_switch_bits();
[[nodiscard]] uint8_t game_get_pending_switch_bits();
[[nodiscard]] uint16_t game_get_speed_step();
// Steps run in the last tick (0 to 2).
[[nodiscard]] int game_get_last_steps();
// The HUD images in the order health_off, health_on, star_off, star_on, pause_dim, pause_lit; null
// until the HUD set is loaded.
[[nodiscard]] const Sprite *game_hud_image(int index);

// The pause menu's items: hit rectangle (inclusive) and caption, as game_pause_layout put them into
// the menu table.
struct GamePauseItem {
    int x1, y1, x2, y2;
    const char *caption;
};
[[nodiscard]] GamePauseItem game_pause_item(int index);
// The pause menu's selection: -1 for none, else 0 to 2.
[[nodiscard]] int game_pause_selection();

// Test seam: the loading job that game_init runs (null restores game_load_job).
using GameLoadJobFn = void (*)();
void game_set_load_job(GameLoadJobFn fn);
