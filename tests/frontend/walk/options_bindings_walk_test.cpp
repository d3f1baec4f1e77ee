// The keyboard binding screen through the real state table, the real event pump and the shipped
// data: a capture started with Enter binds the next key, and the back button leads to the options
// menu. The screen reader writes to standard output, which shows the walk.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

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

int frames = 0;
int settled_at = -1;
std::string visited;
int last_state = STATE_NONE;

// Once the screen has settled, one key every fourth frame: Enter (capture), K (bound), Right, Up
// (the back button), Enter (leave). The arrow glyph of a key name is read as its word.
int scripted_frame() {
    reader_flush();
    if (state_current != last_state) {
        last_state = state_current;
        visited += std::to_string(state_current) + " ";
    }
    frames++;
    if (state_current == STATE_OPTIONS) app_quit_requested = 1;
    if (state_current == STATE_OPTIONS_KEYBOARD && settled_at < 0 && fade_mode == FADE_IDLE && frames > 20)
        settled_at = frames;
    const std::vector<int> keys = {SDL_SCANCODE_RETURN, SDL_SCANCODE_K, SDL_SCANCODE_RIGHT, SDL_SCANCODE_UP,
                                   SDL_SCANCODE_RETURN};
    if (settled_at >= 0 && (frames - settled_at) % 4 == 0) {
        const size_t step = static_cast<size_t>((frames - settled_at) / 4);
        if (step < keys.size()) {
            input_on_key(keys[step], 1);
            input_on_key(keys[step], 0);
        }
    }
    if (frames > 2000) app_quit_requested = 1;
    return 1;
}

TEST(OptionsWalk, AKeyBindsOnTheKeyboardScreenAndBackLeadsToTheOptionsMenu) {
    launchertest::ShippedHome home;
    settings.reader_type = READER_STDOUT;
    ASSERT_TRUE(walktest::open_shipped_game(0));

    testing::internal::CaptureStdout();
    const int status = walktest::run_states(STATE_OPTIONS_KEYBOARD, scripted_frame, walktest::loading_frame);
    const int bound = settings.key_bindings[ACTION_LEFT][0];
    const std::string out = testing::internal::GetCapturedStdout();
    app_quit_requested = 0;

    EXPECT_EQ(status, 0);
    EXPECT_EQ(visited, "9 5 ");
    EXPECT_EQ(bound, SDL_SCANCODE_K);
    const size_t before = out.find("Run left left\n");
    const size_t prompt = out.find("Press a key\n");
    const size_t after = out.find("Run left K\n");
    const size_t back = out.find("Back\n");
    EXPECT_NE(before, std::string::npos) << out;
    EXPECT_NE(prompt, std::string::npos) << out;
    EXPECT_NE(after, std::string::npos) << out;
    EXPECT_NE(back, std::string::npos) << out;
    EXPECT_LT(before, prompt);
    EXPECT_LT(prompt, after);
    EXPECT_LT(after, back);
}

}  // namespace
