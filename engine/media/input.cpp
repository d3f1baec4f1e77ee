// The event side of input: the raw device state kept between events (keys, joysticks and game
// controllers, the mouse, typed text), hot plug, the joystick binding codes and their run-time
// defaults, the key names of the settings file, and the game-drawn mouse cursor.
#include "engine/media/input.h"

#include <SDL.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/media/draw.h"
#include "engine/media/input_local.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "engine/platform/keystate.h"

InputState input_state;
InputRaw input_raw;

namespace {

struct KeyName {
    const char *name;     // in "savedata/options.ini"
    const char *display;  // on the keyboard binding screen
    int scancode;
};

constexpr KeyName key_name_table[] = {
    {"none", "N/A", 0},
    {"space", "Space", 44},
    {"enter", "Enter", 40},
    {"tab", "Tab", 43},
    {"backspace", "Backspace", 42},
    {"up", "\xE2\x86\x91", 82},
    {"down", "\xE2\x86\x93", 81},
    {"left", "\xE2\x86\x90", 80},
    {"right", "\xE2\x86\x92", 79},
    {"ins", "Ins", 73},
    {"del", "Del", 76},
    {"home", "Home", 74},
    {"end", "End", 77},
    {"pgup", "PgUp", 75},
    {"pgdn", "PgDn", 78},
    {"lshift", "Shift(\xE2\x86\x90)", 225},
    {"rshift", "Shift(\xE2\x86\x92)", 229},
    {"lctrl", "Ctrl(\xE2\x86\x90)", 224},
    {"rctrl", "Ctrl(\xE2\x86\x92)", 228},
    {"lalt", "Alt(\xE2\x86\x90)", 226},
    {"ralt", "Alt(\xE2\x86\x92)", 230},
    {"lgui", "GUI(\xE2\x86\x90)", 227},
    {"rgui", "GUI(\xE2\x86\x92)", 231},
    {"menu", "Menu", 101},
    {"f1", "F1", 58},
    {"f2", "F2", 59},
    {"f3", "F3", 60},
    {"f4", "F4", 61},
    {"f5", "F5", 62},
    {"f6", "F6", 63},
    {"f7", "F7", 64},
    {"f8", "F8", 65},
    {"f9", "F9", 66},
    {"f10", "F10", 67},
    {"f11", "F11", 68},
    {"f12", "F12", 69},
    {"prnscr", "PrnScr", 70},
    {"pause", "Pause", 72},
    {nullptr, nullptr, 0},
};
static_assert(sizeof(key_name_table) / sizeof(key_name_table[0]) == 39);

constexpr int SC_A = 4;
constexpr int SC_Z = 29;
constexpr int SC_1 = 30;
constexpr int SC_0 = 39;
constexpr int SC_ENTER = 40;
constexpr int SC_F4 = 61;
constexpr int SC_LCTRL = 224;
constexpr int SC_LSHIFT = 225;
constexpr int SC_LALT = 226;
constexpr int SC_RCTRL = 228;
constexpr int SC_RSHIFT = 229;
constexpr int SC_RALT = 230;

struct CursorInfo {
    const char *sprite;
    int hot_x;
    int hot_y;
};

constexpr CursorInfo cursor_hotspots[CURSOR_COUNT] = {
    {.sprite = nullptr, .hot_x = 0, .hot_y = 0},  // CURSOR_NONE
    {.sprite = "arrow", .hot_x = 0, .hot_y = 0},
    {.sprite = "cross", .hot_x = 7, .hot_y = 7},
    {.sprite = "ibeam", .hot_x = 7, .hot_y = 7},
    {.sprite = "hand", .hot_x = 7, .hot_y = 1},
};
static_assert(sizeof(cursor_hotspots) / sizeof(cursor_hotspots[0]) == CURSOR_COUNT);

// Which SDL game-controller input supplies each default binding, and whether it is turned.
enum PadSource : int { PAD_NONE_SRC = 0, PAD_AXIS_SRC, PAD_BUTTON_SRC };
struct DefaultRow {
    PadSource kind[BINDING_SLOTS];
    int index[BINDING_SLOTS];
    bool turned[BINDING_SLOTS];
    JoyBinding fixed[BINDING_SLOTS];
};

// In Action order.
constexpr DefaultRow default_rows[ACTION_COUNT] = {
    {.kind = {PAD_AXIS_SRC, PAD_BUTTON_SRC},
     .index = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_BUTTON_DPAD_LEFT},
     .turned = {true, true},
     .fixed = {0x300, 0x600}},
    {.kind = {PAD_AXIS_SRC, PAD_BUTTON_SRC},
     .index = {SDL_CONTROLLER_AXIS_LEFTX, SDL_CONTROLLER_BUTTON_DPAD_RIGHT},
     .turned = {false, false},
     .fixed = {0x200, 0x700}},
    {.kind = {PAD_AXIS_SRC, PAD_BUTTON_SRC},
     .index = {SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_BUTTON_DPAD_DOWN},
     .turned = {false, false},
     .fixed = {0x201, 0x500}},
    {.kind = {PAD_AXIS_SRC, PAD_BUTTON_SRC},
     .index = {SDL_CONTROLLER_AXIS_LEFTY, SDL_CONTROLLER_BUTTON_DPAD_UP},
     .turned = {true, true},
     .fixed = {0x301, 0x400}},
    {.kind = {PAD_BUTTON_SRC, PAD_BUTTON_SRC},
     .index = {SDL_CONTROLLER_BUTTON_A, SDL_CONTROLLER_BUTTON_B},
     .turned = {false, false},
     .fixed = {0x100, 0x101}},
    {.kind = {PAD_BUTTON_SRC, PAD_BUTTON_SRC},
     .index = {SDL_CONTROLLER_BUTTON_START, SDL_CONTROLLER_BUTTON_BACK},
     .turned = {false, false},
     .fixed = {0x108, 0x109}},
};
static_assert(sizeof(default_rows) / sizeof(default_rows[0]) == ACTION_COUNT);

