// The level file reader and writer, the map lookups and what a build does with a level.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

using Bytes = std::vector<uint8_t>;

// A well-formed file: magic, version, size, spawn, theme, then the cells (all empty).
Bytes level_file(int w, int h, int sx, int sy, int theme, size_t cells = SIZE_MAX) {
    Bytes b = {0x1A, 0x56, 0x65, 0x6B, 0x01, 0x00};
    for (int v : {w, h, sx, sy}) {
        b.push_back(uint8_t(v >> 8));
        b.push_back(uint8_t(v));
    }
    b.push_back(uint8_t(theme));
    if (cells == SIZE_MAX) cells = size_t(w) * size_t(h);
    b.resize(b.size() + 3 * cells, 0);
    return b;
}

Bytes with_cell(Bytes b, size_t index, uint8_t tile, uint8_t object, uint8_t flag) {
    b[15 + 3 * index] = tile;
    b[16 + 3 * index] = object;
    b[17 + 3 * index] = flag;
    return b;
}

TEST(LevelFile, ParseTable) {
    const Bytes good = level_file(12, 8, 11, 7, 7);
    Bytes version = good;
    version[4] = 0x00;
    version[5] = 0x01;
    Bytes magic = good;
    magic[3] = 'K';
    Bytes extra = good;
    extra.push_back(0xEE);
    struct Case {
        const char *name;
        Bytes bytes;
        int result;
    };
    const Case cases[] = {
        {"12 x 8 with the spawn in the last cell", good, LEVEL_OK},
        {"bytes after the last cell are ignored", extra, LEVEL_OK},
        {"object 0 with flag 1", with_cell(good, 5, 0, 0, 1), LEVEL_OK},
        {"collision type 200 is stored as read", with_cell(good, 5, 200, 0, 0), LEVEL_OK},
        {"object 68", with_cell(good, 95, 1, 68, 1), LEVEL_OK},
        {"empty file", Bytes{}, LEVEL_SHORT},
        {"bad magic", magic, LEVEL_BAD_MAGIC},
        {"version 00 01", version, LEVEL_BAD_VERSION},
        {"11 columns", level_file(11, 8, 0, 0, 0), LEVEL_TOO_SMALL},
        {"7 rows", level_file(12, 7, 0, 0, 0), LEVEL_TOO_SMALL},
        {"spawn column 12", level_file(12, 8, 12, 0, 0), LEVEL_BAD_SPAWN},
        {"spawn row 8", level_file(12, 8, 0, 8, 0), LEVEL_BAD_SPAWN},
        {"theme 8", level_file(12, 8, 0, 0, 8), LEVEL_BAD_THEME},
        {"object code 69", with_cell(good, 40, 0, 69, 0), LEVEL_BAD_OBJECT},
        {"flag 2", with_cell(good, 40, 0, 1, 2), LEVEL_BAD_FLAG},
        {"cut inside the cells", level_file(12, 8, 0, 0, 0, 95), LEVEL_SHORT},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 12), LEVEL_SHORT},
        {"15 bytes claiming 65535 x 65535", level_file(65535, 65535, 0, 0, 0, 0), LEVEL_TOO_LARGE},
        {"15 bytes claiming 4097 x 4096, a row past the cap", level_file(4097, 4096, 0, 0, 0, 0), LEVEL_TOO_LARGE},
        {"15 bytes claiming 65535 x 256, within the cap", level_file(65535, 256, 0, 0, 0, 0), LEVEL_SHORT},
    };
    for (const Case &c : cases) {
        LevelData out{};
        EXPECT_EQ(level_parse(c.bytes.data(), c.bytes.size(), &out), c.result) << c.name;
        if (c.result == LEVEL_OK) {
            EXPECT_EQ(out.cells.size(), size_t(out.width) * out.height) << c.name;
        }
    }
}

