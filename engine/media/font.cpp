// The bitmap font: the glyph table (one block of 256 entries per 256 code points, made when the
// charset first names a code point in it) and the glyph images cut from the charset's PNG pages.
// The charset is read whole first and each page it names is decoded once afterwards, however often
// and in whatever order its lines come back to it.
#include "engine/media/font.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/keyed_hash.h"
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

// A page the charset named, in the order of first naming.
struct PageUse {
    std::string path;
    FontPageFn load;
    int first_line;  // the first glyph line cut from it, -1 for none
    int last_line;
};

// A glyph line as read, cut from its page once every line is in.
struct GlyphLine {
    int next_on_page;  // the next glyph line of the same page, -1 at the end
    long column;
    long row;
    long width;
    size_t first_code_point;  // into CharsetRead::code_points
    size_t code_point_count;
    const Sprite *lit;  // null while not cut, or when its cell lies off the page
    const Sprite *dim;
};

struct CharsetRead {
    std::vector<PageUse> pages;
    std::unordered_map<std::string, int, KeyedNameHash> page_by_path;  // the charset file's names
    int current_page = -1;
    std::vector<GlyphLine> lines;
    std::vector<uint32_t> code_points;
};

// Glyph images are linked through Sprite::next so that a test can free them.
struct FontState {
    GlyphBlock *blocks[FONT_BLOCK_COUNT];
    Sprite *images;
    Sprite *page;
    CharsetRead read;
    uint32_t keys[FONT_KEY_COUNT];
    uint32_t lit[FONT_KEY_COUNT];
    uint32_t dim[FONT_KEY_COUNT];
    // The charset font_load reads and its current line, and what was read of it: all closed and
    // freed before a fatal error, so nothing of the read outlives the error wherever the program
    // goes on after it.
    FileHandle *charset;
    char *line;
};

FontState font;

constexpr int FATAL_STOP_WAIT_MS = 1000;

// The font read on a thread of its own while start-up brings the window, input and sound up. The
// errors it finds wait for font_load_finish, which raises them on its own thread where font_load
// stood, so they come in start-up's order. Out of memory ends the game from the thread at once, as
// it does anywhere.
struct FontLoad {
    std::thread thread;
    bool pending = false;
    std::atomic<bool> done{false};
    // Asked by a shut-down that comes before the font is in (a fatal error of start-up): the reader
    // stops at its next line or page.
    std::atomic<bool> stop{false};
    // Left reading by a fatal error's shut-down that could not wait for it.
    std::atomic<bool> abandoned{false};
    int error = 0;
    char error_path[80] = {};
};

// Never destroyed: a thread left reading by a fatal error must not meet a destroyed std::thread.
union FontLoadStorage {
    FontLoad load;
    FontLoadStorage() : load() {}
    ~FontLoadStorage() {}
};
FontLoadStorage load_storage;

FontLoad &font_load_state() { return load_storage.load; }

