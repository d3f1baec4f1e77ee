// The virtual file system over a small data tree: where game data comes from (archive or folders),
// the fatal errors of a broken tree, the player's three folders and the write path, mods and the
// content hashes, the native mount, and the file handles with their line reader.
#include "engine/core/vfs.h"

#include <gtest/gtest.h>
#include <physfs.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "data_tree.h"
#include "engine/core/app.h"
#include "engine/core/ini.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/media/image.h"
#include "engine/media/video.h"
#include "tools/zip_forge.h"
#include "vektest.h"

namespace {

using vektest::AppExit;
using vektest::DataTree;
using vektest::ExitThrows;
using vektest::make_zip;

// The whole of the file `h` (closed afterwards), or "<none>" without one.
std::string read_whole(FileHandle *h) {
    if (!h) return "<none>";
    std::string text;
    char buffer[256];
    for (size_t n; (n = file_read(h, buffer, sizeof buffer)) > 0;) text.append(buffer, n);
    file_close(h);
    return text;
}

std::string read_game(const char *path) { return read_whole(file_open_game(path, FILE_READ)); }
std::string read_save(const char *path) { return read_whole(file_open_save(path, FILE_READ)); }

bool write_save(const char *path, const std::string &text) {
    FileHandle *h = file_open_save(path, FILE_WRITE);
    if (!h) return false;
    const bool ok = file_write(h, text.data(), text.size()) == 0;
    return file_close(h) == 0 && ok;
}

constexpr const char *ASSETS_MESSAGE = "Could not load game assets.";

// The fatal message of a start over `tree`, or "" when it starts.
std::string fatal_message_of_start(const DataTree &tree) {
    language_set_builtin_texts();
    ExitThrows guard;
    try {
        tree.start();
    } catch (const AppExit &e) {
        EXPECT_EQ(e.status, 1);
        return app_fatal_message();
    }
    return "";
}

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
    for (const auto &c : cases) EXPECT_EQ(vfs_hash_file(c.path), c.hash) << c.path;
}

TEST(VfsStart, ArchiveWinsAndLooseFoldersAreNeverLookedAt) {
    DataTree tree;
    tree.write("system/tweaks.ini", "[player]\njump = 1\n");
    vektest::TempDir packed;
    for (const char *theme : {"sewer", "harbor", "desert", "cave", "factory", "carnival"}) {
        std::filesystem::create_directories(packed.path() + "/graphics/level_" + theme);
    }
    std::filesystem::create_directories(packed.path() + "/system");
    vektest::write_file(packed.file("system/tweaks.ini"), "[player]\njump = 2\n");
    vektest::write_file(packed.file("system/scenes"), "end\n");
    make_zip(packed.path(), tree.base() + "/tarvine.dat");
    // With the archive there, a missing loose folder does not matter.
    std::filesystem::remove_all(tree.base() + "/music");
    tree.start();
    EXPECT_EQ(read_game("system/tweaks.ini"), "[player]\njump = 2\n");
    EXPECT_EQ(settings.player_jump, 2);
    EXPECT_EQ(read_game("levels/one.vek"), "<none>");
}

