// The settings file: the golden file of the defaults, how each kind of value is read back, the keys
// the command line holds, the joystick binding text, and what the file keeps that the record cannot
// (a mod's language, the player's choice under a device failure).
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>

#include "data_tree.h"
#include "engine/core/ini.h"
#include "engine/core/settings.h"
#include "engine/media/input.h"
#include "vektest.h"

namespace {

using vektest::DataTree;

// Each test starts a fresh data tree whose pref folder holds options.ini; options_path adds no
// separator, so tree.pref() ends with one. ini_load reaches the same file as
// "savedata/options.ini" through the mount.
class SettingsFile : public testing::Test {
protected:
    DataTree tree;
    void SetUp() override { tree.start(); }
    std::string options_path() const { return tree.pref() + "options.ini"; }
    std::string saved() const { return vektest::read_file(options_path()); }
    // Loads an options.ini holding `text` over the defaults.
    void load(const std::string &text) {
        // Starting from settings_defaults means each load sees only its own text over the
        // defaults, not values an earlier case left in the global settings.
        settings_defaults();
        vektest::write_file(options_path(), text);
        settings_load();
    }
};

// Every section of `text` but [keyboard], whose names belong to the input module's key-name table.
std::string without_keyboard(const std::string &text) {
    std::istringstream in(text);
    std::string out;
    bool skipping = false;
    for (std::string line; std::getline(in, line);) {
        // A line starting with '[' opens a section and sets skipping only when it is "[keyboard]",
        // so the next header ends the skip; lines before any header are kept. Each kept line gets
        // its newline back, so "[a]\nx\n[keyboard]\nk\n[b]\n" becomes "[a]\nx\n[b]\n".
        if (!line.empty() && line[0] == '[') skipping = line == "[keyboard]";
        if (!skipping) out += line + "\n";
    }
    return out;
}

// The fields the settings file holds, keyboard aside.
void expect_same_file_fields(const Settings &a, const Settings &b) {
    // Compares every field the file stores except the keyboard bindings, whose text depends on the
    // key-name table; a differing joystick slot is reported by action and slot.
    EXPECT_EQ(a.difficulty, b.difficulty);
    EXPECT_EQ(a.language, b.language);
    EXPECT_EQ(a.speed, b.speed);
    EXPECT_EQ(a.one_switch_flags, b.one_switch_flags);
    EXPECT_EQ(a.tap_delay, b.tap_delay);
    EXPECT_EQ(a.fivetap_delay, b.fivetap_delay);
    EXPECT_EQ(a.menu_delay, b.menu_delay);
    EXPECT_EQ(a.mouse_switch_flags, b.mouse_switch_flags);
    EXPECT_EQ(a.mouse_switch_x, b.mouse_switch_x);
    EXPECT_EQ(a.mouse_switch_y, b.mouse_switch_y);
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_EQ(a.video_flags, b.video_flags);
    EXPECT_EQ(a.contrast, b.contrast);
    EXPECT_EQ(a.monitor, b.monitor);
    EXPECT_EQ(a.reader_type, b.reader_type);
    EXPECT_EQ(a.bgm_volume, b.bgm_volume);
    EXPECT_EQ(a.sfx_volume, b.sfx_volume);
    EXPECT_EQ(a.sound_flags, b.sound_flags);
    EXPECT_EQ(a.timing, b.timing);
    for (int action = 0; action < ACTION_COUNT; action++) {
        for (int slot = 0; slot < BINDING_SLOTS; slot++) {
            EXPECT_EQ(a.joy_bindings[action][slot], b.joy_bindings[action][slot]) << action << "/" << slot;
        }
    }
}

TEST_F(SettingsFile, DefaultsWriteTheGoldenFile) {
    settings_save();
    const std::string golden = vektest::read_file(VEK_SOURCE_DIR "/tests/engine/core/options_default.ini");
    ASSERT_FALSE(golden.empty());
    // The golden file has no [keyboard] section; those keys are checked below through
    // input_key_to_name, so the key-name table can change without touching the golden file.
    EXPECT_EQ(without_keyboard(saved()), golden);
    IniFile *store = ini_load("savedata/options.ini");
    // left_1 holds the name of key code 80 and jump_1 that of 44; jump_2 is written even for code
    // 0, while pause_1 has no key at all.
    EXPECT_STREQ(ini_get(store, "keyboard", "left_1", nullptr), input_key_to_name(80));
    EXPECT_STREQ(ini_get(store, "keyboard", "jump_1", nullptr), input_key_to_name(44));
    EXPECT_STREQ(ini_get(store, "keyboard", "jump_2", nullptr), input_key_to_name(0));
    EXPECT_STREQ(ini_get(store, "keyboard", "pause_1", "absent"), "absent");
    ini_free(store);
}

TEST_F(SettingsFile, NoFileGivesTheDefaults) {
    settings_defaults();
    const Settings before = settings;
    // With no options.ini, settings_load changes no file field, and the first keyboard slot of
    // each action stays as the defaults set it.
    settings_load();
    expect_same_file_fields(before, settings);
    for (int action = 0; action < ACTION_COUNT; action++) {
        EXPECT_EQ(settings.key_bindings[action][0], before.key_bindings[action][0]);
    }
}

TEST_F(SettingsFile, ValuesReadLeniently) {
    // Out-of-range numbers clamp (bgm 250 to 100, -5 to 0, a width past int to 2147483647),
    // leading digits are taken ("42abc" gives 42), delays below 1 or unreadable read as 1, mouse x
    // 61 reads as 30, and a negative monitor is kept. Words match exactly: "Yes" leaves vsync off
    // and "Hard" leaves difficulty normal, while "enabled" and "75%" are read.
    const struct {
        const char *line;  // "[section]\nkey = value"
        int (*field)();
        int expected;
    } cases[] = {
        {"[sound]\nbgm_volume = 250", [] { return int(settings.bgm_volume); }, 100},
        {"[sound]\nbgm_volume = -5", [] { return int(settings.bgm_volume); }, 0},
        {"[sound]\nsfx_volume = 42abc", [] { return int(settings.sfx_volume); }, 42},
        {"[one_switch]\ntap_delay = 0", [] { return settings.tap_delay; }, 1},
        {"[one_switch]\nmenu_delay = abc", [] { return settings.menu_delay; }, 1},
        {"[one_switch]\nfivetap_delay = -7", [] { return settings.fivetap_delay; }, 1},
        {"[one_switch]\ntap_delay = 12x", [] { return settings.tap_delay; }, 12},
        {"[mouse_switch]\nx = 61", [] { return settings.mouse_switch_x; }, 30},
        {"[mouse_switch]\ny = 1", [] { return settings.mouse_switch_y; }, 1},
        {"[video]\nwidth = 99999999999", [] { return settings.width; }, 2147483647},
        {"[video]\nmonitor = -2", [] { return settings.monitor; }, -2},
        {"[video]\ncontrast = high", [] { return settings.contrast; }, CONTRAST_HIGH},
        {"[video]\ncontrast = 75%", [] { return settings.contrast; }, CONTRAST_MIDLOW},
        {"[video]\ncontrast = loud", [] { return settings.contrast; }, CONTRAST_NORMAL},
        {"[video]\nvsync = Yes", [] { return settings.video_flags & VIDEO_VSYNC; }, 0},
        {"[video]\nvsync = enabled", [] { return settings.video_flags & VIDEO_VSYNC; }, VIDEO_VSYNC},
        {"[video]\nbackground = maybe", [] { return settings.video_flags & VIDEO_BACKGROUND; }, VIDEO_BACKGROUND},
        {"[video]\nshaking = false", [] { return settings.video_flags & VIDEO_SHAKING; }, 0},
        {"[advanced]\nlcdfix = 1", [] { return settings.video_flags & VIDEO_LCDFIX; }, VIDEO_LCDFIX},
        {"[advanced]\ntiming = power", [] { return settings.timing; }, TIMING_POWER},
        {"[gameplay]\nspeed = 37.5%", [] { return int(settings.speed); }, SPEED_37},
        {"[gameplay]\ndifficulty = Hard", [] { return settings.difficulty; }, DIFFICULTY_NORMAL},
        {"[reader]\ntype = stdout", [] { return settings.reader_type; }, READER_STDOUT},
        {"[sound]\nreverse = true", [] { return settings.sound_flags & SOUND_REVERSE; }, SOUND_REVERSE},
        {"[mouse_switch]\ngrid = no", [] { return settings.mouse_switch_flags & MOUSE_SWITCH_GRID; }, 0},
    };
    for (const auto &c : cases) {
        load(std::string(c.line) + "\n");
        EXPECT_EQ(c.field(), c.expected) << c.line;
    }
}

// The options go out through a temporary file: a save that cannot be written (a full disk, which
// stops root too) leaves the player's old options whole, and a file someone left under the old
// temporary name is not the game's to overwrite.
TEST_F(SettingsFile, AFailedSaveLeavesTheOldFileWhole) {
    // The old file holds difficulty 2 and the change sets 0; while FullDisk is in scope the save
    // cannot be written and the file reads as before. The save after it goes through, and neither
    // save touches the leftover options.ini.tmp.
    load("[gameplay]\ndifficulty = 2\n");
    const std::string old = saved();
    vektest::write_file(options_path() + ".tmp", "not ours");
    settings.difficulty = 0;
    {
        vektest::FullDisk full;
        settings_save();
    }
    EXPECT_EQ(saved(), old);
    settings_save();
    EXPECT_NE(saved(), old);
    EXPECT_EQ(vektest::read_file(options_path() + ".tmp"), "not ours");
}

TEST_F(SettingsFile, EnumerationsAreWrittenByTheirFirstName) {
    // x = 61 reads as 30 and is written as 60, so the file keeps twice the stored half; contrast
    // high goes back out under its first name, "200%".
    load("[video]\ncontrast = high\n[mouse_switch]\nx = 61\n[gameplay]\nspeed = 37.5%\n");
    settings_save();
    IniFile *store = ini_load("savedata/options.ini");
    EXPECT_STREQ(ini_get(store, "video", "contrast", nullptr), "200%");
    EXPECT_STREQ(ini_get(store, "mouse_switch", "x", nullptr), "60");
    EXPECT_STREQ(ini_get(store, "gameplay", "speed", nullptr), "37.5%");
    ini_free(store);

    settings.contrast = 7;  // carried by no name: the key is left out
    settings_save();
    store = ini_load("savedata/options.ini");
    EXPECT_STREQ(ini_get(store, "video", "contrast", "absent"), "absent");
    ini_free(store);
}

TEST_F(SettingsFile, KeysGivenOnTheCommandLineAreNotRead) {
    const std::string file = "[video]\nfullscreen = yes\ncontrast = high\n[one_switch]\nenabled = yes\n"
                             "[mouse_switch]\nenabled = yes\n[reader]\ntype = clipboard\n";
    settings_defaults();
    // The override marks stand for keys given on the command line: settings_load skips those five,
    // so fullscreen, one-switch, mouse-switch and reader stay off and contrast keeps the
    // CONTRAST_LOW set by hand.
    settings.overrides = OVR_FULLSCREEN | OVR_CONTRAST | OVR_ONE_SWITCH | OVR_MOUSE_SWITCH | OVR_READER;
    settings.contrast = CONTRAST_LOW;
    vektest::write_file(options_path(), file);
    settings_load();
    EXPECT_EQ(settings.video_flags & VIDEO_FULLSCREEN, 0);
    EXPECT_EQ(settings.contrast, CONTRAST_LOW);
    EXPECT_EQ(settings.one_switch_flags & ONE_SWITCH_ENABLED, 0);
    EXPECT_EQ(settings.mouse_switch_flags & MOUSE_SWITCH_ENABLED, 0);
    EXPECT_EQ(settings.reader_type, READER_NONE);

    load(file);  // without the marks every one of them is read
    EXPECT_NE(settings.video_flags & VIDEO_FULLSCREEN, 0);
    EXPECT_EQ(settings.contrast, CONTRAST_HIGH);
    EXPECT_NE(settings.one_switch_flags & ONE_SWITCH_ENABLED, 0);
    EXPECT_NE(settings.mouse_switch_flags & MOUSE_SWITCH_ENABLED, 0);
    EXPECT_EQ(settings.reader_type, READER_CLIPBOARD);
}

TEST_F(SettingsFile, JoystickBindingText) {
    // Reading is strict about the kind word ("Button" and "trigger" give JOY_DEFAULT) and the
    // range (button 256 or -1, axis 300), and needs a direction for axes and hats, but accepts
    // tabs and repeated spaces between words and ignores words after a complete binding. An
    // unreadable button number reads as button 0.
    const struct {
        const char *text;
        JoyBinding code;
    } reads[] = {
        {"none", joybind_make(JOY_NONE, 0)},
        {"button 3", joybind_make(JOY_BUTTON, 3)},
        {"button x", joybind_make(JOY_BUTTON, 0)},
        {"button 256", JOY_DEFAULT},
        {"button -1", JOY_DEFAULT},
        {"axis 1 neg", 0x0301},
        {"axis 300 neg", JOY_DEFAULT},
        {"axis 2 pos extra words", joybind_make(JOY_AXIS_POS, 2)},
        {"axis 2", JOY_DEFAULT},
        {"hat 0 up", joybind_make(JOY_HAT_UP, 0)},
        {"hat\t1  right", joybind_make(JOY_HAT_RIGHT, 1)},
        {"hat 1", JOY_DEFAULT},
        {"hat 1 sideways", JOY_DEFAULT},
        {"Button 1", JOY_DEFAULT},
        {"trigger 1", JOY_DEFAULT},
    };
    for (const auto &c : reads) {
        IniFile *store = ini_new();
        ini_set(store, "joystick", "up_1", c.text);
        EXPECT_EQ(joybind_read(store, "up_1"), c.code) << c.text;
        ini_free(store);
    }

    // JOY_DEFAULT and the unknown kind 9 write no text; every binding that is written reads back
    // to the same code.
    const struct {
        JoyBinding code;
        const char *text;  // null: not written
    } writes[] = {
        {joybind_make(JOY_NONE, 0), "none"},       {joybind_make(JOY_BUTTON, 7), "button 7"},
        {joybind_make(JOY_AXIS_POS, 1), "axis 1 pos"}, {joybind_make(JOY_AXIS_NEG, 255), "axis 255 neg"},
        {joybind_make(JOY_HAT_DOWN, 0), "hat 0 down"}, {joybind_make(JOY_HAT_LEFT, 2), "hat 2 left"},
        {JOY_DEFAULT, nullptr},                    {joybind_make(9, 1), nullptr},
    };
    for (const auto &c : writes) {
        IniFile *store = ini_new();
        joybind_write(store, "jump_1", c.code);
        EXPECT_STREQ(ini_get(store, "joystick", "jump_1", nullptr), c.text ? c.text : "") << c.code;
        if (c.text) {
            EXPECT_EQ(joybind_read(store, "jump_1"), c.code) << c.text;
        }
        ini_free(store);
    }
}

TEST_F(SettingsFile, BindingsRoundTripAndDefaultJoystickSlotsStayUnwritten) {
    settings_defaults();
    settings.joy_bindings[ACTION_JUMP][0] = joybind_make(JOY_NONE, 0);
    settings.joy_bindings[ACTION_PAUSE][1] = joybind_make(JOY_BUTTON, 9);
    settings_save();
    IniFile *store = ini_load("savedata/options.ini");
    ASSERT_GE(store->section_count, 1);
    // joystick_keys stays -1 when no [joystick] section exists; a count of two means only the two
    // changed slots were written and every default slot was left out.
    int joystick_keys = -1;
    for (int i = 0; i < store->section_count; i++) {
        if (std::string(store->sections[i].name) == "joystick") joystick_keys = store->sections[i].entry_count;
    }
    EXPECT_EQ(joystick_keys, 2);
    ini_free(store);

    settings_defaults();
    // Reloaded over the defaults, the two slots come back as set, and a slot never written reads
    // as JOY_DEFAULT.
    settings_load();
    EXPECT_EQ(settings.joy_bindings[ACTION_JUMP][0], joybind_make(JOY_NONE, 0));
    EXPECT_EQ(settings.joy_bindings[ACTION_PAUSE][1], joybind_make(JOY_BUTTON, 9));
    EXPECT_EQ(settings.joy_bindings[ACTION_UP][0], JOY_DEFAULT);
}

TEST_F(SettingsFile, NoJoystickSectionWhenEverySlotIsDefault) {
    settings_defaults();
    settings_save();
    EXPECT_EQ(saved().find("[joystick]"), std::string::npos);
}

TEST_F(SettingsFile, UnlistedLanguageIsKeptAndWrittenBackUnchanged) {
    // A language name not in the list loads as -1, but its text is kept and the save writes
    // "modlang" back.
    load("[gameplay]\nlanguage = modlang\n");
    EXPECT_EQ(settings.language, -1);
    settings_save();
    IniFile *store = ini_load("savedata/options.ini");
    EXPECT_STREQ(ini_get(store, "gameplay", "language", nullptr), "modlang");
    ini_free(store);

    load("[gameplay]\ndifficulty = easy\n");  // no language in the file: none is written
    settings_save();
    EXPECT_EQ(saved().find("language"), std::string::npos);
}

// Options kept in a folder of the player's own and linked into the save folder: they are read from
// the file the link points to, and written back into it, the link kept.
TEST_F(SettingsFile, ALinkedSettingsFileIsReadAndWrittenThroughTheLink) {
    const std::string kept = tree.home() + "/dotfiles/options.ini";
    vektest::write_file(kept, "[gameplay]\nlanguage = modlang\ndifficulty = hard\n[sound]\nbgm_volume = 12\n");
    std::filesystem::create_symlink(kept, options_path());
    // Reading follows the link into the dotfiles copy; the save must then write into that copy,
    // keep options.ini a link, and carry over the keys it did not change.
    settings_defaults();
    settings_load();
    EXPECT_EQ(settings.difficulty, DIFFICULTY_HARD);
    EXPECT_EQ(settings.bgm_volume, 12);
    settings.sfx_volume = 33;
    settings_save();
    EXPECT_TRUE(std::filesystem::is_symlink(options_path()));
    IniFile *store = ini_load("savedata/options.ini");
    EXPECT_STREQ(ini_get(store, "gameplay", "language", nullptr), "modlang");
    EXPECT_STREQ(ini_get(store, "gameplay", "difficulty", nullptr), "hard");
    EXPECT_STREQ(ini_get(store, "sound", "bgm_volume", nullptr), "12");
    EXPECT_STREQ(ini_get(store, "sound", "sfx_volume", nullptr), "33");
    ini_free(store);
    EXPECT_NE(vektest::read_file(kept).find("sfx_volume=33\n"), std::string::npos);
}

TEST_F(SettingsFile, DeviceFailuresAreNotSavedAsChoices) {
    settings_defaults();
    // The overrides hold both no-sound and no-joystick, but settings_runtime_overrides marks
    // no-sound as forced by the device, so the file saves nosound as "no" and nojoystick as "yes".
    settings.overrides |= OPT_NO_SOUND | OPT_NO_JOYSTICK;
    settings_runtime_overrides = OPT_NO_SOUND;  // the sound device would not open
    settings_save();
    IniFile *store = ini_load("savedata/options.ini");
    EXPECT_STREQ(ini_get(store, "launcher", "nosound", nullptr), "no");
    EXPECT_STREQ(ini_get(store, "launcher", "nojoystick", nullptr), "yes");
    ini_free(store);
    EXPECT_NE(settings.overrides & OPT_NO_SOUND, 0);  // it still holds for this run
}

TEST_F(SettingsFile, LauncherSectionIsReadOnlyByTheLauncher) {
    // settings_load ignores [launcher]; only settings_load_launcher reads it. There "yes", "1" and
    // "true" set their marks, "maybe" is not recognised and leaves no-joystick as it was, and
    // nojoyaxis sets a bit in settings.flags, not an override.
    load("[launcher]\nsoftware = yes\nnosound = 1\nnojoystick = maybe\nnojoyaxis = true\n");
    EXPECT_EQ(settings.overrides & (OPT_SOFTWARE | OPT_NO_SOUND), 0);
    settings.overrides |= OPT_NO_JOYSTICK;
    settings_load_launcher();
    EXPECT_NE(settings.overrides & OPT_SOFTWARE, 0);
    EXPECT_NE(settings.overrides & OPT_NO_SOUND, 0);
    EXPECT_NE(settings.overrides & OPT_NO_JOYSTICK, 0);  // unrecognised: unchanged
    EXPECT_NE(settings.flags & FLAG_NO_JOYSTICK_AXIS, 0);

    // A second file holding only software = no clears that mark and leaves no-sound, absent from
    // the file, as it was.
    vektest::write_file(options_path(), "[launcher]\nsoftware = no\n");
    settings_load_launcher();
    EXPECT_EQ(settings.overrides & OPT_SOFTWARE, 0);
    EXPECT_NE(settings.overrides & OPT_NO_SOUND, 0);  // missing: unchanged
}

// The largest mouse-switch half size is written as twice itself and read back whole; a larger
// number in the file reads as that largest size.
TEST_F(SettingsFile, TheLargestMouseSwitchSizeSurvivesTheFile) {
    settings_defaults();
    settings.mouse_switch_x = MOUSE_SWITCH_HALF_MAX;
    settings.mouse_switch_y = MOUSE_SWITCH_HALF_MAX;
    settings_save();
    IniFile *store = ini_load("savedata/options.ini");
    // The half size is written doubled, 2147483646 here, and read back halved to
    // MOUSE_SWITCH_HALF_MAX; 99999999999 in the file clamps to the same value.
    EXPECT_STREQ(ini_get(store, "mouse_switch", "x", nullptr), "2147483646");
    ini_free(store);
    settings_defaults();
    settings_load();
    EXPECT_EQ(settings.mouse_switch_x, MOUSE_SWITCH_HALF_MAX);
    EXPECT_EQ(settings.mouse_switch_y, MOUSE_SWITCH_HALF_MAX);
    load("[mouse_switch]\nx = 99999999999\n");
    EXPECT_EQ(settings.mouse_switch_x, MOUSE_SWITCH_HALF_MAX);
}

TEST_F(SettingsFile, WrittenFileReadsBackEqual) {
    settings_defaults();
    settings.difficulty = DIFFICULTY_HARD;
    settings.speed = SPEED_175;
    settings.one_switch_flags = ONE_SWITCH_ENABLED;
    settings.tap_delay = 5;
    settings.mouse_switch_x = 44;
    settings.video_flags = VIDEO_VSYNC | VIDEO_ZOOM | VIDEO_LCDFIX | VIDEO_DARKBG;
    settings.width = 1280;
    settings.contrast = CONTRAST_MIDHIGH;
    settings.reader_type = READER_TITLEBAR;
    settings.bgm_volume = 3;
    settings.sound_flags = SOUND_REVERSE;
    settings.timing = TIMING_SPEED;
    settings.joy_bindings[ACTION_LEFT][1] = joybind_make(JOY_HAT_LEFT, 0);
    // The copy taken before the save is compared with what a load over the defaults gives back, so
    // every changed field has to survive the file.
    const Settings written = settings;
    settings_save();
    settings_defaults();
    settings_load();
    expect_same_file_fields(written, settings);
}

}  // namespace
