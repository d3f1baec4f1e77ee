// The gameplay options: owns "graphics/options_gameplay", the one-switch cycling and the tick counter.
// Difficulty and game speed change at once in the settings record.
#include "frontend/options_gameplay.h"

#include <cstdio>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/media/background.h"
#include "engine/media/draw.h"
#include "engine/media/input.h"
#include "engine/media/menu.h"
#include "engine/media/menu_look.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "engine/media/video.h"
#include "frontend/options_look.h"

namespace {

// Runs the gameplay options screen with four menu slots. Difficulty and speed change through left
// and right handlers, through one-switch cycling, and through mouse clicks on their icons and
// gauge; language and back fade to other states. Every change is written straight into settings,
// and draw reads settings back to light the icons, fill the gauge and pick the caption. The tick
// counter paces the button animation and also the background preview, which
// options_gameplay_bg_steps moves faster or slower to match the chosen speed. The options menu
// loads and frees the graphics; init only resets the cycle and the counter.
constexpr int SLOT_DIFFICULTY = 0;
constexpr int SLOT_SPEED = 1;
constexpr int SLOT_LANGUAGE = 2;
constexpr int SLOT_BACK = 3;
constexpr int GAUGE_SEGMENT = 18;  // pixels per game-speed step
constexpr uint32_t GAUGE_COLORS[SPEED_COUNT] = {0x00C000, 0x40D000, 0x80E000, 0xC0F000, 0xFFFF00,
                                                0xFFD000, 0xFFA000, 0xFF7000, 0xFF4000};
constexpr uint32_t GAUGE_EMPTY = 0x303030;
constexpr const char *SPEED_TEXTS[SPEED_COUNT] = {"25", "37.5", "50", "75", "100", "125", "150", "175", "200"};
constexpr const char *DIFFICULTY_ICONS[3] = {"button_easy", "button_normal", "button_hard"};
constexpr int DIFFICULTY_TEXTS[3] = {TEXT_OPTIONS_GAMEPLAY_EASY, TEXT_OPTIONS_GAMEPLAY_NORMAL,
                                     TEXT_OPTIONS_GAMEPLAY_HARD};
constexpr const char *BUTTON_NAMES[4] = {"difficulty", "speed", "language", "back"};

struct GameplayState {
    SpriteSet *sprites;
    OptionsCycle cycle;
    unsigned counter;
};
GameplayState gameplay;

// Hit-tests the mouse against the areas that draw uses. The three icons are 40 pixels wide at
// cx-48, cx and cx+48, and the 8-pixel gaps between them take no click. A click on the 160-pixel
// gauge maps x to a segment: mx = cx gives 82/18 = 4, and the right edge cx+77 gives 159/18 = 8,
// so the result stays within the nine speeds.
void handle_click() {
    const int cx = screen_center_x, cy = screen_center_y;
    const int mx = input_state.mouse_x, my = input_state.mouse_y;
    if (my >= cy - 60 && my <= cy - 29) {
        for (int d = 0; d < 3; d++) {
            const int x1 = cx - 48 + 48 * d;
            if (mx >= x1 && mx <= x1 + 39) {
                settings.difficulty = d;
                sound_play_ui(SND_OK);
            }
        }
    }
    if (mx >= cx - 82 && mx <= cx + 77 && my >= cy - 8 && my <= cy + 7) {
        settings.speed = static_cast<uint8_t>((mx - cx + 82) / GAUGE_SEGMENT);
        sound_play_ui(SND_OK);
    }
}

// Draws nine boxes 18 pixels apart, starting at cx-82. Every segment up to and including
// settings.speed is filled with its own colour and the rest with GAUGE_EMPTY; each box gets a
// black outline and a small white mark.
void draw_gauge() {
    const int cx = screen_center_x, cy = screen_center_y;
    for (int i = 0; i < SPEED_COUNT; i++) {
        const int bx = cx - 82 + GAUGE_SEGMENT * i;
        draw_fill_rect(bx + 3, cy - 5, bx + 14, cy + 4, settings.speed >= i ? GAUGE_COLORS[i] : GAUGE_EMPTY);
        draw_hline(bx + 5, cy - 3, bx + 7, 0xFFFFFF);
        draw_hline(bx + 5, cy - 2, bx + 7, 0xFFFFFF);
        draw_rect(bx + 2, cy - 6, bx + 15, cy + 5, 0x000000);
    }
}

}  // namespace

