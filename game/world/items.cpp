// Items and triggers: what the player collects or touches to change the level. Every item tests the
// player itself (the player's tick never looks at list 5) and writes the player's fields directly:
// speed, hearts, shield bit, power type, invincibility time and respawn point. The order of the
// game_random calls below is part of the behaviour: replays depend on it.
#include "game/world/items.h"

#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/sound.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/replay.h"
#include "game/flow/savegame.h"
#include "game/flow/tally.h"
#include "game/world/behaviours.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"
#include "game/world/player.h"

namespace {

constexpr int HEART_GRAVITY = 8;
constexpr uint32_t HEARTS_NORMAL = 3;
constexpr uint32_t HEARTS_EXTRA = 5;
constexpr uint16_t TIMER_MAX = 0xFFFF;
constexpr int SPARKLE_SPREAD = 32;  // sparkles land within 32 pixels around their source
constexpr int SPARKLE_SPEED = 512;
constexpr int BURST_SPARKLES = 32;
constexpr uint32_t TRAIL_PERIOD = 8;  // a trail sparkle every 8 steps
constexpr int VANISH_HEIGHT = 40;

// The game's own services for items; item_set_links can swap in another table, and passing null
// returns to this one.
const ItemLinks REAL_LINKS = {
    .editor_level = level_test_play_level,
    .get_progress = save_get_progress,
    .write_progress = save_write,
    .next_scene = save_next_scene,
    .level_complete = game_level_complete,
    .add_item = tally_add_item,
    .add_special = tally_add_special,
    .set_switch = game_set_switch,
    .switch_is_set = game_switch_is_set,
    .change_music = game_change_music,
    .toggle_pause = game_toggle_pause,
};

struct ItemState {
    const ItemLinks *links;  // null: REAL_LINKS
};
// Static storage starts the pointer at null, so REAL_LINKS is used until item_set_links is called.
ItemState items;

// Reads items.links on every call, so a swapped table takes effect at the next item call.
const ItemLinks &links() { return items.links ? *items.links : REAL_LINKS; }

bool has(const Object *obj, uint8_t bit) { return (obj->state_flags & bit) != 0; }
// Clears only the CONTACT_HITBOX bit. The heart, checkpoint and dancer call it once they have been
// used.
void hitbox_off(Object *obj) { obj->contact_flags &= static_cast<uint8_t>(~CONTACT_HITBOX); }
// The heart limit: 5 with the extra health cheat, otherwise 3.
uint32_t heart_cap() { return (settings.cheats & CHEAT_EXTRA_HEALTH) ? HEARTS_EXTRA : HEARTS_NORMAL; }
// A non-null editor level means test play. Test play skips saving the checkpoint and advancing the
// scene.
bool test_play() { return links().editor_level() != nullptr; }

// The player of every item rule: the head of list 12, when it touches the item.
Object *player_touching(const Object *item) {
    // Only the head of the list is tested, so a second player never triggers these items, unlike
    // first_player_touching.
    Object *player = object_list_head(LIST_PLAYER);
    return player && object_overlap(item, player) ? player : nullptr;
}

// "The first player in contact": the whole list, stopping at the first match.
template <typename Pred>
Object *first_player_touching(const Object *item, Pred pred) {
    // Walks the whole list in order, so when two players touch at once, the earlier one gets the
    // effect.
    for (Object *p = object_list_head(LIST_PLAYER); p; p = p->next)
        if (object_overlap(item, p) && pred(p)) return p;
    return nullptr;
}

Object *first_player_touching(const Object *item) {
    return first_player_touching(item, [](const Object *) { return true; });
}

// A sparkle within 32 pixels of (x, y); the vertical offset is drawn first.
Object *sparkle_near(unsigned type, int x, int y) {
    const int r1 = static_cast<int>(game_random(SPARKLE_SPREAD));
    const int r2 = static_cast<int>(game_random(SPARKLE_SPREAD));
    // Example: at (100, 200) with r1 = 5 and r2 = 20, the sparkle spawns at (104, 189). The two
    // draws are in the order replays expect.
    return object_spawn(type, x - 16 + r2, y - 16 + r1, 0);
}

void trail_sparkle(const Object *item) {
    // Spawns a trail sparkle on steps 0, 8, 16 and so on of the frame counter. All trailing items
    // of a level spawn on the same steps.
    if (game_frame_counter % TRAIL_PERIOD == 0) sparkle_near(OBJ_SPARKLE_TRAIL, item->x, item->y);
}

// With "goalvanish" the player bursts into sparkles and leaves the level with its companions.
void player_vanish(Object *player) {
    // The position is copied because the player is deleted at the end of this function.
    const int px = player->x;
    const int py = player->y;
    for (int i = 0; i < BURST_SPARKLES; ++i) {
        const int r1 = static_cast<int>(game_random(SPARKLE_SPREAD));
        const int r2 = static_cast<int>(game_random(VANISH_HEIGHT));
        Object *s = object_spawn(OBJ_SPARKLE, px - 16 + r1, py - 24 + r2, 0);
        // Even sparkles fly at 16 times their offset and odd ones at 32. Example: a sparkle 10
        // pixels right of the player gets vx 160 or 320.
        const int scale = (i % 2 == 0) ? 16 : 32;
        s->vx = (s->x - px) * scale;
        s->vy = (s->y - py) * scale;
    }
    // The player's linked object goes with it.
    if (player->link) object_delete(player->link);
    // Every object of the shield list is deleted. The next pointer is read before each deletion.
    for (Object *o = object_list_head(LIST_SHIELD); o;) {
        Object *following = o->next;
        object_delete(o);
        o = following;
    }
    object_delete(player);
}

const AnimFrame *spring_anim(const Object *obj, bool working) {
    const bool super = obj->type == OBJ_SUPERSPRING;
    if (working) return object_anim(super ? ANIM_SUPERSPRING_WORK : ANIM_SPRING_WORK);
    return object_anim(super ? ANIM_SUPERSPRING_IDLE : ANIM_SPRING_IDLE);
}

struct PowerupRow {
    uint32_t type;
    int anim;
    uint32_t power;
};
// Maps each power-up type to its animation and to the power the player's type becomes.
constexpr PowerupRow POWERUPS[] = {
    {OBJ_WINGS_POWERUP, ANIM_WINGS_POWERUP, POWER_WINGS},
    {OBJ_SPIDER_POWERUP, ANIM_SPIDER_POWERUP, POWER_SPIDER},
    {OBJ_HAMMER_POWERUP, ANIM_HAMMER_POWERUP, POWER_HAMMER},
    {OBJ_PARASOL_POWERUP, ANIM_PARASOL_POWERUP, POWER_PARASOL},
};

const PowerupRow *powerup_of(const Object *obj) {
    for (const PowerupRow &row : POWERUPS)
        if (row.type == obj->type) return &row;
    return nullptr;
}

// The checkpoint is the current one while the player's respawn point is its position.
bool is_current(const Object *checkpoint, const Object *player) {
    return player->home_x == checkpoint->x && player->home_y == checkpoint->y;
}

void take_checkpoint(Object *obj, Object *player) {
    // Order: level checkpoint, respawn point, death streak and health refill, then the saved
    // progress, sound and one-switch pause.
    level_set_checkpoint(obj->x, obj->y);
    player->home_x = obj->x;
    player->home_y = obj->y;
    player_reset_death_streak();
    // The refill to the heart limit needs the tweak, and is skipped under the no-health cheat.
    if ((settings.tweak_flags & TWEAK_REFILLHEALTH) && !(settings.cheats & CHEAT_NO_HEALTH))
        player->health = heart_cap();
    if (!test_play()) {
        Progress progress{};
        links().get_progress(&progress);
        // Progress stores the checkpoint in cells, using integer division of the pixel position.
        progress.checkpoint_x = static_cast<uint16_t>(obj->x / LEVEL_CELL_PIXELS);
        progress.checkpoint_y = static_cast<uint16_t>(obj->y / LEVEL_CELL_PIXELS);
        links().write_progress(&progress);
    }
    sound_play_ui(SND_CHECKPOINT);
    // In one-switch mode, taking a checkpoint toggles the pause.
    if (settings.one_switch_flags & ONE_SWITCH_ENABLED) links().toggle_pause();
}

void goal_spiral(Object *obj) {
    // The timer counts spiral steps. The angle advances 4 table entries per step, so it wraps
    // every 64 steps.
    const int t = ++obj->timer;
    const int a = (4 * t) & 255;
    const int s = sin_table[a];
    const int c = cos_table[a];
    // The radius grows with t. With the sine scaled so that 1.0 is 256, the vertical offset is t
    // pixels times the sine. The x offset mixes cosine and sine, so the spiral leans.
    obj->y = obj->home_y - ((s * t) >> 8);
    obj->x = obj->home_x + ((c * t) >> 8) - ((s * t) >> 8);
    // Each spiral step draws four random numbers: two for the place and two for the speed.
    Object *sparkle = sparkle_near(OBJ_SPARKLE, obj->x, obj->y);
    sparkle->vx = static_cast<int>(game_random(SPARKLE_SPEED)) - 256;
    sparkle->vy = static_cast<int>(game_random(SPARKLE_SPEED)) - 256;
    // The level completes only after the spiral, and the goal then deletes itself.
    if (t > GOAL_SPIRAL_STEPS) {
        links().level_complete();
        object_delete(obj);
    }
}

}  // namespace

