// Routes: a level's input from its start to its end, kept beside the level sources as
// data/routes/<level>.txt. The format is the demos' input list ("scene <level>", "difficulty <0-2>",
// lines "<steps> <keys>" with keys from u d l r j, "-" for none) and two more lines: "end goal" or
// "end boss" (how the level must end) and "hash <hex>" (the object-state hash on the step the level
// completes). A route is not bound by a demo's length: after its last line no key is held.
//
// routerun, routefind and the route tests share this header: the parser, the writer of the hash line,
// and the player that runs a route through the in-game state one logic step at a time.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/input.h"
#include "engine/media/video.h"
#include "game/flow/game.h"
#include "game/flow/ingame.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "game/flow/tally.h"
#include "game/world/bosses.h"
#include "game/world/items.h"
#include "game/world/level.h"
#include "game/world/object.h"

namespace route {

struct Segment {
    int steps;
    uint8_t bits;  // the replay's input bits: up 1, down 2, left 4, right 8, jump 16
};

enum End : int { END_GOAL, END_BOSS, END_DEATH, END_TIMEOUT, END_NONE };
inline const char *const END_NAMES[] = {"goal", "boss", "death", "timeout", "none"};

struct Route {
    std::string scene;
    int difficulty = 1;
    std::vector<Segment> segments;
    int end = END_NONE;  // END_GOAL or END_BOSS once read
    bool has_hash = false;
    uint64_t hash = 0;
};

inline constexpr char KEYS[] = "udlrj";

// "r", "rj", "-": the bits of a keys word; -1 for a bad word.
inline int parse_keys(const std::string &word) {
    if (word == "-") return 0;
    if (word.empty()) return -1;
    int bits = 0;
    for (char k : word) {
        const char *at = std::strchr(KEYS, k);
        if (!at || !k) return -1;
        bits |= 1 << (at - KEYS);
    }
    return bits;
}

inline std::string keys_text(uint8_t bits) {
    std::string s;
    for (int i = 0; i < 5; ++i)
        if (bits & (1 << i)) s += KEYS[i];
    return s.empty() ? "-" : s;
}

// Reads a route's text; false with `error` naming the line for anything it does not understand.
inline bool parse(const std::string &text, Route *out, std::string *error) {
    Route r;
    std::istringstream in(text);
    std::string line;
    int number = 0;
    auto bad = [&](const std::string &what) {
        if (error) *error = "line " + std::to_string(number) + ": " + what;
        return false;
    };
    while (std::getline(in, line)) {
        ++number;
        if (const size_t hash = line.find('#'); hash != std::string::npos) line.resize(hash);
        std::istringstream words(line);
        std::string first, second, extra;
        if (!(words >> first)) continue;
        words >> second >> extra;
        if (!extra.empty()) return bad("too many words");
        if (first == "scene") {
            if (second.empty()) return bad("no scene name");
            r.scene = second;
        } else if (first == "difficulty") {
            if (second.size() != 1 || second[0] < '0' || second[0] > '2') return bad("difficulty is 0, 1 or 2");
            r.difficulty = second[0] - '0';
        } else if (first == "end") {
            if (second == "goal") {
                r.end = END_GOAL;
            } else if (second == "boss") {
                r.end = END_BOSS;
            } else {
                return bad("end is goal or boss");
            }
        } else if (first == "hash") {
            char *stop = nullptr;
            r.hash = std::strtoull(second.c_str(), &stop, 16);
            if (second.empty() || *stop) return bad("bad hash");
            r.has_hash = true;
        } else {
            char *stop = nullptr;
            const long steps = std::strtol(first.c_str(), &stop, 10);
            const int bits = parse_keys(second);
            if (*stop || steps <= 0 || steps > 1000000 || bits < 0) return bad("expected <steps> <keys>");
            r.segments.push_back({int(steps), uint8_t(bits)});
        }
    }
    if (r.scene.empty()) return bad("no scene line");
    *out = r;
    return true;
}

inline bool read_file(const std::string &path, std::string *text) {
    FILE *f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[4096];
    size_t n;
    text->clear();
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0) text->append(buffer, n);
    std::fclose(f);
    return true;
}

