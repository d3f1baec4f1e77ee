// Archives mounted from memory: files read from them with positions of their own, and the memory
// released exactly once, when PhysFS lets the archive go and no file of it is open any more.
#include <gtest/gtest.h>
#include <physfs.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "data_tree.h"
#include "engine/core/memory_archive.h"
#include "engine/core/zip_archive.h"
#include "vektest.h"

namespace {

// Counts calls of the release function; each test starts it at zero, so a count of one after
// unmount means the memory was released exactly once.
int releases = 0;
void count_release(void *data) {
    releases++;
    std::free(data);
}

// Copies into malloc'd memory so count_release can free it with std::free; a failed mount leaves
// the copy for the test to free.
void *copy_to_heap(const std::string &bytes) {
    void *data = std::malloc(bytes.size());
    std::memcpy(data, bytes.data(), bytes.size());
    return data;
}

// Reads up to `n` bytes from the file's own current position; an error or end of file gives an
// empty string.
std::string read_some(PHYSFS_File *file, size_t n) {
    std::string text(n, '\0');
    const PHYSFS_sint64 got = PHYSFS_readBytes(file, text.data(), n);
    text.resize(got > 0 ? static_cast<size_t>(got) : 0);
    return text;
}

// SetUp needs PhysFS not yet started, then zips src (sub/a.txt, b.txt) and keeps the archive's
// bytes in `zip` for mounting from memory.
class MemoryArchive : public testing::Test {
protected:
    void SetUp() override {
        releases = 0;
        ASSERT_FALSE(PHYSFS_isInit());
        ASSERT_TRUE(PHYSFS_init(nullptr));
        ASSERT_TRUE(zip_archive_install());
        std::filesystem::create_directories(dir.file("src/sub"));
        vektest::write_file(dir.file("src/sub/a.txt"), "hello memory");
        vektest::write_file(dir.file("src/b.txt"), "second");
        vektest::make_zip(dir.file("src"), dir.file("x.zip"));
        zip = vektest::read_file(dir.file("x.zip"));
    }
    void TearDown() override {
        // The tests may shut PhysFS down themselves, so this only deinits if it is still running.
        if (PHYSFS_isInit()) PHYSFS_deinit();
    }
    vektest::TempDir dir;
    std::string zip;
};

TEST_F(MemoryArchive, FilesReadWithPositionsOfTheirOwnAndTheMemoryGoesWithTheLastOne) {
    ASSERT_TRUE(memory_archive_mount("x.zip", copy_to_heap(zip), zip.size(), count_release, "m", 1));
    EXPECT_STREQ(PHYSFS_getRealDir("m/sub/a.txt"), "x.zip");
    PHYSFS_File *a = PHYSFS_openRead("m/sub/a.txt");
    PHYSFS_File *again = PHYSFS_openRead("m/sub/a.txt");
    ASSERT_NE(a, nullptr);
    ASSERT_NE(again, nullptr);
    // Each handle keeps its own position: `a` stops after 5 bytes, `again` reads all 12, then `a`
    // goes on from byte 5 with " memory".
    EXPECT_EQ(read_some(a, 5), "hello");
    EXPECT_EQ(read_some(again, 100), "hello memory");
    EXPECT_EQ(read_some(a, 100), " memory");
    ASSERT_TRUE(PHYSFS_seek(a, 6));
    EXPECT_EQ(read_some(a, 100), "memory");
    PHYSFS_close(again);

    EXPECT_FALSE(PHYSFS_unmount("x.zip")) << "a file of it is still open";
    PHYSFS_close(a);
    // Closing the last file does not release the memory while the archive is still mounted.
    EXPECT_EQ(releases, 0);
    ASSERT_TRUE(PHYSFS_unmount("x.zip"));
    EXPECT_EQ(releases, 1);

    // Shutting PhysFS down with the archive mounted and a file open releases it as well.
    ASSERT_TRUE(memory_archive_mount("x.zip", copy_to_heap(zip), zip.size(), count_release, "m", 1));
    // This handle is left open on purpose: PHYSFS_deinit has to close it and still release the
    // memory once.
    ASSERT_NE(PHYSFS_openRead("m/b.txt"), nullptr);
    PHYSFS_deinit();
    EXPECT_EQ(releases, 2);
}

TEST_F(MemoryArchive, WhatIsNoArchiveIsNotMountedAndTheMemoryStaysTheCallers) {
    const std::string text = "no archive at all";
    void *data = copy_to_heap(text);
    EXPECT_FALSE(memory_archive_mount("x.zip", data, text.size(), count_release, "m", 1));
    EXPECT_EQ(releases, 0);
    EXPECT_EQ(PHYSFS_getMountPoint("x.zip"), nullptr);
    std::free(data);
}

// PhysFS's own allocator, failing the chosen allocation once: after the archiver took the archive,
// PhysFS destroys the i/o through it and says nothing; the memory must still be the caller's, freed
// once by the caller.
long physfs_allocations_left = -1;

void *failing_malloc(PHYSFS_uint64 n) {
    // Counts down to the failing call: with 2 left, two calls pass (2 to 1, 1 to 0) and the third
    // fails, leaving -1, so no later call fails.
    if (physfs_allocations_left >= 0 && physfs_allocations_left-- == 0) return nullptr;
    return std::malloc(n);
}
void *failing_realloc(void *p, PHYSFS_uint64 n) {
    if (physfs_allocations_left >= 0 && physfs_allocations_left-- == 0) return nullptr;
    return std::realloc(p, n);
}
void plain_free(void *p) { std::free(p); }

TEST_F(MemoryArchive, AnAllocationPhysFSFailsLeavesTheMemoryToTheCaller) {
    PHYSFS_deinit();
    const PHYSFS_Allocator failing = {nullptr, nullptr, failing_malloc, failing_realloc, plain_free};
    // PhysFS takes a new allocator only while it is not running, hence the deinit first.
    ASSERT_TRUE(PHYSFS_setAllocator(&failing));
    ASSERT_TRUE(PHYSFS_init(nullptr));
    ASSERT_TRUE(zip_archive_install());
    int failed_mounts = 0;
    for (long skip = 0; skip < 1000; skip++) {
        void *data = copy_to_heap(zip);
        releases = 0;
        physfs_allocations_left = skip;
        const bool mounted = memory_archive_mount("x.zip", data, zip.size(), count_release, "m", 1);
        // The counter goes below zero only once the failing allocation was asked for.
        const bool reached = physfs_allocations_left < 0;
        physfs_allocations_left = -1;
        if (mounted) {
            ASSERT_TRUE(PHYSFS_unmount("x.zip"));
            EXPECT_EQ(releases, 1);
            // The mount succeeded before reaching the failing allocation, so larger skips would
            // fail nothing either, and the sweep ends.
            if (!reached) break;
            continue;
        }
        failed_mounts++;
        EXPECT_EQ(releases, 0) << "allocation " << skip;
        std::free(data);
    }
    // At least one allocation point must have made the mount fail, or the sweep tested nothing.
    EXPECT_GT(failed_mounts, 0);
    PHYSFS_deinit();
    PHYSFS_setAllocator(nullptr);
}

}  // namespace
