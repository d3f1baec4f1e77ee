// The video options: owns "graphics/options_video", the page, the chosen window-size entry and whether
// page 1 changed anything, the contrast cycling and the tick counter. Page-1 settings wait for the
// screen to be left; page-2 settings are read live by the presentation and the level drawing.
#include "frontend/options_video.h"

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
#include "frontend/options_look.h"

namespace {

// Menu slot numbers; the neighbour and scan_next columns of PAGE1 and PAGE2 refer to these values.
// Slots 0–8 and 14 belong to page 1, and 9–13 and 15 to page 2.
enum VideoSlot : int {
    SLOT_SMALLER = 0,
    SLOT_LARGER = 1,
    SLOT_RATIO_4_3 = 2,
    SLOT_RATIO_16_9 = 3,
    SLOT_RATIO_16_10 = 4,
    SLOT_FULLSCREEN = 5,
    SLOT_VSYNC = 6,
    SLOT_FILTERING = 7,
    SLOT_BACK = 8,
    SLOT_CONTRAST = 9,
    SLOT_BACKGROUND = 10,
    SLOT_DIMMING = 11,
    SLOT_ZOOM = 12,
    SLOT_SHAKING = 13,
    SLOT_NEXT_PAGE = 14,
    SLOT_PREV_PAGE = 15,
};

constexpr int RATIOS = 3;
// video_size_table is laid out as step * RATIOS + ratio. Entry 7, for example, is step 2 in ratio
// 1 (16:9).
constexpr int SIZE_STEPS = VIDEO_SIZE_COUNT / RATIOS;
constexpr const char *RATIO_TEXTS[RATIOS] = {"4:3", "16:9", "16:10"};
constexpr const char *RATIO_IMAGES[RATIOS] = {"button_4_3", "button_16_9", "button_16_10"};
// Indexed by settings.contrast. caption_value guards the index, because the setting may hold any
// int.
constexpr const char *CONTRAST_TEXTS[CONTRAST_COUNT] = {"50%", "75%", "100%", "150%", "200%"};
constexpr const char *CONTRAST_ICONS[CONTRAST_COUNT] = {"button_contrast_low", "button_contrast_midlow",
                                                        "button_contrast_medium", "button_contrast_midhigh",
                                                        "button_contrast_high"};

// page is set only by the two layout functions. size_index is the pending video_size_table entry.
// changed is set only by page-1 actions and is read by deinit. counter drives the lit animations
// and the selection frame.
struct VideoState {
    SpriteSet *sprites;
    int page;
    int size_index;
    bool changed;
    OptionsCycle cycle;
    unsigned counter;
};
// A single instance persists across visits; init resets all of its fields except sprites, which
// the graphics functions own.
VideoState video;

// One row of a page: the slot, its rectangle from the screen centre, neighbours, callbacks, caption.
struct SlotRow {
    int slot;
    int x1, y1, x2, y2;
    uint8_t up, down, left, right, scan_next;
    MenuFn on_left, on_right, on_activate, on_switch;
    int caption;
    int sound;
};
constexpr uint8_t NONE = MENU_NO_SLOT;

// One-switch scanning visits 0, 2, 3, 4, 1, 5, 6, 7, 8, 14 and back to 0. On the ratio slots, left
// and right change the size step instead of moving the selection.
const SlotRow PAGE1[] = {
    {SLOT_SMALLER, -112, -64, -65, 7, 5, 5, 3, 3, 2, nullptr, nullptr, options_video_size_smaller, nullptr,
     TEXT_OPTIONS_VIDEO_SMALLER, SND_OK},
    {SLOT_LARGER, 64, -64, 111, 7, 8, 8, 3, 3, 5, nullptr, nullptr, options_video_size_larger, nullptr,
     TEXT_OPTIONS_VIDEO_LARGER, SND_OK},
    {SLOT_RATIO_4_3, -64, -64, 63, -41, 6, 3, NONE, NONE, 3, options_video_size_smaller, options_video_size_larger,
     options_video_ratio_4_3, nullptr, TEXT_OPTIONS_VIDEO_RATIO, SND_OK},
    {SLOT_RATIO_16_9, -64, -40, 63, -17, 2, 4, NONE, NONE, 4, options_video_size_smaller,
     options_video_size_larger, options_video_ratio_16_9, nullptr, TEXT_OPTIONS_VIDEO_RATIO, SND_OK},
    {SLOT_RATIO_16_10, -64, -16, 63, 7, 3, 6, NONE, NONE, 1, options_video_size_smaller,
     options_video_size_larger, options_video_ratio_16_10, nullptr, TEXT_OPTIONS_VIDEO_RATIO, SND_OK},
    {SLOT_FULLSCREEN, -108, 16, -61, 63, 4, 2, 14, 6, 6, nullptr, nullptr, options_video_toggle_fullscreen,
     nullptr, TEXT_OPTIONS_VIDEO_FULLSCREEN, SND_OK},
    {SLOT_VSYNC, -52, 16, -5, 63, 4, 2, 5, 7, 7, nullptr, nullptr, options_video_toggle_vsync, nullptr,
     TEXT_OPTIONS_VIDEO_VSYNC, SND_OK},
    {SLOT_FILTERING, 4, 16, 51, 63, 4, 2, 6, 8, 8, nullptr, nullptr, options_video_toggle_filter, nullptr,
     TEXT_OPTIONS_VIDEO_FILTERING, SND_OK},
    {SLOT_BACK, 60, 16, 107, 63, 4, 2, 7, 14, 14, nullptr, nullptr, options_video_goto_options, nullptr,
     TEXT_OPTIONS_BACK, SND_CANCEL},
    {SLOT_NEXT_PAGE, 120, -24, 151, 23, 2, 8, 8, 5, 0, nullptr, nullptr, options_video_layout_page2, nullptr,
     TEXT_OPTIONS_VIDEO_NEXT, SND_OK},
};

// Scanning runs 9, 10, 11, 12, 13, 15, 9. The contrast slot has no activate action: left and right
// step the contrast, and the switch starts automatic cycling.
const SlotRow PAGE2[] = {
    {SLOT_CONTRAST, -132, -56, 131, -9, 11, 11, NONE, NONE, 10, options_video_contrast_prev,
     options_video_contrast_next, nullptr, options_video_start_cycling, TEXT_OPTIONS_VIDEO_CONTRAST, SND_OK},
    {SLOT_BACKGROUND, -108, 8, -61, 55, 9, 9, 15, 11, 11, nullptr, nullptr, options_video_toggle_background,
     nullptr, TEXT_OPTIONS_VIDEO_BACKGROUND, SND_OK},
    {SLOT_DIMMING, -52, 8, -5, 55, 9, 9, 10, 12, 12, nullptr, nullptr, options_video_toggle_darkbg, nullptr,
     TEXT_OPTIONS_VIDEO_DIMBG, SND_OK},
    {SLOT_ZOOM, 4, 8, 51, 55, 9, 9, 11, 13, 13, nullptr, nullptr, options_video_toggle_zoom, nullptr,
     TEXT_OPTIONS_VIDEO_ZOOM, SND_OK},
    {SLOT_SHAKING, 60, 8, 107, 55, 9, 9, 12, 15, 15, nullptr, nullptr, options_video_toggle_shaking, nullptr,
     TEXT_OPTIONS_VIDEO_SHAKING, SND_OK},
    {SLOT_PREV_PAGE, -152, -8, -121, 39, 9, 10, 13, 10, 9, nullptr, nullptr, options_video_layout_page1, nullptr,
     TEXT_OPTIONS_VIDEO_PREV, SND_CANCEL},
};

void fill_slot(const SlotRow &r) {
    const int cx = screen_center_x, cy = screen_center_y;
    // Every row has a caption, so text_table is always indexed with a valid TextId here.
    menu_set_button(r.slot, cx + r.x1, cy + r.y1, cx + r.x2, cy + r.y2, r.on_activate, text_table[r.caption],
                    r.sound);
    // menu_set_button does not cover these fields, so they are copied afterwards.
    MenuItem &item = menu_items[r.slot];
    item.up = r.up;
    item.down = r.down;
    item.left = r.left;
    item.right = r.right;
    item.scan_next = r.scan_next;
    item.on_left = r.on_left;
    item.on_right = r.on_right;
    item.on_switch = r.on_switch;
}

bool audio_mode() { return (settings.flags & FLAG_AUDIO_MODE) != 0; }
bool one_switch() { return (settings.one_switch_flags & ONE_SWITCH_ENABLED) != 0; }

// XOR, so a second call restores the bit. Every page-1 and page-2 toggle goes through this.
void flip_video_bit(uint8_t bit) { settings.video_flags ^= bit; }

void set_ratio(int ratio) {
    // Keeps the step and replaces only the shape. From index 7 (step 2, 16:9), set_ratio(2) gives
    // 2*3+2 = 8.
    video.size_index = (video.size_index / RATIOS) * RATIOS + ratio;
    video.changed = true;
}

// "on" or "off" after `base`, then the frame: "<base>_on" / "<base>_off".
void draw_toggle(const char *base, uint8_t bit, int slot, int lit_steps = 3) {
    // Slots left empty by the audio-mode layout are not drawn. For example, "button_vsync" with
    // the bit set draws the sprite "button_vsync_on".
    if (!menu_slot_in_use(slot)) return;
    char name[48];
    std::snprintf(name, sizeof name, "%s_%s", base, (settings.video_flags & bit) ? "on" : "off");
    options_draw_lit(video.sprites, name, menu_items[slot].x1, menu_items[slot].y1, slot == menu_selection,
                     video.counter, lit_steps);
}

void draw_plain(const char *base, int slot) {
    if (!menu_slot_in_use(slot)) return;
    options_draw_lit(video.sprites, base, menu_items[slot].x1, menu_items[slot].y1, slot == menu_selection,
                     video.counter);
}

void size_text(int index, char *out, size_t n) {
    const VideoSize &s = video_size_table[index];
    // Writes the entry's width and height, joined by the two-byte sign in the format. snprintf
    // truncates the result to n bytes.
    std::snprintf(out, n, "%u\xC3\x97%u", static_cast<unsigned>(s.w), static_cast<unsigned>(s.h));
}

void draw_page1() {
    const int cx = screen_center_x, cy = screen_center_y;
    draw_plain("button_smaller", SLOT_SMALLER);
    draw_plain("button_larger", SLOT_LARGER);
    // The three ratio rows all show the current step, so the sizes on screen are the entries
    // step*3, step*3+1 and step*3+2.
    const int step = video.size_index / RATIOS;
    const int current_ratio = video.size_index % RATIOS;
    for (int r = 0; r < RATIOS; r++) {
        const int slot = SLOT_RATIO_4_3 + r;
        if (!menu_slot_in_use(slot)) continue;
        char name[48];
        std::snprintf(name, sizeof name, "%s_%s_%s", RATIO_IMAGES[r], r == current_ratio ? "on" : "off",
                      slot == menu_selection ? "lit" : "dim");
        // The rows at cy-64+24r line up with the ratio slots' rectangles, whose y1 values are -64,
        // -40 and -16.
        options_draw_image(video.sprites, name, cx - 64, cy - 64 + 24 * r);
        char size[32];
        size_text(step * RATIOS + r, size, sizeof size);
        text_draw(size, cx + 12, cy - 52 + 24 * r, FONT_LAYER_LIT, ALIGN_CENTER);
    }
    draw_toggle("button_fullscreen", VIDEO_FULLSCREEN, SLOT_FULLSCREEN);
    draw_toggle("button_vsync", VIDEO_VSYNC, SLOT_VSYNC);
    draw_toggle("button_filtering", VIDEO_FILTER, SLOT_FILTERING);
    draw_plain("button_back", SLOT_BACK);
    draw_plain("next_page", SLOT_NEXT_PAGE);
}

void draw_page2() {
    const int cx = screen_center_x, cy = screen_center_y;
    draw_plain("button_contrast", SLOT_CONTRAST);
    for (int c = 0; c < CONTRAST_COUNT; c++) {
        char name[48];
        std::snprintf(name, sizeof name, "%s_%s", CONTRAST_ICONS[c], settings.contrast == c ? "on" : "off");
        // These positions must stay equal to the hit boxes in handle_contrast_click: x from
        // cx-76+40c, y from cy-48.
        options_draw_image(video.sprites, name, cx - 76 + 40 * c, cy - 48);
    }
    draw_toggle("button_background", VIDEO_BACKGROUND, SLOT_BACKGROUND);
    draw_toggle("button_dim", VIDEO_DARKBG, SLOT_DIMMING);
    draw_toggle("button_zoom", VIDEO_ZOOM, SLOT_ZOOM);
    // The shaking button passes 2 lit steps, where the other toggles use the default of 3.
    draw_toggle("button_shaking", VIDEO_SHAKING, SLOT_SHAKING, 2);
    draw_plain("previous_page", SLOT_PREV_PAGE);
}

const char *on_off(uint8_t bit, int on_text, int off_text) {
    return text_table[(settings.video_flags & bit) ? on_text : off_text];
}

// The value that the selected slot's caption shows.
const char *caption_value() {
    switch (menu_selection) {
    case SLOT_RATIO_4_3:
    case SLOT_RATIO_16_9:
    // Relies on the three ratio slots being consecutive, starting at SLOT_RATIO_4_3.
    case SLOT_RATIO_16_10: return RATIO_TEXTS[menu_selection - SLOT_RATIO_4_3];
    case SLOT_FULLSCREEN: return on_off(VIDEO_FULLSCREEN, TEXT_OPTIONS_VIDEO_ENABLED, TEXT_OPTIONS_VIDEO_DISABLED);
    case SLOT_VSYNC: return on_off(VIDEO_VSYNC, TEXT_OPTIONS_VIDEO_ENABLED, TEXT_OPTIONS_VIDEO_DISABLED);
    case SLOT_FILTERING: return on_off(VIDEO_FILTER, TEXT_OPTIONS_VIDEO_ENABLED, TEXT_OPTIONS_VIDEO_DISABLED);
    case SLOT_SHAKING: return on_off(VIDEO_SHAKING, TEXT_OPTIONS_VIDEO_ENABLED, TEXT_OPTIONS_VIDEO_DISABLED);
    case SLOT_CONTRAST:
        return settings.contrast >= 0 && settings.contrast < CONTRAST_COUNT ? CONTRAST_TEXTS[settings.contrast]
                                                                            : "???";
    case SLOT_BACKGROUND: return on_off(VIDEO_BACKGROUND, TEXT_OPTIONS_VIDEO_SHOW, TEXT_OPTIONS_VIDEO_HIDE);
    case SLOT_DIMMING: return on_off(VIDEO_DARKBG, TEXT_OPTIONS_VIDEO_DIM, TEXT_OPTIONS_VIDEO_NODIM);
    case SLOT_ZOOM: return on_off(VIDEO_ZOOM, TEXT_OPTIONS_VIDEO_ZOOMED, TEXT_OPTIONS_VIDEO_NOZOOM);
    default: return "???";
    }
}

void draw_caption() {
    const int slot = menu_selection;
    const char *caption = menu_items[slot].caption;
    // Slots without a caption show and say nothing.
    if (!caption) return;
    const char *value = caption_value();
    text_draw_str(caption, value, screen_center_x, screen_height - 16, FONT_LAYER_LIT, ALIGN_BOTTOM_CENTER);
    if (slot >= SLOT_RATIO_4_3 && slot <= SLOT_RATIO_16_10) {
        // Heard rather than seen, the shape alone says little: the reader gets the window size.
        char size[32];
        // Uses the selected ratio at the current step. With size_index 7 and SLOT_RATIO_16_10
        // selected, this is 2*3 + (4-2) = entry 8.
        size_text((video.size_index / RATIOS) * RATIOS + slot - SLOT_RATIO_4_3, size, sizeof size);
        reader_say_param(caption, size);
    } else {
        reader_say_param(caption, value);
    }
}

void handle_contrast_click() {
    const int cx = screen_center_x, cy = screen_center_y;
    const int mx = input_state.mouse_x, my = input_state.mouse_y;
    // The icons share one 32-row band, from cy-48 to cy-17.
    if (my < cy - 48 || my > cy - 17) return;
    for (int c = 0; c < CONTRAST_COUNT; c++) {
        const int x1 = cx - 76 + 40 * c;
        // Each icon is 32 pixels wide, spaced 40 apart, so a click in the 8-pixel gaps changes
        // nothing. This works whatever the menu selection is.
        if (mx >= x1 && mx <= x1 + 31) {
            settings.contrast = c;
            sound_play_ui(SND_OK);
        }
    }
}

}  // namespace

