// Projectiles, explosions and particles: the enemy shots (mortar shell, toxic gas, fireball), the
// explosions that break obstruction and bridge cells, the harmless explosion effect, debris, smoke,
// sparkles, the two scenery decorations and the crusher's warning sign. Their init and tick callbacks
// are declared with the rest of the type table's in behaviours.h; this header is what other behaviour
// families (enemies, hazards, items, bosses) build on.
//
// How a family uses them: spawn with object_spawn(type, x, y, facing) and set vx and vy after it
// returns (speeds in 1/256 pixel per step).
// - OBJ_EXPLOSION (43): hurts players for 24 steps, breaks what explosion_break_at breaks at its four
//   corners (x +- 16, y +- 16), sound "explosion".
// - OBJ_BIG_EXPLOSION (44): hurts for 32 steps, breaks the 3 by 3 cells around it, sound
//   "big_explosion".
// - OBJ_EXPLOSION_FX (48): drawn in front, hurts nobody, drifts with vx, vy for 24 steps; it breaks
//   the same four corners as OBJ_EXPLOSION, so keep it away from bridges the level still needs.
// - OBJ_SMOKE (47): drifts for 24 steps; object_set_anim(obj, object_anim(ANIM_EXPLOSION)) or
//   ANIM_BIG_EXPLOSION after the spawn turns it into a silent blast that breaks nothing.
// - OBJ_SCRAP_GEAR, OBJ_SCRAP_SPRING (45, 46), OBJ_SPARKLE (73): fall with gravity through the map
//   and vanish 256 pixels outside the view. A boss part that should fly the same way (the driver)
//   takes object_tick_ballistic as its tick.
// - OBJ_SPARKLE_TRAIL (72): drifts for 20 steps.
// - OBJ_MORTAR (40): falls with gravity and bursts into an OBJ_EXPLOSION on the first contact with the
//   map, a solid object or a player. OBJ_TOXIC_GAS, OBJ_FIREBALL (41, 42): fly straight for 28 steps
//   through players, stopped only by the map.
#pragma once

// Lifetimes in steps of the timed types.
constexpr int PROJECTILE_LIFE = 28;
constexpr int EXPLOSION_LIFE = 24;
constexpr int BIG_EXPLOSION_LIFE = 32;
constexpr int SMOKE_LIFE = 24;
constexpr int SPARKLE_LIFE = 20;

// Gravity of the mortar shell and of everything on object_tick_ballistic, per step.
constexpr int EFFECT_GRAVITY = 32;

// state_flags bit 4 of a projectile: the player's tick sets it on contact.
constexpr unsigned PROJECTILE_TOUCHED_PLAYER = 0x10;

// Breaks what an explosion destroys in the map cell holding the world point (x, y): an obstruction
// (through platform_obstruction_break) and a bridge cell, which becomes empty while it and its eight
// neighbours are joined again.
void explosion_break_at(int x, int y);
