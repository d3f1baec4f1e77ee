// What the level editor looks up in the shipped data: every interface image by name and size, every
// button state's image, an object sprite and a preview for every level object code (previews fit a
// palette cell), the theme thumbnails, and the editor's texts in every language.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "editor/buttons.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/sprite.h"
#include "game/world/level.h"

namespace {

// Each test gets the output directory mounted as "vek" with default settings; TearDown frees any
// loaded language and the language list before unmounting, so no test leaks them to the next.
class EditorData : public testing::Test {
protected:
    void SetUp() override {
        settings_defaults();
        vfs_set_base_dir(VEK_OUTPUT_DIR);
        vfs_init("vek");
    }
    void TearDown() override {
        language_unload();
        language_list_free();
        vfs_deinit();
        vfs_set_base_dir(nullptr);
    }
};

// Walks the set's singly linked sprite list through next; a set with no sprites counts 0.
size_t count(const SpriteSet *set) {
    size_t n = 0;
    for (const Sprite *s = set->sprites; s; s = s->next) n++;
    return n;
}

// A name the set really has (a missing one gives the empty placeholder).
const Sprite *shipped(const SpriteSet *set, const std::string &name) {
    const Sprite *s = spriteset_find_sprite(set, name.c_str());
    // A sprite with zero width or height is the empty placeholder and counts as missing here.
    return s && s->width > 0 && s->height > 0 ? s : nullptr;
}

// One group of names sharing a size rule: exactly max_w x max_h, or no more than that when at_most
// is set.
struct Size {
    std::vector<std::string> names;
    int max_w, max_h;  // sizes are exact unless `at_most`
    bool at_most;
};

TEST_F(EditorData, InterfaceSetHasEveryImageTheEditorAndItsButtonsName) {
    SpriteSet *gui = spriteset_load("graphics/editor_gui");
    ASSERT_NE(gui, nullptr);
    // The whole set holds 91 images, so extra or dropped files are caught even when no name below
    // refers to them.
    EXPECT_EQ(count(gui), 91u);
    std::vector<std::string> tiles, themes, digits;
    // Tile type 0 is skipped; each other type t needs an image named "type_" followed by
    // level_tile_names[t].
    for (int t = 1; t < TILE_TYPE_COUNT; t++) tiles.push_back(std::string("type_") + level_tile_names[t]);
    for (const char *t : {"virtual", "park", "sewer", "harbor", "desert", "cave", "factory", "carnival"})
        themes.push_back(std::string("theme_") + t);
    // The ten names run "coord_digit_0" to "coord_digit_9", each at most 4 x 7.
    for (int d = 0; d < 10; d++) digits.push_back("coord_digit_" + std::to_string(d));
    const Size sizes[] = {
        {{"blank_tile", "spawn"}, 32, 32, false},
        {tiles, 32, 32, false},
        {themes, 32, 32, false},
        {digits, 4, 7, true},
        {{"folder"}, 32, 16, true},
    };
    for (const Size &s : sizes)
        for (const std::string &name : s.names) {
            const Sprite *img = shipped(gui, name);
            ASSERT_NE(img, nullptr) << name;
            if (s.at_most) {
                EXPECT_LE(img->width, s.max_w) << name;
                EXPECT_LE(img->height, s.max_h) << name;
            } else {
                EXPECT_EQ(img->width, s.max_w) << name;
                EXPECT_EQ(img->height, s.max_h) << name;
            }
        }
    // Every state image of every button, as big as the button's rectangle in its layout.
    int images = 0;
    for (int id = 0; id < EDITOR_BUTTON_COUNT; id++)
        for (int state = 0; state < 3; state++) {
            // A null name means the button has no image for that state; such states are neither
            // checked nor counted.
            const char *name = editor_button_sprite_name(id, state);
            if (!name) continue;
            images++;
            const Sprite *img = shipped(gui, name);
            ASSERT_NE(img, nullptr) << "button " << id << " " << name;
            // States 1 and 2 must match the size of the same button's state 0 image.
            if (state > 0) {
                const Sprite *normal = shipped(gui, editor_button_sprite_name(id, 0));
                EXPECT_EQ(img->width, normal->width) << name;
                EXPECT_EQ(img->height, normal->height) << name;
            }
        }
    // At least 56 button state images must have been found by name.
    EXPECT_GT(images, 55);
    const struct {
        const char *name;
        int w, h;
    } buttons[] = {{"button_new", 32, 16},   {"button_play", 68, 16},      {"scroll_up", 16, 32},
                   {"scroll_left", 32, 16},  {"scroll_marker_x", 24, 16},  {"scroll_marker_y", 16, 24},
                   {"dialog_ok", 80, 16},    {"ibutton_inc", 24, 16},      {"fbutton_up", 32, 16},
                   {"objtype", 96, 16}};
    for (const auto &b : buttons) {
        const Sprite *img = shipped(gui, b.name);
        ASSERT_NE(img, nullptr) << b.name;
        EXPECT_EQ(img->width, b.w) << b.name;
        EXPECT_EQ(img->height, b.h) << b.name;
    }
    spriteset_free(gui);
}

TEST_F(EditorData, EveryObjectCodeHasAMapSpriteAndAPreviewThatFitsACell) {
    SpriteSet *normal = spriteset_load("graphics/editor_obj_normal");
    SpriteSet *preview = spriteset_load("graphics/editor_obj_preview");
    ASSERT_NE(normal, nullptr);
    ASSERT_NE(preview, nullptr);
    // Both sets hold 68 images, one set for drawing on the map and one for the palette previews.
    EXPECT_EQ(count(normal), 68u);
    EXPECT_EQ(count(preview), 68u);
    // Code 0 is skipped; every other code looks up the same name in both sets.
    for (int code = 1; code < LEVEL_OBJECT_CODE_COUNT; code++) {
        const char *name = level_object_names[code];
        const Sprite *map = shipped(normal, name);
        const Sprite *small = shipped(preview, name);
        ASSERT_NE(map, nullptr) << code << " " << name;
        ASSERT_NE(small, nullptr) << code << " " << name;
        // A preview must fit a 32 x 32 palette cell.
        EXPECT_LE(small->width, 32) << name;
        EXPECT_LE(small->height, 32) << name;
        EXPECT_LE(map->width, 160) << name << ": two cells either side stay visible";
        EXPECT_LE(map->height, 160) << name;
    }
    EXPECT_NE(shipped(normal, "shield"), nullptr);
    EXPECT_NE(shipped(normal, "boss_spawn_3"), nullptr);
    spriteset_free(preview);
    spriteset_free(normal);
}

TEST_F(EditorData, EditorTextsExistInEveryLanguage) {
    // At least two languages must be listed before each one is loaded in turn.
    ASSERT_GE(language_list_load(), 2);
    for (int lang = 0; lang < language_count(); lang++) {
        settings.language = lang;
        language_load();
        // The slot range includes both ends; the two unused slots are skipped because they carry
        // no text.
        for (int slot = TEXT_EDITOR_NEW; slot <= TEXT_EDITOR_ERROR_PRESS_KEY; slot++) {
            if (slot == TEXT_FILE_SELECT_UNUSED || slot == TEXT_EDITOR_ERROR_UNUSED) continue;
            const char *text = text_table[slot];
            ASSERT_NE(text, nullptr) << language_name(lang) << " " << slot;
            EXPECT_STRNE(text, "") << language_name(lang) << " " << language_slot_key(slot);
        }
        // These texts are filled in at run time, so each must contain the "{param}" marker.
        for (int slot : {TEXT_LEVEL_INFO_LEVEL_THEME, TEXT_LEVEL_INFO_TOP, TEXT_LEVEL_INFO_BOTTOM, TEXT_LEVEL_INFO_LEFT,
                         TEXT_LEVEL_INFO_RIGHT, TEXT_EDITOR_HELP_PAGE})
            EXPECT_NE(std::string(text_table[slot]).find("{param}"), std::string::npos)
                << language_name(lang) << " " << language_slot_key(slot);
        // Unloaded before the next language is chosen, so no table from one language carries over
        // to the next.
        language_unload();
    }
}

}  // namespace
