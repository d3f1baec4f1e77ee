// The init and tick callbacks that the object type table names, by family. Each family's module
// defines its own.
#pragma once

// A forward declaration is enough because every callback takes only a pointer, so each one shares
// the signature void(Object *) that the type table names.
struct Object;

// The player and its probes
void player_init(Object *obj);
// The ledge and radar probe callbacks, like the hazard callbacks further down, have empty bodies
// in behaviour_stubs.cpp, so objects of those types do nothing at init or per tick.
void player_ledge_probe_init(Object *obj);
void player_ledge_probe_tick(Object *obj);
void player_radar_probe_init(Object *obj);
void player_radar_probe_tick(Object *obj);
void player_tick(Object *obj);

// Enemies and their projectiles
void enemy_bomb_init(Object *obj);
void enemy_bomb_tick(Object *obj);
void enemy_fireball_init(Object *obj);
void enemy_flamer_init(Object *obj);
void enemy_flamer_tick(Object *obj);
void enemy_gas_init(Object *obj);
void enemy_grabber_tick(Object *obj);
void enemy_heater_init(Object *obj);
void enemy_heater_tick(Object *obj);
void enemy_mortar_init(Object *obj);
void enemy_mortar_tick(Object *obj);
void enemy_projectile_tick(Object *obj);
void enemy_roller_init(Object *obj);
void enemy_roller_tick(Object *obj);
void enemy_spider_init(Object *obj);
void enemy_spider_tick(Object *obj);
void enemy_sprayer_init(Object *obj);
void enemy_sprayer_tick(Object *obj);
void enemy_turret_init(Object *obj);
void enemy_turret_tick(Object *obj);

// Bosses, their parts and the final boss
void boss_bulldozer_tick(Object *obj);
// The dormant init lifts the trigger 24 pixels and measures its open column. The dormant tick
// wakes it when a player overlaps, drives it in, and then rewrites its `type` to the active
// vehicle, so the vehicle ticks below only run after that change.
void boss_dormant_init(Object *obj);
void boss_dormant_tick(Object *obj);
void boss_driller_tick(Object *obj);
// The driver is thrown upward with vy -768 and 384 toward its facing. boss_take_hit gives only
// points for a stomped driver.
void boss_driver_init(Object *obj);
void boss_final_base_init(Object *obj);
// Both follow callbacks copy the machine's position through `link` and do nothing when `link` is
// null. The flame keeps FLAME_BELOW pixels lower.
void boss_final_flame_follow(Object *obj);
void boss_final_flame_init(Object *obj);
void boss_final_hand_tick(Object *obj);
// Spawns every part with `link` set to the machine and runs the launcher, pilot and hand ticks
// once, so those parts are placed and animated before their first step.
void boss_final_init(Object *obj);
void boss_final_launcher_tick(Object *obj);
void boss_final_part_follow(Object *obj);
void boss_final_pilot_tick(Object *obj);
void boss_final_tick(Object *obj);
void boss_generator_init(Object *obj);
void boss_generator_tick(Object *obj);
void boss_grenade_init(Object *obj);
void boss_grenade_tick(Object *obj);
void boss_helicopter_tick(Object *obj);
// The incoming missile is aimed at the first player's position at spawn. After
// MISSILE_FLIGHT_STEPS it explodes or continues as an outgoing missile.
void boss_missile_in_init(Object *obj);
void boss_missile_in_tick(Object *obj);
void boss_missile_out_init(Object *obj);
void boss_missile_out_tick(Object *obj);
void boss_oil_truck_tick(Object *obj);
// The ship init spawns its hull and cabin pieces as a chain through `link` and calls the ship tick
// once to place them.
void boss_ship_init(Object *obj);
void boss_ship_tick(Object *obj);
void boss_trailer_init(Object *obj);
void boss_trailer_tick(Object *obj);
void boss_truck_tick(Object *obj);

// Hazards
void hazard_bouncer_init(Object *obj);
// Every hazard callback except hazard_warning_init has an empty body in behaviour_stubs.cpp.
void hazard_bouncer_tick(Object *obj);
void hazard_buzzsaw_init(Object *obj);
void hazard_buzzsaw_tick(Object *obj);
void hazard_coil_init(Object *obj);
void hazard_coil_tick(Object *obj);
void hazard_crusher_init(Object *obj);
void hazard_crusher_tick(Object *obj);
void hazard_fire_init(Object *obj);
void hazard_fire_tick(Object *obj);
void hazard_liquid_init(Object *obj);
void hazard_liquid_tick(Object *obj);
void hazard_spikes_init(Object *obj);
void hazard_spikes_tick(Object *obj);
void hazard_stalactite_init(Object *obj);
void hazard_stalactite_tick(Object *obj);
void hazard_warning_init(Object *obj);

// Items and triggers
void item_balloon_init(Object *obj);
void item_balloon_tick(Object *obj);
void item_blue_star_init(Object *obj);
void item_blue_star_tick(Object *obj);
void item_checkpoint_init(Object *obj);
void item_checkpoint_tick(Object *obj);
void item_dancer_init(Object *obj);
void item_dancer_tick(Object *obj);
void item_goal_init(Object *obj);
void item_goal_tick(Object *obj);
void item_heart_init(Object *obj);
void item_heart_tick(Object *obj);
void item_invincibility_init(Object *obj);
void item_invincibility_tick(Object *obj);
void item_powerup_init(Object *obj);
void item_powerup_tick(Object *obj);
void item_shield_item_init(Object *obj);
void item_shield_item_tick(Object *obj);
void item_shield_tick(Object *obj);
void item_spring_init(Object *obj);
void item_spring_tick(Object *obj);
void item_switch_init(Object *obj);
void item_switch_tick(Object *obj);

// Scenery
void scenery_big_tick(Object *obj);
void scenery_small_tick(Object *obj);

// Platforms, blocks and doors
void platform_breakable_tick(Object *obj);
void platform_crate_init(Object *obj);
void platform_crate_tick(Object *obj);
void platform_debris_init(Object *obj);
void platform_horizontal_tick(Object *obj);
void platform_init(Object *obj);
void platform_obstruction_init(Object *obj);
void platform_still_tick(Object *obj);
void platform_vertical_tick(Object *obj);

// Platforms, blocks and doors (doors)
void door_init(Object *obj);
void door_tick(Object *obj);

// Projectiles, explosions, particles and shared ticks
void debris_gear_init(Object *obj);
void debris_spring_init(Object *obj);
void explosion_big_init(Object *obj);
void explosion_init(Object *obj);
void object_tick_ballistic(Object *obj);
void object_tick_countdown(Object *obj);
void object_tick_drift(Object *obj);
void obstruction_debris_init(Object *obj);
void smoke_init(Object *obj);
void sparkle_init(Object *obj);