void options_video_load_graphics() { video.sprites = spriteset_load("graphics/options_video"); }

void options_video_free_graphics() {
    spriteset_free(video.sprites);
    // Cleared so that a later free or load never sees a released set.
    video.sprites = nullptr;
}

int options_video_start_index(int w, int h) {
    int best = -1;
    for (int i = 0; i < VIDEO_SIZE_COUNT; i++) {
        const VideoSize &s = video_size_table[i];
        if (s.w == w && s.h == h) return i;
        // Only entries with i % 3 == 2 (16:10) that fit within w×h are candidates. The last one in
        // table order wins.
        if (i % RATIOS == 2 && s.w <= w && s.h <= h) best = i;
    }
    // If nothing matches or fits, the search falls back to the last table entry.
    return best >= 0 ? best : VIDEO_SIZE_COUNT - 1;
}

void options_video_layout_page1() {
    video.page = 1;
    // Clears page 2's slots, so each page's table starts empty. The selection is chosen again at
    // the end.
    menu_reset();
    menu_set_layout(options_video_layout_page1);
    menu_back_handler = options_video_goto_options;
    menu_default_selection[MENU_DIR_UP] = SLOT_FULLSCREEN;
    menu_default_selection[MENU_DIR_DOWN] = SLOT_RATIO_4_3;
    menu_default_selection[MENU_DIR_LEFT] = SLOT_NEXT_PAGE;
    menu_default_selection[MENU_DIR_RIGHT] = SLOT_FULLSCREEN;
    for (const SlotRow &r : PAGE1) {
        // In audio mode, slots 0–4 (the size and shape controls) stay empty. Their changes only
        // show in the window size, so they are left out there.
        if (r.slot <= SLOT_RATIO_16_10 && audio_mode()) continue;
        fill_slot(r);
    }
    // SMALLER is missing from the chain in audio mode, so scanning must continue from the page
    // arrow to FULLSCREEN instead.
    if (audio_mode()) menu_items[SLOT_NEXT_PAGE].scan_next = SLOT_FULLSCREEN;
    // Under one-switch control, scanning starts at the head of the chain, slot 0, unless that slot
    // is absent.
    menu_selection = one_switch() && !audio_mode() ? SLOT_SMALLER : SLOT_FULLSCREEN;
}

