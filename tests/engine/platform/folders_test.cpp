// The user's folders on Linux: the XDG user-dirs file in its forms, the home folder without HOME,
// and the fallbacks inside the preference folder.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>

#include "engine/platform/folders.h"
#include "vektest.h"

namespace {

// Each test sees a home under its own temporary root, XDG_CONFIG_HOME unset and XDG_DATA_HOME at
// root/data; SetUp saves the three variables first, and TearDown puts them back or unsets them.
class Folders : public testing::Test {
protected:
    vektest::TempDir root;
    // An empty slot means the variable was unset, so TearDown unsets it rather than setting it to
    // an empty string.
    std::optional<std::string> saved[3];
    const char *names[3] = {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME"};

    void SetUp() override {
        for (int i = 0; i < 3; i++) {
            if (const char *v = std::getenv(names[i])) saved[i] = v;
        }
        setenv("HOME", home().c_str(), 1);
        // With XDG_CONFIG_HOME unset, the user-dirs file is looked for under $HOME/.config, where
        // user_dirs writes it.
        unsetenv("XDG_CONFIG_HOME");
        setenv("XDG_DATA_HOME", (root.path() + "/data").c_str(), 1);
        std::filesystem::create_directories(home() + "/.config");
    }
    void TearDown() override {
        for (int i = 0; i < 3; i++) {
            if (saved[i]) setenv(names[i], saved[i]->c_str(), 1);
            else unsetenv(names[i]);
        }
    }
    std::string home() const { return root.path() + "/home"; }
    void user_dirs(const std::string &text) const { vektest::write_file(home() + "/.config/user-dirs.dirs", text); }
};

TEST_F(Folders, UserDirsFile) {
    const struct {
        const char *name;
        std::string file;  // empty: no file
        std::string pictures;
    } cases[] = {
        {"no file", "", home() + "/Pictures"},
        {"$HOME form", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", home() + "/Bilder"},
        {"absolute form", "# made by hand\nXDG_PICTURES_DIR=\"/srv/pics/\"\n", "/srv/pics"},
        {"other keys only", "XDG_DOCUMENTS_DIR=\"$HOME/Docs\"\n", home() + "/Pictures"},
        {"relative value ignored", "XDG_PICTURES_DIR=\"pics\"\n", home() + "/Pictures"},
        {"unquoted value ignored", "XDG_PICTURES_DIR=$HOME/x\n", home() + "/Pictures"},
        {"$HOME alone", "XDG_PICTURES_DIR=\"$HOME\"\n", home()},
        {"no command runs", "XDG_PICTURES_DIR=\"$HOME/$(touch ran)\"\n", home() + "/$(touch ran)"},
        {"escaped quote", "XDG_PICTURES_DIR=\"$HOME/a\\\"b\"\n", home() + "/a\"b"},
    };
    for (const auto &c : cases) {
        // Each case starts with no file, so one case's file cannot leak into the next; removing a
        // missing file only returns false.
        std::filesystem::remove(home() + "/.config/user-dirs.dirs");
        if (!c.file.empty()) user_dirs(c.file);
        // For example, "$HOME/Bilder" becomes home() + "/Bilder", and "/srv/pics/" loses its
        // trailing slash.
        EXPECT_EQ(folders_xdg_user_dir("PICTURES", "Pictures"), c.pictures) << c.name;
    }
    // Had a shell expanded the $(touch ran) value, "ran" would exist in the current folder; the
    // text stays literal instead.
    EXPECT_FALSE(vektest::file_exists("ran"));
}

TEST_F(Folders, ConfigHomeFromTheEnvironment) {
    std::filesystem::create_directories(root.path() + "/cfg");
    vektest::write_file(root.path() + "/cfg/user-dirs.dirs", "XDG_DOCUMENTS_DIR=\"$HOME/Papers\"\n");
    setenv("XDG_CONFIG_HOME", (root.path() + "/cfg").c_str(), 1);
    EXPECT_EQ(folders_xdg_user_dir("DOCUMENTS", "Documents"), home() + "/Papers");
}

TEST_F(Folders, HomeFromThePasswordDatabaseWhenUnset) {
    unsetenv("HOME");
    const std::string home_dir = folders_home();
    EXPECT_FALSE(home_dir.empty());
    EXPECT_EQ(home_dir[0], '/');
    // An empty HOME counts as unset: the password database gives the same folder.
    setenv("HOME", "", 1);
    EXPECT_EQ(folders_home(), home_dir);
}

TEST_F(Folders, MissingFolderIsCreated) {
    user_dirs("XDG_PICTURES_DIR=\"$HOME/deep/er/Pics\"\n");
    EXPECT_EQ(folders_user_dir_ready("PICTURES", "Pictures", "screenshots"), home() + "/deep/er/Pics");
    EXPECT_TRUE(std::filesystem::is_directory(home() + "/deep/er/Pics"));
}

TEST_F(Folders, FolderThatCannotBeMadeFallsBackInsideThePreferenceFolder) {
    // A plain file at blocker means blocker/Docs can never be made, so the fallback inside the
    // preference folder is taken.
    vektest::write_file(home() + "/blocker", "a file where a folder should be");
    user_dirs("XDG_DOCUMENTS_DIR=\"$HOME/blocker/Docs\"\n");
    const std::string pref = folders_pref();
    ASSERT_FALSE(pref.empty());
    // folders_pref ends in '/', so the subfolder name is appended directly.
    EXPECT_EQ(folders_user_dir_ready("DOCUMENTS", "Documents", "levels"), pref + "levels");
    EXPECT_TRUE(std::filesystem::is_directory(pref + "levels"));
}

TEST_F(Folders, ReadOnlyHome) {
    // Root is not stopped by the folder's missing write permission, so the fallback would not be
    // reached.
    if (geteuid() == 0) GTEST_SKIP() << "permissions do not bind root";
    std::filesystem::permissions(home(), std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
    const std::string dir = folders_user_dir_ready("PICTURES", "Pictures", "screenshots");
    // Write permission is restored before the check, so the temporary root can be removed even if
    // the expectation fails.
    std::filesystem::permissions(home(), std::filesystem::perms::owner_all);
    EXPECT_EQ(dir, folders_pref() + "screenshots");
}

TEST_F(Folders, PreferenceFolder) {
    // The preference folder follows XDG_DATA_HOME from SetUp and is created by the call.
    EXPECT_EQ(folders_pref(), root.path() + "/data/veltrano/tarvine/");
    EXPECT_TRUE(std::filesystem::is_directory(root.path() + "/data/veltrano/tarvine"));
    // The root is made canonical too, since its own path may pass through links; ".." is resolved
    // and the trailing slash is dropped.
    EXPECT_EQ(folders_canonical(root.path() + "/data/veltrano/../veltrano/tarvine/"),
              std::filesystem::canonical(root.path()).string() + "/data/veltrano/tarvine");
}

}  // namespace