struct InputModule {
    SpriteSet *cursor_set;
    Sprite *cursor_sprites[CURSOR_COUNT];
    int cursor_shape;
    // What JOY_DEFAULT stands for in this run; never written to the settings record.
    JoyBinding joy_defaults[ACTION_COUNT][BINDING_SLOTS];
    int defaults_resolved;
    int joystick_started;
    int controller_started;
    char name_buffer[16];
    InputFocusFn focus_query;
    InputPointerFn pointer_query;
};

InputModule input;

int one_switch_on() { return (settings.one_switch_flags & ONE_SWITCH_ENABLED) != 0; }
int axes_off() { return (settings.flags & FLAG_NO_JOYSTICK_AXIS) != 0; }

JoyDevice *find_device(int instance_id) {
    for (int i = 0; i < input_raw.joy_device_count; i++) {
        if (input_raw.joy_devices[i].instance_id == instance_id) return &input_raw.joy_devices[i];
    }
    return nullptr;
}

uint16_t code_from_bind(const SDL_GameControllerButtonBind &bind) {
    switch (bind.bindType) {
    case SDL_CONTROLLER_BINDTYPE_BUTTON:
        return static_cast<uint16_t>((JOY_BUTTON << 8) | bind.value.button);
    case SDL_CONTROLLER_BINDTYPE_AXIS:
        return static_cast<uint16_t>((JOY_AXIS_POS << 8) | bind.value.axis);
    case SDL_CONTROLLER_BINDTYPE_HAT: {
        int kind = 0;
        switch (bind.value.hat.hat_mask) {
        case SDL_HAT_UP: kind = JOY_HAT_UP; break;
        case SDL_HAT_RIGHT: kind = JOY_HAT_RIGHT; break;
        case SDL_HAT_DOWN: kind = JOY_HAT_DOWN; break;
        case SDL_HAT_LEFT: kind = JOY_HAT_LEFT; break;
        default: return 0;
        }
        return static_cast<uint16_t>((kind << 8) | bind.value.hat.hat);
    }
    default:
        return 0;
    }
}

void close_device(JoyDevice &device) {
    if (device.controller) SDL_GameControllerClose(device.controller);
    if (device.joystick) SDL_JoystickClose(device.joystick);
    device.controller = nullptr;
    device.joystick = nullptr;
}

void mark_no_joystick() {
    settings.overrides |= OPT_NO_JOYSTICK;
    settings_runtime_overrides |= OPT_NO_JOYSTICK;
}

void stop_joystick_subsystems() {
    if (input.controller_started) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    if (input.joystick_started) SDL_QuitSubSystem(SDL_INIT_JOYSTICK);
    input.controller_started = 0;
    input.joystick_started = 0;
}

void resolve_defaults() {
    const JoyDevice *source = nullptr;
    for (int i = 0; i < input_raw.joy_device_count && !source; i++) {
        if (input_raw.joy_devices[i].controller) source = &input_raw.joy_devices[i];
    }
    for (int a = 0; a < ACTION_COUNT; a++) {
        const DefaultRow &row = default_rows[a];
        for (int s = 0; s < BINDING_SLOTS; s++) {
            if (!source) {
                input.joy_defaults[a][s] = row.fixed[s];
                continue;
            }
            uint16_t code = row.kind[s] == PAD_AXIS_SRC ? source->axis_binds[row.index[s]]
                                                        : source->button_binds[row.index[s]];
            if (row.turned[s] && (code >> 8) == JOY_AXIS_POS) code = static_cast<uint16_t>(code + 0x100);
            input.joy_defaults[a][s] = code;
        }
    }
}

void set_text(char *text) {
    std::free(input_state.text);
    input_state.text = text;
}

}  // namespace

SDL_Window *input_mouse_focus() { return input.focus_query ? input.focus_query() : SDL_GetMouseFocus(); }

void input_set_focus_query(InputFocusFn query) { input.focus_query = query; }

void input_set_pointer_query(InputPointerFn query) { input.pointer_query = query; }

int input_lone_alt_released() { return input_raw.lone_alt_released; }

