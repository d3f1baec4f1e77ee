// The common look of the menu screens, drawn by each screen itself: button images dim or in the lit
// cycle, the blinking selection frame in the tuning file's box colours, and the selected caption,
// which is also handed to the screen reader.
#pragma once

struct SpriteSet;

// The lit image of the cycle lit_1, lit_2, lit_3, lit_2 (8 ticks each) at tick `counter`: 1, 2 or 3.
[[nodiscard]] int menu_lit_frame(unsigned counter);

// Draws "button_<name>_dim", or "button_<name>_lit_<n>" while `slot` is selected, at the slot's
// top-left corner. Nothing for a slot not in use.
void menu_draw_button(const SpriteSet *set, const char *name, int slot, unsigned counter);

// The selection frame around the selected slot while bit 3 of `counter` is set.
void menu_draw_selection_frame(unsigned counter);

// The selected slot's caption in the lit font, bottom centre at (x, y), and to the screen reader.
// `param` (may be null) goes into the caption's "{param}" for both.
void menu_draw_caption(int x, int y, const char *param);
