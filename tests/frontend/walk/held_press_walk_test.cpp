// A press held while the next screen starts, through the shipped game's state loop with the input
// pushed into SDL's queue, as a slow player meets it: the button held through the title's "Level
// editor" or the test play's "Leave level" paints nothing on the level; a key, joystick button or
// one-switch switch held through a menu button presses nothing in the screen it opens; a run key
// held into the test play runs. Released and pressed again, each acts. And a press made while a
// screen still fades in counts: Enter as the scene select appears starts the scene it names.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "editor/document.h"
#include "editor/editor.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "engine/media/menu.h"
#include "engine/media/video.h"
#include "game/flow/ingame.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "tests/editor/level_grid.h"
#include "tests/frontend/access_run.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"

namespace {
using namespace accesstest;

SDL_Joystick *stick = nullptr;  // the test's own handle on a plain virtual joystick
std::function<void()> script;  // runs every frame, before the frame's events reach the game

int frame() {
    begin_frame();
    if (script) script();
    if (run.tick > 4000) app_quit_requested = 1;  // a run that never gets there ends
    return end_frame();
}

// The shipped game from `first` until the script asks to quit; the program's shut-down ends it.
void run_game(int first, void (*opened)() = nullptr) {
    app_quit_requested = 0;
    ASSERT_TRUE(walktest::open_shipped_game(0));
    if (opened) opened();
    input_set_focus_query(window_has_mouse);
    EXPECT_EQ(walktest::run_states(first, frame, walktest::loading_frame), 0);
    input_set_focus_query(nullptr);
    script = nullptr;
}

int slot_captioned(const char *caption) {
    for (int slot = 0; slot < MENU_SLOT_COUNT; slot++)
        if (menu_slot_in_use(slot) && menu_items[slot].caption && std::strcmp(menu_items[slot].caption, caption) == 0)
            return slot;
    return -1;
}

// The pointer onto the middle of the button with this caption; false while there is none.
bool point_at(const char *caption) {
    const int slot = slot_captioned(caption);
    if (slot < 0) return false;
    const MenuItem &item = menu_items[slot];
    push_mouse_to((item.x1 + item.x2) / 2, (item.y1 + item.y2) / 2);
    return true;
}

bool settled(int state) { return state_current == state && fade_mode == FADE_IDLE && run.state_tick > 5; }

using editortest::grid;
using editortest::same;

constexpr int MAP_X = 4 * 32 + 10, MAP_Y = 2 * 32 + 10;  // inside map cell (4, 2)

// In the editor, some ticks after the held press let go: the level as the editor began it, then a
// click on the map, which does paint.
struct EditorEnd {
    std::vector<LevelCell> at_start, after_release, after_click;
    int released_at = -1;  // run tick of the release
    bool done = false;
};

// Watches the editor from its first frame; `release_tick` is when the held press lets go.
void watch_editor(EditorEnd &end) {
    if (state_current != STATE_EDITOR) return;
    if (run.state_tick == 1) end.at_start = grid();
    if (end.released_at < 0 || run.tick < end.released_at) return;
    const int since = run.tick - end.released_at;
    if (since == 20) end.after_release = grid();
    if (since == 22) push_mouse_to(MAP_X, MAP_Y);
    if (since == 24) push_mouse_button(SDL_BUTTON_LEFT, true);
    if (since == 27) push_mouse_button(SDL_BUTTON_LEFT, false);
    if (since == 35) {
        end.after_click = grid();
        end.done = true;
        app_quit_requested = 1;
    }
}

void expect_untouched_then_painted(const EditorEnd &end, const char *name) {
    ASSERT_TRUE(end.done) << name << ": the run never got back to the editor";
    EXPECT_FALSE(end.at_start.empty()) << name;
    EXPECT_TRUE(same(end.at_start, end.after_release)) << name << ": the held press painted the level";
    EXPECT_FALSE(same(end.after_release, end.after_click)) << name << ": a new click paints";
}

class HeldPressWalk : public testing::Test {
protected:
    void TearDown() override {
        script = nullptr;
        app_quit_requested = 0;
        settings_defaults();
    }
};

// The issue's own holds: 0.2 to 0.6 s on "Level editor", released in the editor.
TEST_F(HeldPressWalk, ButtonHeldThroughLevelEditorPaintsNothing) {
    for (const int hold : {12, 24, 36}) {
        launchertest::ShippedHome home;
        run = {};
        EditorEnd end;
        int press_at = -1;
        bool in_editor_at_release = false;
        script = [&] {
            if (press_at < 0 && settled(STATE_TITLE) && point_at("Level editor")) press_at = run.tick + 2;
            if (run.tick == press_at) push_mouse_button(SDL_BUTTON_LEFT, true);
            if (press_at >= 0 && run.tick == press_at + hold) {
                push_mouse_button(SDL_BUTTON_LEFT, false);
                in_editor_at_release = state_current == STATE_EDITOR;
                end.released_at = run.tick;
            }
            watch_editor(end);
        };
        run_game(STATE_TITLE);
        SCOPED_TRACE(hold);
        expect_untouched_then_painted(end, "Level editor");
        if (hold >= 24) {
            EXPECT_TRUE(in_editor_at_release) << "the press was held into the editor";
        }
    }
}

// Test play from the editor, its pause menu, and "Leave level" held for 0.35 s back into the editor.
TEST_F(HeldPressWalk, ButtonHeldThroughLeaveLevelPaintsNothing) {
    launchertest::ShippedHome home;
    run = {};
    EditorEnd end;
    std::vector<LevelCell> before_play;
    int phase = 0, press_at = -1;
    bool in_editor_at_release = false;
    script = [&] {
        switch (phase) {
        case 0:  // the editor, with the pointer over the map
            if (!settled(STATE_EDITOR)) break;
            push_mouse_to(MAP_X, MAP_Y);
            before_play = grid();
            tap_key(SDL_SCANCODE_F10);
            phase = 1;
            break;
        case 1:  // the test play, paused
            if (settled(STATE_INGAME) && game_get_intro_timer() == 0) {
                tap_key(SDL_SCANCODE_ESCAPE);
                phase = 2;
            }
            break;
        case 2:
            if (game_is_paused() && point_at("Leave level")) {
                press_at = run.tick + 2;
                phase = 3;
            }
            break;
        case 3:
            if (run.tick == press_at) push_mouse_button(SDL_BUTTON_LEFT, true);
            if (run.tick == press_at + 21) {
                push_mouse_button(SDL_BUTTON_LEFT, false);
                in_editor_at_release = state_current == STATE_EDITOR;
                end.released_at = run.tick;
                phase = 4;
            }
            break;
        default: break;
        }
        if (phase >= 3) watch_editor(end);
    };
    run_game(STATE_EDITOR);
    expect_untouched_then_painted(end, "Leave level");
    EXPECT_TRUE(in_editor_at_release) << "the press was held into the editor";
    EXPECT_TRUE(same(before_play, end.after_release)) << "the level came back from the test play as it went";
}

// ---- keys, a joystick button and the switch held through a title button

void attach_stick() {
    // The headless window never has the keyboard focus, and SDL holds joystick events back from a
    // program without it.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;  // no controller mapping: button 0 accepts in menus
    desc.naxes = 2;
    desc.nbuttons = 4;
    desc.name = "vek test stick";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
}

void space(bool down) { push_key(SDL_SCANCODE_SPACE, down); }
void enter(bool down) { push_key(SDL_SCANCODE_RETURN, down); }
void button0(bool down) {
    if (stick) SDL_JoystickSetVirtualButton(stick, 0, down ? SDL_PRESSED : SDL_RELEASED);
}

struct PressCase {
    const char *name;
    const char *caption;  // the title's button the press goes through
    int opens;            // the screen it opens
    void (*press)(bool down);
    bool repeats;  // a key, auto-repeating while held
    bool one_switch;
};

// Held 40 ticks into the screen the press opened, the press acts on nothing there: the level stays
// as the editor began it, another menu opens nothing. Released and pressed again, it acts.
TEST_F(HeldPressWalk, KeysButtonsAndTheSwitchHeldIntoTheNextScreenPressNothing) {
    const PressCase cases[] = {
        {"space on Level editor", "Level editor", STATE_EDITOR, space, true, false},
        {"joystick button on Level editor", "Level editor", STATE_EDITOR, button0, false, false},
        {"enter on Options", "Options", STATE_OPTIONS, enter, true, false},
        {"the switch held on Options", "Options", STATE_OPTIONS, space, true, true},
    };
    for (const PressCase &c : cases) {
        SCOPED_TRACE(c.name);
        launchertest::ShippedHome home;
        if (c.one_switch) {
            settings.one_switch_flags |= ONE_SWITCH_ENABLED;
            settings.menu_delay = 10000;  // the scan stays on the button the script selects
        }
        run = {};
        int phase = 0, press_at = -1, entered = -1, released = -1;
        std::vector<LevelCell> at_entry, held_end, pressed_again;
        int state_held_end = -1, state_pressed_again = -1;
        script = [&] {
            const int t = run.tick;
            switch (phase) {
            case 0:  // the pointer over where the editor's map will be, then the button selected
                if (!settled(STATE_TITLE)) break;
                push_mouse_to(MAP_X, MAP_Y);
                press_at = t + 3;  // after the menu has seen the pointer move
                phase = 1;
                break;
            case 1:
                if (t < press_at) break;
                menu_selection = static_cast<int8_t>(slot_captioned(c.caption));
                press_at = t + 2;
                phase = 2;
                break;
            case 2:
                if (t == press_at) c.press(true);
                if (c.repeats && t > press_at + 30 && (t - press_at) % 2 == 0) c.press(true);
                if (entered < 0 && state_current == c.opens) {
                    entered = t;
                    at_entry = grid();
                }
                if (entered >= 0 && t == entered + 40) {
                    c.press(false);
                    released = t;
                    phase = 3;
                }
                break;
            case 3:
                if (t == released + 18 && c.opens == STATE_OPTIONS) {
                    // Back to the title: quitting from a screen the options open would keep their
                    // pictures loaded to the end.
                    menu_selection = static_cast<int8_t>(slot_captioned("Back"));
                }
                if (t == released + 20) {
                    held_end = grid();
                    state_held_end = state_current;
                    c.press(true);
                }
                if (t == released + 23) c.press(false);
                if (t == released + 60) {
                    pressed_again = grid();
                    state_pressed_again = state_current;
                    app_quit_requested = 1;
                }
                break;
            default: break;
            }
        };
        run_game(STATE_TITLE, c.press == button0 ? attach_stick : nullptr);
        stick = nullptr;  // closed with the joystick subsystem at the program's shut-down
        SDL_ResetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS);
        settings_defaults();
        ASSERT_GE(entered, 0) << "the press opened nothing; visited " << run.visited;
        EXPECT_EQ(state_held_end, c.opens) << "the held press acted in the screen it opened";
        if (c.opens == STATE_EDITOR) {
            EXPECT_TRUE(same(at_entry, held_end)) << "the held press painted the level";
            EXPECT_FALSE(same(held_end, pressed_again)) << "pressed again, it paints";
        } else {
            EXPECT_EQ(state_pressed_again, STATE_TITLE) << "pressed again, it presses the selected button";
        }
    }
}

