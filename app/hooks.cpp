// The game's answers to the engine's upward calls: the scene list the content hashes cover, the
// savegame's name, and the game modules that shut down before the engine.
#include "engine/core/hooks.h"

#include "app/root.h"
#include "editor/document.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"

namespace {

int scene_list_count() { return static_cast<int>(scene_count()); }

const char *scene_list_level_name(int index) {
    const unsigned kind = scene_kind_at(static_cast<unsigned>(index));
    if (kind != SCENE_LEVEL && kind != SCENE_BONUS) return nullptr;
    return scene_name_at(static_cast<unsigned>(index));
}

constexpr EngineHooks game_hooks = {
    .scene_list_load = scene_list_load,
    .scene_count = scene_list_count,
    .scene_level_name = scene_list_level_name,
    .save_set_name = save_set_name,
    .save_clear_name = save_clear_name,
    .game_shutdown = scene_list_free,
};

}  // namespace

void app_install_hooks() {
    hooks_install(game_hooks);
    // The in-game state plays the edited level while the editor holds one.
    level_set_test_play_hooks({.level = editor_get_level, .to_data = editor_level_to_data});
}
