// What the content hashes ask of the scene list: its entries, and the level file name of each level
// or bonus entry.
#include "engine/core/vfs.h"

#include "game/flow/scenes.h"

int vfs_scene_count() { return static_cast<int>(scene_count()); }

const char *vfs_scene_level_name(int index) {
    const unsigned kind = scene_kind_at(static_cast<unsigned>(index));
    if (kind != SCENE_LEVEL && kind != SCENE_BONUS) return nullptr;
    return scene_name_at(static_cast<unsigned>(index));
}