TEST(VfsStart, BrokenDataTreeIsFatalErrorTwo) {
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

TEST(VfsStart, MissingDataFolderPrintsTheMessageOnStandardError) {
    vektest::TempDir empty;
    std::filesystem::copy_file(VEK_BINARY, empty.file("vek"));
    std::filesystem::permissions(empty.file("vek"), std::filesystem::perms::owner_all);
    vektest::ChildOptions options;
    options.program = empty.file("vek");
    options.home = empty.path() + "/home";
    const auto r = vektest::run_child({"--version"}, options);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(r.err, std::string("[Error] ") + ASSETS_MESSAGE + "\n");
    EXPECT_EQ(r.out, "");
}

TEST(VfsSaveFolders, EachWriterLandsInItsOwnNativeFolderUnderItsOwnName) {
    DataTree tree;
    tree.start();
    EXPECT_TRUE(write_save("savedata/options.ini", "a=1\n"));
    EXPECT_TRUE(write_save("savedata/vek.sav", "s"));
    EXPECT_TRUE(write_save("screenshots/shot0001.png", "p"));
    EXPECT_TRUE(write_save("videos/0001.png", "v"));
    EXPECT_EQ(vektest::read_file(tree.pref() + "options.ini"), "a=1\n");
    EXPECT_EQ(vektest::read_file(tree.pref() + "vek.sav"), "s");
    EXPECT_EQ(vektest::read_file(tree.home() + "/Pictures/shot0001.png"), "p");
    EXPECT_EQ(vektest::read_file(tree.pref() + "videos/0001.png"), "v");
    EXPECT_FALSE(vektest::file_exists(tree.pref() + "ptions.ini"));

    FileHandle *h = file_open_save("savedata/options.ini", FILE_READ);
    ASSERT_NE(h, nullptr);
    char *line = file_read_line(h);
    EXPECT_STREQ(line, "a=1");
    std::free(line);
    file_close(h);
}

TEST(VfsSaveFolders, PicturesFolderThatIsThePreferenceFolderGetsAFolderOfItsOwn) {
    DataTree tree;
    std::filesystem::create_directories(tree.home() + "/.config");
    vektest::write_file(tree.home() + "/.config/user-dirs.dirs",
                        "XDG_PICTURES_DIR=\"$HOME/.local/share/veltrano/tarvine\"\n");
    tree.start();
    EXPECT_TRUE(write_save("screenshots/shot.png", "p"));
    EXPECT_TRUE(write_save("savedata/options.ini", "o"));
    EXPECT_EQ(vektest::read_file(tree.pref() + "screenshots/shot.png"), "p");
    EXPECT_EQ(vektest::read_file(tree.pref() + "options.ini"), "o");
}

// A player folder deleted while the game runs is made again by the next write into it: the
// screenshot key must not end the game because the pictures folder went away.
TEST(VfsSaveFolders, FoldersDeletedWhileRunningAreMadeAgain) {
    DataTree tree;
    tree.start();
    std::filesystem::remove_all(tree.home() + "/Pictures");
    std::filesystem::remove_all(tree.pref() + "videos");
    EXPECT_TRUE(write_save("screenshots/shot.png", "p"));
    EXPECT_EQ(vektest::read_file(tree.home() + "/Pictures/shot.png"), "p");
    EXPECT_TRUE(write_save("videos/0001.png", "v"));
    EXPECT_EQ(vektest::read_file(tree.pref() + "videos/0001.png"), "v");

    std::filesystem::remove_all(tree.home() + "/Pictures");
    video_set_logical_size(384, 240, 1);
    vektest::ExitThrows guard;
    try {
        screenshot_save();
    } catch (const vektest::AppExit &) {
        ADD_FAILURE() << app_fatal_message();
    }
    int shots = 0;
    for (const auto &entry : std::filesystem::directory_iterator(tree.home() + "/Pictures"))
        shots += entry.path().filename().string().rfind("tarvine_", 0) == 0;
    EXPECT_EQ(shots, 1);
}

TEST(VfsSaveFolders, GameDataAndUnknownPlacesAreNeverWritten) {
    DataTree tree;
    tree.start();
    EXPECT_EQ(file_open_game("system/new", FILE_WRITE), nullptr);
    EXPECT_EQ(file_open("gamefs/system/new", FILE_WRITE), nullptr);
    EXPECT_EQ(file_open_save("nowhere/x", FILE_WRITE), nullptr);
    EXPECT_EQ(file_open_save("savedata/no_such_folder/x", FILE_WRITE), nullptr);
    EXPECT_EQ(file_open_save("savedata/options.ini", 2), nullptr);
    EXPECT_FALSE(vektest::file_exists(tree.base() + "/system/new"));
}

// Each way a whole-file write can fail leaves the old file as it was and no temporary file behind;
// the failures are ones root meets too (the tests run as root in CI, where a read-only folder
// refuses nothing, but a file whose owner took its write permission away stays protected).
TEST(VfsSaveWhole, AFailedWriteLeavesTheOldFileWhole) {
    struct Text {
        std::string text;
        bool fail_after;
    };
    auto write = [](FileHandle *h, void *context) {
        const Text *t = static_cast<const Text *>(context);
        if (file_write(h, t->text.data(), t->text.size()) != 0) return -1;
        return t->fail_after ? -1 : 0;
    };
    const std::string name = "options.ini";
    const struct {
        const char *what;
        bool fail_after;
        bool full_disk;
        // Makes the write fail beside the old file at `file`; with `target_is_folder` the target
        // itself is in the way, and that folder must survive.
        void (*arrange)(const std::string &file);
        bool target_is_folder;
    } cases[] = {
        {"a full disk", false, true, [](const std::string &) {}, false},
        {"the writer fails halfway", true, false, [](const std::string &) {}, false},
        {"the file is read-only", false, false, [](const std::string &file) { chmod(file.c_str(), 0444); }, false},
        {"the target is a folder with files in it", false, false,
         [](const std::string &file) {
             std::filesystem::remove(file);
             std::filesystem::create_directories(file + "/inside");
         },
         true},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        DataTree tree;
        tree.start();
        const std::string file = tree.pref() + name;
        vektest::write_file(file, "old=1\n");
        c.arrange(file);
        const std::vector<std::string> names = vektest::folder_names(tree.pref());
        Text text{"new=2\n", c.fail_after};
        {
            std::optional<vektest::FullDisk> full;
            if (c.full_disk) full.emplace();
            EXPECT_EQ(file_save_whole("savedata/options.ini", write, &text), -1);
        }
        if (c.target_is_folder) {
            EXPECT_TRUE(std::filesystem::is_directory(file + "/inside"));
        } else {
            EXPECT_EQ(vektest::read_file(file), "old=1\n");
        }
        EXPECT_EQ(vektest::folder_names(tree.pref()), names) << "the temporary file is removed";
    }

    // Through: the new bytes under the real name; a file left under the old temporary name is not
    // the program's to take and stays.
    DataTree tree;
    tree.start();
    const std::string file = tree.pref() + name;
    vektest::write_file(file, "old=1\n");
    vektest::write_file(file + ".tmp", "half a fi");
    const std::vector<std::string> names = vektest::folder_names(tree.pref());
    Text text{"new=2\n", false};
    EXPECT_EQ(file_save_whole("savedata/options.ini", write, &text), 0);
    EXPECT_EQ(vektest::read_file(file), "new=2\n");
    EXPECT_EQ(vektest::read_file(file + ".tmp"), "half a fi");
    EXPECT_EQ(vektest::folder_names(tree.pref()), names);
    EXPECT_EQ(file_save_whole("nowhere/x", write, &text), -1);
    EXPECT_EQ(file_save_whole(nullptr, write, &text), -1);
    EXPECT_EQ(file_save_whole("savedata/../options.ini", write, &text), -1) << "no path leaves its folder";
    EXPECT_EQ(file_save_native_whole(file.c_str(), write, &text), -1) << "the native mount is not up";
}

// Options that set the music to 37, padded with a comment to `size` bytes.
std::string padded_options(uint64_t size) {
    const std::string head = "[sound]\nbgm_volume=37\n#";
    return head + std::string(size - head.size() - 1, 'p') + "\n";
}

// A player's file that its reader opened and did not read keeps what it holds when the game saves
// over it: an options file one byte past the INI cap (at the cap it is read and replaced), a file
// past the largest file the game reads, one whose read fails halfway (cut short under the reader).
// Once it reads through again, the save replaces it.
TEST(VfsSaveWhole, AFileItsReaderRefusedIsNotReplaced) {
    namespace fs = std::filesystem;
    struct Case {
        const char *what;
        std::function<void(const std::string &file)> arrange;
        bool through_the_settings;  // read as the settings file is, else read whole
        bool cut_while_read;
        bool replaced;
    };
    const Case cases[] = {
        {"one byte past the INI cap",
         [](const std::string &f) { vektest::write_file(f, padded_options(INI_FILE_SIZE_MAX + 1)); }, true, false,
         false},
        {"at the INI cap", [](const std::string &f) { vektest::write_file(f, padded_options(INI_FILE_SIZE_MAX)); },
         true, false, true},
        {"past the largest file read",
         [](const std::string &f) {
             vektest::write_file(f, "old=1\n");
             fs::resize_file(f, FILE_SIZE_MAX + 1);
         },
         false, false, false},
        {"a read failing halfway", [](const std::string &f) { vektest::write_file(f, std::string(100000, 'x')); },
         false, true, false},
    };
    auto write = [](FileHandle *h, void *) { return file_write(h, "new=2\n", 6); };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        DataTree tree;
        tree.start();
        const std::string file = tree.pref() + "options.ini";
        c.arrange(file);
        if (c.through_the_settings) {
            settings_defaults();
            settings_load();
            EXPECT_EQ(settings.bgm_volume, c.replaced ? 37 : 70);
        } else {
            FileHandle *h = file_open_save("savedata/options.ini", FILE_READ);
            if (c.cut_while_read) fs::resize_file(file, 1000);
            EXPECT_EQ(read_whole(h), c.cut_while_read ? "" : "<none>");
        }
        const uint64_t size = fs::file_size(file);
        const std::vector<std::string> names = vektest::folder_names(tree.pref());
        EXPECT_EQ(file_save_whole("savedata/options.ini", write, nullptr), c.replaced ? 0 : -1);
        EXPECT_EQ(fs::file_size(file), c.replaced ? 6u : size);
        EXPECT_EQ(vektest::folder_names(tree.pref()), names);
        if (!c.cut_while_read) continue;
        EXPECT_EQ(read_save("savedata/options.ini"), std::string(1000, 'x'));
        EXPECT_EQ(file_save_whole("savedata/options.ini", write, nullptr), 0) << "read through, then replaced";
        EXPECT_EQ(vektest::read_file(file), "new=2\n");
    }
    settings_defaults();
}

// A player who keeps the options in a folder of their own and links them into the save folder: the
// link stays and the file it points to gets the new options.
TEST(VfsSaveWhole, AWriteThroughALinkWritesTheFileItPointsTo) {
    DataTree tree;
    tree.start();
    const std::string kept = tree.home() + "/dotfiles/options.ini";
    vektest::write_file(kept, "old=1\n");
    std::filesystem::create_symlink(kept, tree.pref() + "options.ini");
    auto write = [](FileHandle *h, void *) { return file_write(h, "new=2\n", 6); };
    EXPECT_EQ(file_save_whole("savedata/options.ini", write, nullptr), 0);
    EXPECT_TRUE(std::filesystem::is_symlink(tree.pref() + "options.ini"));
    EXPECT_EQ(vektest::read_file(kept), "new=2\n");
    EXPECT_EQ(vektest::folder_names(tree.home() + "/dotfiles"), std::vector<std::string>{"options.ini"});
}

