// The settings record, its built-in values, and the settings file "savedata/options.ini": every key
// read through one table of rows, keys that the command line gave left alone, and the file written
// back in a fixed order.
//
// Two things the file keeps beyond the record: a language file name that no entry of the language
// list matches (a mod's language, listed only once the mods are mounted) is written back unchanged
// instead of being dropped; and OPT_ bits that a failing device set for this run only
// (`settings_runtime_overrides`) are never written as the player's choice.
#include "engine/core/settings.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "engine/core/ini.h"
#include "engine/core/language.h"
#include "engine/media/input.h"

// The global record itself, not a copy: settings_defaults fills it, and settings_load,
// settings_load_launcher and settings_save read and write its fields directly through the member
// pointers in the tables below.
Settings settings;
// settings_defaults sets this to 0, and settings_save masks these bits out of `overrides` before
// writing the [launcher] keys.
uint8_t settings_runtime_overrides = 0;

namespace {

// settings_load and settings_load_launcher each parse this file into their own IniFile.
// settings_save builds a fresh store and saves it back to the same path.
constexpr const char *OPTIONS_PATH = "savedata/options.ini";

// settings_defaults resets this state and settings_load fills it. settings_save reads it back, so
// an unknown language name survives a load and save as long as `language` stays -1.
struct SettingsFileState {
    // The language file name read from the file when no listed language carries it.
    std::string unmatched_language;
};

SettingsFileState file_state;

// ---- value tables

struct Name {
    const char *text;
    int value;
};

// Matched with strcmp, so case counts: "Yes" or "TRUE" is not found, and the row takes its
// default. settings_save writes only "yes" and "no".
constexpr Name BOOLEAN_NAMES[] = {
    {"1", 1}, {"yes", 1}, {"enable", 1}, {"enabled", 1}, {"true", 1},
    {"0", 0}, {"no", 0},  {"disable", 0}, {"disabled", 0}, {"false", 0},
};
constexpr Name DIFFICULTY_NAMES[] = {{"easy", 0}, {"normal", 1}, {"hard", 2}};
// The values follow the GameSpeed order, so "100%" gives 4, which is SPEED_100.
constexpr Name SPEED_NAMES[] = {{"25%", 0},  {"37.5%", 1}, {"50%", 2},  {"75%", 3}, {"100%", 4},
                                {"125%", 5}, {"150%", 6},  {"175%", 7}, {"200%", 8}};
// Each value has two names. name_of returns the first, so a contrast read as "normal" is written
// back as "100%".
constexpr Name CONTRAST_NAMES[] = {{"50%", 0}, {"75%", 1},    {"100%", 2},   {"150%", 3},    {"200%", 4},
                                   {"low", 0}, {"midlow", 1}, {"normal", 2}, {"midhigh", 3}, {"high", 4}};
constexpr Name READER_NAMES[] = {{"none", 0}, {"native", 1}, {"clipboard", 2}, {"titlebar", 3}, {"stdout", 4}};
constexpr Name TIMING_NAMES[] = {{"auto", 0}, {"speed", 1}, {"power", 2}};

// Keeps a table's length next to its pointer, so name_lookup and name_of can walk any of the
// tables above. table_of takes the length from the array type.
struct NameTable {
    const Name *names;
    int count;
};

template <int N>
constexpr NameTable table_of(const Name (&names)[N]) {
    return {names, N};
}

// The value of `text` in the table, or -1.
int name_lookup(NameTable table, const char *text) {
    // A linear strcmp scan. -1 cannot clash with a real value, since every value in the tables is
    // 0 or above.
    for (int i = 0; i < table.count; i++) {
        if (std::strcmp(table.names[i].text, text) == 0) return table.names[i].value;
    }
    return -1;
}

// The first name carrying `value`, or null.
const char *name_of(NameTable table, int value) {
    // Returns the first match, which decides which spelling settings_save writes when a value has
    // several names.
    for (int i = 0; i < table.count; i++) {
        if (table.names[i].value == value) return table.names[i].text;
    }
    return nullptr;
}

// ---- the keys of the file

// A key skipped while the command line holds its value.
constexpr uint8_t NO_MARK = 0;

// One row per yes/no key. `field` points at a Settings member and `bit` is the flag inside it.
// `on_by_default` applies when the text is missing or not in BOOLEAN_NAMES. A nonzero `mark` is an
// OVR_ bit: while that bit is set in `overrides`, settings_load skips the row.
struct BoolKey {
    const char *section;
    const char *key;
    uint8_t Settings::*field;
    uint8_t bit;
    bool on_by_default;
    uint8_t mark;
};

// settings_load walks every row in order. settings_save finds rows by section and key through
// bool_key, so each pair it writes must appear here.
constexpr BoolKey BOOL_KEYS[] = {
    {"one_switch", "enabled", &Settings::one_switch_flags, ONE_SWITCH_ENABLED, false, OVR_ONE_SWITCH},
    {"mouse_switch", "enabled", &Settings::mouse_switch_flags, MOUSE_SWITCH_ENABLED, false, OVR_MOUSE_SWITCH},
    {"mouse_switch", "grid", &Settings::mouse_switch_flags, MOUSE_SWITCH_GRID, true, NO_MARK},
    {"video", "fullscreen", &Settings::video_flags, VIDEO_FULLSCREEN, false, OVR_FULLSCREEN},
    {"video", "vsync", &Settings::video_flags, VIDEO_VSYNC, false, NO_MARK},
    {"video", "filter", &Settings::video_flags, VIDEO_FILTER, false, NO_MARK},
    {"video", "background", &Settings::video_flags, VIDEO_BACKGROUND, true, NO_MARK},
    {"video", "darkbg", &Settings::video_flags, VIDEO_DARKBG, false, NO_MARK},
    {"video", "zoom", &Settings::video_flags, VIDEO_ZOOM, false, NO_MARK},
    {"video", "shaking", &Settings::video_flags, VIDEO_SHAKING, true, NO_MARK},
    {"advanced", "lcdfix", &Settings::video_flags, VIDEO_LCDFIX, false, NO_MARK},
    {"sound", "stereo", &Settings::sound_flags, SOUND_STEREO, true, NO_MARK},
    {"sound", "reverse", &Settings::sound_flags, SOUND_REVERSE, false, NO_MARK},
};

enum IntRule : int {
    INT_PLAIN,       // strtol, clamped to the int range
    INT_VOLUME,      // plain, then clamped to 0..100
    INT_DELAY,       // the digits at its start; 0 becomes 1
    INT_HALF_SIZE,   // plain, halved; below 1 becomes 1
};

// Each row sets exactly one of field32 and field8, and settings_load writes through whichever one
// is non-null. These rows have no mark, so every load overwrites their fields.
struct IntKey {
    const char *section;
    const char *key;
    int32_t Settings::*field32;
    uint8_t Settings::*field8;
    IntRule rule;
    int fallback;
};

constexpr IntKey INT_KEYS[] = {
    {"one_switch", "tap_delay", &Settings::tap_delay, nullptr, INT_DELAY, 9},
    {"one_switch", "fivetap_delay", &Settings::fivetap_delay, nullptr, INT_DELAY, 30},
    {"one_switch", "menu_delay", &Settings::menu_delay, nullptr, INT_DELAY, 60},
    {"mouse_switch", "x", &Settings::mouse_switch_x, nullptr, INT_HALF_SIZE, 60},
    {"mouse_switch", "y", &Settings::mouse_switch_y, nullptr, INT_HALF_SIZE, 60},
    {"video", "width", &Settings::width, nullptr, INT_PLAIN, 0},
    {"video", "height", &Settings::height, nullptr, INT_PLAIN, 0},
    {"video", "monitor", &Settings::monitor, nullptr, INT_PLAIN, 0},
    {"sound", "bgm_volume", nullptr, &Settings::bgm_volume, INT_VOLUME, 70},
    {"sound", "sfx_volume", nullptr, &Settings::sfx_volume, INT_VOLUME, 70},
};

// `fallback` applies when the text is missing or is not a name in `names`. `mark` works as it does
// in BoolKey.
struct EnumKey {
    const char *section;
    const char *key;
    int32_t Settings::*field32;
    uint8_t Settings::*field8;
    NameTable names;
    int fallback;
    uint8_t mark;
};

// enum_key matches on the key alone, so each key must be unique in this table whatever its section
// ("type" lives in [reader]).
const EnumKey ENUM_KEYS[] = {
    {"gameplay", "difficulty", &Settings::difficulty, nullptr, table_of(DIFFICULTY_NAMES), DIFFICULTY_NORMAL, NO_MARK},
    {"gameplay", "speed", nullptr, &Settings::speed, table_of(SPEED_NAMES), SPEED_100, NO_MARK},
    {"video", "contrast", &Settings::contrast, nullptr, table_of(CONTRAST_NAMES), CONTRAST_NORMAL, OVR_CONTRAST},
    {"reader", "type", &Settings::reader_type, nullptr, table_of(READER_NAMES), READER_NONE, OVR_READER},
    {"advanced", "timing", &Settings::timing, nullptr, table_of(TIMING_NAMES), TIMING_AUTO, NO_MARK},
};

// The binding keys in file order, with the action and slot each names.
struct BindingKey {
    const char *key;
    int action;
    int slot;
};

// The first KEYBOARD_BINDING_KEYS rows are read and written under [keyboard]; all twelve rows are
// read and written under [joystick]. settings_save follows this row order.
constexpr BindingKey BINDING_KEYS[] = {
    {"up_1", ACTION_UP, 0},       {"up_2", ACTION_UP, 1},       {"down_1", ACTION_DOWN, 0},
    {"down_2", ACTION_DOWN, 1},   {"left_1", ACTION_LEFT, 0},   {"left_2", ACTION_LEFT, 1},
    {"right_1", ACTION_RIGHT, 0}, {"right_2", ACTION_RIGHT, 1}, {"jump_1", ACTION_JUMP, 0},
    {"jump_2", ACTION_JUMP, 1},   {"pause_1", ACTION_PAUSE, 0}, {"pause_2", ACTION_PAUSE, 1},
};
// This works only while both pause rows come last. Keyboard pause bindings are never read from or
// written to the file.
constexpr int KEYBOARD_BINDING_KEYS = 10;  // the pause slots are not in [keyboard]
static_assert(sizeof(BINDING_KEYS) / sizeof(BINDING_KEYS[0]) == 12);

// settings_load_launcher changes a bit only when the key holds a known boolean name; otherwise the
// bit keeps whatever it held before.
struct LauncherKey {
    const char *key;
    uint8_t Settings::*field;
    uint8_t bit;
};

constexpr LauncherKey LAUNCHER_KEYS[] = {
    {"software", &Settings::overrides, OPT_SOFTWARE},
    {"nosound", &Settings::overrides, OPT_NO_SOUND},
    {"nojoystick", &Settings::overrides, OPT_NO_JOYSTICK},
    {"nojoyaxis", &Settings::flags, FLAG_NO_JOYSTICK_AXIS},
};

// ---- reading numbers

int clamp_long(long v) {
    // long can be wider than int, so strtol may return more than an int holds. Such values are
    // pinned to the limits: "9999999999" gives INT_MAX.
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

int parse_int(const char *text) {
    errno = 0;
    // strtol takes leading blanks and a sign and ignores trailing text: " 42px" gives 42, and
    // "abc" gives 0.
    return clamp_long(std::strtol(text, nullptr, 10));
}

// The decimal digits at the start, never negative.
int parse_leading_digits(const char *text) {
    long v = 0;
    // Stops at the first non-digit, so a leading sign or blank gives 0. Returns INT_MAX as soon as
    // the value passes it.
    for (const char *p = text; *p >= '0' && *p <= '9'; p++) {
        v = v * 10 + (*p - '0');
        if (v > INT_MAX) return INT_MAX;
    }
    return static_cast<int>(v);
}

int read_int_key(const IniFile *store, const IntKey &k) {
    // Sixteen bytes hold any int in decimal, with its sign. A missing key yields this fallback
    // text, which then goes through the same rule as file text. So the fallback is in file units:
    // a mouse-switch 60 ends as 30.
    char fallback[16];
    std::snprintf(fallback, sizeof fallback, "%d", k.fallback);
    const char *text = ini_get(store, k.section, k.key, fallback);
    switch (k.rule) {
    case INT_PLAIN:
        return parse_int(text);
    case INT_VOLUME: {
        const int v = parse_int(text);
        // Example: 150 gives 100 and -3 gives 0, so the result always fits the uint8_t volume
        // fields.
        return v < 0 ? 0 : (v > 100 ? 100 : v);
    }
    case INT_DELAY: {
        const int v = parse_leading_digits(text);
        // Example: "12ms" gives 12, while "0" and "-5" both read as 0 and become 1.
        return v == 0 ? 1 : v;
    }
    case INT_HALF_SIZE: {
        // Example: "61" gives 30. "1" gives 0 and "-10" gives -5, and both become 1.
        const int v = parse_int(text) / 2;
        return v < 1 ? 1 : v;
    }
    }
    // Reached only for a rule value outside IntRule.
    return k.fallback;
}

// ---- writing

void set_int(IniFile *store, const char *section, const char *key, int value) {
    char text[16];
    std::snprintf(text, sizeof text, "%d", value);
    ini_set(store, section, key, text);
}

void set_bool(IniFile *store, const char *section, const char *key, bool on) {
    ini_set(store, section, key, on ? "yes" : "no");
}

void set_enum(IniFile *store, const char *section, const char *key, NameTable names, int value) {
    // A value with no name in the table writes no key, so the next load takes the row's fallback.
    if (const char *name = name_of(names, value)) ini_set(store, section, key, name);
}

// An unknown pair returns the first row, which reads the one_switch bit. Every call in
// settings_save names a pair that is in the table.
const BoolKey &bool_key(const char *section, const char *key) {
    for (const BoolKey &k : BOOL_KEYS) {
        if (std::strcmp(k.section, section) == 0 && std::strcmp(k.key, key) == 0) return k;
    }
    return BOOL_KEYS[0];
}

void write_bool(IniFile *store, const char *section, const char *key) {
    const BoolKey &k = bool_key(section, key);
    // Writes whatever bit the field holds now, including a value that came from the command line.
    set_bool(store, section, key, (settings.*k.field & k.bit) != 0);
}

const EnumKey &enum_key(const char *key) {
    for (const EnumKey &k : ENUM_KEYS) {
        if (std::strcmp(k.key, key) == 0) return k;
    }
    return ENUM_KEYS[0];
}

void write_enum(IniFile *store, const char *key) {
    const EnumKey &k = enum_key(key);
    // Reads whichever member pointer the row sets; a uint8_t value widens to int.
    const int value = k.field32 ? settings.*k.field32 : settings.*k.field8;
    set_enum(store, k.section, k.key, k.names, value);
}

// The cast to unsigned char is needed because isspace is undefined for negative char values other
// than EOF.
bool is_blank(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

// Splits `text` into at most `max` words at blanks; returns the count.
int split_words(const char *text, std::string *words, int max) {
    // `words` must hold at least `max` strings. Text after the max-th word is not read: "axis 3
    // pos extra" with max 3 gives axis, 3 and pos.
    int count = 0;
    const char *p = text;
    while (*p && count < max) {
        while (*p && is_blank(*p)) p++;
        if (!*p) break;
        const char *start = p;
        while (*p && !is_blank(*p)) p++;
        words[count++].assign(start, static_cast<size_t>(p - start));
    }
    return count;
}

// A binding index: decimal from the start of the word, 0 to 255; -1 when out of range.
int binding_index(const std::string &word) {
    // strtol stops at the first non-digit: "4x" gives 4, "x" gives 0, and "256" or "-1" give -1.
    const long v = std::strtol(word.c_str(), nullptr, 10);
    return v >= 0 && v <= 255 ? static_cast<int>(v) : -1;
}

}  // namespace

void settings_defaults() {
    Settings &s = settings;
    s.difficulty = DIFFICULTY_NORMAL;
    s.language = -1;
    s.speed = SPEED_100;
    s.one_switch_flags = 0;
    s.tap_delay = 9;
    s.fivetap_delay = 30;
    s.menu_delay = 60;
    s.mouse_switch_flags = MOUSE_SWITCH_GRID;
    s.mouse_switch_x = 30;
    s.mouse_switch_y = 30;
    s.width = 0;
    s.height = 0;
    s.video_flags = VIDEO_BACKGROUND | VIDEO_SHAKING;
    s.contrast = CONTRAST_NORMAL;
    s.monitor = 0;
    s.reader_type = READER_NONE;
    s.bgm_volume = 70;
    s.sfx_volume = 70;
    s.sound_flags = SOUND_STEREO;
    // Clears both slots of every action first. Only slot 0 then gets a key below, so every second
    // slot stays 0.
    for (auto &slots : s.key_bindings) slots[0] = slots[1] = 0;
    s.key_bindings[ACTION_LEFT][0] = 80;
    s.key_bindings[ACTION_RIGHT][0] = 79;
    s.key_bindings[ACTION_DOWN][0] = 81;
    s.key_bindings[ACTION_UP][0] = 82;
    s.key_bindings[ACTION_JUMP][0] = 44;
    s.key_bindings[ACTION_PAUSE][0] = 41;
    // JOY_DEFAULT has kind 0xFF, which joybind_write leaves out of the file.
    for (auto &slots : s.joy_bindings) slots[0] = slots[1] = JOY_DEFAULT;
    s.mode = 0;
    s.mode_ext &= static_cast<uint8_t>(~MODE_ATTRACT);
    s.timing = TIMING_AUTO;
    s.tweak_flags = TWEAK_SCORETALLY | TWEAK_REFILLHEALTH | TWEAK_POWERSHIELD;
    s.invincibilitytime = 1224;
    s.bluelimit = 99999999;
    s.player_speed = 640;
    s.player_accel = 32;
    s.player_climb_speed = 256;
    s.player_friction = 32;
    s.player_fast = 99999999;
    s.player_jump = 1600;
    s.player_weight = 48;
    s.player_height = 38;
    s.player_crouch = 22;
    s.forcepower = FORCE_NONE;
    s.ai_flags = AI_SHOWPOWER;
    // Puts AI_NORMAL in each kind's two-bit field at shift 1+2k. Together with AI_SHOWPOWER this
    // gives 0x001|0x002|0x008|0x020|0x080|0x200|0x800 = 0xAAB.
    for (int kind = 0; kind < AI_KIND_COUNT; kind++) s.ai_flags |= AI_NORMAL << ai_shift(kind);
    const uint32_t font[6] = {0xFFFFFF00, 0xFFFF0000, 0xFF000000, 0xFFFF0000, 0xFF000000, 0xFF000000};
    const uint32_t boxes[6] = {0xFFFFFF00, 0xFFFF0000, 0xFF000000, 0xFF000000, 0xFFFF0000, 0xFF000000};
    for (int i = 0; i < 6; i++) {
        s.font_colors[i] = font[i];
        s.box_colors[i] = boxes[i];
    }
    s.cheats = 0;
    s.extra_modes &= static_cast<uint8_t>(~(EXTRA_FORCE_VIRTUAL | EXTRA_CGA | EXTRA_BEEPER));
    s.color_filter = FILTER_NONE;
    s.overrides = 0;
    s.flags &= static_cast<uint8_t>(~(FLAG_NO_JOYSTICK_AXIS | FLAG_AUDIO_MODE));
    // Also drops the runtime overrides and the remembered unmatched language. A save right after
    // this call writes no language unless one is picked.
    settings_runtime_overrides = 0;
    file_state = {};
}

void settings_load() {
    IniFile *store = ini_load(OPTIONS_PATH);
    Settings &s = settings;

    // The name must equal a language_file entry exactly. With no match, `language` stays -1 and
    // the text is kept for settings_save.
    const char *language = ini_get(store, "gameplay", "language", "");
    s.language = -1;
    file_state.unmatched_language.clear();
    if (*language) {
        const int count = language_count();
        for (int i = 0; i < count; i++) {
            if (std::strcmp(language_file(i), language) == 0) {
                s.language = i;
                break;
            }
        }
        if (s.language < 0) file_state.unmatched_language = language;
    }

    for (const BoolKey &k : BOOL_KEYS) {
        // A row whose OVR_ mark is set in `overrides` keeps the command-line value; NO_MARK rows
        // are always read.
        if (k.mark && (s.overrides & k.mark)) continue;
        const int v = name_lookup(table_of(BOOLEAN_NAMES), ini_get(store, k.section, k.key, ""));
        // A missing or unknown text takes on_by_default; otherwise the row's bit is set or
        // cleared, and the field's other bits are left alone.
        const bool on = v < 0 ? k.on_by_default : v == 1;
        s.*k.field = static_cast<uint8_t>(on ? (s.*k.field | k.bit) : (s.*k.field & ~k.bit));
    }
    for (const IntKey &k : INT_KEYS) {
        const int v = read_int_key(store, k);
        if (k.field32) s.*k.field32 = v;
        else s.*k.field8 = static_cast<uint8_t>(v);
    }
    for (const EnumKey &k : ENUM_KEYS) {
        if (k.mark && (s.overrides & k.mark)) continue;
        // A missing key gives "", which no table holds, so the row's fallback applies.
        int v = name_lookup(k.names, ini_get(store, k.section, k.key, ""));
        if (v < 0) v = k.fallback;
        if (k.field32) s.*k.field32 = v;
        else s.*k.field8 = static_cast<uint8_t>(v);
    }
    for (int i = 0; i < KEYBOARD_BINDING_KEYS; i++) {
        const BindingKey &k = BINDING_KEYS[i];
        const char *name = ini_get(store, "keyboard", k.key, "");
        // A missing or empty name leaves the binding as it was. Any other name is replaced by what
        // input_key_from_name returns.
        if (*name) s.key_bindings[k.action][k.slot] = input_key_from_name(name);
    }
    // Every slot is overwritten here; a slot with no key becomes JOY_DEFAULT.
    for (const BindingKey &k : BINDING_KEYS) s.joy_bindings[k.action][k.slot] = joybind_read(store, k.key);

    ini_free(store);
}

void settings_load_launcher() {
    IniFile *store = ini_load(OPTIONS_PATH);
    for (const LauncherKey &k : LAUNCHER_KEYS) {
        // Only these four bits are touched, and only when the text is a known boolean name.
        const int v = name_lookup(table_of(BOOLEAN_NAMES), ini_get(store, "launcher", k.key, ""));
        if (v < 0) continue;
        settings.*k.field = static_cast<uint8_t>(v ? (settings.*k.field | k.bit) : (settings.*k.field & ~k.bit));
    }
    ini_free(store);
}

void settings_save() {
    const Settings &s = settings;
    // The store holds only the keys set below, in the order they are set.
    IniFile *store = ini_new();

    // A valid index writes its file name. -1 writes back the remembered unmatched name, if any.
    // Any other value writes no language key.
    if (s.language >= 0 && s.language < language_count()) {
        ini_set(store, "gameplay", "language", language_file(s.language));
    } else if (s.language < 0 && !file_state.unmatched_language.empty()) {
        ini_set(store, "gameplay", "language", file_state.unmatched_language.c_str());
    }
    write_enum(store, "difficulty");
    write_enum(store, "speed");

    write_bool(store, "one_switch", "enabled");
    set_int(store, "one_switch", "tap_delay", s.tap_delay);
    set_int(store, "one_switch", "fivetap_delay", s.fivetap_delay);
    set_int(store, "one_switch", "menu_delay", s.menu_delay);

    write_bool(store, "mouse_switch", "enabled");
    write_bool(store, "mouse_switch", "grid");
    // The fields hold half sizes, so the file gets twice the value and the next load halves it
    // again: a field of 30 writes 60.
    set_int(store, "mouse_switch", "x", s.mouse_switch_x * 2);
    set_int(store, "mouse_switch", "y", s.mouse_switch_y * 2);

    write_bool(store, "video", "fullscreen");
    set_int(store, "video", "width", s.width);
    set_int(store, "video", "height", s.height);
    // This list, not BOOL_KEYS, sets the file order (zoom before darkbg).
    for (const char *key : {"vsync", "filter", "background", "zoom", "darkbg", "shaking"}) {
        write_bool(store, "video", key);
    }
    write_enum(store, "contrast");
    set_int(store, "video", "monitor", s.monitor);

    write_bool(store, "advanced", "lcdfix");
    write_enum(store, "timing");

    // "type" is the [reader] row of ENUM_KEYS.
    write_enum(store, "type");

    set_int(store, "sound", "bgm_volume", s.bgm_volume);
    set_int(store, "sound", "sfx_volume", s.sfx_volume);
    write_bool(store, "sound", "stereo");
    write_bool(store, "sound", "reverse");

    for (int i = 0; i < KEYBOARD_BINDING_KEYS; i++) {
        const BindingKey &k = BINDING_KEYS[i];
        ini_set(store, "keyboard", k.key, input_key_to_name(s.key_bindings[k.action][k.slot]));
    }
    for (const BindingKey &k : BINDING_KEYS) joybind_write(store, k.key, s.joy_bindings[k.action][k.slot]);

    // What a failing device switched on holds for this run only.
    const uint8_t chosen = static_cast<uint8_t>(s.overrides & ~settings_runtime_overrides);
    // Example: overrides 0x60 with runtime bits 0x40 writes software yes and nosound no.
    set_bool(store, "launcher", "software", (chosen & OPT_SOFTWARE) != 0);
    set_bool(store, "launcher", "nosound", (chosen & OPT_NO_SOUND) != 0);
    set_bool(store, "launcher", "nojoystick", (chosen & OPT_NO_JOYSTICK) != 0);
    // This bit lives in `flags`, so the runtime mask does not apply to it.
    set_bool(store, "launcher", "nojoyaxis", (s.flags & FLAG_NO_JOYSTICK_AXIS) != 0);

    (void)ini_save(OPTIONS_PATH, store);
    ini_free(store);
}

JoyBinding joybind_read(const IniFile *store, const char *key) {
    const char *text = ini_get(store, "joystick", key, "");
    // A missing key or empty text returns JOY_DEFAULT.
    if (!*text) return JOY_DEFAULT;
    std::string words[3];
    const int count = split_words(text, words, 3);
    // "none" ignores any further words and stores index 0.
    if (count >= 1 && words[0] == "none") return joybind_make(JOY_NONE, 0);
    if (count >= 2 && words[0] == "button") {
        const int index = binding_index(words[1]);
        return index < 0 ? JOY_DEFAULT : joybind_make(JOY_BUTTON, index);
    }
    // An axis needs a third word, "pos" or "neg"; any other word falls back to JOY_DEFAULT.
    if (count >= 3 && words[0] == "axis") {
        const int index = binding_index(words[1]);
        if (index < 0) return JOY_DEFAULT;
        if (words[2] == "pos") return joybind_make(JOY_AXIS_POS, index);
        if (words[2] == "neg") return joybind_make(JOY_AXIS_NEG, index);
        return JOY_DEFAULT;
    }
    // Example: "hat 2 left" gives joybind_make(JOY_HAT_LEFT, 2) = 0x0602.
    if (count >= 3 && words[0] == "hat") {
        const int index = binding_index(words[1]);
        if (index < 0) return JOY_DEFAULT;
        constexpr struct {
            const char *word;
            int kind;
        } directions[] = {{"up", JOY_HAT_UP}, {"down", JOY_HAT_DOWN}, {"left", JOY_HAT_LEFT}, {"right", JOY_HAT_RIGHT}};
        for (const auto &d : directions) {
            if (words[2] == d.word) return joybind_make(d.kind, index);
        }
    }
    // Reached for an unknown first word, too few words, or a hat direction that is not in the
    // list.
    return JOY_DEFAULT;
}

void joybind_write(IniFile *store, const char *key, JoyBinding code) {
    // The text form by kind, from JOY_NONE to JOY_HAT_RIGHT; kinds without one (JOY_DEFAULT among
    // them) are left out of the file.
    static constexpr const char *forms[] = {
        "none",
        "button %d",
        "axis %d pos",
        "axis %d neg",
        "hat %d up",
        "hat %d down",
        "hat %d left",
        "hat %d right",
    };
    static_assert(sizeof forms / sizeof forms[0] == JOY_HAT_RIGHT + 1);
    // The kind is the high byte. JOY_DEFAULT (0xFF00) gives kind 255, which is past the table, so
    // no key is written, and the next load returns JOY_DEFAULT again.
    const unsigned kind = code >> 8;
    if (kind >= sizeof forms / sizeof forms[0]) return;
    char text[32];
    // Example: 0x0203 writes "axis 3 pos". "none" has no %d, and printf ignores the extra
    // argument.
    std::snprintf(text, sizeof text, forms[kind], code & 0xFF);
    ini_set(store, "joystick", key, text);
}
