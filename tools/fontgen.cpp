// fontgen: draws the font's glyph page from the pixel grids of data/graphics/font/glyphs.txt and
// writes "main.png" and the "charset" that lists every glyph's cell, advance and code point.
//   fontgen <glyphs.txt> <output folder>
// Each glyph gets a yellow body, a red drop shadow one pixel down and right, and a black outline;
// those three colours are the keys the game turns into the two layers of its font colours. A header
// ": 00C0^2 ..." raises the glyph's grid 2 rows above the capital line, for the accents of capitals.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/media/image.h"

namespace {

constexpr int CELL = 16;
constexpr int PAGE_COLUMNS = 16;
constexpr int PAGE_ROWS = 16;
constexpr int PAGE_WIDTH = CELL * PAGE_COLUMNS;
constexpr int PAGE_HEIGHT = CELL * PAGE_ROWS;
constexpr int INK_X = 1;  // room for the outline on the left
constexpr int INK_Y = 3;  // capitals start here, so descenders and the outline fit below
constexpr int MAX_ROWS = CELL - INK_Y - 2;
constexpr int MAX_RAISE = INK_Y - 1;  // the outline above a raised accent still fits in the cell
constexpr int MAX_COLUMNS = CELL - INK_X - 2;

constexpr uint32_t BODY = 0xFFFFFF00;
constexpr uint32_t SHADOW = 0xFFFF0000;
constexpr uint32_t OUTLINE = 0xFF000000;
constexpr uint32_t CLEAR = 0x00000000;

struct GlyphGrid {
    unsigned long code_point;
    std::string label;
    std::vector<std::string> rows;
    int line;
    int raise;  // rows above the capital line where the grid starts
};

[[noreturn]] void fail(const char *what, const char *detail, int line) {
    std::fprintf(stderr, "fontgen: %s: %s (line %d)\n", what, detail, line);
    std::exit(1);
}

std::vector<GlyphGrid> read_grids(const char *path) {
    std::FILE *file = std::fopen(path, "r");
    if (!file) fail("cannot read", path, 0);
    std::vector<GlyphGrid> grids;
    char buffer[256];
    int line = 0;
    while (std::fgets(buffer, sizeof buffer, file)) {
        line++;
        std::string text(buffer);
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        // Rows are made of "#" and "."; a comment is "#" followed by a blank.
        if (text.empty() || text.rfind("# ", 0) == 0) continue;
        if (text[0] == ':') {
            char *end = nullptr;
            const unsigned long cp = std::strtoul(text.c_str() + 1, &end, 16);
            if (end == text.c_str() + 1) fail("bad glyph header", text.c_str(), line);
            int raise = 0;
            if (*end == '^') {
                char *after = nullptr;
                raise = static_cast<int>(std::strtol(end + 1, &after, 10));
                if (after == end + 1 || raise < 1 || raise > MAX_RAISE) fail("bad raise", text.c_str(), line);
                end = after;
            }
            grids.push_back({cp, std::string(end), {}, line, raise});
            continue;
        }
        if (grids.empty()) fail("row before any glyph", text.c_str(), line);
        if (text.find_first_not_of("#.") != std::string::npos) fail("bad row", text.c_str(), line);
        grids.back().rows.push_back(text);
    }
    std::fclose(file);
    return grids;
}

int ink_width(const GlyphGrid &g) {
    int width = 0;
    for (const std::string &row : g.rows)
        for (int x = 0; x < static_cast<int>(row.size()); x++)
            if (row[x] == '#' && x + 1 > width) width = x + 1;
    return width;
}

// The grid's own width counts, so that a glyph like "_" or "-" keeps its blank columns.
int grid_width(const GlyphGrid &g) {
    int width = 0;
    for (const std::string &row : g.rows) width = std::max(width, static_cast<int>(row.size()));
    return std::max(width, ink_width(g));
}

void draw_cell(std::vector<uint32_t> &page, int column, int row, const GlyphGrid &g) {
    uint32_t cell[CELL][CELL] = {};
    for (int y = 0; y < static_cast<int>(g.rows.size()); y++)
        for (int x = 0; x < static_cast<int>(g.rows[y].size()); x++)
            if (g.rows[y][x] == '#') cell[INK_Y - g.raise + y][INK_X + x] = BODY;
    for (int y = CELL - 2; y >= 0; y--)
        for (int x = CELL - 2; x >= 0; x--)
            if (cell[y][x] == BODY && cell[y + 1][x + 1] == CLEAR) cell[y + 1][x + 1] = SHADOW;
    uint32_t outlined[CELL][CELL];
    std::memcpy(outlined, cell, sizeof cell);
    for (int y = 0; y < CELL; y++) {
        for (int x = 0; x < CELL; x++) {
            if (cell[y][x] != CLEAR) continue;
            bool near = false;
            for (int dy = -1; dy <= 1; dy++)
                for (int dx = -1; dx <= 1; dx++) {
                    const int nx = x + dx;
                    const int ny = y + dy;
                    if (nx >= 0 && ny >= 0 && nx < CELL && ny < CELL && cell[ny][nx] != CLEAR) near = true;
                }
            if (near) outlined[y][x] = OUTLINE;
        }
    }
    for (int y = 0; y < CELL; y++)
        for (int x = 0; x < CELL; x++)
            page[(row * CELL + y) * PAGE_WIDTH + column * CELL + x] = outlined[y][x];
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: fontgen <glyphs.txt> <output folder>\n");
        return 2;
    }
    const std::vector<GlyphGrid> grids = read_grids(argv[1]);
    if (static_cast<int>(grids.size()) > PAGE_COLUMNS * PAGE_ROWS) fail("too many glyphs", argv[1], 0);

    std::vector<uint32_t> page(PAGE_WIDTH * PAGE_HEIGHT, CLEAR);
    const std::string charset_path = std::string(argv[2]) + "/charset";
    std::FILE *charset = std::fopen(charset_path.c_str(), "w");
    if (!charset) fail("cannot write", charset_path.c_str(), 0);
    std::fprintf(charset, "# Made by tools/fontgen from data/graphics/font/glyphs.txt.\nmain\n");
    for (size_t i = 0; i < grids.size(); i++) {
        const GlyphGrid &g = grids[i];
        if (static_cast<int>(g.rows.size()) > MAX_ROWS + g.raise || grid_width(g) > MAX_COLUMNS)
            fail("glyph too large", g.label.c_str(), g.line);
        // The game's line reader joins a line that ends in a back-slash with the next one.
        if (!g.label.empty() && g.label.back() == '\\') fail("label ends in a back-slash", g.label.c_str(), g.line);
        const int column = static_cast<int>(i) % PAGE_COLUMNS;
        const int row = static_cast<int>(i) / PAGE_COLUMNS;
        draw_cell(page, column, row, g);
        // The outline of one glyph meets the outline of the next.
        const int advance = grid_width(g) + 2;
        std::fprintf(charset, "- %d %d %d > %lX #%s\n", column, row, advance, g.code_point, g.label.c_str());
    }
    if (std::fclose(charset) != 0) fail("cannot write", charset_path.c_str(), 0);

    const std::string png_path = std::string(argv[2]) + "/main.png";
    if (image_write_png_native(png_path.c_str(), page.data(), PAGE_WIDTH, PAGE_HEIGHT, true) != 0)
        fail("cannot write", png_path.c_str(), 0);
    return 0;
}
