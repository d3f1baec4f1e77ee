// The calls of the in-game state into modules that are not in the game yet. Each group names the
// module that will own it; until then game/flow/ingame_links.cpp gives them bodies that do nothing,
// and the module takes its functions (and these declarations) over when it lands.
#pragma once

#include <cstdint>

// Demos and replays (game/flow/replay).
void replay_feed();
void replay_record();
void replay_rewind();
void replay_save();
[[nodiscard]] int replay_difficulty();

// The sprite sets of the player, the enemies and the bosses (game/world/player, enemies, bosses).
void player_load_sprites();
void player_free_sprites();
void enemy_load_sprites();
void enemy_free_sprites();
void boss_load_sprites();
void boss_free_sprites();
