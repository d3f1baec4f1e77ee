// The charset reader over fixture lines and pages, font_load's failures, and the shipped font: every
// character of every shipped text has a glyph, the Latin-1 letters have drawings of their own, and
// the glyphs the shipped texts used before them are pixel for pixel what they were.
#include <gtest/gtest.h>

#include <dirent.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/draw.h"
#include "engine/media/font.h"
#include "engine/media/image.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

std::string last_page_path;

// 64 x 32, four cells by two. Cell (3, 1) starts with the three keys and two colours that are no key,
// and ends with key 1; cell (0, 0) holds one pixel of key 2.
Sprite *fixture_page(const char *path) {
    last_page_path = path;
    Sprite *page = image_new(64, 32);
    std::memset(page->pixels, 0, 64 * 32 * sizeof(uint32_t));
    uint32_t *cell = page->pixels + 16 * 64 + 48;
    cell[0] = FONT_KEY_COLOURS[0];
    cell[1] = FONT_KEY_COLOURS[1];
    cell[2] = FONT_KEY_COLOURS[2];
    cell[3] = 0xFEFFFF00;  // yellow, but not opaque: no key
    cell[4] = 0x00FFFF00;
    cell[15 * 64 + 15] = FONT_KEY_COLOURS[0];
    page->pixels[0] = FONT_KEY_COLOURS[1];  // cell (0, 0)
    return page;
}

Sprite *no_page(const char *path) {
    last_page_path = path;
    return nullptr;
}

class CharsetTest : public testing::Test {
protected:
    void SetUp() override {
        settings_defaults();
        const uint32_t colours[6] = {0x101010, 0x202020, 0x303030, 0x404040, 0x505050, 0x606060};
        for (int i = 0; i < 6; i++) settings.font_colors[i] = colours[i];
        font_reset();
    }
    void TearDown() override {
        font_reset();
        settings_defaults();
    }
    void feed(std::vector<std::string> lines, FontPageFn pages = fixture_page) {
        font_charset_begin();
        for (std::string &line : lines) font_charset_line(line.data(), pages);
        font_charset_end();
    }
};

TEST_F(CharsetTest, GlyphLineCutsItsCellAndMapsTheKeys) {
    feed({"Main", "- 3 1 9 > 41 42"});
    EXPECT_EQ(last_page_path, "graphics/font/main.png");
    const Glyph *a = font_glyph('A');
    const Glyph *b = font_glyph('B');
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->width, 9);
    EXPECT_EQ(a->lit, b->lit);
    EXPECT_EQ(a->lit->mode, SPRITE_CUTOUT);
    const uint32_t lit[] = {0xFF101010, 0xFF202020, 0xFF303030, 0, 0};
    const uint32_t dim[] = {0xFF404040, 0xFF505050, 0xFF606060, 0, 0};
    for (int x = 0; x < 5; x++) {
        EXPECT_EQ(a->lit->pixels[x], lit[x]) << x;
        EXPECT_EQ(a->dim->pixels[x], dim[x]) << x;
    }
    EXPECT_EQ(a->lit->pixels[15 * 16 + 15], 0xFF101010u);
    EXPECT_EQ(font_glyph('C'), nullptr);
    EXPECT_EQ(font_glyph(0x110000), nullptr);
}

