// The zip archiver: libzip reads the archive (opened with its consistency check, so every local
// header must agree with the central directory), and this module keeps the tree PhysFS asks about:
// one node per file or folder, folders implied by the names below them, looked up by a hash of the
// path so that mounting is linear in the entries. Names are kept as the archive spells them, case
// included; back-slashes become "/" in names made on DOS and Windows. An archive is refused when an
// entry is a symbolic link, when a file would inflate past ZIP_ENTRY_SIZE_MAX, when it holds more than
// ZIP_ENTRIES_MAX entries, when a name is both a file and a folder, or when two entries' compressed
// data overlap (libzip allows that, and then every read of one stream costs again).
//
// libzip reads the archive through PhysFS's i/o (memory_archive's, over memory or a file read by
// position). One archive's libzip state is shared by all its open files, so every libzip call on it
// holds the archive's lock. A file reads at most its stated size and must end exactly there, with a
// matching checksum: a stream that inflates further, ends sooner or fails its checksum is a failed
// read. Seeking is lazy: the next read reopens the entry when it must go back and inflates forward to
// the place asked for.
#include "engine/core/zip_archive.h"

#include <physfs.h>
#include <zip.h>

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

constexpr uint32_t NO_ENTRY = 0xFFFFFFFFu;
constexpr uint32_t UNIX_TYPE_MASK = 0170000;
constexpr uint32_t UNIX_LINK = 0120000;
constexpr size_t SKIP_CHUNK = 16384;

struct Node {
    std::string path;  // within the archive, no trailing "/"; "" for the root
    bool folder = false;
    zip_uint64_t index = 0;  // libzip's entry, for files
    uint64_t size = 0;
    int64_t mtime = -1;
    std::vector<uint32_t> children;
};

struct Archive {
    std::mutex lock;
    PHYSFS_Io *io = nullptr;
    uint64_t io_size = 0;
    // libzip's source over `io`: its read position, and where the last read began (which tells where
    // libzip found an entry's data).
    uint64_t position = 0;
    uint64_t last_read_at = 0;
    zip_error_t error;
    zip_t *zip = nullptr;
    std::vector<Node> nodes;  // [0] is the root
    std::unordered_map<std::string, uint32_t> by_path;
    std::atomic<int> users{1};  // the mount and every open file
};

struct ZipArchiveState {
    bool out_of_memory = false;
    const char *refusal = "";
};

ZipArchiveState state;

void release(Archive *a) {
    if (a->users.fetch_sub(1) != 1) return;
    if (a->zip) zip_discard(a->zip);
    zip_error_fini(&a->error);
    if (a->io) a->io->destroy(a->io);
    delete a;
}

// libzip's source over the archive's i/o.
zip_int64_t source_call(void *userdata, void *data, zip_uint64_t len, zip_source_cmd_t cmd) {
    Archive *a = static_cast<Archive *>(userdata);
    switch (cmd) {
        case ZIP_SOURCE_OPEN:
            a->position = 0;
            return 0;
        case ZIP_SOURCE_READ: {
            const uint64_t left = a->io_size - a->position;
            const uint64_t n = std::min<uint64_t>(len, left);
            if (n == 0) return 0;
            if (!a->io->seek(a->io, a->position)) {
                zip_error_set(&a->error, ZIP_ER_SEEK, 0);
                return -1;
            }
            const PHYSFS_sint64 got = a->io->read(a->io, data, n);
            if (got < 0 || static_cast<uint64_t>(got) > n) {
                zip_error_set(&a->error, ZIP_ER_READ, 0);
                return -1;
            }
            a->last_read_at = a->position;
            a->position += static_cast<uint64_t>(got);
            return got;
        }
        case ZIP_SOURCE_CLOSE:
            return 0;
        case ZIP_SOURCE_STAT: {
            if (len < sizeof(zip_stat_t)) {
                zip_error_set(&a->error, ZIP_ER_INVAL, 0);
                return -1;
            }
            zip_stat_t *st = static_cast<zip_stat_t *>(data);
            zip_stat_init(st);
            st->size = a->io_size;
            st->valid |= ZIP_STAT_SIZE;
            return sizeof(zip_stat_t);
        }
        case ZIP_SOURCE_ERROR:
            return zip_error_to_data(&a->error, data, len);
        case ZIP_SOURCE_FREE:
            return 0;
        case ZIP_SOURCE_SEEK: {
            const zip_int64_t to = zip_source_seek_compute_offset(a->position, a->io_size, data, len, &a->error);
            if (to < 0) return -1;
            a->position = static_cast<uint64_t>(to);
            return 0;
        }
        case ZIP_SOURCE_TELL:
            return static_cast<zip_int64_t>(a->position);
        case ZIP_SOURCE_SUPPORTS:
            return zip_source_make_command_bitmap(ZIP_SOURCE_OPEN, ZIP_SOURCE_READ, ZIP_SOURCE_CLOSE, ZIP_SOURCE_STAT,
                                                  ZIP_SOURCE_ERROR, ZIP_SOURCE_FREE, ZIP_SOURCE_SEEK, ZIP_SOURCE_TELL,
                                                  ZIP_SOURCE_SUPPORTS, -1);
        default:
            zip_error_set(&a->error, ZIP_ER_OPNOTSUPP, 0);
            return -1;
    }
}

