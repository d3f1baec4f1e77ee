// An Ogg sound through the decoder, once as it plays normally and once in the beeper mode, which
// turns what was decoded into a square wave.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/settings.h"
#include "engine/media/audio.h"
#include "engine/media/sound.h"

namespace {
struct Memory {
    const uint8_t *data;
    size_t size;
    size_t at;
};
size_t read(void *context, void *buffer, size_t n) {
    Memory *m = static_cast<Memory *>(context);
    const size_t count = n < m->size - m->at ? n : m->size - m->at;
    std::memcpy(buffer, m->data + m->at, count);
    m->at += count;
    return count;
}
int at_end(void *context) {
    const Memory *m = static_cast<const Memory *>(context);
    return m->at == m->size;
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    for (const bool beeper : {false, true}) {
        settings.extra_modes = beeper ? EXTRA_BEEPER : 0;
        vekfuzz::guarded([&] {
            Memory memory{data, size, 0};
            Sound sound{};
            sound_decode(SoundSource{read, at_end, &memory}, &sound);
            sound_free(&sound);
        });
    }
    settings.extra_modes = 0;
    return 0;
}
