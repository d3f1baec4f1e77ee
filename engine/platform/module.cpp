// Run-time loading of our own shared modules. A module stays loaded until the program ends: the
// toolkit behind the launcher registers types and exit handlers that must outlive its last window.
#include "engine/platform/module.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>

std::string platform_program_dir() {
    char path[PATH_MAX];
    const ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return {};
    std::string dir(path, static_cast<size_t>(n));
    const size_t slash = dir.rfind('/');
    if (slash == std::string::npos) return {};
    dir.resize(slash + 1);
    return dir;
}

PlatformModule *platform_module_open(const char *path, std::string *error) {
    void *handle = dlopen(path, RTLD_NOW | RTLD_LOCAL);
    if (!handle && error) {
        const char *why = dlerror();
        *error = why ? why : path;
    }
    return static_cast<PlatformModule *>(handle);
}

void *platform_module_symbol(PlatformModule *module, const char *name) {
    return module ? dlsym(module, name) : nullptr;
}
