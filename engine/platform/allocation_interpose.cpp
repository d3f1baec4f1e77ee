// The executable's own malloc family, in front of the C library's: a request the allocator cannot
// meet goes to the failure handler (engine/platform/allocation.h), so that a library which uses what
// malloc gives without looking (libvorbis does, on the sound decoding threads) ends the game with
// its out-of-memory error instead of a fault. Linked into the game executable only, never into the
// tests or the tools, and not at all in the sanitizer builds, whose run-times own the allocator.
//
// It also holds the game to ALLOCATION_CEILING: every block is counted by the size the next allocator
// gave it (malloc_usable_size and the header, the same figure when it is freed), so whatever builds
// up (a level's objects, decoded images, a library's tables) is refused as an exhausted allocator is
// once the blocks held together would pass the ceiling. A block is counted as it is made and handed
// back at once when it would pass the ceiling (a growth and an aligned block are reserved before they
// are made), so threads together never keep more than it.
//
// The count is one shared atomic, but a thread does not touch it for every block: it takes a
// reservation from it in batches and counts its blocks against that, handing back what it holds
// beyond two batches, and all of it when it ends. What the threads hold in reserve is counted as
// held, so the blocks never pass the ceiling; a request is refused at most THREAD_RESERVE_MAX bytes
// a thread below it (the other threads' reserves), a few megabytes at most of the gigabyte.
//
// Each call is handed to the next allocator in the lookup order (dlsym with RTLD_NEXT), not to the
// C library by name: an allocator preloaded in front of the C library (a test's failing one) stays
// the one that answers. Whatever is asked for while dlsym finds them comes from a small static
// arena, never freed and never counted.
#include <dlfcn.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "engine/platform/allocation.h"

