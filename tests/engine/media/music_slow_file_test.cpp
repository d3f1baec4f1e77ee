// Music from a file whose every read is slow (a slow disk, a network home, a busy FUSE folder): the
// device's callback never waits for it. The reads of the tree's music folder are slowed here by a
// pread of this program's own in front of the C library's, which the file layer calls for every
// file of a mounted folder.
#include <gtest/gtest.h>

#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"
#include "tests/engine/core/data_tree.h"
#include "tests/engine/media/decode_bytes.h"
#include "vektest.h"

namespace {

constexpr auto SLOW_READ = std::chrono::milliseconds(200);

// The folder whose files read slowly (empty: none), set before any thread reads, and the slow reads
// made so far.
char slow_folder[4096];
std::atomic<bool> slowing{false};
std::atomic<int> slow_reads{0};
// Reads of any file made from inside the device's callback.
thread_local bool in_callback = false;
std::atomic<int> callback_reads{0};

using PreadFn = ssize_t (*)(int, void *, size_t, off_t);

bool is_slow(int fd) {
    if (!slowing.load()) return false;
    char link[64];
    char path[4096];
    std::snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return false;
    path[n] = '\0';
    return std::strncmp(path, slow_folder, std::strlen(slow_folder)) == 0;
}

ssize_t slowed(const char *name, int fd, void *buffer, size_t n, off_t offset) {
    static const PreadFn next = reinterpret_cast<PreadFn>(dlsym(RTLD_NEXT, name));
    if (in_callback) callback_reads.fetch_add(1);
    if (is_slow(fd)) {
        slow_reads.fetch_add(1);
        std::this_thread::sleep_for(SLOW_READ);
    }
    return next(fd, buffer, n, offset);
}

}  // namespace

extern "C" ssize_t pread(int fd, void *buffer, size_t n, off_t offset) { return slowed("pread", fd, buffer, n, offset); }
extern "C" ssize_t pread64(int fd, void *buffer, size_t n, off_t offset) {
    return slowed("pread64", fd, buffer, n, offset);
}

namespace {

std::string fixture(const char *name) { return std::string(VEK_OUTPUT_DIR) + "/testdata/audio/" + name; }

// The device as SDL runs it: the callback inside the device's lock, once a buffer's period, each
// run timed from the moment it asks for the lock to the moment it gives it back.
class Device {
public:
    Device() : thread_([this] { run(); }) {}
    ~Device() { stop(); }

    void stop() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
    }
    int runs() const { return runs_.load(); }
    // After stop(): each run's length, the output frames (left, right) and where the last start began.
    const std::vector<std::chrono::nanoseconds> &lengths() const { return lengths_; }
    const std::vector<int16_t> &output() const { return output_; }
    size_t last_start() const { return last_start_; }

private:
    void run() {
        const auto period = std::chrono::nanoseconds(int64_t{AUDIO_BUFFER_FRAMES} * 1000000000 / AUDIO_RATE);
        std::vector<uint8_t> buffer(AUDIO_BUFFER_FRAMES * 4);
        auto next = std::chrono::steady_clock::now();
        while (!stopping_) {
            const auto asked = std::chrono::steady_clock::now();
            SDL_LockAudio();
            // A start waits for the mixer's next frame: the first frame of this run.
            if (music_stream_flags() & MUSIC_RESTART) last_start_ = output_.size() / 2;
            in_callback = true;
            audio_callback(nullptr, buffer.data(), static_cast<int>(buffer.size()));
            in_callback = false;
            SDL_UnlockAudio();
            lengths_.push_back(std::chrono::steady_clock::now() - asked);
            for (size_t i = 0; i + 1 < buffer.size(); i += 2)
                output_.push_back(static_cast<int16_t>((buffer[i] | (buffer[i + 1] << 8)) - 0x8000));
            runs_.fetch_add(1);
            next += period;
            std::this_thread::sleep_until(next);
        }
    }

    std::atomic<bool> stopping_{false};
    std::atomic<int> runs_{0};
    std::vector<std::chrono::nanoseconds> lengths_;
    std::vector<int16_t> output_;
    size_t last_start_ = SIZE_MAX;
    std::thread thread_;
};

