// Empty callbacks of the behaviour families not built yet, so the type table is complete. A family's
// module takes its functions out of here when it lands.
#include "game/world/behaviours.h"

// The player and its probes
void player_ledge_probe_init(Object *) {}
void player_ledge_probe_tick(Object *) {}
void player_radar_probe_init(Object *) {}
void player_radar_probe_tick(Object *) {}

// Hazards
void hazard_bouncer_init(Object *) {}
void hazard_bouncer_tick(Object *) {}
void hazard_buzzsaw_init(Object *) {}
void hazard_buzzsaw_tick(Object *) {}
void hazard_coil_init(Object *) {}
void hazard_coil_tick(Object *) {}
void hazard_crusher_init(Object *) {}
void hazard_crusher_tick(Object *) {}
void hazard_fire_init(Object *) {}
void hazard_fire_tick(Object *) {}
void hazard_liquid_init(Object *) {}
void hazard_liquid_tick(Object *) {}
void hazard_spikes_init(Object *) {}
void hazard_spikes_tick(Object *) {}
void hazard_stalactite_init(Object *) {}
void hazard_stalactite_tick(Object *) {}

