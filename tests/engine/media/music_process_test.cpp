// The built game's music through its real path: the title's loading job opens the track in the
// shipped data, the title's start reads it, and SDL's own audio thread mixes it.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/media/audio.h"
#include "engine/media/sound.h"
#include "tests/engine/media/decode_bytes.h"
#include "vektest.h"

namespace {

// The signed samples of SDL's disk driver's output (unsigned 16-bit little-endian, left first).
std::vector<int32_t> samples_of(const std::string &raw) {
    std::vector<int32_t> out(raw.size() / 2);
    for (size_t i = 0; i < out.size(); ++i)
        out[i] = (static_cast<uint8_t>(raw[2 * i]) | (static_cast<uint8_t>(raw[2 * i + 1]) << 8)) - 0x8000;
    return out;
}

// The first frame that is not silent, or the frame count.
size_t first_sound(const std::vector<int32_t> &samples) {
    size_t f = 0;
    while (2 * f + 1 < samples.size() && samples[2 * f] == 0 && samples[2 * f + 1] == 0) ++f;
    return f;
}

// `vek` on its first start with the sounds silenced and the music at full volume, its output
// written to a file by SDL's disk driver: once the title's track has played a second there, the
// game quits, and that second is the title track as it decodes, frame for frame.
TEST(MusicProcess, TheTitleTrackPlaysFromTheShippedData) {
    const std::string track = vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/music/title.ogg");
    ASSERT_FALSE(track.empty());
    Sound decoded = vektest::decode_bytes(track);
    ASSERT_NE(decoded.samples, nullptr);
    ASSERT_TRUE(decoded.flags & SOUND_TWO_CHANNELS);
    ASSERT_EQ(decoded.step, 65536u) << "the title track is no longer at the output rate";
    constexpr size_t SECOND = AUDIO_RATE;
    ASSERT_GT(decoded.frames, SECOND + 1);

    vektest::TempDir home;
    vektest::write_file(home.file(".local/share/veltrano/tarvine/options.ini"),
                        "[gameplay]\nlanguage=english\n[sound]\nbgm_volume=100\nsfx_volume=0\nstereo=1\n");
    const std::string raw_path = home.file("output.raw");
    vektest::ChildOptions o;
    o.home = home.path();
    o.env["SDL_AUDIODRIVER"] = "disk";
    o.env["SDL_DISKAUDIOFILE"] = raw_path;
    o.watch = [&](int, double) {
        const std::vector<int32_t> s = samples_of(vektest::read_file(raw_path));
        return first_sound(s) + SECOND + 1 > s.size() / 2;
    };
    const vektest::ChildResult r = vektest::run_child({"-w"}, o);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 0) << r.err;

    const std::vector<int32_t> out = samples_of(vektest::read_file(raw_path));
    const size_t heard = first_sound(out);
    ASSERT_LE(heard + SECOND, out.size() / 2) << "no second of music came";
    // Output frame k of the stream is frame k + 1 of the track.
    size_t first_loud = 1;
    while (decoded.samples[2 * first_loud] == 0 && decoded.samples[2 * first_loud + 1] == 0) ++first_loud;
    ASSERT_GE(heard + 1, first_loud);
    const size_t start = heard + 1 - first_loud;
    for (size_t k = 0; k < SECOND; ++k) {
        ASSERT_EQ(out[2 * (start + k)], decoded.samples[2 * (k + 1)]) << "frame " << k;
        ASSERT_EQ(out[2 * (start + k) + 1], decoded.samples[2 * (k + 1) + 1]) << "frame " << k;
    }
    sound_free(&decoded);
}

}  // namespace
