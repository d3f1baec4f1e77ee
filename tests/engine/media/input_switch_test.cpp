// One-switch timing as tick patterns: taps, holds, the five-tap pause and the delays from the settings.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "input_test_support.h"

namespace {

using inputtest::InputTest;

constexpr int SC_SPACE = 44;
constexpr int SC_ESCAPE = 41;

// Input per tick: 'H' the switch is down during the tick, '.' up, 'T' down and up again inside the
// one pump before the tick. Output per tick: '.' nothing, 't' SWITCH_TAP, 'S' SWITCH_HOLD_START with
// SWITCH_HOLDING, 'h' SWITCH_HOLDING, '5' SWITCH_FIVE_TAPS (with the pause action pressed).
struct Pattern {
    const char *name;
    int tap_delay;
    int fivetap_delay;
    const char *input;
    const char *output;
};

const Pattern patterns[] = {
    {"tap of one tick", 9, 30, "H..", ".t."},
    {"tap of eight ticks", 9, 30, "HHHHHHHH..", "........t."},
    {"hold of nine ticks", 9, 30, "HHHHHHHHHHH..", "........Shh.."},
    {"release after a hold is no tap", 9, 30, "HHHHHHHHH.H.", "........S..t"},
    {"five taps", 9, 30, "H.H.H.H.H..", ".t.t.t.t.5."},
    {"six taps: the sixth starts a new series", 9, 30, "H.H.H.H.H.H.", ".t.t.t.t.5.t"},
    {"a hold breaks the series", 9, 30, "H.H.H.HHHHHHHHH.H.H.H.", ".t.t.t........S..t.t.t"},
    {"taps just inside the window", 9, 4, "H..H..H..H..H...", ".t..t..t..t..5.."},
    {"taps just outside the window", 9, 4, "H...H...H...H...H...", ".t...t...t...t...t.."},
    {"five-tap delay of one never counts five", 9, 1, "H.H.H.H.H.H.", ".t.t.t.t.t.t"},
    {"tap delay of three", 3, 30, "HH.HHH.HHHH.", "..t..S...Sh."},
    {"taps that come and go inside one pump", 9, 30, "T.T.T.T.T..", ".t.t.t.t.5."},
};

class InputOneSwitch : public InputTest {
protected:
    void SetUp() override {
        InputTest::SetUp();
        settings.one_switch_flags |= ONE_SWITCH_ENABLED;
        input_reset();
    }
};

char observed() {
    const uint8_t bits = input_state.switch_bits & 0x0F;
    switch (bits) {
    case 0: return '.';
    case SWITCH_TAP: return 't';
    case SWITCH_HOLD_START | SWITCH_HOLDING: return 'S';
    case SWITCH_HOLDING: return 'h';
    case SWITCH_FIVE_TAPS: return '5';
    default: return '?';
    }
}

TEST_F(InputOneSwitch, TickPatterns) {
    for (const Pattern &p : patterns) {
        settings.tap_delay = p.tap_delay;
        settings.fivetap_delay = p.fivetap_delay;
        input_reset();
        bool down = false;
        std::string out;
        std::string pause;
        for (const char *c = p.input; *c; c++) {
            if (*c == 'T') {
                if (!down) input_on_key(SC_SPACE, 1);
                input_on_key(SC_SPACE, 0);
                down = false;
            } else if ((*c == 'H') != down) {
                down = *c == 'H';
                input_on_key(SC_SPACE, down);
            }
            input_update();
            out += observed();
            pause += input_state.pressed[ACTION_PAUSE] ? '5' : '.';
        }
        EXPECT_EQ(out, p.output) << p.name;
        std::string expected_pause = p.output;
        for (char &c : expected_pause) c = c == '5' ? '5' : '.';
        EXPECT_EQ(pause, expected_pause) << p.name;
    }
}

TEST_F(InputOneSwitch, JoystickBindingAndMouseButtonAreTheSwitchToo) {
    settings.joy_bindings[ACTION_JUMP][0] = 0x100;
    settings.key_bindings[ACTION_JUMP][0] = 0;
    // No device is open, so a raw button is not seen; the left mouse button is, also when it came
    // and went inside one pump.
    input_on_mouse_button(1, 1);
    input_on_mouse_button(1, 0);
    input_update();
    input_update();
    EXPECT_EQ(input_state.switch_bits & 0x0F, SWITCH_TAP);
}

TEST_F(InputOneSwitch, EscapePausesAndTheOtherActionsStayUnwritten) {
    input_on_key(SC_ESCAPE, 1);
    input_update();
    EXPECT_EQ(input_state.pressed[ACTION_PAUSE], 1);
    EXPECT_EQ(input_state.held[ACTION_PAUSE], 1);
    input_update();
    EXPECT_EQ(input_state.pressed[ACTION_PAUSE], 0);
    EXPECT_EQ(input_state.held[ACTION_PAUSE], 1);
    input_on_key(SC_SPACE, 1);
    input_update();
    EXPECT_EQ(input_state.held[ACTION_JUMP], 0);
    EXPECT_EQ(input_state.pressed[ACTION_JUMP], 0);
}

TEST_F(InputOneSwitch, ReadersKeepTheHighBits) {
    input_state.switch_bits = 0xA0;
    input_on_key(SC_SPACE, 1);
    input_update();
    input_on_key(SC_SPACE, 0);
    input_update();
    EXPECT_EQ(input_state.switch_bits, 0xA0 | SWITCH_TAP);
}

TEST_F(InputOneSwitch, ResetForgetsACountedSeries) {
    for (int i = 0; i < 4; i++) {
        input_on_key(SC_SPACE, 1);
        input_update();
        input_on_key(SC_SPACE, 0);
        input_update();
    }
    input_reset();
    input_on_key(SC_SPACE, 1);
    input_update();
    input_on_key(SC_SPACE, 0);
    input_update();
    EXPECT_EQ(input_state.switch_bits & 0x0F, SWITCH_TAP);
}

// A switch held while a new screen starts neither taps nor holds there, however long it stays
// down, and its release is no tap; the next press is the switch again.
TEST_F(InputOneSwitch, SwitchHeldIntoANewScreenActsOnlyOncePressedAgain) {
    input_on_key(SC_SPACE, 1);
    std::string out;
    for (int tick = 0; tick < 12; tick++) {
        input_update();
        out += observed();
    }
    ASSERT_EQ(out, "........Shhh") << "held on the screen it began in";
    input_reset();
    out.clear();
    for (int tick = 0; tick < 12; tick++) {
        if (tick == 10) input_on_key(SC_SPACE, 0);
        input_update();
        out += observed();
    }
    EXPECT_EQ(out, "............");
    input_on_key(SC_SPACE, 1);
    input_update();
    input_on_key(SC_SPACE, 0);
    input_update();
    EXPECT_EQ(observed(), 't') << "pressed again";
}

// A screen that waits for the player to go on (a cutscene's message, the logo) hears the switch once
// per press: at the end of a tap or as a hold starts, never also as the switch's key goes down with
// accept (Space and Enter accept); a key that is not the switch accepts as it always does.
TEST_F(InputOneSwitch, TheSwitchGoesOnOncePerPress) {
    constexpr int SC_ENTER = 40;
    constexpr int LEFT_BUTTON = -1;
    struct Case {
        const char *name;
        bool one_switch;
        int jump_key;  // the switch in one-switch mode
        int pressed;   // a key, or the left button
        const char *input;
        const char *output;
    } cases[] = {
        {"Space accepts as it goes down without one-switch", false, SC_SPACE, SC_SPACE, "HH..", ".a.."},
        {"the switch's tap, once at its end", true, SC_SPACE, SC_SPACE, "HH...", "...a."},
        {"the switch tapped inside one pump", true, SC_SPACE, SC_SPACE, "T...", "..a."},
        {"the switch's hold, once as it starts", true, SC_SPACE, SC_SPACE, "HHHHHHHHHHHH..", ".........a...."},
        {"Enter, not the switch, accepts at once", true, SC_SPACE, SC_ENTER, "T..", ".a."},
        {"Enter as the switch", true, SC_ENTER, SC_ENTER, "T...", "..a."},
        {"the left button as the switch", true, SC_SPACE, LEFT_BUTTON, "T...", "..a."},
    };
    for (const Case &c : cases) {
        settings.one_switch_flags = c.one_switch ? ONE_SWITCH_ENABLED : 0;
        settings.key_bindings[ACTION_JUMP][0] = c.jump_key;
        input_reset();
        const std::string out = inputtest::accept_pattern(c.input, [&](bool down) {
            if (c.pressed == LEFT_BUTTON) {
                input_on_mouse_button(1, down);
            } else {
                input_on_key(c.pressed, down);
            }
        });
        EXPECT_EQ(out, c.output) << c.name;
    }
}

}  // namespace

