// The images of a sprite set: the input, split at a line "%%", is the set's "Idle.PNG" and its
// "walk_1.png", read through the set's listing and the PNG loader (in CGA mode for every other
// input), found by the names the script gives and drawn with every flip at the screen's edges.
#include <cstdlib>
#include <cstring>
#include <string>

#include "fuzz_support.h"
#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/sprite.h"
#include "engine/media/video.h"

namespace {
constexpr const char *SET = "graphics/fuzzimg";
constexpr int PLACES[][2] = {{0, 0}, {-3, 5}, {380, 236}, {100, -7}, {-20000, 30}};
unsigned inputs = 0;

void draw_everywhere(const Sprite *image) {
    for (const auto &place : PLACES)
        for (int flip = 0; flip < 4; flip++) draw_sprite(image, place[0], place[1], flip);
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    vekfuzz::write(std::string(SET) + "/animation", "idle\n- idle 4 8 2\n> walk_1 0 0 3 hflip\n- missing 0 0 1\n");
    video_set_logical_size(384, 240, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    vekfuzz::write_split(data, size, std::string(SET) + "/Idle.PNG", std::string(SET) + "/walk_1.png");
    settings.extra_modes = (inputs++ & 1) ? EXTRA_CGA : 0;
    vekfuzz::guarded([] {
        vekfuzz::vfs_up();
        SpriteSet *set = spriteset_load(SET);
        for (const Sprite *s = set->sprites; s; s = s->next) draw_everywhere(s);
        draw_everywhere(spriteset_find_sprite(set, "idle"));
        AnimCursor cursor{};
        anim_cursor_set(&cursor, spriteset_find_anim(set, "idle"));
        for (int tick = 0; tick < 8; tick++) {
            if (cursor.frame) draw_everywhere(cursor.frame->image);
            anim_cursor_step(&cursor);
        }
        spriteset_free(set);
    });
    settings.extra_modes = 0;
    return 0;
}
