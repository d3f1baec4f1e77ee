// The title screen: owns the "graphics/title" set for the visit, the hop and letter animation, the
// menu's tick counter, the idle count towards a demo and the history of direction codes.
#include "frontend/title.h"

#include <cstdio>
#include <cstring>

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
#include "engine/media/reader.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "game/flow/replay.h"
#include "game/flow/savegame.h"

namespace {

// The three title letters; every per-letter array below and the draw loop are sized by this.
constexpr int TITLE_LETTERS = 3;
constexpr int TITLE_HISTORY = 8;
// The hop counts from 0 up to this value and then stops; title_draw moves the character 6 pixels
// left per step, so at 32 it has travelled 192 pixels and stands at the screen's centre x.
constexpr int TITLE_HOP_END = 32;
// Idle ticks before a demo starts on the normal title screen; attract mode uses the shorter
// timeout below. Both count title_tick calls.
constexpr int TITLE_DEMO_TIMEOUT = 1800;
constexpr int TITLE_ATTRACT_TIMEOUT = 450;
// Letters are drawn with their bottom edge on this y (y = line - sprite height), so letters of
// different heights share one baseline.
constexpr int TITLE_LETTER_LINE = 76;
constexpr int TITLE_BUTTON_COUNT = 4;

// Sprite names given to menu_draw_button, indexed by slot in the same order as the rows in
// title_layout: start, editor, options, quit.
constexpr const char *BUTTON_NAMES[TITLE_BUTTON_COUNT] = {"start", "editor", "options", "quit"};

// Chooses which settings field apply_code ORs a code's bit into.
enum CodeTarget : uint8_t { CODE_CHEATS, CODE_EXTRA_MODES, CODE_MODE };

struct TitleCode {
    uint8_t digits[TITLE_HISTORY];  // 1 up, 2 down, 3 left, 4 right; oldest first
    CodeTarget target;
    // The flag ORed into the chosen field when the eight digits match.
    uint8_t bit;
};

// Rows 1 to 10; matched from the last row down.
constexpr TitleCode title_codes[] = {
    {{1, 3, 2, 4, 3, 1, 4, 2}, CODE_CHEATS, CHEAT_PINBALL},
    {{2, 4, 1, 3, 1, 4, 2, 3}, CODE_EXTRA_MODES, EXTRA_FORCE_VIRTUAL},
    {{3, 2, 4, 1, 4, 2, 1, 3}, CODE_CHEATS, CHEAT_NO_FRICTION},
    {{4, 1, 3, 2, 3, 1, 2, 4}, CODE_CHEATS, CHEAT_NO_CHECKPOINTS},
    {{1, 2, 4, 3, 1, 3, 4, 2}, CODE_CHEATS, CHEAT_NO_ENEMIES},
    {{4, 1, 2, 1, 3, 4, 2, 3}, CODE_CHEATS, CHEAT_EXTRA_HEALTH},
    {{3, 4, 2, 1, 3, 1, 2, 4}, CODE_CHEATS, CHEAT_NO_HEALTH},
    {{4, 3, 1, 2, 1, 3, 4, 2}, CODE_CHEATS, CHEAT_NO_DAMAGE},
    {{1, 4, 2, 3, 2, 4, 1, 3}, CODE_MODE, MODE_DEBUG},
    {{1, 2, 3, 2, 1, 4, 4, 3}, CODE_CHEATS, CHEAT_LEVEL_SELECT},
};
// Keeps the table at ten rows, so LEVEL_SELECT_ROW (index 9) is the last row and code_step's
// downward scan covers them all.
static_assert(sizeof(title_codes) / sizeof(title_codes[0]) == 10);
constexpr int LEVEL_SELECT_ROW = 9;  // index of row 10, which also reloads the savegame

// All per-visit state of the screen; title_init wipes it with title = {} before anything else
// runs.
struct TitleState {
    // Loaded by title_load_job, freed and set to null in title_deinit.
    SpriteSet *sprites;
    const Sprite *vek;
    // A null entry is skipped when drawing; with Japanese only slots 1 and 2 are filled.
    const Sprite *letters[TITLE_LETTERS];
    int hop;
    // Offset in pixels added to each letter's base x; starts far to the right and settles at 0
    // through step_letters.
    int letter_x[TITLE_LETTERS];
    int letter_speed[TITLE_LETTERS];
    // Reset in title_layout and passed to the button and selection-frame drawing; unsigned, so it
    // wraps instead of overflowing.
    unsigned frame_counter;
    int idle_counter;
    int demo_timeout;
    // The last eight direction codes, oldest first; 0 marks an empty place, which no table row
    // contains, so a partly filled history never matches.
    uint8_t history[TITLE_HISTORY];
};
TitleState title;

bool attract_mode() { return (settings.mode_ext & MODE_ATTRACT) != 0; }

// Only ORs bits in, so entering a code twice changes nothing and no code clears a flag.
void apply_code(const TitleCode &code) {
    switch (code.target) {
    case CODE_CHEATS: settings.cheats |= code.bit; break;
    case CODE_EXTRA_MODES: settings.extra_modes |= code.bit; break;
    case CODE_MODE: settings.mode |= code.bit; break;
    }
}

// When several directions are held at once the highest code wins: right and up together give 4.
void code_step() {
    const uint8_t bits = input_state.menu_bits;
    uint8_t code = 0;
    if (bits & MENU_RIGHT) code = 4;
    else if (bits & MENU_LEFT) code = 3;
    else if (bits & MENU_DOWN) code = 2;
    else if (bits & MENU_UP) code = 1;
    // No direction this tick leaves the history untouched.
    if (!code) return;
    // Shifts everything one place towards the front, dropping the oldest code; e.g.
    // {0,0,0,0,0,0,1,3} then down gives {0,0,0,0,0,1,3,2}.
    std::memmove(title.history, title.history + 1, TITLE_HISTORY - 1);
    title.history[TITLE_HISTORY - 1] = code;
    // The rows all differ, so at most one can match; the scan stops at the first hit.
    for (int row = LEVEL_SELECT_ROW; row >= 0; row--) {
        if (std::memcmp(title.history, title_codes[row].digits, TITLE_HISTORY) != 0) continue;
        apply_code(title_codes[row]);
        if (row == LEVEL_SELECT_ROW) save_load();
        // Clearing means a new code must be entered in full; the digits just used cannot begin
        // another code.
        std::memset(title.history, 0, sizeof title.history);
        sound_play_ui(SND_CHEAT);
        return;
    }
}

// Letters slide in, overshoot and spring back to offset 0.
void step_letters() {
    // Stops at TITLE_HOP_END; the hop keeps running during the whole visit only while no fade is
    // busy, as title_tick calls this.
    if (title.hop <= TITLE_HOP_END - 1) title.hop++;
    // Trace for letter 0 (x 768, speed -12): 64 ticks bring x to 0, the next to -12; then speed
    // rises by 2 a tick, x goes -22, -30, -36, -40, -42, -42, -40 ... -12, 0 with speed 12, and
    // from then on neither branch runs, so it rests at 0.
    for (int i = 0; i < TITLE_LETTERS; i++) {
        // Overshoot past 0: speed gains 2 per tick, first slowing the letter and then pulling it
        // back right.
        if (title.letter_x[i] < 0) {
            title.letter_speed[i] += 2;
            title.letter_x[i] += title.letter_speed[i];
        } else if (title.letter_speed[i] <= 0) {
            // Still sliding in at a constant speed; once speed is positive and x is back at 0 or
            // more, the letter no longer moves.
            title.letter_x[i] += title.letter_speed[i];
        }
    }
}

}  // namespace

