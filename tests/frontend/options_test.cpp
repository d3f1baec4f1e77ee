// The options menu, the gameplay options and the video options over the shipped data: the menu's
// table and where each button leads, the value buttons' wrapping, the speed preview's table, the
// mouse edges of the gauge, the difficulty icons and the contrast icons, one-switch cycling, the
// window-size callbacks, the pages, the captions and what the reader hears, and a golden frame of
// each screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/vfs.h"
#include "engine/media/background.h"
#include "engine/media/font.h"
#include "engine/media/image.h"
#include "engine/media/reader.h"
#include "frontend/options.h"
#include "frontend/options_gameplay.h"
#include "frontend/options_video.h"
#include "menu_support.h"
#include "tests/launcher/shipped_home.h"

namespace {

using fronttest::sounds;

// A 64-bit FNV-1a hash over the frame. Each pixel is fed as four bytes, lowest first, taken by
// shifts, so the result does not depend on the byte order in memory. The top byte is included,
// unlike in at().
uint64_t fnv1a(const uint32_t *p, size_t n) {
    uint64_t h = 14695981039346656037ull;
    for (size_t i = 0; i < n; i++) {
        for (int b = 0; b < 4; b++) {
            h ^= (p[i] >> (8 * b)) & 0xFF;
            h *= 1099511628211ull;
        }
    }
    return h;
}

class OptionsTest : public fronttest::FrontTest {
protected:
    // The loading frame callback used by the whole suite; it always returns 1.
    static int one_frame() { return 1; }
    // The settings file that leaving the options writes lands in a home of the test's own.
    static inline launchertest::ShippedHome *home = nullptr;
    // Runs once for the whole suite. The font, the languages and the video size table are loaded
    // here. The video tests read video_size_table directly, so it must be filled before them.
    static void SetUpTestSuite() {
        loading_set_frame_fn(one_frame);
        home = new launchertest::ShippedHome;
        font_load();
        language_list_load();
        language_load();
        video_fill_size_table();
    }
    // Frees the home and clears the loading callback set in SetUpTestSuite.
    static void TearDownTestSuite() {
        delete home;
        home = nullptr;
        loading_set_frame_fn(nullptr);
    }
    void SetUp() override {
        FrontTest::SetUp();
        // Every test starts as if the options were entered from the title.
        state_previous = STATE_TITLE;
        state_next = STATE_NONE;
    }
    void TearDown() override {
        // The next state is set to the title before deinit, so the visit ends as a normal leave.
        // The quit test shows that STATE_QUIT changes what the video deinit does.
        state_next = STATE_TITLE;
        options_main_deinit();  // frees what the visit loaded (and writes the settings file)
        state_previous = state_next = STATE_NONE;
        FrontTest::TearDown();
    }
    // The options menu as entered from the title: everything loaded, the fade-in over.
    static void enter_options() {
        options_main_init();
        fade_reset();
    }
    // The bits hold for exactly one call of fn and are cleared after it, so a press never carries
    // into the next tick.
    static void tick(void (*fn)(), uint8_t menu_bits = 0, uint8_t switch_bits = 0) {
        input_state.menu_bits = menu_bits;
        input_state.switch_bits = switch_bits;
        fn();
        fronttest::clear_input();
    }
    // A click with the pointer inside and moved, at (x, y), for one call of fn; the input is
    // cleared after it.
    static void click(void (*fn)(), int x, int y) {
        input_state.mouse_flags = MOUSE_INSIDE | MOUSE_CLICK | MOUSE_MOVED;
        input_state.mouse_x = x;
        input_state.mouse_y = y;
        fn();
        fronttest::clear_input();
    }
    // Reads one pixel with the top byte masked off, to compare with 24-bit colours.
    static uint32_t at(int x, int y) { return screen_framebuffer[y * screen_width + x] & 0xFFFFFF; }
    // Frames are written only when VEK_SAVE_FRAMES is set; a failed write is ignored.
    static void save_frame(const char *name) {
        if (std::getenv("VEK_SAVE_FRAMES"))
            (void)image_write_png_native(name, screen_framebuffer, screen_width, screen_height, false);
    }
};

// --- options menu ---

TEST_F(OptionsTest, MenuTableAndWhereEachButtonLeads) {
    enter_options();
    const int cx = screen_center_x, cy = screen_center_y;
    // The expected menu entry for a slot: the top left corner, the slot reached by each direction
    // and by the scan, and the state, caption and sound of a press.
    struct Row {
        int x1, y1;
        uint8_t up, down, left, right, scan;
        int state, caption, sound;
    };
    // Two rows of buttons 76 pixels apart: three on the top row at cy-54, four on the bottom row
    // at cy+6. The back button in slot 6 leads to the title with the cancel sound.
    const Row rows[7] = {
        {cx - 108, cy - 54, 3, 3, 2, 1, 1, STATE_OPTIONS_GAMEPLAY, TEXT_OPTIONS_GAMEPLAY, SND_OK},
        {cx - 32, cy - 54, 4, 4, 0, 2, 2, STATE_OPTIONS_VIDEO, TEXT_OPTIONS_VIDEO, SND_OK},
        {cx + 44, cy - 54, 5, 5, 1, 0, 3, STATE_OPTIONS_SOUND, TEXT_OPTIONS_SOUND, SND_OK},
        {cx - 146, cy + 6, 0, 0, 6, 4, 4, STATE_OPTIONS_KEYBOARD, TEXT_OPTIONS_KEYBOARD, SND_OK},
        {cx - 70, cy + 6, 1, 1, 3, 5, 5, STATE_OPTIONS_JOYSTICK, TEXT_OPTIONS_JOYSTICK, SND_OK},
        {cx + 6, cy + 6, 2, 2, 4, 6, 6, STATE_OPTIONS_MOUSE, TEXT_OPTIONS_MOUSE, SND_OK},
        {cx + 82, cy + 6, 2, 2, 5, 3, 0, STATE_TITLE, TEXT_OPTIONS_BACK, SND_CANCEL},
    };
    EXPECT_EQ(menu_selection, 0);
    const uint8_t defaults[4] = {3, 0, 2, 0};
    // menu_default_selection gives the slot chosen per direction when nothing is selected yet.
    for (int d = 0; d < 4; d++) EXPECT_EQ(menu_default_selection[d], defaults[d]) << d;
    for (int slot = 0; slot < 7; slot++) {
        const Row &r = rows[slot];
        const MenuItem &m = menu_items[slot];
        SCOPED_TRACE(slot);
        EXPECT_EQ(m.x1, r.x1);
        EXPECT_EQ(m.y1, r.y1);
        // The spans are 63 because x2 and y2 are the last pixel inside, which makes each button 64
        // by 48.
        EXPECT_EQ(m.x2 - m.x1, 63);
        EXPECT_EQ(m.y2 - m.y1, 47);
        EXPECT_EQ(m.up, r.up);
        EXPECT_EQ(m.down, r.down);
        EXPECT_EQ(m.left, r.left);
        EXPECT_EQ(m.right, r.right);
        EXPECT_EQ(m.scan_next, r.scan);
        EXPECT_EQ(m.caption, text_table[r.caption]);
        EXPECT_EQ(m.sound, r.sound);
        // A click on the button leads to its state with its sound.
        fade_reset();
        sounds.clear();
        // The click lands 10 pixels inside the button's top left corner.
        click(options_main_tick, m.x1 + 10, m.y1 + 10);
        EXPECT_EQ(fade_mode, FADE_OUT);
        EXPECT_EQ(fade_pending_state, r.state);
        EXPECT_EQ(sounds.back(), r.sound);
    }
    // Only slots 0 to 6 are used, so slot 7 must be empty.
    EXPECT_FALSE(menu_slot_in_use(7));
    // Cancel leads to the title like the back button.
    fade_reset();
    sounds.clear();
    tick(options_main_tick, MENU_CANCEL);
    EXPECT_EQ(fade_pending_state, STATE_TITLE);
    EXPECT_EQ(sounds, std::vector<int>{SND_CANCEL});
}

// --- gameplay options ---

TEST_F(OptionsTest, GameplayValuesWrapBothWays) {
    // Difficulty runs from 0 to 2 and speed from 0 to 8. Both wrap at either end, so prev from 0
    // gives the top value and next from the top gives 0.
    const struct {
        void (*fn)();
        bool speed;
        int from, to;
    } cases[] = {
        {options_gameplay_difficulty_prev, false, 0, 2}, {options_gameplay_difficulty_prev, false, 2, 1},
        {options_gameplay_difficulty_next, false, 2, 0}, {options_gameplay_difficulty_next, false, 0, 1},
        {options_gameplay_speed_prev, true, 0, 8},       {options_gameplay_speed_prev, true, 4, 3},
        {options_gameplay_speed_next, true, 8, 0},       {options_gameplay_speed_next, true, 7, 8},
    };
    for (const auto &c : cases) {
        // Speed is an 8-bit setting and is cast; difficulty is stored as given.
        if (c.speed) settings.speed = static_cast<uint8_t>(c.from);
        else settings.difficulty = c.from;
        c.fn();
        EXPECT_EQ(c.speed ? settings.speed : settings.difficulty, c.to) << c.from << (c.speed ? " speed" : " difficulty");
    }
}

TEST_F(OptionsTest, GameplayLayoutKeysAndLanguageButton) {
    enter_options();
    options_gameplay_init();
    fade_reset();
    const int cx = screen_center_x, cy = screen_center_y;
    EXPECT_EQ(menu_selection, 0);
    // Slot 0 is difficulty, 1 is speed, 2 leads to the language screen and 3 is the back button
    // with the cancel sound.
    EXPECT_EQ(menu_items[0].x1, cx - 112);
    EXPECT_EQ(menu_items[0].y2, cy - 21);
    EXPECT_EQ(menu_items[1].y1, cy - 16);
    EXPECT_EQ(menu_items[1].y2, cy + 15);
    EXPECT_EQ(menu_items[3].sound, SND_CANCEL);
    EXPECT_EQ(menu_default_selection[MENU_DIR_UP], 2);
    settings.difficulty = DIFFICULTY_NORMAL;
    sounds.clear();
    // Right on the difficulty button raises normal to hard and beeps.
    tick(options_gameplay_tick, MENU_RIGHT);
    EXPECT_EQ(settings.difficulty, DIFFICULTY_HARD);
    EXPECT_EQ(sounds, std::vector<int>{SND_BEEP});
    // Accept on a value button starts no fade, so fade_mode stays idle.
    tick(options_gameplay_tick, MENU_ACCEPT);  // no action on a value button
    EXPECT_EQ(fade_mode, FADE_IDLE);
    tick(options_gameplay_tick, MENU_DOWN);
    settings.speed = SPEED_100;
    // Left on the speed button lowers SPEED_100 to SPEED_75.
    tick(options_gameplay_tick, MENU_LEFT);
    EXPECT_EQ(settings.speed, SPEED_75);
    tick(options_gameplay_tick, MENU_DOWN);
    EXPECT_EQ(menu_selection, 2);
    tick(options_gameplay_tick, MENU_ACCEPT);
    EXPECT_EQ(fade_pending_state, STATE_LANGUAGE);
    fade_reset();
    tick(options_gameplay_tick, MENU_CANCEL);
    EXPECT_EQ(fade_pending_state, STATE_OPTIONS);
}

// The Part's table, written out tick by tick for the counters 0 to 7.
TEST_F(OptionsTest, GameplaySpeedPreviewTable) {
    // Each string gives the steps for counters 0 to 7. The eight digits sum to 2, 3, 4, 6, 8, 10,
    // 12, 14 and 16 for speeds 0 to 8, so 8 is SPEED_100, one step a tick.
    const char *expected[SPEED_COUNT] = {"10001000", "10010010", "01010101", "01110111", "11111111",
                                         "21112111", "12121212", "12221222", "22222222"};
    for (int speed = 0; speed < SPEED_COUNT; speed++) {
        std::string got;
        for (unsigned c = 0; c < 8; c++) got += std::to_string(options_gameplay_bg_steps(speed, c));
        EXPECT_EQ(got, expected[speed]) << "speed " << speed;
    }
    // Speeds past the table give one step for any counter.
    EXPECT_EQ(options_gameplay_bg_steps(9, 0), 1);
    EXPECT_EQ(options_gameplay_bg_steps(255, 3), 1);
    EXPECT_EQ(options_gameplay_bg_steps(SPEED_37, 11), 1) << "counter 11 is 3 mod 8";
}

// Through the real tick. The menus background's layer drifts 32/256 pixel a step, dithered, so any 256
// steps move it exactly 32 pixels: the ticks of each row give a whole number of such rounds.
TEST_F(OptionsTest, GameplayBackgroundMovesAtTheChosenSpeed) {
    enter_options();
    ASSERT_GT(bg_layer_count(), 0);
    const struct {
        int speed, ticks, pixels;
    } cases[] = {{SPEED_25, 1024, 32}, {SPEED_37, 2048, 96}, {SPEED_100, 256, 32},
                 {SPEED_150, 512, 96}, {SPEED_200, 128, 32}, {SPEED_200, 256, 64}};
    for (const auto &c : cases) {
        // Each case lays the screen out again and clears the fade before the speed is set and the
        // drift is measured.
        options_gameplay_init();
        fade_reset();
        settings.speed = static_cast<uint8_t>(c.speed);
        const int32_t before = bg_layer(0)->x;
        for (int i = 0; i < c.ticks; i++) tick(options_gameplay_tick);
        EXPECT_EQ(bg_layer(0)->x - before, c.pixels) << "speed " << c.speed;
    }
}

TEST_F(OptionsTest, GameplayMouseEdgesOfTheGaugeAndTheIcons) {
    enter_options();
    options_gameplay_init();
    fade_reset();
    const int cx = screen_center_x, cy = screen_center_y;
    struct Case {
        int x, y;
        int speed, difficulty;  // -1: unchanged
    };
    // The speed gauge spans x from cx-82 to cx+77 and y from cy-8 to cy+7, with 18 pixels per
    // value; for example cx+4 is 86 from the left edge and gives 4. The difficulty icons span y
    // from cy-60 to cy-29 and are 40 wide, 48 apart, starting at cx-48. Points just past any edge
    // change nothing.
    const Case cases[] = {
        {cx - 82, cy, 0, -1},      {cx - 83, cy, -1, -1},     {cx - 65, cy - 8, 0, -1}, {cx - 64, cy + 7, 1, -1},
        {cx + 77, cy, 8, -1},      {cx + 78, cy, -1, -1},     {cx + 4, cy, 4, -1},      {cx + 14, cy, 5, -1},
        {cx, cy - 9, -1, -1},      {cx, cy + 8, -1, -1},      {cx - 48, cy - 60, -1, 0}, {cx - 9, cy - 29, -1, 0},
        {cx - 8, cy - 45, -1, -1}, {cx, cy - 45, -1, 1},      {cx + 39, cy - 45, -1, 1}, {cx + 48, cy - 60, -1, 2},
        {cx + 87, cy - 29, -1, 2}, {cx + 88, cy - 45, -1, -1}, {cx, cy - 61, -1, -1},   {cx, cy - 28, -1, -1},
    };
    for (const Case &c : cases) {
        // Speed 3 and difficulty 1 are restored before every click. A row's -1 then means the
        // value must still be 3 or 1, and no SND_OK may play.
        settings.speed = 3;
        settings.difficulty = 1;
        sounds.clear();
        click(options_gameplay_tick, c.x, c.y);
        const bool hit = c.speed >= 0 || c.difficulty >= 0;
        EXPECT_EQ(settings.speed, c.speed >= 0 ? c.speed : 3) << c.x - cx << "," << c.y - cy;
        EXPECT_EQ(settings.difficulty, c.difficulty >= 0 ? c.difficulty : 1) << c.x - cx << "," << c.y - cy;
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), SND_OK), hit ? 1 : 0) << c.x - cx << "," << c.y - cy;
    }
}

