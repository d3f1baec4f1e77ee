// The tuning file "system/tweaks.ini" and its overlay: the input is the file, a line "%%", then the
// overlay.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/settings.h"
#include "engine/core/tuning.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string file, patch;
    vekfuzz::split(data, size, &file, &patch);
    vekfuzz::guarded([&] {
        vekfuzz::vfs_up();
        vekfuzz::write("system/tweaks.ini", file);
        vekfuzz::write("system/tweaks.ini.patch", patch);
        settings_defaults();
        tweaks_load();
    });
    // The file system starts over these files after a fatal exit.
    vekfuzz::write("system/tweaks.ini", "");
    vekfuzz::write("system/tweaks.ini.patch", "");
    return 0;
}
