// The text table's slot map, the language list lines, language loading and unloading, and the data
// check of the shipped English file: every slot filled, "{param}" exactly where a caller fills it, no
// key that the game does not read.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "data_tree.h"
#include "engine/core/app.h"
#include "engine/core/ini.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "vektest.h"

namespace {

using Key = std::pair<std::string, std::string>;

// The keys whose text gets a "{param}" from its caller; every other key must not hold one.
const std::set<Key> PARAM_KEYS = {
    {"error", "loadlevel"},          {"error", "loadcutscene"},       {"error", "loadbg"},
    {"error", "filelist"},           {"error", "badcommand"},         {"error", "numargs"},
    {"error", "gfxsetid"},           {"error", "animid"},             {"error", "elementid"},
    {"error", "bgmid"},              {"error", "sfxid"},              {"error", "coordval"},
    {"error", "speedval"},           {"error", "timerval"},           {"error", "voiceid"},
    {"error", "filtertype"},         {"saveselect", "level"},         {"options_gameplay", "difficulty"},
    {"options_gameplay", "game_speed"}, {"options_video", "ratio"},   {"options_video", "contrast"},
    {"options_video", "fullscreen"}, {"options_video", "vsync"},      {"options_video", "filtering"},
    {"options_video", "shaking"},    {"options_video", "background"}, {"options_video", "dimbg"},
    {"options_video", "zoom"},       {"options_sound", "bgm_volume"}, {"options_sound", "sfx_volume"},
    {"options_sound", "stereo"},     {"options_sound", "reverse"},    {"options_mouse", "enable"},
    {"options_mouse", "grid"},       {"options_mouse", "inc_x"},      {"options_mouse", "dec_x"},
    {"options_mouse", "inc_y"},      {"options_mouse", "dec_y"},      {"options_input", "button"},
    {"options_input", "axis_pos"},   {"options_input", "axis_neg"},   {"options_input", "hat_up"},
    {"options_input", "hat_down"},   {"options_input", "hat_left"},   {"options_input", "hat_right"},
    {"level_info", "level_theme"},   {"level_info", "top"},           {"level_info", "bottom"},
    {"level_info", "left"},          {"level_info", "right"},         {"editor_help", "page"},
};
// Keys where a "{param}" is allowed but not needed.
const std::set<Key> OPTIONAL_PARAM_KEYS = {
    {"options_input", "axis_x_pos"}, {"options_input", "axis_x_neg"}, {"options_input", "axis_y_pos"},
    {"options_input", "axis_y_neg"}, {"options_input", "dpad_up"},    {"options_input", "dpad_down"},
    {"options_input", "dpad_left"},  {"options_input", "dpad_right"},
};

// Gathers the section and key of every slot that has one. Slots whose section is null have no file
// key and are skipped.
std::set<Key> mapped_keys() {
    std::set<Key> keys;
    for (int slot = 0; slot < TEXT_COUNT; slot++)
        if (language_slot_section(slot)) keys.insert({language_slot_section(slot), language_slot_key(slot)});
    return keys;
}

// Every problem of a language store: keys the game reads that are missing or empty, keys it does not
// read, and "{param}" marks out of place.
std::vector<std::string> check_language(const IniFile *store) {
    std::vector<std::string> problems;
    const std::set<Key> keys = mapped_keys();
    for (const Key &k : keys) {
        // A missing key with a null fallback comes back as an empty string, so it is reported as
        // "missing".
        const std::string value = ini_get(store, k.first.c_str(), k.second.c_str(), nullptr);
        const std::string name = k.first + "." + k.second;
        if (value.empty()) problems.push_back("missing " + name);
        // A key in PARAM_KEYS must hold "{param}" and a key in neither set must not. A key in
        // OPTIONAL_PARAM_KEYS passes either way.
        const bool has = value.find("{param}") != std::string::npos;
        if (PARAM_KEYS.count(k) && !has) problems.push_back("no {param} in " + name);
        if (!PARAM_KEYS.count(k) && !OPTIONAL_PARAM_KEYS.count(k) && has) problems.push_back("stray {param} in " + name);
    }
    // The second pass runs over what the file holds and reports each key that no slot reads.
    for (int s = 0; s < store->section_count; s++) {
        const IniSection &section = store->sections[s];
        for (int e = 0; e < section.entry_count; e++)
            if (!keys.count({section.name, section.entries[e].key}))
                problems.push_back(std::string("unknown ") + section.name + "." + section.entries[e].key);
    }
    return problems;
}

// Runs fn while the guard turns the application's exit into a thrown vektest::AppExit. Returns
// that exit's status, or -1 if fn returns without exiting.
int raise_status(void (*fn)()) {
    vektest::ExitThrows guard;
    try {
        fn();
    } catch (const vektest::AppExit &e) {
        return e.status;
    }
    return -1;
}

// Every slot is either keyed or among the nine unkeyed, so TEXT_COUNT is 9 + 382 = 391. The
// distinct count equals the keyed count, so no two slots share a section and key.
TEST(TextSlotsTest, EveryKeyHasItsSlots) {
    std::set<int> unkeyed;
    std::set<Key> distinct;
    int keyed = 0;
    for (int slot = 0; slot < TEXT_COUNT; slot++) {
        if (!language_slot_section(slot)) {
            unkeyed.insert(slot);
            continue;
        }
        keyed++;
        distinct.insert({language_slot_section(slot), language_slot_key(slot)});
    }
    EXPECT_EQ(unkeyed, (std::set<int>{136, 213, 346, 356, 358, 359, 360, 361, 362}));
    EXPECT_EQ(keyed, 382);
    EXPECT_EQ(distinct.size(), 382u);
    EXPECT_STREQ(language_slot_key(TEXT_EDITOR_HELP_SELECT_2), "select_2");
    EXPECT_STREQ(language_slot_key(TEXT_EDITOR_HELP_SELECT_2B), "select_2b");
    EXPECT_STREQ(language_slot_key(TEXT_OPTIONS_INPUT_NONE), "none");
    EXPECT_STREQ(language_slot_key(TEXT_OBJECT_NAME_1A), "type_1a");
    EXPECT_STREQ(language_slot_key(TEXT_ERROR_BASE + ERR_INITSDL), "initsdl");
    EXPECT_STREQ(language_slot_key(TEXT_ERROR_BASE + ERR_UNKNOWN), "unknown");
    // Slots outside 0 to TEXT_COUNT - 1 have no key.
    EXPECT_EQ(language_slot_key(-1), nullptr);
    EXPECT_EQ(language_slot_key(TEXT_COUNT), nullptr);
}

// Each test starts from the built-in texts. TearDown unloads the language, frees the list and
// restores the default settings, so a changed settings.language does not reach the next test.
class LanguageTest : public testing::Test {
protected:
    void SetUp() override { language_set_builtin_texts(); }
    void TearDown() override {
        language_unload();
        language_list_free();
        settings_defaults();
    }
    void start() { tree.start(); }
    vektest::DataTree tree;
};

// A line is taken only with a code, a file word and a quoted name, and a trailing comment is
// allowed. "two words", the four-word line, "a-b c-d" and the unclosed quote are dropped, leaving
// 4 entries.
TEST_F(LanguageTest, ListTakesOnlyThreeWordLinesWithAName) {
    tree.write("system/languages",
               "# comment\n"
               "\n"
               "en english \"English\"\n"
               "two words\n"
               "four words are \"too many\"\n"
               "Xx FR \"Upper code\"\n"
               "x-y FILE \"Checked file\"\n"
               "a-b c-d \"Neither\"\n"
               "pt portuguese \"Portugu\xC3\xAAs\" # trailing comment\n"
               "bad \"quote\n");
    start();
    ASSERT_EQ(language_list_load(), 4);
    // The file word keeps its case in "FR" but reads as "file" from "FILE". The names keep their
    // bytes.
    const char *expected[][2] = {
        {"english", "English"}, {"FR", "Upper code"}, {"file", "Checked file"}, {"portuguese", "Portugu\xC3\xAAs"}};
    for (int i = 0; i < 4; i++) {
        EXPECT_STREQ(language_file(i), expected[i][0]) << i;
        EXPECT_STREQ(language_name(i), expected[i][1]) << i;
    }
    // Index 1 is the "Xx" line, whose code comes back lower-cased. An index of -1 gives "en", the
    // first entry's code here.
    settings.language = 1;
    EXPECT_STREQ(language_code(), "xx");
    settings.language = -1;
    EXPECT_STREQ(language_code(), "en");
    // Loading again replaces the list.
    EXPECT_EQ(language_list_load(), 4);
}

// With no list file, loading ends with status 1 and the built-in "No languages listed." message. A
// file with no usable line also ends with status 1 and leaves no languages counted.
TEST_F(LanguageTest, EmptyOrMissingListIsFatal5) {
    start();
    EXPECT_EQ(raise_status([] { (void)language_list_load(); }), 1);
    EXPECT_STREQ(app_fatal_message(), "No languages listed.");
    tree.write("system/languages", "# nothing usable\nonly two\n");
    language_set_builtin_texts();
    EXPECT_EQ(raise_status([] { (void)language_list_load(); }), 1);
    EXPECT_EQ(language_count(), 0);
}

// Both files hold few keys, so most keyed slots get an empty text. A language index of -1 loads
// the first entry, english.
TEST_F(LanguageTest, LoadFillsSlotsFromTheChosenFile) {
    tree.write("system/languages", "en english \"English\"\nde german \"Deutsch\"\n");
    tree.write("languages/english.ini",
               "[title]\nstart = Start\n[editor_help]\nselect_2 = Pick\nselect_2b = Pick back\n");
    tree.write("languages/german.ini", "[title]\nstart = Los\n[error]\ntitle = Fehler\nnomemory = Voll\n");
    start();
    language_list_load();

    settings.language = -1;
    language_load();
    EXPECT_STREQ(text_table[TEXT_TITLE_START], "Start");
    EXPECT_STREQ(text_table[TEXT_EDITOR_HELP_SELECT_2], "Pick");
    EXPECT_STREQ(text_table[TEXT_EDITOR_HELP_SELECT_2B], "Pick back");
    EXPECT_STREQ(text_table[TEXT_TITLE_QUIT], "");
    // No [error] section: the title and codes 1 and 33 become empty, codes 2 to 6 stay English.
    EXPECT_STREQ(text_table[TEXT_ERROR_TITLE], "");
    EXPECT_STREQ(text_table[TEXT_ERROR_NOMEMORY], "");
    EXPECT_STREQ(text_table[TEXT_ERROR_UNKNOWN], "");
    EXPECT_STREQ(text_table[TEXT_ERROR_NOLANGUAGES], "No languages listed.");
    EXPECT_STREQ(text_table[TEXT_ERROR_LANGUAGE], "Could not load language file \"{param}\".");
    // TEXT_LAUNCHER_AUDIOVIDEO, absent from the file, keeps an English text as well.
    EXPECT_STREQ(text_table[TEXT_LAUNCHER_AUDIOVIDEO], "Enable audio mode");
    // A file without the unbound input's text shows "N/A", as before it had one.
    EXPECT_STREQ(text_table[TEXT_OPTIONS_INPUT_NONE], "N/A");
    // Loading leaves these unkeyed slots null.
    for (int slot : {136, 213, 346, 356}) EXPECT_EQ(text_table[slot], nullptr) << slot;

    settings.language = 1;
    language_load();
    EXPECT_STREQ(text_table[TEXT_TITLE_START], "Los");
    EXPECT_STREQ(text_table[TEXT_ERROR_TITLE], "Fehler");
    // German lacks [editor_help], and the text English gave is not kept: switching refills every
    // keyed slot.
    EXPECT_STREQ(text_table[TEXT_EDITOR_HELP_SELECT_2], "");
    EXPECT_STREQ(language_code(), "de");

    language_unload();
    // After unloading, only the built-in slots hold text: the error title, 357 to 362 and the
    // unknown-error slot.
    for (int slot = 0; slot < TEXT_COUNT; slot++) {
        const bool builtin = slot == TEXT_ERROR_TITLE || (slot >= 357 && slot <= 362) || slot == TEXT_ERROR_UNKNOWN;
        EXPECT_EQ(text_table[slot] != nullptr, builtin) << slot;
    }
    EXPECT_STREQ(text_table[TEXT_ERROR_TITLE], "Error");
}

// With the chosen file missing, every keyed slot is empty except the two shown earlier to keep a
// fallback, "Enable audio mode" and "N/A".
TEST_F(LanguageTest, MissingLanguageFileGivesEmptyTexts) {
    tree.write("system/languages", "en nowhere \"Nowhere\"\n");
    start();
    language_list_load();
    language_load();
    for (int slot = 0; slot < TEXT_COUNT; slot++) {
        if (language_slot_section(slot) && slot != TEXT_LAUNCHER_AUDIOVIDEO && slot != TEXT_OPTIONS_INPUT_NONE) {
            EXPECT_STREQ(text_table[slot], "") << slot;
        }
    }
}

// Renames the first "start" key of the source English file, which the expected result shows sits
// under [title]. The check reports the mapped key as missing in its first pass and the new one as
// unknown in its second, in that order.
TEST_F(LanguageTest, CheckCatchesAMisspeltKey) {
    std::string text = vektest::read_file(std::string(VEK_SOURCE_DIR) + "/data/languages/english.ini");
    const std::string good = "\nstart = ";
    const size_t at = text.find(good);
    ASSERT_NE(at, std::string::npos);
    text.replace(at, good.size(), "\nstrat = ");
    tree.write("languages/english.ini", text);
    start();
    IniFile *store = ini_load("languages/english.ini");
    const std::vector<std::string> problems = check_language(store);
    ini_free(store);
    EXPECT_EQ(problems, (std::vector<std::string>{"missing title.start", "unknown title.strat"}));
}

// Uses the built list and English file from VEK_OUTPUT_DIR. english must be listed first with code
// "en", the check must find nothing, and after loading no keyed slot may be null or empty.
TEST_F(LanguageTest, ShippedEnglishFillsEverySlot) {
    tree.write("system/languages", vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/system/languages"));
    tree.write("languages/english.ini",
               vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/languages/english.ini"));
    start();
    ASSERT_GE(language_list_load(), 1);
    EXPECT_STREQ(language_file(0), "english");
    EXPECT_STREQ(language_code(), "en");

    IniFile *store = ini_load("languages/english.ini");
    EXPECT_EQ(check_language(store), std::vector<std::string>{});
    ini_free(store);

    language_load();
    for (int slot = 0; slot < TEXT_COUNT; slot++) {
        if (!language_slot_section(slot)) continue;
        ASSERT_NE(text_table[slot], nullptr) << slot;
        EXPECT_STRNE(text_table[slot], "") << language_slot_section(slot) << "." << language_slot_key(slot);
    }
}

}  // namespace
