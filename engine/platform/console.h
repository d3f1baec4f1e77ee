// The console the program was started from.
#pragma once

// A program started from a terminal keeps it, so the usage text and error lines stay visible.
void platform_release_console();
