// Text drawing and measuring with the bitmap font, "{param}" substitution, and the UTF-8 and UTF-16
// routines. Every routine steps by characters: one byte plus all the 10xxxxxx bytes right after it.
#include "engine/media/text.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/font.h"

namespace {

// Only the first occurrence is ever replaced, and PARAM_LENGTH must stay equal to the length of
// PARAM, because text_replace_param uses it to skip the token and to size the text after it.
constexpr const char *PARAM = "{param}";
constexpr size_t PARAM_LENGTH = 7;

// A continuation byte has 10 as its top two bits; every stepping routine below treats a run of
// them as part of the character before it.
bool is_continuation(unsigned char c) { return (c & 0xC0) == 0x80; }

// The glyph drawn for a code point: its own, else the "?" glyph, else none.
const Glyph *glyph_or_fallback(uint32_t code_point) {
    // A null result from font_glyph means the font lacks the code point; when even '?' is missing
    // the result stays null and callers advance by TEXT_SPACE_ADVANCE.
    const Glyph *g = font_glyph(code_point);
    return g ? g : font_glyph('?');
}

// Callers use the result without a null check; running out of memory goes to ERR_NOMEMORY instead.
void *checked_malloc(size_t size) {
    void *p = std::malloc(size);
    if (!p) app_fatal_error(ERR_NOMEMORY);
    return p;
}

}  // namespace

// The lead byte fixes how many continuation bytes follow and the smallest value that length may
// hold. For example, E2 82 AC gives 2, then 0x82, then 0x20AC, which is at least 0x800 and is
// returned. A stray continuation byte or a lead of F8 or above gives UTF8_REPLACEMENT.
uint32_t utf8_decode(const char *text) {
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    const unsigned char c = p[0];
    if (c < 0x80) return c;
    int extra;
    uint32_t value;
    uint32_t minimum;
    if ((c & 0xE0) == 0xC0) {
        extra = 1;
        value = c & 0x1F;
        minimum = 0x80;
    } else if ((c & 0xF0) == 0xE0) {
        extra = 2;
        value = c & 0x0F;
        minimum = 0x800;
    } else if ((c & 0xF8) == 0xF0) {
        extra = 3;
        value = c & 0x07;
        minimum = 0x10000;
    } else {
        return UTF8_REPLACEMENT;
    }
    // A missing continuation (the terminator included) ends the check before reading further.
    for (int i = 1; i <= extra; i++) {
        if (!is_continuation(p[i])) return UTF8_REPLACEMENT;
        value = (value << 6) | (p[i] & 0x3F);
    }
    // Rejects overlong forms: C0 80 decodes to 0, which is below 0x80 and so becomes the
    // replacement.
    return value >= minimum ? value : UTF8_REPLACEMENT;
}

// The count comes from the continuation bytes that are actually present, not from the lead byte.
// p[1] is read unconditionally, so callers pass only a byte that is not the terminator.
int utf8_char_bytes(const char *text) {
    const auto *p = reinterpret_cast<const unsigned char *>(text);
    int n = 1;
    while (is_continuation(p[n])) n++;
    return n;
}

int utf8_length(const char *text) {
    if (!text) return 0;
    int count = 0;
    for (const char *p = text; *p; p += utf8_char_bytes(p)) count++;
    return count;
}

const char *utf8_skip(const char *text, int count) {
    if (!text) return nullptr;
    const char *p = text;
    for (int i = 0; i < count && *p; i++) p += utf8_char_bytes(p);
    return p;
}

