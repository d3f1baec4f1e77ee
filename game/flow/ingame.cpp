// The in-game state: its init, tick and deinit, the loading job behind the progress screen, the pacing
// of logic steps by the game speed, the intro freeze, the pause and its menu, the camera, and the
// services the behaviours call. While a demo or replay plays, nothing may pause it and a death ends
// it on the title screen, so a replay never turns into live play that writes the savegame.
#include "game/flow/ingame.h"

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/media/background.h"
#include "engine/media/input.h"
#include "engine/media/menu.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/flow/replay.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "game/flow/tally.h"
#include "game/flow/titlecard.h"
#include "game/world/bosses.h"
#include "game/world/enemies.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/player.h"

namespace {

// What game_pause_selection returns when the menu selection is not one of the pause rows.
constexpr int NO_SELECTION = -1;
constexpr int MUSIC_INVINCIBILITY = 16;
constexpr int MUSIC_BOSS = 8;
constexpr int MUSIC_FINAL_BOSS = 9;
// Once this track is the current music, game_change_music ignores all later changes.
constexpr int MUSIC_FINISH = 17;

// The order of the names is the index that game_hud_image takes.
constexpr const char *HUD_IMAGE_NAMES[GAME_HUD_IMAGE_COUNT] = {
    "health_off", "health_on", "star_off", "star_on", "pause_dim", "pause_lit",
};

struct PauseRow {
    int text_id;
    int top, bottom;  // rows from screen_center_y
    // Indices of the rows reached by up, by down and by scanning; they wrap, so up from row 0 goes
    // to row 2.
    uint8_t up, down, scan_next;
    MenuFn activate;
    int sound;
};

// The three rows are each 16 pixels high and stacked around the centre: continue at -24..-8,
// restart at -8..8, quit at 8..24.
constexpr PauseRow PAUSE_ROWS[GAME_PAUSE_ITEMS] = {
    {.text_id = TEXT_INGAME_CONTINUE, .top = -24, .bottom = -8, .up = 2, .down = 1, .scan_next = 1,
     .activate = game_pause_continue, .sound = SND_OK},
    {.text_id = TEXT_INGAME_RESTART, .top = -8, .bottom = 8, .up = 0, .down = 2, .scan_next = 2,
     .activate = game_pause_restart, .sound = SND_OK},
    {.text_id = TEXT_INGAME_QUIT, .top = 8, .bottom = 24, .up = 1, .down = 0, .scan_next = 0,
     .activate = game_pause_quit, .sound = SND_CANCEL},
};
static_assert(sizeof PAUSE_ROWS / sizeof PAUSE_ROWS[0] == GAME_PAUSE_ITEMS);

struct IngameState {
    uint8_t switch_bits;
    int paused;
    // Logic steps per tick in 8.8 fixed point; 256 is one step per tick.
    uint16_t speed_step;
    uint16_t speed_accum;
    // Tap and hold-start bits seen on a tick that ran no step, merged into the input at the next
    // step.
    uint8_t pending_switch_bits;
    uint32_t intro_timer;
    int music;
    // Steps run on the last tick; 0 while paused.
    int last_steps;
    SpriteSet *hud_set;
    const Sprite *hud[GAME_HUD_IMAGE_COUNT];
    GameLoadJobFn load_job;
};

IngameState ingame;

bool replaying() { return settings.mode & MODE_REPLAY; }
bool recording() { return settings.mode & MODE_RECORD; }
bool test_play() { return level_test_play_level() != nullptr; }

// The callback bg_set_camera receives in game_init; game_deinit unsets it.
void camera_for_background(int32_t *x, int32_t *y, int32_t *max_y) {
    *x = game_camera.x;
    *y = game_camera.y;
    *max_y = game_camera.max_y;
}

void load_music_once(int id) {
    if (!music_is_loaded(id)) music_load(id);
}

// A dying player counts as none, so the camera stops following and the debug keys do nothing.
Object *live_player() {
    Object *player = object_list_head(LIST_PLAYER);
    if (!player || (player->state_flags & OBJECT_DYING)) return nullptr;
    return player;
}

// Moves by at most `by` without overshooting: 5 toward 0 by 2 goes 3, 1, 0.
int32_t move_toward(int32_t value, int32_t target, int32_t by) {
    if (value < target) return value + by > target ? target : value + by;
    if (value > target) return value - by < target ? target : value - by;
    return value;
}

void toggle_pause() {
    ingame.paused = !ingame.paused;
    if (ingame.paused) {
        music_pause();
    } else {
        music_resume();
    }
    // Dropping pending switch bits keeps a tap seen before the pause from acting once play
    // resumes.
    ingame.pending_switch_bits &= static_cast<uint8_t>(~GAME_PENDING_SWITCH_MASK);
}

bool mouse_switch_pause_pressed() {
    // Without a click only a right click counts.
    if (!(input_state.mouse_flags & MOUSE_CLICK)) return input_state.zone_bits2 & RCLICK;
    const int x = input_state.mouse_x, y = input_state.mouse_y;
    // The pause square spans 32 columns around the centre and the rows from 32 to 9 above the
    // bottom.
    const bool in_square = x >= screen_center_x - 16 && x <= screen_center_x + 15 && y >= screen_height - 32 &&
                           y <= screen_height - 9;
    return in_square || (input_state.zone_bits2 & RCLICK);
}

void debug_power_keys() {
    Object *player = live_player();
    if (!player) return;
    constexpr struct {
        uint8_t key;
        uint32_t type;
    } POWER_KEYS[] = {
        {DEBUG_F1, OBJ_PLAYER_WINGS},
        {DEBUG_F2, OBJ_PLAYER_SPIDER},
        {DEBUG_F3, OBJ_PLAYER_HAMMER},
        {DEBUG_F4, OBJ_PLAYER_PARASOL},
    };
    // If several keys are held, the last matching entry sets the type.
    for (const auto &k : POWER_KEYS)
        if (input_state.debug_keys & k.key) player->type = k.type;
}

constexpr int CARRIED_ACTIONS[] = {ACTION_LEFT, ACTION_RIGHT, ACTION_DOWN, ACTION_UP, ACTION_JUMP};

void run_step() {
    if (replaying()) replay_feed();
    if (recording()) replay_record();
    // Pending bits are merged before the objects update, so a tap from a stepless tick reaches
    // this step, and then dropped so it acts only once.
    input_state.switch_bits |= ingame.pending_switch_bits & GAME_PENDING_SWITCH_MASK;
    ingame.pending_switch_bits &= static_cast<uint8_t>(~GAME_PENDING_SWITCH_MASK);
    object_update_all();
    tally_timer_tick();
    game_frame_counter += 1;
    game_camera_update();
    bg_tick();
    level_animate();
    // Taps and presses are cleared after the step, so one press acts in exactly one step even when
    // a tick runs several.
    input_state.switch_bits &= static_cast<uint8_t>(~(SWITCH_TAP | SWITCH_HOLD_START));
    for (int a : CARRIED_ACTIONS) input_state.pressed[a] = 0;
}

}  // namespace

