// Decoding sounds from Ogg Vorbis, the beeper conversion, the name tables and the music stream.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

std::string fixture(const char *name) { return std::string(VEK_OUTPUT_DIR) + "/testdata/audio/" + name; }

struct Memory {
    std::string bytes;
    size_t offset = 0;
    size_t fail_at = std::string::npos;  // a read reaching this offset comes back short, not at the end
};

size_t memory_read(void *context, void *buffer, size_t n) {
    Memory *m = static_cast<Memory *>(context);
    size_t end = std::min(m->bytes.size(), m->offset + n);
    if (m->fail_at != std::string::npos) end = std::min(end, m->fail_at);
    const size_t got = end > m->offset ? end - m->offset : 0;
    std::memcpy(buffer, m->bytes.data() + m->offset, got);
    m->offset += got;
    return got;
}

int memory_at_end(void *context) {
    const Memory *m = static_cast<const Memory *>(context);
    return m->offset >= m->bytes.size();
}

Sound decode(const std::string &bytes, size_t fail_at = std::string::npos) {
    Memory m{bytes, 0, fail_at};
    Sound s{};
    sound_decode(SoundSource{memory_read, memory_at_end, &m}, &s);
    return s;
}

class SoundFiles : public ::testing::Test {
protected:
    void SetUp() override {
        app_note_main_thread();
        settings_defaults();
        settings.overrides = 0;
        settings.extra_modes = 0;
        settings.bgm_volume = 100;
        settings.sfx_volume = 100;
        settings.sound_flags = SOUND_STEREO;
        music_reset();
    }
    void TearDown() override { music_reset(); }
};

TEST_F(SoundFiles, DecodesRateChannelsAndOnlyTheFirstStream) {
    struct Row {
        const char *file;
        uint32_t step;
        bool two_channels;
        uint32_t min_frames, max_frames;
    };
    const Row rows[] = {
        {"half_rate.ogg", 32768, false, 11025, 11025},
        {"stereo.ogg", 65536, true, 11025, 11025},
        {"first.ogg", 65536, false, 8820, 8820},
        {"chained.ogg", 65536, false, 8820, 8820},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.file);
        const std::string bytes = vektest::read_file(fixture(row.file));
        ASSERT_FALSE(bytes.empty());
        Sound s = decode(bytes);
        ASSERT_NE(s.samples, nullptr);
        EXPECT_EQ(s.step, row.step);
        EXPECT_EQ((s.flags & SOUND_TWO_CHANNELS) != 0, row.two_channels);
        EXPECT_GE(s.frames, row.min_frames);
        EXPECT_LE(s.frames, row.max_frames);
        sound_free(&s);
    }
}

TEST_F(SoundFiles, StereoKeepsItsChannelsApart) {
    Sound s = decode(vektest::read_file(fixture("stereo.ogg")));
    ASSERT_NE(s.samples, nullptr);
    // Low tone left, high tone right: the right channel changes sign four times as often.
    auto crossings = [&](int channel) {
        int n = 0;
        for (uint32_t i = 1; i < s.frames; ++i)
            n += (s.samples[i * 2 + channel] >= 0) != (s.samples[(i - 1) * 2 + channel] >= 0);
        return n;
    };
    const int left = crossings(0);
    const int right = crossings(1);
    EXPECT_GT(right, 3 * left);
    EXPECT_LT(right, 5 * left);
    sound_free(&s);
}

