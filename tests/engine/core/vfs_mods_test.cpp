// Mods over a small data tree: folder and zip mods over the game's files, their tuning files and
// content hashes, zip64 and large archives, what a mod's folder may hold and the caps of its files.
#include "engine/core/vfs.h"

#include <gtest/gtest.h>
#include <physfs.h>
#include <sys/stat.h>
#include <unistd.h>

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
}  // namespace