// Through the game's file system the header is checked against the file's length first and only the
// cells are read: a file of 200 MiB costs what its header claims, not what it holds, and a header
// claiming more cells than the file holds, or more than a level may have, allocates nothing. A file
// past the largest the game reads (a gigabyte) is not opened at all; cells that are there but cannot
// be had end the game as out of memory. Run with 64 MB of room to grow, and a level as large as may
// be with 16 MB.
TEST(LevelFile, GameFileReadsTheHeaderFirstAndThenOnlyTheCells) {
    constexpr uint64_t GB = uint64_t{1} << 30;
    constexpr uint64_t LONG = uint64_t{200} << 20;
    const Bytes good = with_cell(level_file(12, 8, 11, 7, 3), 95, 1, 29, 1);
    const Bytes huge = level_file(65535, 256, 0, 0, 0, 0);
    const Bytes within = level_file(4096, 4096, 0, 0, 0, 0);
    const Bytes past = level_file(4096, 4097, 0, 0, 0, 0);
    constexpr size_t MB = 1 << 20;
    constexpr int OUT_OF_MEMORY = 90;  // fatal error 1
    constexpr int OTHER_FATAL = 91;
    struct Case {
        const char *name;
        Bytes bytes;
        uint64_t length;  // the file is made this long, the rest zeros (sparse)
        int result;
        size_t headroom = 64 * MB;
    };
    const Case cases[] = {
        {"a level followed by 200 MiB", good, LONG, LEVEL_OK},
        {"200 MiB of zeros", Bytes{}, LONG, LEVEL_BAD_MAGIC},
        {"a header claiming 65535 x 256 in a file of 15 bytes", huge, huge.size(), LEVEL_SHORT},
        {"a header claiming 65535 x 65535 in a file of 200 MiB", level_file(65535, 65535, 0, 0, 0, 0), LONG,
         LEVEL_TOO_LARGE},
        {"its cells are there but cannot be had", within, LEVEL_HEADER_BYTES + 3 * uint64_t{4096} * 4096,
         OUT_OF_MEMORY, 16 * MB},
        {"a row past the cap, its cells there", past, LEVEL_HEADER_BYTES + 3 * uint64_t{4096} * 4097,
         LEVEL_TOO_LARGE, 16 * MB},
        {"a level followed by a gigabyte", good, GB, LEVEL_UNREADABLE},
        {"cut inside the cells", good, good.size() - 1, LEVEL_SHORT},
        {"a bad object code", with_cell(good, 40, 0, 69, 0), good.size(), LEVEL_BAD_OBJECT},
        {"cut inside the header", Bytes(good.begin(), good.begin() + 12), 12, LEVEL_SHORT},
    };
    vektest::DataTree tree;
    tree.start();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // The sanitizer's allocator takes what it is asked for: the limit cannot be set there.
        if (c.result == OUT_OF_MEMORY && !vektest::address_space_is_measurable()) continue;
        const std::string path = tree.base() + "/levels/big.vek";
        vektest::write_file(path, std::string(c.bytes.begin(), c.bytes.end()));
        std::filesystem::resize_file(path, c.length);
        const int result = vektest::run_with_headroom(c.headroom, [&] {
            language_set_builtin_texts();
            vektest::ExitThrows guard;
            LevelData out{};
            int r = OTHER_FATAL;
            try {
                r = level_read_game_file("levels/big.vek", &out);
            } catch (const vektest::AppExit &) {
                if (std::string(app_fatal_message()) == "Ran out of memory.") r = OUT_OF_MEMORY;
            }
            if (r != c.result) return 100 + r;
            if (r == LEVEL_OK && (out.width != 12 || out.height != 8 || out.theme != 3 || out.cells.size() != 96 ||
                                  out.cells[95].object != 29 || out.cells[95].flag != 1))
                return 99;
            return 0;
        });
        EXPECT_EQ(result, 0) << "100 + the result (190: out of memory, 191: another fatal error), 99: wrong cells, "
                                "121: an allocation thrown, -1: a crash";
    }
}

