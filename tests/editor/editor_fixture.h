// Shared by the editor's tests: the built game data mounted with its texts and a loading screen that
// takes one frame, for the suite; the editor state entered from the title screen with no input, and
// left again, for each test.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>

#include "editor/editor.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/input.h"
#include "engine/media/video.h"

namespace edtest {

inline int one_frame() { return 1; }

class EditorFixture : public testing::Test {
protected:
    static void SetUpTestSuite() { mount_data(-1); }
    static void TearDownTestSuite() { unmount_data(); }

    // The built data with the texts of `language` (-1: the defaults' choice).
    static void mount_data(int language) {
        app_note_main_thread();
        loading_set_frame_fn(one_frame);
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        language_list_load();
        settings.language = language;
        language_load();
    }
    static void unmount_data() {
        vfs_deinit();
        loading_set_frame_fn(nullptr);
    }

    // No keys, no typed text and the pointer outside the window.
    static void clear_input() {
        std::free(input_state.text);
        input_state = {};
        input_state.mouse_x = -1;
        input_state.mouse_y = -1;
    }
    // The editor as the title screen's menu starts it, at a logical size of w x h.
    static void editor_start(int w, int h) {
        settings_defaults();
        fade_reset();
        video_set_logical_size(w, h, 1);
        clear_input();
        state_previous = STATE_TITLE;
        editor_init();
        fade_reset();
    }
    static void editor_stop() {
        state_next = STATE_TITLE;
        editor_deinit();
    }
};

// The editor running at 384 x 240 for each test, as the title screen starts it, with the native
// mount and the input cleared again after it.
class EditorRunning : public EditorFixture {
protected:
    void SetUp() override { editor_start(384, 240); }
    void TearDown() override {
        editor_stop();
        vfs_unmount_drives();
        clear_input();
    }
};

}  // namespace edtest
