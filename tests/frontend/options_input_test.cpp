// The binding screens driven by real key and joystick events through SDL's queue, one frame of one
// tick at a time as the state loop runs them: capture, bind, cancel, and that nothing acts again on
// the tick after; the joystick binding names; the slot neighbours; golden frames during a capture.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <ostream>
#include <string>
#include <vector>

#include "engine/media/menu.h"
#include "engine/media/sound.h"
#include "engine/media/text.h"
#include "frontend/options_input.h"
#include "options_fixture.h"
#include "tests/support/key_events.h"

namespace {

using fronttest::sounds;
using optstest::SubOptionsTest;

constexpr int KEY_ENTER = SDL_SCANCODE_RETURN;
constexpr int KEY_ESCAPE = SDL_SCANCODE_ESCAPE;
constexpr int KEY_RIGHT = SDL_SCANCODE_RIGHT;
constexpr int KEY_A = SDL_SCANCODE_A;
constexpr int NONE = 0;
constexpr int KEY_LALT = SDL_SCANCODE_LALT;
// Alt+Enter as the player makes it: the whole chord inside one pump, or Alt down first and Enter in
// the next frame, Alt let go with it.
constexpr int QUICK_CHORD = -1;
constexpr int ALT_DOWN = -2;
constexpr int ENTER_THEN_ALT_UP = -3;
constexpr int ALT_UP = -4;
constexpr int KEY_RALT = SDL_SCANCODE_RALT;
constexpr int QUICK_RIGHT_CHORD = -5;  // the quick chord with the right Alt
constexpr int RIGHT_ALT_TAP = -6;
constexpr int KEY_LSHIFT = SDL_SCANCODE_LSHIFT;
constexpr int KEY_X = SDL_SCANCODE_X;
constexpr int KEY_F12 = SDL_SCANCODE_F12;
// Shift+X and Shift+F12, quick (inside one pump) or slow (Shift down a frame before, let go with the
// key's frame); and a key tapped before Alt in one pump.
constexpr int QUICK_SHIFT_X = -7;
constexpr int QUICK_SHIFT_F12 = -8;
constexpr int SHIFT_DOWN = -9;
constexpr int X_THEN_SHIFT_UP = -10;
constexpr int F12_THEN_SHIFT_UP = -11;
constexpr int X_THEN_ALT = -12;

// One scripted frame: the key tapped before it, then what must hold after its tick.
struct Step {
    int key;              // tapped in this frame's pump; 0 for none
    bool capturing;       // after the tick
    int binding;          // key_bindings[ACTION_DOWN][1] (slot 5) after the tick
    std::vector<int> sounds;
    int selection;
};

struct Script {
    const char *name;
    int start_binding;
    std::vector<Step> steps;
    int fade_state;  // requested by the end, STATE_NONE for none
    int toggles = 0;  // of the fullscreen display
    int screenshots = 0;
};

int toggles = 0;
void count_toggle() { toggles++; }
int screenshots = 0;
void count_screenshot() { screenshots++; }

// A modifier and a key as xdotool taps them: both down, then up in the other order.
void push_chord(int modifier, int key) {
    const int mod = vektest::sdl_mod_of(modifier);
    vektest::push_key_event(modifier, true, mod);
    vektest::push_key_event(key, true, mod);
    vektest::push_key_event(key, false, mod);
    vektest::push_key_event(modifier, false, 0);
}

using vektest::push_key_event;

void press(int key) {
    switch (key) {
    case QUICK_CHORD:
        push_key_event(KEY_LALT, true, KMOD_LALT);
        push_key_event(KEY_ENTER, true, KMOD_LALT);
        push_key_event(KEY_ENTER, false, KMOD_LALT);
        push_key_event(KEY_LALT, false, 0);
        break;
    case QUICK_RIGHT_CHORD:
        push_key_event(KEY_RALT, true, KMOD_RALT);
        push_key_event(KEY_ENTER, true, KMOD_RALT);
        push_key_event(KEY_ENTER, false, KMOD_RALT);
        push_key_event(KEY_RALT, false, 0);
        break;
    case RIGHT_ALT_TAP:
        push_key_event(KEY_RALT, true, KMOD_RALT);
        push_key_event(KEY_RALT, false, 0);
        break;
    case QUICK_SHIFT_X: push_chord(KEY_LSHIFT, KEY_X); break;
    case QUICK_SHIFT_F12: push_chord(KEY_LSHIFT, KEY_F12); break;
    case SHIFT_DOWN: push_key_event(KEY_LSHIFT, true, KMOD_LSHIFT); break;
    case X_THEN_SHIFT_UP:
    case F12_THEN_SHIFT_UP: {
        const int tapped = key == X_THEN_SHIFT_UP ? KEY_X : KEY_F12;
        push_key_event(tapped, true, KMOD_LSHIFT);
        push_key_event(tapped, false, KMOD_LSHIFT);
        push_key_event(KEY_LSHIFT, false, 0);
        break;
    }
    case X_THEN_ALT:
        push_key_event(KEY_X, true, 0);
        push_key_event(KEY_LALT, true, KMOD_LALT);
        push_key_event(KEY_LALT, false, 0);
        push_key_event(KEY_X, false, 0);
        break;
    case ALT_DOWN: push_key_event(KEY_LALT, true, KMOD_LALT); break;
    case ALT_UP: push_key_event(KEY_LALT, false, 0); break;
    case ENTER_THEN_ALT_UP:
        push_key_event(KEY_ENTER, true, KMOD_LALT);
        push_key_event(KEY_ENTER, false, KMOD_LALT);
        push_key_event(KEY_LALT, false, 0);
        break;
    default:
        push_key_event(key, true, 0);
        push_key_event(key, false, 0);
        break;
    }
}

const int START = SDL_SCANCODE_S;

const Script scripts[] = {
    {"EnterBindsAndNothingActsOnTheNextTicks",
     START,
     {
         {KEY_ENTER, false, START, {}, 5},                   // the update turns it into accept
         {NONE, true, START, {SND_OK, SND_BEEP}, 5},         // accept starts the capture
         {KEY_ENTER, false, KEY_ENTER, {SND_OK}, 5},         // Enter itself is bound
         {NONE, false, KEY_ENTER, {}, 5},                    // and starts no second capture
         {NONE, false, KEY_ENTER, {}, 5},
     },
     STATE_NONE},
    {"EscapeDuringACaptureCancelsAndKeepsTheBinding",
     START,
     {
         {KEY_ENTER, false, START, {}, 5},
         {NONE, true, START, {SND_OK, SND_BEEP}, 5},
         {KEY_ESCAPE, false, START, {SND_CANCEL}, 5},
         {NONE, false, START, {}, 5},  // the same Escape must not reach the menu as cancel
         {NONE, false, START, {}, 5},
     },
     STATE_NONE},
    {"AnArrowIsBoundAndDoesNotMoveTheSelection",
     START,
     {
         {KEY_ENTER, false, START, {}, 5},
         {NONE, true, START, {SND_OK, SND_BEEP}, 5},
         {NONE, true, START, {}, 5},  // the capture waits
         {KEY_RIGHT, false, KEY_RIGHT, {SND_OK}, 5},
         {NONE, false, KEY_RIGHT, {}, 5},
     },
     STATE_NONE},
    {"CancelOnABindingSlotClearsItAndStays",
     START,
     {
         {KEY_ESCAPE, false, START, {}, 5},
         {NONE, false, NONE, {SND_CANCEL}, 5},
         {NONE, false, NONE, {}, 5},
     },
     STATE_NONE},
    // Alt+Enter during a capture: the player meant the display. The chord toggles and binds nothing,
    // accepts nothing and so opens no second capture, however quickly it comes: the capture waits.
    {"AQuickAltEnterTogglesAndTheCaptureWaits",
     START,
     {
         {KEY_ENTER, false, START, {}, 5},
         {NONE, true, START, {SND_OK, SND_BEEP}, 5},
         {QUICK_CHORD, true, START, {}, 5},
         {NONE, true, START, {}, 5},
         {QUICK_RIGHT_CHORD, true, START, {}, 5},
         {NONE, true, START, {}, 5},
         {KEY_A, false, KEY_A, {SND_OK}, 5},  // and a key binds afterwards
     },
     STATE_NONE, 2},
    {"ASlowAltEnterTogglesAndTheCaptureWaits",
     START,
     {
         {KEY_ENTER, false, START, {}, 5},
         {NONE, true, START, {SND_OK, SND_BEEP}, 5},
         {ALT_DOWN, true, START, {}, 5},
         {ENTER_THEN_ALT_UP, true, START, {}, 5},
         {NONE, true, START, {}, 5},
         {KEY_ESCAPE, false, START, {SND_CANCEL}, 5},
     },
     STATE_NONE, 1},
    // Alt alone binds on its release, quick or slow, either Alt.
    {"AloneAltBindsOnItsRelease",
     START,
     {
         {KEY_ENTER, false, START, {}, 5},
         {NONE, true, START, {SND_OK, SND_BEEP}, 5},
         {ALT_DOWN, true, START, {}, 5},
         {NONE, true, START, {}, 5},
         {ALT_UP, false, KEY_LALT, {SND_OK}, 5},
         {NONE, false, KEY_LALT, {}, 5},
         {KEY_ENTER, false, KEY_LALT, {}, 5},
         {NONE, true, KEY_LALT, {SND_OK, SND_BEEP}, 5},
         {RIGHT_ALT_TAP, false, KEY_RALT, {SND_OK}, 5},
         {NONE, false, KEY_RALT, {}, 5},
     },
     STATE_NONE},
    // The first key that goes down binds, however quick the chord; the key bound does nothing else,
    // so the Shift of Shift+F12 takes no screenshot.
    {"AQuickShiftXBindsShift",
     START,
     {
         {KEY_ENTER, false, START, {}, 5},
         {NONE, true, START, {SND_OK, SND_BEEP}, 5},
         {QUICK_SHIFT_X, false, KEY_LSHIFT, {SND_OK}, 5},
         {NONE, false, KEY_LSHIFT, {}, 5},
     },
     STATE_NONE},
    {"ASlowShiftXBindsShift",
     START,
     {
         {KEY_ENTER, false, START, {}, 5},
         {NONE, true, START, {SND_OK, SND_BEEP}, 5},
         {SHIFT_DOWN, false, KEY_LSHIFT, {SND_OK}, 5},
         {X_THEN_SHIFT_UP, false, KEY_LSHIFT, {}, 5},
     },
     STATE_NONE},
    {"AQuickShiftF12BindsShiftAndTakesNoScreenshot",
     START,
     {
         {KEY_ENTER, false, START, {}, 5},
         {NONE, true, START, {SND_OK, SND_BEEP}, 5},
         {QUICK_SHIFT_F12, false, KEY_LSHIFT, {SND_OK}, 5},
         {NONE, false, KEY_LSHIFT, {}, 5},
         {QUICK_SHIFT_F12, false, KEY_LSHIFT, {}, 5},  // afterwards the chord is a screenshot again
     },
     STATE_NONE, 0, 1},
    {"ASlowShiftF12BindsShiftAndTakesNoScreenshot",
     START,
     {
         {KEY_ENTER, false, START, {}, 5},
         {NONE, true, START, {SND_OK, SND_BEEP}, 5},
         {SHIFT_DOWN, false, KEY_LSHIFT, {SND_OK}, 5},
         {F12_THEN_SHIFT_UP, false, KEY_LSHIFT, {}, 5},
     },
     STATE_NONE},
    {"AKeyTappedBeforeAltInOnePumpIsBound",
     START,
     {
         {KEY_ENTER, false, START, {}, 5},
         {NONE, true, START, {SND_OK, SND_BEEP}, 5},
         {X_THEN_ALT, false, KEY_X, {SND_OK}, 5},
         {NONE, false, KEY_X, {}, 5},
     },
     STATE_NONE},
    // A key pressed while Alt is down is the key bound.
    {"AKeyPressedWithAltIsBound",
     START,
     {
         {KEY_ENTER, false, START, {}, 5},
         {NONE, true, START, {SND_OK, SND_BEEP}, 5},
         {ALT_DOWN, true, START, {}, 5},
         {KEY_A, false, KEY_A, {SND_OK}, 5},
         {ALT_UP, false, KEY_A, {}, 5},
     },
     STATE_NONE},
};

void PrintTo(const Script &script, std::ostream *os) { *os << script.name; }

class BindingScript : public SubOptionsTest, public testing::WithParamInterface<Script> {};

TEST_P(BindingScript, RunsTickByTick) {
    const Script &script = GetParam();
    state_current = STATE_OPTIONS_KEYBOARD;
    settings.key_bindings[ACTION_DOWN][1] = script.start_binding;
    options_bindings_init();
    settle(options_bindings_tick);
    menu_selection = 5;
    toggles = 0;
    screenshots = 0;
    InputEffects effects{};
    effects.toggle_fullscreen = count_toggle;
    effects.screenshot = count_screenshot;
    input_set_effects(&effects);
    for (size_t i = 0; i < script.steps.size(); i++) {
        const Step &step = script.steps[i];
        SCOPED_TRACE("frame " + std::to_string(i));
        sounds.clear();
        if (step.key) press(step.key);
        frame(options_bindings_tick);
        EXPECT_EQ(options_bindings_capturing(), step.capturing);
        EXPECT_EQ(settings.key_bindings[ACTION_DOWN][1], step.binding);
        EXPECT_EQ(sounds, step.sounds);
        EXPECT_EQ(menu_selection, step.selection);
    }
    EXPECT_EQ(fade_mode == FADE_OUT ? fade_pending_state : STATE_NONE, script.fade_state);
    EXPECT_EQ(settings.key_bindings[ACTION_DOWN][0], SDL_SCANCODE_DOWN) << "the other slot is left alone";
    EXPECT_EQ(toggles, script.toggles);
    EXPECT_EQ(screenshots, script.screenshots);
    input_set_effects(nullptr);
    options_bindings_deinit();
}

INSTANTIATE_TEST_SUITE_P(Keyboard, BindingScript, testing::ValuesIn(scripts),
                         [](const testing::TestParamInfo<Script> &info) { return std::string(info.param.name); });

TEST_F(SubOptionsTest, CancelWithBackOrNothingSelectedLeavesForTheOptionsMenu) {
    state_current = STATE_OPTIONS_KEYBOARD;
    for (int selection : {12, -1}) {
        fade_reset();
        options_bindings_init();
        settle(options_bindings_tick);
        menu_selection = static_cast<int8_t>(selection);
        tap(KEY_ESCAPE);
        frame(options_bindings_tick);
        frame(options_bindings_tick);
        EXPECT_EQ(fade_mode, FADE_OUT) << selection;
        EXPECT_EQ(fade_pending_state, STATE_OPTIONS) << selection;
    }
}

// A joystick through SDL's virtual devices: its button binds on the joystick screen; a key other
// than Escape is ignored there, and Escape still cancels.
TEST_F(SubOptionsTest, AJoystickButtonBindsOnTheJoystickScreen) {
    SDL_VirtualJoystickDesc desc{};
    desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
    desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
    desc.naxes = 2;
    desc.nbuttons = 8;
    desc.nhats = 1;
    desc.name = "vek test stick";
    const int index = SDL_JoystickAttachVirtualEx(&desc);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick *stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr);
    pump();

