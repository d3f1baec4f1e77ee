// The language select: a menu of the language list in the shared menu table; the choice goes to the
// settings' language index and is loaded when the screen is left.
#include "frontend/language_select.h"

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/media/background.h"
#include "engine/media/draw.h"
#include "engine/media/font.h"
#include "engine/media/menu.h"
#include "engine/media/reader.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "game/flow/scenes.h"

namespace {

bool from_gameplay_options() { return state_previous == STATE_OPTIONS_GAMEPLAY; }

}  // namespace

void langsel_layout() {
    int n = language_count();
    if (n > MENU_SLOT_COUNT) n = MENU_SLOT_COUNT;
    menu_reset();
    menu_set_layout(langsel_layout);
    if (n <= 0) return;
    menu_default_selection[MENU_DIR_UP] = static_cast<uint8_t>(n - 1);
    menu_default_selection[MENU_DIR_DOWN] = 0;
    menu_back_handler = from_gameplay_options() ? langsel_cancel : nullptr;
    for (int i = 0; i < n; i++) {
        MenuItem &item = menu_items[i];
        item.caption = language_name(i);
        const int half = text_width(item.caption) / 2 + 4;
        item.x1 = screen_center_x - half;
        item.x2 = screen_center_x + half;
        item.y1 = screen_center_y - 8 * n + 16 * i;
        item.y2 = item.y1 + 15;
        item.up = static_cast<uint8_t>(i == 0 ? n - 1 : i - 1);
        item.down = static_cast<uint8_t>(i == n - 1 ? 0 : i + 1);
        item.scan_next = item.down;
        item.on_activate = langsel_choose;
    }
    menu_selection = 0;
}

void langsel_choose() {
    settings.language = menu_selection;
    fade_to_state(from_gameplay_options() ? STATE_OPTIONS_GAMEPLAY : STATE_LOGO);
}

void langsel_cancel() { fade_to_state(STATE_OPTIONS_GAMEPLAY); }

void langsel_init() {
    langsel_layout();
    fade_in_start();
}

void langsel_tick() {
    menu_update();
    bg_tick();
}

void langsel_draw() {
    draw_fill_screen(0xFF000000);
    // Only the gameplay options leave a background loaded on the way here; at start-up the
    // screen stays plain black.
    if (from_gameplay_options()) bg_draw();
    for (int slot = 0; slot < MENU_SLOT_COUNT && menu_items[slot].caption; slot++) {
        const MenuItem &item = menu_items[slot];
        const int layer = slot == menu_selection ? FONT_LAYER_LIT : FONT_LAYER_DIM;
        text_draw(item.caption, (item.x1 + item.x2) / 2, item.y1, layer, ALIGN_TOP_CENTER);
    }
    if (menu_selection >= 0 && menu_selection < MENU_SLOT_COUNT && menu_items[menu_selection].caption)
        reader_say(menu_items[menu_selection].caption);
}

void langsel_deinit() {
    // The captions point into the language list, which stays; only the text table is reloaded.
    language_unload();
    language_load();
    scene_list_free();
    scene_list_load();
}
