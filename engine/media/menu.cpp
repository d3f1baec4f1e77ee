// The shared menu table and its navigation tick. Owns the 32 slots, the selection, the back handler,
// the default selections, the one-switch scan countdown and the relayout hook.
#include "engine/media/menu.h"

#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "engine/media/sound.h"

// Each slot counts as in use while its x1 is 0 or more; menu_reset sets every slot's x1 to -1, and
// menu_set_button gives it a position.
MenuItem menu_items[MENU_SLOT_COUNT];
// -1 means nothing is selected; has_selection accepts only 0 to MENU_SLOT_COUNT - 1.
int8_t menu_selection = -1;
MenuFn menu_back_handler = nullptr;
// Indexed by the MENU_DIR_* values: with nothing selected, the first press of a direction jumps to
// that direction's slot here.
uint8_t menu_default_selection[4] = {MENU_NO_SLOT, MENU_NO_SLOT, MENU_NO_SLOT, MENU_NO_SLOT};
// Ticks left before the one-switch scan moves on; menu_reset and each switch press set it back to
// settings.menu_delay.
int menu_scan_countdown = 0;

namespace {

// Keeps the hook that menu_set_layout sets so that menu_relayout can run it again.
struct MenuState {
    MenuFn layout_fn;
};
MenuState menu;

// One row per direction joins its menu_bits bit, its index into menu_default_selection, and member
// pointers to the slot's neighbour and callback, so update_normal treats all four directions in
// one loop.
struct DirectionRow {
    uint8_t bit;
    int dir;
    uint8_t MenuItem::*neighbour;
    MenuFn MenuItem::*callback;
};

constexpr DirectionRow direction_rows[] = {
    {.bit = MENU_UP, .dir = MENU_DIR_UP, .neighbour = &MenuItem::up, .callback = &MenuItem::on_up},
    {.bit = MENU_DOWN, .dir = MENU_DIR_DOWN, .neighbour = &MenuItem::down, .callback = &MenuItem::on_down},
    {.bit = MENU_LEFT, .dir = MENU_DIR_LEFT, .neighbour = &MenuItem::left, .callback = &MenuItem::on_left},
    {.bit = MENU_RIGHT, .dir = MENU_DIR_RIGHT, .neighbour = &MenuItem::right, .callback = &MenuItem::on_right},
};
static_assert(sizeof(direction_rows) / sizeof(direction_rows[0]) == 4);

bool has_selection() { return menu_selection >= 0 && menu_selection < MENU_SLOT_COUNT; }

MenuItem &selected() { return menu_items[menu_selection]; }

void play_and_call(int sound, MenuFn fn) {
    sound_play_ui(sound);
    fn();
}

void update_one_switch() {
    input_set_cursor(CURSOR_NONE);
    // When the countdown runs out the selection follows the slot's scan_next; a MENU_NO_SLOT link
    // leaves nothing selected, and the next expiry starts again at slot 0.
    if (--menu_scan_countdown <= 0) {
        menu_scan_countdown = settings.menu_delay;
        if (!has_selection()) {
            menu_selection = 0;
        } else {
            const uint8_t next = selected().scan_next;
            menu_selection = next == MENU_NO_SLOT ? -1 : static_cast<int8_t>(next);
        }
    }
    if ((input_state.switch_bits & (SWITCH_TAP | SWITCH_HOLD_START)) && has_selection()) {
        const MenuItem &item = selected();
        // on_switch takes precedence over on_activate for the switch.
        const MenuFn fn = item.on_switch ? item.on_switch : item.on_activate;
        if (fn) play_and_call(item.sound, fn);
        // Also after a press on a slot without callbacks: the scan waits a full delay after each press.
        menu_scan_countdown = settings.menu_delay;
    }
}

// The next (step 1) or previous (step -1) slot in use, starting after `from`; `from` itself last.
int walk_used(int from, int step) {
    for (int i = 1; i <= MENU_SLOT_COUNT; i++) {
        // The outer modulo lifts C++'s negative remainders back into range; with 32 slots, from 0
        // and step -1 the first slot checked is ((-1 % 32) + 32) % 32 = 31.
        const int slot = ((from + step * i) % MENU_SLOT_COUNT + MENU_SLOT_COUNT) % MENU_SLOT_COUNT;
        if (menu_items[slot].x1 >= 0) return slot;
    }
    return -1;
}

void update_audio_mode() {
    const uint8_t bits = input_state.menu_bits;
    if (bits & MENU_DOWN) {
        sound_play_ui(SND_BEEP);
        // With nothing selected the walk starts at slot 0 itself.
        const int found = walk_used(has_selection() ? menu_selection : MENU_SLOT_COUNT - 1, 1);
        if (found >= 0) menu_selection = static_cast<int8_t>(found);
    }
    if (bits & MENU_UP) {
        sound_play_ui(SND_BEEP);
        const int found = walk_used(has_selection() ? menu_selection : 0, -1);
        if (found >= 0) menu_selection = static_cast<int8_t>(found);
    }
    // In audio mode, left and right only run the slot's own callbacks; they never move the
    // selection.
    if ((bits & MENU_LEFT) && has_selection() && selected().on_left) play_and_call(SND_BEEP, selected().on_left);
    if ((bits & MENU_RIGHT) && has_selection() && selected().on_right) play_and_call(SND_BEEP, selected().on_right);
    if ((bits & MENU_ACCEPT) && has_selection() && selected().on_activate)
        play_and_call(selected().sound, selected().on_activate);
    if ((bits & MENU_CANCEL) && menu_back_handler) play_and_call(SND_CANCEL, menu_back_handler);
}

// The first enabled slot in use under the mouse, or -1. Unused slots hold (-1, -1, -1, -1), which
// would otherwise catch the "outside the window" position.
int hovered_slot() {
    if (!(input_state.mouse_flags & MOUSE_INSIDE)) return -1;
    for (int slot = 0; slot < MENU_SLOT_COUNT; slot++) {
        const MenuItem &item = menu_items[slot];
        if (item.x1 < 0 || (item.flags & MENU_ITEM_DISABLED)) continue;
        if (input_state.mouse_x >= item.x1 && input_state.mouse_x <= item.x2 && input_state.mouse_y >= item.y1 &&
            input_state.mouse_y <= item.y2)
            return slot;
    }
    return -1;
}

void update_normal() {
    const int before = menu_selection;
    const uint8_t bits = input_state.menu_bits;
    for (const DirectionRow &row : direction_rows) {
        if (!(bits & row.bit)) continue;
        if (!has_selection()) {
            // With nothing selected, a direction only picks that direction's default slot and runs
            // no callback.
            const uint8_t def = menu_default_selection[row.dir];
            if (def != MENU_NO_SLOT) menu_selection = static_cast<int8_t>(def);
        } else if (const MenuFn fn = selected().*row.callback) {
            play_and_call(SND_BEEP, fn);
        } else {
            const uint8_t target = selected().*row.neighbour;
            // A neighbour outside the table, or a disabled one, leaves the selection where it is.
            if (target < MENU_SLOT_COUNT && !(menu_items[target].flags & MENU_ITEM_DISABLED))
                menu_selection = static_cast<int8_t>(target);
        }
    }

    const int hovered = hovered_slot();
    const uint8_t mouse = input_state.mouse_flags;
    // A move or click sets the selection to the slot under the mouse, or to -1 over no button, and
    // this overrides a key move made in the same tick.
    if (mouse & (MOUSE_MOVED | MOUSE_CLICK)) menu_selection = static_cast<int8_t>(hovered);

    // Only a change to a real slot beeps; losing the selection stays silent.
    if (menu_selection != before && menu_selection != -1) sound_play_ui(SND_BEEP);

    // A click activates the hovered slot, since the line above has just selected it.
    if (((bits & MENU_ACCEPT) || (mouse & MOUSE_CLICK)) && has_selection() && selected().on_activate)
        play_and_call(selected().sound, selected().on_activate);
    if ((bits & MENU_CANCEL) && menu_back_handler) play_and_call(SND_CANCEL, menu_back_handler);

    input_set_cursor(hovered >= 0 ? CURSOR_HAND : CURSOR_ARROW);
}

}  // namespace