uint16_t game_speed_step_of(int setting) {
    // An out-of-range setting gives 256, one step per tick.
    if (setting < 0 || setting >= static_cast<int>(sizeof GAME_SPEED_STEPS / sizeof GAME_SPEED_STEPS[0])) return 256;
    return GAME_SPEED_STEPS[setting];
}

int game_speed_steps(uint16_t *accum, uint16_t step) {
    *accum = static_cast<uint16_t>(*accum + step);
    const int steps = *accum >> 8;
    *accum &= 0xFF;
    return steps;
}

void game_set_load_job(GameLoadJobFn fn) { ingame.load_job = fn; }

void game_load_job() {
    player_load_sprites();
    loading_set_progress(1, GAME_LOAD_STEPS);
    enemy_load_sprites();
    loading_set_progress(2, GAME_LOAD_STEPS);
    boss_load_sprites();
    loading_set_progress(3, GAME_LOAD_STEPS);
    object_load_sprites();
    loading_set_progress(4, GAME_LOAD_STEPS);

    level_load();
    const int theme = level_get_theme();
    loading_set_progress(5, GAME_LOAD_STEPS);

    // The HUD set is loaded only while the pointer is null; game_deinit frees it and nulls it
    // again.
    if (!ingame.hud_set) {
        ingame.hud_set = spriteset_load("graphics/hud");
        for (int i = 0; i < GAME_HUD_IMAGE_COUNT; ++i)
            ingame.hud[i] = spriteset_find_sprite(ingame.hud_set, HUD_IMAGE_NAMES[i]);
    }
    loading_set_progress(6, GAME_LOAD_STEPS);

    // A replay plays no music, since game_init stops it, so none is loaded.
    if (!replaying()) {
        load_music_once(theme);
        load_music_once(MUSIC_INVINCIBILITY);
        for (const Object *o = object_list_head(LIST_BOSS); o; o = o->next)
            load_music_once(o->type == OBJ_BOSS_SPAWN_6 ? MUSIC_FINAL_BOSS : MUSIC_BOSS);
        // A ship among the solid objects also needs the boss track, which is loaded once even for
        // several ships.
        for (const Object *o = object_list_head(LIST_SOLID); o; o = o->next)
            if (o->type == OBJ_SHIP) {
                load_music_once(MUSIC_BOSS);
                break;
            }
        load_music_once(MUSIC_FINISH);
    }
    loading_set_progress(7, GAME_LOAD_STEPS);

    titlecard_load();
    loading_set_progress(8, GAME_LOAD_STEPS);
    ingame.music = theme;
}

