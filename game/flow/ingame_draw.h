// The in-game screen: the world layers (background, object lists, tile passes), the heads-up display
// with its debug overlays and one-switch and mouse-switch aids, the replay caption, the zoom, the
// tally, the level-start fade, the title card and the pause screen. game_draw itself is declared
// with the state's other callbacks in game/flow/ingame.h.
#pragma once

#include <cstdint>

// The HUD images, by the index of game_hud_image.
enum HudImage : int {
    HUD_HEALTH_OFF = 0,
    HUD_HEALTH_ON,
    HUD_STAR_OFF,
    HUD_STAR_ON,
    HUD_PAUSE_DIM,
    HUD_PAUSE_LIT,
    HUD_IMAGE_COUNT,
};

// Drawn by the replay recorder (game/flow/replay.cpp) while recording. The tally, the level timer and
// the title card draw through game/flow/tally.h and game/flow/titlecard.h.
void replay_draw_timer();

// The heads-up display without the switch aids: what the zoom enlarges. For the tests.
void game_draw_hud();
// The one-switch aid and the mouse-switch pause button, drawn after the zoom at the screen places
// where they act. For the tests.
void game_draw_switch_aids();
