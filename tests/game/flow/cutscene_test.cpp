// The cutscene player run without drawing over small scripts in a data folder of their own: moves
// and jumps by their numbers, the typing cadence and its voice blips, accept, autotext and the
// one-switch tap, delays and sounds, texts that run out, the script's end during a fade; then one
// golden frame with a background, flipped actors and a balloon with text.
#include <SDL.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/audio.h"
#include "engine/media/draw.h"
#include "engine/media/font.h"
#include "engine/media/image.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "engine/media/sound.h"
#include "engine/media/video.h"
#include "game/flow/cutscene.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "tests/engine/core/data_tree.h"
#include "tests/engine/media/media_fixture.h"
#include "vektest.h"

namespace {

using vektest::DataTree;

struct Played {
    int id;
    int32_t x, y;
};
std::vector<Played> played;
int16_t silence[4] = {};

int always_recording() { return 1; }
void log_sound(int id, int32_t x, int32_t y, int, uint64_t, int) { played.push_back({id, x, y}); }
int one_frame() { return 1; }

class Cutscene : public ::testing::Test {
protected:
    void SetUp() override {
        tree.write("system/scenes", "cutscene t\nlevel one \"One\"\nend\n");
        tree.write("system/languages", "en english \"English\"\n");
        save_set_name("test");  // the test tree has no tuning file
        played.clear();
    }
    void TearDown() override {
        cutscene_deinit();
        audio_set_capture_log(nullptr, nullptr, nullptr);
        for (int id = 0; id < SND_COUNT; id++) *sound_get(id) = {};
        audio_reset_voices();
        loading_set_frame_fn(nullptr);
        input_state = {};
        fade_reset();
        state_next = STATE_NONE;
        settings_defaults();
    }
    // Writes the script (and its English text unless null), then enters the state at scene 0 with
    // every sound audible to the log.
    void start(const std::string &script, const char *text = nullptr) {
        tree.write("cutscenes/t", script);
        if (text) tree.write("cutscenes/t.en", text);
        vfs_deinit();  // a table of cases starts the state again over new files
        tree.start();
        app_note_main_thread();
        ASSERT_GT(language_list_load(), 0);
        settings.language = 0;
        for (int id = 0; id < SND_COUNT; id++) {
            Sound *s = sound_get(id);
            s->samples = silence;
            s->frames = 1;
        }
        audio_set_capture_log(always_recording, log_sound, nullptr);
        video_set_logical_size(384, 240, 1);
        loading_set_frame_fn(one_frame);
        input_state = {};
        ASSERT_EQ(scene_start(0), 1);
        fade_reset();
        cutscene_init();
        fade_reset();  // the fade-in belongs to the main loop; these tests step no fade
        played.clear();
    }
    // One tick with the given menu bits, as the input update leaves them.
    static void tick(uint8_t menu_bits = 0) {
        input_state.menu_bits = menu_bits;
        cutscene_tick();
    }
    // Starts the file system and scene 0, then runs the state's loading job on this thread: the exit
    // status of the fatal error it ends in, 0 when it ends normally.
    int load_job_exit() {
        tree.start();
        if (scene_start(0) != 1) return -1;
        fade_reset();
        loading_set_frame_fn(one_frame);
        vektest::ExitThrows guard;
        try {
            cutscene_load_job();
        } catch (const vektest::AppExit &e) {
            return e.status;
        }
        return 0;
    }
    static std::vector<int> ids() {
        std::vector<int> out;
        for (const Played &p : played) out.push_back(p.id);
        return out;
    }
    DataTree tree;
};

TEST_F(Cutscene, AMoveCoversItsDistanceInItsTicks) {
    start("setpos 3 -20 5\nmove 3 256 0 60\nwait\nfilter grayscale\n");
    tick();  // the script runs: the move starts, the wait stops it
    CutsceneActor *a = cutscene_actor(3);
    EXPECT_EQ(a->timer, 60);
    for (int i = 0; i < 59; ++i) tick();
    EXPECT_EQ(a->x, (-20 + 59) * 256);
    tick();
    EXPECT_EQ(a->x, 40 * 256) << "60 pixels right in 60 ticks";
    EXPECT_EQ(a->y, 5 * 256);
    EXPECT_EQ(a->timer, 0);
    EXPECT_EQ(cutscene_filter(), 0) << "the tick of the last step still counts as moving";
    tick();
    EXPECT_EQ(a->x, 40 * 256) << "stopped";
    EXPECT_EQ(cutscene_filter(), 1) << "the wait is over once nothing moves";
}

TEST_F(Cutscene, AJumpLandsExactlyOnItsFloor) {
    struct Case {
        const char *name;
        int start_y, vy, gravity, floor;
        int landing_tick;  // ticks of flight, counted from the first step
        int peak;          // the highest point in 1/256 pixel
    };
    const Case cases[] = {
        // y(k) = -1024 k + 32 k (k - 1) is 0 again at k = 33, right on the floor.
        {"lands on its own height", 0, -1024, 64, 0, 33, -8704},
        // From 10 the path passes its floor between steps 42 and 43 and is put back on it.
        {"overshoots and is put back", 10, -1000, 48, 10, 43, -8360},
        // A floor above the start is passed on the way up (step 6) and met on the way down.
        {"a floor above the start", 0, -1024, 64, -20, 28, -8704},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start("setpos 0 5 " + std::to_string(c.start_y) + "\njump 0 128 " + std::to_string(c.vy) + " " +
              std::to_string(c.gravity) + " " + std::to_string(c.floor) + "\nwait\n");
        tick();
        CutsceneActor *a = cutscene_actor(0);
        int flight = 0, lowest = a->y;
        while (a->gravity != 0 && flight < 1000) {
            tick();
            ++flight;
            if (a->y < lowest) lowest = a->y;
        }
        EXPECT_EQ(flight, c.landing_tick);
        EXPECT_EQ(a->y, c.floor * 256);
        EXPECT_EQ(lowest, c.peak);
        EXPECT_EQ(a->x, 5 * 256 + 128 * c.landing_tick);
        EXPECT_EQ(a->vx, 0);
        EXPECT_EQ(a->vy, 0);
        cutscene_deinit();
    }
}

TEST_F(Cutscene, TypingCadenceAndVoiceBlips) {
    struct Case {
        const char *name;
        const char *balloon;
        int reader;
        bool blips;
    };
    const Case cases[] = {
        {"a balloon speaks", "left", READER_NONE, true},
        {"noglobe is silent", "noglobe", READER_NONE, false},
        {"a screen reader silences the voice", "right", READER_STDOUT, false},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(std::string("voice ruby\ntext ") + c.balloon + "\n", "H\xC3\xA9 you\n");
        settings.reader_type = c.reader;
        tick();
        ASSERT_TRUE(cutscene_text_active());
        EXPECT_STREQ(cutscene_text_message(), "H\xC3\xA9 you\n");
        std::vector<std::string> typed;
        std::vector<int> blip_ticks;
        for (int t = 2; t <= 24; ++t) {
            const size_t before = played.size();
            tick();
            typed.push_back(cutscene_text_typed());
            if (played.size() > before) blip_ticks.push_back(t);
        }
        // One character every third tick from the tick after the text command; "é" is one character.
        EXPECT_EQ(typed[0], "H");
        EXPECT_EQ(typed[2], "H");
        EXPECT_EQ(typed[3], "H\xC3\xA9");
        EXPECT_EQ(typed[6], "H\xC3\xA9 ");
        EXPECT_EQ(typed[17], "H\xC3\xA9 you");
        EXPECT_EQ(typed[18], "H\xC3\xA9 you\n");
        EXPECT_EQ(typed[22], "H\xC3\xA9 you\n");
        EXPECT_FALSE(cutscene_text_typing());
        // Characters 1, 3, 5 and 7 blip: ticks 2, 8, 14 and 20.
        EXPECT_EQ(blip_ticks, c.blips ? std::vector<int>({2, 8, 14, 20}) : std::vector<int>());
        for (const Played &p : played) EXPECT_EQ(p.id, SND_SPEAK_RUBY);
        EXPECT_TRUE(cutscene_text_active()) << "a text waits for accept";
        cutscene_deinit();
    }
}

TEST_F(Cutscene, AcceptWhileTypingDismissesTheMessageAndTheScriptGoesOn) {
    start("text left\ntext right\n", "first message\n--\nsecond\n");
    tick();
    for (int i = 0; i < 4; ++i) tick();
    EXPECT_STREQ(cutscene_text_typed(), "fi");
    tick(MENU_ACCEPT);
    // Dismissed at once, and the next text command ran in the same tick with the next message.
    ASSERT_TRUE(cutscene_text_active());
    EXPECT_EQ(cutscene_balloon(), 4);
    EXPECT_STREQ(cutscene_text_message(), "second\n");
    EXPECT_STREQ(cutscene_text_typed(), "");
    tick(MENU_ACCEPT);
    EXPECT_FALSE(cutscene_text_active());
    EXPECT_EQ(fade_pending_state, STATE_INGAME) << "the script ended: the next scene";
}

TEST_F(Cutscene, AutotextWaitsThreeSecondsUnlessAReaderIsChosen) {
    for (int reader : {READER_NONE, READER_STDOUT}) {
        SCOPED_TRACE(reader);
        start("autotext middle\nfilter grayscale\nwait\n", "ok\n");
        settings.reader_type = reader;
        tick();
        int t = 0;
        while (cutscene_text_typing()) {
            tick();
            ++t;
        }
        EXPECT_EQ(t, 7);
        for (int i = 0; i < CUTSCENE_AUTOTEXT_TICKS - 1; ++i) tick();
        EXPECT_TRUE(cutscene_text_active());
        tick();
        EXPECT_EQ(cutscene_text_active(), reader != READER_NONE);
        EXPECT_EQ(cutscene_filter(), reader == READER_NONE ? 1 : 0);
        cutscene_deinit();
    }
}

TEST_F(Cutscene, AOneSwitchTapDismissesAText) {
    start("text left\nfilter grayscale\nwait\n", "hello\n");
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    tick();
    tick();
    input_state.switch_bits = SWITCH_TAP;
    tick();
    input_state.switch_bits = 0;
    EXPECT_FALSE(cutscene_text_active());
    EXPECT_EQ(cutscene_filter(), 1);
}

// A player with only a mouse goes on with a left click in mouse-switch play, as accept does; other
// clicks and a click without that mode leave the message up.
TEST_F(Cutscene, AMouseSwitchClickDismissesAText) {
    const struct {
        const char *name;
        uint8_t mouse_switch;
        uint8_t mouse_flags;
        uint8_t zone_bits2;
        bool dismissed;
    } cases[] = {
        {"a left click", MOUSE_SWITCH_ENABLED, MOUSE_INSIDE | MOUSE_LEFT | MOUSE_CLICK, 0, true},
        {"the left button held from before", MOUSE_SWITCH_ENABLED, MOUSE_INSIDE | MOUSE_LEFT, 0, false},
        {"a right click", MOUSE_SWITCH_ENABLED, MOUSE_INSIDE | MOUSE_RIGHT, RCLICK | RCLICK_HELD, false},
        {"a left click without mouse-switch play", 0, MOUSE_INSIDE | MOUSE_LEFT | MOUSE_CLICK, 0, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        start("text left\nfilter grayscale\nwait\n", "hello\n");
        settings.mouse_switch_flags = c.mouse_switch;
        tick();
        tick();
        input_state.mouse_flags = c.mouse_flags;
        input_state.zone_bits2 = c.zone_bits2;
        tick();
        input_state = {};
        EXPECT_EQ(cutscene_text_active(), !c.dismissed);
        EXPECT_EQ(cutscene_filter(), c.dismissed ? 1 : 0) << "the script went on";
        cutscene_deinit();
    }
}

// The switch held down makes the accept it gave as it went down no word of the player's; the
// autotext's own time still goes on.
TEST_F(Cutscene, AnAutotextGoesOnInTimeWhileTheSwitchIsHeld) {
    start("autotext middle\nfilter grayscale\nwait\n", "ok\n");
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    input_on_key(SDL_SCANCODE_SPACE, 1);
    input_update();
    ASSERT_TRUE(input_switch_is_down());
    for (int i = 0; i < 1 + 7 + CUTSCENE_AUTOTEXT_TICKS; ++i) tick();  // the script, typing, the time
    EXPECT_FALSE(cutscene_text_active());
    EXPECT_EQ(cutscene_filter(), 1);
    input_on_key(SDL_SCANCODE_SPACE, 0);
    input_reset();
}

TEST_F(Cutscene, MessagesThatRunOutStayInsideTheBuffer) {
    // Two separators in a row give an empty message, and the trailing one gives another; the text
    // command after those has no message left and is skipped.
    start("text left\ntext left\ntext left\ntext left\ntext left\nfilter grayscale\nwait\n", "a\n--\n--\nb\n--\n");
    const struct {
        const char *message;
    } want[] = {{"a\n"}, {""}, {"b\n"}, {""}};
    tick();
    for (const auto &w : want) {
        ASSERT_TRUE(cutscene_text_active());
        EXPECT_STREQ(cutscene_text_message(), w.message);
        for (int i = 0; i < 10; ++i) tick();
        EXPECT_STREQ(cutscene_text_typed(), w.message) << "typed whole, nothing more";
        EXPECT_FALSE(cutscene_text_typing());
        tick(MENU_ACCEPT);
    }
    EXPECT_FALSE(cutscene_text_active()) << "no message is left for the fifth";
    EXPECT_EQ(cutscene_filter(), 1);
}

TEST_F(Cutscene, WithoutATextFileTextsAreSkipped) {
    start("text left\nautotext right\nfilter grayscale\nwait\n");
    EXPECT_EQ(cutscene_text_buffer(), nullptr);
    tick();
    EXPECT_FALSE(cutscene_text_active());
    EXPECT_EQ(cutscene_filter(), 1);
}

TEST_F(Cutscene, DelaysSoundsAndVoices) {
    start("voice evil\ndelay 5\nplay jump\nplayex footstep 40 -8\nclue clue_goal\nclueex clue_goal 1 2\nwait\n"
          "filter greyscale\nwait\n");
    EXPECT_EQ(cutscene_voice(), SND_SPEAK_ROBOT) << "the robot speaks until a voice command";
    tick();
    EXPECT_EQ(cutscene_voice(), SND_SPEAK_EVIL);
    EXPECT_EQ(cutscene_delay(), 5);
    for (int i = 0; i < 4; ++i) tick();
    EXPECT_TRUE(played.empty());
    tick();
    ASSERT_EQ(ids(), std::vector<int>({SND_JUMP, SND_FOOTSTEP})) << "clues are silent outside audio mode";
    // Placed where the script says; outside a level the mixer hears positions at half their distance.
    EXPECT_EQ(played[1].x, 40 / 2);
    EXPECT_EQ(played[1].y, -8 / 2);

    settings.flags |= FLAG_AUDIO_MODE;
    tick();
    EXPECT_EQ(cutscene_filter(), 1);
    cutscene_deinit();
    start("clue clue_goal\nclueex clue_goal 1 2\nwait\n");
    settings.flags |= FLAG_AUDIO_MODE;
    tick();
    ASSERT_EQ(ids(), std::vector<int>({SND_CLUE_GOAL, SND_CLUE_GOAL}));
    EXPECT_EQ(played[1].x, 1 / 2);
    EXPECT_EQ(played[1].y, 2 / 2);
}

// The script's end starts the next scene also while the state's own fade-in still runs; the fade-out
// that then carries the start is not replaced by the end's next ticks.
TEST_F(Cutscene, TheScriptsEndStartsTheNextSceneAlsoDuringTheFadeIn) {
    start("setanim 0 vek run\nsetpos 0 1 2\n");
    fade_in_start();
    tick();
    EXPECT_EQ(cutscene_program_counter(), 2);
    EXPECT_EQ(fade_mode, FADE_OUT);
    EXPECT_EQ(fade_pending_state, STATE_INGAME);
    EXPECT_EQ(scene_get_current(), 1u);
    tick();
    tick();
    EXPECT_EQ(fade_pending_state, STATE_INGAME);
    EXPECT_EQ(scene_get_current(), 1u) << "the end started a second scene";
}

TEST_F(Cutscene, CancelSkipsEvenDuringAMessage) {
    start("text left\nwait\n", "a long message\n");
    tick();
    tick(MENU_CANCEL);
    EXPECT_EQ(fade_pending_state, STATE_INGAME);
}

TEST_F(Cutscene, AMissingScriptIsFatal17WithItsPath) {
    EXPECT_EQ(load_job_exit(), 1);
    EXPECT_NE(std::strstr(app_fatal_message(), "17: \"cutscenes/t\""), nullptr) << app_fatal_message();
}

// The words with no error code of their own still say where they are, as the other script errors do.
TEST_F(Cutscene, AnUnknownFlipOrBalloonNamesItsScriptAndLine) {
    struct Case {
        const char *script;
        const char *where;
    };
    const Case cases[] = {
        {"setpos 0 1 2\nsetflip 0 sideways\n", "cutscenes/t:2"},
        {"wait\n\ntext above\n", "cutscenes/t:3"},
        {"autotext Left\n", "cutscenes/t:1"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.script);
        tree.write("cutscenes/t", c.script);
        vfs_deinit();
        language_set_builtin_texts();
        EXPECT_EQ(load_job_exit(), 1);
        EXPECT_EQ(std::string(app_fatal_message()), std::string("Unknown error. (") + c.where + ")");
        cutscene_reset();
    }
}

// Numbers past what 8.8 fixed point holds: each line stays where its arithmetic ends without a
// wrap, and a jump that falls for ever still lands, so the script goes on.
TEST_F(Cutscene, OutOfRangeNumbersStopAtTheEdgeOfThePlayfield) {
    constexpr int32_t MAX = INT32_MAX, MIN = INT32_MIN;
    struct Case {
        const char *name;
        const char *script;
        int ticks;  // after the tick that runs the script
        int32_t x, y, vy, gravity;
    };
    const Case cases[] = {
        {"a far x", "setpos 0 100000000 0\n", 0, MAX, 0, 0, 0},
        {"a far y", "setpos 0 0 100000000\n", 0, 0, MAX, 0, 0},
        {"a far left", "setpos 0 -100000000 0\n", 0, MIN, 0, 0, 0},
        {"a floor out of reach", "jump 0 0 0 1 100000000\nwait\n", 3, 0, 0 + 1 + 2, 3, 1},
        {"a speed that runs off the edge", "setpos 0 10 0\nmove 0 2147483647 0 100\nwait\n", 3, MAX, 0, 0, 0},
        {"a gravity that overtakes the speed", "setpos 0 0 57\njump 0 0 -900 2147483647 57\nwait\n", 2, 0,
         57 * 256, 0, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        start(std::string(c.script) + "filter grayscale\n");
        tick();
        for (int i = 0; i < c.ticks; ++i) tick();
        const CutsceneActor *a = cutscene_actor(0);
        EXPECT_EQ(a->x, c.x);
        EXPECT_EQ(a->y, c.y);
        EXPECT_EQ(a->vy, c.vy);
        EXPECT_EQ(a->gravity, c.gravity);
        cutscene_deinit();
        fade_reset();  // the script's end began the next scene
    }
    // The jump whose floor no fall can reach within an int: it lands once its height stops at the edge.
    start("jump 0 0 0 2147483647 100000000\nwait\nfilter grayscale\n");
    tick();
    int flight = 0;
    while (cutscene_actor(0)->gravity != 0 && flight < 100) {
        tick();
        ++flight;
    }
    EXPECT_EQ(cutscene_actor(0)->y, MAX) << "on its floor, as far down as 8.8 reaches";
    EXPECT_LT(flight, 100);
    tick();
    EXPECT_EQ(cutscene_filter(), 1) << "the script went on";
}

// Sets and animations are found by name among many: a script naming a new set on nearly every line
// lists each set once, in the order first named, and a set of thousands of animations gives each
// actor the one named (the latest definition of a name).
TEST_F(Cutscene, ManySetsAndAnimationsAreEachFoundByName) {
    std::string animations;
    for (int i = 0; i < 3000; i++) animations += "a" + std::to_string(i) + "\n- x " + std::to_string(i) + " 0 forever\n";
    animations += "a5\n- x -5 0 forever\n";
    tree.write("graphics/actors/animation", animations);
    std::string script;
    for (int i = 0; i < 200; i++) script += "setanim " + std::to_string(i) + " set" + std::to_string(i) + " a\n";
    script += "setanim 0 set7 a\n";
    for (int i = 0; i < 250; i++) script += "setanim " + std::to_string(i) + " actors a" + std::to_string(i * 11) + "\n";
    start(script + "setanim 250 actors a5\nfilter grayscale\nwait\n");
    ASSERT_EQ(cutscene_set_count(), 201);
    for (int i = 0; i < 200; i++) EXPECT_STREQ(cutscene_set_name(i), ("set" + std::to_string(i)).c_str());
    EXPECT_EQ(cutscene_command(200)->a[6], 7) << "a name met again is the set it named first";
    EXPECT_EQ(cutscene_command(201)->a[6], 200);
    tick();
    ASSERT_EQ(cutscene_filter(), 1);
    for (int i = 0; i < 250; i++) {
        const AnimFrame *f = cutscene_actor(i)->cursor.frame;
        ASSERT_NE(f, nullptr) << i;
        EXPECT_EQ(f->x_offset, i * 11) << i;
    }
    ASSERT_NE(cutscene_actor(250)->cursor.frame, nullptr);
    EXPECT_EQ(cutscene_actor(250)->cursor.frame->x_offset, -5);
}

// Every cutscene we ship, played through from its scene with each message accepted once it is typed:
// the actors' positions tick by tick hash to what they always have.
TEST_F(Cutscene, ShippedCutscenesMoveTheirActorsAsTheyAlwaysHave) {
    settings_defaults();
    vfs_deinit();
    vfs_set_base_dir(VEK_OUTPUT_DIR);
    vfs_init("vek");
    app_note_main_thread();
    ASSERT_GT(language_list_load(), 0);
    settings.language = 0;
    video_set_logical_size(384, 240, 1);
    loading_set_frame_fn(one_frame);
    struct Played {
        std::string name;
        int ticks;
        uint64_t hash;
    };
    std::vector<Played> runs;
    for (unsigned i = 0; i < scene_count(); ++i) {
        if (scene_kind_at(i) != SCENE_CUTSCENE) continue;
        input_state = {};
        fade_reset();
        ASSERT_EQ(scene_start(i), 1);
        fade_reset();
        cutscene_init();
        fade_reset();
        uint64_t hash = 14695981039346656037ull;
        int t = 0;
        for (; t < 20000 && fade_mode != FADE_OUT; ++t) {
            tick(cutscene_text_active() && !cutscene_text_typing() ? MENU_ACCEPT : 0);
            for (int n = 0; n < CUTSCENE_ACTOR_COUNT; ++n) {
                const CutsceneActor *a = cutscene_actor(n);
                for (const int32_t v : {a->x, a->y}) {
                    hash ^= static_cast<uint32_t>(v);
                    hash *= 1099511628211ull;
                }
            }
        }
        runs.push_back({scene_name_at(i), t, hash});
        cutscene_deinit();
    }
    // Recorded before the positions' arithmetic learned to stop at the edge of its range.
    const Played want[] = {
        {"opening", 1198, 7111282610846063435ull},
        {"drain", 875, 4553146970189784033ull},
        {"ending", 874, 8261833257221878389ull},
    };
    ASSERT_EQ(runs.size(), std::size(want)) << "the opening, the drain and the ending";
    for (size_t i = 0; i < runs.size(); ++i) {
        EXPECT_EQ(runs[i].name, want[i].name);
        EXPECT_EQ(runs[i].ticks, want[i].ticks) << want[i].name;
        EXPECT_EQ(runs[i].hash, want[i].hash) << want[i].name;
    }
}

// Writes an image of w x h pixels into the tree: `ink` where `pattern` says so, else transparent.
void write_image(const DataTree &tree, const std::string &path, int w, int h, uint32_t ink,
                 bool (*pattern)(int x, int y)) {
    std::vector<uint32_t> px(size_t(w * h), 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (pattern(x, y)) px[size_t(y * w + x)] = ink;
    tree.write(path, "");
    ASSERT_EQ(image_write_png_native((tree.base() + "/" + path).c_str(), px.data(), w, h, true), 0);
}

uint32_t at(int x, int y) { return screen_framebuffer[y * 384 + x] & 0xFFFFFF; }

TEST_F(Cutscene, GoldenFrame) {
    for (const char *f : {"graphics/font/charset", "graphics/font/main.png"}) {
        const std::string content = vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/" + f);
        ASSERT_FALSE(content.empty()) << f;
        tree.write(f, content);
    }
    // A flag 8 x 12: a full left column, a top row, the rest empty; the hotspot at its foot.
    write_image(tree, "graphics/cast/flag.png", 8, 12, 0xFFE02020, [](int x, int y) { return x == 0 || y == 0; });
    write_image(tree, "graphics/set/stripe.png", 384, 8, 0xFF20A020, [](int, int) { return true; });
    write_image(tree, "graphics/cutscenes/globe_left.png", 288, 80, 0xFF203050, [](int, int y) { return y < 72; });
    tree.write("graphics/cast/animation", "flag\n- flag 2 11 forever\n");
    tree.write("graphics/set/animation", "stripe\n- stripe 0 0 forever\n");
    tree.write("graphics/set/background", "bgcolor 80c0f0\nlayer stripe 0 200\n");
    start("background set\nsetanim 0 cast flag\nsetpos 0 -100 50\nsetflip 0 hflip\n"
          "setanim 1 cast flag\nsetpos 1 100 50\nsetflip 1 vflip\nwait\ntext left\n",
          "Hi!\n");
    font_reset();
    font_load();
    for (int i = 0; i < 12; ++i) tick();
    ASSERT_STREQ(cutscene_text_typed(), "Hi!\n");

    cutscene_draw();
    if (std::getenv("VEK_SAVE_FRAMES"))
        (void)image_write_png_native("cutscene_golden.png", screen_framebuffer, 384, 240, false);
    EXPECT_EQ(at(5, 150), 0x80C0F0u) << "the background colour";
    EXPECT_EQ(at(5, 204), 0x20A020u) << "its layer";
    // Mirrored: the hotspot column 2 becomes column 5, so the image spans x = 92 - 5 .. 92 + 2 and its
    // full column is the rightmost one.
    const int lx = 192 - 100, fy = 120 + 50;
    EXPECT_EQ(at(lx + 2, fy), 0xE02020u);
    EXPECT_EQ(at(lx + 2, fy - 11), 0xE02020u);
    EXPECT_EQ(at(lx - 5, fy - 11), 0xE02020u) << "the top row reaches left";
    EXPECT_EQ(at(lx + 1, fy - 5), 0x80C0F0u);
    // Upside down: the hotspot row 11 becomes row 0, so the image spans y = 170 .. 181, placed by its
    // height, with its top row at the bottom.
    const int rx = 192 + 100;
    EXPECT_EQ(at(rx - 2, fy), 0xE02020u);
    EXPECT_EQ(at(rx + 5, fy + 11), 0xE02020u) << "the top row, now the bottom";
    EXPECT_EQ(at(rx + 5, fy + 10), 0x80C0F0u);
    EXPECT_EQ(at(rx - 2, fy - 1), 0x80C0F0u);
    // The balloon at (cx - 144, cy - 96), the text inside from (cx - 136, cy - 88).
    EXPECT_EQ(at(48, 24), 0x203050u);
    EXPECT_EQ(at(48 + 287, 24 + 71), 0x203050u);
    int ink = 0;
    for (int y = 32; y < 48; ++y)
        for (int x = 56; x < 80; ++x) ink += at(x, y) != 0x203050u;
    EXPECT_GT(ink, 20) << "the typed text";
    EXPECT_STREQ(reader_pending_text(), "Hi!\n");
    EXPECT_EQ(mediatest::fnv1a(screen_framebuffer, 384 * 240), 12848854280675173738ull);

    font_free();
    font_reset();
}

}  // namespace
