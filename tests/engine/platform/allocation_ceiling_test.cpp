// The memory ceiling of the game's allocator, counted by threads that reserve in batches: the blocks
// never pass it together, a refusal comes no further below it than the threads' reserves, and a
// thread that ends gives its reserve back. Read from outside, through the allocator built into a
// program of its own (support/ceiling/ceiling_probe.cpp).
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "engine/platform/allocation.h"
#include "vektest.h"

namespace {

constexpr long long MIB = 1 << 20;

struct Held {
    long long blocks = -1, bytes = -1;
};

Held run_probe(const char *work) {
    vektest::TempDir home;
    vektest::ChildOptions o;
#if VEK_GAME_ALLOCATOR
    o.program = VEK_CEILING_PROBE;
#endif
    o.home = home.path();
    const vektest::ChildResult r = vektest::run_child({work}, o);
    EXPECT_EQ(r.status, 0) << r.err;
    Held h;
    EXPECT_EQ(std::sscanf(r.out.c_str(), "blocks %lld\nheld %lld", &h.blocks, &h.bytes), 2) << r.out;
    return h;
}

TEST(AllocationCeiling, HeldWithinTheCeilingAndItsSlack) {
    if (!VEK_GAME_ALLOCATOR) GTEST_SKIP() << "the sanitizers' run-times own the allocator in this build";
    const long long ceiling = static_cast<long long>(ALLOCATION_CEILING);
    struct Case {
        const char *work;
        // How far below the ceiling the last refusal may come: each thread's last 1 MiB request and
        // its reserve, and the program's own small blocks.
        long long slack;
    } cases[] = {
        // Whatever the 64 ended threads held in reserve is back: only the main thread's counts.
        {"ended", 2 * MIB},
        {"together", 8 * (MIB + MIB / 4) + MIB},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.work);
        const Held h = run_probe(c.work);
        EXPECT_LE(h.bytes, ceiling);
        EXPECT_GE(h.bytes, ceiling - c.slack);
    }
}

}  // namespace
