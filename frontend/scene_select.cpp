// The scene select: owns the "graphics/menus" set for the visit, the range of scenes offered, the
// scene shown, and the one-switch automatic cycling.
//
// Every search for a selectable scene stops after one round of the range: a range of end markers
// only (or an empty scene list) then behaves like a savegame with nothing unlocked, and the first
// scene is started at once (which leads to the title screen when it is no scene at all).
#include "frontend/scene_select.h"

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
#include "engine/media/reader.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"

namespace {

enum ArrowImage : int { ARROW_LEFT_OFF, ARROW_LEFT, ARROW_RIGHT_OFF, ARROW_RIGHT, ARROW_COUNT };
constexpr const char *ARROW_NAMES[ARROW_COUNT] = {"arrow_left_off", "arrow_left", "arrow_right_off", "arrow_right"};

constexpr int BOX_LIT = 0;  // box_colors 0-2 lit, 3-5 dim
constexpr int BOX_DIM = 3;

struct SceneselState {
    SpriteSet *sprites;
    const Sprite *arrows[ARROW_COUNT];
    unsigned last;
    unsigned shown;
    bool cycling;
    int countdown;
    bool direct;  // the first scene was started without showing the screen
    SceneselProgressFn progress_fn;
};
SceneselState scenesel;

bool selectable(unsigned index) { return scene_kind_at(index) != SCENE_END; }

// From `from`, steps forward (wrapping past `last` to 0) until a selectable scene; `from` itself is
// tried first when `include_from`. Returns false after one round without a find.
bool search_forward(unsigned from, bool include_from, unsigned *found) {
    unsigned index = from;
    for (unsigned tries = 0; tries <= scenesel.last + 1; tries++) {
        if (tries > 0 || !include_from) index = index >= scenesel.last ? 0 : index + 1;
        if (selectable(index)) {
            *found = index;
            return true;
        }
    }
    return false;
}

bool search_backward(unsigned from, unsigned *found) {
    unsigned index = from;
    for (unsigned tries = 0; tries <= scenesel.last + 1; tries++) {
        index = index == 0 ? scenesel.last : index - 1;
        if (selectable(index)) {
            *found = index;
            return true;
        }
    }
    return false;
}

// Nothing to offer: the menu table still holds the previous screen's slots, and the ticks until the
// scene's state begins run menu_update on it, so it is emptied before the scene starts.
void start_first_scene() {
    scenesel.direct = true;
    menu_reset();
    scene_start(0);
}

void draw_box(int cx, int cy, int base) {
    const uint32_t *c = settings.box_colors + base;
    draw_rect(cx - 89, cy - 32, cx + 88, cy + 31, c[1]);
    draw_rect(cx - 88, cy - 31, cx + 87, cy + 30, c[0]);
    draw_rect(cx - 87, cy - 30, cx + 86, cy + 29, c[1]);
    draw_hline(cx - 86, cy - 29, cx + 85, c[2]);
    draw_hline(cx - 89, cy + 32, cx + 88, c[2]);
}

}  // namespace

void scenesel_set_progress_source(SceneselProgressFn fn) { scenesel.progress_fn = fn; }

void scenesel_load_job() {
    scenesel.sprites = spriteset_load("graphics/menus");
    loading_set_progress(1, 3);
    bg_load("graphics/menus/background", scenesel.sprites);
    loading_set_progress(2, 3);
    music_load(BGM_MENU);
    loading_set_progress(3, 3);
}

void scenesel_layout() {
    const int cx = screen_center_x;
    const int cy = screen_center_y;
    menu_reset();
    menu_set_layout(scenesel_layout);
    menu_back_handler = scenesel_back;
    menu_default_selection[MENU_DIR_UP] = 3;
    menu_default_selection[MENU_DIR_DOWN] = 0;
    menu_default_selection[MENU_DIR_LEFT] = 0;
    menu_default_selection[MENU_DIR_RIGHT] = 0;

    menu_set_button(0, cx - 89, cy - 32, cx + 88, cy + 31, scenesel_start, nullptr, SND_OK);
    MenuItem &box = menu_items[0];
    box.up = box.down = box.scan_next = 3;
    box.on_left = scenesel_prev;
    box.on_right = scenesel_next;
    box.on_switch = scenesel_autocycle_begin;

    if (!(settings.flags & FLAG_AUDIO_MODE)) {
        menu_set_button(1, cx - 128, cy - 16, cx - 97, cy + 15, scenesel_prev, nullptr, SND_OK);
        menu_set_button(2, cx + 96, cy - 16, cx + 127, cy + 15, scenesel_next, nullptr, SND_OK);
        for (int slot = 1; slot <= 2; slot++) {
            MenuItem &arrow = menu_items[slot];
            arrow.up = arrow.down = 3;
            arrow.left = arrow.right = 0;
        }
    }

    const int half = text_width(text_table[TEXT_SAVESELECT_CANCEL]) / 2;
    menu_set_button(3, cx - half - 8, cy + 48, cx + half + 7, cy + 63, scenesel_back, nullptr, SND_CANCEL);
    MenuItem &cancel = menu_items[3];
    cancel.up = cancel.down = cancel.scan_next = 0;
    menu_selection = 0;
}