// Half an hour of near silence in 125 KB: past what one sound may hold, it fails as a broken sound does
// and holds nothing afterwards. Within the budget of all sounds a sound decodes; the sound that would
// take them past it fails, and decodes again once the others gave their samples back.
TEST_F(SoundFiles, DecodedSoundsStayWithinTheirBudgets) {
    const uint64_t before = sound_samples_held();
    Sound long_one = decode(vektest::read_file(fixture("long_silence.ogg")));
    EXPECT_EQ(long_one.samples, nullptr);
    EXPECT_EQ(long_one.frames, 0u);
    EXPECT_EQ(sound_samples_held(), before);

    const std::string bytes = vektest::read_file(fixture("first.ogg"));
    Sound first = decode(bytes);
    ASSERT_NE(first.samples, nullptr);
    EXPECT_EQ(sound_samples_held(), before + first.frames);

    sound_set_samples_budget(before + first.frames + first.frames / 2);
    Sound second = decode(bytes);
    EXPECT_EQ(second.samples, nullptr);
    EXPECT_EQ(sound_samples_held(), before + first.frames);
    sound_free(&first);
    second = decode(bytes);
    EXPECT_NE(second.samples, nullptr);
    sound_set_samples_budget(0);
    sound_free(&second);
    EXPECT_EQ(sound_samples_held(), before);
}

// A sound's file opens up to the cap of a sound's file, whatever follows its stream; one byte more
// and it is missing, before any of it is read.
TEST_F(SoundFiles, ASoundFileOpensUpToItsCap) {
    vektest::DataTree tree;
    tree.start();
    const std::string path = tree.base() + "/sounds/jump.ogg";
    for (const uintmax_t length : {uintmax_t{SOUND_FILE_SIZE_MAX}, uintmax_t{SOUND_FILE_SIZE_MAX + 1}}) {
        SCOPED_TRACE(length);
        vektest::write_file(path, vektest::read_file(fixture("first.ogg")));
        std::filesystem::resize_file(path, length);
        Sound s{};
        sound_load("sounds/jump.ogg", &s);
        EXPECT_EQ(s.samples != nullptr, length <= SOUND_FILE_SIZE_MAX);
        sound_free(&s);
    }
}

TEST_F(SoundFiles, BrokenFilesStaySilentOrShort) {
    const std::string good = vektest::read_file(fixture("second.ogg"));
    ASSERT_GT(good.size(), 2000u);
    Sound full = decode(good);
    ASSERT_NE(full.samples, nullptr);
    const uint32_t full_frames = full.frames;
    sound_free(&full);

    std::string flipped = good;
    for (size_t i = good.size() / 2; i < good.size() / 2 + 64; ++i) flipped[i] = static_cast<char>(~flipped[i]);
    std::string garbage_header = good;
    std::memset(garbage_header.data(), 0x55, 64);

    struct Row {
        const char *name;
        std::string bytes;
        size_t fail_at;
        bool must_be_missing;
    };
    const Row rows[] = {
        {"empty", "", std::string::npos, true},
        {"ten bytes", good.substr(0, 10), std::string::npos, true},
        {"headers cut", good.substr(0, 200), std::string::npos, true},
        {"garbage header", garbage_header, std::string::npos, true},
        {"not ogg at all", std::string(5000, 'x'), std::string::npos, true},
        {"read error in the headers", good, 100, true},
        {"read error in the audio", good, good.size() / 2, true},
        {"cut in half", good.substr(0, good.size() / 2), std::string::npos, false},
        {"last byte missing", good.substr(0, good.size() - 1), std::string::npos, false},
        {"bytes flipped in the middle", flipped, std::string::npos, false},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Sound s = decode(row.bytes, row.fail_at);
        if (row.must_be_missing) {
            EXPECT_EQ(s.samples, nullptr);
            EXPECT_EQ(s.frames, 0u);
        } else if (s.samples) {
            EXPECT_LE(s.frames, full_frames);
        } else {
            EXPECT_EQ(s.frames, 0u);
        }
        sound_free(&s);
    }
}

TEST_F(SoundFiles, LoadingWithoutGameDataLeavesTheSoundMissing) {
    Sound s{reinterpret_cast<int16_t *>(0x1), 5, 7, 1};
    sound_load("sounds/no_such_sound.ogg", &s);
    EXPECT_EQ(s.samples, nullptr);
    EXPECT_EQ(s.frames, 0u);
}

