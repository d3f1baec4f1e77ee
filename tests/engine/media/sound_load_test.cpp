// Start-up's threaded loading of the sound table against sound_load one sound at a time, over a data
// folder with good, cut-short, broken and missing sounds, at several thread counts and in the beeper
// mode; sound_get waits for the decoding.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

std::string shipped_sound(const char *name) {
    return vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/sounds/" + name + ".ogg");
}

std::string sound_path(int id) { return std::string("sounds/") + sound_names[id] + ".ogg"; }

void free_table() {
    for (int i = 0; i < SND_COUNT; ++i) sound_free(sound_get(i));
}

void expect_same(const Sound &want, const Sound &got, const char *name) {
    SCOPED_TRACE(name);
    EXPECT_EQ(got.frames, want.frames);
    EXPECT_EQ(got.step, want.step);
    EXPECT_EQ(got.flags, want.flags);
    ASSERT_EQ(got.samples == nullptr, want.samples == nullptr);
    if (!want.samples) return;
    const size_t channels = (want.flags & SOUND_TWO_CHANNELS) ? 2 : 1;
    EXPECT_EQ(std::memcmp(got.samples, want.samples, want.frames * channels * sizeof(int16_t)), 0);
}

TEST(SoundLoadAll, ThreadedTableMatchesLoadingOneByOne) {
    app_note_main_thread();
    vektest::DataTree tree;
    for (const char *name : {"jump", "logo", "goal", "hurt", "cheat"}) tree.write(std::string("sounds/") + name + ".ogg", shipped_sound(name));
    tree.write("sounds/fall.ogg", shipped_sound("big_explosion").substr(0, 3000));  // cut short
    tree.write("sounds/crash.ogg", "OggS but nothing after it");                     // broken
    tree.start();

    for (const bool beeper : {false, true}) {
        settings.extra_modes = beeper ? EXTRA_BEEPER : 0;
        std::vector<Sound> want(SND_COUNT);
        for (int i = 0; i < SND_COUNT; ++i) sound_load(sound_path(i).c_str(), &want[i]);
        ASSERT_NE(want[SND_JUMP].samples, nullptr);
        ASSERT_NE(want[SND_LOGO].samples, nullptr);
        EXPECT_EQ(want[SND_CRASH].samples, nullptr);
        EXPECT_EQ(want[SND_SKID].samples, nullptr);

        for (const int threads : {1, 3, 0}) {
            for (const bool in_background : {false, true}) {
                SCOPED_TRACE(std::string(beeper ? "beeper, " : "") + std::to_string(threads) + " threads" +
                             (in_background ? ", in the background" : ""));
                if (in_background)
                    sound_load_start(threads);
                else
                    sound_load_all(threads);
                for (int i = 0; i < SND_COUNT; ++i) expect_same(want[i], *sound_get(i), sound_names[i]);
                free_table();
            }
        }
        for (Sound &s : want) sound_free(&s);
    }
    settings.extra_modes = 0;
}

TEST(SoundLoadAll, AQuitWhileDecodingWaitsAndFreesEverySound) {
    app_note_main_thread();
    vektest::DataTree tree;
    tree.write("sounds/logo.ogg", shipped_sound("logo"));
    tree.start();
    settings.extra_modes = 0;
    sound_load_start(0);
    // audio_quit frees the table through sound_get, which waits for the threads first.
    audio_quit();
    for (int i = 0; i < SND_COUNT; ++i) EXPECT_EQ(sound_record(i)->samples, nullptr) << sound_names[i];
}

}  // namespace
