// The window and the software framebuffer: the choice of window and logical size, the window,
// renderer and streaming texture, the per-frame present with the colour filters, contrast and LCD
// correction, the whole-screen effects, the CGA palette, and the one mapping between window and
// logical pixels that presentation, mouse input and pointer warps all share.
#include "engine/media/video.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/media/capture.h"
#include "engine/media/input.h"
#include "engine/media/menu.h"
#include "engine/platform/x_errors.h"

uint32_t screen_framebuffer[SCREEN_MAX_WIDTH * SCREEN_MAX_HEIGHT];
uint32_t *screen_rows[SCREEN_MAX_HEIGHT];
int screen_width = SCREEN_MAX_WIDTH;
int screen_height = SCREEN_MAX_HEIGHT;
int screen_center_x = SCREEN_MAX_WIDTH / 2;
int screen_center_y = SCREEN_MAX_HEIGHT / 2;
int screen_scale = 1;
SDL_Window *video_window = nullptr;
SDL_Renderer *video_renderer = nullptr;
SDL_Texture *video_texture = nullptr;
VideoSize video_size_table[VIDEO_SIZE_COUNT];

namespace {

constexpr uint32_t RB_MASK = 0x00FF00FFu;
constexpr uint32_t G_MASK = 0x0000FF00u;
constexpr uint32_t CGA_BLACK = 0x000000u;
constexpr uint32_t CGA_CYAN = 0x55FFFFu;
constexpr uint32_t CGA_MAGENTA = 0xFF55FFu;
constexpr uint32_t CGA_WHITE = 0xFFFFFFu;

struct LogicalSize {
    int w;
    int h;
};
constexpr LogicalSize LOGICAL_SIZES[] = {{384, 240}, {384, 216}, {320, 240}};
constexpr LogicalSize LOGICAL_FALLBACK = {320, 240};

// [phase][R / 64][G / 64]: four letters for B / 64 = 0..3.
constexpr const char *CGA_TABLE[2][4][4] = {
    {{"kkkm", "kkkm", "kkmm", "cccc"},
     {"kkkm", "kkkm", "kkmm", "cccc"},
     {"kkmm", "mmmm", "mmmm", "cccc"},
     {"mmmm", "mmmm", "mmmm", "wwww"}},
    {{"kmcc", "mmcc", "cccc", "cccc"},
     {"kkmc", "mmmc", "cccc", "cccc"},
     {"mmmm", "mmmm", "cccc", "wwww"},
     {"mmmm", "mmmm", "wwww", "wwww"}},
};

struct CgaLut {
    uint32_t colour[2][64];
};

constexpr uint32_t cga_letter(char c) {
    return c == 'c' ? CGA_CYAN : c == 'm' ? CGA_MAGENTA : c == 'w' ? CGA_WHITE : CGA_BLACK;
}

constexpr CgaLut make_cga_lut() {
    CgaLut lut{};
    for (int phase = 0; phase < 2; phase++) {
        for (int cls = 0; cls < 64; cls++) {
            lut.colour[phase][cls] = cga_letter(CGA_TABLE[phase][cls >> 4][(cls >> 2) & 3][cls & 3]);
        }
    }
    return lut;
}
constexpr CgaLut CGA_LUT = make_cga_lut();

struct VideoState {
    uint32_t zoom_source[(SCREEN_MAX_WIDTH / 2) * (SCREEN_MAX_HEIGHT / 2)];
    // The title last given (the title-bar reader's text as the bar shows it), for every window made
    // anew; null until one is given.
    char *title;
};
VideoState video;

// A title bar shows one line: each run of line breaks becomes one space, and those that begin or end
// the text go.
void keep_title(const char *text) {
    char *kept = static_cast<char *>(std::malloc(std::strlen(text) + 1));
    if (!kept) app_fatal_error(ERR_NOMEMORY);
    char *o = kept;
    for (const char *p = text; *p;) {
        if (*p != '\n' && *p != '\r') {
            *o++ = *p++;
            continue;
        }
        while (*p == '\n' || *p == '\r') p++;
        if (*p && o != kept) *o++ = ' ';
    }
    *o = '\0';
    std::free(video.title);
    video.title = kept;
}

int used_pixels() { return screen_width * screen_height; }

void rebuild_rows() {
    for (int y = 0; y < SCREEN_MAX_HEIGHT; y++) {
        const int row = std::min(y, screen_height - 1);
        screen_rows[y] = screen_framebuffer + row * screen_width;
    }
    screen_center_x = screen_width / 2;
    screen_center_y = screen_height / 2;
}

constexpr uint32_t red(uint32_t p) { return (p >> 16) & 0xFF; }
constexpr uint32_t green(uint32_t p) { return (p >> 8) & 0xFF; }
constexpr uint32_t blue(uint32_t p) { return p & 0xFF; }
constexpr uint32_t rgb(uint32_t r, uint32_t g, uint32_t b) { return r << 16 | g << 8 | b; }

uint32_t luminance(uint32_t p) {
    const uint32_t y = (299 * red(p) + 587 * green(p) + 114 * blue(p)) / 1000;
    return rgb(y, y, y);
}

// Each channel of every pixel of an n x n block becomes the sum of c / (n * n) over the block.
void filter_blocks(int n) {
    const int shift = n == 2 ? 2 : 4;
    const uint32_t keep = n == 2 ? 0x3F3F3Fu : 0x0F0F0Fu;
    for (int by = 0; by + n <= screen_height; by += n) {
        for (int bx = 0; bx + n <= screen_width; bx += n) {
            uint32_t sum = 0;
            for (int y = by; y < by + n; y++) {
                for (int x = bx; x < bx + n; x++) sum += (screen_rows[y][x] >> shift) & keep;
            }
            sum &= 0xFFFFFFu;
            for (int y = by; y < by + n; y++) {
                for (int x = bx; x < bx + n; x++) screen_rows[y][x] = sum;
            }
        }
    }
}

void filter_tv_row(uint32_t *row, int width) {
    uint32_t q[SCREEN_MAX_WIDTH];
    for (int x = 0; x < width; x++) {
        const uint32_t p = row[x];
        if ((x & 1) == 0) {
            const uint32_t left = x > 0 ? row[x - 1] : 0;
            q[x] = rgb(red(p) / 2 + red(left) / 2, green(p), blue(p));
        } else {
            const uint32_t right = x + 1 < width ? row[x + 1] : 0;
            q[x] = rgb(red(p), green(p), blue(p) / 2 + blue(right) / 2);
        }
    }
    for (int x = 0; x < width; x++) {
        const uint32_t p = q[x];
        const uint32_t l = x > 0 ? q[x - 1] : 0;
        const uint32_t r = x + 1 < width ? q[x + 1] : 0;
        // Each term truncated on its own: shift, then mask away what crossed into the next channel.
        row[x] = ((p >> 1) & 0x7F7F7Fu) + ((p >> 2) & 0x3F3F3Fu) + ((l >> 3) & 0x1F1F1Fu) + ((r >> 3) & 0x1F1F1Fu);
    }
}

int window_output_size(int *ow, int *oh, int *ww, int *wh) {
    if (!video_window) return 0;
    SDL_GetWindowSize(video_window, ww, wh);
    *ow = *ww;
    *oh = *wh;
    if (video_renderer && SDL_GetRendererOutputSize(video_renderer, ow, oh) != 0) {
        *ow = *ww;
        *oh = *wh;
    }
    if (*ww <= 0 || *wh <= 0 || *ow <= 0 || *oh <= 0) return 0;
    return 1;
}

// Drawing works before the first window exists (tools, tests, start-up).
struct RowsAtStart {
    RowsAtStart() { rebuild_rows(); }
};
const RowsAtStart rows_at_start;

[[noreturn]] void init_failed() { app_fatal_error(ERR_INITVIDEO); }

}  // namespace