// The shipped game writes its options at the end of every run: through a link the linked file gets
// them, a read-only options file is left as it was, and a new one takes the umask.
TEST(VfsSaveWhole, TheShippedGameWritesItsOptionsThroughTheOnePlace) {
    vektest::TempDir home;
    vektest::ChildOptions options;
    options.home = home.path();
    const std::string pref = home.path() + "/.local/share/veltrano/tarvine/";
    const mode_t saved_umask = umask(027);
    const auto first = vektest::run_child({"-w", "--version"}, options);
    umask(saved_umask);
    ASSERT_EQ(first.status, 0) << first.err;
    EXPECT_EQ(std::filesystem::status(pref + "options.ini").permissions(), std::filesystem::perms::owner_read |
                                                                               std::filesystem::perms::owner_write |
                                                                               std::filesystem::perms::group_read);

    const std::string kept = home.path() + "/dotfiles/options.ini";
    std::filesystem::create_directories(home.path() + "/dotfiles");
    std::filesystem::rename(pref + "options.ini", kept);
    std::filesystem::create_symlink(kept, pref + "options.ini");
    ASSERT_EQ(vektest::run_child({"-f", "--version"}, options).status, 0);
    EXPECT_TRUE(std::filesystem::is_symlink(pref + "options.ini"));
    EXPECT_NE(vektest::read_file(kept).find("\nfullscreen=yes\n"), std::string::npos);

    chmod(kept.c_str(), 0444);
    const std::string before = vektest::read_file(kept);
    ASSERT_EQ(vektest::run_child({"-w", "--version"}, options).status, 0);
    EXPECT_EQ(vektest::read_file(kept), before);
    EXPECT_EQ(vektest::folder_names(home.path() + "/dotfiles"), std::vector<std::string>{"options.ini"});
}

// The player's own files are read through a link as they are written through it, in each of the
// three folders and through a linked folder; game data and mods keep refusing links.
TEST(VfsSaveLinks, ThePlayersOwnFilesReadThroughLinksGameDataDoesNot) {
    DataTree tree;
    tree.start();
    const std::string kept = tree.home() + "/dotfiles";
    vektest::write_file(kept + "/file", "kept");
    std::filesystem::create_directories(kept + "/folder");
    vektest::write_file(kept + "/folder/inner", "inside");
    const struct {
        const char *path;
        std::string link;
    } cases[] = {
        {"savedata/options.ini", tree.pref() + "options.ini"},
        {"screenshots/shot.png", tree.home() + "/Pictures/shot.png"},
        {"videos/0001.png", tree.pref() + "videos/0001.png"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.path);
        std::filesystem::create_symlink(kept + "/file", c.link);
        EXPECT_EQ(read_save(c.path), "kept");
    }
    std::filesystem::create_directory_symlink(kept + "/folder", tree.pref() + "synced");
    EXPECT_EQ(read_save("savedata/synced/inner"), "inside");
    EXPECT_EQ(read_save("savedata/../savedata/options.ini"), "<none>") << "no path leaves its folder";
    EXPECT_EQ(read_save("savedata"), "<none>");

    std::filesystem::create_symlink(tree.base() + "/levels/one.vek", tree.base() + "/levels/linked.vek");
    EXPECT_EQ(read_game("levels/one.vek"), "level one");
    EXPECT_EQ(read_game("levels/linked.vek"), "<none>");
}

// A link that reads as no file (to nothing, into a missing folder, to a named pipe, to a folder) is
// not written through either: the read gives nothing at once, the save fails, the link stays as it was and nothing is
// made where it points.
TEST(VfsSaveLinks, ALinkThatReadsAsNoFileIsNotWrittenThrough) {
    namespace fs = std::filesystem;
    auto write = [](FileHandle *h, void *) { return file_write(h, "new=2\n", 6); };
    for (const vektest::UnreadableLink &c : vektest::unreadable_links()) {
        SCOPED_TRACE(c.what);
        DataTree tree;
        tree.start();
        const std::string target = tree.home() + "/dotfiles/" + c.name;
        c.arrange(target);
        const std::string link = tree.pref() + "options.ini";
        fs::create_symlink(target, link);
        const int result = vektest::run_with_headroom(64 << 20, [&] {
            alarm(10);  // a read that waits for a writer ends the child here
            return read_save("savedata/options.ini") == "<none>" ? 0 : 1;
        });
        EXPECT_EQ(result, 0) << "1: read as a file, -1: the read waited";
        EXPECT_EQ(file_save_whole("savedata/options.ini", write, nullptr), -1);
        EXPECT_EQ(fs::read_symlink(link), target);
        EXPECT_TRUE(c.unchanged(target));
        EXPECT_EQ(vektest::folder_names(tree.pref()), (std::vector<std::string>{"options.ini", "videos"}));
    }
}

// A save killed while it writes leaves the folder as it was: the new file has no name yet. Files
// beside it of the form the saves' fresh names take are another program's, and stay, however many
// saves come.
TEST(VfsSaveWhole, AKilledSaveLeavesTheFolderAsItWasAndNoSaveRemovesAFileByItsName) {
    DataTree tree;
    tree.start();
    const std::string file = tree.pref() + "options.ini";
    vektest::write_file(file, "old=1\n");
    vektest::write_file(tree.pref() + "vek.sav", "progress");
    vektest::write_file(tree.pref() + ".options.ini.x7Gq2LmZ.tmp", "another program's");
    vektest::write_file(tree.pref() + ".vek.sav.AAAAAAAA.tmp", "a designer's");
    const std::vector<std::string> names = vektest::folder_names(tree.pref());
    for (int kill = 0; kill < 3; kill++) {
        const pid_t pid = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            auto half = [](FileHandle *h, void *) {
                (void)file_write(h, "new=", 4);
                raise(SIGKILL);
                return 0;
            };
            (void)file_save_whole("savedata/options.ini", half, nullptr);
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        EXPECT_EQ(vektest::folder_names(tree.pref()), names);
    }
    EXPECT_EQ(vektest::read_file(file), "old=1\n");
    auto whole = [](FileHandle *h, void *) { return file_write(h, "new=2\n", 6); };
    for (const char *path : {"savedata/options.ini", "savedata/vek.sav", "savedata/options.ini"})
        EXPECT_EQ(file_save_whole(path, whole, nullptr), 0) << path;
    EXPECT_EQ(vektest::read_file(file), "new=2\n");
    EXPECT_EQ(vektest::folder_names(tree.pref()), names);
    EXPECT_EQ(vektest::read_file(tree.pref() + ".options.ini.x7Gq2LmZ.tmp"), "another program's");
    EXPECT_EQ(vektest::read_file(tree.pref() + ".vek.sav.AAAAAAAA.tmp"), "a designer's");
}

// The name a link of the player's leads to is the player's own: a target holding ":" or a
// back-slash is written as it is read. The name asked for still follows the tree's rule, so the
// editor saves no level under a name its browser could not open again.
TEST(VfsSaveLinks, ALinkToANameOfAnyFormIsWrittenThrough) {
    DataTree tree;
    tree.start();
    auto write = [](FileHandle *h, void *) { return file_write(h, "new=2\n", 6); };
    for (const char *name : {"vek:options.ini", "vek\\options.ini"}) {
        SCOPED_TRACE(name);
        const std::string target = tree.home() + "/dotfiles/" + name;
        vektest::write_file(target, "old=1\n");
        std::filesystem::remove(tree.pref() + "options.ini");
        std::filesystem::create_symlink(target, tree.pref() + "options.ini");
        EXPECT_EQ(read_save("savedata/options.ini"), "old=1\n");
        EXPECT_EQ(file_save_whole("savedata/options.ini", write, nullptr), 0);
        EXPECT_EQ(vektest::read_file(target), "new=2\n");
        EXPECT_TRUE(std::filesystem::is_symlink(tree.pref() + "options.ini"));
    }
    EXPECT_EQ(vektest::folder_names(tree.home() + "/dotfiles"),
              (std::vector<std::string>{"vek:options.ini", "vek\\options.ini"}));
    vfs_mount_drives();
    const std::string level = tree.home() + "/a:b.vek";
    EXPECT_EQ(file_save_native_whole(level.c_str(), write, nullptr), -1);
    vfs_unmount_drives();
    EXPECT_FALSE(vektest::file_exists(level));
}

