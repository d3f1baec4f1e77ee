// A language file, chosen from a one-entry language list.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    // A one-entry list whose only language reads languages/fuzz.ini, the file each input replaces.
    vekfuzz::write("system/languages", "fz fuzz \"Fuzz\"\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::write("languages/fuzz.ini", data, size);
    vekfuzz::guarded([] {
        vekfuzz::vfs_up();
        // The list is loaded on the first input and kept; entry 0 is selected each time.
        if (language_count() == 0) (void)language_list_load();
        settings.language = 0;
        language_load();
    });
    // Unloaded after every input so the next starts with no language loaded.
    language_unload();
    return 0;
}
