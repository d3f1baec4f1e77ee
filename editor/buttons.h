// The editor's 53 buttons and 47 hover regions: the button record with its sprites and tooltips, the
// per-tick update (hover, press, click on release, auto-repeat), the common start of every layout, the
// map view's, level info's and help's layouts, and the placements the palettes and the file browser
// use in theirs.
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
    // Level info.
    BTN_INFO_OK = 22, BTN_INFO_CANCEL, BTN_TOP_ADD, BTN_TOP_REMOVE, BTN_BOTTOM_ADD, BTN_BOTTOM_REMOVE,
    BTN_LEFT_ADD, BTN_LEFT_REMOVE, BTN_RIGHT_ADD, BTN_RIGHT_REMOVE,
    // File browser.
    BTN_FILES_OK = 32, BTN_FILES_CANCEL, BTN_FILES_UP, BTN_FILES_DOWN, BTN_FILES_MARKER, BTN_PLACES_UP,
    BTN_PLACES_DOWN, BTN_PLACES_MARKER, BTN_FILES_PAGE_UP, BTN_FILES_PAGE_DOWN, BTN_PLACES_PAGE_UP,
    BTN_PLACES_PAGE_DOWN, BTN_PARENT_DIR,
    // Help.
    BTN_HELP_PREV = 45, BTN_HELP_NEXT, BTN_HELP_CLOSE,
    // The object palette's five group buttons.
    BTN_GROUP_FIRST = 48,
};
constexpr int EDITOR_GROUP_COUNT = 5;

// Hover regions: what the screen reader speaks for places that are not buttons.
constexpr int EDITOR_REGION_COUNT = 47;
enum EditorRegionId : int {
    REGION_THEME_FIRST = 0,  // the eight theme thumbnails of the level info dialog
    REGION_TOP = 8, REGION_BOTTOM, REGION_LEFT, REGION_RIGHT,
    REGION_FILE_FIRST = 12,   // eight file-list rows
    REGION_PLACE_FIRST = 20,  // eight places-list rows
    REGION_HELP_KEY_FIRST = 28,   // nine help rows: the key
    REGION_HELP_TEXT_FIRST = 37,  // and the description
    REGION_PALETTE = 46,      // the whole screen: the hovered palette cell's name
};
constexpr int EDITOR_LIST_ROWS = 8;
constexpr int EDITOR_HELP_ROWS = 9;

struct HoverRegion {
    int32_t x1, y1, x2, y2;  // edges included; all BUTTON_HIDDEN while hidden
    const char *message;     // null: nothing to say
    const char *param;       // set: replaces {param}; null: `number` does
    int32_t number;
};

extern HoverRegion editor_hover_regions[EDITOR_REGION_COUNT];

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

// Clears every button, then gives each its sprites (from the GUI set, which may be null), tooltip,
// callback and repeat flag; sets the messages of the level info dialog's hover regions.
void editor_buttons_setup();
// The sprite names of a button's three states (null for none), and its tooltip's text slot (-1 none).
[[nodiscard]] const char *editor_button_sprite_name(int id, int state);
[[nodiscard]] int editor_button_tooltip_id(int id);
// Once per tick in every dialog.
void editor_buttons_update();
// The start of every layout: registers `layout` for window changes, hides every button with state 0,
// no hovered and no pressed button, the repeat countdown 0.
void editor_layout_start(void (*layout)());
void editor_button_place(int id, int x1, int y1, int x2, int y2);
void editor_region_place(int id, int x1, int y1, int x2, int y2);
// The first button that is not hidden or disabled and holds (x, y), else null.
[[nodiscard]] EditorButton *editor_button_at(int x, int y);
// Disabled or back to normal; a pressed button that stays usable is left alone.
void editor_button_enable(int id, bool enabled);
// The map view's layout (DIALOG_NONE).
void editor_toolbar_layout();
// Places the scroll bars for the view size and the markers, with their disabled states, and the
// undo and redo buttons' disabled states (every map tick).
void editor_scroll_buttons_layout();
// Places the two markers and the four page areas for the current scroll position.
void editor_scroll_markers_place();
// The level info dialog's layout (DIALOG_INFO) and the help's (DIALOG_HELP).
void editor_info_layout();
void editor_help_layout();
// The object palette's five group buttons (its layout calls this after the common start).
void editor_palette_buttons_place();
// The file browser's fixed buttons, the OK button's tooltip (load or save) and the hover regions of
// the list rows whose top lies above H - 56 (its layout calls this after the common start).
void editor_filedlg_buttons_place(bool save);
// The browser's two markers at their tops and the page areas around them (every browser tick).
void editor_filedlg_markers_place(int files_marker_top, int places_marker_top);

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
