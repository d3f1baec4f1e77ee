// routefind: searches a route for a level (see route.h) in the deterministic engine and writes it.
//   routefind <data folder> <level> <out route> [--difficulty N] [--beam B] [--max-steps S]
//
// A beam search over held-action segments ("r" for 16 steps, "rj" for 40, ...). Every state of the
// beam is a list of segments from the level's start; to grow it, a child process forked from the
// level's start replays the list and forks one grandchild per segment to try, which reports where
// the player got to. The world is never copied by hand: fork() takes the whole game with it, and the
// replay from the start is exactly what routerun and the tests do later.
// A try that kills or hurts the player is dropped; the rest are scored by progress (the steps still
// to walk to the goal through the open cells of the map, or the boss's lost health first in a boss
// level), states in the same cell keep only the best, and the best B go on. The first try that
// touches the goal or beats the boss ends the search; the route is played once more from a fresh
// start and written with its "end" and "hash" lines.
#include <sys/select.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <map>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/video.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "tools/route.h"

namespace {

int one_frame() { return 1; }

[[noreturn]] void fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "routefind: %s: %s\n", what, detail.c_str());
    std::exit(1);
}

// The segments a state may grow by.
const route::Segment TRIES[] = {
    {16, 8}, {40, 8}, {16, 24}, {40, 24}, {24, 4}, {16, 20}, {40, 20}, {16, 0}, {40, 16}, {24, 10},
};
constexpr int TRY_COUNT = int(sizeof TRIES / sizeof TRIES[0]);

enum Status : int { ALIVE, HURT, DEAD, REACHED };

struct Report {
    int parent;
    int action;
    int status;
    long long score;
    int key;
};

struct State {
    std::vector<int> actions;  // indexes into TRIES
    long long score;
};

struct Search {
    std::vector<int> distance;  // steps to the goal from each cell, through open cells; -1: none
    int width = 0, height = 0;
    bool boss_level = false;
};
Search search;

bool open_cell(int c, int r) {
    const MapCell *cell = level_cell_at_tile(c, r);
    const int t = cell->type;
    return !(cell->flags & CELL_SOLID) && t != TILE_SOLID && t != TILE_BELT_LEFT && t != TILE_BELT_RIGHT;
}

void measure_distances() {
    uint16_t w = 0, h = 0;
    level_get_map_size(&w, &h);
    search.width = w;
    search.height = h;
    search.distance.assign(size_t(w) * h, -1);
    std::deque<int> queue;
    for (const Object *o = object_list_head(LIST_ITEM); o; o = o->next)
        if (o->type == OBJ_GOAL) {
            const int i = o->x / LEVEL_CELL_PIXELS + w * (o->y / LEVEL_CELL_PIXELS);
            search.distance[size_t(i)] = 0;
            queue.push_back(i);
        }
    while (!queue.empty()) {
        const int i = queue.front();
        queue.pop_front();
        const int c = i % w, r = i / w;
        const int next[4][2] = {{c + 1, r}, {c - 1, r}, {c, r + 1}, {c, r - 1}};
        for (const auto &n : next) {
            if (n[0] < 0 || n[1] < 0 || n[0] >= w || n[1] >= h || !open_cell(n[0], n[1])) continue;
            const int j = n[0] + w * n[1];
            if (search.distance[size_t(j)] >= 0) continue;
            search.distance[size_t(j)] = search.distance[size_t(i)] + 1;
            queue.push_back(j);
        }
    }
    search.boss_level = object_list_head(LIST_BOSS) || object_list_head(LIST_FINAL_BOSS);
    for (const Object *o = object_list_head(LIST_SOLID); o; o = o->next)
        if (o->type == OBJ_SHIP) search.boss_level = true;
}

long long boss_health() {
    long long h = 0;
    for (int list : {int(LIST_BOSS), int(LIST_FINAL_BOSS)})
        for (const Object *o = object_list_head(list); o; o = o->next)
            if (o->type != OBJ_DRIVER) h += o->health;
    for (const Object *o = object_list_head(LIST_SOLID); o; o = o->next)
        if (o->type == OBJ_SHIP) h += o->health;
    return h;
}

// The nearest boss part, for walking towards it.
const Object *nearest_boss(const Object *p) {
    const Object *best = nullptr;
    long long best_d = LLONG_MAX;
    for (int list : {int(LIST_BOSS), int(LIST_FINAL_BOSS), int(LIST_SOLID)})
        for (const Object *o = object_list_head(list); o; o = o->next) {
            if (list == LIST_SOLID && o->type != OBJ_SHIP) continue;
            if (o->type == OBJ_DRIVER) continue;
            const long long d = std::llabs(o->x - p->x) + std::llabs(o->y - p->y);
            if (d < best_d) best_d = d, best = o;
        }
    return best;
}

