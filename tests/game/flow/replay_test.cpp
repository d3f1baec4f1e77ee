// Demos and replays: loading demo files in turn over a small data folder (wrapping, damaged files
// skipped, every header check), the step's actions fed and recorded, the recording's file, and a
// shipped level recorded under scripted input and played back as a demo with equal per-step hashes.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/replay.h"
#include "game/flow/scenes.h"
#include "game/world/object.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

using Bytes = std::string;

// A whole replay file: header, then `inputs` repeated to fill the buffer.
Bytes demo_file(unsigned scene, unsigned difficulty, const std::vector<uint8_t> &inputs = {0}) {
    // Header of eight bytes: four magic bytes, two version bytes, then the scene index and the
    // difficulty, each cut to a single char, so a value above 255 would wrap.
    Bytes b = {'\x1A', '\x76', '\x45', '\x6B', '\x01', '\x00', char(scene), char(difficulty)};
    // The body is REPLAY_BUFFER_SIZE input bytes with the pattern repeated: for inputs {a, b, c},
    // byte 8 + i is inputs[i % 3], so step 4 reads b. The default {0} gives a body of zeros.
    for (int i = 0; i < REPLAY_BUFFER_SIZE; ++i) b += char(inputs[i % inputs.size()]);
    return b;
}

// 0 cutscene, 1 level, 2 bonus, 3 level, 4 end.
constexpr const char *SCENES =
    "cutscene intro \"Intro\"\nlevel one \"One\"\nbonus two \"Two\"\nlevel three \"Three\"\nend\n";

// Each test writes its demo files into a temporary data tree holding a five-entry scene list, and
// only then calls start(), which runs vfs_init over that tree.
class ReplayFiles : public ::testing::Test {
protected:
    // Resetting the replay and fade state here keeps a demo, position or pending fade from an
    // earlier test from leaking into this one.
    void SetUp() override {
        settings_defaults();
        tree.write("system/scenes", SCENES);
        vfs_set_base_dir(tree.base().c_str());
        replay_reset();
        fade_reset();
    }
    void start() { vfs_init("vek"); }
    void TearDown() override {
        fade_reset();
        replay_reset();
        settings_defaults();
    }
    // Demo n lands at system/demo<n>.vekr, so demo(1, ...) writes system/demo1.vekr.
    void demo(unsigned n, const Bytes &content) { tree.write("system/demo" + std::to_string(n) + ".vekr", content); }
    // The demo number loaded, or 0 for none.
    unsigned next() {
        replay_load_next_demo();
        // A call that loads nothing, whether the file is missing or damaged, reads as 0. The want
        // arrays below use that value for the skipped entries.
        return replay_demo_loaded() ? replay_demo_number() : 0;
    }
    vektest::DataTree tree;
    vektest::ExitThrows guard;
};

// Three good demos, one per scene and difficulty. Seven loads in a row go 1, 2, 3 and then wrap
// back to 1, and each brings the scene and difficulty written in its own header.
TEST_F(ReplayFiles, DemosLoadInTurnAndWrap) {
    demo(1, demo_file(1, 0));
    demo(2, demo_file(2, 1));
    demo(3, demo_file(3, 2));
    start();
    const unsigned want[] = {1, 2, 3, 1, 2, 3, 1};
    const unsigned scene[] = {1, 2, 3};
    for (unsigned w : want) {
        ASSERT_EQ(next(), w);
        EXPECT_EQ(replay_demo_scene(), scene[w - 1]);
        EXPECT_EQ(replay_difficulty(), int(w - 1));
    }
}

// Demo 2 names scene 0, which is a cutscene. Skipping it costs that one call, which returns 0.
// Demo 3 comes only on the following call, and the pattern repeats after the wrap.
TEST_F(ReplayFiles, ADamagedDemoIsSkippedAndTheNextVisitTakesTheFollowingOne) {
    demo(1, demo_file(1, 0));
    demo(2, demo_file(0, 0));  // a cutscene
    demo(3, demo_file(3, 0));
    start();
    const unsigned want[] = {1, 0, 3, 1, 0, 3};
    for (unsigned w : want) EXPECT_EQ(next(), w);
}

// Demo 2 is never reached without a demo 1, so every call returns 0.
TEST_F(ReplayFiles, NoDemoOneMeansNoDemos) {
    demo(2, demo_file(1, 0));
    start();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(next(), 0u);
    // Nothing to start: the title keeps its own state.
    replay_start_demo();
    EXPECT_FALSE(settings.mode & MODE_REPLAY);
}

