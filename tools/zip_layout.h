// Zip archives described in a few bytes, for the structure-aware mod fuzzer (fuzz/fuzz_zip_layout)
// and the seeds modseeds writes for it. Byte mutations of a zip rarely leave a directory that libzip
// takes, so the fuzzer's input is a Plan: the archive's end records, comment and prefix, then entries
// whose names come from a table of what the game reads (and of names it must refuse or leave out),
// whose methods, sizes, claims, shared data, attributes and zip64 fields are a few bytes each.
// `plan_walk` both reads a plan from bytes and writes one as bytes, so the seeds are encoded exactly
// as the fuzzer decodes them; `plan_archive` turns a plan into a zipforge::Archive.
//
// What a plan may make is bounded, so that one input stays fast under the sanitizers: at most
// PLAN_ENTRIES_MAX entries, PLAN_TEXT_TOTAL bytes of content together (copies of an entry past it
// are empty), runs of zeros of at most PLAN_ZEROS_MAX bytes each and PLAN_ZEROS_TOTAL together. An entry said to be larger than the largest file the game reads states that size in both
// headers over at most PLAN_ZEROS_MAX zeros: the data itself never grows past the bounds.
#pragma once

#include <cstddef>
#include <cstdint>
#include <algorithm>
#include <string>
#include <type_traits>
#include <vector>

#include "engine/core/vfs.h"
#include "tools/zip_forge.h"

