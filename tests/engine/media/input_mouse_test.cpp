// The mouse: positions through the window's mapping (centred pictures with black borders), warps
// requested by screens, buttons and clicks, the wheel, the mouse-switch zones and the cursor shape.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "input_test_support.h"

namespace {

using inputtest::InputTest;
using inputtest::pump;

SDL_Window *focus_window = nullptr;
SDL_Window *test_focus() { return focus_window; }

// Where the window system has the pointer on the screen.
int screen_pointer_x = 500;
int screen_pointer_y = 300;
void test_pointer(int *x, int *y) {
    *x = screen_pointer_x;
    *y = screen_pointer_y;
}

// The headless drivers never give a window the mouse focus, and their warps echo a motion without a
// window; the fixture stands in for the window system: it says which window has the focus and sends
// the motion events a real one would.
class InputMouse : public InputTest {
protected:
    void TearDown() override {
        input_set_focus_query(nullptr);
        input_set_pointer_query(nullptr);
        focus_window = nullptr;
        InputTest::TearDown();
    }

    void open_window(int w, int h, Uint32 flags = 0) {
        if (window) SDL_DestroyWindow(window);
        window = SDL_CreateWindow("vek input test", 0, 0, w, h, flags);
        ASSERT_NE(window, nullptr) << SDL_GetError();
        video_window = window;
        SDL_GetWindowSize(window, &window_w, &window_h);
        video_logical_for_window(window_w, window_h, &screen_width, &screen_height, &screen_scale);
        screen_center_x = screen_width / 2;
        screen_center_y = screen_height / 2;
        video_picture_rect(window_w, window_h, &pic_x, &pic_y, &pic_w, &pic_h);
        set_focus(true);
        pointer_to(pic_x + pic_w / 2, pic_y + pic_h / 2);
    }

    void set_focus(bool on) {
        focus_window = on ? window : nullptr;
        input_set_focus_query(test_focus);
    }

    // Drops the windowless echoes of the headless driver's warps.
    void drop_warp_echoes() {
        SDL_PumpEvents();
        SDL_FlushEvent(SDL_MOUSEMOTION);
    }

    void push_motion(int x, int y, bool with_window = true) {
        SDL_Event event{};
        event.type = SDL_MOUSEMOTION;
        event.motion.windowID = with_window ? SDL_GetWindowID(window) : 0;
        event.motion.x = x;
        event.motion.y = y;
        SDL_PushEvent(&event);
    }

    // The pointer moves over the window, then one pump and one update.
    void pointer_to(int x, int y) {
        drop_warp_echoes();
        push_motion(x, y);
        frame();
    }

    int window_w = 0;
    int window_h = 0;
    int pic_x = 0;
    int pic_y = 0;
    int pic_w = 0;
    int pic_h = 0;
};

TEST_F(InputMouse, PictureCornersMapToTheLogicalCorners) {
    struct Size {
        int w;
        int h;
    };
    const Size sizes[] = {{1920, 1080}, {1366, 768}, {1280, 1024}, {2560, 1440}, {2560, 1080}, {800, 600}};
    for (const Size &size : sizes) {
        open_window(size.w, size.h);
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " logical " << screen_width << "x"
                                        << screen_height << " scale " << screen_scale << " at " << pic_x << ","
                                        << pic_y);
        pointer_to(pic_x, pic_y);
        EXPECT_EQ(input_state.mouse_flags & MOUSE_INSIDE, MOUSE_INSIDE);
        EXPECT_EQ(input_state.mouse_x, 0);
        EXPECT_EQ(input_state.mouse_y, 0);
        pointer_to(pic_x + pic_w - 1, pic_y + pic_h - 1);
        EXPECT_EQ(input_state.mouse_x, screen_width - 1);
        EXPECT_EQ(input_state.mouse_y, screen_height - 1);
        pointer_to(pic_x + screen_scale * 100, pic_y + screen_scale * 50 + screen_scale - 1);
        EXPECT_EQ(input_state.mouse_x, 100);
        EXPECT_EQ(input_state.mouse_y, 50);

        // A screen puts the pointer somewhere: it is there at once and stays there once the warp's
        // own motion arrives.
        input_state.mouse_x = 17;
        input_state.mouse_y = screen_height - 3;
        input_update();
        EXPECT_EQ(input_state.mouse_x, 17);
        EXPECT_EQ(input_state.mouse_y, screen_height - 3);
        int wx = 0;
        int wy = 0;
        SDL_GetMouseState(&wx, &wy);
        EXPECT_EQ(wx, pic_x + 17 * screen_scale);
        EXPECT_EQ(wy, pic_y + (screen_height - 3) * screen_scale);
        drop_warp_echoes();
        push_motion(wx, wy);
        frame();
        EXPECT_EQ(input_state.mouse_x, 17);
        EXPECT_EQ(input_state.mouse_y, screen_height - 3);
        EXPECT_EQ(input_state.mouse_flags & MOUSE_MOVED, 0);
    }
}

