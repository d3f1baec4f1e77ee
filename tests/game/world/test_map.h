// Small maps drawn as text for the world tests, and the tick loop that drives them.
#pragma once

#include <string>
#include <vector>

#include "game/flow/game.h"
#include "game/world/level.h"
#include "game/world/object.h"

namespace worldtest {

// One character a cell: '.' empty, '#' solid, a b c d the slope halves 2 to 5, A B C D their
// background twins 8 to 11, '=' one-way floor, '-' bridge, '<' '>' belts.
inline uint8_t tile_of(char ch) {
    switch (ch) {
    case '#': return TILE_SOLID;
    case 'a': return TILE_NWSE_1;
    case 'b': return TILE_NWSE_2;
    case 'c': return TILE_NESW_1;
    case 'd': return TILE_NESW_2;
    case 'A': return TILE_NWSE_1_BG;
    case 'B': return TILE_NWSE_2_BG;
    case 'C': return TILE_NESW_1_BG;
    case 'D': return TILE_NESW_2_BG;
    case '=': return TILE_FLOOR_BG;
    case '-': return TILE_BRIDGE;
    case '<': return TILE_BELT_LEFT;
    case '>': return TILE_BELT_RIGHT;
    default: return TILE_EMPTY;
    }
}

// Builds the map through the level loader with the player spawn at (column, row); every object is
// deleted afterwards unless `keep_objects`.
inline void build_map(const std::vector<std::string> &rows, int spawn_column = 0, int spawn_row = 0,
                      bool keep_objects = false) {
    LevelData d{};
    d.width = uint16_t(rows[0].size());
    d.height = uint16_t(rows.size());
    d.spawn_x = uint16_t(spawn_column);
    d.spawn_y = uint16_t(spawn_row);
    d.theme = 0;
    for (const std::string &row : rows)
        for (char ch : row) d.cells.push_back(LevelCell{tile_of(ch), 0, 0});
    level_clear_checkpoint();
    level_build(d, LEVEL_FROM_EDITOR, nullptr);
    if (!keep_objects) object_delete_all();
}

// One logic step of the world, with the step's dither.
inline void world_step() {
    game_dither = game_dither_of(game_frame_counter);
    object_update_all();
    ++game_frame_counter;
}

}  // namespace worldtest
