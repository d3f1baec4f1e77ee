// Empty until the window and framebuffer module lands.
#include "engine/media/video.h"

int screen_width = 384;
int screen_height = 240;
int screen_center_x = 192;
int screen_center_y = 120;

void video_init() {}
void video_quit() {}
void video_present() {}
void video_on_focus_gained() {}
void video_on_focus_lost() {}
void screen_darken(int) {}