// Each case differs from the good file in one byte or in length. The cases are written as demos 1
// to 13 and the good file as demo 14. Scene 4 is the end entry, and 5 lies past the five-entry
// list.
TEST_F(ReplayFiles, EveryHeaderCheckRejects) {
    const Bytes good = demo_file(1, 1);
    auto with = [&](size_t at, char value) {
        Bytes b = good;
        b[at] = value;
        return b;
    };
    const struct {
        const char *name;
        Bytes file;
    } cases[] = {
        {"bad magic", with(0, '\x1B')},
        {"bad magic end", with(3, 'K')},
        {"version 2", with(4, '\x02')},
        {"version high byte", with(5, '\x01')},
        {"cutscene", with(6, 0)},
        {"end entry", with(6, 4)},
        {"past the list", with(6, 5)},
        {"scene 255", with(6, char(255))},
        {"difficulty 3", with(7, 3)},
        {"empty", Bytes()},
        {"short header", good.substr(0, 7)},
        {"header only", good.substr(0, 8)},
        {"one input short", good.substr(0, REPLAY_FILE_SIZE - 1)},
    };
    // i is left at 14 after the loop, which is the number under which the good file is written.
    int i = 1;
    for (const auto &c : cases) demo(i++, c.file);
    demo(i, good);
    start();
    for (const auto &c : cases) EXPECT_EQ(next(), 0u) << c.name;
    EXPECT_EQ(next(), unsigned(i)) << "the good one after them";
    EXPECT_EQ(replay_demo_scene(), 1u);
    // Past demo 14 the loading wraps to demo 1, whose magic is damaged, so this call returns 0.
    EXPECT_EQ(next(), 0u) << "wrapped to the first, damaged";
}

TEST_F(ReplayFiles, StartingWaitsForTheFadeAndFeedsTheActions) {
    // Jump held for 1, 1, 0, 1: press edges on the first and fourth steps only; right on every step.
    demo(1, demo_file(1, 2, {REPLAY_JUMP | REPLAY_RIGHT, REPLAY_JUMP | REPLAY_RIGHT, REPLAY_RIGHT,
                             REPLAY_JUMP | REPLAY_RIGHT | REPLAY_UP}));
    start();
    ASSERT_EQ(next(), 1u);

    // A fade in progress holds the demo back. Starting it must wait until fade_reset clears the
    // fade.
    fade_to_state(STATE_OPTIONS);
    ASSERT_TRUE(fade_busy());
    replay_start_demo();
    EXPECT_FALSE(settings.mode & MODE_REPLAY) << "the scene did not start during the fade";
    fade_reset();

    replay_start_demo();
    ASSERT_TRUE(settings.mode & MODE_REPLAY);
    // The difficulty comes from header byte 7, which is 2 here.
    EXPECT_EQ(game_difficulty(), 2);
    fade_reset();

    // Clearing input_state first means the first step's held keys all count as new presses. That
    // is why right is pressed only on step 0, although it is held on every step.
    input_state = {};
    const int jump_pressed[] = {1, 0, 0, 1};
    const int jump_held[] = {1, 1, 0, 1};
    for (int step = 0; step < 4; ++step) {
        replay_feed();
        EXPECT_EQ(input_state.pressed[ACTION_JUMP], jump_pressed[step]) << step;
        EXPECT_EQ(input_state.held[ACTION_JUMP], jump_held[step]) << step;
        EXPECT_EQ(input_state.held[ACTION_RIGHT], 1);
        EXPECT_EQ(input_state.pressed[ACTION_RIGHT], step == 0) << step;
        EXPECT_EQ(input_state.held[ACTION_UP], step == 3);
        EXPECT_EQ(input_state.held[ACTION_LEFT] | input_state.held[ACTION_DOWN], 0);
    }
    // Four feeds advance the position to 4.
    EXPECT_EQ(replay_position(), 4);
    // Clearing the replay mode by hand keeps the next test and TearDown out of replay.
    settings.mode &= static_cast<uint8_t>(~MODE_REPLAY);
}

