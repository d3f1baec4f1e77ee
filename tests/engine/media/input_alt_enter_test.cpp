// Alt+Enter as the window system hands it over: the toggle's window made anew, the focus it loses and
// the keys held, released and pressed again through it, quick and slow.
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "engine/platform/keystate.h"
#include "input_keys_support.h"

namespace {

using inputtest::InputTest;
using inputtest::effect_counts;
using inputtest::push_key;
using namespace inputtest::scancodes;

// ---- Alt+Enter as the window system hands it over

// The keyboard between the player's hands and the game, for the fullscreen toggle: the X server
// auto-repeats the last key pressed while it is held, and SDL keeps its own idea of which keys are
// down, dropping a release of a key it thinks up. When the toggle makes the window anew, SDL lets go
// of every key it thought down in the old window, which loses the focus; until the new window has
// the focus no key reaches the game, and then the modifiers still held come back pressed. A key
// still held then comes back only by its auto-repeat, a first press to SDL; one released meanwhile
// never says so. SDL gives the modifiers it has down with each key event, and marks a key-down of a key
// it has down as an auto-repeat. The X server reports a press or a release to the game's windows only
// while one of them has the focus, and sends the keys down with each focus; asked, it says which keys
// are down now.
struct Keyboard {
    int delay = 0;     // ticks from a press to its first auto-repeat
    int interval = 0;  // ticks between auto-repeats; 0: auto-repeat is off
    int remake = 0;    // ticks the new window takes to get the focus
    bool x = false;    // the X server's own events come with SDL's, as under X
    std::set<int> hands, sdl;
    int repeating = 0;
    int repeat_in = 0;
    int unfocused = 0;  // ticks left until the new window has the focus
    Uint32 old_window = 1000;  // the ids of the windows the toggle destroyed; the one shown is 0
    unsigned long x_time = 0;

    void down(int key) {
        hands.insert(key);
        repeating = key;
        repeat_in = delay;
        deliver(key, true);
    }
    void up(int key) {
        hands.erase(key);
        if (key == repeating) repeating = 0;
        deliver(key, false);
    }
    // SDL's modifiers, as it gives them with each key event.
    int mods() const {
        int m = 0;
        for (const int key : sdl) m |= inputtest::sdl_mod_of(key);
        return m;
    }
    static unsigned x_code(int key) { return static_cast<unsigned>(key) + 8; }
    void deliver(int key, bool down) {
        if (unfocused) return;
        if (x) vektest::push_x_key_event(x_code(key), down, x_time += 10);
        if (down) {
            const bool repeat = sdl.count(key) != 0;
            sdl.insert(key);
            push_key(key, true, mods(), repeat);
        } else if (sdl.erase(key)) {
            push_key(key, false, mods());
        }
    }
    // The new window has the focus: the X server sends the keys down with it, and SDL gives back the
    // modifiers still held.
    void gain_focus() {
        if (x) {
            std::vector<unsigned> codes;
            for (const int key : hands) codes.push_back(x_code(key));
            vektest::push_x_keymap_event(codes.data(), static_cast<int>(codes.size()));
        }
        focus(SDL_WINDOWEVENT_FOCUS_GAINED);
        if (hands.count(SC_LALT)) {
            sdl.insert(SC_LALT);
            push_key(SC_LALT, true, mods());
        }
    }
    void tick() {
        if (unfocused && --unfocused == 0) gain_focus();
        if (!repeating || !interval || --repeat_in > 0) return;
        deliver(repeating, true);
        repeat_in = interval;
    }
    static void focus(Uint8 event, Uint32 window = 0) {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = event;
        e.window.windowID = window;
        SDL_PushEvent(&e);
    }
    void let_go_in_sdl() {
        while (!sdl.empty()) {
            const int key = *sdl.begin();
            sdl.erase(sdl.begin());
            push_key(key, false, mods());
        }
    }
    void window_remade() {
        let_go_in_sdl();
        focus(SDL_WINDOWEVENT_FOCUS_LOST, old_window++);
        unfocused = remake;
    }
    // Another window takes the focus, for `ticks`.
    void lose_focus(int ticks) {
        let_go_in_sdl();
        focus(SDL_WINDOWEVENT_FOCUS_LOST);
        unfocused = ticks;
    }
};

Keyboard *keyboard = nullptr;
std::vector<int> toggle_ticks;
int tick_now = 0;

void remake_window() {
    toggle_ticks.push_back(tick_now);
    keyboard->window_remade();
}

// The X server's word on the keys down now: what the hands hold.
int keys_in_hands(int scancode) { return keyboard->hands.count(scancode) ? 1 : 0; }

class InputAltEnter : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        effects.toggle_fullscreen = remake_window;
        input_set_effects(&effects);
    }
    void TearDown() override {
        keystate_set_query(nullptr);
        keyboard = nullptr;
        InputTest::TearDown();
    }
    // The input as the game starts, for the next case; `asks_x` lets the module ask the window
    // system which keys are down, as it does under X.
    void restart(Keyboard *keys, bool asks_x) {
        input_deinit();
        input_init();
        inputtest::pump();
        input_reset();
        keyboard = keys;
        toggle_ticks.clear();
        keys->x = asks_x;
        keystate_set_query(asks_x ? keys_in_hands : nullptr);
    }
    InputEffects effects = inputtest::recorder;
};

