// A background definition, over a set whose script names two animations: loaded, ticked and drawn
// (outside a level, then in one under a camera far into its map, then dimmed and in CGA mode).
// Every input starts from no background.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/media/background.h"
#include "engine/media/sprite.h"
#include "engine/media/video.h"

namespace {
SpriteSet *set = nullptr;

void far_camera(int32_t *x, int32_t *y, int32_t *max_y) {
    *x = 1 << 20;
    *y = 3000;
    *max_y = 6399;
}

void draw_each_way() {
    settings.video_flags |= VIDEO_BACKGROUND;
    bg_draw();
    state_current = STATE_INGAME;
    bg_draw();
    state_current = STATE_NONE;
    settings.video_flags |= VIDEO_DARKBG;
    bg_draw();
    settings.extra_modes |= EXTRA_CGA;
    bg_draw();
    settings_defaults();
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    vekfuzz::write_png("graphics/fuzzbg/sky.png", 16, 8);
    vekfuzz::write_png("graphics/fuzzbg/hill.png", 8, 8);
    vekfuzz::write("graphics/fuzzbg/animation",
                   "sky\n- sky 0 0 forever\nhill\n- hill 4 8 10 hflip\n- hill 0 0 10 vflip\n");
    video_set_logical_size(384, 240, 1);
    bg_set_camera(far_camera);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::write("graphics/fuzzbg/background", data, size);
    bg_free();
    vekfuzz::guarded([] {
        vekfuzz::vfs_up();
        if (!set) set = spriteset_load("graphics/fuzzbg");
        bg_load("graphics/fuzzbg/background", set);
        for (int tick = 0; tick < 4; tick++) bg_tick();
        draw_each_way();
    });
    bg_free();
    return 0;
}
