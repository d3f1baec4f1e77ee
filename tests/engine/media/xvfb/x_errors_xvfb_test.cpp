// The built game when the X server turns against its window, while the start-up's decoders or the
// loading thread run: another client destroys the window (xdotool windowclose), the server drops the
// game's connection (xdotool windowkill), or the server dies. Xlib's own handlers ended the game
// with exit(1) in each case, under the running threads and with nothing saved. Now a destroyed window
// is a quit (status 0, the settings saved at the quit: the window's size, which the start-up's save
// had as 0), and a lost connection ends as a fatal error does (status 1, the console line, the box
// from a process of its own, bearing the game's name), with the settings saved all the same.
#include <dirent.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <atomic>
#include <functional>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "game_session.h"
#include "vektest.h"
#include "xserver.h"

namespace {

using vektest::ChildOptions;
using vektest::ChildResult;
using vektest::XServer;

const std::string NO_WINDOW = "[Error] Could not draw to the game window.\n";

// Whether a thread of process `pid` bears `name`.
bool has_thread(int pid, const std::string &name) {
    const std::string tasks = "/proc/" + std::to_string(pid) + "/task";
    DIR *dir = opendir(tasks.c_str());
    if (!dir) return false;
    bool found = false;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] == '.') continue;
        found = found || vektest::read_file(tasks + "/" + entry->d_name + "/comm") == name + "\n";
    }
    closedir(dir);
    return found;
}

// The processes showing a fatal error's box on `display`, each as its name in task lists and its first
// argument.
std::vector<std::pair<std::string, std::string>> box_processes(const std::string &display) {
    std::vector<std::pair<std::string, std::string>> found;
    DIR *dir = opendir("/proc");
    if (!dir) return found;
    while (dirent *entry = readdir(dir)) {
        if (entry->d_name[0] < '0' || entry->d_name[0] > '9') continue;
        const std::string proc = std::string("/proc/") + entry->d_name;
        const std::string args = vektest::read_file(proc + "/cmdline");
        if (args.find(std::string("\0--fatal-message-box\0", 21)) == std::string::npos) continue;
        const std::string env = std::string(1, '\0') + vektest::read_file(proc + "/environ");
        if (env.find(std::string("\0DISPLAY=", 9) + display + '\0') == std::string::npos) continue;
        std::string comm = vektest::read_file(proc + "/comm");
        if (!comm.empty()) comm.pop_back();
        found.emplace_back(comm, args.substr(0, args.find('\0')));
    }
    closedir(dir);
    return found;
}

enum When { ONCE_SHOWN, WHILE_LOADING };

struct Ending {
    ChildResult result;
    std::string options;  // the settings file afterwards
    bool acted = false;
};

// The game started on `server` (its reader on standard output), and `act` done to its window as soon
// as the window shows (the start-up's decoders still run) or once the loading thread runs (the title's
// load after the logo, looked for every millisecond; should it come and go unseen, on the title).
Ending run_game(XServer &server, When when, const std::function<void(const std::string &window)> &act) {
    vektest::TempDir home;
    const std::string options_file = home.file(".local/share/veltrano/tarvine/options.ini");
    vektest::write_file(options_file, "[gameplay]\nlanguage=english\n[reader]\ntype=stdout\n");
    Ending ending;
    std::mutex lock;
    std::string out, window;
    std::atomic<int> game = 0;
    std::atomic<bool> acted = false, over = false;
    auto act_once = [&](const char *moment) {
        const std::lock_guard<std::mutex> hold(lock);
        if (acted || window.empty()) return;
        std::printf("acting %s\n", moment);
        act(window);
        acted = true;
    };
    std::thread loading_watch([&] {
        while (when == WHILE_LOADING && !over && !acted) {
            if (game && has_thread(game, "loading")) act_once("while the loading thread runs");
            usleep(1000);
        }
    });
    ChildOptions options;
    options.home = home.path();
    options.env["DISPLAY"] = server.display();
    options.env["SDL_VIDEODRIVER"] = "x11";
    options.timeout_seconds = 120;
    options.output = [&](const std::string &piece) { out += piece; };
    options.watch = [&](int pid, double) {
        if (acted) return true;
        const std::set<std::string> windows = xgame::game_windows(server.display());
        if (windows.empty()) return true;
        {
            const std::lock_guard<std::mutex> hold(lock);
            window = *windows.begin();
            window.pop_back();
        }
        game = pid;
        if (when == ONCE_SHOWN) act_once("once the window shows");
        if (out.find("\nStart\n") != std::string::npos) act_once("on the title");
        return true;
    };
    ending.result = vektest::run_child({"-w", "-sr4"}, options);
    over = true;
    loading_watch.join();
    ending.acted = acted;
    ending.options = vektest::read_file(options_file);
    return ending;
}

