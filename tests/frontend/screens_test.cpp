// The logo, title and scene-select screens over the shipped game data: logo timing and skip, the
// title's direction codes, letter springs and its fade guard, and the scene select's range, its
// searches (which must end when nothing can be chosen) and one-switch cycling.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/vfs.h"
#include "engine/media/sprite.h"
#include "frontend/language_select.h"
#include "frontend/logo.h"
#include "frontend/scene_select.h"
#include "frontend/title.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "menu_support.h"

namespace {

using fronttest::sounds;

// Fixture for every screen test. The suite setup mounts the shipped data and loads the languages
// once, so each test reads the real text table and sprite sets. The per-test teardown also
// detaches the scene select's progress source, so a fake installed by one test cannot reach the
// next.
class ScreenTest : public fronttest::FrontTest {
protected:
    // Handed to the loader as its frame function; it always reports one frame.
    static int one_frame() { return 1; }
    // The base directory has to be set before vfs_init mounts it, and the language list is read
    // before the current language is loaded.
    static void SetUpTestSuite() {
        loading_set_frame_fn(one_frame);
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        language_list_load();
        language_load();
    }
    // Undoes the suite setup: unmounts the data and takes the frame function back off the loader.
    static void TearDownTestSuite() {
        vfs_deinit();
        loading_set_frame_fn(nullptr);
    }
    void TearDown() override {
        scenesel_set_progress_source(nullptr);
        FrontTest::TearDown();
    }
    // Ticks a screen the way the state loop does (input cleared after each tick, fade stepped).
    static void run_ticks(void (*tick)(), int n) {
        // The order within a tick is the screen, then input clearing, then the fade step, so a
        // press is seen by exactly one tick and the fade advances after the screen has acted.
        for (int i = 0; i < n; i++) {
            tick();
            fronttest::clear_input();
            fade_step();
        }
    }
};

// --- logo ---

TEST_F(ScreenTest, LogoPlaysItsJingleAndLeadsToTheTitleAfter180Ticks) {
    // The fade is stepped by hand here, without clearing input, to count ticks exactly. Ticks 1 to
    // 179 must never start the fade-out, and by tick 86 the jingle has sounded once.
    logo_init();
    for (int t = 1; t <= 179; t++) {
        logo_tick();
        fade_step();
        ASSERT_NE(fade_mode, FADE_OUT) << "tick " << t;
        if (t == 86) {
            EXPECT_EQ(sounds, std::vector<int>{SND_LOGO});
        }
    }
    // Tick 180 is the first to start the fade-out, and it aims at the title; the jingle still
    // sounded only once over the whole run.
    logo_tick();
    EXPECT_EQ(fade_mode, FADE_OUT);
    EXPECT_EQ(fade_pending_state, STATE_TITLE);
    EXPECT_EQ(sounds, std::vector<int>{SND_LOGO});
    logo_deinit();
}

TEST_F(ScreenTest, LogoSkipsAtOnceEvenDuringItsFadeIn) {
    // The two arrays are read in parallel. Case i sets only menu_skips[i] and switch_skips[i], so
    // the four cases are accept, cancel, a switch tap and a switch hold start, each alone.
    const uint8_t menu_skips[] = {MENU_ACCEPT, MENU_CANCEL, 0, 0};
    const uint8_t switch_skips[] = {0, 0, SWITCH_TAP, SWITCH_HOLD_START};
    for (int i = 0; i < 4; i++) {
        // Resetting first gives each case a fresh fade-in from logo_init. The ASSERT then confirms
        // that the skip is tried while that fade-in is still running.
        fade_reset();
        logo_init();
        ASSERT_EQ(fade_mode, FADE_IN);
        input_state.menu_bits = menu_skips[i];
        input_state.switch_bits = switch_skips[i];
        logo_tick();
        EXPECT_EQ(fade_mode, FADE_OUT) << i;
        EXPECT_EQ(fade_pending_state, STATE_TITLE) << i;
        logo_deinit();
    }
}

// A player with only a mouse skips with a click in mouse-switch play, as with accept.
TEST_F(ScreenTest, LogoSkipsOnAMouseSwitchClick) {
    // Kept so the other mouse-switch bits survive; the loop flips only MOUSE_SWITCH_ENABLED, and
    // the original byte is restored afterwards.
    const uint8_t kept = settings.mouse_switch_flags;
    for (const uint8_t mode : {MOUSE_SWITCH_ENABLED, uint8_t{0}}) {
        settings.mouse_switch_flags = static_cast<uint8_t>((kept & ~MOUSE_SWITCH_ENABLED) | mode);
        fade_reset();
        logo_init();
        input_state.mouse_flags = MOUSE_INSIDE | MOUSE_LEFT | MOUSE_CLICK;
        logo_tick();
        // The click must skip only when the enabled bit is set. With mode 0 the same click leaves
        // the fade untouched.
        EXPECT_EQ(fade_mode == FADE_OUT, mode != 0) << int{mode};
        logo_deinit();
    }
    settings.mouse_switch_flags = kept;
}

// --- title ---

struct CodeCase {
    const char *digits;  // oldest first
    // Pointer to the Settings byte that holds this code's toggle. bit is the mask checked inside
    // that byte.
    uint8_t Settings::*field;
    uint8_t bit;
};

// Each code is eight digits from 1 to 4, one digit per title tick. That matches the eight history
// entries the test expects to be cleared after a match.
const CodeCase code_cases[] = {
    {"13243142", &Settings::cheats, CHEAT_PINBALL},
    {"24131423", &Settings::extra_modes, EXTRA_FORCE_VIRTUAL},
    {"32414213", &Settings::cheats, CHEAT_NO_FRICTION},
    {"41323124", &Settings::cheats, CHEAT_NO_CHECKPOINTS},
    {"12431342", &Settings::cheats, CHEAT_NO_ENEMIES},
    {"41213423", &Settings::cheats, CHEAT_EXTRA_HEALTH},
    {"34213124", &Settings::cheats, CHEAT_NO_HEALTH},
    {"43121342", &Settings::cheats, CHEAT_NO_DAMAGE},
    {"14232413", &Settings::mode, MODE_DEBUG},
    {"12321443", &Settings::cheats, CHEAT_LEVEL_SELECT},
};

// Indexed by a digit character minus '0'. 0 is a tick with no direction, and 1 to 4 are up, down,
// left and right; for example '3' presses MENU_LEFT.
constexpr uint8_t DIGIT_BITS[5] = {0, MENU_UP, MENU_DOWN, MENU_LEFT, MENU_RIGHT};

// Feeds one digit per title tick and clears input after each, so every digit is a separate press
// rather than a held key.
void enter_code(const char *digits) {
    for (const char *p = digits; *p; p++) {
        input_state.menu_bits = DIGIT_BITS[*p - '0'];
        title_tick();
        fronttest::clear_input();
    }
}

class TitleCodes : public ScreenTest, public testing::WithParamInterface<CodeCase> {};

// "4433" is typed first to show that earlier presses in the history do not stop a later code from
// matching. A match sets the bit, plays the cheat sound exactly once and empties all eight history
// entries.
TEST_P(TitleCodes, SwitchesItsToggleOnAndClearsTheHistory) {
    const CodeCase &c = GetParam();
    title_init();
    fade_reset();
    enter_code("4433");  // extra presses before a code do not matter
    sounds.clear();
    enter_code(c.digits);
    // Only this code's bit is compared, so other bits in the same byte do not affect the result.
    EXPECT_EQ(settings.*c.field & c.bit, c.bit);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), SND_CHEAT), 1);
    for (int i = 0; i < 8; i++) EXPECT_EQ(title_history_entry(i), 0);
    // Typed again while on: the sound again, and the toggle stays on.
    sounds.clear();
    enter_code(c.digits);
    EXPECT_EQ(settings.*c.field & c.bit, c.bit);
    EXPECT_EQ(std::count(sounds.begin(), sounds.end(), SND_CHEAT), 1);
    title_deinit();
}