// A player's options kept as a link, as the shipped game meets them: a start reads what the linked
// file holds and writes it back there, the link kept; a link that reads as no file (to nothing, into
// a missing folder, to a named pipe, to a folder) does not stop the start, and stays as it was with nothing made where it
// points.
TEST(VfsSaveLinks, TheShippedGameKeepsWhatALinkedOptionsFileHeld) {
    namespace fs = std::filesystem;
    vektest::TempDir home;
    vektest::ChildOptions options;
    options.home = home.path();
    const std::string pref = home.path() + "/.local/share/veltrano/tarvine/";
    const std::string kept = home.path() + "/dotfiles/options.ini";
    fs::create_directories(pref);
    vektest::write_file(kept, "[gameplay]\nlanguage=nederlands\ndifficulty=hard\n[sound]\nbgm_volume=12\n");
    fs::create_symlink(kept, pref + "options.ini");
    for (int start = 1; start <= 2; start++) {
        SCOPED_TRACE(start);
        const auto r = vektest::run_child({"-w", "--version"}, options);
        ASSERT_EQ(r.status, 0) << r.err;
        EXPECT_TRUE(fs::is_symlink(pref + "options.ini"));
        const std::string text = vektest::read_file(kept);
        for (const char *line : {"\nlanguage=nederlands\n", "\ndifficulty=hard\n", "\nbgm_volume=12\n"})
            EXPECT_NE(("\n" + text).find(line), std::string::npos) << line << " in\n" << text;
    }
    EXPECT_EQ(vektest::folder_names(home.path() + "/dotfiles"), std::vector<std::string>{"options.ini"});

    options.timeout_seconds = 60;
    for (const vektest::UnreadableLink &c : vektest::unreadable_links()) {
        SCOPED_TRACE(c.what);
        const std::string target = home.path() + "/dotfiles/" + c.name;
        c.arrange(target);
        fs::remove(pref + "options.ini");
        fs::create_symlink(target, pref + "options.ini");
        const auto r = vektest::run_child({"-w", "--version"}, options);
        EXPECT_FALSE(r.timed_out) << "the start waited on the link";
        EXPECT_EQ(r.status, 0) << r.err;
        EXPECT_EQ(fs::read_symlink(pref + "options.ini"), target);
        EXPECT_TRUE(c.unchanged(target));
    }
}

// The built game over a save folder holding each case a player may have there. Another program's
// files of the form of the saves' fresh names stay; an options file the player may write but not
// read is kept as it is, and its values are there once it can be read again; a link to a name with
// ":" gets the options; a game killed while its save's new file is synced leaves the folder as it
// was; two games started together leave the options whole and nothing beside them. As root the game
// runs without the capabilities that let root read past permissions, as a player would.
TEST(VfsSaveWhole, TheShippedGameOverASaveFolderOfEveryKind) {
    namespace fs = std::filesystem;
    const bool root = geteuid() == 0;
    if (root && access("/usr/bin/setpriv", X_OK) != 0) GTEST_SKIP() << "as root the game meets an unreadable file only through setpriv";
    vektest::TempDir home;
    const std::string pref = home.path() + "/.local/share/veltrano/tarvine/";
    auto start = [&](std::vector<std::string> args, const char *preload = nullptr) {
        vektest::ChildOptions options;
        options.home = home.path();
        if (preload) {
            options.env["LD_PRELOAD"] = preload;
            const char *asan = std::getenv("ASAN_OPTIONS");
            options.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
        }
        if (root) {
            options.program = "/usr/bin/setpriv";
            args.insert(args.begin(), {"--bounding-set=-dac_override,-dac_read_search", VEK_BINARY});
        }
        return vektest::run_child(args, options);
    };
    vektest::write_file(pref + ".options.ini.x7Gq2LmZ.tmp", "another program's");
    vektest::write_file(pref + ".vek.sav.AAAAAAAA.tmp", "a designer's");
    vektest::write_file(pref + "options.ini", "[sound]\nbgm_volume=33\n");
    chmod((pref + "options.ini").c_str(), 0200);
    for (int run = 0; run < 2; run++) {
        const auto r = start({"-f", "--version"});
        ASSERT_EQ(r.status, 0) << r.err;
    }
    chmod((pref + "options.ini").c_str(), 0600);
    EXPECT_EQ(vektest::read_file(pref + "options.ini"), "[sound]\nbgm_volume=33\n") << "an unreadable file is kept";
    EXPECT_EQ(vektest::read_file(pref + ".options.ini.x7Gq2LmZ.tmp"), "another program's");
    EXPECT_EQ(vektest::read_file(pref + ".vek.sav.AAAAAAAA.tmp"), "a designer's");

    const std::string kept = home.path() + "/dotfiles/vek:options.ini";
    fs::create_directories(home.path() + "/dotfiles");
    fs::rename(pref + "options.ini", kept);
    fs::create_symlink(kept, pref + "options.ini");
    ASSERT_EQ(start({"-f", "--version"}).status, 0);
    const std::string written = vektest::read_file(kept);
    EXPECT_NE(written.find("\nfullscreen=yes\n"), std::string::npos) << written;
    EXPECT_NE(written.find("\nbgm_volume=33\n"), std::string::npos) << written;
    const std::vector<std::string> names = vektest::folder_names(pref);

    const auto killed = start({"-w", "--version"}, VEK_KILL_AT_SYNC);
    EXPECT_EQ(killed.status, -1) << "the save was not killed at its sync: " << killed.err;
    EXPECT_EQ(vektest::folder_names(pref), names) << "no new name";
    EXPECT_EQ(vektest::read_file(kept), written);
    EXPECT_EQ(vektest::folder_names(home.path() + "/dotfiles"), std::vector<std::string>{"vek:options.ini"});

    for (int pair = 0; pair < 4; pair++) {
        SCOPED_TRACE(pair);
        vektest::ChildResult results[2];
        std::thread second([&] { results[1] = start({"-w", "--version"}); });
        results[0] = start({"-w", "--version"});
        second.join();
        for (const auto &r : results) EXPECT_EQ(r.status, 0) << r.err;
        const std::string text = vektest::read_file(kept);
        EXPECT_EQ(text.rfind("[gameplay]\n", 0), 0u) << text;
        EXPECT_NE(text.find("\nfullscreen=no\n"), std::string::npos) << text;
        EXPECT_NE(text.find("\n[launcher]\n"), std::string::npos) << text;
    }
    EXPECT_EQ(vektest::folder_names(pref), names);
    EXPECT_EQ(vektest::folder_names(home.path() + "/dotfiles"), std::vector<std::string>{"vek:options.ini"});
}

