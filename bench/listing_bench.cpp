// Listing a folder of 100,000 names that its archive gives in descending order: the game's listing,
// which gathers the names and sorts them once, beside PhysFS's own, which inserts each name into a
// sorted array as it comes (the square of the names).
#include <benchmark/benchmark.h>
#include <physfs.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "engine/core/paths.h"
#include "engine/core/vfs.h"
#include "shipped_data.h"
#include "tools/zip_forge.h"

namespace {

constexpr int LISTED_NAMES = 100000;
constexpr const char *LISTED_FOLDER = "gamefs/bench_listing";

void mount_names() {
    static bool mounted = false;
    if (mounted) return;
    mounted = true;
    bench_mount_shipped_data();
    zipforge::Archive zip;
    for (int i = LISTED_NAMES; i > 0; i--) zip.entries.push_back(zipforge::stored("bench_listing/" + std::to_string(i), ""));
    static const std::string path = std::string(std::getenv("HOME")) + "/listing.vekm";
    std::ofstream(path, std::ios::binary) << zipforge::build(zip);
    vfs_add_mod(path.c_str());
    vfs_mount_mods();
}

void BM_ListingTreeNames100k(benchmark::State &state) {
    mount_names();
    for (auto _ : state) {
        char **names = listing_tree_names(LISTED_FOLDER);
        benchmark::DoNotOptimize(names);
        std::free(names);
    }
}
BENCHMARK(BM_ListingTreeNames100k)->Unit(benchmark::kMillisecond);

void BM_PhysfsEnumerateFiles100k(benchmark::State &state) {
    mount_names();
    for (auto _ : state) {
        char **names = PHYSFS_enumerateFiles(LISTED_FOLDER);
        benchmark::DoNotOptimize(names);
        PHYSFS_freeList(names);
    }
}
BENCHMARK(BM_PhysfsEnumerateFiles100k)->Unit(benchmark::kMillisecond);

}  // namespace