// For each case the demo is restarted, and one step is fed with the case's input. The demo must
// end at once exactly when ends_at_once says so. Then the remaining steps run, and the demo must
// end on step REPLAY_LENGTH whatever the first step did.
TEST_F(ReplayFiles, ADemoEndsAfterItsStepsOrOnInputOutsideAttractMode) {
    demo(1, demo_file(1, 0));
    start();
    ASSERT_EQ(next(), 1u);
    const struct {
        const char *name;
        bool attract;
        int32_t key;
        uint16_t joy;
        uint8_t mouse;
        uint8_t switch_bits;
        bool ends_at_once;
    } cases[] = {
        {"no input", false, 0, 0, 0, 0, false},
        {"a key", false, 44, 0, 0, 0, true},
        {"a joystick input", false, 0, 3, 0, 0, true},
        {"a click", false, 0, 0, MOUSE_INSIDE | MOUSE_LEFT | MOUSE_CLICK, 0, true},
        {"the mouse held or moved, no click", false, 0, 0, MOUSE_INSIDE | MOUSE_LEFT | MOUSE_MOVED, 0, false},
        {"a switch's tap", false, 0, 0, 0, SWITCH_TAP, true},
        {"the start of a switch's hold", false, 0, 0, 0, SWITCH_HOLD_START, true},
        {"a key in attract mode", true, 44, 0, 0, 0, false},
        {"a joystick input in attract mode", true, 0, 3, 0, 0, false},
        {"a click in attract mode", true, 0, 0, MOUSE_INSIDE | MOUSE_CLICK, 0, false},
        {"a switch's tap in attract mode", true, 0, 0, 0, SWITCH_TAP, false},
    };
    for (const auto &c : cases) {
        fade_reset();
        // In attract mode no input ends the demo early, so every attract case expects false.
        settings.mode_ext = c.attract ? MODE_ATTRACT : 0;
        replay_start_demo();
        fade_reset();
        input_state = {};
        input_state.last_key = c.key;
        input_state.last_joy = c.joy;
        input_state.mouse_flags = c.mouse;
        input_state.switch_bits = c.switch_bits;
        replay_feed();
        EXPECT_EQ(fade_busy() != 0, c.ends_at_once) << c.name;
        // Clearing an early-end fade here lets the step count go on, so the length check below
        // still holds for the cases that ended at once.
        fade_reset();
        input_state = {};
        // These are steps 1 to REPLAY_LENGTH - 2. Together with the first feed that makes
        // REPLAY_LENGTH - 1 steps without a fade.
        for (int step = 1; step < REPLAY_LENGTH - 1; ++step) replay_feed();
        EXPECT_FALSE(fade_busy()) << c.name;
        replay_feed();
        EXPECT_TRUE(fade_busy()) << c.name << ": the 1770th step ends it";
        // The steps of the closing fade still read, up to the buffer's end and never past it.
        for (int step = REPLAY_LENGTH; step < REPLAY_BUFFER_SIZE + 20; ++step) replay_feed();
        settings.mode &= static_cast<uint8_t>(~MODE_REPLAY);
    }
}

// A demo that reaches its level's goal goes back to the title: the campaign's next scene would
// start with the replaying mode cleared and write the savegame.
TEST_F(ReplayFiles, TheEndOfADemosLevelLeadsBackToTheTitle) {
    // During a replay, scene_next fades to the title and leaves the current scene at 1. Once the
    // replay mode is cleared, the same call advances the campaign to scene 2.
    demo(1, demo_file(1, 0));
    start();
    ASSERT_EQ(next(), 1u);
    replay_start_demo();
    ASSERT_TRUE(settings.mode & MODE_REPLAY);
    fade_reset();
    EXPECT_EQ(scene_next(), 1);
    EXPECT_EQ(fade_mode, FADE_OUT);
    EXPECT_EQ(fade_pending_state, STATE_TITLE);
    EXPECT_EQ(scene_get_current(), 1u) << "the campaign stays where it was";
    EXPECT_TRUE(settings.mode & MODE_REPLAY) << "leaving the level ends the demo, as after its last step";
    settings.mode &= static_cast<uint8_t>(~MODE_REPLAY);
    fade_reset();
    EXPECT_EQ(scene_next(), 1);
    EXPECT_EQ(scene_get_current(), 2u) << "live play moves on";
}