void video_set_logical_size(int width, int height, int scale) {
    screen_width = std::clamp(width, 1, SCREEN_MAX_WIDTH);
    screen_height = std::clamp(height, 1, SCREEN_MAX_HEIGHT);
    screen_scale = std::max(scale, 1);
    rebuild_rows();
}

void video_fill_size_table() {
    for (int k = 1; k <= 10; k++) {
        video_size_table[3 * (k - 1) + 0] = {320 * k, 240 * k};
        video_size_table[3 * (k - 1) + 1] = {384 * k, 216 * k};
        video_size_table[3 * (k - 1) + 2] = {384 * k, 240 * k};
    }
}

void video_logical_for_window(int window_w, int window_h, int *logical_w, int *logical_h, int *scale) {
    LogicalSize chosen = LOGICAL_FALLBACK;
    int chosen_k = 1;
    for (int k = 1;; k++) {
        const LogicalSize *fit = nullptr;
        for (const LogicalSize &s : LOGICAL_SIZES) {
            if (window_w >= k * s.w && window_h >= k * s.h) {
                fit = &s;
                break;
            }
        }
        if (!fit) break;
        chosen = *fit;
        chosen_k = k;
    }
    *logical_w = chosen.w;
    *logical_h = chosen.h;
    *scale = chosen_k;
}