TEST_F(OptionsTest, GameplayOneSwitchCyclingCountsUpOrDownAndKeepsTheFrameLit) {
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    settings.menu_delay = 3;
    enter_options();
    options_gameplay_init();
    fade_reset();
    struct Case {
        int slot;
        std::string values;  // after each tick
    };
    // A step every third tick; 15 ticks bring the counter to 16, the dark half of the blink.
    const Case cases[] = {{0, "001112220001112"}, {1, "443332221110008"}};
    for (const Case &c : cases) {
        settings.difficulty = 0;
        settings.speed = 4;
        options_gameplay_init();
        fade_reset();
        // The selection is set straight to the value button; the tap then starts cycling on it.
        menu_selection = static_cast<int8_t>(c.slot);
        tick(options_gameplay_tick, 0, SWITCH_TAP);
        ASSERT_TRUE(options_gameplay_is_cycling()) << c.slot;
        ASSERT_EQ(menu_selection, c.slot) << "the scan stops while the value runs";
        std::string got;
        for (int t = 0; t < 15; t++) {
            tick(options_gameplay_tick);
            got += std::to_string(c.slot == 0 ? settings.difficulty : settings.speed);
        }
        EXPECT_EQ(got, c.values) << c.slot;
        // The frame stays on even in the dark half of the blink.
        options_gameplay_draw();
        // The bottom left pixel of the selected button must still be drawn in the first box
        // colour.
        EXPECT_EQ(at(menu_items[c.slot].x1, menu_items[c.slot].y2), settings.box_colors[0] & 0xFFFFFF);
        sounds.clear();
        // A hold start stops the cycling and confirms the value with SND_OK.
        tick(options_gameplay_tick, 0, SWITCH_HOLD_START);
        EXPECT_FALSE(options_gameplay_is_cycling());
        EXPECT_EQ(sounds, std::vector<int>{SND_OK});
    }
}