// The recording is rewound while scene 1 is current, at difficulty 2. Its header must keep scene 1
// even after scene_start(2), as the check at the end of the first part shows.
TEST_F(ReplayFiles, RecordingStopsAtItsLengthAndSavesTheLevelItStarted) {
    start();
    settings.difficulty = 2;
    ASSERT_EQ(scene_start(1), 1);
    fade_reset();
    replay_rewind();
    // The goal moves the scene on before the recording is written.
    ASSERT_EQ(scene_start(2), 1);
    fade_reset();
    input_state = {};
    // The loop records 50 steps past the buffer. The fade must start exactly at step
    // REPLAY_LENGTH, and the position must stop at REPLAY_BUFFER_SIZE rather than grow further.
    for (int step = 0; step < REPLAY_BUFFER_SIZE + 50; ++step) {
        input_state.held[ACTION_LEFT] = step % 2;
        input_state.held[ACTION_JUMP] = step % 3 == 0;
        input_state.held[ACTION_PAUSE] = 1;  // never stored
        replay_record();
        if (step + 1 < REPLAY_LENGTH) {
            ASSERT_FALSE(fade_busy()) << step;
        } else if (step + 1 == REPLAY_LENGTH) {
            EXPECT_TRUE(fade_busy());
        }
    }
    EXPECT_EQ(replay_position(), REPLAY_BUFFER_SIZE);
    fade_reset();
    replay_save();
    const Bytes file = vektest::read_file(tree.pref() + "replay.vekr");
    ASSERT_EQ(file.size(), size_t(REPLAY_FILE_SIZE));
    EXPECT_EQ(file.substr(0, 8), demo_file(1, 2).substr(0, 8));
    // Each stored byte keeps only left and jump. Step 0 gives REPLAY_JUMP, step 1 gives
    // REPLAY_LEFT, and step 3 gives REPLAY_LEFT | REPLAY_JUMP.
    for (int step = 0; step < REPLAY_BUFFER_SIZE; ++step)
        ASSERT_EQ(uint8_t(file[8 + step]), (step % 2 ? REPLAY_LEFT : 0) | (step % 3 == 0 ? REPLAY_JUMP : 0)) << step;

    // Ended early: the buffer is written whole and keeps what lay after the last step.
    replay_rewind();
    input_state = {};
    for (int step = 0; step < 500; ++step) replay_record();
    replay_save();
    const Bytes early = vektest::read_file(tree.pref() + "replay.vekr");
    ASSERT_EQ(early.size(), size_t(REPLAY_FILE_SIZE));
    EXPECT_EQ(early[6], 2) << "this recording started at scene 2";
    for (int step = 0; step < 500; ++step) ASSERT_EQ(early[8 + step], 0) << step;
    EXPECT_EQ(early.substr(8 + 500), file.substr(8 + 500));
}

// The recording goes out through a temporary file: one that cannot be written (a full disk, which
// stops root too) leaves the last recording whole.
TEST_F(ReplayFiles, AFailedSaveLeavesTheOldRecordingWhole) {
    start();
    const std::string file = tree.pref() + "replay.vekr";
    const Bytes old = demo_file(3, 1, {REPLAY_RIGHT});
    vektest::write_file(file, old);
    const std::vector<std::string> names = vektest::folder_names(tree.pref());
    replay_rewind();
    replay_record();
    {
        vektest::FullDisk full;
        replay_save();
    }
    EXPECT_EQ(vektest::read_file(file), old);
    EXPECT_EQ(vektest::folder_names(tree.pref()), names) << "no temporary file stays";
    replay_save();
    EXPECT_EQ(vektest::read_file(file).size(), size_t(REPLAY_FILE_SIZE));
    EXPECT_NE(vektest::read_file(file), old);
    EXPECT_EQ(vektest::folder_names(tree.pref()), names);
}

// The shipped game's data with a mod folder over it that holds the demo under test.
class ReplayDeterminism : public ::testing::Test {
protected:
    // The shipped data is loaded with a mod folder mounted over it, holding an empty system
    // folder, so a demo1.vekr written there is what replay_load_next_demo finds.
    void SetUp() override {
        app_note_main_thread();
        settings_defaults();
        std::filesystem::create_directories(mod.file("system"));
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        mod_path = mod.path();
        vfs_add_mod(mod_path.c_str());
        vfs_mount_mods();
        loading_set_frame_fn(one_frame);
        replay_reset();
    }
    // TearDown clears both modes, sends the campaign back to scene 0 and restores the 384 x 240
    // size, because the test changes all three.
    void TearDown() override {
        loading_set_frame_fn(nullptr);
        settings.mode &= static_cast<uint8_t>(~(MODE_REPLAY | MODE_RECORD));
        fade_reset();
        (void)scene_start(0);
        fade_reset();
        replay_reset();
        video_set_logical_size(384, 240, 1);
        settings_defaults();
    }
    static int one_frame() { return 1; }
    vektest::DataTree home;
    vektest::TempDir mod;
    std::string mod_path;
    vektest::ExitThrows guard;
};