// Sizing and writing apply the same pairing rule, so the byte count matches what is written. A
// lone surrogate counts 3 because it is written as U+FFFD.
char *utf8_from_utf16(const uint16_t *wide) {
    size_t size = 1;
    for (size_t i = 0; wide[i]; i++) {
        const uint16_t u = wide[i];
        // wide[i + 1] is at worst the terminator, which fails the low-surrogate test.
        if (u >= 0xD800 && u <= 0xDBFF && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            size += 4;
            i++;
        } else if (u >= 0xD800 && u <= 0xDFFF) {
            size += 3;
        } else {
            size += u < 0x80 ? 1 : u < 0x800 ? 2 : 3;
        }
    }
    auto *out = static_cast<unsigned char *>(checked_malloc(size));
    unsigned char *o = out;
    for (size_t i = 0; wide[i]; i++) {
        uint32_t v = wide[i];
        if (v >= 0xD800 && v <= 0xDBFF && wide[i + 1] >= 0xDC00 && wide[i + 1] <= 0xDFFF) {
            // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600, which is written as four bytes.
            v = 0x10000 + ((v - 0xD800) << 10) + (wide[i + 1] - 0xDC00u);
            i++;
        } else if (v >= 0xD800 && v <= 0xDFFF) {
            v = UTF8_REPLACEMENT;
        }
        if (v < 0x80) {
            *o++ = static_cast<unsigned char>(v);
        } else if (v < 0x800) {
            *o++ = static_cast<unsigned char>(0xC0 | (v >> 6));
            *o++ = static_cast<unsigned char>(0x80 | (v & 0x3F));
        } else if (v < 0x10000) {
            *o++ = static_cast<unsigned char>(0xE0 | (v >> 12));
            *o++ = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (v & 0x3F));
        } else {
            *o++ = static_cast<unsigned char>(0xF0 | (v >> 18));
            *o++ = static_cast<unsigned char>(0x80 | ((v >> 12) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | ((v >> 6) & 0x3F));
            *o++ = static_cast<unsigned char>(0x80 | (v & 0x3F));
        }
    }
    *o = '\0';
    return reinterpret_cast<char *>(out);
}

uint16_t *utf8_to_utf16(const char *text) {
    const int characters = utf8_length(text);
    // Each character yields at most a surrogate pair, so two units per character plus the
    // terminator always suffice.
    auto *out = static_cast<uint16_t *>(checked_malloc((2 * static_cast<size_t>(characters) + 1) * sizeof(uint16_t)));
    uint16_t *o = out;
    for (const char *p = text; *p; p += utf8_char_bytes(p)) {
        uint32_t v = utf8_decode(p);
        // The decoder passes values up to 0x1FFFFF, which no surrogate pair can carry.
        if (v > 0x10FFFF) v = UTF8_REPLACEMENT;
        // 0x1F600 splits into 0xD800 | 0x3D and 0xDC00 | 0x200, giving D83D DE00.
        if (v < 0x10000) {
            *o++ = static_cast<uint16_t>(v);
        } else {
            *o++ = static_cast<uint16_t>(((v - 0x10000) >> 10) | 0xD800);
            *o++ = static_cast<uint16_t>((v & 0x3FF) | 0xDC00);
        }
    }
    *o = 0;
    return out;
}

int text_advance(uint32_t code_point) {
    if (code_point == ' ') return TEXT_SPACE_ADVANCE;
    const Glyph *g = glyph_or_fallback(code_point);
    return g ? g->width : TEXT_SPACE_ADVANCE;
}

// The pen returns to 0 at each newline and the widest value reached is kept, so "ab\nabc" measures
// its second line.
int text_width(const char *text) {
    if (!text) return 0;
    int widest = 0;
    int pen = 0;
    for (const char *p = text; *p; p += utf8_char_bytes(p)) {
        if (*p == '\n') {
            pen = 0;
            continue;
        }
        pen += text_advance(utf8_decode(p));
        if (pen > widest) widest = pen;
    }
    return widest;
}

// A byte scan is enough here because a newline byte is never a continuation byte. "a\nb" gives 32.
int text_height(const char *text) {
    int height = TEXT_LINE_HEIGHT;
    for (const char *p = text; *p; p++)
        if (*p == '\n') height += TEXT_LINE_HEIGHT;
    return height;
}

int text_width_n(const char *text, int count) {
    if (!text) return 0;
    int pen = 0;
    const char *p = text;
    // A newline here is measured through text_advance like any other character and does not reset
    // the pen.
    for (int i = 0; i < count && *p; i++, p += utf8_char_bytes(p)) pen += text_advance(utf8_decode(p));
    return pen;
}

