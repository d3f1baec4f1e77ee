// The campaign's scene list "system/scenes": levels, bonus levels, cutscenes and end markers in
// order, the index of the current scene, and starting a scene in the game state that plays it.
#pragma once

#include <cstdint>

// The largest scene list read (255 entries at most; ours is under two kilobytes). A larger one
// reads as one that cannot be read: fatal.
constexpr uint64_t SCENE_LIST_SIZE_MAX = uint64_t{256} << 10;

enum SceneKind : unsigned { SCENE_END = 0, SCENE_LEVEL = 1, SCENE_BONUS = 2, SCENE_CUTSCENE = 3 };

constexpr unsigned SCENE_MAX = 255;

struct SceneEntry {
    unsigned kind;
    char *name;   // level or cutscene file name, lower case; null for an end entry
    char *title;  // null for an end entry, and for a cutscene while no language is chosen
    unsigned level_number;  // 1, 2, ... for level entries in list order; 0 for the other kinds
};

// Frees any previous list and parses "system/scenes": fatal 13 for a missing file or any bad line,
// 14 for a 256th entry, 1 when the list cannot grow.
void scene_list_load();
// Frees every entry; the list is empty afterwards.
void scene_list_free();

// Where the scene list reads its lines: `next_line` returns each line as a malloc'd string the
// caller frees, null at the end.
struct SceneReader {
    char *(*next_line)(void *context);
    void *context;
};
// scene_list_load over any reader: frees the previous list and parses the lines with the same rules
// and the same fatal errors.
void scene_list_parse(const SceneReader &reader);

// Test seam: where a two-word cutscene line finds its title. The function gets the text file's path
// ("cutscenes/<name>.<language code>") and returns the last non-empty line as a malloc'd string, or
// null when the file is missing or holds none. Null restores the game-data reader.
using SceneTitleFn = char *(*)(const char *path);
void scene_set_title_reader(SceneTitleFn fn);

// Starts scene `index` in its game state; past the end or at an end entry the title screen follows.
// Returns 0 without doing anything while a fade-out runs (a choice is already made), else 1; a
// fade-in gives way to the scene's fade-out.
int scene_start(unsigned index);
// scene_start(scene_get_current() + 1).
int scene_next();

unsigned scene_get_current();
unsigned scene_count();
// The current scene's kind, name, title and level number; 0 or null when past the end.
unsigned scene_kind();
const char *scene_name();
const char *scene_title();
unsigned scene_level_number();

// Entry `index`; 0 or null when index is at or past the count.
unsigned scene_kind_at(unsigned index);
const char *scene_name_at(unsigned index);
const char *scene_title_at(unsigned index);
unsigned scene_level_number_at(unsigned index);