// A square wave of `period` frames between +20000 and -20000.
Sound square_sound(uint32_t frames, uint32_t period, int channels, int16_t high = 20000, int16_t low = -20000) {
    Sound s{};
    s.frames = frames;
    s.flags = channels == 2 ? SOUND_TWO_CHANNELS : 0;
    s.samples = static_cast<int16_t *>(std::malloc(sizeof(int16_t) * frames * static_cast<size_t>(channels)));
    for (uint32_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c)
            s.samples[i * static_cast<uint32_t>(channels) + static_cast<uint32_t>(c)] =
                (i % period) < period / 2 ? high : low;
    return s;
}

// Number of runs of the high level within each block, for one channel.
std::vector<int> high_runs_per_block(const Sound &s, uint32_t block, int channels, int channel) {
    std::vector<int> runs;
    for (uint32_t b = 0; b * block < s.frames; ++b) {
        int n = 0;
        bool prev = false;
        for (uint32_t m = 0; m < block; ++m) {
            const int16_t v = s.samples[(b * block + m) * static_cast<uint32_t>(channels) + static_cast<uint32_t>(channel)];
            EXPECT_TRUE(v == 0 || v == 0x4000);
            const bool high = v == 0x4000;
            n += high && !prev;
            prev = high;
        }
        runs.push_back(n);
    }
    return runs;
}

TEST_F(SoundFiles, BeeperTurnsLoudBlocksIntoSquareWaves) {
    struct Row {
        const char *name;
        uint32_t rate, frames, period;
        int channels;
        uint32_t block;
        int cycles;
    };
    const Row rows[] = {
        {"44.1 kHz, 7 cycles a block", 44100, 735 * 3 + 100, 105, 1, 735, 7},
        {"two channels", 44100, 735 * 2, 105, 2, 735, 7},
        {"192 kHz", 192000, 3200 * 2, 400, 1, 3200, 8},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Sound s = square_sound(row.frames, row.period, row.channels);
        sound_beeper_convert(&s, row.rate);
        ASSERT_NE(s.samples, nullptr);
        EXPECT_EQ(s.frames % row.block, 0u) << "the part after the last whole block is cut";
        EXPECT_EQ(s.frames, row.frames / row.block * row.block);
        for (int c = 0; c < row.channels; ++c)
            for (int runs : high_runs_per_block(s, row.block, row.channels, c)) EXPECT_EQ(runs, row.cycles);
        sound_free(&s);
    }
}

TEST_F(SoundFiles, BeeperDropsShortQuietAndLowRateSounds) {
    struct Row {
        const char *name;
        uint32_t rate, frames;
        int16_t high, low;
        bool kept;
        bool silent;
    };
    const Row rows[] = {
        {"shorter than one block", 44100, 700, 20000, -20000, false, false},
        {"30 Hz: a block would be 0 frames", 30, 3000, 20000, -20000, false, false},
        {"59 Hz", 59, 3000, 20000, -20000, false, false},
        {"quiet: overall range 16383", 44100, 1470, 8191, -8192, false, false},
        {"moderate: silent but kept", 44100, 1470, 10000, -8000, true, true},
        {"60 Hz: one-frame blocks never span 0x4FFF", 60, 120, 20000, -20000, true, true},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name);
        Sound s = square_sound(row.frames, 100, 1, row.high, row.low);
        sound_beeper_convert(&s, row.rate);
        EXPECT_EQ(s.samples != nullptr, row.kept);
        if (!row.kept) {
            EXPECT_EQ(s.frames, 0u);
            continue;
        }
        bool all_zero = true;
        for (uint32_t i = 0; i < s.frames; ++i) all_zero &= s.samples[i] == 0;
        EXPECT_EQ(all_zero, row.silent);
        sound_free(&s);
    }
}

TEST_F(SoundFiles, BeeperModeConvertsWhileDecoding) {
    settings.extra_modes = EXTRA_BEEPER;
    Sound s = decode(vektest::read_file(fixture("first.ogg")));
    ASSERT_NE(s.samples, nullptr);
    EXPECT_EQ(s.frames, 8820u);
    for (uint32_t i = 0; i < s.frames; ++i) ASSERT_TRUE(s.samples[i] == 0 || s.samples[i] == 0x4000) << i;
    sound_free(&s);
}

