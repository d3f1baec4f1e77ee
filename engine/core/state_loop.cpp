// The game-state machine: enters a state, runs its frames (each with up to six ticks) until a change
// is requested, leaves it, and goes on with the next.
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/core/timer.h"
#include "engine/media/capture.h"
#include "engine/media/input.h"
#include "engine/media/menu.h"
#include "engine/media/reader.h"

int state_current = STATE_NONE;
int state_next = STATE_NONE;
int state_previous = STATE_NONE;

namespace {
// When set, this replaces app_wait_frame as the source of each frame's tick count.
AppWaitFn wait_fn = nullptr;

void call(StateFn fn) {
    if (fn) fn();
}
}  // namespace

void app_set_wait_hook(AppWaitFn fn) { wait_fn = fn; }

void state_set_next(int state) { state_next = state; }

void state_loop_run(const StateCallbacks *table) {
    for (;;) {
        if (app_quit_requested) app_quit();
        state_previous = state_current;
        state_current = state_next;
        state_next = STATE_NONE;
        // Checked before `table` is indexed with the new state.
        if (state_current == STATE_QUIT || state_current < 0 || state_current >= STATE_COUNT) app_quit();
        const StateCallbacks &state = table[state_current];

        input_set_cursor(0);
        menu_set_layout(nullptr);
        call(state.init);
        timer_resync();
        input_reset();

        if (app_quit_requested) {
            state_next = STATE_QUIT;
        } else {
            while (state_next == STATE_NONE) {
                const int ticks = wait_fn ? wait_fn() : app_wait_frame();
                // In freeze mode, input is still polled and the frame is still drawn, but no tick
                // runs.
                if (settings.mode & MODE_FREEZE) {
                    input_update();
                } else {
                    // As soon as a tick requests a new state, the rest of that frame's ticks are
                    // dropped.
                    for (int i = 0; i < ticks && state_next == STATE_NONE; i++) {
                        call(state.tick);
                        input_update();
                        fade_step();
                        input_on_mouse_button(-1, 0);
                        input_on_mouse_button(-2, 0);
                    }
                }
                reader_free_pending();
                // Draw runs once per frame, whatever the tick count, even zero.
                call(state.draw);
                fade_apply();
                input_draw_cursor();
                if (app_quit_requested) {
                    state_next = STATE_QUIT;
                    break;
                }
            }
        }

        // Any recording stops on every state change, before the old state's deinit runs.
        if (capture_is_recording()) capture_stop();
        call(state.deinit);
    }
}
