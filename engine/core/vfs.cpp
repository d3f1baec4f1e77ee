// The virtual file system. Owns the PhysFS tree (game data or its archive, the player's three folders,
// mods in front, the native root for the editor), the table of writable mounts, the mod queue, the
// content hashes, and the file handles with their line reader.
//
// Writing goes through our own table of writable mounts: PhysFS gives the mount point back with its
// trailing "/", so cutting that and one more character would lose the file name's first letter, and
// a second mount of an already mounted folder "succeeds" without mounting. The three player folders
// are therefore always distinct native folders, and the write path is the tree path minus the mount
// point minus one "/" when one is there.
//
// Archives are mounted from memory: reading an archive from its file, PhysFS makes one system call
// for each of the many small reads of its directory and entries. The shipped archive is mapped; a
// mod is copied, since a modder may rewrite it in place while the game runs, unless it is too large
// to hold or the copies already hold their share, when it is read by position through the descriptor
// we opened. One archive file is mounted once, whatever names it is given. Zips are read by our own
// archiver over libzip (zip_archive), never by PhysFS's.
//
// Only regular files are read. A file of a mounted folder is opened here, not by PhysFS, which would
// open a named pipe put there and wait in `open` for a writer: the kind is looked at before the open,
// the open does not block, and the kind is looked at again on the descriptor. The player's own files
// (the save, pictures and capture folders) are found through our table of writable mounts rather
// than PhysFS, which refuses links: a player who keeps the options or the savegame as a link must
// have them read through it, as they are written through it.
#include "engine/core/vfs.h"

#include <physfs.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/hooks.h"
#include "engine/core/memory_archive.h"
#include "engine/core/paths.h"
#include "engine/core/tuning.h"
#include "engine/core/zip_archive.h"
#include "engine/platform/allocation.h"
#include "engine/platform/folders.h"
#include "engine/platform/mapped_file.h"
#include "engine/platform/module.h"
#include "engine/platform/replace.h"

