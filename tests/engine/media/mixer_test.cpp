// The mixer without a device: voices placed by sound_play and the output of audio_callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"

namespace {

// One mixed output frame as signed values; mix() builds it from two little-endian 16-bit words per
// frame, left then right, taking 0x8000 off each, so bytes 0x00 0x80 read as 0, silence.
struct OutFrame {
    int left;
    int right;
};

// Each test starts with both volumes at 100, stereo on, no flags, modes or overrides, the title
// state, no listener or echo probe, and empty voices and music. The calling thread is noted as the
// main thread first, which RequestsOffTheMainThreadDoNothing depends on.
class Mixer : public ::testing::Test {
protected:
    void SetUp() override {
        app_note_main_thread();
        settings_defaults();
        settings.sfx_volume = 100;
        settings.bgm_volume = 100;
        settings.sound_flags = SOUND_STEREO;
        settings.flags = 0;
        settings.extra_modes = 0;
        settings.overrides = 0;
        state_current = STATE_TITLE;
        audio_set_listener_probe(nullptr);
        audio_set_echo_probe(nullptr);
        audio_reset_voices();
        music_reset();
    }
    // Voices are cleared before the installed sounds are freed, so no voice still refers to a
    // sound whose samples go.
    void TearDown() override {
        audio_reset_voices();
        for (int id : installed) sound_free(sound_get(id));
        audio_set_listener_probe(nullptr);
        audio_set_echo_probe(nullptr);
        state_current = STATE_NONE;
        music_reset();
    }

    // Installs a mono sound of the given samples as `id`.
    void install(int id, const std::vector<int16_t> &samples, uint32_t step = 65536, uint32_t flags = 0) {
        // Any earlier samples of this id are freed first, so a loop may reinstall the same id with
        // another step or length.
        Sound *s = sound_get(id);
        sound_free(s);
        s->samples = static_cast<int16_t *>(std::malloc(samples.size() * sizeof(int16_t)));
        std::memcpy(s->samples, samples.data(), samples.size() * sizeof(int16_t));
        // Two-channel samples are interleaved, so four samples make two frames; the step is 16.16
        // fixed point per output frame (65536 is one source frame per output frame, 32768 half of
        // one).
        const uint32_t channels = (flags & SOUND_TWO_CHANNELS) ? 2 : 1;
        s->frames = static_cast<uint32_t>(samples.size()) / channels;
        s->step = step;
        s->flags = flags;
        installed.push_back(id);
    }

    // Four bytes per requested frame (two 16-bit channels), mixed in one callback call with no
    // user data.
    static std::vector<OutFrame> mix(int frames) {
        std::vector<uint8_t> bytes(static_cast<size_t>(frames) * 4);
        audio_callback(nullptr, bytes.data(), static_cast<int>(bytes.size()));
        std::vector<OutFrame> out(static_cast<size_t>(frames));
        for (int i = 0; i < frames; ++i) {
            const uint8_t *p = &bytes[static_cast<size_t>(i) * 4];
            out[static_cast<size_t>(i)] = {(p[0] | (p[1] << 8)) - 0x8000, (p[2] | (p[3] << 8)) - 0x8000};
        }
        return out;
    }

    // A slot counts as used exactly while its sound pointer is set; an ended voice clears it.
    static int used_voices() {
        int n = 0;
        for (int i = 0; i < VOICE_COUNT; ++i) n += audio_voice(i).sound != nullptr;
        return n;
    }