// Stores the pointer itself, so the table must stay alive while items tick.
void item_set_links(const ItemLinks *links) { items.links = links; }

const ItemLinks &item_links() { return links(); }

// ---- Springs and the balloon ----------------------------------------------------------------------

void item_spring_init(Object *obj) { object_set_hitbox(obj, -15, 15, 0, 15); }

void item_spring_tick(Object *obj) {
    if (object_is_far(obj)) return;
    const bool super = obj->type == OBJ_SUPERSPRING;
    // While the timer runs, the spring shows its working animation and cannot fire again.
    if (obj->timer != 0) {
        --obj->timer;
    } else if (Object *p = first_player_touching(obj, [](const Object *o) { return o->vy >= 0; })) {
        p->vy = super ? SUPERSPRING_VY : SPRING_VY;
        uint8_t cleared = PF_JUMPING | PF_POWER | PF_HURT;
        // Spin is cleared too, unless the pinball cheat keeps it.
        if (!(settings.cheats & CHEAT_PINBALL)) cleared |= PF_SPIN;
        p->state_flags &= static_cast<uint8_t>(~cleared);
        obj->timer = super ? SUPERSPRING_WORK_STEPS : SPRING_WORK_STEPS;
        sound_play_ui(SND_SPRING);
    }
    object_set_anim(obj, spring_anim(obj, obj->timer != 0));
}

