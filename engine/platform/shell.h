// Running another program on the desktop (opening a folder in the file manager).
#pragma once

// Starts `program` with `argument` as its one argument, directly and never through a shell, with
// standard input from /dev/null, and reaps it. Returns its exit status, or -1 when it could not run.
int app_shell_run_quoted(const char *program, const char *argument);

// The desktop's program for opening a folder.
constexpr const char *PLATFORM_FILE_MANAGER = "xdg-open";
