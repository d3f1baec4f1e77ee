// The table of the 14 game states. Each row belongs to the screen that owns the state; a state whose
// screen has not landed yet has no callbacks and simply shows a black frame.
#include "app/root.h"
#include "editor/editor.h"
#include "frontend/language_select.h"
#include "frontend/logo.h"
#include "frontend/options.h"
#include "frontend/options_gameplay.h"
#include "frontend/options_input.h"
#include "frontend/options_mouse.h"
#include "frontend/options_sound.h"
#include "frontend/options_video.h"
#include "frontend/scene_select.h"
#include "frontend/title.h"
#include "game/flow/cutscene.h"
#include "game/flow/ingame.h"

const StateCallbacks state_table[STATE_COUNT] = {
    /* STATE_INGAME */ {.init = game_init, .tick = game_tick, .draw = game_draw, .deinit = game_deinit},
    /* STATE_CUTSCENE */ {.init = cutscene_init, .tick = cutscene_tick, .draw = cutscene_draw, .deinit = cutscene_deinit},
    /* STATE_EDITOR */ {.init = editor_init, .tick = editor_tick, .draw = editor_draw, .deinit = editor_deinit},
    /* STATE_TITLE */ {title_init, title_tick, title_draw, title_deinit},
    /* STATE_SCENE_SELECT */ {scenesel_init, scenesel_tick, scenesel_draw, scenesel_deinit},
    /* STATE_OPTIONS */ {options_main_init, options_main_tick, options_main_draw, options_main_deinit},
    /* STATE_OPTIONS_GAMEPLAY */ {options_gameplay_init, options_gameplay_tick, options_gameplay_draw, nullptr},
    /* STATE_OPTIONS_VIDEO */ {options_video_init, options_video_tick, options_video_draw, options_video_deinit},
    /* STATE_OPTIONS_SOUND */ {options_sound_init, options_sound_tick, options_sound_draw, options_sound_deinit},
    /* STATE_OPTIONS_KEYBOARD */
    {options_bindings_init, options_bindings_tick, options_bindings_draw, options_bindings_deinit},
    /* STATE_OPTIONS_JOYSTICK */
    {options_bindings_init, options_bindings_tick, options_bindings_draw, options_bindings_deinit},
    /* STATE_OPTIONS_MOUSE */ {options_mouse_init, options_mouse_tick, options_mouse_draw, nullptr},
    /* STATE_LOGO */ {logo_init, logo_tick, logo_draw, logo_deinit},
    /* STATE_LANGUAGE */ {langsel_init, langsel_tick, langsel_draw, langsel_deinit},
};
