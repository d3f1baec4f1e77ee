// Game state 2: the editor's init, tick and deinit (its drawing is editor/draw). The tick runs,
// in order, the one-switch driving of the cursor, the modal popup, and then the open dialog or the
// map view. What survives a test play (the level, its history, the selection and the view) lives in
// the document and in `editor`, which the init keeps when it comes back from the in-game state.
#include "editor/editor.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "editor/buttons.h"
#include "editor/dialogs.h"
#include "editor/document.h"
#include "editor/draw.h"
#include "editor/edit_map.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "engine/media/sprite.h"
#include "engine/media/video.h"

EditorState editor;

namespace {

constexpr int CELL = 32;
constexpr int CURSOR_STEP = 2;
constexpr uint8_t PHASE_SHIFT = 5;
constexpr uint8_t PHASE_MASK = 0xE0;

bool one_switch() { return (settings.one_switch_flags & ONE_SWITCH_ENABLED) != 0; }

void set_phase(unsigned phase) {
    input_state.switch_bits =
        static_cast<uint8_t>((input_state.switch_bits & ~PHASE_MASK) | ((phase & 7u) << PHASE_SHIFT));
}

// The one switch moves the cursor while it is held, turning a quarter at each release (right, down,
// left, up), and a tap presses what lies under the cursor.
void one_switch_drive() {
    InputState &in = input_state;
    in.mouse_flags |= MOUSE_INSIDE;
    unsigned phase = editor_cursor_phase();
    if (in.switch_bits & SWITCH_HOLDING) {
        if (phase % 2 == 0) phase = (phase + 1) % 8;
        constexpr int DX[4] = {1, 0, -1, 0};
        constexpr int DY[4] = {0, 1, 0, -1};
        const int d = static_cast<int>(phase / 2);
        in.mouse_x += CURSOR_STEP * DX[d];
        in.mouse_y += CURSOR_STEP * DY[d];
        if (in.mouse_x < 0) in.mouse_x = 0;
        if (in.mouse_x > screen_width - 1) in.mouse_x = screen_width - 1;
        if (in.mouse_y < 0) in.mouse_y = 0;
        if (in.mouse_y > screen_height - 1) in.mouse_y = screen_height - 1;
        if (editor_buttons.pressed && (editor_buttons.pressed->flags & BUTTON_REPEAT)) {
            editor_buttons.pressed->state = BUTTON_NORMAL;
            editor_buttons.pressed = nullptr;
        }
    } else if (phase % 2 == 1) {
        phase = (phase + 1) % 8;
    }
    set_phase(phase);

    // The left button is part of the switch, so its own click counts only as a tap.
    in.mouse_flags &= static_cast<uint8_t>(~MOUSE_CLICK);
    if (!(in.switch_bits & SWITCH_TAP)) return;
    EditorButton *hovered = editor_buttons.hovered;
    if (!hovered) {
        in.mouse_flags |= MOUSE_CLICK;
        return;
    }
    // A tap on a button is spent there. Its callback may have closed the dialog (whose layout then
    // forgets the hovered button) or raised the popup: the map beneath must not take the same tap as
    // a click, nor the popup as its dismissal before it was ever seen.
    in.switch_bits &= static_cast<uint8_t>(~SWITCH_TAP);
    if (hovered->state == BUTTON_DISABLED) return;
    if (hovered->flags & BUTTON_REPEAT) {
        if (hovered->state == BUTTON_PRESSED) {
            hovered->state = BUTTON_NORMAL;
            editor_buttons.pressed = nullptr;
        } else {
            hovered->state = BUTTON_PRESSED;
            editor_buttons.pressed = hovered;
        }
    } else if (hovered->callback) {
        hovered->callback();
    }
}

}  // namespace

unsigned editor_cursor_phase() { return (input_state.switch_bits & PHASE_MASK) >> PHASE_SHIFT; }

void editor_compute_view() {
    editor.view_cols = static_cast<uint32_t>((screen_width - 96) / CELL);
    editor.view_rows = static_cast<uint32_t>((screen_height - 16) / CELL);
}

void editor_load_job() {
    editor.gui_set = spriteset_load("graphics/editor_gui");
    loading_set_progress(1, 3);
    editor.obj_set = spriteset_load("graphics/editor_obj_normal");
    loading_set_progress(2, 3);
    editor.preview_set = spriteset_load("graphics/editor_obj_preview");
    loading_set_progress(3, 3);
}

void editor_popup_show(const char *message) {
    editor_popup_close();
    const char *press = text_table[TEXT_EDITOR_ERROR_PRESS_KEY];
    const char *m = message ? message : "";
    const char *p = press ? press : "";
    const size_t size = std::strlen(m) + std::strlen(p) + 2;
    char *text = static_cast<char *>(std::malloc(size));
    if (!text) app_fatal_error(ERR_NOMEMORY);
    std::snprintf(text, size, "%s\n%s", m, p);
    for (char *c = text; *c; c++)
        if (*c == '\\') *c = '\n';
    editor.popup.text = text;
    editor.popup.shown = 1;
    editor_popup_box(&editor.popup.x1, &editor.popup.y1, &editor.popup.x2, &editor.popup.y2);
}

void editor_popup_close() {
    std::free(editor.popup.text);
    editor.popup = {};
}

void editor_init() {
    set_phase(0);
    editor.dialog = DIALOG_NONE;
    editor.press_off_map = 0;
    editor_compute_view();
    // Coming back from a test play keeps the level, its history, the selection and the view.
    if (state_previous != STATE_INGAME || !editor_get_level()) editor_level_new();
    loading_run(editor_load_job);
    editor_sprites_lookup();
    editor_buttons_setup();
    editor_popup_close();
    editor_toolbar_layout();
    editor.help_page = 0;
    fade_in_start();
}

void editor_tick() {
    if (one_switch()) one_switch_drive();
    if (editor.popup.shown) {
        if ((input_state.menu_bits & MENU_ACCEPT) || (input_state.mouse_flags & MOUSE_CLICK)) {
            editor_popup_close();
            if (editor.dialog == DIALOG_NONE) editor.press_off_map = editor_press_held();
        }
        return;
    }
    const int dialog = editor.dialog;
    switch (editor.dialog) {
        case DIALOG_NONE: editor_map_tick(); break;
        case DIALOG_TILES:
        case DIALOG_OBJECTS: editor_palette_tick(); break;
        case DIALOG_INFO: editor_info_tick(); break;
        case DIALOG_HELP: editor_help_tick(); break;
        case DIALOG_LOAD:
        case DIALOG_SAVE: filedlg_tick(); break;
        default: editor.dialog = DIALOG_NONE; break;
    }
    // A dialog closed by a press (a palette pick, a second click on a file) still has the button
    // down; a popup it opened hands the press on to its own closing.
    if (dialog != DIALOG_NONE && editor.dialog == DIALOG_NONE && !editor.popup.shown)
        editor.press_off_map = editor_press_held();
}

void editor_deinit() {
    if (state_next != STATE_INGAME) {
        editor_level_free();
        filedlg_forget();
    }
    spriteset_free(editor.preview_set);
    spriteset_free(editor.obj_set);
    spriteset_free(editor.gui_set);
    editor.preview_set = editor.obj_set = editor.gui_set = nullptr;
    editor_sprites = {};
    filedlg_free_listings();
    editor_popup_close();
}
