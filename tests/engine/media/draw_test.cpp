/*
 * Tests for the software drawing code on the fixture's screen: the fixed sine and cosine tables,
 * clipping of lines, rectangles, pixels and sprites at each edge and on narrower screens, the CGA
 * checkerboard, the opaque, alpha and cut-out sprite modes with mirroring, and a whole scene
 * pinned by hash. Most tests fill the screen with SENTINEL, draw, then read back with changed(),
 * at() and tail_untouched(). Table-driven tests refill the screen between cases so that each count
 * covers one drawing only. The blend test compares each pixel against a reference blend written
 * here.
 */
#include <gtest/gtest.h>

#include <string>

#include "media_fixture.h"

namespace {

using mediatest::make_image;
using mediatest::SENTINEL;

// Adds nothing to the fixture; it only names the suite for these tests.
class Draw : public mediatest::Screen {};

// The tables are in units of 256 with 64 entries per quarter turn, so cos_table[0] is
// sin_table[64], which is 256. The peak is flat from 63 to 65.
TEST(DrawTables, SineAndCosineHoldTheirFixedValues) {
    const int16_t start[] = {0, 6, 12, 18, 25, 31, 37, 43, 50};
    for (int i = 0; i < 9; i++) EXPECT_EQ(sin_table[i], start[i]) << i;
    EXPECT_EQ(sin_table[63], 256);
    EXPECT_EQ(sin_table[64], 256);
    EXPECT_EQ(sin_table[65], 256);
    EXPECT_EQ(sin_table[128], 0);
    EXPECT_EQ(sin_table[192], -256);
    for (int i = 0; i < 256; i++) EXPECT_EQ(cos_table[i], sin_table[(i + 64) % 256]) << i;
}

// Each row draws one primitive on a 384 x 240 screen; the pixels it touched must be exactly the
// expected rectangle (count 0: nothing at all).
struct PrimitiveCase {
    const char *name;
    void (*draw)();
    int x1, y1, x2, y2;  // expected inclusive rectangle when count > 0
    // Number of pixels the drawing must change; the rectangle is checked only at its two corners,
    // so this count is what catches stray pixels.
    int count;
};

constexpr uint32_t INK = 0xFF102030u;

// Each count is the clipped area. For example, fill_rect(380, 236, 390, 250) keeps x 380..383 and
// y 236..239, which is 4 * 4 = 16. A reversed hline draws nothing and is not swapped.
const PrimitiveCase PRIMITIVES[] = {
    {"hline across both side edges", [] { draw_hline(-5, 10, 1000, INK); }, 0, 10, 383, 10, 384},
    {"hline above the top", [] { draw_hline(0, -1, 50, INK); }, 0, 0, 0, 0, 0},
    {"hline below the bottom", [] { draw_hline(0, 240, 50, INK); }, 0, 0, 0, 0, 0},
    {"hline left of the screen", [] { draw_hline(-20, 5, -1, INK); }, 0, 0, 0, 0, 0},
    {"hline right of the screen", [] { draw_hline(384, 5, 400, INK); }, 0, 0, 0, 0, 0},
    {"hline reversed", [] { draw_hline(20, 5, 10, INK); }, 0, 0, 0, 0, 0},
    {"vline across top and bottom", [] { draw_vline(7, -100, 500, INK); }, 7, 0, 7, 239, 240},
    {"vline left of the screen", [] { draw_vline(-1, 0, 100, INK); }, 0, 0, 0, 0, 0},
    {"vline right of the screen", [] { draw_vline(384, 0, 100, INK); }, 0, 0, 0, 0, 0},
    {"vline last column", [] { draw_vline(383, 238, 300, INK); }, 383, 238, 383, 239, 2},
    {"fill_rect over all four edges", [] { draw_fill_rect(-10, -10, 400, 300, INK); }, 0, 0, 383, 239, 384 * 240},
    {"fill_rect bottom-right corner", [] { draw_fill_rect(380, 236, 390, 250, INK); }, 380, 236, 383, 239, 16},
    {"fill_rect top-left corner", [] { draw_fill_rect(-3, -3, 1, 1, INK); }, 0, 0, 1, 1, 4},
    {"fill_rect empty x range", [] { draw_fill_rect(5, 5, 4, 9, INK); }, 0, 0, 0, 0, 0},
    {"fill_rect fully outside", [] { draw_fill_rect(-50, 10, -1, 20, INK); }, 0, 0, 0, 0, 0},
    {"pixel inside", [] { draw_pixel(383, 239, INK); }, 383, 239, 383, 239, 1},
    {"pixel outside each edge",
     [] {
         draw_pixel(-1, 0, INK);
         draw_pixel(384, 0, INK);
         draw_pixel(0, -1, INK);
         draw_pixel(0, 240, INK);
     },
     0, 0, 0, 0, 0},
};

TEST_F(Draw, PrimitivesClipAtEveryEdge) {
    for (const PrimitiveCase &c : PRIMITIVES) {
        // Refilled before each case so that changed() covers only this case's drawing.
        mediatest::fill_all(SENTINEL);
        c.draw();
        EXPECT_EQ(changed(), c.count) << c.name;
        EXPECT_TRUE(tail_untouched()) << c.name;
        if (c.count > 0) {
            EXPECT_EQ(at(c.x1, c.y1), INK) << c.name;
            EXPECT_EQ(at(c.x2, c.y2), INK) << c.name;
        }
    }
}

// With x1 > x2 the two horizontal sides draw nothing, leaving two vertical sides of y 5..9, which
// is 2 * 5 = 10 pixels.
TEST_F(Draw, RectOutlineWithReversedXGivesOnlyTheVerticalLines) {
    draw_rect(20, 5, 10, 9, INK);
    EXPECT_EQ(changed(), 10);
    EXPECT_EQ(at(20, 5), INK);
    EXPECT_EQ(at(10, 9), INK);
    mediatest::fill_all(SENTINEL);
    draw_rect(-5, -5, 400, 300, INK);  // every side outside: nothing remains
    EXPECT_EQ(changed(), 0);
    // Drawn without a refill, so the count of 8 holds only because the previous rectangle changed
    // nothing. A 3 x 3 outline has 8 pixels and leaves its centre (2, 2) alone.
    draw_rect(1, 1, 3, 3, INK);
    EXPECT_EQ(changed(), 8);
    EXPECT_EQ(at(2, 2), SENTINEL);
}

TEST_F(Draw, PrimitivesRespectTheNarrowerScreens) {
    // At 320 wide the hline stops at column 319. At 216 high the fill keeps rows 200..215, which
    // is 16 rows.
    reset(320, 240);
    draw_hline(-5, 0, 1000, INK);
    EXPECT_EQ(changed(), 320);
    EXPECT_TRUE(tail_untouched());
    reset(384, 216);
    draw_fill_rect(0, 200, 383, 500, INK);
    EXPECT_EQ(changed(), 384 * 16);
    EXPECT_TRUE(tail_untouched());
}

TEST_F(Draw, CgaModeFillsACheckerboardStartingAtPhaseZero) {
    settings.extra_modes |= EXTRA_CGA;
    const uint32_t grey = 0xFF606060u;  // class 1,1,1: black at phase 0, magenta at phase 1
    draw_fill_screen(grey);
    // The phase follows the parity of x + y, so (1, 0) and (0, 1) share phase 1. The pixel at (5,
    // 2) has an odd sum of 7 and so also takes phase 1.
    EXPECT_EQ(at(0, 0), draw_cga_color(grey, 0));
    EXPECT_EQ(at(1, 0), draw_cga_color(grey, 1));
    EXPECT_EQ(at(0, 1), draw_cga_color(grey, 1));
    EXPECT_EQ(at(1, 1), draw_cga_color(grey, 0));
    EXPECT_NE(at(0, 0), at(1, 0));
    draw_pixel(5, 2, grey);
    EXPECT_EQ(at(5, 2), draw_cga_color(grey, 1));
}

// A 10 x 4 image whose pixel holds its own coordinates, so the drawn column and row can be read back.
uint32_t coord(int x, int y) { return 0xFF000000u | static_cast<uint32_t>(y << 8 | x); }
// Read back the column and row bytes that coord stores in each pixel.
int col_of(uint32_t p) { return static_cast<int>(p & 0xFF); }
int row_of(uint32_t p) { return static_cast<int>((p >> 8) & 0xFF); }

TEST_F(Draw, SpriteClipsAndMirrorsAtTheLeftEdge) {
    Sprite *img = make_image(10, 4, SPRITE_OPAQUE, coord);
    draw_sprite(img, -3, 0, 0);
    // At x = -3 the screen's columns 0..6 show image columns 3..9. Mirrored, column sx shows 9 -
    // (sx + 3), which is 6 - sx.
    for (int sx = 0; sx <= 6; sx++) EXPECT_EQ(col_of(at(sx, 0)), sx + 3);
    EXPECT_EQ(at(7, 0), SENTINEL);
    mediatest::fill_all(SENTINEL);
    draw_sprite(img, -3, 0, FLIP_H);
    for (int sx = 0; sx <= 6; sx++) EXPECT_EQ(col_of(at(sx, 0)), 6 - sx);
    EXPECT_EQ(changed(), 7 * 4);
    image_free(img);
}

TEST_F(Draw, SpriteClipsAtTheOtherEdges) {
    Sprite *img = make_image(10, 4, SPRITE_OPAQUE, coord);
    // Right edge, mirrored: the screen's last column shows what the mirrored picture has there.
    draw_sprite(img, 380, 0, FLIP_H);
    // Only columns 380..383 are visible, and mirrored they show image columns 9, 8, 7 and 6.
    EXPECT_EQ(changed(), 4 * 4);
    for (int sx = 380; sx < 384; sx++) EXPECT_EQ(col_of(at(sx, 0)), 9 - (sx - 380));
    // Vertically mirrored and partly above the top: row 0 shows image row height - 1 + y.
    mediatest::fill_all(SENTINEL);
    draw_sprite(img, 0, -1, FLIP_V);
    // At y = -1, the mirrored screen row 0 shows image row 2; three rows of ten stay visible.
    EXPECT_EQ(row_of(at(0, 0)), 4 - 1 - 1);
    EXPECT_EQ(row_of(at(0, 1)), 1);
    EXPECT_EQ(row_of(at(0, 2)), 0);
    EXPECT_EQ(changed(), 10 * 3);
    // Bottom edge with both flips.
    mediatest::fill_all(SENTINEL);
    draw_sprite(img, 100, 238, FLIP_H | FLIP_V);
    EXPECT_EQ(changed(), 10 * 2);
    // Two rows fit above the bottom. With both flips, the first visible pixel shows image row 3
    // and column 9.
    EXPECT_EQ(row_of(at(100, 238)), 3);
    EXPECT_EQ(col_of(at(100, 238)), 9);
    EXPECT_TRUE(tail_untouched());
    image_free(img);
}

TEST_F(Draw, SpriteEntirelyOffScreenDrawsNothing) {
    Sprite *img = make_image(10, 4, SPRITE_OPAQUE, coord);
    // Placements that touch an edge exactly (384, 240, or a height of 4 above the top) or lie far
    // away, each drawn plain and mirrored.
    const int places[][2] = {{384, 0}, {-10, 0}, {0, 240}, {0, -4}, {1000, 1000}, {-1000, -1000}};
    for (const auto &p : places) {
        draw_sprite(img, p[0], p[1], 0);
        draw_sprite(img, p[0], p[1], FLIP_H | FLIP_V);
    }
    EXPECT_EQ(changed(), 0);
    EXPECT_TRUE(tail_untouched());
    image_free(img);
}

TEST_F(Draw, SpriteModes) {
    // Alpha 128 of (200, 100, 0) over (0, 0, 200): (100, 50, 98), alpha 0.
    Sprite *half = make_image(1, 1, SPRITE_ALPHA, [](int, int) { return 0x80C86400u; });
    screen_rows[0][0] = 0xFF0000C8u;
    draw_sprite(half, 0, 0, 0);
    EXPECT_EQ(at(0, 0), 0x00643262u);
    image_free(half);

    // Alpha 255 copies, alpha 0 skips, 254 comes out slightly darker and even.
    Sprite *mixed = make_image(3, 1, SPRITE_ALPHA, [](int x, int) {
        return x == 0 ? 0xFFABCDEFu : x == 1 ? 0x00ABCDEFu : 0xFEFFFFFFu;
    });
    draw_sprite(mixed, 0, 5, 0);
    EXPECT_EQ(at(0, 5), 0xFFABCDEFu);
    EXPECT_EQ(at(1, 5), SENTINEL);
    // Alpha 254 gives a = 127 and b = 0, so 255 * 127 >> 8 = 126, doubled to 252 (0xFC).
    EXPECT_EQ(at(2, 5), 0x00FCFCFCu);
    image_free(mixed);

    // A cut-out image whose alpha bytes are all below 128 draws nothing; bit 31 draws whole.
    Sprite *faint = make_image(4, 4, SPRITE_CUTOUT, [](int, int) { return 0x7FFFFFFFu; });
    draw_sprite(faint, 10, 10, 0);
    EXPECT_EQ(at(10, 10), SENTINEL);
    faint->pixels[0] = 0x80010203u;
    draw_sprite(faint, 10, 10, 0);
    // The cut-out pixel is copied whole, alpha byte included.
    EXPECT_EQ(at(10, 10), 0x80010203u);
    // Two pixels from the mixed row, one from the half image, and this one cut-out pixel.
    EXPECT_EQ(changed(), 3 + 1);
    image_free(faint);
}

// Every alpha value, runs wholly clear and wholly solid, over a busy background, at offsets that clip
// each edge by every remainder of four and mirrored: each pixel must match the one-pixel blend
// (alpha halved to 7 bits, each channel the two rounded-down products doubled, alpha byte 0).
uint32_t expected_blend(uint32_t s, uint32_t d) {
    const uint32_t alpha = s >> 24;
    if (alpha == 255) return s;
    if (alpha == 0) return d;
    // The weights sum to 127 and each product is rounded down before doubling, so every channel
    // comes out even and at most 254.
    const uint32_t a = alpha >> 1, b = 127 - a;
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        const uint32_t sc = s >> shift & 0xFF, dc = d >> shift & 0xFF;
        out |= ((sc * a >> 8) + (dc * b >> 8)) * 2 << shift;
    }
    return out;
}

