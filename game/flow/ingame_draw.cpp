// The in-game draw: once per frame, the world layers, then the heads-up display and everything laid
// over it. Stateless: it only reads the in-game state, the world, the settings and the input.
#include "game/flow/ingame_draw.h"

#include <algorithm>
#include <cstdio>

#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/media/background.h"
#include "engine/media/draw.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/replay.h"
#include "game/flow/tally.h"
#include "game/flow/titlecard.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/tiles.h"

static_assert(HUD_IMAGE_COUNT == GAME_HUD_IMAGE_COUNT);

namespace {

constexpr uint32_t HUD_WHITE = 0xFFFFFF;
constexpr int HUD_SPACING = 16;
constexpr int HEARTS = 3;
constexpr int HEARTS_EXTRA = 5;
constexpr int HEALTH_NUMBER_X = 20;  // from the heart's left edge: 4 pixels past the heart
constexpr int HUD_GAP = 4;           // the same room between the star and its counts
constexpr int ENEMY_COUNTER_Y = 8;
constexpr int PAUSE_DARKEN = 192;
constexpr uint32_t INTRO_BLACK_ABOVE = 89;
constexpr uint32_t INTRO_FADE_FROM = 60;

// Player state bits read by the display.
constexpr uint8_t PLAYER_ON_WALL = 0x08;
constexpr uint8_t PLAYER_SHIELD = 0x40;

bool blink_on() { return (game_frame_counter & 8) != 0; }
bool zoomed() { return (settings.video_flags & VIDEO_ZOOM) != 0; }
bool mouse_switch_on() { return (settings.mouse_switch_flags & MOUSE_SWITCH_ENABLED) != 0; }

void draw_image(int index, int x, int y) { draw_sprite(game_hud_image(index), x, y, 0); }

// The top-left corner of the hearts; the star row shares their line. With zoom both move into the
// quarter that the zoom enlarges.
int hud_x() { return zoomed() ? screen_center_x >> 1 : 16; }
int hud_y() { return zoomed() ? screen_center_y >> 1 : 8; }

bool collect_health() { return (settings.tweak_flags & TWEAK_COLLECTHEALTH) != 0; }
bool health_hidden() { return (settings.cheats & (CHEAT_NO_DAMAGE | CHEAT_NO_HEALTH)) != 0; }
int heart_count() { return (settings.cheats & CHEAT_EXTRA_HEALTH) ? HEARTS_EXTRA : HEARTS; }

int image_width(int index) {
    const Sprite *image = game_hud_image(index);
    return image ? image->width : 0;
}

// The columns a text's ink covers: the last glyph's outline reaches one past the advance.
int text_ink_width(const char *text) { return text_width(text) + 1; }

void draw_hearts(const Object *player) {
    if (health_hidden()) return;
    const bool powered = player->type != OBJ_PLAYER && (settings.tweak_flags & TWEAK_POWERSHIELD);
    const bool danger = player->health == (collect_health() ? 0u : 1u) && !powered;
    const bool shielded = (player->state_flags & PLAYER_SHIELD) != 0;
    if (danger && !shielded && !game_is_paused() && !blink_on()) return;
    const int x = hud_x(), y = hud_y();
    if (collect_health()) {
        draw_image(HUD_HEALTH_ON, x, y);
        text_draw_int("{param}", int(player->health), x + HEALTH_NUMBER_X, y, 0, ALIGN_TOP_LEFT);
        return;
    }
    for (int i = 1; i <= heart_count(); ++i)
        draw_image(unsigned(i) <= player->health ? HUD_HEALTH_ON : HUD_HEALTH_OFF, x + HUD_SPACING * (i - 1), y);
}

// The first column right of what the star row must leave alone on its line: the hearts or the health
// number, and the enemy counter when it shares the line (without zoom); at least the left edge of
// what is seen (with zoom, of the quarter it enlarges). Taken whether or not the hearts blink off in
// this frame, so the row does not change its look with the blink.
int star_row_bound(const Object *player) {
    int bound = zoomed() ? screen_center_x >> 1 : 0;
    if (!health_hidden()) {
        if (collect_health()) {
            char number[16];
            std::snprintf(number, sizeof number, "%d", int(player->health));
            bound = std::max(bound, hud_x() + HEALTH_NUMBER_X + text_ink_width(number));
        } else {
            const int widest = std::max(image_width(HUD_HEALTH_ON), image_width(HUD_HEALTH_OFF));
            bound = std::max(bound, hud_x() + HUD_SPACING * (heart_count() - 1) + widest);
        }
    }
    const int y = hud_y();
    if ((settings.tweak_flags & TWEAK_CLEARENEMIES) && y < ENEMY_COUNTER_Y + TEXT_LINE_HEIGHT &&
        ENEMY_COUNTER_Y < y + HUD_SPACING) {
        char counter[24];
        std::snprintf(counter, sizeof counter, "[%d]", int(level_enemy_count));
        bound = std::max(bound, screen_center_x - text_width(counter) / 2 + text_ink_width(counter));
    }
    return bound;
}

// The row runs leftwards from x0, the first star the rightmost. We deviate here from a row without
// a bound, which hid the hearts under the stars of the levels that hold the most: when it would reach
// `bound`, one star and the counts "collected/placed" stand in for it, the counts beside the star like
// the health number beside its heart, or under the star when the room beside it is too small.
void draw_stars(int bound) {
    const uint32_t total = level_get_stars_total();
    const uint32_t limit = uint32_t(settings.bluelimit);
    const uint32_t n = total < limit ? total : limit;
    const uint32_t collected = level_get_stars_collected();
    if (n == 0) return;
    if (collected == n && !blink_on()) return;
    const int y = hud_y();
    const int x0 = zoomed() ? screen_width - (screen_center_x >> 1) : screen_width - 16;
    if (int64_t(x0) - int64_t(HUD_SPACING) * n >= bound) {
        for (uint32_t i = 0; i < n; ++i)
            draw_image(i < collected ? HUD_STAR_ON : HUD_STAR_OFF, x0 - HUD_SPACING * int(i + 1), y);
        return;
    }
    draw_image(HUD_STAR_ON, x0 - HUD_SPACING, y);
    char counts[24];
    std::snprintf(counts, sizeof counts, "%u/%u", unsigned(collected), unsigned(n));
    int left = x0 - HUD_SPACING - HUD_GAP - text_ink_width(counts), top = y;
    if (left < bound + HUD_GAP) {
        left = x0 - text_ink_width(counts);
        top = y + HUD_SPACING;
    }
    text_draw(counts, left, top, 0, ALIGN_TOP_LEFT);
}

void draw_coordinates(const Object *player) {
    char line[48];
    std::snprintf(line, sizeof line, "Vek: %04X, %04X", unsigned(player->x), unsigned(player->y));
    text_draw(line, 16, 24, 0, 0);
    std::snprintf(line, sizeof line, "Cam: %04X, %04X", unsigned(game_camera.x), unsigned(game_camera.y));
    text_draw(line, 16, 40, 0, 0);
    uint16_t width = 0, height = 0;
    level_get_map_size(&width, &height);
    std::snprintf(line, sizeof line, "Lev: %04X\u00D7%04X", unsigned(width) * LEVEL_CELL_PIXELS,
                  unsigned(height) * LEVEL_CELL_PIXELS);
    text_draw(line, 16, 56, 0, 0);
}

void draw_fly_arrows(const Object *player) {
    const int sx = player->x - game_camera.x, sy = player->y - game_camera.y;
    const int d = blink_on() ? -1 : 1;
    text_draw("\u2191", sx, sy - 32 - d, 0, 4);
    text_draw("\u2193", sx, sy + 24 + d, 0, 4);
    text_draw("\u2190", sx - 24 - d, sy - 4, 0, 4);
    text_draw("\u2192", sx + 24 + d, sy - 4, 0, 4);
}

void draw_hitboxes() {
    for (int list = 0; list < LIST_COUNT; ++list)
        for (const Object *o = object_list_head(list); o; o = o->next) {
            if (!(o->contact_flags & CONTACT_HITBOX)) continue;
            const int x1 = o->abs_x1 - game_camera.x, x2 = o->abs_x2 - game_camera.x;
            const int y1 = o->abs_y1 - game_camera.y, y2 = o->abs_y2 - game_camera.y;
            const int qx = (x2 - x1) >> 2, qy = (y2 - y1) >> 2;
            for (int y : {y1, y2}) {
                draw_hline(x1, y, x1 + qx - 1, HUD_WHITE);
                draw_hline(x2 - qx, y, x2, HUD_WHITE);
            }
            for (int x : {x1, x2}) {
                draw_vline(x, y1, y1 + qy - 1, HUD_WHITE);
                draw_vline(x, y2 - qy, y2, HUD_WHITE);
            }
            if (o->contact_flags & CONTACT_NO_FLOOR_LEFT) draw_hline(x1, y2 - 1, x1 + qx - 1, HUD_WHITE);
            if (o->contact_flags & CONTACT_NO_FLOOR_RIGHT) draw_hline(x2 - qx, y2 - 1, x2, HUD_WHITE);
        }
}

void draw_one_switch_aid(const Object *player) {
    const bool climbing = player->type == OBJ_PLAYER_SPIDER && (player->state_flags & PLAYER_ON_WALL);
    const char *symbols[4] = {"X", climbing ? "\u2191" : "\u2192", "X", climbing ? "\u2193" : "\u2190"};
    const int phase = (input_state.switch_bits >> 5) & 7;
    for (int k = 0; k < 4; ++k) text_draw(symbols[k], 22 + 16 * k, screen_height - 8, phase == k ? 0 : 1, 7);
}

void draw_pause_button() {
    const int x = input_state.mouse_x, y = input_state.mouse_y;
    const int cx = screen_center_x, h = screen_height;
    const bool over = x >= cx - 16 && x <= cx + 15 && y >= h - 32 && y <= h - 9;
    draw_image(over ? HUD_PAUSE_LIT : HUD_PAUSE_DIM, cx - 16, h - 32);
    if (over) reader_say(text_table[TEXT_INGAME_PAUSE]);
}

void draw_pause_screen() {
    const int cx = screen_center_x, cy = screen_center_y;
    const int selection = game_pause_selection();
    text_draw(text_table[TEXT_INGAME_PAUSED], cx, cy - 48, 0, 4);
    static constexpr int ITEM_TEXT[GAME_PAUSE_ITEMS] = {TEXT_INGAME_CONTINUE, TEXT_INGAME_RESTART, TEXT_INGAME_QUIT};
    static constexpr int ITEM_Y[GAME_PAUSE_ITEMS] = {-16, 0, 16};
    for (int i = 0; i < GAME_PAUSE_ITEMS; ++i)
        text_draw(text_table[ITEM_TEXT[i]], cx, cy + ITEM_Y[i], selection == i ? 0 : 1, 4);
    if (selection >= 0 && selection < GAME_PAUSE_ITEMS) reader_say(text_table[ITEM_TEXT[selection]]);
}

void draw_world() {
    bg_draw();
    object_draw_back();
    level_draw_base();
    object_draw_middle();
    level_draw_overlay();
    level_draw_front();
    object_draw_front();
}

}  // namespace

