// The sound options (state 8): owns the "graphics/options_sound" set while the options screens are
// open, the music test's track (kept for the whole run), the track the test last started, and the
// one-switch value cycling. The background and the menu music belong to the options menu.
//
// A volume that is not a multiple of 5 (a hand-edited settings file) steps by 5 and wraps as soon as
// a step would leave 0 to 100, so it never leaves the range.
#include "frontend/options_sound.h"

#include <cstdio>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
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
#include "frontend/options_subscreen.h"

namespace {

// The slot numbers are menu item indices. Slots 0 to 2, the music test and its arrows, are the
// ones the draw step reads the track name for.
enum SoundSlot : int {
    SLOT_TEST = 0, SLOT_PREV = 1, SLOT_NEXT = 2, SLOT_BGM = 3, SLOT_SFX = 4, SLOT_STEREO = 5, SLOT_REVERSE = 6,
    SLOT_BACK = 7,
};

constexpr int VOLUME_STEP = 5;
constexpr int VOLUME_MAX = 100;
// Each segment stands for 5 volume points: volume 100 fills all 20 and volume 37 fills 7, because
// 37 / 5 is 7.
constexpr int GAUGE_SEGMENTS = 20;
constexpr uint32_t GAUGE_COLOURS[GAUGE_SEGMENTS] = {
    0x00B800, 0x00C000, 0x20C800, 0x40D000, 0x60D800, 0x80E000, 0xA0E800, 0xC0F000, 0xE0F800, 0xFFFF00,
    0xFFF000, 0xFFE000, 0xFFD000, 0xFFC000, 0xFFB000, 0xFFA000, 0xFF9000, 0xFF8000, 0xFF7000, 0xFF6000,
};
constexpr uint32_t GAUGE_EMPTY = 0x404040;

// `playing` is the track the test last started and is BGM_MENU on entry. `cycling` and `countdown`
// drive the one-switch stepping, and `counter` drives the lit animation.
struct SoundOptionsState {
    SpriteSet *sprites;
    int playing;
    bool cycling;
    int countdown;
    unsigned counter;
};
SoundOptionsState opts;
// The chosen test track lives outside the visit's state: it is kept between visits.
int test_track = BGM_NONE;

// Both steps wrap instead of clamping. Up: 95 gives 100, 100 gives 0, and 97 gives 0 since 102 is
// past the maximum. Down: 5 gives 0, 3 gives 100, 0 gives 100.
uint8_t volume_up(uint8_t v) { return static_cast<uint8_t>(v + VOLUME_STEP > VOLUME_MAX ? 0 : v + VOLUME_STEP); }
uint8_t volume_down(uint8_t v) { return static_cast<uint8_t>(v < VOLUME_STEP ? VOLUME_MAX : v - VOLUME_STEP); }

// Segment i starts at cx - 78 + 10 * i and is 6 pixels wide with a black 8-pixel border, so
// segment 19 spans cx + 112 to cx + 117. The gauge is 16 pixels tall from `top`.
void draw_gauge(int cx, int top, int volume) {
    const int bottom = top + 15;
    for (int i = 0; i < GAUGE_SEGMENTS; i++) {
        const int x = cx - 78 + 10 * i;
        draw_fill_rect(x, top + 1, x + 5, bottom - 1, volume / 5 > i ? GAUGE_COLOURS[i] : GAUGE_EMPTY);
        draw_vline(x + 1, top + 2, top + 4, 0xFFFFFF);
        draw_rect(x - 1, top, x + 6, bottom, 0x000000);
    }
}

// The pointer's column maps to a multiple of 5. x = cx - 90 gives 0, cx - 78 gives (12 / 10) * 5 =
// 5, and cx + 119 gives 20 * 5 = 100. The caller keeps x in that span, so the result stays within
// 0 to 100.
void set_volume_from_mouse(uint8_t *volume, int cx) {
    *volume = static_cast<uint8_t>(((input_state.mouse_x - cx + 90) / 10) * 5);
    sound_play_ui(SND_OK);
}

}  // namespace

void options_sound_load_graphics() { opts.sprites = spriteset_load("graphics/options_sound"); }

