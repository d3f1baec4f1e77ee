// The level title card: the current scene's title in big letter images between a red and a blue
// bar, shown while a campaign level starts and sliding off the screen as the level begins.
#pragma once

constexpr int TITLECARD_TABLE_SIZE = 128;
constexpr int TITLECARD_GAP = 8;  // the advance of a space, a UTF-8 byte or a character without an image

struct Sprite;

// Loads "graphics/title_card" and fills the character table (letters under both cases, digits, "."
// and "-"). Runs on the loading thread.
void titlecard_load();
// Draws the card; `slide` runs from 0 (in place) to 59 while the card leaves.
void titlecard_draw(int slide);
void titlecard_free();

// The letter image of a character code, null when there is none.
const Sprite *titlecard_image(unsigned char c);