// Counting stops at the first character that crosses the limit. With advances 5, 5, 5 and a limit
// of 12 the result is 2. A non-positive limit gives 0.
int text_fit(const char *text, int max_width) {
    if (!text || max_width <= 0) return 0;
    int pen = 0;
    int count = 0;
    for (const char *p = text; *p; p += utf8_char_bytes(p)) {
        pen += text_advance(utf8_decode(p));
        if (pen > max_width) break;
        count++;
    }
    return count;
}

void text_draw(const char *text, int x, int y, int layer, int align) {
    if (!text || (settings.flags & FLAG_AUDIO_MODE)) return;
    // Out-of-range values draw top-left. ALIGN_CENTER (4) gives row 1 and column 1, which shifts
    // the text up by half its height and left by half its widest line.
    if (align < ALIGN_TOP_LEFT || align > ALIGN_BOTTOM_RIGHT) align = ALIGN_TOP_LEFT;
    const int row = align / 3;
    const int column = align % 3;
    if (row == 1) y -= text_height(text) / 2;
    if (row == 2) y -= text_height(text);
    if (column == 1) x -= text_width(text) / 2;
    if (column == 2) x -= text_width(text);

    int pen_x = x;
    int pen_y = y;
    for (const char *p = text; *p; p += utf8_char_bytes(p)) {
        if (*p == '\n') {
            pen_x = x;
            pen_y += TEXT_LINE_HEIGHT;
            continue;
        }
        if (*p == ' ') {
            pen_x += TEXT_SPACE_ADVANCE;
            continue;
        }
        const Glyph *g = glyph_or_fallback(utf8_decode(p));
        if (!g) {
            pen_x += TEXT_SPACE_ADVANCE;
            continue;
        }
        // For any other layer nothing is drawn, and each glyph advances the pen by
        // TEXT_SPACE_ADVANCE instead of its own width.
        if (layer == FONT_LAYER_LIT || layer == FONT_LAYER_DIM) {
            draw_sprite(layer == FONT_LAYER_LIT ? g->lit : g->dim, pen_x, pen_y, 0);
            pen_x += g->width;
        } else {
            pen_x += TEXT_SPACE_ADVANCE;
        }
    }
}

char *text_replace_param(const char *text, const char *param) {
    if (!text) text = "";
    if (!param) param = "";
    const char *at = std::strstr(text, PARAM);
    const size_t length = std::strlen(text);
    if (!at) {
        char *copy = static_cast<char *>(checked_malloc(length + 1));
        std::memcpy(copy, text, length + 1);
        return copy;
    }
    const size_t before = static_cast<size_t>(at - text);
    const size_t param_length = std::strlen(param);
    // "Lives: {param}!" with "3" gives before 7 and after 1; the allocation is 10 bytes for
    // "Lives: 3!" plus its terminator.
    const size_t after = length - before - PARAM_LENGTH;
    char *out = static_cast<char *>(checked_malloc(before + param_length + after + 1));
    std::memcpy(out, text, before);
    std::memcpy(out + before, param, param_length);
    // The extra byte copies the terminator of the original text.
    std::memcpy(out + before + param_length, at + PARAM_LENGTH, after + 1);
    return out;
}

void text_draw_int(const char *text, int value, int x, int y, int layer, int align) {
    // 16 bytes hold any 32-bit int, since "-2147483648" is 11 characters.
    char number[16];
    std::snprintf(number, sizeof number, "%d", value);
    text_draw_str(text, number, x, y, layer, align);
}

void text_draw_str(const char *text, const char *param, int x, int y, int layer, int align) {
    if (!text) return;
    // A null param becomes an empty string inside text_replace_param. The copy is freed after
    // drawing, so text_draw must not keep the pointer.
    char *formatted = text_replace_param(text, param);
    text_draw(formatted, x, y, layer, align);
    std::free(formatted);
}

int text_int_length(int value) {
    char number[16];
    // snprintf returns the character count without the terminator; -42 gives 3.
    return std::snprintf(number, sizeof number, "%d", value);
}
