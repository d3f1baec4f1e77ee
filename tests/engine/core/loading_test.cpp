// The loading thread: progress, the delay before the bar, the fallback without a thread, and the
// fatal-error paths on either thread, which must end with the message and exit status 1 and never
// let the shut-down free what the job still uses (run in forked children).
#include <gtest/gtest.h>

#include <SDL.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "engine/core/app.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/media/video.h"
#include "vektest.h"

namespace {

std::atomic<int> frames_seen;
std::atomic<int> job_frames;  // the job returns once this many frames have passed
std::atomic<bool> bar_seen;
std::atomic<bool> job_returned;
SDL_threadID job_thread;

// The bar's inner fill starts at (cx - 128, h - 32) in box colour 1.
int counting_frame() {
    if (screen_rows[screen_height - 24][screen_center_x - 128] == settings.box_colors[0]) bar_seen = true;
    ++frames_seen;
    // Once the job is due to end, give its thread time to report done, so that the count of frames
    // does not depend on how fast the threads are scheduled.
    if (frames_seen >= job_frames) {
        while (!job_returned) SDL_Delay(1);
        SDL_Delay(20);
    }
    return 1;
}

void frames_job() {
    job_thread = SDL_ThreadID();
    while (frames_seen < job_frames) SDL_Delay(1);
    loading_set_progress(8, 8);
    job_returned = true;
}

class Loading : public ::testing::Test {
protected:
    void SetUp() override {
        settings_defaults();
        settings.box_colors[0] = 0xFFFFFF00;
        settings.box_colors[1] = 0xFFFF0000;
        video_set_logical_size(384, 240, 1);
        loading_set_frame_fn(counting_frame);
        frames_seen = 0;
        bar_seen = false;
        job_returned = false;
        job_frames = 1 << 30;
    }
    void TearDown() override {
        loading_set_frame_fn(nullptr);
        settings_defaults();
    }
};

TEST(LoadingProgress, StepTimes256OverTotal) {
    struct Case {
        int step, total, progress;
    };
    for (const Case &c : {Case{3, 8, 96}, Case{0, 8, 0}, Case{8, 8, 256}, Case{1, 3, 85}, Case{2, 3, 170}}) {
        loading_set_progress(c.step, c.total);
        EXPECT_EQ(loading_get_progress(), c.progress) << c.step << "/" << c.total;
    }
}

TEST_F(Loading, BarShowsOnlyAfterTheDelay) {
    struct Case {
        const char *name;
        bool attract;
        int frames;
        bool bar;
    };
    const Case cases[] = {
        {"a job within 6 frames shows only black frames", false, 5, false},
        {"a longer job shows the bar", false, 12, true},
        {"attract mode: 30 frames show no bar", true, 30, false},
        {"attract mode: past 60 frames the bar shows", true, 66, true},
    };
    for (const Case &c : cases) {
        settings.mode_ext = c.attract ? MODE_ATTRACT : 0;
        frames_seen = 0;
        bar_seen = false;
        job_returned = false;
        job_frames = c.frames;
        for (uint32_t &p : screen_framebuffer) p = 0;  // no bar left over from the case before
        loading_run(frames_job);
        EXPECT_EQ(bar_seen.load(), c.bar) << c.name;
        EXPECT_EQ(loading_get_state(), LOADING_IDLE) << c.name;
        EXPECT_FALSE(loading_job_running()) << c.name;
        EXPECT_NE(job_thread, SDL_ThreadID()) << c.name;
        EXPECT_EQ(loading_get_progress(), 256) << c.name;
    }
}

TEST_F(Loading, WithoutAThreadTheJobRunsHereAfterOneFrame) {
    job_frames = 0;
    job_returned = true;  // the frame comes before the job here
    loading_set_no_thread(1);
    loading_run(frames_job);
    EXPECT_EQ(job_thread, SDL_ThreadID());
    EXPECT_EQ(frames_seen.load(), 1);
    EXPECT_EQ(loading_get_state(), LOADING_IDLE);
    // Only that one load: the next one has its thread again.
    job_returned = false;
    frames_seen = 0;
    job_frames = 2;
    loading_run(frames_job);
    EXPECT_NE(job_thread, SDL_ThreadID());
}

TEST_F(Loading, ParkingWithoutAProgressScreenReturnsAtOnce) {
    loading_park_main_thread();
    loading_stop_for_fatal_error();
    EXPECT_EQ(loading_get_state(), LOADING_IDLE);
}

// ---- Fatal errors, in forked children ------------------------------------------------------------

struct ChildOutcome {
    int status = -1;
    std::string err;
};

// Runs `body` in a child whose standard error goes to a file; returns its exit status and stderr.
template <typename Fn>
ChildOutcome in_child(Fn body) {
    vektest::TempDir dir;
    const std::string err_path = dir.file("stderr");
    std::fflush(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(err_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, 2);
        close(fd);
        app_set_exit_hook(nullptr);
        app_note_main_thread();
        body();
        _exit(99);  // the body must end through the fatal-error routine
    }
    ChildOutcome out;
    int status = 0;
    waitpid(pid, &status, 0);
    out.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    out.err = vektest::read_file(err_path);
    return out;
}

std::string *marker_path;

void failing_job() {
    loading_set_progress(2, 8);
    app_fatal_error(ERR_LOADLEVEL, "levels/broken.vek");
}

int frames_until_fatal() {
    ++frames_seen;
    if (frames_seen == 3) app_fatal_error(ERR_UPDATEVIDEO);
    return 1;
}

// Still busy when the main thread fails; it writes its marker only after the shut-down would have
// run, had the main thread not waited for it.
void slow_job() {
    while (frames_seen < 3) SDL_Delay(1);
    SDL_Delay(300);
    vektest::write_file(*marker_path, "finished");
}

TEST_F(Loading, FatalErrorInTheJobEndsWithTheMessageAndStatusOne) {
    const ChildOutcome out = in_child([] { loading_run(failing_job); });
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.err.find("levels/broken.vek"), std::string::npos) << out.err;
}

TEST_F(Loading, FatalErrorOnTheMainThreadWaitsForTheJob) {
    vektest::TempDir dir;
    std::string marker = dir.file("marker");
    marker_path = &marker;
    const ChildOutcome out = in_child([] {
        loading_set_frame_fn(frames_until_fatal);
        loading_run(slow_job);
    });
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.err.find("error code 9"), std::string::npos) << out.err;
    EXPECT_EQ(vektest::read_file(marker), "finished") << "the shut-down ran while the job was still busy";
}

// Both threads fail: the job's error comes while the main thread is already ending the program.
void job_failing_late() {
    while (frames_seen < 3) SDL_Delay(1);
    SDL_Delay(100);
    app_fatal_error(ERR_LOADBG, "graphics/x/background");
}

TEST_F(Loading, FatalErrorsOnBothThreadsShutDownOnce) {
    const ChildOutcome out = in_child([] {
        loading_set_frame_fn(frames_until_fatal);
        loading_run(job_failing_late);
    });
    EXPECT_EQ(out.status, 1);
    EXPECT_NE(out.err.find("error code 9"), std::string::npos) << out.err;
    EXPECT_EQ(out.err.find("graphics/x/background"), std::string::npos) << out.err;
}

}  // namespace
