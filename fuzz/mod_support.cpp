// The mod fuzzers' mount and readers (mod_support.h): the mod is written to a path of its own,
// queued and mounted as the game mounts its mods, and each reader runs guarded, mounting again when
// an earlier one ended in a fatal error.
#include <physfs.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "mod_support.h"
#include "app/root.h"
#include "engine/core/ini.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/audio.h"
#include "engine/media/background.h"
#include "engine/media/font.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "game/flow/cutscene.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "game/world/level.h"

namespace {

constexpr int MAX_LANGUAGES = 3;
constexpr int MAX_GRAPHICS_FOLDERS = 16;
constexpr size_t READ_CHUNK = 1000;  // not a power of two: reads straddle the file's buffer
constexpr int MAX_FOLDER_DEPTH = 64;

std::string mod_path;
bool mounted = false;
SpriteSet *open_set = nullptr;  // freed after the reader, also when it ended in a fatal error

// The data folder with the mod over it, as the game stands once its mods are mounted.
void mount() {
    if (mounted && PHYSFS_isInit()) return;
    vekfuzz::vfs_up();
    vfs_add_mod(mod_path.c_str());
    vfs_mount_mods();
    mounted = true;
}

bool exists(const std::string &path) { return PHYSFS_exists(("gamefs/" + path).c_str()) != 0; }

bool is_folder(const std::string &path) {
    PHYSFS_Stat st;
    return PHYSFS_stat(("gamefs/" + path).c_str(), &st) && st.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

[[noreturn]] void broken(const char *what, const std::string &path) {
    std::fprintf(stderr, "mod file %s: %s\n", path.c_str(), what);
    std::abort();
}

// The bytes of one file of the mod, read whole through the game's file handle; they never pass its
// length, and reach it unless a read failed. Then read again by position straight through PhysFS
// (the middle, then the start again), which must give the same bytes.
void read_whole(const std::string &path) {
    FileHandle *h = file_open_game(path.c_str(), FILE_READ);
    if (!h) return;
    const int64_t length = file_length(h);
    std::string bytes;
    char chunk[READ_CHUNK];
    for (size_t got; (got = file_read(h, chunk, sizeof chunk)) > 0;) bytes.append(chunk, got);
    const bool failed = file_read_failed(h) != 0;
    (void)file_close(h);
    if (length < 0) broken("opened without a length", path);
    if (bytes.size() > static_cast<uint64_t>(length)) broken("read past its length", path);
    if (!failed && bytes.size() != static_cast<uint64_t>(length)) broken("ended short without a failed read", path);
    if (failed || bytes.empty()) return;
    PHYSFS_File *f = PHYSFS_openRead(("gamefs/" + path).c_str());
    if (!f) broken("read once, then not opened", path);
    for (const size_t at : {bytes.size() / 2, size_t{0}}) {
        const size_t n = std::min(bytes.size() - at, sizeof chunk);
        if (!PHYSFS_seek(f, at) || PHYSFS_readBytes(f, chunk, n) != static_cast<PHYSFS_sint64>(n) ||
            std::memcmp(chunk, bytes.data() + at, n) != 0)
            broken("read by position, other bytes", path);
    }
    PHYSFS_close(f);
}

// Every file below `folder` that the mod holds (not those of the game data beneath it).
void read_mod_files(const std::string &folder, int depth) {
    char **names = PHYSFS_enumerateFiles(("gamefs/" + folder).c_str());
    if (!names) return;
    for (char **name = names; *name; name++) {
        const std::string path = folder.empty() ? *name : folder + "/" + *name;
        if (is_folder(path)) {
            if (depth < MAX_FOLDER_DEPTH) read_mod_files(path, depth + 1);
            continue;
        }
        const char *from = PHYSFS_getRealDir(("gamefs/" + path).c_str());
        if (from && mod_path == from) read_whole(path);
    }
    PHYSFS_freeList(names);
}

void read_every_file() { read_mod_files("", 0); }

void read_scene_list() {
    scene_list_free();
    scene_list_load();
}

void read_levels() {
    if (scene_count() == 0) scene_list_load();
    for (unsigned i = 0; i < scene_count(); i++) {
        const unsigned kind = scene_kind_at(i);
        if (kind != SCENE_LEVEL && kind != SCENE_BONUS) continue;
        LevelData level{};
        (void)level_read_game_file(("levels/" + std::string(scene_name_at(i)) + ".vek").c_str(), &level);
    }
}

char *next_line(void *file) { return file_read_line(static_cast<FileHandle *>(file)); }

void read_cutscenes() {
    if (scene_count() == 0) scene_list_load();
    for (unsigned i = 0; i < scene_count(); i++) {
        if (scene_kind_at(i) != SCENE_CUTSCENE) continue;
        const std::string script = "cutscenes/" + std::string(scene_name_at(i));
        if (FileHandle *f = file_open_game(script.c_str(), FILE_READ)) {
            cutscene_reset();
            int total = 0;
            cutscene_compile(script.c_str(), {next_line, f}, &total);
            (void)file_close(f);
        }
        if (FileHandle *f = file_open_game((script + "." + language_code()).c_str(), FILE_READ)) {
            std::free(cutscene_text_parse({next_line, f}));
            (void)file_close(f);
        }
    }
    cutscene_reset();
}

void read_languages() {
    const int count = language_list_load();
    for (int i = 0; i < count && i < MAX_LANGUAGES; i++) {
        settings.language = i;
        language_load();
    }
}

void read_font() {
    font_reset();
    font_load();
}

void read_graphics() {
    char **folders = PHYSFS_enumerateFiles("gamefs/graphics");
    if (!folders) return;
    int read = 0;
    for (char **name = folders; *name && read < MAX_GRAPHICS_FOLDERS; name++) {
        const std::string folder = std::string("graphics/") + *name;
        if (!is_folder(folder)) continue;
        read++;
        open_set = spriteset_load(folder.c_str());
        if (exists(folder + "/background")) {
            bg_free();
            bg_load((folder + "/background").c_str(), open_set);
            bg_free();
        }
        if (exists(folder + "/tiles")) ini_free(ini_load((folder + "/tiles").c_str()));
        spriteset_free(open_set);
        open_set = nullptr;
    }
    PHYSFS_freeList(folders);
}

void read_sounds() {
    for (int id = 0; id < SND_COUNT; id++) {
        const std::string path = std::string("sounds/") + sound_names[id] + ".ogg";
        if (!exists(path)) continue;
        Sound sound{};
        sound_load(path.c_str(), &sound);
        sound_free(&sound);
    }
    for (int id = 0; id < BGM_COUNT; id++) music_load(id);
    music_unload_all();
}

struct Reader {
    const char *what;
    void (*read)();
};

constexpr Reader READERS[] = {
    {"every file", read_every_file}, {"scene list", read_scene_list}, {"levels", read_levels}, {"cutscenes", read_cutscenes},
    {"languages", read_languages},   {"font", read_font},     {"graphics", read_graphics},
    {"sounds", read_sounds},
};

void forget_everything() {
    bg_free();
    spriteset_free(open_set);
    open_set = nullptr;
    cutscene_reset();
    music_unload_all();
    font_reset();
    language_unload();
    language_list_free();
    scene_list_free();
    vekfuzz::vfs_down();
    settings_defaults();
    save_set_name("fuzz");
}

}  // namespace

namespace vekfuzz {

void mod_setup() {
    setup();
    app_install_hooks();
    write("system/languages", "en english \"English\"\n");
    write("languages/english.ini", "[error]\ntitle = Error\n");
    write("graphics/font/charset", "main\n- 0 0 8 > 41 42 43\n");
    write_png("graphics/font/main.png", 64, 32);
    mod_path = scratch("fuzz.vekm");
    save_set_name("fuzz");
}

void mod_read(const uint8_t *data, size_t size) {
    write(mod_path, data, size);
    mounted = false;
    // A mod that does not mount is fatal error 3, the end of this input.
    if (guarded([] { mount(); }) == 0) {
        for (const Reader &reader : READERS) {
            if (guarded([&] {
                    mount();
                    reader.read();
                }))
                mounted = false;
        }
    }
    forget_everything();
}

}  // namespace vekfuzz
