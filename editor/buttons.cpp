// The editor's buttons: one update per tick finds the hovered button, tracks the press, clicks on
// release over the button where the press began, and repeats auto-repeat buttons every 5 ticks. The
// repeat countdown is shared with the keyboard cursor, so the two slow each other down.
#include "editor/buttons.h"

#include "editor/dialogs.h"
#include "editor/document.h"
#include "editor/editor.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "engine/media/menu.h"
#include "engine/media/sprite.h"
#include "engine/media/video.h"

// Shared by every dialog. Between ticks, hovered and pressed point into its button array or are
// null.
EditorButtons editor_buttons;
HoverRegion editor_hover_regions[EDITOR_REGION_COUNT];

namespace {

// The step for a page area, and for an arrow while EDIT_FAST is held.
constexpr uint32_t PAGE_CELLS = 10;
// The length in pixels of a scroll marker along its bar. The marker places and the page areas
// beside them are computed from it.
constexpr int MARKER_LENGTH = 24;

// In one-switch mode, editor_buttons_update neither ends a press on mouse release nor recomputes
// button states from the mouse.
bool one_switch() { return (settings.one_switch_flags & ONE_SWITCH_ENABLED) != 0; }

// Edges are inclusive, so placing x1..x2 = 0..31 gives a 32-pixel-wide button. Only x1 is tested
// for BUTTON_HIDDEN, so a placement can hide a button by its left edge alone. A page area placed
// as x2 < x1 (marker at the bar's start) holds no point.
bool contains(const EditorButton &b, int x, int y) {
    return b.x1 != BUTTON_HIDDEN && x >= b.x1 && x <= b.x2 && y >= b.y1 && y <= b.y2;
}

// Gives 10 cells when EDIT_FAST is set in the edit direction bits, otherwise 1.
uint32_t step_cells() { return (input_state.edit_dir_bits & EDIT_FAST) ? PAGE_CELLS : 1; }
// The furthest scroll position, in cells. For example, a level 100 wide with 20 view columns gives
// 80.
uint32_t max_scroll_x() { return editor_level.width - editor.view_cols; }
uint32_t max_scroll_y() { return editor_level.height - editor.view_rows; }

// Clamps at 0 without unsigned wrap-around: a scroll of 3 moved back by 10 ends at 0, not near
// 2^32.
void scroll_back(uint32_t *scroll, uint32_t n) { *scroll = *scroll > n ? *scroll - n : 0; }
// Clamps at max: a scroll of 75 moved on by 10 with max 80 ends at 80.
void scroll_on(uint32_t *scroll, uint32_t n, uint32_t max) { *scroll = *scroll + n < max ? *scroll + n : max; }

// One row of the button table: its sprites for the normal, pressed and disabled states (null: none),
// its tooltip (a text slot, -1 none), its callback and whether it repeats while held.
struct ButtonSetup {
    // Indexed by ButtonState, so 0 is normal, 1 pressed and 2 disabled.
    const char *sprites[3];
    // A text_table slot, turned into a string by text_or_null during setup.
    int tooltip;
    // Null for the markers, which are only drawn and never clicked.
    void (*callback)();
    // Only BUTTON_REPEAT is used here. With it, the callback fires while the button is held rather
    // than on release.
    uint8_t flags;
};

// Builds the state names by string-literal concatenation: PLATE_OFF("button_undo") gives
// "button_undo", "button_undo_press" and "button_undo_off".
#define PLATE(name) {name, name "_press", nullptr}
#define PLATE_OFF(name) {name, name "_press", name "_off"}
#define NONE {nullptr, nullptr, nullptr}

// Indexed by button id, so row order must match EditorButtonId exactly. For example, row 24 must
// be the top-margin add button, because BTN_TOP_ADD is 24 even though the dialog shows remove
// before add.
constexpr ButtonSetup BUTTON_TABLE[EDITOR_BUTTON_COUNT] = {
    // The toolbar.
    {PLATE("button_new"), TEXT_EDITOR_NEW, editor_new_clicked, 0},
    {PLATE("button_info"), TEXT_EDITOR_INFO, editor_info_open, 0},
    {PLATE("button_load"), TEXT_EDITOR_LOAD, filedlg_open_load, 0},
    {PLATE("button_save"), TEXT_EDITOR_SAVE, filedlg_open_save, 0},
    {PLATE("button_play"), TEXT_EDITOR_PLAY, editor_play, 0},
    {PLATE("button_tilemap"), TEXT_EDITOR_TILEMAP, editor_mode_tiles, 0},
    {PLATE("button_objects"), TEXT_EDITOR_OBJECTS, editor_mode_objects, 0},
    {NONE, TEXT_EDITOR_SELECT, editor_palette_open, 0},  // the selection box is drawn there
    {PLATE_OFF("button_undo"), TEXT_EDITOR_UNDO, editor_undo, 0},
    {PLATE_OFF("button_redo"), TEXT_EDITOR_REDO, editor_redo, 0},
    {PLATE("button_help"), TEXT_EDITOR_HELP, editor_help_open, 0},
    {PLATE("button_quit"), TEXT_EDITOR_QUIT, editor_quit, 0},
    // The map view's scroll bars.
    {PLATE_OFF("scroll_up"), -1, editor_scroll_up, BUTTON_REPEAT},
    {PLATE_OFF("scroll_down"), -1, editor_scroll_down, BUTTON_REPEAT},
    {PLATE_OFF("scroll_left"), -1, editor_scroll_left, BUTTON_REPEAT},
    {PLATE_OFF("scroll_right"), -1, editor_scroll_right, BUTTON_REPEAT},
    {PLATE("scroll_marker_x"), -1, nullptr, 0},
    {PLATE("scroll_marker_y"), -1, nullptr, 0},
    {NONE, -1, editor_scroll_left_page, BUTTON_REPEAT},  // the page areas are drawn as filled bars
    {NONE, -1, editor_scroll_right_page, BUTTON_REPEAT},
    {NONE, -1, editor_scroll_up_page, BUTTON_REPEAT},
    {NONE, -1, editor_scroll_down_page, BUTTON_REPEAT},
    // Level info.
    {PLATE("dialog_ok"), TEXT_LEVEL_INFO_APPLY, editor_info_apply, 0},
    {PLATE("dialog_cancel"), TEXT_LEVEL_INFO_CANCEL, editor_dialog_close2, 0},
    {PLATE_OFF("ibutton_inc"), -1, editor_info_top_add, BUTTON_REPEAT},
    {PLATE_OFF("ibutton_dec"), -1, editor_info_top_remove, BUTTON_REPEAT},
    {PLATE_OFF("ibutton_inc"), -1, editor_info_bottom_add, BUTTON_REPEAT},
    {PLATE_OFF("ibutton_dec"), -1, editor_info_bottom_remove, BUTTON_REPEAT},
    {PLATE_OFF("ibutton_inc"), -1, editor_info_left_add, BUTTON_REPEAT},
    {PLATE_OFF("ibutton_dec"), -1, editor_info_left_remove, BUTTON_REPEAT},
    {PLATE_OFF("ibutton_inc"), -1, editor_info_right_add, BUTTON_REPEAT},
    {PLATE_OFF("ibutton_dec"), -1, editor_info_right_remove, BUTTON_REPEAT},
    // File browser (button 32's tooltip is set by its layout: load or save).
    {PLATE("dialog_ok"), TEXT_FILE_SELECT_LOAD, editor_level_load_save, 0},
    {PLATE("dialog_cancel"), TEXT_FILE_SELECT_CANCEL, filedlg_cancel, 0},
    {PLATE_OFF("scroll_up"), -1, filedlg_files_up, BUTTON_REPEAT},
    {PLATE_OFF("scroll_down"), -1, filedlg_files_down, BUTTON_REPEAT},
    {PLATE("scroll_marker_y"), -1, nullptr, 0},
    {PLATE_OFF("scroll_up"), -1, filedlg_places_up, BUTTON_REPEAT},
    {PLATE_OFF("scroll_down"), -1, filedlg_places_down, BUTTON_REPEAT},
    {PLATE("scroll_marker_y"), -1, nullptr, 0},
    {NONE, -1, filedlg_files_page_up, BUTTON_REPEAT},
    {NONE, -1, filedlg_files_page_down, BUTTON_REPEAT},
    {NONE, -1, filedlg_places_up2, BUTTON_REPEAT},
    {NONE, -1, filedlg_places_down2, BUTTON_REPEAT},
    {PLATE_OFF("fbutton_up"), -1, filedlg_parent_dir, 0},
    // Help.
    {PLATE_OFF("scroll_left"), -1, editor_help_prev_page, 0},
    {PLATE_OFF("scroll_right"), -1, editor_help_next_page, 0},
    {PLATE("button_quit"), -1, editor_dialog_close, 0},
    // The object palette's groups.
    {PLATE("objtype"), TEXT_OBJECT_GROUPS_ITEMS, editor_palette_group1, 0},
    {PLATE("objtype"), TEXT_OBJECT_GROUPS_SCENERY, editor_palette_group2, 0},
    {PLATE("objtype"), TEXT_OBJECT_GROUPS_ENEMIES, editor_palette_group3, 0},
    {PLATE("objtype"), TEXT_OBJECT_GROUPS_HAZARDS, editor_palette_group4, 0},
    {PLATE("objtype"), TEXT_OBJECT_GROUPS_SWITCHES, editor_palette_group5, 0},
};
#undef PLATE
#undef PLATE_OFF
#undef NONE

// The level info dialog's regions: the eight themes, then the four margins.
constexpr int REGION_MESSAGES[REGION_RIGHT + 1] = {
    TEXT_LEVEL_THEMES_VIRTUAL, TEXT_LEVEL_THEMES_PARK,    TEXT_LEVEL_THEMES_SEWER,
    TEXT_LEVEL_THEMES_HARBOR,  TEXT_LEVEL_THEMES_DESERT,  TEXT_LEVEL_THEMES_CAVE,
    TEXT_LEVEL_THEMES_FACTORY, TEXT_LEVEL_THEMES_CARNIVAL, TEXT_LEVEL_INFO_TOP,
    TEXT_LEVEL_INFO_BOTTOM,    TEXT_LEVEL_INFO_LEFT,      TEXT_LEVEL_INFO_RIGHT,
};

// Negative slots, as used by the table's -1, yield null instead of indexing text_table.
const char *text_or_null(int id) { return id >= 0 ? text_table[id] : nullptr; }

}  // namespace

