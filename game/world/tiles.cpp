// Tile joining and drawing. The pieces are chosen once per cell when a level loads (and again around
// cells that explosions change), so drawing is only lookups: at most four images per cell and layer.
#include "game/world/tiles.h"

#include <cstdio>
#include <initializer_list>

#include "engine/core/ini.h"
#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/sprite.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/world/level.h"
#include "game/world/object.h"

// Entry i names the image of piece number i, and the join code stores these numbers directly:
// solid pieces are 0 to 19, the two slope groups 20 to 44 and 45 to 69, background walls 70 to 89,
// background floors 90 to 101, bridges 102 to 105 and belt bottoms 106 to 109, for 110 entries in
// all.
const TilePieceKey tile_piece_keys[TILE_PIECE_NAMED] = {
    {"solid", "inside_1"},   {"solid", "inside_2"},       {"solid", "inside_3"},       {"solid", "inside_4"},
    {"solid", "floor_1"},    {"solid", "floor_2"},        {"solid", "floor_3"},        {"solid", "floor_4"},
    {"solid", "ceiling_1"},  {"solid", "ceiling_2"},      {"solid", "ceiling_3"},      {"solid", "ceiling_4"},
    {"solid", "wall_1"},     {"solid", "wall_2"},         {"solid", "wall_3"},         {"solid", "wall_4"},
    {"solid", "corner_1"},   {"solid", "corner_2"},       {"solid", "corner_3"},       {"solid", "corner_4"},
#define VEK_SLOPE_KEYS(S)                                                                                           \
    {S, "floor_1"}, {S, "floor_2"}, {S, "floor_3"}, {S, "floor_4"}, {S, "floor_5"}, {S, "floor_6"}, {S, "floor_7"}, \
        {S, "floor_8"}, {S, "wall_1"}, {S, "wall_2"}, {S, "wall_3"}, {S, "wall_4"}, {S, "wall_5"}, {S, "wall_6"},   \
        {S, "wall_7"}, {S, "wall_8"}, {S, "ceiling_1"}, {S, "ceiling_2"}, {S, "ceiling_3"}, {S, "ceiling_4"},       \
        {S, "ceiling_5"}, {S, "ceiling_6"}, {S, "ceiling_7"}, {S, "corner_1"}, {                                    \
        S, "corner_2"                                                                                               \
    }
    VEK_SLOPE_KEYS("nwse"),  VEK_SLOPE_KEYS("nesw"),
#undef VEK_SLOPE_KEYS
    {"bgwall", "inside_1"},  {"bgwall", "inside_2"},      {"bgwall", "inside_3"},      {"bgwall", "inside_4"},
    {"bgwall", "top_1"},     {"bgwall", "top_2"},         {"bgwall", "top_3"},         {"bgwall", "top_4"},
    {"bgwall", "bottom_1"},  {"bgwall", "bottom_2"},      {"bgwall", "bottom_3"},      {"bgwall", "bottom_4"},
    {"bgwall", "side_1"},    {"bgwall", "side_2"},        {"bgwall", "side_3"},        {"bgwall", "side_4"},
    {"bgwall", "corner_1"},  {"bgwall", "corner_2"},      {"bgwall", "corner_3"},      {"bgwall", "corner_4"},
    {"bgfloor", "top_1"},    {"bgfloor", "top_2"},        {"bgfloor", "top_3"},        {"bgfloor", "top_4"},
    {"bgfloor", "inside_1"}, {"bgfloor", "inside_2"},     {"bgfloor", "inside_3"},     {"bgfloor", "inside_4"},
    {"bgfloor", "side_1"},   {"bgfloor", "side_2"},       {"bgfloor", "side_3"},       {"bgfloor", "side_4"},
    {"bridge", "inside_1"},  {"bridge", "inside_2"},      {"bridge", "side_1"},        {"bridge", "side_2"},
    {"belt_bottom", "left"}, {"belt_bottom", "inside_1"}, {"belt_bottom", "inside_2"}, {"belt_bottom", "right"},
};

// The section for belt 0 and belt 1 in the theme's tiles file; belt 0 fills the first
// TILE_BELT_FRAME_COUNT rows of belt_frames, belt 1 the rows after them.
const char *const tile_belt_sections[2] = {"belt_left", "belt_right"};

