// The level: the ".vek" file format (reader and writer, shared by the game, the editor and the level
// compiler), the in-game map of cells with its lookups, the level object codes, the eight themes and
// what a level load loads for them, the respawn point and the blue-star counters.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

struct AnimFrame;
struct SpriteSet;
struct Object;

constexpr int LEVEL_CELL_PIXELS = 32;

enum CollisionType : uint8_t {
    TILE_EMPTY = 0,
    TILE_SOLID = 1,
    TILE_NWSE_1 = 2,
    TILE_NWSE_2 = 3,
    TILE_NESW_1 = 4,
    TILE_NESW_2 = 5,
    TILE_EMPTY_BG = 6,
    TILE_FLOOR_BG = 7,
    TILE_NWSE_1_BG = 8,
    TILE_NWSE_2_BG = 9,
    TILE_NESW_1_BG = 10,
    TILE_NESW_2_BG = 11,
    TILE_HIDDEN = 12,
    TILE_BRIDGE = 13,
    TILE_BELT_LEFT = 14,
    TILE_BELT_RIGHT = 15,
    TILE_TYPE_COUNT = 16,
};

// MapCell flags; both start cleared at every load.
constexpr uint8_t CELL_SOLID = 0x01;        // collides as a solid cell whatever its type
constexpr uint8_t CELL_OBSTRUCTION = 0x02;  // a breakable obstruction

struct MapCell {
    uint8_t type;     // the collision type as read (16 to 255 collide like an empty cell)
    uint8_t front[4];  // piece indices: top-left, top-right, bottom-left, bottom-right
    uint8_t base[4];
    uint8_t flags;
};

enum Theme : int {
    THEME_VIRTUAL = 0,
    THEME_PARK,
    THEME_SEWER,
    THEME_HARBOR,
    THEME_DESERT,
    THEME_CAVE,
    THEME_FACTORY,
    THEME_CARNIVAL,
    THEME_COUNT,
};

// "graphics/level_virtual" and the rest, by theme.
extern const char *const level_theme_folders[THEME_COUNT];

constexpr int LEVEL_THEME_ANIM_COUNT = 17;
enum ThemeAnim : int {
    THEME_ANIM_PUSHABLE = 0, THEME_ANIM_PLATFORM_STANDARD, THEME_ANIM_PLATFORM_BREAKABLE,
    THEME_ANIM_PLATFORM_BREAKING, THEME_ANIM_PLATFORM_LEFTOVER, THEME_ANIM_OBSTRUCTION,
    THEME_ANIM_OBSTRUCTION_LEFTOVER, THEME_ANIM_SCENERY_SMALL, THEME_ANIM_SCENERY_BIG,
    THEME_ANIM_CRUSHER, THEME_ANIM_LIQUID_HAZARD, THEME_ANIM_BOUNCING_HAZARD, THEME_ANIM_FIRE,
    THEME_ANIM_STALACTITE, THEME_ANIM_DOOR, THEME_ANIM_BALLOON_IDLE, THEME_ANIM_BALLOON_POP,
};
static_assert(THEME_ANIM_BALLOON_POP + 1 == LEVEL_THEME_ANIM_COUNT);
extern const char *const level_theme_anim_names[LEVEL_THEME_ANIM_COUNT];

// ---- The ".vek" file ----------------------------------------------------------------------------

// The three bytes of a file cell, also the editor's cell.
struct LevelCell {
    uint8_t tile;    // collision type
    uint8_t object;  // level object code, 0 = none
    uint8_t flag;    // 1: the object faces left
};
static_assert(sizeof(LevelCell) == 3);

constexpr uint8_t LEVEL_MAGIC[4] = {0x1A, 0x56, 0x65, 0x6B};
constexpr uint16_t LEVEL_VERSION = 0x0100;
constexpr size_t LEVEL_HEADER_BYTES = 15;
constexpr int LEVEL_MIN_WIDTH = 12;
constexpr int LEVEL_MIN_HEIGHT = 8;
constexpr int LEVEL_OBJECT_CODE_COUNT = 69;  // codes 0 to 68
// The most cells a level may have (4096 x 4096, say; a file of 48 MiB), far above the few thousand
// of a designed level: past it a level is refused by the game, the editor's Load and Save, and the
// level dialog offers no larger size.
constexpr uint32_t LEVEL_MAX_CELLS = uint32_t{1} << 24;

// A whole level as the file holds it; `cells` is row-major (column c of row r at c + width * r).
struct LevelData {
    uint16_t width;
    uint16_t height;
    uint16_t spawn_x;  // column
    uint16_t spawn_y;  // row
    uint8_t theme;
    std::vector<LevelCell> cells;
};

enum LevelFileResult : int {
    LEVEL_OK = 0,
    LEVEL_SHORT,        // the file ends before its last cell
    LEVEL_BAD_MAGIC,
    LEVEL_BAD_VERSION,
    LEVEL_TOO_SMALL,    // width below 12 or height below 8
    LEVEL_BAD_SPAWN,    // the spawn cell lies outside the map
    LEVEL_BAD_THEME,
    LEVEL_BAD_OBJECT,   // an object code above 68
    LEVEL_BAD_FLAG,     // a flag above 1
    LEVEL_UNREADABLE,   // the file cannot be opened or read
    LEVEL_TOO_LARGE,    // more than LEVEL_MAX_CELLS cells
};

// Human-readable reason, for tools and the editor's messages.
const char *level_result_text(int result);