namespace {

constexpr const char *DATA_ARCHIVE = "tarvine.dat";
constexpr const char *DATA_FOLDERS[] = {"cutscenes", "graphics", "languages", "levels", "music", "sounds", "system"};
constexpr const char *THEME_FOLDERS[] = {
    "gamefs/graphics/level_sewer", "gamefs/graphics/level_harbor",  "gamefs/graphics/level_desert",
    "gamefs/graphics/level_cave",  "gamefs/graphics/level_factory", "gamefs/graphics/level_carnival",
};

constexpr const char *MOUNT_SAVEDATA = "savefs/savedata";
constexpr const char *MOUNT_SCREENSHOTS = "savefs/screenshots";
constexpr const char *MOUNT_VIDEOS = "savefs/videos";
constexpr const char *MOUNT_NATIVE = "userfs/R";
constexpr const char *NATIVE_ROOT = "/";

// Larger mods are read from their file as they are needed, rather than held in memory whole; and so
// are the mods past what the copies already hold together, however many mods there are.
constexpr size_t MOD_COPY_MAX = size_t{64} << 20;
constexpr uint64_t MOD_COPIES_MAX = uint64_t{128} << 20;

// The save folder, the pictures folder, the capture folder and the native root.
constexpr int WRITABLE_MOUNTS_MAX = 4;

struct WritableMount {
    std::string point;   // tree path without leading or trailing "/"
    std::string native;  // exactly as handed to PHYSFS_mount, so PHYSFS_getRealDir gives it back
};

struct VfsState {
    bool started = false;
    // The native folders in the tree, as handed to PHYSFS_mount (which PHYSFS_getRealDir answers).
    std::vector<std::string> folders;
    bool drives_mounted = false;
    std::string base_dir_override;
    WritableMount writable[WRITABLE_MOUNTS_MAX];
    int writable_count = 0;
    std::vector<const char *> mod_queue;
    // The archives mounted, each by its device and inode: a file is mounted once however it is named.
    std::vector<std::pair<uint64_t, uint64_t>> archives;
    uint64_t copied = 0;                  // the bytes of the mods copied into memory
    std::vector<char *> owned_mod_paths;  // the strings of vfs_add_mod_in_base_dir
    VfsContentHashes hashes = {};
    // The game data's hashes are taken only when something asks for them: the tree stays as vfs_init
    // left it until the first mod goes in, which takes them first, and most starts have no mods.
    bool hashes_taken = false;
    int hashed_scenes = 0;
    int (*scene_count)() = nullptr;
    const char *(*scene_level_name)(int) = nullptr;
    // Every handle not yet closed: shutting the file system down ends them all, as PhysFS ends its
    // own files, so a fatal error that leaves handles behind leaves no descriptor open.
    std::unordered_set<FileHandle *> handles;
};

VfsState vfs;
// Files are opened and closed on the loading thread as well as on the main thread.
std::mutex handles_lock;

void *checked_malloc(size_t size) {
    void *p = std::malloc(size ? size : 1);
    if (!p) app_fatal_error(ERR_NOMEMORY);
    return p;
}

bool tree_is_folder(const char *tree_path) {
    PHYSFS_Stat st;
    return PHYSFS_stat(tree_path, &st) && st.filetype == PHYSFS_FILETYPE_DIRECTORY;
}

// The program's own folder, ending in "/"; empty when it cannot be told. PhysFS's own answer falls
// back on guesses from the command line and the current folder, which could mount someone else's
// files as the game's.
std::string base_dir() {
    if (!vfs.base_dir_override.empty()) {
        std::string dir = vfs.base_dir_override;
        if (dir.back() != '/') dir += '/';
        return dir;
    }
    return platform_program_dir();
}

// Mounts the native folder `native` at `point`, noted so that its files are opened here.
bool mount_folder(const std::string &native, const std::string &point, int append) {
    if (!PHYSFS_mount(native.c_str(), point.c_str(), append)) return false;
    vfs.folders.push_back(native);
    return true;
}

void forget_folder(const std::string &native) {
    for (size_t i = 0; i < vfs.folders.size(); i++) {
        if (vfs.folders[i] != native) continue;
        vfs.folders.erase(vfs.folders.begin() + static_cast<std::ptrdiff_t>(i));
        return;
    }
}

// Mounts `native` at `point` and notes it as writable.
bool mount_writable(const std::string &native, const char *point) {
    if (vfs.writable_count >= WRITABLE_MOUNTS_MAX) return false;
    if (!mount_folder(native, point, 1)) return false;
    vfs.writable[vfs.writable_count++] = {point, native};
    return true;
}

void forget_writable(const char *point) {
    for (int i = 0; i < vfs.writable_count; i++) {
        if (vfs.writable[i].point != point) continue;
        for (int j = i + 1; j < vfs.writable_count; j++) vfs.writable[j - 1] = vfs.writable[j];
        vfs.writable[--vfs.writable_count] = {};
        return;
    }
}

// The three player folders. A folder that cannot be mounted is not reported: its files then cannot
// be read or written.
void mount_player_folders() {
    const std::string pref = folders_pref();
    std::string videos;
    if (!pref.empty()) {
        mount_writable(pref, MOUNT_SAVEDATA);
        videos = pref + "videos";
        if (folders_make(videos)) mount_writable(videos, MOUNT_VIDEOS);
    }
    char *pictures = path_pictures();
    std::string shots = pictures ? pictures : "";
    std::free(pictures);
    const std::string canonical = folders_canonical(shots);
    if (!pref.empty() &&
        (shots.empty() || canonical == folders_canonical(pref) || canonical == folders_canonical(videos))) {
        shots = pref + "screenshots";
        folders_make(shots);
    }
    if (!shots.empty()) mount_writable(shots, MOUNT_SCREENSHOTS);
}

bool read_open_file(void *context, uint64_t offset, void *out, size_t n) {
    return mapped_file_read_at(static_cast<int>(reinterpret_cast<intptr_t>(context)), offset, out, n);
}

void close_open_file(void *context) { mapped_file_close(static_cast<int>(reinterpret_cast<intptr_t>(context))); }

// Mounts the large archive `path` read by position from its file, through the one descriptor opened
// here: the file's name may meanwhile point elsewhere.
bool mount_open_file(const std::string &path, const char *point, int append) {
    uint64_t size = 0;
    const int fd = mapped_file_open(path.c_str(), &size);
    if (fd < 0) return false;
    void *context = reinterpret_cast<void *>(static_cast<intptr_t>(fd));
    if (memory_archive_mount_reader(path.c_str(), {size, read_open_file, close_open_file, context}, point, append))
        return true;
    mapped_file_close(fd);
    return false;
}

// Mounts the archive or folder `path` at `point`; an archive is held in memory (mapped or copied)
// while it is mounted, or read from its file when it is too large to copy or the copies hold their
// share already. Only folders and regular
// files are mounted: a named pipe would stop the start in `open`, a device or socket is no mod. False
// when it cannot be mounted, and for an archive its archiver refuses.
bool mount_archive(const std::string &path, const char *point, int append, bool map) {
    // A second mount of the same path would be taken as done without taking the memory over.
    if (PHYSFS_getMountPoint(path.c_str())) return true;
    uint64_t file_size = 0;
    const MappedKind kind = mapped_file_kind(path.c_str(), &file_size);
    if (kind == MAPPED_FOLDER) return mount_folder(path, point, append);
    if (kind != MAPPED_REGULAR) return false;
    // Another name of an archive mounted already (a link) mounts nothing again: its files are in
    // the tree, and another copy would cost its size once more for every name.
    std::pair<uint64_t, uint64_t> identity;
    if (!mapped_file_identity(path.c_str(), &identity.first, &identity.second)) return false;
    if (std::find(vfs.archives.begin(), vfs.archives.end(), identity) != vfs.archives.end()) return true;
    const size_t copy_max = static_cast<size_t>(std::min<uint64_t>(MOD_COPY_MAX, MOD_COPIES_MAX - vfs.copied));
    const bool copy = !map && file_size <= copy_max;
    bool done = false;
    if (!map && !copy) {
        done = mount_open_file(path, point, append);
    } else {
        size_t size = 0;
        errno = 0;
        void *data = map ? mapped_file_map(path.c_str(), &size) : mapped_file_copy(path.c_str(), copy_max, &size);
        // A mapping is no allocation the handler hears of; nor is the copy's, where the program has
        // no allocator of the game's in front of the C library's (engine/platform/allocation.h).
        if (!data && errno == ENOMEM) app_fatal_error(ERR_NOMEMORY);
        if (!data) return false;
        done = memory_archive_mount(path.c_str(), data, size, mapped_file_release, point, append);
        if (!done) mapped_file_release(data);
        if (done && copy) vfs.copied += size;
    }
    if (done) vfs.archives.push_back(identity);
    return done;
}

void mount_game_data() {
    const std::string base = base_dir();
    // An empty folder would make every name below relative to the current folder.
    if (base.empty()) app_fatal_error(ERR_ASSETS);
    if (mount_archive(base + DATA_ARCHIVE, "gamefs", 1, true)) return;
    bool all = true;
    for (const char *folder : DATA_FOLDERS) {
        const std::string point = std::string("gamefs/") + folder;
        if (!mount_folder(base + folder, point, 1)) all = false;
    }
    if (!all) app_fatal_error(ERR_ASSETS);
}

int hashed_scene_count() {
    int (*count)() = vfs.scene_count ? vfs.scene_count : hooks().scene_count;
    const int n = count ? count() : 0;
    if (n < 0) return 0;
    return n < VFS_HASH_SCENES_MAX ? n : VFS_HASH_SCENES_MAX;
}

const char *scene_level_name(int index) {
    const char *(*name)(int) = vfs.scene_level_name ? vfs.scene_level_name : hooks().scene_level_name;
    return name ? name(index) : nullptr;
}

// Hashes through the tree as it stands, for the first `count` scene-list entries.
void take_hashes(VfsContentHashes &out, int count) {
    out = {};
    out.scenes = vfs_hash_file("system/scenes");
    out.tweaks = vfs_hash_file("system/tweaks.ini");
    out.level_count = count;
    for (int i = 0; i < count; i++) {
        const char *name = scene_level_name(i);
        if (!name) continue;
        const std::string path = std::string("levels/") + name + ".vek";
        out.levels[i] = vfs_hash_file(path.c_str());
    }
}

// The game data's hashes, taken now if nothing has asked for them before.
const VfsContentHashes &data_hashes() {
    if (!vfs.hashes_taken) {
        take_hashes(vfs.hashes, vfs.hashed_scenes);
        vfs.hashes_taken = true;
    }
    return vfs.hashes;
}

bool same_hashes(const VfsContentHashes &a, const VfsContentHashes &b) {
    if (a.scenes != b.scenes || a.tweaks != b.tweaks || a.level_count != b.level_count) return false;
    for (int i = 0; i < a.level_count; i++) {
        if (a.levels[i] != b.levels[i]) return false;
    }
    return true;
}

uint64_t rotl(uint64_t v, int k) { return (v << k) | (v >> (64 - k)); }

struct HashState {
    uint64_t a = 0, b = 0, s = 0, n = 0;
};

void hash_bytes(HashState &h, const unsigned char *bytes, size_t count) {
    for (size_t i = 0; i < count; i++) {
        const uint64_t t = rotl(h.a, 8) + bytes[i];
        h.b ^= t;
        h.n = ~h.b;
        h.s -= h.n;
        h.a = t + h.s;
    }
}

uint64_t hash_finish(const HashState &h) {
    const uint64_t d = h.b ^ rotl(h.a, 16);
    const uint64_t e = rotl(d, 16) + h.n;
    const uint64_t result = rotl(e, 16) ^ h.s;
    return result ? result : 1;
}

FileHandle *new_handle(int mode, PHYSFS_File *file) {
    FileHandle *h = static_cast<FileHandle *>(checked_malloc(sizeof(FileHandle)));
    h->mode = mode;
    h->file = file;
    h->native = -1;
    h->native_size = 0;
    h->native_at = 0;
    h->read_failed = false;
    h->buffered = 0;
    h->buffer_at = 0;
    h->player = false;
    const std::lock_guard<std::mutex> hold(handles_lock);
    vfs.handles.insert(h);
    return h;
}

bool at_end(FileHandle *h) {
    if (h->file) return PHYSFS_eof(h->file) != 0;
    return h->native_at >= h->native_size;
}

// Reads up to n bytes from the file itself. A read that comes short before the end is a failure:
// PhysFS would go on failing without ever reaching the end. So is a count larger than was asked
// (which would run past `out`).
size_t read_through(FileHandle *h, void *out, size_t n) {
    if (h->read_failed) return 0;
    int64_t got = -1;
    if (h->file) {
        got = PHYSFS_readBytes(h->file, out, n);
    } else if (h->native_at <= h->native_size) {
        // A file of a folder has the size it had when opened: up to there every byte must come.
        const size_t want = static_cast<size_t>(std::min<uint64_t>(n, h->native_size - h->native_at));
        if (mapped_file_read_at(h->native, h->native_at, out, want)) got = static_cast<int64_t>(want);
    }
    if (got < 0 || static_cast<uint64_t>(got) > n) {
        h->read_failed = true;
        return 0;
    }
    const size_t count = static_cast<size_t>(got);
    h->native_at += count;
    if (count < n && !at_end(h)) h->read_failed = true;
    return count;
}

// Hands out up to n bytes: the buffered ones first, then large reads straight into `out` and small
// ones through the buffer.
size_t read_buffered(FileHandle *h, unsigned char *out, size_t n) {
    size_t done = 0;
    while (done < n) {
        if (h->buffered == 0) {
            if (n - done >= FILE_BUFFER_SIZE) {
                const size_t got = read_through(h, out + done, n - done);
                done += got;
                break;
            }
            h->buffer_at = 0;
            h->buffered = read_through(h, h->buffer, FILE_BUFFER_SIZE);
            if (h->buffered == 0) break;
        }
        const size_t take = std::min(h->buffered, n - done);
        std::memcpy(out + done, h->buffer + h->buffer_at, take);
        h->buffer_at += take;
        h->buffered -= take;
        done += take;
    }
    return done;
}

// The next byte, or -1 at the end of the file or after a failed read.
int read_byte(FileHandle *h) {
    if (h->buffered == 0) {
        h->buffer_at = 0;
        h->buffered = read_through(h, h->buffer, FILE_BUFFER_SIZE);
        if (h->buffered == 0) return -1;
    }
    h->buffered--;
    return h->buffer[h->buffer_at++];
}

enum Holder { HELD_BY_ARCHIVE, HELD_BY_FOLDER, HELD_NOWHERE };

// A name PhysFS takes in a tree path: not "." or "..", no ":" and no back-slash. The names of the
// player's files and of the files saved whole follow the same rule as the rest of the tree, so a
// name the editor's browser lists but cannot open cannot be saved either (the save popup).
bool tree_name_allowed(const std::string &name) {
    return name != "." && name != ".." && name.find_first_of(":\\") == std::string::npos;
}

// Whether `tree_path` lies below the mount point `point` (empty parts dropped, as PhysFS drops them);
// then `native` is its path inside the native folder `folder` mounted there, or empty when it names
// the mount point itself or a part is a name PhysFS refuses (so that no path leaves its folder).
bool inside_mount(const std::string &tree_path, const std::string &point, const std::string &folder,
                  std::string &native) {
    const std::vector<std::string> parts = folders_path_parts(tree_path);
    const std::vector<std::string> mount = folders_path_parts(point);
    if (parts.size() < mount.size() || !std::equal(mount.begin(), mount.end(), parts.begin())) return false;
    native.clear();
    if (parts.size() == mount.size()) return true;
    std::string path = folder;
    for (size_t i = mount.size(); i < parts.size(); i++) {
        if (!tree_name_allowed(parts[i])) return true;
        if (path.empty() || path.back() != '/') path += '/';
        path += parts[i];
    }
    native = path;
    return true;
}

// Where PhysFS finds `tree_path`: in an archive (or nowhere), or in a mounted folder, and then the
// native path of the file there.
Holder folder_holding(const char *tree_path, std::string &native) {
    const char *real = PHYSFS_getRealDir(tree_path);
    if (!real) return HELD_NOWHERE;
    if (std::find(vfs.folders.begin(), vfs.folders.end(), real) == vfs.folders.end()) return HELD_BY_ARCHIVE;
    const char *mount_point = PHYSFS_getMountPoint(real);
    if (!mount_point || !inside_mount(tree_path, mount_point, real, native) || native.empty()) return HELD_NOWHERE;
    return HELD_BY_FOLDER;
}

// The player's folder ("savefs/...") that holds `tree_path`, and the native path of the file there
// (empty when the path would leave its folder); null for any other path. The player's own files are
// found here, not through PhysFS, so that they are read through links as they are written.
const WritableMount *player_folder_holding(const std::string &tree_path, std::string &native) {
    for (int i = 0; i < vfs.writable_count; i++) {
        const WritableMount &m = vfs.writable[i];
        if (m.point != MOUNT_NATIVE && inside_mount(tree_path, m.point, m.native, native)) return &m;
    }
    return nullptr;
}

// `player`: one of the player's own files, which the game rewrites; what its reader makes of it
// decides whether a save may replace it.
FileHandle *open_native_file(const std::string &native, bool follow_links, bool player) {
    uint64_t size = 0;
    const int fd = mapped_file_open_reading(native.c_str(), follow_links, &size);
    if (fd < 0) return nullptr;
    // A folder holds files of any size, sparse ones that cost nothing on disk included: one past the
    // largest file the game takes fails here, as an archive holding it is refused, before a byte of
    // it is read (the content hash would read all of it).
    if (size > FILE_SIZE_MAX) {
        if (player) replace_note_unread(fd);
        mapped_file_close(fd);
        return nullptr;
    }
    FileHandle *h = new_handle(FILE_READ, nullptr);
    h->native = fd;
    h->native_size = size;
    h->player = player;
    return h;
}

FileHandle *open_prefixed(const char *prefix, const char *path, int mode) {
    if (!path) return nullptr;
    const std::string tree = std::string(prefix) + path;
    return file_open(tree.c_str(), mode);
}

FileHandle *open_for_write(const char *tree_path) {
    std::string tree = tree_path;
    while (!tree.empty() && tree[0] == '/') tree.erase(0, 1);
    std::string folder, name;
    folders_split(tree, &folder, &name);
    if (folder == ".") return nullptr;
    // A player folder deleted while the game runs (the pictures folder, say) is made again here;
    // PhysFS neither finds nor writes into a mount whose folder is gone.
    for (int i = 0; i < vfs.writable_count; i++) {
        const WritableMount &m = vfs.writable[i];
        if (tree.compare(0, m.point.size(), m.point) == 0 && tree[m.point.size()] == '/') folders_make(m.native);
    }
    const char *real = PHYSFS_getRealDir(folder.c_str());
    if (!real) return nullptr;
    for (int i = 0; i < vfs.writable_count; i++) {
        const WritableMount &m = vfs.writable[i];
        if (m.native != real) continue;
        if (tree.compare(0, m.point.size(), m.point) != 0) continue;
        const char *rest = tree.c_str() + m.point.size();
        if (*rest != '/' && *rest != '\0') continue;
        if (*rest == '/') rest++;
        if (!PHYSFS_setWriteDir(real)) return nullptr;
        PHYSFS_File *file = PHYSFS_openWrite(rest);
        if (!file) return nullptr;
        return new_handle(FILE_WRITE, file);
    }
    return nullptr;
}

// The native path of "savefs/<path>" inside the player's folder that holds it, or empty. The
// folder is made again when it was deleted while the game runs.
std::string native_save_path(const char *path) {
    if (!path) return {};
    std::string native;
    const WritableMount *m = player_folder_holding(std::string("savefs/") + path, native);
    if (!m || native.empty()) return {};
    folders_make(m->native);
    return native;
}

// The one road of every whole-file write. The writers fill a FileHandle that writes straight into
// the descriptor that made the new file, which has no name to open it by again. Which file may be
// replaced, and how, is the platform layer's decision.
int save_native_whole(const std::string &native, int (*write)(FileHandle *h, void *context), void *context) {
    if (native.empty() || !write || !PHYSFS_isInit()) return -1;
    ReplaceJob job;
    if (replace_begin(native.c_str(), &job) != REPLACE_OK) return -1;
    FileHandle *h = new_handle(FILE_WRITE, nullptr);
    h->native = job.fd;
    const bool written = write(h, context) == 0;
    // The descriptor stays the job's: the commit knows the file again by it.
    h->native = -1;
    file_close(h);
    if (!written) {
        replace_abort(&job);
        return -1;
    }
    return replace_commit(&job) == REPLACE_OK ? 0 : -1;
}

}  // namespace

