// Calls the front end makes into modules that have not landed yet: demos and replays. Their
// stand-ins in front_links.cpp are weak, so the module's own definitions replace them the moment it
// is linked in.
#pragma once

#include "engine/core/loading.h"
#include "engine/media/background.h"
#include "game/flow/ingame_links.h"
#include "game/flow/savegame.h"

#include "game/flow/replay.h"
