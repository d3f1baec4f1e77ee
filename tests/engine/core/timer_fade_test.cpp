// The 60-tick clock on a hand-driven counter, and the fade's timing.
#include <gtest/gtest.h>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/timer.h"

namespace {

// The hand-driven counter and frequency that the timer reads through timer_set_clock.
uint64_t fake_now = 0;
uint64_t fake_frequency = 1000;
uint64_t fake_counter() { return fake_now; }
uint64_t fake_freq() { return fake_frequency; }

class TimerTest : public testing::TestWithParam<uint64_t> {
protected:
    void SetUp() override {
        fake_frequency = GetParam();
        // A start far from zero, so counts must come from the difference to the time of
        // timer_init.
        fake_now = 123456789;
        timer_set_clock(fake_counter, fake_freq);
        timer_init();
    }
    void TearDown() override { timer_set_clock(nullptr, nullptr); }
};

TEST_P(TimerTest, TwoCallsWithinOneTickGiveZeroTheSecondTime) {
    // Tick 1 is due once the elapsed count passes frequency/60; the second call sees no new tick.
    fake_now += fake_frequency / 60 + 1;
    EXPECT_EQ(timer_frames_due(), 1);
    EXPECT_EQ(timer_frames_due(), 0);
}

TEST_P(TimerTest, AStallGivesSixAndDropsTheRest) {
    fake_now += fake_frequency / 2;
    // Half a second is 30 ticks, but a call gives at most 6, and the rest are not handed out
    // later.
    EXPECT_EQ(timer_frames_due(), 6);
    EXPECT_EQ(timer_frames_due(), 0);
}

TEST_P(TimerTest, OneSecondInSmallStepsAddsUpToSixtyTicks) {
    const uint64_t start = fake_now;
    int total = 0;
    // Steps of about a third of a tick, ending exactly one second (plus one unit) after the start.
    const uint64_t step = fake_frequency / 180 ? fake_frequency / 180 : 1;
    while (fake_now - start < fake_frequency) {
        fake_now += step;
        if (fake_now - start > fake_frequency) fake_now = start + fake_frequency;
        total += timer_frames_due();
    }
    // Tick 60's threshold is exactly the frequency, and a tick is due only strictly above it,
    // hence the extra unit.
    fake_now = start + fake_frequency + 1;
    total += timer_frames_due();
    EXPECT_EQ(total, 60);
}

TEST_P(TimerTest, TenSecondsNeverDrift) {
    const uint64_t start = fake_now;
    int total = 0;
    for (int i = 1; i <= 600; i++) {
        // Each call is one unit past threshold i*frequency/60, counted from the start. At 1001,
        // tick 1 lies at 16 and tick 600 at 10010, so rounding must not build up over ten seconds.
        fake_now = start + static_cast<uint64_t>(i) * fake_frequency / 60 + 1;
        total += timer_frames_due();
    }
    EXPECT_EQ(total, 600);
}

TEST_P(TimerTest, ATickIsDueOnlyStrictlyAboveItsThreshold) {
    const uint64_t start = fake_now;
    fake_now = start + fake_frequency / 60;  // exactly the threshold of tick 1
    EXPECT_EQ(timer_frames_due(), 0);
    fake_now += 1;
    EXPECT_EQ(timer_frames_due(), 1);
}

TEST_P(TimerTest, ResyncRestartsTheCount) {
    fake_now += 10 * fake_frequency;  // a long load
    // The ten seconds already passed give nothing after the resync; counting restarts from the
    // current time.
    timer_resync();
    EXPECT_EQ(timer_frames_due(), 0);
    fake_now += fake_frequency / 60 + 1;
    EXPECT_EQ(timer_frames_due(), 1);
}

// 60 is one unit per tick, 1001 and 999983 do not divide by 60, and the largest value is a billion
// per second.
INSTANTIATE_TEST_SUITE_P(Frequencies, TimerTest, testing::Values(60, 1000, 1001, 999983, 10000000, 1000000000));

class FadeTest : public testing::Test {
protected:
    void SetUp() override {
        fade_reset();
        // fade_to_state writes state_next, so each test starts with nothing pending.
        state_next = STATE_NONE;
    }
};

TEST_F(FadeTest, FadeInFromBlackTakesSixteenTicks) {
    fade_in_start();
    for (int i = 1; i <= 15; i++) {
        fade_step();
        // From black the level rises 16 per step, reaching 240 after 15 steps; the 16th step
        // clamps it at 255 and ends the fade.
        EXPECT_EQ(fade_level, 16 * i);
        EXPECT_EQ(fade_busy(), 1);
    }
    fade_step();
    EXPECT_EQ(fade_level, 255);
    EXPECT_EQ(fade_busy(), 0);
}

TEST_F(FadeTest, FadeOutRequestsTheStateAfterSixteenTicks) {
    fade_level = 255;
    fade_to_state(STATE_TITLE);
    for (int i = 1; i <= 15; i++) {
        fade_step();
        // The 16th step would go below zero. It lands on 0, sets state_next and leaves the fade
        // idle.
        EXPECT_EQ(fade_level, 255 - 16 * i);
        EXPECT_EQ(state_next, STATE_NONE);
    }
    fade_step();
    EXPECT_EQ(fade_level, 0);
    EXPECT_EQ(state_next, STATE_TITLE);
    EXPECT_EQ(fade_mode, FADE_IDLE);
}

TEST_F(FadeTest, FadeOutDuringAFadeInStartsFromTheLevelReached) {
    fade_level = 128;
    fade_in_start();
    fade_to_state(STATE_LOGO);
    // From 128 the level is 0 after eight steps, yet the state is requested only in the ninth.
    for (int i = 1; i <= 8; i++) {
        fade_step();
        EXPECT_EQ(state_next, STATE_NONE) << "tick " << i;
    }
    fade_step();
    EXPECT_EQ(state_next, STATE_LOGO);
}

TEST_F(FadeTest, FadeInAtFullBrightnessEndsAfterOneTick) {
    fade_level = 255;
    fade_in_start();
    fade_step();
    EXPECT_EQ(fade_mode, FADE_IDLE);
    EXPECT_EQ(fade_level, 255);
}

TEST_F(FadeTest, ASecondRequestReplacesTheTarget) {
    fade_level = 255;
    fade_to_state(STATE_TITLE);
    fade_step();
    fade_to_state(STATE_QUIT);
    // One step toward TITLE, then 16 steps for QUIT: only the second target is set.
    for (int i = 0; i < 16; i++) fade_step();
    EXPECT_EQ(state_next, STATE_QUIT);
}

TEST_F(FadeTest, FadeInStartClearsAPendingTarget) {
    fade_level = 255;
    fade_to_state(STATE_TITLE);
    fade_in_start();
    // Thirty-two steps are twice a full fade, and no target is ever written.
    for (int i = 0; i < 32; i++) fade_step();
    EXPECT_EQ(state_next, STATE_NONE);
}

}  // namespace
