// The console the program was started from, and the screen reader's lines on standard output.
#pragma once

#include <cstddef>

// A program started from a terminal keeps it, so the usage text and error lines stay visible.
void platform_release_console();

// A reader of the game's output that goes away (the end of a pipe, a speech service that stops)
// makes those writes fail, as any unchecked write may, instead of ending the game.
void platform_ignore_closed_pipes();

// How many bytes of lines wait for a reader of standard output that has stopped reading, besides
// the newest line; older ones are dropped.
constexpr size_t CONSOLE_BACKLOG_BYTES = 64 * 1024;

// Starts the thread that writes the lines to standard output, so that a reader that stops reading
// (a full pipe) never holds the game. Without a thread the lines are written at once.
void console_output_start();
// `text` and a newline, written as soon as the reader takes them.
void console_output_line(const char *text);
// Writes what waits, as long as the reader takes it, and ends the thread.
void console_output_stop();
// Test seam: waits, without a bound, until every line so far is written.
void console_output_settle();
