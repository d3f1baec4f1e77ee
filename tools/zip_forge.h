// Zip archives made byte by byte, sound or hostile: stored and deflated entries, the zip64 extra
// field, the zip64 end record and its locator, a comment, bytes before the archive, and central
// directory fields that say something else than the data (for the zip archiver's tests and the
// mod fuzzer's seeds). Deflated data is written without a compressor: stored deflate blocks, or runs
// of zeros as back-references, so a few kilobytes can stand for megabytes.
#pragma once

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zipforge {

inline uint32_t crc32(const std::string &bytes, uint32_t crc = 0) {
    crc = ~crc;
    for (unsigned char byte : bytes) {
        crc ^= byte;
        for (int k = 0; k < 8; k++) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1)));
    }
    return ~crc;
}

struct Entry {
    std::string name;
    std::string data;           // as it lies in the archive (deflated or stored)
    uint16_t method = 0;        // 0 stored, 8 deflated
    uint16_t flags = 0;         // the general purpose flags (bit 0: encrypted)
    uint64_t uncompressed = 0;  // the size once inflated
    uint32_t crc = 0;
    bool zip64 = false;         // sizes and offset in the zip64 extra field only
    // What the central directory says in place of the truth, for hostile archives.
    std::optional<uint64_t> claim_compressed, claim_uncompressed, claim_offset;
    bool claim_in_local = false;         // the local header (its zip64 field too) says the same as the central entry
    std::optional<size_t> same_data_as;  // no data of its own: the central entry points at that entry's
    bool omit_zip64_offset = false;      // marked as in the zip64 field, but left out of it
    std::string central_extra;           // more extra fields after the central entry's own
    uint16_t made_by = 0x031E;           // the system that made it (high byte: 3 Unix, 0 DOS) and version
    std::optional<uint32_t> external;    // the external attributes; else a Unix file or folder mode
};

struct Archive {
    std::vector<Entry> entries;
    bool zip64_end = false;      // a zip64 end record and its locator before the end record
    bool zip64_marks = false;    // the end record's fields marked "in the zip64 record" (0xFFFF...), with or without one
    int64_t locator_shift = 0;   // added to the locator's offset of the zip64 end record
    std::optional<uint64_t> claim_record;  // the locator's offset in place of the record's
    std::string comment;
    std::string prefix;          // bytes before the archive, as before a self-extracting one
    bool prefix_counted = false; // offsets count the prefix too, as "zip -A" leaves them
    std::optional<uint16_t> claim_comment_length;
};

inline void put16(std::string &out, uint64_t v) {
    out += char(v & 0xFF);
    out += char((v >> 8) & 0xFF);
}
inline void put32(std::string &out, uint64_t v) {
    put16(out, v & 0xFFFF);
    put16(out, (v >> 16) & 0xFFFF);
}
inline void put64(std::string &out, uint64_t v) {
    put32(out, v & 0xFFFFFFFFu);
    put32(out, v >> 32);
}

inline Entry stored(const std::string &name, const std::string &content) {
    Entry e;
    e.name = name;
    e.data = content;
    e.uncompressed = content.size();
    e.crc = crc32(content);
    return e;
}

// A folder entry ("name/").
inline Entry folder(const std::string &name) { return stored(name.back() == '/' ? name : name + "/", ""); }

// A symbolic link made on Unix: its data is the path it points to.
inline Entry symlink(const std::string &name, const std::string &target) {
    Entry e = stored(name, target);
    e.external = 0120777u << 16;
    return e;
}

// `content` as deflate's stored blocks (method 8, a few bytes larger than the content).
inline Entry deflated(const std::string &name, const std::string &content) {
    Entry e;
    e.name = name;
    e.method = 8;
    e.uncompressed = content.size();
    e.crc = crc32(content);
    size_t at = 0;
    do {
        const size_t n = std::min<size_t>(content.size() - at, 0xFFFF);
        e.data += char(at + n == content.size() ? 1 : 0);
        put16(e.data, n);
        put16(e.data, ~n & 0xFFFF);
        e.data.append(content, at, n);
        at += n;
    } while (at < content.size());
    return e;
}

