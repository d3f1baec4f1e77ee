// The sound options: the music test's next and previous over a music folder with gaps, the test track
// playing and the menu music coming back on leaving (dummy audio driver), volume steps and gauge
// clicks, one-switch cycling, and a golden frame.
#include <SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "engine/media/audio.h"
#include "engine/media/menu.h"
#include "engine/media/sound.h"
#include "frontend/options_sound.h"
#include "options_fixture.h"
#include "tests/engine/core/data_tree.h"

namespace {

using fronttest::sounds;
using optstest::SubOptionsTest;

// A data folder whose music holds only a few of the 19 tracks; the shipped files make them real.
class SoundTestFolder : public testing::Test {
protected:
    // Only these four tracks are written to the music folder. Every other track is missing, and
    // stepping must skip over it.
    static constexpr int PRESENT[] = {BGM_PARK, BGM_BOSS, BGM_MENU, BGM_TRAILER};
    void SetUp() override {
        for (int id : PRESENT) {
            // The file name comes from the track's entry in music_names plus the .ogg suffix. It
            // is read from the build output, and an empty read fails the setup for that file.
            const std::string name = std::string("music/") + music_names[id] + ".ogg";
            const std::string bytes = vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/" + name);
            ASSERT_FALSE(bytes.empty()) << name;
            tree.write(name, bytes);
        }
        // The tree is started only after all four files are written.
        tree.start();
        // Resets the music state so nothing is loaded or playing from an earlier test.
        music_reset();
    }
    // Puts the music, the chosen test track and the settings back, so tests after this one do not
    // see this folder's choices.
    void TearDown() override {
        music_reset();
        options_sound_set_track(BGM_NONE);
        settings_defaults();
    }
    vektest::DataTree tree;
};

// One step: the track chosen before, whether next or previous is pressed, and the track expected
// after.
struct StepCase {
    int from;
    bool next;
    int to;
};

// Next from silence gives the first present track, and next from the last present track gives
// silence again; previous runs the same circle the other way. A missing start such as BGM_VIRTUAL
// or BGM_CAVE moves to the nearest present track in the direction of the step.
const StepCase steps[] = {
    {BGM_NONE, true, BGM_PARK},     {BGM_VIRTUAL, true, BGM_PARK},   {BGM_PARK, true, BGM_BOSS},
    {BGM_BOSS, true, BGM_MENU},     {BGM_MENU, true, BGM_TRAILER},   {BGM_TRAILER, true, BGM_NONE},
    {BGM_NONE, false, BGM_TRAILER}, {BGM_TRAILER, false, BGM_MENU},  {BGM_BOSS, false, BGM_PARK},
    {BGM_PARK, false, BGM_NONE},    {BGM_CAVE, false, BGM_PARK},
};

TEST_F(SoundTestFolder, NextAndPreviousSkipMissingTracksAndWrapThroughSilence) {
    for (const StepCase &s : steps) {
        options_sound_set_track(s.from);
        if (s.next) options_sound_track_next();
        else options_sound_track_prev();
        EXPECT_EQ(options_sound_track(), s.to) << s.from << (s.next ? " next" : " prev");
    }
}

TEST_F(SoundTestFolder, TheTestTrackPlaysAndTheMenuMusicReturnsOnLeaving) {
    // Every sound entry is reset to an empty value before audio starts.
    for (int id = 0; id < SND_COUNT; id++) *sound_get(id) = {};
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_EVENTS), 0);
    audio_init();
    // audio_init sets OPT_NO_SOUND when no device opens. The rest of the test needs real playback
    // through the dummy driver, so it stops here if that bit is set.
    ASSERT_EQ(settings.overrides & OPT_NO_SOUND, 0) << "the dummy driver opens";
    // What the options menu does before this screen: the menu music loaded and playing.
    music_load(BGM_MENU);
    music_play(BGM_MENU);
    ASSERT_EQ(music_current(), BGM_MENU);

    options_sound_init();
    // init records the track that was already playing, which is the one deinit brings back.
    EXPECT_EQ(options_sound_playing(), BGM_MENU);
    options_sound_set_track(BGM_NONE);
    // From silence, next picks the first present track, the park track.
    options_sound_track_next();
    options_sound_play_test();
    EXPECT_EQ(music_current(), BGM_PARK);
    EXPECT_TRUE(music_is_loaded(BGM_PARK));

    options_sound_track_next();  // boss: the park track is unloaded as the next test starts
    options_sound_play_test();
    EXPECT_EQ(music_current(), BGM_BOSS);
    EXPECT_FALSE(music_is_loaded(BGM_PARK));

    options_sound_track_next();  // the menu track restarts without a load of its own
    options_sound_play_test();
    EXPECT_EQ(music_current(), BGM_MENU);
    EXPECT_FALSE(music_is_loaded(BGM_BOSS));
    EXPECT_TRUE(music_is_loaded(BGM_MENU));

    options_sound_set_track(BGM_NONE);  // silence stops the music
    options_sound_play_test();
    EXPECT_EQ(music_current(), BGM_NONE);
    // Stopping for silence must not unload the menu track.
    EXPECT_TRUE(music_is_loaded(BGM_MENU)) << "the options menu still needs it";

    options_sound_set_track(BGM_TRAILER);
    options_sound_play_test();
    EXPECT_EQ(music_current(), BGM_TRAILER);

    // Leaving brings the menu music back, but keeps the last test track loaded and remembers it as
    // the choice.
    options_sound_deinit();
    EXPECT_EQ(music_current(), BGM_MENU);
    EXPECT_TRUE(music_is_loaded(BGM_TRAILER)) << "kept until the options screens are left";
    EXPECT_EQ(options_sound_track(), BGM_TRAILER) << "the chosen track is kept for the next visit";

    // A second visit with no test played must leave the menu music as it is.
    options_sound_init();
    options_sound_deinit();
    EXPECT_EQ(music_current(), BGM_MENU) << "a visit without a test leaves the menu music alone";
    // Audio is shut down before the events subsystem it was started after.
    audio_quit();
    SDL_QuitSubSystem(SDL_INIT_EVENTS);
}

