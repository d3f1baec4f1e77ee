// Alt+Enter through the real state table and the real event pump, in the two menus where a stray
// accept would do harm: the pause menu with "Leave level" selected and the title screen with
// "Level editor" selected. Each time the display is toggled and the screen stays; plain Enter then
// does what the selection says. The screen reader writes to standard output, which shows the run.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/media/reader.h"
#include "game/flow/ingame.h"
#include "tests/frontend/access_run.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"

namespace {
using accesstest::push_key;
using accesstest::tap_key;

constexpr int WATCH_FRAMES = 30;  // how long the screen must stay after Alt+Enter

enum Phase { PAUSE, SELECT_LEAVE, ALT_IN_PAUSE, WATCH_PAUSE, SELECT_EDITOR, ALT_IN_TITLE, WATCH_TITLE, DONE };

struct Script {
    Phase phase = PAUSE;
    int frame = 0;
    int since = 0;  // frames since the phase began
    std::string visited;
    int last_state = STATE_NONE;
    bool fullscreen_after_pause = false, fullscreen_after_title = false;
    bool stayed_paused = false, stayed_on_title = false;
};
Script script;

bool said(const char *text) {
    const char *last = reader_last_text();
    return last && std::strcmp(last, text) == 0;
}

void next(Phase phase) {
    script.phase = phase;
    script.since = 0;
}

void alt_enter() {
    push_key(SDL_SCANCODE_LALT, true);
    tap_key(SDL_SCANCODE_RETURN);
}

bool fullscreen() { return (settings.video_flags & VIDEO_FULLSCREEN) != 0; }

// Steps through the menu with `key` until the reader says `caption`, then presses Alt+Enter.
void select_then_alt_enter(const char *caption, SDL_Scancode key, Phase after) {
    if (said(caption)) {
        alt_enter();
        next(after);
    } else if (script.since % 10 == 0) {
        tap_key(key);
    }
}

// After Alt+Enter: whether the screen stayed and where the display is, then plain Enter.
void watch(bool stayed, bool *stayed_out, bool *fullscreen_out, Phase after) {
    if (script.since != WATCH_FRAMES) return;
    *stayed_out = stayed && fade_mode == FADE_IDLE;
    *fullscreen_out = fullscreen();
    tap_key(SDL_SCANCODE_RETURN);
    next(after);
}

int scripted_frame() {
    reader_flush();
    if (state_current != script.last_state) {
        script.last_state = state_current;
        script.visited += std::to_string(state_current) + " ";
    }
    ++script.frame;
    ++script.since;
    const bool settled = fade_mode == FADE_IDLE;
    switch (script.phase) {
    case PAUSE:
        if (state_current == STATE_INGAME && settled && game_get_intro_timer() == 0 && script.since > 10) {
            tap_key(SDL_SCANCODE_ESCAPE);
            next(SELECT_LEAVE);
        }
        break;
    case SELECT_LEAVE:
        if (game_is_paused()) select_then_alt_enter("Leave level", SDL_SCANCODE_UP, ALT_IN_PAUSE);
        break;
    case ALT_IN_PAUSE:
    case ALT_IN_TITLE:
        push_key(SDL_SCANCODE_LALT, false);
        next(script.phase == ALT_IN_PAUSE ? WATCH_PAUSE : WATCH_TITLE);
        break;
    case WATCH_PAUSE:  // Enter now leaves the level
        watch(state_current == STATE_INGAME && game_is_paused(), &script.stayed_paused,
              &script.fullscreen_after_pause, SELECT_EDITOR);
        break;
    case SELECT_EDITOR:
        if (state_current == STATE_TITLE && settled)
            select_then_alt_enter("Level editor", SDL_SCANCODE_RIGHT, ALT_IN_TITLE);
        break;
    case WATCH_TITLE:  // Enter now opens the editor
        watch(state_current == STATE_TITLE, &script.stayed_on_title, &script.fullscreen_after_title, DONE);
        break;
    case DONE:
        if (state_current == STATE_EDITOR && settled) app_quit_requested = 1;
        break;
    }
    if (script.frame > 3000) app_quit_requested = 1;  // a run that never gets there ends
    app_pump_events();
    return 1;
}

TEST(AltEnterWalk, TogglesTheDisplayAndPressesNoMenuButton) {
    launchertest::ShippedHome home;
    settings.reader_type = READER_STDOUT;
    settings.video_flags &= uint8_t(~VIDEO_FULLSCREEN);
    ASSERT_TRUE(walktest::open_shipped_game(0));
    ASSERT_TRUE(walktest::start_first_level());
    std::string out;
    const int status = walktest::run_states_heard(STATE_INGAME, scripted_frame, &out);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(script.phase, DONE) << out;
    EXPECT_TRUE(script.stayed_paused) << "Alt+Enter on \"Leave level\" leaves nothing";
    EXPECT_TRUE(script.fullscreen_after_pause) << "the first Alt+Enter goes fullscreen";
    EXPECT_TRUE(script.stayed_on_title) << "Alt+Enter on \"Level editor\" opens nothing";
    EXPECT_FALSE(script.fullscreen_after_title) << "the second comes back";
    EXPECT_EQ(script.visited, "0 3 2 ") << "plain Enter leaves the level, then opens the editor";
}

}  // namespace
