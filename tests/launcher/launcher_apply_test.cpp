// What the launcher hands back and writes, without a window: the argument list built from the extra
// options and the mod list, and the settings the controls put into options.ini.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/core/settings.h"
#include "engine/core/strlist.h"
#include "launcher/launcher.h"
#include "shipped_home.h"

namespace {

using launchertest::ShippedHome;

// Copies the words out and frees the list, so the caller must not use the list afterwards.
std::vector<std::string> words_of(StrList *list) {
    std::vector<std::string> out;
    for (int i = 0; i < list->count; i++) out.emplace_back(list->items[i]);
    strlist_free(list);
    return out;
}

struct ListCase {
    const char *name;
    const char *extra;
    std::vector<std::string> mods;
    std::vector<std::string> expected;
};

// "--" is added once, before the mods, only when the field lacks it. Any quote that is not closed,
// or that sits inside a word, throws away the whole field: with "-f \"x" even "-f" is lost.
TEST(LauncherApply, ArgumentListFromExtraOptionsAndMods) {
    const std::vector<ListCase> cases = {
        {"empty field, no mods", "", {}, {"--"}},
        {"options, end mark and a file", "-f -- file.vekm", {"/m/one.vekm"}, {"-f", "--", "file.vekm", "/m/one.vekm"}},
        {"end mark added before the mods", "-w -d", {"/a.vekm", "/b.vekm"}, {"-w", "-d", "--", "/a.vekm", "/b.vekm"}},
        {"quoted word kept whole", "-l \"my level\"", {}, {"-l", "my level", "--"}},
        {"comment ignored", "-w # the rest", {}, {"-w", "--"}},
        {"unclosed quote counts as nothing", "-f \"x", {"/m/one.vekm"}, {"--", "/m/one.vekm"}},
        {"quote inside a word counts as nothing", "-f a\"b", {}, {"--"}},
    };
    ShippedHome home;
    for (const ListCase &c : cases) {
        // Values are taken fresh from the settings for each case, so one case's fields cannot leak
        // into the next.
        LauncherValues v = launcher_values_from_settings();
        v.extra_args = c.extra;
        v.mods = c.mods;
        EXPECT_EQ(words_of(launcher_apply(LAUNCHER_PLAY, v)), c.expected) << c.name;
        EXPECT_EQ(launcher_mode(), LAUNCHER_PLAY) << c.name;
    }
}

TEST(LauncherApply, ControlsAreWrittenToTheSettingsFile) {
    ShippedHome home;
    home.write_options("[video]\nfullscreen=yes\n[reader]\ntype=native\n");
    settings_load();
    settings_load_launcher();
    LauncherValues v = launcher_values_from_settings();
    EXPECT_TRUE(v.fullscreen);
    // The native reader type reads back as list item 2.
    EXPECT_EQ(v.reader_value, 2);

    v.fullscreen = false;
    v.software = true;
    v.nosound = true;
    v.one_switch = true;
    v.tap_delay = 12;
    v.menu_delay = 45;
    v.fivetap_delay = 200;
    v.reader_value = 4;  // window title
    v.audio_mode = true;
    // The returned list is not needed here. The call still records the mode, sets the audio flag
    // and writes options.ini.
    strlist_free(launcher_apply(LAUNCHER_PLAY_MINI, v));
    EXPECT_EQ(launcher_mode(), LAUNCHER_PLAY_MINI);
    EXPECT_TRUE(settings.flags & FLAG_AUDIO_MODE);

    const std::string file = home.options();
    for (const char *line : {"fullscreen=no", "type=titlebar", "software=yes", "nosound=yes", "nojoystick=no",
                             "tap_delay=12", "menu_delay=45", "fivetap_delay=200"}) {
        // Newlines on both sides match whole lines only: "tap_delay=12" alone would also match
        // inside "fivetap_delay=12".
        EXPECT_NE(file.find(std::string("\n") + line + "\n"), std::string::npos) << line << " in\n" << file;
    }
    EXPECT_NE(file.find("[one_switch]\nenabled=yes\n"), std::string::npos) << file;

    // The next start reads the controls' values back.
    settings_defaults();
    settings_load();
    settings_load_launcher();
    const LauncherValues again = launcher_values_from_settings();
    EXPECT_FALSE(again.fullscreen);
    EXPECT_TRUE(again.software);
    EXPECT_TRUE(again.nosound);
    EXPECT_TRUE(again.one_switch);
    EXPECT_EQ(again.reader_value, 4);
    EXPECT_EQ(again.tap_delay, 12);
}

TEST(LauncherApply, ReaderTypeTheListCannotShowIsKept) {
    ShippedHome home;
    home.write_options("[reader]\ntype=stdout\n");
    settings_load();
    LauncherValues v = launcher_values_from_settings();
    // The list has no item for stdout, so the value is 0.
    EXPECT_EQ(v.reader_value, 0);  // no item of the list
    strlist_free(launcher_apply(LAUNCHER_PLAY, v));
    // Applying with 0 keeps the type as loaded rather than replacing it with the first item's
    // type.
    EXPECT_EQ(settings.reader_type, 4);
    EXPECT_NE(home.options().find("type=stdout"), std::string::npos);
}

}  // namespace
