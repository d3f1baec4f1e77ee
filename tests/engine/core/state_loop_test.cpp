// The state machine driven by a scripted frame wait: the order of the callbacks, dropped ticks,
// freeze mode and the ways out.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "vektest.h"

namespace {

// Every callback appends its name here, so a test checks the whole order of init, wait, tick, draw
// and deinit against one expected list.
std::vector<std::string> trace;
std::vector<int> wait_script;  // ticks returned by successive frame waits
size_t wait_index = 0;
// Called from each traced tick with the state number and that tick's count within the state; SetUp
// clears it, so a test installs it only when it needs it.
std::function<void(int state, int tick)> on_tick;
int tick_counter = 0;

// Replaces the frame wait. Its return value is the number of ticks the loop runs before the
// frame's single draw: {2} gives tick0, tick0, draw0.
int scripted_wait() {
    trace.push_back("wait");
    if (wait_index >= wait_script.size()) {
        // The script ran out: end the test through the ordinary quit path.
        app_quit_requested = 1;
        // Returning 1 lets the frame that saw the quit still run one tick and its draw. That is
        // why each trace with a tick callback ends with a tick and a draw before deinit.
        return 1;
    }
    return wait_script[wait_index++];
}

// One set of static callbacks per state number S. Each callback fits a StateCallbacks row as a
// plain function pointer and names its state in the trace.
template <int S>
struct TracedState {
    static void init() {
        trace.push_back("init" + std::to_string(S));
        // Reset in every init, so on_tick's count starts at 1 in each new state. In the change
        // test, state 1 counts its own ticks from 1.
        tick_counter = 0;
        // The fade starts here, so the fade tests read fade_level rising from the first tick.
        fade_in_start();
    }
    static void tick() {
        trace.push_back("tick" + std::to_string(S));
        tick_counter++;
        if (on_tick) on_tick(S, tick_counter);
    }
    static void draw() { trace.push_back("draw" + std::to_string(S)); }
    static void deinit() { trace.push_back("deinit" + std::to_string(S)); }
    static constexpr StateCallbacks row{init, tick, draw, deinit};
};

// State 2 has only a tick, for the test of absent callbacks. Rows not written here are zero and
// have no callbacks.
const StateCallbacks test_table[STATE_COUNT] = {
    TracedState<0>::row, TracedState<1>::row, {nullptr, TracedState<2>::tick, nullptr, nullptr},
};

class StateLoopTest : public testing::Test {
protected:
    // The loop's globals outlive each test, so every one is reset before the scripted wait is
    // hooked in.
    void SetUp() override {
        trace.clear();
        wait_script.clear();
        wait_index = 0;
        on_tick = nullptr;
        settings_defaults();
        fade_reset();
        app_quit_requested = 0;
        state_current = STATE_NONE;
        state_previous = STATE_NONE;
        state_next = STATE_NONE;
        app_set_wait_hook(scripted_wait);
    }
    // Unhooks the scripted wait so it cannot run after this suite.
    void TearDown() override { app_set_wait_hook(nullptr); }

