// Mounting a mod with one allocation failing, at each point in turn: the C library's allocator of this
// test program is wrapped so that the chosen allocation after the arming fails as it fails in the
// game, whoever asks (PhysFS, libzip, the archiver, the file system): told to the out-of-memory
// handler, which does not come back. Every point must end with fatal error 1 from wherever it came;
// never with the mod taken for a bad one, a thrown allocation failure, a hang or a signal. Each point
// runs in a child of its own.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <physfs.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "data_tree.h"
#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/memory_archive.h"
#include "engine/core/vfs.h"
#include "engine/core/zip_archive.h"
#include "engine/platform/allocation.h"
#include "vektest.h"

namespace {

using MallocFn = void *(*)(size_t);
using CallocFn = void *(*)(size_t, size_t);
using ReallocFn = void *(*)(void *, size_t);
using FreeFn = void (*)(void *);

// Plain data, set before any constructor runs: the allocator is called before this program's own
// start, and, under the address sanitizer, before the sanitizer's.
struct Allocator {
    MallocFn malloc;
    CallocFn calloc;
    ReallocFn realloc;
    FreeFn free;
    bool resolving;
    // Allocations still to pass before the one that fails; negative: none fails.
    long left;
    bool failed;
    size_t early_used;
    // What is asked for before the real functions can be found: while dlsym looks them up, and
    // while the sanitizer's run-time starts (when dlsym finds nothing yet).
    alignas(16) unsigned char early[1 << 20];
};

constinit Allocator allocator = {nullptr, nullptr, nullptr, nullptr, false, -1, false, 0, {}};

// The sanitizers' run-times call these before their own start (ThreadSanitizer's while it looks its
// own interceptors up), when their checks, or ThreadSanitizer's record of the calls, would fault.
#define UNCHECKED __attribute__((no_sanitize("address", "thread")))

// Looks the real functions up; false while they cannot be found yet.
UNCHECKED bool resolve() {
    if (allocator.resolving) return false;
    allocator.resolving = true;
    allocator.calloc = reinterpret_cast<CallocFn>(dlsym(RTLD_NEXT, "calloc"));
    allocator.malloc = reinterpret_cast<MallocFn>(dlsym(RTLD_NEXT, "malloc"));
    allocator.realloc = reinterpret_cast<ReallocFn>(dlsym(RTLD_NEXT, "realloc"));
    allocator.free = reinterpret_cast<FreeFn>(dlsym(RTLD_NEXT, "free"));
    allocator.resolving = false;
    return allocator.calloc && allocator.malloc && allocator.realloc && allocator.free;
}

UNCHECKED bool is_early(void *p) {
    return p >= static_cast<void *>(allocator.early) && p < static_cast<void *>(allocator.early + sizeof allocator.early);
}

UNCHECKED void *early_alloc(size_t n) {
    const size_t at = (allocator.early_used + 15) & ~size_t{15};
    if (at + n > sizeof allocator.early) return nullptr;
    allocator.early_used = at + n;
    return allocator.early + at;
}

// A request of no bytes never fails: the game's allocator passes those on as they come.
UNCHECKED bool this_one_fails(size_t n) {
    if (n == 0 || __atomic_load_n(&allocator.left, __ATOMIC_RELAXED) < 0) return false;
    if (__atomic_fetch_sub(&allocator.left, 1, __ATOMIC_RELAXED) != 0) return false;
    __atomic_store_n(&allocator.failed, true, __ATOMIC_RELAXED);
    errno = ENOMEM;
    allocation_failed(n);
    return true;
}

// Fails the allocation `skip` allocations from now, once.
void fail_after(long skip) {
    __atomic_store_n(&allocator.failed, false, __ATOMIC_RELAXED);
    __atomic_store_n(&allocator.left, skip, __ATOMIC_RELAXED);
}

// Whether the chosen allocation was asked for (and failed); no other fails from now on.
bool disarm() {
    __atomic_store_n(&allocator.left, -1, __ATOMIC_RELAXED);
    return __atomic_load_n(&allocator.failed, __ATOMIC_RELAXED);
}

}  // namespace

UNCHECKED bool ready() { return allocator.free || resolve(); }

extern "C" UNCHECKED void *malloc(size_t n) {
    if (!ready()) return early_alloc(n);
    return this_one_fails(n) ? nullptr : allocator.malloc(n);
}

extern "C" UNCHECKED void *calloc(size_t n, size_t size) {
    if (!ready()) return early_alloc(n * size);  // zeroed: static storage, never handed out twice
    return this_one_fails(n * size) ? nullptr : allocator.calloc(n, size);
}

extern "C" UNCHECKED void *realloc(void *p, size_t n) {
    if (!ready() || is_early(p)) {
        // Early blocks are not sized: copy what may be there, up to the end of the early room.
        void *grown = ready() ? allocator.malloc(n) : early_alloc(n);
        const size_t room = is_early(p) ? static_cast<size_t>(allocator.early + sizeof allocator.early -
                                                             static_cast<unsigned char *>(p))
                                        : 0;
        if (grown && p) std::memcpy(grown, p, std::min(n, room));
        return grown;
    }
    return this_one_fails(n) ? nullptr : allocator.realloc(p, n);
}

