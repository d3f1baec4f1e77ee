// Game state 11: the mouse-switch options. Switches the mode and its grid on and off, sizes the
// central dead zone, and offers a test mode; the zone under the mouse is highlighted all the time.
#pragma once

// State callbacks (the screen has no deinit).
void options_mouse_init();
void options_mouse_tick();
void options_mouse_draw();

// Called by the options menu's loading step and when the options are left.
void options_mouse_load_graphics();
void options_mouse_free_graphics();

void options_mouse_layout();
void options_mouse_toggle_enable();
void options_mouse_toggle_grid();
void options_mouse_start_test();
// The half sizes grow by 5 up to MOUSE_SWITCH_HALF_MAX and shrink by 5 while above 5.
void options_mouse_inc_x();
void options_mouse_dec_x();
void options_mouse_inc_y();
void options_mouse_dec_y();
void options_mouse_goto_options();

// The zone that holds the pointer at (x, y), as the inclusive rectangle the screen fills (it may
// reach past the screen's edges, where drawing clips it).
struct MouseZoneRect {
    int x1, y1, x2, y2;
};
[[nodiscard]] MouseZoneRect options_mouse_zone_rect(int x, int y);

// For tests: whether the test mode runs.
[[nodiscard]] bool options_mouse_testing();
