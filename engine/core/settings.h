// The one flat record of the program's choices: the player's settings file, the tuning file and the
// command line all write into `settings`, and every module reads it.
#pragma once

#include <cstdint>

struct IniFile;

enum Difficulty : int32_t { DIFFICULTY_EASY = 0, DIFFICULTY_NORMAL = 1, DIFFICULTY_HARD = 2 };

// 25%, 37.5%, 50%, 75%, 100%, 125%, 150%, 175%, 200%
enum GameSpeed : uint8_t {
    SPEED_25 = 0, SPEED_37, SPEED_50, SPEED_75, SPEED_100, SPEED_125, SPEED_150, SPEED_175, SPEED_200,
    SPEED_COUNT
};

enum Contrast : int32_t {
    CONTRAST_LOW = 0, CONTRAST_MIDLOW, CONTRAST_NORMAL, CONTRAST_MIDHIGH, CONTRAST_HIGH, CONTRAST_COUNT
};

enum ReaderType : int32_t {
    READER_NONE = 0, READER_NATIVE, READER_CLIPBOARD, READER_TITLEBAR, READER_STDOUT, READER_COUNT
};

enum TimingMode : int32_t { TIMING_AUTO = 0, TIMING_SPEED = 1, TIMING_POWER = 2 };

enum ColorFilter : int32_t {
    FILTER_NONE = 0,
    FILTER_COLORBLIND1 = 1,
    FILTER_COLORBLIND2 = 2,
    FILTER_COLORBLIND3 = 3,
    FILTER_UNUSED4 = 4,
    FILTER_NEGATIVE = 5,
    FILTER_RGBSWAP = 6,
    FILTER_LOWVISION1 = 7,
    FILTER_LOWVISION2 = 8,
    FILTER_TVMODE = 9,
    FILTER_COUNT
};

enum EnemyAiMode : int { AI_PACIFIST = 0, AI_NORMAL = 1, AI_AGGRESSIVE = 2 };

// Actions index the key and joystick binding tables.
enum Action : int { ACTION_LEFT = 0, ACTION_RIGHT, ACTION_DOWN, ACTION_UP, ACTION_JUMP, ACTION_PAUSE, ACTION_COUNT };

// JoyBinding: kind in the high byte, index in the low byte.
enum JoyKind : int {
    JOY_NONE = 0,
    JOY_BUTTON = 1,
    JOY_AXIS_POS = 2,
    JOY_AXIS_NEG = 3,
    JOY_HAT_UP = 4,
    JOY_HAT_DOWN = 5,
    JOY_HAT_LEFT = 6,
    JOY_HAT_RIGHT = 7,
    JOY_KIND_DEFAULT = 0xFF,
};
using JoyBinding = uint16_t;
constexpr JoyBinding JOY_DEFAULT = 0xFF00;
constexpr JoyBinding joybind_make(int kind, int index) {
    return static_cast<JoyBinding>(((kind & 0xFF) << 8) | (index & 0xFF));
}

// one_switch_flags
constexpr uint8_t ONE_SWITCH_ENABLED = 0x01;
// mouse_switch_flags
constexpr uint8_t MOUSE_SWITCH_ENABLED = 0x01;
constexpr uint8_t MOUSE_SWITCH_GRID = 0x02;
// The largest mouse-switch half size: the settings file holds twice the field in an int.
constexpr int32_t MOUSE_SWITCH_HALF_MAX = INT32_MAX / 2;

// video_flags
constexpr uint8_t VIDEO_FULLSCREEN = 0x01;
constexpr uint8_t VIDEO_VSYNC = 0x02;
constexpr uint8_t VIDEO_FILTER = 0x04;
constexpr uint8_t VIDEO_BACKGROUND = 0x08;
constexpr uint8_t VIDEO_ZOOM = 0x10;
constexpr uint8_t VIDEO_DARKBG = 0x20;
constexpr uint8_t VIDEO_SHAKING = 0x40;
constexpr uint8_t VIDEO_LCDFIX = 0x80;

// sound_flags
constexpr uint8_t SOUND_STEREO = 0x04;
constexpr uint8_t SOUND_REVERSE = 0x08;

// mode
constexpr uint8_t MODE_DEBUG = 0x01;
constexpr uint8_t MODE_FREEZE = 0x02;
constexpr uint8_t MODE_SHOW_COORDS = 0x04;
constexpr uint8_t MODE_FLY = 0x08;
constexpr uint8_t MODE_SHOW_HITBOXES = 0x10;
constexpr uint8_t MODE_SHOW_TIMER = 0x20;
constexpr uint8_t MODE_RECORD = 0x40;
constexpr uint8_t MODE_REPLAY = 0x80;
// mode_ext
constexpr uint8_t MODE_ATTRACT = 0x01;

// tweak_flags
constexpr uint8_t TWEAK_SCORETALLY = 0x01;
constexpr uint8_t TWEAK_GOALVANISH = 0x02;
constexpr uint8_t TWEAK_SPINJUMP = 0x04;
constexpr uint8_t TWEAK_REFILLHEALTH = 0x08;
constexpr uint8_t TWEAK_POWERSHIELD = 0x10;
constexpr uint8_t TWEAK_COLLECTHEALTH = 0x20;
constexpr uint8_t TWEAK_CLEARENEMIES = 0x40;

