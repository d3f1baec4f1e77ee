// The shipped data that the savegame, the score tally and the title card look up: the save name of
// the tuning file, the tally's six texts in every language with every character in the font, the 40
// title-card images, and campaign titles the card can draw.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/font.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "game/flow/titlecard.h"
#include "tests/engine/core/data_tree.h"

namespace {

class ShippedFlowData : public ::testing::Test {
protected:
    void SetUp() override {
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
    }
    void TearDown() override {
        vfs_deinit();
        vfs_set_base_dir(nullptr);
        save_clear_name();
        settings_defaults();
    }
    vektest::DataTree home;
};

TEST_F(ShippedFlowData, TheTuningFileNamesTheSavegame) {
    EXPECT_STREQ(save_get_path(), "savedata/vek.sav");
}

TEST_F(ShippedFlowData, TallyTextsInEveryLanguageAreInTheFont) {
    font_reset();
    font_load();
    const int languages = language_list_load();
    ASSERT_GE(languages, 2);
    for (int lang = 0; lang < languages; ++lang) {
        settings.language = lang;
        language_load();
        SCOPED_TRACE(language_code());
        for (int id = TEXT_TALLY_TITLE; id <= TEXT_TALLY_TIME; ++id) {
            const char *text = text_table[id];
            ASSERT_NE(text, nullptr) << language_slot_key(id);
            EXPECT_GT(std::string(text).size(), 0u) << language_slot_key(id);
            for (const char *p = text; *p; p += utf8_char_bytes(p)) {
                const uint32_t cp = utf8_decode(p);
                if (cp == ' ') continue;
                EXPECT_NE(font_glyph(cp), nullptr) << language_slot_key(id) << ": U+" << std::hex << cp;
            }
        }
    }
    // The level time and the scores use digits, ":", ".", and "-".
    for (char c : std::string("0123456789:.-")) EXPECT_NE(font_glyph(uint32_t(c)), nullptr) << c;
    language_unload();
    language_list_free();
    font_free();
    font_reset();
}

TEST_F(ShippedFlowData, EveryTitleCardImageAndTheCampaignTitles) {
    SpriteSet *set = spriteset_load("graphics/title_card");
    std::string names[40];
    int n = 0;
    for (char c = 'a'; c <= 'z'; ++c) names[n++] = std::string("char_") + c;
    for (char c = '0'; c <= '9'; ++c) names[n++] = std::string("char_") + c;
    names[n++] = "char_point";
    names[n++] = "char_minus";
    names[n++] = "rectangle_red";
    names[n++] = "rectangle_blue";
    ASSERT_EQ(n, 40);
    int letter_height = -1;
    for (const std::string &name : names) {
        SCOPED_TRACE(name);
        const Sprite *image = spriteset_find_sprite(set, name.c_str());
        ASSERT_NE(image, nullptr);
        ASSERT_NE(image, &sprite_placeholder) << "missing from the set";
        EXPECT_GT(image->width, 0);
        if (name.rfind("char_", 0) == 0) {
            if (letter_height < 0) letter_height = image->height;
            EXPECT_EQ(image->height, letter_height) << "the letters stand on one line";
        }
    }
    spriteset_free(set);

    // The card draws a-z, A-Z, 0-9, "." and "-"; anything else in a level title leaves a gap.
    titlecard_load();
    for (unsigned i = 0; i < scene_count(); ++i) {
        if (scene_kind_at(i) != SCENE_LEVEL && scene_kind_at(i) != SCENE_BONUS) continue;
        const char *title = scene_title_at(i);
        ASSERT_NE(title, nullptr);
        for (const char *p = title; *p; ++p) {
            if (*p == ' ') continue;
            EXPECT_NE(titlecard_image(static_cast<unsigned char>(*p)), nullptr) << title;
        }
    }
    titlecard_free();
}

}  // namespace
