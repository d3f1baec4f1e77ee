// The executable's own malloc family, in front of the C library's: a request the allocator cannot
// meet goes to the failure handler (engine/platform/allocation.h), so that a library which uses what
// malloc gives without looking (libvorbis does, on the sound decoding threads) ends the game with
// its out-of-memory error instead of a fault. Linked into the game executable only, never into the
// tests or the tools, and not at all in the sanitizer builds, whose run-times own the allocator.
//
// Each call is handed to the next allocator in the lookup order (dlsym with RTLD_NEXT), not to the
// C library by name: an allocator preloaded in front of the C library (a test's failing one) stays
// the one that answers. Whatever is asked for while dlsym finds them comes from a small static
// arena, never freed.
#include <dlfcn.h>
#include <unistd.h>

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

// Plain data, constant-initialised: the allocator is called before any constructor runs.
struct Next {
    MallocFn malloc;
    CallocFn calloc;
    ReallocFn realloc;
    FreeFn free;
    PosixMemalignFn posix_memalign;
    MemalignFn aligned_alloc;
    MemalignFn memalign;
    bool ready;
    bool resolving;
    size_t early_used;
    alignas(16) unsigned char early[1 << 16];
};

constinit Next next = {};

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
    next.resolving = false;
    next.ready = next.malloc && next.calloc && next.realloc && next.free && next.posix_memalign &&
                 next.aligned_alloc && next.memalign;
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

void *checked(void *p, size_t n) {
    if (!p) allocation_failed(n);
    return p;
}

}  // namespace

extern "C" void *malloc(size_t n) {
    if (!resolve()) return early_alloc(n);
    return checked(next.malloc(n), n);
}

extern "C" void *calloc(size_t count, size_t size) {
    if (!resolve()) {
        size_t n;
        if (__builtin_mul_overflow(count, size, &n)) return nullptr;
        return early_alloc(n);
    }
    // An impossible size is as much a failed allocation as an exhausted memory.
    size_t n;
    const bool too_large = __builtin_mul_overflow(count, size, &n);
    return checked(next.calloc(count, size), too_large ? SIZE_MAX : n);
}

extern "C" void *realloc(void *p, size_t n) {
    if (!resolve() || is_early(p)) {
        // An early block's size is not kept: copy what may be there, up to the arena's end.
        void *grown = resolve() ? checked(next.malloc(n), n) : early_alloc(n);
        if (grown && p) {
            const size_t room = static_cast<size_t>(next.early + sizeof next.early - static_cast<unsigned char *>(p));
            std::memmove(grown, p, n < room ? n : room);
        }
        return grown;
    }
    // realloc(p, 0) frees p and may give null: no failure.
    return checked(next.realloc(p, n), n);
}

extern "C" void *reallocarray(void *p, size_t count, size_t size) {
    size_t n;
    if (__builtin_mul_overflow(count, size, &n)) {
        allocation_failed(SIZE_MAX);
        errno = ENOMEM;
        return nullptr;
    }
    return realloc(p, n);
}

extern "C" void free(void *p) {
    if (!p || is_early(p) || !resolve()) return;
    next.free(p);
}

extern "C" int posix_memalign(void **out, size_t alignment, size_t n) {
    if (!resolve()) return ENOMEM;
    const int result = next.posix_memalign(out, alignment, n);
    // EINVAL (an alignment that is no power of two) is the caller's fault, not memory's.
    if (result == ENOMEM) allocation_failed(n);
    return result;
}

extern "C" void *aligned_alloc(size_t alignment, size_t n) {
    if (!resolve()) return nullptr;
    void *p = next.aligned_alloc(alignment, n);
    if (!p && errno == ENOMEM) allocation_failed(n);
    return p;
}

extern "C" void *memalign(size_t alignment, size_t n) {
    if (!resolve()) return nullptr;
    void *p = next.memalign(alignment, n);
    if (!p && errno == ENOMEM) allocation_failed(n);
    return p;
}

extern "C" void *valloc(size_t n) { return memalign(static_cast<size_t>(sysconf(_SC_PAGESIZE)), n); }

extern "C" void *pvalloc(size_t n) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    if (n > SIZE_MAX - page) {
        allocation_failed(SIZE_MAX);
        errno = ENOMEM;
        return nullptr;
    }
    return memalign(page, n ? (n + page - 1) & ~(page - 1) : page);
}