void item_balloon_init(Object *obj) { object_set_hitbox(obj, -16, 15, -16, 15); }

void item_balloon_tick(Object *obj) {
    if (obj->timer != 0) {
        --obj->timer;
    } else if (Object *p = first_player_touching(
                   obj, [obj](const Object *o) { return o->vy > 0 && o->y <= obj->y; })) {
        p->vy = BALLOON_VY;
        sound_play_ui(SND_BALLOON);
        obj->timer = BALLOON_POPPED_STEPS;
    }
    // The pop animation lasts while the timer counts down. After that, the balloon can be used
    // again.
    object_set_anim(obj, level_theme_sprite(obj->timer != 0 ? THEME_ANIM_BALLOON_POP : THEME_ANIM_BALLOON_IDLE));
}

// ---- Heart, invincibility, shield and power-ups ---------------------------------------------------

void item_heart_init(Object *obj) { object_set_hitbox(obj, -8, 7, -8, 7); }

void item_heart_tick(Object *obj) {
    // A taken heart keeps flying even out of view. It is deleted after HEART_FLIGHT_STEPS steps.
    if (has(obj, ITEM_TAKEN)) {
        obj->y += game_step_frac(obj->vy);
        obj->vy += HEART_GRAVITY;
        object_set_anim(obj, object_anim(ANIM_HEART_TAKEN));
        if (++obj->timer >= HEART_FLIGHT_STEPS) object_delete(obj);
        return;
    }
    if (object_is_far(obj)) return;
    if (Object *p = player_touching(obj)) {
        obj->state_flags |= ITEM_TAKEN;
        obj->vy = HEART_TAKEN_VY;
        // A full player still takes the heart: it scores and flies away.
        if (p->health < heart_cap() || (settings.tweak_flags & TWEAK_COLLECTHEALTH)) ++p->health;
        // Scores a heart whether or not health went up. With TWEAK_COLLECTHEALTH, health can also
        // rise past the limit.
        links().add_item(1);
        sound_play_ui(SND_HEART);
        hitbox_off(obj);
    }
    object_set_anim(obj, object_anim(ANIM_HEART_IDLE));
}