// --- video options ---

TEST_F(OptionsTest, VideoSizeCallbacksWrapAndKeepTheShape) {
    enter_options();
    settings.width = 384;
    settings.height = 216;
    options_video_init();
    // 384 x 216 is entry 1, and init alone marks nothing as changed.
    ASSERT_EQ(options_video_size_index(), 1);
    EXPECT_FALSE(options_video_changed());
    struct Case {
        void (*fn)();
        int from, to;
    };
    // Smaller and larger move three entries, so entries three apart share a shape; they wrap
    // within that shape, so 1 goes to 28, 28 goes back to 1, and 29 goes to 2. The shape buttons
    // move within a group of three, as 16 to 15 for 4:3.
    const Case cases[] = {
        {options_video_size_smaller, 1, 28},  {options_video_size_larger, 28, 1},  {options_video_size_larger, 0, 3},
        {options_video_size_smaller, 5, 2},   {options_video_size_larger, 29, 2},  {options_video_size_smaller, 2, 29},
        {options_video_ratio_4_3, 16, 15},    {options_video_ratio_16_10, 15, 17}, {options_video_ratio_16_9, 27, 28},
    };
    for (const Case &c : cases) {
        // Each case stores the size of its starting entry and runs init again, so the index and
        // the changed mark start fresh.
        settings.width = video_size_table[c.from].w;
        settings.height = video_size_table[c.from].h;
        options_video_init();
        ASSERT_EQ(options_video_size_index(), c.from);
        c.fn();
        EXPECT_EQ(options_video_size_index(), c.to) << c.from;
        EXPECT_TRUE(options_video_changed());
    }
    // The shape that is already chosen still counts as a change.
    settings.width = 384;
    settings.height = 216;
    options_video_init();
    options_video_ratio_16_9();
    EXPECT_EQ(options_video_size_index(), 1);
    EXPECT_TRUE(options_video_changed());
}