void game_init() {
    game_frame_counter = 0;
    game_random_seed();
    // Only campaign play gets the intro freeze and records the current scene in the savegame.
    if (test_play() || recording() || replaying()) {
        ingame.intro_timer = 0;
    } else {
        save_set_scene(scene_get_current());
        ingame.intro_timer = GAME_INTRO_TICKS;
    }
    ingame.speed_accum = 0;
    ingame.speed_step = game_speed_step_of(settings.speed);
    ingame.pending_switch_bits &= static_cast<uint8_t>(~GAME_PENDING_SWITCH_MASK);
    ingame.last_steps = 0;

    tally_reset();
    ingame.switch_bits = 0;
    object_clear_lists();

    // An installed load job replaces the default one.
    loading_run(ingame.load_job ? ingame.load_job : game_load_job);
    // A level resumed at a checkpoint shows no level time. Only the load knows whether the saved
    // checkpoint was used: one outside the map is ignored and the level runs from its spawn, timed.
    // A test play never looks at the campaign.
    if (!test_play() && level_resumed_at_checkpoint()) tally_timer_disable();
    fade_in_start();
    bg_set_camera(camera_for_background);

    ingame.paused = 0;
    game_pause_layout();
    if (replaying()) {
        music_stop();
    } else {
        music_play(ingame.music);
    }
    // The rewind comes after loading, so the recording starts with the level ready.
    if (recording()) replay_rewind();
}

void game_tick() {
    // The mouse only pauses here; unpausing goes through the menu or the key.
    if ((settings.mouse_switch_flags & MOUSE_SWITCH_ENABLED) && !ingame.paused && mouse_switch_pause_pressed())
        input_state.pressed[ACTION_PAUSE] = 1;

    if (ingame.intro_timer != 0) {
        ingame.intro_timer--;
        // The world stays frozen while the timer is above GAME_INTRO_FROZEN_UNTIL, then runs as
        // the timer counts down to 0.
        if (ingame.intro_timer > GAME_INTRO_FROZEN_UNTIL) return;
    }

    // A replay runs exactly one step per tick, whatever the speed setting, so its fed input lines
    // up with the steps it was recorded on.
    const int steps = replaying() ? 1 : game_speed_steps(&ingame.speed_accum, ingame.speed_step);

    if (input_state.pressed[ACTION_PAUSE] && !replaying()) toggle_pause();
    if (ingame.paused) {
        ingame.last_steps = 0;
        menu_update();
        return;
    }

    if (settings.mode & MODE_DEBUG) debug_power_keys();
    game_dither = game_dither_of(game_frame_counter);
    ingame.last_steps = steps;

    if (steps == 0) {
        // A press on a tick without a step must still reach the next step while the key is held.
        for (int a : CARRIED_ACTIONS)
            if (input_state.pressed[a]) input_state.held[a] = 0;
        ingame.pending_switch_bits |= input_state.switch_bits & (SWITCH_TAP | SWITCH_HOLD_START);
    } else {
        for (int i = 0; i < steps; ++i) run_step();
    }
    // Runs on every unpaused tick after the freeze, including ticks that run no step.
    tally_tick();
}

