// Files held in memory, or open for reading by position. The release takes only the pointer (the
// form PhysFS calls back with when it lets a memory archive go), so the sizes and kinds are kept here.
// Every open is non-blocking and checked afterwards for being a regular file: a named pipe put in a
// file's place after its kind was looked at cannot stop the program in `open`.
#include "engine/platform/mapped_file.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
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
    files.held.push_back(h);
    return h.data;
}

}  // namespace

void *mapped_file_map(const char *path, size_t *size) {
    uint64_t length = 0;
    const int fd = mapped_file_open(path, &length);
    if (fd < 0) return nullptr;
    void *data = mmap(nullptr, length, PROT_READ, MAP_PRIVATE, fd, 0);
    close(fd);
    if (data == MAP_FAILED) return nullptr;
    void *kept = keep({data, length, true});
    if (kept) *size = length;
    return kept;
}

void *mapped_file_copy(const char *path, size_t max_size, size_t *size) {
    uint64_t length = 0;
    const int fd = mapped_file_open(path, &length);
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

MappedKind mapped_file_kind(const char *path, uint64_t *size) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return MAPPED_MISSING;
    if (S_ISDIR(st.st_mode)) return MAPPED_FOLDER;
    if (!S_ISREG(st.st_mode)) return MAPPED_OTHER;
    if (size) *size = static_cast<uint64_t>(st.st_size);
    return MAPPED_REGULAR;
}

bool mapped_file_identity(const char *path, uint64_t *device, uint64_t *inode) {
    struct stat st;
    if (!path || stat(path, &st) != 0) return false;
    *device = static_cast<uint64_t>(st.st_dev);
    *inode = static_cast<uint64_t>(st.st_ino);
    return true;
}

int mapped_file_open(const char *path, uint64_t *size) {
    uint64_t length = 0;
    const int fd = mapped_file_open_reading(path, true, &length);
    if (fd < 0) return -1;
    if (length == 0) {
        close(fd);
        return -1;
    }
    *size = length;
    return fd;
}

int mapped_file_open_reading(const char *path, bool follow_links, uint64_t *size) {
    struct stat st;
    if (!path || (follow_links ? stat(path, &st) : lstat(path, &st)) != 0 || !S_ISREG(st.st_mode)) return -1;
    const int fd = open(path, O_RDONLY | O_CLOEXEC | O_NONBLOCK | (follow_links ? 0 : O_NOFOLLOW));
    if (fd < 0) return -1;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        close(fd);
        return -1;
    }
    *size = static_cast<uint64_t>(st.st_size);
    return fd;
}

bool mapped_file_read_at(int fd, uint64_t offset, void *out, size_t n) {
    unsigned char *bytes = static_cast<unsigned char *>(out);
    while (n > 0) {
        if (offset > static_cast<uint64_t>(INT64_MAX)) return false;
        const ssize_t got = pread(fd, bytes, n, static_cast<off_t>(offset));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) return false;
        bytes += got;
        n -= static_cast<size_t>(got);
        offset += static_cast<uint64_t>(got);
    }
    return true;
}

void mapped_file_close(int fd) {
    if (fd >= 0) close(fd);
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