// Leaving for the end of the program keeps the chosen size for the settings file but opens no new
// window on the way out.
TEST_F(OptionsTest, VideoQuitStoresTheSizeWithoutANewWindow) {
    enter_options();
    // Entry for 768 x 480, one step larger gives 1152 x 720. With STATE_QUIT next, deinit writes
    // that size to settings, but video_window stays null.
    settings.width = 768;
    settings.height = 480;
    options_video_init();
    options_video_size_larger();
    state_next = STATE_QUIT;
    options_video_deinit();
    EXPECT_EQ(settings.width, 1152);
    EXPECT_EQ(settings.height, 720);
    EXPECT_EQ(video_window, nullptr);
    // Nothing changed: the stored size stays as it was.
    settings.width = 1000;
    options_video_init();
    options_video_deinit();
    EXPECT_EQ(settings.width, 1000);
}

TEST_F(OptionsTest, VideoStartEntryForAnyStoredSize) {
    const struct {
        int w, h, index;
    } cases[] = {{320, 240, 0}, {3840, 2400, 29}, {1536, 960, 11}, {1024, 768, 5},
                 {5120, 2880, 29}, {700, 500, 2}, {0, 0, 29}};
    for (const auto &c : cases) EXPECT_EQ(options_video_start_index(c.w, c.h), c.index) << c.w << "x" << c.h;
}

