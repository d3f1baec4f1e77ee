// The built game in a real window on a virtual X server, played as a one-switch level designer plays
// it: the pointer is left over a control and the switch (Space) tapped. Into the editor from the title
// screen's scan, the help opened and closed by taps, then a save over a write-protected file by taps.
// The game's own screenshots (quick Shift+F12 chords, the frame as drawn) show the map unchanged after
// each dialog and the save's failure popup drawn over the darkened editor until a later tap closes it;
// a last quick Ctrl+Down changes the selected tile and nothing else.
// VEK_SAVE_FRAMES=1 copies the screenshots into the working folder, to look at them.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <utility>

#include "engine/media/draw.h"
#include "engine/media/image.h"
#include "vektest.h"
#include "xserver.h"

namespace {

namespace fs = std::filesystem;
using vektest::XServer;

constexpr int W = 384, H = 240, CX = W / 2, CY = H / 2;
constexpr int MAP_W = 32 * 9, MAP_H = 32 * 7;  // the map view at 384 x 240
constexpr uint32_t BACKGROUND = 0x606060, DARKENED = 0x303030;

std::string marked_level() {
    std::string bytes = {'\x1A', 'V', 'e', 'k', '\x01', '\x00', '\x00', '\x0C', '\x00', '\x08', 0, 0, 0, 0, 0};
    for (int i = 0; i < 12 * 8; i++) bytes += std::string{i == 0 ? '\x01' : '\x00', '\x00', '\x00'};
    return bytes;
}

constexpr auto &xdo = vektest::xdotool_output;

void pause_ms(int ms) { usleep(static_cast<useconds_t>(ms) * 1000); }

// Waits are measured on the clock: on a busy machine each xdotool call may take most of a second.
struct Deadline {
    std::chrono::steady_clock::time_point end;
    explicit Deadline(int seconds) : end(std::chrono::steady_clock::now() + std::chrono::seconds(seconds)) {}
    bool passed() const { return std::chrono::steady_clock::now() >= end; }
};

struct Shot {
    Sprite *image = nullptr;
    ~Shot() { image_free(image); }
    uint32_t at(int x, int y) const { return image->pixels[y * image->width + x] & 0xFFFFFFu; }
};

// The session's driver: the window found by the game's process, the logical screen's place in it.
struct Player : vektest::ProgramWindow {
    std::string home;
    int shots = 0;
    std::string failure;

