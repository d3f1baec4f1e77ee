/*
 * Tests the engine's video layer against the shared screen state set up by mediatest::Screen. It
 * covers the table of window sizes, how a layout is chosen from the settings and the desktop, the
 * centred picture and the mouse mapping, and each per-pixel filter, contrast level, darkening,
 * zoom and CGA colour on the framebuffer. Most tests write pixels through screen_rows or
 * screen_framebuffer, run one function and read pixels back through at(). The last three open an
 * SDL window in software mode, so they initialise the video subsystem first and call video_quit
 * before SDL_QuitSubSystem.
 */
#include <gtest/gtest.h>

#include <SDL.h>

#include <string>

#include "engine/media/menu.h"
#include "engine/media/reader.h"
#include "engine/media/sound.h"
#include "media_fixture.h"

namespace {

using mediatest::SENTINEL;

// Copies the global settings before each test and writes them back afterwards, because layout,
// darkening and the reader tests change settings, and a later test would otherwise inherit those
// changes.
class Video : public mediatest::Screen {
protected:
    void SetUp() override {
        mediatest::Screen::SetUp();
        saved = settings;
    }
    void TearDown() override {
        settings = saved;
        mediatest::Screen::TearDown();
    }
    Settings saved{};
};

// Packs a pixel as ARGB, with alpha in the top byte and blue in the low byte, so px(1, 2, 3) is
// 0x00010203. Alpha defaults to 0 because most filters return pixels with the alpha byte cleared.
constexpr uint32_t px(int r, int g, int b, int a = 0) {
    return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
           static_cast<uint32_t>(b);
}

// The table is ordered by scale and holds three shapes per scale, so entries 27 to 29 are the base
// sizes times ten. Only the first row and that row are checked.
TEST_F(Video, SizeTableRunsFromSmallestToLargest) {
    video_fill_size_table();
    const VideoSize expected[] = {{320, 240}, {384, 216}, {384, 240}};
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(video_size_table[i].w, expected[i].w);
        EXPECT_EQ(video_size_table[i].h, expected[i].h);
        EXPECT_EQ(video_size_table[27 + i].w, expected[i].w * 10);
        EXPECT_EQ(video_size_table[27 + i].h, expected[i].h * 10);
    }
}

// One row of the layout table: the settings before the call, the desktop size passed in, the
// expected layout, and the windowed size that settings must hold afterwards.
struct LayoutCase {
    const char *name;
    int width, height;  // the settings' windowed size
    bool fullscreen;
    int desktop_w, desktop_h;
    VideoLayout want;
    int stored_w, stored_h;  // the windowed size in the settings afterwards
};

// A windowed size that is not in the table, and 0 x 0, both end at 1536 x 960, which is 384 x 240
// at scale 4. In fullscreen the window takes the desktop size and the windowed size in settings
// stays 768 x 480. A desktop too small even for scale 1 keeps its own size, and a 0 x 0 desktop
// falls back to 384 x 240 at scale 1.
const LayoutCase LAYOUTS[] = {
    {"size not in the table", 1024, 768, false, 1920, 1080, {1536, 960, 384, 240, 4}, 1536, 960},
    {"automatic", 0, 0, false, 1920, 1080, {1536, 960, 384, 240, 4}, 1536, 960},
    {"largest entry kept", 3840, 2400, false, 1920, 1080, {3840, 2400, 384, 240, 10}, 3840, 2400},
    {"4:3 entry", 1280, 960, false, 1920, 1080, {1280, 960, 320, 240, 4}, 1280, 960},
    {"smallest 4:3 at scale 2", 640, 480, false, 1920, 1080, {640, 480, 320, 240, 2}, 640, 480},
    {"16:9 fullscreen", 768, 480, true, 1920, 1080, {1920, 1080, 384, 216, 5}, 768, 480},
    {"5:4 fullscreen", 768, 480, true, 1280, 1024, {1280, 1024, 320, 240, 4}, 768, 480},
    {"desktop too small for anything", 768, 480, true, 300, 200, {300, 200, 320, 240, 1}, 768, 480},
    {"unreadable desktop", 0, 0, false, 0, 0, {384, 240, 384, 240, 1}, 384, 240},
};

