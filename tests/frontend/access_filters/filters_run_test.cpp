// The screen filters, the contrast levels, the four-colour CGA mode and the zoom through the real
// state table: one moment of the shipped first level (60 ticks of running right after the title
// card has gone), pinned as one golden frame per mode. The filters and contrast levels all go through
// the real present from the same drawn frame; CGA and zoom change the drawing itself (CGA already
// when the images load, zoom the camera), so the level is started afresh with each of them and runs
// the same input to the same moment. Each frame is also held to its mode's own rule.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "app/root.h"
#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/media/image.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "tests/engine/media/media_fixture.h"
#include "tests/frontend/access_run.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"

namespace {
using namespace accesstest;

constexpr int MOMENT = 60;  // ticks of play after the intro's last tick

uint32_t r_of(uint32_t p) { return (p >> 16) & 0xFF; }
uint32_t g_of(uint32_t p) { return (p >> 8) & 0xFF; }
uint32_t b_of(uint32_t p) { return p & 0xFF; }
uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return (r << 16) | (g << 8) | b; }
uint32_t per_channel(uint32_t p, uint32_t (*f)(uint32_t)) { return rgb(f(r_of(p)), f(g_of(p)), f(b_of(p))); }

// What a pixel of the drawn frame becomes, for the modes that work pixel by pixel.
uint32_t red_green(uint32_t p) { return rgb((r_of(p) + g_of(p)) / 2, (r_of(p) + g_of(p)) / 2, b_of(p)); }
uint32_t blue_yellow(uint32_t p) { return rgb(r_of(p), (g_of(p) + b_of(p)) / 2, (g_of(p) + b_of(p)) / 2); }
uint32_t monochrome(uint32_t p) {
    const uint32_t y = (299 * r_of(p) + 587 * g_of(p) + 114 * b_of(p)) / 1000;
    return rgb(y, y, y);
}
uint32_t negative(uint32_t p) { return ~p; }
uint32_t rgb_swap(uint32_t p) { return rgb(b_of(p), g_of(p), r_of(p)); }
uint32_t contrast_50(uint32_t p) {
    return per_channel(p, [](uint32_t c) { return c / 2 + 64; });
}
uint32_t contrast_75(uint32_t p) {
    return per_channel(p, [](uint32_t c) { return c / 2 + c / 4 + 32; });
}
uint32_t contrast_150(uint32_t p) {
    return per_channel(p, [](uint32_t c) { return uint32_t(std::clamp(int(c + c / 2) - 64, 0, 255)); });
}
uint32_t contrast_200(uint32_t p) {
    return per_channel(p, [](uint32_t c) { return c < 64 ? 0u : c > 191 ? 254u : 2 * (c - 64); });
}

struct Case {
    const char *name;
    int filter;
    int contrast;
    bool cga;
    bool zoom;
    uint32_t (*pixel)(uint32_t);  // the rule per pixel, null when it is not one
    int block;                    // square blocks of equal pixels it makes, 1 for none
    uint64_t hash;
};
const Case CASES[] = {
    {"plain", 0, CONTRAST_NORMAL, false, false, nullptr, 1, 16124072984658503695ull},
    {"red_green", FILTER_COLORBLIND1, CONTRAST_NORMAL, false, false, red_green, 1, 6340468716674805191ull},
    {"blue_yellow", FILTER_COLORBLIND2, CONTRAST_NORMAL, false, false, blue_yellow, 1, 12074636998920438515ull},
    {"monochrome", FILTER_COLORBLIND3, CONTRAST_NORMAL, false, false, monochrome, 1, 14558832604431031402ull},
    {"negative", FILTER_NEGATIVE, CONTRAST_NORMAL, false, false, negative, 1, 4852870644392093575ull},
    {"rgb_swap", FILTER_RGBSWAP, CONTRAST_NORMAL, false, false, rgb_swap, 1, 14065612243764116914ull},
    {"low_vision_mild", FILTER_LOWVISION1, CONTRAST_NORMAL, false, false, nullptr, 2, 15844649940786477187ull},
    {"low_vision_strong", FILTER_LOWVISION2, CONTRAST_NORMAL, false, false, nullptr, 4, 7129727027145899779ull},
    {"tv", FILTER_TVMODE, CONTRAST_NORMAL, false, false, nullptr, 1, 15715420755183875812ull},
    {"contrast_50", 0, CONTRAST_LOW, false, false, contrast_50, 1, 11834609008179089080ull},
    {"contrast_75", 0, CONTRAST_MIDLOW, false, false, contrast_75, 1, 5224002444096959007ull},
    {"contrast_150", 0, CONTRAST_MIDHIGH, false, false, contrast_150, 1, 3923764402764293823ull},
    {"contrast_200", 0, CONTRAST_HIGH, false, false, contrast_200, 1, 2290665567302266301ull},
    {"cga", 0, CONTRAST_NORMAL, true, false, nullptr, 1, 14684218589928148762ull},
    {"zoom", 0, CONTRAST_NORMAL, false, true, nullptr, 2, 10773027018502417563ull},
};
constexpr size_t CASE_COUNT = sizeof CASES / sizeof CASES[0];

std::vector<uint32_t> frames[CASE_COUNT];
std::vector<uint32_t> drawn;  // the plain leg's frame as drawn, before the present
int leg = 0;                  // 0 plain, 1 CGA, 2 zoom: each a fresh start of the level
bool right_down = false;
bool restarting = true;
int leg_tick = 0;
int play_ticks = 0;

