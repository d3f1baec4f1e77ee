// The shipped game data in the test process with a home of the test's own, set up the way routerun
// plays routes: the logical size the routes are made at, one loading frame per job, and the savegame
// in level-select mode so that nothing is written and no saved checkpoint moves a start.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/video.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "tests/launcher/shipped_home.h"
#include "tools/route.h"
#include "vektest.h"

namespace campaigntest {

inline int one_frame() { return 1; }

// The route files beside the level sources, by level name, in name order.
inline std::vector<std::string> route_names() {
    std::vector<std::string> names;
    const std::filesystem::path dir = std::filesystem::path(VEK_SOURCE_DIR) / "data" / "routes";
    if (std::filesystem::is_directory(dir))
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            if (entry.path().extension() == ".txt") names.push_back(entry.path().stem().string());
    std::sort(names.begin(), names.end());
    return names;
}

inline std::string route_path(const std::string &name) {
    return std::string(VEK_SOURCE_DIR) + "/data/routes/" + name + ".txt";
}

// Reads and parses the route of `name`; false (with a gtest failure) when it cannot.
inline bool load_route(const std::string &name, route::Route *out) {
    std::string text, error;
    if (!route::read_file(route_path(name), &text)) {
        ADD_FAILURE() << "cannot read " << route_path(name);
        return false;
    }
    if (!route::parse(text, out, &error)) {
        ADD_FAILURE() << route_path(name) << ": " << error;
        return false;
    }
    return true;
}

class ShippedCampaign : public testing::Test {
protected:
    void SetUp() override {
        app_note_main_thread();
        settings.cheats |= CHEAT_LEVEL_SELECT;
        save_load();
        video_set_logical_size(384, 240, 1);
        loading_set_frame_fn(one_frame);
    }
    void TearDown() override {
        loading_set_frame_fn(nullptr);
        settings.cheats = 0;
    }
    launchertest::ShippedHome home;
    vektest::ExitThrows guard;
};

}  // namespace campaigntest
