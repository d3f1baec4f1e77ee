// The real window on a virtual X server: the framebuffer appears in it scaled, read back from the
// window. A program of its own, because SDL's video driver is chosen once per process.
#include <gtest/gtest.h>

#include <SDL.h>
#include <signal.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/video.h"
#include "tests/engine/media/media_fixture.h"

extern char **environ;

namespace {

class XServer {
public:
    XServer() {
        if (access("/usr/bin/Xvfb", X_OK) != 0) return;
        for (int n = 91; n < 120 && pid_ == 0; n++) {
            // Formatted, not concatenated: GCC 12 at -O3 warns falsely about a literal plus a string.
            char lock[32], socket[32], display[8];
            std::snprintf(lock, sizeof lock, "/tmp/.X%d-lock", n);
            std::snprintf(socket, sizeof socket, "/tmp/.X11-unix/X%d", n);
            std::snprintf(display, sizeof display, ":%d", n);
            if (access(lock, F_OK) == 0) continue;
            display_ = display;
            const char *argv[] = {"Xvfb", display_.c_str(), "-screen", "0", "1024x768x24", "-nolisten", "tcp",
                                  nullptr};
            if (posix_spawn(&pid_, "/usr/bin/Xvfb", nullptr, nullptr, const_cast<char **>(argv), environ) != 0) {
                pid_ = 0;
                continue;
            }
            for (int i = 0; i < 100 && access(socket, F_OK) != 0; i++) usleep(50000);
            if (access(socket, F_OK) != 0) stop();
        }
    }
    ~XServer() { stop(); }
    bool running() const { return pid_ != 0; }
    const std::string &display() const { return display_; }

private:
    void stop() {
        if (!pid_) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = 0;
    }
    pid_t pid_ = 0;
    std::string display_;
};

TEST(WindowUnderX, FramebufferAppearsScaledInTheWindow) {
    XServer server;
    if (!server.running()) GTEST_SKIP() << "Xvfb is not installed";
    setenv("DISPLAY", server.display().c_str(), 1);
    setenv("SDL_VIDEODRIVER", "x11", 1);
    ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();

    settings_defaults();
    settings.width = 768;
    settings.height = 480;
    settings.video_flags = 0;
    settings.overrides |= OPT_SOFTWARE;
    video_init();
    ASSERT_NE(video_window, nullptr);
    EXPECT_EQ(screen_width, 384);
    EXPECT_EQ(screen_height, 240);
    EXPECT_EQ(screen_scale, 2);

    mediatest::expect_present_doubles_pixels();
    if (HasFatalFailure()) return;
    // The real window also keeps the next pixel pair black: no smoothing between them.
    uint32_t neighbour = 0;
    const SDL_Rect n = {22, 40, 1, 1};
    ASSERT_EQ(SDL_RenderReadPixels(video_renderer, &n, SDL_PIXELFORMAT_ARGB8888, &neighbour, 4), 0);
    EXPECT_EQ(neighbour & 0xFFFFFFu, 0u);

    video_quit();
    SDL_Quit();
}

}  // namespace
