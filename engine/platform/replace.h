// Replacing a native file whole: the new bytes go to a temporary file beside the file they replace,
// which is renamed over it once every byte is out. Every writer of the program comes here, so one
// place decides what may be replaced and how: a file the user protected, or one in a folder the user
// protected, stays as it is, a symbolic link keeps its place and the file it names is the one
// replaced, the temporary file has a name no other file has, and a new file takes the process's umask.
// A link that leads to nothing, to a folder or to a device is not written through: it reads as no
// file, and a write must not make a file where a read finds none. Temporary files that a killed save
// left beside the file (our own names only, ".NAME.XXXXXXXX.tmp", no longer held by a writer) are
// removed by the next save that replaces it. The bytes go through the descriptor that made the
// temporary file, never through its name again, and the rename is made durable by syncing the folder
// after it.
#pragma once

#include <cstddef>
#include <string>

enum ReplaceResult : int {
    REPLACE_OK = 0,
    REPLACE_PROTECTED,   // the file is there and the user may not write it, or may not write its folder
    REPLACE_NOT_A_FILE,  // a folder, a device or something else that a rename would destroy
    REPLACE_LINKS,       // the links lead in a circle or too far
    REPLACE_DANGLING,    // a link to nothing: a read finds no file there, so none is made through it
    REPLACE_NO_TEMP,     // no temporary file can be made beside the target
    REPLACE_CHANGED,     // the temporary file was swapped for another while it was written
    REPLACE_RENAME,      // the rename over the target failed
    REPLACE_SYNC,        // the written bytes could not be brought to the disk
};

struct ReplaceJob {
    std::string target;     // the file replaced: the path asked for, its links followed
    std::string folder;     // the target's folder, which holds the temporary file
    std::string temp_name;  // the temporary file's name inside `folder`
    int fd = -1;            // the temporary file as made: every byte goes through it, and it is known
                            // again by it at the end
    bool existed = false;   // the target was there; it then lends the new file its permissions
    unsigned mode = 0;
    unsigned uid = 0;
    unsigned gid = 0;
};

// Follows the links of `path`, checks that the file there may be replaced (or is missing, when
// `path` is no link), removes the stale temporary files of that file when it is there and makes its
// own beside it, empty. On success the caller writes through replace_write and then calls
// replace_commit or replace_abort.
[[nodiscard]] int replace_begin(const char *path, ReplaceJob *job);
// Writes all `n` bytes into the temporary file `fd` of a begun job; false when they cannot all go
// (a full disk).
[[nodiscard]] bool replace_write(int fd, const void *bytes, size_t n);
// Brings the written temporary file to the disk, gives it the old file's permissions (a new file
// keeps the umask's), renames it over the target and syncs the folder, so that a power cut leaves
// the old file or the new one. Whatever happens, the temporary file is gone afterwards (unless the
// name no longer holds it: then what stands there is left alone).
[[nodiscard]] int replace_commit(ReplaceJob *job);
// Removes the temporary file; the target stays as it was.
void replace_abort(ReplaceJob *job);

// Test seam: called once replace_begin has made the temporary file, before any byte is written; the
// moment at which another program in a shared folder could swap its name. Null: none.
void replace_set_begun_hook(void (*hook)(const ReplaceJob &job));

