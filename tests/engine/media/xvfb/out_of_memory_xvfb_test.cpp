// The built game running out of memory in a real window on a virtual X server: allocations of the
// main thread that fail inside Xlib, xcb or the GL driver (the window's making, the presents of the
// logo and the title), the loading thread's in the attract mode's demo, and an address space the
// GL driver does not fit in, each end with fatal error 1 and its message on standard error within
// seconds, never a signal or a hang (the ending once called back into the library whose lock the
// failure held). The message box comes from a process of its own and stays until the player
// closes it. The preloaded allocator (support/failing_allocator.c) says whether a run failed one.
#include <gtest/gtest.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "game_session.h"
#include "vektest.h"
#include "xserver.h"

namespace {

using vektest::ChildOptions;
using vektest::ChildResult;
using vektest::XServer;

const std::string NO_MEMORY = "[Error] Ran out of memory.\n";
const std::string TITLE = "\nStart\n";

class OutOfMemoryUnderX : public testing::Test {
protected:
    static inline XServer *server = nullptr;
    vektest::TempDir home;

    static void SetUpTestSuite() { server = new XServer(); }
    static void TearDownTestSuite() {
        delete server;
        server = nullptr;
    }

    void SetUp() override {
        if (!VEK_GAME_ALLOCATOR) GTEST_SKIP() << "the sanitizers' run-times own the allocator in this build";
        if (!server->running()) GTEST_SKIP() << "Xvfb is not installed";
        ASSERT_EQ(access("/usr/bin/xdotool", X_OK), 0) << "xdotool closes the message box (tools/install-deps.sh)";
        vektest::write_file(home.file(".local/share/veltrano/tarvine/options.ini"), "[gameplay]\nlanguage=english\n");
    }

    ChildOptions options() const {
        ChildOptions o;
        o.home = home.path();
        o.env["DISPLAY"] = server->display();
        o.env["SDL_VIDEODRIVER"] = "x11";
        vektest::quit_once_said(o, TITLE, 60);
        return o;
    }

    // The run ended with fatal error 1, and its box came; the player closes it with Enter.
    void expect_out_of_memory_shown(const ChildResult &r) const {
        EXPECT_FALSE(r.timed_out) << r.err;
        EXPECT_EQ(r.status, 1) << "-1: a signal or the timeout\n" << r.err;
        EXPECT_NE(r.err.find(NO_MEMORY), std::string::npos) << r.err;
        xgame::close_message_box(server->display());
    }

    // One run with allocation `at` failing in `mode` on `threads`, which must reach it.
    void run_failing(long at, const char *mode, const char *threads,
                     const std::vector<std::string> &args = {"-w", "-sr4"}) const {
        SCOPED_TRACE(testing::Message() << "allocation " << at << ", " << mode << ", " << threads);
        ChildOptions o = options();
        const std::string report = home.file("failed");
        vektest::fail_allocations(o, at, mode, threads, report);
        const ChildResult r = vektest::run_child(args, o);
        EXPECT_FALSE(vektest::read_file(report).empty()) << "no allocation failed";
        expect_out_of_memory_shown(r);
    }
};

// From after the data's mount (some 35,000 allocations of the main thread in), through SDL's and
// the window's start (the GL driver's loading among them), to the presents of the logo and the
// title (the main thread makes 47,000 or more on its way to the title).
TEST_F(OutOfMemoryUnderX, FailedAllocationsOfTheMainThreadInTheWindowAreFatalErrorOne) {
    for (long at : {37000L, 41000L, 44000L, 46000L}) run_failing(at, "once", "main");
    for (long at : {39000L, 43000L, 45000L}) run_failing(at, "on", "main");
}

// The demo of the attract mode loads its level on the loading thread (the title's job makes about
// 1,300 allocations there) while the main thread presents the progress screen.
TEST_F(OutOfMemoryUnderX, MemoryGoneInTheDemosLoadIsFatalErrorOne) {
    run_failing(2000, "on", "loading", {"-w", "-sr4", "-a"});
}

// The GL driver's threads and mappings take much of the address space: under 800 MB the game runs
// out somewhere in them or plays on to the title.
TEST_F(OutOfMemoryUnderX, ALimitedAddressSpaceIsFatalErrorOneOrPlaysOn) {
    ChildOptions o = options();
    o.program = "/bin/sh";
    const std::string script = "ulimit -v " + std::to_string(800 * 1024) + " && exec \"$0\" \"$@\"";
    const ChildResult r = vektest::run_child({"-c", script, VEK_BINARY, "-w", "-sr4"}, o);
    if (r.status == 0 && r.out.find(TITLE) != std::string::npos) return;
    expect_out_of_memory_shown(r);
}

}  // namespace
