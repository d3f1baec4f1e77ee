// Empty until the input devices and actions modules land.
#include "engine/media/input.h"

void input_init() {}
void input_deinit() {}
void input_reset() {}
void input_update() {}
void input_resolve_joy_defaults() {}
void input_set_cursor(int) {}
void input_draw_cursor() {}
void input_on_key(int, int) {}
void input_on_text(const char *) {}
void input_on_mouse_motion(int, int, int) {}
void input_on_mouse_button(int, int) {}
void input_on_joy_axis(int, int, int) {}
void input_on_joy_hat(int, int, int) {}
void input_on_joy_button(int, int, int) {}
void input_on_joystick_added(int) {}
void input_on_joystick_removed(int) {}
void input_on_pad_axis(int, int, int) {}
void input_on_pad_button(int, int) {}
int input_key_from_name(const char *) { return 0; }
const char *input_key_to_name(int) { return "none"; }
