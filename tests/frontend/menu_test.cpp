// The menu framework: the reset table, normal-mode keys and mouse, joystick input through the input
// module, one-switch scanning timing, audio mode, the fade-out guard and the relayout hook.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/media/menu.h"
#include "menu_support.h"
#include "tests/engine/media/input_test_support.h"

namespace {

using fronttest::calls;
using fronttest::sounds;

// Each callback appends its own tag to the shared call log, so a case can check which actions ran
// and in what order, and that none ran where the log stays empty.
void call_a() { calls.push_back("a"); }
void call_b() { calls.push_back("b"); }
void call_c() { calls.push_back("c"); }
void call_left4() { calls.push_back("left4"); }
void call_back() { calls.push_back("back"); }
void call_switch() { calls.push_back("switch"); }

// A small grid:   0 (a)  1 (b)
//                 2 (c)  3 disabled
//                 4 (on_left callback)
// Rectangles are 40 x 20 with 10-pixel gaps, from (100, 50).
void grid_layout() {
    // The reset comes first so no slot of an earlier layout lingers. The layout then registers
    // itself, which is what menu_relayout reruns.
    menu_reset();
    menu_set_layout(grid_layout);
    // Corners are inclusive: slot 1 spans x 150 to 189, so (189, 69) still hits it and (190, 69)
    // falls in the gap, as the mouse table checks. Each slot carries the sound it plays on
    // activation, here SND_OK.
    menu_set_button(0, 100, 50, 139, 69, call_a, "A", SND_OK);
    menu_set_button(1, 150, 50, 189, 69, call_b, "B", SND_OK);
    menu_set_button(2, 100, 80, 139, 99, call_c, "C", SND_CANCEL);
    menu_set_button(3, 150, 80, 189, 99, call_a, "D", SND_OK);
    // Slot 4 has no action, so Accept on it does nothing, yet it can still be selected.
    menu_set_button(4, 100, 110, 139, 129, nullptr, "E", SND_OK);
    menu_items[0].right = 1;
    menu_items[0].down = 2;
    menu_items[1].left = 0;
    menu_items[1].down = 3;
    menu_items[2].up = 0;
    menu_items[2].right = 3;
    menu_items[2].down = 4;
    menu_items[3].flags = MENU_ITEM_DISABLED;
    menu_items[4].up = 2;
    menu_items[4].left = 0;  // never used: the callback wins
    menu_items[4].on_left = call_left4;
    menu_back_handler = call_back;
    // Defaults apply only while nothing is selected (-1). Up lands on 4 and Down on 0, and Left
    // and Right have none, so the selection stays -1.
    menu_default_selection[MENU_DIR_UP] = 4;
    menu_default_selection[MENU_DIR_DOWN] = 0;
}

class MenuTest : public fronttest::FrontTest {};

// Besides clearing every slot, the reset reloads the scanning countdown from settings.menu_delay,
// so the next scan step waits a full delay.
TEST_F(MenuTest, ResetClearsEverySlotAndSelectsSlotZero) {
    settings.menu_delay = 37;
    grid_layout();
    menu_selection = 3;
    menu_reset();
    for (const MenuItem &item : menu_items) {
        EXPECT_EQ(item.x1, -1);
        EXPECT_EQ(item.y2, -1);
        EXPECT_EQ(item.up, MENU_NO_SLOT);
        EXPECT_EQ(item.scan_next, MENU_NO_SLOT);
        EXPECT_EQ(item.on_activate, nullptr);
        EXPECT_EQ(item.on_left, nullptr);
        EXPECT_EQ(item.caption, nullptr);
        EXPECT_EQ(item.sound, SND_OK);
        EXPECT_EQ(item.flags, 0);
    }
    EXPECT_EQ(menu_selection, 0) << "slot 0, even though it is not in use";
    EXPECT_EQ(menu_back_handler, nullptr);
    for (uint8_t d : menu_default_selection) EXPECT_EQ(d, MENU_NO_SLOT);
    EXPECT_EQ(menu_scan_countdown, 37);
}

// A start of -1 means nothing is selected. bits are one tick's menu bits, and back_handler false
// clears the handler the layout set.
struct KeyCase {
    const char *name;
    int start;  // selection before the tick
    uint8_t bits;
    bool back_handler;
    int selection;
    std::vector<int> sounds;
    std::vector<std::string> calls;
};

// The beep reflects the whole tick rather than each move. Down then Left from 0 moves to 2, then
// finds no left neighbour, for one beep. Up then Down from 2 goes to 0 and back, for none.
// Directions run before Accept, so Down plus Accept from 0 activates slot 2 with its SND_CANCEL.
const KeyCase key_cases[] = {
    {"DownMovesToTheNeighbour", 0, MENU_DOWN, true, 2, {SND_BEEP}, {}},
    {"RightMovesToTheNeighbour", 0, MENU_RIGHT, true, 1, {SND_BEEP}, {}},
    {"NoNeighbourStays", 1, MENU_RIGHT, true, 1, {}, {}},
    {"DisabledNeighbourBlocksWithoutSound", 1, MENU_DOWN, true, 1, {}, {}},
    {"NothingSelectedTakesTheDefault", -1, MENU_UP, true, 4, {SND_BEEP}, {}},
    {"NothingSelectedWithoutDefaultStays", -1, MENU_LEFT, true, -1, {}, {}},
    {"CallbackWinsOverTheNeighbour", 4, MENU_LEFT, true, 4, {SND_BEEP}, {"left4"}},
    {"DirectionsApplyInOrderWithOneBeep", 0, MENU_DOWN | MENU_LEFT, true, 2, {SND_BEEP}, {}},
    {"UpThenDownInOneTick", 2, MENU_UP | MENU_DOWN, true, 2, {}, {}},
    {"AcceptPlaysTheSlotSoundThenActivates", 2, MENU_ACCEPT, true, 2, {SND_CANCEL}, {"c"}},
    {"AcceptWithoutActionDoesNothing", 4, MENU_ACCEPT, true, 4, {}, {}},
    {"AcceptWithNothingSelected", -1, MENU_ACCEPT, true, -1, {}, {}},
    {"MoveThenAcceptActivatesTheNewSlot", 0, MENU_DOWN | MENU_ACCEPT, true, 2, {SND_BEEP, SND_CANCEL}, {"c"}},
    {"CancelCallsTheBackHandler", 0, MENU_CANCEL, true, 0, {SND_CANCEL}, {"back"}},
    {"CancelWithoutBackHandler", 0, MENU_CANCEL, false, 0, {}, {}},
};

class MenuKeys : public MenuTest, public testing::WithParamInterface<KeyCase> {};

// clear_input left the mouse outside the window, so key input alone never turns the cursor into a
// hand.
TEST_P(MenuKeys, Tick) {
    const KeyCase &c = GetParam();
    grid_layout();
    if (!c.back_handler) menu_back_handler = nullptr;
    menu_selection = static_cast<int8_t>(c.start);
    input_state.menu_bits = c.bits;
    menu_update();
    EXPECT_EQ(menu_selection, c.selection);
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(input_cursor_shape(), CURSOR_ARROW);
}

INSTANTIATE_TEST_SUITE_P(Table, MenuKeys, testing::ValuesIn(key_cases),
                         [](const testing::TestParamInfo<KeyCase> &i) { return std::string(i.param.name); });

// flags are the tick's mouse flags, and cursor is the shape expected afterwards. The coordinates
// are in logical pixels of the 384 x 240 screen.
struct MouseCase {
    const char *name;
    int start;
    int x, y;
    uint8_t flags;
    uint8_t bits;
    int selection;
    int cursor;
    std::vector<int> sounds;
    std::vector<std::string> calls;
};

constexpr uint8_t IN = MOUSE_INSIDE;
// Hovering without the moved flag keeps the key selection but still shows the hand. A moving mouse
// wins over the tick's Down key. A click on the already selected slot plays only its sound, with
// no beep. A move onto slot 2 lands before Accept, so Accept activates slot 2.
const MouseCase mouse_cases[] = {
    {"MoveOntoAButtonSelectsIt", 0, 160, 60, IN | MOUSE_MOVED, 0, 1, CURSOR_HAND, {SND_BEEP}, {}},
    {"EdgesAreInclusive", 0, 189, 69, IN | MOUSE_MOVED, 0, 1, CURSOR_HAND, {SND_BEEP}, {}},
    {"JustPastTheEdgeIsTheGap", 0, 190, 69, IN | MOUSE_MOVED, 0, -1, CURSOR_ARROW, {}, {}},
    {"MoveIntoTheGapClearsTheSelection", 1, 145, 60, IN | MOUSE_MOVED, 0, -1, CURSOR_ARROW, {}, {}},
    {"DisabledSlotCannotBeHovered", 0, 160, 90, IN | MOUSE_MOVED, 0, -1, CURSOR_ARROW, {}, {}},
    {"OutsideTheWindowClearsTheSelection", 0, -1, -1, MOUSE_MOVED, 0, -1, CURSOR_ARROW, {}, {}},
    {"HoverWithoutMovingKeepsTheKeySelection", 0, 160, 60, IN, 0, 0, CURSOR_HAND, {}, {}},
    {"MouseOverridesAKeyMove", 0, 160, 60, IN | MOUSE_MOVED, MENU_DOWN, 1, CURSOR_HAND, {SND_BEEP}, {}},
    {"ClickActivatesTheSlotUnderTheMouse", 0, 110, 60, IN | MOUSE_CLICK, 0, 0, CURSOR_HAND, {SND_OK}, {"a"}},
    {"ClickOnAnotherSlotSelectsAndActivates", 0, 110, 90, IN | MOUSE_CLICK, 0, 2, CURSOR_HAND,
     {SND_BEEP, SND_CANCEL}, {"c"}},
    {"ClickBesideEveryButtonDoesNothing", 0, 10, 10, IN | MOUSE_CLICK, 0, -1, CURSOR_ARROW, {}, {}},
    {"AcceptWhileMovingOntoAnotherButton", 0, 110, 90, IN | MOUSE_MOVED, MENU_ACCEPT, 2, CURSOR_HAND,
     {SND_BEEP, SND_CANCEL}, {"c"}},
};

class MenuMouse : public MenuTest, public testing::WithParamInterface<MouseCase> {};

// Position, flags and menu bits are all set for the same tick, so each case shows how the mouse
// and the keys combine within one menu_update.
TEST_P(MenuMouse, Tick) {
    const MouseCase &c = GetParam();
    grid_layout();
    menu_selection = static_cast<int8_t>(c.start);
    input_state.mouse_x = c.x;
    input_state.mouse_y = c.y;
    input_state.mouse_flags = c.flags;
    input_state.menu_bits = c.bits;
    menu_update();
    EXPECT_EQ(menu_selection, c.selection);
    EXPECT_EQ(input_cursor_shape(), c.cursor);
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Table, MenuMouse, testing::ValuesIn(mouse_cases),
                         [](const testing::TestParamInfo<MouseCase> &i) { return std::string(i.param.name); });

// The first tick moves into the gap between slots 0 and 1, which clears the selection. A Down key
// in the next tick therefore starts from nothing and takes the Down default, slot 0.
TEST_F(MenuTest, AfterTheMouseLeftEveryButtonTheNextKeyUsesTheDefault) {
    grid_layout();
    input_state.mouse_x = 145;
    input_state.mouse_y = 60;
    input_state.mouse_flags = IN | MOUSE_MOVED;
    menu_update();
    ASSERT_EQ(menu_selection, -1);
    fronttest::clear_input();
    input_state.mouse_flags = IN;
    input_state.menu_bits = MENU_DOWN;
    menu_update();
    EXPECT_EQ(menu_selection, 0);
}

// Joystick hats and buttons reach the menu through the input module's menu bits.
class MenuJoystick : public inputtest::InputTest {
protected:
    // A virtual stick with a hat and four buttons is attached and opened, so SDL reports it as a
    // device. Pumping and updating once lets the input module read it at rest before a case
    // presses anything.
    void SetUp() override {
        InputTest::SetUp();
        fade_reset();
        fronttest::sounds.clear();
        fronttest::calls.clear();
        SDL_VirtualJoystickDesc desc{};
        desc.version = SDL_VIRTUAL_JOYSTICK_DESC_VERSION;
        desc.type = SDL_JOYSTICK_TYPE_UNKNOWN;
        desc.naxes = 2;
        desc.nbuttons = 4;
        desc.nhats = 1;
        desc.name = "menu test stick";
        const int index = SDL_JoystickAttachVirtualEx(&desc);
        ASSERT_GE(index, 0) << SDL_GetError();
        stick = SDL_JoystickOpen(index);
        ASSERT_NE(stick, nullptr);
        inputtest::pump();
        input_update();
    }
    void TearDown() override {
        SDL_JoystickClose(stick);
        SDL_JoystickDetachVirtual(0);
        InputTest::TearDown();
    }
    SDL_Joystick *stick = nullptr;
};

struct JoyCase {
    const char *name;
    int start;
    int hat;     // -1: none
    int button;  // -1: none
    int selection;
    std::vector<std::string> calls;
};

// Hat directions act like the arrow keys, including the default when nothing is selected. Button 0
// accepts and button 1 cancels through the back handler.
const JoyCase joy_cases[] = {
    {"HatDown", 0, SDL_HAT_DOWN, -1, 2, {}},
    {"HatRight", 0, SDL_HAT_RIGHT, -1, 1, {}},
    {"HatUpFromNothingTakesTheDefault", -1, SDL_HAT_UP, -1, 4, {}},
    {"HatLeftOnACallbackSlot", 4, SDL_HAT_LEFT, -1, 4, {"left4"}},
    {"FirstButtonAccepts", 1, -1, 0, 1, {"b"}},
    {"SecondButtonCancels", 1, -1, 1, 1, {"back"}},
};

class MenuJoystickTable : public MenuJoystick, public testing::WithParamInterface<JoyCase> {};

// No menu bit is set by hand here: the hat or button reaches the menu only through the SDL event
// pump and the input module.
TEST_P(MenuJoystickTable, Tick) {
    const JoyCase &c = GetParam();
    grid_layout();
    menu_selection = static_cast<int8_t>(c.start);
    if (c.hat >= 0) SDL_JoystickSetVirtualHat(stick, 0, static_cast<Uint8>(c.hat));
    if (c.button >= 0) SDL_JoystickSetVirtualButton(stick, c.button, SDL_PRESSED);
    inputtest::pump();
    menu_update();
    EXPECT_EQ(menu_selection, c.selection);
    EXPECT_EQ(fronttest::calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Table, MenuJoystickTable, testing::ValuesIn(joy_cases),
                         [](const testing::TestParamInfo<JoyCase> &i) { return std::string(i.param.name); });

// One-switch scanning: slot 0 -> 1 -> (none) -> 0, with a delay of 3 ticks.
void scan_layout() {
    menu_reset();
    menu_set_button(0, 10, 10, 20, 20, call_a, "A", SND_OK);
    menu_set_button(1, 30, 10, 40, 20, nullptr, "B", SND_CANCEL);
    menu_set_button(2, 50, 10, 60, 20, call_c, "C", SND_OK);
    menu_items[0].scan_next = 1;
    menu_items[1].scan_next = MENU_NO_SLOT;
    menu_items[2].scan_next = 0;
    menu_items[2].on_switch = call_switch;
    menu_back_handler = call_back;
}

struct ScanCase {
    const char *name;
    int start;
    // A press on one of these ticks also clears the countdown's decrement for that tick, as the
    // table's traces show.
    std::vector<int> press_ticks;  // ticks (1-based) with SWITCH_TAP
    uint8_t press_bit;
    std::string selections;  // after each tick: digit, or '-' for nothing
    std::vector<std::string> calls;
};

// With a delay of 3 the countdown reaches zero on the third tick, and the step shows that same
// tick. From 0: ticks 1 and 2 show 0, ticks 3 to 5 show 1, ticks 6 to 8 show nothing, and tick 9
// shows 0. A press on slot 0 at tick 2 runs a and reloads 3, so the step moves to tick 5. A press
// with nothing selected reloads nothing: in the last case the scan still returns to 0 on tick 6.
const ScanCase scan_cases[] = {
    {"StepsEveryDelayThroughAnEmptyStep", 0, {}, SWITCH_TAP, "00111---0", {}},
    {"PressRestartsTheCountdown", 0, {2}, SWITCH_TAP, "0000111--", {"a"}},
    {"HoldStartCountsAsAPress", 0, {2}, SWITCH_HOLD_START, "0000111--", {"a"}},
    {"PressOnASlotWithoutCallbacksStillRestarts", 0, {4}, SWITCH_TAP, "001111---", {}},
    {"OnSwitchIsPreferredOverActivate", 2, {1}, SWITCH_TAP, "222000111", {"switch"}},
    {"PressWithNothingSelectedDoesNothing", 1, {4}, SWITCH_TAP, "11---000", {}},
};

class MenuScan : public MenuTest, public testing::WithParamInterface<ScanCase> {};

TEST_P(MenuScan, Ticks) {
    const ScanCase &c = GetParam();
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    settings.menu_delay = 3;
    scan_layout();
    menu_selection = static_cast<int8_t>(c.start);
    std::string seen;
    for (size_t tick = 1; tick <= c.selections.size(); tick++) {
        fronttest::clear_input();
        for (int t : c.press_ticks)
            if (static_cast<size_t>(t) == tick) input_state.switch_bits = c.press_bit;
        // Keys, mouse and cancel mean nothing while scanning.
        input_state.menu_bits = MENU_DOWN | MENU_CANCEL | MENU_ACCEPT;
        input_state.mouse_flags = MOUSE_INSIDE | MOUSE_CLICK;
        input_state.mouse_x = 55;
        input_state.mouse_y = 15;
        menu_update();
        seen += menu_selection < 0 ? '-' : static_cast<char>('0' + menu_selection);
    }
    EXPECT_EQ(seen, c.selections);
    EXPECT_EQ(calls, c.calls);
    EXPECT_EQ(input_cursor_shape(), CURSOR_NONE);
}

INSTANTIATE_TEST_SUITE_P(Table, MenuScan, testing::ValuesIn(scan_cases),
                         [](const testing::TestParamInfo<ScanCase> &i) { return std::string(i.param.name); });

// Audio mode: slots 2, 5 (disabled) and 9 in use.
void audio_layout() {
    menu_reset();
    menu_set_button(2, 0, 0, 10, 10, call_a, "A", SND_OK);
    menu_set_button(5, 0, 20, 10, 30, call_b, "B", SND_CANCEL);
    menu_set_button(9, 0, 40, 10, 50, nullptr, "C", SND_OK);
    menu_items[5].flags = MENU_ITEM_DISABLED;
    menu_items[9].on_left = call_left4;
    // Audio mode walks the slots in use in slot order, disabled slot 5 included, and wraps at both
    // ends. Neighbours and the mouse play no part.
    menu_items[2].down = 9;  // neighbours mean nothing in audio mode
    menu_back_handler = call_back;
}

struct AudioCase {
    const char *name;
    int start;
    uint8_t bits;
    int selection;
    std::vector<int> sounds;
    std::vector<std::string> calls;
};

// Unlike normal mode, each direction beeps: Down then Up from 2 visits 5 and returns, for two
// beeps. Accept on disabled slot 5 still runs b with its SND_CANCEL.
const AudioCase audio_cases[] = {
    {"DownWalksSlotsInUseIgnoringDisabled", 2, MENU_DOWN, 5, {SND_BEEP}, {}},
    {"DownFromTheLastWrapsToTheFirst", 9, MENU_DOWN, 2, {SND_BEEP}, {}},
    {"DownWithNothingSelectedFindsTheFirst", -1, MENU_DOWN, 2, {SND_BEEP}, {}},
    {"UpWithNothingSelectedFindsTheLast", -1, MENU_UP, 9, {SND_BEEP}, {}},
    {"UpFromTheFirstWraps", 2, MENU_UP, 9, {SND_BEEP}, {}},
    {"DownThenUpInOneTick", 2, MENU_DOWN | MENU_UP, 2, {SND_BEEP, SND_BEEP}, {}},
    {"LeftCallsTheCallback", 9, MENU_LEFT, 9, {SND_BEEP}, {"left4"}},
    {"LeftWithoutCallbackIsSilent", 2, MENU_LEFT, 2, {}, {}},
    {"AcceptPlaysTheSlotSound", 5, MENU_ACCEPT, 5, {SND_CANCEL}, {"b"}},
    {"CancelCallsTheBackHandler", 2, MENU_CANCEL, 2, {SND_CANCEL}, {"back"}},
};

class MenuAudio : public MenuTest, public testing::WithParamInterface<AudioCase> {};

TEST_P(MenuAudio, Tick) {
    const AudioCase &c = GetParam();
    settings.flags |= FLAG_AUDIO_MODE;
    audio_layout();
    menu_selection = static_cast<int8_t>(c.start);
    input_state.menu_bits = c.bits;
    input_state.mouse_flags = MOUSE_INSIDE | MOUSE_MOVED;  // no mouse in audio mode
    input_state.mouse_x = 5;
    input_state.mouse_y = 45;
    // The mouse rests over slot 9 and is moving, yet the selection follows only the keys.
    menu_update();
    EXPECT_EQ(menu_selection, c.selection);
    EXPECT_EQ(sounds, c.sounds);
    EXPECT_EQ(calls, c.calls);
}

INSTANTIATE_TEST_SUITE_P(Table, MenuAudio, testing::ValuesIn(audio_cases),
                         [](const testing::TestParamInfo<AudioCase> &i) { return std::string(i.param.name); });

// With no slot in use there is nowhere to walk, so the selection stays at the 0 that the reset
// left.
TEST_F(MenuTest, AudioModeWithNoSlotInUseKeepsTheSelection) {
    settings.flags |= FLAG_AUDIO_MODE;
    menu_reset();
    input_state.menu_bits = MENU_DOWN;
    menu_update();
    EXPECT_EQ(menu_selection, 0);
}

// While a fade-out is pending, the whole tick is dropped, with no move, sound or call, and the
// pending state survives. During a fade-in the same bits work in order: Down from 0 to 2, Accept
// runs c, then Cancel runs the back handler.
TEST_F(MenuTest, NoInputWhileAFadeOutIsPendingButDuringAFadeIn) {
    grid_layout();
    fade_to_state(STATE_TITLE);
    input_state.menu_bits = MENU_DOWN | MENU_ACCEPT | MENU_CANCEL;
    menu_update();
    EXPECT_EQ(menu_selection, 0);
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(sounds.empty());
    EXPECT_EQ(fade_pending_state, STATE_TITLE);

    fade_reset();
    fade_in_start();
    menu_update();
    EXPECT_EQ(menu_selection, 2);
    EXPECT_EQ(calls, std::vector<std::string>({"c", "back"}));
}

// The counting layout registers itself just as grid_layout does, so each run through menu_relayout
// is counted.
int layout_runs = 0;
void counting_layout() {
    layout_runs++;
    menu_reset();
    menu_set_layout(counting_layout);
}

// Relayout with no layout registered does nothing. One direct run plus one relayout makes two. The
// layout is cleared again at the end so no later test reruns it.
TEST_F(MenuTest, RelayoutRunsTheRememberedLayoutOnly) {
    layout_runs = 0;
    menu_set_layout(nullptr);
    menu_relayout();
    EXPECT_EQ(layout_runs, 0);
    counting_layout();
    menu_relayout();
    EXPECT_EQ(layout_runs, 2);
    menu_set_layout(nullptr);
}

}  // namespace
