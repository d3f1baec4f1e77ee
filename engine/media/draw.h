// Drawing into the framebuffer: the image record, fills, lines, rectangles and the sprite blitter,
// all clipped at the four edges of the logical screen; and the fixed sine and cosine tables.
#pragma once

#include <cstdint>

enum SpriteMode : uint8_t {
    SPRITE_CUTOUT = 0,  // drawn whole where bit 31 is set
    SPRITE_OPAQUE = 1,  // every pixel copied
    SPRITE_ALPHA = 2,   // alpha 255 copied, 0 skipped, else blended
};

struct Sprite {
    uint32_t *pixels;  // width x height words 0xAARRGGBB, owned
    uint16_t width;
    uint16_t height;
    uint8_t mode;      // SpriteMode bits; bit 0 wins over bit 1
    Sprite *next;      // next image of the same sprite set
    const char *name;  // points into the set's file list; null for a loose image
    uint8_t name_sum;  // 8-bit sum of the name's bytes
};

// No pixels, 0 x 0, opaque: returned for missing names; drawing it draws nothing. Never freed.
extern Sprite sprite_placeholder;

// A full turn in 256 steps, 1.0 = 256.
extern const int16_t sin_table[256];
extern const int16_t cos_table[256];

// The 8-bit wrapping byte sum of a name.
uint8_t draw_name_sum(const char *name);

// Coordinates are logical pixels, end coordinates inclusive. Outside CGA mode the colour is stored
// unchanged; in CGA mode every pixel takes draw_cga_color(colour, (x + y) & 1).
void draw_fill_screen(uint32_t colour);
void draw_pixel(int x, int y, uint32_t colour);
void draw_hline(int x1, int y, int x2, uint32_t colour);
void draw_vline(int x, int y1, int y2, uint32_t colour);
void draw_rect(int x1, int y1, int x2, int y2, uint32_t colour);
void draw_fill_rect(int x1, int y1, int x2, int y2, uint32_t colour);

constexpr int FLIP_H = 1;
constexpr int FLIP_V = 2;
// Top-left corner at (x, y); flip bit 0 mirrors horizontally, bit 1 vertically. Nothing in audio
// mode or for a null image.
void draw_sprite(const Sprite *image, int x, int y, int flip);