namespace {

using MallocFn = void *(*)(size_t);
using CallocFn = void *(*)(size_t, size_t);
using ReallocFn = void *(*)(void *, size_t);
using FreeFn = void (*)(void *);
using PosixMemalignFn = int (*)(void **, size_t, size_t);
using MemalignFn = void *(*)(size_t, size_t);
using UsableSizeFn = size_t (*)(void *);

// Plain data, constant-initialised: the allocator is called before any constructor runs.
struct Next {
    MallocFn malloc;
    CallocFn calloc;
    ReallocFn realloc;
    FreeFn free;
    PosixMemalignFn posix_memalign;
    MemalignFn aligned_alloc;
    MemalignFn memalign;
    UsableSizeFn usable_size;
    // Whose destructor hands an ending thread's reserve back; without it every thread counts on the
    // shared atomic alone.
    pthread_key_t thread_key;
    bool thread_key_made;
    bool ready;
    bool resolving;
    size_t early_used;
    alignas(16) unsigned char early[1 << 16];
};

constinit Next next = {};

// The bytes the counted blocks and the threads' reserves hold. Signed: a free of a block that was
// never counted (none should be) makes it smaller, never a refusal of everything after it.
constinit std::atomic<int64_t> held{0};

constexpr int64_t CEILING = static_cast<int64_t>(ALLOCATION_CEILING);

// A thread's reserve is taken in batches of THREAD_BATCH and never exceeds THREAD_RESERVE_MAX.
constexpr int64_t THREAD_BATCH = int64_t{64} << 10;
constexpr int64_t THREAD_RESERVE_MAX = 2 * THREAD_BATCH;

// Plain data in each thread's own storage: no allocation, no constructor, nothing to destroy.
struct Reserve {
    int64_t bytes;
    // The key's destructor hands the reserve back when the thread ends; marked once it is set.
    bool registered;
    // Ended (or never registered): the thread counts on the shared atomic alone from then on.
    bool shared_only;
};
constinit thread_local Reserve reserve_of_thread = {};

// Counts `n` more bytes on the shared count if they fit under the ceiling with what is held.
bool take_shared(int64_t n) {
    if (held.fetch_add(n, std::memory_order_relaxed) <= CEILING - n) return true;
    held.fetch_sub(n, std::memory_order_relaxed);
    return false;
}

// The thread's reserve goes back to the shared count; whatever the thread still frees or asks for
// on its way out (another key's destructor) counts there directly.
void thread_ends(void *) {
    Reserve &r = reserve_of_thread;
    r.shared_only = true;
    held.fetch_sub(r.bytes, std::memory_order_relaxed);
    r.bytes = 0;
}

// A thread's first count: its reserve is used only once the key will hand it back at its end.
Reserve &thread_reserve() {
    Reserve &r = reserve_of_thread;
    if (r.registered || r.shared_only) return r;
    // Marked first: setting the key may allocate, and that allocation comes back here.
    r.registered = true;
    if (!next.thread_key_made || pthread_setspecific(next.thread_key, &r) != 0) r.shared_only = true;
    return r;
}

// Counts `n` more bytes if they fit under the ceiling with what is held: from the thread's reserve,
// which takes another batch from the shared count when it runs short (only what is missing, near
// the ceiling).
bool reserve(size_t n) {
    if (n > ALLOCATION_CEILING) return false;
    const auto bytes = static_cast<int64_t>(n);
    Reserve &r = thread_reserve();
    if (r.shared_only) return take_shared(bytes);
    if (r.bytes >= bytes) {
        r.bytes -= bytes;
        return true;
    }
    const int64_t missing = bytes - r.bytes;
    if (take_shared(missing + THREAD_BATCH)) {
        r.bytes = THREAD_BATCH;
        return true;
    }
    if (!take_shared(missing)) return false;
    r.bytes = 0;
    return true;
}

// Hands `n` counted bytes back: to the thread's reserve, whose part past its bound goes back to the
// shared count.
void release_bytes(int64_t n) {
    Reserve &r = thread_reserve();
    if (r.shared_only) {
        held.fetch_sub(n, std::memory_order_relaxed);
        return;
    }
    r.bytes += n;
    if (r.bytes > THREAD_RESERVE_MAX) {
        held.fetch_sub(r.bytes - THREAD_BATCH, std::memory_order_relaxed);
        r.bytes = THREAD_BATCH;
    }
}

void release(size_t n) { release_bytes(static_cast<int64_t>(n)); }

// Counts a change of `n` bytes (either sign) in a block already made: counted even past the ceiling,
// since the block exists (the allocator's rounding of a size already reserved, a few bytes).
void count_change(int64_t n) {
    if (n <= 0) {
        if (n < 0) release_bytes(-n);
        return;
    }
    Reserve &r = thread_reserve();
    if (!r.shared_only && r.bytes >= n) {
        r.bytes -= n;
        return;
    }
    held.fetch_add(n, std::memory_order_relaxed);
}

template <typename Fn>
Fn find(const char *name) {
    return reinterpret_cast<Fn>(dlsym(RTLD_NEXT, name));
}

// The first call resolves the next allocator, on the one thread that runs before main.
bool resolve() {
    if (next.ready) return true;
    if (next.resolving) return false;
    next.resolving = true;
    next.malloc = find<MallocFn>("malloc");
    next.calloc = find<CallocFn>("calloc");
    next.realloc = find<ReallocFn>("realloc");
    next.free = find<FreeFn>("free");
    next.posix_memalign = find<PosixMemalignFn>("posix_memalign");
    next.aligned_alloc = find<MemalignFn>("aligned_alloc");
    next.memalign = find<MemalignFn>("memalign");
    next.usable_size = find<UsableSizeFn>("malloc_usable_size");
    next.thread_key_made = pthread_key_create(&next.thread_key, thread_ends) == 0;
    next.resolving = false;
    next.ready = next.malloc && next.calloc && next.realloc && next.free && next.posix_memalign &&
                 next.aligned_alloc && next.memalign && next.usable_size;
    return next.ready;
}

bool is_early(const void *p) {
    const auto *b = static_cast<const unsigned char *>(p);
    return b >= next.early && b < next.early + sizeof next.early;
}

// Zeroed already: static storage, each byte handed out once.
void *early_alloc(size_t n) {
    const size_t at = (next.early_used + 15) & ~size_t{15};
    if (n > sizeof next.early - at) {
        errno = ENOMEM;
        return nullptr;
    }
    next.early_used = at + n;
    return next.early + at;
}

// What a block takes: the bytes it may use and the allocator's header beside them, so that what is
// counted is what the heap holds however small the blocks are (ten million objects of a hundred
// bytes each carry 80 MB of headers).
constexpr int64_t BLOCK_HEADER = 2 * sizeof(size_t);

int64_t usable(void *p) { return static_cast<int64_t>(next.usable_size(p)) + BLOCK_HEADER; }

void *failed(size_t n) {
    allocation_failed(n);
    errno = ENOMEM;
    return nullptr;
}

// A block the next allocator made for a request of `n` reserved bytes: counted by its real size from
// now on.
void *counted(void *p, size_t n) {
    count_change(usable(p) - static_cast<int64_t>(n));
    return p;
}

// The common requests, counted once made: a block that would pass the ceiling is handed back at once.
void *kept(void *p, size_t n) {
    if (!p) return failed(n);
    const int64_t size = usable(p);
    if (reserve(static_cast<size_t>(size))) return p;
    next.free(p);
    return failed(n);
}

}  // namespace

