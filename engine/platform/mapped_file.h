// Whole files held in memory, for archives that are read many times in small pieces: mapped
// read-only, or copied into memory where the file may be rewritten while it is in use; or, for
// files too large to copy, held open and read by position.
#pragma once

#include <cstddef>
#include <cstdint>

enum MappedKind : int { MAPPED_MISSING, MAPPED_REGULAR, MAPPED_FOLDER, MAPPED_OTHER };

// What `path` is, links followed: MAPPED_OTHER for a named pipe, a device or a socket, none of which
// is ever opened. For a regular file, *size (when given) is its size.
MappedKind mapped_file_kind(const char *path, uint64_t *size);

// The device and inode of `path`, links followed, which tell one file however it is named (links,
// hard or symbolic); false when it cannot be looked at.
bool mapped_file_identity(const char *path, uint64_t *device, uint64_t *inode);

// Opens `path` for reading when it is a regular file (empty or not): looked at before the open, opened
// without blocking and looked at again, so that a named pipe, a device or a socket is never read.
// Links are followed only when `follow_links` (the last part of the path is then no link). The
// descriptor and *size, or -1. Every file this module reads is opened here.
int mapped_file_open_reading(const char *path, bool follow_links, uint64_t *size);
// The same, links followed, for a file to be held in memory or read by position whole: -1 also when
// it is empty.
int mapped_file_open(const char *path, uint64_t *size);
// Reads exactly `n` bytes at `offset`; false when they cannot all be read (the end came first, or a
// read failed).
bool mapped_file_read_at(int fd, uint64_t offset, void *out, size_t n);
void mapped_file_close(int fd);

// Maps the regular file `path` read-only; null (and *size untouched) when it is no regular file, is
// empty or cannot be mapped. Only for files nobody rewrites in place while the program runs (a
// mapped file cut short under the program ends it with a bus error).
void *mapped_file_map(const char *path, size_t *size);

// Copies the regular file `path` into memory; null (and *size untouched) when it is no regular
// file, is empty, is larger than `max_size`, or cannot be read whole.
void *mapped_file_copy(const char *path, size_t max_size, size_t *size);

// Releases what mapped_file_map or mapped_file_copy gave; null and unknown pointers are ignored.
void mapped_file_release(void *data);