GlyphBlock *block_for(uint32_t code_point) {
    GlyphBlock *&block = font.blocks[code_point / FONT_BLOCK_SIZE];
    if (!block) {
        block = static_cast<GlyphBlock *>(std::malloc(sizeof(GlyphBlock)));
        if (!block) app_fatal_error(ERR_NOMEMORY);
        for (Glyph &g : block->entries) g = {nullptr, nullptr, FONT_NO_GLYPH};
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

void forget_read() { font.read = CharsetRead{}; }

void glyph_line(char **tokens, int count, const char *width_token) {
    long column = 0;
    long row = 0;
    long width = 0;
    if (!parse_int(tokens[1], &column) || !parse_int(tokens[2], &row) || !parse_int(width_token, &width)) return;
    if (font.read.current_page < 0 || column < 0 || row < 0) return;
    // A pen advance beyond any page only makes the sums of a line's advances overflow.
    if (width > FONT_MAX_ADVANCE) width = FONT_MAX_ADVANCE;
    if (width < -FONT_MAX_ADVANCE) width = -FONT_MAX_ADVANCE;

    CharsetRead &read = font.read;
    const size_t first = read.code_points.size();
    for (int i = GLYPH_LINE_MIN_TOKENS; i < count && tokens[i][0] != '#'; i++) {
        unsigned long code_point = 0;
        if (!parse_code_point(tokens[i], &code_point) || code_point > FONT_MAX_CODE_POINT) continue;
        read.code_points.push_back(static_cast<uint32_t>(code_point));
    }
    const int index = static_cast<int>(read.lines.size());
    read.lines.push_back({-1, column, row, width, first, read.code_points.size() - first, nullptr, nullptr});
    PageUse &page = read.pages[static_cast<size_t>(read.current_page)];
    if (page.last_line >= 0) read.lines[static_cast<size_t>(page.last_line)].next_on_page = index;
    else page.first_line = index;
    page.last_line = index;
}

// Cuts the line's cell out of the current page into a lit and a dim image.
void cut_glyph(GlyphLine &line) {
    // Compared by division: a column of 2^62 must not wrap back onto the page.
    if (line.column >= font.page->width / FONT_CELL || line.row >= font.page->height / FONT_CELL) return;
    Sprite *lit = new_glyph_image();
    Sprite *dim = new_glyph_image();
    const uint32_t *src = font.page->pixels + line.row * FONT_CELL * font.page->width + line.column * FONT_CELL;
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
    line.lit = lit;
    line.dim = dim;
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
    return g->lit && g->width != FONT_NO_GLYPH ? g : nullptr;
}

void font_charset_begin() {
    free_page();
    forget_read();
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
        CharsetRead &read = font.read;
        const auto known = read.page_by_path.find(path);
        if (known != read.page_by_path.end()) {
            read.current_page = known->second;
            return;
        }
        read.current_page = static_cast<int>(read.pages.size());
        read.pages.push_back({path, load_page, -1, -1});
        read.page_by_path.emplace(path, read.current_page);
        return;
    }
    if (std::strcmp(tokens[0], "-") == 0 && count >= GLYPH_LINE_MIN_TOKENS && std::strcmp(tokens[4], ">") == 0)
        glyph_line(tokens, count, tokens[3]);
}

namespace {

// The pages cut, or the path of the first that would not load (in `failed`, and false; everything
// read forgotten). Pages in the order they were first named, so that of two pages that fail, the
// first named is the one reported. A stop asked by the shut-down ends it between pages.
bool cut_pages(char (&failed)[80]) {
    CharsetRead &read = font.read;
    for (const PageUse &page : read.pages) {
        free_page();
        if (font_load_state().stop.load()) break;
        font.page = page.load(page.path.c_str());
        if (!font.page) {
            std::snprintf(failed, sizeof failed, "%s", page.path.c_str());
            forget_read();
            return false;
        }
        for (int i = page.first_line; i >= 0; i = read.lines[static_cast<size_t>(i)].next_on_page)
            cut_glyph(read.lines[static_cast<size_t>(i)]);
    }
    free_page();
    return true;
}

// In the charset's order: a code point listed again takes the later glyph, whatever its page.
void give_glyphs() {
    CharsetRead &read = font.read;
    for (const GlyphLine &line : read.lines) {
        if (!line.lit) continue;
        for (size_t i = 0; i < line.code_point_count; i++) {
            const uint32_t code_point = read.code_points[line.first_code_point + i];
            block_for(code_point)->entries[code_point % FONT_BLOCK_SIZE] = {line.lit, line.dim,
                                                                             static_cast<int>(line.width)};
        }
    }
    forget_read();
}

}  // namespace

void font_charset_end() {
    char failed[80];
    if (!cut_pages(failed)) app_fatal_error(ERR_UNKNOWN, failed);
    give_glyphs();
}

namespace {

// The whole read, on the font's thread: the fatal error it found (0 for none), with the page's path
// in `failed` for a page that would not load.
int read_font(char (&failed)[80]) {
    FontLoad &load = font_load_state();
    font.charset = file_open_game_within(CHARSET_PATH, FONT_CHARSET_SIZE_MAX);
    if (!font.charset) return ERR_LOADFONT;
    while (!load.stop.load() && (font.line = file_read_line(font.charset))) {
        font_charset_line(font.line, load_game_page);
        std::free(font.line);
        font.line = nullptr;
    }
    const bool read_failed = file_read_failed(font.charset);
    close_charset();
    if (read_failed) {
        forget_read();
        return ERR_LOADFONT;
    }
    if (!cut_pages(failed)) return ERR_UNKNOWN;
    // Nothing of a stopped read is kept: the program is ending.
    if (load.stop.load()) {
        forget_read();
        return 0;
    }
    give_glyphs();
    return 0;
}

void font_thread() {
    FontLoad &load = font_load_state();
    load.error = read_font(load.error_path);
    load.done.store(true, std::memory_order_release);
}

}  // namespace

void font_load_start() {
    FontLoad &load = font_load_state();
    if (load.pending) return;
    // The colours come from the settings, read here, on the caller's thread.
    font_charset_begin();
    load.pending = true;
    load.error = 0;
    load.stop = false;
    load.done = false;
    try {
        load.thread = std::thread(font_thread);
    } catch (const std::system_error &) {
        // Without a thread the caller reads it all now.
        font_thread();
    }
}

void font_load_finish() {
    FontLoad &load = font_load_state();
    if (!load.pending) return;
    // Joined outright: a fatal error on the reader or on any other thread of start-up's ends the
    // process from that thread (none of them shuts down), so the join never outlasts it.
    if (load.thread.joinable()) load.thread.join();
    load.pending = false;
    if (load.error == ERR_UNKNOWN) app_fatal_error(ERR_UNKNOWN, load.error_path);
    if (load.error != 0) app_fatal_error(load.error);
}

void font_load() {
    font_load_start();
    font_load_finish();
}

void font_free() {
    // Only a shut-down during start-up finds the font still being read: it stops the reader before
    // the file system goes. A reader stopped for good by the fatal error is not waited for long.
    FontLoad &load = font_load_state();
    if (!load.pending) return;
    load.stop.store(true);
    for (int ms = 0; !load.done.load(std::memory_order_acquire); ++ms) {
        if (ms >= FATAL_STOP_WAIT_MS && app_ending_fatally()) {
            load.thread.detach();
            load.abandoned.store(true);
            load.pending = false;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    if (load.thread.joinable()) load.thread.join();
    load.pending = false;
    load.stop = false;
}

bool font_load_abandoned() { return font_load_state().abandoned.load(); }

void font_reset() {
    free_page();
    forget_read();
    for (GlyphBlock *&block : font.blocks) {
        std::free(block);
        block = nullptr;
    }
    while (Sprite *image = font.images) {
        font.images = image->next;
        image_free(image);
    }
}
