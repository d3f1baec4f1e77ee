// The in-game state's shared block: the camera and the step counter that the world reads. The state's
// callbacks, its pacing and the pause menu arrive with the in-game state itself.
#pragma once

#include <cstdint>

// The view: top-left corner and bounds in world pixels.
struct Camera {
    int32_t x;
    int32_t y;
    int32_t min_x;
    int32_t max_x;  // last pixel column of the map
    int32_t min_y;
    int32_t max_y;  // last pixel row of the map
    int32_t look_x;
    int32_t look_y;
    int32_t boss_offset;
    int32_t shake;  // ticks left, compared as unsigned
};

extern Camera game_camera;

// Logic steps since the level started.
extern uint32_t game_frame_counter;

// 0 easy, 1 normal, 2 hard: the difficulty the behaviours play at.
int game_difficulty();
