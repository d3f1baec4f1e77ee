// The per-tick side of input: `input_update` turns the raw device state into the six actions with
// their press edges, the one-switch tap, hold and five-tap signals, the mouse position and buttons
// with the four mouse-switch zones, menu navigation, the editor and list flags, the text-field keys
// and the idle flag, and it serves the global and debug keys.
#include <SDL.h>

#include <climits>
#include <cstdlib>
#include <cstring>

#include "engine/core/settings.h"
#include "engine/media/capture.h"
#include "engine/media/image.h"
#include "engine/media/input.h"
#include "engine/media/input_local.h"
#include "engine/media/reader.h"
#include "engine/media/video.h"
#include "engine/platform/keystate.h"

namespace {

// Scancodes read by the update.
enum : int {
    SC_P = 19,
    SC_ENTER = 40,
    SC_ESCAPE = 41,
    SC_BACKSPACE = 42,
    SC_TAB = 43,
    SC_SPACE = 44,
    SC_F1 = 58,
    SC_F8 = 65,
    SC_F9 = 66,
    SC_F10 = 67,
    SC_F11 = 68,
    SC_F12 = 69,
    SC_PAUSE = 72,
    SC_HOME = 74,
    SC_PAGE_UP = 75,
    SC_DELETE = 76,
    SC_END = 77,
    SC_PAGE_DOWN = 78,
    SC_RIGHT = 79,
    SC_LEFT = 80,
    SC_DOWN = 81,
    SC_UP = 82,
    SC_KP_ENTER = 88,
    SC_LCTRL = 224,
    SC_LSHIFT = 225,
    SC_LALT = 226,
    SC_RCTRL = 228,
    SC_RSHIFT = 229,
    SC_RALT = 230,
};

constexpr JoyBinding BUTTON_0 = joybind_make(JOY_BUTTON, 0);

void capture_toggle_default() {
    if (capture_is_recording()) {
        capture_stop();
    } else {
        capture_start();
    }
}

constexpr InputEffects default_effects = {
    .screenshot = screenshot_save,
    .toggle_fullscreen = video_toggle_fullscreen,
    .reader_repeat = reader_forget_last,
    .capture_toggle = capture_toggle_default,
};

// How long a press of Enter that may be the held key's own auto-repeat waits for the next repeat
// to show it: auto-repeat comes many times a second, while a new press repeats only after a pause.
constexpr int ENTER_WAIT_TICKS = 12;

struct ActionsModule {
    InputEffects effects = default_effects;
    // The fullscreen toggle makes a new window, and the system lets go of the keys held in the old
    // one. When Enter was held then and the window system cannot say when it is let go, its next
    // press is either that key's auto-repeat reaching the new window (it looks like a new press) or
    // a real new press after a release the system never reported; whether a repeat follows soon
    // tells which.
    int enter_wait = 0;      // ticks left to wait for that repeat
    uint8_t wait_mods = 0;   // the KeyMods bit of that press, judged once it shows to be a new one
};

ActionsModule actions;

void run(void (*effect)()) {
    if (effect) effect();
}

uint8_t key_flags(int scancode) {
    if (scancode <= 0 || scancode >= INPUT_KEY_COUNT) return 0;
    return input_raw.key_state[scancode];
}

// Held now, or went down since the last update (a press released inside the same pump).
bool key_down(int scancode) { return (key_flags(scancode) & (KEY_HELD | KEY_PRESSED)) != 0; }
// The same for a press made on this screen: a key held since before it began acts on nothing.
bool key_down_here(int scancode) { return key_down(scancode) && !(key_flags(scancode) & KEY_CARRIED); }
bool key_pressed(int scancode) { return (key_flags(scancode) & KEY_PRESSED) != 0; }
bool key_fresh(int scancode) { return (key_flags(scancode) & KEY_FRESH) != 0; }

// Every chord is judged by the modifiers its key went down with, never by those held when the
// update runs: a quick chord (a macro key, a switch interface, xdotool) has let go of them by then.
// We deviate here from judging by the modifiers of the update, which lost the quick chords.
uint8_t press_mods(int scancode) {
    return scancode > 0 && scancode < INPUT_KEY_COUNT ? input_raw.press_mods[scancode] : 0;
}
// A press made on this screen with exactly the modifiers `mods` (auto-repeats included).
bool pressed_with(int scancode, int mods) {
    return key_pressed(scancode) && (press_mods(scancode) & input_mods_bit(mods));
}
// The same for the presses that were no auto-repeat.
bool fresh_with(int scancode, int mods) {
    return key_fresh(scancode) && (input_raw.fresh_mods[scancode] & input_mods_bit(mods));
}
// A global or debug chord: judged the same way, and a screen's reset in the pump leaves it standing.
bool chord(int scancode, int mods) { return (press_mods(scancode) & input_mods_bit(mods)) != 0; }

// The key that types `key` in the current layout.
int layout_key(SDL_Keycode key) { return SDL_GetScancodeFromKey(key); }

bool button_down(int button) {
    return input_raw.joy_button_state[button] || input_raw.joy_button_pressed[button];
}
bool button_down_here(int button) { return button_down(button) && !input_raw.joy_button_carried[button]; }

uint8_t bit_if(bool on, uint8_t bit) { return on ? bit : 0; }

// The modifiers of the update, for what a key or button held from an earlier update does now.
int modifier_mask() { return input_mods_held(KEY_HELD | KEY_PRESSED); }

// The masks (one bit each) that hold neither Ctrl nor Alt.
constexpr uint8_t PLAIN_MASKS = input_mods_bit(0) | input_mods_bit(MOD_SHIFT);

// A tool key down with exactly the modifiers `mods`: a press since the last update by those it went
// down with, a key held from an earlier update by those of the update (`mask`).
bool key_down_with(int scancode, int mods, int mask) {
    if (key_fresh(scancode)) return (input_raw.fresh_mods[scancode] & input_mods_bit(mods)) != 0;
    return key_down_here(scancode) && mask == mods;
}

// The same for a mouse button (1 left, 2 middle, 3 right) that `mouse_flags` has down as `flag`.
bool button_with(uint8_t mouse, uint8_t flag, int button, int mods, int mask) {
    if (!(mouse & flag)) return false;
    static constexpr uint8_t RAW[] = {RAW_LEFT, RAW_MIDDLE, RAW_RIGHT};
    if (input_raw.raw_mouse_pressed & RAW[button - 1])
        return (input_raw.mouse_press_mods[button - 1] & input_mods_bit(mods)) != 0;
    return mask == mods;
}

// With `here_only`, inputs held since before the screen began do not count.
bool action_on(int action, bool here_only) {
    for (int slot = 0; slot < BINDING_SLOTS; slot++) {
        const int key = settings.key_bindings[action][slot];
        if (key && (here_only ? key_down_here(key) : key_down(key))) return true;
        if (input_joy_code_active(input_joy_binding(action, slot), !here_only)) return true;
    }
    return false;
}

bool key_is_jump(int scancode) {
    for (int slot = 0; slot < BINDING_SLOTS; slot++)
        if (settings.key_bindings[ACTION_JUMP][slot] == scancode) return true;
    return false;
}

bool joy_code_is_jump(JoyBinding code) {
    for (int slot = 0; slot < BINDING_SLOTS; slot++)
        if (input_joy_binding(ACTION_JUMP, slot) == code) return true;
    return false;
}

// The one switch: a jump key or button, or the left button, held now or gone down since the last
// update. A switch held since before the screen began is up here until it is released: it neither
// taps nor holds in a screen it did not start in.
bool switch_down() {
    const InputRaw &raw = input_raw;
    if (action_on(ACTION_JUMP, true)) return true;
    // The left button held per SDL, or a click that came and went inside one pump.
    if ((input_sdl_mouse_buttons() & RAW_LEFT) && !(raw.raw_mouse_carried & RAW_LEFT)) return true;
    return (raw.raw_mouse_pressed & RAW_LEFT) != 0;
}

void one_switch_step() {
    InputState &st = input_state;
    InputRaw &raw = input_raw;
    const uint32_t tap_delay = static_cast<uint32_t>(settings.tap_delay);
    const uint32_t fivetap_delay = static_cast<uint32_t>(settings.fivetap_delay);

    const bool down = switch_down();
    uint8_t low = 0;
    if (down) {
        if (raw.hold_ticks < UINT32_MAX) raw.hold_ticks++;
        if (raw.hold_ticks == tap_delay) low |= SWITCH_HOLD_START;
        if (raw.hold_ticks >= tap_delay) {
            low |= SWITCH_HOLDING;
            raw.hold_ticks = tap_delay;
        }
    } else {
        const bool tap = raw.hold_ticks != 0 && raw.hold_ticks < tap_delay;
        raw.hold_ticks = 0;
        low = bit_if(tap, SWITCH_TAP);
    }
    st.switch_bits = static_cast<uint8_t>((st.switch_bits & 0xF0) | low);

    bool five = false;
    if (st.switch_bits & SWITCH_TAP) {
        raw.tap_count++;
        raw.tap_window = fivetap_delay;
    }
    if (st.switch_bits & SWITCH_HOLD_START) {
        raw.tap_count = 0;
        raw.tap_window = 0;
    } else if (raw.tap_count == 5) {
        five = true;
        st.switch_bits = static_cast<uint8_t>((st.switch_bits & 0xF0) | SWITCH_FIVE_TAPS);
        raw.tap_count = 0;
        raw.tap_window = 0;
    }
    if (!five && raw.tap_window != 0) {
        raw.tap_window--;
        if (raw.tap_window == 0) raw.tap_count = 0;
    }

    st.pressed[ACTION_PAUSE] = key_fresh(SC_ESCAPE) || five;
    st.held[ACTION_PAUSE] = key_down(SC_ESCAPE);
}

void actions_step() {
    InputState &st = input_state;
    if (settings.one_switch_flags & ONE_SWITCH_ENABLED) {
        one_switch_step();
        return;
    }
    if (settings.mode & MODE_REPLAY) return;
    // What was held before the screen began goes on being held (a run goes on) without a press.
    for (int a = 0; a < ACTION_COUNT; a++) {
        st.pressed[a] = action_on(a, true) && !st.held[a];
        st.held[a] = action_on(a, false);
    }
}

// The keyboard part of the editor's directions. A key held from an earlier update follows the
// update's modifiers (with Ctrl or Alt held the flags keep their values, and a held Shift is fast);
// an arrow pressed since the last update goes by the modifiers it went down with: with Ctrl or Alt
// it moves nothing, with Shift alone it moves ten, as a click on a scroll arrow with Shift does.
// We deviate here from judging every direction by the modifiers of the update, which let a quick
// Ctrl+Down also move the cursor and a quick Shift+Right move it one cell.
uint8_t keyboard_dirs(int mask, uint8_t mouse) {
    constexpr uint8_t ARROWS = EDIT_UP | EDIT_DOWN | EDIT_LEFT | EDIT_RIGHT;
    struct Arrow {
        int scancode;
        uint8_t bit;
    };
    constexpr Arrow KEYS[] = {{SC_UP, EDIT_UP}, {SC_DOWN, EDIT_DOWN}, {SC_LEFT, EDIT_LEFT}, {SC_RIGHT, EDIT_RIGHT}};
    uint8_t dir = 0;
    if (mask & (MOD_CTRL | MOD_ALT)) {
        dir = input_state.edit_dir_bits & (ARROWS | EDIT_FAST);
    } else {
        for (const Arrow &a : KEYS) dir |= bit_if(key_down(a.scancode) && !key_fresh(a.scancode), a.bit);
        dir |= bit_if(mask & MOD_SHIFT, EDIT_FAST);
    }
    for (const Arrow &a : KEYS) {
        const uint8_t plain = input_raw.fresh_mods[a.scancode] & PLAIN_MASKS;
        if (!key_fresh(a.scancode) || !plain) continue;
        dir |= static_cast<uint8_t>(a.bit | bit_if(plain & input_mods_bit(MOD_SHIFT), EDIT_FAST));
    }
    // A click on a scroll arrow scrolls ten with Shift.
    if ((mouse & MOUSE_LEFT) && (input_raw.raw_mouse_pressed & RAW_LEFT))
        dir |= bit_if(input_raw.mouse_press_mods[0] & input_mods_bit(MOD_SHIFT), EDIT_FAST);
    return dir;
}

void editor_steps(int mask) {
    InputState &st = input_state;
    const InputRaw &raw = input_raw;

    // In one-switch mode the switch (the left button, the jump keys and the jump's joystick button)
    // edits only through the editor's own one-switch driving: a tap there places, flips or erases, and
    // a hold steers the cursor, so the switch must not also draw on its press or paint while held.
    const bool switch_mode = (settings.one_switch_flags & ONE_SWITCH_ENABLED) != 0;
    uint8_t mouse = st.mouse_flags;
    if (switch_mode) mouse &= static_cast<uint8_t>(~(MOUSE_LEFT | MOUSE_CLICK));

    uint8_t dir = keyboard_dirs(mask, mouse);
    if (!(settings.flags & FLAG_NO_JOYSTICK_AXIS)) {
        dir |= bit_if(raw.joy_axis_state[1] < 0, EDIT_UP) | bit_if(raw.joy_axis_state[1] > 0, EDIT_DOWN) |
               bit_if(raw.joy_axis_state[0] < 0, EDIT_LEFT) | bit_if(raw.joy_axis_state[0] > 0, EDIT_RIGHT);
    }
    const uint8_t hat = raw.joy_hat_state[0];
    dir |= bit_if(hat & SDL_HAT_UP, EDIT_UP) | bit_if(hat & SDL_HAT_DOWN, EDIT_DOWN) |
           bit_if(hat & SDL_HAT_LEFT, EDIT_LEFT) | bit_if(hat & SDL_HAT_RIGHT, EDIT_RIGHT) |
           bit_if(button_down(2), EDIT_FAST);

    const uint16_t last_joy = st.last_joy;
    uint8_t cmd = bit_if(pressed_with(SC_UP, MOD_CTRL) || last_joy == 0x106, EDIT_NEXT_ITEM) |
                  bit_if(pressed_with(SC_DOWN, MOD_CTRL) || last_joy == 0x107, EDIT_PREV_ITEM) |
                  bit_if(pressed_with(layout_key(SDLK_n), MOD_CTRL), EDIT_NEW) |
                  bit_if(pressed_with(layout_key(SDLK_l), MOD_CTRL), EDIT_LOAD) |
                  bit_if(pressed_with(layout_key(SDLK_s), MOD_CTRL), EDIT_SAVE) |
                  bit_if(pressed_with(layout_key(SDLK_i), MOD_CTRL), EDIT_INFO);
    uint8_t cmd2 = bit_if(pressed_with(layout_key(SDLK_F10), 0), EDIT_PLAY) |
                   bit_if(pressed_with(layout_key(SDLK_t), 0) || last_joy == 0x104, EDIT_TILEMAP) |
                   bit_if(pressed_with(layout_key(SDLK_o), 0) || last_joy == 0x104, EDIT_OBJECTS) |
                   bit_if(pressed_with(layout_key(SDLK_z), MOD_CTRL), EDIT_UNDO) |
                   bit_if(pressed_with(layout_key(SDLK_y), MOD_CTRL), EDIT_REDO) |
                   bit_if(pressed_with(layout_key(SDLK_F1), 0), EDIT_HELP) |
                   // Only a fresh press: the auto-repeat of the Escape that closed a dialog must not
                   // also leave the editor.
                   bit_if(fresh_with(layout_key(SDLK_ESCAPE), 0), EDIT_QUIT);

    const bool space_free = !switch_mode || !key_is_jump(SC_SPACE);
    const bool button0_free = !switch_mode || !joy_code_is_jump(BUTTON_0);
    // The tools act only on a press made here: a key or button held into the editor paints nothing
    // (the mouse's carried buttons never reach `mouse_flags`). Each goes by the modifiers its key or
    // button went down with, as the chords do; one held from an earlier update by those of now.
    const auto space_with = [&](int mods) { return space_free && key_down_with(SC_SPACE, mods, mask); };
    const auto left_with = [&](int mods) { return button_with(mouse, MOUSE_LEFT, 1, mods, mask); };
    dir |= bit_if((button0_free && button_down_here(0)) || left_with(0) || space_with(0), EDIT_DRAW) |
           bit_if(button_down_here(1) || button_with(mouse, MOUSE_RIGHT, 3, 0, mask) ||
                      key_down_with(SC_DELETE, 0, mask),
                  EDIT_ERASE) |
           bit_if((space_free && pressed_with(SC_SPACE, 0)) || button_with(mouse, MOUSE_CLICK, 1, 0, mask) ||
                      (button0_free && last_joy == BUTTON_0),
                  EDIT_CLICK);
    cmd |= bit_if(button_down_here(3) || button_with(mouse, MOUSE_MIDDLE, 2, 0, mask) || left_with(MOD_CTRL) ||
                      space_with(MOD_CTRL),
                  EDIT_COPY) |
           bit_if(left_with(MOD_SHIFT), EDIT_START);

    cmd2 |= bit_if(pressed_with(SC_UP, 0) || last_joy == 0x400 || last_joy == 0x301, LIST_UP);
    st.list_nav_bits = static_cast<uint8_t>(
        (st.list_nav_bits & 0x80) |
        bit_if(pressed_with(SC_DOWN, 0) || last_joy == 0x500 || last_joy == 0x201, LIST_DOWN) |
        bit_if(pressed_with(SC_PAGE_UP, 0), LIST_PAGE_UP) | bit_if(pressed_with(SC_PAGE_DOWN, 0), LIST_PAGE_DOWN) |
        bit_if(pressed_with(SC_HOME, 0), LIST_HOME) | bit_if(pressed_with(SC_END, 0), LIST_END) |
        bit_if(pressed_with(SC_TAB, 0) || last_joy == 0x105, LIST_NEXT) |
        bit_if(pressed_with(SC_TAB, MOD_SHIFT) || last_joy == 0x104, LIST_PREV));

    st.edit_dir_bits = dir;
    st.edit_cmd_bits = cmd;
    st.edit_cmd_bits2 = cmd2;
}

// Before the window is made anew: what the window system has down stays held through it, and the
// Enter that toggled is used up until it is released (no accept, no menu repeat, whichever of Alt
// and Enter is let go first), as a key held into a new screen is.
// We deviate here from a plain re-creation, which lets the system release every held key and lets
// Enter's auto-repeat press the selected button once Alt is up.
void keys_through_toggle() {
    for (int scancode = 1; scancode < INPUT_KEY_COUNT; scancode++) {
        uint8_t &flags = input_raw.key_state[scancode];
        if ((flags & KEY_HELD) && keystate_is_down(scancode) == 1) {
            flags = static_cast<uint8_t>(flags | KEY_CARRIED | KEY_THROUGH);
            input_raw.through_releases[scancode] = keystate_release_count(scancode);
        }
    }
    uint8_t &enter = input_raw.key_state[SC_ENTER];
    if (enter & KEY_HELD) enter = static_cast<uint8_t>(enter | KEY_CARRIED);
}

void toggle_fullscreen() {
    if (input_raw.loading_job) return;
    keys_through_toggle();
    input_pointer_place(&input_raw.rest_x, &input_raw.rest_y);
    input_raw.pointer_resting = 1;
    run(actions.effects.toggle_fullscreen);
    // Without the window system's word on Enter, SDL's release of it with the old window says nothing
    // of the player's hand: it stays used up until its next press shows what it is.
    uint8_t &enter = input_raw.key_state[SC_ENTER];
    if ((enter & KEY_HELD) && !(enter & KEY_THROUGH)) enter |= KEY_AWAY;
}

struct EnterPress {
    bool accept;
    bool toggle;
};

// The one rule for Enter, given the KeyMods bits of its presses: a press with Alt alone that was no
// auto-repeat toggles the display, and a press with Alt accepts nothing.
EnterPress judge_enter(uint8_t pressed, uint8_t fresh, bool toggle_allowed) {
    return {.accept = (pressed & INPUT_WITHOUT_ALT) != 0,
            .toggle = toggle_allowed && (fresh & input_mods_bit(MOD_ALT)) != 0};
}

// What Enter did since the last update.
EnterPress enter_step(bool toggle_allowed) {
    uint8_t &enter = input_raw.key_state[SC_ENTER];
    if (actions.enter_wait > 0) {
        if (enter & KEY_REPEATED) {
            actions.enter_wait = 0;  // the held key's auto-repeat: used up until released
        } else if (!(enter & KEY_HELD) || (enter & KEY_FRESH) || --actions.enter_wait == 0) {
            // Released, or held without repeating: it was a new press.
            actions.enter_wait = 0;
            enter = static_cast<uint8_t>(enter & ~KEY_CARRIED);
            return judge_enter(actions.wait_mods, actions.wait_mods, toggle_allowed);
        }
        return {};
    }
    if (enter & KEY_RETURNED) {
        // The press after the toggle made the window anew, with no word on whether it is new.
        const uint8_t mods = input_raw.press_mods[SC_ENTER];
        const EnterPress press = judge_enter(mods, mods, toggle_allowed);
        if (!press.accept && !press.toggle) return {};
        if (enter & KEY_REPEATED) return {};  // repeated at once: the held key
        if (enter & KEY_HELD) {
            actions.enter_wait = ENTER_WAIT_TICKS;
            actions.wait_mods = mods;
            return {};
        }
        return press;  // down and up inside one pump: a tap
    }
    return judge_enter(key_pressed(SC_ENTER) ? input_raw.press_mods[SC_ENTER] : 0, input_raw.fresh_mods[SC_ENTER],
                       toggle_allowed);
}

bool screenshot_keys() { return chord(SC_F12, MOD_SHIFT); }

void global_keys(bool screenshot, bool toggle) {
    if (screenshot) run(actions.effects.screenshot);
    if (toggle) toggle_fullscreen();
    if (key_fresh(SC_LSHIFT) || key_fresh(SC_RSHIFT)) run(actions.effects.reader_repeat);
}

void debug_keys() {
    if (!(settings.mode & MODE_DEBUG)) return;
    InputState &st = input_state;
    if (chord(SC_PAUSE, 0) || chord(SC_P, MOD_CTRL)) settings.mode ^= MODE_FREEZE;
    if (chord(SC_F12, MOD_CTRL | MOD_SHIFT)) run(actions.effects.capture_toggle);
    uint8_t f_keys = 0;
    for (int i = 0; i < 4; i++) f_keys |= bit_if(pressed_with(SC_F1 + i, 0), static_cast<uint8_t>(1 << i));
    st.debug_keys = static_cast<uint8_t>((st.debug_keys & 0xF0) | f_keys);
    if (chord(SC_F11, 0)) settings.mode ^= MODE_SHOW_COORDS;
    if (chord(SC_F10, 0)) settings.mode ^= MODE_FLY;
    if (chord(SC_F9, 0)) settings.mode ^= MODE_SHOW_HITBOXES;
    if (chord(SC_F8, 0)) settings.mode ^= MODE_SHOW_TIMER;
}

// Returns whether the right button is down.
bool mouse_step() {
    InputState &st = input_state;
    InputRaw &raw = input_raw;
    const int x0 = st.mouse_x;
    const int y0 = st.mouse_y;
    SDL_Window *focus = input_mouse_focus();
    bool inside = focus != nullptr || raw.pointer_warped;

    if (x0 != st.prev_mouse_x || y0 != st.prev_mouse_y) {
        // A screen moved the pointer. It goes into the game window even without mouse focus, and
        // the raw position takes the target at once, so the next update does not undo the move.
        SDL_Window *target = focus ? focus : video_window;
        if (target) {
            int wx = x0;
            int wy = y0;
            video_logical_to_window(&wx, &wy);
            SDL_WarpMouseInWindow(target, wx, wy);
            raw.raw_mouse_x = wx;
            raw.raw_mouse_y = wy;
            raw.pointer_warped = 1;
            inside = x0 >= 0 && x0 < screen_width && y0 >= 0 && y0 < screen_height;
        }
    }

    // A button held since before the screen began is up here: no click, no drawing, no press look.
    raw.raw_mouse_carried &= static_cast<uint8_t>(raw.raw_mouse_buttons | input_sdl_mouse_buttons());
    const uint8_t buttons = (raw.raw_mouse_buttons | raw.raw_mouse_pressed) & static_cast<uint8_t>(~raw.raw_mouse_carried);
    bool right = false;
    uint8_t flags = 0;
    if (inside) {
        input_raw_to_logical(&st.mouse_x, &st.mouse_y);
        flags = MOUSE_INSIDE | bit_if((buttons & RAW_LEFT) && !(st.mouse_flags & MOUSE_LEFT), MOUSE_CLICK) |
                bit_if(buttons & RAW_LEFT, MOUSE_LEFT) | bit_if(buttons & RAW_RIGHT, MOUSE_RIGHT) |
                bit_if(buttons & RAW_MIDDLE, MOUSE_MIDDLE) | bit_if(buttons & RAW_WHEEL_UP, MOUSE_WHEEL_UP) |
                bit_if(buttons & RAW_WHEEL_DOWN, MOUSE_WHEEL_DOWN);
        right = (buttons & RAW_RIGHT) != 0;
    } else {
        st.mouse_x = -1;
        st.mouse_y = -1;
    }
    // The window the toggle made anew tells where the pointer rests, through the focus and a motion
    // event, and its picture may lie elsewhere: the hover must not take that for a move and drop the
    // selection. We deviate here from counting every change of the position as a move.
    flags |= bit_if(!raw.pointer_resting && (st.mouse_x != x0 || st.mouse_y != y0), MOUSE_MOVED);
    st.mouse_flags = flags;
    return right;
}

void zone_step(bool right) {
    InputState &st = input_state;
    const int mx = settings.mouse_switch_x;
    const int my = settings.mouse_switch_y;
    const int cx = screen_center_x;
    const int cy = screen_center_y;
    // Outside the window the position is (-1, -1), which would lie in the top and left zones: the
    // player would run left and jump whenever the pointer leaves. We deviate here from computing the
    // zones from that position; no zone is active until the pointer is back.
    const bool inside = (st.mouse_flags & MOUSE_INSIDE) != 0;
    const bool in[4] = {inside && st.mouse_y <= cy - my, inside && st.mouse_y >= cy + my,
                        inside && st.mouse_x <= cx - mx, inside && st.mouse_x >= cx + mx};
    uint8_t zones = 0;
    for (int z = 0; z < 4; z++) {
        const int shift = 2 * z;
        const bool was = (st.zone_bits >> shift) & 3;
        if (in[z]) zones |= static_cast<uint8_t>((was ? 1 : 3) << shift);
    }
    st.zone_bits = zones;
    const bool was_right = (st.zone_bits2 & (RCLICK_HELD | RCLICK)) != 0;
    st.zone_bits2 = static_cast<uint8_t>((st.zone_bits2 & ~(RCLICK_HELD | RCLICK)) | bit_if(right, RCLICK_HELD) |
                                         bit_if(right && !was_right, RCLICK));
}

}  // namespace

