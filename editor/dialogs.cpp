// The level info dialog (theme, the four margins and the new size they give; OK applies them through
// the document) and the help dialog with its three pages. Their drawing is the editor's.
#include "editor/buttons.h"
#include "editor/dialogs.h"
#include "editor/document.h"
#include "editor/editor.h"
#include "engine/media/input.h"
#include "engine/media/video.h"

namespace {

constexpr uint32_t SIZE_MAX_CELLS = 65535;
constexpr uint32_t MIN_WIDTH = 12;
constexpr uint32_t MIN_HEIGHT = 8;
constexpr int INFO_THEME_COUNT = 8;
constexpr int THUMB_PITCH = 36;
constexpr int THUMB_SIZE = 32;
constexpr int HELP_LAST_PAGE = 2;


void close_dialog() {
    editor.dialog = DIALOG_NONE;
    editor_toolbar_layout();
}

// Whether one more row or column fits: a side of at most 65535 cells, and no more cells in all
// than a level may have.
bool can_grow(uint32_t size, uint32_t other) { return size < SIZE_MAX_CELLS && level_size_allowed(size + 1, other); }

// A margin and the size it changes move together, so the size stays within its bounds.
void grow(int32_t *margin, uint32_t *size, uint32_t other) {
    if (can_grow(*size, other)) {
        ++*margin;
        ++*size;
    }
}

void shrink(int32_t *margin, uint32_t *size, uint32_t min) {
    if (*size > min) {
        --*margin;
        --*size;
    }
}

}  // namespace

void editor_info_open() {
    editor.dialog = DIALOG_INFO;
    EditorInfo &info = editor.info;
    info.top = info.bottom = info.left = info.right = 0;
    info.theme = editor_level.theme;
    info.width = editor_level.width;
    info.height = editor_level.height;
    editor_info_layout();
}

void editor_info_top_add() { grow(&editor.info.top, &editor.info.height, editor.info.width); }
void editor_info_top_remove() { shrink(&editor.info.top, &editor.info.height, MIN_HEIGHT); }
void editor_info_bottom_add() { grow(&editor.info.bottom, &editor.info.height, editor.info.width); }
void editor_info_bottom_remove() { shrink(&editor.info.bottom, &editor.info.height, MIN_HEIGHT); }
void editor_info_left_add() { grow(&editor.info.left, &editor.info.width, editor.info.height); }
void editor_info_left_remove() { shrink(&editor.info.left, &editor.info.width, MIN_WIDTH); }
void editor_info_right_add() { grow(&editor.info.right, &editor.info.width, editor.info.height); }
void editor_info_right_remove() { shrink(&editor.info.right, &editor.info.width, MIN_WIDTH); }

void editor_dialog_close2() { close_dialog(); }

void editor_info_tick() {
    editor_buttons_update();
    if (editor.dialog != DIALOG_INFO) return;  // OK or cancel closed it
    const InputState &in = input_state;
    const int dx = in.mouse_x - screen_center_x + 142;
    if ((in.mouse_flags & MOUSE_CLICK) && dx >= 0 && dx <= 284 && in.mouse_y >= 32 && in.mouse_y <= 63 &&
        dx % THUMB_PITCH <= THUMB_SIZE - 1 && dx / THUMB_PITCH < INFO_THEME_COUNT)
        editor.info.theme = static_cast<uint32_t>(dx / THUMB_PITCH);
    const EditorInfo &info = editor.info;
    editor_button_enable(BTN_TOP_ADD, can_grow(info.height, info.width));
    editor_button_enable(BTN_BOTTOM_ADD, can_grow(info.height, info.width));
    editor_button_enable(BTN_TOP_REMOVE, info.height > MIN_HEIGHT);
    editor_button_enable(BTN_BOTTOM_REMOVE, info.height > MIN_HEIGHT);
    editor_button_enable(BTN_LEFT_ADD, can_grow(info.width, info.height));
    editor_button_enable(BTN_RIGHT_ADD, can_grow(info.width, info.height));
    editor_button_enable(BTN_LEFT_REMOVE, info.width > MIN_WIDTH);
    editor_button_enable(BTN_RIGHT_REMOVE, info.width > MIN_WIDTH);
}

void editor_help_open() {
    editor.dialog = DIALOG_HELP;
    editor_help_layout();
}

void editor_help_prev_page() {
    if (editor.help_page > 0) editor.help_page--;
}

void editor_help_next_page() {
    if (editor.help_page < HELP_LAST_PAGE) editor.help_page++;
}

void editor_dialog_close() { close_dialog(); }

void editor_help_tick() {
    editor_button_enable(BTN_HELP_PREV, editor.help_page != 0);
    editor_button_enable(BTN_HELP_NEXT, editor.help_page != HELP_LAST_PAGE);
    editor_buttons_update();
    if (editor.dialog != DIALOG_HELP) return;  // the close button
    const uint8_t menu = input_state.menu_bits;
    if (menu & MENU_LEFT) editor_help_prev_page();
    if (menu & MENU_RIGHT) editor_help_next_page();
    if (menu & MENU_CANCEL) close_dialog();
}
