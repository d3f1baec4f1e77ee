// A background definition, over a set whose script names two animations: loaded, ticked and drawn
// (outside a level, then in one under a camera far into its map, then dimmed and in CGA mode).
// Every input starts from no background. The game draws every copy of a layer however small its
// repeat steps (64 layers repeated every pixel take seconds a frame); an input whose layers would
// draw more than a budget of pixels is loaded and ticked, and drawn without its layers.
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

// Sixteen screens full of layers at the game's own size.
constexpr int64_t DRAW_BUDGET_PIXELS = int64_t{16} * 384 * 240;

// At most what bg_draw writes for the layers: every copy inside the screen, and the one before it on
// each axis, drawn whole.
int64_t layer_pixels() {
    int64_t total = 0;
    for (int i = 0; i < bg_layer_count(); i++) {
        const BgLayer *layer = bg_layer(i);
        const AnimFrame *frame = layer->anim.frame;
        if (!frame || !frame->image) continue;
        const int64_t w = frame->image->width, h = frame->image->height;
        const int64_t sx = layer->repeat_w ? layer->repeat_w : BG_REPEAT_NONE_STEP;
        const int64_t sy = layer->repeat_h ? layer->repeat_h : BG_REPEAT_NONE_STEP;
        const int64_t columns = (screen_width + w) / sx + 2;
        const int64_t rows = (screen_height + h) / sy + 2;
        total += columns * rows * (w * h + 1);
        if (total > DRAW_BUDGET_PIXELS) break;
    }
    return total;
}

void draw_each_way() {
    if (layer_pixels() <= DRAW_BUDGET_PIXELS) {
        settings.video_flags |= VIDEO_BACKGROUND;
    } else {
        settings.video_flags &= static_cast<uint8_t>(~VIDEO_BACKGROUND);
    }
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
