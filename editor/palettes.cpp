// The tile and object palettes: the row tables of the six palettes, their cells laid out as a centred
// block of 32 x 32 squares 8 pixels apart, the tick that picks the clicked cell, the group buttons of
// the object palette, and the palettes' drawing.
#include "editor/buttons.h"
#include "editor/dialogs.h"
#include "editor/draw.h"
#include "editor/edit_map.h"
#include "editor/editor.h"
#include "engine/core/language.h"
#include "engine/media/input.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "game/world/level.h"

namespace {

// Row strings: the row count, then each row's length and its values.
constexpr uint8_t TILE_ROWS[] = {3, 6, 0, 1, 2, 3, 5, 4, 6, 6, 7, 8, 9, 11, 10, 4, 12, 13, 14, 15};
// Same format as the tile rows: three rows, of 5, 5 and 4 cells.
constexpr uint8_t ITEM_ROWS[] = {3, 5, 15, 16, 26, 32, 65, 5, 17, 29, 9, 22, 66, 4, 30, 35, 31, 34};
constexpr uint8_t SCENERY_ROWS[] = {3, 4, 11, 12, 13, 14, 4, 10, 25, 20, 21, 2, 67, 68};
constexpr uint8_t ENEMY_ROWS[] = {4, 4, 1, 2, 3, 4, 4, 5, 6, 7, 8, 3, 59, 61, 63, 3, 62, 60, 64};
constexpr uint8_t HAZARD_ROWS[] = {4, 4, 33, 28, 53, 36, 4, 18, 19, 23, 24, 4, 27, 56, 57, 58, 2, 54, 55};
constexpr uint8_t SWITCH_ROWS[] = {4, 4, 37, 38, 39, 40, 4, 41, 42, 43, 44, 4, 45, 46, 47, 48, 4, 49, 50, 51, 52};

constexpr int GROUP_COUNT = EDITOR_GROUP_COUNT;
// Indexed by group 0 to 4, in the order of the group buttons and of the group labels drawn beside
// them.
constexpr const uint8_t *GROUP_ROWS[GROUP_COUNT] = {ITEM_ROWS, SCENERY_ROWS, ENEMY_ROWS, HAZARD_ROWS, SWITCH_ROWS};
constexpr int CELL = 32;
// Cells are 32 pixels square with a 40-pixel pitch, leaving 8 pixels between them.
constexpr int CELL_PITCH = 40;

struct PaletteState {
    PaletteCell cells[PALETTE_CELL_MAX];
    int count;
    int hover;  // -1: no cell under the cursor
};
// Starts empty with no cell hovered.
PaletteState palette = {{}, 0, -1};

// Value 0 is an empty cell with no sprite; the table used is chosen by the open dialog, so the
// dialog must be set before a palette is built. Values past their table get no sprite.
const Sprite *cell_sprite(unsigned value) {
    if (value == 0) return nullptr;
    if (editor.dialog == DIALOG_TILES) return value < TILE_TYPE_COUNT ? editor_sprites.tiles[value] : nullptr;
    return value < LEVEL_OBJECT_CODE_COUNT ? editor_sprites.previews[value] : nullptr;
}

// Object groups are centred 40 pixels right of the screen centre, with the group labels on the
// left.
void build_group(int group) { editor_palette_build(GROUP_ROWS[group], screen_center_x + 40, screen_center_y); }

void close_palette() {
    editor_toolbar_layout();
    editor.dialog = DIALOG_NONE;
}

// A value outside its table has no name, and then nothing is shown or read for the hovered cell.
const char *cell_name(const PaletteCell &c) {
    if (editor.dialog == DIALOG_TILES)
        return c.value >= 0 && c.value < TILE_TYPE_COUNT ? text_table[TEXT_COLLISION_NAME_00 + c.value] : nullptr;
    return c.value >= 0 && c.value < LEVEL_OBJECT_CODE_COUNT ? text_table[TEXT_OBJECT_NAME_00 + c.value] : nullptr;
}

}  // namespace