void item_invincibility_init(Object *obj) {
    object_set_hitbox(obj, -10, 10, -10, 10);
    object_set_anim(obj, object_anim(ANIM_INVINCIBILITY));
}

void item_invincibility_tick(Object *obj) {
    if (object_is_far(obj)) return;
    Object *p = player_touching(obj);
    if (!p) return;
    // The counter is 16 bits wide: a longer tuned time is held at its maximum instead of wrapping. A
    // time of 0 or less starts nothing: a timer of 0 would never switch the level's music back.
    const int32_t t = settings.invincibilitytime;
    if (t > 0) {
        links().change_music(BGM_INVINCIBILITY);
        p->power_timer = t > TIMER_MAX ? TIMER_MAX : static_cast<uint16_t>(t);
    }
    // Scores even when the tuned time starts no invincibility.
    links().add_item(2);
    object_delete(obj);
}

void item_shield_item_init(Object *obj) {
    object_set_hitbox(obj, -16, 15, -16, 15);
    object_set_anim(obj, object_anim(ANIM_SHIELD_ITEM));
}

void item_shield_item_tick(Object *obj) {
    if (object_is_far(obj)) return;
    Object *p = player_touching(obj);
    if (!p) return;
    // Only the flag is set. The shield object around the player shows it through item_shield_tick.
    p->state_flags |= PF_SHIELD;
    sound_play_ui(SND_SHIELD);
    links().add_item(2);
    object_delete(obj);
}

// The shield around the player: drawn only while its owner holds a shield.
void item_shield_tick(Object *obj) {
    const Object *owner = obj->link;
    if (!owner) {
        // With no owner, the shield is hidden rather than deleted.
        object_set_anim(obj, nullptr);
        return;
    }
    obj->x = owner->x;
    obj->y = owner->y;
    object_set_anim(obj, has(owner, PF_SHIELD) ? object_anim(ANIM_SHIELD) : nullptr);
}

void item_powerup_init(Object *obj) {
    object_set_hitbox(obj, -16, 15, -16, 15);
    if (const PowerupRow *row = powerup_of(obj)) object_set_anim(obj, object_anim(row->anim));
}

void item_powerup_tick(Object *obj) {
    if (object_is_far(obj)) return;
    const PowerupRow *row = powerup_of(obj);
    Object *p = player_touching(obj);
    if (!row || !p) return;
    // The power is given by replacing the player's type with the row's power.
    p->type = row->power;
    sound_play_ui(SND_POWERUP);
    links().add_item(5);
    object_delete(obj);
}

// ---- Checkpoint and goal --------------------------------------------------------------------------

void item_checkpoint_init(Object *obj) { object_set_anim(obj, object_anim(ANIM_CHECKPOINT_OFF)); }

void item_checkpoint_tick(Object *obj) {
    if (object_is_far(obj)) return;
    Object *player = object_list_head(LIST_PLAYER);
    // After "goalvanish" there is no player to compare with: the checkpoint stays as it is.
    if (!player) return;
    if (object_overlap(obj, player)) {
        obj->state_flags |= ITEM_ON;
        object_set_anim(obj, object_anim(ANIM_CHECKPOINT_ON));
        // Touching the current checkpoint again changes nothing. Only a new respawn point is saved
        // and played.
        if (!is_current(obj, player)) take_checkpoint(obj, player);
    }
    // Runs after the touch test. When the player takes another checkpoint, this one turns off on
    // its next tick.
    if (!is_current(obj, player)) {
        obj->state_flags &= static_cast<uint8_t>(~ITEM_ON);
        object_set_anim(obj, object_anim(ANIM_CHECKPOINT_OFF));
    }
    // A lit checkpoint has no hitbox. An unlit one gets a box reaching 32 pixels above its centre.
    if (has(obj, ITEM_ON))
        hitbox_off(obj);
    else
        object_set_hitbox(obj, -16, 15, -32, 15);
}