namespace {

// One row per animation frame of each of the two belts.
constexpr int BELT_TRIPLES = 2 * TILE_BELT_FRAME_COUNT;
constexpr int QUARTER_PIXELS = 16;
constexpr int MARK_PIXELS = 8;

// Holds only pointers into the theme's sprite set; nothing here is freed, so resetting it just
// forgets them.
struct TilesState {
    // Indexed by piece number; the three slots from TILE_PIECE_BELT_LEFT and the three from
    // TILE_PIECE_BELT_RIGHT are rewritten on each level_draw_front call with the current belt
    // frame.
    const Sprite *pieces[TILE_PIECE_COUNT];
    // Each row holds the left, middle and right part of one belt frame, in the order of the keys
    // level_load_tiles reads.
    const Sprite *belt_frames[BELT_TRIPLES][3];
};

TilesState tiles;

// Sets of collision types as bit masks; types above 15 are in none of them.
constexpr uint16_t set_of(std::initializer_list<int> types) {
    uint16_t mask = 0;
    // Each type sets its own bit, so set_of({1, 12}) gives bits 1 and 12 (0x1002).
    for (int t : types) mask = uint16_t(mask | (1u << t));
    return mask;
}
// The type < 16 test keeps the shift inside the 16-bit mask, so larger types are never members.
constexpr bool in(uint16_t set, unsigned type) { return type < 16 && ((set >> type) & 1u); }

constexpr uint16_t SET_WALL = set_of({1, 6, 7, 8, 9, 10, 11, 12});
constexpr uint16_t SET_BACKGROUND = set_of({6, 7, 8, 9, 10, 11});
constexpr uint16_t SET_SOLID = set_of({1, 12});
constexpr uint16_t SET_PIXELS = set_of({1, 2, 3, 4, 5, 8, 9, 10, 11, 12});
constexpr uint16_t SET_TOP_SOLID = set_of({1, 2, 4, 8, 10, 12});
constexpr uint16_t SET_NWSE_2 = set_of({3, 9});
constexpr uint16_t SET_NESW_2 = set_of({5, 11});
constexpr uint16_t SET_JOIN_LEFT = set_of({1, 2, 4, 5, 8, 10, 11, 12});  // solid at a cell's right edge
constexpr uint16_t SET_JOIN_RIGHT = set_of({1, 2, 3, 4, 8, 9, 10, 12});  // solid at a cell's left edge
constexpr uint16_t SET_TOP_LEFT_FLOOR = set_of({1, 4, 10, 12});
constexpr uint16_t SET_TOP_RIGHT_FLOOR = set_of({1, 2, 8, 12});
constexpr uint16_t SET_MARK_OPEN = set_of({0, 6, 12});

// Bit 0 of a quarter selects the right side and bit 1 the bottom; around and draw_quarters both
// rely on this.
enum Quarter : int { Q_TOP_LEFT = 0, Q_TOP_RIGHT = 1, Q_BOTTOM_LEFT = 2, Q_BOTTOM_RIGHT = 3 };

// The types around one quarter: V above or below, H left or right, D diagonal.
struct Around {
    unsigned v, h, d;
};

unsigned type_at(int column, int row) { return level_cell_at_tile(column, row)->type; }

// For Q_TOP_LEFT (dx = -1, dy = -1), v is the cell above, h the cell to the left and d the cell
// above-left; for Q_BOTTOM_RIGHT they are below, right and below-right.
Around around(int column, int row, int quarter) {
    const int dx = (quarter & 1) ? 1 : -1;
    const int dy = (quarter & 2) ? 1 : -1;
    return {type_at(column, row + dy), type_at(column + dx, row), type_at(column + dx, row + dy)};
}

uint8_t bgwall_piece(int q, Around n) {
    // Rows are chosen below by which neighbours are walls; columns are the quarter.
    static constexpr uint8_t rows[5][4] = {
        {70, 71, 72, 73}, {86, 87, 88, 89}, {82, 84, 83, 85}, {75, 76, 79, 80}, {74, 77, 78, 81},
    };
    const bool v = in(SET_WALL, n.v), h = in(SET_WALL, n.h), d = in(SET_WALL, n.d);
    // Both sides and the diagonal walled gives row 0; both sides walled with only the diagonal
    // open gives row 1; only v walled gives row 2, only h row 3, neither row 4.
    const int row = v ? (h ? (d ? 0 : 1) : 2) : (h ? 3 : 4);
    return rows[row][q];
}

uint8_t bgfloor_piece(int q, Around n) {
    // Only two columns, because join_full calls this just for the two top quarters.
    static constexpr uint8_t rows[6][2] = {{95, 96}, {94, 97}, {99, 101}, {91, 92}, {90, 93}, {98, 100}};
    // A neighbouring TILE_FLOOR_BG continues the floor (0), any other wall closes it (1), anything
    // else leaves it open (2); a wall above then picks the first three rows, no wall the last
    // three. Example: wall above and a floor neighbour to the left gives rows[0][0], piece 95.
    const int h = n.h == TILE_FLOOR_BG ? 0 : in(SET_WALL, n.h) ? 1 : 2;
    return rows[(in(SET_WALL, n.v) ? 0 : 3) + h][q];
}

// Top quarters look at what lies above, bottom quarters at what lies below; the diagonal only
// decides between an inside piece and a corner once both v and h join.
uint8_t solid_piece(int q, Around n) {
    switch (q) {
        case Q_TOP_LEFT:
            if (in(SET_TOP_SOLID, n.v)) {
                if (in(SET_SOLID, n.h)) return in(SET_JOIN_LEFT, n.d) ? 0 : 16;
                // A rising slope beside the cell counts as the end of the wall, so it gets the
                // corner piece rather than the side wall 12.
                if (n.h == TILE_NESW_1 || n.h == TILE_NESW_1_BG) return 16;
                return 12;
            }
            // Above is a slope half rather than something flat, so the slope groups' own joining
            // pieces are used.
            if (in(SET_NWSE_2, n.v)) return in(SET_TOP_LEFT_FLOOR, n.h) ? 26 : 34;
            if (in(SET_NESW_2, n.v)) return in(SET_TOP_LEFT_FLOOR, n.h) ? 51 : 59;
            // Nothing solid above: a floor piece, 5 when the left neighbour carries the floor on,
            // 4 when the floor ends here.
            return in(SET_TOP_LEFT_FLOOR, n.h) ? 5 : 4;
        case Q_TOP_RIGHT:
            if (in(SET_TOP_SOLID, n.v)) {
                if (in(SET_SOLID, n.h)) return in(SET_JOIN_RIGHT, n.d) ? 1 : 17;
                if (n.h == TILE_NWSE_1 || n.h == TILE_NWSE_1_BG) return 17;
                return 14;
            }
            if (in(SET_NWSE_2, n.v)) return in(SET_TOP_RIGHT_FLOOR, n.h) ? 27 : 35;
            if (in(SET_NESW_2, n.v)) return in(SET_TOP_RIGHT_FLOOR, n.h) ? 52 : 60;
            return in(SET_TOP_RIGHT_FLOOR, n.h) ? 6 : 7;
        case Q_BOTTOM_LEFT:
            if (in(SET_SOLID, n.v)) {
                if (in(SET_JOIN_LEFT, n.h)) return in(SET_SOLID, n.d) ? 2 : 18;
                return 13;
            }
            return in(SET_JOIN_LEFT, n.h) ? 9 : 8;
        default:
            if (in(SET_SOLID, n.v)) {
                if (in(SET_JOIN_RIGHT, n.h)) return in(SET_SOLID, n.d) ? 3 : 19;
                return 15;
            }
            return in(SET_JOIN_RIGHT, n.h) ? 10 : 11;
    }
}

// Front pieces of the four slope halves, by the plain type 2 to 5 (a background twin uses its plain
// twin's pieces).
uint8_t slope_piece(unsigned plain, int q, Around n) {
    // Worked out once for all four slope types; which of them count depends on the quarter below.
    const bool v_solid = in(SET_SOLID, n.v);
    const bool h_pixels = in(SET_PIXELS, n.h);
    const bool d_solid = in(SET_SOLID, n.d);
    switch (plain) {
        case TILE_NWSE_1:
            switch (q) {
                case Q_TOP_LEFT:
                    return in(SET_TOP_LEFT_FLOOR, n.h) ? 20 : 28;
                case Q_TOP_RIGHT:
                    return in(SET_JOIN_RIGHT, n.h) ? 21 : 29;
                case Q_BOTTOM_LEFT:
                    if (v_solid) return in(SET_JOIN_LEFT, n.h) ? (d_solid ? 22 : 43) : 30;
                    return in(SET_JOIN_LEFT, n.h) ? 37 : 36;
                default:
                    if (v_solid) return h_pixels ? 23 : 31;
                    return h_pixels ? 38 : 39;
            }
        case TILE_NWSE_2:
            switch (q) {
                case Q_TOP_LEFT:
                case Q_TOP_RIGHT:
                    // This half draws nothing in its top quarters.
                    return TILE_PIECE_NONE;
                case Q_BOTTOM_LEFT:
                    if (v_solid) return h_pixels ? (d_solid ? 24 : 44) : 32;
                    return h_pixels ? 41 : 40;
                default:
                    if (v_solid) return h_pixels ? 25 : 33;
                    return 42;
            }
        case TILE_NESW_1:
            switch (q) {
                case Q_TOP_LEFT:
                    return in(SET_JOIN_LEFT, n.h) ? 45 : 53;
                case Q_TOP_RIGHT:
                    return in(SET_TOP_RIGHT_FLOOR, n.h) ? 46 : 54;
                case Q_BOTTOM_LEFT:
                    if (v_solid) return h_pixels ? 47 : 55;
                    return h_pixels ? 62 : 61;
                default:
                    if (v_solid) return in(SET_JOIN_RIGHT, n.h) ? (d_solid ? 48 : 68) : 56;
                    return in(SET_JOIN_RIGHT, n.h) ? 63 : 64;
            }
        default:  // TILE_NESW_2
            switch (q) {
                case Q_TOP_LEFT:
                case Q_TOP_RIGHT:
                    return TILE_PIECE_NONE;
                case Q_BOTTOM_LEFT:
                    // Unlike the other bottom-left cases, a floor in the diagonal cell can also
                    // stand in for h.
                    if (v_solid) return (h_pixels || in(SET_TOP_LEFT_FLOOR, n.d)) ? 49 : 57;
                    return 65;
                default:
                    if (v_solid) return h_pixels ? (d_solid ? 50 : 69) : 58;
                    return h_pixels ? 66 : 67;
            }
    }
}

void join_full(MapCell *cell, int column, int row) {
    // Clearing first keeps pieces from a previous join off the cell when its type has changed, and
    // leaves types without a case (default) drawing nothing.
    for (int q = 0; q < 4; ++q) cell->front[q] = cell->base[q] = TILE_PIECE_NONE;
    const unsigned type = cell->type;
    Around n[4];
    for (int q = 0; q < 4; ++q) n[q] = around(column, row, q);
    switch (type) {
        case TILE_SOLID:
        case TILE_HIDDEN:
            for (int q = 0; q < 4; ++q) {
                cell->front[q] = solid_piece(q, n[q]);
                // A background wall is drawn behind a solid quarter only where a background cell
                // sits above, below or beside it, so it shows through around the solid edge.
                if (in(SET_BACKGROUND, n[q].v) || in(SET_BACKGROUND, n[q].h)) cell->base[q] = bgwall_piece(q, n[q]);
            }
            break;
        case TILE_NWSE_1:
        case TILE_NWSE_2:
        case TILE_NESW_1:
        case TILE_NESW_2:
        case TILE_NWSE_1_BG:
        case TILE_NWSE_2_BG:
        case TILE_NESW_1_BG:
        case TILE_NESW_2_BG: {
            const bool background = type >= TILE_NWSE_1_BG;
            // A background twin sits at the same distance from TILE_NWSE_1_BG as its plain type
            // does from TILE_NWSE_1, so subtracting that gap gives the plain type whose front
            // pieces it shares.
            const unsigned plain = background ? type - (TILE_NWSE_1_BG - TILE_NWSE_1) : type;
            for (int q = 0; q < 4; ++q) {
                cell->front[q] = slope_piece(plain, q, n[q]);
                if (background) cell->base[q] = bgwall_piece(q, n[q]);
            }
            break;
        }
        case TILE_EMPTY_BG:
            for (int q = 0; q < 4; ++q) cell->base[q] = bgwall_piece(q, n[q]);
            break;
        case TILE_FLOOR_BG:
            // Only the top quarters get floor pieces; the bottom half of the cell is background
            // wall.
            cell->base[Q_TOP_LEFT] = bgfloor_piece(Q_TOP_LEFT, n[Q_TOP_LEFT]);
            cell->base[Q_TOP_RIGHT] = bgfloor_piece(Q_TOP_RIGHT, n[Q_TOP_RIGHT]);
            cell->base[Q_BOTTOM_LEFT] = bgwall_piece(Q_BOTTOM_LEFT, n[Q_BOTTOM_LEFT]);
            cell->base[Q_BOTTOM_RIGHT] = bgwall_piece(Q_BOTTOM_RIGHT, n[Q_BOTTOM_RIGHT]);
            break;
        case TILE_BRIDGE:
            cell->front[Q_TOP_LEFT] = n[Q_TOP_LEFT].h == TILE_BRIDGE ? 102 : 104;
            cell->front[Q_TOP_RIGHT] = n[Q_TOP_RIGHT].h == TILE_BRIDGE ? 103 : 105;
            break;
        case TILE_BELT_LEFT:
        case TILE_BELT_RIGHT: {
            // The belt's front pieces point at the three swappable slots, which level_draw_front
            // refills each frame, so a joined belt animates without being rejoined.
            const uint8_t frames = type == TILE_BELT_LEFT ? TILE_PIECE_BELT_LEFT : TILE_PIECE_BELT_RIGHT;
            const bool left_joins = n[Q_TOP_LEFT].h == type;
            const bool right_joins = n[Q_TOP_RIGHT].h == type;
            // Slot +0 is the belt's left end and +1 its middle; the right quarter uses +2, its
            // right end, when the belt does not continue to the right. Example: a lone belt cell
            // gets left end and right end, one in the middle of a run gets the middle part twice.
            cell->front[Q_TOP_LEFT] = uint8_t(frames + (left_joins ? 1 : 0));
            cell->front[Q_TOP_RIGHT] = uint8_t(frames + (right_joins ? 1 : 2));
            cell->front[Q_BOTTOM_LEFT] = left_joins ? 107 : 106;
            cell->front[Q_BOTTOM_RIGHT] = right_joins ? 108 : 109;
            break;
        }
        default:
            break;
    }
}

void join_audio(MapCell *cell, int column, int row) {
    // In this mode front holds mark numbers instead of piece numbers: 0 is no mark, and
    // level_draw_base turns the others into colours through AUDIO_MARK_COLORS.
    for (uint8_t &f : cell->front) f = 0;
    const unsigned t = cell->type;
    const auto open = [&](int dc, int dr) { return in(SET_MARK_OPEN, type_at(column + dc, row + dr)); };
    const auto is = [&](int dc, int dr, unsigned a, unsigned b) {
        const unsigned n = type_at(column + dc, row + dr);
        return n == a || n == b;
    };
    switch (t) {
        case TILE_SOLID:
        case TILE_BELT_LEFT:
        case TILE_BELT_RIGHT:
            // An outer corner is marked only where both the side and the vertical neighbour are
            // open: 4 on top corners, 5 on bottom ones.
            if (open(-1, 0) && open(0, -1)) cell->front[Q_TOP_LEFT] = 4;
            if (open(1, 0) && open(0, -1)) cell->front[Q_TOP_RIGHT] = 4;
            if (open(-1, 0) && open(0, 1)) cell->front[Q_BOTTOM_LEFT] = 5;
            if (open(1, 0) && open(0, 1)) cell->front[Q_BOTTOM_RIGHT] = 5;
            break;
        case TILE_NWSE_1:
        case TILE_NWSE_1_BG:
            // A slope half is marked with 6 at its end unless its matching half continues
            // diagonally; example: a TILE_NWSE_1 cell with TILE_NWSE_2 or TILE_NWSE_2_BG
            // above-left gets no mark.
            if (!is(-1, -1, TILE_NWSE_2, TILE_NWSE_2_BG)) cell->front[Q_TOP_LEFT] = 6;
            break;
        case TILE_NWSE_2:
        case TILE_NWSE_2_BG:
            if (!is(1, 1, TILE_NWSE_1, TILE_NWSE_1_BG)) cell->front[Q_BOTTOM_RIGHT] = 6;
            break;
        case TILE_NESW_1:
        case TILE_NESW_1_BG:
            if (!is(1, -1, TILE_NESW_2, TILE_NESW_2_BG)) cell->front[Q_TOP_RIGHT] = 6;
            break;
        case TILE_NESW_2:
        case TILE_NESW_2_BG:
            if (!is(-1, 1, TILE_NESW_1, TILE_NESW_1_BG)) cell->front[Q_BOTTOM_LEFT] = 6;
            break;
        case TILE_FLOOR_BG:
        case TILE_BRIDGE:
            if (open(-1, 0)) cell->front[Q_TOP_LEFT] = 4;
            if (open(1, 0)) cell->front[Q_TOP_RIGHT] = 4;
            break;
        default:
            break;
    }
}

// Pulls a coordinate into 0 to size - 1; size 0 gives -1 and then 0.
int clamp_coordinate(int value, int size) {
    if (value >= size) value = size - 1;
    return value < 0 ? 0 : value;
}

bool audio_mode() { return (settings.flags & FLAG_AUDIO_MODE) != 0; }

// Calls `fn(cell, sx, sy)` for every visible cell, from one cell above and left of the view when
// `margin` is set.
template <typename Fn>
void for_visible_cells(bool margin, Fn fn) {
    const int extra = margin ? LEVEL_CELL_PIXELS : 0;
    const int first_row = (game_camera.y >> 5) - (margin ? 1 : 0);
    const int first_column = (game_camera.x >> 5) - (margin ? 1 : 0);
    int row = first_row;
    for (int sy = -(game_camera.y & 31) - extra; sy < screen_height; sy += LEVEL_CELL_PIXELS, ++row) {
        int column = first_column;
        for (int sx = -(game_camera.x & 31) - extra; sx < screen_width; sx += LEVEL_CELL_PIXELS, ++column)
            fn(*level_cell_at_tile(column, row), sx, sy);
    }
}

// The four pieces of a cell, each with one corner on the cell centre.
void draw_quarters(const uint8_t pieces[4], int sx, int sy) {
    const int mx = sx + QUARTER_PIXELS, my = sy + QUARTER_PIXELS;
    for (int q = 0; q < 4; ++q) {
        const Sprite *image = level_tile_piece(pieces[q]);
        if (!image) continue;
        const int x = (q & 1) ? mx : mx - image->width;
        const int y = (q & 2) ? my : my - image->height;
        draw_sprite(image, x, y, 0);
    }
}

// The colour of an audio-mode mark: the fixed visible table, nothing for 0 or a value beyond it.
bool mark_colour(unsigned value, uint32_t *colour) {
    // The bound comes from the size of the array, so a mark number beyond the table is dropped
    // rather than read.
    if (value == 0 || value >= sizeof AUDIO_MARK_COLORS / sizeof AUDIO_MARK_COLORS[0]) return false;
    *colour = AUDIO_MARK_COLORS[value];
    return true;
}

}  // namespace