// Must run before any layout, since layouts only place buttons and never fill sprites, tooltips or
// callbacks.
void editor_buttons_setup() {
    // Zeroing gives every button BUTTON_NORMAL and clears hovered and pressed.
    editor_buttons = {};
    for (int i = 0; i < EDITOR_BUTTON_COUNT; i++) {
        EditorButton &b = editor_buttons.button[i];
        const ButtonSetup &row = BUTTON_TABLE[i];
        // Every button stays hidden until a layout places it.
        b.x1 = b.y1 = b.x2 = b.y2 = BUTTON_HIDDEN;
        for (int k = 0; k < 3; k++)
            b.sprites[k] = row.sprites[k] && editor.gui_set ? spriteset_find_sprite(editor.gui_set, row.sprites[k]) : nullptr;
        b.tooltip = text_or_null(row.tooltip);
        b.callback = row.callback;
        b.flags = row.flags;
    }
    // Every region starts hidden, with no message, no param and number 0.
    for (HoverRegion &r : editor_hover_regions) r = {BUTTON_HIDDEN, BUTTON_HIDDEN, BUTTON_HIDDEN, BUTTON_HIDDEN, nullptr, nullptr, 0};
    // Only regions 0..REGION_RIGHT, the eight themes and four margins, get fixed messages here.
    // The rest keep null.
    for (int i = 0; i <= REGION_RIGHT; i++) editor_hover_regions[i].message = text_table[REGION_MESSAGES[i]];
}

