// A one-switch player in the shipped first level, driven through the real state table and the real
// event pump: five taps of the switch pause the game, the pause menu scans its items aloud, and one
// tap while "Leave level" is spoken leaves for the title screen. The screen reader writes to
// standard output, which shows the run.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/timer.h"
#include "engine/core/vfs.h"
#include "engine/media/font.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "engine/media/video.h"
#include "game/flow/ingame.h"
#include "game/flow/scenes.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"
#include "vektest.h"

namespace {

struct Run {
    int frames_in_state = 0;
    int last_state = STATE_NONE;
    std::string visited;
    int taps_sent = 0;
    int switch_down_frame = -1;  // the frame the switch went down, -1 while up
    int paused_at = -1;          // frame in state 0 the pause began
    bool left_from_leave = false;
};
Run run;

void push_switch(bool down) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = SDL_SCANCODE_SPACE;
    event.key.keysym.sym = SDLK_SPACE;
    SDL_PushEvent(&event);
}

// A tap: the switch down for one frame, then up.
void tap(int frame) {
    push_switch(true);
    run.switch_down_frame = frame;
}

int scripted_frame() {
    reader_flush();
    if (state_current != run.last_state) {
        run.last_state = state_current;
        run.frames_in_state = 0;
        run.visited += std::to_string(state_current) + " ";
    }
    const int frame = ++run.frames_in_state;
    if (run.switch_down_frame >= 0 && frame > run.switch_down_frame) {
        push_switch(false);
        run.switch_down_frame = -1;
    } else if (state_current == STATE_INGAME && run.switch_down_frame < 0) {
        const bool settled = fade_mode == FADE_IDLE && game_get_intro_timer() == 0;
        if (!game_is_paused()) {
            // Five taps, four frames apart, well inside the five-tap window.
            if (settled && frame % 4 == 0 && run.taps_sent < 5) {
                tap(frame);
                run.taps_sent++;
            }
        } else {
            if (run.paused_at < 0) run.paused_at = frame;
            const char *said = reader_last_text();
            if (!run.left_from_leave && said && std::strcmp(said, "Leave level") == 0) {
                tap(frame);
                run.left_from_leave = true;
            }
        }
    }
    if (state_current == STATE_TITLE) app_quit_requested = 1;
    if (frame > 2000) app_quit_requested = 1;  // a screen that never leaves ends the run
    app_pump_events();
    return 1;
}

TEST(PauseOneSwitch, FiveTapsPauseAndTheScanReachesLeaveLevel) {
    launchertest::ShippedHome home;
    settings.reader_type = READER_STDOUT;
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    ASSERT_TRUE(walktest::open_shipped_game(0));
    ASSERT_TRUE(walktest::start_first_level());
    std::string out;
    const int status = walktest::run_states_heard(STATE_INGAME, scripted_frame, &out);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.taps_sent, 5);
    EXPECT_GE(run.paused_at, 0) << "five taps pause";
    EXPECT_TRUE(run.left_from_leave) << out;
    EXPECT_EQ(run.visited, "0 3 ") << "leaving the level goes to the title screen";
    // The menu opens on its first item and the scan speaks each item in turn.
    const size_t cont = out.find("Continue\n");
    const size_t restart = out.find("Restart level\n");
    const size_t leave = out.find("Leave level\n");
    ASSERT_NE(cont, std::string::npos) << out;
    ASSERT_NE(restart, std::string::npos) << out;
    ASSERT_NE(leave, std::string::npos) << out;
    EXPECT_LT(cont, restart);
    EXPECT_LT(restart, leave);
}

}  // namespace