extern "C" UNCHECKED void free(void *p) {
    if (!p || is_early(p) || !ready()) return;
    allocator.free(p);
}

namespace {

using vektest::DataTree;

int scene_count() { return 3; }
const char *scene_level_name(int index) { return index == 0 ? "one" : index == 1 ? "mini_one" : nullptr; }

enum Outcome {
    PLAYED = 0,       // mounted and read: the handler came back
    NO_MEMORY = 1,    // fatal error 1
    BAD_MOD = 2,      // taken for a bad mod (fatal 3), or any other fatal error
    NOT_READ = 3,     // mounted, yet a file of it fails to read after the failure has passed
    NOT_REACHED = 4,  // the mount asked for fewer allocations
    THROWN = 121,     // an allocation failure thrown out of the file system
};

// Reads every file below `dir` whole through the file system.
bool read_all_below(const std::string &dir) {
    bool all = true;
    char **names = PHYSFS_enumerateFiles(dir.c_str());
    for (char **n = names; n && *n; n++) {
        const std::string path = dir + "/" + *n;
        PHYSFS_Stat st;
        if (!PHYSFS_stat(path.c_str(), &st)) return false;
        if (st.filetype == PHYSFS_FILETYPE_DIRECTORY) {
            all = read_all_below(path) && all;
            continue;
        }
        FileHandle *h = file_open(path.c_str(), FILE_READ);
        if (!h) return false;
        char buffer[4096];
        int64_t total = 0;
        for (size_t got; (got = file_read(h, buffer, sizeof buffer)) > 0;) total += static_cast<int64_t>(got);
        all = all && !file_read_failed(h) && total == st.filesize;
        (void)file_close(h);
    }
    PHYSFS_freeList(names);
    return all;
}

// A fatal error ends the child from inside its exit: one met inside PhysFS or libzip is not unwound
// through their C frames.
void end_with_outcome(int) {
    if (!disarm()) _exit(NOT_REACHED);
    _exit(std::string(app_fatal_message()) == "Ran out of memory." ? NO_MEMORY : BAD_MOD);
}

// Starts the file system over `tree`, then mounts `mod` with the allocation `skip` allocations into
// the mount failing.
int mount_failing(const DataTree &tree, const std::string &mod, long skip) {
    language_set_builtin_texts();
    vfs_set_scene_source(scene_count, scene_level_name);
    tree.start();
    app_set_exit_hook(end_with_outcome);
    vfs_add_mod(mod.c_str());
    fail_after(skip);
    vfs_mount_mods();
    if (!disarm()) return NOT_REACHED;
    return read_all_below("gamefs") ? PLAYED : NOT_READ;
}

// Mini Vek, the launcher's mod, as shipped; an archive made by the zip program; a folder mod.
TEST(MountAllocation, EachFailedAllocationWhileMountingAModIsFatalErrorOne) {
    DataTree tree;
    vektest::TempDir mods;
    const std::string zipped = mods.file("zipped.vekm");
    const std::string folder = mods.file("folder");
    std::filesystem::create_directories(folder + "/levels");
    vektest::write_file(folder + "/levels/one.vek", std::string(3000, 'z'));
    std::filesystem::create_directories(folder + "/system");
    vektest::write_file(folder + "/system/tweaks.ini", "[player]\njump = 1200\n");
    vektest::make_zip(folder, zipped);
    for (const std::string &mod : {std::string(VEK_OUTPUT_DIR) + "/minivek.vekm", zipped, folder}) {
        SCOPED_TRACE(mod);
        int points = 0;
        for (long skip = 0;; skip++) {
            const int outcome = vektest::run_with_headroom(size_t{1} << 30, [&] { return mount_failing(tree, mod, skip); });
            if (outcome == NOT_REACHED) break;
            points++;
            EXPECT_EQ(outcome, NO_MEMORY) << "allocation " << skip
                                          << " (0: played on, 2: a bad mod or another error, 3: a file failed to "
                                             "read, 121: thrown, -1: a signal)";
            ASSERT_LT(skip, 100000) << "the mount never ends";
        }
        EXPECT_GT(points, 0) << "no allocation failed in the mount";
    }
}

// A fatal error early in start-up shuts down what never started, memory perhaps nearly gone then
// (running out itself shuts nothing down): that shut-down asks for no memory at all.
TEST(MountAllocation, AShutDownOfWhatNeverStartedAsksForNoMemory) {
    const int outcome = vektest::run_with_headroom(size_t{1} << 30, [] {
        app_shutdown();
        app_set_exit_hook(end_with_outcome);
        fail_after(0);
        app_shutdown();
        return disarm() ? NO_MEMORY : NOT_REACHED;
    });
    EXPECT_EQ(outcome, NOT_REACHED) << "the shut-down allocated";
}

}  // namespace
