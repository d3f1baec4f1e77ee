// The options screens through the real state table under the dummy video driver, driven by key
// presses: title -> options -> video options (a larger window) -> options -> video options (page 2:
// the backgrounds off) -> options -> gameplay -> language select -> gameplay -> options -> title. Each entry notes whether a loading job ran, which music
// started, whether the settings file was written since the last entry and which window is open. Its
// own test program, since the run ends in the program's shut-down.
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/timer.h"
#include "engine/media/audio.h"
#include "engine/media/font.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "engine/media/video.h"
#include "game/flow/scenes.h"
#include "tests/launcher/shipped_home.h"
#include "tests/frontend/shipped_run.h"
#include "vektest.h"

namespace {

struct Entry {
    int state;
    bool loaded;      // a loading job ran in this state's init
    bool saved;       // the settings file was written since the previous entry
    uint32_t window;  // SDL's window id
    int window_w, window_h;
};

std::vector<Entry> entries;
std::vector<int> music_started;
std::string options_file;
int frames_in_state = 0;
int last_state = STATE_NONE;
size_t key_index = 0;

// The keys pressed in each visit, in order of the visits.
const std::vector<std::vector<SDL_Scancode>> VISIT_KEYS = {
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN},          // title: to options
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN},                              // options: to video
    {SDL_SCANCODE_UP, SDL_SCANCODE_RIGHT, SDL_SCANCODE_ESCAPE},             // 16:10, one step larger, back
    {SDL_SCANCODE_RIGHT, SDL_SCANCODE_RETURN},                              // to video again
    {SDL_SCANCODE_LEFT, SDL_SCANCODE_RETURN, SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE},  // page 2, backgrounds
    {SDL_SCANCODE_RETURN},                                                  // options: to gameplay
    {SDL_SCANCODE_DOWN, SDL_SCANCODE_DOWN, SDL_SCANCODE_RETURN},            // to the language select
    {SDL_SCANCODE_RETURN},                                                  // English, back to gameplay
    {SDL_SCANCODE_ESCAPE},                                                  // gameplay: to the options
    {SDL_SCANCODE_ESCAPE},                                                  // options: to the title
    {},                                                                     // title: the run ends
};

int always_recording() { return 1; }
int loading_frame() { return 1; }
void log_music(int id) { music_started.push_back(id); }

int scripted_frame() {
    reader_flush();
    if (state_current != last_state) {
        last_state = state_current;
        frames_in_state = 0;
        key_index = 0;
        Entry e{};
        e.state = state_current;
        e.loaded = loading_get_progress() == LOADING_PROGRESS_FULL;
        e.saved = std::remove(options_file.c_str()) == 0;
        e.window = SDL_GetWindowID(video_window);
        SDL_GetWindowSize(video_window, &e.window_w, &e.window_h);
        entries.push_back(e);
        loading_set_progress(0, 1);
    }
    frames_in_state++;
    const size_t visit = entries.size() - 1;
    if (visit >= VISIT_KEYS.size() || frames_in_state > 2000) app_quit_requested = 1;
    if (visit >= VISIT_KEYS.size() - 1) app_quit_requested = 1;
    const bool settled = fade_mode == FADE_IDLE && frames_in_state > 20 && frames_in_state % 6 == 0;
    if (settled && visit < VISIT_KEYS.size() && key_index < VISIT_KEYS[visit].size()) {
        const SDL_Scancode key = VISIT_KEYS[visit][key_index++];
        input_on_key(key, 1);
        input_on_key(key, 0);
    }
    return 1;
}

TEST(OptionsFlow, LoadsOnceStartsTheMusicOnceSavesOnLeavingAndRecreatesTheWindowForPageOne) {
    launchertest::ShippedHome home;
    options_file = home.options_path();
    language_list_load();
    settings.language = 0;
    settings.width = 768;
    settings.height = 480;
    settings.video_flags |= VIDEO_BACKGROUND;
    language_load();
    ASSERT_EQ(SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO), 0) << SDL_GetError();
    walktest::open_game();
    audio_set_capture_log(always_recording, nullptr, log_music);

    const int status = walktest::run_states(STATE_TITLE, scripted_frame, loading_frame);
    audio_set_capture_log(nullptr, nullptr, nullptr);

    EXPECT_EQ(status, 0);
    std::string states, loads, saves;
    for (const Entry &e : entries) {
        states += std::to_string(e.state) + " ";
        loads += e.loaded ? 'L' : '-';
        saves += e.saved ? 'S' : '-';
    }
    EXPECT_EQ(states, "3 5 7 5 7 5 6 13 6 5 3 ");
    // The title loads on every entry; the options load once for the whole stay, the language select
    // behind the gameplay options included.
    EXPECT_EQ(loads, "LL--------L");
    // Written each time state 5 is left: into the video options twice, into the gameplay options, and
    // out to the title; never on the way back to it.
    EXPECT_EQ(saves, "--S-S-S---S");
    EXPECT_EQ(music_started, (std::vector<int>{13, 14, 13}));

    ASSERT_EQ(entries.size(), 11u);
    // Page 1: one step larger at 16:10, from 768 x 480 to 1152 x 720, in a new window.
    EXPECT_EQ(entries[2].window_w, 768);
    EXPECT_EQ(entries[3].window_w, 1152);
    EXPECT_EQ(entries[3].window_h, 720);
    EXPECT_NE(entries[3].window, entries[2].window);
    // Page 2 changes a setting but keeps the window.
    EXPECT_EQ(entries[5].window, entries[4].window);
    EXPECT_EQ(entries[5].window_w, 1152);
    EXPECT_EQ(settings.video_flags & VIDEO_BACKGROUND, 0);
    // The file the quit wrote holds the new size.
    const std::string saved = vektest::read_file(options_file);
    EXPECT_NE(saved.find("1152"), std::string::npos) << saved;
}

}  // namespace