TEST_F(Video, LayoutFollowsSettingsAndDesktop) {
    for (const LayoutCase &c : LAYOUTS) {
        settings.width = c.width;
        settings.height = c.height;
        settings.video_flags = c.fullscreen ? VIDEO_FULLSCREEN : 0;
        // Set to -1 so that the fullscreen cases can prove the layout wrote the desktop size into
        // these fields.
        settings.fullscreen_w = settings.fullscreen_h = -1;
        const VideoLayout got = video_choose_layout(c.desktop_w, c.desktop_h);
        EXPECT_EQ(got.window_w, c.want.window_w) << c.name;
        EXPECT_EQ(got.window_h, c.want.window_h) << c.name;
        EXPECT_EQ(got.logical_w, c.want.logical_w) << c.name;
        EXPECT_EQ(got.logical_h, c.want.logical_h) << c.name;
        EXPECT_EQ(got.scale, c.want.scale) << c.name;
        EXPECT_EQ(settings.width, c.stored_w) << c.name;
        EXPECT_EQ(settings.height, c.stored_h) << c.name;
        if (c.fullscreen) {
            EXPECT_EQ(settings.fullscreen_w, c.desktop_w) << c.name;
            EXPECT_EQ(settings.fullscreen_h, c.desktop_h) << c.name;
        }
    }
}

// 320 x 240 at scale 4 is 1280 x 960; in a 1280 x 1024 screen that leaves 64 rows, split as a
// 32-row border above and below. At 384 x 216 scale 5 the picture fills 1920 x 1080 exactly, so
// both offsets are 0.
TEST_F(Video, PictureIsCentredWithBlackBorders) {
    video_set_logical_size(320, 240, 4);
    int x, y, w, h;
    video_picture_rect(1280, 1024, &x, &y, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 32);
    EXPECT_EQ(w, 1280);
    EXPECT_EQ(h, 960);
    video_set_logical_size(384, 216, 5);
    video_picture_rect(1920, 1080, &x, &y, &w, &h);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
}

// The mouse mapping takes the centring offset into account: the picture's corner pixels map to the
// screen's corners in every fullscreen shape, and logical -> window -> logical is the identity.
TEST_F(Video, WindowToLogicalHonoursOffsetAndScale) {
    // Screens of different shapes, so that the picture gets side borders, top and bottom borders,
    // or none.
    const int windows[][2] = {{1920, 1080}, {1366, 768}, {1280, 1024}, {2560, 1440}, {2560, 1080}};
    for (const auto &win : windows) {
        const std::string name = std::to_string(win[0]) + "x" + std::to_string(win[1]);
        int lw, lh, scale;
        video_logical_for_window(win[0], win[1], &lw, &lh, &scale);
        video_set_logical_size(lw, lh, scale);
        int ox, oy, pw, ph;
        video_picture_rect(win[0], win[1], &ox, &oy, &pw, &ph);

        int x = ox, y = oy;
        video_window_to_logical_in(win[0], win[1], &x, &y);
        EXPECT_EQ(x, 0) << name;
        EXPECT_EQ(y, 0) << name;
        x = ox + pw - 1;
        y = oy + ph - 1;
        video_window_to_logical_in(win[0], win[1], &x, &y);
        EXPECT_EQ(x, lw - 1) << name;
        EXPECT_EQ(y, lh - 1) << name;

        // The borders clamp into the picture.
        x = 0;
        // The bottom-left pixel of the whole window lies on a border in shapes that have one, and
        // it is expected to clamp to the picture's bottom-left pixel.
        y = win[1] - 1;
        video_window_to_logical_in(win[0], win[1], &x, &y);
        EXPECT_EQ(x, 0) << name;
        EXPECT_EQ(y, lh - 1) << name;

        // Each logical point must land inside the picture, not on its border, and must come back
        // unchanged when mapped back.
        for (const auto &p : {std::pair{0, 0}, std::pair{lw - 1, lh - 1}, std::pair{lw / 3, lh / 2}}) {
            int rx = p.first, ry = p.second;
            video_logical_to_window_in(win[0], win[1], &rx, &ry);
            EXPECT_GE(rx, ox) << name;
            EXPECT_GE(ry, oy) << name;
            video_window_to_logical_in(win[0], win[1], &rx, &ry);
            EXPECT_EQ(rx, p.first) << name;
            EXPECT_EQ(ry, p.second) << name;
        }
    }
}

