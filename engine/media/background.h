// Parallax backgrounds: a solid colour and any number of animated image layers read from a
// "background" file inside a sprite-set folder. The layers drift, tile and follow the camera at their
// own fraction of its movement; one background is active at a time.
#pragma once

#include <cstdint>

#include "engine/media/sprite.h"

// The largest background file read; ours are a few hundred bytes. A larger one fails as a missing one.
constexpr uint64_t BG_FILE_SIZE_MAX = uint64_t{64} << 10;

constexpr uint32_t BG_DEFAULT_COLOR = 0x404040;
constexpr int BG_REPEAT_NONE_STEP = 65536;

constexpr uint32_t BG_LAYER_BOTTOM = 0x01;  // y counts upward from the bottom of the screen

struct BgLayer {
    int32_t x;
    int32_t y;
    int32_t ratio_x;  // parallax in 1/256: 256 moves with the camera, 0 stays put
    int32_t ratio_y;
    uint32_t repeat_w;  // tiling distance in pixels, 0 for none
    uint32_t repeat_h;
    int32_t speed_x;  // drift in 1/256 pixel per tick
    int32_t speed_y;
    uint32_t flags;
    AnimCursor anim;
};

// Resets the two colours and appends the layers of the definition file `path` (game data), whose
// animations come from `set`; the set must outlive the background. Any fault of the file, and a
// missing file, is fatal error 18 with the path. Runs on the loading thread.
void bg_load(const char *path, SpriteSet *set);
// Once per tick of a state that shows the background: drift and animation.
void bg_tick();
// Fills the whole framebuffer: the colour, then the layers (the first step of a state's draw).
void bg_draw();
// Frees the layers; the colours return to their defaults.
void bg_free();

// Where the in-game state's view comes from: the camera's position and the last pixel row of the
// level. bg_draw asks it only while state 0 runs; null (the default) means no camera.
using BgCameraFn = void (*)(int32_t *x, int32_t *y, int32_t *max_y);
void bg_set_camera(BgCameraFn fn);

// What is loaded, for the screens and the tests.
[[nodiscard]] uint32_t bg_get_color();
[[nodiscard]] int32_t bg_get_cga_color();
[[nodiscard]] int bg_layer_count();
// Layer `index`, or null outside 0 to count - 1.
[[nodiscard]] const BgLayer *bg_layer(int index);
// 1 between a bg_load and the next bg_free.
[[nodiscard]] int bg_is_loaded();
// The tick counter whose low byte dithers the drift.
[[nodiscard]] uint32_t bg_get_tick_counter();
