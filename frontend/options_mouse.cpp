// The mouse-switch options (state 11): owns the "graphics/options_mouse" set while the options
// screens are open, the test mode and the tick counter of the common look. The zones are cut by the
// lines at the screen centre plus and minus the settings' half sizes, the same lines the input
// update uses, so what this screen highlights is what play will do.
#include "frontend/options_mouse.h"

#include <cstdint>
#include <cstdio>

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

// The slot numbers are menu item indices, used for menu_selection and menu_items. Their order is
// not the grid order: the grid's top row holds ENABLE, INC_Y and GRID.
enum MouseSlot : int {
    SLOT_ENABLE = 0, SLOT_GRID = 1, SLOT_TEST = 2, SLOT_INC_X = 3, SLOT_DEC_X = 4, SLOT_INC_Y = 5, SLOT_DEC_Y = 6,
    SLOT_BACK = 7,
};

constexpr int ZONE_STEP = 5;
// Shrinking runs only while the half size is above this value.
constexpr int ZONE_MIN = 5;
// The draw step uses the CGA colour instead when settings.extra_modes has EXTRA_CGA.
constexpr uint32_t ZONE_COLOUR = 0x800080;
constexpr uint32_t ZONE_COLOUR_CGA = 0x800000;

// The sprite set lives from the options menu's load to its free. `testing` and `counter` are reset
// on each visit, and the counter drives the lit animation of buttons and frame.
struct MouseOptionsState {
    SpriteSet *sprites;
    bool testing;
    unsigned counter;
};
MouseOptionsState mouse_opts;

// The end-test button, inclusive.
bool on_end_test(int x, int y) {
    // This is a 32 by 24 box whose top-left is (cx - 16, screen_height - 32), the same spot where
    // the draw step places the end-test sprite, so hover and click match the image.
    const int cx = screen_center_x;
    return x >= cx - 16 && x <= cx + 15 && y >= screen_height - 32 && y <= screen_height - 9;
}

// Wider stops where twice the size still fits the settings file, instead of wrapping negative.
void widen(int32_t *half) {
    *half = *half > MOUSE_SWITCH_HALF_MAX - ZONE_STEP ? MOUSE_SWITCH_HALF_MAX : *half + ZONE_STEP;
}

}  // namespace

// A pointer exactly on a line falls in the outer zone on both sides. With screen_center_x 160 and
// mouse_switch_x 40 the lines sit at 120 and 200. x 120 gives 0..120, x 150 gives 120..200, and x
// 200 gives 200..screen_width. Neighbouring rectangles share their border column.
MouseZoneRect options_mouse_zone_rect(int x, int y) {
    const int x_lo = screen_center_x - settings.mouse_switch_x;
    const int x_hi = screen_center_x + settings.mouse_switch_x;
    const int y_lo = screen_center_y - settings.mouse_switch_y;
    const int y_hi = screen_center_y + settings.mouse_switch_y;
    MouseZoneRect r{};
    if (x <= x_lo) r.x1 = 0, r.x2 = x_lo;
    else if (x < x_hi) r.x1 = x_lo, r.x2 = x_hi;
    else r.x1 = x_hi, r.x2 = screen_width;
    if (y <= y_lo) r.y1 = 0, r.y2 = y_lo;
    else if (y < y_hi) r.y1 = y_lo, r.y2 = y_hi;
    else r.y1 = y_hi, r.y2 = screen_height;
    return r;
}

void options_mouse_load_graphics() { mouse_opts.sprites = spriteset_load("graphics/options_mouse"); }

// The pointer is reset so it does not keep pointing at the freed set.
void options_mouse_free_graphics() {
    spriteset_free(mouse_opts.sprites);
    mouse_opts.sprites = nullptr;
}

// XOR flips only this bit and keeps the other mouse-switch flags.
void options_mouse_toggle_enable() { settings.mouse_switch_flags ^= MOUSE_SWITCH_ENABLED; }
void options_mouse_toggle_grid() { settings.mouse_switch_flags ^= MOUSE_SWITCH_GRID; }
void options_mouse_start_test() { mouse_opts.testing = true; }
// Growth goes through widen, which stops at MOUSE_SWITCH_HALF_MAX.
void options_mouse_inc_x() { widen(&settings.mouse_switch_x); }
void options_mouse_inc_y() { widen(&settings.mouse_switch_y); }
void options_mouse_dec_x() {
    if (settings.mouse_switch_x > ZONE_MIN) settings.mouse_switch_x -= ZONE_STEP;
}
void options_mouse_dec_y() {
    if (settings.mouse_switch_y > ZONE_MIN) settings.mouse_switch_y -= ZONE_STEP;
}
// This is both the back handler and BACK's activate action, so either way the screen leaves
// through a fade.
void options_mouse_goto_options() { fade_to_state(STATE_OPTIONS); }

