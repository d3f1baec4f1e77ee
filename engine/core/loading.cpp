// The loading thread and its progress screen. The main thread runs the progress loop (frame wait,
// input, the bar); the thread "loading" runs the job only. They meet through SDL atomics: progress,
// done, the park handshake, and two flags of the fatal-error paths (the main thread is ending the
// program; the job stopped for good inside a fatal error of its own).
#include "engine/core/loading.h"

#include <SDL.h>

#include <atomic>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/input.h"
#include "engine/media/text.h"
#include "engine/media/video.h"

namespace {

constexpr Uint32 PARK_POLL_MS = 1;

struct LoadingModule {
    // C++ atomics rather than SDL's, whose code ThreadSanitizer cannot see: the job's results are
    // handed over through `done`, and a sanitizer that missed that ordering would report them all.
    std::atomic<int> progress;
    std::atomic<int> done;
    std::atomic<int> state;
    std::atomic<int> running;      // a job runs (on either thread)
    std::atomic<int> threaded;     // and it runs on the loading thread
    std::atomic<int> main_fatal;   // the main thread is ending the program with a fatal error
    std::atomic<int> job_stopped;  // the job's thread stopped for good inside a fatal error
    std::atomic<SDL_threadID> job_thread;  // the thread "loading" while it runs its job, else 0
    LoadingJob job;
    LoadingFrameFn frame_fn;
    int no_thread;
};

LoadingModule loading;

bool compare_and_set(std::atomic<int> &value, int expected, int wanted) {
    return value.compare_exchange_strong(expected, wanted);
}

int loading_thread_body(void *) {
    loading.job_thread.store(SDL_ThreadID());
    loading.job();
    loading.job_thread.store(0);
    loading.done.store(1);
    return 0;
}

void job_finished() {
    loading.state.store(LOADING_IDLE);
    loading.threaded.store(0);
    loading.running.store(0);
    input_set_loading_job(0);
}

int wait_frame() { return loading.frame_fn ? loading.frame_fn() : app_wait_frame(); }

void draw_progress_screen(int p) {
    const int cx = screen_center_x;
    const int h = screen_height;
    const uint32_t lit_1 = settings.box_colors[0];
    const uint32_t lit_2 = settings.box_colors[1];
    draw_rect(cx - 129, h - 33, cx + 129, h - 15, lit_2);
    draw_rect(cx - 128, h - 32, cx + 128, h - 16, lit_1);
    draw_rect(cx - 127, h - 31, cx + 127, h - 17, lit_2);
    draw_fill_rect(cx - 128, h - 32, cx - 128 + p, h - 16, lit_1);
    draw_vline(cx - 127 + p, h - 31, h - 17, lit_2);
    input_draw_cursor();
}

void run_on_main_thread(LoadingJob job) {
    loading.state.store(LOADING_IDLE);
    draw_fill_screen(0);
    text_draw("Loading...", screen_width - 32, screen_height - 16, 0, ALIGN_BOTTOM_RIGHT);
    wait_frame();
    job();
    loading.done.store(1);
    job_finished();
}

}  // namespace

void loading_set_frame_fn(LoadingFrameFn fn) { loading.frame_fn = fn; }

void loading_set_no_thread(int no_thread) { loading.no_thread = no_thread; }

int loading_get_state() { return loading.state.load(); }

int loading_get_progress() { return loading.progress.load(); }

int loading_job_running() { return loading.running.load(); }

void loading_set_progress(int step, int total) {
    loading.progress.store(step * LOADING_PROGRESS_FULL / total);
}

void loading_run(LoadingJob job) {
    loading.state.store(LOADING_RUNNING);
    loading.done.store(0);
    loading.progress.store(0);
    loading.job_stopped.store(0);
    loading.main_fatal.store(0);
    loading.running.store(1);
    // The job reads the screen size, so the fullscreen toggle waits until it is done.
    input_set_loading_job(1);
    loading.job = job;

    SDL_Thread *thread = loading.no_thread ? nullptr : SDL_CreateThread(loading_thread_body, "loading", nullptr);
    loading.no_thread = 0;
    int delay = (settings.mode_ext & MODE_ATTRACT) ? LOADING_BAR_DELAY_ATTRACT_FRAMES : LOADING_BAR_DELAY_FRAMES;

    if (!thread) {
        run_on_main_thread(job);
        return;
    }
    // Only now is there a thread for a fatal error on this one to wait for: one raised inside the
    // making of it (SDL's record, the C library's thread storage) has none.
    loading.threaded.store(1);
    // Nothing waits for the thread beyond the done flag; a detached thread cleans up after itself.
    SDL_DetachThread(thread);
    input_set_cursor(0);

    for (;;) {
        if (loading.done.load() == 1) {
            job_finished();
            return;
        }
        if (compare_and_set(loading.state, LOADING_PARK_REQUESTED, LOADING_PARKED)) {
            // The fatal-error routine on the loading thread ends the process from here on.
            app_stop_for_good();
        }
        wait_frame();
        input_update();

        const int p = loading.progress.load();
        draw_fill_screen(0);
        if (delay > 0) {
            delay--;
            continue;
        }
        draw_progress_screen(p);
    }
}

void loading_park_main_thread() {
    for (;;) {
        if (loading.main_fatal.load()) {
            // The main thread is shutting the program down already and waits for this job to stop.
            loading.job_stopped.store(1);
            app_stop_for_good();
        }
        const int state = loading.state.load();
        if (state == LOADING_IDLE) return;
        if (state == LOADING_PARKED) {
            // Parked by the main thread's own fatal error? It sets its flag before parking.
            if (loading.main_fatal.load()) continue;
            return;
        }
        if (state == LOADING_RUNNING) compare_and_set(loading.state, LOADING_RUNNING, LOADING_PARK_REQUESTED);
        SDL_Delay(PARK_POLL_MS);
    }
}

void loading_stop_for_fatal_error() {
    if (!loading.running.load() || !loading.threaded.load()) return;
    loading.main_fatal.store(1);
    loading.state.store(LOADING_PARKED);
    while (!loading.done.load() && !loading.job_stopped.load()) SDL_Delay(PARK_POLL_MS);
}

void loading_park_for_other_thread() { loading.state.store(LOADING_PARKED); }

bool loading_on_job_thread() {
    const SDL_threadID job = loading.job_thread.load();
    return job != 0 && job == SDL_ThreadID();
}
