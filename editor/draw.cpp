// The editor's frame: the map view with its coordinates, tiles and objects (objects up to two cells
// outside the view still reach into it), the start marker, the scroll bars, the selection box and the
// toolbar; or the open dialog; then the popup over a darkened screen; and what the screen reader says.
#include "editor/draw.h"

#include <cstdio>

#include "editor/buttons.h"
#include "editor/dialogs.h"
#include "editor/document.h"
#include "editor/edit_map.h"
#include "editor/editor.h"
#include "engine/media/draw.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "engine/media/video.h"

// Filled by editor_sprites_lookup, which first resets every entry to null.
EditorSprites editor_sprites;

namespace {

// One map cell in pixels: view cell (c, r) is drawn at (32c, 32r), and objects are centred 16
// pixels in.
constexpr int CELL = 32;
// Horizontal step between coordinate digits: 123 drawn at x puts its digits at x, x + 5 and x +
// 10.
constexpr int DIGIT_PITCH = 5;
constexpr int OBJECT_MARGIN = 2;  // cells outside the view whose objects may reach into it

// Indexed by theme number 0 to 7. editor_sprites_lookup builds each sprite name as "theme_" plus
// this name.
const char *const THEME_NAMES[8] = {"virtual", "park", "sewer", "harbor", "desert", "cave", "factory", "carnival"};

// A null set or name gives null without a lookup.
const Sprite *find(const SpriteSet *set, const char *name) { return set && name ? spriteset_find_sprite(set, name) : nullptr; }

// A number in the small coordinate digits, left to right from (x, y).
void draw_coordinate(uint32_t value, int x, int y) {
    // A uint32_t has at most 10 decimal digits, so 12 bytes always hold the number and its
    // terminator.
    char digits[12];
    std::snprintf(digits, sizeof digits, "%u", value);
    // "%u" writes only digits, so digits[k] - '0' always indexes 0 to 9.
    for (int k = 0; digits[k]; k++) draw_sprite(editor_sprites.digits[digits[k] - '0'], x + DIGIT_PITCH * k, y, 0);
}

// Every view cell gets the blank tile and its column and row numbers, even past the level's edge;
// a tile is drawn only for cells inside the map.
void draw_cells() {
    const EditorLevel &lv = editor_level;
    for (uint32_t r = 0; r < editor.view_rows; r++)
        for (uint32_t c = 0; c < editor.view_cols; c++) {
            const int x = CELL * static_cast<int>(c);
            const int y = CELL * static_cast<int>(r);
            const uint32_t col = editor.scroll_x + c;
            const uint32_t row = editor.scroll_y + r;
            draw_sprite(editor_sprites.blank_tile, x, y, 0);
            draw_coordinate(col, x + 2, y + 2);
            // The row number sits 7 pixels below the column number.
            draw_coordinate(row, x + 2, y + 9);
            if (col < lv.width && row < lv.height) {
                const unsigned tile = lv.columns[col][row].tile;
                if (tile < TILE_TYPE_COUNT) draw_sprite(editor_sprites.tiles[tile], x, y, 0);
            }
        }
}

// Walks two cells past each side of the view, so objects whose sprites overhang their cell still
// show the part that reaches in; those cells get negative or far screen positions.
void draw_objects() {
    const EditorLevel &lv = editor_level;
    const int64_t rows = editor.view_rows, cols = editor.view_cols;
    for (int64_t r = -OBJECT_MARGIN; r < rows + OBJECT_MARGIN; r++)
        for (int64_t c = -OBJECT_MARGIN; c < cols + OBJECT_MARGIN; c++) {
            const int64_t col = int64_t(editor.scroll_x) + c;
            const int64_t row = int64_t(editor.scroll_y) + r;
            // Signed 64-bit, because scroll_x 0 plus c = -2 gives column -2, which is skipped
            // here.
            if (col < 0 || row < 0 || col >= int64_t(lv.width) || row >= int64_t(lv.height)) continue;
            const LevelCell &cell = lv.columns[col][row];
            if (cell.object == 0 || cell.object >= LEVEL_OBJECT_CODE_COUNT) continue;
            // Bit 0 of the cell's flag mirrors the object's sprite.
            editor_draw_centred(editor_sprites.objects[cell.object], int(CELL * c + 16), int(CELL * r + 16), cell.flag & 1);
        }
}

void draw_map_view() {
    const int W = screen_width;
    const int H = screen_height;
    // Overrides the hand or arrow that editor_draw chose, while the pointer is over the map.
    if (editor_cursor_in_map()) input_set_cursor(CURSOR_CROSS);
    const int w = CELL * static_cast<int>(editor.view_cols);
    const int h = CELL * static_cast<int>(editor.view_rows);
    if (editor_level.columns) {
        draw_cells();
        draw_objects();
    }
    // The panel and the bar below hide what objects reach past the view's right and bottom.
    draw_fill_rect(w, 0, W, H, EDITOR_BACKGROUND);
    // The bar under the view is only as wide as the view; the right panel above already covers the
    // rest.
    draw_fill_rect(0, h, w, H, EDITOR_BACKGROUND);
    const EditorLevel &lv = editor_level;
    // The marker needs the spawn inside both the view and the map, so a loaded spawn outside the
    // map is not drawn. Each subtraction comes after its >= test, so it cannot wrap.
    if (lv.columns && lv.spawn_x >= editor.scroll_x && lv.spawn_x - editor.scroll_x < editor.view_cols &&
        lv.spawn_y >= editor.scroll_y && lv.spawn_y - editor.scroll_y < editor.view_rows && lv.spawn_x < lv.width &&
        lv.spawn_y < lv.height)
        draw_sprite(editor_sprites.spawn, CELL * int(lv.spawn_x - editor.scroll_x), CELL * int(lv.spawn_y - editor.scroll_y), 0);
    // Relies on the page-area ids running contiguously from BTN_PAGE_LEFT to BTN_PAGE_DOWN.
    for (int id = BTN_PAGE_LEFT; id <= BTN_PAGE_DOWN; id++) editor_draw_page_area(id);
    // The selection box.
    draw_sprite(editor_sprites.blank_tile, W - 40, H - 96, 0);
    // The box's blank tile spans (W - 40, H - 96) to (W - 9, H - 65). A tile fills it; an object's
    // preview is centred on the box's middle, (W - 24, H - 80).
    if (editor.palette_kind == PALETTE_TILES) {
        if (editor.tile < TILE_TYPE_COUNT) draw_sprite(editor_sprites.tiles[editor.tile], W - 40, H - 96, 0);
    } else {
        const unsigned code = editor_selected_object();
        if (code < LEVEL_OBJECT_CODE_COUNT) editor_draw_centred(editor_sprites.previews[code], W - 24, H - 80, 0);
    }
    // Drawn after the map and panels so that the buttons lie above them.
    editor_draw_buttons();
    const EditorButton *hovered = editor_buttons.hovered;
    if (hovered && hovered->tooltip) {
        int x1, y1, x2, y2;
        editor_tooltip_box(hovered->tooltip, &x1, &y1, &x2, &y2);
        // The tooltip's bottom-left corner sits one pixel below the box's bottom edge.
        text_draw(hovered->tooltip, x1, y2 + 1, 0, ALIGN_BOTTOM_LEFT);
    }
}

// Darkens everything already drawn, then frames the box: a black outline one pixel outside it,
// light top and left edges, dark bottom and right edges.
void draw_popup() {
    input_set_cursor(CURSOR_ARROW);
    screen_darken(128);
    int x1, y1, x2, y2;
    editor_popup_box(&x1, &y1, &x2, &y2);
    draw_rect(x1 - 1, y1 - 1, x2 + 1, y2 + 1, 0x000000);
    draw_fill_rect(x1, y1, x2, y2, EDITOR_BACKGROUND);
    draw_hline(x1, y1, x2, EDITOR_FRAME_LIGHT);
    draw_vline(x1, y1, y2, EDITOR_FRAME_LIGHT);
    draw_hline(x1, y2, x2, EDITOR_FRAME_DARK);
    draw_vline(x2, y1, y2, EDITOR_FRAME_DARK);
    text_draw(editor.popup.text, screen_center_x, screen_center_y, 0, 4);
}

// Bounds are inclusive, and a hidden region (x1 at BUTTON_HIDDEN) never holds the point.
bool region_holds(const HoverRegion &r, int x, int y) {
    return r.x1 != BUTTON_HIDDEN && x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
}

}  // namespace

