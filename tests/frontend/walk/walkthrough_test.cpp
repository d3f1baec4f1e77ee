// A first start driven through the real state table with scripted key presses: the language
// select, the logo, the title screen and its start button, the opening cutscene's messages, up to
// the first level's state. The screen reader writes to standard output, which shows the walk. Its
// own test program, since the run ends in the program's shut-down.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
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
#include "game/flow/scenes.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"
#include "vektest.h"

namespace {

int frames_in_state = 0;
int last_state = STATE_NONE;
std::string visited;

// One tick per frame; Enter pressed (and released within the same pump) once a screen has settled.
int scripted_frame() {
    reader_flush();
    if (state_current != last_state) {
        last_state = state_current;
        frames_in_state = 0;
        visited += std::to_string(state_current) + " ";
    }
    frames_in_state++;
    const bool settled = fade_mode == FADE_IDLE && frames_in_state > 20;
    if (state_current == STATE_INGAME) app_quit_requested = 1;
    if (settled && (state_current == STATE_LANGUAGE || state_current == STATE_TITLE || state_current == STATE_CUTSCENE) && frames_in_state % 10 == 0) {
        input_on_key(SDL_SCANCODE_RETURN, 1);
        input_on_key(SDL_SCANCODE_RETURN, 0);
    }
    if (frames_in_state > 2000) app_quit_requested = 1;  // a screen that never leaves ends the run
    return 1;
}

TEST(Walkthrough, FirstStartReachesTheFirstSceneThroughEveryScreen) {
    launchertest::ShippedHome home;
    settings.reader_type = READER_STDOUT;
    ASSERT_TRUE(walktest::open_shipped_game(-1));

    testing::internal::CaptureStdout();
    const int status = walktest::run_states(STATE_LANGUAGE, scripted_frame, walktest::loading_frame);
    const std::string out = testing::internal::GetCapturedStdout();

    EXPECT_EQ(status, 0);
    EXPECT_EQ(visited, "13 12 3 4 1 0 ");
    const size_t english = out.find("English\n");
    const size_t logo = out.find("Tarvine Games\n");
    const size_t start = out.find("Start\n");
    EXPECT_NE(english, std::string::npos) << out;
    EXPECT_NE(logo, std::string::npos) << out;
    EXPECT_NE(start, std::string::npos) << out;
    EXPECT_LT(english, logo);
    EXPECT_LT(logo, start);
    // The reader gets each whole message of the opening at once, while it is still being typed.
    EXPECT_NE(out.find("What a lovely day for a picnic,\nVek!", start), std::string::npos) << out;
    EXPECT_EQ(settings.language, 0);
}

}  // namespace
