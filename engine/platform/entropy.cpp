// The operating system's randomness. One getrandom call is all a start-up pays: a key of a few
// bytes needs no more, and GRND_NONBLOCK keeps a machine that has just booted (whose generator may
// not be seeded yet) from holding the game back; /dev/urandom gives what the kernel has then.
#include "engine/platform/entropy.h"

#include <fcntl.h>
#include <sys/random.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstring>

namespace {

// Reads until `size` bytes are in, through `read` (a system call's form: bytes read, or -1).
template <typename Read>
bool filled(unsigned char *out, size_t size, Read read) {
    while (size > 0) {
        const ssize_t got = read(out, size);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        out += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool from_getrandom(unsigned char *out, size_t size) {
    return filled(out, size, [](unsigned char *at, size_t n) { return getrandom(at, n, GRND_NONBLOCK); });
}

bool from_urandom(unsigned char *out, size_t size) {
    const int fd = open("/dev/urandom", O_RDONLY | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) return false;
    const bool ok = filled(out, size, [fd](unsigned char *at, size_t n) { return read(fd, at, n); });
    close(fd);
    return ok;
}

// splitmix64's step: spreads whatever differs between runs over every bit.
uint64_t mixed(uint64_t x) {
    x += 0x9e3779b97f4a7c15ull;
    x = (x ^ (x >> 30)) * 0xbf58476d1ce4e5b9ull;
    x = (x ^ (x >> 27)) * 0x94d049bb133111ebull;
    return x ^ (x >> 31);
}

void from_circumstances(unsigned char *out, size_t size) {
    timespec now = {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    timespec wall = {};
    clock_gettime(CLOCK_REALTIME, &wall);
    int on_stack = 0;
    uint64_t state = mixed(static_cast<uint64_t>(now.tv_sec) * 1000000000ull + static_cast<uint64_t>(now.tv_nsec));
    state = mixed(state ^ (static_cast<uint64_t>(wall.tv_sec) * 1000000000ull + static_cast<uint64_t>(wall.tv_nsec)));
    state = mixed(state ^ static_cast<uint64_t>(getpid()));
    state = mixed(state ^ reinterpret_cast<uintptr_t>(&on_stack));
    state = mixed(state ^ reinterpret_cast<uintptr_t>(&from_circumstances));
    for (size_t i = 0; i < size; i += sizeof state) {
        state = mixed(state);
        std::memcpy(out + i, &state, size - i < sizeof state ? size - i : sizeof state);
    }
}

}  // namespace

void platform_entropy(void *out, size_t size) {
    unsigned char *bytes = static_cast<unsigned char *>(out);
    if (from_getrandom(bytes, size) || from_urandom(bytes, size)) return;
    from_circumstances(bytes, size);
}
