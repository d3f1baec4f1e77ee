// What every fuzz target shares: a small game-data folder and a home of their own, the file system
// over them, and the exit seam, so the program's own fatal exits end one input, not the run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct FileHandle;

namespace vekfuzz {

// Once per process: the data folder (the seven folders, the checked theme folders, a one-level scene
// list, an empty tuning file), HOME and the XDG folders, the dummy drivers and the exit hook.
void setup();

// The data folder and the player's preference folder (with its trailing "/").
const std::string &data_dir();
const std::string &pref_dir();

// Writes `size` bytes to `relative` below the data folder (or any absolute path), making its folders.
void write(const std::string &relative, const uint8_t *data, size_t size);
void write(const std::string &relative, const std::string &text);

// Starts the file system over the data folder unless it runs already (a fatal exit shuts it down).
void vfs_up();
// Ends the file system, so that the next vfs_up starts from the data folder alone (no mods).
void vfs_down();

// A path of its own for `name` under the run's folder, outside the game data.
std::string scratch(const std::string &name);

// Runs `body`; a fatal exit through the exit seam counts as handled. Returns 1 when it exited.
int guarded(void (*body)(void *context), void *context);

template <typename F>
int guarded(F &&body) {
    return guarded([](void *context) { (*static_cast<F *>(context))(); }, &body);
}

// The game's line reader over an open FileHandle (`file`), for readers that take a function and its
// context.
char *next_line(void *file);

// Writes `size` bytes to `relative` below the data folder and runs `body(handle, context)` with the
// file open through the game's file system, guarded; the handle is closed afterwards (a fatal exit
// closed it already, with the file system). Nothing runs when it cannot be opened.
void with_game_file(const std::string &relative, const uint8_t *data, size_t size,
                    void (*body)(FileHandle *file, void *context), void *context);

template <typename F>
void with_game_file(const std::string &relative, const uint8_t *data, size_t size, F &&body) {
    with_game_file(
        relative, data, size, [](FileHandle *file, void *context) { (*static_cast<F *>(context))(file); }, &body);
}

// The input split in two at the first "\n%%\n" (the second part empty when there is none).
void split(const uint8_t *data, size_t size, std::string *first, std::string *second);
// The two parts of the input, split as above, written to `first` and `second` below the data folder.
void write_split(const uint8_t *data, size_t size, const std::string &first, const std::string &second);

}  // namespace vekfuzz

namespace vekfuzz {
// A width x height PNG below the data folder, filled with stripes of the font's key colours.
void write_png(const std::string &relative, int width, int height);
}  // namespace vekfuzz
