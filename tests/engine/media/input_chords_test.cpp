// Chords of the keyboard, each judged by its own key's event: the global keys, the binding capture's
// key and a lone Alt, and the editor's commands, tools and arrows by the modifiers they went down with.
#include <SDL.h>
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "input_keys_support.h"

namespace {

using inputtest::InputKeyboard;
using inputtest::InputTest;
using inputtest::effect_counts;
using inputtest::push_key;
using namespace inputtest::scancodes;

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