// Run by loading_run from title_init; the sprite set must come first, since the background is
// loaded against it.
void title_load_job() {
    title.sprites = spriteset_load("graphics/title");
    loading_set_progress(1, 4);
    bg_load("graphics/title/background", title.sprites);
    loading_set_progress(2, 4);
    music_load(BGM_TITLE);
    loading_set_progress(3, 4);
    // Each visit loads the next demo in turn, ready for replay_start_demo in title_tick.
    replay_load_next_demo();
    loading_set_progress(4, 4);
}

// Buttons are 48 by 32 pixels (x1..x1+47, h-56..h-25), 64 pixels apart, placed from the screen
// centre and bottom.
void title_layout() {
    const int cx = screen_center_x;
    const int h = screen_height;
    title.frame_counter = 0;
    menu_reset();
    menu_set_layout(title_layout);
    menu_back_handler = title_on_quit;
    menu_default_selection[MENU_DIR_LEFT] = 3;
    menu_default_selection[MENU_DIR_RIGHT] = 0;

    // left and right are the neighbour slots for sideways moves and wrap around (start's left is
    // quit, quit's right is start); scan_next is the following slot in the menu's scan order.
    struct Row {
        int x1;
        uint8_t left, right, scan_next;
        MenuFn fn;
        int caption;
        int sound;
    };
    const Row rows[TITLE_BUTTON_COUNT] = {
        {cx - 120, 3, 1, 1, title_on_start, TEXT_TITLE_START, SND_OK},
        {cx - 56, 0, 2, 2, title_on_editor, TEXT_TITLE_EDITOR, SND_OK},
        {cx + 8, 1, 3, 3, title_on_options, TEXT_TITLE_OPTIONS, SND_OK},
        {cx + 72, 2, 0, 0, title_on_quit, TEXT_TITLE_QUIT, SND_CANCEL},
    };
    // The editor button is left out in audio mode unless debug mode is on.
    const bool with_editor = !(settings.flags & FLAG_AUDIO_MODE) || (settings.mode & MODE_DEBUG);
    for (int slot = 0; slot < TITLE_BUTTON_COUNT; slot++) {
        // The editor slot stays as menu_reset left it.
        if (slot == 1 && !with_editor) continue;
        const Row &r = rows[slot];
        menu_set_button(slot, r.x1, h - 56, r.x1 + 47, h - 25, r.fn, text_table[r.caption], r.sound);
        menu_items[slot].left = r.left;
        menu_items[slot].right = r.right;
        menu_items[slot].scan_next = r.scan_next;
    }
    // Without the editor, the scan from start goes straight to options.
    if (!with_editor) menu_items[0].scan_next = 2;
    menu_selection = 0;
}

