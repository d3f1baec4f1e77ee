// The drawing of the level info dialog (the theme thumbnails with the chosen one ringed in the
// tuning file's box colours, the four margins and the two sizes) and of the help pages.
#include <cstdio>

#include "editor/buttons.h"
#include "editor/document.h"
#include "editor/draw.h"
#include "editor/editor.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/input.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "engine/media/video.h"

namespace {

// Horizontal step between theme thumbnails: each sunken frame spans x-1 to x+32, so neighbouring
// frames leave a two-pixel gap.
constexpr int THEME_PITCH = 36;

// A margin as the dialog shows it: "+3", "-2", and "0" without a sign.
void format_margin(char *out, size_t size, int value) {
    // "%+d" would print "+0" for zero, so zero gets its own branch.
    if (value == 0) std::snprintf(out, size, "0");
    else std::snprintf(out, size, "%+d", value);
}

// One help line: `key` and `text` are text_table ids for the key column and the description
// column.
struct HelpRow {
    int key;
    int text;
};

// The three help pages (a row with key -1 is empty).
constexpr HelpRow HELP_PAGES[3][EDITOR_HELP_ROWS] = {
    {{TEXT_EDITOR_HELP_SCROLL_1, TEXT_EDITOR_HELP_SCROLL_2},
     {TEXT_EDITOR_HELP_FAST_1, TEXT_EDITOR_HELP_FAST_2},
     {TEXT_EDITOR_HELP_DRAW_1, TEXT_EDITOR_HELP_DRAW_2},
     {TEXT_EDITOR_HELP_ERASE_1, TEXT_EDITOR_HELP_ERASE_2},
     {TEXT_EDITOR_HELP_COPY_1, TEXT_EDITOR_HELP_COPY_2},
     {TEXT_EDITOR_HELP_START_1, TEXT_EDITOR_HELP_START_2},
     {TEXT_EDITOR_HELP_FLIP_1, TEXT_EDITOR_HELP_FLIP_2},
     {TEXT_EDITOR_HELP_SELECT_1A, TEXT_EDITOR_HELP_SELECT_2},
     {TEXT_EDITOR_HELP_SELECT_1B, TEXT_EDITOR_HELP_SELECT_2B}},
    {{TEXT_EDITOR_HELP_NEW_1, TEXT_EDITOR_HELP_NEW_2},
     {TEXT_EDITOR_HELP_LOAD_1, TEXT_EDITOR_HELP_LOAD_2},
     {TEXT_EDITOR_HELP_SAVE_1, TEXT_EDITOR_HELP_SAVE_2},
     {TEXT_EDITOR_HELP_INFO_1, TEXT_EDITOR_HELP_INFO_2},
     {TEXT_EDITOR_HELP_PLAY_1, TEXT_EDITOR_HELP_PLAY_2},
     {TEXT_EDITOR_HELP_TILEMAP_1, TEXT_EDITOR_HELP_TILEMAP_2},
     {TEXT_EDITOR_HELP_OBJECTS_1, TEXT_EDITOR_HELP_OBJECTS_2},
     {-1, -1},
     {-1, -1}},
    {{TEXT_EDITOR_HELP_HELP_1, TEXT_EDITOR_HELP_HELP_2},
     {TEXT_EDITOR_HELP_QUIT_1, TEXT_EDITOR_HELP_QUIT_2},
     {-1, -1},
     {-1, -1},
     {-1, -1},
     {-1, -1},
     {-1, -1},
     {-1, -1},
     {-1, -1}},
};

// Gives an empty string for a null table entry, so text_draw_str always receives a valid pointer
// for the theme name.
const char *text_of(int id) { return text_table[id] ? text_table[id] : ""; }

}  // namespace

