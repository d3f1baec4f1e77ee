// Screen fades: every state fades in after it starts; a screen asks for another state by fading out.
#pragma once

enum FadeMode : int { FADE_IDLE = 0, FADE_IN = 1, FADE_OUT = 2 };

constexpr int FADE_STEP = 16;

extern int fade_mode;
extern int fade_pending_state;
extern int fade_level;  // 0 black to 255 full brightness

void fade_in_start();
// Fades out, then requests `state` (0 to 13, or -1 to quit). A second call replaces the target.
void fade_to_state(int state);
int fade_busy();
// Whether a fade-out is on its way: it carries a choice already made, which no later input may
// replace. Input during a fade-in counts, so a press made as a screen appears is kept.
int fade_out_pending();
// One tick of the fade.
void fade_step();
// Darkens the framebuffer by the fade level.
void fade_apply();
// Back to the start-up values (idle, no target, black).
void fade_reset();
