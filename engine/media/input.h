// Input devices: keyboard, joysticks and game controllers, the mouse; the event handlers only record
// device state, and the per-tick update (actions.cpp) turns it into `input_state`, which every screen
// reads once per tick. Edges (press, click, zone entered, last key, last joystick code, typed text)
// live for one update.
#pragma once

#include <cstdint>

#include "engine/core/settings.h"

constexpr int INPUT_KEY_COUNT = 512;    // SDL scancodes 0-511
constexpr int INPUT_JOY_ENTRIES = 256;  // raw axis, hat and button numbers 0-255
constexpr int JOY_DEADZONE = 10000;     // an axis is a direction only beyond +-10000

// switch_bits: the input update owns the low four bits; 0x10-0x80 belong to their readers.
constexpr uint8_t SWITCH_TAP = 0x01;
constexpr uint8_t SWITCH_HOLD_START = 0x02;
constexpr uint8_t SWITCH_HOLDING = 0x04;
constexpr uint8_t SWITCH_FIVE_TAPS = 0x08;

// zone_bits: mouse-switch zones, each with its "entered this tick" bit.
constexpr uint8_t ZONE_TOP = 0x01;
constexpr uint8_t ZONE_TOP_ENTERED = 0x02;
constexpr uint8_t ZONE_BOTTOM = 0x04;
constexpr uint8_t ZONE_BOTTOM_ENTERED = 0x08;
constexpr uint8_t ZONE_LEFT = 0x10;
constexpr uint8_t ZONE_LEFT_ENTERED = 0x20;
constexpr uint8_t ZONE_RIGHT = 0x40;
constexpr uint8_t ZONE_RIGHT_ENTERED = 0x80;

// zone_bits2
constexpr uint8_t RCLICK_HELD = 0x01;
constexpr uint8_t RCLICK = 0x02;

// edit_dir_bits
constexpr uint8_t EDIT_UP = 0x01;
constexpr uint8_t EDIT_DOWN = 0x02;
constexpr uint8_t EDIT_LEFT = 0x04;
constexpr uint8_t EDIT_RIGHT = 0x08;
constexpr uint8_t EDIT_FAST = 0x10;
constexpr uint8_t EDIT_DRAW = 0x20;
constexpr uint8_t EDIT_ERASE = 0x40;
constexpr uint8_t EDIT_CLICK = 0x80;

// edit_cmd_bits
constexpr uint8_t EDIT_START = 0x01;
constexpr uint8_t EDIT_COPY = 0x02;
constexpr uint8_t EDIT_NEXT_ITEM = 0x04;
constexpr uint8_t EDIT_PREV_ITEM = 0x08;
constexpr uint8_t EDIT_NEW = 0x10;
constexpr uint8_t EDIT_INFO = 0x20;
constexpr uint8_t EDIT_LOAD = 0x40;
constexpr uint8_t EDIT_SAVE = 0x80;

// edit_cmd_bits2
constexpr uint8_t EDIT_PLAY = 0x01;
constexpr uint8_t EDIT_TILEMAP = 0x02;
constexpr uint8_t EDIT_OBJECTS = 0x04;
constexpr uint8_t EDIT_UNDO = 0x08;
constexpr uint8_t EDIT_REDO = 0x10;
constexpr uint8_t EDIT_HELP = 0x20;
constexpr uint8_t EDIT_QUIT = 0x40;
constexpr uint8_t LIST_UP = 0x80;

// list_nav_bits
constexpr uint8_t LIST_DOWN = 0x01;
constexpr uint8_t LIST_PAGE_UP = 0x02;
constexpr uint8_t LIST_PAGE_DOWN = 0x04;
constexpr uint8_t LIST_HOME = 0x08;
constexpr uint8_t LIST_END = 0x10;
constexpr uint8_t LIST_NEXT = 0x20;
constexpr uint8_t LIST_PREV = 0x40;

