// Empty until the savegame module lands.
#include "game/flow/savegame.h"

void save_load() {}
void save_set_name(const char *) {}
void save_clear_name() {}
