// Alt+Enter held in the built game's real window on a virtual X server: the X server's auto-repeat
// of Enter reaches each new window as a fresh press, yet one long press toggles the display once,
// and every later press toggles it again. Each toggle makes a new window, so the windows named
// "Vek" seen while it runs count the toggles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <set>
#include <string>
#include <atomic>
#include <thread>

#include "vektest.h"
#include "xserver.h"

namespace {

using vektest::XServer;

// The ids of the visible windows named "Vek" just now.
std::set<std::string> game_windows(const std::string &display) {
    std::set<std::string> ids;
    const std::string command = "DISPLAY=" + display + " xdotool search --onlyvisible --name '^Vek$' 2>/dev/null";
    FILE *out = popen(command.c_str(), "r");
    if (!out) return ids;
    char line[64];
    while (std::fgets(line, sizeof line, out)) ids.insert(line);
    pclose(out);
    return ids;
}

void keys(const std::string &display, const char *action, const char *key) {
    vektest::run_on_display(display, {"xdotool", action, key});
}

// Alt+Enter with Enter held for `hold_ms`, Alt around it.
void alt_enter(const std::string &display, int hold_ms) {
    keys(display, "keydown", "alt");
    usleep(50000);
    keys(display, "keydown", "Return");
    usleep(hold_ms * 1000);
    keys(display, "keyup", "Return");
    usleep(50000);
    keys(display, "keyup", "alt");
}

TEST(AltEnterUnderX, AHeldPressTogglesOnceAndEachNewPressAgain) {
    XServer server;
    if (!server.running()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is needed to press keys (tools/install-deps.sh)";
    const std::string display = server.display();
    vektest::TempDir home;
    vektest::write_file(home.path() + "/.local/share/veltrano/tarvine/options.ini", "[gameplay]\nlanguage=english\n");

    std::set<std::string> seen;
    std::atomic<bool> done = false;
    std::thread player([&] {
        vektest::run_on_display(display, {"sh", "-c", "timeout 20 xdotool search --sync --onlyvisible --name '^Vek$' >/dev/null"});
        usleep(1000000);
        alt_enter(display, 1500);  // long past the X server's auto-repeat delay
        usleep(3000000);
        alt_enter(display, 100);  // a quick press: its release is lost while the window is made anew
        usleep(3000000);
        alt_enter(display, 100);
        usleep(3000000);
        done = true;
    });
    vektest::ChildOptions options;
    options.home = home.path();
    options.env["DISPLAY"] = display;
    options.env["SDL_VIDEODRIVER"] = "x11";
    options.timeout_seconds = 40;
    options.watch = [&](int, double) {
        for (const std::string &id : game_windows(display)) seen.insert(id);
        return !done;
    };
    const vektest::ChildResult r = vektest::run_child({"-w"}, options);
    player.join();
    EXPECT_FALSE(r.timed_out) << r.err;
    // The first window, one for the long press, one for each quick press.
    EXPECT_EQ(seen.size(), 4u) << r.err;
}

}  // namespace