inline std::string hash_text(uint64_t hash) {
    char s[24];
    std::snprintf(s, sizeof s, "%016llx", static_cast<unsigned long long>(hash));
    return s;
}

// The route's text with its "hash" line set to `hash` (replacing the old one in place, or appended).
inline std::string with_hash(const std::string &text, uint64_t hash) {
    std::istringstream in(text);
    std::string line, out;
    bool done = false;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        std::string first;
        words >> first;
        if (first == "hash") {
            if (done) continue;
            line = "hash " + hash_text(hash);
            done = true;
        }
        out += line + "\n";
    }
    if (!done) out += "hash " + hash_text(hash) + "\n";
    return out;
}

// A route's text from its parts; `comment` lines go first, each prefixed with "# ".
inline std::string format(const Route &r, const std::string &comment) {
    std::string out;
    std::istringstream in(comment);
    std::string line;
    while (std::getline(in, line)) out += "# " + line + "\n";
    out += "scene " + r.scene + "\n";
    out += "difficulty " + std::to_string(r.difficulty) + "\n";
    for (const Segment &s : r.segments) out += std::to_string(s.steps) + " " + keys_text(s.bits) + "\n";
    if (r.end == END_GOAL || r.end == END_BOSS) out += std::string("end ") + END_NAMES[r.end] + "\n";
    if (r.has_hash) out += "hash " + hash_text(r.hash) + "\n";
    return out;
}

inline int total_steps(const Route &r) {
    int n = 0;
    for (const Segment &s : r.segments) n += s.steps;
    return n;
}

// The keys of logic step `step`; none past the route's end.
inline uint8_t bits_at(const Route &r, int step) {
    for (const Segment &s : r.segments) {
        if (step < s.steps) return s.bits;
        step -= s.steps;
    }
    return 0;
}

// The object-state hash: every object of every list, in list order.
inline uint64_t hash_objects() {
    uint64_t h = 1469598103934665603ull;
    for (int list = 0; list < LIST_COUNT; ++list)
        for (const Object *o = object_list_head(list); o; o = o->next)
            for (int64_t v : {int64_t(list), int64_t(o->type), int64_t(o->x), int64_t(o->y), int64_t(o->vx),
                              int64_t(o->vy), int64_t(o->timer), int64_t(o->state_flags), int64_t(o->health)}) {
                for (int i = 0; i < 8; ++i) {
                    h ^= uint64_t(v >> (8 * i)) & 0xFF;
                    h *= 1099511628211ull;
                }
            }
    return h;
}

// The actions of one logic step from the replay's bits, as the recording mode sees them: a key is
// pressed on the step it goes down after `previous` (the last step's bits). The edge is taken from the
// route, not from the input state, which the state loop's input update rewrites between ticks.
inline void set_actions(uint8_t bits, uint8_t previous) {
    constexpr int ACTIONS[] = {ACTION_UP, ACTION_DOWN, ACTION_LEFT, ACTION_RIGHT, ACTION_JUMP};
    for (int i = 0; i < 5; ++i) {
        const int on = (bits >> i) & 1;
        input_state.pressed[ACTIONS[i]] = on && !((previous >> i) & 1);
        input_state.held[ACTIONS[i]] = on;
    }
}

// Feeds a route to the in-game state, one call before each tick: no keys while the level's intro
// keeps the world frozen (the tick runs no step), else the route's keys for the step the tick runs.
// The route's step 0 is the first step the world moves, with or without an intro.
struct Feeder {
    const Route *route = nullptr;
    uint8_t previous = 0;
    void feed() {
        uint8_t bits = 0;
        if (game_get_intro_timer() <= GAME_INTRO_FROZEN_UNTIL + 1u) bits = bits_at(*route, int(game_frame_counter));
        set_actions(bits, previous);
        previous = bits;
    }
};

// How the level ended, watched through the items' and the bosses' links.
struct Watch {
    bool goal = false;
    bool boss = false;
    bool complete = false;
};
inline Watch watch;

inline void goal_next_scene() {
    watch.goal = true;
    save_next_scene();
}
inline void boss_next_scene() {
    watch.boss = true;
    save_next_scene();
}
inline void level_complete() {
    watch.complete = true;
    game_level_complete();
}

