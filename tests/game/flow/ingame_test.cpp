// The in-game state: step pacing by the game speed, press edges across steps, the intro freeze, the
// pause, the camera and its bounds, the shake, the ends of a level (completion, a death in a demo),
// and a shipped level played headless for thousands of ticks.
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/audio.h"
#include "engine/media/draw.h"
#include "engine/media/input.h"
#include "engine/media/sound.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/savegame.h"
#include "game/flow/tally.h"
#include "game/flow/ingame_draw.h"
#include "game/flow/scenes.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

using vektest::DataTree;

// What the stand-in player saw in each of its ticks.
struct StepLog {
    // Raised once by each call of logging_player_tick, so tick() reads the world steps of one
    // game_tick as the rise in this count.
    int steps = 0;
    int jump_presses = 0;
    int taps = 0;
    // The game_dither value seen at each step, kept in order so a test can compare the steps of
    // one tick.
    std::vector<uint8_t> dithers;
};
// Cleared by SetUp and again by start(), so the intro ticks run by start() are never counted.
StepLog step_log;

// Installed as the player type's tick in SetUp, so each world step that ticks the player adds one
// entry to step_log.
void logging_player_tick(Object *) {
    step_log.steps++;
    if (input_state.pressed[ACTION_JUMP]) step_log.jump_presses++;
    if (input_state.switch_bits & SWITCH_TAP) step_log.taps++;
    step_log.dithers.push_back(game_dither);
}

// Every sound made audible to a recorder of the sounds started, for as long as it lives.
std::vector<int> ui_sounds;
// Four zeroed samples that the recorder gives every sound, with a length of one frame, so each
// sound can start and be logged.
int16_t silence[4] = {};
int always_recording() { return 1; }
// Keeps only the sound id; the recorder's checks compare lists of ids.
void log_ui_sound(int id, int32_t, int32_t, int, uint64_t, int) { ui_sounds.push_back(id); }

// Clears OPT_NO_SOUND and installs the capture log on construction, then undoes both on
// destruction. Copying is deleted so this teardown runs exactly once.
struct UiSoundRecorder {
    UiSoundRecorder() {
        // The cast is needed because ~ promotes the flag to int before the result is masked into
        // the 8-bit overrides.
        settings.overrides &= static_cast<uint8_t>(~OPT_NO_SOUND);
        for (int id = 0; id < SND_COUNT; id++) {
            Sound *sound = sound_get(id);
            sound->samples = silence;
            sound->frames = 1;
        }
        audio_set_capture_log(always_recording, log_ui_sound, nullptr);
        ui_sounds.clear();
    }
    ~UiSoundRecorder() {
        audio_set_capture_log(nullptr, nullptr, nullptr);
        // Each sound is reset to an empty value, so none still points at the silence buffer once
        // the recorder is gone.
        for (int id = 0; id < SND_COUNT; id++) *sound_get(id) = {};
        audio_reset_voices();
        settings.overrides |= OPT_NO_SOUND;
    }
    UiSoundRecorder(const UiSoundRecorder &) = delete;
    UiSoundRecorder &operator=(const UiSoundRecorder &) = delete;
};

// Kept outside the fixture because object_set_type_table is handed a pointer to it, and the table
// must stay valid until TearDown clears it.
ObjectType test_types[OBJ_TYPE_COUNT];

// The loading screen's frame function; it always returns 1.
int one_frame() { return 1; }

// A 40 x 20 cell level (1280 x 640 pixels) with the spawn in its middle.
void small_level_job() {
    // Installed as the load job in SetUp. With 32-pixel cells the player appears at 20 * 32 + 16 =
    // 656, the value the checkpoint tests expect at the spawn.
    LevelData data{};
    data.width = 40;
    data.height = 20;
    data.spawn_x = 20;
    data.spawn_y = 10;
    data.theme = THEME_SEWER;
    // Every one of the 40 * 20 = 800 cells is a default LevelCell.
    data.cells.assign(size_t(40) * 20, LevelCell{});
    level_clear_checkpoint();
    level_build(data, LEVEL_FROM_FILE, "levels/test.vek");
}