// A level in an archive whose entry states the length its header asks for (65535 x 256 cells, 48
// MiB) but holds the header and a few rows: the read fails as too short, with 16 MB of room to grow.
// The cells were once allocated by the stated length first, and the read ended as out of memory.
TEST(LevelFile, ALengthAnArchiveStatesIsNoReservation) {
    const Bytes held = level_file(65535, 256, 0, 0, 0, 65535 * 4);
    vektest::DataTree tree;
    tree.start();
    vektest::mount_overstating_mod(tree.root() + "/overstated.vekm", {"levels/big.vek"},
                                   std::string(held.begin(), held.end()),
                                   LEVEL_HEADER_BYTES + 3 * uint64_t{65535} * 256);
    const int result = vektest::run_with_headroom(16 << 20, [] {
        LevelData out{};
        return 100 + level_read_game_file("levels/big.vek", &out);
    });
    EXPECT_EQ(result, 100 + LEVEL_SHORT) << "100 + the result, 121: an allocation thrown, -1: a crash";
}

TEST(LevelFile, EncodeRoundTripsAndRefusesBadLevels) {
    const Bytes file = with_cell(with_cell(level_file(14, 9, 3, 4, 2), 0, 15, 29, 1), 125, 200, 68, 0);
    LevelData level{};
    ASSERT_EQ(level_parse(file.data(), file.size(), &level), LEVEL_OK);
    EXPECT_EQ(level.cells[125].tile, 200);
    Bytes again;
    ASSERT_EQ(level_encode(level, &again), LEVEL_OK);
    EXPECT_EQ(again, file);
    level.cells[3].object = 69;
    EXPECT_EQ(level_encode(level, &again), LEVEL_BAD_OBJECT);
    level.cells.pop_back();
    EXPECT_EQ(level_check(level), LEVEL_SHORT);
}

TEST(LevelFile, ObjectCodes) {
    EXPECT_EQ(level_object_type(0), -1);
    EXPECT_EQ(level_object_type(1), int(OBJ_FLAMER));
    EXPECT_EQ(level_object_type(29), int(OBJ_GOAL));
    EXPECT_EQ(level_object_type(63), int(OBJ_SHIP));
    EXPECT_EQ(level_object_type(68), int(OBJ_MAIN_GENERATOR));
    EXPECT_EQ(level_object_type(69), -1);
    EXPECT_STREQ(level_object_names[26], "shield");
    EXPECT_STREQ(level_object_names[63], "boss_spawn_3");
}

// A generator-like init: marks the cell to its right solid while the cells are still being read.
void mark_right_solid(Object *obj) { level_cell_at(obj->x + 32, obj->y)->flags |= CELL_SOLID; }

ObjectType test_table[OBJ_TYPE_COUNT];
unsigned saved_column = 0xFFFF, saved_row = 0xFFFF;
void saved_checkpoint(unsigned *column, unsigned *row) {
    *column = saved_column;
    *row = saved_row;
}

class LevelBuild : public ::testing::Test {
protected:
    void SetUp() override {
        for (ObjectType &row : test_table) row = {.list = LIST_ITEM, .init = nullptr, .tick = nullptr};
        test_table[OBJ_PLAYER].list = LIST_PLAYER;
        test_table[OBJ_GENERATOR].init = mark_right_solid;
        object_set_type_table(test_table);
        object_clear_lists();
        settings.extra_modes = 0;
        settings.bluelimit = 99999999;
        level_clear_checkpoint();
        level_set_checkpoint_source(saved_checkpoint);
        saved_column = saved_row = 0xFFFF;
    }
    void TearDown() override {
        level_set_checkpoint_source(nullptr);
        level_free();
        object_delete_all();
        object_set_type_table(nullptr);
    }
    static LevelData level(int w, int h, int sx, int sy) {
        LevelData d{};
        d.width = uint16_t(w);
        d.height = uint16_t(h);
        d.spawn_x = uint16_t(sx);
        d.spawn_y = uint16_t(sy);
        d.theme = 3;
        d.cells.assign(size_t(w) * h, LevelCell{0, 0, 0});
        return d;
    }
    static const Object *player() { return object_list_head(LIST_PLAYER); }
    // The message of the fatal error that level_load ends with (status 1); empty when it ends in none.
    static std::string load_fatal_message() {
        vektest::ExitThrows guard;
        try {
            level_load();
        } catch (const vektest::AppExit &e) {
            EXPECT_EQ(e.status, 1);
            return app_fatal_message();
        }
        return "";
    }
};

