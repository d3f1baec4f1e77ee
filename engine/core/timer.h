// The 60-tick clock: turns the performance counter into whole ticks of 1/60 s without drift.
#pragma once

#include <cstdint>

constexpr int TIMER_MAX_TICKS = 6;
constexpr int TIMER_TICKS_PER_SECOND = 60;

// Computes the thresholds from the counter's frequency and starts the clock now.
void timer_init();
// Restarts the count now, so that time spent loading is not caught up.
void timer_resync();
// Ticks due since the last call, at most TIMER_MAX_TICKS; the excess is dropped.
int timer_frames_due();
// The timer holds no resources.
void timer_deinit();

// Test seam: the counter and its frequency. Null restores SDL's performance counter.
using TimerCounterFn = uint64_t (*)();
void timer_set_clock(TimerCounterFn counter, TimerCounterFn frequency);
