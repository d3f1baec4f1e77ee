// The zip archiver: libzip reads the archive, and this module keeps the tree PhysFS asks about:
// one node per file or folder, folders implied by the names below them. A node keeps only its own
// part of the name and its folder's node, and is found by that pair, so a name costs what it is long
// however deep its folders go, and mounting is linear in the entries. Names are kept as the archive
// spells them, case included; back-slashes become "/" in names made on DOS and Windows.
//
// What an archive may be is checked here, not left to libzip's consistency check, which refuses
// archives other tools write soundly (Info-ZIP's zip64 records for small files): the end records'
// entry counts and directory sizes, and how libzip's own index would hold the names of the
// directories they state, before libzip reads the directory; then every entry's method, encryption,
// size, name and data, and the files and folders the names imply before the tree is built. An
// archive is refused when an entry is a symbolic link, is packed otherwise than stored or deflated,
// is encrypted, would inflate past ZIP_ENTRY_SIZE_MAX, when the entries together would inflate past
// ZIP_INFLATED_MAX, when it holds more than ZIP_ENTRIES_MAX entries or nodes or a directory larger
// than ZIP_DIRECTORY_SIZE_MAX, when its names would pile up in libzip's index, when a name is longer
// than ZIP_NAME_LENGTH_MAX or both a file and a folder, when an entry's data lies past the archive or
// in its directory, or when two entries' data overlap (then every read of one stream costs again).
//
// libzip reads the archive through PhysFS's i/o (memory_archive's, over memory or a file read by
// position). One archive's libzip state is shared by all its open files, so every libzip call on it
// holds the archive's lock. A file reads at most its stated size and must end exactly there, with a
// matching checksum: a stream that inflates further, ends sooner or fails its checksum is a failed
// read. Seeking is lazy: the next read reopens the entry when it must go back and inflates forward to
// the place asked for. A file that exists always opens: an open that returned nothing would send
// PhysFS on to the same name in a lower mount.
//
// Nothing thrown leaves a callback: PhysFS calls them from C. A failed allocation, ours or libzip's,
// throws nothing and is never reported: it ends the program (engine/platform/allocation.h).
#include "engine/core/zip_archive.h"

#include <physfs.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "engine/core/keyed_hash.h"

