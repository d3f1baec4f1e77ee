// The scene list, read through the game's line reader.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/vfs.h"
#include "game/flow/scenes.h"

namespace {
char *next_line(void *context) { return file_read_line(static_cast<FileHandle *>(context)); }
char *no_title(const char *) { return nullptr; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    scene_set_title_reader(no_title);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::write("system/fuzz_scenes", data, size);
    FileHandle *h = nullptr;
    // A fatal exit shut the file system down, and the handle with it.
    if (vekfuzz::guarded([&] {
        vekfuzz::vfs_up();
        h = file_open_game("system/fuzz_scenes", FILE_READ);
        if (!h) return;
        scene_list_parse(SceneReader{next_line, h});
    }))
        h = nullptr;
    (void)file_close(h);
    scene_list_free();
    return 0;
}