// The real links with the three calls above in place of theirs.
inline ItemLinks watch_item_links;
inline BossLinks watch_boss_links;

inline void watch_links() {
    item_set_links(nullptr);
    boss_set_links(nullptr);
    watch_item_links = item_links();
    watch_item_links.next_scene = goal_next_scene;
    watch_item_links.level_complete = level_complete;
    watch_boss_links = boss_links();
    watch_boss_links.next_scene = boss_next_scene;
    watch_boss_links.level_complete = level_complete;
    item_set_links(&watch_item_links);
    boss_set_links(&watch_boss_links);
}

inline const Object *player() { return object_list_head(LIST_PLAYER); }

struct Outcome {
    int end = END_NONE;
    int step = 0;  // the logic step on which the level completed, the player died or time ran out
    uint64_t hash = 0;
};

// Steps allowed after the route's last line before the run counts as timed out: the goal's spiral
// and a boss's fall both finish well inside it.
constexpr int GRACE_STEPS = 900;

// The scene-list index of level `name`; scene_count() when there is none.
inline unsigned scene_index(const std::string &name) {
    for (unsigned i = 0; i < scene_count(); ++i)
        if (scene_name_at(i) && name == scene_name_at(i) &&
            (scene_kind_at(i) == SCENE_LEVEL || scene_kind_at(i) == SCENE_BONUS))
            return i;
    return scene_count();
}

// The built game data in `data_dir` with its scene list, and a savegame named `save_name` in
// level-select mode: a run never writes it, and no saved checkpoint moves a level's start.
inline void load_game_data(const char *data_dir, const char *save_name) {
    app_note_main_thread();
    settings_defaults();
    vfs_set_base_dir(data_dir);
    vfs_init("vek");
    scene_list_load();
    save_set_name(save_name);
    settings.cheats |= CHEAT_LEVEL_SELECT;
    save_load();
    video_set_logical_size(384, 240, 1);
    loading_set_frame_fn([] { return 1; });
}

// Starts scene `scene` (a level) at `difficulty` through the in-game state, watched; false when the
// scene does not start.
inline bool start_level(unsigned scene, int difficulty) {
    settings.difficulty = static_cast<uint8_t>(difficulty);
    fade_reset();
    if (!scene_start(scene)) return false;
    fade_reset();
    watch = {};
    watch_links();
    game_init();
    input_state = {};
    return true;
}

inline void stop_level() {
    game_deinit();
    item_set_links(nullptr);
    boss_set_links(nullptr);
    fade_reset();
}

// Plays `r` from the start of its level through the in-game state (game_init, then game_tick for
// each tick with the route's keys) until the level completes, the player dies or time runs out.
// The game data, settings and savegame must be set up; the savegame should be in level-select mode
// so that nothing is written. `trace` (may be empty) is called after every step.
inline Outcome play(const Route &r, const std::function<void(int step)> &trace = {}) {
    Outcome out;
    const unsigned scene = scene_index(r.scene);
    if (scene >= scene_count() || !start_level(scene, r.difficulty)) return out;
    Feeder feeder{&r};
    const int limit = total_steps(r) + GRACE_STEPS;
    uint32_t last_step = 0;
    for (int tick = 0; tick < limit + 400; ++tick) {
        feeder.feed();
        game_tick();
        const int step = int(game_frame_counter) - 1;
        if (game_frame_counter != last_step) {
            last_step = game_frame_counter;
            if (trace) trace(step);
        }
        const Object *p = player();
        if (watch.complete) {
            out.end = watch.boss ? END_BOSS : watch.goal ? END_GOAL : END_NONE;
        } else if (!p || (p->state_flags & OBJECT_DYING)) {
            // Until the level completes a death restarts it in the game, even with the goal touched
            // or the boss beaten (its wreck and its driver still hurt while it goes down).
            out.end = END_DEATH;
        } else if (step + 1 >= limit) {
            out.end = END_TIMEOUT;
        } else {
            continue;
        }
        out.step = step;
        out.hash = hash_objects();
        break;
    }
    if (out.end == END_NONE) out.end = END_TIMEOUT;
    stop_level();
    return out;
}

}  // namespace route
