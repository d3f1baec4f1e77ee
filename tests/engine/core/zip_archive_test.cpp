// Zip archives read through our libzip archiver over small archives made in the test: sound ones
// (zip64 among them, a deflated entry larger than the archive, a comment) mount and read whole; each
// hostile or cut-off shape is refused at the mount, or, where only reading can tell, its file fails to
// read; other kinds are not mounted; and an archive reads the same through a source read by position
// as over memory.
#include "engine/core/zip_archive.h"

#include <gtest/gtest.h>
#include <physfs.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "engine/core/memory_archive.h"
#include "engine/core/vfs.h"
#include "tools/zip_forge.h"
#include "vektest.h"

namespace {

using zipforge::Archive;
using zipforge::Entry;

constexpr uint64_t HUGE_SIZE = uint64_t{1} << 63;

Archive plain() {
    Archive a;
    a.entries = {zipforge::stored("system/scenes", "level one\nend\n"),
                 zipforge::deflated("levels/one.vek", std::string(300, 'x')), zipforge::folder("graphics")};
    return a;
}

Archive zip64() {
    Archive a = plain();
    a.zip64_end = true;
    for (Entry &e : a.entries) e.zip64 = true;
    return a;
}

Archive with(Archive a, const std::function<void(Archive &)> &change) {
    change(a);
    return a;
}

// The archive's bytes read through a callback, as a file read by position is.
bool read_string(void *context, uint64_t offset, void *out, size_t n) {
    const std::string &bytes = *static_cast<const std::string *>(context);
    std::memcpy(out, bytes.data() + offset, n);
    return true;
}

enum Verdict { MOUNTED, READ_FAILS, REFUSED };
const char *const VERDICT_NAMES[] = {"mounted and read whole", "mounted, a file fails to read", "refused"};

void no_release(void *) {}
void no_close(void *) {}

// Every file below `dir`, read whole: false when one fails.
bool read_all_below(const std::string &dir, int *files) {
    bool all = true;
    char **names = PHYSFS_enumerateFiles(dir.c_str());
    for (char **n = names; n && *n; n++) {
        const std::string path = dir + "/" + *n;
        PHYSFS_Stat st;
        if (!PHYSFS_stat(path.c_str(), &st)) {
            all = false;
            continue;
        }
        if (st.filetype == PHYSFS_FILETYPE_DIRECTORY) {
            all = read_all_below(path, files) && all;
            continue;
        }
        FileHandle *h = file_open(path.c_str(), FILE_READ);
        if (!h) {
            all = false;
            continue;
        }
        unsigned char buffer[8192];
        int64_t total = 0;
        for (size_t got; (got = file_read(h, buffer, sizeof buffer)) > 0;) total += static_cast<int64_t>(got);
        if (file_read_failed(h) || total != st.filesize) all = false;
        (void)file_close(h);
        ++*files;
    }
    PHYSFS_freeList(names);
    return all;
}

Verdict judge(bool mounted) {
    if (!mounted) return REFUSED;
    int files = 0;
    const bool whole = read_all_below("m", &files);
    EXPECT_TRUE(PHYSFS_unmount("archive.zip")) << PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
    return whole ? MOUNTED : READ_FAILS;
}

Verdict check(const std::string &bytes) {
    const Verdict in_memory =
        judge(memory_archive_mount("archive.zip", bytes.data(), bytes.size(), no_release, "m", 0));
    const Verdict by_position = judge(memory_archive_mount_reader(
        "archive.zip", {bytes.size(), read_string, no_close, const_cast<std::string *>(&bytes)}, "m", 0));
    EXPECT_EQ(in_memory, by_position);
    return in_memory;
}

class ZipArchive : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(PHYSFS_init(nullptr));
        ASSERT_TRUE(zip_archive_install());
    }
    void TearDown() override { PHYSFS_deinit(); }
};

// Cuts `n` bytes off the end of `bytes`.
std::string cut(std::string bytes, size_t n) { return bytes.substr(0, bytes.size() - n); }

// The plain archive with its last entry, a folder, claiming as its stored data everything from its
// local header to the archive's end, and `past` bytes more.
std::string to_end(uint64_t past) {
    const std::string bytes = zipforge::build(plain());
    const uint64_t begin = bytes.find("graphics/") + 9;
    return zipforge::build(with(plain(), [&](Archive &a) {
        a.entries[2].claim_compressed = a.entries[2].claim_uncompressed = bytes.size() - begin + past;
    }));
}

struct Case {
    const char *name;
    std::string bytes;
    Verdict verdict;
};