void vfs_set_base_dir(const char *dir) { vfs.base_dir_override = dir ? dir : ""; }

void vfs_set_scene_source(int (*count)(), const char *(*level_name)(int index)) {
    vfs.scene_count = count;
    vfs.scene_level_name = level_name;
}

namespace {

// PhysFS's allocations fail the way the game's do (fatal error 1), from its very first (inside
// PHYSFS_init), so that none is taken for a failed start or a bad archive.
void *physfs_malloc(PHYSFS_uint64 size) {
    return size > SIZE_MAX ? nullptr : allocation_malloc(static_cast<size_t>(size));
}
void *physfs_realloc(void *block, PHYSFS_uint64 size) {
    return size > SIZE_MAX ? nullptr : allocation_realloc(block, static_cast<size_t>(size));
}
const PHYSFS_Allocator PHYSFS_GAME_ALLOCATOR = {nullptr, nullptr, physfs_malloc, physfs_realloc, std::free};

// Whether the mod just mounted as `path` holds the tuning file or its overlay itself.
bool holds_tuning(const char *path) {
    for (const char *name : {"gamefs/system/tweaks.ini", "gamefs/system/tweaks.ini.patch"}) {
        const char *dir = PHYSFS_getRealDir(name);
        if (dir && std::strcmp(dir, path) == 0) return true;
    }
    return false;
}

}  // namespace

