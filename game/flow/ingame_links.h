// The calls of the in-game state into modules that are not in the game yet. Each group names the
// module that will own it; until then game/flow/ingame_links.cpp gives them bodies that do nothing,
// and the module takes its functions (and these declarations) over when it lands.
#pragma once

#include <cstdint>

// Savegame (game/flow/savegame).
struct Progress {
    uint8_t highest;
    uint8_t current;
    uint16_t checkpoint_x;  // 0xFFFF: none
    uint16_t checkpoint_y;
};
constexpr uint16_t SAVE_NO_CHECKPOINT = 0xFFFF;
void save_set_scene(unsigned scene);
Progress *save_get_progress(Progress *out);
void save_write(const Progress *progress);
// Records that the scene after the current one is reached (the goal, a beaten boss) and writes.
void save_next_scene();

// Demos and replays (game/flow/replay).
void replay_feed();
void replay_record();
void replay_rewind();
void replay_save();
[[nodiscard]] int replay_difficulty();

// Level timer, score tally and title card (game/flow/tally, game/flow/titlecard).
void tally_reset();
void tally_timer_disable();
void tally_timer_tick();
void tally_tick();
void tally_start();
// Score: an item worth `points`, and the special score of the dancer.
void tally_add_item(unsigned points);
void tally_add_special();
void titlecard_load();
void titlecard_free();

// The sprite sets of the player, the enemies and the bosses (game/world/player, enemies, bosses).
void player_load_sprites();
void player_free_sprites();
void enemy_load_sprites();
void enemy_free_sprites();
void boss_load_sprites();
void boss_free_sprites();
