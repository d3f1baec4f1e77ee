// The X server's errors and a lost connection, taken from Xlib's default handlers. The handlers are
// Xlib's process-wide ones; libX11 is reached through the copy SDL loaded (dlopen with RTLD_NOLOAD),
// so the game links no X library and starts without one under the dummy driver or Wayland.
//
// SDL sets its own error handler when it opens the display (one that restores the desktop's mode and
// hands on to Xlib's default, which ends the process), and around some requests a checking one that
// it replaces by whatever was there before; ours, set after SDL made the window, is what it gives back
// then. It never sets an I/O error handler. When it closes the display it puts the one it found at the
// start back (Xlib's default), so the errors still owed for a window just destroyed are taken in
// first (x_errors_settle).
//
// An error handler may make no request of the server, so it only records what the error said; the
// event pump acts on it. The I/O error handler is the end: Xlib ends the process when it returns.
#include "engine/platform/x_errors.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>
#include <unistd.h>

#include <atomic>

namespace {

struct XErrorsState {
    void *library = nullptr;
    void *display = nullptr;  // the connection SDL opened, while a window of the game is on it
    std::atomic<unsigned long> window{0};
    std::atomic<int> news{X_ERRORS_NONE};
    XErrorsLostFn on_lost = nullptr;
    int (*sync)(void *display, int discard) = nullptr;
};

XErrorsState x_errors;

#if defined(SDL_VIDEO_DRIVER_X11)
// Every error comes here while a window of the game is watched, on the thread whose request met it.
int on_error(Display *, XErrorEvent *error) {
    if (x_errors.news.load() == X_ERRORS_WINDOW_GONE) return 0;
    const unsigned long window = x_errors.window.load();
    // A request about the game's window that names it as the bad resource: another client destroyed it
    // (its drawing, its input selection and its properties all fail so).
    const int news = window != 0 && error->resourceid == window ? X_ERRORS_WINDOW_GONE : X_ERRORS_FAILED;
    x_errors.news.store(news);
    return 0;
}

int on_connection_lost(Display *) {
    if (x_errors.on_lost) x_errors.on_lost();
    _exit(1);
}
#endif

}  // namespace

void x_errors_watch(SDL_Window *window, XErrorsLostFn on_lost) {
#if defined(SDL_VIDEO_DRIVER_X11)
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(window, &info) || info.subsystem != SDL_SYSWM_X11) return;
    if (!x_errors.library) x_errors.library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL | RTLD_NOLOAD);
    if (!x_errors.library) return;
    using ErrorHandler = int (*)(Display *, XErrorEvent *);
    using IOErrorHandler = int (*)(Display *);
    auto set_error = reinterpret_cast<ErrorHandler (*)(ErrorHandler)>(dlsym(x_errors.library, "XSetErrorHandler"));
    auto set_io_error =
        reinterpret_cast<IOErrorHandler (*)(IOErrorHandler)>(dlsym(x_errors.library, "XSetIOErrorHandler"));
    x_errors.sync = reinterpret_cast<int (*)(void *, int)>(dlsym(x_errors.library, "XSync"));
    if (!set_error || !set_io_error || !x_errors.sync) return;
    x_errors.on_lost = on_lost;
    x_errors.display = info.info.x11.display;
    x_errors.window.store(info.info.x11.window);
    // A failure still untold stays; the window gone was the last one.
    int gone = X_ERRORS_WINDOW_GONE;
    x_errors.news.compare_exchange_strong(gone, X_ERRORS_NONE);
    set_io_error(on_connection_lost);
    set_error(on_error);
#else
    (void)window;
    (void)on_lost;
#endif
}

int x_errors_take() {
    int news = X_ERRORS_FAILED;
    if (x_errors.news.compare_exchange_strong(news, X_ERRORS_NONE)) return X_ERRORS_FAILED;
    return news;
}

void x_errors_settle() {
    if (!x_errors.display || !x_errors.sync) return;
    void *display = x_errors.display;
    // SDL may close the connection next; the next window brings it again. Errors about the window
    // destroyed here have all come in when the answer does.
    x_errors.display = nullptr;
    x_errors.sync(display, 0);
    x_errors.window.store(0);
}
