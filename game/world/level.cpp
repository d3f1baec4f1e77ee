// The level: reading and writing ".vek" files, the in-game map of cells and its lookups, spawning the
// objects of the cells, the respawn point, the theme graphics of a load and the blue-star counters.
#include "game/world/level.h"
#include "game/world/tiles.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/audio.h"
#include "engine/media/background.h"
#include "engine/media/sprite.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/flow/scenes.h"
#include "game/flow/tally.h"
#include "game/world/object.h"

// Indexed by theme number, so a header's theme byte, already checked below THEME_COUNT, picks the
// folder; finish_build loads the sprite set from it and level_load appends "/background" to it.
const char *const level_theme_folders[THEME_COUNT] = {
    "graphics/level_virtual", "graphics/level_park",    "graphics/level_sewer",
    "graphics/level_harbor",  "graphics/level_desert",  "graphics/level_cave",
    "graphics/level_factory", "graphics/level_carnival",
};

// Indexed by ThemeAnim: finish_build looks up each name in the theme set and stores the result at
// the same index of theme_anims.
const char *const level_theme_anim_names[LEVEL_THEME_ANIM_COUNT] = {
    "pushable", "platform_standard", "platform_breakable", "platform_breaking", "platform_leftover",
    "obstruction", "obstruction_leftover", "scenery_small", "scenery_big", "crusher",
    "liquid_hazard", "bouncing_hazard", "fire", "stalactite", "door", "balloon_idle", "balloon_pop",
};

const char *const level_tile_names[TILE_TYPE_COUNT] = {
    "empty", "solid", "nwse_1", "nwse_2", "nesw_1", "nesw_2", "empty_bg", "floor_bg",
    "nwse_1_bg", "nwse_2_bg", "nesw_1_bg", "nesw_2_bg", "hidden", "bridge", "belt_left", "belt_right",
};

// Parallel to LEVEL_OBJECT_TYPES below: the same level code indexes both the name and the object
// type.
const char *const level_object_names[LEVEL_OBJECT_CODE_COUNT] = {
    nullptr, "flamer", "sprayer", "turret", "roller", "grabber", "spider", "heater", "bomb", "spring",
    "pushable", "platform_idle", "platform_horizontal", "platform_vertical", "platform_breakable",
    "heart", "invincibility", "checkpoint", "spikes_up", "spikes_down", "scenery_small",
    "scenery_big", "superspring", "spikes_left", "spikes_right", "obstruction", "shield", "crusher",
    "liquid_hazard", "goal", "wings_powerup", "hammer_powerup", "dancer", "fire", "parasol_powerup",
    "spider_powerup", "stalactite", "switch_1", "switch_2", "switch_3", "switch_4", "switch_5",
    "switch_6", "switch_7", "switch_8", "door_1", "door_2", "door_3", "door_4", "door_5", "door_6",
    "door_7", "door_8", "bouncing_hazard", "floor_coil", "ceiling_coil", "buzzsaw", "ceiling_buzzsaw",
    "floor_buzzsaw", "boss_spawn_1", "boss_spawn_5", "boss_spawn_2", "boss_spawn_4", "boss_spawn_3",
    "boss_spawn_6", "blue_star", "balloon", "generator", "main_generator",
};

// Zeroed by level_load and again by fill_map before any object of the new map is spawned, so the
// count covers only the level being built.
uint32_t level_enemy_count = 0;

