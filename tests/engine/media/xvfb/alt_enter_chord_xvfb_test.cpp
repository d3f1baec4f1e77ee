// Alt+Enter as one quick chord (xdotool's "key alt+Return", as a macro key or a switch interface
// sends it) in the built game's real window on a virtual X server: Alt, Enter and both releases may
// all reach the game inside one pump, and still the display toggles and no button is pressed: on
// the title with Start selected, in the pause menu on "Leave level", in the keyboard binding
// capture, which goes on waiting. Shift+F12 as one quick chord saves a screenshot every time. The
// window made anew is no move of a pointer resting over no button: the selection stays, and so does
// the pointer. A key pressed right behind the chord counts. And in mouse-switch mode a pointer that
// leaves the window moves nobody.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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

// Options, Keyboard, Enter on "Run left", then the chord: the display toggles, nothing is bound and
// the capture waits, so Escape cancels it and "Run left" keeps its arrow; Alt alone, let go, binds.
TEST(AltEnterChordUnderX, AQuickChordDuringACaptureTogglesAndTheCaptureWaits) {
    Session session;
    if (!needs_met(session)) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    session.timeout_seconds = 300;
    std::string stuck;
    size_t capture_lines = 0;
    const std::string kept = "Run left left";
    const std::string alt = "Run left Alt(left)";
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
        if (!wait_for([&] { return sight.said(kept); })) {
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
        if (!wait_for([&] { return sight.window_count() >= 2; })) {
            stuck = "no toggle";
            return;
        }
        // Escape, once the new window takes keys: it cancels the capture still waiting. (Were the
        // capture over, Escape would clear the binding instead.)
        for (int tries = 0; tries < 10 && !wait_for([&] { return sight.last_line() == kept; }, 3); tries++) {
            if (lines_after(sight, capture_lines).empty()) keys(display, "key", "Escape");
        }
        if (sight.last_line() != kept) {
            stuck = "the capture did not wait: " + sight.last_line();
            return;
        }
        keys(display, "key", "Return");
        if (!wait_for([&] { return sight.last_line() == "Press a key"; }, 20)) {
            stuck = "no second capture";
            return;
        }
        keys(display, "key", "alt");
        if (!wait_for([&] { return sight.said(alt); }, 20)) stuck = "a lone Alt bound nothing";
    });
    const vektest::ChildResult &r = session.result;
    EXPECT_FALSE(r.timed_out) << r.err;
    ASSERT_TRUE(session.reached_title) << r.out;
    EXPECT_EQ(stuck, "") << r.out;
    EXPECT_EQ(session.sight.windows.size(), 2u) << "one toggle";
    const std::vector<std::string> after = lines_after(session.sight, capture_lines);
    ASSERT_FALSE(after.empty()) << r.out;
    EXPECT_EQ(after.front(), kept) << "the chord bound a key\n" << r.out;
    EXPECT_EQ(std::count(after.begin(), after.end(), "Press a key"), 1) << "the second capture only\n" << r.out;
}

// A key right behind the quick chord, as xdotool types "key alt+Return Right" (12 ms apart): Right
// moves the selection from Start to "Level editor"; later Return right behind the chord on Options
// opens the options. Each chord toggles once.
TEST(AltEnterChordUnderX, AKeyRightBehindTheChordCounts) {
    Session session;
    if (!needs_met(session)) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    session.timeout_seconds = 200;
    std::string stuck;
    session.run([&](const std::string &display, Sight &sight) {
        vektest::run_on_display(display, {"xdotool", "key", "alt+Return", "Right"});
        if (!wait_for([&] { return sight.window_count() >= 2; })) {
            stuck = "no window for the first chord";
        } else if (!wait_for([&] { return sight.said("Level editor"); }, 15)) {
            stuck = "Right behind the chord moved nothing";
        } else if (!key_until(display, sight, "Right", "Options", 4)) {
            stuck = "\"Options\" was never selected";
        } else {
            vektest::run_on_display(display, {"xdotool", "key", "alt+Return", "Return"});
            if (!wait_for([&] { return sight.window_count() >= 3; }))
                stuck = "no window for the second chord";
            else if (!wait_for([&] { return sight.said("Gameplay"); }, 20))
                stuck = "Return behind the chord opened nothing";
        }
    });
    const vektest::ChildResult &r = session.result;
    EXPECT_FALSE(r.timed_out) << r.err;
    ASSERT_TRUE(session.reached_title) << r.out;
    EXPECT_EQ(stuck, "") << r.out;
    EXPECT_EQ(session.sight.windows.size(), 3u) << "one toggle each";
}

