// What the launcher looks up in the shipped data: its picture, every caption in every language, and
// the Mini Vek mod beside the game, mounted as the "Play Mini Vek" button mounts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "engine/core/ini.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/core/strlist.h"
#include "engine/core/vfs.h"
#include "engine/media/draw.h"
#include "engine/media/image.h"
#include "tests/launcher/shipped_home.h"

namespace {

using launchertest::ShippedHome;

// The picture must load through image_load_png from the shipped data and be at least 64 wide and
// 48 high; the sprite it returns is released with image_free before the test ends.
TEST(LauncherData, PictureLoads) {
    ShippedHome home;
    Sprite *picture = image_load_png("graphics/launcher/image.png");
    ASSERT_NE(picture, nullptr);
    EXPECT_GE(picture->width, 64);
    EXPECT_GE(picture->height, 48);
    image_free(picture);
}

// Each language is loaded in turn by setting settings.language before language_load, and every
// launcher slot from TEXT_LAUNCHER_PLAY through TEXT_LAUNCHER_MOD_ARGS is checked, so those slots
// must stay one unbroken run in the text table.
TEST(LauncherData, EveryCaptionInEveryLanguage) {
    ShippedHome home;
    language_list_load();
    ASSERT_GE(language_count(), 2);
    for (int lang = 0; lang < language_count(); lang++) {
        settings.language = lang;
        language_load();
        for (int slot = TEXT_LAUNCHER_PLAY; slot <= TEXT_LAUNCHER_MOD_ARGS; slot++) {
            if (slot == TEXT_LAUNCHER_MANUAL) continue;  // read by no screen
            // ASSERT stops at the first missing text, and the message names its language and key.
            ASSERT_NE(text_table[slot], nullptr) << language_name(lang) << " " << language_slot_key(slot);
            EXPECT_STRNE(text_table[slot], "") << language_name(lang) << " " << language_slot_key(slot);
        }
    }
    // The last loaded language is unloaded before the list it came from.
    language_unload();
    language_list_free();
}

TEST(LauncherData, MiniVekHasItsOwnScenesLevelsAndSaveName) {
    ShippedHome home;
    // The mod is added from the base dir and then mounted, the same two steps in the same order,
    // so the file lookups below go through the mounted mod.
    vfs_add_mod_in_base_dir("minivek.vekm");
    vfs_mount_mods();

    FileHandle *scenes = file_open_game("system/scenes", FILE_READ);
    ASSERT_NE(scenes, nullptr);
    std::vector<std::string> levels;
    bool ends = false;
    // Each line from file_read_line is freed by the caller right after splitting; the loop ends
    // when it returns null.
    while (char *line = file_read_line(scenes)) {
        StrList *words = strlist_split(line);
        std::free(line);
        ASSERT_NE(words, nullptr);
        // Only "level" lines that also carry a name are collected; an "end" line anywhere marks
        // the scene list as closed.
        if (words->count >= 2 && std::string(words->items[0]) == "level") levels.emplace_back(words->items[1]);
        if (words->count >= 1 && std::string(words->items[0]) == "end") ends = true;
        strlist_free(words);
    }
    (void)file_close(scenes);
    EXPECT_TRUE(ends);
    ASSERT_GE(levels.size(), 3u);
    for (const std::string &name : levels) {
        // rfind with position 0 is a starts-with check: "mini_1" passes, "level_mini" does not.
        EXPECT_EQ(name.rfind("mini_", 0), 0u) << name << ": the mod's levels keep names of their own";
        FileHandle *level = file_open_game(("levels/" + name + ".vek").c_str(), FILE_READ);
        EXPECT_NE(level, nullptr) << name;
        if (level) (void)file_close(level);
    }

    IniFile *tweaks = ini_load("system/tweaks.ini");
    // The empty default makes a missing savename key fail the comparison instead of passing
    // unnoticed.
    EXPECT_STREQ(ini_get(tweaks, "system", "savename", ""), "minivek");
    ini_free(tweaks);
}

}  // namespace