void options_mouse_layout() {
    const int cx = screen_center_x;
    const int cy = screen_center_y;
    menu_reset();
    // The menu is handed this same function as its layout.
    menu_set_layout(options_mouse_layout);
    menu_back_handler = options_mouse_goto_options;
    menu_default_selection[MENU_DIR_UP] = SLOT_TEST;
    menu_default_selection[MENU_DIR_DOWN] = SLOT_ENABLE;
    menu_default_selection[MENU_DIR_LEFT] = SLOT_GRID;
    menu_default_selection[MENU_DIR_RIGHT] = SLOT_ENABLE;

    // slot, rectangle, up, down, left, right, scan, on_left, on_right, on_activate, on_switch, caption, sound
    const OptionsSlotRow rows[] = {
        {SLOT_ENABLE, cx - 112, cy - 80, cx - 49, cy - 33, SLOT_TEST, SLOT_DEC_X, SLOT_GRID, SLOT_INC_Y, SLOT_INC_Y,
         nullptr, nullptr, options_mouse_toggle_enable, nullptr, TEXT_OPTIONS_MOUSE_ENABLE, SND_OK},
        {SLOT_INC_Y, cx - 32, cy - 80, cx + 31, cy - 33, SLOT_DEC_Y, SLOT_DEC_Y, SLOT_ENABLE, SLOT_GRID, SLOT_GRID,
         nullptr, nullptr, options_mouse_inc_y, nullptr, TEXT_OPTIONS_MOUSE_INC_Y, SND_OK},
        {SLOT_GRID, cx + 48, cy - 80, cx + 111, cy - 33, SLOT_BACK, SLOT_INC_X, SLOT_INC_Y, SLOT_ENABLE, SLOT_INC_X,
         nullptr, nullptr, options_mouse_toggle_grid, nullptr, TEXT_OPTIONS_MOUSE_GRID, SND_OK},
        {SLOT_DEC_X, cx - 112, cy - 24, cx - 49, cy + 23, SLOT_ENABLE, SLOT_TEST, SLOT_INC_X, SLOT_INC_X, SLOT_ENABLE,
         nullptr, nullptr, options_mouse_dec_x, nullptr, TEXT_OPTIONS_MOUSE_DEC_X, SND_OK},
        {SLOT_INC_X, cx + 48, cy - 24, cx + 111, cy + 23, SLOT_GRID, SLOT_BACK, SLOT_DEC_X, SLOT_DEC_X, SLOT_BACK,
         nullptr, nullptr, options_mouse_inc_x, nullptr, TEXT_OPTIONS_MOUSE_INC_X, SND_OK},
        {SLOT_TEST, cx - 112, cy + 32, cx - 49, cy + 79, SLOT_DEC_X, SLOT_ENABLE, SLOT_BACK, SLOT_DEC_Y, SLOT_DEC_X,
         nullptr, nullptr, options_mouse_start_test, nullptr, TEXT_OPTIONS_MOUSE_TEST, SND_OK},
        {SLOT_DEC_Y, cx - 32, cy + 32, cx + 31, cy + 79, SLOT_INC_Y, SLOT_INC_Y, SLOT_TEST, SLOT_BACK, SLOT_TEST,
         nullptr, nullptr, options_mouse_dec_y, nullptr, TEXT_OPTIONS_MOUSE_DEC_Y, SND_OK},
        {SLOT_BACK, cx + 48, cy + 32, cx + 111, cy + 79, SLOT_INC_X, SLOT_GRID, SLOT_DEC_Y, SLOT_TEST, SLOT_DEC_Y,
         nullptr, nullptr, options_mouse_goto_options, nullptr, TEXT_OPTIONS_BACK, SND_CANCEL},
    };
    for (const OptionsSlotRow &row : rows) options_fill_slot(row);
    menu_selection = SLOT_ENABLE;
}

// Only the per-visit fields are reset here. The sprite set is left alone because the options menu
// loads it.
void options_mouse_init() {
    mouse_opts.counter = 0;
    mouse_opts.testing = false;
    options_mouse_layout();
    input_set_cursor(CURSOR_ARROW);
    fade_in_start();
}

void options_mouse_tick() {
    // menu_update is skipped while testing, so the menu buttons do not react. Only a click on the
    // end-test button, menu cancel, or a switch tap or hold start ends the test.
    if (mouse_opts.testing) {
        const bool click_end = (input_state.mouse_flags & MOUSE_CLICK) &&
                               on_end_test(input_state.mouse_x, input_state.mouse_y);
        if (click_end || (input_state.menu_bits & MENU_CANCEL) ||
            (input_state.switch_bits & (SWITCH_TAP | SWITCH_HOLD_START))) {
            sound_play_ui(SND_CANCEL);
            mouse_opts.testing = false;
        }
        // The cross cursor is set again on every testing tick.
        input_set_cursor(CURSOR_CROSS);
    } else {
        menu_update();
    }
    // The background and counter run in both modes, so the animation keeps moving during a test.
    bg_tick();
    mouse_opts.counter++;
}

