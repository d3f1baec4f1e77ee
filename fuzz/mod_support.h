// What the mod fuzzers share (fuzz_mod over archive bytes, fuzz_zip_layout over archives it builds
// from a description): an archive mounted over the game data through the game's own path, and every
// kind of file read from the tree it leaves.
#pragma once

#include <cstddef>
#include <cstdint>

namespace vekfuzz {

// Once per process, after setup: the game data a mod is read over (a language and a font, so those
// readers get as far as the mod's own files).
void mod_setup();

// Mounts `size` bytes as a mod (vfs_add_mod, vfs_mount_mods, with the game's content hashes and
// tuning re-read), then reads every file the mod holds whole (file_open_game and file_read, then by
// position), and every kind of file the game reads through its own readers: the scene list, its
// levels and cutscenes with their texts, the language list and files, the font, the sprite sets of
// "graphics" with their backgrounds and tile files, the sounds and the music. Each reader runs on its
// own, so one that ends in a fatal error does not keep the others from their turn; every input starts
// from the game data alone.
void mod_read(const uint8_t *data, size_t size);

}  // namespace vekfuzz
