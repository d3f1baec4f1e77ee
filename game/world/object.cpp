// The object system: the 17 object lists, spawning, the per-step update with its animation stepping
// and deferred freeing, the three draw layers and the shared animations of "graphics/objects"; and
// the gameplay random numbers and pixel steps that every behaviour uses.
#include "game/world/object.h"

#include <cstdlib>
#include <new>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/media/draw.h"
#include "engine/media/sound.h"
#include "engine/media/sprite.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/world/level.h"

// Lists 9 to 13 hold 0, so particles, the power display, probes, the player and the shield never
// get an audio mark. draw_object masks the value with 7 before it picks a colour.
const uint8_t object_list_markers[LIST_COUNT] = {3, 3, 2, 4, 7, 2, 3, 3, 3, 0, 0, 0, 0, 0, 7, 3, 5};

// object_load_sprites stores the lookup of name i in slot i. The order here must therefore match
// the ObjectAnim enum, or every ANIM_ index would fetch the wrong animation.
const char *const object_anim_names[OBJECT_ANIM_COUNT] = {
    "scrap_gear", "scrap_spring", "mortar", "toxic_gas", "fireball", "explosion", "big_explosion",
    "smoke", "spring_idle", "spring_work", "superspring_idle", "superspring_work", "heart_idle",
    "heart_taken", "invincibility", "sparkle", "checkpoint_off", "checkpoint_on", "goal_off",
    "goal_on", "blue_star", "shield", "shield_item", "wings", "wings_powerup", "spider",
    "spider_powerup", "hammer", "hammer_powerup", "parasol", "parasol_powerup", "switch_off",
    "switch_on", "generator", "main_generator", "spikes_up", "spikes_down", "spikes_left",
    "spikes_right", "floor_coil_idle", "floor_coil_ready", "floor_coil_active", "ceiling_coil_idle",
    "ceiling_coil_ready", "ceiling_coil_active", "buzzsaw", "ceiling_buzzsaw", "floor_buzzsaw",
    "dancer_waiting", "dancer_dancing", "warning",
};

// Each target heads a doubly linked list of the links aimed at it. Joining and leaving are both
// constant time: a link is pushed at the head, and it is taken out through its own prev_/next_.
// Setting the same target again returns early, so the list is not rewritten.
void ObjectLink::set(Object *target) {
    if (target == target_) return;
    if (target_) {
        // A null prev_ means this link is the head of the old target's list, so the head itself
        // must move on.
        if (prev_)
            prev_->next_ = next_;
        else
            target_->referrers.head_ = next_;
        if (next_) next_->prev_ = prev_;
        next_ = prev_ = nullptr;
    }
    target_ = target;
    if (target) {
        next_ = target->referrers.head_;
        if (next_) next_->prev_ = this;
        target->referrers.head_ = this;
    }
}

// Detaches every link but frees none; the links are members of other objects. Each link is left
// with a null target, so a later set() on it skips the removal branch.
void ObjectReferrers::clear() {
    while (head_) {
        ObjectLink *l = head_;
        head_ = l->next_;
        l->target_ = nullptr;
        l->next_ = l->prev_ = nullptr;
    }
}

int ObjectReferrers::count() const {
    int n = 0;
    for (const ObjectLink *l = head_; l; l = l->next_) ++n;
    return n;
}

uint64_t game_rng_state = 0;
uint8_t game_dither = 0;