namespace {

constexpr uint32_t NO_ENTRY = 0xFFFFFFFFu;
constexpr uint32_t UNIX_TYPE_MASK = 0170000;
constexpr uint32_t UNIX_LINK = 0120000;
constexpr size_t SKIP_CHUNK = 16384;

// The end records as libzip looks for them: within the archive's last bytes (an end record and the
// longest comment, after a zip64 locator).
constexpr uint64_t END_RECORD_SIZE = 22;
constexpr uint64_t LOCATOR_SIZE = 20;
constexpr uint64_t ZIP64_END_SIZE = 56;
constexpr uint64_t TAIL_SIZE = END_RECORD_SIZE + 0xFFFF + LOCATOR_SIZE;
constexpr uint32_t END_SIGNATURE = 0x06054b50;
constexpr uint32_t CENTRAL_SIGNATURE = 0x02014b50;
constexpr uint32_t LOCATOR_SIGNATURE = 0x07064b50;
constexpr uint32_t ZIP64_END_SIGNATURE = 0x06064b50;

struct Node {
    uint64_t name_at = 0;  // its own part of the name in Archive::names, zero-terminated; "" for the root
    uint32_t name_length = 0;
    uint32_t parent = NO_ENTRY;
    uint32_t first_child = NO_ENTRY;
    uint32_t last_child = NO_ENTRY;
    uint32_t next_sibling = NO_ENTRY;
    bool folder = false;
    zip_uint64_t index = 0;  // libzip's entry, for files
    uint64_t size = 0;
    int64_t mtime = -1;
};

struct Archive;

// A node as it is looked up: its folder's node and its own part of the name, hashed with the keyed
// hash: the names are the archive's, and under the library's unkeyed hash an archive's names could
// be chosen to share one bucket.
struct Step {
    uint32_t parent;
    std::string_view name;
};

struct StepHash {
    using is_transparent = void;
    const Archive *archive;
    size_t operator()(const Step &s) const {
        return static_cast<size_t>(keyed_hash_numbered(s.parent, s.name));
    }
    size_t operator()(uint32_t id) const;
};

struct StepEqual {
    using is_transparent = void;
    const Archive *archive;
    Step step_of(uint32_t id) const;
    static bool same(const Step &x, const Step &y) { return x.parent == y.parent && x.name == y.name; }
    bool operator()(uint32_t x, uint32_t y) const { return x == y; }
    bool operator()(const Step &x, uint32_t y) const { return same(x, step_of(y)); }
    bool operator()(uint32_t x, const Step &y) const { return same(step_of(x), y); }
};

struct Archive {
    std::mutex lock;
    PHYSFS_Io *io = nullptr;
    uint64_t io_size = 0;
    // libzip's source over `io`: its read position, and where the last read began (which tells where
    // libzip found an entry's data).
    uint64_t position = 0;
    uint64_t last_read_at = 0;
    // Where the directory libzip takes begins, as the end records tell: no entry's data may reach into
    // it.
    uint64_t directory_at = 0;
    zip_error_t error;
    zip_t *zip = nullptr;
    std::vector<Node> nodes;  // [0] is the root
    std::string names;        // every node's own part of its name, each followed by a zero
    std::unordered_set<uint32_t, StepHash, StepEqual> index{0, StepHash{this}, StepEqual{this}};
    std::atomic<int> users{1};  // the mount and every open file
};

Step StepEqual::step_of(uint32_t id) const {
    const Node &n = archive->nodes[id];
    return {n.parent, std::string_view(archive->names).substr(n.name_at, n.name_length)};
}

size_t StepHash::operator()(uint32_t id) const { return (*this)(StepEqual{archive}.step_of(id)); }

struct ZipArchiveState {
    const char *refusal = "";
    char reason[256] = "";  // the last refusal's text: libzip's message lives only as long as its error
};

ZipArchiveState state;

void release(Archive *a) {
    if (a->users.fetch_sub(1) != 1) return;
    if (a->zip) zip_discard(a->zip);
    zip_error_fini(&a->error);
    if (a->io) a->io->destroy(a->io);
    delete a;
}

// libzip's source over the archive's i/o.
zip_int64_t source_call(void *userdata, void *data, zip_uint64_t len, zip_source_cmd_t cmd) {
    Archive *a = static_cast<Archive *>(userdata);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            a->position = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const uint64_t left = a->io_size - a->position;
            const uint64_t n = std::min<uint64_t>(len, left);
            if (n == 0) return 0;
            if (!a->io->seek(a->io, a->position)) {
                zip_error_set(&a->error, ZIP_ER_SEEK, 0);
                return -1;
            }
            const PHYSFS_sint64 got = a->io->read(a->io, data, n);
            if (got < 0 || static_cast<uint64_t>(got) > n) {
                zip_error_set(&a->error, ZIP_ER_READ, 0);
                return -1;
            }
            a->last_read_at = a->position;
            a->position += static_cast<uint64_t>(got);
            return got;
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            if (len < sizeof(zip_stat_t)) {
                zip_error_set(&a->error, ZIP_ER_INVAL, 0);
                return -1;
            }
            zip_stat_t *st = static_cast<zip_stat_t *>(data);
            zip_stat_init(st);
            st->size = a->io_size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&a->error, data, len);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to = zip_source_seek_compute_offset(a->position, a->io_size, data, len, &a->error);
            if (to < 0) return -1;
            a->position = static_cast<uint64_t>(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(a->position);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&a->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// Takes the next part of a name off `rest`: up to its first "/", or all that is left when there is
// none, empty parts included ("a//b/" is "a", "", "b", ""). `more` starts true for a name that has a
// part at all and ends false after its last. Every walk along a name, to check it, to count its
// nodes, to build them or to find them, splits it here.
std::string_view next_part(std::string_view &rest, bool &more) {
    const size_t slash = rest.find('/');
    const std::string_view part = rest.substr(0, slash);
    more = slash != std::string_view::npos;
    rest = more ? rest.substr(slash + 1) : std::string_view();
    return part;
}

// The tree path of an archive name: back-slashes made "/" for names from DOS and Windows, the
// trailing "/" of a folder cut. False when the name has an empty, "." or ".." part: PhysFS never asks
// for such a path, so the entry is left out of the tree. `parts` is how many parts it has.
bool tree_path_of(const char *raw, bool dos, std::string &out, bool &folder, uint64_t &parts) {
    out = raw;
    if (dos) std::replace(out.begin(), out.end(), '\\', '/');
    folder = !out.empty() && out.back() == '/';
    if (folder) out.pop_back();
    if (out.empty()) return false;
    parts = 0;
    std::string_view rest = out;
    for (bool more = true; more;) {
        const std::string_view part = next_part(rest, more);
        if (part.empty() || part == "." || part == "..") return false;
        parts++;
    }
    return true;
}

// A new node `name` in the folder `parent`, NO_ENTRY when the archive holds as many as it may.
uint32_t new_node(Archive &a, uint32_t parent, std::string_view name, bool folder) {
    if (a.nodes.size() >= ZIP_ENTRIES_MAX) return NO_ENTRY;
    const uint32_t id = static_cast<uint32_t>(a.nodes.size());
    Node n;
    n.name_at = a.names.size();
    n.name_length = static_cast<uint32_t>(name.size());
    n.parent = parent;
    n.folder = folder;
    a.names.append(name);
    a.names.push_back('\0');
    a.nodes.push_back(n);
    if (parent != NO_ENTRY) {
        Node &p = a.nodes[parent];
        if (p.last_child == NO_ENTRY) p.first_child = id;
        else a.nodes[p.last_child].next_sibling = id;
        p.last_child = id;
    }
    a.index.insert(id);
    return id;
}

// The node named `name` in the folder `parent`, or NO_ENTRY.
uint32_t child_named(const Archive &a, uint32_t parent, std::string_view name) {
    const auto found = a.index.find(Step{parent, name});
    return found == a.index.end() ? NO_ENTRY : *found;
}

enum AddResult { ADDED, NOT_A_TREE, TOO_MANY_NODES };

// The node of `path`, made with its folders when missing, one folder after the other. NOT_A_TREE
// when the path passes through a file, or names as a folder what is a file, or twice a file.
AddResult add_node(Archive &a, std::string_view path, bool folder, uint32_t &out) {
    uint32_t at = 0;
    std::string_view rest = path;
    for (bool more = true; more;) {
        const std::string_view part = next_part(rest, more);
        const bool as_folder = more || folder;
        uint32_t next = child_named(a, at, part);
        if (next != NO_ENTRY) {
            if (!a.nodes[next].folder || !as_folder) return NOT_A_TREE;
        } else {
            next = new_node(a, at, part, as_folder);
            if (next == NO_ENTRY) return TOO_MANY_NODES;
        }
        at = next;
    }
    out = at;
    return ADDED;
}

struct Span {
    uint64_t begin, end;
};

// Where libzip finds entry `index`'s compressed data: the entry opened raw and one byte read, the
// source saw where that read began.
bool data_span(Archive &a, zip_uint64_t index, uint64_t compressed, Span &out) {
    zip_file_t *f = zip_fopen_index(a.zip, index, ZIP_FL_COMPRESSED);
    if (!f) return false;
    a.last_read_at = a.io_size;
    unsigned char byte;
    const zip_int64_t got = zip_fread(f, &byte, 1);
    zip_fclose(f);
    if (got != 1 || a.last_read_at >= a.io_size || compressed > a.io_size - a.last_read_at) return false;
    out = {a.last_read_at, a.last_read_at + compressed};
    return true;
}

uint64_t get_le(const unsigned char *p, int bytes) {
    uint64_t v = 0;
    for (int i = bytes - 1; i >= 0; i--) v = (v << 8) | p[i];
    return v;
}

// Reads `n` bytes at `at` of the archive itself, past libzip.
bool read_raw(Archive &a, uint64_t at, unsigned char *out, uint64_t n) {
    if (at > a.io_size || n > a.io_size - at || !a.io->seek(a.io, at)) return false;
    const PHYSFS_sint64 got = a.io->read(a.io, out, n);
    return got >= 0 && static_cast<uint64_t>(got) == n;
}

// What the end records say, read before libzip: libzip reads the whole directory of every end
// record it finds in the archive's tail whose directory ends before it, so the entries and the
// directory bytes such records state together are what opening the archive costs. Of those whose
// directory holds entries, the last is the archive's own, the one libzip takes: an end record inside
// an entry's data (a stored empty zip's) comes before it. No entry's data may reach into that
// directory.
struct EndRecords {
    bool any = false;
    uint64_t entries = 0;
    uint64_t directory_size = 0;
    uint64_t directory_at = UINT64_MAX;
    std::vector<Span> directories;  // every directory libzip may read, as those records state them
};

bool read_end_records(Archive &a, EndRecords &out) {
    const uint64_t tail_at = a.io_size > TAIL_SIZE ? a.io_size - TAIL_SIZE : 0;
    const uint64_t tail_size = a.io_size - tail_at;
    std::vector<unsigned char> tail(static_cast<size_t>(tail_size));
    if (!read_raw(a, tail_at, tail.data(), tail_size)) return false;
    for (uint64_t i = 0; i + END_RECORD_SIZE <= tail_size; i++) {
        const unsigned char *record = tail.data() + i;
        if (get_le(record, 4) != END_SIGNATURE) continue;
        out.any = true;
        uint64_t entries = std::max(get_le(record + 8, 2), get_le(record + 10, 2));
        uint64_t directory_size = get_le(record + 12, 4);
        uint64_t directory_at = get_le(record + 16, 4);
        const uint64_t at = tail_at + i;
        unsigned char locator[LOCATOR_SIZE], record64[ZIP64_END_SIZE];
        if (at >= LOCATOR_SIZE && read_raw(a, at - LOCATOR_SIZE, locator, LOCATOR_SIZE) &&
            get_le(locator, 4) == LOCATOR_SIGNATURE && read_raw(a, get_le(locator + 8, 8), record64, ZIP64_END_SIZE) &&
            get_le(record64, 4) == ZIP64_END_SIGNATURE) {
            // The record's counts stand for the end record's where that says "in the zip64 record".
            const uint64_t stated = entries == 0xFFFF ? 0 : entries;
            entries = std::max({stated, get_le(record64 + 24, 8), get_le(record64 + 32, 8)});
            directory_size = get_le(record64 + 40, 8);
            directory_at = get_le(record64 + 48, 8);
        }
        // A directory that does not end before its record is one libzip never reads.
        if (directory_at > at || directory_size > at - directory_at) continue;
        out.entries = std::min(out.entries + entries, ZIP_ENTRIES_MAX + 1);
        out.directory_size = std::min(out.directory_size + directory_size, ZIP_DIRECTORY_SIZE_MAX + 1);
        if (directory_size > 0 && out.directory_size <= ZIP_DIRECTORY_SIZE_MAX)
            out.directories.push_back({directory_at, directory_at + directory_size});
        // A directory libzip could take begins with a central record; another record's says nothing
        // of where the entries' data may lie, and an empty one has no entries whose data could.
        unsigned char signature[4];
        if (entries > 0 && read_raw(a, directory_at, signature, 4) && get_le(signature, 4) == CENTRAL_SIGNATURE)
            out.directory_at = directory_at;
    }
    return true;
}

// libzip keeps an index of its own of an archive's names, built inside zip_open and given no key:
// chained buckets under Bernstein's string hash (h = h * 33 + byte, over 32 bits from 5381, to the
// first zero byte), the bucket h modulo a power of two of at least the entries / 0.75 and 256, each
// name added after a walk of its bucket's chain that refuses duplicates. Names chosen to share a hash,
// or only its low bits, make that walk quadratic in the entries (131,072 of them: a minute to the
// title), so before libzip reads a directory its names are hashed here as libzip hashes them, and an
// archive whose names would pile up is refused. libzip hashes a name as it gives it back: the name
// in the first Unicode path extra field when that field's checksum matches the name's bytes, else
// the bytes when flagged UTF-8 or when they read as ASCII or UTF-8 (by its own loose test), else the
// bytes as code page 437 turned to UTF-8.
constexpr uint32_t LIBRARY_HASH_START = 5381;
constexpr uint32_t LIBRARY_HASH_MULTIPLIER = 33;
constexpr uint64_t LIBRARY_TABLE_MIN = 256;
constexpr uint64_t CENTRAL_RECORD_SIZE = 46;
constexpr uint64_t CENTRAL_RECORD_MAX = CENTRAL_RECORD_SIZE + 3 * 0xFFFF;
constexpr uint16_t UTF8_FLAG = 1 << 11;
constexpr uint16_t UNICODE_PATH_FIELD = 0x7075;
// The piling is measured in the smallest table libzip could take for the names, a power of two not
// above their count and at least LIBRARY_TABLE_MIN buckets: libzip's own is never smaller, and a
// larger table's buckets only split these. An archive is refused when the sum over the buckets of
// their loads squared (the chain walks, twice over) passes PILE_FACTOR times the names, or
// PILE_FACTOR times PILE_FLOOR for fewer names (that many in one chain cost a few milliseconds);
// names drawn at random give two to three times the names. Or when more than SHARED_HASH_MAX names
// share one hash value: each such pair is compared byte by byte.
constexpr uint64_t PILE_FACTOR = 16;
constexpr uint64_t PILE_FLOOR = 4096;
constexpr size_t SHARED_HASH_MAX = 32;

// Code page 437 as libzip turns it to Unicode, the control characters included (0x20 to 0x7E are
// themselves).
constexpr uint16_t CP437_LOW[32] = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022, 0x25D8, 0x25CB, 0x25D9, 0x2642,
    0x2640, 0x266A, 0x266B, 0x263C, 0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
};
constexpr uint16_t CP437_DELETE = 0x2302;
constexpr uint16_t CP437_HIGH[128] = {
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7, 0x00EA, 0x00EB, 0x00E8, 0x00EF,
    0x00EE, 0x00EC, 0x00C4, 0x00C5, 0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192, 0x00E1, 0x00ED, 0x00F3, 0x00FA,
    0x00F1, 0x00D1, 0x00AA, 0x00BA, 0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556, 0x2555, 0x2563, 0x2551, 0x2557,
    0x255D, 0x255C, 0x255B, 0x2510, 0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567, 0x2568, 0x2564, 0x2565, 0x2559,
    0x2558, 0x2552, 0x2553, 0x256B, 0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4, 0x03A6, 0x0398, 0x03A9, 0x03B4,
    0x221E, 0x03C6, 0x03B5, 0x2229, 0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// Whether libzip takes a name's bytes as ASCII or UTF-8: each byte past ASCII's printable ones, tab,
// carriage return and line feed must lead a whole sequence of continuation bytes of its length. The
// test is libzip's, loose as it is: overlong forms and surrogates pass.
bool library_reads_utf8(const unsigned char *p, size_t n) {
    for (size_t i = 0; i < n; i++) {
        const unsigned char c = p[i];
        if ((c > 31 && c < 128) || c == '\r' || c == '\n' || c == '\t') continue;
        size_t more;
        if ((c & 0xE0) == 0xC0) more = 1;
        else if ((c & 0xF0) == 0xE0) more = 2;
        else if ((c & 0xF8) == 0xF0) more = 3;
        else return false;
        if (i + more >= n) return false;
        for (size_t k = 1; k <= more; k++) {
            if ((p[i + k] & 0xC0) != 0x80) return false;
        }
        i += more;
    }
    return true;
}

uint32_t library_hash_bytes(const unsigned char *p, size_t n) {
    uint32_t h = LIBRARY_HASH_START;
    for (size_t i = 0; i < n && p[i] != 0; i++) h = h * LIBRARY_HASH_MULTIPLIER + p[i];
    return h;
}

uint32_t library_hash_cp437(const unsigned char *p, size_t n) {
    uint32_t h = LIBRARY_HASH_START;
    for (size_t i = 0; i < n && p[i] != 0; i++) {
        const unsigned char c = p[i];
        const uint32_t u = c < 32 ? CP437_LOW[c] : c == 127 ? CP437_DELETE : c > 127 ? CP437_HIGH[c - 128] : c;
        unsigned char utf8[3];
        size_t length = 0;
        if (u < 0x80) {
            utf8[length++] = static_cast<unsigned char>(u);
        } else if (u < 0x800) {
            utf8[length++] = static_cast<unsigned char>(0xC0 | (u >> 6));
            utf8[length++] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        } else {
            utf8[length++] = static_cast<unsigned char>(0xE0 | (u >> 12));
            utf8[length++] = static_cast<unsigned char>(0x80 | ((u >> 6) & 0x3F));
            utf8[length++] = static_cast<unsigned char>(0x80 | (u & 0x3F));
        }
        for (size_t k = 0; k < length; k++) h = h * LIBRARY_HASH_MULTIPLIER + utf8[k];
    }
    return h;
}

uint32_t crc32_of(const unsigned char *p, size_t n) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < n; i++) {
        crc ^= p[i];
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

// The hash libzip takes of the name of the central record at `record` (its whole length at hand).
uint32_t library_hash_of_record(const unsigned char *record) {
    const uint16_t flags = static_cast<uint16_t>(get_le(record + 8, 2));
    const size_t name_length = static_cast<size_t>(get_le(record + 28, 2));
    const size_t extra_length = static_cast<size_t>(get_le(record + 30, 2));
    const unsigned char *name = record + CENTRAL_RECORD_SIZE;
    // The first Unicode path field, read as libzip reads it, flagged names too.
    const unsigned char *extra = name + name_length;
    for (size_t at = 0; at + 4 <= extra_length;) {
        const size_t field_length = static_cast<size_t>(get_le(extra + at + 2, 2));
        if (field_length > extra_length - at - 4) break;
        const unsigned char *field = extra + at + 4;
        if (get_le(extra + at, 2) == UNICODE_PATH_FIELD) {
            if (field_length >= 5 && field[0] == 1 && get_le(field + 1, 4) == crc32_of(name, name_length) &&
                library_reads_utf8(field + 5, field_length - 5))
                return library_hash_bytes(field + 5, field_length - 5);
            break;
        }
        at += 4 + field_length;
    }
    if ((flags & UTF8_FLAG) || library_reads_utf8(name, name_length)) return library_hash_bytes(name, name_length);
    return library_hash_cp437(name, name_length);
}

// Gathers into `hashes` libzip's hash of the name of every whole central record of `directory`, in
// one read of it, until a record that is not one or runs past the directory (where libzip gives up
// on it, before it hashes any name). False when it cannot be read.
bool library_hashes(Archive &a, Span directory, std::vector<unsigned char> &window, std::vector<uint32_t> &hashes) {
    hashes.clear();
    hashes.reserve(static_cast<size_t>((directory.end - directory.begin) / CENTRAL_RECORD_SIZE + 1));
    uint64_t next = directory.begin;  // the next byte to read into the window
    size_t begin = 0, end = 0;        // the window's bytes not yet walked
    // Makes at least `n` bytes ready at `begin`, or all the directory has left.
    auto ready = [&](size_t n) {
        if (end - begin >= n) return true;
        std::memmove(window.data(), window.data() + begin, end - begin);
        end -= begin;
        begin = 0;
        const uint64_t take = std::min<uint64_t>(window.size() - end, directory.end - next);
        if (take > 0 && !read_raw(a, next, window.data() + end, take)) return false;
        next += take;
        end += static_cast<size_t>(take);
        return true;
    };
    for (uint64_t at = directory.begin; at < directory.end;) {
        if (!ready(CENTRAL_RECORD_SIZE)) return false;
        if (end - begin < CENTRAL_RECORD_SIZE || get_le(window.data() + begin, 4) != CENTRAL_SIGNATURE) break;
        const unsigned char *head = window.data() + begin;
        const uint64_t size = CENTRAL_RECORD_SIZE + get_le(head + 28, 2) + get_le(head + 30, 2) + get_le(head + 32, 2);
        if (size > directory.end - at) break;
        if (!ready(static_cast<size_t>(size))) return false;
        hashes.push_back(library_hash_of_record(window.data() + begin));
        begin += static_cast<size_t>(size);
        at += size;
    }
    return true;
}

// Whether names of these hashes would pile up in libzip's index (see above); `buckets` and `grouped`
// are room to count in.
bool library_index_piles(const std::vector<uint32_t> &hashes, std::vector<uint32_t> &buckets,
                         std::vector<uint32_t> &grouped) {
    const uint64_t count = hashes.size();
    uint64_t table = LIBRARY_TABLE_MIN;
    while (table * 2 <= count) table *= 2;
    const uint32_t mask = static_cast<uint32_t>(table - 1);
    buckets.assign(static_cast<size_t>(table), 0);
    for (const uint32_t h : hashes) buckets[h & mask]++;
    uint64_t squares = 0;
    for (const uint32_t load : buckets) squares += uint64_t{load} * load;
    if (squares > PILE_FACTOR * std::max(count, PILE_FLOOR)) return true;
    // Only a bucket that holds more than SHARED_HASH_MAX names can hold that many of one value, and
    // the bound above leaves few such: those are sorted, the names grouped by bucket first.
    uint32_t start = 0;
    for (uint32_t &load : buckets) {
        const uint32_t here = load;
        load = start;
        start += here;
    }
    grouped.resize(hashes.size());
    for (const uint32_t h : hashes) grouped[buckets[h & mask]++] = h;
    for (size_t b = 0, from = 0; b < buckets.size(); from = buckets[b++]) {
        if (buckets[b] - from <= SHARED_HASH_MAX) continue;
        std::sort(grouped.begin() + static_cast<ptrdiff_t>(from), grouped.begin() + static_cast<ptrdiff_t>(buckets[b]));
        for (size_t i = from + SHARED_HASH_MAX; i < buckets[b]; i++) {
            if (grouped[i] == grouped[i - SHARED_HASH_MAX]) return true;
        }
    }
    return false;
}

// Whether the names of any directory libzip may read would pile up in its index; `unreadable` set
// when one cannot be read.
bool names_pile_up(Archive &a, const std::vector<Span> &directories, bool &unreadable) {
    if (directories.empty()) return false;
    std::vector<unsigned char> window(static_cast<size_t>(2 * CENTRAL_RECORD_MAX));
    std::vector<uint32_t> hashes, buckets, grouped;
    for (const Span &directory : directories) {
        if (!library_hashes(a, directory, window, hashes)) {
            unreadable = true;
            return true;
        }
        if (library_index_piles(hashes, buckets, grouped)) return true;
    }
    return false;
}

// An entry as the directory gives it, checked, before its node is made: its tree path (in
// Entries::paths, followed by a "/" there, so that a path's folders are the parts that end in one).
struct Pending {
    uint64_t path_at;
    uint32_t path_length;
    bool folder;
    zip_uint64_t index;
    uint64_t size;
    int64_t mtime;
};

struct Entries {
    std::string paths;
    std::vector<Pending> list;
};

// The files and folders the entries' paths imply together, the root left out: each path's parts,
// less those it shares with the path before it in sorted order (the paths sharing a folder sort next
// to each other). Counted before any node is made, so an archive that implies too many is refused at
// the cost of its names, not of its tree.
uint64_t implied_nodes(const Entries &e, uint64_t parts) {
    if (parts < ZIP_ENTRIES_MAX) return parts;  // within the limit even with no folder shared
    std::vector<std::string_view> keys;
    keys.reserve(e.list.size());
    for (const Pending &p : e.list) keys.push_back(std::string_view(e.paths).substr(p.path_at, p.path_length + 1));
    std::sort(keys.begin(), keys.end());
    uint64_t nodes = 0;
    std::string_view before;
    for (const std::string_view key : keys) {
        const size_t both = std::min(key.size(), before.size());
        size_t common = 0;
        while (common < both && key[common] == before[common]) common++;
        std::string_view rest = key.substr(common);
        for (bool more = true; more;) {
            next_part(rest, more);
            if (more) nodes++;
        }
        before = key;
    }
    return nodes;
}

// Checks every entry of an opened archive and gathers those that go in its tree; the refusal's
// reason when it must not be mounted.
const char *check_entries(Archive &a, zip_uint64_t count, Entries &out, uint64_t &parts) {
    std::vector<Span> spans;
    spans.reserve(static_cast<size_t>(count));
    out.list.reserve(static_cast<size_t>(count));
    std::string path;
    uint64_t inflated = 0;
    parts = 0;
    for (zip_uint64_t i = 0; i < count; i++) {
        zip_stat_t st;
        if (zip_stat_index(a.zip, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE) || !(st.valid & ZIP_STAT_COMP_METHOD))
            return "an unreadable entry";
        if (std::strlen(st.name) > ZIP_NAME_LENGTH_MAX) return "a name too long";
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(a.zip, i, 0, &system, &attributes) != 0) return "an unreadable entry";
        const bool unix_mode = system == ZIP_OPSYS_UNIX || system == ZIP_OPSYS_OS_X;
        if (unix_mode && ((attributes >> 16) & UNIX_TYPE_MASK) == UNIX_LINK) return "a symbolic link";
        // Only what the game reads; an entry it could not open must not be mounted, or PhysFS would
        // read the same name from a lower mount in its place.
        if (st.comp_method != ZIP_CM_STORE && st.comp_method != ZIP_CM_DEFLATE) return "an entry packed otherwise";
        if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE) return "an encrypted entry";
        if (st.comp_method == ZIP_CM_STORE && st.comp_size != st.size) return "a stored entry whose sizes differ";
        if (st.size > ZIP_ENTRY_SIZE_MAX) return "an entry too large";
        inflated += st.size;
        if (inflated > ZIP_INFLATED_MAX) return "entries too large together";
        if (st.comp_size > 0) {
            Span span;
            if (!data_span(a, i, st.comp_size, span)) return "an entry whose data cannot be found";
            if (span.end > a.directory_at) return "an entry whose data runs into the directory";
            spans.push_back(span);
        }
        bool folder = false;
        uint64_t path_parts = 0;
        const bool dos = system == ZIP_OPSYS_DOS || system == ZIP_OPSYS_WINDOWS_NTFS || system == ZIP_OPSYS_VFAT;
        if (!tree_path_of(st.name, dos, path, folder, path_parts)) continue;
        parts += path_parts;
        out.list.push_back({out.paths.size(), static_cast<uint32_t>(path.size()), folder, i, st.size,
                            (st.valid & ZIP_STAT_MTIME) ? static_cast<int64_t>(st.mtime) : -1});
        out.paths += path;
        out.paths += '/';
    }
    std::sort(spans.begin(), spans.end(), [](const Span &x, const Span &y) { return x.begin < y.begin; });
    for (size_t i = 1; i < spans.size(); i++) {
        if (spans[i].begin < spans[i - 1].end) return "entries sharing their data";
    }
    return nullptr;
}