// Only this one cell is rejoined; its neighbours keep their pieces, and a coordinate past the map
// edge rejoins the nearest edge cell.
void level_autojoin(int column, int row) {
    uint16_t width = 0, height = 0;
    level_get_map_size(&width, &height);
    column = clamp_coordinate(column, width);
    row = clamp_coordinate(row, height);
    MapCell *cell = level_cell_at_tile(column, row);
    // The choice follows the current setting, so the values in front have the meaning of the mode
    // active when the cell was last joined.
    if (audio_mode()) {
        join_audio(cell, column, row);
    } else {
        join_full(cell, column, row);
    }
}

void level_load_tiles() {
    // Clearing first means a bad theme or a missing key leaves null pieces, which drawing skips,
    // rather than sprites of a previous level.
    tiles = {};
    const SpriteSet *theme_set = level_get_theme_set();
    const int theme = level_get_theme();
    // An out-of-range theme would index level_theme_folders past its end; the level then has no
    // tile images.
    if (theme < 0 || theme >= THEME_COUNT) return;
    char path[96];
    std::snprintf(path, sizeof path, "%s/tiles", level_theme_folders[theme]);
    IniFile *file = ini_load(path);
    // Piece i is found by the section and key of tile_piece_keys[i] in the theme's tiles file.
    for (int i = 0; i < TILE_PIECE_NAMED; ++i)
        tiles.pieces[i] =
            spriteset_find_sprite(theme_set, ini_get(file, tile_piece_keys[i].section, tile_piece_keys[i].key, ""));
    static constexpr const char *PARTS[3] = {"left_%u", "middle_%u", "right_%u"};
    for (unsigned n = 1; n <= TILE_BELT_FRAME_COUNT; ++n)
        for (int belt = 0; belt < 2; ++belt)
            for (int part = 0; part < 3; ++part) {
                char key[16];
                std::snprintf(key, sizeof key, PARTS[part], n);
                // Example: n = 3, belt 1 and part 1 read key "middle_3" of "belt_right" into row 2
                // + TILE_BELT_FRAME_COUNT, column 1.
                tiles.belt_frames[n - 1 + belt * TILE_BELT_FRAME_COUNT][part] =
                    spriteset_find_sprite(theme_set, ini_get(file, tile_belt_sections[belt], key, ""));
            }
    ini_free(file);
}

