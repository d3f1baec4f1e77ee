// The X server's own record of the keys held. SDL hands every X event to us as a window-manager
// event just before the key event it makes of it, which tells the X key code behind each scancode as
// the key goes down; XQueryKeymap (libX11, opened with dlopen) then says whether that key code is
// still down, whichever window has the focus, or none.
#include "engine/platform/keystate.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <dlfcn.h>

#include <cstdint>

namespace {

constexpr int KEY_COUNT = 512;  // SDL scancodes 0-511
constexpr int X_KEY_PRESS = 2;  // the X protocol's KeyPress and KeyRelease event types
constexpr int X_KEY_RELEASE = 3;
// Without the server's detectable auto-repeat, each repeat is a release and a press of one time.
constexpr unsigned long REPEAT_PAIR_MS = 2;
using QueryKeymapFn = int (*)(void *display, char keys[32]);

struct KeystateModule {
    KeystateQuery test_query = nullptr;
    KeystateQuery test_release_count = nullptr;
    bool watching = false;
    void *library = nullptr;
    QueryKeymapFn query_keymap = nullptr;
    void *display = nullptr;
    unsigned pending_code = 0;  // the X key code of the key press SDL is about to report
    uint8_t x_code[KEY_COUNT] = {};
    uint8_t releases[256] = {};  // by X key code, wrapping
    // The last X event when it was a key release, to take back a repeat's release and press pair.
    unsigned last_release_code = 0;
    unsigned long last_release_time = 0;
};

KeystateModule keystate;

int SDLCALL watch(void *, SDL_Event *event) {
    if (event->type == SDL_SYSWMEVENT) {
        keystate.pending_code = 0;
#if defined(SDL_VIDEO_DRIVER_X11)
        const SDL_SysWMmsg *msg = event->syswm.msg;
        if (msg && msg->subsystem == SDL_SYSWM_X11) {
            const XEvent &x = msg->msg.x11.event;
            keystate.display = x.xany.display;
            const unsigned code = (x.type == X_KEY_PRESS || x.type == X_KEY_RELEASE) ? x.xkey.keycode : 0;
            const unsigned released = keystate.last_release_code;
            keystate.last_release_code = 0;
            if (code && code < 256 && x.type == X_KEY_PRESS) {
                keystate.pending_code = code;
                if (released == code && x.xkey.time - keystate.last_release_time < REPEAT_PAIR_MS) {
                    keystate.releases[code]--;
                }
            } else if (code && code < 256) {
                keystate.releases[code]++;
                keystate.last_release_code = code;
                keystate.last_release_time = x.xkey.time;
            }
        }
#endif
    } else if (event->type == SDL_KEYDOWN) {
        const int scancode = event->key.keysym.scancode;
        if (keystate.pending_code && scancode > 0 && scancode < KEY_COUNT) {
            keystate.x_code[scancode] = static_cast<uint8_t>(keystate.pending_code);
        }
        keystate.pending_code = 0;
    }
    return 1;
}

}  // namespace

void keystate_start() {
    if (keystate.watching) return;
    keystate.library = dlopen("libX11.so.6", RTLD_NOW | RTLD_LOCAL);
    if (keystate.library) {
        keystate.query_keymap = reinterpret_cast<QueryKeymapFn>(dlsym(keystate.library, "XQueryKeymap"));
    }
    SDL_EventState(SDL_SYSWMEVENT, SDL_ENABLE);
    SDL_AddEventWatch(watch, nullptr);
    keystate.watching = true;
}

void keystate_stop() {
    if (keystate.watching) {
        SDL_DelEventWatch(watch, nullptr);
        SDL_EventState(SDL_SYSWMEVENT, SDL_DISABLE);
    }
    if (keystate.library) dlclose(keystate.library);
    const KeystateQuery test_query = keystate.test_query;
    const KeystateQuery test_release_count = keystate.test_release_count;
    keystate = {};
    keystate.test_query = test_query;
    keystate.test_release_count = test_release_count;
}

int keystate_is_down(int scancode) {
    if (keystate.test_query) return keystate.test_query(scancode);
    if (scancode <= 0 || scancode >= KEY_COUNT) return -1;
    const unsigned code = keystate.x_code[scancode];
    if (!code || !keystate.query_keymap || !keystate.display) return -1;
    char keys[32] = {};
    if (!keystate.query_keymap(keystate.display, keys)) return -1;
    return (keys[code / 8] >> (code % 8)) & 1;
}

int keystate_release_count(int scancode) {
    if (keystate.test_query) return keystate.test_release_count ? keystate.test_release_count(scancode) : -1;
    if (scancode <= 0 || scancode >= KEY_COUNT) return -1;
    const unsigned code = keystate.x_code[scancode];
    if (!code || !keystate.display) return -1;
    return keystate.releases[code];
}

void keystate_set_query(KeystateQuery is_down, KeystateQuery release_count) {
    keystate.test_query = is_down;
    keystate.test_release_count = release_count;
}
