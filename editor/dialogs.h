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
