// The screen reader on the window's title, in the built game's real window on a virtual X server:
// the window the fullscreen toggle makes anew shows the reader's text at once, though that text has
// not changed, and a text of several lines shows on one line.
#include <gtest/gtest.h>
#include <unistd.h>

#include <set>
#include <string>

#include "game_session.h"

namespace {

using namespace xgame;

TEST(TitleBarUnderX, TheWindowMadeAnewShowsTheTextAndItsLinesAsOne) {
    Session session;
    if (!session.server.running()) GTEST_SKIP() << "Xvfb is not installed";
    ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool is needed to press keys (tools/install-deps.sh)";
    session.title_bar = true;
    session.timeout_seconds = 150;
    std::string stuck;
    session.run([&](const std::string &display, Sight &) {
        const std::set<std::string> first = game_windows(display, "^Start$");
        vektest::run_on_display(display, {"xdotool", "key", "alt+Return"});
        const auto anew = [&] {
            const std::set<std::string> now = game_windows(display, "^Start$");
            return !now.empty() && now != first;
        };
        // Within the title's 30 idle seconds: a demo and the title after it would name a window anew.
        if (!wait_for(anew, 20)) {
            stuck = "no new window named \"Start\"; " + focus_report(display);
            return;
        }
        // Once the new window takes keys (Right renames it), Start again and its story.
        for (int tries = 0; tries < 10 && game_windows(display, "^Level editor$").empty(); tries++) {
            keys(display, "key", "Right");
            wait_for([&] { return !game_windows(display, "^Level editor$").empty(); }, 3);
        }
        keys(display, "key", "Left");
        if (!wait_for([&] { return !game_windows(display, "^Start$").empty(); }, 20)) {
            stuck = "the new window took no keys";
            return;
        }
        keys(display, "key", "Return");
        if (!wait_for([&] {
                return !game_windows(display, "^What a lovely day for a picnic, Vek! Not a cloud in the sky\\.$").empty();
            })) {
            stuck = "the story's first two lines never showed as one";
        }
    });
    const vektest::ChildResult &r = session.result;
    EXPECT_FALSE(r.timed_out) << r.err;
    ASSERT_TRUE(session.reached_title) << "no window named \"Start\"\n" << r.err;
    EXPECT_EQ(stuck, "") << r.err;
}

}  // namespace