TEST(SoundNames, LookUpIsExact) {
    struct Row {
        const char *name;
        int sound, music;
    };
    const Row rows[] = {
        {"jump", SND_JUMP, BGM_NONE},   {"Jump", SND_NONE, BGM_NONE},      {"cheat", SND_CHEAT, BGM_NONE},
        {"sonar_up", SND_SONAR_UP, BGM_NONE}, {"title", SND_NONE, BGM_TITLE}, {"mrevil", SND_NONE, BGM_MREVIL},
        {"trailer", SND_NONE, BGM_TRAILER}, {"", SND_NONE, BGM_NONE},     {"jump ", SND_NONE, BGM_NONE},
        {nullptr, SND_NONE, BGM_NONE},
    };
    for (const Row &row : rows) {
        SCOPED_TRACE(row.name ? row.name : "(null)");
        EXPECT_EQ(sound_id(row.name), row.sound);
        EXPECT_EQ(music_id(row.name), row.music);
    }
    EXPECT_STREQ(sound_names[SND_WARNING_ALT], "warning_alt");
    EXPECT_STREQ(sound_names[SND_CLUE_BUZZSAW], "clue_buzzsaw");
    EXPECT_STREQ(music_names[BGM_CUTSCENE_2], "cutscene_2");
    EXPECT_EQ(music_exists(-1), 1);
    EXPECT_EQ(music_exists(19), 0);
    EXPECT_EQ(music_exists(-2), 0);
}

// ---- music ----

uint8_t *copy_bytes(const std::string &s) {
    uint8_t *p = static_cast<uint8_t *>(std::malloc(s.size() ? s.size() : 1));
    std::memcpy(p, s.data(), s.size());
    return p;
}

struct Frame {
    int64_t left, right;
    bool operator==(const Frame &) const = default;
};

std::vector<Frame> music_frames(int count) {
    std::vector<Frame> out;
    for (int i = 0; i < count; ++i) {
        Frame f{0, 0};
        if (music_stream_flags() & MUSIC_OPEN) music_next_frame(&f.left, &f.right);
        out.push_back(f);
    }
    return out;
}

// Tracks loaded from a data tree hold its open files: they go before the tree does.
struct UnloadTracks {
    ~UnloadTracks() { music_unload_all(); }
};

class Music : public SoundFiles {
protected:
    void SetUp() override {
        SoundFiles::SetUp();
        bytes = vektest::read_file(fixture("short_loop.ogg"));
        ASSERT_FALSE(bytes.empty());
        decoded = decode(bytes);
        ASSERT_NE(decoded.samples, nullptr);
        ASSERT_TRUE(decoded.flags & SOUND_TWO_CHANNELS);
    }
    void TearDown() override {
        sound_free(&decoded);
        SoundFiles::TearDown();
    }
    // Frame i of the decoded track as the stream adds it at full music volume.
    Frame track(uint32_t i) const { return {decoded.samples[i * 2], decoded.samples[i * 2 + 1]}; }

    std::string bytes;
    Sound decoded{};
};

TEST_F(Music, StreamsTheTrackFrameByFrame) {
    music_set_track(BGM_MENU, copy_bytes(bytes), bytes.size());
    music_play(BGM_MENU);
    EXPECT_EQ(music_current(), BGM_MENU);
    const std::vector<Frame> out = music_frames(1000);
    // The first advance happens before the first frame is taken.
    for (uint32_t i = 0; i < 1000; ++i) ASSERT_EQ(out[i], track(i + 1)) << i;
}

