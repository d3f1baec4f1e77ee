// Text drawing and measuring over a small fixture font, against golden framebuffers; the UTF-8
// stepping and decoding rules, malformed input included; the UTF-16 conversions.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/media/font.h"
#include "engine/media/image.h"
#include "engine/media/text.h"
#include "engine/media/video.h"

namespace {

// Colours written into settings for the lit and dim layers; pixel_char maps them back to letters,
// so a drawn pixel shows which layer and key index produced it.
constexpr uint32_t LIT[3] = {0xFF111111, 0xFF222222, 0xFF333333};
constexpr uint32_t DIM[3] = {0xFF444444, 0xFF555555, 0xFF666666};

// Three cells: "A" (advance 4), "?" (advance 3), "B" (advance 5). Digits are key colours, "g" a
// colour that is no key.
const char *const CELLS[3][3] = {
    {"12..", "1...", "3..g"},
    {"2...", "....", "...."},
    {"1...", "1...", "1..."},
};

// Builds a 48 by 16 page holding the three 4 by 3 cells of CELLS at x = 0, 16 and 32; the page
// name argument is not used.
Sprite *fixture_page(const char *) {
    Sprite *page = image_new(48, 16);
    std::memset(page->pixels, 0, 48 * 16 * sizeof(uint32_t));
    for (int c = 0; c < 3; c++)
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 4; x++) {
                const char k = CELLS[c][y][x];
                uint32_t v = 0;
                // Digits 1 to 3 become the font's key colours of that index, which drawing swaps
                // for the layer colour of the same index: 1 shows as Y or y, 2 as R or r, 3 as K
                // or k.
                if (k >= '1' && k <= '3') v = FONT_KEY_COLOURS[k - '1'];
                // This non-key colour is not drawn: in the pictures the g in A's bottom row leaves
                // a dot.
                if (k == 'g') v = 0xFF00FF00;
                page->pixels[y * 48 + c * 16 + x] = v;
            }
    return page;
}

// In each charset line the first number picks the cell, the third is the advance, and the hex
// after ">" is the character: A in cell 0 advancing 4, B in cell 2 advancing 5, and ? in cell 1
// advancing 3 when requested.
void load_fixture_font(bool with_question_mark) {
    font_reset();
    for (int i = 0; i < 3; i++) {
        // Settings hold colours without alpha; slots 0 to 2 are the lit layer and 3 to 5 the dim
        // one, and drawn pixels come back matching the full LIT and DIM values.
        settings.font_colors[i] = LIT[i] & 0xFFFFFF;
        settings.font_colors[3 + i] = DIM[i] & 0xFFFFFF;
    }
    font_charset_begin();
    std::vector<std::string> lines = {"page", "- 0 0 4 > 41", "- 2 0 5 > 42"};
    if (with_question_mark) lines.push_back("- 1 0 3 > 3F");
    for (std::string &line : lines) font_charset_line(line.data(), fixture_page);
    font_charset_end();
}

// Upper case for lit colours, lower case for dim ones, a dot for empty and # for any other value.
char pixel_char(uint32_t v) {
    for (int i = 0; i < 3; i++) {
        if (v == LIT[i]) return "YRK"[i];
        if (v == DIM[i]) return "yrk"[i];
    }
    return v == 0 ? '.' : '#';
}

std::vector<std::string> screen_picture() {
    std::vector<std::string> rows;
    for (int y = 0; y < screen_height; y++) {
        std::string row;
        for (int x = 0; x < screen_width; x++) row += pixel_char(screen_rows[y][x]);
        rows.push_back(row);
    }
    return rows;
}

class TextTest : public testing::Test {
protected:
    // A 24 by 20 logical screen at scale 1 keeps golden pictures small; clearing the framebuffer
    // leaves only the test's own drawing.
    void SetUp() override {
        settings_defaults();
        load_fixture_font(true);
        video_set_logical_size(24, 20, 1);
        std::memset(screen_framebuffer, 0, sizeof screen_framebuffer);
    }
    void TearDown() override { font_reset(); }
};

TEST_F(TextTest, DrawsLinesAndFallbacksIntoTheFramebuffer) {
    // A lone lead byte at the end is one malformed character: drawn as "?".
    text_draw("AB A\nB\xC3", 1, 1, FONT_LAYER_LIT, ALIGN_TOP_LEFT);
    // First line: A at x 1, B at 5, the space advancing 4 to the second A at 14. The second line
    // starts 16 rows lower at y 17: B at 1, then the malformed character as ? at 6.
    const std::vector<std::string> expected = {
        "........................",
        ".YR..Y........YR........",
        ".Y...Y........Y.........",
        ".K...Y........K.........",
        "........................",
        "........................",
        "........................",
        "........................",
        "........................",
        "........................",
        "........................",
        "........................",
        "........................",
        "........................",
        "........................",
        "........................",
        "........................",
        ".Y....R.................",
        ".Y......................",
        ".Y......................",
    };
    EXPECT_EQ(screen_picture(), expected);
}

