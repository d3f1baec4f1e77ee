// The ways out of the program (quit, fatal errors, the shut-down of every subsystem) and the frame
// wait that presents a frame, waits for the tick clock and pumps the window system's events.
#include <SDL.h>

#include <pthread.h>
#include <signal.h>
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
#include "engine/platform/keystate.h"
#include "engine/platform/message_box.h"
#include "engine/platform/x_errors.h"

int app_quit_requested = 0;
int app_wait_mode = WAIT_SPEED;

namespace {

constexpr size_t MESSAGE_SIZE = 4096;
constexpr unsigned STOPPED_SLEEP_SECONDS = 1000;
// The longest a fatal ending may take, besides the wait for the player to close its message box:
// whatever it waits on then (a thread, a lock, a full pipe), the process ends with its console line.
constexpr unsigned FATAL_ENDING_SECONDS = 10;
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
    // The console line of the shown message is out, or going out (the watchdog may write it meanwhile).
    std::atomic<bool> line_written{false};
    pid_t fatal_process = 0;  // the process it runs in (the message box may fork a helper)
    // A thread stopped for good inside a fatal error of its own, wherever it was.
    std::atomic<bool> thread_stopped{false};
    // The connection to the X server is lost: its fatal error ends at once, as out of memory does.
    std::atomic<bool> window_system_lost{false};
    // The message as shown (by the box, the console line and the watchdog's line) and the buffer the
    // next one is composed in: the watchdog may write the line at any moment, never one half made.
    char messages[2][MESSAGE_SIZE];
    std::atomic<int> shown{0};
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

// Composes the message of `code` into the buffer not shown, then shows that one.
void publish_message(int code, const char *param) {
    const int spare = 1 - life.shown.load();
    compose_message(life.messages[spare], code, param);
    life.shown.store(spare);
}

const char *shown_message() { return life.messages[life.shown.load()]; }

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

void write_line_once() {
    if (!life.line_written.exchange(true)) write_error_line(shown_message());
}

// The message box, or the console line when no box can be shown. The box needs memory: if it runs
// out, the routine comes back in and writes the line (end_at_once).
void show_message() {
    if (SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, error_title(), shown_message(), nullptr) < 0) write_line_once();
}

extern "C" void watchdog_fired(int) {
    write_line_once();
    _exit(1);
}

// Whichever thread the alarm reaches ends the process; the ending thread may be one that blocks
// the signal (SDL's threads do), so it takes it in.
void watchdog_arm() {
    struct sigaction action = {};
    action.sa_handler = watchdog_fired;
    sigemptyset(&action.sa_mask);
    sigaction(SIGALRM, &action, nullptr);
    sigset_t alarm_signal;
    sigemptyset(&alarm_signal);
    sigaddset(&alarm_signal, SIGALRM);
    pthread_sigmask(SIG_UNBLOCK, &alarm_signal, nullptr);
    alarm(FATAL_ENDING_SECONDS);
}

void watchdog_disarm() {
    alarm(0);
    signal(SIGALRM, SIG_DFL);
}

// Standard output's last buffered lines, unless another thread holds it: a
// thread stopped for good inside a write keeps its lock for ever.
void flush_output_if_free() {
    if (ftrylockfile(stdout) != 0) return;
    std::fflush(stdout);
    funlockfile(stdout);
}

// Ends the process on the spot with the ending thread's message: nothing is shut down, no exit
// handler runs. The line is written once, also when the exit itself ran out of memory.
[[noreturn]] void end_at_once() {
    // A helper process the message box forked, out of memory too: its parent reports.
    if (getpid() == life.fatal_process) write_line_once();
    _exit(1);
}

// A test's exit hook throws out of the fatal-error routine: the next fatal error is a first again.
struct FatalReset {
    ~FatalReset() {
        if (std::uncaught_exceptions() == 0) return;
        life.fatal_entries = 0;
        life.fatal_ending = false;
        life.line_written.store(false);
        life.thread_stopped.store(false);
        life.window_system_lost.store(false);
        life.fatal_owner.store(0);
    }
};

// Another thread ends the program already; this one must not go on, nor hold up that thread.
[[noreturn]] void leave_to_owner() {
    life.thread_stopped.store(true);
    if (app_on_main_thread()) {
        // The owner may be the loading thread waiting for the progress screen to park.
        loading_park_for_other_thread();
        app_stop_for_good();
    }
    if (loading_on_job_thread()) {
        // The main thread may be the owner, waiting for the job to stop.
        loading_park_main_thread();
        app_stop_for_good();
    }
    // Any other thread (a sound decoder): the owner's shut-down waits a moment at most for it.
    app_stop_for_good();
}

