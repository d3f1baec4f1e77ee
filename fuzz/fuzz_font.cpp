// The font's "charset" over one generated page. Every input starts from a font with no glyphs: the
// game keeps its glyphs to the end, which here would pile them up input after input.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/media/font.h"
#include "engine/media/text.h"

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    vekfuzz::write_png("graphics/font/main.png", 256, 64);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::write("graphics/font/charset", data, size);
    font_reset();
    vekfuzz::guarded([] {
        vekfuzz::vfs_up();
        font_load();
        (void)text_width("Vek: 0123, \xC3\xA9\xE2\x86\x91?\n!");
    });
    font_free();
    font_reset();
    return 0;
}
