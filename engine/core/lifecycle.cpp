// The ways out of the program (quit, fatal errors, the shut-down of every subsystem) and the frame
// wait that presents a frame, waits for the tick clock and pumps the window system's events.
#include <SDL.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/app.h"
#include "engine/core/hooks.h"
#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/timer.h"
#include "engine/core/vfs.h"
#include "engine/media/audio.h"
#include "engine/media/capture.h"
#include "engine/media/font.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "engine/media/video.h"

int app_quit_requested = 0;
int app_wait_mode = WAIT_SPEED;

namespace {

constexpr size_t MESSAGE_SIZE = 4096;

struct LifecycleState {
    SDL_threadID main_thread = 0;
    bool main_thread_known = false;
    int shutdown_depth = 0;
    AppExitFn exit_fn = nullptr;
    char message[MESSAGE_SIZE];
};

LifecycleState life;

// Formats into the message buffer; a result that fills it is cut and terminated by the caller.
[[gnu::format(printf, 1, 2)]] void app_format(const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(life.message, MESSAGE_SIZE, format, args);
    va_end(args);
}

void compose_message(int code, const char *param) {
    const int slot = TEXT_ERROR_BASE + code;
    const char *text = (code >= 1 && code < ERR_COUNT) ? text_table[slot] : nullptr;
    if (!text) {
        if (param) {
            app_format("(error code %u: \"%s\")", static_cast<unsigned>(code), param);
        } else {
            app_format("(error code %u)", static_cast<unsigned>(code));
        }
    } else if (!param) {
        app_format("%s", text);
    } else {
        const char *mark = std::strstr(text, "{param}");
        if (!mark) {
            // A text with no place for the parameter still names what failed: code 33's text cannot
            // (it serves every condition without a code of its own), nor can a mod's language file
            // that left the mark out.
            app_format(*text ? "%s (%s)" : "%s%s", text, param);
        } else {
            app_format("%.*s%s%s", static_cast<int>(mark - text), text, param, mark + 7);
        }
    }
    life.message[MESSAGE_SIZE - 1] = '\0';
}

}  // namespace

void app_note_main_thread() {
    life.main_thread = SDL_ThreadID();
    life.main_thread_known = true;
}

bool app_on_main_thread() { return !life.main_thread_known || SDL_ThreadID() == life.main_thread; }

void app_set_exit_hook(AppExitFn fn) { life.exit_fn = fn; }

void app_exit(int status) {
    std::fflush(stdout);
    std::fflush(stderr);
    if (life.exit_fn) life.exit_fn(status);
    std::exit(status);
}

void app_log_discard(void *, int, SDL_LogPriority, const char *) {}

void app_shutdown() {
    // A fatal error inside one of these routines comes back here; the outer pass finishes the job.
    if (life.shutdown_depth > 0) return;
    life.shutdown_depth++;
    if (hooks().game_shutdown) hooks().game_shutdown();
    font_free();
    input_deinit();
    timer_deinit();
    reader_deinit();
    video_quit();
    audio_quit();
    language_list_free();
    vfs_deinit();
    SDL_Quit();
    life.shutdown_depth--;
}

void app_quit() {
    settings_save();
    app_shutdown();
    app_exit(0);
}

const char *app_fatal_message() { return life.message; }

void app_fatal_error(int code, const char *param) {
    // Only one thread may shut down, and only once the other has stopped using what it frees.
    if (!app_on_main_thread()) {
        loading_park_main_thread();
    } else {
        loading_stop_for_fatal_error();
    }

    const int slot = TEXT_ERROR_BASE + code;
    const bool has_text = code >= 1 && code < ERR_COUNT && text_table[slot];
    if (!has_text && settings.language < 0 && language_count() > 0) {
        settings.language = 0;
        language_load();
    }

    // The parameter may belong to a module that shut-down frees (a mod path queued by the file
    // system), so the message is made while it is still valid.
    compose_message(code, param);
    app_shutdown();

    const char *title = text_table[TEXT_ERROR_TITLE] ? text_table[TEXT_ERROR_TITLE] : "";
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, life.message, nullptr) < 0) {
        std::fprintf(stderr, "[%s] %s\n", title, life.message);
    }
    app_exit(1);
}

int app_wait_frame() {
    video_present();
    reader_flush();

    int ticks = 0;
    SDL_Delay(1);
    for (;;) {
        ticks = timer_frames_due();
        if (ticks > 0) break;
        if (app_wait_mode == WAIT_POWER) SDL_Delay(1);
    }
    if (capture_is_recording()) ticks = 1;

    app_pump_events();
    return ticks;
}

void app_pump_events() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
        switch (event.type) {
        case SDL_QUIT:
            app_quit_requested = 1;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) video_on_focus_gained();
            if (event.window.event == SDL_WINDOWEVENT_FOCUS_LOST) video_on_focus_lost(event.window.windowID);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            input_on_key(event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.keysym.mod);
            break;
        case SDL_TEXTINPUT:
            input_on_text(event.text.text);
            break;
        case SDL_MOUSEMOTION:
            if (SDL_GetRelativeMouseMode()) {
                input_on_mouse_motion(event.motion.xrel, event.motion.yrel, 1);
            } else {
                input_on_mouse_motion(event.motion.x, event.motion.y, event.motion.windowID != 0);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.windowID) {
                input_on_mouse_button(event.button.button, event.type == SDL_MOUSEBUTTONDOWN);
            }
            break;
        case SDL_MOUSEWHEEL:
            if (event.wheel.windowID) {
                if (event.wheel.y > 0) input_on_mouse_button(-1, 1);
                if (event.wheel.y < 0) input_on_mouse_button(-2, 1);
            }
            break;
        case SDL_JOYAXISMOTION:
            input_on_joy_axis(event.jaxis.axis, event.jaxis.value, event.jaxis.which);
            break;
        case SDL_JOYHATMOTION:
            input_on_joy_hat(event.jhat.hat, event.jhat.value, event.jhat.which);
            break;
        case SDL_JOYBUTTONDOWN:
        case SDL_JOYBUTTONUP:
            input_on_joy_button(event.jbutton.button, event.type == SDL_JOYBUTTONDOWN, event.jbutton.which);
            break;
        case SDL_JOYDEVICEADDED:
            input_on_joystick_added(event.jdevice.which);
            break;
        case SDL_JOYDEVICEREMOVED:
            input_on_joystick_removed(event.jdevice.which);
            break;
        case SDL_CONTROLLERAXISMOTION:
            input_on_pad_axis(event.caxis.axis, event.caxis.value, event.caxis.which);
            break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP:
            input_on_pad_button(event.cbutton.button, event.type == SDL_CONTROLLERBUTTONDOWN);
            break;
        default:
            break;
        }
    }
}
