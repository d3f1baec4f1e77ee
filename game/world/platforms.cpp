// The level's solid furniture: crates, platforms (still, sliding on the sine table, breakable), the
// obstruction cells and their breaking, the switch doors and the generators the final boss wrecks.
// Theme animations are set in the ticks, because the objects spawn before the level's theme set is
// loaded; object_set_anim does nothing while the animation is unchanged.
#include "game/world/platforms.h"

#include "engine/media/draw.h"
#include "engine/media/sound.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/world/behaviours.h"
#include "game/world/level.h"
#include "game/world/object.h"
#include "game/world/physics.h"

namespace {

// Velocities here are in 1/256 pixel per step, as DOOR_SPEED's are. A crate gains 80 of downward
// speed each step, and only a landing from at least 256 (one pixel a step) plays the crush sound.
constexpr int CRATE_GRAVITY = 80;
constexpr int CRATE_LOUD_LANDING = 256;
constexpr int PLATFORM_SHIFT = 2;  // sine table 256 = 1.0, so the path spans +-64 pixels
// The platform box is 64 pixels wide but one pixel tall, since top and bottom are both 16 above
// the centre: a thin surface to stand on.
constexpr int PLATFORM_BOX_X1 = -32, PLATFORM_BOX_X2 = 31, PLATFORM_BOX_Y = -16;
constexpr int GENERATOR_SHAKE = 32;

struct Offset {
    int dx, dy;
};

// Seven debris spawn points relative to the platform's centre: four along a row 8 pixels up, three
// on the centre row.
constexpr Offset BROKEN_PLATFORM_PIECES[7] = {
    {-24, -8}, {-8, -8}, {8, -8}, {24, -8}, {-16, 0}, {0, 0}, {16, 0},
};

// Base launch speeds of the nine obstruction pieces, every one upward; each piece adds random
// jitter to both axes.
constexpr Offset OBSTRUCTION_PIECE_SPEEDS[9] = {
    {128, -768}, {-128, -768}, {256, -896}, {-256, -896}, {384, -512},
    {-384, -512}, {512, -640}, {-512, -640}, {0, -1024},
};

// The six cells a generator fills: three columns, two rows, the spawn cell bottom centre.
constexpr Offset GENERATOR_CELLS[6] = {
    {-32, -32}, {0, -32}, {32, -32}, {-32, 0}, {0, 0}, {32, 0},
};

// One round of explosions: the generator step it fires on, and how many entries of `at` are used.
struct GeneratorBlast {
    int step;
    int count;
    Offset at[4];
};
// Rounds fire at steps 0, 16, 32 and 48; the last equals GENERATOR_LAST_STEP, so that round also
// deletes the generator.
constexpr GeneratorBlast GENERATOR_BLASTS[4] = {
    {0, 1, {{0, 0}}},
    {16, 4, {{-16, -16}, {16, -16}, {-16, 16}, {16, 16}}},
    {32, 2, {{-32, 0}, {32, 0}}},
    {48, 4, {{-48, -16}, {48, -16}, {-48, 16}, {48, 16}}},
};

// Setting the box also switches it back on, which the breakable platform relies on when it returns
// after breaking.
void one_way_box(Object *obj) {
    object_set_hitbox(obj, PLATFORM_BOX_X1, PLATFORM_BOX_X2, PLATFORM_BOX_Y, PLATFORM_BOX_Y);
}

// Where the sine path puts the platform this step, relative to home.
int path_offset(const Object *obj) {
    // The phase is the platform's timer plus the global frame counter, so all moving platforms
    // share one clock. A timer of 128 puts a platform half a sine period away, mirrored about
    // home.
    return sin_table[(obj->timer + game_frame_counter) % PLATFORM_PERIOD] >> PLATFORM_SHIFT;
}

// Marking the six map cells solid makes the tile physics treat the generator as a block; clearing
// them when it explodes opens the space again.
void set_generator_cells(const Object *obj, bool solid) {
    for (const Offset &o : GENERATOR_CELLS) {
        MapCell *cell = level_cell_at(obj->x + o.dx, obj->y + o.dy);
        if (solid)
            cell->flags |= CELL_SOLID;
        else
            cell->flags &= uint8_t(~CELL_SOLID);
    }
}

}  // namespace