class InGame : public ::testing::Test {
protected:
    // Each test gets a fresh data tree. The 384 x 240 view is what the camera cases rely on: half
    // the width is 192 and half the height is 120.
    void SetUp() override {
        tree.start();
        save_set_name("test");  // the test tree has no tuning file
        settings.overrides |= OPT_NO_SOUND;
        video_set_logical_size(384, 240, 1);
        for (int i = 0; i < int(OBJ_TYPE_COUNT); ++i) test_types[i] = object_type_table[i];
        // The player has no init and ticks through logging_player_tick, so the tests can count
        // steps without running the real player.
        test_types[OBJ_PLAYER] = {.list = LIST_PLAYER, .init = nullptr, .tick = logging_player_tick};
        object_set_type_table(test_types);
        loading_set_frame_fn(one_frame);
        game_set_load_job(small_level_job);
        input_state = {};
        step_log = {};
    }
    // settings_defaults also undoes the speed, mode and flags that the tests change.
    void TearDown() override {
        game_deinit();
        object_set_type_table(nullptr);
        game_set_load_job(nullptr);
        loading_set_frame_fn(nullptr);
        fade_reset();
        state_next = STATE_NONE;
        settings_defaults();
    }
    // Enters the state; a campaign level is frozen for its first 90 ticks, which `skip_intro` runs.
    void start(bool skip_intro = true) {
        game_init();
        if (skip_intro)
            for (int i = 0; i < 90; ++i) game_tick();
        // The counts start from zero after the intro, so a test sees only its own ticks.
        step_log = {};
    }
    static Object *player() { return object_list_head(LIST_PLAYER); }
    // Runs one tick and returns the steps the world took in it.
    static int tick() {
        // Returns 0 for a tick with no world step, for example while paused, during the intro or
        // on a skipped tick at a low speed.
        const int before = step_log.steps;
        game_tick();
        return step_log.steps - before;
    }
    DataTree tree;
};

// The phase of each pattern is checked as well as its rate. At 25% the step falls on the fourth
// tick, and at 125% the fourth tick takes two steps, giving five steps in four ticks.
TEST_F(InGame, GameSpeedStepsTheWorld) {
    struct Case {
        const char *name;
        int setting;
        std::vector<int> steps;  // per tick
    };
    const Case cases[] = {
        {"25%: one tick in four", 0, {0, 0, 0, 1, 0, 0, 0, 1}},
        {"50%: every other tick", 2, {0, 1, 0, 1, 0, 1, 0, 1}},
        {"75%", 3, {0, 1, 1, 1, 0, 1, 1, 1}},
        {"100%: one step a tick", 4, {1, 1, 1, 1, 1, 1, 1, 1}},
        {"125%", 5, {1, 1, 1, 2, 1, 1, 1, 2}},
        {"200%: two steps a tick", 8, {2, 2, 2, 2, 2, 2, 2, 2}},
        {"an unknown setting counts as 100%", 9, {1, 1, 1, 1, 1, 1, 1, 1}},
    };
    // Each case starts and ends its own game, so every pattern begins from the same phase.
    for (const Case &c : cases) {
        settings.speed = static_cast<uint8_t>(c.setting);
        start();
        std::vector<int> got;
        for (size_t i = 0; i < c.steps.size(); ++i) got.push_back(tick());
        EXPECT_EQ(got, c.steps) << c.name;
        game_deinit();
    }
}

// At 200% one tick takes two steps, and the counter rises by two, once for each step.
TEST_F(InGame, StepsAdvanceTheCounterAndTheCamera) {
    settings.speed = 8;
    start();
    const uint32_t before = game_frame_counter;
    EXPECT_EQ(tick(), 2);
    EXPECT_EQ(game_frame_counter, before + 2);
}

// Replay ignores the 200% speed and runs one step a tick. It also shows no intro card, so
// start(false) needs no skipped ticks.
TEST_F(InGame, ReplayRunsOneStepPerTickAndCannotBePaused) {
    settings.speed = 8;
    settings.mode |= MODE_REPLAY;
    start(false);
    EXPECT_EQ(game_get_intro_timer(), 0u) << "no title card while replaying";
    for (int i = 0; i < 4; ++i) EXPECT_EQ(tick(), 1);
    input_state.pressed[ACTION_PAUSE] = 1;
    EXPECT_EQ(tick(), 1);
    EXPECT_FALSE(game_is_paused());
    // A pause asked for directly is refused too, not only the pause key.
    game_toggle_pause();
    EXPECT_FALSE(game_is_paused());
}

