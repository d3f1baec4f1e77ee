// Shared by the media tests: a framebuffer reset to a known size and pattern, and small helpers to
// build images and compare pixels.
#pragma once

#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdint>
#include <vector>

#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/image.h"
#include "engine/media/video.h"

namespace mediatest {

constexpr uint32_t SENTINEL = 0x12345678u;

inline void fill_all(uint32_t value) {
    for (uint32_t &p : screen_framebuffer) p = value;
}

// A framebuffer of the given logical size filled with SENTINEL, and a clean mode state.
class Screen : public ::testing::Test {
protected:
    void SetUp() override { reset(384, 240); }
    void TearDown() override {
        settings.extra_modes = 0;
        settings.flags = 0;
        video_set_logical_size(384, 240, 1);
    }
    static void reset(int w, int h) {
        settings.extra_modes = 0;
        settings.flags = 0;
        video_set_logical_size(w, h, 1);
        fill_all(SENTINEL);
    }
    static uint32_t at(int x, int y) { return screen_rows[y][x]; }
    // The number of used pixels that no longer hold SENTINEL.
    static int changed() {
        int n = 0;
        for (int i = 0; i < screen_width * screen_height; i++) n += screen_framebuffer[i] != SENTINEL;
        return n;
    }
    // Nothing beyond the used area may be touched.
    static bool tail_untouched() {
        for (int i = screen_width * screen_height; i < SCREEN_MAX_WIDTH * SCREEN_MAX_HEIGHT; i++) {
            if (screen_framebuffer[i] != SENTINEL) return false;
        }
        return true;
    }
};

// An image whose pixels are produced by fn(x, y); the caller frees it with image_free.
template <typename Fn>
Sprite *make_image(int w, int h, uint8_t mode, Fn fn) {
    Sprite *s = image_new(w, h);
    for (int y = 0; y < h; y++) {
        for (int x = 0; x < w; x++) s->pixels[y * w + x] = fn(x, y);
    }
    s->mode = mode;
    return s;
}

inline uint64_t fnv1a(const uint32_t *p, size_t n) {
    uint64_t h = 1469598103934665603ull;
    for (size_t i = 0; i < n; i++) {
        for (int b = 0; b < 4; b++) {
            h ^= (p[i] >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

// With a 768 x 480 window over a 384 x 240 framebuffer: draws a blue pixel at (10, 20) and a white
// one in the far corner, presents, and reads the window back, where each pixel covers 2 x 2.
inline void expect_present_doubles_pixels() {
    draw_fill_screen(0xFF000000u);
    draw_pixel(10, 20, 0xFF3366CCu);
    draw_pixel(383, 239, 0xFFFFFFFFu);
    video_present();

    uint32_t got[4] = {};
    const SDL_Rect r = {20, 40, 2, 2};
    ASSERT_EQ(SDL_RenderReadPixels(video_renderer, &r, SDL_PIXELFORMAT_ARGB8888, got, 8), 0) << SDL_GetError();
    for (uint32_t p : got) EXPECT_EQ(p & 0xFFFFFFu, 0x3366CCu);
    uint32_t corner = 0;
    const SDL_Rect c = {767, 479, 1, 1};
    ASSERT_EQ(SDL_RenderReadPixels(video_renderer, &c, SDL_PIXELFORMAT_ARGB8888, &corner, 4), 0);
    EXPECT_EQ(corner & 0xFFFFFFu, 0xFFFFFFu);
}

}  // namespace mediatest
