// Stand-ins for the editor's dialogs until they land. Each is weak: the dialog's own definition wins
// at link time, and these go away with it. Opening does nothing, so the map view stays usable, and a
// dialog left open by other means closes at its next tick.
#include "editor/buttons.h"
#include "editor/dialogs.h"
#include "editor/editor.h"

namespace {

void close_dialog() {
    editor.dialog = DIALOG_NONE;
    editor_toolbar_layout();
}

}  // namespace

// Wait for the palettes (editor/palettes).
__attribute__((weak)) void editor_palette_open() {}
__attribute__((weak)) void editor_palette_tick() { close_dialog(); }
// Wait for the level info and help dialogs (editor/dialogs).
__attribute__((weak)) void editor_info_open() {}
__attribute__((weak)) void editor_info_tick() { close_dialog(); }
__attribute__((weak)) void editor_help_open() {}
__attribute__((weak)) void editor_help_tick() { close_dialog(); }
// Wait for the file browser (editor/filedlg).
__attribute__((weak)) void filedlg_open_load() {}
__attribute__((weak)) void filedlg_open_save() {}
__attribute__((weak)) void filedlg_tick() { close_dialog(); }
__attribute__((weak)) const char *filedlg_folder() { return nullptr; }
__attribute__((weak)) const char *filedlg_name_text() { return nullptr; }
__attribute__((weak)) void filedlg_forget() {}
__attribute__((weak)) void filedlg_free_listings() {}
// Wait for the palettes' and the file browser's drawing: only their buttons show.
__attribute__((weak)) void editor_dialog_draw() {}
__attribute__((weak)) void filedlg_draw() {}
// Wait for the dialogs' buttons.
__attribute__((weak)) void editor_dialog_close() { close_dialog(); }
__attribute__((weak)) void editor_dialog_close2() { close_dialog(); }
__attribute__((weak)) void editor_info_top_add() {}
__attribute__((weak)) void editor_info_top_remove() {}
__attribute__((weak)) void editor_info_bottom_add() {}
__attribute__((weak)) void editor_info_bottom_remove() {}
__attribute__((weak)) void editor_info_left_add() {}
__attribute__((weak)) void editor_info_left_remove() {}
__attribute__((weak)) void editor_info_right_add() {}
__attribute__((weak)) void editor_info_right_remove() {}
__attribute__((weak)) void editor_help_prev_page() {}
__attribute__((weak)) void editor_help_next_page() {}
__attribute__((weak)) void editor_palette_group1() {}
__attribute__((weak)) void editor_palette_group2() {}
__attribute__((weak)) void editor_palette_group3() {}
__attribute__((weak)) void editor_palette_group4() {}
__attribute__((weak)) void editor_palette_group5() {}
__attribute__((weak)) void filedlg_cancel() { close_dialog(); }
__attribute__((weak)) void filedlg_files_up() {}
__attribute__((weak)) void filedlg_files_down() {}
__attribute__((weak)) void filedlg_places_up() {}
__attribute__((weak)) void filedlg_places_down() {}
__attribute__((weak)) void filedlg_files_page_up() {}
__attribute__((weak)) void filedlg_files_page_down() {}
__attribute__((weak)) void filedlg_places_up2() {}
__attribute__((weak)) void filedlg_places_down2() {}
__attribute__((weak)) void filedlg_parent_dir() {}
