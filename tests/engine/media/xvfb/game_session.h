// The built game run as a player runs it, in a real window on a virtual X server: what it shows and
// says while it runs (its windows, the screen reader's lines on standard output), keys and
// screenshots through xdotool, and a folder mod with a long flat first level.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "engine/media/draw.h"
#include "engine/media/image.h"
#include "vektest.h"
#include "xserver.h"

namespace xgame {

using vektest::XServer;

// The ids of the visible windows whose name matches `pattern` (a regular expression) just now; those
// named "Vek" unless told otherwise.
inline std::set<std::string> game_windows(const std::string &display, const std::string &pattern = "^Vek$") {
    std::set<std::string> ids;
    const std::string command =
        "DISPLAY=" + display + " xdotool search --onlyvisible --name '" + pattern + "' 2>/dev/null";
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
    // The reader's whole lines so far.
    std::vector<std::string> lines() {
        const std::lock_guard<std::mutex> hold(lock);
        std::vector<std::string> all;
        size_t at = 1;
        for (size_t end; (end = out.find('\n', at)) != std::string::npos; at = end + 1) all.push_back(out.substr(at, end - at));
        return all;
    }
    size_t count(const std::string &line) {
        size_t n = 0;
        for (const std::string &l : lines()) n += l == line;
        return n;
    }
    std::string last_line() {
        const std::vector<std::string> all = lines();
        return all.empty() ? "" : all.back();
    }
};

// Waits until `ready` holds, for at most `seconds`; whether it did.
inline bool wait_for(const std::function<bool()> &ready, int seconds = 60) {
    for (int i = 0; i < seconds * 10 && !ready(); i++) usleep(100000);
    return ready();
}

// The ids of the top-level windows named "Error" (the message box) just now (xwininfo: xdotool
// cannot read the name SDL gives its box).
inline std::vector<std::string> message_boxes(const std::string &display) {
    std::vector<std::string> ids;
    const std::string command = "DISPLAY=" + display + " xwininfo -root -children 2>/dev/null";
    if (FILE *out = popen(command.c_str(), "r")) {
        char line[512];
        while (std::fgets(line, sizeof line, out)) {
            const char *id = std::strstr(line, "0x");
            if (id && std::strstr(line, "\"Error\":")) ids.emplace_back(id, std::strcspn(id, " "));
        }
        pclose(out);
    }
    return ids;
}

// A fatal error's box came (its process may still be starting when the game has ended), the only one
// on `display`; the player closes it with Enter, and it goes.
inline void close_message_box(const std::string &display) {
    std::vector<std::string> boxes;
    wait_for([&] { return !(boxes = message_boxes(display)).empty(); }, 30);
    ASSERT_EQ(boxes.size(), 1u) << "no message box, or one left from before";
    vektest::run_on_display(display, {"xdotool", "windowfocus", "--sync", boxes[0], "key", "Return"});
    EXPECT_TRUE(wait_for([&] { return message_boxes(display).empty(); }, 30)) << "the box stays";
}

inline void keys(const std::string &display, const char *action, const char *key) {
    vektest::run_on_display(display, {"xdotool", action, key});
}

// Alt+Enter with Enter held for `hold_ms`, Alt around it.
inline void alt_enter(const std::string &display, int hold_ms) {
    keys(display, "keydown", "alt");
    usleep(50000);
    keys(display, "keydown", "Return");
    usleep(hold_ms * 1000);
    keys(display, "keyup", "Return");
    usleep(50000);
    keys(display, "keyup", "alt");
}

// The game as a player starts it, on a display of its own, from its title until `play` has done;
// each case's home says English and has the reader speak its lines on standard output, or with
// `title_bar` put them into the window's title, where a window named "Start" shows the title.
struct Session {
    XServer server;
    vektest::TempDir home;
    Sight sight;
    bool ended_by_itself = false;
    bool reached_title = false;
    std::vector<std::string> args = {"-w"};
    double timeout_seconds = 140;
    vektest::ChildResult result;
    std::string options_ini;  // more of the settings file
    bool title_bar = false;
    std::atomic<int> pid = 0;  // the game's, once it runs
    // In place of hearing or seeing "Start": how the player knows that the game is ready for `play`.
    std::function<bool(const std::string &display, Sight &sight)> ready;
    std::map<std::string, std::string> env;  // more of the game's environment
    bool output_never_read = false;          // ChildOptions::output_never_read
    std::atomic<bool> gone = false;          // the game has ended, for a `play` that waits for it

