// Game states 9 and 10: the keyboard and the joystick binding screens, one screen with the same four
// callbacks that tells the two apart by `state_current`. One row per action with two binding slots;
// a slot binds the next key (or joystick input) pressed, and the cancel input clears it.
#pragma once

#include <cstdint>

// State callbacks of both rows.
void options_bindings_init();
void options_bindings_tick();
void options_bindings_draw();
void options_bindings_deinit();

// Called by the options menu's loading step and when the options are left.
void options_bindings_load_graphics();
void options_bindings_free_graphics();

void options_bindings_layout();
void options_bindings_start_capture();
void options_bindings_cancel();
void options_bindings_goto_options();

// The text shown for a joystick binding code and the number for its "{param}" (the code's index):
// a text_table entry (no binding too), or "???" for an unknown kind.
[[nodiscard]] const char *options_bindings_joy_name(uint16_t code, int *number);

// For tests: whether a capture runs.
[[nodiscard]] bool options_bindings_capturing();