// The digit string names each instance; the codes are distinct, so the names are unique.
INSTANTIATE_TEST_SUITE_P(Table, TitleCodes, testing::ValuesIn(code_cases),
                         [](const testing::TestParamInfo<CodeCase> &i) { return std::string(i.param.digits); });

// Two directions held in one tick leave a single history entry: the higher digit of the two in
// DIGIT_BITS. Left+right gives 4, up+down gives 2 and up+left gives 3. Accept, an empty tick and
// mouse movement add nothing.
TEST_F(ScreenTest, TitleHistoryTakesOneCodePerTickAndOnlyDirections) {
    title_init();
    fade_reset();
    const uint8_t ticks[] = {MENU_LEFT | MENU_RIGHT, MENU_UP | MENU_DOWN, MENU_ACCEPT, 0, MENU_UP | MENU_LEFT};
    for (uint8_t bits : ticks) {
        input_state.menu_bits = bits;
        input_state.mouse_flags = MOUSE_INSIDE | MOUSE_MOVED;
        title_tick();
        fronttest::clear_input();
    }
    // The three entries fill the end of the history in press order, with the newest at index 7.
    // The five older slots stay 0, and no cheat is set.
    const int expected[8] = {0, 0, 0, 0, 0, 4, 2, 3};
    for (int i = 0; i < 8; i++) EXPECT_EQ(title_history_entry(i), expected[i]) << i;
    EXPECT_EQ(settings.cheats, 0);
    title_deinit();
}