void options_video_layout_page2() {
    video.page = 2;
    menu_reset();
    menu_set_layout(options_video_layout_page2);
    menu_back_handler = options_video_goto_options;
    menu_default_selection[MENU_DIR_UP] = SLOT_BACKGROUND;
    menu_default_selection[MENU_DIR_DOWN] = SLOT_CONTRAST;
    menu_default_selection[MENU_DIR_LEFT] = SLOT_PREV_PAGE;
    menu_default_selection[MENU_DIR_RIGHT] = SLOT_PREV_PAGE;
    for (const SlotRow &r : PAGE2) fill_slot(r);
    // Page 2 has no audio-mode variant, since every row is always filled.
    menu_selection = one_switch() ? SLOT_CONTRAST : SLOT_BACKGROUND;
}

void options_video_ratio_4_3() { set_ratio(0); }
void options_video_ratio_16_9() { set_ratio(1); }
void options_video_ratio_16_10() { set_ratio(2); }

void options_video_size_smaller() {
    // Moves one step down within the same shape and wraps from step 0 to the last step. Index 4
    // becomes 1, and index 1 becomes 1 + 3*(SIZE_STEPS-1).
    video.size_index = video.size_index < RATIOS ? video.size_index + RATIOS * (SIZE_STEPS - 1)
                                                 : video.size_index - RATIOS;
    video.changed = true;
}

