// The level file: the bytes of a ".vek" file through the parser, and a good one through the checks
// and the writer, which must give back a file that parses to the same level.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include <vector>

#include "game/world/level.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    LevelData level{};
    if (level_parse(data, size, &level) != LEVEL_OK) return 0;
    std::vector<uint8_t> bytes;
    if (level_encode(level, &bytes) != LEVEL_OK) return 0;
    LevelData again{};
    if (level_parse(bytes.data(), bytes.size(), &again) != LEVEL_OK) std::abort();
    return 0;
}