void vfs_init(const char *argv0) {
    // PhysFS takes an allocator only before it starts, and its stop may forget it: given at every start.
    (void)PHYSFS_setAllocator(&PHYSFS_GAME_ALLOCATOR);
    if (!PHYSFS_init(argv0)) app_fatal_error(ERR_PHYSFS);
    vfs.started = true;
    if (!zip_archive_install()) app_fatal_error(ERR_PHYSFS);
    mount_game_data();
    mount_player_folders();
    for (const char *theme : THEME_FOLDERS) {
        if (!tree_is_folder(theme)) app_fatal_error(ERR_ASSETS);
    }
    if (hooks().scene_list_load) hooks().scene_list_load();
    // The scene list's size as it stands now is what the hashes cover, whenever they are taken.
    vfs.hashed_scenes = hashed_scene_count();
    tweaks_load();
}

void vfs_add_mod(const char *path) { vfs.mod_queue.push_back(path); }

void vfs_add_mod_in_base_dir(const char *name) {
    const std::string base = base_dir();
    // The name alone would be mounted from the current folder.
    if (base.empty()) app_fatal_error(ERR_MOD, name);
    const std::string full = base + name;
    char *copy = static_cast<char *>(checked_malloc(full.size() + 1));
    std::memcpy(copy, full.c_str(), full.size() + 1);
    vfs.owned_mod_paths.push_back(copy);
    vfs.mod_queue.push_back(copy);
}

