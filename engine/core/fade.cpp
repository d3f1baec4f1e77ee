// The fade level brightens after every state change and darkens before the next; the end of a
// fade-out is where a screen's requested state change actually happens.
#include "engine/core/fade.h"

#include "engine/core/app.h"
#include "engine/media/video.h"

int fade_mode = FADE_IDLE;
int fade_pending_state = STATE_NONE;
int fade_level = 0;

void fade_reset() {
    fade_mode = FADE_IDLE;
    fade_pending_state = STATE_NONE;
    fade_level = 0;
}

void fade_in_start() {
    fade_mode = FADE_IN;
    fade_pending_state = STATE_NONE;
}

void fade_to_state(int state) {
    fade_mode = FADE_OUT;
    fade_pending_state = state;
}

int fade_busy() { return fade_mode != FADE_IDLE ? 1 : 0; }

int fade_out_pending() { return fade_mode == FADE_OUT ? 1 : 0; }

void fade_step() {
    switch (fade_mode) {
    case FADE_IN:
        fade_level += FADE_STEP;
        if (fade_level > 255) {
            fade_level = 255;
            fade_mode = FADE_IDLE;
        }
        break;
    case FADE_OUT:
        fade_level -= FADE_STEP;
        if (fade_level < 0) {
            fade_level = 0;
            fade_mode = FADE_IDLE;
            if (fade_pending_state != STATE_NONE) state_set_next(fade_pending_state);
        }
        break;
    default:
        break;
    }
}

void fade_apply() { screen_darken(fade_level); }
