// Key names of the settings file and the binding screen, and the keyboard's press edges, text and
// global keys as the per-tick update sees them.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "engine/platform/keystate.h"
#include "input_test_support.h"

namespace {

using inputtest::InputTest;
using inputtest::effect_counts;
using inputtest::push_key;

constexpr int SC_A = 4;
constexpr int SC_P = 19;
constexpr int SC_Z = 29;
constexpr int SC_1 = 30;
constexpr int SC_ENTER = 40;
constexpr int SC_ESCAPE = 41;
constexpr int SC_TAB = 43;
constexpr int SC_SPACE = 44;
constexpr int SC_F1 = 58;
constexpr int SC_F4 = 61;
constexpr int SC_F8 = 65;
constexpr int SC_F12 = 69;
constexpr int SC_PAUSE = 72;
constexpr int SC_DELETE = 76;
constexpr int SC_RIGHT = 79;
constexpr int SC_UP = 82;
constexpr int SC_DOWN = 81;
constexpr int SC_LEFT = 80;
constexpr int SC_LCTRL = 224;
constexpr int SC_LSHIFT = 225;
constexpr int SC_LALT = 226;
constexpr int SC_RSHIFT = 229;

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
    struct Case {
        int scancode;
        const char *display;
    };
    const Case cases[] = {
        {0, "N/A"},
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

class InputKeyboard : public InputTest {};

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

// ---- every chord by its own key's event

// One key event of a pump: the scancode, down or up. SDL's modifiers go with it as SDL keeps them
// (a modifier's own press already holds it).
using KeyEvent = std::pair<int, bool>;

// Queues the pumps' events one pump after another with one update after each, as frames of one tick;
// `sdl_mods` off gives every event without SDL's modifiers (as a test's own events may come).
void run_pumps(const std::vector<std::vector<KeyEvent>> &pumps, bool sdl_mods, const std::function<void()> &after) {
    int held = 0;
    for (const auto &pump : pumps) {
        for (const auto &[scancode, down] : pump) {
            if (down) held |= inputtest::sdl_mod_of(scancode);
            else held &= ~inputtest::sdl_mod_of(scancode);
            push_key(scancode, down, sdl_mods ? held : 0);
        }
        inputtest::pump();
        input_update();
        after();
    }
}

std::vector<KeyEvent> tap(std::vector<int> keys) {
    // The keys go down in order and up in the reverse order: xdotool's "key shift+F12".
    std::vector<KeyEvent> events;
    for (const int key : keys) events.emplace_back(key, true);
    for (auto it = keys.rbegin(); it != keys.rend(); ++it) events.emplace_back(*it, false);
    return events;
}

std::vector<KeyEvent> join(std::vector<std::vector<KeyEvent>> parts) {
    std::vector<KeyEvent> all;
    for (const auto &part : parts) all.insert(all.end(), part.begin(), part.end());
    return all;
}

// Every chord is judged by the modifiers its own key went down with, whatever is held when the update
// runs: a chord whose keys all go down and up inside one pump acts as a slow one does, with either
// key of each modifier, and each press of a key in one pump counts on its own.
TEST_F(InputKeyboard, EveryChordIsJudgedByItsKeysOwnEvent) {
    constexpr int SC_S = 22;
    constexpr int SC_RCTRL = 228;
    constexpr int SC_RALT = 230;
    constexpr int SC_F10 = 67;
    struct Counts {
        int screenshot = 0;
        int capture = 0;
        int freeze = 0;
        int fullscreen = 0;
        int accept = 0;
        int save = 0;      // EDIT_SAVE
        int next = 0;      // LIST_NEXT
        int prev = 0;      // LIST_PREV
        int play = 0;      // EDIT_PLAY
        bool operator==(const Counts &) const = default;
    };
    struct Case {
        const char *name;
        std::vector<std::vector<KeyEvent>> pumps;
        Counts want;
    };
    const Case cases[] = {
        {"quick shift f12", {tap({SC_LSHIFT, SC_F12})}, {.screenshot = 1}},
        {"quick right shift f12", {tap({SC_RSHIFT, SC_F12})}, {.screenshot = 1}},
        {"slow shift f12", {{{SC_LSHIFT, true}}, {{SC_F12, true}}, {{SC_F12, false}, {SC_LSHIFT, false}}},
         {.screenshot = 1}},
        {"eight quick shift f12 in eight pumps",
         std::vector<std::vector<KeyEvent>>(8, tap({SC_LSHIFT, SC_F12})), {.screenshot = 8}},
        {"f12 then shift: no chord", {{{SC_F12, true}, {SC_LSHIFT, true}, {SC_F12, false}, {SC_LSHIFT, false}}}, {}},
        {"plain f12 then quick shift f12", {join({tap({SC_F12}), tap({SC_LSHIFT, SC_F12})})}, {.screenshot = 1}},
        {"shift held, ctrl tapped before f12", {join({{{SC_LSHIFT, true}}, tap({SC_LCTRL}), tap({SC_F12})})},
         {.screenshot = 1}},
        {"quick ctrl shift f12", {tap({SC_LCTRL, SC_LSHIFT, SC_F12})}, {.capture = 1}},
        {"quick right ctrl right shift f12", {tap({SC_RCTRL, SC_RSHIFT, SC_F12})}, {.capture = 1}},
        {"quick ctrl p", {tap({SC_LCTRL, SC_P})}, {.freeze = 1}},
        {"quick right ctrl p", {tap({SC_RCTRL, SC_P})}, {.freeze = 1}},
        {"alt p", {tap({SC_LALT, SC_P})}, {}},
        {"quick alt enter", {tap({SC_LALT, SC_ENTER})}, {.fullscreen = 1}},
        {"quick right alt enter", {tap({SC_RALT, SC_ENTER})}, {.fullscreen = 1}},
        {"a tap then the chord in one pump", {join({tap({SC_ENTER}), tap({SC_LALT, SC_ENTER})})},
         {.fullscreen = 1, .accept = 1}},
        {"the chord then a tap in one pump", {join({tap({SC_LALT, SC_ENTER}), tap({SC_ENTER})})},
         {.fullscreen = 1, .accept = 1}},
        {"quick ctrl s", {tap({SC_LCTRL, SC_S})}, {.save = 1}},
        {"quick right ctrl s", {tap({SC_RCTRL, SC_S})}, {.save = 1}},
        {"quick ctrl alt s", {tap({SC_LCTRL, SC_LALT, SC_S})}, {}},
        {"s then quick ctrl s", {join({tap({SC_S}), tap({SC_LCTRL, SC_S})})}, {.save = 1}},
        {"quick shift tab", {tap({SC_LSHIFT, SC_TAB})}, {.prev = 1}},
        {"tab then quick shift tab", {join({tap({SC_TAB}), tap({SC_RSHIFT, SC_TAB})})}, {.next = 1, .prev = 1}},
        {"f10 let go after a quick shift", {join({tap({SC_LSHIFT}), tap({SC_F10})})}, {.play = 1}},
        {"f10 with shift", {tap({SC_LSHIFT, SC_F10})}, {}},
    };
    settings.mode |= MODE_DEBUG;
    for (const bool sdl_mods : {true, false}) {
        for (const Case &c : cases) {
            let_go();
            effect_counts = {};
            settings.mode &= static_cast<uint8_t>(~MODE_FREEZE);
            Counts got;
            run_pumps(c.pumps, sdl_mods, [&] {
                got.accept += (input_state.menu_bits & MENU_ACCEPT) != 0;
                got.save += (input_state.edit_cmd_bits & EDIT_SAVE) != 0;
                got.next += (input_state.list_nav_bits & LIST_NEXT) != 0;
                got.prev += (input_state.list_nav_bits & LIST_PREV) != 0;
                got.play += (input_state.edit_cmd_bits2 & EDIT_PLAY) != 0;
            });
            got.screenshot = effect_counts.screenshot;
            got.capture = effect_counts.capture;
            got.fullscreen = effect_counts.fullscreen;
            got.freeze = (settings.mode & MODE_FREEZE) != 0;
            EXPECT_TRUE(got == c.want) << c.name << (sdl_mods ? "" : ", without SDL's modifiers") << ": screenshot "
                                       << got.screenshot << " capture " << got.capture << " freeze " << got.freeze
                                       << " fullscreen " << got.fullscreen << " accept " << got.accept << " save "
                                       << got.save << " next " << got.next << " prev " << got.prev << " play "
                                       << got.play;
        }
    }
}

// A global chord in the pump whose screen ends (a capture binds a key and resets the input before the
// update) still acts.
TEST_F(InputKeyboard, AGlobalChordOutlivesAResetInItsPump) {
    for (const KeyEvent &e : tap({SC_A, SC_LSHIFT, SC_F12})) push_key(e.first, e.second, 0);
    inputtest::pump();
    input_reset();
    input_update();
    EXPECT_EQ(effect_counts.screenshot, 1);
    frame();
    EXPECT_EQ(effect_counts.screenshot, 1) << "once";
}

// A key the binding capture took does nothing else: its own presses of the pump are no chords, and as
// a modifier it modifies neither the presses of that pump nor those made while it stays held; let go
// and pressed again, it is a modifier as before.
TEST_F(InputKeyboard, AKeyTheCaptureTookModifiesNothing) {
    struct Case {
        const char *name;
        std::vector<std::vector<KeyEvent>> pumps;  // the capture takes the first key of the first
        int screenshots;
        bool freeze;
        int readers;  // the screen reader's repeats (a Shift pressed)
    };
    const Case cases[] = {
        {"quick shift f12", {tap({SC_LSHIFT, SC_F12})}, 0, false, 0},
        {"slow shift f12", {{{SC_LSHIFT, true}}, tap({SC_F12}), {{SC_LSHIFT, false}}}, 0, false, 0},
        {"shift f12 after the release", {{{SC_LSHIFT, true}}, {{SC_LSHIFT, false}}, tap({SC_LSHIFT, SC_F12})}, 1,
         false, 1},
        {"the other shift", {{{SC_LSHIFT, true}}, tap({SC_RSHIFT, SC_F12}), {{SC_LSHIFT, false}}}, 1, false, 1},
        {"quick ctrl p", {tap({SC_LCTRL, SC_P})}, 0, false, 0},
        {"the pause key", {tap({SC_PAUSE})}, 0, false, 0},
        {"a key before the chord", {tap({SC_A, SC_LSHIFT, SC_F12})}, 1, false, 0},
        {"a key before ctrl p", {join({tap({SC_A}), tap({SC_LCTRL, SC_P})})}, 0, true, 0},
    };
    settings.mode |= MODE_DEBUG;
    for (const bool sdl_mods : {true, false}) {
        for (const Case &c : cases) {
            let_go();
            input_update();
            effect_counts = {};
            settings.mode &= static_cast<uint8_t>(~MODE_FREEZE);
            int held = 0;
            for (size_t i = 0; i < c.pumps.size(); i++) {
                for (const auto &[scancode, down] : c.pumps[i]) {
                    if (down) held |= inputtest::sdl_mod_of(scancode);
                    else held &= ~inputtest::sdl_mod_of(scancode);
                    push_key(scancode, down, sdl_mods ? held : 0);
                }
                inputtest::pump();
                if (i == 0) {
                    // The capture's tick: it binds the first key and resets the input.
                    input_use_up_key(input_state.last_key);
                    input_reset();
                }
                input_update();
            }
            const char *how = sdl_mods ? "" : ", without SDL's modifiers";
            EXPECT_EQ(effect_counts.screenshot, c.screenshots) << c.name << how;
            EXPECT_EQ((settings.mode & MODE_FREEZE) != 0, c.freeze) << c.name << how;
            EXPECT_EQ(effect_counts.reader, c.readers) << c.name << how;
        }
    }
}

// Alt let go with no key pressed while it was down is a lone Alt, for the binding capture; an Alt on
// its way to a chord is none. It lives until the update, and a reset forgets an Alt pressed before.
TEST_F(InputKeyboard, ALoneAltIsReportedOnItsRelease) {
    constexpr int SC_RALT = 230;
    struct Case {
        const char *name;
        std::vector<KeyEvent> pump;
        bool reset_between;  // the reset before the release, in a pump of its own
        int lone;
    };
    const Case cases[] = {
        {"left alt", tap({SC_LALT}), false, SC_LALT},
        {"right alt", tap({SC_RALT}), false, SC_RALT},
        {"alt enter", tap({SC_LALT, SC_ENTER}), false, 0},
        {"alt a", tap({SC_LALT, SC_A}), false, 0},
        {"shift alone", tap({SC_LSHIFT}), false, 0},
        {"a key before alt", {{SC_A, true}, {SC_LALT, true}, {SC_LALT, false}, {SC_A, false}}, false, SC_LALT},
        {"alt pressed before the screen", tap({SC_LALT}), true, 0},
    };
    for (const Case &c : cases) {
        let_go();
        input_update();
        const size_t half = c.pump.size() / 2;
        for (size_t i = 0; i < c.pump.size(); i++) {
            if (c.reset_between && i == half) {
                inputtest::pump();
                input_reset();
            }
            push_key(c.pump[i].first, c.pump[i].second, 0);
        }
        inputtest::pump();
        EXPECT_EQ(input_lone_alt_released(), c.lone) << c.name;
        input_update();
        EXPECT_EQ(input_lone_alt_released(), 0) << c.name << ": for one update";
    }
}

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

// ---- editor flags

TEST_F(InputKeyboard, EditorCommands) {
    struct Case {
        const char *name;
        std::vector<int> keys;
        uint8_t cmd;
        uint8_t cmd2;
    };
    const Case cases[] = {
        {"ctrl z", {SC_LCTRL, SC_Z}, 0, EDIT_UNDO},
        {"z alone", {SC_Z}, 0, 0},
        {"ctrl shift z", {SC_LCTRL, SC_LSHIFT, SC_Z}, 0, 0},
        {"ctrl up", {SC_LCTRL, SC_UP}, EDIT_NEXT_ITEM, 0},
        {"ctrl s", {SC_LCTRL, 22}, EDIT_SAVE, 0},
        {"t", {23}, 0, EDIT_TILEMAP},
        {"f1", {SC_F1}, 0, EDIT_HELP},
        {"f10", {67}, 0, EDIT_PLAY},
        {"escape", {SC_ESCAPE}, 0, EDIT_QUIT},
        {"shift escape", {SC_LSHIFT, SC_ESCAPE}, 0, 0},
    };
    for (const Case &c : cases) {
        let_go();
        press(c.keys);
        input_update();
        EXPECT_EQ(input_state.edit_cmd_bits & ~(EDIT_START | EDIT_COPY), c.cmd) << c.name;
        EXPECT_EQ(input_state.edit_cmd_bits2 & ~LIST_UP, c.cmd2) << c.name;
    }
}

TEST_F(InputKeyboard, EscapeAutoRepeatDoesNotQuitTheEditor) {
    input_on_key(SC_ESCAPE, 1);
    input_update();
    EXPECT_EQ(input_state.edit_cmd_bits2 & EDIT_QUIT, EDIT_QUIT);
    input_on_key(SC_ESCAPE, 1);
    input_update();
    EXPECT_EQ(input_state.edit_cmd_bits2 & EDIT_QUIT, 0);
    EXPECT_EQ(input_state.menu_bits & MENU_CANCEL, MENU_CANCEL) << "menus still see the repeat";
}

TEST_F(InputKeyboard, CtrlFreezesTheEditorDirections) {
    input_on_key(SC_UP, 1);
    input_on_key(SC_LSHIFT, 1);
    input_update();
    EXPECT_EQ(input_state.edit_dir_bits & 0x1F, EDIT_UP | EDIT_FAST);
    input_on_key(SC_LCTRL, 1);
    input_on_key(SC_UP, 0);
    input_on_key(SC_LSHIFT, 0);
    input_update();
    input_update();
    EXPECT_EQ(input_state.edit_dir_bits & 0x1F, EDIT_UP | EDIT_FAST);
    input_on_key(SC_LCTRL, 0);
    input_update();
    EXPECT_EQ(input_state.edit_dir_bits & 0x1F, 0);
}

// The editor's tool keys and arrows go by the modifiers they went down with, also when the modifier
// went down a pump before and up in the key's own pump (a quick chord split by the frame); what is
// held from an earlier update goes by the modifiers held now.
TEST_F(InputKeyboard, EditorToolsAndArrowsByTheirKeysPress) {
    struct Seen {
        int draw = 0, erase = 0, click = 0, copy = 0;
        int prev = 0, next = 0, list_up = 0;  // EDIT_PREV_ITEM, EDIT_NEXT_ITEM, LIST_UP
        int down = 0, up = 0, right = 0, right_fast = 0;  // updates with EDIT_DOWN, ...; EDIT_RIGHT with EDIT_FAST
        bool operator==(const Seen &) const = default;
    };
    // The modifier down in a pump of its own, then the key tapped and the modifier let go in the next.
    const auto split = [](int mod, int key) {
        return std::vector<std::vector<KeyEvent>>{{{mod, true}}, join({tap({key}), {{mod, false}}})};
    };
    struct Case {
        const char *name;
        std::vector<std::vector<KeyEvent>> pumps;
        Seen want;
    };
    const Case cases[] = {
        {"ctrl space", split(SC_LCTRL, SC_SPACE), {.copy = 1}},
        {"quick ctrl space", {tap({SC_LCTRL, SC_SPACE})}, {.copy = 1}},
        {"shift space", split(SC_LSHIFT, SC_SPACE), {}},
        {"space", {tap({SC_SPACE})}, {.draw = 1, .click = 1}},
        {"ctrl delete", split(SC_LCTRL, SC_DELETE), {}},
        {"delete", {tap({SC_DELETE})}, {.erase = 1}},
        {"ctrl down", split(SC_LCTRL, SC_DOWN), {.prev = 1}},
        {"ctrl up", split(SC_LCTRL, SC_UP), {.next = 1}},
        {"up", {tap({SC_UP})}, {.list_up = 1, .up = 1}},
        {"shift right", split(SC_LSHIFT, SC_RIGHT), {.right = 1, .right_fast = 1}},
        {"quick shift right", {tap({SC_LSHIFT, SC_RIGHT})}, {.right = 1, .right_fast = 1}},
        {"right", {tap({SC_RIGHT})}, {.right = 1}},
        {"shift and right held, shift let go",
         {{{SC_LSHIFT, true}, {SC_RIGHT, true}}, {}, {{SC_LSHIFT, false}}, {{SC_RIGHT, false}}},
         {.right = 3, .right_fast = 2}},
        {"right, then shift in its pump", {{{SC_RIGHT, true}, {SC_LSHIFT, true}}, {}, {{SC_RIGHT, false}}},
         {.right = 2, .right_fast = 2}},
        {"space held, then ctrl", {{{SC_SPACE, true}}, {{SC_LCTRL, true}}, {{SC_SPACE, false}, {SC_LCTRL, false}}},
         {.draw = 1, .click = 1, .copy = 1}},
    };
    for (const bool sdl_mods : {true, false}) {
        for (const Case &c : cases) {
            let_go();
            input_update();
            Seen got;
            run_pumps(c.pumps, sdl_mods, [&] {
                const uint8_t dir = input_state.edit_dir_bits;
                got.draw += (dir & EDIT_DRAW) != 0;
                got.erase += (dir & EDIT_ERASE) != 0;
                got.click += (dir & EDIT_CLICK) != 0;
                got.copy += (input_state.edit_cmd_bits & EDIT_COPY) != 0;
                got.prev += (input_state.edit_cmd_bits & EDIT_PREV_ITEM) != 0;
                got.next += (input_state.edit_cmd_bits & EDIT_NEXT_ITEM) != 0;
                got.list_up += (input_state.edit_cmd_bits2 & LIST_UP) != 0;
                got.down += (dir & EDIT_DOWN) != 0;
                got.up += (dir & EDIT_UP) != 0;
                got.right += (dir & EDIT_RIGHT) != 0;
                got.right_fast += (dir & (EDIT_RIGHT | EDIT_FAST)) == (EDIT_RIGHT | EDIT_FAST);
            });
            EXPECT_TRUE(got == c.want) << c.name << (sdl_mods ? "" : ", without SDL's modifiers") << ": draw "
                                       << got.draw << " erase " << got.erase << " click " << got.click << " copy "
                                       << got.copy << " prev " << got.prev << " next " << got.next << " list up "
                                       << got.list_up << " down " << got.down << " up " << got.up << " right "
                                       << got.right << " fast " << got.right_fast;
        }
    }
}

TEST_F(InputKeyboard, SpaceDrawsAndClicks) {
    input_on_key(SC_SPACE, 1);
    input_update();
    EXPECT_EQ(input_state.edit_dir_bits & (EDIT_DRAW | EDIT_CLICK), EDIT_DRAW | EDIT_CLICK);
    input_update();
    EXPECT_EQ(input_state.edit_dir_bits & (EDIT_DRAW | EDIT_CLICK), EDIT_DRAW);
    input_on_key(SC_LCTRL, 1);
    input_update();
    EXPECT_EQ(input_state.edit_dir_bits & EDIT_DRAW, 0);
    EXPECT_EQ(input_state.edit_cmd_bits & EDIT_COPY, EDIT_COPY);
}

}  // namespace