void input_raw_to_logical(int *x, int *y) {
    if (input_raw.raw_mouse_x < 0 || input_raw.raw_mouse_y < 0) {
        *x = -1;
        *y = -1;
        return;
    }
    *x = input_raw.raw_mouse_x;
    *y = input_raw.raw_mouse_y;
    video_window_to_logical(x, y);
}

void input_init() {
    SDL_StopTextInput();
    keystate_start();
    if (!(settings.overrides & OPT_NO_JOYSTICK)) {
        if (SDL_InitSubSystem(SDL_INIT_JOYSTICK) < 0) {
            mark_no_joystick();
        } else {
            input.joystick_started = 1;
            input.controller_started = SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) == 0;
        }
    }
    input_reset();
    if (input.joystick_started && SDL_NumJoysticks() < 0) {
        mark_no_joystick();
        stop_joystick_subsystems();
    }
    input.cursor_set = spriteset_load("graphics/cursor");
    for (int shape = 1; shape < CURSOR_COUNT; shape++) {
        input.cursor_sprites[shape] = spriteset_find_sprite(input.cursor_set, cursor_hotspots[shape].sprite);
    }
    input.cursor_shape = CURSOR_NONE;
}

void input_deinit() {
    keystate_stop();
    spriteset_free(input.cursor_set);
    input.cursor_set = nullptr;
    for (auto &sprite : input.cursor_sprites) sprite = nullptr;
    for (int i = 0; i < input_raw.joy_device_count; i++) close_device(input_raw.joy_devices[i]);
    std::free(input_raw.joy_devices);
    stop_joystick_subsystems();
    set_text(nullptr);
    input_raw = {};
    input_toggle_forget();
    const InputFocusFn focus_query = input.focus_query;
    const InputPointerFn pointer_query = input.pointer_query;
    input = {};
    input.focus_query = focus_query;
    input.pointer_query = pointer_query;
}

uint8_t input_sdl_mouse_buttons() {
    const Uint32 sdl = SDL_GetMouseState(nullptr, nullptr);
    return static_cast<uint8_t>(((sdl & SDL_BUTTON_LMASK) ? RAW_LEFT : 0) | ((sdl & SDL_BUTTON_RMASK) ? RAW_RIGHT : 0) |
                                ((sdl & SDL_BUTTON_MMASK) ? RAW_MIDDLE : 0));
}

void input_reset() {
    set_text(nullptr);
    input_state = {};
    // A press that began before this screen makes no press in it: what is held now is carried, so
    // that a button held through "Level editor" neither clicks nor draws in the editor and a held
    // switch neither taps nor holds. Held keys stay held for what only reads them as held (running,
    // a modifier, the editor's cursor keys).
    // What the fullscreen toggle knows of a key (held through it, or away in doubt) outlives a screen.
    for (uint8_t &flags : input_raw.key_state) {
        const uint8_t toggle = flags & (KEY_THROUGH | KEY_AWAY);
        flags = static_cast<uint8_t>(((flags & KEY_HELD) ? KEY_HELD | KEY_CARRIED : 0) | toggle);
    }
    for (int b = 0; b < INPUT_JOY_ENTRIES; b++) input_raw.joy_button_carried[b] = input_raw.joy_button_state[b];
    input_raw.raw_mouse_carried =
        static_cast<uint8_t>((input_raw.raw_mouse_buttons | input_sdl_mouse_buttons()) & (RAW_LEFT | RAW_RIGHT | RAW_MIDDLE));
    std::memset(input_raw.joy_axis_state, 0, sizeof input_raw.joy_axis_state);
    std::memset(input_raw.joy_hat_state, 0, sizeof input_raw.joy_hat_state);
    std::memset(input_raw.joy_button_pressed, 0, sizeof input_raw.joy_button_pressed);
    input_raw.raw_mouse_pressed = 0;

    if (one_switch_on()) {
        input_state.mouse_x = screen_center_x;
        input_state.mouse_y = screen_center_y;
    } else if (input_mouse_focus()) {
        SDL_GetMouseState(&input_raw.raw_mouse_x, &input_raw.raw_mouse_y);
        input_raw_to_logical(&input_state.mouse_x, &input_state.mouse_y);
    } else {
        input_state.mouse_x = -1;
        input_state.mouse_y = -1;
    }
    input_state.prev_mouse_x = input_state.mouse_x;
    input_state.prev_mouse_y = input_state.mouse_y;
    input_switch_reset();
    // An Alt pressed before the screen began binds nothing in it.
    input_raw.lone_alt = 0;
    input_raw.lone_alt_released = 0;
}

void input_on_focus_lost() {
    // The X server goes on answering for keys held while another window has the focus, and those keys
    // then go to that window: none of them is the game's any more.
    for (uint8_t &flags : input_raw.key_state) flags = 0;
    input_toggle_forget();
    input_reset();
}

void input_resolve_joy_defaults() {
    resolve_defaults();
    input.defaults_resolved = 1;
}

