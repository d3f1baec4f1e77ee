// The shipped language files against the text table: every key the game looks up is in each file,
// with a text, and each file holds no key the game never reads (a misspelt one).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "engine/core/ini.h"
#include "engine/core/language.h"
#include "tests/launcher/shipped_home.h"

namespace {

using launchertest::ShippedHome;

TEST(LanguageData, EveryKeyTheGameLooksUpIsInEachLanguageFile) {
    ShippedHome home;
    ASSERT_GE(language_list_load(), 2);
    std::set<std::pair<std::string, std::string>> looked_up;
    for (int slot = 0; slot < TEXT_COUNT; slot++)
        if (language_slot_section(slot)) looked_up.insert({language_slot_section(slot), language_slot_key(slot)});
    for (int lang = 0; lang < language_count(); lang++) {
        SCOPED_TRACE(language_file(lang));
        const std::string path = std::string("languages/") + language_file(lang) + ".ini";
        IniFile *store = ini_load(path.c_str());
        ASSERT_NE(store, nullptr);
        for (const auto &[section, key] : looked_up) {
            const char *text = ini_get(store, section.c_str(), key.c_str(), nullptr);
            EXPECT_STRNE(text, "") << section << "." << key;
        }
        for (int s = 0; s < store->section_count; s++) {
            const IniSection &section = store->sections[s];
            for (int e = 0; e < section.entry_count; e++)
                EXPECT_TRUE(looked_up.count({section.name, section.entries[e].key}))
                    << "read by nothing: " << section.name << "." << section.entries[e].key;
        }
        ini_free(store);
    }
    language_list_free();
}

}  // namespace