void game_deinit() {
    // A demo or replay goes back to state 0 only through a death (it cannot be paused): end it.
    if (replaying() && state_next == STATE_INGAME) state_set_next(STATE_TITLE);
    // The replay flag is dropped so that whatever state comes next does not run as a replay.
    settings.mode &= static_cast<uint8_t>(~MODE_REPLAY);
    if (recording()) replay_save();
    music_stop();
    music_unload_all();
    spriteset_free(ingame.hud_set);
    ingame.hud_set = nullptr;
    for (const Sprite *&image : ingame.hud) image = nullptr;
    object_delete_all();
    titlecard_free();
    bg_free();
    bg_set_camera(nullptr);
    level_free();
    object_free_sprites();
    boss_free_sprites();
    enemy_free_sprites();
    player_free_sprites();
    ingame.paused = 0;
}

void game_camera_update() {
    Camera &cam = game_camera;
    const bool zoom = settings.video_flags & VIDEO_ZOOM;
    const bool audio = settings.flags & FLAG_AUDIO_MODE;
    if (const Object *player = live_player()) {
        const int32_t base_x = player->x - screen_center_x;
        const int32_t base_y = player->y - screen_center_y + (zoom ? 0 : 16);
        int32_t h = 0;
        for (const Object *o = object_list_head(LIST_BOSS); o; o = o->next)
            if (o->type == OBJ_HELICOPTER || o->type == OBJ_BOSS_HELICOPTER) {
                h = ((o->y - player->y) >> 1) + 8;
                break;
            }
        if (!audio && !zoom) {
            h /= 2;
        } else if (!audio && zoom) {
            if (player->vx != 0) {
                if (player->state_flags & OBJECT_FACING_LEFT) {
                    // Each look offset moves by 2 and stops past its test: from 0, look_x reaches
                    // -32 and 32, look_y reaches -48 and 48.
                    if (cam.look_x >= -31) cam.look_x -= 2;
                } else if (cam.look_x <= 31) {
                    cam.look_x += 2;
                }
            }
            const bool up = input_state.held[ACTION_UP], down = input_state.held[ACTION_DOWN];
            if (up && !down) {
                if (cam.look_y >= -47) cam.look_y -= 2;
            } else if (down && !up) {
                if (cam.look_y <= 47) cam.look_y += 2;
            } else {
                cam.look_y = move_toward(cam.look_y, 0, 2);
            }
        }
        // The helicopter offset is halved when not zoomed and is eased in by 2 per step rather
        // than jumping.
        cam.boss_offset = move_toward(cam.boss_offset, h, 2);
        cam.x = base_x + cam.look_x;
        cam.y = base_y + cam.look_y + cam.boss_offset;
    }

    if (cam.shake != 0) {
        if ((settings.video_flags & VIDEO_SHAKING) && !zoom) {
            const auto amount = static_cast<int32_t>(static_cast<uint32_t>(cam.shake) / 4);
            // The screen moves down on frames 1 mod 4 and back up on frames 3 mod 4, so each four
            // frames the shake cancels out, and it weakens as shake counts down.
            if ((game_frame_counter & 3) == 1) cam.y += amount;
            if ((game_frame_counter & 3) == 3) cam.y -= amount;
        }
        cam.shake -= 1;
    }

    // In audio mode the camera is not kept inside the map.
    if (audio) return;
    const int32_t mx = zoom ? screen_center_x >> 1 : 0;
    const int32_t my = zoom ? screen_center_y >> 1 : 0;
    // max_x is the last column, so this clamp puts that column at the right edge of the view; the
    // zoom margins widen each bound by half the centre.
    if (cam.x > cam.max_x - (screen_width - mx - 1)) cam.x = cam.max_x - (screen_width - mx - 1);
    if (cam.x < cam.min_x - mx) cam.x = cam.min_x - mx;
    if (cam.y > cam.max_y - (screen_height - my - 1)) cam.y = cam.max_y - (screen_height - my - 1);
    if (cam.y < cam.min_y - my) cam.y = cam.min_y - my;
}

void game_shake(unsigned ticks) {
    // Only lengthens a running shake. The unsigned compare treats a negative shake as very long.
    if (static_cast<uint32_t>(game_camera.shake) < ticks) game_camera.shake = static_cast<int32_t>(ticks);
}

