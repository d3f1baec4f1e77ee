// The binding screens (states 9 and 10): owns the "graphics/options_input" set while the options
// screens are open, the capture flag and the tick counter of the common look. The keyboard screen
// edits `key_bindings`, the joystick screen `joy_bindings`; the action mapping reads both live.
//
// Escape during a capture also resets the input, as binding does: otherwise the same press turns
// into the menu's cancel on the next tick, and that cancel would clear the binding it just kept.
// A joystick slot still at its default shows the binding in force for this run (the controller's
// own mapping), since the settings keep only the "default" mark.
#include "frontend/options_input.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/font.h"
#include "engine/media/input.h"
#include "engine/media/menu.h"
#include "engine/media/menu_look.h"
#include "engine/media/reader.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "frontend/options_subscreen.h"

namespace {

constexpr int SLOT_BACK = 12;
constexpr int KEYBOARD_ACTIONS = 5;  // the pause key has no keyboard slot
constexpr int SCANCODE_ESCAPE = 41;
constexpr int SCANCODE_LALT = 226;
constexpr int SCANCODE_RALT = 230;
constexpr int BOX_LIT_1 = 0;
constexpr int BOX_LIT_2 = 1;
constexpr int BOX_LIT_3 = 2;

constexpr const char *ACTION_ICONS[ACTION_COUNT] = {"left", "right", "down", "up", "jump", "pause"};
constexpr int ACTION_TEXTS[ACTION_COUNT] = {
    TEXT_OPTIONS_INPUT_RUN_LEFT, TEXT_OPTIONS_INPUT_RUN_RIGHT, TEXT_OPTIONS_INPUT_CROUCH,
    TEXT_OPTIONS_INPUT_LOOK_UP,  TEXT_OPTIONS_INPUT_JUMP,      TEXT_OPTIONS_INPUT_PAUSE,
};

struct BindingsState {
    SpriteSet *sprites;
    bool capturing;
    unsigned counter;
};
BindingsState binds;

bool joystick_screen() { return state_current == STATE_OPTIONS_JOYSTICK; }
int action_rows() { return joystick_screen() ? ACTION_COUNT : KEYBOARD_ACTIONS; }
bool binding_slot(int slot) { return slot >= 0 && slot < 2 * action_rows(); }

void set_selected_binding(int code) {
    const int slot = menu_selection;
    if (!binding_slot(slot)) return;
    if (joystick_screen()) settings.joy_bindings[slot / 2][slot % 2] = static_cast<uint16_t>(code);
    else settings.key_bindings[slot / 2][slot % 2] = code;
}

// The text of a slot's binding, before its "{param}" is filled, and the number that fills it.
const char *binding_text(int slot, int *number) {
    const int action = slot / 2;
    const int n = slot % 2;
    if (joystick_screen()) return options_bindings_joy_name(input_joy_binding(action, n), number);
    *number = settings.key_bindings[action][n];
    return input_key_display_name(*number);
}

uint8_t slot_or(int slot, int fallback, bool use_fallback) {
    return static_cast<uint8_t>(use_fallback ? fallback : slot);
}

void draw_row_selection_frame(const MenuItem &m) {
    const uint32_t *box = settings.box_colors;
    draw_rect(m.x1 - 1, m.y1 - 1, m.x2 + 1, m.y2 + 1, box[BOX_LIT_2]);
    draw_rect(m.x1, m.y1, m.x2, m.y2, box[BOX_LIT_1]);
    draw_rect(m.x1 + 1, m.y1 + 1, m.x2 - 1, m.y2 - 1, box[BOX_LIT_2]);
    draw_hline(m.x1 - 1, m.y2 + 2, m.x2 + 1, box[BOX_LIT_3]);
}

}  // namespace

