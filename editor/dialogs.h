// The editor's dialogs that replace the map view while they are open: the tile and object palettes,
// the level info and help dialogs (editor/palettes, editor/dialogs) and the file browser
// (editor/filedlg), with the callbacks of their buttons and the palettes' and browser's drawing
// (editor_draw calls these for their dialogs). Their buttons are the editor's 53 buttons; each
// dialog's layout places the ones it uses.
#pragma once

#include <cstdint>

struct Sprite;

// Palettes (the select button).
void editor_palette_open();
void editor_palette_tick();
// The drawing of the open palette (its cells, buttons, title, hovered name and group names).
void editor_dialog_draw();

// One 32 x 32 cell of the open palette.
struct PaletteCell {
    int32_t value;         // tile value or object code
    int16_t x, y;          // top-left corner
    const Sprite *sprite;  // the tile's sprite or the object's preview; null for value 0
};
constexpr int PALETTE_CELL_MAX = 32;
// Fills the palette from a row string (a row count, then each row's length and values), centred on
// (cx, cy).
void editor_palette_build(const uint8_t *rows, int cx, int cy);
// The object groups "items", "scenery", "enemies", "hazards", "switches".
void editor_palette_group1();
void editor_palette_group2();
void editor_palette_group3();
void editor_palette_group4();
void editor_palette_group5();
// The open palette's cells and the cell under the cursor (-1 none).
[[nodiscard]] const PaletteCell *editor_palette_cells(int *count);
[[nodiscard]] int editor_palette_hovered();

// Level info dialog.
void editor_info_open();
void editor_info_tick();
void editor_info_top_add();
void editor_info_top_remove();
void editor_info_bottom_add();
void editor_info_bottom_remove();
void editor_info_left_add();
void editor_info_left_remove();
void editor_info_right_add();
void editor_info_right_remove();
// Cancel: closes without a change.
void editor_dialog_close2();

// Help dialog.
void editor_help_open();
void editor_help_tick();
void editor_help_prev_page();
void editor_help_next_page();
void editor_dialog_close();

// File browser.
void filedlg_open_load();
void filedlg_open_save();
void filedlg_tick();
void filedlg_layout();
void filedlg_draw();
void filedlg_cancel();
void filedlg_parent_dir();
// The list buttons: each moves the first visible entry, within the list.
void filedlg_files_up();
void filedlg_files_down();
void filedlg_files_page_up();
void filedlg_files_page_down();
void filedlg_places_up();
void filedlg_places_down();
void filedlg_places_up2();
void filedlg_places_down2();
// The browser's current folder and name field (null when none); editor_level_load_save joins them.
const char *filedlg_folder();
const char *filedlg_name_text();
// Forgets the current folder and frees the listings (the editor's deinit when not test-playing).
void filedlg_forget();
void filedlg_free_listings();