// Clearing first leaves tile 0 and object code 0 null, since the loops below start at 1.
void editor_sprites_lookup() {
    EditorSprites &s = editor_sprites;
    s = {};
    const SpriteSet *gui = editor.gui_set;
    s.blank_tile = find(gui, "blank_tile");
    for (int d = 0; d < 10; d++) {
        char name[16];
        std::snprintf(name, sizeof name, "coord_digit_%d", d);
        s.digits[d] = find(gui, name);
    }
    s.spawn = find(gui, "spawn");
    s.folder = find(gui, "folder");
    for (int t = 1; t < TILE_TYPE_COUNT; t++) {
        char name[32];
        // Each tile's sprite name is "type_" followed by the tile's name from level_tile_names.
        std::snprintf(name, sizeof name, "type_%s", level_tile_names[t]);
        s.tiles[t] = find(gui, name);
    }
    for (int t = 0; t < 8; t++) {
        char name[32];
        std::snprintf(name, sizeof name, "theme_%s", THEME_NAMES[t]);
        s.themes[t] = find(gui, name);
    }
    for (int code = 1; code < LEVEL_OBJECT_CODE_COUNT; code++) {
        s.objects[code] = find(editor.obj_set, level_object_names[code]);
        s.previews[code] = find(editor.preview_set, level_object_names[code]);
    }
}

