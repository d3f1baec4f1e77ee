// The parallax background: reads a "background" definition into a colour and a growable array of
// layers, drifts and animates the layers once per tick, and draws them as the first thing of a frame.
#include "engine/media/background.h"

#include <cstdlib>
#include <cstring>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/core/strlist.h"
#include "engine/core/vfs.h"
#include "engine/media/draw.h"
#include "engine/media/video.h"

namespace {

struct BackgroundState {
    uint32_t color = BG_DEFAULT_COLOR;
    int32_t cga_color = -1;
    BgLayer *layers = nullptr;
    int layer_count = 0;
    int layer_capacity = 0;
    uint32_t tick_counter = 0;  // never reset: its low byte dithers the drift
    int loaded = 0;
    BgCameraFn camera = nullptr;
};

BackgroundState bg;

uint8_t reverse_bits(uint8_t v) {
    uint8_t r = 0;
    for (int i = 0; i < 8; ++i)
        if (v & (1u << i)) r |= static_cast<uint8_t>(0x80u >> i);
    return r;
}

BgLayer *append_layer() {
    if (bg.layer_count == bg.layer_capacity) {
        const int capacity = bg.layer_capacity ? bg.layer_capacity * 2 : 8;
        void *grown = std::realloc(bg.layers, sizeof(BgLayer) * static_cast<size_t>(capacity));
        if (!grown) app_fatal_error(ERR_NOMEMORY);
        bg.layers = static_cast<BgLayer *>(grown);
        bg.layer_capacity = capacity;
    }
    BgLayer *layer = &bg.layers[bg.layer_count++];
    *layer = {};
    return layer;
}

// The first value of a pair of option words; returns 0 when either is missing or of the wrong kind.
int read_pair(const StrList *words, int at, bool is_unsigned, long *a, long *b) {
    if (at + 1 >= words->count) return 0;
    const char *wa = words->items[at];
    const char *wb = words->items[at + 1];
    if (is_unsigned ? !(word_is_uint(wa) && word_is_uint(wb)) : !(word_is_int(wa) && word_is_int(wb))) return 0;
    *a = std::strtol(wa, nullptr, 10);
    *b = std::strtol(wb, nullptr, 10);
    return 1;
}

// Applies one split line; returns 0 for a fault of the file.
int apply_line(StrList *words, SpriteSet *set, bool *cga_given) {
    char **w = words->items;
    if (std::strcmp(w[0], "bgcolor") == 0 || std::strcmp(w[0], "cgacolor") == 0) {
        if (words->count != 2 || !word_is_rgb(w[1])) return 0;
        const auto value = static_cast<uint32_t>(std::strtoul(w[1], nullptr, 16));
        if (w[0][0] == 'b') {
            bg.color = value;
        } else {
            bg.cga_color = static_cast<int32_t>(value);
            *cga_given = true;
        }
        return 1;
    }
    if (std::strcmp(w[0], "layer") != 0) return 1;
    if (words->count < 4 || !word_is_name(w[1]) || !word_is_int(w[2]) || !word_is_int(w[3])) return 0;
    BgLayer *layer = append_layer();
    layer->x = static_cast<int32_t>(std::strtol(w[2], nullptr, 10));
    layer->y = static_cast<int32_t>(std::strtol(w[3], nullptr, 10));
    AnimFrame *first = spriteset_find_anim(set, w[1]);
    layer->anim.frame = first;
    layer->anim.ticks = first ? first->duration : 0;
    for (int i = 4; i < words->count; ++i) {
        long a = 0, b = 0;
        if (std::strcmp(w[i], "ratio") == 0) {
            if (!read_pair(words, i + 1, false, &a, &b)) return 0;
            layer->ratio_x = static_cast<int32_t>(a);
            layer->ratio_y = static_cast<int32_t>(b);
            i += 2;
        } else if (std::strcmp(w[i], "repeat") == 0) {
            if (!read_pair(words, i + 1, true, &a, &b)) return 0;
            layer->repeat_w = static_cast<uint32_t>(a);
            layer->repeat_h = static_cast<uint32_t>(b);
            i += 2;
        } else if (std::strcmp(w[i], "speed") == 0) {
            if (!read_pair(words, i + 1, false, &a, &b)) return 0;
            layer->speed_x = static_cast<int32_t>(a);
            layer->speed_y = static_cast<int32_t>(b);
            i += 2;
        } else if (std::strcmp(w[i], "bottom") == 0) {
            layer->flags |= BG_LAYER_BOTTOM;
        }
    }
    return 1;
}

// The first column (or row) of a tiled layer: the remainder rule with truncation toward zero.
int32_t first_step(int32_t p, int32_t step) {
    const int64_t sum = int64_t{p} + step;
    int64_t r = sum % step;
    if (sum < 0) r += step;
    return static_cast<int32_t>(r - step);
}

void draw_layer(const BgLayer &layer, int32_t cx, int32_t cy, int32_t cb) {
    const AnimFrame *frame = layer.anim.frame;
    if (!frame || !frame->image || frame->image->width == 0 || frame->image->height == 0) return;
    const Sprite *image = frame->image;
    const int32_t W = screen_width, H = screen_height;
    const int32_t w = image->width, h = image->height;
    const int f = frame->flip;

    int32_t px = layer.x - static_cast<int32_t>((int64_t{cx} * layer.ratio_x) >> 8);
    px = (f & FLIP_H) ? px + frame->x_offset + 1 - w : px - frame->x_offset;
    int32_t py;
    if (layer.flags & BG_LAYER_BOTTOM) {
        py = H - layer.y - 1 - static_cast<int32_t>((int64_t{cb} * layer.ratio_y) >> 8);
    } else {
        py = layer.y - static_cast<int32_t>((int64_t{cy} * layer.ratio_y) >> 8);
    }
    py = (f & FLIP_V) ? py + frame->y_offset + 1 - h : py - frame->y_offset;

    if (layer.repeat_w == 0 && (px > W || px <= -w)) return;
    if (layer.repeat_h == 0 && (py > H || py <= -h)) return;
    const int32_t sx = layer.repeat_w ? static_cast<int32_t>(layer.repeat_w) : BG_REPEAT_NONE_STEP;
    const int32_t sy = layer.repeat_h ? static_cast<int32_t>(layer.repeat_h) : BG_REPEAT_NONE_STEP;
    const int32_t x0 = first_step(px, sx);
    const int32_t y0 = first_step(py, sy);
    if (y0 >= H) return;
    for (int32_t y = y0; y < H; y += sy)
        for (int32_t x = x0; x < W; x += sx) draw_sprite(image, x, y, f);
}

}  // namespace

