// Game state 7: the video options on two pages. Page 1 chooses the window size (a step and a screen
// shape of the 30 window sizes), fullscreen, vertical sync and smooth scaling, which take effect when
// the screen is left, by creating the window again. Page 2 sets the contrast, the level backgrounds,
// their dimming, the zoom and the screen shaking, which take effect at once.
#pragma once

void options_video_init();
void options_video_tick();
void options_video_draw();
void options_video_deinit();

// The sprite set "graphics/options_video", loaded and freed by the options menu.
void options_video_load_graphics();
void options_video_free_graphics();

void options_video_layout_page1();
void options_video_layout_page2();
void options_video_ratio_4_3();
void options_video_ratio_16_9();
void options_video_ratio_16_10();
void options_video_size_smaller();
void options_video_size_larger();
void options_video_toggle_fullscreen();
void options_video_toggle_vsync();
void options_video_toggle_filter();
void options_video_contrast_prev();
void options_video_contrast_next();
void options_video_toggle_background();
void options_video_toggle_darkbg();
void options_video_toggle_zoom();
void options_video_toggle_shaking();
void options_video_start_cycling();
void options_video_goto_options();

// The entry of the window-size table the size buttons start from for a windowed size of w x h: the
// equal entry, else the largest 16:10 entry not above it, else the last entry.
[[nodiscard]] int options_video_start_index(int w, int h);

// For tests: the page (1 or 2), the chosen entry, whether page 1 changed, whether cycling runs.
[[nodiscard]] int options_video_page();
[[nodiscard]] int options_video_size_index();
[[nodiscard]] bool options_video_changed();
[[nodiscard]] bool options_video_is_cycling();
