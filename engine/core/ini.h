// The INI store shared by the settings, tuning, language and tile files, with ".patch" overlays for
// game data.
#pragma once

#include <cstdint>

// The largest INI file read (settings, tuning, language, tile map and each overlay): ours are at
// most a few kilobytes. A larger file reads as one that cannot be read: an empty store.
constexpr uint64_t INI_FILE_SIZE_MAX = uint64_t{4} << 20;
// The most overlays laid over one game-data file: a name without ".ini" (a theme's "tiles") chains
// "tiles.patch", "tiles.patch.patch" and so on; the ones past this depth are not read. A ".ini" file
// takes one.
constexpr int INI_OVERLAY_DEPTH_MAX = 8;

struct IniEntry {
    char *key;  // lower-case
    char *value;
};

struct IniSection {
    char *name;  // lower-case; empty for keys before any section header
    int entry_count;
    IniEntry *entries;
    int entry_capacity;  // room in `entries`; the arrays grow by doubling
};

// The index's hash of a section's name (`section` negative) or of a key of section number `section`.
using IniHash = uint32_t (*)(int section, const char *name);

// The hash index over section names and (section, key) pairs, owned by the store.
struct IniIndex;

// Sections and entries keep the order in which they were first set; the index only finds them, so
// loading and looking up take time in proportion to the number of keys.
struct IniFile {
    int section_count;
    IniSection *sections;
    int section_capacity;
    IniIndex *index;
};

IniFile *ini_new();
// The value of `key` in `section`; the fallback, or "" without one, when missing. Never null.
const char *ini_get(const IniFile *store, const char *section, const char *key, const char *fallback);
void ini_set(IniFile *store, const char *section, const char *key, const char *value);
// Never null: an empty store when the file is missing or unreadable. A game-data file takes its
// overlays (INI_OVERLAY_DEPTH_MAX at most), merged in time linear in their size.
IniFile *ini_load(const char *path);
// Writes to "savefs/<path>" whole or not at all (file_save_whole): a failed write
// leaves the old file whole. 0 on success, -1 on failure.
int ini_save(const char *path, const IniFile *store);
void ini_free(IniFile *store);

// For tests and benchmarks: the hash of the stores made from now on (a store keeps the one it was
// made with), to put a fixed-seed hash back and show what names crafted against it cost; nullptr
// for the keyed hash every store takes otherwise.
void ini_set_hash(IniHash hash);
// The slots a store's index looked at while it was built (its insertions and its growth), the
// index's work counted without a clock.
uint64_t ini_index_probes(const IniFile *store);