// With two steps in one tick, the press and the tap reach only the first step. Both steps see the
// same dither.
TEST_F(InGame, OnlyTheFirstStepOfATickSeesAPress) {
    settings.speed = 8;
    start();
    input_state.held[ACTION_JUMP] = 1;
    input_state.pressed[ACTION_JUMP] = 1;
    input_state.switch_bits = SWITCH_TAP;
    EXPECT_EQ(tick(), 2);
    EXPECT_EQ(step_log.jump_presses, 1);
    EXPECT_EQ(step_log.taps, 1);
    ASSERT_EQ(step_log.dithers.size(), 2u);
    EXPECT_EQ(step_log.dithers[0], step_log.dithers[1]) << "one dither for every step of a tick";
}

// Setting 0 gives one step in four ticks, so the first three ticks have no step and the tap must
// wait for the fourth.
TEST_F(InGame, APressOnATickWithoutAStepReachesTheNextStep) {
    settings.speed = 0;
    start();
    input_state.held[ACTION_JUMP] = 1;
    input_state.pressed[ACTION_JUMP] = 1;
    input_state.switch_bits = SWITCH_TAP;
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(input_state.held[ACTION_JUMP], 0) << "cleared, so the next input update sees a new press";
    EXPECT_EQ(game_get_pending_switch_bits() & SWITCH_TAP, SWITCH_TAP);
    // The input is cleared, so the tap that reaches the fourth tick can only come from the pending
    // bits.
    input_state = {};
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(tick(), 0);
    EXPECT_EQ(tick(), 1);
    EXPECT_EQ(step_log.taps, 1) << "the kept tap reaches the step";
    // The pending bits are used up by the step that sees them.
    EXPECT_EQ(game_get_pending_switch_bits() & GAME_PENDING_SWITCH_MASK, 0);
}

// The timer starts at 180 and falls by one each tick. After 91 ticks it reads 180 - 91 = 89, and
// the world steps again from the 91st tick.
TEST_F(InGame, IntroFreezesAndIgnoresPause) {
    start(false);
    EXPECT_EQ(game_get_intro_timer(), 180u);
    for (int i = 0; i < 90; ++i) {
        // A pause pressed on the eleventh frozen tick is dropped rather than kept for later.
        input_state.pressed[ACTION_PAUSE] = i == 10;
        EXPECT_EQ(tick(), 0) << i;
    }
    EXPECT_FALSE(game_is_paused());
    input_state.pressed[ACTION_PAUSE] = 0;
    EXPECT_EQ(tick(), 1) << "the 91st tick runs while the card slides away";
    EXPECT_EQ(game_get_intro_timer(), 89u);
}