namespace {

// Object type of each level code; -1 for code 0.
constexpr int16_t LEVEL_OBJECT_TYPES[LEVEL_OBJECT_CODE_COUNT] = {
    -1,
    OBJ_FLAMER, OBJ_SPRAYER, OBJ_TURRET, OBJ_ROLLER, OBJ_GRABBER, OBJ_SPIDER, OBJ_HEATER, OBJ_BOMB,
    OBJ_SPRING, OBJ_PUSHABLE, OBJ_PLATFORM_IDLE, OBJ_PLATFORM_HORIZONTAL, OBJ_PLATFORM_VERTICAL,
    OBJ_PLATFORM_BREAKABLE, OBJ_HEART, OBJ_INVINCIBILITY, OBJ_CHECKPOINT, OBJ_SPIKES_UP,
    OBJ_SPIKES_DOWN, OBJ_SCENERY_SMALL, OBJ_SCENERY_BIG, OBJ_SUPERSPRING, OBJ_SPIKES_LEFT,
    OBJ_SPIKES_RIGHT, OBJ_OBSTRUCTION, OBJ_SHIELD_ITEM, OBJ_CRUSHER, OBJ_LIQUID_HAZARD, OBJ_GOAL,
    OBJ_WINGS_POWERUP, OBJ_HAMMER_POWERUP, OBJ_DANCER, OBJ_FIRE, OBJ_PARASOL_POWERUP,
    OBJ_SPIDER_POWERUP, OBJ_STALACTITE, OBJ_SWITCH_1, OBJ_SWITCH_2, OBJ_SWITCH_3, OBJ_SWITCH_4,
    OBJ_SWITCH_5, OBJ_SWITCH_6, OBJ_SWITCH_7, OBJ_SWITCH_8, OBJ_DOOR_1, OBJ_DOOR_2, OBJ_DOOR_3,
    OBJ_DOOR_4, OBJ_DOOR_5, OBJ_DOOR_6, OBJ_DOOR_7, OBJ_DOOR_8, OBJ_BOUNCING_HAZARD, OBJ_FLOOR_COIL,
    OBJ_CEILING_COIL, OBJ_BUZZSAW, OBJ_CEILING_BUZZSAW, OBJ_FLOOR_BUZZSAW, OBJ_BOSS_SPAWN_1,
    OBJ_BOSS_SPAWN_5, OBJ_BOSS_SPAWN_2, OBJ_BOSS_SPAWN_4, OBJ_SHIP, OBJ_BOSS_SPAWN_6, OBJ_BLUE_STAR,
    OBJ_BALLOON, OBJ_GENERATOR, OBJ_MAIN_GENERATOR,
};
// Keeps the type table one entry per code, so level_object_type can index it with any code it has
// checked below LEVEL_OBJECT_CODE_COUNT.
static_assert(sizeof(LEVEL_OBJECT_TYPES) / sizeof(LEVEL_OBJECT_TYPES[0]) == LEVEL_OBJECT_CODE_COUNT);

// The "none" value of a savegame checkpoint; finish_build presets both outputs with it, so a
// source that writes nothing resumes nowhere.
constexpr uint16_t NO_CHECKPOINT = 0xFFFF;
// Cells read from a level file at a time (3 MB).
constexpr size_t CELL_BAND = size_t{1} << 20;

// The one in-game level: cells is null while no map exists, respawn (-1, -1) means no checkpoint,
// and the two cursors are the clocks shared by every obstruction and liquid hazard.
struct LevelState {
    uint16_t width;
    uint16_t height;
    MapCell *cells;
    // Not cleared by level_free, so a checkpoint set during play survives a reload of the level
    // and fill_map keeps it instead of the header's spawn.
    int32_t respawn_x = -1;
    int32_t respawn_y = -1;
    int32_t theme;
    SpriteSet *theme_set;
    AnimFrame *theme_anims[LEVEL_THEME_ANIM_COUNT];
    AnimCursor obstruction_cursor;
    AnimCursor liquid_cursor;
    uint32_t stars_total;
    uint32_t stars_collected;
    LevelCheckpointFn checkpoint_source;
    bool resumed_at_checkpoint;
};

LevelState level;

// Answered by lookups while no map exists.
MapCell empty_cell;

// Copied in by level_set_test_play_hooks; with no level hook installed the game never builds from
// the editor.
LevelTestPlayHooks test_play_hooks;

// Big-endian: bytes 0x01, 0x00 give 256, the value of LEVEL_VERSION.
uint16_t read_u16be(const uint8_t *p) { return static_cast<uint16_t>((p[0] << 8) | p[1]); }

// Order decides which fault is reported: a 5 x 5 map with its spawn outside is LEVEL_TOO_SMALL,
// not LEVEL_BAD_SPAWN.
int check_header(uint16_t width, uint16_t height, uint16_t spawn_x, uint16_t spawn_y) {
    if (width < LEVEL_MIN_WIDTH || height < LEVEL_MIN_HEIGHT) return LEVEL_TOO_SMALL;
    if (!level_size_allowed(width, height)) return LEVEL_TOO_LARGE;
    if (spawn_x >= width || spawn_y >= height) return LEVEL_BAD_SPAWN;
    return LEVEL_OK;
}

// The tile byte is not checked: any of 0 to 255 is accepted, and types from 16 up collide like an
// empty cell.
int check_cell(const LevelCell &cell) {
    if (cell.flag > 1) return LEVEL_BAD_FLAG;
    if (cell.object >= LEVEL_OBJECT_CODE_COUNT) return LEVEL_BAD_OBJECT;
    return LEVEL_OK;
}

// Opens a level file and reads its header, checked in file order and then against the file's
// length: the header alone decides nothing about memory, so a file must hold every cell it claims
// before any is allocated. On LEVEL_OK `*file` is open at the first cell.
int open_level(const char *path, LevelData *header, FileHandle **file) {
    *file = file_open_game(path, FILE_READ);
    if (!*file) return LEVEL_UNREADABLE;
    uint8_t bytes[LEVEL_HEADER_BYTES];
    // Whatever count the read yields is what the parser checks, so a file shorter than 15 bytes
    // reports LEVEL_SHORT or a fault found in the bytes it has.
    int result = level_parse_header(bytes, file_read(*file, bytes, sizeof bytes), header);
    if (result == LEVEL_OK) {
        const int64_t length = file_length(*file);
        // A length the file cannot report (negative) is treated as short. Example: a 12 x 8 header
        // needs 303 bytes, so a 302-byte file fails here.
        if (length < 0 || static_cast<uint64_t>(length) < level_file_size(*header)) result = LEVEL_SHORT;
    }
    if (result != LEVEL_OK) {
        (void)file_close(*file);
        *file = nullptr;
    }
    return result;
}

// The cells of a level whose header is read, straight from the file into the level. The header and
// the length an archive states say how many cells to expect, not how many are there: the cells grow
// band by band as they are read, so a file that states more than it holds costs what it held.
int read_cells(FileHandle *file, LevelData *level) {
    // Width and height are widened before multiplying, so 65535 x 65535 does not wrap in int.
    const size_t count = size_t{level->width} * level->height;
    for (size_t done = 0; done < count;) {
        // Example: 2000 x 1000 cells arrive as one band of 1,048,576 and one of 951,424.
        const size_t band = std::min(count - done, CELL_BAND);
        level->cells.resize(done + band);
        if (file_read_exact(file, level->cells.data() + done, band * sizeof(LevelCell)) != 0) return LEVEL_SHORT;
        done += band;
    }
    // Cells are checked only once all have been read, so a short file reports LEVEL_SHORT even
    // when an earlier cell is also bad.
    for (const LevelCell &cell : level->cells)
        if (int r = check_cell(cell); r != LEVEL_OK) return r;
    return LEVEL_OK;
}

// Where a build takes its cells from, in file order: the next `count` cells, or null when they
// cannot be had (a short read).
struct CellSource {
    // Called with at most the cells still missing; the pointer it returns is read before the next
    // call.
    const LevelCell *(*next)(void *context, size_t count);
    void *context;
};

struct FileCells {
    FileHandle *file;
    std::vector<LevelCell> band;
};

// The same band buffer is reused, so each returned pointer holds only until the next call.
const LevelCell *next_file_cells(void *context, size_t count) {
    auto *source = static_cast<FileCells *>(context);
    source->band.resize(count);
    if (file_read_exact(source->file, source->band.data(), count * sizeof(LevelCell)) != 0) return nullptr;
    return source->band.data();
}

struct HeldCells {
    const LevelData *data;
    size_t done;
};

// Never answers null: it relies on the held level having width * height cells, as level_check
// demands.
const LevelCell *next_held_cells(void *context, size_t count) {
    auto *source = static_cast<HeldCells *>(context);
    const LevelCell *cells = source->data->cells.data() + source->done;
    source->done += count;
    return cells;
}

// The first half of a build: the size, theme and respawn point, then the map filled band by band in
// file order, each cell's object spawned as it comes. On a failure the map is gone again (objects
// already spawned stay: the caller's fatal error ends the program).
int fill_map(const LevelData &header, CellSource source) {
    // Reset before spawning, since object_spawn raises the enemy count and the flag is set again
    // only by a campaign load.
    level_enemy_count = 0;
    level.resumed_at_checkpoint = false;
    level.width = header.width;
    level.height = header.height;
    level.theme = header.theme;
    // Only when no checkpoint is held. Example: spawn column 3, row 2 gives (3 * 32 + 16, 2 * 32 +
    // 16) = (112, 80), the centre of that cell.
    if (level.respawn_x == -1 && level.respawn_y == -1) {
        level.respawn_x = header.spawn_x * LEVEL_CELL_PIXELS + LEVEL_CELL_PIXELS / 2;
        level.respawn_y = header.spawn_y * LEVEL_CELL_PIXELS + LEVEL_CELL_PIXELS / 2;
    }
    // A rebuild replaces the earlier map; lookups made while it is null answer the empty cell.
    std::free(level.cells);
    // Zeroed, and only the type is stored per cell: an object spawned from an earlier cell may
    // already have marked later cells solid (a generator marks the cells around it).
    const size_t count = size_t{header.width} * header.height;
    level.cells = static_cast<MapCell *>(std::calloc(count, sizeof(MapCell)));
    if (!level.cells) app_fatal_error(ERR_NOMEMORY);
    int result = LEVEL_OK;
    // The inner break leaves `done` growing by one band, but the loop condition on `result` stops
    // it there.
    for (size_t done = 0; done < count && result == LEVEL_OK;) {
        const size_t band = std::min(count - done, CELL_BAND);
        const LevelCell *cells = source.next(source.context, band);
        if (!cells) {
            result = LEVEL_SHORT;
            break;
        }
        for (size_t i = 0; i < band; ++i) {
            const size_t index = done + i;
            level.cells[index].type = cells[i].tile;
            // Row-major index. Example: width 20, index 45 gives column 5, row 2.
            const int column = static_cast<int>(index % header.width);
            const int row = static_cast<int>(index / header.width);
            if (level_spawn_object(cells[i].object, column, row, cells[i].flag) != 0) {
                // level_spawn_object fails only for a flag above 1 or a code without a type, so
                // the flag alone tells which it was.
                result = cells[i].flag > 1 ? LEVEL_BAD_FLAG : LEVEL_BAD_OBJECT;
                break;
            }
        }
        done += band;
    }
    // On failure the map is dropped so no half-filled map stays in use.
    if (result != LEVEL_OK) {
        std::free(level.cells);
        level.cells = nullptr;
    }
    return result;
}

// The second half: the pieces, the savegame's checkpoint, the player, the camera and the theme.
void finish_build(int source);

// The mixer's echo asks for the cell's own type: obstruction and spike marks do not echo.
int echo_probe(int32_t x, int32_t y) { return level_cell_at(x, y)->type; }

// Sounds in the world are heard from the first player object; while it dies they are not heard.
AudioListener listener_probe() {
    const Object *player = object_list_head(LIST_PLAYER);
    if (!player) return AudioListener{0, 0, 0, 0};
    return AudioListener{1, (player->state_flags & OBJECT_DYING) ? 1 : 0, player->x, player->y};
}

}  // namespace

