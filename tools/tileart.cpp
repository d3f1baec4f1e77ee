// tileart: draws the tile pieces of the eight level themes (graphics/level_<theme>/: the quarter
// pieces, the bridge, the conveyor belts and their eight frames) with the "tiles" file that names
// them, and the heads-up display images (graphics/hud/), as PNG files into the built game data.
// Every piece is cut from one 32 x 32 cell drawn from the theme's textures, so neighbouring pieces
// join without seams.
//
//   tileart <graphics folder> <stamp file>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "game/world/tiles.h"
#include "tools/canvas.h"

namespace {

// Each piece is one 16 x 16 quarter of a 32 x 32 cell, so the drawing functions turn a quarter
// index into a cell offset of 0 or Q on each axis.
constexpr int Q = 16;  // quarter size

// Leaves 0 (an empty pixel) untouched. Otherwise it adds delta to each of the three colour
// channels, clamps each to 0..255 and forces the top byte to 0xFF. For example, 0x8a5a30 shaded by
// -40 becomes 0x623208.
uint32_t shade(uint32_t c, int delta) {
    if (!c) return c;
    const auto ch = [&](int s) {
        int v = int((c >> s) & 0xFF) + delta;
        v = v < 0 ? 0 : v > 255 ? 255 : v;
        return uint32_t(v) << s;
    };
    return 0xFF000000u | ch(16) | ch(8) | ch(0);
}

// A fixed hash of a pixel position, 0 to 255: the texture noise, the same at every build.
int noise(int x, int y, int salt) {
    // All the arithmetic is in uint32_t, so the products wrap instead of overflowing. The
    // xor-shift steps mix the high bits into the low byte that is returned.
    uint32_t h = uint32_t(x) * 374761393u + uint32_t(y) * 668265263u + uint32_t(salt) * 2246822519u;
    h = (h ^ (h >> 13)) * 1274126177u;
    return int((h ^ (h >> 16)) & 0xFF);
}

// ---- Theme textures, in cell pixels 0 to 31 (periods divide 32, so cells repeat seamlessly) ------

uint32_t virtual_solid(int x, int y) {
    // Grid lines fall every 8 pixels, with a bright dot where the 16-pixel lines cross. About 20
    // of every 256 other pixels get the lighter speckle.
    if ((x % 16 == 0) && (y % 16 == 0)) return rgb(0x90f0ff);
    if (x % 8 == 0 || y % 8 == 0) return rgb(0x2a70d0);
    return noise(x, y, 1) < 20 ? rgb(0x182870) : rgb(0x101c50);
}
uint32_t virtual_wall(int x, int y) {
    if (x % 16 == 0 || y % 16 == 0) return rgb(0x1c2c68);
    return rgb(0x0a1030);
}
// Evaluating the noise at (x/2, y/2) makes 2 x 2 blocks. Values below 14 give stones, 14 to 59
// dark soil, and the rest one of two earth tones.
uint32_t park_solid(int x, int y) {
    const int n = noise(x / 2, y / 2, 2);
    if (n < 14) return rgb(0x9c9890);
    if (n < 60) return rgb(0x6e4420);
    return noise(x, y, 3) < 40 ? rgb(0x9a6838) : rgb(0x8a5a30);
}
uint32_t park_wall(int x, int y) {
    const int n = noise(x / 2, y / 2, 4);
    return n < 70 ? rgb(0x1e4418) : n < 170 ? rgb(0x2c5a20) : rgb(0x3a7028);
}
// Bricks are 16 x 8, and odd rows are offset by 8 pixels so the joints stagger. The last row of
// each course and the last column of each brick are mortar.
uint32_t brick(int x, int y, uint32_t mortar, uint32_t a, uint32_t b, int salt) {
    const int row = y / 8;
    const int bx = (x + (row & 1) * 8) % 16;
    if (y % 8 == 7 || bx == 15) return mortar;
    // (x + offset) / 16 is 0 to 2, so row * 3 gives every brick in the cell its own id. For
    // example, x = 10, y = 12 is row 1, bx 2, id 1 + 3 = 4. The noise bit of that id picks colour
    // a or b.
    const int id = (x + (row & 1) * 8) / 16 + row * 3;
    uint32_t c = (noise(id, row, salt) & 1) ? a : b;
    // Each brick's first row and column are lightened to give a bevel. About 30 in 256 pixels are
    // then darkened as grit.
    if (y % 8 == 0 || bx == 0) c = shade(c, 18);
    return noise(x, y, salt + 1) < 30 ? shade(c, -14) : c;
}
uint32_t sewer_solid(int x, int y) { return brick(x, y, rgb(0x2a322a), rgb(0x647464), rgb(0x566656), 5); }
uint32_t sewer_wall(int x, int y) { return brick(x, y, rgb(0x181c18), rgb(0x343e34), rgb(0x2c362c), 7); }
// Boards are 8 rows high, with a dark seam on row 7 of each board. Each board has one butt joint,
// at x = 8 or x = 24 on alternating boards, with nail heads 2 pixels either side of it on rows 2
// and 5.
uint32_t harbor_solid(int x, int y) {
    if (y % 8 == 7) return rgb(0x4a2e18);
    const int board = y / 8;
    const int joint = (board & 1) ? 24 : 8;
    if (x == joint) return rgb(0x4a2e18);
    if ((x == joint + 2 || x == joint - 2) && (y % 8 == 2 || y % 8 == 5)) return rgb(0x303030);
    uint32_t c = (board & 1) ? rgb(0xa0703c) : rgb(0x946636);
    if (y % 8 == 0) c = shade(c, 24);
    // Taking the noise at x / 4 stretches the dark patches into 4-pixel streaks along the board,
    // like grain.
    if (noise(x / 4, y, 9) < 50) c = shade(c, -16);
    return c;
}
uint32_t harbor_wall(int x, int y) {
    // Vertical planks are 8 wide, with a dark gap in each plank's last column. The noise on y / 4
    // gives vertical streaks.
    if (x % 8 == 7) return rgb(0x2a1a0c);
    uint32_t c = ((x / 8) & 1) ? rgb(0x5a3a20) : rgb(0x50341c);
    return noise(x, y / 4, 10) < 50 ? shade(c, -12) : c;
}
uint32_t desert_solid(int x, int y) {
    const int n = noise(x, y, 11);
    // (x + 2y) % 16 repeats every 16 pixels across and every 8 down, drawing diagonal ripples. The
    // noise test breaks them into dashes.
    if (((x + 2 * y) % 16 == 0) && n < 160) return rgb(0xc89a50);
    return n < 30 ? rgb(0xc8a058) : n > 230 ? rgb(0xf4d890) : rgb(0xe0b868);
}
uint32_t desert_wall(int x, int y) {
    // Sandstone blocks are 16 x 16, and every other block row is shifted 8 pixels.
    const int bx = (x + ((y / 16) & 1) * 8) % 16;
    if (y % 16 == 15 || bx == 15) return rgb(0x7a5a30);
    return noise(x, y, 12) < 40 ? rgb(0x9a7844) : rgb(0xa8824c);
}
uint32_t cave_solid(int x, int y) {
    // Irregular stones: the nearest of a few fixed points gives each pixel its stone.
    static constexpr int P[6][2] = {{5, 6}, {21, 3}, {14, 17}, {29, 19}, {4, 27}, {22, 29}};
    // The distances are squared, and 1 << 20 starts best and second above any distance that can
    // occur.
    int best = 1 << 20, second = 1 << 20, id = 0;
    for (int i = 0; i < 6; ++i)
        for (int oy = -32; oy <= 32; oy += 32)
            for (int ox = -32; ox <= 32; ox += 32) {
                // Each point is also tested in its eight copies shifted by 32, so the distances
                // wrap round the cell and stones run on across its borders. For pixel (5, 6),
                // which is point 0 itself, best is 0 and second is 122, from point 4's copy at (4,
                // -5).
                const int dx = x - P[i][0] - ox, dy = y - P[i][1] - oy, d = dx * dx + dy * dy;
                if (d < best) {
                    second = best;
                    best = d;
                    id = i;
                } else if (d < second) {
                    second = d;
                }
            }
    // A pixel almost as close to its second-nearest point as to its nearest lies on the border
    // between two stones, so it gets the dark joint colour.
    if (second - best < 18) return rgb(0x38303c);
    static constexpr uint32_t STONE[3] = {0x6a6070, 0x5e5664, 0x766c7a};
    uint32_t c = rgb(STONE[id % 3]);
    return noise(x, y, 13) < 40 ? shade(c, -12) : c;
}
// The same stones, 40 darker in each channel.
uint32_t cave_wall(int x, int y) { return shade(cave_solid(x, y), -40); }
uint32_t factory_solid(int x, int y) {
    // Plates are 16 x 16, with a light top and left edge and a dark bottom and right edge. Rivets
    // sit at plate pixels 3 and 12, each with a dark pixel one step down and right as its shadow.
    const int px = x % 16, py = y % 16;
    if (px == 0 || py == 0) return rgb(0xb8c0c8);
    if (px == 15 || py == 15) return rgb(0x484e56);
    const bool rivet = (px == 3 || px == 12) && (py == 3 || py == 12);
    if (rivet) return rgb(0xe0e8f0);
    if ((px == 4 || px == 13) && (py == 4 || py == 13)) return rgb(0x50565e);
    return noise(x, y, 14) < 24 ? rgb(0x787f88) : rgb(0x828a92);
}
uint32_t factory_wall(int x, int y) {
    // Vertical ribs are 8 wide, lit on the left and dark on the right, with a darker seam on row 8
    // of every 16.
    if (x % 8 == 0) return rgb(0x545c64);
    if (x % 8 == 7) return rgb(0x282c30);
    return (y % 16 == 8) ? rgb(0x30363c) : rgb(0x3c4248);
}
uint32_t carnival_solid(int x, int y) {
    // Stripes are 4 pixels wide. The last column of each is darkened as a fold, and row 15 of
    // every 16 is darkened as a seam.
    const int stripe = (x / 4) & 1;
    uint32_t c = stripe ? rgb(0xf0e8d8) : rgb(0xd02838);
    if (x % 4 == 3) c = shade(c, -30);
    if (y % 16 == 15) c = shade(c, -40);
    return c;
}
uint32_t carnival_wall(int x, int y) {
    // (x + y) / 4 gives diagonal stripes 4 pixels wide.
    const int stripe = ((x + y) / 4) & 1;
    return stripe ? rgb(0x4a2050) : rgb(0x341838);
}

// Holds everything that varies between level looks. In top, a 0 among the first four entries falls
// back to top[3], and a non-zero top[4] colours only the band's last row. The draw functions never
// change a theme.
struct Theme {
    const char *folder;
    uint32_t (*solid)(int x, int y);
    uint32_t (*wall)(int x, int y);
    uint32_t top[5];    // the surface band, from the surface down
    int top_ragged;     // 1: the band's lower edge is uneven (grass, slime)
    uint32_t edge;      // outline of exposed sides
    uint32_t plank[3];  // bridges and one-way floors: light, mid, dark
    uint32_t rope;
    uint32_t belt[3];  // tread light, tread dark, housing
};

// folder is both the output subfolder and the name draw_solid compares to give the factory its
// hazard-striped surface.
const Theme THEMES[] = {
    {"level_virtual",
     virtual_solid,
     virtual_wall,
     {rgb(0xe0ffff), rgb(0x60f0ff), rgb(0x30b0f0), rgb(0x2080e0), 0},
     0,
     rgb(0x60e0ff),
     {rgb(0xff80ff), rgb(0xd040d0), rgb(0x802080)},
     rgb(0x60e0ff),
     {rgb(0x60f0ff), rgb(0x2050a0), rgb(0x182860)}},
    {"level_park",
     park_solid,
     park_wall,
     {rgb(0x88e060), rgb(0x58c040), rgb(0x48a834), rgb(0x389028), rgb(0x2e7020)},
     1,
     rgb(0x4a2c14),
     {rgb(0xc89050), rgb(0xa06c34), rgb(0x6a4420)},
     rgb(0xd8c890),
     {rgb(0x707070), rgb(0x303030), rgb(0x3a6ad0)}},
    {"level_sewer",
     sewer_solid,
     sewer_wall,
     {rgb(0x90d850), rgb(0x70c040), rgb(0x50a030), rgb(0x3c8028), 0},
     1,
     rgb(0x1c221c),
     {rgb(0x8a8a80), rgb(0x68685e), rgb(0x404038)},
     rgb(0x505048),
     {rgb(0x606860), rgb(0x282c28), rgb(0x4a6a4a)}},
    {"level_harbor",
     harbor_solid,
     harbor_wall,
     {rgb(0xe0b878), rgb(0xc89858), rgb(0xa87840), rgb(0x4a2e18), 0},
     0,
     rgb(0x3a2410),
     {rgb(0xc89858), rgb(0xa07040), rgb(0x5a3a1c)},
     rgb(0xe0d0a0),
     {rgb(0x8a8a8a), rgb(0x3a3a3a), rgb(0x2a5a8a)}},
    {"level_desert",
     desert_solid,
     desert_wall,
     {rgb(0xfff0c0), rgb(0xf8e0a0), rgb(0xf0d088), rgb(0xe8c478), 0},
     0,
     rgb(0x9a7438),
     {rgb(0xd0a060), rgb(0xa87840), rgb(0x6a4a20)},
     rgb(0xe8d8a8),
     {rgb(0xa09070), rgb(0x504430), rgb(0xb06830)}},
    {"level_cave",
     cave_solid,
     cave_wall,
     {rgb(0xa49aaa), rgb(0x8a8090), rgb(0x6a8a50), rgb(0x4a6a3c), 0},
     1,
     rgb(0x241e28),
     {rgb(0x9a7a50), rgb(0x7a5a36), rgb(0x4a3420)},
     rgb(0xb0a080),
     {rgb(0x8a8090), rgb(0x3a3440), rgb(0x605868)}},
    {"level_factory",
     factory_solid,
     factory_wall,
     {rgb(0xf0c020), rgb(0x202020), rgb(0xf0c020), rgb(0x202020), 0},
     0,
     rgb(0x30343a),
     {rgb(0xc0c8d0), rgb(0x8a929a), rgb(0x4a5058)},
     rgb(0x909aa4),
     {rgb(0xb0b8c0), rgb(0x303438), rgb(0xd0a020)}},
    {"level_carnival",
     carnival_solid,
     carnival_wall,
     {rgb(0xfff080), rgb(0xf0c030), rgb(0xd09820), rgb(0x8a5a10), 0},
     0,
     rgb(0x5a1018),
     {rgb(0x60b0f0), rgb(0x3080d0), rgb(0x1a4a80)},
     rgb(0xf0c030),
     {rgb(0xf0e8d8), rgb(0xd02838), rgb(0x6a2a8a)}},
};

// ---- Piece descriptions ------------------------------------------------------------------------

enum Kind { K_SOLID, K_BGWALL, K_BGFLOOR, K_BRIDGE, K_BELT_BOTTOM };
// Bit flags, combined with |.
constexpr int E_T = 1, E_B = 2, E_L = 4, E_R = 8, E_C = 16;  // exposed sides and the inner corner

// For K_BGFLOOR the type field is 0 or 1. draw_bgfloor does not read it, so the quarter and edges
// alone shape that drawing.
struct Piece {
    Kind kind;
    int type;     // collision type whose surface the piece shows (solid pieces)
    int quarter;  // 0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right
    int edges;
};

// make_theme pairs entry i with tile_piece_keys[i], so the order here decides which drawing each
// named key receives. main checks only the count. The table holds 110 entries: 20 solid, 50 slope,
// 20 back wall, 12 one-way floor, 4 bridge and 4 belt bottom.
std::vector<Piece> piece_table() {
    std::vector<Piece> p;
    const auto add = [&](Kind k, int type, int q, int e) { p.push_back({k, type, q, e}); };
    for (int q = 0; q < 4; ++q) add(K_SOLID, 1, q, 0);  // inside
    add(K_SOLID, 1, 0, E_T | E_L);
    add(K_SOLID, 1, 0, E_T);  // floor
    add(K_SOLID, 1, 1, E_T);
    add(K_SOLID, 1, 1, E_T | E_R);
    add(K_SOLID, 1, 2, E_B | E_L);
    add(K_SOLID, 1, 2, E_B);  // ceiling
    add(K_SOLID, 1, 3, E_B);
    add(K_SOLID, 1, 3, E_B | E_R);
    add(K_SOLID, 1, 0, E_L);
    add(K_SOLID, 1, 2, E_L);  // wall
    add(K_SOLID, 1, 1, E_R);
    add(K_SOLID, 1, 3, E_R);
    for (int q = 0; q < 4; ++q) add(K_SOLID, 1, q, E_C);  // corner
    // The two slope sections, by the upper and lower half of the ramp.
    for (int s = 0; s < 2; ++s) {
        // up is the slope half whose surface lies in rows 0 to 15 (types 2 and 4). low's surface
        // lies in rows 16 to 31 (types 3 and 5), so low's top quarters would be empty and only its
        // bottom quarters appear.
        const int up = s == 0 ? 2 : 4, low = s == 0 ? 3 : 5;
        add(K_SOLID, up, 0, 0);
        add(K_SOLID, up, 1, 0);
        add(K_SOLID, up, 2, 0);
        add(K_SOLID, up, 3, 0);
        add(K_SOLID, low, 2, 0);
        add(K_SOLID, low, 3, 0);
        add(K_SOLID, 1, 0, 0);
        add(K_SOLID, 1, 1, 0);
        add(K_SOLID, up, 0, E_L);
        add(K_SOLID, up, 1, E_R);
        add(K_SOLID, up, 2, E_L);
        add(K_SOLID, up, 3, E_R);
        add(K_SOLID, low, 2, E_L);
        add(K_SOLID, low, 3, E_R);
        add(K_SOLID, 1, 0, E_L);
        add(K_SOLID, 1, 1, E_R);
        add(K_SOLID, up, 2, E_B | E_L);
        add(K_SOLID, up, 2, E_B);
        add(K_SOLID, up, 3, E_B);
        add(K_SOLID, up, 3, E_B | E_R);
        add(K_SOLID, low, 2, E_B | E_L);
        if (s == 0) {
            add(K_SOLID, low, 2, E_B);
            add(K_SOLID, low, 3, E_B);
            add(K_SOLID, up, 2, E_C);
            add(K_SOLID, low, 2, E_C);
        } else {
            // The second section overwrites the just-added (low, 2, E_B | E_L) entry. Its list
            // then ends with low's plain bottom pieces, a bottom-right outlined piece and the
            // inner corners on quarter 3, keeping the same 25 entries as the first section.
            p.back() = {K_SOLID, low, 2, E_B};
            add(K_SOLID, low, 3, E_B);
            add(K_SOLID, low, 3, E_B | E_R);
            add(K_SOLID, up, 3, E_C);
            add(K_SOLID, low, 3, E_C);
        }
    }
    for (int q = 0; q < 4; ++q) add(K_BGWALL, 0, q, 0);
    add(K_BGWALL, 0, 0, E_T | E_L);
    add(K_BGWALL, 0, 0, E_T);
    add(K_BGWALL, 0, 1, E_T);
    add(K_BGWALL, 0, 1, E_T | E_R);
    add(K_BGWALL, 0, 2, E_B | E_L);
    add(K_BGWALL, 0, 2, E_B);
    add(K_BGWALL, 0, 3, E_B);
    add(K_BGWALL, 0, 3, E_B | E_R);
    add(K_BGWALL, 0, 0, E_L);
    add(K_BGWALL, 0, 2, E_L);
    add(K_BGWALL, 0, 1, E_R);
    add(K_BGWALL, 0, 3, E_R);
    for (int q = 0; q < 4; ++q) add(K_BGWALL, 0, q, E_C);
    // One-way floors: type 0 has open space above, 1 a wall above; E_L / E_R mark a free end and
    // E_C the end that meets a wall.
    add(K_BGFLOOR, 0, 0, E_C);
    add(K_BGFLOOR, 0, 0, 0);
    add(K_BGFLOOR, 0, 1, 0);
    add(K_BGFLOOR, 0, 1, E_C);
    add(K_BGFLOOR, 1, 0, E_C);
    add(K_BGFLOOR, 1, 0, 0);
    add(K_BGFLOOR, 1, 1, 0);
    add(K_BGFLOOR, 1, 1, E_C);
    add(K_BGFLOOR, 0, 0, E_L);
    add(K_BGFLOOR, 1, 0, E_L);
    add(K_BGFLOOR, 0, 1, E_R);
    add(K_BGFLOOR, 1, 1, E_R);
    add(K_BRIDGE, 0, 0, 0);
    add(K_BRIDGE, 0, 1, 0);
    add(K_BRIDGE, 0, 0, E_L);
    add(K_BRIDGE, 0, 1, E_R);
    add(K_BELT_BOTTOM, 0, 2, E_L);
    add(K_BELT_BOTTOM, 0, 2, 0);
    add(K_BELT_BOTTOM, 0, 3, 0);
    add(K_BELT_BOTTOM, 0, 3, E_R);
    return p;
}

// Gives the first ground row of cell column x; draw_solid leaves the rows above it empty. Types 2
// and 4 span rows 0 to 15 and types 3 and 5 span rows 16 to 31. For example, type 3 at x = 31
// gives 16 + 15 = 31 and type 4 at x = 0 gives 15. Every other type is solid from row 0.
int surface(int type, int x) {
    switch (type) {
        case 2:
            return x / 2;
        case 3:
            return 16 + x / 2;
        case 4:
            return 15 - x / 2;
        case 5:
            return 31 - x / 2;
        default:
            return 0;
    }
}

// Works in cell coordinates X and Y, so texture, outlines and slope all line up across the four
// quarters. Quarter 3, for instance, reads cell pixels 16 to 31 on both axes.
Canvas draw_solid(const Theme &t, const Piece &p) {
    Canvas c(Q, Q);
    const int ox = (p.quarter & 1) * Q, oy = (p.quarter & 2) ? Q : 0;
    const bool sloped = p.type != 1;
    for (int y = 0; y < Q; ++y)
        for (int x = 0; x < Q; ++x) {
            const int X = ox + x, Y = oy + y, s = surface(p.type, X);
            // Pixels above the surface are skipped and never set.
            if (Y < s) continue;
            uint32_t col = t.solid(X, Y);
            // Outlines are two pixels deep: the outer one is the theme's edge colour and the inner
            // one is darkened. These run before the surface band, so on a top edge the band wins.
            if ((p.edges & E_L) && X < 2) col = X == 0 ? t.edge : shade(col, -40);
            if ((p.edges & E_R) && X > 29) col = X == 31 ? t.edge : shade(col, -40);
            if ((p.edges & E_B) && Y > 29) col = Y == 31 ? t.edge : shade(col, -50);
            if (p.edges & E_C) {
                // Mirrors the coordinates so that cx + cy < 3 always marks the small triangle at
                // the cell's outer corner inside this quarter. Bottom quarters get the edge colour
                // there and top quarters the surface colour.
                const int cx = (p.quarter & 1) ? 31 - X : X, cy = (p.quarter & 2) ? 31 - Y : Y;
                if (cx + cy < 3) col = (p.quarter & 2) ? t.edge : t.top[1];
            }
            // Sloped pieces always get a surface band, measured from their slanted surface. Flat
            // pieces get one only with E_T.
            if (sloped || (p.edges & E_T)) {
                int band = 4;
                // The ragged depth of 3 to 5 rows depends on X alone, so each column's band depth
                // is the same in every piece of a theme.
                if (t.top_ragged) band = 3 + (noise(X, 0, 21) % 3);
                const int depth = Y - s;
                if (depth < band) {
                    // Depths of 4 or more reuse top[3]. For example, in the park theme with a band
                    // of 5, depth 4 takes top[3], and top[4] then replaces it as the band's last
                    // row.
                    int d = depth < 4 ? depth : 3;
                    if (!t.top[d]) d = 3;
                    col = t.top[d];
                    if (t.top[4] && depth == band - 1) col = t.top[4];
                    // Replaces the band with diagonal stripes 3 pixels wide, stepping one column
                    // per row.
                    if (t.folder == std::string("level_factory"))
                        col = ((X + depth) / 3) & 1 ? rgb(0x202020) : rgb(0xf0c020);
                }
            }
            c.set(x, y, col);
        }
    return c;
}

// Lightens the top and left edges and darkens the bottom and right ones, giving a raised bevel lit
// from the upper left. E_C darkens the 2 x 2 pixels at the cell's outer corner in this quarter.
Canvas draw_bgwall(const Theme &t, const Piece &p) {
    Canvas c(Q, Q);
    const int ox = (p.quarter & 1) * Q, oy = (p.quarter & 2) ? Q : 0;
    for (int y = 0; y < Q; ++y)
        for (int x = 0; x < Q; ++x) {
            const int X = ox + x, Y = oy + y;
            uint32_t col = t.wall(X, Y);
            if ((p.edges & E_T) && Y < 2) col = shade(col, Y == 0 ? 40 : 20);
            if ((p.edges & E_B) && Y > 29) col = shade(col, -30);
            if ((p.edges & E_L) && X < 2) col = shade(col, X == 0 ? 30 : 15);
            if ((p.edges & E_R) && X > 29) col = shade(col, -30);
            if (p.edges & E_C) {
                const int cx = (p.quarter & 1) ? 31 - X : X, cy = (p.quarter & 2) ? 31 - Y : Y;
                if (cx < 2 && cy < 2) col = shade(col, -30);
            }
            c.set(x, y, col);
        }
    return c;
}

uint32_t plank_pixel(const Theme &t, int X, int Y) {
    // A plank is 6 rows: a light top row, a dark row 5, a dark joint at X = 15 and X = 31, and
    // grain from noise 3 pixels wide.
    if (Y == 0) return t.plank[0];
    if (Y == 5) return t.plank[2];
    if (X % 16 == 15) return t.plank[2];
    return noise(X / 3, Y, 31) < 50 ? shade(t.plank[1], -10) : t.plank[1];
}

// Draws only the top half of a cell, with quarters 0 and 1 and y taken as the cell row. A 6-row
// plank sits over the wall texture, with a 2-row shadow beneath it.
Canvas draw_bgfloor(const Theme &t, const Piece &p) {
    Canvas c(Q, Q);
    const int ox = (p.quarter & 1) * Q;
    for (int y = 0; y < Q; ++y)
        for (int x = 0; x < Q; ++x) {
            const int X = ox + x;
            uint32_t col = y < 6 ? plank_pixel(t, X, y) : t.wall(X, y);
            if (y >= 6 && y < 8) col = shade(col, -40);  // the plank's shadow on the wall
            const bool end = (p.edges & (E_L | E_R | E_C)) != 0;
            const bool at_end = (p.quarter == 0 && X < 2) || (p.quarter == 1 && X > 29);
            // At the outer two columns, E_C darkens both plank and wall where the floor meets a
            // wall. A free end (E_L or E_R) caps the plank in its dark colour and lightens the
            // wall below.
            if (end && at_end) {
                if (p.edges & E_C)
                    col = shade(col, -40);
                else if (y < 6)
                    col = t.plank[2];
                else
                    col = shade(col, 25);
            }
            c.set(x, y, col);
        }
    return c;
}

// Starts every pixel at 0, so only the rope, hangers, planks and end posts are drawn. Hangers hang
// from row 1 to the planks every 8 pixels. Planks fill rows 3 to 8 with a one-pixel gap every 8
// pixels and a dark nail on row 5.
Canvas draw_bridge(const Theme &t, const Piece &p) {
    Canvas c(Q, Q);
    const int ox = (p.quarter & 1) * Q;
    for (int y = 0; y < Q; ++y)
        for (int x = 0; x < Q; ++x) {
            const int X = ox + x;
            const bool post = ((p.edges & E_L) && X < 3) || ((p.edges & E_R) && X > 28);
            uint32_t col = 0;
            // The post test runs first, so at a free end a post 3 wide and 12 tall covers the rope
            // and planks.
            if (post && y < 12) {
                col = (X == 0 || X == 31) ? t.plank[2] : t.plank[1];
                if (y == 0) col = t.plank[0];
            } else if (y == 1) {
                col = t.rope;
            } else if (y == 2 && X % 8 == 3) {
                col = t.rope;
            } else if (y >= 3 && y <= 8 && X % 8 != 7) {
                col = y == 3 ? t.plank[0] : y == 8 ? t.plank[2] : t.plank[1];
                if (X % 8 == 0 && y == 5) col = shade(t.plank[2], -20);
            }
            c.set(x, y, col);
        }
    return c;
}

// The conveyor's housing: a rounded capsule 32 pixels high, cut at the cell's free ends.
bool belt_inside(int X, int Y, bool left_end, bool right_end) {
    const int r = 16;
    if (left_end && X < r) {
        const int dx = X - r, dy = Y - r;
        if (dx * dx + dy * dy > r * r) return false;
    }
    if (right_end && X > 31 - r) {
        const int dx = X - (31 - r), dy = Y - r;
        if (dx * dx + dy * dy > r * r) return false;
    }
    return true;
}

uint32_t belt_pixel(const Theme &t, int X, int Y, int local_x, bool left_end, bool right_end, int shift) {
    if (!belt_inside(X, Y, left_end, right_end)) return 0;
    // The tread is the outer ring: the top four and bottom four rows, the outer 3 columns of each
    // free end, and the shifted test against the rounded end.
    const bool tread = Y < 4 || Y > 27 ||
                       !belt_inside(X + (left_end ? 3 : 0) - (right_end ? 3 : 0), Y, left_end, right_end) ||
                       (left_end && X < 3) || (right_end && X > 28);
    if (tread) {
        // Diagonal stripes with a period of 8, 4 light and 4 dark, run along local_x + Y. The
        // double modulo keeps the phase in 0..7 when shift is negative: local_x 0, Y 0, shift -3
        // gives -3, then 5, which is dark. Using piece-local x still joins neighbouring pieces,
        // because 16 is a multiple of 8.
        const int phase = ((local_x + Y + shift) % 8 + 8) % 8;
        return phase < 4 ? t.belt[0] : t.belt[1];
    }
    uint32_t col = t.belt[2];
    // Rows 4 and 5 are lit and rows 26 and 27 are shaded, so the housing between the treads looks
    // rounded.
    if (Y == 4 || Y == 5) col = shade(col, 40);
    if (Y == 26 || Y == 27) col = shade(col, -40);
    return col;
}

// One top frame of a belt: part 0 left end, 1 middle, 2 right end; `dir` -1 moves the treads left.
Canvas draw_belt_top(const Theme &t, int part, int frame, int dir) {
    // The left and middle parts read cell columns 0 to 15 and the right part reads columns 16 to
    // 31. The middle part has no ends, so it is a plain band.
    Canvas c(Q, Q);
    const int ox = part == 2 ? Q : 0;
    // Each frame moves the tread stripes one pixel, so eight frames walk through one full 8-pixel
    // period and loop.
    const int shift = -dir * frame;
    for (int y = 0; y < Q; ++y)
        for (int x = 0; x < Q; ++x) {
            const int X = ox + x;
            uint32_t col = belt_pixel(t, X, y, x, part == 0, part == 2, shift);
            // Turning rollers in the ends and bolts along the middle.
            if (col && y >= 6 && part != 1) {
                const int cx = part == 0 ? 14 : 17, dx = X - cx, dy = y - 14;
                // The roller is a disc of radius 5 (25 = 5 * 5) around (14 or 17, 14).
                if (dx * dx + dy * dy <= 25) {
                    const double a = std::atan2(double(dy), double(dx)) - dir * frame * (3.14159265 / 8.0);
                    // Four quarter sectors alternate colours and turn by pi / 8 per frame. That
                    // pattern repeats every pi, so eight frames also loop. The frame term is at
                    // most 7 pi / 8, so a / (pi / 2) stays within -3.75..3.75, and adding 8 keeps
                    // floor() and & 1 positive.
                    const int spoke = int(std::floor(a / (3.14159265 / 2.0) + 8.0)) & 1;
                    col = spoke ? t.belt[0] : t.belt[1];
                }
            }
            if (col && part == 1 && y == 12 && (x == 4 || x == 12)) col = t.belt[0];
            c.set(x, y, col);
        }
    return c;
}

// Draws the lower half of the cell, so Y = Q + y. The shift is 0, so the bottom is the same in
// every frame; only the top pieces animate.
Canvas draw_belt_bottom(const Theme &t, const Piece &p) {
    Canvas c(Q, Q);
    const int ox = (p.quarter & 1) * Q;
    for (int y = 0; y < Q; ++y)
        for (int x = 0; x < Q; ++x) {
            const int X = ox + x, Y = Q + y;
            uint32_t col = belt_pixel(t, X, Y, x, (p.edges & E_L) != 0, (p.edges & E_R) != 0, 0);
            if (col && Y == 20 && (x == 4 || x == 12)) col = t.belt[0];
            c.set(x, y, col);
        }
    return c;
}

// Cleared by any failed save or tiles write. main then returns 1 and writes no stamp.
bool ok = true;

void save(const std::string &folder, const std::string &name, const Canvas &c) {
    if (!canvas_save(c, folder, name, "tileart")) ok = false;
}

// Walks the named keys in order and starts a new [section] each time the section name changes.
// Keys of one section therefore need to be adjacent, or the section is written twice. Each key
// line names an image called section_key, which is saved at the same step.
void make_theme(const std::string &graphics, const Theme &t, const std::vector<Piece> &pieces) {
    const std::string folder = graphics + "/" + t.folder;
    std::string ini = std::string("# Made by tools/tileart: the tile pieces of ") + t.folder + ".\n";
    // section begins with no text, so the first key opens its own header.
    const char *section = "";
    for (int i = 0; i < TILE_PIECE_NAMED; ++i) {
        const TilePieceKey &k = tile_piece_keys[i];
        if (std::string(section) != k.section) {
            section = k.section;
            ini += std::string("\n[") + section + "]\n";
        }
        const std::string name = std::string(k.section) + "_" + k.key;
        ini += std::string(k.key) + " = " + name + "\n";
        const Piece &p = pieces[size_t(i)];
        switch (p.kind) {
            case K_SOLID:
                save(folder, name, draw_solid(t, p));
                break;
            case K_BGWALL:
                save(folder, name, draw_bgwall(t, p));
                break;
            case K_BGFLOOR:
                save(folder, name, draw_bgfloor(t, p));
                break;
            case K_BRIDGE:
                save(folder, name, draw_bridge(t, p));
                break;
            case K_BELT_BOTTOM:
                save(folder, name, draw_belt_bottom(t, p));
                break;
        }
    }
    static constexpr const char *PARTS[3] = {"left", "middle", "right"};
    // Belt 0 gets dir -1, so its treads move left, and belt 1 moves right. Keys number frames from
    // 1, while draw_belt_top receives them from 0.
    for (int belt = 0; belt < 2; ++belt) {
        ini += std::string("\n[") + tile_belt_sections[belt] + "]\n";
        for (int part = 0; part < 3; ++part)
            for (int n = 1; n <= TILE_BELT_FRAME_COUNT; ++n) {
                const std::string key = std::string(PARTS[part]) + "_" + std::to_string(n);
                const std::string name = std::string(tile_belt_sections[belt]) + "_" + key;
                ini += key + " = " + name + "\n";
                save(folder, name, draw_belt_top(t, part, n - 1, belt == 0 ? -1 : 1));
            }
    }
    // The tiles file is written after every image of the theme. Opening it in binary keeps the
    // "\n" line ends as written. Checking the stream afterwards catches both a failed open and a
    // failed write.
    std::ofstream out(folder + "/tiles", std::ios::binary);
    out << ini;
    if (!out) {
        std::fprintf(stderr, "tileart: cannot write %s/tiles\n", folder.c_str());
        ok = false;
    }
}

// ---- Heads-up display --------------------------------------------------------------------------

Canvas draw_heart(bool on) {
    // A 14 x 12 mask, drawn at offset (1, 2) inside the 16 x 16 canvas.
    static constexpr const char *SHAPE[12] = {
        "..XXX....XXX..", ".XXXXX..XXXXX.", "XXXXXXXXXXXXXX", "XXXXXXXXXXXXXX", "XXXXXXXXXXXXXX", ".XXXXXXXXXXXX.",
        ".XXXXXXXXXXXX.", "..XXXXXXXXXX..", "...XXXXXXXX...", "....XXXXXX....", ".....XXXX.....", "......XX......",
    };
    Canvas c(16, 16);
    for (int y = 0; y < 12; ++y)
        for (int x = 0; x < 14; ++x) {
            if (SHAPE[y][x] != 'X') continue;
            uint32_t col = on ? rgb(0xe02030) : rgb(0x505058);
            // The lower rows and the right shoulder use the darker tone, and three pixels near the
            // upper left are the highlight. The "off" heart uses greys in the same pattern.
            if (y > 6 || (y > 3 && x > 9)) col = on ? rgb(0xb01828) : rgb(0x404048);
            if ((y == 1 && (x == 2 || x == 3)) || (y == 2 && x == 2)) col = on ? rgb(0xffb0b0) : rgb(0x8a8a94);
            c.set(x + 1, y + 2, col);
        }
    c.outline(rgb(on ? 0x400810 : 0x18181c));  // so the hearts show on bright backgrounds
    return c;
}

Canvas draw_star(bool on) {
    Canvas c(16, 16);
    // Pixels are tested at their centres (+0.5). The angle is measured from straight up, so a = 0
    // is a point. Over each 72-degree span the allowed radius runs linearly from outer at a point
    // to inner at a notch. Straight up gives k = 0 and r = 7.5, and 36 degrees gives k = 1 and r =
    // 3.2.
    const double cx = 8.0, cy = 8.5, outer = 7.5, inner = 3.2;
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x) {
            const double dx = x + 0.5 - cx, dy = y + 0.5 - cy;
            double a = std::atan2(dx, -dy);
            if (a < 0) a += 2 * 3.14159265;
            const double seg = 2 * 3.14159265 / 10.0;
            const double k = std::fmod(a, 2 * seg) / seg;  // 0 at a point, 1 at a notch
            const double t = k <= 1 ? k : 2 - k;
            const double r = outer + (inner - outer) * t;
            if (std::sqrt(dx * dx + dy * dy) > r) continue;
            uint32_t col = on ? rgb(0x3c8cff) : rgb(0x404048);
            // Only the lit star gets the highlight, on its upper-left quarter.
            if (on && dx < 0 && dy < 0) col = rgb(0x9cd0ff);
            c.set(x, y, col);
        }
    c.outline(rgb(on ? 0x0c2050 : 0x141418));
    return c;
}

