// Tile joining (the pieces each neighbourhood gives, for every collision type, in full and audio
// mode), the tile passes over a small fixture theme (golden frame, belt frames, audio-mode marks,
// obstruction overlay), and the shipped themes' tiles files against their images.
#include "game/world/tiles.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/ini.h"
#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/image.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "tests/engine/core/data_tree.h"
#include "tests/engine/media/media_fixture.h"
#include "vektest.h"

namespace {

using Quad = std::array<int, 4>;
// Shorthand for the no-piece value, so each expected quarter row below stays short.
constexpr int N = TILE_PIECE_NONE;

// One character a cell: '.' empty, '#' solid, a b c d the slope halves 2 to 5, A B C D their
// background twins, 'e' empty_bg, '=' floor_bg, 'h' hidden, '-' bridge, '<' '>' belts, '!' type 200.
uint8_t tile_of(char ch) {
    // A character's position in this string is the collision type it gives, so '.' is 0, '#' is 1,
    // 'h' is 12, '-' is 13 and '>' is 15.
    static const std::string order = ".#abcde=ABCDh-<>";
    // '!' is not in the string, so it is handled first and gives a type beyond every listed one.
    if (ch == '!') return 200;
    const size_t i = order.find(ch);
    // Any character not in the string falls back to type 0, the empty cell.
    return i == std::string::npos ? 0 : uint8_t(i);
}

// Builds a level from text rows, one cell per character, as the editor would, and leaves only the
// map cells behind for the checks.
void build(const std::vector<std::string> &rows) {
    LevelData d{};
    // Width comes from the first row alone and cells are pushed row after row, so every row must
    // have the same length or the grid goes out of line.
    d.width = uint16_t(rows[0].size());
    d.height = uint16_t(rows.size());
    // The TileDraw fixture writes its pieces under graphics/level_virtual, and the draw tests show
    // this theme loads them.
    d.theme = THEME_VIRTUAL;
    for (const std::string &row : rows)
        for (char ch : row) d.cells.push_back(LevelCell{tile_of(ch), 0, 0});
    // Cases build level after level in one process; the checkpoint is cleared before each build.
    level_clear_checkpoint();
    level_build(d, LEVEL_FROM_EDITOR, nullptr);
    // Whatever objects the build placed are removed, so only the joined cells remain.
    object_delete_all();
}

// Copies the four front piece indices of the cell at tile (c, r) into a Quad, so one comparison
// checks and prints all four.
Quad front_of(int c, int r) {
    const MapCell *cell = level_cell_at_tile(c, r);
    return {cell->front[0], cell->front[1], cell->front[2], cell->front[3]};
}
// The same for the base layer, which is drawn before the overlay and the front.
Quad base_of(int c, int r) {
    const MapCell *cell = level_cell_at_tile(c, r);
    return {cell->base[0], cell->base[1], cell->base[2], cell->base[3]};
}

// One neighbourhood: the map rows, the cell to inspect, and its expected front and base quarters.
struct JoinCase {
    const char *name;
    std::vector<std::string> rows;
    int column, row;
    Quad front, base;
};

// Each case rebuilds its own map, and a failure message names the case and which layer differed.
void run_join_cases(const std::vector<JoinCase> &cases) {
    for (const JoinCase &c : cases) {
        build(c.rows);
        EXPECT_EQ(front_of(c.column, c.row), c.front) << c.name << " (front)";
        EXPECT_EQ(base_of(c.column, c.row), c.base) << c.name << " (base)";
    }
    // The level is freed once, after the last case.
    level_free();
}

// Quarters run top-left, top-right, bottom-left, bottom-right. In "wall facing left" only entries
// 0 and 2 leave the inside values, becoming 12 and 13. A map edge counts as more of the same cell,
// so column 0 sees solid to its left.
TEST(TileJoin, SolidAndHiddenNeighbourhoods) {
    run_join_cases({
        {"isolated solid: floor and ceiling ends", {"...", ".#.", "..."}, 1, 1, {4, 7, 8, 11}, {N, N, N, N}},
        {"solid among solid: inside", {"###", "###", "###"}, 1, 1, {0, 1, 2, 3}, {N, N, N, N}},
        {"hidden joins like solid", {"...", ".h.", "..."}, 1, 1, {4, 7, 8, 11}, {N, N, N, N}},
        {"hidden among solid", {"###", "#h#", "###"}, 1, 1, {0, 1, 2, 3}, {N, N, N, N}},
        {"column 0 is its own left neighbour", {"##.", "##.", "##."}, 0, 1, {0, 1, 2, 3}, {N, N, N, N}},
        {"floor in a row", {"...", "###", "###"}, 1, 1, {5, 6, 2, 3}, {N, N, N, N}},
        {"inner corner top-left", {".##", "###", "###"}, 1, 1, {16, 1, 2, 3}, {N, N, N, N}},
        {"inner corners at the bottom", {"###", "###", ".#."}, 1, 1, {0, 1, 18, 19}, {N, N, N, N}},
        {"wall facing left", {".##", ".##", ".##"}, 1, 1, {12, 1, 13, 3}, {N, N, N, N}},
        {"wall facing right", {"##.", "##.", "##."}, 1, 1, {0, 14, 2, 15}, {N, N, N, N}},
        {"ceiling in a row", {"###", "###", "..."}, 1, 1, {0, 1, 9, 10}, {N, N, N, N}},
        {"ceiling ends", {"###", ".#.", "..."}, 1, 1, {12, 14, 8, 11}, {N, N, N, N}},
        {"beside a rising slope: corner", {"###", "c##", "###"}, 1, 1, {16, 1, 2, 3}, {N, N, N, N}},
        {"beside a falling slope: corner", {"###", "##a", "###"}, 1, 1, {0, 17, 2, 3}, {N, N, N, N}},
        {"under a falling ramp's lower half", {".b.", "###", "###"}, 1, 1, {26, 27, 2, 3}, {N, N, N, N}},
        {"under it with open sides", {".b.", ".#.", "###"}, 1, 1, {34, 35, 13, 15}, {N, N, N, N}},
        {"under a rising ramp's lower half", {".d.", "###", "###"}, 1, 1, {51, 52, 2, 3}, {N, N, N, N}},
        {"under it with open sides", {".d.", ".#.", "###"}, 1, 1, {59, 60, 13, 15}, {N, N, N, N}},
        {"background wall all round: base inside", {"eee", "e#e", "eee"}, 1, 1, {4, 7, 8, 11}, {70, 71, 72, 73}},
        {"background only to the left", {"...", "e#.", "..."}, 1, 1, {4, 7, 8, 11}, {75, N, 79, N}},
        {"solid neighbours alone give no base", {"###", "###", "###"}, 1, 1, {0, 1, 2, 3}, {N, N, N, N}},
    });
}

// A lower slope half leaves both top quarters at N and fills only the bottom pair, while an upper
// half fills all four. Capitals are the background twins: they join like their plain twins and
// also take a base.
TEST(TileJoin, SlopeNeighbourhoods) {
    run_join_cases({
        {"falling ramp, upper half", {".....", ".ab..", "#####"}, 1, 1, {28, 21, 30, 23}, {N, N, N, N}},
        {"falling ramp, lower half", {".....", ".ab..", "#####"}, 2, 1, {N, N, 24, 33}, {N, N, N, N}},
        {"falling ramp joined on both sides", {"#....", "#ab##", "#####"}, 1, 1, {20, 21, 22, 23}, {N, N, N, N}},
        {"upper half over a gap: inner corner", {"#....", "#ab..", ".####"}, 1, 1, {20, 21, 43, 23}, {N, N, N, N}},
        {"lower half with its floor cut: corner", {".....", ".ab..", "#.###"}, 2, 1, {N, N, 44, 33}, {N, N, N, N}},
        {"floating falling ramp", {".....", ".ab..", "....."}, 1, 1, {28, 21, 36, 38}, {N, N, N, N}},
        {"floating falling ramp, lower half", {".....", ".ab..", "....."}, 2, 1, {N, N, 41, 42}, {N, N, N, N}},
        {"lone lower half", {"...", ".b.", "..."}, 1, 1, {N, N, 40, 42}, {N, N, N, N}},
        {"lone upper half", {"...", ".a.", "..."}, 1, 1, {28, 29, 36, 39}, {N, N, N, N}},
        {"rising ramp, lower half", {".....", ".dc..", "#####"}, 1, 1, {N, N, 49, 50}, {N, N, N, N}},
        {"rising ramp, upper half", {".....", ".dc..", "#####"}, 2, 1, {45, 54, 47, 56}, {N, N, N, N}},
        {"rising ramp joined on both sides", {"....#", "##dc#", "#####"}, 3, 1, {45, 46, 47, 48}, {N, N, N, N}},
        {"rising upper half over a gap: corner", {"....#", "..dc#", "####."}, 3, 1, {45, 46, 47, 68}, {N, N, N, N}},
        {"rising lower half with its floor cut: corner",
         {".....", ".dc..", "##.##"},
         1,
         1,
         {N, N, 49, 69},
         {N, N, N, N}},
        {"rising lower half, open left, floor only ahead",
         {".....", ".d...", ".####"},
         1,
         1,
         {N, N, 57, 58},
         {N, N, N, N}},
        {"floating rising ramp", {".....", ".dc..", "....."}, 2, 1, {45, 54, 62, 64}, {N, N, N, N}},
        {"floating rising ramp, lower half", {".....", ".dc..", "....."}, 1, 1, {N, N, 65, 66}, {N, N, N, N}},
        {"lone rising upper half", {"...", ".c.", "..."}, 1, 1, {53, 54, 61, 64}, {N, N, N, N}},
        {"lone rising lower half", {"...", ".d.", "..."}, 1, 1, {N, N, 65, 67}, {N, N, N, N}},
        {"background twin joins like its plain twin, with a wall behind",
         {"eee", "eAe", "###"},
         1,
         1,
         {28, 29, 30, 31},
         {70, 71, 72, 73}},
        {"background twins of the other halves", {"eee", "eBe", "eee"}, 1, 1, {N, N, 40, 42}, {70, 71, 72, 73}},
        {"background rising halves", {"...", "DC.", "..."}, 1, 1, {45, 54, 62, 64}, {75, 77, 79, 81}},
    });
}

// Background walls and one-way floors fill only the base, bridges only the two top front quarters,
// and belts all four front quarters. A belt_left next to a belt_right counts as an end, not a
// middle.
TEST(TileJoin, BackgroundBridgeAndBelts) {
    run_join_cases({
        {"lone background wall", {"...", ".e.", "..."}, 1, 1, {N, N, N, N}, {74, 77, 78, 81}},
        {"background wall inside", {"eee", "eee", "eee"}, 1, 1, {N, N, N, N}, {70, 71, 72, 73}},
        {"background corner and sides", {".e.", "ee.", "..."}, 1, 1, {N, N, N, N}, {86, 84, 79, 81}},
        {"a top-row cell is its own upper neighbour", {"###", "...", "..."}, 1, 0, {0, 1, 9, 10}, {N, N, N, N}},
        {"one-way floor in a row over a wall", {"...", "===", "eee"}, 1, 1, {N, N, N, N}, {91, 92, 72, 73}},
        {"lone one-way floor", {"...", ".=.", "..."}, 1, 1, {N, N, N, N}, {98, 100, 78, 81}},
        {"one-way floor between walls, wall above", {"eee", "#=#", "..."}, 1, 1, {N, N, N, N}, {94, 97, 79, 80}},
        {"one-way floor in a row, wall above", {"eee", "===", "..."}, 1, 1, {N, N, N, N}, {95, 96, 79, 80}},
        {"one-way floor with open ends, wall above", {"eee", ".=.", "..."}, 1, 1, {N, N, N, N}, {99, 101, 78, 81}},
        {"one-way floor next to solid", {"...", "#=#", "..."}, 1, 1, {N, N, N, N}, {90, 93, 79, 80}},
        {"bridge left end", {".....", ".---.", "....."}, 1, 1, {104, 103, N, N}, {N, N, N, N}},
        {"bridge middle", {".....", ".---.", "....."}, 2, 1, {102, 103, N, N}, {N, N, N, N}},
        {"bridge right end", {".....", ".---.", "....."}, 3, 1, {102, 105, N, N}, {N, N, N, N}},
        {"belt_left left end", {".....", ".<<<.", "....."}, 1, 1, {110, 111, 106, 108}, {N, N, N, N}},
        {"belt_left middle", {".....", ".<<<.", "....."}, 2, 1, {111, 111, 107, 108}, {N, N, N, N}},
        {"belt_left right end", {".....", ".<<<.", "....."}, 3, 1, {111, 112, 107, 109}, {N, N, N, N}},
        {"belt_left beside belt_right is an end", {"....", ".<>.", "...."}, 1, 1, {110, 112, 106, 109}, {N, N, N, N}},
        {"belt_right middle", {".....", ".>>>.", "....."}, 2, 1, {114, 114, 107, 108}, {N, N, N, N}},
        {"lone belt_right", {"...", ".>.", "..."}, 1, 1, {113, 115, 106, 109}, {N, N, N, N}},
        {"empty cell", {"###", "#.#", "###"}, 1, 1, {N, N, N, N}, {N, N, N, N}},
        {"type 200 gets nothing", {"###", "#!#", "###"}, 1, 1, {N, N, N, N}, {N, N, N, N}},
    });
}

// In audio mode the front holds mark numbers instead of pieces. The drawing test shows they index
// AUDIO_MARK_COLORS: the isolated solid's {4, 4, 5, 5} draws colour 4 in its top corners and 5 in
// its bottom ones.
TEST(TileJoin, AudioModeCornerMarks) {
    // Defaults first, so the audio flag is the only setting that differs from the other join
    // tests.
    settings_defaults();
    settings.flags |= FLAG_AUDIO_MODE;
    // The base is left as the load made it (zero).
    constexpr Quad Z = {0, 0, 0, 0};
    run_join_cases({
        {"isolated solid: every corner", {"...", ".#.", "..."}, 1, 1, {4, 4, 5, 5}, Z},
        {"open above and left only", {"e..", "e#h", "##."}, 1, 1, {4, 4, 0, 0}, Z},
        {"solid among solid: none", {"###", "###", "###"}, 1, 1, Z, Z},
        {"belt ends", {".....", ".<<>.", "#####"}, 1, 1, {4, 0, 0, 0}, Z},
        {"falling slope upper half", {"...", ".a.", "..."}, 1, 1, {6, 0, 0, 0}, Z},
        {"upper half below a lower half: no mark", {"b..", ".a.", "..."}, 1, 1, Z, Z},
        {"falling slope lower half", {"...", ".b.", "..."}, 1, 1, {0, 0, 0, 6}, Z},
        {"lower half above an upper half: no mark", {"...", ".b.", "..a"}, 1, 1, Z, Z},
        {"rising slope upper half", {"...", ".C.", "..."}, 1, 1, {0, 6, 0, 0}, Z},
        {"rising lower half", {"...", ".d.", "..."}, 1, 1, {0, 0, 6, 0}, Z},
        {"rising lower half above an upper half: none", {"...", ".d.", "c.."}, 1, 1, Z, Z},
        {"one-way floor ends", {"...", ".=-", "..."}, 1, 1, {4, 0, 0, 0}, Z},
        {"bridge end", {"...", "=-.", "..."}, 1, 1, {0, 4, 0, 0}, Z},
        {"hidden, empty_bg and empty: none", {"...", "heh", "..."}, 1, 1, Z, Z},
        {"type 200: none", {"...", ".!.", "..."}, 1, 1, Z, Z},
    });
    // The flag lives in the shared settings, so it is cleared for the tests that follow.
    settings_defaults();
}

TEST(TileJoin, RejoinAfterAChangeAndClampedCoordinates) {
    settings_defaults();
    build({"...", ".#.", "..."});
    // The type is changed in place, with no rejoin; only the level_autojoin call below updates the
    // quarters.
    level_cell_at_tile(0, 1)->type = TILE_SOLID;
    level_autojoin(1, 1);
    // With (0, 1) now solid, the left-hand quarters of (1, 1) move from 4 and 8 to 5 and 9, and
    // the right-hand 7 and 11 stay.
    EXPECT_EQ(front_of(1, 1), (Quad{5, 7, 9, 11}));
    level_autojoin(-5, 70);  // clamped to (0, 2)
    // The clamped cell (0, 2) is still empty, so it takes no pieces.
    EXPECT_EQ(front_of(0, 2), (Quad{N, N, N, N}));
    // After (0, 2) is made solid, the same out-of-range call must join it, showing that the clamp
    // lands on that cell.
    level_cell_at_tile(0, 2)->type = TILE_SOLID;
    level_autojoin(-5, 70);
    EXPECT_EQ(front_of(0, 2)[0], 0);  // solid above and (clamped) to the left and diagonally
    // Freed before the last call, which then runs with no map at all.
    level_free();
    level_autojoin(3, 3);  // no map: harmless
}

// ---- Drawing over a fixture theme -----------------------------------------------------------------

// Each fixture piece is one flat colour with a dark dot in its top-left pixel (to show placement);
// piece i and belt frame images have colours of their own.
uint32_t piece_colour(int i) {
    // Alpha is opaque, and red and green step with i. Blue is i itself, so any two pieces below
    // 256 differ. For example, piece 4 has red 252, green 206 and blue 4.
    return 0xFF000000u | uint32_t((i * 53 + 40) & 0xFF) << 16 | uint32_t((i * 29 + 90) & 0xFF) << 8 |
           uint32_t(i & 0xFF);
}
// Red is 200 plus the part (0 left, 1 middle, 2 right), green grows by 20 per frame, and blue is
// fixed.
uint32_t belt_colour(int frame, int part) {
    return 0xFF000000u | uint32_t(200 + part) << 16 | uint32_t(frame * 20) << 8 | 0xEE;
}

// Writes a complete fixture theme into a temporary data tree. It holds one 16-by-16 image per
// named piece key, 8 frames of 3 parts for each of the two belt sections, and a tiles file naming
// them all. It then starts the tree and resets the camera, frame counter and dither.
class TileDraw : public ::testing::Test {
protected:
    void SetUp() override {
        const std::string folder = tree.base() + "/graphics/level_virtual";
        std::filesystem::create_directories(folder);
        std::string ini;
        std::string section;
        for (int i = 0; i < TILE_PIECE_NAMED; ++i) {
            // A section header is written only when the section changes from the previous key's,
            // so keys of one section that follow each other share one header.
            if (section != tile_piece_keys[i].section) {
                section = tile_piece_keys[i].section;
                ini += "[" + section + "]\n";
            }
            // Piece i is stored as p<i>.png, so its flat colour tells which key it was loaded
            // under.
            const std::string name = "p" + std::to_string(i);
            ini += std::string(tile_piece_keys[i].key) + " = " + name + "\n";
            write_image(folder + "/" + name + ".png", piece_colour(i));
        }
        const char *parts[3] = {"left", "middle", "right"};
        for (int belt = 0; belt < 2; ++belt) {
            ini += std::string("[") + tile_belt_sections[belt] + "]\n";
            // Frames are keyed left_1 to right_8. Their colours use frame index n-1 for the first
            // belt and n+7 for the second, matching level_belt_frame's 0 to 15.
            for (int n = 1; n <= 8; ++n)
                for (int part = 0; part < 3; ++part) {
                    const std::string name = "b" + std::to_string(belt) + "_" + std::to_string(n) + "_" + parts[part];
                    ini += std::string(parts[part]) + "_" + std::to_string(n) + " = " + name + "\n";
                    write_image(folder + "/" + name + ".png", belt_colour(n - 1 + 8 * belt, part));
                }
        }
        // Written last, once every image it names exists, and before the tree is started.
        std::ofstream(folder + "/tiles") << ini;
        tree.start();
        // At scale 1, screen pixel (x, y) is logical pixel (x, y), which at() reads directly.
        video_set_logical_size(320, 240, 1);
        // A zero camera, frame counter and dither make every test start from the same picture; the
        // belt frame and the golden hash both depend on them.
        game_camera = {};
        game_frame_counter = 0;
        game_dither = 0;
    }
    // Settings are reset because the audio-mode test sets a flag in the shared settings.
    void TearDown() override {
        level_free();
        settings_defaults();
    }
    // Pixel 0 is a dark dot marking the image's top-left corner, and every other pixel has the
    // flat colour, so checks read pixel 1 or a pixel one step inside.
    static void write_image(const std::string &path, uint32_t colour) {
        std::vector<uint32_t> px(16 * 16, colour);
        px[0] = 0xFF101010;
        ASSERT_EQ(image_write_png_native(path.c_str(), px.data(), 16, 16, false), 0);
    }
    static void draw_tiles() {
        draw_fill_screen(0xFF000000);
        level_draw_base();
        level_draw_overlay();
        level_draw_front();
    }
    static uint32_t at(int x, int y) { return screen_rows[y][x]; }
    vektest::DataTree tree;
};

// The map is empty, yet building it still loads every piece of the theme.
TEST_F(TileDraw, LoadsEveryPieceAndFrameByItsKey) {
    build({"............", "............", "............", "............", "............", "............",
           "............", "............"});
    for (int i = 0; i < TILE_PIECE_NAMED; ++i) {
        const Sprite *s = level_tile_piece(i);
        ASSERT_NE(s, nullptr) << i;
        // pixels[1] skips the dark dot in pixel 0.
        EXPECT_EQ(s->pixels[1], piece_colour(i)) << i;
    }
    EXPECT_EQ(level_tile_piece(TILE_PIECE_NONE), nullptr);
    // Frames 0 to 7 come from the first belt section and 8 to 15 from the second.
    for (int f = 0; f < 16; ++f)
        for (int part = 0; part < 3; ++part) EXPECT_EQ(level_belt_frame(f, part)->pixels[1], belt_colour(f, part));
}

TEST_F(TileDraw, MissingKeysAndImages) {
    // Replaces the fixture's tiles file with one naming a single image that does not exist.
    tree.write("graphics/level_virtual/tiles", "[solid]\ninside_1 = nosuchimage\n");
    build({"...", "...", "..."});
    // A key whose image is missing gives the placeholder sprite, while a key absent from the file
    // gives null, for belt frames too.
    EXPECT_EQ(level_tile_piece(0), &sprite_placeholder);
    EXPECT_EQ(level_tile_piece(1), nullptr);
    EXPECT_EQ(level_belt_frame(3, 1), nullptr);
    std::filesystem::remove(tree.base() + "/graphics/level_virtual/tiles");
    build({"...", ".#.", "..."});
    draw_tiles();  // no tiles file: nothing drawn, no fault
    // Cells are 32 pixels, made of four 16-pixel quarters, so 96 by 96 covers the whole 3-by-3 map
    // with the camera at the origin.
    for (int y = 0; y < 96; ++y)
        for (int x = 0; x < 96; ++x) ASSERT_EQ(at(x, y), 0xFF000000u);
}

// Every collision type in one small map, drawn with a camera off the cell grid; the hash pins the
// placement of every quarter (corners on the cell centres, the front pass one cell beyond the view).
TEST_F(TileDraw, GoldenFrameOfEveryTileType) {
    build({
        "e...........",
        "..#h...eee..",
        "..##..a=e=..",
        "##..ab.#ee.d",
        "##-----##dc#",
        "###<<<>>####",
        "AB.CD.#.....",
        "############",
    });
    // The obstruction flag adds the overlay pass to the golden frame.
    level_cell_at_tile(2, 1)->flags |= CELL_OBSTRUCTION;
    // A camera offset that is not a multiple of 16 shows whether the quarters are placed relative
    // to the camera.
    game_camera.x = 5;
    game_camera.y = 3;
    draw_tiles();
    // Setting the variable saves the frame as an image, so a changed hash can be looked at.
    if (std::getenv("VEK_SAVE_FRAMES"))
        (void)image_write_png_native("tiles_golden.png", screen_framebuffer, 320, 240, false);
    // The solid cell (2, 1): its top-left quarter is piece 4 (solid floor_1) at the cell's top-left.
    EXPECT_EQ(at(64 - 5 + 1, 32 - 3 + 1), piece_colour(4));
    // The dark dot lands exactly on the cell's top-left, at (64 - 5, 32 - 3).
    EXPECT_EQ(at(64 - 5, 32 - 3), 0xFF101010u);
    // The hash covers every pixel, so any change in placement or in the order of the passes alters
    // it.
    EXPECT_EQ(mediatest::fnv1a(screen_framebuffer, size_t(screen_width) * size_t(screen_height)),
              4750055897892325883ull);
}

TEST_F(TileDraw, BeltFramesAdvanceTogether) {
    // Row 2 holds belt_left in columns 1 to 3 and belt_right in columns 4 and 5, at y = 64.
    build({"........", "........", ".<<<>>..", "........", "........", "........", "........", "........"});
    game_camera = {};
    struct Case {
        uint32_t counter;
        int frame;
    };
    // Three quarters of a frame per step, wrapping after eight frames.
    const Case cases[] = {{0, 0}, {1, 0}, {2, 1}, {4, 3}, {8, 6}, {11, 0}, {13, 1}};
    for (const Case &c : cases) {
        game_frame_counter = c.counter;
        draw_tiles();
        EXPECT_EQ(at(32 + 2, 64 + 2), belt_colour(c.frame, 0)) << c.counter;       // left end
        EXPECT_EQ(at(64 + 2, 64 + 2), belt_colour(c.frame, 1)) << c.counter;       // middle
        // Column 3 is the last belt_left before a belt_right, so its right quarter (x offset 18)
        // shows the right part.
        EXPECT_EQ(at(96 + 18, 64 + 2), belt_colour(c.frame, 2)) << c.counter;      // belt_right ends it
        // belt_right draws from frames 8 to 15, the second belt section.
        EXPECT_EQ(at(128 + 2, 64 + 2), belt_colour(8 + c.frame, 0)) << c.counter;  // belt_right's own left end
        EXPECT_EQ(at(160 + 18, 64 + 2), belt_colour(8 + c.frame, 2)) << c.counter;
        // The bottom-left quarter of a belt_left end is piece 106, as in the join cases.
        EXPECT_EQ(at(32 + 2, 64 + 18), piece_colour(106)) << c.counter;  // belt_bottom left
    }
}

TEST_F(TileDraw, AudioModeDrawsVisibleMarksAndNoPieces) {
    settings.flags |= FLAG_AUDIO_MODE;
    // The isolated solid at (2, 2) draws at (64, 64), the falling upper half at (4, 2) at (128,
    // 64), and the obstructed solid at (3, 5) at (96, 160).
    build({"........", "........", "..#.a...", "........", "........", "...#....", "........", "........"});
    level_cell_at_tile(3, 5)->flags |= CELL_OBSTRUCTION;
    game_camera = {};
    draw_tiles();
    // Colour 4 in the top corners and colour 5 in the bottom ones follow the isolated solid's {4,
    // 4, 5, 5}.
    EXPECT_EQ(at(64 + 3, 64 + 3), AUDIO_MARK_COLORS[4]);
    EXPECT_EQ(at(64 + 28, 64 + 3), AUDIO_MARK_COLORS[4]);
    EXPECT_EQ(at(64 + 3, 64 + 28), AUDIO_MARK_COLORS[5]);
    EXPECT_EQ(at(64 + 16, 64 + 16), 0xFF000000u);  // only the corners
    EXPECT_EQ(at(128 + 7, 64 + 7), AUDIO_MARK_COLORS[6]);
    // The slope mark covers pixel (7, 7) of its cell but not (8, 8).
    EXPECT_EQ(at(128 + 8, 64 + 8), 0xFF000000u);
    EXPECT_EQ(at(96 + 16, 160 + 16), AUDIO_MARK_COLORS[1]);  // the obstruction fills its cell
    // The marks are opaque and far from black, so they show on the black screen.
    for (int m = 1; m < 8; ++m) {
        EXPECT_EQ(AUDIO_MARK_COLORS[m] >> 24, 0xFFu) << m;
        const uint32_t c = AUDIO_MARK_COLORS[m];
        // Red, green and blue together must reach at least 0x100.
        EXPECT_GE(((c >> 16) & 0xFF) + ((c >> 8) & 0xFF) + (c & 0xFF), 0x100u) << m;
    }
}

// ---- The shipped themes ----------------------------------------------------------------------------

TEST(TileData, EveryThemeNamesEveryPieceWithAnImageItShips) {
    namespace fs = std::filesystem;
    vektest::DataTree home;
    settings_defaults();
    // The VFS is rooted at the build output, so the real theme files are read.
    vfs_set_base_dir(VEK_OUTPUT_DIR);
    vfs_init("vek");
    for (int theme = 0; theme < THEME_COUNT; ++theme) {
        const std::string folder = std::string(VEK_OUTPUT_DIR) + "/" + level_theme_folders[theme];
        const std::string path = folder + "/tiles";
        ASSERT_TRUE(fs::exists(path)) << path;
        IniFile *ini = ini_load((std::string(level_theme_folders[theme]) + "/tiles").c_str());
        std::vector<std::string> names;
        // A missing key reads as an empty name, which the loop below rejects.
        for (const TilePieceKey &k : tile_piece_keys) names.push_back(ini_get(ini, k.section, k.key, ""));
        for (const char *section : tile_belt_sections)
            for (const char *part : {"left_", "middle_", "right_"})
                for (int n = 1; n <= 8; ++n)
                    names.push_back(ini_get(ini, section, (part + std::to_string(n)).c_str(), ""));
        ini_free(ini);
        // Forty-eight of these come from the belts (2 sections × 3 parts × 8 frames) and the rest
        // from tile_piece_keys.
        EXPECT_EQ(names.size(), 158u);
        for (const std::string &name : names) {
            ASSERT_FALSE(name.empty()) << path;
            // rfind at position 0 tests for a prefix, so no name may begin with "bg_".
            EXPECT_NE(name.rfind("bg_", 0), 0u) << name;
            EXPECT_TRUE(fs::exists(folder + "/" + name + ".png")) << folder << ": " << name;
        }
    }
    vfs_deinit();
    settings_defaults();
}

// Every shipped theme through the real loader: no piece is missing or the placeholder, and a level
// of every tile type draws (VEK_SAVE_FRAMES=1 writes theme_<n>.png to look at).
TEST(TileData, ShippedThemesLoadEveryPiece) {
    vektest::DataTree home;
    settings_defaults();
    vfs_set_base_dir(VEK_OUTPUT_DIR);
    vfs_init("vek");
    // A width of 384 is twelve 32-pixel columns, the width of the map below.
    video_set_logical_size(384, 240, 1);
    const std::vector<std::string> rows = {
        "eeeeeeeeeeee", "e..#h...eee.", "..##..a=e=..", "##..ab.#ee.d",
        "##-----##dc#", "###<<<>>####", "AB.CD.#.....", "############",
    };
    for (int theme = 0; theme < THEME_COUNT; ++theme) {
        LevelData d{};
        d.width = uint16_t(rows[0].size());
        d.height = uint16_t(rows.size());
        // The same map as the golden frame, with a full top row, built once under each theme.
        d.theme = uint8_t(theme);
        for (const std::string &row : rows)
            for (char ch : row) d.cells.push_back(LevelCell{tile_of(ch), 0, 0});
        level_clear_checkpoint();
        level_build(d, LEVEL_FROM_EDITOR, nullptr);
        object_delete_all();
        for (int i = 0; i < TILE_PIECE_NAMED; ++i) {
            const Sprite *s = level_tile_piece(i);
            ASSERT_NE(s, nullptr) << theme << " piece " << i;
            // The placeholder would mean a key names an image the loader could not find.
            EXPECT_NE(s, &sprite_placeholder) << theme << " piece " << i;
            // Every piece is one 16-pixel quarter of a 32-pixel cell.
            EXPECT_EQ(s->width, 16) << theme << " piece " << i;
        }
        for (int f = 0; f < 16; ++f)
            for (int part = 0; part < 3; ++part) {
                const Sprite *s = level_belt_frame(f, part);
                ASSERT_NE(s, nullptr);
                EXPECT_NE(s, &sprite_placeholder) << theme << " belt " << f << " " << part;
            }
        game_camera = {};
        // Only the base and front passes are drawn. No pixel is checked, so this pass only needs
        // to finish.
        draw_fill_screen(0xFF000000);
        level_draw_base();
        level_draw_front();
        if (std::getenv("VEK_SAVE_FRAMES")) {
            const std::string name = "theme_" + std::to_string(theme) + ".png";
            (void)image_write_png_native(name.c_str(), screen_framebuffer, screen_width, screen_height, false);
        }
        // Freed per theme, so the next build loads its own theme's pieces.
        level_free();
    }
    vfs_deinit();
    settings_defaults();
}

}  // namespace