TEST_F(LevelBuild, CellsLookupsAndCamera) {
    LevelData d = level(12, 8, 2, 3);
    d.cells[0] = {TILE_SOLID, 0, 0};
    d.cells[11 + 12 * 7] = {TILE_BELT_LEFT, 0, 0};
    d.cells[5 + 12 * 2] = {TILE_EMPTY, 29, 1};
    level_build(d, LEVEL_FROM_FILE, "levels/x.vek");
    EXPECT_EQ(level_collision_at(-500, -500), TILE_SOLID) << "outside: the nearest edge cell";
    EXPECT_EQ(level_collision_at(31, 31), TILE_SOLID);
    EXPECT_EQ(level_collision_at(32, 0), TILE_EMPTY);
    EXPECT_EQ(level_collision_at(100000, 100000), TILE_BELT_LEFT);
    level_cell_at_tile(4, 4)->flags |= CELL_SOLID;
    EXPECT_EQ(level_collision_at(4 * 32 + 5, 4 * 32 + 31), TILE_SOLID);
    ASSERT_NE(player(), nullptr);
    EXPECT_EQ(player()->x, 2 * 32 + 16);
    EXPECT_EQ(player()->y, 3 * 32 + 16);
    const Object *goal = object_list_head(LIST_ITEM);
    ASSERT_NE(goal, nullptr);
    EXPECT_EQ(goal->type, uint32_t(OBJ_GOAL));
    EXPECT_EQ(goal->x, 5 * 32 + 16);
    EXPECT_EQ(goal->state_flags & OBJECT_FACING_LEFT, 1);
    uint16_t w, h;
    level_get_map_size(&w, &h);
    EXPECT_EQ(w, 12);
    EXPECT_EQ(h, 8);
    EXPECT_EQ(level_get_theme(), 3);
}

TEST_F(LevelBuild, CellsMarkedByEarlierObjectsStaySolid) {
    LevelData d = level(12, 8, 0, 0);
    d.cells[4 + 12 * 5] = {TILE_EMPTY, 67, 0};
    level_build(d, LEVEL_FROM_FILE, "levels/x.vek");
    EXPECT_EQ(level_collision_at(5 * 32, 5 * 32), TILE_SOLID);
}

TEST_F(LevelBuild, SavedCheckpoint) {
    struct Case {
        unsigned column, row;
        int x, y;
    };
    const Case cases[] = {
        {5, 3, 176, 112},
        {500, 500, 16, 48},    // outside a 20 x 10 map: the spawn cell
        {19, 9, 624, 304},
        {20, 9, 16, 48},
        {0xFFFF, 3, 16, 48},
    };
    for (const Case &c : cases) {
        object_delete_all();
        object_clear_lists();
        level_clear_checkpoint();
        saved_column = c.column;
        saved_row = c.row;
        level_build(level(20, 10, 0, 1), LEVEL_FROM_FILE, "levels/x.vek");
        ASSERT_NE(player(), nullptr);
        EXPECT_EQ(player()->x, c.x) << c.column << "," << c.row;
        EXPECT_EQ(player()->y, c.y) << c.column << "," << c.row;
    }
    // A test play ignores the savegame.
    object_delete_all();
    object_clear_lists();
    level_clear_checkpoint();
    saved_column = 5;
    saved_row = 3;
    level_build(level(20, 10, 0, 1), LEVEL_FROM_EDITOR, nullptr);
    EXPECT_EQ(player()->x, 16);
}

TEST_F(LevelBuild, RespawnPointSurvivesReloads) {
    level_build(level(12, 8, 0, 0), LEVEL_FROM_FILE, "levels/x.vek");
    level_set_checkpoint(300, 200);
    object_delete_all();
    object_clear_lists();
    level_build(level(12, 8, 0, 0), LEVEL_FROM_FILE, "levels/x.vek");
    EXPECT_EQ(player()->x, 300);
    EXPECT_EQ(player()->y, 200);
}

