// Shared by the front-end tests: the UI sounds made audible to a recorder (each played id is
// logged through the audio module's capture log), a clean input block, and a log of callbacks.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/media/audio.h"
#include "engine/media/input.h"
#include "engine/media/menu.h"
#include "engine/media/sound.h"
#include "engine/media/video.h"

namespace fronttest {

inline std::vector<int> sounds;
inline std::vector<std::string> calls;

inline int always_recording() { return 1; }
inline void log_sound(int id, int32_t, int32_t, int, uint64_t, int) { sounds.push_back(id); }

inline int16_t silence[4] = {};

// Clears the per-tick input and the mouse (outside the window).
inline void clear_input() {
    input_state.menu_bits = 0;
    input_state.switch_bits = 0;
    input_state.mouse_flags = 0;
    input_state.mouse_x = -1;
    input_state.mouse_y = -1;
    input_state.idle = 0;
    input_state.debug_keys = 0;
}

class FrontTest : public testing::Test {
protected:
    void SetUp() override {
        app_note_main_thread();
        settings_defaults();
        fade_reset();
        video_set_logical_size(384, 240, 1);
        clear_input();
        sounds.clear();
        calls.clear();
        for (int id = 0; id < SND_COUNT; id++) {
            Sound *s = sound_get(id);
            s->samples = silence;
            s->frames = 1;
        }
        audio_set_capture_log(always_recording, log_sound, nullptr);
    }
    void TearDown() override {
        audio_set_capture_log(nullptr, nullptr, nullptr);
        for (int id = 0; id < SND_COUNT; id++) *sound_get(id) = {};
        audio_reset_voices();
        clear_input();
        fade_reset();
        settings_defaults();
    }
};

}  // namespace fronttest
