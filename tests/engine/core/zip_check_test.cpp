// The zip directory check over small archives made in the test: sound ones (zip64 among them, a
// deflated entry larger than the archive, a comment, bytes before the archive) pass, each hostile
// or cut-off shape is refused, other kinds are left alone; and the check reads the same through a
// source read by position as over memory.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

#include "engine/core/zip_check.h"
#include "tools/zip_forge.h"

namespace {

using zipforge::Archive;
using zipforge::Entry;

// Two to the 63rd power, far past any archive built here. It is held unsigned, so writing it into
// a 64-bit size, offset or locator field cannot overflow a sign.
constexpr uint64_t HUGE_SIZE = uint64_t{1} << 63;

// Entry 0 is stored, entry 1 is a deflated run of 300 bytes and entry 2 is an empty folder. The
// cases below reach into them by these indexes.
Archive plain() {
    Archive a;
    a.entries = {zipforge::stored("system/scenes", "level one\nend\n"),
                 zipforge::deflated("levels/one.vek", std::string(300, 'x')), zipforge::folder("graphics")};
    return a;
}

// The same entries in an archive with a zip64 end, each entry marked zip64. Cases that claim
// 64-bit sizes or offsets start from this one so that there is a zip64 field to hold the claim.
Archive zip64() {
    Archive a = plain();
    a.zip64_end = true;
    for (Entry &e : a.entries) e.zip64 = true;
    return a;
}

// The archive comes in by value, so the change applies to a copy and plain() or zip64() stay
// unchanged for the next case.
Archive with(Archive a, const std::function<void(Archive &)> &change) {
    change(a);
    return a;
}

// The archive's bytes read through a callback, as a file read by position is.
bool read_string(void *context, uint64_t offset, void *out, size_t n) {
    // The context is the string that check() passes in. The read copies n bytes from offset and
    // returns true on every call, so any refusal here comes from the bytes themselves.
    const std::string &bytes = *static_cast<const std::string *>(context);
    std::memcpy(out, bytes.data() + offset, n);
    return true;
}

// The same bytes go through both entry points. EXPECT_EQ records a mismatch without stopping the
// case, and the in-memory verdict is what the caller compares.
ZipVerdict check(const std::string &bytes) {
    const ZipVerdict in_memory = zip_check_memory(bytes.data(), bytes.size());
    // The context is a plain void pointer, so constness is cast away; read_string only reads
    // through it.
    const ZipVerdict by_position = zip_check_archive({bytes.size(), read_string, const_cast<std::string *>(&bytes)});
    EXPECT_EQ(in_memory, by_position);
    return in_memory;
}

// Cuts `n` bytes off the end of `bytes`.
std::string cut(std::string bytes, size_t n) { return bytes.substr(0, bytes.size() - n); }

// The plain archive with its last entry, a folder, claiming as its stored data everything from its
// local header to the archive's end, and `past` bytes more.
std::string to_end(uint64_t past) {
    // The first "graphics/" in the build is the folder's local header name. Adding its 9
    // characters puts begin just past the name.
    const std::string bytes = zipforge::build(plain());
    const uint64_t begin = bytes.find("graphics/") + 9;
    return zipforge::build(with(plain(), [&](Archive &a) {
        // The claim is measured on the unchanged build. If that build were 500 bytes with begin at
        // 300, to_end(0) claims 200, ending on the last byte, and to_end(1) claims 201.
        a.entries[2].claim_compressed = a.entries[2].claim_uncompressed = bytes.size() - begin + past;
    }));
}

// One row of the table: a label printed on failure, the archive's bytes, and the verdict expected
// from check().
struct Case {
    const char *name;
    std::string bytes;
    ZipVerdict verdict;
};

TEST(ZipCheck, SoundArchivesPassAndEachHostileShapeIsRefused) {
    const std::string good = zipforge::build(plain());
    const std::string good64 = zipforge::build(zip64());
    const Case cases[] = {
        {"a plain zip", good, ZIP_SOUND},
        {"a zip64 archive", good64, ZIP_SOUND},
        {"no entries", zipforge::build(Archive{}), ZIP_SOUND},
        {"a comment", zipforge::build(with(plain(), [](Archive &a) { a.comment = "made by hand PK"; })), ZIP_SOUND},
        {"a comment that holds an end record's signature",
         zipforge::build(with(plain(), [](Archive &a) { a.comment = std::string("PK\x05\x06", 4) + "tail"; })),
         ZIP_REFUSED},
        {"a comment longer than the archive's end",
         zipforge::build(with(plain(), [](Archive &a) {
             // A comment of 3 bytes under a length field of 4. The field and the bytes left after
             // the end record disagree.
             a.comment = "abc";
             a.claim_comment_length = 4;
         })),
         ZIP_REFUSED},
        {"a comment shorter than the archive's end",
         zipforge::build(with(plain(), [](Archive &a) {
             // The same comment under a length field of 2, leaving one byte unaccounted for at the
             // end.
             a.comment = "abc";
             a.claim_comment_length = 2;
         })),
         ZIP_REFUSED},
        {"bytes before the archive", zipforge::build(with(plain(), [](Archive &a) { a.prefix = "#!/bin/sh\n"; })),
         ZIP_SOUND},
        {"bytes before a zip64 archive", zipforge::build(with(zip64(), [](Archive &a) { a.prefix = "#!/bin/sh\n"; })),
         ZIP_REFUSED},
        {"a deflated entry larger than the archive",
         zipforge::build(with(zip64(), [](Archive &a) { a.entries.push_back(zipforge::deflated_zeros("big", 1 << 24)); })),
         ZIP_SOUND},
        {"a stored entry of 2^63 bytes in its zip64 field",
         zipforge::build(with(zip64(), [](Archive &a) {
             // Both sizes are claimed in the zip64 field. Because the entry is stored, both would
             // have to be read from the archive.
             a.entries[0].claim_compressed = a.entries[0].claim_uncompressed = HUGE_SIZE;
         })),
         ZIP_REFUSED},
        {"a deflated entry of 2^63 bytes once inflated",
         zipforge::build(with(zip64(), [](Archive &a) { a.entries[1].claim_uncompressed = HUGE_SIZE; })), ZIP_REFUSED},
        {"an offset of 2^63", zipforge::build(with(zip64(), [](Archive &a) { a.entries[1].claim_offset = HUGE_SIZE; })),
         ZIP_REFUSED},
        {"a locator pointing past its record",
         zipforge::build(with(zip64(), [](Archive &a) { a.locator_shift = 8; })), ZIP_REFUSED},
        {"a locator pointing before its record",
         zipforge::build(with(zip64(), [](Archive &a) { a.locator_shift = -4; })), ZIP_REFUSED},
        {"a locator pointing beyond the archive",
         zipforge::build(with(zip64(), [](Archive &a) { a.locator_shift = 1 << 20; })), ZIP_REFUSED},
        {"a locator pointing at 2^63",
         zipforge::build(with(zip64(), [](Archive &a) { a.claim_record = HUGE_SIZE; })),
         ZIP_REFUSED},
        {"a stored entry whose sizes differ",
         zipforge::build(with(plain(), [](Archive &a) { a.entries[0].claim_uncompressed = 5; })), ZIP_REFUSED},
        {"a deflated entry whose sizes differ", good, ZIP_SOUND},
        {"compressed data beyond the end",
         zipforge::build(with(plain(), [](Archive &a) { a.entries[1].claim_compressed = 1 << 20; })), ZIP_REFUSED},
        {"stored data that reaches the archive's end", to_end(0), ZIP_SOUND},
        {"stored data one byte past the archive's end", to_end(1), ZIP_REFUSED},
        {"a local header beyond the end",
         zipforge::build(with(plain(), [](Archive &a) { a.entries[1].claim_offset = 1 << 20; })), ZIP_REFUSED},
        {"a local header that is none",
         zipforge::build(with(plain(), [](Archive &a) { a.entries[1].claim_offset = 1; })), ZIP_REFUSED},
        {"entries that share one stream",
         zipforge::build(with(zip64(), [](Archive &a) {
             // This adds 34 copies of entry 1, each naming entry 1's data, so 35 entries point at
             // one deflated stream.
             for (int i = 0; i < 34; i++) {
                 Entry e = a.entries[1];
                 e.name = "levels/copy" + std::to_string(i) + ".vek";
                 // Entries are counted from zero, so the copies reuse the deflated entry's data.
                 e.same_data_as = 1;
                 a.entries.push_back(e);
             }
         })),
         ZIP_REFUSED},
        {"data that runs into the next entry's",
         zipforge::build(with(plain(), [](Archive &a) { a.entries[0].claim_compressed = a.entries[0].claim_uncompressed = 60; })),
         ZIP_REFUSED},
        {"empty entries that share a header",
         zipforge::build(with(plain(), [](Archive &a) {
             // A second empty folder sharing the folder's header. No data overlap, so this shape
             // is expected to pass, unlike the shared stream above.
             a.entries.push_back(zipforge::folder("more"));
             a.entries.back().same_data_as = 2;
         })),
         ZIP_SOUND},
        {"zip64 marks outside a zip64 archive",
         zipforge::build(with(plain(), [](Archive &a) { a.entries[0].zip64 = true; })), ZIP_REFUSED},
        {"a zip64 field without the offset it is marked with",
         zipforge::build(with(zip64(), [](Archive &a) { a.entries[2].omit_zip64_offset = true; })), ZIP_REFUSED},
        {"a second zip64 field",
         zipforge::build(with(zip64(), [](Archive &a) {
             // This builds a second field with id 1, the zip64 extended information id, holding 24
             // zero bytes. It sits beside the zip64 field the entry already gets.
             std::string field;
             zipforge::put16(field, 1);
             zipforge::put16(field, 24);
             field += std::string(24, '\0');
             a.entries[0].central_extra = field;
         })),
         ZIP_REFUSED},
        {"other extra fields beside the zip64 field",
         zipforge::build(with(zip64(), [](Archive &a) { a.entries[0].central_extra = std::string("UT\x01\x00\x07", 5); })),
         ZIP_SOUND},
        {"an extra field longer than the room left",
         zipforge::build(with(zip64(), [](Archive &a) { a.entries[0].central_extra = std::string("UT\x09\x00\x07", 5); })),
         ZIP_REFUSED},
        {"more entries claimed than there are",
         [&] {
             // The archive has no comment, so the end record is its last 22 bytes. Offsets 8 and
             // 10 in it hold the two entry counts, set here to 9 against three real entries.
             std::string bytes = good;
             bytes[bytes.size() - 22 + 8] = bytes[bytes.size() - 22 + 10] = 9;
             return bytes;
         }(),
         ZIP_REFUSED},
        {"a directory that does not end where the end record begins",
         [&] {
             std::string bytes = good;
             // Offset 12 in the end record starts the central directory's size. Changing its low
             // byte moves where the directory claims to end.
             bytes[bytes.size() - 22 + 12] = char(0xF0);
             return bytes;
         }(),
         ZIP_REFUSED},
        {"cut inside the end record", cut(good, 5), ZIP_REFUSED},
        {"cut inside the central directory", good.substr(0, good.size() - 40) + good.substr(good.size() - 22),
         ZIP_REFUSED},
        {"cut inside the zip64 locator", good64.substr(0, good64.size() - 30) + good64.substr(good64.size() - 22),
         ZIP_REFUSED},
        {"only the first local header", good.substr(0, 40), ZIP_REFUSED},
        {"another kind of archive", std::string("7z\xBC\xAF\x27\x1C", 6) + std::string(100, '\0'), ZIP_NOT_ZIP},
        {"three bytes", "PK\x03", ZIP_NOT_ZIP},
        {"nothing", "", ZIP_NOT_ZIP},
        {"an end record's signature in another kind's tail", std::string(5000, 'g') + "PK\x05\x06" + std::string(40, 'g'),
         ZIP_REFUSED},
    };
    // Every row goes through check(), so every row also compares the two ways of reading.
    for (const Case &c : cases) EXPECT_EQ(check(c.bytes), c.verdict) << c.name;
}

// A source that fails to read is refused, never taken for sound.
TEST(ZipCheck, AnArchiveThatCannotBeReadIsRefused) {
    const std::string good = zipforge::build(zip64());
    // The number of reads allowed before the source starts failing.
    int reads_left = 0;
    struct Failing {
        const std::string *bytes;
        int *left;
    } source{&good, &reads_left};
    // A lambda without captures converts to the plain function pointer the source needs, so its
    // state travels through the context instead.
    auto read = [](void *context, uint64_t offset, void *out, size_t n) {
        auto *f = static_cast<Failing *>(context);
        // The counter is tested and then decremented on every call. With reads_left at 1, the
        // first read succeeds and the second returns false.
        if ((*f->left)-- <= 0) return false;
        std::memcpy(out, f->bytes->data() + offset, n);
        return true;
    };
    // For each count from 1 to 7, that many reads succeed before the rest fail. The test expects
    // the check to need more than seven reads on this archive and to refuse once a read fails.
    for (int fail_after = 1; fail_after < 8; fail_after++) {
        reads_left = fail_after;
        EXPECT_EQ(zip_check_archive({good.size(), read, &source}), ZIP_REFUSED) << fail_after;
    }
    // With 1000 reads allowed nothing fails, which shows the refusals above come from the failed
    // reads alone.
    reads_left = 1000;
    EXPECT_EQ(zip_check_archive({good.size(), read, &source}), ZIP_SOUND);
}

}  // namespace
