// The in-game draw: the heads-up display (hearts, stars, the mouse-switch pause button, hitboxes)
// over fixture images with a golden frame, what hides or blinks it, the star row beside the hearts
// and the enemy counter at every logical size with and without zoom, the switch aids where they act
// under zoom, and the frame order of the intro, the level-start fade and the pause.
#include "game/flow/ingame_draw.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <string>
#include <tuple>
#include <vector>

#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/font.h"
#include "engine/media/image.h"
#include "engine/media/input.h"
#include "engine/media/text.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/savegame.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "tests/engine/core/data_tree.h"
#include "tests/engine/media/media_fixture.h"
#include "vektest.h"

namespace {

constexpr uint32_t BLACK = 0xFF000000;
constexpr uint32_t HUD_COLOURS[HUD_IMAGE_COUNT] = {0xFF404040, 0xFFE00000, 0xFF000060,
                                                   0xFF0000F0, 0xFF303000, 0xFFF0F000};
const char *const HUD_NAMES[HUD_IMAGE_COUNT] = {"health_off", "health_on", "star_off",
                                                "star_on",    "pause_dim", "pause_lit"};

int one_frame() { return 1; }

void draw_hud(uint32_t backdrop) {
    draw_fill_screen(backdrop);
    game_draw_hud();
    game_draw_switch_aids();
}

class HudDraw : public ::testing::Test {
protected:
    void SetUp() override {
        for (int i = 0; i < HUD_IMAGE_COUNT; ++i) {
            const int w = i >= HUD_PAUSE_DIM ? 32 : 16, h = i >= HUD_PAUSE_DIM ? 24 : 16;
            std::vector<uint32_t> px(size_t(w * h), HUD_COLOURS[i]);
            tree.write(std::string("graphics/hud/") + HUD_NAMES[i] + ".png", "");
            ASSERT_EQ(image_write_png_native((tree.base() + "/graphics/hud/" + HUD_NAMES[i] + ".png").c_str(),
                                             px.data(), w, h, false),
                      0);
        }
        tree.write("graphics/level_sewer/background", "bgcolor ffffff\n");
        // 20 x 10 cells, a floor on the last row, three blue stars in the air.
        LevelData level{};
        level.width = 20;
        level.height = 10;
        level.spawn_x = 5;
        level.spawn_y = 7;
        level.theme = THEME_SEWER;
        level.cells.assign(200, LevelCell{});
        for (int c = 0; c < 20; ++c) level.cells[size_t(9 * 20 + c)].tile = TILE_SOLID;
        const unsigned star = star_code();
        ASSERT_NE(star, 0u);
        for (int c : {10, 12, 14}) level.cells[size_t(4 * 20 + c)].object = uint8_t(star);
        std::vector<uint8_t> bytes;
        ASSERT_EQ(level_encode(level, &bytes), LEVEL_OK);
        tree.write("levels/one.vek", std::string(bytes.begin(), bytes.end()));

        tree.start();
        save_set_name("test");  // the test tree has no tuning file
        settings.overrides |= OPT_NO_SOUND;
        settings.bluelimit = 10;
        video_set_logical_size(384, 240, 1);
        loading_set_frame_fn(one_frame);
        game_set_load_job(nullptr);
        input_state = {};
        game_init();
        ASSERT_NE(player(), nullptr);
        ASSERT_EQ(level_get_stars_total(), 3u);
    }
    void TearDown() override {
        if (font_in_use) {
            language_set_builtin_texts();
            font_free();
            font_reset();
        }
        game_deinit();
        loading_set_frame_fn(nullptr);
        input_state = {};
        settings_defaults();
    }
    static Object *player() { return object_list_head(LIST_PLAYER); }
    static void hud_frame(uint32_t backdrop = BLACK) { draw_hud(backdrop); }
    // The level again with `stars` blue stars, 64 to a row above a floor.
    void load_star_level(unsigned stars) {
        game_deinit();
        LevelData level{};
        level.width = 64;
        level.height = uint16_t(std::max(8u, (stars + 63) / 64 + 3));
        level.spawn_x = 5;
        level.spawn_y = uint16_t(level.height - 2);
        level.theme = THEME_SEWER;
        level.cells.assign(size_t(level.width) * level.height, LevelCell{});
        for (int c = 0; c < level.width; ++c)
            level.cells[size_t((level.height - 1) * level.width + c)].tile = TILE_SOLID;
        for (unsigned i = 0; i < stars; ++i) level.cells[i].object = uint8_t(star_code());
        std::vector<uint8_t> bytes;
        ASSERT_EQ(level_encode(level, &bytes), LEVEL_OK);
        tree.write("levels/one.vek", std::string(bytes.begin(), bytes.end()));
        game_init();
        ASSERT_EQ(level_get_stars_total(), stars);
    }
    static unsigned star_code() {
        for (unsigned code = 1; code < LEVEL_OBJECT_CODE_COUNT; ++code)
            if (level_object_type(code) == OBJ_BLUE_STAR) return code;
        return 0;
    }
    // The shipped font and English texts in place of the fixture's none.
    void use_shipped_font() {
        for (const char *f :
             {"graphics/font/charset", "graphics/font/main.png", "system/languages", "languages/english.ini"}) {
            const std::string content = vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/" + f);
            ASSERT_FALSE(content.empty()) << f;
            tree.write(f, content);
        }
        font_reset();
        font_load();
        ASSERT_GT(language_list_load(), 0);
        language_load();
        font_in_use = true;
    }
    static uint32_t at(int x, int y) { return screen_rows[y][x]; }
    // The HUD image whose colour fills the pixel, -1 for none.
    static int image_at(int x, int y) {
        for (int i = 0; i < HUD_IMAGE_COUNT; ++i)
            if (at(x, y) == HUD_COLOURS[i]) return i;
        return -1;
    }
    static std::vector<int> hearts(int x = 16, int y = 8) {
        std::vector<int> got;
        for (int i = 0; i < 5; ++i) got.push_back(image_at(x + 16 * i + 8, y + 8));
        return got;
    }
    static std::vector<int> stars() {
        std::vector<int> got;  // the rightmost first
        for (int i = 0; i < 4; ++i) got.push_back(image_at(384 - 16 - 16 * (i + 1) + 8, 16));
        return got;
    }
    vektest::DataTree tree;
    vektest::ExitThrows guard;
    bool font_in_use = false;
};

constexpr int OFF = HUD_HEALTH_OFF, ON = HUD_HEALTH_ON, NONE = -1;

TEST_F(HudDraw, HeartsByHealthCheatsAndDanger) {
    struct Case {
        const char *name;
        std::function<void(Object *)> setup;
        std::vector<int> hearts;
    };
    const std::vector<Case> cases = {
        {"full health", [](Object *p) { p->health = 3; }, {ON, ON, ON, NONE, NONE}},
        {"two of three", [](Object *p) { p->health = 2; }, {ON, ON, OFF, NONE, NONE}},
        {"extra health shows five",
         [](Object *p) {
             p->health = 4;
             settings.cheats |= CHEAT_EXTRA_HEALTH;
         },
         {ON, ON, ON, ON, OFF}},
        {"no damage hides them",
         [](Object *p) {
             p->health = 3;
             settings.cheats |= CHEAT_NO_DAMAGE;
         },
         {NONE, NONE, NONE, NONE, NONE}},
        {"no health hides them", [](Object *) { settings.cheats |= CHEAT_NO_HEALTH; }, {NONE, NONE, NONE, NONE, NONE}},
        {"in danger, blink off",
         [](Object *p) {
             p->health = 1;
             game_frame_counter = 16;
         },
         {NONE, NONE, NONE, NONE, NONE}},
        {"in danger, blink on",
         [](Object *p) {
             p->health = 1;
             game_frame_counter = 8;
         },
         {ON, OFF, OFF, NONE, NONE}},
        {"a shield never blinks",
         [](Object *p) {
             p->health = 1;
             p->state_flags |= 0x40;
             game_frame_counter = 16;
         },
         {ON, OFF, OFF, NONE, NONE}},
        {"a power-up with powershield is no danger",
         [](Object *p) {
             p->health = 1;
             p->type = OBJ_PLAYER_WINGS;
             settings.tweak_flags |= TWEAK_POWERSHIELD;
             game_frame_counter = 16;
         },
         {ON, OFF, OFF, NONE, NONE}},
        {"a power-up without powershield blinks",
         [](Object *p) {
             p->health = 1;
             p->type = OBJ_PLAYER_WINGS;
             settings.tweak_flags &= uint8_t(~TWEAK_POWERSHIELD);
             game_frame_counter = 16;
         },
         {NONE, NONE, NONE, NONE, NONE}},
        {"collecthealth: one heart and the count",
         [](Object *p) {
             p->health = 7;
             settings.tweak_flags |= TWEAK_COLLECTHEALTH;
         },
         {ON, NONE, NONE, NONE, NONE}},
    };
    const Settings saved = settings;
    for (const Case &c : cases) {
        Object *p = player();
        const uint32_t type = p->type;
        const uint8_t flags = p->state_flags;
        c.setup(p);
        hud_frame();
        EXPECT_EQ(hearts(), c.hearts) << c.name;
        p->type = type;
        p->state_flags = flags;
        settings = saved;
        game_frame_counter = 0;
    }
}

TEST_F(HudDraw, ZoomMovesTheRowsIntoTheCentralQuarter) {
    player()->health = 2;
    settings.video_flags |= VIDEO_ZOOM;
    hud_frame();
    EXPECT_EQ(hearts(96, 60), (std::vector<int>{ON, ON, OFF, NONE, NONE}));
    EXPECT_EQ(image_at(384 - 96 - 16 + 8, 60 + 8), HUD_STAR_OFF);
    EXPECT_EQ(image_at(16 + 8, 16), -1);
}

TEST_F(HudDraw, StarsUpToTheLimitAndTheBlinkWhenAllAreTaken) {
    hud_frame();
    EXPECT_EQ(stars(), (std::vector<int>{HUD_STAR_OFF, HUD_STAR_OFF, HUD_STAR_OFF, NONE}));
    level_count_star();
    hud_frame();
    EXPECT_EQ(stars(), (std::vector<int>{HUD_STAR_ON, HUD_STAR_OFF, HUD_STAR_OFF, NONE}));
    settings.bluelimit = 2;  // fewer than placed: only that many
    hud_frame();
    EXPECT_EQ(stars(), (std::vector<int>{HUD_STAR_ON, HUD_STAR_OFF, NONE, NONE}));
    settings.bluelimit = 10;
    level_count_star();
    level_count_star();
    game_frame_counter = 16;
    hud_frame();
    EXPECT_EQ(stars(), (std::vector<int>{NONE, NONE, NONE, NONE}));
    game_frame_counter = 8;
    hud_frame();
    EXPECT_EQ(stars(), (std::vector<int>{HUD_STAR_ON, HUD_STAR_ON, HUD_STAR_ON, NONE}));
    settings.bluelimit = 0;
    hud_frame();
    EXPECT_EQ(stars(), (std::vector<int>{NONE, NONE, NONE, NONE}));
}

// The logical sizes a window may get, each with zoom off and on.
struct Screen {
    int w, h;
    bool zoom;
};
constexpr Screen SCREENS[] = {{384, 240, false}, {384, 216, false}, {320, 240, false},
                              {384, 240, true},  {384, 216, true},  {320, 240, true}};
std::string screen_name(const Screen &s) {
    return std::to_string(s.w) + "x" + std::to_string(s.h) + (s.zoom ? " zoom" : "");
}

void use_screen(const Screen &s) {
    video_set_logical_size(s.w, s.h, 1);
    if (s.zoom)
        settings.video_flags |= VIDEO_ZOOM;
    else
        settings.video_flags &= uint8_t(~VIDEO_ZOOM);
}

// What the frame shows of the enlarged quarter with zoom, of the whole screen without.
struct Area {
    int x1, y1, x2, y2;  // x2, y2 exclusive
    bool holds(int x, int y) const { return x >= x1 && x < x2 && y >= y1 && y < y2; }
};
Area visible(const Screen &s) {
    if (!s.zoom) return {0, 0, s.w, s.h};
    const int qx = (s.w / 2) >> 1, qy = (s.h / 2) >> 1;
    return {qx, qy, qx + s.w / 2, qy + s.h / 2};
}

constexpr uint32_t BACKDROP = 0xFF204020;  // not black, so the font's black outline counts as drawn

// Every pixel of `frame` (screen_width wide) that is not the backdrop, relative to the top-left
// corner of their bounding box, with that corner.
struct Ink {
    int x = 0, y = 0;
    std::vector<std::tuple<int, int, uint32_t>> pixels;
};
void ink_of(const std::vector<uint32_t> &frame, int w, Ink *out) {
    Ink &ink = *out;
    ink.pixels.clear();
    int x1 = 1 << 30, y1 = 1 << 30;
    for (size_t p = 0; p < frame.size(); ++p)
        if (frame[p] != BACKDROP) {
            x1 = std::min(x1, int(p % size_t(w)));
            y1 = std::min(y1, int(p / size_t(w)));
        }
    for (size_t p = 0; p < frame.size(); ++p)
        if (frame[p] != BACKDROP) ink.pixels.emplace_back(int(p % size_t(w)) - x1, int(p / size_t(w)) - y1, frame[p]);
    ink.x = x1;
    ink.y = y1;
}

std::vector<uint32_t> frame_copy() {
    return {screen_framebuffer, screen_framebuffer + size_t(screen_width) * size_t(screen_height)};
}
void frame_copy(std::vector<uint32_t> *into) {
    into->assign(screen_framebuffer, screen_framebuffer + size_t(screen_width) * size_t(screen_height));
}

// How a star row came out: drawn star by star, or one star and the counts beside it or under it.
enum RowShown { ROW_STARS, ROW_COUNTS_BESIDE, ROW_COUNTS_UNDER };

// One frame of the HUD without its stars and one with them: the second keeps every pixel of the
// first and draws nothing out of view. A row that clears what the first frame drew on its lines is
// drawn star by star as ever (the rightmost first, 16 pixels apart from 16 left of the edge, or of
// the quarter's edge with zoom); one that would reach it gives way to one lit star at the row's first
// place and `counts` in the lit font.
void check_star_row(const Screen &screen, unsigned n, bool all, const char *counts, RowShown *shown) {
    const int w = screen.w;
    // Kept from call to call: the sweep draws thousands of frames.
    static std::vector<uint32_t> without, with, expected, text;
    static Ink drawn, wanted;
    settings.bluelimit = 0;
    draw_hud(BACKDROP);
    frame_copy(&without);
    settings.bluelimit = 99999999;
    draw_hud(BACKDROP);
    frame_copy(&with);
    const auto where = [w](size_t p) { return std::to_string(p % size_t(w)) + "," + std::to_string(p / size_t(w)); };

    const Area view = visible(screen);
    for (size_t p = 0; p < with.size(); ++p) {
        if (without[p] != BACKDROP) {
            ASSERT_EQ(with[p], without[p]) << "covered at " << where(p);
        }
        if (with[p] != without[p]) {
            ASSERT_TRUE(view.holds(int(p % size_t(w)), int(p / size_t(w)))) << "out of view at " << where(p);
        }
    }

    const int x0 = screen.zoom ? w - ((w / 2) >> 1) : w - 16;
    const int y = screen.zoom ? (screen.h / 2) >> 1 : 8;
    int right = view.x1 - 1;  // the last column out of view or drawn on the row's lines
    for (int row = y; row < y + 16; ++row)
        for (int x = 0; x < w; ++x)
            if (without[size_t(row * w + x)] != BACKDROP) right = std::max(right, x);
    expected = without;
    const auto paint = [&](int x, uint32_t colour) {
        for (int j = 0; j < 16; ++j)
            for (int i = 0; i < 16; ++i) expected[size_t((y + j) * w + x + i)] = colour;
    };
    if (int64_t(x0) - 16 * int64_t(n) > right) {
        *shown = ROW_STARS;
        for (unsigned i = 0; i < n; ++i) paint(x0 - 16 * int(i + 1), HUD_COLOURS[all ? HUD_STAR_ON : HUD_STAR_OFF]);
        ASSERT_TRUE(with == expected) << "the row as ever";
        return;
    }
    paint(x0 - 16, HUD_COLOURS[HUD_STAR_ON]);
    text.assign(with.size(), BACKDROP);
    for (size_t p = 0; p < with.size(); ++p) {
        const uint32_t c = with[p];
        if (c == HUD_COLOURS[HUD_STAR_ON] || c == HUD_COLOURS[HUD_STAR_OFF]) {
            ASSERT_EQ(c, expected[p]) << "one star only, at " << where(p);
        }
        if (c != expected[p]) text[p] = c;
    }
    ink_of(text, w, &drawn);
    draw_fill_screen(BACKDROP);
    text_draw(counts, 0, 0, 0, ALIGN_TOP_LEFT);
    frame_copy(&text);
    ink_of(text, w, &wanted);
    ASSERT_FALSE(wanted.pixels.empty());
    ASSERT_TRUE(drawn.pixels == wanted.pixels) << "the counts " << counts << " whole";
    *shown = drawn.y >= y + 16 ? ROW_COUNTS_UNDER : ROW_COUNTS_BESIDE;
}

// The star row beside what shares its line (hearts, the health number, the enemy counter, or
// nothing), at every logical size with zoom off and on, for counts that fit and far past what a line
// can hold, none collected and all.
TEST_F(HudDraw, StarRowNeverCoversTheHealthOrTheEnemyCounter) {
    use_shipped_font();
    struct Beside {
        const char *name;
        uint8_t cheats, tweaks;
        uint32_t health;
    };
    const Beside besides[] = {
        {"three hearts", 0, 0, 3},
        {"five hearts", CHEAT_EXTRA_HEALTH, 0, 5},
        {"health number", 0, TWEAK_COLLECTHEALTH, 2048},
        {"enemy counter", 0, TWEAK_CLEARENEMIES, 2},
        {"number and counter", 0, TWEAK_COLLECTHEALTH | TWEAK_CLEARENEMIES, 2048},
        {"no hearts", CHEAT_NO_HEALTH, 0, 3},
    };
    std::vector<unsigned> star_counts;
    for (unsigned n = 1; n <= 25; ++n) star_counts.push_back(n);
    for (unsigned n : {100u, 1000u, 100000u}) star_counts.push_back(n);
    const uint8_t tweaks = settings.tweak_flags & uint8_t(~(TWEAK_COLLECTHEALTH | TWEAK_CLEARENEMIES));
    int seen[3] = {};
    for (unsigned n : star_counts) {
        load_star_level(n);
        if (HasFatalFailure()) return;
        for (const bool all : {false, true}) {
            if (all) {
                settings.bluelimit = 99999999;
                for (unsigned i = 0; i < n; ++i) level_count_star();
                game_frame_counter = 8;  // the blink of a full row is on
            }
            char counts[32];
            std::snprintf(counts, sizeof counts, "%u/%u", all ? n : 0u, n);
            for (const Screen &screen : SCREENS)
                for (const Beside &b : besides) {
                    SCOPED_TRACE(std::to_string(n) + " stars, " + (all ? "all" : "none") + " taken, " +
                                 screen_name(screen) + ", " + b.name);
                    use_screen(screen);
                    settings.cheats = b.cheats;
                    settings.tweak_flags = tweaks | b.tweaks;
                    player()->health = b.health;
                    level_enemy_count = 1234;
                    RowShown shown = ROW_STARS;
                    check_star_row(screen, n, all, counts, &shown);
                    if (HasFatalFailure()) return;
                    ++seen[shown];
                }
        }
    }
    EXPECT_GT(seen[ROW_STARS], 0);
    EXPECT_GT(seen[ROW_COUNTS_BESIDE], 0);
    EXPECT_GT(seen[ROW_COUNTS_UNDER], 0) << "counts too long for the room beside the star";
}

// The shipped Glow Grotto's count: 24 stars, 5 taken, beside three hearts, pinned by its hash.
TEST_F(HudDraw, StarCountGoldenFrame) {
    use_shipped_font();
    settings.bluelimit = 99999999;
    load_star_level(24);
    for (int i = 0; i < 5; ++i) level_count_star();
    player()->health = 2;
    hud_frame();
    if (std::getenv("VEK_SAVE_FRAMES"))
        (void)image_write_png_native("hud_star_count_golden.png", screen_framebuffer, 384, 240, false);
    EXPECT_EQ(image_at(352 + 8, 16), HUD_STAR_ON);
    EXPECT_EQ(image_at(336 + 8, 16), -1) << "no second star";
    EXPECT_EQ(mediatest::fnv1a(screen_framebuffer, 384 * 240), 14070788751576924140ull);
}

// With zoom too the aids are drawn at the screen places where they act, as without: the pause
// button fills the square a click pauses in, and the one-switch symbols sit on the bottom row. Each
// frame of the whole draw holds every pixel of the aids drawn alone.
TEST_F(HudDraw, SwitchAidsShowWhereTheyActWithAndWithoutZoom) {
    use_shipped_font();
    while (game_get_intro_timer() > 0) game_tick();
    settings.mouse_switch_flags = MOUSE_SWITCH_ENABLED;
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    for (const Screen &screen : SCREENS) {
        SCOPED_TRACE(screen_name(screen));
        use_screen(screen);
        const int cx = screen.w / 2, h = screen.h;
        for (const bool over : {false, true}) {
            input_state.mouse_x = over ? cx - 16 : 2;
            input_state.mouse_y = over ? h - 9 : 2;
            input_state.switch_bits = uint8_t(2 << 5);
            draw_fill_screen(BACKDROP);
            game_draw_switch_aids();
            const std::vector<uint32_t> alone = frame_copy();
            game_draw();
            int aid_pixels = 0;
            for (size_t p = 0; p < alone.size(); ++p)
                if (alone[p] != BACKDROP) {
                    ++aid_pixels;
                    ASSERT_EQ(screen_framebuffer[p], alone[p]) << p % size_t(screen.w) << "," << p / size_t(screen.w);
                }
            EXPECT_GT(aid_pixels, 32 * 24);
            for (int y = h - 32; y <= h - 9; ++y)
                for (int x = cx - 16; x <= cx + 15; ++x)
                    ASSERT_EQ(image_at(x, y), over ? HUD_PAUSE_LIT : HUD_PAUSE_DIM) << x << "," << y;
        }
        input_state.mouse_flags = MOUSE_CLICK;  // at the square's bottom-left corner
        game_tick();
        input_state.mouse_flags = 0;
        EXPECT_TRUE(game_is_paused());
        game_toggle_pause();
    }
}

TEST_F(HudDraw, PauseButtonLightsUnderThePointer) {
    settings.mouse_switch_flags = MOUSE_SWITCH_ENABLED;
    struct Case {
        int x, y, image;
    };
    const Case cases[] = {
        {192, 220, HUD_PAUSE_LIT}, {176, 208, HUD_PAUSE_LIT}, {207, 231, HUD_PAUSE_LIT}, {175, 220, HUD_PAUSE_DIM},
        {208, 220, HUD_PAUSE_DIM}, {192, 232, HUD_PAUSE_DIM}, {-1, -1, HUD_PAUSE_DIM},
    };
    for (const Case &c : cases) {
        input_state.mouse_x = c.x;
        input_state.mouse_y = c.y;
        hud_frame();
        EXPECT_EQ(image_at(176, 208), c.image) << c.x << "," << c.y;
    }
    settings.mouse_switch_flags = 0;
    hud_frame();
    EXPECT_EQ(image_at(176, 208), -1);
}

TEST_F(HudDraw, NothingWithoutAPlayerOrInAudioMode) {
    settings.mouse_switch_flags = MOUSE_SWITCH_ENABLED;
    settings.flags |= FLAG_AUDIO_MODE;
    hud_frame();
    EXPECT_EQ(mediatest::fnv1a(screen_framebuffer, 384 * 240), [] {
        draw_fill_screen(BLACK);
        return mediatest::fnv1a(screen_framebuffer, 384 * 240);
    }());
    settings.flags &= uint8_t(~FLAG_AUDIO_MODE);
    object_delete_all();
    hud_frame();
    for (int y = 0; y < 240; ++y)
        for (int x = 0; x < 384; ++x) ASSERT_EQ(at(x, y), BLACK) << x << "," << y;
}

// Hearts, stars, the lit pause button and the hitbox corner marks (the player's and the three blue
// stars'), pinned by their hash.
TEST_F(HudDraw, GoldenFrame) {
    Object *p = player();
    p->health = 2;
    level_count_star();
    settings.mouse_switch_flags = MOUSE_SWITCH_ENABLED;
    settings.mode |= MODE_SHOW_HITBOXES;
    input_state.mouse_x = 190;
    input_state.mouse_y = 215;
    game_camera.x = 100;
    game_camera.y = 50;
    p->contact_flags = CONTACT_HITBOX | CONTACT_NO_FLOOR_LEFT;
    p->abs_x1 = 200;
    p->abs_x2 = 219;
    p->abs_y1 = 100;
    p->abs_y2 = 131;
    hud_frame();
    // Corners of the box: a quarter of each side from every corner, the rest open.
    EXPECT_EQ(at(100, 50), 0xFFFFFFu);
    EXPECT_EQ(at(103, 50), 0xFFFFFFu);
    EXPECT_EQ(at(104, 50), BLACK);
    EXPECT_EQ(at(119, 81), 0xFFFFFFu);
    EXPECT_EQ(at(101, 80), 0xFFFFFFu);  // no floor under the left edge
    EXPECT_EQ(at(110, 50), BLACK);
    EXPECT_EQ(mediatest::fnv1a(screen_framebuffer, 384 * 240), 9828387466348462551ull);
}

// The text parts over the shipped font and English texts: the health count of the collect-health
// tweak, the enemy counter, the coordinates, the flying arrows, the one-switch aid and the demo
// caption, each found where it belongs and all pinned by the frame's hash.
TEST_F(HudDraw, TextPartsGoldenFrame) {
    use_shipped_font();

    Object *p = player();
    p->health = 7;
    p->x = 0x123;
    p->y = 0x0AB;
    game_camera.x = 0x40;
    game_camera.y = 0x10;
    level_enemy_count = 12;
    settings.tweak_flags |= TWEAK_COLLECTHEALTH | TWEAK_CLEARENEMIES;
    settings.mode |= MODE_SHOW_COORDS | MODE_FLY | MODE_REPLAY;
    settings.one_switch_flags |= ONE_SWITCH_ENABLED;
    input_state.switch_bits = uint8_t(1 << 5);
    game_frame_counter = 16;  // the demo caption's blink is on
    hud_frame();
    if (std::getenv("VEK_SAVE_FRAMES"))
        (void)image_write_png_native("hud_text_golden.png", screen_framebuffer, 384, 240, false);

    const auto ink = [](int x1, int y1, int x2, int y2) {
        int n = 0;
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) n += at(x, y) != BLACK;
        return n;
    };
    EXPECT_EQ(image_at(16 + 8, 8 + 8), HUD_HEALTH_ON);  // one heart, then the count
    EXPECT_GT(ink(36, 8, 52, 20), 0) << "health count";
    EXPECT_EQ(image_at(16 + 24, 8 + 8), -1) << "no second heart";
    EXPECT_GT(ink(180, 8, 204, 20), 0) << "enemy counter";
    for (int row : {24, 40, 56}) EXPECT_GT(ink(16, row, 120, row + 10), 0) << "coordinates line " << row;
    const int sx = 0x123 - 0x40, sy = 0x0AB - 0x10;
    EXPECT_GT(ink(sx - 6, sy - 44, sx + 6, sy - 26), 0) << "up arrow";
    EXPECT_GT(ink(sx - 6, sy + 18, sx + 6, sy + 34), 0) << "down arrow";
    EXPECT_GT(ink(16, 224, 90, 239), 0) << "one-switch aid";
    EXPECT_GT(ink(150, 174, 234, 186), 0) << "demo caption";
    EXPECT_EQ(mediatest::fnv1a(screen_framebuffer, 384 * 240), 876324901460825831ull);
}

