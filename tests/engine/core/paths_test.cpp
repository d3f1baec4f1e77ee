// Native paths: the path operations on POSIX paths, listings through the native mount, and the
// extension filter of the editor's file browser.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "data_tree.h"
#include "engine/core/paths.h"
#include "engine/core/vfs.h"
#include "vektest.h"

namespace {

using vektest::DataTree;

// The path functions wrapped here return strings freed with std::free; take copies one into a
// std::string first, so each EXPECT compares by value without a leak. s must not be null.
std::string take(char *s) {
    std::string copy = s;
    std::free(s);
    return copy;
}

// Copies the first count names; the listing keeps its own strings, so listing_free is still needed
// afterwards.
std::vector<std::string> names(char **items, int count) { return std::vector<std::string>(items, items + count); }

TEST(Paths, Operations) {
    // A trailing slash leaves an empty basename and a parent of the path without it ("/a/b/" gives
    // "/a/b"), and "//" has parent "/" yet is not the root.
    const struct {
        const char *path;
        const char *parent;
        const char *basename;
        int is_root;
    } cases[] = {
        {"/", "/", "", 1},
        {"/a", "/", "a", 0},
        {"/a/b", "/a", "b", 0},
        {"/a/b/", "/a/b", "", 0},
        {"name", "n", "name", 0},
        {"a\\b", "a", "a\\b", 0},  // a back-slash is an ordinary character
        {"//", "/", "", 0},
    };
    for (const auto &c : cases) {
        // Only path_parent's result is freed, through take; path_basename's is compared as
        // returned.
        EXPECT_EQ(take(path_parent(c.path)), c.parent) << c.path;
        EXPECT_STREQ(path_basename(c.path), c.basename) << c.path;
        EXPECT_EQ(path_is_drive(c.path), c.is_root) << c.path;
    }
    // A folder's trailing slash is not doubled, an empty or null folder joins under "/", and a
    // null name still adds the separator ("/x" gives "/x/").
    const struct {
        const char *folder;
        const char *name;
        const char *joined;
    } joins[] = {
        {"/home/x", "a.vek", "/home/x/a.vek"}, {"/home/x/", "a.vek", "/home/x/a.vek"}, {"/", "a", "/a"},
        {"", "a", "/a"},                      {nullptr, "a", "/a"},                   {"/x", nullptr, "/x/"},
    };
    for (const auto &j : joins) EXPECT_EQ(take(path_join(j.folder, j.name)), j.joined) << j.joined;
}

TEST(Paths, FilterKeepsTheExtensionInAnyCase) {
    DirListing *listing = static_cast<DirListing *>(std::calloc(1, sizeof(DirListing)));
    const char *files[] = {"a.vek", "B.VEK", "c.Vek", "d.vekr", "vek", "e.txt", ".vek"};
    listing->file_count = 7;
    listing->files = static_cast<char **>(std::calloc(7, sizeof(char *)));
    for (int i = 0; i < 7; i++) listing->files[i] = strdup(files[i]);
    listing->dir_count = 1;
    listing->dirs = static_cast<char **>(std::calloc(1, sizeof(char *)));
    listing->dirs[0] = strdup("sub");
    // Filters in place and returns the same listing: files ending in ".vek" in any case, ".vek"
    // itself included, keep their order, while "d.vekr", "vek" and "e.txt" go; the one folder is
    // untouched.
    EXPECT_EQ(listing_filter_ext(listing, ".vek"), listing);
    EXPECT_EQ(names(listing->files, listing->file_count), (std::vector<std::string>{"a.vek", "B.VEK", "c.Vek", ".vek"}));
    EXPECT_EQ(listing->dir_count, 1);
    listing_free(listing);
}

TEST(Paths, ListingsGoThroughTheNativeMountSorted) {
    DataTree tree;
    tree.start();
    const std::string folder = tree.root() + "/browse";
    std::filesystem::create_directories(folder + "/Zdir");
    std::filesystem::create_directories(folder + "/adir");
    for (const char *name : {"b", "A", "a", "a:b.vek"}) vektest::write_file(folder + "/" + name, "x");

    // Before vfs_mount_drives, a real folder reads as an empty listing, not null.
    DirListing *before = listing_read_dir(folder.c_str());
    EXPECT_EQ(before->dir_count + before->file_count, 0);  // not mounted: nothing
    listing_free(before);

    vfs_mount_drives();
    DirListing *listing = listing_read_dir((folder + "/").c_str());
    // Byte-wise order puts capitals first: "Zdir" before "adir", and "a" before "a:b.vek", of
    // which it is a prefix.
    EXPECT_EQ(names(listing->dirs, listing->dir_count), (std::vector<std::string>{"Zdir", "adir"}));
    EXPECT_EQ(names(listing->files, listing->file_count), (std::vector<std::string>{"A", "a", "a:b.vek", "b"}));
    listing_free(listing);
    const std::string odd = folder + "/a:b.vek";
    EXPECT_EQ(file_open_native(odd.c_str(), FILE_READ), nullptr);  // listed, but it does not open

    // A folder that does not exist also gives an empty listing.
    DirListing *missing = listing_read_dir((folder + "/none").c_str());
    EXPECT_EQ(missing->dir_count + missing->file_count, 0);
    listing_free(missing);

    DirListing *places = listing_drives();
    EXPECT_EQ(names(places->dirs, places->dir_count), (std::vector<std::string>{"/", tree.home()}));
    EXPECT_EQ(places->file_count, 0);
    for (int i = 0; i < places->dir_count; i++) {
        DirListing *root = listing_read_dir(places->dirs[i]);
        EXPECT_GT(root->dir_count + root->file_count, 0) << places->dirs[i];
        listing_free(root);
    }
    listing_free(places);
    vfs_unmount_drives();
}

// A folder of the tree lists every name once, whichever mounts hold it (the game data, a folder mod,
// a zip whose directory runs in descending order), sorted byte-wise; nothing before the start.
TEST(Paths, TreeListingsMergeTheMountsSortedOnce) {
    // Before tree.start the call gives null rather than an empty array.
    EXPECT_EQ(listing_tree_names("gamefs/graphics"), nullptr);
    DataTree tree;
    tree.write("graphics/x/b", "");
    tree.write("graphics/x/A", "");
    tree.start();
    const std::string folder = tree.root() + "/mod";
    for (const char *name : {"b", "c"}) vektest::write_file(folder + "/graphics/x/" + name, "");
    zipforge::Archive zip;
    // The zip lists its entries in descending order, so the expected result cannot come from the
    // archive's own order.
    for (const char *name : {"graphics/x/d", "graphics/x/a", "graphics/x/B"}) zip.entries.push_back(zipforge::stored(name, ""));
    const std::string zip_path = tree.root() + "/mod.vekm";
    vektest::write_file(zip_path, zipforge::build(zip));
    vfs_add_mod(folder.c_str());
    vfs_add_mod(zip_path.c_str());
    vfs_mount_mods();

    // Game data holds b and A, the folder mod b and c, the zip d, a and B: "b" comes back once and
    // everything sorts byte-wise.
    char **listed = listing_tree_names("gamefs/graphics/x");
    ASSERT_NE(listed, nullptr);
    std::vector<std::string> got;
    // The array ends at a null pointer.
    for (char **n = listed; *n; n++) got.push_back(*n);
    std::free(listed);
    EXPECT_EQ(got, (std::vector<std::string>{"A", "B", "a", "b", "c", "d"}));
    // A folder found in no mount gives only the terminator, not null.
    char **none = listing_tree_names("gamefs/graphics/none");
    ASSERT_NE(none, nullptr);
    EXPECT_EQ(none[0], nullptr);
    std::free(none);
}

TEST(Paths, SaveFolderBehindTheMount) {
    // Null until the tree starts; after that, the real path of the save folder is the tree's pref
    // folder.
    EXPECT_EQ(path_savedata_real(), nullptr);
    DataTree tree;
    tree.start();
    EXPECT_EQ(take(path_savedata_real()), tree.pref());
}

}  // namespace