void input_set_effects(const InputEffects *effects) { actions.effects = effects ? *effects : default_effects; }

void input_set_loading_job(int running) { input_raw.loading_job = running != 0; }

void input_toggle_forget() {
    actions.enter_wait = 0;
    actions.wait_mods = 0;
}

void input_switch_reset() {
    input_raw.hold_ticks = 0;
    input_raw.tap_count = 0;
    input_raw.tap_window = 0;
}

void input_end_tick() {
    for (uint8_t &flags : input_raw.key_state)
        flags = static_cast<uint8_t>(flags & (KEY_HELD | KEY_CARRIED | KEY_THROUGH | KEY_AWAY));
    std::memset(input_raw.press_mods, 0, sizeof input_raw.press_mods);
    std::memset(input_raw.fresh_mods, 0, sizeof input_raw.fresh_mods);
    input_raw.lone_alt_released = 0;
    input_raw.key_state[SC_PAUSE] = static_cast<uint8_t>(input_raw.key_state[SC_PAUSE] & ~KEY_HELD);
    std::memset(input_raw.joy_button_pressed, 0, sizeof input_raw.joy_button_pressed);
    input_raw.raw_mouse_pressed = 0;
    std::memset(input_raw.mouse_press_mods, 0, sizeof input_raw.mouse_press_mods);
    input_state.last_joy = 0;
    input_state.last_key = 0;
    std::free(input_state.text);
    input_state.text = nullptr;
}