    state_current = STATE_OPTIONS_JOYSTICK;
    settings.joy_bindings[ACTION_PAUSE][0] = joybind_make(JOY_BUTTON, 7);
    options_bindings_init();
    settle(options_bindings_tick);
    menu_selection = 10;  // pause, first slot: a row the keyboard screen does not have
    ASSERT_TRUE(menu_slot_in_use(11));

    tap(KEY_ENTER);
    frame(options_bindings_tick);
    frame(options_bindings_tick);
    ASSERT_TRUE(options_bindings_capturing());
    tap(KEY_A);
    frame(options_bindings_tick);
    EXPECT_TRUE(options_bindings_capturing()) << "keys other than Escape are ignored here";

    sounds.clear();
    SDL_JoystickSetVirtualButton(stick, 3, SDL_PRESSED);
    frame(options_bindings_tick);
    EXPECT_FALSE(options_bindings_capturing());
    EXPECT_EQ(settings.joy_bindings[ACTION_PAUSE][0], joybind_make(JOY_BUTTON, 3));
    EXPECT_EQ(sounds, std::vector<int>{SND_OK});
    SDL_JoystickSetVirtualButton(stick, 3, SDL_RELEASED);
    sounds.clear();
    frame(options_bindings_tick);
    frame(options_bindings_tick);
    EXPECT_FALSE(options_bindings_capturing());
    EXPECT_TRUE(sounds.empty());

