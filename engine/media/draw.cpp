// Drawing into the framebuffer: fills, lines, rectangles and the sprite blitter. Every primitive
// clips at the four edges of the used screen and never touches a pixel outside it. In CGA mode the
// primitives dither their colour between two palette colours by (x + y) & 1; sprites are converted
// when they load, so the blitter copies them as they are.
#include "engine/media/draw.h"
#include "engine/media/vectorise.h"

#include "engine/core/settings.h"
#include "engine/media/video.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

Sprite sprite_placeholder = {nullptr, 0, 0, SPRITE_OPAQUE, nullptr, nullptr, 0};

// clamp(trunc(257 * sin(2 * pi * i / 256)), -256, 256); nearest-integer rounding of 256 * sin gives
// different values and must not replace it.
const int16_t sin_table[256] = {
    0, 6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 74, 80, 86, 92,
    98, 104, 109, 115, 121, 126, 132, 137, 142, 147, 153, 158, 163, 167, 172, 177,
    181, 186, 190, 194, 198, 202, 206, 210, 213, 217, 220, 223, 226, 229, 232, 234,
    237, 239, 241, 244, 245, 247, 249, 250, 252, 253, 254, 255, 255, 256, 256, 256,
    256, 256, 256, 256, 255, 255, 254, 253, 252, 250, 249, 247, 245, 244, 241, 239,
    237, 234, 232, 229, 226, 223, 220, 217, 213, 210, 206, 202, 198, 194, 190, 186,
    181, 177, 172, 167, 163, 158, 153, 147, 142, 137, 132, 126, 121, 115, 109, 104,
    98, 92, 86, 80, 74, 68, 62, 56, 50, 43, 37, 31, 25, 18, 12, 6,
    0, -6, -12, -18, -25, -31, -37, -43, -50, -56, -62, -68, -74, -80, -86, -92,
    -98, -104, -109, -115, -121, -126, -132, -137, -142, -147, -153, -158, -163, -167, -172, -177,
    -181, -186, -190, -194, -198, -202, -206, -210, -213, -217, -220, -223, -226, -229, -232, -234,
    -237, -239, -241, -244, -245, -247, -249, -250, -252, -253, -254, -255, -255, -256, -256, -256,
    -256, -256, -256, -256, -255, -255, -254, -253, -252, -250, -249, -247, -245, -244, -241, -239,
    -237, -234, -232, -229, -226, -223, -220, -217, -213, -210, -206, -202, -198, -194, -190, -186,
    -181, -177, -172, -167, -163, -158, -153, -147, -142, -137, -132, -126, -121, -115, -109, -104,
    -98, -92, -86, -80, -74, -68, -62, -56, -50, -43, -37, -31, -25, -18, -12, -6,
};

namespace {

// Phase 0 and phase 1 colours of one primitive call.
struct Ink {
    uint32_t c[2];
};

Ink ink_for(uint32_t colour) {
    if (settings.extra_modes & EXTRA_CGA) return {{draw_cga_color(colour, 0), draw_cga_color(colour, 1)}};
    return {{colour, colour}};
}

void span(uint32_t *row, int y, int x1, int x2, const Ink &ink) {
    if (ink.c[0] == ink.c[1]) {
        std::fill(row + x1, row + x2 + 1, ink.c[0]);
        return;
    }
    for (int x = x1; x <= x2; x++) row[x] = ink.c[(x ^ y) & 1];
}

uint32_t blend(uint32_t src, uint32_t dst) {
    const uint32_t a = (src >> 25) & 0x7F;
    const uint32_t b = 127 - a;
    const uint32_t rb = (((src & 0xFF00FFu) * a >> 8) & 0xFF00FFu) + (((dst & 0xFF00FFu) * b >> 8) & 0xFF00FFu);
    const uint32_t g = (((src & 0xFF00u) * a >> 8) & 0xFF00u) + (((dst & 0xFF00u) * b >> 8) & 0xFF00u);
    return (rb + g) << 1;
}

}  // namespace

