// Stand-ins for the modules the front end calls before they exist. Each is weak: the real module's
// definition wins at link time, and these go away with it.
#include "frontend/front_links.h"

// Wait for demos and replays (game/flow/replay): no demo is ever loaded.
__attribute__((weak)) void replay_load_next_demo() {}
__attribute__((weak)) void replay_start_demo() {}
