// The mouse-switch options: the zone under the pointer at and beside the lines (a pointer on a line
// belongs to the outer zone), a dead zone larger than the screen, the size steps, the ways out of the
// test mode, and golden frames of the menu and of the test mode.
#include <gtest/gtest.h>

#include <vector>

#include "engine/core/settings.h"
#include "engine/media/menu.h"
#include "engine/media/sound.h"
#include "frontend/options_mouse.h"
#include "options_fixture.h"

namespace {

using fronttest::sounds;
using optstest::SubOptionsTest;

// One row of the zone table: the dead zone's half width and half height, the pointer position, and
// the rectangle expected under that pointer as x1, y1, x2, y2.
struct ZoneCase {
    int half_x, half_y;
    int x, y;
    MouseZoneRect zone;
};

// 384 x 240: centre (192, 120); half sizes 30 give the lines x 162 and 222, y 90 and 150.
const ZoneCase zones[] = {
    {30, 30, 0, 0, {0, 0, 162, 90}},
    {30, 30, 162, 90, {0, 0, 162, 90}},          // on x_lo and y_lo: the outer zone
    {30, 30, 163, 91, {162, 90, 222, 150}},       // just inside: the middle
    {30, 30, 221, 149, {162, 90, 222, 150}},
    {30, 30, 222, 150, {222, 150, 384, 240}},     // on x_hi and y_hi: the outer zone
    {30, 30, 383, 239, {222, 150, 384, 240}},
    {30, 30, 192, 10, {162, 0, 222, 90}},
    {30, 30, 10, 120, {0, 90, 162, 150}},
    {300, 300, 0, 0, {-108, -180, 492, 420}},     // larger than the screen: only the middle is left
    {300, 300, 383, 239, {-108, -180, 492, 420}},
    {5, 5, 187, 115, {0, 0, 187, 115}},
};

// Each row sets both half sizes before the call, since options_mouse_zone_rect reads them from
// settings. The failure message names the pointer and the half size so a bad row can be found in
// the table.
TEST_F(SubOptionsTest, ZoneUnderThePointer) {
    for (const ZoneCase &z : zones) {
        settings.mouse_switch_x = z.half_x;
        settings.mouse_switch_y = z.half_y;
        const MouseZoneRect r = options_mouse_zone_rect(z.x, z.y);
        EXPECT_EQ(r.x1, z.zone.x1) << z.x << "," << z.y << " half " << z.half_x;
        EXPECT_EQ(r.y1, z.zone.y1) << z.x << "," << z.y << " half " << z.half_x;
        EXPECT_EQ(r.x2, z.zone.x2) << z.x << "," << z.y << " half " << z.half_x;
        EXPECT_EQ(r.y2, z.zone.y2) << z.x << "," << z.y << " half " << z.half_x;
    }
}

// With half sizes of 1000 the middle zone reaches past every edge of the 384 x 240 screen. The
// pointer at (3, 200) therefore lies in it, and all four corner pixels must carry the zone colour
// 0x800080.
TEST_F(SubOptionsTest, AHugeDeadZoneFillsTheWholeScreenUnderThePointer) {
    settings.mouse_switch_x = 1000;
    settings.mouse_switch_y = 1000;
    options_mouse_init();
    input_state.mouse_flags = MOUSE_INSIDE;
    input_state.mouse_x = 3;
    input_state.mouse_y = 200;
    options_mouse_draw();
    for (const auto &[x, y] : std::vector<std::pair<int, int>>{{0, 0}, {383, 0}, {0, 239}, {383, 239}})
        EXPECT_EQ(optstest::pixel(x, y), 0x800080u) << x << "," << y;
    // Clears the pointer state set above so it does not reach the next test.
    fronttest::clear_input();
}

// One row of the size-step table: the half size before the step, the step function, and the half
// size expected after it.
struct SizeCase {
    int from;
    void (*step)();
    int to;
};

// Steps move by 5, and a step down happens only if the result is at least 1. So 10 goes to 5 and 6
// goes to 1, but 5 and 1 stay where they are. A step up from 995 gives 1000.
const SizeCase sizes[] = {
    {30, options_mouse_dec_x, 25}, {10, options_mouse_dec_x, 5}, {5, options_mouse_dec_x, 5},
    {1, options_mouse_dec_x, 1},   {6, options_mouse_dec_x, 1},  {30, options_mouse_inc_x, 35},
    {995, options_mouse_inc_x, 1000},
};

// Each row is run on the x half size and then on the y half size. The y step is chosen by
// comparing the row's function pointer with options_mouse_dec_x, so the table lists only x steps.
TEST_F(SubOptionsTest, ZoneSizeSteps) {
    for (const SizeCase &s : sizes) {
        settings.mouse_switch_x = s.from;
        s.step();
        EXPECT_EQ(settings.mouse_switch_x, s.to) << s.from;
        settings.mouse_switch_y = s.from;
        (s.step == options_mouse_dec_x ? options_mouse_dec_y : options_mouse_inc_y)();
        EXPECT_EQ(settings.mouse_switch_y, s.to) << s.from;
    }
}

// Through the menu: "Wider zones" and "Taller zones" pressed with Enter stop at the largest size
// whose double the settings file can hold, instead of wrapping to a negative size.
TEST_F(SubOptionsTest, WiderZonesStopAtTheLargestTheFileHolds) {
    // name labels the trace, slot is the menu button pressed, field points to the settings member
    // that button changes, and caption is the text expected once the size is at its limit.
    struct Case {
        const char *name;
        int8_t slot;
        int32_t Settings::*field;
        const char *caption;
    };
    // The caption shows the whole dead zone, twice the half size. 2147483646 is therefore twice
    // MOUSE_SWITCH_HALF_MAX.
    const Case cases[] = {
        {"wider", 3, &Settings::mouse_switch_x, "Wider zones: 2147483646"},
        {"taller", 5, &Settings::mouse_switch_y, "Taller zones: 2147483646"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        // Starting 7 below the limit, the first press adds the usual 5 and lands 2 below it. The
        // presses after that can only clamp to the limit.
        settings.*c.field = MOUSE_SWITCH_HALF_MAX - 7;
        options_mouse_init();
        settle(options_mouse_tick);
        // The selection is set straight to the button's slot rather than reached by moving through
        // the menu.
        menu_selection = c.slot;
        tap(SDL_SCANCODE_RETURN);
        frame(options_mouse_tick);
        frame(options_mouse_tick);
        EXPECT_EQ(settings.*c.field, MOUSE_SWITCH_HALF_MAX - 2);
        // Three more presses each leave the field at the limit, so the clamp holds on every repeat
        // and not just on the first.
        for (int i = 0; i < 3; ++i) {
            tap(SDL_SCANCODE_RETURN);
            frame(options_mouse_tick);
            frame(options_mouse_tick);
            EXPECT_EQ(settings.*c.field, MOUSE_SWITCH_HALF_MAX) << "press " << i;
        }
        options_mouse_draw();
        EXPECT_STREQ(reader_pending_text(), c.caption);
    }
    // Both half sizes go back to 30, the value the caption test below expects after init.
    settings.mouse_switch_x = settings.mouse_switch_y = 30;
}

// After init the half size is 30, so the narrower button's caption reads 60. One step down gives
// 25, and the caption reads 50.
TEST_F(SubOptionsTest, TheCaptionShowsTheWholeDeadZone) {
    options_mouse_init();
    menu_selection = 4;
    options_mouse_draw();
    EXPECT_STREQ(reader_pending_text(), "Narrower zones: 60");
    options_mouse_dec_x();
    options_mouse_draw();
    EXPECT_STREQ(reader_pending_text(), "Narrower zones: 50");
    menu_selection = 0;
    options_mouse_draw();
    EXPECT_STREQ(reader_pending_text(), "Mouse switch: off");
}

// One way the test mode might end: the menu and switch bits and pointer flags set for a single
// tick, the pointer offset from the bottom centre of the screen, and whether the mode must end.
struct ExitCase {
    const char *name;
    uint8_t menu_bits;
    uint8_t switch_bits;
    uint8_t mouse_flags;
    int dx, y_from_bottom;  // pointer from (cx, screen_height)
    bool ends;
};

// The click rows mark out the end button. Clicks end the mode for dx from -16 to 15 and for
// y_from_bottom from 9 to 32, and miss at dx 16, at 33 and at 8. A hover over the button and the
// accept, arrow and held-switch inputs must not end it.
const ExitCase exits[] = {
    {"cancel", MENU_CANCEL, 0, 0, 0, 0, true},
    {"switch tap", 0, SWITCH_TAP, 0, 0, 0, true},
    {"switch hold", 0, SWITCH_HOLD_START, 0, 0, 0, true},
    {"click top left of end", 0, 0, MOUSE_INSIDE | MOUSE_CLICK, -16, 32, true},
    {"click bottom right of end", 0, 0, MOUSE_INSIDE | MOUSE_CLICK, 15, 9, true},
    {"click right of end", 0, 0, MOUSE_INSIDE | MOUSE_CLICK, 16, 20, false},
    {"click above end", 0, 0, MOUSE_INSIDE | MOUSE_CLICK, 0, 33, false},
    {"click below end", 0, 0, MOUSE_INSIDE | MOUSE_CLICK, 0, 8, false},
    {"hover on end", 0, 0, MOUSE_INSIDE | MOUSE_MOVED, 0, 20, false},
    {"accept", MENU_ACCEPT, 0, 0, 0, 0, false},
    {"arrow", MENU_RIGHT, 0, 0, 0, 0, false},
    {"switch held", 0, SWITCH_HOLDING, 0, 0, 0, false},
};

TEST_F(SubOptionsTest, TestModeExits) {
    // Kept so each case can check that no button in the mouse menu toggled a flag while the test
    // mode ran.
    const uint8_t flags = settings.mouse_switch_flags;
    for (const ExitCase &e : exits) {
        options_mouse_init();
        menu_selection = 2;
        options_mouse_start_test();
        // Cleared after the test mode starts, so the check below counts only what the exit tick
        // plays.
        sounds.clear();
        input_state.menu_bits = e.menu_bits;
        input_state.switch_bits = e.switch_bits;
        input_state.mouse_flags = e.mouse_flags;
        input_state.mouse_x = screen_center_x + e.dx;
        input_state.mouse_y = screen_height - e.y_from_bottom;
        options_mouse_tick();
        // Every ending case plays SND_CANCEL once, and every other case plays nothing.
        EXPECT_EQ(options_mouse_testing(), !e.ends) << e.name;
        EXPECT_EQ(sounds, e.ends ? std::vector<int>{SND_CANCEL} : std::vector<int>{}) << e.name;
        EXPECT_EQ(menu_selection, 2) << e.name << ": the menu takes no input in test mode";
        // The cross cursor is expected after the tick in every case, whether or not the mode
        // ended.
        EXPECT_EQ(input_cursor_shape(), CURSOR_CROSS) << e.name;
        EXPECT_EQ(settings.mouse_switch_flags, flags) << e.name << ": no button acts";
        // Leaving the test mode must not start a fade out of the options screen.
        EXPECT_NE(fade_mode, FADE_OUT) << e.name;
        fronttest::clear_input();
    }
}

TEST_F(SubOptionsTest, MouseGoldenFrames) {
    options_mouse_load_graphics();
    // The grid flag makes the lines at x_lo, x_hi, y_lo and y_hi appear, so they can be checked by
    // pixel below.
    settings.mouse_switch_flags = MOUSE_SWITCH_GRID;
    options_mouse_init();
    menu_selection = 3;
    for (int i = 0; i < 8; i++) options_mouse_tick();
    input_state.mouse_flags = MOUSE_INSIDE;
    // With half sizes of 30 the lines are at x 162 and 222 and at y 90 and 150. The pointer at
    // (300, 20) therefore lies in the top right zone, which spans x 222 to 384 and y 0 to 90.
    input_state.mouse_x = 300;
    input_state.mouse_y = 20;
    // Drops any caption left from earlier ticks, so the check below reads what this draw queued.
    reader_free_pending();
    options_mouse_draw();
    optstest::maybe_save("mouse_options");
    EXPECT_EQ(optstest::pixel(383, 0), 0x800080u) << "the zone is highlighted with the mode off";
    EXPECT_EQ(optstest::pixel(222, 5), 0xFFFFFFu) << "grid line x_hi";
    EXPECT_EQ(optstest::pixel(5, 90), 0xFFFFFFu) << "grid line y_lo";
    EXPECT_STREQ(reader_pending_text(), "Wider zones: 60");
    // The hash covers the whole frame, so any changed pixel fails this check. The saved frame,
    // when enabled, shows what changed.
    EXPECT_EQ(optstest::frame_hash(), 6253892645584677162ull);

    options_mouse_start_test();
    // Places the pointer on the end button, at dx 0 and 20 from the bottom, the same spot as the
    // hover case in the exit table.
    input_state.mouse_x = screen_center_x;
    input_state.mouse_y = screen_height - 20;
    options_mouse_draw();
    optstest::maybe_save("mouse_options_test");
    // This spot lies where a menu button would be drawn; in test mode it must stay black.
    EXPECT_EQ(optstest::pixel(screen_center_x - 80, screen_center_y - 56), 0u) << "no menu buttons in test mode";
    EXPECT_EQ(optstest::frame_hash(), 2119772997094177864ull);

    // With the CGA mode on, the colour at (0, 0) must be whatever draw_cga_color gives for the
    // colour passed, masked to 24 bits. The pointer at (10, 10) puts that corner in the zone under
    // it.
    settings.extra_modes |= EXTRA_CGA;
    input_state.mouse_x = 10;
    input_state.mouse_y = 10;
    options_mouse_draw();
    EXPECT_EQ(optstest::pixel(0, 0), draw_cga_color(0x800000, 0) & 0xFFFFFF);
    // The extra mode, the pointer and the graphics are all reset so the next test starts from
    // plain drawing.
    settings.extra_modes = 0;
    fronttest::clear_input();
    options_mouse_free_graphics();
}

}  // namespace