// One toggle per press of Enter, and the next only after Enter was released: X's auto-repeat of a
// held Enter reaching the new window is no new press, whenever it starts, while a press after a
// release lost with the old window does toggle: at once when the window system can say the key was
// up, else by its release at the latest.
TEST_F(InputAltEnter, OneTogglePerPressOfEnter) {
    // Alt held from tick 0 to 130 around the presses of Enter.
    struct Case {
        const char *name;
        int delay, interval, remake;
        std::vector<std::pair<int, int>> enter;  // (down, up) ticks of each press of Enter
        std::vector<int> toggles;                // the ticks at which the display toggles
        std::vector<int> toggles_asking_x;       // the same when the window system is asked
    };
    const Case cases[] = {
        {"held, its auto-repeat already running when the new window comes", 40, 2, 60, {{1, 100}, {110, 112}},
         {1, 110}, {1, 110}},
        {"held, its auto-repeat starting after the new window came", 40, 2, 10, {{1, 100}, {110, 112}}, {1, 110},
         {1, 110}},
        {"held with auto-repeat off", 0, 0, 10, {{1, 100}}, {1}, {1}},
        {"tapped three times", 40, 2, 10, {{1, 6}, {50, 56}, {100, 106}}, {1, 56, 100}, {1, 50, 100}},
        {"tapped, then pressed again and held without auto-repeat", 0, 0, 10, {{1, 6}, {50, 90}}, {1, 62},
         {1, 50}},
    };
    for (const bool asks_x : {false, true}) {
        for (const Case &c : cases) {
            Keyboard keys;
            keys.delay = c.delay;
            keys.interval = c.interval;
            keys.remake = c.remake;
            restart(&keys, asks_x);
            for (tick_now = 0; tick_now < 140; tick_now++) {
                keys.tick();
                if (tick_now == 0) keys.down(SC_LALT);
                for (const auto &[down, up] : c.enter) {
                    if (tick_now == down) keys.down(SC_ENTER);
                    if (tick_now == up) keys.up(SC_ENTER);
                }
                if (tick_now == 130) keys.up(SC_LALT);
                frame();
            }
            EXPECT_EQ(toggle_ticks, asks_x ? c.toggles_asking_x : c.toggles) << c.name << (asks_x ? ", asking X" : "");
        }
    }
}

