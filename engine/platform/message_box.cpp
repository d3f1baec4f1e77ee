// The message box of a fatal error from a process of its own.
#include "engine/platform/message_box.h"

#include <SDL.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/mman.h>
#include <sys/prctl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

extern char **environ;

namespace {

constexpr const char *BOX_ARGUMENT = "--fatal-message-box";
constexpr int BOX_ARGUMENTS = 4;  // the program, the mode, the title and the message
// The process is started with a stack of its own, mapped for the start (its arguments and some
// 32 KiB): when the address space ran out, this much is given back for it.
constexpr size_t START_RESERVE_BYTES = 256 * 1024;

struct MessageBoxState {
    const char *program;
    const char *name;
    void *reserve;
};

MessageBoxState box;

bool named(const char *variable) {
    const char *value = std::getenv(variable);
    return value && *value;
}

}  // namespace

void message_box_set_program(const char *path, const char *name) {
    box.program = path;
    box.name = name && *name ? name : path;
    if (path && !box.reserve) {
        void *reserve =
            mmap(nullptr, START_RESERVE_BYTES, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        box.reserve = reserve == MAP_FAILED ? nullptr : reserve;
    }
}

bool message_box_requested(int argc, char **argv) {
    return argc == BOX_ARGUMENTS && std::strcmp(argv[1], BOX_ARGUMENT) == 0;
}

int message_box_run(int argc, char **argv) {
    // The box may stay up long after the game ended: whoever reads the game's output or waits for
    // its files must not wait for the box as well.
    const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
    if (null >= 0) {
        for (int fd = 0; fd <= 2; fd++) dup2(null, fd);
    }
    close_range(3, ~0U, 0);
    if (!message_box_requested(argc, argv)) return 2;
    // A task list shows the name of the file started ("exe" for the running program's link), not the
    // name it was given: the box takes the game's.
    const char *name = std::strrchr(argv[0], '/');
    prctl(PR_SET_NAME, name ? name + 1 : argv[0], 0, 0, 0);
    return SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, argv[2], argv[3], nullptr) == 0 ? 0 : 1;
}

bool message_box_start(const char *title, const char *message) {
    if (!box.program || !(named("DISPLAY") || named("WAYLAND_DISPLAY"))) return false;
    posix_spawnattr_t attributes;
    if (posix_spawnattr_init(&attributes) != 0) return false;
    // The failing thread's signal mask and the game's own dispositions are no business of the box.
    sigset_t none;
    sigemptyset(&none);
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    sigaddset(&defaults, SIGALRM);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    // A session of its own: the box outlives the game, and a terminal's signals to the game's
    // group leave it alone.
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSID);
    char *argv[] = {const_cast<char *>(box.name), const_cast<char *>(BOX_ARGUMENT), const_cast<char *>(title),
                    const_cast<char *>(message), nullptr};
    if (box.reserve) {
        munmap(box.reserve, START_RESERVE_BYTES);
        box.reserve = nullptr;
    }
    pid_t pid = 0;
    const int rc = posix_spawn(&pid, box.program, nullptr, &attributes, argv, environ);
    posix_spawnattr_destroy(&attributes);
    return rc == 0;
}
