// The accessibility runs through the shipped game: a run of scripted frames (one tick each, as the
// real frame wait gives at full speed), the states visited, what the screen reader said at which
// tick, and the switch, key and mouse input of a script pushed into SDL's own event queue, so that
// the game's event pump hands it to the input module as it does for a player.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "engine/media/video.h"
#include "game/world/items.h"
#include "game/world/object.h"
#include "tests/support/key_events.h"

namespace accesstest {

struct Said {
    int tick;
    int state;
    std::string text;
};

struct Run {
    int tick = 0;        // scripted frames since the run began
    int state_tick = 0;  // frames since the current state began
    int last_state = STATE_NONE;
    std::string visited;  // the states entered, in order
    std::vector<Said> said;
    std::string last_said;
};
inline Run run;

// Every test begins its run afresh: a run left by the test before it would end the next one at once.
struct RunReset : testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo &) override { run = {}; }
};
inline const bool run_reset_installed =
    (testing::UnitTest::GetInstance()->listeners().Append(new RunReset), true);

// The first half of a scripted frame: the present (filters and all) and the reader's flush of the
// real frame wait, then the run and the trace.
inline void begin_frame() {
    video_present();
    reader_flush();
    run.tick++;
    if (state_current != run.last_state) {
        run.last_state = state_current;
        run.state_tick = 0;
        run.visited += std::to_string(state_current) + " ";
    }
    run.state_tick++;
    const char *text = reader_last_text();
    const std::string now = text ? text : "";
    if (now != run.last_said) {
        run.last_said = now;
        if (!now.empty()) run.said.push_back({run.tick, state_current, now});
    }
}

// The second half: the events the script pushed reach the input module, as at the end of the wait.
inline int end_frame() {
    app_pump_events();
    return 1;
}

// The modifiers held by the keys pushed so far, which SDL gives with every key event.
inline Uint16 pushed_mods = 0;

inline void push_key(SDL_Scancode code, bool down) {
    const Uint16 bit = static_cast<Uint16>(vektest::sdl_mod_of(code));
    pushed_mods = static_cast<Uint16>(down ? pushed_mods | bit : pushed_mods & ~bit);
    vektest::push_key_event(code, down, pushed_mods);
}

// A key down and up in the same pump.
inline void tap_key(SDL_Scancode code) {
    push_key(code, true);
    push_key(code, false);
}

inline Uint32 window_id() { return video_window ? SDL_GetWindowID(video_window) : 1; }

// A pointer move to logical pixel (x, y), in window pixels as SDL reports it.
inline void push_mouse_to(int x, int y) {
    video_logical_to_window(&x, &y);
    SDL_Event event{};
    event.type = SDL_MOUSEMOTION;
    event.motion.windowID = window_id();
    event.motion.x = x;
    event.motion.y = y;
    SDL_PushEvent(&event);
}

// The dummy video driver never gives a window SDL's mouse focus (only a platform's own pointer
// events do), and without it the game takes the pointer to be outside the window. A run with the
// mouse answers the focus question with the game's window instead.
inline SDL_Window *window_has_mouse() { return video_window; }

inline void push_mouse_button(int button, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.windowID = window_id();
    event.button.button = static_cast<Uint8>(button);
    event.button.state = down ? SDL_PRESSED : SDL_RELEASED;
    SDL_PushEvent(&event);
}

// The text the reader said last at or before `tick`, "" when it had said nothing yet.
inline std::string said_at(int tick) {
    std::string text;
    for (const Said &s : run.said) {
        if (s.tick > tick) break;
        text = s.text;
    }
    return text;
}

inline Object *player() { return object_list_head(LIST_PLAYER); }

// Whether the level's goal has been touched (it spirals off, and the level completes 301 steps later).
inline bool goal_reached() {
    for (const Object *o = object_list_head(LIST_ITEM); o; o = o->next)
        if (o->type == OBJ_GOAL && (o->state_flags & ITEM_ON)) return true;
    return false;
}

}  // namespace accesstest