void input_update() {
    InputState &st = input_state;
    if (SDL_WasInit(SDL_INIT_JOYSTICK)) SDL_JoystickUpdate();
    input_keys_sync_through();
    const int mask = modifier_mask();

    actions_step();

    const bool screenshot = screenshot_keys();
    const EnterPress enter = enter_step(!screenshot && !input_raw.loading_job);
    // Keypad Enter never toggles, so Alt does not stop it accepting.
    st.menu_bits = static_cast<uint8_t>(
        (st.menu_bits & 0xC0) | bit_if(key_pressed(SC_UP), MENU_UP) | bit_if(key_pressed(SC_DOWN), MENU_DOWN) |
        bit_if(key_pressed(SC_LEFT), MENU_LEFT) | bit_if(key_pressed(SC_RIGHT), MENU_RIGHT) |
        bit_if(enter.accept || key_pressed(SC_KP_ENTER) || key_pressed(SC_SPACE), MENU_ACCEPT) |
        bit_if(key_pressed(SC_ESCAPE), MENU_CANCEL));

    st.edit_keys = static_cast<uint8_t>(
        (st.edit_keys & 0xC0) | bit_if(key_pressed(SC_LEFT), TEXTKEY_LEFT) | bit_if(key_pressed(SC_RIGHT), TEXTKEY_RIGHT) |
        bit_if(key_pressed(SC_BACKSPACE), TEXTKEY_BACKSPACE) | bit_if(key_pressed(SC_DELETE), TEXTKEY_DELETE) |
        bit_if(key_pressed(SC_HOME), TEXTKEY_HOME) | bit_if(key_pressed(SC_END), TEXTKEY_END));

    global_keys(screenshot, enter.toggle);
    debug_keys();

    const bool right = mouse_step();
    zone_step(right);
    editor_steps(mask);

    // A key tapped inside the pump is activity too, so look before the press flags go.
    bool active = false;
    for (const uint8_t flags : input_raw.key_state) active = active || (flags & (KEY_HELD | KEY_PRESSED));
    input_end_tick();

    if (settings.one_switch_flags & ONE_SWITCH_ENABLED) {
        st.idle = 0;
    } else {
        for (int i = 0; i < INPUT_JOY_ENTRIES && !active; i++) {
            active = input_raw.joy_axis_state[i] || input_raw.joy_hat_state[i] || input_raw.joy_button_state[i];
        }
        st.idle = (active || (st.mouse_flags & MOUSE_MOVED)) ? 0 : IDLE;
    }
    st.prev_mouse_x = st.mouse_x;
    st.prev_mouse_y = st.mouse_y;
}

