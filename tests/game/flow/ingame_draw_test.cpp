// The in-game draw: the heads-up display (hearts, stars, the mouse-switch pause button, hitboxes)
// over fixture images with a golden frame, what hides or blinks it, and the frame order of the intro,
// the level-start fade and the pause.
#include "game/flow/ingame_draw.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/core/language.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/font.h"
#include "engine/media/image.h"
#include "engine/media/input.h"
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
        unsigned star = 0;
        for (unsigned code = 1; code < LEVEL_OBJECT_CODE_COUNT; ++code)
            if (level_object_type(code) == OBJ_BLUE_STAR) star = code;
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
        game_deinit();
        loading_set_frame_fn(nullptr);
        input_state = {};
        settings_defaults();
    }
    static Object *player() { return object_list_head(LIST_PLAYER); }
    static void hud_frame() {
        draw_fill_screen(BLACK);
        game_draw_hud();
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
    for (const char *f : {"graphics/font/charset", "graphics/font/main.png", "system/languages",
                          "languages/english.ini"}) {
        const std::string content = vektest::read_file(std::string(VEK_OUTPUT_DIR) + "/" + f);
        ASSERT_FALSE(content.empty()) << f;
        tree.write(f, content);
    }
    font_reset();
    font_load();
    ASSERT_GT(language_list_load(), 0);
    language_load();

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

    language_set_builtin_texts();
    font_free();
    font_reset();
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