// The shipped game's start-up save over options it did not read: one byte past the INI cap they stay
// byte for byte (at the cap they are read and saved again); through a chain of 40 links they are read
// and written back into the file the chain leads to, through 41 neither.
TEST(VfsSaveWhole, TheShippedGameReplacesOnlyTheOptionsItRead) {
    namespace fs = std::filesystem;
    const struct {
        const char *what;
        uint64_t size;  // the options' size, or 0 for a short file at the end of the links
        int links;
        bool replaced;
    } cases[] = {
        {"one byte past the INI cap", INI_FILE_SIZE_MAX + 1, 0, false},
        {"at the INI cap", INI_FILE_SIZE_MAX, 0, true},
        {"through 40 links", 0, 40, true},
        {"through 41 links", 0, 41, false},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vektest::TempDir home;
        const std::string pref = home.path() + "/.local/share/veltrano/tarvine/";
        const std::string file = c.links ? home.path() + "/chain/real.ini" : pref + "options.ini";
        const std::string held = c.size ? padded_options(c.size) : "[sound]\nbgm_volume=37\n";
        vektest::write_file(file, held);
        fs::create_directories(pref);
        for (int i = 0; i < c.links; i++) {
            const std::string from = i == 0 ? pref + "options.ini" : home.path() + "/chain/" + std::to_string(i);
            fs::create_symlink(i + 1 == c.links ? "real.ini" : home.path() + "/chain/" + std::to_string(i + 1), from);
        }
        vektest::ChildOptions options;
        options.home = home.path();
        const auto r = vektest::run_child({"-w", "--version"}, options);
        ASSERT_EQ(r.status, 0) << r.err;
        const std::string text = vektest::read_file(file);
        if (c.replaced) {
            EXPECT_NE(text.find("\nbgm_volume=37\n"), std::string::npos) << text.substr(0, 200);
            EXPECT_NE(text.find("\n[launcher]\n"), std::string::npos) << text.substr(0, 200);
        } else {
            EXPECT_TRUE(text == held) << "the options lost";
        }
        if (c.links) {
            EXPECT_TRUE(fs::is_symlink(pref + "options.ini"));
        }
        EXPECT_EQ(vektest::folder_names(pref), (std::vector<std::string>{"options.ini", "videos"}));
    }
}

// Whether the process `pid` is stopped (by a signal).
bool stopped(int pid) {
    const std::string stat = vektest::read_file("/proc/" + std::to_string(pid) + "/stat");
    const size_t end = stat.rfind(')');
    return end != std::string::npos && end + 2 < stat.size() && stat[end + 2] == 'T';
}

// A second program swaps the options while the shipped game saves them at its start: the game stops
// at the sync of its new file, after it judged the options, and the test puts a link to another
// file, a link to nothing or a named pipe in their place before it goes on. Once that save is over
// (at the next save's sync, that of the quit, or at the end) what was put there stands as it was,
// the other file is untouched and nothing is left beside them; another plain file put there is
// replaced as the options would have been.
TEST(VfsSaveWhole, TheShippedGameReplacesNothingSwappedInWhileItSaves) {
    namespace fs = std::filesystem;
    const struct {
        const char *what;
        void (*put)(const std::string &options);
        bool (*kept)(const std::string &options);
    } cases[] = {
        {"a link to another file", [](const std::string &o) { fs::create_symlink("other.ini", o); },
         [](const std::string &o) { return fs::is_symlink(o) && fs::read_symlink(o) == "other.ini"; }},
        {"a link to nothing", [](const std::string &o) { fs::create_symlink("nothing.ini", o); },
         [](const std::string &o) { return fs::is_symlink(o) && !fs::exists(o); }},
        {"a named pipe", [](const std::string &o) { mkfifo(o.c_str(), 0600); },
         [](const std::string &o) { return fs::is_fifo(fs::symlink_status(o)); }},
        {"another plain file", [](const std::string &o) { vektest::write_file(o, "[sound]\nbgm_volume=12\n"); },
         [](const std::string &o) { return vektest::read_file(o).find("\n[launcher]\n") != std::string::npos; }},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.what);
        vektest::TempDir home;
        const std::string pref = home.path() + "/.local/share/veltrano/tarvine/";
        const std::string options_ini = pref + "options.ini";
        vektest::write_file(options_ini, "[sound]\nbgm_volume=37\n");
        vektest::write_file(pref + "other.ini", "another program's");
        vektest::ChildOptions options;
        options.home = home.path();
        options.env["LD_PRELOAD"] = VEK_KILL_AT_SYNC;
        options.env["VEKTEST_AT_SYNC"] = "stop";
        const char *asan = std::getenv("ASAN_OPTIONS");
        options.env["ASAN_OPTIONS"] = std::string(asan ? asan : "") + ":verify_asan_link_order=0";
        int stops = 0;
        bool kept = false;
        std::string other;
        std::vector<std::string> names;
        auto look = [&] {
            kept = c.kept(options_ini);
            other = vektest::read_file(pref + "other.ini");
            names = vektest::folder_names(pref);
        };
        options.watch = [&](int pid, double) {
            if (!stopped(pid)) return true;
            if (++stops == 1) {
                fs::remove(options_ini);
                c.put(options_ini);
            } else if (stops == 2) {
                look();
            }
            kill(pid, SIGCONT);
            return true;
        };
        const auto r = vektest::run_child({"-w", "--version"}, options);
        ASSERT_GE(stops, 1) << "the save never stopped at its sync: " << r.err;
        EXPECT_EQ(r.status, 0) << r.err;
        if (stops == 1) look();
        EXPECT_TRUE(kept);
        EXPECT_EQ(other, "another program's");
        EXPECT_EQ(names, (std::vector<std::string>{"options.ini", "other.ini", "videos"}));
    }
}

// A save folder marked append-only (chattr +a), where a rename or a removal fails: the start-up save
// leaves the options as they were and no copy beside them, and the game starts as usual.
TEST(VfsSaveWhole, TheShippedGameLeavesNoCopyInAFolderThatKeepsItsNames) {
    vektest::AppendOnlyFolder data("veltrano/tarvine", [](const std::string &folder) {
        vektest::write_file(folder + "/options.ini", "[sound]\nbgm_volume=37\n");
    });
    if (!data.made()) GTEST_SKIP() << "no append-only folder here (root, a loop device and mkfs.ext4)";
    vektest::TempDir home;
    vektest::ChildOptions options;
    options.home = home.path();
    options.env["XDG_DATA_HOME"] = data.root();
    const auto r = vektest::run_child({"-w", "--version"}, options);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(vektest::folder_names(data.path()), (std::vector<std::string>{"options.ini", "videos"}));
    EXPECT_EQ(vektest::read_file(data.path() + "/options.ini"), "[sound]\nbgm_volume=37\n");
}

// The screenshot goes through the same path: a failed one is fatal as before, and a picture of the
// same name (a second shot within the second) is not cut off by it.
TEST(VfsSaveWhole, AFailedScreenshotLeavesThePictureOfTheSameNameWhole) {
    DataTree tree;
    tree.start();
    const std::string shot = tree.home() + "/Pictures/x.png";
    vektest::write_file(shot, "old picture");
    video_set_logical_size(384, 240, 1);
    ExitThrows guard;
    try {
        vektest::FullDisk full;
        image_save_png("screenshots/x.png");
        ADD_FAILURE() << "a screenshot that cannot be written is fatal";
    } catch (const AppExit &e) {
        EXPECT_EQ(e.status, 1);
    }
    EXPECT_EQ(vektest::read_file(shot), "old picture");
    // The fatal path shut the file system down.
    vfs_deinit();
    tree.start();
    image_save_png("screenshots/x.png");
    EXPECT_EQ(vektest::read_file(shot).substr(1, 3), "PNG");
    EXPECT_EQ(vektest::folder_names(tree.home() + "/Pictures"), std::vector<std::string>{"x.png"});
}

TEST(VfsSaveFolders, NothingOpensBeforeTheStart) {
    EXPECT_EQ(file_open_game("system/scenes", FILE_READ), nullptr);
    EXPECT_EQ(file_open_save("savedata/options.ini", FILE_WRITE), nullptr);
}