// Returns the table's sprite names rather than the looked-up sprites. Out-of-range ids or states
// give null.
const char *editor_button_sprite_name(int id, int state) {
    if (id < 0 || id >= EDITOR_BUTTON_COUNT || state < 0 || state > 2) return nullptr;
    return BUTTON_TABLE[id].sprites[state];
}

// Out-of-range ids give -1, the same value as "no tooltip".
int editor_button_tooltip_id(int id) { return id >= 0 && id < EDITOR_BUTTON_COUNT ? BUTTON_TABLE[id].tooltip : -1; }

// Buttons are scanned in id order, so where placements overlap the lowest id wins. Disabled and
// hidden buttons are never returned.
EditorButton *editor_button_at(int x, int y) {
    for (EditorButton &b : editor_buttons.button)
        if (b.state != BUTTON_DISABLED && contains(b, x, y)) return &b;
    return nullptr;
}

// The order matters. Release is handled before hovered is recomputed, repeats fire before states
// are recomputed, and the countdown drops last.
void editor_buttons_update() {
    EditorButtons &bs = editor_buttons;
    const InputState &in = input_state;
    // On release, a non-repeat button clicks only if the press began on the button hovered last
    // tick. Dragging off before releasing cancels the click. Repeat buttons never fire on release.
    if (!(in.mouse_flags & MOUSE_LEFT) && !one_switch()) {
        EditorButton *p = bs.pressed;
        if (p && p == bs.hovered && p->callback && !(p->flags & BUTTON_REPEAT)) p->callback();
        bs.pressed = nullptr;
    }
    // Hover is recomputed each tick, and a disabled button cannot become hovered.
    bs.hovered = editor_button_at(in.mouse_x, in.mouse_y);
    // A press starts only over a usable button. Pressing empty space leaves pressed null.
    if (bs.hovered && (in.mouse_flags & MOUSE_CLICK)) bs.pressed = bs.hovered;
    for (EditorButton &b : bs.button) {
        if (b.state == BUTTON_DISABLED) continue;
        // Tests the state set on the previous tick, so the first repeat comes one tick after the
        // press. After firing, the countdown is set to 5 and is already 4 at the end of this tick,
        // so a held button fires every 5 ticks.
        if (b.state == BUTTON_PRESSED && (b.flags & BUTTON_REPEAT) && editor.repeat_countdown == 0 && b.callback) {
            b.callback();
            editor.repeat_countdown = EDITOR_REPEAT_TICKS;
        }
        // PRESSED only while the press is held over its own button. Sliding off shows it normal,
        // and sliding back shows it pressed again, because pressed survives until release. This
        // also turns PRESSED into NORMAL, so it never wipes a disabled state.
        if (!one_switch())
            b.state = (&b == bs.hovered && &b == bs.pressed && (in.mouse_flags & MOUSE_LEFT)) ? BUTTON_PRESSED
                                                                                                : BUTTON_NORMAL;
    }
    // Decremented after any repeat, so a callback fired this tick still counts this tick as one of
    // its five.
    if (editor.repeat_countdown > 0) editor.repeat_countdown--;
}

