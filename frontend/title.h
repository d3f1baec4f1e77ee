// Game state 3: the title picture with the character hopping in and the letters springing into
// place, four buttons, the hidden direction codes, and demos when left alone (attract mode: no
// menu, a demo after 450 ticks).
#pragma once

void title_init();
void title_tick();
void title_draw();
void title_deinit();
void title_load_job();
void title_layout();
void title_on_start();
void title_on_editor();
void title_on_options();
void title_on_quit();

// For tests: the hop position (0..32), a letter's offset in pixels, and a history entry (0 = empty).
[[nodiscard]] int title_hop_position();
[[nodiscard]] int title_letter_offset(int letter);
[[nodiscard]] int title_history_entry(int index);
