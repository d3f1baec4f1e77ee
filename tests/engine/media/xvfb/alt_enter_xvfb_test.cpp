// Alt+Enter held in the built game's real window on a virtual X server: the X server's auto-repeat
// of Enter reaches each new window as a fresh press, yet one long press toggles the display once,
// and every later press toggles it again; the Enter that toggled presses no button on the title
// however long it is held after Alt; a run held through the toggle goes on. Each toggle makes a new
// window, so the windows named "Vek" seen while it runs count the toggles.
#include <gtest/gtest.h>

#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/draw.h"
#include "engine/media/image.h"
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

// The game as a player starts it, on a display of its own, until `play` has done; each case's
// home says English and speaks the reader's lines on standard output.
struct Session {
    XServer server;
    vektest::TempDir home;
    std::set<std::string> windows;
    bool ended_by_itself = false;
    vektest::ChildResult result;

    void run(void (*play)(const std::string &display)) {
        vektest::write_file(home.path() + "/.local/share/veltrano/tarvine/options.ini",
                            "[gameplay]\nlanguage=english\n[reader]\ntype=stdout\n");
        const std::string display = server.display();
        std::atomic<bool> done = false;
        std::thread player([&] {
            vektest::run_on_display(display, {"sh", "-c", "timeout 20 xdotool search --sync --onlyvisible --name '^Vek$' >/dev/null"});
            usleep(3000000);
            keys(display, "key", "Return");  // past the logo
            usleep(1500000);
            play(display);
            done = true;
        });
        vektest::ChildOptions options;
        options.home = home.path();
        options.env["DISPLAY"] = display;
        options.env["SDL_VIDEODRIVER"] = "x11";
        options.timeout_seconds = 50;
        options.watch = [&](int, double) {
            for (const std::string &id : game_windows(display)) windows.insert(id);
            return !done;
        };
        result = vektest::run_child({"-w"}, options);
        ended_by_itself = !done;
        player.join();
    }
};

// On the title with Quit or Options selected: Alt+Enter held past the repeat delay, Alt let go
// first, then Enter. The display toggles once and the selected button is not pressed.
TEST(AltEnterUnderX, TheEnterThatToggledPressesNoButton) {
    struct Case {
        const char *button;
        void (*play)(const std::string &display);
    };
    static auto hold_alt_enter_alt_first = [](const std::string &display) {
        keys(display, "keydown", "alt");
        usleep(50000);
        keys(display, "keydown", "Return");
        usleep(1200000);
        keys(display, "keyup", "alt");
        usleep(300000);
        keys(display, "keyup", "Return");
        usleep(2000000);
    };
    const Case cases[] = {
        {"Quit",
         [](const std::string &display) {
             keys(display, "key", "Left");
             usleep(500000);
             hold_alt_enter_alt_first(display);
         }},
        {"Options",
         [](const std::string &display) {
             keys(display, "key", "Left");
             usleep(300000);
             keys(display, "key", "Left");
             usleep(500000);
             hold_alt_enter_alt_first(display);
         }},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button);
        Session session;
        if (!session.server.running()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is needed to press keys (tools/install-deps.sh)";
        session.run(c.play);
        const vektest::ChildResult &r = session.result;
        EXPECT_FALSE(r.timed_out) << r.err;
        EXPECT_FALSE(session.ended_by_itself) << "the game ended: " << r.out;
        EXPECT_NE(r.out.find(std::string("\n") + c.button + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Gameplay"), std::string::npos) << "the options screen opened\n" << r.out;
        EXPECT_EQ(session.windows.size(), 2u) << "one toggle";
    }
}

std::string shots_home;  // the home of the session that takes screenshots

// The game's own screenshot of the frame it drew last (Shift+F12), moved aside as shot<n>.png, since
// the game names them by the second; pressed again until one comes (the new window may not have the
// focus yet). Whether one came.
bool screenshot(const std::string &display, int n) {
    const std::filesystem::path folder = shots_home + "/Pictures";
    for (int tries = 0; tries < 10; tries++) {
        keys(display, "key", "shift+F12");
        usleep(200000);
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind("tarvine_", 0) != 0) continue;
            std::filesystem::rename(entry.path(), shots_home + "/shot" + std::to_string(n) + ".png");
            return true;
        }
    }
    return false;
}

// In the first level, Right held from the start and through Alt+Enter: after the toggle the player
// still runs, so two screenshots a second apart show the scene scrolled.
TEST(AltEnterUnderX, ARunHeldThroughTheToggleGoesOn) {
    Session session;
    if (!session.server.running()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is needed to press keys (tools/install-deps.sh)";
    shots_home = session.home.path();
    session.run([](const std::string &display) {
        keys(display, "key", "Return");  // Start: the first cutscene
        usleep(2000000);
        keys(display, "key", "Escape");  // skipped
        usleep(1000000);
        keys(display, "key", "Return");
        usleep(3000000);  // the level's title card
        keys(display, "keydown", "Right");
        usleep(400000);
        alt_enter(display, 100);
        usleep(500000);
        if (screenshot(display, 0)) {
            usleep(600000);
            screenshot(display, 1);
        }
        keys(display, "keyup", "Right");
    });
    EXPECT_FALSE(session.result.timed_out) << session.result.err;
    EXPECT_EQ(session.windows.size(), 2u) << "one toggle";
    Sprite *first = image_load_png_native((shots_home + "/shot0.png").c_str());
    Sprite *second = image_load_png_native((shots_home + "/shot1.png").c_str());
    ASSERT_TRUE(first && second) << "no screenshots\n" << session.result.out;
    ASSERT_EQ(first->width, second->width);
    ASSERT_EQ(first->height, second->height);
    // The ground and what stands on it (the sky's clouds drift by themselves).
    int moved = 0;
    for (int y = first->height / 2; y < first->height; y++) {
        for (int x = 0; x < first->width; x++) {
            const int at = y * first->width + x;
            moved += (first->pixels[at] & 0xFFFFFF) != (second->pixels[at] & 0xFFFFFF);
        }
    }
    const int pixels = first->width * first->height;
    image_free(first);
    image_free(second);
    std::printf("%d of the lower half's %d pixels changed\n", moved, pixels / 2);
    EXPECT_GT(moved, pixels / 20) << "the player stands still after the toggle";
}

}  // namespace
