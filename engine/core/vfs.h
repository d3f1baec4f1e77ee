// The virtual file system: game data, mods, and the player's folders under one PhysFS tree.
// Game data is read as "gamefs/<path>", the player's files as "savefs/savedata/...",
// "savefs/screenshots/..." and "savefs/videos/...", native files as "userfs/R/<absolute path>".
#pragma once

#include <cstddef>
#include <cstdint>

struct PHYSFS_File;

enum FileMode : int { FILE_READ = 0, FILE_WRITE = 1 };

struct FileHandle {
    int mode;
    PHYSFS_File *file;
};

// Mounts the game data and the player's folders, loads the scene list once, takes the content hashes
// and reads the tuning file. `argv0` is the program's path as started. Fatal on failure.
void vfs_init(const char *argv0);
// Queues a mod path; the string must live until the mods are mounted.
void vfs_add_mod(const char *path);
// Queues `name` inside the program's folder.
void vfs_add_mod_in_base_dir(const char *name);
// Mounts the queued mods over the game data and reads the tuning file again.
void vfs_mount_mods();
// The native file system while the editor's file browser needs it.
void vfs_mount_drives();
void vfs_unmount_drives();
// Harmless when never started and when called twice.
void vfs_deinit();
// The content hash of "gamefs/<path>"; 0 when it cannot be opened.
uint64_t vfs_hash_file(const char *path);

// Each returns a new handle, or null on failure.
FileHandle *file_open_game(const char *path, int mode);
FileHandle *file_open_save(const char *path, int mode);
FileHandle *file_open_native(const char *path, int mode);
FileHandle *file_open(const char *tree_path, int mode);

// 0 when exactly n bytes were read, 1 otherwise.
int file_read_exact(FileHandle *h, void *buffer, size_t n);
// The number of bytes read, up to n.
size_t file_read(FileHandle *h, void *buffer, size_t n);
// 0 when all were written, -1 otherwise.
int file_write(FileHandle *h, const void *buffer, size_t n);
int file_write_u16le(FileHandle *h, uint32_t value);
int file_write_u32le(FileHandle *h, uint32_t value);
int file_eof(FileHandle *h);
// Closes and frees; null allowed. Returns 0, or -1 when the final flush failed.
int file_close(FileHandle *h);
// The next line as a new string the caller frees (free), or null at the end.
char *file_read_line(FileHandle *h);
