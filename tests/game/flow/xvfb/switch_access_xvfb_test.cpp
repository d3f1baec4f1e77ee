// The built game in a real window on a virtual X server, from a first start (no language chosen, no
// savegame) into the first level, played by a player with no keyboard: with the mouse alone in
// mouse-switch play (a click on the language, on the logo, on Start, one click for each message of
// the opening, a right click that pauses the level and a click on "Continue"), and with one switch
// alone, the mouse button or Space, in one-switch play (a tap on each scanned choice, one tap for
// each message, five taps that pause and a tap on "Continue"). The screen reader's lines on standard
// output say where the game is: each message must be heard and stay up until its own click or tap,
// and the level must pause, go on and pause again.
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "tests/engine/media/xvfb/game_session.h"
#include "vektest.h"
#include "xserver.h"

namespace {

using xgame::Sight;
using xgame::wait_for;

constexpr int W = 384, H = 240, CX = W / 2, CY = H / 2;

constexpr auto &xdo = vektest::xdotool_output;

// The opening's messages as the shipped English text holds them, each as its lines.
std::vector<std::vector<std::string>> opening_messages() {
    std::ifstream text(std::string(VEK_OUTPUT_DIR) + "/cutscenes/opening.en");
    std::vector<std::vector<std::string>> messages(1);
    for (std::string line; std::getline(text, line);) {
        if (line == "--") {
            messages.emplace_back();
        } else {
            messages.back().push_back(line);
        }
    }
    messages.pop_back();  // the title line after the last separator
    return messages;
}

// The player's side: the game's window, the pointer and its buttons, what the game says.
struct Player : vektest::ProgramWindow {
    Sight sight;
    std::string stuck;  // where the walk stopped, empty when it went through
    // The one switch: the mouse button, or Space (the jump key, which also accepts).
    bool switch_is_space = false;

    void click(int button = 1) const { xdo(display, "click " + std::to_string(button)); }
    // A tap of the switch, far shorter than the tap time.
    void tap() const {
        xdo(display, switch_is_space ? "keydown space sleep 0.06 keyup space" : "mousedown 1 sleep 0.06 mouseup 1");
    }
    // Five quick taps in one go, well inside the five-tap window however busy the machine.
    void five_taps() const {
        xdo(display, switch_is_space ? "key --repeat 5 --delay 80 space" : "click --repeat 5 --delay 80 1");
    }