// Builds the tree of an opened archive; the refusal's reason when it must not be mounted.
const char *build_tree(Archive &a) {
    const zip_int64_t count = zip_get_num_entries(a.zip, 0);
    if (count < 0) return "no directory";
    if (static_cast<uint64_t>(count) > ZIP_ENTRIES_MAX) return "too many entries";
    Entries entries;
    uint64_t parts = 0;
    if (const char *refusal = check_entries(a, static_cast<zip_uint64_t>(count), entries, parts)) return refusal;
    if (implied_nodes(entries, parts) + 1 > ZIP_ENTRIES_MAX) return "names implying too many files and folders";
    a.nodes.reserve(static_cast<size_t>(count) + 1);
    a.index.reserve(static_cast<size_t>(count) + 1);
    if (new_node(a, NO_ENTRY, "", true) != 0) return "too many entries";
    for (const Pending &p : entries.list) {
        uint32_t id = NO_ENTRY;
        const AddResult added = add_node(a, std::string_view(entries.paths).substr(p.path_at, p.path_length), p.folder, id);
        if (added == TOO_MANY_NODES) return "too many files and folders";
        if (added == NOT_A_TREE) return "a name that is both a file and a folder";
        if (p.folder) continue;
        Node &n = a.nodes[id];
        n.index = p.index;
        n.size = p.size;
        n.mtime = p.mtime;
    }
    return nullptr;
}

