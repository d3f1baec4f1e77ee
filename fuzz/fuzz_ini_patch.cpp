// An INI file and its ".patch" overlay: the input is the file, a line "%%", then the overlay.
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
    vekfuzz::write_split(data, size, "system/fuzz.ini", "system/fuzz.ini.patch");
    vekfuzz::guarded([] {
        vekfuzz::vfs_up();
        IniFile *store = ini_load("system/fuzz.ini");
        ini_set(store, "fuzz", "key", "value");
        ini_free(store);
    });
    return 0;
}
