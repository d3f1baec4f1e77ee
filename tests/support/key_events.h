// Key events as SDL queues them, with the modifiers it gives along with each one, for tests that
// drive the input through the real event pump.
#pragma once

#include <SDL.h>

namespace vektest {

// The SDL_Keymod bit a modifier key holds down; 0 for other keys.
inline int sdl_mod_of(int scancode) {
    switch (scancode) {
    case SDL_SCANCODE_LSHIFT: return KMOD_LSHIFT;
    case SDL_SCANCODE_RSHIFT: return KMOD_RSHIFT;
    case SDL_SCANCODE_LCTRL: return KMOD_LCTRL;
    case SDL_SCANCODE_RCTRL: return KMOD_RCTRL;
    case SDL_SCANCODE_LALT: return KMOD_LALT;
    case SDL_SCANCODE_RALT: return KMOD_RALT;
    default: return 0;
    }
}

// Queues a key-down or key-up; `mods` are the modifiers SDL has down with it, and `repeat` says SDL
// had the key down already (an auto-repeat).
inline void push_key_event(int scancode, bool down, int mods, bool repeat = false) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.repeat = repeat ? 1 : 0;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    event.key.keysym.mod = static_cast<Uint16>(mods);
    SDL_PushEvent(&event);
}

// The X server's key press or release of `keycode` at `time` (ms), as SDL hands it to the pump just
// before the key event it makes of it (x_events.cpp).
void push_x_key_event(unsigned keycode, bool down, unsigned long time);
// The X server's keymap sent with a focus: the keys down then.
void push_x_keymap_event(const unsigned *keycodes, int count);

}  // namespace vektest
