// Empty until the virtual file system module lands.
#include "engine/core/vfs.h"

void vfs_init(const char *) {}
void vfs_add_mod(const char *) {}
void vfs_mount_mods() {}
void vfs_deinit() {}
