// A cutscene played: the input, split at a line "%%", is the script "cutscenes/fuzz" and its text
// file. The state starts as the scene list starts it (the loading job compiles the script and loads
// what it names), then runs for some hundreds of ticks with each message accepted once typed, and is
// drawn now and then. The sets and backgrounds our own cutscenes name exist here, small.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/media/background.h"
#include "engine/media/font.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "game/flow/cutscene.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"

namespace {
// Upper bound on ticks; the loop also ends as soon as the cutscene starts a fade-out.
constexpr int TICKS = 600;
// Draws at t = 0, 97, 194, ... 582, seven times, plus the final draw after the loop.
constexpr int DRAW_EVERY = 97;
// Sets given two images and the shared animation script in LLVMFuzzerInitialize; STAGES get a sky
// image and background.
constexpr const char *CAST[] = {"vek", "cut_evil", "cut_ruby", "cut_robot"};
constexpr const char *STAGES[] = {"cut_drain", "cut_home", "cut_park"};

// Frame callback handed to loading; always returns 1.
int one_frame() { return 1; }

void play() {
    vekfuzz::vfs_up();
    // The one-entry language list and the scene list are loaded once and kept across inputs; entry
    // 0 is the only language.
    if (language_count() == 0) (void)language_list_load();
    settings.language = 0;
    if (scene_count() == 0) scene_list_load();
    fade_reset();
    // Scene 0 is the cutscene "fuzz"; any result other than 1 ends this input without playing.
    if (scene_start(0) != 1) return;
    fade_reset();
    // Set before cutscene_init, whose loading job compiles the script and loads what it names.
    loading_set_no_thread(1);
    cutscene_init();
    // Clears fades left by the steps above, so the loop's FADE_OUT check sees only fades the
    // cutscene itself starts.
    fade_reset();
    for (int t = 0; t < TICKS && fade_mode != FADE_OUT; t++) {
        // Set fresh every tick: accept is pressed only while a message is shown and fully typed,
        // otherwise nothing is held.
        input_state.menu_bits = cutscene_text_active() && !cutscene_text_typing() ? MENU_ACCEPT : 0;
        cutscene_tick();
        if (t % DRAW_EVERY == 0) cutscene_draw();
    }
    cutscene_draw();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    // Scene 0 is the fuzzed cutscene, followed by one level.
    vekfuzz::write("system/scenes", "cutscene fuzz\nlevel one \"One\"\nend\n");
    vekfuzz::write("system/languages", "fz fuzz \"Fuzz\"\n");
    vekfuzz::write("languages/fuzz.ini", "[error]\ntitle = Error\n");
    // One script shared by every cast set, giving it the animation names the cutscenes use, over
    // images a and b.
    const std::string anims = "idle\n- a 2 11 forever\nidle_ingame\n- a 0 0 4\n- b 3 3 4 vflip\nrun\n- b 8 16 3\n"
                              "> a 8 16 3 hflip\njump\n- b 0 0 2\nangry_ingame\n- a 1 1 forever\nlaugh\n- b 0 0 5\n"
                              "talk\n- a 0 0 6\n- b 0 0 6\nscared\n- b 4 4 forever hvflip\nbroken\n- a 0 0 1\n"
                              "fly\n- b 2 2 forever\n";
    for (const char *set : CAST) {
        vekfuzz::write_png(std::string("graphics/") + set + "/a.png", 8, 12);
        vekfuzz::write_png(std::string("graphics/") + set + "/b.png", 16, 24);
        vekfuzz::write(std::string("graphics/") + set + "/animation", anims);
    }
    for (const char *set : STAGES) {
        vekfuzz::write_png(std::string("graphics/") + set + "/sky.png", 32, 16);
        vekfuzz::write(std::string("graphics/") + set + "/animation", "sky\n- sky 0 0 forever\n");
        vekfuzz::write(std::string("graphics/") + set + "/background",
                       "bgcolor 304050\nlayer sky 0 20 repeat 32 0 speed 64 0\n");
    }
    // The four globe pictures, 288 by 80 pixels.
    for (const char *globe : {"globe_nowhere", "globe_left", "globe_middle", "globe_right"})
        vekfuzz::write_png(std::string("graphics/cutscenes/") + globe + ".png", 288, 80);
    // Two glyph rows on the one font page, so text in the messages can be measured and drawn.
    vekfuzz::write("graphics/font/charset", "main\n- 0 0 8 > 20 21 2E 3F 41 42 43 61 62 63 E9\n- 1 0 9 > 44 45\n");
    vekfuzz::write_png("graphics/font/main.png", 64, 32);
    video_set_logical_size(384, 240, 1);
    loading_set_frame_fn(one_frame);
    // The font is loaded once here and kept for every input.
    vekfuzz::guarded([] {
        vekfuzz::vfs_up();
        font_load();
    });
    return 0;
}

// After each input, cutscene, input, fade, next state and settings are reset so every input starts
// alike.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Splits the input at a "%%" line into the script and its text file.
    vekfuzz::write_split(data, size, "cutscenes/fuzz", "cutscenes/fuzz.fz");
    save_set_name("fuzz");
    vekfuzz::guarded([] { play(); });
    cutscene_deinit();
    input_state = {};
    fade_reset();
    state_next = STATE_NONE;
    settings_defaults();
    return 0;
}
