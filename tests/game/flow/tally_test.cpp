// The level timer and the score tally: the points arithmetic, the tally's timing from start to the
// next scene, a large score counted down with a fixed seed, the timer's text and counting rules, and
// the tally screen's rows in every shipped language.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/draw.h"
#include "engine/media/font.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "game/flow/tally.h"
#include "game/world/object.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

// Each test gets a fresh data tree, a save name and a reset tally. Seeding the game's random
// numbers in SetUp makes the countdown's draws repeat tick for tick, which the exact tick count
// and the replay of draws below rely on.
class Tally : public ::testing::Test {
protected:
    void SetUp() override {
        tree.start();
        save_set_name("test");
        settings.overrides |= OPT_NO_SOUND;
        video_set_logical_size(384, 240, 1);
        fade_reset();
        tally_reset();
        game_random_seed();
    }
    // Undoes what a test may leave behind: a pending fade, a next state, a running tally, the save
    // name and changed settings, so the next test starts from defaults.
    void TearDown() override {
        fade_reset();
        state_next = STATE_NONE;
        tally_reset();
        save_clear_name();
        settings_defaults();
    }
    vektest::DataTree tree;
};

// Each case starts from tally_reset, so counts and points from an earlier case never add in. The
// enemy count is read before tally_start, while only counts exist.
TEST_F(Tally, PointsGrowWithTheTriangularNumberOfTheirCount) {
    struct Case {
        const char *name;
        std::vector<unsigned> enemies, items;
        int specials;
        uint64_t enemy, item, special;
    };
    // The expected points follow sum × 10 × T(ceil(n/2)) for enemies, sum × 100 × T(n) for items
    // and 250 × n × T(n) for specials, with T the triangular number. For example, four enemies of
    // 100 give 400 × 10 × T(2) = 12000, and 300 items of 2 give 600 × 100 × 45150 = 2709000000.
    const Case cases[] = {
        {"nothing collected", {}, {}, 0, 0, 0, 0},
        {"one enemy of 100", {100}, {}, 0, 1000, 0, 0},
        {"three enemies of 100", {100, 100, 100}, {}, 0, 9000, 0, 0},
        {"four enemies: half the count rounded up", {100, 100, 100, 100}, {}, 0, 12000, 0, 0},
        {"ten items of 2", {}, std::vector<unsigned>(10, 2), 0, 0, 110000, 0},
        {"the dancer twice", {}, {}, 2, 0, 0, 1500},
        {"300 items of 2 pass 2^31", {}, std::vector<unsigned>(300, 2), 0, 0, 2709000000ull, 0},
        {"boss points keep 64 bits", {4000000000u, 4000000000u, 4000000000u}, {}, 0, 360000000000ull, 0, 0},
        {"all three", {1000}, {1, 5}, 1, 10000, 1800, 250},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        tally_reset();
        for (unsigned p : c.enemies) tally_add_enemy(p);
        for (unsigned p : c.items) tally_add_item(p);
        for (int i = 0; i < c.specials; ++i) tally_add_special();
        EXPECT_EQ(tally_view().counts[TALLY_ENEMY], c.enemies.size());
        tally_start();
        const TallyView v = tally_view();
        EXPECT_EQ(v.points[TALLY_ENEMY], c.enemy);
        EXPECT_EQ(v.points[TALLY_ITEM], c.item);
        EXPECT_EQ(v.points[TALLY_SPECIAL], c.special);
        // Starting moves points into the rows but adds nothing to the total yet; only tally_tick
        // counts them over.
        EXPECT_EQ(v.total, 0u);
        EXPECT_EQ(v.active, 1);
    }
}