// The numbers in the texts follow LEVEL_MIN_WIDTH, LEVEL_MIN_HEIGHT, THEME_COUNT,
// LEVEL_OBJECT_CODE_COUNT and LEVEL_MAX_CELLS; a change there means a change here.
const char *level_result_text(int result) {
    switch (result) {
        case LEVEL_OK: return "ok";
        case LEVEL_SHORT: return "the file ends before its last cell";
        case LEVEL_BAD_MAGIC: return "not a level file";
        case LEVEL_BAD_VERSION: return "unknown level file version";
        case LEVEL_TOO_SMALL: return "the map is smaller than 12 x 8 cells";
        case LEVEL_BAD_SPAWN: return "the spawn cell lies outside the map";
        case LEVEL_BAD_THEME: return "the theme is above 7";
        case LEVEL_BAD_OBJECT: return "an object code is above 68";
        case LEVEL_BAD_FLAG: return "an object flag is above 1";
        case LEVEL_UNREADABLE: return "the file cannot be read";
        case LEVEL_TOO_LARGE: return "the map has more than 16,777,216 cells";
        default: return "unknown fault";
    }
}

// Each field is checked as soon as its bytes are present: four bytes with a wrong magic give
// LEVEL_BAD_MAGIC, a right magic in five bytes gives LEVEL_SHORT.
int level_parse_header(const uint8_t *bytes, size_t size, LevelData *out) {
    if (size < 4) return LEVEL_SHORT;
    if (std::memcmp(bytes, LEVEL_MAGIC, sizeof LEVEL_MAGIC) != 0) return LEVEL_BAD_MAGIC;
    if (size < 6) return LEVEL_SHORT;
    if (read_u16be(bytes + 4) != LEVEL_VERSION) return LEVEL_BAD_VERSION;
    if (size < 10) return LEVEL_SHORT;
    const uint16_t width = read_u16be(bytes + 6);
    const uint16_t height = read_u16be(bytes + 8);
    // Checked before the spawn bytes are required, so a 10-byte prefix can already report a map
    // that is too small; check_header repeats it with the size and spawn rules.
    if (width < LEVEL_MIN_WIDTH || height < LEVEL_MIN_HEIGHT) return LEVEL_TOO_SMALL;
    if (size < 14) return LEVEL_SHORT;
    const uint16_t spawn_x = read_u16be(bytes + 10);
    const uint16_t spawn_y = read_u16be(bytes + 12);
    if (int r = check_header(width, height, spawn_x, spawn_y); r != LEVEL_OK) return r;
    if (size < LEVEL_HEADER_BYTES) return LEVEL_SHORT;
    // The theme is the single byte at offset 14, the last of the 15 header bytes.
    const uint8_t theme = bytes[14];
    if (theme >= THEME_COUNT) return LEVEL_BAD_THEME;
    out->width = width;
    out->height = height;
    out->spawn_x = spawn_x;
    out->spawn_y = spawn_y;
    out->theme = theme;
    return LEVEL_OK;
}