TEST_F(OptionsTest, VideoPagesLayoutFirstSelectionAndAudioMode) {
    enter_options();
    struct Case {
        uint8_t one_switch, audio;
        int first1, first2;
        bool sizes;
        uint8_t scan14;
    };
    // Each row gives the one-switch and audio flags, the first selection on page 1 and page 2,
    // whether the size slots 0 to 4 are in use, and where the scan goes after slot 14. Audio mode
    // leaves out the size slots, so the scan after 14 goes to 5 and page 1 starts on 5 even with
    // one-switch on.
    const Case cases[] = {{0, 0, 5, 10, true, 0}, {ONE_SWITCH_ENABLED, 0, 0, 9, true, 0},
                          {0, FLAG_AUDIO_MODE, 5, 10, false, 5}, {ONE_SWITCH_ENABLED, FLAG_AUDIO_MODE, 5, 9, false, 5}};
    for (const Case &c : cases) {
        settings.one_switch_flags = c.one_switch;
        settings.flags = c.audio;
        options_video_init();
        SCOPED_TRACE(int(c.one_switch) * 10 + c.audio);
        EXPECT_EQ(options_video_page(), 1);
        EXPECT_EQ(menu_selection, c.first1);
        for (int slot = 0; slot <= 4; slot++) EXPECT_EQ(menu_slot_in_use(slot), c.sizes) << slot;
        for (int slot : {5, 6, 7, 8, 14}) EXPECT_TRUE(menu_slot_in_use(slot)) << slot;
        EXPECT_EQ(menu_items[14].scan_next, c.scan14);
        // Slot 14 turns to page 2, and slot 15 turns back to page 1 with the cancel sound.
        menu_items[14].on_activate();
        EXPECT_EQ(options_video_page(), 2);
        EXPECT_EQ(menu_selection, c.first2);
        // Page 2 uses slots 9 to 15 except 14, and page 1's slot 5 is no longer in use.
        for (int slot = 9; slot <= 15; slot++) EXPECT_EQ(menu_slot_in_use(slot), slot != 14) << slot;
        EXPECT_FALSE(menu_slot_in_use(5));
        EXPECT_EQ(menu_items[15].sound, SND_CANCEL);
        menu_items[15].on_activate();
        EXPECT_EQ(options_video_page(), 1);
        EXPECT_EQ(menu_selection, c.first1);
    }
    settings.one_switch_flags = 0;
    settings.flags = 0;
    // Page 2 with nothing selected: left goes to the page button, like right.
    options_video_layout_page2();
    // With no selection, left must go to slot 15, the same slot right would give.
    menu_selection = -1;
    tick(options_video_tick, MENU_LEFT);
    EXPECT_EQ(menu_selection, 15);
}

