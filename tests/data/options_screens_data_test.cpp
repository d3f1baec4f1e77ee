// What the sound, binding and mouse-switch options screens look up in the shipped data: every button
// image with its size and the lit/dim cycle, every text in every language with "{param}" exactly where
// a value goes in, and a file for every track of the music test.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"

namespace {

// Setup and teardown run around each test. TearDown unloads languages even in tests that never
// load them, and it clears the base dir after vfs_deinit.
class OptionsScreensData : public testing::Test {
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

// Every name is combined with every frame ending, so one group yields the number of names times
// the number of endings.
struct ImageGroup {
    std::vector<std::string> names;  // before the frame ending
    std::vector<std::string> frames;
    int w, h;  // 0: at most 16 x 16
};

const std::vector<std::string> FOUR = {"_dim", "_lit_1", "_lit_2", "_lit_3"};
// The same four endings as FOUR but with _dim last; the dim-versus-lit check picks its lit frame
// by looking at which ending comes first.
const std::vector<std::string> ICON_FRAMES = {"_lit_1", "_lit_2", "_lit_3", "_dim"};

struct SetCase {
    const char *folder;
    std::vector<ImageGroup> groups;
    size_t count;
};

// Expected totals: 4+8+8+4+16 = 40 sound images, 2+4+24 = 30 input images, 40+2 = 42 mouse images.
const SetCase sets[] = {
    {"graphics/options_sound",
     {{{"button_play"}, FOUR, 192, 32},
      {{"button_previous", "button_next"}, FOUR, 48, 32},
      {{"button_bgm_volume", "button_sfx_volume"}, FOUR, 272, 32},
      {{"button_back"}, FOUR, 80, 28},
      {{"button_stereo_off", "button_stereo_on", "button_reverse_off", "button_reverse_on"}, FOUR, 80, 28}},
     40},
    {"graphics/options_input",
     {{{"button_input"}, {"_dim", "_lit"}, 288, 24},
      {{"button_back"}, FOUR, 72, 25},
      {{"input_left", "input_right", "input_down", "input_up", "input_jump", "input_pause"}, ICON_FRAMES, 0, 0}},
     30},
    {"graphics/options_mouse",
     {{{"button_enable_off", "button_grid_off", "button_test", "button_inc_x", "button_dec_x", "button_inc_y",
        "button_dec_y", "button_back", "button_enable_on", "button_grid_on"},
       FOUR, 64, 48},
      {{"end_test"}, {"_dim", "_lit"}, 32, 24}},
     42},
};

TEST_F(OptionsScreensData, EveryButtonImageWithItsSize) {
    for (const SetCase &set : sets) {
        SpriteSet *sprites = spriteset_load(set.folder);
        size_t count = 0;
        // Every sprite in the loaded set is counted along its next chain, so an extra shipped
        // image fails the count as surely as a missing one.
        for (const Sprite *s = sprites->sprites; s; s = s->next) count++;
        EXPECT_EQ(count, set.count) << set.folder;
        for (const ImageGroup &g : set.groups)
            for (const std::string &name : g.names)
                for (const std::string &frame : g.frames) {
                    const std::string image = name + frame;
                    const Sprite *s = spriteset_find_sprite(sprites, image.c_str());
                    ASSERT_NE(s, nullptr);
                    // The lookup may return sprite_placeholder instead of null, and that is
                    // refused here like a missing image.
                    ASSERT_NE(s, &sprite_placeholder) << set.folder << "/" << image;
                    // A width of 0 marks the small input icons, which only need to fit inside 16 x
                    // 16.
                    if (g.w) {
                        EXPECT_EQ(s->width, g.w) << image;
                        EXPECT_EQ(s->height, g.h) << image;
                    } else {
                        EXPECT_LE(s->width, 16) << image;
                        EXPECT_LE(s->height, 16) << image;
                    }
                }
        // The lit frames differ from the dim one, so the selection shows.
        for (const ImageGroup &g : set.groups) {
            // Only the first name of each group is compared. The lit frame is the second ending
            // when the first is "_dim" and otherwise the first one, so ICON_FRAMES gives "_lit_1".
            const std::string name = g.names[0];
            const Sprite *dim = spriteset_find_sprite(sprites, (name + "_dim").c_str());
            const Sprite *lit = spriteset_find_sprite(sprites, (name + g.frames[g.frames[0] == "_dim" ? 1 : 0]).c_str());
            // Both pixel buffers are compared over the dim image's width times height times 4
            // bytes.
            EXPECT_NE(std::memcmp(dim->pixels, lit->pixels, size_t(dim->width) * dim->height * 4), 0) << name;
        }
        spriteset_free(sprites);
    }
}

// The slots these screens read; the sound test's twelfth track (slot 136) has no key by design.
std::vector<int> slots_read() {
    // The five main options captions come first, then the contiguous run from
    // TEXT_OPTIONS_SOUND_PLAY_SOUND to TEXT_OPTIONS_MOUSE_DEC_Y, leaving out the keyless slot,
    // which is checked separately to stay null.
    std::vector<int> slots = {TEXT_OPTIONS_SOUND, TEXT_OPTIONS_KEYBOARD, TEXT_OPTIONS_JOYSTICK, TEXT_OPTIONS_MOUSE,
                              TEXT_OPTIONS_BACK};
    for (int s = TEXT_OPTIONS_SOUND_PLAY_SOUND; s <= TEXT_OPTIONS_MOUSE_DEC_Y; s++)
        if (s != TEXT_SOUND_TEST_MREVIL) slots.push_back(s);
    return slots;
}

bool takes_param(int slot) {
    constexpr int WITH_PARAM[] = {
        TEXT_OPTIONS_SOUND_BGM_VOLUME, TEXT_OPTIONS_SOUND_SFX_VOLUME, TEXT_OPTIONS_SOUND_STEREO,
        TEXT_OPTIONS_SOUND_REVERSE,    TEXT_OPTIONS_INPUT_BUTTON,     TEXT_OPTIONS_INPUT_AXIS_POS,
        TEXT_OPTIONS_INPUT_AXIS_NEG,   TEXT_OPTIONS_INPUT_HAT_UP,     TEXT_OPTIONS_INPUT_HAT_DOWN,
        TEXT_OPTIONS_INPUT_HAT_LEFT,   TEXT_OPTIONS_INPUT_HAT_RIGHT,  TEXT_OPTIONS_MOUSE_ENABLE,
        TEXT_OPTIONS_MOUSE_GRID,       TEXT_OPTIONS_MOUSE_INC_X,      TEXT_OPTIONS_MOUSE_DEC_X,
        TEXT_OPTIONS_MOUSE_INC_Y,      TEXT_OPTIONS_MOUSE_DEC_Y,
    };
    // A linear scan over seventeen slots; any slot not listed must carry no "{param}".
    for (int s : WITH_PARAM)
        if (s == slot) return true;
    return false;
}

// Slots in this range may or may not contain "{param}", so the placeholder check is skipped for
// them, though they must still be present and non-empty.
bool optional_param(int slot) { return slot >= TEXT_OPTIONS_INPUT_AXIS_X_POS && slot <= TEXT_OPTIONS_INPUT_DPAD_RIGHT; }

TEST_F(OptionsScreensData, EveryTextInEveryLanguage) {
    ASSERT_GE(language_list_load(), 2);
    for (int lang = 0; lang < language_count(); lang++) {
        settings.language = lang;
        language_load();
        for (int slot : slots_read()) {
            const char *text = text_table[slot];
            ASSERT_NE(text, nullptr) << language_name(lang) << " " << slot;
            EXPECT_STRNE(text, "") << language_name(lang) << " " << language_slot_key(slot);
            const bool has = std::strstr(text, "{param}") != nullptr;
            if (!optional_param(slot)) {
                EXPECT_EQ(has, takes_param(slot)) << language_name(lang) << " " << language_slot_key(slot);
            }
        }
        // The keyless slot must stay null in every language, so a language file that gives it a
        // text fails here.
        EXPECT_EQ(text_table[TEXT_SOUND_TEST_MREVIL], nullptr);
    }
}

TEST_F(OptionsScreensData, EveryTrackOfTheMusicTestIsShipped) {
    // Every music id below BGM_COUNT must resolve to a shipped file through music_exists; a
    // failure names the track from music_names.
    for (int id = 0; id < BGM_COUNT; id++) EXPECT_TRUE(music_exists(id)) << music_names[id];
}

}  // namespace