class VfsMods : public testing::Test {
protected:
    DataTree tree;
    vektest::TempDir mods;

    static int count() { return 2; }
    static const char *level_name(int index) { return index == 0 ? "one" : nullptr; }

    void SetUp() override {
        tree.write("system/tweaks.ini", "[player]\njump = 100\nspeed = 7\n");
        vfs_set_scene_source(count, level_name);
        tree.start();
    }
    std::string mod_folder(const std::string &name, const std::string &relative, const std::string &content) {
        const std::string folder = mods.path() + "/" + name;
        std::filesystem::create_directories(std::filesystem::path(folder + "/" + relative).parent_path());
        vektest::write_file(folder + "/" + relative, content);
        return folder;
    }
};

TEST_F(VfsMods, StartHashesTheSceneListTheTuningFileAndEachLevel) {
    const VfsContentHashes &h = vfs_content_hashes();
    EXPECT_EQ(h.scenes, vfs_hash_file("system/scenes"));
    EXPECT_EQ(h.tweaks, vfs_hash_file("system/tweaks.ini"));
    ASSERT_EQ(h.level_count, 2);
    EXPECT_EQ(h.levels[0], vfs_hash_file("levels/one.vek"));
    EXPECT_NE(h.levels[0], 0u);
    EXPECT_EQ(h.levels[1], 0u);
}

TEST_F(VfsMods, FolderAndZipModsHideGameFilesAndTheLaterOneWins) {
    const std::string first = mod_folder("first", "system/tweaks.ini", "[player]\njump = 200\n");
    const std::string second_src = mod_folder("second", "system/tweaks.ini", "[player]\njump = 300\n");
    const std::string zip = mods.path() + "/second.vekm";
    make_zip(second_src, zip);
    vfs_add_mod(first.c_str());
    vfs_add_mod(zip.c_str());
    vfs_mount_mods();
    EXPECT_EQ(read_game("system/tweaks.ini"), "[player]\njump = 300\n");
    EXPECT_EQ(settings.player_jump, 300);
    EXPECT_EQ(settings.player_speed, 7);  // neither mod names it
    EXPECT_EQ(vfs_content_hashes().tweaks, vfs_hash_file("system/tweaks.ini"));
}

// Each mod's tuning file is read over what the one before it set: a key that only a hidden earlier
// mod names stays, and a mod without a tuning file (or one that hides a level) changes none.
TEST_F(VfsMods, EachModsTuningFileIsReadOverTheOneBefore) {
    const std::string speed = mod_folder("speed", "system/tweaks.ini", "[player]\nspeed = 9\njump = 200\n");
    const std::string jump = mod_folder("jump", "system/tweaks.ini", "[player]\njump = 300\n");
    const std::string overlay = mod_folder("overlay", "system/tweaks.ini.patch", "[player]\naccel = 5\n");
    const std::string level = mod_folder("level", "levels/one.vek", "changed");
    for (const std::string *mod : {&speed, &jump, &overlay, &level}) vfs_add_mod(mod->c_str());
    vfs_mount_mods();
    EXPECT_EQ(settings.player_speed, 9);
    EXPECT_EQ(settings.player_jump, 300);
    EXPECT_EQ(settings.player_accel, 5);
}

TEST_F(VfsMods, AChangedLevelReplacesTheHashesAnUnhashedFileDoesNot) {
    const VfsContentHashes before = vfs_content_hashes();
    const std::string art = mod_folder("art", "graphics/title/a.png", "png");
    vfs_add_mod(art.c_str());
    vfs_mount_mods();
    EXPECT_EQ(vfs_content_hashes().levels[0], before.levels[0]);
    EXPECT_EQ(read_game("graphics/title/a.png"), "png");

    const std::string level = mod_folder("level", "levels/one.vek", "changed");
    vfs_add_mod(level.c_str());
    vfs_mount_mods();
    EXPECT_NE(vfs_content_hashes().levels[0], before.levels[0]);
    EXPECT_EQ(vfs_content_hashes().levels[0], vfs_hash_file("levels/one.vek"));
    EXPECT_EQ(vfs_content_hashes().scenes, before.scenes);
}

TEST_F(VfsMods, ModThatCannotBeMountedIsFatalErrorThreeWithItsPath) {
    const std::string missing = mods.path() + "/no_such_mod.vekm";
    vfs_add_mod(missing.c_str());
    language_set_builtin_texts();
    ExitThrows guard;
    EXPECT_THROW(vfs_mount_mods(), AppExit);
    EXPECT_EQ(std::string(app_fatal_message()), "Could not load mod \"" + missing + "\".");
}

TEST_F(VfsMods, ModInTheDataFolder) {
    mod_folder("unused", "x", "");
    std::filesystem::create_directories(tree.base() + "/extra/system");
    vektest::write_file(tree.base() + "/extra/system/tweaks.ini", "[player]\njump = 5\n");
    vfs_add_mod_in_base_dir("extra");
    vfs_mount_mods();
    EXPECT_EQ(settings.player_jump, 5);
}

// A mod too large to be held in memory is read from its file as PhysFS needs it, after the same
// check; a zip64 mod reads like any other.
TEST_F(VfsMods, ZipSixtyFourAndLargeModsAreReadFromTheirBytes) {
    zipforge::Archive small;
    small.zip64_end = true;
    small.entries = {zipforge::stored("system/tweaks.ini", "[player]\njump = 400\n"),
                     zipforge::deflated("levels/one.vek", "deflated level")};
    for (auto &e : small.entries) e.zip64 = true;
    zipforge::Archive large = small;
    large.entries[0] = zipforge::stored("system/tweaks.ini", "[player]\njump = 500\n");
    large.entries[0].zip64 = true;
    large.entries.push_back(zipforge::stored("music/padding.ogg", std::string(65 << 20, 'p')));
    const std::string small_path = mods.path() + "/small.vekm";
    const std::string large_path = mods.path() + "/large.vekm";
    vektest::write_file(small_path, zipforge::build(small));
    vektest::write_file(large_path, zipforge::build(large));

    vfs_add_mod(small_path.c_str());
    vfs_mount_mods();
    EXPECT_EQ(settings.player_jump, 400);
    EXPECT_EQ(read_game("levels/one.vek"), "deflated level");
    vfs_add_mod(large_path.c_str());
    vfs_mount_mods();
    EXPECT_EQ(settings.player_jump, 500);
    FileHandle *padding = file_open_game("music/padding.ogg", FILE_READ);
    EXPECT_EQ(file_length(padding), int64_t{65} << 20);
    file_close(padding);

    // Bytes before the archive, as before a self-extracting one whose offsets count them.
    zipforge::Archive prefixed;
    prefixed.prefix = "#!/bin/sh\nexit 0\n";
    prefixed.prefix_counted = true;
    prefixed.entries = {zipforge::stored("system/tweaks.ini", "[player]\njump = 600\n"),
                        zipforge::deflated("levels/one.vek", "level after a prefix")};
    const std::string prefixed_path = mods.path() + "/prefixed.vekm";
    vektest::write_file(prefixed_path, zipforge::build(prefixed));
    vfs_add_mod(prefixed_path.c_str());
    vfs_mount_mods();
    EXPECT_EQ(settings.player_jump, 600);
    EXPECT_EQ(read_game("levels/one.vek"), "level after a prefix");
}

