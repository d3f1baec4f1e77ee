// Sprite sets: the PNG images of one graphics folder with the animations of its "animation" script;
// name lookups and the per-tick animation cursor.
#pragma once

#include <cstdint>

#include "engine/media/draw.h"

constexpr int SPRITE_NAME_MAX = 31;
constexpr int ANIM_NAME_MAX = 32;
constexpr int ANIM_FOREVER = -1;
// The largest animation script read; ours are a few kilobytes. Every line may become a frame, so a
// larger script gives a set without animations, as a missing one does.
constexpr uint64_t ANIM_SCRIPT_SIZE_MAX = uint64_t{1} << 20;
constexpr int ANIM_SOUND_CLUE = 1;  // sound_flags: plays only in audio mode

// The largest hotspot, attach point or sound offset a script can give; larger values clamp to it.
constexpr int ANIM_OFFSET_LIMIT = 1 << 24;

struct AnimFrame {
    Sprite *image;     // null when the script names no image
    int x_offset;      // hotspot: the image pixel that sits on the object's position
    int y_offset;
    int attach_x;
    int attach_y;
    int duration;      // ticks; -1 forever (0 also never advances)
    int flip;          // bit 0 horizontal, bit 1 vertical
    AnimFrame *next;   // the frame that follows (the last leads back to the loop point)
    int sound;         // sound id played when the frame starts, -1 none
    int sound_a;       // the sound's offset from the object's position
    int sound_b;
    int sound_flags;   // ANIM_SOUND_CLUE
    char *name;        // the animation's name on its first frame (owned), else null
    AnimFrame *set_next;
};

// The set's sprites and animations by name, built once when the set is loaded.
struct SpriteIndex;

struct SpriteSet {
    Sprite *sprites;    // linked through Sprite::next, reverse listing order
    AnimFrame *frames;  // newest first, linked through set_next
    char **file_list;   // the folder listing; sprite names point into it
    SpriteIndex *index; // null when the set has neither sprite nor animation
};

struct AnimCursor {
    AnimFrame *frame;  // null when none
    int32_t ticks;     // ticks left in frame
};

// "graphics/enemies" and the like. Always a set, possibly empty; out of memory is fatal error 1.
SpriteSet *spriteset_load(const char *folder);
// Null for a null set or a null or empty name; the placeholder when the set lacks the name.
Sprite *spriteset_find_sprite(const SpriteSet *set, const char *name);
// The first frame of the named animation (the latest definition), or null.
AnimFrame *spriteset_find_anim(const SpriteSet *set, const char *name);
// Frees everything the set owns; null is ignored.
void spriteset_free(SpriteSet *set);

void anim_cursor_set(AnimCursor *cursor, AnimFrame *frame);
// Once per tick: counts down and moves to the next frame when the count reaches 0.
void anim_cursor_step(AnimCursor *cursor);