// forcepower
enum ForcePower : uint8_t { FORCE_NONE = 0, FORCE_SPIDER, FORCE_HAMMER, FORCE_WINGS, FORCE_PARASOL };

// ai_flags: bit 0 showpower, then two bits per enemy kind
constexpr uint16_t AI_SHOWPOWER = 0x0001;
enum AiKind : int { AI_FLAMER = 0, AI_SPRAYER, AI_TURRET, AI_GRABBER, AI_SPIDER, AI_HEATER, AI_KIND_COUNT };
constexpr int ai_shift(int kind) { return 1 + 2 * kind; }

// cheats
constexpr uint8_t CHEAT_LEVEL_SELECT = 0x01;
constexpr uint8_t CHEAT_NO_DAMAGE = 0x02;
constexpr uint8_t CHEAT_NO_HEALTH = 0x04;
constexpr uint8_t CHEAT_EXTRA_HEALTH = 0x08;
constexpr uint8_t CHEAT_NO_ENEMIES = 0x10;
constexpr uint8_t CHEAT_NO_CHECKPOINTS = 0x20;
constexpr uint8_t CHEAT_NO_FRICTION = 0x40;
constexpr uint8_t CHEAT_PINBALL = 0x80;

// extra_modes
constexpr uint8_t EXTRA_FORCE_VIRTUAL = 0x01;
constexpr uint8_t EXTRA_CGA = 0x02;
constexpr uint8_t EXTRA_BEEPER = 0x04;

// overrides: command-line marks in the low bits, launcher options in the high bits
constexpr uint8_t OVR_FULLSCREEN = 0x01;
constexpr uint8_t OVR_CONTRAST = 0x02;
constexpr uint8_t OVR_ONE_SWITCH = 0x04;
constexpr uint8_t OVR_MOUSE_SWITCH = 0x08;
constexpr uint8_t OVR_READER = 0x10;
constexpr uint8_t OPT_SOFTWARE = 0x20;
constexpr uint8_t OPT_NO_SOUND = 0x40;
constexpr uint8_t OPT_NO_JOYSTICK = 0x80;

// flags
constexpr uint8_t FLAG_NO_JOYSTICK_AXIS = 0x01;
constexpr uint8_t FLAG_AUDIO_MODE = 0x02;

constexpr int BINDING_SLOTS = 2;

struct Settings {
    int32_t difficulty;
    int32_t language;
    uint8_t speed;
    uint8_t one_switch_flags;
    int32_t tap_delay;
    int32_t fivetap_delay;
    int32_t menu_delay;
    uint8_t mouse_switch_flags;
    int32_t mouse_switch_x;
    int32_t mouse_switch_y;
    int32_t fullscreen_w;
    int32_t fullscreen_h;
    int32_t width;
    int32_t height;
    uint8_t video_flags;
    int32_t contrast;
    int32_t monitor;
    int32_t reader_type;
    uint8_t bgm_volume;
    uint8_t sfx_volume;
    uint8_t sound_flags;
    int32_t key_bindings[ACTION_COUNT][BINDING_SLOTS];
    uint16_t joy_bindings[ACTION_COUNT][BINDING_SLOTS];
    uint8_t mode;
    uint8_t mode_ext;
    int32_t timing;
    uint8_t tweak_flags;
    int32_t invincibilitytime;
    int32_t bluelimit;
    int32_t player_speed;
    int32_t player_accel;
    int32_t player_climb_speed;
    int32_t player_friction;
    int32_t player_fast;
    int32_t player_jump;
    int32_t player_weight;
    int32_t player_height;
    int32_t player_crouch;
    uint8_t forcepower;
    uint16_t ai_flags;
    uint32_t font_colors[6];
    uint32_t box_colors[6];
    uint8_t cheats;
    uint8_t extra_modes;
    int32_t color_filter;
    uint8_t overrides;
    uint8_t flags;
};

extern Settings settings;

// OPT_ bits (of `overrides`) that a failure switched on for this run only: sound that would not
// open, joysticks that would not start. A module that gives up on a device sets the bit in both
// `settings.overrides` and here; the settings file keeps what the user asked for.
extern uint8_t settings_runtime_overrides;

// Every field with a built-in value takes it; in `mode_ext`, `extra_modes` and `flags` only the listed
// bits are cleared.
void settings_defaults();

// Reads "savedata/options.ini", leaving alone the keys whose values came from the command line.
void settings_load();

// Reads only the [launcher] section.
void settings_load_launcher();

// Writes "savedata/options.ini"; a file that cannot be written is ignored.
void settings_save();

// The JoyBinding of `key` in the [joystick] section of `store`; missing or unreadable is JOY_DEFAULT.
JoyBinding joybind_read(const IniFile *store, const char *key);

// Puts the text form of `code` under `key` in [joystick]; codes without a text form are left out.
void joybind_write(IniFile *store, const char *key, JoyBinding code);
