// Empty callbacks of the behaviour families not built yet, so the type table is complete. A family's
// module takes its functions out of here when it lands.
#include "game/world/behaviours.h"

// The player and its probes
void player_ledge_probe_init(Object *) {}
void player_ledge_probe_tick(Object *) {}
void player_radar_probe_init(Object *) {}
void player_radar_probe_tick(Object *) {}

// Bosses, their parts and the final boss
void boss_bulldozer_tick(Object *) {}
void boss_dormant_init(Object *) {}
void boss_dormant_tick(Object *) {}
void boss_driller_tick(Object *) {}
void boss_driver_init(Object *) {}
void boss_final_base_init(Object *) {}
void boss_final_flame_follow(Object *) {}
void boss_final_flame_init(Object *) {}
void boss_final_hand_tick(Object *) {}
void boss_final_init(Object *) {}
void boss_final_launcher_tick(Object *) {}
void boss_final_part_follow(Object *) {}
void boss_final_pilot_tick(Object *) {}
void boss_final_tick(Object *) {}
void boss_grenade_init(Object *) {}
void boss_grenade_tick(Object *) {}
void boss_helicopter_tick(Object *) {}
void boss_missile_in_init(Object *) {}
void boss_missile_in_tick(Object *) {}
void boss_missile_out_init(Object *) {}
void boss_missile_out_tick(Object *) {}
void boss_oil_truck_tick(Object *) {}
void boss_ship_init(Object *) {}
void boss_ship_tick(Object *) {}
void boss_trailer_init(Object *) {}
void boss_trailer_tick(Object *) {}
void boss_truck_tick(Object *) {}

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

