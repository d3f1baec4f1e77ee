// The editor's buttons: one update per tick finds the hovered button, tracks the press, clicks on
// release over the button where the press began, and repeats auto-repeat buttons every 5 ticks. The
// repeat countdown is shared with the keyboard cursor, so the two slow each other down.
#include "editor/buttons.h"

#include "editor/dialogs.h"
#include "editor/document.h"
#include "editor/editor.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "engine/media/menu.h"
#include "engine/media/video.h"

EditorButtons editor_buttons;

namespace {

constexpr uint32_t PAGE_CELLS = 10;
constexpr int MARKER_LENGTH = 24;

bool one_switch() { return (settings.one_switch_flags & ONE_SWITCH_ENABLED) != 0; }

bool contains(const EditorButton &b, int x, int y) {
    return b.x1 != BUTTON_HIDDEN && x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2;
}

uint32_t step_cells() { return (input_state.edit_dir_bits & EDIT_FAST) ? PAGE_CELLS : 1; }
uint32_t max_scroll_x() { return editor_level.width - editor.view_cols; }
uint32_t max_scroll_y() { return editor_level.height - editor.view_rows; }

void scroll_back(uint32_t *scroll, uint32_t n) { *scroll = *scroll > n ? *scroll - n : 0; }
void scroll_on(uint32_t *scroll, uint32_t n, uint32_t max) { *scroll = *scroll + n < max ? *scroll + n : max; }

struct ButtonSetup {
    int id;
    uint8_t flags;
    void (*callback)();
};

constexpr ButtonSetup MAP_BUTTONS[] = {
    {BTN_NEW, 0, editor_new_clicked},
    {BTN_INFO, 0, editor_info_open},
    {BTN_LOAD, 0, filedlg_open_load},
    {BTN_SAVE, 0, filedlg_open_save},
    {BTN_PLAY, 0, editor_play},
    {BTN_TILEMAP, 0, editor_mode_tiles},
    {BTN_OBJECTS, 0, editor_mode_objects},
    {BTN_SELECT, 0, editor_palette_open},
    {BTN_UNDO, 0, editor_undo},
    {BTN_REDO, 0, editor_redo},
    {BTN_HELP, 0, editor_help_open},
    {BTN_QUIT, 0, editor_quit},
    {BTN_SCROLL_UP, BUTTON_REPEAT, editor_scroll_up},
    {BTN_SCROLL_DOWN, BUTTON_REPEAT, editor_scroll_down},
    {BTN_SCROLL_LEFT, BUTTON_REPEAT, editor_scroll_left},
    {BTN_SCROLL_RIGHT, BUTTON_REPEAT, editor_scroll_right},
    {BTN_PAGE_LEFT, BUTTON_REPEAT, editor_scroll_left_page},
    {BTN_PAGE_RIGHT, BUTTON_REPEAT, editor_scroll_right_page},
    {BTN_PAGE_UP, BUTTON_REPEAT, editor_scroll_up_page},
    {BTN_PAGE_DOWN, BUTTON_REPEAT, editor_scroll_down_page},
};

}  // namespace

void editor_buttons_setup() {
    editor_buttons = {};
    for (EditorButton &b : editor_buttons.button) b.x1 = b.y1 = b.x2 = b.y2 = BUTTON_HIDDEN;
    for (const ButtonSetup &s : MAP_BUTTONS) {
        editor_buttons.button[s.id].flags = s.flags;
        editor_buttons.button[s.id].callback = s.callback;
    }
}

void editor_buttons_update() {
    EditorButtons &bs = editor_buttons;
    const InputState &in = input_state;
    if (!(in.mouse_flags & MOUSE_LEFT) && !one_switch()) {
        EditorButton *p = bs.pressed;
        if (p && p == bs.hovered && p->callback && !(p->flags & BUTTON_REPEAT)) p->callback();
        bs.pressed = nullptr;
    }
    bs.hovered = nullptr;
    for (EditorButton &b : bs.button)
        if (b.state != BUTTON_DISABLED && contains(b, in.mouse_x, in.mouse_y)) {
            bs.hovered = &b;
            break;
        }
    if (bs.hovered && (in.mouse_flags & MOUSE_CLICK)) bs.pressed = bs.hovered;
    for (EditorButton &b : bs.button) {
        if (b.state == BUTTON_DISABLED) continue;
        if (b.state == BUTTON_PRESSED && (b.flags & BUTTON_REPEAT) && editor.repeat_countdown == 0 && b.callback) {
            b.callback();
            editor.repeat_countdown = EDITOR_REPEAT_TICKS;
        }
        if (!one_switch())
            b.state = (&b == bs.hovered && &b == bs.pressed && (in.mouse_flags & MOUSE_LEFT)) ? BUTTON_PRESSED
                                                                                                : BUTTON_NORMAL;
    }
    if (editor.repeat_countdown > 0) editor.repeat_countdown--;
}

void editor_layout_start(void (*layout)()) {
    menu_set_layout(layout);
    for (EditorButton &b : editor_buttons.button) {
        b.x1 = b.y1 = b.x2 = b.y2 = BUTTON_HIDDEN;
        b.state = BUTTON_NORMAL;
    }
    editor_buttons.hovered = nullptr;
    editor_buttons.pressed = nullptr;
    editor.repeat_countdown = 0;
}

