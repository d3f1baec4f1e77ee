// Game state 2, the level editor: its init, tick, draw and deinit callbacks, and the editing state
// that the map tools, the drawing, the buttons and the dialogs share.
#pragma once

#include <cstdint>

struct Sprite;
struct SpriteSet;

enum EditorDialog : int {
    DIALOG_NONE = 0,  // map editing with the toolbar
    DIALOG_TILES = 1,
    DIALOG_OBJECTS = 2,
    DIALOG_INFO = 3,
    DIALOG_LOAD = 4,
    DIALOG_SAVE = 5,
    DIALOG_HELP = 6,
};

enum EditorPaletteKind : int { PALETTE_TILES = 0, PALETTE_OBJECTS = 1 };

// The choices of the level info dialog, which its OK applies (editor_info_apply).
struct EditorInfo {
    uint32_t theme;
    uint32_t width;   // the new size, 12-65535 by 8-65535
    uint32_t height;
    int32_t top;      // rows or columns to add (positive) or remove (negative) on each side
    int32_t bottom;
    int32_t left;
    int32_t right;
};

// The message popup: modal while shown; its text is the message and the press-key line.
struct EditorPopup {
    int shown;
    char *text;  // owned; backslashes already turned into line breaks
    int x1, y1, x2, y2;  // the box around the text, centred on the screen
};

struct EditorState {
    int dialog;            // EditorDialog
    int palette_kind;      // what the map tools place, erase and pick
    uint32_t tile;         // selected tile 0-15
    uint32_t object_pos;   // selected position in editor_object_order
    uint32_t scroll_x;     // first visible map column and row
    uint32_t scroll_y;
    uint32_t view_cols;    // visible columns and rows of the map view
    uint32_t view_rows;
    int repeat_countdown;  // ticks until the next auto-repeat step (buttons and keyboard cursor)
    int help_page;
    // A press that picked from a palette or closed a dialog or the popup: like a press that began on
    // a button, the map leaves it alone until it has ended.
    int press_off_map;
    EditorInfo info;
    EditorPopup popup;
    SpriteSet *gui_set;
    SpriteSet *obj_set;
    SpriteSet *preview_set;
};

extern EditorState editor;

// The state-2 callbacks.
void editor_init();
void editor_tick();
void editor_draw();
void editor_deinit();

// Loads the three sprite sets of the editor (runs on the loading thread).
void editor_load_job();

// Shows the message popup with `message` and the press-key line.
void editor_popup_show(const char *message);
void editor_popup_close();

// The visible columns and rows for the current screen size: (W - 96) / 32 and (H - 16) / 32.
void editor_compute_view();
// The one-switch cursor phase 0-7, kept in bits 5-7 of input_state.switch_bits.
[[nodiscard]] unsigned editor_cursor_phase();
