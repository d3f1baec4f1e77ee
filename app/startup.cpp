// Start-up: brings every subsystem up in its fixed order, reads the command line (or the launcher's
// list), serves the informational options, chooses the first state and hands over to the state loop.
#include <SDL.h>

#include <cstdio>
#include <cstdlib>

#include "app/root.h"
#include "engine/core/app.h"
#include "engine/core/cmdline.h"
#include "engine/core/language.h"
#include "engine/core/paths.h"
#include "engine/core/settings.h"
#include "engine/core/strlist.h"
#include "engine/core/timer.h"
#include "engine/core/vfs.h"
#include "engine/media/audio.h"
#include "engine/media/font.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "engine/media/video.h"
#include "engine/platform/console.h"
#include "engine/platform/shell.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "launcher/launcher.h"

namespace {

void read_settings_file() {
    language_list_load();
    settings_load();
}

int choose_wait_mode() {
    if (settings.timing == TIMING_SPEED) return WAIT_SPEED;
    if (settings.timing == TIMING_POWER) return WAIT_POWER;
    return SDL_GetPowerInfo(nullptr, nullptr) == SDL_POWERSTATE_ON_BATTERY ? WAIT_POWER : WAIT_SPEED;
}

int choose_first_state() {
    if (settings.mode & MODE_RECORD) {
        if (settings.language < 0) settings.language = 0;
        settings.cheats |= CHEAT_LEVEL_SELECT;
        return STATE_SCENE_SELECT;
    }
    if (settings.mode_ext & MODE_ATTRACT) {
        if (settings.language < 0) settings.language = 0;
        return STATE_TITLE;
    }
    if (settings.language < 0) return STATE_LANGUAGE;
    return STATE_LOGO;
}

}  // namespace

void app_main(int argc, char **argv) {
    // Before anything can allocate: a failed allocation anywhere from here on is fatal error 1.
    app_install_out_of_memory();
    app_note_main_thread();
    platform_ignore_closed_pipes();
    app_install_hooks();
    SDL_LogSetOutputFunction(app_log_discard, nullptr);
    language_set_builtin_texts();
    settings_defaults();
    platform_release_console();
    vfs_init(argc > 0 ? argv[0] : "vek");

    int word_count = argc > 1 ? argc - 1 : 0;
    char **words = argc > 1 ? argv + 1 : nullptr;
    bool parse = true;
    if (word_count == 0) {
        // The launcher's list lives until the program ends, as command-line words do.
        StrList *list = launcher_run();
        if (list->count == 0) {
            parse = false;
            read_settings_file();
            settings_save();
        } else {
            word_count = list->count;
            words = list->items;
        }
    }

    if (parse) {
        const CmdlineRequests requests = cmdline_parse(word_count, words, vfs_add_mod);
        if (requests.error) app_exit(1);
        read_settings_file();
        settings_save();
        if (requests.help) {
            cmdline_print_usage(stdout, argc > 0 ? argv[0] : "vek");
            app_quit();
        }
        if (requests.version) {
            cmdline_print_version(stdout);
            app_quit();
        }
        if (requests.config) {
            // Without a save folder there is nothing to show.
            if (char *folder = path_savedata_real()) {
                app_shell_run_quoted(PLATFORM_FILE_MANAGER, folder);
                std::free(folder);
            }
            app_quit();
        }
    }

    vfs_mount_mods();
    read_settings_file();
    language_load();

    if (SDL_Init(SDL_INIT_TIMER | SDL_INIT_VIDEO) < 0) app_fatal_error(ERR_INITSDL);
    // The font is read while the window, input and sound come up; its errors come where it stands.
    // Not before SDL_Init: without a session bus, libdbus forks there and allocates in the child, which
    // waits for ever on an allocator lock another thread held at the fork (the sanitizers' allocator
    // is not safe across a fork).
    font_load_start();

    video_init();
    reader_init();
    timer_init();
    input_init();
    audio_init();
    font_load_finish();
    scene_list_load();

    app_wait_mode = choose_wait_mode();

    app_wait_frame();
    input_resolve_joy_defaults();
    save_load();
    SDL_DisableScreenSaver();

    const int first = choose_first_state();
    state_current = STATE_NONE;
    state_next = first;
    app_quit_requested = 0;
    state_loop_run(state_table);
}
