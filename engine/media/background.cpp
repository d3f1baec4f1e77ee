// The parallax background: reads a "background" definition into a colour and a growable array of
// layers, drifts and animates the layers once per tick, and draws them as the first thing of a frame.
#include "engine/media/background.h"

#include <cstdint>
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

// Numbers beyond the field's range clamp to it: a file may say 99999999999, and means "far".
int32_t clamp_int32(long long v) {
    if (v > INT32_MAX) return INT32_MAX;
    if (v < INT32_MIN) return INT32_MIN;
    return static_cast<int32_t>(v);
}

// A pair of option words; returns 0 when either is missing or of the wrong kind.
int read_pair(const StrList *words, int at, bool is_unsigned, int32_t *a, int32_t *b) {
    if (at + 1 >= words->count) return 0;
    const char *wa = words->items[at];
    const char *wb = words->items[at + 1];
    if (is_unsigned ? !(word_is_uint(wa) && word_is_uint(wb)) : !(word_is_int(wa) && word_is_int(wb))) return 0;
    *a = clamp_int32(std::strtoll(wa, nullptr, 10));
    *b = clamp_int32(std::strtoll(wb, nullptr, 10));
    return 1;
}

// A repetition step: every value up to 2^32 - 1 stays what it says (a step wider than the screen
// draws the layer once).
uint32_t read_step(const char *word) {
    const unsigned long long v = std::strtoull(word, nullptr, 10);
    return v > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(v);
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
    layer->x = clamp_int32(std::strtoll(w[2], nullptr, 10));
    layer->y = clamp_int32(std::strtoll(w[3], nullptr, 10));
    AnimFrame *first = spriteset_find_anim(set, w[1]);
    layer->anim.frame = first;
    layer->anim.ticks = first ? first->duration : 0;
    for (int i = 4; i < words->count; ++i) {
        int32_t a = 0, b = 0;
        if (std::strcmp(w[i], "ratio") == 0) {
            if (!read_pair(words, i + 1, false, &a, &b)) return 0;
            layer->ratio_x = a;
            layer->ratio_y = b;
            i += 2;
        } else if (std::strcmp(w[i], "repeat") == 0) {
            if (!read_pair(words, i + 1, true, &a, &b)) return 0;
            layer->repeat_w = read_step(w[i + 1]);
            layer->repeat_h = read_step(w[i + 2]);
            i += 2;
        } else if (std::strcmp(w[i], "speed") == 0) {
            if (!read_pair(words, i + 1, false, &a, &b)) return 0;
            layer->speed_x = a;
            layer->speed_y = b;
            i += 2;
        } else if (std::strcmp(w[i], "bottom") == 0) {
            layer->flags |= BG_LAYER_BOTTOM;
        }
    }
    return 1;
}

// The first column (or row) of a tiled layer: the remainder rule with truncation toward zero. In
// 64 bits, so that any position and any step up to 2^32 - 1 give a column in [-step, 0).
int64_t first_step(int64_t p, int64_t step) {
    const int64_t sum = p + step;
    int64_t r = sum % step;
    if (sum < 0) r += step;
    return r - step;
}

// Positions in 64 bits: a layer, its camera term and a hotspot may each be near the ends of the
// 32-bit range, and the sum of them must not wrap into view.
void draw_layer(const BgLayer &layer, int32_t cx, int32_t cy, int32_t cb) {
    const AnimFrame *frame = layer.anim.frame;
    if (!frame || !frame->image || frame->image->width == 0 || frame->image->height == 0) return;
    const Sprite *image = frame->image;
    const int64_t W = screen_width, H = screen_height;
    const int64_t w = image->width, h = image->height;
    const int f = frame->flip;

    int64_t px = int64_t{layer.x} - ((int64_t{cx} * layer.ratio_x) >> 8);
    px = (f & FLIP_H) ? px + frame->x_offset + 1 - w : px - frame->x_offset;
    int64_t py;
    if (layer.flags & BG_LAYER_BOTTOM) {
        py = H - layer.y - 1 - ((int64_t{cb} * layer.ratio_y) >> 8);
    } else {
        py = int64_t{layer.y} - ((int64_t{cy} * layer.ratio_y) >> 8);
    }
    py = (f & FLIP_V) ? py + frame->y_offset + 1 - h : py - frame->y_offset;

    if (layer.repeat_w == 0 && (px > W || px <= -w)) return;
    if (layer.repeat_h == 0 && (py > H || py <= -h)) return;
    const int64_t sx = layer.repeat_w ? int64_t{layer.repeat_w} : BG_REPEAT_NONE_STEP;
    const int64_t sy = layer.repeat_h ? int64_t{layer.repeat_h} : BG_REPEAT_NONE_STEP;
    const int64_t x0 = first_step(px, sx);
    const int64_t y0 = first_step(py, sy);
    if (y0 >= H) return;
    // Copies left of or above the screen show nothing; skipping them keeps each coordinate drawn
    // within (-65536, screen size).
    for (int64_t y = y0; y < H; y += sy) {
        if (y <= -h) continue;
        for (int64_t x = x0; x < W; x += sx) {
            if (x > -w) draw_sprite(image, static_cast<int>(x), static_cast<int>(y), f);
        }
    }
}

// One drift step. A position that would leave the 32-bit range wraps the way the layer repeats, so
// the picture stays the same; a layer that does not repeat on that axis is far out of view by then
// and wraps around the 32-bit range.
int32_t drift(int32_t position, int32_t speed, int32_t dither, uint32_t repeat) {
    const int64_t moved = int64_t{position} + ((int64_t{speed} + dither) >> 8);
    if (moved >= INT32_MIN && moved <= INT32_MAX) return static_cast<int32_t>(moved);
    if (repeat == 0) return static_cast<int32_t>(static_cast<uint32_t>(moved));
    int64_t r = moved % repeat;
    if (r < 0) r += repeat;
    if (r > INT32_MAX) r -= repeat;
    return static_cast<int32_t>(r);
}

}  // namespace

void bg_load(const char *path, SpriteSet *set) {
    bg.color = BG_DEFAULT_COLOR;
    bg.cga_color = -1;
    bg.loaded = 1;
    FileHandle *file = file_open_game_within(path, BG_FILE_SIZE_MAX);
    if (!file) app_fatal_error(ERR_LOADBG, path);
    bool cga_given = false;
    while (!file_eof(file)) {
        char *line = file_read_line(file);
        if (!line) {
            if (!file_read_failed(file)) break;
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
        layer.x = drift(layer.x, layer.speed_x, d, layer.repeat_w);
        layer.y = drift(layer.y, layer.speed_y, d, layer.repeat_h);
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

uint32_t bg_get_tick_counter() { return bg.tick_counter; }