TEST_F(OptionsTest, VideoPageOneChangesWaitPageTwoChangesDoNot) {
    enter_options();
    options_video_init();
    fade_reset();
    const uint8_t flags = settings.video_flags;
    const struct {
        void (*fn)();
        uint8_t bit;
        bool page1;
    } toggles[] = {
        {options_video_toggle_fullscreen, VIDEO_FULLSCREEN, true}, {options_video_toggle_vsync, VIDEO_VSYNC, true},
        {options_video_toggle_filter, VIDEO_FILTER, true},         {options_video_toggle_background, VIDEO_BACKGROUND, false},
        {options_video_toggle_darkbg, VIDEO_DARKBG, false},        {options_video_toggle_zoom, VIDEO_ZOOM, false},
        {options_video_toggle_shaking, VIDEO_SHAKING, false},
    };
    // Each toggle flips only its own bit, so a second call restores the flags. init runs first
    // each time so the changed mark starts clear. Only the fullscreen, vsync and filter toggles on
    // page 1 mark a change.
    for (const auto &t : toggles) {
        options_video_init();
        t.fn();
        EXPECT_EQ(settings.video_flags, flags ^ t.bit);
        EXPECT_EQ(options_video_changed(), t.page1);
        t.fn();
        EXPECT_EQ(settings.video_flags, flags);
    }
    options_video_init();
    // Contrast wraps from 0 to 4 and back, and does not count as a change.
    settings.contrast = 0;
    options_video_contrast_prev();
    EXPECT_EQ(settings.contrast, 4);
    options_video_contrast_next();
    EXPECT_EQ(settings.contrast, 0);
    EXPECT_FALSE(options_video_changed());
}