void vfs_mount_mods() {
    // The hashes are taken once the last mod is in: what a mod hides, a later one may hide again, and
    // what counts is the tree the game plays with. The tuning file is read again after each mod that
    // brings one, since each read keeps what the file before it set and this one does not name; a mod
    // without one leaves what the last read gave. A hundred mods thus hash every level once, not a
    // hundred times.
    const bool any = !vfs.mod_queue.empty();
    if (any) (void)data_hashes();
    for (const char *path : vfs.mod_queue) {
        if (!mount_archive(path, "gamefs", 0, false)) app_fatal_error(ERR_MOD, path);
        if (holds_tuning(path)) tweaks_load();
    }
    if (any) {
        VfsContentHashes now;
        take_hashes(now, vfs.hashes.level_count);
        if (!same_hashes(now, vfs.hashes)) {
            if (hooks().save_clear_name) hooks().save_clear_name();
            vfs.hashes = now;
            // The save name the tuning file gives, as the mods leave it, is taken again.
            tweaks_load();
        }
    }
    vfs.mod_queue.clear();
    for (char *p : vfs.owned_mod_paths) std::free(p);
    vfs.owned_mod_paths.clear();
}

void vfs_mount_drives() {
    if (vfs.drives_mounted) return;
    if (!mount_writable(NATIVE_ROOT, MOUNT_NATIVE)) app_fatal_error(ERR_UNKNOWN);
    vfs.drives_mounted = true;
    PHYSFS_permitSymbolicLinks(1);
}