// The Enter that toggled is used up until it is released, whichever key is let go first and with or
// without the window system's word on it: its auto-repeat accepts nothing and repeats no menu move,
// while the next press of Enter accepts. Without that word, a press after a release lost with the old
// window is told from the held key by its repeats not coming, so it accepts by its release at the
// latest.
TEST_F(InputAltEnter, TheEnterThatToggledAcceptsNothingUntilReleased) {
    struct Case {
        const char *name;
        int alt_up, enter_up;  // ticks; Alt and Enter went down at 0 and 1
        int remake;
        int accept_without_x;  // the tick of the next press's accept without the window system
    };
    const Case cases[] = {
        {"Alt let go first, past the repeat delay", 72, 90, 10, 110},
        {"Alt let go first, before the new window has the focus", 5, 90, 30, 110},
        {"Enter let go first", 80, 60, 10, 110},
        {"Enter let go while the window is made", 80, 8, 30, 112},
    };
    for (const bool asks_x : {true, false}) {
    for (const Case &c : cases) {
        SCOPED_TRACE(asks_x ? "asking X" : "without X");
        Keyboard keys;
        keys.delay = 30;
        keys.interval = 2;
        keys.remake = c.remake;
        restart(&keys, asks_x);
        std::vector<int> accepts;
        for (tick_now = 0; tick_now < 130; tick_now++) {
            keys.tick();
            if (tick_now == 0) keys.down(SC_LALT);
            if (tick_now == 1) keys.down(SC_ENTER);
            if (tick_now == c.alt_up) keys.up(SC_LALT);
            if (tick_now == c.enter_up) keys.up(SC_ENTER);
            if (tick_now == 110) keys.down(SC_ENTER);
            if (tick_now == 112) keys.up(SC_ENTER);
            frame();
            if (input_state.menu_bits & MENU_ACCEPT) accepts.push_back(tick_now);
        }
        EXPECT_EQ(toggle_ticks, std::vector<int>{1}) << c.name;
        EXPECT_EQ(accepts, std::vector<int>{asks_x ? 110 : c.accept_without_x}) << c.name;
    }
    }
}

// A key held through the toggle stays held, with no new press edge, until it is let go: in the old
// window, while the new one has no focus yet, or in the new one, where SDL drops its release.
TEST_F(InputAltEnter, KeysHeldThroughTheToggleStayHeld) {
    struct Case {
        const char *name;
        int right_up;
        int last_held;  // the last tick at which the run is held
    };
    const Case cases[] = {
        {"held to the end", 200, 139},
        {"let go while the new window has no focus", 20, 19},
        {"let go in the new window", 80, 79},
    };
    for (const Case &c : cases) {
        Keyboard keys;
        keys.delay = 30;
        keys.interval = 2;
        keys.remake = 30;
        restart(&keys, true);
        int presses = 0;
        int last_held = -1;
        for (tick_now = 0; tick_now < 140; tick_now++) {
            keys.tick();
            if (tick_now == 0) keys.down(SC_RIGHT);
            if (tick_now == 5) keys.down(SC_LALT);
            if (tick_now == 6) keys.down(SC_ENTER);
            if (tick_now == 9) keys.up(SC_ENTER);
            if (tick_now == 12) keys.up(SC_LALT);
            if (tick_now == c.right_up) keys.up(SC_RIGHT);
            frame();
            presses += input_state.pressed[ACTION_RIGHT];
            if (input_state.held[ACTION_RIGHT]) {
                last_held = tick_now;
            } else if (tick_now < c.last_held) {
                ADD_FAILURE() << c.name << ": the run stopped at tick " << tick_now;
                break;
            }
        }
        EXPECT_EQ(toggle_ticks, std::vector<int>{6}) << c.name;
        EXPECT_EQ(presses, 1) << c.name;
        EXPECT_EQ(last_held, c.last_held) << c.name;
    }
}

// Losing the focus lets go of every key, also one held through the toggle: the X server goes on
// saying it is down while the player's hands press it into another window. A key held through the
// toggle and let go and pressed again between two looks at the X server is a new press.
TEST_F(InputAltEnter, FocusLostAndPressedAgainAfterTheToggle) {
    struct Case {
        const char *name;
        bool toggle;
        bool asks_x;
        int lose_focus;  // the tick another window takes the focus for good, or -1
        int again;       // the tick Right is let go and pressed again inside one pump, or -1
        int last_held;   // the last tick at which the run is held
        int presses;     // ticks in which Right moved a menu
    };
    const Case cases[] = {
        {"focus lost, no toggle", false, true, 60, -1, 59, 1},
        {"focus lost after the toggle", true, true, 60, -1, 59, 1},
        {"pressed again after the toggle", true, true, -1, 60, 139, 2},
        {"pressed again, no toggle", false, true, -1, 60, 139, 2},
    };
    for (const Case &c : cases) {
        Keyboard keys;
        keys.remake = 30;
        restart(&keys, c.asks_x);
        int presses = 0;
        int last_held = -1;
        for (tick_now = 0; tick_now < 140; tick_now++) {
            keys.tick();
            if (tick_now == 0) keys.down(SC_RIGHT);
            if (c.toggle && tick_now == 5) keys.down(SC_LALT);
            if (c.toggle && tick_now == 6) keys.down(SC_ENTER);
            if (c.toggle && tick_now == 9) keys.up(SC_ENTER);
            if (c.toggle && tick_now == 12) keys.up(SC_LALT);
            if (tick_now == c.lose_focus) keys.lose_focus(1000);
            if (tick_now == c.again) {
                keys.up(SC_RIGHT);
                keys.down(SC_RIGHT);
            }
            frame();
            presses += (input_state.menu_bits & MENU_RIGHT) != 0;
            if (input_state.held[ACTION_RIGHT]) last_held = tick_now;
        }
        EXPECT_EQ(toggle_ticks.size(), c.toggle ? 1u : 0u) << c.name;
        EXPECT_EQ(last_held, c.last_held) << c.name;
        EXPECT_EQ(presses, c.presses) << c.name;
    }
}

