// The drawing and cycling helpers of the gameplay and video options.
#include "frontend/options_look.h"

#include <cstdio>

#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/font.h"
#include "engine/media/input.h"
#include "engine/media/menu_look.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "engine/media/video.h"

// With `selected` false the frame comes from "<base>_dim"; a base long enough to overflow the
// 64-byte buffer is cut short by snprintf.
void options_draw_lit(const SpriteSet *set, const char *base, int x, int y, bool selected, unsigned counter,
                      int lit_steps) {
    char name[64];
    if (!selected) {
        std::snprintf(name, sizeof name, "%s_dim", base);
    } else {
        // With `lit_steps` 2 the frame flips every 8 counter ticks: counter 0 to 7 gives 1, 8 to
        // 15 gives 2, 16 gives 1 again. Any other value takes menu_lit_frame's cycle.
        const int lit = lit_steps == 2 ? static_cast<int>((counter / 8) % 2) + 1 : menu_lit_frame(counter);
        std::snprintf(name, sizeof name, "%s_lit_%d", base, lit);
    }
    options_draw_image(set, name, x, y);
}

void options_draw_image(const SpriteSet *set, const char *name, int x, int y) {
    draw_sprite(spriteset_find_sprite(set, name), x, y, 0);
}

void options_draw_heading(const char *text) {
    text_draw(text, screen_center_x, 16, FONT_LAYER_LIT, ALIGN_TOP_CENTER);
}

void options_cycle_start(OptionsCycle *cycle) {
    cycle->on = true;
    cycle->countdown = settings.menu_delay;
}

bool options_cycle_tick(OptionsCycle *cycle) {
    // Decrement first. With menu_delay 4 the ticks after the start leave 3, 2 and 1 and return
    // false, and the fourth reaches 0, returns true and reloads 4.
    if (--cycle->countdown > 0) return false;
    cycle->countdown = settings.menu_delay;
    return true;
}

void options_cycle_end_on_press(OptionsCycle *cycle) {
    // Only a tap or the start of a hold ends cycling; other switch bits leave it running.
    if (!(input_state.switch_bits & (SWITCH_TAP | SWITCH_HOLD_START))) return;
    sound_play_ui(SND_OK);
    cycle->on = false;
}
