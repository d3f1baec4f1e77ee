// Native folders and paths on a POSIX file system. The special folders come from the platform layer;
// listings go through the virtual file system's native mount, so the editor sees exactly what it can
// open. Allocation failures are fatal.
#include "engine/core/paths.h"

#include <physfs.h>

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/platform/folders.h"

namespace {

void *checked_realloc(void *p, size_t size) {
    void *q = std::realloc(p, size ? size : 1);
    if (!q) app_fatal_error(ERR_NOMEMORY);
    return q;
}

char *copy_string(const std::string &text) {
    char *copy = static_cast<char *>(checked_realloc(nullptr, text.size() + 1));
    std::memcpy(copy, text.c_str(), text.size() + 1);
    return copy;
}

char **copy_names(const std::vector<std::string> &names) {
    char **items = static_cast<char **>(checked_realloc(nullptr, sizeof(char *) * names.size()));
    for (size_t i = 0; i < names.size(); i++) items[i] = copy_string(names[i]);
    return items;
}

DirListing *make_listing(std::vector<std::string> dirs, std::vector<std::string> files) {
    DirListing *listing = static_cast<DirListing *>(checked_realloc(nullptr, sizeof(DirListing)));
    listing->dir_count = static_cast<int>(dirs.size());
    listing->dirs = copy_names(dirs);
    listing->file_count = static_cast<int>(files.size());
    listing->files = copy_names(files);
    return listing;
}

// PhysFS reports a symbolic link as a link and no more, so a link to a folder (/bin, a designer's
// linked levels folder) would pass for a file; the platform says what it points to. A link that
// leads nowhere is not listed, as nothing can be opened through it. A name PhysFS cannot look at
// stays a file: it is listed, and opening it gives the popup.
FollowKind entry_kind(const char *tree_path, const std::string &native_path) {
    PHYSFS_Stat st;
    if (!PHYSFS_stat(tree_path, &st)) return FOLLOW_OTHER;
    if (st.filetype == PHYSFS_FILETYPE_DIRECTORY) return FOLLOW_FOLDER;
    if (st.filetype == PHYSFS_FILETYPE_SYMLINK) return folders_follow_kind(native_path);
    return FOLLOW_OTHER;
}

PHYSFS_EnumerateCallbackResult gather_name(void *data, const char *, const char *name) {
    static_cast<std::vector<std::string> *>(data)->emplace_back(name);
    return PHYSFS_ENUM_OK;
}

// The last resort is the root, which every browser can list.
char *ready_or_root(const std::string &dir) { return copy_string(dir.empty() ? std::string("/") : dir); }

}  // namespace

char *path_documents() { return ready_or_root(folders_user_dir_ready("DOCUMENTS", "Documents", "levels")); }

char *path_browse_start_dir() { return path_documents(); }

char *path_pictures() { return ready_or_root(folders_user_dir_ready("PICTURES", "Pictures", "screenshots")); }

char *path_savedata_real() {
    if (!PHYSFS_isInit()) return nullptr;
    const char *real = PHYSFS_getRealDir("savefs/savedata");
    return real ? copy_string(real) : nullptr;
}

// PhysFS's own listing inserts each name into a sorted array as it comes: a folder of many names
// given out of order costs the square of their number.
char **listing_tree_names(const char *tree_path) {
    if (!tree_path || !PHYSFS_isInit()) return nullptr;
    std::vector<std::string> names;
    // A folder that cannot be listed lists nothing.
    (void)PHYSFS_enumerate(tree_path, gather_name, &names);
    std::sort(names.begin(), names.end(), [](const std::string &a, const std::string &b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });
    names.erase(std::unique(names.begin(), names.end()), names.end());
    size_t bytes = (names.size() + 1) * sizeof(char *);
    for (const std::string &n : names) bytes += n.size() + 1;
    char **list = static_cast<char **>(checked_realloc(nullptr, bytes));
    char *text = reinterpret_cast<char *>(list + names.size() + 1);
    for (size_t i = 0; i < names.size(); i++) {
        list[i] = text;
        std::memcpy(text, names[i].c_str(), names[i].size() + 1);
        text += names[i].size() + 1;
    }
    list[names.size()] = nullptr;
    return list;
}

DirListing *listing_read_dir(const char *path) {
    std::vector<std::string> dirs, files;
    if (path && PHYSFS_isInit()) {
        // PhysFS lists nothing through a link to a folder, so the folder is listed under the path
        // its links lead to; the names in it are the same.
        std::string native = folders_canonical(path[0] == '/' ? std::string(path) : std::string("/") + path);
        if (native == "/") native.clear();
        const std::string tree = std::string("userfs/R") + native;
        if (char **names = listing_tree_names(tree.c_str())) {
            for (char **n = names; *n; n++) {
                const std::string full = tree + "/" + *n;
                switch (entry_kind(full.c_str(), native + "/" + *n)) {
                    case FOLLOW_FOLDER: dirs.push_back(*n); break;
                    case FOLLOW_OTHER: files.push_back(*n); break;
                    case FOLLOW_MISSING: break;
                }
            }
            std::free(names);
        }
    }
    std::sort(dirs.begin(), dirs.end(), [](const std::string &a, const std::string &b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });
    std::sort(files.begin(), files.end(), [](const std::string &a, const std::string &b) {
        return std::strcmp(a.c_str(), b.c_str()) < 0;
    });
    return make_listing(std::move(dirs), std::move(files));
}

DirListing *listing_drives() {
    std::vector<std::string> dirs = {"/"};
    const std::string home = folders_home();
    if (home != "/") dirs.push_back(home);
    return make_listing(std::move(dirs), {});
}

DirListing *listing_filter_ext(DirListing *listing, const char *ext) {
    if (!listing || !ext) return listing;
    const size_t ext_len = std::strlen(ext);
    int kept = 0;
    for (int i = 0; i < listing->file_count; i++) {
        char *name = listing->files[i];
        const size_t len = std::strlen(name);
        bool match = len >= ext_len;
        for (size_t k = 0; match && k < ext_len; k++) {
            match = std::tolower(static_cast<unsigned char>(name[len - ext_len + k])) ==
                    std::tolower(static_cast<unsigned char>(ext[k]));
        }
        if (match) {
            listing->files[kept++] = name;
        } else {
            std::free(name);
        }
    }
    listing->file_count = kept;
    return listing;
}

void listing_free(DirListing *listing) {
    if (!listing) return;
    for (int i = 0; i < listing->dir_count; i++) std::free(listing->dirs[i]);
    for (int i = 0; i < listing->file_count; i++) std::free(listing->files[i]);
    std::free(listing->dirs);
    std::free(listing->files);
    std::free(listing);
}

const char *path_basename(const char *path) {
    const char *slash = std::strrchr(path, '/');
    return slash ? slash + 1 : path;
}

int path_is_drive(const char *path) { return path && std::strcmp(path, "/") == 0 ? 1 : 0; }

char *path_parent(const char *path) {
    const std::string p = path ? path : "";
    if (path_is_drive(p.c_str())) return copy_string(p);
    const size_t slash = p.rfind('/');
    size_t keep = slash == std::string::npos ? 1 : slash;
    if (keep < 1) keep = 1;
    return copy_string(p.substr(0, std::min(keep, p.size())));
}

char *path_join(const char *folder, const char *name) {
    std::string joined = folder ? folder : "";
    if (joined.empty() || joined.back() != '/') joined += '/';
    joined += name ? name : "";
    return copy_string(joined);
}
