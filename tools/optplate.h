// The bevelled plates that optart and optionsart draw their options buttons on: one colour blend, the
// dim and three lit shades, the plate itself and the names of its four frames, so every options
// screen's buttons share one look.
#pragma once

#include <cmath>
#include <cstdint>

#include "tools/canvas.h"

// `a` blended towards `b` by `t` (0 gives `a`, 1 gives `b`), channel by channel; always opaque.
inline uint32_t mix(uint32_t a, uint32_t b, double t) {
    const auto ch = [&](int s) {
        const double va = (a >> s) & 0xFF, vb = (b >> s) & 0xFF;
        return static_cast<uint32_t>(std::lround(va + (vb - va) * t)) << s;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// The dark line round every plate.
constexpr uint32_t PLATE_OUTLINE = 0xFF0C1020u;

// The names of a button's frames: level 0 is dim, 1 to 3 the lit cycle (brighter towards 3).
constexpr const char *PLATE_LEVELS[4] = {"dim", "lit_1", "lit_2", "lit_3"};

// The colours of a plate at one level: its gradient, the ink of its icon, and a dark tone for
// shadows and wells, `dark_depth` of the way from the gradient's bottom to black (each tool keeps
// the depth its images were drawn with).
struct PlateShade {
    uint32_t top, bottom, ink, dark;
};
inline PlateShade plate_shade(int level, double dark_depth) {
    const uint32_t tops[4] = {rgb(0x46506a), rgb(0x2f7fb8), rgb(0x3a98d8), rgb(0x58b8f4)};
    const uint32_t bottoms[4] = {rgb(0x262c3e), rgb(0x1a4c80), rgb(0x2064a0), rgb(0x2a7cc0)};
    const uint32_t ink = level ? mix(rgb(0xffe890), rgb(0xffffff), (level - 1) / 3.0) : rgb(0x9aa2b8);
    return {tops[level], bottoms[level], ink, mix(bottoms[level], rgb(0x000000), dark_depth)};
}

// A bevelled plate of w x h at `level` with rounded corners, a one-pixel dark outline, a highlight
// along the top, a shadow along the bottom and, when lit, two sparkles that move with the level.
inline Canvas plate(int w, int h, int level) {
    Canvas cv(w, h);
    const PlateShade s = plate_shade(level, 0);
    for (int y = 1; y <= h - 2; y++) {
        const uint32_t c = mix(s.top, s.bottom, (y - 1) / double(h - 3));
        const int inset = (y == 1 || y == h - 2) ? 2 : (y == 2 || y == h - 3) ? 1 : 0;
        cv.fill(1 + inset, y, w - 2 - inset, y, c);
    }
    cv.outline(PLATE_OUTLINE);
    cv.fill(3, 2, w - 4, 2, mix(s.top, rgb(0xffffff), 0.35 + 0.1 * level));
    cv.fill(3, h - 3, w - 4, h - 3, mix(s.bottom, rgb(0x000000), 0.4));
    if (level) {
        const uint32_t sparkle = rgb(0xfff0b0);
        const int sx = 4 + (level - 1) * 2;
        cv.set(sx, 4, sparkle);
        cv.set(w - 1 - sx, h - 5, sparkle);
    }
    return cv;
}