// The tree path of an archive name: back-slashes made "/" for names from DOS and Windows, the
// trailing "/" of a folder cut. Empty when the name has an empty, "." or ".." part: PhysFS never asks
// for such a path, so the entry is left out of the tree.
bool tree_path_of(const char *raw, bool dos, std::string &out, bool &folder) {
    out = raw;
    if (dos) std::replace(out.begin(), out.end(), '\\', '/');
    folder = !out.empty() && out.back() == '/';
    if (folder) out.pop_back();
    if (out.empty()) return false;
    for (size_t start = 0; start <= out.size();) {
        size_t end = out.find('/', start);
        if (end == std::string::npos) end = out.size();
        const size_t n = end - start;
        if (n == 0 || (n == 1 && out[start] == '.') || (n == 2 && out[start] == '.' && out[start + 1] == '.'))
            return false;
        start = end + 1;
    }
    return true;
}

// The node of `path`, made (with its folders) when missing; NO_ENTRY when the path passes through a
// file, or names as a folder what is a file.
uint32_t add_node(Archive &a, const std::string &path, bool folder) {
    auto found = a.by_path.find(path);
    if (found != a.by_path.end()) {
        const Node &n = a.nodes[found->second];
        return n.folder && folder ? found->second : NO_ENTRY;
    }
    const size_t slash = path.rfind('/');
    const uint32_t parent = slash == std::string::npos ? 0 : add_node(a, path.substr(0, slash), true);
    if (parent == NO_ENTRY) return NO_ENTRY;
    const uint32_t id = static_cast<uint32_t>(a.nodes.size());
    a.nodes.push_back(Node{path, folder, 0, 0, -1, {}});
    a.nodes[parent].children.push_back(id);
    a.by_path.emplace(path, id);
    return id;
}

struct Span {
    uint64_t begin, end;
};

// Where libzip finds entry `index`'s compressed data: the entry opened raw and one byte read, the
// source saw where that read began.
bool data_span(Archive &a, zip_uint64_t index, uint64_t compressed, Span &out) {
    zip_file_t *f = zip_fopen_index(a.zip, index, ZIP_FL_COMPRESSED);
    if (!f) return false;
    a.last_read_at = a.io_size;
    unsigned char byte;
    const zip_int64_t got = zip_fread(f, &byte, 1);
    zip_fclose(f);
    if (got != 1 || a.last_read_at >= a.io_size || compressed > a.io_size - a.last_read_at) return false;
    out = {a.last_read_at, a.last_read_at + compressed};
    return true;
}

