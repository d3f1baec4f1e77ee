// What the sound, binding and mouse-switch options screens share: a menu slot filled from one table
// row, and the background that the options menu loaded for all its screens.
#pragma once

#include "engine/core/language.h"
#include "engine/media/background.h"
#include "engine/media/draw.h"
#include "engine/media/menu.h"

// One slot of a screen's layout table; MENU_NO_SLOT for a missing neighbour or scan successor.
struct OptionsSlotRow {
    int slot;
    int x1, y1, x2, y2;
    uint8_t up, down, left, right, scan_next;
    MenuFn on_left, on_right, on_activate, on_switch;
    int caption;  // a TextId, or -1 for none
    int sound;
};

inline void options_fill_slot(const OptionsSlotRow &row) {
    MenuItem &m = menu_items[row.slot];
    m.x1 = row.x1;
    m.y1 = row.y1;
    m.x2 = row.x2;
    m.y2 = row.y2;
    m.up = row.up;
    m.down = row.down;
    m.left = row.left;
    m.right = row.right;
    m.scan_next = row.scan_next;
    m.on_left = row.on_left;
    m.on_right = row.on_right;
    m.on_activate = row.on_activate;
    m.on_switch = row.on_switch;
    m.caption = row.caption >= 0 ? text_table[row.caption] : nullptr;
    m.sound = row.sound;
}

// The options menu's background; plain black while none is loaded (a screen entered on its own, as
// in tests), instead of the background module's grey.
inline void options_draw_background() {
    if (bg_is_loaded()) bg_draw();
    else draw_fill_screen(0x000000);
}
