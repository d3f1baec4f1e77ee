// The check of a zip archive's directory that every archive passes before PhysFS reads it. PhysFS
// trusts the sizes and offsets of the central directory: a stored entry of 2^63 bytes or more turns
// into a negative length that overruns the reader's buffer, a zip64 locator that points past its
// record trips an assertion, and entries that share one stream make every hash read it again. Only
// the directory and the local headers are read; nothing is inflated.
#pragma once

#include <cstddef>
#include <cstdint>

// An archive's bytes, read by position.
struct ZipSource {
    uint64_t size;
    // Copies `n` bytes from `offset` (which the check keeps within `size`) into `out`; false when
    // they cannot be read.
    bool (*read_at)(void *context, uint64_t offset, void *out, size_t n);
    void *context;
};

enum ZipVerdict : int {
    ZIP_NOT_ZIP,    // PhysFS's zip reader would not take it: another kind, for PhysFS to judge
    ZIP_SOUND,      // a zip whose directory, local headers and data lie within the archive
    ZIP_REFUSED,    // a zip PhysFS must not be given
    ZIP_NO_MEMORY,  // the list of the entries' data could not be held
};

// Looks like a zip when it begins with a local header or holds an end record's signature near its
// end (as PhysFS's zip reader decides). Such an archive is refused when its end record does not end
// the archive with its comment; when a zip64 locator does not point at a zip64 end record; when a
// size or offset is 2^63 or more; when an entry's local header or its compressed data (after the
// local header's name and extra field) lies beyond the end; when a size or offset marked as being in
// the zip64 extra field is not there (or the field is given twice, or the extra fields do not hold
// together), or is so marked outside a zip64 archive; when a stored entry's two sizes differ; or when two entries'
// compressed data overlap. A deflated entry may be larger than the archive.
[[nodiscard]] ZipVerdict zip_check_archive(const ZipSource &source);
// The same over `size` bytes in memory.
[[nodiscard]] ZipVerdict zip_check_memory(const void *data, size_t size);