JoyBinding input_joy_binding(int action, int slot) {
    if (action < 0 || action >= ACTION_COUNT || slot < 0 || slot >= BINDING_SLOTS) return 0;
    const JoyBinding code = settings.joy_bindings[action][slot];
    if ((code >> 8) == JOY_KIND_DEFAULT) return input.joy_defaults[action][slot];
    return code;
}

int input_joy_device_count() { return input_raw.joy_device_count; }

int input_joy_code_held(JoyBinding code) { return input_joy_code_active(code, true); }

int input_joy_code_active(JoyBinding code, bool with_carried) {
    const int index = code & 0xFF;
    switch (code >> 8) {
    case JOY_BUTTON:
        if (!with_carried && input_raw.joy_button_carried[index]) return 0;
        return input_raw.joy_button_state[index] || input_raw.joy_button_pressed[index];
    case JOY_AXIS_POS:
        return !axes_off() && input_raw.joy_axis_state[index] > 0;
    case JOY_AXIS_NEG:
        return !axes_off() && input_raw.joy_axis_state[index] < 0;
    case JOY_HAT_UP:
        return (input_raw.joy_hat_state[index] & SDL_HAT_UP) != 0;
    case JOY_HAT_DOWN:
        return (input_raw.joy_hat_state[index] & SDL_HAT_DOWN) != 0;
    case JOY_HAT_LEFT:
        return (input_raw.joy_hat_state[index] & SDL_HAT_LEFT) != 0;
    case JOY_HAT_RIGHT:
        return (input_raw.joy_hat_state[index] & SDL_HAT_RIGHT) != 0;
    default:
        return 0;
    }
}

// ---- keyboard and text

namespace {

bool key_is_alt(int scancode) { return scancode == SC_LALT || scancode == SC_RALT; }

// The modifier keys, each with its KeyMods bit, SDL's bit and the other key of its pair.
struct Modifier {
    int scancode;
    int mod;
    int sdl;
    int other;
};
constexpr Modifier MODIFIERS[] = {
    {SC_LSHIFT, MOD_SHIFT, KMOD_LSHIFT, SC_RSHIFT}, {SC_RSHIFT, MOD_SHIFT, KMOD_RSHIFT, SC_LSHIFT},
    {SC_LCTRL, MOD_CTRL, KMOD_LCTRL, SC_RCTRL},     {SC_RCTRL, MOD_CTRL, KMOD_RCTRL, SC_LCTRL},
    {SC_LALT, MOD_ALT, KMOD_LALT, SC_RALT},         {SC_RALT, MOD_ALT, KMOD_RALT, SC_LALT},
};

const Modifier *modifier_of(int scancode) {
    for (const Modifier &m : MODIFIERS)
        if (m.scancode == scancode) return &m;
    return nullptr;
}

uint8_t used_up_bit(int scancode) { return static_cast<uint8_t>(1u << (scancode - SC_LCTRL)); }
bool used_up(int scancode) { return (input_raw.used_up_modifiers & used_up_bit(scancode)) != 0; }
void forget_used_up(int scancode) {
    if (modifier_of(scancode)) input_raw.used_up_modifiers &= static_cast<uint8_t>(~used_up_bit(scancode));
}

// The modifiers held with a key's press: those SDL gave with its event, and those this module has
// down. SDL lets go of its own when the toggle makes the window anew, while a modifier held through
// the toggle is still the player's; and a test's events may come without SDL's word.
int key_mods_with_press(int sdl_mods) {
    int mods = input_mods_held(KEY_HELD);
    for (const Modifier &m : MODIFIERS)
        if ((sdl_mods & m.sdl) && !used_up(m.scancode)) mods |= m.mod;
    return mods;
}

// The set of masks `masks` (one bit per mask) with `mod` taken out of each.
uint8_t without_mod(uint8_t masks, int mod) {
    uint8_t out = 0;
    for (int m = 0; m < 8; m++)
        if (masks & input_mods_bit(m)) out |= input_mods_bit(m & ~mod);
    return out;
}

void note_lone_alt(int scancode, bool down) {
    if (down) {
        input_raw.lone_alt = key_is_alt(scancode) ? scancode : 0;
    } else if (scancode == input_raw.lone_alt) {
        input_raw.lone_alt_released = scancode;
        input_raw.lone_alt = 0;
    }
}

}  // namespace

int input_mods_held(uint8_t flags) {
    int mods = 0;
    for (const Modifier &m : MODIFIERS)
        if ((input_raw.key_state[m.scancode] & flags) && !used_up(m.scancode)) mods |= m.mod;
    return mods;
}

void input_use_up_key(int scancode) {
    if (scancode <= 0 || scancode >= INPUT_KEY_COUNT) return;
    input_raw.press_mods[scancode] = 0;
    input_raw.fresh_mods[scancode] = 0;
    const Modifier *m = modifier_of(scancode);
    if (!m) return;
    if (input_raw.key_state[scancode] & KEY_HELD) input_raw.used_up_modifiers |= used_up_bit(scancode);
    // The other key of the pair, down in its own right, still modifies what went down with it.
    if ((input_raw.key_state[m->other] & (KEY_HELD | KEY_PRESSED)) && !used_up(m->other)) return;
    for (int key = 0; key < INPUT_KEY_COUNT; key++) {
        input_raw.press_mods[key] = without_mod(input_raw.press_mods[key], m->mod);
        input_raw.fresh_mods[key] = without_mod(input_raw.fresh_mods[key], m->mod);
    }
    for (uint8_t &mods : input_raw.mouse_press_mods) mods = without_mod(mods, m->mod);
}