// No request larger than the ceiling reaches the next allocator.
extern "C" void *malloc(size_t n) {
    if (!resolve()) return early_alloc(n);
    if (n > ALLOCATION_CEILING) return failed(n);
    return kept(next.malloc(n), n);
}

extern "C" void *calloc(size_t count, size_t size) {
    if (!resolve()) {
        size_t n;
        if (__builtin_mul_overflow(count, size, &n)) return nullptr;
        return early_alloc(n);
    }
    // An impossible size is as much a failed allocation as an exhausted memory.
    size_t n;
    if (__builtin_mul_overflow(count, size, &n)) return failed(SIZE_MAX);
    if (n > ALLOCATION_CEILING) return failed(n);
    return kept(next.calloc(count, size), n);
}

extern "C" void *realloc(void *p, size_t n) {
    if (!resolve() || is_early(p)) {
        // An early block's size is not kept: copy what may be there, up to the arena's end.
        void *grown = resolve() ? malloc(n) : early_alloc(n);
        if (grown && p) {
            const size_t room = static_cast<size_t>(next.early + sizeof next.early - static_cast<unsigned char *>(p));
            std::memmove(grown, p, n < room ? n : room);
        }
        return grown;
    }
    if (!p) return malloc(n);
    // Only the growth is reserved; the block is counted by its new size once it changed.
    const int64_t old = usable(p);
    const size_t growth = n > static_cast<uint64_t>(old) ? n - static_cast<size_t>(old) : 0;
    if (!reserve(growth)) return failed(n);
    void *moved = next.realloc(p, n);
    if (!moved) {
        release(growth);
        if (n != 0) return failed(n);
        // realloc(p, 0) frees p and gives null: no failure.
        release(static_cast<size_t>(old));
        return nullptr;
    }
    count_change(usable(moved) - old - static_cast<int64_t>(growth));
    return moved;
}

extern "C" void *reallocarray(void *p, size_t count, size_t size) {
    size_t n;
    if (__builtin_mul_overflow(count, size, &n)) return failed(SIZE_MAX);
    return realloc(p, n);
}

extern "C" void free(void *p) {
    if (!p || is_early(p) || !resolve()) return;
    release(usable(p));
    next.free(p);
}

// An aligned block of `n` bytes from `make`, which gives null and an error number on failure: a bad
// alignment (EINVAL) is the caller's fault, not memory's, and only gives the reservation back.
template <typename Make>
int aligned(size_t n, void **out, Make make) {
    if (!reserve(n)) {
        allocation_failed(n);
        return ENOMEM;
    }
    void *p = nullptr;
    const int result = make(&p);
    if (result == 0 && p) {
        *out = counted(p, n);
        return 0;
    }
    release(n);
    if (result == ENOMEM) allocation_failed(n);
    if (result == 0) *out = p;  // a request of 0 bytes may give null
    return result;
}

extern "C" int posix_memalign(void **out, size_t alignment, size_t n) {
    if (!resolve()) return ENOMEM;
    return aligned(n, out, [&](void **p) { return next.posix_memalign(p, alignment, n); });
}

// The two that answer through errno.
template <typename Make>
void *aligned_or_null(size_t n, Make make) {
    void *p = nullptr;
    const int result = aligned(n, &p, [&](void **made) {
        const int saved = errno;
        *made = make();
        const int error = *made ? 0 : errno;
        errno = saved;
        return error;
    });
    if (result != 0) errno = result;
    return result == 0 ? p : nullptr;
}

extern "C" void *aligned_alloc(size_t alignment, size_t n) {
    if (!resolve()) return nullptr;
    return aligned_or_null(n, [&] { return next.aligned_alloc(alignment, n); });
}

extern "C" void *memalign(size_t alignment, size_t n) {
    if (!resolve()) return nullptr;
    return aligned_or_null(n, [&] { return next.memalign(alignment, n); });
}

extern "C" void *valloc(size_t n) { return memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), n); }

extern "C" void *pvalloc(size_t n) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (n > SIZE_MAX - page) return failed(SIZE_MAX);
    return memalign(page, n ? (n + page - 1) & ~(page - 1) : page);
}
