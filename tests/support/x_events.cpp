// The X server's key and keymap events as SDL hands them to the event pump, made up for tests
// (kept apart: the X headers' macros clash with the test framework's names).
#include <SDL.h>
#include <SDL_syswm.h>

#include "key_events.h"

namespace vektest {

namespace {

void push_x(const XEvent &event) {
    SDL_SysWMmsg msg{};
    SDL_VERSION(&msg.version);
    msg.subsystem = SDL_SYSWM_X11;
    msg.msg.x11.event = event;
    SDL_Event e{};
    e.type = SDL_SYSWMEVENT;
    e.syswm.msg = &msg;  // the queue keeps a copy
    SDL_PushEvent(&e);
}

}  // namespace

void push_x_key_event(unsigned keycode, bool down, unsigned long time) {
    XEvent event{};
    event.xkey.type = down ? KeyPress : KeyRelease;
    event.xkey.keycode = keycode;
    event.xkey.time = time;
    push_x(event);
}

void push_x_keymap_event(const unsigned *keycodes, int count) {
    XEvent event{};
    event.xkeymap.type = KeymapNotify;
    for (int i = 0; i < count; i++) {
        if (keycodes[i] < 256) event.xkeymap.key_vector[keycodes[i] / 8] |= static_cast<char>(1 << (keycodes[i] % 8));
    }
    push_x(event);
}

}  // namespace vektest
