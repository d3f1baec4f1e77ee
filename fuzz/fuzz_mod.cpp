// A mod: the input is mounted over the game data as a mod archive and every file it holds is read,
// through the game's own readers (mod_support.h).
#include <cstddef>
#include <cstdint>

#include "mod_support.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::mod_setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::mod_read(data, size);
    return 0;
}