// One mod file is mounted once, whatever names it is given: a hard link to it and a symbolic link to
// it later in the queue mount nothing again, so the mod queued between them stays in front.
TEST_F(VfsMods, AModFileMountsOnceHoweverItIsNamed) {
    const std::string first = mods.path() + "/first.vekm", second = mods.path() + "/second.vekm";
    make_zip(mod_folder("first", "system/tweaks.ini", "[player]\njump = 200\n"), first);
    make_zip(mod_folder("second", "system/tweaks.ini", "[player]\njump = 300\n"), second);
    const std::string hard = mods.path() + "/hard.vekm", soft = mods.path() + "/soft.vekm";
    std::filesystem::create_hard_link(first, hard);
    std::filesystem::create_symlink(first, soft);
    for (const std::string *mod : {&first, &second, &hard, &soft}) vfs_add_mod(mod->c_str());
    vfs_mount_mods();
    EXPECT_EQ(settings.player_jump, 300);
    EXPECT_EQ(PHYSFS_getMountPoint(hard.c_str()), nullptr);
    EXPECT_EQ(PHYSFS_getMountPoint(soft.c_str()), nullptr);
}

// Mods are copied into memory as far as the copies' share goes (two of 63 MiB, sparse on disk) and
// read from their files past it: rewritten in place, a copied mod still reads as it was, and the one
// read from its file reads as it now stands (its checksum then fails).
TEST_F(VfsMods, ModsPastTheCopiesShareAreReadFromTheirFiles) {
    const std::string level = "as it was";
    std::vector<std::string> paths;
    for (const uint64_t zeros : {uint64_t{63} << 20, uint64_t{63} << 20, uint64_t{3} << 20}) {
        zipforge::Archive a;
        a.entries = {zipforge::stored("levels/m" + std::to_string(paths.size()) + ".vek", level),
                     zipforge::stored_zeros("extra/zeros.bin", zeros)};
        paths.push_back(mods.path() + "/m" + std::to_string(paths.size()) + ".vekm");
        vektest::write_sparse(paths.back(), zipforge::build(a));
        vfs_add_mod(paths.back().c_str());
    }
    vfs_mount_mods();
    for (size_t i = 0; i < paths.size(); i++) {
        std::string bytes = vektest::read_file(paths[i]);
        bytes.replace(bytes.find(level), level.size(), "rewritten");
        vektest::write_sparse(paths[i], bytes);
    }
    EXPECT_EQ(read_game("levels/m0.vek"), level);
    EXPECT_EQ(read_game("levels/m1.vek"), level);
    EXPECT_NE(read_game("levels/m2.vek"), level);
}

// A folder is never opened as a file, whether a zip's folder entry or a folder of a folder mod holds
// it, so the game data's file behind it is not reached either.
TEST_F(VfsMods, AFolderInAModOpensAsNoFile) {
    zipforge::Archive zip;
    zip.entries = {zipforge::folder("system/scenes")};
    const std::string zip_path = mods.path() + "/folder_entry.vekm";
    vektest::write_file(zip_path, zipforge::build(zip));
    const std::string folder = mod_folder("folders", "system/tweaks.ini/inside", "");
    vfs_add_mod(zip_path.c_str());
    vfs_add_mod(folder.c_str());
    vfs_mount_mods();
    for (const char *path : {"system/scenes", "system/tweaks.ini", "system"}) {
        EXPECT_EQ(file_open_game(path, FILE_READ), nullptr) << path;
    }
    EXPECT_EQ(read_game("levels/one.vek"), "level one");
}

// Only regular files of a folder mod are read: a named pipe, a socket's stand-in (a device) and a
// link out of the mod open as no file, at once, and the rest of the mod reads as before; the data
// folders' files, read through the same path, read whole.
TEST_F(VfsMods, OnlyRegularFilesOfAFolderModAreOpened) {
    const std::string folder = mod_folder("folder", "levels/two.vek", "level two");
    ASSERT_EQ(mkfifo((folder + "/levels/one.vek").c_str(), 0600), 0);
    std::filesystem::create_symlink("/dev/zero", folder + "/levels/zero.vek");
    std::filesystem::create_symlink(folder + "/levels/two.vek", folder + "/levels/link.vek");
    const int result = vektest::run_with_headroom(512 << 20, [&] {
        alarm(10);  // an open that waits for a writer ends the child here
        vfs_add_mod(folder.c_str());
        vfs_mount_mods();
        int wrong = 0;
        for (const char *path : {"levels/one.vek", "levels/zero.vek", "levels/link.vek"}) {
            FileHandle *h = file_open_game(path, FILE_READ);
            if (h) wrong++;
            file_close(h);
        }
        if (read_game("levels/two.vek") != "level two") wrong++;
        if (vfs_content_hashes().levels[0] != 0) wrong++;  // the pipe counts as no level
        return wrong;
    });
    EXPECT_EQ(result, 0) << "-1: an open waited for a writer";
}

// A sparse file past the largest file the game takes (100 GB, a few kilobytes on disk) is that file's
// own failure: it does not open, the content hash counts it as missing without reading it (which
// took minutes), and the files beside it read as ever. A file within its kind's cap opens, one byte
// past it does not.
TEST_F(VfsMods, AFilePastItsCapIsNeverRead) {
    const std::string folder = mod_folder("huge", "levels/one.vek", "");
    std::filesystem::resize_file(folder + "/levels/one.vek", uint64_t{100} << 30);
    vektest::write_file(folder + "/system/tweaks.ini", "[player]\njump = 9\n");
    vfs_add_mod(folder.c_str());
    vfs_mount_mods();
    EXPECT_EQ(file_open_game("levels/one.vek", FILE_READ), nullptr);
    EXPECT_EQ(vfs_hash_file("levels/one.vek"), 0u);
    EXPECT_EQ(vfs_content_hashes().levels[0], 0u);
    EXPECT_EQ(settings.player_jump, 9);

    const uint64_t size = std::string("[player]\njump = 9\n").size();
    FileHandle *within = file_open_game_within("system/tweaks.ini", size);
    EXPECT_NE(within, nullptr);
    file_close(within);
    EXPECT_EQ(file_open_game_within("system/tweaks.ini", size - 1), nullptr);
    EXPECT_EQ(file_open_game_within("system/none", size), nullptr);
}

// A fatal error shuts the file system down while the reader that met it still holds its files: their
// descriptors close with it, so a run that goes on (a test, a fuzz run) is not left holding them.
TEST_F(VfsMods, ShuttingDownClosesTheFilesLeftOpen) {
    const auto descriptors = [] {
        return std::distance(std::filesystem::directory_iterator("/proc/self/fd"),
                             std::filesystem::directory_iterator{});
    };
    const std::string folder = mod_folder("folder", "levels/two.vek", "level two");
    vfs_add_mod(folder.c_str());
    vfs_mount_mods();
    const auto before = descriptors();
    for (const char *path : {"levels/two.vek", "levels/one.vek", "system/tweaks.ini"})
        ASSERT_NE(file_open_game(path, FILE_READ), nullptr) << path;
    EXPECT_EQ(descriptors(), before + 3) << "each file of a folder is a descriptor of its own";
    vfs_deinit();
    EXPECT_LE(descriptors(), before);
}

// A reader that says it read more than it was asked for (PhysFS's own zip reader did past 4 GiB)
// fails the read, through the read-ahead and past it: no byte past the caller's buffer is taken.
TEST(VfsFilesRead, ACountLargerThanAskedIsAFailedRead) {
    ASSERT_TRUE(PHYSFS_init(nullptr));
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
    ASSERT_TRUE(PHYSFS_registerArchiver(&archiver));
    static PHYSFS_Io mount_io = boastful;
    ASSERT_TRUE(PHYSFS_mountIo(&mount_io, "x.boast", "gamefs", 0));
    FileHandle *h = file_open("gamefs/file", FILE_READ);
    ASSERT_NE(h, nullptr);
    unsigned char small[64];
    EXPECT_EQ(file_read(h, small, sizeof small), 0u);
    EXPECT_TRUE(file_read_failed(h));
    file_close(h);
    h = file_open("gamefs/file", FILE_READ);
    std::vector<unsigned char> large(3 * FILE_BUFFER_SIZE);
    EXPECT_EQ(file_read(h, large.data(), large.size()), 0u);
    EXPECT_TRUE(file_read_failed(h));
    file_close(h);
    EXPECT_EQ(vfs_hash_file("file"), 1u) << "the hash of no bytes read";
    PHYSFS_deinit();
}