TEST_F(TextTest, DimLayerClippingAndLayersThatDrawNothing) {
    // On the dim layer key 1 shows as y and key 3 as k.
    text_draw("AA", -3, -1, FONT_LAYER_DIM, ALIGN_TOP_LEFT);
    std::vector<std::string> picture = screen_picture();
    // The first A lies off the left edge; the second, at x = 1, loses its top row.
    EXPECT_EQ(picture[0], ".y......................");
    EXPECT_EQ(picture[1], ".k......................");
    EXPECT_EQ(picture[2], std::string(24, '.'));

    std::memset(screen_framebuffer, 0, sizeof screen_framebuffer);
    // Layer 2, audio mode and null text each draw nothing, so the framebuffer stays empty through
    // all three calls.
    text_draw("AB?", 0, 0, 2, ALIGN_TOP_LEFT);
    settings.flags |= FLAG_AUDIO_MODE;
    text_draw("AB?", 0, 0, FONT_LAYER_LIT, ALIGN_TOP_LEFT);
    settings.flags &= ~FLAG_AUDIO_MODE;
    text_draw(nullptr, 0, 0, FONT_LAYER_LIT, ALIGN_TOP_LEFT);
    for (const std::string &row : screen_picture()) EXPECT_EQ(row, std::string(24, '.'));
}

TEST_F(TextTest, AlignmentMovesTheWholeBlock) {
    video_set_logical_size(64, 64, 1);
    struct Case {
        int align;
        int pen_x;
        int pen_y;
    };
    // "AB\nA": 9 wide, 32 high; anchored at (30, 40).
    const Case cases[] = {
        {ALIGN_TOP_LEFT, 30, 40},      {ALIGN_TOP_CENTER, 26, 40},    {ALIGN_TOP_RIGHT, 21, 40},
        {ALIGN_MIDDLE_LEFT, 30, 24},   {ALIGN_CENTER, 26, 24},        {ALIGN_MIDDLE_RIGHT, 21, 24},
        {ALIGN_BOTTOM_LEFT, 30, 8},    {ALIGN_BOTTOM_CENTER, 26, 8},  {ALIGN_BOTTOM_RIGHT, 21, 8},
        {9, 30, 40},                   {-1, 30, 40},
    };
    // Horizontal: centre subtracts 9 / 2 = 4 from 30 giving 26, right subtracts 9 giving 21.
    // Vertical: middle subtracts 32 / 2 = 16 from 40 giving 24, bottom subtracts 32 giving 8. The
    // values 9 and -1 fall back to top-left.
    for (const Case &c : cases) {
        std::memset(screen_framebuffer, 0, sizeof screen_framebuffer);
        text_draw("AB\nA", 30, 40, FONT_LAYER_LIT, c.align);
        const std::vector<std::string> p = screen_picture();
        // The red pixel sits one to the right of each A's pen; both lines start at the same x.
        ASSERT_GE(c.pen_y + 16, 0);
        EXPECT_EQ(p[c.pen_y][c.pen_x + 1], 'R') << "align " << c.align;
        // The second line "A" is only 4 wide, yet under centre or right alignment it starts at the
        // first line's x: the block moves as one, not line by line.
        EXPECT_EQ(p[c.pen_y + 16][c.pen_x + 1], 'R') << "align " << c.align;
    }
}