// During the fade-in, a tick leaves the hop at 0 and letter 0 at its start offset of 768. Only
// after the fade is reset do the letters move.
TEST_F(ScreenTest, TitleLettersSpringIntoPlaceOnlyWithoutAFade) {
    title_init();
    ASSERT_TRUE(fade_busy());
    title_tick();
    EXPECT_EQ(title_hop_position(), 0) << "nothing moves during the fade-in";
    EXPECT_EQ(title_letter_offset(0), 768);
    fade_reset();
    const int stops[3] = {77, 79, 81};
    int stopped_at[3] = {0, 0, 0};
    // stopped_at is cleared whenever a letter is off zero. It therefore records the first tick of
    // the letter's final rest, not an earlier pass through zero. The letters settle two ticks
    // apart, at 77, 79 and 81.
    for (int t = 1; t <= 120; t++) {
        title_tick();
        for (int i = 0; i < 3; i++) {
            if (title_letter_offset(i) != 0) stopped_at[i] = 0;
            else if (!stopped_at[i]) stopped_at[i] = t;
        }
    }
    for (int i = 0; i < 3; i++) EXPECT_EQ(stopped_at[i], stops[i]) << "letter " << i;
    EXPECT_EQ(title_hop_position(), 32);
    title_deinit();
}

// Accept on the preselected start button begins a fade-out to the scene select. Every later input
// in that fade-out must leave the target and the code history alone.
TEST_F(ScreenTest, TitleButtonDuringTheFadeOutDoesNotReplaceTheRequestedState) {
    title_init();
    fade_reset();
    input_state.menu_bits = MENU_ACCEPT;  // start is selected first
    title_tick();
    ASSERT_EQ(fade_mode, FADE_OUT);
    ASSERT_EQ(fade_pending_state, STATE_SCENE_SELECT);
    fronttest::clear_input();
    // Quit by key, by cancel and by a click on the quit button, all during the fade-out.
    input_state.menu_bits = MENU_LEFT | MENU_ACCEPT | MENU_CANCEL;
    input_state.mouse_flags = MOUSE_INSIDE | MOUSE_CLICK;
    // Four pixels inside the top-left corner of slot 3, the quit button, which the layout test
    // shows is 47 wide.
    input_state.mouse_x = menu_items[3].x1 + 4;
    input_state.mouse_y = menu_items[3].y1 + 4;
    title_tick();
    EXPECT_EQ(fade_pending_state, STATE_SCENE_SELECT);
    EXPECT_EQ(title_history_entry(7), 0) << "no code input during the fade-out either";
    title_deinit();
}