void options_gameplay_load_graphics() { gameplay.sprites = spriteset_load("graphics/options_gameplay"); }

void options_gameplay_free_graphics() {
    spriteset_free(gameplay.sprites);
    gameplay.sprites = nullptr;
}

void options_gameplay_layout() {
    const int cx = screen_center_x, cy = screen_center_y;
    menu_reset();
    menu_set_layout(options_gameplay_layout);
    menu_back_handler = options_gameplay_goto_options;
    menu_default_selection[MENU_DIR_UP] = SLOT_LANGUAGE;
    menu_default_selection[MENU_DIR_DOWN] = SLOT_DIFFICULTY;
    menu_default_selection[MENU_DIR_LEFT] = SLOT_DIFFICULTY;
    menu_default_selection[MENU_DIR_RIGHT] = SLOT_DIFFICULTY;

    MenuItem *m = menu_items;
    // Difficulty and speed have no activate function; they act only through on_left, on_right and
    // on_switch.
    menu_set_button(SLOT_DIFFICULTY, cx - 112, cy - 68, cx + 111, cy - 21, nullptr,
                    text_table[TEXT_OPTIONS_GAMEPLAY_DIFFICULTY], SND_OK);
    m[SLOT_DIFFICULTY].up = SLOT_LANGUAGE;
    m[SLOT_DIFFICULTY].down = SLOT_SPEED;
    m[SLOT_DIFFICULTY].scan_next = SLOT_SPEED;
    m[SLOT_DIFFICULTY].on_left = options_gameplay_difficulty_prev;
    m[SLOT_DIFFICULTY].on_right = options_gameplay_difficulty_next;
    m[SLOT_DIFFICULTY].on_switch = options_gameplay_start_cycling;

    menu_set_button(SLOT_SPEED, cx - 112, cy - 16, cx + 111, cy + 15, nullptr,
                    text_table[TEXT_OPTIONS_GAMEPLAY_GAME_SPEED], SND_OK);
    m[SLOT_SPEED].up = SLOT_DIFFICULTY;
    m[SLOT_SPEED].down = SLOT_LANGUAGE;
    m[SLOT_SPEED].scan_next = SLOT_LANGUAGE;
    m[SLOT_SPEED].on_left = options_gameplay_speed_prev;
    m[SLOT_SPEED].on_right = options_gameplay_speed_next;
    m[SLOT_SPEED].on_switch = options_gameplay_start_cycling;

    // Language and back sit side by side in the bottom row, so left and right just toggle between
    // them.
    menu_set_button(SLOT_LANGUAGE, cx - 68, cy + 20, cx - 5, cy + 67, options_gameplay_goto_language,
                    text_table[TEXT_OPTIONS_GAMEPLAY_LANGUAGE], SND_OK);
    m[SLOT_LANGUAGE].up = SLOT_SPEED;
    m[SLOT_LANGUAGE].down = SLOT_DIFFICULTY;
    m[SLOT_LANGUAGE].left = SLOT_BACK;
    m[SLOT_LANGUAGE].right = SLOT_BACK;
    m[SLOT_LANGUAGE].scan_next = SLOT_BACK;

    menu_set_button(SLOT_BACK, cx + 4, cy + 20, cx + 67, cy + 67, options_gameplay_goto_options,
                    text_table[TEXT_OPTIONS_BACK], SND_CANCEL);
    m[SLOT_BACK].up = SLOT_SPEED;
    m[SLOT_BACK].down = SLOT_DIFFICULTY;
    m[SLOT_BACK].left = SLOT_LANGUAGE;
    m[SLOT_BACK].right = SLOT_LANGUAGE;
    m[SLOT_BACK].scan_next = SLOT_DIFFICULTY;
    menu_selection = SLOT_DIFFICULTY;
}

