// The scripted walks through the shipped game: bring up its media and lists the way the program
// does, then run the real state table from one state until the program's shut-down, with a scripted
// frame standing in for each wait. The caller keeps its own home (launchertest::ShippedHome or a
// temporary folder), its settings and the SDL start-up, whose failure it asserts itself.
#pragma once

#include <SDL.h>

#include "app/root.h"
#include "engine/core/app.h"
#include "engine/core/loading.h"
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

}  // namespace walktest