// One volume step: the volume before, the step function, and the volume expected after.
struct VolumeCase {
    int from;
    void (*step)();
    int to;
};

// Steps are 5 in size. Going up past 100 wraps to 0, so 98 also gives 0 rather than 100. Going
// down below 0 wraps to 100, so 3 gives 100, while 5 gives 0 and 7 gives 2.
const VolumeCase volumes[] = {
    {50, options_sound_bgm_up, 55},  {95, options_sound_bgm_up, 100}, {100, options_sound_bgm_up, 0},
    {98, options_sound_bgm_up, 0},   {50, options_sound_bgm_down, 45}, {5, options_sound_bgm_down, 0},
    {0, options_sound_bgm_down, 100}, {3, options_sound_bgm_down, 100}, {7, options_sound_bgm_down, 2},
};

TEST_F(SubOptionsTest, VolumeStepsWrapAndStayInRange) {
    for (const VolumeCase &v : volumes) {
        // The setting is an 8-bit value, so each table value is cast before it is stored.
        settings.bgm_volume = static_cast<uint8_t>(v.from);
        v.step();
        EXPECT_EQ(settings.bgm_volume, v.to) << v.from;
    }
    // The effects volume has the same steps.
    settings.sfx_volume = 100;
    options_sound_sfx_up();
    EXPECT_EQ(settings.sfx_volume, 0);
    options_sound_sfx_down();
    EXPECT_EQ(settings.sfx_volume, 100);
}

// One click, given as an offset from the screen centre, with the music and effects volumes
// expected after it.
struct ClickCase {
    int dx, dy;  // from the screen centre
    int bgm, sfx;
};

// The music gauge answers for y from cy-24 to cy-9, and the effects gauge for y from cy+12 to
// cy+27. Across x, cx-90 to cx-81 sets 0, and each later 10 pixels adds 5, so cx+0 gives 45, cx+22
// gives 55, and cx+112 to cx+119 give 100. Clicks outside these bounds change nothing.
const ClickCase clicks[] = {
    {-90, -24, 0, 70},  {-81, -24, 0, 70},  {-80, -24, 5, 70},  {-78 + 190, -9, 100, 70}, {119, -16, 100, 70},
    {-91, -24, 40, 70}, {120, -24, 40, 70}, {0, -25, 40, 70},   {0, -8, 40, 70},          {0, 12, 40, 45},
    {-90, 27, 40, 0},   {0, 28, 40, 70},    {22, 20, 40, 55},
};

TEST_F(SubOptionsTest, ClickingAGaugeSetsItsVolume) {
    options_sound_init();
    const int cx = screen_center_x, cy = screen_center_y;
    for (const ClickCase &c : clicks) {
        // Both volumes start at 40 and 70 for every row, so a row's expected values show whether
        // the click hit a gauge.
        settings.bgm_volume = 40;
        settings.sfx_volume = 70;
        sounds.clear();
        input_state.mouse_flags = MOUSE_INSIDE | MOUSE_CLICK;
        input_state.mouse_x = cx + c.dx;
        input_state.mouse_y = cy + c.dy;
        options_sound_tick();
        EXPECT_EQ(settings.bgm_volume, c.bgm) << c.dx << "," << c.dy;
        EXPECT_EQ(settings.sfx_volume, c.sfx) << c.dx << "," << c.dy;
        // A click that changes a volume plays SND_OK once, and a miss plays none. Clicking the 0
        // end from 40 counts as a change.
        const bool changed = c.bgm != 40 || c.sfx != 70;
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), SND_OK), changed ? 1 : 0) << c.dx << "," << c.dy;
    }
    fronttest::clear_input();
}

