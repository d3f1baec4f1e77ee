// routerun: plays a route (data/routes/<level>.txt, see route.h) through the game's own in-game state
// with the built game data and says how the level ended.
//   routerun <data folder> <route file> [--trace N] [--write-hash] [--shot STEP FILE]... [--window]
// It prints "<level>: <goal|boss|death|timeout> at step <n>, hash <hex>"; with --trace N also the
// player's position, speed, state and health every N steps, for writing routes; with --write-hash it
// stores the hash in the route file when the level ended as the route's "end" line says. The exit
// status is 0 when the level ended as the route says with the hash it holds (or writes), else 1.
// --shot draws the game's screen after step STEP, as the game would show it, into the PNG file FILE
// (a level designer's look at a point of the route, a boss fight say). --window shows the run in the
// game's own window at the game's pace, every step presented as the game presents it.
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <SDL.h>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/settings.h"
#include "engine/media/font.h"
#include "engine/media/image.h"
#include "engine/media/video.h"
#include "game/flow/ingame.h"
#include "game/flow/scenes.h"
#include "tools/route.h"

namespace {

[[noreturn]] void fail(const char *what, const std::string &detail) {
    std::fprintf(stderr, "routerun: %s: %s\n", what, detail.c_str());
    std::exit(1);
}

void trace_step(int step) {
    const Object *p = route::player();
    if (!p) {
        std::printf("%6d  no player\n", step);
        return;
    }
    std::printf("%6d  x %5d y %5d  cell %3d,%3d  vx %5d vy %5d  type %3u flags %02x health %u\n", step, p->x,
                p->y, p->x / LEVEL_CELL_PIXELS, p->y / LEVEL_CELL_PIXELS, p->vx, p->vy, p->type, p->state_flags,
                p->health);
}

struct Shot {
    int step;
    std::string path;
};

}  // namespace

int main(int argc, char **argv) {
    if (argc < 3) fail("usage", "routerun <data folder> <route file> [--trace N] [--write-hash] [--shot STEP FILE]... [--window]");
    int every = 0;
    bool write_hash = false;
    std::vector<Shot> shots;
    bool window = false;
    for (int i = 3; i < argc; ++i) {
        if (std::strcmp(argv[i], "--trace") == 0 && i + 1 < argc) {
            every = std::atoi(argv[++i]);
            if (every <= 0) fail("bad trace interval", argv[i]);
        } else if (std::strcmp(argv[i], "--shot") == 0 && i + 2 < argc) {
            shots.push_back({std::atoi(argv[i + 1]), argv[i + 2]});
            if (shots.back().step < 0) fail("bad shot step", argv[i + 1]);
            i += 2;
        } else if (std::strcmp(argv[i], "--window") == 0) {
            window = true;
        } else if (std::strcmp(argv[i], "--write-hash") == 0) {
            write_hash = true;
        } else {
            fail("unknown option", argv[i]);
        }
    }
    std::string text, error;
    if (!route::read_file(argv[2], &text)) fail("cannot read", argv[2]);
    route::Route r;
    if (!route::parse(text, &r, &error)) fail(argv[2], error);

    route::load_game_data(argv[1], "routerun");
    if (route::scene_index(r.scene) >= scene_count()) fail("no level in the scene list", r.scene);

    if (window) {
        settings.video_flags &= uint8_t(~VIDEO_FULLSCREEN);
        if (SDL_Init(SDL_INIT_VIDEO | SDL_INIT_TIMER) != 0) fail("no video", SDL_GetError());
        video_init();
        video_set_logical_size(384, 240, 1);
    }
    if (!shots.empty() || window) font_load();
    // Drawn as the in-game state draws: the background follows the level's camera only there.
    auto draw = [] {
        const int was = state_current;
        state_current = STATE_INGAME;
        game_draw();
        state_current = was;
    };
    const route::Outcome out = route::play(r, [every, &shots, window, &draw](int step) {
        if (every > 0 && step % every == 0) trace_step(step);
        if (window) {
            draw();
            video_present();
            app_pump_events();
            SDL_Delay(16);
        }
        for (const Shot &shot : shots) {
            if (shot.step != step) continue;
            draw();
            if (image_write_png_native(shot.path.c_str(), screen_framebuffer, screen_width, screen_height, false) != 0)
                fail("cannot write", shot.path);
        }
    });
    if (window) {
        video_quit();
        SDL_Quit();
    }
    std::printf("%s: %s at step %d, hash %s\n", r.scene.c_str(), route::END_NAMES[out.end], out.step,
                route::hash_text(out.hash).c_str());
    if (out.end != r.end) {
        std::printf("routerun: the route says \"end %s\"\n", r.end == route::END_NONE ? "?" : route::END_NAMES[r.end]);
        return 1;
    }
    if (write_hash) {
        FILE *f = std::fopen(argv[2], "wb");
        const std::string updated = route::with_hash(text, out.hash);
        if (!f || std::fwrite(updated.data(), 1, updated.size(), f) != updated.size() || std::fclose(f) != 0)
            fail("cannot write", argv[2]);
        return 0;
    }
    if (!r.has_hash || r.hash != out.hash) {
        std::printf("routerun: the route holds hash %s\n", r.has_hash ? route::hash_text(r.hash).c_str() : "none");
        return 1;
    }
    return 0;
}
