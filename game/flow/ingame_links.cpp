// Stand-ins for the modules the in-game state calls before they exist. Each is weak: the module's own
// definition wins at link time, and these go away with it.
#include "game/flow/ingame_links.h"

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/media/background.h"
#include "game/flow/ingame.h"
#include "game/flow/scenes.h"
#include "game/world/object.h"

// Wait for the savegame (game/flow/savegame): nothing recorded, a fresh record, nothing written.
__attribute__((weak)) void save_set_scene(unsigned) {}
__attribute__((weak)) Progress *save_get_progress(Progress *out) {
    if (out) *out = {0, 0, SAVE_NO_CHECKPOINT, SAVE_NO_CHECKPOINT};
    return out;
}
__attribute__((weak)) void save_write(const Progress *) {}
__attribute__((weak)) void save_next_scene() {}

// Wait for demos and replays (game/flow/replay): no input is fed or recorded.
__attribute__((weak)) void replay_feed() {}
__attribute__((weak)) void replay_record() {}
__attribute__((weak)) void replay_rewind() {}
__attribute__((weak)) void replay_save() {}
__attribute__((weak)) int replay_difficulty() { return 1; }

// Wait for the level timer, the score tally and the title card (game/flow/tally, titlecard). The
// tally's stand-in ends at once and goes on as the finished tally will: back to the editor after a
// test play, else the next scene.
__attribute__((weak)) void tally_reset() {}
__attribute__((weak)) void tally_timer_disable() {}
__attribute__((weak)) void tally_timer_tick() {}
__attribute__((weak)) void tally_tick() {}
__attribute__((weak)) void tally_add_item(unsigned) {}
__attribute__((weak)) void tally_add_special() {}
__attribute__((weak)) void tally_start() {
    if (editor_get_level()) {
        fade_to_state(STATE_EDITOR);
    } else {
        scene_next();
    }
}
__attribute__((weak)) void titlecard_load() {}
__attribute__((weak)) void titlecard_free() {}

// Waits for the level editor (editor/): no test play runs.
__attribute__((weak)) EditorLevel *editor_get_level() { return nullptr; }

// Wait for the player module (game/world): no sprite set.
__attribute__((weak)) void player_load_sprites() {}
__attribute__((weak)) void player_free_sprites() {}