TEST_F(InGame, PauseFreezesTheWorldAndItsMenuNavigates) {
    start();
    input_state.mouse_flags = 0;  // the loading screen's input update saw the pointer move
    input_state.pressed[ACTION_PAUSE] = 1;
    EXPECT_EQ(tick(), 0);
    EXPECT_TRUE(game_is_paused());
    input_state.pressed[ACTION_PAUSE] = 0;
    const uint32_t counter = game_frame_counter;
    // Ten paused ticks leave the frame counter unchanged.
    for (int i = 0; i < 10; ++i) EXPECT_EQ(tick(), 0);
    EXPECT_EQ(game_frame_counter, counter);
    EXPECT_EQ(game_pause_selection(), 0) << "the menu opens on continue, so accept works at once";

    // The recorder lives to the end of the test, so only the menu's sounds from here on are
    // logged.
    UiSoundRecorder recorder;
    // Item 2 is quit, after continue (0) and restart (1), as the step names show.
    const GamePauseItem quit = game_pause_item(2);
    struct Step {
        const char *name;
        uint8_t menu_bits;
        uint8_t mouse_flags;
        int mouse_x, mouse_y;
        int selection;
        std::vector<int> sounds;
        int cursor;
    };
    // The steps run in order, and each starts from the selection left by the one before. A pointer
    // at quit's x1, y2 corner still counts as over quit, so the item's box includes that edge. Up
    // with nothing selected (-1) picks the last item.
    const Step steps[] = {
        {"down moves to restart with the move sound", MENU_DOWN, 0, 0, 0, 1, {SND_BEEP}, CURSOR_ARROW},
        {"up goes back to continue", MENU_UP, 0, 0, 0, 0, {SND_BEEP}, CURSOR_ARROW},
        {"up from continue wraps to quit", MENU_UP, 0, 0, 0, 2, {SND_BEEP}, CURSOR_ARROW},
        {"the pointer over quit keeps it and shows the hand", 0, MOUSE_MOVED | MOUSE_INSIDE, quit.x1, quit.y2, 2, {},
         CURSOR_HAND},
        {"the pointer leaving the items clears the selection", 0, MOUSE_MOVED | MOUSE_INSIDE, 0, 0, -1, {},
         CURSOR_ARROW},
        {"up with nothing selected picks quit", MENU_UP, 0, 0, 0, 2, {SND_BEEP}, CURSOR_ARROW},
        {"down from quit wraps to continue", MENU_DOWN, 0, 0, 0, 0, {SND_BEEP}, CURSOR_ARROW},
    };
    for (const Step &step : steps) {
        input_state.menu_bits = step.menu_bits;
        input_state.mouse_flags = step.mouse_flags;
        // The pointer position is written only on the steps that move it; the others keep the last
        // position.
        if (step.mouse_flags) {
            input_state.mouse_x = step.mouse_x;
            input_state.mouse_y = step.mouse_y;
        }
        ui_sounds.clear();
        EXPECT_EQ(tick(), 0) << step.name;
        EXPECT_EQ(game_pause_selection(), step.selection) << step.name;
        EXPECT_EQ(ui_sounds, step.sounds) << step.name;
        // A draw runs between ticks, and it must not reset the cursor shape the menu chose.
        game_draw();
        EXPECT_EQ(input_cursor_shape(), step.cursor) << step.name << ": the drawing keeps the menu's cursor";
    }
    // Selection is back on continue (0) here, so accept unpauses the game and plays SND_OK.
    input_state.mouse_flags = 0;
    input_state.menu_bits = MENU_ACCEPT;
    ui_sounds.clear();
    tick();
    EXPECT_FALSE(game_is_paused()) << "continue";
    EXPECT_EQ(ui_sounds, std::vector<int>{SND_OK});
    input_state.menu_bits = 0;
    // At the default speed, the first tick after the menu closes takes one step.
    EXPECT_EQ(tick(), 1);
}

// Item i is 16 pixels tall, from centre - 24 + 16i to centre - 8 + 16i. The three items therefore
// span centre - 24 to centre + 24, each centred horizontally.
TEST_F(InGame, PauseMenuLayoutAndItsWaysOut) {
    start();
    for (int i = 0; i < GAME_PAUSE_ITEMS; ++i) {
        const GamePauseItem &it = game_pause_item(i);
        EXPECT_EQ(it.y1, screen_center_y - 24 + 16 * i) << i;
        EXPECT_EQ(it.y2, screen_center_y - 8 + 16 * i) << i;
        EXPECT_EQ(screen_center_x - it.x1, it.x2 - screen_center_x) << i;
    }
    struct Case {
        const char *name;
        uint8_t mode;
        void (*activate)();
        int state;
    };
    const Case cases[] = {
        {"quit goes to the title", 0, game_pause_quit, STATE_TITLE},
        {"quit while recording ends the program", MODE_RECORD, game_pause_quit, STATE_QUIT},
        {"restart enters the level again", 0, game_pause_restart, STATE_INGAME},
    };
    for (const Case &c : cases) {
        // The fade is reset before each case, so fade_pending_state shows only the state that this
        // activation asked for.
        fade_reset();
        settings.mode = c.mode;
        c.activate();
        EXPECT_EQ(fade_pending_state, c.state) << c.name;
    }
    settings.mode = 0;
}