TEST_F(ZipArchive, SoundArchivesMountAndEachHostileShapeIsRefused) {
    const std::string good = zipforge::build(plain());
    const std::string good64 = zipforge::build(zip64());
    const Case cases[] = {
        {"a plain zip", good, MOUNTED},
        {"a zip64 archive", good64, MOUNTED},
        {"no entries", zipforge::build(Archive{}), MOUNTED},
        {"a comment", zipforge::build(with(plain(), [](Archive &a) { a.comment = "made by hand PK"; })), MOUNTED},
        // libzip tells the true end record from one inside the comment.
        {"a comment that holds an end record's signature",
         zipforge::build(with(plain(), [](Archive &a) { a.comment = std::string("PK\x05\x06", 4) + "tail"; })),
         MOUNTED},
        {"a comment longer than the archive's end",
         zipforge::build(with(plain(), [](Archive &a) {
             a.comment = "abc";
             a.claim_comment_length = 4;
         })),
         REFUSED},
        // Bytes after the comment, as some tools leave them, guard nothing.
        {"a comment shorter than the archive's end",
         zipforge::build(with(plain(), [](Archive &a) {
             a.comment = "abc";
             a.claim_comment_length = 2;
         })),
         MOUNTED},
        // Offsets are taken as they stand: bytes before the archive must be counted in them.
        {"bytes before the archive", zipforge::build(with(plain(), [](Archive &a) { a.prefix = "#!/bin/sh\n"; })),
         REFUSED},
        {"bytes before the archive, counted in its offsets", zipforge::build(with(plain(), [](Archive &a) {
             a.prefix = "#!/bin/sh\n";
             a.prefix_counted = true;
         })),
         MOUNTED},
        {"bytes before a zip64 archive", zipforge::build(with(zip64(), [](Archive &a) { a.prefix = "#!/bin/sh\n"; })),
         REFUSED},
        {"a deflated entry larger than the archive",
         zipforge::build(with(zip64(), [](Archive &a) { a.entries.push_back(zipforge::deflated_zeros("big", 1 << 24)); })),
         MOUNTED},
        {"a stored entry of 2^63 bytes in its zip64 field",
         zipforge::build(with(zip64(), [](Archive &a) {
             a.entries[0].claim_compressed = a.entries[0].claim_uncompressed = HUGE_SIZE;
         })),
         REFUSED},
        {"a deflated entry of 2^63 bytes once inflated",
         zipforge::build(with(zip64(), [](Archive &a) { a.entries[1].claim_uncompressed = HUGE_SIZE; })), REFUSED},
        {"an offset of 2^63", zipforge::build(with(zip64(), [](Archive &a) { a.entries[1].claim_offset = HUGE_SIZE; })),
         REFUSED},
        {"a locator pointing past its record",
         zipforge::build(with(zip64(), [](Archive &a) { a.locator_shift = 8; })), REFUSED},
        {"a locator pointing before its record",
         zipforge::build(with(zip64(), [](Archive &a) { a.locator_shift = -4; })), REFUSED},
        {"a locator pointing beyond the archive",
         zipforge::build(with(zip64(), [](Archive &a) { a.locator_shift = 1 << 20; })), REFUSED},
        {"a locator pointing at 2^63",
         zipforge::build(with(zip64(), [](Archive &a) { a.claim_record = HUGE_SIZE; })),
         REFUSED},
        {"a stored entry whose sizes differ",
         zipforge::build(with(plain(), [](Archive &a) { a.entries[0].claim_uncompressed = 5; })), REFUSED},
        {"a deflated entry whose sizes differ", good, MOUNTED},
        {"compressed data beyond the end",
         zipforge::build(with(plain(), [](Archive &a) { a.entries[1].claim_compressed = 1 << 20; })), REFUSED},
        {"stored data that runs through the directory to the archive's end", to_end(0), REFUSED},
        {"stored data one byte past the archive's end", to_end(1), REFUSED},
        {"a local header beyond the end",
         zipforge::build(with(plain(), [](Archive &a) { a.entries[1].claim_offset = 1 << 20; })), REFUSED},
        {"a local header that is none",
         zipforge::build(with(plain(), [](Archive &a) { a.entries[1].claim_offset = 1; })), REFUSED},
        {"entries that share one stream",
         zipforge::build(with(zip64(), [](Archive &a) {
             for (int i = 0; i < 34; i++) {
                 Entry e = a.entries[1];
                 e.name = "levels/copy" + std::to_string(i) + ".vek";
                 e.same_data_as = 1;
                 a.entries.push_back(e);
             }
         })),
         REFUSED},
        {"data that runs into the next entry's",
         zipforge::build(with(plain(), [](Archive &a) { a.entries[0].claim_compressed = a.entries[0].claim_uncompressed = 60; })),
         REFUSED},
        // Nothing is read twice: an empty entry has no data to share.
        {"empty entries that share a header",
         zipforge::build(with(plain(), [](Archive &a) {
             a.entries.push_back(zipforge::folder("more"));
             a.entries.back().same_data_as = 2;
         })),
         MOUNTED},
        // The zip64 field says what the entry holds, and the entry reads as it says.
        {"zip64 marks outside a zip64 archive",
         zipforge::build(with(plain(), [](Archive &a) { a.entries[0].zip64 = true; })), MOUNTED},
        {"a zip64 field without the offset it is marked with",
         zipforge::build(with(zip64(), [](Archive &a) { a.entries[2].omit_zip64_offset = true; })), REFUSED},
        {"a second zip64 field",
         zipforge::build(with(zip64(), [](Archive &a) {
             std::string field;
             zipforge::put16(field, 1);
             zipforge::put16(field, 24);
             field += std::string(24, '\0');
             a.entries[0].central_extra = field;
         })),
         MOUNTED},
        {"other extra fields beside the zip64 field",
         zipforge::build(with(zip64(), [](Archive &a) { a.entries[0].central_extra = std::string("UT\x01\x00\x07", 5); })),
         MOUNTED},
        {"an extra field longer than the room left",
         zipforge::build(with(zip64(), [](Archive &a) { a.entries[0].central_extra = std::string("UT\x09\x00\x07", 5); })),
         REFUSED},
        {"more entries claimed than there are",
         [&] {
             std::string bytes = good;
             bytes[bytes.size() - 22 + 8] = bytes[bytes.size() - 22 + 10] = 9;
             return bytes;
         }(),
         REFUSED},
        {"a directory that does not end where the end record begins",
         [&] {
             std::string bytes = good;
             bytes[bytes.size() - 22 + 12] = char(0xF0);
             return bytes;
         }(),
         REFUSED},
        {"cut inside the end record", cut(good, 5), REFUSED},
        {"cut inside the central directory", good.substr(0, good.size() - 40) + good.substr(good.size() - 22),
         REFUSED},
        {"cut inside the zip64 locator", good64.substr(0, good64.size() - 30) + good64.substr(good64.size() - 22),
         REFUSED},
        {"only the first local header", good.substr(0, 40), REFUSED},
        {"another kind of archive", std::string("7z\xBC\xAF\x27\x1C", 6) + std::string(100, '\0'), REFUSED},
        {"three bytes", "PK\x03", REFUSED},
        {"nothing", "", REFUSED},
        {"an end record's signature in another kind's tail", std::string(5000, 'g') + "PK\x05\x06" + std::string(40, 'g'),
         REFUSED},
    };
    for (const Case &c : cases) {
        const Verdict v = check(c.bytes);
        EXPECT_EQ(v, c.verdict) << c.name << ": " << VERDICT_NAMES[v] << " (" << zip_archive_last_refusal() << ")";
    }
}