    std::vector<int> installed;
};

// Positions taken as given: the SOUND_RELATIVE-only rows show that without SOUND_NO_HALVING a
// position is halved first (200 acts like 100, 386 like 193).
constexpr int DIRECT = SOUND_RELATIVE | SOUND_NO_HALVING;

// Centred, each ear gets 181 of 256; at |x| = 64 one ear has all 256 and the other 0. The far ear
// waits |x| frames (x = 100 delays the left by 100), a start delay adds to both ears, and the
// volume scales the gains (128 gives 181 * 128 / 256 = 90).
TEST_F(Mixer, GainsAndFarEarDelayFollowThePosition) {
    struct Row {
        const char *name;
        int32_t x, y;
        int volume;
        uint64_t delay;
        int flags;
        int gain_left, gain_right;
        uint64_t delay_left, delay_right;
    };
    const Row rows[] = {
        {"centre", 0, 0, 256, 0, DIRECT, 181, 181, 0, 0},
        {"right beyond the left ear's reach", 100, 0, 256, 0, DIRECT, 0, 232, 100, 0},
        {"full on the right", 64, 0, 256, 0, DIRECT, 0, 256, 64, 0},
        {"full on the left", -64, 0, 256, 0, DIRECT, 256, 0, 0, 64},
        {"bottom edge is silent", 0, 128, 256, 0, DIRECT, 0, 0, 0, 0},
        {"half volume", 0, 0, 128, 0, DIRECT, 90, 90, 0, 0},
        {"off centre, both axes", 32, -40, 200, 0, DIRECT, 67, 163, 32, 0},
        {"far left, low", -150, 100, 256, 0, DIRECT, 42, 0, 0, 150},
        {"start delay adds to both ears", 100, 0, 256, 50, DIRECT, 0, 232, 150, 50},
        {"halved position", 200, 0, 256, 0, SOUND_RELATIVE, 0, 232, 100, 0},
        {"halving rounds toward minus infinity", -129, 0, 256, 0, SOUND_RELATIVE, 256, 0, 0, 65},
    };
    // Each row clears the voices, so the one new voice is slot 0 and the next free slot is 1.
    install(SND_BEEP, std::vector<int16_t>(16, 1000));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        audio_reset_voices();
        sound_play(SND_BEEP, row.x, row.y, row.volume, row.delay, row.flags);
        ASSERT_EQ(audio_voice_next(), 1);
        const Voice &v = audio_voice(0);
        ASSERT_NE(v.sound, nullptr);
        EXPECT_EQ(v.gain_left, row.gain_left);
        EXPECT_EQ(v.gain_right, row.gain_right);
        EXPECT_EQ(v.delay_left, row.delay_left);
        EXPECT_EQ(v.delay_right, row.delay_right);
        EXPECT_EQ(v.active, VOICE_LEFT | VOICE_RIGHT);
    }
}

// The audible box is |x| <= 192 and |y| <= 128 after any halving: 193 and 129 start nothing, and
// 386 halves to 193. An id with no installed samples or an id out of range also starts nothing.
TEST_F(Mixer, RequestsOutsideTheAudibleBoxOrWithoutSamplesStartNothing) {
    struct Row {
        const char *name;
        int id;
        int32_t x, y;
        int flags;
    };
    const Row rows[] = {
        {"right of the box", SND_BEEP, 193, 0, DIRECT},
        {"left of the box", SND_BEEP, -193, 0, DIRECT},
        {"below the box", SND_BEEP, 0, 129, DIRECT},
        {"above the box", SND_BEEP, 0, -129, DIRECT},
        {"far right before halving", SND_BEEP, 386, 0, SOUND_RELATIVE},
        {"missing sound", SND_OK, 0, 0, DIRECT},
        {"id out of range", 72, 0, 0, DIRECT},
    };
    install(SND_BEEP, std::vector<int16_t>(16, 1000));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        audio_reset_voices();
        sound_play(row.id, row.x, row.y, 256, 0, row.flags);
        EXPECT_EQ(audio_voice_next(), 0);
        EXPECT_EQ(used_voices(), 0);
    }
}

