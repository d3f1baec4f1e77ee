// Splits data lines into words (blanks separate, double quotes group, "#" starts a comment) and checks
// single words. Every list and word is owned by the list; allocation failures are fatal.
#include "engine/core/strlist.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "engine/core/app.h"

namespace {

void *checked_realloc(void *p, size_t size) {
    void *q = std::realloc(p, size ? size : 1);
    if (!q) app_fatal_error(ERR_NOMEMORY);
    return q;
}

constexpr int FIRST_CAPACITY = 8;

// Appends a word of `len` bytes taken from `text`. The array doubles when it is full (its size is
// FIRST_CAPACITY or the next power of two above the count, so the count alone tells when): growing
// it by one word each time copied the whole array per word, which a long line of a broken file turns
// into a stall.
void append_n(StrList *list, const char *text, size_t len) {
    char *word = static_cast<char *>(checked_realloc(nullptr, len + 1));
    std::memcpy(word, text, len);
    word[len] = '\0';
    const int count = list->count;
    if (count == 0 || (count >= FIRST_CAPACITY && (count & (count - 1)) == 0)) {
        const size_t capacity = count == 0 ? FIRST_CAPACITY : size_t(count) * 2;
        list->items = static_cast<char **>(checked_realloc(list->items, sizeof(char *) * capacity));
    }
    list->items[list->count++] = word;
}

bool is_space(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

}  // namespace

StrList *strlist_new() {
    StrList *list = static_cast<StrList *>(checked_realloc(nullptr, sizeof(StrList)));
    list->count = 0;
    list->items = nullptr;
    return list;
}

void strlist_append(StrList *list, const char *word) { append_n(list, word, std::strlen(word)); }

void strlist_free(StrList *list) {
    if (!list) return;
    for (int i = 0; i < list->count; i++) std::free(list->items[i]);
    std::free(list->items);
    std::free(list);
}

StrList *strlist_split(const char *line) {
    StrList *list = strlist_new();
    const char *p = line;
    char *buffer = nullptr;
    size_t buffer_size = 0;
    for (;;) {
        while (*p && is_space(*p)) p++;
        if (!*p || *p == '#') break;
        if (*p == '"') {
            // A quoted word: "" inside stands for one quote.
            p++;
            size_t len = 0;
            for (;;) {
                if (!*p) {
                    std::free(buffer);
                    strlist_free(list);
                    return nullptr;
                }
                char c = *p;
                if (c == '"') {
                    if (p[1] == '"') {
                        p += 2;
                    } else {
                        p++;
                        break;
                    }
                } else {
                    p++;
                }
                if (len + 1 >= buffer_size) {
                    buffer_size = buffer_size ? buffer_size * 2 : 64;
                    buffer = static_cast<char *>(checked_realloc(buffer, buffer_size));
                }
                buffer[len++] = c;
            }
            append_n(list, buffer ? buffer : "", len);
        } else {
            const char *start = p;
            while (*p && !is_space(*p)) {
                if (*p == '"') {
                    std::free(buffer);
                    strlist_free(list);
                    return nullptr;
                }
                p++;
            }
            append_n(list, start, static_cast<size_t>(p - start));
        }
    }
    std::free(buffer);
    return list;
}

int word_is_int(const char *word) {
    if (*word == '-') word++;
    return word_is_uint(word);
}

int word_is_uint(const char *word) {
    if (!*word) return 0;
    for (; *word; word++) {
        if (*word < '0' || *word > '9') return 0;
    }
    return 1;
}

int word_is_name(char *word) {
    int len = 0;
    for (char *p = word; *p; p++) {
        if (len == 32) return 0;
        if (*p >= 'A' && *p <= 'Z') *p = static_cast<char>(*p - 'A' + 'a');
        const char c = *p;
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return 0;
        len++;
    }
    return len >= 1 ? 1 : 0;
}

int word_is_rgb(const char *word) {
    int len = 0;
    for (; *word; word++, len++) {
        if (!std::isxdigit(static_cast<unsigned char>(*word))) return 0;
    }
    return len == 6 ? 1 : 0;
}