// Example: a 12 x 8 map needs 15 + 3 * 96 = 303 bytes.
uint64_t level_file_size(const LevelData &header) {
    // At most 65535 x 65535 cells: the product fits in 64 bits.
    return LEVEL_HEADER_BYTES + uint64_t{3} * header.width * header.height;
}

// Works on a local LevelData and moves it into `out` only at the end, so a failed parse leaves
// `out` as it was.
int level_parse(const uint8_t *bytes, size_t size, LevelData *out) {
    LevelData level{};
    if (int r = level_parse_header(bytes, size, &level); r != LEVEL_OK) return r;
    // The length check comes before any allocation, so a short file cannot ask for gigabytes.
    if (size < level_file_size(level)) return LEVEL_SHORT;
    const size_t cell_count = size_t{level.width} * level.height;
    const uint8_t *p = bytes + LEVEL_HEADER_BYTES;
    // Every cell is checked in place before the vector grows, so a bad cell allocates nothing.
    for (size_t i = 0; i < cell_count; ++i) {
        const LevelCell cell{p[3 * i], p[3 * i + 1], p[3 * i + 2]};
        if (int r = check_cell(cell); r != LEVEL_OK) return r;
    }
    level.cells.resize(cell_count);
    // A straight copy of the file bytes works because LevelCell is exactly the three file bytes in
    // file order.
    std::memcpy(level.cells.data(), p, cell_count * sizeof(LevelCell));
    *out = std::move(level);
    return LEVEL_OK;
}

