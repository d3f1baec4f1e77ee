// Zip archives, mods and the data archive alike, read by libzip through a PhysFS archiver of our own.
// PhysFS's own zip reader trusts what an archive says of itself (sizes, offsets, links), and an
// archive from outside can make it abort, loop or overrun its buffers; libzip is made for such
// input. The archiver takes PhysFS's place for zips: zip_archive_install after every PHYSFS_init.
#pragma once

#include <cstdint>

#include "engine/core/vfs.h"

// No entry may inflate past the largest file the game reads; an archive holding a larger one is
// refused.
constexpr uint64_t ZIP_ENTRY_SIZE_MAX = FILE_SIZE_MAX;
// Nor may an archive hold more entries than this (the data archive holds a few thousand), counted
// from its end records before its directory is read, and again as files and folders, the folders its
// names imply included.
constexpr uint64_t ZIP_ENTRIES_MAX = uint64_t{1} << 20;
// Nor may its entries together inflate past this (the data archive inflates to a few megabytes), so
// what reading a mod whole costs is bounded by the mod.
constexpr uint64_t ZIP_INFLATED_MAX = uint64_t{1} << 30;
// Nor may a name be longer than this, in bytes (a folder mod's names are bounded the same way).
constexpr uint64_t ZIP_NAME_LENGTH_MAX = 4096;
// Nor may its central directory be larger than this, in bytes, the directories of all its end records
// together, read from those records before libzip parses any (libzip holds a few hundred bytes for
// each entry and each extra field it reads there; the data archive's directory is a few hundred
// kilobytes, a mod of ten thousand files a megabyte). It holds at most about 365,000 entries.
constexpr uint64_t ZIP_DIRECTORY_SIZE_MAX = uint64_t{16} << 20;

// Takes PhysFS's own zip archiver away and puts ours in its place. False when PhysFS will not.
[[nodiscard]] bool zip_archive_install();

// What an archive is refused for, for the messages of the tests and tools: the last refusal's
// reason, or "" when the last archive was mounted.
const char *zip_archive_last_refusal();
