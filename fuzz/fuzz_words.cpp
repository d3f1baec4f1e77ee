// The word splitter that every line-oriented data file goes through, and the word validators.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/strlist.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string line(reinterpret_cast<const char *>(data), size);
    StrList *words = strlist_split(line.c_str());
    if (!words) return 0;
    for (int i = 0; i < words->count; i++) {
        (void)word_is_int(words->items[i]);
        (void)word_is_uint(words->items[i]);
        (void)word_is_rgb(words->items[i]);
        (void)word_is_name(words->items[i]);
    }
    strlist_free(words);
    return 0;
}