void options_video_size_larger() {
    // The mirror of smaller: from the last step, it wraps back to step 0 with the same shape.
    video.size_index = video.size_index >= RATIOS * (SIZE_STEPS - 1) ? video.size_index - RATIOS * (SIZE_STEPS - 1)
                                                                     : video.size_index + RATIOS;
    video.changed = true;
}

void options_video_toggle_fullscreen() {
    flip_video_bit(VIDEO_FULLSCREEN);
    // changed is set on every press, so toggling twice still recreates the window on leaving, with
    // the same values.
    video.changed = true;
}
void options_video_toggle_vsync() {
    flip_video_bit(VIDEO_VSYNC);
    video.changed = true;
}
void options_video_toggle_filter() {
    flip_video_bit(VIDEO_FILTER);
    video.changed = true;
}

void options_video_contrast_prev() {
    // At or below 0, or at or above CONTRAST_COUNT, the value wraps to CONTRAST_HIGH. This brings
    // an invalid setting back into range.
    settings.contrast = settings.contrast <= 0 || settings.contrast >= CONTRAST_COUNT ? CONTRAST_HIGH
                                                                                      : settings.contrast - 1;
}
void options_video_contrast_next() {
    // A value at or above CONTRAST_HIGH, or a negative one, wraps to CONTRAST_LOW. This is the
    // step used by automatic cycling.
    settings.contrast = settings.contrast >= CONTRAST_HIGH || settings.contrast < 0 ? CONTRAST_LOW
                                                                                    : settings.contrast + 1;
}
// Page-2 toggles leave changed alone, because they are read live and need no new window.
void options_video_toggle_background() { flip_video_bit(VIDEO_BACKGROUND); }
void options_video_toggle_darkbg() { flip_video_bit(VIDEO_DARKBG); }
void options_video_toggle_zoom() { flip_video_bit(VIDEO_ZOOM); }
void options_video_toggle_shaking() { flip_video_bit(VIDEO_SHAKING); }
void options_video_start_cycling() { options_cycle_start(&video.cycle); }
void options_video_goto_options() { fade_to_state(STATE_OPTIONS); }

