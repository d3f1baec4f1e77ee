// The table of the 14 game states. Each row belongs to the screen that owns the state; a state whose
// screen has not landed yet has no callbacks and simply shows a black frame.
#include "app/root.h"
#include "editor/editor.h"
#include "frontend/language_select.h"
#include "frontend/logo.h"
#include "frontend/scene_select.h"
#include "frontend/title.h"
#include "game/flow/ingame.h"

const StateCallbacks state_table[STATE_COUNT] = {
    /* STATE_INGAME */ {.init = game_init, .tick = game_tick, .draw = game_draw, .deinit = game_deinit},
    /* STATE_CUTSCENE */ {},
    /* STATE_EDITOR */ {editor_init, editor_tick, editor_draw, editor_deinit},
    /* STATE_TITLE */ {title_init, title_tick, title_draw, title_deinit},
    /* STATE_SCENE_SELECT */ {scenesel_init, scenesel_tick, scenesel_draw, scenesel_deinit},
    /* STATE_OPTIONS */ {},
    /* STATE_OPTIONS_GAMEPLAY */ {},
    /* STATE_OPTIONS_VIDEO */ {},
    /* STATE_OPTIONS_SOUND */ {},
    /* STATE_OPTIONS_KEYBOARD */ {},
    /* STATE_OPTIONS_JOYSTICK */ {},
    /* STATE_OPTIONS_MOUSE */ {},
    /* STATE_LOGO */ {logo_init, logo_tick, logo_draw, logo_deinit},
    /* STATE_LANGUAGE */ {langsel_init, langsel_tick, langsel_draw, langsel_deinit},
};