void vfs_unmount_drives() {
    if (!vfs.drives_mounted) return;
    PHYSFS_unmount(NATIVE_ROOT);
    forget_folder(NATIVE_ROOT);
    forget_writable(MOUNT_NATIVE);
    vfs.drives_mounted = false;
    PHYSFS_permitSymbolicLinks(0);
}

void vfs_deinit() {
    {
        const std::lock_guard<std::mutex> hold(handles_lock);
        for (FileHandle *h : vfs.handles) {
            mapped_file_close(h->native);
            std::free(h);
        }
        vfs.handles.clear();
    }
    if (vfs.started && PHYSFS_isInit()) PHYSFS_deinit();
    for (char *p : vfs.owned_mod_paths) std::free(p);
    std::string keep_base = vfs.base_dir_override;
    auto keep_count = vfs.scene_count;
    auto keep_name = vfs.scene_level_name;
    vfs = {};
    vfs.base_dir_override = keep_base;
    vfs.scene_count = keep_count;
    vfs.scene_level_name = keep_name;
}

const VfsContentHashes &vfs_content_hashes() { return data_hashes(); }

uint64_t vfs_hash_file(const char *path) {
    FileHandle *h = file_open_game(path, FILE_READ);
    if (!h) return 0;
    HashState state;
    unsigned char buffer[4096];
    for (;;) {
        const size_t got = file_read(h, buffer, sizeof buffer);
        if (got == 0) break;
        hash_bytes(state, buffer, got);
    }
    file_close(h);
    return hash_finish(state);
}

