// Sprite blitting against SDL_BlitSurface on the same images in the same run: a 32 x 32 cut-out
// sprite, a 32 x 32 alpha-blended sprite (also against pixman's OVER composite), and a full screen
// of opaque 32 x 32 tiles.
#include <benchmark/benchmark.h>

#include <SDL.h>
#include <pixman.h>

#include <vector>

#include "engine/media/draw.h"
#include "engine/media/image.h"
#include "engine/media/video.h"

namespace {

// Built on the first call and kept for the whole run, so the draw and SDL benchmarks read the very
// same pixels. Inside the circle dx*dx + dy*dy < 200 a pixel is opaque with colour taken from x
// and y; outside it is 0, which the colour key in surface_of(..., true) also skips. For example,
// (0,0) gives 512, so 0; the centre (16,16) gives 0xFF000000 | 128 << 8 | 128 = 0xFF008080.
Sprite *cutout_sprite() {
    static Sprite *s = [] {
        Sprite *img = image_new(32, 32);
        for (int y = 0; y < 32; y++) {
            for (int x = 0; x < 32; x++) {
                const int dx = x - 16, dy = y - 16;
                img->pixels[y * 32 + x] = dx * dx + dy * dy < 200 ? 0xFF000000u | static_cast<uint32_t>(x * 8 << 8 | y * 8) : 0;
            }
        }
        img->mode = SPRITE_CUTOUT;
        return img;
    }();
    return s;
}

// Alpha rising across the sprite: every pixel needs a blend, none is skipped as empty or solid.
Sprite *blend_sprite() {
    static Sprite *s = [] {
        Sprite *img = image_new(32, 32);
        for (int y = 0; y < 32; y++) {
            // Alpha is 8 + (x + y) * 3, running from 8 at (0,0) to 194 at (31,31), so no pixel is
            // fully clear or fully opaque.
            for (int x = 0; x < 32; x++)
                img->pixels[y * 32 + x] = static_cast<uint32_t>(8 + (x + y) * 3) << 24 | static_cast<uint32_t>(x * 8 << 16 | y * 8);
        }
        img->mode = SPRITE_ALPHA;
        return img;
    }();
    return s;
}

Sprite *tile_sprite() {
    static Sprite *s = [] {
        Sprite *img = image_new(32, 32);
        // Every pixel has alpha 0xFF, so nothing is skipped or blended; the multiplied index only
        // varies the colours.
        for (int i = 0; i < 32 * 32; i++) img->pixels[i] = 0xFF000000u | static_cast<uint32_t>(i * 2654435761u >> 8);
        img->mode = SPRITE_OPAQUE;
        return img;
    }();
    return s;
}

// Wraps the sprite's own pixel buffer, read as ARGB8888, so freeing the surface leaves the sprite
// alone. Blend mode NONE makes SDL copy pixels; the key of 0 matches the cut-out's empty pixels.
SDL_Surface *surface_of(const Sprite *s, bool keyed) {
    SDL_Surface *surf = SDL_CreateRGBSurfaceWithFormatFrom(s->pixels, s->width, s->height, 32, s->width * 4,
                                                           SDL_PIXELFORMAT_ARGB8888);
    SDL_SetSurfaceBlendMode(surf, SDL_BLENDMODE_NONE);
    if (keyed) SDL_SetColorKey(surf, SDL_TRUE, 0);
    return surf;
}

// Wraps the game's framebuffer, so SDL's blits land where draw_sprite writes. It reads
// screen_width and screen_height when called, so video_set_logical_size must come first.
SDL_Surface *screen_surface() {
    return SDL_CreateRGBSurfaceWithFormatFrom(screen_framebuffer, screen_width, screen_height, 32, screen_width * 4,
                                              SDL_PIXELFORMAT_ARGB8888);
}

// One 32 x 32 sprite drawn across the screen, a step further each time, by ours and by SDL.
void draw_moving(benchmark::State &state, const Sprite *s) {
    int x = 0;
    for (auto _ : state) {
        draw_sprite(s, x, 100, 0);
        // 352 is 384 - 32, so the sprite never crosses the right edge: x runs 0, 7, ..., 350, then
        // 357 % 352 = 5.
        x = (x + 7) % 352;
        // Keeps the framebuffer writes from being treated as unused and dropped.
        benchmark::ClobberMemory();
    }
}

// Frees `src` afterwards.
void blit_moving(benchmark::State &state, SDL_Surface *src) {
    SDL_Surface *dst = screen_surface();
    int x = 0;
    for (auto _ : state) {
        SDL_Rect r = {x, 100, 32, 32};
        SDL_BlitSurface(src, nullptr, dst, &r);
        x = (x + 7) % 352;
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
}

void BM_DrawSpriteCutout32(benchmark::State &state) {
    // Each benchmark sets the 384 x 240 screen itself rather than relying on whichever benchmark
    // ran before it.
    video_set_logical_size(384, 240, 1);
    draw_moving(state, cutout_sprite());
}
BENCHMARK(BM_DrawSpriteCutout32);

void BM_SdlBlitCutout32(benchmark::State &state) {
    video_set_logical_size(384, 240, 1);
    blit_moving(state, surface_of(cutout_sprite(), true));
}
BENCHMARK(BM_SdlBlitCutout32);

void BM_DrawSpriteBlend32(benchmark::State &state) {
    video_set_logical_size(384, 240, 1);
    draw_moving(state, blend_sprite());
}
BENCHMARK(BM_DrawSpriteBlend32);

void BM_SdlBlitBlend32(benchmark::State &state) {
    video_set_logical_size(384, 240, 1);
    SDL_Surface *src = surface_of(blend_sprite(), false);
    // Replaces the NONE mode that surface_of set, so SDL blends with the sprite's alpha.
    SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_BLEND);
    blit_moving(state, src);
}
BENCHMARK(BM_SdlBlitBlend32);

// pixman composites premultiplied pixels: the same sprite, premultiplied once, OVER the same screen.
void BM_PixmanBlend32(benchmark::State &state) {
    video_set_logical_size(384, 240, 1);
    const Sprite *s = blend_sprite();
    std::vector<uint32_t> premultiplied(s->pixels, s->pixels + 32 * 32);
    // Each colour channel becomes (c * a + 127) / 255, rounded to nearest. At (31,0), alpha 101
    // and red 248 give (25048 + 127) / 255 = 98.
    for (uint32_t &p : premultiplied) {
        const uint32_t a = p >> 24;
        uint32_t out = a << 24;
        for (int shift = 0; shift < 24; shift += 8) out |= ((p >> shift & 0xFF) * a + 127) / 255 << shift;
        p = out;
    }
    // pixman reads the vector's storage directly, so the vector must outlive src; it does, because
    // the unrefs come before the function returns.
    pixman_image_t *src = pixman_image_create_bits(PIXMAN_a8r8g8b8, 32, 32, premultiplied.data(), 32 * 4);
    pixman_image_t *dst = pixman_image_create_bits(PIXMAN_a8r8g8b8, screen_width, screen_height,
                                                   screen_framebuffer, screen_width * 4);
    int x = 0;
    for (auto _ : state) {
        pixman_image_composite32(PIXMAN_OP_OVER, src, nullptr, dst, 0, 0, 0, 0, x, 100, 32, 32);
        x = (x + 7) % 352;
        benchmark::ClobberMemory();
    }
    pixman_image_unref(dst);
    pixman_image_unref(src);
}
BENCHMARK(BM_PixmanBlend32);

void BM_DrawTileLayer(benchmark::State &state) {
    video_set_logical_size(384, 240, 1);
    Sprite *t = tile_sprite();
    for (auto _ : state) {
        // Starting at -11 and -5 gives 13 columns and 8 rows, 104 tiles per pass, with the outer
        // ones partly off the screen so clipping on all four sides is timed.
        for (int y = -5; y < 240; y += 32) {
            for (int x = -11; x < 384; x += 32) draw_sprite(t, x, y, 0);
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_DrawTileLayer);

void BM_SdlBlitTileLayer(benchmark::State &state) {
    video_set_logical_size(384, 240, 1);
    SDL_Surface *src = surface_of(tile_sprite(), false);
    SDL_Surface *dst = screen_surface();
    for (auto _ : state) {
        for (int y = -5; y < 240; y += 32) {
            for (int x = -11; x < 384; x += 32) {
                // The rectangle is rebuilt for every tile because SDL_BlitSurface writes the
                // clipped area back into it.
                SDL_Rect r = {x, y, 32, 32};
                SDL_BlitSurface(src, nullptr, dst, &r);
            }
        }
        benchmark::ClobberMemory();
    }
    SDL_FreeSurface(dst);
    SDL_FreeSurface(src);
}
BENCHMARK(BM_SdlBlitTileLayer);

}  // namespace