TEST_F(CharsetTest, MalformedLinesAreSkipped) {
    struct Case {
        const char *name;
        std::vector<std::string> lines;
    };
    const Case cases[] = {
        {"negative column", {"main", "- -1 1 9 > 41"}},
        {"negative row", {"main", "- 3 -1 9 > 41"}},
        {"cell past the right edge", {"main", "- 4 0 9 > 41"}},
        {"cell past the bottom", {"main", "- 0 2 9 > 41"}},
        {"no arrow", {"main", "- 3 1 9 41"}},
        {"wrong arrow", {"main", "- 3 1 9 >> 41"}},
        {"too few tokens", {"main", "- 3 1 >"}},
        {"no page yet", {"- 3 1 9 > 41"}},
        {"not a number", {"main", "- x 1 9 > 41"}},
        {"first word neither name nor dash", {"main", "+ 3 1 9 > 41"}},
        {"past U+10FFFF", {"main", "- 3 1 9 > 110000 41g"}},
        // Numbers whose cell offset would wrap back onto the page in 64 bits.
        {"column 2^60", {"main", "- 1152921504606846976 0 9 > 41"}},
        {"row 2^60", {"main", "- 0 1152921504606846976 9 > 41"}},
        {"column past the range of a long", {"main", "- 99999999999999999999999 0 9 > 41"}},
        {"row 2^59 + 1", {"main", "- 0 576460752303423489 9 > 41"}},
    };
    for (const Case &c : cases) {
        font_reset();
        feed(c.lines);
        EXPECT_EQ(font_glyph('A'), nullptr) << c.name;
        EXPECT_EQ(font_glyph(0x110000), nullptr) << c.name;
    }
}

TEST_F(CharsetTest, CodePointForms) {
    feed({"main", "\t-  0 0 5 >\t$41 e000 10ffff # 42", "- 3 1 7 > 43", "- 0 0 6 > 43"});
    ASSERT_NE(font_glyph('A'), nullptr);
    ASSERT_NE(font_glyph(0xE000), nullptr);
    ASSERT_NE(font_glyph(0x10FFFF), nullptr);
    EXPECT_EQ(font_glyph('B'), nullptr);  // after the comment
    ASSERT_NE(font_glyph('C'), nullptr);
    EXPECT_EQ(font_glyph('C')->width, 6);  // listed again: the later glyph
}

int page_loads = 0;
Sprite *counted_page(const char *path) {
    page_loads++;
    return fixture_page(path);
}

// A page is decoded once however often the charset names it (a charset naming its page on every
// line once kept the title from ever coming); a code point listed again takes the later line's glyph
// even when that line's page was named first.
TEST_F(CharsetTest, EachPageLoadsOnceAndTheLaterLineWinsAcrossPages) {
    std::vector<std::string> lines;
    for (int i = 0; i < 5000; i++) lines.insert(lines.end(), {"main", "Other"});
    lines.insert(lines.end(), {"main", "- 3 1 9 > 41 42", "other", "- 0 0 5 > 41", "main", "- 0 0 7 > 43"});
    page_loads = 0;
    feed(lines, counted_page);
    EXPECT_EQ(page_loads, 2);
    const struct {
        uint32_t code_point;
        int width;
        uint32_t first_lit_pixel;  // cell (3, 1) starts with key 0, cell (0, 0) with key 1
    } want[] = {{'A', 5, 0xFF202020}, {'B', 9, 0xFF101010}, {'C', 7, 0xFF202020}};
    for (const auto &w : want) {
        const Glyph *g = font_glyph(w.code_point);
        ASSERT_NE(g, nullptr) << w.code_point;
        EXPECT_EQ(g->width, w.width) << w.code_point;
        EXPECT_EQ(g->lit->pixels[0], w.first_lit_pixel) << w.code_point;
    }
}

// Width -1 is the table's mark for "no glyph": such a line gives its code points none, so they draw
// as "?" (the pen once moved back a pixel); any other width, negative ones too, is a pen advance.
TEST_F(CharsetTest, AWidthOfMinusOneGivesNoGlyph) {
    feed({"main", "- 3 1 9 > 3f", "- 0 0 -1 > 44", "- 3 1 6 > 45", "- 0 0 -1 > 45", "- 0 0 -2 > 46"});
    EXPECT_EQ(font_glyph('D'), nullptr);
    EXPECT_EQ(font_glyph('E'), nullptr) << "listed again with -1: the later line holds";
    ASSERT_NE(font_glyph('F'), nullptr);
    EXPECT_EQ(font_glyph('F')->width, -2);
    EXPECT_EQ(text_width("DD"), 18);
    EXPECT_EQ(text_width_n("EF", 2), 9 - 2);
}