TEST_F(InputMouse, FullscreenKeepsThePointerOnThePicture) {
    open_window(640, 480, SDL_WINDOW_FULLSCREEN);
    if (!video_is_fullscreen()) GTEST_SKIP() << "the dummy driver made no fullscreen window";
    ASSERT_GT(pic_x + pic_y, 0) << "the test needs black borders";
    input_on_mouse_motion(0, 0, 1);
    input_update();
    EXPECT_EQ(input_state.mouse_x, 0);
    EXPECT_EQ(input_state.mouse_y, 0);
    int wx = 0;
    int wy = 0;
    SDL_GetMouseState(&wx, &wy);
    EXPECT_EQ(wx, pic_x);
    EXPECT_EQ(wy, pic_y);
    input_on_mouse_motion(window_w - 1, window_h - 1, 1);
    input_update();
    EXPECT_EQ(input_state.mouse_x, screen_width - 1);
    EXPECT_EQ(input_state.mouse_y, screen_height - 1);
    SDL_GetMouseState(&wx, &wy);
    EXPECT_EQ(wx, pic_x + pic_w - 1);
    EXPECT_EQ(wy, pic_y + pic_h - 1);
}

TEST_F(InputMouse, ScreenMovesThePointerWithoutMouseFocus) {
    open_window(768, 480);
    set_focus(false);
    drop_warp_echoes();
    push_motion(0, 0, false);
    frame();
    EXPECT_EQ(input_state.mouse_x, -1);
    EXPECT_EQ(input_state.mouse_y, -1);

    // The editor's keyboard cursor: each tick the screen moves the position by one cell.
    int x = 16;
    for (int step = 0; step < 4; step++, x += 32) {
        input_state.mouse_x = x;
        input_state.mouse_y = 40;
        input_update();
        EXPECT_EQ(input_state.mouse_x, x) << step;
        drop_warp_echoes();
        frame();
        EXPECT_EQ(input_state.mouse_x, x) << step << ": no motion yet, the position holds";
        EXPECT_EQ(input_state.mouse_y, 40) << step;
        EXPECT_EQ(input_state.mouse_flags & MOUSE_INSIDE, MOUSE_INSIDE) << step;
    }
}

TEST_F(InputMouse, LeavingTheWindow) {
    open_window(768, 480);
    frame();
    ASSERT_EQ(input_state.idle, IDLE);
    settings.mouse_switch_x = 30;
    settings.mouse_switch_y = 30;
    set_focus(false);
    push_motion(0, 0, false);
    frame();
    EXPECT_EQ(input_state.mouse_x, -1);
    EXPECT_EQ(input_state.mouse_y, -1);
    EXPECT_EQ(input_state.mouse_flags & MOUSE_MOVED, MOUSE_MOVED);
    EXPECT_EQ(input_state.idle, 0);
    EXPECT_EQ(input_state.zone_bits, 0) << "(-1, -1) is no place in the top and left zones";
}

// The window the fullscreen toggle makes anew tells where the pointer rests: it loses and regains the
// focus and reports another window position (its picture lies elsewhere), and none of that is a move,
// so the hover keeps the menu's selection. The first motion with the pointer elsewhere on the screen
// is a move again.
TEST_F(InputMouse, TheToggledWindowIsNoMoveOfThePointer) {
    input_set_pointer_query(test_pointer);
    screen_pointer_x = 500;
    screen_pointer_y = 300;
    open_window(768, 480);
    for (const auto &[scancode, down] : {std::pair{226, true}, {40, true}, {40, false}, {226, false}})
        inputtest::push_key(scancode, down, down || scancode == 40 ? KMOD_LALT : 0);
    frame();
    ASSERT_EQ(inputtest::effect_counts.fullscreen, 1);
    struct Step {
        const char *name;
        bool focus;
        int x;  // a motion to window position (x, x / 2), or none for -1
    };
    const Step resting[] = {
        {"the old window lost the focus", false, -1},
        {"the new window has it", true, -1},
        {"the new window's report of the pointer", true, 40},
        {"and again, elsewhere in it", true, 300},
    };
    for (const Step &step : resting) {
        set_focus(step.focus);
        if (step.x >= 0) push_motion(step.x, step.x / 2);
        if (!step.focus) input_reset();
        frame();
        EXPECT_EQ(input_state.mouse_flags & MOUSE_MOVED, 0) << step.name;
        EXPECT_EQ(input_state.idle, IDLE) << step.name;
    }
    EXPECT_EQ(input_state.mouse_flags & MOUSE_INSIDE, MOUSE_INSIDE);
    int x = 300;
    int y = 150;
    video_window_to_logical(&x, &y);
    EXPECT_EQ(input_state.mouse_x, x) << "the position is the new window's";
    screen_pointer_x++;
    push_motion(340, 170);
    frame();
    EXPECT_EQ(input_state.mouse_flags & MOUSE_MOVED, MOUSE_MOVED) << "the player moved it";
}