void game_draw_hud() {
    const Object *player = object_list_head(LIST_PLAYER);
    if (!player) return;
    if (settings.flags & FLAG_AUDIO_MODE) {
        reader_say_int("Health: {param}", int(player->health));
        return;
    }
    draw_hearts(player);
    if (settings.tweak_flags & TWEAK_CLEARENEMIES)
        text_draw_int("[{param}]", int(level_enemy_count), screen_center_x, ENEMY_COUNTER_Y, 0, ALIGN_TOP_CENTER);
    draw_stars(star_row_bound(player));
    if (settings.mode & MODE_SHOW_COORDS) draw_coordinates(player);
    if (settings.mode & MODE_FLY) draw_fly_arrows(player);
    if (settings.mode & MODE_SHOW_HITBOXES) draw_hitboxes();
    if (settings.mode & MODE_SHOW_TIMER) tally_timer_draw();
    if ((settings.mode & MODE_REPLAY) && (game_frame_counter & 16))
        text_draw(text_table[TEXT_INGAME_DEMO], screen_center_x, (screen_center_y + screen_height) >> 1, 0, 4);
    if (settings.mode & MODE_RECORD) replay_draw_timer();
}

void game_draw_switch_aids() {
    const Object *player = object_list_head(LIST_PLAYER);
    if (!player || (settings.flags & FLAG_AUDIO_MODE)) return;
    if (settings.one_switch_flags & ONE_SWITCH_ENABLED) draw_one_switch_aid(player);
    if (mouse_switch_on() && !game_is_paused()) draw_pause_button();
}

