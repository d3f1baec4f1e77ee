// Shared modules loaded at run time from the program's own folder, so that what only one rarely used
// window needs (the launcher's toolkit) costs a start that does not open it nothing.
#pragma once

#include <string>

struct PlatformModule;

// The folder of the running executable as an absolute path ending in "/"; empty when it cannot be
// told (no /proc, say). Every file the program takes from its own folder is found through this, and
// with an empty folder none is taken: a guess from the command line or the current folder could
// hand the game someone else's files.
std::string platform_program_dir();

// Test seam: the symbolic link read in place of the running executable's own (null restores it).
void platform_set_program_link(const char *link);

// Whether `path` is a regular file holding a whole ELF shared object for this machine: its header
// and program header table are sound and every loadable segment lies within the file. The loader
// maps those segments straight from the file, so a file cut off inside one (an interrupted install)
// would kill the program when the loader touches the missing part. False with the reason in `why`.
bool platform_module_check(const char *path, std::string *why);

// Loads the shared module at the absolute `path`, once platform_module_check accepts it, with every
// symbol it needs bound now, so a broken module fails here and not halfway through a window. A path
// that is not absolute is refused: the loader would search the library path and the current folder
// for it. Null on failure, with the reason in `error`.
PlatformModule *platform_module_open(const char *path, std::string *error);
// The address of the exported symbol `name`, or null when the module has none.
void *platform_module_symbol(PlatformModule *module, const char *name);
