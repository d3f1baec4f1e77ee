// The INI store: a tolerant reader (whatever it cannot read it skips), look-ups that never fail, the
// ".patch" overlay through which a mod changes single keys of a game-data file, and the writer for the
// player's files. Every string is a copy owned by the store; allocation failures are fatal.
#include "engine/core/ini.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/app.h"
#include "engine/core/vfs.h"

namespace {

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

char *copy_range(const char *start, const char *end) {
    const size_t len = static_cast<size_t>(end - start);
    char *copy = static_cast<char *>(checked_realloc(nullptr, len + 1));
    std::memcpy(copy, start, len);
    copy[len] = '\0';
    return copy;
}

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Lower-cases a name in place; false when a character is not [a-z0-9_] afterwards.
bool lower_name(char *name) {
    for (char *p = name; *p; p++) {
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

const char *trim_end(const char *start, const char *end) {
    while (end > start && is_space(end[-1])) end--;
    return end;
}

IniSection *find_section(const IniFile *store, const char *name) {
    for (int i = 0; i < store->section_count; i++) {
        if (std::strcmp(store->sections[i].name, name) == 0) return &store->sections[i];
    }
    return nullptr;
}

// One line of a file; `section` is the current section's name (owned by the caller's buffer).
void read_line(IniFile *store, const char *line, std::string &section) {
    const char *p = line;
    while (*p && is_space(*p)) p++;
    if (!*p || *p == '#') return;
    if (*p == '[') {
        p++;
        while (*p && is_space(*p)) p++;
        const char *close = std::strchr(p, ']');
        if (!close) return;
        char *name = copy_range(p, trim_end(p, close));
        if (*name && lower_name(name)) section = name;
        std::free(name);
        return;
    }
    const char *eq = std::strchr(p, '=');
    if (!eq || eq == p) return;
    const char *value = eq + 1;
    while (*value && is_space(*value)) value++;
    const char *value_end = trim_end(value, value + std::strlen(value));
    if (value_end == value) return;
    char *key = copy_range(p, trim_end(p, eq));
    if (lower_name(key)) {
        char *text = copy_range(value, value_end);
        ini_set(store, section.c_str(), key, text);
        std::free(text);
    }
    std::free(key);
}

// The store of a file, empty when it is missing or a read fails (a folder in its place, a damaged
// archive entry): half a file is not read as the whole. `*readable` tells the two apart.
IniFile *read_file(const char *tree_prefix, const char *path, bool *readable = nullptr) {
    IniFile *store = ini_new();
    const std::string tree = std::string(tree_prefix) + path;
    FileHandle *h = file_open(tree.c_str(), FILE_READ);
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

int write_text(FileHandle *h, const char *a, const char *b, const char *c, const char *d) {
    for (const char *part : {a, b, c, d}) {
        if (part && file_write(h, part, std::strlen(part)) != 0) return -1;
    }
    return 0;
}

}  // namespace

IniFile *ini_new() {
    IniFile *store = static_cast<IniFile *>(checked_realloc(nullptr, sizeof(IniFile)));
    store->section_count = 0;
    store->sections = nullptr;
    return store;
}

const char *ini_get(const IniFile *store, const char *section, const char *key, const char *fallback) {
    const char *none = fallback ? fallback : "";
    if (!store || !key) return none;
    const IniSection *s = find_section(store, section ? section : "");
    if (!s) return none;
    for (int i = 0; i < s->entry_count; i++) {
        if (std::strcmp(s->entries[i].key, key) == 0) return s->entries[i].value;
    }
    return none;
}

void ini_set(IniFile *store, const char *section, const char *key, const char *value) {
    if (!store || !key || !value) return;
    if (!section) section = "";
    IniSection *s = find_section(store, section);
    if (!s) {
        store->sections = static_cast<IniSection *>(
            checked_realloc(store->sections, sizeof(IniSection) * (store->section_count + 1)));
        s = &store->sections[store->section_count++];
        s->name = copy_string(section);
        s->entry_count = 0;
        s->entries = nullptr;
    }
    for (int i = 0; i < s->entry_count; i++) {
        if (std::strcmp(s->entries[i].key, key) != 0) continue;
        char *copy = copy_string(value);
        std::free(s->entries[i].value);
        s->entries[i].value = copy;
        return;
    }
    s->entries = static_cast<IniEntry *>(checked_realloc(s->entries, sizeof(IniEntry) * (s->entry_count + 1)));
    s->entries[s->entry_count++] = {copy_string(key), copy_string(value)};
}

IniFile *ini_load(const char *path) {
    if (!path) return ini_new();
    if (std::strncmp(path, "savedata/", 9) == 0) return read_file("savefs/", path);
    bool readable = false;
    IniFile *store = read_file("gamefs/", path, &readable);
    // A missing base file takes no overlay, and neither does one that cannot be read.
    if (!readable || std::strstr(path, ".ini.patch")) return store;
    const std::string overlay_path = std::string(path) + ".patch";
    IniFile *overlay = ini_load(overlay_path.c_str());
    for (int i = 0; i < overlay->section_count; i++) {
        const IniSection &s = overlay->sections[i];
        for (int j = 0; j < s.entry_count; j++) ini_set(store, s.name, s.entries[j].key, s.entries[j].value);
    }
    ini_free(overlay);
    return store;
}

int ini_save(const char *path, const IniFile *store) {
    if (!path || !store) return -1;
    // Through a temporary file: a write that fails halfway must not cost the player their options.
    auto write = [](FileHandle *h, void *context) {
        const IniFile *ini = static_cast<const IniFile *>(context);
        int rc = 0;
        for (int i = 0; i < ini->section_count && rc == 0; i++) {
            const IniSection &s = ini->sections[i];
            if (*s.name) rc = write_text(h, "[", s.name, "]\n", nullptr);
            for (int j = 0; j < s.entry_count && rc == 0; j++) {
                rc = write_text(h, s.entries[j].key, "=", s.entries[j].value, "\n");
            }
        }
        return rc;
    };
    return file_save_whole(path, write, const_cast<IniFile *>(store));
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
    std::free(store);
}
