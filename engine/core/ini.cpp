// The INI store: a tolerant reader (whatever it cannot read it skips), look-ups that never fail, the
// ".patch" overlay through which a mod changes single keys of a game-data file, and the writer for the
// player's files. Every string is a copy owned by the store; allocation failures are fatal.
#include "engine/core/ini.h"

#include <atomic>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "engine/core/app.h"
#include "engine/core/keyed_hash.h"
#include "engine/core/vfs.h"

// One slot of the index: a section (entry -1) or one key of a section; section -1 marks a free slot.
struct IniSlot {
    uint32_t hash;
    int32_t section;
    int32_t entry;
};

// At most half full, so that with a hash no file can steer a probe looks at two or three slots on
// average and a run of taken slots stays short: the index's work grows with the number of keys.
struct IniIndex {
    uint32_t capacity;  // a power of two, or 0 before the first key
    uint32_t used;
    IniSlot *slots;
    IniHash hash;     // the one the index was built with, for the store's whole life
    uint64_t probes;  // slots looked at while the index was built
};

namespace {

constexpr int32_t SLOT_FREE = -1;
constexpr int32_t SLOT_SECTION = -1;
constexpr uint32_t INDEX_MIN_CAPACITY = 16;

void *checked_realloc(void *p, size_t size) {
    void *q = std::realloc(p, size ? size : 1);
    if (!q) app_fatal_error(ERR_NOMEMORY);
    return q;
}

char *copy_string(const char *text) {
    const size_t len = std::strlen(text);
    char *copy = static_cast<char *>(checked_realloc(nullptr, len + 1));
    std::memcpy(copy, text, len + 1);
    return copy;
}

// Room for one more item in an array that doubles, so a file of n keys costs n copies, not n * n / 2.
template <typename T>
T *grown(T *items, int count, int *capacity) {
    if (count < *capacity) return items;
    *capacity = *capacity ? *capacity * 2 : 4;
    return static_cast<T *>(checked_realloc(items, sizeof(T) * static_cast<size_t>(*capacity)));
}

// Names come from files that a mod writes, so the hash must be one that no file can steer: keyed,
// with a key of the process's own (engine/core/keyed_hash). A fixed seed let a file of names that
// all fall in one stretch of slots turn each insertion into a walk over all of them.
uint32_t keyed_index_hash(int section, const char *name) {
    const std::string_view text(name);
    const uint64_t h = section < 0 ? keyed_hash_name(text) : keyed_hash_numbered(static_cast<uint64_t>(section), text);
    return static_cast<uint32_t>(h);
}

struct IniState {
    std::atomic<IniHash> hash{nullptr};
};

IniState ini;

uint32_t section_hash(const IniFile *store, const char *name) { return store->index->hash(-1, name); }
uint32_t entry_hash(const IniFile *store, int section, const char *key) { return store->index->hash(section, key); }

// The slot holding section `name` (section < 0) or key `name` of section `section`, else the free
// slot where it would go. The index always has a free slot. Look-ups count nothing: they may run on
// several threads at once.
IniSlot *probe(const IniFile *store, uint32_t hash, int section, const char *name, uint64_t *probes = nullptr) {
    const IniIndex *index = store->index;
    const uint32_t mask = index->capacity - 1;
    for (uint32_t i = hash & mask;; i = (i + 1) & mask) {
        if (probes) ++*probes;
        IniSlot *slot = &index->slots[i];
        if (slot->section == SLOT_FREE) return slot;
        if (slot->hash != hash) continue;
        const IniSection &s = store->sections[slot->section];
        if (section < 0) {
            if (slot->entry == SLOT_SECTION && std::strcmp(s.name, name) == 0) return slot;
        } else if (slot->section == section && slot->entry != SLOT_SECTION &&
                   std::strcmp(s.entries[slot->entry].key, name) == 0) {
            return slot;
        }
    }
}

// Makes room for `extra` more slots while keeping the index at most half full.
void index_reserve(IniFile *store, uint32_t extra) {
    if (!store->index) {
        store->index = static_cast<IniIndex *>(checked_realloc(nullptr, sizeof(IniIndex)));
        const IniHash chosen = ini.hash.load(std::memory_order_relaxed);
        *store->index = {0, 0, nullptr, chosen ? chosen : keyed_index_hash, 0};
    }
    IniIndex *index = store->index;
    if ((index->used + extra) * 2 <= index->capacity) return;
    uint32_t capacity = index->capacity ? index->capacity : INDEX_MIN_CAPACITY;
    while ((index->used + extra) * 2 > capacity) capacity *= 2;
    auto *slots = static_cast<IniSlot *>(checked_realloc(nullptr, sizeof(IniSlot) * capacity));
    for (uint32_t i = 0; i < capacity; i++) slots[i] = {0, SLOT_FREE, SLOT_SECTION};
    for (uint32_t i = 0; i < index->capacity; i++) {
        const IniSlot &slot = index->slots[i];
        if (slot.section == SLOT_FREE) continue;
        uint32_t j = slot.hash & (capacity - 1);
        index->probes++;
        while (slots[j].section != SLOT_FREE) {
            j = (j + 1) & (capacity - 1);
            index->probes++;
        }
        slots[j] = slot;
    }
    std::free(index->slots);
    index->slots = slots;
    index->capacity = capacity;
}

// The standard space class, whatever the locale: blank, tab, line feed, vertical tab, form feed,
// carriage return.
bool is_space(char c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

// Lower-cases a name in place; false when a character is not [a-z0-9_] afterwards.
bool lower_name(char *name) {
    for (char *p = name; *p; p++) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

char *trim_end(char *start, char *end) {
    while (end > start && is_space(end[-1])) end--;
    return end;
}

// One line of a file, cut into its parts in place; `section` is the current section's name.
void read_line(IniFile *store, char *line, std::string &section) {
    char *p = line;
    while (*p && is_space(*p)) p++;
    if (!*p || *p == '#') return;
    if (*p == '[') {
        p++;
        while (*p && is_space(*p)) p++;
        char *close = std::strchr(p, ']');
        if (!close) return;
        *trim_end(p, close) = '\0';
        if (*p && lower_name(p)) section = p;
        return;
    }
    char *eq = std::strchr(p, '=');
    if (!eq || eq == p) return;
    char *value = eq + 1;
    while (*value && is_space(*value)) value++;
    char *value_end = trim_end(value, value + std::strlen(value));
    if (value_end == value) return;
    *value_end = '\0';
    *trim_end(p, eq) = '\0';
    if (lower_name(p)) ini_set(store, section.c_str(), p, value);
}

// The store of a file, empty when it is missing or a read fails (a folder in its place, a damaged
// archive entry): half a file is not read as the whole. `*readable` tells the two apart.
IniFile *read_file(const char *tree_prefix, const char *path, bool *readable = nullptr) {
    IniFile *store = ini_new();
    const std::string tree = std::string(tree_prefix) + path;
    FileHandle *h = file_open_within(tree.c_str(), INI_FILE_SIZE_MAX);
    if (readable) *readable = h != nullptr;
    if (!h) return store;
    std::string section;
    while (char *line = file_read_line(h)) {
        read_line(store, line, section);
        std::free(line);
    }
    if (file_read_failed(h)) {
        if (readable) *readable = false;
        ini_free(store);
        store = ini_new();
    }
    file_close(h);
    return store;
}

// The file's text, "[name]\n" before each named section's "key=value\n" lines, into `out` when given;
// its length either way.
size_t store_text(const IniFile *store, char *out) {
    size_t at = 0;
    auto put = [&](const char *part) {
        const size_t n = std::strlen(part);
        if (out) std::memcpy(out + at, part, n);
        at += n;
    };
    for (int i = 0; i < store->section_count; i++) {
        const IniSection &s = store->sections[i];
        if (*s.name) {
            put("[");
            put(s.name);
            put("]\n");
        }
        for (int j = 0; j < s.entry_count; j++) {
            put(s.entries[j].key);
            put("=");
            put(s.entries[j].value);
            put("\n");
        }
    }
    return at;
}

struct IniText {
    const char *bytes;
    size_t size;
};

}  // namespace

IniFile *ini_new() {
    IniFile *store = static_cast<IniFile *>(checked_realloc(nullptr, sizeof(IniFile)));
    *store = {};
    return store;
}

const char *ini_get(const IniFile *store, const char *section, const char *key, const char *fallback) {
    const char *none = fallback ? fallback : "";
    if (!store || !key || !store->index) return none;
    if (!section) section = "";
    const IniSlot *s = probe(store, section_hash(store, section), -1, section);
    if (s->section == SLOT_FREE) return none;
    const IniSlot *e = probe(store, entry_hash(store, s->section, key), s->section, key);
    if (e->section == SLOT_FREE) return none;
    return store->sections[e->section].entries[e->entry].value;
}

void ini_set(IniFile *store, const char *section, const char *key, const char *value) {
    if (!store || !key || !value) return;
    if (!section) section = "";
    // A new section and a new key take at most two slots; reserving first keeps the slots found below.
    index_reserve(store, 2);
    uint64_t *probes = &store->index->probes;
    const uint32_t shash = section_hash(store, section);
    IniSlot *sslot = probe(store, shash, -1, section, probes);
    if (sslot->section == SLOT_FREE) {
        store->sections = grown(store->sections, store->section_count, &store->section_capacity);
        const int n = store->section_count++;
        store->sections[n] = {copy_string(section), 0, nullptr, 0};
        *sslot = {shash, n, SLOT_SECTION};
        store->index->used++;
    }
    const int n = sslot->section;
    IniSection *s = &store->sections[n];
    const uint32_t ehash = entry_hash(store, n, key);
    IniSlot *eslot = probe(store, ehash, n, key, probes);
    if (eslot->section != SLOT_FREE) {
        IniEntry &entry = s->entries[eslot->entry];
        char *copy = copy_string(value);
        std::free(entry.value);
        entry.value = copy;
        return;
    }
    s->entries = grown(s->entries, s->entry_count, &s->entry_capacity);
    s->entries[s->entry_count] = {copy_string(key), copy_string(value)};
    *eslot = {ehash, n, s->entry_count++};
    store->index->used++;
}

void ini_set_hash(IniHash hash) { ini.hash.store(hash, std::memory_order_relaxed); }

uint64_t ini_index_probes(const IniFile *store) { return store && store->index ? store->index->probes : 0; }

IniFile *ini_load(const char *path) {
    if (!path) return ini_new();
    if (std::strncmp(path, "savedata/", 9) == 0) return read_file("savefs/", path);
    bool readable = false;
    IniFile *store = read_file("gamefs/", path, &readable);
    // Each overlay is laid straight over the base, deepest last, so that it wins: a chain costs the
    // sum of its files, not one more copy of every deeper file per level, and only one overlay is
    // held besides the base. A missing or unreadable file ends the chain, and so does a ".ini"
    // file's first overlay.
    std::string layer = path;
    for (int depth = 0; depth < INI_OVERLAY_DEPTH_MAX; depth++) {
        if (!readable || layer.find(".ini.patch") != std::string::npos) break;
        layer += ".patch";
        IniFile *overlay = read_file("gamefs/", layer.c_str(), &readable);
        for (int i = 0; i < overlay->section_count; i++) {
            const IniSection &s = overlay->sections[i];
            for (int j = 0; j < s.entry_count; j++) ini_set(store, s.name, s.entries[j].key, s.entries[j].value);
        }
        ini_free(overlay);
    }
    return store;
}

int ini_save(const char *path, const IniFile *store) {
    if (!path || !store) return -1;
    // Whole or not at all: a write that fails halfway must not cost the player their options. The text
    // goes out in one write, so that where the new file has its name from the start (a file system
    // without unnamed files) a save cut short leaves as little of a file as it can.
    const size_t size = store_text(store, nullptr);
    char *bytes = static_cast<char *>(checked_realloc(nullptr, size));
    store_text(store, bytes);
    IniText text = {bytes, size};
    auto write = [](FileHandle *h, void *context) {
        const IniText *t = static_cast<const IniText *>(context);
        return t->size == 0 ? 0 : file_write(h, t->bytes, t->size);
    };
    const int rc = file_save_whole(path, write, &text);
    std::free(bytes);
    return rc;
}

void ini_free(IniFile *store) {
    if (!store) return;
    for (int i = 0; i < store->section_count; i++) {
        IniSection &s = store->sections[i];
        for (int j = 0; j < s.entry_count; j++) {
            std::free(s.entries[j].key);
            std::free(s.entries[j].value);
        }
        std::free(s.entries);
        std::free(s.name);
    }
    std::free(store->sections);
    if (store->index) std::free(store->index->slots);
    std::free(store->index);
    std::free(store);
}