// Every button goes back to normal here, which also lifts any disabled state. Each layout must
// therefore disable its buttons again after this call. Clearing pressed keeps a press begun in the
// old layout from clicking a button of the new one.
void editor_layout_start(void (*layout)()) {
    menu_set_layout(layout);
    for (EditorButton &b : editor_buttons.button) {
        b.x1 = b.y1 = b.x2 = b.y2 = BUTTON_HIDDEN;
        b.state = BUTTON_NORMAL;
    }
    editor_buttons.hovered = nullptr;
    editor_buttons.pressed = nullptr;
    editor.repeat_countdown = 0;
    // Region messages are kept. Only their rectangles are hidden.
    for (HoverRegion &r : editor_hover_regions) r.x1 = r.y1 = r.x2 = r.y2 = BUTTON_HIDDEN;
}

// The id is not checked. It must lie in 0..EDITOR_BUTTON_COUNT-1.
void editor_button_place(int id, int x1, int y1, int x2, int y2) {
    EditorButton &b = editor_buttons.button[id];
    b.x1 = x1;
    b.y1 = y1;
    b.x2 = x2;
    b.y2 = y2;
}

// The id is not checked. It must lie in 0..EDITOR_REGION_COUNT-1.
void editor_region_place(int id, int x1, int y1, int x2, int y2) {
    HoverRegion &r = editor_hover_regions[id];
    r.x1 = x1;
    r.y1 = y1;
    r.x2 = x2;
    r.y2 = y2;
}

