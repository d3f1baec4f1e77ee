// A mouse-switch player through the shipped first level, through the real state table and the real
// event pump, with nothing but pointer moves and clicks at fixed ticks: the pointer in the right zone
// runs, into the top right corner jumps, a click on the pause button and later a right click pause,
// and a click on "Continue" in the pause menu goes on, until the goal completes the level. A change
// to the zones, to the player's reading of them or to either pause sends Vek elsewhere or leaves the
// game paused, and the run fails. The screen reader writes to standard output.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "game/flow/ingame.h"
#include "game/flow/tally.h"
#include "game/world/player.h"
#include "tests/frontend/access_run.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"

namespace {
using namespace accesstest;

// Where the pointer goes, relative to the screen's centre and bottom edge, or which button is clicked.
enum Where { CENTRE, RIGHT, TOP_RIGHT, PAUSE_BUTTON, CONTINUE, CLICK, RIGHT_CLICK };
struct Step {
    int tick;
    Where what;
};
const Step SCRIPT[] = {
    {1, CENTRE},                        // the dead zone: Vek stands through the title card
    {106, RIGHT},                       // run right
    {241, TOP_RIGHT}, {266, RIGHT},     // jump out of the dip, on running
    {321, PAUSE_BUTTON}, {324, CLICK},  // the pause button at the bottom
    {354, CONTINUE}, {357, CLICK},      // "Continue" in the pause menu
    {360, RIGHT},
    {428, TOP_RIGHT}, {453, RIGHT},  // up onto the block
    {572, RIGHT_CLICK},              // the right button pauses too
    {602, CONTINUE}, {605, CLICK},
    {608, RIGHT},  // on to the goal
};
constexpr int LAST_TICK = 1400;

size_t next_step = 0;
struct Pause {
    int from, until;
};
std::vector<Pause> pauses;
std::map<int, int> xs, ys;  // the player's position after each tick of the level
int goal_at = -1;

int frame() {
    begin_frame();
    const int cx = screen_center_x, cy = screen_center_y;
    if (next_step < std::size(SCRIPT) && run.tick == SCRIPT[next_step].tick) {
        switch (SCRIPT[next_step].what) {
        case CENTRE: push_mouse_to(cx, cy); break;
        case RIGHT: push_mouse_to(cx + 100, cy); break;
        case TOP_RIGHT: push_mouse_to(cx + 100, 30); break;
        case PAUSE_BUTTON: push_mouse_to(cx, screen_height - 20); break;
        case CONTINUE: push_mouse_to(cx, cy - 16); break;
        case CLICK:
            push_mouse_button(SDL_BUTTON_LEFT, true);
            push_mouse_button(SDL_BUTTON_LEFT, false);
            break;
        case RIGHT_CLICK:
            push_mouse_button(SDL_BUTTON_RIGHT, true);
            push_mouse_button(SDL_BUTTON_RIGHT, false);
            break;
        }
        next_step++;
    }
    if (state_current == STATE_INGAME) {
        const bool paused = game_is_paused() != 0;
        if (paused && (pauses.empty() || pauses.back().until >= 0)) pauses.push_back({run.tick, -1});
        if (!paused && !pauses.empty() && pauses.back().until < 0) pauses.back().until = run.tick;
        if (const Object *p = player()) {
            xs[run.tick] = p->x;
            ys[run.tick] = p->y;
            if (goal_at < 0 && goal_reached()) goal_at = run.tick;
        }
        if (tally_view().active) app_quit_requested = 1;
    }
    if (run.tick > LAST_TICK) app_quit_requested = 1;
    return end_frame();
}

TEST(MouseSwitchRun, TheFirstLevelByPointerZonesAndClicks) {
    launchertest::ShippedHome home;
    settings.reader_type = READER_STDOUT;
    settings.mouse_switch_flags |= MOUSE_SWITCH_ENABLED;
    ASSERT_TRUE(walktest::open_shipped_game(0));
    input_set_focus_query(window_has_mouse);
    ASSERT_TRUE(walktest::start_first_level());

    testing::internal::CaptureStdout();
    const int status = walktest::run_states(STATE_INGAME, frame, walktest::loading_frame);
    const std::string out = testing::internal::GetCapturedStdout();
    input_set_focus_query(nullptr);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(next_step, std::size(SCRIPT)) << "the run ended before its script";
    EXPECT_EQ(run.visited, "0 ");
    EXPECT_TRUE(tally_view().active) << "the level was completed";
    EXPECT_GE(goal_at, 0) << "Vek touched the goal";

    // The dead zone holds Vek still, the right zone runs.
    const int start_x = xs[SCRIPT[0].tick + 1];
    for (int t = SCRIPT[0].tick + 1; t <= SCRIPT[1].tick; ++t) EXPECT_EQ(xs[t], start_x) << "standing in the dead zone";
    EXPECT_GT(xs[SCRIPT[1].tick + 30], start_x + 40) << "running in the right zone";

    // The top zone jumps: Vek rises while the pointer is in the corner.
    for (const int from : {SCRIPT[2].tick, SCRIPT[9].tick}) {
        int highest = ys[from];
        for (int t = from; t < from + 25; ++t) highest = std::min(highest, ys[t]);
        EXPECT_LT(highest, ys[from] - 32) << "the jump from tick " << from;
    }

    // Two pauses, by the pause button and by the right button, each left by a click on "Continue".
    ASSERT_EQ(pauses.size(), 2u) << out;
    for (const auto &[pause, click, resume] : {std::tuple{pauses[0], SCRIPT[5].tick, SCRIPT[7].tick},
                                               std::tuple{pauses[1], SCRIPT[11].tick, SCRIPT[13].tick}}) {
        EXPECT_GT(pause.from, click);
        EXPECT_LE(pause.from, click + 3);
        EXPECT_GT(pause.until, resume);
        EXPECT_LE(pause.until, resume + 3);
        // Nothing moved while paused.
        EXPECT_EQ(xs[pause.from], xs[pause.until - 1]);
    }
    EXPECT_EQ(said_at(SCRIPT[7].tick), text_table[TEXT_INGAME_CONTINUE]) << "the pointer selects the item it is on";
    EXPECT_EQ(said_at(SCRIPT[13].tick), text_table[TEXT_INGAME_CONTINUE]);
}

}  // namespace