TEST_F(LevelBuild, ForceVirtualAndStars) {
    settings.extra_modes = EXTRA_FORCE_VIRTUAL;
    settings.bluelimit = 3;
    LevelData d = level(12, 8, 0, 0);
    for (int i = 1; i <= 4; ++i) d.cells[size_t(i)] = {TILE_EMPTY, 65, 0};
    level_build(d, LEVEL_FROM_FILE, "levels/x.vek");
    EXPECT_EQ(level_get_theme(), 0);
    EXPECT_EQ(level_get_stars_total(), 4u);
    level_count_star();
    level_count_star();
    EXPECT_EQ(level_get_stars_collected(), 2u);
    level_count_star();
    EXPECT_EQ(level_get_stars_collected(), 0u) << "wraps at bluelimit";
}

TEST_F(LevelBuild, BadObjectIsFatal) {
    struct Case {
        int source;
        int code;
    };
    // Both messages name the code, so the test sees which of the two was raised.
    const char *saved[2] = {text_table[TEXT_ERROR_BASE + ERR_LOADLEVEL], text_table[TEXT_ERROR_BASE + ERR_LOADLEVELED]};
    text_table[TEXT_ERROR_BASE + ERR_LOADLEVEL] = "fatal 15: {param}";
    text_table[TEXT_ERROR_BASE + ERR_LOADLEVELED] = "fatal 16";
    for (const Case c : {Case{LEVEL_FROM_FILE, ERR_LOADLEVEL}, Case{LEVEL_FROM_EDITOR, ERR_LOADLEVELED}}) {
        LevelData d = level(12, 8, 0, 0);
        d.cells[7] = {TILE_EMPTY, 1, 2};
        vektest::ExitThrows guard;
        try {
            level_build(d, c.source, "levels/bad.vek");
            ADD_FAILURE() << "no fatal error";
        } catch (const vektest::AppExit &e) {
            EXPECT_EQ(e.status, 1);
            EXPECT_STREQ(app_fatal_message(),
                         c.code == ERR_LOADLEVEL ? "fatal 15: levels/bad.vek" : "fatal 16");
        }
        object_delete_all();
        object_clear_lists();
    }
    text_table[TEXT_ERROR_BASE + ERR_LOADLEVEL] = saved[0];
    text_table[TEXT_ERROR_BASE + ERR_LOADLEVELED] = saved[1];
}

TEST_F(LevelBuild, MissingCampaignFileIsFatal15WithThePath) {
    const std::string message = load_fatal_message();
    EXPECT_NE(message.find("levels/"), std::string::npos) << message;
}

// The campaign's file goes into the map band by band as it is read: a level of 4096 x 1024 cells
// loads with room for its map and 6 MB more, where its file's cells beside the map (12 MiB, and
// more while they grow) do not fit. A bad code in a file's last cell ends the load with
// fatal error 15 naming the file, the objects of the cells before it spawned already.
TEST_F(LevelBuild, ACampaignFileGoesIntoTheMapAsItIsRead) {
    vektest::DataTree tree;
    tree.write("graphics/level_harbor/background", "");
    constexpr size_t CELLS = size_t{4096} * 1024;
    {
        const Bytes file = with_cell(level_file(4096, 1024, 1, 1, 3), CELLS - 1, TILE_SOLID, 29, 1);
        tree.write("levels/one.vek", std::string(file.begin(), file.end()));
    }
    tree.start();
    const int loaded = vektest::run_with_headroom(CELLS * sizeof(MapCell) + (6 << 20), [] {
        level_load();
        uint16_t w = 0, h = 0;
        level_get_map_size(&w, &h);
        const Object *goal = object_list_head(LIST_ITEM);
        return w == 4096 && h == 1024 && level_cell_at_tile(4095, 1023)->type == TILE_SOLID && goal &&
                       goal->type == OBJ_GOAL
                   ? 0
                   : 1;
    });
    EXPECT_EQ(loaded, 0) << "1: a wrong map, 121: an allocation thrown, -1: a crash";

    const Bytes bad = with_cell(with_cell(level_file(12, 8, 0, 0, 3), 5, 0, 29, 0), 95, 0, 69, 0);
    tree.write("levels/one.vek", std::string(bad.begin(), bad.end()));
    const char *saved = text_table[TEXT_ERROR_BASE + ERR_LOADLEVEL];
    text_table[TEXT_ERROR_BASE + ERR_LOADLEVEL] = "fatal 15: {param}";
    EXPECT_EQ(load_fatal_message(), "fatal 15: levels/one.vek");
    text_table[TEXT_ERROR_BASE + ERR_LOADLEVEL] = saved;
    const Object *goal = object_list_head(LIST_ITEM);
    ASSERT_NE(goal, nullptr) << "the cells before the bad one were not spawned";
    EXPECT_EQ(goal->x, 5 * 32 + 16);
}

