// The player's three folders and the write path over a small data tree: where each writer lands, the
// folders made again, a save that replaces its file whole or leaves the old one, and the links a
// player's file may be.
#include "engine/core/vfs.h"

#include <gtest/gtest.h>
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
#include "engine/core/settings.h"
#include "engine/media/image.h"
#include "engine/media/video.h"
#include "vektest.h"
#include "vfs_test_support.h"

namespace {

using vektest::AppExit;
using vektest::DataTree;
using vektest::ExitThrows;
using vfstest::read_game;
using vfstest::read_save;
using vfstest::read_whole;

bool write_save(const char *path, const std::string &text) {
    FileHandle *h = file_open_save(path, FILE_WRITE);
    if (!h) return false;
    const bool ok = file_write(h, text.data(), text.size()) == 0;
    return file_close(h) == 0 && ok;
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
}  // namespace
