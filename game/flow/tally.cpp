// The level timer and the score tally. Owns the level time, the points and counts of the three
// categories, and the tally screen: its wait, its counting, its finished screen and its sliding rows.
//
// The rows show the 64-bit values as unsigned decimals: cut to 32 bits and printed signed, a large
// item score (300 items of 2 points make 2709000000) would show as a negative number.
#include "game/flow/tally.h"

#include <cinttypes>
#include <cstdio>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/language.h"
#include "engine/media/sound.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "game/flow/replay.h"
#include "game/flow/scenes.h"
#include "game/world/level.h"
#include "game/world/object.h"

namespace {

constexpr int32_t SLIDE_START[TALLY_ROWS] = {288, 320, 336, 352, 384, 400};
constexpr int32_t SLIDE_SPEED = 16;
constexpr int MUSIC_FINISH = 17;
constexpr int ROW_HALF_WIDTH = 96;

enum TallyRow : int { ROW_TITLE, ROW_ENEMY, ROW_ITEMS, ROW_SPECIAL, ROW_TOTAL, ROW_TIME };

struct CategoryRow {
    int text_id;
    int row;
    int dy;  // from screen_center_y
};
constexpr CategoryRow CATEGORY_ROWS[TALLY_CATEGORY_COUNT] = {
    {TEXT_TALLY_ENEMY, ROW_ENEMY, -16},
    {TEXT_TALLY_ITEMS, ROW_ITEMS, 0},
    {TEXT_TALLY_SPECIAL, ROW_SPECIAL, 16},
};

struct TallyState {
    uint32_t level_time;
    uint64_t points[TALLY_CATEGORY_COUNT];
    uint32_t counts[TALLY_CATEGORY_COUNT];
    uint64_t total;
    int active;
    uint32_t wait;
    uint32_t final;
    int32_t offsets[TALLY_ROWS];
};
TallyState tally;

uint32_t triangle(uint32_t k) { return k * (k + 1) / 2; }

void add(int category, uint64_t points) {
    tally.points[category] += points;
    tally.counts[category] += 1;
}

// A label on the left half of its row and its value right-aligned on the right half.
void draw_row(int text_id, int row, int dy, const char *value) {
    const int x = screen_center_x + tally.offsets[row];
    const int y = screen_center_y + dy;
    text_draw(text_table[text_id], x - ROW_HALF_WIDTH, y, 0, ALIGN_MIDDLE_LEFT);
    text_draw(value, x + ROW_HALF_WIDTH, y, 0, ALIGN_MIDDLE_RIGHT);
}

void draw_number_row(int text_id, int row, int dy, uint64_t value) {
    char digits[24];
    std::snprintf(digits, sizeof digits, "%" PRIu64, value);
    draw_row(text_id, row, dy, digits);
}

}  // namespace

void tally_reset() { tally = {}; }

void tally_timer_disable() { tally.level_time = TALLY_NO_TIME; }

void tally_timer_tick() {
    if (tally.active || tally.level_time == TALLY_NO_TIME) return;
    tally.level_time += 1;
}

void tally_time_text(uint32_t t, char *out, size_t size) {
    if (t == TALLY_NO_TIME) {
        std::snprintf(out, size, "-:--.--");
        return;
    }
    std::snprintf(out, size, "%u:%02u.%02u", unsigned(t / 3600), unsigned((t / 60) % 60),
                  unsigned((t % 60) * 100 / 60));
}

void tally_timer_draw() {
    char text[16];
    tally_time_text(tally.level_time, text, sizeof text);
    const int layer = tally.level_time == TALLY_NO_TIME ? 1 : 0;
    text_draw(text, screen_width - 16, screen_height - 8, layer, ALIGN_BOTTOM_RIGHT);
}

void tally_add_enemy(unsigned points) { add(TALLY_ENEMY, points); }
void tally_add_item(unsigned points) { add(TALLY_ITEM, points); }
void tally_add_special() { add(TALLY_SPECIAL, 1); }

void tally_start() {
    music_play(MUSIC_FINISH);
    tally.wait = TALLY_WAIT_TICKS;
    tally.final = TALLY_FINAL_TICKS;
    tally.points[TALLY_ENEMY] *= uint64_t(TALLY_ENEMY_FACTOR) * triangle((tally.counts[TALLY_ENEMY] + 1) / 2);
    tally.points[TALLY_ITEM] *= uint64_t(TALLY_ITEM_FACTOR) * triangle(tally.counts[TALLY_ITEM]);
    tally.points[TALLY_SPECIAL] *= uint64_t(TALLY_SPECIAL_FACTOR) * triangle(tally.counts[TALLY_SPECIAL]);
    tally.total = 0;
    for (int i = 0; i < TALLY_ROWS; i++) tally.offsets[i] = SLIDE_START[i];
    tally.active = 1;
}

void tally_tick() {
    if (!tally.active || tally.final == 0) return;
    for (int32_t &offset : tally.offsets)
        if (offset > 0) offset -= SLIDE_SPEED;
    if (tally.wait != 0) {
        tally.wait -= 1;
        return;
    }
    uint64_t *points = tally.points;
    if (points[TALLY_ENEMY] == 0 && points[TALLY_ITEM] == 0 && points[TALLY_SPECIAL] == 0) {
        tally.final -= 1;
        if (tally.final == 0) {
            if (level_test_play_level()) {
                fade_to_state(STATE_EDITOR);
            } else {
                scene_next();
            }
        }
        return;
    }
    // Three draws on every counting tick, also for a category already at 0, so a replay consumes
    // the same random numbers whatever is left to count.
    for (int c = 0; c < TALLY_CATEGORY_COUNT; c++) {
        uint64_t amount = (points[c] >> 6) + 80 + game_random(40);
        if (amount > points[c]) amount = points[c];
        points[c] -= amount;
        tally.total += amount;
    }
}

void tally_draw() {
    if (!tally.active) return;
    text_draw(text_table[TEXT_TALLY_TITLE], screen_center_x + tally.offsets[ROW_TITLE], screen_center_y - 48, 0,
              ALIGN_CENTER);
    for (int c = 0; c < TALLY_CATEGORY_COUNT; c++) {
        const CategoryRow &r = CATEGORY_ROWS[c];
        draw_number_row(r.text_id, r.row, r.dy, tally.points[c]);
    }
    draw_number_row(TEXT_TALLY_TOTAL, ROW_TOTAL, 48, tally.total);
    if (tally.level_time == TALLY_NO_TIME) return;
    char time[16];
    tally_time_text(tally.level_time, time, sizeof time);
    draw_row(TEXT_TALLY_TIME, ROW_TIME, 64, time);
}

TallyView tally_view() {
    TallyView v{};
    v.level_time = tally.level_time;
    for (int c = 0; c < TALLY_CATEGORY_COUNT; c++) {
        v.points[c] = tally.points[c];
        v.counts[c] = tally.counts[c];
    }
    v.total = tally.total;
    v.active = tally.active;
    v.wait = tally.wait;
    v.final = tally.final;
    for (int i = 0; i < TALLY_ROWS; i++) v.offsets[i] = tally.offsets[i];
    return v;
}