    void run(const std::function<void(const std::string &display, Sight &sight)> &play) {
        vektest::write_file(home.path() + "/.local/share/veltrano/tarvine/options.ini",
                            std::string("[gameplay]\nlanguage=english\n[reader]\ntype=") +
                                (title_bar ? "titlebar" : "stdout") + "\n[advanced]\ntiming=power\n" + options_ini);
        const std::string display = server.display();
        std::atomic<bool> done = false;
        std::thread player([&] {
            // The logo ends by itself.
            reached_title = wait_for([&] {
                if (ready) return ready(display, sight);
                return title_bar ? !game_windows(display, "^Start$").empty() : sight.said("Start");
            });
            if (reached_title) play(display, sight);
            done = true;
        });
        vektest::ChildOptions options;
        options.home = home.path();
        options.env = env;
        options.output_never_read = output_never_read;
        options.env["DISPLAY"] = display;
        options.env["SDL_VIDEODRIVER"] = "x11";
        options.timeout_seconds = timeout_seconds;
        options.watch = [&](int child, double) {
            pid = child;
            sight.look(display);
            return !done;
        };
        options.output = [&](const std::string &piece) { sight.hear(piece); };
        result = vektest::run_child(args, options);
        ended_by_itself = !done;
        gone = true;
        player.join();
    }
};

// Keys `key` until the reader's last line is `line`, each press once the one before has been heard
// (a line more); whether it got there within `presses`.
inline bool key_until(const std::string &display, Sight &sight, const char *key, const std::string &line,
                      int presses) {
    for (int i = 0; i < presses && sight.last_line() != line; i++) {
        const size_t before = sight.lines().size();
        keys(display, "key", key);
        wait_for([&] { return sight.lines().size() > before; }, 20);
    }
    return sight.last_line() == line;
}

// Shift makes the reader say its text again, `line` once the game takes keys in the window it has now
// and `line` is selected there. A window made anew can find the pointer over another place of the
// screen and the hover moves the selection, or drops it (the reader then says nothing): `key` goes
// through the menu until `line` is selected again. Whether that was done within a few minutes.
inline bool selected_again(const std::string &display, Sight &sight, const std::string &line, const char *key) {
    for (int tries = 0; tries < 20; tries++) {
        const size_t before = sight.lines().size();
        keys(display, "key", "shift");
        if (wait_for([&] { return sight.lines().size() > before; }, 3) && sight.last_line() == line) return true;
        if (key_until(display, sight, key, line, 6)) return true;
    }
    return false;
}

// Whether the game takes keys in the window it has now (a new window takes them only once it has the
// focus): Shift has the reader say its text again, or, when the pointer's hover over the new window
// dropped the selection and the reader is silent, `key` moves it. Tried for a minute.
inline bool takes_keys(const std::string &display, Sight &sight, const char *key) {
    for (int tries = 0; tries < 10; tries++) {
        for (const char *press : {"shift", key}) {
            const size_t before = sight.lines().size();
            keys(display, "key", press);
            if (wait_for([&] { return sight.lines().size() > before; }, 3)) return true;
        }
    }
    return false;
}

// Which window has the X server's focus, and the game's windows, for a test that got stuck.
inline std::string focus_report(const std::string &display) {
    std::string report = "focus:";
    const std::string command = "DISPLAY=" + display + " xdotool getwindowfocus 2>&1";
    if (FILE *out = popen(command.c_str(), "r")) {
        char line[64];
        while (std::fgets(line, sizeof line, out)) report += std::string(" ") + line;
        pclose(out);
    }
    report += " windows:";
    for (const std::string &id : game_windows(display)) report += " " + id;
    return report;
}

// The reader's lines after its first `count` lines, without the empty ones its shut-down sends last.
inline std::vector<std::string> lines_after(Sight &sight, size_t count) {
    std::vector<std::string> all = sight.lines();
    while (!all.empty() && all.back().empty()) all.pop_back();
    return count < all.size() ? std::vector<std::string>(all.begin() + static_cast<long>(count), all.end())
                              : std::vector<std::string>{};
}

inline std::string shots_home;  // the home of the session that takes screenshots

// The game's own screenshot of the frame it drew last (Shift+F12), moved aside as shot<n>.png, since
// the game names them by the second; pressed again every few seconds until one comes (the new window
// may not have the focus yet, and a busy machine is slow to write it). Whether one came.
inline bool screenshot(const std::string &display, int n) {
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

// How many pixels of the lower half (the ground and what stands on it; the sky's clouds drift by
// themselves) differ between shot0.png and shot1.png, and the whole picture's size; -1 when the two
// are missing or of other sizes.
inline int shots_lower_half_changed(int *pixels) {
    Sprite *first = image_load_png_native((shots_home + "/shot0.png").c_str());
    Sprite *second = image_load_png_native((shots_home + "/shot1.png").c_str());
    int changed = -1;
    if (first && second && first->width == second->width && first->height == second->height) {
        changed = 0;
        for (int y = first->height / 2; y < first->height; y++) {
            for (int x = 0; x < first->width; x++) {
                const int at = y * first->width + x;
                changed += (first->pixels[at] & 0xFFFFFF) != (second->pixels[at] & 0xFFFFFF);
            }
        }
        *pixels = first->width * first->height;
        std::printf("%d of the lower half's %d pixels changed\n", changed, *pixels / 2);
    }
    image_free(first);
    image_free(second);
    return changed;
}

// A folder mod whose first level is ground 400 cells long with low bumps (a ramp up and a ramp
// down, run over at a run's speed) at uneven spaces, so a player who keeps running right still runs
// however late a busy machine finishes the toggle (the shipped first level stops a run at a step
// within two seconds), and the scene never looks the same from one place to the next. The player
// starts at `start_column` (or the first free cell after it). The folder's path, or empty.
inline std::string flat_first_level(const vektest::TempDir &home, int start_column = 2) {
    const int width = 400;
    std::string source =
        "theme park\nlegend a nesw_2\nlegend b nesw_1\nlegend c nwse_1\nlegend d nwse_2\n"
        "legend + empty heart\nlegend G empty goal\nmap\n";
    for (int row = 0; row < 6; row++) source += std::string(width, '.') + "\n";
    std::string run(width, '.');
    for (int x = 12; x < width - 12; x += 9 + x % 7) {
        run.replace(static_cast<size_t>(x), 5, "ab#cd");
        if (x % 3 == 0) run[static_cast<size_t>(x) + 7] = '+';
    }
    size_t start = static_cast<size_t>(start_column);
    while (run[start] != '.') start++;
    run[start] = '@';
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
}  // namespace xgame
