// Stand-ins for the graphics steps of the options screens that have not landed yet (sound, bindings,
// mouse switch). Each is weak: the screen's own definition wins at link time, and these go away with
// it.
#include "frontend/options.h"

__attribute__((weak)) void options_sound_load_graphics() {}
__attribute__((weak)) void options_sound_free_graphics() {}
__attribute__((weak)) void options_bindings_load_graphics() {}
__attribute__((weak)) void options_bindings_free_graphics() {}
__attribute__((weak)) void options_mouse_load_graphics() {}
__attribute__((weak)) void options_mouse_free_graphics() {}
