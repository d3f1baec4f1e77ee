// What the map view calls in the palettes, the level info and help dialogs and the file browser.
// Until those land, editor/editor_links.cpp gives each a weak body that keeps the editor usable:
// opening shows nothing and the dialog closes at its next tick.
#pragma once

// Palettes (the select button).
void editor_palette_open();
void editor_palette_tick();
// Level info dialog.
void editor_info_open();
void editor_info_tick();
// Help dialog.
void editor_help_open();
void editor_help_tick();
// File browser.
void filedlg_open_load();
void filedlg_open_save();
void filedlg_tick();
// The browser's current folder and name field (null when none); editor_level_load_save joins them.
const char *filedlg_folder();
const char *filedlg_name_text();
// Forgets the current folder and frees the listings (the editor's deinit when not test-playing).
void filedlg_forget();
void filedlg_free_listings();

// The dialogs' own drawing: the palettes (DIALOG_TILES, DIALOG_OBJECTS) and the file browser
// (DIALOG_LOAD, DIALOG_SAVE); editor_draw calls them for their dialogs.
void editor_dialog_draw();
void filedlg_draw();
// The callbacks of the dialogs' buttons.
void editor_dialog_close();   // the help's close button
void editor_dialog_close2();  // the level info's cancel
void editor_info_top_add();
void editor_info_top_remove();
void editor_info_bottom_add();
void editor_info_bottom_remove();
void editor_info_left_add();
void editor_info_left_remove();
void editor_info_right_add();
void editor_info_right_remove();
void editor_help_prev_page();
void editor_help_next_page();
void editor_palette_group1();
void editor_palette_group2();
void editor_palette_group3();
void editor_palette_group4();
void editor_palette_group5();
void filedlg_cancel();
void filedlg_files_up();
void filedlg_files_down();
void filedlg_places_up();
void filedlg_places_down();
void filedlg_files_page_up();
void filedlg_files_page_down();
void filedlg_places_up2();
void filedlg_places_down2();
void filedlg_parent_dir();