TEST_F(HudDraw, IntroFadeAndPause) {
    // A campaign level starts frozen behind a black frame, then fades in from brightness 8.
    settings.video_flags &= uint8_t(~VIDEO_ZOOM);
    ASSERT_EQ(game_get_intro_timer(), uint32_t(GAME_INTRO_TICKS));
    game_draw();
    EXPECT_EQ(at(300, 100) & 0xFFFFFF, 0u);
    while (game_get_intro_timer() > 89) game_tick();
    game_draw();
    const uint32_t dim = at(300, 100) & 0xFF;
    EXPECT_GT(dim, 0u);
    EXPECT_LT(dim, 16u);
    while (game_get_intro_timer() > 60) game_tick();
    game_draw();
    EXPECT_GE(at(300, 100) & 0xFF, 0xE0u);
    EXPECT_LT(at(300, 100) & 0xFF, 0xF8u);
    while (game_get_intro_timer() > 0) game_tick();
    game_draw();
    EXPECT_EQ(at(300, 100) & 0xFFFFFF, 0xFFFFFFu);
    game_toggle_pause();
    game_draw();
    const uint32_t paused = at(300, 100) & 0xFF;
    EXPECT_GT(paused, 0xA0u);
    EXPECT_LT(paused, 0xE0u);
}

}  // namespace
