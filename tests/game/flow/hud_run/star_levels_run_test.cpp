// The two levels that hold the most blue stars, The Glow Grotto (24) and Treetop Stars (22), through
// the real state table with the shipped data, at each logical size the video options give (the window
// made anew as leaving them does), with zoom off and on, in mouse-switch and one-switch play. At one
// moment of play after the title card each frame shows the three hearts whole, nothing of the stars'
// part on them, the lit star at the row's first place with the counts beside it, and the two switch
// aids exactly where they are drawn without zoom: the pause button filling the square a click
// pauses in.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "game/flow/ingame.h"
#include "game/flow/ingame_draw.h"
#include "game/flow/scenes.h"
#include "game/world/level.h"
#include "tests/frontend/access_run.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"

namespace {
using namespace accesstest;

constexpr int MOMENT = 10;                 // ticks of play after the title card has gone
constexpr uint32_t BACKDROP = 0xFF204020;  // behind the aids drawn alone

struct Leg {
    const char *scene;
    int window_w, window_h;  // entries of the video options' size table
    int w, h;                // the logical size that window gives
    bool zoom;
};
std::vector<Leg> legs() {
    std::vector<Leg> all;
    for (const char *scene : {"sewer_grotto", "park_treetops"})
        for (const Leg &size : {Leg{"", 768, 480, 384, 240, false}, Leg{"", 768, 432, 384, 216, false},
                                Leg{"", 640, 480, 320, 240, false}})
            for (const bool zoom : {false, true})
                all.push_back({scene, size.window_w, size.window_h, size.w, size.h, zoom});
    return all;
}

std::vector<Leg> plan;
size_t leg = 0;
bool restarting = true;
int play_ticks = 0;
int checked = 0;

unsigned scene_index(const char *name) {
    for (unsigned i = 0; i < scene_count(); ++i)
        if (scene_name_at(i) && std::strcmp(scene_name_at(i), name) == 0) return i;
    ADD_FAILURE() << name << " is not in the scene list";
    return 0;
}

// The window and settings of a leg, then its level from the start.
void begin_leg(const Leg &l) {
    if (screen_width != l.w || screen_height != l.h) {
        video_quit();
        settings.width = l.window_w;
        settings.height = l.window_h;
        input_reset();
        video_init();
    }
    if (l.zoom)
        settings.video_flags |= VIDEO_ZOOM;
    else
        settings.video_flags &= uint8_t(~VIDEO_ZOOM);
    EXPECT_EQ(scene_start(scene_index(l.scene)), 1);
    restarting = true;
}

std::vector<uint32_t> frame_copy() {
    return {screen_framebuffer, screen_framebuffer + size_t(screen_width) * size_t(screen_height)};
}

// Where pixel (x, y) of the drawing before the zoom lands on the screen: its top-left screen pixel.
struct Place {
    int x, y, size;
};
Place on_screen(int x, int y, bool zoom) {
    if (!zoom) return {x, y, 1};
    return {2 * (x - (screen_center_x >> 1)), 2 * (y - (screen_center_y >> 1)), 2};
}

// Every pixel of `image` that draws, drawn at (x, y) before the zoom, is on the screen unchanged.
void expect_shown(const std::vector<uint32_t> &frame, const Sprite *image, int x, int y, bool zoom, const char *what) {
    ASSERT_NE(image, nullptr) << what;
    ASSERT_NE(image->pixels, nullptr) << what;
    int shown = 0;
    for (int j = 0; j < image->height; ++j)
        for (int i = 0; i < image->width; ++i) {
            const uint32_t p = image->pixels[j * image->width + i];
            if (!(p & 0x80000000u)) continue;
            const Place at = on_screen(x + i, y + j, zoom);
            for (int b = 0; b < at.size; ++b)
                for (int a = 0; a < at.size; ++a) {
                    const uint32_t got = frame[size_t((at.y + b) * screen_width + at.x + a)];
                    ASSERT_EQ(got, p) << what << " at " << at.x + a << "," << at.y + b;
                }
            ++shown;
        }
    EXPECT_GT(shown, 0) << what;
}

void check_moment(const Leg &l) {
    SCOPED_TRACE(std::string(l.scene) + " at " + std::to_string(l.w) + "x" + std::to_string(l.h) +
                 (l.zoom ? " zoom" : ""));
    ASSERT_EQ(screen_width, l.w);
    ASSERT_EQ(screen_height, l.h);
    ASSERT_NE(player(), nullptr);
    ASSERT_EQ(player()->health, 3u);
    ASSERT_GE(level_get_stars_total(), 22u) << "more stars than the line beside the hearts holds";
    const std::vector<uint32_t> drawn = frame_copy();
    const int w = l.w, h = l.h, cx = screen_center_x;
    const int hx = l.zoom ? cx >> 1 : 16, y = l.zoom ? screen_center_y >> 1 : 8;
    const int x0 = l.zoom ? w - (cx >> 1) : w - 16;

    // The moment's draw again, without the loop's pointer on top, then without the stars: what
    // differs is the stars' part.
    game_draw();
    const std::vector<uint32_t> frame = frame_copy();
    const int32_t limit = settings.bluelimit;
    settings.bluelimit = 0;
    game_draw();
    settings.bluelimit = limit;
    const std::vector<uint32_t> without = frame_copy();
    const Place hearts = on_screen(hx, y, l.zoom), star = on_screen(x0 - 16, y, l.zoom);
    int counts = 0;
    for (size_t p = 0; p < frame.size(); ++p) {
        if (frame[p] == without[p]) continue;
        const int x = int(p % size_t(w)), row = int(p / size_t(w));
        ASSERT_FALSE(x >= hearts.x && x < hearts.x + 48 * hearts.size && row >= hearts.y &&
                     row < hearts.y + 16 * hearts.size)
            << "the stars' part on the hearts at " << x << "," << row;
        const bool in_star =
            x >= star.x && x < star.x + 16 * star.size && row >= star.y && row < star.y + 16 * star.size;
        if (!in_star) {
            ++counts;
            EXPECT_LT(x, star.x) << "the counts left of the star";
            EXPECT_LT(row, star.y + 16 * star.size) << "the counts beside the star";
        }
    }
    EXPECT_GT(counts, 0) << "the counts are drawn";
    for (int i = 0; i < 3; ++i) expect_shown(frame, game_hud_image(HUD_HEALTH_ON), hx + 16 * i, y, l.zoom, "a heart");
    expect_shown(frame, game_hud_image(HUD_STAR_ON), x0 - 16, y, l.zoom, "the star");

    // The aids drawn alone are in the frame as they are, with zoom too; the pause button's image fills
    // the square that pauses.
    draw_fill_screen(BACKDROP);
    game_draw_switch_aids();
    const std::vector<uint32_t> alone = frame_copy();
    int aid = 0;
    for (size_t p = 0; p < alone.size(); ++p)
        if (alone[p] != BACKDROP) {
            ++aid;
            ASSERT_EQ(frame[p], alone[p]) << "the aids at " << p % size_t(w) << "," << p / size_t(w);
        }
    EXPECT_GT(aid, 0);
    const Sprite *button = game_hud_image(HUD_PAUSE_DIM);
    ASSERT_NE(button, nullptr);
    EXPECT_EQ(button->width, 32);
    EXPECT_EQ(button->height, 24);
    expect_shown(frame, button, cx - 16, h - 32, false, "the pause button");
    std::copy(drawn.begin(), drawn.end(), screen_framebuffer);
    ++checked;
}

int frame() {
    if (state_current == STATE_INGAME && !restarting && play_ticks == MOMENT) {
        check_moment(plan[leg]);
        play_ticks++;
        if (++leg == plan.size())
            app_quit_requested = 1;
        else
            begin_leg(plan[leg]);
    }
    begin_frame();
    if (state_current == STATE_INGAME && restarting && game_get_intro_timer() > GAME_INTRO_FROZEN_UNTIL) {
        restarting = false;
        play_ticks = 0;
    }
    if (state_current == STATE_INGAME && !restarting && game_get_intro_timer() == 0) play_ticks++;
    if (run.tick > 600 * int(plan.size())) app_quit_requested = 1;
    return end_frame();
}

TEST(StarLevelsRun, HeartsStarsAndSwitchAidsAtEverySizeWithAndWithoutZoom) {
    launchertest::ShippedHome home;
    settings.mouse_switch_flags = MOUSE_SWITCH_ENABLED;
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    settings.width = 768;
    settings.height = 480;
    ASSERT_TRUE(walktest::open_shipped_game(0));
    plan = legs();
    begin_leg(plan[0]);
    fade_reset();

    const int status = walktest::run_states(STATE_INGAME, frame, walktest::loading_frame);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(checked, int(plan.size())) << "every leg reached its moment";
}

}  // namespace