namespace {

// near_view widens the screen rectangle by this many pixels on every side. Objects inside it
// animate and draw; objects outside it freeze and are culled.
constexpr int FAR_MARGIN = 256;
// The audio mark is a square from px-4 to px+3, 8 pixels wide.
constexpr int AUDIO_MARK_HALF = 4;
constexpr int AUDIO_MARK_Y_BIAS = 16;

// A head and a tail per list, so spawning appends in constant time.
struct ListEnds {
    Object *head;
    Object *tail;
};

struct ObjectState {
    ListEnds lists[LIST_COUNT];
    SpriteSet *sprites;
    const AnimFrame *anims[OBJECT_ANIM_COUNT];
    const ObjectType *types;  // null: object_type_table
};

ObjectState objects;

const ObjectType *types() { return objects.types ? objects.types : object_type_table; }

// Appending keeps each list in spawn order. Because object_update_all reads next only after a
// tick, an object spawned during the update into the current or a later list is ticked in that
// same step.
void link_at_tail(Object *obj) {
    ListEnds &ends = objects.lists[obj->list];
    obj->prev = ends.tail;
    obj->next = nullptr;
    if (ends.tail)
        ends.tail->next = obj;
    else
        ends.head = obj;
    ends.tail = obj;
}

// Picks the list by obj->list, so an object's list must not change while it is linked.
void unlink(Object *obj) {
    ListEnds &ends = objects.lists[obj->list];
    if (obj->prev)
        obj->prev->next = obj->next;
    else
        ends.head = obj->next;
    if (obj->next)
        obj->next->prev = obj->prev;
    else
        ends.tail = obj->prev;
    obj->next = obj->prev = nullptr;
}

// Behaviours keep partners in `link` and may outlive them; the destructor clears the links that
// point at the freed object (its referrers) and takes its own link out of its partner's referrers.
void destroy(Object *obj) {
    // object_spawn builds the object with placement new into malloc memory. The destructor must
    // therefore be called by hand before free, while the object's own link and referrers are still
    // readable.
    obj->~Object();
    std::free(obj);
}

void unlink_and_free(Object *obj) {
    unlink(obj);
    destroy(obj);
}

void refresh_box(Object *obj) {
    obj->abs_x1 = obj->x + obj->box_x1;
    obj->abs_x2 = obj->x + obj->box_x2;
    obj->abs_y1 = obj->y + obj->box_y1;
    obj->abs_y2 = obj->y + obj->box_y2;
}

// Inclusive bounds. For example, with camera x 1000 and screen_width 320, x values from 744 to
// 1576 count as near.
bool near_view(const Object *obj) {
    const int cx = game_camera.x;
    const int cy = game_camera.y;
    return obj->x >= cx - FAR_MARGIN && obj->x <= cx + screen_width + FAR_MARGIN &&
           obj->y >= cy - FAR_MARGIN && obj->y <= cy + screen_height + FAR_MARGIN;
}

bool audio_mode() { return (settings.flags & FLAG_AUDIO_MODE) != 0; }

// A sound of -1 means the frame has none. Sounds flagged as clues play only in audio mode. The
// sound is placed at the object's position plus the frame's sound offsets.
void play_frame_sound(const Object *obj, const AnimFrame *frame) {
    if (frame->sound == -1) return;
    if ((frame->sound_flags & ANIM_SOUND_CLUE) && !audio_mode()) return;
    sound_play_at(frame->sound, obj->x + frame->sound_a, obj->y + frame->sound_b);
}

// Frames of duration 0 or -1 are never left; counting them down would overflow after 2^31 steps.
void step_animation(Object *obj) {
    // Objects beyond the margin keep their current frame until they come near again.
    if (!obj->frame || !near_view(obj)) return;
    if (obj->frame_ticks <= 0) return;
    // A frame of duration 3 stays for three update steps; it is left on the step where the count
    // reaches 0.
    if (--obj->frame_ticks != 0) return;
    obj->frame = obj->frame->next;
    // The end of an animation leaves frame null, so nothing is drawn. anim keeps its value, so
    // object_set_anim with that same animation does not restart it.
    if (!obj->frame) return;
    obj->frame_ticks = obj->frame->duration;
    play_frame_sound(obj, obj->frame);
}

void draw_object(const Object *obj) {
    const AnimFrame *frame = obj->frame;
    // hurt_timer counts down once per step, so bit 2 flips every 4 steps and the object blinks
    // while hurt.
    if (!frame || (obj->hurt_timer & 4)) return;
    const int cx = game_camera.x;
    const int cy = game_camera.y;
    if (audio_mode()) {
        const uint8_t mark = object_list_markers[obj->list];
        if (mark == 0 || !(obj->contact_flags & CONTACT_HITBOX)) return;
        // These clamps put the centre of the screen into the box, horizontally and then vertically
        // with the centre lowered by 16. The mark lands on the box point nearest that spot. For
        // example, with screen_center_x 160 and the box spanning 200 to 230 on screen, px becomes
        // 200.
        int px = obj->abs_x1 - cx;
        if (px < screen_center_x) px = screen_center_x;
        if (px > obj->abs_x2 - cx) px = obj->abs_x2 - cx;
        int py = obj->abs_y1 - cy;
        if (py < screen_center_y + AUDIO_MARK_Y_BIAS) py = screen_center_y + AUDIO_MARK_Y_BIAS;
        if (py > obj->abs_y2 - cy) py = obj->abs_y2 - cy;
        draw_fill_rect(px - AUDIO_MARK_HALF, py - AUDIO_MARK_HALF, px + AUDIO_MARK_HALF - 1,
                       py + AUDIO_MARK_HALF - 1, AUDIO_MARK_COLORS[mark & 7]);
        return;
    }
    const Sprite *image = frame->image;
    if (!image) return;
    // The object's facing in state_flags toggles the frame's horizontal flip. The vertical flip
    // comes from the frame alone.
    const int flip = ((frame->flip ^ obj->state_flags) & FLIP_H) | (frame->flip & FLIP_V);
    // Flipping mirrors the anchor offset. For example, with width 32, x_offset 10 and the object
    // at screen x 100, the image starts at 90 unflipped and at 79 flipped.
    const int sx = (flip & FLIP_H) ? obj->x - cx + frame->x_offset - image->width + 1
                                   : obj->x - cx - frame->x_offset;
    const int sy = (flip & FLIP_V) ? obj->y - cy + frame->y_offset - image->height + 1
                                   : obj->y - cy - frame->y_offset;
    draw_sprite(image, sx, sy, flip);
}

void draw_lists(int first, int last) {
    for (int list = first; list <= last; ++list)
        for (const Object *o = objects.lists[list].head; o; o = o->next) {
            if (!near_view(o)) continue;
            // The dying player is skipped here and drawn by object_draw_front instead.
            if (list == LIST_PLAYER && (o->state_flags & OBJECT_DYING)) continue;
            draw_object(o);
        }
}

}  // namespace