// mouse_flags
constexpr uint8_t MOUSE_INSIDE = 0x01;
constexpr uint8_t MOUSE_LEFT = 0x02;
constexpr uint8_t MOUSE_RIGHT = 0x04;
constexpr uint8_t MOUSE_MIDDLE = 0x08;
constexpr uint8_t MOUSE_CLICK = 0x10;
constexpr uint8_t MOUSE_WHEEL_UP = 0x20;
constexpr uint8_t MOUSE_WHEEL_DOWN = 0x40;
constexpr uint8_t MOUSE_MOVED = 0x80;

// menu_bits
constexpr uint8_t MENU_UP = 0x01;
constexpr uint8_t MENU_DOWN = 0x02;
constexpr uint8_t MENU_LEFT = 0x04;
constexpr uint8_t MENU_RIGHT = 0x08;
constexpr uint8_t MENU_ACCEPT = 0x10;
constexpr uint8_t MENU_CANCEL = 0x20;

// debug_keys (debug mode only)
constexpr uint8_t DEBUG_F1 = 0x01;
constexpr uint8_t DEBUG_F2 = 0x02;
constexpr uint8_t DEBUG_F3 = 0x04;
constexpr uint8_t DEBUG_F4 = 0x08;

// edit_keys: text-field keys that went down, auto-repeats included
constexpr uint8_t TEXTKEY_LEFT = 0x01;
constexpr uint8_t TEXTKEY_RIGHT = 0x02;
constexpr uint8_t TEXTKEY_BACKSPACE = 0x04;
constexpr uint8_t TEXTKEY_DELETE = 0x08;
constexpr uint8_t TEXTKEY_HOME = 0x10;
constexpr uint8_t TEXTKEY_END = 0x20;

// idle
constexpr uint8_t IDLE = 0x01;

enum CursorShape : int {
    CURSOR_NONE = 0,
    CURSOR_ARROW = 1,
    CURSOR_CROSS = 2,
    CURSOR_IBEAM = 3,
    CURSOR_HAND = 4,
    CURSOR_COUNT = 5,
};

struct InputState {
    uint8_t held[ACTION_COUNT];     // 1 while the action is active
    uint8_t pressed[ACTION_COUNT];  // 1 in the tick in which the action became active
    uint8_t switch_bits;
    uint8_t zone_bits;
    uint8_t zone_bits2;
    uint8_t edit_dir_bits;
    uint8_t edit_cmd_bits;
    uint8_t edit_cmd_bits2;
    uint8_t list_nav_bits;
    int32_t mouse_x;  // logical framebuffer pixels; -1, -1 when the mouse is not over the window
    int32_t mouse_y;
    uint8_t mouse_flags;
    int32_t prev_mouse_x;  // the position at the end of the previous update
    int32_t prev_mouse_y;
    uint8_t menu_bits;
    uint8_t debug_keys;
    // Scancode of the first fresh key press since the previous update, 0 for none: an Alt gives way to
    // a key pressed after it (the binding capture binds the first key the player meant).
    int32_t last_key;
    uint16_t last_joy;  // JoyBinding of the last joystick input that went active, 0 for none
    char *text;         // UTF-8 typed since the previous update, owned by this module; null for none
    uint8_t edit_keys;
    uint8_t idle;
};

extern InputState input_state;

// Start-up: text input off, joystick subsystems (unless OPT_NO_JOYSTICK), reset, cursor images.
void input_init();
// Frees the cursor set, closes every device and stops the joystick subsystems.
void input_deinit();
// Clears the whole block and the per-tick device state; the mouse position is read anew.
void input_reset();
// The window lost the focus: every key is let go, also one held through the fullscreen toggle, and the
// input is reset. A key still held when the focus comes back is pressed anew.
void input_on_focus_lost();
// Once per tick: actions, switch access, mouse, menu, editor and list flags (actions.cpp).
void input_update();
// Resolves the bindings still at JOY_DEFAULT from the first game controller (or fixed codes) into a
// table of this run; the settings record keeps JOY_DEFAULT, so the file stays "default".
void input_resolve_joy_defaults();
// Shape 0 shows the arrow in a window; in fullscreen or one-switch mode it hides the cursor.
void input_set_cursor(int shape);
[[nodiscard]] int input_cursor_shape();
// Draws the cursor sprite at the mouse position (only while the mouse is inside, or in one-switch mode).
void input_draw_cursor();

