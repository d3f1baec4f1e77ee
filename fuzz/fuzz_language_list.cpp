// The language list "system/languages": built, asked for each entry's code, file and name, and the
// first few entries' language files loaded by the names the list gives (one of them exists).
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/media/text.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    vekfuzz::write("languages/english.ini", "[title]\nstart = Start\n[error]\ntitle = Error\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::write("system/languages", data, size);
    vekfuzz::guarded([] {
        vekfuzz::vfs_up();
        const int count = language_list_load();
        size_t sum = 0;
        for (int i = 0; i < count; i++)
            sum += std::strlen(language_file(i)) + std::strlen(language_name(i)) + (size_t)utf8_length(language_name(i));
        (void)sum;
        settings.language = -1;
        (void)std::strlen(language_code());
        for (int i = 0; i < count && i < 3; i++) {
            settings.language = i;
            (void)std::strlen(language_code());
            language_load();
        }
    });
    language_unload();
    language_list_free();
    settings_defaults();
    return 0;
}