void object_clear_lists() {
    for (ListEnds &ends : objects.lists) ends = {};
}

void object_load_sprites() {
    objects.sprites = spriteset_load("graphics/objects");
    for (int i = 0; i < OBJECT_ANIM_COUNT; ++i)
        objects.anims[i] = spriteset_find_anim(objects.sprites, object_anim_names[i]);
    // In the CGA mode the "shield_cga" animation takes the shield's slot.
    if (settings.extra_modes & EXTRA_CGA)
        objects.anims[ANIM_SHIELD] = spriteset_find_anim(objects.sprites, "shield_cga");
}

void object_free_sprites() {
    spriteset_free(objects.sprites);
    objects.sprites = nullptr;
    // Nulling the slots makes object_anim return null instead of frames from the freed set.
    for (const AnimFrame *&anim : objects.anims) anim = nullptr;
}

const AnimFrame *object_anim(int index) {
    if (index < 0 || index >= OBJECT_ANIM_COUNT) return nullptr;
    return objects.anims[index];
}

Object *object_spawn(unsigned type, int x, int y, unsigned facing) {
    void *mem = std::malloc(sizeof(Object));
    if (!mem) app_fatal_error(ERR_NOMEMORY);
    // Object{} value-initialises the record, so every field not set below starts at zero or null.
    auto *obj = new (mem) Object{};
    // The list comes from the requested type before any cheat swaps it. A disabled enemy therefore
    // still sits in the enemy list and still counts in level_enemy_count.
    const uint32_t list = types()[type].list;
    if (list == LIST_ENEMY && (settings.cheats & CHEAT_NO_ENEMIES))
        type = OBJ_DISABLED;
    else if (type == OBJ_CHECKPOINT && (settings.cheats & CHEAT_NO_CHECKPOINTS))
        type = OBJ_DISABLED;
    obj->type = type;
    obj->list = list;
    obj->x = obj->home_x = x;
    obj->y = obj->home_y = y;
    obj->health = 1;
    obj->state_flags = static_cast<uint8_t>(facing & 1);
    // CONTACT_HITBOX is not set, so the object takes no part in overlaps or solid meetings until
    // object_set_hitbox.
    obj->contact_flags = CONTACT_GROUND;
    // Linking before init lets init see the object in its list.
    link_at_tail(obj);
    if (ObjectFn init = types()[type].init) init(obj);
    if (list == LIST_BOSS || list == LIST_ENEMY) ++level_enemy_count;
    return obj;
}

Object *object_list_head(int list) {
    if (list < 0 || list >= LIST_COUNT) return nullptr;
    return objects.lists[list].head;
}

