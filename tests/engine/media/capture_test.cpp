// The debug capture on the dummy drivers, started and stopped by its key through the input update and
// fed by the real presentation: the numbered pictures hold the frames as drawn (no mark), the sound
// file's size, header and first sound sit exactly where the frames put them, the debug freeze holds
// the count, and a file that cannot be written ends the program with the fatal message, leaving the
// earlier capture's files whole.
#include <gtest/gtest.h>

#include <SDL.h>
#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/audio.h"
#include "engine/media/capture.h"
#include "engine/media/draw.h"
#include "engine/media/font.h"
#include "engine/media/image.h"
#include "engine/media/input.h"
#include "engine/media/sound.h"
#include "engine/media/video.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

namespace fs = std::filesystem;

constexpr int TEST_SOUND = SND_BEEP;
constexpr int16_t TEST_LEVEL = 16384;
constexpr uint32_t TEST_SOUND_FRAMES = 2000;

uint32_t colour_of(int frame) { return 0xFF000000u | (uint32_t(frame) * 0x010203u + 0x204060u); }

uint32_t le32(const std::string &s, size_t at) {
    return uint32_t(uint8_t(s[at])) | uint32_t(uint8_t(s[at + 1])) << 8 | uint32_t(uint8_t(s[at + 2])) << 16 |
           uint32_t(uint8_t(s[at + 3])) << 24;
}
uint16_t le16(const std::string &s, size_t at) { return uint16_t(uint8_t(s[at]) | uint8_t(s[at + 1]) << 8); }
int16_t sample(const std::string &wav, size_t frame, int channel) {
    return int16_t(le16(wav, CAPTURE_WAV_HEADER_SIZE + frame * 4 + size_t(channel) * 2));
}

// The shipped data for the font and the sounds, a home of the test's own, a window, the input and
// the sound device on the dummy drivers.
class Capture : public ::testing::Test {
protected:
    void SetUp() override { open(); }
    void TearDown() override {
        if (capture_is_recording()) capture_stop();
        close();
        settings_defaults();
    }

    void open() {
        app_note_main_thread();
        settings_defaults();
        settings.width = 384;
        settings.height = 240;
        settings.video_flags = 0;
        settings.overrides = OPT_SOFTWARE;
        settings.sfx_volume = 100;
        settings.bgm_volume = 100;
        settings.sound_flags = SOUND_STEREO;
        settings.mode |= MODE_DEBUG;
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
        ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS), 0) << SDL_GetError();
        video_init();
        input_init();
        input_reset();
        font_load();
        audio_init();
        ASSERT_FALSE(settings.overrides & OPT_NO_SOUND) << "the dummy audio driver opens";
        // A plain step, so that its first sample shows where the mixer started it.
        Sound *s = sound_get(TEST_SOUND);
        sound_free(s);
        s->samples = static_cast<int16_t *>(std::malloc(TEST_SOUND_FRAMES * sizeof(int16_t)));
        for (uint32_t i = 0; i < TEST_SOUND_FRAMES; ++i) s->samples[i] = TEST_LEVEL;
        s->frames = TEST_SOUND_FRAMES;
        s->step = 65536;
        s->flags = 0;
        opened = true;
    }
    void close() {
        if (!opened) return;
        opened = false;
        audio_set_capture_log(nullptr, nullptr, nullptr);
        font_free();
        input_deinit();
        video_quit();
        audio_quit();
        vfs_deinit();
        SDL_Quit();
    }

    static void capture_key() {
        for (int key : {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F12}) input_on_key(key, 1);
        input_update();
        for (int key : {SDL_SCANCODE_LCTRL, SDL_SCANCODE_LSHIFT, SDL_SCANCODE_F12}) input_on_key(key, 0);
        input_update();
    }
    // One frame of a state: drawn, then presented as the frame wait presents it.
    static void frame(int n) {
        draw_fill_screen(colour_of(n));
        video_present();
    }

    std::string videos() const { return home.pref() + "videos"; }
    std::set<std::string> files() const {
        std::set<std::string> names;
        for (const auto &e : fs::directory_iterator(videos())) names.insert(e.path().filename().string());
        return names;
    }

    vektest::DataTree home;
    vektest::ExitThrows guard;
    bool opened = false;
};

