// Archives mounted from memory the program holds (a mapped or copied file), so that PhysFS's many
// small reads of an archive's directory and entries are copies, not system calls.
#pragma once

#include <cstddef>

// Mounts the archive in `data` (`size` bytes) at `point` under the name `name` (the archive's
// path, which PHYSFS_getRealDir and PHYSFS_unmount then know it by), in front unless `append`.
// Once mounted, `release(data)` is called when PhysFS lets the archive go (unmount or deinit) and
// its last open file is closed. False when PhysFS cannot mount it; the memory then stays the
// caller's.
bool memory_archive_mount(const char *name, const void *data, size_t size, void (*release)(void *),
                          const char *point, int append);
