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
#include <functional>
#include <mutex>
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

// What the game shows while it runs, gathered as it comes: the windows named "Vek" seen so far
// and the reader's lines on standard output. The player's side waits on them, since on a busy
// machine the game may take many seconds to reach a screen or to make a window anew.
struct Sight {
    std::mutex lock;
    std::set<std::string> windows;
    std::string out = "\n";

    void look(const std::string &display) {
        const std::set<std::string> now = game_windows(display);
        const std::lock_guard<std::mutex> hold(lock);
        windows.insert(now.begin(), now.end());
    }
    void hear(const std::string &piece) {
        const std::lock_guard<std::mutex> hold(lock);
        out += piece;
    }
    size_t window_count() {
        const std::lock_guard<std::mutex> hold(lock);
        return windows.size();
    }
    bool said(const std::string &line) {
        const std::lock_guard<std::mutex> hold(lock);
        return out.find("\n" + line + "\n") != std::string::npos;
    }
};

// Waits until `ready` holds, for at most a minute; whether it did.
bool wait_for(const std::function<bool()> &ready) {
    for (int i = 0; i < 600 && !ready(); i++) usleep(100000);
    return ready();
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

// The game as a player starts it, on a display of its own, from its title until `play` has done;
// each case's home says English and speaks the reader's lines on standard output.
struct Session {
    XServer server;
    vektest::TempDir home;
    Sight sight;
    bool ended_by_itself = false;
    bool reached_title = false;
    std::vector<std::string> args = {"-w"};
    double timeout_seconds = 140;
    vektest::ChildResult result;

    void run(const std::function<void(const std::string &display, Sight &sight)> &play) {
        vektest::write_file(home.path() + "/.local/share/veltrano/tarvine/options.ini",
                            "[gameplay]\nlanguage=english\n[reader]\ntype=stdout\n[advanced]\ntiming=power\n");
        const std::string display = server.display();
        std::atomic<bool> done = false;
        std::thread player([&] {
            reached_title = wait_for([&] { return sight.said("Start"); });  // the logo ends by itself
            if (reached_title) play(display, sight);
            done = true;
        });
        vektest::ChildOptions options;
        options.home = home.path();
        options.env["DISPLAY"] = display;
        options.env["SDL_VIDEODRIVER"] = "x11";
        options.timeout_seconds = timeout_seconds;
        options.watch = [&](int, double) {
            sight.look(display);
            return !done;
        };
        options.output = [&](const std::string &piece) { sight.hear(piece); };
        result = vektest::run_child(args, options);
        ended_by_itself = !done;
        player.join();
    }
};

TEST(AltEnterUnderX, AHeldPressTogglesOnceAndEachNewPressAgain) {
    Session session;
    if (!session.server.running()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is needed to press keys (tools/install-deps.sh)";
    // The presses on the title (a loading screen takes no Alt+Enter), each once the window of the
    // one before has come.
    std::string stuck;
    session.timeout_seconds = 250;
    session.run([&](const std::string &display, Sight &sight) {
        const auto windows = [&](size_t n) { return [&sight, n] { return sight.window_count() >= n; }; };
        alt_enter(display, 1500);  // long past the X server's auto-repeat delay
        if (!wait_for(windows(2))) stuck = "no window for the long press";
        // Quick presses: each one's release is lost while the window is made anew.
        for (size_t n = 3; n <= 4 && stuck.empty(); n++) {
            // A window is seen before the game has finished making it and before it has the X
            // server's focus (keys sent earlier go nowhere): on a busy machine, under the
            // sanitizers, that takes seconds.
            usleep(4000000);
            alt_enter(display, 100);
            if (!wait_for(windows(n))) stuck = "no window for quick press " + std::to_string(n - 2);
        }
        usleep(2000000);  // time for a toggle too many to show
    });
    const vektest::ChildResult &r = session.result;
    EXPECT_FALSE(r.timed_out) << r.err;
    EXPECT_TRUE(session.reached_title) << "the title never came\n" << r.out;
    EXPECT_EQ(stuck, "") << r.out;
    // The first window, one for the long press, one for each quick press.
    EXPECT_EQ(session.sight.windows.size(), 4u) << r.err;
}

// On the title with Quit or Options selected: Alt+Enter held past the repeat delay, Alt let go
// first, then Enter. The display toggles once and the selected button is not pressed.
TEST(AltEnterUnderX, TheEnterThatToggledPressesNoButton) {
    struct Case {
        const char *button;
        void (*play)(const std::string &display, Sight &sight);
    };
    static auto hold_alt_enter_alt_first = [](const std::string &display, Sight &sight) {
        keys(display, "keydown", "alt");
        usleep(50000);
        keys(display, "keydown", "Return");
        usleep(1200000);
        keys(display, "keyup", "alt");
        usleep(300000);
        keys(display, "keyup", "Return");
        wait_for([&] { return sight.window_count() >= 2; });
        usleep(2000000);  // time for the button to be pressed, were it
    };
    const Case cases[] = {
        {"Quit",
         [](const std::string &display, Sight &sight) {
             keys(display, "key", "Left");
             wait_for([&] { return sight.said("Quit"); });
             hold_alt_enter_alt_first(display, sight);
         }},
        {"Options",
         [](const std::string &display, Sight &sight) {
             keys(display, "key", "Left");
             wait_for([&] { return sight.said("Quit"); });
             keys(display, "key", "Left");
             wait_for([&] { return sight.said("Options"); });
             hold_alt_enter_alt_first(display, sight);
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
        EXPECT_TRUE(session.reached_title) << r.out;
        EXPECT_FALSE(session.ended_by_itself) << "the game ended: " << r.out;
        EXPECT_NE(r.out.find(std::string("\n") + c.button + "\n"), std::string::npos) << r.out;
        EXPECT_EQ(r.out.find("Gameplay"), std::string::npos) << "the options screen opened\n" << r.out;
        EXPECT_EQ(session.sight.windows.size(), 2u) << "one toggle";
    }
}

std::string shots_home;  // the home of the session that takes screenshots

// The game's own screenshot of the frame it drew last (Shift+F12), moved aside as shot<n>.png, since
// the game names them by the second; pressed again every few seconds until one comes (the new window
// may not have the focus yet, and a busy machine is slow to write it). Whether one came.
bool screenshot(const std::string &display, int n) {
    const std::filesystem::path folder = shots_home + "/Pictures";
    for (int tries = 0; tries < 300; tries++) {
        if (tries % 20 == 0) keys(display, "key", "shift+F12");
        usleep(200000);
        if (!std::filesystem::is_directory(folder)) continue;
        for (const auto &entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().rfind("tarvine_", 0) != 0) continue;
            usleep(200000);  // written whole
            std::filesystem::rename(entry.path(), shots_home + "/shot" + std::to_string(n) + ".png");
            return true;
        }
    }
    return false;
}

// A folder mod whose first level is ground 400 cells long with low bumps (a ramp up and a ramp
// down, run over at a run's speed) at uneven spaces, so a player who keeps running right still runs
// however late a busy machine finishes the toggle (the shipped first level stops a run at a step
// within two seconds), and the scene never looks the same from one place to the next. The folder's
// path, or empty.
std::string flat_first_level(const vektest::TempDir &home) {
    const int width = 400;
    std::string source =
        "theme park\nlegend a nesw_2\nlegend b nesw_1\nlegend c nwse_1\nlegend d nwse_2\n"
        "legend + empty heart\nlegend G empty goal\nmap\n";
    for (int row = 0; row < 6; row++) source += std::string(width, '.') + "\n";
    std::string run(width, '.');
    run[2] = '@';
    for (int x = 12; x < width - 12; x += 9 + x % 7) {
        run.replace(static_cast<size_t>(x), 5, "ab#cd");
        if (x % 3 == 0) run[static_cast<size_t>(x) + 7] = '+';
    }
    run[width - 3] = 'G';
    source += run + "\n";
    for (int row = 0; row < 3; row++) source += std::string(width, '#') + "\n";
    vektest::write_file(home.file("flat.level"), source);
    const std::string mod = home.file("flat");
    std::filesystem::create_directories(mod + "/levels");
    vektest::ChildOptions options;
    options.program = std::string(VEK_OUTPUT_DIR) + "/tools/levelc";
    options.home = home.path();
    const vektest::ChildResult made =
        vektest::run_child({home.file("flat.level"), mod + "/levels/park_gate.vek"}, options);
    return made.status == 0 ? mod : "";
}

// In the first level, Right held from the start and through Alt+Enter: after the toggle the player
// still runs, so two screenshots a second apart show the scene scrolled.
TEST(AltEnterUnderX, ARunHeldThroughTheToggleGoesOn) {
    Session session;
    if (!session.server.running()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is needed to press keys (tools/install-deps.sh)";
    const std::string mod = flat_first_level(session.home);
    ASSERT_FALSE(mod.empty()) << "the flat level could not be made";
    session.args.push_back(mod);
    shots_home = session.home.path();
    session.run([](const std::string &display, Sight &sight) {
        keys(display, "key", "Return");  // Start: the first cutscene, once it has loaded and speaks
        wait_for([&] { return sight.said("Vek! Not a cloud in the sky."); });
        usleep(500000);
        keys(display, "key", "Escape");  // skipped
        usleep(1000000);
        keys(display, "key", "Return");
        usleep(3000000);  // the level's title card
        keys(display, "keydown", "Right");
        usleep(400000);
        alt_enter(display, 100);
        wait_for([&] { return sight.window_count() >= 2; });
        usleep(500000);
        if (screenshot(display, 0)) {
            usleep(600000);
            // A shot asked for again above may come late: only one asked for now counts.
            std::filesystem::remove_all(shots_home + "/Pictures");
            screenshot(display, 1);
        }
        keys(display, "keyup", "Right");
    });
    EXPECT_FALSE(session.result.timed_out) << session.result.err;
    EXPECT_TRUE(session.reached_title) << session.result.out;
    EXPECT_EQ(session.sight.windows.size(), 2u) << "one toggle";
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
