// The menu framework shared by every screen: one table of 32 slots that the current screen's layout
// function fills, and `menu_update`, which turns one tick of input into selection moves and button
// callbacks (normal keys/joystick/mouse, one-switch scanning, or audio mode). It draws nothing; the
// common look lives in menu_look.h.
//
// A screen (the pause menu included) uses it like this:
//   void my_layout() {
//       menu_reset();
//       menu_set_layout(my_layout);           // a fullscreen toggle re-runs it
//       menu_items[0] = {...};                // rectangles from screen_center_x/_y, screen_width/_height
//       menu_back_handler = my_back;          // optional
//       menu_default_selection[MENU_DIR_UP] = 0;
//   }
//   init: my_layout();  tick: menu_update(); then the screen's own work.
#pragma once

#include <cstdint>

using MenuFn = void (*)();

constexpr int MENU_SLOT_COUNT = 32;
constexpr uint8_t MENU_NO_SLOT = 255;  // neighbour, scan and default fields: none
constexpr uint8_t MENU_ITEM_DISABLED = 0x01;

// Indices of `menu_default_selection`.
enum MenuDirection : int { MENU_DIR_UP = 0, MENU_DIR_DOWN = 1, MENU_DIR_LEFT = 2, MENU_DIR_RIGHT = 3 };

struct MenuItem {
    int32_t x1;  // hit rectangle, all edges inclusive; x1 < 0: slot not in use
    int32_t y1;
    int32_t x2;
    int32_t y2;
    uint8_t up;  // slot selected by that direction; MENU_NO_SLOT for none
    uint8_t down;
    uint8_t left;
    uint8_t right;
    uint8_t scan_next;  // one-switch successor; MENU_NO_SLOT for none
    MenuFn on_up;       // when set, the direction calls it instead of moving
    MenuFn on_down;
    MenuFn on_left;
    MenuFn on_right;
    MenuFn on_activate;  // accept, click, audio-mode accept, and the switch when on_switch is absent
    MenuFn on_switch;    // one-switch press
    const char *caption;  // shown and spoken while selected; null for none
    int32_t sound;        // played before on_activate / on_switch; -1 plays nothing
    uint8_t flags;        // MENU_ITEM_DISABLED
};

extern MenuItem menu_items[MENU_SLOT_COUNT];
extern int8_t menu_selection;  // -1: nothing selected
extern MenuFn menu_back_handler;
extern uint8_t menu_default_selection[4];  // by MenuDirection, used while nothing is selected
extern int menu_scan_countdown;

// Every slot unused with no neighbours and no callbacks, sound SND_OK; no back handler; slot 0
// selected; no defaults; the scan countdown at the settings' menu delay.
void menu_reset();
// Remembers the relayout hook (null allowed) that a window change re-runs.
void menu_set_layout(MenuFn layout);
// Runs the remembered layout function, if any.
void menu_relayout();
// One navigation tick; every menu screen calls it from its tick. While a fade-out is pending the
// menu takes no input at all, so a press cannot replace the state already requested.
void menu_update();

// Fills slot `slot` as a plain button: rectangle, no neighbours, one action. The caller sets the
// rest of the fields it needs.
void menu_set_button(int slot, int x1, int y1, int x2, int y2, MenuFn on_activate, const char *caption,
                     int sound);
// Whether `slot` (any int) is a slot in use.
[[nodiscard]] bool menu_slot_in_use(int slot);
