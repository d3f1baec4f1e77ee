// Empty until the virtual file system module lands: nothing can be opened.
#include "engine/core/vfs.h"

void vfs_init(const char *) {}
void vfs_add_mod(const char *) {}
void vfs_add_mod_in_base_dir(const char *) {}
void vfs_mount_mods() {}
void vfs_mount_drives() {}
void vfs_unmount_drives() {}
void vfs_deinit() {}
uint64_t vfs_hash_file(const char *) { return 0; }
FileHandle *file_open_game(const char *, int) { return nullptr; }
FileHandle *file_open_save(const char *, int) { return nullptr; }
FileHandle *file_open_native(const char *, int) { return nullptr; }
FileHandle *file_open(const char *, int) { return nullptr; }
int file_read_exact(FileHandle *, void *, size_t n) { return n == 0 ? 0 : 1; }
size_t file_read(FileHandle *, void *, size_t) { return 0; }
int file_write(FileHandle *, const void *, size_t) { return -1; }
int file_write_u16le(FileHandle *, uint32_t) { return -1; }
int file_write_u32le(FileHandle *, uint32_t) { return -1; }
int file_eof(FileHandle *) { return 1; }
int file_close(FileHandle *) { return 0; }
char *file_read_line(FileHandle *) { return nullptr; }
