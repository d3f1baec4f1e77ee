// The font's "charset" over one generated page.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/media/font.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    vekfuzz::write_png("graphics/font/main.png", 256, 64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::write("graphics/font/charset", data, size);
    vekfuzz::guarded([] {
        vekfuzz::vfs_up();
        font_load();
    });
    font_free();
    return 0;
}