// A source that fails to read is refused, or its files fail to read; never taken for sound.
TEST_F(ZipArchive, AnArchiveThatCannotBeReadIsRefusedOrFailsToRead) {
    const std::string good = zipforge::build(zip64());
    int reads_left = 0;
    struct Failing {
        const std::string *bytes;
        int *left;
    } source{&good, &reads_left};
    auto read = [](void *context, uint64_t offset, void *out, size_t n) {
        auto *f = static_cast<Failing *>(context);
        if ((*f->left)-- <= 0) return false;
        std::memcpy(out, f->bytes->data() + offset, n);
        return true;
    };
    int refused = 0;
    for (int fail_after = 0; fail_after < 40; fail_after++) {
        reads_left = fail_after;
        const Verdict v =
            judge(memory_archive_mount_reader("archive.zip", {good.size(), read, no_close, &source}, "m", 0));
        if (v == REFUSED) refused++;
        if (v == MOUNTED) {
            EXPECT_GT(fail_after, 10) << "read whole after " << fail_after << " reads";
            break;
        }
    }
    EXPECT_GT(refused, 0);
    reads_left = 100000;
    EXPECT_EQ(judge(memory_archive_mount_reader("archive.zip", {good.size(), read, no_close, &source}, "m", 0)),
              MOUNTED);
}

}  // namespace