Canvas draw_pause(bool lit) {
    Canvas c(32, 24);
    const uint32_t rim = lit ? rgb(0xfff0a0) : rgb(0x707078), fill = lit ? rgb(0xd0a020) : rgb(0x303038);
    const uint32_t bar = lit ? rgb(0xffffff) : rgb(0x9090a0);
    for (int y = 0; y < 24; ++y)
        for (int x = 0; x < 32; ++x) {
            // The 2 x 2 corners are cut away except their innermost pixel, which is drawn as rim,
            // rounding the frame.
            const bool corner = (x < 2 || x > 29) && (y < 2 || y > 21) && !((x == 1 || x == 30) && (y == 1 || y == 22));
            if (corner) continue;
            const bool border = x == 0 || x == 31 || y == 0 || y == 23 || ((x == 1 || x == 30) && (y == 1 || y == 22));
            uint32_t col = border ? rim : fill;
            // Two bars, each 3 wide and 12 tall, at columns 11 to 13 and 18 to 20.
            if (y >= 6 && y <= 17 && ((x >= 11 && x <= 13) || (x >= 18 && x <= 20))) col = bar;
            c.set(x, y, col);
        }
    return c;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: %s <graphics folder> <stamp file>\n", argv[0]);
        return 1;
    }
    const std::string graphics = argv[1];
    const std::vector<Piece> pieces = piece_table();
    // make_theme indexes pieces by key index, so a count mismatch stops the program before
    // anything is drawn.
    if (pieces.size() != size_t(TILE_PIECE_NAMED)) {
        std::fprintf(stderr, "tileart: %zu piece descriptions for %d pieces\n", pieces.size(), TILE_PIECE_NAMED);
        return 1;
    }
    for (const Theme &t : THEMES) make_theme(graphics, t, pieces);
    const std::string hud = graphics + "/hud";
    save(hud, "health_off", draw_heart(false));
    save(hud, "health_on", draw_heart(true));
    save(hud, "star_off", draw_star(false));
    save(hud, "star_on", draw_star(true));
    save(hud, "pause_dim", draw_pause(false));
    save(hud, "pause_lit", draw_pause(true));
    // The stamp is written only when every image and every tiles file was saved. The exit code
    // also reports whether the stamp itself was written.
    if (!ok) return 1;
    std::ofstream stamp(argv[2]);
    stamp << "tileart\n";
    return stamp ? 0 : 1;
}