TEST_F(InputMouse, ButtonsClicksAndTheWheel) {
    open_window(768, 480);
    struct Step {
        const char *name;
        int button;
        int down;
        bool release_too;  // down and up inside the same pump
        uint8_t flags;     // mouse_flags without MOUSE_INSIDE and MOUSE_MOVED
    };
    const Step steps[] = {
        {"left down", 1, 1, false, MOUSE_LEFT | MOUSE_CLICK},
        {"left held", 0, 0, false, MOUSE_LEFT},
        {"left up", 1, 0, false, 0},
        {"left tapped inside one pump", 1, 1, true, MOUSE_LEFT | MOUSE_CLICK},
        {"after the tap", 0, 0, false, 0},
        {"middle", 2, 1, false, MOUSE_MIDDLE},
        {"middle up", 2, 0, false, 0},
        {"wheel up", -1, 1, false, MOUSE_WHEEL_UP},
        {"wheel down", -2, 1, false, MOUSE_WHEEL_DOWN},
        {"other buttons are ignored", 7, 1, false, 0},
    };
    for (const Step &s : steps) {
        if (s.button) input_on_mouse_button(s.button, s.down);
        if (s.release_too) input_on_mouse_button(s.button, 0);
        input_update();
        // The main loop releases the wheel after every tick.
        input_on_mouse_button(-1, 0);
        input_on_mouse_button(-2, 0);
        EXPECT_EQ(input_state.mouse_flags & ~(MOUSE_INSIDE | MOUSE_MOVED), s.flags) << s.name;
    }
}

TEST_F(InputMouse, RightButtonAndEditorFlags) {
    open_window(768, 480);
    input_on_mouse_button(3, 1);
    input_update();
    EXPECT_EQ(input_state.zone_bits2, RCLICK_HELD | RCLICK);
    EXPECT_EQ(input_state.edit_dir_bits & EDIT_ERASE, EDIT_ERASE);
    input_update();
    EXPECT_EQ(input_state.zone_bits2, RCLICK_HELD);
    input_on_mouse_button(3, 0);
    input_on_key(225, 1);  // Shift, then the click
    input_on_mouse_button(1, 1);
    input_update();
    EXPECT_EQ(input_state.zone_bits2, 0);
    EXPECT_EQ(input_state.edit_cmd_bits & EDIT_START, EDIT_START);
    EXPECT_EQ(input_state.edit_dir_bits & (EDIT_DRAW | EDIT_CLICK), 0) << "drawing needs no modifier";
}