void editor_button_place(int id, int x1, int y1, int x2, int y2) {
    EditorButton &b = editor_buttons.button[id];
    b.x1 = x1;
    b.y1 = y1;
    b.x2 = x2;
    b.y2 = y2;
}

void editor_button_enable(int id, bool enabled) {
    EditorButton &b = editor_buttons.button[id];
    if (!enabled) {
        b.state = BUTTON_DISABLED;
    } else if (b.state == BUTTON_DISABLED) {
        b.state = BUTTON_NORMAL;
    }
}

void editor_toolbar_layout() {
    editor_layout_start(editor_toolbar_layout);
    editor_compute_view();
    const int W = screen_width;
    const int H = screen_height;
    editor_button_place(BTN_NEW, W - 76, 4, W - 45, 19);
    editor_button_place(BTN_INFO, W - 40, 4, W - 9, 19);
    editor_button_place(BTN_LOAD, W - 76, 24, W - 45, 39);
    editor_button_place(BTN_SAVE, W - 40, 24, W - 9, 39);
    editor_button_place(BTN_PLAY, W - 76, 44, W - 9, 59);
    editor_button_place(BTN_TILEMAP, W - 76, H - 96, W - 45, H - 81);
    editor_button_place(BTN_OBJECTS, W - 76, H - 80, W - 45, H - 65);
    editor_button_place(BTN_SELECT, W - 40, H - 96, W - 9, H - 65);
    editor_button_place(BTN_UNDO, W - 76, H - 60, W - 45, H - 45);
    editor_button_place(BTN_REDO, W - 40, H - 60, W - 9, H - 45);
    editor_button_place(BTN_HELP, W - 76, H - 40, W - 45, H - 25);
    editor_button_place(BTN_QUIT, W - 40, H - 40, W - 9, H - 25);
    editor_scroll_buttons_layout();
}

void editor_scroll_markers_place() {
    const int w = static_cast<int>(32 * editor.view_cols);
    const int h = static_cast<int>(32 * editor.view_rows);
    const int m = 32 + static_cast<int>((32 * editor.view_cols - 88) * editor.scroll_x / max_scroll_x());
    const int n = 32 + static_cast<int>((32 * editor.view_rows - 88) * editor.scroll_y / max_scroll_y());
    editor_button_place(BTN_MARKER_X, m, h, m + MARKER_LENGTH - 1, h + 15);
    editor_button_place(BTN_MARKER_Y, w, n, w + 15, n + MARKER_LENGTH - 1);
    editor_button_place(BTN_PAGE_LEFT, 32, h + 4, m - 1, h + 11);
    editor_button_place(BTN_PAGE_RIGHT, m + MARKER_LENGTH, h + 4, w - 33, h + 11);
    editor_button_place(BTN_PAGE_UP, w + 4, 32, w + 11, n - 1);
    editor_button_place(BTN_PAGE_DOWN, w + 4, n + MARKER_LENGTH, w + 11, h - 33);
}

void editor_scroll_buttons_layout() {
    const int w = static_cast<int>(32 * editor.view_cols);
    const int h = static_cast<int>(32 * editor.view_rows);
    editor_button_place(BTN_SCROLL_UP, w, 0, w + 15, 31);
    editor_button_place(BTN_SCROLL_DOWN, w, h - 32, w + 15, h - 1);
    editor_button_place(BTN_SCROLL_LEFT, 0, h, 31, h + 15);
    editor_button_place(BTN_SCROLL_RIGHT, w - 32, h, w - 1, h + 15);
    editor_scroll_markers_place();
    editor_button_enable(BTN_SCROLL_LEFT, editor.scroll_x != 0);
    editor_button_enable(BTN_SCROLL_UP, editor.scroll_y != 0);
    editor_button_enable(BTN_SCROLL_RIGHT, editor.scroll_x < max_scroll_x());
    editor_button_enable(BTN_SCROLL_DOWN, editor.scroll_y < max_scroll_y());
    const UndoRing &ring = editor_undo_ring();
    editor_button_enable(BTN_UNDO, ring.count != 0);
    editor_button_enable(BTN_REDO, ring.redo_count != 0);
}

void editor_new_clicked() { editor_level_new(); }
void editor_mode_tiles() { editor.palette_kind = PALETTE_TILES; }
void editor_mode_objects() { editor.palette_kind = PALETTE_OBJECTS; }
void editor_quit() { fade_to_state(STATE_TITLE); }

void editor_scroll_up() { scroll_back(&editor.scroll_y, step_cells()); }
void editor_scroll_down() { scroll_on(&editor.scroll_y, step_cells(), max_scroll_y()); }
void editor_scroll_left() { scroll_back(&editor.scroll_x, step_cells()); }
void editor_scroll_right() { scroll_on(&editor.scroll_x, step_cells(), max_scroll_x()); }
void editor_scroll_up_page() { scroll_back(&editor.scroll_y, PAGE_CELLS); }
void editor_scroll_down_page() { scroll_on(&editor.scroll_y, PAGE_CELLS, max_scroll_y()); }
void editor_scroll_left_page() { scroll_back(&editor.scroll_x, PAGE_CELLS); }
void editor_scroll_right_page() { scroll_on(&editor.scroll_x, PAGE_CELLS, max_scroll_x()); }