    // Escape cancels a joystick capture too.
    tap(KEY_ENTER);
    frame(options_bindings_tick);
    frame(options_bindings_tick);
    ASSERT_TRUE(options_bindings_capturing());
    tap(KEY_ESCAPE);
    frame(options_bindings_tick);
    frame(options_bindings_tick);
    EXPECT_FALSE(options_bindings_capturing());
    EXPECT_EQ(settings.joy_bindings[ACTION_PAUSE][0], joybind_make(JOY_BUTTON, 3));
    EXPECT_NE(fade_mode, FADE_OUT);

    options_bindings_deinit();
    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(0);
    pump();
}

TEST_F(SubOptionsTest, MouseClicksNeitherEndNorMoveACapture) {
    state_current = STATE_OPTIONS_KEYBOARD;
    options_bindings_init();
    menu_selection = 2;
    options_bindings_start_capture();
    const MenuItem &other = menu_items[7];
    input_state.mouse_flags = MOUSE_INSIDE | MOUSE_CLICK | MOUSE_MOVED;
    input_state.mouse_x = (other.x1 + other.x2) / 2;
    input_state.mouse_y = (other.y1 + other.y2) / 2;
    options_bindings_tick();
    EXPECT_TRUE(options_bindings_capturing());
    EXPECT_EQ(menu_selection, 2);
    EXPECT_EQ(settings.key_bindings[ACTION_RIGHT][0], SDL_SCANCODE_RIGHT);
    fronttest::clear_input();
    options_bindings_deinit();
}

