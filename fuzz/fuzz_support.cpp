/*
 * Gives each fuzz target a temporary root holding a game-data folder and a home. It points HOME,
 * the XDG folders and SDL's drivers at that root, and turns the program's exit hook into a thrown
 * Exit, so that guarded ends one input and marks the file system down. setup must run first, since
 * data_dir, write, vfs_up and write_png all build on the paths it fills in. vfs_up and vfs_down
 * keep the vfs_running flag in step with the file system. split divides an input at its first
 * "\n%%\n".
 */
#include "fuzz_support.h"

#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"

namespace vekfuzz {

namespace {

// The exception the exit hook throws in place of ending the process; only guarded catches it.
struct Exit {
    int status;
};

// Paths fixed once by setup, and whether vfs_up has started the file system since the last
// vfs_down.
struct FuzzState {
    std::string root;
    std::string data;
    std::string pref;
    bool vfs_running = false;
};

FuzzState fz;

// Installed as the app's exit hook; throwing unwinds the input's body back to guarded's catch.
[[noreturn]] void throw_exit(int status) { throw Exit{status}; }

void remove_root() {
    std::error_code ec;
    std::filesystem::remove_all(fz.root, ec);
}

}  // namespace

void setup() {
    // A later call keeps the first root, so mod_setup can call setup again after a target's
    // initializer has.
    if (!fz.root.empty()) return;
    // mkdtemp rewrites the XXXXXX in place, so the pattern must be a writable array, not a string
    // literal.
    char pattern[] = "/tmp/vekfuzz-XXXXXX";
    if (!mkdtemp(pattern)) std::abort();
    fz.root = pattern;
    // The whole root, data and home alike, is removed when the process exits normally.
    std::atexit(remove_root);
    fz.data = fz.root + "/game";
    const std::string home = fz.root + "/home";
    namespace fs = std::filesystem;
    for (const char *folder : {"cutscenes", "graphics", "languages", "levels", "music", "sounds", "system"})
        fs::create_directories(fz.data + "/" + folder);
    for (const char *theme : {"sewer", "harbor", "desert", "cave", "factory", "carnival"})
        fs::create_directories(fz.data + "/graphics/level_" + theme);
    write("system/scenes", "level one \"One\"\nend\n");
    write("system/tweaks.ini", "");
    write("levels/one.vek", "level one");
    fs::create_directories(home);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
    setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    // Built by hand from the same home that XDG_DATA_HOME points into, with the trailing "/".
    fz.pref = home + "/.local/share/veltrano/tarvine/";
    settings_defaults();
    app_set_exit_hook(throw_exit);
}

const std::string &data_dir() { return fz.data; }
const std::string &pref_dir() { return fz.pref; }

void write(const std::string &relative, const uint8_t *data, size_t size) {
    // A path starting with "/" is used as it is, as for scratch paths; any other is taken below
    // the data folder. Truncating makes each write replace the previous input's file whole.
    const std::filesystem::path path = relative[0] == '/' ? relative : fz.data + "/" + relative;
    std::filesystem::create_directories(path.parent_path());
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char *>(data), static_cast<std::streamsize>(size));
}

void write(const std::string &relative, const std::string &text) {
    write(relative, reinterpret_cast<const uint8_t *>(text.data()), text.size());
}

void vfs_up() {
    // Only the first call after setup or vfs_down starts anything; settings go back to their
    // defaults before vfs_init.
    if (fz.vfs_running) return;
    settings_defaults();
    vfs_set_base_dir(fz.data.c_str());
    vfs_init("vek");
    fz.vfs_running = true;
}

void vfs_down() {
    vfs_deinit();
    fz.vfs_running = false;
}

std::string scratch(const std::string &name) { return fz.root + "/" + name; }

// Only Exit is caught; any other exception passes on to the fuzzer.
int guarded(void (*body)(void *context), void *context) {
    try {
        body(context);
        return 0;
    } catch (const Exit &) {
        // The fatal path shut every subsystem down; the next input starts them again.
        vfs_down();
        return 1;
    }
}

char *next_line(void *file) { return file_read_line(static_cast<FileHandle *>(file)); }

void with_game_file(const std::string &relative, const uint8_t *data, size_t size,
                    void (*body)(FileHandle *file, void *context), void *context) {
    // The file is written before vfs_up, so a file system started here already sees it.
    write(relative, data, size);
    FileHandle *h = nullptr;
    // A fatal exit shut the file system down, and the handle with it.
    if (guarded([&] {
            vfs_up();
            h = file_open_game(relative.c_str(), FILE_READ);
            if (h) body(h, context);
        }))
        h = nullptr;
    (void)file_close(h);
}

void split(const uint8_t *data, size_t size, std::string *first, std::string *second) {
    const std::string all(reinterpret_cast<const char *>(data), size);
    // Example: "a\nb\n%%\nc" matches at offset 3, so first is "a\nb\n", keeping the newline before
    // the marker, and second is "c". An input that begins with "%%\n" has no newline before the
    // marker and stays whole in first.
    const size_t at = all.find("\n%%\n");
    if (at == std::string::npos) {
        *first = all;
        second->clear();
        return;
    }
    *first = all.substr(0, at + 1);
    *second = all.substr(at + 4);
}

void write_split(const uint8_t *data, size_t size, const std::string &first, const std::string &second) {
    std::string a, b;
    split(data, size, &a, &b);
    write(first, a);
    write(second, b);
}

}  // namespace vekfuzz

#include <vector>

#include "engine/media/font.h"
#include "engine/media/image.h"

namespace vekfuzz {
void write_png(const std::string &relative, int width, int height) {
    // The count is taken in size_t, so width * height is not an int product.
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    // Pixel i takes key colour (i / 3) modulo the count, so runs of three pixels share a colour,
    // carrying across row ends.
    for (size_t i = 0; i < pixels.size(); i++) pixels[i] = FONT_KEY_COLOURS[(i / 3) % FONT_KEY_COUNT];
    const std::string path = data_dir() + "/" + relative;
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    if (image_write_png_native(path.c_str(), pixels.data(), width, height, true) != 0) std::abort();
}
}  // namespace vekfuzz

#include <SDL.h>

// The fatal path's message box. Without a display SDL forks a helper program for it, which costs
// half a second per fatal input; the program's own fallback to standard error is what a fuzz run
// wants to see.
extern "C" int SDL_ShowSimpleMessageBox(Uint32, const char *, const char *, SDL_Window *) { return -1; }