VideoLayout video_choose_layout(int desktop_w, int desktop_h) {
    video_fill_size_table();
    VideoLayout out{};
    bool listed = false;
    for (const VideoSize &s : video_size_table) {
        if (s.w == settings.width && s.h == settings.height) listed = true;
    }
    if (listed) {
        out.window_w = settings.width;
        out.window_h = settings.height;
    } else {
        const int lw = (9 * desktop_w) / 10;
        const int lh = (9 * desktop_h) / 10;
        int k = 1;
        while (384 * (k + 1) < lw && 240 * (k + 1) < lh) k++;
        out.window_w = 384 * k;
        out.window_h = 240 * k;
        settings.width = out.window_w;
        settings.height = out.window_h;
    }
    if (settings.video_flags & VIDEO_FULLSCREEN) {
        out.window_w = desktop_w;
        out.window_h = desktop_h;
        settings.fullscreen_w = desktop_w;
        settings.fullscreen_h = desktop_h;
    }
    video_logical_for_window(out.window_w, out.window_h, &out.logical_w, &out.logical_h, &out.scale);
    return out;
}

void video_init() {
    const int displays = SDL_GetNumVideoDisplays();
    if (settings.monitor < 0 || settings.monitor >= displays) settings.monitor = 0;
    SDL_DisplayMode mode{};
    if (SDL_GetDesktopDisplayMode(settings.monitor, &mode) != 0) {
        mode.w = 0;
        mode.h = 0;
    }
    const VideoLayout layout = video_choose_layout(mode.w, mode.h);
    screen_width = layout.logical_w;
    screen_height = layout.logical_h;
    screen_scale = layout.scale;

    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, displays == 1 ? "1" : "0");

    const bool fullscreen = settings.video_flags & VIDEO_FULLSCREEN;
    const bool software = settings.overrides & OPT_SOFTWARE;
    const bool vsync = settings.video_flags & VIDEO_VSYNC;
    Uint32 window_flags = SDL_WINDOW_ALLOW_HIGHDPI | SDL_WINDOW_HIDDEN;
    if (fullscreen) window_flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    // The title-bar reader's window starts empty, and a window made anew goes on showing its text:
    // the reader sends a text only when it changes.
    const char *title = settings.reader_type != READER_TITLEBAR ? "Vek" : video.title ? video.title : "";
    video_window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED_DISPLAY(settings.monitor),
                                    SDL_WINDOWPOS_CENTERED_DISPLAY(settings.monitor), layout.window_w,
                                    layout.window_h, window_flags);
    if (!video_window) init_failed();

    SDL_SetHint(SDL_HINT_RENDER_VSYNC, vsync ? "1" : "0");
    Uint32 renderer_flags = 0;
    if (software) renderer_flags |= SDL_RENDERER_SOFTWARE;
    if (vsync) renderer_flags |= SDL_RENDERER_PRESENTVSYNC;
    video_renderer = SDL_CreateRenderer(video_window, -1, renderer_flags);
    if (!video_renderer) init_failed();

    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY,
                (settings.video_flags & VIDEO_FILTER) && !software ? "linear" : "nearest");
    video_texture = SDL_CreateTexture(video_renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                      VIDEO_TEXTURE_WIDTH, VIDEO_TEXTURE_HEIGHT);
    if (!video_texture) init_failed();
    SDL_SetTextureBlendMode(video_texture, SDL_BLENDMODE_NONE);
    SDL_SetTextureAlphaMod(video_texture, 255);
    SDL_SetTextureColorMod(video_texture, 255, 255, 255);

    // The window as it stands now: a renderer may have made it anew, for its own kind of window.
    x_errors_watch(video_window, app_window_system_lost);
    rebuild_rows();
    SDL_ShowWindow(video_window);
    SDL_ShowCursor(SDL_DISABLE);
}

