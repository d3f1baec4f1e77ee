// Preloaded into a child of the start-up benchmark: at the first SDL_RenderPresent it lets the real
// present run, writes the monotonic clock (nanoseconds, 8 bytes) to the file descriptor named by
// VEK_PRESENT_FD and ends the process. The game and the bare program are timed through the same seam,
// and neither carries any code for it.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <ctime>

extern "C" __attribute__((visibility("default"))) void SDL_RenderPresent(SDL_Renderer *renderer) {
    using PresentFn = void (*)(SDL_Renderer *);
    const auto real = reinterpret_cast<PresentFn>(dlsym(RTLD_NEXT, "SDL_RenderPresent"));
    if (real) real(renderer);
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    const int64_t ns = static_cast<int64_t>(now.tv_sec) * 1000000000 + now.tv_nsec;
    if (const char *fd = std::getenv("VEK_PRESENT_FD")) {
        if (write(std::atoi(fd), &ns, sizeof ns) != static_cast<ssize_t>(sizeof ns)) _exit(3);
    }
    _exit(0);
}