// LEVEL_ANY_SPAWN excuses only a bad spawn; a map too small or too large is still refused, as
// check_header tests those first.
int level_check(const LevelData &data, int options) {
    if (int r = check_header(data.width, data.height, data.spawn_x, data.spawn_y);
        r != LEVEL_OK && !(r == LEVEL_BAD_SPAWN && (options & LEVEL_ANY_SPAWN)))
        return r;
    if (data.theme >= THEME_COUNT) return LEVEL_BAD_THEME;
    if (data.cells.size() != size_t{data.width} * data.height) return LEVEL_SHORT;
    for (const LevelCell &cell : data.cells)
        if (int r = check_cell(cell); r != LEVEL_OK) return r;
    return LEVEL_OK;
}

// Version, width, height and both spawn words go big-endian at offsets 4 to 13. Example: width 300
// (0x012C) writes 0x01 then 0x2C.
void level_encode_header(uint16_t width, uint16_t height, uint16_t spawn_x, uint16_t spawn_y, uint8_t theme,
                         uint8_t out[LEVEL_HEADER_BYTES]) {
    std::memcpy(out, LEVEL_MAGIC, sizeof LEVEL_MAGIC);
    const uint16_t words[] = {LEVEL_VERSION, width, height, spawn_x, spawn_y};
    for (size_t i = 0; i < 5; i++) {
        out[4 + 2 * i] = static_cast<uint8_t>(words[i] >> 8);
        out[5 + 2 * i] = static_cast<uint8_t>(words[i]);
    }
    out[14] = theme;
}