void game_set_switch(unsigned n) {
    // Switches outside the range are ignored, and switch_bits is cleared only in game_init.
    if (n < GAME_SWITCH_COUNT) ingame.switch_bits |= static_cast<uint8_t>(1u << n);
}

int game_switch_is_set(unsigned n) { return n < GAME_SWITCH_COUNT && (ingame.switch_bits >> n) & 1; }

void game_level_complete() {
    if (settings.tweak_flags & TWEAK_SCORETALLY) {
        tally_start();
    } else if (test_play()) {
        fade_to_state(STATE_EDITOR);
    } else {
        scene_next();
    }
}

void game_change_music(int music_id) {
    // Boss, final boss and finish tracks become the current music; any other id plays without
    // replacing it, and 0 plays the current one again.
    if (replaying() || ingame.music == MUSIC_FINISH) return;
    if (music_id == MUSIC_BOSS || music_id == MUSIC_FINAL_BOSS || music_id == MUSIC_FINISH) {
        ingame.music = music_id;
        music_play(music_id);
    } else {
        music_play(music_id != 0 ? music_id : ingame.music);
    }
}

void game_toggle_pause() {
    if (replaying()) return;
    toggle_pause();
}

void game_restart_after_death() { fade_to_state(replaying() ? STATE_TITLE : STATE_INGAME); }

// The pause menu owns the menu table for the whole state, so a window change lays it out again and
// the framework gives it scanning, hover, the sounds and the cursor.
void game_pause_layout() {
    menu_reset();
    menu_set_layout(game_pause_layout);
    // The rows the menu selects first on up and on down.
    menu_default_selection[MENU_DIR_UP] = 2;
    menu_default_selection[MENU_DIR_DOWN] = 0;
    for (int i = 0; i < GAME_PAUSE_ITEMS; ++i) {
        const PauseRow &row = PAUSE_ROWS[i];
        const char *caption = text_table[row.text_id];
        const int w = text_width(caption);
        menu_set_button(i, screen_center_x - (w / 2 + 4), screen_center_y + row.top, screen_center_x + w / 2 + 4,
                        screen_center_y + row.bottom, row.activate, caption, row.sound);
        menu_items[i].up = row.up;
        menu_items[i].down = row.down;
        menu_items[i].scan_next = row.scan_next;
    }
}

void game_pause_continue() {
    ingame.paused = 0;
    music_resume();
}

void game_pause_restart() {
    level_clear_checkpoint();
    // A test play leaves the campaign's savegame alone.
    if (!test_play()) {
        // The progress is written with no checkpoint, so the restarted level starts from its
        // spawn.
        Progress progress{};
        save_get_progress(&progress);
        progress.current = static_cast<uint8_t>(scene_get_current());
        progress.checkpoint_x = SAVE_NO_CHECKPOINT;
        progress.checkpoint_y = SAVE_NO_CHECKPOINT;
        save_write(&progress);
    }
    fade_to_state(STATE_INGAME);
}

void game_pause_quit() {
    if (recording()) {
        // A recording session leaves the program instead of returning to the title.
        fade_to_state(STATE_QUIT);
    } else if (test_play()) {
        fade_to_state(STATE_EDITOR);
    } else {
        fade_to_state(STATE_TITLE);
    }
}

int game_is_paused() { return ingame.paused; }
uint32_t game_get_intro_timer() { return ingame.intro_timer; }
int game_get_music() { return ingame.music; }
uint8_t game_get_switch_bits() { return ingame.switch_bits; }
uint8_t game_get_pending_switch_bits() { return ingame.pending_switch_bits; }
uint16_t game_get_speed_step() { return ingame.speed_step; }
int game_get_last_steps() { return ingame.last_steps; }

const Sprite *game_hud_image(int index) {
    if (index < 0 || index >= GAME_HUD_IMAGE_COUNT) return nullptr;
    return ingame.hud[index];
}

GamePauseItem game_pause_item(int index) {
    // An out-of-range index gives a rectangle of -1s with no caption.
    if (index < 0 || index >= GAME_PAUSE_ITEMS) return {-1, -1, -1, -1, nullptr};
    const MenuItem &item = menu_items[index];
    return {item.x1, item.y1, item.x2, item.y2, item.caption};
}

int game_pause_selection() {
    return menu_selection >= 0 && menu_selection < GAME_PAUSE_ITEMS ? menu_selection : NO_SELECTION;
}