void options_sound_free_graphics() {
    spriteset_free(opts.sprites);
    opts.sprites = nullptr;
}

void options_sound_bgm_up() { settings.bgm_volume = volume_up(settings.bgm_volume); }
void options_sound_bgm_down() { settings.bgm_volume = volume_down(settings.bgm_volume); }
void options_sound_sfx_up() { settings.sfx_volume = volume_up(settings.sfx_volume); }
void options_sound_sfx_down() { settings.sfx_volume = volume_down(settings.sfx_volume); }
void options_sound_toggle_stereo() { settings.sound_flags ^= SOUND_STEREO; }
void options_sound_toggle_reverse() { settings.sound_flags ^= SOUND_REVERSE; }

// Silence (-1) always exists, so each search ends within one round.
void options_sound_track_next() {
    // After the last track the search wraps to BGM_NONE, and tracks for which music_exists fails
    // are skipped.
    do {
        test_track = test_track >= BGM_COUNT - 1 ? BGM_NONE : test_track + 1;
    } while (!music_exists(test_track));
}

void options_sound_track_prev() {
    do {
        // Stepping back from BGM_NONE wraps to the last track.
        test_track = test_track <= BGM_NONE ? BGM_COUNT - 1 : test_track - 1;
    } while (!music_exists(test_track));
}

void options_sound_play_test() {
    // The previous test track is unloaded unless it is silence or the menu music. The menu music
    // stays loaded because the options menu owns it.
    if (opts.playing != BGM_NONE && opts.playing != BGM_MENU) music_unload(opts.playing);
    opts.playing = test_track;
    // Silence is recorded as the playing track, so deinit restores the menu music afterwards.
    if (test_track == BGM_NONE) {
        music_stop();
        return;
    }
    // The menu music is played without loading it again.
    if (test_track != BGM_MENU) music_load(test_track);
    music_play(test_track);
}

// Stepping starts one menu delay after the switch press.
void options_sound_start_cycling() {
    opts.cycling = true;
    opts.countdown = settings.menu_delay;
}

void options_sound_goto_options() { fade_to_state(STATE_OPTIONS); }