void menu_reset() {
    for (MenuItem &item : menu_items) {
        item = {};
        item.x1 = item.y1 = item.x2 = item.y2 = -1;
        item.up = item.down = item.left = item.right = item.scan_next = MENU_NO_SLOT;
        item.sound = SND_OK;
    }
    menu_back_handler = nullptr;
    // Starts at slot 0 rather than -1, so a menu opens with its first slot selected.
    menu_selection = 0;
    for (uint8_t &d : menu_default_selection) d = MENU_NO_SLOT;
    menu_scan_countdown = settings.menu_delay;
}

void menu_set_layout(MenuFn layout) { menu.layout_fn = layout; }

void menu_relayout() {
    if (menu.layout_fn) menu.layout_fn();
}

void menu_update() {
    // A fade-out already carries the screen's choice; nothing may replace it.
    if (fade_out_pending()) return;
    // One-switch mode takes precedence over audio mode, and audio mode over normal play.
    if (settings.one_switch_flags & ONE_SWITCH_ENABLED) {
        update_one_switch();
    } else if (settings.flags & FLAG_AUDIO_MODE) {
        update_audio_mode();
    } else {
        update_normal();
    }
}

void menu_set_button(int slot, int x1, int y1, int x2, int y2, MenuFn on_activate, const char *caption,
                     int sound) {
    // An out-of-range slot is ignored and nothing changes.
    if (slot < 0 || slot >= MENU_SLOT_COUNT) return;
    MenuItem &item = menu_items[slot];
    item.x1 = x1;
    item.y1 = y1;
    item.x2 = x2;
    item.y2 = y2;
    item.on_activate = on_activate;
    item.caption = caption;
    item.sound = sound;
}

bool menu_slot_in_use(int slot) { return slot >= 0 && slot < MENU_SLOT_COUNT && menu_items[slot].x1 >= 0; }