namespace {

Archive with_entry(Entry e) {
    Archive a = plain();
    a.entries.push_back(std::move(e));
    return a;
}

// What a mod may hold: no links, nothing that inflates past the largest file, no name that is both a
// file and a folder; and a stream that does not end where its entry says, or fails its checksum, or
// is packed in a way the game does not read, fails to read.
TEST_F(ZipArchive, WhatAModMayHold) {
    Entry lying_short = zipforge::deflated("levels/short.vek", std::string(5000, 's'));
    lying_short.claim_uncompressed = 4000;
    lying_short.claim_in_local = true;
    Entry lying_long = zipforge::deflated("levels/long.vek", std::string(5000, 'l'));
    lying_long.claim_uncompressed = 6000;
    lying_long.claim_in_local = true;
    Entry bad_sum = zipforge::deflated("levels/sum.vek", std::string(5000, 'c'));
    bad_sum.crc ^= 1;
    Entry bad_stored_sum = zipforge::stored("levels/stored.vek", "stored bytes");
    bad_stored_sum.crc ^= 1;
    Entry too_large = zipforge::deflated_zeros("music/huge.ogg", 1 << 20);
    too_large.claim_uncompressed = FILE_SIZE_MAX + 1;
    Entry other_method = zipforge::stored("levels/packed.vek", "bzip2 claimed");
    other_method.method = 12;
    const Case cases[] = {
        {"a symbolic link", zipforge::build(with_entry(zipforge::symlink("system/scenes", "a/.."))), REFUSED},
        {"a link to a link",
         zipforge::build(with(plain(),
                              [](Archive &a) {
                                  a.entries.push_back(zipforge::symlink("levels/a.vek", "b.vek"));
                                  a.entries.push_back(zipforge::symlink("levels/b.vek", "a.vek"));
                              })),
         REFUSED},
        {"a link's mode from a system that keeps none",
         zipforge::build(with(plain(),
                              [](Archive &a) {
                                  a.entries.push_back(zipforge::symlink("levels/dos.vek", "x"));
                                  a.entries.back().made_by = 0x0014;
                              })),
         MOUNTED},
        {"an entry past the largest file", zipforge::build(with_entry(too_large)), REFUSED},
        {"a file and a folder of one name", zipforge::build(with_entry(zipforge::stored("levels/one.vek/inside", "x"))),
         REFUSED},
        {"a file where a folder entry is", zipforge::build(with_entry(zipforge::stored("graphics", "x"))), REFUSED},
        {"a folder entry after its files", zipforge::build(with_entry(zipforge::folder("levels"))), MOUNTED},
        {"the same name twice", zipforge::build(with_entry(zipforge::stored("system/scenes", "again"))), REFUSED},
        {"a zip64 locator at the start of the file", zipforge::locator_at_start(), REFUSED},
        // libzip's message for this one is made for the error, and was once read after it was freed.
        {"a zip64 directory past 2^64",
         vektest::read_file(std::string(VEK_SOURCE_DIR) + "/fuzz/corpus/mod/zip64_directory_past_2p64.vekm"), REFUSED},
        {"a stream longer than its entry", zipforge::build(with_entry(lying_short)), READ_FAILS},
        {"a stream shorter than its entry", zipforge::build(with_entry(lying_long)), READ_FAILS},
        {"a deflated entry that fails its checksum", zipforge::build(with_entry(bad_sum)), READ_FAILS},
        {"a stored entry that fails its checksum", zipforge::build(with_entry(bad_stored_sum)), READ_FAILS},
        {"a method the game does not read", zipforge::build(with_entry(other_method)), REFUSED},
    };
    for (const Case &c : cases) {
        const Verdict v = check(c.bytes);
        EXPECT_EQ(v, c.verdict) << c.name << ": " << VERDICT_NAMES[v] << " (" << zip_archive_last_refusal() << ")";
    }
}

// Names as the archive spells them: case kept, folders implied by the names below them, back-slashes
// taken for "/" only from systems that write them so.
TEST_F(ZipArchive, NamesAndFoldersReadAsTheArchiveSpellsThem) {
    Archive a;
    a.entries = {zipforge::stored("Levels/Hill.vek", "hill"), zipforge::stored("system\\scenes", "unix"),
                 zipforge::stored("graphics\\tiles.png", "dos"), zipforge::folder("music/empty")};
    a.entries[2].made_by = 0x0014;
    const std::string bytes = zipforge::build(a);
    ASSERT_TRUE(memory_archive_mount("archive.zip", bytes.data(), bytes.size(), no_release, "m", 0));
    const struct {
        const char *path;
        bool file, folder;
    } cases[] = {
        {"m/Levels/Hill.vek", true, false},
        {"m/levels/hill.vek", false, false},
        {"m/Levels", false, true},
        {"m/system/scenes", false, false},
        {"m/graphics/tiles.png", true, false},
        {"m/graphics", false, true},
        {"m/music/empty", false, true},
        {"m/music", false, true},
    };
    for (const auto &c : cases) {
        PHYSFS_Stat st;
        const bool found = PHYSFS_stat(c.path, &st) != 0;
        EXPECT_EQ(found && st.filetype == PHYSFS_FILETYPE_REGULAR, c.file) << c.path;
        EXPECT_EQ(found && st.filetype == PHYSFS_FILETYPE_DIRECTORY, c.folder) << c.path;
    }
    FileHandle *folder = file_open("m/music/empty", FILE_READ);
    EXPECT_EQ(folder, nullptr) << "a folder entry opens as no file";
    file_close(folder);
    std::vector<std::string> root;
    char **names = PHYSFS_enumerateFiles("m");
    for (char **n = names; *n; n++) root.push_back(*n);
    PHYSFS_freeList(names);
    EXPECT_EQ(root, (std::vector<std::string>{"Levels", "graphics", "music", "system\\scenes"}));
}

// Reading a deflated entry out of order: a seek back reopens it and a seek forward inflates up to the
// place asked for; the bytes are the entry's own either way, and the end is where the entry says.
TEST_F(ZipArchive, SeeksInADeflatedEntryReadItsOwnBytes) {
    std::string content;
    for (int i = 0; i < 300000; i++) content += static_cast<char>('a' + (i * 7 + i / 1000) % 26);
    Archive a;
    a.entries = {zipforge::deflated("big.bin", content), zipforge::stored("small.bin", content.substr(0, 5000))};
    const std::string bytes = zipforge::build(a);
    ASSERT_TRUE(memory_archive_mount("archive.zip", bytes.data(), bytes.size(), no_release, "m", 0));
    for (const char *name : {"m/big.bin", "m/small.bin"}) {
        SCOPED_TRACE(name);
        PHYSFS_File *f = PHYSFS_openRead(name);
        ASSERT_NE(f, nullptr);
        const uint64_t length = static_cast<uint64_t>(PHYSFS_fileLength(f));
        for (uint64_t at : {uint64_t{4000}, uint64_t{10}, length - 16, uint64_t{2500}, uint64_t{0}}) {
            ASSERT_TRUE(PHYSFS_seek(f, at));
            char got[16];
            ASSERT_EQ(PHYSFS_readBytes(f, got, sizeof got), 16) << at;
            EXPECT_EQ(std::string(got, 16), content.substr(at, 16)) << at;
            EXPECT_EQ(PHYSFS_tell(f), static_cast<PHYSFS_sint64>(at + 16));
        }
        ASSERT_TRUE(PHYSFS_seek(f, length));
        EXPECT_TRUE(PHYSFS_eof(f));
        char byte;
        EXPECT_EQ(PHYSFS_readBytes(f, &byte, 1), 0);
        EXPECT_FALSE(PHYSFS_seek(f, length + 1));
        PHYSFS_close(f);
    }
}

// The archive lets go of its memory only when PhysFS lets it go and its last file is closed, and a
// refused one leaves its memory to the caller.
TEST_F(ZipArchive, TheMemoryGoesWithTheLastUser) {
    static int released = 0;
    released = 0;
    const std::string bytes = zipforge::build(plain());
    ASSERT_TRUE(memory_archive_mount(
        "archive.zip", bytes.data(), bytes.size(), [](void *) { released++; }, "m", 0));
    PHYSFS_File *f = PHYSFS_openRead("m/levels/one.vek");
    ASSERT_NE(f, nullptr);
    EXPECT_FALSE(PHYSFS_unmount("archive.zip")) << "PhysFS keeps an archive with an open file";
    PHYSFS_close(f);
    EXPECT_TRUE(PHYSFS_unmount("archive.zip"));
    EXPECT_EQ(released, 1);
    const std::string refused = zipforge::build(with_entry(zipforge::symlink("a", "b")));
    EXPECT_FALSE(memory_archive_mount(
        "refused.zip", refused.data(), refused.size(), [](void *) { released++; }, "m", 0));
    EXPECT_EQ(released, 1);
}

}  // namespace
