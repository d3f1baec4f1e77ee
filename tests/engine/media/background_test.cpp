// Parallax backgrounds: the definition file and its faults, the drift, the placement of layers with
// the tiling remainder and the camera terms, the modes that replace the layers, and the shipped
// backgrounds of every folder that loads one.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/background.h"
#include "engine/media/image.h"
#include "engine/media/sprite.h"
#include "engine/media/video.h"
#include "tests/engine/core/data_tree.h"
#include "vektest.h"

namespace {

using vektest::AppExit;
using vektest::DataTree;
using vektest::ExitThrows;

constexpr uint32_t MARK = 0xFF00FF00;

// One animation "mark" of one frame: a w x h image of MARK with its hotspot at (hx, hy).
struct MarkSet {
    SpriteSet set{};
    AnimFrame frame{};
    Sprite *image = nullptr;
    char name[8] = "mark";
    MarkSet(int w, int h, int hx = 0, int hy = 0, int flip = 0) {
        image = image_new(w, h);
        for (int i = 0; i < w * h; ++i) image->pixels[i] = MARK;
        image->mode = SPRITE_OPAQUE;
        frame.image = image;
        frame.x_offset = hx;
        frame.y_offset = hy;
        frame.duration = ANIM_FOREVER;
        frame.flip = flip;
        frame.next = &frame;
        frame.sound = -1;
        frame.name = name;
        set.frames = &frame;
    }
    ~MarkSet() { image_free(image); }
};

class Background : public ::testing::Test {
protected:
    void SetUp() override {
        tree.start();
        settings.video_flags |= VIDEO_BACKGROUND;
        video_set_logical_size(384, 240, 1);
        state_current = STATE_TITLE;
    }
    void TearDown() override {
        bg_free();
        bg_set_camera(nullptr);
        settings.flags = 0;
        settings.extra_modes = 0;
        state_current = STATE_NONE;
    }
    // Loads `text` as the background file "graphics/test/background".
    void load(const std::string &text, SpriteSet *set = nullptr) {
        tree.write("graphics/test/background", text);
        bg_load("graphics/test/background", set);
    }
    // Draws and returns the x of every MARK pixel in row y.
    static std::vector<int> marks_in_row(int y) {
        std::vector<int> xs;
        for (int x = 0; x < screen_width; ++x)
            if (screen_rows[y][x] == MARK) xs.push_back(x);
        return xs;
    }
    static std::vector<int> marks_in_column(int x) {
        std::vector<int> ys;
        for (int y = 0; y < screen_height; ++y)
            if (screen_rows[y][x] == MARK) ys.push_back(y);
        return ys;
    }
    DataTree tree;
};

TEST_F(Background, DefinitionFiles) {
    MarkSet marks(4, 4);
    struct Case {
        const char *name;
        const char *text;
        uint32_t color;
        int32_t cga;
        int layers;
    };
    const Case cases[] = {
        {"only a colour: the CGA colour follows it", "bgcolor 102030\n", 0x102030, 0x102030, 0},
        {"a CGA colour of its own", "cgacolor 0000ff\nbgcolor 102030\n", 0x102030, 0x0000ff, 0},
        {"comments, blank lines and unknown directives", "# sky\n\nsky 123456\nbgcolor abcdef # blue\n", 0xabcdef, 0xabcdef, 0},
        {"an empty file keeps the defaults", "", BG_DEFAULT_COLOR, BG_DEFAULT_COLOR, 0},
        {"two layers in file order", "layer mark 1 2\nlayer missing -3 4 bottom\n", BG_DEFAULT_COLOR, BG_DEFAULT_COLOR, 2},
    };
    for (const Case &c : cases) {
        load(c.text, &marks.set);
        EXPECT_EQ(bg_get_color(), c.color) << c.name;
        EXPECT_EQ(bg_get_cga_color(), c.cga) << c.name;
        EXPECT_EQ(bg_layer_count(), c.layers) << c.name;
        bg_free();
    }
}

TEST_F(Background, LayerOptions) {
    MarkSet marks(4, 4);
    load("layer MARK -5 7 speed -64 3 extra repeat 200 0 bottom ratio 128 256\nlayer missing 0 0\n", &marks.set);
    ASSERT_EQ(bg_layer_count(), 2);
    const BgLayer *a = bg_layer(0);
    EXPECT_EQ(a->x, -5);
    EXPECT_EQ(a->y, 7);
    EXPECT_EQ(a->speed_x, -64);
    EXPECT_EQ(a->speed_y, 3);
    EXPECT_EQ(a->repeat_w, 200u);
    EXPECT_EQ(a->repeat_h, 0u);
    EXPECT_EQ(a->ratio_x, 128);
    EXPECT_EQ(a->ratio_y, 256);
    EXPECT_EQ(a->flags, BG_LAYER_BOTTOM);
    EXPECT_EQ(a->anim.frame, &marks.frame) << "the name is lower-cased before the lookup";
    EXPECT_EQ(bg_layer(1)->anim.frame, nullptr) << "a missing animation is no error";
    EXPECT_EQ(bg_layer(2), nullptr);
}

TEST_F(Background, SecondLoadAppendsAndFreeResets) {
    load("bgcolor 111111\nlayer a 0 0\n");
    load("bgcolor 222222\nlayer b 0 0\n");
    EXPECT_EQ(bg_layer_count(), 2);
    EXPECT_EQ(bg_get_color(), 0x222222u);
    bg_free();
    EXPECT_EQ(bg_layer_count(), 0);
    EXPECT_EQ(bg_get_color(), BG_DEFAULT_COLOR);
    EXPECT_EQ(bg_get_cga_color(), -1);
    EXPECT_FALSE(bg_is_loaded());
}

TEST_F(Background, FaultsAreFatalErrorEighteenWithThePath) {
    const char *cases[] = {
        "bgcolor 12345\n",
        "bgcolor 1234567\n",
        "bgcolor #123456\n",
        "bgcolor 123456 654321\n",
        "cgacolor\n",
        "layer a 0\n",
        "layer 9-a 0 0\n",
        "layer a 0 +1\n",
        "layer a 0 1.5\n",
        "layer a 0 0 ratio 128\n",
        "layer a 0 0 ratio 128 x\n",
        "layer a 0 0 repeat -1 0\n",
        "layer a 0 0 speed 1\n",
        "layer \"a 0 0\n",
    };
    for (const char *text : cases) {
        ExitThrows guard;
        try {
            load(text);
            ADD_FAILURE() << "no fatal error for: " << text;
        } catch (const AppExit &e) {
            EXPECT_EQ(e.status, 1) << text;
            EXPECT_NE(std::strstr(app_fatal_message(), "graphics/test/background"), nullptr) << text;
        }
        bg_free();
        tree.start();  // the fatal error shut the file system down
        video_set_logical_size(384, 240, 1);
    }
    ExitThrows guard;
    EXPECT_THROW(bg_load("graphics/none/background", nullptr), AppExit);
    EXPECT_NE(std::strstr(app_fatal_message(), "graphics/none/background"), nullptr);
}

TEST_F(Background, DriftSpreadsTheSpeedEvenly) {
    load("layer a 0 0 speed 64 -256\n");
    std::vector<int> move_ticks;
    for (int t = 0; t < 256; ++t) {
        const int32_t before = bg_layer(0)->x;
        bg_tick();
        if (bg_layer(0)->x != before) move_ticks.push_back(t);
    }
    EXPECT_EQ(bg_layer(0)->x, 64) << "64/256 pixel a tick is 64 pixels in 256 ticks";
    EXPECT_EQ(bg_layer(0)->y, -256);
    ASSERT_EQ(move_ticks.size(), 64u);
    for (size_t i = 1; i < move_ticks.size(); ++i) EXPECT_EQ(move_ticks[i] - move_ticks[i - 1], 4);
}

TEST_F(Background, TilingRemainder) {
    MarkSet marks(1, 1);
    struct Case {
        int x;
        int first;
    };
    for (const Case &c : {Case{-100, 0}, Case{-150, 50}, Case{-200, 0}, Case{30, 30}, Case{0, 0}}) {
        load("layer mark " + std::to_string(c.x) + " 5 repeat 100 0\n", &marks.set);
        bg_draw();
        const std::vector<int> xs = marks_in_row(5);
        ASSERT_FALSE(xs.empty()) << c.x;
        EXPECT_EQ(xs.front(), c.first) << c.x;
        for (size_t i = 1; i < xs.size(); ++i) EXPECT_EQ(xs[i] - xs[i - 1], 100) << c.x;
        bg_free();
    }
}

TEST_F(Background, PlacementWithoutRepetition) {
    struct Case {
        const char *name;
        int w, h, hx, hy, flip;
        const char *line;
        int col;                // a column to look at
        std::vector<int> rows;  // the MARK rows in it
    };
    const Case cases[] = {
        {"hotspot subtracted", 2, 2, 1, 1, 0, "layer mark 10 10", 9, {9, 10}},
        {"mirrored: the hotspot counts from the right", 2, 2, 0, 0, FLIP_H, "layer mark 10 10", 9, {10, 11}},
        {"bottom layer outside the game sits on row H - 1 - y", 1, 1, 0, 0, 0, "layer mark 3 40 bottom", 3, {199}},
        {"off the left edge: skipped", 4, 1, 0, 0, 0, "layer mark -4 0", 0, {}},
        {"one pixel in from the left", 4, 1, 0, 0, 0, "layer mark -3 0", 0, {0}},
    };
    for (const Case &c : cases) {
        MarkSet marks(c.w, c.h, c.hx, c.hy, c.flip);
        load(std::string(c.line) + "\n", &marks.set);
        bg_draw();
        EXPECT_EQ(marks_in_column(c.col), c.rows) << c.name;
        bg_free();
    }
}

// The distance the drift covers in `ticks` ticks from the counter's value `from`, as the tick
// spreads it.
int64_t drift_total(int64_t speed, uint32_t from, int ticks) {
    int64_t total = 0;
    for (uint32_t t = from; t != from + static_cast<uint32_t>(ticks); ++t) {
        int d = 0;
        for (int b = 0; b < 8; ++b)
            if (t & (1u << b)) d |= 0x80 >> b;
        total += (speed + d) >> 8;
    }
    return total;
}

// The copies of a tiled layer from the first at `first`, `step` apart, before `limit`.
std::vector<int> tiles(int64_t first, int step, int limit) {
    std::vector<int> at;
    for (int64_t p = ((first % step) + step) % step; p < limit; p += step) at.push_back(static_cast<int>(p));
    return at;
}

// Numbers at the ends of their range (run under the sanitizers too): each draw ends at once, and
// the picture is the one the numbers describe: a step wider than the screen draws the layer once, a
// drift past the 32-bit range keeps the tiles where they were, far positions and hotspots are far.
TEST_F(Background, NumbersAtTheEndsOfTheirRange) {
    constexpr int MAX = INT32_MAX, MIN = INT32_MIN;
    struct Case {
        const char *name;
        std::string line;
        int hx, hy, flip;
        int ticks;
        bool row;               // look along row `at` (else down column `at`)
        int at;
        std::vector<int> marks;
    };
    // A drift of 2147483647/256 a tick leaves the 32-bit range after 256 ticks; at 300 the tiles
    // stand where the unbounded position puts them.
    const uint32_t counter = bg_get_tick_counter();
    const std::vector<int> drifted_right = tiles(drift_total(MAX, counter, 300), 100, 384);
    const std::vector<int> drifted_up = tiles(drift_total(MIN, counter, 300), 100, 240);
    const Case cases[] = {
        {"repeat 2^32 - 1 draws once", "layer mark 10 5 repeat 4294967295 0", 0, 0, 0, 0, true, 5, {10}},
        {"repeat 2^31 draws once", "layer mark 10 5 repeat 2147483648 2147483648", 0, 0, 0, 0, true, 5, {10}},
        {"a repeat past 2^32 is as wide", "layer mark 10 5 repeat 99999999999999999999999 0", 0, 0, 0, 0, true, 5, {10}},
        {"repeat 2^31 at the far left", "layer mark -2147483648 5 repeat 2147483648 0", 0, 0, 0, 0, true, 5, {0}},
        {"the largest speed, tiled", "layer mark 0 5 speed 2147483647 0 repeat 100 0", 0, 0, 0, 300, true, 5, drifted_right},
        {"the largest speed upward, tiled", "layer mark 7 0 speed 0 -2147483648 repeat 0 100", 0, 0, 0, 300, false, 7,
         drifted_up},
        {"the largest speed, alone: far away", "layer mark 0 5 speed 2147483647 0", 0, 0, 0, 300, true, 5, {}},
        {"hotspot at INT_MIN: far right", "layer mark 100 5", MIN, 0, 0, 0, true, 5, {}},
        {"hotspot at INT_MAX, mirrored: far right", "layer mark 100 5", MAX, 0, FLIP_H, 0, true, 5, {}},
        {"hotspot at INT_MIN, tiled", "layer mark 100 5 repeat 100 0", MIN, 0, 0, 0, true, 5, {48, 148, 248, 348}},
        {"hotspot at INT_MAX below, mirrored", "layer mark 3 10 repeat 0 100", 0, MAX, FLIP_V, 0, false, 3, {57, 157}},
        {"a bottom layer at INT_MIN: far below", "layer mark 3 -2147483648 bottom", 0, 0, 0, 0, false, 3, {}},
        {"a bottom layer at INT_MIN, tiled", "layer mark 3 -2147483648 bottom repeat 0 100", 0, 0, 0, 0, false, 3,
         {87, 187}},
        {"a bottom layer at INT_MAX, tiled", "layer mark 3 2147483647 bottom repeat 0 100", 0, 0, 0, 0, false, 3,
         {92, 192}},
        {"positions past the 32-bit range are far", "layer mark 99999999999 -99999999999", 0, 0, 0, 0, true, 5, {}},
    };
    for (const Case &c : cases) {
        MarkSet marks(1, 1, c.hx, c.hy, c.flip);
        load(c.line + "\n", &marks.set);
        for (int t = 0; t < c.ticks; ++t) bg_tick();
        bg_draw();
        EXPECT_EQ(c.row ? marks_in_row(c.at) : marks_in_column(c.at), c.marks) << c.name;
        bg_free();
        // The dither reads the counter's low byte: bring it back to where the table was made.
        while ((bg_get_tick_counter() & 0xFF) != (counter & 0xFF)) bg_tick();
    }
}

// A speed of 1048576 leaves the 32-bit range after 524288 ticks (2.4 hours on one screen); the
// untiled layer wraps around that range and stays out of view.
TEST_F(Background, ALongDriftWrapsAroundThe32BitRange) {
    MarkSet marks(1, 1);
    load("layer mark 0 5 speed 1048576 0\n", &marks.set);
    for (int t = 0; t < 600000; ++t) bg_tick();
    EXPECT_EQ(bg_layer(0)->x, static_cast<int32_t>(static_cast<uint32_t>(int64_t{4096} * 600000)));
    bg_draw();
    EXPECT_TRUE(marks_in_row(5).empty());
}

int32_t camera_x, camera_y, camera_max_y;
void test_camera(int32_t *x, int32_t *y, int32_t *max_y) {
    *x = camera_x;
    *y = camera_y;
    *max_y = camera_max_y;
}

TEST_F(Background, FollowsTheInGameCamera) {
    MarkSet marks(1, 1);
    bg_set_camera(test_camera);
    state_current = STATE_INGAME;
    camera_max_y = 32 * 20 - 1;
    // A bottom layer with ratio 256 sits on row H - 1 - y while the view is at the level's bottom.
    camera_x = 0;
    camera_y = camera_max_y - (240 - 1);
    load("layer mark 50 100 ratio 256 256 bottom\n", &marks.set);
    bg_draw();
    EXPECT_EQ(marks_in_column(50), std::vector<int>{139});
    // 64 pixels higher in the level the layer is 64 rows lower on the screen.
    camera_y -= 64;
    bg_draw();
    EXPECT_EQ(marks_in_column(50), std::vector<int>{203});
    bg_free();

    // Half the camera's speed with ratio 128.
    load("layer mark 100 100 ratio 128 128\n", &marks.set);
    camera_x = 40;
    camera_y = 20;
    bg_draw();
    EXPECT_EQ(marks_in_row(90), std::vector<int>{80});
    // Outside the in-game state the camera does not count.
    state_current = STATE_TITLE;
    bg_draw();
    EXPECT_EQ(marks_in_row(100), std::vector<int>{100});
}

TEST_F(Background, ModesThatReplaceTheLayers) {
    MarkSet marks(384, 240);
    load("bgcolor 102030\nlayer mark 0 0\n", &marks.set);

    settings.flags |= FLAG_AUDIO_MODE;
    bg_draw();
    EXPECT_EQ(screen_rows[10][10], 0u) << "audio mode: plain black";
    settings.flags = 0;

    settings.extra_modes |= EXTRA_CGA;
    bg_draw();
    EXPECT_EQ(screen_rows[10][10], draw_cga_color(0x102030, 0)) << "CGA: the CGA colour, no layers";
    EXPECT_EQ(screen_rows[10][11], draw_cga_color(0x102030, 1));
    settings.video_flags |= VIDEO_DARKBG;
    bg_draw();
    EXPECT_EQ(screen_rows[10][10], draw_cga_color(0, 0)) << "CGA with the dimmed background: black";
    settings.video_flags &= static_cast<uint8_t>(~VIDEO_DARKBG);
    settings.extra_modes = 0;

    settings.video_flags &= static_cast<uint8_t>(~VIDEO_BACKGROUND);
    bg_draw();
    EXPECT_EQ(screen_rows[10][10], 0x102030u) << "background setting off: the colour only";
    settings.video_flags |= VIDEO_BACKGROUND;
    bg_draw();
    EXPECT_EQ(screen_rows[10][10], MARK);
}

// Every folder that loads a background ships one that loads, and each of its layers shows an image.
TEST(ShippedBackgrounds, EveryFolderLoadsAndEveryLayerHasAnImage) {
    DataTree home;  // a home of its own; the data are the built game's
    settings_defaults();
    vfs_set_base_dir(VEK_OUTPUT_DIR);
    vfs_init("vek");
    const char *folders[] = {
        "graphics/level_virtual", "graphics/level_park",    "graphics/level_sewer", "graphics/level_harbor",
        "graphics/level_desert",  "graphics/level_cave",    "graphics/level_factory", "graphics/level_carnival",
        "graphics/title",         "graphics/menus",
    };
    ExitThrows guard;
    for (const char *folder : folders) {
        SpriteSet *set = spriteset_load(folder);
        const std::string path = std::string(folder) + "/background";
        try {
            bg_load(path.c_str(), set);
        } catch (const AppExit &) {
            ADD_FAILURE() << app_fatal_message();
            vfs_init("vek");
        }
        EXPECT_GT(bg_layer_count(), 0) << folder;
        for (int i = 0; i < bg_layer_count(); ++i) {
            const AnimFrame *frame = bg_layer(i)->anim.frame;
            ASSERT_NE(frame, nullptr) << folder << " layer " << i;
            ASSERT_NE(frame->image, nullptr) << folder << " layer " << i;
            EXPECT_GT(frame->image->width, 0) << folder << " layer " << i;
        }
        bg_free();
        spriteset_free(set);
    }
}

}  // namespace
