// The text table and its filling from a language file, the language list of "system/languages", and
// the built-in English texts for the fatal errors that can strike before a language is loaded.
#include "engine/core/language.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "engine/core/app.h"
#include "engine/core/ini.h"
#include "engine/core/settings.h"
#include "engine/core/strlist.h"
#include "engine/core/vfs.h"

// Each slot borrows its string: from the loaded language file (language.store), from a built-in or
// fallback literal, or none. Freeing the store leaves slots pointing into freed memory, so every
// path that frees it also clears the table.
const char *text_table[TEXT_COUNT];

namespace {

// One row of text_keys: the INI section and key whose value fills the slot of the same index. A
// row with a null section is never looked up, so its slot keeps whatever the built-in texts gave
// it, or null.
struct TextKey {
    const char *section;
    const char *key;
};

// One row per slot, in slot order; a key may fill more than one slot.
constexpr TextKey text_keys[] = {
    {"launcher", "play"},
    {"launcher", "settings"},
    {"launcher", "accessibility"},
    {"launcher", "modding"},
    {"launcher", "playvek"},
    {"launcher", "playminivek"},
    {"launcher", "manual"},
    {"launcher", "saves"},
    {"launcher", "quit"},
    {"launcher", "set_fullscreen"},
    {"launcher", "set_software"},
    {"launcher", "set_nosound"},
    {"launcher", "set_nojoystick"},
    {"launcher", "reader"},
    {"launcher", "reader_disabled"},
    {"launcher", "reader_sapi"},
    {"launcher", "reader_clipboard"},
    {"launcher", "reader_titlebar"},
    {"launcher", "audiovideo"},
    {"launcher", "onesw"},
    {"launcher", "onesw_enable"},
    {"launcher", "onesw_tap"},
    {"launcher", "onesw_menu"},
    {"launcher", "onesw_fivetap"},
    {"launcher", "onesw_comment"},
    {"launcher", "mod_list"},
    {"launcher", "mod_add"},
    {"launcher", "mod_remove"},
    {"launcher", "mod_args"},
    {"ingame", "demo"},
    {"ingame", "pause"},
    {"ingame", "paused"},
    {"ingame", "continue"},
    {"ingame", "restart"},
    {"ingame", "quit"},
    {"tally", "title"},
    {"tally", "enemy"},
    {"tally", "items"},
    {"tally", "special"},
    {"tally", "total"},
    {"tally", "time"},
    {"logo", "name"},
    {"title", "copyright"},
    {"title", "start"},
    {"title", "editor"},
    {"title", "options"},
    {"title", "quit"},
    {"saveselect", "select"},
    {"saveselect", "cancel"},
    {"saveselect", "level"},
    {"saveselect", "bonuslevel"},
    {"saveselect", "cutscene"},
    {"options", "options"},
    {"options", "gameplay"},
    {"options", "video"},
    {"options", "sound"},
    {"options", "keyboard"},
    {"options", "joystick"},
    {"options", "mouse"},
    {"options", "back"},
    {"options_gameplay", "difficulty"},
    {"options_gameplay", "game_speed"},
    {"options_gameplay", "one_switch"},
    {"options_gameplay", "language"},
    {"options_gameplay", "easy"},
    {"options_gameplay", "normal"},
    {"options_gameplay", "hard"},
    {"options_gameplay", "enabled"},
    {"options_gameplay", "disabled"},
    {"oneswitch", "warning"},
    {"oneswitch", "text_1a"},
    {"oneswitch", "text_2a"},
    {"oneswitch", "text_3a"},
    {"oneswitch", "text_4a"},
    {"oneswitch", "text_5a"},
    {"oneswitch", "text_6a"},
    {"oneswitch", "text_7a"},
    {"oneswitch", "text_8a"},
    {"oneswitch", "text_1b"},
    {"oneswitch", "text_2b"},
    {"oneswitch", "text_3b"},
    {"oneswitch", "text_4b"},
    {"oneswitch", "text_5b"},
    {"oneswitch", "text_6b"},
    {"oneswitch", "text_7b"},
    {"oneswitch", "text_8b"},
    {"oneswitch", "ok"},
    {"oneswitch", "cancel"},
    {"options_video", "ratio"},
    {"options_video", "smaller"},
    {"options_video", "larger"},
    {"options_video", "fullscreen"},
    {"options_video", "vsync"},
    {"options_video", "filtering"},
    {"options_video", "contrast"},
    {"options_video", "background"},
    {"options_video", "dimbg"},
    {"options_video", "zoom"},
    {"options_video", "shaking"},
    {"options_video", "next"},
    {"options_video", "prev"},
    {"options_video", "enabled"},
    {"options_video", "disabled"},
    {"options_video", "low"},
    {"options_video", "medium"},
    {"options_video", "high"},
    {"options_video", "show"},
    {"options_video", "hide"},
    {"options_video", "dim"},
    {"options_video", "nodim"},
    {"options_video", "zoomed"},
    {"options_video", "nozoom"},
    {"options_sound", "play_sound"},
    {"options_sound", "prev_sound"},
    {"options_sound", "next_sound"},
    {"options_sound", "bgm_volume"},
    {"options_sound", "sfx_volume"},
    {"options_sound", "stereo"},
    {"options_sound", "reverse"},
    {"options_sound", "enabled"},
    {"options_sound", "disabled"},
    {"options_sound", "normal"},
    {"options_sound", "reversed"},
    {"sound_test", "silence"},
    {"sound_test", "virtual"},
    {"sound_test", "park"},
    {"sound_test", "sewer"},
    {"sound_test", "harbor"},
    {"sound_test", "desert"},
    {"sound_test", "cave"},
    {"sound_test", "factory"},
    {"sound_test", "carnival"},
    {"sound_test", "boss"},
    {"sound_test", "final_boss"},
    {"sound_test", "cutscene"},
    {"sound_test", "cutscene_2"},
    {nullptr, nullptr},  // 136
    {"sound_test", "title"},
    {"sound_test", "menu"},
    {"sound_test", "ending"},
    {"sound_test", "invincibility"},
    {"sound_test", "finish"},
    {"sound_test", "trailer"},
    {"options_input", "run_left"},
    {"options_input", "run_right"},
    {"options_input", "crouch"},
    {"options_input", "look_up"},
    {"options_input", "jump"},
    {"options_input", "pause"},
    {"options_input", "button"},
    {"options_input", "axis_pos"},
    {"options_input", "axis_neg"},
    {"options_input", "axis_x_pos"},
    {"options_input", "axis_x_neg"},
    {"options_input", "axis_y_pos"},
    {"options_input", "axis_y_neg"},
    {"options_input", "hat_up"},
    {"options_input", "hat_down"},
    {"options_input", "hat_left"},
    {"options_input", "hat_right"},
    {"options_input", "dpad_up"},
    {"options_input", "dpad_down"},
    {"options_input", "dpad_left"},
    {"options_input", "dpad_right"},
    {"options_input", "press_key"},
    {"options_input", "press_joy"},
    {"options_mouse", "enable"},
    {"options_mouse", "yes"},
    {"options_mouse", "no"},
    {"options_mouse", "grid"},
    {"options_mouse", "show"},
    {"options_mouse", "hide"},
    {"options_mouse", "test"},
    {"options_mouse", "inc_x"},
    {"options_mouse", "dec_x"},
    {"options_mouse", "inc_y"},
    {"options_mouse", "dec_y"},
    {"editor", "new"},
    {"editor", "info"},
    {"editor", "load"},
    {"editor", "save"},
    {"editor", "play"},
    {"editor", "tilemap"},
    {"editor", "objects"},
    {"editor", "select"},
    {"editor", "undo"},
    {"editor", "redo"},
    {"editor", "help"},
    {"editor", "quit"},
    {"level_info", "level_theme"},
    {"level_themes", "virtual"},
    {"level_themes", "park"},
    {"level_themes", "sewer"},
    {"level_themes", "harbor"},
    {"level_themes", "desert"},
    {"level_themes", "cave"},
    {"level_themes", "factory"},
    {"level_themes", "carnival"},
    {"level_info", "map_size"},
    {"level_info", "top"},
    {"level_info", "bottom"},
    {"level_info", "left"},
    {"level_info", "right"},
    {"level_info", "current_size"},
    {"level_info", "new_size"},
    {"level_info", "apply"},
    {"level_info", "cancel"},
    {"file_select", "load_title"},
    {"file_select", "save_title"},
    {"file_select", "load"},
    {"file_select", "save"},
    {"file_select", "cancel"},
    {"file_select", "mydoc"},
    {nullptr, nullptr},  // 213
    {"tile_select", "tile"},
    {"tile_select", "object"},
    {"collision_names", "type_00"},
    {"collision_names", "type_01"},
    {"collision_names", "type_02"},
    {"collision_names", "type_03"},
    {"collision_names", "type_04"},
    {"collision_names", "type_05"},
    {"collision_names", "type_06"},
    {"collision_names", "type_07"},
    {"collision_names", "type_08"},
    {"collision_names", "type_09"},
    {"collision_names", "type_0a"},
    {"collision_names", "type_0b"},
    {"collision_names", "type_0c"},
    {"collision_names", "type_0d"},
    {"collision_names", "type_0e"},
    {"collision_names", "type_0f"},
    {"object_names", "type_00"},
    {"object_names", "type_01"},
    {"object_names", "type_02"},
    {"object_names", "type_03"},
    {"object_names", "type_04"},
    {"object_names", "type_05"},
    {"object_names", "type_06"},
    {"object_names", "type_07"},
    {"object_names", "type_08"},
    {"object_names", "type_09"},
    {"object_names", "type_0a"},
    {"object_names", "type_0b"},
    {"object_names", "type_0c"},
    {"object_names", "type_0d"},
    {"object_names", "type_0e"},
    {"object_names", "type_0f"},
    {"object_names", "type_10"},
    {"object_names", "type_11"},
    {"object_names", "type_12"},
    {"object_names", "type_13"},
    {"object_names", "type_14"},
    {"object_names", "type_15"},
    {"object_names", "type_16"},
    {"object_names", "type_17"},
    {"object_names", "type_18"},
    {"object_names", "type_19"},
    {"object_names", "type_1a"},
    {"object_names", "type_1b"},
    {"object_names", "type_1c"},
    {"object_names", "type_1d"},
    {"object_names", "type_1e"},
    {"object_names", "type_1f"},
    {"object_names", "type_20"},
    {"object_names", "type_21"},
    {"object_names", "type_22"},
    {"object_names", "type_23"},
    {"object_names", "type_24"},
    {"object_names", "type_25"},
    {"object_names", "type_26"},
    {"object_names", "type_27"},
    {"object_names", "type_28"},
    {"object_names", "type_29"},
    {"object_names", "type_2a"},
    {"object_names", "type_2b"},
    {"object_names", "type_2c"},
    {"object_names", "type_2d"},
    {"object_names", "type_2e"},
    {"object_names", "type_2f"},
    {"object_names", "type_30"},
    {"object_names", "type_31"},
    {"object_names", "type_32"},
    {"object_names", "type_33"},
    {"object_names", "type_34"},
    {"object_names", "type_35"},
    {"object_names", "type_36"},
    {"object_names", "type_37"},
    {"object_names", "type_38"},
    {"object_names", "type_39"},
    {"object_names", "type_3a"},
    {"object_names", "type_3b"},
    {"object_names", "type_3c"},
    {"object_names", "type_3d"},
    {"object_names", "type_3e"},
    {"object_names", "type_3f"},
    {"object_names", "type_40"},
    {"object_names", "type_41"},
    {"object_names", "type_42"},
    {"object_names", "type_43"},
    {"object_names", "type_44"},
    {"object_groups", "items"},
    {"object_groups", "scenery"},
    {"object_groups", "enemies"},
    {"object_groups", "hazards"},
    {"object_groups", "switches"},
    {"editor_help", "title"},
    {"editor_help", "page"},
    {"editor_help", "scroll_1"},
    {"editor_help", "scroll_2"},
    {"editor_help", "fast_1"},
    {"editor_help", "fast_2"},
    {"editor_help", "draw_1"},
    {"editor_help", "draw_2"},
    {"editor_help", "erase_1"},
    {"editor_help", "erase_2"},
    {"editor_help", "copy_1"},
    {"editor_help", "copy_2"},
    {"editor_help", "start_1"},
    {"editor_help", "start_2"},
    {"editor_help", "flip_1"},
    {"editor_help", "flip_2"},
    {"editor_help", "select_1a"},
    {"editor_help", "select_2"},
    {"editor_help", "select_1b"},
    {"editor_help", "select_2b"},
    {"editor_help", "new_1"},
    {"editor_help", "new_2"},
    {"editor_help", "load_1"},
    {"editor_help", "load_2"},
    {"editor_help", "save_1"},
    {"editor_help", "save_2"},
    {"editor_help", "info_1"},
    {"editor_help", "info_2"},
    {"editor_help", "play_1"},
    {"editor_help", "play_2"},
    {"editor_help", "tilemap_1"},
    {"editor_help", "tilemap_2"},
    {"editor_help", "objects_1"},
    {"editor_help", "objects_2"},
    {"editor_help", "help_1"},
    {"editor_help", "help_2"},
    {"editor_help", "quit_1"},
    {"editor_help", "quit_2"},
    {"editor_error", "load_level"},
    {"editor_error", "save_level"},
    {nullptr, nullptr},  // 346
    {"editor_error", "press_key"},
    {"reader", "up"},
    {"reader", "down"},
    {"reader", "left"},
    {"reader", "right"},
    {"reader", "lclick"},
    {"reader", "mclick"},
    {"reader", "rclick"},
    {"error", "title"},
    {nullptr, nullptr},  // 356
    {"error", "nomemory"},
    {nullptr, nullptr},  // 358
    {nullptr, nullptr},  // 359
    {nullptr, nullptr},  // 360
    {nullptr, nullptr},  // 361
    {nullptr, nullptr},  // 362
    {"error", "initsdl"},
    {"error", "initvideo"},
    {"error", "updatevideo"},
    {"error", "initreader"},
    {"error", "badsavegame"},
    {"error", "loadfont"},
    {"error", "loadscenes"},
    {"error", "numscenes"},
    {"error", "loadlevel"},
    {"error", "loadleveled"},
    {"error", "loadcutscene"},
    {"error", "loadbg"},
    {"error", "badcommand"},
    {"error", "numargs"},
    {"error", "gfxsetid"},
    {"error", "animid"},
    {"error", "elementid"},
    {"error", "bgmid"},
    {"error", "sfxid"},
    {"error", "coordval"},
    {"error", "speedval"},
    {"error", "timerval"},
    {"error", "voiceid"},
    {"error", "filtertype"},
    {"error", "filelist"},
    {"error", "medialist"},
    {"error", "unknown"},
    {"options_input", "none"},
};
// Ties the table to the slot count, so a slot added without its row (or a row dropped) fails to
// compile. Rows must stay in slot order, because language_load and the two accessors index
// text_keys by slot number.
static_assert(sizeof(text_keys) / sizeof(text_keys[0]) == TEXT_COUNT);

// A built-in text is stored in text_table as the pointer itself, not a copy; the literals live as
// long as the program.
struct BuiltinText {
    int slot;
    const char *text;
};

// Installed before any language file is read, so a fatal error at start-up still has an English
// title and message. Where "{param}" appears, the fatal-error routine puts the error's parameter
// in its place.
constexpr BuiltinText builtin_texts[] = {
    {TEXT_ERROR_TITLE, "Error"},
    {TEXT_ERROR_NOMEMORY, "Ran out of memory."},
    {TEXT_ERROR_ASSETS, "Could not load game assets."},
    {TEXT_ERROR_MOD, "Could not load mod \"{param}\"."},
    {TEXT_ERROR_PHYSFS, "Could not initialize PhysFS."},
    {TEXT_ERROR_NOLANGUAGES, "No languages listed."},
    {TEXT_ERROR_LANGUAGE, "Could not load language file \"{param}\"."},
    {TEXT_ERROR_UNKNOWN, "Unknown error."},
};

// Opened through file_open_game_within with LANGUAGE_LIST_SIZE_MAX as its size cap.
constexpr const char *LANGUAGE_LIST_PATH = "system/languages";
// Shown for the launcher's audio/video entry when the language file leaves that text empty.
constexpr const char *AUDIO_MODE_FALLBACK = "Enable audio mode";
constexpr const char *INPUT_NONE_FALLBACK = "N/A";

// The language list and the loaded file. count never exceeds capacity. Each entry owns three
// strdup'd strings, released only by language_list_free. store is freed apart from the list, by
// language_load and language_unload.
struct LanguageState {
    LanguageEntry *entries;
    int count;
    int capacity;
    IniFile *store;  // the loaded language file, owner of the slot texts
};

// Static storage starts it at zero: no entries, no capacity, no store.
LanguageState language;

// Callers never get null back: a failed strdup goes to app_fatal_error, whose paths end the
// process instead of returning here.
char *copy_text(const char *text) {
    char *copy = strdup(text);
    if (!copy) app_fatal_error(ERR_NOMEMORY);
    return copy;
}

// Capacity doubles from 8 (0 → 8 → 16 → 32). The ninth entry finds count 8 equal to capacity 8, so
// it reallocs to 16 entries. A failed realloc leaves the old block as it was, and the error is
// fatal.
void list_append(const char *code, const char *file, const char *name) {
    if (language.count == language.capacity) {
        const int capacity = language.capacity ? language.capacity * 2 : 8;
        void *grown = std::realloc(language.entries, sizeof(LanguageEntry) * capacity);
        if (!grown) app_fatal_error(ERR_NOMEMORY);
        language.entries = static_cast<LanguageEntry *>(grown);
        language.capacity = capacity;
    }
    // The entry keeps copies of its own, not pointers into the split word list, which the caller
    // frees right after.
    language.entries[language.count++] = {copy_text(code), copy_text(file), copy_text(name)};
}

// Only three-word lines count. The name check lower-cases the word it examines, so the code, or the
// file name when the code fails, is stored in lower case.
void list_take_line(const char *line) {
    // A line that cannot be split is skipped, not treated as an error.
    StrList *words = strlist_split(line);
    if (!words) return;
    if (words->count == 3 && (word_is_name(words->items[0]) || word_is_name(words->items[1])))
        list_append(words->items[0], words->items[1], words->items[2]);
    strlist_free(words);
}

// Any settings.language outside 0..count-1 picks entry 0. For example, -1 (none chosen) gives 0,
// and 5 with three entries also gives 0. It needs count > 0, because entries[0] is read;
// language_load and language_code check that first.
const LanguageEntry &chosen_entry() {
    const int index = settings.language;
    return language.entries[index >= 0 && index < language.count ? index : 0];
}

// Nulls the built-in error texts too, so language_set_builtin_texts must run after it.
void clear_slots() {
    for (const char *&slot : text_table) slot = nullptr;
}

IniFile *load_file(const LanguageEntry &entry) {
    char path[512];
    std::snprintf(path, sizeof path, "languages/%s.ini", entry.file);
    return ini_load(path);
}

}  // namespace

