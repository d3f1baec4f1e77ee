// Empty until the scene list module lands.
#include "game/flow/scenes.h"

void scene_list_load() {}
void scene_list_free() {}
