// The language list, the chosen language's texts in the fixed text table, and the built-in English
// texts of the fatal errors that can strike before any language file is loaded.
#pragma once

constexpr int TEXT_COUNT = 390;
constexpr int TEXT_ERROR_TITLE = 355;
// The message of fatal error code c is in slot TEXT_ERROR_BASE + c.
constexpr int TEXT_ERROR_BASE = 356;

// Slot texts (UTF-8), null while empty.
extern const char *text_table[TEXT_COUNT];

// Clears the error slots and installs the built-in English texts.
void language_set_builtin_texts();
// Reads "system/languages"; returns the number of languages.
int language_list_load();
void language_list_free();
// Loads the chosen language's file into the text table (entry 0 when none is chosen).
void language_load();
void language_unload();
int language_count();
// The chosen entry's code (entry 0's when none is chosen).
const char *language_code();
// Entry `index`'s file name and display name; the index must be below the count.
const char *language_file(int index);
const char *language_name(int index);