// The edges stop one pixel short, so the two corner pixels are set separately: the darkest colour
// at top-left, the field colour at bottom-right.
void editor_sunken_frame(int x1, int y1, int x2, int y2) {
    draw_hline(x1 + 1, y1, x2 - 1, EDITOR_FRAME_DARK);
    draw_hline(x1 + 1, y2, x2 - 1, EDITOR_FRAME_LIGHT);
    draw_vline(x1, y1, y2 - 1, EDITOR_FRAME_DARK);
    draw_vline(x2, y1 + 1, y2, EDITOR_FRAME_LIGHT);
    draw_pixel(x1, y1, EDITOR_CORNER_DARK);
    draw_pixel(x2, y2, EDITOR_FIELD);
}

void editor_draw_buttons() {
    // Hidden buttons lie at the most negative position: skip them rather than draw far off.
    for (const EditorButton &b : editor_buttons.button)
        if (b.x1 != BUTTON_HIDDEN && b.state <= BUTTON_DISABLED) draw_sprite(b.sprites[b.state], b.x1, b.y1, 0);
}

void editor_draw_page_area(int id) {
    const EditorButton &b = editor_buttons.button[id];
    // A hidden area, or one whose box is inverted because the bar has no room, draws nothing.
    if (b.x1 == BUTTON_HIDDEN || b.x2 < b.x1 || b.y2 < b.y1) return;
    // Dark only while the button is both pressed and hovered, so dragging the pointer off it turns
    // it light again.
    const bool down = editor_buttons.pressed == &b && editor_buttons.hovered == &b;
    draw_fill_rect(b.x1, b.y1, b.x2, b.y2, down ? EDITOR_FRAME_DARK : EDITOR_FRAME_LIGHT);
}

void editor_draw_centred(const Sprite *s, int cx, int cy, int flip) {
    // Example: a 20 x 10 sprite centred on (16, 16) is drawn from (6, 11).
    if (s) draw_sprite(s, cx - s->width / 2, cy - s->height / 2, flip);
}

int editor_label_layer(int id) { return editor_buttons.hovered == &editor_buttons.button[id] ? 0 : 1; }

void editor_tooltip_box(const char *text, int *x1, int *y1, int *x2, int *y2) {
    const int w = text_width(text);
    // Centred on x = W - 42. With W 640 and a text 100 wide, left is 548, but 548 + 100 exceeds
    // 640, so left becomes 540. A text wider than the screen starts at 0.
    int left = screen_width - 42 - w / 2;
    if (left + w > screen_width) left = screen_width - w;
    if (left < 0) left = 0;
    *x1 = left;
    *x2 = left + w - 1;
    *y2 = screen_height - 5;
    *y1 = *y2 + 1 - (text ? text_height(text) : 0);
}

void editor_popup_box(int *x1, int *y1, int *x2, int *y2) {
    // A null popup text is measured as an empty string.
    const char *text = editor.popup.text ? editor.popup.text : "";
    const int w = text_width(text);
    const int h = text_height(text);
    *x1 = screen_center_x - w / 2 - 16;
    *x2 = screen_center_x + w / 2 + 16;
    *y1 = screen_center_y - h / 2 - 8;
    *y2 = screen_center_y + h / 2 + 8;
}

// Only the first source present is spoken: the popup, then the hovered tooltip, then the messages
// of every hover region under the mouse, so overlapping regions are all spoken.
void editor_reader_texts() {
    if (editor.popup.shown) {
        reader_say(editor.popup.text);
        return;
    }
    const EditorButton *hovered = editor_buttons.hovered;
    if (hovered && hovered->tooltip) {
        reader_say(hovered->tooltip);
        return;
    }
    const int x = input_state.mouse_x, y = input_state.mouse_y;
    for (const HoverRegion &r : editor_hover_regions) {
        if (!r.message || !region_holds(r, x, y)) continue;
        // A region with a param string is spoken with that string, otherwise with its number.
        if (r.param) reader_say_param(r.message, r.param);
        else reader_say_int(r.message, r.number);
    }
}

// The background and cursor come first. The map view appears only when no dialog is open; the
// popup is drawn last over whatever is there; the reader texts follow the drawing.
void editor_draw() {
    draw_fill_screen(EDITOR_BACKGROUND);
    input_set_cursor(editor_buttons.hovered ? CURSOR_HAND : CURSOR_ARROW);
    switch (editor.dialog) {
        case DIALOG_NONE: draw_map_view(); break;
        case DIALOG_TILES:
        case DIALOG_OBJECTS: editor_dialog_draw(); break;
        case DIALOG_INFO: editor_info_draw(); break;
        case DIALOG_LOAD:
        case DIALOG_SAVE: filedlg_draw(); break;
        case DIALOG_HELP: editor_help_draw(); break;
        // An unknown dialog value leaves only the background.
        default: break;
    }
    if (editor.popup.shown) draw_popup();
    editor_reader_texts();
}
