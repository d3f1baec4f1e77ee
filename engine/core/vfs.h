// The virtual file system: game data, mods, and the player's folders under one PhysFS tree.
// Game data is read as "gamefs/<path>", the player's files as "savefs/savedata/...",
// "savefs/screenshots/..." and "savefs/videos/...", native files as "userfs/R/<absolute path>".
#pragma once

#include <cstddef>
#include <cstdint>

struct PHYSFS_File;

enum FileMode : int { FILE_READ = 0, FILE_WRITE = 1 };

// Bytes read ahead for the readers (a line is read one character at a time).
constexpr size_t FILE_BUFFER_SIZE = 4096;

// The largest file the game reads whole or takes from an archive, far above any file of the game
// (the largest it ships is a few hundred kilobytes): an archive entry larger than this refuses its
// archive, and a larger file of a folder never opens (it reads as missing, to every reader and to
// the content hash alike). Levels are read by their own size, checked against the file's length.
constexpr uint64_t FILE_SIZE_MAX = uint64_t{256} << 20;

struct FileHandle {
    int mode;
    // The PhysFS file; none for a file of a mounted folder, which is read from `native` (a descriptor
    // of a regular file, opened without blocking: PhysFS would open a named pipe in its place and
    // wait for a writer), and none for a whole-file write, which goes into `native`, the descriptor
    // that made its new file.
    PHYSFS_File *file;
    int native;
    uint64_t native_size;
    uint64_t native_at;
    // A read came short before the end (a folder opened as a file, a damaged archive entry): the
    // file reads as ended from then on, and file_read_failed says so.
    bool read_failed;
    size_t buffered;  // bytes of `buffer` still to be handed out, from `buffer_at`
    size_t buffer_at;
    // One of the player's own files, which the game rewrites: at its close, whether it was read whole
    // decides whether a save may replace it.
    bool player;
    unsigned char buffer[FILE_BUFFER_SIZE];
};

// The scene list holds at most 255 entries; one hash per entry.
constexpr int VFS_HASH_SCENES_MAX = 256;

// The content hashes that tell whether a mod changed the campaign: 0 means the file is missing.
struct VfsContentHashes {
    uint64_t scenes;                       // "system/scenes"
    uint64_t tweaks;                       // "system/tweaks.ini"
    int level_count;                       // scene-list entries hashed below
    uint64_t levels[VFS_HASH_SCENES_MAX];  // "levels/<name>.vek" of level and bonus entries, else 0
};

// Mounts the game data and the player's folders, loads the scene list once (the content hashes cover
// its entries as they stand now) and reads the tuning file. `argv0` is the program's path as started. Fatal on failure.
void vfs_init(const char *argv0);
// Queues a mod path; the string must live until the mods are mounted.
void vfs_add_mod(const char *path);
// Queues `name` inside the program's folder.
void vfs_add_mod_in_base_dir(const char *name);
// Mounts the queued mods over the game data, in queue order, reading the tuning file again after each
// mod that brings it; when the mods together changed the scene list, the tuning file or a level, the
// savegame's name is cleared and the tuning file read once more.
void vfs_mount_mods();
// The native file system ("/" at "userfs/R") while the editor's file browser needs it; fatal 33 when
// it cannot be mounted.
void vfs_mount_drives();
void vfs_unmount_drives();
// Harmless when never started and when called twice. Every handle still open is closed and freed
// with it (a fatal error's shut-down leaves none behind); none may be used afterwards.
void vfs_deinit();
// The content hash of "gamefs/<path>"; 0 when it cannot be opened.
uint64_t vfs_hash_file(const char *path);
// The hashes as they stand: the game data's as vfs_init mounted it (taken at the first call, or
// before the first mod goes in), replaced when a mod changed them.
const VfsContentHashes &vfs_content_hashes();

// Test seams. The data folder used in place of the program's own (null: the program's folder), and a
// replacement for the two scene-list questions of the content hashes (null functions: the installed
// hooks, engine/core/hooks.h).
void vfs_set_base_dir(const char *dir);
void vfs_set_scene_source(int (*count)(), const char *(*level_name)(int index));

// Each returns a new handle, or null on failure.
// "gamefs/<path>"; game data is only read, so any mode but FILE_READ gives null.
FileHandle *file_open_game(const char *path, int mode);
// "savefs/<path>", e.g. "savedata/options.ini" or "screenshots/x.png". The player's own files are
// read through links, as they are written through them.
FileHandle *file_open_save(const char *path, int mode);
// An absolute native path ("/home/x/a.vek"); the native file system must be mounted.
FileHandle *file_open_native(const char *path, int mode);
// A tree path. Writing is possible only below the player's folders and the native mount. A file
// larger than FILE_SIZE_MAX is not opened for reading.
FileHandle *file_open(const char *tree_path, int mode);
// "gamefs/<path>" for reading when it is at most `size_max` bytes long; a longer file gives null, as
// a missing one does, before anything of it is read. The text files of each kind are opened so, each
// with its kind's cap.
FileHandle *file_open_game_within(const char *path, uint64_t size_max);
// The same for a tree path.
FileHandle *file_open_within(const char *tree_path, uint64_t size_max);
// Writes "savefs/<path>" whole or not at all into a new unnamed file that takes the file's place once
// every write went through and reached the disk. A file the user may not write or read, one its reader
// refused unchanged since (past its cap, a read failed halfway), or no plain file, is not touched, nor
// what is put in its place meanwhile; a link keeps its place and the file it points to is written, and
// a link to nothing (no file to a read) is not written through; a new file takes the umask, a replaced
// one keeps its permissions. When anything fails (`write` returns non-zero, the sync or the rename
// fails) the new file is gone and the old file stays as it was. 0, or -1 on failure.
int file_save_whole(const char *path, int (*write)(FileHandle *h, void *context), void *context);
// The same for an absolute native path, of the names file_open_native takes (no ".." or "." part).
int file_save_native_whole(const char *path, int (*write)(FileHandle *h, void *context), void *context);

// 0 when exactly n bytes were read, 1 otherwise.
int file_read_exact(FileHandle *h, void *buffer, size_t n);
// The number of bytes read, up to n.
size_t file_read(FileHandle *h, void *buffer, size_t n);
// 0 when all were written, -1 otherwise.
int file_write(FileHandle *h, const void *buffer, size_t n);
int file_write_u16le(FileHandle *h, uint32_t value);
int file_write_u32le(FileHandle *h, uint32_t value);
int file_eof(FileHandle *h);
// 1 once a read of `h` failed before the end of the file; what was read until then stands, and
// every later read gives nothing. 0 otherwise, and for no handle.
int file_read_failed(FileHandle *h);
// Goes back to the start of a file opened for reading, which then reads as newly opened: 0, or -1
// when it cannot (another handle, or PhysFS refused).
int file_rewind(FileHandle *h);
// The length of a file opened for reading, in bytes; -1 when it is unknown or with another handle.
int64_t file_length(FileHandle *h);
// Closes and frees; null allowed. Returns 0, or -1 when the final flush failed.
int file_close(FileHandle *h);
// The next line as a new string the caller frees (free), or null at the end. A back-slash before a
// line break keeps the break inside the line; zero bytes are skipped. A failed read ends the line
// and the file: a reader loops until null and then asks file_read_failed.
char *file_read_line(FileHandle *h);
