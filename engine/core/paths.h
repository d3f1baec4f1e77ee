// Native folders and paths: the user's documents and pictures folders, the folder behind the save
// folder, folder listings for the editor's file browser, and small path operations. Native paths are
// absolute POSIX paths with "/" as the only separator; the one root is "/".
#pragma once

struct DirListing {
    int dir_count;
    char **dirs;  // sub-folder names, owned, sorted byte-wise
    int file_count;
    char **files;  // file names, owned, sorted byte-wise
};

// Each returns a new string the caller frees (free).
// The user's documents folder (XDG), created when missing; a folder inside the preference folder
// when it cannot be made.
char *path_documents();
// Where the editor's file browser starts: the documents folder.
char *path_browse_start_dir();
// The user's pictures folder (XDG), created when missing; a folder inside the preference folder
// when it cannot be made.
char *path_pictures();
// The native folder behind "savefs/savedata", or null when the save folder is not mounted.
char *path_savedata_real();

// The names in the folder `tree_path` of the virtual tree, each name once however many mounts hold
// it, sorted byte-wise: a null-terminated array in one block the caller frees with std::free. Null
// when the file system is not started. The names are gathered and sorted once, so a folder of a
// million names lists in about a second, in whatever order its archive or its file system gives them.
char **listing_tree_names(const char *tree_path);

// Lists a native folder through the native mount (vfs_mount_drives); a folder that cannot be listed
// gives an empty listing. Never null.
DirListing *listing_read_dir(const char *path);
// The places to start browsing from: "/" and the home folder, as folders; no files.
DirListing *listing_drives();
// Removes every file whose name does not end with `ext` (compared without regard to case); the
// folders and the order stay. Returns `listing`.
DirListing *listing_filter_ext(DirListing *listing, const char *ext);
// Null allowed.
void listing_free(DirListing *listing);

// The part after the last "/" (a pointer into `path`), or `path` without one.
const char *path_basename(const char *path);
// 1 when `path` is the root "/", else 0.
int path_is_drive(const char *path);
// A new string: the root stays itself; else everything before the last "/", but at least the first
// character ("/a" gives "/").
char *path_parent(const char *path);
// A new string: `folder`, a "/" unless `folder` ends in one, and `name`; null counts as empty.
char *path_join(const char *folder, const char *name);