struct JoyNameCase {
    uint16_t code;
    const char *text;  // with "{param}" filled by the code's index
};

const JoyNameCase joy_names[] = {
    {0x0000, "N/A"},          {0x0105, "Button 5"},     {0x0200, "Stick right"},   {0x0201, "Stick down"},
    {0x0202, "Axis 2 +"},     {0x0300, "Stick left"},   {0x0301, "Stick up"},      {0x0303, "Axis 3 -"},
    {0x0400, "D-pad up"},     {0x0500, "D-pad down"},   {0x0600, "D-pad left"},    {0x0700, "D-pad right"},
    {0x0401, "Hat 1 up"},     {0x0502, "Hat 2 down"},   {0x0601, "Hat 1 left"},    {0x0703, "Hat 3 right"},
    {0x0800, "???"},          {0xFF00, "???"},
};

TEST_F(SubOptionsTest, JoystickBindingNames) {
    for (const JoyNameCase &c : joy_names) {
        int number = -1;
        const char *text = options_bindings_joy_name(c.code, &number);
        ASSERT_NE(text, nullptr) << c.code;
        EXPECT_EQ(number, c.code & 0xFF) << c.code;
        char *shown = text_replace_param(text, std::to_string(number).c_str());
        EXPECT_STREQ(shown, c.text) << std::hex << c.code;
        std::free(shown);
    }
}