void scenesel_next() {
    unsigned found;
    if (search_forward(scenesel.shown, false, &found)) scenesel.shown = found;
}

void scenesel_prev() {
    unsigned found;
    if (search_backward(scenesel.shown, &found)) scenesel.shown = found;
}

void scenesel_start() { scene_start(scenesel.shown); }

void scenesel_back() { fade_to_state((settings.mode & MODE_RECORD) ? STATE_QUIT : STATE_TITLE); }

void scenesel_autocycle_begin() {
    scenesel.cycling = true;
    input_state.switch_bits &= static_cast<uint8_t>(~(SWITCH_TAP | SWITCH_HOLD_START));
    scenesel.countdown = settings.menu_delay * 3 / 2;
}

void scenesel_init() {
    const SceneselProgressFn fn = scenesel.progress_fn;
    scenesel = {};
    scenesel.progress_fn = fn;

    Progress progress{};
    (fn ? fn : save_get_progress)(&progress);
    const unsigned count = scene_count();
    if (progress.highest == 0 || count == 0) {
        start_first_scene();
        return;
    }
    scenesel.last = progress.highest >= count ? count - 1 : progress.highest;
    const unsigned start = progress.current < scenesel.last ? progress.current : scenesel.last;
    if (!search_forward(start, true, &scenesel.shown)) {
        start_first_scene();
        return;
    }

    loading_run(scenesel_load_job);
    for (int i = 0; i < ARROW_COUNT; i++) scenesel.arrows[i] = spriteset_find_sprite(scenesel.sprites, ARROW_NAMES[i]);
    scenesel_layout();
    scenesel.cycling = false;
    input_set_cursor(CURSOR_ARROW);
    fade_in_start();
    music_play(BGM_MENU);
}

void scenesel_tick() {
    if (scenesel.direct) return;
    if (!scenesel.cycling) menu_update();
    bg_tick();
    if (!scenesel.cycling) return;
    // The press takes the scene the box shows and the reader names, and the box stops there for the
    // fade-out. We deviate here from cycling on until the scene begins, which named the next scene
    // while the pressed one started.
    if (input_state.switch_bits & (SWITCH_TAP | SWITCH_HOLD_START)) {
        sound_play_ui(SND_OK);
        if (scene_start(scenesel.shown)) {
            scenesel.cycling = false;
            return;
        }
    }
    if (--scenesel.countdown <= 0) {
        sound_play_ui(SND_BEEP);
        scenesel.countdown = settings.menu_delay;
        scenesel_next();
    }
}

void scenesel_draw() {
    draw_fill_screen(0xFF000000);
    if (scenesel.direct) return;
    const int cx = screen_center_x;
    const int cy = screen_center_y;
    bg_draw();

    const int sel = menu_selection;
    draw_sprite(scenesel.arrows[sel == 1 ? ARROW_LEFT : ARROW_LEFT_OFF], cx - 128, cy - 16, 0);
    draw_sprite(scenesel.arrows[sel == 2 ? ARROW_RIGHT : ARROW_RIGHT_OFF], cx + 96, cy - 16, 0);
    draw_box(cx, cy, sel == 0 ? BOX_LIT : BOX_DIM);

    const int layer = sel >= 0 && sel <= 2 ? FONT_LAYER_LIT : FONT_LAYER_DIM;
    const unsigned kind = scene_kind_at(scenesel.shown);
    const unsigned number = scene_level_number_at(scenesel.shown);
    switch (kind) {
    case SCENE_LEVEL:
        text_draw_int(text_table[TEXT_SAVESELECT_LEVEL], static_cast<int>(number), cx, cy, layer, ALIGN_BOTTOM_CENTER);
        break;
    case SCENE_BONUS:
        text_draw_int(text_table[TEXT_SAVESELECT_BONUSLEVEL], static_cast<int>(number), cx, cy, layer,
                      ALIGN_BOTTOM_CENTER);
        break;
    case SCENE_CUTSCENE:
        text_draw_int(text_table[TEXT_SAVESELECT_CUTSCENE], static_cast<int>(number), cx, cy, layer,
                      ALIGN_BOTTOM_CENTER);
        break;
    default: text_draw("???", cx, cy, layer, ALIGN_BOTTOM_CENTER); break;
    }
    const char *title = scene_title_at(scenesel.shown);
    text_draw(title, cx, cy, layer, ALIGN_TOP_CENTER);

    const char *cancel = text_table[TEXT_SAVESELECT_CANCEL];
    text_draw(cancel, cx, cy + 48, sel == 3 ? FONT_LAYER_LIT : FONT_LAYER_DIM, ALIGN_TOP_CENTER);
    text_draw(text_table[TEXT_SAVESELECT_SELECT], cx, 32, FONT_LAYER_LIT, ALIGN_CENTER);

    if (sel >= 0 && sel <= 2) reader_say(title);
    else if (sel == 3) reader_say(cancel);
}

void scenesel_deinit() {
    music_unload_all();
    bg_free();
    spriteset_free(scenesel.sprites);
    scenesel.sprites = nullptr;
}

unsigned scenesel_shown_scene() { return scenesel.shown; }
bool scenesel_is_cycling() { return scenesel.cycling; }
bool scenesel_started_directly() { return scenesel.direct; }
