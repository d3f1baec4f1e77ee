// The hazards' own services beyond the init and tick callbacks of the type table.
#pragma once

struct Object;

// Test seam: what the bouncing hazard calls to destroy an enemy it meets (null restores
// enemy_destroy).
using HazardEnemyFn = void (*)(Object *enemy);
void hazard_set_enemy_destroy(HazardEnemyFn fn);
