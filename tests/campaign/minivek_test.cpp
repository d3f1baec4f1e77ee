// Mini Vek started as a mod argument, as the command line hands it over: the mod's own scene list
// plays, and reaching its first goal writes the mod's own savegame while the main one stays untouched.
#include <gtest/gtest.h>

#include <string>

#include "engine/core/app.h"
#include "engine/core/cmdline.h"
#include "engine/core/loading.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/media/video.h"
#include "game/flow/savegame.h"
#include "game/flow/scenes.h"
#include "tests/launcher/shipped_home.h"
#include "tools/route.h"
#include "vektest.h"

namespace {

int one_frame() { return 1; }

TEST(MiniVek, AsAModArgumentPlaysItsOwnScenesAndKeepsItsOwnSavegame) {
    launchertest::ShippedHome home;
    vektest::ExitThrows guard;
    app_note_main_thread();
    const std::string pref = home.home() + "/.local/share/veltrano/tarvine/";
    ASSERT_STREQ(save_get_path(), "savedata/vek.sav") << "the main game's own save name comes first";

    std::string mod = std::string(VEK_OUTPUT_DIR) + "/minivek.vekm";
    char *words[] = {mod.data()};
    const CmdlineRequests requests = cmdline_parse(1, words, vfs_add_mod);
    ASSERT_FALSE(requests.error);
    vfs_mount_mods();
    scene_list_load();
    save_load();

    EXPECT_STREQ(save_get_path(), "savedata/minivek.sav");
    ASSERT_GE(scene_count(), 2u);
    EXPECT_STREQ(scene_name_at(0), "mini_1");
    for (unsigned i = 0; i < scene_count(); ++i) {
        if (scene_kind_at(i) == SCENE_LEVEL) {
            EXPECT_EQ(std::string(scene_name_at(i)).rfind("mini_", 0), 0u);
        }
    }

    video_set_logical_size(384, 240, 1);
    loading_set_frame_fn(one_frame);
    route::Route walk;
    // Run, hop onto the low ledge and off it, and on to the goal.
    ASSERT_TRUE(route::parse("scene mini_1\n55 r\n40 rj\n500 r\n", &walk, nullptr));
    const route::Outcome out = route::play(walk);
    loading_set_frame_fn(nullptr);
    EXPECT_STREQ(route::END_NAMES[out.end], "goal");

    const std::string saved = vektest::read_file(pref + "minivek.sav");
    Progress progress{};
    ASSERT_TRUE(save_decode(reinterpret_cast<const uint8_t *>(saved.data()), saved.size(), &progress));
    EXPECT_EQ(progress.current, 1u) << "the goal reached the mod's next scene";
    EXPECT_EQ(progress.highest, 1u);
    EXPECT_FALSE(vektest::file_exists(pref + "vek.sav")) << "the main savegame is never written";
}

}  // namespace