// The pitch flags scale the step (73531 / 65536 up, 58392 / 65536 down) and cancel when both are
// set; the half-rate row's 36765 is 73531 halved with the fraction dropped.
TEST_F(Mixer, PitchChangesTheStep) {
    struct Row {
        const char *name;
        uint32_t step;
        int flags;
        uint64_t expected;
    };
    const Row rows[] = {
        {"plain", 65536, 0, 65536},
        {"up", 65536, SOUND_PITCH_UP, 73531},
        {"down", 65536, SOUND_PITCH_DOWN, 58392},
        {"up and down cancel", 65536, SOUND_PITCH_UP | SOUND_PITCH_DOWN, 65536},
        {"half rate", 32768, 0, 32768},
        {"half rate up", 32768, SOUND_PITCH_UP, 36765},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        install(SND_BEEP, std::vector<int16_t>(16, 1000), row.step);
        audio_reset_voices();
        sound_play(SND_BEEP, 0, 0, 256, 0, DIRECT | row.flags);
        EXPECT_EQ(audio_voice(0).step, row.expected);
    }
}

// Every output frame of the constant sound should show the same pair of values. With SOUND_REVERSE
// the ears swap, and sfx volume 50 halves 7070 to 3535. The mono rows fit a fold of (left + right)
// * 707 / 1000: one side gives 10000 * 707 / 1000 = 7070, and the centre gives 14140 * 707 / 1000
// = 9996.
TEST_F(Mixer, OutputFollowsVolumeStereoAndReverse) {
    struct Row {
        const char *name;
        int32_t x;
        int sfx;
        uint8_t sound_flags;
        int left, right;
    };
    // A constant 10000: centred each ear gets (181 * 10000) >> 8 = 7070.
    const Row rows[] = {
        {"centre", 0, 100, SOUND_STEREO, 7070, 7070},
        {"right only", 64, 100, SOUND_STEREO, 0, 10000},
        {"left only", -64, 100, SOUND_STEREO, 10000, 0},
        {"reversed channels", 64, 100, SOUND_STEREO | SOUND_REVERSE, 10000, 0},
        {"half sound volume", 0, 50, SOUND_STEREO, 3535, 3535},
        {"sound volume 0", 0, 0, SOUND_STEREO, 0, 0},
        {"mono fold of one side", 64, 100, 0, 7070, 7070},
        {"mono fold of the centre", 0, 100, 0, 9996, 9996},
    };
    install(SND_BEEP, std::vector<int16_t>(8, 10000));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        audio_reset_voices();
        settings.sfx_volume = static_cast<uint8_t>(row.sfx);
        settings.sound_flags = row.sound_flags;
        sound_play(SND_BEEP, row.x, 0, 256, 0, DIRECT);
        const std::vector<OutFrame> out = mix(4);
        for (const OutFrame &f : out) {
            EXPECT_EQ(f.left, row.left);
            EXPECT_EQ(f.right, row.right);
        }
    }
}

// Every slot plays the same loud centred sound; each voice adds (181 * 32767) >> 8 = 23166 per
// ear, so the sums must saturate at 0x7FFF or -0x8000 and never wrap to the other sign.
TEST_F(Mixer, ManyLoudVoicesClipInsteadOfWrapping) {
    struct Row {
        const char *name;
        int16_t sample;
        uint8_t sound_flags;
        int expected;
    };
    // 256 centred voices folded to mono pass 2^31 before the division by 1000.
    const Row rows[] = {
        {"positive, stereo", 32767, SOUND_STEREO, 0x7FFF},
        {"negative, stereo", -32768, SOUND_STEREO, -0x8000},
        {"positive, mono fold", 32767, 0, 0x7FFF},
        {"negative, mono fold", -32768, 0, -0x8000},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        install(SND_BEEP, std::vector<int16_t>(64, row.sample));
        audio_reset_voices();
        settings.sound_flags = row.sound_flags;
        for (int i = 0; i < VOICE_COUNT; ++i) sound_play(SND_BEEP, 0, 0, 256, 0, DIRECT);
        for (const OutFrame &f : mix(8)) {
            EXPECT_EQ(f.left, row.expected);
            EXPECT_EQ(f.right, row.expected);
        }
    }
}

