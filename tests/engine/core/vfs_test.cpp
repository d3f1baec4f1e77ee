// The virtual file system over a small data tree: where game data comes from (archive or folders),
// the fatal errors of a broken tree, the content hashes, the native mount, and the file handles with
// their line reader.
#include "engine/core/vfs.h"

#include <gtest/gtest.h>
#include <physfs.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "data_tree.h"
#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "tools/zip_forge.h"
#include "vektest.h"
#include "vfs_test_support.h"

namespace {

using vektest::AppExit;
using vektest::DataTree;
using vektest::ExitThrows;
using vektest::make_zip;
using vfstest::read_game;

// The same text is expected from app_fatal_message() inside the process and, with an "[Error] "
// prefix and a line feed, on a child's standard error.
constexpr const char *ASSETS_MESSAGE = "Could not load game assets.";

// The fatal message of a start over `tree`, or "" when it starts.
std::string fatal_message_of_start(const DataTree &tree) {
    language_set_builtin_texts();
    // While the guard lives, a fatal exit comes back as a thrown AppExit carrying its status,
    // which is caught below rather than ending the test process.
    ExitThrows guard;
    try {
        tree.start();
    } catch (const AppExit &e) {
        // Each broken tree checked here must exit with status 1, whichever folder is missing.
        EXPECT_EQ(e.status, 1);
        return app_fatal_message();
    }
    // Reaching here means the start returned, so "" stands for a start without a fatal error.
    return "";
}

// An empty file and a missing one are told apart: the empty file hashes to 1 and the missing one
// to 0.
TEST(VfsHash, ContentHashOfKnownFiles) {
    DataTree tree;
    tree.write("system/empty", "");
    tree.write("system/abc", "abc");
    tree.start();
    const struct {
        const char *path;
        uint64_t hash;
    } cases[] = {
        {"system/empty", 1},
        {"system/abc", 0x96AC09D9F519CDCAull},
        {"system/missing", 0},
    };
    // The streamed path names the case that failed.
    for (const auto &c : cases) EXPECT_EQ(vfs_hash_file(c.path), c.hash) << c.path;
}

TEST(VfsStart, ArchiveWinsAndLooseFoldersAreNeverLookedAt) {
    DataTree tree;
    tree.write("system/tweaks.ini", "[player]\njump = 1\n");
    vektest::TempDir packed;
    // The archive gets the theme folders a start looks for, so a start from the archive alone can
    // pass.
    for (const char *theme : {"sewer", "harbor", "desert", "cave", "factory", "carnival"}) {
        std::filesystem::create_directories(packed.path() + "/graphics/level_" + theme);
    }
    std::filesystem::create_directories(packed.path() + "/system");
    // The archive says jump 2 where the loose file says 1, so reading 2 here and in settings shows
    // the archive was the source.
    vektest::write_file(packed.file("system/tweaks.ini"), "[player]\njump = 2\n");
    vektest::write_file(packed.file("system/scenes"), "end\n");
    make_zip(packed.path(), tree.base() + "/tarvine.dat");
    // With the archive there, a missing loose folder does not matter.
    std::filesystem::remove_all(tree.base() + "/music");
    // The loose music folder was removed above, yet this start succeeds because the archive is
    // used.
    tree.start();
    EXPECT_EQ(read_game("system/tweaks.ini"), "[player]\njump = 2\n");
    EXPECT_EQ(settings.player_jump, 2);
    EXPECT_EQ(read_game("levels/one.vek"), "<none>");
}

TEST(VfsStart, BrokenDataTreeIsFatalErrorTwo) {
    // Each folder is removed from its own fresh tree, so each start has exactly one missing piece.
    const char *missing[] = {"music", "system", "graphics/level_sewer", "graphics/level_carnival"};
    for (const char *folder : missing) {
        DataTree tree;
        std::filesystem::remove_all(tree.base() + "/" + folder);
        EXPECT_EQ(fatal_message_of_start(tree), ASSETS_MESSAGE) << folder;
    }
}

TEST(VfsStart, UncheckedThemeFoldersMayBeMissing) {
    DataTree tree;  // level_virtual and level_park are not made
    EXPECT_EQ(fatal_message_of_start(tree), "");
}

// The binary is copied into an empty folder so nothing beside it can serve as game data, and its
// home also lies inside that folder.
TEST(VfsStart, MissingDataFolderPrintsTheMessageOnStandardError) {
    vektest::TempDir empty;
    std::filesystem::copy_file(VEK_BINARY, empty.file("vek"));
    // The copy gets owner read, write and execute so it can run as a child.
    std::filesystem::permissions(empty.file("vek"), std::filesystem::perms::owner_all);
    vektest::ChildOptions options;
    options.program = empty.file("vek");
    options.home = empty.path() + "/home";
    // Even --version goes through the start, and the missing data ends it with status 1.
    const auto r = vektest::run_child({"--version"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("[Error] ") + ASSETS_MESSAGE + "\n");
    // No standard output shows nothing was printed before the start failed.
    EXPECT_EQ(r.out, "");
}

// A reader that says it read more than it was asked for (PhysFS's own zip reader did past 4 GiB)
// fails the read, through the read-ahead and past it: no byte past the caller's buffer is taken.
TEST(VfsFilesRead, ACountLargerThanAskedIsAFailedRead) {
    ASSERT_TRUE(PHYSFS_init(nullptr));
    // Its read reports n + 100 bytes for any request of n, write fails, seek succeeds, tell is 0,
    // length is 1 MiB, and destroy does nothing, so this static object is never freed.
    static const PHYSFS_Io boastful = {
        0,
        nullptr,
        [](PHYSFS_Io *, void *, PHYSFS_uint64 n) -> PHYSFS_sint64 { return static_cast<PHYSFS_sint64>(n + 100); },
        [](PHYSFS_Io *, const void *, PHYSFS_uint64) -> PHYSFS_sint64 { return -1; },
        [](PHYSFS_Io *, PHYSFS_uint64) { return 1; },
        [](PHYSFS_Io *) -> PHYSFS_sint64 { return 0; },
        [](PHYSFS_Io *) -> PHYSFS_sint64 { return 1 << 20; },
        [](PHYSFS_Io *) -> PHYSFS_Io * { return nullptr; },
        [](PHYSFS_Io *) { return 1; },
        [](PHYSFS_Io *) {}};
    // The open hook claims only the name "x.boast", every path opens the boastful reader, and stat
    // reports the root as a folder and every other path as a 1 MiB regular file.
    static const PHYSFS_Archiver archiver = {
        0,
        {"BOAST", "a reader that claims too much", "test", "", 0},
        [](PHYSFS_Io *, const char *name, int, int *claimed) -> void * {
            *claimed = std::strcmp(name, "x.boast") == 0;
            return *claimed ? const_cast<PHYSFS_Io *>(&boastful) : nullptr;
        },
        [](void *, const char *, PHYSFS_EnumerateCallback, const char *, void *) { return PHYSFS_ENUM_OK; },
        [](void *, const char *) { return const_cast<PHYSFS_Io *>(&boastful); },
        [](void *, const char *) -> PHYSFS_Io * { return nullptr; },
        [](void *, const char *) -> PHYSFS_Io * { return nullptr; },
        [](void *, const char *) { return 0; },
        [](void *, const char *) { return 0; },
        [](void *, const char *path, PHYSFS_Stat *st) {
            *st = {1 << 20, 0, 0, 0, std::strlen(path) ? PHYSFS_FILETYPE_REGULAR : PHYSFS_FILETYPE_DIRECTORY, 1};
            return 1;
        },
        [](void *) {}};
    // The archiver must be registered before the mount, or PhysFS would find no archiver claiming
    // "x.boast".
    ASSERT_TRUE(PHYSFS_registerArchiver(&archiver));
    // PHYSFS_mountIo takes a non-const reader, so a mutable copy of the constant one is mounted.
    static PHYSFS_Io mount_io = boastful;
    ASSERT_TRUE(PHYSFS_mountIo(&mount_io, "x.boast", "gamefs", 0));
    FileHandle *h = file_open("gamefs/file", FILE_READ);
    ASSERT_NE(h, nullptr);
    unsigned char small[64];
    // A 64-byte read is served through the read-ahead; the inflated count must yield zero bytes
    // and a failure, not a short success.
    EXPECT_EQ(file_read(h, small, sizeof small), 0u);
    EXPECT_TRUE(file_read_failed(h));
    file_close(h);
    h = file_open("gamefs/file", FILE_READ);
    // Three read-aheads' worth of buffer takes the path that reads past the read-ahead, which must
    // refuse the same inflated count.
    std::vector<unsigned char> large(3 * FILE_BUFFER_SIZE);
    EXPECT_EQ(file_read(h, large.data(), large.size()), 0u);
    EXPECT_TRUE(file_read_failed(h));
    file_close(h);
    // A file whose read fails hashes like the empty file did above.
    EXPECT_EQ(vfs_hash_file("file"), 1u) << "the hash of no bytes read";
    // PhysFS is shut down so later tests start without this archiver or mount.
    PHYSFS_deinit();
}

// A data archive that lies, or a named pipe in its place, is not mounted: the seven folders are.
TEST(VfsStart, ADataArchiveThatLiesIsPassedOverForTheSevenFolders) {
    for (bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a lying archive");
        DataTree tree;
        const std::string archive = tree.base() + "/tarvine.dat";
        if (pipe) {
            // A named pipe at the archive's path stands where a file would.
            ASSERT_EQ(mkfifo(archive.c_str(), 0600), 0);
        } else {
            zipforge::Archive lying;
            lying.zip64_end = true;
            lying.entries = {zipforge::stored("system/scenes", "end\n")};
            lying.entries[0].zip64 = true;
            // The zip64 entry claims 2^63 bytes both packed and unpacked.
            lying.entries[0].claim_compressed = lying.entries[0].claim_uncompressed = uint64_t{1} << 63;
            vektest::write_file(archive, zipforge::build(lying));
        }
        // The start still succeeds, falling back to the loose tree.
        tree.start();
        EXPECT_EQ(read_game("levels/one.vek"), "level one");
        // The loose tree's scenes file comes back here, not the archive's "end\n".
        EXPECT_EQ(read_game("system/scenes"), "level one \"One\"\nend\n");
        // Shutting the file system down lets the next pass start a fresh tree.
        vfs_deinit();
    }
}

TEST(VfsNative, AbsolutePathsOpenOnlyWhileTheNativeRootIsMounted) {
    DataTree tree;
    tree.start();
    const std::string path = tree.root() + "/native.vek";
    vektest::write_file(path, "n");
    // Before vfs_mount_drives, an absolute path opens nothing.
    EXPECT_EQ(file_open_native(path.c_str(), FILE_READ), nullptr);
    vfs_mount_drives();
    FileHandle *h = file_open_native(path.c_str(), FILE_READ);
    ASSERT_NE(h, nullptr);
    file_close(h);
    const std::string written = tree.root() + "/written.vek";
    h = file_open_native(written.c_str(), FILE_WRITE);
    ASSERT_NE(h, nullptr);
    // file_write returns 0 when every byte was written.
    EXPECT_EQ(file_write(h, "w", 1), 0);
    file_close(h);
    // After the close the byte is on disk at the native path.
    EXPECT_EQ(vektest::read_file(written), "w");
    vfs_unmount_drives();
    // Unmounting the drives takes absolute paths away again.
    EXPECT_EQ(file_open_native(path.c_str(), FILE_READ), nullptr);
}

// The editor's Save takes the names its Load takes, in every part of the path: no "..", ".", ":" or
// back-slash anywhere, so a typed "../x.vek" saves nowhere that a load of it would not read.
TEST(VfsNative, SaveAndLoadTakeTheSameNames) {
    DataTree tree;
    tree.start();
    const std::string folder = tree.root() + "/levels/";
    std::filesystem::create_directories(folder + "sub");
    // "sub//b.vek" is taken and lands as sub/b.vek, as the folder listing below shows.
    const struct {
        const char *name;
        bool taken;
    } cases[] = {
        {"a.vek", true},     {"sub/a.vek", true},          {"sub//b.vek", true}, {"../a.vek", false},
        {"./a.vek", false},  {"sub/../a.vek", false},      {"..", false},        {"a:b.vek", false},
        {"a\\b.vek", false}, {"sub/.././../a.vek", false},
    };
    // The save callback's result is file_write's, so a failed write would fail the save.
    auto write = [](FileHandle *h, void *) { return file_write(h, "level", 5); };
    vfs_mount_drives();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + c.name;
        // A save returns 0 when taken, and the load of the same name must agree with it.
        EXPECT_EQ(file_save_native_whole(path.c_str(), write, nullptr) == 0, c.taken);
        FileHandle *h = file_open_native(path.c_str(), FILE_READ);
        EXPECT_EQ(h != nullptr, c.taken);
        // For refused names h is null, and closing a null handle is harmless, as the direction
        // test below checks.
        file_close(h);
    }
    vfs_unmount_drives();
    EXPECT_FALSE(vektest::file_exists(tree.root() + "/a.vek")) << "nothing saved above the folder";
    // Only the two accepted names exist, so no refused name created anything in the folder.
    EXPECT_EQ(vektest::folder_names(folder), (std::vector<std::string>{"a.vek", "sub"}));
    EXPECT_EQ(vektest::folder_names(folder + "sub"), (std::vector<std::string>{"a.vek", "b.vek"}));
}

class VfsFiles : public testing::Test {
protected:
    DataTree tree;

