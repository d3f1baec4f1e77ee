// Sprite sets: the PNG images of one graphics folder and the animations its "animation" script
// strings together; name lookups; the animation cursor that objects, menus and the mouse cursor
// step once per tick.
#include "engine/media/sprite.h"

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_map>

#include "engine/core/app.h"
#include "engine/core/keyed_hash.h"
#include "engine/core/paths.h"
#include "engine/core/strlist.h"
#include "engine/core/vfs.h"
#include "engine/media/image.h"
#include "engine/media/sound.h"

// Every frame of a script names its image, and every cutscene command or object its animation: a set
// of many sprites or animations and many look-ups must not cost the product of the two. The names are
// a mod's, so they are hashed with the keyed hash: no set can put them all in one bucket.
struct SpriteIndex {
    std::unordered_map<std::string_view, Sprite *, KeyedNameHash> by_name;
    std::unordered_map<std::string_view, AnimFrame *, KeyedNameHash> anim_by_name;  // the latest definition
};

namespace {

constexpr size_t SPRITE_PATH_SIZE = 256;
constexpr int FRAME_LINE_MIN_WORDS = 5;
constexpr int FRAME_FIRST_OPTION = 5;

void *checked_calloc(size_t n, size_t size) {
    void *p = std::calloc(n, size);
    if (!p) app_fatal_error(ERR_NOMEMORY);
    return p;
}

char *checked_strdup(const char *s) {
    char *p = strdup(s);
    if (!p) app_fatal_error(ERR_NOMEMORY);
    return p;
}

bool name_char_ok(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

// The sprite name of a listed file (lower-cased, ".png" cut) into `out`, or false when the file is
// not an image of a set.
bool sprite_name_of(const char *file, char *out) {
    const size_t len = std::strlen(file);
    if (len <= 4 || len - 4 > SPRITE_NAME_MAX) return false;
    for (size_t i = 0; i < len; i++) out[i] = lower(file[i]);
    out[len] = 0;
    if (std::strcmp(out + len - 4, ".png") != 0) return false;
    out[len - 4] = 0;
    for (size_t i = 0; i < len - 4; i++) {
        if (!name_char_ok(out[i])) return false;
    }
    return true;
}

// Decimal with an optional sign; what follows the digits is ignored and no digits read 0.
int read_int(const char *word) {
    const long v = std::strtol(word, nullptr, 10);
    if (v > INT_MAX) return INT_MAX;
    if (v < INT_MIN) return INT_MIN;
    return static_cast<int>(v);
}

// Hotspots, attach points and sound offsets are added to world and screen positions. No map is
// wider than 2^21 pixels, so an offset beyond 2^24 means nothing more than one at 2^24, and the
// clamp keeps every such sum inside an int.
int read_offset(const char *word) {
    const int v = read_int(word);
    if (v > ANIM_OFFSET_LIMIT) return ANIM_OFFSET_LIMIT;
    if (v < -ANIM_OFFSET_LIMIT) return -ANIM_OFFSET_LIMIT;
    return v;
}

struct ScriptState {
    char *pending_name;
    AnimFrame *loop;
    AnimFrame *previous;
};

void read_options(AnimFrame *frame, const StrList *words) {
    int i = FRAME_FIRST_OPTION;
    char **w = words->items;
    const int n = words->count;
    while (i < n) {
        const char *opt = w[i];
        if (std::strcmp(opt, "hflip") == 0) {
            frame->flip = FLIP_H;
            i += 1;
        } else if (std::strcmp(opt, "vflip") == 0) {
            frame->flip = FLIP_V;
            i += 1;
        } else if (std::strcmp(opt, "hvflip") == 0) {
            frame->flip = FLIP_H | FLIP_V;
            i += 1;
        } else if (std::strcmp(opt, "attach") == 0) {
            if (i + 2 >= n) return;
            frame->attach_x = read_offset(w[i + 1]);
            frame->attach_y = read_offset(w[i + 2]);
            i += 3;
        } else if (std::strcmp(opt, "play") == 0 || std::strcmp(opt, "clue") == 0) {
            if (i + 1 >= n) return;
            frame->sound = sound_id(w[i + 1]);
            frame->sound_flags = opt[0] == 'c' ? ANIM_SOUND_CLUE : 0;
            i += 2;
        } else if (std::strcmp(opt, "playex") == 0 || std::strcmp(opt, "clueex") == 0) {
            if (i + 3 >= n) return;
            frame->sound = sound_id(w[i + 1]);
            frame->sound_a = read_offset(w[i + 2]);
            frame->sound_b = read_offset(w[i + 3]);
            frame->sound_flags = opt[0] == 'c' ? ANIM_SOUND_CLUE : 0;
            i += 4;
        } else {
            return;
        }
    }
}

void read_frame(SpriteSet *set, ScriptState *st, const StrList *words) {
    auto *frame = static_cast<AnimFrame *>(checked_calloc(1, sizeof(AnimFrame)));
    frame->sound = -1;

    if (words->items[0][0] == '>' || !st->loop) st->loop = frame;
    if (st->previous) st->previous->next = frame;
    frame->next = st->loop;

    frame->name = st->pending_name;
    st->pending_name = nullptr;

    frame->image = spriteset_find_sprite(set, words->items[1]);
    frame->x_offset = read_offset(words->items[2]);
    frame->y_offset = read_offset(words->items[3]);
    if (std::strcmp(words->items[4], "forever") == 0) {
        frame->duration = ANIM_FOREVER;
        st->loop = frame;
        frame->next = frame;
    } else {
        frame->duration = read_int(words->items[4]);
    }
    read_options(frame, words);

    frame->set_next = set->frames;
    set->frames = frame;
    st->previous = frame;
}

void free_frames(AnimFrame *f) {
    while (f) {
        AnimFrame *next = f->set_next;
        std::free(f->name);
        std::free(f);
        f = next;
    }
}

void read_script(SpriteSet *set, const char *folder) {
    char path[SPRITE_PATH_SIZE];
    std::snprintf(path, sizeof path, "%s/animation", folder);
    FileHandle *file = file_open_game_within(path, ANIM_SCRIPT_SIZE_MAX);
    if (!file) return;

    ScriptState st = {nullptr, nullptr, nullptr};
    while (char *line = file_read_line(file)) {
        StrList *words = strlist_split(line);
        std::free(line);
        if (!words) continue;
        if (words->count > 0) {
            char *first = words->items[0];
            if (std::strcmp(first, "-") == 0 || std::strcmp(first, ">") == 0) {
                if (words->count >= FRAME_LINE_MIN_WORDS) read_frame(set, &st, words);
            } else if (word_is_name(first)) {
                std::free(st.pending_name);
                st.pending_name = checked_strdup(first);
                st.loop = nullptr;
                st.previous = nullptr;
            }
        }
        strlist_free(words);
    }
    std::free(st.pending_name);
    // A script that cannot be read whole gives no animations, as a missing one does: half of it
    // would leave chains cut off in the middle.
    if (file_read_failed(file)) {
        free_frames(set->frames);
        set->frames = nullptr;
    }
    (void)file_close(file);
}

}  // namespace

SpriteSet *spriteset_load(const char *folder) {
    auto *set = static_cast<SpriteSet *>(checked_calloc(1, sizeof(SpriteSet)));
    char path[SPRITE_PATH_SIZE];
    std::snprintf(path, sizeof path, "gamefs/%s", folder);
    set->file_list = listing_tree_names(path);

    for (char **entry = set->file_list; entry && *entry; entry++) {
        char name[SPRITE_PATH_SIZE];
        if (!sprite_name_of(*entry, name)) continue;
        // Linux names are case-sensitive: the file is opened as the listing spells it, and only the
        // sprite takes the lower-cased name.
        std::snprintf(path, sizeof path, "%s/%s", folder, *entry);
        Sprite *image = image_load_png(path);
        if (!image) continue;
        std::strcpy(*entry, name);
        image->name = *entry;
        image->name_sum = draw_name_sum(*entry);
        image->next = set->sprites;
        set->sprites = image;
    }
    if (set->sprites) {
        // A failed allocation here is fatal error 1 through the game's one handler.
        set->index = new SpriteIndex;
        // The list runs from the last listed file: of two files of one name, that one is kept.
        for (Sprite *s = set->sprites; s; s = s->next) set->index->by_name.emplace(s->name, s);
    }
    read_script(set, folder);
    if (set->frames && !set->index) set->index = new SpriteIndex;
    // Newest first: of two definitions of one name, the later one is kept.
    for (AnimFrame *f = set->frames; f; f = f->set_next)
        if (f->name) set->index->anim_by_name.emplace(f->name, f);
    return set;
}

Sprite *spriteset_find_sprite(const SpriteSet *set, const char *name) {
    if (!set || !name || !name[0]) return nullptr;
    if (!set->index) return &sprite_placeholder;
    const auto found = set->index->by_name.find(name);
    return found == set->index->by_name.end() ? &sprite_placeholder : found->second;
}

AnimFrame *spriteset_find_anim(const SpriteSet *set, const char *name) {
    if (!set || !name) return nullptr;
    if (set->index) {
        const auto found = set->index->anim_by_name.find(name);
        return found == set->index->anim_by_name.end() ? nullptr : found->second;
    }
    // A set put together in code rather than loaded has no index.
    for (AnimFrame *f = set->frames; f; f = f->set_next) {
        if (f->name && std::strcmp(f->name, name) == 0) return f;
    }
    return nullptr;
}

void spriteset_free(SpriteSet *set) {
    if (!set) return;
    for (Sprite *s = set->sprites; s;) {
        Sprite *next = s->next;
        image_free(s);
        s = next;
    }
    free_frames(set->frames);
    delete set->index;
    std::free(set->file_list);
    std::free(set);
}

void anim_cursor_set(AnimCursor *cursor, AnimFrame *frame) {
    cursor->frame = frame;
    if (frame) cursor->ticks = frame->duration;
}

// Frames of duration 0 or -1 are never left; their count stays put instead of running down for ever.
void anim_cursor_step(AnimCursor *cursor) {
    if (!cursor->frame || cursor->ticks <= 0) return;
    cursor->ticks--;
    if (cursor->ticks == 0) {
        cursor->frame = cursor->frame->next;
        if (cursor->frame) cursor->ticks = cursor->frame->duration;
    }
}
