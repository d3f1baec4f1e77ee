// Key names of the settings file and the binding screen, and the keyboard's press edges, text and
// global keys as the per-tick update sees them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "input_keys_support.h"

namespace {

using inputtest::InputKeyboard;
using inputtest::InputTest;
using inputtest::effect_counts;
using inputtest::push_key;
using namespace inputtest::scancodes;

TEST(InputKeyNames, EveryScancodeSurvivesTheRoundTrip) {
    for (int scancode = 0; scancode < INPUT_KEY_COUNT; scancode++) {
        const std::string name = input_key_to_name(scancode);
        EXPECT_EQ(input_key_from_name(name.c_str()), scancode) << name;
    }
}

TEST(InputKeyNames, NamesReadAndWritten) {
    struct Case {
        const char *name;
        int scancode;
    };
    const Case reads[] = {
        {nullptr, 0}, {"", 0}, {"none", 0}, {"a", 4}, {"z", 29}, {"1", 30}, {"9", 38}, {"0", 39},
        {"space", 44}, {"Space", 0}, {"enter", 40}, {"pause", 72}, {"lshift", 225}, {"rgui", 231},
        {"?30", 30}, {"?", 0}, {"?x", 0}, {"?300", 300}, {"A", 0}, {"-", 0}, {"unknown", 0},
        {"?99999999999999999999", 2147483647},
    };
    for (const Case &c : reads) EXPECT_EQ(input_key_from_name(c.name), c.scancode) << (c.name ? c.name : "(null)");

    const Case writes[] = {
        {"none", 0}, {"a", 4}, {"z", 29}, {"?30", 30}, {"?39", 39}, {"space", 44}, {"up", 82},
        {"f12", 69}, {"prnscr", 70}, {"?300", 300}, {"?3", 3},
    };
    for (const Case &c : writes) EXPECT_STREQ(input_key_to_name(c.scancode), c.name) << c.scancode;
}

class InputDisplayNames : public InputTest {};

TEST_F(InputDisplayNames, LayoutCharactersThenTableThenTemplate) {
    text_table[TEXT_OPTIONS_INPUT_NONE] = "Geen";  // no key is the language's text
    struct Case {
        int scancode;
        const char *display;
    };
    const Case cases[] = {
        {0, "Geen"},
        {SC_A, "A"},  // one character from the layout
        {SC_1, "1"},
        {SC_UP, "\xE2\x86\x91"},
        {SC_LEFT, "\xE2\x86\x90"},
        {SC_LSHIFT, "Shift(\xE2\x86\x90)"},
        {SC_RSHIFT, "Shift(\xE2\x86\x92)"},
        {SC_ENTER, "Enter"},  // SDL's own name is longer than one character
        {SC_SPACE, "Space"},
        {SC_F12, "F12"},
        {300, "?{param}"},
        {600, "?{param}"},
    };
    for (const Case &c : cases) EXPECT_STREQ(input_key_display_name(c.scancode), c.display) << c.scancode;
}

// A layout's key name of one character shows that character, however many bytes it takes in UTF-8;
// longer names give the table's display name, or the template.
TEST_F(InputDisplayNames, OneLayoutCharacterOfAnyLength) {
    text_table[TEXT_OPTIONS_INPUT_NONE] = "N/A";
    struct Case {
        const char *name;
        int scancode;
        const char *layout;
        const char *display;
    };
    const Case cases[] = {
        {"one byte", SC_A, "Q", "Q"},
        {"two bytes", SC_A, "\xC3\x89", "\xC3\x89"},
        {"three bytes", SC_1, "\xE2\x82\xAC", "\xE2\x82\xAC"},
        {"four bytes", SC_A, "\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
        {"two characters: the table", SC_UP, "\xC3\x89x", "\xE2\x86\x91"},
        {"two characters, no row: the template", 300, "ab", "?{param}"},
        {"no layout name: the table", SC_SPACE, "", "Space"},
        {"none stays none", 0, "x", "N/A"},
    };
    for (const Case &c : cases) EXPECT_STREQ(input_key_display_name_from(c.scancode, c.layout), c.display) << c.name;
}

// ---- press edges, tick by tick

// One step: events queued in one pump, then one update; what the update left behind.
struct Step {
    std::vector<std::pair<int, bool>> keys;  // (scancode, down) in order
    int held;                                // of the jump action
    int pressed;
};

void run_steps(const char *name, const std::vector<Step> &steps) {
    int tick = 0;
    for (const Step &step : steps) {
        for (const auto &[scancode, down] : step.keys) push_key(scancode, down);
        inputtest::pump();
        input_update();
        EXPECT_EQ(input_state.held[ACTION_JUMP], step.held) << name << " tick " << tick;
        EXPECT_EQ(input_state.pressed[ACTION_JUMP], step.pressed) << name << " tick " << tick;
        tick++;
    }
}

TEST_F(InputKeyboard, JumpKeyPressEdges) {
    settings.key_bindings[ACTION_JUMP][1] = SC_Z;
    struct Case {
        const char *name;
        std::vector<Step> steps;
    };
    const std::vector<Case> cases = {
        {"hold", {{{{SC_SPACE, true}}, 1, 1}, {{}, 1, 0}, {{}, 1, 0}, {{{SC_SPACE, false}}, 0, 0}, {{}, 0, 0}}},
        {"auto-repeat is no new press",
         {{{{SC_SPACE, true}}, 1, 1}, {{{SC_SPACE, true}}, 1, 0}, {{{SC_SPACE, true}}, 1, 0}, {{{SC_SPACE, false}}, 0, 0}}},
        {"both bound keys give one edge",
         {{{{SC_SPACE, true}}, 1, 1},
          {{{SC_Z, true}}, 1, 0},
          {{{SC_SPACE, false}}, 1, 0},
          {{{SC_Z, false}}, 0, 0}}},
        {"down and up in one pump",
         {{{{SC_SPACE, true}, {SC_SPACE, false}}, 1, 1}, {{}, 0, 0}, {{}, 0, 0}}},
        {"two quick taps in two pumps",
         {{{{SC_SPACE, true}, {SC_SPACE, false}}, 1, 1},
          {{{SC_SPACE, true}, {SC_SPACE, false}}, 1, 0},
          {{}, 0, 0},
          {{{SC_SPACE, true}, {SC_SPACE, false}}, 1, 1}}},
        {"unbound key", {{{{SC_A, true}}, 0, 0}, {{{SC_A, false}}, 0, 0}}},
    };
    for (const Case &c : cases) {
        input_reset();
        run_steps(c.name, c.steps);
    }
}

// Whether one update made anything of a press: a menu bit, an action's press, a one-switch tap or
// hold, an editor tool, command or list key, a text-field key.
bool acted() {
    const InputState &st = input_state;
    for (const uint8_t p : st.pressed)
        if (p) return true;
    return st.menu_bits || (st.switch_bits & 0x0F) || (st.edit_dir_bits & (EDIT_DRAW | EDIT_ERASE | EDIT_CLICK)) ||
           st.edit_cmd_bits || st.edit_cmd_bits2 || st.list_nav_bits || st.edit_keys;
}

// Keys held while a new screen starts (the reset) press nothing in it: their auto-repeats give no
// menu bit, action press, editor tool or command and no last key until they are released and
// pressed again, which may happen inside one pump. What reads them as held goes on: a run key runs.
TEST_F(InputKeyboard, KeysHeldIntoANewScreenPressNothingThere) {
    constexpr int SC_S = 22;
    struct Case {
        const char *name;
        std::vector<int> keys;  // held in this order; the last one auto-repeats
        int held_action;        // an action that stays held, -1 for none
    };
    const Case cases[] = {
        {"enter", {SC_ENTER}, -1},
        {"space, the jump key", {SC_SPACE}, ACTION_JUMP},
        {"delete", {SC_DELETE}, -1},
        {"escape", {SC_ESCAPE}, ACTION_PAUSE},
        {"ctrl s", {SC_LCTRL, SC_S}, -1},
        {"up", {SC_UP}, ACTION_UP},
        {"right, running", {SC_RIGHT}, ACTION_RIGHT},
    };
    for (const Case &c : cases) {
        let_go();
        for (const int key : c.keys) push_key(key, true);
        frame();
        ASSERT_TRUE(acted()) << c.name << ": the press acts on the screen it began in";
        input_reset();
        for (int tick = 0; tick < 3; tick++) {
            push_key(c.keys.back(), true);  // auto-repeat
            inputtest::pump();
            EXPECT_EQ(input_state.last_key, 0) << c.name;
            input_update();
            EXPECT_FALSE(acted()) << c.name << " tick " << tick;
            if (c.held_action >= 0) {
                EXPECT_EQ(input_state.held[c.held_action], 1) << c.name << " tick " << tick;
            }
        }
        push_key(c.keys.back(), false);
        push_key(c.keys.back(), true);
        inputtest::pump();
        EXPECT_EQ(input_state.last_key, c.keys.back()) << c.name;
        input_update();
        EXPECT_TRUE(acted()) << c.name << ": released and pressed again inside one pump";
    }
}

TEST_F(InputKeyboard, LastKeyTakesOnlyFreshPresses) {
    input_on_key(SC_A, 1);
    EXPECT_EQ(input_state.last_key, SC_A);
    input_update();
    EXPECT_EQ(input_state.last_key, 0);
    input_on_key(SC_A, 1);  // auto-repeat
    EXPECT_EQ(input_state.last_key, 0);
    input_on_key(600, 1);  // beyond the key table: ignored
    EXPECT_EQ(input_state.last_key, 0);
}

TEST_F(InputKeyboard, MenuBitsIgnoreModifiersListBitsDoNot) {
    struct Case {
        const char *name;
        std::vector<int> keys;
        uint8_t menu;
        uint8_t list_up;  // LIST_UP in edit_cmd_bits2
        uint8_t list_nav;
    };
    const Case cases[] = {
        {"up", {SC_UP}, MENU_UP, LIST_UP, 0},
        {"shift up", {SC_LSHIFT, SC_UP}, MENU_UP, 0, 0},
        {"down", {SC_DOWN}, MENU_DOWN, 0, LIST_DOWN},
        {"enter", {SC_ENTER}, MENU_ACCEPT, 0, 0},
        {"keypad enter", {88}, MENU_ACCEPT, 0, 0},
        {"space", {SC_SPACE}, MENU_ACCEPT, 0, 0},
        {"escape", {SC_ESCAPE}, MENU_CANCEL, 0, 0},
        {"tab", {SC_TAB}, 0, 0, LIST_NEXT},
        {"shift tab", {SC_LSHIFT, SC_TAB}, 0, 0, LIST_PREV},
        {"ctrl tab", {SC_LCTRL, SC_TAB}, 0, 0, 0},
    };
    for (const Case &c : cases) {
        let_go();
        press(c.keys);
        input_update();
        EXPECT_EQ(input_state.menu_bits, c.menu) << c.name;
        EXPECT_EQ(input_state.edit_cmd_bits2 & LIST_UP, c.list_up) << c.name;
        EXPECT_EQ(input_state.list_nav_bits, c.list_nav) << c.name;
        input_update();
        EXPECT_EQ(input_state.menu_bits, 0) << c.name << ": a menu bit lives for one update";
    }
}

// Alt+Enter is the fullscreen toggle, so Enter with Alt held accepts nothing; other modifiers
// still do, and Alt stops neither Space nor keypad Enter, which toggles nothing.
TEST_F(InputKeyboard, EnterWithAltHeldIsNoAccept) {
    struct Case {
        const char *name;
        std::vector<int> keys;
        uint8_t accept;
    };
    const Case cases[] = {
        {"alt enter", {SC_LALT, SC_ENTER}, 0},
        {"right alt enter", {230, SC_ENTER}, 0},
        {"alt keypad enter", {SC_LALT, 88}, MENU_ACCEPT},
        {"right alt keypad enter", {230, 88}, MENU_ACCEPT},
        {"ctrl alt enter", {SC_LCTRL, SC_LALT, SC_ENTER}, 0},
        {"ctrl enter", {SC_LCTRL, SC_ENTER}, MENU_ACCEPT},
        {"shift keypad enter", {SC_LSHIFT, 88}, MENU_ACCEPT},
        {"alt space", {SC_LALT, SC_SPACE}, MENU_ACCEPT},
    };
    for (const Case &c : cases) {
        let_go();
        press(c.keys);
        input_update();
        EXPECT_EQ(input_state.menu_bits & MENU_ACCEPT, c.accept) << c.name;
    }
}

TEST_F(InputKeyboard, EnterTappedInsideOnePumpAccepts) {
    push_key(SC_ENTER, true);
    push_key(SC_ENTER, false);
    frame();
    EXPECT_EQ(input_state.menu_bits & MENU_ACCEPT, MENU_ACCEPT);
}

// Alt with Enter is judged by Enter's own key event, whatever is held when the update runs: a chord
// whose keys all go down and up inside one pump toggles once and accepts nothing, and so does a slow
// one; Enter pressed before Alt, or with another modifier too, is no chord.
TEST_F(InputKeyboard, AltEnterIsJudgedByEntersOwnEvent) {
    struct Event {
        int scancode;
        bool down;
        int mods;  // what SDL gives with the event
    };
    constexpr int ALT = KMOD_LALT;
    struct Case {
        const char *name;
        std::vector<std::vector<Event>> pumps;  // one update after each
        int toggles;
        int accepts;
    };
    const Case cases[] = {
        {"the chord inside one pump",
         {{{SC_LALT, true, ALT}, {SC_ENTER, true, ALT}, {SC_ENTER, false, ALT}, {SC_LALT, false, 0}}}, 1, 0},
        {"alt let go before enter, inside one pump",
         {{{SC_LALT, true, ALT}, {SC_ENTER, true, ALT}, {SC_LALT, false, 0}, {SC_ENTER, false, 0}}}, 1, 0},
        {"a slow chord",
         {{{SC_LALT, true, ALT}}, {{SC_ENTER, true, ALT}}, {{SC_ENTER, false, ALT}}, {{SC_LALT, false, 0}}}, 1, 0},
        {"a held chord repeating",
         {{{SC_LALT, true, ALT}, {SC_ENTER, true, ALT}}, {{SC_ENTER, true, ALT}}, {{SC_ENTER, true, ALT}},
          {{SC_ENTER, false, ALT}, {SC_LALT, false, 0}}},
         1, 0},
        {"two chords in two pumps",
         {{{SC_LALT, true, ALT}, {SC_ENTER, true, ALT}, {SC_ENTER, false, ALT}, {SC_LALT, false, 0}},
          {{SC_LALT, true, ALT}, {SC_ENTER, true, ALT}, {SC_ENTER, false, ALT}, {SC_LALT, false, 0}}},
         2, 0},
        {"enter before alt", {{{SC_ENTER, true, 0}, {SC_LALT, true, ALT}, {SC_ENTER, false, ALT}}}, 0, 1},
        {"ctrl alt enter inside one pump",
         {{{SC_LCTRL, true, KMOD_LCTRL}, {SC_LALT, true, KMOD_LCTRL | ALT}, {SC_ENTER, true, KMOD_LCTRL | ALT},
           {SC_ENTER, false, KMOD_LCTRL | ALT}}},
         0, 0},
        {"alt keypad enter inside one pump",
         {{{SC_LALT, true, ALT}, {88, true, ALT}, {88, false, ALT}, {SC_LALT, false, 0}}}, 0, 1},
        {"num lock on is no modifier",
         {{{SC_LALT, true, ALT | KMOD_NUM}, {SC_ENTER, true, ALT | KMOD_NUM}, {SC_ENTER, false, ALT | KMOD_NUM}}}, 1,
         0},
    };
    for (const Case &c : cases) {
        let_go();
        effect_counts = {};
        int accepts = 0;
        for (const auto &pump : c.pumps) {
            for (const Event &e : pump) push_key(e.scancode, e.down, e.mods);
            frame();
            accepts += (input_state.menu_bits & MENU_ACCEPT) != 0;
        }
        EXPECT_EQ(effect_counts.fullscreen, c.toggles) << c.name;
        EXPECT_EQ(accepts, c.accepts) << c.name;
    }
}

// The binding capture's tick runs between the pump and the update: it binds the key that came first
// and resets the input. The chord's Enter is no key to bind, and the reset does not lose the toggle,
// so the quickest chord binds Alt and toggles, as a slow one does.
TEST_F(InputKeyboard, TheChordInThePumpOfAResetStillTogglesAndBindsNoEnter) {
    push_key(SC_LALT, true, KMOD_LALT);
    push_key(SC_ENTER, true, KMOD_LALT);
    push_key(SC_ENTER, false, KMOD_LALT);
    push_key(SC_LALT, false, 0);
    inputtest::pump();
    EXPECT_EQ(input_state.last_key, SC_LALT);
    input_reset();
    input_update();
    EXPECT_EQ(effect_counts.fullscreen, 1);
    EXPECT_EQ(input_state.menu_bits & MENU_ACCEPT, 0);
    frame();
    EXPECT_EQ(effect_counts.fullscreen, 1);
    EXPECT_EQ(input_state.menu_bits & MENU_ACCEPT, 0);
}

TEST_F(InputKeyboard, TextOfOnePumpIsJoinedAndLivesOneUpdate) {
    inputtest::push_text("lev");
    inputtest::push_text("el1");
    inputtest::pump();
    ASSERT_NE(input_state.text, nullptr);
    EXPECT_STREQ(input_state.text, "level1");
    input_update();
    EXPECT_EQ(input_state.text, nullptr);
    input_on_text("x");
    input_reset();
    EXPECT_EQ(input_state.text, nullptr);
}

TEST_F(InputKeyboard, AltF4QuitsOnlyOnTheFreshPress) {
    input_on_key(SC_F4, 1);
    EXPECT_FALSE(inputtest::quit_queued()) << "F4 without Alt";
    input_on_key(SC_F4, 0);
    input_on_key(SC_LALT, 1);
    input_on_key(SC_F4, 1);
    EXPECT_TRUE(inputtest::quit_queued());
    input_on_key(SC_F4, 1);  // auto-repeat
    EXPECT_FALSE(inputtest::quit_queued());
}

TEST_F(InputKeyboard, GlobalKeys) {
    struct Case {
        const char *name;
        std::vector<int> keys;
        bool loading;
        int screenshot;
        int fullscreen;
        int reader;
    };
    const Case cases[] = {
        {"shift f12", {SC_LSHIFT, SC_F12}, false, 1, 0, 1},
        {"ctrl shift f12 is no screenshot", {SC_LCTRL, SC_LSHIFT, SC_F12}, false, 0, 0, 1},
        {"alt enter", {SC_LALT, SC_ENTER}, false, 0, 1, 0},
        {"alt enter during a loading job", {SC_LALT, SC_ENTER}, true, 0, 0, 0},
        {"ctrl alt enter", {SC_LCTRL, SC_LALT, SC_ENTER}, false, 0, 0, 0},
        // F12 went down with Shift alone, Enter with Shift and Alt: a screenshot and no toggle.
        {"shift f12 and alt enter together", {SC_LSHIFT, SC_F12, SC_LALT, SC_ENTER}, false, 1, 0, 1},
        {"right shift", {SC_RSHIFT}, false, 0, 0, 1},
    };
    for (const Case &c : cases) {
        let_go();
        effect_counts = {};
        input_set_loading_job(c.loading);
        press(c.keys);
        input_update();
        EXPECT_EQ(effect_counts.screenshot, c.screenshot) << c.name;
        EXPECT_EQ(effect_counts.fullscreen, c.fullscreen) << c.name;
        EXPECT_EQ(effect_counts.reader, c.reader) << c.name;
    }
    input_set_loading_job(0);
}

TEST_F(InputKeyboard, ShiftAutoRepeatDoesNotRepeatTheReader) {
    input_on_key(SC_LSHIFT, 1);
    input_update();
    input_on_key(SC_LSHIFT, 1);
    input_update();
    input_on_key(SC_LSHIFT, 1);
    input_update();
    EXPECT_EQ(effect_counts.reader, 1);
}

TEST_F(InputKeyboard, DebugKeysOnlyInDebugMode) {
    input_on_key(SC_PAUSE, 1);
    input_on_key(SC_F1, 1);
    input_update();
    EXPECT_EQ(settings.mode & MODE_FREEZE, 0);
    EXPECT_EQ(input_state.debug_keys, 0);

    settings.mode |= MODE_DEBUG;
    input_on_key(SC_PAUSE, 1);
    input_on_key(SC_F1, 1);
    input_on_key(SC_F4, 1);
    input_on_key(SC_F8, 1);
    input_update();
    EXPECT_EQ(settings.mode & MODE_FREEZE, MODE_FREEZE);
    EXPECT_EQ(settings.mode & MODE_SHOW_TIMER, MODE_SHOW_TIMER);
    EXPECT_EQ(input_state.debug_keys, DEBUG_F1 | DEBUG_F4);
    input_update();
    EXPECT_EQ(input_state.debug_keys, 0);

    // Ctrl+P toggles too; Ctrl+Shift+F12 drives the capture and takes no screenshot.
    input_on_key(SC_LCTRL, 1);
    input_on_key(SC_P, 1);
    input_update();
    EXPECT_EQ(settings.mode & MODE_FREEZE, 0);
    input_on_key(SC_LSHIFT, 1);
    input_on_key(SC_F12, 1);
    input_update();
    EXPECT_EQ(effect_counts.capture, 1);
    EXPECT_EQ(effect_counts.screenshot, 0);
}

TEST_F(InputKeyboard, PauseKeyNeverCountsAsHeldLonger) {
    settings.key_bindings[ACTION_PAUSE][1] = SC_PAUSE;
    input_on_key(SC_PAUSE, 1);
    input_update();
    EXPECT_EQ(input_state.pressed[ACTION_PAUSE], 1);
    input_update();
    EXPECT_EQ(input_state.held[ACTION_PAUSE], 0);
    input_on_key(SC_PAUSE, 1);  // its next repeat is a fresh press again
    input_update();
    EXPECT_EQ(input_state.pressed[ACTION_PAUSE], 1);
}

TEST_F(InputKeyboard, ReplayLeavesActionsButMenusStillMove) {
    settings.mode |= MODE_REPLAY;
    input_state.held[ACTION_LEFT] = 1;
    input_state.pressed[ACTION_LEFT] = 1;
    input_on_key(SC_SPACE, 1);
    input_on_key(SC_UP, 1);
    input_update();
    EXPECT_EQ(input_state.held[ACTION_JUMP], 0);
    EXPECT_EQ(input_state.pressed[ACTION_JUMP], 0);
    EXPECT_EQ(input_state.held[ACTION_LEFT], 1);
    EXPECT_EQ(input_state.pressed[ACTION_LEFT], 1);
    EXPECT_EQ(input_state.menu_bits, MENU_UP | MENU_ACCEPT);
}

TEST_F(InputKeyboard, IdleUntilSomethingHappens) {
    input_update();
    EXPECT_EQ(input_state.idle, IDLE);
    input_on_key(SC_A, 1);
    input_update();
    EXPECT_EQ(input_state.idle, 0);
    input_on_key(SC_A, 0);
    input_update();
    EXPECT_EQ(input_state.idle, IDLE);
    input_on_key(SC_A, 1);
    input_on_key(SC_A, 0);  // a tap inside one pump is activity too
    input_update();
    EXPECT_EQ(input_state.idle, 0);
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    input_update();
    EXPECT_EQ(input_state.idle, 0);
}

}  // namespace
