// The level title card: the character table, the placement of bars and letters as the card leaves
// (over small flat images whose pixels show where each one lands), and golden frames of the shipped
// card at its start, in the middle of its leave and at its end.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/draw.h"
#include "engine/media/image.h"
#include "engine/media/video.h"
#include "game/flow/scenes.h"
#include "game/flow/titlecard.h"
#include "tests/engine/core/data_tree.h"
#include "tests/engine/media/media_fixture.h"
#include "vektest.h"

namespace {

constexpr uint32_t RED = 0xFFFF0000, BLUE = 0xFF0000FF, A = 0xFF00FF00, Z = 0xFFFFFF00, NINE = 0xFF00FFFF;

// A title with both cases, a digit, a space and a two-byte letter.
constexpr const char *TITLE = "Az9 \xC3\xAB";

struct Lines {
    std::vector<std::string> lines;
    size_t next = 0;
};

char *next_line(void *context) {
    auto *l = static_cast<Lines *>(context);
    if (l->next >= l->lines.size()) return nullptr;
    return strdup(l->lines[l->next++].c_str());
}

void use_title(const std::string &title) {
    Lines l{{"level one \"" + title + "\"", "end"}};
    scene_list_parse({next_line, &l});
    fade_reset();
    scene_start(0);
    fade_reset();
}

class TitleCard : public ::testing::Test {
protected:
    void SetUp() override {
        const struct {
            const char *name;
            int w, h;
            uint32_t colour;
        } images[] = {
            {"char_a", 10, 12, A}, {"char_z", 12, 12, Z}, {"char_9", 6, 12, NINE},
            {"rectangle_red", 8, 40, RED}, {"rectangle_blue", 8, 4, BLUE},
        };
        for (const auto &im : images) {
            const std::string path = tree.base() + "/graphics/title_card/" + im.name + ".png";
            tree.write(std::string("graphics/title_card/") + im.name + ".png", "");
            std::vector<uint32_t> px(size_t(im.w * im.h), im.colour);
            ASSERT_EQ(image_write_png_native(path.c_str(), px.data(), im.w, im.h, false), 0);
        }
        tree.start();
        video_set_logical_size(384, 240, 1);
        use_title(TITLE);
        titlecard_load();
    }
    void TearDown() override {
        titlecard_free();
        scene_list_free();
        fade_reset();
        state_next = STATE_NONE;
        settings_defaults();
    }
    static uint32_t at(int x, int y) { return screen_rows[y][x]; }
    vektest::DataTree tree;
};

TEST_F(TitleCard, BothCasesOfALetterShareItsImage) {
    ASSERT_NE(titlecard_image('a'), nullptr);
    EXPECT_EQ(titlecard_image('a'), titlecard_image('A'));
    EXPECT_EQ(titlecard_image('z'), titlecard_image('Z'));
    EXPECT_EQ(titlecard_image('a')->width, 10);
    EXPECT_EQ(titlecard_image('9')->width, 6);
    for (int c : {int(' '), int('!'), int('_'), int('\''), 0xC3, 0xFF})
        EXPECT_EQ(titlecard_image(static_cast<unsigned char>(c)), nullptr) << c;
}

TEST_F(TitleCard, BarsAndLettersMoveApartAsTheCardLeaves) {
    // The title is 10 + 12 + 6 + 8 (space) + 2 x 8 (the two bytes of the accented letter) = 52
    // pixels wide, so at slide 0 it starts at 384 - 16 - 52 = 316 and ends 16 pixels from the edge.
    struct Case {
        int slide;
        int red_y;  // the red bar's top row (moves up 16 a slide)
        int blue_x;  // the blue bar's left column (moves left)
        int title_x;  // the title's first column (moves right)
    };
    const Case cases[] = {{0, 0, 72, 316}, {1, -16, 56, 332}, {2, -32, 40, 348}};
    for (const Case &c : cases) {
        SCOPED_TRACE(c.slide);
        draw_fill_screen(0);
        titlecard_draw(c.slide);
        const int red_bottom = c.red_y + 39;
        EXPECT_EQ(at(384 - 128, red_bottom), RED);
        EXPECT_EQ(at(384 - 128 + 7, 0), RED);
        EXPECT_EQ(at(384 - 129, 0), 0u);
        EXPECT_EQ(at(384 - 128, red_bottom + 1), 0u);
        EXPECT_EQ(at(c.blue_x, 120), BLUE);
        EXPECT_EQ(at(c.blue_x - 1, 120), 0u);
        EXPECT_EQ(at(c.blue_x + 7, 123), BLUE);
        const int y = 120 - 16;
        EXPECT_EQ(at(c.title_x, y), A);
        EXPECT_EQ(at(c.title_x - 1, y), 0u);
        EXPECT_EQ(at(c.title_x, y - 1), 0u) << "the letters' top is 16 above the centre";
        EXPECT_EQ(at(c.title_x + 10, y + 11), Z);
        if (c.title_x + 28 < 384) {
            EXPECT_EQ(at(c.title_x + 22, y), NINE);
            EXPECT_EQ(at(c.title_x + 28, y), 0u) << "a space draws nothing";
        }
    }
}

uint64_t frame_hash() { return mediatest::fnv1a(screen_framebuffer, 384 * 240); }

// The shipped letters and bars over black, the title "Zo\xC3\xAB Park 9": golden hashes of the first
// frame, of one in the middle of the leave, and of the last, which is black.
TEST(TitleCardShipped, GoldenFramesAtStartMiddleAndEnd) {
    vektest::DataTree home;
    settings_defaults();
    vfs_set_base_dir(VEK_OUTPUT_DIR);
    vfs_init("vek");
    video_set_logical_size(384, 240, 1);
    use_title("Zo\xC3\xAB Park 9");
    titlecard_load();
    for (char c : std::string("abcdefghijklmnopqrstuvwxyz0123456789.-")) {
        ASSERT_NE(titlecard_image(static_cast<unsigned char>(c)), nullptr) << c;
        EXPECT_GT(titlecard_image(static_cast<unsigned char>(c))->width, 0) << c;
    }
    struct Case {
        const char *name;
        int slide;
        uint64_t hash;
    };
    const Case cases[] = {
        {"start", 0, 2033788388059063477ull},
        {"middle", 8, 9275604409275576426ull},
        {"end", 59, 822752065016071043ull},
    };
    draw_fill_screen(0);
    const uint64_t black = frame_hash();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        draw_fill_screen(0);
        titlecard_draw(c.slide);
        if (std::getenv("VEK_SAVE_FRAMES")) {
            const std::string name = std::string("titlecard_") + c.name + ".png";
            (void)image_write_png_native(name.c_str(), screen_framebuffer, 384, 240, false);
        }
        EXPECT_EQ(frame_hash(), c.hash);
        if (c.slide < 24) {
            EXPECT_NE(frame_hash(), black);
        } else {
            EXPECT_EQ(frame_hash(), black) << "the whole card has left";
        }
    }
    titlecard_free();
    scene_list_free();
    fade_reset();
    state_next = STATE_NONE;
    vfs_deinit();
    settings_defaults();
}

}  // namespace
