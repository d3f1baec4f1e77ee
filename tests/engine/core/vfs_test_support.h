// Shared by the file system's tests: the whole of a file read through a handle of the game's data or
// of the player's folder.
#pragma once

#include <string>

#include "engine/core/vfs.h"

namespace vfstest {

// The whole of the file `h` (closed afterwards), or "<none>" without one.
inline std::string read_whole(FileHandle *h) {
    if (!h) return "<none>";
    std::string text;
    char buffer[256];
    for (size_t n; (n = file_read(h, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    file_close(h);
    return text;
}

inline std::string read_game(const char *path) { return read_whole(file_open_game(path, FILE_READ)); }
inline std::string read_save(const char *path) { return read_whole(file_open_save(path, FILE_READ)); }

}  // namespace vfstest