// Opens the archive with libzip and builds its tree; the refusal's reason, or null once taken. Sets
// `claimed` unless it is no zip at all, which is left to the other archivers.
const char *open_zip(Archive &a, int &claimed) {
    EndRecords ends;
    if (!read_end_records(a, ends)) {
        claimed = 1;
        return "an archive that cannot be read";
    }
    // Without an end record libzip finds no zip either; left to the other archivers.
    if (!ends.any) return "no end record";
    claimed = 1;
    if (ends.entries > ZIP_ENTRIES_MAX) return "too many entries";
    if (ends.directory_size > ZIP_DIRECTORY_SIZE_MAX) return "a directory too large";
    bool unreadable = false;
    if (names_pile_up(a, ends.directories, unreadable))
        return unreadable ? "an archive that cannot be read" : "names that the zip library would index slowly";
    a.directory_at = ends.directory_at;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_function_create(source_call, &a, &error);
    if (source) {
        a.zip = zip_open_from_source(source, ZIP_RDONLY, &error);
        if (!a.zip) zip_source_free(source);
    }
    const char *refusal = nullptr;
    if (!a.zip) {
        std::snprintf(state.reason, sizeof state.reason, "%s", zip_error_strerror(&error));
        refusal = state.reason;
    } else {
        refusal = build_tree(a);
    }
    zip_error_fini(&error);
    return refusal;
}