// One row of the colour filter table: a filter, the pixel put in and the pixel expected back.
struct FilterCase {
    const char *name;
    int filter;
    uint32_t in;
    uint32_t out;
};

// Odd channels pin the rounding: (R + G) / 2 is one division.
const FilterCase FILTERS[] = {
    {"none keeps alpha", FILTER_NONE, px(1, 2, 3, 0xFF), px(1, 2, 3, 0xFF)},
    {"unused value 4 keeps the picture", FILTER_UNUSED4, px(1, 2, 3, 0xFF), px(1, 2, 3, 0xFF)},
    {"red-green", FILTER_COLORBLIND1, px(201, 100, 7, 0xFF), px(150, 150, 7)},
    {"red-green odd sum", FILTER_COLORBLIND1, px(1, 2, 3, 0xFF), px(1, 1, 3)},
    {"blue-yellow", FILTER_COLORBLIND2, px(9, 3, 4, 0xFF), px(9, 3, 3)},
    {"monochrome", FILTER_COLORBLIND3, px(255, 0, 0, 0xFF), px(76, 76, 76)},
    {"monochrome white", FILTER_COLORBLIND3, px(255, 255, 255), px(255, 255, 255)},
    {"monochrome mix", FILTER_COLORBLIND3, px(10, 200, 30), px(123, 123, 123)},
    {"negative", FILTER_NEGATIVE, px(16, 32, 48, 0xFF), px(239, 223, 207, 0)},
    {"rgb swap", FILTER_RGBSWAP, px(1, 2, 3, 0xFF), px(3, 2, 1)},
};

// Every pixel of the screen gets the same input, so the first and last pixels must match; the tail
// check after the screen must also still pass.
TEST_F(Video, ColourFiltersPerPixel) {
    for (const FilterCase &c : FILTERS) {
        for (int i = 0; i < screen_width * screen_height; i++) screen_framebuffer[i] = c.in;
        video_apply_filter(c.filter);
        EXPECT_EQ(at(0, 0), c.out) << c.name;
        EXPECT_EQ(at(383, 239), c.out) << c.name;
        EXPECT_TRUE(tail_untouched()) << c.name;
    }
}

// Each channel is divided by 4 before summing, so red gives 255/4 + 255/4 = 126, green 100/4 = 25
// and blue 4 × (7/4) = 4. Alpha is not averaged and comes out 0.
TEST_F(Video, LowVisionAveragesBlocks) {
    // 2 x 2: the sum of c / 4 over the block.
    mediatest::fill_all(0);
    screen_rows[0][0] = px(255, 0, 7);
    screen_rows[0][1] = px(255, 0, 7);
    screen_rows[1][0] = px(0, 0, 7);
    screen_rows[1][1] = px(0, 100, 7, 0xFF);
    screen_rows[0][2] = px(40, 40, 40);
    video_apply_filter(FILTER_LOWVISION1);
    for (const auto &p : {std::pair{0, 0}, std::pair{1, 0}, std::pair{0, 1}, std::pair{1, 1}}) {
        EXPECT_EQ(at(p.first, p.second), px(63 + 63, 25, 4)) << p.first << "," << p.second;
    }
    // The grey pixel at (2,0) starts its own 2 x 2 block: 40/4 = 10 in all four of that block's
    // pixels. The next block, starting at x = 4, stays black.
    EXPECT_EQ(at(2, 1), px(10, 10, 10));
    EXPECT_EQ(at(3, 0), px(10, 10, 10));
    EXPECT_EQ(at(4, 0), 0u);

    // 4 x 4: the sum of c / 16.
    mediatest::fill_all(0);
    for (int y = 0; y < 4; y++) {
        for (int x = 0; x < 4; x++) screen_rows[y][x] = px(255, 31, 16 * x + y);
    }
    // Red is 16 × (255/16) = 240, and green is 16 × (31/16) = 16.
    video_apply_filter(FILTER_LOWVISION2);
    // blue: sum over x, y of (16x + y) / 16 = 4 * (0 + 1 + 2 + 3) = 24
    EXPECT_EQ(at(3, 3), px(16 * 15, 16, 24));
    EXPECT_EQ(at(4, 0), 0u);
}

