// What the gameplay and video options draw and tick alike: images by name in the lit cycle, the
// heading, and the one-switch value cycling of their value buttons.
#pragma once

struct SpriteSet;

// Draws "<base>_lit_<n>" of the common lit cycle while `selected`, else "<base>_dim", at (x, y).
// `lit_steps` 3 is the common cycle lit_1, lit_2, lit_3, lit_2; 2 cycles lit_1, lit_2, lit_1, lit_2.
void options_draw_lit(const SpriteSet *set, const char *base, int x, int y, bool selected, unsigned counter,
                      int lit_steps = 3);
// Draws the image `name` of `set` at (x, y).
void options_draw_image(const SpriteSet *set, const char *name, int x, int y);
// The screen's heading, lit, top centre at (screen centre, 16).
void options_draw_heading(const char *text);

// One-switch value cycling: after a switch press on a value button the value steps by itself every
// menu delay until the next press.
struct OptionsCycle {
    bool on;
    int countdown;
};
// Starts cycling: the countdown holds one menu delay.
void options_cycle_start(OptionsCycle *cycle);
// One tick of the countdown while cycling: true when the value takes its step now (the countdown is
// then reloaded).
[[nodiscard]] bool options_cycle_tick(OptionsCycle *cycle);
// After the step: a switch press in this tick plays SND_OK and ends the cycling.
void options_cycle_end_on_press(OptionsCycle *cycle);
