// Replacing a file through a new file and a rename. The rename is what keeps an old file whole when a
// write fails halfway, but a rename also replaces whatever stands under the name: a file the user made
// read-only, the link itself instead of the file it points to, a device node. So the target is found
// and judged before anything is written, and judged again at the very moment it is replaced: the new
// file and the target exchange their names in one step (RENAME_EXCHANGE), and what came back under
// the new file's name must be a file the save may replace, as the target was at the start; otherwise
// the two are exchanged back and the save fails, so another program that swaps the target for a link,
// a pipe or a folder meanwhile keeps what it put there. The replaced file is then removed by the name
// it came back under, while it still holds it.
//
// The new file is made without a name (O_TMPFILE) and only ever reached through its descriptor; it
// gets a name at the last moment, linked in through /proc/self/fd (linkat with AT_EMPTY_PATH would
// need a capability a player does not have). A new target is linked in under its own name, which no
// kill can leave half done. A target that is there cannot be linked over (linkat never replaces), so
// the file is linked in under a fresh name and exchanged with the target in the next step: only a kill
// between the link and the removal of the replaced file leaves that name, holding the whole new file
// or the whole old one. Nothing is ever cleaned up after a killed save, so no file of another program,
// another user or another game's save in progress is taken for a leftover.
//
// A folder that keeps every name it was given (append-only) refuses a rename and a removal, so a save
// there can only put a new file in under its own name; a replacement is refused before anything is
// named, as is a target that is itself append-only or immutable.
//
// Where the folder's file system makes no unnamed files (or /proc is missing), the new file is made
// under the fresh name with O_EXCL, so that no file already there is ever truncated; a save killed
// before its rename leaves it, as it leaves the named file of any program. Where it cannot exchange two
// names, the target is judged just before a plain rename.
#include "engine/platform/replace.h"

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <mutex>
#include <vector>

#include "engine/platform/folders.h"
#include "engine/platform/mapped_file.h"