// A line may list any number of code points, and a pen advance beyond any page clamps.
TEST_F(CharsetTest, LongLinesKeepEveryCodePointAndHugeAdvancesClamp) {
    std::string line = "- 3 1 9 >";
    for (int cp = 0x100; cp < 0x100 + 200; cp++) {
        char hex[16];
        std::snprintf(hex, sizeof hex, " %x", cp);
        line += hex;
    }
    feed({"main", line, "- 0 0 99999999999 > 41", "- 0 0 -99999999999 > 42"});
    for (int cp = 0x100; cp < 0x100 + 200; cp++) EXPECT_NE(font_glyph(static_cast<uint32_t>(cp)), nullptr) << cp;
    ASSERT_NE(font_glyph('A'), nullptr);
    EXPECT_EQ(font_glyph('A')->width, 32767);
    ASSERT_NE(font_glyph('B'), nullptr);
    EXPECT_EQ(font_glyph('B')->width, -32767);
    EXPECT_EQ(text_width("AA"), 2 * 32767);
}

TEST_F(CharsetTest, CgaModeMatchesConvertedPages) {
    settings.extra_modes |= EXTRA_CGA;
    feed({"main", "- 3 1 9 > 41"}, [](const char *) {
        Sprite *page = image_new(64, 32);
        std::memset(page->pixels, 0, 64 * 32 * sizeof(uint32_t));
        page->pixels[16 * 64 + 48] = draw_cga_color(FONT_KEY_COLOURS[0], 0);
        return page;
    });
    ASSERT_NE(font_glyph('A'), nullptr);
    EXPECT_EQ(font_glyph('A')->lit->pixels[0], draw_cga_color(0xFF101010, 0));
    EXPECT_EQ(font_glyph('A')->dim->pixels[0], draw_cga_color(0xFF404040, 0));
}