void title_on_start() { fade_to_state(STATE_SCENE_SELECT); }
void title_on_editor() { fade_to_state(STATE_EDITOR); }
void title_on_options() { fade_to_state(STATE_OPTIONS); }
void title_on_quit() { fade_to_state(STATE_QUIT); }

// Order matters: the reset must come before loading_run, which fills title.sprites, and the sprite
// lookups need that set.
void title_init() {
    title = {};
    loading_run(title_load_job);
    title.vek = spriteset_find_sprite(title.sprites, "vek");
    const char *code = language_code();
    // A null language code counts as not Japanese.
    const bool japanese = code && std::strcmp(code, "ja") == 0;
    constexpr const char *LATIN[TITLE_LETTERS] = {"title_v", "title_e", "title_k"};
    constexpr const char *KANA[TITLE_LETTERS] = {nullptr, "title_ve", "title_ku"};
    for (int i = 0; i < TITLE_LETTERS; i++) {
        const char *name = japanese ? KANA[i] : LATIN[i];
        title.letters[i] = name ? spriteset_find_sprite(title.sprites, name) : nullptr;
    }

    title.hop = 0;
    for (int i = 0; i < TITLE_LETTERS; i++) {
        // Starts at 768, 792 and 816 at speed -12: each is a multiple of 12, so letters reach
        // exactly 0 after 64, 66 and 68 steps and the spring trace ends on 0.
        title.letter_x[i] = 768 + 24 * i;
        title.letter_speed[i] = -12;
    }
    std::memset(title.history, 0, sizeof title.history);
    title.idle_counter = 0;

    // Attract mode builds no menu, hides the cursor and starts no music; only the demo timeout
    // runs.
    if (attract_mode()) {
        title.demo_timeout = TITLE_ATTRACT_TIMEOUT;
        input_set_cursor(CURSOR_NONE);
    } else {
        title_layout();
        title.demo_timeout = TITLE_DEMO_TIMEOUT;
        input_set_cursor(CURSOR_ARROW);
        music_play(BGM_TITLE);
    }
    // step_letters waits until this fade is no longer busy, so the letters start sliding after the
    // fade-in.
    fade_in_start();
}

