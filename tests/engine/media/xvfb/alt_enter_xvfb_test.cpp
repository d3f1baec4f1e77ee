// Alt+Enter held in the built game's real window on a virtual X server: the X server's auto-repeat
// of Enter reaches each new window as a fresh press, yet one long press toggles the display once,
// and every later press toggles it again; the Enter that toggled presses no button on the title
// however long it is held after Alt; a run held through the toggle goes on. Each toggle makes a new
// window, so the windows named "Vek" seen while it runs count the toggles.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "game_session.h"

namespace {

using namespace xgame;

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

// A machine too busy to run the game while the player holds Alt+Enter: the game, stopped once its
// new window is there, takes the held Enter's auto-repeats and its release (Alt let go first) in one
// go when it runs again. The display toggles once and Options, selected, is not pressed.
TEST(AltEnterUnderX, WhatCameWhileTheGameStoodStillTogglesNoMoreAndPressesNoButton) {
    Session session;
    if (!session.server.running()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is needed to press keys (tools/install-deps.sh)";
    std::string stuck;
    session.run([&](const std::string &display, Sight &sight) {
        if (!key_until(display, sight, "Left", "Options", 4)) {
            stuck = "Options never selected";
            return;
        }
        keys(display, "keydown", "alt");
        usleep(50000);
        keys(display, "keydown", "Return");
        if (!wait_for([&] { return sight.window_count() >= 2; })) stuck = "no window for the toggle";
        const int game = session.pid;
        if (game <= 0) {
            stuck = "no game to stop";
            return;
        }
        kill(game, SIGSTOP);
        usleep(1500000);  // long past the X server's auto-repeat delay
        keys(display, "keyup", "alt");
        usleep(50000);
        keys(display, "keyup", "Return");
        usleep(200000);
        kill(game, SIGCONT);
        usleep(2000000);  // time for a toggle too many, or the button, to show
    });
    const vektest::ChildResult &r = session.result;
    EXPECT_FALSE(r.timed_out) << r.err;
    EXPECT_TRUE(session.reached_title) << r.out;
    EXPECT_EQ(stuck, "");
    EXPECT_FALSE(session.ended_by_itself) << "the game ended: " << r.out;
    EXPECT_EQ(r.out.find("Gameplay"), std::string::npos) << "the options screen opened\n" << r.out;
    EXPECT_EQ(session.sight.windows.size(), 2u) << "one toggle";
}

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
    int pixels = 0;
    const int moved = shots_lower_half_changed(&pixels);
    ASSERT_GE(moved, 0) << "no screenshots\n" << session.result.out;
    EXPECT_GT(moved, pixels / 20) << "the player stands still after the toggle";
}

}  // namespace
