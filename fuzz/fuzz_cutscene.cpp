// A cutscene script, compiled through the game's line reader.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/vfs.h"
#include "game/flow/cutscene.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The input becomes the file cutscenes/fuzz and is compiled through next_line; total receives
    // a count the run ignores.
    vekfuzz::with_game_file("cutscenes/fuzz", data, size, [](FileHandle *h) {
        int total = 0;
        cutscene_compile("cutscenes/fuzz", CutsceneReader{vekfuzz::next_line, h}, &total);
    });
    // Cleared after every input so compiled scripts do not carry over into the next.
    cutscene_reset();
    return 0;
}
