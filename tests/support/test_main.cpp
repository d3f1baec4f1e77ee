// The main of every test program: headless SDL, no display that a message box could use, the
// engine's upward hooks and its out-of-memory handler installed as the game's start-up installs
// them (a failed allocation is fatal error 1, as in the game), and every test started from
// that same clean state, so a program passes run whole in any order as each test passes alone.
#include <gtest/gtest.h>

#include <cstdlib>

#include "engine/core/app.h"
#include "vektest.h"

namespace {

// A suite's set-up runs after its start, so what it shares with its tests survives their resets.
class CleanStart : public testing::EmptyTestEventListener {
    void OnTestSuiteStart(const testing::TestSuite &) override { vektest::reset_program_state(); }
    void OnTestStart(const testing::TestInfo &) override { vektest::reset_test_state(); }
};

}  // namespace

int main(int argc, char **argv) {
    app_install_out_of_memory();
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    testing::InitGoogleTest(&argc, argv);
    testing::UnitTest::GetInstance()->listeners().Append(new CleanStart);
    return RUN_ALL_TESTS();
}