// A data archive that lies, or a named pipe in its place, is not mounted: the seven folders are.
TEST(VfsStart, ADataArchiveThatLiesIsPassedOverForTheSevenFolders) {
    for (bool pipe : {false, true}) {
        SCOPED_TRACE(pipe ? "a named pipe" : "a lying archive");
        DataTree tree;
        const std::string archive = tree.base() + "/tarvine.dat";
        if (pipe) {
            ASSERT_EQ(mkfifo(archive.c_str(), 0600), 0);
        } else {
            zipforge::Archive lying;
            lying.zip64_end = true;
            lying.entries = {zipforge::stored("system/scenes", "end\n")};
            lying.entries[0].zip64 = true;
            lying.entries[0].claim_compressed = lying.entries[0].claim_uncompressed = uint64_t{1} << 63;
            vektest::write_file(archive, zipforge::build(lying));
        }
        tree.start();
        EXPECT_EQ(read_game("levels/one.vek"), "level one");
        EXPECT_EQ(read_game("system/scenes"), "level one \"One\"\nend\n");
        vfs_deinit();
    }
}

TEST(VfsNative, AbsolutePathsOpenOnlyWhileTheNativeRootIsMounted) {
    DataTree tree;
    tree.start();
    const std::string path = tree.root() + "/native.vek";
    vektest::write_file(path, "n");
    EXPECT_EQ(file_open_native(path.c_str(), FILE_READ), nullptr);
    vfs_mount_drives();
    FileHandle *h = file_open_native(path.c_str(), FILE_READ);
    ASSERT_NE(h, nullptr);
    file_close(h);
    const std::string written = tree.root() + "/written.vek";
    h = file_open_native(written.c_str(), FILE_WRITE);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(file_write(h, "w", 1), 0);
    file_close(h);
    EXPECT_EQ(vektest::read_file(written), "w");
    vfs_unmount_drives();
    EXPECT_EQ(file_open_native(path.c_str(), FILE_READ), nullptr);
}

// The editor's Save takes the names its Load takes, in every part of the path: no "..", ".", ":" or
// back-slash anywhere, so a typed "../x.vek" saves nowhere that a load of it would not read.
TEST(VfsNative, SaveAndLoadTakeTheSameNames) {
    DataTree tree;
    tree.start();
    const std::string folder = tree.root() + "/levels/";
    std::filesystem::create_directories(folder + "sub");
    const struct {
        const char *name;
        bool taken;
    } cases[] = {
        {"a.vek", true},     {"sub/a.vek", true},          {"sub//b.vek", true}, {"../a.vek", false},
        {"./a.vek", false},  {"sub/../a.vek", false},      {"..", false},        {"a:b.vek", false},
        {"a\\b.vek", false}, {"sub/.././../a.vek", false},
    };
    auto write = [](FileHandle *h, void *) { return file_write(h, "level", 5); };
    vfs_mount_drives();
    for (const auto &c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = folder + c.name;
        EXPECT_EQ(file_save_native_whole(path.c_str(), write, nullptr) == 0, c.taken);
        FileHandle *h = file_open_native(path.c_str(), FILE_READ);
        EXPECT_EQ(h != nullptr, c.taken);
        file_close(h);
    }
    vfs_unmount_drives();
    EXPECT_FALSE(vektest::file_exists(tree.root() + "/a.vek")) << "nothing saved above the folder";
    EXPECT_EQ(vektest::folder_names(folder), (std::vector<std::string>{"a.vek", "sub"}));
    EXPECT_EQ(vektest::folder_names(folder + "sub"), (std::vector<std::string>{"a.vek", "b.vek"}));
}

class VfsFiles : public testing::Test {
protected:
    DataTree tree;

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
    EXPECT_EQ(file_eof(h), 0);
    ASSERT_EQ(file_read_exact(h, bytes, 2), 0);
    EXPECT_EQ(std::string(bytes, 2), "ef");
    line = file_read_line(h);
    EXPECT_STREQ(line, "");
    std::free(line);
    std::string rest(big.size() + 1, '\0');
    ASSERT_EQ(file_read(h, rest.data(), rest.size()), rest.size());
    EXPECT_EQ(rest, big + "\n");
    line = file_read_line(h);
    EXPECT_STREQ(line, "last");
    std::free(line);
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
    ASSERT_TRUE(vektest::damage_zip_entry(mod, "system/damaged"));
    tree.start();
    vfs_add_mod(mod.c_str());
    vfs_mount_mods();
    FileHandle *h = file_open_game("system/damaged", FILE_READ);
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(file_read_failed(h), 0);
    EXPECT_EQ(file_read_line(h), nullptr);
    EXPECT_EQ(file_read_failed(h), 1);
    char byte;
    EXPECT_EQ(file_read(h, &byte, 1), 0u);
    EXPECT_EQ(file_read_exact(h, &byte, 1), 1);
    EXPECT_EQ(vfs_hash_file("system/damaged"), 1u);  // no bytes were read
    file_close(h);
    EXPECT_EQ(file_read_failed(nullptr), 0);
}

TEST_F(VfsFiles, HandlesRefuseTheWrongDirection) {
    tree.write("system/three", "abc");
    tree.start();
    FileHandle *r = file_open_game("system/three", FILE_READ);
    ASSERT_NE(r, nullptr);
    char buffer[8];
    EXPECT_EQ(file_read_exact(r, buffer, 2), 0);
    EXPECT_EQ(file_read_exact(r, buffer, 2), 1);  // one byte left
    EXPECT_EQ(file_eof(r), 1);
    EXPECT_EQ(file_write(r, "x", 1), -1);
    EXPECT_EQ(file_close(r), 0);

    FileHandle *w = file_open_save("savedata/bytes", FILE_WRITE);
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(file_write(w, "", 0), 0);
    EXPECT_EQ(file_write_u16le(w, 0x12345678), 0);
    EXPECT_EQ(file_write_u32le(w, 0xA1B2C3D4), 0);
    EXPECT_EQ(file_read(w, buffer, 4), 0u);
    EXPECT_EQ(file_read_exact(w, buffer, 1), 1);
    EXPECT_EQ(file_read_exact(w, buffer, 0), 0);
    char *line = file_read_line(w);
    EXPECT_STREQ(line, "");
    std::free(line);
    file_close(w);
    EXPECT_EQ(vektest::read_file(tree.pref() + "bytes"), std::string("\x78\x56\xD4\xC3\xB2\xA1", 6));

    EXPECT_EQ(file_read_exact(nullptr, buffer, 1), 1);
    EXPECT_EQ(file_read_exact(nullptr, buffer, 0), 0);
    EXPECT_EQ(file_read(nullptr, buffer, 1), 0u);
    EXPECT_EQ(file_write(nullptr, "x", 1), -1);
    EXPECT_EQ(file_eof(nullptr), 1);
    EXPECT_EQ(file_read_line(nullptr), nullptr);
    EXPECT_EQ(file_close(nullptr), 0);
}

}  // namespace