long long score_now(const Object *p) {
    const int c = p->x / LEVEL_CELL_PIXELS, r = p->y / LEVEL_CELL_PIXELS;
    long long s = (long long)p->health * 100000;
    if (search.boss_level) {
        s -= boss_health() * 10000000LL;
        if (const Object *b = nearest_boss(p)) s -= std::llabs(b->x - p->x) + std::llabs(b->abs_y1 - 16 - p->y);
        return s;
    }
    int d = -1;
    if (c >= 0 && r >= 0 && c < search.width && r < search.height) d = search.distance[size_t(c + search.width * r)];
    if (d < 0) d = search.width + search.height;
    // Whole cells first, then the pixels inside the cell towards the goal side as a tie-break.
    return s - (long long)d * 64 + (p->x % LEVEL_CELL_PIXELS) / 8;
}

int state_key(const Object *p) {
    const int c = p->x / 16, r = p->y / 16;
    const int moving = p->vx > 256 ? 2 : p->vx < -256 ? 0 : 1;
    const int boss = search.boss_level ? int(boss_health() & 15) : 0;
    return ((c * 4096 + r) * 3 + moving) * 16 + boss;
}

// Runs one segment from the current state; the player's fate after it.
int run_segment(const route::Segment &s, unsigned health_before) {
    for (int i = 0; i < s.steps; ++i) {
        route::set_actions(s.bits);
        game_tick();
        if (route::watch.goal || route::watch.boss) return REACHED;
        const Object *p = route::player();
        if (!p || (p->state_flags & OBJECT_DYING)) return DEAD;
    }
    const Object *p = route::player();
    return p->health < health_before ? HURT : ALIVE;
}

void write_all(int fd, const void *data, size_t size) {
    const char *at = static_cast<const char *>(data);
    while (size > 0) {
        const ssize_t n = write(fd, at, size);
        if (n <= 0) _exit(3);
        at += n;
        size -= size_t(n);
    }
}

// In a child forked from the level's start: replays `state` and tries every segment after it.
[[noreturn]] void expand(const State &state, int index, int fd) {
    const Object *p = route::player();
    for (int a : state.actions) {
        run_segment(TRIES[a], p ? p->health : 0);
        p = route::player();
    }
    for (int a = 0; a < TRY_COUNT; ++a) {
        const pid_t pid = fork();
        if (pid < 0) _exit(2);
        if (pid == 0) {
            const unsigned before = route::player()->health;
            Report rep{index, a, run_segment(TRIES[a], before), 0, 0};
            if (const Object *q = route::player(); q && rep.status != DEAD) {
                rep.score = score_now(q);
                rep.key = state_key(q);
            }
            write_all(fd, &rep, sizeof rep);
            _exit(0);
        }
        int status = 0;
        waitpid(pid, &status, 0);
    }
    _exit(0);
}

std::vector<Report> grow(const std::vector<State> &beam, int jobs) {
    int pipe_fd[2];
    if (pipe(pipe_fd) != 0) fail("pipe", "failed");
    std::vector<Report> reports;
    int running = 0;
    size_t next = 0;
    // The reports are small and written whole, so one pipe carries them from all the children; it
    // is read while they run so that it never fills.
    while (next < beam.size() || running > 0) {
        while (running < jobs && next < beam.size()) {
            const pid_t pid = fork();
            if (pid < 0) fail("fork", "failed");
            if (pid == 0) {
                close(pipe_fd[0]);
                expand(beam[next], int(next), pipe_fd[1]);
            }
            ++running;
            ++next;
        }
        // Read whatever arrived, then reap one finished child.
        int status = 0;
        const pid_t done = waitpid(-1, &status, WNOHANG);
        if (done > 0) {
            --running;
            continue;
        }
        fd_set set;
        FD_ZERO(&set);
        FD_SET(pipe_fd[0], &set);
        timeval tv{0, 2000};
        if (select(pipe_fd[0] + 1, &set, nullptr, nullptr, &tv) > 0) {
            Report rep;
            if (read(pipe_fd[0], &rep, sizeof rep) == ssize_t(sizeof rep)) reports.push_back(rep);
        }
    }
    close(pipe_fd[1]);
    Report rep;
    while (read(pipe_fd[0], &rep, sizeof rep) == ssize_t(sizeof rep)) reports.push_back(rep);
    close(pipe_fd[0]);
    return reports;
}