// Disabling overrides a press. Enabling only lifts BUTTON_DISABLED, so a held button keeps its
// PRESSED look.
void editor_button_enable(int id, bool enabled) {
    EditorButton &b = editor_buttons.button[id];
    if (!enabled) {
        b.state = BUTTON_DISABLED;
    } else if (b.state == BUTTON_DISABLED) {
        b.state = BUTTON_NORMAL;
    }
}

void editor_toolbar_layout() {
    editor_layout_start(editor_toolbar_layout);
    // Runs first, because the scroll bars below are sized from view_cols and view_rows.
    editor_compute_view();
    const int W = screen_width;
    const int H = screen_height;
    // Buttons are anchored to the right edge. With W = 640, New spans x 564..595 and Info spans
    // 600..631, each 32 by 16.
    editor_button_place(BTN_NEW, W - 76, 4, W - 45, 19);
    editor_button_place(BTN_INFO, W - 40, 4, W - 9, 19);
    editor_button_place(BTN_LOAD, W - 76, 24, W - 45, 39);
    editor_button_place(BTN_SAVE, W - 40, 24, W - 9, 39);
    // Play spans both toolbar columns, 68 pixels wide.
    editor_button_place(BTN_PLAY, W - 76, 44, W - 9, 59);
    editor_button_place(BTN_TILEMAP, W - 76, H - 96, W - 45, H - 81);
    editor_button_place(BTN_OBJECTS, W - 76, H - 80, W - 45, H - 65);
    // The selection box is 32 by 32 and spans two rows, beside Tilemap and Objects.
    editor_button_place(BTN_SELECT, W - 40, H - 96, W - 9, H - 65);
    editor_button_place(BTN_UNDO, W - 76, H - 60, W - 45, H - 45);
    editor_button_place(BTN_REDO, W - 40, H - 60, W - 9, H - 45);
    editor_button_place(BTN_HELP, W - 76, H - 40, W - 45, H - 25);
    editor_button_place(BTN_QUIT, W - 40, H - 40, W - 9, H - 25);
    editor_scroll_buttons_layout();
}

void editor_scroll_markers_place() {
    // w and h are the view's size in pixels at 32 pixels per cell. The bars sit just right of and
    // just below it.
    const int w = static_cast<int>(32 * editor.view_cols);
    const int h = static_cast<int>(32 * editor.view_rows);
    // The marker travels from 32 to w - 56. That span is the w - 64 between the 32-pixel arrows,
    // less the 24-pixel marker. With 20 view columns (w = 640), scroll_x 40 of 80 gives m = 32 +
    // 552*40/80 = 308. Multiplying before dividing keeps the fraction.
    const int m = 32 + static_cast<int>((32 * editor.view_cols - 88) * editor.scroll_x / max_scroll_x());
    const int n = 32 + static_cast<int>((32 * editor.view_rows - 88) * editor.scroll_y / max_scroll_y());
    editor_button_place(BTN_MARKER_X, m, h, m + MARKER_LENGTH - 1, h + 15);
    editor_button_place(BTN_MARKER_Y, w, n, w + 15, n + MARKER_LENGTH - 1);
    // The page areas are 8 pixels thick inside the 16-pixel bar. They run from the arrow's end to
    // the marker and from the marker to w - 33. Continuing the example, page-left is 32..307 and
    // page-right is 332..607.
    editor_button_place(BTN_PAGE_LEFT, 32, h + 4, m - 1, h + 11);
    editor_button_place(BTN_PAGE_RIGHT, m + MARKER_LENGTH, h + 4, w - 33, h + 11);
    editor_button_place(BTN_PAGE_UP, w + 4, 32, w + 11, n - 1);
    editor_button_place(BTN_PAGE_DOWN, w + 4, n + MARKER_LENGTH, w + 11, h - 33);
}