// At x = 2 the left ear is delayed 2 frames. A waiting ear keeps sounding its first frame rather
// than staying silent, so left plays frame 0 three times, and right, done after six frames, gives
// 0. Sample k is 1000 * (k + 1).
TEST_F(Mixer, WaitingEarHoldsItsFirstFrameThenAdvances) {
    install(SND_BEEP, {1000, 2000, 3000, 4000, 5000, 6000});
    sound_play(SND_BEEP, 2, 0, 256, 0, DIRECT);  // left ear 2 frames late
    const Voice &v = audio_voice(0);
    const int gl = v.gain_left;
    const int gr = v.gain_right;
    const std::vector<OutFrame> out = mix(8);
    const int left_frames[] = {0, 0, 0, 1, 2, 3, 4, 5};
    const int right_frames[] = {0, 1, 2, 3, 4, 5, -1, -1};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const int l = (gl * 1000 * (left_frames[i] + 1)) >> 8;
        const int r = right_frames[i] < 0 ? 0 : (gr * 1000 * (right_frames[i] + 1)) >> 8;
        EXPECT_EQ(out[static_cast<size_t>(i)].left, l);
        EXPECT_EQ(out[static_cast<size_t>(i)].right, r);
    }
    // v is a reference to slot 0, so it sees the callback free the slot once the left ear reads
    // past frame 5 at output 7.
    EXPECT_EQ(v.sound, nullptr) << "both ears ran out: the slot is free";
}

// A four-frame sound lives 4 * 65536 / step output frames: 4 at the output rate, 8 at half rate, 2
// at double. The slot is still set one frame before that and free right after it.
TEST_F(Mixer, VoiceLastsAsLongAsItsSoundAtItsStep) {
    struct Row {
        const char *name;
        uint32_t step;
        int frames_alive;
    };
    const Row rows[] = {{"output rate", 65536, 4}, {"half rate", 32768, 8}, {"double rate", 131072, 2}};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        install(SND_BEEP, {100, 200, 300, 400}, row.step);
        audio_reset_voices();
        sound_play(SND_BEEP, 0, 0, 256, 0, DIRECT);
        (void)mix(row.frames_alive - 1);
        EXPECT_NE(audio_voice(0).sound, nullptr);
        (void)mix(1);
        EXPECT_EQ(audio_voice(0).sound, nullptr);
    }
}

