// SipHash-2-4 (Jean-Philippe Aumasson and Daniel J. Bernstein, "SipHash: a fast short-input PRF",
// 2012): a hash made for tables whose keys an adversary picks. Without its key nobody can tell which
// names share a slot, so a mod or a language file cannot line its names up in one run of an index;
// with a fixed seed anyone can, by trying names until enough of them do. Checked against the paper's
// test vectors (tests/engine/core/keyed_hash_test.cpp).
#include "engine/core/keyed_hash.h"

#include <bit>

#include "engine/platform/entropy.h"

namespace {

struct SipState {
    uint64_t v0, v1, v2, v3;

    SipState(uint64_t k0, uint64_t k1)
        : v0(k0 ^ 0x736f6d6570736575ull),
          v1(k1 ^ 0x646f72616e646f6dull),
          v2(k0 ^ 0x6c7967656e657261ull),
          v3(k1 ^ 0x7465646279746573ull) {}

    void round() {
        v0 += v1;
        v1 = std::rotl(v1, 13);
        v1 ^= v0;
        v0 = std::rotl(v0, 32);
        v2 += v3;
        v3 = std::rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = std::rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = std::rotl(v1, 17);
        v1 ^= v2;
        v2 = std::rotl(v2, 32);
    }

    void absorb(uint64_t m) {
        v3 ^= m;
        round();
        round();
        v0 ^= m;
    }

    // The message's remaining words, then its last bytes with its length (counted from
    // `length_before`, what was absorbed already) in the top byte.
    uint64_t finish(const unsigned char *data, size_t size, uint64_t length_before) {
        const unsigned char *p = data;
        for (size_t left = size; left >= 8; left -= 8, p += 8) absorb(little_endian(p, 8));
        const uint64_t last = ((length_before + size) & 0xff) << 56;
        absorb(last | little_endian(p, size & 7));
        v2 ^= 0xff;
        for (int i = 0; i < 4; i++) round();
        return v0 ^ v1 ^ v2 ^ v3;
    }

    static uint64_t little_endian(const unsigned char *p, size_t count) {
        uint64_t word = 0;
        for (size_t i = 0; i < count; i++) word |= uint64_t{p[i]} << (8 * i);
        return word;
    }
};

struct Key {
    uint64_t k0, k1;
};

Key key_from(const unsigned char bytes[16]) {
    return {SipState::little_endian(bytes, 8), SipState::little_endian(bytes + 8, 8)};
}

// Drawn on the first hash, by whichever thread asks first (the language's built-in texts and the
// file system's mounts come before anything else could set it), and the same for the rest of the
// process: an index built under one key could not be searched under another.
const Key &process_key() {
    static const Key key = [] {
        unsigned char bytes[16];
        platform_entropy(bytes, sizeof bytes);
        return key_from(bytes);
    }();
    return key;
}

uint64_t sip(const Key &key, const void *data, size_t size) {
    return SipState(key.k0, key.k1).finish(static_cast<const unsigned char *>(data), size, 0);
}

uint64_t sip_numbered(const Key &key, uint64_t number, const void *data, size_t size) {
    SipState state(key.k0, key.k1);
    state.absorb(number);
    return state.finish(static_cast<const unsigned char *>(data), size, 8);
}

}  // namespace

uint64_t keyed_hash_siphash(const unsigned char key[16], const void *data, size_t size) {
    return sip(key_from(key), data, size);
}

uint64_t keyed_hash_siphash_numbered(const unsigned char key[16], uint64_t number, const void *data, size_t size) {
    return sip_numbered(key_from(key), number, data, size);
}

uint64_t keyed_hash_name(std::string_view name) { return sip(process_key(), name.data(), name.size()); }

uint64_t keyed_hash_numbered(uint64_t number, std::string_view name) {
    return sip_numbered(process_key(), number, name.data(), name.size());
}