TEST_F(Draw, BlendedRowsMatchThePixelBlendAtEveryOffsetAndMirror) {
    constexpr int W = 300;
    Sprite *img = make_image(W, 2, SPRITE_ALPHA, [](int x, int y) {
        // Columns 0..255 take every alpha, 256..269 are clear, 270..284 are solid, and 285..299
        // cycle through multiples of 17.
        const uint32_t alpha = x < 256 ? static_cast<uint32_t>(x) : x < 270 ? 0u : x < 285 ? 255u : 17u * (x & 7);
        return alpha << 24 | (static_cast<uint32_t>(x * 2654435761u + static_cast<unsigned>(y)) >> 8 & 0xFFFFFFu);
    });
    // The background's alpha byte is never zero, so a blended pixel, whose alpha byte is 0, cannot
    // pass for untouched background.
    auto background = [](int x, int y) { return static_cast<uint32_t>((x * 40503u) ^ (y * 2246822519u)) | 0x01000000u; };
    // 0 to -5 clip the left edge by each remainder of four; 84 ends exactly at column 383, and
    // 85..87 clip the right edge by 1..3.
    const int offsets[] = {0, -1, -2, -3, -5, 84, 85, 86, 87, 383 - W + 2, 200};
    for (int flip : {0, FLIP_H, FLIP_V, FLIP_H | FLIP_V}) {
        for (int x0 : offsets) {
            for (int y = 0; y < 240; y++)
                for (int x = 0; x < 384; x++) screen_rows[y][x] = background(x, y);
            draw_sprite(img, x0, 10, flip);
            for (int row = 0; row < 2; row++) {
                // FLIP_V swaps the sprite's two rows and FLIP_H reads the column from the far end,
                // matching how draw_sprite mirrors.
                const int src_row = (flip & FLIP_V) ? 1 - row : row;
                for (int x = 0; x < 384; x++) {
                    const int col = x - x0;
                    uint32_t want = background(x, 10 + row);
                    if (col >= 0 && col < W) {
                        const int src_col = (flip & FLIP_H) ? W - 1 - col : col;
                        want = expected_blend(img->pixels[src_row * W + src_col], want);
                    }
                    ASSERT_EQ(at(x, 10 + row), want) << "flip " << flip << " at " << x0 << ", column " << x;
                }
            }
            // The rows just above and below the two drawn rows must keep their background.
            EXPECT_EQ(at(0, 9), background(0, 9));
            EXPECT_EQ(at(0, 12), background(0, 12));
        }
    }
    image_free(img);
}