route::Route to_route(const std::string &level, int difficulty, const std::vector<int> &actions) {
    route::Route r;
    r.scene = level;
    r.difficulty = difficulty;
    for (int a : actions) {
        if (!r.segments.empty() && r.segments.back().bits == TRIES[a].bits)
            r.segments.back().steps += TRIES[a].steps;
        else
            r.segments.push_back(TRIES[a]);
    }
    return r;
}

}  // namespace

int main(int argc, char **argv) {
    if (argc < 4) fail("usage", "routefind <data folder> <level> <out route> [--difficulty N] [--beam B] [--max-steps S]");
    const std::string level = argv[2], out_path = argv[3];
    int difficulty = 1, beam_size = 16, max_steps = 12000, jobs = 4;
    for (int i = 4; i + 1 < argc; i += 2) {
        const std::string opt = argv[i];
        const int v = std::atoi(argv[i + 1]);
        if (opt == "--difficulty" && v >= 0 && v <= 2) {
            difficulty = v;
        } else if (opt == "--beam" && v > 0) {
            beam_size = v;
        } else if (opt == "--max-steps" && v > 0) {
            max_steps = v;
        } else if (opt == "--jobs" && v > 0) {
            jobs = v;
        } else {
            fail("bad option", opt);
        }
    }

    app_note_main_thread();
    settings_defaults();
    vfs_set_base_dir(argv[1]);
    vfs_init("vek");
    scene_list_load();
    save_set_name("routefind");
    settings.cheats |= CHEAT_LEVEL_SELECT;
    save_load();
    video_set_logical_size(384, 240, 1);
    loading_set_frame_fn(one_frame);
    const unsigned scene = route::scene_index(level);
    if (scene >= scene_count()) fail("no level in the scene list", level);

    // The level's start, frozen intro and all; every child is forked from here.
    settings.difficulty = static_cast<uint8_t>(difficulty);
    fade_reset();
    if (!scene_start(scene)) fail("cannot start", level);
    fade_reset();
    route::watch = {};
    item_set_links(&route::WATCH_ITEM_LINKS);
    boss_set_links(&route::WATCH_BOSS_LINKS);
    game_init();
    input_state = {};
    while (game_get_intro_timer() > GAME_INTRO_FROZEN_UNTIL + 1u) {
        route::set_actions(0);
        game_tick();
    }
    measure_distances();
    std::fflush(stdout);

    std::vector<State> beam = {State{{}, score_now(route::player())}};
    std::vector<int> found;
    int steps = 0;
    for (int depth = 0; found.empty(); ++depth) {
        const std::vector<Report> reports = grow(beam, jobs);
        std::map<int, State> best;  // by state key
        for (const Report &rep : reports) {
            if (rep.parent < 0 || rep.parent >= int(beam.size()) || rep.action < 0 || rep.action >= TRY_COUNT) continue;
            State s = beam[size_t(rep.parent)];
            s.actions.push_back(rep.action);
            if (rep.status == REACHED) {
                if (found.empty()) found = s.actions;
                continue;
            }
            if (rep.status != ALIVE) continue;
            s.score = rep.score;
            auto it = best.find(rep.key);
            if (it == best.end() || it->second.score < s.score) best[rep.key] = s;
        }
        if (!found.empty()) break;
        std::vector<State> next;
        for (auto &kv : best) next.push_back(kv.second);
        std::sort(next.begin(), next.end(), [](const State &a, const State &b) { return a.score > b.score; });
        if (next.size() > size_t(beam_size)) next.resize(size_t(beam_size));
        if (next.empty()) fail("every try fails", level);
        beam = next;
        steps = 0;
        for (int a : beam[0].actions) steps += TRIES[a].steps;
        std::printf("depth %d: %zu states, best score %lld, %d steps\n", depth, beam.size(), beam[0].score, steps);
        std::fflush(stdout);
        if (steps > max_steps) fail("no route within the step limit", level);
    }
    game_deinit();
    item_set_links(nullptr);
    boss_set_links(nullptr);

    route::Route r = to_route(level, difficulty, found);
    const route::Outcome outcome = route::play(r);
    if (outcome.end != route::END_GOAL && outcome.end != route::END_BOSS)
        fail("the route found does not replay to the end", route::END_NAMES[outcome.end]);
    r.end = outcome.end;
    r.has_hash = true;
    r.hash = outcome.hash;
    const std::string text = route::format(r, "Found by routefind; replay and check it with routerun.");
    FILE *f = std::fopen(out_path.c_str(), "wb");
    if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size() || std::fclose(f) != 0)
        fail("cannot write", out_path);
    std::printf("%s: %s at step %d, hash %s\n", level.c_str(), route::END_NAMES[outcome.end], outcome.step,
                route::hash_text(outcome.hash).c_str());
    return 0;
}
