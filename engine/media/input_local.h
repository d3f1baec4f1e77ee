// Raw device state shared by the event side (input.cpp) and the per-tick update (actions.cpp); no
// other module includes this.
#pragma once

#include <SDL.h>

#include <cstdint>

#include "engine/media/input.h"

// key_state flags
constexpr uint8_t KEY_FRESH = 0x01;    // went down since the last update and was not held before
constexpr uint8_t KEY_PRESSED = 0x02;  // went down since the last update, auto-repeats included
constexpr uint8_t KEY_HELD = 0x04;
// Held since before the screen began (the last reset): it stays held for what reads it as held, but
// its auto-repeats are no presses and it acts on nothing until released and pressed again.
constexpr uint8_t KEY_CARRIED = 0x08;
constexpr uint8_t KEY_REPEATED = 0x10;  // an auto-repeat came since the last update
// Held when the fullscreen toggle made the window anew: the release SDL reports for it then is SDL
// letting go of the old window's keys, not the player's, so the key goes up only when the window
// system says it is up (by its release just before, or checked every update) or when SDL, seeing it
// down again, reports its release.
constexpr uint8_t KEY_THROUGH = 0x20;
// Enter held when the toggle made the window anew, with no word from the window system on whether it
// stays held: SDL lets go of it with the old window, and its next press is either the held key's
// auto-repeat reaching the new window or a new press after a release the old window lost.
constexpr uint8_t KEY_AWAY = 0x40;
// That next press came since the last update; the update tells which it was.
constexpr uint8_t KEY_RETURNED = 0x80;

// KeyMods: the modifiers of one update, or those SDL gave with one key event.
constexpr int MOD_SHIFT = 1;
constexpr int MOD_CTRL = 2;
constexpr int MOD_ALT = 4;
// The bits of press_mods and fresh_mods for the masks that hold Alt (4 to 7), and for those that do not.
constexpr uint8_t INPUT_WITH_ALT = 0xF0;
constexpr uint8_t INPUT_WITHOUT_ALT = 0x0F;
// The bit of press_mods, fresh_mods and mouse_press_mods for the mask `mods`.
constexpr uint8_t input_mods_bit(int mods) { return static_cast<uint8_t>(1u << mods); }

// raw_mouse_buttons
constexpr uint8_t RAW_LEFT = 0x01;
constexpr uint8_t RAW_RIGHT = 0x02;
constexpr uint8_t RAW_MIDDLE = 0x04;
constexpr uint8_t RAW_WHEEL_UP = 0x08;
constexpr uint8_t RAW_WHEEL_DOWN = 0x10;

// SDL game-controller axes and buttons that the module keeps bindings of.
constexpr int PAD_AXES = 6;
constexpr int PAD_BUTTONS = 15;

struct JoyDevice {
    SDL_Joystick *joystick;
    SDL_GameController *controller;  // null when SDL has no mapping for the device
    SDL_JoystickID instance_id;
    int8_t pad_axis[PAD_AXES];
    uint16_t axis_binds[PAD_AXES];
    uint16_t button_binds[PAD_BUTTONS];
};

struct InputRaw {
    uint8_t key_state[INPUT_KEY_COUNT];
    JoyDevice *joy_devices;
    int joy_device_count;
    int8_t joy_axis_state[INPUT_JOY_ENTRIES];
    uint8_t joy_hat_state[INPUT_JOY_ENTRIES];
    uint8_t joy_button_state[INPUT_JOY_ENTRIES];
    // Buttons that went down since the last update: a press and release inside one pump still
    // counts as held for that one update.
    uint8_t joy_button_pressed[INPUT_JOY_ENTRIES];
    // Buttons held since before the screen began: held, but they press and draw nothing here.
    uint8_t joy_button_carried[INPUT_JOY_ENTRIES];
    int raw_mouse_x;
    int raw_mouse_y;
    uint8_t raw_mouse_buttons;
    uint8_t raw_mouse_pressed;  // buttons that went down since the last update
    // For the buttons 1 left, 2 middle and 3 right (entry button - 1), the KeyMods each press since
    // the last update went down with, one bit per mask as in press_mods, so that a quick Shift+click
    // is judged as a slow one.
    uint8_t mouse_press_mods[3];
    // Buttons held since before the screen began; they count as up until released.
    uint8_t raw_mouse_carried;
    // A screen moved the pointer; it counts as inside until the next motion event says otherwise.
    int pointer_warped;
    // One-switch counters; the delays are compared as unsigned numbers.
    uint32_t hold_ticks;
    int tap_count;
    uint32_t tap_window;
    int loading_job;
    // For each key, the KeyMods it went down with since the last update, one bit per mask (bit 1 << m
    // for the mask m), so that each press is judged by the modifiers held with it however quickly
    // they went up again, and two presses of one key in one pump each count: `press_mods` for every
    // press (auto-repeats included), `fresh_mods` for the presses that were no auto-repeat. A reset
    // keeps them, so a global chord in the pump that ends a screen or a capture still acts; what a
    // screen reads goes through KEY_PRESSED, which the reset clears.
    uint8_t press_mods[INPUT_KEY_COUNT];
    uint8_t fresh_mods[INPUT_KEY_COUNT];
    // An Alt key went down with no other key since, and the Alt key let go so (0 for none): the
    // binding capture binds a lone Alt on its release, since an Alt pressed on its way to a chord
    // (Alt+Enter) is no key the player meant.
    int lone_alt;
    int lone_alt_released;
    // The modifier keys the binding capture took (bit scancode - 224): held on, they modify nothing
    // until let go.
    uint8_t used_up_modifiers;
    // The global pointer position when the toggle made the window anew, and whether the pointer has
    // rested there since: the new window's report of where it rests is no move of the pointer.
    int rest_x;
    int rest_y;
    int pointer_resting;
    // The release count (keystate) of each key held through the toggle, as it was then.
    int through_releases[INPUT_KEY_COUNT];
};

extern InputRaw input_raw;

// Whether a JoyBinding is active now; a button held since before the screen began counts only
// when `with_carried` is set.
[[nodiscard]] int input_joy_code_active(JoyBinding code, bool with_carried);

// The buttons SDL itself reports down, as raw_mouse_buttons bits.
[[nodiscard]] uint8_t input_sdl_mouse_buttons();

// The pointer's place on the screen, through the pointer query.
void input_pointer_place(int *x, int *y);

// The window under the mouse, through the focus query.
SDL_Window *input_mouse_focus();

// The KeyMods of the modifier keys whose key_state has any of `flags` (a modifier the capture took
// aside): the one rule of which keys modify, for the presses and for the update.
[[nodiscard]] int input_mods_held(uint8_t flags);

// The logical position of the raw pointer, (-1, -1) when it is not over the window.
void input_raw_to_logical(int *x, int *y);

// Clears what lives for one update only (keys' press flags, latches, last codes, text).
void input_end_tick();
// Lets go of the keys held through a toggle that the window system now has up, or has reported let
// go since the toggle.
void input_keys_sync_through();
// Whether a key held through the toggle was let go since, by the window system's count.
[[nodiscard]] bool input_key_let_go_since_toggle(int scancode);
// The one-switch counters (part of the reset).
void input_switch_reset();
// What the fullscreen toggle remembers of Enter (not part of the reset: the toggle's own new window
// resets the input on its way).
void input_toggle_forget();
