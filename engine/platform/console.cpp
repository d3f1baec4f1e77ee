// On Linux a program never owns a console window of its own: standard output and standard error stay
// as they were inherited, so there is nothing to release.
#include "engine/platform/console.h"

#include <csignal>

void platform_release_console() {}

void platform_ignore_closed_pipes() { std::signal(SIGPIPE, SIG_IGN); }
