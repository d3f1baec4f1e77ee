// Game state 5: the options menu, seven buttons leading to the six options screens (states 6 to 11)
// and back to the title. It also owns what those screens share: one loading step for all their
// graphics, the menu music and background, and the saving of the settings file each time state 5 is
// left. Everything stays loaded while the player moves among states 5 to 11 (and the language select
// reached from the gameplay options); leaving state 5 for any other state frees it.
#pragma once

struct SpriteSet;

void options_main_init();
void options_main_tick();
void options_main_draw();
void options_main_deinit();

// The nine loading steps: the menus set, the options set, the background, the menu music and the five
// sub-screens' graphics.
void options_load_job();
void options_main_layout();
void options_main_goto_gameplay();
void options_main_goto_video();
void options_main_goto_sound();
void options_main_goto_keyboard();
void options_main_goto_joystick();
void options_main_goto_mouse();
void options_main_goto_title();

// True for the states 6 to 11, among which the options' graphics stay loaded.
[[nodiscard]] bool options_is_sub_screen(int state);

// "graphics/options" while loaded, else null (tests, data checks).
[[nodiscard]] const SpriteSet *options_sprite_set();

// The graphics of the sound, binding and mouse-switch screens, loaded in the options' loading step and
// freed when the options are left; each screen's own module defines them.
void options_sound_load_graphics();
void options_sound_free_graphics();
void options_bindings_load_graphics();
void options_bindings_free_graphics();
void options_mouse_load_graphics();
void options_mouse_free_graphics();
