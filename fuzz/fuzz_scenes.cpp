// The scene list, read through the game's line reader.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/vfs.h"
#include "game/flow/scenes.h"

namespace {
// Title reader that gives no title for any scene, so parsing reads nothing beyond the list.
char *no_title(const char *) { return nullptr; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    scene_set_title_reader(no_title);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    // The input becomes system/fuzz_scenes and is parsed line by line through next_line.
    vekfuzz::with_game_file("system/fuzz_scenes", data, size,
                            [](FileHandle *h) { scene_list_parse(SceneReader{vekfuzz::next_line, h}); });
    // Freed after each input so scenes do not pile up from one input to the next.
    scene_list_free();
    return 0;
}
