// Zip archives read through our libzip archiver over small archives made in the test: sound ones
// (zip64 among them, a deflated entry larger than the archive, a comment) mount and read whole; each
// hostile or cut-off shape is refused at the mount, or, where only reading can tell, its file fails to
// read; other kinds are not mounted; and an archive reads the same through a source read by position
// as over memory.
#include "engine/core/zip_archive.h"

#include <gtest/gtest.h>
#include <physfs.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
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

// Every file below `top`, read whole: false when one fails. Folder after folder, not by recursion:
// an archive's folders may go two thousand deep.
bool read_all_below(const std::string &top, int *files) {
    bool all = true;
    std::vector<std::string> folders = {top};
    while (!folders.empty()) {
        const std::string dir = std::move(folders.back());
        folders.pop_back();
        char **names = PHYSFS_enumerateFiles(dir.c_str());
        for (char **n = names; n && *n; n++) {
            const std::string path = dir + "/" + *n;
            PHYSFS_Stat st;
            if (!PHYSFS_stat(path.c_str(), &st)) {
                all = false;
                continue;
            }
            if (st.filetype == PHYSFS_FILETYPE_DIRECTORY) {
                folders.push_back(path);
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
    }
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
    const char *refusal = "";  // when given, what the archive must be refused for
};

void expect_cases(const std::vector<Case> &cases) {
    for (const Case &c : cases) {
        const Verdict v = check(c.bytes);
        EXPECT_EQ(v, c.verdict) << c.name << ": " << VERDICT_NAMES[v] << " (" << zip_archive_last_refusal() << ")";
        if (*c.refusal) {
            EXPECT_STREQ(zip_archive_last_refusal(), c.refusal) << c.name;
        }
    }
}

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
        // Its end record (no entries, a directory at 0) is libzip's to skip, and so it is ours.
        {"a stored empty zip as the last entry",
         zipforge::build(with(plain(), [](Archive &a) {
             a.entries.push_back(zipforge::stored("extra/empty.zip", zipforge::end_record(0, 0, 0)));
         })),
         MOUNTED},
        {"a stored empty zip as the last entry of a zip64 archive",
         zipforge::build(with(zip64(), [](Archive &a) {
             a.entries.push_back(zipforge::stored("extra/empty.zip", zipforge::end_record(0, 0, 0)));
         })),
         MOUNTED},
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

// A source that fails to read is refused, or its files fail to read; never taken for sound. The
// reads a sound mount and a whole read take are counted first: every failure before that many reads
// is met, and must be seen.
TEST_F(ZipArchive, AnArchiveThatCannotBeReadIsRefusedOrFailsToRead) {
    const std::string good = zipforge::build(zip64());
    struct Failing {
        const std::string *bytes;
        long left;  // reads that pass before the first that fails; negative: none fails
        long reads;
        bool failed;
    } source{&good, -1, 0, false};
    auto read = [](void *context, uint64_t offset, void *out, size_t n) {
        auto *f = static_cast<Failing *>(context);
        f->reads++;
        if (f->left >= 0 && f->left-- == 0) f->failed = true;
        if (f->failed) return false;
        std::memcpy(out, f->bytes->data() + offset, n);
        return true;
    };
    auto mount = [&] { return judge(memory_archive_mount_reader("archive.zip", {good.size(), read, no_close, &source}, "m", 0)); };
    ASSERT_EQ(mount(), MOUNTED);
    const long needed = source.reads;
    ASSERT_GT(needed, 3);
    int refused = 0;
    for (long fail_after = 0; fail_after < needed; fail_after++) {
        source = {&good, fail_after, 0, false};
        const Verdict v = mount();
        EXPECT_TRUE(source.failed) << "read " << fail_after << " of " << needed << " was never asked for";
        EXPECT_NE(v, MOUNTED) << "read whole though read " << fail_after << " failed";
        if (v == REFUSED) refused++;
    }
    EXPECT_GT(refused, 0);
    source = {&good, needed, 0, false};
    EXPECT_EQ(mount(), MOUNTED);
    EXPECT_FALSE(source.failed);
}

}  // namespace

namespace {

Archive with_entry(Entry e) {
    Archive a = plain();
    a.entries.push_back(std::move(e));
    return a;
}

// What a mod may hold: no links, nothing that inflates past the largest file, no name that is both a
// file and a folder, nothing packed in a way the game does not read; and a stream that does not end
// where its entry says, or fails its checksum, fails to read.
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

namespace {

// A name `depth` folders deep ("a/a/.../x"), each folder named `folder`.
std::string deep_name(const std::string &folder, size_t depth) {
    std::string name;
    name.reserve((folder.size() + 1) * depth + 1);
    for (size_t i = 0; i < depth; i++) name += folder + "/";
    return name + "x";
}

// An entry that says it inflates to `size` bytes and holds one deflated byte.
Entry stating(const std::string &name, uint64_t size) {
    Entry e = zipforge::deflated(name, "s");
    e.claim_uncompressed = size;
    return e;
}

// A zip64 archive of `count` empty entries without names (the end records' least for each), its
// directory all there.
std::string empty_entries(uint64_t count) {
    std::string central;
    zipforge::put32(central, 0x02014b50);
    zipforge::put16(central, 0x031E);
    zipforge::put16(central, 20);
    central += std::string(38, '\0');
    std::string bytes;
    bytes.reserve(central.size() * count + 200);
    for (uint64_t i = 0; i < count; i++) bytes += central;
    const uint64_t size = bytes.size();
    bytes += zipforge::zip64_end_record(count, size, 0) + zipforge::zip64_locator(size);
    return bytes + zipforge::end_record(0xFFFF, 0xFFFFFFFFu, 0xFFFFFFFFu);
}

// Empty files whose central directory is `size` bytes, most of it extra fields of nothing (four zero
// bytes each: libzip keeps each as a field of its own).
Archive extras_directory(uint64_t size) {
    constexpr uint64_t CENTRAL = 46, NAME = 6, EXTRA_MAX = 65532;
    Archive a;
    for (uint64_t left = size, i = 0; left > 0; i++) {
        Entry e = zipforge::stored("e" + std::to_string(100000 + i).substr(1), "");
        const uint64_t extra = std::min(EXTRA_MAX, left - CENTRAL - NAME) / 4 * 4;
        e.central_extra.assign(extra, '\0');
        left -= CENTRAL + NAME + extra;
        // What is left short of a whole field goes into this name, or the next's.
        if (left < CENTRAL + NAME + 4) {
            e.name += std::string(left, 'x');
            left = 0;
        }
        a.entries.push_back(e);
    }
    return a;
}

// What a mod costs is bounded by what it is: a name's length, the sum of what its entries inflate to,
// the entries its end records state, the methods it may use.
TEST_F(ZipArchive, WhatAModCostsIsBoundedByItsSize) {
    std::vector<Case> cases;
    const std::string longest = deep_name("a", (ZIP_NAME_LENGTH_MAX - 1) / 2);
    ASSERT_EQ(longest.size(), ZIP_NAME_LENGTH_MAX - 1);
    cases.push_back({"a name one byte longer",
                     zipforge::build(with_entry(zipforge::stored(longest + "yz", "deep"))), REFUSED});
    cases.push_back({"a name of 32,767 folders",
                     zipforge::build(with_entry(zipforge::stored(deep_name("a", 32767), ""))), REFUSED});
    cases.push_back({"four names of 16,000 folders", zipforge::build(with(plain(), [](Archive &a) {
                         for (const char *f : {"a", "b", "c", "d"})
                             a.entries.push_back(zipforge::stored(deep_name(f, 16000), ""));
                     })),
                     REFUSED});
    // Entries at the largest file each, their streams ending early: mounted, and each fails to read.
    Archive at_cap;
    for (uint64_t i = 0; i < ZIP_INFLATED_MAX / FILE_SIZE_MAX; i++)
        at_cap.entries.push_back(stating("music/m" + std::to_string(i) + ".ogg", FILE_SIZE_MAX));
    cases.push_back({"entries that inflate to the cap together", zipforge::build(at_cap), READ_FAILS});
    cases.push_back({"one byte past the cap",
                     zipforge::build(with(at_cap, [](Archive &a) { a.entries.push_back(stating("b", 1)); })), REFUSED});
    // A directory that holds them all, which libzip would read.
    cases.push_back({"a zip64 end record stating one entry past the limit", empty_entries(ZIP_ENTRIES_MAX + 1), REFUSED,
                     "too many entries"});
    cases.push_back({"end records in the comment stating more entries together than the limit",
                     zipforge::build(with(plain(), [](Archive &a) {
                         for (int i = 0; i < 17; i++) a.comment += zipforge::end_record(0xFFFF, 0, 0);
                     })),
                     REFUSED});
    cases.push_back({"an end record in the comment stating few",
                     zipforge::build(with(plain(), [](Archive &a) { a.comment = zipforge::end_record(3, 0, 0); })),
                     MOUNTED});
    for (const uint16_t method : {1, 6, 9, 12, 14, 19, 93, 95, 97, 98, 99, 0xFFFF}) {
        Entry e = zipforge::stored("levels/packed.vek", "packed");
        e.method = method;
        cases.push_back({"packed with another method", zipforge::build(with_entry(e)), REFUSED});
    }
    Entry encrypted = zipforge::stored("levels/secret.vek", "twelve bytes and more");
    encrypted.flags = 1;
    cases.push_back({"an encrypted entry", zipforge::build(with_entry(encrypted)), REFUSED});
    Entry folder = zipforge::folder("levels/packed");
    folder.method = 12;
    cases.push_back({"a folder packed with another method", zipforge::build(with_entry(folder)), REFUSED});
    // The directory's size, every end record's that libzip would read counted.
    cases.push_back({"a directory as large as may be", zipforge::build(extras_directory(ZIP_DIRECTORY_SIZE_MAX)), MOUNTED});
    cases.push_back({"a directory one byte larger", zipforge::build(extras_directory(ZIP_DIRECTORY_SIZE_MAX + 1)),
                     REFUSED, "a directory too large"});
    cases.push_back({"a directory named by two end records, too large for two",
                     zipforge::build(with(extras_directory(ZIP_DIRECTORY_SIZE_MAX / 2 + 1), [](Archive &a) {
                         const std::string real = zipforge::build(a);
                         a.comment = real.substr(real.size() - 22);
                     })),
                     REFUSED, "a directory too large"});
    // One that would end past its end record is no directory libzip reads.
    cases.push_back({"an end record in the comment stating a directory past itself",
                     zipforge::build(with(plain(), [](Archive &a) { a.comment = zipforge::end_record(1, 0xFFFFFFF0u, 0); })),
                     MOUNTED});
    expect_cases(cases);
    // The longest name, 2,047 folders deep, mounts and reads; its file is read by name, since PhysFS
    // itself takes time cubic in the depth to walk such a tree folder by folder.
    const std::string deep = zipforge::build(with_entry(zipforge::stored(longest + "y", "deep")));
    ASSERT_TRUE(memory_archive_mount("archive.zip", deep.data(), deep.size(), no_release, "m", 0))
        << zip_archive_last_refusal();
    PHYSFS_File *f = PHYSFS_openRead(("m/" + longest + "y").c_str());
    ASSERT_NE(f, nullptr);
    char got[8];
    EXPECT_EQ(PHYSFS_readBytes(f, got, sizeof got), 4);
    EXPECT_EQ(std::string(got, 4), "deep");
    PHYSFS_close(f);
    EXPECT_TRUE(PHYSFS_unmount("archive.zip"));
}

// The files and folders an archive's names imply are counted from the names before any is made:
// 1,024 names each 1,023 folders deep, none in common, imply the root and 2^20 more and are refused;
// names with more parts than that together but one chain of folders in common imply only those, and
// mount.
TEST_F(ZipArchive, TheFilesAndFoldersNamesImplyAreCountedBeforeTheTreeIsBuilt) {
    Archive apart;
    for (int i = 0; i < 1024; i++)
        apart.entries.push_back(zipforge::stored(std::to_string(i) + "/" + deep_name("a", 1022), ""));
    const std::string refused = zipforge::build(apart);
    EXPECT_FALSE(memory_archive_mount("archive.zip", refused.data(), refused.size(), no_release, "m", 0));
    EXPECT_STREQ(zip_archive_last_refusal(), "names implying too many files and folders");
    Archive shared;
    for (int i = 0; i < 600; i++) shared.entries.push_back(zipforge::stored(deep_name("a", 2000) + std::to_string(i), "s"));
    const std::string bytes = zipforge::build(shared);
    ASSERT_TRUE(memory_archive_mount("archive.zip", bytes.data(), bytes.size(), no_release, "m", 0))
        << zip_archive_last_refusal();
    EXPECT_TRUE(PHYSFS_exists(("m/" + deep_name("a", 2000) + "599").c_str()));
    EXPECT_TRUE(PHYSFS_unmount("archive.zip"));
}

// The entries an archive states are counted before its directory is read: a directory of one
// entry past the limit is refused having read little more than the archive's tail.
TEST_F(ZipArchive, TooManyEntriesAreRefusedBeforeTheDirectoryIsRead) {
    const std::string bytes = empty_entries(ZIP_ENTRIES_MAX + 1);
    struct Counted {
        const std::string *bytes;
        uint64_t read = 0;
    } source{&bytes};
    auto read = [](void *context, uint64_t offset, void *out, size_t n) {
        auto *c = static_cast<Counted *>(context);
        c->read += n;
        std::memcpy(out, c->bytes->data() + offset, n);
        return true;
    };
    EXPECT_FALSE(memory_archive_mount_reader("archive.zip", {bytes.size(), read, no_close, &source}, "m", 0));
    EXPECT_STREQ(zip_archive_last_refusal(), "too many entries");
    EXPECT_LT(source.read, uint64_t{1} << 20) << "the directory was read";
}

// An archive mounted over a folder: a name the archive holds is read from the archive or fails, and
// never from the folder below, even where the archive cannot give a file (its folder entry).
TEST_F(ZipArchive, ANameInTheArchiveIsNeverReadFromAMountBelow) {
    vektest::TempDir below;
    vektest::write_file(below.file("shadowed"), "from the folder below");
    ASSERT_TRUE(PHYSFS_mount(below.path().c_str(), "m", 1));
    Archive a;
    a.entries = {zipforge::folder("shadowed")};
    const std::string bytes = zipforge::build(a);
    ASSERT_TRUE(memory_archive_mount("archive.zip", bytes.data(), bytes.size(), no_release, "m", 0));
    PHYSFS_File *f = PHYSFS_openRead("m/shadowed");
    ASSERT_NE(f, nullptr);
    char got[64];
    EXPECT_EQ(PHYSFS_readBytes(f, got, sizeof got), -1);
    PHYSFS_close(f);
    EXPECT_TRUE(PHYSFS_unmount("archive.zip"));
}

// What other archivers write, made at run time: Info-ZIP's zip as it stands, with zip64 records for
// small files (-fz) and from a stream (data descriptors); Python's zipfile with and without zip64 and
// data descriptors. Each mounts and reads whole, with the bytes put in.
TEST_F(ZipArchive, ArchivesOtherToolsWriteAreRead) {
    vektest::TempDir work;
    std::string content;
    for (int i = 0; i < 20000; i++) content += static_cast<char>('a' + (i * 13 + i / 97) % 26);
    std::filesystem::create_directories(work.file("src/levels"));
    vektest::write_file(work.file("src/levels/one.vek"), content);
    vektest::write_file(work.file("src/tweaks.ini"), "[player]\njump = 3\n");
    const std::string script = "cd '" + work.path() + "/src' && zip -q -r ../plain.zip . && zip -q -fz -r ../fz.zip . &&"
        " zip -q -fz - levels/one.vek > ../stream.zip && cd .. && python3 - <<'END'\n"
        "import io, zipfile\n"
        "data = open('src/levels/one.vek', 'rb').read()\n"
        "class Stream(io.RawIOBase):\n"
        "    def __init__(self): self.bytes = bytearray()\n"
        "    def writable(self): return True\n"
        "    def write(self, b): self.bytes += b; return len(b)\n"
        "for name, zip64, streamed in (('py', False, False), ('py64', True, False), ('pydd', False, True), ('pydd64', True, True)):\n"
        "    out = Stream() if streamed else open(name + '.zip', 'wb')\n"
        "    with zipfile.ZipFile(out, 'w', zipfile.ZIP_DEFLATED) as z:\n"
        "        with z.open('levels/one.vek', 'w', force_zip64=zip64) as f: f.write(data)\n"
        "        with z.open('tweaks.ini', 'w', force_zip64=zip64) as f: f.write(b'[player]\\njump = 3\\n')\n"
        "    if streamed: open(name + '.zip', 'wb').write(out.bytes)\n"
        "    else: out.close()\n"
        "END";
    ASSERT_EQ(std::system(script.c_str()), 0) << "zip and python3 make the archives";
    for (const char *name : {"plain", "fz", "stream", "py", "py64", "pydd", "pydd64"}) {
        SCOPED_TRACE(name);
        const std::string bytes = vektest::read_file(work.file(std::string(name) + ".zip"));
        ASSERT_FALSE(bytes.empty());
        EXPECT_EQ(check(bytes), MOUNTED) << zip_archive_last_refusal();
        ASSERT_TRUE(memory_archive_mount("archive.zip", bytes.data(), bytes.size(), no_release, "m", 0))
            << zip_archive_last_refusal();
        PHYSFS_File *f = PHYSFS_openRead("m/levels/one.vek");
        ASSERT_NE(f, nullptr);
        std::string got(content.size() + 1, '\0');
        EXPECT_EQ(PHYSFS_readBytes(f, got.data(), got.size()), static_cast<PHYSFS_sint64>(content.size()));
        got.resize(content.size());
        EXPECT_EQ(got, content);
        PHYSFS_close(f);
        EXPECT_TRUE(PHYSFS_unmount("archive.zip"));
    }
}

}  // namespace
