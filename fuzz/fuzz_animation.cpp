// A sprite set's "animation" script, over a folder of two small images.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/media/sprite.h"

// Two images of different sizes, named idle and walk_1, that the fuzzed animation script can refer
// to.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    vekfuzz::write_png("graphics/fuzzset/idle.png", 8, 8);
    vekfuzz::write_png("graphics/fuzzset/walk_1.png", 16, 4);
    return 0;
}

// Each input replaces the script; the set is loaded, every frame on its set_next list gets a
// cursor stepped four ticks, and the set is freed before the next input.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::write("graphics/fuzzset/animation", data, size);
    vekfuzz::guarded([] {
        vekfuzz::vfs_up();
        SpriteSet *set = spriteset_load("graphics/fuzzset");
        for (AnimFrame *f = set->frames; f; f = f->set_next) {
            AnimCursor cursor{};
            anim_cursor_set(&cursor, f);
            for (int tick = 0; tick < 4; tick++) anim_cursor_step(&cursor);
        }
        spriteset_free(set);
    });
    return 0;
}
