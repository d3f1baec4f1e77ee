// The scene list: parsing "system/scenes", the current scene, and starting a scene in the state
// that plays it. The file system's start-up also walks the list to hash the level files.
#include "game/flow/scenes.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/core/strlist.h"
#include "engine/core/vfs.h"
#include "game/flow/cutscene.h"
#include "game/world/level.h"

namespace {

constexpr const char *SCENES_PATH = "system/scenes";

struct SceneState {
    SceneEntry *entries;
    unsigned count;
    unsigned current;
    unsigned level_counter;
    SceneTitleFn title_reader;  // null: the game data
};

SceneState scenes;

char *read_line_from_file(void *context) { return file_read_line(static_cast<FileHandle *>(context)); }

char *last_text_line_in_game_data(const char *path) {
    FileHandle *file = file_open_game_within(path, CUTSCENE_FILE_SIZE_MAX);
    if (!file) return nullptr;
    char *last = nullptr;
    while (char *line = file_read_line(file)) {
        if (line[0] == '\0') {
            std::free(line);
            continue;
        }
        std::free(last);
        last = line;
    }
    // A text that cannot be read whole gives no title, as a missing one does.
    if (file_read_failed(file)) {
        std::free(last);
        last = nullptr;
    }
    file_close(file);
    return last;
}

// A fatal error ends the program; the line and its words are freed first so that a test which
// catches the exit leaves nothing behind.
[[noreturn]] void fail(int code, char *line, StrList *words) {
    strlist_free(words);
    std::free(line);
    app_fatal_error(code);
}

char *copy_or_fail(const char *text, char *line, StrList *words) {
    char *copy = strdup(text);
    if (!copy) fail(ERR_LOADSCENES, line, words);
    return copy;
}

// A cutscene without a title word: the last non-empty line of its text in the chosen language, or
// its own name.
char *cutscene_title(const char *name, char *line, StrList *words) {
    char path[96];
    std::snprintf(path, sizeof path, "cutscenes/%s.%s", name, language_code());
    SceneTitleFn reader = scenes.title_reader ? scenes.title_reader : last_text_line_in_game_data;
    if (char *title = reader(path)) return title;
    return copy_or_fail(name, line, words);
}

void fill_entry(SceneEntry *entry, char *line, StrList *words) {
    const char *keyword = words->items[0];
    unsigned kind;
    if (std::strcmp(keyword, "end") == 0) {
        *entry = {SCENE_END, nullptr, nullptr, 0};
        return;
    }
    if (std::strcmp(keyword, "level") == 0)
        kind = SCENE_LEVEL;
    else if (std::strcmp(keyword, "bonus") == 0)
        kind = SCENE_BONUS;
    else if (std::strcmp(keyword, "cutscene") == 0)
        kind = SCENE_CUTSCENE;
    else
        fail(ERR_LOADSCENES, line, words);
    const bool count_ok = kind == SCENE_CUTSCENE ? (words->count == 2 || words->count == 3) : words->count == 3;
    if (!count_ok || !word_is_name(words->items[1])) fail(ERR_LOADSCENES, line, words);
    entry->kind = kind;
    entry->name = copy_or_fail(words->items[1], line, words);
    entry->title = nullptr;
    entry->level_number = 0;
    if (kind == SCENE_LEVEL) entry->level_number = ++scenes.level_counter;
    if (kind != SCENE_CUTSCENE)
        entry->title = copy_or_fail(words->items[2], line, words);
    else if (settings.language != -1)
        entry->title = words->count == 3 ? copy_or_fail(words->items[2], line, words)
                                         : cutscene_title(entry->name, line, words);
}

const SceneEntry *entry_at(unsigned index) { return index < scenes.count ? &scenes.entries[index] : nullptr; }

}  // namespace

