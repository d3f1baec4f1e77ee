// The in-game state's shared block. The state's own behaviour (pacing, camera update, pause) lives
// with its callbacks; until then the world reads plain defaults.
#include "game/flow/game.h"

#include "engine/core/settings.h"
#include "game/flow/replay.h"

Camera game_camera = {};
uint32_t game_frame_counter = 0;

// A replay plays at the difficulty it was recorded with.
int game_difficulty() { return (settings.mode & MODE_REPLAY) ? replay_difficulty() : settings.difficulty; }