void editor_scroll_buttons_layout() {
    const int w = static_cast<int>(32 * editor.view_cols);
    const int h = static_cast<int>(32 * editor.view_rows);
    // The arrows are 32 long at each end of a bar, so the page areas and marker travel start at 32
    // and end 33 before w or h.
    editor_button_place(BTN_SCROLL_UP, w, 0, w + 15, 31);
    editor_button_place(BTN_SCROLL_DOWN, w, h - 32, w + 15, h - 1);
    editor_button_place(BTN_SCROLL_LEFT, 0, h, 31, h + 15);
    editor_button_place(BTN_SCROLL_RIGHT, w - 32, h, w - 1, h + 15);
    editor_scroll_markers_place();
    // An arrow is disabled at its limit: left and up at 0, right and down at the maximum scroll.
    editor_button_enable(BTN_SCROLL_LEFT, editor.scroll_x != 0);
    editor_button_enable(BTN_SCROLL_UP, editor.scroll_y != 0);
    editor_button_enable(BTN_SCROLL_RIGHT, editor.scroll_x < max_scroll_x());
    editor_button_enable(BTN_SCROLL_DOWN, editor.scroll_y < max_scroll_y());
    const UndoRing &ring = editor_undo_ring();
    // Undo and redo are enabled only while the undo ring holds entries in that direction.
    editor_button_enable(BTN_UNDO, ring.count != 0);
    editor_button_enable(BTN_REDO, ring.redo_count != 0);
}

void editor_info_layout() {
    editor_layout_start(editor_info_layout);
    const int CX = screen_center_x;
    const int H = screen_height;
    // OK and Cancel are 80 by 16, on either side of the centre, 8 pixels above the bottom edge.
    editor_button_place(BTN_INFO_OK, CX - 88, H - 24, CX - 9, H - 9);
    editor_button_place(BTN_INFO_CANCEL, CX + 8, H - 24, CX + 87, H - 9);
    // Each margin row: remove at its left, add at its right, the count framed between them.
    struct Margin {
        // x is relative to the screen centre and y is absolute.
        int remove, add, region, x, y;
    };
    constexpr Margin MARGINS[] = {
        {BTN_TOP_REMOVE, BTN_TOP_ADD, REGION_TOP, -112, 96},
        {BTN_BOTTOM_REMOVE, BTN_BOTTOM_ADD, REGION_BOTTOM, 32, 96},
        {BTN_LEFT_REMOVE, BTN_LEFT_ADD, REGION_LEFT, -112, 120},
        {BTN_RIGHT_REMOVE, BTN_RIGHT_ADD, REGION_RIGHT, 32, 120},
    };
    for (const Margin &m : MARGINS) {
        // The remove button covers the row's first 24 pixels and the add button its last 24. The
        // region spans the whole 96-pixel row, so its message is heard over the count too.
        editor_button_place(m.remove, CX + m.x, m.y, CX + m.x + 23, m.y + 15);
        editor_button_place(m.add, CX + m.x + 72, m.y, CX + m.x + 95, m.y + 15);
        editor_region_place(m.region, CX + m.x, m.y, CX + m.x + 95, m.y + 15);
    }
    for (int k = 0; k < 8; k++)
        editor_region_place(REGION_THEME_FIRST + k, CX - 142 + 36 * k, 32, CX - 111 + 36 * k, 63);
}

void editor_help_layout() {
    editor_layout_start(editor_help_layout);
    const int CX = screen_center_x;
    const int CY = screen_center_y;
    // Prev and Next sit below the rows and Close at the top left, each 32 by 16.
    editor_button_place(BTN_HELP_PREV, CX - 96, CY + 80, CX - 65, CY + 95);
    editor_button_place(BTN_HELP_NEXT, CX + 64, CY + 80, CX + 95, CY + 95);
    editor_button_place(BTN_HELP_CLOSE, CX - 152, CY - 96, CX - 121, CY - 81);
    for (int i = 0; i < EDITOR_HELP_ROWS; i++) {
        // The nine 16-pixel rows start at CY - 72, so the last ends at CY + 71. The key column is
        // 100 pixels wide, then the text 200.
        const int y = CY - 72 + 16 * i;
        editor_region_place(REGION_HELP_KEY_FIRST + i, CX - 152, y, CX - 53, y + 15);
        editor_region_place(REGION_HELP_TEXT_FIRST + i, CX - 48, y, CX + 151, y + 15);
    }
}

void editor_palette_buttons_place() {
    const int CX = screen_center_x;
    const int CY = screen_center_y;
    for (int k = 0; k < EDITOR_GROUP_COUNT; k++)
        editor_button_place(BTN_GROUP_FIRST + k, CX - 160, CY - 48 + 20 * k, CX - 65, CY - 33 + 20 * k);
}