void title_tick() {
    // Menus and codes take no input while a fade-out carries the choice already made.
    if (!attract_mode() && !fade_out_pending()) {
        menu_update();
        code_step();
    }
    bg_tick();
    // Frozen during any fade, in or out.
    if (!fade_busy()) step_letters();

    title.frame_counter++;
    title.idle_counter++;
    // Counting goes on while idle, and in attract mode regardless of input; any other tick resets
    // it. The equality test starts the demo once, on tick 1800 of idleness (450 in attract mode),
    // not on every tick after.
    if ((input_state.idle & IDLE) || attract_mode()) {
        if (title.idle_counter == title.demo_timeout) replay_start_demo();
    } else {
        title.idle_counter = 0;
    }
    // In debug mode F1 starts a demo at once.
    if ((settings.mode & MODE_DEBUG) && (input_state.debug_keys & DEBUG_F1)) replay_start_demo();
}

void title_draw() {
    const int cx = screen_center_x;
    // The background fills the screen; black stands in while none is loaded.
    draw_fill_screen(0xFF000000);
    bg_draw();
    // x runs from cx + 192 down to cx as hop goes 0 to 32; y is lifted by half the sine-table
    // value at index 2 * hop.
    draw_sprite(title.vek, cx + 192 - 6 * title.hop, 144 - sin_table[(2 * title.hop) & 255] / 2, 0);
    for (int i = 0; i < TITLE_LETTERS; i++) {
        const Sprite *letter = title.letters[i];
        if (!letter) continue;
        // Base x cx - 128 + 32 * i, so settled letters sit 32 pixels apart.
        draw_sprite(letter, cx - 128 + 32 * i + title.letter_x[i], TITLE_LETTER_LINE - letter->height, 0);
    }
    if (!attract_mode()) {
        for (int slot = 0; slot < TITLE_BUTTON_COUNT; slot++)
            menu_draw_button(title.sprites, BUTTON_NAMES[slot], slot, title.frame_counter);
        menu_draw_selection_frame(title.frame_counter);
        menu_draw_caption(cx, screen_height - 64, nullptr);
    }
    // Drawn last, anchored 4 pixels in from the right edge at the bottom of the screen.
    text_draw(text_table[TEXT_TITLE_COPYRIGHT], screen_width - 4, screen_height, FONT_LAYER_LIT, ALIGN_BOTTOM_RIGHT);
}

// Releases what title_load_job loaded; vek and letters are not cleared here and are set again by
// the next title_init.
void title_deinit() {
    music_unload_all();
    bg_free();
    spriteset_free(title.sprites);
    title.sprites = nullptr;
}

int title_hop_position() { return title.hop; }

// Out-of-range letter numbers give 0, the settled offset.
int title_letter_offset(int letter) {
    return letter >= 0 && letter < TITLE_LETTERS ? title.letter_x[letter] : 0;
}

// Out-of-range indices give 0, the same as an empty place.
int title_history_entry(int index) { return index >= 0 && index < TITLE_HISTORY ? title.history[index] : 0; }
