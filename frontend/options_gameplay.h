// Game state 6: the gameplay options. Difficulty and game speed are value buttons (left and right,
// the mouse, one-switch cycling); a button leads to the language select, which returns here. The
// background runs at the chosen game speed as a preview.
#pragma once

void options_gameplay_init();
void options_gameplay_tick();
void options_gameplay_draw();

// The sprite set "graphics/options_gameplay", loaded and freed by the options menu.
void options_gameplay_load_graphics();
void options_gameplay_free_graphics();

void options_gameplay_layout();
void options_gameplay_difficulty_prev();
void options_gameplay_difficulty_next();
void options_gameplay_speed_prev();
void options_gameplay_speed_next();
void options_gameplay_start_cycling();
void options_gameplay_goto_language();
void options_gameplay_goto_options();

// How many background steps the preview takes at game speed `speed` in the tick whose counter (before
// its increment) is `counter`: 25% moves every fourth tick, 200% twice every tick.
[[nodiscard]] int options_gameplay_bg_steps(int speed, unsigned counter);
// The game speed's number as the caption shows it ("25" ... "200"; "???" out of range).
[[nodiscard]] const char *options_gameplay_speed_text(int speed);
[[nodiscard]] bool options_gameplay_is_cycling();
