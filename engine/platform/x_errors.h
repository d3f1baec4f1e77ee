// What the X server's errors do to the game. Xlib's own handlers print the error and end the process
// with exit(1), wherever it happens to be: the exit handlers then run under the decoding and loading
// threads, and nothing is saved. Another client that destroys the game's window, or a connection that
// is lost (the server killed the client, the server died, a remote session dropped), must end the game
// through its own endings instead: the first is a quit, the second a fatal error.
#pragma once

struct SDL_Window;

// The game's answer to a lost connection; it must not return (Xlib would end the process itself).
// It may touch nothing of the X server: the connection is gone, and Xlib may hold its lock.
using XErrorsLostFn = void (*)();

enum XErrorsNews : int {
    X_ERRORS_NONE = 0,
    X_ERRORS_WINDOW_GONE,  // the window is gone (another client destroyed it)
    X_ERRORS_FAILED,       // a request failed for another reason
};

// Takes the X server's error reports over, once SDL has opened its connection and made `window` (the
// game's window now; each window made anew is watched in its turn). Nothing happens under another
// video driver, or when SDL did not load libX11 (the game then starts without it). SDL's own checks,
// which put a handler of their own in place around a request and give ours back after, go on as
// before.
void x_errors_watch(SDL_Window *window, XErrorsLostFn on_lost);
// What the errors said since the window was watched, for the event pump, outside Xlib (a handler may
// make no request). A window gone stays gone: every later error follows from it and is not news of
// its own. A failure is told once.
[[nodiscard]] int x_errors_take();
// Takes in the errors that the requests made so far still have to bring (those about a window just
// destroyed), while our handler is in place: SDL puts Xlib's own back before it closes the connection,
// and the errors that come in then would end the process. Nothing when no connection is watched.
void x_errors_settle();
