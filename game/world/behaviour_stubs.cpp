// Empty callbacks of the behaviour families not built yet, so the type table is complete. A family's
// module takes its functions out of here when it lands.
#include "game/world/behaviours.h"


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