void *open_archive(PHYSFS_Io *io, const char *, int for_write, int *claimed) {
    *claimed = 0;
    state.refusal = "";
    if (for_write) {
        PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
        return nullptr;
    }
    const PHYSFS_sint64 length = io->length(io);
    if (length <= 0) {
        PHYSFS_setErrorCode(PHYSFS_ERR_UNSUPPORTED);
        return nullptr;
    }
    Archive *a = new Archive;
    a->io = io;
    a->io_size = static_cast<uint64_t>(length);
    zip_error_init(&a->error);
    const char *refusal = open_zip(*a, *claimed);
    if (!refusal) return a;
    if (refusal != state.reason) std::snprintf(state.reason, sizeof state.reason, "%s", refusal);
    state.refusal = state.reason;
    // The i/o stays PhysFS's when the archive is not taken.
    a->io = nullptr;
    release(a);
    PHYSFS_setErrorCode(*claimed ? PHYSFS_ERR_CORRUPT : PHYSFS_ERR_UNSUPPORTED);
    return nullptr;
}

// The node of a path PhysFS asks for ("" for the root), or null. Folder by folder, allocating
// nothing: PhysFS asks from C, holding its lock.
const Node *find(const Archive *a, const char *path) {
    uint32_t at = 0;
    std::string_view rest = path ? path : "";
    // A trailing "/" names the folder itself.
    for (bool more = true; more && !rest.empty();) {
        at = child_named(*a, at, next_part(rest, more));
        if (at == NO_ENTRY) return nullptr;
    }
    return &a->nodes[at];
}