// FNV-1a over the eight bytes of v, low byte first, so the hash depends on the value and not on
// how the host stores it.
uint64_t fnv(uint64_t h, int64_t v) {
    for (int i = 0; i < 8; ++i) {
        h ^= uint64_t(v >> (8 * i)) & 0xFF;
        h *= 1099511628211ull;
    }
    return h;
}

// Each object's list, type, position, speed, timer, flags and health are folded in list order. A
// change in any field, or in the order of objects, changes the hash.
uint64_t hash_objects() {
    uint64_t h = 1469598103934665603ull;
    for (int list = 0; list < LIST_COUNT; ++list)
        for (const Object *o = object_list_head(list); o; o = o->next)
            for (int64_t v : {int64_t(list), int64_t(o->type), int64_t(o->x), int64_t(o->y), int64_t(o->vx),
                              int64_t(o->vy), int64_t(o->timer), int64_t(o->state_flags), int64_t(o->health)})
                h = fnv(h, v);
    return h;
}

// A missing name returns scene_count(), which the test's ASSERT_LT catches.
unsigned scene_named(const char *name) {
    for (unsigned i = 0; i < scene_count(); ++i)
        if (scene_name_at(i) && std::string(scene_name_at(i)) == name) return i;
    return scene_count();
}

constexpr int STEPS = 700;

// Recording: jump is held for 20 of every 47 steps, with a press only on the step it begins. Right
// is held for 170 of every 200 steps, left for the last 15, and down for steps 91 to 96 of every
// 97. The hash of every step is kept.
TEST_F(ReplayDeterminism, ARecordedLevelPlaysBackStepForStep) {
    const unsigned scene = scene_named("robot_works");
    ASSERT_LT(scene, scene_count());
    settings.mode |= MODE_RECORD;
    settings.difficulty = 2;
    ASSERT_EQ(scene_start(scene), 1);
    fade_reset();
    game_init();
    std::vector<uint64_t> recorded;
    input_state = {};
    for (int t = 0; t < STEPS; ++t) {
        const bool jump = (t % 47) < 20;
        input_state.pressed[ACTION_JUMP] = jump && !input_state.held[ACTION_JUMP];
        input_state.held[ACTION_JUMP] = jump;
        input_state.held[ACTION_RIGHT] = (t % 200) < 170;
        input_state.held[ACTION_LEFT] = (t % 200) >= 185;
        input_state.held[ACTION_DOWN] = (t % 97) > 90;
        game_tick();
        recorded.push_back(hash_objects());
    }
    game_deinit();
    settings.mode &= static_cast<uint8_t>(~MODE_RECORD);
    // Each of the 700 steps has been recorded.
    ASSERT_EQ(replay_position(), STEPS);

    // The recording is read back from the pref folder and placed in the mod as demo 1. Byte 6 must
    // hold the recorded scene.
    const Bytes file = vektest::read_file(home.pref() + "replay.vekr");
    ASSERT_EQ(file.size(), size_t(REPLAY_FILE_SIZE));
    EXPECT_EQ(uint8_t(file[6]), scene);
    vektest::write_file(mod.file("system/demo1.vekr"), file);

    // Starting at difficulty 0 means the 2 checked later can only come from the demo's header.
    settings.difficulty = 0;  // the demo brings its own
    // A narrower screen wakes objects at other distances, so this run holds only at the recorded
    // width; the shipped demos are chosen to hold at all three sizes.
    const struct {
        int w, h;
    } sizes[] = {{384, 240}, {384, 216}};
    for (const auto &size : sizes) {
        video_set_logical_size(size.w, size.h, 1);
        // Resetting first makes each size load demo 1 again, rather than the next demo in turn.
        replay_reset();
        replay_load_next_demo();
        ASSERT_TRUE(replay_demo_loaded());
        fade_reset();
        replay_start_demo();
        ASSERT_TRUE(settings.mode & MODE_REPLAY);
        fade_reset();
        game_init();
        input_state = {};
        int first_difference = -1;
        // The loop stops at the first step whose hash differs from the recording, and the
        // assertion reports that step.
        for (int t = 0; t < STEPS && first_difference < 0; ++t) {
            game_tick();
            if (hash_objects() != recorded[t]) first_difference = t;
        }
        EXPECT_EQ(first_difference, -1) << size.w << " x " << size.h;
        EXPECT_EQ(game_difficulty(), 2);
        game_deinit();
        // game_deinit leaves the replay mode off.
        EXPECT_FALSE(settings.mode & MODE_REPLAY);
    }
}

}  // namespace
