// A one-switch player from the language select to the goal of the first level, through the real
// state table and the real event pump, with nothing but switch taps and holds at fixed ticks: the
// menus are walked by their scan (the language list and the title's buttons each go once round
// before the choice), the opening's messages are dismissed one tap each (the switch, Space, also
// accepts as it goes down), and in the level a tap sets Vek running, holds jump the step and the
// block, five taps open the pause menu, whose scan goes once round before a tap on "Continue", and
// the run ends when the goal completes the level. Any change to the scan's order or pace, to the tap
// and hold signals or to the player's one-switch controls sends a press to another item or Vek
// elsewhere, and the run fails. The screen reader writes to standard output and shows what was
// selected at each press.
#include <SDL.h>
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "game/flow/ingame.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "game/flow/tally.h"
#include "game/world/player.h"
#include "tests/frontend/access_run.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"

namespace {
using namespace accesstest;

// The switch goes down at `tick` and comes up `length` ticks later: up to 8 ticks is a tap, 9 or
// more a hold (the default tap time of 9 ticks).
struct Press {
    int tick;
    int length;
};
constexpr int TAP = 2;
constexpr int HOLD = 30;
const Press SCRIPT[] = {
    {121, TAP},  // the language list, scanned round once, is back on English
    {179, TAP},  // the logo is skipped once the tap is over
    {446, TAP},  // the title's scan went round its four buttons and is back on Start
    // The opening: one tap for each message, half a second after it came.
    {537, TAP}, {571, TAP}, {691, TAP}, {725, TAP}, {861, TAP},
    {1081, TAP},   // the first tap runs right
    {1205, HOLD},  // jump up out of the dip
    // Five taps: the first four step the run counter round to running right again, the fifth pauses.
    {1261, TAP}, {1264, TAP}, {1267, TAP}, {1270, TAP}, {1273, TAP},
    {1456, TAP},   // the pause menu's scan went round once: Continue
    {1544, HOLD},  // up onto the block, and on to the goal
};
constexpr size_t FIRST_MESSAGE_TAP = 3, FIRST_RUN_TAP = 8, FIFTH_TAP = 14, CONTINUE_TAP = 15;
constexpr int LAST_TICK = 2700;  // the goal is reached near tick 1830 and completes 301 steps later

size_t next_press = 0;
int up_at = -1;
struct Seen {
    int paused_from = -1, paused_until = -1;
    int goal_at = -1;  // the tick the player touched the goal
    int level_runs_at = -1;
} seen;

int frame() {
    begin_frame();
    if (up_at >= 0 && run.tick >= up_at) {
        push_key(SDL_SCANCODE_SPACE, false);
        up_at = -1;
    }
    if (next_press < std::size(SCRIPT) && run.tick == SCRIPT[next_press].tick) {
        push_key(SDL_SCANCODE_SPACE, true);
        up_at = run.tick + SCRIPT[next_press].length;
        next_press++;
    }
    if (state_current == STATE_INGAME) {
        if (game_is_paused() && seen.paused_from < 0) seen.paused_from = run.tick;
        if (!game_is_paused() && seen.paused_from >= 0 && seen.paused_until < 0) seen.paused_until = run.tick;
        if (seen.level_runs_at < 0 && game_get_intro_timer() <= GAME_INTRO_FROZEN_UNTIL) seen.level_runs_at = run.tick;
        if (seen.goal_at < 0 && goal_reached()) seen.goal_at = run.tick;
        if (tally_view().active) app_quit_requested = 1;
    }
    if (run.tick > LAST_TICK) app_quit_requested = 1;
    return end_frame();
}

TEST(OneSwitchRun, FromTheLanguageSelectToTheGoalBySwitchAlone) {
    launchertest::ShippedHome home;
    settings.reader_type = READER_STDOUT;
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    ASSERT_TRUE(walktest::open_shipped_game(-1));
    const int delay = settings.menu_delay;

    testing::internal::CaptureStdout();
    const int status = walktest::run_states(STATE_LANGUAGE, frame, walktest::loading_frame);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(next_press, std::size(SCRIPT)) << "the run ended before its script";
    EXPECT_EQ(run.visited, "13 12 3 4 1 0 ") << "language, logo, title, scene select, opening, first level";
    EXPECT_EQ(scene_get_current(), 1u);
    EXPECT_TRUE(tally_view().active) << "the level was completed";
    EXPECT_GE(seen.goal_at, 0) << "Vek touched the goal";
    EXPECT_LE(run.tick, LAST_TICK);

    // What the reader said at each menu press, and the scan's pace: one item per menu delay.
    EXPECT_EQ(said_at(SCRIPT[0].tick), "English");
    EXPECT_EQ(said_at(SCRIPT[1].tick), text_table[TEXT_LOGO_NAME]);
    EXPECT_EQ(said_at(SCRIPT[2].tick), text_table[TEXT_TITLE_START]);
    std::vector<std::string> title, pause;
    std::vector<int> title_ticks, pause_ticks;
    for (const Said &s : run.said) {
        if (s.state == STATE_TITLE) {
            title.push_back(s.text);
            title_ticks.push_back(s.tick);
        }
        if (s.state == STATE_INGAME && s.tick >= seen.paused_from && s.tick <= seen.paused_until) {
            pause.push_back(s.text);
            pause_ticks.push_back(s.tick);
        }
    }
    const std::vector<std::string> title_scan = {text_table[TEXT_TITLE_START], text_table[TEXT_TITLE_EDITOR],
                                                 text_table[TEXT_TITLE_OPTIONS], text_table[TEXT_TITLE_QUIT],
                                                 text_table[TEXT_TITLE_START]};
    EXPECT_EQ(title, title_scan);
    // The first item is heard after the screen's first tick, which already counted towards the step.
    for (size_t i = 1; i < title_ticks.size(); ++i) EXPECT_EQ(title_ticks[i] - title_ticks[i - 1], delay - (i == 1));

    // The opening's messages, each heard in full, in order, and each one gone only at its own tap: the
    // next comes after that tap and before the following one.
    std::vector<std::string> shipped;
    std::istringstream text(vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/cutscenes/opening.en"));
    std::string message;
    for (std::string line; std::getline(text, line);) {
        if (line != "--") {
            message += (message.empty() ? "" : "\n") + line;
            continue;
        }
        shipped.push_back(message);
        message.clear();
    }
    std::vector<Said> opening;
    for (const Said &s : run.said)
        if (s.state == STATE_CUTSCENE) opening.push_back(s);
    ASSERT_EQ(opening.size(), shipped.size()) << out;
    for (size_t i = 0; i < opening.size(); ++i) {
        SCOPED_TRACE(i);
        std::string heard = opening[i].text;
        while (!heard.empty() && heard.back() == '\n') heard.pop_back();
        EXPECT_EQ(heard, shipped[i]);
        const int tap = SCRIPT[FIRST_MESSAGE_TAP + i].tick;
        EXPECT_LT(opening[i].tick, tap);
        if (i + 1 < opening.size()) {
            EXPECT_GT(opening[i + 1].tick, tap) << "one tap dismissed two messages";
            EXPECT_LT(opening[i + 1].tick, SCRIPT[FIRST_MESSAGE_TAP + i + 1].tick);
        }
    }

    // Five taps 3 ticks apart pause once the fifth is over (the switch's release is seen by the next
    // input update, the state's tick after that acts, and this script looks in the frame after); the
    // menu scans round and one tap leaves it.
    EXPECT_GT(seen.level_runs_at, 0);
    EXPECT_LT(seen.level_runs_at, SCRIPT[FIRST_RUN_TAP].tick) << "the run's first tap comes once the level runs";
    EXPECT_EQ(seen.paused_from, SCRIPT[FIFTH_TAP].tick + TAP + 2);
    EXPECT_EQ(seen.paused_until, SCRIPT[CONTINUE_TAP].tick + TAP + 2);
    const std::vector<std::string> pause_scan = {text_table[TEXT_INGAME_CONTINUE], text_table[TEXT_INGAME_RESTART],
                                                 text_table[TEXT_INGAME_QUIT], text_table[TEXT_INGAME_CONTINUE]};
    EXPECT_EQ(pause, pause_scan) << out;
    for (size_t i = 1; i < pause_ticks.size(); ++i) EXPECT_EQ(pause_ticks[i] - pause_ticks[i - 1], delay - (i == 1));

    // The goal advanced the savegame past the first level.
    Progress progress{};
    save_get_progress(&progress);
    EXPECT_GE(progress.highest, 2u);
}

}  // namespace
