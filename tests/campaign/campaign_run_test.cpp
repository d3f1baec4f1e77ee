// The whole campaign in one process through the real state table: from the first scene to the
// ending, each level played by its route (fed as the actions of each tick, the way routerun feeds
// them), each cutscene skipped with the cancel key, the score tally left to count, until the end
// entry brings the title screen. Every level must end the way its route says, with its hash, and
// every level of the list must have a route. The levels follow each other in one process, so state
// one level leaves behind (the savegame, the music, the links, the sprite sets) meets the next.
#include <SDL.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "engine/core/fade.h"
#include "engine/media/input.h"
#include "engine/media/reader.h"
#include "game/flow/ingame.h"
#include "tests/campaign/campaign_fixture.h"
#include "tests/frontend/shipped_run.h"

namespace {

struct CampaignState {
    std::map<std::string, route::Route> routes;
    const route::Route *level = nullptr;  // the route of the level being played
    route::Feeder feeder;
    unsigned last_cutscene = ~0u;
    std::vector<std::string> played;  // "<scene>:<end>" for each level, the scene name for each cutscene
    std::vector<std::string> faults;
    bool reached_title = false;
    long frames = 0;
};
CampaignState run;

void stop(const std::string &fault) {
    if (!fault.empty()) run.faults.push_back(fault);
    app_quit_requested = 1;
}

void level_started() {
    const std::string name = scene_name() ? scene_name() : "";
    auto it = run.routes.find(name);
    if (it == run.routes.end()) return stop(name + " has no route");
    run.level = &it->second;
    run.feeder = route::Feeder{run.level};
    route::watch = {};
}

void level_step() {
    const Object *p = route::player();
    if (route::watch.complete) {
        if (run.level) {
            const int end = route::watch.boss ? route::END_BOSS : route::END_GOAL;
            std::string seen = run.level->scene + ":" + route::END_NAMES[end];
            const uint64_t hash = route::hash_objects();
            if (hash != run.level->hash)
                run.faults.push_back(run.level->scene + " completed with hash " + route::hash_text(hash));
            run.played.push_back(seen);
            run.level = nullptr;
        }
        route::set_actions(0, run.feeder.previous);
        run.feeder.previous = 0;
        return;
    }
    if (!run.level) return;
    if (!p || (p->state_flags & OBJECT_DYING))
        return stop(run.level->scene + ": the player died at step " + std::to_string(game_frame_counter));
    if (int(game_frame_counter) > route::total_steps(*run.level) + route::GRACE_STEPS)
        return stop(run.level->scene + ": time ran out");
    run.feeder.feed();
}

// Called before each tick of the state loop, after the input update of the last one.
int campaign_frame() {
    reader_flush();
    if (++run.frames > 400000) {
        stop("the campaign did not end");
        return 1;
    }
    switch (state_current) {
    case STATE_INGAME:
        // A level that has just started: its intro has not ticked yet (a finished level fading out
        // already shows the next scene as current).
        if (game_frame_counter == 0 && game_get_intro_timer() == GAME_INTRO_TICKS) level_started();
        level_step();
        break;
    case STATE_CUTSCENE:
        if (scene_kind() == SCENE_CUTSCENE && scene_get_current() != run.last_cutscene) {
            run.last_cutscene = scene_get_current();
            run.played.push_back(scene_name() ? scene_name() : "?");
        }
        input_state.menu_bits |= MENU_CANCEL;
        break;
    case STATE_TITLE:
        run.reached_title = true;
        stop("");
        break;
    default:
        stop("the campaign left for state " + std::to_string(state_current));
        break;
    }
    return 1;
}

TEST(CampaignRun, PlaysFromTheFirstSceneToTheEndingByTheRoutes) {
    launchertest::ShippedHome home;
    ASSERT_TRUE(walktest::open_shipped_game(0));
    video_set_logical_size(384, 240, 1);
    settings.cheats |= CHEAT_LEVEL_SELECT;
    save_load();

    std::vector<std::string> expected;
    for (unsigned i = 0; i < scene_count(); ++i) {
        const unsigned kind = scene_kind_at(i);
        if (kind == SCENE_END) break;
        const std::string name = scene_name_at(i);
        if (kind == SCENE_CUTSCENE) {
            expected.push_back(name);
            continue;
        }
        route::Route r;
        ASSERT_TRUE(vektest::file_exists(campaigntest::route_path(name))) << name << " has no route";
        ASSERT_TRUE(campaigntest::load_route(name, &r));
        expected.push_back(name + ":" + route::END_NAMES[r.end]);
        run.routes[name] = r;
    }

    route::watch_links();
    fade_reset();
    ASSERT_EQ(scene_start(0), 1);
    fade_reset();
    const int first = scene_kind_at(0) == SCENE_CUTSCENE ? STATE_CUTSCENE : STATE_INGAME;
    const int status = walktest::run_states(first, campaign_frame, walktest::loading_frame);
    app_quit_requested = 0;
    item_set_links(nullptr);
    boss_set_links(nullptr);
    settings.cheats = 0;

    EXPECT_EQ(status, 0);
    EXPECT_TRUE(run.faults.empty()) << testing::PrintToString(run.faults);
    EXPECT_EQ(run.played, expected);
    EXPECT_TRUE(run.reached_title);
    run = CampaignState{};
    SDL_Quit();
}

}  // namespace
