// The program's spine: start-up, the game-state machine and its main loop, the ways out (quit and
// fatal errors) and the frame wait that paces the loop and pumps the window system's events.
#pragma once

#include <SDL_log.h>

#include <cstdint>

enum GameState : int {
    STATE_QUIT = -1,
    STATE_INGAME = 0,
    STATE_CUTSCENE = 1,
    STATE_EDITOR = 2,
    STATE_TITLE = 3,
    STATE_SCENE_SELECT = 4,
    STATE_OPTIONS = 5,
    STATE_OPTIONS_GAMEPLAY = 6,
    STATE_OPTIONS_VIDEO = 7,
    STATE_OPTIONS_SOUND = 8,
    STATE_OPTIONS_KEYBOARD = 9,
    STATE_OPTIONS_JOYSTICK = 10,
    STATE_OPTIONS_MOUSE = 11,
    STATE_LOGO = 12,
    STATE_LANGUAGE = 13,
    STATE_NONE = 14,
    STATE_COUNT = 14,
};

using StateFn = void (*)();

struct StateCallbacks {
    StateFn init;
    StateFn tick;
    StateFn draw;
    StateFn deinit;
};

extern int state_current;
extern int state_next;
extern int state_previous;

enum WaitMode : int { WAIT_SPEED = 1, WAIT_POWER = 2 };

extern int app_quit_requested;
extern int app_wait_mode;

enum FatalError : int {
    ERR_NOMEMORY = 1,
    ERR_ASSETS = 2,
    ERR_MOD = 3,
    ERR_PHYSFS = 4,
    ERR_NOLANGUAGES = 5,
    ERR_LANGUAGE = 6,
    ERR_INITSDL = 7,
    ERR_INITVIDEO = 8,
    ERR_UPDATEVIDEO = 9,
    ERR_INITREADER = 10,
    ERR_BADSAVEGAME = 11,
    ERR_LOADFONT = 12,
    ERR_LOADSCENES = 13,
    ERR_NUMSCENES = 14,
    ERR_LOADLEVEL = 15,
    ERR_LOADLEVELED = 16,
    ERR_LOADCUTSCENE = 17,
    ERR_LOADBG = 18,
    ERR_BADCOMMAND = 19,
    ERR_NUMARGS = 20,
    ERR_GFXSETID = 21,
    ERR_ANIMID = 22,
    ERR_ELEMENTID = 23,
    ERR_BGMID = 24,
    ERR_SFXID = 25,
    ERR_COORDVAL = 26,
    ERR_SPEEDVAL = 27,
    ERR_TIMERVAL = 28,
    ERR_VOICEID = 29,
    ERR_FILTERTYPE = 30,
    ERR_FILELIST = 31,
    ERR_MEDIALIST = 32,
    ERR_UNKNOWN = 33,
    ERR_COUNT = 34,
};

// Requests a state change (0 to 13 or STATE_QUIT); the current frame still finishes.
void state_set_next(int state);

// Runs the state machine over `table` until the program ends; `app_main` (app/root.h) passes
// `state_table`.
[[noreturn]] void state_loop_run(const StateCallbacks *table);

// Makes every failed allocation from now on fatal error 1 (operator new, and the C allocators that
// report to engine/platform/allocation.h), on any thread. `app_main` (app/root.h) does this first.
void app_install_out_of_memory();

// SDL log output that goes nowhere.
void app_log_discard(void *userdata, int category, SDL_LogPriority priority, const char *message);

// Shuts every subsystem down in order; harmless for subsystems that never started and when entered twice.
void app_shutdown();

// Saves the settings, shuts down and ends the process with exit status 0.
[[noreturn]] void app_quit();

// Shows the message of `code` (with `param` in place of its first "{param}") and exits with status 1.
// May be called from any thread. It allocates nothing of its own. The main thread and the loading
// thread shut down first (the other one stopped). Out of memory, on any thread, and any fatal error
// of another thread (a sound decoder) shut nothing down, since the failure may have come inside a
// library holding its lock and the main thread may still run: the console line goes out, a process
// started afresh shows the box, and the process ends at once. A fatal error on a second thread
// meanwhile stops that thread for good; a third entry on the ending thread writes the console line
// and ends. Whatever the ending waits on, it ends within seconds (but for the player's box), and it
// runs no exit handler and no static destructor.
[[noreturn]] void app_fatal_error(int code, const char *param = nullptr);

// The connection to the window system is lost (the X server died, or dropped the game): the settings
// are saved (they need no window system) unless a fatal error or a shut-down is already under way, and
// the program ends with fatal error 9 as out of memory does, touching nothing of the window system:
// the console line, the box from a process of its own, no shut-down and no exit handler while the
// other threads run. Called from inside Xlib, on the thread whose request met the loss.
[[noreturn]] void app_window_system_lost();

// The calling thread does nothing more, for good (a thread stepping aside for a fatal error that
// another thread ends the program with).
[[noreturn]] void app_stop_for_good();

// Presents the frame, emits reader text, waits for a due tick and pumps events. Returns 1 to 6 ticks.
int app_wait_frame();

// Hands every pending SDL event to the input and video handlers (the last step of the frame wait).
void app_pump_events();

// Notes the calling thread as the main thread; `app_main` (app/root.h) does this first.
void app_note_main_thread();
bool app_on_main_thread();
// Whether a fatal error is ending the program (on any thread).
bool app_ending_fatally();
// When a fatal error is ending the program on another thread, the calling thread steps aside for
// good, as it would inside the routine (for a thread that waits on one the error stopped); returns
// otherwise.
void app_yield_to_fatal_error();

// Test seams. The exit hook ends the process (default `std::exit`); a test may throw from it instead.
// The wait hook replaces `app_wait_frame` inside the state loop.
using AppExitFn = void (*)(int status);
using AppWaitFn = int (*)();
void app_set_exit_hook(AppExitFn fn);
void app_set_wait_hook(AppWaitFn fn);

// Ends the process through the exit hook.
[[noreturn]] void app_exit(int status);

// The composed message of a fatal error, as it would be shown (for the message box and tests).
const char *app_fatal_message();
