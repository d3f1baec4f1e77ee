// An Ogg file's bytes decoded as the game decodes a sound: what a track's stream must give, frame by
// frame, for the tests that compare the two.
#pragma once

#include <algorithm>
#include <cstring>
#include <string>

#include "engine/media/audio.h"
#include "engine/media/sound.h"

namespace vektest {

struct DecodeBytes {
    const std::string *bytes;
    size_t offset;

    static size_t read(void *context, void *buffer, size_t n) {
        DecodeBytes *m = static_cast<DecodeBytes *>(context);
        const size_t got = std::min(n, m->bytes->size() - m->offset);
        std::memcpy(buffer, m->bytes->data() + m->offset, got);
        m->offset += got;
        return got;
    }
    static int at_end(void *context) {
        const DecodeBytes *m = static_cast<const DecodeBytes *>(context);
        return m->offset >= m->bytes->size();
    }
};

// The decoded sound (free it with sound_free); missing when the bytes do not decode.
inline Sound decode_bytes(const std::string &bytes) {
    DecodeBytes m{&bytes, 0};
    Sound s{};
    sound_decode(SoundSource{DecodeBytes::read, DecodeBytes::at_end, &m}, &s);
    return s;
}

}  // namespace vektest
