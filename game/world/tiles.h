// Tile joining and tile drawing: the quarter pieces of every map cell, chosen at load from the cell's
// collision type and its eight neighbours, the theme's "tiles" file that names their images, and the
// three tile passes (base, obstruction overlay, front) with the conveyor belt animation.
#pragma once

#include <cstdint>

struct Sprite;
struct SpriteSet;

// Piece indices of MapCell::front and MapCell::base.
constexpr int TILE_PIECE_NAMED = 110;       // 0 to 109 are named by the tiles file
constexpr int TILE_PIECE_BELT_LEFT = 110;   // 110 to 112: the current belt_left frame's left, middle, right
constexpr int TILE_PIECE_BELT_RIGHT = 113;  // 113 to 115: the same for belt_right
constexpr int TILE_PIECE_NONE = 116;
constexpr int TILE_PIECE_COUNT = 117;
constexpr int TILE_BELT_FRAME_COUNT = 8;

// The (section, key) of the tiles file that names each of the pieces 0 to 109.
struct TilePieceKey {
    const char *section;
    const char *key;
};
extern const TilePieceKey tile_piece_keys[TILE_PIECE_NAMED];
// "belt_left" and "belt_right": each holds left_N, middle_N and right_N for N = 1 to 8.
extern const char *const tile_belt_sections[2];

// Chooses the eight pieces of one cell (coordinates clamped into the map) from the current types; in
// audio mode the front values become corner marks (colours 4 to 6) and the base is left alone.
void level_autojoin(int column, int row);

// Reads the "tiles" file of the level's theme folder and looks its images up in the theme's sprite
// set. The pieces point into that set and live as long as it. A missing file or key leaves the piece
// empty.
void level_load_tiles();
void level_free_tiles();

// The image of a piece (null when empty); 110 to 115 are the frames chosen by the last front pass.
[[nodiscard]] const Sprite *level_tile_piece(int index);
// The left, middle and right images of belt frame 0 to 15 (8 to 15 are belt_right's).
[[nodiscard]] const Sprite *level_belt_frame(int frame, int part);

// The passes of the in-game draw: base behind the middle objects, then the obstruction overlay and
// the front pieces over them.
void level_draw_base();
void level_draw_overlay();
void level_draw_front();
