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
constexpr int X_KEY_PRESS = 2;  // the X protocol's KeyPress event type
using QueryKeymapFn = int (*)(void *display, char keys[32]);

struct KeystateModule {
    KeystateQuery test_query = nullptr;
    bool watching = false;
    void *library = nullptr;
    QueryKeymapFn query_keymap = nullptr;
    void *display = nullptr;
    unsigned pending_code = 0;  // the X key code of the key press SDL is about to report
    uint8_t x_code[KEY_COUNT] = {};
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
            if (x.type == X_KEY_PRESS && x.xkey.keycode < 256) keystate.pending_code = x.xkey.keycode;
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
    keystate = {};
    keystate.test_query = test_query;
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

void keystate_set_query(KeystateQuery query) { keystate.test_query = query; }