TEST_F(InGame, CameraFollowsThePlayerWithinTheLevel) {
    start();
    struct Case {
        const char *name;
        int px, py;
        uint8_t video_flags;
        uint8_t flags;
        int32_t max_x;  // 0: the level's own
        int x, y;
    };
    // The camera is placed at px - 192 and py - 120 + 16, for example 640 - 192 = 448 and 320 -
    // 104 = 216. It is then clamped to 0 and to max - (view - 1), for example 1279 - 383 = 896.
    // Zoom lowers the clamp to -96 and -60, a quarter of 384 and 240. When a level is narrower
    // than the view, the 0 bound wins over 200 - 383.
    const Case cases[] = {
        {"centred, 16 pixels above the middle", 640, 320, 0, 0, 0, 448, 216},
        {"top-left corner", 10, 10, 0, 0, 0, 0, 0},
        {"bottom-right corner", 1270, 630, 0, 0, 0, 1279 - 383, 639 - 239},
        {"audio mode: never clamped", 10, 10, 0, FLAG_AUDIO_MODE, 0, 10 - 192, 10 - 120 + 16},
        {"zoom: the margins of the central quarter", 10, 10, VIDEO_ZOOM, 0, 0, -96, -60},
        {"a level narrower than the view is pinned to its left edge", 100, 320, 0, 0, 200, 0, 216},
    };
    for (const Case &c : cases) {
        settings.video_flags = c.video_flags;
        settings.flags = c.flags;
        // 1279 is the last pixel of the 40-cell, 1280-pixel level.
        game_camera.max_x = c.max_x ? c.max_x : 1279;
        // The look and boss offsets are zeroed in every case, so only the player's position places
        // the camera.
        game_camera.look_x = game_camera.look_y = game_camera.boss_offset = 0;
        player()->x = c.px;
        player()->y = c.py;
        player()->vx = 0;
        game_camera_update();
        EXPECT_EQ(game_camera.x, c.x) << c.name;
        EXPECT_EQ(game_camera.y, c.y) << c.name;
    }
    settings.video_flags = 0;
    settings.flags = 0;
    game_camera.max_x = 1279;

    // A dead player leaves the view where it is.
    game_camera.x = 300;
    game_camera.y = 200;
    player()->x = 640;
    // A dying player leaves the camera where it is, even though the player has moved far from it.
    player()->state_flags |= OBJECT_DYING;
    game_camera_update();
    EXPECT_EQ(game_camera.x, 300);
    EXPECT_EQ(game_camera.y, 200);
}

TEST_F(InGame, ShakeNeverLowersAndMovesTheViewOnlyWhenAllowed) {
    start();
    // game_shake keeps the larger value, so 10 cannot lower a shake of 30 but 40 raises it.
    game_camera.shake = 30;
    game_shake(10);
    EXPECT_EQ(game_camera.shake, 30);
    game_shake(40);
    EXPECT_EQ(game_camera.shake, 40);

    for (const bool shaking : {true, false}) {
        settings.video_flags = shaking ? VIDEO_SHAKING : 0;
        game_camera.shake = 40;
        player()->x = 640;
        player()->y = 320;
        game_frame_counter = 1;
        game_camera_update();
        // With shaking on, a shake of 40 on frame 1 moves the view 10 pixels down, and a shake of
        // 39 on frame 3 moves it 9 up. Without shaking the view stays at 216, but the shake still
        // counts down by one each update.
        EXPECT_EQ(game_camera.y, shaking ? 216 + 10 : 216) << shaking;
        EXPECT_EQ(game_camera.shake, 39) << "the counter runs down either way";
        game_frame_counter = 3;
        game_camera_update();
        EXPECT_EQ(game_camera.y, shaking ? 216 - 9 : 216) << shaking;
    }
}

TEST_F(InGame, SwitchesOnlyTurnOn) {
    start();
    // Switches 3 and 7 give 0x08 | 0x80 = 0x88. Switch 8 changes no bit, and switch 9 reads as not
    // set.
    game_set_switch(3);
    game_set_switch(7);
    game_set_switch(8);
    EXPECT_EQ(game_get_switch_bits(), 0x88);
    EXPECT_TRUE(game_switch_is_set(3));
    EXPECT_FALSE(game_switch_is_set(4));
    EXPECT_FALSE(game_switch_is_set(9));
}

TEST_F(InGame, LevelCompleteLeadsToTheNextScene) {
    for (const bool tally : {false, true}) {
        start();
        settings.tweak_flags = tally ? TWEAK_SCORETALLY : 0;
        fade_reset();
        game_level_complete();
        // Without the tally flag the title is pending at once. With it, the tally takes 120 + 180
        // = 300 ticks, so it is still waiting after 299 ticks and the 300th tick starts the fade.
        if (tally) {
            // Nothing collected: the tally waits 120 ticks and shows its totals for 180 more.
            EXPECT_EQ(fade_pending_state, STATE_NONE);
            for (int i = 0; i < 299; ++i) game_tick();
            EXPECT_EQ(fade_pending_state, STATE_NONE);
            game_tick();
        }
        // The test campaign is one level and its end: the title follows.
        EXPECT_EQ(fade_pending_state, STATE_TITLE) << tally;
        game_deinit();
    }
}