// Both screen widths are run, so the right row end is checked at 384 as well as at 320.
TEST_F(Video, TvFilterTreatsBothRowEndsAsBlack) {
    for (const int width : {384, 320}) {
        reset(width, 240);
        for (int i = 0; i < width * 240; i++) screen_framebuffer[i] = px(0, 0, 200);
        video_apply_filter(FILTER_TVMODE);
        // First pass at the last (odd) x: blue = 200 / 2 + 0 / 2 = 100; its left neighbour (even x)
        // keeps blue 200. Second pass: 100/2 + 100/4 + 200/8 + 0/8 = 50 + 25 + 25 = 100.
        EXPECT_EQ(at(width - 1, 7), px(0, 0, 100)) << width;
        // x = 0: 200/2 + 200/4 + 0/8 + q[1]/8 with q[1] blue = 200 / 2 + 200 / 2 = 200: 100 + 50 + 25.
        EXPECT_EQ(at(0, 7), px(0, 0, 175)) << width;
        EXPECT_TRUE(tail_untouched()) << width;
    }
    // A single red pixel on black shows how one lit pixel spreads to its neighbours in the two
    // passes.
    reset(384, 240);
    mediatest::fill_all(0);
    screen_rows[0][2] = px(200, 0, 0);
    video_apply_filter(FILTER_TVMODE);
    // Pass 1: red at even x = 2 is 200/2 + 0 = 100; at x = 3 (odd) red stays p[3]'s 0.
    // Pass 2 at x = 2: 100/2 + 100/4 = 75; at x = 1 and 3: 100/8 = 12.
    EXPECT_EQ(at(2, 0), px(75, 0, 0));
    EXPECT_EQ(at(1, 0), px(12, 0, 0));
    EXPECT_EQ(at(3, 0), px(12, 0, 0));
}

// One row of the contrast table: a contrast level, the pixel put in and the pixel expected back.
struct ContrastCase {
    int contrast;
    uint32_t in;
    uint32_t out;
};

// At normal contrast, and at the out-of-range levels -1 and 5, the pixel comes back unchanged,
// alpha included. Every other level clears alpha. Low levels raise black and lower white. High
// levels push 63 and 64 down to 0 and cap 191 and above at 254.
const ContrastCase CONTRASTS[] = {
    {CONTRAST_LOW, px(0, 255, 101, 0xFF), px(64, 191, 114)},
    {CONTRAST_MIDLOW, px(0, 255, 101, 0xFF), px(32, 222, 107)},
    {CONTRAST_NORMAL, px(0, 255, 101, 0xFF), px(0, 255, 101, 0xFF)},
    {CONTRAST_MIDHIGH, px(0, 255, 101, 0xFF), px(0, 255, 87)},
    {CONTRAST_MIDHIGH, px(42, 43, 200), px(0, 0, 236)},
    {CONTRAST_HIGH, px(255, 255, 255, 0xFF), px(254, 254, 254)},
    {CONTRAST_HIGH, px(63, 64, 191), px(0, 0, 254)},
    {CONTRAST_HIGH, px(100, 192, 65), px(72, 254, 2)},
    {-1, px(1, 2, 3, 4), px(1, 2, 3, 4)},
    {5, px(1, 2, 3, 4), px(1, 2, 3, 4)},
};

TEST_F(Video, ContrastLevelsPerChannel) {
    for (const ContrastCase &c : CONTRASTS) {
        screen_rows[10][10] = c.in;
        video_apply_contrast(c.contrast);
        EXPECT_EQ(at(10, 10), c.out) << "contrast " << c.contrast << " of " << std::hex << c.in;
    }
}

// All three channels in the expected values fit 31 + c − c/8: for example, 128 gives 31 + 128 − 16
// = 143, and 0 gives 31. The alpha value 0xAB survives.
TEST_F(Video, LcdFixLiftsDarkChannelsAndKeepsAlpha) {
    screen_rows[0][0] = px(0, 0, 0);
    screen_rows[0][1] = px(255, 128, 7, 0xAB);
    video_apply_lcdfix();
    EXPECT_EQ(at(0, 0), px(31, 31, 31));
    EXPECT_EQ(at(1, 0), px(255, 143, 38, 0xAB));
}

