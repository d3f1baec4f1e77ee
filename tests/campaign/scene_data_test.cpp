// The shipped campaign as data: every scene of the scene list has its files, the levels between them
// hold every level object code and every collision type, there are bonus levels to unlock, and every
// level loads through the in-game state without a fatal error and shows its background's scenery
// somewhere on its route.
#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <vector>

#include "engine/core/app.h"
#include "engine/core/fade.h"
#include "engine/core/settings.h"
#include "engine/media/video.h"
#include "game/flow/ingame.h"
#include "game/world/level.h"
#include "tests/campaign/campaign_fixture.h"

namespace {

using campaigntest::ShippedCampaign;

TEST_F(ShippedCampaign, EverySceneHasItsFilesAndTheLevelsHoldEveryCodeAndTile) {
    ASSERT_GT(scene_count(), 0u);
    EXPECT_EQ(scene_kind_at(scene_count() - 1), unsigned(SCENE_END)) << "the list ends with an end entry";
    std::set<int> codes, tiles;
    unsigned bonus = 0;
    for (unsigned i = 0; i < scene_count(); ++i) {
        const unsigned kind = scene_kind_at(i);
        if (kind == SCENE_END) continue;
        const std::string name = scene_name_at(i);
        SCOPED_TRACE("scene " + std::to_string(i) + " " + name);
        if (kind == SCENE_CUTSCENE) {
            EXPECT_NE(vfs_hash_file(("cutscenes/" + name).c_str()), 0u) << "no cutscene script";
            continue;
        }
        bonus += kind == SCENE_BONUS;
        LevelData level;
        ASSERT_EQ(level_read_game_file(("levels/" + name + ".vek").c_str(), &level), LEVEL_OK);
        for (const LevelCell &cell : level.cells) {
            codes.insert(cell.object);
            tiles.insert(cell.tile);
        }
    }
    EXPECT_GE(bonus, 2u);
    std::string missing;
    for (int code = 1; code < LEVEL_OBJECT_CODE_COUNT; ++code)
        if (!codes.count(code)) missing += std::string(" ") + level_object_names[code];
    EXPECT_EQ(missing, "") << "object codes in no level of the scene list";
    missing.clear();
    for (int tile = 0; tile < TILE_TYPE_COUNT; ++tile)
        if (!tiles.count(tile)) missing += std::string(" ") + level_tile_names[tile];
    EXPECT_EQ(missing, "") << "collision types in no level of the scene list";
}

TEST_F(ShippedCampaign, EveryLevelAndBonusLevelLoadsWithoutAFatalError) {
    for (unsigned i = 0; i < scene_count(); ++i) {
        const unsigned kind = scene_kind_at(i);
        if (kind != SCENE_LEVEL && kind != SCENE_BONUS) continue;
        SCOPED_TRACE(scene_name_at(i));
        fade_reset();
        ASSERT_EQ(scene_start(i), 1);
        fade_reset();
        try {
            game_init();
            for (int t = 0; t < 4; ++t) game_tick();
            EXPECT_NE(route::player(), nullptr);
            game_deinit();
        } catch (const vektest::AppExit &e) {
            ADD_FAILURE() << "the level ended the program with status " << e.status;
        }
    }
    fade_reset();
}

// The share (per cent) of the lower three-fifths of the view (below the sky's clouds) where the
// background shows through the map: the frame drawn as the in-game state draws it, with and without
// the background.
int background_share() {
    constexpr int FIRST_ROW = 96;
    const int was = state_current;
    state_current = STATE_INGAME;
    game_draw();
    const std::vector<uint32_t> with(screen_framebuffer, screen_framebuffer + screen_width * screen_height);
    settings.video_flags &= uint8_t(~VIDEO_BACKGROUND);
    game_draw();
    settings.video_flags |= VIDEO_BACKGROUND;
    state_current = was;
    int shown = 0;
    for (int y = FIRST_ROW; y < screen_height; ++y)
        for (int x = 0; x < screen_width; ++x)
            shown += with[size_t(y * screen_width + x)] != screen_framebuffer[y * screen_width + x];
    return shown * 100 / (screen_width * (screen_height - FIRST_ROW));
}

// The layers of a level's background follow its camera, anchored to the level's bottom: scenery
// placed for the menus' anchoring sits hidden behind the ground tiles all the way. Each level played
// by its route, looked at every 60 steps: somewhere on the way its background must show.
TEST_F(ShippedCampaign, EveryLevelShowsItsBackgroundSceneryOnItsWay) {
    std::string hidden;
    for (unsigned i = 0; i < scene_count(); ++i) {
        const unsigned kind = scene_kind_at(i);
        if (kind != SCENE_LEVEL && kind != SCENE_BONUS) continue;
        const std::string name = scene_name_at(i);
        route::Route r;
        ASSERT_TRUE(campaigntest::load_route(name, &r));
        int best = 0;
        route::play(r, [&best](int step) {
            if (step % 60 == 0) best = std::max(best, background_share());
        });
        if (best < 3) hidden += " " + name + " (" + std::to_string(best) + "%)";
    }
    fade_reset();
    EXPECT_EQ(hidden, "") << "levels whose background hardly shows behind the map on the way";
}

}  // namespace