// A key pressed right behind a quick Alt+Enter counts, in the pump of the chord (its menu move is
// read by the screen's next tick, after the pump in which the old window loses the focus) or in
// the next pump, where the new window's keys may come before that focus loss is seen; and so does
// one pressed before the chord. The screen's tick reads what the update before it left, after the
// pump, so each frame notes that first.
TEST_F(InputAltEnter, AKeyRightAfterTheChordCounts) {
    enum When { BEFORE, SAME_PUMP, NEXT_PUMP };
    struct Case {
        const char *name;
        int key;
        When when;
        uint8_t bit;
    };
    const Case cases[] = {
        {"Right before the chord", SC_RIGHT, BEFORE, MENU_RIGHT},
        {"Right in the chord's pump", SC_RIGHT, SAME_PUMP, MENU_RIGHT},
        {"Right in the next pump", SC_RIGHT, NEXT_PUMP, MENU_RIGHT},
        {"Enter in the chord's pump", SC_ENTER, SAME_PUMP, MENU_ACCEPT},
        {"Enter in the next pump", SC_ENTER, NEXT_PUMP, MENU_ACCEPT},
    };
    // The old window's focus loss comes after the key of the next pump: SDL puts it in its queue when
    // the window goes, and the X server's events of the new window may be read first.
    static bool late_focus_loss = false;
    effects.toggle_fullscreen = [] {
        toggle_ticks.push_back(tick_now);
        if (!late_focus_loss) keyboard->window_remade();
    };
    input_set_effects(&effects);
    for (const bool asks_x : {false, true}) {
        for (const Case &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (asks_x ? ", asking X" : ""));
            Keyboard keys;
            keys.delay = 30;
            keys.interval = 2;
            restart(&keys, asks_x);
            late_focus_loss = c.when == NEXT_PUMP;
            std::vector<int> seen;  // the ticks whose screen tick saw the key's menu bit
            for (tick_now = 0; tick_now < 20; tick_now++) {
                keys.tick();
                const auto tap = [&] {
                    keys.down(c.key);
                    keys.up(c.key);
                };
                if (tick_now == 5) {
                    if (c.when == BEFORE) tap();
                    keys.down(SC_LALT);
                    keys.down(SC_ENTER);
                    keys.up(SC_ENTER);
                    keys.up(SC_LALT);
                    if (c.when == SAME_PUMP) tap();
                }
                if (tick_now == 6 && c.when == NEXT_PUMP) {
                    tap();
                    keys.window_remade();
                }
                inputtest::pump();
                if (input_state.menu_bits & c.bit) seen.push_back(tick_now);
                input_update();
            }
            EXPECT_EQ(toggle_ticks, std::vector<int>{5});
            EXPECT_EQ(seen, std::vector<int>{c.when == NEXT_PUMP ? 7 : 6});
        }
    }
}

// On a slow machine the new window may take seconds to make, and the player, seeing nothing yet,
// lets go of Alt+Enter and taps Enter again, Alt held: the tap reaches the new window in its first
// pump, key-down and key-up together, and toggles the display again instead of passing for the
// toggled Enter still held. The first toggle's window is made so.
void remake_window_tapped_again() {
    remake_window();
    if (toggle_ticks.size() != 1) return;
    keyboard->up(SC_ENTER);
    keyboard->up(SC_LALT);
    keyboard->down(SC_LALT);
    keyboard->down(SC_ENTER);
    keyboard->up(SC_ENTER);
}

