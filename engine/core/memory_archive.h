// Archives mounted from memory the program holds (a mapped or copied file), so that PhysFS's many
// small reads of an archive's directory and entries are copies, not system calls; and archives read
// by position from a file the program holds open, so that the archive read is the file opened.
#pragma once

#include <cstddef>
#include <cstdint>

// An archive read by position (a file held open): `size` bytes, `read_at` copying `n` of them from
// `offset` (false when they cannot be read), `release(context)` once PhysFS lets the archive go.
struct ArchiveReader {
    uint64_t size;
    bool (*read_at)(void *context, uint64_t offset, void *out, size_t n);
    void (*release)(void *context);
    void *context;
};

// Mounts the archive in `data` (`size` bytes) at `point` under the name `name` (the archive's
// path, which PHYSFS_getRealDir and PHYSFS_unmount then know it by), in front unless `append`.
// Once mounted, `release(data)` is called when PhysFS lets the archive go (unmount or deinit) and
// its last open file is closed. False when PhysFS cannot mount it; the memory then stays the
// caller's.
bool memory_archive_mount(const char *name, const void *data, size_t size, void (*release)(void *),
                          const char *point, int append);

// The same for an archive read through `reader`; when it is not mounted, `reader` stays the caller's.
bool memory_archive_mount_reader(const char *name, const ArchiveReader &reader, const char *point, int append);
