// The shipped game data, mounted once for the whole benchmark program under a home folder of its own:
// every benchmark that reads game files calls this first, in whichever order they run.
#pragma once

#include <cstdlib>

#include "engine/core/app.h"
#include "engine/core/vfs.h"

inline void bench_mount_shipped_data() {
    static bool mounted = false;
    if (mounted) return;
    mounted = true;
    char home[] = "/tmp/vek_bench_XXXXXX";
    if (!mkdtemp(home)) std::abort();
    setenv("HOME", home, 1);
    setenv("XDG_DATA_HOME", home, 1);
    app_note_main_thread();
    vfs_set_base_dir(VEK_OUTPUT_DIR);
    vfs_init("vek");
}