void item_goal_init(Object *obj) {
    object_set_hitbox(obj, -16, 15, -16, 15);
    object_set_anim(obj, object_anim(ANIM_GOAL_OFF));
}

void item_goal_tick(Object *obj) {
    if (has(obj, ITEM_ON)) {
        // Once touched, the goal spirals every step, even out of view, until the level completes.
        goal_spiral(obj);
        return;
    }
    if (object_is_far(obj)) return;
    trail_sparkle(obj);
    Object *p = player_touching(obj);
    if (!p) return;
    obj->state_flags |= ITEM_ON;
    object_set_anim(obj, object_anim(ANIM_GOAL_ON));
    player_reset_death_streak();
    sound_play_ui(SND_GOAL);
    // The scene advances before the optional vanish deletes the player.
    if (!test_play()) links().next_scene();
    if (settings.tweak_flags & TWEAK_GOALVANISH) player_vanish(p);
}

// ---- Blue stars, switches and the dancer ----------------------------------------------------------

void item_blue_star_init(Object *obj) {
    object_set_hitbox(obj, -16, 15, -16, 15);
    object_set_anim(obj, object_anim(ANIM_BLUE_STAR));
}

void item_blue_star_tick(Object *obj) {
    if (object_is_far(obj)) return;
    trail_sparkle(obj);
    if (!player_touching(obj)) return;
    sound_play_ui(SND_BLUE_STAR);
    for (int i = 0; i < BURST_SPARKLES; ++i) {
        Object *s = sparkle_near(OBJ_SPARKLE, obj->x, obj->y);
        s->vx = static_cast<int>(game_random(SPARKLE_SPEED)) - 256;
        // The vertical speed subtracts 512 rather than 256, so the burst leans upward.
        s->vy = static_cast<int>(game_random(SPARKLE_SPEED)) - 512;
    }
    level_count_star();
    // The star switch is set when the count reaches the level's total. Later stars set it again.
    if (level_get_stars_collected() >= level_get_stars_total()) links().set_switch(ITEM_STAR_SWITCH);
    object_delete(obj);
}

void item_switch_init(Object *obj) {
    object_set_hitbox(obj, -12, 11, 0, 15);
    object_set_anim(obj, object_anim(ANIM_SWITCH_OFF));
}

// Switch n (types 83 to 90) owns switch bit n - 1; every switch of one number lights up together.
void item_switch_tick(Object *obj) {
    const unsigned bit = obj->type - OBJ_SWITCH_1;
    // A lit switch is checked first, so touching it again plays no sound and sets nothing.
    if (!links().switch_is_set(bit) && first_player_touching(obj)) {
        links().set_switch(bit);
        sound_play_ui(SND_SWITCH);
    }
    object_set_anim(obj, object_anim(links().switch_is_set(bit) ? ANIM_SWITCH_ON : ANIM_SWITCH_OFF));
}

void item_dancer_init(Object *obj) { object_set_hitbox(obj, -16, 15, -24, 15); }

void item_dancer_tick(Object *obj) {
    // Once on, the dancer keeps dancing. The special is added only once, because the flag is set
    // in the same step.
    if (!has(obj, ITEM_ON)) {
        if (!first_player_touching(obj)) {
            object_set_anim(obj, object_anim(ANIM_DANCER_WAITING));
            return;
        }
        links().add_special();
        hitbox_off(obj);
        sound_play_ui(SND_YUPEE);
        obj->state_flags |= ITEM_ON;
    }
    object_set_anim(obj, object_anim(ANIM_DANCER_DANCING));
}

// ---- Scenery ----------------------------------------------------------------------------------------

