// The tuning file: the shipped file, overlays that change single keys, and values that are kept
// because they are not recognised.
#include <gtest/gtest.h>

#include <string>

#include "data_tree.h"
#include "engine/core/ini.h"
#include "engine/core/settings.h"
#include "engine/core/strlist.h"
#include "engine/core/tuning.h"
#include "vektest.h"

namespace {

using vektest::DataTree;

TEST(TuningShipped, TheShippedFileHoldsEveryKeyAndGivesTheBuiltInValues) {
    DataTree tree;
    // Written before start, so everything the start reads sees the shipped file.
    tree.write("system/tweaks.ini", vektest::read_file(VEK_SOURCE_DIR "/data/system/tweaks.ini"));
    tree.start();
    IniFile *store = ini_load("system/tweaks.ini");
    int keys = 0;
    // Sums the entries of every section.
    for (int i = 0; i < store->section_count; i++) keys += store->sections[i].entry_count;
    EXPECT_EQ(keys, 38);  // 42 keys less the four cheats, which stay out
    std::string name = ini_get(store, "system", "savename", "");
    EXPECT_LE(name.size(), 31u);
    // name is a copy, so the lowering that word_is_name does in place leaves the store untouched.
    EXPECT_TRUE(word_is_name(name.data()));
    ini_free(store);

    // The settings as the start left them are kept, then compared field by field with
    // settings_defaults(). So each value the shipped file gives must equal the built-in one, and
    // cheats must stay 0.
    Settings loaded = settings;
    settings_defaults();
    EXPECT_EQ(loaded.tweak_flags, settings.tweak_flags);
    EXPECT_EQ(loaded.invincibilitytime, settings.invincibilitytime);
    EXPECT_EQ(loaded.bluelimit, settings.bluelimit);
    EXPECT_EQ(loaded.player_speed, settings.player_speed);
    EXPECT_EQ(loaded.player_jump, settings.player_jump);
    EXPECT_EQ(loaded.player_crouch, settings.player_crouch);
    EXPECT_EQ(loaded.forcepower, settings.forcepower);
    EXPECT_EQ(loaded.ai_flags, settings.ai_flags);
    EXPECT_EQ(loaded.cheats, 0);
    for (int i = 0; i < 6; i++) {
        EXPECT_EQ(loaded.font_colors[i], settings.font_colors[i]) << i;
        EXPECT_EQ(loaded.box_colors[i], settings.box_colors[i]) << i;
    }
}

// Each test writes system/tweaks.ini and reads it with tweaks_load. Settings are not reset between
// loads within a test, and the second-read test relies on that.
class Tuning : public testing::Test {
protected:
    DataTree tree;
    void SetUp() override { tree.start(); }
    void load(const std::string &text) {
        tree.write("system/tweaks.ini", text);
        tweaks_load();
    }
};

TEST_F(Tuning, OverlaySettingOnlyJumpKeepsEveryOtherValue) {
    // The overlay is read on top of the base file, so only jump changes, from 1000 to 2000.
    tree.write("system/tweaks.ini.patch", "[player]\njump = 2000\n");
    load("[player]\njump = 1000\nspeed = 500\n[enemies]\nai_turret = aggressive\n");
    EXPECT_EQ(settings.player_jump, 2000);
    EXPECT_EQ(settings.player_speed, 500);
    // ai_flags holds two bits per enemy at ai_shift. The turret's lowercase "aggressive" is taken,
    // while the flamer keeps AI_NORMAL.
    EXPECT_EQ((settings.ai_flags >> ai_shift(AI_TURRET)) & 3, AI_AGGRESSIVE);
    EXPECT_EQ((settings.ai_flags >> ai_shift(AI_FLAMER)) & 3, AI_NORMAL);
}

TEST_F(Tuning, CheatsCanOnlyBeSwitchedOn) {
    settings.cheats = CHEAT_NO_HEALTH;
    // "no" leaves CHEAT_NO_HEALTH set, "yes" adds CHEAT_NO_DAMAGE, and an unknown key changes
    // nothing.
    load("[gameplay]\nnohealth = no\nnodamage = yes\npinball = maybe\n");
    EXPECT_EQ(settings.cheats, CHEAT_NO_HEALTH | CHEAT_NO_DAMAGE);
}

TEST_F(Tuning, UnrecognisedValuesKeepTheField) {
    const uint32_t lit = settings.font_colors[0];
    // Refused: a colour without '#', eight hex digits, and a 'g'. Taken: "#a0B1c2" in mixed case,
    // with FF as its top byte. "Wings", "Aggressive", "enabled" and "off" leave their fields as
    // they were.
    load("[font]\nlit_1 = FFFFFF\nlit_2 = #11223344\ndim_1 = #12345g\n"
         "[boxes]\ndim_3 = #a0B1c2\n"
         "[player]\nforcepower = Wings\nshowpower = Yes\n"
         "[enemies]\nai_spider = Aggressive\n"
         "[gameplay]\nspinjump = enabled\nscoretally = off\n");
    EXPECT_EQ(settings.font_colors[0], lit);
    EXPECT_EQ(settings.font_colors[1], 0xFFFF0000u);
    EXPECT_EQ(settings.font_colors[3], 0xFFFF0000u);
    EXPECT_EQ(settings.box_colors[5], 0xFFA0B1C2u);
    EXPECT_EQ(settings.forcepower, FORCE_NONE);
    EXPECT_NE(settings.ai_flags & AI_SHOWPOWER, 0);
    EXPECT_EQ((settings.ai_flags >> ai_shift(AI_SPIDER)) & 3, AI_NORMAL);
    EXPECT_NE(settings.tweak_flags & TWEAK_SPINJUMP, 0);
    EXPECT_NE(settings.tweak_flags & TWEAK_SCORETALLY, 0);
}

TEST_F(Tuning, IntegersTakeTheirLeadingDigits) {
    const struct {
        const char *value;
        int expected;
    } cases[] = {{"600ticks", 600}, {"ticks", 0}, {"-40", -40}, {"+7", 7}};
    for (const auto &c : cases) {
        load(std::string("[gameplay]\ninvincibilitytime = ") + c.value + "\n");
        EXPECT_EQ(settings.invincibilitytime, c.expected) << c.value;
    }
}

TEST_F(Tuning, ASecondReadNeverUndoesWhatItDoesNotMention) {
    // The first read sets three fields. The second mentions only weight, and the empty third
    // changes nothing.
    load("[player]\nforcepower = parasol\nweight = 60\n[gameplay]\ncollecthealth = yes\n");
    load("[player]\nweight = 50\n");
    EXPECT_EQ(settings.forcepower, FORCE_PARASOL);
    EXPECT_EQ(settings.player_weight, 50);
    EXPECT_NE(settings.tweak_flags & TWEAK_COLLECTHEALTH, 0);
    load("");
    EXPECT_EQ(settings.player_weight, 50);
}

}  // namespace