// Waits for `done` (polled), 60 s at most; whether it came.
template <typename Fn>
bool wait_for(Fn done) {
    const auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (!done()) {
        if (std::chrono::steady_clock::now() > give_up) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

class SlowMusicFile : public ::testing::Test {
protected:
    void SetUp() override {
        app_note_main_thread();
        loop = vektest::read_file(fixture("short_loop.ogg"));
        ASSERT_FALSE(loop.empty());
        tree.write("music/menu.ogg", loop);
        tree.write("music/title.ogg", vektest::read_file(fixture("first.ogg")));
        // What the loading thread reads meanwhile.
        tree.write("music/ending.ogg", vektest::read_file(fixture("long_silence.ogg")));
        tree.start();
        settings.overrides = 0;
        settings.extra_modes = 0;
        settings.bgm_volume = 100;
        settings.sfx_volume = 100;
        settings.sound_flags = SOUND_STEREO;
        audio_init();
        ASSERT_EQ(settings.overrides & OPT_NO_SOUND, 0) << "the dummy device did not open";
        // Only the test's own device thread mixes.
        SDL_PauseAudio(1);
        const std::string folder = tree.base() + "/music/";
        std::snprintf(slow_folder, sizeof slow_folder, "%s", folder.c_str());
        slow_reads = 0;
        callback_reads = 0;
        slowing = true;
    }
    void TearDown() override {
        slowing = false;
        music_unload_all();
        audio_quit();
    }

    vektest::DataTree tree;
    std::string loop;
};

// The track starts and plays across its loop point many times over while every read of its file,
// of the track started before it and of the loading thread's file takes 200 ms: the callback reads
// no file and no run of it waits as long as one read, and what it mixed from the start on is the track
// decoded straight through, loop after loop.
TEST_F(SlowMusicFile, TheCallbackNeverWaitsOnTheTracksFile) {
    Sound decoded = vektest::decode_bytes(loop);
    ASSERT_NE(decoded.samples, nullptr);
    ASSERT_TRUE(decoded.flags & SOUND_TWO_CHANNELS);
    ASSERT_EQ(decoded.step, 65536u);
    const size_t n = decoded.frames;

    music_load(BGM_TITLE);
    music_load(BGM_MENU);
    ASSERT_EQ(music_is_loaded(BGM_MENU), 1);
    Device device;
    ASSERT_TRUE(wait_for([&] { return device.runs() >= 2; }));

    std::atomic<bool> loading_done{false};
    std::thread loading([&] {
        for (int i = 0; i < 3; ++i) {
            FileHandle *h = file_open_game("music/ending.ogg", FILE_READ);
            std::vector<char> chunk(65536);
            while (h && file_read(h, chunk.data(), chunk.size()) > 0) {
            }
            (void)file_close(h);
        }
        loading_done = true;
    });
    music_play(BGM_TITLE);
    music_play(BGM_MENU);
    const int started = device.runs();
    // Three loops and more after the start.
    const int wanted = started + static_cast<int>(3 * n / AUDIO_BUFFER_FRAMES) + 2;
    EXPECT_TRUE(wait_for([&] { return device.runs() >= wanted && loading_done.load(); }));
    device.stop();
    loading.join();
    EXPECT_GE(slow_reads.load(), 3) << "the slow reads never happened";
    EXPECT_EQ(music_current(), BGM_MENU);

    EXPECT_EQ(callback_reads.load(), 0) << "the callback read a file";
    // A run that waited on a read, its own or one made under the device's lock, takes a read's 200 ms
    // at least; the bound leaves a loaded machine's scheduling room below that.
    std::chrono::nanoseconds longest{0};
    for (const auto length : device.lengths()) longest = std::max(longest, length);
    EXPECT_LT(longest, SLOW_READ * 3 / 4) << "a run of the callback took " << longest.count() / 1000 << " us";

    // Frame i of the stream is frame i + 1 of the track (the first advance comes before the first
    // frame), and the start follows the last frame at once: the loop has n - 1 frames.
    const std::vector<int16_t> &out = device.output();
    const size_t start = device.last_start();
    ASSERT_NE(start, SIZE_MAX) << "the device never saw the track start";
    ASSERT_GE(out.size() / 2, start + 3 * n);
    for (size_t i = 0; i < 3 * n; ++i) {
        const size_t frame = i % (n - 1) + 1;
        ASSERT_EQ(out[2 * (start + i)], decoded.samples[2 * frame]) << "frame " << i << " of the stream";
        ASSERT_EQ(out[2 * (start + i) + 1], decoded.samples[2 * frame + 1]) << "frame " << i << " of the stream";
    }
    sound_free(&decoded);
}

}  // namespace
