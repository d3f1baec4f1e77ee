// Files held in memory. The release takes only the pointer (the form PhysFS calls back with when it
// lets a memory archive go), so the sizes and kinds are kept here.
#include "engine/platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <mutex>
#include <vector>

namespace {

struct Held {
    void *data;
    size_t size;
    bool mapped;  // else a heap copy
};

struct MappedState {
    std::mutex lock;
    std::vector<Held> held;
};

MappedState files;

// An open descriptor of the regular, non-empty file `path` and its size, or -1.
int open_regular(const char *path, size_t *size) {
    if (!path) return -1;
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size <= 0) {
        close(fd);
        return -1;
    }
    *size = static_cast<size_t>(st.st_size);
    return fd;
}

bool read_all(int fd, unsigned char *out, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t got = read(fd, out + done, size - done);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        done += static_cast<size_t>(got);
    }
    return true;
}

void drop(const Held &h) {
    if (h.mapped)
        munmap(h.data, h.size);
    else
        std::free(h.data);
}

void *keep(const Held &h) {
    const std::lock_guard<std::mutex> guard(files.lock);
    try {
        files.held.push_back(h);
    } catch (...) {
        drop(h);
        return nullptr;
    }
    return h.data;
}

}  // namespace

void *mapped_file_map(const char *path, size_t *size) {
    size_t length = 0;
    const int fd = open_regular(path, &length);
    if (fd < 0) return nullptr;
    void *data = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (data == MAP_FAILED) return nullptr;
    void *kept = keep({data, length, true});
    if (kept) *size = length;
    return kept;
}

void *mapped_file_copy(const char *path, size_t max_size, size_t *size) {
    size_t length = 0;
    const int fd = open_regular(path, &length);
    if (fd < 0) return nullptr;
    void *data = length <= max_size ? std::malloc(length) : nullptr;
    const bool whole = data && read_all(fd, static_cast<unsigned char *>(data), length);
    close(fd);
    if (!whole) {
        std::free(data);
        return nullptr;
    }
    void *kept = keep({data, length, false});
    if (kept) *size = length;
    return kept;
}

void mapped_file_release(void *data) {
    if (!data) return;
    const std::lock_guard<std::mutex> guard(files.lock);
    for (size_t i = 0; i < files.held.size(); i++) {
        if (files.held[i].data != data) continue;
        drop(files.held[i]);
        files.held[i] = files.held.back();
        files.held.pop_back();
        return;
    }
}
