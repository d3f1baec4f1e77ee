// Stand-ins for the modules the front end calls before they exist. Each is weak: the real module's
// definition wins at link time, and these go away with it.
#include "frontend/front_links.h"

