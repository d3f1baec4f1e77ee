// A cutscene text file, parsed through the game's line reader.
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

// The parsed text is released with std::free as soon as it is returned.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::with_game_file("cutscenes/fuzz.en", data, size,
                            [](FileHandle *h) { std::free(cutscene_text_parse(CutsceneReader{vekfuzz::next_line, h})); });
    return 0;
}