bool input_key_let_go_since_toggle(int scancode) {
    const int releases = keystate_release_count(scancode);
    return releases >= 0 && releases != input_raw.through_releases[scancode];
}

void input_on_key(int scancode, int down, int sdl_mods, int repeat) {
    if (scancode < 0 || scancode >= INPUT_KEY_COUNT) return;
    uint8_t &flags = input_raw.key_state[scancode];
    if (!down) {
        // Held through the toggle and still down by the X server's word: this is SDL letting go of
        // the old window's keys. A release the X server reported just before is the player's.
        if ((flags & KEY_THROUGH) && keystate_is_down(scancode) != 0) return;
        flags = static_cast<uint8_t>(flags & ~KEY_THROUGH);
        forget_used_up(scancode);
        if (flags & KEY_HELD) note_lone_alt(scancode, false);
        // The press flags stay until the update has seen them, so a press and its release inside
        // one pump still count as one press. An Enter away in doubt stays so: this release is SDL's
        // own for the old window, or one whose next press must still be told from an auto-repeat.
        flags = static_cast<uint8_t>(flags & ~(KEY_HELD | KEY_CARRIED));
        return;
    }
    // A modifier taken by the capture and let go unseen: this is a new press.
    if (!repeat && !(flags & KEY_HELD)) forget_used_up(scancode);
    // Taken before this key's own state changes: a modifier's own press goes with the others held.
    const uint8_t mod_bit = input_mods_bit(key_mods_with_press(sdl_mods));
    if (repeat) {
        // SDL saw this key go down and has not seen it go up: the held key's auto-repeat, never a
        // press of its own. The window system's word on a key let go, taken after the fullscreen
        // toggle, is newer than the events of the old window still queued: those repeats come from
        // before the release and hold the key again until its own release is reported. What the
        // toggle keeps of the key (held through it, away in doubt) is left for the new window.
        if (!(flags & KEY_HELD)) flags = static_cast<uint8_t>(flags | KEY_HELD | KEY_CARRIED);
        if (flags & KEY_CARRIED) {
            flags |= KEY_REPEATED;
            return;
        }
        flags = static_cast<uint8_t>(flags | KEY_PRESSED | KEY_REPEATED);
        input_raw.press_mods[scancode] |= mod_bit;
        return;
    }
    if (flags & KEY_THROUGH) {
        // SDL has it down again: the X server's auto-repeat, or the modifiers it gives back to the
        // new window, so the key's release will be reported as usual. Unless the player let go of it
        // and pressed it again between two looks at the X server: then this is a new press.
        flags = static_cast<uint8_t>(flags & ~KEY_THROUGH);
        if (input_key_let_go_since_toggle(scancode)) flags = static_cast<uint8_t>(flags & ~(KEY_HELD | KEY_CARRIED));
    }
    if (flags & KEY_AWAY) {
        // Which press this was the update tells; it is judged with the modifiers it came with.
        flags = static_cast<uint8_t>((flags & ~KEY_AWAY) | KEY_HELD | KEY_CARRIED | KEY_RETURNED);
        input_raw.press_mods[scancode] = mod_bit;
        return;
    }
    // Held since before the screen began: its auto-repeats press nothing here.
    if (flags & KEY_CARRIED) {
        flags |= KEY_REPEATED;
        return;
    }
    const bool fresh = !(flags & KEY_HELD);
    // An auto-repeat right behind a fresh press in the same pump must not take the fresh edge away.
    flags = static_cast<uint8_t>(flags | KEY_PRESSED | KEY_HELD | (fresh ? KEY_FRESH : KEY_REPEATED));
    input_raw.press_mods[scancode] |= mod_bit;
    if (!fresh) return;
    input_raw.fresh_mods[scancode] |= mod_bit;
    note_lone_alt(scancode, true);
    // Alt+Enter is the fullscreen chord, not a key for the binding screens.
    if (scancode == SC_ENTER && mod_bit == input_mods_bit(MOD_ALT)) return;
    // The first key of the pump, so that a quick chord binds what a slow one does; an Alt on its way
    // to a chord gives way to the key pressed with it.
    // We deviate here from the last key that went down, which made a quick Shift+X bind X or Shift by
    // chance.
    if (input_state.last_key == 0 || key_is_alt(input_state.last_key)) input_state.last_key = scancode;
    if (scancode == SC_F4 && (mod_bit & INPUT_WITH_ALT)) {
        SDL_Event quit{};
        quit.type = SDL_QUIT;
        SDL_PushEvent(&quit);
    }
}

