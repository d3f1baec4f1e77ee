// Platforms, blocks, doors and generators: the pushable crate, the still, horizontal, vertical and
// breakable platforms with the pieces of a broken one, the breakable obstruction cell with its pieces,
// the eight switch doors and the two generators. Their init and tick callbacks are declared with the
// rest of the type table's callbacks in behaviours.h; this header holds what other modules call.
#pragma once

#include <cstdint>

struct MapCell;
struct Object;

// The moving platforms' path: 64 pixels either side of home, one cycle every 256 steps; the level
// flag starts a platform half a cycle later.
constexpr int PLATFORM_PERIOD = 256;
constexpr int PLATFORM_HALF_CYCLE = 128;

// The breakable platform's clock: set to 1 by whatever stands on it, breaks at 90, back at 300.
constexpr int PLATFORM_BREAK_STEP = 90;
constexpr int PLATFORM_RETURN_STEP = 300;

// Doors slide 2 pixels a step for 32 steps.
constexpr int DOOR_TRAVEL_STEPS = 32;
constexpr int DOOR_SPEED = 512;
constexpr uint8_t DOOR_OPENS_DOWN = 0x02;  // state_flags

// state_flags bit 5 of a generator: set by whoever destroys it (the final boss on contact); its
// explosions then run for 49 steps and the generator deletes itself.
constexpr uint8_t GENERATOR_DESTROYED = 0x20;
constexpr int GENERATOR_LAST_STEP = 48;

// Breaks the obstruction cell `cell`, which holds the world point (x, y): clears its solid and
// obstruction flags and throws nine pieces from its centre. Callers test CELL_OBSTRUCTION first.
void platform_obstruction_break(MapCell *cell, int x, int y);
