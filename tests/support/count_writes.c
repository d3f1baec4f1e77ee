/* Preloaded into a game whose saves a test counts: every write into a save's new file (the unnamed
   file a save writes, or, on a file system that makes no unnamed files, the one named ".NAME.XXXXXXXX.tmp"
   from the start) is counted, and the sync of such a file appends the count since the last one as a
   line ("1\n") to the file VEKTEST_WRITES_REPORT names. Every call goes on to the C library's. */
#define _GNU_SOURCE
#include <dlfcn.h>
#include <fcntl.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>
#include <unistd.h>

static unsigned writes;

static int new_save_file(int fd) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return 0;
    if (st.st_nlink == 0) return 1;
    char link[64], path[4096];
    snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
    const ssize_t n = readlink(link, path, sizeof path - 1);
    if (n <= 0) return 0;
    path[n] = '\0';
    const char *base = strrchr(path, '/');
    base = base ? base + 1 : path;
    const size_t len = strlen(base);
    return base[0] == '.' && len > 4 && strcmp(base + len - 4, ".tmp") == 0;
}

ssize_t write(int fd, const void *bytes, size_t n) {
    static ssize_t (*next)(int, const void *, size_t);
    if (!next) next = (ssize_t(*)(int, const void *, size_t))dlsym(RTLD_NEXT, "write");
    if (new_save_file(fd)) writes++;
    return next ? next(fd, bytes, n) : -1;
}

int fsync(int fd) {
    int (*next)(int) = (int (*)(int))dlsym(RTLD_NEXT, "fsync");
    const char *report = getenv("VEKTEST_WRITES_REPORT");
    if (report && new_save_file(fd)) {
        char line[32];
        const int n = snprintf(line, sizeof line, "%u\n", writes);
        writes = 0;
        const int out = open(report, O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
        if (out >= 0) {
            (void)!write(out, line, (size_t)n);
            close(out);
        }
    }
    return next ? next(fd) : -1;
}