TEST_F(Music, LoopingTracksRestartAndPlayOnceTracksEnd) {
    const uint32_t n = decoded.frames;
    struct Row {
        int id;
        bool loops;
    };
    const Row rows[] = {{BGM_MENU, true}, {BGM_PARK, true}, {BGM_TITLE, false}, {BGM_ENDING, false},
                        {BGM_FINISH, false}, {BGM_TRAILER, false}};
    for (const Row &row : rows) {
        SCOPED_TRACE(music_names[row.id]);
        music_reset();
        music_set_track(row.id, copy_bytes(bytes), bytes.size());
        music_play(row.id);
        const std::vector<Frame> out = music_frames(static_cast<int>(n) + 10);
        EXPECT_EQ(out[n - 2], track(n - 1)) << "the last frame";
        if (row.loops) {
            EXPECT_EQ(out[n - 1], track(1)) << "the start follows at once";
            EXPECT_EQ(out[n + 5], track(7));
            EXPECT_EQ(music_current(), row.id);
        } else {
            EXPECT_EQ(out[n - 1], (Frame{0, 0}));
            EXPECT_EQ(music_current(), BGM_NONE);
        }
    }
}

TEST_F(Music, AChainedTrackLoopsOverItsFirstStreamOnly) {
    const std::string chained = vektest::read_file(fixture("chained.ogg"));
    Sound first = decode(vektest::read_file(fixture("first.ogg")));
    ASSERT_NE(first.samples, nullptr);
    const uint32_t n = first.frames;
    music_set_track(BGM_MENU, copy_bytes(chained), chained.size());
    music_play(BGM_MENU);
    const std::vector<Frame> out = music_frames(static_cast<int>(n) + 4);
    EXPECT_EQ(out[n - 2].left, first.samples[n - 1]);
    EXPECT_EQ(out[n - 1].left, first.samples[1]);
    EXPECT_EQ(out[n - 1].right, first.samples[1]);
    EXPECT_EQ(music_current(), BGM_MENU);
    sound_free(&first);
}

TEST_F(Music, PauseResumeStopAndVolume) {
    music_set_track(BGM_MENU, copy_bytes(bytes), bytes.size());
    music_play(BGM_MENU);
    (void)music_frames(100);
    music_pause();
    EXPECT_EQ(music_frames(50), std::vector<Frame>(50, Frame{0, 0}));
    EXPECT_EQ(music_current(), BGM_MENU);
    music_resume();
    EXPECT_EQ(music_frames(1)[0], track(101)) << "resumes where it stopped";

    music_stop();
    EXPECT_EQ(music_current(), BGM_NONE);
    music_play(BGM_MENU);
    EXPECT_EQ(music_frames(1)[0], track(1)) << "starts again from the beginning";

    settings.bgm_volume = 50;
    const Frame half = music_frames(1)[0];
    EXPECT_EQ(half.left, track(2).left * 50 / 100);
    EXPECT_EQ(half.right, track(2).right * 50 / 100);

    music_play(BGM_NONE);
    EXPECT_EQ(music_current(), BGM_NONE);
    music_play(BGM_CAVE);  // not loaded
    EXPECT_EQ(music_current(), BGM_NONE);
    music_unload(BGM_MENU);
    EXPECT_EQ(music_is_loaded(BGM_MENU), 0);
}

TEST_F(Music, TheCallbackMixesMusicUnderTheSounds) {
    music_set_track(BGM_MENU, copy_bytes(bytes), bytes.size());
    music_play(BGM_MENU);
    settings.sfx_volume = 0;  // silences the sounds, not the music
    std::vector<uint8_t> out(4 * 4);
    audio_callback(nullptr, out.data(), static_cast<int>(out.size()));
    for (uint32_t i = 0; i < 4; ++i) {
        const int l = (out[i * 4] | (out[i * 4 + 1] << 8)) - 0x8000;
        const int r = (out[i * 4 + 2] | (out[i * 4 + 3] << 8)) - 0x8000;
        EXPECT_EQ(l, track(i + 1).left);
        EXPECT_EQ(r, track(i + 1).right);
    }
}

