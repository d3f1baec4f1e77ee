// Text drawing and measuring with the bitmap font, the "{param}" substitution, and the UTF-8 and
// UTF-16 routines used by the rest of the program.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int TEXT_LINE_HEIGHT = 16;
constexpr int TEXT_SPACE_ADVANCE = 4;
constexpr uint32_t UTF8_REPLACEMENT = 0xFFFD;

// Row * 3 + column: column 0 left, 1 centre, 2 right; row 0 top, 1 middle, 2 bottom.
enum TextAlign : int {
    ALIGN_TOP_LEFT = 0,
    ALIGN_TOP_CENTER = 1,
    ALIGN_TOP_RIGHT = 2,
    ALIGN_MIDDLE_LEFT = 3,
    ALIGN_CENTER = 4,
    ALIGN_MIDDLE_RIGHT = 5,
    ALIGN_BOTTOM_LEFT = 6,
    ALIGN_BOTTOM_CENTER = 7,
    ALIGN_BOTTOM_RIGHT = 8,
};

// Draws UTF-8 text with layer 0 (lit) or 1 (dim); the block is aligned by its widest line and every
// line starts at the same x. Nothing in audio mode or for a null text.
void text_draw(const char *text, int x, int y, int layer, int align);
// The first "{param}" replaced by the decimal value, or by the string (null counts as empty).
void text_draw_int(const char *text, int value, int x, int y, int layer, int align);
void text_draw_str(const char *text, const char *param, int x, int y, int layer, int align);
// The number of characters of the decimal form of `value`.
int text_int_length(int value);

// A new string (free it with free) holding `text` with its first "{param}" replaced by `param` (null
// counts as empty); a copy when there is none, "" for a null text. Out of memory: fatal error 1.
char *text_replace_param(const char *text, const char *param);

// Pixels of the widest line; 0 for null.
int text_width(const char *text);
// 16 per line; the text must not be null.
int text_height(const char *text);
// The advance of the first `count` characters, newlines included as ordinary characters; 0 for null.
int text_width_n(const char *text, int count);
// How many whole characters from the start fit in `max_width` pixels.
int text_fit(const char *text, int max_width);
// The pen advance of one code point.
int text_advance(uint32_t code_point);

// A character is one byte and every 10xxxxxx byte right after it.
uint32_t utf8_decode(const char *p);
int utf8_char_bytes(const char *p);
int utf8_length(const char *text);
// The start of character number `count`, or the terminator when the text is shorter; null for null.
const char *utf8_skip(const char *text, int count);

// New strings (free them with free). Out of memory: fatal error 1.
char *utf8_from_utf16(const uint16_t *wide);
uint16_t *utf8_to_utf16(const char *text);
