// Stand-ins for what the toolbar module brings: the layouts of the level info, help and file dialogs,
// the hover regions and the drawing of the buttons. Each is weak: the real definition wins at link
// time, and these go away with it. The layouts place the buttons as the button table gives them and
// give them their callbacks, so the dialogs work; the buttons draw as plain boxes.
#include "editor/buttons.h"
#include "editor/dialogs.h"
#include "editor/document.h"
#include "editor/editor.h"
#include "editor/filedlg.h"
#include "engine/media/draw.h"
#include "engine/media/video.h"

namespace {

// Sets placement, callback and flags together, overwriting whatever an earlier layout left in that
// button slot.
void set_button(int id, int x1, int y1, int x2, int y2, void (*callback)(), uint8_t flags) {
    editor_button_place(id, x1, y1, x2, y2);
    editor_buttons.button[id].callback = callback;
    editor_buttons.button[id].flags = flags;
}

}  // namespace

__attribute__((weak)) void editor_info_layout() {
    editor_layout_start(editor_info_layout);
    const int CX = screen_center_x;
    const int H = screen_height;
    // OK and Cancel are centred near CX-48 and CX+48 at H-16, under the labels that
    // editor_info_draw puts there.
    set_button(22, CX - 88, H - 24, CX - 9, H - 9, editor_info_apply, 0);
    set_button(23, CX + 8, H - 24, CX + 87, H - 9, editor_dialog_close2, 0);
    // Each margin frame drawn by editor_info_draw is flanked by its remove and add buttons. The
    // top frame spans CX-88..CX-41, with remove at CX-112..CX-89 and add at CX-40..CX-17. The
    // bottom frame spans CX+56..CX+103, with remove and add just outside it. Rows 96 and 120 match
    // the frames' rows.
    set_button(24, CX - 40, 96, CX - 17, 111, editor_info_top_add, BUTTON_REPEAT);
    set_button(25, CX - 112, 96, CX - 89, 111, editor_info_top_remove, BUTTON_REPEAT);
    set_button(26, CX + 104, 96, CX + 127, 111, editor_info_bottom_add, BUTTON_REPEAT);
    set_button(27, CX + 32, 96, CX + 55, 111, editor_info_bottom_remove, BUTTON_REPEAT);
    set_button(28, CX - 40, 120, CX - 17, 135, editor_info_left_add, BUTTON_REPEAT);
    set_button(29, CX - 112, 120, CX - 89, 135, editor_info_left_remove, BUTTON_REPEAT);
    set_button(30, CX + 104, 120, CX + 127, 135, editor_info_right_add, BUTTON_REPEAT);
    set_button(31, CX + 32, 120, CX + 55, 135, editor_info_right_remove, BUTTON_REPEAT);
}

__attribute__((weak)) void editor_help_layout() {
    editor_layout_start(editor_help_layout);
    const int CX = screen_center_x;
    const int CY = screen_center_y;
    // Previous and next page sit on row CY+80..CY+95, either side of the page number that
    // editor_help_draw puts at CY+88. The close button sits at the top left, on the title's row.
    set_button(45, CX - 96, CY + 80, CX - 65, CY + 95, editor_help_prev_page, 0);
    set_button(46, CX + 64, CY + 80, CX + 95, CY + 95, editor_help_next_page, 0);
    set_button(47, CX - 152, CY - 96, CX - 121, CY - 81, editor_dialog_close, 0);
}

__attribute__((weak)) void filedlg_layout() {
    editor_layout_start(filedlg_layout);
    const int CX = screen_center_x;
    const int W = screen_width;
    const int H = screen_height;
    set_button(32, CX - 88, H - 24, CX - 9, H - 9, editor_level_load_save, 0);
    set_button(33, CX + 8, H - 24, CX + 87, H - 9, filedlg_cancel, 0);
    // The file and place lists' scroll arrows repeat while held, and one-switch taps latch them
    // pressed.
    set_button(34, W - 96, 56, W - 81, 87, filedlg_files_up, BUTTON_REPEAT);
    set_button(35, W - 96, H - 87, W - 81, H - 56, filedlg_files_down, BUTTON_REPEAT);
    set_button(37, W - 24, 56, W - 9, 87, filedlg_places_up, BUTTON_REPEAT);
    set_button(38, W - 24, H - 87, W - 9, H - 56, filedlg_places_down, BUTTON_REPEAT);
    // Buttons 40-43 are not placed here; only their callbacks and the repeat flag are set.
    editor_buttons.button[40].callback = filedlg_files_page_up;
    editor_buttons.button[41].callback = filedlg_files_page_down;
    editor_buttons.button[42].callback = filedlg_places_up2;
    editor_buttons.button[43].callback = filedlg_places_down2;
    for (int id = 40; id <= 43; id++) editor_buttons.button[id].flags = BUTTON_REPEAT;
    set_button(44, 8, 8, 39, 23, filedlg_parent_dir, 0);
}

// These hover functions do nothing, so no hover regions are shown or filled.
__attribute__((weak)) void editor_hover_hide_all() {}
__attribute__((weak)) void editor_hover_place(int, int, int, int, int) {}
__attribute__((weak)) void editor_hover_set_message(int, const char *, const char *) {}

__attribute__((weak)) void editor_buttons_draw() {
    for (const EditorButton &b : editor_buttons.button) {
        // Hidden buttons and buttons with an inverted rectangle are skipped.
        if (b.x1 == BUTTON_HIDDEN || b.x2 < b.x1 || b.y2 < b.y1) continue;
        // States 0-2 choose their own sprite, and any other state uses sprite 0. Without a sprite
        // the button is drawn as a filled box with a border, the fill depending on whether it is
        // pressed, disabled or normal.
        const Sprite *s = b.sprites[b.state < 3 ? b.state : 0];
        if (s) {
            draw_sprite(s, b.x1, b.y1, 0);
            continue;
        }
        const uint32_t fill = b.state == BUTTON_PRESSED ? 0x404040 : b.state == BUTTON_DISABLED ? 0x505050 : 0x808080;
        draw_fill_rect(b.x1, b.y1, b.x2, b.y2, fill);
        draw_rect(b.x1, b.y1, b.x2, b.y2, 0x404040);
    }
}