FileHandle *file_open_game(const char *path, int mode) {
    if (mode != FILE_READ) return nullptr;
    return open_prefixed("gamefs/", path, mode);
}

FileHandle *file_open_save(const char *path, int mode) { return open_prefixed("savefs/", path, mode); }

FileHandle *file_open_native(const char *path, int mode) {
    if (!path) return nullptr;
    return open_prefixed(path[0] == '/' ? MOUNT_NATIVE : "userfs/R/", path, mode);
}

FileHandle *file_open(const char *tree_path, int mode) {
    if (!tree_path || !PHYSFS_isInit()) return nullptr;
    if (mode == FILE_WRITE) return open_for_write(tree_path);
    if (mode != FILE_READ) return nullptr;
    std::string native;
    if (player_folder_holding(tree_path, native))
        return native.empty() ? nullptr : open_native_file(native, true, true);
    // A folder is no file, whatever kind of mount holds it: a zip's folder entry would read as an
    // empty file, a real folder as a failed read.
    if (tree_is_folder(tree_path)) return nullptr;
    const Holder holder = folder_holding(tree_path, native);
    if (holder == HELD_BY_FOLDER) return open_native_file(native, PHYSFS_symbolicLinksPermitted() != 0, false);
    if (holder == HELD_NOWHERE) return nullptr;
    PHYSFS_File *file = PHYSFS_openRead(tree_path);
    if (!file) return nullptr;
    const PHYSFS_sint64 length = PHYSFS_fileLength(file);
    if (length < 0 || static_cast<uint64_t>(length) > FILE_SIZE_MAX) {
        PHYSFS_close(file);
        return nullptr;
    }
    return new_handle(FILE_READ, file);
}

FileHandle *file_open_game_within(const char *path, uint64_t size_max) {
    if (!path) return nullptr;
    return file_open_within((std::string("gamefs/") + path).c_str(), size_max);
}

FileHandle *file_open_within(const char *tree_path, uint64_t size_max) {
    FileHandle *h = file_open(tree_path, FILE_READ);
    if (!h) return nullptr;
    const int64_t length = file_length(h);
    if (length < 0 || static_cast<uint64_t>(length) > size_max) {
        // Not read: a save must not put anything over it.
        h->read_failed = true;
        (void)file_close(h);
        return nullptr;
    }
    return h;
}

int file_save_whole(const char *path, int (*write)(FileHandle *h, void *context), void *context) {
    return save_native_whole(native_save_path(path), write, context);
}

