// The player's settings file, "savedata/options.ini".
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/settings.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The input replaces options.ini in the preference folder.
    vekfuzz::write(vekfuzz::pref_dir() + "options.ini", data, size);
    vekfuzz::guarded([] {
        vekfuzz::vfs_up();
        // Defaults first, so values from the previous input never carry over; then both loaders
        // read the file.
        settings_defaults();
        settings_load();
        settings_load_launcher();
    });
    return 0;
}
