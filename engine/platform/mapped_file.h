// Whole files held in memory, for archives that are read many times in small pieces: mapped
// read-only, or copied into memory where the file may be rewritten while it is in use.
#pragma once

#include <cstddef>

// Maps the regular file `path` read-only; null (and *size untouched) when it is no regular file, is
// empty or cannot be mapped. Only for files nobody rewrites in place while the program runs (a
// mapped file cut short under the program ends it with a bus error).
void *mapped_file_map(const char *path, size_t *size);

// Copies the regular file `path` into memory; null (and *size untouched) when it is no regular
// file, is empty, is larger than `max_size`, or cannot be read whole.
void *mapped_file_copy(const char *path, size_t max_size, size_t *size);

// Releases what mapped_file_map or mapped_file_copy gave; null and unknown pointers are ignored.
void mapped_file_release(void *data);