// The CRC-32 `crc` carried on over `count` zero bytes, without holding them: by table, since the
// bitwise one takes seconds over hundreds of megabytes.
inline uint32_t crc32_then_zeros(uint32_t crc, uint64_t count) {
    static const std::vector<uint32_t> table = [] {
        std::vector<uint32_t> t(256);
        for (uint32_t i = 0; i < 256; i++) {
            uint32_t c = i;
            for (int k = 0; k < 8; k++) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1)));
            t[i] = c;
        }
        return t;
    }();
    uint32_t c = ~crc;
    for (uint64_t i = 0; i < count; i++) c = table[c & 0xFF] ^ (c >> 8);
    return ~c;
}

// `count` zero bytes stored, their checksum by table (a mod as large as it stays sparse on disk).
inline Entry stored_zeros(const std::string &name, uint64_t count) {
    Entry e;
    e.name = name;
    e.data.assign(count, '\0');
    e.uncompressed = count;
    e.crc = crc32_then_zeros(0, count);
    return e;
}

// `count` zero bytes as one fixed-Huffman deflate block: a literal zero, then back-references of
// 258 bytes at distance 1 (13 bits each) and a shorter one for the rest. Without `checksum` the CRC
// is left 0 (for gigabytes, where it would take minutes).
inline Entry deflated_zeros(const std::string &name, uint64_t count, bool checksum = true) {
    std::string out;
    uint32_t bits = 0;
    int used = 0;
    auto put_bits = [&](uint32_t value, int n) {  // least significant bit first
        for (int i = 0; i < n; i++) {
            bits |= ((value >> i) & 1u) << used;
            if (++used == 8) {
                out += char(bits);
                bits = 0;
                used = 0;
            }
        }
    };
    auto put_code = [&](uint32_t code, int n) {  // Huffman codes go most significant bit first
        for (int i = n - 1; i >= 0; i--) put_bits((code >> i) & 1u, 1);
    };
    put_bits(1, 1);  // last block
    put_bits(1, 2);  // fixed codes
    uint64_t left = count;
    if (left > 0) {
        put_code(0x30, 8);  // literal 0
        left--;
    }
    for (; left >= 258; left -= 258) {
        put_code(0xC5, 8);  // length 258 (code 285)
        put_code(0, 5);     // distance 1
    }
    for (uint64_t take; left >= 3; left -= take) {
        take = left < 10 ? left : 10;
        put_code(static_cast<uint32_t>(take - 3 + 1), 7);  // lengths 3 to 10 (codes 257 to 264)
        put_code(0, 5);
    }
    for (; left > 0; left--) put_code(0x30, 8);
    put_code(0, 7);  // end of block
    if (used > 0) out += char(bits);
    Entry e;
    e.name = name;
    e.method = 8;
    e.data = out;
    e.uncompressed = count;
    e.crc = checksum ? crc32_then_zeros(0, count) : 0;
    return e;
}

// The zip64 end record of a directory of `count` entries, `size` bytes long at `offset`.
inline std::string zip64_end_record(uint64_t count, uint64_t size, uint64_t offset) {
    std::string out;
    put32(out, 0x06064b50);
    put64(out, 44);
    put16(out, 0x031E);
    put16(out, 45);
    put32(out, 0);
    put32(out, 0);
    put64(out, count);
    put64(out, count);
    put64(out, size);
    put64(out, offset);
    return out;
}

// The locator of a zip64 end record at `record`.
inline std::string zip64_locator(uint64_t record) {
    std::string out;
    put32(out, 0x07064b50);
    put32(out, 0);
    put64(out, record);
    put32(out, 1);
    return out;
}

// The fields a local header and a central entry share, from the version needed to the extra
// field's length.
inline void put_fields(std::string &out, const Entry &e, const Entry &data, uint64_t compressed, uint64_t uncompressed,
                       const std::string &extra) {
    put16(out, e.zip64 ? 45 : 20);
    put16(out, data.flags);
    put16(out, data.method);
    put32(out, 0);
    put32(out, data.crc);
    put32(out, e.zip64 ? 0xFFFFFFFFu : compressed);
    put32(out, e.zip64 ? 0xFFFFFFFFu : uncompressed);
    put16(out, e.name.size());
    put16(out, extra.size());
}