// Voices of every kind at once (the output rate and others, one and two channels, far-ear delays
// longer than the mixer's blocks, sounds ending mid-block), mixed through callbacks of uneven
// lengths: every frame must equal the voices summed one frame at a time.
TEST_F(Mixer, VoicesMixedInBlocksEqualTheFrameByFrameSum) {
    struct SoundRow {
        int id;
        uint32_t frames;
        uint32_t step;
        uint32_t flags;
    };
    // Mixed frame counts, steps and channel counts; the longest, 2000 frames plus a start delay
    // under 700 and a far-ear delay up to 150, still ends before frame 3200.
    const SoundRow sounds[] = {
        {SND_BEEP, 450, 65536, 0}, {SND_OK, 1201, 65536, SOUND_TWO_CHANNELS}, {SND_CANCEL, 300, 32768, 0},
        {SND_JUMP, 700, 73531, SOUND_TWO_CHANNELS}, {SND_HURT, 90, 131072, 0}, {SND_LAND, 2000, 65536, 0},
    };
    uint32_t seed = 12345;
    for (const SoundRow &row : sounds) {
        const uint32_t channels = (row.flags & SOUND_TWO_CHANNELS) ? 2 : 1;
        std::vector<int16_t> samples(row.frames * channels);
        // A fixed-seed linear congruential generator wrapping modulo 2^32 gives repeatable samples
        // from the state's upper bits.
        for (int16_t &v : samples) v = static_cast<int16_t>((seed = seed * 1103515245u + 12345u) >> 16);
        install(row.id, samples, row.step, row.flags);
    }
    for (int i = 0; i < 60; ++i) {
        const SoundRow &row = sounds[i % 6];
        // x runs over -150..150, inside the box, so all 60 requests start a voice and the ring
        // never overflows; volumes run 64..241 and start delays 0..699.
        sound_play(row.id, (i * 37) % 301 - 150, 0, 64 + i * 3, static_cast<uint64_t>((i * 131) % 700), DIRECT);
    }
    // Copies of the slots, so stepping the reference below leaves the mixer's own voices
    // untouched.
    std::vector<Voice> voices;
    for (int i = 0; i < VOICE_COUNT; ++i)
        if (audio_voice(i).sound) voices.push_back(audio_voice(i));
    ASSERT_EQ(voices.size(), 60u);

    constexpr int TOTAL = 3200;
    std::vector<OutFrame> want;
    // The reference per frame and ear reads the sample at the current position (its own channel
    // for two-channel sounds), adds (gain * sample) >> 8, then counts the delay down or, once it
    // is zero, advances by the step. An ear stops once its position passes the last frame, and the
    // voice stops when both ears have. Only the frame's total is clipped.
    for (int f = 0; f < TOTAL; ++f) {
        int64_t sum[2] = {0, 0};
        for (Voice &v : voices) {
            if (!v.sound) continue;
            const Sound *snd = v.sound;
            for (int ear = 0; ear < 2; ++ear) {
                const uint8_t bit = ear ? VOICE_RIGHT : VOICE_LEFT;
                if (!(v.active & bit)) continue;
                uint64_t &pos = ear ? v.pos_right : v.pos_left;
                uint64_t &delay = ear ? v.delay_right : v.delay_left;
                const bool two = snd->flags & SOUND_TWO_CHANNELS;
                const int16_t sample = snd->samples[(pos >> 16) * (two ? 2 : 1) + (two ? ear : 0)];
                sum[ear] += (static_cast<int32_t>(ear ? v.gain_right : v.gain_left) * sample) >> 8;
                if (delay) --delay;
                else pos += v.step;
                if ((pos >> 16) >= snd->frames) v.active &= static_cast<uint8_t>(~bit);
            }
            if (!v.active) v.sound = nullptr;
        }
        auto clip = [](int64_t x) { return static_cast<int>(std::max<int64_t>(-32768, std::min<int64_t>(32767, x))); };
        want.push_back({clip(sum[0]), clip(sum[1])});
    }

    std::vector<OutFrame> got;
    // Uneven block sizes, a single frame among them, totalling 3200, so any state the mixer
    // carries between callbacks is checked at several splits.
    for (int n : {700, 1, 299, 1000, 1200}) {
        const std::vector<OutFrame> part = mix(n);
        got.insert(got.end(), part.begin(), part.end());
    }
    ASSERT_EQ(got.size(), want.size());
    for (int f = 0; f < TOTAL; ++f) {
        ASSERT_EQ(got[static_cast<size_t>(f)].left, want[static_cast<size_t>(f)].left) << "frame " << f;
        ASSERT_EQ(got[static_cast<size_t>(f)].right, want[static_cast<size_t>(f)].right) << "frame " << f;
    }
    EXPECT_EQ(used_voices(), 0) << "every voice ran out within the run";
}

TEST_F(Mixer, TwoChannelSoundsFeedEachEarItsOwnChannel) {
    // Interleaved frames of {1000, -2000}: the left ear takes the first channel and the right the
    // second, each at the centred gain 181.
    install(SND_BEEP, {1000, -2000, 1000, -2000}, 65536, SOUND_TWO_CHANNELS);
    sound_play(SND_BEEP, 0, 0, 256, 0, DIRECT);
    const std::vector<OutFrame> out = mix(1);
    EXPECT_EQ(out[0].left, (181 * 1000) >> 8);
    EXPECT_EQ(out[0].right, (181 * -2000) >> 8);
}

