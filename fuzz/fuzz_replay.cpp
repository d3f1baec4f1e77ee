// A demo file "system/demo1.vekr", loaded as the title screen loads it (twice, so the wrap back to
// demo 1 runs too) and, when it loads, fed step by step to its end as a demo plays it.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "game/flow/replay.h"
#include "game/flow/scenes.h"

namespace {
char *no_title(const char *) { return nullptr; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    scene_set_title_reader(no_title);
    // The shipped campaign's shape, so the shipped demos' scene numbers are playable here too:
    // cutscenes where ours are, one bonus level among the levels.
    vekfuzz::write("system/scenes",
                   "cutscene opening\nlevel a \"A\"\nlevel b \"B\"\ncutscene drain\nlevel c \"C\"\n"
                   "level d \"D\"\nbonus e \"E\"\nlevel f \"F\"\nlevel g \"G\"\nlevel h \"H\"\n"
                   "level i \"I\"\nlevel j \"J\"\nlevel k \"K\"\nlevel l \"L\"\nlevel m \"M\"\n"
                   "cutscene ending\nend\n");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::write("system/demo1.vekr", data, size);
    vekfuzz::guarded([] {
        vekfuzz::vfs_up();
        if (scene_count() == 0) scene_list_load();
        replay_reset();
        for (int pass = 0; pass < 2; pass++) {
            replay_load_next_demo();
            if (!replay_demo_loaded()) continue;
            (void)replay_difficulty();
            (void)replay_demo_scene();
            for (int step = 0; step < REPLAY_BUFFER_SIZE + 30; step++) replay_feed();
        }
    });
    replay_reset();
    fade_reset();
    settings_defaults();
    return 0;
}