void options_sound_layout() {
    const int cx = screen_center_x;
    const int cy = screen_center_y;
    menu_reset();
    menu_set_layout(options_sound_layout);
    menu_back_handler = options_sound_goto_options;
    menu_default_selection[MENU_DIR_UP] = SLOT_BACK;
    menu_default_selection[MENU_DIR_DOWN] = SLOT_TEST;
    menu_default_selection[MENU_DIR_LEFT] = SLOT_TEST;
    menu_default_selection[MENU_DIR_RIGHT] = SLOT_TEST;

    // slot, rectangle, up, down, left, right, scan, on_left, on_right, on_activate, on_switch, caption, sound
    const OptionsSlotRow rows[] = {
        {SLOT_TEST, cx - 96, cy - 72, cx + 95, cy - 41, SLOT_BACK, SLOT_BGM, MENU_NO_SLOT, MENU_NO_SLOT, SLOT_BGM,
         options_sound_track_prev, options_sound_track_next, options_sound_play_test, options_sound_start_cycling,
         TEXT_OPTIONS_SOUND_PLAY_SOUND, SND_NONE},
        {SLOT_PREV, cx - 152, cy - 72, cx - 105, cy - 41, SLOT_SFX, SLOT_BGM, SLOT_TEST, SLOT_TEST, MENU_NO_SLOT,
         nullptr, nullptr, options_sound_track_prev, nullptr, TEXT_OPTIONS_SOUND_PREV_SOUND, SND_OK},
        {SLOT_NEXT, cx + 104, cy - 72, cx + 151, cy - 41, SLOT_SFX, SLOT_BGM, SLOT_TEST, SLOT_TEST, MENU_NO_SLOT,
         nullptr, nullptr, options_sound_track_next, nullptr, TEXT_OPTIONS_SOUND_NEXT_SOUND, SND_OK},
        {SLOT_BGM, cx - 136, cy - 32, cx + 135, cy - 1, SLOT_TEST, SLOT_SFX, MENU_NO_SLOT, MENU_NO_SLOT, SLOT_SFX,
         options_sound_bgm_down, options_sound_bgm_up, nullptr, options_sound_start_cycling,
         TEXT_OPTIONS_SOUND_BGM_VOLUME, SND_OK},
        {SLOT_SFX, cx - 136, cy + 4, cx + 135, cy + 35, SLOT_BGM, SLOT_BACK, MENU_NO_SLOT, MENU_NO_SLOT, SLOT_STEREO,
         options_sound_sfx_down, options_sound_sfx_up, nullptr, options_sound_start_cycling,
         TEXT_OPTIONS_SOUND_SFX_VOLUME, SND_OK},
        {SLOT_STEREO, cx - 128, cy + 44, cx - 49, cy + 71, SLOT_SFX, SLOT_TEST, SLOT_REVERSE, SLOT_BACK, SLOT_BACK,
         nullptr, nullptr, options_sound_toggle_stereo, nullptr, TEXT_OPTIONS_SOUND_STEREO, SND_OK},
        {SLOT_REVERSE, cx + 48, cy + 44, cx + 127, cy + 71, SLOT_SFX, SLOT_TEST, SLOT_BACK, SLOT_STEREO, SLOT_TEST,
         nullptr, nullptr, options_sound_toggle_reverse, nullptr, TEXT_OPTIONS_SOUND_REVERSE, SND_OK},
        {SLOT_BACK, cx - 40, cy + 44, cx + 39, cy + 71, SLOT_SFX, SLOT_TEST, SLOT_STEREO, SLOT_REVERSE, SLOT_REVERSE,
         nullptr, nullptr, options_sound_goto_options, nullptr, TEXT_OPTIONS_BACK, SND_CANCEL},
    };
    // No other slot names PREV or NEXT as a neighbour, so skipping them leaves no navigation
    // pointing at an empty slot.
    const bool audio_mode = settings.flags & FLAG_AUDIO_MODE;
    for (const OptionsSlotRow &row : rows) {
        // The arrow buttons only repeat what left and right do on the music test.
        if (audio_mode && (row.slot == SLOT_PREV || row.slot == SLOT_NEXT)) continue;
        options_fill_slot(row);
    }
    menu_selection = SLOT_TEST;
}

// `playing` starts as BGM_MENU, so the first test start does not unload the menu music.
void options_sound_init() {
    opts.playing = BGM_MENU;
    opts.cycling = false;
    opts.countdown = 0;
    opts.counter = 0;
    options_sound_layout();
    input_set_cursor(CURSOR_ARROW);
    fade_in_start();
}

void options_sound_tick() {
    const int cx = screen_center_x;
    const int cy = screen_center_y;
    if (opts.cycling) {
        // On the music test the track steps forward once per menu delay. On the volume bars the
        // value steps down at half the delay, but never faster than once per tick: menu_delay 10
        // steps every 5 ticks, and menu_delay 1 gives 0, raised to 1. The effects volume beeps on
        // each step so the new level can be heard. On other slots the countdown only reloads.
        if (--opts.countdown <= 0) {
            if (menu_selection == SLOT_TEST) {
                opts.countdown = settings.menu_delay;
                options_sound_track_next();
            } else {
                opts.countdown = settings.menu_delay / 2 > 0 ? settings.menu_delay / 2 : 1;
                if (menu_selection == SLOT_BGM) options_sound_bgm_down();
                if (menu_selection == SLOT_SFX) {
                    options_sound_sfx_down();
                    sound_play_ui(SND_BEEP);
                }
            }
        }
        // A press both stops the stepping and, on the music test, starts the chosen track.
        if (input_state.switch_bits & (SWITCH_TAP | SWITCH_HOLD_START)) {
            sound_play_ui(SND_OK);
            opts.cycling = false;
            if (menu_selection == SLOT_TEST) options_sound_play_test();
        }
    } else {
        menu_update();
    }

    bg_tick();
    opts.counter++;

    // A click on a gauge sets its volume directly, but not while a fade out is pending. The
    // vertical bands match the gauges drawn at cy - 24 and cy + 12, each 16 pixels tall.
    if ((input_state.mouse_flags & MOUSE_CLICK) && !fade_out_pending() && input_state.mouse_x >= cx - 90 &&
        input_state.mouse_x <= cx + 119) {
        const int y = input_state.mouse_y;
        if (y >= cy - 24 && y <= cy - 9) set_volume_from_mouse(&settings.bgm_volume, cx);
        else if (y >= cy + 12 && y <= cy + 27) set_volume_from_mouse(&settings.sfx_volume, cx);
    }
}