// Shift+F12 as one quick chord, eight times, each once the one before has saved its picture.
TEST(AltEnterChordUnderX, EightQuickScreenshotChordsSaveEightScreenshots) {
    Session session;
    if (!needs_met(session)) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    session.timeout_seconds = 120;
    const std::filesystem::path folder = session.home.path() + "/Pictures";
    int shots = 0;
    const auto saved = [&] {
        if (!std::filesystem::is_directory(folder)) return false;
        for (const auto &entry : std::filesystem::directory_iterator(folder))
            if (entry.path().filename().string().rfind("tarvine_", 0) == 0) return true;
        return false;
    };
    session.run([&](const std::string &display, Sight &) {
        for (size_t n = 0; n < 8; n++) {
            vektest::run_on_display(display, {"xdotool", "key", "--delay", n % 2 ? "0" : "12", "shift+F12"});
            if (!wait_for(saved, 5)) continue;
            shots++;
            usleep(200000);  // written whole; the next one may come within the same second
            std::filesystem::remove_all(folder);
        }
    });
    EXPECT_FALSE(session.result.timed_out) << session.result.err;
    ASSERT_TRUE(session.reached_title) << session.result.out;
    EXPECT_EQ(shots, 8) << session.result.out;
}

// Where xdotool has the pointer on the screen.
std::string pointer_place(const std::string &display) {
    std::string place;
    const std::string command = "DISPLAY=" + display + " xdotool getmouselocation 2>/dev/null";
    if (FILE *out = popen(command.c_str(), "r")) {
        char line[128];
        if (std::fgets(line, sizeof line, out)) place = line;
        pclose(out);
    }
    return place.substr(0, place.find(" screen:"));
}

// The pointer rests in the screen's corner, outside the window and, in fullscreen, on the black border
// beside the picture, over no button; "Options" is selected by the keys. Twenty quick chords later
// "Options" is still selected (Shift has the reader say it again), the reader never fell silent, and
// the pointer is where it was: neither kept on the fullscreen picture nor left there.
TEST(AltEnterChordUnderX, TwentyTogglesWithThePointerRestingKeepTheSelection) {
    constexpr size_t CHORDS = 20;
    Session session;
    if (!needs_met(session)) GTEST_SKIP() << "Xvfb or xdotool is not installed";
    session.timeout_seconds = 400;
    std::string stuck;
    std::string before;
    std::string after;
    size_t selected_lines = 0;
    session.run([&](const std::string &display, Sight &sight) {
        vektest::run_on_display(display, {"xdotool", "mousemove", "2", "2"});
        usleep(300000);
        if (!key_until(display, sight, "Left", "Options", 4)) {
            stuck = "\"Options\" was never selected";
            return;
        }
        selected_lines = sight.lines().size() - 1;
        before = pointer_place(display);
        for (size_t n = 1; n <= CHORDS && stuck.empty(); n++) {
            // Sent again while the window made last has no focus yet (the chord went nowhere).
            for (int tries = 0; tries < 12 && sight.window_count() < n + 1; tries++) {
                chord(display, n);
                wait_for([&] { return sight.window_count() >= n + 1; }, 5);
            }
            if (sight.window_count() < n + 1) stuck = "no window for chord " + std::to_string(n);
        }
        after = pointer_place(display);
        for (int tries = 0; tries < 10 && stuck.empty(); tries++) {
            const size_t heard = sight.lines().size();
            keys(display, "key", "shift");
            if (wait_for([&] { return sight.lines().size() > heard; }, 3)) return;
        }
        if (stuck.empty()) stuck = "the reader said nothing again: the selection is gone";
    });
    const vektest::ChildResult &r = session.result;
    EXPECT_FALSE(r.timed_out) << r.err;
    ASSERT_TRUE(session.reached_title) << r.out;
    EXPECT_EQ(stuck, "") << r.out;
    EXPECT_GE(session.sight.windows.size(), CHORDS + 1);
    EXPECT_EQ(after, before) << "the pointer was moved";
    const std::vector<std::string> lines = lines_after(session.sight, selected_lines);
    EXPECT_GE(lines.size(), 2u) << r.out;
    for (const std::string &line : lines) EXPECT_EQ(line, "Options") << "the selection went\n" << r.out;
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
