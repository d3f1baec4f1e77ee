// The level title card. Owns the sprite set "graphics/title_card" and the table of letter images by
// character code.
#include "game/flow/titlecard.h"

#include <cstdio>

#include "engine/media/draw.h"
#include "engine/media/sprite.h"
#include "engine/media/video.h"
#include "game/flow/scenes.h"

namespace {

// Per step of `slide`, the bars and the title move this many pixels, so at slide 59 they have
// moved 944 pixels.
constexpr int SLIDE_PIXELS = 16;

struct TitlecardState {
    SpriteSet *set;
    const Sprite *table[TITLECARD_TABLE_SIZE];
    const Sprite *red;
    const Sprite *blue;
};
// One module-wide state. Resetting it with `card = {}` clears the set pointer and every table
// entry, so titlecard_image returns null for every code until the next load.
TitlecardState card;

// Gives the image's width, or TITLECARD_GAP when the code has no image, so spaces and unmapped
// bytes still take up room in the title.
int advance_of(unsigned char c) {
    const Sprite *image = titlecard_image(c);
    return image ? image->width : TITLECARD_GAP;
}

}  // namespace

void titlecard_load() {
    // Releases the set of any earlier load before the state is cleared and reloaded.
    spriteset_free(card.set);
    card = {};
    card.set = spriteset_load("graphics/title_card");
    char name[16];
    for (char c = 'a'; c <= 'z'; c++) {
        std::snprintf(name, sizeof name, "char_%c", c);
        const Sprite *image = spriteset_find_sprite(card.set, name);
        card.table[static_cast<unsigned char>(c)] = image;
        // Upper-case letters share the lower-case image: for 'b', 'b' - 'a' + 'A' is 'B'.
        card.table[static_cast<unsigned char>(c - 'a' + 'A')] = image;
    }
    for (char c = '0'; c <= '9'; c++) {
        std::snprintf(name, sizeof name, "char_%c", c);
        card.table[static_cast<unsigned char>(c)] = spriteset_find_sprite(card.set, name);
    }
    card.table[static_cast<unsigned char>('.')] = spriteset_find_sprite(card.set, "char_point");
    card.table[static_cast<unsigned char>('-')] = spriteset_find_sprite(card.set, "char_minus");
    card.red = spriteset_find_sprite(card.set, "rectangle_red");
    card.blue = spriteset_find_sprite(card.set, "rectangle_blue");
}

void titlecard_draw(int slide) {
    const int d = slide * SLIDE_PIXELS;
    draw_sprite(card.red, screen_width - 128, -d, 0);
    draw_sprite(card.blue, screen_width - 312 - d, screen_center_y, 0);
    const char *title = scene_title();
    if (!title) return;
    int width = 0;
    // The first pass sums the advances so the title can be right-aligned before anything is drawn.
    for (const char *p = title; *p; p++) width += advance_of(static_cast<unsigned char>(*p));
    // The title ends 16 pixels left of the screen edge and moves right by d. For example, with a
    // 640 screen, a width of 200 and slide 0, x starts at 424.
    int x = screen_width - 16 + d - width;
    const int y = screen_center_y - 16;
    for (const char *p = title; *p; p++) {
        const unsigned char c = static_cast<unsigned char>(*p);
        draw_sprite(titlecard_image(c), x, y, 0);
        x += advance_of(c);
    }
}

void titlecard_free() {
    spriteset_free(card.set);
    card = {};
}

// Codes of 128 and above, such as UTF-8 bytes, never index the table and yield null.
const Sprite *titlecard_image(unsigned char c) { return c < TITLECARD_TABLE_SIZE ? card.table[c] : nullptr; }