void game_draw() {
    const bool paused = game_is_paused() != 0;
    if (!paused) input_set_cursor(mouse_switch_on() ? CURSOR_CROSS : CURSOR_NONE);
    const uint32_t t = game_get_intro_timer();
    if (t > INTRO_BLACK_ABOVE) {
        draw_fill_screen(0);
    } else {
        draw_world();
        game_draw_hud();
        if (zoomed()) screen_zoom2x();
        // We deviate here from drawing the aids before the zoom, which moved them out of the quarter
        // it enlarges: unseen, while the pause square (read in screen pixels) still paused. Drawn
        // after it, each shows where it acts.
        game_draw_switch_aids();
        tally_draw();
        if (paused) {
            screen_darken(PAUSE_DARKEN);
        } else if (mouse_switch_on() && (settings.mouse_switch_flags & MOUSE_SWITCH_GRID)) {
            const int cx = screen_center_x, cy = screen_center_y;
            const int zx = settings.mouse_switch_x, zy = settings.mouse_switch_y;
            draw_vline(cx - zx, 0, screen_height - 1, HUD_WHITE);
            draw_vline(cx + zx, 0, screen_height - 1, HUD_WHITE);
            draw_hline(0, cy - zy, screen_width - 1, HUD_WHITE);
            draw_hline(0, cy + zy, screen_width - 1, HUD_WHITE);
        }
        if (t >= INTRO_FADE_FROM) screen_darken(int(((90 - t) * 8) & 0xFF));
    }
    if (t != 0) titlecard_draw(t > INTRO_FADE_FROM ? 0 : int(INTRO_FADE_FROM - t));
    if (paused) draw_pause_screen();
}