// A zip64 end record whose locator stands at the very start of the file, before the end record,
// with the record itself in the end record's comment: 98 bytes, no entries.
inline std::string locator_at_start() {
    std::string out = zip64_locator(42);  // the zip64 end record, inside the comment
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, 0xFFFF);
    put16(out, 0xFFFF);
    put32(out, 0xFFFFFFFFu);
    put32(out, 0xFFFFFFFFu);
    put16(out, 56);
    return out + zip64_end_record(0, 0, 0);
}

// An end record alone: `count` entries in a directory of `size` bytes at `offset`, and a comment.
inline std::string end_record(uint64_t count, uint64_t size, uint64_t offset, const std::string &comment = "") {
    std::string out;
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    put16(out, count);
    put16(out, count);
    put32(out, size);
    put32(out, offset);
    put16(out, comment.size());
    return out + comment;
}

// A built zip64 archive (its end record without a comment) whose zip64 end record states `count`
// entries, whatever its directory holds.
inline std::string stating_entries(std::string bytes, uint64_t count) {
    const size_t record = bytes.size() - 22 - 20 - 56;
    std::string field;
    put64(field, count);
    bytes.replace(record + 24, 8, field);
    bytes.replace(record + 32, 8, field);
    return bytes;
}

inline std::string build(const Archive &archive) {
    std::string out = archive.prefix;
    const uint64_t base = archive.prefix_counted ? 0 : archive.prefix.size();
    std::vector<uint64_t> offsets;
    for (const Entry &e : archive.entries) {
        if (e.same_data_as) {
            offsets.push_back(offsets.at(*e.same_data_as));
            continue;
        }
        offsets.push_back(out.size() - base);
        const uint64_t local_compressed = e.claim_in_local ? e.claim_compressed.value_or(e.data.size()) : e.data.size();
        const uint64_t local_uncompressed = e.claim_in_local ? e.claim_uncompressed.value_or(e.uncompressed) : e.uncompressed;
        std::string extra;
        if (e.zip64) {
            put16(extra, 1);
            put16(extra, 16);
            put64(extra, local_uncompressed);
            put64(extra, local_compressed);
        }
        put32(out, 0x04034b50);
        put_fields(out, e, e, local_compressed, local_uncompressed, extra);
        out += e.name + extra + e.data;
    }
    const uint64_t directory = out.size() - base;
    for (size_t i = 0; i < archive.entries.size(); i++) {
        const Entry &e = archive.entries[i];
        const Entry &data = e.same_data_as ? archive.entries[*e.same_data_as] : e;
        const uint64_t compressed = e.claim_compressed.value_or(data.data.size());
        const uint64_t uncompressed = e.claim_uncompressed.value_or(data.uncompressed);
        const uint64_t offset = e.claim_offset.value_or(offsets[i]);
        std::string extra;
        if (e.zip64) {
            put16(extra, 1);
            put16(extra, e.omit_zip64_offset ? 16 : 24);
            put64(extra, uncompressed);
            put64(extra, compressed);
            if (!e.omit_zip64_offset) put64(extra, offset);
        }
        extra += e.central_extra;
        put32(out, 0x02014b50);
        put16(out, e.made_by);
        put_fields(out, e, data, compressed, uncompressed, extra);
        put16(out, 0);
        put16(out, 0);
        put16(out, 0);
        put32(out, e.external.value_or(!e.name.empty() && e.name.back() == '/' ? 0x41ED0010u : 0x81A40000u));
        put32(out, e.zip64 ? 0xFFFFFFFFu : offset);
        out += e.name + extra;
    }
    const uint64_t directory_size = out.size() - base - directory;
    const uint64_t count = archive.entries.size();
    if (archive.zip64_end) {
        const uint64_t record = out.size() - base;
        out += zip64_end_record(count, directory_size, directory);
        out += zip64_locator(archive.claim_record.value_or(record + static_cast<uint64_t>(archive.locator_shift)));
    }
    put32(out, 0x06054b50);
    put16(out, 0);
    put16(out, 0);
    const bool marks = archive.zip64_end || archive.zip64_marks;
    put16(out, marks ? 0xFFFF : count);
    put16(out, marks ? 0xFFFF : count);
    put32(out, marks ? 0xFFFFFFFFu : directory_size);
    put32(out, marks ? 0xFFFFFFFFu : directory);
    put16(out, archive.claim_comment_length.value_or(archive.comment.size()));
    out += archive.comment;
    return out;
}

}  // namespace zipforge
