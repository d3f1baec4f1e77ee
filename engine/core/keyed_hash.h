// The hash of every index keyed by names that come from files (INI keys and sections, the names in
// a zip, sprite and animation names, font pages, cutscene sets): SipHash-2-4 under a key drawn from
// the operating system, so that no file can be written whose names all fall in one place of an
// index. Nothing shown, saved, listed or replayed may follow such an index's order: it changes from
// run to run.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string_view>

// SipHash-2-4 of `size` bytes under a 16-byte key (its first eight bytes, little-endian, are k0), as
// Aumasson and Bernstein define it in "SipHash: a fast short-input PRF" (2012).
uint64_t keyed_hash_siphash(const unsigned char key[16], const void *data, size_t size);
// SipHash-2-4 of the eight bytes of `number` (little-endian) followed by `size` bytes: a name within
// something numbered (its folder, its section) without building the pair.
uint64_t keyed_hash_siphash_numbered(const unsigned char key[16], uint64_t number, const void *data, size_t size);

// The same under the process's key, drawn from the operating system before the first hash (one
// getrandom call) and never changed after, so indexes built on any thread at any point of start-up,
// in the game, its tools, tests and fuzz targets alike, all use the one key.
uint64_t keyed_hash_name(std::string_view name);
uint64_t keyed_hash_numbered(uint64_t number, std::string_view name);

// The hasher of a std::unordered_map or std::unordered_set keyed by names from files.
struct KeyedNameHash {
    size_t operator()(std::string_view name) const { return static_cast<size_t>(keyed_hash_name(name)); }
};
