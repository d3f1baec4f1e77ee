// The logo screen: owns the "graphics/logo" set for the visit, the tick count that paces the
// character frames and the jingle, and the row placement of character and logo.
#include "frontend/logo.h"

#include <cstdio>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/media/draw.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "engine/media/video.h"

namespace {

constexpr int LOGO_FRAME_COUNT = 5;
constexpr int LOGO_START_TICK = -90;
constexpr int LOGO_JINGLE_TICK = -4;
constexpr int LOGO_END_TICK = 90;
constexpr int LOGO_GAP = 8;

struct LogoState {
    SpriteSet *sprites;
    const Sprite *image;
    const Sprite *frames[LOGO_FRAME_COUNT];
    int timer;
    int char_x;
    int x;
};
LogoState logo;

bool drawable(const Sprite *s) { return s && s->width > 0 && s->height > 0; }

int floor_div(int a, int b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

int width_of(const Sprite *s) { return s ? s->width : 0; }

}  // namespace

void logo_load_job() {
    logo.sprites = spriteset_load("graphics/logo");
    loading_set_progress(1, 1);
}

void logo_init() {
    logo = {};
    loading_run(logo_load_job);

    char name[64];
    std::snprintf(name, sizeof name, "logo_%s", language_code() ? language_code() : "");
    logo.image = spriteset_find_sprite(logo.sprites, name);
    if (!drawable(logo.image)) logo.image = spriteset_find_sprite(logo.sprites, "logo");
    for (int i = 0; i < LOGO_FRAME_COUNT; i++) {
        std::snprintf(name, sizeof name, "vek_%d", i + 1);
        logo.frames[i] = spriteset_find_sprite(logo.sprites, name);
    }

    logo.timer = LOGO_START_TICK;
    const int w1 = width_of(logo.frames[0]);
    const int wl = width_of(logo.image);
    logo.char_x = screen_center_x - floor_div(w1 + LOGO_GAP + wl, 2);
    logo.x = logo.char_x + w1 + LOGO_GAP;

    input_set_cursor(CURSOR_NONE);
    fade_in_start();
}

void logo_tick() {
    logo.timer++;
    if (logo.timer == LOGO_JINGLE_TICK) sound_play_ui(SND_LOGO);
    // A skip during the fade-out would only restart the fade that is already on its way.
    if (fade_out_pending()) return;
    // Whatever goes on elsewhere skips: a mouse-switch player's click too.
    const bool skip = input_accept_pressed() || (input_state.menu_bits & MENU_CANCEL);
    if (logo.timer == LOGO_END_TICK || skip) fade_to_state(STATE_TITLE);
}

void logo_draw() {
    int f = floor_div(logo.timer + 10, 4);
    if (f < 0) f = 0;
    if (f > LOGO_FRAME_COUNT - 1) f = LOGO_FRAME_COUNT - 1;
    draw_fill_screen(0xFF000000);
    draw_sprite(logo.frames[f], logo.char_x, screen_center_y - 20, 0);
    draw_sprite(logo.image, logo.x, screen_center_y - 16, 0);
    reader_say(text_table[TEXT_LOGO_NAME]);
}

void logo_deinit() {
    spriteset_free(logo.sprites);
    logo = {};
}