// Builds the tree of an opened archive; the refusal's reason when it must not be mounted.
const char *build_tree(Archive &a) {
    const zip_int64_t count = zip_get_num_entries(a.zip, 0);
    if (count < 0) return "no directory";
    if (static_cast<uint64_t>(count) > ZIP_ENTRIES_MAX) return "too many entries";
    a.nodes.reserve(static_cast<size_t>(count) + 64);
    a.by_path.reserve(static_cast<size_t>(count) + 1);
    a.nodes.push_back(Node{"", true, 0, 0, -1, {}});
    std::vector<Span> spans;
    spans.reserve(static_cast<size_t>(count));
    std::string path;
    for (zip_uint64_t i = 0; i < static_cast<zip_uint64_t>(count); i++) {
        zip_stat_t st;
        if (zip_stat_index(a.zip, i, 0, &st) != 0 || !(st.valid & ZIP_STAT_NAME) || !(st.valid & ZIP_STAT_SIZE) ||
            !(st.valid & ZIP_STAT_COMP_SIZE))
            return "an unreadable entry";
        zip_uint8_t system = 0;
        zip_uint32_t attributes = 0;
        if (zip_file_get_external_attributes(a.zip, i, 0, &system, &attributes) != 0) return "an unreadable entry";
        const bool unix_mode = system == ZIP_OPSYS_UNIX || system == ZIP_OPSYS_OS_X;
        if (unix_mode && ((attributes >> 16) & UNIX_TYPE_MASK) == UNIX_LINK) return "a symbolic link";
        if (st.size > ZIP_ENTRY_SIZE_MAX) return "an entry too large";
        if (st.comp_size > 0) {
            Span span;
            if (!data_span(a, i, st.comp_size, span)) return "an entry whose data cannot be found";
            spans.push_back(span);
        }
        bool folder = false;
        const bool dos = system == ZIP_OPSYS_DOS || system == ZIP_OPSYS_WINDOWS_NTFS || system == ZIP_OPSYS_VFAT;
        if (!tree_path_of(st.name, dos, path, folder)) continue;
        const uint32_t id = add_node(a, path, folder);
        if (id == NO_ENTRY) return "a name that is both a file and a folder";
        if (folder) continue;
        Node &n = a.nodes[id];
        n.index = i;
        n.size = st.size;
        if (st.valid & ZIP_STAT_MTIME) n.mtime = static_cast<int64_t>(st.mtime);
    }
    std::sort(spans.begin(), spans.end(), [](const Span &x, const Span &y) { return x.begin < y.begin; });
    for (size_t i = 1; i < spans.size(); i++) {
        if (spans[i].begin < spans[i - 1].end) return "entries sharing their data";
    }
    return nullptr;
}