PHYSFS_EnumerateCallbackResult enumerate(void *opaque, const char *dirname, PHYSFS_EnumerateCallback cb,
                                         const char *origdir, void *callbackdata) {
    Archive *a = static_cast<Archive *>(opaque);
    const Node *dir = find(a, dirname);
    if (!dir || !dir->folder) return PHYSFS_ENUM_OK;
    for (uint32_t child = dir->first_child; child != NO_ENTRY; child = a->nodes[child].next_sibling) {
        const char *name = a->names.c_str() + a->nodes[child].name_at;
        const PHYSFS_EnumerateCallbackResult r = cb(callbackdata, origdir, name);
        if (r == PHYSFS_ENUM_ERROR) {
            PHYSFS_setErrorCode(PHYSFS_ERR_APP_CALLBACK);
            return r;
        }
        if (r == PHYSFS_ENUM_STOP) return r;
    }
    return PHYSFS_ENUM_OK;
}

int stat_path(void *opaque, const char *path, PHYSFS_Stat *st) {
    const Node *n = find(static_cast<Archive *>(opaque), path);
    if (!n) {
        PHYSFS_setErrorCode(PHYSFS_ERR_NOT_FOUND);
        return 0;
    }
    st->filesize = n->folder ? 0 : static_cast<PHYSFS_sint64>(n->size);
    st->modtime = st->createtime = st->accesstime = n->mtime;
    st->filetype = n->folder ? PHYSFS_FILETYPE_DIRECTORY : PHYSFS_FILETYPE_REGULAR;
    st->readonly = 1;
    return 1;
}

