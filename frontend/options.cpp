// The options menu: owns the "graphics/menus" and "graphics/options" sets, the background and the menu
// music for the whole stay among the options screens, the seven buttons' images and the menu's tick
// counter.
#include "frontend/options.h"

#include <cstdio>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/media/background.h"
#include "engine/media/draw.h"
#include "engine/media/font.h"
#include "engine/media/input.h"
#include "engine/media/menu.h"
#include "engine/media/menu_look.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "frontend/options_gameplay.h"
#include "frontend/options_look.h"
#include "frontend/options_video.h"

namespace {

// Runs the options hub. A load job fills the shared sprite sets, the background, the menu music
// and every sub-screen's graphics. The layout then turns the BUTTON_ROWS table into seven menu
// slots, whose images come from the "graphics/options" set. Init runs the load job and starts the
// music only when arriving from outside states 6 to 11, and deinit frees everything only when
// leaving for a state outside that range, so a trip into a sub-screen and back keeps it all
// loaded. The tick counter drives the lit-frame animation and the selection frame, and each layout
// sets it back to zero.
constexpr int OPTIONS_BUTTONS = 7;
constexpr int OPTIONS_LOAD_STEPS = 9;
// These are the name parts of the sprites looked up in init: button b's frame f is "button_" +
// BUTTON_NAMES[b] + "_" + FRAME_SUFFIXES[f], for example "button_video_lit_2". The index b is also
// the menu slot, so this order must match BUTTON_ROWS.
constexpr const char *BUTTON_NAMES[OPTIONS_BUTTONS] = {"gameplay", "video",    "sound", "keyboard",
                                                       "joystick", "mouse", "back"};
constexpr const char *FRAME_SUFFIXES[4] = {"dim", "lit_1", "lit_2", "lit_3"};

struct OptionsState {
    SpriteSet *menus_sprites;
    SpriteSet *sprites;
    // Indexed by slot, then by the frame that draw picks: 0 when the button is not selected,
    // menu_lit_frame of the counter when it is.
    const Sprite *buttons[OPTIONS_BUTTONS][4];  // dim, lit_1, lit_2, lit_3
    unsigned frame_counter;
};
OptionsState options;

// One row per menu slot. x1 is the left edge relative to the centre, second_row picks the top y,
// and the five byte fields are the slot indices of the neighbours in each direction.
struct ButtonRow {
    int x1;      // from the screen centre
    bool second_row;
    uint8_t up, down, left, right, scan_next;
    MenuFn fn;
    int caption;
    int sound;
};

// Up and down swap between the rows (0 with 3, 1 with 4, 2 with 5, and back goes to 2), left and
// right wrap within a row, and scan_next runs from 0 through 6 and back to 0. Example: slot 1
// covers x from cx-32 to cx+31 and y from cy-54 to cy-7.
constexpr ButtonRow BUTTON_ROWS[OPTIONS_BUTTONS] = {
    {-108, false, 3, 3, 2, 1, 1, options_main_goto_gameplay, TEXT_OPTIONS_GAMEPLAY, SND_OK},
    {-32, false, 4, 4, 0, 2, 2, options_main_goto_video, TEXT_OPTIONS_VIDEO, SND_OK},
    {44, false, 5, 5, 1, 0, 3, options_main_goto_sound, TEXT_OPTIONS_SOUND, SND_OK},
    {-146, true, 0, 0, 6, 4, 4, options_main_goto_keyboard, TEXT_OPTIONS_KEYBOARD, SND_OK},
    {-70, true, 1, 1, 3, 5, 5, options_main_goto_joystick, TEXT_OPTIONS_JOYSTICK, SND_OK},
    {6, true, 2, 2, 4, 6, 6, options_main_goto_mouse, TEXT_OPTIONS_MOUSE, SND_OK},
    {82, true, 2, 2, 5, 3, 0, options_main_goto_title, TEXT_OPTIONS_BACK, SND_CANCEL},
};

}  // namespace

bool options_is_sub_screen(int state) { return state >= STATE_OPTIONS_GAMEPLAY && state <= STATE_OPTIONS_MOUSE; }

// Null before the first load and after deinit, because options = {} zeroes the pointer.
const SpriteSet *options_sprite_set() { return options.sprites; }

