// Replacing a native file whole: the new bytes go to a temporary file beside the file they replace,
// which is renamed over it once every byte is out. Every writer of the program comes here, so one
// place decides what may be replaced and how: a file the user protected, or one in a folder the user
// protected, stays as it is, a symbolic link keeps its place and the file it names is the one
// replaced, the temporary file has a name no other file has, and a new file takes the process's umask.
#pragma once

#include <string>

enum ReplaceResult : int {
    REPLACE_OK = 0,
    REPLACE_PROTECTED,   // the file is there and the user may not write it, or may not write its folder
    REPLACE_NOT_A_FILE,  // a folder, a device or something else that a rename would destroy
    REPLACE_LINKS,       // the links lead in a circle or too far
    REPLACE_NO_TEMP,     // no temporary file can be made beside the target
    REPLACE_CHANGED,     // the temporary file was swapped for another while it was written
    REPLACE_RENAME,      // the rename over the target failed
};

struct ReplaceJob {
    std::string target;     // the file replaced: the path asked for, its links followed
    std::string folder;     // the target's folder, which holds the temporary file
    std::string temp_name;  // the temporary file's name inside `folder`
    int fd = -1;            // the temporary file as made, kept open to know it again at the end
    bool existed = false;   // the target was there; it then lends the new file its permissions
    unsigned mode = 0;
    unsigned uid = 0;
    unsigned gid = 0;
};

// Follows the links of `path`, checks that the file there may be replaced (or is missing), and makes
// the temporary file beside it, empty. On success the caller writes and closes the temporary file
// and then calls replace_commit or replace_abort.
[[nodiscard]] int replace_begin(const char *path, ReplaceJob *job);
// Gives the written temporary file the old file's permissions (a new file keeps the umask's) and
// renames it over the target. Whatever happens, the temporary file is gone afterwards.
[[nodiscard]] int replace_commit(ReplaceJob *job);
// Removes the temporary file; the target stays as it was.
void replace_abort(ReplaceJob *job);

