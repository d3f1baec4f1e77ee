// What the options menu, the gameplay options and the video options look up in the shipped data:
// every image of their three sprite sets at the size its button rectangle has, every text of their
// language sections in every language with "{param}" exactly where a value goes in, and a glyph for
// every character those texts and the shown values use.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/media/font.h"
#include "engine/media/sprite.h"
#include "engine/media/text.h"
#include "tests/launcher/shipped_home.h"

namespace {

using launchertest::ShippedHome;

// An expected sprite: its full name and the exact size in pixels of its button rectangle.
struct Image {
    std::string name;
    int w, h;
};

// Appends one entry per frame ending, named base + "_" + ending, all at the same size; base
// "button_back" with FOUR gives button_back_dim, button_back_lit_1, button_back_lit_2 and
// button_back_lit_3.
void add_frames(std::vector<Image> &out, const std::string &base, const std::vector<const char *> &frames, int w,
                int h) {
    for (const char *f : frames) out.push_back({base + "_" + f, w, h});
}

// The dim frame plus three lit frames that most buttons here use.
const std::vector<const char *> FOUR = {"dim", "lit_1", "lit_2", "lit_3"};

// Seven buttons of four frames each, all 64 x 48: 28 images, the count the test expects.
std::vector<Image> options_images() {
    std::vector<Image> out;
    for (const char *b : {"gameplay", "video", "sound", "keyboard", "joystick", "mouse", "back"})
        add_frames(out, std::string("button_") + b, FOUR, 64, 48);
    return out;
}

// Four four-frame buttons (16 images) plus three two-frame difficulty toggles (6): 22 in all.
std::vector<Image> gameplay_images() {
    std::vector<Image> out;
    add_frames(out, "button_difficulty", FOUR, 224, 48);
    add_frames(out, "button_speed", FOUR, 224, 32);
    add_frames(out, "button_language", FOUR, 64, 48);
    add_frames(out, "button_back", FOUR, 64, 48);
    for (const char *d : {"easy", "normal", "hard"}) add_frames(out, std::string("button_") + d, {"off", "on"}, 40, 32);
    return out;
}

// Six four-frame buttons (24), six toggles with two states of four frames (48), the shaking toggle
// with two states of three frames (6), three ratios with two states of two frames (12) and five
// two-frame contrast levels (10): 100 images.
std::vector<Image> video_images() {
    std::vector<Image> out;
    add_frames(out, "button_smaller", FOUR, 48, 72);
    add_frames(out, "button_larger", FOUR, 48, 72);
    add_frames(out, "button_contrast", FOUR, 264, 48);
    add_frames(out, "button_back", FOUR, 48, 48);
    add_frames(out, "next_page", FOUR, 32, 48);
    add_frames(out, "previous_page", FOUR, 32, 48);
    for (const char *t : {"fullscreen", "vsync", "filtering", "background", "dim", "zoom"})
        for (const char *state : {"off", "on"}) add_frames(out, std::string("button_") + t + "_" + state, FOUR, 48, 48);
    for (const char *state : {"off", "on"}) add_frames(out, std::string("button_shaking_") + state, {"dim", "lit_1", "lit_2"}, 48, 48);
    for (const char *r : {"4_3", "16_9", "16_10"})
        for (const char *state : {"off", "on"}) add_frames(out, std::string("button_") + r + "_" + state, {"dim", "lit"}, 128, 24);
    for (const char *c : {"low", "midlow", "medium", "midhigh", "high"})
        add_frames(out, std::string("button_contrast_") + c, {"off", "on"}, 32, 32);
    return out;
}

TEST(OptionsData, EveryImageShipsAtItsButtonsSize) {
    ShippedHome home;
    struct Set {
        const char *folder;
        std::vector<Image> images;
        size_t count;
    };
    const Set sets[] = {{"graphics/options", options_images(), 28},
                        {"graphics/options_gameplay", gameplay_images(), 22},
                        {"graphics/options_video", video_images(), 100}};
    for (const Set &s : sets) {
        // The length of each builder's list is checked against a fixed count, so dropping or
        // duplicating a line in a builder shows up as a mismatch.
        EXPECT_EQ(s.images.size(), s.count) << s.folder;
        SpriteSet *set = spriteset_load(s.folder);
        ASSERT_NE(set, nullptr) << s.folder;
        for (const Image &i : s.images) {
            const Sprite *sprite = spriteset_find_sprite(set, i.name.c_str());
            ASSERT_NE(sprite, nullptr);
            // Sizes must match exactly, not merely fit, because each image is drawn for a button
            // rectangle of that size.
            EXPECT_EQ(sprite->width, i.w) << s.folder << "/" << i.name;
            EXPECT_EQ(sprite->height, i.h) << s.folder << "/" << i.name;
        }
        spriteset_free(set);
    }
    // The background the options screens share.
    SpriteSet *menus = spriteset_load("graphics/menus");
    // bg_stripes is looked up as an animation, not a single sprite.
    EXPECT_NE(spriteset_find_anim(menus, "bg_stripes"), nullptr);
    spriteset_free(menus);
}

// The keys whose text takes the value in "{param}"; every other key of the three sections must not.
bool takes_param(int slot) {
    // Eleven slots take a value; every other slot in the two checked ranges must have no "{param}"
    // at all.
    switch (slot) {
    case TEXT_OPTIONS_GAMEPLAY_DIFFICULTY:
    case TEXT_OPTIONS_GAMEPLAY_GAME_SPEED:
    case TEXT_OPTIONS_VIDEO_RATIO:
    case TEXT_OPTIONS_VIDEO_CONTRAST:
    case TEXT_OPTIONS_VIDEO_FULLSCREEN:
    case TEXT_OPTIONS_VIDEO_VSYNC:
    case TEXT_OPTIONS_VIDEO_FILTERING:
    case TEXT_OPTIONS_VIDEO_SHAKING:
    case TEXT_OPTIONS_VIDEO_BACKGROUND:
    case TEXT_OPTIONS_VIDEO_DIMBG:
    case TEXT_OPTIONS_VIDEO_ZOOM: return true;
    default: return false;
    }
}

void expect_glyphs(const char *text, const std::string &where) {
    // Steps through the UTF-8 text by each character's byte length and needs a glyph for every
    // code point except the space; a failure prints the code point in hex with the place it came
    // from.
    for (const char *p = text; *p; p += utf8_char_bytes(p)) {
        const uint32_t cp = utf8_decode(p);
        if (cp == ' ') continue;
        EXPECT_NE(font_glyph(cp), nullptr) << where << ": U+" << std::hex << cp;
    }
}

TEST(OptionsData, EveryTextInEveryLanguageWithItsParamAndGlyphs) {
    ShippedHome home;
    // The font is loaded once, before any language, because expect_glyphs queries it for the texts
    // of every language.
    font_load();
    language_list_load();
    ASSERT_GE(language_count(), 2);
    std::vector<int> slots;
    // Two contiguous ranges, the options and gameplay run and then the video run, so these bounds
    // must follow the order of the text table.
    for (int s = TEXT_OPTIONS_OPTIONS; s <= TEXT_OPTIONS_GAMEPLAY_DISABLED; s++) slots.push_back(s);
    for (int s = TEXT_OPTIONS_VIDEO_RATIO; s <= TEXT_OPTIONS_VIDEO_NOZOOM; s++) slots.push_back(s);
    for (int lang = 0; lang < language_count(); lang++) {
        settings.language = lang;
        language_load();
        for (int slot : slots) {
            const std::string where = std::string(language_name(lang)) + " " + language_slot_key(slot);
            ASSERT_NE(text_table[slot], nullptr) << where;
            EXPECT_STRNE(text_table[slot], "") << where;
            // The placeholder's presence must equal takes_param for the slot, so an extra
            // "{param}" fails just as a missing one does.
            EXPECT_EQ(std::strstr(text_table[slot], "{param}") != nullptr, takes_param(slot)) << where;
            expect_glyphs(text_table[slot], where);
        }
    }
    // The values the screens write into the captions and beside the shape buttons.
    for (const char *value : {"37.5", "4:3", "16:10", "50%", "200%", "???", "3840\xC3\x97" "2400"})
        expect_glyphs(value, value);
    // The last language is unloaded before its list is freed.
    language_unload();
    language_list_free();
}

}  // namespace
