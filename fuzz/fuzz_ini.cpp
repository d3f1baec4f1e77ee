// An INI file of the game data without its overlay.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/ini.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::write("system/fuzz.ini", data, size);
    vekfuzz::guarded([] {
        vekfuzz::vfs_up();
        // Loaded alone; no ".patch" overlay is written for this file.
        IniFile *store = ini_load("system/fuzz.ini");
        // Every stored key is looked up again by its section and key name, with an empty default.
        for (int i = 0; i < store->section_count; i++)
            for (int k = 0; k < store->sections[i].entry_count; k++)
                (void)ini_get(store, store->sections[i].name, store->sections[i].entries[k].key, "");
        ini_free(store);
    });
    return 0;
}