// `out` is cleared only after the check passes, so a refused level leaves its earlier contents.
int level_encode(const LevelData &data, std::vector<uint8_t> *out, int options) {
    if (int r = level_check(data, options); r != LEVEL_OK) return r;
    out->clear();
    out->reserve(LEVEL_HEADER_BYTES + data.cells.size() * 3);
    uint8_t header[LEVEL_HEADER_BYTES];
    level_encode_header(data.width, data.height, data.spawn_x, data.spawn_y, data.theme, header);
    out->insert(out->end(), header, header + sizeof header);
    for (const LevelCell &cell : data.cells) {
        out->push_back(cell.tile);
        out->push_back(cell.object);
        out->push_back(cell.flag);
    }
    return LEVEL_OK;
}

// Multiplied in 64 bits so 65535 x 65535 cannot overflow. Example: 4096 x 4096 is exactly the
// limit and allowed; 4097 x 4096 is refused.
bool level_size_allowed(uint32_t width, uint32_t height) { return uint64_t{width} * height <= LEVEL_MAX_CELLS; }

int level_read_game_file(const char *path, LevelData *out) {
    LevelData level{};
    FileHandle *file = nullptr;
    int result = open_level(path, &level, &file);
    if (result != LEVEL_OK) return result;
    // Only the cells are read, whatever follows them.
    result = read_cells(file, &level);
    (void)file_close(file);
    // `out` changes only on LEVEL_OK.
    if (result == LEVEL_OK) *out = std::move(level);
    return result;
}

// Codes run 0 to 68; code 0 maps to -1 like an invalid one.
int level_object_type(unsigned code) {
    if (code >= LEVEL_OBJECT_CODE_COUNT) return -1;
    return LEVEL_OBJECT_TYPES[code];
}

// The flag is checked before code 0, so an empty cell with flag 2 still fails. Example: column 3,
// row 2 spawns at (112, 80).
int level_spawn_object(unsigned code, int column, int row, unsigned flag) {
    if (flag > 1) return -1;
    if (code == 0) return 0;
    const int type = level_object_type(code);
    if (type < 0) return -1;
    object_spawn(static_cast<unsigned>(type), column * LEVEL_CELL_PIXELS + LEVEL_CELL_PIXELS / 2,
                 row * LEVEL_CELL_PIXELS + LEVEL_CELL_PIXELS / 2, flag);
    return 0;
}

void level_set_test_play_hooks(const LevelTestPlayHooks &hooks) { test_play_hooks = hooks; }

// Null when no hook is installed as well as when no test play runs.
EditorLevel *level_test_play_level() { return test_play_hooks.level ? test_play_hooks.level() : nullptr; }