TEST_F(InputAltEnter, ATapMadeWhileTheWindowIsMadeTogglesAgain) {
    effects.toggle_fullscreen = remake_window_tapped_again;
    input_set_effects(&effects);
    for (const bool asks_x : {false, true}) {
        Keyboard keys;
        keys.delay = 30;
        keys.interval = 2;
        restart(&keys, asks_x);
        int accepts = 0;
        for (tick_now = 0; tick_now < 60; tick_now++) {
            keys.tick();
            if (tick_now == 0) keys.down(SC_LALT);
            if (tick_now == 1) keys.down(SC_ENTER);
            if (tick_now == 4) keys.up(SC_LALT);
            frame();
            accepts += (input_state.menu_bits & MENU_ACCEPT) != 0;
        }
        EXPECT_EQ(toggle_ticks, (std::vector<int>{1, 2})) << (asks_x ? "asking X" : "without X");
        EXPECT_EQ(accepts, 0) << (asks_x ? "asking X" : "without X");
    }
}

// On a slow machine the toggle takes seconds to make the window, and what the player does meanwhile
// waits in the queue behind it: the held Enter's auto-repeats and its release, reaching the old
// window while the new one is made or the new window once it has the focus. Taken in their order,
// they are the toggled Enter held and then let go: one toggle, no button pressed, and the next press
// of Enter accepts (without the window system's word, after the old window's release, by its own
// release at the latest).
struct SlowToggle {
    const char *name;
    bool focus_at_once;  // the new window has the focus as soon as it is made
    int alt_up, enter_up;
    int accept_without_x;
};
const SlowToggle *slow_toggle = nullptr;

void slow_toggle_hands() {
    const SlowToggle &c = *slow_toggle;
    if (tick_now == 0) keyboard->down(SC_LALT);
    if (tick_now == 1) keyboard->down(SC_ENTER);
    if (tick_now == c.alt_up) keyboard->up(SC_LALT);
    if (tick_now == c.enter_up) keyboard->up(SC_ENTER);
    if (tick_now == 120) keyboard->down(SC_ENTER);
    if (tick_now == 122) keyboard->up(SC_ENTER);
}

void make_window_slowly() {
    toggle_ticks.push_back(tick_now);
    if (slow_toggle->focus_at_once) keyboard->window_remade();
    for (int i = 0; i < 80; i++) {
        tick_now++;
        keyboard->tick();
        slow_toggle_hands();
    }
    if (!slow_toggle->focus_at_once) keyboard->window_remade();
}

TEST_F(InputAltEnter, WhatASlowToggleQueuesIsTakenInItsOrder) {
    const SlowToggle cases[] = {
        {"the old window keeps the focus, Alt let go last", false, 70, 60, 122},
        {"the old window keeps the focus, Alt let go first", false, 40, 60, 122},
        {"the new window has the focus at once, Alt let go last", true, 70, 60, 120},
        {"the new window has the focus at once, Alt let go first", true, 40, 60, 120},
    };
    effects.toggle_fullscreen = make_window_slowly;
    input_set_effects(&effects);
    for (const bool asks_x : {true, false}) {
        for (const SlowToggle &c : cases) {
            SCOPED_TRACE(std::string(c.name) + (asks_x ? ", asking X" : ""));
            Keyboard keys;
            keys.delay = 30;
            keys.interval = 2;
            keys.remake = 1;
            restart(&keys, asks_x);
            slow_toggle = &c;
            std::vector<int> accepts;
            for (tick_now = 0; tick_now < 150; tick_now++) {
                keys.tick();
                slow_toggle_hands();
                frame();
                if (input_state.menu_bits & MENU_ACCEPT) accepts.push_back(tick_now);
            }
            EXPECT_EQ(toggle_ticks, std::vector<int>{1});
            EXPECT_EQ(accepts, std::vector<int>{asks_x ? 120 : c.accept_without_x});
        }
    }
}

}  // namespace
