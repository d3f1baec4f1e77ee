// Game state 8: the sound options. A music test over every shipped track (or silence), the music and
// effects volumes with their gauges, stereo output and swapped speakers; every change takes effect at
// once through the mixer, which reads the settings live.
#pragma once

// State callbacks.
void options_sound_init();
void options_sound_tick();
void options_sound_draw();
void options_sound_deinit();

// Called by the options menu's loading step and when the options are left.
void options_sound_load_graphics();
void options_sound_free_graphics();

void options_sound_layout();
void options_sound_bgm_up();
void options_sound_bgm_down();
void options_sound_sfx_up();
void options_sound_sfx_down();
void options_sound_toggle_stereo();
void options_sound_toggle_reverse();
void options_sound_track_next();
void options_sound_track_prev();
void options_sound_play_test();
void options_sound_start_cycling();
void options_sound_goto_options();

// The track the music test shows (-1 silence, else a music id; kept between visits), the track it
// last started, and whether one-switch cycling runs. For tests.
[[nodiscard]] int options_sound_track();
void options_sound_set_track(int track);
[[nodiscard]] int options_sound_playing();
[[nodiscard]] bool options_sound_cycling();
// The name shown for a track: the silence text for -1, else the track's sound-test text.
[[nodiscard]] const char *options_sound_track_name(int track);