TEST_F(TextTest, Metrics) {
    struct Case {
        const char *name;
        const char *text;
        int width;
    };
    // Traced widths: "A A" is 4 + 4 + 4, the space advancing 4; the widest line "AB A" is 4 + 5 +
    // 4 + 4 = 17; a character without a glyph takes ?'s advance of 3.
    const Case widths[] = {
        {"two glyphs", "AB", 9},
        {"space is 4", "A A", 12},
        {"widest line", "A\nAB A\nB", 17},
        {"no glyph takes ?", "\xE2\x82\xAC", 3},
        {"past U+10FFFF takes ?", "\xF4\x90\x80\x80", 3},
        {"lone continuation bytes are one ?", "\x80\x81", 3},
        {"empty", "", 0},
    };
    for (const Case &c : widths) EXPECT_EQ(text_width(c.text), c.width) << c.name;
    EXPECT_EQ(text_width(nullptr), 0);

    EXPECT_EQ(text_height("A"), 16);
    // A trailing newline starts a third, empty line: 3 × 16 = 48.
    EXPECT_EQ(text_height("A\nB\n"), 48);
    EXPECT_EQ(text_width_n("A\nB", 3), 4 + 3 + 5);  // the newline is measured like any character
    EXPECT_EQ(text_width_n("AB", 1), 4);
    // A count past the end stops at the terminator.
    EXPECT_EQ(text_width_n("AB", 9), 9);
    EXPECT_EQ(text_width_n(nullptr, 3), 0);

    // text_fit counts the leading characters that fit: A (4) fits in 8, but A plus B (9) does not;
    // B alone needs 5, so none fit in 4.
    EXPECT_EQ(text_fit("AB", 8), 1);
    EXPECT_EQ(text_fit("AB", 9), 2);
    EXPECT_EQ(text_fit("B", 4), 0);
    EXPECT_EQ(text_fit("AB", 0), 0);
    EXPECT_EQ(text_fit("", 10), 0);
    EXPECT_EQ(text_fit(nullptr, 10), 0);
}

TEST_F(TextTest, WithoutAQuestionMarkGlyphAMissingCharacterIsAGap) {
    load_fixture_font(false);
    // Without ?, the euro sign advances the pen 4 without drawing, putting the second A at x 8 in
    // a 12-wide line.
    EXPECT_EQ(text_width("A\xE2\x82\xAC" "A"), 12);
    text_draw("A\xE2\x82\xAC" "A", 0, 0, FONT_LAYER_LIT, ALIGN_TOP_LEFT);
    EXPECT_EQ(screen_picture()[0], "YR......YR..............");
}

TEST_F(TextTest, ParamSubstitution) {
    struct Case {
        const char *text;
        const char *param;
        const char *expected;
    };
    // Only the first {param} is replaced, matching is case-sensitive, a null param removes the
    // marker, and null text gives an empty string that the caller still frees.
    const Case cases[] = {
        {"Level {param}!", "3", "Level 3!"},
        {"{param} and {param}", "x", "x and {param}"},
        {"x{param}y", nullptr, "xy"},
        {"plain", "p", "plain"},
        {"{PARAM}", "p", "{PARAM}"},
        {nullptr, "p", ""},
    };
    for (const Case &c : cases) {
        char *s = text_replace_param(c.text, c.param);
        EXPECT_STREQ(s, c.expected) << (c.text ? c.text : "(null)");
        std::free(s);
    }
    // The length counts digits plus a minus sign: -120 gives 4, and INT_MIN is 10 digits plus the
    // sign, 11.
    const int lengths[][2] = {{0, 1}, {7, 1}, {-120, 4}, {2147483647, 10}, {-2147483647 - 1, 11}};
    for (const auto &l : lengths) EXPECT_EQ(text_int_length(l[0]), l[1]) << l[0];

    text_draw_int("A{param}", 42, 0, 0, FONT_LAYER_LIT, ALIGN_TOP_LEFT);  // "42" has no glyphs: two ?
    // The text becomes "A42": A at 0 and each digit as ? advancing 3, so R marks land at 4 and 7.
    EXPECT_EQ(screen_picture()[0], "YR..R..R................");
}

TEST(Utf8Test, DecodeAndStep) {
    struct Case {
        const char *name;
        const char *bytes;
        uint32_t code_point;
        int char_bytes;
    };
    const Case cases[] = {
        {"ascii", "A", 0x41, 1},
        {"two bytes", "\xC3\xA9", 0xE9, 2},
        {"three bytes", "\xE2\x82\xAC", 0x20AC, 3},
        {"four bytes", "\xF0\x9F\x98\x80", 0x1F600, 4},
        {"largest", "\xF4\x8F\xBF\xBF", 0x10FFFF, 4},
        {"past U+10FFFF is returned", "\xF4\x90\x80\x80", 0x110000, 4},
        {"four-byte limit", "\xF7\xBF\xBF\xBF", 0x1FFFFF, 4},
        {"surrogate returned as is", "\xED\xA0\x80", 0xD800, 3},
        {"overlong two", "\xC0\x80", 0xFFFD, 2},
        {"overlong three", "\xE0\x80\x80", 0xFFFD, 3},
        {"overlong four", "\xF0\x80\x80\x80", 0xFFFD, 4},
        {"lone continuations", "\x80\x81", 0xFFFD, 2},
        {"lead 0xF8", "\xF8\x88\x80\x80\x80", 0xFFFD, 5},
        {"lead 0xFF", "\xFF", 0xFFFD, 1},
        {"missing continuation", "\xE2\x41", 0xFFFD, 1},
        {"cut at the end", "\xE2\x82", 0xFFFD, 2},
        {"extra continuation", "\xC3\xA9\xA9", 0xE9, 3},
    };
    for (const Case &c : cases) {
        // An exact-size copy, so that a read past the terminator is caught by the sanitizer.
        const size_t n = std::strlen(c.bytes) + 1;
        char *copy = static_cast<char *>(std::malloc(n));
        std::memcpy(copy, c.bytes, n);
        EXPECT_EQ(utf8_decode(copy), c.code_point) << c.name;
        EXPECT_EQ(utf8_char_bytes(copy), c.char_bytes) << c.name;
        // A case that consumes fewer bytes than the string holds leaves one more character, so the
        // length is 2 for "missing continuation" and 1 for the rest.
        EXPECT_EQ(utf8_length(copy), 1 + (c.char_bytes < static_cast<int>(n - 1) ? 1 : 0)) << c.name;
        std::free(copy);
    }
}