// Each button's press goes by the modifiers it went down with, also when the modifier went down a
// pump before and up in the click's own pump (a quick chord split by the frame); a button held from
// an earlier update goes by the modifiers held now.
TEST_F(InputMouse, EditorMouseChordsByTheirPress) {
    open_window(768, 480);
    constexpr int SC_LCTRL = 224, SC_LSHIFT = 225;
    // One event of a pump: a key (scancode) or, for 1 to 3, a mouse button; down or up.
    struct Event {
        int key;
        int button;
        bool down;
    };
    const auto key = [](int scancode, bool down) { return Event{scancode, 0, down}; };
    const auto button = [](int b, bool down) { return Event{0, b, down}; };
    struct Seen {
        int draw = 0, click = 0, erase = 0, copy = 0, start = 0, fast = 0;
        bool operator==(const Seen &) const = default;
    };
    struct Case {
        const char *name;
        std::vector<std::vector<Event>> pumps;
        Seen want;
    };
    const Case cases[] = {
        {"shift click", {{key(SC_LSHIFT, true)}, {button(1, true), button(1, false), key(SC_LSHIFT, false)}},
         {.start = 1, .fast = 2}},
        {"ctrl click", {{key(SC_LCTRL, true)}, {button(1, true), button(1, false), key(SC_LCTRL, false)}},
         {.copy = 1}},
        {"quick shift click", {{key(SC_LSHIFT, true), button(1, true), button(1, false), key(SC_LSHIFT, false)}},
         {.start = 1, .fast = 1}},
        {"ctrl right click", {{key(SC_LCTRL, true)}, {button(3, true), button(3, false), key(SC_LCTRL, false)}}, {}},
        {"shift middle click", {{key(SC_LSHIFT, true)}, {button(2, true), button(2, false), key(SC_LSHIFT, false)}},
         {.fast = 1}},
        {"click", {{button(1, true), button(1, false)}}, {.draw = 1, .click = 1}},
        {"click, then shift in its pump", {{button(1, true), key(SC_LSHIFT, true)}, {}, {button(1, false)}, {key(SC_LSHIFT, false)}},
         {.draw = 1, .click = 1, .start = 1, .fast = 3}},
        {"held, then ctrl", {{button(1, true)}, {key(SC_LCTRL, true)}, {button(1, false), key(SC_LCTRL, false)}},
         {.draw = 1, .click = 1, .copy = 1}},
    };
    for (const Case &c : cases) {
        Seen got;
        for (const auto &pump_events : c.pumps) {
            for (const Event &e : pump_events) {
                if (e.button) input_on_mouse_button(e.button, e.down);
                else input_on_key(e.key, e.down);
            }
            input_update();
            const uint8_t dir = input_state.edit_dir_bits;
            got.draw += (dir & EDIT_DRAW) != 0;
            got.click += (dir & EDIT_CLICK) != 0;
            got.erase += (dir & EDIT_ERASE) != 0;
            got.copy += (input_state.edit_cmd_bits & EDIT_COPY) != 0;
            got.start += (input_state.edit_cmd_bits & EDIT_START) != 0;
            got.fast += (dir & EDIT_FAST) != 0;
        }
        input_update();
        EXPECT_TRUE(got == c.want) << c.name << ": draw " << got.draw << " click " << got.click << " erase "
                                   << got.erase << " copy " << got.copy << " start " << got.start << " fast "
                                   << got.fast;
    }
}

// A button held while a new screen starts is up in it until released: no click, no press look, no
// drawing or picking in the editor, no right-click pause; a new press then acts at once, also one
// that comes and goes inside a pump.
TEST_F(InputMouse, ButtonsHeldIntoANewScreenActOnNothingThere) {
    open_window(768, 480);
    constexpr uint8_t BUTTONS = MOUSE_LEFT | MOUSE_RIGHT | MOUSE_MIDDLE | MOUSE_CLICK;
    struct Case {
        const char *name;
        int button;
        uint8_t flags;  // what its press gives
    };
    const Case cases[] = {
        {"left", 1, MOUSE_LEFT | MOUSE_CLICK},
        {"right", 3, MOUSE_RIGHT},
        {"middle", 2, MOUSE_MIDDLE},
    };
    for (const Case &c : cases) {
        input_on_mouse_button(c.button, 1);
        input_update();
        ASSERT_EQ(input_state.mouse_flags & BUTTONS, c.flags) << c.name;
        input_reset();
        for (int tick = 0; tick < 3; tick++) {
            input_update();
            EXPECT_EQ(input_state.mouse_flags & BUTTONS, 0) << c.name << " tick " << tick;
            EXPECT_EQ(input_state.zone_bits2, 0) << c.name << " tick " << tick;
            EXPECT_EQ(input_state.edit_dir_bits & (EDIT_DRAW | EDIT_ERASE | EDIT_CLICK), 0) << c.name;
            EXPECT_EQ(input_state.edit_cmd_bits & (EDIT_COPY | EDIT_START), 0) << c.name;
        }
        input_on_mouse_button(c.button, 0);
        input_update();
        input_on_mouse_button(c.button, 1);
        input_on_mouse_button(c.button, 0);
        input_update();
        EXPECT_EQ(input_state.mouse_flags & BUTTONS, c.flags) << c.name << ": pressed again";
        input_update();
    }
}