void level_free_tiles() { tiles = {}; }

// Out-of-range indexes and pieces that didn't load both give null, which draw_quarters skips.
const Sprite *level_tile_piece(int index) {
    if (index < 0 || index >= TILE_PIECE_COUNT) return nullptr;
    return tiles.pieces[index];
}

const Sprite *level_belt_frame(int frame, int part) {
    if (frame < 0 || frame >= BELT_TRIPLES || part < 0 || part > 2) return nullptr;
    return tiles.belt_frames[frame][part];
}

void level_draw_base() {
    if (audio_mode()) {
        // In audio mode the base layer shows the marks stored in front instead of pieces.
        for_visible_cells(false, [](const MapCell &cell, int sx, int sy) {
            // Offsets put each 8-pixel mark in the outer corner of its quarter: 0 or 24, and 24 +
            // MARK_PIXELS closes the cell at 32 pixels.
            static constexpr int CORNER[4][2] = {{0, 0}, {24, 0}, {0, 24}, {24, 24}};
            for (int q = 0; q < 4; ++q) {
                uint32_t colour;
                if (!mark_colour(cell.front[q], &colour)) continue;
                const int x = sx + CORNER[q][0], y = sy + CORNER[q][1];
                draw_fill_rect(x, y, x + MARK_PIXELS - 1, y + MARK_PIXELS - 1, colour);
            }
        });
        return;
    }
    for_visible_cells(false, [](const MapCell &cell, int sx, int sy) { draw_quarters(cell.base, sx, sy); });
}