// sin_table[(i + 64) & 255]
const int16_t cos_table[256] = {
    256, 256, 256, 256, 255, 255, 254, 253, 252, 250, 249, 247, 245, 244, 241, 239,
    237, 234, 232, 229, 226, 223, 220, 217, 213, 210, 206, 202, 198, 194, 190, 186,
    181, 177, 172, 167, 163, 158, 153, 147, 142, 137, 132, 126, 121, 115, 109, 104,
    98, 92, 86, 80, 74, 68, 62, 56, 50, 43, 37, 31, 25, 18, 12, 6,
    0, -6, -12, -18, -25, -31, -37, -43, -50, -56, -62, -68, -74, -80, -86, -92,
    -98, -104, -109, -115, -121, -126, -132, -137, -142, -147, -153, -158, -163, -167, -172, -177,
    -181, -186, -190, -194, -198, -202, -206, -210, -213, -217, -220, -223, -226, -229, -232, -234,
    -237, -239, -241, -244, -245, -247, -249, -250, -252, -253, -254, -255, -255, -256, -256, -256,
    -256, -256, -256, -256, -255, -255, -254, -253, -252, -250, -249, -247, -245, -244, -241, -239,
    -237, -234, -232, -229, -226, -223, -220, -217, -213, -210, -206, -202, -198, -194, -190, -186,
    -181, -177, -172, -167, -163, -158, -153, -147, -142, -137, -132, -126, -121, -115, -109, -104,
    -98, -92, -86, -80, -74, -68, -62, -56, -50, -43, -37, -31, -25, -18, -12, -6,
    0, 6, 12, 18, 25, 31, 37, 43, 50, 56, 62, 68, 74, 80, 86, 92,
    98, 104, 109, 115, 121, 126, 132, 137, 142, 147, 153, 158, 163, 167, 172, 177,
    181, 186, 190, 194, 198, 202, 206, 210, 213, 217, 220, 223, 226, 229, 232, 234,
    237, 239, 241, 244, 245, 247, 249, 250, 252, 253, 254, 255, 255, 256, 256, 256,
};

uint8_t draw_name_sum(const char *name) {
    uint8_t sum = 0;
    if (name) {
        for (const char *p = name; *p; p++) sum = static_cast<uint8_t>(sum + static_cast<uint8_t>(*p));
    }
    return sum;
}

void draw_fill_screen(uint32_t colour) {
    const Ink ink = ink_for(colour);
    for (int y = 0; y < screen_height; y++) span(screen_rows[y], y, 0, screen_width - 1, ink);
}

void draw_pixel(int x, int y, uint32_t colour) {
    if (x < 0 || y < 0 || x >= screen_width || y >= screen_height) return;
    screen_rows[y][x] = ink_for(colour).c[(x ^ y) & 1];
}

void draw_hline(int x1, int y, int x2, uint32_t colour) {
    if (y < 0 || y >= screen_height) return;
    x2 = std::min(x2, screen_width - 1);
    x1 = std::max(x1, 0);
    if (x2 < x1) return;
    span(screen_rows[y], y, x1, x2, ink_for(colour));
}

void draw_vline(int x, int y1, int y2, uint32_t colour) {
    if (x < 0 || x >= screen_width) return;
    y2 = std::min(y2, screen_height - 1);
    y1 = std::max(y1, 0);
    if (y2 < y1) return;
    const Ink ink = ink_for(colour);
    for (int y = y1; y <= y2; y++) screen_rows[y][x] = ink.c[(x ^ y) & 1];
}

void draw_rect(int x1, int y1, int x2, int y2, uint32_t colour) {
    draw_hline(x1, y1, x2, colour);
    draw_hline(x1, y2, x2, colour);
    draw_vline(x1, y1, y2, colour);
    draw_vline(x2, y1, y2, colour);
}

void draw_fill_rect(int x1, int y1, int x2, int y2, uint32_t colour) {
    x1 = std::max(x1, 0);
    y1 = std::max(y1, 0);
    x2 = std::min(x2, screen_width - 1);
    y2 = std::min(y2, screen_height - 1);
    if (x2 < x1 || y2 < y1) return;
    const Ink ink = ink_for(colour);
    for (int y = y1; y <= y2; y++) span(screen_rows[y], y, x1, x2, ink);
}