// Event handlers called by the event pump.
// `sdl_mods` are the modifiers SDL gave with the event (SDL_Keymod bits); `repeat` is SDL's word that
// it has seen the key go down and not up since (an auto-repeat).
void input_on_key(int scancode, int down, int sdl_mods = 0, int repeat = 0);
void input_on_text(const char *text);
void input_on_mouse_motion(int x, int y, int inside);
void input_on_mouse_button(int button, int down);  // 1 left, 2 middle, 3 right, -1/-2 wheel up/down
void input_on_joy_axis(int axis, int value, int instance_id);
void input_on_joy_hat(int hat, int value, int instance_id);
void input_on_joy_button(int button, int down, int instance_id);
void input_on_joystick_added(int device_index);
void input_on_joystick_removed(int instance_id);
void input_on_pad_axis(int axis, int value, int instance_id);
void input_on_pad_button(int button, int down);

// The platform's text input (typed text and input methods) for the editor's name field; the rect is
// where an input method's window goes, a logical position turned into window pixels.
void input_text_start();
void input_text_stop();
[[nodiscard]] int input_text_active();
void input_text_rect(int x, int y);
// One-switch mode: whether the last update saw the switch down (a tap or a hold under way).
[[nodiscard]] bool input_switch_is_down();
// The player's word to go on in this tick, for a screen that waits for it (a cutscene's message, the
// logo): in one-switch play the switch's tap or hold, and accept from anything but the switch itself;
// otherwise accept (Enter, Space, a pad's button), and in mouse-switch play also a left click.
[[nodiscard]] bool input_accept_pressed();
// Whether a JoyBinding is active now (a button that went down since the last update counts).
[[nodiscard]] int input_joy_code_held(JoyBinding code);
// The binding in force for an action's slot: the settings value, or its resolved default.
[[nodiscard]] JoyBinding input_joy_binding(int action, int slot);
// The Alt key let go since the last update with no other key pressed while it was down, 0 for none:
// the keyboard binding capture binds Alt on its release, since an Alt on its way to Alt+Enter is
// no key the player meant to bind.
[[nodiscard]] int input_lone_alt_released();
// The binding capture took `scancode`: its presses since the last update act on nothing, and as a
// modifier it modifies nothing, neither the presses of this pump nor later ones, until let go.
void input_use_up_key(int scancode);
// Number of open joystick devices (hot plug adds and removes them).
[[nodiscard]] int input_joy_device_count();

// Key names of the settings file: 0 for none or an unlisted name; "none" for 0. Letters and "?N"
// names share one static buffer that the next call overwrites.
[[nodiscard]] int input_key_from_name(const char *name);
[[nodiscard]] const char *input_key_to_name(int scancode);
// Text for the keyboard binding screen: the language's text for no key (scancode 0), "?{param}" for a
// key without a name (the caller puts the scancode's number in place of "{param}").
[[nodiscard]] const char *input_key_display_name(int scancode);
// The same with the layout's name of the key given instead of SDL's (so that a test can give any).
[[nodiscard]] const char *input_key_display_name_from(int scancode, const char *layout_name);

// The loading thread's job reads the screen size, so the fullscreen toggle waits while one runs.
void input_set_loading_job(int running);

// What the global and debug keys do. The defaults call the window, screenshot, reader and capture
// modules; tests put their own recorders here. Null restores the defaults.
struct InputEffects {
    void (*screenshot)();
    void (*toggle_fullscreen)();
    void (*reader_repeat)();
    void (*capture_toggle)();
};
void input_set_effects(const InputEffects *effects);

// The window under the mouse (SDL_GetMouseFocus by default). Headless video drivers never give a
// window the mouse focus, so tests put their own answer here; null restores the default.
struct SDL_Window;
using InputFocusFn = SDL_Window *(*)();
void input_set_focus_query(InputFocusFn query);
// The pointer's place on the screen (SDL_GetGlobalMouseState by default), by which the window the
// fullscreen toggle makes anew tells a resting pointer from a moved one; null restores the default.
using InputPointerFn = void (*)(int *x, int *y);
void input_set_pointer_query(InputPointerFn query);