// The end of every fatal error, once its message is out. No exit handler and no static destructor
// runs: other threads may still run (stopped for good, decoders left, the libraries' own) and use
// what those free, and the libraries' handlers may wait on a lock the failure interrupted.
[[noreturn]] void end_process() {
    flush_output_if_free();
    watchdog_disarm();
    if (life.exit_fn && (app_on_main_thread() || loading_on_job_thread())) {
        const FatalReset reset;
        life.exit_fn(1);
    }
    _exit(1);
}

// Out of memory, on whichever thread, or a fatal error on a thread that can neither stop the main
// thread nor shut down under it (a sound decoder, a library's thread). The failure may have come
// inside any library, holding its locks (Xlib's, xcb's, the GL driver's, PhysFS's, the C
// library's), and the other threads go on: nothing is shut down (the system takes back the window,
// the device and the files), nothing is called that could want those locks. The console line goes
// out first, whatever follows; the box comes from a process started afresh and stays up after
// this one ended.
[[noreturn]] void end_abruptly(int code, const char *param) {
    publish_message(code, param);
    life.fatal_ending = true;
    watchdog_arm();
    write_line_once();
    message_box_start(error_title(), shown_message());
    end_process();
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

[[noreturn]] void app_stop_for_good() {
    for (;;) sleep(STOPPED_SLEEP_SECONDS);
}

void app_exit(int status) {
    const SDL_threadID owner = life.fatal_owner.load();
    // A fatal error on another thread ends the program with its own status.
    if (owner != 0 && owner != SDL_ThreadID()) app_stop_for_good();
    std::fflush(stdout);
    std::fflush(stderr);
    if (life.exit_fn) {
        const FatalReset reset;
        life.exit_fn(status);
    }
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
    // Not when a thread stopped for good or decoding threads (or the font's reader) were left
    // running: the stopped one may hold the file system's own locks (PhysFS's, the open files'),
    // and the decoders still read the game data. The process ends anyway. (Out of memory shuts
    // nothing down at all.)
    const bool locks_may_be_held =
        app_ending_fatally() && (life.thread_stopped.load() || sound_load_abandoned() || font_load_abandoned());
    if (!locks_may_be_held) vfs_deinit();
    SDL_Quit();
    life.shutdown_depth--;
}

void app_quit() {
    settings_save();
    app_shutdown();
    app_exit(0);
}

const char *app_fatal_message() { return shown_message(); }

void app_fatal_error(int code, const char *param) {
    const SDL_threadID self = SDL_ThreadID();
    SDL_threadID owner = 0;
    if (life.fatal_owner.compare_exchange_strong(owner, self)) {
        life.fatal_process = getpid();
    } else if (owner != self) {
        leave_to_owner();
    }
    // Failing again and again (memory stays exhausted), or while the message is shown or the
    // process exits: the console line is all that is left.
    if (++life.fatal_entries > FULL_FATAL_ENTRIES || life.fatal_ending) {
        if (!life.fatal_ending) publish_message(code, param);
        end_at_once();
    }
    if (code == ERR_NOMEMORY || life.window_system_lost.load() || (!app_on_main_thread() && !loading_on_job_thread())) {
        end_abruptly(code, param);
    }

    // The watchdog's line names this error from here on, whatever the ending waits on below.
    publish_message(code, param);
    watchdog_arm();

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
    publish_message(code, param);
    app_shutdown();

    life.fatal_ending = true;
    // Everything is shut down: the box may wait for the player as long as it takes, but what comes
    // after it (standard output's last lines, to a reader that may stall) is bounded again.
    watchdog_disarm();
    show_message();
    watchdog_arm();
    end_process();
}

void app_window_system_lost() {
    // The settings file needs no X. A fatal error that is ending saves nothing, and a shut-down under
    // way comes after the quit's own save.
    if (!app_ending_fatally() && life.shutdown_depth == 0) settings_save();
    life.window_system_lost.store(true);
    app_fatal_error(ERR_UPDATEVIDEO);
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
        keystate_on_event(event);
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
            input_on_key(event.key.keysym.scancode, event.type == SDL_KEYDOWN, event.key.keysym.mod, event.key.repeat);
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
    // What the X server's errors said meanwhile: a window another client destroyed is closed as by
    // the player; a request that failed otherwise leaves a window the game cannot draw to.
    const int news = x_errors_take();
    if (news == X_ERRORS_WINDOW_GONE) app_quit_requested = 1;
    if (news == X_ERRORS_FAILED) app_fatal_error(ERR_UPDATEVIDEO);
}