// The switch edits the map only through the editor's one-switch driving: while one-switch mode is
// on, the switch's own keys and buttons give no drawing, clicking, picking or start-cell flags, and
// a key that is not the switch keeps its editor meaning.
TEST_F(InputOneSwitch, TheSwitchGivesNoEditorToolFlags) {
    constexpr int SC_DELETE = 76;
    constexpr int SC_LCTRL = 224;
    constexpr uint8_t TOOLS = EDIT_DRAW | EDIT_ERASE | EDIT_CLICK;
    struct Case {
        const char *name;
        bool one_switch;
        int jump_key;      // the jump action's first key (the switch in one-switch mode)
        int key;           // held through two updates
        bool ctrl;
        uint8_t first, second;  // tool flags of the press's update and of the one after
        uint8_t copy;           // EDIT_COPY in the press's update
    } cases[] = {
        {"Space draws and clicks without one-switch", false, SC_SPACE, SC_SPACE, false, EDIT_DRAW | EDIT_CLICK,
         EDIT_DRAW, 0},
        {"Space, the switch, draws nothing", true, SC_SPACE, SC_SPACE, false, 0, 0, 0},
        {"Ctrl and the switch pick nothing", true, SC_SPACE, SC_SPACE, true, 0, 0, 0},
        {"Space is no switch when jump is on another key", true, SC_ESCAPE, SC_SPACE, false,
         EDIT_DRAW | EDIT_CLICK, EDIT_DRAW, 0},
        {"Delete still erases", true, SC_SPACE, SC_DELETE, false, EDIT_ERASE, EDIT_ERASE, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.one_switch_flags = c.one_switch ? ONE_SWITCH_ENABLED : 0;
        settings.key_bindings[ACTION_JUMP][0] = c.jump_key;
        settings.key_bindings[ACTION_JUMP][1] = 0;
        input_reset();
        if (c.ctrl) input_on_key(SC_LCTRL, 1);
        input_on_key(c.key, 1);
        input_update();
        EXPECT_EQ(input_state.edit_dir_bits & TOOLS, c.first);
        EXPECT_EQ(input_state.edit_cmd_bits & EDIT_COPY, c.copy);
        input_update();
        EXPECT_EQ(input_state.edit_dir_bits & TOOLS, c.second);
        input_on_key(c.key, 0);
        if (c.ctrl) input_on_key(SC_LCTRL, 0);
        input_update();
    }
}
