// Map editing: what a tick of the map view does with the cell under the cursor, the selection, the
// commands and the keyboard cursor. Every change of a cell byte goes through the undo ring, except
// the flag that a placed object clears and the flip of an empty cell.
#include "editor/edit_map.h"

#include "editor/buttons.h"
#include "editor/dialogs.h"
#include "editor/document.h"
#include "editor/editor.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/media/input.h"

// editor_selected_object reads this table by editor.object_pos, and editor_object_position
// searches it from the front, so together they map positions to codes and back.
const uint8_t editor_object_order[EDITOR_OBJECT_ORDER_COUNT] = {
    0,  15, 16, 26, 32, 65, 17, 29, 9,  22, 66, 30, 35, 31, 34, 11, 12, 13, 14, 10, 25, 20, 21,
    67, 68, 1,  2,  3,  4,  5,  6,  7,  8,  59, 61, 63, 62, 60, 64, 33, 28, 53, 36, 18, 19, 23,
    24, 27, 56, 57, 58, 54, 55, 37, 38, 39, 40, 41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52,
};

namespace {

// Pixels per map cell. snap masks with CELL-1, so this must stay a power of two.
constexpr int CELL = 32;
// Cells moved per keyboard step while EDIT_FAST is held.
constexpr int FAST_CELLS = 10;
// Tiles run 0-15, and step_selection wraps at this value.
constexpr uint32_t TILE_LAST = 15;
constexpr uint32_t OBJECT_POS_LAST = EDITOR_OBJECT_ORDER_COUNT - 1;

bool one_switch() { return (settings.one_switch_flags & ONE_SWITCH_ENABLED) != 0; }

int map_w() { return CELL * static_cast<int>(editor.view_cols); }
int map_h() { return CELL * static_cast<int>(editor.view_rows); }

// Turns the cursor's pixel position into a view cell and adds the scroll. For example, mouse_x 70
// with scroll_x 5 gives column 2+5=7. The out-parameters are written even when the cell lies past
// the level's size and null is returned. Callers check editor_cursor_in_map first, so the pixel
// values are non-negative here.
LevelCell *cell_under_cursor(uint32_t *column, uint32_t *row) {
    *column = static_cast<uint32_t>(input_state.mouse_x / CELL) + editor.scroll_x;
    *row = static_cast<uint32_t>(input_state.mouse_y / CELL) + editor.scroll_y;
    if (*column >= editor_level.width || *row >= editor_level.height) return nullptr;
    return editor_cell(*column, *row);
}

// One-switch mode has one button, so a tap picks the tool that moves the cell on: tiles toggle
// between placed and erased, objects cycle placed, flipped, erased.
void one_switch_tool() {
    uint32_t c, r;
    const LevelCell *cell = cell_under_cursor(&c, &r);
    if (!cell) return;
    // A reference into input_state, so the edit_cell that runs later in the same tick sees the
    // tool chosen here.
    uint8_t &dir = input_state.edit_dir_bits;
    const uint8_t tools = EDIT_DRAW | EDIT_ERASE | EDIT_CLICK;
    if (editor.palette_kind == PALETTE_TILES) {
        // Tiles: the EDIT_CLICK bit is kept as it was. A cell that differs from the selected tile
        // gets EDIT_DRAW, and a cell already holding it gets EDIT_ERASE, so repeated taps
        // alternate.
        const uint8_t keep_click = dir & EDIT_CLICK;
        dir = static_cast<uint8_t>((dir & ~tools) | keep_click | (cell->tile != editor.tile ? EDIT_DRAW : EDIT_ERASE));
    } else {
        const unsigned code = editor_selected_object();
        uint8_t tool;
        // A different object is drawn, and draw_cell places it unflipped. The same object with
        // flag bit 0 clear gets DRAW|CLICK, which draw_cell turns into a flip because the code
        // already matches. The same object flipped is erased.
        if (cell->object != code) {
            tool = EDIT_DRAW;
        } else if (!(cell->flag & 1)) {
            tool = EDIT_DRAW | EDIT_CLICK;
        } else {
            tool = EDIT_ERASE;
        }
        dir = static_cast<uint8_t>((dir & ~tools) | tool);
    }
}

// Nothing is pushed when the cell already holds the selection, so holding the button over one cell
// adds no undo entries.
void draw_cell(LevelCell *cell, uint32_t c, uint32_t r) {
    if (editor.palette_kind == PALETTE_TILES) {
        if (cell->tile != editor.tile) {
            editor_undo_push(UNDO_TILE, cell->tile, editor.tile, c, r);
            cell->tile = static_cast<uint8_t>(editor.tile);
        }
        return;
    }
    const unsigned code = editor_selected_object();
    if (cell->object != code) {
        // The new object faces right; the flag's change goes with the code's, so that undo turns the
        // old object back as it faced.
        const uint8_t unflipped = cell->flag & static_cast<uint8_t>(~1u);
        editor_undo_push(UNDO_OBJECT, cell->object, code, c, r, cell->flag, unflipped);
        cell->object = static_cast<uint8_t>(code);
        cell->flag = unflipped;
    } else if (input_state.edit_dir_bits & EDIT_CLICK) {
        const uint8_t flipped = cell->flag ^ 1u;
        if (cell->object != 0) editor_undo_push(UNDO_FLAG, cell->flag, flipped, c, r);
        cell->flag = flipped;
    }
}

// Erases only the layer that palette_kind selects; 0 means empty in both layers. Erasing an object
// records no flag change and leaves the flag as it was.
void erase_cell(LevelCell *cell, uint32_t c, uint32_t r) {
    if (editor.palette_kind == PALETTE_TILES) {
        if (cell->tile != 0) {
            editor_undo_push(UNDO_TILE, cell->tile, 0, c, r);
            cell->tile = 0;
        }
    } else if (cell->object != 0) {
        editor_undo_push(UNDO_OBJECT, cell->object, 0, c, r);
        cell->object = 0;
    }
}

// Eyedropper. An object code missing from the order table leaves the selection unchanged.
void pick_cell(const LevelCell *cell) {
    if (editor.palette_kind == PALETTE_TILES) {
        editor.tile = cell->tile;
        return;
    }
    const int pos = editor_object_position(cell->object);
    if (pos >= 0) editor.object_pos = static_cast<uint32_t>(pos);
}

// One action per tick, by precedence: draw, then erase, then copy, then start cell. Nothing
// happens while a press that began on a button is held.
void edit_cell() {
    const InputState &in = input_state;
    if (!(in.mouse_flags & MOUSE_INSIDE) || !editor_cursor_in_map() || editor_buttons.pressed) return;
    uint32_t c, r;
    LevelCell *cell = cell_under_cursor(&c, &r);
    if (!cell) return;
    if (in.edit_dir_bits & EDIT_DRAW) {
        draw_cell(cell, c, r);
    } else if (in.edit_dir_bits & EDIT_ERASE) {
        erase_cell(cell, c, r);
    } else if (in.edit_cmd_bits & EDIT_COPY) {
        pick_cell(cell);
    } else if (in.edit_cmd_bits & EDIT_START) {
        // The start cell is set directly, without an undo entry.
        editor_level.spawn_x = c;
        editor_level.spawn_y = r;
    }
}

// Returns true while the press that began off the map is still held. On the first tick with
// nothing held it clears press_off_map and returns false, so editing resumes in that same tick.
bool press_kept_off() {
    if (!editor.press_off_map) return false;
    // In one-switch mode the release of the switch is the tap, which belongs to the kept press too.
    if (editor_press_held() || (one_switch() && (input_state.switch_bits & SWITCH_TAP))) return true;
    editor.press_off_map = 0;
    return false;
}

// Both directions wrap, and out-of-range values count as the end. Tile 15 goes forward to 0;
// object position 0 goes back to 68.
void step_selection(bool next) {
    if (editor.palette_kind == PALETTE_TILES) {
        editor.tile = next ? (editor.tile >= TILE_LAST ? 0 : editor.tile + 1)
                           : (editor.tile == 0 ? TILE_LAST : editor.tile - 1);
    } else {
        editor.object_pos = next ? (editor.object_pos >= OBJECT_POS_LAST ? 0 : editor.object_pos + 1)
                                 : (editor.object_pos == 0 ? OBJECT_POS_LAST : editor.object_pos - 1);
    }
}

void run_commands() {
    const uint8_t cmd = input_state.edit_cmd_bits;
    uint8_t cmd2 = input_state.edit_cmd_bits2;
    // A source that sets both kinds (one joystick button) toggles between them.
    cmd2 &= static_cast<uint8_t>(~(editor.palette_kind == PALETTE_TILES ? EDIT_TILEMAP : EDIT_OBJECTS));
    if (cmd & EDIT_NEW) editor_level_new();
    if (cmd & EDIT_INFO) editor_info_open();
    if (cmd & EDIT_LOAD) filedlg_open_load();
    if (cmd & EDIT_SAVE) filedlg_open_save();
    if (cmd2 & EDIT_PLAY) editor_play();
    if (cmd2 & EDIT_TILEMAP) editor.palette_kind = PALETTE_TILES;
    if (cmd2 & EDIT_OBJECTS) editor.palette_kind = PALETTE_OBJECTS;
    // Undo and redo run only while their buttons are in the normal state; a disabled or pressed
    // button blocks the shortcut.
    if ((cmd2 & EDIT_UNDO) && editor_buttons.button[BTN_UNDO].state == BUTTON_NORMAL) editor_undo();
    if ((cmd2 & EDIT_REDO) && editor_buttons.button[BTN_REDO].state == BUTTON_NORMAL) editor_redo();
    if (cmd2 & EDIT_HELP) editor_help_open();
    if (cmd2 & EDIT_QUIT) fade_to_state(STATE_TITLE);
}

// One step of the keyboard cursor along one axis: at the view's edge the view scrolls instead, and
// from beyond the map area the cursor comes back to the view's last cell.
int cursor_step(int cell, bool forward, uint32_t *scroll, uint32_t view, uint32_t size) {
    const int last = static_cast<int>(view) - 1;
    if (cell > last) return last;
    if (forward) {
        if (cell == last) {
            if (*scroll < size - view) ++*scroll;
            return last;
        }
        return cell + 1;
    }
    if (cell <= 0) {
        if (*scroll > 0) --*scroll;
        return 0;
    }
    return cell - 1;
}

// Clamps negative values to 0, then moves the coordinate to the centre of its cell: 70 becomes
// 64|16 = 80.
void snap(int32_t *coordinate) {
    if (*coordinate < 0) *coordinate = 0;
    *coordinate = (*coordinate & ~(CELL - 1)) | (CELL / 2);
}

void keyboard_cursor() {
    if (editor.repeat_countdown != 0) return;
    InputState &in = input_state;
    // A move steps the cursor n cells, one at a time, so the view scrolls once per step at an
    // edge.
    const int n = (in.edit_dir_bits & EDIT_FAST) ? FAST_CELLS : 1;
    struct Dir {
        uint8_t bit;
        bool vertical;
        bool forward;
    };
    constexpr Dir DIRS[] = {{EDIT_UP, true, false}, {EDIT_DOWN, true, true}, {EDIT_LEFT, false, false},
                            {EDIT_RIGHT, false, true}};
    for (const Dir &d : DIRS) {
        if (!(in.edit_dir_bits & d.bit)) continue;
        int32_t &moved = d.vertical ? in.mouse_y : in.mouse_x;
        int32_t &other = d.vertical ? in.mouse_x : in.mouse_y;
        for (int i = 0; i < n; i++) {
            // A negative cursor position counts as cell 0.
            const int cell = moved < 0 ? 0 : moved / CELL;
            const int to = d.vertical
                               ? cursor_step(cell, d.forward, &editor.scroll_y, editor.view_rows, editor_level.height)
                               : cursor_step(cell, d.forward, &editor.scroll_x, editor.view_cols, editor_level.width);
            // Centres the cursor in the target cell: cell 3 gives 112. The other axis is snapped
            // as well, so the cursor always lands on a cell centre.
            moved = CELL * to + CELL / 2;
            snap(&other);
        }
        // The countdown is set after the direction moves, so every direction held in the same tick
        // moves, and the next move waits EDITOR_REPEAT_TICKS.
        editor.repeat_countdown = EDITOR_REPEAT_TICKS;
    }
}

}  // namespace