    // Runs the loop from `first` until it quits; returns the exit status.
    int run(int first) {
        // While the guard lives, the loop's exit arrives here as a vektest::AppExit carrying the
        // status. A result of -1 means state_loop_run returned by itself.
        vektest::ExitThrows guard;
        state_next = first;
        try {
            state_loop_run(test_table);
        } catch (const vektest::AppExit &e) {
            return e.status;
        }
        return -1;
    }
};

using Trace = std::vector<std::string>;

TEST_F(StateLoopTest, CallbacksRunInOrderUntilQuit) {
    wait_script = {2};
    EXPECT_EQ(run(0), 0);
    EXPECT_EQ(trace, (Trace{"init0", "wait", "tick0", "tick0", "draw0", "wait", "tick0", "draw0", "deinit0"}));
}

TEST_F(StateLoopTest, ChangeRequestedInTheSecondOfSixTicksDropsTheRest) {
    wait_script = {6, 1};
    on_tick = [](int state, int tick) {
        // Asked for in the second of six ticks: the four remaining ticks are dropped, yet draw0
        // still runs before deinit0 and init1.
        if (state == 0 && tick == 2) state_set_next(1);
    };
    run(0);
    const Trace expected{"init0", "wait", "tick0", "tick0", "draw0", "deinit0", "init1", "wait", "tick1", "draw1",
                         "wait",  "tick1", "draw1", "deinit1"};
    EXPECT_EQ(trace, expected);
}

TEST_F(StateLoopTest, StatePreviousFollowsTheChanges) {
    std::vector<int> seen;
    wait_script = {1, 1};
    on_tick = [&seen](int state, int) {
        seen.push_back(state_previous);
        if (state == 0) state_set_next(1);
    };
    run(0);
    // tick0 sees STATE_NONE. Both ticks of state 1 see 0, and the second of them comes in the
    // frame after the script ends.
    EXPECT_EQ(seen, (std::vector<int>{STATE_NONE, 0, 0}));
}

TEST_F(StateLoopTest, FreezeRunsNoTickButDrawsEveryFrame) {
    settings.mode |= MODE_FREEZE;
    wait_script = {3, 3, 3};
    run(0);
    // The fourth wait is the script running out. Each frame only draws, and the fade started in
    // init never steps.
    EXPECT_EQ(trace, (Trace{"init0", "wait", "draw0", "wait", "draw0", "wait", "draw0", "wait", "draw0", "deinit0"}));
    EXPECT_EQ(fade_level, 0) << "no fade step while frozen";
}

TEST_F(StateLoopTest, QuitEventLetsTheFrameFinishThenDeinitRuns) {
    wait_script = {3, 1};
    on_tick = [](int, int tick) {
        // Unlike a state change, a quit in tick 1 keeps ticks 2 and 3 of the same frame, and no
        // further wait follows.
        if (tick == 1) app_quit_requested = 1;
    };
    EXPECT_EQ(run(0), 0);
    EXPECT_EQ(trace, (Trace{"init0", "wait", "tick0", "tick0", "tick0", "draw0", "deinit0"}));
}

TEST_F(StateLoopTest, QuitRequestedDuringInitSkipsTheFrames) {
    app_quit_requested = 0;
    wait_script = {1};
    on_tick = nullptr;
    // State 1's init runs; a quit arriving while it loads ends the state at once.
    trace.clear();
    struct Hook {
        static void init() {
            trace.push_back("init");
            app_quit_requested = 1;
        }
        static void deinit() { trace.push_back("deinit"); }
    };
    // Only state 0 has callbacks. Its init sets the quit flag, so deinit follows at once with no
    // wait, tick or draw.
    static const StateCallbacks table[STATE_COUNT] = {{Hook::init, nullptr, nullptr, Hook::deinit}};
    vektest::ExitThrows guard;
    state_next = 0;
    int status = -1;
    try {
        state_loop_run(table);
    } catch (const vektest::AppExit &e) {
        status = e.status;
    }
    EXPECT_EQ(status, 0);
    EXPECT_EQ(trace, (Trace{"init", "deinit"}));
}

TEST_F(StateLoopTest, FadeToQuitEndsTheProgramThroughTheLoop) {
    wait_script = std::vector<int>(40, 1);
    on_tick = [](int, int tick) {
        // The fade-in ends at tick 16. The fade-out asked for in tick 20 steps after each tick,
        // from 20 through 35, and its last step requests STATE_QUIT.
        if (tick == 20) fade_to_state(STATE_QUIT);
    };
    EXPECT_EQ(run(0), 0);
    // The fade-out asked for in tick 20 starts from full brightness and ends in its 16th step.
    int ticks = 0;
    for (const auto &t : trace) ticks += t == "tick0";
    EXPECT_EQ(ticks, 35);
    EXPECT_EQ(trace.back(), "deinit0");
    EXPECT_LT(wait_index, wait_script.size()) << "the loop ended by the fade, not by the script";
}

TEST_F(StateLoopTest, AbsentCallbacksAreSkipped) {
    wait_script = {2};
    run(2);
    // State 2 gets no init, draw or deinit: two ticks, then the quit frame's single tick.
    EXPECT_EQ(trace, (Trace{"wait", "tick2", "tick2", "wait", "tick2"}));
}

TEST_F(StateLoopTest, FadeStepsOncePerTickAfterTheStateTick) {
    std::vector<int> levels;
    wait_script = {4};
    // Records the level before that tick's fade step: 0 first, then 16 more per tick. The fifth
    // value comes from the frame after the script ends.
    on_tick = [&levels](int, int) { levels.push_back(fade_level); };
    run(0);
    EXPECT_EQ(levels, (std::vector<int>{0, 16, 32, 48, 64}));
}

}  // namespace