// At level 255 the pixel is unchanged, alpha included. At 128 each channel is halved (200 → 100)
// and alpha is cleared.
TEST_F(Video, DarkenLevelsAndModes) {
    mediatest::fill_all(px(200, 100, 50, 0xFF));
    screen_darken(255 + 256);  // only the low byte counts
    EXPECT_EQ(at(5, 5), px(200, 100, 50, 0xFF));
    screen_darken(128);
    EXPECT_EQ(at(5, 5), px(100, 50, 25));

    // The audio mode flag gives the same halving at 128, and at level 0 the whole screen, alpha
    // included, becomes 0.
    settings.flags |= FLAG_AUDIO_MODE;
    screen_darken(128);
    EXPECT_EQ(at(5, 5), px(100, 50, 25));
    screen_darken(0);
    EXPECT_EQ(at(5, 5), 0u);
    EXPECT_EQ(at(383, 239), 0u);
    EXPECT_TRUE(tail_untouched());
}

// With CGA on, darkening blacks out pixels in a fixed 2 x 2 pattern instead of scaling colours. A
// blacked-out pixel is opaque black (0xFF000000), and a kept pixel is unchanged. More cells are
// kept as the level rises: none below 32, (0,0) from 32, the diagonal at 128, three cells from
// 160, and all four from 224.
TEST_F(Video, CgaDarkenDithersBy2x2Cells) {
    settings.extra_modes |= EXTRA_CGA;
    struct Case {
        int level;
        bool black[4];  // (0,0), (1,0), (0,1), (1,1)
    };
    const Case cases[] = {
        {1, {true, true, true, true}},      {31, {true, true, true, true}},
        {32, {false, true, true, true}},    {95, {false, true, true, true}},
        {128, {false, true, true, false}},  {160, {false, false, true, false}},
        {223, {false, false, true, false}}, {224, {false, false, false, false}},
        {254, {false, false, false, false}},
    };
    for (const Case &c : cases) {
        mediatest::fill_all(px(1, 2, 3));
        screen_darken(c.level);
        const int cells[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        for (int i = 0; i < 4; i++) {
            // The same cell two pixels right and down must match, which shows that the pattern
            // repeats every 2 pixels in both directions.
            for (const int off : {0, 2}) {
                const uint32_t p = at(cells[i][0] + off, cells[i][1] + off);
                EXPECT_EQ(p, c.black[i] ? 0xFF000000u : px(1, 2, 3)) << "level " << c.level << " cell " << i;
            }
        }
    }
}

// Greyscale turns pure red into 76 in each channel and clears alpha.
TEST_F(Video, GreyscaleAndZoom) {
    screen_rows[0][0] = px(255, 0, 0, 0xFF);
    screen_greyscale();
    EXPECT_EQ(at(0, 0), px(76, 76, 76));

    for (const auto &size : {std::pair{384, 240}, std::pair{320, 240}, std::pair{384, 216}}) {
        reset(size.first, size.second);
        for (int y = 0; y < screen_height; y++) {
            // Each pixel holds its own coordinates, y << 16 | x, so after the zoom the value read
            // back tells which source pixel was enlarged.
            for (int x = 0; x < screen_width; x++) screen_rows[y][x] = static_cast<uint32_t>(y << 16 | x);
        }
        screen_zoom2x();
        // The zoom shows the quarter around the centre at double size: on 384 x 240, the pixel at
        // (1,1) shows the source pixel (96,60).
        const int x0 = screen_center_x / 2, y0 = screen_center_y / 2;
        for (const auto &p : {std::pair{0, 0}, std::pair{1, 1}, std::pair{screen_width - 1, screen_height - 1},
                             std::pair{screen_width / 2, 7}}) {
            EXPECT_EQ(at(p.first, p.second), static_cast<uint32_t>((y0 + p.second / 2) << 16 | (x0 + p.first / 2)))
                << size.first << "x" << size.second << " at " << p.first << "," << p.second;
        }
        EXPECT_TRUE(tail_untouched());
    }
}

// One row of the CGA table: an input pixel, a phase and the expected palette colour.
struct CgaCase {
    uint32_t in;
    int phase;
    uint32_t out;
};

// Black, magenta-like 0xFF55FF, cyan-like 0x55FFFF and white are the only colours expected. Each
// channel is quantised to a class from 0 to 3, and the phase can turn the same class into a
// different colour. Only bit 31 of alpha is carried through.
const CgaCase CGA[] = {
    {px(0, 0, 0), 0, 0x000000u},
    {px(0, 0, 0), 1, 0x000000u},
    {px(0, 0, 255), 0, 0xFF55FFu},       // class 0,0,3 phase 0: m
    {px(0, 0, 64), 1, 0xFF55FFu},        // class 0,0,1 phase 1: m
    {px(0, 0, 128), 1, 0x55FFFFu},       // class 0,0,2 phase 1: c
    {px(0, 255, 0), 0, 0x55FFFFu},       // class 0,3,0: c
    {px(255, 255, 255), 0, 0xFFFFFFu},   // w
    {px(128, 192, 192), 0, 0x55FFFFu},   // class 2,3,3 phase 0: c
    {px(128, 192, 192), 1, 0xFFFFFFu},   // class 2,3,3 phase 1: w
    {px(64, 64, 0), 1, 0xFF55FFu},       // class 1,1,0 phase 1: m
    {px(64, 64, 0, 0xFF), 1, 0x80FF55FFu},  // bit 31 passes, the other alpha bits go
    {px(64, 64, 0, 0x7F), 1, 0x00FF55FFu},
};

TEST(VideoCga, PaletteTable) {
    for (const CgaCase &c : CGA) {
        EXPECT_EQ(draw_cga_color(c.in, c.phase), c.out) << std::hex << c.in << " phase " << c.phase;
    }
}

// A window on the dummy driver: the framebuffer arrives scaled in the window.
TEST_F(Video, PresentScalesTheFramebufferIntoTheWindow) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    settings.width = 768;
    settings.height = 480;
    settings.video_flags = 0;
    settings.color_filter = 0;
    settings.contrast = CONTRAST_NORMAL;
    // Monitor 99 is expected to come back as 0 after video_init.
    settings.monitor = 99;
    settings.overrides |= OPT_SOFTWARE;
    video_init();
    ASSERT_NE(video_window, nullptr);
    EXPECT_EQ(settings.monitor, 0);
    EXPECT_EQ(screen_width, 384);
    EXPECT_EQ(screen_height, 240);
    EXPECT_EQ(screen_scale, 2);
    EXPECT_EQ(screen_center_x, 192);
    EXPECT_EQ(screen_center_y, 120);

    mediatest::expect_present_doubles_pixels();
    if (HasFatalFailure()) return;

    // At scale 2 with no offset, window (21,41) floors to logical (10,20), and mapping back gives
    // (20,40), not the original point.
    int x = 21, y = 41;
    video_window_to_logical(&x, &y);
    EXPECT_EQ(x, 10);
    EXPECT_EQ(y, 20);
    video_logical_to_window(&x, &y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 40);

    EXPECT_EQ(video_is_fullscreen(), 0);
    video_quit();
    EXPECT_EQ(video_window, nullptr);
    EXPECT_EQ(video_renderer, nullptr);
    EXPECT_EQ(video_texture, nullptr);
    EXPECT_EQ(video_is_fullscreen(), 0);
    // A second video_quit, after every handle is already null, is called on purpose.
    video_quit();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// A screen whose two buttons sit at the screen's centre, as every layout function places them.
int relayouts = 0;
// Registers itself as the layout function so that the video code can call it again after a change
// of screen size, and counts each call. Each button is 40 pixels wide and 16 high, placed 4 pixels
// above and below the centre.
void centred_layout() {
    menu_reset();
    menu_set_layout(centred_layout);
    relayouts++;
    menu_set_button(0, screen_center_x - 20, screen_center_y - 20, screen_center_x + 20, screen_center_y - 4, nullptr,
                    nullptr, SND_OK);
    menu_set_button(1, screen_center_x - 20, screen_center_y + 4, screen_center_x + 20, screen_center_y + 20, nullptr,
                    nullptr, SND_OK);
}

// Windowed at 768 x 432 the logical screen is 384 x 216; fullscreen on the dummy driver's desktop it
// takes the desktop's shape, so the centre moves and the buttons must follow it.
TEST_F(Video, FullscreenToggleLaysTheMenuOutAgainAndKeepsTheSelection) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    settings.width = 768;
    settings.height = 432;
    settings.video_flags = 0;
    settings.overrides |= OPT_SOFTWARE;
    video_init();
    ASSERT_EQ(screen_width, 384);
    ASSERT_EQ(screen_height, 216);
    relayouts = 0;
    centred_layout();
    menu_selection = 1;

    SDL_DisplayMode desktop{};
    ASSERT_EQ(SDL_GetDesktopDisplayMode(0, &desktop), 0) << SDL_GetError();
    int full_w = 0, full_h = 0, full_scale = 0;
    video_logical_for_window(desktop.w, desktop.h, &full_w, &full_h, &full_scale);
    // The test needs a desktop whose shape gives a logical size other than 384 x 216; otherwise
    // the toggle would not move the centre.
    ASSERT_FALSE(full_w == 384 && full_h == 216) << "the desktop must force another logical size";

    struct Case {
        const char *name;
        bool fullscreen;
        int width, height;
    };
    const Case cases[] = {
        {"into fullscreen", true, full_w, full_h},
        {"back to the window", false, 384, 216},
    };
    for (const Case &c : cases) {
        video_toggle_fullscreen();
        EXPECT_EQ((settings.video_flags & VIDEO_FULLSCREEN) != 0, c.fullscreen) << c.name;
        EXPECT_EQ(screen_width, c.width) << c.name;
        EXPECT_EQ(screen_height, c.height) << c.name;
        EXPECT_EQ(menu_items[0].x1, c.width / 2 - 20) << c.name;
        EXPECT_EQ(menu_items[0].y1, c.height / 2 - 20) << c.name;
        EXPECT_EQ(menu_items[1].y2, c.height / 2 + 20) << c.name;
        EXPECT_EQ(menu_selection, 1) << c.name << ": the layout's reset does not move the player's place";
    }
    // One call is made directly before the loop, and each of the two toggles adds one.
    EXPECT_EQ(relayouts, 3);

    menu_set_layout(nullptr);
    menu_reset();
    video_quit();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

// With the reader on the title bar the first window's title is empty and every window made anew
// shows the reader's text at once (the reader sends only a text that changed, so it would stay
// empty); the bar shows one line. Other readers leave the game's name there.
TEST_F(Video, EveryWindowShowsTheTitleBarReadersText) {
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    settings.width = 768;
    settings.height = 480;
    settings.video_flags = 0;
    settings.overrides |= OPT_SOFTWARE;
    settings.reader_type = READER_TITLEBAR;
    // The title starts empty, so the first window can be checked for an empty title before the
    // reader speaks.
    video_set_title("");
    video_init();
    reader_init();
    EXPECT_STREQ(SDL_GetWindowTitle(video_window), "");
    reader_say("Start");
    reader_flush();
    for (const char *toggle : {"into fullscreen", "back to the window"}) {
        video_toggle_fullscreen();
        reader_say("Start");
        reader_flush();
        EXPECT_STREQ(SDL_GetWindowTitle(video_window), "Start") << toggle;
    }

    struct Case {
        const char *text, *title;
    };
    // Line breaks, CRLF pairs included, join lines with one space; runs of blank lines collapse,
    // and line breaks at either end are dropped. Spaces are kept as they are, and a lone newline
    // leaves the title empty.
    const Case cases[] = {
        {"What a lovely day for a picnic,\nVek! Not a cloud in the sky.\n",
         "What a lovely day for a picnic, Vek! Not a cloud in the sky."},
        {"two\r\nlines", "two lines"},
        {"\n\nafter a gap\n\n\nof lines\r", "after a gap of lines"},
        {"\n", ""},
        {"  spaces stay  ", "  spaces stay  "},
    };
    for (const Case &c : cases) {
        reader_say(c.text);
        reader_flush();
        EXPECT_STREQ(SDL_GetWindowTitle(video_window), c.title) << c.text;
        // The window is closed and made again to show that the last text is kept and applied to
        // the new window.
        video_quit();
        video_init();
        EXPECT_STREQ(SDL_GetWindowTitle(video_window), c.title) << c.text << ", in the window made anew";
    }
    reader_deinit();

    // With another reader type, the next window made by the toggle gets the game's own name as its
    // title.
    settings.reader_type = READER_STDOUT;
    video_toggle_fullscreen();
    EXPECT_STREQ(SDL_GetWindowTitle(video_window), "Vek");
    menu_set_layout(nullptr);
    video_quit();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

}  // namespace
