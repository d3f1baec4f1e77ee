// A background definition, over a set whose script names two animations.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/media/background.h"
#include "engine/media/sprite.h"

namespace {
SpriteSet *set = nullptr;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    vekfuzz::write_png("graphics/fuzzbg/sky.png", 16, 8);
    vekfuzz::write_png("graphics/fuzzbg/hill.png", 8, 8);
    vekfuzz::write("graphics/fuzzbg/animation", "animation sky\nsky 0 0 -1\nend\nanimation hill\nhill 0 0 10\nend\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::write("graphics/fuzzbg/background", data, size);
    vekfuzz::guarded([] {
        vekfuzz::vfs_up();
        if (!set) set = spriteset_load("graphics/fuzzbg");
        bg_load("graphics/fuzzbg/background", set);
        for (int tick = 0; tick < 4; tick++) bg_tick();
    });
    return 0;
}
