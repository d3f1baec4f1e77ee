// The text table and the built-in English error texts. The language list and the language files are
// empty until the languages module lands.
#include "engine/core/language.h"

#include "engine/core/app.h"

const char *text_table[TEXT_COUNT];

namespace {

struct BuiltinText {
    int slot;
    const char *text;
};

constexpr BuiltinText builtin_texts[] = {
    {TEXT_ERROR_TITLE, "Error"},
    {TEXT_ERROR_BASE + ERR_NOMEMORY, "Ran out of memory."},
    {TEXT_ERROR_BASE + ERR_ASSETS, "Could not load game assets."},
    {TEXT_ERROR_BASE + ERR_MOD, "Could not load mod \"{param}\"."},
    {TEXT_ERROR_BASE + ERR_PHYSFS, "Could not initialize PhysFS."},
    {TEXT_ERROR_BASE + ERR_NOLANGUAGES, "No languages listed."},
    {TEXT_ERROR_BASE + ERR_LANGUAGE, "Could not load language file \"{param}\"."},
    {TEXT_ERROR_BASE + ERR_UNKNOWN, "Unknown error."},
};

}  // namespace

void language_set_builtin_texts() {
    for (int slot = TEXT_ERROR_BASE; slot < TEXT_COUNT; slot++) text_table[slot] = nullptr;
    for (const BuiltinText &t : builtin_texts) text_table[t.slot] = t.text;
}

int language_list_load() { return 0; }
void language_list_free() {}
void language_load() {}
void language_unload() {
    for (const char *&slot : text_table) slot = nullptr;
    language_set_builtin_texts();
}
int language_count() { return 0; }
const char *language_code() { return ""; }
const char *language_file(int) { return ""; }
const char *language_name(int) { return ""; }