    std::string title() const { return xdo(display, "getwindowname " + id); }
    bool wait_title(const std::string &part, int seconds) const {
        for (const Deadline limit(seconds); !limit.passed(); pause_ms(50))
            if (title().find(part) != std::string::npos) return true;
        return false;
    }
    // From the game's start to its editor: the window found, the title screen's scan caught on
    // "Level editor" and tapped. An empty result, or why it did not get there.
    std::string enter_editor(int pid) {
        if (!find(pid, W, H)) return "no window\n" + vektest::display_report(display, pid);
        point(CX, CY);
        if (!wait_title("Level editor", 30)) return "the title screen's scan: " + title();
        tap();
        pause_ms(2500);  // the fade and the editor's loading
        return "";
    }
    // A tap far shorter than the tap time; then more than the five-tap window, so no series builds up.
    void tap() const {
        xdo(display, "keydown space sleep 0.06 keyup space");
        pause_ms(800);
    }
    // The game's screenshot of the frame it drew last, moved aside under a name of the session's own.
    // The game draws its pointer into the frame, so a shot of the map parks it on the panel first
    // (a move, no tap).
    bool shot(const std::string &name, Shot *out, bool park = true) {
        if (park) point(W - 50, 120);
        // A quick chord: the game judges F12 by the modifiers it went down with.
        xdo(display, "key shift+F12");
        for (const Deadline limit(30); !limit.passed(); pause_ms(100)) {
            for (const auto &entry : fs::recursive_directory_iterator(home)) {
                const std::string file = entry.path().filename().string();
                if (file.rfind("tarvine_", 0) != 0 || entry.path().extension() != ".png") continue;
                const std::string kept = home + "/shot" + std::to_string(shots++) + "_" + name + ".png";
                pause_ms(200);
                fs::rename(entry.path(), kept);
                if (std::getenv("VEK_SAVE_FRAMES"))
                    fs::copy_file(kept, "editor_xvfb_" + name + ".png", fs::copy_options::overwrite_existing);
                out->image = image_load_png_native(kept.c_str());
                // The screenshot names go by the second: the next one gets a name of its own.
                pause_ms(1100);
                return out->image && out->image->width == W && out->image->height == H;
            }
        }
        return false;
    }
};

// A session's home and the game's options: titles spoken into the window's title bar; the title
// screen's scan slow enough to catch; the frame wait sleeping between looks at the clock, so the game
// leaves the X server and xdotool their share of a busy machine.
vektest::ChildOptions one_switch_session(const vektest::TempDir &home, const XServer &server, Player &p) {
    vektest::write_file(home.file(".local/share/veltrano/tarvine/options.ini"),
                        "[gameplay]\nlanguage=english\n[one_switch]\nenabled=yes\nmenu_delay=120\n"
                        "[advanced]\ntiming=power\n");
    p.display = server.display();
    p.home = home.path();
    vektest::ChildOptions options;
    options.home = home.path();
    options.env = {{"DISPLAY", server.display()}, {"SDL_VIDEODRIVER", "x11"}};
    return options;
}

bool same_map(const Shot &a, const Shot &b) {
    for (int y = 0; y < MAP_H; y++)
        for (int x = 0; x < MAP_W; x++)
            if (a.at(x, y) != b.at(x, y)) return false;
    return true;
}

// The selection box of the side panel, which shows the selected tile.
bool in_selection_box(int x, int y) { return x >= W - 40 && x < W - 8 && y >= H - 96 && y < H - 64; }

// Pixels that differ between two shots, inside the selection box and outside it.
std::pair<int, int> differences(const Shot &a, const Shot &b) {
    int inside = 0, outside = 0;
    for (int y = 0; y < H; y++)
        for (int x = 0; x < W; x++)
            if (a.at(x, y) != b.at(x, y)) (in_selection_box(x, y) ? inside : outside)++;
    return {inside, outside};
}

TEST(EditorWindow, OneSwitchTapsCloseTheHelpAndShowAFailedSaveWithoutEditingTheMap) {
    XServer server;
    if (!server.running()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is needed to press keys (tools/install-deps.sh)";
    vektest::TempDir home;
    Player p;
    vektest::ChildOptions options = one_switch_session(home, server, p);
    const std::string docs = home.file("Documents");
    vektest::write_file(docs + "/marked.vek", marked_level());
    chmod((docs + "/marked.vek").c_str(), 0444);
    struct stat before {};
    ASSERT_EQ(stat((docs + "/marked.vek").c_str(), &before), 0);

    Shot start, help, closed, popup, after, chord;
    bool ran = false;
    std::string popup_title;
    // Past the longest session a loaded machine has been seen to give it, within the test's own limit.
    options.timeout_seconds = 270;
    // Runs the whole session at the first look, then asks the game to quit.
    options.watch = [&](int pid, double) {
        ran = true;
        const auto fail = [&](const std::string &why) {
            p.failure = why;
            return false;
        };
        if (const std::string why = p.enter_editor(pid); !why.empty()) return fail(why);
        // On a busy machine the fade may still run: two shots in a row alike show the editor settled.
        Shot earlier;
        if (!p.shot("start", &earlier)) return fail("no screenshot of the editor");
        for (int tries = 0;; tries++) {
            if (!p.shot("start", &start)) return fail("no screenshot of the editor");
            if (same_map(earlier, start)) break;
            if (tries == 5) return fail("the editor's first frames do not settle");
            std::swap(earlier.image, start.image);
        }

        p.point(W - 60, H - 32);  // the help button
        p.tap();
        if (!p.shot("help", &help, false)) return fail("no screenshot of the help");
        p.point(CX - 136, CY - 90);  // its close button, over map cell (1, 0)
        p.tap();
        if (!p.shot("help_closed", &closed)) return fail("no screenshot after the help");

        p.point(W - 24, 30);  // the save button
        p.tap();
        p.point(100, 60);  // the browser's first row: the protected file's name into the field
        p.tap();
        p.point(CX - 48, H - 20);  // OK, over map cell (4, 6)
        p.tap();
        popup_title = p.title();
        if (!p.shot("popup", &popup, false)) return fail("no screenshot of the popup");
        p.tap();  // a later tap, the pointer still over OK's place on the map
        if (!p.shot("popup_closed", &after)) return fail("no screenshot after the popup");
        // A quick Ctrl+Down steps the selected tile back and leaves the cursor where it is.
        xdo(p.display, "key ctrl+Down");
        if (!p.shot("ctrl_down", &chord)) return fail("no screenshot after Ctrl+Down");
        return false;  // done: the game quits as on a closed window
    };
    const vektest::ChildResult result = vektest::run_child({"-w", "-ns", "-sr3"}, options);
    ASSERT_TRUE(ran) << result.err;
    ASSERT_EQ(p.failure, "") << result.err;
    EXPECT_FALSE(result.timed_out);

    EXPECT_EQ(start.at(W - 2, 2), BACKGROUND) << "the editor's panel";
    EXPECT_EQ(help.at(CX - 152, CY - 72), 0x202020u) << "the help's first row frame";
    EXPECT_TRUE(same_map(start, closed)) << "closing the help by a tap edited the map";

    EXPECT_NE(popup_title.find("could not be saved"), std::string::npos) << popup_title;
    EXPECT_EQ(popup.at(W - 2, 2), DARKENED) << "the editor behind the popup at half brightness";
    int box = 0;
    for (int x = 0; x < W; x++) box += popup.at(x, CY - 20) == BACKGROUND;
    EXPECT_GT(box, 100) << "the popup's box, not darkened, across the middle";
    EXPECT_EQ(after.at(W - 2, 2), BACKGROUND) << "the later tap closed the popup";
    EXPECT_TRUE(same_map(start, after)) << "the taps on OK and on the popup edited the map";
    const auto [in_box, elsewhere] = differences(after, chord);
    EXPECT_GT(in_box, 0) << "Ctrl+Down left the selected tile";
    EXPECT_EQ(elsewhere, 0) << "Ctrl+Down also moved the cursor or edited the map";

    EXPECT_EQ(vektest::read_file(docs + "/marked.vek"), marked_level()) << "the protected file is unchanged";
    struct stat now {};
    ASSERT_EQ(stat((docs + "/marked.vek").c_str(), &now), 0);
    EXPECT_EQ(now.st_ino, before.st_ino);
}

// Memory gone while the editor or its test play runs in a real window: the game is driven there
// first, then every allocation from the signal on fails (the pointer's move over the panel makes a
// tooltip, a text for the title bar and the X server's events; in the test play the run and the
// jump). The game ends with fatal error 1 and its message, never a signal or a hang.
class EditorMemory : public testing::TestWithParam<const char *> {};

TEST_P(EditorMemory, GoneIsFatalErrorOne) {
    const std::string keys = GetParam();
    if (!VEK_GAME_ALLOCATOR) GTEST_SKIP() << "the sanitizers' run-times own the allocator in this build";
    XServer server;
    if (!server.running()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is needed to press keys (tools/install-deps.sh)";
    vektest::TempDir home;
    Player p;
    vektest::ChildOptions options = one_switch_session(home, server, p);
    const std::string report = home.file("failed");
    vektest::fail_allocations(options, 1, "on", "any", report);
    options.env["VEKTEST_FAIL_ON_SIGNAL"] = "1";
    options.timeout_seconds = 200;
    bool armed = false;
    std::chrono::steady_clock::time_point signalled;
    options.watch = [&](int pid, double) {
        // The ending's own time from the signal on, then the game is asked to quit.
        if (armed) return std::chrono::steady_clock::now() - signalled < std::chrono::seconds(20);
        armed = true;
        const auto fail = [&](const std::string &why) {
            p.failure = why;
            return false;
        };
        if (const std::string why = p.enter_editor(pid); !why.empty()) return fail(why);
        if (!keys.empty()) {
            xdo(p.display, "key " + keys);
            pause_ms(2500);  // the test play's level
        }
        // The editor's panel, or the test play's level where it was.
        Shot where;
        if (!p.shot("before", &where)) return fail("no screenshot before the signal");
        if ((where.at(W - 2, 2) == BACKGROUND) != keys.empty()) return fail("not in the screen meant");
        kill(pid, SIGUSR1);
        signalled = std::chrono::steady_clock::now();
        p.point(W - 60, H - 32);  // over the help button
        xdo(p.display, "keydown Right sleep 0.3 key space keyup Right");
        return true;
    };
    const vektest::ChildResult r = vektest::run_child({"-w", "-ns", "-sr3"}, options);
    ASSERT_TRUE(armed) << r.err;
    ASSERT_EQ(p.failure, "") << r.err;
    EXPECT_FALSE(r.timed_out) << r.err;
    EXPECT_FALSE(vektest::read_file(report).empty()) << "no allocation failed";
    EXPECT_EQ(r.status, 1) << "-1: a signal or the timeout\n" << r.err;
    EXPECT_NE(r.err.find("[Error] Ran out of memory.\n"), std::string::npos) << r.err;
}

// The editor itself, and its test play (F10).
INSTANTIATE_TEST_SUITE_P(EditorWindow, EditorMemory, testing::Values("", "F10"));

}  // namespace
