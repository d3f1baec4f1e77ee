// Replacing a native file whole: the new bytes go to a file of their own in the folder of the file
// they replace, which takes its place once every byte is out and on the disk. Every writer of the
// program comes here, so one place decides what may be replaced and how: a file the user protected,
// or one in a folder the user protected, stays as it is, a symbolic link keeps its place and the file
// it names is the one replaced, and a new file takes the process's umask. Only a file that a read
// finds, or none at all, is replaced: a link that leads to nothing, to a folder or to a device, and a
// file the user may write but not read, read as no file, and a write must neither make a file where a
// read finds none nor put defaults over a file it could not read. Nor is a file its reader opened and
// refused (past its kind's cap, a read failing halfway) replaced, as long as it stays as it was.
//
// What is replaced is what was judged: the target is judged again in the step that replaces it, and
// a link, a pipe or a folder put in its place meanwhile stays there (the save fails).
//
// The new file has no name while it is written and synced (O_TMPFILE): a save killed then leaves the
// folder as it was, and no file but the one replaced is ever removed. It is named only at the end,
// straight under the target's name when there is none yet, else under a fresh name that is exchanged
// with the target at once, the replaced file then removed under that name; the folder is synced
// after. A kill in that last step leaves the fresh name holding the whole new file or the whole old
// one. Where the folder's file system makes no unnamed files, the
// new file is made under the fresh name from the start, and a save killed before its rename leaves it
// there, as far as it was written. The bytes go through the descriptor that made the file, never
// through a name. A folder that keeps every name (append-only) takes new files only.
//
// A save replaces the name: another hard link to the old file keeps the old contents.
#pragma once

#include <cstddef>
#include <string>

enum ReplaceResult : int {
    REPLACE_OK = 0,
    REPLACE_PROTECTED,   // the file is there and the user may not write it, or may not write its folder,
                         // or one of them keeps its names (append-only, immutable)
    REPLACE_NOT_A_FILE,  // a folder, a device or something else that a rename would destroy
    REPLACE_LINKS,       // the links lead in a circle or too far
    REPLACE_DANGLING,    // a link to nothing: a read finds no file there, so none is made through it
    REPLACE_UNREADABLE,  // the file is there but cannot be read, or its reader refused it: what it holds was
                         // never seen, so it stays
    REPLACE_NO_TEMP,     // no new file can be made in the target's folder
    REPLACE_CHANGED,     // the new file's name was taken by another file before the rename, or what stood
                         // under the target's name when it was replaced was no file a save may replace
    REPLACE_RENAME,      // naming the new file or the rename over the target failed
    REPLACE_SYNC,        // the written bytes could not be brought to the disk
};

struct ReplaceJob {
    std::string target;     // the file replaced: the path asked for, its links followed
    std::string folder;     // the target's folder, which holds the new file
    std::string temp_name;  // the new file's own name inside `folder`, while it has one: from the start
                            // without an unnamed file, else only between its link and the rename
    int fd = -1;            // the new file as made: every byte goes through it, and it is known again by
                            // it at the end
    bool unnamed = false;   // made with O_TMPFILE: no name in the folder until the commit
    bool existed = false;   // the target was there; it then lends the new file its permissions
    bool folder_keeps_names = false;  // append-only: names go in, none is renamed or removed
    unsigned mode = 0;
    unsigned uid = 0;
    unsigned gid = 0;
};

// Follows the links of `path`, checks that the file there may be replaced (or is missing, when
// `path` is no link) and makes the new file in its folder, empty. On success the caller writes
// through replace_write and then calls replace_commit or replace_abort.
[[nodiscard]] int replace_begin(const char *path, ReplaceJob *job);
// Writes all `n` bytes into the new file `fd` of a begun job; false when they cannot all go (a full
// disk).
[[nodiscard]] bool replace_write(int fd, const void *bytes, size_t n);
// Brings the written file to the disk, gives it the old file's permissions (a new file keeps the
// umask's), puts it in the target's place and syncs the folder, so that a power cut leaves the old
// file or the new one. Whatever happens, the new file is gone afterwards unless it took the target's
// place (and when a name it had no longer holds it, what stands there is left alone).
[[nodiscard]] int replace_commit(ReplaceJob *job);
// Drops the new file; the target stays as it was.
void replace_abort(ReplaceJob *job);

// What a reader made of a file it opened, given by its descriptor: a file it did not read (past its
// kind's cap, a read that failed halfway) is not replaced while it stays unchanged; a later read of
// the same file that goes through takes that back.
void replace_note_unread(int fd);
void replace_note_read(int fd);

// Test seams. The named hook is called as soon as the new file has a name of its own beside the
// target and before it is renamed over it (at its making without an unnamed file, before any byte; at
// the commit for an unnamed one): the moment at which another program in a shared folder could swap
// that name. Null: none. With unnamed files refused, every job takes the way of a file system that
// makes none.
void replace_set_named_hook(void (*hook)(const ReplaceJob &job));
void replace_set_unnamed_refused(bool refused);
