// Replacing a file through a temporary file and a rename. The rename is what keeps an old file whole
// when a write fails halfway, but a rename also replaces whatever stands under the name: a file the
// user made read-only, the link itself instead of the file it points to, a device node. So the target
// is found and judged before anything is written, and the temporary file is made with O_EXCL under a
// fresh name, so that no file already there (an earlier run's leftover, another program's file) is
// ever truncated. Once made, the temporary file is only ever reached through its descriptor: its
// name could meanwhile lead elsewhere (a link put there in a folder others may rename in).
//
// A save killed between its temporary file and the rename leaves that file behind. The writer holds
// a lock on its temporary file while it works, so the next save of the same file tells such a
// leftover (no lock: its writer is gone) from another writer's file in progress, and removes only it.
#include "engine/platform/replace.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/platform/folders.h"

namespace {

// As the kernel's own limit for following links in a path.
constexpr int LINKS_MAX = 40;
constexpr int TEMP_TRIES = 64;
constexpr size_t TEMP_RANDOM_CHARS = 8;
// Leaves room for the dot, the random part and ".tmp" within a file name's 255 bytes.
constexpr size_t TEMP_BASE_MAX = 200;
constexpr char TEMP_ALPHABET[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

const char TEMP_SUFFIX[] = ".tmp";

struct ReplaceState {
    void (*begun_hook)(const ReplaceJob &job) = nullptr;
};

ReplaceState replace_state;

std::string folder_of(const std::string &path) {
    std::string folder, name;
    folders_split(path, &folder, &name);
    return folder;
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

// Whether `name` is one of our temporary names for the file whose (cut) name is `base`: the dot,
// the base, a dot, TEMP_RANDOM_CHARS of the alphabet, ".tmp"; nothing more, nothing less.
bool is_our_temp_name(const char *name, const std::string &base) {
    const size_t length = std::strlen(name);
    const size_t suffix = sizeof TEMP_SUFFIX - 1;
    if (length != 1 + base.size() + 1 + TEMP_RANDOM_CHARS + suffix) return false;
    if (name[0] != '.' || base.compare(0, base.size(), name + 1, base.size()) != 0) return false;
    const char *random = name + 1 + base.size();
    if (random[0] != '.') return false;
    for (size_t i = 1; i <= TEMP_RANDOM_CHARS; i++) {
        if (!std::strchr(TEMP_ALPHABET, random[i]) || random[i] == '\0') return false;
    }
    return std::strcmp(random + 1 + TEMP_RANDOM_CHARS, TEMP_SUFFIX) == 0;
}

// Removes the temporary files of `base` in `folder` that no writer holds any more: a plain file of
// exactly our name, not locked, still the file under that name when it goes. Links, folders and
// every other name stay.
void remove_stale_temps(const std::string &folder, const std::string &base) {
    const int dir_fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd < 0) return;
    DIR *dir = fdopendir(dir_fd);
    if (!dir) {
        close(dir_fd);
        return;
    }
    while (const dirent *entry = readdir(dir)) {
        if (!is_our_temp_name(entry->d_name, base)) continue;
        const int fd = openat(dir_fd, entry->d_name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) continue;
        struct stat held, named;
        if (fstat(fd, &held) == 0 && S_ISREG(held.st_mode) && flock(fd, LOCK_EX | LOCK_NB) == 0 &&
            fstatat(dir_fd, entry->d_name, &named, AT_SYMLINK_NOFOLLOW) == 0 && named.st_dev == held.st_dev &&
            named.st_ino == held.st_ino) {
            unlinkat(dir_fd, entry->d_name, 0);
        }
        close(fd);
    }
    closedir(dir);
}

// Makes the folder's entries durable: a rename is written into the folder, not into the file.
void sync_folder(const std::string &folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    // A file system that cannot sync a folder has nothing more to give; the rename stands.
    (void)fsync(fd);
    close(fd);
}

// Whether the temporary name still holds the plain file this job made (its status in *made).
bool name_holds_job_file(const ReplaceJob &job, struct stat *made) {
    struct stat now;
    return job.fd >= 0 && !job.temp_name.empty() && fstat(job.fd, made) == 0 &&
           lstat(temp_path(job).c_str(), &now) == 0 && made->st_dev == now.st_dev && made->st_ino == now.st_ino &&
           S_ISREG(now.st_mode);
}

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
    } else if (job->target != path) {
        return REPLACE_DANGLING;
    }
    std::string name;
    folders_split(job->target, &job->folder, &name);
    // The rename writes the folder, not the file: a folder its owner made read-only keeps what it
    // holds, also from root, as such a file does.
    struct stat folder;
    if (stat(job->folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return REPLACE_NO_TEMP;
    if (!has_write_permission(folder, job->folder.c_str())) return REPLACE_PROTECTED;
    const std::string base = name.substr(0, TEMP_BASE_MAX);
    // Only a file being replaced has had saves before this one; a new file's name (a screenshot's, a
    // capture frame's) has none to leave anything, and its folder need not be read.
    if (job->existed) remove_stale_temps(job->folder, base);
    for (int attempt = 0; attempt < TEMP_TRIES; attempt++) {
        job->temp_name = "." + base + "." + random_part() + TEMP_SUFFIX;
        // 0666 and the umask, as any new file of the user's; an existing target's permissions are
        // put on at the end, when the file is whole.
        job->fd = open(temp_path(*job).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (job->fd >= 0) {
            // Held until the job ends, so that another save of the file does not take it for a
            // leftover. A file system without locks leaves the leftovers alone as well.
            (void)flock(job->fd, LOCK_EX | LOCK_NB);
            if (replace_state.begun_hook) replace_state.begun_hook(*job);
            return REPLACE_OK;
        }
        if (errno != EEXIST) break;
    }
    job->temp_name.clear();
    return REPLACE_NO_TEMP;
}

bool replace_write(int fd, const void *bytes, size_t n) {
    const unsigned char *at = static_cast<const unsigned char *>(bytes);
    while (n > 0) {
        const ssize_t put = write(fd, at, n);
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) return false;
        at += put;
        n -= static_cast<size_t>(put);
    }
    return true;
}

int replace_commit(ReplaceJob *job) {
    struct stat made;
    // The name must still hold the file this job made: another program in a shared folder could
    // have put something else there, and that must not be renamed over the user's file.
    if (!name_holds_job_file(*job, &made)) {
        close_job(job);
        return REPLACE_CHANGED;
    }
    if (fsync(job->fd) != 0) {
        replace_abort(job);
        return REPLACE_SYNC;
    }
    if (job->existed) {
        // An overwrite in place would have kept the owner and the permissions; a failure to keep
        // the owner (only root may give a file away) leaves the new file the user's own.
        if (made.st_uid != job->uid || made.st_gid != job->gid) (void)!fchown(job->fd, job->uid, job->gid);
        (void)fchmod(job->fd, job->mode);
    }
    const std::string temp = temp_path(*job);
    const bool renamed = std::rename(temp.c_str(), job->target.c_str()) == 0;
    if (!renamed) unlink(temp.c_str());
    close_job(job);
    if (!renamed) return REPLACE_RENAME;
    sync_folder(job->folder);
    return REPLACE_OK;
}

void replace_abort(ReplaceJob *job) {
    struct stat made;
    if (name_holds_job_file(*job, &made)) unlink(temp_path(*job).c_str());
    close_job(job);
}

void replace_set_begun_hook(void (*hook)(const ReplaceJob &job)) { replace_state.begun_hook = hook; }
