// Empty until the savegame module lands.
#include "game/flow/savegame.h"

void save_load() {}