void options_mouse_draw() {
    const int cx = screen_center_x;
    const int cy = screen_center_y;
    options_draw_background();

    // The zone highlight is drawn first, under the grid lines and buttons. It shows in test mode
    // and out of it, but only while the pointer is inside the window.
    if (input_state.mouse_flags & MOUSE_INSIDE) {
        const MouseZoneRect r = options_mouse_zone_rect(input_state.mouse_x, input_state.mouse_y);
        draw_fill_rect(r.x1, r.y1, r.x2, r.y2, (settings.extra_modes & EXTRA_CGA) ? ZONE_COLOUR_CGA : ZONE_COLOUR);
    }
    if (settings.mouse_switch_flags & MOUSE_SWITCH_GRID) {
        // These lines are the same ones options_mouse_zone_rect cuts by, so the grid outlines the
        // highlighted zones.
        const int x_lo = cx - settings.mouse_switch_x, x_hi = cx + settings.mouse_switch_x;
        const int y_lo = cy - settings.mouse_switch_y, y_hi = cy + settings.mouse_switch_y;
        draw_vline(x_lo, 0, screen_height - 1, 0xFFFFFF);
        draw_vline(x_hi, 0, screen_height - 1, 0xFFFFFF);
        draw_hline(0, y_lo, screen_width - 1, 0xFFFFFF);
        draw_hline(0, y_hi, screen_width - 1, 0xFFFFFF);
    }

    // In test mode only the end-test button is drawn, lit while the pointer is over it.
    if (mouse_opts.testing) {
        const bool hover = on_end_test(input_state.mouse_x, input_state.mouse_y);
        draw_sprite(spriteset_find_sprite(mouse_opts.sprites, hover ? "end_test_lit" : "end_test_dim"), cx - 16,
                    screen_height - 32, 0);
    } else {
        const bool enabled = settings.mouse_switch_flags & MOUSE_SWITCH_ENABLED;
        const bool grid = settings.mouse_switch_flags & MOUSE_SWITCH_GRID;
        constexpr struct {
            int slot;
            const char *name;
        } BUTTONS[] = {{SLOT_TEST, "test"}, {SLOT_INC_X, "inc_x"}, {SLOT_DEC_X, "dec_x"},
                       {SLOT_INC_Y, "inc_y"}, {SLOT_DEC_Y, "dec_y"}, {SLOT_BACK, "back"}};
        menu_draw_button(mouse_opts.sprites, enabled ? "enable_on" : "enable_off", SLOT_ENABLE, mouse_opts.counter);
        menu_draw_button(mouse_opts.sprites, grid ? "grid_on" : "grid_off", SLOT_GRID, mouse_opts.counter);
        for (const auto &b : BUTTONS) menu_draw_button(mouse_opts.sprites, b.name, b.slot, mouse_opts.counter);
        // A negative selection means nothing is selected, and then neither frame nor caption is
        // drawn.
        if (menu_selection >= 0) {
            menu_draw_selection_frame(mouse_opts.counter);
            // Sixteen bytes hold any 32-bit int in decimal.
            char number[16];
            const char *param = nullptr;
            switch (menu_selection) {
            case SLOT_ENABLE: param = text_table[enabled ? TEXT_OPTIONS_MOUSE_YES : TEXT_OPTIONS_MOUSE_NO]; break;
            case SLOT_GRID: param = text_table[grid ? TEXT_OPTIONS_MOUSE_SHOW : TEXT_OPTIONS_MOUSE_HIDE]; break;
            case SLOT_INC_X:
            case SLOT_DEC_X:
            case SLOT_INC_Y:
            case SLOT_DEC_Y: {
                // The full zone size is shown, twice the half size: mouse_switch_x 40 shows "80".
                const bool horizontal = menu_selection == SLOT_INC_X || menu_selection == SLOT_DEC_X;
                std::snprintf(number, sizeof number, "%d",
                              2 * (horizontal ? settings.mouse_switch_x : settings.mouse_switch_y));
                param = number;
                break;
            }
            default: break;
            }
            // Below the button grid, not at the bottom where the caption of the other screens sits.
            if (const char *caption = menu_items[menu_selection].caption) {
                text_draw_str(caption, param, cx, cy + 88, FONT_LAYER_LIT, ALIGN_TOP_CENTER);
                reader_say_param(caption, param);
            }
        }
    }
    // The title's bottom edge sits at cy - 88, just above the top button row, which starts at cy -
    // 80.
    text_draw(text_table[TEXT_OPTIONS_MOUSE], cx, cy - 88, FONT_LAYER_LIT, ALIGN_BOTTOM_CENTER);
}

bool options_mouse_testing() { return mouse_opts.testing; }