const char *options_bindings_joy_name(uint16_t code, int *number) {
    const int index = code & 0xFF;
    *number = index;
    switch (code >> 8) {
    case JOY_NONE: return text_table[TEXT_OPTIONS_INPUT_NONE];
    case JOY_BUTTON: return text_table[TEXT_OPTIONS_INPUT_BUTTON];
    case JOY_AXIS_POS:
        return text_table[index == 0   ? TEXT_OPTIONS_INPUT_AXIS_X_POS
                          : index == 1 ? TEXT_OPTIONS_INPUT_AXIS_Y_POS
                                       : TEXT_OPTIONS_INPUT_AXIS_POS];
    case JOY_AXIS_NEG:
        return text_table[index == 0   ? TEXT_OPTIONS_INPUT_AXIS_X_NEG
                          : index == 1 ? TEXT_OPTIONS_INPUT_AXIS_Y_NEG
                                       : TEXT_OPTIONS_INPUT_AXIS_NEG];
    case JOY_HAT_UP: return text_table[index == 0 ? TEXT_OPTIONS_INPUT_DPAD_UP : TEXT_OPTIONS_INPUT_HAT_UP];
    case JOY_HAT_DOWN: return text_table[index == 0 ? TEXT_OPTIONS_INPUT_DPAD_DOWN : TEXT_OPTIONS_INPUT_HAT_DOWN];
    case JOY_HAT_LEFT: return text_table[index == 0 ? TEXT_OPTIONS_INPUT_DPAD_LEFT : TEXT_OPTIONS_INPUT_HAT_LEFT];
    case JOY_HAT_RIGHT:
        return text_table[index == 0 ? TEXT_OPTIONS_INPUT_DPAD_RIGHT : TEXT_OPTIONS_INPUT_HAT_RIGHT];
    default: return "???";
    }
}

void options_bindings_load_graphics() { binds.sprites = spriteset_load("graphics/options_input"); }

void options_bindings_free_graphics() {
    spriteset_free(binds.sprites);
    binds.sprites = nullptr;
}

void options_bindings_start_capture() {
    sound_play_ui(SND_BEEP);
    binds.capturing = true;
}

void options_bindings_cancel() {
    if (binding_slot(menu_selection)) set_selected_binding(0);
    else fade_to_state(STATE_OPTIONS);
}

void options_bindings_goto_options() { fade_to_state(STATE_OPTIONS); }

void options_bindings_layout() {
    const int cx = screen_center_x;
    const int cy = screen_center_y;
    const int rows = action_rows();
    const int last = 2 * rows - 1;
    menu_reset();
    menu_set_layout(options_bindings_layout);
    menu_back_handler = options_bindings_cancel;
    menu_default_selection[MENU_DIR_UP] = static_cast<uint8_t>(2 * (rows - 1));
    menu_default_selection[MENU_DIR_DOWN] = SLOT_BACK;
    menu_default_selection[MENU_DIR_LEFT] = 1;
    menu_default_selection[MENU_DIR_RIGHT] = 0;

    for (int r = 0; r < rows; r++) {
        const int y1 = cy - 68 + 28 * r;
        const int y2 = cy - 45 + 28 * r;
        const bool first = r == 0;
        const bool final = r == rows - 1;
        const int left = 2 * r;
        const int right = 2 * r + 1;
        menu_set_button(left, cx, y1, cx + 72, y2, options_bindings_start_capture, nullptr, SND_OK);
        menu_set_button(right, cx + 72, y1, cx + 143, y2, options_bindings_start_capture, nullptr, SND_OK);
        MenuItem &a = menu_items[left];
        a.up = slot_or(left - 2, 2 * (rows - 1), first);
        a.down = slot_or(left + 2, 0, final);
        a.left = a.right = static_cast<uint8_t>(right);
        a.scan_next = static_cast<uint8_t>(right);
        MenuItem &b = menu_items[right];
        b.up = slot_or(right - 2, SLOT_BACK, first);
        b.down = slot_or(right + 2, SLOT_BACK, final);
        b.left = b.right = static_cast<uint8_t>(left);
        b.scan_next = static_cast<uint8_t>(right == last ? SLOT_BACK : right + 1);
    }
    menu_set_button(SLOT_BACK, cx + 72, cy - 96, cx + 143, cy - 72, options_bindings_goto_options, nullptr,
                    SND_CANCEL);
    MenuItem &back = menu_items[SLOT_BACK];
    back.up = static_cast<uint8_t>(last);
    back.down = 1;
    back.left = back.right = 0;
    back.scan_next = 0;
    menu_selection = 0;
}

void options_bindings_init() {
    binds.counter = 0;
    binds.capturing = false;
    options_bindings_layout();
    input_set_cursor(CURSOR_ARROW);
    fade_in_start();
}