void level_draw_overlay() {
    const bool audio = audio_mode();
    const AnimFrame *frame = audio ? nullptr : level_obstruction_frame();
    // Without an obstruction image there is nothing to draw in picture mode; audio mode draws
    // plain rectangles and needs none.
    if (!audio && (!frame || !frame->image)) return;
    for_visible_cells(false, [&](const MapCell &cell, int sx, int sy) {
        if (!(cell.flags & CELL_OBSTRUCTION)) return;
        if (audio) {
            // In audio mode the whole cell is filled with mark colour 1.
            draw_fill_rect(sx, sy, sx + LEVEL_CELL_PIXELS - 1, sy + LEVEL_CELL_PIXELS - 1, AUDIO_MARK_COLORS[1]);
        } else {
            // The frame's offsets are measured from its anchor, which is placed on the cell
            // centre, 16 pixels in.
            draw_sprite(frame->image, sx + 16 - frame->x_offset, sy + 16 - frame->y_offset, 0);
        }
    });
}

void level_draw_front() {
    // In audio mode front holds marks, which level_draw_base has drawn already.
    if (audio_mode()) return;
    // The mask keeps the frame number in 0 to 7, and belt 1's frames are read
    // TILE_BELT_FRAME_COUNT rows further on.
    const int k = game_step_frac(int((game_frame_counter * 384u) / 2)) & 7;
    for (int part = 0; part < 3; ++part) {
        tiles.pieces[TILE_PIECE_BELT_LEFT + part] = tiles.belt_frames[k][part];
        tiles.pieces[TILE_PIECE_BELT_RIGHT + part] = tiles.belt_frames[k + TILE_BELT_FRAME_COUNT][part];
    }
    // The margin draws one more row and column above and left of the view, so the overhang of
    // large pieces in those cells still shows.
    for_visible_cells(true, [](const MapCell &cell, int sx, int sy) { draw_quarters(cell.front, sx, sy); });
}
