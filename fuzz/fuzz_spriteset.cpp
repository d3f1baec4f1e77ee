// A whole sprite set: its folder's files, its "animation" script and every lookup the game makes in
// it. The input is three parts split at lines "%%": the folder's images, one a line as a file name
// and a size (each written as a small PNG of that size, so names and the listing are what vary), the
// script, and the bytes of one more file "Raw.PNG" for the PNG loader. Every other input runs in CGA
// mode. The set is checked against what its users rely on (every name found again, every frame
// leading somewhere, every image one of the set's own or the placeholder), each named animation is
// played and drawn with its frames' flips and hotspots at the screen's edges, and every word of the
// script is looked up as a name.
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>

#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/sprite.h"
#include "engine/media/video.h"
#include "fuzz_support.h"

namespace {
constexpr const char *SET = "graphics/fuzzimg";
constexpr int PLACES[][2] = {{0, 0}, {-3, 5}, {380, 236}, {100, -7}, {-20000, 30}};
constexpr int MAX_FILES = 24;
constexpr int MAX_SIDE = 40;
constexpr size_t MAX_FILE_NAME = 120;
constexpr int MAX_WORDS = 256;
constexpr int PLAY_TICKS = 24;
unsigned inputs = 0;
// The PNG of each size, made once.
std::map<int, std::string> pngs;

void draw_everywhere(const Sprite *image, int x_offset = 0, int y_offset = 0, int flip = -1) {
    for (const auto &place : PLACES) {
        if (flip >= 0) {
            draw_sprite(image, place[0] - x_offset, place[1] - y_offset, flip);
            continue;
        }
        for (int f = 0; f < 4; f++) draw_sprite(image, place[0], place[1], f);
    }
}

// The folder as the first part lists it: "name width height" a line; other lines are skipped.
void write_images(const std::string &listing) {
    const std::string folder = vekfuzz::data_dir() + "/" + SET;
    std::error_code ec;
    std::filesystem::remove_all(folder, ec);
    std::filesystem::create_directories(folder, ec);
    std::istringstream lines(listing);
    int files = 0;
    for (std::string line; files < MAX_FILES && std::getline(lines, line);) {
        std::istringstream words(line);
        std::string name;
        int w = 0, h = 0;
        if (!(words >> name >> w >> h)) continue;
        // A file name holds no "/" and no NUL (a NUL would end the path before the name).
        if (name == "." || name == ".." || name.size() > MAX_FILE_NAME ||
            name.find_first_of(std::string("/\0", 2)) != std::string::npos)
            continue;
        if (w < 1 || h < 1 || w > MAX_SIDE || h > MAX_SIDE) continue;
        const std::string relative = std::string(SET) + "/" + name;
        std::string &png = pngs[w * (MAX_SIDE + 1) + h];
        if (png.empty()) {
            vekfuzz::write_png(relative, w, h);
            std::ifstream in(vekfuzz::data_dir() + "/" + relative, std::ios::binary);
            png.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        } else {
            vekfuzz::write(relative, png);
        }
        files++;
    }
}

bool valid_sprite_name(const char *name) {
    const size_t n = std::strlen(name);
    if (n < 1 || n > SPRITE_NAME_MAX) return false;
    for (size_t i = 0; i < n; i++) {
        const char c = name[i];
        if (!((c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_')) return false;
    }
    return true;
}

bool owns_image(const SpriteSet *set, const Sprite *image) {
    if (!image || image == &sprite_placeholder) return true;
    for (const Sprite *s = set->sprites; s; s = s->next)
        if (s == image) return true;
    return false;
}

void play(const AnimFrame *first) {
    AnimCursor cursor{};
    anim_cursor_set(&cursor, const_cast<AnimFrame *>(first));
    for (int tick = 0; tick < PLAY_TICKS && cursor.frame; tick++) {
        const AnimFrame *f = cursor.frame;
        if (f->image) draw_everywhere(f->image, f->x_offset, f->y_offset, f->flip & 3);
        anim_cursor_step(&cursor);
    }
}

void check_set(const SpriteSet *set, const std::string &script) {
    if (spriteset_find_sprite(set, nullptr) || spriteset_find_sprite(set, "") ||
        spriteset_find_sprite(nullptr, "idle") || spriteset_find_anim(nullptr, "idle") ||
        spriteset_find_anim(set, nullptr))
        std::abort();
    for (const Sprite *s = set->sprites; s; s = s->next) {
        if (!s->name || !valid_sprite_name(s->name)) std::abort();
        const Sprite *found = spriteset_find_sprite(set, s->name);
        if (!found || found == &sprite_placeholder || std::strcmp(found->name, s->name) != 0) std::abort();
        draw_everywhere(s);
    }
    for (const AnimFrame *f = set->frames; f; f = f->set_next) {
        if (!f->next || !owns_image(set, f->image)) std::abort();
        if (!f->name) continue;
        const AnimFrame *found = spriteset_find_anim(set, f->name);
        if (!found || !found->name || std::strcmp(found->name, f->name) != 0) std::abort();
        play(found);
    }
    std::istringstream words(script);
    int count = 0;
    for (std::string word; count < MAX_WORDS && words >> word; count++) {
        const char *name = word.c_str();  // up to a zero byte, as the game would see it
        if (!*name) continue;
        const Sprite *image = spriteset_find_sprite(set, name);
        if (!image || !owns_image(set, image)) std::abort();
        const AnimFrame *anim = spriteset_find_anim(set, name);
        if (anim && (!anim->name || std::strcmp(anim->name, name) != 0)) std::abort();
    }
}
}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
    vekfuzz::setup();
    video_set_logical_size(384, 240, 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    std::string listing, rest, script, raw;
    vekfuzz::split(data, size, &listing, &rest);
    const bool has_script = listing.size() < size;
    vekfuzz::split(reinterpret_cast<const uint8_t *>(rest.data()), rest.size(), &script, &raw);
    write_images(listing);
    if (has_script) vekfuzz::write(std::string(SET) + "/animation", script);
    if (!raw.empty()) vekfuzz::write(std::string(SET) + "/Raw.PNG", raw);
    settings.extra_modes = (inputs++ & 1) ? EXTRA_CGA : 0;
    vekfuzz::guarded([&] {
        vekfuzz::vfs_up();
        SpriteSet *set = spriteset_load(SET);
        check_set(set, script);
        spriteset_free(set);
    });
    settings.extra_modes = 0;
    return 0;
}