TEST_F(Draw, NothingIsDrawnForThePlaceholderNullOrAudioMode) {
    draw_sprite(&sprite_placeholder, 0, 0, 0);
    draw_sprite(nullptr, 0, 0, 0);
    Sprite *img = make_image(2, 2, SPRITE_OPAQUE, coord);
    // Audio mode suppresses sprites. Clearing all flags afterwards lets the same 2 x 2 image
    // change 4 pixels.
    settings.flags |= FLAG_AUDIO_MODE;
    draw_sprite(img, 0, 0, 0);
    EXPECT_EQ(changed(), 0);
    settings.flags = 0;
    draw_sprite(img, 0, 0, 0);
    EXPECT_EQ(changed(), 4);
    image_free(img);
}

TEST_F(Draw, BlitNeverChangesTheImage) {
    Sprite *img = make_image(8, 8, SPRITE_ALPHA, [](int x, int y) { return static_cast<uint32_t>(x * 32 << 24 | y); });
    const std::vector<uint32_t> before(img->pixels, img->pixels + 64);
    // Clipped on two edges and mirrored both ways, the draw must leave the source pixels as they
    // were.
    draw_sprite(img, -4, -4, FLIP_H | FLIP_V);
    EXPECT_EQ(std::vector<uint32_t>(img->pixels, img->pixels + 64), before);
    image_free(img);
}