void editor_filedlg_buttons_place(bool save) {
    const int W = screen_width;
    const int H = screen_height;
    const int CX = screen_center_x;
    editor_button_place(BTN_FILES_OK, CX - 88, H - 24, CX - 9, H - 9);
    editor_button_place(BTN_FILES_CANCEL, CX + 8, H - 24, CX + 87, H - 9);
    editor_button_place(BTN_FILES_UP, W - 96, 56, W - 81, 87);
    editor_button_place(BTN_FILES_DOWN, W - 96, H - 87, W - 81, H - 56);
    editor_button_place(BTN_PLACES_UP, W - 24, 56, W - 9, 87);
    editor_button_place(BTN_PLACES_DOWN, W - 24, H - 87, W - 9, H - 56);
    editor_button_place(BTN_PARENT_DIR, 8, 8, 39, 23);
    // Replaces the tooltip setup gave the OK button, so each opening states whether it loads or
    // saves.
    editor_buttons.button[BTN_FILES_OK].tooltip = text_table[save ? TEXT_FILE_SELECT_SAVE : TEXT_FILE_SELECT_LOAD];
    for (int k = 0; k < EDITOR_LIST_ROWS; k++) {
        const int y = 56 + 16 * k;
        // Rows stop before H - 56. For H = 200 only rows 0 to 5 fit (tops 56 to 136), and the
        // later regions stay hidden from the layout start.
        if (y >= H - 56) break;
        editor_region_place(REGION_FILE_FIRST + k, 8, y, W - 96, y + 15);
        editor_region_place(REGION_PLACE_FIRST + k, W - 80, y, W - 24, y + 15);
    }
    // 88 is just below the up arrows, which end at 87, so both markers start at their bar's top.
    editor_filedlg_markers_place(88, 88);
}

void editor_filedlg_markers_place(int files_marker_top, int places_marker_top) {
    const int W = screen_width;
    const int H = screen_height;
    const int f = files_marker_top, p = places_marker_top;
    editor_button_place(BTN_FILES_MARKER, W - 96, f, W - 81, f + MARKER_LENGTH - 1);
    editor_button_place(BTN_PLACES_MARKER, W - 24, p, W - 9, p + MARKER_LENGTH - 1);
    // With a marker at 88, its page-up area runs 88..87 and holds no point. Page-down ends at H -
    // 88, just above the down arrow at H - 87.
    editor_button_place(BTN_FILES_PAGE_UP, W - 92, 88, W - 85, f - 1);
    editor_button_place(BTN_FILES_PAGE_DOWN, W - 92, f + MARKER_LENGTH, W - 85, H - 88);
    editor_button_place(BTN_PLACES_PAGE_UP, W - 20, 88, W - 13, p - 1);
    editor_button_place(BTN_PLACES_PAGE_DOWN, W - 20, p + MARKER_LENGTH, W - 13, H - 88);
}

void editor_new_clicked() { editor_level_new(); }
void editor_mode_tiles() { editor.palette_kind = PALETTE_TILES; }
void editor_mode_objects() { editor.palette_kind = PALETTE_OBJECTS; }
// Leaves the editor by fading to the title state.
void editor_quit() { fade_to_state(STATE_TITLE); }

// The arrows move by 1 cell, or 10 with EDIT_FAST, and the page areas always by 10. These only
// change the scroll position. The markers and arrow states follow when
// editor_scroll_buttons_layout runs.
void editor_scroll_up() { scroll_back(&editor.scroll_y, step_cells()); }
void editor_scroll_down() { scroll_on(&editor.scroll_y, step_cells(), max_scroll_y()); }
void editor_scroll_left() { scroll_back(&editor.scroll_x, step_cells()); }
void editor_scroll_right() { scroll_on(&editor.scroll_x, step_cells(), max_scroll_x()); }
void editor_scroll_up_page() { scroll_back(&editor.scroll_y, PAGE_CELLS); }
void editor_scroll_down_page() { scroll_on(&editor.scroll_y, PAGE_CELLS, max_scroll_y()); }
void editor_scroll_left_page() { scroll_back(&editor.scroll_x, PAGE_CELLS); }
void editor_scroll_right_page() { scroll_on(&editor.scroll_x, PAGE_CELLS, max_scroll_x()); }