TEST_F(ScreenTest, TitleLayoutDropsTheEditorInAudioModeUnlessDebugging) {
    struct Row {
        uint8_t flags, mode;
        bool editor;
        uint8_t scan_after_start;
    };
    // Rows: plain play, audio mode, and audio mode with debug. The editor slot 1 is present only
    // in the first and last. When it is dropped, start's scan goes straight to slot 2; the quit
    // button's size, position and sound are the same in every row.
    const Row rows[] = {{0, 0, true, 1}, {FLAG_AUDIO_MODE, 0, false, 2}, {FLAG_AUDIO_MODE, MODE_DEBUG, true, 1}};
    for (const Row &r : rows) {
        settings.flags = r.flags;
        settings.mode = r.mode;
        title_layout();
        EXPECT_EQ(menu_slot_in_use(1), r.editor);
        EXPECT_EQ(menu_items[0].scan_next, r.scan_after_start);
        EXPECT_EQ(menu_items[3].x2 - menu_items[3].x1, 47);
        EXPECT_EQ(menu_items[3].y1, screen_height - 56);
        EXPECT_EQ(menu_items[3].sound, SND_CANCEL);
    }
}

// --- scene select ---

std::vector<std::string> scene_lines;
// Index of the next line to hand out. load_scenes resets it to 0, so each load starts at the first
// line.
size_t scene_line = 0;
// Reader callback: returns a fresh heap copy of the next line, or nullptr once the lines run out,
// which ends the parse.
char *next_scene_line(void *) {
    if (scene_line >= scene_lines.size()) return nullptr;
    return strdup(scene_lines[scene_line++].c_str());
}
void load_scenes(const std::vector<std::string> &lines) {
    scene_lines = lines;
    scene_line = 0;
    scene_list_parse(SceneReader{next_scene_line, nullptr});
}

// Filled by start(). The source copies it into the caller's buffer and returns that buffer.
Progress fake_progress{};
Progress *fake_progress_source(Progress *out) {
    *out = fake_progress;
    return out;
}

class SceneSelect : public ScreenTest {
protected:
    // The list is parsed and the source installed before scenesel_init, because the range cases
    // show init reading highest and current to pick the first scene. Both values are narrowed to
    // uint8_t, and 200 still fits.
    void start(std::vector<std::string> lines, int highest, int current) {
        load_scenes(lines);
        fake_progress = {static_cast<uint8_t>(highest), static_cast<uint8_t>(current), 0xFFFF, 0xFFFF};
        scenesel_set_progress_source(fake_progress_source);
        scenesel_init();
    }
    // The screen is shut down before the scene list it reads is freed. The base teardown then
    // detaches the progress source.
    void TearDown() override {
        scenesel_deinit();
        scene_list_free();
        ScreenTest::TearDown();
    }
};

// Indices: 0 Gate, 1 end, 2 Hill, 3 Drain (bonus), 4 end, 5 Again, giving six entries with end
// markers at 1 and 4.
const std::vector<std::string> CAMPAIGN = {
    "level park_gate \"Gate\"", "end", "level park_hill \"Hill\"", "bonus sewer_drain \"Drain\"", "end",
    "level park_gate \"Again\"",
};

struct RangeCase {
    const char *name;
    std::vector<std::string> lines;
    int highest, current;
    bool direct;
    int first_state;  // the fade's target on the direct path
    unsigned shown;
};

