// The table of the 14 game states. Each row belongs to the screen that owns the state; a state whose
// screen has not landed yet has no callbacks and simply shows a black frame.
#include "engine/core/app.h"

const StateCallbacks state_table[STATE_COUNT] = {
    /* STATE_INGAME */ {},
    /* STATE_CUTSCENE */ {},
    /* STATE_EDITOR */ {},
    /* STATE_TITLE */ {},
    /* STATE_SCENE_SELECT */ {},
    /* STATE_OPTIONS */ {},
    /* STATE_OPTIONS_GAMEPLAY */ {},
    /* STATE_OPTIONS_VIDEO */ {},
    /* STATE_OPTIONS_SOUND */ {},
    /* STATE_OPTIONS_KEYBOARD */ {},
    /* STATE_OPTIONS_JOYSTICK */ {},
    /* STATE_OPTIONS_MOUSE */ {},
    /* STATE_LOGO */ {},
    /* STATE_LANGUAGE */ {},
};
