// The built game in a real window on a virtual X server, over a savegame the player keeps in a synced
// folder and links into the save folder. The player presses Enter on the title and on the scene
// select; the screen reader's lines on standard output say where the game is. The progress the
// linked file held is the one the game goes on from, and the save that starts the scene is written
// back into that file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "vektest.h"
#include "xserver.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

// highest 6, current 5 (the bonus level "Treetop Stars"), no checkpoint.
const std::string SCENE_FIVE("\x1A\x76\x45\x4B\x01\x00\x06\x05\x06\x05\xFF\xFF\xFF\xFF", 14);

ino_t inode_of(const std::string &path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

// What the reader has said so far, gathered as it comes.
struct Heard {
    std::mutex lock;
    std::string out;
    void add(const std::string &piece) {
        const std::lock_guard<std::mutex> hold(lock);
        out += piece;
    }
    bool has(const char *text) {
        const std::lock_guard<std::mutex> hold(lock);
        return out.find(text) != std::string::npos;
    }
};

// Waits by the clock for `ready`, at most `seconds`; whether it came.
template <typename F>
bool wait_until(F ready, int seconds) {
    const auto end = Clock::now() + std::chrono::seconds(seconds);
    while (!ready()) {
        if (Clock::now() >= end) return false;
        usleep(100000);
    }
    return true;
}

TEST(LinkedSavegameUnderX, AStartGoesOnFromTheLinkedProgressAndWritesItBack) {
    vektest::XServer server;
    if (!server.running()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is needed to press keys (tools/install-deps.sh)";
    vektest::TempDir home;
    const std::string pref = home.path() + "/.local/share/veltrano/tarvine/";
    const std::string kept = home.path() + "/synced/vek.sav";
    vektest::write_file(pref + "options.ini",
                        "[gameplay]\nlanguage=english\n[reader]\ntype=stdout\n[advanced]\ntiming=power\n");
    vektest::write_file(kept, SCENE_FIVE);
    fs::create_symlink(kept, pref + "vek.sav");
    const ino_t before = inode_of(kept);

    const std::string display = server.display();
    const auto enter = [&] { vektest::run_on_display(display, {"xdotool", "key", "Return"}); };
    const auto saved = [&] { return inode_of(kept) != before; };
    Heard heard;
    std::atomic<bool> done = false;
    bool title = false, offered = false;
    std::thread player([&] {
        title = wait_until([&] { return heard.has("\nStart\n"); }, 120);
        // Enter until a screen after the title speaks: the first presses may come before the
        // window has the focus. A fresh start goes from the title straight into the opening.
        for (int i = 0; title && i < 30 && !heard.has("Treetop Stars") && !saved(); i++) {
            enter();
            wait_until([&] { return heard.has("Treetop Stars") || saved(); }, 4);
        }
        offered = heard.has("Treetop Stars");
        for (int i = 0; offered && i < 10 && !saved(); i++) {
            enter();
            wait_until(saved, 6);
        }
        done = true;
    });
    vektest::ChildOptions options;
    options.home = home.path();
    options.env["DISPLAY"] = display;
    options.env["SDL_VIDEODRIVER"] = "x11";
    options.timeout_seconds = 250;
    options.watch = [&](int, double) { return !done; };
    options.output = [&](const std::string &piece) { heard.add(piece); };
    const vektest::ChildResult r = vektest::run_child({"-w", "-ns"}, options);
    done = true;
    player.join();

    EXPECT_FALSE(r.timed_out) << r.err;
    EXPECT_TRUE(title) << "the title never came\n" << r.out;
    EXPECT_TRUE(offered) << "the scene select did not offer the saved scene\n" << r.out;
    EXPECT_TRUE(saved()) << "the scene's start wrote no savegame\n" << r.out;
    EXPECT_TRUE(fs::is_symlink(pref + "vek.sav"));
    EXPECT_EQ(vektest::read_file(kept), SCENE_FIVE) << "scene 5 stays scene 5, scene 6 stays unlocked";
    EXPECT_EQ(vektest::folder_names(home.path() + "/synced"), std::vector<std::string>{"vek.sav"});
}

}  // namespace