void platform_crate_init(Object *obj) { object_set_hitbox(obj, -16, 15, -16, 15); }

void platform_crate_tick(Object *obj) {
    // Crates far from the view are not simulated at all, not even falling.
    if (object_is_far(obj)) return;
    object_set_anim(obj, level_theme_sprite(THEME_ANIM_PUSHABLE));
    // Ground contact and speed are read before gravity and the move, so the sound fires only on
    // the step the crate goes from air to ground, judged by its speed before this step's gravity:
    // 256 crashes, 176 stays silent.
    const bool was_on_ground = obj->contact_flags & CONTACT_GROUND;
    const int fall_speed = obj->vy;
    obj->vy += CRATE_GRAVITY;
    object_move(obj);
    // `vx` is zeroed after the move, so a push moves the crate only for the step it happens in.
    obj->vx = 0;
    if (!was_on_ground && (obj->contact_flags & CONTACT_GROUND) && fall_speed >= CRATE_LOUD_LANDING)
        sound_play_at(SND_CRUSH, obj->x, obj->y);
}

void platform_init(Object *obj) {
    one_way_box(obj);
    // The level's facing flag is reused as a phase: it starts the platform half a cycle later,
    // then is cleared so nothing reads it as a facing.
    if (obj->state_flags & OBJECT_FACING_LEFT) {
        obj->state_flags &= uint8_t(~OBJECT_FACING_LEFT);
        obj->timer = PLATFORM_HALF_CYCLE;
    }
}

void platform_still_tick(Object *obj) {
    object_set_anim(obj, level_theme_sprite(THEME_ANIM_PLATFORM_STANDARD));
}

void platform_horizontal_tick(Object *obj) {
    object_set_anim(obj, level_theme_sprite(THEME_ANIM_PLATFORM_STANDARD));
    const int target = obj->home_x + path_offset(obj);
    // `vx` records this step's motion toward the target in 1/256 pixel, e.g. a target 3 pixels
    // right gives 768; `x` then advances by game_step_frac of it.
    obj->vx = (target - obj->x) * 256;
    obj->x += game_step_frac(obj->vx);
}

void platform_vertical_tick(Object *obj) {
    object_set_anim(obj, level_theme_sprite(THEME_ANIM_PLATFORM_STANDARD));
    const int target = obj->home_y + path_offset(obj);
    obj->vy = (target - obj->y) * 256;
    obj->y += game_step_frac(obj->vy);
}

void platform_breakable_tick(Object *obj) {
    // Timer 0 is intact and waits for a rider to set it to 1; 1 to 89 shows the breaking sprite;
    // at 90 the pieces spawn; from then the box is off and the sprite hidden; at 300 the timer
    // returns to 0 and the next tick restores both.
    if (obj->timer < PLATFORM_BREAK_STEP) {
        one_way_box(obj);
        object_set_anim(obj, level_theme_sprite(obj->timer == 0 ? THEME_ANIM_PLATFORM_BREAKABLE
                                                                 : THEME_ANIM_PLATFORM_BREAKING));
    } else {
        obj->contact_flags &= uint8_t(~CONTACT_HITBOX);
        object_set_anim(obj, nullptr);
    }
    if (obj->timer == 0) return;
    ++obj->timer;
    if (obj->timer == PLATFORM_RETURN_STEP) {
        obj->timer = 0;
    } else if (obj->timer == PLATFORM_BREAK_STEP) {
        for (const Offset &o : BROKEN_PLATFORM_PIECES) {
            // Each piece gets a random facing and a random downward starting speed.
            const unsigned facing = game_random(1);
            Object *piece = object_spawn(OBJ_PLATFORM_PIECE, obj->x + o.dx, obj->y + o.dy, facing);
            piece->vy = int(game_random(255));
        }
        sound_play_at(SND_CRACK, obj->x, obj->y);
    }
}

void platform_debris_init(Object *obj) {
    // Debris spawn only while the level runs, after the theme set is loaded, so the animation can
    // be set once at init.
    object_set_anim(obj, level_theme_sprite(THEME_ANIM_PLATFORM_LEFTOVER));
}

void obstruction_debris_init(Object *obj) {
    object_set_anim(obj, level_theme_sprite(THEME_ANIM_OBSTRUCTION_LEFTOVER));
}

