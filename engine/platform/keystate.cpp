// The X server's own record of the keys held, from its events as the game takes them. SDL hands every
// X event to the pump as a window-manager event just before the key event it makes of it, which
// tells the X key code behind each scancode as the key goes down; the key presses and releases then
// say whether that key code is down, and the keymap the X server sends whenever a window of the game
// gets the focus says it of every key, also of one let go while no window of the game had the focus.
// Between two focuses the X server is asked (XQueryKeymap, libX11 opened with dlopen, so a machine
// or video driver without it still starts), when nothing it sent before its answer waits.
#include "engine/platform/keystate.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdint>

namespace {

constexpr int KEY_COUNT = 512;  // SDL scancodes 0-511
constexpr int X_KEY_PRESS = 2;  // the X protocol's KeyPress, KeyRelease and KeymapNotify event types
constexpr int X_KEY_RELEASE = 3;
constexpr int X_KEYMAP_NOTIFY = 11;
// Without the server's detectable auto-repeat, each repeat is a release and a press of one time.
constexpr unsigned long REPEAT_PAIR_MS = 2;
constexpr int QUEUED_ALREADY = 0;  // XEventsQueued's mode that reads nothing more
using QueryKeymapFn = int (*)(void *display, char keys[32]);
using EventsQueuedFn = int (*)(void *display, int mode);

struct KeystateModule {
    KeystateQuery test_query = nullptr;
    bool watching = false;
    void *library = nullptr;
    QueryKeymapFn query_keymap = nullptr;
    EventsQueuedFn events_queued = nullptr;
    void *display = nullptr;
    unsigned pending_code = 0;  // the X key code of the key press SDL is about to report
    uint8_t x_code[KEY_COUNT] = {};
    uint8_t down[256] = {};      // by X key code
    uint8_t releases[256] = {};  // by X key code, wrapping
    // The last X event when it was a key release, to take back a repeat's release and press pair.
    unsigned last_release_code = 0;
    unsigned long last_release_time = 0;
};

KeystateModule keystate;

// Whether a keymap (XQueryKeymap's, or the one sent with a focus) has key code `code` down.
bool keymap_has(const char keys[32], unsigned code) { return (keys[code / 8] >> (code % 8)) & 1; }

void let_go_unheard(unsigned code) {
    if (!keystate.down[code]) return;
    keystate.down[code] = 0;
    keystate.releases[code]++;
}

#if defined(SDL_VIDEO_DRIVER_X11)
void on_x_event(const XEvent &x) {
    keystate.display = x.xany.display;
    const unsigned released = keystate.last_release_code;
    keystate.last_release_code = 0;
    if (x.type == X_KEYMAP_NOTIFY) {
        for (unsigned code = 8; code < 256; code++) {
            if (keymap_has(x.xkeymap.key_vector, code)) {
                keystate.down[code] = 1;
            } else {
                let_go_unheard(code);  // let go where no window of the game heard it
            }
        }
        return;
    }
    if (x.type != X_KEY_PRESS && x.type != X_KEY_RELEASE) return;
    const unsigned code = x.xkey.keycode;
    if (!code || code >= 256) return;
    if (x.type == X_KEY_PRESS) {
        keystate.pending_code = code;
        if (released == code && x.xkey.time - keystate.last_release_time < REPEAT_PAIR_MS) {
            keystate.releases[code]--;
        }
        keystate.down[code] = 1;
    } else {
        keystate.releases[code]++;
        keystate.down[code] = 0;
        keystate.last_release_code = code;
        keystate.last_release_time = x.xkey.time;
    }
}
#endif

}  // namespace

void keystate_start() {
    if (keystate.watching) return;
    keystate.library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (keystate.library) {
        keystate.query_keymap = reinterpret_cast<QueryKeymapFn>(dlsym(keystate.library, "XQueryKeymap"));
        keystate.events_queued = reinterpret_cast<EventsQueuedFn>(dlsym(keystate.library, "XEventsQueued"));
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    keystate.watching = true;
}

void keystate_stop() {
    if (keystate.watching) SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    if (keystate.library) dlclose(keystate.library);
    const KeystateQuery test_query = keystate.test_query;
    keystate = {};
    keystate.test_query = test_query;
}

void keystate_set_query(KeystateQuery is_down_now) { keystate.test_query = is_down_now; }

void keystate_ask_server() {
    // Events taken after the answer but sent before it would be read over it.
    if (SDL_HasEvent(SDL_SYSWMEVENT)) return;
    if (keystate.test_query) {
        for (int scancode = 1; scancode < KEY_COUNT; scancode++) {
            const unsigned code = keystate.x_code[scancode];
            if (code && keystate.down[code] && keystate.test_query(scancode) == 0) let_go_unheard(code);
        }
        return;
    }
    if (!keystate.query_keymap || !keystate.events_queued || !keystate.display) return;
    char keys[32] = {};
    if (!keystate.query_keymap(keystate.display, keys)) return;
    // Events that came in with the answer were sent before it: they go first.
    if (keystate.events_queued(keystate.display, QUEUED_ALREADY) > 0) return;
    for (unsigned code = 8; code < 256; code++) {
        if (keystate.down[code] && !keymap_has(keys, code)) let_go_unheard(code);
    }
}

void keystate_forget() {
    const KeystateModule kept = keystate;
    keystate = {};
    keystate.watching = kept.watching;
    keystate.library = kept.library;
    keystate.query_keymap = kept.query_keymap;
    keystate.events_queued = kept.events_queued;
}

void keystate_on_event(const SDL_Event &event) {
    if (event.type == SDL_SYSWMEVENT) {
        keystate.pending_code = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
        const SDL_SysWMmsg *msg = event.syswm.msg;
        if (msg && msg->subsystem == SDL_SYSWM_X11) on_x_event(msg->msg.x11.event);
#endif
    } else if (event.type == SDL_KEYDOWN) {
        const int scancode = event.key.keysym.scancode;
        if (keystate.pending_code && scancode > 0 && scancode < KEY_COUNT) {
            keystate.x_code[scancode] = static_cast<uint8_t>(keystate.pending_code);
        }
        keystate.pending_code = 0;
    }
}

int keystate_is_down(int scancode) {
    if (scancode <= 0 || scancode >= KEY_COUNT) return -1;
    const unsigned code = keystate.x_code[scancode];
    return code ? keystate.down[code] : -1;
}

int keystate_release_count(int scancode) {
    if (scancode <= 0 || scancode >= KEY_COUNT) return -1;
    const unsigned code = keystate.x_code[scancode];
    return code ? keystate.releases[code] : -1;
}