namespace ziplayout {

constexpr size_t PLAN_ENTRIES_MAX = 4096;
constexpr uint64_t PLAN_ZEROS_MAX = uint64_t{4} << 20;
constexpr uint64_t PLAN_ZEROS_TOTAL = uint64_t{4} << 20;
constexpr size_t PLAN_TEXT_TOTAL = size_t{1} << 20;
constexpr size_t PLAN_NAME_MAX = 255;
// A name not from the table may be longer, past the longest name an archive may hold.
constexpr size_t PLAN_RAW_NAME_MAX = 8192;
constexpr size_t PLAN_TEXT_MAX = 65535;

// Names the game reads, the folders they sit in, and names the archiver must refuse or leave out of
// its tree: back-slashes (a folder on DOS, a plain character on Unix), "." and ".." parts, empty
// parts, a leading "/", a name below a file.
inline constexpr const char *PLAN_NAMES[] = {
    "system/scenes",
    "system/tweaks.ini",
    "system/languages",
    "system/demo1.vekr",
    "levels/one.vek",
    "levels/sewer_drain.vek",
    "cutscenes/drain",
    "cutscenes/drain.en",
    "languages/english.ini",
    "graphics/font/charset",
    "graphics/font/main.png",
    "graphics/level_sewer/animation",
    "graphics/level_sewer/background",
    "graphics/level_sewer/tiles",
    "graphics/level_sewer/tiles.png",
    "graphics/level_sewer/bg.png",
    "graphics/vek/animation",
    "graphics/vek/stand.png",
    "sounds/jump.ogg",
    "sounds/hurt.ogg",
    "music/title.ogg",
    "music/sewer.ogg",
    "system/",
    "levels/",
    "graphics/level_sewer/",
    "graphics/",
    "system\\scenes",
    "levels\\one.vek",
    "graphics\\level_sewer\\animation",
    "../system/scenes",
    "system/../system/scenes",
    "./system/scenes",
    "system//scenes",
    "/system/scenes",
    "system/scenes/",
    "system/scenes/x",
    "a/..",
    "..",
    "",
    "system/tweaks.ini/",
};
constexpr size_t PLAN_NAME_COUNT = sizeof PLAN_NAMES / sizeof PLAN_NAMES[0];

enum PlanMethod : uint8_t {
    METHOD_STORED,
    METHOD_DEFLATED,  // deflate's stored blocks
    METHOD_ZEROS,     // `zeros` zero bytes as back-references
    METHOD_OTHER,     // stored data under method `other_method`
    METHOD_COUNT
};

// The external attributes (zip_forge's default: a Unix file or folder mode).
enum PlanExternal : uint8_t {
    EXTERNAL_DEFAULT,
    EXTERNAL_UNIX_LINK,
    EXTERNAL_UNIX_FOLDER,
    EXTERNAL_DOS_FOLDER,
    EXTERNAL_RAW,  // `raw_external`
    EXTERNAL_COUNT
};

// What lies before the archive and in its comment.
enum PlanExtra : uint8_t {
    EXTRA_NONE,
    EXTRA_BYTES,        // `prefix` or `comment` as given
    EXTRA_ZIP64_RECORD, // a zip64 locator (the prefix) or a zip64 end record (the comment)
    EXTRA_COUNT
};

enum PlanEntryFlag : uint16_t {
    ENTRY_ZIP64 = 1 << 0,
    ENTRY_CLAIM_IN_LOCAL = 1 << 1,
    ENTRY_OMIT_ZIP64_OFFSET = 1 << 2,
    ENTRY_BAD_CHECKSUM = 1 << 3,
    ENTRY_PAST_LARGEST_FILE = 1 << 4,  // both headers state more than FILE_SIZE_MAX
    ENTRY_CLAIM_COMPRESSED = 1 << 5,
    ENTRY_CLAIM_UNCOMPRESSED = 1 << 6,
    ENTRY_CLAIM_OFFSET = 1 << 7,
    ENTRY_LINK_TO_NEXT = 1 << 8,       // the data is the next entry's name (a chain of links)
    ENTRY_CENTRAL_EXTRA = 1 << 9,
    ENTRY_ENCRYPTED = 1 << 10,  // the general purpose flag of encryption set
};

enum PlanArchiveFlag : uint8_t {
    ARCHIVE_ZIP64_END = 1 << 0,
    ARCHIVE_PREFIX_COUNTED = 1 << 1,
    ARCHIVE_LOCATOR_SHIFT = 1 << 2,
    ARCHIVE_CLAIM_RECORD = 1 << 3,
    ARCHIVE_CLAIM_COMMENT_LENGTH = 1 << 4,
    ARCHIVE_ZIP64_MARKS = 1 << 5,  // the end record marked "in the zip64 record", with or without one
};

struct PlanEntry {
    uint8_t name = 0;      // PLAN_NAMES[name]; past the table, `raw_name`
    std::string raw_name;
    uint8_t method = METHOD_STORED;
    uint16_t flags = 0;
    std::string text;      // the content (not for METHOD_ZEROS)
    uint32_t zeros = 0;    // METHOD_ZEROS: how many (at most PLAN_ZEROS_MAX)
    uint16_t other_method = 0;
    uint64_t claim_compressed = 0, claim_uncompressed = 0, claim_offset = 0;
    uint16_t same_data_as = 0;  // the data of the entry this many before (0: its own)
    uint8_t host = 3;           // the system that made it: 3 Unix, 0 DOS, 10 NTFS, 19 OS X
    uint8_t external = EXTERNAL_DEFAULT;
    uint32_t raw_external = 0;
    std::string central_extra;
    uint8_t copies = 0;  // more entries like this one, their names numbered
};

struct Plan {
    uint8_t flags = 0;
    int16_t locator_shift = 0;
    uint64_t claim_record = 0;
    uint16_t claim_comment_length = 0;
    uint8_t prefix_kind = EXTRA_NONE;
    std::string prefix;
    uint64_t prefix_record = 0;  // EXTRA_ZIP64_RECORD: where the locator says the record is
    uint8_t comment_kind = EXTRA_NONE;
    std::string comment;
    uint64_t comment_count = 0, comment_size = 0, comment_offset = 0;  // EXTRA_ZIP64_RECORD's fields
    std::vector<PlanEntry> entries;
};

// Reads a plan's fields from the front of the input; past its end every field reads 0.
struct PlanReader {
    static constexpr bool reading = true;
    const uint8_t *at;
    const uint8_t *end;

    bool done() const { return at >= end; }
    template <typename T>
    void field(T &value) {
        using U = std::make_unsigned_t<T>;
        U v = 0;
        for (size_t i = 0; i < sizeof(T) && at < end; i++) v |= static_cast<U>(static_cast<U>(*at++) << (8 * i));
        value = static_cast<T>(v);
    }
    void text(std::string &value, size_t max) {
        uint16_t n = 0;
        field(n);
        const size_t take = std::min<size_t>({n, max, static_cast<size_t>(end - at)});
        value.assign(reinterpret_cast<const char *>(at), take);
        at += take;
    }
};

// Writes a plan's fields as PlanReader reads them.
struct PlanWriter {
    static constexpr bool reading = false;
    std::string out;

