// routefind: searches a route for a level (see route.h) in the deterministic engine and writes it.
//   routefind <data folder> <level> <out route> [--difficulty N] [--beam B] [--max-steps S] [--jobs J]
//
// A beam search over held-action segments ("r" for 16 steps, "rj" for 40, ...). The world is never
// copied by hand: every state of the search is a process of its own, forked from the state before it
// with the whole game in it, that waits on a named pipe of its own until the search tells it to grow
// (it then forks one process per segment to try, each running its segment from there) or ends it.
// A try that kills the player is dropped, one that hurts it loses score; the rest are scored by
// progress (the cells still to walk to the goal through the open cells of the map, or what is left
// of the bosses first in a boss level), states in the same place keep only the best, and the best B
// go on. The first try that touches the goal or beats the boss ends the search; the route is played
// once more from a fresh start, as routerun and the tests play it, and written with its "end" and
// "hash" lines.
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <fcntl.h>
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
#include "engine/media/video.h"
#include "game/flow/scenes.h"
#include "tools/route.h"

namespace {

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
    int id;      // the state's number
    int parent;  // the number of the state it grew from; -1 for the start
    int action;  // the segment it ran (index into TRIES)
    int status;
    long long score;
    int key;
    pid_t pid;
};

// What the search tells a waiting state: grow, numbering the new states from `first`.
struct Command {
    int first;
};

