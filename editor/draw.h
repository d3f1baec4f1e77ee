// The editor's drawing (the state-2 draw callback), its sprites, and the pieces of the shared look
// that every dialog's drawing uses: the sunken frame, the buttons, the scroll bars' page areas, a centred
// sprite and the lit label of the hovered button.
#pragma once

#include <cstdint>

#include "game/world/level.h"

struct Sprite;

// The sprites the editor draws with, looked up by name once the three sets are loaded (a name a set
// lacks gives the empty placeholder, which draws nothing).
struct EditorSprites {
    const Sprite *blank_tile;
    const Sprite *digits[10];
    const Sprite *spawn;
    const Sprite *folder;
    const Sprite *tiles[TILE_TYPE_COUNT];           // tile 0 has none
    const Sprite *themes[8];
    const Sprite *objects[LEVEL_OBJECT_CODE_COUNT];  // on the map; code 0 has none
    const Sprite *previews[LEVEL_OBJECT_CODE_COUNT]; // in the palette and the selection box
};

extern EditorSprites editor_sprites;

// The interface's colours.
constexpr uint32_t EDITOR_BACKGROUND = 0x606060;
constexpr uint32_t EDITOR_FRAME_LIGHT = 0x808080;
constexpr uint32_t EDITOR_FRAME_DARK = 0x404040;
constexpr uint32_t EDITOR_CORNER_DARK = 0x202020;
constexpr uint32_t EDITOR_FIELD = 0xa0a0a0;  // also the frame's light corner
constexpr uint32_t EDITOR_HIGHLIGHT = 0xc0c0c0;
constexpr uint32_t EDITOR_CARET = 0xffffff;

// Looks the sprites up in editor.gui_set, obj_set and preview_set (the init, after loading them).
void editor_sprites_lookup();

// A sunken frame around (x1, y1)-(x2, y2).
void editor_sunken_frame(int x1, int y1, int x2, int y2);
// Every button that is shown, with the sprite of its state.
void editor_draw_buttons();
// A page area of a scroll bar: dark while it is pressed and hovered, else light.
void editor_draw_page_area(int id);
// The sprite (null: nothing) centred on (cx, cy), halves rounded down.
void editor_draw_centred(const Sprite *s, int cx, int cy, int flip);
// The text layer of a button's label (OK, cancel): 0, lit, while the pointer is over the button, else 1.
[[nodiscard]] int editor_label_layer(int id);
// The popup's box: (x1, y1)-(x2, y2) around its text, centred on the screen.
void editor_popup_box(int *x1, int *y1, int *x2, int *y2);
// Where a hovered button's tooltip goes: bottom-centred under the panel at (W - 42, H - 4), moved
// left as far as a longer text needs to stay on the screen. The box holds the text's advance.
void editor_tooltip_box(const char *text, int *x1, int *y1, int *x2, int *y2);
// Hands the screen reader what lies under the pointer: the popup's text, the hovered button's tooltip,
// or the messages of the hover regions there.
void editor_reader_texts();

// The level info dialog and the help page.
void editor_info_draw();
void editor_help_draw();