    template <typename T>
    void field(const T &value) {
        using U = std::make_unsigned_t<T>;
        const U v = static_cast<U>(value);
        for (size_t i = 0; i < sizeof(T); i++) out += static_cast<char>((v >> (8 * i)) & 0xFF);
    }
    void text(const std::string &value, size_t max) {
        const size_t n = std::min(value.size(), max);
        field(static_cast<uint16_t>(n));
        out.append(value, 0, n);
    }
};

template <typename IO, typename E>
void plan_walk_entry(IO &io, E &e) {
    io.field(e.name);
    if (e.name >= PLAN_NAME_COUNT) io.text(e.raw_name, PLAN_RAW_NAME_MAX);
    io.field(e.method);
    io.field(e.flags);
    if (e.method % METHOD_COUNT == METHOD_ZEROS)
        io.field(e.zeros);
    else
        io.text(e.text, PLAN_TEXT_MAX);
    if (e.method % METHOD_COUNT == METHOD_OTHER) io.field(e.other_method);
    if (e.flags & ENTRY_CLAIM_COMPRESSED) io.field(e.claim_compressed);
    if (e.flags & ENTRY_CLAIM_UNCOMPRESSED) io.field(e.claim_uncompressed);
    if (e.flags & ENTRY_CLAIM_OFFSET) io.field(e.claim_offset);
    if (e.flags & ENTRY_CENTRAL_EXTRA) io.text(e.central_extra, PLAN_NAME_MAX);
    io.field(e.same_data_as);
    io.field(e.host);
    io.field(e.external);
    if (e.external % EXTERNAL_COUNT == EXTERNAL_RAW) io.field(e.raw_external);
    io.field(e.copies);
}

// Reads (PlanReader) or writes (PlanWriter) a whole plan: the archive's fields, then entries until
// the input ends.
template <typename IO, typename P>
void plan_walk(IO &io, P &p) {
    io.field(p.flags);
    if (p.flags & ARCHIVE_LOCATOR_SHIFT) io.field(p.locator_shift);
    if (p.flags & ARCHIVE_CLAIM_RECORD) io.field(p.claim_record);
    if (p.flags & ARCHIVE_CLAIM_COMMENT_LENGTH) io.field(p.claim_comment_length);
    io.field(p.prefix_kind);
    if (p.prefix_kind % EXTRA_COUNT == EXTRA_BYTES) io.text(p.prefix, PLAN_TEXT_MAX);
    if (p.prefix_kind % EXTRA_COUNT == EXTRA_ZIP64_RECORD) io.field(p.prefix_record);
    io.field(p.comment_kind);
    if (p.comment_kind % EXTRA_COUNT == EXTRA_BYTES) io.text(p.comment, PLAN_TEXT_MAX);
    if (p.comment_kind % EXTRA_COUNT == EXTRA_ZIP64_RECORD) {
        io.field(p.comment_count);
        io.field(p.comment_size);
        io.field(p.comment_offset);
    }
    if constexpr (IO::reading) {
        while (!io.done() && p.entries.size() < PLAN_ENTRIES_MAX) {
            p.entries.emplace_back();
            plan_walk_entry(io, p.entries.back());
        }
    } else {
        for (auto &e : p.entries) plan_walk_entry(io, e);
    }
}

inline Plan plan_read(const uint8_t *data, size_t size) {
    PlanReader reader{data, data + size};
    Plan plan;
    plan_walk(reader, plan);
    return plan;
}

inline std::string plan_write(const Plan &plan) {
    PlanWriter writer;
    plan_walk(writer, plan);
    return writer.out;
}

inline std::string plan_name(const PlanEntry &e) { return e.name < PLAN_NAME_COUNT ? PLAN_NAMES[e.name] : e.raw_name; }

// The data of one entry of the plan, holding `text` unless it is made of zeros; `zeros_left` is the
// budget of zeros still to spend.
inline zipforge::Entry plan_data(const PlanEntry &p, const std::string &name, const std::string &text,
                                 uint64_t &zeros_left) {
    zipforge::Entry e;
    switch (p.method % METHOD_COUNT) {
    case METHOD_DEFLATED:
        e = zipforge::deflated(name, text);
        break;
    case METHOD_ZEROS: {
        const uint64_t count = std::min<uint64_t>({p.zeros, PLAN_ZEROS_MAX, zeros_left});
        zeros_left -= count;
        e = zipforge::deflated_zeros(name, count);
        break;
    }
    default:
        e = zipforge::stored(name, text);
        if (p.method % METHOD_COUNT == METHOD_OTHER) e.method = p.other_method;
        break;
    }
    if (p.flags & ENTRY_PAST_LARGEST_FILE) e.uncompressed = FILE_SIZE_MAX + 1 + (e.uncompressed & 0xFFFF);
    if (p.flags & ENTRY_BAD_CHECKSUM) e.crc ^= 1;
    if (p.flags & ENTRY_ENCRYPTED) e.flags |= 1;
    return e;
}

inline zipforge::Entry plan_entry(const PlanEntry &p, const std::string &name, const std::string &text,
                                  uint64_t &zeros_left) {
    zipforge::Entry e = plan_data(p, name, text, zeros_left);
    e.zip64 = p.flags & ENTRY_ZIP64;
    e.claim_in_local = p.flags & ENTRY_CLAIM_IN_LOCAL;
    e.omit_zip64_offset = p.flags & ENTRY_OMIT_ZIP64_OFFSET;
    if (p.flags & ENTRY_CLAIM_COMPRESSED) e.claim_compressed = p.claim_compressed;
    if (p.flags & ENTRY_CLAIM_UNCOMPRESSED) e.claim_uncompressed = p.claim_uncompressed;
    if (p.flags & ENTRY_CLAIM_OFFSET) e.claim_offset = p.claim_offset;
    e.central_extra = p.central_extra;
    e.made_by = static_cast<uint16_t>(p.host << 8 | 0x1E);
    switch (p.external % EXTERNAL_COUNT) {
    case EXTERNAL_UNIX_LINK: e.external = 0120777u << 16; break;
    case EXTERNAL_UNIX_FOLDER: e.external = 040755u << 16 | 0x10; break;
    case EXTERNAL_DOS_FOLDER: e.external = 0x10; break;
    case EXTERNAL_RAW: e.external = p.raw_external; break;
    default: break;
    }
    return e;
}

// The archive a plan describes. An entry that shares another's data points at that entry's stream
// (or at the stream that one shares), with its method, sizes and checksum; its claims stay its own.
inline zipforge::Archive plan_archive(const Plan &plan) {
    zipforge::Archive a;
    a.zip64_end = plan.flags & ARCHIVE_ZIP64_END;
    a.prefix_counted = plan.flags & ARCHIVE_PREFIX_COUNTED;
    a.zip64_marks = plan.flags & ARCHIVE_ZIP64_MARKS;
    a.locator_shift = plan.locator_shift;
    if (plan.flags & ARCHIVE_CLAIM_RECORD) a.claim_record = plan.claim_record;
    if (plan.flags & ARCHIVE_CLAIM_COMMENT_LENGTH) a.claim_comment_length = plan.claim_comment_length;
    switch (plan.prefix_kind % EXTRA_COUNT) {
    case EXTRA_BYTES: a.prefix = plan.prefix; break;
    case EXTRA_ZIP64_RECORD: a.prefix = zipforge::zip64_locator(plan.prefix_record); break;
    default: break;
    }
    switch (plan.comment_kind % EXTRA_COUNT) {
    case EXTRA_BYTES: a.comment = plan.comment; break;
    case EXTRA_ZIP64_RECORD:
        a.comment = zipforge::zip64_end_record(plan.comment_count, plan.comment_size, plan.comment_offset);
        break;
    default: break;
    }
    uint64_t zeros_left = PLAN_ZEROS_TOTAL;
    size_t text_left = PLAN_TEXT_TOTAL;
    for (const PlanEntry &p : plan.entries) {
        const std::string name = plan_name(p);
        const size_t first = a.entries.size();
        const size_t count = std::min<size_t>(size_t{p.copies} + 1, PLAN_ENTRIES_MAX - first);
        auto name_of = [&](size_t copy) { return copy == 0 ? name : name + std::to_string(copy); };
        for (size_t copy = 0; copy < count; copy++) {
            const size_t i = a.entries.size();
            if (p.same_data_as > 0 && p.same_data_as <= i) {
                // No data of its own: neither zeros spent nor a stream made.
                PlanEntry bare = p;
                bare.method = METHOD_STORED;
                a.entries.push_back(plan_entry(bare, name_of(copy), "", zeros_left));
                const size_t source = i - p.same_data_as;
                a.entries[i].same_data_as = a.entries[source].same_data_as.value_or(source);
                continue;
            }
            const bool link = (p.flags & ENTRY_LINK_TO_NEXT) && copy + 1 < count;
            const std::string text = link ? name_of(copy + 1) : p.text;
            const bool room = text.size() <= text_left;
            if (room) text_left -= text.size();
            a.entries.push_back(plan_entry(p, name_of(copy), room ? text : "", zeros_left));
        }
    }
    return a;
}

}  // namespace ziplayout