TEST_F(SubOptionsTest, OneSwitchCyclingStepsVolumesFastAndTracksSlowly) {
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    settings.menu_delay = 10;
    settings.bgm_volume = 5;
    options_sound_init();
    menu_selection = 3;
    // A tap on slot 3, the music volume, starts the cycling. The input is cleared at once so the
    // later ticks run with no press.
    input_state.switch_bits = SWITCH_TAP;
    options_sound_tick();
    fronttest::clear_input();
    ASSERT_TRUE(options_sound_cycling());
    std::vector<int> seen;
    for (int t = 0; t < 20; t++) {
        options_sound_tick();
        seen.push_back(settings.bgm_volume);
    }
    // The first step after a full delay, then one every half delay; 0 wraps to 100.
    EXPECT_EQ(seen[8], 5);
    EXPECT_EQ(seen[9], 0);
    EXPECT_EQ(seen[13], 0);
    EXPECT_EQ(seen[14], 100);
    EXPECT_EQ(seen[19], 95);
    // A second tap stops the cycling and confirms the value with SND_OK.
    input_state.switch_bits = SWITCH_TAP;
    sounds.clear();
    options_sound_tick();
    EXPECT_FALSE(options_sound_cycling());
    EXPECT_EQ(sounds, std::vector<int>{SND_OK});
    fronttest::clear_input();

    // On the music test a full delay per track, and the stopping press plays the track shown.
    options_sound_set_track(BGM_NONE);
    menu_selection = 0;
    options_sound_start_cycling();
    for (int t = 0; t < 20; t++) options_sound_tick();
    const int shown = options_sound_track();
    EXPECT_NE(shown, BGM_NONE);
    // A hold start stops the cycling on the music test, and the track it stopped on becomes the
    // one playing.
    input_state.switch_bits = SWITCH_HOLD_START;
    options_sound_tick();
    fronttest::clear_input();
    EXPECT_EQ(options_sound_playing(), shown);
    // Deinit and the music reset stop the playback this test started. The track choice goes back
    // to silence for later tests.
    options_sound_deinit();
    music_reset();
    options_sound_set_track(BGM_NONE);
}

TEST_F(SubOptionsTest, SoundGoldenFrame) {
    options_sound_load_graphics();
    settings.bgm_volume = 35;
    settings.sfx_volume = 100;
    settings.sound_flags |= SOUND_STEREO;
    // The cave track is chosen so the arrow caption below has a name to speak.
    options_sound_set_track(BGM_CAVE);
    options_sound_init();
    menu_selection = 3;
    for (int i = 0; i < 8; i++) options_sound_tick();
    reader_free_pending();
    options_sound_draw();
    optstest::maybe_save("sound_options");
    const int cx = screen_center_x, cy = screen_center_y;
    // Seven music segments lit (35 / 5), the eighth empty; the glint and the outline of the first.
    EXPECT_EQ(optstest::pixel(cx - 78 + 60 + 3, cy - 24 + 8), 0xA0E800u);
    EXPECT_EQ(optstest::pixel(cx - 78 + 70 + 3, cy - 24 + 8), 0x404040u);
    EXPECT_EQ(optstest::pixel(cx - 78 + 1, cy - 24 + 3), 0xFFFFFFu);
    EXPECT_EQ(optstest::pixel(cx - 78 - 1, cy - 24), 0x000000u);
    // The effects gauge starts 190 pixels right of the music gauge and 36 lower. At 100, even its
    // first segment must be lit.
    EXPECT_EQ(optstest::pixel(cx - 78 + 190 + 3, cy + 12 + 8), 0xFF6000u) << "effects at 100: all lit";
    EXPECT_STREQ(reader_pending_text(), "Music volume: 35");
    EXPECT_EQ(optstest::frame_hash(), 3265984858353772550ull);
    menu_selection = 1;
    // The queued caption is dropped so the next draw's caption is read alone.
    reader_free_pending();
    options_sound_draw();
    EXPECT_STREQ(reader_pending_text(), "Deep Cave") << "the arrows speak the track's name";
    options_sound_deinit();
    options_sound_free_graphics();
    music_reset();
    options_sound_set_track(BGM_NONE);
}

// In audio mode the layout leaves out slots 1 and 2, the arrows, and keeps every other slot.
// Clearing the flag and laying out again brings slot 1 back.
TEST_F(SubOptionsTest, AudioModeLeavesOutTheArrowButtons) {
    settings.flags |= FLAG_AUDIO_MODE;
    options_sound_layout();
    EXPECT_FALSE(menu_slot_in_use(1));
    EXPECT_FALSE(menu_slot_in_use(2));
    for (int slot : {0, 3, 4, 5, 6, 7}) EXPECT_TRUE(menu_slot_in_use(slot)) << slot;
    // The mask is cast to 8 bits to match the width of settings.flags.
    settings.flags &= static_cast<uint8_t>(~FLAG_AUDIO_MODE);
    options_sound_layout();
    EXPECT_TRUE(menu_slot_in_use(1));
}

}  // namespace