void input_keys_sync_through() {
    bool through = false;
    for (const uint8_t flags : input_raw.key_state) through = through || (flags & KEY_THROUGH);
    if (!through) return;
    keystate_ask_server();
    for (int scancode = 0; scancode < INPUT_KEY_COUNT; scancode++) {
        uint8_t &flags = input_raw.key_state[scancode];
        if ((flags & KEY_THROUGH) && (keystate_is_down(scancode) != 1 || input_key_let_go_since_toggle(scancode))) {
            flags = static_cast<uint8_t>(flags & ~(KEY_HELD | KEY_CARRIED | KEY_THROUGH));
        }
    }
}

void input_on_text(const char *text) {
    if (!text || !*text) return;
    // Everything typed since the last update is kept: two text events in one pump arrive joined.
    const size_t old_length = input_state.text ? std::strlen(input_state.text) : 0;
    const size_t add = std::strlen(text);
    char *joined = static_cast<char *>(std::realloc(input_state.text, old_length + add + 1));
    if (!joined) app_fatal_error(ERR_NOMEMORY);
    std::memcpy(joined + old_length, text, add + 1);
    input_state.text = joined;
}

// ---- joysticks and game controllers

void input_on_joystick_added(int device_index) {
    if (!input.joystick_started) return;
    SDL_Joystick *joystick = SDL_JoystickOpen(device_index);
    if (!joystick) return;
    const SDL_JoystickID id = SDL_JoystickInstanceID(joystick);
    if (id == -1) {
        std::fputs("Error: can't open joystick!\n", stderr);
        SDL_JoystickClose(joystick);
        return;
    }
    if (find_device(id)) {
        // SDL reports a device once at start-up and the pump may see it again: keep one record.
        SDL_JoystickClose(joystick);
        return;
    }
    const size_t bytes = sizeof(JoyDevice) * static_cast<size_t>(input_raw.joy_device_count + 1);
    auto *grown = static_cast<JoyDevice *>(std::realloc(input_raw.joy_devices, bytes));
    if (!grown) app_fatal_error(ERR_NOMEMORY);
    input_raw.joy_devices = grown;
    JoyDevice &device = grown[input_raw.joy_device_count++];
    device = {};
    device.joystick = joystick;
    device.instance_id = id;
    if (input.controller_started && SDL_IsGameController(device_index)) {
        device.controller = SDL_GameControllerOpen(device_index);
    }
    if (device.controller) {
        for (int axis = 0; axis < PAD_AXES; axis++) {
            device.axis_binds[axis] = code_from_bind(
                SDL_GameControllerGetBindForAxis(device.controller, static_cast<SDL_GameControllerAxis>(axis)));
        }
        for (int button = 0; button < PAD_BUTTONS; button++) {
            device.button_binds[button] = code_from_bind(SDL_GameControllerGetBindForButton(
                device.controller, static_cast<SDL_GameControllerButton>(button)));
        }
    }
    // A controller plugged in later brings its own mapping to the bindings left at "default".
    if (input.defaults_resolved) resolve_defaults();
}

void input_on_joystick_removed(int instance_id) {
    JoyDevice *device = find_device(instance_id);
    if (!device) return;
    close_device(*device);
    const int index = static_cast<int>(device - input_raw.joy_devices);
    const int later = input_raw.joy_device_count - index - 1;
    if (later > 0) std::memmove(device, device + 1, sizeof(JoyDevice) * static_cast<size_t>(later));
    input_raw.joy_device_count--;
    if (input.defaults_resolved) resolve_defaults();
}

void input_on_joy_axis(int axis, int value, int instance_id) {
    if (axes_off() || axis < 0 || axis >= INPUT_JOY_ENTRIES) return;
    const JoyDevice *device = find_device(instance_id);
    if (!device) return;
    const int d = value < -JOY_DEADZONE ? -1 : value > JOY_DEADZONE ? 1 : 0;
    const int old = input_raw.joy_axis_state[axis];
    if (!device->controller && axis <= 3) {
        const bool vertical = (axis & 1) != 0;
        if (d == -1 && old != -1) input_state.menu_bits |= vertical ? MENU_UP : MENU_LEFT;
        if (d == 1 && old != 1) input_state.menu_bits |= vertical ? MENU_DOWN : MENU_RIGHT;
    }
    if (d != 0 && d != old) input_state.last_joy = joybind_make(d == 1 ? JOY_AXIS_POS : JOY_AXIS_NEG, axis);
    input_raw.joy_axis_state[axis] = static_cast<int8_t>(d);
}