// Draws the pending choices in editor.info rather than the level; only the current-size line reads
// editor_level. It also copies the four margins into their hover regions.
void editor_info_draw() {
    const int CX = screen_center_x;
    const int H = screen_height;
    const EditorInfo &info = editor.info;
    // An out-of-range theme falls back to 0, so both the name lookup and the ring's position stay
    // within the THEME_COUNT thumbnails.
    const uint32_t theme = info.theme < THEME_COUNT ? info.theme : 0;
    // Theme names are read as TEXT_LEVEL_THEMES_VIRTUAL plus the theme number, so the name ids
    // must run consecutively in theme order.
    text_draw_str(text_table[TEXT_LEVEL_INFO_LEVEL_THEME], text_of(TEXT_LEVEL_THEMES_VIRTUAL + int(theme)), CX, 16, 0, 4);
    for (int i = 0; i < THEME_COUNT; i++) {
        // Theme 0 sits at CX-142, theme 1 at CX-106, and so on in steps of THEME_PITCH.
        const int x = CX - 142 + THEME_PITCH * i;
        editor_sunken_frame(x - 1, 31, x + 32, 64);
        draw_sprite(editor_sprites.themes[i], x, 32, 0);
    }
    // P-142 equals the chosen thumbnail's x. For theme 2, P is CX+72 and P-142 is CX-70, which is
    // the x of thumbnail 2.
    const int P = CX + THEME_PITCH * int(theme);
    // lit_1 colours the two middle rings, lit_2 the innermost and outermost, and lit_3 the line
    // under the ring.
    const uint32_t lit_1 = settings.box_colors[0], lit_2 = settings.box_colors[1], lit_3 = settings.box_colors[2];
    // The rings run from x+1..x+30 (inside the thumbnail) out to x-2..x+33 (outside its sunken
    // frame), one pixel apart, and are drawn innermost first.
    draw_rect(P - 141, 33, P - 112, 62, lit_2);
    draw_rect(P - 142, 32, P - 111, 63, lit_1);
    draw_rect(P - 143, 31, P - 110, 64, lit_1);
    draw_rect(P - 144, 30, P - 109, 65, lit_2);
    // The line sits one row below the outer ring's bottom edge at y 65, across the ring's full
    // width.
    draw_hline(P - 144, 66, P - 109, lit_3);

    text_draw(text_table[TEXT_LEVEL_INFO_MAP_SIZE], CX, 80, 0, 4);
    // The arrows label the margin frames: up and down sit beside the top and bottom frames (y
    // 96-111), left and right beside the left and right frames (y 120-135).
    text_draw("↑", CX - 128, 104, 0, 4);
    text_draw("↓", CX + 16, 104, 0, 4);
    text_draw("←", CX - 128, 128, 0, 4);
    text_draw("→", CX + 16, 128, 0, 4);
    // Top and left share the left column (CX-88) and bottom and right the right column (CX+56).
    // Each frame is 48 by 16 pixels, with its number centred at +24, +8.
    const struct {
        int value, x, y;
    } margins[] = {{info.top, -88, 96}, {info.bottom, 56, 96}, {info.left, -88, 120}, {info.right, 56, 120}};
    for (const auto &m : margins) {
        // 16 bytes hold any int32 together with its sign.
        char number[16];
        format_margin(number, sizeof number, m.value);
        editor_sunken_frame(CX + m.x, m.y, CX + m.x + 47, m.y + 15);
        text_draw(number, CX + m.x + 24, m.y + 8, 0, 4);
    }
    // Reused for both size lines. Two 10-digit numbers plus the two-byte UTF-8 "×" and the
    // terminator need 23 bytes.
    char size[32];
    text_draw(text_table[TEXT_LEVEL_INFO_CURRENT_SIZE], CX, 160, 0, 5);
    std::snprintf(size, sizeof size, "%u×%u", editor_level.width, editor_level.height);
    text_draw(size, CX + 16, 160, 0, 3);
    text_draw(text_table[TEXT_LEVEL_INFO_NEW_SIZE], CX, 176, 0, 5);
    std::snprintf(size, sizeof size, "%u×%u", info.width, info.height);
    text_draw(size, CX + 16, 176, 0, 3);

    editor_draw_buttons();
    text_draw(text_table[TEXT_LEVEL_INFO_APPLY], CX - 48, H - 16, editor_label_layer(BTN_INFO_OK), 4);
    text_draw(text_table[TEXT_LEVEL_INFO_CANCEL], CX + 48, H - 16, editor_label_layer(BTN_INFO_CANCEL), 4);
    // Rewritten on every draw so the hover numbers follow each add or remove of a margin.
    editor_hover_regions[REGION_TOP].number = info.top;
    editor_hover_regions[REGION_BOTTOM].number = info.bottom;
    editor_hover_regions[REGION_LEFT].number = info.left;
    editor_hover_regions[REGION_RIGHT].number = info.right;
}

// All hover messages are cleared first, so empty rows and an out-of-range page leave no text from
// the page shown before.
void editor_help_draw() {
    const int CX = screen_center_x;
    const int CY = screen_center_y;
    for (int i = 0; i < EDITOR_HELP_ROWS; i++) {
        editor_hover_regions[REGION_HELP_KEY_FIRST + i].message = "";
        editor_hover_regions[REGION_HELP_TEXT_FIRST + i].message = "";
    }
    for (int i = 0; i < EDITOR_HELP_ROWS; i++) {
        // The frames are 16 pixels high and start at CY-72. The text below is drawn at CY-64+16i,
        // the vertical centre of its row's frames.
        const int y = CY - 72 + 16 * i;
        editor_sunken_frame(CX - 152, y, CX - 53, y + 15);
        editor_sunken_frame(CX - 48, y, CX + 151, y + 15);
    }
    const int page = editor.help_page;
    if (page >= 0 && page < 3) {
        for (int i = 0; i < EDITOR_HELP_ROWS; i++) {
            const HelpRow &row = HELP_PAGES[page][i];
            // Key -1 marks an empty row: its frames are still drawn, but it gets no text and no
            // hover message.
            if (row.key < 0) continue;
            const int y = CY - 64 + 16 * i;
            text_draw(text_table[row.key], CX - 60, y, 0, 5);
            text_draw(text_table[row.text], CX - 40, y, 0, 3);
            editor_hover_regions[REGION_HELP_KEY_FIRST + i].message = text_table[row.key];
            editor_hover_regions[REGION_HELP_TEXT_FIRST + i].message = text_table[row.text];
        }
    } else {
        text_draw("???", CX, CY, 0, 4);
    }
    editor_draw_buttons();
    text_draw(text_table[TEXT_EDITOR_HELP_TITLE], CX, CY - 88, 0, 4);
    // The page number is shown 1-based: help_page 0 reads as page 1.
    text_draw_int(text_table[TEXT_EDITOR_HELP_PAGE], page + 1, CX, CY + 88, 0, 4);
}
