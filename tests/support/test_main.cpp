// The main of every test program: headless SDL, no display that a message box could use, and the
// engine's upward hooks installed as the game's start-up installs them.
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/root.h"

int main(int argc, char **argv) {
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    app_install_hooks();
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
