// The frame timer owns the thresholds of one second and the start of the current second. Ticks fall
// due when the counter passes a threshold; every 60 ticks the second's start moves by exactly one
// second of counter units, so the truncated thresholds never drift.
#include "engine/core/timer.h"

#include <SDL.h>

namespace {

uint64_t sdl_counter() { return SDL_GetPerformanceCounter(); }
uint64_t sdl_frequency() { return SDL_GetPerformanceFrequency(); }

struct TimerState {
    uint64_t thresholds[TIMER_TICKS_PER_SECOND + 1];
    uint64_t second_start;
    int tick_index;
    TimerCounterFn counter = sdl_counter;
    TimerCounterFn frequency = sdl_frequency;
};

TimerState timer;

}  // namespace

void timer_set_clock(TimerCounterFn counter, TimerCounterFn frequency) {
    timer.counter = counter ? counter : sdl_counter;
    timer.frequency = frequency ? frequency : sdl_frequency;
}

void timer_init() {
    const uint64_t f = timer.frequency();
    for (int k = 0; k <= TIMER_TICKS_PER_SECOND; k++) {
        // k * f cannot overflow for any real counter frequency (below 2^57 Hz).
        timer.thresholds[k] = static_cast<uint64_t>(k) * f / TIMER_TICKS_PER_SECOND;
    }
    timer_resync();
}

void timer_resync() {
    timer.second_start = timer.counter();
    timer.tick_index = 0;
}

int timer_frames_due() {
    const uint64_t now = timer.counter();
    int count = 0;
    while (now - timer.second_start > timer.thresholds[timer.tick_index + 1]) {
        timer.tick_index++;
        count++;
        if (timer.tick_index == TIMER_TICKS_PER_SECOND) {
            timer.second_start += timer.thresholds[TIMER_TICKS_PER_SECOND];
            timer.tick_index = 0;
        }
    }
    return count > TIMER_MAX_TICKS ? TIMER_MAX_TICKS : count;
}

void timer_deinit() {}