// Progress is reported as n of 9 after each step, in the order shown. The background is loaded
// from the menus set, so that set has to be loaded first.
void options_load_job() {
    options.menus_sprites = spriteset_load("graphics/menus");
    loading_set_progress(1, OPTIONS_LOAD_STEPS);
    options.sprites = spriteset_load("graphics/options");
    loading_set_progress(2, OPTIONS_LOAD_STEPS);
    bg_load("graphics/menus/background", options.menus_sprites);
    loading_set_progress(3, OPTIONS_LOAD_STEPS);
    music_load(BGM_MENU);
    loading_set_progress(4, OPTIONS_LOAD_STEPS);
    options_gameplay_load_graphics();
    loading_set_progress(5, OPTIONS_LOAD_STEPS);
    options_video_load_graphics();
    loading_set_progress(6, OPTIONS_LOAD_STEPS);
    options_sound_load_graphics();
    loading_set_progress(7, OPTIONS_LOAD_STEPS);
    options_bindings_load_graphics();
    loading_set_progress(8, OPTIONS_LOAD_STEPS);
    options_mouse_load_graphics();
    loading_set_progress(9, OPTIONS_LOAD_STEPS);
}

void options_main_layout() {
    const int cx = screen_center_x;
    const int cy = screen_center_y;
    // Because the counter restarts here, a relayout after a window change also restarts the button
    // animation.
    options.frame_counter = 0;
    menu_reset();
    menu_set_layout(options_main_layout);
    menu_back_handler = options_main_goto_title;
    menu_default_selection[MENU_DIR_UP] = 3;
    menu_default_selection[MENU_DIR_DOWN] = 0;
    menu_default_selection[MENU_DIR_LEFT] = 2;
    menu_default_selection[MENU_DIR_RIGHT] = 0;
    for (int slot = 0; slot < OPTIONS_BUTTONS; slot++) {
        const ButtonRow &r = BUTTON_ROWS[slot];
        const int y1 = r.second_row ? cy + 6 : cy - 54;
        menu_set_button(slot, cx + r.x1, y1, cx + r.x1 + 63, y1 + 47, r.fn, text_table[r.caption], r.sound);
        MenuItem &item = menu_items[slot];
        item.up = r.up;
        item.down = r.down;
        item.left = r.left;
        item.right = r.right;
        item.scan_next = r.scan_next;
    }
    menu_selection = 0;
}

void options_main_goto_gameplay() { fade_to_state(STATE_OPTIONS_GAMEPLAY); }
void options_main_goto_video() { fade_to_state(STATE_OPTIONS_VIDEO); }
void options_main_goto_sound() { fade_to_state(STATE_OPTIONS_SOUND); }
void options_main_goto_keyboard() { fade_to_state(STATE_OPTIONS_KEYBOARD); }
void options_main_goto_joystick() { fade_to_state(STATE_OPTIONS_JOYSTICK); }
void options_main_goto_mouse() { fade_to_state(STATE_OPTIONS_MOUSE); }
void options_main_goto_title() { fade_to_state(STATE_TITLE); }

void options_main_init() {
    // Coming back from a sub-screen (or the language select behind one) finds everything loaded and
    // the music playing.
    if (!options_is_sub_screen(state_previous)) {
        loading_run(options_load_job);
        music_play(BGM_MENU);
    }
    // Sprites are looked up on every entry, also when returning from a sub-screen, and each lookup
    // result is stored as it is.
    for (int b = 0; b < OPTIONS_BUTTONS; b++) {
        for (int f = 0; f < 4; f++) {
            char name[48];
            std::snprintf(name, sizeof name, "button_%s_%s", BUTTON_NAMES[b], FRAME_SUFFIXES[f]);
            options.buttons[b][f] = spriteset_find_sprite(options.sprites, name);
        }
    }
    options_main_layout();
    input_set_cursor(CURSOR_ARROW);
    fade_in_start();
}

void options_main_tick() {
    menu_update();
    options.frame_counter++;
    bg_tick();
}

void options_main_draw() {
    bg_draw();
    for (int slot = 0; slot < OPTIONS_BUTTONS; slot++) {
        if (!menu_slot_in_use(slot)) continue;
        // Only the selected button animates; every other button draws frame 0, the dim image.
        const int frame = slot == menu_selection ? menu_lit_frame(options.frame_counter) : 0;
        draw_sprite(options.buttons[slot][frame], menu_items[slot].x1, menu_items[slot].y1, 0);
    }
    menu_draw_selection_frame(options.frame_counter);
    menu_draw_caption(screen_center_x, screen_height - 16, nullptr);
    options_draw_heading(text_table[TEXT_OPTIONS_OPTIONS]);
}

void options_main_deinit() {
    // state_next decides what happens: moving into states 6 to 11 keeps everything for the
    // sub-screen, and any other target frees it.
    if (!options_is_sub_screen(state_next)) {
        music_unload_all();
        options_mouse_free_graphics();
        options_bindings_free_graphics();
        options_sound_free_graphics();
        options_video_free_graphics();
        options_gameplay_free_graphics();
        // The background was loaded with menus_sprites, so it is freed before that set.
        bg_free();
        spriteset_free(options.menus_sprites);
        spriteset_free(options.sprites);
        options = {};
    }
    // Into a sub-screen as well as out to the title: the file holds what the player chose so far.
    settings_save();
}
