// Which keys the window system itself has down, for keys whose release a window made anew may have
// lost: when the fullscreen toggle destroys the old window, SDL lets go of every key it had down and
// then ignores the real release of such a key, so only the X server's own events can still tell
// whether it is held.
#pragma once

union SDL_Event;

// Test seam: the X server's present word on a scancode (1 down, 0 up, -1 cannot tell), used in place
// of asking it; null restores asking.
using KeystateQuery = int (*)(int scancode);
void keystate_set_query(KeystateQuery is_down_now);

// SDL's window-manager events on (each X event then comes through the event pump), or off, with
// everything learnt forgotten.
void keystate_start();
void keystate_stop();
// Forgets every key learnt and the test seam, watching on (a test's fresh start).
void keystate_forget();
// Every event the pump takes, in the order it takes them: the X server's key and keymap events
// behind SDL's window-manager events, and SDL's key-down that tells the X key code behind a scancode.
// The answers below are so of the moment in that order, never of a later one: the events still
// queued behind (the old window's, taken while the toggle made the new one) come in their turn.
void keystate_on_event(const SDL_Event &event);
// A key let go while no window of the game had the focus is heard of only with the keymap of the
// next focus: the X server is asked for the keys down now, and a key down by the events taken that it
// has up counts as let go, but only when no X event older than its answer still waits to be taken
// (the answer would run ahead of them). Between two pumps, while a key is held through the toggle.
void keystate_ask_server();
// 1 down, 0 up, -1 cannot tell (no X server, or the key was never seen going down in this run).
[[nodiscard]] int keystate_is_down(int scancode);
// How many times the X server has reported the key's release (its auto-repeat's release and press
// pairs left out, a release that reached no window of the game counted once the keymap it sends
// with the focus shows the key up), counting on from any value: a change between two looks means the
// key was let go in between, even if it is down again at both. -1 when it cannot tell.
[[nodiscard]] int keystate_release_count(int scancode);
