// A mod: the input is mounted over the game data as a mod archive (vfs_add_mod, vfs_mount_mods, with
// the game's content hashes and tuning re-read), then every kind of file the game reads is read from
// the tree it leaves, through the game's own readers: the scene list, its levels and cutscenes with
// their texts, the language list and files, the font, the sprite sets of "graphics" with their
// backgrounds and tile files, the sounds and the music. Each reader runs on its own, so one that
// ends in a fatal error does not keep the others from their turn; every input starts from the game
// data alone.
#include <physfs.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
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
    {"scene list", read_scene_list}, {"levels", read_levels}, {"cutscenes", read_cutscenes},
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

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    app_install_hooks();
    // What the game data gives when the mod does not: a language and a font, so those readers get
    // as far as the mod's own files.
    vekfuzz::write("system/languages", "en english \"English\"\n");
    vekfuzz::write("languages/english.ini", "[error]\ntitle = Error\n");
    vekfuzz::write("graphics/font/charset", "main\n- 0 0 8 > 41 42 43\n");
    vekfuzz::write_png("graphics/font/main.png", 64, 32);
    mod_path = vekfuzz::scratch("fuzz.vekm");
    save_set_name("fuzz");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::write(mod_path, data, size);
    mounted = false;
    // A mod that does not mount is fatal error 3, the end of this input.
    if (vekfuzz::guarded([] { mount(); }) == 0) {
        for (const Reader &reader : READERS) {
            if (vekfuzz::guarded([&] {
                    mount();
                    reader.read();
                }))
                mounted = false;
        }
    }
    forget_everything();
    return 0;
}
