// Stand-ins for the calls of the physics and the player into families not built yet. Each is weak:
// the family's own definition replaces it when the family lands, and then it leaves this file.
#include "game/world/player_links.h"

// Waits for the in-game state.
__attribute__((weak)) void game_change_music(int) {}