// A small scene of every primitive and draw mode, pinned by its hash. A change here is a change in
// what every screen looks like: review it with a dump of the frame before updating the value.
TEST_F(Draw, GoldenScene) {
    reset(320, 240);
    draw_fill_screen(0xFF203040u);
    draw_fill_rect(10, 10, 100, 60, 0xFFC08040u);
    draw_rect(-5, 50, 330, 120, 0xFFFFFFFFu);
    draw_hline(0, 239, 319, 0xFF00FF00u);
    draw_vline(319, 0, 239, 0xFFFF0000u);
    Sprite *ball = make_image(16, 16, SPRITE_ALPHA, [](int x, int y) {
        const int dx = x - 8, dy = y - 8;
        const uint32_t a = dx * dx + dy * dy < 36 ? 255u : dx * dx + dy * dy < 64 ? 128u : 0u;
        return a << 24 | static_cast<uint32_t>(x * 16) << 16 | static_cast<uint32_t>(y * 16);
    });
    // Pixels whose alpha byte is 0x7F are skipped and those with 0x80 are drawn, so the block
    // shows a diagonal pattern.
    Sprite *block = make_image(12, 6, SPRITE_CUTOUT, [](int x, int y) { return (x + y) % 3 ? 0x80E0E0E0u : 0x7F000000u; });
    draw_sprite(ball, 40, 40, 0);
    // These two placements are partly past the right and bottom edges and partly past the top-left
    // corner, so clipping also enters the hash.
    draw_sprite(ball, 312, 232, FLIP_H);
    draw_sprite(ball, -8, -8, FLIP_V);
    draw_sprite(block, 150, 100, FLIP_H | FLIP_V);
    image_free(ball);
    image_free(block);
    EXPECT_EQ(mediatest::fnv1a(screen_framebuffer, 320 * 240), 3040453031640425261ull);
}

}  // namespace
