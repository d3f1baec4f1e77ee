// The bitmap font: the glyph table (one block of 256 entries per 256 code points, made when the
// charset first names a code point in it) and the glyph images cut from the charset's PNG pages.
#include "engine/media/font.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/core/strlist.h"
#include "engine/core/vfs.h"
#include "engine/media/image.h"
#include "engine/media/video.h"

namespace {

constexpr const char *CHARSET_PATH = "graphics/font/charset";
constexpr const char *TOKEN_SEPARATORS = " \t\n\r\v\f";
constexpr int GLYPH_LINE_MIN_TOKENS = 5;
constexpr long FONT_MAX_ADVANCE = 32767;

struct GlyphBlock {
    Glyph entries[FONT_BLOCK_SIZE];
};

// Glyph images are linked through Sprite::next so that a test can free them.
struct FontState {
    GlyphBlock *blocks[FONT_BLOCK_COUNT];
    Sprite *images;
    Sprite *page;
    uint32_t keys[FONT_KEY_COUNT];
    uint32_t lit[FONT_KEY_COUNT];
    uint32_t dim[FONT_KEY_COUNT];
    // The charset font_load reads and its current line, closed and freed before a page's fatal
    // error, so nothing of the read outlives the error wherever the program goes on after it.
    FileHandle *charset;
    char *line;
};

FontState font;

GlyphBlock *block_for(uint32_t code_point) {
    GlyphBlock *&block = font.blocks[code_point / FONT_BLOCK_SIZE];
    if (!block) {
        block = static_cast<GlyphBlock *>(std::malloc(sizeof(GlyphBlock)));
        if (!block) app_fatal_error(ERR_NOMEMORY);
        for (Glyph &g : block->entries) g = {nullptr, nullptr, -1};
    }
    return block;
}

Sprite *new_glyph_image() {
    Sprite *image = image_new(FONT_CELL, FONT_CELL);
    image->mode = SPRITE_CUTOUT;
    image->next = font.images;
    font.images = image;
    return image;
}

// Whole token as a decimal number (a sign allowed); anything else fails.
bool parse_int(const char *token, long *out) {
    char *end = nullptr;
    *out = std::strtol(token, &end, 10);
    return end != token && *end == '\0';
}

// Hexadecimal, with an optional leading "$".
bool parse_code_point(const char *token, unsigned long *out) {
    if (*token == '$') token++;
    if (!*token || *token == '-' || *token == '+') return false;
    char *end = nullptr;
    *out = std::strtoul(token, &end, 16);
    return *end == '\0';
}

void free_page() {
    image_free(font.page);
    font.page = nullptr;
}

void glyph_line(char **tokens, int count, const char *width_token) {
    long column = 0;
    long row = 0;
    long width = 0;
    if (!parse_int(tokens[1], &column) || !parse_int(tokens[2], &row) || !parse_int(width_token, &width)) return;
    if (!font.page || column < 0 || row < 0) return;
    // Compared by division: a column of 2^62 must not wrap back onto the page.
    if (column >= font.page->width / FONT_CELL || row >= font.page->height / FONT_CELL) return;
    // A pen advance beyond any page only makes the sums of a line's advances overflow.
    if (width > FONT_MAX_ADVANCE) width = FONT_MAX_ADVANCE;
    if (width < -FONT_MAX_ADVANCE) width = -FONT_MAX_ADVANCE;

    Sprite *lit = new_glyph_image();
    Sprite *dim = new_glyph_image();
    const uint32_t *src = font.page->pixels + row * FONT_CELL * font.page->width + column * FONT_CELL;
    for (int y = 0; y < FONT_CELL; y++) {
        for (int x = 0; x < FONT_CELL; x++) {
            const uint32_t pixel = src[y * font.page->width + x];
            uint32_t l = 0;
            uint32_t d = 0;
            for (int k = 0; k < FONT_KEY_COUNT; k++) {
                if (pixel == font.keys[k]) {
                    l = font.lit[k];
                    d = font.dim[k];
                    break;
                }
            }
            lit->pixels[y * FONT_CELL + x] = l;
            dim->pixels[y * FONT_CELL + x] = d;
        }
    }
    for (int i = GLYPH_LINE_MIN_TOKENS; i < count && tokens[i][0] != '#'; i++) {
        unsigned long code_point = 0;
        if (!parse_code_point(tokens[i], &code_point) || code_point > FONT_MAX_CODE_POINT) continue;
        block_for(static_cast<uint32_t>(code_point))->entries[code_point % FONT_BLOCK_SIZE] = {
            lit, dim, static_cast<int>(width)};
    }
}

Sprite *load_game_page(const char *path) { return image_load_png(path); }

void close_charset() {
    (void)file_close(font.charset);
    font.charset = nullptr;
    std::free(font.line);
    font.line = nullptr;
}

}  // namespace