// Sounds of 100000 frames, so no voice ends during the test. After 256 plays the next slot wraps
// to 0, and the 257th request replaces slot 0, the oldest, moving the next slot to 1.
TEST_F(Mixer, TheRingOfVoicesCutsTheOldestAfter256) {
    install(SND_BEEP, std::vector<int16_t>(100000, 1));
    install(SND_OK, std::vector<int16_t>(100000, 2));
    for (int i = 0; i < VOICE_COUNT; ++i) sound_play(SND_BEEP, 0, 0, 256, 0, DIRECT);
    EXPECT_EQ(audio_voice_next(), 0);
    EXPECT_EQ(used_voices(), VOICE_COUNT);
    sound_play(SND_OK, 0, 0, 256, 0, DIRECT);
    EXPECT_EQ(audio_voice(0).sound, sound_get(SND_OK));
    EXPECT_EQ(audio_voice(1).sound, sound_get(SND_BEEP));
    EXPECT_EQ(audio_voice_next(), 1);
    sound_stop_all();
    EXPECT_EQ(used_voices(), 0);
}

// Map for the echo probe: probe_cell ignores x and gives `type` for any y at or above ceiling_y
// (smaller y is higher), 0 below.
struct ProbeMap {
    int32_t ceiling_y;  // the row of cells at and above which lies `type`
    int type;
};
ProbeMap probe_map;

int probe_cell(int32_t, int32_t y) { return y <= probe_map.ceiling_y ? probe_map.type : 0; }

// sound_play_at starts the sound at volume 256 plus echo copies. A nearer ceiling gives more and
// louder copies, and types 6 and 12 count as no ceiling. Each voice's centred gain is 181 scaled
// by its volume over 256 (224 gives 158). The first copy starts at once and each further one 3300
// frames after the one before.
TEST_F(Mixer, EchoCopiesDependOnTheCeilingAbove) {
    struct Row {
        const char *name;
        int32_t ceiling_y;
        int type;
        std::vector<int> volumes;  // the sound itself, then the copies
    };
    const Row rows[] = {
        {"ceiling 32 up", -32, 1, {256, 224, 160, 96, 32}},
        {"ceiling 64 up", -64, 2, {256, 192, 128, 64}},
        {"ceiling 96 up", -96, 11, {256, 160, 96, 32}},
        {"no ceiling", -100000, 1, {256, 128, 64}},
        {"background wall is no ceiling", -32, 6, {256, 128, 64}},
        {"conveyor belt echoes", -32, 15, {256, 224, 160, 96, 32}},
        {"hidden passage does not", -32, 12, {256, 128, 64}},
    };
    install(SND_BEEP, std::vector<int16_t>(16, 1000));
    settings.flags = FLAG_AUDIO_MODE;
    state_current = STATE_INGAME;
    audio_set_echo_probe(probe_cell);
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        probe_map = {row.ceiling_y, row.type};
        audio_reset_voices();
        sound_play_at(SND_BEEP, 0, 0);
        ASSERT_EQ(audio_voice_next(), static_cast<int>(row.volumes.size()));
        for (size_t i = 0; i < row.volumes.size(); ++i) {
            const Voice &v = audio_voice(static_cast<int>(i));
            EXPECT_EQ(v.gain_left, (181 * 256 * row.volumes[i]) >> 16) << "voice " << i;
            const uint64_t delay = i == 0 ? 0 : 3300 * (i - 1);
            EXPECT_EQ(v.delay_left, delay) << "voice " << i;
        }
    }
}