// Traces over CAMPAIGN: current 5 above highest 3 shows 3. Current 1 is an end marker, so it steps
// forward to 2. Highest 4 with current 4 sits on an end marker at the top, so it wraps to 0.
// Highest 200 is limited to 5, the last index. Highest 0 starts scene 0 without showing the
// screen, while lists with only end markers, or no lines at all, fall back to the title.
const RangeCase range_cases[] = {
    {"NothingUnlockedStartsTheFirstScene", CAMPAIGN, 0, 0, true, STATE_INGAME, 0},
    {"OnlyEndMarkersGoToTheTitle", {"end", "end"}, 1, 0, true, STATE_TITLE, 0},
    {"EmptyListGoesToTheTitle", {}, 5, 0, true, STATE_TITLE, 0},
    {"CurrentBeyondHighestStartsAtHighest", CAMPAIGN, 3, 5, false, 0, 3},
    {"CurrentOnAnEndMarkerStepsForward", CAMPAIGN, 3, 1, false, 0, 2},
    {"EndMarkerAtTheTopWrapsToZero", CAMPAIGN, 4, 4, false, 0, 0},
    {"HighestPastTheListIsLimited", CAMPAIGN, 200, 200, false, 0, 5},
};

class SceneSelectRange : public SceneSelect, public testing::WithParamInterface<RangeCase> {};

TEST_P(SceneSelectRange, Init) {
    const RangeCase &c = GetParam();
    // Fills the slot table first, so the direct path can be checked for emptying it.
    title_layout();  // the previous screen's slots are still in the table
    start(c.lines, c.highest, c.current);
    EXPECT_EQ(scenesel_started_directly(), c.direct);
    if (c.direct) {
        EXPECT_FALSE(menu_slot_in_use(0)) << "the table is emptied before the scene starts";
        // A joystick accept in the next tick reaches no title callback.
        input_state.menu_bits = MENU_ACCEPT | MENU_CANCEL;
        scenesel_tick();
        EXPECT_EQ(fade_mode, FADE_OUT);
        EXPECT_EQ(fade_pending_state, c.first_state);
    } else {
        EXPECT_EQ(scenesel_shown_scene(), c.shown);
        EXPECT_EQ(fade_mode, FADE_IN);
    }
}

INSTANTIATE_TEST_SUITE_P(Table, SceneSelectRange, testing::ValuesIn(range_cases),
                         [](const testing::TestParamInfo<RangeCase> &i) { return std::string(i.param.name); });

// Range 0 to 4 from scene 0. next goes 0→2 (skipping 1), 2→3, then 3→4, which is an end marker, so
// it wraps to 0, then 0→2. prev goes 2→0, then 0 wraps to 4 (an end marker) and lands on 3, then
// 3→2 and 2→0.
TEST_F(SceneSelect, NextAndPreviousSkipEndMarkersAndWrapInsideTheRange) {
    start(CAMPAIGN, 4, 0);
    std::string walk;
    for (int i = 0; i < 4; i++) {
        scenesel_next();
        walk += std::to_string(scenesel_shown_scene());
    }
    walk += '|';
    for (int i = 0; i < 4; i++) {
        scenesel_prev();
        walk += std::to_string(scenesel_shown_scene());
    }
    EXPECT_EQ(walk, "2302|0320");
}

// Right on the box (slot 0) changes the scene with a beep and keeps the selection there. Right
// with selection 1 only moves back to the box, leaving the scene at 2; accept then starts scene 2.
TEST_F(SceneSelect, KeysOnTheBoxChangeTheSceneAndArrowsLeadBackToTheBox) {
    start(CAMPAIGN, 3, 0);
    fade_reset();
    input_state.menu_bits = MENU_RIGHT;
    scenesel_tick();
    EXPECT_EQ(scenesel_shown_scene(), 2u);
    EXPECT_EQ(menu_selection, 0);
    EXPECT_EQ(sounds, std::vector<int>{SND_BEEP});
    menu_selection = 1;
    input_state.menu_bits = MENU_RIGHT;
    scenesel_tick();
    EXPECT_EQ(menu_selection, 0);
    EXPECT_EQ(scenesel_shown_scene(), 2u);
    input_state.menu_bits = MENU_ACCEPT;
    scenesel_tick();
    EXPECT_EQ(fade_pending_state, STATE_INGAME);
    EXPECT_EQ(scene_get_current(), 2u);
}

