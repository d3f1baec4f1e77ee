// A fatal error's message box shown by a process started afresh (the game itself, in a mode that
// shows the box and nothing else): after a failure that may have come inside the window system's
// libraries, holding their locks, the failing process must not call into them again, and a process
// forked from it would inherit those locks held.
#pragma once

// The program that shows the box when started with the arguments below, and the name it is started
// under (its first argument, and the name task lists show); the game's main names itself, under the
// name it was started by. None (the tests' programs): no box comes from another process. Keeps a
// little address space aside for starting it.
void message_box_set_program(const char *path, const char *name);

// Whether `argv` asks this process only to show a box; the game's main asks first thing.
[[nodiscard]] bool message_box_requested(int argc, char **argv);
// Shows the box that `argv` asks for, holding none of the files or streams of the process that
// started it; returns the exit status (0 when the box was shown).
[[nodiscard]] int message_box_run(int argc, char **argv);

// Starts the program showing `message` under `title`, as a process of its own that outlives the
// caller (the box stays until the player closes it). Allocates nothing. False when no program is
// set, no display is named, or the process could not start.
bool message_box_start(const char *title, const char *message);
