// Empty until the INI store module lands.
#include "engine/core/ini.h"

#include <cstdlib>

IniFile *ini_new() { return static_cast<IniFile *>(std::calloc(1, sizeof(IniFile))); }
const char *ini_get(const IniFile *, const char *, const char *, const char *fallback) {
    return fallback ? fallback : "";
}
void ini_set(IniFile *, const char *, const char *, const char *) {}
IniFile *ini_load(const char *) { return ini_new(); }
int ini_save(const char *, const IniFile *) { return -1; }
void ini_free(IniFile *store) { std::free(store); }
