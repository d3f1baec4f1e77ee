// INI key names crafted to collide under the fixed-seed hash the INI store's index once had (FNV-1a
// with a seed per section, then a finaliser): every name lands within COLLIDE_WINDOW neighbouring
// slots of the index a file of that many keys builds (or within a window given), so under that hash
// each insertion walked the whole run before it. For the tests and the benchmark that show what such a file costs now,
// beside plain names and beside the old hash (engine/core/ini.h `ini_set_hash`).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace inicollide {

constexpr uint32_t COLLIDE_WINDOW = 64;

// The index's old hash, as `IniHash` takes it: a section's name for `section` < 0, else a key of
// section number `section`.
inline uint32_t old_hash(int section, const char *name) {
    const uint64_t seed = section < 0 ? 0 : (static_cast<uint64_t>(section) + 1) * 0x9e3779b97f4a7c15ull;
    uint64_t h = 0xcbf29ce484222325ull ^ seed;
    for (const unsigned char *p = reinterpret_cast<const unsigned char *>(name); *p; p++)
        h = (h ^ *p) * 0x100000001b3ull;
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    return static_cast<uint32_t>(h);
}

// The slots of the index that `count` keys in one section fill: it stays at most half full.
inline uint32_t slots_for(int count) {
    uint32_t capacity = 16;
    while ((static_cast<uint64_t>(count) + 3) * 2 > capacity) capacity *= 2;
    return capacity;
}

// `count` distinct names ("c" and a number in base 36) of keys of section number `section` whose old
// hash puts them in the first `window` slots of an index of slots_for(count) slots, and so of every
// smaller one it grew through. A wider window is found sooner and costs the old hash as much: the
// keys still form one run, which every later key walks.
inline std::vector<std::string> crafted_keys(int count, uint32_t window = COLLIDE_WINDOW, int section = 0) {
    const uint32_t mask = slots_for(count) - 1;
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(count));
    char name[16];
    for (uint64_t n = 0; static_cast<int>(keys.size()) < count; n++) {
        char digits[14];
        int d = 0;
        for (uint64_t v = n; d == 0 || v; v /= 36) digits[d++] = "0123456789abcdefghijklmnopqrstuvwxyz"[v % 36];
        name[0] = 'c';
        for (int i = 0; i < d; i++) name[1 + i] = digits[d - 1 - i];
        name[1 + d] = '\0';
        if ((old_hash(section, name) & mask) < window) keys.emplace_back(name);
    }
    return keys;
}

// `count` plain names: "k" and a number.
inline std::vector<std::string> plain_keys(int count) {
    std::vector<std::string> keys;
    keys.reserve(static_cast<size_t>(count));
    for (int i = 0; i < count; i++) keys.push_back("k" + std::to_string(i));
    return keys;
}

// An INI file of `keys`, each set to 1, under one section header, so the keys are section 0 of the
// store that reads the file.
inline std::string file_of(const std::vector<std::string> &keys, const char *section = "crafted") {
    std::string text = std::string("[") + section + "]\n";
    for (const std::string &k : keys) text += k + "=1\n";
    return text;
}

}  // namespace inicollide