namespace {

// As the kernel's own limit: a path may lead through 40 links, not one more.
constexpr int LINKS_MAX = 40;
// The files readers refused that are remembered; the player's own files are a handful.
constexpr size_t UNREAD_NOTES_MAX = 16;
// What judge_entry gives when nothing stands under the name.
constexpr int JUDGED_MISSING = -1;
constexpr int TEMP_TRIES = 64;
constexpr size_t TEMP_RANDOM_CHARS = 8;
// Leaves room for the dot, the random part and ".tmp" within a file name's 255 bytes.
constexpr size_t TEMP_BASE_MAX = 200;
constexpr char TEMP_ALPHABET[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";

const char TEMP_SUFFIX[] = ".tmp";

// One file as a reader left it: the same file, unchanged since (a rename changes neither).
struct FileSeen {
    dev_t device;
    ino_t inode;
    off_t size;
    struct timespec modified;
};

struct ReplaceState {
    void (*named_hook)(const ReplaceJob &job) = nullptr;
    bool unnamed_refused = false;
    // The files a reader opened and did not read; files are read on the loading thread too.
    std::mutex notes_lock;
    std::vector<FileSeen> unread;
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
    for (int hop = 0; hop <= LINKS_MAX; hop++) {
        struct stat st;
        if (lstat(p.c_str(), &st) != 0 || !S_ISLNK(st.st_mode)) {
            *out = p;
            return true;
        }
        if (hop == LINKS_MAX) break;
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

bool same_file(const struct stat &a, const struct stat &b) { return a.st_dev == b.st_dev && a.st_ino == b.st_ino; }

// Whether the temporary name still holds the plain file this job made (its status in *made).
bool name_holds_job_file(const ReplaceJob &job, struct stat *made) {
    struct stat now;
    return job.fd >= 0 && !job.temp_name.empty() && fstat(job.fd, made) == 0 &&
           lstat(temp_path(job).c_str(), &now) == 0 && same_file(*made, now) && S_ISREG(now.st_mode);
}

// Removes the job's own name, but only while it holds the job's file: another program in a shared
// folder could have put something of its own there.
void drop_own_name(ReplaceJob *job) {
    struct stat made;
    if (name_holds_job_file(*job, &made)) unlink(temp_path(*job).c_str());
}

void close_job(ReplaceJob *job) {
    if (job->fd >= 0) close(job->fd);
    job->fd = -1;
}

// The name through which the kernel reaches the job's unnamed file.
std::string fd_path(int fd) { return "/proc/self/fd/" + std::to_string(fd); }

// The inode flags of an open file or folder (chattr's); none where the file system keeps none.
unsigned attribute_flags(int fd) {
    int flags = 0;
    return ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0 ? static_cast<unsigned>(flags) : 0u;
}

bool folder_keeps_names(const std::string &folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool append_only = (attribute_flags(fd) & FS_APPEND_FL) != 0;
    close(fd);
    return append_only;
}

FileSeen seen_of(const struct stat &st) { return {st.st_dev, st.st_ino, st.st_size, st.st_mtim}; }

bool same_seen(const FileSeen &a, const FileSeen &b) {
    return a.device == b.device && a.inode == b.inode && a.size == b.size && a.modified.tv_sec == b.modified.tv_sec &&
           a.modified.tv_nsec == b.modified.tv_nsec;
}

bool noted_unread(const struct stat &st) {
    const FileSeen seen = seen_of(st);
    const std::lock_guard<std::mutex> hold(replace_state.notes_lock);
    for (const FileSeen &f : replace_state.unread)
        if (same_seen(f, seen)) return true;
    return false;
}

// What a save may do with what stands under `path` (its last part followed by no link): REPLACE_OK
// for a plain file the user may write, that a read finds and its reader did not refuse, and that a
// rename may take away; *st is its status. JUDGED_MISSING when nothing is there (errno ENOENT). A read
// is asked through the readers' own opener, so that a file the user may write but not read counts as
// unread here exactly as it reads as missing there.
int judge_entry(const std::string &path, struct stat *st) {
    if (lstat(path.c_str(), st) != 0) return errno == ENOENT ? JUDGED_MISSING : REPLACE_NO_TEMP;
    if (!S_ISREG(st->st_mode)) return REPLACE_NOT_A_FILE;
    if (!has_write_permission(*st, path.c_str())) return REPLACE_PROTECTED;
    uint64_t size = 0;
    const int fd = mapped_file_open_reading(path.c_str(), false, &size);
    if (fd < 0) return REPLACE_UNREADABLE;
    // The file opened is the one judged from here on: another game's save may have put its own file
    // under the name since the look above, a plain file (the opener takes no other) that counts the same.
    const bool seen = fstat(fd, st) == 0;
    const unsigned flags = seen ? attribute_flags(fd) : 0u;
    mapped_file_close(fd);
    if (!seen) return REPLACE_NO_TEMP;
    if (flags & (FS_APPEND_FL | FS_IMMUTABLE_FL)) return REPLACE_PROTECTED;
    return noted_unread(*st) ? REPLACE_UNREADABLE : REPLACE_OK;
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

bool exchange_unsupported(int error) { return error == EINVAL || error == ENOSYS || error == EOPNOTSUPP; }

// Where the file system cannot exchange two names: the target judged once more, then a plain
// rename. Between the two another program could still swap the target.
int rename_after_judging(ReplaceJob *job) {
    struct stat st;
    if (judge_entry(job->target, &st) != REPLACE_OK) {
        drop_own_name(job);
        return REPLACE_CHANGED;
    }
    if (std::rename(temp_path(*job).c_str(), job->target.c_str()) != 0) {
        drop_own_name(job);
        return REPLACE_RENAME;
    }
    return REPLACE_OK;
}

// The named new file put in the target's place, provided that what stands there is still a file a
// save may replace (another game's save of the same file is one). The names are exchanged in one
// step and what came back is judged; anything else (a link, a pipe, a folder put there meanwhile) is
// exchanged back and stays. What another program put under the new file's own name is never put in
// the target's place, nor removed.
int exchange_with_target(ReplaceJob *job) {
    struct stat made;
    if (!name_holds_job_file(*job, &made)) return REPLACE_CHANGED;
    const std::string temp = temp_path(*job);
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, job->target.c_str(), RENAME_EXCHANGE) != 0) {
        const int error = errno;
        if (exchange_unsupported(error)) return rename_after_judging(job);
        drop_own_name(job);
        // ENOENT: the target went meanwhile, and with it what was judged.
        return error == ENOENT ? REPLACE_CHANGED : REPLACE_RENAME;
    }
    struct stat replaced, placed;
    const int judged = judge_entry(temp, &replaced);
    if (judged == REPLACE_OK) {
        struct stat now;
        if (lstat(temp.c_str(), &now) == 0 && same_file(now, replaced)) (void)unlink(temp.c_str());
        return REPLACE_OK;
    }
    // Back as it stood, unless a third change came in between, which is then left as it is.
    if (lstat(job->target.c_str(), &placed) == 0 && same_file(placed, made)) {
        (void)renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, job->target.c_str(), RENAME_EXCHANGE);
        drop_own_name(job);
    }
    return REPLACE_CHANGED;
}

// The named new file under the target's name when none was there at the start; a file that came
// meanwhile is judged as any target.
int name_new_target(ReplaceJob *job) {
    struct stat made;
    if (!name_holds_job_file(*job, &made)) return REPLACE_CHANGED;
    const std::string temp = temp_path(*job);
    if (renameat2(AT_FDCWD, temp.c_str(), AT_FDCWD, job->target.c_str(), RENAME_NOREPLACE) == 0) return REPLACE_OK;
    const int error = errno;
    if (error == EEXIST) return exchange_with_target(job);
    if (exchange_unsupported(error)) {
        struct stat st;
        if (lstat(job->target.c_str(), &st) == 0) return exchange_with_target(job);
        if (std::rename(temp.c_str(), job->target.c_str()) == 0) return REPLACE_OK;
    }
    drop_own_name(job);
    return REPLACE_RENAME;
}

}  // namespace

int replace_begin(const char *path, ReplaceJob *job) {
    *job = {};
    if (!path || !*path) return REPLACE_NOT_A_FILE;
    if (!follow_links(path, &job->target)) return REPLACE_LINKS;
    struct stat st;
    const int judged = judge_entry(job->target, &st);
    if (judged == JUDGED_MISSING) {
        if (job->target != path) return REPLACE_DANGLING;
    } else if (judged != REPLACE_OK) {
        return judged;
    } else {
        // The links as the kernel follows them for a read (the folders on the way count too): the
        // file a read finds is the file replaced, or none is.
        struct stat through;
        if (job->target != path) {
            if (stat(path, &through) != 0) return errno == ELOOP ? REPLACE_LINKS : REPLACE_CHANGED;
            if (!same_file(through, st)) return REPLACE_CHANGED;
        }
        job->existed = true;
        job->mode = st.st_mode & 0777;
        job->uid = st.st_uid;
        job->gid = st.st_gid;
    }
    std::string name;
    folders_split(job->target, &job->folder, &name);
    // The rename writes the folder, not the file: a folder its owner made read-only keeps what it
    // holds, also from root, as such a file does.
    struct stat folder;
    if (stat(job->folder.c_str(), &folder) != 0 || !S_ISDIR(folder.st_mode)) return REPLACE_NO_TEMP;
    if (!has_write_permission(folder, job->folder.c_str())) return REPLACE_PROTECTED;
    job->folder_keeps_names = folder_keeps_names(job->folder);
    if (job->folder_keeps_names && job->existed) return REPLACE_PROTECTED;
    bool failed = false;
    if (make_unnamed(job, &failed)) return REPLACE_OK;
    if (failed) return REPLACE_NO_TEMP;
    // A named file could never be renamed out of such a folder, nor removed again.
    if (job->folder_keeps_names) return REPLACE_PROTECTED;
    if (!make_named(job, name.substr(0, TEMP_BASE_MAX))) return REPLACE_NO_TEMP;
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
        result = job->existed ? exchange_with_target(job) : name_new_target(job);
    } else if (!job->existed && link_unnamed(*job, job->target)) {
        // A new file: its own name at once, and no other name ever.
    } else if (!job->existed && errno != EEXIST) {
        result = REPLACE_RENAME;
    } else if (job->folder_keeps_names || folder_keeps_names(job->folder)) {
        // A file came meanwhile (another game's save of the same new file), or the folder was marked
        // since the start: a name of our own would stay there for good, as neither the exchange nor
        // the removal could go through. Looked at again just before the name goes in; a mark made in
        // between still leaves it.
        result = REPLACE_PROTECTED;
    } else {
        result = link_fresh_name(job) ? exchange_with_target(job) : REPLACE_RENAME;
    }
    job->temp_name.clear();
    close_job(job);
    if (result == REPLACE_OK) sync_folder(job->folder);
    return result;
}

void replace_abort(ReplaceJob *job) {
    if (!job->unnamed) drop_own_name(job);
    job->temp_name.clear();
    close_job(job);
}

void replace_set_named_hook(void (*hook)(const ReplaceJob &job)) { replace_state.named_hook = hook; }

void replace_set_unnamed_refused(bool refused) { replace_state.unnamed_refused = refused; }

namespace {

void note(int fd, bool unread) {
    struct stat st;
    if (fd < 0 || fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return;
    const FileSeen seen = seen_of(st);
    const std::lock_guard<std::mutex> hold(replace_state.notes_lock);
    std::vector<FileSeen> &notes = replace_state.unread;
    for (size_t i = 0; i < notes.size(); i++) {
        if (notes[i].device != seen.device || notes[i].inode != seen.inode) continue;
        notes.erase(notes.begin() + static_cast<std::ptrdiff_t>(i));
        break;
    }
    if (!unread) return;
    if (notes.size() >= UNREAD_NOTES_MAX) notes.erase(notes.begin());
    notes.push_back(seen);
}

}  // namespace

void replace_note_unread(int fd) { note(fd, true); }

void replace_note_read(int fd) { note(fd, false); }
