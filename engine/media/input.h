// Input devices: keyboard, joysticks and game controllers, the mouse; the event handlers only record
// device state, and the per-tick update turns it into actions.
#pragma once

void input_init();
void input_deinit();
void input_reset();
void input_update();
void input_resolve_joy_defaults();
void input_set_cursor(int shape);
void input_draw_cursor();

void input_on_key(int scancode, int down);
void input_on_text(const char *text);
void input_on_mouse_motion(int x, int y, int inside);
void input_on_mouse_button(int button, int down);
void input_on_joy_axis(int axis, int value, int instance_id);
void input_on_joy_hat(int hat, int value, int instance_id);
void input_on_joy_button(int button, int down, int instance_id);
void input_on_joystick_added(int device_index);
void input_on_joystick_removed(int instance_id);
void input_on_pad_axis(int axis, int value, int instance_id);
void input_on_pad_button(int button, int down);

// Key names of the settings file: 0 for none or an unlisted name; "none" for 0.
int input_key_from_name(const char *name);
const char *input_key_to_name(int scancode);