struct Node {
    int parent;
    int action;
    pid_t pid;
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

// What is left of the level's bosses: a boss not yet woken counts as more than a full one, so that
// waking it is progress; a beaten one counts nothing.
long long boss_left() {
    long long left = 0;
    for (const Object *o = object_list_head(LIST_BOSS); o; o = o->next) {
        if (o->type == OBJ_DRIVER || (o->state_flags & BOSS_DYING)) continue;
        left += o->health ? o->health : 13;
    }
    for (const Object *o = object_list_head(LIST_FINAL_BOSS); o; o = o->next)
        if (o->type == OBJ_MREVIL && !(o->state_flags & BOSS_DYING)) left += 12;
    return left;
}

// Where the player should head in a boss level: onto the nearest boss's roof, or, while the final
// boss flies, to the main generator that its punch must smash.
bool boss_target(const Object *p, int *tx, int *ty) {
    for (const Object *o = object_list_head(LIST_FINAL_BOSS); o; o = o->next)
        if (o->type == OBJ_MREVIL)
            for (const Object *g = object_list_head(LIST_DECOR); g; g = g->next)
                if (g->type == OBJ_MAIN_GENERATOR) {
                    *tx = g->x;
                    *ty = g->y;
                    return true;
                }
    long long best_d = LLONG_MAX;
    for (const Object *o = object_list_head(LIST_BOSS); o; o = o->next) {
        if (o->type == OBJ_DRIVER) continue;
        const long long d = std::llabs(o->x - p->x) + std::llabs(o->y - p->y);
        if (d < best_d) {
            best_d = d;
            *tx = o->x;
            *ty = o->abs_y1 - 16;
        }
    }
    return best_d != LLONG_MAX;
}

long long score_now(const Object *p) {
    const int c = p->x / LEVEL_CELL_PIXELS, r = p->y / LEVEL_CELL_PIXELS;
    long long s = (long long)p->health * 100000;
    if (search.boss_level) {
        s -= boss_left() * 10000000LL;
        int tx = 0, ty = 0;
        if (boss_target(p, &tx, &ty)) s -= std::llabs(tx - p->x) + std::llabs(ty - p->y);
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
    const int boss = search.boss_level ? int(boss_left() & 15) : 0;
    return ((c * 4096 + r) * 3 + moving) * 16 + boss;
}

// Runs one segment from the current state; the player's fate after it.
uint8_t previous_bits = 0;

bool dead_now() {
    const Object *p = route::player();
    return !p || (p->state_flags & OBJECT_DYING);
}

// The goal or the boss is reached: the rest of the segment with its keys, then no keys, the way
// the route replays, until the level completes. A beaten boss takes its dying steps first, and a
// player killed before the level completes (by its wreck or its driver, say) restarts the level in
// the game: not reached.
int finish_level(const route::Segment &s, int from) {
    for (int i = from; i < s.steps + route::GRACE_STEPS && !route::watch.complete; ++i) {
        const uint8_t bits = i < s.steps ? s.bits : 0;
        route::set_actions(bits, previous_bits);
        previous_bits = bits;
        game_tick();
        if (!route::watch.complete && dead_now()) return DEAD;
    }
    return route::watch.complete ? REACHED : DEAD;
}

int run_segment(const route::Segment &s, unsigned health_before) {
    for (int i = 0; i < s.steps; ++i) {
        route::set_actions(s.bits, previous_bits);
        previous_bits = s.bits;
        game_tick();
        if (route::watch.goal || route::watch.boss) return finish_level(s, i + 1);
        if (dead_now()) return DEAD;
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

struct Pipes {
    std::string dir;  // the named pipes of the waiting states, one per state number
    int report = -1;  // write end of the pipe that carries every report to the search
    pid_t search = 0;  // the search itself: a state whose search has gone ends too
};
Pipes pipes;

std::string node_path(int id) { return pipes.dir + "/" + std::to_string(id); }

[[noreturn]] void wait_as_node(int id, int parent, int action, int status);

// In a waiting state told to grow: each segment in turn in a process of its own, the next once the
// last has reported; then this state is no longer needed.
[[noreturn]] void grow_node(int first) {
    int done[2];
    if (pipe(done) != 0) _exit(2);
    for (int a = 0; a < TRY_COUNT; ++a) {
        const pid_t pid = fork();
        if (pid < 0) _exit(2);
        if (pid == 0) {
            close(done[0]);
            const Object *p = route::player();
            const int status = run_segment(TRIES[a], p ? p->health : 0);
            const int id = first + a;
            // Tell the parent this try has reported once the report is written (inside wait_as_node).
            dup2(done[1], 100);
            close(done[1]);
            wait_as_node(id, -2, a, status);
        }
        char byte;
        if (read(done[0], &byte, 1) != 1) _exit(2);
    }
    _exit(0);
}

// Reports this state and, unless it is over, waits for the search's word on its named pipe.
[[noreturn]] void wait_as_node(int id, int parent, int action, int status) {
    int fd = -1;
    if (status != DEAD && status != REACHED) {
        const std::string path = node_path(id);
        if (mkfifo(path.c_str(), 0600) != 0) _exit(2);
        fd = open(path.c_str(), O_RDWR);
        if (fd < 0) _exit(2);
    }
    Report rep{id, parent, action, status, 0, 0, getpid()};
    if (const Object *q = route::player(); q && status != DEAD) {
        rep.score = score_now(q);
        rep.key = state_key(q);
    }
    write_all(pipes.report, &rep, sizeof rep);
    if (fcntl(100, F_GETFD) != -1) {
        const char byte = 1;
        write_all(100, &byte, 1);
        close(100);
    }
    if (fd < 0) _exit(0);
    Command cmd{};
    for (;;) {
        pollfd pfd{fd, POLLIN, 0};
        if (poll(&pfd, 1, 1000) > 0) break;
        if (kill(pipes.search, 0) != 0) {
            unlink(node_path(id).c_str());
            _exit(0);
        }
    }
    if (read(fd, &cmd, sizeof cmd) != ssize_t(sizeof cmd)) _exit(0);
    close(fd);
    unlink(node_path(id).c_str());
    if (cmd.first < 0) _exit(0);
    grow_node(cmd.first);
}

void tell(int id, const Command &cmd) {
    const int fd = open(node_path(id).c_str(), O_WRONLY | O_NONBLOCK);
    if (fd < 0) return;
    const ssize_t n = write(fd, &cmd, sizeof cmd);
    (void)n;
    close(fd);
}

void reap() {
    int status = 0;
    while (waitpid(-1, &status, WNOHANG) > 0) {
    }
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
    if (argc < 4) fail("usage", "routefind <data folder> <level> <out route> [--difficulty N] [--beam B] [--max-steps S] [--jobs J]");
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

    route::load_game_data(argv[1], "routefind");
    const unsigned scene = route::scene_index(level);
    if (scene >= scene_count()) fail("no level in the scene list", level);

    // The level's start, frozen intro and all; every child is forked from here.
    if (!route::start_level(scene, difficulty)) fail("cannot start", level);
    while (game_get_intro_timer() > GAME_INTRO_FROZEN_UNTIL + 1u) {
        route::set_actions(0, 0);
        game_tick();
    }
    measure_distances();
    std::fflush(stdout);

    // The search's own end of the reports, the named pipes' folder, and the orphaned states (their
    // parents end once they have grown) reaped here.
    prctl(PR_SET_CHILD_SUBREAPER, 1);
    char dir_template[] = "/tmp/routefind.XXXXXX";
    if (!mkdtemp(dir_template)) fail("cannot make a folder for the pipes", dir_template);
    pipes.dir = dir_template;
    pipes.search = getpid();
    int report_fd[2];
    if (pipe(report_fd) != 0) fail("pipe", "failed");
    pipes.report = report_fd[1];
    std::vector<Node> nodes;
    auto read_report = [&](Report *rep) {
        if (read(report_fd[0], rep, sizeof *rep) != ssize_t(sizeof *rep)) fail("lost a report", level);
        if (rep->id >= int(nodes.size())) nodes.resize(size_t(rep->id) + 1, Node{-1, -1, 0});
        nodes[size_t(rep->id)].pid = rep->pid;
    };

    const pid_t start = fork();
    if (start < 0) fail("fork", "failed");
    if (start == 0) {
        close(report_fd[0]);
        wait_as_node(0, -1, -1, ALIVE);
    }
    Report first{};
    read_report(&first);
    nodes[0] = Node{-1, -1, first.pid};
    std::vector<int> beam = {0};
    int next_id = 1;
    int found = -1;
    std::vector<int> keep;  // the states kept waiting after the last growth
    for (int depth = 0; found < 0; ++depth) {
        std::vector<Report> reports;
        size_t sent = 0, finished = 0;
        std::map<int, int> heard;  // reports per growing state
        std::map<int, int> grows;  // first number -> growing state
        while (finished < beam.size()) {
            while (sent < beam.size() && sent - finished < size_t(jobs)) {
                const int id = beam[sent++];
                grows[next_id] = id;
                for (int a = 0; a < TRY_COUNT; ++a) nodes.resize(std::max(nodes.size(), size_t(next_id + a + 1)), Node{-1, -1, 0});
                for (int a = 0; a < TRY_COUNT; ++a) nodes[size_t(next_id + a)] = Node{id, a, 0};
                tell(id, Command{next_id});
                next_id += TRY_COUNT;
            }
            Report rep{};
            read_report(&rep);
            auto g = grows.upper_bound(rep.id);
            --g;
            rep.parent = g->second;
            reports.push_back(rep);
            if (++heard[g->second] == TRY_COUNT) ++finished;
            reap();
        }
        std::map<int, Report> best;  // by state key
        for (const Report &rep : reports) {
            if (rep.status == REACHED && found < 0) found = rep.id;
            if (rep.status == DEAD || rep.status == REACHED) continue;
            auto it = best.find(rep.key);
            if (it == best.end() || it->second.score < rep.score) best[rep.key] = rep;
        }
        std::vector<Report> next;
        for (auto &kv : best) next.push_back(kv.second);
        std::sort(next.begin(), next.end(), [](const Report &x, const Report &y) { return x.score > y.score; });
        if (next.size() > size_t(beam_size)) next.resize(size_t(beam_size));
        keep.clear();
        for (const Report &rep : next) keep.push_back(rep.id);
        // Every state not kept is told to end.
        for (const Report &rep : reports)
            if (rep.status != DEAD && rep.status != REACHED &&
                std::find(keep.begin(), keep.end(), rep.id) == keep.end())
                tell(rep.id, Command{-1});
        reap();
        if (found >= 0) break;
        if (keep.empty()) fail("every try fails", level);
        beam = keep;
        int steps = 0;
        for (int id = beam[0]; id > 0; id = nodes[size_t(id)].parent) steps += TRIES[nodes[size_t(id)].action].steps;
        std::printf("depth %d: %zu states, best score %lld, %d steps\n", depth, beam.size(), next[0].score, steps);
        std::fflush(stdout);
        if (steps > max_steps) {
            for (int id : keep) tell(id, Command{-1});
            fail("no route within the step limit", level);
        }
    }
    for (int id : keep) tell(id, Command{-1});
    std::vector<int> actions;
    for (int id = found; id > 0; id = nodes[size_t(id)].parent) actions.push_back(nodes[size_t(id)].action);
    std::reverse(actions.begin(), actions.end());
    close(report_fd[1]);
    while (waitpid(-1, nullptr, 0) > 0) {
    }
    close(report_fd[0]);
    rmdir(pipes.dir.c_str());
    route::stop_level();

    route::Route r = to_route(level, difficulty, actions);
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
