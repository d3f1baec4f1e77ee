// The game data and Mini Vek come only from the program's own folder as its link names it: with the
// folder unknown, a data tree in the current folder is not taken for the game's, nor a mod there for
// Mini Vek.
#include <gtest/gtest.h>

#include <unistd.h>

#include <filesystem>
#include <string>

#include "data_tree.h"
#include "engine/core/app.h"
#include "engine/core/language.h"
#include "engine/core/settings.h"
#include "engine/core/vfs.h"
#include "engine/platform/module.h"
#include "vektest.h"

namespace {

using vektest::AppExit;
using vektest::DataTree;
using vektest::ExitThrows;

class ProgramFolder : public testing::Test {
protected:
    DataTree tree;
    std::string old_cwd = std::filesystem::current_path().string();

    void SetUp() override {
        tree.write("minivek.vekm/system/mini", "mini");
        std::filesystem::current_path(tree.base());
        language_set_builtin_texts();
        settings_defaults();
    }
    void TearDown() override {
        platform_set_program_link(nullptr);
        std::filesystem::current_path(old_cwd);
    }
    // Makes the program's link name `target`, as /proc does for the running executable.
    void program_at(const std::string &target) {
        const std::string link = tree.root() + "/exe";
        std::filesystem::remove(link);
        ASSERT_EQ(symlink(target.c_str(), link.c_str()), 0);
        platform_set_program_link(link.c_str());
    }
    // The fatal message of `step`, or "" when it does not end the program.
    static std::string fatal_message_of(void (*step)()) {
        ExitThrows guard;
        try {
            step();
        } catch (const AppExit &e) {
            EXPECT_EQ(e.status, 1);
            return app_fatal_message();
        }
        return "";
    }
};

TEST_F(ProgramFolder, AnUnknownFolderTakesNothingFromTheCurrentFolder) {
    platform_set_program_link((tree.root() + "/no-such-link").c_str());
    EXPECT_EQ(fatal_message_of([] { vfs_init("vek"); }), "Could not load game assets.");
    vfs_deinit();
    EXPECT_EQ(fatal_message_of([] { vfs_add_mod_in_base_dir("minivek.vekm"); }),
              "Could not load mod \"minivek.vekm\".");
}

TEST_F(ProgramFolder, TheFolderOfTheProgramsLinkHoldsTheDataAndMiniVek) {
    // The current folder is elsewhere, so only the link can have led there.
    std::filesystem::current_path(tree.root());
    program_at(tree.base() + "/vek");
    EXPECT_EQ(fatal_message_of([] { vfs_init("vek"); }), "");
    vfs_add_mod_in_base_dir("minivek.vekm");
    vfs_mount_mods();
    FileHandle *h = file_open_game("system/mini", FILE_READ);
    EXPECT_NE(h, nullptr);
    file_close(h);
}

}  // namespace