namespace {
// The sprite and the screen never overlap, so the rows are declared apart for the vectoriser.
VEK_VECTORISE void cutout_row(uint32_t *__restrict dst, const uint32_t *__restrict src, int cols) {
    for (int i = 0; i < cols; i++) {
        const uint32_t v = src[i];
        const uint32_t keep = (v >> 31) - 1u;  // all ones where the pixel is cut out
        dst[i] = (v & ~keep) | (dst[i] & keep);
    }
}

// Alpha 255 copied, 0 skipped, anything between blended. The source moves by `step` (1, or -1 for
// a mirrored row). SSE2 is part of every amd64 processor: four pixels at a time there, a block
// that is wholly clear or wholly solid skipped or copied whole, and the same arithmetic as blend()
// lane by lane, so the pixels do not change.
void blend_row(uint32_t *__restrict dst, const uint32_t *__restrict src, int cols, int step) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i solid = _mm_set1_epi32(255);
    const __m128i alpha_127 = _mm_set1_epi16(127);
    const __m128i colour_bits = _mm_set1_epi32(0x00FFFFFF);
    for (; i + 4 <= cols; i += 4) {
        __m128i s;
        if (step == 1) {
            s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src + i));
        } else {
            // Columns i .. i + 3 show src[-i] .. src[-i - 3]: load the four and reverse them.
            s = _mm_loadu_si128(reinterpret_cast<const __m128i *>(src - i - 3));
            s = _mm_shuffle_epi32(s, _MM_SHUFFLE(0, 1, 2, 3));
        }
        const __m128i alpha = _mm_srli_epi32(s, 24);
        const __m128i opaque = _mm_cmpeq_epi32(alpha, solid);
        const __m128i clear = _mm_cmpeq_epi32(alpha, zero);
        const int opaque_bits = _mm_movemask_epi8(opaque);
        const int clear_bits = _mm_movemask_epi8(clear);
        if (clear_bits == 0xFFFF) continue;
        __m128i *out = reinterpret_cast<__m128i *>(dst + i);
        if (opaque_bits == 0xFFFF) {
            _mm_storeu_si128(out, s);
            continue;
        }
        const __m128i d = _mm_loadu_si128(out);
        // The 7-bit alpha in all four 16-bit lanes of its pixel, and its complement to 127.
        const __m128i a = _mm_srli_epi32(s, 25);
        const __m128i a2 = _mm_or_si128(a, _mm_slli_epi32(a, 16));
        const __m128i a_lo = _mm_unpacklo_epi32(a2, a2);
        const __m128i a_hi = _mm_unpackhi_epi32(a2, a2);
        const __m128i b_lo = _mm_sub_epi16(alpha_127, a_lo);
        const __m128i b_hi = _mm_sub_epi16(alpha_127, a_hi);
        // Each channel at most 255 * 127, so the products fit 16 bits; the sum of the two halves is
        // at most 126, so doubling it never carries into the next channel.
        __m128i lo = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), a_lo), 8),
                                   _mm_srli_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), b_lo), 8));
        __m128i hi = _mm_add_epi16(_mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), a_hi), 8),
                                   _mm_srli_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), b_hi), 8));
        lo = _mm_add_epi16(lo, lo);
        hi = _mm_add_epi16(hi, hi);
        // blend() leaves the alpha byte 0.
        __m128i r = _mm_and_si128(_mm_packus_epi16(lo, hi), colour_bits);
        r = _mm_or_si128(_mm_and_si128(opaque, s), _mm_andnot_si128(opaque, r));
        r = _mm_or_si128(_mm_and_si128(clear, d), _mm_andnot_si128(clear, r));
        _mm_storeu_si128(out, r);
    }
#endif
    for (; i < cols; i++) {
        const uint32_t v = src[static_cast<long>(i) * step];
        const uint32_t alpha = v >> 24;
        if (alpha == 255) dst[i] = v;
        else if (alpha != 0) dst[i] = blend(v, dst[i]);
    }
}
}  // namespace

void draw_sprite(const Sprite *image, int x, int y, int flip) {
    if (!image || !image->pixels || (settings.flags & FLAG_AUDIO_MODE)) return;
    const int w = image->width;
    const int h = image->height;
    if (x > screen_width || y > screen_height || x + w < 0 || y + h < 0) return;

    const int sx1 = std::max(x, 0);
    const int sx2 = std::min(x + w, screen_width);  // exclusive
    const int sy1 = std::max(y, 0);
    const int sy2 = std::min(y + h, screen_height);
    if (sx2 <= sx1 || sy2 <= sy1) return;
    const int cols = sx2 - sx1;

    // The image pixel shown at (sx1, sy1), and how the source moves along a row and between rows.
    const bool mirror_x = flip & FLIP_H;
    const bool mirror_y = flip & FLIP_V;
    const int col0 = mirror_x ? w - 1 - (sx1 - x) : sx1 - x;
    const int row0 = mirror_y ? h - 1 - (sy1 - y) : sy1 - y;
    const int step = mirror_x ? -1 : 1;
    const long row_step = mirror_y ? -static_cast<long>(w) : static_cast<long>(w);
    const uint32_t *src_row = image->pixels + static_cast<long>(row0) * w + col0;

    if ((image->mode & SPRITE_OPAQUE) && step == 1) {
        for (int sy = sy1; sy < sy2; sy++, src_row += row_step) {
            std::memcpy(screen_rows[sy] + sx1, src_row, static_cast<size_t>(cols) * sizeof(uint32_t));
        }
    } else if (image->mode & SPRITE_OPAQUE) {
        for (int sy = sy1; sy < sy2; sy++, src_row += row_step) {
            uint32_t *dst = screen_rows[sy] + sx1;
            const uint32_t *src = src_row;
            for (int i = 0; i < cols; i++, src += step) dst[i] = *src;
        }
    } else if (image->mode & SPRITE_ALPHA) {
        for (int sy = sy1; sy < sy2; sy++, src_row += row_step) blend_row(screen_rows[sy] + sx1, src_row, cols, step);
    } else if (step == 1) {
        // A select by the top bit instead of a branch per pixel: the loop runs several pixels at once.
        for (int sy = sy1; sy < sy2; sy++, src_row += row_step) {
            cutout_row(screen_rows[sy] + sx1, src_row, cols);
        }
    } else {
        for (int sy = sy1; sy < sy2; sy++, src_row += row_step) {
            uint32_t *dst = screen_rows[sy] + sx1;
            const uint32_t *src = src_row;
            for (int i = 0; i < cols; i++, src += step) {
                if (*src & 0x80000000u) dst[i] = *src;
            }
        }
    }
}
