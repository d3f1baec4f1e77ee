// The loading thread: a state's init hands its heavy loading to a job that runs on a second thread
// named "loading" while the main thread keeps the window alive and, after a short delay, draws a
// progress bar. The two threads share three atomics (progress, done, and the park handshake of the
// fatal-error routine) and what the job loads, which the main thread uses only after the job is done.
#pragma once

using LoadingJob = void (*)();

enum LoadingScreenState : int {
    LOADING_IDLE = 0,
    LOADING_RUNNING = 1,
    LOADING_PARK_REQUESTED = 2,
    LOADING_PARKED = 3,
};

constexpr int LOADING_BAR_DELAY_FRAMES = 6;
constexpr int LOADING_BAR_DELAY_ATTRACT_FRAMES = 60;
constexpr int LOADING_PROGRESS_FULL = 256;

// Runs `job` to its end on the loading thread (on the main thread behind a "Loading..." frame when no
// thread can be made) and returns afterwards. Main thread only.
void loading_run(LoadingJob job);
// progress := step * 256 / total. Called by the job.
void loading_set_progress(int step, int total);

// Called first by the fatal-error routine on a thread other than the main thread: asks the main
// thread to stop its progress loop for good and waits for the answer. Returns at once when no
// progress screen runs or it is already parked; when the main thread is itself ending the program
// because of a fatal error, the job's thread stops here for good.
void loading_park_main_thread();
// Called by the fatal-error routine on the main thread: when a job runs, marks the progress screen
// parked and waits until the job has returned (or stopped for good in a fatal error of its own), so
// that the shut-down frees nothing the job still uses.
void loading_stop_for_fatal_error();
// Called by the fatal-error routine on the main thread when another thread is ending the program:
// marks the progress screen parked (so that a fatal error of the job goes on at once) without
// waiting for anything; the main thread then stops for good.
void loading_park_for_other_thread();
// Whether the calling thread is the one that runs the loading job.
bool loading_on_job_thread();

[[nodiscard]] int loading_get_state();
[[nodiscard]] int loading_get_progress();
// 1 while a job runs (between the start of loading_run and the job's return).
[[nodiscard]] int loading_job_running();

// Test seam: the frame wait of the progress loop (default app_wait_frame). Null restores it.
using LoadingFrameFn = int (*)();
void loading_set_frame_fn(LoadingFrameFn fn);
// Test seam: 1 makes the next loading_run behave as if no thread could be created.
void loading_set_no_thread(int no_thread);
