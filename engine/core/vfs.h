// The virtual file system: game data, mods, and the player's folders under one tree.
#pragma once

// Mounts the game data and the player's folders, loads the scene list once, takes the content hashes
// and reads the tuning file. `argv0` is the program's path as started.
void vfs_init(const char *argv0);
// Queues a mod path; the string must live until the mods are mounted.
void vfs_add_mod(const char *path);
// Mounts the queued mods over the game data and reads the tuning file again.
void vfs_mount_mods();
// Harmless when never started and when called twice.
void vfs_deinit();
