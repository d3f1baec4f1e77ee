// The editor's level load from a native path.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "editor/document.h"
#include "game/world/level.h"
#include "engine/core/vfs.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // A native path in the data folder, not a game-data path; the drives mounted below make it
    // reachable.
    const std::string path = vekfuzz::data_dir() + "/edited.vek";
    vekfuzz::write(path, data, size);
    vekfuzz::guarded([&] {
        vekfuzz::vfs_up();
        vfs_mount_drives();
        // Only a load that reports EDITOR_IO_OK goes on to conversion into LevelData.
        if (editor_level_load_file(path.c_str()) == EDITOR_IO_OK) {
            LevelData level{};
            (void)editor_level_to_data(&level);
        }
        vfs_unmount_drives();
    });
    // Runs after every input, outside the guarded call, so no edited level carries over.
    editor_level_free();
    return 0;
}