// Each row lacks one of the two conditions, audio mode or the in-game state, and so starts only
// the sound itself, no copies.
TEST_F(Mixer, EchoNeedsTheAudioModeInGame) {
    struct Row {
        const char *name;
        uint8_t flags;
        int state;
    };
    const Row rows[] = {{"not audio mode", 0, STATE_INGAME}, {"audio mode in a menu", FLAG_AUDIO_MODE, STATE_TITLE}};
    install(SND_BEEP, std::vector<int16_t>(16, 1000));
    audio_set_echo_probe(probe_cell);
    probe_map = {-32, 1};
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        settings.flags = row.flags;
        state_current = row.state;
        audio_reset_voices();
        sound_play_at(SND_BEEP, 0, 0);
        EXPECT_EQ(audio_voice_next(), 1);
    }
}

// A listener with a leading 1 is present, at (x, y) and dying or not; no_listener is all zeros.
AudioListener listener_at(int32_t x, int32_t y, int dying) { return AudioListener{1, dying, x, y}; }
AudioListener standing_listener() { return listener_at(100, 50, 0); }
AudioListener dying_listener() { return listener_at(100, 50, 1); }
AudioListener no_listener() { return AudioListener{0, 0, 0, 0}; }

// In game a placed sound is taken relative to the standing player at (100, 50) and then halved:
// 228 becomes 128 right, then 64, full on the right. A dying player hears nothing placed. With no
// player, or outside the game, the position is used as is, so 128 also halves to 64.
TEST_F(Mixer, InGameSoundsAreHeardFromThePlayer) {
    struct Row {
        const char *name;
        AudioListenerFn listener;
        int state;
        int32_t x;
        bool plays;
        int gain_left, gain_right;
    };
    const Row rows[] = {
        {"128 right of the player", standing_listener, STATE_INGAME, 228, true, 0, 256},
        {"dying player hears nothing placed", dying_listener, STATE_INGAME, 228, false, 0, 0},
        {"no player: the position stays", no_listener, STATE_INGAME, 128, true, 0, 256},
        {"outside the game the player is ignored", standing_listener, STATE_TITLE, 128, true, 0, 256},
    };
    install(SND_BEEP, std::vector<int16_t>(16, 1000));
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        audio_set_listener_probe(row.listener);
        state_current = row.state;
        audio_reset_voices();
        // y = 50 is level with the standing player; without one, or outside the game, 0 is level.
        sound_play(SND_BEEP, row.x, row.listener == no_listener ? 0 : row.state == STATE_INGAME ? 50 : 0, 256, 0, 0);
        ASSERT_EQ(audio_voice_next(), row.plays ? 1 : 0);
        if (!row.plays) continue;
        EXPECT_EQ(audio_voice(0).gain_left, row.gain_left);
        EXPECT_EQ(audio_voice(0).gain_right, row.gain_right);
    }
}

