// The built vek running out of memory on its way to the title: a preloaded allocator
// (support/failing_allocator.c) fails one allocation, or every one from some point on, on any thread
// or on the others only (the loading thread, the sound decoders, the libraries' threads), and the
// address space is limited as `ulimit -v` does. Every run ends with fatal error 1 and its message, or
// plays on to the title; never a signal, a hang or another fatal code. The points are a spread over
// the whole start (the file system's start, the settings, the window, the font, the decoding
// threads, the loading jobs of the logo and the title), not every one: about 2,000 were swept once.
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

    // One run with allocation `at` failing (0: none) in `mode` on `threads`; returns what failed
    // ("main <name>" or "other <name>"), empty when no failure was reached.
    std::string run_failing(long at, const char *mode, const char *threads) const {
        SCOPED_TRACE(testing::Message() << "allocation " << at << ", " << mode << ", " << threads);
        ChildOptions o = options();
        const std::string report = home.file("failed");
        std::remove(report.c_str());
        o.env["LD_PRELOAD"] = VEK_FAILING_ALLOCATOR;
        o.env["VEKTEST_FAIL_AT"] = std::to_string(at);
        o.env["VEKTEST_FAIL_MODE"] = mode;
        o.env["VEKTEST_FAIL_THREADS"] = threads;
        o.env["VEKTEST_FAIL_REPORT"] = report;
        expect_no_memory_or_title(run_child({"-w", "-sr4"}, o));
        return vektest::read_file(report);
    }

    // Each point once and from then on, on `threads`; what failed at each, one line a run.
    std::string sweep(const std::vector<long> &points, const char *threads) const {
        std::string failed;
        for (long at : points) {
            for (const char *mode : {"once", "on"}) failed += run_failing(at, mode, threads);
        }
        return failed;
    }

    static void expect_no_memory_or_title(const ChildResult &r) {
        EXPECT_FALSE(r.timed_out) << r.err;
        const bool out_of_memory = r.status == 1 && r.err.find(NO_MEMORY) != std::string::npos;
        const bool played = r.status == 0 && r.out.find(TITLE) != std::string::npos;
        EXPECT_TRUE(out_of_memory || played) << "status " << r.status << " (-1: a signal or the timeout)\n" << r.err;
        if (out_of_memory) {
            EXPECT_EQ(r.err.find("[Error]"), r.err.rfind("[Error]")) << "two messages\n" << r.err;
        }
    }
};

// Points spread from the first allocation of main to past the title: 1 to about 30 fall in
// PhysFS's start (the first is its lock), then come the data archive's mount (to about 35,000),
// the settings, the window, the audio and the decoding threads (from about 45,000, where the
// decoders' allocations mix with the main thread's), the font and the loading jobs. The failing
// threads each sweep reached are checked, so the spread stays over the whole start as the game
// changes.
const std::vector<long> ALL_THREAD_POINTS = {1, 3, 8, 30, 250, 2300, 20000, 36000, 40000, 42000, 44000, 46000, 50000, 65000, 90000};
const std::vector<long> MAIN_THREAD_POINTS = {43000, 44500, 46000, 46500, 47000, 47500};
const std::vector<long> OTHER_THREAD_POINTS = {1, 2, 5, 20, 60, 200, 600, 1500, 4000, 10000, 30000};
const std::vector<long> LOADING_THREAD_POINTS = {1, 10, 100, 1000};

TEST_F(OutOfMemory, OneFailedAllocationAnywhereIsFatalErrorOneOrPlaysOn) {
    std::string failed;
    for (long at : ALL_THREAD_POINTS) failed += run_failing(at, "once", "any");
    EXPECT_NE(failed.find("main"), std::string::npos) << failed;
    EXPECT_NE(failed.find("other"), std::string::npos) << failed;
}

// The main thread's allocations once the decoders run beside it (the font, the logo, the title;
// about 47,600 in all on the way to the title).
TEST_F(OutOfMemory, FailedAllocationsOnTheMainThreadAreFatalErrorOneOrPlayOn) {
    const std::string failed = sweep(MAIN_THREAD_POINTS, "main");
    EXPECT_NE(failed.find("main"), std::string::npos) << failed;
}

TEST_F(OutOfMemory, MemoryGoneForGoodFromAnyPointIsFatalErrorOne) {
    for (long at : ALL_THREAD_POINTS) run_failing(at, "on", "any");
}

TEST_F(OutOfMemory, FailedAllocationsOnTheOtherThreadsAreFatalErrorOneOrPlayOn) {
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