void level_load() {
    level_enemy_count = 0;
    LevelData data;
    // If the editor cannot hand over its level, the scene's file is loaded instead.
    if (level_test_play_level() && test_play_hooks.to_data && test_play_hooks.to_data(&data)) {
        level_build(data, LEVEL_FROM_EDITOR, nullptr);
    } else {
        const char *name = scene_name();
        char path[64];
        // A scene without a name gives "levels/.vek", which then fails like any unreadable file.
        std::snprintf(path, sizeof path, "levels/%s.vek", name ? name : "");
        FileCells cells{};
        int result = open_level(path, &data, &cells.file);
        if (result == LEVEL_OK) {
            result = fill_map(data, CellSource{next_file_cells, &cells});
            (void)file_close(cells.file);
        }
        if (result != LEVEL_OK) app_fatal_error(ERR_LOADLEVEL, path);
        finish_build(LEVEL_FROM_FILE);
    }
    // The theme's background, from the theme set just loaded; a missing or broken file is fatal 18.
    char background[96];
    // Uses level.theme after finish_build, so a forced virtual theme also picks the virtual
    // background.
    std::snprintf(background, sizeof background, "%s/background", level_theme_folders[level.theme]);
    bg_load(background, level.theme_set);
}

// `path` is used only in the file error; a failure from the editor reports no path.
void level_build(const LevelData &data, int source, const char *path) {
    HeldCells cells{&data, 0};
    if (fill_map(data, CellSource{next_held_cells, &cells}) != LEVEL_OK) {
        if (source == LEVEL_FROM_EDITOR) app_fatal_error(ERR_LOADLEVELED);
        app_fatal_error(ERR_LOADLEVEL, path);
    }
    finish_build(source);
}

namespace {

void finish_build(int source) {
    // Autojoin runs over every cell only after the whole map is filled, so each cell sees its
    // final neighbours.
    for (int r = 0; r < level.height; ++r)
        for (int c = 0; c < level.width; ++c) level_autojoin(c, r);
    // Only campaign loads resume at the savegame's checkpoint; a test play always starts at its
    // respawn point.
    if (source == LEVEL_FROM_FILE && level.checkpoint_source) {
        unsigned column = NO_CHECKPOINT, row = NO_CHECKPOINT;
        level.checkpoint_source(&column, &row);
        level.resumed_at_checkpoint = level_apply_saved_checkpoint(column, row) != 0;
    }
    // Forced after fill_map stored the header's theme, so the sprite set, background and
    // level_get_theme all follow the forced theme.
    if (settings.extra_modes & EXTRA_FORCE_VIRTUAL) level.theme = THEME_VIRTUAL;

    // The player spawns after the checkpoint is applied, so it starts at the saved cell.
    object_spawn(OBJ_PLAYER, level.respawn_x, level.respawn_y, 0);

    game_camera = {};
    // The camera starts centred on the player; its limits are the last pixel of the map, e.g. a
    // 20-column map gives max_x 639.
    game_camera.x = level.respawn_x - screen_center_x;
    game_camera.y = level.respawn_y - screen_center_y;
    game_camera.max_x = level.width * LEVEL_CELL_PIXELS - 1;
    game_camera.max_y = level.height * LEVEL_CELL_PIXELS - 1;

    // The previous level's set is released before the new one is loaded, so only one theme set is
    // held at a time.
    spriteset_free(level.theme_set);
    level.theme_set = spriteset_load(level_theme_folders[level.theme]);
    for (int i = 0; i < LEVEL_THEME_ANIM_COUNT; ++i)
        level.theme_anims[i] = spriteset_find_anim(level.theme_set, level_theme_anim_names[i]);

    anim_cursor_set(&level.obstruction_cursor, level.theme_anims[THEME_ANIM_OBSTRUCTION]);
    anim_cursor_set(&level.liquid_cursor, level.theme_anims[THEME_ANIM_LIQUID_HAZARD]);
    level_load_tiles();

    level.stars_collected = 0;
    level.stars_total = 0;
    // Counted after every cell has spawned, so the total covers all blue stars of the map.
    for (const Object *o = object_list_head(LIST_ITEM); o; o = o->next)
        if (o->type == OBJ_BLUE_STAR) ++level.stars_total;

    // Installed last, once the map and player exist for the probes to read.
    audio_set_echo_probe(echo_probe);
    audio_set_listener_probe(listener_probe);
}

}  // namespace

