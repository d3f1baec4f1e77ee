// The shipped sounds and music: every name of the two tables has its file, and every file decodes
// into what the mixer and the beeper mode need.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"
#include "tests/engine/media/decode_bytes.h"
#include "vektest.h"

namespace {

Sound decode_file(const std::string &path) {
    return vektest::decode_bytes(vektest::read_file(path));
}

std::string shipped(const char *folder, const char *name) {
    return std::string(VEK_OUTPUT_DIR) + "/" + folder + "/" + name + ".ogg";
}

class ShippedAudio : public ::testing::Test {
protected:
    void SetUp() override {
        settings_defaults();
        settings.extra_modes = 0;
    }
};

TEST_F(ShippedAudio, EverySoundDecodesAndSurvivesTheBeeper) {
    for (int id = 0; id < SND_COUNT; ++id) {
        SCOPED_TRACE(sound_names[id]);
        Sound s = decode_file(shipped("sounds", sound_names[id]));
        ASSERT_NE(s.samples, nullptr);
        EXPECT_EQ(s.step, 65536u) << "authored at the output rate";
        EXPECT_GE(s.frames, 44100u / 60);
        EXPECT_LE(s.frames, 44100u * 3) << "the logo screen lasts 3 seconds";
        if (std::strncmp(sound_names[id], "speak_", 6) == 0) {
            EXPECT_LE(s.frames, 4410u) << "a cutscene voice blips every 6 ticks";
        }
        sound_beeper_convert(&s, 44100);
        EXPECT_NE(s.samples, nullptr) << "too quiet or too short for the beeper mode";
        sound_free(&s);
    }
}

TEST_F(ShippedAudio, EveryTrackDecodesAndLoopingTracksJoinTheirStart) {
    for (int id = 0; id < BGM_COUNT; ++id) {
        SCOPED_TRACE(music_names[id]);
        Sound s = decode_file(shipped("music", music_names[id]));
        ASSERT_NE(s.samples, nullptr);
        EXPECT_EQ(s.step, 65536u);
        EXPECT_GE(s.frames, 44100u * 3);
        const bool once = id == BGM_TITLE || id == BGM_ENDING || id == BGM_FINISH || id == BGM_TRAILER;
        const uint32_t channels = (s.flags & SOUND_TWO_CHANNELS) ? 2 : 1;
        for (uint32_t c = 0; c < channels && !once; ++c) {
            // The step from the last frame back to the start must look like any other step of the
            // track, not like a click.
            std::vector<int> steps;
            for (uint32_t i = 1; i < s.frames; ++i)
                steps.push_back(std::abs(s.samples[i * channels + c] - s.samples[(i - 1) * channels + c]));
            std::sort(steps.begin(), steps.end());
            const int typical = steps[steps.size() * 99 / 100];
            const int joint = std::abs(s.samples[c] - s.samples[(s.frames - 1) * channels + c]);
            EXPECT_LE(joint, typical + 256) << "channel " << c;
        }
        sound_free(&s);
    }
}

}  // namespace
