// The audio device: opening with the dummy driver, and a driver that cannot open.
#include <gtest/gtest.h>

#include <SDL.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/settings.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"
#include "vektest.h"

namespace {

class AudioDevice : public ::testing::Test {
protected:
    void SetUp() override {
        settings_defaults();
        settings.overrides = 0;
        settings_runtime_overrides = 0;
    }
    void TearDown() override {
        audio_quit();
        setenv("SDL_AUDIODRIVER", "dummy", 1);
        settings.overrides = 0;
        settings_runtime_overrides = 0;
    }
};

TEST_F(AudioDevice, OpensWithTheDummyDriverAndShutsDownTwice) {
    audio_init();
    EXPECT_EQ(settings.overrides & OPT_NO_SOUND, 0);
    EXPECT_EQ(settings_runtime_overrides & OPT_NO_SOUND, 0);
    EXPECT_NE(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    // No game data is mounted: every sound stays missing and the game runs silent.
    for (int i = 0; i < SND_COUNT; ++i) EXPECT_EQ(sound_get(i)->samples, nullptr) << sound_names[i];
    sound_play_ui(SND_JUMP);
    EXPECT_EQ(audio_voice_next(), 0);
    audio_quit();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    audio_quit();
}

// The device's thread opens the stream while the main thread asks what plays: the main thread reads
// the music's state only inside the audio lock (the thread sanitizer reported the read once).
TEST_F(AudioDevice, TheMusicIsAskedForUnderTheLockWhileTheDevicePlaysIt) {
    audio_init();
    ASSERT_EQ(settings.overrides & OPT_NO_SOUND, 0);
    const std::string track = vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/testdata/audio/short_loop.ogg");
    ASSERT_FALSE(track.empty());
    uint8_t *data = static_cast<uint8_t *>(std::malloc(track.size()));
    std::memcpy(data, track.data(), track.size());
    music_set_track(BGM_MENU, data, track.size());
    music_play(BGM_MENU);
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    bool opened = false;
    while (!opened && std::chrono::steady_clock::now() < give_up) {
        EXPECT_EQ(music_current(), BGM_MENU);
        audio_lock();
        opened = !(music_stream_flags() & MUSIC_RESTART);
        audio_unlock();
    }
    EXPECT_TRUE(opened) << "the device never mixed";
    EXPECT_EQ(music_current(), BGM_MENU);
    music_unload_all();
    EXPECT_EQ(music_current(), BGM_NONE);
}

TEST_F(AudioDevice, ADeviceThatCannotOpenSilencesThisRunOnly) {
    setenv("SDL_AUDIODRIVER", "no_such_driver", 1);
    audio_init();
    EXPECT_NE(settings.overrides & OPT_NO_SOUND, 0);
    EXPECT_NE(settings_runtime_overrides & OPT_NO_SOUND, 0) << "the settings file must not keep it";
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
}

TEST_F(AudioDevice, SoundSwitchedOffNeverTouchesTheDevice) {
    settings.overrides = OPT_NO_SOUND;
    audio_init();
    EXPECT_EQ(SDL_WasInit(SDL_INIT_AUDIO), 0u);
    EXPECT_EQ(settings_runtime_overrides, 0) << "the player's own choice is no failure";
}

}  // namespace