const Glyph *font_glyph(uint32_t code_point) {
    if (code_point > FONT_MAX_CODE_POINT) return nullptr;
    const GlyphBlock *block = font.blocks[code_point / FONT_BLOCK_SIZE];
    if (!block) return nullptr;
    const Glyph *g = &block->entries[code_point % FONT_BLOCK_SIZE];
    return g->lit ? g : nullptr;
}

void font_charset_begin() {
    free_page();
    const bool cga = settings.extra_modes & EXTRA_CGA;
    for (int k = 0; k < FONT_KEY_COUNT; k++) {
        font.keys[k] = FONT_KEY_COLOURS[k];
        font.lit[k] = settings.font_colors[k] | 0xFF000000u;
        font.dim[k] = settings.font_colors[FONT_KEY_COUNT + k] | 0xFF000000u;
        if (cga) {
            font.keys[k] = draw_cga_color(font.keys[k], 0);
            font.lit[k] = draw_cga_color(font.lit[k], 0);
            font.dim[k] = draw_cga_color(font.dim[k], 0);
        }
    }
}

void font_charset_line(char *line, FontPageFn load_page) {
    // Every token counts: a glyph line may list any number of code points.
    std::vector<char *> words;
    char *save = nullptr;
    for (char *t = strtok_r(line, TOKEN_SEPARATORS, &save); t; t = strtok_r(nullptr, TOKEN_SEPARATORS, &save))
        words.push_back(t);
    if (words.empty()) return;
    char **tokens = words.data();
    const int count = static_cast<int>(words.size());

    if (word_is_name(tokens[0])) {
        char path[80];
        std::snprintf(path, sizeof path, "graphics/font/%s.png", tokens[0]);
        free_page();
        font.page = load_page(path);
        if (!font.page) {
            close_charset();
            app_fatal_error(ERR_UNKNOWN, path);
        }
        return;
    }
    if (std::strcmp(tokens[0], "-") == 0 && count >= GLYPH_LINE_MIN_TOKENS && std::strcmp(tokens[4], ">") == 0)
        glyph_line(tokens, count, tokens[3]);
}

void font_charset_end() { free_page(); }

void font_load() {
    font.charset = file_open_game_within(CHARSET_PATH, FONT_CHARSET_SIZE_MAX);
    if (!font.charset) app_fatal_error(ERR_LOADFONT);
    font_charset_begin();
    while ((font.line = file_read_line(font.charset))) {
        font_charset_line(font.line, load_game_page);
        std::free(font.line);
        font.line = nullptr;
    }
    const bool failed = file_read_failed(font.charset);
    close_charset();
    font_charset_end();
    if (failed) app_fatal_error(ERR_LOADFONT);
}

void font_free() {}

void font_reset() {
    free_page();
    for (GlyphBlock *&block : font.blocks) {
        std::free(block);
        block = nullptr;
    }
    while (Sprite *image = font.images) {
        font.images = image->next;
        image_free(image);
    }
}