TEST_F(OptionsTest, VideoContrastIconsTakeClicksOnPageTwoOnly) {
    enter_options();
    options_video_init();
    fade_reset();
    const int cx = screen_center_x, cy = screen_center_y;
    settings.contrast = 2;
    // On page 1 a click on the first contrast icon's spot leaves the contrast as it was.
    click(options_video_tick, cx - 76, cy - 48);
    EXPECT_EQ(settings.contrast, 2) << "page 1 has no contrast icons";
    options_video_layout_page2();
    struct Case {
        int x, y, contrast;  // -1 unchanged
    };
    // Icons span y from cy-48 to cy-17; icon i spans x from cx-76+40i to cx-45+40i, so cx+4 falls
    // in icon 2 and cx-44 falls in the gap. Points just past the outer edges change nothing.
    const Case cases[] = {{cx - 76, cy - 48, 0}, {cx - 45, cy - 17, 0}, {cx - 44, cy - 30, -1}, {cx - 36, cy - 30, 1},
                          {cx + 4, cy - 30, 2},  {cx + 75, cy - 30, 3}, {cx + 84, cy - 30, 4},  {cx + 115, cy - 48, 4},
                          {cx + 116, cy - 30, -1}, {cx, cy - 49, -1},   {cx + 10, cy - 16, -1}};
    for (const Case &c : cases) {
        settings.contrast = 1;
        // The row that picks 1 starts at 3, so its hit still changes the value; before holds that
        // start for rows expected to miss.
        if (c.contrast == 1) settings.contrast = 3;
        const int before = settings.contrast;
        sounds.clear();
        click(options_video_tick, c.x, c.y);
        EXPECT_EQ(settings.contrast, c.contrast >= 0 ? c.contrast : before) << c.x - cx << "," << c.y - cy;
        EXPECT_EQ(std::count(sounds.begin(), sounds.end(), SND_OK), c.contrast >= 0 ? 1 : 0) << c.x - cx;
    }
}

TEST_F(OptionsTest, VideoContrastCyclesUpAndWraps) {
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    settings.menu_delay = 2;
    enter_options();
    options_video_init();
    fade_reset();
    options_video_layout_page2();
    // With one-switch on, page 2 starts on slot 9, the contrast button.
    ASSERT_EQ(menu_selection, 9);
    settings.contrast = 3;
    tick(options_video_tick, 0, SWITCH_TAP);
    ASSERT_TRUE(options_video_is_cycling());
    std::string got;
    // With a delay of 2, the contrast steps up every second tick and wraps from 4 to 0: 3, 4, 4,
    // 0, 0, 1.
    for (int t = 0; t < 6; t++) {
        tick(options_video_tick);
        got += std::to_string(settings.contrast);
    }
    EXPECT_EQ(got, "344001");
    tick(options_video_tick, 0, SWITCH_TAP);
    EXPECT_FALSE(options_video_is_cycling());
}

TEST_F(OptionsTest, VideoCaptionsAndWhatTheReaderHears) {
    enter_options();
    settings.width = 1536;
    settings.height = 960;
    settings.video_flags = VIDEO_FULLSCREEN | VIDEO_BACKGROUND;
    settings.contrast = 3;
    options_video_init();
    struct Case {
        int page, slot;
        const char *shown, *heard;
    };
    // The spoken shape captions add the size that shape would give next to 1536 x 960. The "960"
    // is a separate literal so the hex escape before it does not take in the digits.
    const Case cases[] = {
        {1, 2, "Screen shape: 4:3", "Screen shape: 1280\xC3\x97" "960"},
        {1, 3, "Screen shape: 16:9", "Screen shape: 1536\xC3\x97" "864"},
        {1, 4, "Screen shape: 16:10", "Screen shape: 1536\xC3\x97" "960"},
        {1, 5, "Fullscreen: on", nullptr},
        {1, 6, "Vertical sync: off", nullptr},
        {1, 0, "Smaller window", nullptr},
        {2, 9, "Contrast: 150%", nullptr},
        {2, 10, "Backgrounds: shown", nullptr},
        {2, 11, "Background: full brightness", nullptr},
        {2, 12, "View: normal", nullptr},
        {2, 13, "Screen shaking: off", nullptr},
    };
    for (const Case &c : cases) {
        // Each case lays out its page before setting the slot and drawing, so the caption read is
        // the one for that slot.
        if (c.page == 1) options_video_layout_page1();
        else options_video_layout_page2();
        menu_selection = static_cast<int8_t>(c.slot);
        reader_free_pending();
        options_video_draw();
        // Every slot in the table must queue text for the reader. A row with no heard text expects
        // the shown caption.
        ASSERT_NE(reader_pending_text(), nullptr) << c.slot;
        EXPECT_STREQ(reader_pending_text(), c.heard ? c.heard : c.shown) << c.slot;
    }
    reader_free_pending();
}