void input_on_joy_hat(int hat, int value, int instance_id) {
    if (hat < 0 || hat >= INPUT_JOY_ENTRIES) return;
    const JoyDevice *device = find_device(instance_id);
    if (!device) return;
    const int fresh = value & ~input_raw.joy_hat_state[hat];
    if (!device->controller && hat <= 1) {
        if (fresh & SDL_HAT_UP) input_state.menu_bits |= MENU_UP;
        if (fresh & SDL_HAT_DOWN) input_state.menu_bits |= MENU_DOWN;
        if (fresh & SDL_HAT_LEFT) input_state.menu_bits |= MENU_LEFT;
        if (fresh & SDL_HAT_RIGHT) input_state.menu_bits |= MENU_RIGHT;
    }
    if (fresh) {
        const int kind = (fresh & SDL_HAT_UP)     ? JOY_HAT_UP
                         : (fresh & SDL_HAT_DOWN) ? JOY_HAT_DOWN
                         : (fresh & SDL_HAT_LEFT) ? JOY_HAT_LEFT
                                                  : JOY_HAT_RIGHT;
        input_state.last_joy = joybind_make(kind, hat);
    }
    input_raw.joy_hat_state[hat] = static_cast<uint8_t>(value);
}

void input_on_joy_button(int button, int down, int instance_id) {
    if (button < 0 || button >= INPUT_JOY_ENTRIES) return;
    const JoyDevice *device = find_device(instance_id);
    if (!device) return;
    const bool fresh = down && !input_raw.joy_button_state[button];
    if (fresh && !device->controller && button <= 3) {
        input_state.menu_bits |= (button & 1) ? MENU_CANCEL : MENU_ACCEPT;
    }
    if (fresh) {
        input_state.last_joy = joybind_make(JOY_BUTTON, button);
        input_raw.joy_button_pressed[button] = 1;
    }
    if (!down) input_raw.joy_button_carried[button] = 0;
    input_raw.joy_button_state[button] = down ? 1 : 0;
}

void input_on_pad_axis(int axis, int value, int instance_id) {
    if (axes_off() || axis < 0 || axis >= PAD_AXES) return;
    JoyDevice *device = find_device(instance_id);
    if (!device || !device->controller) return;
    const int d = value < -JOY_DEADZONE ? -1 : value > JOY_DEADZONE ? 1 : 0;
    if (d != device->pad_axis[axis] && d != 0) {
        if (axis == SDL_CONTROLLER_AXIS_LEFTY || axis == SDL_CONTROLLER_AXIS_RIGHTY) {
            input_state.menu_bits |= d < 0 ? MENU_UP : MENU_DOWN;
        } else if (axis == SDL_CONTROLLER_AXIS_LEFTX || axis == SDL_CONTROLLER_AXIS_RIGHTX) {
            input_state.menu_bits |= d < 0 ? MENU_LEFT : MENU_RIGHT;
        }
    }
    device->pad_axis[axis] = static_cast<int8_t>(d);
}

void input_on_pad_button(int button, int down) {
    if (!down) return;
    switch (button) {
    case SDL_CONTROLLER_BUTTON_A:
    case SDL_CONTROLLER_BUTTON_Y: input_state.menu_bits |= MENU_ACCEPT; break;
    case SDL_CONTROLLER_BUTTON_B:
    case SDL_CONTROLLER_BUTTON_X: input_state.menu_bits |= MENU_CANCEL; break;
    case SDL_CONTROLLER_BUTTON_DPAD_UP: input_state.menu_bits |= MENU_UP; break;
    case SDL_CONTROLLER_BUTTON_DPAD_DOWN: input_state.menu_bits |= MENU_DOWN; break;
    case SDL_CONTROLLER_BUTTON_DPAD_LEFT: input_state.menu_bits |= MENU_LEFT; break;
    case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: input_state.menu_bits |= MENU_RIGHT; break;
    default: break;
    }
}

// ---- mouse

void input_pointer_place(int *x, int *y) {
    if (input.pointer_query) {
        input.pointer_query(x, y);
    } else {
        SDL_GetGlobalMouseState(x, y);
    }
}

void input_on_mouse_motion(int x, int y, int inside) {
    input_raw.pointer_warped = 0;
    bool resting = false;
    if (input_raw.pointer_resting) {
        int px = 0;
        int py = 0;
        input_pointer_place(&px, &py);
        resting = px == input_raw.rest_x && py == input_raw.rest_y;
        input_raw.pointer_resting = resting ? 1 : 0;
    }
    if (!inside) {
        input_raw.raw_mouse_x = -1;
        input_raw.raw_mouse_y = -1;
        return;
    }
    input_raw.raw_mouse_x = x;
    input_raw.raw_mouse_y = y;
    // Where the pointer rested when the window was made anew it stays, if need be outside the picture,
    // until the player moves it.
    if (resting || !video_is_fullscreen()) return;
    // Keep the pointer on the picture, black borders excluded, through the same mapping as the
    // present: the picture spans logical (0, 0) to (screen_width, screen_height) exclusive.
    int left = 0;
    int top = 0;
    int right = screen_width;
    int bottom = screen_height;
    video_logical_to_window(&left, &top);
    video_logical_to_window(&right, &bottom);
    right--;
    bottom--;
    if (right < left || bottom < top) return;
    const int cx = x < left ? left : x > right ? right : x;
    const int cy = y < top ? top : y > bottom ? bottom : y;
    if (cx != x || cy != y) {
        input_raw.raw_mouse_x = cx;
        input_raw.raw_mouse_y = cy;
        SDL_Window *focus = input_mouse_focus();
        SDL_WarpMouseInWindow(focus ? focus : video_window, cx, cy);
    }
}