unsigned editor_selected_object() {
    // An out-of-range position gives code 0.
    return editor.object_pos < EDITOR_OBJECT_ORDER_COUNT ? editor_object_order[editor.object_pos] : 0;
}

// Linear search that returns the first match.
int editor_object_position(unsigned code) {
    for (int i = 0; i < EDITOR_OBJECT_ORDER_COUNT; i++)
        if (editor_object_order[i] == code) return i;
    return -1;
}

bool editor_press_held() {
    const InputState &in = input_state;
    if (in.mouse_flags & (MOUSE_LEFT | MOUSE_RIGHT | MOUSE_MIDDLE)) return true;
    if (in.edit_dir_bits & (EDIT_DRAW | EDIT_ERASE | EDIT_CLICK)) return true;
    if (in.edit_cmd_bits & (EDIT_COPY | EDIT_START)) return true;
    return one_switch() && input_switch_is_down();
}

bool editor_cursor_in_map() {
    const int x = input_state.mouse_x;
    const int y = input_state.mouse_y;
    // The map area starts at screen pixel 0,0 and is view_cols by view_rows cells.
    return x >= 0 && y >= 0 && x < map_w() && y < map_h();
}

void editor_map_tick() {
    // Runs first because the map bounds and the cursor maths use view_cols and view_rows.
    editor_compute_view();
    if (!press_kept_off()) {
        if (one_switch() && (input_state.switch_bits & SWITCH_TAP) && editor_cursor_in_map()) one_switch_tool();
        edit_cell();
    }
    editor_scroll_buttons_layout();
    editor_buttons_update();
    // Runs after editor_buttons_update, so the button of the active palette kind shows as pressed
    // on every tick.
    editor_buttons.button[editor.palette_kind == PALETTE_TILES ? BTN_TILEMAP : BTN_OBJECTS].state = BUTTON_PRESSED;
    const uint8_t mouse = input_state.mouse_flags;
    // Wheel up or the next-item key steps forward; wheel down or the previous-item key steps back.
    if ((mouse & MOUSE_WHEEL_UP) || (input_state.edit_cmd_bits & EDIT_NEXT_ITEM)) step_selection(true);
    if ((mouse & MOUSE_WHEEL_DOWN) || (input_state.edit_cmd_bits & EDIT_PREV_ITEM)) step_selection(false);
    run_commands();
    keyboard_cursor();
    // Clamps the scroll after the keyboard cursor and any command (new level, load) has moved it.
    // A level 40 wide with 10 view columns allows scroll_x up to 30.
    const uint32_t max_x = editor_level.width - editor.view_cols;
    const uint32_t max_y = editor_level.height - editor.view_rows;
    if (editor.scroll_x > max_x) editor.scroll_x = max_x;
    if (editor.scroll_y > max_y) editor.scroll_y = max_y;
    // A command may have opened a dialog, whose layout now owns the buttons.
    if (editor.dialog == DIALOG_NONE) editor_scroll_markers_place();
}
