// The built vek running out of memory on its way to the title: a preloaded allocator
// (support/failing_allocator.c) fails one allocation, or every one from some point on, on any thread
// or on the others only (the loading thread, the sound decoders, the libraries' threads), and the
// address space is limited as `ulimit -v` does. Every run that made an allocation fail ends with
// fatal error 1 and its message (the allocator says whether it failed one), never a signal, a hang,
// another fatal code or a game that plays on past it; every point lies before the title, so each
// run fails one. Under a limit the run ends so or plays on to the title. The points are a spread
// over the whole start (the file system's start, the settings, the window, the font, the decoding
// threads, the loading jobs of the logo and the title), not every one: about 2,000 were swept once
// (the attract mode's demo is the window test's, xvfb/out_of_memory_xvfb_test.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "vektest.h"

namespace {

using vektest::ChildOptions;
using vektest::ChildResult;
using vektest::run_child;

const std::string NO_MEMORY = "[Error] Ran out of memory.\n";
const std::string TITLE = "\nStart\n";

class OutOfMemory : public testing::Test {
protected:
    vektest::TempDir home;

    void SetUp() override {
        if (!VEK_GAME_ALLOCATOR) GTEST_SKIP() << "the sanitizers' run-times own the allocator in this build";
        // With a language chosen the game shows the logo, then the title, each loaded on the
        // loading thread.
        vektest::write_file(home.file(".local/share/veltrano/tarvine/options.ini"), "[gameplay]\nlanguage=english\n");
    }

    ChildOptions options() const {
        ChildOptions o;
        o.home = home.path();
        vektest::quit_once_said(o, TITLE, 60);
        return o;
    }

    // One run with allocation `at` failing in `mode` on `threads`; returns what failed ("main
    // <name>" or "other <name>"). The point must be reached, and the run must end for it.
    std::string run_failing(long at, const char *mode, const char *threads) const {
        SCOPED_TRACE(testing::Message() << "allocation " << at << ", " << mode << ", " << threads);
        ChildOptions o = options();
        const std::string report = home.file("failed");
        vektest::fail_allocations(o, at, mode, threads, report);
        const ChildResult r = run_child({"-w", "-sr4"}, o);
        const std::string failed = vektest::read_file(report);
        EXPECT_FALSE(failed.empty()) << "no allocation failed: the point lies past the run's last one";
        expect_out_of_memory(r);
        return failed;
    }

    // Each point once and from then on, on `threads`; what failed at each, one line a run.
    std::string sweep(const std::vector<long> &points, const char *threads) const {
        std::string failed;
        for (long at : points) {
            for (const char *mode : {"once", "on"}) failed += run_failing(at, mode, threads);
        }
        return failed;
    }

    static void expect_out_of_memory(const ChildResult &r) {
        EXPECT_FALSE(r.timed_out) << r.err;
        EXPECT_EQ(r.status, 1) << "-1: a signal or the timeout\n" << r.err;
        EXPECT_NE(r.err.find(NO_MEMORY), std::string::npos) << r.err;
        EXPECT_EQ(r.err.find("[Error]"), r.err.rfind("[Error]")) << "two messages\n" << r.err;
    }

    static void expect_no_memory_or_title(const ChildResult &r) {
        EXPECT_FALSE(r.timed_out) << r.err;
        const bool played = r.status == 0 && r.out.find(TITLE) != std::string::npos;
        if (!played) expect_out_of_memory(r);
    }
};

// Points spread from the first allocation of main to the title: 1 to about 30 fall in PhysFS's
// start (the first is its lock), then come the data archive's mount (to about 35,000), the
// settings, the font's read (its own thread from about 40,300 of the main thread's), the window,
// the audio and the decoding threads (from about 43,600 of the main thread's, where the decoders'
// allocations mix with the main thread's) and the loading jobs. The failing threads each sweep
// reached are checked, so the spread stays over the whole start as the game changes. On the way to
// the title's "Start" the game makes about 86,000 allocations, the main thread 44,400 to 60,000 of
// them (it decodes sounds while it waits for them, as many as the timing gives it), the decoders
// and the font's reader the rest, and the loading thread about 1,300: the last points keep clear of
// the fewest.
const std::vector<long> ALL_THREAD_POINTS = {1, 3, 8, 30, 250, 2300, 20000, 36000, 40000, 42000, 44000, 46000, 50000, 65000, 78000};
const std::vector<long> MAIN_THREAD_POINTS = {42000, 42800, 43300, 43600, 43900, 44100};
const std::vector<long> OTHER_THREAD_POINTS = {1, 2, 5, 20, 60, 200, 600, 1500, 4000, 10000, 20000};
const std::vector<long> LOADING_THREAD_POINTS = {1, 10, 100, 1000};

TEST_F(OutOfMemory, OneFailedAllocationAnywhereIsFatalErrorOne) {
    std::string failed;
    for (long at : ALL_THREAD_POINTS) failed += run_failing(at, "once", "any");
    EXPECT_NE(failed.find("main"), std::string::npos) << failed;
    EXPECT_NE(failed.find("other"), std::string::npos) << failed;
}

// The main thread's allocations around the start of the decoders and once they run beside it (the
// logo, the title).
TEST_F(OutOfMemory, FailedAllocationsOnTheMainThreadAreFatalErrorOne) {
    const std::string failed = sweep(MAIN_THREAD_POINTS, "main");
    EXPECT_NE(failed.find("main"), std::string::npos) << failed;
}

TEST_F(OutOfMemory, MemoryGoneForGoodFromAnyPointIsFatalErrorOne) {
    for (long at : ALL_THREAD_POINTS) run_failing(at, "on", "any");
}

TEST_F(OutOfMemory, FailedAllocationsOnTheOtherThreadsAreFatalErrorOne) {
    // The decoders are unnamed threads of the game's own name.
    const std::string failed = sweep(OTHER_THREAD_POINTS, "others");
    EXPECT_NE(failed.find("other vek"), std::string::npos) << failed;
}

// The loading thread's own allocations (the logo's and the title's jobs), which the decoders'
// outnumber in the sweep above.
TEST_F(OutOfMemory, FailedAllocationsOnTheLoadingThreadAreFatalErrorOne) {
    const std::string failed = sweep(LOADING_THREAD_POINTS, "loading");
    EXPECT_NE(failed.find("other loading"), std::string::npos) << failed;
}

// Every thread's allocator arena and stack take address space: from about 250 MB the game runs,
// below it runs out on one thread or another.
TEST_F(OutOfMemory, ALimitedAddressSpaceIsFatalErrorOneOrPlaysOn) {
    for (int megabytes : {100, 150, 200}) {
        SCOPED_TRACE(testing::Message() << megabytes << " MB");
        ChildOptions o = options();
        o.program = "/bin/sh";
        const std::string script = "ulimit -v " + std::to_string(megabytes * 1024) + " && exec \"$0\" \"$@\"";
        expect_no_memory_or_title(run_child({"-c", script, VEK_BINARY, "-w", "-sr4"}, o));
    }
}

}  // namespace