// One open file of an archive: libzip's file and the position it stands at, and the position the
// reader asked for.
struct Reading {
    PHYSFS_Io io;
    Archive *archive;
    const Node *node;
    zip_file_t *file;
    uint64_t at;
    uint64_t wanted;
    bool end_checked;  // the stream was found to end where the entry says, with its checksum
};

Reading *reading_of(PHYSFS_Io *io) { return static_cast<Reading *>(io->opaque); }

bool reopen(Reading *r) {
    if (r->file) zip_fclose(r->file);
    r->file = zip_fopen_index(r->archive->zip, r->node->index, 0);
    r->at = 0;
    r->end_checked = false;
    return r->file != nullptr;
}

// Reads exactly `n` bytes at the file's position; no more ever comes back than was asked.
bool read_exactly(Reading *r, void *out, uint64_t n) {
    unsigned char *bytes = static_cast<unsigned char *>(out);
    while (n > 0) {
        const zip_int64_t got = zip_fread(r->file, bytes, n);
        if (got <= 0 || static_cast<uint64_t>(got) > n) return false;
        bytes += got;
        n -= static_cast<uint64_t>(got);
        r->at += static_cast<uint64_t>(got);
    }
    return true;
}

// Brings libzip's file to the position asked for: back means from the start again.
bool settle(Reading *r) {
    if (!r->file || r->wanted < r->at) {
        if (!reopen(r)) return false;
    }
    unsigned char skip[SKIP_CHUNK];
    while (r->at < r->wanted) {
        if (!read_exactly(r, skip, std::min<uint64_t>(sizeof skip, r->wanted - r->at))) return false;
    }
    return true;
}

// At the stated end: the stream must end there, and libzip then checks the checksum.
bool ends_here(Reading *r) {
    if (r->end_checked) return true;
    unsigned char byte;
    if (zip_fread(r->file, &byte, 1) != 0) return false;
    r->end_checked = true;
    return true;
}

