// An Ogg music track, streamed by the mixer's music step for up to a few seconds of output.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/media/sound.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::guarded([&] {
        uint8_t *copy = static_cast<uint8_t *>(std::malloc(size ? size : 1));
        if (size) std::memcpy(copy, data, size);
        music_set_track(0, copy, size);
        music_play(0);
        for (int frame = 0; frame < 4 * 44100 && music_current() == 0; frame++) {
            int64_t left = 0, right = 0;
            music_next_frame(&left, &right);
        }
        music_unload_all();
    });
    return 0;
}