// A run key held while the test play starts keeps the player running: only presses wait for a
// release.
TEST_F(HeldPressWalk, RunKeyHeldIntoTheTestPlayRuns) {
    launchertest::ShippedHome home;
    run = {};
    int phase = 0, since = 0;
    int32_t x_start = 0, x_end = 0;
    script = [&] {
        switch (phase) {
        case 0:
            if (!settled(STATE_EDITOR)) break;
            push_key(SDL_SCANCODE_RIGHT, true);
            tap_key(SDL_SCANCODE_F10);
            phase = 1;
            break;
        case 1:
            // The key's auto-repeat goes on as the test play starts.
            if (run.tick % 2 == 0) push_key(SDL_SCANCODE_RIGHT, true);
            if (!settled(STATE_INGAME) || game_get_intro_timer() != 0 || !player()) break;
            if (since == 0) x_start = player()->x;
            if (++since == 30) {
                x_end = player()->x;
                push_key(SDL_SCANCODE_RIGHT, false);
                app_quit_requested = 1;
            }
            break;
        default: break;
        }
    };
    run_game(STATE_EDITOR);
    EXPECT_EQ(since, 30) << "the test play never got going; visited " << run.visited;
    EXPECT_GT(x_end, x_start) << "the held run key runs";
}

// ---- a press while the screen fades in

// A savegame at "Park Gate": the scene select names it as it fades in, and Enter then, a few ticks
// into the fade-in, starts it at once.
TEST_F(HeldPressWalk, EnterWhileTheSceneSelectFadesInStartsTheScene) {
    launchertest::ShippedHome home;
    run = {};
    bool pressed = false;
    bool fading_in = false;
    std::string named;
    unsigned started = 0;
    script = [&] {
        if (state_current == STATE_SCENE_SELECT && !pressed && run.state_tick == 3) {
            fading_in = fade_mode == FADE_IN;
            named = run.last_said;
            tap_key(SDL_SCANCODE_RETURN);
            pressed = true;
        }
        if (state_current == STATE_INGAME) {
            started = scene_get_current();
            app_quit_requested = 1;
        }
    };
    run_game(STATE_SCENE_SELECT, [] { save_set_scene(1); });
    EXPECT_TRUE(fading_in) << "Enter came after the fade-in";
    EXPECT_EQ(named, "Park Gate");
    EXPECT_EQ(run.visited, "4 0 ");
    EXPECT_EQ(started, 1u);
}

}  // namespace