namespace {

// The display that holds the window's centre goes into the monitor setting.
void remember_monitor() {
    if (!video_window) return;
    int x = 0, y = 0, w = 0, h = 0;
    SDL_GetWindowPosition(video_window, &x, &y);
    SDL_GetWindowSize(video_window, &w, &h);
    const int cx = x + w / 2;
    const int cy = y + h / 2;
    const int displays = SDL_GetNumVideoDisplays();
    for (int i = 0; i < displays; i++) {
        SDL_Rect b;
        if (SDL_GetDisplayBounds(i, &b) != 0) continue;
        if (cx >= b.x && cx < b.x + b.w && cy >= b.y && cy < b.y + b.h) {
            settings.monitor = i;
            break;
        }
    }
}

struct WindowParts {
    SDL_Window *window;
    SDL_Renderer *renderer;
    SDL_Texture *texture;
};

// Takes the window, renderer and texture out of use (the globals become null).
WindowParts take_window() {
    const WindowParts parts = {video_window, video_renderer, video_texture};
    video_window = nullptr;
    video_renderer = nullptr;
    video_texture = nullptr;
    return parts;
}

void destroy_window(const WindowParts &parts) {
    if (parts.texture) SDL_DestroyTexture(parts.texture);
    if (parts.renderer) SDL_DestroyRenderer(parts.renderer);
    if (parts.window) SDL_DestroyWindow(parts.window);
}

}  // namespace

void video_quit() {
    if (video_window) {
        remember_monitor();
        SDL_ShowCursor(SDL_ENABLE);
    }
    destroy_window(take_window());
    x_errors_settle();
}

void video_apply_filter(int filter) {
    uint32_t *p = screen_framebuffer;
    const int n = used_pixels();
    switch (filter) {
    case FILTER_COLORBLIND1:
        for (int i = 0; i < n; i++) {
            const uint32_t m = (red(p[i]) + green(p[i])) / 2;
            p[i] = rgb(m, m, blue(p[i]));
        }
        break;
    case FILTER_COLORBLIND2:
        for (int i = 0; i < n; i++) {
            const uint32_t m = (green(p[i]) + blue(p[i])) / 2;
            p[i] = rgb(red(p[i]), m, m);
        }
        break;
    case FILTER_COLORBLIND3:
        for (int i = 0; i < n; i++) p[i] = luminance(p[i]);
        break;
    case FILTER_NEGATIVE:
        for (int i = 0; i < n; i++) p[i] = ~p[i];
        break;
    case FILTER_RGBSWAP:
        for (int i = 0; i < n; i++) p[i] = ((p[i] & 0xFF) << 16) | (p[i] & G_MASK) | ((p[i] >> 16) & 0xFF);
        break;
    case FILTER_LOWVISION1:
        filter_blocks(2);
        break;
    case FILTER_LOWVISION2:
        filter_blocks(4);
        break;
    case FILTER_TVMODE:
        for (int y = 0; y < screen_height; y++) filter_tv_row(screen_rows[y], screen_width);
        break;
    default:
        break;
    }
}

void video_apply_contrast(int contrast) {
    uint32_t *p = screen_framebuffer;
    const int n = used_pixels();
    switch (contrast) {
    case CONTRAST_LOW:
        for (int i = 0; i < n; i++) p[i] = ((p[i] >> 1) & 0x7F7F7Fu) + 0x404040u;
        break;
    case CONTRAST_MIDLOW:
        for (int i = 0; i < n; i++) p[i] = ((p[i] >> 1) & 0x7F7F7Fu) + ((p[i] >> 2) & 0x3F3F3Fu) + 0x202020u;
        break;
    case CONTRAST_MIDHIGH:
        for (int i = 0; i < n; i++) {
            uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int c = static_cast<int>((p[i] >> shift) & 0xFF);
                out |= static_cast<uint32_t>(std::clamp(c + c / 2 - 64, 0, 255)) << shift;
            }
            p[i] = out;
        }
        break;
    case CONTRAST_HIGH:
        for (int i = 0; i < n; i++) {
            uint32_t out = 0;
            for (int shift = 0; shift <= 16; shift += 8) {
                const int c = static_cast<int>((p[i] >> shift) & 0xFF);
                const int v = c < 64 ? 0 : c > 191 ? 254 : 2 * (c - 64);
                out |= static_cast<uint32_t>(v) << shift;
            }
            p[i] = out;
        }
        break;
    default:
        break;
    }
}

