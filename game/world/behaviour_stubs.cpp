// Empty callbacks of the behaviour families not built yet, so the type table is complete. A family's
// module takes its functions out of here when it lands.
#include "game/world/behaviours.h"

// Enemies and their projectiles
void enemy_bomb_init(Object *) {}
void enemy_bomb_tick(Object *) {}
void enemy_fireball_init(Object *) {}
void enemy_flamer_init(Object *) {}
void enemy_flamer_tick(Object *) {}
void enemy_gas_init(Object *) {}
void enemy_grabber_tick(Object *) {}
void enemy_heater_init(Object *) {}
void enemy_heater_tick(Object *) {}
void enemy_mortar_init(Object *) {}
void enemy_mortar_tick(Object *) {}
void enemy_projectile_tick(Object *) {}
void enemy_roller_init(Object *) {}
void enemy_roller_tick(Object *) {}
void enemy_spider_init(Object *) {}
void enemy_spider_tick(Object *) {}
void enemy_sprayer_init(Object *) {}
void enemy_sprayer_tick(Object *) {}
void enemy_turret_init(Object *) {}
void enemy_turret_tick(Object *) {}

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
void boss_generator_init(Object *) {}
void boss_generator_tick(Object *) {}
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
void hazard_warning_init(Object *) {}

// Items and triggers
void item_balloon_init(Object *) {}
void item_balloon_tick(Object *) {}
void item_blue_star_init(Object *) {}
void item_blue_star_tick(Object *) {}
void item_checkpoint_init(Object *) {}
void item_checkpoint_tick(Object *) {}
void item_dancer_init(Object *) {}
void item_dancer_tick(Object *) {}
void item_goal_init(Object *) {}
void item_goal_tick(Object *) {}
void item_heart_init(Object *) {}
void item_heart_tick(Object *) {}
void item_invincibility_init(Object *) {}
void item_invincibility_tick(Object *) {}
void item_powerup_init(Object *) {}
void item_powerup_tick(Object *) {}
void item_shield_item_init(Object *) {}
void item_shield_item_tick(Object *) {}
void item_shield_tick(Object *) {}
void item_spring_init(Object *) {}
void item_spring_tick(Object *) {}
void item_switch_init(Object *) {}
void item_switch_tick(Object *) {}

// Scenery
void scenery_big_tick(Object *) {}
void scenery_small_tick(Object *) {}

// Platforms, blocks and doors
void platform_breakable_tick(Object *) {}
void platform_crate_init(Object *) {}
void platform_crate_tick(Object *) {}
void platform_debris_init(Object *) {}
void platform_horizontal_tick(Object *) {}
void platform_init(Object *) {}
void platform_obstruction_init(Object *) {}
void platform_still_tick(Object *) {}
void platform_vertical_tick(Object *) {}

// Platforms, blocks and doors (doors)
void door_init(Object *) {}
void door_tick(Object *) {}

// Projectiles, explosions, particles and shared ticks
void debris_gear_init(Object *) {}
void debris_spring_init(Object *) {}
void explosion_big_init(Object *) {}
void explosion_init(Object *) {}
void object_tick_ballistic(Object *) {}
void object_tick_countdown(Object *) {}
void object_tick_drift(Object *) {}
void obstruction_debris_init(Object *) {}
void smoke_init(Object *) {}
void sparkle_init(Object *) {}