// Reads and checks the 15 header bytes in file order, from the `size` bytes of it at hand (fewer is
// LEVEL_SHORT); on LEVEL_OK `out` holds the size, spawn and theme, and its cells are untouched.
[[nodiscard]] int level_parse_header(const uint8_t *bytes, size_t size, LevelData *out);
// The length of a file with that header: the header and three bytes a cell.
[[nodiscard]] uint64_t level_file_size(const LevelData &header);
// Reads a level from the bytes of a file. The length is checked against the header's size before
// anything is allocated; bytes after the last cell are ignored. `out` is filled only on LEVEL_OK.
[[nodiscard]] int level_parse(const uint8_t *bytes, size_t size, LevelData *out);
// Options of level_check and level_encode. The editor keeps a loaded spawn outside the map as it
// came, and writes it back so.
constexpr int LEVEL_ANY_SPAWN = 0x01;
// The same checks on a level in memory (cells.size() must be width * height).
[[nodiscard]] int level_check(const LevelData &level, int options = 0);
// The 15 header bytes of a level file: magic, version, size, spawn and theme.
void level_encode_header(uint16_t width, uint16_t height, uint16_t spawn_x, uint16_t spawn_y, uint8_t theme,
                         uint8_t out[LEVEL_HEADER_BYTES]);
// Writes the file form of a level into `out`; nothing is written unless level_check passes.
[[nodiscard]] int level_encode(const LevelData &level, std::vector<uint8_t> *out, int options = 0);
// Whether a map of that size has at most LEVEL_MAX_CELLS cells.
[[nodiscard]] bool level_size_allowed(uint32_t width, uint32_t height);
// Reads "gamefs/<path>": the header, its check against the file's length, then the cells and
// nothing after them.
[[nodiscard]] int level_read_game_file(const char *path, LevelData *out);

// The names of the collision types ("empty", "solid", "nwse_1", ...) and of the level object codes
// ("flamer", "goal", ...; null for code 0): the words of level sources and the editor's sprite names.
extern const char *const level_tile_names[TILE_TYPE_COUNT];
extern const char *const level_object_names[LEVEL_OBJECT_CODE_COUNT];

// The object type of a level code 1 to 68; -1 for code 0 and any invalid code.
[[nodiscard]] int level_object_type(unsigned code);

// ---- The in-game map ----------------------------------------------------------------------------

// Enemies remaining in the level: reset by the load, raised by object_spawn.
extern uint32_t level_enemy_count;

// Where a level comes from: the campaign file or the editor's test play.
enum LevelSource : int { LEVEL_FROM_FILE = 0, LEVEL_FROM_EDITOR = 1 };

// The editor's test play, through hooks the editor side installs at start-up: `level` answers the
// level being edited (null when no test play runs), `to_data` copies it into the file form.
struct EditorLevel;
struct LevelTestPlayHooks {
    EditorLevel *(*level)();
    int (*to_data)(LevelData *out);
};
void level_set_test_play_hooks(const LevelTestPlayHooks &hooks);
// The edited level while a test play runs, else null.
[[nodiscard]] EditorLevel *level_test_play_level();

// Builds the level of the current scene ("levels/<scene name>.vek"), or the editor's level during a
// test play; any fault of a file is fatal error 15 with the path. The file's cells go into the map
// a band at a time as they are read, never held whole beside it. Then loads the theme's background (fatal error 18 when it is missing or broken).
// Runs on the loading thread.
void level_load();
// Builds the map from a level already read: cells, objects, respawn point, player, camera and theme.
// A bad object code or flag is fatal error 15 with `path` (file) or 16 (editor).
void level_build(const LevelData &level, int source, const char *path);
// Frees the theme set and the map; harmless without a level.
void level_free();
// Steps the shared obstruction and liquid animation clocks by one tick.
void level_animate();

// Spawns the object of a level code at the centre of a cell: 0 done or nothing to do, -1 invalid.
[[nodiscard]] int level_spawn_object(unsigned code, int column, int row, unsigned flag);

// Lookups clamp into the map, so the edge rows and columns extend without end. Without a map they
// answer an empty cell.
MapCell *level_cell_at_tile(int column, int row);
MapCell *level_cell_at(int x, int y);
// 1 when the cell's CELL_SOLID flag is set, else its type.
[[nodiscard]] int level_collision_at(int x, int y);

const AnimFrame *level_theme_sprite(int index);
// The loaded theme's sprite set; null without a level.
[[nodiscard]] const SpriteSet *level_get_theme_set();
// The current frame of every obstruction overlay (the obstruction clock of level_animate).
const AnimFrame *level_obstruction_frame();
// The current frame of every liquid hazard.
const AnimFrame *level_get_anim_frame();

void level_set_checkpoint(int x, int y);
void level_clear_checkpoint();
// The respawn point in world pixels; (-1, -1) when none.
void level_get_respawn(int *x, int *y);

// The savegame's checkpoint cell: 0xFFFF in either means none, and a cell outside the map is
// ignored (the file may predate a changed level). Returns 1 when it became the respawn point.
int level_apply_saved_checkpoint(unsigned column, unsigned row);
// Where campaign loads ask for the savegame's checkpoint cell; null asks nobody.
using LevelCheckpointFn = void (*)(unsigned *column, unsigned *row);
void level_set_checkpoint_source(LevelCheckpointFn fn);
// 1 when the last level built starts at the savegame's checkpoint (one inside its map).
[[nodiscard]] int level_resumed_at_checkpoint();

[[nodiscard]] int level_get_theme();
void level_get_map_size(uint16_t *width, uint16_t *height);
[[nodiscard]] uint32_t level_get_stars_collected();
[[nodiscard]] uint32_t level_get_stars_total();
// One blue star collected; the count wraps to 0 at the tuning value bluelimit. Each star scores one
// item in the tally.
void level_count_star();
