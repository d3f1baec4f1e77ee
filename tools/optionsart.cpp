// optionsart: draws the images of the options screens (graphics/options, graphics/options_gameplay,
// graphics/options_video) as PNG files into the built game data: bevelled buttons in the dim and lit
// frames, each with an icon that says what it does, on/off variants with a lamp, and the small
// value icons. Everything is drawing code, so each image can be changed here.
//
//   optionsart <graphics folder> <stamp file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>

#include "tools/canvas.h"
#include "tools/optplate.h"

namespace {

constexpr uint32_t OUTLINE = PLATE_OUTLINE;
constexpr uint32_t LAMP_ON = 0xFF40E060u;
constexpr uint32_t LAMP_OFF = 0xFFC03030u;

// A 5 x 7 block font for the shapes' labels.
struct Glyph {
    char c;
    const char *rows[7];
};
constexpr Glyph GLYPHS[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'1', {"..#..", ".##..", "..#..", "..#..", "..#..", "..#..", ".###."}},
    {'3', {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {'4', {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {'6', {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {':', {".....", "..#..", "..#..", ".....", "..#..", "..#..", "....."}},
};

int glyph_text(Canvas &cv, const std::string &text, int x, int y, uint32_t ink) {
    for (char c : text) {
        for (const Glyph &g : GLYPHS) {
            if (g.c != c) continue;
            for (int r = 0; r < 7; r++)
                for (int col = 0; col < 5; col++)
                    if (g.rows[r][col] == '#') {
                        cv.set(x + col, y + r, ink);
                        cv.set(x + col + 1, y + r, ink);  // bold: two pixels per stroke
                    }
        }
        x += c == ':' ? 5 : 7;
    }
    return x;
}

// A button's colours at a frame level; its dark tone (the icons' shadows, the gauge's trough) is
// lighter than optart's.
using Look = PlateShade;
Look look(int level) { return plate_shade(level, 0.35); }

using IconFn = std::function<void(Canvas &, int cx, int cy, const Look &)>;

// ---- icons, drawn around (cx, cy) ----

// A filled triangle whose base stands at x = base_x, `size` pixels high each way; it points left for
// `dir` 1 and right for -1.
void triangle(Canvas &cv, int base_x, int cy, int dir, int size, uint32_t c) {
    for (int y = -size; y <= size; y++) {
        const int len = size + 1 - std::abs(y);
        for (int i = 0; i < len; i++) cv.set(base_x - dir * i, cy + y, c);
    }
}

void icon_back(Canvas &cv, int cx, int cy, const Look &l) {
    // A hooked arrow turning back to the left.
    for (int a = 0; a <= 180; a += 2) {
        const double r = a * 3.14159265 / 180;
        const int x = cx + 2 + static_cast<int>(std::lround(std::sin(r) * 7));
        const int y = cy - static_cast<int>(std::lround(std::cos(r) * 6));
        cv.fill(x, y, x + 1, y + 1, l.ink);
    }
    cv.fill(cx - 6, cy - 7, cx + 2, cy - 5, l.ink);
    triangle(cv, cx - 10, cy - 6, 1, 4, l.ink);
    cv.fill(cx - 6, cy + 5, cx + 2, cy + 7, l.ink);
}

void icon_gameplay(Canvas &cv, int cx, int cy, const Look &l) {
    // A game pad.
    cv.disc(cx - 7.5, cy + 1.5, 6, l.ink);
    cv.disc(cx + 8.5, cy + 1.5, 6, l.ink);
    cv.fill(cx - 8, cy - 4, cx + 8, cy + 5, l.ink);
    cv.fill(cx - 10, cy, cx - 4, cy + 1, l.dark);
    cv.fill(cx - 8, cy - 2, cx - 7, cy + 3, l.dark);
    cv.disc(cx + 7, cy - 0.5, 1.6, rgb(0xe04040));
    cv.disc(cx + 10.5, cy + 2.5, 1.6, rgb(0x40c040));
}

void icon_video(Canvas &cv, int cx, int cy, const Look &l) {
    // A monitor showing a little hill.
    cv.fill(cx - 12, cy - 9, cx + 12, cy + 6, l.ink);
    cv.fill(cx - 10, cy - 7, cx + 10, cy + 4, rgb(0x3050a0));
    for (int x = -10; x <= 10; x++) {
        const int top = cy + 4 - static_cast<int>(5 - x * x / 22.0);
        cv.fill(cx + x, top, cx + x, cy + 4, rgb(0x50c050));
    }
    cv.disc(cx + 6, cy - 3, 2, rgb(0xfff080));
    cv.fill(cx - 2, cy + 7, cx + 2, cy + 9, l.ink);
    cv.fill(cx - 7, cy + 10, cx + 7, cy + 11, l.ink);
}

void icon_sound(Canvas &cv, int cx, int cy, const Look &l) {
    // A speaker with two waves.
    cv.fill(cx - 11, cy - 3, cx - 7, cy + 3, l.ink);
    for (int i = 0; i < 6; i++) cv.fill(cx - 7 + i, cy - 3 - i, cx - 7 + i, cy + 3 + i, l.ink);
    for (int w = 0; w < 2; w++) {
        const double r = 5 + 4 * w;
        for (int a = -50; a <= 50; a += 3) {
            const double t = a * 3.14159265 / 180;
            cv.set(cx + 1 + static_cast<int>(std::lround(std::cos(t) * r)), cy + static_cast<int>(std::lround(std::sin(t) * r)), l.ink);
            cv.set(cx + 2 + static_cast<int>(std::lround(std::cos(t) * r)), cy + static_cast<int>(std::lround(std::sin(t) * r)), l.ink);
        }
    }
}

void icon_keyboard(Canvas &cv, int cx, int cy, const Look &l) {
    cv.fill(cx - 14, cy - 7, cx + 14, cy + 7, l.ink);
    for (int row = 0; row < 3; row++)
        for (int k = 0; k < 6; k++) {
            const int x = cx - 12 + k * 4 + (row == 1 ? 2 : 0);
            cv.fill(x, cy - 5 + row * 4, x + 2, cy - 4 + row * 4, l.dark);
        }
    cv.fill(cx - 7, cy + 4, cx + 7, cy + 5, l.dark);
}

void icon_joystick(Canvas &cv, int cx, int cy, const Look &l) {
    cv.fill(cx - 11, cy + 4, cx + 11, cy + 9, l.ink);
    cv.fill(cx - 1, cy - 5, cx + 1, cy + 4, l.ink);
    cv.disc(cx + 0.5, cy - 6.5, 4.5, rgb(0xe04040));
    cv.disc(cx + 7.5, cy + 3.5, 1.8, rgb(0xffd040));
}

void icon_mouse(Canvas &cv, int cx, int cy, const Look &l) {
    cv.disc(cx + 0.5, cy - 2.5, 7, l.ink);
    cv.disc(cx + 0.5, cy + 3.5, 7, l.ink);
    cv.fill(cx - 6, cy - 2, cx + 7, cy + 3, l.ink);
    cv.fill(cx, cy - 9, cx + 1, cy - 3, l.dark);
    cv.fill(cx - 6, cy - 3, cx + 7, cy - 3, l.dark);
    // The cable.
    for (int i = 0; i < 6; i++) cv.set(cx + static_cast<int>(std::lround(std::sin(i) * 2)), cy - 10 - i, l.ink);
}

void icon_difficulty(Canvas &cv, int cx, int cy, const Look &l) {
    // A shield.
    for (int y = -10; y <= 10; y++) {
        const int half = y < 2 ? 9 : 9 - (y - 2) * 9 / 8;
        cv.fill(cx - half, cy + y, cx + half, cy + y, l.ink);
    }
    cv.fill(cx - 1, cy - 8, cx + 1, cy + 8, l.dark);
    cv.fill(cx - 7, cy - 2, cx + 7, cy, l.dark);
}

void icon_speed(Canvas &cv, int cx, int cy, const Look &l) {
    // A speedometer needle.
    cv.disc(cx + 0.5, cy + 0.5, 10, l.ink);
    cv.disc(cx + 0.5, cy + 0.5, 8, l.dark);
    for (int i = 0; i < 8; i++) cv.fill(cx + i, cy - i / 2, cx + i, cy - i / 2 + 1, l.ink);
    cv.disc(cx + 0.5, cy + 0.5, 2, l.ink);
    cv.fill(cx - 9, cy + 6, cx + 10, cy + 11, 0);
}

void icon_language(Canvas &cv, int cx, int cy, const Look &l) {
    // Two speech bubbles.
    cv.fill(cx - 13, cy - 9, cx + 1, cy - 1, l.ink);
    triangle(cv, cx - 10, cy + 2, -1, 3, l.ink);
    cv.fill(cx - 3, cy - 2, cx + 13, cy + 7, rgb(0x50c0ff));
    cv.fill(cx - 1, cy + 1, cx + 11, cy + 1, l.dark);
    cv.fill(cx - 1, cy + 4, cx + 7, cy + 4, l.dark);
    cv.fill(cx - 11, cy - 6, cx - 1, cy - 6, l.dark);
    cv.fill(cx - 11, cy - 3, cx - 5, cy - 3, l.dark);
}

// A two-pixel diagonal stroke of `len` pixels from (x, y) along (dx, dy), with an arrow head at its end.
void diagonal_arrow(Canvas &cv, int x, int y, int dx, int dy, int len, uint32_t c) {
    for (int i = 0; i < len; i++) {
        cv.set(x + dx * i, y + dy * i, c);
        cv.set(x + dx * i + dx, y + dy * i, c);
    }
    const int ex = x + dx * (len - 1), ey = y + dy * (len - 1);
    for (int i = 0; i < 5; i++) {
        cv.set(ex + dx - dx * i, ey, c);
        cv.set(ex + dx - dx * i, ey - dy, c);
        cv.set(ex, ey - dy * i, c);
        cv.set(ex + dx, ey - dy * i, c);
    }
}

// A window with arrows to the corners: out of a small window for larger, into it for smaller.
void icon_window_size(Canvas &cv, int cx, int cy, const Look &l, bool larger) {
    const int hw = larger ? 9 : 6, hh = larger ? 7 : 5;
    cv.fill(cx - hw, cy - hh, cx + hw, cy + hh, l.ink);
    cv.fill(cx - hw + 2, cy - hh + 3, cx + hw - 2, cy + hh - 2, rgb(0x3050a0));
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            if (larger) {
                diagonal_arrow(cv, cx + sx * (hw + 3), cy + sy * (hh + 3), sx, sy, 9, l.ink);
            } else {
                diagonal_arrow(cv, cx + sx * (hw + 14), cy + sy * (hh + 16), -sx, -sy, 9, l.ink);
            }
        }
}

// `dir` 1 points right (next page), -1 left.
void icon_page(Canvas &cv, int cx, int cy, const Look &l, int dir) {
    triangle(cv, cx - 3 * dir, cy - 5, -dir, 5, l.ink);
    triangle(cv, cx - 3 * dir, cy + 7, -dir, 5, l.ink);
}

void icon_contrast(Canvas &cv, int cx, int cy, const Look &l) {
    cv.disc(cx + 0.5, cy + 0.5, 11, l.ink);
    for (int y = cy - 10; y <= cy + 10; y++)
        for (int x = cx + 1; x <= cx + 11; x++)
            if (cv.get(x, y) == l.ink) cv.set(x, y, rgb(0x101018));
}

void icon_fullscreen(Canvas &cv, int cx, int cy, const Look &l) {
    for (int sx : {-1, 1})
        for (int sy : {-1, 1}) {
            const int x = cx + sx * 11, y = cy + sy * 9;
            cv.fill(std::min(x, x - sx * 6), y - (sy > 0 ? 1 : 0), std::max(x, x - sx * 6), y + (sy > 0 ? 0 : 1), l.ink);
            cv.fill(x - (sx > 0 ? 1 : 0), std::min(y, y - sy * 5), x + (sx > 0 ? 0 : 1), std::max(y, y - sy * 5), l.ink);
        }
    cv.fill(cx - 6, cy - 4, cx + 6, cy + 4, rgb(0x3050a0));
}

void icon_vsync(Canvas &cv, int cx, int cy, const Look &l) {
    // Two frames in step, joined by a tick.
    cv.fill(cx - 12, cy - 7, cx - 2, cy + 3, l.ink);
    cv.fill(cx + 2, cy - 7, cx + 12, cy + 3, l.ink);
    cv.fill(cx - 10, cy - 5, cx - 4, cy + 1, rgb(0x3050a0));
    cv.fill(cx + 4, cy - 5, cx + 10, cy + 1, rgb(0x3050a0));
    cv.fill(cx - 12, cy + 7, cx + 12, cy + 8, l.ink);
    for (int x = -12; x <= 12; x += 6) cv.fill(cx + x, cy + 5, cx + x, cy + 10, l.ink);
}

void icon_filtering(Canvas &cv, int cx, int cy, const Look &l) {
    // Blocky on the left, smooth on the right.
    for (int y = -8; y <= 8; y += 4)
        for (int x = -12; x < 0; x += 4)
            if ((x + 12) / 4 * (x + 12) / 4 + y * y / 4 < 24) cv.fill(cx + x, cy + y, cx + x + 3, cy + y + 3, l.ink);
    cv.disc(cx + 6.5, cy + 0.5, 7, l.ink);
    cv.disc(cx + 4.5, cy - 1.5, 2.5, mix(l.ink, rgb(0xffffff), 0.6));
}

void icon_background(Canvas &cv, int cx, int cy, const Look &l) {
    // Mountains under a sun.
    cv.fill(cx - 13, cy - 9, cx + 13, cy + 9, rgb(0x3868b0));
    cv.disc(cx + 7, cy - 4, 3, rgb(0xfff080));
    for (int x = -13; x <= 13; x++) {
        const int h1 = 12 - std::abs(x + 4);
        const int h2 = 8 - std::abs(x - 6) / 2;
        const int top = cy + 9 - std::max({h1, h2, 2});
        cv.fill(cx + x, top, cx + x, cy + 9, l.ink == rgb(0x9aa2b8) ? rgb(0x607080) : rgb(0x50a050));
    }
}

void icon_dim(Canvas &cv, int cx, int cy, const Look &l) {
    // A sun whose lower half is in shade.
    for (int t = 0; t < 8; t++) {
        const double a = t * 3.14159265 / 4;
        const int x = cx + static_cast<int>(std::lround(std::cos(a) * 11));
        const int y = cy + static_cast<int>(std::lround(std::sin(a) * 11));
        cv.fill(x - 1, y - 1, x + 1, y + 1, l.ink);
    }
    cv.disc(cx + 0.5, cy + 0.5, 7, l.ink);
    for (int y = cy + 1; y <= cy + 13; y++)
        for (int x = cx - 13; x <= cx + 13; x++)
            if (cv.get(x, y) == l.ink) cv.set(x, y, mix(l.ink, rgb(0x000000), 0.6));
}

void icon_zoom(Canvas &cv, int cx, int cy, const Look &l) {
    cv.disc(cx - 2.5, cy - 2.5, 9, l.ink);
    cv.disc(cx - 2.5, cy - 2.5, 6.5, rgb(0x3050a0));
    cv.fill(cx - 6, cy - 3, cx + 1, cy - 2, l.ink);
    cv.fill(cx - 3, cy - 6, cx - 2, cy + 1, l.ink);
    for (int i = 0; i < 7; i++) cv.fill(cx + 4 + i, cy + 4 + i, cx + 6 + i, cy + 6 + i, l.ink);
}

void icon_shaking(Canvas &cv, int cx, int cy, const Look &l) {
    // A frame with motion marks on both sides.
    cv.fill(cx - 7, cy - 7, cx + 7, cy + 7, l.ink);
    cv.fill(cx - 5, cy - 5, cx + 5, cy + 5, rgb(0x3050a0));
    for (int side : {-1, 1})
        for (int k = 0; k < 2; k++) {
            const int x = cx + side * (10 + 3 * k);
            for (int y = -6; y <= 6; y++) cv.set(x + ((y / 3) % 2 ? side : 0), cy + y, l.ink);
        }
}

// A lamp in the top-right corner: green for on, red for off.
void lamp(Canvas &cv, bool on, int level) {
    const uint32_t c = on ? LAMP_ON : LAMP_OFF;
    const int x = cv.w - 9, y = 8;
    cv.disc(x + 0.5, y + 0.5, 4.5, OUTLINE);
    cv.disc(x + 0.5, y + 0.5, 3.5, level ? mix(c, rgb(0xffffff), 0.15 * level) : mix(c, rgb(0x404040), 0.4));
    cv.set(x - 1, y - 1, rgb(0xffffff));
}

// A plate of w x h at `level` with an icon centred at (icx, icy).
Canvas button(int w, int h, int level, const IconFn &icon, int icx, int icy) {
    Canvas cv = plate(w, h, level);
    icon(cv, icx, icy, look(level));
    return cv;
}

struct Out {
    std::string folder;
    void save(const std::string &name, const Canvas &cv) const {
        if (!canvas_save(cv, folder, name, "optionsart")) std::exit(1);
    }
};


// The four frames of a plain button "<name>_dim" ... "<name>_lit_3".
void four_frames(const Out &out, const std::string &name, int w, int h, const IconFn &icon, int icx, int icy) {
    for (int lv = 0; lv < 4; lv++) out.save(name + "_" + PLATE_LEVELS[lv], button(w, h, lv, icon, icx, icy));
}

// The on and off frames of a toggle "<name>_on_dim" ... and "<name>_off_dim" ...; `levels` of them.
void toggle_frames(const Out &out, const std::string &name, const IconFn &icon, int levels) {
    for (int on = 0; on < 2; on++)
        for (int lv = 0; lv < levels; lv++) {
            Canvas cv = button(48, 48, lv, icon, 24, 26);
            lamp(cv, on, lv);
            out.save(name + (on ? "_on_" : "_off_") + PLATE_LEVELS[lv], cv);
        }
}

// The options menu's seven 64 x 48 buttons.
void draw_options(const Out &out) {
    const std::pair<const char *, IconFn> buttons[] = {
        {"gameplay", icon_gameplay}, {"video", icon_video},       {"sound", icon_sound}, {"keyboard", icon_keyboard},
        {"joystick", icon_joystick}, {"mouse", icon_mouse}, {"back", icon_back},
    };
    for (const auto &[name, icon] : buttons) four_frames(out, std::string("button_") + name, 64, 48, icon, 32, 24);
}

// Difficulty faces: 1, 2 or 3 flames; bright when chosen.
Canvas difficulty_icon(int level, bool on) {
    Canvas cv(40, 32);
    const uint32_t face = on ? rgb(0xffd860) : rgb(0x3a4058);
    const uint32_t ring = on ? rgb(0xfff8d0) : rgb(0x6a7290);
    cv.fill(2, 2, 37, 29, ring);
    cv.fill(3, 3, 36, 28, face);
    const uint32_t flame = on ? rgb(0xe04020) : rgb(0x8890a8);
    const uint32_t core = on ? rgb(0xffa020) : rgb(0x5a6278);
    const int n = level + 1;
    for (int i = 0; i < n; i++) {
        const double x = 20 + (i - (n - 1) / 2.0) * 10;
        cv.disc(x, 19, 4.5, flame);
        for (int k = 0; k < 7; k++) cv.fill(int(x) - 3 + k / 2, 15 - k, int(x) + 3 - k / 2, 15 - k, flame);
        cv.disc(x, 20, 2.2, core);
    }
    cv.outline(OUTLINE);
    return cv;
}

void draw_gameplay(const Out &out) {
    four_frames(out, "button_difficulty", 224, 48, icon_difficulty, 30, 24);
    for (int lv = 0; lv < 4; lv++) {
        Canvas cv = button(224, 32, lv, icon_speed, 16, 17);
        // The gauge's trough behind the segments the screen draws.
        cv.fill(31, 9, 190, 22, look(lv).dark);
        for (int k = 0; k < 3; k++) triangle(cv, 196 + k * 7, 16, -1, 4, look(lv).ink);
        out.save(std::string("button_speed_") + PLATE_LEVELS[lv], cv);
    }
    four_frames(out, "button_language", 64, 48, icon_language, 32, 24);
    four_frames(out, "button_back", 64, 48, icon_back, 32, 24);
    const char *names[3] = {"easy", "normal", "hard"};
    for (int d = 0; d < 3; d++) {
        out.save(std::string("button_") + names[d] + "_off", difficulty_icon(d, false));
        out.save(std::string("button_") + names[d] + "_on", difficulty_icon(d, true));
    }
}

// Contrast icons: a two-tone disc whose tones lie further apart at higher contrast.
Canvas contrast_icon(int c, bool on) {
    Canvas cv(32, 32);
    const double spread[5] = {0.25, 0.45, 0.65, 0.85, 1.0};
    const uint32_t ring = on ? rgb(0xffd860) : rgb(0x58607a);
    cv.disc(16, 16, 14.5, ring);
    const uint32_t mid = rgb(0x808080);
    const uint32_t light = mix(mid, rgb(0xffffff), spread[c]);
    const uint32_t dark = mix(mid, rgb(0x000000), spread[c]);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 32; x++) {
            const double dx = x + 0.5 - 16, dy = y + 0.5 - 16;
            if (dx * dx + dy * dy <= 12.5 * 12.5) cv.set(x, y, x < 16 ? light : dark);
        }
    if (!on)
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 32; x++)
                if (cv.get(x, y) && cv.get(x, y) != ring) cv.set(x, y, mix(cv.get(x, y), rgb(0x2a3048), 0.5));
    cv.outline(OUTLINE);
    return cv;
}

// A 128 x 24 shape button: the label at the left, a small frame of that shape beside it; the rest is
// left for the window size the screen writes there.
Canvas ratio_button(const char *label, int fw, int fh, bool on, bool lit) {
    Canvas cv = plate(128, 24, lit ? 2 : 0);
    const Look l = look(lit ? 2 : 0);
    cv.fill(3, 3, 40, 20, on ? mix(l.bottom, rgb(0x40e060), 0.45) : l.dark);
    glyph_text(cv, label, 5, 5, on ? rgb(0xffffff) : l.ink);
    cv.fill(5, 14, 5 + fw, 14 + fh, on ? rgb(0xfff0b0) : l.ink);
    cv.fill(6, 15, 4 + fw, 13 + fh, rgb(0x3050a0));
    return cv;
}

void draw_video(const Out &out) {
    four_frames(out, "button_smaller", 48, 72, [](Canvas &c, int x, int y, const Look &l) { icon_window_size(c, x, y, l, false); }, 24, 36);
    four_frames(out, "button_larger", 48, 72, [](Canvas &c, int x, int y, const Look &l) { icon_window_size(c, x, y, l, true); }, 24, 36);
    four_frames(out, "button_contrast", 264, 48, icon_contrast, 28, 24);
    four_frames(out, "button_back", 48, 48, icon_back, 24, 24);
    four_frames(out, "next_page", 32, 48, [](Canvas &c, int x, int y, const Look &l) { icon_page(c, x, y, l, 1); }, 16, 22);
    four_frames(out, "previous_page", 32, 48, [](Canvas &c, int x, int y, const Look &l) { icon_page(c, x, y, l, -1); }, 16, 22);
    toggle_frames(out, "button_fullscreen", icon_fullscreen, 4);
    toggle_frames(out, "button_vsync", icon_vsync, 4);
    toggle_frames(out, "button_filtering", icon_filtering, 4);
    toggle_frames(out, "button_background", icon_background, 4);
    toggle_frames(out, "button_dim", icon_dim, 4);
    toggle_frames(out, "button_zoom", icon_zoom, 4);
    toggle_frames(out, "button_shaking", icon_shaking, 3);  // dim, lit_1, lit_2
    struct Ratio {
        const char *name, *label;
        int fw, fh;
    };
    const Ratio ratios[3] = {{"4_3", "4:3", 7, 5}, {"16_9", "16:9", 9, 5}, {"16_10", "16:10", 9, 5}};
    for (const Ratio &r : ratios)
        for (int on = 0; on < 2; on++)
            for (int lit = 0; lit < 2; lit++)
                out.save(std::string("button_") + r.name + (on ? "_on_" : "_off_") + (lit ? "lit" : "dim"),
                         ratio_button(r.label, r.fw, r.fh, on, lit));
    const char *contrast[5] = {"low", "midlow", "medium", "midhigh", "high"};
    for (int c = 0; c < 5; c++) {
        out.save(std::string("button_contrast_") + contrast[c] + "_off", contrast_icon(c, false));
        out.save(std::string("button_contrast_") + contrast[c] + "_on", contrast_icon(c, true));
    }
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <graphics folder> <stamp file>\n", argv[0]);
        return 1;
    }
    const std::string graphics = argv[1];
    draw_options(Out{graphics + "/options"});
    draw_gameplay(Out{graphics + "/options_gameplay"});
    draw_video(Out{graphics + "/options_video"});
    std::ofstream stamp(argv[2]);
    stamp << "optionsart\n";
    return stamp ? 0 : 1;
}
