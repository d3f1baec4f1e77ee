// The ways out of the program (quit, fatal errors, the shut-down of every subsystem) and the frame
// wait that presents a frame, waits for the tick clock and pumps the window system's events.
#include <SDL.h>

#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>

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
#include "engine/media/sound.h"
#include "engine/media/video.h"
#include "engine/platform/allocation.h"

int app_quit_requested = 0;
int app_wait_mode = WAIT_SPEED;

namespace {

constexpr size_t MESSAGE_SIZE = 4096;
constexpr unsigned STOPPED_SLEEP_SECONDS = 1000;
// Entries of the fatal-error routine on its thread that run it whole: the first, and one fatal
// error met while the first is handled. A third means it keeps failing (memory stays exhausted).
constexpr int FULL_FATAL_ENTRIES = 2;

struct LifecycleState {
    SDL_threadID main_thread = 0;
    bool main_thread_known = false;
    int shutdown_depth = 0;
    AppExitFn exit_fn = nullptr;
    // The thread ending the program with a fatal error; 0 while none does.
    std::atomic<SDL_threadID> fatal_owner{0};
    // Its entries into the routine, and whether it is past the shut-down (showing the message or
    // exiting). Only the owner touches them.
    int fatal_entries = 0;
    bool fatal_ending = false;
    bool line_written = false;  // the console line of `message` is out
    pid_t fatal_process = 0;     // the process it runs in (the message box may fork a helper)
    int fatal_code = 0;          // the code it first met
    // A thread stopped for good inside a fatal error of its own, wherever it was.
    std::atomic<bool> thread_stopped{false};
    char message[MESSAGE_SIZE];
};

LifecycleState life;

// Formats into a message buffer; a result that fills it is cut and terminated by the caller.
[[gnu::format(printf, 2, 3)]] void app_format(char *out, const char *format, ...) {
    va_list args;
    va_start(args, format);
    std::vsnprintf(out, MESSAGE_SIZE, format, args);
    va_end(args);
}

// Composes into `out` (MESSAGE_SIZE bytes) without allocating: the routine runs when memory is gone.
void compose_message(char *out, int code, const char *param) {
    const int slot = TEXT_ERROR_BASE + code;
    const char *text = (code >= 1 && code < ERR_COUNT) ? text_table[slot] : nullptr;
    if (!text) {
        if (param) {
            app_format(out, "(error code %u: \"%s\")", static_cast<unsigned>(code), param);
        } else {
            app_format(out, "(error code %u)", static_cast<unsigned>(code));
        }
    } else if (!param) {
        app_format(out, "%s", text);
    } else {
        const char *mark = std::strstr(text, "{param}");
        if (!mark) {
            // A text with no place for the parameter still names what failed: code 33's text cannot
            // (it serves every condition without a code of its own), nor can a mod's language file
            // that left the mark out.
            app_format(out, *text ? "%s (%s)" : "%s%s", text, param);
        } else {
            app_format(out, "%.*s%s%s", static_cast<int>(mark - text), text, param, mark + 7);
        }
    }
    out[MESSAGE_SIZE - 1] = '\0';
}

const char *error_title() { return text_table[TEXT_ERROR_TITLE] ? text_table[TEXT_ERROR_TITLE] : ""; }

void write_all(const char *text) {
    for (size_t left = std::strlen(text); left > 0;) {
        const ssize_t n = write(STDERR_FILENO, text, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

// The console line of a fatal error, written straight to the descriptor: stdio may want memory.
void write_error_line(const char *message) {
    write_all("[");
    write_all(error_title());
    write_all("] ");
    write_all(message);
    write_all("\n");
}

// The message box, or the console line when no box can be shown. The box needs memory: if it runs
// out, the routine comes back in and writes the line (end_at_once).
void show_message() {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, error_title(), life.message, nullptr) < 0) {
        write_error_line(life.message);
        life.line_written = true;
    }
}

// Ends the process on the spot with the ending thread's message: nothing is shut down, no exit
// handler runs. The line is written once, also when the exit itself ran out of memory.
[[noreturn]] void end_at_once() {
    // A helper process the message box forked, out of memory too: its parent reports.
    if (!life.line_written && getpid() == life.fatal_process) write_error_line(life.message);
    _exit(1);
}

[[noreturn]] void stop_for_good() {
    for (;;) sleep(STOPPED_SLEEP_SECONDS);
}

// Another thread ends the program already; this one must not go on, nor hold up that thread.
[[noreturn]] void leave_to_owner() {
    life.thread_stopped.store(true);
    if (app_on_main_thread()) {
        // The owner may be the loading thread waiting for the progress screen to park.
        loading_park_for_other_thread();
        stop_for_good();
    }
    if (loading_on_job_thread()) {
        // The main thread may be the owner, waiting for the job to stop.
        loading_park_main_thread();
        stop_for_good();
    }
    // Any other thread (a sound decoder): the owner's shut-down waits a moment at most for it.
    stop_for_good();
}

// Ends the process from a thread that can neither stop the main thread nor shut down under it (a
// sound decoder, a library's thread): the main thread goes on meanwhile, so nothing is shut down.
[[noreturn]] void end_from_other_thread(int code, const char *param) {
    compose_message(life.message, code, param);
    life.fatal_ending = true;
    show_message();
    _exit(1);
}

void out_of_memory() { app_fatal_error(ERR_NOMEMORY); }

}  // namespace

void app_note_main_thread() {
    life.main_thread = SDL_ThreadID();
    life.main_thread_known = true;
}

bool app_ending_fatally() { return life.fatal_owner.load() != 0; }

void app_yield_to_fatal_error() {
    const SDL_threadID owner = life.fatal_owner.load();
    if (owner != 0 && owner != SDL_ThreadID()) leave_to_owner();
}

bool app_on_main_thread() { return !life.main_thread_known || SDL_ThreadID() == life.main_thread; }

void app_set_exit_hook(AppExitFn fn) { life.exit_fn = fn; }

void app_install_out_of_memory() { allocation_set_failure_handler(out_of_memory); }

namespace {

// A test's exit hook throws out of the fatal-error routine: the next fatal error is a first again.
struct FatalReset {
    ~FatalReset() {
        if (std::uncaught_exceptions() == 0) return;
        life.fatal_entries = 0;
        life.fatal_ending = false;
        life.line_written = false;
        life.fatal_code = 0;
        life.thread_stopped.store(false);
        life.fatal_owner.store(0);
    }
};

}  // namespace

void app_exit(int status) {
    const SDL_threadID owner = life.fatal_owner.load();
    // A fatal error on another thread ends the program with its own status.
    if (owner != 0 && owner != SDL_ThreadID()) stop_for_good();
    std::fflush(stdout);
    std::fflush(stderr);
    if (life.exit_fn) {
        const FatalReset reset;
        life.exit_fn(status);
    }
    // Decoding threads a fatal error left running use what the destructors would free.
    if (sound_load_abandoned()) _exit(status);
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
    // Not when memory ran out, nor when a thread stopped for good or decoding threads were left
    // running: the failed allocation may have come inside the file system's own locks (PhysFS's,
    // the open files'), held by this thread or by the stopped one, and the decoders still read the
    // game data. The process ends anyway.
    const bool locks_may_be_held = app_ending_fatally() && (life.fatal_code == ERR_NOMEMORY ||
                                                            life.thread_stopped.load() || sound_load_abandoned());
    if (!locks_may_be_held) vfs_deinit();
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
    const SDL_threadID self = SDL_ThreadID();
    SDL_threadID owner = 0;
    if (life.fatal_owner.compare_exchange_strong(owner, self)) {
        life.fatal_process = getpid();
        life.fatal_code = code;
    } else if (owner != self) {
        leave_to_owner();
    }
    // Failing again and again (memory stays exhausted), or while the message is shown or the
    // process exits: the console line is all that is left.
    if (++life.fatal_entries > FULL_FATAL_ENTRIES || life.fatal_ending) {
        if (!life.fatal_ending) compose_message(life.message, code, param);
        end_at_once();
    }
    if (!app_on_main_thread() && !loading_on_job_thread()) end_from_other_thread(code, param);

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
    compose_message(life.message, code, param);
    app_shutdown();

    life.fatal_ending = true;
    show_message();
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