struct MoveCase {
    int screen;
    int from;
    uint8_t bit;
    int to;
};

const MoveCase moves[] = {
    {STATE_OPTIONS_KEYBOARD, 1, MENU_UP, 12},   {STATE_OPTIONS_KEYBOARD, 9, MENU_DOWN, 12},
    {STATE_OPTIONS_KEYBOARD, 0, MENU_UP, 8},    {STATE_OPTIONS_KEYBOARD, 8, MENU_DOWN, 0},
    {STATE_OPTIONS_KEYBOARD, 12, MENU_UP, 9},   {STATE_OPTIONS_KEYBOARD, 12, MENU_DOWN, 1},
    {STATE_OPTIONS_KEYBOARD, 4, MENU_LEFT, 5},  {STATE_OPTIONS_JOYSTICK, 11, MENU_DOWN, 12},
    {STATE_OPTIONS_JOYSTICK, 0, MENU_UP, 10},   {STATE_OPTIONS_JOYSTICK, 12, MENU_UP, 11},
    {STATE_OPTIONS_KEYBOARD, -1, MENU_UP, 8},   {STATE_OPTIONS_JOYSTICK, -1, MENU_DOWN, 12},
};

TEST_F(SubOptionsTest, BindingSlotNeighbours) {
    for (const MoveCase &m : moves) {
        state_current = m.screen;
        options_bindings_layout();
        menu_selection = static_cast<int8_t>(m.from);
        input_state.menu_bits = m.bit;
        menu_update();
        EXPECT_EQ(menu_selection, m.to) << m.screen << " from " << m.from;
    }
    fronttest::clear_input();
}

