// Puts the program back where a fresh process stands once the test main has run, through the
// modules' own shut-down and reset routines. Before each group of tests everything goes: what was
// started, loaded, mounted or installed, the stand-ins handed to modules, the settings, the text
// table. A group may share what its suite set-up loads (the built data, a language, the font), so
// before each test only what a test's own run leaves goes: a level or cutscene in play, the edited
// level, fades, state requests, input. Either way no test sees what the one
// before it left behind, whatever the order.
#include "vektest.h"

#include <physfs.h>

#include "app/root.h"
#include "editor/document.h"
#include "editor/editor.h"
#include "editor/dialogs.h"
#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/timer.h"
#include "engine/core/vfs.h"
#include "engine/media/audio.h"
#include "engine/media/background.h"
#include "engine/media/capture.h"
#include "engine/media/input.h"
#include "engine/media/input_local.h"
#include "engine/media/menu.h"
#include "engine/media/sound.h"
#include "engine/media/video.h"
#include "engine/platform/keystate.h"
#include "engine/platform/module.h"
#include "frontend/scene_select.h"
#include "game/flow/cutscene.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/replay.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "game/flow/tally.h"
#include "game/flow/titlecard.h"
#include "game/world/hazards.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/player.h"

namespace vektest {

namespace {

using ResetFn = void (*)();

// The seams the program never moves from their start-up values, and tests do.
void take_back_stand_ins() {
    app_set_exit_hook(nullptr);
    app_set_wait_hook(nullptr);
    timer_set_clock(nullptr, nullptr);
    loading_set_frame_fn(nullptr);
    audio_set_capture_log(nullptr, nullptr, nullptr);
    audio_set_listener_probe(nullptr);
    audio_set_echo_probe(nullptr);
    bg_set_camera(nullptr);
    menu_set_layout(nullptr);
    scene_set_title_reader(nullptr);
    game_set_load_job(nullptr);
    hazard_set_enemy_destroy(nullptr);
    scenesel_set_progress_source(nullptr);
    level_set_checkpoint_source(nullptr);
    object_set_type_table(nullptr);
    vfs_set_base_dir(nullptr);
    platform_set_program_link(nullptr);
    vfs_set_scene_source(nullptr, nullptr);
    app_install_hooks();
}

// A recording or replay left switched on would write or read files in the shut-down.
void stop_play() {
    settings_defaults();
    if (capture_is_recording()) capture_stop();
    cutscene_deinit();
    game_deinit();
    tally_reset();
    replay_reset();
}

// What one test's play leaves; the sprite sets stay, since a suite may load them once for all.
void end_test_play() {
    if (capture_is_recording()) capture_stop();
    cutscene_reset();
    object_delete_all();
    titlecard_free();
    level_free();
    tally_reset();
    replay_reset();
}

void stop_editor() {
    editor_level_free();
    editor_undo_clear();
    filedlg_forget();
    filedlg_free_listings();
}

void forget_progress() { save_reset(); }

// The test main loads no texts: every slot empty, as in a fresh test program.
void empty_text_table() {
    language_unload();
    for (const char *&text : text_table) text = nullptr;
}

// The engine's shut-down as the program runs it on quitting; it leaves the loaded language in the
// text table (a fatal message reads it afterwards).
void shut_down_engine() {
    app_shutdown();
    empty_text_table();
}

// What a test left held goes as if released: the reset would carry it over, and the next test's
// first press of that key or button would count as held from before its screen.
void release_held_input() {
    for (uint8_t &flags : input_raw.key_state) flags = 0;
    for (uint8_t &state : input_raw.joy_button_state) state = 0;
    for (uint8_t &carried : input_raw.joy_button_carried) carried = 0;
    input_raw.raw_mouse_buttons = 0;
    input_raw.raw_mouse_carried = 0;
    input_toggle_forget();
    keystate_forget();
}

void reset_test_variables() {
    state_current = STATE_NONE;
    state_next = STATE_NONE;
    state_previous = STATE_NONE;
    app_quit_requested = 0;
    fade_reset();
    release_held_input();
    input_reset();
    game_camera = {};
    game_frame_counter = 0;
    game_rng_state = 0;
    game_dither = 0;
    level_enemy_count = 0;
    player_reset_death_streak();
}

void reset_variables() {
    settings_defaults();
    settings_runtime_overrides = 0;
    app_wait_mode = WAIT_SPEED;
    menu_reset();
    menu_selection = -1;
    video_set_logical_size(SCREEN_MAX_WIDTH, SCREEN_MAX_HEIGHT, 1);
    reset_test_variables();
}

// With no file system mounted, a language still listed or loaded came from files a test mounted
// and unmounted itself; a suite that shares a language keeps its data mounted.
void drop_orphaned_language() {
    if (PHYSFS_isInit()) return;
    language_list_free();
    empty_text_table();
}

// In this order: play stops before the engine under it shuts down.
constexpr ResetFn PROGRAM_RESETS[] = {
    take_back_stand_ins, stop_play, stop_editor, forget_progress, shut_down_engine, reset_variables,
};
constexpr ResetFn TEST_RESETS[] = {
    end_test_play, stop_editor, drop_orphaned_language, reset_test_variables,
};

}  // namespace

void reset_program_state() {
    for (ResetFn reset : PROGRAM_RESETS) reset();
}

void reset_test_state() {
    for (ResetFn reset : TEST_RESETS) reset();
}

}  // namespace vektest
