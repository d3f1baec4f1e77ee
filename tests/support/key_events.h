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

// Queues a key-down or key-up; `mods` are the modifiers SDL has down with it.
inline void push_key_event(int scancode, bool down, int mods) {
    SDL_Event event{};
    event.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    event.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    event.key.keysym.scancode = static_cast<SDL_Scancode>(scancode);
    event.key.keysym.sym = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
    event.key.keysym.mod = static_cast<Uint16>(mods);
    SDL_PushEvent(&event);
}

}  // namespace vektest