void bg_load(const char *path, SpriteSet *set) {
    bg.color = BG_DEFAULT_COLOR;
    bg.cga_color = -1;
    bg.loaded = 1;
    FileHandle *file = file_open_game(path, FILE_READ);
    if (!file) app_fatal_error(ERR_LOADBG, path);
    bool cga_given = false;
    while (!file_eof(file)) {
        char *line = file_read_line(file);
        if (!line) {
            if (file_eof(file)) break;
            file_close(file);
            app_fatal_error(ERR_LOADBG, path);
        }
        StrList *words = strlist_split(line);
        std::free(line);
        if (!words) {
            file_close(file);
            app_fatal_error(ERR_LOADBG, path);
        }
        const int ok = words->count == 0 || apply_line(words, set, &cga_given);
        strlist_free(words);
        if (!ok) {
            file_close(file);
            app_fatal_error(ERR_LOADBG, path);
        }
    }
    if (!cga_given) bg.cga_color = static_cast<int32_t>(bg.color);
    file_close(file);
}

void bg_tick() {
    const int32_t d = reverse_bits(static_cast<uint8_t>(bg.tick_counter & 0xFF));
    for (int i = 0; i < bg.layer_count; ++i) {
        BgLayer &layer = bg.layers[i];
        layer.x += (layer.speed_x + d) >> 8;
        layer.y += (layer.speed_y + d) >> 8;
        anim_cursor_step(&layer.anim);
    }
    bg.tick_counter++;
}

void bg_draw() {
    if (settings.flags & FLAG_AUDIO_MODE) {
        draw_fill_screen(0);
        return;
    }
    const bool dim = settings.video_flags & VIDEO_DARKBG;
    if (settings.extra_modes & EXTRA_CGA) {
        draw_fill_screen(dim ? 0 : static_cast<uint32_t>(bg.cga_color));
        return;
    }
    draw_fill_screen(bg.color);
    if (settings.video_flags & VIDEO_BACKGROUND) {
        int32_t cx = 0, cy = 0, cb = screen_height - 1;
        if (state_current == STATE_INGAME && bg.camera) {
            int32_t max_y = 0;
            bg.camera(&cx, &cy, &max_y);
            cb = screen_height - 1 - max_y + cy;
        }
        for (int i = 0; i < bg.layer_count; ++i) draw_layer(bg.layers[i], cx, cy, cb);
    }
    if (dim) screen_darken(128);
}

void bg_free() {
    std::free(bg.layers);
    bg.layers = nullptr;
    bg.layer_count = 0;
    bg.layer_capacity = 0;
    bg.color = BG_DEFAULT_COLOR;
    bg.cga_color = -1;
    bg.loaded = 0;
}

void bg_set_camera(BgCameraFn fn) { bg.camera = fn; }

uint32_t bg_get_color() { return bg.color; }

int32_t bg_get_cga_color() { return bg.cga_color; }

int bg_layer_count() { return bg.layer_count; }

const BgLayer *bg_layer(int index) {
    if (index < 0 || index >= bg.layer_count) return nullptr;
    return &bg.layers[index];
}

int bg_is_loaded() { return bg.loaded; }