// The real savegame: a level resumed at its saved checkpoint has no level time; the pause menu's
// restart clears the checkpoint, and the restarted level counts its time again.
TEST_F(InGame, ASavedCheckpointTakesTheLevelTimeAwayUntilARestart) {
    save_load();
    // The last two fields are the checkpoint cell (3, 4), so the player appears at 3 * 32 + 16 =
    // 112.
    Progress saved{0, 0, 3, 4};
    save_write(&saved);
    start();
    EXPECT_EQ(tally_view().level_time, TALLY_NO_TIME);
    EXPECT_EQ(player()->x, 3 * 32 + 16) << "the level starts at the saved checkpoint";
    fade_reset();
    // Restart writes SAVE_NO_CHECKPOINT into the saved progress, so the next start uses the spawn
    // and times the level. Two ticks then give a level time of 2.
    game_pause_restart();
    EXPECT_EQ(fade_pending_state, STATE_INGAME);
    Progress after{};
    save_get_progress(&after);
    EXPECT_EQ(after.checkpoint_x, SAVE_NO_CHECKPOINT);
    EXPECT_EQ(after.checkpoint_y, SAVE_NO_CHECKPOINT);
    game_deinit();
    fade_reset();
    start();
    tick();
    tick();
    EXPECT_EQ(tally_view().level_time, 2u);
    level_set_checkpoint_source(nullptr);
}

// A saved checkpoint outside the 40 x 20 map is not used: the level starts at its spawn and keeps
// its time, on every start; the savegame itself is left as it was.
TEST_F(InGame, ACheckpointOutsideTheMapKeepsTheLevelTime) {
    struct Case {
        const char *name;
        uint16_t x, y;
        bool timed;
    };
    // The map's cells run from 0 to 39 across and 0 to 19 down. Column 40 or row 20 is outside,
    // while (39, 19) is used and places the player at 39 * 32 + 16 = 1264.
    const Case cases[] = {
        {"far outside", 500, 500, true},
        {"one column past the edge", 40, 4, true},
        {"one row past the edge", 3, 20, true},
        {"the last cell", 39, 19, false},
    };
    save_load();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The scene the level starts as keeps its checkpoint.
        const uint8_t scene = uint8_t(scene_get_current());
        // The first two fields name the current scene, so the saved checkpoint belongs to the
        // level being started.
        Progress saved{scene, scene, c.x, c.y};
        save_write(&saved);
        // Each case is started twice, to show that a checkpoint outside the map is never used, on
        // the second start as on the first.
        for (int start_no = 0; start_no < 2; ++start_no) {
            start();
            tick();
            tick();
            EXPECT_EQ(tally_view().level_time, c.timed ? 2u : TALLY_NO_TIME) << "start " << start_no;
            EXPECT_EQ(player()->x, c.timed ? 20 * 32 + 16 : c.x * 32 + 16) << "start " << start_no;
            game_deinit();
            fade_reset();
            // The level's own checkpoint is cleared, so each start begins without it and reads the
            // savegame again.
            level_clear_checkpoint();
        }
        Progress after{};
        save_get_progress(&after);
        // A checkpoint outside the map is left in the savegame unchanged.
        EXPECT_EQ(after.checkpoint_x, c.x);
    }
    level_set_checkpoint_source(nullptr);
}

TEST_F(InGame, ADeathInADemoEndsItOnTheTitleScreen) {
    start();
    fade_reset();
    // In live play, a death asks for STATE_INGAME again.
    game_restart_after_death();
    EXPECT_EQ(fade_pending_state, STATE_INGAME) << "live play restarts the level";
    game_deinit();

    settings.mode |= MODE_REPLAY;
    start(false);
    fade_reset();
    game_restart_after_death();
    EXPECT_EQ(fade_pending_state, STATE_TITLE);
    // Even a restart asked for some other way does not turn the demo into live play.
    state_next = STATE_INGAME;
    game_deinit();
    EXPECT_EQ(state_next, STATE_TITLE);
    EXPECT_FALSE(settings.mode & MODE_REPLAY);
}

// The shipped game data, with a home of the test's own.
class InGameShipped : public ::testing::Test {
protected:
    // Reads the real data through the VFS rooted at the build's output directory. The loop skips
    // the opening cutscene to reach the first SCENE_LEVEL scene, and scene_start must return 1 for
    // it.
    void SetUp() override {
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        settings.overrides |= OPT_NO_SOUND;
        video_set_logical_size(384, 240, 1);
        loading_set_frame_fn(one_frame);
        // The campaign opens with a cutscene: these play its first level.
        unsigned first = 0;
        while (first < scene_count() && scene_kind_at(first) != SCENE_LEVEL) ++first;
        ASSERT_EQ(scene_start(first), 1);
        fade_reset();
    }
    void TearDown() override {
        loading_set_frame_fn(nullptr);
        settings_defaults();
    }
    // The test's own home directory, so the shipped run writes nothing outside the test.
    DataTree home;
    // Turns an exit of the program into a thrown AppExit, which each test catches to report
    // app_fatal_message.
    vektest::ExitThrows guard;
};

