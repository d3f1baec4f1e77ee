// Alt+Enter as one quick chord (xdotool's "key alt+Return", as a macro key or a switch interface
// sends it) in the built game's real window on a virtual X server: Alt, Enter and both releases may
// all reach the game inside one pump, and still the display toggles and no button is pressed: on
// the title with Start selected, in the pause menu on "Leave level", in the keyboard binding
// capture. And in mouse-switch mode a pointer that leaves the window moves nobody.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "game_session.h"

namespace {

using namespace xgame;

// The chord as xdotool types it, with its keys 12 ms apart, or all at once as a macro key sends it:
// which of the two reaches the game inside one pump depends on how the frames fall, so the cases
// take turns.
void chord(const std::string &display, size_t n = 1) {
    vektest::run_on_display(display, {"xdotool", "key", "--delay", n % 2 ? "0" : "12", "alt+Return"});
}

bool needs_met(Session &session) {
    if (!session.server.running()) return false;
    return access("/usr/bin/xdotool", X_OK) == 0;
}

// From the title into the first level of `mod`, past its story and title card; whether it got there
// (the pause menu answers).
bool pause_in_first_level(const std::string &display, Sight &sight) {
    keys(display, "key", "Return");  // Start: the first story, once it has loaded and speaks
    if (!wait_for([&] { return sight.said("Vek! Not a cloud in the sky."); })) return false;
    // Escape skips the story; the level's title card goes by itself. Escape in the level pauses.
    for (int tries = 0; tries < 12 && !sight.said("Continue"); tries++) {
        keys(display, "key", "Escape");
        wait_for([&] { return sight.said("Continue"); }, 10);
    }
    return sight.said("Continue");
}

// Whether a line is one the screen may say while it stays: one of `captions`, or the silence of a
// selection the pointer dropped.
bool only_lines_of(const std::vector<std::string> &lines, const std::set<std::string> &captions, std::string *other) {
    for (const std::string &line : lines) {
        if (!line.empty() && !captions.count(line)) {
            *other = line;
            return false;
        }
    }
    return true;
}

TEST(AltEnterChordUnderX, TenQuickChordsOnStartToggleTenTimesAndStartNothing) {
    Session session;
    if (!needs_met(session)) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    std::string stuck;
    size_t title_lines = 0;
    session.timeout_seconds = 600;
    session.run([&](const std::string &display, Sight &sight) {
        title_lines = sight.lines().size();
        for (size_t n = 1; n <= 10 && stuck.empty(); n++) {
            if (!selected_again(display, sight, "Start", "Left")) {
                stuck = "Start was not selected again before chord " + std::to_string(n) + "; " + focus_report(display);
            } else {
                chord(display, n);
                if (!wait_for([&] { return sight.window_count() >= n + 1; }))
                    stuck = "no window for chord " + std::to_string(n);
            }
        }
        if (stuck.empty() && !selected_again(display, sight, "Start", "Left"))
            stuck = "the game took no key after the chords; " + focus_report(display);
    });
    const vektest::ChildResult &r = session.result;
    EXPECT_FALSE(r.timed_out) << r.err;
    ASSERT_TRUE(session.reached_title) << r.out;
    EXPECT_EQ(stuck, "") << r.out;
    EXPECT_FALSE(session.ended_by_itself) << r.out;
    EXPECT_EQ(session.sight.windows.size(), 11u) << "the first window and one for each chord";
    std::string other;
    EXPECT_TRUE(only_lines_of(lines_after(session.sight, title_lines), {"Start", "Level editor", "Options", "Quit"},
                              &other))
        << "the title was left for \"" << other << "\"\n" << r.out;
}

TEST(AltEnterChordUnderX, QuickChordsOnLeaveLevelStayInTheLevel) {
    constexpr size_t CHORDS = 6;
    Session session;
    if (!needs_met(session)) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const std::string mod = flat_first_level(session.home);
    ASSERT_FALSE(mod.empty()) << "the flat level could not be made";
    session.args.push_back(mod);
    session.timeout_seconds = 300;
    std::string stuck;
    size_t paused_lines = 0;
    session.run([&](const std::string &display, Sight &sight) {
        if (!pause_in_first_level(display, sight)) {
            stuck = "no pause menu";
        } else if (!key_until(display, sight, "Up", "Leave level", 4)) {
            stuck = "\"Leave level\" was never selected";
        } else {
            paused_lines = sight.lines().size();
            for (size_t n = 1; n <= CHORDS && stuck.empty(); n++) {
                chord(display, n);
                if (!wait_for([&] { return sight.window_count() >= n + 1; }))
                    stuck = "no window for chord " + std::to_string(n);
                else if (!selected_again(display, sight, "Leave level", "Up"))
                    stuck = "\"Leave level\" was not selected again after chord " + std::to_string(n) + "; " +
                            focus_report(display);
            }
        }
    });
    const vektest::ChildResult &r = session.result;
    EXPECT_FALSE(r.timed_out) << r.err;
    ASSERT_TRUE(session.reached_title) << r.out;
    EXPECT_EQ(stuck, "") << r.out;
    EXPECT_EQ(session.sight.windows.size(), CHORDS + 1) << "one toggle each";
    std::string other;
    EXPECT_TRUE(
        only_lines_of(lines_after(session.sight, paused_lines), {"Continue", "Restart level", "Leave level"}, &other))
        << "the level was left for \"" << other << "\"\n" << r.out;
}

// Options, Keyboard, Enter on "Run left", then the chord: Alt is bound once and the screen waits
// for nothing more; the display toggles.
TEST(AltEnterChordUnderX, AQuickChordDuringACaptureBindsAltOnce) {
    Session session;
    if (!needs_met(session)) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    session.timeout_seconds = 300;
    std::string stuck;
    size_t capture_lines = 0;
    const std::string bound = "Run left Alt(left)";
    session.run([&](const std::string &display, Sight &sight) {
        if (!key_until(display, sight, "Left", "Options", 4)) {
            stuck = "\"Options\" was never selected";
            return;
        }
        keys(display, "key", "Return");
        if (!wait_for([&] { return sight.said("Gameplay"); }) || !key_until(display, sight, "Down", "Keyboard", 8)) {
            stuck = "the options menu never offered \"Keyboard\"";
            return;
        }
        keys(display, "key", "Return");
        if (!wait_for([&] { return sight.said("Run left left"); })) {
            stuck = "the keyboard screen never came";
            return;
        }
        keys(display, "key", "Return");
        if (!wait_for([&] { return sight.said("Press a key"); })) {
            stuck = "no capture";
            return;
        }
        capture_lines = sight.lines().size();
        chord(display);
        if (!wait_for([&] { return sight.window_count() >= 2 && sight.said(bound); })) stuck = "nothing bound";
        else if (!takes_keys(display, sight, "Down")) stuck = "the game took no key after the chord";
    });
    const vektest::ChildResult &r = session.result;
    EXPECT_FALSE(r.timed_out) << r.err;
    ASSERT_TRUE(session.reached_title) << r.out;
    EXPECT_EQ(stuck, "") << r.out;
    EXPECT_EQ(session.sight.windows.size(), 2u) << "one toggle";
    // The pointer's hover may select another row once the window is new; no second capture opens.
    for (const std::string &line : lines_after(session.sight, capture_lines)) {
        EXPECT_NE(line, "Press a key") << "a second capture\n" << r.out;
        EXPECT_EQ(line.find("Run left") == 0 && line != bound, false) << "bound otherwise\n" << r.out;
    }
}

// In mouse-switch mode, in the middle of a long flat level: the pointer goes from the window's dead
// centre to outside the window, and the player stands there, so two screenshots a second apart show
// the same ground.
TEST(AltEnterChordUnderX, APointerOutsideTheWindowMovesNobodyInMouseSwitchMode) {
    Session session;
    if (!needs_met(session)) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    const std::string mod = flat_first_level(session.home, 200);
    ASSERT_FALSE(mod.empty()) << "the flat level could not be made";
    session.args.push_back(mod);
    session.options_ini = "[mouse_switch]\nenabled=yes\ngrid=no\n";
    session.timeout_seconds = 300;
    shots_home = session.home.path();
    std::string stuck;
    session.run([&](const std::string &display, Sight &sight) {
        if (!pause_in_first_level(display, sight)) {
            stuck = "no pause menu";
            return;
        }
        // The dead centre of the window, wherever the window is (the menus go by the keys).
        vektest::run_on_display(display, {"xdotool", "search", "--onlyvisible", "--name", "^Vek$", "mousemove",
                                          "--window", "%1", "--", "384", "240"});
        keys(display, "key", "Escape");  // play on
        if (!wait_for([&] { return sight.last_line() != "Continue"; }, 20)) {
            stuck = "the pause menu stayed";
            return;
        }
        vektest::run_on_display(display, {"xdotool", "mousemove", "0", "0"});
        if (!screenshot(display, 0)) {
            stuck = "no first screenshot";
            return;
        }
        usleep(1000000);  // a second of play to compare with
        std::filesystem::remove_all(shots_home + "/Pictures");
        if (!screenshot(display, 1)) stuck = "no second screenshot";
    });
    EXPECT_FALSE(session.result.timed_out) << session.result.err;
    ASSERT_TRUE(session.reached_title) << session.result.out;
    ASSERT_EQ(stuck, "") << session.result.out;
    int pixels = 0;
    const int changed = shots_lower_half_changed(&pixels);
    ASSERT_GE(changed, 0) << "no screenshots\n" << session.result.out;
    EXPECT_LT(changed, pixels / 20) << "the player ran off while the pointer was outside";
}

}  // namespace