TEST_F(Music, BrokenTracksStopSilently) {
    std::string flipped = bytes;
    for (size_t i = bytes.size() / 2; i < bytes.size() / 2 + 200 && i < bytes.size(); ++i)
        flipped[i] = static_cast<char>(flipped[i] ^ 0x5A);
    const std::string second = vektest::read_file(fixture("second.ogg"));
    // What the fuzzer stalled on once (the machine's, not the decoder's, it runs in a millisecond):
    // two Ogg pages that each hold a Vorbis identification header and nothing after.
    const std::string two_id_headers(
        "\x4f\x67\x67\x53\x00\x02\x00\x00\x00\x00\x00\x00\x00\x00\xa6\x80\xe6\x33\x00\x00\x00\x00\x55\x27"
        "\xcd\x03\x01\x1e\x01\x76\x6f\x72\x62\x69\x73\x00\x00\x00\x00\x01\x44\xac\x00\x00\x00\x00\x00\x00"
        "\xf0\x4f\x01\x00\x00\x00\x00\x00\xb8\x01\x4f\x67\x67\x53\x00\x02\x00\x00\x00\x00\x00\x00\x08\x00"
        "\xa6\x80\xe6\x33\x00\x00\x00\x00\x55\x27\xcd\x03\x01\x1e\x01\x76\x6f\x72\x62\x69\x73\x00\x00\x00"
        "\x00\x01\x44\xac",
        100);
    const std::string rows[] = {
        std::string(),
        two_id_headers,
        bytes.substr(0, 30),
        std::string(3000, 'x'),
        bytes.substr(0, bytes.size() / 2),
        flipped,
    };
    for (const std::string &track_bytes : rows) {
        SCOPED_TRACE(track_bytes.size());
        music_reset();
        music_set_track(BGM_TITLE, copy_bytes(track_bytes), track_bytes.size());
        music_play(BGM_TITLE);
        (void)music_frames(static_cast<int>(decoded.frames) + 100);
        EXPECT_EQ(music_current(), BGM_NONE);
    }
    // A looping track that breaks does not spin for ever either.
    music_reset();
    music_set_track(BGM_MENU, copy_bytes(std::string(3000, 'x')), 3000);
    music_play(BGM_MENU);
    (void)music_frames(10);
    EXPECT_EQ(music_current(), BGM_NONE);
}

TEST_F(Music, LoadingDoesNothingWhenSoundIsOffOrBeeping) {
    settings.extra_modes = EXTRA_BEEPER;
    music_load(BGM_MENU);
    EXPECT_EQ(music_is_loaded(BGM_MENU), 0);
    settings.extra_modes = 0;
    settings.overrides = OPT_NO_SOUND;
    music_load(BGM_MENU);
    EXPECT_EQ(music_is_loaded(BGM_MENU), 0);
    settings.overrides = 0;
    music_load(BGM_NONE);
    music_load(BGM_COUNT);
    music_load(BGM_MENU);  // no game data mounted here: stays unloaded
    EXPECT_EQ(music_is_loaded(BGM_MENU), 0);
}

// music_load opens the track's file in the game data, music_play reads it, and the stream plays it
// as the same bytes handed in would: whatever its length against the file layer's buffer, up to the
// cap of a track's file, with zeros after the stream that change nothing heard, and again from its
// start each time the track loops. One byte past the cap the track stays unloaded.
TEST_F(Music, StreamsTheFileFromTheGameDataUpToTheTracksCap) {
    vektest::DataTree tree;
    const UnloadTracks unload;
    tree.start();
    settings.bgm_volume = 100;  // the tree starts from the defaults
    const std::string path = tree.base() + "/music/menu.ogg";
    const uint32_t n = decoded.frames;
    for (const uintmax_t length : {uintmax_t{bytes.size()}, uintmax_t{65536}, uintmax_t{(1 << 20) + 1},
                                   uintmax_t{MUSIC_FILE_SIZE_MAX}, uintmax_t{MUSIC_FILE_SIZE_MAX + 1}}) {
        SCOPED_TRACE(length);
        music_reset();
        vektest::write_file(path, bytes);
        std::filesystem::resize_file(path, length);
        music_load(BGM_MENU);
        if (length > MUSIC_FILE_SIZE_MAX) {
            EXPECT_EQ(music_is_loaded(BGM_MENU), 0);
            continue;
        }
        ASSERT_EQ(music_is_loaded(BGM_MENU), 1);
        music_play(BGM_MENU);
        const std::vector<Frame> out = music_frames(static_cast<int>(2 * n) + 10);
        for (uint32_t i = 0; i + 1 < n; ++i) ASSERT_EQ(out[i], track(i + 1)) << i;
        for (uint32_t i = 0; i < 10; ++i) ASSERT_EQ(out[n - 1 + i], track(i + 1)) << "looped, " << i;
        for (uint32_t i = 0; i < 10; ++i) ASSERT_EQ(out[2 * (n - 1) + i], track(i + 1)) << "looped again, " << i;
        EXPECT_EQ(music_current(), BGM_MENU);
    }
}

