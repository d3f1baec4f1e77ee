// Shared modules loaded at run time from the program's own folder, so that what only one rarely used
// window needs (the launcher's toolkit) costs a start that does not open it nothing.
#pragma once

#include <string>

struct PlatformModule;

// The folder of the running executable, ending in "/"; empty when it cannot be told.
std::string platform_program_dir();

// Loads the shared module at `path` with every symbol it needs bound now, so a broken module fails
// here and not halfway through a window. Null on failure, with the loader's reason in `error`.
PlatformModule *platform_module_open(const char *path, std::string *error);
// The address of the exported symbol `name`, or null when the module has none.
void *platform_module_symbol(PlatformModule *module, const char *name);
