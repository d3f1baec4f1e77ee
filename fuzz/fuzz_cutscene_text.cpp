// A cutscene text file, parsed through the game's line reader.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/vfs.h"
#include "game/flow/cutscene.h"

namespace {
char *next_line(void *context) { return file_read_line(static_cast<FileHandle *>(context)); }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::write("cutscenes/fuzz.en", data, size);
    FileHandle *h = nullptr;
    // A fatal exit shut the file system down, and the handle with it.
    if (vekfuzz::guarded([&] {
        vekfuzz::vfs_up();
        h = file_open_game("cutscenes/fuzz.en", FILE_READ);
        if (!h) return;
        std::free(cutscene_text_parse(CutsceneReader{next_line, h}));
    }))
        h = nullptr;
    (void)file_close(h);
    return 0;
}
