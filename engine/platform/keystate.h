// Which keys the window system itself has down, for keys whose release a window made anew may have
// lost: when the fullscreen toggle destroys the old window, SDL lets go of every key it had down and
// then ignores the real release of such a key, so only the X server can still tell whether it is held.
#pragma once

// Answers for one SDL scancode: 1 down, 0 up, -1 cannot tell (no X server, or the key was never seen
// going down in this run).
using KeystateQuery = int (*)(int scancode);

// Starts watching SDL's events for the X key codes behind the scancodes; the X library is loaded at
// run time, so a machine or video driver without it still starts (every answer is then -1).
void keystate_start();
void keystate_stop();
[[nodiscard]] int keystate_is_down(int scancode);
// How many times the X server has reported the key's release to our windows (its auto-repeat's
// release and press pairs left out), counting on from any value: a change between two looks means
// the key was let go in between, even if it is down again at both. -1 when it cannot tell.
[[nodiscard]] int keystate_release_count(int scancode);

// Test seam: queries used in place of the X server's (null restores them).
void keystate_set_query(KeystateQuery is_down, KeystateQuery release_count = nullptr);