// Null for a slot out of range and for a placeholder row, which tells a caller that the slot has
// no key.
const char *language_slot_section(int slot) {
    return slot >= 0 && slot < TEXT_COUNT ? text_keys[slot].section : nullptr;
}

const char *language_slot_key(int slot) { return slot >= 0 && slot < TEXT_COUNT ? text_keys[slot].key : nullptr; }

// Clearing the whole error range first means an error slot without a built-in text ends up null,
// not left with a text from a previous file. compose_message then prints the bare "(error code N)"
// form for it. The title slot lies below the range and is simply overwritten.
void language_set_builtin_texts() {
    for (int slot = TEXT_ERROR_BASE; slot <= TEXT_ERROR_UNKNOWN; slot++) text_table[slot] = nullptr;
    for (const BuiltinText &t : builtin_texts) text_table[t.slot] = t.text;
}

// The old list is freed first, so a second call replaces the list instead of appending to it. Each
// line is freed once it is taken. The function returns only when at least one language was listed;
// otherwise the fatal error ends the program.
int language_list_load() {
    language_list_free();
    if (FileHandle *file = file_open_game_within(LANGUAGE_LIST_PATH, LANGUAGE_LIST_SIZE_MAX)) {
        while (char *line = file_read_line(file)) {
            list_take_line(line);
            std::free(line);
        }
        // A list that cannot be read whole reads as empty, like one that cannot be opened.
        if (file_read_failed(file)) language_list_free();
        (void)file_close(file);
    }
    if (language.count == 0) app_fatal_error(ERR_NOLANGUAGES);
    return language.count;
}