// Nothing collected: 120 ticks of waiting (the rows slide in meanwhile), 180 of the finished screen,
// then the next scene; the level time stands still while the tally runs.
TEST_F(Tally, NothingCollectedLeavesAfterItsWaitAndItsFinalTicks) {
    // Fifty timer ticks before the start give the level time of 50 that must still hold after the
    // interleaved timer ticks below.
    for (int i = 0; i < 50; ++i) tally_timer_tick();
    tally_start();
    tally_tick();
    const TallyView first = tally_view();
    const std::vector<int32_t> slid(first.offsets, first.offsets + TALLY_ROWS);
    // On the first tick the six rows stand to the right, each at its own offset. By tick 25 all
    // have slid to 0.
    EXPECT_EQ(slid, (std::vector<int32_t>{272, 304, 320, 336, 368, 384}));
    for (int t = 2; t <= 25; ++t) tally_tick();
    for (int32_t offset : tally_view().offsets) EXPECT_EQ(offset, 0);
    for (int t = 26; t < 300; ++t) {
        tally_tick();
        tally_timer_tick();
    }
    // The wait of 120 ticks and the 180 finished ticks make 300. After 299 ticks no scene change
    // is pending yet.
    EXPECT_EQ(fade_pending_state, STATE_NONE) << "still on the finished screen after 299 ticks";
    EXPECT_EQ(tally_view().level_time, 50u);
    tally_tick();
    EXPECT_EQ(fade_pending_state, STATE_TITLE) << "the next scene (here the campaign's end)";
    EXPECT_EQ(tally_view().total, 0u);
    // Clearing the pending fade and ticking again shows the tally asks for the next scene only
    // once.
    fade_reset();
    tally_tick();
    EXPECT_EQ(fade_pending_state, STATE_NONE) << "the tally leaves once";
}

// One item of 10000 points makes 1000000; it drops by about points / 64 + 100 a tick, so about 320
// ticks. Every counting tick draws three random numbers, also for the categories already empty.
TEST_F(Tally, ALargeScoreCountsDownInItsExactNumberOfTicks) {
    // One item of 10000 with n = 1 gives 10000 × 100 × T(1) = 1000000 points to count.
    tally_add_item(10000);
    tally_start();
    ASSERT_EQ(tally_view().points[TALLY_ITEM], 1000000u);
    // During the wait ticks no points move, so counting starts from the full 1000000.
    for (uint32_t t = 0; t < TALLY_WAIT_TICKS; ++t) tally_tick();
    int ticks = 0;
    uint64_t last = tally_view().points[TALLY_ITEM];
    while (tally_view().points[TALLY_ITEM] != 0 && ticks < 1000) {
        tally_tick();
        ++ticks;
        const uint64_t now = tally_view().points[TALLY_ITEM];
        // Each tick drops between points/64 + 80 (or all that is left) and points/64 + 120. At
        // 1000000 that is 15705 to 15745.
        EXPECT_GE(last - now, std::min<uint64_t>(last, (last >> 6) + 80));
        EXPECT_LE(last - now, (last >> 6) + 120);
        last = now;
    }
    // 322 holds only for the fixed seed. The range checks after it still hold if the random draws
    // change.
    EXPECT_EQ(ticks, 322);
    EXPECT_GE(ticks, 300);
    EXPECT_LE(ticks, 340);
    EXPECT_EQ(tally_view().total, 1000000u);
    // Replaying 3 × ticks draws from a fresh seed must land on the same next number. That shows
    // each counting tick draws exactly three and the wait ticks draw none.
    const unsigned after_tally = game_random(65535);
    game_random_seed();
    for (int i = 0; i < 3 * ticks; ++i) (void)game_random(40);
    EXPECT_EQ(game_random(65535), after_tally) << "three draws a counting tick";

    // Points scored while the tally runs join what is still counted, as they are.
    tally_reset();
    // Five enemy points added after the start go into the row as 5, with no multiplier. One tick
    // past the wait counts them all into the total.
    tally_start();
    tally_add_enemy(5);
    EXPECT_EQ(tally_view().points[TALLY_ENEMY], 5u);
    for (uint32_t t = 0; t <= TALLY_WAIT_TICKS; ++t) tally_tick();
    EXPECT_EQ(tally_view().points[TALLY_ENEMY], 0u);
    EXPECT_EQ(tally_view().total, 5u);
}

