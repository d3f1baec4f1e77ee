// Object physics: hitboxes and their overlap, speed changes, and the one move per step that carries an
// object pixel by pixel against the tile map (walls, floors, ceilings, slope halves, one-way floors,
// belts) and the solid objects of list 3 (landing, bumping, carrying, pushing the crate, crushing).
#pragma once

struct Object;

// The push of a conveyor belt in 1/256 pixel per step.
constexpr int BELT_SPEED = 384;

// One step of movement with collision; reports what was touched in `contact_flags`. May end the
// object's life when a solid object crushes a player or an enemy (the object is not freed here).
void object_move(Object *obj);

// 1 when the object stands on tile floor one pixel below its hitbox.
[[nodiscard]] int object_on_floor(Object *obj);

// 1 when the object cannot move one pixel right (left); 0 otherwise, possibly after moving `y` by
// one pixel to follow a slope.
[[nodiscard]] int object_probe_right(Object *obj);
[[nodiscard]] int object_probe_left(Object *obj);

// Moves `vx` by `accel` toward +max (accel > 0) or -max (accel < 0); a speed already past the limit
// stays as it is.
void object_accelerate(Object *obj, int accel, int max);
// Moves `vx` toward 0 by `friction` without crossing it.
void object_friction(Object *obj, int friction);

// Stores the relative box (left, right, top, bottom), switches it on and computes the absolute box.
void object_set_hitbox(Object *obj, int x1, int x2, int y1, int y2);
void object_update_box(Object *obj);
// 1 when both boxes are active and intersect, edges included.
[[nodiscard]] int object_overlap(const Object *a, const Object *b);

// 1 when the cell beside the object's box on the side it faces is a wall the spider power can climb.
[[nodiscard]] int object_wall_climbable(const Object *obj);

// The tile tests behind the move, for a world pixel: floor (one-way floors only on their top row),
// and a wall seen when moving right, left or up.
[[nodiscard]] int physics_is_floor(int x, int y);
[[nodiscard]] int physics_right_wall(int x, int y);
[[nodiscard]] int physics_left_wall(int x, int y);
[[nodiscard]] int physics_ceiling(int x, int y);