// The audio probes are detached first, so the mixer stops reading this level's cells and player;
// respawn and star counters are left as they are.
void level_free() {
    audio_set_echo_probe(nullptr);
    audio_set_listener_probe(nullptr);
    level_free_tiles();
    spriteset_free(level.theme_set);
    level.theme_set = nullptr;
    for (AnimFrame *&anim : level.theme_anims) anim = nullptr;
    level.obstruction_cursor = {};
    level.liquid_cursor = {};
    std::free(level.cells);
    level.cells = nullptr;
    level.width = level.height = 0;
}

void level_animate() {
    anim_cursor_step(&level.obstruction_cursor);
    anim_cursor_step(&level.liquid_cursor);
}

// Edges clamp: in a 100-column map column -3 reads column 0 and column 500 reads column 99.
MapCell *level_cell_at_tile(int column, int row) {
    if (!level.cells) {
        // Reset on each call because callers get a writable pointer and may have changed it.
        empty_cell = {};
        return &empty_cell;
    }
    if (column < 0) column = 0;
    if (column >= level.width) column = level.width - 1;
    if (row < 0) row = 0;
    if (row >= level.height) row = level.height - 1;
    return &level.cells[size_t(column) + size_t(level.width) * size_t(row)];
}

MapCell *level_cell_at(int x, int y) {
    // Pixels to cells, with negative coordinates placed in the first column or row. Example: x =
    // 70 gives column 2.
    const int column = x < 0 ? 0 : x / LEVEL_CELL_PIXELS;
    const int row = y < 0 ? 0 : y / LEVEL_CELL_PIXELS;
    return level_cell_at_tile(column, row);
}

int level_collision_at(int x, int y) {
    const MapCell *cell = level_cell_at(x, y);
    // CELL_SOLID overrides the type, so a cell marked by a generator reports TILE_SOLID whatever
    // tile it holds.
    return (cell->flags & CELL_SOLID) ? int(TILE_SOLID) : int(cell->type);
}

const AnimFrame *level_theme_sprite(int index) {
    // Out-of-range indices answer null rather than reading past the table.
    if (index < 0 || index >= LEVEL_THEME_ANIM_COUNT) return nullptr;
    return level.theme_anims[index];
}

const AnimFrame *level_get_anim_frame() { return level.liquid_cursor.frame; }

const SpriteSet *level_get_theme_set() { return level.theme_set; }

const AnimFrame *level_obstruction_frame() { return level.obstruction_cursor.frame; }

void level_set_checkpoint(int x, int y) {
    level.respawn_x = x;
    level.respawn_y = y;
}

// (-1, -1) is the "none" value that makes the next fill_map fall back to the header's spawn.
void level_clear_checkpoint() { level_set_checkpoint(-1, -1); }

void level_get_respawn(int *x, int *y) {
    *x = level.respawn_x;
    *y = level.respawn_y;
}

int level_apply_saved_checkpoint(unsigned column, unsigned row) {
    if (column == NO_CHECKPOINT || row == NO_CHECKPOINT) return 0;
    // A savegame may predate a changed level or be edited by hand; a cell outside the map would
    // start the player in the void, dying again and again.
    if (column >= level.width || row >= level.height) return 0;
    // Column 5, row 2 becomes (176, 80), the centre of the cell.
    level_set_checkpoint(int(column) * LEVEL_CELL_PIXELS + LEVEL_CELL_PIXELS / 2,
                         int(row) * LEVEL_CELL_PIXELS + LEVEL_CELL_PIXELS / 2);
    return 1;
}

// Asked only by finish_build on file loads; the answer is read once per build.
void level_set_checkpoint_source(LevelCheckpointFn fn) { level.checkpoint_source = fn; }

int level_resumed_at_checkpoint() { return level.resumed_at_checkpoint ? 1 : 0; }

int level_get_theme() { return level.theme; }

void level_get_map_size(uint16_t *width, uint16_t *height) {
    *width = level.width;
    *height = level.height;
}

uint32_t level_get_stars_collected() { return level.stars_collected; }

uint32_t level_get_stars_total() { return level.stars_total; }

// Example: with bluelimit 10, the tenth star sets the count back to 0; the tally gets its item for
// each star either way.
void level_count_star() {
    ++level.stars_collected;
    if (level.stars_collected == uint32_t(settings.bluelimit)) level.stars_collected = 0;
    tally_add_item(1);
}