// Every track loaded at once, each as long as a track's file may be, with 32 MiB of room to grow:
// all load, and four play one after another, each read whole as it starts. Each was once read whole
// as it loaded (19 tracks of 256 MiB took a cutscene 5 GB); only the playing one is held.
TEST_F(Music, OnlyThePlayingTrackIsHeld) {
    vektest::DataTree tree;
    for (const char *name : music_names) {
        const std::string path = tree.base() + "/music/" + name + ".ogg";
        vektest::write_file(path, bytes);
        std::filesystem::resize_file(path, MUSIC_FILE_SIZE_MAX);
    }
    tree.start();
    settings.bgm_volume = 100;
    const int result = vektest::run_with_headroom(32 << 20, [this] {
        for (int id = 0; id < BGM_COUNT; ++id) music_load(id);
        for (int id = 0; id < BGM_COUNT; ++id)
            if (!music_is_loaded(id)) return 98;
        for (const int id : {BGM_PARK, BGM_CAVE, BGM_BOSS, BGM_MENU}) {
            music_play(id);
            if (music_frames(100)[10] != track(11)) return 99;
        }
        return 0;
    });
    EXPECT_EQ(result, 0) << "98: a track not loaded, 99: not played, 1: ended as out of memory, -1: a crash";
}

// A track whose file fails to read (an archive's entry that holds half of what it states) is silent,
// as a missing track: it is read whole as it starts, and never plays or loops what it could read.
TEST_F(Music, ATrackWhoseFileFailsToReadIsSilent) {
    const std::string whole = vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/music/menu.ogg");
    Sound full = decode(whole);
    ASSERT_NE(full.samples, nullptr);
    ASSERT_TRUE(full.flags & SOUND_TWO_CHANNELS);
    vektest::DataTree tree;
    const UnloadTracks unload;
    tree.start();
    settings.bgm_volume = 100;
    vektest::mount_overstating_mod(tree.root() + "/half.vekm", {"music/menu.ogg"}, whole.substr(0, whole.size() / 2),
                                   whole.size());
    music_load(BGM_MENU);
    ASSERT_EQ(music_is_loaded(BGM_MENU), 1);
    music_play(BGM_MENU);
    EXPECT_EQ(music_current(), BGM_NONE);
    EXPECT_EQ(music_frames(static_cast<int>(full.frames) + 10),
              std::vector<Frame>(full.frames + 10, Frame{0, 0}));
    EXPECT_EQ(music_current(), BGM_NONE);
    sound_free(&full);
}

// A track an archive says is 192 MiB that holds a few bytes, loaded with 64 MiB of room to grow:
// its read fails and it stays unloaded. Its buffer was once reserved by the stated size, so the
// load ended the game as out of memory.
TEST_F(Music, ASizeAnArchiveStatesIsNoReservation) {
    vektest::DataTree tree;
    tree.start();
    vektest::mount_overstating_mod(tree.root() + "/overstated.vekm", {"music/menu.ogg"}, bytes.substr(0, 100),
                                   uint64_t{192} << 20);
    const int result = vektest::run_with_headroom(64 << 20, [] {
        music_load(BGM_MENU);
        return music_is_loaded(BGM_MENU) ? 99 : 0;
    });
    EXPECT_EQ(result, 0) << "99: loaded, 1: ended as out of memory, 121: an allocation thrown, -1: a crash";
}

}  // namespace