void video_apply_lcdfix() {
    uint32_t *p = screen_framebuffer;
    const int n = used_pixels();
    for (int i = 0; i < n; i++) p[i] += ((~p[i] >> 3) & 0x1F1F1Fu);
}

void video_present() {
    // The capture saves the frame as drawn; its mark goes on afterwards, for the screen only.
    if (capture_is_recording()) {
        capture_frame();
        capture_draw_overlay();
    }
    if (!video_renderer || !video_texture) return;
    SDL_RenderClear(video_renderer);
    video_apply_filter(settings.color_filter);
    video_apply_contrast(settings.contrast);
    if (settings.video_flags & VIDEO_LCDFIX) video_apply_lcdfix();

    void *pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(video_texture, nullptr, &pixels, &pitch) != 0) app_fatal_error(ERR_UPDATEVIDEO);
    for (int y = 0; y < screen_height; y++) {
        std::memcpy(static_cast<uint8_t *>(pixels) + static_cast<size_t>(y) * pitch, screen_rows[y],
                    static_cast<size_t>(screen_width) * sizeof(uint32_t));
    }
    SDL_UnlockTexture(video_texture);

    int ow = 0, oh = 0;
    if (SDL_GetRendererOutputSize(video_renderer, &ow, &oh) != 0) SDL_GetWindowSize(video_window, &ow, &oh);
    const SDL_Rect src = {0, 0, screen_width, screen_height};
    SDL_Rect dst;
    video_picture_rect(ow, oh, &dst.x, &dst.y, &dst.w, &dst.h);
    if (SDL_RenderCopy(video_renderer, video_texture, &src, &dst) != 0) app_fatal_error(ERR_UPDATEVIDEO);
    SDL_RenderPresent(video_renderer);
    if (SDL_GetRelativeMouseMode()) SDL_WarpMouseInWindow(video_window, 0, 0);
}

void video_toggle_fullscreen() {
    settings.video_flags ^= VIDEO_FULLSCREEN;
    // The old window goes only once the new one is shown, and the events it has had by then are
    // taken while SDL still knows it: while a window is made (a good part of a second on some
    // machines) a key pressed then reaches the old one, where it counts; with no window the window
    // system would drop it. We deviate here from closing the old window before the new one is made,
    // which lost a key pressed right behind Alt+Enter.
    remember_monitor();
    const WindowParts old = take_window();
    video_init();
    SDL_PumpEvents();
    destroy_window(old);
    // The new window may have another logical size and centre: the current screen lays its buttons
    // out again, and the player's place in the menu stays where it was.
    const int8_t selection = menu_selection;
    menu_relayout();
    menu_selection = selection;
}

int video_is_fullscreen() {
    if (!video_window) return 0;
    return (SDL_GetWindowFlags(video_window) & (SDL_WINDOW_FULLSCREEN | SDL_WINDOW_FULLSCREEN_DESKTOP)) ? 1 : 0;
}

void video_set_title(const char *text) {
    keep_title(text ? text : "");
    if (video_window) SDL_SetWindowTitle(video_window, video.title);
}

void video_on_focus_gained() {}

void video_on_focus_lost(uint32_t window_id) {
    // The window the fullscreen toggle has destroyed loses the focus only after it has gone: the
    // player is still at the game, the keys held through the toggle are still theirs (the toggle
    // sorts them out), and so are the presses that the update which toggled read and those that came
    // before this event in the pump. We deviate here from clearing the input, which lost a key
    // pressed right behind Alt+Enter.
    const uint32_t shown = video_window ? SDL_GetWindowID(video_window) : 0;
    if (window_id != shown) return;
    input_on_focus_lost();
}

void video_picture_rect(int window_w, int window_h, int *x, int *y, int *w, int *h) {
    *w = screen_width * screen_scale;
    *h = screen_height * screen_scale;
    *x = (window_w - *w) >> 1;
    *y = (window_h - *h) >> 1;
}