TEST(LevelMap, LookupsWithoutAMapAnswerAnEmptyCell) {
    level_free();
    EXPECT_EQ(level_collision_at(10, 10), TILE_EMPTY);
    EXPECT_EQ(level_get_anim_frame(), nullptr);
}

}  // namespace

namespace {

using vektest::peak_resident_kb;

// A mod of a quarter megabyte whose demo level is 256 MB of zeros: the built game in attract mode
// ends with the level's error when the demo loads it, having read its first bytes only, so it never
// holds anything like the file (it once read it whole before looking at it).
TEST(LevelFileRun, AModLevelOfZerosEndsWithTheLevelsErrorWithoutReadingIt) {
    constexpr uint64_t ZEROS = uint64_t{256} << 20;
    vektest::TempDir home;
    const std::string source = home.file("mod");
    std::filesystem::create_directories(source + "/levels");
    vektest::write_file(source + "/levels/park_hill.vek", "");
    std::filesystem::resize_file(source + "/levels/park_hill.vek", ZEROS);
    const std::string mod = home.file("zeros.vekm");
    vektest::make_zip(source, mod);
    std::filesystem::remove_all(source);
    ASSERT_LT(std::filesystem::file_size(mod), ZEROS / 256) << "the mod itself is small";

    long peak_kb = 0;
    vektest::ChildOptions options;
    options.home = home.path();
    options.timeout_seconds = 90;
    options.watch = [&](int pid, double) {
        peak_kb = std::max(peak_kb, peak_resident_kb(pid));
        return true;
    };
    const vektest::ChildResult r = vektest::run_child({"--attract", "-ns", mod}, options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("[Error] Could not load the level \"levels/park_hill.vek\".\n"), std::string::npos) << r.err;
    EXPECT_LT(peak_kb, long(ZEROS >> 11)) << "the game held half the file or more";
}

// A named pipe in a folder mod in a level's place: the start, which hashes every level of the scene
// list, goes on at once, and the demo that loads the level ends with the level's error (the game
// once waited in the open for a writer, before its first frame).
TEST(LevelFileRun, ANamedPipeAsAModLevelEndsWithTheLevelsError) {
    vektest::TempDir home;
    const std::string mod = home.file("mod");
    std::filesystem::create_directories(mod + "/levels");
    ASSERT_EQ(mkfifo((mod + "/levels/park_hill.vek").c_str(), 0600), 0);
    vektest::ChildOptions options;
    options.home = home.path();
    options.timeout_seconds = 60;
    const vektest::ChildResult r = vektest::run_child({"--attract", "-ns", mod}, options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("[Error] Could not load the level \"levels/park_hill.vek\".\n"), std::string::npos) << r.err;
}

// The built game in attract mode plays a demo of levels/park_hill.vek, here a folder mod's level one
// row past the most cells a level may have (a file of 48 MiB): the demo's load ends with the level's
// error, having allocated nothing for its cells.
TEST(LevelFileRun, AModLevelPastTheCellCapEndsWithTheLevelsError) {
    vektest::TempDir home;
    const std::string mod = home.file("mod");
    {
        const Bytes level = level_file(4096, 4097, 0, 0, 0);
        vektest::write_file(mod + "/levels/park_hill.vek", std::string(level.begin(), level.end()));
    }
    vektest::ChildOptions options;
    options.home = home.path();
    options.timeout_seconds = 60;
    options.measure_peak = true;
    const vektest::ChildResult r = vektest::run_child({"--attract", "-ns", mod}, options);
    EXPECT_FALSE(r.timed_out);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("[Error] Could not load the level \"levels/park_hill.vek\".\n"), std::string::npos) << r.err;
    vektest::expect_little_memory(r);
}

}  // namespace