// The second call comes while the first fade-out is pending, and still turns the target into quit
// once record mode is set.
TEST_F(SceneSelect, BackGoesToTheTitleOrQuitsWhileRecording) {
    start(CAMPAIGN, 3, 0);
    scenesel_back();
    EXPECT_EQ(fade_pending_state, STATE_TITLE);
    settings.mode |= MODE_RECORD;
    scenesel_back();
    EXPECT_EQ(fade_pending_state, STATE_QUIT);
}

// In audio mode only the box (slot 0) and slot 3 are laid out; the arrow slots 1 and 2 are empty.
TEST_F(SceneSelect, AudioModeHasNoArrows) {
    settings.flags |= FLAG_AUDIO_MODE;
    start(CAMPAIGN, 3, 0);
    EXPECT_TRUE(menu_slot_in_use(0));
    EXPECT_FALSE(menu_slot_in_use(1));
    EXPECT_FALSE(menu_slot_in_use(2));
    EXPECT_TRUE(menu_slot_in_use(3));
}

TEST_F(SceneSelect, OneSwitchCyclesAfterAPressAndTheNextPressStartsTheShownScene) {
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    settings.menu_delay = 4;
    start(CAMPAIGN, 5, 0);
    fade_reset();
    // The scan alternates between the box and the cancel text.
    std::string scan;
    // With a delay of 4, the scan holds the box for the first three ticks, then alternates every
    // four ticks between slot 0 and slot 3.
    for (int t = 0; t < 12; t++) {
        scenesel_tick();
        scan += std::to_string(menu_selection);
    }
    EXPECT_EQ(scan, "000333300003");
    // Four more ticks, sixteen in all, bring the scan back onto the box.
    run_ticks(scenesel_tick, 4);  // back on the box
    ASSERT_EQ(menu_selection, 0);
    sounds.clear();
    input_state.switch_bits = SWITCH_TAP;
    scenesel_tick();
    fronttest::clear_input();
    ASSERT_TRUE(scenesel_is_cycling());
    EXPECT_NE(fade_mode, FADE_OUT) << "the press that starts cycling starts no scene";
    // First step six ticks after the press (one and a half delays), then every delay (4).
    std::string shown;
    // The box shows 0 for four ticks, then steps every four ticks: to 2, skipping the end marker
    // at 1, from the fifth tick and to 3 from the ninth.
    for (int t = 1; t <= 10; t++) {
        scenesel_tick();
        shown += std::to_string(scenesel_shown_scene());
    }
    EXPECT_EQ(shown, "0000222233");
    sounds.clear();
    input_state.switch_bits = SWITCH_TAP;
    // This second tap takes the scene currently shown, 3, with the OK sound.
    scenesel_tick();
    EXPECT_EQ(sounds, std::vector<int>{SND_OK});
    EXPECT_EQ(fade_pending_state, STATE_INGAME);
    EXPECT_EQ(scene_get_current(), 3u);
    // The box stops at the press: through the fade-out it shows, and the reader names, the scene
    // that starts.
    EXPECT_FALSE(scenesel_is_cycling());
    sounds.clear();
    run_ticks(scenesel_tick, 12);
    EXPECT_EQ(scenesel_shown_scene(), 3u);
    EXPECT_EQ(sounds, std::vector<int>{}) << "no cycling beep";
}