TEST_F(Capture, ARunOfFramesGivesEverySecondPictureAndItsExactSoundTrack) {
    constexpr int FRAMES = 120;
    constexpr int SOUND_FRAME = 10;
    capture_key();
    ASSERT_EQ(capture_is_recording(), 1);
    bool mark_on_screen = false;
    for (int n = 0; n < FRAMES; ++n) {
        // Logged during the frame after the tenth present: the sound belongs to frame 10.
        if (n == SOUND_FRAME) sound_play_ui(TEST_SOUND);
        frame(n);
        // The screen shows the mark: the top-right corner holds more than the frame's own colour.
        for (int y = 8; y < 40 && !mark_on_screen; ++y)
            for (int x = screen_width - 80; x < screen_width - 16; ++x)
                if ((screen_rows[y][x] & 0xFFFFFFu) != (colour_of(n) & 0xFFFFFFu)) mark_on_screen = true;
    }
    EXPECT_TRUE(mark_on_screen);
    EXPECT_EQ(capture_frame_count(), uint32_t(FRAMES));
    capture_key();
    ASSERT_EQ(capture_is_recording(), 0);
    EXPECT_EQ(SDL_GetAudioStatus(), SDL_AUDIO_PLAYING) << "the live sound goes on";

    // 0000 to 0059 and the sound file, nothing half-written beside them.
    std::set<std::string> want = {"audio.wav"};
    for (int i = 0; i < FRAMES / 2; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "%04d.png", i);
        want.insert(name);
    }
    EXPECT_EQ(files(), want);

    // Picture k is frame 2k as drawn, without the mark.
    for (int k = 0; k < FRAMES / 2; k += 7) {
        char name[16];
        std::snprintf(name, sizeof name, "/%04d.png", k);
        Sprite *picture = image_load_png_native((videos() + name).c_str());
        ASSERT_NE(picture, nullptr) << name;
        EXPECT_EQ(picture->width, screen_width);
        EXPECT_EQ(picture->height, screen_height);
        int off = 0;
        for (int i = 0; i < picture->width * picture->height; ++i)
            off += (picture->pixels[i] & 0xFFFFFFu) != (colour_of(2 * k) & 0xFFFFFFu);
        EXPECT_EQ(off, 0) << name;
        image_free(picture);
    }

    const std::string wav = vektest::read_file(videos() + "/audio.wav");
    const uint32_t data = FRAMES * 2940;
    ASSERT_EQ(wav.size(), size_t(data + 44));
    EXPECT_EQ(wav.substr(0, 4), "RIFF");
    EXPECT_EQ(le32(wav, 4), data + 36);
    EXPECT_EQ(wav.substr(8, 8), "WAVEfmt ");
    EXPECT_EQ(le32(wav, 16), 16u);
    EXPECT_EQ(le16(wav, 20), 1) << "PCM";
    EXPECT_EQ(le16(wav, 22), 2) << "channels";
    EXPECT_EQ(le32(wav, 24), 44100u);
    EXPECT_EQ(le32(wav, 28), 176400u);
    EXPECT_EQ(le16(wav, 32), 4);
    EXPECT_EQ(le16(wav, 34), 16);
    EXPECT_EQ(wav.substr(36, 4), "data");
    EXPECT_EQ(le32(wav, 40), data);

    // Silence up to frame 10's first sample, then the centred sound in both ears at 181/256.
    const size_t onset = SOUND_FRAME * 735;
    int first = -1;
    for (size_t f = 0; f < FRAMES * 735 && first < 0; ++f)
        if (sample(wav, f, 0) != 0 || sample(wav, f, 1) != 0) first = int(f);
    EXPECT_EQ(first, int(onset));
    EXPECT_EQ(sample(wav, onset, 0), (181 * TEST_LEVEL) >> 8);
    EXPECT_EQ(sample(wav, onset, 1), (181 * TEST_LEVEL) >> 8);
    EXPECT_EQ(sample(wav, onset + TEST_SOUND_FRAMES, 0), 0) << "and it ends with its samples";
}

TEST_F(Capture, TheDebugFreezeHoldsTheCountAndSavesNothing) {
    capture_key();
    for (int n = 0; n < 3; ++n) frame(n);
    settings.mode |= MODE_FREEZE;
    for (int n = 3; n < 8; ++n) frame(n);
    EXPECT_EQ(capture_frame_count(), 3u);
    settings.mode &= static_cast<uint8_t>(~MODE_FREEZE);
    for (int n = 8; n < 10; ++n) frame(n);
    capture_key();
    EXPECT_EQ(files(), (std::set<std::string>{"0000.png", "0001.png", "0002.png", "audio.wav"}));
    EXPECT_EQ(vektest::read_file(videos() + "/audio.wav").size(), size_t(5 * 2940 + 44));
    // Counted frames 0, 1, 2, then 8 and 9: the third picture is frame 9, the fifth counted.
    Sprite *picture = image_load_png_native((videos() + "/0002.png").c_str());
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->pixels[0] & 0xFFFFFFu, colour_of(9) & 0xFFFFFFu);
    image_free(picture);
}