// The radar's long reach: anywhere within 512 pixels (|dx| + |dy|) of the player, in audio mode in
// the game, where the box of every other placed sound is 192 by 128; the volume falls with the
// distance to a quarter at the edge and the side alone sets the pan.
TEST_F(Mixer, LongReachIsHeardByDistanceAndSide) {
    struct Row {
        const char *name;
        int32_t x, y;
        bool plays;
        int gain_left, gain_right;
        uint64_t delay_left, delay_right;
    };
    const Row rows[] = {
        {"on the player", 0, 0, true, 181, 181, 0, 0},
        {"288 straight above", 0, -288, true, 104, 104, 0, 0},
        {"300 straight above", 0, -300, true, 101, 101, 0, 0},
        {"511 below", 0, 511, true, 45, 45, 0, 0},
        {"400 to the right", 400, 0, true, 17, 104, 50, 0},
        {"400 to the left", -400, 0, true, 104, 17, 0, 50},
        {"511 to the left: that ear alone", -511, 0, true, 65, 0, 0, 63},
        {"up and to the right", 256, -100, true, 47, 113, 32, 0},
        {"512 above", 0, -512, false, 0, 0, 0, 0},
        {"600 in sum", 300, -300, false, 0, 0, 0, 0},
        {"520 to the right", 520, 0, false, 0, 0, 0, 0},
    };
    install(SND_BEEP, std::vector<int16_t>(16, 1000));
    settings.flags = FLAG_AUDIO_MODE;
    state_current = STATE_INGAME;
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        audio_reset_voices();
        sound_play(SND_BEEP, row.x, row.y, 256, 0, SOUND_RELATIVE | SOUND_LONG_REACH);
        ASSERT_EQ(audio_voice_next(), row.plays ? 1 : 0);
        if (!row.plays) continue;
        const Voice &v = audio_voice(0);
        EXPECT_EQ(v.gain_left, row.gain_left);
        EXPECT_EQ(v.gain_right, row.gain_right);
        EXPECT_EQ(v.delay_left, row.delay_left);
        EXPECT_EQ(v.delay_right, row.delay_right);
    }
    // Without the flag the same requests keep the box: 288 above is dropped.
    audio_reset_voices();
    sound_play(SND_BEEP, 0, -288, 256, 0, SOUND_RELATIVE);
    EXPECT_EQ(audio_voice_next(), 0);
    // Outside the audio mode a long-reach position is not halved either: the reach is the same.
    settings.flags = 0;
    audio_reset_voices();
    sound_play(SND_BEEP, 0, -288, 256, 0, SOUND_RELATIVE | SOUND_LONG_REACH);
    ASSERT_EQ(audio_voice_next(), 1);
    EXPECT_EQ(audio_voice(0).gain_left, 104);
}

// Beeper mode keeps one voice: the second request takes the next slot (1), the first voice is
// gone, and the new one is centred at 181 per ear whatever its position.
TEST_F(Mixer, BeeperModePlaysOneCentredSoundAtATime) {
    install(SND_BEEP, std::vector<int16_t>(1000, 1000));
    install(SND_OK, std::vector<int16_t>(1000, 2000));
    settings.extra_modes = EXTRA_BEEPER;
    sound_play(SND_BEEP, 0, 0, 256, 0, DIRECT);
    sound_play(SND_OK, 1000, 1000, 256, 0, 0);  // far outside the box, still heard
    EXPECT_EQ(used_voices(), 1);
    const Voice &v = audio_voice(1);
    EXPECT_EQ(v.sound, sound_get(SND_OK));
    EXPECT_EQ(v.gain_left, 181);
    EXPECT_EQ(v.gain_right, 181);
}

// Only the thread noted in SetUp may start sounds; a request from another thread leaves every slot
// empty, and the same call back on the test's thread plays.
TEST_F(Mixer, RequestsOffTheMainThreadDoNothing) {
    install(SND_BEEP, std::vector<int16_t>(16, 1000));
    std::thread loader([] { sound_play_ui(SND_BEEP); });
    loader.join();
    EXPECT_EQ(audio_voice_next(), 0);
    EXPECT_EQ(used_voices(), 0);
    sound_play_ui(SND_BEEP);
    EXPECT_EQ(used_voices(), 1);
}

// SND_NONE starts nothing in any wrapper, and OPT_NO_SOUND in the overrides silences all three
// until it is cleared.
TEST_F(Mixer, WrappersObeySoundOffAndTheNoneId) {
    install(SND_BEEP, std::vector<int16_t>(16, 1000));
    sound_play_ui(SND_NONE);
    sound_play_ex(SND_NONE, 0, 0, 256, 0, 0);
    EXPECT_EQ(used_voices(), 0);
    settings.overrides = OPT_NO_SOUND;
    sound_play_ui(SND_BEEP);
    sound_play_at(SND_BEEP, 0, 0);
    sound_play_ex(SND_BEEP, 0, 0, 256, 0, 0);
    EXPECT_EQ(used_voices(), 0);
    settings.overrides = 0;
    sound_play_ui(SND_BEEP);
    EXPECT_EQ(used_voices(), 1);
}

}  // namespace