void options_gameplay_difficulty_prev() { settings.difficulty = settings.difficulty <= 0 ? 2 : settings.difficulty - 1; }
void options_gameplay_difficulty_next() { settings.difficulty = settings.difficulty >= 2 ? 0 : settings.difficulty + 1; }
void options_gameplay_speed_prev() {
    // Stepping back from 0, or from any out-of-range value, lands on SPEED_200.
    settings.speed = static_cast<uint8_t>(settings.speed == 0 || settings.speed >= SPEED_COUNT ? SPEED_200 : settings.speed - 1);
}
void options_gameplay_speed_next() {
    settings.speed = static_cast<uint8_t>(settings.speed >= SPEED_200 ? SPEED_25 : settings.speed + 1);
}
void options_gameplay_start_cycling() { options_cycle_start(&gameplay.cycle); }
void options_gameplay_goto_language() { fade_to_state(STATE_LANGUAGE); }
void options_gameplay_goto_options() { fade_to_state(STATE_OPTIONS); }

// Each pattern averages to its speed over one period. At SPEED_37, one step at c%8 = 0, 3 and 6
// gives three steps in eight ticks, which is 37.5%. At SPEED_125, one extra step every fourth tick
// gives 5 steps per 4 ticks. At SPEED_175, an extra step on three ticks out of four gives 7 per 4.
int options_gameplay_bg_steps(int speed, unsigned c) {
    switch (speed) {
    case SPEED_25: return c % 4 == 0 ? 1 : 0;
    case SPEED_37: return (c % 8 == 0 || c % 8 == 3 || c % 8 == 6) ? 1 : 0;
    case SPEED_50: return c % 2 == 1 ? 1 : 0;
    case SPEED_75: return c % 4 != 0 ? 1 : 0;
    case SPEED_100: return 1;
    case SPEED_125: return c % 4 == 0 ? 2 : 1;
    case SPEED_150: return c % 2 == 1 ? 2 : 1;
    case SPEED_175: return c % 4 != 0 ? 2 : 1;
    case SPEED_200: return 2;
    default: return 1;
    }
}

const char *options_gameplay_speed_text(int speed) {
    return speed >= 0 && speed < SPEED_COUNT ? SPEED_TEXTS[speed] : "???";
}

bool options_gameplay_is_cycling() { return gameplay.cycle.on; }

void options_gameplay_init() {
    gameplay.cycle = {};
    gameplay.counter = 0;
    options_gameplay_layout();
    input_set_cursor(CURSOR_ARROW);
    fade_in_start();
}

void options_gameplay_tick() {
    // While cycling, the menu takes no input. Each cycle step moves difficulty forward but moves
    // speed backward, and a press ends the cycle.
    if (gameplay.cycle.on) {
        if (options_cycle_tick(&gameplay.cycle)) {
            if (menu_selection == SLOT_DIFFICULTY) options_gameplay_difficulty_next();
            else if (menu_selection == SLOT_SPEED) options_gameplay_speed_prev();
        }
        options_cycle_end_on_press(&gameplay.cycle);
    } else {
        menu_update();
    }
    const int steps = options_gameplay_bg_steps(settings.speed, gameplay.counter);
    for (int i = 0; i < steps; i++) bg_tick();
    gameplay.counter++;
    // Like the menu, the value areas take no click while a fade-out carries the choice already made.
    if ((input_state.mouse_flags & MOUSE_CLICK) && !fade_out_pending()) handle_click();
}

void options_gameplay_draw() {
    const int cx = screen_center_x, cy = screen_center_y;
    bg_draw();
    for (int slot = 0; slot < 4; slot++) menu_draw_button(gameplay.sprites, BUTTON_NAMES[slot], slot, gameplay.counter);
    if (menu_slot_in_use(menu_selection)) {
        // Steady while cycling, so the player sees which value runs.
        menu_draw_selection_frame(gameplay.cycle.on ? 8u : gameplay.counter);
        const char *value = "???";
        if (menu_selection == SLOT_DIFFICULTY && settings.difficulty >= 0 && settings.difficulty <= 2)
            value = text_table[DIFFICULTY_TEXTS[settings.difficulty]];
        else if (menu_selection == SLOT_SPEED)
            value = options_gameplay_speed_text(settings.speed);
        menu_draw_caption(cx, screen_height - 16, value);
    }
    for (int d = 0; d < 3; d++) {
        char name[32];
        std::snprintf(name, sizeof name, "%s_%s", DIFFICULTY_ICONS[d], settings.difficulty == d ? "on" : "off");
        options_draw_image(gameplay.sprites, name, cx - 48 + 48 * d, cy - 60);
    }
    draw_gauge();
    options_draw_heading(text_table[TEXT_OPTIONS_GAMEPLAY]);
}