void object_update_all() {
    for (int list = 0; list < LIST_COUNT; ++list) {
        Object *obj = objects.lists[list].head;
        while (obj) {
            // Marks the object as the one being updated. object_delete during its tick clears this
            // mark instead of freeing.
            obj->tick_flags |= TICK_UPDATING;
            if (obj->hurt_timer > 0) --obj->hurt_timer;
            step_animation(obj);
            if (ObjectFn tick = types()[obj->type].tick) tick(obj);
            // Read after the tick, so objects appended by the tick are reached, and before any
            // freeing, which would clear next.
            Object *following = obj->next;
            if (obj->tick_flags & TICK_UPDATING) {
                refresh_box(obj);
                obj->tick_flags &= static_cast<uint8_t>(~TICK_UPDATING);
            } else {
                unlink_and_free(obj);
            }
            obj = following;
        }
    }
}

// When called on the object being updated, clearing its mark defers freeing to object_update_all,
// which frees it once its tick returns.
void object_delete(Object *obj) {
    if (!obj) return;
    if (obj->tick_flags & TICK_UPDATING) {
        obj->tick_flags &= static_cast<uint8_t>(~TICK_UPDATING);
        return;
    }
    unlink_and_free(obj);
}

// Frees every object except the one being updated. That one only loses its mark, so
// object_update_all frees it after its tick. When object_update_all then reads next, it sees the
// lists as they are left here.
void object_delete_all() {
    Object *survivor = nullptr;
    for (ListEnds &ends : objects.lists) {
        Object *obj = ends.head;
        while (obj) {
            Object *following = obj->next;
            if (obj->tick_flags & TICK_UPDATING) {
                obj->tick_flags &= static_cast<uint8_t>(~TICK_UPDATING);
                survivor = obj;
            } else {
                unlink_and_free(obj);
            }
            obj = following;
        }
    }
    // The survivor's partner is dropped unless the survivor is its own partner.
    if (survivor && survivor->link != survivor) survivor->link = nullptr;
}

void object_set_anim(Object *obj, const AnimFrame *anim) {
    // Requesting the running animation again changes nothing, even if it has already ended.
    if (!obj || obj->anim == anim) return;
    obj->anim = anim;
    obj->frame = anim;
    if (!anim) return;
    obj->frame_ticks = anim->duration;
    // The first frame's sound plays at once, as each later frame's sound does when step_animation
    // reaches it.
    play_frame_sound(obj, anim);
}

int object_is_far(const Object *obj) { return near_view(obj) ? 0 : 1; }

void object_draw_back() { draw_lists(LIST_FINAL_BOSS, LIST_MISSILE); }

void object_draw_middle() { draw_lists(LIST_DECOR, LIST_LIQUID); }

// The dying player is drawn first here, so list 16 covers it, while the sprites of lists 0 to 15
// lie beneath it.
void object_draw_front() {
    for (const Object *o = objects.lists[LIST_PLAYER].head; o; o = o->next)
        if (o->state_flags & OBJECT_DYING) draw_object(o);
    draw_lists(LIST_FRONT, LIST_FRONT);
}

// When used as a tick, the object is the one being updated, so the freeing happens right after the
// tick.
void object_tick_delete(Object *obj) { object_delete(obj); }

void object_set_type_table(const ObjectType *table) { objects.types = table; }

void game_random_seed() { game_rng_state = (uint64_t{GAME_RNG_SEED} << 32) | GAME_RNG_SEED; }

// This is a xorshift step followed by a complement. Only the low 16 bits of n count. For example,
// n = 3 gives s % 4, which is 0 to 3, and n = 65536 masks to 0, which always gives 0.
unsigned game_random(unsigned n) {
    uint64_t s = game_rng_state;
    s ^= s >> 21;
    s ^= s << 35;
    s ^= s >> 4;
    s = ~s;
    game_rng_state = s;
    return static_cast<unsigned>(s % (uint64_t{n & 0xFFFF} + 1));
}

// For example, a speed of 384 (1.5 pixels) moves 1 pixel at dither 0 and 2 at dither 128. For
// negative speeds the shift rounds down: -384 moves -2 at dither 0 and -1 at dither 255.
int game_step_frac(int value) { return static_cast<int>((int64_t{value} + game_dither) >> 8); }

// Bit reversal permutes 0 to 255, so 256 consecutive steps each see every dither once, and a
// speed's average move is exact. Neighbouring steps alternate: counts 0, 1, 2 and 3 give 0, 128,
// 64 and 192.
uint8_t game_dither_of(uint32_t frame_counter) {
    uint8_t low = static_cast<uint8_t>(frame_counter);
    uint8_t reversed = 0;
    for (int bit = 0; bit < 8; ++bit)
        if (low & (1u << bit)) reversed |= static_cast<uint8_t>(0x80u >> bit);
    return reversed;
}