// The screen takes a press as it appears: Enter, a click on the box or the switch's second press
// (the first starts the cycling) during the fade-in starts the shown scene with the OK sound;
// during the fade-out that leaves for the title nothing replaces that choice.
TEST_F(SceneSelect, APressDuringTheFadeInStartsTheSceneAndNoneReplacesTheFadeOut) {
    // Each case runs start() afresh and is cleaned up at the end of the loop. All cases share one
    // test, so nothing can carry between them.
    enum Input { ENTER, CLICK, SWITCH };
    struct Case {
        const char *name;
        Input input;
        bool leaving;  // the back handler has started the fade-out
        int state;
        std::vector<int> sounds;
    };
    const Case cases[] = {
        {"Enter in the fade-in", ENTER, false, STATE_INGAME, {SND_OK}},
        {"a click in the fade-in", CLICK, false, STATE_INGAME, {SND_OK}},
        {"the switch in the fade-in", SWITCH, false, STATE_INGAME, {SND_OK, SND_OK}},
        {"Enter in the fade-out", ENTER, true, STATE_TITLE, {}},
        {"the switch in the fade-out", SWITCH, true, STATE_TITLE, {}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        settings.one_switch_flags = c.input == SWITCH ? ONE_SWITCH_ENABLED : 0;
        // Current 2 makes the box show scene 2, which is the scene expected to start on the
        // fade-in path.
        start(CAMPAIGN, 3, 2);
        ASSERT_EQ(fade_mode, FADE_IN);
        run_ticks(scenesel_tick, 2);
        // Starts the fade-out to the title before the press, so the press must not override it.
        if (c.leaving) scenesel_back();
        sounds.clear();
        if (c.input == SWITCH) {
            // The first press starts the cycling, the second takes the scene shown.
            for (int press = 0; press < 2; press++) {
                input_state.switch_bits = SWITCH_TAP;
                scenesel_tick();
                fronttest::clear_input();
            }
        } else {
            input_state.menu_bits = c.input == ENTER ? MENU_ACCEPT : 0;
            if (c.input == CLICK) {
                input_state.mouse_flags = MOUSE_INSIDE | MOUSE_CLICK;
                input_state.mouse_x = screen_center_x;
                input_state.mouse_y = screen_center_y;
            }
            scenesel_tick();
        }
        EXPECT_EQ(fade_mode, FADE_OUT);
        EXPECT_EQ(fade_pending_state, c.state);
        EXPECT_EQ(sounds, c.sounds);
        if (!c.leaving) {
            EXPECT_EQ(scene_get_current(), 2u);
        }
        // Shuts the screen down and clears fade and input, so the next case's start() begins from
        // a fresh fade-in.
        scenesel_deinit();
        fade_reset();
        fronttest::clear_input();
    }
}

// A press in the very tick the box would step on starts the scene the box showed.
TEST_F(SceneSelect, OneSwitchPressOnTheStepTickStartsTheShownScene) {
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    settings.menu_delay = 4;
    start(CAMPAIGN, 5, 0);
    fade_reset();
    // Sixteen ticks follow the scan pattern above back onto the box.
    run_ticks(scenesel_tick, 16);  // the scan is on the box
    ASSERT_EQ(menu_selection, 0);
    input_state.switch_bits = SWITCH_TAP;
    scenesel_tick();
    fronttest::clear_input();
    ASSERT_TRUE(scenesel_is_cycling());
    // After five ticks the next tick is the one on which the box would step; the press lands
    // there.
    run_ticks(scenesel_tick, 5);  // the first step comes on the sixth tick
    const unsigned shown = scenesel_shown_scene();
    input_state.switch_bits = SWITCH_TAP;
    scenesel_tick();
    EXPECT_EQ(scene_get_current(), shown);
    EXPECT_EQ(scenesel_shown_scene(), shown);
}

// --- language select ---

TEST_F(ScreenTest, LanguageSelectLayoutAndChoice) {
    // Repeated for a first run (no previous state) and for entry from the gameplay options. Only
    // the second gets a back handler.
    const int n = language_count();
    ASSERT_GE(n, 2) << "a second language ships beside English";
    for (const int previous : {static_cast<int>(STATE_NONE), static_cast<int>(STATE_OPTIONS_GAMEPLAY)}) {
        state_previous = previous;
        fade_reset();
        langsel_init();
        const bool from_options = previous == STATE_OPTIONS_GAMEPLAY;
        EXPECT_EQ(menu_back_handler != nullptr, from_options);
        EXPECT_EQ(menu_default_selection[MENU_DIR_UP], n - 1);
        for (int i = 0; i < n; i++) {
            const MenuItem &item = menu_items[i];
            EXPECT_STREQ(item.caption, language_name(i));
            // Rows are 16 apart and centred on the screen; with n = 2 they start at centre − 16
            // and centre. Up, down and the scan order wrap at both ends.
            EXPECT_EQ(item.y1, screen_center_y - 8 * n + 16 * i);
            EXPECT_EQ(item.y2 - item.y1, 15);
            EXPECT_EQ(item.up, i == 0 ? n - 1 : i - 1);
            EXPECT_EQ(item.down, i == n - 1 ? 0 : i + 1);
            EXPECT_EQ(item.scan_next, item.down);
        }
        EXPECT_FALSE(menu_slot_in_use(n));
        fade_reset();
        // Down and accept in one tick move from the first row to the second before accepting it,
        // so language 1 is chosen. The target is the logo on a first run, or a return to the
        // options otherwise.
        input_state.menu_bits = MENU_DOWN | MENU_ACCEPT;
        langsel_tick();
        EXPECT_EQ(settings.language, 1);
        EXPECT_EQ(fade_pending_state, from_options ? STATE_OPTIONS_GAMEPLAY : STATE_LOGO);
        fronttest::clear_input();
    }
    // Restores the globals this test changed for the tests that follow.
    state_previous = STATE_NONE;
    settings.language = 0;
}

}  // namespace

