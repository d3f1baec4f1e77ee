// The scripted walks through the shipped game: bring up its media and lists the way the program
// does, then run the real state table from one state until the program's shut-down, with a scripted
// frame standing in for each wait. The caller keeps its own home (launchertest::ShippedHome or a
// temporary folder) and its settings.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>

#include "app/root.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/timer.h"
#include "engine/media/font.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "engine/media/video.h"
#include "game/flow/scenes.h"
#include "vektest.h"

namespace walktest {

// The window, the reader, the timer, the input, the font and the scene list, after SDL_Init.
inline void open_game() {
    video_init();
    reader_init();
    timer_init();
    input_init();
    font_load();
    scene_list_load();
}

// The shipped game in `language` (-1: the language select asks) with the settings the caller has
// made: the texts, SDL's timer and video, then open_game(). False, with a test failure, when SDL does
// not start.
[[nodiscard]] inline bool open_shipped_game(int language) {
    language_list_load();
    settings.language = language;
    language_load();
    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) != 0) {
        ADD_FAILURE() << SDL_GetError();
        return false;
    }
    open_game();
    return true;
}

// The campaign's first level (it opens with a cutscene) started with no fade pending, for a run from
// STATE_INGAME; false, with a test failure, when it does not start.
[[nodiscard]] inline bool start_first_level() {
    unsigned first = 0;
    while (first < scene_count() && scene_kind_at(first) != SCENE_LEVEL) ++first;
    if (scene_start(first) != 1) {
        ADD_FAILURE() << "the first level, scene " << first << ", does not start";
        return false;
    }
    fade_reset();
    return true;
}

// A frame of a loading job: the reader and the events go on, and the job's thread gets a moment.
// Scripted frames stay out of it, so that a slow machine's loading never counts towards a script's
// frame limits.
inline int loading_frame() {
    reader_flush();
    app_pump_events();
    SDL_Delay(1);
    return 1;
}

// Runs the state loop from `first` with `wait` called for each frame and `loading` for each frame of
// a loading job, until the program exits; returns its exit status (-1 if it never exited). The hooks
// are taken down again afterwards.
inline int run_states(int first, int (*wait)(), int (*loading)()) {
    app_set_wait_hook(wait);
    loading_set_frame_fn(loading);
    int status = -1;
    {
        vektest::ExitThrows guard;
        state_current = STATE_NONE;
        state_next = first;
        try {
            state_loop_run(state_table);
        } catch (const vektest::AppExit &e) {
            status = e.status;
        }
    }
    app_set_wait_hook(nullptr);
    loading_set_frame_fn(nullptr);
    return status;
}

// run_states with loading_frame for the loading jobs and the screen reader's standard output
// captured into `said`.
inline int run_states_heard(int first, int (*wait)(), std::string *said) {
    testing::internal::CaptureStdout();
    const int status = run_states(first, wait, loading_frame);
    *said = testing::internal::GetCapturedStdout();
    return status;
}

}  // namespace walktest