void expect_settings_saved_at_the_end(const Ending &e) {
    EXPECT_EQ(e.options.find("\nwidth=0\n"), std::string::npos) << e.options;
    EXPECT_NE(e.options.find("\nwidth="), std::string::npos) << e.options;
}

class XErrorsUnderX : public testing::Test {
protected:
    void SetUp() override {
        if (access("/usr/bin/xdotool", X_OK) != 0) GTEST_SKIP() << "xdotool is not installed (tools/install-deps.sh)";
    }
};

// As a window close: the game quits at once (a load under way finishes first), with status 0 and its
// settings saved.
TEST_F(XErrorsUnderX, AWindowAnotherClientDestroysIsAQuit) {
    XServer server;
    if (!server.running()) GTEST_SKIP() << "Xvfb is not installed";
    for (When when : {ONCE_SHOWN, WHILE_LOADING}) {
        SCOPED_TRACE(when == ONCE_SHOWN ? "once shown" : "while loading");
        const Ending e = run_game(server, when, [&](const std::string &window) {
            vektest::run_on_display(server.display(), {"xdotool", "windowclose", window});
        });
        ASSERT_TRUE(e.acted) << e.result.err;
        EXPECT_FALSE(e.result.timed_out) << vektest::display_report(server.display(), 0);
        EXPECT_EQ(e.result.status, 0) << e.result.err;
        EXPECT_EQ(e.result.err.find("X Error"), std::string::npos) << e.result.err;
        expect_settings_saved_at_the_end(e);
    }
}

// The server drops the game's connection (as a killed client, or a remote session that went away):
// fatal error 9's line at once, the settings saved, and the box on the server, which still runs, from
// a process that bears the game's name.
TEST_F(XErrorsUnderX, AConnectionTheServerDropsEndsAsAFatalError) {
    XServer server;
    if (!server.running()) GTEST_SKIP() << "Xvfb is not installed";
    for (When when : {ONCE_SHOWN, WHILE_LOADING}) {
        SCOPED_TRACE(when == ONCE_SHOWN ? "once shown" : "while loading");
        const Ending e = run_game(server, when, [&](const std::string &window) {
            vektest::run_on_display(server.display(), {"xdotool", "windowkill", window});
        });
        ASSERT_TRUE(e.acted) << e.result.err;
        EXPECT_FALSE(e.result.timed_out) << e.result.err;
        EXPECT_EQ(e.result.status, 1) << "-1: a signal or the timeout\n" << e.result.err;
        EXPECT_NE(e.result.err.find(NO_WINDOW), std::string::npos) << e.result.err;
        EXPECT_EQ(e.result.err.find("XIO"), std::string::npos) << e.result.err;
        expect_settings_saved_at_the_end(e);
        std::vector<std::pair<std::string, std::string>> boxes;
        xgame::wait_for([&] { return !(boxes = box_processes(server.display())).empty(); }, 30);
        // SDL shows the box from a child of the process it started.
        ASSERT_FALSE(boxes.empty()) << "no box's process";
        for (const auto &[name, first_argument] : boxes) {
            EXPECT_EQ(name, "vek");
            EXPECT_EQ(first_argument, VEK_BINARY);
        }
        xgame::close_message_box(server.display());
    }
}

// A server that dies takes the connection with it: the same ending, and the box, which finds no
// server, does not hold it up.
TEST_F(XErrorsUnderX, AServerThatDiesEndsTheGameAsAFatalError) {
    for (When when : {ONCE_SHOWN, WHILE_LOADING}) {
        SCOPED_TRACE(when == ONCE_SHOWN ? "once shown" : "while loading");
        XServer server;
        if (!server.running()) GTEST_SKIP() << "Xvfb is not installed";
        const Ending e = run_game(server, when, [&](const std::string &) { server.die(); });
        ASSERT_TRUE(e.acted) << e.result.err;
        EXPECT_FALSE(e.result.timed_out) << e.result.err;
        EXPECT_EQ(e.result.status, 1) << "-1: a signal or the timeout\n" << e.result.err;
        EXPECT_NE(e.result.err.find(NO_WINDOW), std::string::npos) << e.result.err;
        expect_settings_saved_at_the_end(e);
    }
}

}  // namespace