namespace {

// Every image the four screens look up is in the shipped sets.
TEST_F(ScreenTest, EveryImageTheScreensNameShips) {
    struct SetNames {
        const char *folder;
        std::vector<std::string> names;
    };
    // Four title images plus a dim and three lit images for each of the four buttons, 20 names in
    // all.
    std::vector<std::string> title_names = {"vek", "title_v", "title_e", "title_k"};
    for (const char *b : {"start", "editor", "options", "quit"})
        for (const char *l : {"dim", "lit_1", "lit_2", "lit_3"}) title_names.push_back(std::string("button_") + b + "_" + l);
    const SetNames sets[] = {
        {"graphics/logo", {"logo", "vek_1", "vek_2", "vek_3", "vek_4", "vek_5"}},
        {"graphics/title", title_names},
        {"graphics/menus", {"arrow_left_off", "arrow_left", "arrow_right_off", "arrow_right"}},
    };
    for (const SetNames &s : sets) {
        SpriteSet *set = spriteset_load(s.folder);
        for (const std::string &name : s.names) {
            const Sprite *image = spriteset_find_sprite(set, name.c_str());
            // A name counts as shipped only if it resolves to a sprite with a non-zero width and
            // height.
            EXPECT_TRUE(image && image->width > 0 && image->height > 0) << s.folder << "/" << name;
        }
        spriteset_free(set);
    }
    // Each text slot the screens use must hold a non-null, non-empty string in the loaded
    // language.
    for (int slot : {TEXT_LOGO_NAME, TEXT_TITLE_COPYRIGHT, TEXT_TITLE_START, TEXT_TITLE_EDITOR, TEXT_TITLE_OPTIONS,
                     TEXT_TITLE_QUIT, TEXT_SAVESELECT_SELECT, TEXT_SAVESELECT_CANCEL, TEXT_SAVESELECT_LEVEL,
                     TEXT_SAVESELECT_BONUSLEVEL, TEXT_SAVESELECT_CUTSCENE})
        EXPECT_TRUE(text_table[slot] && *text_table[slot]) << "slot " << slot;
}

}  // namespace
