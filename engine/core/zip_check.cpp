// The zip directory check: finds the end record the way PhysFS's zip reader does (the last
// signature near the end), follows the zip64 locator to its record, and reads every central
// directory entry with its zip64 extra field and its local header, taking the offsets as PhysFS
// takes them (shifted by what precedes the archive, as in a self-extracting one). Every sum is
// checked against the archive's size before it is formed, so no step can wrap.
#include "engine/core/zip_check.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

namespace {

constexpr uint32_t SIG_LOCAL = 0x04034b50;
constexpr uint32_t SIG_CENTRAL = 0x02014b50;
constexpr uint32_t SIG_END = 0x06054b50;
constexpr uint32_t SIG_ZIP64_END = 0x06064b50;
constexpr uint32_t SIG_ZIP64_LOCATOR = 0x07064b50;
constexpr uint16_t EXTRA_ZIP64 = 0x0001;
constexpr uint32_t IN_ZIP64_EXTRA = 0xFFFFFFFF;
constexpr uint16_t METHOD_STORED = 0;

constexpr size_t END_SIZE = 22;
constexpr size_t LOCATOR_SIZE = 20;
constexpr size_t ZIP64_END_SIZE = 56;
constexpr size_t CENTRAL_SIZE = 46;
constexpr size_t LOCAL_SIZE = 30;
constexpr size_t EXTRA_MAX = 0xFFFF;
// The end record's comment is at most 65535 bytes; PhysFS looks a little further back than that, and
// so does this check, so that nothing it would take for a zip is taken for another kind here.
constexpr uint64_t TAIL_SEARCH = END_SIZE + 0xFFFF + 1024;
constexpr uint64_t LIMIT = uint64_t{1} << 63;

struct Range {
    uint64_t begin, end;
};

struct Reader {
    const ZipSource &source;