// Steps run at 60 a second. Hundredths are steps % 60 × 100 / 60, truncated: 3725 is 62 s and 5
// steps, and 5 × 100 / 60 = 8, giving "1:02.08". The largest value still fits in 16 bytes.
TEST_F(Tally, TimerTextsAndCounting) {
    struct Case {
        uint32_t steps;
        const char *text;
    };
    const Case cases[] = {
        {0, "0:00.00"},        {1, "0:00.01"},   {59, "0:00.98"},          {60, "0:01.00"},
        {3599, "0:59.98"},     {3600, "1:00.00"}, {3725, "1:02.08"},      {36000, "10:00.00"},
        {0xFFFFFFFE, "1193046:28.23"}, {TALLY_NO_TIME, "-:--.--"},
    };
    for (const Case &c : cases) {
        char text[16];
        tally_time_text(c.steps, text, sizeof text);
        EXPECT_STREQ(text, c.text) << c.steps;
    }

    // Once disabled, further ticks leave the time at TALLY_NO_TIME. Only tally_reset brings it
    // back to 0.
    for (int i = 0; i < 3; ++i) tally_timer_tick();
    EXPECT_EQ(tally_view().level_time, 3u);
    tally_timer_disable();
    for (int i = 0; i < 3; ++i) tally_timer_tick();
    EXPECT_EQ(tally_view().level_time, TALLY_NO_TIME) << "a disabled time stays disabled";
    tally_reset();
    EXPECT_EQ(tally_view().level_time, 0u);
}

// The shipped font and every shipped language: the rows stand where the layout puts them, the
// numbers as unsigned decimals, and each label is drawn.
TEST(TallyScreen, RowsInEveryShippedLanguage) {
    // The shipped font and language files come from the build's output directory. The home tree
    // keeps settings and saves away from the user's own.
    vektest::DataTree home;
    settings_defaults();
    vfs_set_base_dir(VEK_OUTPUT_DIR);
    vfs_init("vek");
    settings.overrides |= OPT_NO_SOUND;
    video_set_logical_size(384, 240, 1);
    font_reset();
    font_load();
    const int languages = language_list_load();
    ASSERT_GE(languages, 2);
    for (int lang = 0; lang < languages; ++lang) {
        settings.language = lang;
        language_load();
        SCOPED_TRACE(language_code());
        tally_reset();
        // The items total of 2709000000 is above 2^31, so a signed print would show a negative
        // number.
        for (int i = 0; i < 300; ++i) tally_add_item(2);
        tally_start();
        // After 25 ticks every row offset is 0 and counting has not begun, so each row shows its
        // full points and the total shows 0.
        for (int t = 0; t < 25; ++t) tally_tick();

        draw_fill_screen(0);
        tally_draw();
        const std::vector<uint32_t> drawn(screen_framebuffer, screen_framebuffer + 384 * 240);

        // The expected frame is drawn by hand. The title is 48 above the centre, labels are
        // left-aligned 96 left of it and values right-aligned 96 right of it, each at its row's
        // offset from the centre.
        draw_fill_screen(0);
        const int cx = screen_center_x, cy = screen_center_y;
        text_draw(text_table[TEXT_TALLY_TITLE], cx, cy - 48, 0, ALIGN_CENTER);
        const struct {
            int text, dy;
            const char *value;
        } rows[] = {
            {TEXT_TALLY_ENEMY, -16, "0"}, {TEXT_TALLY_ITEMS, 0, "2709000000"}, {TEXT_TALLY_SPECIAL, 16, "0"},
            {TEXT_TALLY_TOTAL, 48, "0"},  {TEXT_TALLY_TIME, 64, "0:00.00"},
        };
        for (const auto &r : rows) {
            // A zero-width label would let a missing translation pass the frame comparison
            // unnoticed.
            ASSERT_GT(text_width(text_table[r.text]), 0) << r.text;
            text_draw(text_table[r.text], cx - 96, cy + r.dy, 0, ALIGN_MIDDLE_LEFT);
            text_draw(r.value, cx + 96, cy + r.dy, 0, ALIGN_MIDDLE_RIGHT);
        }
        const std::vector<uint32_t> expected(screen_framebuffer, screen_framebuffer + 384 * 240);
        EXPECT_TRUE(drawn == expected);

        // The band cy + 58 to cy + 71 spans the time row drawn at cy + 64.
        tally_timer_disable();
        draw_fill_screen(0);
        tally_draw();
        int time_row_ink = 0;
        for (int y = cy + 58; y < cy + 72; ++y)
            for (int x = 0; x < 384; ++x) time_row_ink += screen_rows[y][x] != 0;
        EXPECT_EQ(time_row_ink, 0) << "no time row for a level resumed at a checkpoint";
    }
    tally_reset();
    language_unload();
    language_list_free();
    font_free();
    font_reset();
    vfs_deinit();
    settings_defaults();
}

}  // namespace
