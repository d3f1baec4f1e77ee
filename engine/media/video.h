// The window and the 32-bit software framebuffer that every screen draws into: window and logical
// size, presentation with the accessibility filters, the whole-screen effects, the CGA palette, and
// the one mapping between window and logical pixels.
#pragma once

#include <cstdint>

struct SDL_Window;
struct SDL_Renderer;
struct SDL_Texture;

constexpr int SCREEN_MAX_WIDTH = 384;
constexpr int SCREEN_MAX_HEIGHT = 240;
constexpr int VIDEO_TEXTURE_WIDTH = 512;
constexpr int VIDEO_TEXTURE_HEIGHT = 256;
constexpr int VIDEO_SIZE_COUNT = 30;

// Pixels 0xAARRGGBB; only the first screen_width x screen_height are used, rows without gaps.
extern uint32_t screen_framebuffer[SCREEN_MAX_WIDTH * SCREEN_MAX_HEIGHT];
// Entry y points at row y of the used area; rebuilt by every video_init.
extern uint32_t *screen_rows[SCREEN_MAX_HEIGHT];

// The logical size (384x240, 384x216 or 320x240) and its centre; they change whenever the window is
// created again, so read them every frame.
extern int screen_width;
extern int screen_height;
extern int screen_center_x;
extern int screen_center_y;
// Window pixels per logical pixel.
extern int screen_scale;

// Null while no window exists.
extern SDL_Window *video_window;
extern SDL_Renderer *video_renderer;
extern SDL_Texture *video_texture;

struct VideoSize {
    int w;
    int h;
};
// For k = 1..10: 320k x 240k, 384k x 216k, 384k x 240k at index 3(k - 1) + 0, 1, 2.
extern VideoSize video_size_table[VIDEO_SIZE_COUNT];

// What video_init chooses for a desktop of desktop_w x desktop_h.
struct VideoLayout {
    int window_w;
    int window_h;
    int logical_w;
    int logical_h;
    int scale;
};

// Window, renderer and framebuffer; failure is fatal error 8.
void video_init();
// Remembers the monitor, shows the system cursor, destroys what exists. Harmless when video never
// started and when called twice.
void video_quit();
// Applies the screen filters and shows the framebuffer; failure is fatal error 9.
void video_present();
// Flips the fullscreen setting and creates the window again; the old one goes once the new one is
// shown, so that keys pressed meanwhile still reach the game.
void video_toggle_fullscreen();
// 1 when the window exists and is fullscreen.
int video_is_fullscreen();
void video_set_title(const char *text);
void video_on_focus_gained();
// The window `window_id` (SDL's id from the event) lost the focus: the input lets go of every key
// and is cleared. A window the game has already made anew (the fullscreen toggle) changes nothing.
void video_on_focus_lost(uint32_t window_id);

// Sets the logical size and scale without a window and rebuilds the rows (tests, tools).
void video_set_logical_size(int width, int height, int scale);

// Fills video_size_table.
void video_fill_size_table();
// Steps 3 to 5 of the window choice for the given desktop: reads the width, height and fullscreen
// settings and writes the chosen windowed size (and the fullscreen size) back into them.
VideoLayout video_choose_layout(int desktop_w, int desktop_h);
// The largest logical size and scale that fit a window; 320x240 at scale 1 when none fits.
void video_logical_for_window(int window_w, int window_h, int *logical_w, int *logical_h, int *scale);

// The picture's place inside a window of window_w x window_h (window coordinates).
void video_picture_rect(int window_w, int window_h, int *x, int *y, int *w, int *h);
// Window position to logical pixel: (raw - offset) / screen_scale, clamped into the picture. The
// window size is read from SDL; without a window the offset is 0.
void video_window_to_logical(int *x, int *y);
// Logical pixel to window position (for warps): x * screen_scale + offset.
void video_logical_to_window(int *x, int *y);
// The same two mappings for a given window size, for callers and tests that know it.
void video_window_to_logical_in(int window_w, int window_h, int *x, int *y);
void video_logical_to_window_in(int window_w, int window_h, int *x, int *y);

// The steps of the present, over the used framebuffer, in place.
void video_apply_filter(int filter);
void video_apply_contrast(int contrast);
void video_apply_lcdfix();

// 255 leaves the frame unchanged, 0 clears it, levels between darken it (dithered in CGA mode,
// nothing in audio mode).
void screen_darken(int level);
// Every pixel becomes its luminance, alpha 0.
void screen_greyscale();
// The central quarter enlarged twice into the whole framebuffer.
void screen_zoom2x();

// The CGA palette colour for `colour` at dither phase 0 or 1 ((x + y) & 1); bit 31 of the input kept,
// the other alpha bits 0.
uint32_t draw_cga_color(uint32_t colour, int phase);