    // Whether `n` bytes from `offset` lie within the archive and were read.
    bool read(uint64_t offset, void *out, size_t n) const {
        if (offset > source.size || n > source.size - offset) return false;
        return n == 0 || source.read_at(source.context, offset, out, n);
    }
};

uint16_t u16(const unsigned char *p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t u32(const unsigned char *p) { return u16(p) | static_cast<uint32_t>(u16(p + 2)) << 16; }
uint64_t u64(const unsigned char *p) { return u32(p) | static_cast<uint64_t>(u32(p + 4)) << 32; }

// Where the central directory lies and how many entries it holds, as PhysFS reads them.
struct Directory {
    bool zip64 = false;
    uint64_t offset = 0;   // of the first entry, in the archive
    uint64_t count = 0;
    uint64_t shift = 0;    // bytes before the archive proper, added to every entry's offset
};

// The zip64 record the locator at `at` points at, which must be there.
bool read_zip64_end(const Reader &in, uint64_t at, Directory &dir) {
    unsigned char locator[LOCATOR_SIZE];
    if (!in.read(at, locator, sizeof locator)) return false;
    const uint64_t record_at = u64(locator + 8);
    unsigned char record[ZIP64_END_SIZE];
    if (record_at >= LIMIT || !in.read(record_at, record, sizeof record) || u32(record) != SIG_ZIP64_END)
        return false;
    const uint64_t size = u64(record + 40);
    dir.zip64 = true;
    dir.count = u64(record + 32);
    dir.offset = u64(record + 48);
    return dir.count < LIMIT && size < LIMIT && dir.offset < LIMIT;
}

// The end record at `at` and, through it, the directory.
bool read_end(const Reader &in, uint64_t at, Directory &dir) {
    unsigned char end[END_SIZE];
    if (!in.read(at, end, sizeof end)) return false;
    // A record whose comment does not reach the end of the archive is no end record.
    if (at + END_SIZE + u16(end + 20) != in.source.size) return false;
    unsigned char sig[4];
    if (at >= LOCATOR_SIZE && in.read(at - LOCATOR_SIZE, sig, 4) && u32(sig) == SIG_ZIP64_LOCATOR)
        return read_zip64_end(in, at - LOCATOR_SIZE, dir);
    const uint64_t size = u32(end + 12);
    const uint64_t offset = u32(end + 16);
    if (offset > at || size > at - offset) return false;
    dir.count = u16(end + 10);
    dir.shift = at - (offset + size);
    dir.offset = offset + dir.shift;
    return true;
}

// The one zip64 extra field among the extra fields in `extra`: each field's length must stay within
// them, and a second zip64 field would leave open which one a reader takes. Null when there is none
// or the fields do not hold together.
const unsigned char *find_zip64_extra(const unsigned char *extra, size_t length, size_t *field_length) {
    const unsigned char *found = nullptr;
    for (size_t at = 0; length - at >= 4;) {
        const size_t id = u16(extra + at);
        const size_t n = u16(extra + at + 2);
        if (n > length - at - 4) return nullptr;
        if (id == EXTRA_ZIP64) {
            if (found) return nullptr;
            found = extra + at + 4;
            *field_length = n;
        }
        at += 4 + n;
    }
    return found;
}

// One central directory entry at `at`: its data's range and where the next entry begins. False when
// the entry is to be refused.
bool read_entry(const Reader &in, const Directory &dir, uint64_t at, Range *data, uint64_t *next) {
    unsigned char e[CENTRAL_SIZE];
    if (!in.read(at, e, sizeof e) || u32(e) != SIG_CENTRAL) return false;
    const uint16_t method = u16(e + 10);
    uint64_t compressed = u32(e + 20);
    uint64_t uncompressed = u32(e + 24);
    uint64_t local = u32(e + 42);
    const size_t name_length = u16(e + 28);
    const size_t extra_length = u16(e + 30);
    const uint64_t length = CENTRAL_SIZE + name_length + extra_length + u16(e + 32);
    if (length > in.source.size - at) return false;
    *next = at + length;

    uint64_t *const marked[] = {&uncompressed, &compressed, &local};
    if (uncompressed == IN_ZIP64_EXTRA || compressed == IN_ZIP64_EXTRA || local == IN_ZIP64_EXTRA) {
        // PhysFS reads the zip64 field only in a zip64 archive; elsewhere the marks would be taken
        // as sizes, which no archive of ours means.
        if (!dir.zip64) return false;
        unsigned char extra[EXTRA_MAX];
        if (!in.read(at + CENTRAL_SIZE + name_length, extra, extra_length)) return false;
        size_t field_length = 0;
        const unsigned char *field = find_zip64_extra(extra, extra_length, &field_length);
        if (!field) return false;
        for (uint64_t *value : marked) {
            if (*value != IN_ZIP64_EXTRA) continue;
            if (field_length < 8) return false;
            *value = u64(field);
            field += 8;
            field_length -= 8;
        }
    }
    if (uncompressed >= LIMIT || compressed >= LIMIT || local >= LIMIT) return false;
    if (method == METHOD_STORED && compressed != uncompressed) return false;
    if (local > in.source.size || dir.shift > in.source.size - local) return false;
    local += dir.shift;

    unsigned char header[LOCAL_SIZE];
    if (!in.read(local, header, sizeof header) || u32(header) != SIG_LOCAL) return false;
    const uint64_t begin = local + LOCAL_SIZE + u16(header + 26) + u16(header + 28);
    if (begin > in.source.size || compressed > in.source.size - begin) return false;
    *data = {begin, begin + compressed};
    return true;
}

bool overlap(std::vector<Range> &ranges) {
    std::sort(ranges.begin(), ranges.end(), [](const Range &a, const Range &b) { return a.begin < b.begin; });
    for (size_t i = 1; i < ranges.size(); i++) {
        if (ranges[i].begin < ranges[i - 1].end) return true;
    }
    return false;
}

// The position of the last end record signature in the archive's tail, or false.
bool find_end(const Reader &in, uint64_t *at) {
    const uint64_t tail = std::min(in.source.size, TAIL_SEARCH);
    if (tail < 4) return false;
    std::vector<unsigned char> bytes;
    try {
        bytes.resize(static_cast<size_t>(tail));
    } catch (const std::bad_alloc &) {
        return false;
    }
    const uint64_t start = in.source.size - tail;
    if (!in.read(start, bytes.data(), bytes.size())) return false;
    for (size_t i = bytes.size() - 4 + 1; i-- > 0;) {
        if (u32(bytes.data() + i) == SIG_END) {
            *at = start + i;
            return true;
        }
    }
    return false;
}

bool copy_from_memory(void *context, uint64_t offset, void *out, size_t n) {
    std::memcpy(out, static_cast<const unsigned char *>(context) + offset, n);
    return true;
}

}  // namespace

ZipVerdict zip_check_archive(const ZipSource &source) {
    const Reader in{source};
    unsigned char first[4];
    const bool local_first = in.read(0, first, 4) && u32(first) == SIG_LOCAL;
    uint64_t end_at = 0;
    if (!find_end(in, &end_at)) return local_first ? ZIP_REFUSED : ZIP_NOT_ZIP;

    Directory dir;
    if (!read_end(in, end_at, dir)) return ZIP_REFUSED;
    std::vector<Range> ranges;
    try {
        // A count is only a claim: the list grows with the entries actually read.
        ranges.reserve(static_cast<size_t>(std::min<uint64_t>(dir.count, 4096)));
        uint64_t at = dir.offset;
        for (uint64_t i = 0; i < dir.count; i++) {
            Range data{};
            if (!read_entry(in, dir, at, &data, &at)) return ZIP_REFUSED;
            if (data.end > data.begin) ranges.push_back(data);
        }
    } catch (const std::bad_alloc &) {
        return ZIP_NO_MEMORY;
    }
    return overlap(ranges) ? ZIP_REFUSED : ZIP_SOUND;
}

ZipVerdict zip_check_memory(const void *data, size_t size) {
    const ZipSource source{size, copy_from_memory, const_cast<void *>(data)};
    return zip_check_archive(source);
}
