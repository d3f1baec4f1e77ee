// The window and the 32-bit software framebuffer that every screen draws into.
#pragma once

#include <cstdint>

extern int screen_width;
extern int screen_height;
extern int screen_center_x;
extern int screen_center_y;

// Window, renderer and framebuffer; failure is fatal inside.
void video_init();
// Harmless when video never started and when called twice.
void video_quit();
// Applies the screen filters and shows the framebuffer.
void video_present();
void video_on_focus_gained();
void video_on_focus_lost();
// 255 leaves the frame unchanged, 0 clears it, levels between darken it.
void screen_darken(int level);
