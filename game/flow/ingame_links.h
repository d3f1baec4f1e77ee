// The calls of the in-game state into modules that are not in the game yet. Each group names the
// module that will own it; until then game/flow/ingame_links.cpp gives them bodies that do nothing,
// and the module takes its functions (and these declarations) over when it lands.
#pragma once

#include <cstdint>

// Demos and replays.
#include "game/flow/replay.h"

// The sprite sets of the player, the enemies and the bosses (game/world/player, enemies, bosses).
void player_load_sprites();
void player_free_sprites();
void enemy_load_sprites();
void enemy_free_sprites();
void boss_load_sprites();
void boss_free_sprites();
