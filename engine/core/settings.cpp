// The settings record and its built-in values. Reading and writing "savedata/options.ini" is empty
// until the settings file module lands.
#include "engine/core/settings.h"

Settings settings;
uint8_t settings_runtime_overrides = 0;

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
    for (auto &slots : s.key_bindings) slots[0] = slots[1] = 0;
    s.key_bindings[ACTION_LEFT][0] = 80;
    s.key_bindings[ACTION_RIGHT][0] = 79;
    s.key_bindings[ACTION_DOWN][0] = 81;
    s.key_bindings[ACTION_UP][0] = 82;
    s.key_bindings[ACTION_JUMP][0] = 44;
    s.key_bindings[ACTION_PAUSE][0] = 41;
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
}

void settings_load() {}
void settings_load_launcher() {}
void settings_save() {}
JoyBinding joybind_read(const IniFile *, const char *) { return JOY_DEFAULT; }
void joybind_write(IniFile *, const char *, JoyBinding) {}