TEST_F(SubOptionsTest, TheScanRunsThroughEveryBindingSlotThenBack) {
    state_current = STATE_OPTIONS_JOYSTICK;
    options_bindings_layout();
    std::string order;
    int slot = 0;
    for (int i = 0; i < 14; i++) {
        order += std::to_string(slot) + " ";
        slot = menu_items[slot].scan_next;
    }
    EXPECT_EQ(order, "0 1 2 3 4 5 6 7 8 9 10 11 12 0 ");
}

// A capture in progress on each screen: the pulsing fill in its slot, the lit row, the prompt for
// the screen reader; the whole frame pinned by its hash.
TEST_F(SubOptionsTest, GoldenFramesDuringACapture) {
    struct Golden {
        int screen;
        const char *file;
        const char *prompt;
        uint64_t hash;
    };
    const Golden goldens[] = {
        {STATE_OPTIONS_KEYBOARD, "bindings_keyboard_capture", "Press a key", 1434492143760566568ull},
        {STATE_OPTIONS_JOYSTICK, "bindings_joystick_capture", "Press a button", 3674875777341676111ull},
    };
    options_bindings_load_graphics();
    for (const Golden &g : goldens) {
        state_current = g.screen;
        settings_defaults();
        settings.key_bindings[ACTION_JUMP][1] = 0;
        settings.joy_bindings[ACTION_LEFT][0] = joybind_make(JOY_HAT_LEFT, 0);
        settings.joy_bindings[ACTION_JUMP][1] = joybind_make(JOY_BUTTON, 2);
        options_bindings_init();
        menu_selection = 3;
        options_bindings_start_capture();
        for (int i = 0; i < 12; i++) options_bindings_tick();  // counter 12: frame shown, fill p = 12
        reader_free_pending();
        options_bindings_draw();
        optstest::maybe_save(g.file);
        const MenuItem &m = menu_items[3];
        EXPECT_EQ(optstest::pixel(m.x1 + 4, m.y1 + 5), 0x6060FFu + 12u * 0x040400u) << g.file;
        EXPECT_EQ(optstest::pixel(m.x2 - 4, m.y2 - 5), 0x6060FFu + 12u * 0x040400u) << g.file;
        EXPECT_EQ(optstest::pixel(m.x1, m.y1), settings.box_colors[0] & 0xFFFFFF) << g.file;
        EXPECT_STREQ(reader_pending_text(), g.prompt);
        EXPECT_EQ(optstest::frame_hash(), g.hash) << g.file;
        options_bindings_deinit();
    }
    options_bindings_free_graphics();
}

TEST_F(SubOptionsTest, TheReaderGetsTheActionAndItsBindingWithPunctuation) {
    state_current = STATE_OPTIONS_KEYBOARD;
    settings.key_bindings[ACTION_JUMP][1] = SDL_SCANCODE_PERIOD;
    options_bindings_init();
    menu_selection = 9;
    options_bindings_draw();
    EXPECT_STREQ(reader_pending_text(), "Jump .");
    menu_selection = 12;
    options_bindings_draw();
    EXPECT_STREQ(reader_pending_text(), "Back");
    options_bindings_deinit();
}

}  // namespace
