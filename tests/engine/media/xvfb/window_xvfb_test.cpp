// The real window on a virtual X server: the framebuffer appears in it scaled, read back from the
// window. A program of its own, because SDL's video driver is chosen once per process.
#include <gtest/gtest.h>

#include <SDL.h>

#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/video.h"
#include "tests/engine/media/media_fixture.h"
#include "xserver.h"

namespace {

using vektest::XServer;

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