// Rebuilds the cells from a row string and clears the hover.
void editor_palette_build(const uint8_t *rows, int cx, int cy) {
    palette.count = 0;
    palette.hover = -1;
    const int row_count = rows[0];
    const uint8_t *p = rows + 1;
    for (int r = 0; r < row_count; r++) {
        const int n = *p++;
        for (int j = 0; j < n; j++, p++) {
            // Cells past the maximum are dropped, but the pointer still steps over their values,
            // so the parsing stays aligned.
            if (palette.count == PALETTE_CELL_MAX) continue;
            PaletteCell &c = palette.cells[palette.count++];
            c.value = *p;
            // Each row is centred on cx: a row of 5 cells at cx 160 starts at 160 - 100 + 4 = 64,
            // and its last cell spans 224 to 255.
            c.x = static_cast<int16_t>(cx - 20 * n + 4 + CELL_PITCH * j);
            // The block of rows is centred on cy the same way.
            c.y = static_cast<int16_t>(cy - 20 * row_count + 4 + CELL_PITCH * r);
            c.sprite = cell_sprite(*p);
        }
    }
    // The hover region covers the whole screen; the drawing sets its message to the hovered cell's
    // name.
    editor_region_place(REGION_PALETTE, 0, 0, screen_width, screen_height);
}

void editor_palette_open() {
    editor_layout_start(editor_palette_open);
    if (editor.palette_kind == PALETTE_OBJECTS) {
        // The dialog is set before the cells are built, since their sprites depend on it.
        editor.dialog = DIALOG_OBJECTS;
        editor_palette_buttons_place();
        build_group(0);
    } else {
        editor.dialog = DIALOG_TILES;
        editor_palette_build(TILE_ROWS, screen_center_x, screen_center_y);
    }
}

void editor_palette_group1() { build_group(0); }
void editor_palette_group2() { build_group(1); }
void editor_palette_group3() { build_group(2); }
void editor_palette_group4() { build_group(3); }
void editor_palette_group5() { build_group(4); }

const PaletteCell *editor_palette_cells(int *count) {
    if (count) *count = palette.count;
    return palette.cells;
}

int editor_palette_hovered() { return palette.hover; }

void editor_palette_tick() {
    const InputState &in = input_state;
    // The rest of the tick still runs, so a click in the same tick can still pick a cell, of the
    // palette that was open.
    const bool tiles = editor.dialog == DIALOG_TILES;
    if (in.menu_bits & MENU_CANCEL) close_palette();
    editor_buttons_update();
    // The first cell whose 32-pixel square holds the cursor is the hovered one.
    palette.hover = -1;
    for (int i = 0; i < palette.count; i++) {
        const PaletteCell &c = palette.cells[i];
        if (in.mouse_x >= c.x && in.mouse_x <= c.x + CELL - 1 && in.mouse_y >= c.y && in.mouse_y <= c.y + CELL - 1) {
            palette.hover = i;
            break;
        }
    }
    // Without a click on a cell the palette stays open.
    if (!(in.mouse_flags & MOUSE_CLICK) || palette.hover < 0) return;
    const int value = palette.cells[palette.hover].value;
    if (tiles) {
        // A tile is picked by its value directly; an object by its place in the order table.
        editor.tile = static_cast<uint32_t>(value);
    } else {
        // A code the order table lacks keeps the selection rather than running past the table.
        const int pos = editor_object_position(static_cast<unsigned>(value));
        if (pos >= 0) editor.object_pos = static_cast<uint32_t>(pos);
    }
    // A pick closes the palette.
    close_palette();
}

void editor_dialog_draw() {
    const int H = screen_height;
    const int CX = screen_center_x;
    const int CY = screen_center_y;
    if (palette.hover >= 0) input_set_cursor(CURSOR_HAND);
    for (int i = 0; i < palette.count; i++) {
        const PaletteCell &c = palette.cells[i];
        editor_sunken_frame(c.x, c.y, c.x + CELL - 1, c.y + CELL - 1);
        editor_draw_centred(c.sprite, c.x + CELL / 2, c.y + CELL / 2, 0);
    }
    editor_draw_buttons();
    const bool tiles = editor.dialog == DIALOG_TILES;
    text_draw(text_table[tiles ? TEXT_TILE_SELECT_TILE : TEXT_TILE_SELECT_OBJECT], CX, 16, 0, ALIGN_CENTER);
    // The hovered cell's name is drawn at the bottom and given to the hover region; with no hover
    // the region's message is cleared.
    if (palette.hover >= 0 && palette.hover < palette.count) {
        const char *name = cell_name(palette.cells[palette.hover]);
        text_draw(name, CX, H - 16, 0, ALIGN_CENTER);
        editor_hover_regions[REGION_PALETTE].message = name;
    } else {
        editor_hover_regions[REGION_PALETTE].message = nullptr;
    }
    // Only the object palette has groups, and their labels are stacked 20 pixels apart to the left
    // of the cells.
    if (!tiles)
        for (int i = 0; i < GROUP_COUNT; i++)
            text_draw(text_table[TEXT_OBJECT_GROUPS_ITEMS + i], CX - 112, CY - 40 + 20 * i, 0, ALIGN_CENTER);
}
