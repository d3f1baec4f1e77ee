// The tuning file: one table row per key of "system/tweaks.ini", each naming its section, key, kind
// and the field it sets. Reading twice never undoes a value the second file does not mention, so a
// mod's overlay changes only what it names.
#include "engine/core/tuning.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/hooks.h"
#include "engine/core/ini.h"
#include "engine/core/settings.h"

namespace {

// Read again on each call of tweaks_load, which the file system makes at start-up, after each mod
// that holds this file or its overlay, and once more when the mods change the hashed content.
constexpr const char *TWEAKS_PATH = "system/tweaks.ini";

// The kind picks the case of apply, and so how the value word is read and which field of
// `settings` it reaches.
enum TweakKind : int {
    TWEAK_NAME,     // the savegame's name
    TWEAK_CHEAT,    // a cheat bit, switched on only
    TWEAK_BOOLEAN,  // a bit of tweak_flags or ai_flags
    TWEAK_INTEGER,  // an i32 field
    TWEAK_POWER,    // forcepower
    TWEAK_AI,       // two bits of ai_flags
    TWEAK_COLOR,    // an entry of font_colors or box_colors
};

// One row of the table: section and key find the value, kind picks the case in apply, and only the
// fields that kind reads are set, the others keeping their defaults of zero or null.
struct TweakKey {
    const char *section;
    const char *key;
    TweakKind kind;
    // A pointer to member, so one row can name any int32_t field of Settings and apply writes it
    // through `s.*k.integer`.
    int32_t Settings::*integer = nullptr;  // TWEAK_INTEGER
    uint8_t bit8 = 0;                      // TWEAK_CHEAT, TWEAK_BOOLEAN on tweak_flags
    uint16_t bit16 = 0;                    // TWEAK_BOOLEAN on ai_flags
    // For colours, "boxes"/"dim_3" has index 11 and lands in box_colors[11 - 6], that is
    // box_colors[5].
    int index = 0;                         // TWEAK_AI: the AiKind; TWEAK_COLOR: 0-5 font, 6-11 boxes
};

// Rows are applied in this order, each on its own; the same key name ("lit_1") may appear under
// two sections, which the section tells apart.
constexpr TweakKey TWEAK_KEYS[] = {
    {.section = "system", .key = "savename", .kind = TWEAK_NAME},
    {.section = "gameplay", .key = "nohealth", .kind = TWEAK_CHEAT, .bit8 = CHEAT_NO_HEALTH},
    {.section = "gameplay", .key = "nodamage", .kind = TWEAK_CHEAT, .bit8 = CHEAT_NO_DAMAGE},
    {.section = "gameplay", .key = "refillhealth", .kind = TWEAK_BOOLEAN, .bit8 = TWEAK_REFILLHEALTH},
    {.section = "gameplay", .key = "powershield", .kind = TWEAK_BOOLEAN, .bit8 = TWEAK_POWERSHIELD},
    {.section = "gameplay", .key = "scoretally", .kind = TWEAK_BOOLEAN, .bit8 = TWEAK_SCORETALLY},
    {.section = "gameplay", .key = "goalvanish", .kind = TWEAK_BOOLEAN, .bit8 = TWEAK_GOALVANISH},
    {.section = "gameplay", .key = "collecthealth", .kind = TWEAK_BOOLEAN, .bit8 = TWEAK_COLLECTHEALTH},
    {.section = "gameplay", .key = "clearenemies", .kind = TWEAK_BOOLEAN, .bit8 = TWEAK_CLEARENEMIES},
    {.section = "gameplay", .key = "spinjump", .kind = TWEAK_BOOLEAN, .bit8 = TWEAK_SPINJUMP},
    {.section = "gameplay", .key = "nofriction", .kind = TWEAK_CHEAT, .bit8 = CHEAT_NO_FRICTION},
    {.section = "gameplay", .key = "pinball", .kind = TWEAK_CHEAT, .bit8 = CHEAT_PINBALL},
    {.section = "gameplay", .key = "invincibilitytime", .kind = TWEAK_INTEGER, .integer = &Settings::invincibilitytime},
    {.section = "gameplay", .key = "bluelimit", .kind = TWEAK_INTEGER, .integer = &Settings::bluelimit},
    {.section = "player", .key = "speed", .kind = TWEAK_INTEGER, .integer = &Settings::player_speed},
    {.section = "player", .key = "accel", .kind = TWEAK_INTEGER, .integer = &Settings::player_accel},
    {.section = "player", .key = "friction", .kind = TWEAK_INTEGER, .integer = &Settings::player_friction},
    {.section = "player", .key = "fast", .kind = TWEAK_INTEGER, .integer = &Settings::player_fast},
    {.section = "player", .key = "jump", .kind = TWEAK_INTEGER, .integer = &Settings::player_jump},
    {.section = "player", .key = "weight", .kind = TWEAK_INTEGER, .integer = &Settings::player_weight},
    {.section = "player", .key = "height", .kind = TWEAK_INTEGER, .integer = &Settings::player_height},
    {.section = "player", .key = "crouch", .kind = TWEAK_INTEGER, .integer = &Settings::player_crouch},
    {.section = "player", .key = "forcepower", .kind = TWEAK_POWER},
    {.section = "player", .key = "showpower", .kind = TWEAK_BOOLEAN, .bit16 = AI_SHOWPOWER},
    {.section = "enemies", .key = "ai_flamer", .kind = TWEAK_AI, .index = AI_FLAMER},
    {.section = "enemies", .key = "ai_sprayer", .kind = TWEAK_AI, .index = AI_SPRAYER},
    {.section = "enemies", .key = "ai_turret", .kind = TWEAK_AI, .index = AI_TURRET},
    {.section = "enemies", .key = "ai_grabber", .kind = TWEAK_AI, .index = AI_GRABBER},
    {.section = "enemies", .key = "ai_spider", .kind = TWEAK_AI, .index = AI_SPIDER},
    {.section = "enemies", .key = "ai_heater", .kind = TWEAK_AI, .index = AI_HEATER},
    {.section = "font", .key = "lit_1", .kind = TWEAK_COLOR, .index = 0},
    {.section = "font", .key = "lit_2", .kind = TWEAK_COLOR, .index = 1},
    {.section = "font", .key = "lit_3", .kind = TWEAK_COLOR, .index = 2},
    {.section = "font", .key = "dim_1", .kind = TWEAK_COLOR, .index = 3},
    {.section = "font", .key = "dim_2", .kind = TWEAK_COLOR, .index = 4},
    {.section = "font", .key = "dim_3", .kind = TWEAK_COLOR, .index = 5},
    {.section = "boxes", .key = "lit_1", .kind = TWEAK_COLOR, .index = 6},
    {.section = "boxes", .key = "lit_2", .kind = TWEAK_COLOR, .index = 7},
    {.section = "boxes", .key = "lit_3", .kind = TWEAK_COLOR, .index = 8},
    {.section = "boxes", .key = "dim_1", .kind = TWEAK_COLOR, .index = 9},
    {.section = "boxes", .key = "dim_2", .kind = TWEAK_COLOR, .index = 10},
    {.section = "boxes", .key = "dim_3", .kind = TWEAK_COLOR, .index = 11},
};
// Pins the row count, so adding or removing a key stops the build until this number is changed as
// well.
static_assert(sizeof(TWEAK_KEYS) / sizeof(TWEAK_KEYS[0]) == 42);

// Matched exactly by strcmp, so "Yes" or "ON" is neither list's word and leaves the field
// unchanged.
constexpr const char *ON_WORDS[] = {"1", "yes", "enable", "enabled", "true"};
constexpr const char *OFF_WORDS[] = {"0", "no", "disable", "disabled", "false"};
// A name's position is the value stored: "wings" sets forcepower to 3.
constexpr const char *POWER_NAMES[] = {"none", "spider", "hammer", "wings", "parasol"};
// A name's position is the two-bit mode: pacifist 0, normal 1, aggressive 2.
constexpr const char *AI_NAMES[] = {"pacifist", "normal", "aggressive"};

// N is deduced from the array, so callers pass no length; a linear exact search that gives -1 when
// nothing matches.
template <int N>
int word_index(const char *const (&words)[N], const char *text) {
    for (int i = 0; i < N; i++) {
        if (std::strcmp(words[i], text) == 0) return i;
    }
    return -1;
}

// 1 on, 0 off, -1 not a boolean word.
int boolean_of(const char *text) {
    if (word_index(ON_WORDS, text) >= 0) return 1;
    if (word_index(OFF_WORDS, text) >= 0) return 0;
    return -1;
}

// Gives -1 for any other character, which makes color_of refuse the whole word.
int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// "#RRGGBB" as an opaque colour; false for anything else.
bool color_of(const char *text, uint32_t &color) {
    // The length test comes first, so the loop's reads of text[1] to text[6] stay inside the
    // string; "#fff" is refused here.
    if (text[0] != '#' || std::strlen(text) != 7) return false;
    uint32_t rgb = 0;
    for (int i = 1; i < 7; i++) {
        const int d = hex_digit(text[i]);
        if (d < 0) return false;
        // Each digit shifts in four bits: "#1A2B3C" builds 0x1A2B3C.
        rgb = rgb << 4 | static_cast<uint32_t>(d);
    }
    // Alpha is forced to 0xFF, so "#1A2B3C" becomes 0xFF1A2B3C.
    color = 0xFF000000u | rgb;
    return true;
}

// Called only with a non-empty value; every case except TWEAK_INTEGER leaves its field untouched
// when the word is not one it knows.
void apply(const TweakKey &k, const char *value) {
    Settings &s = settings;
    switch (k.kind) {
    case TWEAK_NAME:
        // Without the hook the name is dropped; nothing in settings holds it.
        if (hooks().save_set_name) hooks().save_set_name(value);
        break;
    case TWEAK_CHEAT:
        // Only ever sets the bit: an off word leaves it as it was, so a cheat switched on by an
        // earlier read stays on.
        if (boolean_of(value) == 1) s.cheats |= k.bit8;
        break;
    case TWEAK_BOOLEAN: {
        const int on = boolean_of(value);
        if (on < 0) break;
        // A non-zero bit16 marks the row as one on ai_flags; rows on tweak_flags leave bit16 at
        // zero.
        if (k.bit16) {
            s.ai_flags = static_cast<uint16_t>(on ? (s.ai_flags | k.bit16) : (s.ai_flags & ~k.bit16));
        } else {
            s.tweak_flags = static_cast<uint8_t>(on ? (s.tweak_flags | k.bit8) : (s.tweak_flags & ~k.bit8));
        }
        break;
    }
    case TWEAK_INTEGER: {
        // The digits at the start with an optional sign; no range check beyond the field's width.
        const long v = std::strtol(value, nullptr, 10);
        // Clamped before narrowing, since long may be wider than int32_t: "3000000000" stores
        // INT32_MAX.
        s.*k.integer = static_cast<int32_t>(v > INT32_MAX ? INT32_MAX : (v < INT32_MIN ? INT32_MIN : v));
        break;
    }
    case TWEAK_POWER: {
        const int power = word_index(POWER_NAMES, value);
        if (power >= 0) s.forcepower = static_cast<uint8_t>(power);
        break;
    }
    case TWEAK_AI: {
        const int mode = word_index(AI_NAMES, value);
        if (mode < 0) break;
        const int shift = ai_shift(k.index);
        // Both bits at the shift are cleared, then the mode is put in: mode 2 at shift 4 makes
        // bits 5 and 4 read 1 and 0, leaving every other enemy's bits as they were.
        s.ai_flags = static_cast<uint16_t>((s.ai_flags & ~(3u << shift)) | (static_cast<unsigned>(mode) << shift));
        break;
    }
    case TWEAK_COLOR: {
        uint32_t color;
        if (!color_of(value, color)) break;
        // Indices 0 to 5 go to font_colors, 6 to 11 to box_colors.
        if (k.index < 6) s.font_colors[k.index] = color;
        else s.box_colors[k.index - 6] = color;
        break;
    }
    }
}

}  // namespace

// Every row is looked up on each call; the default "" makes a missing key empty, which is skipped,
// so the field keeps what an earlier read or the defaults gave it.
void tweaks_load() {
    IniFile *store = ini_load(TWEAKS_PATH);
    for (const TweakKey &k : TWEAK_KEYS) {
        const char *value = ini_get(store, k.section, k.key, "");
        if (*value) apply(k, value);
    }
    // The store is freed only after every row has been applied.
    ini_free(store);
}