// The music that plays when the capture starts opens the sound track; one started later begins at
// its frame.
TEST_F(Capture, MusicStartsAreMixedAtTheirFrames) {
    music_load(BGM_TITLE);
    ASSERT_TRUE(music_is_loaded(BGM_TITLE));
    const struct {
        const char *name;
        bool playing_before;
        int start_frame;  // -1: none during the capture
    } cases[] = {
        {"playing at the start", true, -1},
        {"started in frame 20", false, 20},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.playing_before) {
            music_play(BGM_TITLE);
        } else {
            music_stop();
        }
        capture_key();
        for (int n = 0; n < 60; ++n) {
            if (n == c.start_frame) music_play(BGM_TITLE);
            frame(n);
        }
        capture_key();
        const std::string wav = vektest::read_file(videos() + "/audio.wav");
        ASSERT_EQ(wav.size(), size_t(60 * 2940 + 44));
        const size_t from = c.start_frame < 0 ? 0 : size_t(c.start_frame) * 735;
        int first = -1;
        for (size_t f = 0; f < 60 * 735 && first < 0; ++f)
            if (sample(wav, f, 0) != 0 || sample(wav, f, 1) != 0) first = int(f);
        EXPECT_GE(first, int(from));
        EXPECT_LT(first, int(from + 735)) << "the track opens with sound";
    }
    music_stop();
}

// A failed write ends the program with fatal error 33, never a crash: the earlier capture's picture
// and sound file keep every byte and no temporary file stays behind.
TEST_F(Capture, AFileThatCannotBeWrittenIsFatalAndLeavesTheOldOneWhole) {
    static rlimit saved_limit;
    struct Case {
        const char *name;
        bool needs_non_root;
        bool at_stop;  // the sound file fails, not the first picture
        std::function<void(const std::string &)> break_it, mend_it;
    };
    // A full disk: no file may grow past zero bytes (the signal ignored, so a write just fails).
    const auto fill_disk = [](const std::string &) {
        std::signal(SIGXFSZ, SIG_IGN);
        getrlimit(RLIMIT_FSIZE, &saved_limit);
        rlimit none = saved_limit;
        none.rlim_cur = 0;
        setrlimit(RLIMIT_FSIZE, &none);
    };
    const auto empty_disk = [](const std::string &) {
        setrlimit(RLIMIT_FSIZE, &saved_limit);
        std::signal(SIGXFSZ, SIG_DFL);
    };
    const Case cases[] = {
        {"a folder that cannot be written", true, false, [](const std::string &f) { chmod(f.c_str(), 0555); },
         [](const std::string &f) { chmod(f.c_str(), 0755); }},
        {"a full disk", false, false,
         fill_disk, empty_disk},
        {"the earlier picture made read-only", false, false,
         [](const std::string &f) { chmod((f + "/0000.png").c_str(), 0444); },
         [](const std::string &f) { chmod((f + "/0000.png").c_str(), 0644); }},
        {"the sound file on a full disk", false, true,
         fill_disk, empty_disk},
        {"the earlier sound file made read-only", false, true,
         [](const std::string &f) { chmod((f + "/audio.wav").c_str(), 0444); },
         [](const std::string &f) { chmod((f + "/audio.wav").c_str(), 0644); }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needs_non_root && geteuid() == 0) {
            std::printf("skipped \"%s\": permissions do not bind root\n", c.name);
            continue;
        }
        if (!opened) open();
        ASSERT_TRUE(opened);
        // An earlier capture's files.
        capture_key();
        for (int n = 0; n < 4; ++n) frame(n);
        capture_key();
        const std::string old_picture = vektest::read_file(videos() + "/0000.png");
        const std::string old_wav = vektest::read_file(videos() + "/audio.wav");
        ASSERT_FALSE(old_picture.empty());
        ASSERT_EQ(old_wav.size(), size_t(4 * 2940 + 44));

        int status = 0;
        try {
            capture_key();
            if (c.at_stop) {
                for (int n = 0; n < 3; ++n) frame(10 + n);
                c.break_it(videos());
                capture_key();
            } else {
                c.break_it(videos());
                frame(10);
            }
            ADD_FAILURE() << "the failed write must be fatal";
        } catch (const vektest::AppExit &e) {
            status = e.status;
        }
        c.mend_it(videos());
        opened = false;  // the fatal error shut everything down
        EXPECT_EQ(status, 1);
        EXPECT_NE(std::string(app_fatal_message()).find("33"), std::string::npos) << app_fatal_message();
        EXPECT_EQ(capture_is_recording(), 0);
        if (!c.at_stop) {
            EXPECT_EQ(vektest::read_file(videos() + "/0000.png"), old_picture);
        }
        EXPECT_EQ(vektest::read_file(videos() + "/audio.wav"), old_wav);
        for (const std::string &name : files()) {
            const bool temp = name.size() > 4 && name.compare(name.size() - 4, 4, ".tmp") == 0;
            EXPECT_FALSE(temp) << name << " left behind";
        }
    }
}

}  // namespace