int file_save_native_whole(const char *path, int (*write)(FileHandle *h, void *context), void *context) {
    if (!path || path[0] != '/' || !vfs.drives_mounted) return -1;
    // The name asked for is taken as a load of it is (every part a name the tree takes, no ".."), so
    // a save reaches no file that a load of the same name would not. The names a link leads to are
    // the player's own, written as they stand.
    std::string native;
    const std::string tree = std::string(MOUNT_NATIVE) + path;
    if (!inside_mount(tree, MOUNT_NATIVE, NATIVE_ROOT, native)) return -1;
    return save_native_whole(native, write, context);
}

int file_read_exact(FileHandle *h, void *buffer, size_t n) {
    if (n == 0) return 0;
    if (!h || h->mode != FILE_READ) return 1;
    return read_buffered(h, static_cast<unsigned char *>(buffer), n) == n ? 0 : 1;
}

size_t file_read(FileHandle *h, void *buffer, size_t n) {
    if (!h || h->mode != FILE_READ || n == 0) return 0;
    return read_buffered(h, static_cast<unsigned char *>(buffer), n);
}

int file_write(FileHandle *h, const void *buffer, size_t n) {
    if (!h || h->mode != FILE_WRITE) return -1;
    if (n == 0) return 0;
    if (!h->file) return h->native >= 0 && replace_write(h->native, buffer, n) ? 0 : -1;
    return PHYSFS_writeBytes(h->file, buffer, n) == static_cast<PHYSFS_sint64>(n) ? 0 : -1;
}

int file_write_u16le(FileHandle *h, uint32_t value) {
    const unsigned char bytes[2] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8)};
    return file_write(h, bytes, 2);
}

int file_write_u32le(FileHandle *h, uint32_t value) {
    const unsigned char bytes[4] = {static_cast<unsigned char>(value), static_cast<unsigned char>(value >> 8),
                                    static_cast<unsigned char>(value >> 16), static_cast<unsigned char>(value >> 24)};
    return file_write(h, bytes, 4);
}

int file_eof(FileHandle *h) {
    if (!h) return 1;
    if (h->buffered > 0) return 0;
    return at_end(h) ? 1 : 0;
}

int file_read_failed(FileHandle *h) { return h && h->read_failed ? 1 : 0; }

int file_close(FileHandle *h) {
    if (!h) return 0;
    {
        const std::lock_guard<std::mutex> hold(handles_lock);
        vfs.handles.erase(h);
    }
    if (h->player) (h->read_failed ? replace_note_unread : replace_note_read)(h->native);
    const int ok = h->file ? PHYSFS_close(h->file) : 1;
    mapped_file_close(h->native);
    std::free(h);
    return ok ? 0 : -1;
}

char *file_read_line(FileHandle *h) {
    if (!h || file_eof(h) || (h->read_failed && h->buffered == 0)) return nullptr;
    if (h->mode != FILE_READ) {
        char *empty = static_cast<char *>(checked_malloc(1));
        empty[0] = '\0';
        return empty;
    }
    size_t size = 128;
    size_t len = 0;
    char *line = static_cast<char *>(checked_malloc(size));
    for (;;) {
        const int byte = read_byte(h);
        if (byte < 0) {
            // A file that fails before a line's first byte has no such line.
            if (len == 0 && h->read_failed) {
                std::free(line);
                return nullptr;
            }
            break;
        }
        const char c = static_cast<char>(byte);
        if (c == '\0') continue;
        if (c == '\r' || c == '\n') {
            if (len > 0 && line[len - 1] == '\\') {
                line[len - 1] = c;
                continue;
            }
            break;
        }
        line[len++] = c;
        if (len + 1 >= size) {
            // Doubled rather than grown by a fixed step: a line as long as a text file's cap allows
            // would otherwise be copied once per step, quadratic in its length.
            size *= 2;
            char *grown = static_cast<char *>(std::realloc(line, size));
            if (!grown) app_fatal_error(ERR_NOMEMORY);
            line = grown;
        }
    }
    line[len] = '\0';
    return line;
}

int file_rewind(FileHandle *h) {
    if (!h || h->mode != FILE_READ) return -1;
    if (h->file && !PHYSFS_seek(h->file, 0)) return -1;
    h->native_at = 0;
    h->read_failed = false;
    h->buffered = 0;
    h->buffer_at = 0;
    return 0;
}

int64_t file_length(FileHandle *h) {
    if (!h || h->mode != FILE_READ) return -1;
    if (!h->file) return static_cast<int64_t>(h->native_size);
    return PHYSFS_fileLength(h->file);
}
