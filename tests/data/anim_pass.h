// How the shipped-data tests walk an animation's frames.
#pragma once

#include <set>
#include <vector>

#include "engine/media/sprite.h"

namespace datatest {

// One pass, the way a player sees it once: from the first frame to the last before it loops, or to
// its forever frame (a frame of no duration).
inline std::vector<const AnimFrame *> anim_pass(const AnimFrame *first) {
    std::vector<const AnimFrame *> out;
    std::set<const AnimFrame *> seen;
    for (const AnimFrame *f = first; f && !seen.count(f); f = f->next) {
        seen.insert(f);
        out.push_back(f);
        if (f->duration <= 0) break;
    }
    return out;
}

// Every frame an animation can reach from its first, each once, in order: its pass, and for an
// animation that goes on into another, that one's frames too.
inline std::vector<const AnimFrame *> anim_frames(const AnimFrame *first) {
    std::vector<const AnimFrame *> out;
    std::set<const AnimFrame *> seen;
    for (const AnimFrame *f = first; f && !seen.count(f); f = f->next) {
        seen.insert(f);
        out.push_back(f);
    }
    return out;
}

}  // namespace datatest
