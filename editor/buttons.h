// The editor's 53 buttons: the record, the per-tick update (hover, press, click on release,
// auto-repeat), the common start of every layout and the map view's layout. The button table with its
// sprites and tooltips, and the hover regions, come with the toolbar.
#pragma once

#include <climits>
#include <cstdint>

struct Sprite;

constexpr int EDITOR_BUTTON_COUNT = 53;
constexpr int32_t BUTTON_HIDDEN = INT32_MIN;
constexpr int EDITOR_REPEAT_TICKS = 5;

enum ButtonState : uint32_t { BUTTON_NORMAL = 0, BUTTON_PRESSED = 1, BUTTON_DISABLED = 2 };
constexpr uint8_t BUTTON_REPEAT = 0x01;

// Button numbers the map view uses.
enum EditorButtonId : int {
    BTN_NEW = 0, BTN_INFO, BTN_LOAD, BTN_SAVE, BTN_PLAY, BTN_TILEMAP, BTN_OBJECTS, BTN_SELECT,
    BTN_UNDO, BTN_REDO, BTN_HELP, BTN_QUIT,
    BTN_SCROLL_UP, BTN_SCROLL_DOWN, BTN_SCROLL_LEFT, BTN_SCROLL_RIGHT, BTN_MARKER_X, BTN_MARKER_Y,
    BTN_PAGE_LEFT, BTN_PAGE_RIGHT, BTN_PAGE_UP, BTN_PAGE_DOWN,
};

struct EditorButton {
    int32_t x1, y1, x2, y2;  // edges included; all BUTTON_HIDDEN while hidden
    uint32_t state;
    uint8_t flags;
    const Sprite *sprites[3];
    const char *tooltip;
    void (*callback)();
};

struct EditorButtons {
    EditorButton button[EDITOR_BUTTON_COUNT];
    EditorButton *hovered;
    EditorButton *pressed;
};

extern EditorButtons editor_buttons;

// Clears every button, then gives the map view's buttons their callbacks and repeat flags.
void editor_buttons_setup();
// Once per tick in every dialog.
void editor_buttons_update();
// The start of every layout: registers `layout` for window changes, hides every button with state 0,
// no hovered and no pressed button, the repeat countdown 0.
void editor_layout_start(void (*layout)());
void editor_button_place(int id, int x1, int y1, int x2, int y2);
// Disabled or back to normal; a pressed button that stays usable is left alone.
void editor_button_enable(int id, bool enabled);
// The map view's layout (DIALOG_NONE).
void editor_toolbar_layout();
// Places the scroll bars for the view size and the markers, with their disabled states, and the
// undo and redo buttons' disabled states (every map tick).
void editor_scroll_buttons_layout();
// Places the two markers and the four page areas for the current scroll position.
void editor_scroll_markers_place();

// The toolbar's callbacks.
void editor_new_clicked();
void editor_mode_tiles();
void editor_mode_objects();
void editor_quit();
void editor_scroll_up();
void editor_scroll_down();
void editor_scroll_left();
void editor_scroll_right();
void editor_scroll_up_page();
void editor_scroll_down_page();
void editor_scroll_left_page();
void editor_scroll_right_page();
