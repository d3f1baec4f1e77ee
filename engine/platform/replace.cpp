// Replacing a file through a temporary file and a rename. The rename is what keeps an old file whole
// when a write fails halfway, but a rename also replaces whatever stands under the name: a file the
// user made read-only, the link itself instead of the file it points to, a device node. So the target
// is found and judged before anything is written, and the temporary file is made with O_EXCL under a
// fresh name, so that no file already there (an earlier run's leftover, another program's file) is
// ever truncated.
#include "engine/platform/replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <ctime>

namespace {

// As the kernel's own limit for following links in a path.
constexpr int LINKS_MAX = 40;
constexpr int TEMP_TRIES = 64;
constexpr size_t TEMP_RANDOM_CHARS = 8;
// Leaves room for the dot, the random part and ".tmp" within a file name's 255 bytes.
constexpr size_t TEMP_BASE_MAX = 200;
constexpr char TEMP_ALPHABET[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

std::string folder_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string base_of(const std::string &path) {
    const size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The path with every link at its end followed; the folders on the way may be links themselves, as
// the rename in the same folder works through them. False when the links do not end.
bool follow_links(const std::string &path, std::string *out) {
    std::string p = path;
    for (int hop = 0; hop < LINKS_MAX; hop++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = p;
            return true;
        }
        char link[PATH_MAX];
        const ssize_t n = readlink(p.c_str(), link, sizeof link - 1);
        if (n < 0) return false;
        link[n] = '\0';
        p = link[0] == '/' ? std::string(link) : folder_of(p) + "/" + link;
    }
    return false;
}

// Random enough that two programs, or two runs, never pick the same name; not the game's randomness,
// which must stay untouched by file writing.
std::string random_part() {
    unsigned char bytes[TEMP_RANDOM_CHARS];
    if (getrandom(bytes, sizeof bytes, GRND_NONBLOCK) != static_cast<ssize_t>(sizeof bytes)) {
        static unsigned counter = 0;
        const unsigned seed = static_cast<unsigned>(getpid()) * 2654435761u ^ static_cast<unsigned>(std::time(nullptr)) ^
                              (++counter * 40503u);
        for (size_t i = 0; i < sizeof bytes; i++) bytes[i] = static_cast<unsigned char>(seed >> (i * 3) ^ counter * i);
    }
    std::string part;
    for (unsigned char b : bytes) part += TEMP_ALPHABET[b % (sizeof TEMP_ALPHABET - 1)];
    return part;
}

// A file or folder the user may write: the system lets the process write it, and its owner has not
// taken the write permission away. The second half keeps a process the system lets past permissions
// (root) from replacing a file, or filling a folder, its owner marked read-only.
bool has_write_permission(const struct stat &st, const char *path) {
    return (st.st_mode & S_IWUSR) && faccessat(AT_FDCWD, path, W_OK, AT_EACCESS) == 0;
}

std::string temp_path(const ReplaceJob &job) { return job.folder + "/" + job.temp_name; }

void close_job(ReplaceJob *job) {
    if (job->fd >= 0) close(job->fd);
    job->fd = -1;
}

}  // namespace

int replace_begin(const char *path, ReplaceJob *job) {
    *job = {};
    if (!path || !*path) return REPLACE_NOT_A_FILE;
    if (!follow_links(path, &job->target)) return REPLACE_LINKS;
    struct stat st;
    if (lstat(job->target.c_str(), &st) == 0) {
        if (!S_ISREG(st.st_mode)) return REPLACE_NOT_A_FILE;
        if (!has_write_permission(st, job->target.c_str())) return REPLACE_PROTECTED;
        job->existed = true;
        job->mode = st.st_mode & 0777;
        job->uid = st.st_uid;
        job->gid = st.st_gid;
    } else if (errno != ENOENT) {
        return REPLACE_NO_TEMP;
    }
    job->folder = folder_of(job->target);
    // The rename writes the folder, not the file: a folder its owner made read-only keeps what it
    // holds, also from root, as such a file does.
    struct stat folder;
    if (stat(job->folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return REPLACE_NO_TEMP;
    if (!has_write_permission(folder, job->folder.c_str())) return REPLACE_PROTECTED;
    const std::string base = base_of(job->target).substr(0, TEMP_BASE_MAX);
    for (int attempt = 0; attempt < TEMP_TRIES; attempt++) {
        job->temp_name = "." + base + "." + random_part() + ".tmp";
        // 0666 and the umask, as any new file of the user's; an existing target's permissions are
        // put on at the end, when the file is whole.
        job->fd = open(temp_path(*job).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (job->fd >= 0) return REPLACE_OK;
        if (errno != EEXIST) break;
    }
    job->temp_name.clear();
    return REPLACE_NO_TEMP;
}

int replace_commit(ReplaceJob *job) {
    const std::string temp = temp_path(*job);
    struct stat made, now;
    // The name must still hold the file this job made: another program in a shared folder could
    // have put something else there, and that must not be renamed over the user's file.
    if (job->fd < 0 || fstat(job->fd, &made) != 0 || lstat(temp.c_str(), &now) != 0 || made.st_dev != now.st_dev ||
        made.st_ino != now.st_ino || !S_ISREG(now.st_mode)) {
        close_job(job);
        return REPLACE_CHANGED;
    }
    if (job->existed) {
        // An overwrite in place would have kept the owner and the permissions; a failure to keep
        // the owner (only root may give a file away) leaves the new file the user's own.
        if (made.st_uid != job->uid || made.st_gid != job->gid) (void)!fchown(job->fd, job->uid, job->gid);
        (void)fchmod(job->fd, job->mode);
    }
    const bool renamed = std::rename(temp.c_str(), job->target.c_str()) == 0;
    if (!renamed) unlink(temp.c_str());
    close_job(job);
    return renamed ? REPLACE_OK : REPLACE_RENAME;
}

void replace_abort(ReplaceJob *job) {
    if (!job->temp_name.empty()) unlink(temp_path(*job).c_str());
    close_job(job);
}