TEST(Utf8Test, LengthAndSkip) {
    // The stray continuation byte after the euro sign belongs to it.
    const char *text = "a\xC3\xA9\xE2\x82\xAC\x80z";
    // The four characters are a, the two-byte character, the euro sign with its stray byte, and z.
    EXPECT_EQ(utf8_length(text), 4);
    EXPECT_EQ(utf8_skip(text, 0), text);
    EXPECT_EQ(utf8_skip(text, 2), text + 3);
    // Skipping three characters passes 1 + 2 + 4 bytes, the stray continuation included, and lands
    // on z.
    EXPECT_EQ(utf8_skip(text, 3), text + 7);
    // A count past the end returns the terminator's address; a null text returns null.
    EXPECT_EQ(utf8_skip(text, 99), text + std::strlen(text));
    EXPECT_EQ(utf8_skip(nullptr, 1), nullptr);
    EXPECT_EQ(utf8_length(""), 0);
}

TEST(Utf16Test, FromUtf16) {
    struct Case {
        const char *name;
        std::vector<uint16_t> wide;
        const char *utf8;
    };
    const Case cases[] = {
        {"pair", {0xD83D, 0xDE00, 0}, "\xF0\x9F\x98\x80"},
        {"lone high", {0xD800, 0}, "\xEF\xBF\xBD"},
        {"lone low", {0xDC00, 0}, "\xEF\xBF\xBD"},
        {"low then high", {0xDC00, 0xD800, 0}, "\xEF\xBF\xBD\xEF\xBF\xBD"},
        {"high then letter", {0xD800, 0x41, 0}, "\xEF\xBF\xBD" "A"},
        {"one to three bytes", {0x41, 0xE9, 0x20AC, 0}, "A\xC3\xA9\xE2\x82\xAC"},
        {"empty", {0}, ""},
    };
    for (const Case &c : cases) {
        // The result is heap-allocated and released with std::free; each unpaired or misordered
        // surrogate becomes the three-byte encoding of U+FFFD.
        char *s = utf8_from_utf16(c.wide.data());
        EXPECT_STREQ(s, c.utf8) << c.name;
        std::free(s);
    }
}

TEST(Utf16Test, ToUtf16) {
    struct Case {
        const char *name;
        const char *utf8;
        std::vector<uint16_t> wide;
    };
    const Case cases[] = {
        {"empty", "", {0}},
        {"bmp", "A\xC3\xA9\xE2\x82\xAC", {0x41, 0xE9, 0x20AC, 0}},
        {"pair", "\xF0\x9F\x98\x80", {0xD83D, 0xDE00, 0}},
        {"largest", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF, 0}},
        {"past U+10FFFF", "\xF4\x90\x80\x80", {0xFFFD, 0}},
        {"overlong", "\xC0\x80", {0xFFFD, 0}},
        {"lone continuations", "\x80\x81" "A", {0xFFFD, 0x41, 0}},
    };
    for (const Case &c : cases) {
        // Code points above the BMP become surrogate pairs, while each malformed or out-of-range
        // sequence becomes a single 0xFFFD unit.
        uint16_t *w = utf8_to_utf16(c.utf8);
        std::vector<uint16_t> got;
        // Copies up to and including the terminator, so the expected vectors end in 0 as well.
        for (size_t i = 0;; i++) {
            got.push_back(w[i]);
            if (!w[i]) break;
        }
        EXPECT_EQ(got, c.wide) << c.name;
        std::free(w);
    }
}

}  // namespace
