// What the engine asks of the layers above it at run time: the campaign's scene list (which the
// content hashes cover), the savegame's name (which the tuning file sets and a changed campaign
// clears) and the game's own shut-down. The engine includes nothing above it; the composition root
// installs these at start-up (`app_install_hooks`). A hook left null does nothing, and the scene-list
// questions then answer "no entries".
#pragma once

struct EngineHooks {
    // vfs_init, once the game data is mounted: loads the scene list.
    void (*scene_list_load)();
    // The content hashes: the number of scene-list entries, and the level file name of entry `index`
    // (null for a cutscene or an end entry).
    int (*scene_count)();
    const char *(*scene_level_name)(int index);
    // tuning: the [system] savename key.
    void (*save_set_name)(const char *name);
    // vfs_mount_mods: a mod changed the campaign, so the savegame of the unmodded game is left alone.
    void (*save_clear_name)();
    // app_shutdown, before the engine's own subsystems go down.
    void (*game_shutdown)();
};

// Replaces every hook at once.
void hooks_install(const EngineHooks &installed);
const EngineHooks &hooks();