bool input_switch_is_down() { return input_raw.hold_ticks != 0; }

// The menus read each way of playing on their own (a click acts where it lands, the switch on the
// scanned item); a screen that only waits for the player to go on asks here, so that each way of
// playing can go on there and none goes on twice.
// We deviate here from accept alone, which a mouse-switch player's click never gives (a player with
// only a mouse could not get past a cutscene's first message), and from taking the accept that the
// one switch's own key gives besides its tap.
bool input_accept_pressed() {
    const InputState &st = input_state;
    if (st.switch_bits & (SWITCH_TAP | SWITCH_HOLD_START)) return true;
    if (settings.one_switch_flags & ONE_SWITCH_ENABLED) {
        // The switch may be a key or button that also accepts (Space, a pad's first button) as it
        // goes down; that press is the switch's, told by its tap or hold, or one tap would go on
        // twice (two messages gone, the second unread). A joystick's accept comes with the event,
        // before any update has seen the switch down, hence the look at the switch itself.
        return (st.menu_bits & MENU_ACCEPT) && !input_switch_is_down() && !switch_down();
    }
    if (st.menu_bits & MENU_ACCEPT) return true;
    return (settings.mouse_switch_flags & MOUSE_SWITCH_ENABLED) && (st.mouse_flags & MOUSE_CLICK);
}