void scene_list_free() {
    for (unsigned i = 0; i < scenes.count; ++i) {
        std::free(scenes.entries[i].name);
        std::free(scenes.entries[i].title);
    }
    std::free(scenes.entries);
    scenes.entries = nullptr;
    scenes.count = 0;
}

void scene_list_parse(const SceneReader &reader) {
    scene_list_free();
    // An index into the old list means nothing in the new one.
    scenes.current = 0;
    scenes.level_counter = 0;
    while (char *line = reader.next_line(reader.context)) {
        StrList *words = strlist_split(line);
        if (!words) fail(ERR_LOADSCENES, line, nullptr);
        if (words->count == 0) {
            strlist_free(words);
            std::free(line);
            continue;
        }
        if (scenes.count >= SCENE_MAX) fail(ERR_NUMSCENES, line, words);
        auto *grown = static_cast<SceneEntry *>(std::realloc(scenes.entries, (scenes.count + 1) * sizeof(SceneEntry)));
        if (!grown) fail(ERR_NOMEMORY, line, words);
        scenes.entries = grown;
        SceneEntry *entry = &scenes.entries[scenes.count];
        *entry = {};
        ++scenes.count;
        fill_entry(entry, line, words);
        strlist_free(words);
        std::free(line);
    }
}

void scene_list_load() {
    FileHandle *file = file_open_game_within(SCENES_PATH, SCENE_LIST_SIZE_MAX);
    if (!file) {
        scene_list_free();
        app_fatal_error(ERR_LOADSCENES);
    }
    scene_list_parse({read_line_from_file, file});
    const bool failed = file_read_failed(file);
    file_close(file);
    if (failed) {
        scene_list_free();
        app_fatal_error(ERR_LOADSCENES);
    }
}

void scene_set_title_reader(SceneTitleFn fn) { scenes.title_reader = fn; }

int scene_start(unsigned index) {
    // A start asked for while the screen still fades in is the player's choice as much as a button of
    // that screen is (the scene select's early Enter), while a fade-out already carries one.
    // We deviate here from refusing while any fade runs, which dropped a press made as the screen
    // appeared after playing its sound.
    if (fade_out_pending()) return 0;
    settings.mode &= static_cast<uint8_t>(~MODE_REPLAY);
    scenes.current = index;
    switch (scene_kind()) {
        case SCENE_LEVEL:
        case SCENE_BONUS:
            level_clear_checkpoint();
            fade_to_state(STATE_INGAME);
            break;
        case SCENE_CUTSCENE:
            fade_to_state(STATE_CUTSCENE);
            break;
        default:
            fade_to_state(STATE_TITLE);
            break;
    }
    return 1;
}

int scene_next() {
    // A demo never moves the campaign on: the end of its level leads back to the title, so the next
    // scene neither starts with the replaying mode cleared nor writes the savegame.
    if (settings.mode & MODE_REPLAY) {
        if (fade_out_pending()) return 0;
        fade_to_state(STATE_TITLE);
        return 1;
    }
    return scene_start(scenes.current + 1);
}

unsigned scene_get_current() { return scenes.current; }
unsigned scene_count() { return scenes.count; }
unsigned scene_kind() { return scene_kind_at(scenes.current); }
const char *scene_name() { return scene_name_at(scenes.current); }
const char *scene_title() { return scene_title_at(scenes.current); }
unsigned scene_level_number() { return scene_level_number_at(scenes.current); }

unsigned scene_kind_at(unsigned index) {
    const SceneEntry *e = entry_at(index);
    return e ? e->kind : SCENE_END;
}

const char *scene_name_at(unsigned index) {
    const SceneEntry *e = entry_at(index);
    return e ? e->name : nullptr;
}

const char *scene_title_at(unsigned index) {
    const SceneEntry *e = entry_at(index);
    return e ? e->title : nullptr;
}

unsigned scene_level_number_at(unsigned index) {
    const SceneEntry *e = entry_at(index);
    return e ? e->level_number : 0;
}
