// The shipped campaign as data: every scene of the scene list has its files, the levels between them
// hold every level object code and every collision type, there are bonus levels to unlock, and every
// level loads through the in-game state without a fatal error.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "engine/core/fade.h"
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

}  // namespace