TEST_F(InputMouse, ZonesAndTheirEnteredEdges) {
    open_window(768, 480);
    settings.mouse_switch_x = 30;
    settings.mouse_switch_y = 20;
    const int cx = screen_center_x;
    const int cy = screen_center_y;
    struct Step {
        const char *name;
        int x;
        int y;
        uint8_t zones;
    };
    const Step steps[] = {
        {"centre", cx, cy, 0},
        {"top edge", cx, cy - 20, ZONE_TOP | ZONE_TOP_ENTERED},
        {"still top", cx, cy - 40, ZONE_TOP},
        {"top left", cx - 30, cy - 40, ZONE_TOP | ZONE_LEFT | ZONE_LEFT_ENTERED},
        {"just inside the dead centre", cx + 29, cy + 19, 0},
        {"bottom right", cx + 30, cy + 20, ZONE_BOTTOM | ZONE_BOTTOM_ENTERED | ZONE_RIGHT | ZONE_RIGHT_ENTERED},
        {"bottom right again", cx + 31, cy + 21, ZONE_BOTTOM | ZONE_RIGHT},
    };
    for (const Step &s : steps) {
        pointer_to(pic_x + s.x * screen_scale, pic_y + s.y * screen_scale);
        ASSERT_EQ(input_state.mouse_x, s.x) << s.name;
        EXPECT_EQ(input_state.zone_bits, s.zones) << s.name;
    }
    // Out of the window no zone is active, however long; coming back into one enters it anew.
    set_focus(false);
    push_motion(0, 0, false);
    for (int tick = 0; tick < 3; tick++) {
        frame();
        EXPECT_EQ(input_state.zone_bits, 0) << "outside, tick " << tick;
    }
    set_focus(true);
    pointer_to(pic_x + (cx + 31) * screen_scale, pic_y + (cy + 21) * screen_scale);
    EXPECT_EQ(input_state.zone_bits, ZONE_BOTTOM | ZONE_BOTTOM_ENTERED | ZONE_RIGHT | ZONE_RIGHT_ENTERED);
}

// In mouse-switch play a left click in the window is the word to go on that a screen waiting for the
// player (a cutscene's message, the logo) hears, as accept; with one-switch play on too the button is
// the switch and goes on once, at the end of its tap.
TEST_F(InputMouse, AMouseSwitchClickGoesOn) {
    open_window(768, 480);
    struct Case {
        const char *name;
        uint8_t mouse_switch, one_switch;
        int button;
        bool inside;
        const char *input;
        const char *output;
    } cases[] = {
        {"a click", MOUSE_SWITCH_ENABLED, 0, 1, true, "T...", ".a.."},
        {"held, once as it goes down", MOUSE_SWITCH_ENABLED, 0, 1, true, "HHH.", ".a.."},
        {"the right button", MOUSE_SWITCH_ENABLED, 0, 3, true, "T...", "...."},
        {"outside the window", MOUSE_SWITCH_ENABLED, 0, 1, false, "T...", "...."},
        {"without mouse-switch play", 0, 0, 1, true, "T...", "...."},
        {"with one-switch play too", MOUSE_SWITCH_ENABLED, ONE_SWITCH_ENABLED, 1, true, "T...", "..a."},
    };
    for (const Case &c : cases) {
        settings.mouse_switch_flags = c.mouse_switch;
        settings.one_switch_flags = c.one_switch;
        set_focus(c.inside);
        input_reset();
        input_update();
        const std::string out =
            inputtest::accept_pattern(c.input, [&](bool down) { input_on_mouse_button(c.button, down); });
        EXPECT_EQ(out, c.output) << c.name;
    }
}

TEST_F(InputMouse, ResetReadsThePointerOrTheCentreInOneSwitchMode) {
    open_window(768, 480);
    // The reset asks SDL where the pointer is.
    SDL_WarpMouseInWindow(window, pic_x + 10 * screen_scale, pic_y + 20 * screen_scale);
    input_reset();
    EXPECT_EQ(input_state.mouse_x, 10);
    EXPECT_EQ(input_state.mouse_y, 20);
    EXPECT_EQ(input_state.prev_mouse_x, 10);
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    input_reset();
    EXPECT_EQ(input_state.mouse_x, screen_center_x);
    EXPECT_EQ(input_state.mouse_y, screen_center_y);
}

TEST_F(InputMouse, CursorShapeZeroShowsTheArrowOnlyInAWindow) {
    struct Case {
        const char *name;
        uint8_t video_flags;
        uint8_t one_switch;
        int shape;
        int result;
    };
    const Case cases[] = {
        {"window", 0, 0, CURSOR_NONE, CURSOR_ARROW},
        {"fullscreen", VIDEO_FULLSCREEN, 0, CURSOR_NONE, CURSOR_NONE},
        {"one-switch", 0, ONE_SWITCH_ENABLED, CURSOR_NONE, CURSOR_NONE},
        {"hand", VIDEO_FULLSCREEN, 0, CURSOR_HAND, CURSOR_HAND},
        {"out of range", VIDEO_FULLSCREEN, 0, 9, CURSOR_NONE},
    };
    for (const Case &c : cases) {
        settings.video_flags = c.video_flags;
        settings.one_switch_flags = c.one_switch;
        input_set_cursor(c.shape);
        EXPECT_EQ(input_cursor_shape(), c.result) << c.name;
        input_draw_cursor();
    }
}

}  // namespace