// A fullscreen toggle re-runs the current screen's layout for the new centre (video page 2 stays on
// page 2).
TEST_F(OptionsTest, EveryScreenRegistersItsLayoutForTheFullscreenToggle) {
    enter_options();
    struct Case {
        void (*init)();
        void (*page)();
        int slot, dx, dy;  // the slot's corner from the centre
    };
    const Case cases[] = {{options_main_layout, nullptr, 6, 82, 6},
                          {options_gameplay_init, nullptr, 3, 4, 20},
                          {options_video_init, nullptr, 14, 120, -24},
                          {options_video_init, options_video_layout_page2, 15, -152, -8}};
    for (const Case &c : cases) {
        // Each case lays out at 384 x 240, then switches to 320 x 240 and calls menu_relayout. The
        // slot must move to the new centre (160, 120) plus its offset, and the video page must
        // stay as it was.
        video_set_logical_size(384, 240, 1);
        c.init();
        if (c.page) c.page();
        const int page = options_video_page();
        video_set_logical_size(320, 240, 1);
        menu_relayout();
        EXPECT_EQ(menu_items[c.slot].x1, 160 + c.dx) << c.slot;
        EXPECT_EQ(menu_items[c.slot].y1, 120 + c.dy) << c.slot;
        EXPECT_EQ(options_video_page(), page);
    }
    // The logical size goes back to 384 x 240 for later tests.
    video_set_logical_size(384, 240, 1);
}

// --- golden frames ---

TEST_F(OptionsTest, GoldenFrames) {
    settings.width = 768;
    settings.height = 480;
    settings.video_flags = VIDEO_VSYNC | VIDEO_BACKGROUND | VIDEO_SHAKING;
    settings.difficulty = DIFFICULTY_NORMAL;
    settings.speed = SPEED_125;
    settings.contrast = CONTRAST_NORMAL;
    enter_options();
    struct Frame {
        const char *name;
        void (*init)();
        void (*page)();
        void (*tick)();
        void (*draw)();
        uint64_t hash;
    };
    const Frame frames[] = {
        {"options_menu.png", options_main_layout, nullptr, options_main_tick, options_main_draw, 7620062814811121707ull},
        {"options_gameplay.png", options_gameplay_init, nullptr, options_gameplay_tick, options_gameplay_draw,
         5150711364591002464ull},
        {"options_video_1.png", options_video_init, nullptr, options_video_tick, options_video_draw,
         17612675625355039779ull},
        {"options_video_2.png", options_video_init, options_video_layout_page2, options_video_tick,
         options_video_draw, 4746827426041178578ull},
    };
    for (const Frame &f : frames) {
        // The background's drift is dithered by a counter of its own that no screen resets; after
        // any 256 steps it has moved by exactly its speed, whatever that counter was. Then eight
        // ticks from a fresh layout: the selected button in its lit_2 frame, the selection frame on.
        const uint8_t speed = settings.speed;
        settings.speed = SPEED_100;
        // At SPEED_100 a tick is one step. 248 ticks, then 8 more after a fresh layout, make 256
        // steps, which settles the drift whatever the counter was. The chosen speed is put back
        // before drawing.
        for (int round = 0; round < 2; round++) {
            f.init();
            if (f.page) f.page();
            fade_reset();
            for (int t = 0; t < (round ? 8 : 248); t++) tick(f.tick);
        }
        settings.speed = speed;
        reader_free_pending();
        f.draw();
        save_frame(f.name);
        // The pixel just outside the selected button's top left corner must show the selection
        // frame in the first box colour.
        const MenuItem &m = menu_items[menu_selection];
        EXPECT_EQ(at(m.x1 - 1, m.y1 - 1), settings.box_colors[0] & 0xFFFFFF) << f.name;
        // The hash covers every pixel of the frame with fnv1a, so any change to the screen fails
        // this check.
        EXPECT_EQ(fnv1a(screen_framebuffer, size_t(screen_width) * screen_height), f.hash) << f.name;
    }
    reader_free_pending();
}

}  // namespace