int options_video_page() { return video.page; }
int options_video_size_index() { return video.size_index; }
bool options_video_changed() { return video.changed; }
bool options_video_is_cycling() { return video.cycle.on; }

void options_video_init() {
    // The table is filled before options_video_start_index reads it.
    video_fill_size_table();
    // Starts from the current window size, so an unchanged visit keeps the same entry.
    video.size_index = options_video_start_index(settings.width, settings.height);
    video.changed = false;
    video.counter = 0;
    options_video_layout_page1();
    // Any cycling left from an earlier visit is cleared before the first tick.
    video.cycle = {};
    input_set_cursor(CURSOR_ARROW);
    fade_in_start();
}

void options_video_tick() {
    // While cycling runs, menu_update is skipped, so the selection stays on the contrast slot.
    // Each tick the cycle reports as due advances the contrast, and a press ends the cycle.
    if (video.cycle.on) {
        if (options_cycle_tick(&video.cycle)) options_video_contrast_next();
        options_cycle_end_on_press(&video.cycle);
    } else {
        menu_update();
    }
    // Mouse clicks on the contrast icons work on page 2 even during cycling. They are ignored once
    // a fade-out is pending, so the setting stops changing after the screen is left.
    if (video.page == 2 && (input_state.mouse_flags & MOUSE_CLICK) && !fade_out_pending()) handle_contrast_click();
    bg_tick();
    // Increases on every tick; the sprite animation and the selection frame read it.
    video.counter++;
}

void options_video_draw() {
    bg_draw();
    // The zoom setting is applied while the screen draws, so its effect shows immediately.
    if (settings.video_flags & VIDEO_ZOOM) screen_zoom2x();
    if (video.page == 2) draw_page2();
    else draw_page1();
    if (menu_slot_in_use(menu_selection)) {
        // The page arrows get no frame; they show their own lit sprite instead.
        if (menu_selection != SLOT_NEXT_PAGE && menu_selection != SLOT_PREV_PAGE)
            menu_draw_selection_frame(video.counter);
        draw_caption();
    }
    options_draw_heading(text_table[TEXT_OPTIONS_VIDEO]);
}

void options_video_deinit() {
    // Without a page-1 change, the window is left alone.
    if (!video.changed) return;
    const VideoSize &chosen = video_size_table[video.size_index];
    // The chosen entry is written even when leaving to quit, so the settings keep the size.
    settings.width = chosen.w;
    settings.height = chosen.h;
    // Quitting needs no new window: the settings file keeps the choice for the next start.
    if (state_next == STATE_QUIT) return;
    // The window is recreated: video_init reads the flipped page-1 bits and the new size from
    // settings, and input is reset in between.
    video_quit();
    input_reset();
    video_init();
}
