// On Linux a program never owns a console window of its own: standard output and standard error stay
// as they were inherited, so there is nothing to release. The reader's lines go straight to the
// descriptor from a thread of their own (an outlet), never through stdio: a thread waiting on a full
// pipe would hold stdout's lock, and with it every exit's flush.
#include "engine/platform/console.h"

#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstring>

#include "engine/platform/outlet.h"

namespace {

struct ConsoleState {
    Outlet *output;
};

ConsoleState console;

// Until the reader takes it all, or goes away.
void write_all(const char *bytes, size_t size) {
    while (size > 0) {
        const ssize_t n = write(STDOUT_FILENO, bytes, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        bytes += n;
        size -= static_cast<size_t>(n);
    }
}

void write_line(void *, const char *text, int) {
    write_all(text, std::strlen(text));
    write_all("\n", 1);
}

constexpr OutletCalls line_calls = {.connect = nullptr, .deliver = write_line, .finish = nullptr};

}  // namespace

void platform_release_console() {}

void platform_ignore_closed_pipes() { std::signal(SIGPIPE, SIG_IGN); }

void console_output_start() {
    console_output_stop();
    console.output = outlet_start("reader-output", line_calls, nullptr, CONSOLE_BACKLOG_BYTES);
}

void console_output_line(const char *text) {
    if (console.output) {
        outlet_post(console.output, text, 0);
    } else {
        write_line(nullptr, text, 0);
    }
}

void console_output_stop() {
    outlet_stop(console.output);
    console.output = nullptr;
}

void console_output_settle() { outlet_settle(console.output); }