void *open_archive(PHYSFS_Io *io, const char *, int for_write, int *claimed) {
    *claimed = 0;
    state.refusal = "";
    state.out_of_memory = false;
    if (for_write) {
        PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
        return nullptr;
    }
    const PHYSFS_sint64 length = io->length(io);
    if (length <= 0) {
        PHYSFS_setErrorCode(PHYSFS_ERR_UNSUPPORTED);
        return nullptr;
    }
    Archive *a = new (std::nothrow) Archive;
    if (!a) {
        state.out_of_memory = true;
        PHYSFS_setErrorCode(PHYSFS_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    a->io = io;
    a->io_size = static_cast<uint64_t>(length);
    zip_error_init(&a->error);
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_function_create(source_call, a, &error);
    if (source) {
        a->zip = zip_open_from_source(source, ZIP_CHECKCONS | ZIP_RDONLY, &error);
        if (!a->zip) zip_source_free(source);
    }
    const char *refusal = nullptr;
    if (!a->zip) {
        const int code = zip_error_code_zip(&error);
        if (code == ZIP_ER_MEMORY) state.out_of_memory = true;
        // Something libzip takes for no zip at all is left to the other archivers.
        *claimed = code != ZIP_ER_NOZIP;
        refusal = zip_error_strerror(&error);
    } else {
        *claimed = 1;
        try {
            refusal = build_tree(*a);
        } catch (const std::bad_alloc &) {
            state.out_of_memory = true;
            refusal = "out of memory";
        }
    }
    // libzip's message lives only as long as its error.
    static std::string reason;
    reason = refusal ? refusal : "";
    zip_error_fini(&error);
    if (refusal) {
        state.refusal = reason.c_str();
        // The i/o stays PhysFS's when the archive is not taken.
        a->io = nullptr;
        release(a);
        PHYSFS_setErrorCode(state.out_of_memory ? PHYSFS_ERR_OUT_OF_MEMORY : PHYSFS_ERR_CORRUPT);
        return nullptr;
    }
    return a;
}

const Node *find(Archive *a, const char *path) {
    auto found = a->by_path.find(path ? path : "");
    if (found != a->by_path.end()) return &a->nodes[found->second];
    return path && *path ? nullptr : &a->nodes[0];
}

PHYSFS_EnumerateCallbackResult enumerate(void *opaque, const char *dirname, PHYSFS_EnumerateCallback cb,
                                         const char *origdir, void *callbackdata) {
    Archive *a = static_cast<Archive *>(opaque);
    const Node *dir = find(a, dirname);
    if (!dir || !dir->folder) return PHYSFS_ENUM_OK;
    for (uint32_t child : dir->children) {
        const std::string &path = a->nodes[child].path;
        const size_t slash = path.rfind('/');
        const char *name = path.c_str() + (slash == std::string::npos ? 0 : slash + 1);
        const PHYSFS_EnumerateCallbackResult r = cb(callbackdata, origdir, name);
        if (r == PHYSFS_ENUM_ERROR) {
            PHYSFS_setErrorCode(PHYSFS_ERR_APP_CALLBACK);
            return r;
        }
        if (r == PHYSFS_ENUM_STOP) return r;
    }
    return PHYSFS_ENUM_OK;
}

int stat_path(void *opaque, const char *path, PHYSFS_Stat *st) {
    const Node *n = find(static_cast<Archive *>(opaque), path);
    if (!n) {
        PHYSFS_setErrorCode(PHYSFS_ERR_NOT_FOUND);
        return 0;
    }
    st->filesize = n->folder ? 0 : static_cast<PHYSFS_sint64>(n->size);
    st->modtime = st->createtime = st->accesstime = n->mtime;
    st->filetype = n->folder ? PHYSFS_FILETYPE_DIRECTORY : PHYSFS_FILETYPE_REGULAR;
    st->readonly = 1;
    return 1;
}

// One open file of an archive: libzip's file and the position it stands at, and the position the
// reader asked for.
struct Reading {
    PHYSFS_Io io;
    Archive *archive;
    const Node *node;
    zip_file_t *file;
    uint64_t at;
    uint64_t wanted;
    bool end_checked;  // the stream was found to end where the entry says, with its checksum
};

Reading *reading_of(PHYSFS_Io *io) { return static_cast<Reading *>(io->opaque); }

bool reopen(Reading *r) {
    if (r->file) zip_fclose(r->file);
    r->file = zip_fopen_index(r->archive->zip, r->node->index, 0);
    r->at = 0;
    r->end_checked = false;
    return r->file != nullptr;
}

// Reads exactly `n` bytes at the file's position; no more ever comes back than was asked.
bool read_exactly(Reading *r, void *out, uint64_t n) {
    unsigned char *bytes = static_cast<unsigned char *>(out);
    while (n > 0) {
        const zip_int64_t got = zip_fread(r->file, bytes, n);
        if (got <= 0 || static_cast<uint64_t>(got) > n) return false;
        bytes += got;
        n -= static_cast<uint64_t>(got);
        r->at += static_cast<uint64_t>(got);
    }
    return true;
}

// Brings libzip's file to the position asked for: back means from the start again.
bool settle(Reading *r) {
    if (!r->file || r->wanted < r->at) {
        if (!reopen(r)) return false;
    }
    unsigned char skip[SKIP_CHUNK];
    while (r->at < r->wanted) {
        if (!read_exactly(r, skip, std::min<uint64_t>(sizeof skip, r->wanted - r->at))) return false;
    }
    return true;
}

// At the stated end: the stream must end there, and libzip then checks the checksum.
bool ends_here(Reading *r) {
    if (r->end_checked) return true;
    unsigned char byte;
    if (zip_fread(r->file, &byte, 1) != 0) return false;
    r->end_checked = true;
    return true;
}

PHYSFS_sint64 reading_read(PHYSFS_Io *io, void *buffer, PHYSFS_uint64 length) {
    Reading *r = reading_of(io);
    const std::lock_guard<std::mutex> guard(r->archive->lock);
    const uint64_t n = std::min<uint64_t>(length, r->node->size - std::min(r->wanted, r->node->size));
    bool ok = settle(r) && read_exactly(r, buffer, n);
    if (ok && r->at == r->node->size) ok = ends_here(r);
    if (!ok) {
        // The file is read again from the start by the next read, and fails the same way.
        if (r->file) zip_fclose(r->file);
        r->file = nullptr;
        PHYSFS_setErrorCode(PHYSFS_ERR_CORRUPT);
        return -1;
    }
    r->wanted = r->at;
    return static_cast<PHYSFS_sint64>(n);
}

PHYSFS_sint64 reading_write(PHYSFS_Io *, const void *, PHYSFS_uint64) {
    PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
    return -1;
}

int reading_seek(PHYSFS_Io *io, PHYSFS_uint64 offset) {
    Reading *r = reading_of(io);
    if (offset > r->node->size) {
        PHYSFS_setErrorCode(PHYSFS_ERR_PAST_EOF);
        return 0;
    }
    r->wanted = offset;
    return 1;
}

PHYSFS_sint64 reading_tell(PHYSFS_Io *io) { return static_cast<PHYSFS_sint64>(reading_of(io)->wanted); }

PHYSFS_sint64 reading_length(PHYSFS_Io *io) { return static_cast<PHYSFS_sint64>(reading_of(io)->node->size); }

int reading_flush(PHYSFS_Io *) { return 1; }

PHYSFS_Io *new_reading(Archive *a, const Node *node, uint64_t at);

PHYSFS_Io *reading_duplicate(PHYSFS_Io *io) {
    Reading *r = reading_of(io);
    return new_reading(r->archive, r->node, r->wanted);
}

void reading_destroy(PHYSFS_Io *io) {
    Reading *r = reading_of(io);
    Archive *a = r->archive;
    {
        const std::lock_guard<std::mutex> guard(a->lock);
        if (r->file) zip_fclose(r->file);
    }
    delete r;
    release(a);
}

// A file opened lazily: libzip opens the entry at the first read.
PHYSFS_Io *new_reading(Archive *a, const Node *node, uint64_t at) {
    Reading *r = new (std::nothrow) Reading;
    if (!r) {
        PHYSFS_setErrorCode(PHYSFS_ERR_OUT_OF_MEMORY);
        return nullptr;
    }
    r->io = {0,
             r,
             reading_read,
             reading_write,
             reading_seek,
             reading_tell,
             reading_length,
             reading_duplicate,
             reading_flush,
             reading_destroy};
    r->archive = a;
    r->node = node;
    r->file = nullptr;
    r->at = 0;
    r->wanted = at;
    r->end_checked = false;
    a->users.fetch_add(1);
    return &r->io;
}

PHYSFS_Io *open_read(void *opaque, const char *path) {
    Archive *a = static_cast<Archive *>(opaque);
    const Node *n = find(a, path);
    if (!n) {
        PHYSFS_setErrorCode(PHYSFS_ERR_NOT_FOUND);
        return nullptr;
    }
    if (n->folder) {
        PHYSFS_setErrorCode(PHYSFS_ERR_NOT_A_FILE);
        return nullptr;
    }
    // Only what the game's own tools write: stored and deflated entries, unencrypted.
    zip_stat_t st;
    {
        const std::lock_guard<std::mutex> guard(a->lock);
        if (zip_stat_index(a->zip, n->index, 0, &st) != 0) {
            PHYSFS_setErrorCode(PHYSFS_ERR_CORRUPT);
            return nullptr;
        }
    }
    const bool method_known =
        (st.valid & ZIP_STAT_COMP_METHOD) && (st.comp_method == ZIP_CM_STORE || st.comp_method == ZIP_CM_DEFLATE);
    const bool plain = !(st.valid & ZIP_STAT_ENCRYPTION_METHOD) || st.encryption_method == ZIP_EM_NONE;
    if (!method_known || !plain) {
        PHYSFS_setErrorCode(PHYSFS_ERR_UNSUPPORTED);
        return nullptr;
    }
    return new_reading(a, n, 0);
}

PHYSFS_Io *open_write(void *, const char *) {
    PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
    return nullptr;
}

int change(void *, const char *) {
    PHYSFS_setErrorCode(PHYSFS_ERR_READ_ONLY);
    return 0;
}

void close_archive(void *opaque) { release(static_cast<Archive *>(opaque)); }

const PHYSFS_Archiver ARCHIVER = {
    0,
    {"ZIP", "Zip archives, read by libzip", "Vek", "", 0},
    open_archive,
    enumerate,
    open_read,
    open_write,
    open_write,
    change,
    change,
    stat_path,
    close_archive,
};

}  // namespace

bool zip_archive_install() {
    // libzip turns every entry's time into the local time with mktime, and glibc's mktime looks at
    // /etc/localtime again on every call while TZ is unset: naming the same zone once halves the time
    // an archive of many entries takes to mount. A zone the player set stays. This runs at start-up,
    // before any other thread could read the environment.
    setenv("TZ", ":/etc/localtime", 0);
    // PhysFS keeps its own archiver until it is taken away; ours goes in under the same kind.
    PHYSFS_deregisterArchiver("ZIP");
    return PHYSFS_registerArchiver(&ARCHIVER) != 0;
}

bool zip_archive_out_of_memory() { return state.out_of_memory; }

const char *zip_archive_last_refusal() { return state.refusal; }