void platform_obstruction_init(Object *obj) {
    // The obstruction acts through its map cell alone: tile physics sees the solid flag, and the
    // hammer landing looks for the obstruction flag.
    level_cell_at(obj->x, obj->y)->flags |= CELL_SOLID | CELL_OBSTRUCTION;
}

void platform_obstruction_break(MapCell *cell, int x, int y) {
    cell->flags &= uint8_t(~(CELL_SOLID | CELL_OBSTRUCTION));
    // Rounding down to the cell's corner and adding half a cell gives the cell centre, which needs
    // a power-of-two cell size; pieces and sound start there wherever (x, y) fell in the cell.
    const int cx = (x & ~(LEVEL_CELL_PIXELS - 1)) + LEVEL_CELL_PIXELS / 2;
    const int cy = (y & ~(LEVEL_CELL_PIXELS - 1)) + LEVEL_CELL_PIXELS / 2;
    sound_play_at(SND_BREAK, cx, cy);
    for (const Offset &speed : OBSTRUCTION_PIECE_SPEEDS) {
        Object *piece = object_spawn(OBJ_OBSTRUCTION_PIECE, cx, cy, 0);
        piece->vx = speed.dx - 128 + int(game_random(256));
        piece->vy = speed.dy - 128 + int(game_random(256));
        // Pieces thrown leftward face left.
        if (piece->vx < 0) piece->state_flags |= OBJECT_FACING_LEFT;
    }
}

void door_init(Object *obj) {
    // A 16 by 64 pixel box reaching 48 pixels above the spawn point; the level's facing flag
    // becomes DOOR_OPENS_DOWN.
    object_set_hitbox(obj, -8, 7, -48, 15);
    if (obj->state_flags & OBJECT_FACING_LEFT) {
        obj->state_flags &= uint8_t(~OBJECT_FACING_LEFT);
        obj->state_flags |= DOOR_OPENS_DOWN;
    }
}

void door_tick(Object *obj) {
    object_set_anim(obj, level_theme_sprite(THEME_ANIM_DOOR));
    // `vy` is zeroed first, so a still or finished door reports no motion.
    obj->vy = 0;
    // The door's switch index is its type's offset from OBJ_DOOR_1. It slides 32 steps of 2
    // pixels, 64 pixels in all, matching its box height, then stays put.
    if (!game_switch_is_set(obj->type - OBJ_DOOR_1) || obj->timer >= DOOR_TRAVEL_STEPS) return;
    obj->vy = (obj->state_flags & DOOR_OPENS_DOWN) ? DOOR_SPEED : -DOOR_SPEED;
    obj->y += game_step_frac(obj->vy);
    // The absolute box is recomputed because `y` changed without object_move.
    object_update_box(obj);
    ++obj->timer;
}

void boss_generator_init(Object *obj) {
    object_set_anim(obj, object_anim(obj->type == OBJ_MAIN_GENERATOR ? ANIM_MAIN_GENERATOR : ANIM_GENERATOR));
    // The 96 by 64 box covers the same three by two cells that set_generator_cells marks solid.
    object_set_hitbox(obj, -48, 47, -48, 15);
    set_generator_cells(obj, true);
}

void boss_generator_tick(Object *obj) {
    // Nothing happens until the destroyed bit is set; from then on the timer counts steps from 0.
    if (!(obj->state_flags & GENERATOR_DESTROYED)) return;
    for (const GeneratorBlast &blast : GENERATOR_BLASTS) {
        if (obj->timer != blast.step) continue;
        if (blast.step == 0) {
            object_set_anim(obj, nullptr);
            set_generator_cells(obj, false);
            // Raising the origin 16 pixels centres the later rounds between the two rows of cells.
            obj->y -= 16;
        }
        game_shake(GENERATOR_SHAKE);
        for (int i = 0; i < blast.count; ++i)
            object_spawn(OBJ_BIG_EXPLOSION, obj->x + blast.at[i].dx, obj->y + blast.at[i].dy, 0);
        if (blast.step == GENERATOR_LAST_STEP) {
            // The generator is deleted at step 48 before the increment, so the explosions span 49
            // steps.
            object_delete(obj);
            return;
        }
    }
    ++obj->timer;
}
