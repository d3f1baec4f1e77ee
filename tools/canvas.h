// The drawing surface of the art tools: an ARGB pixel grid with clipped writes, a few shapes, a
// one-pixel outline, and writing it out as a PNG file.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/media/image.h"

struct Canvas {
    int w, h;
    std::vector<uint32_t> px;
    Canvas(int width, int height) : w(width), h(height), px(size_t(width) * size_t(height), 0) {}
    void set(int x, int y, uint32_t c) {
        if (x >= 0 && y >= 0 && x < w && y < h) px[size_t(y) * size_t(w) + size_t(x)] = c;
    }
    uint32_t get(int x, int y) const {
        return (x >= 0 && y >= 0 && x < w && y < h) ? px[size_t(y) * size_t(w) + size_t(x)] : 0;
    }
    void fill(int x1, int y1, int x2, int y2, uint32_t c) {
        for (int y = y1; y <= y2; y++)
            for (int x = x1; x <= x2; x++) set(x, y, c);
    }
    void disc(double cx, double cy, double r, uint32_t c) {
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if ((x + 0.5 - cx) * (x + 0.5 - cx) + (y + 0.5 - cy) * (y + 0.5 - cy) <= r * r) set(x, y, c);
    }
    // Every empty pixel beside a drawn one of the picture as it was (4 neighbours) becomes `c`: one
    // pixel of outline, not a flood that feeds on its own new pixels.
    void outline(uint32_t c) {
        const Canvas old = *this;
        for (int y = 0; y < h; y++)
            for (int x = 0; x < w; x++)
                if (!old.get(x, y) &&
                    (old.get(x - 1, y) || old.get(x + 1, y) || old.get(x, y - 1) || old.get(x, y + 1)))
                    set(x, y, c);
    }
};

constexpr uint32_t rgb(uint32_t v) { return 0xFF000000u | v; }

// Writes the canvas as "<folder>/<name>.png"; false, with a line on standard error naming `tool`,
// when the file cannot be written.
inline bool canvas_save(const Canvas &c, const std::string &folder, const std::string &name, const char *tool) {
    const std::string path = folder + "/" + name + ".png";
    if (image_write_png_native(path.c_str(), c.px.data(), c.w, c.h, true) == 0) return true;
    std::fprintf(stderr, "%s: cannot write %s\n", tool, path.c_str());
    return false;
}
