// Shared by the input tests: a headless SDL with input started, recorders in place of the global
// keys' effects, and a pump that hands SDL's queued events to the input handlers the way the frame
// wait does.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/core/app.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "tests/support/key_events.h"

namespace inputtest {

struct EffectCounts {
    int screenshot = 0;
    int fullscreen = 0;
    int reader = 0;
    int capture = 0;
};

inline EffectCounts effect_counts;

inline void count_screenshot() { effect_counts.screenshot++; }
inline void count_fullscreen() { effect_counts.fullscreen++; }
inline void count_reader() { effect_counts.reader++; }
inline void count_capture() { effect_counts.capture++; }

inline constexpr InputEffects recorder = {
    .screenshot = count_screenshot,
    .toggle_fullscreen = count_fullscreen,
    .reader_repeat = count_reader,
    .capture_toggle = count_capture,
};

// The frame wait's event pump, without the wait.
inline void pump() {
    SDL_PumpEvents();
    app_pump_events();
}

// `mods` are the SDL_Keymod bits SDL gives with the event: the modifiers it has down.
inline void push_key(int scancode, bool down, int mods = 0, bool repeat = false) {
    vektest::push_key_event(scancode, down, mods, repeat);
}

using vektest::sdl_mod_of;

inline void push_text(const char *text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    SDL_strlcpy(event.text.text, text, sizeof event.text.text);
    SDL_PushEvent(&event);
}

inline bool quit_queued() {
    SDL_PumpEvents();
    SDL_Event event;
    return SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_QUIT, SDL_QUIT) == 1;
}

// Headless SDL and a started input module with the built-in settings, the global keys counted
// instead of run.
class InputTest : public testing::Test {
protected:
    void SetUp() override {
        settings_defaults();
        settings_runtime_overrides = 0;
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        effect_counts = {};
        input_set_effects(&recorder);
        input_init();
        input_resolve_joy_defaults();
        pump();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        input_reset();
    }
    void TearDown() override {
        input_deinit();
        input_set_effects(nullptr);
        input_set_loading_job(0);
        if (window) SDL_DestroyWindow(window);
        video_window = nullptr;
        window = nullptr;
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        settings_defaults();
    }

    // One pump and one update, like one frame of one tick.
    void frame() {
        pump();
        input_update();
    }

    // A clean start for the next case: every key let go, as when the window loses the focus.
    static void let_go() {
        for (int scancode = 0; scancode < INPUT_KEY_COUNT; scancode++) input_on_key(scancode, 0);
        input_on_focus_lost();
    }

    // Presses the keys in order, each with the modifiers pressed before it, as SDL reports them.
    static void press(const std::vector<int> &keys) {
        int mods = 0;
        for (const int key : keys) {
            input_on_key(key, 1, mods);
            mods |= inputtest::sdl_mod_of(key);
        }
    }

    SDL_Window *window = nullptr;
};

// Input per tick for one key or button: 'H' down during the tick, '.' up, 'T' down and up again inside
// the pump before the tick; `set(down)` hands one change to the handlers. The answer per tick of
// input_accept_pressed(), asked where a screen's tick asks it (after the pump, before the update):
// 'a' the player goes on, '.' not.
template <typename Set>
std::string accept_pattern(const char *input, Set set) {
    std::string out;
    bool down = false;
    for (const char *c = input; *c; c++) {
        if (*c == 'T') {
            if (!down) set(true);
            set(false);
            down = false;
        } else if ((*c == 'H') != down) {
            down = *c == 'H';
            set(down);
        }
        out += input_accept_pressed() ? 'a' : '.';
        input_update();
    }
    return out;
}

}  // namespace inputtest