void video_window_to_logical_in(int window_w, int window_h, int *x, int *y) {
    int ox, oy, pw, ph;
    video_picture_rect(window_w, window_h, &ox, &oy, &pw, &ph);
    const int scale = std::max(screen_scale, 1);
    const int lx = *x < ox ? 0 : (*x - ox) / scale;
    const int ly = *y < oy ? 0 : (*y - oy) / scale;
    *x = std::clamp(lx, 0, screen_width - 1);
    *y = std::clamp(ly, 0, screen_height - 1);
}

void video_logical_to_window_in(int window_w, int window_h, int *x, int *y) {
    int ox, oy, pw, ph;
    video_picture_rect(window_w, window_h, &ox, &oy, &pw, &ph);
    *x = *x * screen_scale + ox;
    *y = *y * screen_scale + oy;
}

// Mouse positions come in window points, the picture is placed in renderer output pixels; the two
// differ on high-density displays, so positions are carried across by the ratio of the two sizes.
void video_window_to_logical(int *x, int *y) {
    int ow, oh, ww, wh;
    if (!window_output_size(&ow, &oh, &ww, &wh)) {
        video_window_to_logical_in(screen_width * screen_scale, screen_height * screen_scale, x, y);
        return;
    }
    *x = static_cast<int>(static_cast<int64_t>(*x) * ow / ww);
    *y = static_cast<int>(static_cast<int64_t>(*y) * oh / wh);
    video_window_to_logical_in(ow, oh, x, y);
}

void video_logical_to_window(int *x, int *y) {
    int ow, oh, ww, wh;
    if (!window_output_size(&ow, &oh, &ww, &wh)) {
        video_logical_to_window_in(screen_width * screen_scale, screen_height * screen_scale, x, y);
        return;
    }
    video_logical_to_window_in(ow, oh, x, y);
    *x = static_cast<int>(static_cast<int64_t>(*x) * ww / ow);
    *y = static_cast<int>(static_cast<int64_t>(*y) * wh / oh);
}

void screen_darken(int level) {
    level &= 0xFF;
    if (level == 255) return;
    uint32_t *p = screen_framebuffer;
    const int n = used_pixels();
    if (level == 0) {
        std::fill(p, p + n, 0u);
        return;
    }
    if (settings.flags & FLAG_AUDIO_MODE) return;
    if (settings.extra_modes & EXTRA_CGA) {
        const int mask = level < 32 ? 15 : level < 96 ? 14 : level < 160 ? 12 : level < 224 ? 8 : 0;
        // Bits of the 2 x 2 cell positions: [odd y][odd x].
        constexpr int CELL_BIT[2][2] = {{1, 4}, {8, 2}};
        for (int y = 0; y < screen_height; y++) {
            uint32_t *row = screen_rows[y];
            for (int x = 0; x < screen_width; x++) {
                if (CELL_BIT[y & 1][x & 1] & mask) row[x] = 0xFF000000u;
            }
        }
        return;
    }
    const uint32_t l = static_cast<uint32_t>(level);
    for (int i = 0; i < n; i++) {
        p[i] = (((p[i] & RB_MASK) * l >> 8) & RB_MASK) | (((p[i] & G_MASK) * l >> 8) & G_MASK);
    }
}

void screen_greyscale() {
    uint32_t *p = screen_framebuffer;
    const int n = used_pixels();
    for (int i = 0; i < n; i++) p[i] = luminance(p[i]);
}

// The source quarter is copied aside first, which gives the same picture as doubling in place from
// the edges inward.
void screen_zoom2x() {
    const int qw = screen_width / 2;
    const int qh = screen_height / 2;
    const int x0 = screen_center_x / 2;
    const int y0 = screen_center_y / 2;
    for (int y = 0; y < qh; y++) {
        std::memcpy(video.zoom_source + y * qw, screen_rows[y0 + y] + x0, static_cast<size_t>(qw) * 4);
    }
    for (int y = 0; y < screen_height; y++) {
        const uint32_t *src = video.zoom_source + (y / 2) * qw;
        uint32_t *row = screen_rows[y];
        for (int x = 0; x < screen_width; x++) row[x] = src[x / 2];
    }
}

uint32_t draw_cga_color(uint32_t colour, int phase) {
    const uint32_t cls = (red(colour) >> 6) * 16 + (green(colour) >> 6) * 4 + (blue(colour) >> 6);
    return CGA_LUT.colour[phase & 1][cls] | (colour & 0x80000000u);
}
