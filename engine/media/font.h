// The bitmap font: 16 x 16 glyph cells cut from PNG pages that "graphics/font/charset" lists, each
// glyph in a lit and a dim colour layer. Text drawing and measuring are in text.h.
#pragma once

#include <cstdint>

#include "engine/media/draw.h"

// The largest character set read; ours is a few kilobytes. A larger one fails as a missing one.
constexpr uint64_t FONT_CHARSET_SIZE_MAX = uint64_t{1} << 20;

constexpr int FONT_CELL = 16;
constexpr uint32_t FONT_MAX_CODE_POINT = 0x10FFFF;
constexpr int FONT_BLOCK_SIZE = 256;
constexpr int FONT_BLOCK_COUNT = (FONT_MAX_CODE_POINT + 1) / FONT_BLOCK_SIZE;  // 4352
constexpr int FONT_KEY_COUNT = 3;
// The width that says a code point has no glyph, in the table and on a charset line alike.
constexpr int FONT_NO_GLYPH = -1;
constexpr int FONT_LAYER_LIT = 0;
constexpr int FONT_LAYER_DIM = 1;

// The page colours that become the font colours; every other page colour is transparent.
constexpr uint32_t FONT_KEY_COLOURS[FONT_KEY_COUNT] = {0xFFFFFF00, 0xFFFF0000, 0xFF000000};

struct Glyph {
    const Sprite *lit;
    const Sprite *dim;
    int width;  // pen advance; FONT_NO_GLYPH while the code point has no glyph
};

// Builds the font from "graphics/font/charset". Missing charset: fatal error 12; a page that does not
// load: fatal error 33 with its path.
void font_load();
// font_load in two steps: the start takes the colours from the settings and reads the font on a
// thread of its own; the finish waits for it and raises, on its caller's thread, the error the read
// found. Nothing may draw or measure text in between.
void font_load_start();
void font_load_finish();
// The glyph images live as long as the program; nothing to free. Called by the shut-down: a font
// still being read is stopped (and waited for) first.
void font_free();
// Whether a fatal error's shut-down left the reader running (it may still read the game data).
bool font_load_abandoned();

// The glyph of `code_point`, or null when it has none (a charset line of width -1 gives none;
// always null past U+10FFFF).
const Glyph *font_glyph(uint32_t code_point);

// The charset reader in pieces, so that a charset can be fed without the file system.
// Returns the image of the page "graphics/font/<name>.png" (the path is given), or null.
using FontPageFn = Sprite *(*)(const char *path);
// Starts a charset: prepares the colour keys and the layer colours from the settings (CGA mode
// included) and forgets the current page.
void font_charset_begin();
// One charset line; the line may be changed (its first word is lower-cased). Pages are only noted
// here.
void font_charset_line(char *line, FontPageFn load_page);
// Loads each page named once, in the order of first naming, cuts the glyph lines from it and frees
// it; then gives the code points their glyphs in the charset's order. A page that its `load_page`
// cannot give is fatal error 33 with its path.
void font_charset_end();
// Forgets every glyph and frees their images (tests only: the game keeps its font to the end).
void font_reset();