size_t case_of(bool cga, bool zoom) {
    for (size_t i = 0; i < CASE_COUNT; ++i)
        if (CASES[i].cga == cga && CASES[i].zoom == zoom && CASES[i].filter == 0 && CASES[i].contrast == CONTRAST_NORMAL)
            return i;
    return 0;
}

// The moment has been drawn and not yet presented: each filter and contrast level goes through the
// real present from the same drawn frame; the CGA and zoom legs present their own frame.
void take_frames() {
    const size_t n = size_t(screen_width) * size_t(screen_height);
    if (leg > 0) {
        video_present();
        frames[case_of(leg == 1, leg == 2)].assign(screen_framebuffer, screen_framebuffer + n);
        return;
    }
    drawn.assign(screen_framebuffer, screen_framebuffer + n);
    for (size_t i = 0; i < CASE_COUNT; ++i) {
        const Case &c = CASES[i];
        if (c.cga || c.zoom) continue;
        settings.color_filter = c.filter;
        settings.contrast = uint8_t(c.contrast);
        std::copy(drawn.begin(), drawn.end(), screen_framebuffer);
        video_present();
        frames[i].assign(screen_framebuffer, screen_framebuffer + n);
    }
    settings.color_filter = 0;
    settings.contrast = CONTRAST_NORMAL;
    std::copy(drawn.begin(), drawn.end(), screen_framebuffer);
}

int frame() {
    if (state_current == STATE_INGAME && !restarting && play_ticks == MOMENT) {
        take_frames();
        play_ticks++;
        leg++;
        right_down = false;
        push_key(SDL_SCANCODE_RIGHT, false);
        if (leg == 1) settings.extra_modes |= EXTRA_CGA;
        if (leg == 2) {
            settings.extra_modes &= uint8_t(~EXTRA_CGA);
            settings.video_flags |= VIDEO_ZOOM;
        }
        if (leg == 3) app_quit_requested = 1;
        else {
            state_set_next(STATE_INGAME);
            restarting = true;
        }
    }
    begin_frame();
    if (state_current == STATE_INGAME && restarting && game_get_intro_timer() > GAME_INTRO_FROZEN_UNTIL) {
        restarting = false;
        leg_tick = 0;
        play_ticks = 0;
    }
    leg_tick++;
    if (state_current == STATE_INGAME && !restarting && player()) {
        if (!right_down && leg_tick == 5) {
            push_key(SDL_SCANCODE_RIGHT, true);
            right_down = true;
        }
        if (game_get_intro_timer() == 0) play_ticks++;
    }
    if (leg_tick > 2000) app_quit_requested = 1;
    return end_frame();
}

TEST(FiltersRun, OneGoldenFramePerModeOfTheSameLevelMoment) {
    launchertest::ShippedHome home;
    ASSERT_TRUE(walktest::open_shipped_game(0));
    ASSERT_TRUE(walktest::start_first_level());

    const int status = walktest::run_states(STATE_INGAME, frame, walktest::loading_frame);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(leg, 3) << "the moment was reached in each of the three starts";
    ASSERT_EQ(screen_width, 384);
    ASSERT_EQ(screen_height, 240);
    const int w = screen_width, h = screen_height;
    ASSERT_EQ(drawn.size(), size_t(w * h));
    for (size_t i = 0; i < CASE_COUNT; ++i) {
        const Case &c = CASES[i];
        SCOPED_TRACE(c.name);
        const std::vector<uint32_t> &f = frames[i];
        ASSERT_EQ(f.size(), size_t(w * h));
        if (std::getenv("VEK_SAVE_FRAMES")) {
            const std::string name = std::string("access_") + c.name + ".png";
            (void)image_write_png_native(name.c_str(), f.data(), w, h, false);
        }
        EXPECT_EQ(mediatest::fnv1a(f.data(), f.size()), c.hash);
        if (c.pixel) {
            for (size_t p = 0; p < f.size(); ++p)
                ASSERT_EQ(f[p] & 0xFFFFFF, c.pixel(drawn[p]) & 0xFFFFFF) << "pixel " << p % size_t(w) << "," << p / size_t(w);
        }
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                ASSERT_EQ(f[size_t(y * w + x)] & 0xFFFFFF, f[size_t((y - y % c.block) * w + x - x % c.block)] & 0xFFFFFF)
                    << x << "," << y << " in its block";
        if (c.cga) {
            for (uint32_t p : f) {
                const uint32_t q = p & 0xFFFFFF;
                ASSERT_TRUE(q == 0 || q == 0x55FFFF || q == 0xFF55FF || q == 0xFFFFFF) << std::hex << q;
            }
        }
    }
    EXPECT_EQ(frames[0], drawn) << "no filter and normal contrast present the frame as drawn";
    // The mild low-vision filter averages each 2 x 2 block: a quarter of each channel of its pixels.
    const std::vector<uint32_t> &mild = frames[6];
    for (int y = 0; y < h; y += 2)
        for (int x = 0; x < w; x += 2) {
            uint32_t r = 0, g = 0, b = 0;
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) {
                    const uint32_t p = drawn[size_t((y + dy) * w + x + dx)];
                    r += r_of(p) / 4;
                    g += g_of(p) / 4;
                    b += b_of(p) / 4;
                }
            ASSERT_EQ(mild[size_t(y * w + x)] & 0xFFFFFF, rgb(r, g, b)) << x << "," << y;
        }
}

}  // namespace
