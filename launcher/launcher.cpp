// Until the launcher window lands, starting without arguments goes straight into the game.
#include "launcher/launcher.h"

#include "engine/core/strlist.h"

StrList *launcher_run() { return strlist_new(); }
