// The eight small enemies of a level (flamer, sprayer, turret, roller, grabber, spider, heater, bomb):
// their shared sprite set "graphics/enemies", their init and tick callbacks (declared with the other
// behaviours in behaviours.h) and enemy_destroy, which removes a beaten enemy with debris, score,
// sound and the "clearenemies" rule.
#pragma once

struct AnimFrame;
struct Object;

constexpr int ENEMY_ANIM_COUNT = 27;
enum EnemyAnim : int {
    EANIM_FLAMER_MOVE_DIM = 0, EANIM_FLAMER_MOVE_LIT, EANIM_FLAMER_TRIGGER, EANIM_SPRAYER_DIM,
    EANIM_SPRAYER_LIT, EANIM_TURRET_LIT, EANIM_TURRET_SHOOT, EANIM_ROLLER_IDLE, EANIM_ROLLER_SLOW,
    EANIM_ROLLER_MEDIUM, EANIM_ROLLER_FAST, EANIM_GRABBER_DIM, EANIM_GRABBER_LIT, EANIM_GRABBER_GRAB,
    EANIM_SPIDER_IDLE_UP, EANIM_SPIDER_SLOW_UP, EANIM_SPIDER_MEDIUM_UP, EANIM_SPIDER_FAST_UP,
    EANIM_SPIDER_IDLE_DOWN, EANIM_SPIDER_SLOW_DOWN, EANIM_SPIDER_MEDIUM_DOWN, EANIM_SPIDER_FAST_DOWN,
    EANIM_HEATER_IDLE, EANIM_HEATER_LIT, EANIM_HEATER_FIRE, EANIM_BOMB_WALK, EANIM_BOMB_LIT,
};
static_assert(EANIM_BOMB_LIT + 1 == ENEMY_ANIM_COUNT);

// The animation names looked up in "graphics/enemies", by index.
extern const char *const enemy_anim_names[ENEMY_ANIM_COUNT];

// Loads "graphics/enemies" and looks up the 27 animations (a missing name stays null: not drawn).
// Called by the in-game loading job before any enemy spawns.
void enemy_load_sprites();
// Frees the set when it is loaded and forgets it.
void enemy_free_sprites();
// Entry 0 to 26 of the enemy animations; null outside that range or when missing.
[[nodiscard]] const AnimFrame *enemy_anim(int index);

// Beats an enemy: six pieces of debris and a smoke puff, the score, the deletion (deferred inside
// its own tick), the destroy sound and the enemy counter with the "clearenemies" ending. A bomb is
// not destroyed: it explodes on its next step instead, without score or sound.
void enemy_destroy(Object *enemy);

// The hitbox of an enemy type 7 to 14, as the inits set it; false for any other type.
struct EnemyHitbox {
    int x1, x2, y1, y2;
};
[[nodiscard]] bool enemy_hitbox_of(unsigned type, EnemyHitbox *out);

// Calls out of the world into the game flow: the level's end (the score tally is game/flow/tally.h).
void game_level_complete();