void options_bindings_tick() {
    if (binds.capturing) {
        // The first key that went down since the last tick binds, however quick the chord. An Alt
        // waits for its release: let go alone it is the key to bind; a key pressed with it is (and
        // Alt+Enter, the fullscreen chord, is none at all and leaves the capture waiting).
        // We deviate here from binding an Alt as it goes down, which took the Alt of Alt+Enter.
        int key = input_state.last_key;
        if (key == SCANCODE_LALT || key == SCANCODE_RALT) key = 0;
        if (key == 0) key = input_lone_alt_released();
        const int joy = input_state.last_joy;
        if (key == SCANCODE_ESCAPE) {
            sound_play_ui(SND_CANCEL);
            binds.capturing = false;
            input_reset();
        } else if (!joystick_screen() && key != 0) {
            set_selected_binding(key);
            sound_play_ui(SND_OK);
            binds.capturing = false;
            // The key bound does nothing else: a Shift bound is no Shift of a Shift+F12.
            input_use_up_key(key);
            input_reset();
        } else if (joystick_screen() && joy != 0) {
            set_selected_binding(joy);
            sound_play_ui(SND_OK);
            binds.capturing = false;
            input_reset();
        }
    } else {
        menu_update();
    }
    bg_tick();
    binds.counter++;
}

void options_bindings_draw() {
    const int cx = screen_center_x;
    const int cy = screen_center_y;
    const int sel = menu_selection;
    options_draw_background();
    menu_draw_button(binds.sprites, "back", SLOT_BACK, binds.counter);

    char image[32];
    const int lit = menu_lit_frame(binds.counter);
    for (int r = 0; r < action_rows(); r++) {
        const bool row_lit = binding_slot(sel) && sel / 2 == r;
        draw_sprite(spriteset_find_sprite(binds.sprites, row_lit ? "button_input_lit" : "button_input_dim"),
                    cx - 144, cy - 68 + 28 * r, 0);
        if (row_lit) std::snprintf(image, sizeof image, "input_%s_lit_%d", ACTION_ICONS[r], lit);
        else std::snprintf(image, sizeof image, "input_%s_dim", ACTION_ICONS[r]);
        draw_sprite(spriteset_find_sprite(binds.sprites, image), cx - 140, cy - 64 + 28 * r, 0);
        text_draw(text_table[ACTION_TEXTS[r]], cx - 122, cy - 56 + 28 * r, row_lit ? FONT_LAYER_LIT : FONT_LAYER_DIM,
                  ALIGN_MIDDLE_LEFT);
    }
    for (int slot = 0; slot < 2 * action_rows(); slot++) {
        const MenuItem &m = menu_items[slot];
        int number = 0;
        const char *text = binding_text(slot, &number);
        text_draw_int(text, number, (m.x1 + m.x2) / 2, (m.y1 + m.y2) / 2, slot == sel ? FONT_LAYER_LIT : FONT_LAYER_DIM,
                      ALIGN_CENTER);
    }
    if (binds.capturing && menu_slot_in_use(sel)) {
        const MenuItem &m = menu_items[sel];
        int p = static_cast<int>(binds.counter % 32);
        if (p > 15) p = 31 - p;
        draw_fill_rect(m.x1 + 1, m.y1 + 4, m.x2 - 1, m.y2 - 4, 0x6060FFu + static_cast<uint32_t>(p) * 0x040400u);
        reader_say(text_table[joystick_screen() ? TEXT_OPTIONS_INPUT_PRESS_JOY : TEXT_OPTIONS_INPUT_PRESS_KEY]);
    }
    if (menu_slot_in_use(sel) && (binds.counter & 8)) draw_row_selection_frame(menu_items[sel]);
    text_draw(text_table[joystick_screen() ? TEXT_OPTIONS_JOYSTICK : TEXT_OPTIONS_KEYBOARD], cx - 144, 16,
              FONT_LAYER_LIT, ALIGN_TOP_LEFT);

    if (binds.capturing) return;
    if (sel == SLOT_BACK) {
        reader_say(text_table[TEXT_OPTIONS_BACK]);
    } else if (binding_slot(sel)) {
        int number = 0;
        const char *text = binding_text(sel, &number);
        char digits[16];
        std::snprintf(digits, sizeof digits, "%d", number);
        char *name = text_replace_param(text, digits);
        const char *action = text_table[ACTION_TEXTS[sel / 2]];
        if (!action) action = "";
        const size_t size = std::strlen(action) + std::strlen(name) + 3;
        char *joined = static_cast<char *>(std::malloc(size));
        if (!joined) {
            std::free(name);
            app_fatal_error(ERR_NOMEMORY);
        }
        std::snprintf(joined, size, "%s %s", action, name);
        std::free(name);
        reader_set_punctuation(1);
        reader_say(joined);
        std::free(joined);
    }
}

void options_bindings_deinit() { reader_set_punctuation(0); }

bool options_bindings_capturing() { return binds.capturing; }
