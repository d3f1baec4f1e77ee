// Shared by the tests of the sound, binding and mouse-switch options: the shipped game data mounted
// with its English texts and font, headless SDL with the input module started (real key events go
// through SDL's queue and the frame wait's pump), and one frame run the way the state loop runs it.
#pragma once

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/vfs.h"
#include "engine/media/draw.h"
#include "engine/media/font.h"
#include "engine/media/image.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "engine/media/video.h"
#include "menu_support.h"

namespace optstest {

inline uint64_t frame_hash() {
    uint64_t h = 1469598103934665603ull;
    for (int i = 0; i < screen_width * screen_height; i++)
        for (int b = 0; b < 4; b++) {
            h ^= (screen_framebuffer[i] >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    return h;
}

// VEK_SAVE_FRAMES=1 writes the frame beside the test's working folder, to look at it.
inline void maybe_save(const char *name) {
    if (std::getenv("VEK_SAVE_FRAMES"))
        (void)image_write_png_native((std::string(name) + ".png").c_str(), screen_framebuffer, screen_width,
                                     screen_height, false);
}

inline uint32_t pixel(int x, int y) { return screen_rows[y][x] & 0xFFFFFF; }

class SubOptionsTest : public fronttest::FrontTest {
protected:
    static void SetUpTestSuite() {
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        language_list_load();
        settings.language = 0;
        language_load();
        font_reset();
        font_load();
    }
    static void TearDownTestSuite() {
        font_reset();
        language_set_builtin_texts();
        vfs_deinit();
        vfs_set_base_dir(nullptr);
    }
    void SetUp() override {
        FrontTest::SetUp();
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK), 0) << SDL_GetError();
        input_init();
        input_resolve_joy_defaults();
        pump();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        input_reset();
        fronttest::clear_input();
        state_current = STATE_NONE;
    }
    void TearDown() override {
        input_deinit();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS | SDL_INIT_JOYSTICK);
        state_current = STATE_NONE;
        reader_free_pending();
        FrontTest::TearDown();
    }

    static void pump() {
        SDL_PumpEvents();
        app_pump_events();
    }
    // A key pressed and released inside one pump, as a quick tap arrives.
    static void tap(int scancode) {
        for (int down = 1; down >= 0; down--) {
            SDL_Event event{};
            event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
            event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
            event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
            SDL_PushEvent(&event);
        }
    }
    // One frame of one tick: pump, the state's tick, the input update, the fade step.
    static void frame(void (*tick)()) {
        pump();
        tick();
        input_update();
        fade_step();
    }
    // Lets the fade-in finish so that the menu takes input.
    static void settle(void (*tick)()) {
        for (int i = 0; i < 20; i++) frame(tick);
        fronttest::sounds.clear();
    }
};

}  // namespace optstest
