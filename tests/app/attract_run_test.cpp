// The built game in attract mode on the dummy drivers, as a kiosk runs it: it keeps going on its own
// (the title, a demo, the title again; tests/frontend/walk follows the states), its resident memory
// stays flat once the first demo has loaded, and a quit request ends it cleanly. Longer runs belong
// to the soak target.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "vektest.h"

namespace {

// VmRSS of a process in kB, or 0 once it is gone.
long resident_kb(int pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string word;
    while (status >> word) {
        if (word == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
    }
    return 0;
}

#if defined(__SANITIZE_ADDRESS__)
constexpr bool SANITIZED = true;  // the sanitizer's quarantine holds freed memory: no bound on it
#else
constexpr bool SANITIZED = false;
#endif

constexpr double RUN_SECONDS = 30;
// The demo starts after the title's 450 ticks; by then its level is loaded.
constexpr size_t SETTLED_SECOND = 12;
constexpr long GROWTH_BOUND_KB = 1024;

TEST(AttractRun, RunsOnItsOwnWithFlatMemoryAndQuitsCleanly) {
    vektest::TempDir home;
    std::vector<long> rss;  // one sample a second
    vektest::ChildOptions options;
    options.home = home.path();
    options.timeout_seconds = RUN_SECONDS + 30;
    options.watch = [&](int pid, double seconds) {
        if (seconds >= double(rss.size() + 1)) rss.push_back(resident_kb(pid));
        return seconds < RUN_SECONDS;
    };
    const vektest::ChildResult result = vektest::run_child({"--attract"}, options);
    EXPECT_FALSE(result.timed_out);
    EXPECT_EQ(result.status, 0) << result.err;
    ASSERT_GE(rss.size(), size_t(RUN_SECONDS) - 1);
    for (size_t i = 0; i < rss.size(); ++i) EXPECT_GT(rss[i], 0) << "gone after " << i + 1 << " s";
    if (SANITIZED) return;
    const long settled = *std::max_element(rss.begin() + SETTLED_SECOND - 2, rss.begin() + SETTLED_SECOND + 1);
    const long later = *std::max_element(rss.begin() + SETTLED_SECOND + 1, rss.end());
    EXPECT_LE(later, settled + GROWTH_BOUND_KB) << "resident memory grew from " << settled << " kB";
}

}  // namespace
