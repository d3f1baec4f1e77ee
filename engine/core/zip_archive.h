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
// Nor may an archive hold more entries than this (the data archive holds a few thousand).
constexpr uint64_t ZIP_ENTRIES_MAX = uint64_t{1} << 20;

// Takes PhysFS's own zip archiver away and puts ours in its place. False when PhysFS will not.
[[nodiscard]] bool zip_archive_install();

// Whether the last archive refused ran out of memory (the program's fatal error 1, not a bad mod).
bool zip_archive_out_of_memory();

// What an archive is refused for, for the messages of the tests and tools: the last refusal's
// reason, or "" when the last archive was mounted.
const char *zip_archive_last_refusal();
