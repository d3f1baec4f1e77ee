// What the player hears in audio mode in place of the picture: footsteps pitched by the slope under
// the feet, landing, walls, ceilings and the start of a fall, and the pings of two invisible
// companions: the ledge probe, which makes the player's next move with a box twice as wide and
// sonars when the ground ends just ahead, and the radar, which pings the nearest solid object above
// (standing or rising) or below (falling) from its direction.
#include <cstdlib>

#include "engine/media/audio.h"
#include "engine/media/sound.h"
#include "game/flow/game.h"
#include "game/world/behaviours.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"
#include "game/world/player.h"
#include "game/world/player_links.h"

namespace {

constexpr uint16_t PROBE_COOLDOWN = 12;
constexpr int RADAR_RANGE = 512;
// Everything the radar finds must be heard, far outside the box other placed sounds are heard in.
static_assert(RADAR_RANGE <= AUDIBLE_REACH);
constexpr int FALL_SPEED = 256;
constexpr int WALL_SPEED = 255;
constexpr unsigned RUN_STEP_EVERY = 12;
constexpr unsigned RUN_FAST_STEP_EVERY = 6;

// The pitch of a footstep: downhill sounds lower, uphill higher.
int slope_pitch(int type, bool facing_left) {
    switch (type) {
    case TILE_NWSE_1: case TILE_NWSE_2: case TILE_NWSE_1_BG: case TILE_NWSE_2_BG:
        return facing_left ? SOUND_PITCH_UP : SOUND_PITCH_DOWN;
    case TILE_NESW_1: case TILE_NESW_2: case TILE_NESW_1_BG: case TILE_NESW_2_BG:
        return facing_left ? SOUND_PITCH_DOWN : SOUND_PITCH_UP;
    default: return 0;
    }
}

bool on_ground(const Object *obj) { return (obj->contact_flags & CONTACT_GROUND) != 0; }

// The player the probes follow: the head of the player list, while it is alive.
const Object *followed_player() {
    const Object *p = object_list_head(LIST_PLAYER);
    return p && !(p->state_flags & PF_DEAD) ? p : nullptr;
}

}  // namespace

void player_audio_cues(Object *player, int old_vx, int old_vy, int old_on_ground, int anim) {
    const MapCell *feet = level_cell_at(player->x, player->abs_y2);
    const int flags = SOUND_ECHO | slope_pitch(feet->type, (player->state_flags & PF_FACING_LEFT) != 0);
    if ((anim == PANIM_RUN && game_frame_counter % RUN_STEP_EVERY == 0) ||
        (anim == PANIM_RUN_FAST && game_frame_counter % RUN_FAST_STEP_EVERY == 0))
        sound_play_ex(SND_FOOTSTEP, player->x, player->y, 256, 0, flags);
    if (on_ground(player) && !old_on_ground) sound_play_ui(SND_LAND);
    if ((player->contact_flags & CONTACT_WALL) && std::abs(old_vx) > WALL_SPEED) sound_play_ui(SND_WALL);
    if (player->contact_flags & CONTACT_CEILING) sound_play_ui(SND_CEILING);
    if (old_vy <= FALL_SPEED && player->vy > FALL_SPEED) sound_play_ui(SND_FALL);
}

// Twice the player's reach each side, so the floor's end is heard about 32 pixels before it.
void player_ledge_probe_init(Object *obj) { object_set_hitbox(obj, -32, 32, -16, 15); }

void player_ledge_probe_tick(Object *obj) {
    if (obj->timer > 0) {
        --obj->timer;
        return;
    }
    const Object *p = followed_player();
    if (!p) return;
    obj->x = p->x;
    obj->y = p->y;
    obj->vx = p->vx;
    obj->vy = p->vy;
    obj->state_flags = uint8_t((obj->state_flags & ~OBJECT_FACING_LEFT) | (p->state_flags & PF_FACING_LEFT));
    object_update_box(obj);
    object_move(obj);
    if (!on_ground(p)) return;
    const bool left = (obj->state_flags & OBJECT_FACING_LEFT) != 0;
    if (left && (obj->contact_flags & CONTACT_NO_FLOOR_LEFT)) {
        sound_play_ui(SND_SONAR_LEFT);
        obj->timer = PROBE_COOLDOWN;
    } else if (!left && (obj->contact_flags & CONTACT_NO_FLOOR_RIGHT)) {
        sound_play_ui(SND_SONAR_RIGHT);
        obj->timer = PROBE_COOLDOWN;
    }
}

// The radar has no box: it only measures.
void player_radar_probe_init(Object *) {}

void player_radar_probe_tick(Object *obj) {
    if (obj->timer > 0) {
        --obj->timer;
        return;
    }
    const Object *p = followed_player();
    if (!p) return;
    const bool up = on_ground(p) || p->vy < 0;
    const Object *nearest = nullptr;
    int best = RADAR_RANGE;
    for (const Object *s = object_list_head(LIST_SOLID); s; s = s->next) {
        if (!(s->contact_flags & CONTACT_HITBOX)) continue;
        if (up ? s->y > p->y : s->y < p->y) continue;
        const int d = std::abs(s->y - p->y) + std::abs(s->x - p->x);
        if (d < best) {
            best = d;
            nearest = s;
        }
    }
    if (!nearest) return;
    sound_play_ex(up ? SND_SONAR_UP : SND_SONAR_DOWN, nearest->x - p->x, nearest->y - p->y, 256, 0,
                  SOUND_RELATIVE | SOUND_LONG_REACH);
    obj->timer = PROBE_COOLDOWN;
}