void input_on_mouse_button(int button, int down) {
    uint8_t bit = 0;
    switch (button) {
    case 1: bit = RAW_LEFT; break;
    case 3: bit = RAW_RIGHT; break;
    case 2: bit = RAW_MIDDLE; break;
    case -1: bit = RAW_WHEEL_UP; break;
    case -2: bit = RAW_WHEEL_DOWN; break;
    default: return;
    }
    // A button does not repeat, so any down is a new press, even of one whose release was missed.
    input_raw.raw_mouse_carried = static_cast<uint8_t>(input_raw.raw_mouse_carried & ~bit);
    if (down) {
        input_raw.raw_mouse_buttons |= bit;
        input_raw.raw_mouse_pressed |= bit;
        // SDL gives a button no modifiers; the keys this module has down are those of the events
        // before it.
        if (button >= 1) input_raw.mouse_press_mods[button - 1] |= input_mods_bit(input_mods_held(KEY_HELD));
    } else {
        input_raw.raw_mouse_buttons = static_cast<uint8_t>(input_raw.raw_mouse_buttons & ~bit);
    }
}

// ---- key names

int input_key_from_name(const char *name) {
    if (!name || !*name) return 0;
    if (!name[1]) {
        const char c = name[0];
        if (c >= 'a' && c <= 'z') return SC_A + (c - 'a');
        if (c >= '1' && c <= '9') return SC_1 + (c - '1');
        if (c == '0') return SC_0;
        return 0;
    }
    if (name[0] == '?') {
        // A number too large for an int is clamped rather than left to overflow.
        const long value = std::strtol(name + 1, nullptr, 10);
        if (value > INT_MAX) return INT_MAX;
        if (value < INT_MIN) return INT_MIN;
        return static_cast<int>(value);
    }
    for (int row = 0; key_name_table[row].name; row++) {
        if (std::strcmp(key_name_table[row].name, name) == 0) return key_name_table[row].scancode;
    }
    return 0;
}

const char *input_key_to_name(int scancode) {
    if (scancode == 0) return "none";
    if (scancode >= SC_A && scancode <= SC_Z) {
        input.name_buffer[0] = static_cast<char>('a' + (scancode - SC_A));
        input.name_buffer[1] = '\0';
        return input.name_buffer;
    }
    for (int row = 1; key_name_table[row].name; row++) {
        if (key_name_table[row].scancode == scancode) return key_name_table[row].name;
    }
    std::snprintf(input.name_buffer, sizeof input.name_buffer, "?%d", scancode);
    return input.name_buffer;
}

const char *input_key_display_name(int scancode) {
    const char *layout = "";
    if (scancode > 0 && scancode < SDL_NUM_SCANCODES) {
        const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
        if (key != SDLK_UNKNOWN) layout = SDL_GetKeyName(key);
    }
    return input_key_display_name_from(scancode, layout);
}

const char *input_key_display_name_from(int scancode, const char *layout_name) {
    if (scancode == 0) return text_table[TEXT_OPTIONS_INPUT_NONE];
    // One character of the layout, however many bytes it takes (an "é" or a "€" is one key).
    const size_t bytes = layout_name ? std::strlen(layout_name) : 0;
    if (bytes > 0 && bytes < sizeof input.name_buffer && static_cast<size_t>(utf8_char_bytes(layout_name)) == bytes) {
        std::memcpy(input.name_buffer, layout_name, bytes + 1);
        return input.name_buffer;
    }
    for (int row = 1; key_name_table[row].name; row++) {
        if (key_name_table[row].scancode == scancode) return key_name_table[row].display;
    }
    return "?{param}";
}

// ---- cursor

void input_set_cursor(int shape) {
    if (shape < 0 || shape >= CURSOR_COUNT) shape = CURSOR_NONE;
    if (shape == CURSOR_NONE && !(settings.video_flags & VIDEO_FULLSCREEN) && !one_switch_on()) {
        shape = CURSOR_ARROW;
    }
    input.cursor_shape = shape;
}

int input_cursor_shape() { return input.cursor_shape; }

void input_draw_cursor() {
    if (!one_switch_on() && !(input_state.mouse_flags & MOUSE_INSIDE)) return;
    const int shape = input.cursor_shape;
    if (shape == CURSOR_NONE || !input.cursor_sprites[shape]) return;
    draw_sprite(input.cursor_sprites[shape], input_state.mouse_x - cursor_hotspots[shape].hot_x,
                input_state.mouse_y - cursor_hotspots[shape].hot_y, 0);
}

void input_text_start() { SDL_StartTextInput(); }

void input_text_stop() { SDL_StopTextInput(); }

int input_text_active() { return SDL_IsTextInputActive() ? 1 : 0; }

void input_text_rect(int x, int y) {
    video_logical_to_window(&x, &y);
    SDL_Rect rect = {x, y, 1, 1};
    SDL_SetTextInputRect(&rect);
}