// BGM_NONE gives the silence text, and other tracks index from TEXT_SOUND_TEST_VIRTUAL, so track 0
// is that entry itself. Out-of-range tracks give nullptr.
const char *options_sound_track_name(int track) {
    if (track == BGM_NONE) return text_table[TEXT_SOUND_TEST_SILENCE];
    if (track < 0 || track >= BGM_COUNT) return nullptr;
    return text_table[TEXT_SOUND_TEST_VIRTUAL + track];
}

void options_sound_draw() {
    const int cx = screen_center_x;
    const int cy = screen_center_y;
    options_draw_background();

    constexpr struct {
        int slot;
        const char *name;
    } BUTTONS[] = {{SLOT_TEST, "play"}, {SLOT_PREV, "previous"}, {SLOT_NEXT, "next"},
                   {SLOT_BGM, "bgm_volume"}, {SLOT_SFX, "sfx_volume"}, {SLOT_BACK, "back"}};
    for (const auto &b : BUTTONS) menu_draw_button(opts.sprites, b.name, b.slot, opts.counter);
    const bool stereo = settings.sound_flags & SOUND_STEREO;
    const bool reverse = settings.sound_flags & SOUND_REVERSE;
    menu_draw_button(opts.sprites, stereo ? "stereo_on" : "stereo_off", SLOT_STEREO, opts.counter);
    menu_draw_button(opts.sprites, reverse ? "reverse_on" : "reverse_off", SLOT_REVERSE, opts.counter);

    const char *track_name = options_sound_track_name(test_track);
    // The track name is lit only while the music test is selected.
    text_draw(track_name, cx + 8, cy - 56, menu_selection == SLOT_TEST ? FONT_LAYER_LIT : FONT_LAYER_DIM, ALIGN_CENTER);

    draw_gauge(cx, cy - 24, settings.bgm_volume);
    draw_gauge(cx, cy + 12, settings.sfx_volume);

    if (menu_selection >= 0) {
        // While cycling, bit 3 of the counter handed to the frame is held set.
        menu_draw_selection_frame(opts.cycling ? opts.counter | 8u : opts.counter);
        char number[8];
        const char *param = nullptr;
        switch (menu_selection) {
        case SLOT_BGM:
        case SLOT_SFX:
            std::snprintf(number, sizeof number, "%d",
                          menu_selection == SLOT_BGM ? settings.bgm_volume : settings.sfx_volume);
            param = number;
            break;
        case SLOT_STEREO:
            param = text_table[stereo ? TEXT_OPTIONS_SOUND_ENABLED : TEXT_OPTIONS_SOUND_DISABLED];
            break;
        case SLOT_REVERSE:
            param = text_table[reverse ? TEXT_OPTIONS_SOUND_REVERSED : TEXT_OPTIONS_SOUND_NORMAL];
            break;
        default: break;
        }
        // The caption sits at the bottom. Its parameter stays null on slots with no value.
        menu_draw_caption(cx, screen_height - 16, param);
        // This covers TEST, PREV and NEXT, the slots numbered up to SLOT_NEXT.
        if (menu_selection <= SLOT_NEXT) reader_say(track_name);
    }
    text_draw(text_table[TEXT_OPTIONS_SOUND], cx, 16, FONT_LAYER_LIT, ALIGN_TOP_CENTER);
}

void options_sound_deinit() {
    // If the test left anything else playing, silence included, the menu music is started again.
    if (opts.playing != BGM_MENU) music_play(BGM_MENU);
}

// These accessors let tests read and set the test track and read the playing track and cycling
// flag.
int options_sound_track() { return test_track; }
void options_sound_set_track(int track) { test_track = track; }
int options_sound_playing() { return opts.playing; }
bool options_sound_cycling() { return opts.cycling; }
