// The composition root: the only code that knows every layer. It installs the engine's upward hooks,
// supplies the state table and runs the program.
#pragma once

#include "engine/core/app.h"

// One row per game state, supplied by the screens that own them.
extern const StateCallbacks state_table[STATE_COUNT];

// Hands the engine the game's answers to its upward calls (engine/core/hooks.h); `app_main` does this
// before anything reads the game data.
void app_install_hooks();

// The whole program: start-up, the first state, then the state loop. Never returns.
[[noreturn]] void app_main(int argc, char **argv);