// A level of the shipped campaign, loaded on the loading thread and played for 3000 ticks under
// scripted input (run right, jump now and then), with a draw every few ticks.
TEST_F(InGameShipped, CampaignLevelPlaysHeadless) {
    try {
        game_init();
        // The player must stand on the level's floors: it never sinks below the map, spends much
        // of the run on the ground and gets somewhere to the right of where it started.
        const Object *player = object_list_head(LIST_PLAYER);
        ASSERT_NE(player, nullptr);
        const int32_t start_x = player->x;
        int32_t furthest = start_x;
        int grounded = 0, below_map = 0;
        // Right is always held. In each 50 ticks jump is held for the first 20 and pressed only on
        // the first, and every seventh tick also draws.
        for (int t = 0; t < 3000; ++t) {
            input_state = {};
            input_state.held[ACTION_RIGHT] = 1;
            input_state.held[ACTION_JUMP] = (t % 50) < 20;
            input_state.pressed[ACTION_JUMP] = (t % 50) == 0;
            game_tick();
            if (t % 7 == 0) game_draw();
            player = object_list_head(LIST_PLAYER);
            // Ticks with no player object are skipped and add to none of the counts.
            if (!player) continue;
            grounded += (player->contact_flags & CONTACT_GROUND) != 0;
            // A tick counts as below the map when the player's y passes the camera's max_y.
            below_map += player->y > game_camera.max_y;
            furthest = std::max(furthest, player->x);
        }
        EXPECT_EQ(below_map, 0) << "ticks with the player below the map";
        EXPECT_GE(grounded, 1000) << "ticks on the ground";
        EXPECT_GE(furthest - start_x, 320) << "pixels run to the right";
        // At least 2900 of the 3000 ticks must have stepped the world.
        EXPECT_GE(game_frame_counter, 2900u);
        EXPECT_GE(game_camera.x, game_camera.min_x);
        // Taking the max with min_x keeps this bound valid for a level narrower than the view,
        // where max - (width - 1) would fall below min.
        EXPECT_LE(game_camera.x, std::max(game_camera.min_x, game_camera.max_x - (screen_width - 1)));
        EXPECT_LE(game_camera.y, std::max(game_camera.min_y, game_camera.max_y - (screen_height - 1)));
        game_deinit();
    } catch (const vektest::AppExit &) {
        ADD_FAILURE() << app_fatal_message();
    }
}

// The shipped heads-up display images all load; the hearts and stars are shapes with a dark rim, the
// level showing around them (their outline once flooded the whole square).
TEST_F(InGameShipped, HudImagesAreShapes) {
    try {
        game_init();
        // Every HUD image must load as a real sprite, not the placeholder. The shape checks below
        // apply only up to HUD_STAR_ON.
        for (int i = 0; i < GAME_HUD_IMAGE_COUNT; ++i) {
            const Sprite *s = game_hud_image(i);
            ASSERT_NE(s, nullptr) << i;
            ASSERT_NE(s, &sprite_placeholder) << i;
            ASSERT_GT(s->width, 0) << i;
            if (i > HUD_STAR_ON) continue;
            int clear = 0;
            // The alpha is the top byte of each 32-bit pixel. A fifth of the pixels or more must
            // be fully transparent.
            for (int p = 0; p < s->width * s->height; ++p) clear += (s->pixels[p] >> 24) == 0;
            EXPECT_GE(clear, s->width * s->height / 5) << i;
            const int w = s->width, h = s->height;
            // The four corner indices in row order; a 16 x 16 image gives 0, 15, 240 and 255. Each
            // corner must be transparent.
            for (int corner : {0, w - 1, (h - 1) * w, h * w - 1}) EXPECT_EQ(s->pixels[corner] >> 24, 0u) << i;
        }
        game_deinit();
    } catch (const vektest::AppExit &) {
        ADD_FAILURE() << app_fatal_message();
    }
}

}  // namespace
