// Game state 2: the editor's init, tick, deinit and a plain drawing of the map view. The tick runs,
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
#include "editor/edit_map.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "game/world/level.h"

EditorState editor;

namespace {

constexpr int CELL = 32;
constexpr int CURSOR_STEP = 2;
constexpr uint8_t PHASE_SHIFT = 5;
constexpr uint8_t PHASE_MASK = 0xE0;

constexpr uint32_t BACKGROUND = 0x606060;
constexpr uint32_t FRAME_LIGHT = 0x808080;
constexpr uint32_t FRAME_DARK = 0x404040;
constexpr uint32_t EMPTY_CELL = 0x2c3440;

// A colour per tile value, until the drawing with the editor's tile sprites lands.
constexpr uint32_t TILE_COLOURS[TILE_TYPE_COUNT] = {
    EMPTY_CELL, 0xa08050, 0x90b060, 0x90b060, 0x60b090, 0x60b090, 0x504840, 0x807060,
    0x687850, 0x687850, 0x506878, 0x506878, 0x9070a0, 0xc0a040, 0x6080c0, 0xc08060,
};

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

    EditorButton *hovered = editor_buttons.hovered;
    if (in.switch_bits & SWITCH_TAP) {
        if (hovered && hovered->state != BUTTON_DISABLED) {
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
        if (!editor_buttons.hovered || !hovered) in.mouse_flags |= MOUSE_CLICK;
    } else if (!hovered) {
        in.mouse_flags &= static_cast<uint8_t>(~MOUSE_CLICK);
    }
}

void sunken_frame(int x1, int y1, int x2, int y2) {
    draw_hline(x1, y1, x2, FRAME_DARK);
    draw_vline(x1, y1, y2, FRAME_DARK);
    draw_hline(x1, y2, x2, FRAME_LIGHT);
    draw_vline(x2, y1, y2, FRAME_LIGHT);
}

uint32_t object_colour(unsigned code) {
    // Spread the codes over the colour wheel so that neighbours in the table look different.
    const unsigned h = (code * 37u) % 256u;
    const unsigned r = 96 + (h * 5 % 160);
    const unsigned g = 96 + (h * 11 % 160);
    const unsigned b = 96 + (h * 17 % 160);
    return (r << 16) | (g << 8) | b;
}

void draw_map_view() {
    const EditorLevel &lv = editor_level;
    if (!lv.columns) return;
    for (uint32_t r = 0; r < editor.view_rows; r++)
        for (uint32_t c = 0; c < editor.view_cols; c++) {
            const uint32_t col = editor.scroll_x + c;
            const uint32_t row = editor.scroll_y + r;
            if (col >= lv.width || row >= lv.height) continue;
            const LevelCell &cell = lv.columns[col][row];
            const int x = CELL * static_cast<int>(c);
            const int y = CELL * static_cast<int>(r);
            const uint32_t tile = cell.tile < TILE_TYPE_COUNT ? cell.tile : 0;
            draw_fill_rect(x, y, x + CELL - 1, y + CELL - 1, TILE_COLOURS[tile]);
            sunken_frame(x, y, x + CELL - 1, y + CELL - 1);
            if (cell.object != 0) {
                draw_fill_rect(x + 8, y + 8, x + 23, y + 23, object_colour(cell.object));
                // The flip shows as a bar on the side the object faces.
                if (cell.flag & 1) draw_fill_rect(x + 8, y + 8, x + 10, y + 23, 0xffffff);
                else draw_fill_rect(x + 21, y + 8, x + 23, y + 23, 0xffffff);
            }
            if (col == lv.spawn_x && row == lv.spawn_y) draw_rect(x + 2, y + 2, x + CELL - 3, y + CELL - 3, 0xffff40);
        }
}

void draw_buttons() {
    for (const EditorButton &b : editor_buttons.button) {
        if (b.x1 == BUTTON_HIDDEN) continue;
        const uint32_t fill = b.state == BUTTON_PRESSED ? FRAME_DARK : b.state == BUTTON_DISABLED ? 0x505050 : FRAME_LIGHT;
        draw_fill_rect(b.x1, b.y1, b.x2, b.y2, fill);
        draw_rect(b.x1, b.y1, b.x2, b.y2, FRAME_DARK);
    }
}

void draw_selection() {
    const int x = screen_width - 40;
    const int y = screen_height - 96;
    if (editor.palette_kind == PALETTE_TILES) {
        draw_fill_rect(x, y, x + CELL - 1, y + CELL - 1, TILE_COLOURS[editor.tile % TILE_TYPE_COUNT]);
    } else {
        draw_fill_rect(x, y, x + CELL - 1, y + CELL - 1, EMPTY_CELL);
        const unsigned code = editor_selected_object();
        if (code != 0) draw_fill_rect(x + 8, y + 8, x + 23, y + 23, object_colour(code));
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
    const int w = text_width(text);
    const int h = text_height(text);
    editor.popup.x1 = screen_center_x - w / 2 - 16;
    editor.popup.x2 = screen_center_x + w / 2 + 16;
    editor.popup.y1 = screen_center_y - h / 2 - 8;
    editor.popup.y2 = screen_center_y + h / 2 + 8;
}

void editor_popup_close() {
    std::free(editor.popup.text);
    editor.popup = {};
}

void editor_init() {
    set_phase(0);
    editor.dialog = DIALOG_NONE;
    editor_compute_view();
    // Coming back from a test play keeps the level, its history, the selection and the view.
    if (state_previous != STATE_INGAME || !editor_get_level()) editor_level_new();
    loading_run(editor_load_job);
    editor_buttons_setup();
    editor_popup_close();
    editor_toolbar_layout();
    editor.help_page = 0;
    fade_in_start();
}

void editor_tick() {
    if (one_switch()) one_switch_drive();
    if (editor.popup.shown) {
        if ((input_state.menu_bits & MENU_ACCEPT) || (input_state.mouse_flags & MOUSE_CLICK)) editor_popup_close();
        return;
    }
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
}

void editor_draw() {
    draw_fill_screen(BACKGROUND);
    input_set_cursor(editor_buttons.hovered ? CURSOR_HAND : CURSOR_ARROW);
    if (editor.dialog == DIALOG_NONE) {
        if (editor_cursor_in_map()) input_set_cursor(CURSOR_CROSS);
        draw_map_view();
        draw_selection();
    }
    if (editor.dialog == DIALOG_TILES || editor.dialog == DIALOG_OBJECTS) editor_dialog_draw();
    else if (editor.dialog == DIALOG_LOAD || editor.dialog == DIALOG_SAVE) filedlg_draw();
    else draw_buttons();
    if (editor.popup.shown) {
        input_set_cursor(CURSOR_ARROW);
        screen_darken(128);
        text_draw(editor.popup.text, screen_center_x, screen_center_y, 0, 4);
        reader_say(editor.popup.text);
    } else if (editor_buttons.hovered && editor_buttons.hovered->tooltip) {
        reader_say(editor_buttons.hovered->tooltip);
    }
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
    filedlg_free_listings();
    editor_popup_close();
}
