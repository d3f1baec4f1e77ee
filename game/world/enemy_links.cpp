// Stand-in for the one call of the enemies into a module not in the game yet. It is weak: the score
// tally's own definition replaces it when the tally lands, and then it leaves this file.
#include "game/world/enemies.h"

// Waits for the level timer and score tally (game/flow/tally): the points go nowhere.
__attribute__((weak)) void tally_add_enemy(unsigned) {}