TEST_F(CharsetTest, PageThatDoesNotLoadIsFatal33) {
    language_set_builtin_texts();
    vektest::ExitThrows guard;
    int status = -1;
    try {
        feed({"missing"}, no_page);
    } catch (const vektest::AppExit &e) {
        status = e.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_EQ(last_page_path, "graphics/font/missing.png");
    EXPECT_STREQ(app_fatal_message(), "Unknown error. (graphics/font/missing.png)") << "the message names the page";
    language_set_builtin_texts();
}

TEST(FontLoadTest, MissingCharsetIsFatal12) {
    vektest::DataTree tree;
    tree.start();
    language_set_builtin_texts();
    text_table[TEXT_ERROR_LOADFONT] = "font gone";
    vektest::ExitThrows guard;
    int status = -1;
    try {
        font_load();
    } catch (const vektest::AppExit &e) {
        status = e.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(app_fatal_message(), "font gone");
    language_set_builtin_texts();
}

// The font is read on a thread of its own: what it finds wrong is raised where font_load stands, on
// the caller's thread (the exit seam throws there, and only there could the throw be caught).
TEST(FontLoadTest, APageThatDoesNotLoadIsFatal33OnTheCallersThread) {
    vektest::DataTree tree;
    tree.write("graphics/font/charset", "missing\n- 0 0 8 > 41\n");
    tree.start();
    language_set_builtin_texts();
    font_reset();
    vektest::ExitThrows guard;
    int status = -1;
    try {
        font_load_start();
        font_load_finish();
    } catch (const vektest::AppExit &e) {
        status = e.status;
    }
    EXPECT_EQ(status, 1);
    EXPECT_STREQ(app_fatal_message(), "Unknown error. (graphics/font/missing.png)");
    EXPECT_EQ(font_glyph('A'), nullptr);
    language_set_builtin_texts();
}

void copy_shipped(const vektest::DataTree &tree, const std::string &relative) {
    const std::string content = vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/" + relative);
    ASSERT_FALSE(content.empty()) << relative;
    tree.write(relative, content);
}

std::vector<std::string> shipped_cutscene_texts(const std::string &code) {
    std::vector<std::string> texts;
    const std::string folder = std::string(VEK_OUTPUT_DIR) + "/cutscenes";
    if (DIR *dir = opendir(folder.c_str())) {
        while (dirent *e = readdir(dir)) {
            const std::string name = e->d_name;
            const std::string ending = "." + code;
            if (name.size() > ending.size() && name.compare(name.size() - ending.size(), ending.size(), ending) == 0)
                texts.push_back(vektest::read_file(folder + "/" + name));
        }
        closedir(dir);
    }
    return texts;
}

void expect_glyphs(const char *text, const std::string &where) {
    for (const char *p = text; *p; p += utf8_char_bytes(p)) {
        if (*p == '\n' || *p == ' ') continue;
        const uint32_t cp = utf8_decode(p);
        EXPECT_NE(font_glyph(cp), nullptr) << where << ": U+" << std::hex << cp;
    }
}

TEST(ShippedFontTest, EveryShippedCharacterHasAGlyph) {
    vektest::DataTree tree;
    copy_shipped(tree, "graphics/font/charset");
    copy_shipped(tree, "graphics/font/main.png");
    copy_shipped(tree, "system/languages");
    copy_shipped(tree, "languages/english.ini");
    tree.start();
    font_reset();
    font_load();
    language_list_load();
    language_load();

    for (uint32_t cp = 0x21; cp <= 0x7E; cp++) EXPECT_NE(font_glyph(cp), nullptr) << "U+" << std::hex << cp;
    for (uint32_t cp : {0xD7u, 0x2190u, 0x2191u, 0x2192u, 0x2193u, 0xE000u, 0xE001u, 0xE002u})
        EXPECT_NE(font_glyph(cp), nullptr) << "U+" << std::hex << cp;
    for (int slot = 0; slot < TEXT_COUNT; slot++)
        if (text_table[slot]) expect_glyphs(text_table[slot], "slot " + std::to_string(slot));
    for (int i = 0; i < language_count(); i++) expect_glyphs(language_name(i), "language name");
    for (const std::string &text : shipped_cutscene_texts(language_code())) expect_glyphs(text.c_str(), "cutscene");

    // The page's glyphs are all ink of the three keys: the lit layer holds only the lit colours.
    const Glyph *a = font_glyph('A');
    ASSERT_NE(a, nullptr);
    int inked = 0;
    for (int i = 0; i < FONT_CELL * FONT_CELL; i++) {
        const uint32_t v = a->lit->pixels[i];
        if (!v) continue;
        inked++;
        EXPECT_TRUE(v == (settings.font_colors[0] | 0xFF000000u) || v == (settings.font_colors[1] | 0xFF000000u) ||
                    v == (settings.font_colors[2] | 0xFF000000u));
    }
    EXPECT_GT(inked, 20);

    language_unload();
    language_list_free();
    font_reset();
}

// The shipped font from the built data, for the tests of its glyphs.
class ShippedGlyphs : public testing::Test {
protected:
    void SetUp() override {
        copy_shipped(tree_, "graphics/font/charset");
        copy_shipped(tree_, "graphics/font/main.png");
        tree_.start();
        font_reset();
        font_load();
    }
    void TearDown() override { font_reset(); }
    vektest::DataTree tree_;
};

// A shut-down that comes while the font is read (a fatal error of start-up before the font is in)
// stops the reader before the file system goes; a later load starts afresh.
TEST(ShippedFontReadTest, AShutDownDuringTheReadStopsTheReaderFirst) {
    {
        vektest::DataTree tree;
        copy_shipped(tree, "graphics/font/charset");
        copy_shipped(tree, "graphics/font/main.png");
        tree.start();
        font_reset();
        font_load_start();
        font_free();
        vfs_deinit();
    }
    vektest::DataTree tree;
    copy_shipped(tree, "graphics/font/charset");
    copy_shipped(tree, "graphics/font/main.png");
    tree.start();
    font_reset();
    font_load();
    EXPECT_NE(font_glyph('A'), nullptr);
    font_reset();
}

uint64_t glyph_hash(uint64_t h, const Glyph *g) {
    const auto mix = [&h](uint64_t v) {
        h ^= v;
        h *= 1099511628211ull;
    };
    mix(static_cast<uint64_t>(g->width));
    for (int i = 0; i < FONT_CELL * FONT_CELL; i++) {
        mix(g->lit->pixels[i]);
        mix(g->dim->pixels[i]);
    }
    return h;
}

bool same_pixels(const Glyph *a, const Glyph *b) {
    return a->width == b->width && std::memcmp(a->lit->pixels, b->lit->pixels, FONT_CELL * FONT_CELL * 4) == 0;
}

// The letters of the Western European languages (U+00C0 to U+00FF, without the two signs): each has
// a glyph of its own, unlike "?", its base letter and every other one. VEK_SAVE_FRAMES=1 writes them
// as lines of text, to look at.
TEST_F(ShippedGlyphs, LatinOneLettersAreDrawingsOfTheirOwn) {
    std::vector<uint32_t> letters;
    for (uint32_t cp = 0xC0; cp <= 0xFF; cp++)
        if (cp != 0xD7 && cp != 0xF7) letters.push_back(cp);
    const Glyph *question = font_glyph('?');
    ASSERT_NE(question, nullptr);
    const char *bases = "AAAAAAACEEEEIIIIDNOOOOOOUUUUYTsaaaaaaaceeeeiiiidnoooooouuuuyty";
    ASSERT_EQ(std::strlen(bases), letters.size());
    for (size_t i = 0; i < letters.size(); i++) {
        const Glyph *g = font_glyph(letters[i]);
        ASSERT_NE(g, nullptr) << "U+" << std::hex << letters[i];
        EXPECT_FALSE(same_pixels(g, question)) << "U+" << std::hex << letters[i];
        EXPECT_FALSE(same_pixels(g, font_glyph(static_cast<uint8_t>(bases[i])))) << "U+" << std::hex << letters[i];
        for (size_t j = 0; j < i; j++)
            EXPECT_FALSE(same_pixels(g, font_glyph(letters[j]))) << std::hex << letters[i] << " " << letters[j];
    }
    if (std::getenv("VEK_SAVE_FRAMES")) {
        std::string line;
        for (const uint32_t cp : letters) line += std::string{char(0xC0 | (cp >> 6)), char(0x80 | (cp & 0x3F))};
        video_set_logical_size(384, 64, 1);
        draw_fill_screen(0x606060);
        text_draw(line.substr(0, 60).c_str(), 4, 4, 0, 0);
        text_draw(line.substr(60).c_str(), 4, 24, 0, 0);
        text_draw("Zürich, Málaga, Ærøskøbing, façade, Öl, naïve", 4, 44, 1, 0);
        constexpr int ZOOM = 4;
        std::vector<uint32_t> big(static_cast<size_t>(screen_width * screen_height * ZOOM * ZOOM));
        for (int y = 0; y < screen_height * ZOOM; y++)
            for (int x = 0; x < screen_width * ZOOM; x++)
                big[static_cast<size_t>(y * screen_width * ZOOM + x)] =
                    screen_framebuffer[(y / ZOOM) * screen_width + x / ZOOM];
        (void)image_write_png_native("latin1_letters.png", big.data(), screen_width * ZOOM, screen_height * ZOOM, false);
    }
}

// The glyphs that the shipped texts used before the Latin-1 letters came, hashed pixel by pixel over
// both layers: a change of the font's drawing that touches them shows here.
TEST_F(ShippedGlyphs, TheEarlierGlyphsAreUnchanged) {
    std::vector<uint32_t> earlier;
    for (uint32_t cp = 0x21; cp <= 0x7E; cp++) earlier.push_back(cp);
    for (const uint32_t cp : {0xD7u, 0xE9u, 0x2190u, 0x2191u, 0x2192u, 0x2193u, 0xE000u, 0xE001u, 0xE002u})
        earlier.push_back(cp);
    uint64_t h = 1469598103934665603ull;
    for (const uint32_t cp : earlier) {
        const Glyph *g = font_glyph(cp);
        ASSERT_NE(g, nullptr) << "U+" << std::hex << cp;
        h = glyph_hash(h, g);
    }
    EXPECT_EQ(h, 12291408586827207710ull);
}

}  // namespace
