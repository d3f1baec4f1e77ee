// The console the program was started from.
#pragma once

// A program started from a terminal keeps it, so the usage text and error lines stay visible.
void platform_release_console();

// A reader of the game's output that goes away (the end of a pipe, a speech service that stops)
// makes those writes fail, as any unchecked write may, instead of ending the game.
void platform_ignore_closed_pipes();