    // Each line comes back in its own heap buffer, freed here after copying; the loop ends at the
    // null returned at the file's end.
    std::vector<std::string> lines_of(const std::string &content) {
        tree.write("system/lines", content);
        FileHandle *h = file_open_game("system/lines", FILE_READ);
        std::vector<std::string> lines;
        while (char *line = file_read_line(h)) {
            lines.push_back(line);
            std::free(line);
        }
        file_close(h);
        return lines;
    }
};

// CR and LF each end a line, so CR LF yields an extra empty line; a back-slash before the line end
// joins the lines and keeps that end character.
TEST_F(VfsFiles, LineReader) {
    tree.start();
    const struct {
        const char *name;
        std::string content;
        std::vector<std::string> lines;
    } cases[] = {
        {"unix line ends", "a\nb\n", {"a", "b"}},
        {"windows line ends add an empty line", "a\r\nb\r\n", {"a", "", "b", ""}},
        {"last line without a line end", "a\nb", {"a", "b"}},
        {"empty file", "", {}},
        {"back-slash keeps the line feed", "a\\\nb\n", {"a\nb"}},
        {"back-slash before CR LF keeps the CR", "a\\\r\nb", {"a\r", "b"}},
        {"zero bytes are skipped", std::string("a\0b\n", 4), {"ab"}},
        {"a long line grows the buffer", std::string(300, 'x') + "\n", {std::string(300, 'x')}},
    };
    for (const auto &c : cases) EXPECT_EQ(lines_of(c.content), c.lines) << c.name;
}

// Lines and bytes come from one read-ahead: what a line left in it is where the next read starts,
// the end is the end only once it is used up, and a read larger than it still gets every byte.
TEST_F(VfsFiles, LinesAndBytesShareOneReadAhead) {
    std::string big;
    // The letters cycle a to z until the text is at least three read-aheads long.
    for (int i = 0; big.size() < 3 * FILE_BUFFER_SIZE; i++) big += static_cast<char>('a' + i % 26);
    tree.write("system/mixed", "ab\ncdef\n" + big + "\nlast");
    tree.start();
    FileHandle *h = file_open_game("system/mixed", FILE_READ);
    ASSERT_NE(h, nullptr);
    char *line = file_read_line(h);
    EXPECT_STREQ(line, "ab");
    std::free(line);
    char bytes[2];
    ASSERT_EQ(file_read(h, bytes, 2), 2u);
    EXPECT_EQ(std::string(bytes, 2), "cd");
    // Bytes remain after "cd", so the end is not yet reported.
    EXPECT_EQ(file_eof(h), 0);
    // file_read_exact returns 0 when every byte asked for was read.
    ASSERT_EQ(file_read_exact(h, bytes, 2), 0);
    EXPECT_EQ(std::string(bytes, 2), "ef");
    line = file_read_line(h);
    // The "\n" right after "ef" ends an empty line.
    EXPECT_STREQ(line, "");
    std::free(line);
    std::string rest(big.size() + 1, '\0');
    // One read of big plus its line feed spans several read-aheads and still returns every byte.
    ASSERT_EQ(file_read(h, rest.data(), rest.size()), rest.size());
    EXPECT_EQ(rest, big + "\n");
    line = file_read_line(h);
    EXPECT_STREQ(line, "last");
    std::free(line);
    // The end is reported only once "last" has been taken.
    EXPECT_EQ(file_eof(h), 1);
    EXPECT_EQ(file_read_line(h), nullptr);
    EXPECT_EQ(file_read_failed(h), 0);
    file_close(h);
}

// A folder opened as a file fails at its first read: no line, the failure known, the end reached
// for every reader after it.
// A read that fails (a damaged entry of a zip mod) ends the file and says so.
TEST_F(VfsFiles, AFailedReadEndsTheFile) {
    const std::string source = tree.root() + "/mod";
    std::filesystem::create_directories(source + "/system");
    vektest::write_file(source + "/system/damaged", std::string(300, 'd') + "\n");
    const std::string mod = tree.root() + "/damaged.zip";
    make_zip(source, mod);
    // The entry is damaged after zipping, so the archive still mounts and only reading can fail.
    ASSERT_TRUE(vektest::damage_zip_entry(mod, "system/damaged"));
    tree.start();
    // The mod is added and then mounted, so system/damaged is opened from the mod.
    vfs_add_mod(mod.c_str());
    vfs_mount_mods();
    FileHandle *h = file_open_game("system/damaged", FILE_READ);
    ASSERT_NE(h, nullptr);
    // Opening does not read, so no failure is known yet.
    EXPECT_EQ(file_read_failed(h), 0);
    EXPECT_EQ(file_read_line(h), nullptr);
    EXPECT_EQ(file_read_failed(h), 1);
    char byte;
    EXPECT_EQ(file_read(h, &byte, 1), 0u);
    // A short exact read returns 1, here after the failure ended the file.
    EXPECT_EQ(file_read_exact(h, &byte, 1), 1);
    EXPECT_EQ(vfs_hash_file("system/damaged"), 1u);  // no bytes were read
    file_close(h);
    // A null handle reports no failed read.
    EXPECT_EQ(file_read_failed(nullptr), 0);
}

TEST_F(VfsFiles, HandlesRefuseTheWrongDirection) {
    tree.write("system/three", "abc");
    tree.start();
    FileHandle *r = file_open_game("system/three", FILE_READ);
    ASSERT_NE(r, nullptr);
    char buffer[8];
    EXPECT_EQ(file_read_exact(r, buffer, 2), 0);
    // Three bytes hold only one more after the first two, so this exact read falls short and
    // returns 1.
    EXPECT_EQ(file_read_exact(r, buffer, 2), 1);  // one byte left
    EXPECT_EQ(file_eof(r), 1);
    // A handle opened for reading refuses writes with -1.
    EXPECT_EQ(file_write(r, "x", 1), -1);
    EXPECT_EQ(file_close(r), 0);

    FileHandle *w = file_open_save("savedata/bytes", FILE_WRITE);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(file_write(w, "", 0), 0);
    // Only the low 16 bits are written, little-endian: 0x78 then 0x56.
    EXPECT_EQ(file_write_u16le(w, 0x12345678), 0);
    // The four bytes go lowest first: D4 C3 B2 A1.
    EXPECT_EQ(file_write_u32le(w, 0xA1B2C3D4), 0);
    // A write handle reads nothing, and a one-byte exact read on it fails, while a zero-byte one
    // succeeds.
    EXPECT_EQ(file_read(w, buffer, 4), 0u);
    EXPECT_EQ(file_read_exact(w, buffer, 1), 1);
    EXPECT_EQ(file_read_exact(w, buffer, 0), 0);
    // The line reader on a write handle gives an empty line that must still be freed, not null.
    char *line = file_read_line(w);
    EXPECT_STREQ(line, "");
    std::free(line);
    file_close(w);
    // Six bytes in all: two from the 16-bit write and four from the 32-bit one, in the player's
    // save folder.
    EXPECT_EQ(vektest::read_file(tree.pref() + "bytes"), std::string("\x78\x56\xD4\xC3\xB2\xA1", 6));

    // A null handle acts as an ended file: exact reads of one byte fail, zero bytes succeed,
    // writes give -1 and closing gives 0.
    EXPECT_EQ(file_read_exact(nullptr, buffer, 1), 1);
    EXPECT_EQ(file_read_exact(nullptr, buffer, 0), 0);
    EXPECT_EQ(file_read(nullptr, buffer, 1), 0u);
    EXPECT_EQ(file_write(nullptr, "x", 1), -1);
    EXPECT_EQ(file_eof(nullptr), 1);
    EXPECT_EQ(file_read_line(nullptr), nullptr);
    EXPECT_EQ(file_close(nullptr), 0);
}

}  // namespace
