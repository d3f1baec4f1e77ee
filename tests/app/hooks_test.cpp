// The engine's upward hooks: the engine calls each at its moment, and the game's answers that the
// composition root installs serve the content hashes and the shut-down.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/root.h"
#include "engine/core/app.h"
#include "engine/core/hooks.h"
#include "engine/core/tuning.h"
#include "engine/core/vfs.h"
#include "game/flow/scenes.h"
#include "tests/engine/core/data_tree.h"

namespace {

// Each test hook appends what it was called with here, so a test can check both which hooks ran
// and in what order; SetUp clears it before every test.
std::vector<std::string> heard;

class Hooks : public testing::Test {
protected:
    vektest::DataTree tree;
    vektest::TempDir mods;

    void SetUp() override {
        heard.clear();
        // The list has three entries: two levels and the end entry. Only the second level gets a
        // file, so a hash can only come from "two".
        tree.write("system/scenes", "level one \"One\"\nlevel two \"Two\"\nend\n");
        tree.write("levels/two.vek", "level two");
    }
    // Shutting down first and then putting the game's own hooks back keeps one test's hooks and
    // state from reaching the next test.
    void TearDown() override {
        app_shutdown();
        app_install_hooks();
    }
};

TEST_F(Hooks, TheEngineCallsEachHookAtItsMoment) {
    // The hooks report three scenes but name a level only at index 1, so indexes 0 and 2 have no
    // file to hash.
    hooks_install({
        .scene_list_load = [] { heard.push_back("load"); },
        .scene_count = [] { return 3; },
        .scene_level_name = [](int index) -> const char * { return index == 1 ? "two" : nullptr; },
        .save_set_name = [](const char *name) { heard.push_back(std::string("name ") + name); },
        .save_clear_name = [] { heard.push_back("clear"); },
        .game_shutdown = [] { heard.push_back("shutdown"); },
    });
    // The tuning file's save name reaches the save_set_name hook, so "name mine" shows when start
    // reads it.
    tree.write("system/tweaks.ini", "[system]\nsavename = mine\n");
    tree.start();
    // The scene list is loaded before the tuning file hands over the save name.
    EXPECT_EQ(heard, (std::vector<std::string>{"load", "name mine"}));
    const VfsContentHashes &h = vfs_content_hashes();
    ASSERT_EQ(h.level_count, 3);
    // Index 0 named no level (nullptr), so its hash stays 0.
    EXPECT_EQ(h.levels[0], 0u);
    EXPECT_EQ(h.levels[1], vfs_hash_file("levels/two.vek"));

    // A mod that changes a hashed level clears the name before its own tuning file is read.
    const std::string mod = mods.path() + "/level";
    std::filesystem::create_directories(mod + "/levels");
    vektest::write_file(mod + "/levels/two.vek", "changed");
    heard.clear();
    vfs_add_mod(mod.c_str());
    vfs_mount_mods();
    // The name is cleared first, then the same tuning file sets it again.
    EXPECT_EQ(heard, (std::vector<std::string>{"clear", "name mine"}));

    heard.clear();
    app_shutdown();
    EXPECT_EQ(heard, (std::vector<std::string>{"shutdown"}));
}

TEST_F(Hooks, WithoutHooksTheEngineHashesNoLevels) {
    // With no hooks, no scene list is loaded, so no level is hashed; the scenes file itself is
    // still hashed.
    hooks_install({});
    tree.start();
    EXPECT_EQ(scene_count(), 0u);
    EXPECT_EQ(vfs_content_hashes().level_count, 0);
    EXPECT_NE(vfs_content_hashes().scenes, 0u);
}

TEST_F(Hooks, TheGamesHooksLoadTheSceneListHashItsLevelsAndFreeIt) {
    app_install_hooks();
    tree.start();
    ASSERT_EQ(scene_count(), 3u);
    const VfsContentHashes &h = vfs_content_hashes();
    ASSERT_EQ(h.level_count, 3);
    EXPECT_EQ(h.levels[0], vfs_hash_file("levels/one.vek"));
    EXPECT_EQ(h.levels[1], vfs_hash_file("levels/two.vek"));
    EXPECT_NE(h.levels[1], 0u);
    // The game's hooks hash one entry per scene; the end entry has no level file.
    EXPECT_EQ(h.levels[2], 0u);  // the end entry
    app_shutdown();
    // Shutdown through the game's hook frees the scene list.
    EXPECT_EQ(scene_count(), 0u);
}

}  // namespace
