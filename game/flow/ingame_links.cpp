// Stand-ins for the modules the in-game state calls before they exist. Each is weak: the module's own
// definition wins at link time, and these go away with it.
#include "game/flow/ingame_links.h"

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/media/background.h"
#include "game/flow/ingame.h"
#include "game/flow/scenes.h"
#include "game/world/level.h"
#include "game/world/object.h"


// Wait for the player module (game/world): no sprite set.
__attribute__((weak)) void player_load_sprites() {}
__attribute__((weak)) void player_free_sprites() {}
