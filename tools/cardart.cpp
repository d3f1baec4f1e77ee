// cardart: draws the level title card's images into graphics/title_card/ of the built game data: one
// big letter per character the card shows (a-z, 0-9, "." and "-", each as wide as its shape) and the
// red and blue bars the title stands on. The letters are 7-row block shapes drawn three pixels to
// a block and made one pixel bolder, with a cream-to-gold ramp, a dark outline and a drop shadow.
//
//   cardart <graphics folder> <stamp file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "tools/canvas.h"

namespace {

constexpr int ROWS = 7;
constexpr int BLOCK = 3;
constexpr int SHADOW = 2;

struct Shape {
    const char *name;  // image name after "char_"
    const char *rows[ROWS];
};

// Block shapes; every row of a shape is equally long, "#" is ink.
constexpr Shape SHAPES[] = {
    {"a", {".###.", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {"b", {"####.", "#...#", "#...#", "####.", "#...#", "#...#", "####."}},
    {"c", {".###.", "#...#", "#....", "#....", "#....", "#...#", ".###."}},
    {"d", {"####.", "#...#", "#...#", "#...#", "#...#", "#...#", "####."}},
    {"e", {"#####", "#....", "#....", "####.", "#....", "#....", "#####"}},
    {"f", {"#####", "#....", "#....", "####.", "#....", "#....", "#...."}},
    {"g", {".###.", "#...#", "#....", "#.###", "#...#", "#...#", ".####"}},
    {"h", {"#...#", "#...#", "#...#", "#####", "#...#", "#...#", "#...#"}},
    {"i", {"###", ".#.", ".#.", ".#.", ".#.", ".#.", "###"}},
    {"j", {"..###", "...#.", "...#.", "...#.", "#..#.", "#..#.", ".##.."}},
    {"k", {"#...#", "#..#.", "#.#..", "##...", "#.#..", "#..#.", "#...#"}},
    {"l", {"#....", "#....", "#....", "#....", "#....", "#....", "#####"}},
    {"m", {"#.....#", "##...##", "#.#.#.#", "#..#..#", "#.....#", "#.....#", "#.....#"}},
    {"n", {"#...#", "##..#", "#.#.#", "#..##", "#...#", "#...#", "#...#"}},
    {"o", {".###.", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {"p", {"####.", "#...#", "#...#", "####.", "#....", "#....", "#...."}},
    {"q", {".###.", "#...#", "#...#", "#...#", "#.#.#", "#..#.", ".##.#"}},
    {"r", {"####.", "#...#", "#...#", "####.", "#.#..", "#..#.", "#...#"}},
    {"s", {".####", "#....", "#....", ".###.", "....#", "....#", "####."}},
    {"t", {"#####", "..#..", "..#..", "..#..", "..#..", "..#..", "..#.."}},
    {"u", {"#...#", "#...#", "#...#", "#...#", "#...#", "#...#", ".###."}},
    {"v", {"#...#", "#...#", "#...#", "#...#", ".#.#.", ".#.#.", "..#.."}},
    {"w", {"#.....#", "#.....#", "#.....#", "#..#..#", "#.#.#.#", "##...##", "#.....#"}},
    {"x", {"#...#", "#...#", ".#.#.", "..#..", ".#.#.", "#...#", "#...#"}},
    {"y", {"#...#", "#...#", ".#.#.", "..#..", "..#..", "..#..", "..#.."}},
    {"z", {"#####", "....#", "...#.", "..#..", ".#...", "#....", "#####"}},
    {"0", {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {"1", {"..#", ".##", "#.#", "..#", "..#", "..#", "..#"}},
    {"2", {".###.", "#...#", "....#", "...#.", "..#..", ".#...", "#####"}},
    {"3", {"####.", "....#", "....#", ".###.", "....#", "....#", "####."}},
    {"4", {"...#.", "..##.", ".#.#.", "#..#.", "#####", "...#.", "...#."}},
    {"5", {"#####", "#....", "####.", "....#", "....#", "#...#", ".###."}},
    {"6", {".###.", "#....", "#....", "####.", "#...#", "#...#", ".###."}},
    {"7", {"#####", "....#", "...#.", "..#..", "..#..", "..#..", "..#.."}},
    {"8", {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {"9", {".###.", "#...#", "#...#", ".####", "....#", "....#", ".###."}},
    {"point", {"..", "..", "..", "..", "..", "##", "##"}},
    {"minus", {"....", "....", "....", "####", "....", "....", "...."}},
};

uint32_t mix(uint32_t a, uint32_t b, double t) {
    const auto ch = [&](int s) {
        const double va = (a >> s) & 0xFF, vb = (b >> s) & 0xFF;
        return static_cast<uint32_t>(std::lround(va + (vb - va) * t)) << s;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

void save(const std::string &folder, const std::string &name, const Canvas &cv) {
    if (!canvas_save(cv, folder, name, "cardart")) std::exit(1);
}

// A letter: its blocks at (1, 1), made bold by one pixel, the ramp with a light top edge, a one-pixel
// outline, and the shadow down and to the right. The image is as wide as the shape plus outline, shadow and one
// pixel of spacing, so each letter advances by its own width.
Canvas draw_letter(const Shape &shape) {
    const int cols = static_cast<int>(std::string(shape.rows[0]).size());
    const int gw = cols * BLOCK, gh = ROWS * BLOCK;
    Canvas ink(gw + 3, gh + 3);
    const uint32_t top = rgb(0xfffbe0), bottom = rgb(0xf0a020);
    for (int r = 0; r < ROWS; r++)
        for (int c = 0; c < cols; c++) {
            if (shape.rows[r][c] != '#') continue;
            for (int dy = 0; dy < BLOCK; dy++)
                for (int dx = 0; dx < BLOCK; dx++)
                    ink.set(1 + c * BLOCK + dx, 1 + r * BLOCK + dy, mix(top, bottom, (r * BLOCK + dy) / (gh - 1.0)));
        }
    // Bold: every stroke one pixel wider and taller, which also joins the diagonal blocks.
    const Canvas thin = ink;
    for (int y = 0; y < ink.h; y++)
        for (int x = 0; x < ink.w; x++)
            if (!thin.get(x, y) && (thin.get(x - 1, y) || thin.get(x, y - 1) || thin.get(x - 1, y - 1)))
                ink.set(x, y, mix(top, bottom, (y - 1) / double(gh)));
    // A light line along the top edge of every stroke.
    const Canvas body = ink;
    for (int y = 0; y < ink.h; y++)
        for (int x = 0; x < ink.w; x++)
            if (body.get(x, y) && !body.get(x, y - 1)) ink.set(x, y, rgb(0xffffff));
    ink.outline(rgb(0x14183a));

    Canvas cv(ink.w + SHADOW + 1, ink.h + SHADOW);
    for (int y = 0; y < ink.h; y++)
        for (int x = 0; x < ink.w; x++)
            if (ink.get(x, y)) cv.set(x + SHADOW, y + SHADOW, 0x90000000u);
    for (int y = 0; y < ink.h; y++)
        for (int x = 0; x < ink.w; x++)
            if (ink.get(x, y)) cv.set(x, y, ink.get(x, y));
    return cv;
}

// The red bar that hangs from the top edge: a vertical ramp with a light left stripe, a dark right
// edge and a pointed lower end.
Canvas draw_red() {
    const int w = 96, h = 152;
    Canvas cv(w, h);
    for (int y = 0; y < h; y++) {
        const int cut = y > h - 24 ? (y - (h - 24)) * 2 : 0;  // the point narrows from both sides
        const uint32_t c = mix(rgb(0xe8303a), rgb(0x901424), y / (h - 1.0));
        for (int x = cut; x < w - cut; x++) cv.set(x, y, c);
        if (cut < w - cut) {
            cv.set(cut, y, mix(c, rgb(0xffffff), 0.45));
            cv.set(cut + 1, y, mix(c, rgb(0xffffff), 0.25));
            cv.set(w - 1 - cut, y, mix(c, rgb(0x000000), 0.5));
        }
    }
    // Three light notches across the bar.
    for (int i = 0; i < 3; i++) {
        const int y = 20 + i * 10;
        for (int x = 12; x < w - 12; x++) cv.set(x, y, mix(cv.get(x, y), rgb(0xffd0c0), 0.35));
    }
    return cv;
}

// The blue band the title stands on: a ramp with a bright top line, a dark bottom line and a
// slanted left end.
Canvas draw_blue() {
    const int w = 312, h = 24;
    Canvas cv(w, h);
    for (int y = 0; y < h; y++) {
        const uint32_t c = mix(rgb(0x3a8ce0), rgb(0x14306c), y / (h - 1.0));
        const int start = h - 1 - y;
        for (int x = start; x < w; x++) cv.set(x, y, c);
        cv.set(start, y, mix(c, rgb(0xffffff), 0.5));
    }
    for (int x = h - 1; x < w; x++) {
        cv.set(x, 0, rgb(0xc8ecff));
        cv.set(x, 1, mix(cv.get(x, 1), rgb(0xffffff), 0.3));
    }
    for (int x = 0; x < w; x++) cv.set(x, h - 1, rgb(0x0a1430));
    return cv;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <graphics folder> <stamp file>\n", argv[0]);
        return 1;
    }
    const std::string folder = std::string(argv[1]) + "/title_card";
    for (const Shape &shape : SHAPES) save(folder, std::string("char_") + shape.name, draw_letter(shape));
    save(folder, "rectangle_red", draw_red());
    save(folder, "rectangle_blue", draw_blue());
    std::ofstream stamp(argv[2]);
    stamp << "cardart\n";
    return stamp ? 0 : 1;
}
