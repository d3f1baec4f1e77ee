// Attract mode through the real state table and the shipped data: the title starts a demo on its
// own, the demo plays to the end of its recording whatever keys and switch taps come (a one-switch
// player's five taps would pause a live game), its level's goal leads back to the title, which
// comes back with the next demo, and the savegame is never touched. And a debug capture started on
// the title is finished, with its sound file, by the state change that the demo brings.
#include <SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/media/capture.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "engine/media/video.h"
#include "game/flow/ingame.h"
#include "game/flow/replay.h"
#include "game/flow/savegame.h"
#include "tests/frontend/shipped_run.h"
#include "tests/launcher/shipped_home.h"
#include "tools/demo_end.h"
#include "vektest.h"

namespace {

struct Run {
    std::string visited;
    int last_state = STATE_NONE;
    int frames = 0;
    int frames_in_state = 0;
    int demo_frames = 0;
    int furthest_step = 0;
    int demos_seen = 0;
    unsigned first_demo = 0;
    unsigned second_demo = 0;
    int taps_sent = 0;
    int switch_down_frame = -1;
    bool paused = false;
    // The capture walk.
    bool capture_walk = false;
    bool recording_when_demo_began = true;
    uint32_t captured_frames = 0;
    std::string wav_when_demo_began;
};
Run run;
std::string videos_folder;

void frame_counts() {
    if (state_current != run.last_state) {
        run.last_state = state_current;
        run.frames_in_state = 0;
        run.visited += std::to_string(state_current) + " ";
    }
    run.frames++;
    run.frames_in_state++;
}

// The switch (Space) down for one frame at a time: five taps, four frames apart, once the demo runs.
void switch_taps() {
    if (run.switch_down_frame >= 0 && run.frames_in_state > run.switch_down_frame) {
        input_on_key(SDL_SCANCODE_SPACE, 0);
        run.switch_down_frame = -1;
    } else if (run.frames_in_state > 200 && run.frames_in_state % 4 == 0 && run.taps_sent < 5) {
        input_on_key(SDL_SCANCODE_SPACE, 1);
        run.switch_down_frame = run.frames_in_state;
        run.taps_sent++;
    }
    // Any key ends a demo outside attract mode.
    if (run.frames_in_state == 300) input_on_key(SDL_SCANCODE_RETURN, 1);
    if (run.frames_in_state == 301) input_on_key(SDL_SCANCODE_RETURN, 0);
}

int attract_frame() {
    video_present();
    reader_flush();
    frame_counts();
    if (state_current == STATE_INGAME) {
        if (run.frames_in_state == 1) {
            run.demos_seen++;
            (run.demos_seen == 1 ? run.first_demo : run.second_demo) = replay_demo_number();
        }
        run.demo_frames++;
        if (replay_position() > run.furthest_step) run.furthest_step = replay_position();
        if (game_is_paused()) run.paused = true;
        switch_taps();
    }
    // Back on the title after a demo, with the next one loaded: done.
    if (state_current == STATE_TITLE && run.demos_seen == 1 && run.frames_in_state > 30) {
        run.second_demo = replay_demo_number();
        app_quit_requested = 1;
    }
    if (run.frames > 6000) app_quit_requested = 1;
    app_pump_events();
    return 1;
}

// The capture key once the title has settled; the first frame of the demo sees what its start left.
int capture_frame_hook() {
    video_present();
    reader_flush();
    frame_counts();
    if (state_current == STATE_TITLE && run.frames_in_state == 60) {
        for (int key : {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F12}) input_on_key(key, 1);
    }
    if (state_current == STATE_TITLE && run.frames_in_state == 61) {
        for (int key : {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F12}) input_on_key(key, 0);
    }
    if (state_current == STATE_INGAME && run.frames_in_state == 1) {
        run.recording_when_demo_began = capture_is_recording();
        run.captured_frames = capture_frame_count();
        run.wav_when_demo_began = vektest::read_file(videos_folder + "/audio.wav");
        app_quit_requested = 1;
    }
    if (run.frames > 3000) app_quit_requested = 1;
    app_pump_events();
    return 1;
}

class AttractWalk : public ::testing::Test {
protected:
    void SetUp() override {
        run = {};
        settings.mode_ext |= MODE_ATTRACT;
        ASSERT_TRUE(walktest::open_shipped_game(0));
        replay_reset();
        videos_folder = home.home() + "/.local/share/veltrano/tarvine/videos";
    }
    void TearDown() override {
        app_quit_requested = 0;
        replay_reset();
        settings_defaults();
    }
    launchertest::ShippedHome home;
};

TEST_F(AttractWalk, TheTitleADemoToItsEndAndTheTitleAgainWithTheSavegameUntouched) {
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    save_set_scene(1);
    const std::string save_file = home.home() + "/.local/share/veltrano/tarvine/" +
                                  std::string(save_get_path()).substr(std::string("savedata/").size());
    const std::string saved = vektest::read_file(save_file);
    ASSERT_EQ(saved.size(), SAVE_FILE_SIZE);

    const int status = walktest::run_states(STATE_TITLE, attract_frame, walktest::loading_frame);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.visited, "3 0 3 ");
    EXPECT_EQ(run.first_demo, 1u);
    EXPECT_EQ(run.second_demo, 2u) << "the next visit of the title loads the next demo";
    EXPECT_EQ(run.taps_sent, 5);
    EXPECT_FALSE(run.paused) << "taps never pause a demo";
    // The recording ends where its level does (the goal, before the recording's full length).
    int recorded_end = 0;
    uint64_t recorded_hash = 0;
    const std::string note = std::string(VEK_OUTPUT_DIR) + "/demodata/demo1.end";
    ASSERT_EQ(demo_end_read(note.c_str(), &recorded_end, &recorded_hash), 0) << note;
    EXPECT_GE(run.furthest_step, recorded_end) << "neither keys nor taps end it in attract mode";
    EXPECT_GE(run.demo_frames, recorded_end);
    EXPECT_EQ(vektest::read_file(save_file), saved);
}

TEST_F(AttractWalk, TheDemoThatEndsTheTitleFinishesACaptureFirst) {
    settings.mode |= MODE_DEBUG;
    const int status = walktest::run_states(STATE_TITLE, capture_frame_hook, walktest::loading_frame);

    EXPECT_EQ(status, 0);
    EXPECT_EQ(run.visited, "3 0 ");
    EXPECT_FALSE(run.recording_when_demo_began);
    // From the key to the title's last frame: about its 450 ticks of waiting less the 60 before it.
    EXPECT_GT(run.captured_frames, 300u);
    EXPECT_LT(run.captured_frames, 500u);
    EXPECT_EQ(run.wav_when_demo_began.size(), size_t(run.captured_frames) * 2940 + 44);
    int pictures = 0;
    for (const auto &e : std::filesystem::directory_iterator(videos_folder))
        pictures += e.path().extension() == ".png";
    EXPECT_EQ(pictures, int((run.captured_frames + 1) / 2));
}

}  // namespace
