// menuart: draws the front end's images (the logo screen's set, the title screen's buttons,
// letters and character, the menu arrows) as PNG files into the built game data. Everything is
// drawing code: shapes, a small block font and colour ramps, so each image can be changed here.
//
//   menuart <graphics folder> <stamp file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tools/canvas.h"

namespace {

uint32_t mix(uint32_t a, uint32_t b, double t) {
    const auto ch = [&](int s) {
        const double va = (a >> s) & 0xFF, vb = (b >> s) & 0xFF;
        return static_cast<uint32_t>(std::lround(va + (vb - va) * t)) << s;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// A 5 x 7 block font for the letters the images spell.
struct Letter {
    char c;
    const char *rows[7];
};
constexpr Letter FONT[] = {
    {'A', {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {'E', {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {'G', {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {'I', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "#####"}},
    {'K', {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {'M', {"#...#", "##.##", "#.#.#", "#.#.#", "#...#", "#...#", "#...#"}},
    {'N', {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {'R', {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {'S', {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {'T', {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {'V', {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
};

const Letter *letter_of(char c) {
    for (const Letter &l : FONT)
        if (l.c == c) return &l;
    return nullptr;
}

// Draws `text` with `scale`-pixel blocks, coloured top to bottom from `top` to `bottom`.
void block_text(Canvas &cv, const std::string &text, int x, int y, int scale, int spacing, uint32_t top,
                uint32_t bottom) {
    for (char c : text) {
        if (const Letter *l = letter_of(c)) {
            for (int r = 0; r < 7; r++)
                for (int col = 0; col < 5; col++) {
                    if (l->rows[r][col] != '#') continue;
                    for (int dy = 0; dy < scale; dy++) {
                        const uint32_t colour = mix(top, bottom, (r * scale + dy) / (7.0 * scale - 1));
                        for (int dx = 0; dx < scale; dx++) cv.set(x + col * scale + dx, y + r * scale + dy, colour);
                    }
                }
        }
        x += 5 * scale + spacing;
    }
}

void save(const std::string &folder, const std::string &name, const Canvas &cv) {
    if (!canvas_save(cv, folder, name, "menuart")) std::exit(1);
}

// The player character, Vek: a round teal robot with one big visor eye, an antenna and boots.
// pose: 0 stand, 1 crouch, 2 rise, 3 jump with arms up, 4 land and wave.
Canvas draw_vek(int pose) {
    Canvas cv(24, 32);
    const uint32_t body = rgb(0x2fb8a0), shade = rgb(0x1a7f78), light = rgb(0x8ff0d0);
    const uint32_t visor = rgb(0x152040), eye = rgb(0xfff27a), boot = rgb(0xe0603a), antenna = rgb(0xffd040);
    const int lift[5] = {0, 4, -1, -4, 0};
    const int squash[5] = {0, 3, 0, 0, 1};
    const int y0 = 4 + lift[pose] + squash[pose];
    const double r = 9.0 - squash[pose] * 0.5;
    // Antenna.
    cv.fill(11, y0 - 3, 12, y0, shade);
    cv.disc(12, y0 - 4, 2, antenna);
    // Body.
    cv.disc(12, y0 + 10, r, body);
    cv.disc(10, y0 + 7, r * 0.45, light);
    cv.disc(12.5, y0 + 12, r * 0.8, body);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 24; x++)
            if (cv.get(x, y) == body && (x - 12) * (x - 12) + (y - (y0 + 14)) * (y - (y0 + 14)) > 40 && y > y0 + 12)
                cv.set(x, y, shade);
    // Visor and eye.
    cv.fill(6, y0 + 6, 17, y0 + 11, visor);
    cv.fill(5, y0 + 7, 18, y0 + 10, visor);
    cv.fill(pose == 4 ? 13 : 11, y0 + 7, pose == 4 ? 15 : 13, y0 + 10, eye);
    // Arms.
    if (pose == 3) {
        cv.fill(1, y0 + 2, 3, y0 + 9, shade);
        cv.fill(20, y0 + 2, 22, y0 + 9, shade);
    } else if (pose == 4) {
        cv.fill(1, y0 + 12, 3, y0 + 17, shade);
        cv.fill(20, y0 + 3, 22, y0 + 10, shade);
        cv.disc(21.5, y0 + 2, 2, light);
    } else {
        cv.fill(1, y0 + 11, 3, y0 + 17, shade);
        cv.fill(20, y0 + 11, 22, y0 + 17, shade);
    }
    // Legs and boots.
    const int feet = pose == 3 ? y0 + 21 : 27;
    cv.fill(7, y0 + 19, 9, feet, shade);
    cv.fill(14, y0 + 19, 16, feet, shade);
    cv.fill(5, feet + 1, 10, feet + 3, boot);
    cv.fill(13, feet + 1, 18, feet + 3, boot);
    cv.outline(rgb(0x101428));
    return cv;
}

// A title letter: large block glyph with a warm ramp, a dark outline and a drop shadow.
Canvas draw_title_letter(char c) {
    Canvas cv(30, 40);
    Canvas glyph(30, 40);
    block_text(glyph, std::string(1, c), 2, 2, 5, 0, rgb(0xfff4a0), rgb(0xf07a20));
    glyph.outline(rgb(0x40140a));
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 30; x++)
            if (glyph.get(x, y)) cv.set(x + 2, y + 2, rgb(0x100818));
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 30; x++)
            if (glyph.get(x, y)) cv.set(x, y, glyph.get(x, y));
    return cv;
}

enum Icon { ICON_START, ICON_EDITOR, ICON_OPTIONS, ICON_QUIT };

void draw_icon(Canvas &cv, Icon icon, uint32_t c, uint32_t dark) {
    const int cx = 24, cy = 16;
    switch (icon) {
    case ICON_START:  // a play triangle
        for (int y = -7; y <= 7; y++) {
            const int len = 14 - 2 * std::abs(y);
            for (int x = 0; x < len; x++) cv.set(cx - 6 + x, cy + y, c);
        }
        break;
    case ICON_EDITOR:  // a pencil over a small tile grid
        for (int gy = 0; gy < 2; gy++)
            for (int gx = 0; gx < 2; gx++) cv.fill(cx - 10 + gx * 6, cy + 1 + gy * 6, cx - 6 + gx * 6, cy + 5 + gy * 6, dark);
        for (int i = 0; i < 12; i++) {
            cv.fill(cx - 3 + i, cy + 5 - i, cx - 1 + i, cy + 6 - i, c);
        }
        cv.fill(cx - 5, cy + 6, cx - 4, cy + 7, rgb(0xffffff));
        break;
    case ICON_OPTIONS:  // a gear
        for (int t = 0; t < 8; t++) {
            const double a = t * 3.14159265 / 4;
            const int tx = cx + static_cast<int>(std::lround(std::cos(a) * 7.5));
            const int ty = cy + static_cast<int>(std::lround(std::sin(a) * 7.5));
            cv.fill(tx - 1, ty - 1, tx + 1, ty + 1, c);
        }
        cv.disc(cx + 0.5, cy + 0.5, 6.5, c);
        cv.disc(cx + 0.5, cy + 0.5, 2.5, dark);
        break;
    case ICON_QUIT:  // an open door with an arrow leaving it
        cv.fill(cx - 9, cy - 8, cx - 1, cy + 8, dark);
        cv.fill(cx - 8, cy - 7, cx - 3, cy + 8, c);
        cv.set(cx - 4, cy, dark);
        cv.fill(cx + 1, cy - 1, cx + 8, cy + 1, c);
        for (int i = 0; i < 4; i++) cv.fill(cx + 8 - i, cy - i, cx + 8 - i, cy + i, c);
        break;
    }
}

// A 48 x 32 menu button. level 0 is dim, 1 to 3 the lit cycle (brighter towards 3).
Canvas draw_button(Icon icon, int level) {
    Canvas cv(48, 32);
    const uint32_t tops[4] = {rgb(0x46506a), rgb(0x2f7fb8), rgb(0x3a98d8), rgb(0x58b8f4)};
    const uint32_t bottoms[4] = {rgb(0x262c3e), rgb(0x1a4c80), rgb(0x2064a0), rgb(0x2a7cc0)};
    const uint32_t edge = level ? rgb(0xfff0b0) : rgb(0x8088a0);
    for (int y = 1; y <= 30; y++) {
        const uint32_t c = mix(tops[level], bottoms[level], (y - 1) / 29.0);
        const int inset = (y == 1 || y == 30) ? 2 : (y == 2 || y == 29) ? 1 : 0;
        cv.fill(1 + inset, y, 46 - inset, y, c);
    }
    cv.outline(rgb(0x0c1020));
    // Bevel: light top edge, dark bottom edge.
    cv.fill(3, 2, 44, 2, mix(tops[level], rgb(0xffffff), 0.35 + 0.1 * level));
    cv.fill(3, 29, 44, 29, mix(bottoms[level], rgb(0x000000), 0.4));
    const uint32_t ink = level ? mix(rgb(0xffe890), rgb(0xffffff), (level - 1) / 3.0) : rgb(0x9aa2b8);
    draw_icon(cv, icon, ink, mix(bottoms[level], rgb(0x000000), 0.3));
    if (level) {
        // Corner sparkles that travel with the lit cycle.
        const int sx = 4 + (level - 1) * 2;
        cv.set(sx, 4, edge);
        cv.set(47 - sx, 27, edge);
    }
    return cv;
}

// A 32 x 32 round badge with an arrow; lit when `on`.
Canvas draw_arrow(bool right, bool on) {
    Canvas cv(32, 32);
    const uint32_t ring = on ? rgb(0xffd860) : rgb(0x58607a);
    const uint32_t face = on ? rgb(0x3a98d8) : rgb(0x2a3048);
    const uint32_t ink = on ? rgb(0xfff8d0) : rgb(0x8890a8);
    cv.disc(16, 16, 14.5, ring);
    cv.disc(16, 16, 12.5, face);
    cv.disc(14, 13, 6, mix(face, rgb(0xffffff), 0.15));
    for (int y = -7; y <= 7; y++) {
        const int len = 12 - std::abs(y) * 12 / 8;
        for (int i = 0; i < len; i++) {
            const int x = right ? 11 + i : 20 - i;
            cv.set(x, 16 + y, ink);
        }
    }
    cv.outline(rgb(0x0c1020));
    return cv;
}

// The makers' mark: "TARVINE" over "GAMES" beside the character.
Canvas draw_logo() {
    Canvas cv(132, 36);
    block_text(cv, "TARVINE", 1, 1, 3, 3, rgb(0xfff4c0), rgb(0xf0a030));
    block_text(cv, "GAMES", 34, 25, 1, 9, rgb(0x9ae8ff), rgb(0x4aa8e0));
    cv.outline(rgb(0x301808));
    return cv;
}

// The launcher's picture: Vek waving on a grassy hill under an evening sky, with the title letters.
// Opaque: the launcher drops the alpha.
Canvas draw_launcher_picture() {
    Canvas cv(160, 120);
    for (int y = 0; y < 120; y++)
        for (int x = 0; x < 160; x++) cv.set(x, y, mix(rgb(0x3a4a9a), rgb(0xf0b070), y / 119.0));
    cv.disc(128, 30, 12, rgb(0xfff0b0));
    for (int x = 0; x < 160; x++) {
        const double far_hill = 84 + 8 * std::sin(x / 17.0) + 4 * std::sin(x / 7.0 + 1);
        const double near_hill = 96 + 6 * std::sin(x / 23.0 + 2);
        for (int y = 0; y < 120; y++) {
            if (y >= near_hill) cv.set(x, y, y < near_hill + 3 ? rgb(0x8ce060) : rgb(0x4aa040));
            else if (y >= far_hill) cv.set(x, y, rgb(0x5a8a70));
        }
    }
    const Canvas vek = draw_vek(4);
    for (int y = 0; y < 32; y++)
        for (int x = 0; x < 24; x++)
            if (const uint32_t c = vek.get(x, y))
                for (int dy = 0; dy < 2; dy++)
                    for (int dx = 0; dx < 2; dx++) cv.set(20 + x * 2 + dx, 38 + y * 2 + dy, c);
    const char letters[3] = {'V', 'E', 'K'};
    for (int i = 0; i < 3; i++) {
        const Canvas letter = draw_title_letter(letters[i]);
        for (int y = 0; y < letter.h; y++)
            for (int x = 0; x < letter.w; x++)
                if (const uint32_t c = letter.get(x, y)) cv.set(72 + i * 28 + x, 40 + y, c);
    }
    return cv;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <graphics folder> <stamp file>\n", argv[0]);
        return 1;
    }
    const std::string graphics = argv[1];
    const std::string logo = graphics + "/logo", title = graphics + "/title", menus = graphics + "/menus";

    save(logo, "logo", draw_logo());
    for (int i = 0; i < 5; i++) save(logo, "vek_" + std::to_string(i + 1), draw_vek(i));

    {
        Canvas big(32, 40);
        const Canvas small = draw_vek(4);
        for (int y = 0; y < 32; y++)
            for (int x = 0; x < 24; x++) big.set(x + 4, y + 8, small.get(x, y));
        save(title, "vek", big);
    }
    save(title, "title_v", draw_title_letter('V'));
    save(title, "title_e", draw_title_letter('E'));
    save(title, "title_k", draw_title_letter('K'));
    const char *names[4] = {"start", "editor", "options", "quit"};
    const char *levels[4] = {"dim", "lit_1", "lit_2", "lit_3"};
    for (int b = 0; b < 4; b++)
        for (int l = 0; l < 4; l++)
            save(title, std::string("button_") + names[b] + "_" + levels[l], draw_button(static_cast<Icon>(b), l));

    save(menus, "arrow_left_off", draw_arrow(false, false));
    save(menus, "arrow_left", draw_arrow(false, true));
    save(menus, "arrow_right_off", draw_arrow(true, false));
    save(menus, "arrow_right", draw_arrow(true, true));

    save(graphics + "/launcher", "image", draw_launcher_picture());

    std::ofstream stamp(argv[2]);
    stamp << "menuart\n";
    return stamp ? 0 : 1;
}