PHYSFS_sint64 reading_read(PHYSFS_Io *io, void *buffer, PHYSFS_uint64 length) {
    Reading *r = reading_of(io);
    const std::lock_guard<std::mutex> guard(r->archive->lock);
    const uint64_t n = std::min<uint64_t>(length, r->node->size - std::min(r->wanted, r->node->size));
    bool ok = settle(r) && read_exactly(r, buffer, n);
    if (ok && r->at == r->node->size) ok = ends_here(r);
    if (!ok) {
        // The file is read again from the start by the next read, and fails the same way.
        if (r->file) zip_fclose(r->file);
        r->file = nullptr;
        PHYSFS_setErrorCode(PHYSFS_ERR_CORRUPT);
        return -1;
    }
    r->wanted = r->at;
    return static_cast<PHYSFS_sint64>(n);
}

PHYSFS_sint64 reading_write(PHYSFS_Io *, const void *, PHYSFS_uint64) {
    PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
    return -1;
}

int reading_seek(PHYSFS_Io *io, PHYSFS_uint64 offset) {
    Reading *r = reading_of(io);
    if (offset > r->node->size) {
        PHYSFS_setErrorCode(PHYSFS_ERR_PAST_EOF);
        return 0;
    }
    r->wanted = offset;
    return 1;
}

PHYSFS_sint64 reading_tell(PHYSFS_Io *io) { return static_cast<PHYSFS_sint64>(reading_of(io)->wanted); }

PHYSFS_sint64 reading_length(PHYSFS_Io *io) { return static_cast<PHYSFS_sint64>(reading_of(io)->node->size); }

int reading_flush(PHYSFS_Io *) { return 1; }

PHYSFS_Io *new_reading(Archive *a, const Node *node, uint64_t at);

PHYSFS_Io *reading_duplicate(PHYSFS_Io *io) {
    Reading *r = reading_of(io);
    return new_reading(r->archive, r->node, r->wanted);
}

void reading_destroy(PHYSFS_Io *io) {
    Reading *r = reading_of(io);
    Archive *a = r->archive;
    {
        const std::lock_guard<std::mutex> guard(a->lock);
        if (r->file) zip_fclose(r->file);
    }
    delete r;
    release(a);
}

// A file opened lazily: libzip opens the entry at the first read.
PHYSFS_Io *new_reading(Archive *a, const Node *node, uint64_t at) {
    Reading *r = new Reading;
    r->io = {0,
             r,
             reading_read,
             reading_write,
             reading_seek,
             reading_tell,
             reading_length,
             reading_duplicate,
             reading_flush,
             reading_destroy};
    r->archive = a;
    r->node = node;
    r->file = nullptr;
    r->at = 0;
    r->wanted = at;
    r->end_checked = false;
    a->users.fetch_add(1);
    return &r->io;
}

// The file of an entry that exists but cannot be opened: every read of it fails. One for every such
// open, made of nothing that could fail to be had.
PHYSFS_sint64 broken_read(PHYSFS_Io *, void *, PHYSFS_uint64) {
    PHYSFS_setErrorCode(PHYSFS_ERR_CORRUPT);
    return -1;
}
int broken_seek(PHYSFS_Io *, PHYSFS_uint64) {
    PHYSFS_setErrorCode(PHYSFS_ERR_CORRUPT);
    return 0;
}
PHYSFS_sint64 broken_tell(PHYSFS_Io *) { return 0; }
// Unknown, so the file is not taken for an empty one that ended.
PHYSFS_sint64 broken_length(PHYSFS_Io *) { return -1; }
PHYSFS_Io *broken_duplicate(PHYSFS_Io *io) { return io; }
void broken_destroy(PHYSFS_Io *) {}

PHYSFS_Io BROKEN_FILE = {0,           nullptr,       broken_read,      reading_write, broken_seek,
                         broken_tell, broken_length, broken_duplicate, reading_flush, broken_destroy};

PHYSFS_Io *open_read(void *opaque, const char *path) {
    Archive *a = static_cast<Archive *>(opaque);
    const Node *n = find(a, path);
    if (!n) {
        PHYSFS_setErrorCode(PHYSFS_ERR_NOT_FOUND);
        return nullptr;
    }
    // A folder is in this archive too: no lower mount's file of that name is read in its place.
    if (n->folder) return &BROKEN_FILE;
    return new_reading(a, n, 0);
}

PHYSFS_Io *open_write(void *, const char *) {
    PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
    return nullptr;
}

int change(void *, const char *) {
    PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
    return 0;
}

void close_archive(void *opaque) { release(static_cast<Archive *>(opaque)); }

const PHYSFS_Archiver ARCHIVER = {
    0,
    {"ZIP", "Zip archives, read by libzip", "Vek", "", 0},
    open_archive,
    enumerate,
    open_read,
    open_write,
    open_write,
    change,
    change,
    stat_path,
    close_archive,
};

}  // namespace

bool zip_archive_install() {
    // libzip turns every entry's time into the local time with mktime, and glibc's mktime looks at
    // /etc/localtime again on every call while TZ is unset: naming the same zone once halves the time
    // an archive of many entries takes to mount. A zone the player set stays. This runs at start-up,
    // before any other thread could read the environment.
    setenv("TZ", ":/etc/localtime", 0);
    // PhysFS keeps its own archiver until it is taken away; ours goes in under the same kind.
    PHYSFS_deregisterArchiver("ZIP");
    return PHYSFS_registerArchiver(&ARCHIVER) != 0;
}

const char *zip_archive_last_refusal() { return state.refusal; }
