// What the editor's palettes, level info and help dialogs and file browser read from the shipped
// language files: every text they show or speak, in every language.
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <utility>

#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "tests/launcher/shipped_home.h"

namespace {

using launchertest::ShippedHome;

TEST(EditorDialogsData, EveryTextInEveryLanguage) {
    // Ranges of slots, first and last included.
    const std::pair<int, int> ranges[] = {
        {TEXT_LEVEL_INFO_LEVEL_THEME, TEXT_FILE_SELECT_MYDOC},  // level info, themes, file select
        {TEXT_TILE_SELECT_TILE, TEXT_OBJECT_GROUPS_SWITCHES},   // palette titles, collision and object names, groups
        {TEXT_EDITOR_HELP_TITLE, TEXT_EDITOR_HELP_QUIT_2},  // help title, page and rows
        {TEXT_EDITOR_ERROR_LOAD_LEVEL, TEXT_EDITOR_ERROR_PRESS_KEY},
    };
    ShippedHome home;
    language_list_load();
    ASSERT_GE(language_count(), 2);
    for (int lang = 0; lang < language_count(); lang++) {
        settings.language = lang;
        language_load();
        for (const auto &[first, last] : ranges)
            for (int slot = first; slot <= last; slot++) {
                if (!language_slot_key(slot)) continue;
                ASSERT_NE(text_table[slot], nullptr) << language_name(lang) << " " << language_slot_key(slot);
                EXPECT_STRNE(text_table[slot], "")
                    << language_name(lang) << " " << language_slot_section(slot) << "." << language_slot_key(slot);
            }
    }
    language_unload();
    language_list_free();
}

// Each row of the help says what its own key does: no two rows of the help read the same.
TEST(EditorDialogsData, EveryHelpRowSaysSomethingOfItsOwn) {
    ShippedHome home;
    language_list_load();
    for (int lang = 0; lang < language_count(); lang++) {
        settings.language = lang;
        language_load();
        std::map<std::string, int> said;  // a row's description, and the slot that first said it
        for (int slot = TEXT_EDITOR_HELP_SCROLL_1; slot <= TEXT_EDITOR_HELP_QUIT_2; slot++) {
            const std::string key = language_slot_key(slot);
            if (key.find("_2") == std::string::npos) continue;  // the key's own name, not what it does
            const auto [first, fresh] = said.emplace(text_table[slot], slot);
            EXPECT_TRUE(fresh) << language_name(lang) << ": " << key << " reads as "
                               << language_slot_key(first->second) << ": " << text_table[slot];
        }
        EXPECT_EQ(said.size(), 18u) << language_name(lang);
    }
    language_unload();
    language_list_free();
}

}  // namespace