// On an empty list the loop does nothing and free(nullptr) does nothing, so repeated calls are
// harmless. The reset fields leave the state as it was before any load.
void language_list_free() {
    for (int i = 0; i < language.count; i++) {
        std::free(language.entries[i].code);
        std::free(language.entries[i].file);
        std::free(language.entries[i].name);
    }
    std::free(language.entries);
    language.entries = nullptr;
    language.count = 0;
    language.capacity = 0;
}

// The order matters. The old store is freed, then the slots that pointed into it are cleared, then
// the built-in texts go in. A fatal error met while loading (the one below included) therefore
// still has English text and no dangling slot.
void language_load() {
    if (language.store) {
        ini_free(language.store);
        language.store = nullptr;
    }
    clear_slots();
    language_set_builtin_texts();
    // With no list loaded, only the built-in texts remain.
    if (language.count == 0) return;

    const LanguageEntry &entry = chosen_entry();
    IniFile *store = load_file(entry);
    // The chosen file failing falls back to entry 0's file. If both fail, the error names the
    // chosen file. That name lives in the list that shut-down frees, which is why the fatal
    // routine composes its message before shutting down.
    if (!store) store = load_file(language.entries[0]);
    if (!store) app_fatal_error(ERR_LANGUAGE, entry.file);
    language.store = store;

    // Every slot with a row is overwritten here, the built-in error texts included, so from now on
    // those slots show the language file's text.
    for (int slot = 0; slot < TEXT_COUNT; slot++) {
        const TextKey &k = text_keys[slot];
        if (k.section) text_table[slot] = ini_get(store, k.section, k.key, nullptr);
    }
    // The fallback is a literal, not a string owned by the store.
    if (text_table[TEXT_LAUNCHER_AUDIOVIDEO][0] == '\0') text_table[TEXT_LAUNCHER_AUDIOVIDEO] = AUDIO_MODE_FALLBACK;
    // A language file made before the unbound input had a text of its own shows what the game showed.
    if (text_table[TEXT_OPTIONS_INPUT_NONE][0] == '\0') text_table[TEXT_OPTIONS_INPUT_NONE] = INPUT_NONE_FALLBACK;
}

// Leaves the language list in place. The built-in texts come back so that a fatal error after
// unloading still has a title and a message.
void language_unload() {
    if (language.store) {
        ini_free(language.store);
        language.store = nullptr;
    }
    clear_slots();
    language_set_builtin_texts();
}

int language_count() { return language.count; }

// An empty string when no list is loaded; otherwise the code of the entry chosen_entry picks, with
// entry 0 standing in for an invalid choice.
const char *language_code() { return language.count ? chosen_entry().code : ""; }

// The returned string belongs to the list and is freed by language_list_free or by the next
// language_list_load.
const char *language_file(int index) { return language.entries[index].file; }

const char *language_name(int index) { return language.entries[index].name; }