    bool fail(const std::string &why) {
        if (stuck.empty()) stuck = why;
        return false;
    }
    // Waits until the reader has just said `line`.
    bool hear(const std::string &line) {
        if (wait_for([&] { return sight.last_line() == line; })) return true;
        return fail("never heard \"" + line + "\"; last: \"" + sight.last_line() + "\"");
    }
    // Whether the reader's last text is `message` (its lines, then the empty line of its own last
    // line feed): the message is up.
    bool showing(const std::vector<std::string> &message) {
        std::vector<std::string> tail = sight.lines();
        if (tail.size() < message.size() + 1) return false;
        tail.erase(tail.begin(), tail.end() - static_cast<long>(message.size() + 1));
        std::vector<std::string> up = message;
        up.emplace_back();
        return tail == up;
    }
    // The opening, one press for each message: each is heard, is still up a second later (it waits
    // for the player), and goes only with its own press.
    bool pass_opening(const std::function<void()> &press) {
        for (const std::vector<std::string> &message : opening_messages()) {
            if (!wait_for([&] { return showing(message); })) return fail("never heard \"" + message.front() + "\"");
            usleep(1000000);
            if (!showing(message)) return fail("\"" + message.front() + "\" went before its press");
            press();
        }
        return true;
    }
    // In the level: pauses by `pause` (tried again while the title card holds the level frozen) until
    // the pause menu says "Continue" for the `nth` time.
    bool pause_until_heard(const std::function<void()> &pause, size_t nth) {
        for (int tries = 0; tries < 20 && sight.count("Continue") < nth; tries++) {
            pause();
            wait_for([&] { return sight.count("Continue") >= nth; }, 3);
        }
        return sight.count("Continue") >= nth || fail("the level never paused (" + std::to_string(nth) + ")");
    }
};

// Runs the built game from a first start with `args` and `ini` as its whole settings file, `play`
// on a thread of its own once the window is found; the game is asked to quit when it returns.
vektest::ChildResult play_game(Player &p, const std::vector<std::string> &args, const std::string &ini,
                               const std::function<void()> &play, vektest::TempDir &home) {
    vektest::XServer server;
    if (!server.running()) {
        p.stuck = "skip";
        return {};
    }
    vektest::write_file(home.path() + "/.local/share/veltrano/tarvine/options.ini", ini);
    p.display = server.display();
    std::atomic<int> pid = 0;
    std::atomic<bool> done = false;
    std::thread player([&] {
        wait_for([&] { return pid != 0; });
        if (!p.find(pid, W, H)) {
            p.fail("no window\n" + vektest::display_report(p.display, pid));
        } else {
            p.point(CX, CY);
            play();
        }
        done = true;
    });
    vektest::ChildOptions options;
    options.home = home.path();
    options.env = {{"DISPLAY", p.display}, {"SDL_VIDEODRIVER", "x11"}};
    options.timeout_seconds = 270;
    options.watch = [&](int child, double) {
        pid = child;
        return !done;
    };
    options.output = [&](const std::string &piece) { p.sight.hear(piece); };
    const vektest::ChildResult result = vektest::run_child(args, options);
    done = true;
    player.join();
    return result;
}

// The savegame's current scene (byte 9 of the 14-byte file), -1 without a file.
int saved_scene(const vektest::TempDir &home) {
    const std::string bytes = vektest::read_file(home.path() + "/.local/share/veltrano/tarvine/vek.sav");
    return bytes.size() == 14 ? static_cast<unsigned char>(bytes[9]) : -1;
}

// The frame wait sleeps between its looks at the clock, leaving the X server and xdotool their share
// of a busy machine; no language is chosen yet.
const std::string QUIET = "[advanced]\ntiming=power\n";

void expect_walked(const Player &p, const vektest::ChildResult &r, const vektest::TempDir &home) {
    EXPECT_EQ(p.stuck, "") << r.out << r.err;
    EXPECT_FALSE(r.timed_out) << r.err;
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(saved_scene(home), 1) << "the first level started";
}

TEST(SwitchAccessUnderX, TheMouseAloneGoesFromTheFirstStartIntoTheFirstLevel) {
    ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is needed to move the pointer (tools/install-deps.sh)";
    vektest::TempDir home;
    Player p;
    const vektest::ChildResult r = play_game(p, {"-w", "-m", "-ns", "-sr4"}, QUIET, [&] {
        if (!p.hear("English")) return;
        p.point(CX, CY - 16 + 7);  // the first of the two languages
        p.click();
        if (!p.hear("Tarvine Games")) return;
        p.click();  // the logo is skipped as with accept
        if (!p.hear("Start")) return;
        p.point(CX - 96, H - 40);
        p.click();
        if (!p.pass_opening([&] { p.click(); })) return;
        if (!p.pause_until_heard([&] { p.click(3); }, 1)) return;
        p.point(CX, CY - 16);
        p.click();  // "Continue"
        if (!wait_for([&] { return p.sight.last_line().empty(); }, 20)) {
            p.fail("the pause menu stayed");
            return;
        }
        p.pause_until_heard([&] { p.click(3); }, 2);
    }, home);
    if (p.stuck == "skip") GTEST_SKIP() << "Xvfb is not installed";
    expect_walked(p, r, home);
}

// The switch is the mouse button, or Space, which also accepts as it goes down: one tap is still one
// message.
class OneSwitchUnderX : public testing::TestWithParam<bool> {};

TEST_P(OneSwitchUnderX, AloneGoesFromTheFirstStartIntoTheFirstLevel) {
    ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is needed to press the switch (tools/install-deps.sh)";
    vektest::TempDir home;
    Player p;
    p.switch_is_space = GetParam();
    // The scan slow enough to catch each item however late the reader's line arrives.
    const std::string ini = QUIET + "[one_switch]\nenabled=yes\nmenu_delay=120\n";
    const vektest::ChildResult r = play_game(p, {"-w", "-ns", "-sr4"}, ini, [&] {
        // Each choice is tapped while the scan has just said it.
        if (!p.hear("English")) return;
        p.tap();
        if (!p.hear("Tarvine Games")) return;
        p.tap();
        if (!p.hear("Start")) return;
        p.tap();
        if (!p.pass_opening([&] { p.tap(); })) return;
        if (!p.pause_until_heard([&] { p.five_taps(); }, 1)) return;
        p.tap();  // the scan starts on "Continue"
        if (!wait_for([&] { return p.sight.last_line().empty(); }, 20)) {
            p.fail("the pause menu stayed");
            return;
        }
        p.pause_until_heard([&] { p.five_taps(); }, 2);
    }, home);
    if (p.stuck == "skip") GTEST_SKIP() << "Xvfb is not installed";
    expect_walked(p, r, home);
}

INSTANTIATE_TEST_SUITE_P(SwitchAccess, OneSwitchUnderX, testing::Values(false, true),
                         [](const testing::TestParamInfo<bool> &info) { return info.param ? "Space" : "MouseButton"; });

}  // namespace
