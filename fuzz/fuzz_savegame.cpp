// The savegame "savedata/<name>.sav" (the preference folder itself).
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "game/flow/savegame.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // Written straight into the preference folder as fuzz.sav, the file save_set_name("fuzz")
    // selects.
    vekfuzz::write(vekfuzz::pref_dir() + "fuzz.sav", data, size);
    vekfuzz::guarded([] {
        vekfuzz::vfs_up();
        save_set_name("fuzz");
        save_load();
    });
    return 0;
}
