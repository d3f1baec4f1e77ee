// The ship stage: a solid deck that bobs on the waves, waits until every player stands on it right of
// its stern, then sails right for the rest of the level, carrying whatever lies ahead of its stern,
// pushing the level's right edge along and dropping water behind the view. Its drawn parts (hull and
// cabin pieces) are a chain through `link`, each holding its offset from the ship in home_x, home_y.
#include "engine/media/draw.h"
#include "game/flow/game.h"
#include "game/world/behaviours.h"
#include "game/world/bosses.h"
#include "game/world/object.h"
#include "game/world/physics.h"

namespace {

constexpr int MUSIC_BOSS = 8;
constexpr int STERN = 31;
constexpr int HELICOPTER_AHEAD = 480;
constexpr int HELICOPTER_ABOVE = 96;

struct PartRun {
    uint32_t type;
    int anim;
    int count;
    int x, y, step_x;
};
constexpr PartRun PARTS[] = {
    {OBJ_SHIP_HULL, BANIM_SHIP_SIDE, 1, 0, 0, 0},
    {OBJ_SHIP_HULL, BANIM_SHIP_BODY, 64, 128, 1, 64},
    {OBJ_SHIP_HULL, BANIM_SHIP_WINDOW, 32, 224, 64, 128},
    {OBJ_SHIP_CABIN, BANIM_CABIN_SIDE, 1, 192, -112, 0},
    {OBJ_SHIP_CABIN, BANIM_CABIN_BODY, 32, 256, -112, 128},
};

int mod(int v, int m) { return ((v % m) + m) % m; }

void place_parts(const Object *ship) {
    for (Object *part = ship->link; part; part = part->link) {
        part->x = ship->x + part->home_x;
        part->y = ship->y + part->home_y;
    }
}

}  // namespace

void boss_ship_init(Object *o) {
    o->state_flags &= uint8_t(~OBJECT_FACING_LEFT);
    o->x -= 48;
    o->y -= 80;
    o->home_x = o->x;
    o->home_y = o->y;
    object_set_hitbox(o, 16, 65535, 16, 191);
    Object *last = o;
    for (const PartRun &run : PARTS)
        for (int i = 0; i < run.count; ++i) {
            Object *part = object_spawn(run.type, o->x, o->y, 0);
            part->home_x = run.x + run.step_x * i;
            // The first body piece sits flush with the stern piece; the rest one pixel lower.
            part->home_y = (run.anim == BANIM_SHIP_BODY && i == 0) ? 0 : run.y;
            object_set_anim(part, boss_anim(run.anim));
            last->link = part;
            last = part;
        }
    boss_ship_tick(o);
}

void boss_ship_tick(Object *o) {
    const int old_y = o->y;
    o->y = o->home_y + (sin_table[(2 * game_frame_counter) & 255] >> 4);
    o->vy = (o->y - old_y) * 256;
    const int dy = o->y - old_y;
    if (!(o->state_flags & BOSS_SAILING)) {
        bool all = object_list_head(LIST_PLAYER) != nullptr;
        for (const Object *p = object_list_head(LIST_PLAYER); p; p = p->next)
            if (p->x <= o->x + STERN || !(p->contact_flags & CONTACT_GROUND)) all = false;
        if (all) {
            o->state_flags |= BOSS_SAILING;
            boss_links().change_music(MUSIC_BOSS);
            object_spawn(OBJ_BOSS_HELICOPTER, o->x + HELICOPTER_AHEAD, o->y - HELICOPTER_ABOVE, 1);
        }
    } else {
        if (mod(o->x, SHIP_LIQUID_SPACING) == 0)
            object_spawn(OBJ_LIQUID_HAZARD, game_camera.max_x + 16, game_camera.max_y - 15, 0)->timer =
                SHIP_LIQUID_TIMER;
        o->x += 1;
        for (int list = 0; list < LIST_COUNT; ++list)
            for (Object *other = object_list_head(list); other; other = other->next) {
                if (other == o || other->type == OBJ_LIQUID_HAZARD) continue;
                if (other->x < o->x && other->type != OBJ_HELICOPTER) continue;
                other->x += 1;
                other->y += dy;
            }
        game_camera.max_x += 1;
    }
    place_parts(o);
}
