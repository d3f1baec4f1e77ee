// Replacing a file through a new file and a rename. The rename is what keeps an old file whole when a
// write fails halfway, but a rename also replaces whatever stands under the name: a file the user made
// read-only, the link itself instead of the file it points to, a device node. So the target is found
// and judged before anything is written. The new file is made without a name (O_TMPFILE) and only
// ever reached through its descriptor; it gets a name at the last moment, linked in through
// /proc/self/fd (linkat with AT_EMPTY_PATH would need a capability a player does not have). A new
// target is linked in under its own name, which no kill can leave half done. A target that is there
// cannot be linked over (linkat never replaces), so the file is linked in under a fresh name and
// renamed over the target in the next step: only a kill between those two calls leaves that name,
// holding the whole new file. Nothing is ever cleaned up after a killed save, so no file of another
// program, another user or another game's save in progress is taken for a leftover.
//
// Where the folder's file system makes no unnamed files (or /proc is missing), the new file is made
// under the fresh name with O_EXCL, so that no file already there is ever truncated; a save killed
// before its rename leaves it, as it leaves the named file of any program.
#include "engine/platform/replace.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "engine/platform/folders.h"
#include "engine/platform/mapped_file.h"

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
    void (*named_hook)(const ReplaceJob &job) = nullptr;
    bool unnamed_refused = false;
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

// The name through which the kernel reaches the job's unnamed file.
std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// Whether a read finds the file `path` names: the readers' own opener is asked, so that a file the
// user may write but not read counts as unread here exactly as it reads as missing there.
bool readable(const std::string &path) {
    uint64_t size = 0;
    const int fd = mapped_file_open_reading(path.c_str(), false, &size);
    if (fd < 0) return false;
    mapped_file_close(fd);
    return true;
}

// The new file without a name, in the target's folder. False with job->fd at -1 when the file system
// makes none (or /proc, through which it gets its name, is missing): then a named one is made.
// *failed when the folder refuses files altogether.
bool make_unnamed(ReplaceJob *job, bool *failed) {
    *failed = false;
    if (replace_state.unnamed_refused) return false;
    // 0666 and the umask, as any new file of the user's; an existing target's permissions are put on
    // at the end, when the file is whole.
    const int fd = open(job->folder.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (fd < 0) {
        // Refused by the file system, or by a kernel that knows no unnamed files; anything else is the
        // folder's answer for every file.
        *failed = errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL;
        return false;
    }
    struct stat made, seen;
    if (fstat(fd, &made) != 0 || stat(fd_path(fd).c_str(), &seen) != 0 || made.st_dev != seen.st_dev ||
        made.st_ino != seen.st_ino) {
        close(fd);
        return false;
    }
    job->fd = fd;
    job->unnamed = true;
    return true;
}

// The new file under a fresh name beside the target, made with O_EXCL so that no file already there
// is ever truncated.
bool make_named(ReplaceJob *job, const std::string &base) {
    for (int attempt = 0; attempt < TEMP_TRIES; attempt++) {
        job->temp_name = "." + base + "." + random_part() + TEMP_SUFFIX;
        job->fd = open(temp_path(*job).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (job->fd >= 0) return true;
        if (errno != EEXIST) break;
    }
    job->temp_name.clear();
    return false;
}

// Gives the unnamed file the name `path`; false with errno when that fails (EEXIST: taken).
bool link_unnamed(const ReplaceJob &job, const std::string &path) {
    return linkat(AT_FDCWD, fd_path(job.fd).c_str(), AT_FDCWD, path.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

// The unnamed file linked in under a fresh name beside the target, just before its rename.
bool link_fresh_name(ReplaceJob *job) {
    std::string folder, name;
    folders_split(job->target, &folder, &name);
    const std::string base = name.substr(0, TEMP_BASE_MAX);
    for (int attempt = 0; attempt < TEMP_TRIES; attempt++) {
        job->temp_name = "." + base + "." + random_part() + TEMP_SUFFIX;
        if (link_unnamed(*job, temp_path(*job))) {
            if (replace_state.named_hook) replace_state.named_hook(*job);
            return true;
        }
        if (errno != EEXIST) break;
    }
    job->temp_name.clear();
    return false;
}

// The named file renamed over the target, once its name is known to hold it still: another program
// in a shared folder could have put something else there, and that must not be renamed over the
// user's file, nor removed.
int rename_over_target(ReplaceJob *job) {
    struct stat made;
    if (!name_holds_job_file(*job, &made)) return REPLACE_CHANGED;
    const std::string temp = temp_path(*job);
    if (std::rename(temp.c_str(), job->target.c_str()) != 0) {
        unlink(temp.c_str());
        return REPLACE_RENAME;
    }
    return REPLACE_OK;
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
        if (!readable(job->target)) return REPLACE_UNREADABLE;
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
    bool failed = false;
    if (make_unnamed(job, &failed)) return REPLACE_OK;
    if (failed || !make_named(job, name.substr(0, TEMP_BASE_MAX))) return REPLACE_NO_TEMP;
    if (replace_state.named_hook) replace_state.named_hook(*job);
    return REPLACE_OK;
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
    // A named file's name must still hold the file this job made; an unnamed one has none to lose.
    if (job->fd < 0 || fstat(job->fd, &made) != 0 || (!job->unnamed && !name_holds_job_file(*job, &made))) {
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
    int result = REPLACE_OK;
    if (!job->unnamed) {
        result = rename_over_target(job);
    } else if (!job->existed && link_unnamed(*job, job->target)) {
        // A new file: its own name at once, and no other name ever.
    } else if (job->existed || errno == EEXIST) {
        // The target is there (or came meanwhile, another game's save of the same new file).
        result = link_fresh_name(job) ? rename_over_target(job) : REPLACE_RENAME;
    } else {
        result = REPLACE_RENAME;
    }
    job->temp_name.clear();
    close_job(job);
    if (result == REPLACE_OK) sync_folder(job->folder);
    return result;
}

void replace_abort(ReplaceJob *job) {
    struct stat made;
    if (!job->unnamed && name_holds_job_file(*job, &made)) unlink(temp_path(*job).c_str());
    job->temp_name.clear();
    close_job(job);
}

void replace_set_named_hook(void (*hook)(const ReplaceJob &job)) { replace_state.named_hook = hook; }

void replace_set_unnamed_refused(bool refused) { replace_state.unnamed_refused = refused; }

